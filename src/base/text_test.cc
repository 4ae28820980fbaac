/*
 * Checks the text operations against fixed inputs and results, mostly at their edges: positions
 * outside the text, empty patterns, counts beyond the length and units next to a range's ends. The
 * operations that exist in two widths are called with 16-bit literals, which selects the TextView
 * overloads. Table tests loop over rows of input and expected result and add the input to the
 * failure message. One test guards the order of the lower-case table itself, on which LowerChar's
 * search depends.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "base/lower_table.h"

namespace kelvara {
namespace {

TEST(CompareTextTest, OrdinalByCodeUnitThenLength) {
  EXPECT_EQ(CompareText(u"", u""), 0);
  EXPECT_LT(CompareText(u"", u"a"), 0);
  EXPECT_EQ(CompareText(u"a", u"A"), 32);
  EXPECT_LT(CompareText(u"abc", u"abd"), 0);
  EXPECT_LT(CompareText(u"ab", u"abc"), 0);
  // The order is by code, not alphabetical: "B" is 66 and "a" is 97.
  EXPECT_LT(CompareText(u"B", u"a"), 0);
  // Code units compare unsigned: U+FFFF is above every ASCII letter.
  EXPECT_GT(CompareText(u"\xFFFF", u"z"), 0);
}

struct FindCase {
  const char16_t* text;
  const char16_t* pattern;
  // Counts from 1; 0 and negative values are allowed and mean the front.
  int32_t start;
  int32_t expected;
};

TEST(FindTextTest, Table) {
  // The empty pattern is found at the start position itself, up to one past the last character: 4
  // in "abc", but not 5. Searching "abab" from 2 passes over the match at 1 and gives 3.
  const FindCase cases[] = {
      {u"abc", u"", 1, 1},   {u"abc", u"", 4, 4},     {u"abc", u"", 5, 0},   {u"abc", u"c", 0, 3},
      {u"abc", u"c", -7, 3}, {u"abc", u"abcd", 1, 0}, {u"aXbX", u"X", 3, 4}, {u"aXbX", u"X", 1, 2},
      {u"abc", u"A", 1, 0},  {u"", u"", 1, 1},        {u"", u"a", 1, 0},     {u"abab", u"ab", 2, 3},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(FindText(c.text, c.pattern, c.start), c.expected)
        << "text '" << BytesFromText(c.text) << "' pattern '" << BytesFromText(c.pattern)
        << "' start " << c.start;
  }
}

struct SubCase {
  const char16_t* text;
  int32_t pos;
  int32_t count;
  const char16_t* expected;
};

TEST(SubTextTest, Table) {
  // A count of 0 or more picks a window that may begin before the text: pos -1 with count 3 covers
  // positions -1, 0 and 1, and only "a" exists there. With a negative count the positions before 1
  // become spaces instead, even for an empty text.
  const SubCase cases[] = {
      {u"abcdef", 2, 3, u"bcd"},  {u"abc", 3, 5, u"c"},     {u"abc", 3, -1, u"c"},
      {u"abc", 4, -1, u""},       {u"abc", 0, 2, u"a"},     {u"abc", 0, -1, u" abc"},
      {u"abc", -1, -1, u"  abc"}, {u"abc", 2, 0, u""},      {u"abc", 9, 5, u""},
      {u"abc", -3, 2, u""},       {u"abc", -1, 3, u"a"},    {u"", 1, -1, u""},
      {u"", 0, -1, u" "},         {u"abc", 1, 100, u"abc"},
  };
  for (const SubCase& c : cases) {
    EXPECT_EQ(SubText(c.text, c.pos, c.count), c.expected)
        << BytesFromText(c.text) << " pos " << c.pos << " count " << c.count;
  }
}

TEST(LeftRightTextTest, CountsAtTheEdges) {
  EXPECT_EQ(LeftText(u"abc", 5), u"abc");
  EXPECT_EQ(RightText(u"abc", 5), u"abc");
  EXPECT_EQ(LeftText(u"abc", -1), u"");
  EXPECT_EQ(RightText(u"abc", 0), u"");
  EXPECT_EQ(LeftText(u"abc", 2), u"ab");
  EXPECT_EQ(RightText(u"abc", 2), u"bc");
}

struct ReplaceCase {
  const char16_t* text;
  const char16_t* pattern;
  const char16_t* with;
  const char16_t* expected;
};

TEST(ReplaceAllTest, Table) {
  const ReplaceCase cases[] = {
      {u"a'b'", u"'", u"\"", u"a\"b\""},  // the apostrophe rule of FixQuotes
      {u"aaa", u"aa", u"b", u"ba"},       // no overlap
      {u"aa", u"a", u"aa", u"aaaa"},      // replacements are not searched again
      {u"abc", u"", u"x", u"abc"},
      {u"abc", u"z", u"x", u"abc"},
      {u"<!--L--><!--L-->", u"<!--L-->", u"", u""},
      {u"", u"a", u"b", u""},
  };
  for (const ReplaceCase& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.with), c.expected) << BytesFromText(c.text);
  }
}

TEST(LowerTextTest, TableHasTheUnicode51PairsInOrder) {
  // ASSERT stops the test here on a wrong size, before the table is indexed by it.
  ASSERT_EQ(kLowerTableSize, 957);
  EXPECT_EQ(kLowerTable[0].upper, 0x00C0);
  EXPECT_EQ(kLowerTable[kLowerTableSize - 1].upper, 0xFF3A);
  for (int i = 1; i < kLowerTableSize; ++i) {
    // Strictly ascending, so a duplicate fails too; the binary search in LowerChar needs this
    // order.
    ASSERT_LT(kLowerTable[i - 1].upper, kLowerTable[i].upper) << i;
  }
}

TEST(LowerTextTest, MapsEachCharacterOnItsOwn) {
  // Rows that map to themselves mark the limits: "@" and "[" lie beside A to Z, U+00B5 lies below
  // the table's first entry, U+00D7 lies between pairs and U+FF3B follows the last one. U+212A
  // shows that a lower-case unit can be plain ASCII.
  const std::pair<char16_t, char16_t> cases[] = {
      {u'A', u'a'},     {u'Z', u'z'},     {u'@', u'@'},     {u'[', u'['},     {0x00B5, 0x00B5},
      {0x00C0, 0x00E0}, {0x00DE, 0x00FE}, {0x0130, 0x0069}, {0x0178, 0x00FF}, {0x0391, 0x03B1},
      {0x0410, 0x0430}, {0x1E9E, 0x00DF}, {0x212A, 0x006B}, {0x24B6, 0x24D0}, {0xFF21, 0xFF41},
      {0x00D7, 0x00D7}, {0x00DF, 0x00DF}, {0x0524, 0x0524}, {0x2C70, 0x2C70}, {0xA660, 0xA660},
      {0x13A0, 0x13A0}, {0x13F5, 0x13F5}, {0xFF3A, 0xFF5A}, {0xFF3B, 0xFF3B},
  };
  for (const auto& [upper, lower] : cases) {
    EXPECT_EQ(LowerText(Text(1, upper)), Text(1, lower)) << std::hex << int{upper};
  }
  EXPECT_EQ(LowerText(u"\u00C0\u00C9 Z"), u"\u00E0\u00E9 z");
}

TEST(EqualIgnoringCaseTest, AgreesWithLowerText) {
  EXPECT_TRUE(EqualIgnoringCase(u"VALIGN=\"Top\"", u"valign=\"top\""));
  EXPECT_TRUE(EqualIgnoringCase(u"\u0130", u"i"));
  EXPECT_FALSE(EqualIgnoringCase(u"ab", u"abc"));
  // One unit never becomes two, so the lengths 1 and 2 already decide this.
  EXPECT_FALSE(EqualIgnoringCase(u"\u00DF", u"ss"));
}

TEST(CharTextTest, LowSixteenBits) {
  EXPECT_EQ(CharText(200), u"\u00C8");
  // 0x10041 & 0xFFFF is 0x41, the letter "A".
  EXPECT_EQ(CharText(0x10041), u"A");
  EXPECT_EQ(CharText(0).size(), 1u);
}

TEST(BytesTest, OneCharacterPerByteBothWays) {
  // The explicit length keeps the zero byte and the one after it; without it the string would end
  // after two bytes.
  const std::string bytes("\xC3\xA9\x00\xFF", 4);
  const Text text = TextFromBytes(bytes);
  EXPECT_EQ(text, (Text{0xC3, 0xA9, 0x00, 0xFF}));
  EXPECT_EQ(BytesFromText(text), bytes);
  // Only the low byte of 0x20AC is left, so the round trip holds just for characters up to U+00FF.
  EXPECT_EQ(BytesFromText(u"\u20AC"), "\xAC");
}

TEST(SplitOnTest, PiecesBetweenSeparatorsNoneEmpty) {
  using Pieces = std::vector<std::string_view>;
  // The separators are a set of characters, not one string: a comma or a space alone splits too.
  EXPECT_EQ(SplitOn("a, b,,c ", ", "), (Pieces{"a", "b", "c"}));
  EXPECT_EQ(SplitOn(";;", ";"), Pieces{});
  EXPECT_EQ(SplitOn("", ";"), Pieces{});
  EXPECT_EQ(SplitOn("whole", ";"), Pieces{"whole"});
}

// What a server sent, as a problem line may show it: no byte that a
// terminal would act on, and no more than 80 of them.
TEST(ShownTextTest, EscapedAndCut) {
  using namespace std::string_literals;
  const std::string eighty(80, 'g');
  // The s suffix keeps zero bytes inside a literal. Exactly 80 bytes come back without dots, and
  // the 81st brings "..." in its place.
  const std::pair<std::string, std::string> cases[] = {
      {"gzip", "gzip"},
      {"", ""},
      {"a\x1B[2Jb\r\nc\td\x7F"s, "a\\x1B[2Jb\\x0D\\x0Ac\\x09d\\x7F"},
      {"\0\x80\xC3\xA9\xFF"s, "\\x00\\x80\\xC3\\xA9\\xFF"},
      {"back\\slash", "back\\\\slash"},
      {eighty, eighty},
      {eighty + "h", eighty + "..."},
      // The cut counts the bytes sent, not those shown.
      {std::string(79, 'g') + "\n\n", std::string(79, 'g') + "\\x0A..."},
  };
  for (const auto& [sent, shown] : cases) {
    EXPECT_EQ(ShownText(sent), shown) << ::testing::PrintToString(sent);
  }
}

TEST(NumberTest, DecimalAndHexDigits) {
  // Leading zeros count as digits towards the limit, and {} stands for no value.
  const std::tuple<const char*, size_t, std::optional<uint64_t>> decimals[] = {
      {"0", 5, 0},
      {"65535", 5, 65535},
      {"000080", 18, 80},
      {"123456", 5, {}},
      {"", 5, {}},
      {"12a", 5, {}},
      {"+1", 5, {}},
      {" 1", 5, {}},
      {"999999999999999999", 18, 999999999999999999u},
      {"1234567890123456789", 19, {}},  // never more than 18 digits
  };
  for (const auto& [digits, most, value] : decimals) {
    EXPECT_EQ(DecimalValue(digits, most), value) << digits;
  }
  EXPECT_EQ(HexDigitValue('0'), 0);
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('g'), -1);
  // "/" is the code just before "0", as "g" is the one just after "f".
  EXPECT_EQ(HexDigitValue('/'), -1);
}

}  // namespace
}  // namespace kelvara
