#ifndef KELVARA_OUTPUT_KEYWORD_FILE_H_
#define KELVARA_OUTPUT_KEYWORD_FILE_H_

#include "base/text.h"
#include "commands/command.h"
#include "host/console.h"

namespace kelvara {

// Command + "|" + the command's place in the reference page.
std::string KeywordLine(const TCommand& command);

// Appends one line per record of `command_list` to the editor's keyword file,
// after its last byte; when that byte is no line end (LF or CR), CR LF goes
// first, so the old last line and the first new one both stay whole. The
// file is never created; when it cannot be opened for reading and writing,
// that is reported to `problems` and nothing is written.
void AppendKeywordFile(TextView path, const CommandList& command_list, Problems& problems);

}  // namespace kelvara

#endif  // KELVARA_OUTPUT_KEYWORD_FILE_H_
