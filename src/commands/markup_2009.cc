/*
 * Reads pages in the 2009 markup by handing the name and description to TCommand and the links of
 * the member region to LinksOf.
 */
#include "commands/markup_2009.h"

#include "commands/command.h"
#include "commands/wiki.h"

namespace kelvara {

const Markup2009& Markup2009::Get() {
  static const Markup2009 markup;
  return markup;
}

Listing Markup2009::ReadListing(const ByteWebParser& page) const {
  // The next link stays empty, so a trail ends after such a page.
  return Listing{LinksOf(MemberRegion(page)), std::string()};
}

void Markup2009::ReadNameAndDescription(const ByteWebParser& page, TCommand& record) const {
  record.GetName(page);
  record.GetDescription(page);
}

std::string MemberRegion(const ByteWebParser& page) {
  std::string region = page.GetElementContent("tr", FixQuotes("valign='top'"), 0);
  // Also reached when the row exists but has no content.
  if (region.empty()) region = page.GetElementContent("div", FixQuotes("id='mw-pages'"), 0);
  return region;
}

}  // namespace kelvara
