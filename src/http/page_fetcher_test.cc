// The fetcher against a test server on loopback. Run inside a private
// network namespace (tests/in-netns.sh), where names that do not resolve
// fail at once and nothing leaves the machine.

#include "http/page_fetcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "support/page_server.h"

namespace kelvara {
namespace {

using namespace std::string_literals;
using std::chrono::milliseconds;
using testing::Answer;
using testing::PageScript;
using testing::PageServer;

std::string Target(int i) { return "/wiki/index.php?title=Page" + std::to_string(i); }
Text Address(const std::string& host, const std::string& target) {
  return TextFromBytes(host + target);
}

// What the tests' digests make of a page: nothing; the page keeps its text.
struct Untouched {
  size_t HeldBytes() const { return 0; }
};
using Fetcher = PageFetcher<Untouched>;

void Queue(Fetcher& fetcher, TextView url) {
  fetcher.Queue(url, [](FetchedPage&) { return Untouched(); });
}

// A client of the test server's port, with the normal time-outs and cap
// unless a test sets its own.
HttpClient::Options On(const PageServer& server) {
  HttpClient::Options options;
  options.port = server.port();
  return options;
}

// Short waits, so that the tests of retries take little time.
FetchLimits QuickRetries() {
  FetchLimits limits;
  limits.retries.waits = {milliseconds(50), milliseconds(150)};
  limits.retries.longest_retry_after = milliseconds(100);
  return limits;
}

PageScript FailingFirst(std::vector<PageScript> first_tries, const std::string& then) {
  PageScript script = Answer(then);
  script.first_tries = std::move(first_tries);
  return script;
}

TEST(PageFetcherTest, HandsOutPagesInQueueOrderWhateverOrderTheyArriveIn) {
  // Earlier pages answer later, so the last ones are done first.
  constexpr int kPages = 12;
  std::map<std::string, PageScript> pages;
  for (int i = 0; i < kPages; ++i) {
    pages[Target(i)] = {{{"HTTP/1.0 200 OK\r\n\r\n", milliseconds(10 * (kPages - i))},
                         {"line " + std::to_string(i) + "\r\n\0rest\r"s, milliseconds(0)}}};
  }
  PageServer server(pages);
  HttpClient client(On(server));
  Fetcher fetcher(client);
  for (int i = 0; i < kPages; ++i) Queue(fetcher, Address("127.0.0.1", Target(i)));
  for (int i = 0; i < kPages; ++i) {
    const FetchedPage page = fetcher.Next().page;
    EXPECT_EQ(page.url, Address("127.0.0.1", Target(i)));
    EXPECT_EQ(page.text, "line " + std::to_string(i) + "rest");
    EXPECT_EQ(page.outcome, FetchOutcome::kComplete);
    EXPECT_EQ(page.status, 200);
  }
  EXPECT_LE(server.MostConnectionsAtOnce(), 4);
  EXPECT_GE(server.MostConnectionsAtOnce(), 2);
  std::vector<std::string> targets = server.Targets();
  std::sort(targets.begin(), targets.end());
  std::vector<std::string> expected;
  for (int i = 0; i < kPages; ++i) expected.push_back(Target(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(targets, expected);  // each once
}

// The result of each page travels with it, and a page that is not fetched
// takes its place in the order without a request.
TEST(PageFetcherTest, ResultsAndUnfetchedPagesComeBackInTheirPlace) {
  struct Length {
    size_t length;
    size_t HeldBytes() const { return sizeof length; }
  };
  PageServer server({{"/a", Answer("HTTP/1.0 200 OK\r\n\r\naaa")},
                     {"/b", Answer("HTTP/1.0 200 OK\r\n\r\nbbbbb")}});
  HttpClient client(On(server));
  PageFetcher<Length> fetcher(client);
  const auto length = [](FetchedPage& page) { return Length{page.text.size()}; };
  fetcher.QueueUnfetched(u"elsewhere.example/x", Length{100});
  fetcher.Queue(Address("127.0.0.1", "/a"), length);
  fetcher.QueueUnfetched(u"elsewhere.example/y", Length{200});
  fetcher.Queue(Address("127.0.0.1", "/b"), length);
  const std::pair<const char16_t*, size_t> expected[] = {{u"elsewhere.example/x", 100},
                                                         {u"127.0.0.1/a", 3},
                                                         {u"elsewhere.example/y", 200},
                                                         {u"127.0.0.1/b", 5}};
  for (const auto& [url, size] : expected) {
    const auto fetched = fetcher.Next();
    EXPECT_EQ(fetched.page.url, url);
    EXPECT_EQ(fetched.result.length, size);
    EXPECT_EQ(fetched.page.outcome,
              url[0] == u'e' ? FetchOutcome::kNotAsked : FetchOutcome::kComplete);
  }
  EXPECT_EQ(server.Targets().size(), 2u);
}

TEST(PageFetcherTest, FailedPagesComeBackInTheirPlaceWithTheirReason) {
  // The receive time-out is long enough for every answer that comes at once
  // to come in time on a loaded machine (under Wine too), and the stall
  // twice as long, so that only /stalls times out.
  PageServer server({
      {"/stalls", {{{"HTTP/1.0 200 OK\r\n\r\nfirst half", milliseconds(0)}}, milliseconds(4000)}},
      {"/hangs-up", {}},
      {"/missing", {{{"HTTP/1.1 404 Not Found\r\nServer: x\r\n\r\n<p>gone</p>", milliseconds(0)}}}},
      {"/ok", {{{"HTTP/1.0 200 OK\n\nbody", milliseconds(0)}}}},
  });
  HttpClient::Options options = On(server);
  options.timeouts.receive = milliseconds(2000);
  HttpClient client(options);
  Fetcher fetcher(client, QuickRetries());
  struct Expected {
    Text url;
    FetchOutcome outcome;
    SocketFailure failure;
    int status;
    std::string text;
    int tries;
  };
  // Failures that may pass are tried three times in all; the others once.
  const Expected expected[] = {
      {Address("127.0.0.1", "/ok"), FetchOutcome::kComplete, SocketFailure::kNone, 200, "body", 1},
      {Address("127.0.0.1", "/stalls"), FetchOutcome::kCutShort, SocketFailure::kTimedOut, 200,
       "first half", 3},
      // Nothing listens on this loopback address: refused at once.
      {Address("127.0.0.2", "/ok"), FetchOutcome::kNoConnection, SocketFailure::kRefused, 0, "", 3},
      {Address("no-such-host.invalid", "/ok"), FetchOutcome::kNoAddress, SocketFailure::kNone, 0,
       "", 1},
      {Address("127.0.0.1", "/hangs-up"), FetchOutcome::kNoStatusLine, SocketFailure::kNone, 0, "",
       3},
      {Address("127.0.0.1", "/missing"), FetchOutcome::kComplete, SocketFailure::kNone, 404,
       "<p>gone</p>", 1},
  };
  for (const Expected& e : expected) Queue(fetcher, e.url);
  for (const Expected& e : expected) {
    const FetchedPage page = fetcher.Next().page;
    EXPECT_EQ(page.url, e.url);
    EXPECT_EQ(page.outcome, e.outcome) << BytesFromText(e.url);
    EXPECT_EQ(page.failure.socket_failure(), e.failure) << BytesFromText(e.url);
    EXPECT_EQ(page.status, e.status) << BytesFromText(e.url);
    EXPECT_EQ(page.text, e.text) << BytesFromText(e.url);
    EXPECT_EQ(page.tries, e.tries) << BytesFromText(e.url);
  }
}

// Counts the pages digested, and tells a waiting test when a number is
// reached.
class DigestLog {
 public:
  void Digested(int page) {
    std::lock_guard<std::mutex> lock(mutex_);
    order_.push_back(page);
    changed_.notify_all();
  }
  // Waits until `count` pages are digested, or `deadline` has passed;
  // whether they were.
  bool WaitFor(size_t count, std::chrono::milliseconds deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] { return order_.size() >= count; });
  }
  std::vector<int> Order() {
    std::lock_guard<std::mutex> lock(mutex_);
    return order_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> order_;
};

// Pages are held ahead up to a number, and up to a number of bytes that
// counts the pages in flight as large as the largest held so far.
TEST(PageFetcherTest, StartsNoMoreThanItMayHoldAhead) {
  struct Case {
    const char* what;
    size_t pages_ahead;
    size_t bytes_ahead;
    int most_ahead;  // pages started and not handed out
  };
  const Case cases[] = {
      {"by number", 6, size_t{1} << 20, 6},
      {"by bytes: 100-byte pages, 250 bytes", 8, 250, 2},
  };
  constexpr int kPages = 20;
  std::map<std::string, PageScript> pages;
  for (int i = 0; i < kPages; ++i) {
    pages[Target(i)] = Answer("HTTP/1.0 200 OK\r\n\r\n" + std::string(100, 'x'));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageServer server(pages);
    HttpClient client(On(server));
    FetchLimits limits;
    limits.pages_ahead = c.pages_ahead;
    limits.bytes_ahead = c.bytes_ahead;
    // What the digests write to outlives the fetcher, which waits for the
    // digests in flight when a failed assertion ends the test early.
    DigestLog log;
    // Counted as a page is asked for: a page may start as soon as the one
    // before is handed out, before Next has even returned.
    std::atomic<int> handed_out{1};
    // How many pages had been asked for when each page was digested, which
    // is after its fetch started.
    std::vector<int> handed_out_when_digested(kPages, -1);
    Fetcher fetcher(client, limits);
    // The first page, alone, shows the fetcher how large pages are.
    Queue(fetcher, Address("127.0.0.1", Target(0)));
    fetcher.Next();
    for (int i = 1; i < kPages; ++i) {
      fetcher.Queue(Address("127.0.0.1", Target(i)), [&, i](FetchedPage&) {
        handed_out_when_digested[i] = handed_out;
        // While the first page is read, its room stays taken: a fetcher
        // that let it go would start one page too many meanwhile.
        if (i == 1) static_cast<void>(server.WaitForRequests(2 + c.most_ahead, milliseconds(200)));
        log.Digested(i);
        return Untouched();
      });
    }
    // The pages allowed held, and the connections free long since: one
    // more would have started by now.
    ASSERT_TRUE(log.WaitFor(c.most_ahead, std::chrono::seconds(30)));
    EXPECT_EQ(server.Targets().size(), 1u + c.most_ahead);
    for (int i = 1; i < kPages; ++i) {
      ++handed_out;
      EXPECT_EQ(fetcher.Next().page.text.size(), 100u);
    }
    for (int i = 1; i < kPages; ++i) {
      EXPECT_GE(handed_out_when_digested[i], i - c.most_ahead + 1)
          << "page " << i << " started too early";
    }
  }
}

// A worker has its next request out while it digests a page, so that the
// server answers meanwhile; the requests out at once stay within
// `connections`.
TEST(PageFetcherTest, AWorkerDigestsAPageWhileItsNextRequestIsOut) {
  constexpr int kPages = 8;
  std::map<std::string, PageScript> pages;
  for (int i = 0; i < kPages; ++i) {
    pages[Target(i)] = Answer("HTTP/1.0 200 OK\r\n\r\npage " + std::to_string(i));
  }
  PageServer server(pages);
  HttpClient client(On(server));
  FetchLimits limits;
  limits.connections = 2;  // one worker, with two requests out
  limits.requests_per_worker = 2;
  // Whether the server had the request of the page after the next one when
  // a page was digested. A worker that digested first and asked afterwards
  // would wait here for nothing, and say so.
  std::vector<int> asked_ahead(kPages, -1);
  Fetcher fetcher(client, limits);
  for (int i = 0; i < kPages; ++i) {
    fetcher.Queue(Address("127.0.0.1", Target(i)), [&, i](FetchedPage&) {
      const size_t wanted = std::min(i + 3, kPages);
      asked_ahead[i] = server.WaitForRequests(wanted, std::chrono::seconds(5)) ? 1 : 0;
      return Untouched();
    });
  }
  for (int i = 0; i < kPages; ++i) {
    EXPECT_EQ(fetcher.Next().page.text, "page " + std::to_string(i));
    EXPECT_EQ(asked_ahead[i], 1) << "page " << i;
  }
  EXPECT_LE(server.MostConnectionsAtOnce(), 2);
}

TEST(PageFetcherTest, CutsAnEndlessBodyAtTheCap) {
  PageServer server({{"/endless",
                      {{{"HTTP/1.0 200 OK\r\n\r\n", milliseconds(0)},
                        {std::string(1000, 'a') + "\r\n", milliseconds(0)}},
                       milliseconds(0),
                       true}},
                     {"/after", {{{"HTTP/1.0 200 OK\r\n\r\nafter", milliseconds(0)}}}}});
  HttpClient::Options options = On(server);
  options.max_body_bytes = 100 * 1002 + 500;
  HttpClient client(options);
  Fetcher fetcher(client);
  Queue(fetcher, Address("127.0.0.1", "/endless"));
  Queue(fetcher, Address("127.0.0.1", "/after"));
  const FetchedPage page = fetcher.Next().page;
  EXPECT_EQ(page.outcome, FetchOutcome::kTooLarge);
  EXPECT_EQ(page.text, std::string(100 * 1000 + 500, 'a'));
  EXPECT_EQ(fetcher.Next().page.text, "after");
}

TEST(PageFetcherTest, FailuresThatMayPassAreTriedAgainInTheirPlace) {
  PageScript reset;
  reset.reset = true;
  const PageScript busy = Answer("HTTP/1.0 503 Busy\r\n\r\nbusy");
  const PageScript hung_up;  // closed before any byte
  const PageScript slow_down = Answer("HTTP/1.0 429 Slow down\r\nRetry-After: 30\r\n\r\n");
  PageServer server({
      {"/busy-once", FailingFirst({busy}, "HTTP/1.0 200 OK\r\n\r\nbusy-once")},
      {"/reset-once", FailingFirst({reset}, "HTTP/1.0 200 OK\r\n\r\nreset-once")},
      {"/hung-up-twice", FailingFirst({hung_up, hung_up}, "HTTP/1.0 200 OK\r\n\r\nthird")},
      {"/slow-down", FailingFirst({slow_down}, "HTTP/1.0 200 OK\r\n\r\nslowed")},
      {"/gone", Answer("HTTP/1.0 404 Not Found\r\n\r\ngone")},
      {"/always-busy", busy},
  });
  HttpClient client(On(server));
  Fetcher fetcher(client, QuickRetries());
  struct Expected {
    std::string target;
    int status;
    std::string text;
    int tries;
  };
  const Expected expected[] = {
      {"/gone", 404, "gone", 1},  // the first contact answered: retries stay on
      {"/busy-once", 200, "busy-once", 2}, {"/reset-once", 200, "reset-once", 2},
      {"/hung-up-twice", 200, "third", 3}, {"/slow-down", 200, "slowed", 2},
      {"/always-busy", 503, "busy", 3},
  };
  for (const Expected& e : expected) Queue(fetcher, Address("127.0.0.1", e.target));
  for (const Expected& e : expected) {
    const FetchedPage page = fetcher.Next().page;
    EXPECT_EQ(page.url, Address("127.0.0.1", e.target));
    EXPECT_EQ(page.outcome, FetchOutcome::kComplete) << e.target;
    EXPECT_EQ(page.status, e.status) << e.target;
    EXPECT_EQ(page.text, e.text) << e.target;
    EXPECT_EQ(page.tries, e.tries) << e.target;
  }
  EXPECT_LE(server.MostConnectionsAtOnce(), 4);
}

TEST(PageFetcherTest, APageWaitingForItsRetryHoldsNoPageBehindIt) {
  std::map<std::string, PageScript> pages;
  PageScript first = Answer("HTTP/1.0 200 OK\r\n\r\nfirst");
  first.first_tries = {Answer("HTTP/1.0 503 Busy\r\nRetry-After: 1\r\n\r\n")};
  pages["/first"] = first;
  pages["/other"] = Answer("HTTP/1.0 200 OK\r\n\r\nother");
  for (int i = 0; i < 5; ++i) pages[Target(i)] = Answer("HTTP/1.0 200 OK\r\n\r\nx");
  PageServer server(pages);
  HttpClient client(On(server));
  FetchLimits limits = QuickRetries();
  limits.retries.longest_retry_after = std::chrono::seconds(1);
  Fetcher fetcher(client, limits);
  Queue(fetcher, Address("127.0.0.1", "/other"));  // the first contact: answered
  EXPECT_EQ(fetcher.Next().page.text, "other");
  DigestLog log;
  const auto logged = [&log](int page) {
    return [&log, page](FetchedPage&) {
      log.Digested(page);
      return Untouched();
    };
  };
  fetcher.Queue(Address("127.0.0.1", "/first"), logged(-1));
  for (int i = 0; i < 5; ++i) fetcher.Queue(Address("127.0.0.1", Target(i)), logged(i));
  EXPECT_EQ(fetcher.Next().page.text, "first");
  // The pages behind were fetched and read while the first one waited a
  // second for its retry.
  const std::vector<int> order = log.Order();
  ASSERT_EQ(order.size(), 6u);
  EXPECT_EQ(order.back(), -1);
  const std::vector<std::string> targets = server.Targets();
  EXPECT_EQ(std::count(targets.begin(), targets.end(), "/first"), 2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(fetcher.Next().page.text, "x");
}

// A page set to wait for its retry while the other worker digests a page,
// and nobody waits for either: both workers then have nothing to do, and
// the one that sleeps longest must still wake for the retry.
TEST(PageFetcherTest, ARetryThatFallsDueWhileTheWorkersAreIdleIsTried) {
  PageServer server({
      {"/digested-slowly", Answer("HTTP/1.0 200 OK\r\n\r\nslow")},
      {"/busy-once", FailingFirst({Answer("HTTP/1.0 503 Busy\r\n\r\n")},
                                  "HTTP/1.0 200 OK\r\n\r\nsecond try")},
  });
  HttpClient client(On(server));
  FetchLimits limits = QuickRetries();
  limits.connections = 2;  // two workers, a request each
  limits.requests_per_worker = 1;
  Fetcher fetcher(client, limits);
  fetcher.Queue(Address("127.0.0.1", "/digested-slowly"), [](FetchedPage&) {
    std::this_thread::sleep_for(milliseconds(300));
    return Untouched();
  });
  Queue(fetcher, Address("127.0.0.1", "/busy-once"));
  // Both pages settle before anybody asks for them.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(fetcher.Next().page.text, "slow");
  auto second = std::async(std::launch::async, [&] { return fetcher.Next().page; });
  if (second.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // The fetcher lost the retry and will never hand the page out: end
    // here rather than hang.
    ADD_FAILURE() << "the retry of /busy-once never ran";
    std::_Exit(1);
  }
  const FetchedPage page = second.get();
  EXPECT_EQ(page.text, "second try");
  EXPECT_EQ(page.tries, 2);
}

TEST(PageFetcherTest, AWikiThatAnsweredNothingGetsNoMoreRetries) {
  PageServer server({});  // every target: closed at once, before a status line
  HttpClient client(On(server));
  Fetcher fetcher(client, QuickRetries());
  for (int i = 0; i < 4; ++i) Queue(fetcher, Address("127.0.0.1", Target(i)));
  EXPECT_EQ(fetcher.Next().page.tries, 3);
  // Its last try failed while nothing had arrived: one try each from then
  // on (pages already waiting for a retry may still have theirs).
  Queue(fetcher, Address("127.0.0.1", Target(9)));
  for (int i = 1; i < 4; ++i) fetcher.Next();
  const FetchedPage last = fetcher.Next().page;
  EXPECT_EQ(last.outcome, FetchOutcome::kNoStatusLine);
  EXPECT_EQ(last.tries, 1);
}

}  // namespace
}  // namespace kelvara
