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
  HttpClient::Options options;
  options.port = server.port();
  return options;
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
  PageFetcher fetcher(client);
  for (int i = 0; i < kPages; ++i) fetcher.Queue(Address("127.0.0.1", Target(i)));
  for (int i = 0; i < kPages; ++i) {
    const FetchedPage page = fetcher.Next();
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

TEST(PageFetcherTest, FailedPagesComeBackInTheirPlaceWithTheirReason) {
  PageServer server({
      {"/stalls", {{{"HTTP/1.0 200 OK\r\n\r\nfirst half", milliseconds(0)}},
                   milliseconds(1000)}},
      {"/hangs-up", {}},
      {"/missing", {{{"HTTP/1.1 404 Not Found\r\nServer: x\r\n\r\n<p>gone</p>", milliseconds(0)}}}},
      {"/ok", {{{"HTTP/1.0 200 OK\n\nbody", milliseconds(0)}}}},
  });
  HttpClient::Options options = On(server);
  options.timeouts.receive = milliseconds(300);
  HttpClient client(options);
  PageFetcher fetcher(client);
  struct Expected {
    Text url;
    FetchOutcome outcome;
    SocketFailure failure;
    int status;
    std::string text;
  };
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

TEST(PageFetcherTest, StartsNoMoreThanItMayHoldAhead) {
  std::map<std::string, PageScript> pages;
  for (int i = 0; i < 20; ++i) pages[Target(i)] = {{{"HTTP/1.0 200 OK\r\n\r\nx", milliseconds(0)}}};
  PageServer server(pages);
  HttpClient client(On(server));
  PageFetcher::Limits limits;
  limits.pages_ahead = 6;
  PageFetcher fetcher(client, limits);
  for (int i = 0; i < 20; ++i) fetcher.Queue(Address("127.0.0.1", Target(i)));
  auto wait_for_requests = [&](size_t count) {
    for (int i = 0; i < 200 && server.Targets().size() < count; ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    // Give a fetcher that would run further the time to do so.
    std::this_thread::sleep_for(milliseconds(100));
    return server.Targets().size();
  };
  EXPECT_EQ(wait_for_requests(6), 6u);
  EXPECT_EQ(fetcher.Next().text, "x");
  EXPECT_EQ(wait_for_requests(7), 7u);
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
  options.max_body_bytes = 100 * 1002 + 500;
  HttpClient client(options);
  PageFetcher fetcher(client);
  fetcher.Queue(Address("127.0.0.1", "/endless"));
  fetcher.Queue(Address("127.0.0.1", "/after"));
  const FetchedPage page = fetcher.Next();
  EXPECT_EQ(page.outcome, FetchOutcome::kTooLarge);
  EXPECT_EQ(page.text, std::string(100 * 1000 + 500, 'a'));
  EXPECT_EQ(fetcher.Next().text, "after");
}

}  // namespace
}  // namespace kelvara
