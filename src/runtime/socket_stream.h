#ifndef KELVARA_RUNTIME_SOCKET_STREAM_H_
#define KELVARA_RUNTIME_SOCKET_STREAM_H_

#include <memory>
#include <vector>

#include "runtime/socket.h"
#include "runtime/stream.h"

namespace kelvara {

// A stream over a connected socket. It reads whatever has arrived into its
// own buffer; the data ends when the other end has closed and every byte it
// sent has been read, or when a receive fails or times out.
class TSocketStream : public TStream {
 public:
  static std::unique_ptr<TSocketStream> Create(std::unique_ptr<TSocket> socket,
                                               bool auto_close);
  // Connects to `host` (looked up whole) on `port`; no stream on failure.
  static std::unique_ptr<TSocketStream> CreateClient(TextView host, int port);

  ~TSocketStream() override;

  // Never waits.
  bool Eof() override;
  bool Close() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;

  TSocket* Socket() const { return _socket.get(); }

 protected:
  std::string_view Buffered() override;
  void Consume(size_t count) override;

 private:
  TSocketStream(std::unique_ptr<TSocket> socket, bool auto_close);
  // One receive into the buffer; false (and the stream closed) when it
  // delivers nothing.
  bool Fill();

  std::unique_ptr<TSocket> _socket;
  bool _autoClose;
  std::vector<char> _buffer;
  size_t _begin = 0;
  size_t _end = 0;
};

}  // namespace kelvara

#endif  // KELVARA_RUNTIME_SOCKET_STREAM_H_
