#ifndef KELVARA_OUTPUT_HTML_GENERATOR_H_
#define KELVARA_OUTPUT_HTML_GENERATOR_H_

#include <string>
#include <string_view>

#include "base/list.h"
#include "base/status.h"
#include "base/text.h"
#include "commands/command.h"
#include "host/console.h"
#include "io/stream.h"
#include "output/reference_page_writer.h"

namespace kelvara {

// The reference page: the template that ships beside the tool, with its
// "<!--LIST-->" markers replaced by an index row per command and its
// "<!--FUNCTIONS-->" markers by a detail table per command.
class THTMLGenerator {
 public:
  // "html\template.html", its bytes, one byte per character, into
  // `*page_template`; or why it could not be opened or read. Read to the
  // end it had when opened, or to an earlier end that a read finds.
  static Status LoadTemplate(std::string* page_template);
  // Writes the page for `command_list` to `path` (WriteReferencePageFile);
  // a template that cannot be read is reported and leaves the page alone.
  static int Generate(TextView path, const CommandList& command_list, Problems& problems);
};

inline constexpr char16_t kTemplatePath[] = u"html\\template.html";

// The pieces of the page, as bytes (the records hold the page's bytes),
// appended to `bytes`.
void AppendIndexRow(const TCommand& command, std::string& bytes);
void AppendDetailTable(const TCommand& command, std::string& bytes);
// The template with both kinds of markers replaced, index first: the page
// that WriteReferencePage writes, built whole in memory.
std::string BuildReferencePage(std::string_view page_template, const CommandList& commands);
// The same page as bytes, then CR LF, written to `stream` as it is generated
// (ReferencePageWriter); false when a write came up short.
[[nodiscard]] bool WriteReferencePage(std::string_view page_template, const CommandList& commands,
                                      TStream& stream,
                                      size_t piece_size = ReferencePageWriter::kPieceSize);
// Writes that page for `commands` to the file `path` whole: into a
// temporary file beside it, as it is generated, which then replaces it
// (WriteReplacement; on Windows a page that another program holds is
// waited for). After a failure the previous page, or none, stays as it was
// and no temporary file is left; the failure is reported to `problems`.
void WriteReferencePageFile(TextView path, std::string_view page_template,
                            const CommandList& commands, Problems& problems);

}  // namespace kelvara

#endif  // KELVARA_OUTPUT_HTML_GENERATOR_H_
