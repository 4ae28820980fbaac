#include "app/category_walk.h"

#include <gtest/gtest.h>

#include "commands/command_list.h"
#include "commands/command.h"
#include "base/list.h"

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
    auto page = TWebParser::Create();
    page->LoadFromString(c.page);
    EXPECT_EQ(MemberRegion(*page), c.region) << BytesFromText(c.page);
  }
}

TEST(SortCommandsTest, StableOrdinalOrderByName) {
  TList<TCommand> list;
  const char16_t* names[] = {u"b", u"B", u"", u"ab", u"a", u"EntityMove", u"a", u"\u00C9", u"Z"};
  for (size_t i = 0; i < std::size(names); ++i) {
    auto command = TCommand::New(u"u" + Text(1, static_cast<char16_t>(u'0' + i)));
    command->Name = names[i];
    list.push_back(command);
  }
  SortList(list, true, CompareCommandNames);
  std::vector<Text> order;
  for (const auto& command : list) order.push_back(command->Name + u"@" + command->URL);
  const std::vector<Text> expected = {u"@u2", u"B@u1",  u"EntityMove@u5", u"Z@u8", u"a@u4",
                                      u"a@u6", u"ab@u3", u"b@u0",          u"\u00C9@u7"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(CompareCommandNames(*list[4], *list[5]), 0);  // equal names
  EXPECT_EQ(CompareCommandNames(*list[6], *list[4]), 1);
  EXPECT_EQ(CompareCommandNames(*list[4], *list[6]), 0);
}

}  // namespace
}  // namespace kelvara
