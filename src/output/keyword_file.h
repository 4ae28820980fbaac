#ifndef KELVARA_OUTPUT_KEYWORD_FILE_H_
#define KELVARA_OUTPUT_KEYWORD_FILE_H_

#include <string>

#include "base/text.h"
#include "commands/command.h"
#include "host/console.h"

namespace kelvara {

// Command + "|" + the command's place in the reference page.
std::string KeywordLine(const TCommand& command);

// Appends one line per record of `commands`, each with CR LF, to the
// editor's keyword file after its last byte; when that byte is no line end
// (LF or CR), CR LF goes first, so the old last line and the first new one
// both stay whole. The lines are built in memory (their size follows the
// records', which have a budget) and go to the file in one write: a write
// that fails or comes up short (a full disk) is taken back, the file cut to
// its old size so that it holds exactly what it held, and reported.
// The file is never created; when it cannot be opened for reading and
// writing (on Windows after waiting out another program's hold on it),
// that is reported and nothing is written. With no record the file is
// opened and closed unchanged. Every problem goes to `problems`, one line.
void AppendKeywordFile(TextView path, const CommandList& commands, Problems& problems);

}  // namespace kelvara

#endif  // KELVARA_OUTPUT_KEYWORD_FILE_H_
