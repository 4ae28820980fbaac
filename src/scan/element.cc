#include "scan/element.h"

namespace kelvara {
namespace {

// The 0-based index of the first `pattern` in LowerText(`text`) from `from`
// on, or the text's size; `pattern` itself is not lowered.
size_t FindInLowered(TextView text, TextView pattern, size_t from) {
  for (size_t i = from; i + pattern.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < pattern.size() && LowerChar(text[i + k]) == pattern[k]) ++k;
    if (k == pattern.size()) return i;
  }
  return text.size();
}

}  // namespace

Text TElement::GetContent(TextView page) const {
  return SubText(page, ContentStart, ContentSize);
}

Text TElement::GetParameter(TextView name) const {
  // Where the pattern " name=\"" is missing, the value is read as if it
  // stood in front of the text: from length(name) + 2 (0-based) on.
  const size_t pattern_size = name.size() + 3;
  Text pattern(u" ");
  pattern.append(name).append(u"=\"");
  const size_t at = FindInLowered(Parameters, pattern, 0);
  const size_t start = at < Parameters.size() ? at + pattern_size : pattern_size - 1;
  if (start >= Parameters.size()) return Text();
  const size_t end = FindInLowered(Parameters, u"\"", start);
  return Text(Parameters.substr(start, end - start));
}

}  // namespace kelvara
