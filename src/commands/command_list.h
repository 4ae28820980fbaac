#ifndef KELVARA_COMMANDS_COMMAND_LIST_H_
#define KELVARA_COMMANDS_COMMAND_LIST_H_

#include "base/list.h"
#include "base/text.h"

namespace kelvara {

class TCommand;

// The one list of command records of the run: filled by the category walk,
// sorted once after it, read by the output phase.
TList<TCommand>& CommandList();

// Attribute patterns are written with apostrophes; the pages use double
// quotation marks. For 16-bit text and for a page's bytes.
Text FixQuotes(TextView text);
std::string FixQuotes(std::string_view text);

// The host name of the engine's wiki, fixed when the tool is built.
const Text& WikiHost();

}  // namespace kelvara

#endif  // KELVARA_COMMANDS_COMMAND_LIST_H_
