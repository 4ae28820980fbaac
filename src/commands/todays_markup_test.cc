#include "commands/todays_markup.h"

#include <gtest/gtest.h>

#include "commands/command.h"
#include "commands/markup_2009.h"
#include "commands/page_markup.h"
#include "commands/wiki.h"

namespace kelvara {
namespace {

// Small pages in the markup that MediaWiki writes: the title heading, a
// section heading with its edit link, and a category listing grouped by
// initial letter. 1.39 to 1.41 put the heading text in a span of class
// mw-headline inside the h2, with the edit link beside it; 1.42 and later
// give the h2 the id itself and wrap it with the edit link in a div.
const char16_t kTitle139[] =
    u"<h1 id=\"firstHeading\" class=\"firstHeading mw-first-heading\">"
    u"<span class=\"mw-page-title-main\">CreateTimer</span></h1>";
const char16_t kTemplateTitle[] =
    u"<h1 id=\"firstHeading\" class=\"firstHeading mw-first-heading\">"
    u"<span class=\"mw-page-namespace\">Template</span>"
    u"<span class=\"mw-page-title-separator\">:</span>"
    u"<span class=\"mw-page-title-main\">CommandBox</span></h1>";

Text EditLink(const char16_t* section) {
  return u"<span class=\"mw-editsection\"><span class=\"mw-editsection-bracket\">[</span>"
         u"<a href=\"/wiki/index.php?title=CreateTimer&amp;action=edit&amp;section=1\" "
         u"title=\"Edit section: " +
         Text(section) +
         u"\"><span>edit</span></a>"
         u"<span class=\"mw-editsection-bracket\">]</span></span>";
}

Text Heading139(const char16_t* text) {
  return u"<h2><span class=\"mw-headline\" id=\"" + Text(text) + u"\">" + Text(text) + u"</span>" +
         EditLink(text) + u"</h2>";
}

Text Heading142(const char16_t* text, const char16_t* level = u"2") {
  return u"<div class=\"mw-heading mw-heading" + Text(level) + u"\"><h" + Text(level) + u" id=\"" +
         Text(text) + u"\">" + Text(text) + u"</h" + Text(level) + u">" + EditLink(text) +
         u"</div>";
}

const char16_t kSyntax[] =
    u"<table cellpadding=\"2\" style=\"font-size:95%;background-color:AliceBlue;\"><tbody>"
    u"<tr><td>Creates a timer.</td></tr></tbody></table>"
    u"<table border=\"0\" cellspacing=\"4\"><tbody><tr>"
    u"<td width=\"40\"><font color=\"#6E6E6E\">BMX:</font></td>"
    u"<td align=\"left\" valign=\"top\">CreateTimer:Int(hertz:Float)</td></tr></tbody></table>";

// The page read as the run reads it: its bytes, one byte per character.
std::unique_ptr<ByteWebParser> Scanned(const Text& page) {
  auto parser = ByteWebParser::Create();
  parser->LoadFromString(BytesFromText(page));
  return parser;
}

class TodaysCommandPageTest : public ::testing::Test {
 protected:
  // The record read from `page`, kept as the walk keeps it, and the console
  // line it printed.
  std::shared_ptr<TCommand> Read(const Text& page) {
    auto record = std::make_shared<TCommand>(
        TCommand::Read(u"www.kelvara.com/wiki/index.php?title=X", BytesFromText(page)));
    ::testing::internal::CaptureStdout();
    KeepCommand(*record, command_list_);
    console_ = ::testing::internal::GetCapturedStdout();
    return record;
  }

