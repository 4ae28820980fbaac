#include "transport/tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace kelvara {
namespace {

// The TLS library reads and writes through the TSocket, so that the
// socket's waits and time-outs hold inside the handshake too. What it
// writes is held until it flushes (at the end of each flight of the
// handshake, and after each Send), so that a flight goes out in one send:
// small sends one after the other would wait for the peer's delayed
// acknowledgement.
struct SocketEnd {
  TSocket* socket = nullptr;
  bool closed = false;  // a receive found the other end closed
  std::string unsent;
  std::string server;  // the server's name or address: its sessions' key
};

int SocketWrite(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  static_cast<SocketEnd*>(BIO_get_data(bio))->unsent.append(data, static_cast<size_t>(size));
  return size;
}

bool SendUnsent(SocketEnd& end) {
  const bool sent = end.socket->SendAll(end.unsent).ok();
  end.unsent.clear();
  return sent;
}

int SocketRead(BIO* bio, char* data, int size) {
  BIO_clear_retry_flags(bio);
  SocketEnd* end = static_cast<SocketEnd*>(BIO_get_data(bio));
  const int64_t n = end->socket->Recv(data, size, 0);
  if (n > 0) return static_cast<int>(n);
  end->closed = end->socket->LastFailure() == SocketFailure::kNone;
  return end->closed ? 0 : -1;
}

// The library asks whether a read that gave nothing met the end of the
// connection: only then is a close without TLS's goodbye the end of the
// data rather than a failure.
long SocketControl(BIO* bio, int command, long, void*) {
  SocketEnd* end = static_cast<SocketEnd*>(BIO_get_data(bio));
  if (command == BIO_CTRL_FLUSH) return SendUnsent(*end) ? 1 : -1;
  if (command == BIO_CTRL_EOF) return end->closed;
  return 0;
}

int SocketCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

const BIO_METHOD* SocketMethod() {
  // None when the library has no memory for it: BIO_new then fails, and
  // every handshake with it.
  static BIO_METHOD* const method = []() -> BIO_METHOD* {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kelvara socket");
    if (m == nullptr) return nullptr;
    if (BIO_meth_set_write(m, SocketWrite) != 1 || BIO_meth_set_read(m, SocketRead) != 1 ||
        BIO_meth_set_ctrl(m, SocketControl) != 1 || BIO_meth_set_create(m, SocketCreate) != 1) {
      BIO_meth_free(m);
      return nullptr;
    }
    return m;
  }();
  return method;
}

TlsFailure FailureOfVerifyResult(long result) {
  switch (result) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN: return TlsFailure::kSelfSigned;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return TlsFailure::kNameMismatch;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID: return TlsFailure::kExpired;
    default: return TlsFailure::kUntrusted;
  }
}

class OpenSslSession : public TlsSession {
 public:
  OpenSslSession(SSL* ssl, std::unique_ptr<TSocket> socket, std::unique_ptr<SocketEnd> end)
      : ssl_(ssl), socket_(std::move(socket)), end_(std::move(end)) {}
  ~OpenSslSession() override {
    Close();
    SSL_free(ssl_);
  }

  Status Send(const void* buffer, int64_t count) override {
    size_t written = 0;
    const bool taken =
        count == 0 || (SSL_write_ex(ssl_, buffer, static_cast<size_t>(count), &written) == 1 &&
                       written == static_cast<size_t>(count));
    const bool flushed = BIO_flush(SSL_get_wbio(ssl_)) == 1;
    if (taken && flushed) return Status();
    ERR_clear_error();
    // The records go out through the socket: its reason, when it failed.
    const SocketFailure failure = socket_->LastFailure();
    return Status::Socket(failure != SocketFailure::kNone ? failure : SocketFailure::kOther);
  }

  int64_t Recv(void* buffer, int64_t count) override {
    size_t read = 0;
    if (SSL_read_ex(ssl_, buffer, static_cast<size_t>(count), &read) == 1) {
      failure_ = SocketFailure::kNone;
      return static_cast<int64_t>(read);
    }
    const int error = SSL_get_error(ssl_, 0);
    ERR_clear_error();
    ended_ = true;
    if (error == SSL_ERROR_ZERO_RETURN) {
      failure_ = SocketFailure::kNone;
    } else {
      const SocketFailure socket_failure = socket_->LastFailure();
      failure_ = socket_failure != SocketFailure::kNone ? socket_failure : SocketFailure::kOther;
    }
    return 0;
  }

  bool Connected() override {
    return !ended_ && (SSL_has_pending(ssl_) == 1 || socket_->Connected());
  }
  // SSL_has_pending: bytes of records read ahead and not yet taken;
  // SSL_pending: bytes of a record decrypted and not yet read.
  bool Idle() override {
    return !ended_ && !closed_ && SSL_pending(ssl_) == 0 && SSL_has_pending(ssl_) == 0 &&
           socket_->Idle();
  }
  SocketFailure LastFailure() const override { return failure_; }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    // A polite end: the server learns that nothing was cut off. One that
    // does not go out changes nothing for us: the page is read.
    static_cast<void>(SSL_shutdown(ssl_));
    ERR_clear_error();
    socket_->Close();
  }

  bool Resumed() const override { return SSL_session_reused(ssl_) == 1; }

 private:
  SSL* ssl_;
  std::unique_ptr<TSocket> socket_;
  std::unique_ptr<SocketEnd> end_;  // the BIO's view of the socket
  SocketFailure failure_ = SocketFailure::kNone;
  bool ended_ = false;  // a receive found the end of the data
  bool closed_ = false;
};

