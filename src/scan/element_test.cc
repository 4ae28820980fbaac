/*
 * Checks how a record reads its attributes and content, and how a parser's queries choose records.
 * The first two tests build records by hand; the fixture's tests load one small page and pass
 * PageData back to GetContent, since a record holds only the positions of its content.
 */
#include "scan/element.h"

#include <gtest/gtest.h>

#include "scan/web_parser.h"

namespace kelvara {
namespace {

TEST(GetParameterTest, Table) {
  struct Case {
    const char16_t* parameters;
    const char16_t* name;
    const char16_t* value;
  };
  // An absent name still skips its own length plus two characters, then reads to the next double
  // quote or the end: "id" skips 4 of class="x" and gives s=, "TITLE" skips 7 and gives title=.
  const Case cases[] = {
      {u"href=\"/p/x\" title=\"Y\"", u"href", u"/p/x"},  // first attribute
      {u"href=\"/p/x\" title=\"Y\"", u"title", u"Y"},
      {u"id=\"a\" HREF=\"/p/X\"", u"href", u"/p/X"},  // case of the page kept
      {u"class=\"x\"", u"id", u"s="},                 // read as if first
      {u"", u"href", u""},
      {u"href=\"/open", u"href", u"/open"},            // no closing quote
      {u"id=\"a\" title=\"Y\"", u"TITLE", u"title="},  // only the first-attribute branch
      {u"href='x'", u"href", u"x'"},
  };
  for (const Case& c : cases) {
    const TElement element = TElement::Create(u"a", c.parameters, 1, 0);
    EXPECT_EQ(element.GetParameter(c.name), c.value)
        << BytesFromText(c.parameters) << " / " << BytesFromText(c.name);
  }
}

TEST(GetContentTest, Edges) {
  // Positions count from 1, so 4 is the "H". A page that ends before the start gives empty text.
  const TElement element = TElement::Create(u"p", u"", 4, 2);
  EXPECT_EQ(element.GetContent(u"<p>Hi</p>"), u"Hi");
  EXPECT_EQ(element.GetContent(u"ab"), u"");
  EXPECT_EQ(TElement::Create(u"b", u"", 4, -1).GetContent(u"<b>/bin</b>"), u"/bin</b>");
}

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Makes elements 0 to 7: four cells, the ul, then three li. The closing names repeat the case
    // of their tags because the scan compares them exactly.
    parser_->LoadFromString(
        u"<td>one</td><TD>two</TD><Td valign=\"Top\">three</Td>"
        u"<td NULL>four</td><ul><li>a</li><li>b</li><li>c</li></ul>");
  }
  std::unique_ptr<TWebParser> parser_ = TWebParser::Create();
};

TEST_F(QueryTest, MatchRule) {
  struct Case {
    const char16_t* name;
    const char16_t* parameters;
    std::vector<Text> contents;
  };
  // Only "NULL" in capitals accepts every attribute text; "null" and "Null" are compared with it,
  // ignoring case, and so find just the fourth cell.
  const Case cases[] = {
      {u"TD", u"NULL", {u"one", u"two", u"three", u"four"}},
      {u"td", u"", {u"one", u"two"}},
      {u"td", u"null", {u"four"}},
      {u"td", u"Null", {u"four"}},
      {u"td", u"VALIGN=\"top\"", {u"three"}},
      {u"td", u"valign", {}},  // whole-text equality, not a part
      {u"li", u"NULL", {u"a", u"b", u"c"}},
      {u"table", u"NULL", {}},
  };
  for (const Case& c : cases) {
    std::vector<Text> contents;
    for (const auto& element : parser_->GetElements(c.name, c.parameters)) {
      contents.push_back(element->GetContent(parser_->PageData));
    }
    EXPECT_EQ(contents, c.contents) << BytesFromText(c.name) << " " << BytesFromText(c.parameters);
  }
}

TEST_F(QueryTest, ContentByIndex) {
  EXPECT_EQ(parser_->GetElementContent(u"li", u"NULL", 1), u"b");
  EXPECT_EQ(parser_->GetElementContent(u"li", u"NULL", 0), u"a");
  EXPECT_EQ(parser_->GetElementContent(u"li", u"NULL", 3), u"");
  // Matches are counted up from 0, so -1 is never met and the walk ends with empty text.
  EXPECT_EQ(parser_->GetElementContent(u"li", u"NULL", -1), u"");
  EXPECT_EQ(parser_->GetElementContent(u"td", u"", 1), u"two");
}

TEST_F(QueryTest, QueriesHandOutTheParsersOwnRecords) {
  const auto first = parser_->GetElements(u"li", u"NULL");
  const auto second = parser_->GetElements(u"li", u"NULL");
  ASSERT_EQ(first.size(), 3u);
  EXPECT_NE(&first, &second);
  EXPECT_EQ(first, second);
  // The pointers lead into Elements itself, so they stay comparable only while no load or Clear
  // changes that list.
  EXPECT_EQ(first[0], &parser_->Elements[5]);  // td, TD, Td, td NULL, ul, then li
  EXPECT_EQ(parser_->GetElement(u"LI", u"NULL"), first[0]);
  EXPECT_EQ(parser_->GetElement(u"ol", u"NULL"), nullptr);
  EXPECT_TRUE(parser_->GetElements(u"ol", u"NULL").empty());
}

TEST_F(QueryTest, NextElementByIdentity) {
  const auto li = parser_->GetElement(u"li", u"NULL");
  EXPECT_EQ(parser_->GetNextElement(li)->GetContent(parser_->PageData), u"b");
  EXPECT_EQ(parser_->GetNextElement(&parser_->Elements.back()), nullptr);
  // An element with the same fields from another parser is not in this list.
  auto other = TWebParser::Create();
  other->LoadFromString(parser_->PageData);
  EXPECT_EQ(parser_->GetNextElement(&other->Elements.front()), nullptr);
  // Equal fields are not enough: the list is searched by address.
  const TElement copy =
      TElement::Create(li->Name, li->Parameters, li->ContentStart, li->ContentSize);
  EXPECT_EQ(parser_->GetNextElement(&copy), nullptr);
}

}  // namespace
}  // namespace kelvara
