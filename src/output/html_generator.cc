#include "output/html_generator.h"

#include <cerrno>

#include "commands/command_list.h"
#include "commands/command.h"
#include "output/problem.h"
#include "io/c_stream.h"
#include "io/paths.h"
#include "platform/platform.h"
#include "io/stream_factory.h"

namespace kelvara {

std::optional<Text> THTMLGenerator::LoadTemplate(int* error) {
  const std::unique_ptr<TStream> stream = OpenSeekableForReading(kTemplatePath, error);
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

bool WriteReferencePage(std::string_view page_template, const TList<TCommand>& commands,
                        TStream& stream, size_t piece_size) {
  ReferencePageWriter writer(
      commands.size(),
      [&](size_t i, std::string& bytes) { bytes += BytesFromText(IndexRow(*commands[i])); },
      [&](size_t i, std::string& bytes) { bytes += BytesFromText(DetailTable(*commands[i])); },
      piece_size);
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
  std::optional<Text> page_template = LoadTemplate(&error);
  if (!page_template) {
    ReportFileProblem(problems, "cannot read the template", AbsolutePath(kTemplatePath), error,
                      "; the reference page was not written");
    return 0;
  }
  const std::string template_bytes = BytesFromText(*page_template);
  page_template.reset();
  WritePage(path, template_bytes, problems);
  return 0;
}

}  // namespace kelvara
