#include "app/output_phase.h"

#include <cerrno>
#include <memory>
#include <string>

#include "app/build_driver.h"
#include "base/native_text.h"
#include "host/console.h"
#include "io/file_lock.h"
#include "io/paths.h"
#include "io/replacement.h"
#include "output/html_generator.h"
#include "output/keyword_file.h"
#include "output/logo.h"
#include "output/problem.h"

namespace kelvara {
namespace {

// Whether `failure` says that the file system keeps no locks (some network
// shares): no run can keep another out there.
bool NoLocksThere(const Status& failure) {
  const int error = failure.error_number();
  return error == ENOLCK || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// Takes the lock that keeps other runs out of the folder's outputs, on the
// one file the folder must hold: a lock that blocks nobody's use of the
// file and leaves no file of its own. False, with the problem reported,
// when the run may not write; a folder where no lock can be had is written
// all the same, with a note that says so.
bool LockOutputs(const InstallPaths& paths, Problems& problems, std::unique_ptr<FileLock>* lock) {
  const std::string folder = "'" + Utf8FromText(NormalizePath(paths.install_dir, true)) + "'";
  const std::string seconds = std::to_string(kOutputLockPatience.count());
  const Status taken = FileLock::Take(
      paths.maxide, kOutputLockPatience,
      [&] {
        ReportNote("another run is writing the outputs in " + folder + "; waiting up to " +
                   seconds + " seconds for it to finish");
      },
      lock);
  if (taken.ok()) return true;
  const std::string maxide = "'" + Utf8FromText(ReplaceAll(paths.maxide, u"\\", u"/")) + "'";
  if (NoLocksThere(taken)) {
    ReportNote("cannot lock " + maxide + ": " + taken.Reason() +
               "; the outputs are written without keeping other runs out");
    return true;
  }
  if (taken.error_number() == ETIMEDOUT) {
    problems.Report("another run was still writing the outputs in " + folder + " after " + seconds +
                    " seconds; nothing was changed");
  } else {
    ReportFileProblem(problems, "cannot lock", paths.maxide, taken,
                      "; other runs could not be kept out, so nothing was changed");
  }
  return false;
}

}  // namespace

bool WriteOutputs(const InstallPaths& paths, const CommandList& command_list, Problems& problems) {
  PrintLine(u"");
  PrintLine(kSeparatorLine);
  PrintLine(u"Generating HTML..");
  std::unique_ptr<FileLock> lock;
  if (!LockOutputs(paths, problems, &lock)) return false;
  // A leftover that stays (no permission to remove it) is harmless: the
  // run's own temporary files have names of their own.
  RemoveLeftoversBeside(paths.reference_page).IgnoreError();
  RemoveLeftoversBeside(paths.logo).IgnoreError();
  // A doc folder that cannot be made is reported by the page's write, which
  // names the engine module it needs.
  MakeDirectory(DirectoryPart(paths.reference_page)).IgnoreError();
  THTMLGenerator::Generate(paths.reference_page, command_list, problems);
  CopyLogo(paths.logo, problems);
  AppendKeywordFile(paths.keyword_file, command_list, problems);
  return true;
}

}  // namespace kelvara
