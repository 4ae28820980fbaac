#include "http/http_client.h"

namespace kelvara {
namespace {

// The most one receive takes: most pages come whole in one receive of this
// size.
constexpr size_t kReceiveBufferSize = 256 * 1024;

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Seconds, written as digits only (the date form is not taken).
std::optional<int> SecondsOf(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const std::optional<uint64_t> seconds = DecimalValue(*value, 6);
  if (!seconds) return std::nullopt;
  return static_cast<int>(*seconds);
}

}  // namespace

std::optional<Text> HttpsUpgradeTarget(int status, std::string_view location, TextView host) {
  constexpr std::string_view kScheme = "https://";
  if (!IsRedirect(status) || location.size() < kScheme.size() ||
      !EqualIgnoringCase(location.substr(0, kScheme.size()), kScheme)) {
    return std::nullopt;
  }
  for (const char c : location) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return std::nullopt;
  }
  std::string_view rest = location.substr(kScheme.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view authority = rest.substr(0, slash);
  std::string_view target = rest.substr(slash);
  target = target.substr(0, target.find('#'));
  // The port follows the host, an IPv6 address in brackets with colons of
  // its own.
  const size_t colon = authority.find(':', authority.starts_with('[') ? authority.find(']') : 0);
  if (colon != std::string_view::npos) {
    if (authority.substr(colon + 1) != "443") return std::nullopt;
    authority = authority.substr(0, colon);
  }
  if (!EqualIgnoringCase(authority, BytesFromText(host))) return std::nullopt;
  return TextFromBytes(target);
}

HostAndTarget SplitHostAndTarget(TextView address) {
  const int32_t slash = FindText(address, u"/");
  if (slash == 0) return {Text(address), u"/"};
  return {LeftText(address, slash - 1), SubText(address, slash)};
}

std::string HttpRequestBytes(TextView host, TextView target) {
  Text request = u"GET ";
  request.append(target).append(u" HTTP/1.0\r\nHost: ").append(host).append(u"\r\n\r\n");
  return BytesFromText(request);
}

std::string ProxyRequestBytes(TextView host, int port, TextView target, const ProxyServer& proxy) {
  Text address = u"http://" + Text(host);
  if (port != kHttpPort) address += TextFromBytes(":" + std::to_string(port));
  std::string request = HttpRequestBytes(host, address + Text(target));
  if (proxy.HasCredentials()) {
    // Before the empty line that ends the request.
    request.insert(request.size() - 2, "Proxy-Authorization: " + proxy.Authorization() + "\r\n");
  }
  return request;
}

std::string HttpsRequestBytes(TextView host, TextView target) {
  Text request = u"GET ";
  request.append(target).append(u" HTTP/1.1\r\nHost: ").append(host);
  // The version is a plain literal: it joins the 16-bit one around it.
  request.append(u"\r\nAccept-Encoding: gzip\r\nUser-Agent: kelvara-docs/" KELVARA_VERSION
                 "\r\n\r\n");
  return BytesFromText(request);
}

HttpExchange::HttpExchange(std::unique_ptr<Connection> connection, size_t max_body_bytes,
                           BodyForm form, ResponseMode mode, SpeedLimit speed_limit)
    : connection_(std::move(connection)),
      reader_(max_body_bytes, form, mode),
      speed_limit_(speed_limit),
      slow_(std::in_place, speed_limit, SlowAnswerCheck::Clock::now()) {}

HttpExchange::~HttpExchange() {
  if (connection_) connection_->Close();
}

bool HttpExchange::Receive() {
  if (over_) {
    reader_.ForgetFreshBody();
    return false;
  }
  // Into the page's own buffer where the reader has room for the bytes,
  // else into the exchange's.
  const std::span<char> room = reader_.Room(kReceiveBufferSize);
  if (room.empty() && !buffer_)
    buffer_ = std::make_unique_for_overwrite<char[]>(kReceiveBufferSize);
  char* const into = room.empty() ? buffer_.get() : room.data();
  const size_t size = room.empty() ? kReceiveBufferSize : room.size();
  // An answer that runs to the close is waited for as a whole, up to the
  // room the reader has for it: the server's close ends the wait.
  if (reader_.Mode() == ResponseMode::kUntilClose) {
    connection_->ExpectAtLeast(static_cast<int64_t>(room.empty() ? 1 : room.size()));
  }
  const int64_t n = connection_->Recv(into, static_cast<int64_t>(size));
  if (n <= 0) {
    reader_.ForgetFreshBody();
    const SocketFailure failure = connection_->LastFailure();
    if (failure == SocketFailure::kNone) {
      reader_.TakeClose();
    } else {
      failure_ = Status::Socket(failure);
    }
    End();
    return false;
  }
  received_any_ = true;
  const bool more = room.empty() ? reader_.Take(std::string_view(into, static_cast<size_t>(n)))
                                 : reader_.TakeInRoom(static_cast<size_t>(n));
  if (!more) {
    End();
    return false;
  }
  // Each receive came within the receive time-out; the answer as a whole
  // may still drip.
  if (slow_->TooSlow(SlowAnswerCheck::Clock::now(), static_cast<size_t>(n))) {
    failure_ = Status::TooSlow();
    End();
    return false;
  }
  return true;
}

void HttpExchange::ReadHead() {
  // The answer is judged from when it is first read: a request sent ahead
  // of its turn has not been slow meanwhile.
  if (!received_any_) slow_.emplace(speed_limit_, SlowAnswerCheck::Clock::now());
  while (!reader_.InBody() && Receive()) {
  }
}

bool HttpExchange::Connected() {
  if (over_) return false;
  if (connection_->Connected()) return true;
  End();
  return false;
}

FetchOutcome HttpExchange::Outcome() const {
  if (reader_.Cut()) return FetchOutcome::kTooLarge;
  if (!reader_.Failure().ok()) return FetchOutcome::kUnreadable;
  if (!failure_.ok()) return FetchOutcome::kCutShort;
  if (!reader_.StatusLineArrived() && !reader_.InBody()) return FetchOutcome::kNoStatusLine;
  if (reader_.CutShort()) return FetchOutcome::kCutShort;
  return FetchOutcome::kComplete;
}

Status HttpExchange::Failure() const {
  return reader_.Failure().ok() ? failure_ : reader_.Failure();
}

bool HttpExchange::EndedBeforeAnswer() const {
  const SocketFailure failure = failure_.socket_failure();
  return over_ && !received_any_ &&
         (failure == SocketFailure::kNone || failure == SocketFailure::kReset);
}

std::unique_ptr<Connection> HttpExchange::KeptConnection() {
  if (!over_ || !connection_ || !reader_.KeepConnection()) return nullptr;
  return std::move(connection_);
}

void HttpExchange::End() {
  if (over_) return;
  over_ = true;
  // A complete response leaves its connection open for the next request;
  // KeptConnection hands it on, or the destructor closes it.
  if (!reader_.KeepConnection()) connection_->Close();
}

HttpClient::HttpClient() : HttpClient(Options()) {}

HttpClient::HttpClient(Options options)
    : options_(std::move(options)), connector_(options_.proxies, options_.timeouts) {}

HttpClient::~HttpClient() = default;

bool HttpClient::IsSecure(TextView host) {
  std::lock_guard<std::mutex> lock(mutex_);
  return secure_hosts_.find(host) != secure_hosts_.end();
}

void HttpClient::RememberSecure(TextView host) {
  std::lock_guard<std::mutex> lock(mutex_);
  secure_hosts_.emplace(host);
}

bool HttpClient::Connect(TextView host, bool secure, FetchedPage* page, Connector::Link* link) {
  const Status connected =
      connector_.Connect(host, secure ? kHttpsPort : options_.port, secure, link);
  page->via = link->via;
  if (connected.ok()) return true;
  page->outcome = OutcomeOfConnect(connected);
  page->failure = connected;
  return false;
}

HttpClient::Kept HttpClient::TakeKept(TextView host) {
  std::vector<std::unique_ptr<Connection>> closed;
  Kept taken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = kept_.size(); i-- > 0 && !taken.connection;) {
      if (kept_[i].host != host) continue;
      Kept kept = std::move(kept_[i]);
      kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
      // One that the server has closed meanwhile, or that holds bytes no
      // request asked for (a stray line end, a second answer, a goodbye), is
      // dropped: its next answer could be any of them. An older one may do.
      if (kept.connection->Idle()) {
        taken = std::move(kept);
      } else {
        closed.push_back(std::move(kept.connection));
      }
    }
  }
  for (auto& connection : closed) connection->Close();
  return taken;
}

