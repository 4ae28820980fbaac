// Feeds arbitrary bytes through the page scanner and every query, and checks
// the fast closing search against the plain rule; a page that is bytes
// (every character below U+0100) is also scanned as bytes, which must give
// the same elements and query results.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>

#include "fuzz_check.h"
#include "scan/web_parser.h"
#include "support/plain_scan.h"

namespace {

using kelvara::Text;

using kelvara::fuzzing::Check;

// Draws at most max_length bytes, one character each, then a bool that decides on widening. The
// order of draws fixes how a saved input decodes, so moving or adding one changes what that input
// tests.
Text ConsumeText(FuzzedDataProvider& data, size_t max_length) {
  const std::string bytes = data.ConsumeRandomLengthString(max_length);
  Text text = kelvara::TextFromBytes(bytes);
  // Now and then wide characters, so LowerText's table is reached.
  if (data.ConsumeBool()) {
    for (char16_t& c : text) {
      // Bytes 0xC0 to 0xFF become U+1BC0 to U+24DB, so a single one keeps the input out of the
      // byte comparison further down.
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
  // Reaches both sides of the valid range: with two matches, 1 gives the second one's content,
  // while -1 and 2 must both give empty text.
  const int32_t index = data.ConsumeIntegralInRange<int32_t>(-2, 8);
  const Text attribute = ConsumeText(data, 8);
  const Text page = ConsumeText(data, 1 << 16);

  auto parser = kelvara::TWebParser::Create();
  parser->LoadFromString(page);

  const auto reference = kelvara::testing::PlainScan(page);
  // Must hold before the loop, which indexes the parser's elements by the reference's count.
  Check(reference.size() == parser->Elements.size());
  for (size_t i = 0; i < reference.size(); ++i) {
    const kelvara::TElement& e = parser->Elements[i];
    // ContentStart counts from 1, and a size of -1 is allowed.
    Check(e.ContentStart >= 1 && e.ContentSize >= -1);
    Check(reference[i] == std::make_tuple(e.Name, e.Parameters, e.ContentStart, e.ContentSize));
    // Both results are dropped: the calls only have to survive whatever element the scan produced.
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
    // The next element is the neighbour in the whole list, whether or not it matches the query,
    // and the last one has none.
    Check(next == (first == &parser->Elements.back() ? nullptr : first + 1));
  }

  const auto is_byte = [](const Text& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
  };
  // A character above 0xFF has no single byte, so all four texts must fit before the two scans can
  // be compared.
  if (!is_byte(page) || !is_byte(name) || !is_byte(parameters) || !is_byte(attribute)) return 0;
  using kelvara::BytesFromText;
  using kelvara::TextFromBytes;
  auto byte_parser = kelvara::ByteWebParser::Create();
  byte_parser->LoadFromString(BytesFromText(page));
  Check(byte_parser->Elements.size() == parser->Elements.size());
  for (size_t i = 0; i < byte_parser->Elements.size(); ++i) {
    const kelvara::ByteElement& b = byte_parser->Elements[i];
    const kelvara::TElement& e = parser->Elements[i];
    Check(TextFromBytes(b.Name) == e.Name && TextFromBytes(b.Parameters) == e.Parameters);
    Check(b.ContentStart == e.ContentStart && b.ContentSize == e.ContentSize);
    Check(TextFromBytes(b.GetParameter(BytesFromText(attribute))) == e.GetParameter(attribute));
  }
  Check(TextFromBytes(byte_parser->GetElementContent(BytesFromText(name), BytesFromText(parameters),
                                                     index)) == content);
  // The count is enough here, as the elements themselves were compared one by one above.
  Check(byte_parser->GetElements(BytesFromText(name), BytesFromText(parameters)).size() ==
        matches.size());
  return 0;
}
