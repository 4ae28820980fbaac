/*
 * Builds exact byte counts and text lines on Read and Write, which may move fewer bytes than
 * asked. The byte operations repeat until the count is met and raise when a call moves nothing,
 * while WriteLine tries each piece once and reports a short write as false.
 */
#include "io/stream.h"

#include "base/line_ends.h"

namespace kelvara {
namespace {

void AppendBytes(Text& text, const char* bytes, size_t count) {
  const size_t old = text.size();
  text.resize(old + count);
  for (size_t i = 0; i < count; ++i) {
    // The cast keeps high bytes positive: 0xE9 becomes character 0x00E9, where a signed char would
    // give 0xFFE9.
    text[old + i] = static_cast<unsigned char>(bytes[i]);
  }
}

}  // namespace

int64_t TStream::ReadBytes(void* buffer, int64_t count) {
  char* out = static_cast<char*>(buffer);
  for (int64_t done = 0; done < count;) {
    const int64_t n = Read(out + done, count - done);
    if (n <= 0) throw TStreamReadException();
    done += n;
  }
  return count;
}

int64_t TStream::WriteBytes(const void* buffer, int64_t count) {
  const char* in = static_cast<const char*>(buffer);
  for (int64_t done = 0; done < count;) {
    const int64_t n = Write(in + done, count - done);
    if (n <= 0) throw TStreamWriteException();
    done += n;
  }
  return count;
}

int TStream::ReadByte() {
  unsigned char byte;
  ReadBytes(&byte, 1);
  return byte;
}

Text TStream::ReadLine() {
  Text line;
  for (;;) {
    const std::string_view ahead = Buffered();
    if (!ahead.empty()) {
      const size_t stop = FindLineEnd(ahead);
      AppendBytes(line, ahead.data(), stop);
      if (stop == ahead.size()) {
        Consume(stop);
        continue;
      }
      // Copied before Consume, which may invalidate the view. For "ab\r\ncd" the first pass stops
      // at 2 and drops the CR; the next stops at 0 on the LF and returns "ab".
      const char stopper = ahead[stop];
      Consume(stop + 1);
      if (stopper == '\r') continue;
      return line;
    }
    // With nothing read ahead, one byte is read directly. At the end of the data the text gathered
    // so far is returned, so an empty result does not tell an empty line from the end.
    char byte;
    if (Read(&byte, 1) != 1 || byte == '\0' || byte == '\n') return line;
    if (byte != '\r') line += static_cast<unsigned char>(byte);
  }
}

bool TStream::WriteLine(TextView text) { return WriteLine(std::string_view(BytesFromText(text))); }

bool TStream::WriteLine(std::string_view bytes) {
  if (Write(bytes.data(), static_cast<int64_t>(bytes.size())) <
      static_cast<int64_t>(bytes.size())) {
    return false;
  }
  return Write("\r\n", 2) == 2;
}

}  // namespace kelvara