void HttpClient::Keep(Kept kept) {
  std::unique_ptr<Connection> oldest;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() >= kMostKept) {
      oldest = std::move(kept_.front().connection);
      kept_.erase(kept_.begin());
    }
    kept_.push_back(std::move(kept));
  }
  if (oldest) oldest->Close();
}

std::unique_ptr<HttpExchange> HttpClient::Send(std::unique_ptr<Connection> connection,
                                               const std::string& request, BodyForm form,
                                               ResponseMode mode) {
  // A request that could not be sent whole has no answer: what the
  // connection then gives (a close, a reset) says how the exchange ended.
  connection->Send(request.data(), static_cast<int64_t>(request.size())).IgnoreError();
  return std::make_unique<HttpExchange>(std::move(connection), options_.max_body_bytes, form, mode,
                                        options_.speed_limit);
}

std::unique_ptr<HttpExchange> HttpClient::Request(TextView host, TextView target, BodyForm form,
                                                  bool secure, FetchedPage* page, bool* on_kept) {
  page->secure = secure;
  page->outcome = FetchOutcome::kComplete;
  page->failure = Status();
  *on_kept = false;
  if (!secure) {
    Connector::Link link;
    if (!Connect(host, false, page, &link)) return nullptr;
    const std::string request = link.forwarding
                                    ? ProxyRequestBytes(host, options_.port, target, *link.proxy)
                                    : HttpRequestBytes(host, target);
    return Send(std::move(link.connection), request, form, ResponseMode::kUntilClose);
  }
  const std::string request = HttpsRequestBytes(host, target);
  if (Kept kept = TakeKept(host); kept.connection) {
    page->via = kept.via;
    *on_kept = true;
    return Send(std::move(kept.connection), request, form, ResponseMode::kFramed);
  }
  return SendOnNewTls(host, request, form, page);
}

