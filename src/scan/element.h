#ifndef KELVARA_SCAN_ELEMENT_H_
#define KELVARA_SCAN_ELEMENT_H_

#include <cstdint>

#include "base/text.h"

namespace kelvara {

// One element the page scanner found: its tag name and raw attribute text,
// and where its content stands in the page text it was scanned from.
// Name and Parameters point into that page text, which the parser keeps
// while it holds the record; queries hand out the parser's own records.
class TElement {
 public:
  // A record over texts that the caller keeps alive as long as the record.
  static TElement Create(TextView name, TextView parameters, int32_t content_start,
                         int32_t content_size) {
    return TElement{name, parameters, content_start, content_size};
  }

  // The content, taken from `page`: the text the element was scanned from.
  Text GetContent(TextView page) const;
  // The value of the attribute `name` (written in lower case). The first
  // attribute has no space in front, so it is read as if the parameters
  // began with it: an absent attribute may yield other characters.
  Text GetParameter(TextView name) const;

  TextView Name;
  TextView Parameters;
  int32_t ContentStart = 0;  // at least 1 for every scanned element
  int32_t ContentSize = 0;   // -1: the content runs to the end of the page
};

}  // namespace kelvara

#endif  // KELVARA_SCAN_ELEMENT_H_
