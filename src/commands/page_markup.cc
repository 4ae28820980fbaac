#include "commands/page_markup.h"

#include "commands/command_list.h"

namespace kelvara {
namespace {

bool Holds(TextView text, TextView marker) { return text.find(marker) != TextView::npos; }

}  // namespace

PageMarkup CategoryPageMarkup(const TWebParser& page) {
  const bool table_region = !page.GetElementContent(u"tr", FixQuotes(u"valign='top'"), 0).empty();
  const bool div_region = page.GetElement(u"div", FixQuotes(u"id='mw-pages'")) != nullptr;
  return !table_region && div_region && Holds(page.PageData, u"mw-category-group")
             ? PageMarkup::kToday
             : PageMarkup::k2009;
}

PageMarkup CommandPageMarkup(TextView page_text) {
  for (const TextView marker : {u"mw-first-heading", u"mw-page-title-main", u"mw-heading"}) {
    if (Holds(page_text, marker)) return PageMarkup::kToday;
  }
  return PageMarkup::k2009;
}

}  // namespace kelvara
