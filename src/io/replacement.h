#ifndef KELVARA_IO_REPLACEMENT_H_
#define KELVARA_IO_REPLACEMENT_H_

#include <cstdint>
#include <functional>

#include "base/status.h"
#include "base/text.h"
#include "io/stream.h"

namespace kelvara {

// A file's new version is written beside it under a temporary name and then
// moved over it in one step, so that the file holds either its old content
// or all of the new one, whatever stops the run: a full disk, a failed
// write, a killed process. A file that is a link is written through it: the
// file it points to is replaced beside itself, and the link stays. Paths
// may use "\" or "/". The calls are for the run's one thread.

// A temporary file's name for `path`'s new version: beside it,
// "kelvara-docs-" + its name + "." + the process id + "-" + `number` in 8
// hexadecimal digits + ".tmp" ("doc/kelvara-docs-commands.html.4711-0a1b2c3d.tmp").
Text TemporaryPath(TextView path, uint32_t process, uint32_t number);

// Removes the files that killed runs left beside the file that a new
// version of `path` replaces (the file its link points to, when it is a
// link): those whose names begin with "kelvara-docs-" and end with ".tmp".
// A temporary file of a run that writes there now would go too: the caller
// holds the lock that keeps other runs out. A folder that does not exist
// holds none. The first failure is given; the other files are still
// removed.
Status RemoveLeftoversBeside(TextView path);

// The step of WriteReplacement that failed.
enum class ReplacementStep : uint8_t {
  kNone,
  kSource,  // what was to be written could not be read (a copy's source)
  kCreate,  // the temporary file could not be made
  kWrite,   // a write to it, or its close, failed
  kMove,    // it could not take the file's place
};

struct ReplacementResult {
  Status status;
  ReplacementStep failed = ReplacementStep::kNone;
};

// Writes a new version of `path`: follows its links to the file to replace
// (platform::ResolveLinks), makes a temporary file beside that file under a
// name of this run's own (TemporaryPath; a name that is taken, by anything,
// even a link, is never opened: another is tried), with the old file's
// permission bits, owner and group as far as the platform keeps them
// (platform::CreateNewFile), lets `write` fill it (false when a write came
// up short; the stream's status() then says why), closes it and moves it
// over the file (platform::ReplaceFile: on Windows a file that another
// program holds is waited for). On any failure the file keeps what it held
// (or stays missing) and the temporary file is removed. `write` must not
// raise.
ReplacementResult WriteReplacement(TextView path, const std::function<bool(TStream&)>& write);

}  // namespace kelvara

#endif  // KELVARA_IO_REPLACEMENT_H_
