#ifndef KELVARA_HTTP_CONNECTOR_H_
#define KELVARA_HTTP_CONNECTOR_H_

#include <memory>
#include <mutex>
#include <string>

#include "base/status.h"
#include "base/text.h"
#include "proxy/proxy_server.h"
#include "proxy/proxy_settings.h"
#include "transport/connection.h"
#include "transport/host_addresses.h"
#include "transport/socket.h"
#include "transport/tls.h"

namespace kelvara {

// How the run reaches a server: directly, through the address book (every
// address of the host, raced), or through the proxy the user's settings
// name for it. Plain HTTP through a proxy is the proxy's own connection;
// HTTPS through a proxy is a CONNECT tunnel, and TLS over it checks the
// server's certificate and name as a direct connection does. The caller
// gets a Connection either way and sends its request over it.
//
// Threads: one connector serves a whole run, from several threads at once.
// What it remembers for the run, the address book and the TLS context (the
// system's certificates, loaded by the first connection over TLS), is
// shared; each connection is one caller's own.
// Lifetime: the connector must outlive its connections' TLS sessions and
// the Links that name its proxies.
// Failure: Connect returns why no connection was made.
class Connector {
 public:
  // A connection, and the way it went.
  struct Link {
    std::unique_ptr<Connection> connection;  // none when the connect failed
    // The proxy the connection goes through, none for a direct one. It
    // lives as long as the connector.
    const ProxyServer* proxy = nullptr;
    // Plain HTTP through `proxy`: the request names the page's absolute
    // address and carries the proxy's credentials (ProxyRequestBytes).
    // False for a direct connection, and for a tunnel, through which the
    // request goes as to the server itself.
    bool forwarding = false;
    // The proxy as messages may name it, never with its credentials: its
    // printable form ("http://proxy.example:3128"), or for a proxy setting
    // that could not be taken, where it came from ("https_proxy"). Empty
    // for a direct connection.
    std::string via;
  };

  Connector(ProxySettings proxies, SocketTimeouts timeouts);
  ~Connector();
  Connector(const Connector&) = delete;
  Connector& operator=(const Connector&) = delete;

  // Connects to `port` of `host` (a name, or an IP address, an IPv6 one in
  // brackets), over TLS with `host`'s certificate when `secure`, through
  // the proxy the settings give for it. Success with `link->connection`;
  // otherwise why, and `link` says which proxy the attempt went through:
  //  - NoAddress(): the host's name, or the proxy's, does not resolve;
  //  - a socket's reason: no connection to the host or the proxy, or the
  //    connection broke off before it was ready (in the tunnel's answer or
  //    the TLS handshake);
  //  - ProxyRefused(status): the proxy answered CONNECT with a status that
  //    is not 2xx (407 when it wants credentials);
  //  - Proxy(failure): a proxy setting could not be taken. A run whose
  //    settings have a problem connects nowhere: going direct would pass by
  //    a proxy the user asked for;
  //  - TLS's reason: the handshake failed or the certificate was refused.
  Status Connect(TextView host, int port, bool secure, Link* link);

 private:
  // The way a connection to `port` of `host` goes, over TLS when `secure`,
  // without connecting: a Link without its connection.
  Link Route(TextView host, int port, bool secure) const;
  Status Handshake(std::unique_ptr<TSocket> socket, TextView host,
                   std::unique_ptr<Connection>* connection);
  TlsContext* Tls();

  const ProxySettings proxies_;
  const SocketTimeouts timeouts_;
  HostAddresses addresses_;
  // Made once, by the first connection over TLS; none when the system's
  // TLS library cannot be set up.
  std::once_flag tls_once_;
  std::unique_ptr<TlsContext> tls_;
};

// The bytes of the request to `proxy` that opens a tunnel to `authority`
// ("host:port"): "CONNECT " + authority + " HTTP/1.1", "Host: " + authority,
// with credentials "Proxy-Authorization: " + their value, and an empty line,
// each ended by CR LF.
std::string ConnectRequestBytes(std::string_view authority, const ProxyServer& proxy);

}  // namespace kelvara

#endif  // KELVARA_HTTP_CONNECTOR_H_
