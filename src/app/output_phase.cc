#include "app/output_phase.h"

#include "app/build_driver.h"
#include "host/console.h"
#include "io/paths.h"
#include "output/html_generator.h"
#include "output/keyword_file.h"
#include "output/logo.h"

namespace kelvara {

void WriteOutputs(const InstallPaths& paths, const CommandList& command_list, Problems& problems) {
  PrintLine(u"");
  PrintLine(kSeparatorLine);
  PrintLine(u"Generating HTML..");
  // A doc folder that cannot be made is reported by the page's write, which
  // names the engine module it needs.
  MakeDirectory(DirectoryPart(paths.reference_page)).IgnoreError();
  THTMLGenerator::Generate(paths.reference_page, command_list, problems);
  CopyLogo(paths.logo, problems);
  AppendKeywordFile(paths.keyword_file, command_list, problems);
}

}  // namespace kelvara
