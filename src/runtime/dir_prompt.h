#ifndef KELVARA_RUNTIME_DIR_PROMPT_H_
#define KELVARA_RUNTIME_DIR_PROMPT_H_

#include "runtime/text.h"

namespace kelvara {

// The folder chooser on standard input, for a terminal or for answers piped
// in: the title and ": " on standard error, then one line read as UTF-8. An
// empty line or the end of input is a cancel (the empty text); "~" at the
// start stands for the home folder.
Text PromptForDir(TextView title);

}  // namespace kelvara

#endif  // KELVARA_RUNTIME_DIR_PROMPT_H_
