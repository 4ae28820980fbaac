#ifndef KELVARA_TESTS_SUPPORT_SILENT_LISTENER_H_
#define KELVARA_TESTS_SUPPORT_SILENT_LISTENER_H_

// An address that silently drops connects, made on loopback without root:
// a listening socket whose queue of connections not yet accepted is full.
// The system then drops each new connect's first packet without an answer,
// as a host behind a broken route does, so a connect to it waits for its
// time-out. (A route to a dummy interface would need the dummy network
// driver, which a container's kernel may lack; this needs nothing.)

#include <memory>
#include <string_view>
#include <vector>

#include "support/listener.h"
#include "transport/socket.h"

namespace kelvara::testing {

class SilentListener {
 public:
  // Listens on `address` (an IP address as text) and `port` (0: a free
  // one), and fills the queue.
  SilentListener(std::string_view address, int port);
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  // False when the socket could not listen, or the queue did not fill.
  bool silent() const { return silent_; }
  int port() const { return listener_.port(); }

 private:
  Listener listener_;
  bool silent_ = false;
  std::vector<std::unique_ptr<TSocket>> queued_;  // the connects that fill the queue
};

}  // namespace kelvara::testing

#endif  // KELVARA_TESTS_SUPPORT_SILENT_LISTENER_H_
