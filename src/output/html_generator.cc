/*
 * Fills a template's markers with one index row and one detail table per command and puts the page
 * in a file. Generate loads the template first, then WriteReferencePageFile has WriteReplacement
 * call back into WriteReferencePage, which streams the page piece by piece. BuildReferencePage
 * makes the same page in memory but without the closing CR LF. Both routes take their markup from
 * the two Append functions, so a change there reaches both.
 */
#include "output/html_generator.h"

#include <algorithm>

#include "commands/command.h"
#include "commands/wiki.h"
#include "io/paths.h"
#include "io/replacement.h"
#include "io/stream_factory.h"
#include "output/problem.h"

namespace kelvara {

Status THTMLGenerator::LoadTemplate(std::string* page_template) {
  std::unique_ptr<TStream> stream;
  const Status opened = OpenSeekableForReading(kTemplatePath, &stream);
  if (!opened.ok()) return opened;
  std::string& page = *page_template;
  // A negative difference would turn into a huge size_t, so it counts as 0.
  page.assign(static_cast<size_t>(std::max<int64_t>(stream->Size() - stream->Pos(), 0)), '\0');
  size_t done = 0;
  // One Read may bring fewer bytes than asked for, so the loop asks again for what remains.
  while (done < page.size()) {
    const int64_t n = stream->Read(page.data() + done, static_cast<int64_t>(page.size() - done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // Drops the zero bytes that no read filled: of 100 sized and 60 read, 60 stay.
  page.resize(done);
  static_cast<void>(stream->Close());  // a reader's close loses nothing: its bytes are read
  return stream->status();
}

namespace {

template <class... Parts>
void AppendAll(std::string& bytes, const Parts&... parts) {
  (bytes.append(parts), ...);
}

}  // namespace

void AppendIndexRow(const TCommand& c, std::string& bytes) {
  AppendAll(bytes, "<tr><td class=docleft width=1%><a href=#", c.Name, ">", c.Name,
            "</a></td><td class=docright>", c.CommandInfo, "</td></tr>\r");
}

// The id is the Name that the index row's link and KeywordLine's address end in after "#"; changed
// in one place, those links miss the table.
void AppendDetailTable(const TCommand& c, std::string& bytes) {
  AppendAll(bytes, "<table class=doc width=100% cellspacing=3 id=", c.Name, ">",
            "<tr><td class=doctop colspan=2>", c.Command, "</td></tr>",
            "<tr><td class=docleft width=1%>Description</td><td class=docright>", c.Description,
            "</td></tr>",
            "<tr><td class=docleft width=1%>Wiki</td><td class=docright><a href='http://", c.URL,
            "'>", c.Name, "</a></td></tr>", "</table>\r");
}

std::string BuildReferencePage(std::string_view page_template, const CommandList& commands) {
  std::string index;
  for (const auto& command : commands) AppendIndexRow(*command, index);
  // The details go into the result of this step, so a FUNCTIONS marker that a record brings into
  // the index is replaced as well.
  const std::string with_index = ReplaceAll(page_template, "<!--LIST-->", index);
  std::string details;
  for (const auto& command : commands) AppendDetailTable(*command, details);
  return ReplaceAll(with_index, "<!--FUNCTIONS-->", details);
}

bool WriteReferencePage(std::string_view page_template, const CommandList& commands,
                        TStream& stream, size_t piece_size) {
  // The writer asks for blocks by position, and the lambdas hold `commands` by reference; it must
  // stay alive until Write returns.
  ReferencePageWriter writer(
      commands.size(), [&](size_t i, std::string& bytes) { AppendIndexRow(*commands[i], bytes); },
      [&](size_t i, std::string& bytes) { AppendDetailTable(*commands[i], bytes); }, piece_size);
  return writer.Write(page_template, stream);
}

void WriteReferencePageFile(TextView path, std::string_view page_template,
                            const CommandList& commands, Problems& problems) {
  const ReplacementResult written = WriteReplacement(
      path, [&](TStream& stream) { return WriteReferencePage(page_template, commands, stream); });
  const Status& failure = written.status;
  switch (written.failed) {
    case ReplacementStep::kNone: return;
    case ReplacementStep::kCreate:
      // The advice about the engine module is given only when the parent folder's PathKind is not
      // 2.
      ReportFileProblem(problems, "cannot write the reference page", path, failure,
                        PathKind(DirectoryPart(path)) != 2
                            ? "; the Kelvara engine module must be installed in "
                              "mod/kelvara.mod/engine.mod of the BlitzMax folder"
                            : "");
      return;
    case ReplacementStep::kSource:  // the page has no source file: not met here
    case ReplacementStep::kWrite:
      ReportFileProblem(problems, "cannot write the reference page", path, failure,
                        "; the previous page was left as it was");
      return;
    case ReplacementStep::kMove:
      ReportFileProblem(problems, "cannot replace the reference page", path, failure,
                        "; the previous page was left as it was");
      return;
  }
}

// Returns 0 on success and failure alike; only `problems` tells them apart.
int THTMLGenerator::Generate(TextView path, const CommandList& command_list, Problems& problems) {
  std::string page_template;
  const Status loaded = LoadTemplate(&page_template);
  if (!loaded.ok()) {
    ReportFileProblem(problems, "cannot read the template", AbsolutePath(kTemplatePath), loaded,
                      "; the reference page was not written");
    return 0;
  }
  WriteReferencePageFile(path, page_template, command_list, problems);
  return 0;
}

}  // namespace kelvara
