#include "http/http_client.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/script_server.h"

namespace kelvara {
namespace {

TEST(HttpsUpgradeTargetTest, OnlyARedirectToHttpsOnTheSameHost) {
  struct Case {
    int status;
    std::string location;
    std::optional<Text> target;
  };
  const Case cases[] = {
      {301, "https://www.kelvara.com/wiki/index.php?title=A", u"/wiki/index.php?title=A"},
      {302, "https://www.kelvara.com/", u"/"},
      {303, "HTTPS://WWW.Kelvara.COM/x", u"/x"},
      {307, "https://www.kelvara.com:443/x", u"/x"},
      {308, "https://www.kelvara.com/x#part", u"/x"},  // a fragment is never sent
      // Not a redirect, or not one of these.
      {200, "https://www.kelvara.com/x", std::nullopt},
      {300, "https://www.kelvara.com/x", std::nullopt},
      {304, "https://www.kelvara.com/x", std::nullopt},
      // Another scheme, host or port.
      {301, "http://www.kelvara.com/x", std::nullopt},
      {301, "https://other.example/x", std::nullopt},
      {301, "https://www.kelvara.com.other.example/x", std::nullopt},
      {301, "https://www.kelvara.com:8443/x", std::nullopt},
      {301, "https://www.kelvara.com:/x", std::nullopt},
      {301, "https://user@www.kelvara.com/x", std::nullopt},
      // No path, or a relative form.
      {301, "https://www.kelvara.com", std::nullopt},
      {301, "/wiki/index.php?title=A", std::nullopt},
      {301, "//www.kelvara.com/x", std::nullopt},
      {301, "https:/www.kelvara.com/x", std::nullopt},
      {301, "", std::nullopt},
      // Blanks and control characters would change the request line.
      {301, "https://www.kelvara.com/a b", std::nullopt},
      {301, "https://www.kelvara.com/a\tb", std::nullopt},
      {301, "https://www.kelvara.com/a\x7f", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HttpsUpgradeTarget(c.status, c.location, u"www.kelvara.com"), c.target)
        << c.status << " " << c.location;
  }
}

// A host written as an address: IPv6 in brackets, with or without a port.
TEST(HttpsUpgradeTargetTest, AHostWrittenAsAnAddress) {
  const std::tuple<const char16_t*, std::string, std::optional<Text>> cases[] = {
      {u"[::1]", "https://[::1]/x", u"/x"},
      {u"[::1]", "https://[::1]:443/x", u"/x"},
      {u"[2001:db8::1]", "https://[2001:DB8::1]:443/x", u"/x"},
      {u"[::1]", "https://[::1]:8443/x", std::nullopt},
      {u"[::1]", "https://[::1]:/x", std::nullopt},
      {u"[::1]", "https://[::2]/x", std::nullopt},
      {u"[::1]", "https://[::1/x", std::nullopt},
      {u"[::1]", "https://::1/x", std::nullopt},
      {u"127.0.0.1", "https://127.0.0.1:443/x", u"/x"},
      {u"127.0.0.1", "https://127.0.0.1:80/x", std::nullopt},
  };
  for (const auto& [host, location, target] : cases) {
    EXPECT_EQ(HttpsUpgradeTarget(301, location, host), target) << location;
  }
}

TEST(RequestBytesTest, PlainAndHttpsRequests) {
  // The plain request is the HTTP/1.0 one, byte for byte; the HTTPS one
  // keeps its connection and asks for gzip.
  EXPECT_EQ(HttpRequestBytes(u"www.kelvara.com", u"/wiki/index.php?title=A"),
            "GET /wiki/index.php?title=A HTTP/1.0\r\nHost: www.kelvara.com\r\n\r\n");
  EXPECT_EQ(HttpsRequestBytes(u"www.kelvara.com", u"/wiki/index.php?title=A"),
            "GET /wiki/index.php?title=A HTTP/1.1\r\nHost: www.kelvara.com\r\n"
            "Accept-Encoding: gzip\r\nUser-Agent: kelvara-docs/" KELVARA_VERSION "\r\n\r\n");
  EXPECT_EQ(std::string(KELVARA_VERSION).find_first_not_of("0123456789."), std::string::npos);
}

TEST(SplitHostAndTargetTest, TheHostEndsAtTheFirstSlash) {
  const std::tuple<const char16_t*, const char16_t*, const char16_t*> cases[] = {
      {u"www.kelvara.com/wiki/index.php?title=A/B", u"www.kelvara.com",
       u"/wiki/index.php?title=A/B"},
      {u"www.kelvara.com", u"www.kelvara.com", u"/"},
      {u"/x", u"", u"/x"},
  };
  for (const auto& [address, host, target] : cases) {
    const HostAndTarget split = SplitHostAndTarget(address);
    EXPECT_EQ(split.host, host);
    EXPECT_EQ(split.target, target);
  }
}

// Over a real connection, with a window of half a second at 1 KiB a
// second: a server that drips its answer (each byte well within the
// receive time-out) fails the page as too slow, the connection dropped
// long before the drip would end; one that sends steadily above the rate
// is read whole, however long it takes.
TEST(HttpClientTest, AnAnswerSlowerThanTheSpeedLimitFailsAsTooSlow) {
  using std::chrono::milliseconds;
  using testing::ScriptStep;
  const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
  std::vector<ScriptStep> drip{{head}};
  std::vector<ScriptStep> steady{{head}};
  for (int i = 0; i < 80; ++i) drip.push_back({"x", milliseconds(25)});
  for (int i = 0; i < 20; ++i) steady.push_back({std::string(1024, 'y'), milliseconds(50)});
  struct Case {
    const char* what;
    std::vector<ScriptStep> script;
    Status failure;
    size_t most_bytes;  // of the page
  };
  const Case cases[] = {
      {"a drip", drip, Status::TooSlow(), 40},
      {"steady", steady, Status(), 20 * 1024},
  };
  for (const Case& c : cases) {
    testing::ScriptServer server(c.script);
    HttpClient::Options options;
    options.port = server.port();
    options.speed_limit = SpeedLimit{1024, milliseconds(500)};
    HttpClient client(options);
    const FetchedPage page = client.Fetch(u"127.0.0.1/slow");
    EXPECT_EQ(page.failure, c.failure) << c.what << ": " << page.failure.Reason();
    EXPECT_EQ(page.outcome, c.failure.ok() ? FetchOutcome::kComplete : FetchOutcome::kCutShort)
        << c.what;
    EXPECT_LE(page.text.size(), c.most_bytes) << c.what;
    if (!c.failure.ok()) {
      EXPECT_EQ(ReasonOf(page), "the wiki sent too slowly") << c.what;
    } else {
      EXPECT_EQ(page.text.size(), c.most_bytes) << c.what;
    }
  }
}

}  // namespace
}  // namespace kelvara
