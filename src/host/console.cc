/*
 * Encodes text and writes it to the two standard streams, with opposite answers to a failed write:
 * lost output raises an exception, while a lost error message is ignored. Notes, problems and the
 * last message of a failed run all go through the one function that writes standard error.
 */
#include "host/console.h"

#include "io/stream.h"
#include "platform/platform.h"

namespace kelvara {

std::string ConsoleLineBytes(TextView text) {
  std::string bytes;
  bytes.reserve(text.size() + 2);
  for (const char16_t c : text) {
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      // For 233 this gives 192 + 3 = 0xC3, and then 128 + 41 = 0xA9.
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
  if (!platform::WriteStandard(platform::StandardStream::kOutput, ConsoleLineBytes(text)).ok()) {
    throw TStreamWriteException();
  }
}

void Pause(int32_t milliseconds) {
  if (milliseconds > 0) platform::SleepMilliseconds(milliseconds);
}

void FailRun(TextView message) {
  WriteStandardError(BytesFromText(message));
  platform::ExitProcess(-1);
}

void WriteStandardError(std::string_view bytes) {
  platform::WriteStandard(platform::StandardStream::kError, bytes).IgnoreError();
}

void ReportNote(const std::string& line) { WriteStandardError("kelvara-docs: " + line + "\n"); }

void Problems::Report(const std::string& line) {
  // Nothing clears this, so one problem marks the whole run.
  any_ = true;
  ReportNote(line);
}

}  // namespace kelvara
