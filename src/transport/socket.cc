// What TSocket does the same on every platform, over the platform's calls
// in socket_posix.cc and socket_win32.cc.

#include "transport/socket.h"

namespace kelvara {

Status TSocket::SendAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const int64_t n = Send(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    if (n <= 0) return Status::Socket(failure_);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Status();
}

bool TSocket::Connect(const HostAddress& address, int port) {
  // The reason stays in failure_, which LastFailure gives.
  if (!StartConnect(address, port).ok()) return false;
  TSocket* const self[] = {this};
  if (AwaitConnect(self, timeouts_.connect) < 0) {
    failure_ = SocketFailure::kTimedOut;
    return false;
  }
  return failure_ == SocketFailure::kNone;
}

}  // namespace kelvara
