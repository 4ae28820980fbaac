#include "support/silent_listener.h"

#include <optional>

namespace kelvara::testing {

SilentListener::SilentListener(std::string_view address, int port) : listener_(address, port, 0) {
  const std::optional<HostAddress> peer = HostAddress::Parse(address);
  if (!listener_.listening() || !peer) return;
  // Connects until one gets no answer: the queue is full then.
  SocketTimeouts timeouts;
  timeouts.connect = std::chrono::milliseconds(200);
  for (int i = 0; i < 16 && !silent_; ++i) {
    queued_.push_back(TSocket::CreateTCP(peer->family()));
    queued_.back()->SetTimeouts(timeouts);
    silent_ = !queued_.back()->Connect(*peer, listener_.port()) &&
              queued_.back()->LastFailure() == SocketFailure::kTimedOut;
  }
}

// The connects in the queue end before the listener closes.
SilentListener::~SilentListener() { queued_.clear(); }

}  // namespace kelvara::testing
