#ifndef KELVARA_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_
#define KELVARA_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_

// A real write fault in a unit test: while a FileSizeLimit lives, the
// system refuses to let this process make any file longer than `bytes`
// (POSIX's RLIMIT_FSIZE): a write that would cross the limit comes up short
// at it, and one that starts there fails with EFBIG, as a disk that fills
// up does with ENOSPC. Windows has no such limit (file_size_limit_win32.cc):
// Active() is false there, and the test skips.

#include <cstdint>

namespace kelvara::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(int64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool Active() const { return active_; }

 private:
  bool active_ = false;
  uint64_t saved_limit_ = 0;              // the limit before, to put back
  void (*saved_handler_)(int) = nullptr;  // SIGXFSZ's handler before, to put back
};

}  // namespace kelvara::testing

#endif  // KELVARA_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_
