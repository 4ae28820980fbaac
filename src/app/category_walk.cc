#include "app/category_walk.h"

#include "app/build_driver.h"
#include "commands/command_list.h"
#include "commands/command.h"
#include "runtime/console.h"

namespace kelvara {

const std::array<const char16_t*, 33> kCategoryNames = {
    u"Application",    u"Bodies",           u"Buffers",
    u"Camera",         u"Collision",        u"Controllers",
    u"Coronas",        u"Drawing",          u"Emitter",
    u"Entities",       u"Entity_Hierarchy", u"Entity_Movement",
    u"Entity_State",   u"Entity_Transformation", u"File_System",
    u"Graphics",       u"Groups",           u"Input",
    u"Joints",         u"Lights",           u"Listeners",
    u"Materials",      u"MeshLayers",       u"Meshes",
    u"Models",         u"Pivots",           u"Sound",
    u"Surfaces",       u"Shaders",          u"Terrain",
    u"Timing",         u"Vehicles",         u"Worlds",
};

Text CategoryUrl(TextView name) {
  return u"http::" + WikiHost() + u"/wiki/index.php?title=Category:" + Text(name);
}

Text MemberRegion(const TWebParser& page) {
  Text region = page.GetElementContent(u"tr", FixQuotes(u"valign='top'"), 0);
  if (region.empty()) region = page.GetElementContent(u"div", FixQuotes(u"id='mw-pages'"), 0);
  return region;
}

int CompareCommandNames(const TCommand& a, const TCommand& b) {
  return CompareText(a.Name, b.Name) > 0 ? 1 : 0;
}

namespace {

void WalkCategory(TextView url) {
  PrintLine(kSeparatorLine);
  PrintLine(u"-Downloading commands-");
  PrintLine(u"'" + Text(url) + u"'");
  PrintLine(u"");
  auto page = TWebParser::Create();
  page->LoadFromURL(url);
  Text region = MemberRegion(*page);
  page->Clear();
  page->LoadFromString(std::move(region));
  for (const auto& link : page->GetElements(u"a", u"NULL")) {
    TCommand::Create(WikiHost() + link->GetParameter(u"href"));
  }
  PrintLine(u"");
}

}  // namespace

void WalkCategories() {
  for (const char16_t* name : kCategoryNames) WalkCategory(CategoryUrl(name));
  PrintLine(kSeparatorLine);
  PrintLine(u"Sorting commands..");
  SortList(CommandList(), true, CompareCommandNames);
}

}  // namespace kelvara
