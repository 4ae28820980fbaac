#include "platform/platform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/native_text.h"

namespace kelvara::platform {

// signal fails only for a signal that does not exist.
void IgnoreBrokenPipe() { static_cast<void>(signal(SIGPIPE, SIG_IGN)); }

void KeepFreedMemory() {
#ifdef __GLIBC__
  // Tuning only (the answer is 0 for a value refused): memory handed back
  // early costs time, never a page.
  static_cast<void>(mallopt(M_TRIM_THRESHOLD, 256 << 20));
  // Real pages (under 1 MB, 2 MB as text) stay in the heap; a page near the
  // size cap gets memory of its own, handed back as soon as it is freed.
  static_cast<void>(mallopt(M_MMAP_THRESHOLD, 4 << 20));
#endif
}

Text ProgramFilePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return Text();
    if (static_cast<size_t>(n) < buffer.size()) {
      return TextFromUtf8(std::string_view(buffer.data(), n));
    }
    buffer.resize(buffer.size() * 2);
  }
}

Text CurrentFolder() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return Text();
    buffer.resize(buffer.size() * 2);
  }
  return TextFromUtf8(buffer.data());
}

Status ChangeFolder(TextView path) {
  return chdir(Utf8FromText(path).c_str()) == 0 ? Status() : Status::FileError(errno);
}

Status WriteStandard(StandardStream stream, std::string_view bytes) {
  const int fd = stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::FileError(errno);
    if (n == 0) return Status::FileError(EIO);  // a stream that takes nothing
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Status();
}

bool ReadInputByte(char* byte) {
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, byte, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
  }
}

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool OwnsConsoleAlone() { return false; }

Text HomeFolder() {
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? TextFromUtf8(entry->pw_dir) : Text();
}

bool IsAbsolute(TextView path) { return !path.empty() && path[0] == u'/'; }

void SleepMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int StatKind(TextView path) {
  struct stat status;
  if (stat(Utf8FromText(path).c_str(), &status) != 0) return 0;
  if (S_ISREG(status.st_mode)) return 1;
  if (S_ISDIR(status.st_mode)) return 2;
  return 0;
}

Status CreateFolder(TextView path) {
  return mkdir(Utf8FromText(path).c_str(), 0777) == 0 ? Status() : Status::FileError(errno);
}

Status OpenFile(TextView path, const char* mode, std::FILE** file) {
  std::FILE* opened = std::fopen(Utf8FromText(path).c_str(), mode);
  if (opened == nullptr) return Status::FileError(errno);
  struct stat status;
  if (fstat(fileno(opened), &status) == 0 && S_ISDIR(status.st_mode)) {
    // Opened for reading only ("rb"; a folder refuses writing): nothing to lose.
    static_cast<void>(std::fclose(opened));
    return Status::FileError(EISDIR);
  }
  *file = opened;
  return Status();
}

Status ReplaceFile(TextView from, TextView to) {
  if (std::rename(Utf8FromText(from).c_str(), Utf8FromText(to).c_str()) == 0) return Status();
  return Status::FileError(errno);
}

Status RemoveFile(TextView path) {
  return unlink(Utf8FromText(path).c_str()) == 0 ? Status() : Status::FileError(errno);
}

namespace {

// A system call made again for as long as a signal interrupts it.
template <class Call>
auto Restarted(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// The longest chain of links followed, as Linux's own path lookup allows.
constexpr int kMostLinks = 40;

// The folder part of `path` with its last "/", or nothing.
std::string_view FolderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// The target of the link `link`, as the link writes it.
Status ReadLink(const std::string& link, std::string* target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0) return Status::FileError(errno);
    if (static_cast<size_t>(n) < buffer.size()) {
      target->assign(buffer.data(), static_cast<size_t>(n));
      return Status();
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Gives the new file `fd` the owner, group and permission bits of `old`:
// the owner and group as far as this process may set them (only root gives
// a file away; a member of the old group may keep that), the bits always.
Status KeepMode(int fd, const struct stat& old) {
  struct stat made;
  if (fstat(fd, &made) != 0) return Status::FileError(errno);
  if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
    // Each refusal leaves the file as this process made it: its own.
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && made.st_gid != old.st_gid) {
      static_cast<void>(fchown(fd, static_cast<uid_t>(-1), old.st_gid));
    }
  }
  return fchmod(fd, old.st_mode & 0777) == 0 ? Status() : Status::FileError(errno);
}

}  // namespace

Status ResolveLinks(TextView path, Text* file) {
  std::string at = Utf8FromText(path);
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat status;
    if (lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      *file = TextFromUtf8(at);
      return Status();
    }
    std::string target;
    if (const Status read = ReadLink(at, &target); !read.ok()) return read;
    at = target.starts_with('/') ? target : std::string(FolderOf(at)) + target;
  }
  return Status::FileError(ELOOP);
}

