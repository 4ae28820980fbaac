#include "support/file_size_limit.h"

#include <signal.h>
#include <sys/resource.h>

namespace kelvara::testing {

// A write past the limit also raises SIGXFSZ, which would end the process:
// it is ignored while the limit holds, so that the write fails instead.
FileSizeLimit::FileSizeLimit(int64_t bytes) {
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  saved_ = static_cast<int64_t>(limit.rlim_cur);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  signal(SIGXFSZ, SIG_IGN);
  active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  if (!active_) return;
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(saved_);
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, SIG_DFL);
}

}  // namespace kelvara::testing
