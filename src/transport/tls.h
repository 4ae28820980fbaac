#ifndef KELVARA_TRANSPORT_TLS_H_
#define KELVARA_TRANSPORT_TLS_H_

// TLS over a connected TCP socket, with the system's own TLS library:
// OpenSSL on POSIX (tls_posix.cc), Schannel through SSPI on Windows
// (tls_win32.cc). TLS 1.2 or 1.3 only; the server's name goes out in the
// handshake (SNI), and its certificate is checked against the system's
// trusted roots and that name. A server written as an IP address sends no
// name (SNI names hosts only), and its certificate must hold that address
// among its IP address entries (RFC 6125). A failed check is a failed
// connection, never a fallback.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/status.h"
#include "base/text.h"
#include "transport/connection.h"
#include "transport/host_address.h"
#include "transport/socket.h"

namespace kelvara {

// The server as TLS knows it, from the host text of an address: a name, or
// an IP address (an IPv6 one with or without its brackets).
struct TlsServer {
  std::string name;  // the host text, without brackets
  // The address the host text writes; none for a name.
  std::optional<HostAddress> address;
};
TlsServer TlsServerOf(TextView host);

// One TLS connection whose handshake is done. It owns its socket; one
// thread at a time uses it.
//
// Recv's end of the data: the server's TLS goodbye (close_notify) ends it,
// and so does a server that closes the connection without one. HTTP/1.0
// ends a page by closing, and servers often skip the goodbye: Recv gives 0
// with LastFailure() kNone in both cases, never a failure. (A close that
// cuts a record in two may still count as a failure.) Close sends our own
// goodbye before closing the socket.
class TlsSession : public Connection {
 public:
  // The handshake resumed an earlier session of the same context.
  virtual bool Resumed() const = 0;
};

// What the TLS connections of a run share: the system's trusted roots,
// loaded once, and the sessions to resume, so that a run of many pages
// makes one full handshake per host. Safe to use from several threads at
// once; it must outlive the sessions it made.
class TlsContext {
 public:
  // None when the system's TLS library cannot be set up.
  static std::unique_ptr<TlsContext> Create();
  virtual ~TlsContext() = default;

  // The handshake with `host` (a name or an IP address) over `socket`
  // (connected, its time-outs set): success with the session in `*session`; or why not, TLS's
  // reason or, when the connection broke off during the handshake, the socket's. The socket sends
  // without delay from then on (each flight in one send). Until one handshake of the context has
  // passed, handshakes take turns: the first checks the certificate against the trusted roots alone
  // (the TLS library fills the shared roots' caches on their first use, no work for several threads
  // at once), and the others then resume its session instead of making full handshakes of their
  // own.
  Status Connect(std::unique_ptr<TSocket> socket, TextView host,
                 std::unique_ptr<TlsSession>* session);

 protected:
  // The platform's handshake with `server`, as Connect.
  virtual Status Handshake(std::unique_ptr<TSocket> socket, const TlsServer& server,
                           std::unique_ptr<TlsSession>* session) = 0;

 private:
  // Held by the handshakes before the first that passed.
  std::mutex first_handshake_;
  std::atomic<bool> handshake_passed_{false};
};

}  // namespace kelvara

#endif  // KELVARA_TRANSPORT_TLS_H_
