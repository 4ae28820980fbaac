/*
 * Copies the logo to a given path and turns the step that failed, if one did, into at most one
 * problem line.
 */
#include "output/logo.h"

#include "io/duplicate_file.h"
#include "io/paths.h"
#include "output/problem.h"

namespace kelvara {

void CopyLogo(TextView destination, Problems& problems) {
  const ReplacementResult copied = ReplaceByCopy(kLogoPath, destination);
  switch (copied.failed) {
    case ReplacementStep::kNone: return;
    case ReplacementStep::kSource:
      ReportFileProblem(problems, "cannot read the logo", AbsolutePath(kLogoPath), copied.status,
                        "; no logo was copied");
      return;
    case ReplacementStep::kCreate:
      // A missing doc folder has been reported with the reference page.
      if (PathKind(DirectoryPart(destination)) != 2) return;
      break;
    case ReplacementStep::kWrite:
    case ReplacementStep::kMove: break;
  }
  // Reached after a failed write or move, and after a failed create when the parent folder's
  // PathKind is 2.
  ReportFileProblem(problems, "cannot copy the logo to", destination, copied.status,
                    "; the logo there was left as it was");
}

}  // namespace kelvara
