#include "http/retries.h"

#include <algorithm>

namespace kelvara {
namespace {

bool StatusMayPass(int status) {
  switch (status) {
    case 408:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504: return true;
    default: return false;
  }
}

}  // namespace

bool MayPass(const FetchedPage& page, bool first_contact) {
  switch (FateOf(page)) {
    case PageFate::kUnreachable: {
      // A name that does not resolve has no socket failure: it never passes.
      const SocketFailure failure = page.failure.socket_failure();
      return failure == SocketFailure::kRefused || failure == SocketFailure::kReset ||
             (failure == SocketFailure::kTimedOut && !first_contact);
    }
    case PageFate::kBroken: return true;
    // Data that came corrupt or cut may come whole; a coding the tool
    // cannot read stays so, and so does a head too large (a server that
    // sends one sends it again, and each try would read 256 KiB for it).
    case PageFate::kUnreadable:
      return page.failure.response_failure() != ResponseFailure::kUnknownCoding &&
             page.failure.response_failure() != ResponseFailure::kHeadTooLarge;
    case PageFate::kAnswered: return StatusMayPass(page.status);
    case PageFate::kArrived:
    case PageFate::kTooLarge:
    case PageFate::kRefusedTls:
    case PageFate::kProxyRefused:
    case PageFate::kNotAsked: return false;
  }
  return false;
}

std::optional<std::chrono::milliseconds> WaitBeforeRetry(const FetchedPage& page,
                                                         bool first_contact,
                                                         const RetryPolicy& policy) {
  const size_t retries_done = static_cast<size_t>(std::max(page.tries - 1, 0));
  if (retries_done >= policy.waits.size() || !MayPass(page, first_contact)) return std::nullopt;
  if (page.retry_after) {
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(*page.retry_after),
                                               policy.longest_retry_after);
  }
  return policy.waits[retries_done];
}

}  // namespace kelvara
