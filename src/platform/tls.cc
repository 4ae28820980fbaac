/*
 * Switches off send delay while it still holds the socket, then runs handshakes under a lock until
 * one has succeeded; later calls skip the lock.
 */
#include "platform/tls.h"

namespace kelvara {

Status TlsContext::Connect(std::unique_ptr<TSocket> socket, TextView host,
                           std::unique_ptr<TlsSession>* session) {
  socket->SendWithoutDelay();
  std::unique_lock<std::mutex> alone(first_handshake_, std::defer_lock);
  if (!handshake_passed_) alone.lock();
  const Status handshake = Handshake(std::move(socket), host, session);
  if (handshake.ok()) handshake_passed_ = true;
  return handshake;
}

}  // namespace kelvara
