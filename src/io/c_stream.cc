#include "io/c_stream.h"

#include <cerrno>

#include "platform/platform.h"

namespace kelvara {

std::unique_ptr<TCStream> TCStream::OpenFile(TextView path, bool readable, bool writeable,
                                             int* error) {
  int mode = MODE_READ;
  const char* c_mode = "rb";
  if (readable && writeable) {
    mode = MODE_READ | MODE_WRITE;
    c_mode = "r+b";
  } else if (writeable) {
    mode = MODE_WRITE;
    c_mode = "wb";
  }
  std::FILE* file = platform::OpenFile(ReplaceAll(path, u"\\", u"/"), c_mode);
  if (file == nullptr) {
    if (error != nullptr) *error = errno;
    return nullptr;
  }
  return CreateWithCStream(file, mode);
}

std::unique_ptr<TCStream> TCStream::CreateWithCStream(std::FILE* file, int mode) {
  return std::unique_ptr<TCStream>(new TCStream(file, mode));
}

TCStream::TCStream(std::FILE* file, int mode) : _cstream(file), _mode(mode) {
  _pos = std::ftell(file);
  std::fseek(file, 0, SEEK_END);
  _size = std::ftell(file);
  std::fseek(file, _pos, SEEK_SET);
}

TCStream::~TCStream() { Close(); }

int64_t TCStream::Seek(int64_t position) {
  if (_cstream == nullptr) return -1;
  std::fseek(_cstream, static_cast<long>(position), SEEK_SET);
  _pos = std::ftell(_cstream);
  return _pos;
}

bool TCStream::Flush() {
  if (_cstream != nullptr && std::fflush(_cstream) != 0) Fail(errno);
  return error_ == 0;
}

bool TCStream::Close() {
  if (_cstream == nullptr) return error_ == 0;
  Flush();
  if (std::fclose(_cstream) != 0) Fail(errno);
  _cstream = nullptr;
  _pos = 0;
  _size = 0;
  return error_ == 0;
}

void TCStream::SwitchTo(bool writing) {
  if (writing != writing_) std::fseek(_cstream, 0, SEEK_CUR);
  writing_ = writing;
}

void TCStream::Fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

int64_t TCStream::Read(void* buffer, int64_t count) {
  if (_cstream == nullptr || count <= 0 || !(_mode & MODE_READ)) return 0;
  SwitchTo(false);
  const size_t n = std::fread(buffer, 1, static_cast<size_t>(count), _cstream);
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
