#include "host/dir_prompt.h"

#include <string>

#include "base/native_text.h"
#include "host/console.h"
#include "platform/platform.h"

namespace kelvara {
namespace {

// One line of standard input without its line end (LF, or CR LF); false at
// the end of input when nothing was read.
bool ReadInputLine(std::string* line) {
  line->clear();
  bool any = false;
  char c;
  while (platform::ReadInputByte(&c)) {
    any = true;
    if (c == '\n') break;
    *line += c;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
}

}  // namespace

Text PromptForFolder(TextView title) {
  WriteStandardError(Utf8FromText(title) + ": ");
  std::string answer;
  const bool got = ReadInputLine(&answer);
  // Piped answers are not echoed by a terminal; show them so the prompt's
  // line is complete.
  if (!platform::InputIsTerminal()) {
    WriteStandardError(answer + "\n");
  }
  if (!got || answer.empty()) return Text();
  Text chosen = TextFromUtf8(answer);
  if (chosen == u"~" || chosen.rfind(u"~/", 0) == 0) {
    chosen = platform::HomeFolder() + chosen.substr(1);
  }
  return chosen;
}

}  // namespace kelvara
