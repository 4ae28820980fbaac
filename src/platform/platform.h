#ifndef KELVARA_PLATFORM_PLATFORM_H_
#define KELVARA_PLATFORM_PLATFORM_H_

// The few calls into the host system, one implementation per platform
// (platform_posix.cc, platform_win32.cc). Paths arrive here already
// normalised to "/".

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "base/text.h"

namespace kelvara::platform {

// A write to a closed pipe must fail as a write, never end the process.
void IgnoreBrokenPipe();

// The run scans page after page of similar size: keep freed memory in the
// process for the next page instead of handing it back and faulting it in
// again.
void KeepFreedMemory();

// The full path of the running program file; empty when it cannot be had.
Text ProgramFilePath();
Text CurrentFolder();
// Makes `path` the working folder.
Status ChangeFolder(TextView path);

enum class StandardStream { kOutput, kError };
// Writes every byte; the system's reason when the stream takes none (EBADF
// when the process has no such stream).
Status WriteStandard(StandardStream stream, std::string_view bytes);

// One byte of standard input; false at its end or when it cannot be read.
[[nodiscard]] bool ReadInputByte(char* byte);
// Standard input is a terminal (a console on Windows), not a file or pipe.
bool InputIsTerminal();
// The console window belongs to this process alone and closes with it, as
// when Explorer started the program: no shell or other program shares it.
// Never on POSIX, where the terminal outlives the program.
bool OwnsConsoleAlone();

Text HomeFolder();
bool IsAbsolute(TextView path);

void SleepMilliseconds(int milliseconds);

// 0: nothing there, 1: a regular file, 2: a folder.
int StatKind(TextView path);
// Makes the one folder `path` (never its parents); EEXIST when something
// of that name is there already.
Status CreateFolder(TextView path);

// The C library's file for a Unicode path, opened with the C library's
// `mode` ("rb", "wb", "r+b"), into `*file`. A folder fails with EISDIR.
Status OpenFile(TextView path, const char* mode, std::FILE** file);

// On Windows, a virus scanner, the search indexer or a backup tool may hold
// a file that the tool has just written or is about to change, for about a
// second. A call that meets such a file (a sharing violation, a lock
// violation or "access denied") is tried again for up to 2 s in all, after
// waits of 50, 100, 200, 400 and 800 ms and then the rest; after that its
// failure is given. The calls that wait say so. POSIX has no such locks and
// never waits.

// Moves `from` over `to` in one step (both in one folder): `to` then holds
// either its old content or all of `from`'s. A folder at `to` fails at once
// with EISDIR. Windows: MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH, waiting out a busy file.
Status ReplaceFile(TextView from, TextView to);
// Removes the file `path`. Windows: waits out a busy file.
Status RemoveFile(TextView path);

// The file that `path` names once every link on the way is followed: `path`
// itself when it is no link or nothing is there. A link whose target is
// missing gives that target (POSIX; on Windows, where such a link cannot be
// followed, the link itself). ELOOP for a link that leads back to itself.
Status ResolveLinks(TextView path, Text* file);

// Creates the file `path` for writing, as the C library's file in `*file`;
// `path` must not exist in any form: a file there, or a link, even one that
// points nowhere, fails with EEXIST and is never followed (POSIX:
// O_CREAT|O_EXCL|O_NOFOLLOW; Windows: CREATE_NEW). When `like` names an
// existing file, POSIX gives the new file its permission bits (0777), and
// its owner and group as far as the process may set them; a mode that
// cannot be set fails the call. Windows gives the new file the folder's
// inherited permissions, as any new file there. On failure nothing is left
// at `path`.
Status CreateNewFile(TextView path, TextView like, std::FILE** file);

// This process's id, and a number no other process can foresee, for names
// that no other run picks.
uint32_t ProcessId();
uint64_t RandomNumber();

// The names of the entries of `folder`, files and folders, without "." and
// "..", in no particular order.
Status ListFolder(TextView folder, std::vector<Text>* names);

// A file opened by the system's own calls, with no buffer of the C library
// between the caller and the file: for changes that must reach the file
// whole or be taken back (the keyword file's append). A POSIX descriptor or
// a Windows HANDLE; kNoFile when none is open. Not shared between threads.
using FileHandle = intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Opens the existing file `path` for reading and writing: never creates it
// and never empties it. `*size` gets its size in bytes. A folder fails with
// EISDIR. Windows: other programs may go on reading it but not writing it
// while it is open, and a busy file is waited out.
Status OpenExistingFile(TextView path, FileHandle* file, int64_t* size);
// Reads up to `count` bytes at `offset`; `*read` gets how many came.
Status ReadFileAt(FileHandle file, int64_t offset, char* buffer, size_t count, size_t* read);
// Writes `bytes` at `offset` with one system write; only one that comes up
// short (a full disk) is followed by another, for the rest or the reason.
// `*written` gets how many bytes reached the file, on failure too.
Status WriteFileAt(FileHandle file, int64_t offset, std::string_view bytes, size_t* written);
// Cuts the file back to its first `size` bytes.
Status TruncateFile(FileHandle file, int64_t size);
// Closes `file`; a failure that the system reports only now (a file on a
// network share) is a failure of its writes.
Status CloseFile(FileHandle file);

// An exclusive lock on a file, which blocks nobody's reading, writing or
// running of it: POSIX flock, which locks no bytes; on Windows LockFileEx on
// one byte far beyond the end of any real file. Locks of different opens
// exclude each other, in one process too. The system lets go of a lock when
// its file is closed or the process ends, however it ends (on Windows "soon
// after", as the system finds time). A file locked in one thread may be
// unlocked and closed in another.
//
// Opens the existing file or folder `path` for locking (reading only; other
// programs may go on reading, writing, moving and deleting it). Windows:
// folders cannot be locked (EISDIR), and a busy file is waited out.
Status OpenForLocking(TextView path, FileHandle* file);
// Takes the lock when nobody holds it: `*taken` says whether it did. A file
// system that keeps no locks, or none on this file, fails with ENOLCK,
// ENOTSUP or ENOSYS.
Status TryLockFile(FileHandle file, bool* taken);
// Takes the lock, waiting in the system for as long as another holds it.
Status LockFile(FileHandle file);
// Lets go of the lock (closing the file lets go of it too).
Status UnlockFile(FileHandle file);

// The platform's modal folder dialog, titled `title`, with `path`
// preselected when it is not empty: the chosen folder, or the empty text on
// cancel. None when the platform has no such dialog.
std::optional<Text> ShowFolderDialog(TextView title, TextView path);

[[noreturn]] void ExitProcess(int code);

}  // namespace kelvara::platform

#endif  // KELVARA_PLATFORM_PLATFORM_H_
