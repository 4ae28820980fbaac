#ifndef KELVARA_SCAN_TAG_SCAN_H_
#define KELVARA_SCAN_TAG_SCAN_H_

// The scan behind TWebParser::ParseElements, in two passes: first every
// candidate tag of the page, then the closing text ("/" + name) of all of
// them in one sweep over the page's slashes, so that tags which never close
// (<br>, <img>, <meta>) do not each read on to the end of the page.

#include <cstdint>
#include <vector>

#include "runtime/text.h"

namespace kelvara {

// An opening tag: positions count from 1, as in the page text.
struct TagSpan {
  int32_t open;         // the "<"
  int32_t close;        // the first ">" after it; 0 when there is none
  int32_t name_length;  // the name starts right after the "<"
  int32_t closing = 0;  // the first "/" + name at or after the search start; 0 if none
};

// The 0-based index of the first `c` in `text` from `from` on, or its size.
size_t FindChar(TextView text, char16_t c, size_t from);

// Every opening tag of the page in order: closing tags ("</x>") and tags
// that close themselves ("<x/>") are left out. `closing` is not set.
std::vector<TagSpan> FindOpeningTags(TextView page);

// Sets `closing` of every tag: the first "/" + name at or after the character
// after its ">" (from the first character of the page when it has no ">").
void FindClosings(TextView page, std::vector<TagSpan>& tags);

}  // namespace kelvara

#endif  // KELVARA_SCAN_TAG_SCAN_H_
