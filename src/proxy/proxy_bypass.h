#ifndef KELVARA_PROXY_PROXY_BYPASS_H_
#define KELVARA_PROXY_PROXY_BYPASS_H_

#include <string>
#include <string_view>
#include <vector>

#include "transport/host_address.h"

namespace kelvara {

// Which hosts a run reaches without its proxy: a no_proxy list, read as
// curl reads one, or the bypass list of Windows's proxy settings. Host
// names are compared as written, never looked up. A plain value.
class ProxyBypass {
 public:
  ProxyBypass() = default;  // no host bypasses the proxy

  // curl's no_proxy: "*" alone bypasses every host; otherwise entries
  // separated by commas or blanks, each
  //  - a name, which matches itself and every name under it, in any case:
  //    "example.com" and ".example.com" match example.com and
  //    www.example.com, not badexample.com (a trailing dot on either side
  //    does not count);
  //  - an IP address, which matches a host written as that address
  //    ("127.0.0.1", "::1", "[::1]"), or with "/bits" a network
  //    ("10.0.0.0/8", "2001:db8::/32");
  //  - and after a name or a bracketed address, ":port", which limits it to
  //    that port.
  static ProxyBypass FromNoProxy(std::string_view list);

  // The bypass list of Windows's proxy settings: entries separated by ";"
  // (or blanks or commas), each a pattern in which "*" stands for any text
  // ("*.example.com", "10.*", "intranet"), in any case, with an optional
  // "scheme://" before it (not compared) and ":port" after it; "<local>"
  // matches every host name without a dot.
  static ProxyBypass FromWindowsList(std::string_view list);

  // Whether a request to `host` (a name, or an IP address, an IPv6 one with
  // or without brackets) on `port` goes without the proxy.
  bool Matches(std::string_view host, int port) const;

  // The list as it was given; empty for none.
  const std::string& text() const { return text_; }

 private:
  struct Entry {
    enum class Kind { kName, kAddress, kPattern, kLocal } kind;
    std::string text;     // kName: lower case, no dots at the ends; kPattern: lower case
    HostAddress network;  // kAddress
    int prefix_bits = 0;  // kAddress: the bits of `network` that count
    int port = 0;         // 0: any port
  };

  static Entry NoProxyEntry(std::string_view token);
  static Entry WindowsEntry(std::string_view token);
  static bool EntryMatches(const Entry& entry, std::string_view name,
                           const std::optional<HostAddress>& address, int port);

  bool everything_ = false;
  std::vector<Entry> entries_;
  std::string text_;
};

}  // namespace kelvara

#endif  // KELVARA_PROXY_PROXY_BYPASS_H_
