#ifndef KELVARA_COMMANDS_WIKI_H_
#define KELVARA_COMMANDS_WIKI_H_

#include <string>
#include <string_view>

#include "base/text.h"

namespace kelvara {

// What every reader of the wiki's pages shares: the wiki's host and its
// addresses, and the attribute patterns' quotes.

// Attribute patterns are written with apostrophes; the pages use double
// quotation marks. For 16-bit text and for a page's bytes.
Text FixQuotes(TextView text);
std::string FixQuotes(std::string_view text);

// The host name of the engine's wiki, fixed when the tool is built.
const Text& WikiHost();

// The host part of an address: the text before its first "/".
Text HostOf(TextView url);
// Only addresses on the wiki's own host are fetched. Member links are put
// behind the host name as they stand; one that does not begin with "/"
// would name another host.
bool IsWikiAddress(TextView url);

}  // namespace kelvara

#endif  // KELVARA_COMMANDS_WIKI_H_
