/*
 * Adapts an exchange's pieces of body to the stream interface. Buffered shows what is left of the
 * current piece, Consume moves past bytes handed out, and Read receives another piece only once
 * that one is used up. Dropping the exchange is what marks the stream closed.
 */
#include "http/socket_stream.h"

#include <algorithm>
#include <cstring>

namespace kelvara {

std::unique_ptr<TSocketStream> TSocketStream::Create(std::unique_ptr<HttpExchange> exchange) {
  return std::unique_ptr<TSocketStream>(new TSocketStream(std::move(exchange)));
}

TSocketStream::TSocketStream(std::unique_ptr<HttpExchange> exchange)
    : exchange_(std::move(exchange)) {}

bool TSocketStream::Eof() {
  if (!exchange_) return true;
  if (!Buffered().empty() || exchange_->Connected()) return false;
  Close();
  return true;
}

bool TSocketStream::Close() {
  exchange_.reset();
  begin_ = 0;
  return true;
}

int64_t TSocketStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  std::string_view ahead = Buffered();
  while (ahead.empty()) {
    // The last piece may bring bytes though the response ends with it (at
    // the size cap).
    if (!exchange_) return 0;
    const bool more = exchange_->Receive();
    // The new piece replaces the old one, so an offset kept from before would skip its first
    // bytes. A piece without body bytes just loops again while more may come.
    begin_ = 0;
    ahead = Buffered();
    if (ahead.empty() && !more) return 0;
  }
  const size_t n = std::min(static_cast<size_t>(count), ahead.size());
  std::memcpy(buffer, ahead.data(), n);
  Consume(n);
  return static_cast<int64_t>(n);
}

int64_t TSocketStream::Write(const void*, int64_t) { return 0; }

std::string_view TSocketStream::Buffered() {
  if (!exchange_) return {};
  return exchange_->Reader().FreshBody().substr(begin_);
}

void TSocketStream::Consume(size_t count) { begin_ += count; }

}  // namespace kelvara
