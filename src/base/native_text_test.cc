#include "base/native_text.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(NativeTextTest, DecodesUtf8AndKeepsStrayBytes) {
  EXPECT_EQ(TextFromUtf8("/home/jos\xC3\xA9"), u"/home/jos\u00E9");
  EXPECT_EQ(TextFromUtf8("\xE2\x82\xAC"), u"\u20AC");
  // A Latin-1 byte is not UTF-8: it comes back as the same byte.
  const std::string cases[] = {
      "plain",    "jos\xC3\xA9",  "caf\xE9",  "\xF0\x9F\x98\x80",     "\xC3",
      "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF", std::string("a\0b", 3),
  };
  for (const std::string& native : cases) {
    EXPECT_EQ(Utf8FromText(TextFromUtf8(native)), native);
  }
}

}  // namespace
}  // namespace kelvara
