/*
 * Gives an empty user configuration and looks up environment variables with getenv, copying the
 * value into a string.
 */
#include "platform/proxy_config.h"

#include <cstdlib>

namespace kelvara {

UserProxyConfig ReadUserProxyConfig() { return UserProxyConfig(); }

std::optional<std::string> ReadEnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace kelvara
