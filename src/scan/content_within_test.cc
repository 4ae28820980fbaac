#include "scan/content_within.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// The first "td" inside the page's first "table", read from the page's
// scan; each answer is what a scan of the table's content alone lists.
TEST(ContentWithinTest, FirstCellOfTheTable) {
  struct Case {
    const char* page;
    const char* cell;
  };
  const Case cases[] = {
      {"<table><tr><td>In</td></tr></table><td>out</td>", "In"},
      {"<table><tr><TD x=\"1\">Upper</TD></tr></table>", "Upper"},
      {"<table></table><td>out</td>", ""},
      // The cell's closing text lies past the table: not a cell of it.
      {"<table><td>a</table>b</td><td>c</td>", ""},
      {"<table><td>a</table>b</td><table><td>c</td></table>", ""},
      // Closed right after its ">": the cell runs to the table's end.
      {"<table><td>/td</table>", "/td"},
      // A "<" inside the table's own attributes is not inside its content.
      {"<table a=<td>y</td>><td>b</td></table>", "b"},
      // After the content's last ">", tags search from the content's start,
      // in the name's own spelling, and end their name at a space.
      {"<table>x<TD y/TD z</table>", "x<TD "},
      {"<table>x<td y/Td <tD /tD z</table>", "x<td y/Td <tD"},
      {"<table>/td<td</table>", "/td<td"},
      {"<table>x<td y/td/</table>", ""},  // ends in "/": closes itself
      {"<table><b>x</b><td /td</table>", "<b>x</b><td"},
      {"<table><td>b</b> <td /td</table>", "b</b> <td"},
      // A table without ">" whose closing text comes earlier: its content
      // is the page from its start, with the cells before the table.
      {"<b><tr><td>/td</b>/table <table a", "/td</b"},
      {"<i><td>x</td>/table <table a", "x"},
  };
  for (const Case& c : cases) {
    auto parser = ByteWebParser::Create();
    parser->LoadFromString(c.page);
    const ByteElement* table = parser->GetElement("table", "NULL");
    ASSERT_NE(table, nullptr) << c.page;
    EXPECT_EQ(ContentWithin<char>(*parser, *table, "td"), c.cell) << c.page;
  }
}

// Many tags after the content's last ">" whose names never close, before
// one that does: each spelling is searched once.
TEST(ContentWithinTest, LongTailOfUnclosedCells) {
  std::string cells;
  for (int i = 0; i < 20000; ++i) cells += i % 2 ? "<td " : "<TD ";
  auto parser = ByteWebParser::Create();
  parser->LoadFromString("<table>" + cells + "/Td <tD /tD</table>");
  const ByteElement* table = parser->GetElement("table", "NULL");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(ContentWithin<char>(*parser, *table, "td"), cells + "/Td <tD");
}

// An element of a page that a later load replaced: its positions are read
// in the page text now held, whose content is scanned on its own.
TEST(ContentWithinTest, ElementOfAnEarlierPage) {
  auto parser = TWebParser::Create();
  parser->LoadFromString(u"<table><td>A</td></table>");
  parser->LoadFromString(u"0123456<td>B</td>xxxxxxxxxx");
  EXPECT_EQ(ContentWithin<char16_t>(*parser, parser->Elements.front(), u"td"), u"B");
}

}  // namespace
}  // namespace kelvara