class OpenSslContext : public TlsContext {
 public:
  explicit OpenSslContext(SSL_CTX* ctx) : ctx_(ctx) {
    // Without it (no memory) KeepSession keeps nothing, and every
    // connection makes a full handshake.
    static_cast<void>(SSL_CTX_set_app_data(ctx_, this));
    // The answer is the mode before; setting it cannot fail.
    static_cast<void>(SSL_CTX_set_session_cache_mode(
        ctx_, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE));
    SSL_CTX_sess_set_new_cb(ctx_, &OpenSslContext::KeepSession);
  }
  ~OpenSslContext() override {
    for (auto& [host, session] : sessions_) SSL_SESSION_free(session);
    SSL_CTX_free(ctx_);
  }

  Status Handshake(std::unique_ptr<TSocket> socket, const TlsServer& server,
                   std::unique_ptr<TlsSession>* session) override {
    SSL* ssl = SSL_new(ctx_);
    BIO* bio = BIO_new(SocketMethod());
    if (ssl == nullptr || bio == nullptr) {
      BIO_free(bio);
      SSL_free(ssl);
      return Status::Tls(TlsFailure::kHandshake);
    }
    auto end = std::make_unique<SocketEnd>();
    end->socket = socket.get();
    end->server = server.name;
    BIO_set_data(bio, end.get());
    SSL_set_bio(ssl, bio, bio);  // the session owns the BIO from here on
    // Without the name or address, the certificate would go unchecked
    // against it.
    if (!NameTheServer(ssl, server)) {
      ERR_clear_error();
      SSL_free(ssl);
      return Status::Tls(TlsFailure::kHandshake);
    }
    ResumeSession(ssl, server.name);
    if (SSL_connect(ssl) != 1) {
      const Status failure = FailureOf(ssl, *socket);
      ERR_clear_error();
      SSL_free(ssl);
      return failure;
    }
    *session = std::make_unique<OpenSslSession>(ssl, std::move(socket), std::move(end));
    return Status();
  }

 private:
  // A name goes out in the handshake and must be among the certificate's
  // DNS names; an address goes out nowhere and must be among its IP
  // addresses.
  static bool NameTheServer(SSL* ssl, const TlsServer& server) {
    if (server.address) {
      const std::span<const uint8_t> bytes = server.address->bytes();
      return X509_VERIFY_PARAM_set1_ip(SSL_get0_param(ssl), bytes.data(), bytes.size()) == 1;
    }
    return SSL_set_tlsext_host_name(ssl, server.name.c_str()) == 1 &&
           SSL_set1_host(ssl, server.name.c_str()) == 1;
  }

  static Status FailureOf(SSL* ssl, const TSocket& socket) {
    const long verified = SSL_get_verify_result(ssl);
    if (verified != X509_V_OK) return Status::Tls(FailureOfVerifyResult(verified));
    if (socket.LastFailure() != SocketFailure::kNone) return Status::Socket(socket.LastFailure());
    return Status::Tls(TlsFailure::kHandshake);
  }

  void ResumeSession(SSL* ssl, const std::string& host) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto known = sessions_.find(host);
    // A session that cannot be set is not resumed: a full handshake follows.
    if (known != sessions_.end()) static_cast<void>(SSL_set_session(ssl, known->second));
  }

  // The library hands over each new session (TLS 1.3 sends them after the
  // handshake); the newest per server is kept for the next connection.
  static int KeepSession(SSL* ssl, SSL_SESSION* session) {
    auto* context = static_cast<OpenSslContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    BIO* const bio = SSL_get_rbio(ssl);
    const auto* end = bio == nullptr ? nullptr : static_cast<SocketEnd*>(BIO_get_data(bio));
    if (context == nullptr || end == nullptr) return 0;
    std::lock_guard<std::mutex> lock(context->mutex_);
    SSL_SESSION*& kept = context->sessions_[end->server];
    if (kept != nullptr) SSL_SESSION_free(kept);
    kept = session;
    return 1;
  }

  SSL_CTX* ctx_;
  std::mutex mutex_;
  std::map<std::string, SSL_SESSION*> sessions_;
};

}  // namespace

std::unique_ptr<TlsContext> TlsContext::Create() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) return nullptr;
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  // HTTP/1.0 ends a page by closing the connection; a server that closes
  // without TLS's own goodbye still ends the page. (The answer is the
  // options now set.)
  static_cast<void>(SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF));
  // Records are read as they come, not a header and a body at a time. (The
  // answer is the setting before.)
  static_cast<void>(SSL_CTX_set_read_ahead(ctx, 1));
  // Read ahead as much as a plain receive takes, not one record (16 KiB) at
  // a time: a page of many records comes in a few receives.
  SSL_CTX_set_default_read_buffer_len(ctx, 256 * 1024);
  // AES-128-GCM first: as safe for this, and cheaper to decrypt than the
  // library's default first choice, AES-256-GCM; every page is decrypted.
  if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_ciphersuites(ctx,
                               "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:"
                               "TLS_CHACHA20_POLY1305_SHA256") != 1 ||
      SSL_CTX_set_default_verify_paths(ctx) != 1) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return std::make_unique<OpenSslContext>(ctx);
}

}  // namespace kelvara
