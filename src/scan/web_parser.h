#ifndef KELVARA_SCAN_WEB_PARSER_H_
#define KELVARA_SCAN_WEB_PARSER_H_

#include <memory>
#include <vector>

#include "base/text.h"
#include "io/stream.h"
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
//
// The page is 16-bit text (TWebParser), or a page's bytes held as they
// came, one byte per character (ByteWebParser), with the same elements and
// query results: the run reads its pages that way, without widening them.
//
// Threads: one parser is used by one thread at a time; parsers on different
// threads share nothing but a pool of spare element lists and scanner
// tables, which is locked: a parser takes its list from the pool when it is
// made and gives it back when it is discarded, and a scan borrows a
// scanner for its length.
template <class Char>
class BasicWebParser {
 public:
  using View = std::basic_string_view<Char>;
  using String = std::basic_string<Char>;
  using Element = BasicElement<Char>;

  static std::unique_ptr<BasicWebParser> Create();
  ~BasicWebParser();
  BasicWebParser(const BasicWebParser&) = delete;
  BasicWebParser& operator=(const BasicWebParser&) = delete;

  // LoadFromHTML, then ParseElements.
  void LoadFromURL(TextView url);
  // The page text becomes `text` (taken over, not copied), then
  // ParseElements; earlier elements stay.
  void LoadFromString(String text);
  void Clear();
  // Appends the resource's lines to the page text, with nothing between
  // them. A resource that cannot be opened adds nothing.
  void LoadFromHTML(TextView url);
  // The resource's lines joined the same way; the page is not touched.
  String ReturnHTML(TextView url);
  // Scans the whole page text and appends the elements found.
  void ParseElements();

  // The content of matching element number `index` (from 0), or empty.
  String GetElementContent(View name, View parameters, int32_t index) const;
  std::vector<const Element*> GetElements(View name, View parameters) const;
  const Element* GetElement(View name, View parameters) const;
  // The record after `element` (the very object) in the list, or none.
  const Element* GetNextElement(const Element* element) const;

  std::unique_ptr<TStream> Stream;
  String PageData;
  std::vector<Element> Elements;

 private:
  BasicWebParser();
  void ReadResource(TextView url, String& into);
  // Moves the page text aside if elements point into it.
  void KeepPageAside();

  std::vector<std::unique_ptr<String>> earlier_pages_;
  size_t page_elements_ = 0;  // how many elements at the end point into PageData
};

using TWebParser = BasicWebParser<char16_t>;
using ByteWebParser = BasicWebParser<char>;

}  // namespace kelvara

#endif  // KELVARA_SCAN_WEB_PARSER_H_
