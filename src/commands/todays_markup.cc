/*
 * Reads the command name, the description and the category listing from a scanned page. The name
 * and description come from walking the element list in page order and cutting tags out of the
 * content found. The listing instead cuts its region from the page text by counting div tags, then
 * sorts the region's links into members and the next page. The attribute helpers work on views
 * into the element's attribute text and copy nothing.
 */
#include "commands/todays_markup.h"

#include <algorithm>

#include "commands/command.h"
#include "commands/wiki.h"

namespace kelvara {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// h1 to h6 when `lowest` is 1, h2 to h6 when it is 2; in any case.
bool IsHeadingName(std::string_view name, char lowest) {
  // `lowest` is a digit character, '1' or '2'. The size test comes first so that both characters
  // exist; "hr" fails because 'r' is above '6'.
  return name.size() == 2 && LowerChar(CharOf(name[0])) == u'h' && name[1] >= lowest &&
         name[1] <= '6';
}

// With an edit link inside the h2, the heading's own text is "Description[edit]" and does not
// match, but the mw-headline span within it does. Where the edit link stands outside, the h2
// itself matches.
bool IsDescriptionHeading(const ByteWebParser& page, const ByteElement& element) {
  const bool headline =
      EqualIgnoringCase(element.Name, "span") && ClassListHolds(element.Parameters, "mw-headline");
  return (headline || IsHeadingName(element.Name, '2')) &&
         EqualIgnoringCase(TagsRemoved(element.GetContent(page.PageData)), "description");
}

// Whether `text` has `part`, in any case, at `at` (0-based).
bool HasAt(std::string_view text, size_t at, std::string_view part) {
  // `at` must not exceed the text's size, or the unsigned subtraction would wrap.
  return text.size() - at >= part.size() && EqualIgnoringCase(text.substr(at, part.size()), part);
}

}  // namespace

const TodaysMarkup& TodaysMarkup::Get() {
  static const TodaysMarkup markup;
  return markup;
}

Listing TodaysMarkup::ReadListing(const ByteWebParser& page) const { return TodaysListing(page); }

void TodaysMarkup::ReadNameAndDescription(const ByteWebParser& page, TCommand& record) const {
  record.Name = TodaysCommandName(page);
  record.Description = TodaysDescription(page);
}

std::string TagsRemoved(std::string_view markup) {
  std::string text;
  for (size_t i = 0; i < markup.size();) {
    if (markup[i] != '<') {
      text += markup[i++];
      continue;
    }
    const size_t end = markup.find('>', i);
    // An unclosed tag drops the rest: "Cut <span" becomes "Cut " and then "Cut".
    if (end == std::string_view::npos) break;
    i = end + 1;
  }
  const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank).base();
  // For text of blanks alone, first is the end and last the beginning, so the comparison fails and
  // the result is empty.
  return first < last ? std::string(first, last) : std::string();
}

std::string_view AttributeValue(std::string_view parameters, std::string_view name) {
  // Each `="` is the end of an attribute's name: the one before it is read.
  for (size_t equals = parameters.find("=\""); equals != std::string_view::npos;
       equals = parameters.find("=\"", equals + 1)) {
    // Too few characters stand before the equals sign to hold the name; going on would wrap the
    // subtraction.
    if (equals < name.size()) continue;
    const size_t at = equals - name.size();
    // The name must start the text or follow a space, so asking for "id" does not match the end of
    // "data-id".
    if ((at != 0 && parameters[at - 1] != ' ') ||
        !EqualIgnoringCase(parameters.substr(at, name.size()), name)) {
      continue;
    }
    const size_t start = equals + 2;
    const size_t end = parameters.find('"', start);
    // Without a closing quote the value runs to the end of the text: `id="x` gives "x".
    return parameters.substr(start, end == std::string_view::npos ? end : end - start);
  }
  return std::string_view();
}

bool ClassListHolds(std::string_view parameters, std::string_view class_name) {
  const std::string_view classes = AttributeValue(parameters, "class");
  // Whole classes are compared: "a firstHeading" is tried as "a", then "firstHeading", while
  // "firstHeadingX" does not match. After the last class, start is one past the size and the loop
  // ends.
  for (size_t start = 0; start <= classes.size();) {
    size_t end = classes.find(' ', start);
    if (end == std::string_view::npos) end = classes.size();
    if (classes.substr(start, end - start) == class_name) return true;
    start = end + 1;
  }
  return false;
}

std::string TodaysCommandName(const ByteWebParser& page) {
  for (const ByteElement& element : page.Elements) {
    if (!EqualIgnoringCase(element.Name, "h1")) continue;
    if (AttributeValue(element.Parameters, "id") == "firstHeading" ||
        ClassListHolds(element.Parameters, "firstHeading")) {
      // The first matching h1 decides, even if its text turns out empty.
      return TagsRemoved(element.GetContent(page.PageData));
    }
  }
  return std::string();
}

std::string TodaysDescription(const ByteWebParser& page) {
  const auto& elements = page.Elements;
  // The first description heading is final: if no paragraph is found for it, later ones are not
  // tried.
  auto it = std::find_if(elements.begin(), elements.end(), [&](const ByteElement& element) {
    return IsDescriptionHeading(page, element);
  });
  if (it == elements.end()) return std::string();
  for (++it; it != elements.end(); ++it) {
    // Stops at a heading of any level, h1 included, so that a paragraph of the next section is not
    // taken.
    if (IsHeadingName(it->Name, '1')) return std::string();
    if (EqualIgnoringCase(it->Name, "p")) return it->GetContent(page.PageData);
  }
  return std::string();
}

std::string TodaysListingRegion(const ByteWebParser& page) {
  const ByteElement* div = page.GetElement("div", FixQuotes("id='mw-pages'"));
  if (div == nullptr) return std::string();
  const std::string_view text = page.PageData;
  // ContentStart counts from 1, positions in the text from 0.
  const size_t start = static_cast<size_t>(div->ContentStart - 1);
  // The opening div itself counts as 1. In "a<div>b</div>c</div>" the depth goes 2, 1, 0, and the
  // region is "a<div>b</div>c".
  int depth = 1;
  for (size_t at = text.find('<', start); at != std::string_view::npos;
       at = text.find('<', at + 1)) {
    if (HasAt(text, at, "</div") && --depth == 0)
      return std::string(text.substr(start, at - start));
    if (HasAt(text, at, "<div")) ++depth;
  }
  // The div is never closed. The min keeps substr from throwing if the start lies past the end.
  return std::string(text.substr(std::min(start, text.size())));
}

Listing TodaysListing(const ByteWebParser& page) {
  Listing listing;
  for (std::string& href : LinksOf(TodaysListingRegion(page))) {
    if (href.find("pagefrom=") != std::string::npos) {
      // Navigation can appear both above and below the groups; the first next link is kept and a
      // repeat is dropped rather than listed as a member.
      if (listing.next.empty()) listing.next = std::move(href);
    } else if (href.find("pageuntil=") == std::string::npos) {
      listing.members.push_back(std::move(href));
    }
  }
  return listing;
}

}  // namespace kelvara
