#ifndef KELVARA_HOST_HOST_H_
#define KELVARA_HOST_HOST_H_

#include "base/text.h"

namespace kelvara {

// Start-up: remembers the folder the tool was started from, finds the folder
// of the program file and makes it the working folder, so that "html\..."
// resolves beside the program. A folder that cannot be entered is said on
// standard error, with its reason, and the working folder stays.
void StartHost();

// The folder that holds the program file, with "/" separators.
const Text& ProgramDir();
// The working folder at the moment the tool was started.
const Text& StartFolder();

// The part of a program file path before its last "/" ("C:/" for a program
// at the top of a drive, "/" for one at the top of the file system).
Text ProgramDirOf(TextView program_path);

// The folder chooser: the platform's folder dialog when the user sits at a
// console and the platform has one, otherwise the prompt on standard input
// (dir_prompt.h). Gives an absolute folder path (a relative answer counts
// from StartFolder), or the empty text on cancel.
Text RequestDir(TextView title, TextView path);

}  // namespace kelvara

#endif  // KELVARA_HOST_HOST_H_
