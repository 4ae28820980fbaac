/*
 * Answers no at once, since POSIX builds run without Wine.
 */
#include "support/wine.h"

namespace kelvara::testing {

bool RunsUnderWine() { return false; }

}  // namespace kelvara::testing
