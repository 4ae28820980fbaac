/*
 * Appends fixed relative paths straight to the folder, so `install_dir` must already end in "\" or
 * the names run together.
 */
#include "app/install_paths.h"

namespace kelvara {

InstallPaths PathsFor(TextView install_dir) {
  const Text dir(install_dir);
  return InstallPaths{
      dir,
      dir + u"maxide.exe",
      dir + u"docs\\html\\Modules\\commands.txt",
      dir + u"mod\\kelvara.mod\\engine.mod\\doc\\commands.html",
      dir + u"mod\\kelvara.mod\\engine.mod\\doc\\logo.png",
  };
}

}  // namespace kelvara
