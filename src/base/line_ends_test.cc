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

TEST(LineEndsTest, MovesTheBytesDownInTheirOwnBuffer) {
  // Lines of every length, then a long one: the output starts at the
  // input itself or up to 40 bytes before it in the same buffer, so that
  // the stores of each block fall on bytes not read yet.
  std::string text, expected;
  for (int run = 0; run < 40; ++run) {
    text += std::string(static_cast<size_t>(run), static_cast<char>('a' + run % 26));
    expected += std::string(static_cast<size_t>(run), static_cast<char>('a' + run % 26));
    text += run % 5 == 0 ? "\r\n" : "\n";
  }
  text += std::string(100, 'z') + "\n\r";
  expected += std::string(100, 'z');
  for (size_t length : {size_t{0}, size_t{31}, size_t{32}, size_t{47}, text.size()}) {
    const std::string input = text.substr(0, length);
    const size_t kept = WithoutLineEnds(input).size();
    for (size_t before = 0; before <= 40; ++before) {
      std::string buffer = std::string(before, '#') + input;
      const size_t n = CopyWithoutLineEnds(std::string_view(buffer).substr(before), buffer.data());
      EXPECT_EQ(buffer.substr(0, n), expected.substr(0, kept))
          << "length " << length << ", " << before << " before";
    }
  }
}

}  // namespace
}  // namespace kelvara
