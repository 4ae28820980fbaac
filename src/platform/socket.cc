/*
 * Turns a socket failure into fixed message text; the switch has no default, so kOther and values
 * outside the enumeration both end at the general phrase below it.
 */
#include "platform/socket.h"

namespace kelvara {

const char* SocketFailureText(SocketFailure failure) {
  switch (failure) {
    case SocketFailure::kNone: return "the connection was closed";
    case SocketFailure::kRefused: return "the connection was refused";
    case SocketFailure::kReset: return "the connection was reset";
    case SocketFailure::kUnreachable: return "the host is unreachable";
    case SocketFailure::kTimedOut: return "the connection timed out";
    case SocketFailure::kOther: break;
  }
  return "the connection failed";
}

}  // namespace kelvara
