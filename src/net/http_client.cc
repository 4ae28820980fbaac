/*
 * Fetches pages with one HTTP/1.0 GET per connection. HttpClient splits the address, looks up the
 * host, connects and sends the request, then hands the connection to an HttpExchange, which feeds
 * received bytes to its page reader until the response is over. Only the address cache is shared
 * between fetches, and a mutex guards it.
 */
#include "net/http_client.h"

namespace kelvara {
namespace {

constexpr size_t kReceiveBufferSize = 64 * 1024;

}  // namespace

HostAndTarget SplitHostAndTarget(TextView address) {
  // Positions count from 1. "wiki/Page" has its slash at 5, giving host "wiki" and target "/Page";
  // the slash stays with the target.
  const int32_t slash = FindText(address, u"/");
  if (slash == 0) return {Text(address), u"/"};
  return {LeftText(address, slash - 1), SubText(address, slash)};
}

std::string HttpRequestBytes(TextView host, TextView target) {
  Text request = u"GET ";
  request.append(target).append(u" HTTP/1.0\r\nHost: ").append(host).append(u"\r\n\r\n");
  return BytesFromText(request);
}

HttpExchange::HttpExchange(std::unique_ptr<Transport> transport, size_t max_body_bytes,
                           BodyForm form)
    : transport_(std::move(transport)),
      reader_(max_body_bytes, form),
      buffer_(kReceiveBufferSize) {}

HttpExchange::~HttpExchange() { End(); }

bool HttpExchange::Receive() {
  if (over_) return false;
  const int64_t n = transport_->Receive(buffer_.data(), static_cast<int64_t>(buffer_.size()));
  if (n <= 0) {
    // Taken before End closes the transport, so the reason kept is that of the receive and not of
    // the close.
    failure_ = transport_->Failure();
    End();
    return false;
  }
  // The reader gets a view into buffer_, which the next Receive overwrites. A false here means the
  // size cap was passed, and failure_ stays kNone.
  if (!reader_.Take(std::string_view(buffer_.data(), static_cast<size_t>(n)))) {
    End();
    return false;
  }
  return true;
}

void HttpExchange::ReadHead() {
  // The piece that ends the head may also carry the first body bytes; the reader has already taken
  // them.
  while (!reader_.InBody() && Receive()) {
  }
}

bool HttpExchange::Connected() {
  if (over_) return false;
  if (transport_->Connected()) return true;
  End();
  return false;
}

FetchOutcome HttpExchange::Outcome() const {
  // The order matters: a body cut at the cap counts as too large before anything else is
  // considered. A response that starts with an empty line is in its body without a status line,
  // and so counts as complete with status 0.
  if (reader_.Cut()) return FetchOutcome::kTooLarge;
  if (failure_ != SocketFailure::kNone) return FetchOutcome::kCutShort;
  if (!reader_.StatusLineArrived() && !reader_.InBody()) return FetchOutcome::kNoStatusLine;
  return FetchOutcome::kComplete;
}

void HttpExchange::End() {
  // Makes closing happen once, since both a finished response and the destructor come here.
  if (over_) return;
  over_ = true;
  transport_->Close();
}

HttpClient::HttpClient() : HttpClient(Options()) {}

HttpClient::HttpClient(Options options) : options_(options) {}

HostAddress HttpClient::AddressOf(TextView host) {
  // Held during the lookup too, so threads asking for the same host resolve it once; lookups of
  // other hosts wait meanwhile. A failed lookup, address 0, is also remembered and not tried again
  // by this client.
  std::lock_guard<std::mutex> lock(lookup_mutex_);
  const auto known = addresses_.find(host);
  if (known != addresses_.end()) return known->second;
  const HostAddress address = ResolveHostAddress(host);
  addresses_.emplace(Text(host), address);
  return address;
}

HttpClient::Started HttpClient::Start(TextView host, TextView target, BodyForm form) {
  Started started;
  const HostAddress address = AddressOf(host);
  if (address == 0) {
    started.outcome = FetchOutcome::kNoAddress;
    return started;
  }
  std::unique_ptr<TSocket> socket = TSocket::CreateTCP();
  if (!socket) {
    started.outcome = FetchOutcome::kNoConnection;
    started.failure = SocketFailure::kOther;
    return started;
  }
  socket->SetTimeouts(options_.timeouts);
  if (!socket->Connect(address, options_.port)) {
    started.outcome = FetchOutcome::kNoConnection;
    started.failure = socket->LastFailure();
    return started;
  }
  std::unique_ptr<Transport> transport = PlainTransport(std::move(socket));
  transport->SendAll(HttpRequestBytes(host, target));
  started.exchange =
      std::make_unique<HttpExchange>(std::move(transport), options_.max_body_bytes, form);
  return started;
}

FetchedPage HttpClient::Fetch(TextView url) {
  FetchedPage page;
  page.url = Text(url);
  const HostAndTarget address = SplitHostAndTarget(url);
  Started started = Start(address.host, address.target, BodyForm::kPageText);
  // No exchange means the request was never sent, so status stays 0 and only the outcome and
  // failure are copied.
  if (!started.exchange) {
    page.outcome = started.outcome;
    page.failure = started.failure;
    return page;
  }
  HttpExchange& exchange = *started.exchange;
  while (exchange.Receive()) {
  }
  page.outcome = exchange.Outcome();
  page.failure = exchange.Failure();
  page.status = exchange.Reader().Status();
  // Moves the text out of the reader, so it must follow the last Receive.
  page.text = exchange.Reader().TakePage();
  return page;
}

}  // namespace kelvara
