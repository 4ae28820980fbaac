#ifndef KELVARA_COMMANDS_TODAYS_MARKUP_H_
#define KELVARA_COMMANDS_TODAYS_MARKUP_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "scan/web_parser.h"

namespace kelvara {

// The readers of today's MediaWiki markup (1.39 and later), for the pages
// that CategoryPageMarkup and CommandPageMarkup give to them. They read the
// scanned page through its element list, as the 2009 readers do, but ask
// for attributes and class lists instead of whole attribute texts. Pages
// and what is read from them are the page's bytes, one byte per character.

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

// One listing page of a category: the member links and the link to the
// next listing page, their href values as written.
struct Listing {
  std::vector<std::string> members;
  std::string next;  // empty on the last page
};

// The region from <div id="mw-pages"> to its matching </div>, found by
// counting "<div" and "</div" in any case; up to the end of the page when
// it is never closed, and empty without such a div.
std::string TodaysListingRegion(const ByteWebParser& page);

// The href of every a element of a listing's region (of either markup),
// in page order.
std::vector<std::string> LinksOf(std::string region);

// Every a element of the listing region in page order: the ones whose
// href holds "pagefrom=" or "pageuntil=" are the listing's navigation, the
// first with "pagefrom=" names the next page; the others are members.
Listing TodaysListing(const ByteWebParser& page);

// The listing pages of one category, followed from its first page: the
// address of each next page, until a page has no next link, names a page
// already read or one on another host, or the last page allowed (the 50th)
// has been read.
class ListingTrail {
 public:
  static constexpr size_t kMostPages = 50;

  // `first` is the category page's address (host + target).
  explicit ListingTrail(Text first);
  // The address of the listing page to fetch after the page whose listing
  // is `listing`, or the empty text when the trail ends there.
  Text Follow(const Listing& listing);

 private:
  std::vector<Text> read_;
};

// The address of a link target on the wiki: the wiki host, then the href
// with "&amp;" read as "&" and without its fragment (a "#" and what
// follows is never sent).
Text ListingAddress(std::string_view href);

}  // namespace kelvara

#endif  // KELVARA_COMMANDS_TODAYS_MARKUP_H_
