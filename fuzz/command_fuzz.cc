// Reads a command record from arbitrary page bytes (one character per byte,
// as pages arrive) and checks every field against a plain reading of the
// field rules over the plain scan: the 2009 rules, or today's when the page
// holds one of today's markers.

#include <cstdlib>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/command.h"
#include "commands/wiki.h"
#include "fuzz_check.h"
#include "support/plain_scan.h"

namespace {

using kelvara::Text;
using kelvara::TextView;
using kelvara::testing::PlainElement;
using kelvara::testing::PlainScan;

using kelvara::fuzzing::Check;
using kelvara::fuzzing::SilenceStandardOutput;

// A page scanned the plain way, asked by the rules of the element queries.
class PlainPage {
 public:
  // The scan reads the member, since the parameter has been moved from by then. Members are
  // initialised in declaration order, so text_ must stay declared before elements_.
  explicit PlainPage(Text text) : text_(std::move(text)), elements_(PlainScan(text_)) {}

  // The parameters are compared as one whole string, in any case: another order or an extra
  // attribute is no match. The word NULL accepts any parameters, while an empty string matches
  // only an element without any.
  static bool Matches(const PlainElement& e, TextView name, TextView parameters) {
    return kelvara::LowerText(std::get<0>(e)) == kelvara::LowerText(name) &&
           (parameters == u"NULL" ||
            kelvara::LowerText(std::get<1>(e)) == kelvara::LowerText(parameters));
  }
  Text Content(const PlainElement& e) const {
    return kelvara::SubText(text_, std::get<2>(e), std::get<3>(e));
  }
  // Gives indexes rather than elements, because the description rule has to look at the element
  // after a match.
  std::vector<size_t> All(TextView name, TextView parameters) const {
    std::vector<size_t> found;
    for (size_t i = 0; i < elements_.size(); ++i) {
      if (Matches(elements_[i], name, parameters)) found.push_back(i);
    }
    return found;
  }
  Text Nth(TextView name, TextView parameters, size_t n) const {
    const std::vector<size_t> found = All(name, parameters);
    // n counts from zero, and an n past the last match gives an empty text, so a missing element
    // reads as an empty field.
    return n < found.size() ? Content(elements_[found[n]]) : Text();
  }

  const std::vector<PlainElement>& elements() const { return elements_; }

