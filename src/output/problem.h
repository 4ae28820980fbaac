#ifndef KELVARA_OUTPUT_PROBLEM_H_
#define KELVARA_OUTPUT_PROBLEM_H_

#include <string>

#include "runtime/text.h"

namespace kelvara {

// One line on standard error: what could not be done, the file, the
// system's reason, and what follows from it.
void ReportFileProblem(const std::string& what, TextView path, int error,
                       const std::string& consequence);

}  // namespace kelvara

#endif  // KELVARA_OUTPUT_PROBLEM_H_
