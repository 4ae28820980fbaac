#ifndef KELVARA_TESTS_SUPPORT_PROXY_ENVIRONMENT_H_
#define KELVARA_TESTS_SUPPORT_PROXY_ENVIRONMENT_H_

// Proxy settings read from an environment the test makes up, not the
// process's own.

#include <map>
#include <optional>
#include <string>

#include "proxy/proxy_settings.h"

namespace kelvara::testing {

using ProxyVariables = std::map<std::string, std::string>;

// The settings of an environment that holds just `variables`, with the
// user's settings `user`.
inline ProxySettings ProxySettingsFrom(const ProxyVariables& variables,
                                       const UserProxyConfig& user = {}) {
  return ProxySettings::Read(user, [&](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  });
}

}  // namespace kelvara::testing

#endif  // KELVARA_TESTS_SUPPORT_PROXY_ENVIRONMENT_H_
