// Reads a command record from arbitrary page bytes (one character per byte,
// as pages arrive) and checks every field against a plain reading of the
// field rules over the plain scan.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/command.h"
#include "commands/command_list.h"
#include "support/plain_scan.h"

namespace {

using kelvara::Text;
using kelvara::TextView;
using kelvara::testing::PlainElement;
using kelvara::testing::PlainScan;

void Check(bool condition) {
  if (!condition) std::abort();
}

// A kept record prints its console line; the fuzzer has no use for it.
void SilenceStandardOutput() {
  static const bool silenced = [] {
    const int null = open("/dev/null", O_WRONLY);
    Check(null >= 0 && dup2(null, STDOUT_FILENO) == STDOUT_FILENO);
    close(null);
    return true;
  }();
  (void)silenced;
}

// A page scanned the plain way, asked by the rules of the element queries.
class PlainPage {
 public:
  explicit PlainPage(Text text) : text_(std::move(text)), elements_(PlainScan(text_)) {}

  static bool Matches(const PlainElement& e, TextView name, TextView parameters) {
    return kelvara::LowerText(std::get<0>(e)) == kelvara::LowerText(name) &&
           (parameters == u"NULL" ||
            kelvara::LowerText(std::get<1>(e)) == kelvara::LowerText(parameters));
  }
  Text Content(const PlainElement& e) const {
    return kelvara::SubText(text_, std::get<2>(e), std::get<3>(e));
  }
  std::vector<size_t> All(TextView name, TextView parameters) const {
    std::vector<size_t> found;
    for (size_t i = 0; i < elements_.size(); ++i) {
      if (Matches(elements_[i], name, parameters)) found.push_back(i);
    }
    return found;
  }
  Text Nth(TextView name, TextView parameters, size_t n) const {
    const std::vector<size_t> found = All(name, parameters);
    return n < found.size() ? Content(elements_[found[n]]) : Text();
  }

  const std::vector<PlainElement>& elements() const { return elements_; }

 private:
  Text text_;
  std::vector<PlainElement> elements_;
};

struct PlainRecord {
  Text Name, Command, CommandInfo, Description, Example;
};

PlainRecord ReadPlainly(const Text& text) {
  const PlainPage page(text);
  PlainRecord r;
  r.Name = page.Nth(u"h1", u"class=\"firstHeading\"", 0);

  size_t label = 0;
  for (const size_t i : page.All(u"font", u"color=\"#6E6E6E\"")) {
    if (page.Content(page.elements()[i]) == u"BMX:") break;
    ++label;
  }
  r.Command = page.Nth(u"td", u"align=\"left\" valign=\"top\"", label);

  const PlainPage table(
      page.Nth(u"table", u"cellpadding=\"2\" style=\"font-size:95%;background-color:AliceBlue;\"", 0));
  r.CommandInfo = table.Nth(u"td", u"NULL", 0);

  for (const size_t i : page.All(u"span", u"class=\"mw-headline\"")) {
    if (kelvara::LowerText(page.Content(page.elements()[i])) != u" description ") continue;
    if (i + 1 < page.elements().size() && std::get<0>(page.elements()[i + 1]) == u"p") {
      r.Description = page.Content(page.elements()[i + 1]);
    }
  }
  r.Example = page.Nth(u"pre", u"class=\"de1\"", 0);

  if (r.Command.empty()) r.Command = r.Name;
  if (r.Description.empty()) r.Description = r.CommandInfo;
  return r;
}

bool IsCommandPlainly(const Text& name) {
  const bool template_page = name.size() >= 8 && kelvara::LowerText(name.substr(0, 8)) == u"template";
  const bool ellipsis = name.size() >= 3 && name.substr(name.size() - 3) == u"...";
  return !template_page && !ellipsis;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  SilenceStandardOutput();
  const Text page =
      kelvara::TextFromBytes(std::string_view(reinterpret_cast<const char*>(bytes), size));
  kelvara::CommandList().clear();
  const auto record = kelvara::TCommand::New(u"www.kelvara.com/wiki/index.php?title=X");
  Check(record->ReadPage(page) == 0);

  const PlainRecord plain = ReadPlainly(page);
  Check(record->Name == plain.Name);
  Check(record->Command == plain.Command);
  Check(record->CommandInfo == plain.CommandInfo);
  Check(record->Description == plain.Description);
  Check(record->Example == plain.Example);
  Check(record->URL == u"www.kelvara.com/wiki/index.php?title=X");

  const bool kept = IsCommandPlainly(plain.Name);
  Check(kelvara::CommandList().size() == (kept ? 1u : 0u));
  Check(!kept || kelvara::CommandList()[0] == record);
  kelvara::CommandList().clear();
  return 0;
}
