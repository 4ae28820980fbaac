// Holds a file open as a virus scanner, the search indexer or a backup tool
// does for a moment, for the busy-file test (busy_file_test.py), under Wine:
//
//   kelvara-hold-file PATH SHARING UNTIL MILLISECONDS
//
// opens PATH for reading, sharing it with other readers and writers
// (SHARING "read-write") or with nobody ("none"), never with deletion or a
// move; prints "held"; waits until a file UNTIL exists (a name, or a
// pattern with "*" and "?"; at most a minute); holds PATH that many
// milliseconds longer, then closes it and prints "released". Exit status 0,
// or 1 with a line on standard error.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// shellapi.h needs what windows.h declares.
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void Say(const char* line) {
  std::fputs(line, stdout);
  std::fflush(stdout);
}

int Fail(const char* what) {
  std::fprintf(stderr, "kelvara-hold-file: %s (error %lu)\n", what, GetLastError());
  return 1;
}

bool Exists(const wchar_t* pattern) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count != 5) {
    std::fputs("usage: kelvara-hold-file PATH read-write|none UNTIL MILLISECONDS\n", stderr);
    return 1;
  }
  const DWORD sharing = std::wcscmp(args[2], L"none") == 0 ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  const HANDLE file = CreateFileW(args[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail("cannot open the file to hold");
  Say("held\n");
  for (int waited = 0; !Exists(args[3]); waited += 5) {
    if (waited > 60000) {
      std::fputs("kelvara-hold-file: the file to wait for never came\n", stderr);
      return 1;
    }
    Sleep(5);
  }
  Sleep(static_cast<DWORD>(std::wcstoul(args[4], nullptr, 10)));
  CloseHandle(file);
  Say("released\n");
  return 0;
}
