#ifndef KELVARA_COMMANDS_PAGE_MARKUP_H_
#define KELVARA_COMMANDS_PAGE_MARKUP_H_

#include "base/text.h"
#include "scan/web_parser.h"

namespace kelvara {

// Which markup a wiki page carries, and so which reader reads it: that of
// the wiki's MediaWiki of 2009, or that of today's MediaWiki (1.39 and
// later). A page without today's markers is read the 2009 way, byte for
// byte as before; the choice is made here and nowhere else.
enum class PageMarkup { k2009, kToday };

// Today's when the page has no <tr valign="top"> member region but a
// <div id="mw-pages"> one, and its text holds "mw-category-group" (the
// listing grouped by initial letter).
PageMarkup CategoryPageMarkup(const ByteWebParser& page);

// Today's when the page text holds "mw-first-heading", "mw-page-title-main"
// or "mw-heading".
PageMarkup CommandPageMarkup(std::string_view page_text);

}  // namespace kelvara

#endif  // KELVARA_COMMANDS_PAGE_MARKUP_H_
