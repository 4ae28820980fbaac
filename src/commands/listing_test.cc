/*
 * Passes made-up next links to ListingTrail and checks the address it returns, or the empty text
 * that ends the trail.
 */
#include "commands/listing.h"

#include <gtest/gtest.h>

#include "commands/wiki.h"

namespace kelvara {
namespace {

TEST(ListingTrailTest, FollowsNextPagesUntilTheEndARepeatOrTheLastAllowed) {
  const Text first = WikiHost() + u"/wiki/index.php?title=Category:Timing";
  const auto page = [](const Text& href) { return Listing{{}, BytesFromText(href)}; };
  const Text href = u"/wiki/index.php?title=Category:Timing&amp;pagefrom=B%0AB#mw-pages";

  ListingTrail trail(first);
  EXPECT_EQ(trail.Follow(page(href)),
            WikiHost() + u"/wiki/index.php?title=Category:Timing&pagefrom=B%0AB");
  EXPECT_EQ(trail.Follow(page(href)), u"");  // the same page again
  // A new trail per check, so that pages recorded by an earlier one cannot be what ends it.
  EXPECT_EQ(ListingTrail(first).Follow(page(u"")), u"");
  EXPECT_EQ(ListingTrail(first).Follow(page(u"http://elsewhere.example/?pagefrom=B")), u"");
  EXPECT_EQ(ListingTrail(first).Follow(page(u"/wiki/index.php?title=Category:Timing")), u"");

  // Every page names a new one: the 50th is the last read.
  ListingTrail long_trail(first);
  // Starts at 1 because the first page counts as read. The run of x grows with it ("x", "xx",
  // ...), so no address repeats; after 49 follows it is 50 and the next call returns the empty
  // text.
  size_t read = 1;
  const Text from = u"/wiki/index.php?title=Category:Timing&amp;pagefrom=";
  while (!long_trail.Follow(page(from + Text(read, u'x'))).empty()) ++read;
  EXPECT_EQ(read, ListingTrail::kMostPages);
}

}  // namespace
}  // namespace kelvara
