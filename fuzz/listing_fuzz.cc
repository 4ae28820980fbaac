// Reads a category page from arbitrary page bytes (one character per byte)
// the way today's listings are read, and checks the choice of reader, the
// listing region, the member links and the next page against a plain
// reading of those rules over the plain scan.

#include <cstdlib>
#include <string_view>
#include <tuple>
#include <vector>

#include "commands/page_markup.h"
#include "commands/todays_markup.h"
#include "fuzz_check.h"
#include "support/plain_scan.h"

namespace {

using kelvara::Text;
using kelvara::testing::PlainElement;
using kelvara::testing::PlainScan;

using kelvara::fuzzing::Check;

bool Named(const PlainElement& e, const Text& name) {
  return kelvara::LowerText(std::get<0>(e)) == name;
}

Text Content(const Text& text, const PlainElement& e) {
  return kelvara::SubText(text, std::get<2>(e), std::get<3>(e));
}

const PlainElement* ListingDiv(const std::vector<PlainElement>& elements) {
  for (const PlainElement& e : elements) {
    if (Named(e, u"div") && kelvara::LowerText(std::get<1>(e)) == u"id=\"mw-pages\"") return &e;
  }
  return nullptr;
}

bool IsTodaysListing(const Text& text, const std::vector<PlainElement>& elements) {
  for (const PlainElement& e : elements) {
    if (Named(e, u"tr") && kelvara::LowerText(std::get<1>(e)) == u"valign=\"top\"") {
      if (!Content(text, e).empty()) return false;
      break;
    }
  }
  return ListingDiv(elements) != nullptr && kelvara::FindText(text, u"mw-category-group") != 0;
}

// From the div's content on, each "<div" one level deeper, each "</div" one
// level up, in any case; the region ends where the level reaches zero.
Text Region(const Text& text, const std::vector<PlainElement>& elements) {
  const PlainElement* div = ListingDiv(elements);
  if (div == nullptr) return Text();
  const Text lower = kelvara::LowerText(text);
  const size_t start = static_cast<size_t>(std::get<2>(*div) - 1);
  int depth = 1;
  for (size_t i = start; i < lower.size(); ++i) {
    if (lower.compare(i, 5, u"</div") == 0) {
      if (--depth == 0) return text.substr(start, i - start);
    } else if (lower.compare(i, 4, u"<div") == 0) {
      ++depth;
    }
  }
  return start < text.size() ? text.substr(start) : Text();
}

kelvara::Listing ListingPlainly(const Text& region) {
  kelvara::Listing listing;
  for (const PlainElement& e : PlainScan(region)) {
    if (!Named(e, u"a")) continue;
    // The link target as the element query reads it.
    const Text href =
        kelvara::TElement::Create(std::get<0>(e), std::get<1>(e), 1, 0).GetParameter(u"href");
    if (href.find(u"pagefrom=") != Text::npos) {
      if (listing.next.empty()) listing.next = kelvara::BytesFromText(href);
    } else if (href.find(u"pageuntil=") == Text::npos) {
      listing.members.push_back(kelvara::BytesFromText(href));
    }
  }
  return listing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const Text text =
      kelvara::TextFromBytes(std::string_view(reinterpret_cast<const char*>(bytes), size));
  // The readers take the page's bytes; the plain model reads the widened
  // text.
  auto page = kelvara::ByteWebParser::Create();
  page->LoadFromString(kelvara::BytesFromText(text));
  const std::vector<PlainElement> elements = PlainScan(text);

  Check((&kelvara::ListingPageMarkup(*page, kelvara::ListingPage::kFirst) ==
         &kelvara::TodaysMarkup::Get()) == IsTodaysListing(text, elements));
  const Text region = Region(text, elements);
  Check(kelvara::TextFromBytes(kelvara::TodaysListingRegion(*page)) == region);
  const kelvara::Listing listing = kelvara::TodaysListing(*page);
  const kelvara::Listing plain = ListingPlainly(region);
  Check(listing.members == plain.members);
  Check(listing.next == plain.next);
  return 0;
}
