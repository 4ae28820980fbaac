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
  std::unique_ptr<TStream> in;
  const Status opened = OpenResourceForReading(source, &in);
  if (!opened.ok()) return {opened, ReplacementStep::kSource};
  bool source_whole = true;
  ReplacementResult result = WriteReplacement(destination, [&](TStream& out) {
    try {
      source_whole = PumpStream(*in, out, 64 * 1024);
      return source_whole;
    } catch (const TStreamWriteException&) {
      return false;
    }
  });
  static_cast<void>(in->Close());  // a reader's close loses nothing: its bytes are copied
  if (!source_whole) {
    // A source that ended before its size without a failed read (cut
    // short meanwhile) leaves the stream no reason.
    const Status why = in->status();
    result = {why.ok() ? Status::FileError(EIO) : why, ReplacementStep::kSource};
  }
  return result;
}

int DuplicateFile(TextView source, TextView destination) {
  return ReplaceByCopy(source, destination).status.ok() ? 1 : 0;
}

}  // namespace kelvara
