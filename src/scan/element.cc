#include "scan/element.h"

namespace kelvara {
namespace {

// The 0-based index of the first `pattern` in LowerText(`text`) from `from`
// on, or the text's size; `pattern` itself is not lowered.
template <class Char>
size_t FindInLowered(std::basic_string_view<Char> text, std::basic_string_view<Char> pattern,
                     size_t from) {
  for (size_t i = from; i + pattern.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < pattern.size() && LowerChar(CharOf(text[i + k])) == CharOf(pattern[k])) ++k;
    if (k == pattern.size()) return i;
  }
  return text.size();
}

}  // namespace

template <class Char>
typename BasicElement<Char>::String BasicElement<Char>::GetContent(View page) const {
  return SubText(page, ContentStart, ContentSize);
}

template <class Char>
typename BasicElement<Char>::String BasicElement<Char>::GetParameter(View name) const {
  // Where the pattern " name=\"" is missing, the value is read as if it
  // stood in front of the text: from length(name) + 2 (0-based) on.
  const size_t pattern_size = name.size() + 3;
  String pattern(1, Char(' '));
  pattern.append(name);
  pattern.push_back(Char('='));
  pattern.push_back(Char('"'));
  const size_t at = FindInLowered<Char>(Parameters, pattern, 0);
  const size_t start = at < Parameters.size() ? at + pattern_size : pattern_size - 1;
  if (start >= Parameters.size()) return String();
  return String(Parameters.substr(start, Parameters.find(Char('"'), start) - start));
}

template class BasicElement<char16_t>;
template class BasicElement<char>;

}  // namespace kelvara
