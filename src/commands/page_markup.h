#ifndef KELVARA_COMMANDS_PAGE_MARKUP_H_
#define KELVARA_COMMANDS_PAGE_MARKUP_H_

#include <string>
#include <string_view>

#include "commands/listing.h"
#include "scan/web_parser.h"

namespace kelvara {

class TCommand;

// The readers of one markup of the wiki's pages: that of the wiki's
// MediaWiki of 2009 (Markup2009) or that of today's MediaWiki, 1.39 and
// later (TodaysMarkup). Each reads a category's listing and a command's
// name and description; the command's other fields are read alike in both
// (TCommand). The functions below choose the markup of a page, here and
// nowhere else: a page without today's markers is read the 2009 way, byte
// for byte as before. The readers hold no state; any thread may use them.
class PageMarkup {
 public:
  virtual ~PageMarkup() = default;

  // The member links and the next listing page of a scanned listing page.
  virtual Listing ReadListing(const ByteWebParser& page) const = 0;
  // The name and the description of a scanned command page, into `record`.
  virtual void ReadNameAndDescription(const ByteWebParser& page, TCommand& record) const = 0;
};

// A category's first listing page, or one of the pages that follow it.
enum class ListingPage { kFirst, kFurther };

// Today's for the further pages of a listing, which only today's wikis
// write. A first page is today's when it has no <tr valign="top"> member
// region but a <div id="mw-pages"> one, and its text holds
// "mw-category-group" (the listing grouped by initial letter).
const PageMarkup& ListingPageMarkup(const ByteWebParser& page, ListingPage which);

// Today's when the page text holds "mw-first-heading", "mw-page-title-main"
// or "mw-heading".
const PageMarkup& CommandPageMarkup(std::string_view page_text);

// The listing of a listing page's text, read by the markup it carries.
Listing ReadListingPage(std::string page_text, ListingPage which);

}  // namespace kelvara

#endif  // KELVARA_COMMANDS_PAGE_MARKUP_H_
