#include "scan/char_search.h"

#include <gtest/gtest.h>

#include <random>

namespace kelvara {
namespace {

// Texts over a few characters, of every length around the widths the
// searches work in, compared with a plain loop from every start.
TEST(CharSearchTest, AgreesWithAPlainLoop) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, 3);
  const char16_t kChars[] = {u'a', u'<', u'/', u'\u0100'};
  for (size_t length = 0; length < 40; ++length) {
    for (int round = 0; round < 20; ++round) {
      Text text;
      for (size_t i = 0; i < length; ++i) text += kChars[pick(random)];
      for (size_t from = 0; from <= length; ++from) {
        size_t either = from;
        while (either < length && text[either] != u'<' && text[either] != u'/') ++either;
        EXPECT_EQ(FindEither(text, u'<', u'/', from), either) << BytesFromText(text) << " " << from;
        size_t one = from;
        while (one < length && text[one] != u'\u0100') ++one;
        EXPECT_EQ(FindChar(text, u'\u0100', from), one);
      }
    }
  }
}

// The byte forms against a plain loop: bytes above 127 among them, and
// every length around the sixteen-byte blocks.
TEST(CharSearchTest, ByteFormsAgreeWithAPlainLoop) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> pick(0, 4);
  const char kBytes[] = {'a', '<', '/', '\xC4', 'm'};
  for (size_t length = 0; length < 140; length += length < 48 ? 1 : 13) {
    for (int round = 0; round < 20; ++round) {
      std::string text;
      for (size_t i = 0; i < length; ++i) text += kBytes[pick(random)];
      for (size_t from = 0; from <= length; ++from) {
        const size_t either = std::min(text.find_first_of("</", from), length);
        EXPECT_EQ(FindEither(text, '<', '/', from), either) << text << " " << from;
        EXPECT_EQ(FindChar(text, '\xC4', from), std::min(text.find('\xC4', from), length));
        EXPECT_EQ(FindPair(text, 'm', '/', from), std::min(text.find("m/", from), length));
      }
      for (size_t base = 0; base < length; base += 64) {
        const std::array<char, 3> chars = {'<', '\xC4', '/'};
        std::array<uint64_t, 3> expected{};
        for (size_t i = base; i < length && i < base + 64; ++i) {
          for (size_t k = 0; k < chars.size(); ++k) {
            if (text[i] == chars[k]) expected[k] |= uint64_t{1} << (i - base);
          }
        }
        EXPECT_EQ(Masks64(text, chars, base), expected) << text << " " << base;
      }
      for (size_t a = 0; a <= length; ++a) {
        for (size_t b = a; b <= length; ++b) {
          size_t common = 0;
          while (common < a && text[a - common - 1] == text[b - common - 1]) ++common;
          EXPECT_EQ(CommonBefore(text, a, b, a), common) << text << " " << a << " " << b;
        }
      }
    }
  }
}

TEST(CharSearchTest, CommonBeforeCountsFromTheRight) {
  //                  0123456789012345678901234567890123
  const Text text = u"xabcdefghijklmnopqr-abcdefghijklmnopqr";
  const size_t a = 19;  // after the first "...pqr"
  const size_t b = text.size();
  EXPECT_EQ(CommonBefore(text, a, b, 19), 18u);  // up to the "x" and the "-"
  EXPECT_EQ(CommonBefore(text, a, b, 10), 10u);  // no more than asked
  EXPECT_EQ(CommonBefore(text, a, b, 0), 0u);
  EXPECT_EQ(CommonBefore(text, a - 1, b, 18), 0u);  // "q" against "r"
  // A difference in every place of an eight-wide block.
  for (size_t at = 1; at <= 18; ++at) {
    Text changed = text;
    changed[a - at] = u'#';
    EXPECT_EQ(CommonBefore(changed, a, b, 19), at - 1) << at;
  }
}

}  // namespace
}  // namespace kelvara
