#ifndef KELVARA_NET_PAGE_FETCHER_H_
#define KELVARA_NET_PAGE_FETCHER_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "net/http_client.h"
#include "net/retries.h"

namespace kelvara {

// Fetches pages ahead of the one being read, each through `client`:
// requests start in the order the pages are queued, at most `connections`
// at once, and the pages are handed out in that same order. Pages started
// and not yet handed out are bounded in number and in bytes, so memory
// stays small however far the queue runs ahead.
//
// A failure that may pass is tried again (retries.h). The page waits for
// its next try without holding a connection, while the pages behind it go
// on. The first page queued is the first contact with the wiki. While the
// wiki has answered no page at all, a page that failed its last try ends
// the retries: every later page gets one try until a page arrives.
//
// A page may come with a digest: work on its text that runs on the worker
// once the page is in (such as reading its records), so that the reader of
// the pages gets the results; digests of large pages take turns, so that
// their memory does not add up.
class PageFetcher {
 public:
  // Runs on a worker, with the page as it arrived; may take its text.
  using Digest = std::function<void(FetchedPage& page)>;

  struct Limits {
    int connections = 4;
    size_t pages_ahead = 8;
    size_t bytes_ahead = size_t{32} << 20;
    // Pages being digested at once hold at most this many bytes, unless a
    // single page is larger.
    size_t bytes_digesting = size_t{16} << 20;
    RetryPolicy retries;
  };

  explicit PageFetcher(HttpClient& client);
  PageFetcher(HttpClient& client, Limits limits);
  ~PageFetcher();
  PageFetcher(const PageFetcher&) = delete;
  PageFetcher& operator=(const PageFetcher&) = delete;

  // Queues the page at `url`: a host name, then the target from its first
  // "/" (the whole text is the host, and the target "/", without one).
  void Queue(TextView url, Digest digest = {});
  // The first queued page not handed out yet, once it has been fetched.
  FetchedPage Next();

 private:
  using Clock = std::chrono::steady_clock;

  struct Request {
    Text url;
    bool first_contact = false;
    enum class State { kQueued, kRunning, kWaiting, kDone } state = State::kQueued;
    Clock::time_point retry_at;
    int tries = 0;
    Digest digest;
    FetchedPage page;
  };

  void Work();
  bool MayStart() const;
  // A request to run now: a waiting one whose time has come, or the next
  // one not started; none, with `*wake` set when a retry falls due later.
  Request* NextToRun(Clock::time_point now, std::optional<Clock::time_point>* wake);
  // Files the outcome of a try: done, or waiting for its next try; a page
  // that is done is digested first (the lock let go meanwhile).
  void Settle(Request& request, FetchedPage page, std::unique_lock<std::mutex>& lock);
  void DigestPage(Request& request, FetchedPage& page, std::unique_lock<std::mutex>& lock);

  HttpClient& client_;
  const Limits limits_;
  std::mutex mutex_;
  std::condition_variable may_start_;
  std::condition_variable page_done_;
  // From the first page not handed out; the first `started_` have started.
  std::deque<Request> requests_;
  size_t started_ = 0;
  size_t bytes_ahead_ = 0;
  size_t bytes_digesting_ = 0;
  std::condition_variable may_digest_;
  bool stopping_ = false;
  bool queued_any_ = false;
  bool wiki_answered_ = false;
  bool retries_given_up_ = false;

  std::vector<std::thread> workers_;
};

}  // namespace kelvara

#endif  // KELVARA_NET_PAGE_FETCHER_H_
