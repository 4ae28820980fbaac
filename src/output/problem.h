#ifndef KELVARA_OUTPUT_PROBLEM_H_
#define KELVARA_OUTPUT_PROBLEM_H_

#include <string>

#include "base/status.h"
#include "base/text.h"
#include "host/console.h"

namespace kelvara {

// A problem with a file, in one line: what could not be done, the file,
// the failure's reason (`failure.Reason()`), and what follows from it.
void ReportFileProblem(Problems& problems, const std::string& what, TextView path,
                       const Status& failure, const std::string& consequence);

}  // namespace kelvara

#endif  // KELVARA_OUTPUT_PROBLEM_H_
