#ifndef KELVARA_COMMANDS_COMMAND_H_
#define KELVARA_COMMANDS_COMMAND_H_

#include <memory>
#include <string>

#include "base/list.h"
#include "base/text.h"
#include "scan/web_parser.h"

namespace kelvara {

class TCommand;
// The run's command records: kept by the category walk in the order their
// pages were read, then sorted by name; the output phase writes them.
using CommandList = TList<TCommand>;

// One command of the engine, read from its own page on the wiki: a value,
// made by Read. Every field but URL is raw page text: markup, entities and
// spaces kept. The fields hold the page's bytes, one byte per character,
// as the page sent them.
class TCommand {
 public:
  // The record of the page at `url` (host and path, no scheme) from the
  // page's bytes (empty when it could not be fetched): the five fields as
  // the page's markup gives them (PageMarkup), then the fallbacks: Command
  // is Name when empty, and Description is CommandInfo when empty. Touches
  // nothing but the record it makes, so it may run on any thread.
  static TCommand Read(TextView url, std::string page);
  // Fetches the page at `url` through the "http::" stream handler, reads it
  // and keeps it in `command_list` as KeepCommand does; the record, kept or
  // not.
  static std::shared_ptr<TCommand> Create(TextView url, CommandList& command_list);

  // The readers shared by every markup, and those of the 2009 markup; each
  // fills its field from the scanned page and returns 0.
  int GetCommandInfo(const ByteWebParser& page);
  int GetDescription(const ByteWebParser& page);
  int GetExample(const ByteWebParser& page);
  int GetName(const ByteWebParser& page);
  int GetCommand(const ByteWebParser& page);

  // The bytes the record's texts hold.
  size_t HeldBytes() const;

  std::string Name;
  std::string Command;
  std::string CommandInfo;
  std::string Description;
  std::string Example;
  std::string URL;
};

// Not a command: a name that starts with "template" in any case, or ends
// with "...".
bool IsCommandName(std::string_view name);

// Keeps `record` at the end of `command_list` when its page is a command
// (IsCommandName), and then prints its console line, "'" + Name + "'
// done."; a record that is not kept prints nothing. Returns whether it was
// kept. On the thread that prints the run's lines.
bool KeepCommand(TCommand record, CommandList& command_list);

}  // namespace kelvara

#endif  // KELVARA_COMMANDS_COMMAND_H_
