/*
 * Gives out the run's one command list and the wiki's host name, each a local static built on
 * first call.
 */
#include "commands/command_list.h"

namespace kelvara {

TList<TCommand>& CommandList() {
  static TList<TCommand> list;
  return list;
}

Text FixQuotes(TextView text) { return ReplaceAll(text, u"'", u"\""); }

std::string FixQuotes(std::string_view text) { return ReplaceAll(text, "'", "\""); }

const Text& WikiHost() {
  static const Text host = u"" KELVARA_WIKI_HOST;
  return host;
}

}  // namespace kelvara
