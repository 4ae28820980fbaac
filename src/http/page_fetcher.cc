#include "http/page_fetcher.h"

#include <algorithm>

namespace kelvara {

PageFetcherEngine::PageFetcherEngine(HttpClient& client, FetchLimits limits)
    : client_(client), limits_(std::move(limits)) {
  for (int i = 0; i < limits_.connections; ++i) workers_.emplace_back([this] { Work(); });
}

PageFetcherEngine::~PageFetcherEngine() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  may_start_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void PageFetcherEngine::Queue(TextView url, Digest digest) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Request request;
    request.url = Text(url);
    request.digest = std::move(digest);
    request.first_contact = !queued_any_;
    queued_any_ = true;
    requests_.push_back(std::move(request));
  }
  may_start_.notify_one();
}

void PageFetcherEngine::QueueUnfetched(TextView url, std::any result, size_t held_bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  Request request;
  request.url = Text(url);
  request.page.url = request.url;
  request.page.outcome = FetchOutcome::kNotAsked;
  request.page.tries = 0;
  request.result = std::move(result);
  request.held_bytes = held_bytes;
  request.state = Request::State::kDone;
  requests_.push_back(std::move(request));
  bytes_ahead_ += held_bytes;
}

std::pair<FetchedPage, std::any> PageFetcherEngine::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (requests_.empty()) return {};
  if (requests_.front().state != Request::State::kDone) {
    reader_waiting_ = true;
    page_done_.wait(lock, [this] { return requests_.front().state == Request::State::kDone; });
    reader_waiting_ = false;
  }
  Request done = std::move(requests_.front());
  requests_.pop_front();
  // The started requests lead the queue; an unfetched one may not have been
  // passed over yet.
  if (started_ > 0) --started_;
  bytes_ahead_ -= done.held_bytes;
  const bool may_start = MayStart();
  lock.unlock();
  if (may_start) may_start_.notify_one();
  return {std::move(done.page), std::move(done.result)};
}

bool PageFetcherEngine::MayStart() const {
  if (started_ >= requests_.size() || started_ >= limits_.pages_ahead) return false;
  // A page in flight is counted as large as the largest page held so far,
  // so that the bound holds before its bytes are in. The page after the
  // reader's may always start.
  return started_ == 0 || bytes_ahead_ + largest_held_ <= limits_.bytes_ahead;
}

PageFetcherEngine::Request* PageFetcherEngine::NextToRun(Clock::time_point now,
                                                         std::optional<Clock::time_point>* wake) {
  for (size_t i = 0; i < started_; ++i) {
    Request& request = requests_[i];
    if (request.state != Request::State::kWaiting) continue;
    if (request.retry_at <= now) return &request;
    if (!*wake || request.retry_at < **wake) *wake = request.retry_at;
  }
  // Unfetched pages are done already: their turn passes at once.
  while (started_ < requests_.size() && requests_[started_].state == Request::State::kDone) {
    ++started_;
  }
  if (!MayStart()) return nullptr;
  return &requests_[started_++];
}

void PageFetcherEngine::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    std::optional<Clock::time_point> wake;
    // The deque keeps this element in place while others come and go.
    Request* request = NextToRun(Clock::now(), &wake);
    if (request == nullptr) {
      if (wake) {
        may_start_.wait_until(lock, *wake);
      } else {
        may_start_.wait(lock);
      }
      continue;
    }
    request->state = Request::State::kRunning;
    ++request->tries;
    request->reserved = largest_held_;
    bytes_ahead_ += request->reserved;
    // More may start than this one: one more worker wakes, and it wakes the
    // next in turn if there is still more.
    const bool more = MayStart();
    lock.unlock();
    if (more) may_start_.notify_one();
    FetchedPage page = client_.Fetch(request->url);
    lock.lock();
    if (Settle(*request, std::move(page), lock)) {
      // Woken with the lock let go, the reader need not wait for it.
      lock.unlock();
      page_done_.notify_one();
      lock.lock();
    }
  }
}

bool PageFetcherEngine::Settle(Request& request, FetchedPage page,
                               std::unique_lock<std::mutex>& lock) {
  page.tries = request.tries;
  const bool may_pass = MayPass(page, request.first_contact);
  const PageFate fate = FateOf(page);
  if (!may_pass && (fate == PageFate::kArrived || fate == PageFate::kAnswered)) {
    wiki_answered_ = true;
  }
  std::optional<std::chrono::milliseconds> wait;
  if (!retries_given_up_ || wiki_answered_) {
    wait = WaitBeforeRetry(page, request.first_contact, limits_.retries);
  }
  if (wait) {
    // A page waiting for its next try holds nothing.
    bytes_ahead_ -= request.reserved;
    request.reserved = 0;
    request.state = Request::State::kWaiting;
    request.retry_at = Clock::now() + *wait;
    // The others recount when to wake.
    may_start_.notify_all();
    return false;
  }
  if (may_pass && !wiki_answered_) retries_given_up_ = true;
  request.page = std::move(page);
  DigestPage(request, lock);
  // The page's reservation stands until its own bytes take its place, so
  // that no page starts on the room it held while it was digested.
  bytes_ahead_ += request.held_bytes;
  bytes_ahead_ -= request.reserved;
  request.reserved = 0;
  largest_held_ = std::max(largest_held_, request.held_bytes);
  request.state = Request::State::kDone;
  // The worker that settled the page looks for its next request itself;
  // the reader waits only for the first page not handed out.
  return reader_waiting_ && &request == &requests_.front();
}

void PageFetcherEngine::DigestPage(Request& request, std::unique_lock<std::mutex>& lock) {
  const size_t size = request.page.text.size();
  const auto may_digest = [&] {
    return bytes_digesting_ == 0 || bytes_digesting_ + size <= limits_.bytes_digesting;
  };
  if (!may_digest()) {
    ++digests_waiting_;
    may_digest_.wait(lock, may_digest);
    --digests_waiting_;
  }
  bytes_digesting_ += size;
  lock.unlock();
  size_t result_bytes = 0;
  request.result = request.digest(request.page, &result_bytes);
  request.held_bytes = result_bytes + request.page.text.size();
  lock.lock();
  bytes_digesting_ -= size;
  if (digests_waiting_ > 0) may_digest_.notify_all();
}

}  // namespace kelvara
