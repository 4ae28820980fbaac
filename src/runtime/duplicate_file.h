#ifndef KELVARA_RUNTIME_DUPLICATE_FILE_H_
#define KELVARA_RUNTIME_DUPLICATE_FILE_H_

#include <cstdint>

#include "runtime/stream.h"

namespace kelvara {

// Copies `from` to `to` until `from` reports its end.
void PumpStream(TStream& from, TStream& to, int64_t buffer_size);

// Copies a file: 1 on success, 0 when the source cannot be read, the
// destination cannot be made, or a write takes nothing.
int DuplicateFile(TextView source, TextView destination);

}  // namespace kelvara

#endif  // KELVARA_RUNTIME_DUPLICATE_FILE_H_
