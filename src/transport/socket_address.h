#ifndef KELVARA_TRANSPORT_SOCKET_ADDRESS_H_
#define KELVARA_TRANSPORT_SOCKET_ADDRESS_H_

// The system's socket addresses and HostAddress, one into the other: the
// same code for both platforms, whose socket headers declare sockaddr_in,
// sockaddr_in6 and sockaddr_storage alike. For the files that call the
// system's sockets themselves (socket_posix.cc, socket_win32.cc and the
// tests' loopback servers), which include it after their system's headers.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "transport/host_address.h"

namespace kelvara {

// The system's socket address of `address` and `port`; its length.
inline int SocketAddressOf(const HostAddress& address, int port, sockaddr_storage* storage) {
  *storage = sockaddr_storage{};
  const std::span<const uint8_t> bytes = address.bytes();
  if (address.family() == AddressFamily::kIPv6) {
    auto* peer = reinterpret_cast<sockaddr_in6*>(storage);
    peer->sin6_family = AF_INET6;
    peer->sin6_port = htons(static_cast<uint16_t>(port));
    std::memcpy(&peer->sin6_addr, bytes.data(), bytes.size());
    peer->sin6_scope_id = address.scope_id();
    return sizeof *peer;
  }
  auto* peer = reinterpret_cast<sockaddr_in*>(storage);
  peer->sin_family = AF_INET;
  peer->sin_port = htons(static_cast<uint16_t>(port));
  std::memcpy(&peer->sin_addr, bytes.data(), bytes.size());
  return sizeof *peer;
}

// The address in the system's socket address `peer` of `length` bytes; none
// for another family.
inline HostAddress AddressOfSocketAddress(const sockaddr* peer, size_t length) {
  if (peer->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(peer);
    return HostAddress::IPv4(ntohl(ipv4->sin_addr.s_addr));
  }
  if (peer->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    const auto* ipv6 = reinterpret_cast<const sockaddr_in6*>(peer);
    std::array<uint8_t, 16> bytes;
    std::memcpy(bytes.data(), &ipv6->sin6_addr, bytes.size());
    return HostAddress::IPv6(bytes, ipv6->sin6_scope_id);
  }
  return HostAddress();
}

// The port of the system's socket address `storage`.
inline int AddressPort(const sockaddr_storage& storage) {
  if (storage.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
  }
  return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
}

}  // namespace kelvara

#endif  // KELVARA_TRANSPORT_SOCKET_ADDRESS_H_
