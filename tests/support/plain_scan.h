#ifndef KELVARA_TESTS_SUPPORT_PLAIN_SCAN_H_
#define KELVARA_TESTS_SUPPORT_PLAIN_SCAN_H_

// The page scan written the plain way, one search to the closing text per
// tag: the reference that the scanner's fast closing search must agree with.

#include <tuple>
#include <vector>

#include "base/text.h"

namespace kelvara::testing {

// Name, Parameters, ContentStart, ContentSize.
using PlainElement = std::tuple<Text, Text, int32_t, int32_t>;

inline std::vector<PlainElement> PlainScan(TextView page) {
  std::vector<PlainElement> elements;
  int32_t s = 0;
  for (;;) {
    const int32_t a = FindText(page, u"<", s + 1);
    if (a == 0) return elements;
    s = a;
    const int32_t b = FindText(page, u">", a + 1);
    const Text t = SubText(page, a + 1, b - a - 1);
    const int32_t space = FindText(t, u" ");
    const Text n = space != 0 ? LeftText(t, space - 1) : t;
    if (LeftText(t, 1) == u"/" || RightText(t, 1) == u"/") continue;
    const int32_t c = FindText(page, u"/" + n, b + 1);
    if (c == 0) continue;
    elements.emplace_back(n, SubText(t, static_cast<int32_t>(n.size()) + 2, -1), b + 1, c - b - 2);
  }
}

}  // namespace kelvara::testing

#endif  // KELVARA_TESTS_SUPPORT_PLAIN_SCAN_H_
