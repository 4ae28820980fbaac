#include "http/page_fetcher.h"

#include <algorithm>

namespace kelvara {

PageFetcherEngine::PageFetcherEngine(HttpClient& client, FetchLimits limits)
    : client_(client), limits_(std::move(limits)) {
  const size_t workers = (limits_.connections + PerWorker() - 1) / PerWorker();
  for (size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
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
  // Once it waits, the reader waits for a few pages, not just the first.
  if (requests_.front().state != Request::State::kDone) {
    reader_waiting_ = true;
    page_done_.wait(lock, [this] { return ReaderMayTake(); });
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
  // The requests this worker has sent and not read yet, oldest first, and
  // the page it read last, not yet settled: that page is digested once the
  // next request has gone out, so that the server answers meanwhile, and
  // the answers are mostly there when the worker turns to them.
  std::deque<std::pair<Request*, HttpClient::Asked>> asked;
  Request* fetched = nullptr;
  FetchedPage fetched_page;
  while (!stopping_) {
    std::optional<Clock::time_point> wake;
    while (asked.size() < PerWorker() && out_ < limits_.connections) {
      // The deque keeps this element in place while others come and go.
      Request* request = NextToRun(Clock::now(), &wake);
      if (request == nullptr) break;
      request->state = Request::State::kRunning;
      ++running_;
      ++request->tries;
      request->reserved = largest_held_;
      bytes_ahead_ += request->reserved;
      // More may start than this one: one more worker wakes, and it wakes
      // the next in turn if there is still more.
      ++out_;
      const bool more = MayStart() && out_ < limits_.connections;
      lock.unlock();
      if (more) may_start_.notify_one();
      HttpClient::Asked sent = client_.Ask(request->url);
      lock.lock();
      asked.emplace_back(request, std::move(sent));
    }
    if (fetched != nullptr) {
      if (Settle(*std::exchange(fetched, nullptr), std::move(fetched_page), lock)) {
        // Woken with the lock let go, the reader need not wait for it.
        lock.unlock();
        page_done_.notify_one();
        lock.lock();
      }
      // The digest let the lock go: what may start is looked at anew.
      continue;
    }
    if (asked.empty()) {
      // Until a page may start, or the next retry falls due, as the look
      // above found it with the lock held since. (A worker that may not
      // start one because the others have every request out waits for
      // them: they look again once they have read an answer.)
      if (wake) {
        may_start_.wait_until(lock, *wake);
      } else {
        may_start_.wait(lock);
      }
      continue;
    }
    auto [request, sent] = std::move(asked.front());
    asked.pop_front();
    lock.unlock();
    fetched_page = client_.Finish(std::move(sent));
    lock.lock();
    --out_;
    fetched = request;
  }
}

bool PageFetcherEngine::ReaderMayTake() const {
  if (requests_.empty() || requests_.front().state != Request::State::kDone) return false;
  if (running_ == 0) return true;
  size_t done = 0;
  while (done < requests_.size() && requests_[done].state == Request::State::kDone) {
    if (++done >= limits_.reader_batch) return true;
  }
  return false;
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
  --running_;
  if (wait) {
    // A page waiting for its next try holds nothing.
    bytes_ahead_ -= request.reserved;
    request.reserved = 0;
    request.state = Request::State::kWaiting;
    request.retry_at = Clock::now() + *wait;
    // The others recount when to wake.
    may_start_.notify_all();
    return reader_waiting_ && ReaderMayTake();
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
  // the reader waits for the first page not handed out and a few more.
  return reader_waiting_ && ReaderMayTake();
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
