#include "output/html_generator.h"

#include <cerrno>

#include "commands/command_list.h"
#include "commands/command.h"
#include "output/problem.h"
#include "runtime/c_stream.h"
#include "runtime/paths.h"
#include "runtime/platform.h"
#include "runtime/stream_factory.h"

namespace kelvara {

std::optional<Text> THTMLGenerator::LoadTemplate() {
  const std::unique_ptr<TStream> stream = OpenSeekableForReading(kTemplatePath);
  if (!stream) return std::nullopt;
  Text page;
  while (!stream->Eof()) page += CharText(stream->ReadByte());
  stream->Close();
  return page;
}

Text IndexRow(const TCommand& c) {
  return u"<tr><td class=docleft width=1%><a href=#" + c.Name + u">" + c.Name +
         u"</a></td><td class=docright>" + c.CommandInfo + u"</td></tr>\r";
}

Text DetailTable(const TCommand& c) {
  return u"<table class=doc width=100% cellspacing=3 id=" + c.Name + u">" +
         u"<tr><td class=doctop colspan=2>" + c.Command + u"</td></tr>" +
         u"<tr><td class=docleft width=1%>Description</td><td class=docright>" + c.Description +
         u"</td></tr>" +
         u"<tr><td class=docleft width=1%>Wiki</td><td class=docright><a href='http://" + c.URL +
         u"'>" + c.Name + u"</a></td></tr>" + u"</table>\r";
}

Text BuildReferencePage(TextView page_template, const TList<TCommand>& commands) {
  Text index;
  for (const auto& command : commands) index += IndexRow(*command);
  const Text with_index = ReplaceAll(page_template, u"<!--LIST-->", index);
  Text details;
  for (const auto& command : commands) details += DetailTable(*command);
  return ReplaceAll(with_index, u"<!--FUNCTIONS-->", details);
}

namespace {

// Writes the page to a file beside `path`, then moves it over `path`.
void WritePage(TextView path, TextView page) {
  const Text part = Text(path) + u".part";
  const std::unique_ptr<TStream> stream = OpenSeekableForWriting(part);
  if (!stream) {
    const bool no_folder = PathKind(DirectoryPart(path)) != 2;
    ReportFileProblem("cannot write the reference page", path, LastOpenError(),
                      no_folder ? "; the Kelvara engine module must be installed in "
                                  "mod/kelvara.mod/engine.mod of the BlitzMax folder"
                                : "");
    return;
  }
  errno = 0;
  bool written = stream->WriteLine(page);
  written = stream->Close() && written;
  const Text native_part = ReplaceAll(part, u"\\", u"/");
  if (!written) {
    const int error = errno != 0 ? errno : EIO;
    platform::RemoveFile(native_part);
    ReportFileProblem("cannot write the reference page", path, error,
                      "; the previous page was left as it was");
    return;
  }
  if (!platform::ReplaceFile(native_part, ReplaceAll(path, u"\\", u"/"))) {
    const int error = errno;
    platform::RemoveFile(native_part);
    ReportFileProblem("cannot replace the reference page", path, error, "");
  }
}

}  // namespace

int THTMLGenerator::Generate(TextView path) {
  const std::optional<Text> page_template = LoadTemplate();
  if (!page_template) {
    ReportFileProblem("cannot read the template", AbsolutePath(kTemplatePath), LastOpenError(),
                      "; the reference page was not written");
    return 0;
  }
  WritePage(path, BuildReferencePage(*page_template, CommandList()));
  return 0;
}

}  // namespace kelvara
