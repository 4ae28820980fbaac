#ifndef KELVARA_SCAN_WEB_PARSER_H_
#define KELVARA_SCAN_WEB_PARSER_H_

#include <memory>
#include <vector>

#include "io/stream.h"
#include "base/text.h"
#include "scan/element.h"

namespace kelvara {

// Holds the text of a page (or a piece of one) and its flat list of
// elements: one for every opening tag whose "/" + name occurs further on.
// No tree, no entities, no comments: substring searches only.
//
// The elements point into the page text they were scanned from. A load
// that replaces or grows the page text keeps the earlier text aside, so the
// records stay valid until Clear or until the parser is discarded; the
// element list itself is reused from parser to parser.
class TWebParser {
 public:
  static std::unique_ptr<TWebParser> Create();
  ~TWebParser();
  TWebParser(const TWebParser&) = delete;
  TWebParser& operator=(const TWebParser&) = delete;

  // LoadFromHTML, then ParseElements.
  void LoadFromURL(TextView url);
  // The page text becomes `text` (taken over, not copied), then
  // ParseElements; earlier elements stay.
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
  std::vector<const TElement*> GetElements(TextView name, TextView parameters) const;
  const TElement* GetElement(TextView name, TextView parameters) const;
  // The record after `element` (the very object) in the list, or none.
  const TElement* GetNextElement(const TElement* element) const;

  std::unique_ptr<TStream> Stream;
  Text PageData;
  std::vector<TElement> Elements;

 private:
  TWebParser();
  void ReadResource(TextView url, Text& into);
  // Moves the page text aside if elements point into it.
  void KeepPageAside();

  std::vector<std::unique_ptr<Text>> earlier_pages_;
  size_t page_elements_ = 0;  // how many elements at the end point into PageData
};

}  // namespace kelvara

#endif  // KELVARA_SCAN_WEB_PARSER_H_