  std::string console_;
  CommandList command_list_;
};

TEST_F(TodaysCommandPageTest, NameIsTheTitleHeadingWithoutMarkup) {
  struct Case {
    Text heading;
    const char16_t* name;
  };
  const Case cases[] = {
      {kTitle139, u"CreateTimer"},
      {kTemplateTitle, u"Template:CommandBox"},
      {u"<h1 id=\"firstHeading\" class=\"firstHeading mw-first-heading\">\t "
       u"<span class=\"mw-page-title-main\">Caf\u00e9 &amp; Bar</span>  </h1>",
       u"Caf\u00e9 &amp; Bar"},  // entities stay, blanks at the ends go
      {u"<h1 class=\"mw-first-heading firstHeading\">ByClass</h1>", u"ByClass"},
      {u"<h1 lang=\"en\" ID=\"firstHeading\">ById</h1>", u"ById"},
      {u"<h1 class=\"firstHeadingX mw-first-heading\">NoSuchClass</h1>", u""},
      {u"<h1 data-id=\"firstHeading\" class=\"mw-first-heading\">NotTheId</h1>", u""},
      {u"<h1 class=\"other\">Other</h1><h1 class=\"firstHeading mw-first-heading\">Second</h1>",
       u"Second"},
      {u"<h1 class=\"firstHeading mw-first-heading\"><b>Open<i></h1>", u"Open"},
      {u"<h1 class=\"firstHeading mw-first-heading\">Cut <span</h1>", u"Cut"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextFromBytes(TodaysCommandName(*Scanned(u"<body>" + c.heading + u"</body>"))),
              c.name)
        << BytesFromText(c.heading);
  }
}

TEST_F(TodaysCommandPageTest, DescriptionFollowsItsHeadingInEitherForm) {
  struct Case {
    const char* what;
    Text body;
    const char16_t* description;
  };
  const Case cases[] = {
      {"1.39: span heading, edit link between",
       Heading139(u"Parameters") + u"<ul><li>hertz</li></ul>" + Heading139(u"Description") +
           u"<p>Ticks <b>hertz</b> times.</p>",
       u"Ticks <b>hertz</b> times."},
      {"1.42: h2 in its wrapper",
       Heading142(u"Parameters") + u"<ul><li>hertz</li></ul>" + Heading142(u"Description") +
           u"<p class=\"x\">Ticks.</p>",
       u"Ticks."},
      {"1.42: an h3 heading", Heading142(u"Description", u"3") + u"<p>Third level.</p>",
       u"Third level."},
      {"markup and case in the heading", u"<h2 id=\"d\"><i> DESCRIPTION </i></h2><p>Upper.</p>",
       u"Upper."},
      {"another heading before the paragraph",
       Heading142(u"Description") + Heading142(u"Example") + u"<p>Of the example.</p>",
       u"Creates a timer."},
      {"the first description heading counts",
       Heading142(u"Description") + u"<div>x</div>" + Heading142(u"Example") +
           Heading142(u"Description") + u"<p>Second.</p>",
       u"Creates a timer."},
      {"a heading of another text", Heading142(u"Descriptions") + u"<p>Plural.</p>",
       u"Creates a timer."},
      {"a span without mw-headline",
       u"<div><span class=\"toctext\">Description</span></div>"
       u"<p>Table of contents.</p>",
       u"Creates a timer."},
      {"an h1 is no description heading", u"<h1 id=\"Description\">Description</h1><p>No.</p>",
       u"Creates a timer."},
  };
  for (const Case& c : cases) {
    const auto record = Read(Text(kTitle139) + kSyntax + c.body);
    EXPECT_EQ(TextFromBytes(record->Description), c.description) << c.what;
  }
}

TEST_F(TodaysCommandPageTest, SyntaxSummaryAndRulesAsBefore) {
  auto record = Read(Text(kTitle139) + kSyntax + Heading139(u"Description") + u"<p>Ticks.</p>");
  EXPECT_EQ(TextFromBytes(record->Name), u"CreateTimer");
  EXPECT_EQ(record->Command, "CreateTimer:Int(hertz:Float)");
  EXPECT_EQ(record->CommandInfo, "Creates a timer.");
  EXPECT_EQ(TextFromBytes(record->Description), u"Ticks.");
  EXPECT_EQ(console_, "'CreateTimer' done.\r\n");

  record = Read(Text(kTemplateTitle) + kSyntax);
  EXPECT_EQ(TextFromBytes(record->Name), u"Template:CommandBox");
  EXPECT_EQ(console_, "");  // the template rule, on the name without markup
  EXPECT_EQ(command_list_.size(), 1u);
}

// A page that carries both markups is read by today's readers as soon as
// one marker of today's markup is in it: its 2009 heading still counts (a
// class list holding firstHeading, a span of class mw-headline), but the
// name loses its markup and the paragraph need not follow the heading at
// once. Without a marker the very same page is read the 2009 way.
TEST_F(TodaysCommandPageTest, OneMarkerDecidesForTheWholePage) {
  const Text page_2009 =
      u"<h1 class=\"firstHeading\"><span>Mixed</span></h1>" + Text(kSyntax) +
      u"<h2><span class=\"mw-headline\"> Description </span></h2><div>x</div><p>Later.</p>";
  struct Case {
    Text page;
    const PageMarkup* markup;
    const char16_t* name;
    const char16_t* description;
  };
  const Case cases[] = {
      {page_2009, &Markup2009::Get(), u"<span>Mixed</span>", u"Creates a timer."},
      {page_2009 + u"<div class=\"mw-heading mw-heading2\"></div>", &TodaysMarkup::Get(), u"Mixed",
       u"Later."},
      {page_2009 + u"<!-- mw-first-heading -->", &TodaysMarkup::Get(), u"Mixed", u"Later."},
      {page_2009 + u"<i>mw-page-title-main</i>", &TodaysMarkup::Get(), u"Mixed", u"Later."},
      {page_2009 + u"<i>mw-headline mw-head mw-first</i>", &Markup2009::Get(),
       u"<span>Mixed</span>", u"Creates a timer."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(&CommandPageMarkup(BytesFromText(c.page)), c.markup) << BytesFromText(c.page);
    const auto record = Read(c.page);
    EXPECT_EQ(TextFromBytes(record->Name), c.name) << BytesFromText(c.page);
    EXPECT_EQ(TextFromBytes(record->Description), c.description) << BytesFromText(c.page);
  }
}

TEST(AttributeTest, ValuesAndClassLists) {
  struct Case {
    const char16_t* parameters;
    const char16_t* id;
    bool first_heading;
  };
  const Case cases[] = {
      {u"id=\"firstHeading\" class=\"firstHeading mw-first-heading\"", u"firstHeading", true},
      {u"CLASS=\"a firstHeading\"", u"", true},
      {u"class=\"afirstHeading firstHeadingb\" xid=\"no\"", u"", false},
      {u"class=\"\"", u"", false},
      {u"title=\"class=&quot;firstHeading\" id=\"x", u"x", false},
      {u"class=firstHeading", u"", false},  // unquoted values are not read
      {u"", u"", false},
  };
  for (const Case& c : cases) {
    const std::string parameters = BytesFromText(c.parameters);
    EXPECT_EQ(TextFromBytes(AttributeValue(parameters, "id")), c.id) << parameters;
    EXPECT_EQ(ClassListHolds(parameters, "firstHeading"), c.first_heading)
        << BytesFromText(c.parameters);
  }
}

// A listing as MediaWiki 1.39 writes it: a group per initial letter, and
// above 200 members the links to the previous and next listing pages,
// before and after the groups.
Text Listing139(const Text& navigation) {
  return u"<div id=\"mw-pages\"><h2>Pages in category \"Timing\"</h2>" + navigation +
         u"<div lang=\"en\" dir=\"ltr\" class=\"mw-content-ltr\">"
         u"<div class=\"mw-category mw-category-columns\">"
         u"<div class=\"mw-category-group\"><h3>C</h3><ul>"
         u"<li><a href=\"/wiki/index.php?title=CreateTimer\" title=\"CreateTimer\">CreateTimer</a>"
         u"</li></ul></div><div class=\"mw-category-group\"><h3>M</h3><ul>"
         u"<li><a href=\"/wiki/index.php?title=Millisecs\" title=\"Millisecs\">Millisecs</a>"
         u"</li></ul></div></div></div>" +
         navigation +
         u"</div>"
         u"<div class=\"printfooter\"><a "
         u"href=\"/wiki/index.php?title=Category:Timing\">x</a></div>";
}

const char16_t kNavigation[] =
    u"(<a href=\"/wiki/index.php?title=Category:Timing&amp;pageuntil=CREATE%0ACreate#mw-pages\" "
    u"title=\"Category:Timing\">previous page</a>) "
    u"(<a href=\"/wiki/index.php?title=Category:Timing&amp;pagefrom=NEXT%0ANext#mw-pages\" "
    u"title=\"Category:Timing\">next page</a>)";

TEST(TodaysCategoryPageTest, ListingWithLetterGroupsAndNavigation) {
  const std::vector<Text> members = {u"/wiki/index.php?title=CreateTimer",
                                     u"/wiki/index.php?title=Millisecs"};
  struct Case {
    Text page;
    const PageMarkup* markup;
    const char16_t* next;
  };
  const Case cases[] = {
      {Listing139(u""), &TodaysMarkup::Get(), u""},
      {Listing139(kNavigation), &TodaysMarkup::Get(),
       u"/wiki/index.php?title=Category:Timing&amp;pagefrom=NEXT%0ANext#mw-pages"},
      // A 2009 table region wins: the page is read as before.
      {u"<table><tr valign=\"top\"><td>old</td></tr></table>" + Listing139(u""), &Markup2009::Get(),
       u""},
  };
  for (const Case& c : cases) {
    const auto page = Scanned(c.page);
    EXPECT_EQ(&ListingPageMarkup(*page, ListingPage::kFirst), c.markup) << BytesFromText(c.page);
    // The pages after a listing's first exist only in today's markup.
    EXPECT_EQ(&ListingPageMarkup(*page, ListingPage::kFurther), &TodaysMarkup::Get());
    const Listing listing = TodaysListing(*page);
    std::vector<Text> listed;
    for (const std::string& member : listing.members) listed.push_back(TextFromBytes(member));
    EXPECT_EQ(listed, members) << BytesFromText(c.page);
    EXPECT_EQ(TextFromBytes(listing.next), c.next) << BytesFromText(c.page);
  }
  // 2009 markup: a div region without letter groups.
  EXPECT_EQ(&ListingPageMarkup(*Scanned(u"<div id=\"mw-pages\"><a href=\"/a\">a</a></div>"),
                               ListingPage::kFirst),
            &Markup2009::Get());
}

TEST(TodaysCategoryPageTest, RegionEndsAtTheMatchingClosingTag) {
  struct Case {
    Text page;
    const char16_t* region;
  };
  const Case cases[] = {
      {u"<div id=\"mw-pages\">a<div>b</div>c</div>d</div>", u"a<div>b</div>c"},
      {u"<div id=\"mw-pages\">a<DIV class=\"x\">b</Div >c</DIV>d</div>",
       u"a<DIV class=\"x\">b</Div >c"},
      // The scanner lists the div only when "/div" follows in that case.
      {u"<div id=\"mw-pages\">a</DIV>", u""},
      {u"<div id=\"mw-pages\">a<div>b</div>never closed", u"a<div>b</div>never closed"},
      {u"<div id=\"mw-pages\" class=\"x\">other attributes</div>", u""},
      {u"<div id=\"mw-pages\"></div>", u""},
      {u"<p>no listing</p>", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextFromBytes(TodaysListingRegion(*Scanned(c.page))), c.region)
        << BytesFromText(c.page);
  }
}

}  // namespace
}  // namespace kelvara
