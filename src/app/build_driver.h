#ifndef KELVARA_APP_BUILD_DRIVER_H_
#define KELVARA_APP_BUILD_DRIVER_H_

#include "runtime/text.h"

namespace kelvara {

// The paths inside the chosen BlitzMax folder, built with "\" separators.
struct InstallPaths {
  Text install_dir;  // always ends in "\"
  Text keyword_file;
  Text reference_page;
  Text logo;
};

InstallPaths PathsFor(TextView install_dir);
const InstallPaths& Paths();

// "#" times 39: it opens each phase on the console.
extern const char16_t kSeparatorLine[];

// The whole run, from the banner to the end of the process.
[[noreturn]] void RunBuild();

}  // namespace kelvara

#endif  // KELVARA_APP_BUILD_DRIVER_H_
