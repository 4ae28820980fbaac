#include "scan/element.h"

namespace kelvara {

std::shared_ptr<TElement> TElement::Create(Text name, Text parameters,
                                           int32_t content_start, int32_t content_size) {
  auto element = std::make_shared<TElement>();
  element->Name = std::move(name);
  element->Parameters = std::move(parameters);
  element->ContentStart = content_start;
  element->ContentSize = content_size;
  return element;
}

Text TElement::GetContent(TextView page) const {
  return SubText(page, ContentStart, ContentSize);
}

Text TElement::GetParameter(TextView name) const {
  const Text pattern = u" " + Text(name) + u"=\"";
  const Text lower = LowerText(Parameters);
  const int32_t at = FindText(lower, pattern, 1);
  const int32_t start = at + static_cast<int32_t>(pattern.size());
  const int32_t end = FindText(lower, u"\"", start);
  return SubText(Parameters, start, end - start);
}

}  // namespace kelvara
