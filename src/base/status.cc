/*
 * Turns a failure into a short English phrase for a message. Status::Reason picks by kind: a file
 * error takes the system's text, socket, TLS, proxy and response failures go through the function
 * for their own enum, and the other kinds have their wording in place. The phrases written here
 * have no final period, since callers set them inside a longer line, as LockOutputs does between a
 * colon and a semicolon.
 */
#include "base/status.h"

#include <cstring>

namespace kelvara {

const char* SocketFailureText(SocketFailure failure) {
  switch (failure) {
    // Unlike in the other three functions, kNone is worded as an event here: a socket status
    // without a specific failure reads as a closed connection.
    case SocketFailure::kNone: return "the connection was closed";
    case SocketFailure::kRefused: return "the connection was refused";
    case SocketFailure::kReset: return "the connection was reset";
    case SocketFailure::kUnreachable: return "the host is unreachable";
    case SocketFailure::kTimedOut: return "the connection timed out";
    // Leaves the switch for the general text below, which also serves a value that matches no
    // case.
    case SocketFailure::kOther: break;
  }
  return "the connection failed";
}

const char* TlsFailureText(TlsFailure failure) {
  switch (failure) {
    case TlsFailure::kNone: return "no failure";
    case TlsFailure::kHandshake: return "the TLS handshake failed";
    case TlsFailure::kSelfSigned: return "the certificate is not trusted (self-signed)";
    case TlsFailure::kUntrusted: return "the certificate is not trusted (unknown issuer)";
    case TlsFailure::kNameMismatch: return "the certificate is for another name";
    case TlsFailure::kExpired: return "the certificate has expired or is not valid yet";
  }
  // Reached only by a value without a case above; it gets the same words as kHandshake.
  return "the TLS handshake failed";
}

const char* ProxyFailureText(ProxyFailure failure) {
  switch (failure) {
    case ProxyFailure::kNone: return "no failure";
    case ProxyFailure::kScheme: return "only http:// proxies are supported";
    case ProxyFailure::kHost: return "the proxy has no valid host";
    case ProxyFailure::kPort: return "the proxy's port is not a number from 1 to 65535";
    case ProxyFailure::kEncoding:
      return "a \"%\" in the proxy's user or password is not followed by two hex digits";
  }
  return "the proxy setting is not understood";
}

const char* ResponseFailureText(ResponseFailure failure) {
  switch (failure) {
    case ResponseFailure::kNone: return "no failure";
    case ResponseFailure::kFraming: return "the response's length or chunks cannot be read";
    case ResponseFailure::kUnknownCoding: return "the page comes in a coding the tool cannot read";
    case ResponseFailure::kCorrupt: return "the page's compressed data is corrupt";
    case ResponseFailure::kHeadTooLarge: return "the answer's head is too large";
  }
  return "the response could not be read";
}

std::string Status::Reason() const {
  switch (kind_) {
    case Kind::kOk: return std::string();
    // `code_` is an errno value here. The text is copied into the returned string at once, so a
    // later strerror call cannot change it.
    case Kind::kFile: return std::strerror(code_);
    case Kind::kSocket: return SocketFailureText(socket_failure());
    case Kind::kTls: return TlsFailureText(tls_failure());
    case Kind::kNoAddress: return "the name does not resolve";
    case Kind::kProxy: return ProxyFailureText(proxy_failure());
    case Kind::kResponse: return ResponseFailureText(response_failure());
    case Kind::kNoStream: return "no handler of its protocol gave a stream";
    // For this kind `code_` is the status the proxy answered with, or 0 when there was none: 407
    // gives "the proxy answered 407".
    case Kind::kProxyRefused:
      return code_ == 0 ? "the proxy gave no status line"
                        : "the proxy answered " + std::to_string(code_);
    case Kind::kTooSlow: return "the answer came too slowly";
  }
  return std::string();
}

}  // namespace kelvara
