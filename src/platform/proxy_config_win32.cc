#include "platform/proxy_config.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h first: winhttp.h needs what it declares.
// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <string_view>

#include "base/native_text.h"

namespace kelvara {
namespace {

std::string Utf8(std::wstring_view wide) { return Utf8FromText(Text(wide.begin(), wide.end())); }

// A text WinHTTP allocated, in UTF-8, and freed.
std::string TakeGlobal(LPWSTR text) {
  if (text == nullptr) return std::string();
  std::string utf8 = Utf8(text);
  static_cast<void>(GlobalFree(text));  // a free that fails leaves memory, nothing more
  return utf8;
}

}  // namespace

UserProxyConfig ReadUserProxyConfig() {
  UserProxyConfig config;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&settings)) return config;
  config.proxy = TakeGlobal(settings.lpszProxy);
  config.bypass = TakeGlobal(settings.lpszProxyBypass);
  static_cast<void>(TakeGlobal(settings.lpszAutoConfigUrl));  // freed: a script is never run
  return config;
}

std::optional<std::string> ReadEnvironmentVariable(const char* name) {
  const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) return Utf8(std::wstring_view(value.data(), length));
    value.resize(length);  // the size it needs, with its terminating zero
  }
}

}  // namespace kelvara
