#include "app/category_walk.h"

#include "app/build_driver.h"
#include "commands/command.h"
#include "commands/command_list.h"
#include "net/page_fetcher.h"

namespace kelvara {

// clang-format off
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
// clang-format on

Text CategoryAddress(TextView name) {
  return WikiHost() + u"/wiki/index.php?title=Category:" + Text(name);
}

Text CategoryUrl(TextView name) { return u"http::" + CategoryAddress(name); }

Text MemberRegion(const TWebParser& page) {
  Text region = page.GetElementContent(u"tr", FixQuotes(u"valign='top'"), 0);
  if (region.empty()) region = page.GetElementContent(u"div", FixQuotes(u"id='mw-pages'"), 0);
  return region;
}

int CompareCommandNames(const TCommand& a, const TCommand& b) {
  return CompareText(a.Name, b.Name) > 0 ? 1 : 0;
}

namespace {

// The walk's fetches, in its order: a category page; once it has been
// read, the member pages it lists and then the next category page. The
// fetcher works ahead along that order; the pages come back in it.
class Walk {
 public:
  Walk(HttpClient& http, FetchReport& report, Problems& problems)
      : report_(report), problems_(problems), fetcher_(http) {}

  bool Run() {
    fetcher_.Queue(CategoryAddress(kCategoryNames[0]));
    for (size_t i = 0; i < kCategoryNames.size(); ++i) {
      const char16_t* next = i + 1 < kCategoryNames.size() ? kCategoryNames[i + 1] : nullptr;
      if (!WalkCategory(kCategoryNames[i], next)) return false;
    }
    return true;
  }

 private:
  // False when the wiki gave no page at all: its first page found nobody.
  bool WalkCategory(const char16_t* name, const char16_t* next) {
    PrintLine(kSeparatorLine);
    PrintLine(u"-Downloading commands-");
    PrintLine(u"'" + CategoryUrl(name) + u"'");
    PrintLine(u"");
    FetchedPage category = fetcher_.Next();
    if (first_page_ && category.Unreached()) {
      problems_.Report(UnreachableLine(category));
      return false;
    }
    first_page_ = false;
    report_.Add(category);

    const std::vector<Text> members = MemberAddresses(category.text);
    for (const Text& member : members) {
      if (IsWikiAddress(member)) fetcher_.Queue(member);
    }
    if (next != nullptr) fetcher_.Queue(CategoryAddress(next));
    for (const Text& member : members) TCommand::Create(member, MemberPage(member));
    PrintLine(u"");
    return true;
  }

  Text MemberPage(const Text& member) {
    if (!IsWikiAddress(member)) return Text();
    FetchedPage page = fetcher_.Next();
    report_.Add(page);
    return TextFromBytes(page.text);
  }

  // The wiki host + every link target of the category page's member region.
  static std::vector<Text> MemberAddresses(const std::string& page_text) {
    auto page = TWebParser::Create();
    page->LoadFromString(TextFromBytes(page_text));
    Text region = MemberRegion(*page);
    page->Clear();
    page->LoadFromString(std::move(region));
    std::vector<Text> members;
    for (const auto& link : page->GetElements(u"a", u"NULL")) {
      members.push_back(WikiHost() + link->GetParameter(u"href"));
    }
    return members;
  }

  FetchReport& report_;
  Problems& problems_;
  PageFetcher fetcher_;
  bool first_page_ = true;
};

}  // namespace

bool WalkCategories(HttpClient& http, FetchReport& report, Problems& problems) {
  if (!Walk(http, report, problems).Run()) return false;
  PrintLine(kSeparatorLine);
  PrintLine(u"Sorting commands..");
  SortList(CommandList(), true, CompareCommandNames);
  return true;
}

}  // namespace kelvara
