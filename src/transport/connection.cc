/*
 * Presents a TSocket as a Connection by handing each call straight to it, with no buffer or state
 * added.
 */
#include "transport/connection.h"

namespace kelvara {
namespace {

class SocketConnection : public Connection {
 public:
  explicit SocketConnection(std::unique_ptr<TSocket> socket) : socket_(std::move(socket)) {}

  Status Send(const void* buffer, int64_t count) override {
    // A negative count would become a huge length in the cast to size_t.
    return socket_->SendAll(
        std::string_view(static_cast<const char*>(buffer), static_cast<size_t>(count)));
  }
  int64_t Recv(void* buffer, int64_t count) override { return socket_->Recv(buffer, count, 0); }
  void ExpectAtLeast(int64_t count) override { socket_->ExpectAtLeast(count); }
  bool Connected() override { return socket_->Connected(); }
  bool Idle() override { return socket_->Idle(); }
  SocketFailure LastFailure() const override { return socket_->LastFailure(); }
  void Close() override { socket_->Close(); }

 private:
  // Never checked for null before use; destroying the connection destroys the socket, whose
  // destructor calls Close.
  std::unique_ptr<TSocket> socket_;
};

}  // namespace

std::unique_ptr<Connection> PlainConnection(std::unique_ptr<TSocket> socket) {
  return std::make_unique<SocketConnection>(std::move(socket));
}

}  // namespace kelvara
