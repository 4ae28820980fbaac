// Feeds arbitrary bytes through the page scanner and every query, and checks
// the fast closing search against the plain rule.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "scan/web_parser.h"
#include "support/plain_scan.h"

namespace {

using kelvara::Text;

void Check(bool condition) {
  if (!condition) std::abort();
}

Text ConsumeText(FuzzedDataProvider& data, size_t max_length) {
  const std::string bytes = data.ConsumeRandomLengthString(max_length);
  Text text = kelvara::TextFromBytes(bytes);
  // Now and then wide characters, so LowerText's table is reached.
  if (data.ConsumeBool()) {
    for (char16_t& c : text) {
      if (c >= 0xC0) c = static_cast<char16_t>(c * 37);
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const Text name = ConsumeText(data, 12);
  const Text parameters = data.ConsumeBool() ? Text(u"NULL") : ConsumeText(data, 24);
  const int32_t index = data.ConsumeIntegralInRange<int32_t>(-2, 8);
  const Text attribute = ConsumeText(data, 8);
  const Text page = ConsumeText(data, 1 << 16);

  auto parser = kelvara::TWebParser::Create();
  parser->LoadFromString(page);

  const auto reference = kelvara::testing::PlainScan(page);
  Check(reference.size() == parser->Elements.size());
  for (size_t i = 0; i < reference.size(); ++i) {
    const kelvara::TElement& e = parser->Elements[i];
    Check(e.ContentStart >= 1 && e.ContentSize >= -1);
    Check(reference[i] == std::make_tuple(e.Name, e.Parameters, e.ContentStart, e.ContentSize));
    e.GetContent(page);
    e.GetParameter(attribute);
  }

  const auto matches = parser->GetElements(name, parameters);
  const Text content = parser->GetElementContent(name, parameters, index);
  if (index >= 0 && static_cast<size_t>(index) < matches.size()) {
    Check(content == matches[static_cast<size_t>(index)]->GetContent(parser->PageData));
  } else {
    Check(content.empty());
  }
  const auto first = parser->GetElement(name, parameters);
  Check(matches.empty() ? first == nullptr : first == matches.front());
  if (first) {
    const auto next = parser->GetNextElement(first);
    Check(next == (first == &parser->Elements.back() ? nullptr : first + 1));
  }
  return 0;
}
