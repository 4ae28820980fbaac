// kelvara-docs: builds the Kelvara command reference for a BlitzMax
// installation. It takes no options; arguments are ignored.

#include "app/build_driver.h"
#include "runtime/host.h"

int main() {
  kelvara::StartHost();
  kelvara::RunBuild();
}
