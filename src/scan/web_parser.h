#ifndef KELVARA_SCAN_WEB_PARSER_H_
#define KELVARA_SCAN_WEB_PARSER_H_

#include <memory>

#include "runtime/list.h"
#include "runtime/stream.h"
#include "runtime/text.h"
#include "scan/element.h"

namespace kelvara {

// Holds the text of a page (or a piece of one) and its flat list of
// elements: one for every opening tag whose "/" + name occurs further on.
// No tree, no entities, no comments: substring searches only.
class TWebParser {
 public:
  static std::unique_ptr<TWebParser> Create();

  // LoadFromHTML, then ParseElements.
  void LoadFromURL(TextView url);
  // The page text becomes `text`, then ParseElements; earlier elements stay.
  void LoadFromString(Text text);
  void Clear();
  // Appends the resource's lines to the page text, with nothing between
  // them. A resource that cannot be opened adds nothing.
  void LoadFromHTML(TextView url);
  // The resource's lines joined the same way; the page is not touched.
  Text ReturnHTML(TextView url);
  // Scans the whole page text and appends the elements found.
  void ParseElements();

  // The content of matching element number `index` (from 0), or empty.
  Text GetElementContent(TextView name, TextView parameters, int32_t index) const;
  TList<TElement> GetElements(TextView name, TextView parameters) const;
  std::shared_ptr<TElement> GetElement(TextView name, TextView parameters) const;
  // The record after `element` (the very object) in the list, or none.
  std::shared_ptr<TElement> GetNextElement(const TElement* element) const;

  std::unique_ptr<TStream> Stream;
  Text PageData;
  TList<TElement> Elements;

 private:
  TWebParser() = default;
  void ReadResource(TextView url, Text& into);
};

}  // namespace kelvara

#endif  // KELVARA_SCAN_WEB_PARSER_H_
