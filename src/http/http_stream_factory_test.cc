// The "http" handler on port 80. These tests bind 127.0.0.1:80, so they run
// only inside a private network namespace (tests/in-netns.sh).

#include "http/http_stream_factory.h"

#include <gtest/gtest.h>

#include "support/script_server.h"

namespace kelvara {
namespace {

using testing::ScriptServer;

// The handler with a client of the normal port, 80.
class HttpFactoryTest : public ::testing::Test {
 protected:
  HttpClient client_;
  THTTPStreamFactory handler_{client_};
};

struct RequestCase {
  const char16_t* url;
  const char* request;
};

TEST_F(HttpFactoryTest, SendsExactlyTheRequestLines) {
  const RequestCase cases[] = {
      {u"http::127.0.0.1/wiki/index.php?title=Category:Timing",
       "GET /wiki/index.php?title=Category:Timing HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"},
      // The host as written, not its address; no "/" asks for "/".
      {u"http::localhost", "GET / HTTP/1.0\r\nHost: localhost\r\n\r\n"},
      {u"HTTP::LocalHost/a b?x=1:2", "GET /a b?x=1:2 HTTP/1.0\r\nHost: LocalHost\r\n\r\n"},
  };
  for (const RequestCase& c : cases) {
    ScriptServer server({{"HTTP/1.0 200 OK\r\n\r\nbody"}}, kHttpPort);
    auto page = OpenResourceForReading(c.url);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->ReadLine(), u"body");
    EXPECT_TRUE(page->Eof());
    EXPECT_EQ(server.Request(), c.request);
  }
}

TEST_F(HttpFactoryTest, DeclinesOtherProtocolsAndUnreachableHosts) {
  EXPECT_FALSE(OpenResourceForReading(u"https::127.0.0.1/"));
  EXPECT_FALSE(OpenResourceForReading(u"http::127.0.0.1/"));  // nobody listens
  EXPECT_FALSE(OpenResourceForReading(u"http::no-such-host.invalid/"));
}

}  // namespace
}  // namespace kelvara