std::unique_ptr<HttpExchange> HttpClient::SendOnNewTls(TextView host, const std::string& request,
                                                       BodyForm form, FetchedPage* page) {
  Connector::Link link;
  if (!Connect(host, true, page, &link)) return nullptr;
  return Send(std::move(link.connection), request, form, ResponseMode::kFramed);
}

std::unique_ptr<HttpExchange> HttpClient::Answer(std::unique_ptr<HttpExchange> exchange,
                                                 bool on_kept, TextView host, TextView target,
                                                 BodyForm form, FetchedPage* page) {
  if (!exchange) return nullptr;
  exchange->ReadHead();
  // The server closed the kept connection before this request: the normal
  // end of a kept connection, not a failure of the page. It is asked again
  // on a new one.
  if (!on_kept || !exchange->EndedBeforeAnswer()) return exchange;
  exchange = SendOnNewTls(host, HttpsRequestBytes(host, target), form, page);
  if (exchange) exchange->ReadHead();
  return exchange;
}

std::unique_ptr<HttpExchange> HttpClient::Start(TextView host, TextView target, BodyForm form,
                                                bool secure, FetchedPage* page) {
  bool on_kept = false;
  std::unique_ptr<HttpExchange> exchange = Request(host, target, form, secure, page, &on_kept);
  return Answer(std::move(exchange), on_kept, host, target, form, page);
}

std::unique_ptr<HttpExchange> HttpClient::FollowMove(std::unique_ptr<HttpExchange> exchange,
                                                     TextView host, BodyForm form,
                                                     FetchedPage* page) {
  if (!exchange) return nullptr;
  const HttpPageReader& reader = exchange->Reader();
  if (!reader.Location()) return exchange;
  const std::optional<Text> moved = HttpsUpgradeTarget(reader.Status(), *reader.Location(), host);
  if (!moved) return exchange;
  // The wiki has moved to HTTPS: this page and every later one go there.
  RememberSecure(host);
  exchange.reset();
  return Start(host, *moved, form, true, page);
}

std::unique_ptr<HttpExchange> HttpClient::Open(TextView host, TextView target, BodyForm form,
                                               FetchedPage* page) {
  return FollowMove(Start(host, target, form, IsSecure(host), page), host, form, page);
}

HttpClient::Asked HttpClient::Ask(TextView url) {
  Asked asked;
  asked.page.url = Text(url);
  const HostAndTarget address = SplitHostAndTarget(url);
  asked.host = address.host;
  asked.target = address.target;
  asked.exchange = Request(asked.host, asked.target, BodyForm::kPageText, IsSecure(asked.host),
                           &asked.page, &asked.on_kept);
  return asked;
}

FetchedPage HttpClient::Finish(Asked asked) {
  FetchedPage page = std::move(asked.page);
  std::unique_ptr<HttpExchange> exchange =
      Answer(std::move(asked.exchange), asked.on_kept, asked.host, asked.target,
             BodyForm::kPageText, &page);
  exchange = FollowMove(std::move(exchange), asked.host, BodyForm::kPageText, &page);
  if (!exchange) return page;
  while (exchange->Receive()) {
  }
  if (std::unique_ptr<Connection> kept = exchange->KeptConnection()) {
    Keep(Kept{asked.host, page.via, std::move(kept)});
  }
  page.outcome = exchange->Outcome();
  page.failure = exchange->Failure();
  page.status = exchange->Reader().Status();
  page.retry_after = SecondsOf(exchange->Reader().RetryAfter());
  if (page.failure.response_failure() == ResponseFailure::kUnknownCoding) {
    page.unknown_coding = exchange->Reader().ContentEncoding().value_or("");
  }
  page.text = exchange->Reader().TakePage();
  return page;
}

FetchedPage HttpClient::Fetch(TextView url) { return Finish(Ask(url)); }

}  // namespace kelvara
