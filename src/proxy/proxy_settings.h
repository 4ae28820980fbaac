#ifndef KELVARA_PROXY_PROXY_SETTINGS_H_
#define KELVARA_PROXY_PROXY_SETTINGS_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "platform/proxy_config.h"
#include "proxy/proxy_bypass.h"
#include "proxy/proxy_server.h"

namespace kelvara {

// The proxies of a run: one for plain HTTP and one for HTTPS (either may be
// none), each with the hosts that go without it. Read once when the run
// starts; a plain value after that, which threads may share to read.
//
// Where they come from, per scheme, the first that names a proxy:
//  1. the user's proxy settings of the system (Windows: Internet Options'
//     static proxy, "host:port" for every scheme or "http=host:port;https=host:port",
//     with its bypass list; automatic configuration, WPAD or a script, is
//     never run);
//  2. the environment, as curl reads it: plain HTTP from http_proxy (only
//     in lower case: a CGI program's HTTP_PROXY comes from the request's
//     "Proxy:" header), HTTPS from https_proxy or else HTTPS_PROXY, the
//     hosts that go direct from no_proxy or else NO_PROXY. A variable set
//     but empty means no proxy, and hides its upper-case form.
// An HTTPS request goes through its proxy in a CONNECT tunnel, so both
// schemes' proxies are reached over plain HTTP ("http://" proxies only).
class ProxySettings {
 public:
  // A setting that could not be taken: where it came from ("https_proxy",
  // "the user's proxy settings") and why. Its scheme has no proxy then;
  // going direct instead would pass by a proxy the user asked for, so the
  // run reports it and goes no further.
  struct Problem {
    std::string source;
    Status status;
  };

  // An environment variable's value, or none when it is not set.
  using Environment = std::function<std::optional<std::string>(const char* name)>;

  ProxySettings() = default;  // no proxy at all

  // The system's settings and the process's environment (platform/proxy_config.h).
  static ProxySettings FromSystem();
  // The same rules over settings given here.
  static ProxySettings Read(const UserProxyConfig& user, const Environment& environment);

  // The proxy for a request to `host` on `port`, over HTTPS when `secure`;
  // none for a direct connection. Lives as long as the settings.
  const ProxyServer* ProxyFor(bool secure, std::string_view host, int port) const;

  const std::vector<Problem>& problems() const { return problems_; }

  // The settings as messages and logs may show them, never a user or
  // password: "http: http://proxy.example:3128 (http_proxy), except
  // localhost,.internal (no_proxy); https: direct".
  std::string Printable() const;

 private:
  // One scheme's proxy, where it came from, and its bypass list.
  struct Route {
    std::optional<ProxyServer> proxy;
    std::string source;  // empty until a source has named the scheme's proxy
    Status status;       // why the source's setting could not be taken
    ProxyBypass bypass;
    std::string bypass_source;
  };

  void ReadUser(const UserProxyConfig& user);
  void ReadEnvironment(const Environment& environment);
  // The scheme's proxy is `setting` (empty: none), from `source`.
  void Decide(Route* route, std::string_view setting, std::string source);
  static std::string Printable(const Route& route);

  Route http_;
  Route https_;
  std::vector<Problem> problems_;
};

}  // namespace kelvara

#endif  // KELVARA_PROXY_PROXY_SETTINGS_H_
