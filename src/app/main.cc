// kelvara-docs: builds the Kelvara command reference for a BlitzMax
// installation. It takes no options; arguments are ignored.

#include "app/build_driver.h"
#include "runtime/console.h"
#include "runtime/host.h"
#include "runtime/http_stream_factory.h"
#include "runtime/socket.h"
#include "runtime/stream.h"

int main() {
  kelvara::StartHost();
  kelvara::StartSocketLibrary();
  kelvara::InstallHttpStreamFactory();
  try {
    kelvara::RunBuild();
  } catch (const kelvara::TStreamException& failure) {
    kelvara::FailRun(failure.ToText());
  }
}
