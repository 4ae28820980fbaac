#include "platform/platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h first: the others need what it declares.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <io.h>
#include <ole2.h>
#include <shlobj.h>
// clang-format on

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// <windows.h> makes this name a macro for its own ANSI and wide pair.
#undef ReplaceFile

namespace kelvara::platform {
namespace {

// Text and the system's wide strings are both UTF-16.
std::wstring Wide(TextView text) { return std::wstring(text.begin(), text.end()); }
Text FromWide(std::wstring_view wide) { return Text(wide.begin(), wide.end()); }

// A path for the system's file calls, with its own "\" separators (which a
// network share's "\\server\share" needs).
std::wstring NativePath(TextView path) {
  std::wstring native = Wide(path);
  std::replace(native.begin(), native.end(), L'/', L'\\');
  return native;
}

// A path from the system, with the "/" separators the tool's paths use.
Text PortablePath(std::wstring_view native) {
  Text path = FromWide(native);
  std::replace(path.begin(), path.end(), u'\\', u'/');
  return path;
}

// The C library's number for a system error, for the messages that name
// the reason.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_NOT_SUPPORTED: return ENOTSUP;
    case ERROR_INVALID_FUNCTION: return ENOSYS;
    default: return EIO;
  }
}

bool IsFolder(const std::wstring& native) {
  const DWORD attributes = GetFileAttributesW(native.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Failures that another program's hold on a file gives, which pass when it
// lets go.
bool IsBusy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

constexpr int kBusyWaitMilliseconds = 2000;

// Calls `attempt` (true on success, the system's last error set on failure)
// until it succeeds, fails for another reason than a busy file, or 2 s of
// waits have passed: 50, 100, 200, 400, 800 ms, then what is left. The last
// try's error, or ERROR_SUCCESS.
template <class Attempt>
DWORD WhileBusy(Attempt attempt) {
  int waited = 0;
  for (int wait = 50;; wait *= 2) {
    if (attempt()) return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    if (!IsBusy(error) || waited >= kBusyWaitMilliseconds) return error;
    const int step = std::min(wait, kBusyWaitMilliseconds - waited);
    Sleep(static_cast<DWORD>(step));
    waited += step;
  }
}

// The position of a read or write on a handle opened without
// FILE_FLAG_OVERLAPPED: the call still completes before it returns.
OVERLAPPED At(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

HANDLE StandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

UINT console_code_page = 0;

// At exit there is nothing left to tell about a code page that stays.
void RestoreConsoleCodePage() { static_cast<void>(SetConsoleOutputCP(console_code_page)); }

// A console shows the lines' UTF-8 bytes as the characters they encode; the
// console's own code page comes back when the process ends.
void UseUtf8Console() {
  if (!IsConsole(StandardHandle(STD_OUTPUT_HANDLE)) &&
      !IsConsole(StandardHandle(STD_ERROR_HANDLE))) {
    return;
  }
  console_code_page = GetConsoleOutputCP();
  if (console_code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    // Without the handler the console keeps UTF-8 after the run: text shows
    // as the run showed it.
    static_cast<void>(std::atexit(RestoreConsoleCodePage));
  }
}

// The absolute form of a folder to preselect, or the empty string.
std::wstring AbsoluteFolder(TextView path) {
  if (path.empty()) return std::wstring();
  wchar_t full[MAX_PATH];
  const DWORD n = GetFullPathNameW(NativePath(path).c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  return std::wstring(full, n);
}

int CALLBACK PreselectFolder(HWND dialog, UINT message, LPARAM, LPARAM folder) {
  if (message == BFFM_INITIALIZED && folder != 0) {
    // The message has no answer; a folder it cannot select leaves none selected.
    static_cast<void>(SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, folder));
  }
  return 0;
}

// The shell's folder browser; the chosen folder's path as the shell gives it.
Text BrowseForFolder(TextView title, TextView path) {
  const std::wstring caption = Wide(title);
  const std::wstring initial = AbsoluteFolder(path);
  const HWND focus = GetFocus();
  const HRESULT com = OleInitialize(nullptr);

  BROWSEINFOW info{};
  info.hwndOwner = GetActiveWindow();
  info.lpszTitle = caption.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  if (!initial.empty()) {
    info.lpfn = PreselectFolder;
    info.lParam = reinterpret_cast<LPARAM>(initial.c_str());
  }
  const PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  // Focus that cannot be given back stays where the dialog left it.
  if (focus != nullptr) static_cast<void>(SetFocus(focus));

  Text folder;
  if (chosen != nullptr) {
    wchar_t buffer[MAX_PATH];
    if (SHGetPathFromIDListW(chosen, buffer)) folder = FromWide(buffer);
    CoTaskMemFree(chosen);
  }
  if (SUCCEEDED(com)) OleUninitialize();
  return folder;
}

}  // namespace

// Windows raises no signal for a write to a closed pipe: the write fails.
void IgnoreBrokenPipe() {}

// The process heap keeps freed blocks for reuse on its own.
void KeepFreedMemory() {}

Text ProgramFilePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return Text();
    if (n < buffer.size()) return FromWide(std::wstring_view(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

Text CurrentFolder() {
  std::wstring buffer(GetCurrentDirectoryW(0, nullptr), L'\0');
  const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (n == 0 || n >= buffer.size()) return Text();
  return PortablePath(std::wstring_view(buffer.data(), n));
}

Status ChangeFolder(TextView path) {
  if (SetCurrentDirectoryW(NativePath(path).c_str())) return Status();
  return Status::FileError(ErrnoOf(GetLastError()));
}

Status WriteStandard(StandardStream stream, std::string_view bytes) {
  static const bool console_ready = (UseUtf8Console(), true);
  (void)console_ready;
  const HANDLE handle =
      StandardHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr) return Status::FileError(EBADF);
  // WriteFile passes the bytes as they are; the C library's text mode would
  // turn the line ends' LF into CR LF.
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
      return Status::FileError(ErrnoOf(GetLastError()));
    }
    if (written == 0) return Status::FileError(EIO);  // a stream that takes nothing
    bytes.remove_prefix(written);
  }
  return Status();
}

bool ReadInputByte(char* byte) {
  const HANDLE input = StandardHandle(STD_INPUT_HANDLE);
  DWORD n = 0;
  return input != nullptr && ReadFile(input, byte, 1, &n, nullptr) && n == 1;
}

bool InputIsTerminal() { return IsConsole(StandardHandle(STD_INPUT_HANDLE)); }

// A shell that started the program shares its console: two processes or
// more. No console at all gives 0.
bool OwnsConsoleAlone() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

Text HomeFolder() {
  wchar_t profile[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile) != S_OK) {
    return Text();
  }
  return PortablePath(profile);
}

