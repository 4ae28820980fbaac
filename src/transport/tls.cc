/*
 * Prepares the server's identity and the socket, then runs the platform's Handshake, one at a time
 * until one passes.
 */
#include "transport/tls.h"

namespace kelvara {

TlsServer TlsServerOf(TextView host) {
  TlsServer server;
  // "[::1]" becomes "::1" here, before Parse sees it.
  server.name = BytesFromText(WithoutBrackets(host));
  server.address = HostAddress::Parse(server.name);
  return server;
}

Status TlsContext::Connect(std::unique_ptr<TSocket> socket, TextView host,
                           std::unique_ptr<TlsSession>* session) {
  socket->SendWithoutDelay();
  std::unique_lock<std::mutex> alone(first_handshake_, std::defer_lock);
  // Threads already waiting here still take turns after one passes; a failure leaves the flag
  // false.
  if (!handshake_passed_) alone.lock();
  const Status handshake = Handshake(std::move(socket), TlsServerOf(host), session);
  if (handshake.ok()) handshake_passed_ = true;
  return handshake;
}

}  // namespace kelvara
