#include "scan/web_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/plain_scan.h"
#include "support/temp_folder.h"

namespace kelvara {
namespace {

using testing::PlainElement;
using testing::PlainScan;

std::vector<PlainElement> Scanned(const TWebParser& parser) {
  std::vector<PlainElement> out;
  for (const TElement& e : parser.Elements) {
    out.emplace_back(e.Name, e.Parameters, e.ContentStart, e.ContentSize);
  }
  return out;
}

// The elements of `page` as 16-bit text; a page of bytes is also scanned as
// bytes (the run's way, 64 bytes at a time), which must find the same.
std::vector<PlainElement> Scan(TextView page) {
  auto parser = TWebParser::Create();
  parser->LoadFromString(Text(page));
  std::vector<PlainElement> found = Scanned(*parser);
  if (std::all_of(page.begin(), page.end(), [](char16_t c) { return c < 0x100; })) {
    auto bytes = ByteWebParser::Create();
    bytes->LoadFromString(BytesFromText(page));
    std::vector<PlainElement> as_bytes;
    for (const ByteElement& e : bytes->Elements) {
      as_bytes.emplace_back(TextFromBytes(e.Name), TextFromBytes(e.Parameters), e.ContentStart,
                            e.ContentSize);
    }
    EXPECT_EQ(as_bytes, found) << "as bytes: " << BytesFromText(page);
  }
  return found;
}

struct ScanCase {
  const char16_t* page;
  std::vector<PlainElement> elements;
};

TEST(ScanTest, Table) {
  const ScanCase cases[] = {
      {u"", {}},
      {u"no tags at all", {}},
      {u"<p>Hi</p>", {{u"p", u"", 4, 2}}},
      {u"<div><div>x</div>y</div>", {{u"div", u"", 6, 6}, {u"div", u"", 11, 1}}},
      // "<>" looks for a lone "/"; "< b>" has an empty name.
      {u"<>ab/", {{u"", u"", 3, 1}}},
      {u"< b>x/", {{u"", u"b", 5, 0}}},
      {u"<>", {}},
      // Slashes in a row: the empty name's closing may be any of them, and
      // a name's only the one before it.
      {u"< a>//b<>x//", {{u"", u"a", 5, -1}, {u"", u"", 10, 0}}},
      {u"//b<b>//b", {{u"b", u"", 7, 0}}},
      // No ">" after the "<": the search starts at the first character.
      {u"/ab <ab", {{u"ab", u"", 1, -1}}},
      {u"x/q<q", {{u"q", u"", 1, 0}}},
      // "/" + name right after the ">": the content runs to the end.
      {u"<b>/bin</b>", {{u"b", u"", 4, -1}}},
      {u"<div  id=\"x\">a</div>", {{u"div", u" id=\"x\"", 14, 1}}},
      {u"<div id=\"x\" >a</div>", {{u"div", u"id=\"x\" ", 14, 1}}},
      {u"<td\tclass=x>a</td\tclass=x>", {{u"td\tclass=x", u"", 13, 1}}},
      {u"<DIV>a</DIV>", {{u"DIV", u"", 6, 1}}},
      {u"<DIV>a</div>", {}},
      {u"<br/><br /><img src=\"a.png\" /></br>", {}},
      // A tag ends at the first ">", also inside a quoted value.
      {u"<a title=\"x>y\">z</a>", {{u"a", u"title=\"x", 13, 4}}},
      // Every "<" starts a candidate, also inside comments and scripts.
      {u"<!-- <b>c</b> --><script>if (a<b) x();</script>",
       {{u"b", u"", 9, 1}, {u"script", u"", 26, 13}}},
      // The closing text is a plain substring: "/a" inside an address.
      {u"<a><img src=\"/art.png\"></a>", {{u"a", u"", 4, 9}}},
      {u"<br>x</br>", {{u"br", u"", 5, 1}}},
  };
  for (const ScanCase& c : cases) {
    EXPECT_EQ(Scan(c.page), c.elements) << BytesFromText(c.page);
    EXPECT_EQ(PlainScan(c.page), c.elements) << "reference: " << BytesFromText(c.page);
  }
}

TEST(ScanTest, ContentOfTheExamples) {
  auto parser = TWebParser::Create();
  parser->LoadFromString(u"<div><div>x</div>y</div>");
  ASSERT_EQ(parser->Elements.size(), 2u);
  EXPECT_EQ(parser->Elements[0].GetContent(parser->PageData), u"<div>x");
  EXPECT_EQ(parser->Elements[1].GetContent(parser->PageData), u"x");
  parser->Clear();
  parser->LoadFromString(u"<b>/bin</b>");
  EXPECT_EQ(parser->Elements[0].GetContent(parser->PageData), u"/bin</b>");
}

// Random pages over a small alphabet rich in markup characters, so that
// every rule of the scan is met often.
const std::vector<Text> kMarkupPieces = {u"<",    u">",      u"/",        u" ",      u"a",  u"b",
                                         u"br",   u"<a>",    u"</a>",     u"<b ",    u"/b", u"<br>",
                                         u"<td>", u"</td>",  u"x=\"",     u"\"",     u"<>", u"</",
                                         u"<A",   u"\u00C9", u"<\u00E9>", u"/\u00E9"};

// Pieces that make the names the trie does not take, and text that they
// match: names with a "/" in them, names longer than the trie's limit
// (repeated words, runs of "<"), and few separators.
const std::vector<Text> kLongNamePieces = {
    u"<",
    u"/",
    u"a",
    u"b",
    u"ab/",
    u"<a/",
    u"/a/b",
    u"<<<<",
    u" ",
    u">",
    u"abababababababababab",
    u"<abababababababababab",
    u"/abababababababababab",
    u"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"};

Text RandomPage(std::mt19937& random, const std::vector<Text>& pieces, size_t length) {
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  Text page;
  while (page.size() < length) page += pieces[pick(random)];
  return page;
}

TEST(ScanTest, AgreesWithThePlainRuleOnGeneratedPages) {
  std::mt19937 random(20261213);
  for (int round = 0; round < 3000; ++round) {
    const Text page = RandomPage(random, kMarkupPieces, 1 + round % 200);
    ASSERT_EQ(Scan(page), PlainScan(page)) << BytesFromText(page);
  }
  for (int round = 0; round < 3000; ++round) {
    const Text page = RandomPage(random, kLongNamePieces, 1 + round % 400);
    ASSERT_EQ(Scan(page), PlainScan(page)) << BytesFromText(page);
  }
}

TEST(ScanTest, AgreesWithThePlainRuleOnLongNames) {
  const Text long_name(100, u'n');
  const Text pages[] = {
      u"<" + long_name + u">x/" + long_name + u" <" + long_name + u" a>/" + long_name,
      u"/" + long_name + u"<<<<" + long_name,
      u"<" + long_name + u"\u00E9>/" + long_name,
      // A name's matches far apart and close together, so that the
      // backward reading both starts afresh and goes on.
      u"<" + long_name + u">/" + long_name + Text(300, u'x') + u"/" + long_name + u"/" + long_name +
          u"/n/" + long_name,
      // Every "<" of a run names the rest of it; some of those follow a slash.
      Text(40, u'<') + u">" + u"/" + Text(30, u'<') + u"/" + Text(39, u'<') + u"/<<",
      Text(50, u'<') + u"/" + Text(20, u'<') + u" " + Text(25, u'<'),
  };
  for (const Text& page : pages) EXPECT_EQ(Scan(page), PlainScan(page)) << BytesFromText(page);
}

TEST(ScanTest, AgreesWithThePlainRuleOnAPageAgainstTheClosingSearch) {
  // Long names met again by near misses and by their closing text, runs of
  // "<" with slashes in them, and a tail without ">" whose tags search from
  // the first character (and find a name with a slash there).
  Text page = u"x/b/<" + Text(70, u'a') + u"z ";
  for (int n = 0; n < 12; ++n) {
    const Text name = Text(60 + n * 7, static_cast<char16_t>(u'a' + n % 3)) + u"z";
    page += u"<" + name + u" id=\"" + CharText(u'0' + n) + u"\">";
    page += u"/" + name.substr(0, name.size() - 1) + u"! a/b//c ";
    if (n % 3 == 0) page += u"</" + name + u">";
    for (int run = 0; run < 3; ++run) page += u"<<<<<<<<<</<<<<<";
    page += u" //// x>";
  }
  for (int n = 0; n < 4; ++n) page += u"<a/<b/<" + Text(70, u'a') + u"z ";
  EXPECT_EQ(Scan(page), PlainScan(page));
}

// A page whose tags mostly bring a name of their own, so that the scan
// stops looking names up among those met before, then names met before
// again: each tag still gets its own name's closing text.
TEST(ScanTest, AgreesWithThePlainRuleWhenMostNamesAreNew) {
  Text page;
  for (int i = 0; i < 400; ++i) {
    page += u"<k" + TextFromBytes(std::to_string(i)) + u" c=\"x\">text ";
    if (i % 7 == 0) page += u"</k" + TextFromBytes(std::to_string(i / 2)) + u">";
  }
  for (int i = 0; i < 50; ++i) page += u"<k" + TextFromBytes(std::to_string(i % 9)) + u">/k3 ";
  EXPECT_EQ(Scan(page), PlainScan(page));

  // Once the names are mostly new, names of every kind after them: empty,
  // of one character, with a slash in them, closed only by a slash before
  // their tag, and a tail without ">" that searches from the first
  // character, on pages that end in a slash or one character after it.
  Text new_names;
  for (int i = 0; i < 300; ++i) new_names += u"<n" + TextFromBytes(std::to_string(i)) + u">";
  const Text after[] = {
      u"/zz <q>x</q> <w>x <z/y>/z/y < /zz>",
      u"<e a>< > /q <n17>/",
      u"<q>x/q <n12 <zz <a/b/",
      u"<g>/g",
  };
  for (const Text& tail : after) {
    const Text mixed = u"/zz/a/b" + new_names + tail;
    EXPECT_EQ(Scan(mixed), PlainScan(mixed)) << BytesFromText(tail);
  }
}

TEST(ScanTest, LoadFromStringKeepsEarlierElementsUntilClear) {
  auto parser = TWebParser::Create();
  // A text this short may be kept inside the string object itself: the
  // earlier element's name and parameters must still read right.
  parser->LoadFromString(u"<i x>/i");
  parser->LoadFromString(u"<b>/b");
  ASSERT_EQ(parser->Elements.size(), 2u);
  EXPECT_EQ(parser->Elements[0].Name, u"i");
  EXPECT_EQ(parser->Elements[0].Parameters, u"x");
  EXPECT_EQ(parser->Elements[1].Name, u"b");
  parser->Clear();
  parser->LoadFromString(u"<p>a</p>");
  parser->LoadFromString(u"<i>bb</i>");
  ASSERT_EQ(parser->Elements.size(), 2u);
  EXPECT_EQ(parser->Elements[0].Name, u"p");
  EXPECT_EQ(parser->PageData, u"<i>bb</i>");
  parser->Clear();
  EXPECT_TRUE(parser->Elements.empty());
  EXPECT_TRUE(parser->PageData.empty());
  parser->LoadFromString(u"<i>bb</i>");
  EXPECT_EQ(parser->Elements.size(), 1u);
}

class ResourceTest : public testing::TempFolderTest {
 protected:
  // A page file with these bytes; its path.
  Text Write(const std::string& bytes) {
    Put("page.html", bytes);
    return At("page.html");
  }
};

TEST_F(ResourceTest, LinesAreJoinedWithNothingBetween) {
  const Text url = Write("<a\r\nhref=\"x\">t</a\nhref=\"x\">");
  auto parser = TWebParser::Create();
  parser->LoadFromURL(url);
  EXPECT_EQ(parser->PageData, u"<ahref=\"x\">t</ahref=\"x\">");
  ASSERT_EQ(parser->Elements.size(), 1u);
  EXPECT_EQ(parser->Elements[0].Name, u"ahref=\"x\"");
  EXPECT_FALSE(parser->Stream == nullptr);
}

TEST_F(ResourceTest, LoadFromURLAppendsAndScansTheWholeText) {
  const Text url = Write("<p>x</p>");
  auto parser = TWebParser::Create();
  parser->LoadFromURL(url);
  parser->LoadFromURL(url);
  EXPECT_EQ(parser->PageData, u"<p>x</p><p>x</p>");
  // The first page's element is listed again by the second scan.
  EXPECT_EQ(Scanned(*parser),
            (std::vector<PlainElement>{{u"p", u"", 4, 1}, {u"p", u"", 4, 1}, {u"p", u"", 12, 1}}));
}

TEST_F(ResourceTest, ReturnHTMLLeavesThePageAlone) {
  const Text url = Write("line one\nline two\n");
  auto parser = TWebParser::Create();
  parser->LoadFromString(u"<p>kept</p>");
  EXPECT_EQ(parser->ReturnHTML(url), u"line oneline two");
  EXPECT_EQ(parser->PageData, u"<p>kept</p>");
  EXPECT_EQ(parser->Elements.size(), 1u);
  EXPECT_EQ(parser->ReturnHTML(Write("")), u"");
}

TEST_F(ResourceTest, AMissingResourceAddsNothing) {
  auto parser = TWebParser::Create();
  parser->LoadFromURL(u"/no/such/page.html");
  EXPECT_TRUE(parser->PageData.empty());
  EXPECT_TRUE(parser->Elements.empty());
  EXPECT_EQ(parser->ReturnHTML(u"nothing::here"), u"");
}

}  // namespace
}  // namespace kelvara
