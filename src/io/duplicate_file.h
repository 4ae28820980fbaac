#ifndef KELVARA_IO_DUPLICATE_FILE_H_
#define KELVARA_IO_DUPLICATE_FILE_H_

#include <cstdint>

#include "io/stream.h"

namespace kelvara {

// Copies `from` to `to` until `from` reports its end.
void PumpStream(TStream& from, TStream& to, int64_t buffer_size);

// Copies a file: 1 on success, 0 when the source cannot be read, the
// destination cannot be made, or a write takes nothing; `*error` (when
// given) then gets the system's error number of the step that failed.
int DuplicateFile(TextView source, TextView destination, int* error = nullptr);

}  // namespace kelvara

#endif  // KELVARA_IO_DUPLICATE_FILE_H_
