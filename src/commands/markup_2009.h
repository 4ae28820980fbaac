#ifndef KELVARA_COMMANDS_MARKUP_2009_H_
#define KELVARA_COMMANDS_MARKUP_2009_H_

#include <string>

#include "commands/page_markup.h"

namespace kelvara {

// The readers of the markup of the wiki's MediaWiki of 2009. A category's
// members are every link of its member region (MemberRegion); a command's
// name is its h1 of class firstHeading (TCommand::GetName), its
// description the paragraph after a " description " headline
// (TCommand::GetDescription).
class Markup2009 final : public PageMarkup {
 public:
  static const Markup2009& Get();

  Listing ReadListing(const ByteWebParser& page) const override;
  void ReadNameAndDescription(const ByteWebParser& page, TCommand& record) const override;
};

// The member listing of a scanned category page: the content of its first
// <tr valign="top">, or failing that of its first <div id="mw-pages">.
std::string MemberRegion(const ByteWebParser& page);

}  // namespace kelvara

#endif  // KELVARA_COMMANDS_MARKUP_2009_H_
