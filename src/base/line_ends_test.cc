#include "base/line_ends.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kelvara {
namespace {

using namespace std::string_literals;

// Into a buffer of exactly the input's size, so that a store past it is
// caught under AddressSanitizer.
std::string WithoutLineEnds(const std::string& bytes) {
  auto out = std::make_unique<char[]>(bytes.size());
  return std::string(out.get(), CopyWithoutLineEnds(bytes, out.get()));
}

TEST(LineEndsTest, FindsTheFirstLineEndAndDropsEveryOne) {
  struct Case {
    std::string bytes;
    size_t first_end;
    std::string without;
  };
  const Case cases[] = {
      {"", 0, ""},
      {"abc", 3, "abc"},
      {"a\r\nb", 1, "ab"},
      {"\nabc", 0, "abc"},
      {"ab\0cd"s, 2, "abcd"},
      {"\r\r\n\0"s, 0, ""},
      // Bytes of 128 and more are no line ends.
      {"\xC3\xA9\x8D\x8A\xFF\n", 5, "\xC3\xA9\x8D\x8A\xFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindLineEnd(c.bytes), c.first_end) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(WithoutLineEnds(c.bytes), c.without) << ::testing::PrintToString(c.bytes);
  }
}

TEST(LineEndsTest, EveryRunLengthAtEveryOffsetOfTheBlocks) {
  // Runs of every length between line ends, so that each line end falls at
  // every place of a sixteen-byte block, after every shift of the start.
  std::string bytes, expected;
  const char ends[] = {'\n', '\r', '\0'};
  for (int run = 0; run < 40; ++run) {
    for (int i = 0; i < run; ++i) {
      const char c = static_cast<char>(i % 2 == 0 ? 'a' + run % 26 : 0x80 + run);
      bytes += c;
      expected += c;
    }
    bytes += ends[run % 3];
  }
  for (size_t shift = 0; shift < 17; ++shift) {
    const std::string shifted = bytes.substr(shift);
    const size_t plain = shifted.find_first_of("\n\r\0"s);
    EXPECT_EQ(FindLineEnd(shifted), plain) << "shift " << shift;
  }
  EXPECT_EQ(WithoutLineEnds(bytes), expected);
}

}  // namespace
}  // namespace kelvara
