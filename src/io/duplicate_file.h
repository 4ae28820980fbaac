#ifndef KELVARA_IO_DUPLICATE_FILE_H_
#define KELVARA_IO_DUPLICATE_FILE_H_

#include <cstdint>

#include "io/replacement.h"
#include "io/stream.h"

namespace kelvara {

// Copies `from` to `to` until `from` reports its end; false when `from`
// stopped short of it. Raises TStreamWriteException when a write takes
// nothing.
[[nodiscard]] bool PumpStream(TStream& from, TStream& to, int64_t buffer_size);

// Copies the file `source` over `destination` whole (WriteReplacement):
// `destination` then holds either what it held before or all of `source`.
// A source that cannot be opened or read fails with ReplacementStep::kSource
// and leaves `destination` untouched.
ReplacementResult ReplaceByCopy(TextView source, TextView destination);

// The same, as the resource streams' copy: 1 on success, 0 on failure
// (ReplaceByCopy gives the step and the reason).
int DuplicateFile(TextView source, TextView destination);

}  // namespace kelvara

#endif  // KELVARA_IO_DUPLICATE_FILE_H_
