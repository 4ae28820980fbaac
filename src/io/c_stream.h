#ifndef KELVARA_IO_C_STREAM_H_
#define KELVARA_IO_C_STREAM_H_

#include <cstdio>
#include <memory>

#include "io/stream.h"

namespace kelvara {

// A file opened through the C library's buffered file interface.
class TCStream : public TStream {
 public:
  static constexpr int MODE_READ = 1;
  static constexpr int MODE_WRITE = 2;

  // readable and writeable: "r+b" (never creates); writeable only: "wb"
  // (creates or empties); otherwise "rb". "\" in the path becomes "/".
  // The stream in `*stream`, or the system's reason why the file could not
  // be opened (a folder: EISDIR).
  static Status OpenFile(TextView path, bool readable, bool writeable,
                         std::unique_ptr<TCStream>* stream);
  // The same, as the resource streams open a file: the stream, or none.
  static std::unique_ptr<TCStream> OpenFile(TextView path, bool readable, bool writeable);
  static std::unique_ptr<TCStream> CreateWithCStream(std::FILE* file, int mode);

  ~TCStream() override;

  int64_t Pos() override { return _pos; }
  int64_t Size() override { return _size; }
  int64_t Seek(int64_t position) override;
  [[nodiscard]] bool Flush() override;
  bool Close() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  Status status() const override { return status_; }

 private:
  TCStream(std::FILE* file, int mode);
  // The C library needs a positioning call between reading and writing.
  void SwitchTo(bool writing);
  // Keeps the first failure, by the system's error number (EIO for none).
  void Fail(int error_number);

  int64_t _pos = 0;
  int64_t _size = 0;
  std::FILE* _cstream = nullptr;
  int _mode = 0;
  bool writing_ = false;
  Status status_;
};

}  // namespace kelvara

#endif  // KELVARA_IO_C_STREAM_H_
