#include "app/output_phase.h"

#include "app/build_driver.h"
#include "output/html_generator.h"
#include "output/keyword_file.h"
#include "runtime/console.h"
#include "runtime/duplicate_file.h"
#include "runtime/paths.h"

namespace kelvara {

void WriteOutputs() {
  PrintLine(u"");
  PrintLine(kSeparatorLine);
  PrintLine(u"Generating HTML..");
  const InstallPaths& paths = Paths();
  MakeDirectory(DirectoryPart(paths.reference_page));
  THTMLGenerator::Generate(paths.reference_page);
  DuplicateFile(u"html\\logo.png", paths.logo);
  AppendKeywordFile(paths.keyword_file);
}

}  // namespace kelvara
