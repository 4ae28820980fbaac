#ifndef KELVARA_TESTS_SUPPORT_WINE_H_
#define KELVARA_TESTS_SUPPORT_WINE_H_

// Whether the test program runs under Wine rather than on the system it was
// built for (wine_posix.cc, wine_win32.cc): for the few checks that Wine
// cannot pass, each of which says why.

namespace kelvara::testing {

bool RunsUnderWine();

}  // namespace kelvara::testing

#endif  // KELVARA_TESTS_SUPPORT_WINE_H_
