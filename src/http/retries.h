#ifndef KELVARA_HTTP_RETRIES_H_
#define KELVARA_HTTP_RETRIES_H_

#include <chrono>
#include <optional>
#include <vector>

#include "http/fetched_page.h"

namespace kelvara {

// When a page is fetched again: a failure that may pass (a connection
// refused, reset or timed out, one closed before the status line, a receive
// that failed or timed out, and the statuses 408, 429, 500, 502, 503 and
// 504) gets up to two more tries, after the waits below, or after the
// seconds of the answer's Retry-After, up to a limit.
struct RetryPolicy {
  std::vector<std::chrono::milliseconds> waits{std::chrono::seconds(1), std::chrono::seconds(3)};
  std::chrono::milliseconds longest_retry_after = std::chrono::seconds(10);
};

// Whether `page`'s failure may pass on another try. A name that does not
// resolve never does, nor a certificate or handshake that was refused, a
// coding the tool cannot read or a head too large; a slow answer does,
// like a time-out; a
// connect time-out does not on the first contact with a host (the host is
// taken to be unreachable).
bool MayPass(const FetchedPage& page, bool first_contact);

// The wait before the next try of `page`, which has had `page.tries` tries;
// none when it gets no further try.
std::optional<std::chrono::milliseconds> WaitBeforeRetry(const FetchedPage& page,
                                                         bool first_contact,
                                                         const RetryPolicy& policy);

}  // namespace kelvara

#endif  // KELVARA_HTTP_RETRIES_H_