Status CreateNewFile(TextView path, TextView like, std::FILE** file) {
  const std::string name = Utf8FromText(path);
  struct stat old;
  const bool keep =
      !like.empty() && stat(Utf8FromText(like).c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // Private until it has the old file's mode; a new file gets what any new
  // file gets (0666 less the umask), as the C library's "wb" gives it.
  const int fd = Restarted([&] {
    return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                keep ? 0600 : 0666);
  });
  if (fd < 0) return Status::FileError(errno);
  Status made = keep ? KeepMode(fd, old) : Status();
  if (made.ok()) {
    *file = fdopen(fd, "wb");
    if (*file != nullptr) return Status();
    made = Status::FileError(errno);
  }
  static_cast<void>(close(fd));             // nothing was written to it
  static_cast<void>(unlink(name.c_str()));  // it is this call's own, and empty
  return made;
}

uint32_t ProcessId() { return static_cast<uint32_t>(getpid()); }

uint64_t RandomNumber() {
  uint64_t number = 0;
  if (getrandom(&number, sizeof number, GRND_NONBLOCK) == sizeof number) return number;
  // No random bytes yet (early at boot) or none at all: the clock's
  // nanoseconds, mixed, differ from run to run all the same.
  number =
      static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  number ^= number >> 33;
  number *= 0xff51afd7ed558ccdull;
  return number ^ (number >> 33);
}

Status ListFolder(TextView folder, std::vector<Text>* names) {
  DIR* listing = opendir(Utf8FromText(folder).c_str());
  if (listing == nullptr) return Status::FileError(errno);
  names->clear();
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names->push_back(TextFromUtf8(name));
  }
  const int error = errno;
  static_cast<void>(closedir(listing));  // a listing's close loses nothing: the names are read
  return error == 0 ? Status() : Status::FileError(error);
}

Status OpenExistingFile(TextView path, FileHandle* file, int64_t* size) {
  const int fd = open(Utf8FromText(path).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return Status::FileError(errno);
  struct stat status;
  if (fstat(fd, &status) != 0) {
    const int error = errno;
    static_cast<void>(close(fd));  // nothing was written to it; fstat's reason is the one
    return Status::FileError(error);
  }
  *file = fd;
  *size = status.st_size;
  return Status();
}

Status ReadFileAt(FileHandle file, int64_t offset, char* buffer, size_t count, size_t* read) {
  const ssize_t n = Restarted([&] { return pread(static_cast<int>(file), buffer, count, offset); });
  *read = n > 0 ? static_cast<size_t>(n) : 0;
  return n < 0 ? Status::FileError(errno) : Status();
}

Status WriteFileAt(FileHandle file, int64_t offset, std::string_view bytes, size_t* written) {
  *written = 0;
  while (*written < bytes.size()) {
    const ssize_t n = pwrite(static_cast<int>(file), bytes.data() + *written,
                             bytes.size() - *written, offset + static_cast<int64_t>(*written));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::FileError(errno);
    if (n == 0) return Status::FileError(ENOSPC);  // a file system that takes nothing
    *written += static_cast<size_t>(n);
  }
  return Status();
}

Status TruncateFile(FileHandle file, int64_t size) {
  const int result = Restarted([&] { return ftruncate(static_cast<int>(file), size); });
  return result == 0 ? Status() : Status::FileError(errno);
}

Status CloseFile(FileHandle file) {
  // After EINTR the descriptor is closed all the same (Linux): never again.
  if (close(static_cast<int>(file)) == 0 || errno == EINTR) return Status();
  return Status::FileError(errno);
}

Status OpenForLocking(TextView path, FileHandle* file) {
  const int fd =
      Restarted([&] { return open(Utf8FromText(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) return Status::FileError(errno);
  *file = fd;
  return Status();
}

Status TryLockFile(FileHandle file, bool* taken) {
  const int result = Restarted([&] { return flock(static_cast<int>(file), LOCK_EX | LOCK_NB); });
  *taken = result == 0;
  if (result == 0 || errno == EWOULDBLOCK) return Status();
  // NFS locks through flock only files open for writing, and says so as of
  // a wrong descriptor: to the caller, a file it cannot lock.
  return Status::FileError(errno == EBADF ? ENOLCK : errno);
}

Status LockFile(FileHandle file) {
  const int result = Restarted([&] { return flock(static_cast<int>(file), LOCK_EX); });
  return result == 0 ? Status() : Status::FileError(errno);
}

Status UnlockFile(FileHandle file) {
  return flock(static_cast<int>(file), LOCK_UN) == 0 ? Status() : Status::FileError(errno);
}

// No folder dialog here: the host asks on standard input.
std::optional<Text> ShowFolderDialog(TextView, TextView) { return std::nullopt; }

void ExitProcess(int code) { std::exit(code); }

}  // namespace kelvara::platform
