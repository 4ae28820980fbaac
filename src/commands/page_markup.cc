#include "commands/page_markup.h"

#include "commands/command_list.h"
#include "scan/char_search.h"

namespace kelvara {
PageMarkup CategoryPageMarkup(const ByteWebParser& page) {
  const bool table_region = !page.GetElementContent("tr", FixQuotes("valign='top'"), 0).empty();
  const bool div_region = page.GetElement("div", FixQuotes("id='mw-pages'")) != nullptr;
  return !table_region && div_region && page.PageData.find("mw-category-group") != std::string::npos
             ? PageMarkup::kToday
             : PageMarkup::k2009;
}

PageMarkup CommandPageMarkup(std::string_view page_text) {
  // All three begin with "mw": one search for that pair, the rest compared.
  for (size_t at = FindPair(page_text, 'm', 'w', 0); at < page_text.size();
       at = FindPair(page_text, 'm', 'w', at + 1)) {
    const std::string_view rest = page_text.substr(at);
    for (const std::string_view marker : {"mw-first-heading", "mw-page-title-main", "mw-heading"}) {
      if (rest.substr(0, marker.size()) == marker) return PageMarkup::kToday;
    }
  }
  return PageMarkup::k2009;
}

}  // namespace kelvara
