#ifndef KELVARA_RUNTIME_CONSOLE_H_
#define KELVARA_RUNTIME_CONSOLE_H_

#include <cstdint>
#include <string>

#include "runtime/text.h"

namespace kelvara {

// The bytes of one console line: each 16-bit character encoded on its own as
// UTF-8 (a surrogate half as three bytes), then CR LF.
std::string ConsoleLineBytes(TextView text);

// Writes one line to standard output; a write that transfers nothing ends
// the run as an unhandled failure ("Error writing to stream").
void PrintLine(TextView text);

// Blocks for that many milliseconds; a negative value returns at once.
void Pause(int32_t milliseconds);

// Ends the process: exit code 0, or 1 when the run reported a problem. A
// report in a console window of the program's own stays until the user
// presses Enter (see closing_wait.h).
[[noreturn]] void EndRun();

// Ends the process after a failure nothing handled: the message on standard
// error, low 8 bits per character and no line end, then exit code -1.
[[noreturn]] void FailRun(TextView message);

// One line on standard error for a problem the run reports and survives;
// the run then ends with exit code 1.
void ReportProblem(const std::string& line);
// One line on standard error that helps the user but is no failure of the
// run (which folder was tried, say).
void ReportNote(const std::string& line);
bool ProblemsReported();

}  // namespace kelvara

#endif  // KELVARA_RUNTIME_CONSOLE_H_
