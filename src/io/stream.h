#ifndef KELVARA_IO_STREAM_H_
#define KELVARA_IO_STREAM_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "base/text.h"

namespace kelvara {

// Base of all streams. Positions and sizes count bytes.
class TIO {
 public:
  virtual ~TIO() = default;

  virtual bool Eof() { return Pos() == Size(); }
  virtual int64_t Pos() { return -1; }  // the stream cannot tell
  virtual int64_t Size() { return 0; }
  virtual int64_t Seek(int64_t) { return -1; }
  // Both report whether the bytes written so far reached their target.
  [[nodiscard]] virtual bool Flush() { return true; }
  virtual bool Close() { return true; }
  // Why the first read, write, flush or close that failed did; success
  // while none has. A read that finds the end of the data is no failure.
  virtual Status status() const { return Status(); }
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
};

// The failures a stream operation raises; nothing in the tool handles them,
// so they end the run with their text (see FailRun).
class TStreamException {
 public:
  virtual ~TStreamException() = default;
  virtual Text ToText() const = 0;
};

class TStreamReadException : public TStreamException {
 public:
  Text ToText() const override { return u"Error reading from stream"; }
};

class TStreamWriteException : public TStreamException {
 public:
  Text ToText() const override { return u"Error writing to stream"; }
};

// The line and byte operations, written once over Read and Write.
class TStream : public TIO {
 public:
  // Reads exactly `count` bytes; raises TStreamReadException when the
  // stream stops delivering.
  int64_t ReadBytes(void* buffer, int64_t count);
  // Writes exactly `count` bytes; raises TStreamWriteException when the
  // stream takes nothing.
  int64_t WriteBytes(const void* buffer, int64_t count);
  int ReadByte();

  // A line ends at LF, at a NUL byte or at the end of the data; every CR is
  // dropped. Each byte becomes one character.
  Text ReadLine();
  // Low 8 bits per character, then CR LF; false on a short write.
  [[nodiscard]] bool WriteLine(TextView text);
  // The same for text held as bytes: the bytes, then CR LF.
  [[nodiscard]] bool WriteLine(std::string_view bytes);

 protected:
  // Bytes a stream has read ahead and not handed out yet. A stream that
  // exposes them lets ReadLine take a line in runs instead of byte by byte;
  // the lines are the same either way.
  virtual std::string_view Buffered() { return {}; }
  virtual void Consume(size_t) {}
};

}  // namespace kelvara

#endif  // KELVARA_IO_STREAM_H_
