#ifndef KELVARA_APP_OUTPUT_PHASE_H_
#define KELVARA_APP_OUTPUT_PHASE_H_

#include "app/install_paths.h"
#include "commands/command.h"
#include "host/console.h"

namespace kelvara {

// Makes the engine's doc folder, writes the reference page of
// `command_list`, copies the logo beside it and appends the keywords, in
// that order; what fails is reported to `problems`.
void WriteOutputs(const InstallPaths& paths, const CommandList& command_list, Problems& problems);

}  // namespace kelvara

#endif  // KELVARA_APP_OUTPUT_PHASE_H_
