#include "support/file_size_limit.h"

#include <signal.h>
#include <sys/resource.h>

namespace kelvara::testing {

// A write past the limit also raises SIGXFSZ, which would end the process:
// it is ignored while the limit holds, so that the write fails instead.
// The limit comes first, and the signal is ignored only once it holds.
FileSizeLimit::FileSizeLimit(int64_t bytes) {
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  saved_limit_ = static_cast<uint64_t>(limit.rlim_cur);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  saved_handler_ = signal(SIGXFSZ, SIG_IGN);
  if (saved_handler_ == SIG_ERR) {
    limit.rlim_cur = static_cast<rlim_t>(saved_limit_);
    setrlimit(RLIMIT_FSIZE, &limit);
    return;
  }
  active_ = true;
}

// The limit goes first, then the signal's handler comes back.
FileSizeLimit::~FileSizeLimit() {
  if (!active_) return;
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0) {
    limit.rlim_cur = static_cast<rlim_t>(saved_limit_);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  signal(SIGXFSZ, saved_handler_);
}

}  // namespace kelvara::testing
