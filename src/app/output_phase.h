#ifndef KELVARA_APP_OUTPUT_PHASE_H_
#define KELVARA_APP_OUTPUT_PHASE_H_

#include <chrono>

#include "app/install_paths.h"
#include "commands/command.h"
#include "host/console.h"

namespace kelvara {

// How long the output phase waits for another run that writes the same
// BlitzMax folder's outputs.
inline constexpr std::chrono::seconds kOutputLockPatience{60};

// Writes the outputs of `command_list` into the BlitzMax folder, one run at
// a time: holding the lock on the folder's maxide.exe (FileLock), it
// removes what killed runs left beside the page and the logo, makes the
// engine's doc folder, writes the reference page, copies the logo beside it
// and appends the keywords, in that order. While another run holds the
// lock, it says so once on standard error and waits for up to
// kOutputLockPatience; where the file system keeps no locks, it writes
// without, with a note. What fails is reported to `problems`. False when
// it changed nothing because it could not have the lock (reported, one
// line).
bool WriteOutputs(const InstallPaths& paths, const CommandList& command_list, Problems& problems);

}  // namespace kelvara

#endif  // KELVARA_APP_OUTPUT_PHASE_H_
