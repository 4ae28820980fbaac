#ifndef KELVARA_PROXY_PROXY_SERVER_H_
#define KELVARA_PROXY_PROXY_SERVER_H_

#include <iosfwd>
#include <string>
#include <string_view>

#include "base/status.h"

namespace kelvara {

// The port of a proxy whose setting names none: curl's default for an
// HTTP proxy.
inline constexpr int kDefaultProxyPort = 1080;

// An HTTP proxy that requests go through: its host and port, and the
// credentials its setting carried. A plain value.
//
// The credentials are secret: Authorization() is for the request's
// Proxy-Authorization header and nothing else. Printable() and operator<<
// show the proxy without them, so any message, log line or test failure
// that names the proxy shows no user or password.
class ProxyServer {
 public:
  ProxyServer() = default;

  // Reads a proxy setting as curl reads one: "[http://][user[:password]@]host[:port][/...]".
  // The scheme, in any case, is http or left out; the user and password
  // are percent-decoded ("%40" is "@"); the host is a name or an IP
  // address, an IPv6 one in brackets; the port is 1 to 65535, kDefaultProxyPort
  // when left out; a path after the host is ignored. A setting that is not
  // one gives its reason (Status::Proxy) and leaves `*proxy` as it was.
  static Status Parse(std::string_view setting, ProxyServer* proxy);

  // A name, or an IP address without brackets.
  const std::string& host() const { return host_; }
  int port() const { return port_; }
  // "host:port" as a request names a server: "proxy.example:3128",
  // "[2001:db8::1]:3128".
  std::string Authority() const;
  // The setting carried a user (and maybe a password).
  bool HasCredentials() const { return !authorization_.empty(); }
  // The value of the Proxy-Authorization header, "Basic " and the base64 of
  // user ":" password; empty without credentials. Secret.
  const std::string& Authorization() const { return authorization_; }
  // "http://" + Authority(): the proxy as messages may show it.
  std::string Printable() const;

  friend bool operator==(const ProxyServer&, const ProxyServer&) = default;

 private:
  std::string host_;
  int port_ = kDefaultProxyPort;
  std::string authorization_;
};

// Writes the proxy's Printable() form, never its credentials.
std::ostream& operator<<(std::ostream& out, const ProxyServer& proxy);

// The standard base64 of `bytes` (RFC 4648, with "=" padding).
std::string Base64(std::string_view bytes);

}  // namespace kelvara

#endif  // KELVARA_PROXY_PROXY_SERVER_H_
