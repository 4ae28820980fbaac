#include "scan/web_parser.h"

#include "runtime/stream_factory.h"
#include "scan/tag_scan.h"

namespace kelvara {
namespace {

// The match rule of the queries: the name without regard to case, and the
// whole attribute text likewise, unless `parameters` is exactly "NULL".
bool ElementMatches(const TElement& element, TextView name, TextView parameters) {
  return EqualIgnoringCase(element.Name, name) &&
         (parameters == u"NULL" || EqualIgnoringCase(element.Parameters, parameters));
}

}  // namespace

std::unique_ptr<TWebParser> TWebParser::Create() {
  return std::unique_ptr<TWebParser>(new TWebParser());
}

void TWebParser::LoadFromURL(TextView url) {
  LoadFromHTML(url);
  ParseElements();
}

void TWebParser::LoadFromString(Text text) {
  PageData = std::move(text);
  ParseElements();
}

void TWebParser::Clear() {
  Elements.clear();
  PageData.clear();
}

void TWebParser::LoadFromHTML(TextView url) { ReadResource(url, PageData); }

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

void TWebParser::ParseElements() {
  const TextView page = PageData;
  std::vector<TagSpan> tags = FindOpeningTags(page);
  FindClosings(page, tags);
  for (const TagSpan& tag : tags) {
    if (tag.closing == 0) continue;
    // The tag text runs from after the "<" to before the ">" (or the end).
    const size_t text_end = tag.close == 0 ? page.size() : static_cast<size_t>(tag.close - 1);
    const size_t name_begin = static_cast<size_t>(tag.open);
    const size_t name_end = name_begin + static_cast<size_t>(tag.name_length);
    const size_t parameters_begin = name_end + 1;
    Text parameters;
    if (parameters_begin < text_end) {
      parameters = Text(page.substr(parameters_begin, text_end - parameters_begin));
    }
    Elements.push_back(TElement::Create(Text(page.substr(name_begin, name_end - name_begin)),
                                        std::move(parameters), tag.close + 1,
                                        tag.closing - tag.close - 2));
  }
}

Text TWebParser::GetElementContent(TextView name, TextView parameters, int32_t index) const {
  int32_t count = 0;
  for (const auto& element : Elements) {
    if (!ElementMatches(*element, name, parameters)) continue;
    if (count == index) return element->GetContent(PageData);
    ++count;
  }
  return Text();
}

TList<TElement> TWebParser::GetElements(TextView name, TextView parameters) const {
  TList<TElement> found;
  for (const auto& element : Elements) {
    if (ElementMatches(*element, name, parameters)) found.push_back(element);
  }
  return found;
}

std::shared_ptr<TElement> TWebParser::GetElement(TextView name, TextView parameters) const {
  for (const auto& element : Elements) {
    if (ElementMatches(*element, name, parameters)) return element;
  }
  return nullptr;
}

std::shared_ptr<TElement> TWebParser::GetNextElement(const TElement* element) const {
  for (size_t i = 0; i + 1 < Elements.size(); ++i) {
    if (Elements[i].get() == element) return Elements[i + 1];
  }
  return nullptr;
}

}  // namespace kelvara
