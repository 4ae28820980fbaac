#include "output/logo.h"

#include "io/duplicate_file.h"
#include "io/paths.h"
#include "io/stream_factory.h"
#include "output/problem.h"

namespace kelvara {
namespace {

// Asked only after a failed copy, to tell whose failure it was; `*error`
// gets the reason when it is the logo's.
bool LogoIsReadable(int* error) {
  const std::unique_ptr<TStream> logo = OpenSeekableForReading(kLogoPath, error);
  if (!logo) return false;
  logo->Close();
  return true;
}

}  // namespace

void CopyLogo(TextView destination, Problems& problems) {
  int copy_error = 0;
  if (DuplicateFile(kLogoPath, destination, &copy_error) == 1) return;
  // A logo that cannot be read leaves the destination untouched.
  int read_error = 0;
  if (!LogoIsReadable(&read_error)) {
    ReportFileProblem(problems, "cannot read the logo", AbsolutePath(kLogoPath), read_error,
                      "; no logo was copied");
    return;
  }
  // A missing doc folder has been reported with the reference page.
  if (PathKind(DirectoryPart(destination)) != 2) return;
  ReportFileProblem(problems, "cannot copy the logo to", destination, copy_error, "");
}

}  // namespace kelvara
