#ifndef KELVARA_PLATFORM_PLATFORM_H_
#define KELVARA_PLATFORM_PLATFORM_H_

// The few calls into the host system, one implementation per platform
// (platform_posix.cc, platform_win32.cc). Paths arrive here already
// normalised to "/".

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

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
bool ChangeFolder(TextView path);

enum class StandardStream { kOutput, kError };
// Writes every byte, or returns false when the stream takes none.
bool WriteStandard(StandardStream stream, std::string_view bytes);

// One byte of standard input; false at its end or when it cannot be read.
bool ReadInputByte(char* byte);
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
void CreateFolder(TextView path);

// The C library's file, opened by a Unicode path; null with errno set.
std::FILE* OpenFile(TextView path, const char* mode);
// Moves `from` over `to` in one step; false with the system's error number
// in `*error`.
bool ReplaceFile(TextView from, TextView to, int* error);
bool RemoveFile(TextView path);

// The system's text for an error number.
std::string ErrorText(int error);

// The platform's modal folder dialog, titled `title`, with `path`
// preselected when it is not empty: the chosen folder, or the empty text on
// cancel. None when the platform has no such dialog.
std::optional<Text> ShowFolderDialog(TextView title, TextView path);

[[noreturn]] void ExitProcess(int code);

}  // namespace kelvara::platform

#endif  // KELVARA_PLATFORM_PLATFORM_H_
