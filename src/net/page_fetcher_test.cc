// The fetcher against a test server on loopback. Run inside a private
// network namespace (tests/in-netns.sh), where names that do not resolve
// fail at once and nothing leaves the machine.

#include "net/page_fetcher.h"

#include <gtest/gtest.h>

#include "support/page_server.h"

namespace kelvara {
namespace {

using namespace std::string_literals;
using std::chrono::milliseconds;
using testing::PageScript;
using testing::PageServer;

std::string Target(int i) { return "/wiki/index.php?title=Page" + std::to_string(i); }
Text Address(const std::string& host, const std::string& target) {
  return TextFromBytes(host + target);
}

// A client of the test server's port, with the normal time-outs and cap
// unless a test sets its own.
HttpClient::Options On(const PageServer& server) {
  // Each test has its own server, so the port is known only once that server exists.
  HttpClient::Options options;
  options.port = server.port();
  return options;
}

// Short waits, so that the tests of retries take little time.
PageFetcher::Limits QuickRetries() {
  // Two waits allow three tries in all. A Retry-After header replaces these waits but is held to
  // 100 ms, so one that asks for seconds does not slow the tests.
  PageFetcher::Limits limits;
  limits.retries.waits = {milliseconds(50), milliseconds(150)};
  limits.retries.longest_retry_after = milliseconds(100);
  return limits;
}

// A script of one piece, sent without delay.
PageScript Answer(const std::string& response) { return {{{response, milliseconds(0)}}}; }

// Each entry of `first_tries` serves one request for the target, in order; the requests after them
// get `then`.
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
  // The order of these three matters: the fetcher is destroyed first and joins its workers while
  // the client and the server they use still exist.
  PageServer server(pages);
  HttpClient client(On(server));
  PageFetcher fetcher(client);
  for (int i = 0; i < kPages; ++i) fetcher.Queue(Address("127.0.0.1", Target(i)));
  for (int i = 0; i < kPages; ++i) {
    const FetchedPage page = fetcher.Next();
    EXPECT_EQ(page.url, Address("127.0.0.1", Target(i)));
    EXPECT_EQ(page.text, "line " + std::to_string(i) + "rest");
    EXPECT_EQ(page.outcome, FetchOutcome::kComplete);
    EXPECT_EQ(page.status, 200);
  }
  // The default limit is four connections; at least two at once shows that the pages were not
  // fetched one by one.
  EXPECT_LE(server.MostConnectionsAtOnce(), 4);
  EXPECT_GE(server.MostConnectionsAtOnce(), 2);
  std::vector<std::string> targets = server.Targets();
  // Workers run side by side, so the order in which requests reach the server is not fixed. Both
  // lists are sorted as text, where Page10 comes before Page2.
  std::sort(targets.begin(), targets.end());
  std::vector<std::string> expected;
  for (int i = 0; i < kPages; ++i) expected.push_back(Target(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(targets, expected);  // each once
}

TEST(PageFetcherTest, FailedPagesComeBackInTheirPlaceWithTheirReason) {
  PageServer server({
      {"/stalls", {{{"HTTP/1.0 200 OK\r\n\r\nfirst half", milliseconds(0)}}, milliseconds(1000)}},
      {"/hangs-up", {}},
      {"/missing", {{{"HTTP/1.1 404 Not Found\r\nServer: x\r\n\r\n<p>gone</p>", milliseconds(0)}}}},
      {"/ok", {{{"HTTP/1.0 200 OK\n\nbody", milliseconds(0)}}}},
  });
  HttpClient::Options options = On(server);
  // Shorter than the stall of 1000 ms, so that "/stalls" runs into the receive time-out on each of
  // its tries, yet keeps the half of the body that came.
  options.timeouts.receive = milliseconds(300);
  HttpClient client(options);
  PageFetcher fetcher(client, QuickRetries());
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
  // "/ok" goes first: its answer shows that the wiki is there, so the failures behind it keep
  // their retries.
  for (const Expected& e : expected) fetcher.Queue(e.url);
  for (const Expected& e : expected) {
    const FetchedPage page = fetcher.Next();
    EXPECT_EQ(page.url, e.url);
    EXPECT_EQ(page.outcome, e.outcome) << BytesFromText(e.url);
    EXPECT_EQ(page.failure, e.failure) << BytesFromText(e.url);
    EXPECT_EQ(page.status, e.status) << BytesFromText(e.url);
    EXPECT_EQ(page.text, e.text) << BytesFromText(e.url);
    EXPECT_EQ(page.tries, e.tries) << BytesFromText(e.url);
  }
}

TEST(PageFetcherTest, StartsNoMoreThanItMayHoldAhead) {
  std::map<std::string, PageScript> pages;
  for (int i = 0; i < 20; ++i) pages[Target(i)] = {{{"HTTP/1.0 200 OK\r\n\r\nx", milliseconds(0)}}};
  PageServer server(pages);
  HttpClient client(On(server));
  PageFetcher::Limits limits;
  // Below the 20 pages queued, so this limit and not the length of the queue is what stops the
  // fetcher.
  limits.pages_ahead = 6;
  PageFetcher fetcher(client, limits);
  for (int i = 0; i < 20; ++i) fetcher.Queue(Address("127.0.0.1", Target(i)));
  // Polls for up to about two seconds until `count` requests have arrived, then returns how many
  // there are, which may be more than `count`.
  auto wait_for_requests = [&](size_t count) {
    for (int i = 0; i < 200 && server.Targets().size() < count; ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    // Give a fetcher that would run further the time to do so.
    std::this_thread::sleep_for(milliseconds(100));
    return server.Targets().size();
  };
  // Nothing has been handed out yet, so all six places stay taken even after their pages have
  // arrived.
  EXPECT_EQ(wait_for_requests(6), 6u);
  EXPECT_EQ(fetcher.Next().text, "x");
  // Handing out one page frees one place: exactly one more request follows.
  EXPECT_EQ(wait_for_requests(7), 7u);
  // Taking the other 19 shows that the fetcher goes on to the end of the queue once there is room.
  for (int i = 1; i < 20; ++i) EXPECT_EQ(fetcher.Next().text, "x");
}

TEST(PageFetcherTest, CutsAnEndlessBodyAtTheCap) {
  PageServer server({{"/endless",
                      {{{"HTTP/1.0 200 OK\r\n\r\n", milliseconds(0)},
                        {std::string(1000, 'a') + "\r\n", milliseconds(0)}},
                       milliseconds(0),
                       true}},
                     {"/after", {{{"HTTP/1.0 200 OK\r\n\r\nafter", milliseconds(0)}}}}});
  HttpClient::Options options = On(server);
  // Room for 100 whole lines of 1002 bytes (1000 letters, CR and LF) and 500 bytes of the next
  // line: 100700 bytes in all.
  options.max_body_bytes = 100 * 1002 + 500;
  HttpClient client(options);
  PageFetcher fetcher(client);
  fetcher.Queue(Address("127.0.0.1", "/endless"));
  fetcher.Queue(Address("127.0.0.1", "/after"));
  const FetchedPage page = fetcher.Next();
  EXPECT_EQ(page.outcome, FetchOutcome::kTooLarge);
  // The 200 bytes of line ends count towards the cap but are not in the text, which leaves 100500
  // letters.
  EXPECT_EQ(page.text, std::string(100 * 1000 + 500, 'a'));
  // The cut ends the exchange although the server would go on sending, and the next page is not
  // affected.
  EXPECT_EQ(fetcher.Next().text, "after");
}

TEST(PageFetcherTest, FailuresThatMayPassAreTriedAgainInTheirPlace) {
  PageScript reset;
  // A connection that is reset, unlike `hung_up`, which the server closes in the ordinary way.
  reset.reset = true;
  const PageScript busy = Answer("HTTP/1.0 503 Busy\r\n\r\nbusy");
  const PageScript hung_up;  // closed before any byte
  // Asks for 30 seconds; the limit in QuickRetries turns that into 100 ms.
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
  PageFetcher fetcher(client, QuickRetries());
  struct Expected {
    std::string target;
    int status;
    std::string text;
    int tries;
  };
  // The tries are the failing ones plus the one that settles the page: two hang-ups and an answer
  // make three. "/always-busy" uses up its three tries and is then handed out as it last came,
  // with its 503 and its text.
  const Expected expected[] = {
      {"/gone", 404, "gone", 1},  // the first contact answered: retries stay on
      {"/busy-once", 200, "busy-once", 2}, {"/reset-once", 200, "reset-once", 2},
      {"/hung-up-twice", 200, "third", 3}, {"/slow-down", 200, "slowed", 2},
      {"/always-busy", 503, "busy", 3},
  };
  for (const Expected& e : expected) fetcher.Queue(Address("127.0.0.1", e.target));
  for (const Expected& e : expected) {
    const FetchedPage page = fetcher.Next();
    EXPECT_EQ(page.url, Address("127.0.0.1", e.target));
    // Even the 503 is a complete exchange: the outcome tells how the transfer went, the status
    // what the server said.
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
  // One second is asked for, which the limit set below shortens to 400 ms.
  first.first_tries = {Answer("HTTP/1.0 503 Busy\r\nRetry-After: 1\r\n\r\n")};
  pages["/first"] = first;
  pages["/other"] = Answer("HTTP/1.0 200 OK\r\n\r\nother");
  for (int i = 0; i < 5; ++i) pages[Target(i)] = Answer("HTTP/1.0 200 OK\r\n\r\nx");
  PageServer server(pages);
  HttpClient client(On(server));
  PageFetcher::Limits limits = QuickRetries();
  // Longer than in the other tests, to give the five pages behind time to be requested before the
  // retry falls due.
  limits.retries.longest_retry_after = milliseconds(400);
  PageFetcher fetcher(client, limits);
  fetcher.Queue(Address("127.0.0.1", "/other"));  // the first contact: answered
  // Waiting for this page ensures that the wiki counts as having answered before "/first" is
  // queued.
  EXPECT_EQ(fetcher.Next().text, "other");
  fetcher.Queue(Address("127.0.0.1", "/first"));
  for (int i = 0; i < 5; ++i) fetcher.Queue(Address("127.0.0.1", Target(i)));
  // Returns only after both tries of "/first", so its retry is already among the server's targets
  // below.
  EXPECT_EQ(fetcher.Next().text, "first");
  // The pages behind were asked for while the first one waited.
  const std::vector<std::string> targets = server.Targets();
  // One request for "/other", two for "/first" and one for each of the five pages behind it.
  ASSERT_EQ(targets.size(), 8u);
  EXPECT_EQ(std::count(targets.begin(), targets.end(), "/first"), 2);
  // The retry comes last of all: the five others did not wait for it.
  EXPECT_EQ(targets.back(), "/first");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(fetcher.Next().text, "x");
}

TEST(PageFetcherTest, AWikiThatAnsweredNothingGetsNoMoreRetries) {
  PageServer server({});  // every target: closed at once, before a status line
  HttpClient client(On(server));
  PageFetcher fetcher(client, QuickRetries());
  for (int i = 0; i < 4; ++i) fetcher.Queue(Address("127.0.0.1", Target(i)));
  // Even the first contact gets its retries here, since a connection closed before a status line
  // may pass; only a connection that times out is treated differently for it.
  EXPECT_EQ(fetcher.Next().tries, 3);
  // Its last try failed while nothing had arrived: one try each from then
  // on (pages already waiting for a retry may still have theirs).
  fetcher.Queue(Address("127.0.0.1", Target(9)));
  // Their tries are not checked, since they depend on how far each had come when the retries
  // ended.
  for (int i = 1; i < 4; ++i) fetcher.Next();
  const FetchedPage last = fetcher.Next();
  EXPECT_EQ(last.outcome, FetchOutcome::kNoStatusLine);
  // Queued after the first page was handed out, and the retries are given up before that page is
  // marked done, so this one is sure to get a single try.
  EXPECT_EQ(last.tries, 1);
}

}  // namespace
}  // namespace kelvara
