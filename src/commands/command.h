#ifndef KELVARA_COMMANDS_COMMAND_H_
#define KELVARA_COMMANDS_COMMAND_H_

#include <memory>
#include <string>

#include "base/text.h"
#include "scan/web_parser.h"

namespace kelvara {

// One command of the engine, read from its own page on the wiki. Every
// field but URL is raw page text: markup, entities and spaces kept. The
// fields hold the page's bytes, one byte per character, as the page sent
// them.
class TCommand : public std::enable_shared_from_this<TCommand> {
 public:
  // A record for `url` (host and path, no scheme), filled from its page.
  // A page that is a command is appended to CommandList.
  static std::shared_ptr<TCommand> Create(TextView url);
  // The same, from the page's bytes already fetched for `url` (empty when
  // it could not be fetched or is not asked for).
  static std::shared_ptr<TCommand> Create(TextView url, std::string page);
  // The record before its page is read.
  static std::shared_ptr<TCommand> New(TextView url);

  // Fetches the page once and reads it (ReadPage).
  int Parse();
  // ReadFields, then Settle.
  int ReadPage(std::string page);
  // The five readers on one scan of the page: the fields as the page gives
  // them. Touches nothing but this record, so it may run on any thread.
  void ReadFields(std::string page);
  // The decision whether the page is a command (then appended to
  // CommandList), the fallbacks, and the console line of a kept record.
  // Returns whether the record was kept.
  bool Settle();

  int GetCommandInfo(const ByteWebParser& page);
  int GetDescription(const ByteWebParser& page);
  int GetExample(const ByteWebParser& page);
  int GetName(const ByteWebParser& page);
  int GetCommand(const ByteWebParser& page);

  // The bytes the record's texts hold.
  size_t TextSize() const;

  std::string Name;
  std::string Command;
  std::string CommandInfo;
  std::string Description;
  std::string Example;
  std::string URL;

 private:
  // The page's bytes, or none when it cannot be fetched. Only pages on the
  // wiki's own host are asked for.
  std::string FetchPage() const;
};

// The host part of a command address: the text before its first "/".
Text HostOf(TextView url);
// Only addresses on the wiki's own host are fetched. Member links are put
// behind the host name as they stand; one that does not begin with "/"
// would name another host.
bool IsWikiAddress(TextView url);

// Not a command: a name that starts with "template" in any case, or ends
// with "...".
bool IsCommandName(std::string_view name);

}  // namespace kelvara

#endif  // KELVARA_COMMANDS_COMMAND_H_
