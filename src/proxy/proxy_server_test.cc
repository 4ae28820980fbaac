#include "proxy/proxy_server.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kelvara {
namespace {

TEST(ProxyServerTest, ReadsASettingAsCurlDoes) {
  struct Case {
    std::string setting;
    std::string host;
    int port;
    std::string authorization;
  };
  const Case cases[] = {
      {"http://proxy.example:3128", "proxy.example", 3128, ""},
      {"HTTP://Proxy.Example:3128/", "Proxy.Example", 3128, ""},
      {"proxy.example:8080", "proxy.example", 8080, ""},
      {"proxy.example", "proxy.example", 1080, ""},  // curl's default port
      {"http://proxy.example/", "proxy.example", 1080, ""},
      {"http://proxy.example:/", "proxy.example", 1080, ""},
      {"http://10.0.0.1:3128", "10.0.0.1", 3128, ""},
      {"http://[2001:db8::1]:3128", "2001:db8::1", 3128, ""},
      {"http://[::1]", "::1", 1080, ""},
      {"http://proxy.example:3128/some/path?x#y", "proxy.example", 3128, ""},
      // user:password, percent-decoded, as Basic credentials.
      {"http://Aladdin:open%20sesame@proxy.example:3128", "proxy.example", 3128,
       "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
      {"http://user%40corp:p%3Ass%25@proxy.example", "proxy.example", 1080,
       "Basic " + Base64("user@corp:p:ss%")},
      {"http://user@proxy.example", "proxy.example", 1080, "Basic " + Base64("user:")},
      {"http://user:@proxy.example", "proxy.example", 1080, "Basic " + Base64("user:")},
      {"http://user:pa:ss@proxy.example", "proxy.example", 1080, "Basic " + Base64("user:pa:ss")},
      {"http://user:p@ss@proxy.example", "proxy.example", 1080, "Basic " + Base64("user:p@ss")},
      {"http://:secret@proxy.example", "proxy.example", 1080, "Basic " + Base64(":secret")},
  };
  for (const Case& c : cases) {
    ProxyServer proxy;
    const Status status = ProxyServer::Parse(c.setting, &proxy);
    ASSERT_TRUE(status.ok()) << c.setting << ": " << status.Reason();
    EXPECT_EQ(proxy.host(), c.host) << c.setting;
    EXPECT_EQ(proxy.port(), c.port) << c.setting;
    EXPECT_EQ(proxy.Authorization(), c.authorization) << c.setting;
    EXPECT_EQ(proxy.HasCredentials(), !c.authorization.empty()) << c.setting;
  }
}

TEST(ProxyServerTest, RefusesWhatItCannotUse) {
  struct Case {
    std::string setting;
    ProxyFailure failure;
  };
  const Case cases[] = {
      {"https://proxy.example:3128", ProxyFailure::kScheme},
      {"socks5://proxy.example:1080", ProxyFailure::kScheme},
      {"socks5h://proxy.example", ProxyFailure::kScheme},
      {"ftp://proxy.example", ProxyFailure::kScheme},
      {"", ProxyFailure::kHost},
      {"http://", ProxyFailure::kHost},
      {"http://:3128", ProxyFailure::kHost},
      {"http://user:pw@", ProxyFailure::kHost},
      {"http://prox y.example", ProxyFailure::kHost},
      {"http://[proxy.example]:3128", ProxyFailure::kHost},
      {"http://[2001:db8::1:3128", ProxyFailure::kHost},
      {"http://2001:db8::1", ProxyFailure::kPort},  // IPv6 needs its brackets
      {"http://proxy.example:0", ProxyFailure::kPort},
      {"http://proxy.example:65536", ProxyFailure::kPort},
      {"http://proxy.example:31x8", ProxyFailure::kPort},
      {"http://proxy.example:-1", ProxyFailure::kPort},
      {"http://us%er:pw@proxy.example", ProxyFailure::kEncoding},
      {"http://user:pw%4@proxy.example", ProxyFailure::kEncoding},
  };
  for (const Case& c : cases) {
    ProxyServer proxy;
    ASSERT_TRUE(ProxyServer::Parse("http://kept.example:1", &proxy).ok());
    EXPECT_EQ(ProxyServer::Parse(c.setting, &proxy), Status::Proxy(c.failure)) << c.setting;
    EXPECT_EQ(proxy.host(), "kept.example") << c.setting;  // untouched
  }
}

// The password, in clear or as its base64, shows nowhere but in the
// header's value: not in the printable form, nor where the proxy is
// streamed (as a message or a test's failure would).
TEST(ProxyServerTest, ItsPrintableFormHasNoCredentials) {
  ProxyServer proxy;
  ASSERT_TRUE(ProxyServer::Parse("http://alice:s3cr%21t@[2001:db8::1]:3128/", &proxy).ok());
  std::ostringstream streamed;
  streamed << proxy;
  for (const std::string& shown : {proxy.Printable(), streamed.str(), proxy.Authority()}) {
    EXPECT_EQ(shown.find("alice"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("s3cr"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(Base64("alice:s3cr!t")), std::string::npos) << shown;
  }
  EXPECT_EQ(proxy.Printable(), "http://[2001:db8::1]:3128");
  EXPECT_EQ(streamed.str(), "http://[2001:db8::1]:3128");
  EXPECT_EQ(proxy.Authority(), "[2001:db8::1]:3128");
  EXPECT_EQ(proxy.Authorization(), "Basic " + Base64("alice:s3cr!t"));
}

TEST(ProxyServerTest, Base64OfEveryLengthAndByte) {
  // RFC 4648's test vectors, and bytes above 127.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\x80", "//6A"},
  };
  for (const auto& [bytes, encoded] : cases) EXPECT_EQ(Base64(bytes), encoded) << bytes;
}

}  // namespace
}  // namespace kelvara
