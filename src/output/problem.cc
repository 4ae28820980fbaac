/*
 * Joins a file failure into one line for `problems`; `consequence` follows the reason directly, so
 * it must bring its own separator.
 */
#include "output/problem.h"

#include "base/native_text.h"

namespace kelvara {

void ReportFileProblem(Problems& problems, const std::string& what, TextView path,
                       const Status& failure, const std::string& consequence) {
  const std::string shown = Utf8FromText(ReplaceAll(path, u"\\", u"/"));
  problems.Report(what + " '" + shown + "': " + failure.Reason() + consequence);
}

}  // namespace kelvara
