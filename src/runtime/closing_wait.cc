#include "runtime/closing_wait.h"

namespace kelvara {

bool WaitsBeforeClosing(int exit_status, bool owns_console_alone, bool input_is_console) {
  return exit_status == 1 && owns_console_alone && input_is_console;
}

}  // namespace kelvara
