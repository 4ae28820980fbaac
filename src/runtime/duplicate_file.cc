/*
 * Copies one stream into another through a fixed buffer and, on top of that, a file by name, where
 * a failed open, write or close gives 0.
 */
#include "runtime/duplicate_file.h"

#include <vector>

#include "runtime/stream_factory.h"

namespace kelvara {

void PumpStream(TStream& from, TStream& to, int64_t buffer_size) {
  std::vector<char> buffer(static_cast<size_t>(buffer_size));
  while (!from.Eof()) {
    const int64_t n = from.Read(buffer.data(), buffer_size);
    to.WriteBytes(buffer.data(), n);
    if (n == 0) break;  // a source that stops short of its size
  }
}

int DuplicateFile(TextView source, TextView destination) {
  // Opened first, so a source that cannot be read leaves the destination untouched.
  const std::unique_ptr<TStream> in = OpenResourceForReading(source);
  if (!in) return 0;
  const std::unique_ptr<TStream> out = OpenResourceForWriting(destination);
  if (!out) {
    in->Close();
    return 0;
  }
  int result = 1;
  try {
    PumpStream(*in, *out, 4096);
  } catch (const TStreamWriteException&) {
    result = 0;
  }
  // A failed close counts too, even when each write went through.
  if (!out->Close()) result = 0;
  in->Close();
  return result;
}

}  // namespace kelvara
