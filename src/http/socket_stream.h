#ifndef KELVARA_HTTP_SOCKET_STREAM_H_
#define KELVARA_HTTP_SOCKET_STREAM_H_

#include <memory>

#include "http/http_client.h"
#include "io/stream.h"

namespace kelvara {

// The stream of an "http::" page: the body of the response, handed out as
// it arrives on the exchange's connection. The data ends once the server
// has closed and every byte has been read, when a receive fails or times
// out, or at the body's size cap.
class TSocketStream : public TStream {
 public:
  static std::unique_ptr<TSocketStream> Create(std::unique_ptr<HttpExchange> exchange);

  // Never waits.
  bool Eof() override;
  bool Close() override;
  int64_t Read(void* buffer, int64_t count) override;
  // The request went out when the exchange started: nothing more is sent.
  int64_t Write(const void* buffer, int64_t count) override;

 protected:
  std::string_view Buffered() override;
  void Consume(size_t count) override;

 private:
  explicit TSocketStream(std::unique_ptr<HttpExchange> exchange);

  std::unique_ptr<HttpExchange> exchange_;
  size_t begin_ = 0;  // of the body bytes of the last piece, those handed out
};

}  // namespace kelvara

#endif  // KELVARA_HTTP_SOCKET_STREAM_H_
