#ifndef KELVARA_RUNTIME_PLATFORM_H_
#define KELVARA_RUNTIME_PLATFORM_H_

// The few calls into the host system, one implementation per platform
// (platform_posix.cc). Paths arrive here already normalised to "/".

#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/text.h"

namespace kelvara::platform {

// A write to a closed pipe must fail as a write, never end the process.
void IgnoreBrokenPipe();

// The run scans page after page of similar size: keep freed memory in the
// process for the next page instead of handing it back and faulting it in
// again.
void KeepFreedMemory();

// The full path of the running program file; empty when it cannot be had.
Text ProgramFilePath();
Text CurrentDir();
bool ChangeDir(TextView path);

enum class StandardStream { kOutput, kError };
// Writes every byte, or returns false when the stream takes none.
bool WriteStandard(StandardStream stream, std::string_view bytes);

// One line of standard input without its line end; false at the end of input
// when nothing was read.
bool ReadInputLine(std::string* line);
bool InputIsTerminal();

Text HomeDir();
bool IsAbsolute(TextView path);

void SleepMilliseconds(int milliseconds);

// 0: nothing there, 1: a regular file, 2: a folder.
int StatKind(TextView path);
void CreateDir(TextView path);

// The C library's file, opened by a Unicode path; null with errno set.
std::FILE* OpenFile(TextView path, const char* mode);
// Moves `from` over `to` in one step; false with errno set.
bool ReplaceFile(TextView from, TextView to);
bool RemoveFile(TextView path);

// The system's text for an error number.
std::string ErrorText(int error);

// The folder chooser: the title, then the answer.
Text RequestDir(TextView title, TextView path);

[[noreturn]] void ExitProcess(int code);

}  // namespace kelvara::platform

#endif  // KELVARA_RUNTIME_PLATFORM_H_
