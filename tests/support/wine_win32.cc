#include "support/wine.h"

#include <windows.h>

namespace kelvara::testing {

// Wine's own ntdll.dll tells its version; Windows's has no such function.
bool RunsUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace kelvara::testing