// A drive's root ("C:\", "C:/"), a network share ("\\server") or the root of
// the current drive ("\").
bool IsAbsolute(TextView path) {
  const auto separator = [&](size_t i) {
    return i < path.size() && (path[i] == u'/' || path[i] == u'\\');
  };
  return separator(0) || (path.size() >= 2 && path[1] == u':' && separator(2));
}

void SleepMilliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

int StatKind(TextView path) {
  const DWORD attributes = GetFileAttributesW(NativePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DEVICE)) return 0;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 2 : 1;
}

Status CreateFolder(TextView path) {
  if (CreateDirectoryW(NativePath(path).c_str(), nullptr)) return Status();
  return Status::FileError(ErrnoOf(GetLastError()));
}

Status OpenFile(TextView path, const char* mode, std::FILE** file) {
  const std::wstring native = NativePath(path);
  // As on POSIX, a folder opened as a file says so (Windows itself would
  // answer "Permission denied").
  if (IsFolder(native)) return Status::FileError(EISDIR);
  const std::wstring wide_mode(mode, mode + std::strlen(mode));
  std::FILE* opened = _wfopen(native.c_str(), wide_mode.c_str());
  if (opened == nullptr) return Status::FileError(errno);
  *file = opened;
  return Status();
}

Status ReplaceFile(TextView from, TextView to) {
  const std::wstring source = NativePath(from);
  const std::wstring target = NativePath(to);
  // A folder refuses the move with "access denied", which would be waited
  // out in vain.
  if (IsFolder(target)) return Status::FileError(EISDIR);
  const DWORD error = WhileBusy([&] {
    return MoveFileExW(source.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
  return error == ERROR_SUCCESS ? Status() : Status::FileError(ErrnoOf(error));
}

Status RemoveFile(TextView path) {
  const std::wstring native = NativePath(path);
  const DWORD error = WhileBusy([&] { return DeleteFileW(native.c_str()) != 0; });
  return error == ERROR_SUCCESS ? Status() : Status::FileError(ErrnoOf(error));
}

namespace {

// The name a handle's file has once every link on the way is followed, in
// its plain form: "C:\...", or "\\server\share\..." for a share.
bool FinalPath(HANDLE handle, std::wstring* path) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return false;
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(n);
  }
  constexpr std::wstring_view kLong = L"\\\\?\\";
  constexpr std::wstring_view kShare = L"\\\\?\\UNC\\";
  if (buffer.starts_with(kShare)) {
    *path = L"\\\\" + buffer.substr(kShare.size());
  } else if (buffer.starts_with(kLong)) {
    *path = buffer.substr(kLong.size());
  } else {
    *path = buffer;
  }
  return true;
}

}  // namespace

Status ResolveLinks(TextView path, Text* file) {
  // Opened for no access at all: only its name is wanted.
  const HANDLE handle = CreateFileW(NativePath(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  std::wstring final_path;
  const bool followed = handle != INVALID_HANDLE_VALUE && FinalPath(handle, &final_path);
  if (handle != INVALID_HANDLE_VALUE) static_cast<void>(CloseHandle(handle));  // only read from
  // Nothing there, or a link whose target is missing: the path itself.
  *file = followed ? PortablePath(final_path) : Text(path);
  return Status();
}

Status CreateNewFile(TextView path, TextView, std::FILE** file) {
  const std::wstring native = NativePath(path);
  const HANDLE handle = CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Status::FileError(ErrnoOf(GetLastError()));
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd == -1) {
    static_cast<void>(CloseHandle(handle));          // nothing was written to it
    static_cast<void>(DeleteFileW(native.c_str()));  // it is this call's own, and empty
    return Status::FileError(EMFILE);
  }
  *file = _fdopen(fd, "wb");
  if (*file != nullptr) return Status();
  const int error = errno;
  static_cast<void>(_close(fd));  // as above
  static_cast<void>(DeleteFileW(native.c_str()));
  return Status::FileError(error);
}

uint32_t ProcessId() { return GetCurrentProcessId(); }

uint64_t RandomNumber() {
  uint64_t number = 0;
  if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&number), sizeof number,
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0) {
    return number;
  }
  // Without the system's generator, the performance counter, mixed, differs
  // from run to run all the same.
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  number = static_cast<uint64_t>(counter.QuadPart) ^ (uint64_t{GetCurrentProcessId()} << 40);
  number ^= number >> 33;
  number *= 0xff51afd7ed558ccdull;
  return number ^ (number >> 33);
}

