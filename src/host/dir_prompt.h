#ifndef KELVARA_HOST_DIR_PROMPT_H_
#define KELVARA_HOST_DIR_PROMPT_H_

#include "base/text.h"

namespace kelvara {

// The folder prompt on standard input, for a terminal or for answers piped
// in: the title and ": " on standard error, then one line read as UTF-8. An
// empty line or the end of input is a cancel (the empty text); "~" at the
// start stands for the home folder.
Text PromptForFolder(TextView title);

}  // namespace kelvara

#endif  // KELVARA_HOST_DIR_PROMPT_H_
