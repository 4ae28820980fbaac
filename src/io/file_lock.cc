#include "io/file_lock.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "io/paths.h"

namespace kelvara {
namespace {

// What Take and the thread that waits for the lock in the system share.
struct Wait {
  explicit Wait(platform::FileHandle locked) : file(locked) {}

  const platform::FileHandle file;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;      // the system's wait has returned, with `status`
  bool given_up = false;  // Take waits no more: the file is the thread's to close
  Status status;
};

void WaitInTheSystem(const std::shared_ptr<Wait>& wait) {
  const Status locked = platform::LockFile(wait->file);
  std::lock_guard<std::mutex> hold(wait->mutex);
  wait->done = true;
  wait->status = locked;
  if (wait->given_up) {
    // Nobody wants the lock any more: closing the file lets go of it.
    platform::CloseFile(wait->file).IgnoreError();
    return;
  }
  wait->ended.notify_one();
}

// Waits up to `patience` for the lock on `file`. When it gives up, `file`
// has passed to the waiting thread, which closes it.
Status LockWithin(platform::FileHandle file, std::chrono::milliseconds patience, bool* given_up) {
  const auto wait = std::make_shared<Wait>(file);
  std::thread waiter(WaitInTheSystem, wait);
  std::unique_lock<std::mutex> hold(wait->mutex);
  if (wait->ended.wait_for(hold, patience, [&] { return wait->done; })) {
    hold.unlock();
    waiter.join();
    *given_up = false;
    return wait->status;
  }
  wait->given_up = *given_up = true;
  hold.unlock();
  waiter.detach();
  return Status::FileError(ETIMEDOUT);
}

}  // namespace

Status FileLock::Take(TextView path, std::chrono::milliseconds patience,
                      const std::function<void()>& on_wait, std::unique_ptr<FileLock>* lock) {
  platform::FileHandle file = platform::kNoFile;
  const Status opened = platform::OpenForLocking(NormalizePath(path, false), &file);
  if (!opened.ok()) return opened;
  bool taken = false;
  Status locked = platform::TryLockFile(file, &taken);
  if (locked.ok() && !taken) {
    on_wait();
    bool given_up = false;
    locked = LockWithin(file, patience, &given_up);
    if (given_up) return locked;
  }
  if (!locked.ok()) {
    platform::CloseFile(file).IgnoreError();  // opened for reading only: nothing to lose
    return locked;
  }
  lock->reset(new FileLock(file));
  return Status();
}

FileLock::~FileLock() {
  // Closing the file lets go of the lock as well; unlocking first makes it
  // free at once on Windows, where a close frees it only soon after.
  platform::UnlockFile(file_).IgnoreError();
  platform::CloseFile(file_).IgnoreError();
}

}  // namespace kelvara