Status ListFolder(TextView folder, std::vector<Text>* names) {
  WIN32_FIND_DATAW entry;
  const HANDLE listing = FindFirstFileW((NativePath(folder) + L"\\*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return Status::FileError(ErrnoOf(GetLastError()));
  names->clear();
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") names->push_back(FromWide(name));
  } while (FindNextFileW(listing, &entry));
  const DWORD error = GetLastError();
  static_cast<void>(FindClose(listing));  // a listing's close loses nothing: the names are read
  return error == ERROR_NO_MORE_FILES ? Status() : Status::FileError(ErrnoOf(error));
}

Status OpenExistingFile(TextView path, FileHandle* file, int64_t* size) {
  const std::wstring native = NativePath(path);
  if (IsFolder(native)) return Status::FileError(EISDIR);
  HANDLE handle = INVALID_HANDLE_VALUE;
  const DWORD error = WhileBusy([&] {
    handle = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (error != ERROR_SUCCESS) return Status::FileError(ErrnoOf(error));
  LARGE_INTEGER bytes;
  if (!GetFileSizeEx(handle, &bytes)) {
    const DWORD size_error = GetLastError();
    // Nothing was written to it; the size's reason is the one.
    static_cast<void>(CloseHandle(handle));
    return Status::FileError(ErrnoOf(size_error));
  }
  *file = reinterpret_cast<FileHandle>(handle);
  *size = bytes.QuadPart;
  return Status();
}

Status ReadFileAt(FileHandle file, int64_t offset, char* buffer, size_t count, size_t* read) {
  OVERLAPPED at = At(offset);
  DWORD n = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
  *read = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, chunk, &n, &at)) {
    const DWORD error = GetLastError();
    return error == ERROR_HANDLE_EOF ? Status() : Status::FileError(ErrnoOf(error));
  }
  *read = n;
  return Status();
}

Status WriteFileAt(FileHandle file, int64_t offset, std::string_view bytes, size_t* written) {
  *written = 0;
  while (*written < bytes.size()) {
    OVERLAPPED at = At(offset + static_cast<int64_t>(*written));
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - *written, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(file), bytes.data() + *written, chunk, &n, &at)) {
      *written += n;
      return Status::FileError(ErrnoOf(GetLastError()));
    }
    if (n == 0) return Status::FileError(ENOSPC);
    *written += n;
  }
  return Status();
}