 private:
  Text text_;
  std::vector<PlainElement> elements_;
};

// Today's markup, read plainly.

bool IsTodaysPage(const Text& text) {
  for (const Text marker : {u"mw-first-heading", u"mw-page-title-main", u"mw-heading"}) {
    // A marker counts wherever it stands in the text, even outside a tag. FindText gives 0 when
    // there is none.
    if (kelvara::FindText(text, marker) != 0) return true;
  }
  return false;
}

// Characters outside tags; a "<" opens a tag until the next ">".
Text WithoutTags(const Text& markup) {
  Text text;
  bool in_tag = false;
  for (const char16_t c : markup) {
    if (c == u'<') {
      in_tag = true;
    } else if (in_tag) {
      // A second "<" inside a tag changes nothing, and a ">" outside one is kept as text: "a<b<c>d
      // > e" becomes "ad > e". A tag that never ends drops the rest.
      in_tag = c != u'>';
    } else {
      text += c;
    }
  }
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  size_t first = 0;
  while (first < text.size() && blank(text[first])) ++first;
  return text.substr(first);
}

// The value after the first `name="` that starts the attributes or follows a
// space (the name in any case), up to the next double quote.
Text Attribute(const Text& parameters, const Text& name) {
  const Text lower = kelvara::LowerText(parameters);
  const Text pattern = name + u"=\"";
  for (size_t at = 0; at + pattern.size() <= lower.size(); ++at) {
    if (lower.compare(at, pattern.size(), pattern) != 0) continue;
    // For id in data-id="x" id="y", the match at 5 follows a "-" and is passed over, so the value
    // is y. Positions in the lowered text are used on the original, which keeps the value's case.
    if (at > 0 && lower[at - 1] != u' ') continue;
    Text value = parameters.substr(at + pattern.size());
    // Without a closing quote, find gives npos and the value is all that remains.
    return value.substr(0, value.find(u'"'));
  }
  return Text();
}

bool HasClass(const Text& parameters, const Text& wanted) {
  // The added space ends the last class, so the loop handles it like the others. Only spaces
  // separate classes, and their case must match.
  Text classes = Attribute(parameters, u"class") + u" ";
  for (size_t space; (space = classes.find(u' ')) != Text::npos; classes.erase(0, space + 1)) {
    if (classes.substr(0, space) == wanted) return true;
  }
  return false;
}

// The caller sets the lowest level: from 2 for a heading that may be the Description one, from 1
// for a heading that ends its section.
bool IsHeading(const Text& name, char16_t lowest) {
  const Text lower = kelvara::LowerText(name);
  for (char16_t level = lowest; level <= u'6'; ++level) {
    if (lower == Text(u"h") + level) return true;
  }
  return false;
}

Text TodaysName(const PlainPage& page) {
  for (const PlainElement& e : page.elements()) {
    if (kelvara::LowerText(std::get<0>(e)) != u"h1") continue;
    if (Attribute(std::get<1>(e), u"id") == u"firstHeading" ||
        HasClass(std::get<1>(e), u"firstHeading")) {
      // The first h1 that fits decides, even when its text is empty.
      return WithoutTags(page.Content(e));
    }
  }
  return Text();
}

Text TodaysDescription(const PlainPage& page) {
  const auto& elements = page.elements();
  for (size_t i = 0; i < elements.size(); ++i) {
    const Text& name = std::get<0>(elements[i]);
    const bool heading = (kelvara::LowerText(name) == u"span" &&
                          HasClass(std::get<1>(elements[i]), u"mw-headline")) ||
                         IsHeading(name, u'2');
    // The heading's whole text must be the word, so an h2 that reads "Description[edit]" fails,
    // while a headline span holding only "Description" passes.
    if (!heading || kelvara::LowerText(WithoutTags(page.Content(elements[i]))) != u"description") {
      continue;
    }
    for (size_t j = i + 1; j < elements.size(); ++j) {
      // Any heading before the first p means that the section has no paragraph, so text from a
      // later section is never taken. Only the first Description heading is tried.
      if (IsHeading(std::get<0>(elements[j]), u'1')) return Text();
      if (kelvara::LowerText(std::get<0>(elements[j])) == u"p") return page.Content(elements[j]);
    }
    return Text();
  }
  return Text();
}

struct PlainRecord {
  Text Name, Command, CommandInfo, Description, Example;
};

PlainRecord ReadPlainly(const Text& text) {
  const PlainPage page(text);
  const bool today = IsTodaysPage(text);
  PlainRecord r;
  r.Name = today ? TodaysName(page) : page.Nth(u"h1", u"class=\"firstHeading\"", 0);

  // Counts the labels before "BMX:"; with "C++:" ahead of it the count is 1, and the second syntax
  // cell is the command. Without a "BMX:" label the count is that of all labels, and a cell is
  // taken only if there are more cells than labels.
  size_t label = 0;
  for (const size_t i : page.All(u"font", u"color=\"#6E6E6E\"")) {
    if (page.Content(page.elements()[i]) == u"BMX:") break;
    ++label;
  }
  r.Command = page.Nth(u"td", u"align=\"left\" valign=\"top\"", label);

  // The table's content is scanned as a page of its own, so the td found is one inside it. Without
  // the table that page is empty, and so is the field.
  const PlainPage table(page.Nth(
      u"table", u"cellpadding=\"2\" style=\"font-size:95%;background-color:AliceBlue;\"", 0));
  r.CommandInfo = table.Nth(u"td", u"NULL", 0);

  if (today) {
    r.Description = TodaysDescription(page);
  } else {
    for (const size_t i : page.All(u"span", u"class=\"mw-headline\"")) {
      // The older rule compares the content with one space on each side and does not strip tags.
      // The loop runs on after a match, so the last heading followed directly by a p wins.
      if (kelvara::LowerText(page.Content(page.elements()[i])) != u" description ") continue;
      if (i + 1 < page.elements().size() && std::get<0>(page.elements()[i + 1]) == u"p") {
        r.Description = page.Content(page.elements()[i + 1]);
      }
    }
  }
  r.Example = page.Nth(u"pre", u"class=\"de1\"", 0);

  // The fallbacks come after all the fields are read, since they copy other fields. If the source
  // is empty too, the field stays empty.
  if (r.Command.empty()) r.Command = r.Name;
  if (r.Description.empty()) r.Description = r.CommandInfo;
  return r;
}

bool IsCommandPlainly(const Text& name) {
  const bool template_page =
      name.size() >= 8 && kelvara::LowerText(name.substr(0, 8)) == u"template";
  // The size tests come first because size() - 3 would wrap on a shorter name. "Template:Foo" and
  // "Foo..." are turned down; an empty name is kept.
  const bool ellipsis = name.size() >= 3 && name.substr(name.size() - 3) == u"...";
  return !template_page && !ellipsis;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  SilenceStandardOutput();
  const Text page =
      kelvara::TextFromBytes(std::string_view(reinterpret_cast<const char*>(bytes), size));
  // The record reads the page's bytes; the plain model reads the widened
  // text: the fields must agree character for character.
  const kelvara::TCommand read = kelvara::TCommand::Read(u"www.kelvara.com/wiki/index.php?title=X",
                                                         kelvara::BytesFromText(page));

  const PlainRecord plain = ReadPlainly(page);
  using kelvara::TextFromBytes;
  // The record's fields are bytes, so each is widened before it is compared with the plain text.
  Check(TextFromBytes(read.Name) == plain.Name);
  Check(TextFromBytes(read.Command) == plain.Command);
  Check(TextFromBytes(read.CommandInfo) == plain.CommandInfo);
  Check(TextFromBytes(read.Description) == plain.Description);
  Check(TextFromBytes(read.Example) == plain.Example);
  Check(read.URL == "www.kelvara.com/wiki/index.php?title=X");

  const bool kept = IsCommandPlainly(plain.Name);
  kelvara::CommandList command_list;
  Check(kelvara::KeepCommand(read, command_list) == kept);
  Check(command_list.size() == (kept ? 1u : 0u));
  // A record that was turned down leaves the list empty, so kept is tested before the first entry
  // is touched.
  Check(!kept || command_list[0]->Description == read.Description);
  return 0;
}
