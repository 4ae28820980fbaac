#ifndef KELVARA_TESTS_SUPPORT_RECORDING_STREAM_H_
#define KELVARA_TESTS_SUPPORT_RECORDING_STREAM_H_

// A stream that keeps what is written to it, or only counts it, and tells
// how the writes came: how many, and the largest. With a capacity it takes
// bytes only up to it, as a full disk does.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "io/stream.h"

namespace kelvara::testing {

class RecordingStream : public TStream {
 public:
  explicit RecordingStream(bool keep = true, int64_t capacity = std::numeric_limits<int64_t>::max())
      : keep_(keep), capacity_(capacity) {}

  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* buffer, int64_t count) override {
    ++writes_;
    largest_write_ = std::max(largest_write_, count);
    const int64_t taken = std::min(count, capacity_ - written_);
    if (keep_) bytes_.append(static_cast<const char*>(buffer), static_cast<size_t>(taken));
    written_ += taken;
    return taken;
  }

  const std::string& bytes() const { return bytes_; }
  int64_t written() const { return written_; }
  int64_t writes() const { return writes_; }
  int64_t largest_write() const { return largest_write_; }

 private:
  const bool keep_;
  const int64_t capacity_;
  std::string bytes_;
  int64_t written_ = 0;
  int64_t writes_ = 0;
  int64_t largest_write_ = 0;
};

}  // namespace kelvara::testing

#endif  // KELVARA_TESTS_SUPPORT_RECORDING_STREAM_H_
