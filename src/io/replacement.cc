#include "io/replacement.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "io/c_stream.h"
#include "io/paths.h"
#include "platform/platform.h"

namespace kelvara {
namespace {

constexpr char16_t kPrefix[] = u"kelvara-docs-";
constexpr char16_t kSuffix[] = u".tmp";
// Names tried before the temporary file's making fails: each is taken only
// by chance, or by someone who plants entries to keep the run from writing.
constexpr int kNamesTried = 8;

bool IsLeftoverName(TextView name) {
  const TextView prefix = kPrefix;
  const TextView suffix = kSuffix;
  return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
         name.ends_with(suffix);
}

// The file that a new version of `path` replaces: `path`, or the file its
// links lead to.
Status FileToReplace(TextView path, Text* file) {
  return platform::ResolveLinks(NormalizePath(path, false), file);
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

// Makes a temporary file for a new version of `file` under a name that
// nothing holds yet; its name in `*temporary`, the stream to fill in
// `*stream`.
Status CreateTemporaryFile(TextView file, Text* temporary, std::unique_ptr<TStream>* stream) {
  Status made;
  for (int tried = 0; tried < kNamesTried; ++tried) {
    *temporary =
        TemporaryPath(file, platform::ProcessId(), static_cast<uint32_t>(platform::RandomNumber()));
    std::FILE* opened = nullptr;
    made = platform::CreateNewFile(*temporary, file, &opened);
    if (made.ok()) {
      *stream = TCStream::CreateWithCStream(opened, TCStream::MODE_WRITE);
      return made;
    }
    if (made.error_number() != EEXIST) break;
  }
  return made;
}

}  // namespace

Text TemporaryPath(TextView path, uint32_t process, uint32_t number) {
  const Text p = NormalizePath(path, false);
  const size_t slash = p.rfind(u'/');
  const size_t name_at = slash == Text::npos ? 0 : slash + 1;
  char own[32];
  std::snprintf(own, sizeof own, ".%u-%08x", static_cast<unsigned>(process),
                static_cast<unsigned>(number));
  return p.substr(0, name_at) + kPrefix + p.substr(name_at) + TextFromBytes(own) + kSuffix;
}

Status RemoveLeftoversBeside(TextView path) {
  Text file;
  const Status resolved = FileToReplace(path, &file);
  return resolved.ok() ? RemoveLeftovers(DirectoryPart(file)) : resolved;
}

ReplacementResult WriteReplacement(TextView path, const std::function<bool(TStream&)>& write) {
  Text target;
  const Status resolved = FileToReplace(path, &target);
  if (!resolved.ok()) return {resolved, ReplacementStep::kCreate};
  Text temporary;
  std::unique_ptr<TStream> stream;
  const Status created = CreateTemporaryFile(target, &temporary, &stream);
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
