#ifndef KELVARA_PLATFORM_PROXY_CONFIG_H_
#define KELVARA_PLATFORM_PROXY_CONFIG_H_

// Where the system keeps a user's proxy settings, read as text
// (proxy_config_posix.cc, proxy_config_win32.cc); which of them count, and
// what they mean, is proxy/proxy_settings.h's. Both calls read the process's
// settings as they are when called: read them once, at the start of a run.

#include <optional>
#include <string>

namespace kelvara {

// The user's own proxy settings of the system, on Windows those of Internet
// Options (WinHttpGetIEProxyConfigForCurrentUser); POSIX has none. Texts in
// UTF-8, as the system gives them.
struct UserProxyConfig {
  // "host:port" for every scheme, or per scheme "http=host:port;https=host:port";
  // empty when no proxy is set.
  std::string proxy;
  // The hosts reached without the proxy: "*.example.com;10.*;<local>".
  // Automatic configuration (WPAD, or a script's address) is never run:
  // only the static proxy counts.
  std::string bypass;
};
UserProxyConfig ReadUserProxyConfig();

// The value of the environment variable `name` in UTF-8; none when it is
// not set (set but empty is the empty text). Names are exact on POSIX and
// match in any case on Windows, where the system compares them so.
std::optional<std::string> ReadEnvironmentVariable(const char* name);

}  // namespace kelvara

#endif  // KELVARA_PLATFORM_PROXY_CONFIG_H_
