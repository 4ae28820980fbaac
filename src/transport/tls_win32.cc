#include "transport/tls.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define SECURITY_WIN32
// SCH_CREDENTIALS, which needs UNICODE_STRING.
#define SCHANNEL_USE_BLACKLISTS
// windows.h first: the others need what it declares.
// clang-format off
#include <windows.h>
#include <subauth.h>
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// Schannel is asked for a stream connection whose certificate this file
// checks itself (VerifyCertificate), with no client certificate.
constexpr ULONG kRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                           ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                           ISC_REQ_MANUAL_CRED_VALIDATION | ISC_REQ_USE_SUPPLIED_CREDS;
constexpr DWORD kCredentialFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;

// Every TLS record starts with a header of 5 bytes, which gives its length.
constexpr size_t kRecordHeader = 5;
constexpr size_t kReceiveChunk = 16 * 1024;

// Wine's Schannel keeps its handles in one table without a lock: handles
// are made and freed one at a time (which costs Windows nothing).
std::mutex& HandleMutex() {
  static std::mutex mutex;
  return mutex;
}

const SecBuffer* FindBuffer(const SecBuffer* buffers, int count, ULONG type) {
  for (int i = 0; i < count; ++i) {
    if (buffers[i].BufferType == type) return &buffers[i];
  }
  return nullptr;
}

// TLS 1.2 or 1.3. SCH_CREDENTIALS names what is left out, and is the only
// way to TLS 1.3; Windows before 10 (1809) knows only SCHANNEL_CRED, and no
// TLS 1.3.
bool AcquireCredentials(CredHandle* credentials) {
  TLS_PARAMETERS parameters{};
  parameters.grbitDisabledProtocols =
      ~static_cast<DWORD>(SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT);
  SCH_CREDENTIALS current{};
  current.dwVersion = SCH_CREDENTIALS_VERSION;
  current.dwFlags = kCredentialFlags;
  current.cTlsParameters = 1;
  current.pTlsParameters = &parameters;
  SCHANNEL_CRED older{};
  older.dwVersion = SCHANNEL_CRED_VERSION;
  older.dwFlags = kCredentialFlags;
  older.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;

  std::lock_guard<std::mutex> lock(HandleMutex());
  for (void* details : {static_cast<void*>(&current), static_cast<void*>(&older)}) {
    if (AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                  nullptr, details, nullptr, nullptr, credentials,
                                  nullptr) == SEC_E_OK) {
      return true;
    }
  }
  return false;
}

TlsFailure FailureOfPolicyError(DWORD error) {
  switch (error) {
    case 0: return TlsFailure::kNone;
    // The chain ends at a root that signs itself and that nobody trusts.
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT): return TlsFailure::kSelfSigned;
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH): return TlsFailure::kNameMismatch;
    case static_cast<DWORD>(CERT_E_EXPIRED): return TlsFailure::kExpired;
    default: return TlsFailure::kUntrusted;
  }
}

// Whether `certificate` names `address` among the IP address entries of
// its subject alternative names.
bool NamesAddress(const CERT_CONTEXT* certificate, const HostAddress& address) {
  const CERT_INFO& info = *certificate->pCertInfo;
  const CERT_EXTENSION* names =
      CertFindExtension(szOID_SUBJECT_ALT_NAME2, info.cExtension, info.rgExtension);
  CERT_ALT_NAME_INFO* decoded = nullptr;
  DWORD size = 0;
  if (names == nullptr || !CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME,
                                               names->Value.pbData, names->Value.cbData,
                                               CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded, &size)) {
    return false;
  }
  const std::span<const uint8_t> bytes = address.bytes();
  bool named = false;
  for (DWORD i = 0; i < decoded->cAltEntry && !named; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = decoded->rgAltEntry[i];
    named = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS &&
            entry.IPAddress.cbData == bytes.size() &&
            std::memcmp(entry.IPAddress.pbData, bytes.data(), bytes.size()) == 0;
  }
  static_cast<void>(LocalFree(decoded));  // the decoder's own memory
  return named;
}

