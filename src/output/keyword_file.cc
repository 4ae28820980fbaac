#include "output/keyword_file.h"

#include "commands/command.h"
#include "commands/wiki.h"
#include "io/paths.h"
#include "output/problem.h"
#include "platform/platform.h"

namespace kelvara {
std::string KeywordLine(const TCommand& command) {
  return command.Command + "|/mod/kelvara.mod/engine.mod/doc/commands.html#" + command.Name;
}

namespace {

// What goes after the file's last byte: CR LF when `close_last_line`, then
// one line per record.
std::string Appended(const CommandList& commands, bool close_last_line) {
  std::string bytes = close_last_line ? "\r\n" : "";
  for (const auto& command : commands) bytes.append(KeywordLine(*command)).append("\r\n");
  return bytes;
}

// True when the content does not end with LF or CR: the first new line
// would then continue the file's last line.
Status LastLineIsOpen(platform::FileHandle file, int64_t size, bool* open) {
  *open = false;
  if (size <= 0) return Status();
  char last = 0;
  size_t read = 0;
  const Status status = platform::ReadFileAt(file, size - 1, &last, 1, &read);
  *open = read == 1 && last != '\n' && last != '\r';
  return status;
}

// Writes `bytes` after the file's `size` bytes; a failed write is taken
// back. False, with the problem reported, when the write failed.
bool AppendWhole(TextView path, platform::FileHandle file, int64_t size, std::string_view bytes,
                 Problems& problems) {
  size_t written = 0;
  const Status wrote = platform::WriteFileAt(file, size, bytes, &written);
  if (wrote.ok()) return true;
  const Status cut = written == 0 ? Status() : platform::TruncateFile(file, size);
  ReportFileProblem(problems, "cannot add the keywords to", path, wrote,
                    cut.ok() ? "; the file was left as it was"
                             : "; " + std::to_string(written) +
                                   " bytes of them stay at its end, as it could not be cut "
                                   "back: " +
                                   cut.Reason());
  return false;
}

}  // namespace

void AppendKeywordFile(TextView path, const CommandList& commands, Problems& problems) {
  platform::FileHandle file = platform::kNoFile;
  int64_t size = 0;
  const Status opened = platform::OpenExistingFile(NormalizePath(path, false), &file, &size);
  if (!opened.ok()) {
    ReportFileProblem(problems, "cannot open the keyword file", path, opened,
                      "; no keywords were added");
    return;
  }
  bool appended = true;
  bool close_last_line = false;
  if (commands.empty()) {
    // Nothing to add: the file is only opened and closed.
  } else if (const Status read = LastLineIsOpen(file, size, &close_last_line); !read.ok()) {
    ReportFileProblem(problems, "cannot read the keyword file", path, read,
                      "; no keywords were added");
    appended = false;
  } else {
    appended = AppendWhole(path, file, size, Appended(commands, close_last_line), problems);
  }
  const Status closed = platform::CloseFile(file);
  // After a failed append, its own line has said what happened.
  if (!closed.ok() && appended) {
    ReportFileProblem(problems, "cannot close the keyword file", path, closed,
                      "; its new lines may not all have reached it");
  }
}

}  // namespace kelvara
