#include "commands/command.h"

#include "commands/command_list.h"
#include "commands/page_markup.h"
#include "commands/todays_markup.h"
#include "host/console.h"
#include "net/http_client.h"

namespace kelvara {

std::shared_ptr<TCommand> TCommand::New(TextView url) {
  auto command = std::make_shared<TCommand>();
  command->URL = BytesFromText(url);
  return command;
}

std::shared_ptr<TCommand> TCommand::Create(TextView url) {
  auto command = New(url);
  command->Parse();
  return command;
}

std::shared_ptr<TCommand> TCommand::Create(TextView url, std::string page) {
  auto command = New(url);
  command->ReadPage(std::move(page));
  return command;
}

Text HostOf(TextView url) { return SplitHostAndTarget(url).host; }

bool IsWikiAddress(TextView url) { return CompareText(HostOf(url), WikiHost()) == 0; }

bool IsCommandName(std::string_view name) {
  return CompareText(LowerText(LeftText(name, 8)), "template") != 0 &&
         CompareText(RightText(name, 3), "...") != 0;
}

std::string TCommand::FetchPage() const {
  const Text url = TextFromBytes(URL);
  if (!IsWikiAddress(url)) return std::string();
  return ByteWebParser::Create()->ReturnHTML(u"http::" + url);
}

int TCommand::Parse() { return ReadPage(FetchPage()); }

int TCommand::ReadPage(std::string page) {
  ReadFields(std::move(page));
  Settle();
  return 0;
}

size_t TCommand::TextSize() const {
  return Name.size() + Command.size() + CommandInfo.size() + Description.size() + Example.size() +
         URL.size();
}

void TCommand::ReadFields(std::string page) {
  // The readers share one scan of the page.
  auto scanned = ByteWebParser::Create();
  scanned->LoadFromString(std::move(page));
  // Name and description are read the way the page's markup asks.
  if (CommandPageMarkup(scanned->PageData) == PageMarkup::kToday) {
    Name = TodaysCommandName(*scanned);
    Description = TodaysDescription(*scanned);
  } else {
    GetName(*scanned);
    GetDescription(*scanned);
  }
  GetCommand(*scanned);
  GetExample(*scanned);
  GetCommandInfo(*scanned);
}

bool TCommand::Settle() {
  const bool kept = IsCommandName(Name);
  if (kept) CommandList().push_back(shared_from_this());
  if (Command.empty()) Command = Name;
  if (Description.empty()) Description = CommandInfo;
  if (kept) PrintLine(u"'" + TextFromBytes(Name) + u"' done.");
  return kept;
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
  // The summary table is scanned again on its own, so that only the
  // elements inside it are listed.
  auto table = ByteWebParser::Create();
  table->LoadFromString(page.GetElementContent(
      "table", FixQuotes("cellpadding='2' style='font-size:95%;background-color:AliceBlue;'"), 0));
  CommandInfo = table->GetElementContent("td", "NULL", 0);
  return 0;
}

int TCommand::GetCommand(const ByteWebParser& page) {
  // The syntax cell has the index of the label that reads "BMX:".
  int32_t index = 0;
  for (const auto& label : page.GetElements("font", FixQuotes("color='#6E6E6E'"))) {
    if (CompareText(label->GetContent(page.PageData), "BMX:") == 0) break;
    ++index;
  }
  Command = page.GetElementContent("td", FixQuotes("align='left' valign='top'"), index);
  return 0;
}

int TCommand::GetDescription(const ByteWebParser& page) {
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
