#include "app/output_phase.h"

#include "app/build_driver.h"
#include "output/html_generator.h"
#include "output/keyword_file.h"
#include "output/logo.h"
#include "runtime/console.h"
#include "runtime/paths.h"

namespace kelvara {

void WriteOutputs() {
  PrintLine(u"");
  PrintLine(kSeparatorLine);
  PrintLine(u"Generating HTML..");
  const InstallPaths& paths = Paths();
  MakeDirectory(DirectoryPart(paths.reference_page));
  THTMLGenerator::Generate(paths.reference_page);
  CopyLogo(paths.logo);
  AppendKeywordFile(paths.keyword_file);
}

}  // namespace kelvara
