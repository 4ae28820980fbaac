#ifndef KELVARA_TRANSPORT_HOST_ADDRESS_H_
#define KELVARA_TRANSPORT_HOST_ADDRESS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvara {

enum class AddressFamily : uint8_t { kNone, kIPv4, kIPv6 };

// An IP address of either family, without a port: what the name lookup
// gives and a connect takes. Its bytes are kept in network order, so that
// holding one needs no system header; the socket files turn it into the
// system's socket address. A plain value: copy it freely, from any thread.
class HostAddress {
 public:
  HostAddress() = default;  // no address (family kNone)

  // `address` as a number whose most significant byte is the first of the
  // dotted form: IPv4(0x7F000001) is 127.0.0.1.
  static HostAddress IPv4(uint32_t address);
  // `bytes` in network order; `scope_id` names the interface of a
  // link-local address (0 for any other).
  static HostAddress IPv6(const std::array<uint8_t, 16>& bytes, uint32_t scope_id = 0);
  // The address written as `text`: four decimal numbers ("192.0.2.1", no
  // leading zeros), or IPv6's hexadecimal groups with at most one "::" and
  // an optional dotted IPv4 tail ("2001:db8::1", "::ffff:192.0.2.1"); no
  // brackets, port or zone. None for any other text.
  static std::optional<HostAddress> Parse(std::string_view text);

  AddressFamily family() const { return family_; }
  bool empty() const { return family_ == AddressFamily::kNone; }
  // 4 bytes for IPv4, 16 for IPv6, none for no address; in network order.
  std::span<const uint8_t> bytes() const;
  uint32_t scope_id() const { return scope_id_; }

  // The usual text of the address: dotted for IPv4, the shortest form of
  // RFC 5952 for IPv6 ("2001:db8::1"), without brackets; empty for none.
  std::string ToString() const;
  // Whether the first `prefix_bits` bits of this address are those of
  // `network`, of the same family (0 bits: any address of that family).
  // False for a prefix longer than the address.
  bool InNetwork(const HostAddress& network, int prefix_bits) const;

  friend bool operator==(const HostAddress&, const HostAddress&) = default;

 private:
  AddressFamily family_ = AddressFamily::kNone;
  uint32_t scope_id_ = 0;
  std::array<uint8_t, 16> bytes_{};
};

// An address as it is written beside a port, "[2001:db8::1]", without its
// brackets; any other text as it stands.
template <class Char>
std::basic_string_view<Char> WithoutBrackets(std::basic_string_view<Char> host) {
  if (host.size() >= 2 && host.front() == Char('[') && host.back() == Char(']')) {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

}  // namespace kelvara

#endif  // KELVARA_TRANSPORT_HOST_ADDRESS_H_
