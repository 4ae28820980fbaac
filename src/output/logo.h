#ifndef KELVARA_OUTPUT_LOGO_H_
#define KELVARA_OUTPUT_LOGO_H_

#include "base/text.h"
#include "host/console.h"

namespace kelvara {

inline constexpr char16_t kLogoPath[] = u"html\\logo.png";

// Copies "html\logo.png" (beside the program) to `destination`, replacing
// what is there whole (ReplaceByCopy): after a failure the old logo, or
// none, stays as it was, and no temporary file is left. A logo that cannot
// be read is reported with the full path that was tried; a copy that cannot
// be written is reported unless its folder is missing, which the reference
// page has reported already.
void CopyLogo(TextView destination, Problems& problems);

}  // namespace kelvara

#endif  // KELVARA_OUTPUT_LOGO_H_
