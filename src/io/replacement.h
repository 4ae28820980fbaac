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
// write, a killed process. Paths may use "\" or "/". The calls are for the
// run's one thread.

// The temporary file for `path`'s new version: beside it, "kelvara-docs-"
// + its name + ".tmp" ("doc/kelvara-docs-commands.html.tmp"). One name per
// file, so a killed run leaves at most one beside each file it writes.
Text ReplacementPath(TextView path);

// Removes from `folder` the files that a killed run left: those whose names
// begin with "kelvara-docs-" and end with ".tmp". A folder that does not
// exist holds none. The first failure is given; the other files are still
// removed.
Status RemoveLeftovers(TextView folder);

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

// Writes a new version of `path`: removes the leftovers beside it, makes
// ReplacementPath(path), lets `write` fill it (false when a write came up
// short; the stream's status() then says why), closes it and moves it over
// `path` (platform::ReplaceFile: on Windows a file that another program
// holds is waited for). On any failure `path` keeps what it held (or stays
// missing) and the temporary file is removed. `write` must not raise.
ReplacementResult WriteReplacement(TextView path, const std::function<bool(TStream&)>& write);

}  // namespace kelvara

#endif  // KELVARA_IO_REPLACEMENT_H_