// The server's certificate against the system's certificate store, for
// authenticating `server`: its name by the system's check, an address by
// the certificate's IP address entries (the check itself takes names only).
// No revocation check, as on POSIX.
TlsFailure VerifyCertificate(const CERT_CONTEXT* certificate, const TlsServer& server) {
  std::wstring host(server.name.begin(), server.name.end());
  char server_auth[] = szOID_PKIX_KP_SERVER_AUTH;
  char* usages[] = {server_auth};
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof chain_para;
  chain_para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  chain_para.RequestedUsage.Usage.cUsageIdentifier = 1;
  chain_para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  const CERT_CHAIN_CONTEXT* chain = nullptr;
  // The server's other certificates come in the certificate's own store.
  if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chain_para,
                               0, nullptr, &chain)) {
    return TlsFailure::kUntrusted;
  }
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  // No name: the chain and its use are checked, the name is not.
  ssl.pwszServerName = server.address ? nullptr : host.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  const bool checked =
      CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status);
  const DWORD chain_errors = chain->TrustStatus.dwErrorStatus;
  CertFreeCertificateChain(chain);
  // A chain that reaches no root at all: Windows's check says
  // CERT_E_CHAINING, Wine's lets it pass.
  if (!checked || (chain_errors & CERT_TRUST_IS_PARTIAL_CHAIN) != 0) return TlsFailure::kUntrusted;
  const TlsFailure failure = FailureOfPolicyError(status.dwError);
  if (failure == TlsFailure::kNone && server.address &&
      !NamesAddress(certificate, *server.address)) {
    return TlsFailure::kNameMismatch;
  }
  return failure;
}

class SchannelSession : public TlsSession {
 public:
  SchannelSession(CredHandle* credentials, std::unique_ptr<TSocket> socket, TlsServer server)
      : credentials_(credentials),
        socket_(std::move(socket)),
        server_(std::move(server)),
        target_(server_.name.begin(), server_.name.end()) {}
  ~SchannelSession() override {
    Close();
    if (!has_context_) return;
    std::lock_guard<std::mutex> lock(HandleMutex());
    static_cast<void>(DeleteSecurityContext(&context_));  // an end's failure changes nothing
  }

