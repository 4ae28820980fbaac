/*
 * Checks which part of a category page counts as its member region, and that a 2009 listing takes
 * the links inside it.
 */
#include "commands/markup_2009.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// Most pages end with the same div, so a row that fails to match shows up as the div's link. The
// row's attribute text must match as a whole: a further class, a trailing blank or single quotes
// all lead to the div. Case is ignored in the opening tag, but the closing tag must be written in
// the same case as the opening one.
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

// The link before the table is left out, while one to another host inside the region stays: no
// filtering by host happens at this stage.
TEST(Markup2009Test, AListingIsEveryLinkOfTheMemberRegion) {
  auto page = ByteWebParser::Create();
  page->LoadFromString(
      "<a href=\"/outside\">o</a><table><tr valign=\"top\"><td><a href=\"/A\">A</a>"
      "<a href=\"http://elsewhere.example/B\">B</a></td></tr></table>");
  const Listing listing = Markup2009::Get().ReadListing(*page);
  EXPECT_EQ(listing.members, (std::vector<std::string>{"/A", "http://elsewhere.example/B"}));
  EXPECT_EQ(listing.next, "");
}

}  // namespace
}  // namespace kelvara
