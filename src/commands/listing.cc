/*
 * Collects the links of a listing region and decides which listing page is fetched next.
 * ListingAddress turns an href into an address, and ListingTrail::Follow compares it with those
 * already given out. Follow also records what it returns, so it is called once per page read.
 */
#include "commands/listing.h"

#include <algorithm>

#include "commands/wiki.h"
#include "scan/web_parser.h"

namespace kelvara {

size_t Listing::HeldBytes() const {
  size_t bytes = next.size();
  for (const std::string& member : members) bytes += member.size();
  return bytes;
}

std::vector<std::string> LinksOf(std::string region) {
  auto scanned = ByteWebParser::Create();
  scanned->LoadFromString(std::move(region));
  std::vector<std::string> links;
  for (const ByteElement* link : scanned->GetElements("a", "NULL")) {
    links.push_back(link->GetParameter("href"));
  }
  return links;
}

Text ListingAddress(std::string_view href) {
  // Without a "#", find gives npos and the whole href is kept.
  const std::string_view target = href.substr(0, href.find('#'));
  return WikiHost() + ReplaceAll(TextFromBytes(target), u"&amp;", u"&");
}

ListingTrail::ListingTrail(Text first) { read_.push_back(std::move(first)); }

Text ListingTrail::Follow(const Listing& listing) {
  // read_ starts with the first page, so 50 entries mean 49 successful follows.
  if (listing.next.empty() || read_.size() >= kMostPages) return Text();
  Text address = ListingAddress(listing.next);
  // Compared after the fragment is cut, so links differing just in their anchor count as the same
  // page.
  if (!IsWikiAddress(address) || std::find(read_.begin(), read_.end(), address) != read_.end()) {
    return Text();
  }
  read_.push_back(address);
  return address;
}

}  // namespace kelvara
