#include "runtime/socket_stream.h"

#include <gtest/gtest.h>

#include "runtime/http_stream_factory.h"
#include "support/script_server.h"

namespace kelvara {
namespace {

using std::chrono::milliseconds;
using testing::ScriptServer;
using testing::ScriptStep;

// Fetches "/page" from a script server the way the page loaders read it.
// Eof never waits, so the body is read once the server has closed: an end
// that is still on its way would read as one more empty line.
std::vector<Text> FetchLines(ScriptServer& server) {
  auto client = TSocketStream::CreateClient(u"127.0.0.1", server.port());
  EXPECT_TRUE(client);
  if (!client) return {};
  auto page = RequestPage(std::move(client), u"www.kelvara.com", u"/page");
  server.Request();
  std::vector<Text> lines;
  do {
    lines.push_back(page->ReadLine());
  } while (!page->Eof());
  page->Close();
  return lines;
}

// The page "/" of a script server, its head skipped.
std::unique_ptr<TStream> OpenPage(const ScriptServer& server) {
  return RequestPage(TSocketStream::CreateClient(u"127.0.0.1", server.port()), u"h", u"/");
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
      {"head lines ended by LF alone",
       {{"HTTP/1.0 200 OK\nServer: x\n\nbody\n"}},
       {u"body"}},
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
    EXPECT_EQ(server.Request(),
              "GET /page HTTP/1.0\r\nHost: www.kelvara.com\r\n\r\n")
        << c.what;
  }
}

TEST(SocketStreamTest, EofStaysFalseWhileTheServerPauses) {
  ScriptServer server({{"HTTP/1.0 200 OK\r\n\r\nbe", milliseconds(300)}, {"fore\nafter"}});
  auto page = OpenPage(server);
  EXPECT_FALSE(page->Eof());
  EXPECT_EQ(page->ReadLine(), u"before");  // waits for the rest of the line
  EXPECT_FALSE(page->Eof());
  EXPECT_EQ(page->ReadLine(), u"after");
  EXPECT_EQ(server.Request(), "GET / HTTP/1.0\r\nHost: h\r\n\r\n");
  EXPECT_TRUE(page->Eof());  // closed and every byte read
  EXPECT_TRUE(page->Eof());
}

TEST(SocketStreamTest, AStalledServerEndsTheDataAfterTheTimeout) {
  const SocketTimeouts saved = CurrentSocketTimeouts();
  CurrentSocketTimeouts().receive = milliseconds(400);
  ScriptServer server({{"HTTP/1.0 200 OK\r\n\r\npartial"}}, 0, milliseconds(2500));
  auto page = OpenPage(server);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(page->ReadLine(), u"partial");  // ended by the time-out
  EXPECT_TRUE(page->Eof());
  EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(2000));
  CurrentSocketTimeouts() = saved;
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

TEST(SocketStreamTest, ClientFailuresGiveNoStream) {
  ::testing::internal::CaptureStdout();
  // Unresolvable, and a port number is not a port: the whole text is a name.
  EXPECT_FALSE(TSocketStream::CreateClient(u"no-such-host.invalid", 80));
  EXPECT_FALSE(TSocketStream::CreateClient(u"127.0.0.1:80", 80));
  EXPECT_FALSE(TSocketStream::CreateClient(u"", 80));
  // Refused: a port that was just free.
  int free_port;
  {
    ScriptServer probe({});
    free_port = probe.port();
    auto client = TSocketStream::CreateClient(u"127.0.0.1", free_port);  // let it finish
  }
  EXPECT_FALSE(TSocketStream::CreateClient(u"127.0.0.1", free_port));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(ResolveHostAddressTest, FirstIpv4Address) {
  EXPECT_EQ(ResolveHostAddress(u"127.0.0.1"), 0x7F000001u);
  EXPECT_EQ(ResolveHostAddress(u"10.1.2.3"), 0x0A010203u);
  EXPECT_EQ(ResolveHostAddress(u"localhost"), 0x7F000001u);
  EXPECT_EQ(ResolveHostAddress(u"no-such-host.invalid"), 0u);
}

TEST(SocketStreamTest, APeerThatClosesWhileWeSendDoesNotKillTheProcess) {
  ScriptServer server({});
  auto client = TSocketStream::CreateClient(u"127.0.0.1", server.port());
  ASSERT_TRUE(client);
  client->WriteLine(u"");
  client->WriteLine(u"");
  server.Request();  // the server has read the blank line and closed
  const std::string chunk(1 << 16, 'x');
  for (int i = 0; i < 50; ++i) client->Write(chunk.data(), static_cast<int64_t>(chunk.size()));
  EXPECT_EQ(client->Write(chunk.data(), 1), 0);
}

}  // namespace
}  // namespace kelvara
