#ifndef KELVARA_SCAN_ELEMENT_H_
#define KELVARA_SCAN_ELEMENT_H_

#include <cstdint>
#include <memory>

#include "runtime/text.h"

namespace kelvara {

// One element the page scanner found: its tag name and raw attribute text,
// and where its content stands in the page text it was scanned from.
// Records are shared, never copied: queries hand out the parser's own.
class TElement {
 public:
  static std::shared_ptr<TElement> Create(Text name, Text parameters,
                                          int32_t content_start, int32_t content_size);

  // The content, taken from `page`: the text the element was scanned from.
  Text GetContent(TextView page) const;
  // The value of the attribute `name` (written in lower case). The first
  // attribute has no space in front, so it is read as if the parameters
  // began with it: an absent attribute may yield other characters.
  Text GetParameter(TextView name) const;

  Text Name;
  Text Parameters;
  int32_t ContentStart = 0;  // at least 1 for every scanned element
  int32_t ContentSize = 0;   // -1: the content runs to the end of the page
};

}  // namespace kelvara

#endif  // KELVARA_SCAN_ELEMENT_H_
