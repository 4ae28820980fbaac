#include "proxy/proxy_bypass.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// One row of either table. The rows are filled by position, so a change to the order of the fields
// changes the meaning of each row.
struct Case {
  std::string list;
  std::string host;
  int port;
  // True when the request is expected to go without the proxy.
  bool direct;
};

TEST(ProxyBypassTest, NoProxyMatchesAsCurlDoes) {
  const Case cases[] = {
      // Names and the names under them, in any case.
      {"example.com", "example.com", 80, true},
      {"example.com", "www.example.com", 80, true},
      {"example.com", "a.b.example.com", 443, true},
      {"example.com", "badexample.com", 80, false},
      {"example.com", "example.com.evil", 80, false},
      {"www.example.com", "example.com", 80, false},
      {".example.com", "example.com", 80, true},
      {".example.com", "www.example.com", 80, true},
      {"example.com.", "www.example.com", 80, true},
      {"example.com", "www.example.com.", 80, true},
      {"EXAMPLE.com", "Www.Example.COM", 80, true},
      {".", "example.com", 80, false},
      // A list: commas, blanks around them.
      {"localhost,internal.test", "wiki.internal.test", 80, true},
      {" localhost , internal.test ", "wiki.internal.test", 80, true},
      {"localhost,,internal.test", "localhost", 80, true},
      {"localhost,internal.test", "wiki.example", 80, false},
      {"", "wiki.example", 80, false},
      // "*" alone is every host; within a list it is no name.
      {"*", "wiki.example", 80, true},
      {" * ", "10.0.0.1", 443, true},
      {"*,localhost", "wiki.example", 80, false},
      {"*.example.com", "www.example.com", 80, false},
      // Ports.
      {"example.com:8080", "example.com", 8080, true},
      {"example.com:8080", "example.com", 80, false},
      {"example.com:443", "www.example.com", 443, true},
      {"10.0.0.1:443", "10.0.0.1", 443, true},
      {"10.0.0.1:443", "10.0.0.1", 80, false},
      {"[::1]:80", "::1", 80, true},
      {"[::1]:80", "::1", 443, false},
      // Addresses and networks, for hosts written as addresses.
      {"127.0.0.1", "127.0.0.1", 80, true},
      {"127.0.0.1", "127.0.0.2", 80, false},
      {"127.0.0.1", "localhost", 80, false},  // never looked up
      {"localhost", "127.0.0.1", 80, false},
      {"10.0.0.0/8", "10.200.3.4", 80, true},
      {"10.0.0.0/8", "11.0.0.1", 80, false},
      {"192.168.1.0/24", "192.168.1.77", 80, true},
      {"192.168.1.0/x", "192.168.1.0", 80, false},
      {"::1", "::1", 80, true},
      {"::1", "[::1]", 80, true},
      {"[::1]", "::1", 80, true},
      {"2001:db8::/32", "2001:db8:1::5", 80, true},
      {"2001:db8::/32", "[2001:db9::5]", 80, false},
      {"0:0:0:0:0:0:0:1", "::1", 80, true},
      {"::1", "127.0.0.1", 80, false},
  };
  for (const Case& c : cases) {
    // A failed EXPECT lets the loop go on, so one run reports each wrong row; the text streamed
    // after it tells which row it was.
    EXPECT_EQ(ProxyBypass::FromNoProxy(c.list).Matches(c.host, c.port), c.direct)
        << "no_proxy=\"" << c.list << "\", " << c.host << ":" << c.port;
  }
}

TEST(ProxyBypassTest, WindowsListMatchesItsPatterns) {
  const Case cases[] = {
      {"<local>", "intranet", 80, true},
      {"<local>", "localhost", 80, true},
      {"<local>", "wiki.example", 80, false},
      {"<local>", "::1", 80, false},  // an address is no name
      {"<local>", "10.0.0.1", 80, false},
      {"*.example.com", "www.example.com", 80, true},
      {"*.example.com", "example.com", 80, false},
      {"*example.com", "example.com", 80, true},
      {"*.EXAMPLE.com", "Www.Example.Com", 80, true},
      {"10.*", "10.1.2.3", 80, true},
      {"10.*", "110.1.2.3", 80, false},
      {"192.168.*.*", "192.168.7.8", 443, true},
      {"wiki.example", "wiki.example", 443, true},
      {"wiki.example", "www.wiki.example", 443, false},
      {"w*i.ex*le", "wiki.example", 80, true},
      {"*", "anything.at.all", 80, true},
      {"http://wiki.example", "wiki.example", 80, true},
      {"wiki.example:8080", "wiki.example", 8080, true},
      {"wiki.example:8080", "wiki.example", 80, false},
      {"[::1]", "::1", 80, true},
      {"a.example;b.example; <local>", "b.example", 80, true},
      {"a.example;b.example; <local>", "host", 80, true},
      {"a.example;b.example; <local>", "c.example", 80, false},
      {"", "wiki.example", 80, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProxyBypass::FromWindowsList(c.list).Matches(c.host, c.port), c.direct)
        << "bypass \"" << c.list << "\", " << c.host << ":" << c.port;
  }
}

}  // namespace
}  // namespace kelvara
