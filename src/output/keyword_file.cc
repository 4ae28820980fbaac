#include "output/keyword_file.h"

#include <cerrno>

#include "commands/command.h"
#include "commands/wiki.h"
#include "io/stream_factory.h"
#include "output/problem.h"

namespace kelvara {

std::string KeywordLine(const TCommand& command) {
  return command.Command + "|/mod/kelvara.mod/engine.mod/doc/commands.html#" + command.Name;
}

namespace {

// True when the content does not end with LF or CR: the first new line
// would then continue the file's last line.
bool LastLineIsOpen(TStream& stream, int64_t size) {
  if (size <= 0) return false;
  char last = 0;
  stream.Seek(size - 1);
  return stream.Read(&last, 1) == 1 && last != '\n' && last != '\r';
}

}  // namespace

void AppendKeywordFile(TextView path, const CommandList& command_list, Problems& problems) {
  int error = 0;
  const std::unique_ptr<TStream> stream = OpenSeekable(path, true, true, &error);
  if (!stream) {
    ReportFileProblem(problems, "cannot open the keyword file", path, error,
                      "; no keywords were added");
    return;
  }
  const int64_t size = stream->Size();
  const bool close_last_line = !command_list.empty() && LastLineIsOpen(*stream, size);
  stream->Seek(size);
  bool written = !close_last_line || stream->WriteLine(u"");
  for (const auto& command : command_list) {
    written = stream->WriteLine(KeywordLine(*command)) && written;
  }
  if (!stream->Close() || !written) {
    ReportFileProblem(problems, "cannot write every keyword to", path,
                      stream->Error() != 0 ? stream->Error() : EIO, "");
  }
}

}  // namespace kelvara
