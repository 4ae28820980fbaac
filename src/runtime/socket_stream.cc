/*
 * Puts a receive buffer between a socket and the stream's readers. The unread bytes run from
 * _begin up to _end: Read and Consume move _begin forward, and Fill loads new bytes once they are
 * used up. Close drops the socket, and from then on a null _socket means the end of the data, so
 * reads and writes return 0.
 */
#include "runtime/socket_stream.h"

#include <algorithm>
#include <cstring>

namespace kelvara {
namespace {
constexpr size_t kReceiveBufferSize = 64 * 1024;
}  // namespace

std::unique_ptr<TSocketStream> TSocketStream::Create(std::unique_ptr<TSocket> socket,
                                                     bool auto_close) {
  return std::unique_ptr<TSocketStream>(new TSocketStream(std::move(socket), auto_close));
}

std::unique_ptr<TSocketStream> TSocketStream::CreateClient(TextView host, int port) {
  const HostAddress address = ResolveHostAddress(host);
  if (address == 0) return nullptr;
  std::unique_ptr<TSocket> socket = TSocket::CreateTCP();
  if (!socket) return nullptr;
  if (!socket->Connect(address, port)) {
    socket->Close();
    return nullptr;
  }
  return Create(std::move(socket), true);
}

TSocketStream::TSocketStream(std::unique_ptr<TSocket> socket, bool auto_close)
    : _socket(std::move(socket)), _autoClose(auto_close), _buffer(kReceiveBufferSize) {}

TSocketStream::~TSocketStream() { Close(); }

bool TSocketStream::Eof() {
  if (!_socket) return true;
  // Unread bytes come first: the other end may have closed while some are still here.
  if (_begin < _end) return false;
  if (_socket->Connected()) return false;
  Close();
  return true;
}

bool TSocketStream::Close() {
  if (!_socket) return true;
  if (_autoClose) _socket->Close();
  _socket.reset();
  // Unread bytes are dropped too, so a later Read goes to Fill and gets nothing.
  _begin = _end = 0;
  return true;
}

bool TSocketStream::Fill() {
  if (!_socket) return false;
  const int64_t n = _socket->Recv(_buffer.data(), static_cast<int64_t>(_buffer.size()), 0);
  if (n <= 0) {
    // A failed or timed-out receive ends the data.
    Close();
    return false;
  }
  // The receive wrote from the start of the buffer, so Fill may run only when nothing is unread.
  _begin = 0;
  _end = static_cast<size_t>(n);
  return true;
}

int64_t TSocketStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (_begin == _end && !Fill()) return 0;
  // With 30 bytes buffered, a request for 100 returns 30 without another receive.
  const size_t n = std::min(static_cast<size_t>(count), _end - _begin);
  std::memcpy(buffer, _buffer.data() + _begin, n);
  _begin += n;
  return static_cast<int64_t>(n);
}

int64_t TSocketStream::Write(const void* buffer, int64_t count) {
  if (!_socket) return 0;
  return _socket->Send(buffer, count, 0);
}

std::string_view TSocketStream::Buffered() {
  return std::string_view(_buffer.data() + _begin, _end - _begin);
}

void TSocketStream::Consume(size_t count) { _begin += count; }

}  // namespace kelvara
