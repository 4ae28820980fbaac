#include "output/keyword_file.h"

#include <cerrno>

#include "commands/command_list.h"
#include "commands/command.h"
#include "output/problem.h"
#include "runtime/c_stream.h"
#include "runtime/stream_factory.h"

namespace kelvara {

Text KeywordLine(const TCommand& command) {
  return command.Command + u"|/mod/kelvara.mod/engine.mod/doc/commands.html#" + command.Name;
}

void AppendKeywordFile(TextView path) {
  const std::unique_ptr<TStream> stream = OpenSeekable(path, true, true);
  if (!stream) {
    ReportFileProblem("cannot open the keyword file", path, LastOpenError(),
                      "; no keywords were added");
    return;
  }
  stream->Seek(stream->Size());
  errno = 0;
  bool written = true;
  for (const auto& command : CommandList()) {
    written = stream->WriteLine(KeywordLine(*command)) && written;
  }
  if (!stream->Close() || !written) {
    ReportFileProblem("cannot write every keyword to", path, errno != 0 ? errno : EIO, "");
  }
}

}  // namespace kelvara
