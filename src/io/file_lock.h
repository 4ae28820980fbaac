#ifndef KELVARA_IO_FILE_LOCK_H_
#define KELVARA_IO_FILE_LOCK_H_

#include <chrono>
#include <functional>
#include <memory>

#include "base/status.h"
#include "base/text.h"
#include "platform/platform.h"

namespace kelvara {

// An exclusive lock on a file that blocks nobody's reading, writing or
// running of it (platform::LockFile): one holder at a time, whether in
// another process or in this one through another FileLock. The system lets
// go of it when the process ends, however it ends, so no lock outlives a
// killed run.
//
// Threads: Take blocks its caller. While it waits, a thread of its own
// waits in the system; when Take gives up, that thread lives on until the
// lock comes, lets go of it at once and ends (or the process ends first).
// A FileLock may be destroyed on any thread.
class FileLock {
 public:
  // Takes the lock on the existing file `path`. When another holder has
  // it, calls `on_wait` once and waits, without using the processor, for
  // up to `patience`. The lock in `*lock`; or why there is none: the
  // system's reason, or ETIMEDOUT when the other holder kept it all that
  // time.
  static Status Take(TextView path, std::chrono::milliseconds patience,
                     const std::function<void()>& on_wait, std::unique_ptr<FileLock>* lock);

  // Lets go of the lock.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(platform::FileHandle file) : file_(file) {}

  const platform::FileHandle file_;
};

}  // namespace kelvara

#endif  // KELVARA_IO_FILE_LOCK_H_
