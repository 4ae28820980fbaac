#ifndef KELVARA_HOST_CLOSING_WAIT_H_
#define KELVARA_HOST_CLOSING_WAIT_H_

namespace kelvara {

// Whether the run waits for Enter before the process ends. A console window
// that belongs to the program alone (Explorer made it for a double-click)
// closes with the process, and with it the report of a run that ended with
// problems. The run waits only then: with exit status 1, the console its
// own, and a console to read Enter from. A run started from a shell, from a
// script or with redirected input never waits.
bool WaitsBeforeClosing(int exit_status, bool owns_console_alone, bool input_is_console);

// Asks the platform for the two facts and, when the run waits, says so on
// standard error ("Press Enter to close this window.") and reads up to a
// line end or the end of input.
void WaitBeforeClosingIfAlone(int exit_status);

}  // namespace kelvara

#endif  // KELVARA_HOST_CLOSING_WAIT_H_
