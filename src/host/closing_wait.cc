/*
 * Splits the wait into a pure decision and the platform calls that feed it, so the decision can be
 * checked with plain values.
 */
#include "host/closing_wait.h"

#include "host/console.h"
#include "platform/platform.h"

namespace kelvara {

bool WaitsBeforeClosing(int exit_status, bool owns_console_alone, bool input_is_console) {
  return exit_status == 1 && owns_console_alone && input_is_console;
}

void WaitBeforeClosingIfAlone(int exit_status) {
  if (!WaitsBeforeClosing(exit_status, platform::OwnsConsoleAlone(), platform::InputIsTerminal())) {
    return;
  }
  WriteStandardError("Press Enter to close this window.\n");
  char byte;
  // Anything typed before the line end is read and dropped.
  while (platform::ReadInputByte(&byte) && byte != '\n') {
  }
}

}  // namespace kelvara
