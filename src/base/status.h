#ifndef KELVARA_BASE_STATUS_H_
#define KELVARA_BASE_STATUS_H_

#include <cstdint>
#include <string>

namespace kelvara {

// Why a connection's last connect, send or receive gave nothing.
enum class SocketFailure : uint8_t {
  kNone,         // no failure: for a receive, the other end closed the connection
  kRefused,      // nothing listens on that port
  kReset,        // the other end broke the connection off
  kUnreachable,  // no route to the host or its network
  kTimedOut,     // the connect, send or idle receive time-out ran out
  kOther,        // any other failure of the platform
};
// A short English reason for messages ("the connection was refused").
const char* SocketFailureText(SocketFailure failure);

// Why a TLS handshake gave no session.
enum class TlsFailure : uint8_t {
  kNone,
  kHandshake,     // no TLS 1.2 or 1.3 handshake came about
  kSelfSigned,    // the certificate signs itself and is not trusted
  kUntrusted,     // the certificate leads to no trusted root
  kNameMismatch,  // the certificate is for another name
  kExpired,       // the certificate has expired, or is not valid yet
};
// A short English reason for messages ("the certificate is not trusted
// (self-signed)").
const char* TlsFailureText(TlsFailure failure);

// Why a proxy setting could not be taken.
enum class ProxyFailure : uint8_t {
  kNone,
  kScheme,    // a proxy other than http:// (https://, socks5://, ...)
  kHost,      // no host, or one with characters a host name cannot have
  kPort,      // the port is not a number from 1 to 65535
  kEncoding,  // a "%" in the user name or password without two hex digits
};
// A short English reason for messages ("only http:// proxies are
// supported").
const char* ProxyFailureText(ProxyFailure failure);

// Why a response's body could not be read as its head says.
enum class ResponseFailure : uint8_t {
  kNone,
  kFraming,        // a Content-Length or a chunk that cannot be read, or two lengths
  kUnknownCoding,  // a content or transfer coding the reader does not decode
  kCorrupt,        // compressed data that does not inflate
  kHeadTooLarge,   // a head of more bytes or fields than a reader takes
};
// A short English reason for messages ("the page's compressed data is
// corrupt").
const char* ResponseFailureText(ResponseFailure failure);

// Whether an operation did what it was asked and, when it did not, why.
// It is the one form in which the io, net and platform layers report a
// failure: an operation that can fail returns a Status, and gives its other
// results through pointer parameters (or in a struct that holds the
// Status). A Status must be looked at: one that is dropped on purpose says
// so with IgnoreError() and a comment giving the reason.
class [[nodiscard]] Status {
 public:
  Status() = default;  // success

  // A file operation failed with the system's error number (errno).
  static Status FileError(int error_number) { return Status(Kind::kFile, error_number); }
  static Status Socket(SocketFailure failure) {
    return Status(Kind::kSocket, static_cast<int>(failure));
  }
  static Status Tls(TlsFailure failure) { return Status(Kind::kTls, static_cast<int>(failure)); }
  // A host name that does not resolve.
  static Status NoAddress() { return Status(Kind::kNoAddress, 0); }
  // A resource name ("protocol::path") that no handler of the stream chain
  // opened: none serves its protocol, or the one that does gave no stream
  // (a handler gives no reason).
  static Status NoStream() { return Status(Kind::kNoStream, 0); }
  static Status Proxy(ProxyFailure failure) {
    return Status(Kind::kProxy, static_cast<int>(failure));
  }
  static Status Response(ResponseFailure failure) {
    return Status(Kind::kResponse, static_cast<int>(failure));
  }
  // A proxy would not carry the request: it answered CONNECT with
  // `http_status` (not 2xx; 0 for an answer without a status line).
  static Status ProxyRefused(int http_status) { return Status(Kind::kProxyRefused, http_status); }
  // An answer that came too slowly to be worth waiting for: its bytes over
  // the last while fell below the least rate a fetch accepts.
  static Status TooSlow() { return Status(Kind::kTooSlow, 0); }

  bool ok() const { return kind_ == Kind::kOk; }
  bool IsFileError() const { return kind_ == Kind::kFile; }
  bool IsSocket() const { return kind_ == Kind::kSocket; }
  bool IsTls() const { return kind_ == Kind::kTls; }
  bool IsNoAddress() const { return kind_ == Kind::kNoAddress; }
  bool IsProxy() const { return kind_ == Kind::kProxy; }
  bool IsResponse() const { return kind_ == Kind::kResponse; }
  bool IsProxyRefused() const { return kind_ == Kind::kProxyRefused; }
  bool IsTooSlow() const { return kind_ == Kind::kTooSlow; }

  // The system's error number of a file error; 0 for any other status.
  int error_number() const { return kind_ == Kind::kFile ? code_ : 0; }
  // The reason of a socket failure; kNone for any other status.
  SocketFailure socket_failure() const {
    return kind_ == Kind::kSocket ? static_cast<SocketFailure>(code_) : SocketFailure::kNone;
  }
  // The reason of a TLS failure; kNone for any other status.
  TlsFailure tls_failure() const {
    return kind_ == Kind::kTls ? static_cast<TlsFailure>(code_) : TlsFailure::kNone;
  }
  // The reason of a response's failure; kNone for any other status.
  ResponseFailure response_failure() const {
    return kind_ == Kind::kResponse ? static_cast<ResponseFailure>(code_) : ResponseFailure::kNone;
  }

  // The reason of a proxy setting's failure; kNone for any other status.
  ProxyFailure proxy_failure() const {
    return kind_ == Kind::kProxy ? static_cast<ProxyFailure>(code_) : ProxyFailure::kNone;
  }
  // The status a proxy refused with; 0 for any other status.
  int proxy_status() const { return kind_ == Kind::kProxyRefused ? code_ : 0; }

  // The reason in English for a message; empty for success.
  std::string Reason() const;

  void IgnoreError() const {}

  friend bool operator==(const Status&, const Status&) = default;

 private:
  enum class Kind : uint8_t {
    kOk,
    kFile,
    kSocket,
    kTls,
    kNoAddress,
    kProxy,
    kResponse,
    kNoStream,
    kProxyRefused,
    kTooSlow
  };
  Status(Kind kind, int code) : kind_(kind), code_(code) {}

  Kind kind_ = Kind::kOk;
  int code_ = 0;
};

}  // namespace kelvara

#endif  // KELVARA_BASE_STATUS_H_
