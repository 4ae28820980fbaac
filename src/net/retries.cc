/*
 * Judges from a fetched page whether another try makes sense and how long to wait for it.
 * WaitBeforeRetry checks the number of tries first and then asks MayPass; neither keeps any state.
 */
#include "net/retries.h"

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
  switch (page.outcome) {
    case FetchOutcome::kNoConnection:
      // A time-out on the first contact is final, while a refusal or a reset is still tried again.
      return page.failure == SocketFailure::kRefused || page.failure == SocketFailure::kReset ||
             (page.failure == SocketFailure::kTimedOut && !first_contact);
    case FetchOutcome::kNoStatusLine:
    case FetchOutcome::kCutShort: return true;
    case FetchOutcome::kComplete: return StatusMayPass(page.status);
    case FetchOutcome::kNoAddress:
    case FetchOutcome::kTooLarge:
    case FetchOutcome::kNoTls: return false;
  }
  return false;
}

std::optional<std::chrono::milliseconds> WaitBeforeRetry(const FetchedPage& page,
                                                         bool first_contact,
                                                         const RetryPolicy& policy) {
  // `tries` already includes the try just made. With waits of 50 and 150 ms, the first failure
  // gives 50, the second 150 and the third none.
  const size_t retries_done = static_cast<size_t>(std::max(page.tries - 1, 0));
  if (retries_done >= policy.waits.size() || !MayPass(page, first_contact)) return std::nullopt;
  if (page.retry_after) {
    // The server's wish replaces the listed wait, even when it is shorter.
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(*page.retry_after),
                                               policy.longest_retry_after);
  }
  return policy.waits[retries_done];
}

}  // namespace kelvara
