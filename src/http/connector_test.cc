// The connector and the client through a proxy, over real sockets: a
// scripted server on loopback plays the proxy and records what it was sent.
// The wiki's names are those of tests/netns-hosts, so these tests run in a
// private network namespace (tests/in-netns.sh --hosts); the whole runs
// through a real proxy are the whole-program tests' (tests/network_test.py).

#include "http/connector.h"

#include <gtest/gtest.h>

#include <string>

#include "http/http_client.h"
#include "support/loopback.h"
#include "support/proxy_environment.h"
#include "support/script_server.h"

namespace kelvara {
namespace {

using testing::ProxySettingsFrom;

std::string Proxy(int port, const std::string& credentials = "") {
  return "http://" + credentials + "127.0.0.1:" + std::to_string(port);
}

// Plain HTTP through the proxy: the request names the absolute address and,
// with credentials, authorizes itself; otherwise it is the direct request.
// The wiki's name does not resolve here: only the proxy is ever contacted.
TEST(ConnectorTest, PlainHttpGoesThroughTheProxyWithTheWholeAddress) {
  struct Case {
    const char* what;
    std::string credentials;  // in the proxy's setting
    int wiki_port;
    std::string request;
  };
  const Case cases[] = {
      {"no credentials", "", 80,
       "GET http://no-such-host.invalid/wiki/index.php?title=A HTTP/1.0\r\n"
       "Host: no-such-host.invalid\r\n\r\n"},
      // "dXNlcjpwQHNz" is base64 of "user:p@ss", the password percent-decoded.
      {"credentials", "user:p%40ss@", 80,
       "GET http://no-such-host.invalid/wiki/index.php?title=A HTTP/1.0\r\n"
       "Host: no-such-host.invalid\r\nProxy-Authorization: Basic dXNlcjpwQHNz\r\n\r\n"},
      {"a port other than 80", "", 8080,
       "GET http://no-such-host.invalid:8080/wiki/index.php?title=A HTTP/1.0\r\n"
       "Host: no-such-host.invalid\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScriptServer proxy({{"HTTP/1.0 200 OK\r\n\r\nthrough the proxy\r\n"}});
    HttpClient::Options options;
    options.port = c.wiki_port;
    options.proxies = ProxySettingsFrom({{"http_proxy", Proxy(proxy.port(), c.credentials)}});
    HttpClient client(options);
    const FetchedPage page = client.Fetch(u"no-such-host.invalid/wiki/index.php?title=A");
    EXPECT_EQ(FateOf(page), PageFate::kArrived) << ReasonOf(page);
    EXPECT_EQ(page.text, "through the proxy");
    EXPECT_EQ(page.via, Proxy(proxy.port()));  // never the credentials
    EXPECT_EQ(proxy.Request(), c.request);
  }
}

// A proxy that will not open the tunnel ends the connect with its answer;
// the request it got is CONNECT with the server's authority.
TEST(ConnectorTest, AProxyThatRefusesTheTunnel) {
  struct Case {
    const char* what;
    std::string answer;
    Status status;
  };
  const Case cases[] = {
      {"credentials wanted",
       "HTTP/1.0 407 Proxy Authentication Required\r\n"
       "Proxy-Authenticate: Basic realm=\"proxy\"\r\n\r\n<html>log in</html>",
       Status::ProxyRefused(407)},
      {"forbidden", "HTTP/1.1 403 Forbidden\r\n\r\n", Status::ProxyRefused(403)},
      {"the server unreachable", "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n",
       Status::ProxyRefused(502)},
      {"closed after the refusal's status line", "HTTP/1.1 403 Forbidden\r\n",
       Status::ProxyRefused(403)},
      {"not an HTTP answer", "SSH-2.0-OpenSSH\r\n\r\n", Status::ProxyRefused(0)},
      {"closed before a 200's head ended", "HTTP/1.1 200 Connection established\r\n",
       Status::Socket(SocketFailure::kNone)},
      {"closed at once", "", Status::Socket(SocketFailure::kNone)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScriptServer proxy({{c.answer}});
    Connector connector(ProxySettingsFrom({{"https_proxy", Proxy(proxy.port(), "user:secret@")},
                                           {"http_proxy", ""}}),
                        SocketTimeouts());
    Connector::Link link;
    const Status status = connector.Connect(u"no-such-host.invalid", 443, true, &link);
    EXPECT_EQ(status, c.status) << status.Reason();
    EXPECT_EQ(link.connection, nullptr);
    ASSERT_NE(link.proxy, nullptr);
    EXPECT_FALSE(link.forwarding);
    EXPECT_EQ(link.via, Proxy(proxy.port()));
    // "dXNlcjpzZWNyZXQ=" is base64 of "user:secret".
    EXPECT_EQ(proxy.Request(),
              "CONNECT no-such-host.invalid:443 HTTP/1.1\r\nHost: no-such-host.invalid:443\r\n"
              "Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n\r\n");
  }
}

// Where each request goes, and what a failed one says about the way it
// went: the proxy named for messages, or the setting that could not be
// taken, which stops every connect, direct ones too.
TEST(ConnectorTest, WhichWayAndWhyNot) {
  testing::ScriptServer wiki({{"HTTP/1.0 200 OK\r\n\r\n"}});
  const std::string closed = Proxy(testing::FreeLoopbackPort());
  struct Case {
    const char* what;
    testing::ProxyVariables variables;
    bool secure;
    Status status;
    std::string via;
  };
  const Case cases[] = {
      {"no proxy", {}, false, Status(), ""},
      {"no_proxy names the host",
       {{"http_proxy", closed}, {"no_proxy", "localhost,.kelvara.com"}},
       false,
       Status(),
       ""},
      {"a proxy that is not there",
       {{"http_proxy", closed}},
       false,
       Status::Socket(SocketFailure::kRefused),
       closed},
      {"a proxy whose name does not resolve",
       {{"https_proxy", "proxy.invalid:3128"}},
       true,
       Status::NoAddress(),
       "http://proxy.invalid:3128"},
      {"an HTTPS proxy setting that cannot be used, for plain HTTP",
       {{"https_proxy", "socks5://127.0.0.1:1080"}},
       false,
       Status::Proxy(ProxyFailure::kScheme),
       "https_proxy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Connector connector(ProxySettingsFrom(c.variables), SocketTimeouts());
    Connector::Link link;
    const Status status =
        connector.Connect(u"www.kelvara.com", c.secure ? 443 : wiki.port(), c.secure, &link);
    EXPECT_EQ(status, c.status) << status.Reason();
    EXPECT_EQ(link.connection != nullptr, status.ok());
    EXPECT_EQ(link.via, c.via);
  }
}

}  // namespace
}  // namespace kelvara
