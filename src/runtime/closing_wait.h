#ifndef KELVARA_RUNTIME_CLOSING_WAIT_H_
#define KELVARA_RUNTIME_CLOSING_WAIT_H_

namespace kelvara {

// Whether the run waits for Enter before the process ends. A console window
// that belongs to the program alone (Explorer made it for a double-click)
// closes with the process, and with it the report of a run that ended with
// problems. The run waits only then: with exit status 1, the console its
// own, and a console to read Enter from. A run started from a shell, from a
// script or with redirected input never waits.
bool WaitsBeforeClosing(int exit_status, bool owns_console_alone, bool input_is_console);

}  // namespace kelvara

#endif  // KELVARA_RUNTIME_CLOSING_WAIT_H_
