#include "output/html_generator.h"

#include <cerrno>

#include "commands/command.h"
#include "commands/command_list.h"
#include "io/c_stream.h"
#include "io/paths.h"
#include "io/stream_factory.h"
#include "output/problem.h"
#include "platform/platform.h"

namespace kelvara {

std::optional<std::string> THTMLGenerator::LoadTemplate(int* error) {
  const std::unique_ptr<TStream> stream = OpenSeekableForReading(kTemplatePath, error);
  if (!stream) return std::nullopt;
  std::string page;
  while (!stream->Eof()) page += static_cast<char>(stream->ReadByte());
  stream->Close();
  return page;
}

std::string IndexRow(const TCommand& c) {
  return "<tr><td class=docleft width=1%><a href=#" + c.Name + ">" + c.Name +
         "</a></td><td class=docright>" + c.CommandInfo + "</td></tr>\r";
}

std::string DetailTable(const TCommand& c) {
  return "<table class=doc width=100% cellspacing=3 id=" + c.Name + ">" +
         "<tr><td class=doctop colspan=2>" + c.Command + "</td></tr>" +
         "<tr><td class=docleft width=1%>Description</td><td class=docright>" + c.Description +
         "</td></tr>" +
         "<tr><td class=docleft width=1%>Wiki</td><td class=docright><a href='http://" + c.URL +
         "'>" + c.Name + "</a></td></tr>" + "</table>\r";
}

std::string BuildReferencePage(std::string_view page_template, const TList<TCommand>& commands) {
  std::string index;
  for (const auto& command : commands) index += IndexRow(*command);
  const std::string with_index = ReplaceAll(page_template, "<!--LIST-->", index);
  std::string details;
  for (const auto& command : commands) details += DetailTable(*command);
  return ReplaceAll(with_index, "<!--FUNCTIONS-->", details);
}

bool WriteReferencePage(std::string_view page_template, const TList<TCommand>& commands,
                        TStream& stream, size_t piece_size) {
  ReferencePageWriter writer(
      commands.size(), [&](size_t i, std::string& bytes) { bytes += IndexRow(*commands[i]); },
      [&](size_t i, std::string& bytes) { bytes += DetailTable(*commands[i]); }, piece_size);
  return writer.Write(page_template, stream);
}

namespace {

// Writes the page to a file beside `path`, then moves it over `path`.
void WritePage(TextView path, std::string_view page_template, Problems& problems) {
  const Text part = Text(path) + u".part";
  int error = 0;
  const std::unique_ptr<TStream> stream = OpenSeekableForWriting(part, &error);
  if (!stream) {
    const bool no_folder = PathKind(DirectoryPart(path)) != 2;
    ReportFileProblem(problems, "cannot write the reference page", path, error,
                      no_folder ? "; the Kelvara engine module must be installed in "
                                  "mod/kelvara.mod/engine.mod of the BlitzMax folder"
                                : "");
    return;
  }
  bool written = WriteReferencePage(page_template, CommandList(), *stream);
  written = stream->Close() && written;
  const Text native_part = ReplaceAll(part, u"\\", u"/");
  if (!written) {
    platform::RemoveFile(native_part);
    ReportFileProblem(problems, "cannot write the reference page", path,
                      stream->Error() != 0 ? stream->Error() : EIO,
                      "; the previous page was left as it was");
    return;
  }
  if (!platform::ReplaceFile(native_part, ReplaceAll(path, u"\\", u"/"), &error)) {
    platform::RemoveFile(native_part);
    ReportFileProblem(problems, "cannot replace the reference page", path, error, "");
  }
}

}  // namespace

int THTMLGenerator::Generate(TextView path, Problems& problems) {
  int error = 0;
  const std::optional<std::string> page_template = LoadTemplate(&error);
  if (!page_template) {
    ReportFileProblem(problems, "cannot read the template", AbsolutePath(kTemplatePath), error,
                      "; the reference page was not written");
    return 0;
  }
  WritePage(path, *page_template, problems);
  return 0;
}

}  // namespace kelvara
