#include "commands/command.h"

#include "commands/command_list.h"
#include "commands/page_markup.h"
#include "commands/todays_markup.h"
#include "host/console.h"
#include "net/http_client.h"

namespace kelvara {

std::shared_ptr<TCommand> TCommand::New(TextView url) {
  auto command = std::make_shared<TCommand>();
  command->URL = Text(url);
  return command;
}

std::shared_ptr<TCommand> TCommand::Create(TextView url) {
  auto command = New(url);
  command->Parse();
  return command;
}

std::shared_ptr<TCommand> TCommand::Create(TextView url, Text page) {
  auto command = New(url);
  command->ReadPage(std::move(page));
  return command;
}

Text HostOf(TextView url) { return SplitHostAndTarget(url).host; }

bool IsWikiAddress(TextView url) { return CompareText(HostOf(url), WikiHost()) == 0; }

bool IsCommandName(TextView name) {
  return CompareText(LowerText(LeftText(name, 8)), u"template") != 0 &&
         CompareText(RightText(name, 3), u"...") != 0;
}

Text TCommand::FetchPage() const {
  if (!IsWikiAddress(URL)) return Text();
  return TWebParser::Create()->ReturnHTML(u"http::" + URL);
}

int TCommand::Parse() { return ReadPage(FetchPage()); }

int TCommand::ReadPage(Text page) {
  // The readers share one scan of the page.
  auto scanned = TWebParser::Create();
  scanned->LoadFromString(std::move(page));
  // Name and description are read the way the page's markup asks.
  const bool today = CommandPageMarkup(scanned->PageData) == PageMarkup::kToday;
  if (today) {
    Name = TodaysCommandName(*scanned);
  } else {
    GetName(*scanned);
  }
  GetCommand(*scanned);
  GetExample(*scanned);
  if (today) {
    Description = TodaysDescription(*scanned);
  } else {
    GetDescription(*scanned);
  }
  GetCommandInfo(*scanned);

  const bool kept = IsCommandName(Name);
  if (kept) CommandList().push_back(shared_from_this());
  if (Command.empty()) Command = Name;
  if (Description.empty()) Description = CommandInfo;
  if (kept) PrintLine(u"'" + Name + u"' done.");
  return 0;
}

int TCommand::GetName(const TWebParser& page) {
  Name = page.GetElementContent(u"h1", FixQuotes(u"class='firstHeading'"), 0);
  return 0;
}

int TCommand::GetExample(const TWebParser& page) {
  Example = page.GetElementContent(u"pre", FixQuotes(u"class='de1'"), 0);
  return 0;
}

int TCommand::GetCommandInfo(const TWebParser& page) {
  // The summary table is scanned again on its own, so that only the
  // elements inside it are listed.
  auto table = TWebParser::Create();
  table->LoadFromString(page.GetElementContent(
      u"table",
      FixQuotes(u"cellpadding='2' style='font-size:95%;background-color:AliceBlue;'"), 0));
  CommandInfo = table->GetElementContent(u"td", u"NULL", 0);
  return 0;
}

int TCommand::GetCommand(const TWebParser& page) {
  // The syntax cell has the index of the label that reads "BMX:".
  int32_t index = 0;
  for (const auto& label : page.GetElements(u"font", FixQuotes(u"color='#6E6E6E'"))) {
    if (CompareText(label->GetContent(page.PageData), u"BMX:") == 0) break;
    ++index;
  }
  Command = page.GetElementContent(u"td", FixQuotes(u"align='left' valign='top'"), index);
  return 0;
}

int TCommand::GetDescription(const TWebParser& page) {
  for (const auto& heading : page.GetElements(u"span", FixQuotes(u"class='mw-headline'"))) {
    if (CompareText(LowerText(heading->GetContent(page.PageData)), u" description ") != 0) {
      continue;
    }
    const auto next = page.GetNextElement(heading);
    if (next && CompareText(next->Name, u"p") == 0) {
      Description = next->GetContent(page.PageData);
    }
  }
  return 0;
}

}  // namespace kelvara