  // The handshake and the check of the certificate; success once both pass.
  Status Handshake() {
    const SECURITY_STATUS status = Negotiate(Step(nullptr));
    if (lost_) {
      // Cut off in the handshake: by the server's close, or by a failure.
      return failure_ == SocketFailure::kNone ? Status::Tls(TlsFailure::kHandshake)
                                              : Status::Socket(failure_);
    }
    if (status != SEC_E_OK || !AgreedOnTls12Or13() ||
        QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
      return Status::Tls(TlsFailure::kHandshake);
    }
    const CERT_CONTEXT* certificate = nullptr;
    if (QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) !=
            SEC_E_OK ||
        certificate == nullptr) {
      return Status::Tls(TlsFailure::kHandshake);
    }
    const TlsFailure verified = VerifyCertificate(certificate, server_);
    static_cast<void>(CertFreeCertificateContext(certificate));  // always TRUE
    if (verified != TlsFailure::kNone) return Status::Tls(verified);
    SecPkgContext_SessionInfo session{};
    resumed_ = QueryContextAttributesW(&context_, SECPKG_ATTR_SESSION_INFO, &session) == SEC_E_OK &&
               (session.dwFlags & SSL_SESSION_RECONNECT) != 0;
    open_ = true;
    return Status();
  }

  Status Send(const void* buffer, int64_t count) override {
    const char* data = static_cast<const char*>(buffer);
    while (count > 0) {
      const ULONG part = static_cast<ULONG>(std::min<int64_t>(count, sizes_.cbMaximumMessage));
      const Status sent = SendRecord(data, part);
      if (!sent.ok()) return sent;
      data += part;
      count -= part;
    }
    return Status();
  }

  // A record is decrypted where it was received and its bytes go straight
  // to `buffer`; only what does not fit is held for the next call.
  int64_t Recv(void* buffer, int64_t count) override {
    if (plain_at_ == plain_.size()) {
      plain_.clear();
      plain_at_ = 0;
      reader_ = {static_cast<char*>(buffer), static_cast<size_t>(std::max<int64_t>(count, 0))};
      size_t n = 0;
      while (n == 0 && plain_.empty()) {
        if (ended_ || !DecryptRecord(&n)) {
          ended_ = true;
          return 0;
        }
      }
      if (n > 0) {
        failure_ = SocketFailure::kNone;
        return static_cast<int64_t>(n);
      }
    }
    const size_t n = std::min(static_cast<size_t>(count), plain_.size() - plain_at_);
    std::memcpy(buffer, plain_.data() + plain_at_, n);
    plain_at_ += n;
    failure_ = SocketFailure::kNone;
    return static_cast<int64_t>(n);
  }

  bool Connected() override {
    return !ended_ && (plain_at_ < plain_.size() || !received_.empty() || socket_->Connected());
  }
  // Neither decrypted bytes not yet read nor received ones not yet
  // decrypted.
  bool Idle() override {
    return !ended_ && !closed_ && plain_at_ == plain_.size() && received_.empty() &&
           socket_->Idle();
  }
  SocketFailure LastFailure() const override { return failure_; }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    if (open_) SendCloseNotify();
    socket_->Close();
  }

  bool Resumed() const override { return resumed_; }

 private:
  // The version the handshake agreed on is checked too: Wine's Schannel
  // ignores the versions that SCH_CREDENTIALS leaves out, and offers its
  // defaults, down to SSL 3.0.
  bool AgreedOnTls12Or13() {
    SecPkgContext_ConnectionInfo connection{};
    return QueryContextAttributesW(&context_, SECPKG_ATTR_CONNECTION_INFO, &connection) ==
               SEC_E_OK &&
           (connection.dwProtocol & (SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT)) != 0;
  }

  // The target of the handshake, which Schannel sends as the server's
  // name (SNI) and keeps its sessions under: an address is sent as none.
  wchar_t* Target() { return server_.address ? nullptr : target_.data(); }

  // One call of InitializeSecurityContextW with `input` (none to start),
  // whose answer goes to the server.
  SECURITY_STATUS Step(SecBufferDesc* input) {
    SecBuffer out = {0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc output = {SECBUFFER_VERSION, 1, &out};
    ULONG attributes = 0;
    SECURITY_STATUS status;
    if (has_context_) {
      status = InitializeSecurityContextW(credentials_, &context_, Target(), kRequest, 0, 0, input,
                                          0, nullptr, &output, &attributes, nullptr);
    } else {
      std::lock_guard<std::mutex> lock(HandleMutex());
      status = InitializeSecurityContextW(credentials_, nullptr, Target(), kRequest, 0, 0, input, 0,
                                          &context_, &output, &attributes, nullptr);
      has_context_ = status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK;
    }
    if (out.pvBuffer != nullptr) {
      const Status sent =
          socket_->SendAll(std::string_view(static_cast<const char*>(out.pvBuffer), out.cbBuffer));
      if (!sent.ok()) {
        const SocketFailure failure = sent.socket_failure();
        Lose(failure != SocketFailure::kNone ? failure : SocketFailure::kOther);
      }
      static_cast<void>(FreeContextBuffer(out.pvBuffer));  // Schannel's own memory, sent
    }
    return status;
  }

  // Hands Schannel the handshake messages it waits for after a step that
  // gave `status`, from the bytes received and from the socket, until it
  // is done or fails.
  SECURITY_STATUS Negotiate(SECURITY_STATUS status) {
    while (!lost_ && (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_INCOMPLETE_MESSAGE)) {
      if ((received_.empty() || status == SEC_E_INCOMPLETE_MESSAGE) && !ReceiveMore()) break;
      status = StepOnReceived();
    }
    return status;
  }

  // A step on the bytes received; what Schannel did not take stays.
  SECURITY_STATUS StepOnReceived() {
    SecBuffer in[2] = {{static_cast<ULONG>(received_.size()), SECBUFFER_TOKEN, received_.data()},
                       {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc input = {SECBUFFER_VERSION, 2, in};
    const SECURITY_STATUS status = Step(&input);
    if (status != SEC_E_INCOMPLETE_MESSAGE) KeepExtra(in[1]);
    return status;
  }

  // Keeps the bytes that Schannel left over: the last ones received.
  void KeepExtra(const SecBuffer& extra) {
    const size_t keep = extra.BufferType == SECBUFFER_EXTRA ? extra.cbBuffer : 0;
    received_.erase(received_.begin(), received_.end() - static_cast<ptrdiff_t>(keep));
  }

  // Appends what the socket receives next; false, with the connection
  // lost, at its end or on its failure.
  bool ReceiveMore() {
    const size_t had = received_.size();
    received_.resize(had + kReceiveChunk);
    const int64_t n = socket_->Recv(received_.data() + had, kReceiveChunk, 0);
    received_.resize(had + static_cast<size_t>(std::max<int64_t>(n, 0)));
    if (n > 0) return true;
    Lose(socket_->LastFailure());
    return false;
  }

  void Lose(SocketFailure failure) {
    lost_ = true;
    failure_ = failure;
  }

  // Encrypts one record and sends it whole; the socket's reason when it
  // fails, kOther when Schannel cannot encrypt.
  Status SendRecord(const char* data, ULONG count) {
    record_.resize(sizes_.cbHeader + count + sizes_.cbTrailer);
    char* header = record_.data();
    std::memcpy(header + sizes_.cbHeader, data, count);
    SecBuffer buffers[4] = {
        {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, header},
        {count, SECBUFFER_DATA, header + sizes_.cbHeader},
        {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, header + sizes_.cbHeader + count},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc message = {SECBUFFER_VERSION, 4, buffers};
    if (EncryptMessage(&context_, 0, &message, 0) != SEC_E_OK) {
      return Status::Socket(SocketFailure::kOther);
    }
    return socket_->SendAll(
        std::string_view(header, buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer));
  }

  // Decrypts the next record: its bytes into reader_, `*handed` of them,
  // and what does not fit there into plain_ (a record may bring none);
  // false at the end of the data, with failure_ saying why.
  bool DecryptRecord(size_t* handed) {
    for (;;) {
      if (received_.size() >= kRecordHeader) {
        SecBuffer buffers[4] = {
            {static_cast<ULONG>(received_.size()), SECBUFFER_DATA, received_.data()},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc message = {SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS status = DecryptMessage(&context_, &message, 0, nullptr);
        if (status != SEC_E_INCOMPLETE_MESSAGE) return Decrypted(status, buffers, handed);
      }
      if (!ReceiveMore()) {
        // HTTP/1.0 ends a page by closing the connection: a server that
        // closes without TLS's own goodbye still ends the data, unless it
        // cuts a record in two.
        if (failure_ == SocketFailure::kNone && !received_.empty())
          failure_ = SocketFailure::kOther;
        return false;
      }
    }
  }

  bool Decrypted(SECURITY_STATUS status, const SecBuffer* buffers, size_t* handed) {
    if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE) {
      // SEC_I_CONTEXT_EXPIRED: the server said goodbye.
      failure_ = status == SEC_I_CONTEXT_EXPIRED ? SocketFailure::kNone : SocketFailure::kOther;
      return false;
    }
    if (const SecBuffer* data = FindBuffer(buffers, 4, SECBUFFER_DATA)) {
      const char* bytes = static_cast<const char*>(data->pvBuffer);
      const size_t n = std::min<size_t>(data->cbBuffer, reader_.size());
      std::memcpy(reader_.data(), bytes, n);
      *handed = n;
      plain_.append(bytes + n, data->cbBuffer - n);
    }
    const SecBuffer* extra = FindBuffer(buffers, 4, SECBUFFER_EXTRA);
    KeepExtra(extra != nullptr ? *extra : SecBuffer{0, SECBUFFER_EMPTY, nullptr});
    if (status == SEC_E_OK) return true;
    // A handshake message after the handshake (a TLS 1.3 session ticket, a
    // key update): Schannel takes it as a step of the handshake.
    if (Negotiate(StepOnReceived()) == SEC_E_OK) return true;
    if (!lost_) failure_ = SocketFailure::kOther;
    return false;
  }

  // TLS's goodbye (close_notify), so that the server sees nothing was cut
  // off. Schannel makes it as the answer of one more step.
  void SendCloseNotify() {
    DWORD type = SCHANNEL_SHUTDOWN;
    SecBuffer token = {sizeof type, SECBUFFER_TOKEN, &type};
    SecBufferDesc control = {SECBUFFER_VERSION, 1, &token};
    // A goodbye that does not go out changes nothing for us: the page is read.
    if (ApplyControlToken(&context_, &control) == SEC_E_OK) static_cast<void>(Step(nullptr));
  }

  CredHandle* credentials_;
  std::unique_ptr<TSocket> socket_;
  const TlsServer server_;
  std::wstring target_;
  CtxtHandle context_{};
  bool has_context_ = false;
  SecPkgContext_StreamSizes sizes_{};
  std::vector<char> received_;  // encrypted bytes not yet decrypted
  std::string plain_;           // decrypted bytes from plain_at_ on not yet read
  size_t plain_at_ = 0;
  std::span<char> reader_;  // the buffer of the Recv under way
  std::vector<char> record_;  // the record being encrypted
  SocketFailure failure_ = SocketFailure::kNone;
  bool lost_ = false;   // the connection ended or failed
  bool ended_ = false;  // a receive found the end of the data
  bool open_ = false;   // the handshake and the check passed
  bool closed_ = false;
  bool resumed_ = false;
};

// One credentials handle for the run: Schannel keeps its sessions per
// credentials handle and server name, and resumes them by itself.
class SchannelContext : public TlsContext {
 public:
  explicit SchannelContext(CredHandle credentials) : credentials_(credentials) {}
  ~SchannelContext() override {
    std::lock_guard<std::mutex> lock(HandleMutex());
    static_cast<void>(FreeCredentialsHandle(&credentials_));  // an end's failure changes nothing
  }

  Status Handshake(std::unique_ptr<TSocket> socket, const TlsServer& server,
                   std::unique_ptr<TlsSession>* session) override {
    auto schannel = std::make_unique<SchannelSession>(&credentials_, std::move(socket), server);
    const Status handshake = schannel->Handshake();
    if (handshake.ok()) *session = std::move(schannel);
    return handshake;
  }

 private:
  CredHandle credentials_;
};

}  // namespace

std::unique_ptr<TlsContext> TlsContext::Create() {
  CredHandle credentials;
  if (!AcquireCredentials(&credentials)) return nullptr;
  return std::make_unique<SchannelContext>(credentials);
}

}  // namespace kelvara
