#include "output/logo.h"

#include <cerrno>

#include "output/problem.h"
#include "runtime/c_stream.h"
#include "runtime/duplicate_file.h"
#include "runtime/paths.h"
#include "runtime/stream_factory.h"

namespace kelvara {
namespace {

// Asked only after a failed copy, to tell whose failure it was.
bool LogoIsReadable() {
  const std::unique_ptr<TStream> logo = OpenSeekableForReading(kLogoPath);
  if (!logo) return false;
  logo->Close();
  return true;
}

}  // namespace

void CopyLogo(TextView destination) {
  errno = 0;
  if (DuplicateFile(kLogoPath, destination) == 1) return;
  const int error = errno != 0 ? errno : EIO;
  // A logo that cannot be read leaves the destination untouched.
  if (!LogoIsReadable()) {
    ReportFileProblem("cannot read the logo", AbsolutePath(kLogoPath), LastOpenError(),
                      "; no logo was copied");
    return;
  }
  // A missing doc folder has been reported with the reference page.
  if (PathKind(DirectoryPart(destination)) != 2) return;
  ReportFileProblem("cannot copy the logo to", destination, error, "");
}

}  // namespace kelvara
