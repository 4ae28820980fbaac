#include "io/c_stream.h"

#include <cerrno>

#include "platform/platform.h"

namespace kelvara {

Status TCStream::OpenFile(TextView path, bool readable, bool writeable,
                          std::unique_ptr<TCStream>* stream) {
  int mode = MODE_READ;
  const char* c_mode = "rb";
  if (readable && writeable) {
    mode = MODE_READ | MODE_WRITE;
    c_mode = "r+b";
  } else if (writeable) {
    mode = MODE_WRITE;
    c_mode = "wb";
  }
  std::FILE* file = nullptr;
  const Status opened = platform::OpenFile(ReplaceAll(path, u"\\", u"/"), c_mode, &file);
  if (opened.ok()) *stream = CreateWithCStream(file, mode);
  return opened;
}

std::unique_ptr<TCStream> TCStream::OpenFile(TextView path, bool readable, bool writeable) {
  std::unique_ptr<TCStream> stream;
  // The failure's reason is the other form's to give; this one gives none.
  OpenFile(path, readable, writeable, &stream).IgnoreError();
  return stream;
}

std::unique_ptr<TCStream> TCStream::CreateWithCStream(std::FILE* file, int mode) {
  return std::unique_ptr<TCStream>(new TCStream(file, mode));
}

TCStream::TCStream(std::FILE* file, int mode) : _cstream(file), _mode(mode) {
  // The size is the end's position. On a file that cannot seek (a pipe)
  // ftell answers -1 whatever fseek did, and the size stays unknown.
  _pos = std::ftell(file);
  static_cast<void>(std::fseek(file, 0, SEEK_END));
  _size = std::ftell(file);
  static_cast<void>(std::fseek(file, _pos, SEEK_SET));
}

TCStream::~TCStream() {
  // Whoever needs to know that the last bytes reached the file closes the
  // stream first and looks at the answer.
  static_cast<void>(Close());
}

int64_t TCStream::Seek(int64_t position) {
  if (_cstream == nullptr) return -1;
  // The result is the position the file then has: a seek that failed
  // shows as the old one.
  static_cast<void>(std::fseek(_cstream, static_cast<long>(position), SEEK_SET));
  _pos = std::ftell(_cstream);
  return _pos;
}

bool TCStream::Flush() {
  if (_cstream != nullptr && std::fflush(_cstream) != 0) Fail(errno);
  return status_.ok();
}

bool TCStream::Close() {
  if (_cstream == nullptr) return status_.ok();
  static_cast<void>(Flush());  // a failure stays in status_, which the result gives
  if (std::fclose(_cstream) != 0) Fail(errno);
  _cstream = nullptr;
  _pos = 0;
  _size = 0;
  return status_.ok();
}

void TCStream::SwitchTo(bool writing) {
  // A positioning call that moves nothing cannot fail on a file; on a
  // stream that cannot seek, the read or write that follows says so.
  if (writing != writing_) static_cast<void>(std::fseek(_cstream, 0, SEEK_CUR));
  writing_ = writing;
}

void TCStream::Fail(int error_number) {
  if (status_.ok()) status_ = Status::FileError(error_number != 0 ? error_number : EIO);
}

int64_t TCStream::Read(void* buffer, int64_t count) {
  if (_cstream == nullptr || count <= 0 || !(_mode & MODE_READ)) return 0;
  SwitchTo(false);
  const size_t n = std::fread(buffer, 1, static_cast<size_t>(count), _cstream);
  if (static_cast<int64_t>(n) < count && std::ferror(_cstream)) Fail(errno);
  _pos += static_cast<int64_t>(n);
  return static_cast<int64_t>(n);
}

int64_t TCStream::Write(const void* buffer, int64_t count) {
  if (_cstream == nullptr || count <= 0 || !(_mode & MODE_WRITE)) return 0;
  SwitchTo(true);
  const size_t n = std::fwrite(buffer, 1, static_cast<size_t>(count), _cstream);
  if (static_cast<int64_t>(n) < count) Fail(errno);
  _pos += static_cast<int64_t>(n);
  if (_pos > _size) _size = _pos;
  return static_cast<int64_t>(n);
}

}  // namespace kelvara
