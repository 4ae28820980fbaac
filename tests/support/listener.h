#ifndef KELVARA_TESTS_SUPPORT_LISTENER_H_
#define KELVARA_TESTS_SUPPORT_LISTENER_H_

// An address that takes connections until it closes: a listening socket
// whose queue the system fills with the connects it accepts on its own, so
// nobody needs to call accept. Beside it, SilentListener drops connects and
// a closed port refuses them (FreeLoopbackPort).

#include <string_view>

#include "support/loopback.h"

namespace kelvara::testing {

class Listener {
 public:
  // Listens on `address` (an IP address as text) and `port` (0: a free
  // one), with room for `backlog` connections in the queue.
  Listener(std::string_view address, int port, int backlog = 16)
      : socket_(ListenOn(address, port, &port_, backlog)) {}
  ~Listener() { Close(); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // False when the socket could not listen.
  bool listening() const { return socket_ != kNoSocket; }
  // The port it listens on; 0 when it could not.
  int port() const { return port_; }
  // Stops listening: connects are refused from now on.
  void Close() {
    if (socket_ != kNoSocket) CloseSocket(socket_);
    socket_ = kNoSocket;
  }

 private:
  int port_ = 0;
  LoopbackSocket socket_;
};

}  // namespace kelvara::testing

#endif  // KELVARA_TESTS_SUPPORT_LISTENER_H_
