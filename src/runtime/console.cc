#include "runtime/console.h"

#include "runtime/closing_wait.h"
#include "runtime/platform.h"

namespace kelvara {

std::string ConsoleLineBytes(TextView text) {
  std::string bytes;
  bytes.reserve(text.size() + 2);
  for (const char16_t c : text) {
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += static_cast<char>(192 + c / 64);
      bytes += static_cast<char>(128 + c % 64);
    } else {
      bytes += static_cast<char>(224 + c / 4096);
      bytes += static_cast<char>(128 + (c / 64) % 64);
      bytes += static_cast<char>(128 + c % 64);
    }
  }
  bytes += "\r\n";
  return bytes;
}

void PrintLine(TextView text) {
  if (!platform::WriteStandard(platform::StandardStream::kOutput,
                               ConsoleLineBytes(text))) {
    FailRun(u"Error writing to stream");
  }
}

void Pause(int32_t milliseconds) {
  if (milliseconds > 0) platform::SleepMilliseconds(milliseconds);
}

namespace {

bool problems_reported = false;

// Keeps the console window, and the report in it, until the user presses
// Enter (or input ends).
void WaitForEnter() {
  platform::WriteStandard(platform::StandardStream::kError,
                          "Press Enter to close this window.\n");
  char byte;
  while (platform::ReadInputByte(&byte) && byte != '\n') {
  }
}

}  // namespace

void EndRun() {
  const int status = problems_reported ? 1 : 0;
  if (WaitsBeforeClosing(status, platform::OwnsConsoleAlone(), platform::InputIsTerminal())) {
    WaitForEnter();
  }
  platform::ExitProcess(status);
}

void FailRun(TextView message) {
  platform::WriteStandard(platform::StandardStream::kError,
                          BytesFromText(message));
  platform::ExitProcess(-1);
}

void ReportNote(const std::string& line) {
  platform::WriteStandard(platform::StandardStream::kError,
                          "kelvara-docs: " + line + "\n");
}

void ReportProblem(const std::string& line) {
  problems_reported = true;
  ReportNote(line);
}

bool ProblemsReported() { return problems_reported; }

}  // namespace kelvara
