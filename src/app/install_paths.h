#ifndef KELVARA_APP_INSTALL_PATHS_H_
#define KELVARA_APP_INSTALL_PATHS_H_

#include "base/text.h"

namespace kelvara {

// The paths inside the chosen BlitzMax folder, built with "\" separators.
struct InstallPaths {
  Text install_dir;  // always ends in "\"
  Text maxide;       // the editor's program, which the chosen folder must hold
  Text keyword_file;
  Text reference_page;
  Text logo;
};

InstallPaths PathsFor(TextView install_dir);

}  // namespace kelvara

#endif  // KELVARA_APP_INSTALL_PATHS_H_
