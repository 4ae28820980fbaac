// kelvara-docs: builds the Kelvara command reference for a BlitzMax
// installation. It takes no options; arguments are ignored.

#include "app/build_driver.h"
#include "host/closing_wait.h"
#include "host/console.h"
#include "host/host.h"
#include "http/http_client.h"
#include "http/http_stream_factory.h"
#include "io/stream.h"
#include "proxy/proxy_settings.h"
#include "transport/socket.h"

int main() {
  kelvara::StartHost();
  kelvara::StartSocketLibrary();
  kelvara::HttpClient::Options options;
  options.proxies = kelvara::ProxySettings::FromSystem();
  kelvara::HttpClient http(options);
  const kelvara::THTTPStreamFactory http_streams(http);
  try {
    const int status = kelvara::RunBuild(kelvara::ConsoleDriverHost(), http);
    kelvara::WaitBeforeClosingIfAlone(status);
    return status;
  } catch (const kelvara::TStreamException& failure) {
    kelvara::FailRun(failure.ToText());
  }
}
