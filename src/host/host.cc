/*
 * Keeps two folders for the whole run, the one the tool started in and the one that holds the
 * program, and turns the user's folder answer into an absolute path. Start-up has to run first:
 * until then both folders are empty texts, and a relative answer has no start folder to count
 * from.
 */
#include "host/host.h"

#include <optional>

#include "base/native_text.h"
#include "host/console.h"
#include "host/dir_prompt.h"
#include "platform/platform.h"

namespace kelvara {
namespace {

Text& MutableProgramDir() {
  static Text dir;
  return dir;
}

Text& MutableStartFolder() {
  static Text dir;
  return dir;
}

}  // namespace

Text ProgramDirOf(TextView program_path) {
  const Text path = ReplaceAll(program_path, u"\\", u"/");
  const size_t slash = path.rfind(u'/');
  if (slash == Text::npos) return Text();
  // Without its slash "C:/" would become "C:", which on Windows means the drive's current folder,
  // and "/" would become empty.
  const bool keep_slash = slash == 0 || (slash >= 1 && path[slash - 1] == u':');
  return path.substr(0, keep_slash ? slash + 1 : slash);
}

void StartHost() {
  platform::IgnoreBrokenPipe();
  platform::KeepFreedMemory();
  // Read before the folder changes below; afterwards it could give the program's folder instead.
  MutableStartFolder() = platform::CurrentFolder();
  MutableProgramDir() = ProgramDirOf(platform::ProgramFilePath());
  if (MutableProgramDir().empty()) return;
  const Status entered = platform::ChangeFolder(MutableProgramDir());
  if (!entered.ok()) {
    // The template and the logo are then looked for in the working folder,
    // and a problem with them names the path that was tried.
    ReportNote("cannot make the program's folder '" + Utf8FromText(MutableProgramDir()) +
               "' the working folder: " + entered.Reason());
  }
}

const Text& ProgramDir() { return MutableProgramDir(); }
const Text& StartFolder() { return MutableStartFolder(); }

Text RequestDir(TextView title, TextView path) {
  std::optional<Text> shown;
  if (platform::InputIsTerminal()) shown = platform::ShowFolderDialog(title, path);
  // An empty text from the dialog still counts as an answer, so the prompt does not follow it.
  Text chosen = shown ? *shown : PromptForFolder(title);
  if (chosen.empty() || platform::IsAbsolute(chosen)) return chosen;
  Text base = StartFolder();
  if (base.empty() || base.back() != u'/') base += u'/';
  return base + chosen;
}

}  // namespace kelvara
