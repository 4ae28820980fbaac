#ifndef KELVARA_COMMANDS_TODAYS_MARKUP_H_
#define KELVARA_COMMANDS_TODAYS_MARKUP_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "commands/listing.h"
#include "commands/page_markup.h"
#include "scan/web_parser.h"

namespace kelvara {

// The readers of today's MediaWiki markup (1.39 and later), for the pages
// that ListingPageMarkup and CommandPageMarkup give to them. They read the
// scanned page through its element list, as the 2009 readers do, but ask
// for attributes and class lists instead of whole attribute texts. Pages
// and what is read from them are the page's bytes, one byte per character.
class TodaysMarkup final : public PageMarkup {
 public:
  static const TodaysMarkup& Get();

  // TodaysListing.
  Listing ReadListing(const ByteWebParser& page) const override;
  // TodaysCommandName and TodaysDescription.
  void ReadNameAndDescription(const ByteWebParser& page, TCommand& record) const override;
};

// `markup` with every tag (from "<" to the next ">", or to the end when no
// ">" follows) removed, and spaces, tabs and line ends trimmed at either
// end. Entities stay as written.
std::string TagsRemoved(std::string_view markup);

// The value of the attribute `name` (lower case) in an element's attribute
// text: the text between `name="` and the next double quote, where the
// attribute name starts the text or follows a space, in any case. Empty
// when the attribute is not there. A view into `parameters`.
std::string_view AttributeValue(std::string_view parameters, std::string_view name);

// True when the element's class attribute lists `class_name` among its
// space-separated classes.
bool ClassListHolds(std::string_view parameters, std::string_view class_name);

// The command's name: the content of the first h1 whose id is
// "firstHeading" or whose class list holds firstHeading, tags removed.
std::string TodaysCommandName(const ByteWebParser& page);

// The description: the content of the first p element after the first
// heading whose text (tags removed, in lower case) is "description", as
// long as no h1 to h6 element starts between the two. A heading is a span
// of class mw-headline (MediaWiki 1.39 to 1.41) or an h2 to h6 element
// (1.42 and later). Empty when there is none.
std::string TodaysDescription(const ByteWebParser& page);

// The region from <div id="mw-pages"> to its matching </div>, found by
// counting "<div" and "</div" in any case; up to the end of the page when
// it is never closed, and empty without such a div.
std::string TodaysListingRegion(const ByteWebParser& page);

// Every a element of the listing region in page order: the ones whose
// href holds "pagefrom=" or "pageuntil=" are the listing's navigation, the
// first with "pagefrom=" names the next page; the others are members.
Listing TodaysListing(const ByteWebParser& page);

}  // namespace kelvara

#endif  // KELVARA_COMMANDS_TODAYS_MARKUP_H_
