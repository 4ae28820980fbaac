#include "app/category_walk.h"

#include <gtest/gtest.h>

#include "base/list.h"
#include "commands/command.h"
#include "commands/command_list.h"

namespace kelvara {
namespace {

TEST(CategoryWalkTest, CategoriesInTheirFixedOrder) {
  EXPECT_EQ(CategoryUrl(kCategoryNames[0]),
            u"http::" + WikiHost() + u"/wiki/index.php?title=Category:Application");
  EXPECT_EQ(Text(kCategoryNames[27]), u"Surfaces");  // before Shaders
  EXPECT_EQ(Text(kCategoryNames[28]), u"Shaders");
  EXPECT_EQ(Text(kCategoryNames[32]), u"Worlds");
}

TEST(MemberRegionTest, Table) {
  const Text div = u"<div id=\"mw-pages\"><a href=\"/d\">d</a></div>";
  struct Case {
    Text page;
    const char16_t* region;
  };
  const Case cases[] = {
      {u"<table><tr valign=\"top\"><td>T</td></tr></table>" + div, u"<td>T</td>"},
      {u"<TR VALIGN=\"TOP\">upper</TR>" + div, u"upper"},
      {u"<TR VALIGN=\"TOP\">upper</tr>" + div, u"<a href=\"/d\">d</a>"},  // never closed
      {u"<tr valign=\"top\" class=\"x\">x</tr>" + div, u"<a href=\"/d\">d</a>"},
      {u"<tr valign=\"top\" >x</tr>" + div, u"<a href=\"/d\">d</a>"},
      {u"<tr valign='top'>x</tr>" + div, u"<a href=\"/d\">d</a>"},
      {u"<tr valign=\"top\"></tr>" + div, u"<a href=\"/d\">d</a>"},  // empty counts as missing
      {u"<tr valign=\"top\">first</tr><tr valign=\"top\">second</tr>", u"first"},
      {u"<div id=\"mw-pages\"></div>", u""},
      {u"<p>no region</p>", u""},
  };
  for (const Case& c : cases) {
    auto page = ByteWebParser::Create();
    page->LoadFromString(BytesFromText(c.page));
    EXPECT_EQ(TextFromBytes(MemberRegion(*page)), c.region) << BytesFromText(c.page);
  }
}

TEST(SortCommandsTest, StableOrdinalOrderByName) {
  TList<TCommand> list;
  // Names hold the page's bytes: byte 0xC9 sorts after every ASCII letter.
  const char* names[] = {"b", "B", "", "ab", "a", "EntityMove", "a", "\xC9", "Z"};
  for (size_t i = 0; i < std::size(names); ++i) {
    auto command = TCommand::New(u"u" + Text(1, static_cast<char16_t>(u'0' + i)));
    command->Name = names[i];
    list.push_back(command);
  }
  SortList(list, true, CompareCommandNames);
  std::vector<std::string> order;
  for (const auto& command : list) order.push_back(command->Name + "@" + command->URL);
  const std::vector<std::string> expected = {"@u2",  "B@u1",  "EntityMove@u5", "Z@u8",   "a@u4",
                                             "a@u6", "ab@u3", "b@u0",          "\xC9@u7"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(CompareCommandNames(*list[4], *list[5]), 0);  // equal names
  EXPECT_EQ(CompareCommandNames(*list[6], *list[4]), 1);
  EXPECT_EQ(CompareCommandNames(*list[4], *list[6]), 0);
}

}  // namespace
}  // namespace kelvara
