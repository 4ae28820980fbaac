/*
 * Moves the process into its program's folder and remembers the folder it was started from.
 * StartHost fills both values, which are empty until it has run.
 */
#include "runtime/host.h"

#include "runtime/platform.h"

namespace kelvara {
namespace {

Text& MutableProgramDir() {
  static Text dir;
  return dir;
}

Text& MutableStartDir() {
  static Text dir;
  return dir;
}

}  // namespace

Text ProgramDirOf(TextView program_path) {
  const Text path = ReplaceAll(program_path, u"\\", u"/");
  const size_t slash = path.rfind(u'/');
  if (slash == Text::npos) return Text();
  // A root keeps its slash: "/app" gives "/" and "C:/app" gives "C:/", while "/opt/app" gives
  // "/opt".
  const bool keep_slash = slash == 0 || (slash >= 1 && path[slash - 1] == u':');
  return path.substr(0, keep_slash ? slash + 1 : slash);
}

void StartHost() {
  platform::IgnoreBrokenPipe();
  platform::KeepFreedMemory();
  // Must be read before ChangeDir replaces the current folder.
  MutableStartDir() = platform::CurrentDir();
  MutableProgramDir() = ProgramDirOf(platform::ProgramFilePath());
  if (!MutableProgramDir().empty()) platform::ChangeDir(MutableProgramDir());
}

const Text& ProgramDir() { return MutableProgramDir(); }
const Text& StartDir() { return MutableStartDir(); }

Text RequestDir(TextView title, TextView path) {
  Text chosen = platform::RequestDir(title, path);
  if (chosen.empty() || platform::IsAbsolute(chosen)) return chosen;
  // A relative answer is meant from the start folder, no longer the working one.
  Text base = StartDir();
  if (base.empty() || base.back() != u'/') base += u'/';
  return base + chosen;
}

}  // namespace kelvara
