/*
 * A fixed set of workers shares one deque of requests, with `mutex_` guarding it and all the
 * counters and flags beside it. Queue appends a request and wakes a worker, which picks its work
 * through NextToRun, fetches with the lock released and passes the result to Settle. Settle either
 * sets a time for another try or stores the finished page, and Next takes finished pages from the
 * front, which makes room for further starts.
 */
#include "net/page_fetcher.h"

namespace kelvara {

PageFetcher::PageFetcher(HttpClient& client) : PageFetcher(client, Limits()) {}

PageFetcher::PageFetcher(HttpClient& client, Limits limits) : client_(client), limits_(limits) {
  // Started in the body, once every member the workers use has been initialised.
  for (int i = 0; i < limits_.connections; ++i) workers_.emplace_back([this] { Work(); });
}

PageFetcher::~PageFetcher() {
  {
    // Set under the lock, so that a worker between its check of the flag and its wait cannot miss
    // the notification.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  may_start_.notify_all();
  // A worker in the middle of a fetch finishes and settles it first; requests not started and
  // retries not yet due are dropped.
  for (std::thread& worker : workers_) worker.join();
}

void PageFetcher::Queue(TextView url, Digest digest) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Request request;
    request.url = Text(url);
    request.digest = std::move(digest);
    // Stays with one request for the fetcher's whole life, even if the deque runs empty in
    // between.
    request.first_contact = !queued_any_;
    queued_any_ = true;
    requests_.push_back(std::move(request));
  }
  may_start_.notify_one();
}

FetchedPage PageFetcher::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  // With nothing queued there is nothing to wait for: an empty page comes back at once.
  if (requests_.empty()) return FetchedPage();
  page_done_.wait(lock, [this] { return requests_.front().state == Request::State::kDone; });
  FetchedPage page = std::move(requests_.front().page);
  requests_.pop_front();
  --started_;
  // The same size that Settle added, since the text is not touched while the page is done and
  // waiting here.
  bytes_ahead_ -= page.text.size();
  const bool may_start = MayStart();
  lock.unlock();
  if (may_start) may_start_.notify_one();
  return page;
}

bool PageFetcher::MayStart() const {
  // Bytes count only once a page is done, so fetches still running can carry the total past
  // `bytes_ahead`.
  return started_ < requests_.size() && started_ < limits_.pages_ahead &&
         bytes_ahead_ < limits_.bytes_ahead;
}

PageFetcher::Request* PageFetcher::NextToRun(Clock::time_point now,
                                             std::optional<Clock::time_point>* wake) {
  // Due retries come before new starts and need no room, as their requests already count as
  // started.
  for (size_t i = 0; i < started_; ++i) {
    Request& request = requests_[i];
    if (request.state != Request::State::kWaiting) continue;
    if (request.retry_at <= now) return &request;
    if (!*wake || request.retry_at < **wake) *wake = request.retry_at;
  }
  if (!MayStart()) return nullptr;
  return &requests_[started_++];
}

void PageFetcher::Work() {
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
    lock.unlock();
    // Reading the request without the lock is sound: Next cannot remove it before it is done.
    FetchedPage page = client_.Fetch(request->url);
    lock.lock();
    Settle(*request, std::move(page), lock);
  }
}

void PageFetcher::Settle(Request& request, FetchedPage page, std::unique_lock<std::mutex>& lock) {
  page.tries = request.tries;
  const bool may_pass = MayPass(page, request.first_contact);
  // A 404 counts as an answer from the wiki, a 503 does not.
  if (!may_pass && page.outcome == FetchOutcome::kComplete) wiki_answered_ = true;
  std::optional<std::chrono::milliseconds> wait;
  if (!retries_given_up_ || wiki_answered_) {
    wait = WaitBeforeRetry(page, request.first_contact, limits_.retries);
  }
  if (wait) {
    request.state = Request::State::kWaiting;
    request.retry_at = Clock::now() + *wait;
    // The others recount when to wake.
    may_start_.notify_all();
    return;
  }
  if (may_pass && !wiki_answered_) retries_given_up_ = true;
  // Digested before its bytes are counted, so text the digest takes away does not weigh on
  // `bytes_ahead_`.
  if (request.digest) DigestPage(request, page, lock);
  bytes_ahead_ += page.text.size();
  request.page = std::move(page);
  request.state = Request::State::kDone;
  // Only the first page not handed out is waited for.
  if (&request == &requests_.front()) page_done_.notify_all();
  // Another request may have been held back by this one's place.
  if (MayStart()) may_start_.notify_one();
}

void PageFetcher::DigestPage(Request& request, FetchedPage& page,
                             std::unique_lock<std::mutex>& lock) {
  // Kept from before the digest, which may take the text: the amount subtracted must equal the
  // amount added.
  const size_t size = page.text.size();
  // With a limit of 16 MiB, two pages of 10 MiB go one after the other, while one of 20 MiB runs
  // once no other is being digested.
  may_digest_.wait(lock, [&] {
    return bytes_digesting_ == 0 || bytes_digesting_ + size <= limits_.bytes_digesting;
  });
  bytes_digesting_ += size;
  lock.unlock();
  request.digest(page);
  lock.lock();
  bytes_digesting_ -= size;
  may_digest_.notify_all();
}

}  // namespace kelvara
