#ifndef KELVARA_FUZZ_FUZZ_CHECK_H_
#define KELVARA_FUZZ_FUZZ_CHECK_H_

// What every fuzz target needs: a check that stops the fuzzer where it
// fails, and a quiet standard output for targets whose code prints.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace kelvara::fuzzing {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

// A kept record prints its console line; the fuzzer has no use for it.
inline void SilenceStandardOutput() {
  static const bool silenced = [] {
    const int null = open("/dev/null", O_WRONLY);
    Check(null >= 0 && dup2(null, STDOUT_FILENO) == STDOUT_FILENO);
    close(null);
    return true;
  }();
  (void)silenced;
}

}  // namespace kelvara::fuzzing

#endif  // KELVARA_FUZZ_FUZZ_CHECK_H_
