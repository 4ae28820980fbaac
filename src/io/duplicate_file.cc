#include "io/duplicate_file.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "io/stream_factory.h"

namespace kelvara {

bool PumpStream(TStream& from, TStream& to, int64_t buffer_size) {
  std::vector<char> buffer(static_cast<size_t>(buffer_size));
  while (!from.Eof()) {
    const int64_t n = from.Read(buffer.data(), buffer_size);
    if (n == 0) return false;
    to.WriteBytes(buffer.data(), n);
  }
  return true;
}

ReplacementResult ReplaceByCopy(TextView source, TextView destination) {
  int error = 0;
  const std::unique_ptr<TStream> in = OpenResourceForReading(source, &error);
  if (!in) return {Status::FileError(error), ReplacementStep::kSource};
  bool source_whole = true;
  ReplacementResult result = WriteReplacement(destination, [&](TStream& out) {
    try {
      source_whole = PumpStream(*in, out, 64 * 1024);
      return source_whole;
    } catch (const TStreamWriteException&) {
      return false;
    }
  });
  in->Close();
  if (!source_whole) result = {Status::FileError(EIO), ReplacementStep::kSource};
  return result;
}

int DuplicateFile(TextView source, TextView destination, int* error) {
  const ReplacementResult copied = ReplaceByCopy(source, destination);
  if (!copied.status.ok() && error != nullptr) *error = copied.status.error_number();
  return copied.status.ok() ? 1 : 0;
}

}  // namespace kelvara
