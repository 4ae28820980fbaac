#ifndef KELVARA_SCAN_ELEMENT_H_
#define KELVARA_SCAN_ELEMENT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"

namespace kelvara {

// One element the page scanner found: its tag name and raw attribute text,
// and where its content stands in the page text it was scanned from.
// Name and Parameters point into that page text, which the parser keeps
// while it holds the record; queries hand out the parser's own records.
// The page is 16-bit text (TElement) or a page's bytes, one byte per
// character (ByteElement).
template <class Char>
class BasicElement {
 public:
  using View = std::basic_string_view<Char>;
  using String = std::basic_string<Char>;

  // A record over texts that the caller keeps alive as long as the record.
  static BasicElement Create(View name, View parameters, int32_t content_start,
                             int32_t content_size) {
    return BasicElement{name, parameters, content_start, content_size};
  }

  // The content, taken from `page`: the text the element was scanned from.
  String GetContent(View page) const;
  // The value of the attribute `name` (written in lower case). The first
  // attribute has no space in front, so it is read as if the parameters
  // began with it: an absent attribute may yield other characters.
  String GetParameter(View name) const;

  View Name;
  View Parameters;
  int32_t ContentStart = 0;  // at least 1 for every scanned element
  int32_t ContentSize = 0;   // -1: the content runs to the end of the page
};

using TElement = BasicElement<char16_t>;
using ByteElement = BasicElement<char>;

}  // namespace kelvara

#endif  // KELVARA_SCAN_ELEMENT_H_
