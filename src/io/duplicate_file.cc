#include "io/duplicate_file.h"

#include <cerrno>
#include <vector>

#include "io/stream_factory.h"

namespace kelvara {

void PumpStream(TStream& from, TStream& to, int64_t buffer_size) {
  std::vector<char> buffer(static_cast<size_t>(buffer_size));
  while (!from.Eof()) {
    const int64_t n = from.Read(buffer.data(), buffer_size);
    to.WriteBytes(buffer.data(), n);
    if (n == 0) break;  // a source that stops short of its size
  }
}

int DuplicateFile(TextView source, TextView destination, int* error) {
  const std::unique_ptr<TStream> in = OpenResourceForReading(source, error);
  if (!in) return 0;
  const std::unique_ptr<TStream> out = OpenResourceForWriting(destination, error);
  if (!out) {
    in->Close();
    return 0;
  }
  bool copied = true;
  try {
    PumpStream(*in, *out, 4096);
  } catch (const TStreamWriteException&) {
    copied = false;
  }
  copied = out->Close() && copied;
  in->Close();
  if (!copied && error != nullptr) *error = out->Error() != 0 ? out->Error() : EIO;
  return copied ? 1 : 0;
}

}  // namespace kelvara
