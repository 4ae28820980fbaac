#ifndef KELVARA_HOST_CONSOLE_H_
#define KELVARA_HOST_CONSOLE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"

namespace kelvara {

// The bytes of one console line: each 16-bit character encoded on its own as
// UTF-8 (a surrogate half as three bytes), then CR LF.
std::string ConsoleLineBytes(TextView text);

// Writes one line to standard output; a write that transfers nothing raises
// TStreamWriteException, which nothing handles: it ends the run.
void PrintLine(TextView text);

// Blocks for that many milliseconds; a negative value returns at once.
void Pause(int32_t milliseconds);

// Ends the process after a failure nothing handled: the message on standard
// error, low 8 bits per character and no line end, then exit code -1.
[[noreturn]] void FailRun(TextView message);

// Writes `bytes` to standard error as they are. A write that fails is let
// go: standard error is where the tool says what failed, so nothing is left
// to say it on.
void WriteStandardError(std::string_view bytes);

// One line on standard error, "kelvara-docs: " + `line`: a hint for the
// user, or (through Problems) a problem of the run.
void ReportNote(const std::string& line);

// The problems a run reports and survives: each is one line on standard
// error, and any of them makes the run end with exit status 1.
class Problems {
 public:
  void Report(const std::string& line);
  bool Any() const { return any_; }

 private:
  bool any_ = false;
};

}  // namespace kelvara

#endif  // KELVARA_HOST_CONSOLE_H_
