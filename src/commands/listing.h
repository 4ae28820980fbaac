#ifndef KELVARA_COMMANDS_LISTING_H_
#define KELVARA_COMMANDS_LISTING_H_

#include <cstddef>
#include <string>
#include <vector>

#include "base/text.h"

namespace kelvara {

// One listing page of a category: the member links and the link to the
// next listing page, their href values as the page writes them (bytes, one
// byte per character).
struct Listing {
  std::vector<std::string> members;
  std::string next;  // empty on the last page

  // The bytes it holds.
  size_t HeldBytes() const;
};

// The href of every a element of a listing's region, in page order.
std::vector<std::string> LinksOf(std::string region);

// The address of a link target on the wiki: the wiki host, then the href
// with "&amp;" read as "&" and without its fragment (a "#" and what
// follows is never sent).
Text ListingAddress(std::string_view href);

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

}  // namespace kelvara

#endif  // KELVARA_COMMANDS_LISTING_H_
