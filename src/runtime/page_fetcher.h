#ifndef KELVARA_RUNTIME_PAGE_FETCHER_H_
#define KELVARA_RUNTIME_PAGE_FETCHER_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/http_page_reader.h"
#include "runtime/http_stream_factory.h"
#include "runtime/socket.h"
#include "runtime/text.h"

namespace kelvara {

enum class FetchOutcome {
  kComplete,      // the server closed the connection after its response
  kNoAddress,     // the host name does not resolve
  kNoConnection,  // no connection could be made (`failure` says why)
  kNoStatusLine,  // the connection closed before a status line arrived
  kCutShort,      // a receive failed or timed out before the server closed
  kTooLarge,      // the body passed kMaxBodyBytes; the rest was not read
};

// One page as the wiki gave it: the page text (one byte per character, as
// the line reading of a page stream gives it) and how the fetch went.
struct FetchedPage {
  Text url;  // host + target, as queued
  std::string text;
  FetchOutcome outcome = FetchOutcome::kComplete;
  SocketFailure failure = SocketFailure::kNone;
  int status = 0;  // of the status line; 0 when there was none

  // No connection was made: nothing of the page arrived.
  bool Unreached() const {
    return outcome == FetchOutcome::kNoAddress || outcome == FetchOutcome::kNoConnection;
  }
};

// Fetches pages ahead of the one being read, each with one HTTP/1.0 GET
// over a new connection: requests start in the order the pages are queued,
// at most `connections` at once, and the pages are handed out in that same
// order. Pages started and not yet handed out are bounded in number and in
// bytes, so memory stays small however far the queue runs ahead.
class PageFetcher {
 public:
  struct Limits {
    int connections = 4;
    size_t pages_ahead = 8;
    size_t bytes_ahead = size_t{32} << 20;
    int port = kHttpPort;
    size_t max_body_bytes = kMaxBodyBytes;
  };

  PageFetcher();
  explicit PageFetcher(Limits limits);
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
  FetchedPage Fetch(TextView url, std::vector<char>& buffer);
  HostAddress AddressOf(const Text& host);

  const Limits limits_;
  std::mutex mutex_;
  std::condition_variable may_start_;
  std::condition_variable page_done_;
  // From the first page not handed out; the first `started_` have started.
  std::deque<Request> requests_;
  size_t started_ = 0;
  size_t bytes_ahead_ = 0;
  bool stopping_ = false;

  std::mutex lookup_mutex_;
  std::map<Text, HostAddress> addresses_;

  std::vector<std::thread> workers_;
};

}  // namespace kelvara

#endif  // KELVARA_RUNTIME_PAGE_FETCHER_H_
