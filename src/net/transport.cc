/*
 * Puts a TCP socket and a TLS session behind the one Transport interface. Each class owns its
 * connection and passes calls straight on, except that the plain one loops to send everything. The
 * classes are local to this place, so callers get them through the two functions at the end, which
 * take over ownership.
 */
#include "net/transport.h"

namespace kelvara {
namespace {

class SocketTransport : public Transport {
 public:
  explicit SocketTransport(std::unique_ptr<TSocket> socket) : socket_(std::move(socket)) {}

  void SendAll(std::string_view bytes) override {
    // A send may take only part: if 600 of 1000 bytes go out, the next round sends the other 400.
    while (!bytes.empty()) {
      const int64_t n = socket_->Send(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
      // Also keeps a send that takes nothing from looping forever.
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  int64_t Receive(char* buffer, int64_t size) override { return socket_->Recv(buffer, size, 0); }
  bool Connected() override { return socket_->Connected(); }
  SocketFailure Failure() const override { return socket_->LastFailure(); }
  void Close() override { socket_->Close(); }

 private:
  std::unique_ptr<TSocket> socket_;
};

class TlsTransport : public Transport {
 public:
  explicit TlsTransport(std::unique_ptr<TlsSession> session) : session_(std::move(session)) {}

  void SendAll(std::string_view bytes) override {
    session_->Send(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  int64_t Receive(char* buffer, int64_t size) override { return session_->Recv(buffer, size); }
  bool Connected() override { return session_->Connected(); }
  SocketFailure Failure() const override { return session_->LastFailure(); }
  void Close() override { session_->Close(); }

 private:
  std::unique_ptr<TlsSession> session_;
};

}  // namespace

// `session` must not be null, as the methods use it without a check.
std::unique_ptr<Transport> SecureTransport(std::unique_ptr<TlsSession> session) {
  return std::make_unique<TlsTransport>(std::move(session));
}

std::unique_ptr<Transport> PlainTransport(std::unique_ptr<TSocket> socket) {
  return std::make_unique<SocketTransport>(std::move(socket));
}

}  // namespace kelvara
