/*
 * Keeps a running byte total with sparse timestamped snapshots, and subtracts the snapshot at the
 * window's start to get the bytes received since.
 */
#include "http/slow_answer.h"

namespace kelvara {

SlowAnswerCheck::SlowAnswerCheck(SpeedLimit limit, Clock::time_point start)
    : limit_(limit), start_(start) {
  counts_.push_back(Count{start, 0});
}

bool SlowAnswerCheck::TooSlow(Clock::time_point now, size_t bytes) {
  bytes_ += bytes;
  if (now - counts_.back().at >= limit_.window / 60) counts_.push_back(Count{now, bytes_});
  if (now - start_ < limit_.window) return false;
  const Clock::time_point window_start = now - limit_.window;
  // The newest count at or before the window's start stays first.
  while (counts_.size() > 1 && counts_[1].at <= window_start) counts_.pop_front();
  const uint64_t in_window = bytes_ - counts_.front().bytes;
  // Multiplying before dividing keeps windows under a second exact; the defaults give 1024 * 60000
  // / 1000 = 61,440 bytes.
  const auto least = static_cast<uint64_t>(limit_.least_bytes_per_second) *
                     static_cast<uint64_t>(limit_.window.count()) / 1000;
  return in_window < least;
}

}  // namespace kelvara
