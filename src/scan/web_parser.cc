#include "scan/web_parser.h"

#include <algorithm>

#include "io/stream_factory.h"
#include "scan/tag_scan.h"

namespace kelvara {
namespace {

// The match rule of the queries: the name without regard to case, and the
// whole attribute text likewise, unless `parameters` is exactly "NULL".
bool ElementMatches(const TElement& element, TextView name, TextView parameters) {
  // Most names differ in length: that is told apart without a call.
  return element.Name.size() == name.size() && EqualIgnoringCase(element.Name, name) &&
         (parameters == u"NULL" || EqualIgnoringCase(element.Parameters, parameters));
}

// The element of an opening tag whose closing text was found.
TElement ElementOf(TextView page, const TagSpan& tag) {
  const auto open = static_cast<size_t>(tag.open);
  const auto name_end = static_cast<size_t>(tag.name_end);
  const auto close = static_cast<size_t>(tag.close);
  // The parameters follow the name and the one character after it.
  const size_t parameters = std::min(name_end + 1, close);
  const bool has_close = close < page.size();
  // Positions count from 1 in the record; a tag without ">" counts as one
  // whose ">" stands at 0.
  const int32_t gt = has_close ? tag.close + 1 : 0;
  return TElement::Create(page.substr(open + 1, name_end - open - 1),
                          page.substr(parameters, close - parameters), gt + 1,
                          tag.closing + 1 - gt - 2);
}

// Element lists of discarded parsers, kept for the next ones so that a run
// does not grow a list anew for every page.
constexpr size_t kSpareLists = 4;
constexpr size_t kLargestSpare = size_t{1} << 16;
thread_local std::vector<std::vector<TElement>> spare_lists;

}  // namespace

std::unique_ptr<TWebParser> TWebParser::Create() {
  return std::unique_ptr<TWebParser>(new TWebParser());
}

TWebParser::TWebParser() {
  if (spare_lists.empty()) return;
  Elements = std::move(spare_lists.back());
  spare_lists.pop_back();
}

TWebParser::~TWebParser() {
  if (spare_lists.size() >= kSpareLists || Elements.capacity() > kLargestSpare) return;
  Elements.clear();
  spare_lists.push_back(std::move(Elements));
}

void TWebParser::LoadFromURL(TextView url) {
  LoadFromHTML(url);
  ParseElements();
}

void TWebParser::LoadFromString(Text text) {
  KeepPageAside();
  PageData = std::move(text);
  ParseElements();
}

void TWebParser::Clear() {
  Elements.clear();
  PageData.clear();
  earlier_pages_.clear();
  page_elements_ = 0;
}

void TWebParser::LoadFromHTML(TextView url) {
  if (page_elements_ > 0) {
    KeepPageAside();
    PageData = *earlier_pages_.back();
  }
  ReadResource(url, PageData);
}

Text TWebParser::ReturnHTML(TextView url) {
  Text text;
  ReadResource(url, text);
  return text;
}

void TWebParser::ReadResource(TextView url, Text& into) {
  Stream = OpenResourceForReading(url);
  if (!Stream) return;
  do {
    into += Stream->ReadLine();
  } while (!Stream->Eof());
  Stream->Close();
}

void TWebParser::KeepPageAside() {
  if (page_elements_ == 0) return;
  const char16_t* before = PageData.data();
  earlier_pages_.push_back(std::make_unique<Text>(std::move(PageData)));
  PageData = Text();
  // A short text may live inside the string object itself and so move.
  const char16_t* after = earlier_pages_.back()->data();
  if (after != before) {
    const auto moved = [&](TextView view) {
      return TextView(after + (view.data() - before), view.size());
    };
    for (size_t i = Elements.size() - page_elements_; i < Elements.size(); ++i) {
      Elements[i].Name = moved(Elements[i].Name);
      Elements[i].Parameters = moved(Elements[i].Parameters);
    }
  }
  page_elements_ = 0;
}

void TWebParser::ParseElements() {
  thread_local TagScanner scanner;
  const TextView page = PageData;
  const size_t before = Elements.size();
  for (const TagSpan& tag : scanner.Scan(page)) {
    if (tag.closing >= 0) Elements.push_back(ElementOf(page, tag));
  }
  page_elements_ += Elements.size() - before;
}

Text TWebParser::GetElementContent(TextView name, TextView parameters, int32_t index) const {
  int32_t count = 0;
  for (const TElement& element : Elements) {
    if (!ElementMatches(element, name, parameters)) continue;
    if (count == index) return element.GetContent(PageData);
    ++count;
  }
  return Text();
}

std::vector<const TElement*> TWebParser::GetElements(TextView name, TextView parameters) const {
  std::vector<const TElement*> found;
  for (const TElement& element : Elements) {
    if (ElementMatches(element, name, parameters)) found.push_back(&element);
  }
  return found;
}

const TElement* TWebParser::GetElement(TextView name, TextView parameters) const {
  for (const TElement& element : Elements) {
    if (ElementMatches(element, name, parameters)) return &element;
  }
  return nullptr;
}

const TElement* TWebParser::GetNextElement(const TElement* element) const {
  for (size_t i = 0; i + 1 < Elements.size(); ++i) {
    if (&Elements[i] == element) return &Elements[i + 1];
  }
  return nullptr;
}

}  // namespace kelvara
