#include "commands/todays_markup.h"

#include <algorithm>

#include "commands/command.h"
#include "commands/command_list.h"

namespace kelvara {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// h1 to h6 when `lowest` is 1, h2 to h6 when it is 2; in any case.
bool IsHeadingName(TextView name, char16_t lowest) {
  return name.size() == 2 && LowerChar(name[0]) == u'h' && name[1] >= lowest && name[1] <= u'6';
}

bool Holds(TextView text, TextView part) { return text.find(part) != TextView::npos; }

bool IsDescriptionHeading(const TWebParser& page, const TElement& element) {
  const bool headline = EqualIgnoringCase(element.Name, u"span") &&
                        ClassListHolds(element.Parameters, u"mw-headline");
  return (headline || IsHeadingName(element.Name, u'2')) &&
         LowerText(TagsRemoved(element.GetContent(page.PageData))) == u"description";
}

// Whether `text` has `part`, in any case, at `at` (0-based).
bool HasAt(TextView text, size_t at, TextView part) {
  return text.size() - at >= part.size() && EqualIgnoringCase(text.substr(at, part.size()), part);
}

}  // namespace

Text TagsRemoved(TextView markup) {
  Text text;
  for (size_t i = 0; i < markup.size();) {
    if (markup[i] != u'<') {
      text += markup[i++];
      continue;
    }
    const size_t end = markup.find(u'>', i);
    if (end == TextView::npos) break;
    i = end + 1;
  }
  const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank).base();
  return first < last ? Text(first, last) : Text();
}

Text AttributeValue(TextView parameters, TextView name) {
  const Text lower = LowerText(parameters);
  const Text pattern = Text(name) + u"=\"";
  for (size_t at = lower.find(pattern); at != Text::npos; at = lower.find(pattern, at + 1)) {
    if (at != 0 && lower[at - 1] != u' ') continue;
    const size_t start = at + pattern.size();
    const size_t end = parameters.find(u'"', start);
    return Text(parameters.substr(start, end == TextView::npos ? TextView::npos : end - start));
  }
  return Text();
}

bool ClassListHolds(TextView parameters, TextView class_name) {
  const Text classes = AttributeValue(parameters, u"class");
  for (size_t start = 0; start <= classes.size();) {
    size_t end = classes.find(u' ', start);
    if (end == Text::npos) end = classes.size();
    if (TextView(classes).substr(start, end - start) == class_name) return true;
    start = end + 1;
  }
  return false;
}

Text TodaysCommandName(const TWebParser& page) {
  for (const TElement& element : page.Elements) {
    if (!EqualIgnoringCase(element.Name, u"h1")) continue;
    if (AttributeValue(element.Parameters, u"id") == u"firstHeading" ||
        ClassListHolds(element.Parameters, u"firstHeading")) {
      return TagsRemoved(element.GetContent(page.PageData));
    }
  }
  return Text();
}

Text TodaysDescription(const TWebParser& page) {
  const auto& elements = page.Elements;
  auto it = std::find_if(elements.begin(), elements.end(), [&](const TElement& element) {
    return IsDescriptionHeading(page, element);
  });
  if (it == elements.end()) return Text();
  for (++it; it != elements.end(); ++it) {
    if (IsHeadingName(it->Name, u'1')) return Text();
    if (EqualIgnoringCase(it->Name, u"p")) return it->GetContent(page.PageData);
  }
  return Text();
}

Text TodaysListingRegion(const TWebParser& page) {
  const TElement* div = page.GetElement(u"div", FixQuotes(u"id='mw-pages'"));
  if (div == nullptr) return Text();
  const TextView text = page.PageData;
  const size_t start = static_cast<size_t>(div->ContentStart - 1);
  int depth = 1;
  for (size_t at = text.find(u'<', start); at != TextView::npos; at = text.find(u'<', at + 1)) {
    if (HasAt(text, at, u"</div") && --depth == 0) return Text(text.substr(start, at - start));
    if (HasAt(text, at, u"<div")) ++depth;
  }
  return Text(text.substr(std::min(start, text.size())));
}

Listing TodaysListing(const TWebParser& page) {
  auto region = TWebParser::Create();
  region->LoadFromString(TodaysListingRegion(page));
  Listing listing;
  for (const TElement* link : region->GetElements(u"a", u"NULL")) {
    Text href = link->GetParameter(u"href");
    if (Holds(href, u"pagefrom=")) {
      if (listing.next.empty()) listing.next = std::move(href);
    } else if (!Holds(href, u"pageuntil=")) {
      listing.members.push_back(std::move(href));
    }
  }
  return listing;
}

ListingTrail::ListingTrail(Text first) { read_.push_back(std::move(first)); }

Text ListingTrail::Follow(const Listing& listing) {
  if (listing.next.empty() || read_.size() >= kMostPages) return Text();
  Text address = ListingAddress(listing.next);
  if (!IsWikiAddress(address) ||
      std::find(read_.begin(), read_.end(), address) != read_.end()) {
    return Text();
  }
  read_.push_back(address);
  return address;
}

Text ListingAddress(TextView href) {
  const TextView target = href.substr(0, href.find(u'#'));
  return WikiHost() + ReplaceAll(target, u"&amp;", u"&");
}

}  // namespace kelvara
