#include "output/problem.h"

#include "runtime/console.h"
#include "runtime/native_text.h"
#include "runtime/platform.h"

namespace kelvara {

void ReportFileProblem(const std::string& what, TextView path, int error,
                       const std::string& consequence) {
  const std::string shown = Utf8FromText(ReplaceAll(path, u"\\", u"/"));
  ReportProblem(what + " '" + shown + "': " + platform::ErrorText(error) + consequence);
}

}  // namespace kelvara
