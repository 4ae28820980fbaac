/*
 * Checks the waiting decision through a table of ways to start a run, without a console or any
 * input.
 */
#include "host/closing_wait.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(WaitsBeforeClosingTest, OnlyAReportInAWindowOfItsOwnWithAConsoleToAnswer) {
  struct Case {
    const char* how_started;
    int exit_status;
    bool owns_console_alone;
    bool input_is_console;
    bool waits;
  };
  // The exit status has to equal 1: both 0 and -1 give false even in a window of its own. The
  // other rows that do not wait have at least one of the two flags cleared.
  const Case cases[] = {
      {"double-click, problems reported", 1, true, true, true},
      {"double-click, everything done or cancelled", 0, true, true, false},
      {"double-click, standard output lost", -1, true, true, false},
      {"from a console window, problems reported", 1, false, true, false},
      {"from a script, problems reported", 1, false, false, false},
      {"own window, input from a file, problems reported", 1, true, false, false},
      {"from a console window, input from a file, everything done", 0, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WaitsBeforeClosing(c.exit_status, c.owns_console_alone, c.input_is_console), c.waits)
        << c.how_started;
  }
}

}  // namespace
}  // namespace kelvara
