#ifndef KELVARA_NET_PAGE_FETCHER_H_
#define KELVARA_NET_PAGE_FETCHER_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "net/http_client.h"

namespace kelvara {

// Fetches pages ahead of the one being read, each through `client`:
// requests start in the order the pages are queued,
// at most `connections` at once, and the pages are handed out in that same
// order. Pages started and not yet handed out are bounded in number and in
// bytes, so memory stays small however far the queue runs ahead.
class PageFetcher {
 public:
  struct Limits {
    int connections = 4;
    size_t pages_ahead = 8;
    size_t bytes_ahead = size_t{32} << 20;
  };

  explicit PageFetcher(HttpClient& client);
  PageFetcher(HttpClient& client, Limits limits);
  ~PageFetcher();
  PageFetcher(const PageFetcher&) = delete;
  PageFetcher& operator=(const PageFetcher&) = delete;

  // Queues the page at `url`: a host name, then the target from its first
  // "/" (the whole text is the host, and the target "/", without one).
  void Queue(TextView url);
  // The first queued page not handed out yet, once it has been fetched.
  FetchedPage Next();

 private:
  struct Request {
    Text url;
    bool done = false;
    FetchedPage page;
  };

  void Work();
  bool MayStart() const;

  HttpClient& client_;
  const Limits limits_;
  std::mutex mutex_;
  std::condition_variable may_start_;
  std::condition_variable page_done_;
  // From the first page not handed out; the first `started_` have started.
  std::deque<Request> requests_;
  size_t started_ = 0;
  size_t bytes_ahead_ = 0;
  bool stopping_ = false;

  std::vector<std::thread> workers_;
};

}  // namespace kelvara

#endif  // KELVARA_NET_PAGE_FETCHER_H_
