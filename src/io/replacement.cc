#include "io/replacement.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "io/paths.h"
#include "io/stream_factory.h"
#include "platform/platform.h"

namespace kelvara {
namespace {

constexpr char16_t kPrefix[] = u"kelvara-docs-";
constexpr char16_t kSuffix[] = u".tmp";

bool IsLeftoverName(TextView name) {
  const TextView prefix = kPrefix;
  const TextView suffix = kSuffix;
  return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
         name.ends_with(suffix);
}

}  // namespace

Text ReplacementPath(TextView path) {
  const Text p = NormalizePath(path, false);
  const size_t slash = p.rfind(u'/');
  const size_t name_at = slash == Text::npos ? 0 : slash + 1;
  return p.substr(0, name_at) + kPrefix + p.substr(name_at) + kSuffix;
}

Status RemoveLeftovers(TextView folder) {
  const Text at = folder.empty() ? Text(u".") : NormalizePath(folder, true);
  std::vector<Text> names;
  const Status listed = platform::ListFolder(at, &names);
  if (listed.error_number() == ENOENT) return Status();
  if (!listed.ok()) return listed;
  Status first;
  for (const Text& name : names) {
    const Text path = at.back() == u'/' ? at + name : at + u"/" + name;
    if (!IsLeftoverName(name) || platform::StatKind(path) != 1) continue;
    const Status removed = platform::RemoveFile(path);
    if (first.ok()) first = removed;
  }
  return first;
}

ReplacementResult WriteReplacement(TextView path, const std::function<bool(TStream&)>& write) {
  const Text target = NormalizePath(path, false);
  // A leftover that stays (no permission to remove it) is harmless beside
  // another file; as this file's own temporary file it is emptied when
  // made, or its making fails and says why.
  RemoveLeftovers(DirectoryPart(target)).IgnoreError();
  const Text temporary = ReplacementPath(target);
  std::unique_ptr<TStream> stream;
  const Status created = OpenSeekableForWriting(temporary, &stream);
  if (!created.ok()) return {created, ReplacementStep::kCreate};
  bool written = write(*stream);
  written = stream->Close() && written;
  if (!written) {
    // What could not be removed now, the next run removes before it writes.
    platform::RemoveFile(temporary).IgnoreError();
    // A writer that stopped without a failed write (its own source ran
    // dry) leaves the stream no reason.
    const Status why = stream->status();
    return {why.ok() ? Status::FileError(EIO) : why, ReplacementStep::kWrite};
  }
  const Status moved = platform::ReplaceFile(temporary, target);
  if (!moved.ok()) {
    platform::RemoveFile(temporary).IgnoreError();  // as above
    return {moved, ReplacementStep::kMove};
  }
  return {};
}

}  // namespace kelvara
