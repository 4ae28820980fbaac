/*
 * Picks the reader for a page from marks in its text and, for listings, runs it. ReadListingPage
 * scans the text first because the choice for a listing needs the element list, while
 * CommandPageMarkup works on the raw text. When the marks of today's markup are missing, both
 * choices end at the 2009 reader.
 */
#include "commands/page_markup.h"

#include "commands/markup_2009.h"
#include "commands/todays_markup.h"
#include "commands/wiki.h"
#include "scan/char_search.h"

namespace kelvara {

const PageMarkup& ListingPageMarkup(const ByteWebParser& page, ListingPage which) {
  if (which == ListingPage::kFurther) return TodaysMarkup::Get();
  // Tests the content, not the element, so an empty row counts as missing, just as it does in
  // MemberRegion.
  const bool table_region = !page.GetElementContent("tr", FixQuotes("valign='top'"), 0).empty();
  const bool div_region = page.GetElement("div", FixQuotes("id='mw-pages'")) != nullptr;
  const bool grouped = page.PageData.find("mw-category-group") != std::string::npos;
  if (!table_region && div_region && grouped) return TodaysMarkup::Get();
  return Markup2009::Get();
}

const PageMarkup& CommandPageMarkup(std::string_view page_text) {
  // All three begin with "mw": one search for that pair, the rest compared.
  for (size_t at = FindPair(page_text, 'm', 'w', 0); at < page_text.size();
       at = FindPair(page_text, 'm', 'w', at + 1)) {
    // Near the end of the text the rest is shorter than a marker and compares unequal, so no
    // bounds check is needed.
    const std::string_view rest = page_text.substr(at);
    for (const std::string_view marker : {"mw-first-heading", "mw-page-title-main", "mw-heading"}) {
      if (rest.substr(0, marker.size()) == marker) return TodaysMarkup::Get();
    }
  }
  return Markup2009::Get();
}

Listing ReadListingPage(std::string page_text, ListingPage which) {
  auto page = ByteWebParser::Create();
  page->LoadFromString(std::move(page_text));
  return ListingPageMarkup(*page, which).ReadListing(*page);
}

}  // namespace kelvara
