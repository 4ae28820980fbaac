#include "support/file_size_limit.h"

namespace kelvara::testing {

// Windows limits no file's size per process.
FileSizeLimit::FileSizeLimit(int64_t) {}
FileSizeLimit::~FileSizeLimit() = default;

}  // namespace kelvara::testing
