// Reads a command record from arbitrary page bytes twice: as the tool does,
// from the page's one scan, and the earlier way, field by field, with the
// summary table's content scanned again on its own. The two records must
// agree byte for byte. The earlier reading lives here only, as the
// reference.

#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/command.h"
#include "commands/page_markup.h"
#include "commands/todays_markup.h"
#include "commands/wiki.h"
#include "fuzz_check.h"
#include "scan/web_parser.h"

namespace {

using kelvara::ByteElement;
using kelvara::ByteWebParser;
using kelvara::FixQuotes;

using kelvara::fuzzing::Check;
using kelvara::fuzzing::SilenceStandardOutput;

struct EarlierRecord {
  std::string Name, Command, CommandInfo, Description, Example;
};

// The earlier readers, each over the whole element list.

void EarlierName(const ByteWebParser& page, EarlierRecord& record) {
  record.Name = page.GetElementContent("h1", FixQuotes("class='firstHeading'"), 0);
}

void EarlierDescription(const ByteWebParser& page, EarlierRecord& record) {
  for (const ByteElement* heading : page.GetElements("span", FixQuotes("class='mw-headline'"))) {
    if (kelvara::CompareText(kelvara::LowerText(heading->GetContent(page.PageData)),
                             " description ") != 0) {
      continue;
    }
    const ByteElement* next = page.GetNextElement(heading);
    if (next && kelvara::CompareText(next->Name, "p") == 0) {
      record.Description = next->GetContent(page.PageData);
    }
  }
}

void EarlierCommand(const ByteWebParser& page, EarlierRecord& record) {
  int32_t index = 0;
  for (const ByteElement* label : page.GetElements("font", FixQuotes("color='#6E6E6E'"))) {
    if (kelvara::CompareText(label->GetContent(page.PageData), "BMX:") == 0) break;
    ++index;
  }
  record.Command = page.GetElementContent("td", FixQuotes("align='left' valign='top'"), index);
}

void EarlierExample(const ByteWebParser& page, EarlierRecord& record) {
  record.Example = page.GetElementContent("pre", FixQuotes("class='de1'"), 0);
}

// The summary table's content scanned again on its own.
void EarlierCommandInfo(const ByteWebParser& page, EarlierRecord& record) {
  auto table = ByteWebParser::Create();
  table->LoadFromString(page.GetElementContent(
      "table", FixQuotes("cellpadding='2' style='font-size:95%;background-color:AliceBlue;'"), 0));
  record.CommandInfo = table->GetElementContent("td", "NULL", 0);
}

bool IsTodaysPage(std::string_view page) {
  for (const std::string_view marker : {"mw-first-heading", "mw-page-title-main", "mw-heading"}) {
    if (page.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

EarlierRecord ReadTheEarlierWay(std::string page_text) {
  EarlierRecord record;
  auto page = ByteWebParser::Create();
  page->LoadFromString(std::move(page_text));
  if (IsTodaysPage(page->PageData)) {
    record.Name = kelvara::TodaysCommandName(*page);
    record.Description = kelvara::TodaysDescription(*page);
  } else {
    EarlierName(*page, record);
    EarlierDescription(*page, record);
  }
  EarlierCommand(*page, record);
  EarlierExample(*page, record);
  EarlierCommandInfo(*page, record);
  if (record.Command.empty()) record.Command = record.Name;
  if (record.Description.empty()) record.Description = record.CommandInfo;
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  SilenceStandardOutput();
  const std::string page(reinterpret_cast<const char*>(bytes), size);
  const kelvara::TCommand read =
      kelvara::TCommand::Read(u"www.kelvara.com/wiki/index.php?title=X", page);
  const EarlierRecord earlier = ReadTheEarlierWay(page);
  Check(read.Name == earlier.Name);
  Check(read.Command == earlier.Command);
  Check(read.CommandInfo == earlier.CommandInfo);
  Check(read.Description == earlier.Description);
  Check(read.Example == earlier.Example);
  return 0;
}
