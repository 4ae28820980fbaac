#include "net/page_fetcher.h"

namespace kelvara {

PageFetcher::PageFetcher(HttpClient& client) : PageFetcher(client, Limits()) {}

PageFetcher::PageFetcher(HttpClient& client, Limits limits) : client_(client), limits_(limits) {
  for (int i = 0; i < limits_.connections; ++i) workers_.emplace_back([this] { Work(); });
}

PageFetcher::~PageFetcher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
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
  if (requests_.empty()) return FetchedPage();
  page_done_.wait(lock, [this] { return requests_.front().done; });
  FetchedPage page = std::move(requests_.front().page);
  requests_.pop_front();
  --started_;
  bytes_ahead_ -= page.text.size();
  lock.unlock();
  may_start_.notify_one();
  return page;
}

bool PageFetcher::MayStart() const {
  return started_ < requests_.size() && started_ < limits_.pages_ahead &&
         bytes_ahead_ < limits_.bytes_ahead;
}

void PageFetcher::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    may_start_.wait(lock, [this] { return stopping_ || MayStart(); });
    if (stopping_) return;
    // The deque keeps this element in place while others come and go.
    Request& request = requests_[started_++];
    lock.unlock();
    FetchedPage page = client_.Fetch(request.url);
    lock.lock();
    bytes_ahead_ += page.text.size();
    request.page = std::move(page);
    request.done = true;
    page_done_.notify_all();
    // Another request may have been held back by this one's place.
    may_start_.notify_one();
  }
}

}  // namespace kelvara
