/*
 * Turns apostrophes into double quotation marks, and checks an address by comparing its host part,
 * cut off anew each time, with a name built once.
 */
#include "commands/wiki.h"

#include "http/http_client.h"

namespace kelvara {

Text FixQuotes(TextView text) { return ReplaceAll(text, u"'", u"\""); }

std::string FixQuotes(std::string_view text) { return ReplaceAll(text, "'", "\""); }

const Text& WikiHost() {
  static const Text host = u"" KELVARA_WIKI_HOST;
  return host;
}

Text HostOf(TextView url) { return SplitHostAndTarget(url).host; }

bool IsWikiAddress(TextView url) { return CompareText(HostOf(url), WikiHost()) == 0; }

}  // namespace kelvara
