#include "http/socket_stream.h"

#include <gtest/gtest.h>

#include "http/http_stream_factory.h"
#include "support/loopback.h"
#include "support/script_server.h"

namespace kelvara {
namespace {

using std::chrono::milliseconds;
using testing::ScriptServer;
using testing::ScriptStep;

// The "http::" page `target` of a script server, opened through the
// handler chain as the page loaders open it; its head is read.
std::unique_ptr<TStream> OpenPage(const ScriptServer& server, TextView target = u"/",
                                  SocketTimeouts timeouts = {}) {
  HttpClient::Options options;
  options.port = server.port();
  options.timeouts = timeouts;
  HttpClient client(options);
  THTTPStreamFactory handler(client);
  return OpenResourceForReading(u"http::127.0.0.1" + Text(target));
}

// Reads "/page" of a script server the way the page loaders read it. Eof
// never waits, so the body is read once the server has closed: an end that
// is still on its way would read as one more empty line.
std::vector<Text> FetchLines(ScriptServer& server) {
  auto page = OpenPage(server, u"/page");
  EXPECT_TRUE(page);
  if (!page) return {};
  server.Request();
  std::vector<Text> lines;
  do {
    lines.push_back(page->ReadLine());
  } while (!page->Eof());
  page->Close();
  return lines;
}

struct ResponseCase {
  const char* what;
  std::vector<ScriptStep> script;
  std::vector<Text> lines;
};

TEST(SocketStreamTest, ResponseCases) {
  const ResponseCase cases[] = {
      {"head and body",
       {{"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>a</p>\r\n<p>b</p>\r\n"}},
       {u"<p>a</p>", u"<p>b</p>"}},
      {"head lines ended by LF alone", {{"HTTP/1.0 200 OK\nServer: x\n\nbody\n"}}, {u"body"}},
      {"a head line holding only CR ends the head",
       {{"HTTP/1.0 404 Not Found\nServer: x\n\r\nNot here"}},
       {u"Not here"}},
      {"a body without a final line end",
       {{"HTTP/1.0 200 OK\r\n\r\nfirst\nlast"}},
       {u"first", u"last"}},
      {"a connection that ends before the blank line",
       {{"HTTP/1.0 200 OK\r\nServer: x\r\n"}},
       {u""}},
      {"an empty body", {{"HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n"}}, {u""}},
      {"a body in packets with pauses",
       {{"HTTP/1.0 200 OK\r\n", milliseconds(50)},
        {"\r\nhal", milliseconds(100)},
        {"f\nsec", milliseconds(100)},
        {"ond\r", milliseconds(50)},
        {"\nthird"}},
       {u"half", u"second", u"third"}},
  };
  for (const ResponseCase& c : cases) {
    ScriptServer server(c.script);
    EXPECT_EQ(FetchLines(server), c.lines) << c.what;
    EXPECT_EQ(server.Request(), "GET /page HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n") << c.what;
  }
}

TEST(SocketStreamTest, EofStaysFalseWhileTheServerPauses) {
  ScriptServer server({{"HTTP/1.0 200 OK\r\n\r\nbe", milliseconds(300)}, {"fore\nafter"}});
  auto page = OpenPage(server);
  EXPECT_FALSE(page->Eof());
  EXPECT_EQ(page->ReadLine(), u"before");  // waits for the rest of the line
  EXPECT_FALSE(page->Eof());
  EXPECT_EQ(page->ReadLine(), u"after");
  EXPECT_EQ(server.Request(), "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_TRUE(page->Eof());  // closed and every byte read
  EXPECT_TRUE(page->Eof());
}

TEST(SocketStreamTest, AStalledServerEndsTheDataAfterTheTimeout) {
  SocketTimeouts timeouts;
  timeouts.receive = milliseconds(400);
  ScriptServer server({{"HTTP/1.0 200 OK\r\n\r\npartial"}}, 0, milliseconds(2500));
  auto page = OpenPage(server, u"/", timeouts);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(page->ReadLine(), u"partial");  // ended by the time-out
  EXPECT_TRUE(page->Eof());
  EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(2000));
}

TEST(SocketStreamTest, ReadsAfterTheEndGiveNothing) {
  ScriptServer server({{"HTTP/1.0 200 OK\r\n\r\nx"}});
  auto page = OpenPage(server);
  EXPECT_EQ(page->ReadLine(), u"x");
  EXPECT_EQ(page->ReadLine(), u"");
  EXPECT_TRUE(page->Eof());
  char byte;
  EXPECT_EQ(page->Read(&byte, 1), 0);
  EXPECT_EQ(page->Write("x", 1), 0);
  EXPECT_THROW(page->ReadByte(), TStreamReadException);
}

TEST(SocketStreamTest, ABodyPastTheCapEndsThereLikeAFetchedPage) {
  ScriptServer server({{"HTTP/1.0 200 OK\r\n\r\nab\r\ncd\r\nef"}});
  HttpClient::Options options;
  options.port = server.port();
  options.max_body_bytes = 6;
  HttpClient client(options);
  THTTPStreamFactory handler(client);
  auto page = OpenResourceForReading(u"http::127.0.0.1/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->ReadLine(), u"ab");
  EXPECT_EQ(page->ReadLine(), u"cd");
  EXPECT_EQ(page->ReadLine(), u"");  // the line ends count towards the cap
  EXPECT_TRUE(page->Eof());
}

TEST(SocketStreamTest, NoStreamWithoutAConnection) {
  ::testing::internal::CaptureStdout();
  HttpClient::Options options;
  options.port = testing::FreeLoopbackPort();
  HttpClient client(options);
  THTTPStreamFactory handler(client);
  EXPECT_FALSE(OpenResourceForReading(u"http::127.0.0.1/"));  // refused
  EXPECT_FALSE(OpenResourceForReading(u"http::no-such-host.invalid/"));
  EXPECT_FALSE(OpenResourceForReading(u"http::/"));  // no host at all
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace kelvara
