#ifndef KELVARA_HTTP_SLOW_ANSWER_H_
#define KELVARA_HTTP_SLOW_ANSWER_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace kelvara {

// The least rate at which an answer must come: curl's --speed-limit and
// --speed-time. An answer that has taken `window` and brought fewer than
// `least_bytes_per_second` * `window` bytes over the last `window` is too
// slow to wait for.
struct SpeedLimit {
  int64_t least_bytes_per_second = 1024;
  std::chrono::milliseconds window = std::chrono::seconds(60);
};

// Watches one answer's receives against a SpeedLimit, so that a server that
// drips its bytes (each receive within the receive time-out) cannot hold a
// fetch for ever. It keeps the byte count at most once per sixtieth of the
// window, so its memory stays small however many receives come; an answer
// is judged on the bytes that came since the newest of those counts taken
// before the window began, which may be a little more than the window's own:
// never less.
//
// One object watches one answer, on one thread.
class SlowAnswerCheck {
 public:
  using Clock = std::chrono::steady_clock;

  SlowAnswerCheck(SpeedLimit limit, Clock::time_point start);

  // Counts the `bytes` of a receive that returned at `now` (0 for one that
  // gave nothing). True once the answer is too slow: it has taken the
  // window, and the bytes of the window fall short of the limit.
  bool TooSlow(Clock::time_point now, size_t bytes);

 private:
  struct Count {
    Clock::time_point at;
    uint64_t bytes;  // received up to then
  };

  const SpeedLimit limit_;
  const Clock::time_point start_;
  uint64_t bytes_ = 0;
  // The counts taken, oldest first: the newest before the window and those
  // within it.
  std::deque<Count> counts_;
};

}  // namespace kelvara

#endif  // KELVARA_HTTP_SLOW_ANSWER_H_
