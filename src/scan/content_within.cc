#include "scan/content_within.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvara {
namespace {

// The part of a page that an element's content covers, as GetContent cuts
// it: [begin, end), 0-based.
struct Range {
  size_t begin;
  size_t end;
};

template <class Char>
Range ContentRange(const BasicElement<Char>& element, size_t page_size) {
  const auto start = static_cast<size_t>(element.ContentStart) - 1;
  if (start >= page_size) return Range{page_size, page_size};
  if (element.ContentSize < 0) return Range{start, page_size};
  return Range{start, std::min(page_size, start + static_cast<size_t>(element.ContentSize))};
}

// Where an element's "<" stands in `page`, 0-based.
template <class Char>
size_t OpenOf(const BasicElement<Char>& element, std::basic_string_view<Char> page) {
  return static_cast<size_t>(element.Name.data() - page.data()) - 1;
}

template <class Char>
bool PointsInto(std::basic_string_view<Char> text, std::basic_string_view<Char> page) {
  const std::less_equal<const Char*> not_after;
  const std::less<const Char*> before;
  return not_after(page.data(), text.data()) && before(text.data(), page.data() + page.size());
}

// The content of the first element named `name` among the page's elements
// from `first` on whose "<" lies in [range.begin, tail) and whose closing
// text ends inside the range, as a scan of the range gives it; `found` says
// whether there is one.
template <class Char>
std::basic_string<Char> FirstWhole(const BasicWebParser<Char>& page, size_t first, Range range,
                                   size_t tail, std::basic_string_view<Char> name, bool& found) {
  using View = std::basic_string_view<Char>;
  const View text = page.PageData;
  found = false;
  for (size_t i = first; i < page.Elements.size(); ++i) {
    const BasicElement<Char>& element = page.Elements[i];
    const size_t open = OpenOf(element, text);
    if (open >= tail) break;
    if (open < range.begin || !EqualIgnoringCase(element.Name, name)) continue;
    // Before the content's last ">", a tag's ">" is inside the content.
    const auto close = static_cast<size_t>(element.ContentStart) - 2;
    const auto closing = static_cast<size_t>(element.ContentStart + element.ContentSize);
    if (closing + 1 + element.Name.size() > range.end) continue;
    found = true;
    const size_t size =
        element.ContentSize < 0 ? range.end - close - 1 : static_cast<size_t>(element.ContentSize);
    return std::basic_string<Char>(text.substr(close + 1, size));
  }
  return std::basic_string<Char>();
}

// The same for the tags from `tail` on, which have no ">" inside the
// content: the scan of the content alone ends each one's name at the next
// space or the content's end, and searches its closing text from the
// content's start.
template <class Char>
std::basic_string<Char> FirstInTail(std::basic_string_view<Char> content, size_t tail,
                                    std::basic_string_view<Char> name) {
  using View = std::basic_string_view<Char>;
  using String = std::basic_string<Char>;
  const size_t n = content.size();
  // A tag whose name ends the content in "/" closes itself.
  if (n == 0 || content[n - 1] == Char('/')) return String();
  std::vector<String> missed;  // the spellings already searched in vain
  for (size_t at = content.find(Char('<'), tail); at != View::npos;
       at = content.find(Char('<'), at + 1)) {
    const View tag_name = content.substr(at + 1, name.size());
    if (tag_name.size() != name.size() || !EqualIgnoringCase(tag_name, name)) continue;
    const size_t name_end = at + 1 + name.size();
    if (name_end < n && content[name_end] != Char(' ')) continue;
    if (at + 1 < n && content[at + 1] == Char('/')) continue;  // a closing tag
    String closing_text(1, Char('/'));
    closing_text.append(tag_name);
    if (std::find(missed.begin(), missed.end(), closing_text) != missed.end()) continue;
    const size_t closing = content.find(closing_text);
    if (closing == View::npos) {
      missed.push_back(std::move(closing_text));
      continue;
    }
    // The content of a tag without ">": from the start to before the
    // character in front of its closing text, or all of it.
    return closing == 0 ? String(content) : String(content.substr(0, closing - 1));
  }
  return String();
}

}  // namespace

template <class Char>
std::basic_string<Char> ContentWithin(const BasicWebParser<Char>& page,
                                      const BasicElement<Char>& outer,
                                      std::basic_string_view<Char> name) {
  using View = std::basic_string_view<Char>;
  const View text = page.PageData;
  if (!PointsInto(outer.Name, text)) {
    auto scanned = BasicWebParser<Char>::Create();
    scanned->LoadFromString(outer.GetContent(text));
    const Char any[] = {Char('N'), Char('U'), Char('L'), Char('L')};
    const auto* inner = scanned->GetElement(name, View(any, 4));
    return inner == nullptr ? std::basic_string<Char>() : inner->GetContent(scanned->PageData);
  }
  const Range range = ContentRange(outer, text.size());
  const View content = text.substr(range.begin, range.end - range.begin);
  const size_t last_gt = content.rfind(Char('>'));
  const size_t tail = last_gt == View::npos ? 0 : last_gt + 1;
  // The elements inside come after `outer` in the list, unless its tag has
  // no ">": its content then starts at the page's start, before it.
  size_t first = static_cast<size_t>(&outer - page.Elements.data()) + 1;
  while (first > 0 && PointsInto(page.Elements[first - 1].Name, text) &&
         OpenOf(page.Elements[first - 1], text) >= range.begin) {
    --first;
  }
  bool found = false;
  auto within = FirstWhole(page, first, range, range.begin + tail, name, found);
  if (found) return within;
  return FirstInTail(content, tail, name);
}

template std::basic_string<char16_t> ContentWithin(const BasicWebParser<char16_t>&,
                                                   const BasicElement<char16_t>&,
                                                   std::basic_string_view<char16_t>);
template std::basic_string<char> ContentWithin(const BasicWebParser<char>&,
                                               const BasicElement<char>&,
                                               std::basic_string_view<char>);

}  // namespace kelvara
