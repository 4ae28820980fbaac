#include "http/slow_answer.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvara {
namespace {

using std::chrono::milliseconds;

// Receives, each at its time after the answer's start, and whether the
// answer is too slow after it; at the default limit, 1 KiB a second over
// 60 s (61,440 bytes in the window).
TEST(SlowAnswerCheckTest, TooSlowOnceAWholeWindowFellShortOfTheLimit) {
  struct Receive {
    milliseconds at;
    size_t bytes;
    bool too_slow;
  };
  struct Case {
    const char* what;
    std::vector<Receive> receives;
  };
  std::vector<Receive> steady;
  for (int second = 1; second <= 240; ++second) {
    steady.push_back({milliseconds(second * 1000), 1024, false});
  }
  const Case cases[] = {
      {"a byte every 59 s", {{milliseconds(59000), 1, false}, {milliseconds(118000), 1, true}}},
      {"a steady KiB a second", steady},
      {"slow from the start: judged once the window has passed",
       {{milliseconds(10000), 100, false},
        {milliseconds(59999), 100, false},
        {milliseconds(60000), 0, true}}},
      {"the limit exactly", {{milliseconds(30000), 61440, false}, {milliseconds(60000), 0, false}}},
      {"a fast start, then a drip: the window slides",
       {{milliseconds(1000), 1 << 20, false},
        {milliseconds(30000), 1, false},
        {milliseconds(60999), 1, false},
        {milliseconds(61000), 1, true}}},
      {"a drip, then the rest of the page",
       {{milliseconds(20000), 1, false},
        {milliseconds(40000), 1, false},
        {milliseconds(59000), 70000, false},
        {milliseconds(90000), 1, false}}},
  };
  const SlowAnswerCheck::Clock::time_point start;
  for (const Case& c : cases) {
    SlowAnswerCheck check(SpeedLimit(), start);
    for (const Receive& receive : c.receives) {
      EXPECT_EQ(check.TooSlow(start + receive.at, receive.bytes), receive.too_slow)
          << c.what << ", at " << receive.at.count() << " ms";
    }
  }
}

// Receives closer together than a sixtieth of the window are counted
// together: an answer is never judged on fewer bytes than its window's.
TEST(SlowAnswerCheckTest, ManyReceivesCountedTogetherNeverMakeAnAnswerSlower) {
  const SlowAnswerCheck::Clock::time_point start;
  SlowAnswerCheck check(SpeedLimit(), start);
  // 2 bytes every 1 ms: 2,000 a second, above the limit throughout.
  for (int ms = 1; ms <= 180000; ++ms) {
    ASSERT_FALSE(check.TooSlow(start + milliseconds(ms), 2)) << "at " << ms << " ms";
  }
}

}  // namespace
}  // namespace kelvara
