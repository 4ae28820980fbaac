#include "app/build_driver.h"

#include "app/category_walk.h"
#include "app/output_phase.h"
#include "commands/command_list.h"
#include "runtime/console.h"
#include "runtime/host.h"
#include "runtime/native_text.h"
#include "runtime/paths.h"

namespace kelvara {
namespace {

InstallPaths& MutablePaths() {
  static InstallPaths paths;
  return paths;
}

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

// Asks until a folder holding maxide.exe is chosen; a cancel ends the run.
Text ChooseInstallDir() {
  for (;;) {
    Text chosen = RequestDir(u"Select your BlitzMax directory", u"");
    if (CompareText(chosen, u"") == 0) {
      PrintLine(u"Exiting in 2 seconds..");
      Pause(2000);
      EndRun();
    }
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

InstallPaths PathsFor(TextView install_dir) {
  const Text dir(install_dir);
  return InstallPaths{
      dir,
      dir + u"docs\\html\\Modules\\commands.txt",
      dir + u"mod\\kelvara.mod\\engine.mod\\doc\\commands.html",
      dir + u"mod\\kelvara.mod\\engine.mod\\doc\\logo.png",
  };
}

const InstallPaths& Paths() { return MutablePaths(); }

void RunBuild() {
  PrintBanner();
  MutablePaths() = PathsFor(ChooseInstallDir());
  PrintLine(u"");
  FetchReport report;
  const bool reached = WalkCategories(report);
  if (reached) {
    WriteOutputs();
    for (const std::string& line : report.Lines(CommandList().size())) ReportProblem(line);
  }
  PrintLine(u"");
  PrintLine(kSeparatorLine);
  // A wiki that gave nothing leaves every output as it was: no claim of
  // completion then.
  if (reached) PrintLine(u"PROCESS COMPLETE!");
  PrintLine(u"Exiting in 5 seconds..");
  Pause(5000);
  EndRun();
}

}  // namespace kelvara
