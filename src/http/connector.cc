#include "http/connector.h"

#include "http/http_page_reader.h"

namespace kelvara {
namespace {

// A proxy's answer to CONNECT is a head alone; one longer than this is no
// such answer.
constexpr size_t kMostTunnelAnswerBytes = 64 * 1024;

// Reads the proxy's answer to CONNECT up to its empty line, and never a
// byte past it: what follows belongs to the server, whose TLS handshake
// comes next. So it is read a byte at a time, which costs a few dozen
// receives per tunnel. Success for a 2xx answer.
Status ReadTunnelAnswer(TSocket& socket) {
  HttpPageReader answer;
  for (size_t read = 0; !answer.InBody(); ++read) {
    char byte;
    if (read == kMostTunnelAnswerBytes) return Status::ProxyRefused(answer.Status());
    if (socket.Recv(&byte, 1, 0) <= 0) {
      // A refusal may close the connection without ending its head.
      if (answer.StatusLineArrived() && answer.Status() / 100 != 2) {
        return Status::ProxyRefused(answer.Status());
      }
      return Status::Socket(socket.LastFailure());
    }
    // A head has no body to cap; one past the bounds of a head is no answer.
    if (!answer.Take(std::string_view(&byte, 1)) && !answer.Failure().ok()) {
      return Status::ProxyRefused(answer.Status());
    }
  }
  if (answer.Status() / 100 != 2) return Status::ProxyRefused(answer.Status());
  return Status();
}

// "host:port"; a host that is an IPv6 address comes in brackets already.
std::string Authority(TextView host, int port) {
  return BytesFromText(host) + ":" + std::to_string(port);
}

}  // namespace

std::string ConnectRequestBytes(std::string_view authority, const ProxyServer& proxy) {
  std::string request = "CONNECT ";
  request.append(authority).append(" HTTP/1.1\r\nHost: ").append(authority).append("\r\n");
  if (proxy.HasCredentials()) {
    request.append("Proxy-Authorization: ").append(proxy.Authorization()).append("\r\n");
  }
  return request.append("\r\n");
}

Connector::Connector(ProxySettings proxies, SocketTimeouts timeouts)
    : proxies_(std::move(proxies)), timeouts_(timeouts) {}

Connector::~Connector() = default;

Connector::Link Connector::Route(TextView host, int port, bool secure) const {
  Link link;
  if (!proxies_.problems().empty()) {
    link.via = proxies_.problems().front().source;
    return link;
  }
  link.proxy = proxies_.ProxyFor(secure, BytesFromText(host), port);
  if (link.proxy != nullptr) {
    link.forwarding = !secure;
    link.via = link.proxy->Printable();
  }
  return link;
}

Status Connector::Connect(TextView host, int port, bool secure, Link* link) {
  *link = Route(host, port, secure);
  if (!proxies_.problems().empty()) return proxies_.problems().front().status;
  const ProxyServer* proxy = link->proxy;
  RaceResult connected =
      proxy == nullptr ? addresses_.Connect(host, port, timeouts_)
                       : addresses_.Connect(TextFromBytes(proxy->host()), proxy->port(), timeouts_);
  if (!connected.status.ok()) return connected.status;
  std::unique_ptr<TSocket> socket = std::move(connected.socket);
  if (!secure) {
    link->connection = PlainConnection(std::move(socket));
    return Status();
  }
  if (proxy != nullptr) {
    const Status sent = socket->SendAll(ConnectRequestBytes(Authority(host, port), *proxy));
    if (!sent.ok()) return sent;
    const Status tunnel = ReadTunnelAnswer(*socket);
    if (!tunnel.ok()) return tunnel;
  }
  return Handshake(std::move(socket), host, &link->connection);
}

Status Connector::Handshake(std::unique_ptr<TSocket> socket, TextView host,
                            std::unique_ptr<Connection>* connection) {
  TlsContext* tls = Tls();
  if (tls == nullptr) return Status::Tls(TlsFailure::kHandshake);
  std::unique_ptr<TlsSession> session;
  const Status handshake = tls->Connect(std::move(socket), host, &session);
  if (handshake.ok()) *connection = std::move(session);
  return handshake;
}

TlsContext* Connector::Tls() {
  // The first connection over TLS loads the system's certificates; the
  // others that need them wait for it, and nothing else does.
  std::call_once(tls_once_, [this] { tls_ = TlsContext::Create(); });
  return tls_.get();
}

}  // namespace kelvara
