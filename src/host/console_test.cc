/*
 * Checks two pure functions against tables: the bytes of a console line, and the folder cut from a
 * program path.
 */
#include "host/console.h"

#include <gtest/gtest.h>

#include "host/host.h"

namespace kelvara {
namespace {

TEST(ConsoleLineBytesTest, EachCharacterEncodedOnItsOwn) {
  // The values around 0x80 and 0x800 sit on both sides of the steps from one byte to two and from
  // two to three. The NUL row states its length, 3, because a string made from the bare literal
  // would end at the NUL.
  const std::pair<Text, std::string> cases[] = {
      {u"", "\r\n"},
      {u"Path OK!", "Path OK!\r\n"},
      {Text{0xE9}, "\xC3\xA9\r\n"},                // a page byte 233
      {Text{0xC3, 0xA9}, "\xC3\x83\xC2\xA9\r\n"},  // UTF-8 from a page
      {Text{0x7F, 0x80, 0x7FF, 0x800}, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\r\n"},
      {Text{0xFFFF}, "\xEF\xBF\xBF\r\n"},
      // A surrogate pair is not joined: each half is three bytes.
      {Text{0xD83D, 0xDE00}, "\xED\xA0\xBD\xED\xB8\x80\r\n"},
      {Text(1, u'\0'), std::string("\0\r\n", 3)},
  };
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(ConsoleLineBytes(text), bytes);
  }
}

TEST(ProgramDirOfTest, KeepsTheFolderOfTheProgramFile) {
  // The last slash stays only where the folder is a root; a bare file name has no folder.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"C:\\Tools\\kelvara-docs.exe", u"C:/Tools"},
      {u"C:\\kelvara-docs.exe", u"C:/"},
      {u"/opt/kelvara/kelvara-docs", u"/opt/kelvara"},
      {u"/kelvara-docs", u"/"},
      {u"kelvara-docs", u""},
  };
  for (const auto& [program, dir] : cases) {
    EXPECT_EQ(ProgramDirOf(program), dir) << BytesFromText(program);
  }
}

}  // namespace
}  // namespace kelvara
