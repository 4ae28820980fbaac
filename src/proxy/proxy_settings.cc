#include "proxy/proxy_settings.h"

#include "base/text.h"

namespace kelvara {
namespace {

constexpr char kUserSettings[] = "the user's proxy settings";

// The first of the variables `names` that is set, and its name.
std::optional<std::string> FirstSet(const ProxySettings::Environment& environment,
                                    std::initializer_list<const char*> names, std::string* name) {
  for (const char* candidate : names) {
    std::optional<std::string> value = environment(candidate);
    if (value) {
      *name = candidate;
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

ProxySettings ProxySettings::FromSystem() {
  return Read(ReadUserProxyConfig(), ReadEnvironmentVariable);
}

ProxySettings ProxySettings::Read(const UserProxyConfig& user, const Environment& environment) {
  ProxySettings settings;
  settings.ReadUser(user);
  settings.ReadEnvironment(environment);
  return settings;
}

// "host:port" is every scheme's proxy; "http=host:port;https=host:port"
// names them one by one (other schemes', such as "socks=", do not count).
// The first entry for a scheme is its proxy.
void ProxySettings::ReadUser(const UserProxyConfig& user) {
  std::optional<std::string_view> every;
  std::optional<std::string_view> http;
  std::optional<std::string_view> https;
  for (const std::string_view entry : SplitOn(user.proxy, "; \t\r\n")) {
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      if (!every) every = entry;
      continue;
    }
    const std::string_view scheme = entry.substr(0, equals);
    if (EqualIgnoringCase(scheme, "http") && !http) http = entry.substr(equals + 1);
    if (EqualIgnoringCase(scheme, "https") && !https) https = entry.substr(equals + 1);
  }
  const ProxyBypass bypass = ProxyBypass::FromWindowsList(user.bypass);
  for (auto [route, setting] :
       {std::pair{&http_, http ? http : every}, std::pair{&https_, https ? https : every}}) {
    if (!setting) continue;
    Decide(route, *setting, kUserSettings);
    route->bypass = bypass;
    route->bypass_source = kUserSettings;
  }
}

void ProxySettings::ReadEnvironment(const Environment& environment) {
  std::string no_proxy_name;
  const std::optional<std::string> no_proxy =
      FirstSet(environment, {"no_proxy", "NO_PROXY"}, &no_proxy_name);
  std::string name;
  if (http_.source.empty()) {
    // Never HTTP_PROXY: a CGI program gets that from a request's "Proxy:"
    // header.
    if (const std::optional<std::string> value = FirstSet(environment, {"http_proxy"}, &name)) {
      Decide(&http_, *value, name);
    }
  }
  if (https_.source.empty()) {
    if (const std::optional<std::string> value =
            FirstSet(environment, {"https_proxy", "HTTPS_PROXY"}, &name)) {
      Decide(&https_, *value, name);
    }
  }
  for (Route* route : {&http_, &https_}) {
    if (!no_proxy || route->source.empty() || route->source == kUserSettings) continue;
    route->bypass = ProxyBypass::FromNoProxy(*no_proxy);
    route->bypass_source = no_proxy_name;
  }
}

void ProxySettings::Decide(Route* route, std::string_view setting, std::string source) {
  route->source = std::move(source);
  if (setting.empty()) return;  // set to nothing: no proxy
  ProxyServer proxy;
  route->status = ProxyServer::Parse(setting, &proxy);
  if (route->status.ok()) {
    route->proxy = proxy;
  } else {
    problems_.push_back(Problem{route->source, route->status});
  }
}

const ProxyServer* ProxySettings::ProxyFor(bool secure, std::string_view host, int port) const {
  const Route& route = secure ? https_ : http_;
  if (!route.proxy || route.bypass.Matches(host, port)) return nullptr;
  return &*route.proxy;
}

std::string ProxySettings::Printable() const {
  return "http: " + Printable(http_) + "; https: " + Printable(https_);
}

std::string ProxySettings::Printable(const Route& route) {
  if (!route.status.ok())
    return "none, " + route.source + " not taken (" + route.status.Reason() + ")";
  if (!route.proxy) return "direct";
  std::string text = route.proxy->Printable() + " (" + route.source + ")";
  if (!route.bypass.text().empty()) {
    text += ", except " + route.bypass.text() + " (" + route.bypass_source + ")";
  }
  return text;
}

}  // namespace kelvara
