#ifndef KELVARA_COMMANDS_COMMAND_H_
#define KELVARA_COMMANDS_COMMAND_H_

#include <memory>

#include "base/text.h"
#include "scan/web_parser.h"

namespace kelvara {

// One command of the engine, read from its own page on the wiki. Every
// field but URL is raw page text: markup, entities and spaces kept.
class TCommand : public std::enable_shared_from_this<TCommand> {
 public:
  // A record for `url` (host and path, no scheme), filled from its page.
  // A page that is a command is appended to CommandList.
  static std::shared_ptr<TCommand> Create(TextView url);
  // The same, from the page text already fetched for `url` (empty when it
  // could not be fetched or is not asked for).
  static std::shared_ptr<TCommand> Create(TextView url, Text page);
  // The record before its page is read.
  static std::shared_ptr<TCommand> New(TextView url);

  // Fetches the page once and reads it (ReadPage).
  int Parse();
  // The five readers, the decision whether the page is a command, the
  // fallbacks, and the console line of a kept record.
  int ReadPage(Text page);

  int GetCommandInfo(const TWebParser& page);
  int GetDescription(const TWebParser& page);
  int GetExample(const TWebParser& page);
  int GetName(const TWebParser& page);
  int GetCommand(const TWebParser& page);

  Text Name;
  Text Command;
  Text CommandInfo;
  Text Description;
  Text Example;
  Text URL;

 private:
  // The page text, or the empty text when it cannot be fetched. Only pages
  // on the wiki's own host are asked for.
  Text FetchPage() const;
};

// The host part of a command address: the text before its first "/".
Text HostOf(TextView url);
// Only addresses on the wiki's own host are fetched. Member links are put
// behind the host name as they stand; one that does not begin with "/"
// would name another host.
bool IsWikiAddress(TextView url);

// Not a command: a name that starts with "template" in any case, or ends
// with "...".
bool IsCommandName(TextView name);

}  // namespace kelvara

#endif  // KELVARA_COMMANDS_COMMAND_H_
