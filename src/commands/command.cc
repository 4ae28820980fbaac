/*
 * Turns a wiki page into a command record and decides whether the run keeps it. Read scans the
 * page once, lets the readers fill the fields from that scan and then fills gaps from other
 * fields. Create fetches the page, calls Read and passes the record to KeepCommand, which appends
 * it to the list and prints its line.
 */
#include "commands/command.h"

#include "commands/page_markup.h"
#include "commands/wiki.h"
#include "host/console.h"
#include "scan/content_within.h"

namespace kelvara {

TCommand TCommand::Read(TextView url, std::string page) {
  TCommand record;
  record.URL = BytesFromText(url);
  // The readers share one scan of the page.
  auto scanned = ByteWebParser::Create();
  scanned->LoadFromString(std::move(page));
  CommandPageMarkup(scanned->PageData).ReadNameAndDescription(*scanned, record);
  record.GetCommand(*scanned);
  record.GetExample(*scanned);
  record.GetCommandInfo(*scanned);
  // The fallbacks must follow the readers, which fill the fields copied here.
  if (record.Command.empty()) record.Command = record.Name;
  if (record.Description.empty()) record.Description = record.CommandInfo;
  return record;
}

std::shared_ptr<TCommand> TCommand::Create(TextView url, CommandList& command_list) {
  // Only pages on the wiki's own host are asked for.
  std::string page;
  if (IsWikiAddress(url)) page = ByteWebParser::Create()->ReturnHTML(u"http::" + Text(url));
  TCommand record = Read(url, std::move(page));
  // KeepCommand gets a copy, so `record` is still whole for the return below when it is refused.
  if (KeepCommand(record, command_list)) return command_list.back();
  return std::make_shared<TCommand>(std::move(record));
}

bool IsCommandName(std::string_view name) {
  // Eight characters are compared, the length of "template", so "Template:X" is refused. An empty
  // name passes both tests.
  return CompareText(LowerText(LeftText(name, 8)), "template") != 0 &&
         CompareText(RightText(name, 3), "...") != 0;
}

bool KeepCommand(TCommand record, CommandList& command_list) {
  if (!IsCommandName(record.Name)) return false;
  // Built before the move below, which leaves record.Name unspecified.
  const Text line = u"'" + TextFromBytes(record.Name) + u"' done.";
  command_list.push_back(std::make_shared<TCommand>(std::move(record)));
  PrintLine(line);
  return true;
}

size_t TCommand::HeldBytes() const {
  return Name.size() + Command.size() + CommandInfo.size() + Description.size() + Example.size() +
         URL.size();
}

int TCommand::GetName(const ByteWebParser& page) {
  Name = page.GetElementContent("h1", FixQuotes("class='firstHeading'"), 0);
  return 0;
}

int TCommand::GetExample(const ByteWebParser& page) {
  Example = page.GetElementContent("pre", FixQuotes("class='de1'"), 0);
  return 0;
}

int TCommand::GetCommandInfo(const ByteWebParser& page) {
  // The first cell of the summary table, as a scan of the table's content
  // alone would list it.
  const ByteElement* table = page.GetElement(
      "table", FixQuotes("cellpadding='2' style='font-size:95%;background-color:AliceBlue;'"));
  CommandInfo = table == nullptr ? std::string() : ContentWithin<char>(page, *table, "td");
  return 0;
}

int TCommand::GetCommand(const ByteWebParser& page) {
  // The syntax cell has the index of the label that reads "BMX:".
  int32_t index = 0;
  // If the third label matches, index is 2; if none does, index ends as the number of labels.
  for (const auto& label : page.GetElements("font", FixQuotes("color='#6E6E6E'"))) {
    if (CompareText(label->GetContent(page.PageData), "BMX:") == 0) break;
    ++index;
  }
  Command = page.GetElementContent("td", FixQuotes("align='left' valign='top'"), index);
  return 0;
}

int TCommand::GetDescription(const ByteWebParser& page) {
  // The loop does not stop at a match, so a later description heading followed by a "p" overwrites
  // an earlier one.
  for (const auto& heading : page.GetElements("span", FixQuotes("class='mw-headline'"))) {
    if (CompareText(LowerText(heading->GetContent(page.PageData)), " description ") != 0) {
      continue;
    }
    const auto next = page.GetNextElement(heading);
    if (next && CompareText(next->Name, "p") == 0) {
      Description = next->GetContent(page.PageData);
    }
  }
  return 0;
}

}  // namespace kelvara
