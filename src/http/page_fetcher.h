#ifndef KELVARA_HTTP_PAGE_FETCHER_H_
#define KELVARA_HTTP_PAGE_FETCHER_H_

#include <algorithm>
#include <any>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/text.h"
#include "http/fetched_page.h"
#include "http/http_client.h"
#include "http/retries.h"

namespace kelvara {

// What the fetcher may hold, and how it tries again.
struct FetchLimits {
  // The requests out at once (sent, their answers not read yet): so the
  // connections open at once.
  size_t connections = 4;
  // The requests a worker has out at once: the workers are `connections`
  // over this many. A worker digests a page it has read while its next
  // request is out, so that the server answers meanwhile.
  size_t requests_per_worker = 2;
  // Pages started and not handed out yet.
  size_t pages_ahead = 8;
  // The bytes of the pages and results done and not handed out yet, and of
  // those in flight, each counted as large as the largest page held so far:
  // no page starts that would take them past this (unless none is ahead).
  size_t bytes_ahead = size_t{24} << 20;
  // Pages being digested at once hold at most this many bytes, unless a
  // single page is larger.
  size_t bytes_digesting = size_t{16} << 20;
  // The reader waiting for the first page not handed out is woken once
  // this many pages from the first are done, or once nothing more is being
  // fetched: it then takes several in a row rather than one per wake-up.
  size_t reader_batch = 4;
  RetryPolicy retries;
};

// The untyped engine of PageFetcher below: see there. Each page's digest
// gives its result as a std::any and the bytes that result holds.
class PageFetcherEngine {
 public:
  using Digest = std::function<std::any(FetchedPage& page, size_t* held_bytes)>;

  PageFetcherEngine(HttpClient& client, FetchLimits limits);
  ~PageFetcherEngine();
  PageFetcherEngine(const PageFetcherEngine&) = delete;
  PageFetcherEngine& operator=(const PageFetcherEngine&) = delete;

  void Queue(TextView url, Digest digest);
  void QueueUnfetched(TextView url, std::any result, size_t held_bytes);
  std::pair<FetchedPage, std::any> Next();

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
    std::any result;
    size_t held_bytes = 0;  // of the page and its result, once done
    size_t reserved = 0;    // counted in bytes_ahead_ while a try runs
  };

  void Work();
  bool MayStart() const;
  size_t PerWorker() const { return std::max<size_t>(limits_.requests_per_worker, 1); }
  // Whether the reader may take the first page now: it is done, and so are
  // the next ones up to FetchLimits::reader_batch, or no try is running.
  bool ReaderMayTake() const;
  // A request to run now: a waiting one whose time has come, or the next
  // one not started; none, with `*wake` set when a retry falls due later.
  Request* NextToRun(Clock::time_point now, std::optional<Clock::time_point>* wake);
  // Files the outcome of a try: done, or waiting for its next try; a page
  // that is done is digested first (the lock let go meanwhile). True when
  // the reader waits for this page: it is to be woken.
  bool Settle(Request& request, FetchedPage page, std::unique_lock<std::mutex>& lock);
  void DigestPage(Request& request, std::unique_lock<std::mutex>& lock);

  HttpClient& client_;
  const FetchLimits limits_;
  std::mutex mutex_;
  std::condition_variable may_start_;
  std::condition_variable page_done_;
  std::condition_variable may_digest_;
  // From the first page not handed out; the first `started_` have started.
  std::deque<Request> requests_;
  size_t started_ = 0;
  size_t running_ = 0;  // requests in State::kRunning
  size_t out_ = 0;      // requests sent whose answers no worker has read yet
  // The bytes of the pages done and not handed out, and those reserved for
  // the tries running.
  size_t bytes_ahead_ = 0;
  size_t largest_held_ = 0;
  size_t bytes_digesting_ = 0;
  // Who waits: the reader for the first page, digests for their turn. Each
  // wake-up wakes only those who wait for it, and one worker at a time.
  bool reader_waiting_ = false;
  int digests_waiting_ = 0;
  bool stopping_ = false;
  bool queued_any_ = false;
  bool wiki_answered_ = false;
  bool retries_given_up_ = false;

  std::vector<std::thread> workers_;
};

// Fetches pages ahead of the one being read, through `client`, and makes a
// Result of each on the thread that fetched it: the pages come back in the
// order they were queued, each with its result. Requests start in that
// order, at most `connections` out at once, `requests_per_worker` of them
// on each worker: a worker sends its next request before it digests the
// page it has just read, and reads its requests' answers in the order it
// sent them. Pages started and not handed out
// are bounded in number, and the pages and results done and not handed
// out in bytes (Result::HeldBytes()), so memory stays bounded however far
// the queue runs ahead.
//
// A failure that may pass is tried again (retries.h). The page waits for
// its next try without holding a connection, while the pages behind it go
// on. The first page queued is the first contact with the wiki. While the
// wiki has answered no page at all, a page that failed its last try ends
// the retries: every later page gets one try until a page arrives. A page
// that failed for good comes back in its place with its outcome, and its
// digest has run on whatever text it brought (often none).
//
// Threads: Queue and Next are called from one thread, the reader's; a
// reader that has to wait for the first page is woken once a few pages
// are done (FetchLimits::reader_batch), or nothing more is being fetched.
// The digests run on the fetcher's workers, several at once on different
// pages;
// digests of large pages take turns (`bytes_digesting`), so that their
// memory does not add up. A digest touches nothing but its page and the
// result it returns.
//
// Lifetime: `client` must outlive the fetcher. The destructor stops the
// workers: it waits for the fetches and digests in flight (each bounded by
// the client's time-outs) and drops the pages not handed out.
template <class Result>
class PageFetcher {
 public:
  // Makes the page's result; may take the page's text.
  using Digest = std::function<Result(FetchedPage& page)>;

  struct Fetched {
    FetchedPage page;
    Result result;
  };

  explicit PageFetcher(HttpClient& client, FetchLimits limits = FetchLimits())
      : engine_(client, limits) {}

  // Queues the page at `url`: a host name, then the target from its first
  // "/" (the whole text is the host, and the target "/", without one).
  void Queue(TextView url, Digest digest) {
    engine_.Queue(url, [digest = std::move(digest)](FetchedPage& page, size_t* held_bytes) {
      Result result = digest(page);
      *held_bytes = result.HeldBytes();
      return std::any(std::move(result));
    });
  }

  // Queues a page that is not to be fetched, with its result made already:
  // it is handed out in its place, its outcome kNotAsked.
  void QueueUnfetched(TextView url, Result result) {
    const size_t held_bytes = result.HeldBytes();
    engine_.QueueUnfetched(url, std::any(std::move(result)), held_bytes);
  }

  // The first queued page not handed out yet and its result, once both are
  // done. Only while a page is queued and not handed out.
  Fetched Next() {
    auto [page, result] = engine_.Next();
    return Fetched{std::move(page), std::any_cast<Result>(std::move(result))};
  }

 private:
  PageFetcherEngine engine_;
};

}  // namespace kelvara

#endif  // KELVARA_HTTP_PAGE_FETCHER_H_
