/*
 * Runs a fixed set of worker threads that fetch queued pages in parallel while the caller takes
 * them in queue order. Queue appends a request, a worker claims the next unstarted one and fetches
 * it without the lock, and Next waits for the front one to be done. One mutex guards the queue,
 * its counters and the stop flag; a second guards the address cache.
 */
#include "runtime/page_fetcher.h"


namespace kelvara {
namespace {

constexpr size_t kReceiveBufferSize = 64 * 1024;

void SendAll(TSocket& socket, const std::string& bytes) {
  // One send may take only part of the bytes, so the loop goes on from the first unsent one.
  for (size_t sent = 0; sent < bytes.size();) {
    const int64_t n = socket.Send(bytes.data() + sent,
                                  static_cast<int64_t>(bytes.size() - sent), 0);
    // A send that fails is not noticed: what the connection then gives is
    // the response.
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// The order of the tests matters: a page over the cap is too large whatever else happened, and a
// time-out before the status line counts as cut short, not as a missing status line.
FetchOutcome OutcomeOf(const HttpPageReader& reader, SocketFailure failure) {
  if (reader.Cut()) return FetchOutcome::kTooLarge;
  if (failure != SocketFailure::kNone) return FetchOutcome::kCutShort;
  if (!reader.StatusLineArrived() && !reader.InBody()) return FetchOutcome::kNoStatusLine;
  return FetchOutcome::kComplete;
}

}  // namespace

PageFetcher::PageFetcher() : PageFetcher(Limits()) {}

PageFetcher::PageFetcher(Limits limits) : limits_(limits) {
  for (int i = 0; i < limits_.connections; ++i) workers_.emplace_back([this] { Work(); });
}

PageFetcher::~PageFetcher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so a worker between its test and its wait cannot miss the wake-up.
    // Requests not yet started are dropped; a fetch under way is finished before join returns.
    stopping_ = true;
  }
  may_start_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void PageFetcher::Queue(TextView url) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(Request{Text(url), false, FetchedPage()});
  }
  may_start_.notify_one();
}

FetchedPage PageFetcher::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  // With nothing queued there is nothing to wait for: the result is a default page with an empty
  // url.
  if (requests_.empty()) return FetchedPage();
  page_done_.wait(lock, [this] { return requests_.front().done; });
  FetchedPage page = std::move(requests_.front().page);
  requests_.pop_front();
  // The front has left the deque, so the index of the next unstarted request moves down by one as
  // well.
  --started_;
  bytes_ahead_ -= page.text.size();
  lock.unlock();
  may_start_.notify_one();
  return page;
}

// Bytes count only once a page has arrived, so fetches under way can pass the limit: at 31 MB of
// 32 MB another page may still start. With nothing started the byte count is 0, so a large page
// cannot block the queue for good.
bool PageFetcher::MayStart() const {
  return started_ < requests_.size() && started_ < limits_.pages_ahead &&
         bytes_ahead_ < limits_.bytes_ahead;
}

void PageFetcher::Work() {
  std::vector<char> buffer(kReceiveBufferSize);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    may_start_.wait(lock, [this] { return stopping_ || MayStart(); });
    if (stopping_) return;
    // The deque keeps this element in place while others come and go.
    Request& request = requests_[started_++];
    lock.unlock();
    FetchedPage page = Fetch(request.url, buffer);
    lock.lock();
    bytes_ahead_ += page.text.size();
    request.page = std::move(page);
    request.done = true;
    page_done_.notify_all();
    // Another request may have been held back by this one's place.
    may_start_.notify_one();
  }
}

HostAddress PageFetcher::AddressOf(const Text& host) {
  // Held during the lookup too, so workers that want the same host wait for one answer instead of
  // each asking. A failed lookup is kept as 0 and not tried again.
  std::lock_guard<std::mutex> lock(lookup_mutex_);
  const auto known = addresses_.find(host);
  if (known != addresses_.end()) return known->second;
  const HostAddress address = ResolveHostAddress(host);
  addresses_.emplace(host, address);
  return address;
}

FetchedPage PageFetcher::Fetch(TextView url, std::vector<char>& buffer) {
  FetchedPage page;
  page.url = Text(url);
  const auto [host, target] = SplitHostAndTarget(url);
  const HostAddress address = AddressOf(host);
  if (address == 0) {
    page.outcome = FetchOutcome::kNoAddress;
    return page;
  }
  std::unique_ptr<TSocket> socket = TSocket::CreateTCP();
  if (!socket || !socket->Connect(address, limits_.port)) {
    page.outcome = FetchOutcome::kNoConnection;
    page.failure = socket ? socket->LastFailure() : SocketFailure::kOther;
    return page;
  }
  SendAll(*socket, HttpRequestBytes(host, target));

  HttpPageReader reader(limits_.max_body_bytes);
  for (;;) {
    const int64_t n = socket->Recv(buffer.data(), static_cast<int64_t>(buffer.size()), 0);
    // The end of the connection and a failed receive both give 0; LastFailure tells them apart.
    if (n <= 0) {
      page.failure = socket->LastFailure();
      break;
    }
    if (!reader.Take(std::string_view(buffer.data(), static_cast<size_t>(n)))) break;
  }
  socket->Close();
  page.outcome = OutcomeOf(reader, page.failure);
  page.status = reader.Status();
  page.text = reader.TakePage();
  return page;
}

}  // namespace kelvara
