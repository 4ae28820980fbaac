#include "proxy/proxy_settings.h"

#include <gtest/gtest.h>

#include "support/proxy_environment.h"

namespace kelvara {
namespace {

using Variables = testing::ProxyVariables;
using testing::ProxySettingsFrom;

// "http://host:port" of the proxy for a request, or "direct".
std::string Route(const ProxySettings& settings, bool secure, const std::string& host,
                  int port = 0) {
  if (port == 0) port = secure ? 443 : 80;
  const ProxyServer* proxy = settings.ProxyFor(secure, host, port);
  return proxy ? proxy->Printable() : "direct";
}

// Which variables count, as curl reads them.
TEST(ProxySettingsTest, TheEnvironmentAsCurlReadsIt) {
  struct Case {
    const char* what;
    Variables variables;
    std::string http;   // the route of http://wiki.example/
    std::string https;  // the route of https://wiki.example/
  };
  const Case cases[] = {
      {"nothing set", {}, "direct", "direct"},
      {"lower case",
       {{"http_proxy", "http://p1:3128"}, {"https_proxy", "http://p2:3129"}},
       "http://p1:3128",
       "http://p2:3129"},
      {"HTTP_PROXY is never read (a CGI program's comes from a request)",
       {{"HTTP_PROXY", "http://evil:80"}},
       "direct",
       "direct"},
      {"HTTPS_PROXY when https_proxy is not set",
       {{"HTTPS_PROXY", "http://p2:3129"}},
       "direct",
       "http://p2:3129"},
      {"https_proxy wins over HTTPS_PROXY",
       {{"https_proxy", "http://p2:3129"}, {"HTTPS_PROXY", "http://other:1"}},
       "direct",
       "http://p2:3129"},
      {"https_proxy set but empty: no proxy, HTTPS_PROXY hidden",
       {{"https_proxy", ""}, {"HTTPS_PROXY", "http://other:1"}},
       "direct",
       "direct"},
      {"http_proxy does not serve HTTPS",
       {{"http_proxy", "http://p1:3128"}},
       "http://p1:3128",
       "direct"},
      {"all_proxy is not read",
       {{"all_proxy", "http://p3:1"}, {"ALL_PROXY", "http://p3:1"}},
       "direct",
       "direct"},
      {"no_proxy bypasses both",
       {{"http_proxy", "http://p1:3128"},
        {"https_proxy", "http://p2:3129"},
        {"no_proxy", "localhost,.example"}},
       "direct",
       "direct"},
      {"NO_PROXY when no_proxy is not set",
       {{"http_proxy", "http://p1:3128"}, {"NO_PROXY", "wiki.example"}},
       "direct",
       "direct"},
      {"no_proxy wins over NO_PROXY",
       {{"http_proxy", "http://p1:3128"}, {"no_proxy", "other.example"}, {"NO_PROXY", "*"}},
       "http://p1:3128",
       "direct"},
      {"no_proxy for another host",
       {{"http_proxy", "p1"}, {"no_proxy", "localhost"}},
       "http://p1:1080",
       "direct"},
  };
  for (const Case& c : cases) {
    const ProxySettings settings = ProxySettingsFrom(c.variables);
    EXPECT_EQ(Route(settings, false, "wiki.example"), c.http) << c.what;
    EXPECT_EQ(Route(settings, true, "wiki.example"), c.https) << c.what;
    EXPECT_TRUE(settings.problems().empty()) << c.what;
  }
}

// Windows: the user's static proxy, for every scheme or per scheme, with
// its bypass list; where it names no proxy for a scheme, the environment.
TEST(ProxySettingsTest, TheUsersSettingsThenTheEnvironment) {
  struct Case {
    const char* what;
    UserProxyConfig user;
    Variables variables;
    std::string http;
    std::string https;
    std::string http_intranet;  // the route of http://intranet/
  };
  const Case cases[] = {
      {"one proxy for every scheme",
       {"proxy.corp:8080", "<local>"},
       {},
       "http://proxy.corp:8080",
       "http://proxy.corp:8080",
       "direct"},
      {"per scheme",
       {"http=web.corp:80;https=secure.corp:8443", ""},
       {},
       "http://web.corp:80",
       "http://secure.corp:8443",
       "http://web.corp:80"},
      {"per scheme, with schemes and blanks",
       {"http=http://web.corp:80 ; socks=s.corp:1080", ""},
       {},
       "http://web.corp:80",
       "direct",
       "http://web.corp:80"},
      {"the user's settings win over the environment",
       {"proxy.corp:8080", ""},
       {{"http_proxy", "http://env:1"}, {"https_proxy", "http://env:2"}},
       "http://proxy.corp:8080",
       "http://proxy.corp:8080",
       "http://proxy.corp:8080"},
      {"the environment fills a scheme the user's settings leave out",
       {"http=web.corp:80", ""},
       {{"https_proxy", "http://env:2"}, {"no_proxy", "wiki.example"}},
       "http://web.corp:80",
       "direct",
       "http://web.corp:80"},
      {"no_proxy is not the user's bypass list",
       {"proxy.corp:8080", "intranet"},
       {{"no_proxy", "wiki.example"}},
       "http://proxy.corp:8080",
       "http://proxy.corp:8080",
       "direct"},
  };
  for (const Case& c : cases) {
    const ProxySettings settings = ProxySettingsFrom(c.variables, c.user);
    EXPECT_EQ(Route(settings, false, "wiki.example"), c.http) << c.what;
    EXPECT_EQ(Route(settings, true, "wiki.example"), c.https) << c.what;
    EXPECT_EQ(Route(settings, false, "intranet"), c.http_intranet) << c.what;
  }
}

TEST(ProxySettingsTest, ASettingThatCannotBeTakenIsAProblemNotADirectRoute) {
  const ProxySettings settings =
      ProxySettingsFrom({{"http_proxy", "socks5://p:1080"}, {"https_proxy", "http://p:99999"}});
  ASSERT_EQ(settings.problems().size(), 2u);
  EXPECT_EQ(settings.problems()[0].source, "http_proxy");
  EXPECT_EQ(settings.problems()[0].status, Status::Proxy(ProxyFailure::kScheme));
  EXPECT_EQ(settings.problems()[1].source, "https_proxy");
  EXPECT_EQ(settings.problems()[1].status, Status::Proxy(ProxyFailure::kPort));
  EXPECT_EQ(settings.ProxyFor(false, "wiki.example", 80), nullptr);
  EXPECT_EQ(
      settings.Printable(),
      "http: none, http_proxy not taken (only http:// proxies are supported); "
      "https: none, https_proxy not taken (the proxy's port is not a number from 1 to 65535)");

  const ProxySettings user =
      ProxySettingsFrom({{"http_proxy", "http://env:1"}}, {"http=ftp://x:1", ""});
  ASSERT_EQ(user.problems().size(), 1u);
  EXPECT_EQ(user.problems()[0].source, "the user's proxy settings");
  EXPECT_EQ(user.ProxyFor(false, "wiki.example", 80), nullptr);  // no fallback to the environment
}

// The printable form names each proxy and its source, never a user or a
// password, whether clear, percent-encoded or as the header's base64.
TEST(ProxySettingsTest, ThePrintableFormShowsNoCredentials) {
  const ProxySettings settings =
      ProxySettingsFrom({{"http_proxy", "http://alice:s3cr%21t@proxy.example:3128"},
                         {"HTTPS_PROXY", "http://bob:hunter2@[::1]:3129/"},
                         {"no_proxy", "localhost,.internal"}});
  EXPECT_EQ(settings.Printable(),
            "http: http://proxy.example:3128 (http_proxy), except localhost,.internal (no_proxy); "
            "https: http://[::1]:3129 (HTTPS_PROXY), except localhost,.internal (no_proxy)");
  for (const char* secret : {"alice", "s3cr", "bob", "hunter2", "YWxpY2", "Ym9i"}) {
    EXPECT_EQ(settings.Printable().find(secret), std::string::npos) << secret;
  }
  // The credentials are there, for the header.
  EXPECT_EQ(settings.ProxyFor(false, "wiki.example", 80)->Authorization(),
            "Basic " + Base64("alice:s3cr!t"));
  EXPECT_EQ(settings.ProxyFor(true, "wiki.example", 443)->Authorization(),
            "Basic " + Base64("bob:hunter2"));
  EXPECT_EQ(ProxySettings().Printable(), "http: direct; https: direct");
}

// The system's own settings: the platform reads the process's environment
// (every system running the tests has PATH, and none has this name).
TEST(ProxySettingsTest, ThePlatformReadsTheProcesssEnvironment) {
  EXPECT_TRUE(ReadEnvironmentVariable("PATH").has_value());
  EXPECT_FALSE(ReadEnvironmentVariable("KELVARA_NO_SUCH_VARIABLE_FOR_TESTS").has_value());
}

}  // namespace
}  // namespace kelvara
