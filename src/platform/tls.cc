#include "platform/tls.h"

namespace kelvara {

const char* TlsFailureText(TlsFailure failure) {
  switch (failure) {
    case TlsFailure::kNone: return "no failure";
    case TlsFailure::kConnection: return "the connection failed during the TLS handshake";
    case TlsFailure::kHandshake: return "the TLS handshake failed";
    case TlsFailure::kSelfSigned: return "the certificate is not trusted (self-signed)";
    case TlsFailure::kUntrusted: return "the certificate is not trusted (unknown issuer)";
    case TlsFailure::kNameMismatch: return "the certificate is for another name";
    case TlsFailure::kExpired: return "the certificate has expired or is not valid yet";
  }
  return "the TLS handshake failed";
}

}  // namespace kelvara
