// The fetcher against a test server on loopback. Run inside a private
// network namespace (tests/in-netns.sh), where names that do not resolve
// fail at once and nothing leaves the machine.

#include "runtime/page_fetcher.h"

#include <gtest/gtest.h>

#include "support/page_server.h"

namespace kelvara {
namespace {

using namespace std::string_literals;
using std::chrono::milliseconds;
using testing::PageScript;
using testing::PageServer;

// The page number is part of the query, so each page is a separate key in the server's map.
std::string Target(int i) { return "/wiki/index.php?title=Page" + std::to_string(i); }
Text Address(const std::string& host, const std::string& target) {
  return TextFromBytes(host + target);
}

class PageFetcherTest : public ::testing::Test {
 protected:
  // The time-outs are shared by the whole process. Putting back a default SocketTimeouts (30 s to
  // connect, 60 s to receive) keeps a test that shortens them from affecting the next one.
  void TearDown() override { CurrentSocketTimeouts() = SocketTimeouts(); }

  // Limits other than the port keep their defaults; a test that needs a tighter one changes the
  // returned copy before it builds the fetcher.
  static PageFetcher::Limits Limits(int port) {
    PageFetcher::Limits limits;
    limits.port = port;
    return limits;
  }
};

TEST_F(PageFetcherTest, HandsOutPagesInQueueOrderWhateverOrderTheyArriveIn) {
  // Earlier pages answer later, so the last ones are done first.
  constexpr int kPages = 12;
  std::map<std::string, PageScript> pages;
  for (int i = 0; i < kPages; ++i) {
    pages[Target(i)] = {{{"HTTP/1.0 200 OK\r\n\r\n", milliseconds(10 * (kPages - i))},
                         {"line " + std::to_string(i) + "\r\n\0rest\r"s, milliseconds(0)}}};
  }
  PageServer server(pages);
  // Declared after the server, so it is destroyed first, while the server still exists.
  PageFetcher fetcher(Limits(server.port()));
  for (int i = 0; i < kPages; ++i) fetcher.Queue(Address("127.0.0.1", Target(i)));
  for (int i = 0; i < kPages; ++i) {
    const FetchedPage page = fetcher.Next();
    EXPECT_EQ(page.url, Address("127.0.0.1", Target(i)));
    EXPECT_EQ(page.text, "line " + std::to_string(i) + "rest");
    EXPECT_EQ(page.outcome, FetchOutcome::kComplete);
    EXPECT_EQ(page.status, 200);
  }
  // No connection limit is set here, so 4 has to hold with the default limits. At least 2 shows
  // that fetches really overlap; one at a time would also pass the order checks above.
  EXPECT_LE(server.MostConnectionsAtOnce(), 4);
  EXPECT_GE(server.MostConnectionsAtOnce(), 2);
  // Requests that overlap may reach the server in any order, so both lists are sorted as strings,
  // which puts Page10 before Page2. Comparing whole lists catches a page asked for twice as well
  // as one left out.
  std::vector<std::string> targets = server.Targets();
  std::sort(targets.begin(), targets.end());
  std::vector<std::string> expected;
  for (int i = 0; i < kPages; ++i) expected.push_back(Target(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(targets, expected);  // each once
}

TEST_F(PageFetcherTest, FailedPagesComeBackInTheirPlaceWithTheirReason) {
  // Shorter than the 1000 ms stall of "/stalls", so the receive gives up before the server goes
  // on.
  CurrentSocketTimeouts().receive = milliseconds(300);
  PageServer server({
      {"/stalls", {{{"HTTP/1.0 200 OK\r\n\r\nfirst half", milliseconds(0)}},
                   milliseconds(1000)}},
      {"/hangs-up", {}},
      {"/missing", {{{"HTTP/1.1 404 Not Found\r\nServer: x\r\n\r\n<p>gone</p>", milliseconds(0)}}}},
      {"/ok", {{{"HTTP/1.0 200 OK\n\nbody", milliseconds(0)}}}},
  });
  PageFetcher fetcher(Limits(server.port()));
  struct Expected {
    Text url;
    FetchOutcome outcome;
    SocketFailure failure;
    int status;
    std::string text;
  };
  // Status stays 0 where no status line came in, and a failed lookup or a silent hang-up reports
  // no socket failure. A 404 counts as complete, and a page cut short keeps its status and the
  // text received so far.
  const Expected expected[] = {
      {Address("127.0.0.1", "/stalls"), FetchOutcome::kCutShort, SocketFailure::kTimedOut, 200,
       "first half"},
      // Nothing listens on this loopback address: refused at once.
      {Address("127.0.0.2", "/ok"), FetchOutcome::kNoConnection, SocketFailure::kRefused, 0, ""},
      {Address("no-such-host.invalid", "/ok"), FetchOutcome::kNoAddress, SocketFailure::kNone, 0,
       ""},
      {Address("127.0.0.1", "/hangs-up"), FetchOutcome::kNoStatusLine, SocketFailure::kNone, 0,
       ""},
      {Address("127.0.0.1", "/missing"), FetchOutcome::kComplete, SocketFailure::kNone, 404,
       "<p>gone</p>"},
      {Address("127.0.0.1", "/ok"), FetchOutcome::kComplete, SocketFailure::kNone, 200, "body"},
  };
  // Everything is queued before the first Next(), so failures that are known at once still have to
  // wait behind the stalled page.
  for (const Expected& e : expected) fetcher.Queue(e.url);
  for (const Expected& e : expected) {
    const FetchedPage page = fetcher.Next();
    EXPECT_EQ(page.url, e.url);
    EXPECT_EQ(page.outcome, e.outcome) << BytesFromText(e.url);
    EXPECT_EQ(page.failure, e.failure) << BytesFromText(e.url);
    EXPECT_EQ(page.status, e.status) << BytesFromText(e.url);
    EXPECT_EQ(page.text, e.text) << BytesFromText(e.url);
  }
}

TEST_F(PageFetcherTest, StartsNoMoreThanItMayHoldAhead) {
  std::map<std::string, PageScript> pages;
  for (int i = 0; i < 20; ++i) pages[Target(i)] = {{{"HTTP/1.0 200 OK\r\n\r\nx", milliseconds(0)}}};
  PageServer server(pages);
  PageFetcher::Limits limits = Limits(server.port());
  limits.pages_ahead = 6;
  PageFetcher fetcher(limits);
  for (int i = 0; i < 20; ++i) fetcher.Queue(Address("127.0.0.1", Target(i)));
  // Polls for up to 2 s (200 times 10 ms) and returns the real number of requests, so both too few
  // and too many fail the comparison.
  auto wait_for_requests = [&](size_t count) {
    for (int i = 0; i < 200 && server.Targets().size() < count; ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    // Give a fetcher that would run further the time to do so.
    std::this_thread::sleep_for(milliseconds(100));
    return server.Targets().size();
  };
  // Nothing has been taken yet, so the fetcher must stop at 6 of the 20 queued pages. Taking one
  // page makes room for exactly one more, hence 7 below.
  EXPECT_EQ(wait_for_requests(6), 6u);
  EXPECT_EQ(fetcher.Next().text, "x");
  EXPECT_EQ(wait_for_requests(7), 7u);
  for (int i = 1; i < 20; ++i) EXPECT_EQ(fetcher.Next().text, "x");
}

TEST_F(PageFetcherTest, CutsAnEndlessBodyAtTheCap) {
  PageServer server({{"/endless",
                      {{{"HTTP/1.0 200 OK\r\n\r\n", milliseconds(0)},
                        {std::string(1000, 'a') + "\r\n", milliseconds(0)}},
                       milliseconds(0),
                       true}},
                     {"/after", {{{"HTTP/1.0 200 OK\r\n\r\nafter", milliseconds(0)}}}}});
  PageFetcher::Limits limits = Limits(server.port());
  // Each repeated piece is 1002 bytes, 1000 letters and a CR LF. The cap counts body bytes before
  // line ends are dropped: 100700 bytes hold 100 whole pieces and 500 letters, which leaves 100500
  // letters of text.
  limits.max_body_bytes = 100 * 1002 + 500;
  PageFetcher fetcher(limits);
  fetcher.Queue(Address("127.0.0.1", "/endless"));
  fetcher.Queue(Address("127.0.0.1", "/after"));
  const FetchedPage page = fetcher.Next();
  EXPECT_EQ(page.outcome, FetchOutcome::kTooLarge);
  EXPECT_EQ(page.text, std::string(100 * 1000 + 500, 'a'));
  // Cutting one page off must not disturb the page queued behind it.
  EXPECT_EQ(fetcher.Next().text, "after");
}

}  // namespace
}  // namespace kelvara