Status TruncateFile(FileHandle file, int64_t size) {
  const HANDLE handle = reinterpret_cast<HANDLE>(file);
  LARGE_INTEGER end;
  end.QuadPart = size;
  if (!SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    return Status::FileError(ErrnoOf(GetLastError()));
  }
  return Status();
}

Status CloseFile(FileHandle file) {
  if (CloseHandle(reinterpret_cast<HANDLE>(file))) return Status();
  return Status::FileError(ErrnoOf(GetLastError()));
}

namespace {

// The byte that the lock takes: far beyond the end of any real file, so
// that nobody's reading or writing of the file ever meets it.
constexpr int64_t kLockedByte = int64_t{1} << 62;

}  // namespace

Status OpenForLocking(TextView path, FileHandle* file) {
  const std::wstring native = NativePath(path);
  if (IsFolder(native)) return Status::FileError(EISDIR);
  HANDLE handle = INVALID_HANDLE_VALUE;
  const DWORD error = WhileBusy([&] {
    handle = CreateFileW(native.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (error != ERROR_SUCCESS) return Status::FileError(ErrnoOf(error));
  *file = reinterpret_cast<FileHandle>(handle);
  return Status();
}

Status TryLockFile(FileHandle file, bool* taken) {
  OVERLAPPED at = At(kLockedByte);
  *taken = LockFileEx(reinterpret_cast<HANDLE>(file),
                      LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
  if (*taken) return Status();
  const DWORD error = GetLastError();
  return error == ERROR_LOCK_VIOLATION ? Status() : Status::FileError(ErrnoOf(error));
}

Status LockFile(FileHandle file) {
  // The file is not opened for overlapped use: the call returns once the
  // lock is taken.
  OVERLAPPED at = At(kLockedByte);
  if (LockFileEx(reinterpret_cast<HANDLE>(file), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    return Status();
  }
  return Status::FileError(ErrnoOf(GetLastError()));
}

Status UnlockFile(FileHandle file) {
  OVERLAPPED at = At(kLockedByte);
  if (UnlockFileEx(reinterpret_cast<HANDLE>(file), 0, 1, 0, &at)) return Status();
  return Status::FileError(ErrnoOf(GetLastError()));
}

std::optional<Text> ShowFolderDialog(TextView title, TextView path) {
  return BrowseForFolder(title, path);
}

void ExitProcess(int code) { std::exit(code); }

}  // namespace kelvara::platform
