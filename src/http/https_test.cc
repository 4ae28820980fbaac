// The client's way to HTTPS, against the sample wiki served by nginx with
// the tests' certificates (tests/with-sample-wiki.sh --https good --proxy
// --resolves-to 127.0.0.1): port 80 moves every page to https:// on the
// same host; on 443, RedirectAgain, ToOtherHost and ToPlainHttp answer with
// redirects of their own; tinyproxy listens on 127.0.0.1:3128.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "http/connector.h"
#include "http/http_client.h"
#include "http/http_stream_factory.h"
#include "http/page_fetcher.h"
#include "support/proxy_environment.h"

namespace kelvara {
namespace {

const Text kWiki = u"www.kelvara.com";

Text Page(const char16_t* title) { return kWiki + u"/wiki/index.php?title=" + title; }

// The lines a server has logged in its log `name`, once there are at least
// `count`: on a kept connection the answer may arrive before nginx has
// logged it. Gives what is logged after a few seconds at most.
std::vector<std::string> Logged(const std::string& name, size_t count = 0) {
  const std::string path = std::string(std::getenv("WIKI_RUN_DIR")) + "/" + name;
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lines.clear();
    std::ifstream log(path);
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    if (lines.size() >= count) break;
  }
  return lines;
}

// The ports of the requests nginx has logged, once at least `count` are.
std::vector<std::string> LoggedPorts(size_t count = 0) {
  std::vector<std::string> ports;
  for (const std::string& line : Logged("access.log", count)) {
    ports.push_back(line.substr(0, line.find(' ')));
  }
  return ports;
}

// The number of requests logged so far, every earlier answer's included:
// nginx logs a request just after its answer's last byte went out, so the
// answer a test has just read may not be logged yet. A page of this call's
// own is asked for (port 80 moves it to 443) and its line on 443 waited
// for: nginx's one worker logs each earlier request before it reads the
// next one.
size_t LoggedSoFar() {
  static int marks = 0;
  const std::string mark = "LogMark" + std::to_string(++marks);
  HttpClient().Fetch(Page(TextFromBytes(mark).c_str()));
  for (int i = 0; i < 300; ++i) {
    const std::vector<std::string> lines = Logged("access.log");
    if (std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
          return line.starts_with("443 ") && line.find("title=" + mark + " ") != std::string::npos;
        })) {
      return lines.size();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "nginx never logged " << mark;
  return 0;
}

TEST(HttpsTest, TheFirstMoveIsFollowedAndRememberedForTheHost) {
  HttpClient client;
  const size_t before = LoggedSoFar();
  const FetchedPage first = client.Fetch(Page(u"AppTitle"));
  EXPECT_EQ(first.outcome, FetchOutcome::kComplete);
  EXPECT_EQ(first.status, 200);
  EXPECT_TRUE(first.secure);
  EXPECT_NE(first.text.find("AppTitle"), std::string::npos);
  EXPECT_EQ(first.url, Page(u"AppTitle"));
  const FetchedPage second = client.Fetch(Page(u"CameraZoom"));
  EXPECT_EQ(second.status, 200);
  EXPECT_TRUE(second.secure);
  // Port 80 answered once; both pages came over 443.
  const std::vector<std::string> ports = LoggedPorts(before + 3);
  EXPECT_EQ(std::vector<std::string>(ports.begin() + static_cast<long>(before), ports.end()),
            (std::vector<std::string>{"80", "443", "443"}));
}

// The connection serial number nginx gave each request logged on port 443,
// once at least `count` requests are logged in all.
std::vector<std::string> LoggedTlsConnections(size_t count) {
  std::vector<std::string> connections;
  for (const std::string& line : Logged("access.log", count)) {
    if (line.rfind("443 ", 0) != 0) continue;
    // The connection is the third field from the end.
    size_t end = line.size();
    for (int field = 0; field < 2; ++field) end = line.rfind(' ', end - 1);
    const size_t start = line.rfind(' ', end - 1) + 1;
    connections.push_back(line.substr(start, end - start));
  }
  return connections;
}

// Pages fetched one after another over HTTPS share one kept connection: one
// handshake for them all, and the pages as the plain answers give them.
TEST(HttpsTest, PagesShareAKeptConnection) {
  HttpClient client;
  const size_t before = LoggedSoFar();
  const size_t tls_before = LoggedTlsConnections(before).size();
  const char16_t* titles[] = {u"AppTitle", u"CameraZoom", u"Category:Camera", u"BodyMass"};
  for (const char16_t* title : titles) {
    const FetchedPage page = client.Fetch(Page(title));
    EXPECT_EQ(page.outcome, FetchOutcome::kComplete) << BytesFromText(title);
    EXPECT_EQ(page.status, 200) << BytesFromText(title);
    EXPECT_NE(page.text.find("</html>"), std::string::npos) << BytesFromText(title);
  }
  // The move on port 80, then every page on 443.
  const std::vector<std::string> connections = LoggedTlsConnections(before + 1 + std::size(titles));
  ASSERT_EQ(connections.size(), tls_before + std::size(titles));
  for (size_t i = tls_before + 1; i < connections.size(); ++i) {
    EXPECT_EQ(connections[i], connections[tls_before]) << "page " << i - tls_before;
  }
}

// The wiki asked for by its address: port 80 moves the page to
// https://127.0.0.1/, which the client follows, and the certificate's IP
// address entry lets it through.
TEST(HttpsTest, AWikiWrittenAsAnAddressMovesToHttpsOnIt) {
  HttpClient client;
  const FetchedPage page = client.Fetch(u"127.0.0.1/wiki/index.php?title=AppTitle");
  EXPECT_EQ(FateOf(page), PageFate::kArrived) << ReasonOf(page);
  EXPECT_TRUE(page.secure);
  EXPECT_EQ(page.text, HttpClient().Fetch(Page(u"AppTitle")).text);
}

TEST(HttpsTest, RedirectsThatAreNotFollowed) {
  struct Case {
    const char16_t* title;
    int status;
  };
  // A second redirect in a row (even to the wiki's own HTTPS), a redirect to
  // another host, and one back to plain HTTP: each page is its redirect's
  // body, reported with its status.
  const Case cases[] = {{u"RedirectAgain", 301}, {u"ToOtherHost", 301}, {u"ToPlainHttp", 302}};
  size_t logged = LoggedSoFar();
  for (const Case& c : cases) {
    HttpClient client;
    const FetchedPage page = client.Fetch(Page(c.title));
    EXPECT_EQ(page.outcome, FetchOutcome::kComplete) << BytesFromText(c.title);
    EXPECT_EQ(page.status, c.status) << BytesFromText(c.title);
    EXPECT_NE(page.text.find("<html>"), std::string::npos) << BytesFromText(c.title);
    // The move and the redirect's answer; nothing is asked for after it.
    logged += 2;
    EXPECT_EQ(LoggedPorts(logged).size(), logged) << BytesFromText(c.title);
  }
}

// A server that closes the TLS connection without a word (nginx's 444)
// ends the page as a plain one does: no status line arrived.
TEST(HttpsTest, AHangUpOverTlsIsAHangUp) {
  HttpClient client;
  const FetchedPage page = client.Fetch(Page(u"HangUpCommand"));
  EXPECT_TRUE(page.secure);
  EXPECT_EQ(page.outcome, FetchOutcome::kNoStatusLine);
  EXPECT_TRUE(page.failure.ok()) << page.failure.Reason();
}

TEST(HttpsTest, ThePageStreamFollowsTheMoveToo) {
  HttpClient client;
  THTTPStreamFactory handler(client);
  auto page = OpenResourceForReading(u"http::" + Page(u"AppTitle"));
  ASSERT_TRUE(page);
  Text text;
  do {
    text += page->ReadLine();
  } while (!page->Eof());
  EXPECT_EQ(BytesFromText(text), client.Fetch(Page(u"AppTitle")).text);
}

// The fetcher's four workers share the client's TLS sessions.
TEST(HttpsTest, TheFetcherReadsPagesOverTlsOnFourThreads) {
  const char16_t* titles[] = {u"AppTitle",        u"CameraZoom",     u"CameraRange",
                              u"BodyMass",        u"AlignToVector",  u"AddMeshLayer",
                              u"Category:Camera", u"Category:Bodies"};
  HttpClient client;
  struct Size {
    size_t bytes;
    size_t HeldBytes() const { return 0; }
  };
  PageFetcher<Size> fetcher(client);
  for (const char16_t* title : titles) {
    fetcher.Queue(Page(title), [](FetchedPage& page) { return Size{page.text.size()}; });
  }
  for (const char16_t* title : titles) {
    const auto [page, size] = fetcher.Next();
    EXPECT_GT(size.bytes, 0u) << BytesFromText(title);
    EXPECT_EQ(page.url, Page(title));
    EXPECT_EQ(page.status, 200) << BytesFromText(title);
    EXPECT_TRUE(page.secure) << BytesFromText(title);
    EXPECT_EQ(page.tries, 1) << BytesFromText(title);
  }
}

constexpr char kProxy[] = "http://127.0.0.1:3128";

// Both schemes through the namespace's tinyproxy.
ProxySettings ThroughTheProxy() {
  return testing::ProxySettingsFrom({{"http_proxy", kProxy}, {"https_proxy", kProxy}});
}

// Through a proxy: the move to HTTPS comes through it as a plain request,
// and the page over TLS in a CONNECT tunnel, where the wiki's certificate
// and name are checked as on a direct connection.
TEST(HttpsTest, ThroughTheProxyInATunnel) {
  HttpClient::Options options;
  options.proxies = ThroughTheProxy();
  HttpClient client(options);
  const FetchedPage page = client.Fetch(Page(u"AppTitle"));
  EXPECT_EQ(FateOf(page), PageFate::kArrived) << ReasonOf(page);
  EXPECT_TRUE(page.secure);
  EXPECT_EQ(page.via, kProxy);
  EXPECT_EQ(page.text, HttpClient().Fetch(Page(u"AppTitle")).text);
  const std::vector<std::string> proxied = Logged("tinyproxy.log");
  const auto logged = [&](const std::string& request) {
    return std::any_of(proxied.begin(), proxied.end(), [&](const std::string& line) {
      return line.find(request) != std::string::npos;
    });
  };
  EXPECT_TRUE(logged("GET http://www.kelvara.com/wiki/index.php?title=AppTitle HTTP/1.0"));
  EXPECT_TRUE(logged("CONNECT www.kelvara.com:443 HTTP/1.1"));
}

// In the tunnel, TLS refuses a certificate as on a direct connection; the
// proxy opens tunnels to the ports it allows only (443 and the test ports).
TEST(HttpsTest, WhatTheTunnelRefuses) {
  struct Case {
    int port;
    Status status;
  };
  const Case cases[] = {
      {8443, Status()},
      {8444, Status::Tls(TlsFailure::kSelfSigned)},
      {8445, Status::Tls(TlsFailure::kNameMismatch)},
      {8080, Status::ProxyRefused(403)},
  };
  Connector connector(ThroughTheProxy(), SocketTimeouts());
  for (const Case& c : cases) {
    Connector::Link link;
    const Status status = connector.Connect(kWiki, c.port, true, &link);
    EXPECT_EQ(status, c.status) << c.port << ": " << status.Reason();
    EXPECT_EQ(link.via, kProxy);
    if (!status.ok()) continue;
    const std::string request = HttpRequestBytes(kWiki, u"/");
    ASSERT_TRUE(link.connection->Send(request.data(), static_cast<int64_t>(request.size())).ok());
    char answer[512];
    std::string received;
    for (int64_t n; (n = link.connection->Recv(answer, sizeof answer)) > 0;) {
      received.append(answer, static_cast<size_t>(n));
    }
    EXPECT_TRUE(received.ends_with("\r\n\r\nok\n")) << received;
  }
}

}  // namespace
}  // namespace kelvara
