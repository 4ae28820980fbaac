// The Windows program's own proxy settings: the user's settings of
// Internet Options, then the environment. The test writes the user's
// settings, so it runs under Wine only, in the Wine prefix of its own that
// the namespace tests get (tests/windows/own-wine.sh); on Windows it would
// change the user's real settings.

#include <gtest/gtest.h>

#include "proxy/proxy_settings.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/wine.h"

namespace kelvara {
namespace {

constexpr wchar_t kConnections[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr wchar_t kValue[] = L"DefaultConnectionSettings";

// The value as Internet Options writes it: a header (its version 0x46, a
// change counter, the flags: 2 | 1, a static proxy as well as direct
// connections, as Internet Options sets them once a proxy is turned on),
// then the proxy, the bypass list and the configuration script's address,
// each as a length and its bytes.
std::vector<BYTE> ConnectionSettings(const std::string& proxy, const std::string& bypass) {
  std::vector<BYTE> value;
  auto put_word = [&](uint32_t word) {
    for (int i = 0; i < 4; ++i) value.push_back(static_cast<BYTE>(word >> (8 * i)));
  };
  auto put_text = [&](const std::string& text) {
    put_word(static_cast<uint32_t>(text.size()));
    value.insert(value.end(), text.begin(), text.end());
  };
  put_word(0x46);
  put_word(0);
  put_word(2 | 1);
  put_text(proxy);
  put_text(bypass);
  put_text("");
  return value;
}

// Sets the user's settings for the test, and puts back what was there.
class UserSettings {
 public:
  explicit UserSettings(const std::vector<BYTE>& value) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                        nullptr, &key_, nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;  // written() stays false
    }
    DWORD size = 0;
    if (RegQueryValueExW(key_, kValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
      old_.resize(size);
      had_ = RegQueryValueExW(key_, kValue, nullptr, nullptr, old_.data(), &size) == ERROR_SUCCESS;
    }
    written_ = RegSetValueExW(key_, kValue, 0, REG_BINARY, value.data(),
                              static_cast<DWORD>(value.size())) == ERROR_SUCCESS;
  }
  ~UserSettings() {
    if (key_ == nullptr) return;
    if (had_) {
      RegSetValueExW(key_, kValue, 0, REG_BINARY, old_.data(), static_cast<DWORD>(old_.size()));
    } else {
      RegDeleteValueW(key_, kValue);
    }
    RegCloseKey(key_);
  }
  bool written() const { return written_; }

 private:
  HKEY key_ = nullptr;
  std::vector<BYTE> old_;
  bool had_ = false;
  bool written_ = false;
};

// Sets an environment variable for the test, and puts back after it what
// was there: the earlier value, or no variable.
class Variable {
 public:
  Variable(const wchar_t* name, const wchar_t* value) : name_(name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);  // with its NUL
    if (size > 0) {
      std::wstring old(size, L'\0');
      const DWORD length = GetEnvironmentVariableW(name, old.data(), size);
      if (length < size) {
        old.resize(length);
        old_ = std::move(old);
      }
    }
    set_ = SetEnvironmentVariableW(name, value) != 0;
  }
  ~Variable() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

  bool set() const { return set_; }

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
  bool set_ = false;
};

TEST(WindowsProxySettingsTest, TheUsersStaticProxyThenTheEnvironment) {
  if (!testing::RunsUnderWine()) GTEST_SKIP() << "it would change the user's proxy settings";
  const UserSettings user(ConnectionSettings("http=web.corp:8080", "<local>;*.example"));
  ASSERT_TRUE(user.written());
  const Variable https(L"HTTPS_PROXY", L"http://env.corp:3129");
  ASSERT_TRUE(https.set());

  const UserProxyConfig config = ReadUserProxyConfig();
  EXPECT_EQ(config.proxy, "http=web.corp:8080");
  EXPECT_EQ(config.bypass, "<local>;*.example");

  const ProxySettings settings = ProxySettings::FromSystem();
  EXPECT_TRUE(settings.problems().empty());
  const ProxyServer* http = settings.ProxyFor(false, "www.kelvara.com", 80);
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(http->Printable(), "http://web.corp:8080");
  EXPECT_EQ(settings.ProxyFor(false, "intranet", 80), nullptr);
  EXPECT_EQ(settings.ProxyFor(false, "wiki.example", 80), nullptr);
  // No https= entry: HTTPS takes the environment's proxy (Windows finds
  // https_proxy in any case).
  const ProxyServer* secure = settings.ProxyFor(true, "www.kelvara.com", 443);
  ASSERT_NE(secure, nullptr);
  EXPECT_EQ(secure->Printable(), "http://env.corp:3129");
}

TEST(WindowsProxySettingsTest, WithoutUserSettingsTheEnvironmentAlone) {
  if (!testing::RunsUnderWine()) GTEST_SKIP() << "it would change the user's proxy settings";
  const UserSettings user(ConnectionSettings("", ""));
  ASSERT_TRUE(user.written());
  const Variable http(L"http_proxy", L"http://user:pass@env.corp:3128");
  const Variable no_proxy(L"no_proxy", L"localhost");
  ASSERT_TRUE(http.set() && no_proxy.set());
  const ProxySettings settings = ProxySettings::FromSystem();
  const ProxyServer* proxy = settings.ProxyFor(false, "www.kelvara.com", 80);
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->Printable(), "http://env.corp:3128");
  EXPECT_TRUE(proxy->HasCredentials());
  EXPECT_EQ(settings.ProxyFor(false, "localhost", 80), nullptr);
  EXPECT_EQ(settings.ProxyFor(true, "www.kelvara.com", 443), nullptr);
}

}  // namespace
}  // namespace kelvara
