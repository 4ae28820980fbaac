#include "output/problem.h"

#include "base/native_text.h"
#include "platform/platform.h"

namespace kelvara {

void ReportFileProblem(Problems& problems, const std::string& what, TextView path, int error,
                       const std::string& consequence) {
  const std::string shown = Utf8FromText(ReplaceAll(path, u"\\", u"/"));
  problems.Report(what + " '" + shown + "': " + platform::ErrorText(error) + consequence);
}

}  // namespace kelvara
