/*
 * Checks the retry rules on hand-built pages, with no server and no real waiting. The helpers at
 * the top set just the fields the rules look at: outcome, status, failure and tries. The first
 * test runs a table through MayPass, pairing each kind of failure with the expected answer. The
 * second goes through WaitBeforeRetry, which adds the try count, the policy's waits and the
 * server's own Retry-After to that answer.
 */
#include "http/retries.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

FetchedPage Page(FetchOutcome outcome, int status = 0, SocketFailure failure = SocketFailure::kNone,
                 int tries = 1) {
  FetchedPage page;
  page.outcome = outcome;
  page.status = status;
  // Without a socket failure the page keeps its default failure, so such a case rests on outcome
  // and status alone.
  if (failure != SocketFailure::kNone) page.failure = Status::Socket(failure);
  page.tries = tries;
  return page;
}

FetchedPage ThroughAProxy(FetchedPage page) {
  page.via = "http://proxy.test:3128";
  return page;
}

FetchedPage Unreadable(ResponseFailure failure) {
  FetchedPage page = Page(FetchOutcome::kUnreadable, 200);
  page.failure = Status::Response(failure);
  return page;
}

FetchedPage TooSlow() {
  FetchedPage page = Page(FetchOutcome::kCutShort, 200);
  page.failure = Status::TooSlow();
  return page;
}

TEST(RetriesTest, WhichFailuresMayPass) {
  struct Case {
    const char* what;
    FetchedPage page;
    bool first_contact;
    bool may_pass;
  };
  // First contact matters only for a connect time-out: the same page passes with false and fails
  // with true. A receive that timed out passes even on first contact, since there the host had
  // already answered with a status.
  const Case cases[] = {
      {"refused", Page(FetchOutcome::kNoConnection, 0, SocketFailure::kRefused), true, true},
      {"reset", Page(FetchOutcome::kNoConnection, 0, SocketFailure::kReset), false, true},
      {"connect timed out", Page(FetchOutcome::kNoConnection, 0, SocketFailure::kTimedOut), false,
       true},
      {"connect timed out, first contact",
       Page(FetchOutcome::kNoConnection, 0, SocketFailure::kTimedOut), true, false},
      {"unreachable", Page(FetchOutcome::kNoConnection, 0, SocketFailure::kUnreachable), false,
       false},
      {"closed before the status line", Page(FetchOutcome::kNoStatusLine), true, true},
      {"receive timed out", Page(FetchOutcome::kCutShort, 200, SocketFailure::kTimedOut), true,
       true},
      {"name unknown", Page(FetchOutcome::kNoAddress), false, false},
      {"refused over TLS", Page(FetchOutcome::kNoTls), false, false},
      {"the proxy refused the tunnel", Page(FetchOutcome::kProxyRefused), false, false},
      {"the proxy wants credentials", ThroughAProxy(Page(FetchOutcome::kComplete, 407)), false,
       false},
      {"the proxy answered 503 for the wiki", ThroughAProxy(Page(FetchOutcome::kComplete, 503)),
       false, true},
      {"too large", Page(FetchOutcome::kTooLarge, 200), false, false},
      {"200", Page(FetchOutcome::kComplete, 200), false, false},
      {"404", Page(FetchOutcome::kComplete, 404), false, false},
      {"501", Page(FetchOutcome::kComplete, 501), false, false},
      {"closed before the page was whole", Page(FetchOutcome::kCutShort, 200), false, true},
      {"compressed data corrupt", Unreadable(ResponseFailure::kCorrupt), false, true},
      {"framing unreadable", Unreadable(ResponseFailure::kFraming), false, true},
      {"coding unknown", Unreadable(ResponseFailure::kUnknownCoding), false, false},
      {"head too large", Unreadable(ResponseFailure::kHeadTooLarge), false, false},
      {"sent too slowly", TooSlow(), false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayPass(c.page, c.first_contact), c.may_pass) << c.what;
  }
  for (const int status : {408, 429, 500, 502, 503, 504}) {
    EXPECT_TRUE(MayPass(Page(FetchOutcome::kComplete, status), false)) << status;
  }
}

TEST(RetriesTest, TwoMoreTriesAfterTheirWaitsOrTheAnswersOwn) {
  const RetryPolicy policy;
  // Builds a 503, which may always pass, so the result depends only on the tries made and on
  // Retry-After, given in seconds.
  const auto wait = [&](int tries, std::optional<int> retry_after = std::nullopt) {
    FetchedPage page = Page(FetchOutcome::kComplete, 503, SocketFailure::kNone, tries);
    page.retry_after = retry_after;
    return WaitBeforeRetry(page, false, policy);
  };
  EXPECT_EQ(wait(1), milliseconds(seconds(1)));
  EXPECT_EQ(wait(2), milliseconds(seconds(3)));
  // Three tries mean two retries done, which equals the number of default waits, so none is left.
  EXPECT_EQ(wait(3), std::nullopt);
  EXPECT_EQ(wait(1, 2), milliseconds(seconds(2)));
  // A Retry-After of 0 still counts as given: it yields no wait at all instead of the policy's 3
  // s.
  EXPECT_EQ(wait(2, 0), milliseconds(0));
  EXPECT_EQ(wait(1, 3600), milliseconds(seconds(10)));  // no longer than 10 s
  // The try limit is checked before Retry-After, so a server cannot ask for an extra try.
  EXPECT_EQ(wait(3, 1), std::nullopt);
  EXPECT_EQ(WaitBeforeRetry(Page(FetchOutcome::kComplete, 404), false, policy), std::nullopt);
}

}  // namespace
}  // namespace kelvara
