#include "app/build_driver.h"

#include <optional>

#include "app/category_walk.h"
#include "app/install_paths.h"
#include "app/output_phase.h"
#include "base/native_text.h"
#include "commands/wiki.h"
#include "host/console.h"
#include "host/host.h"
#include "io/paths.h"

namespace kelvara {
namespace {

void PrintBanner() {
  PrintLine(u"Title: Kelvara Docs Builder");
  PrintLine(
      u"Description: Downloads Kelvara commands and adds them to the MaxIDE "
      u"syntax highlighting and generates a HTML help page.");
  PrintLine(u"");
  PrintLine(kSeparatorLine);
  PrintLine(u"Please choose your BlitzMax path!");
}

// Says on standard error why a chosen folder was refused.
void ExplainInvalidPath(TextView chosen) {
  const Text folder = NormalizePath(chosen, true);
  const int kind = PathKind(folder);
  const char* why = kind == 0   ? "it does not exist"
                    : kind == 1 ? "it is a file"
                                : "it holds no maxide.exe";
  ReportNote("'" + Utf8FromText(folder) + "' is not a BlitzMax folder: " + why);
}

// Asks until a folder holding maxide.exe is chosen; none when the user
// cancels.
std::optional<Text> ChooseInstallDir(const DriverHost& host) {
  for (;;) {
    Text chosen = host.request_dir(u"Select your BlitzMax directory", u"");
    if (CompareText(chosen, u"") == 0) return std::nullopt;
    if (CompareText(RightText(chosen, 1), u"\\") != 0) chosen += u"\\";
    if (PathKind(chosen + u"maxide.exe") != 0) {
      PrintLine(u"Path OK!");
      return chosen;
    }
    PrintLine(u"Invalid Path!");
    ExplainInvalidPath(chosen);
  }
}

}  // namespace

const char16_t kSeparatorLine[] = u"#######################################";

DriverHost ConsoleDriverHost() { return DriverHost{RequestDir, Pause}; }

int RunBuild(const DriverHost& host, HttpClient& http) {
  PrintBanner();
  const std::optional<Text> install_dir = ChooseInstallDir(host);
  if (!install_dir) {
    PrintLine(u"Exiting in 2 seconds..");
    host.pause(2000);
    return 0;
  }
  const InstallPaths paths = PathsFor(*install_dir);
  PrintLine(u"");
  Problems problems;
  FetchReport report;
  const WalkResult walk = WalkCategories(http, report, problems);
  // A wiki that gave no command leaves every output as it was: a page
  // without commands would replace a good one, and the keyword file would
  // gain nothing but empty lines. No claim of completion then.
  if (walk.outcome == WalkOutcome::kNothingFound) {
    problems.Report(report.NothingFoundLine(WikiHost()));
  }
  // Outputs that could not be locked against other runs (another run kept
  // them past the wait) are left as they were, with one line that says
  // why, and no claim of completion either.
  bool written = false;
  if (walk.outcome == WalkOutcome::kFound) {
    written = WriteOutputs(paths, walk.command_list, problems);
    if (written) {
      for (const std::string& line : report.Lines()) problems.Report(line);
    }
  }
  PrintLine(u"");
  PrintLine(kSeparatorLine);
  if (written) PrintLine(u"PROCESS COMPLETE!");
  PrintLine(u"Exiting in 5 seconds..");
  host.pause(5000);
  return problems.Any() ? 1 : 0;
}

}  // namespace kelvara
