#include "scan/web_parser.h"

#include <algorithm>
#include <mutex>

#include "io/stream_factory.h"
#include "scan/tag_scan.h"

namespace kelvara {
namespace {

template <class Char>
bool IsNullMarker(std::basic_string_view<Char> parameters) {
  return parameters.size() == 4 && parameters[0] == Char('N') && parameters[1] == Char('U') &&
         parameters[2] == Char('L') && parameters[3] == Char('L');
}

// The match rule of the queries: the name without regard to case, and the
// whole attribute text likewise, unless `parameters` is exactly "NULL".
template <class Char>
bool ElementMatches(const BasicElement<Char>& element, std::basic_string_view<Char> name,
                    std::basic_string_view<Char> parameters) {
  // Most names differ in length: that is told apart without a call.
  return element.Name.size() == name.size() && EqualIgnoringCase(element.Name, name) &&
         (IsNullMarker(parameters) || EqualIgnoringCase(element.Parameters, parameters));
}

// The element of an opening tag whose closing text was found.
template <class Char>
BasicElement<Char> ElementOf(std::basic_string_view<Char> page, const TagSpan& tag) {
  const auto open = static_cast<size_t>(tag.open);
  const auto name_end = static_cast<size_t>(tag.name_end);
  const auto close = static_cast<size_t>(tag.close);
  // The parameters follow the name and the one character after it.
  const size_t parameters = std::min(name_end + 1, close);
  const bool has_close = close < page.size();
  // Positions count from 1 in the record; a tag without ">" counts as one
  // whose ">" stands at 0.
  const int32_t gt = has_close ? tag.close + 1 : 0;
  // The scan keeps open < name_end <= close <= size: no bounds to check.
  const Char* text = page.data();
  return BasicElement<Char>::Create(
      std::basic_string_view<Char>(text + open + 1, name_end - open - 1),
      std::basic_string_view<Char>(text + parameters, close - parameters), gt + 1,
      tag.closing + 1 - gt - 2);
}

// What a scan grows, kept between pages so that a run does not grow it anew
// for every page: element lists of discarded parsers and the scanners'
// tables. The pool is shared by the threads that scan, under a lock: an
// object per thread would be freed at the thread's end, which the Windows
// runtime's thread-local storage does not do safely.
template <class T>
class SparePool {
 public:
  T Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.empty()) return T();
    T spare = std::move(spares_.back());
    spares_.pop_back();
    return spare;
  }

  void Give(T spare) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.size() < kKept) spares_.push_back(std::move(spare));
  }

 private:
  static constexpr size_t kKept = 8;  // more than the threads that scan
  std::mutex mutex_;
  std::vector<T> spares_;
};

template <class T>
SparePool<T>& Spares() {
  static SparePool<T> pool;
  return pool;
}

// An element list larger than this is not kept: one large page does not
// hold its memory for the rest of the run.
constexpr size_t kLargestSpare = size_t{1} << 16;

// A line of a resource in the parser's own text.
std::string InParserText(Text line, std::string*) { return BytesFromText(line); }
Text InParserText(Text line, Text*) { return line; }

}  // namespace

template <class Char>
std::unique_ptr<BasicWebParser<Char>> BasicWebParser<Char>::Create() {
  return std::unique_ptr<BasicWebParser>(new BasicWebParser());
}

template <class Char>
BasicWebParser<Char>::BasicWebParser() {
  Elements = Spares<std::vector<Element>>().Take();
}

template <class Char>
BasicWebParser<Char>::~BasicWebParser() {
  if (Elements.capacity() > kLargestSpare) return;
  Elements.clear();
  Spares<std::vector<Element>>().Give(std::move(Elements));
}

template <class Char>
void BasicWebParser<Char>::LoadFromURL(TextView url) {
  LoadFromHTML(url);
  ParseElements();
}

template <class Char>
void BasicWebParser<Char>::LoadFromString(String text) {
  KeepPageAside();
  PageData = std::move(text);
  ParseElements();
}

template <class Char>
void BasicWebParser<Char>::Clear() {
  Elements.clear();
  PageData.clear();
  earlier_pages_.clear();
  page_elements_ = 0;
}

template <class Char>
void BasicWebParser<Char>::LoadFromHTML(TextView url) {
  if (page_elements_ > 0) {
    KeepPageAside();
    PageData = *earlier_pages_.back();
  }
  ReadResource(url, PageData);
}

template <class Char>
typename BasicWebParser<Char>::String BasicWebParser<Char>::ReturnHTML(TextView url) {
  String text;
  ReadResource(url, text);
  return text;
}

template <class Char>
void BasicWebParser<Char>::ReadResource(TextView url, String& into) {
  Stream = OpenResourceForReading(url);
  if (!Stream) return;
  do {
    into += InParserText(Stream->ReadLine(), &into);
  } while (!Stream->Eof());
  Stream->Close();
}

template <class Char>
void BasicWebParser<Char>::KeepPageAside() {
  if (page_elements_ == 0) return;
  const Char* before = PageData.data();
  earlier_pages_.push_back(std::make_unique<String>(std::move(PageData)));
  PageData = String();
  // A short text may live inside the string object itself and so move.
  const Char* after = earlier_pages_.back()->data();
  if (after != before) {
    const auto moved = [&](View view) { return View(after + (view.data() - before), view.size()); };
    for (size_t i = Elements.size() - page_elements_; i < Elements.size(); ++i) {
      Elements[i].Name = moved(Elements[i].Name);
      Elements[i].Parameters = moved(Elements[i].Parameters);
    }
  }
  page_elements_ = 0;
}

template <class Char>
void BasicWebParser<Char>::ParseElements() {
  TagScanner scanner = Spares<TagScanner>().Take();
  const View page = PageData;
  const size_t before = Elements.size();
  for (const TagSpan& tag : scanner.Scan(page)) {
    if (tag.closing >= 0) Elements.push_back(ElementOf(page, tag));
  }
  page_elements_ += Elements.size() - before;
  Spares<TagScanner>().Give(std::move(scanner));
}

template <class Char>
typename BasicWebParser<Char>::String BasicWebParser<Char>::GetElementContent(View name,
                                                                              View parameters,
                                                                              int32_t index) const {
  int32_t count = 0;
  for (const Element& element : Elements) {
    if (!ElementMatches(element, name, parameters)) continue;
    if (count == index) return element.GetContent(PageData);
    ++count;
  }
  return String();
}

template <class Char>
std::vector<const BasicElement<Char>*> BasicWebParser<Char>::GetElements(View name,
                                                                         View parameters) const {
  std::vector<const Element*> found;
  for (const Element& element : Elements) {
    if (ElementMatches(element, name, parameters)) found.push_back(&element);
  }
  return found;
}

template <class Char>
const BasicElement<Char>* BasicWebParser<Char>::GetElement(View name, View parameters) const {
  for (const Element& element : Elements) {
    if (ElementMatches(element, name, parameters)) return &element;
  }
  return nullptr;
}

template <class Char>
const BasicElement<Char>* BasicWebParser<Char>::GetNextElement(const Element* element) const {
  for (size_t i = 0; i + 1 < Elements.size(); ++i) {
    if (&Elements[i] == element) return &Elements[i + 1];
  }
  return nullptr;
}

template class BasicWebParser<char16_t>;
template class BasicWebParser<char>;

}  // namespace kelvara
