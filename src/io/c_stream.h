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
  // A file that cannot be opened gives no stream, and `*error` (when given)
  // the system's error number.
  static std::unique_ptr<TCStream> OpenFile(TextView path, bool readable, bool writeable,
                                            int* error = nullptr);
  static std::unique_ptr<TCStream> CreateWithCStream(std::FILE* file, int mode);

  ~TCStream() override;

  int64_t Pos() override { return _pos; }
  int64_t Size() override { return _size; }
  int64_t Seek(int64_t position) override;
  bool Flush() override;
  bool Close() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int Error() const override { return error_; }

 private:
  TCStream(std::FILE* file, int mode);
  // The C library needs a positioning call between reading and writing.
  void SwitchTo(bool writing);
  void Fail(int error);

  int64_t _pos = 0;
  int64_t _size = 0;
  std::FILE* _cstream = nullptr;
  int _mode = 0;
  bool writing_ = false;
  int error_ = 0;
};

}  // namespace kelvara

#endif  // KELVARA_IO_C_STREAM_H_
