#include "app/category_walk.h"

#include "app/build_driver.h"
#include "commands/command.h"
#include "commands/command_list.h"
#include "commands/page_markup.h"
#include "commands/todays_markup.h"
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
// read, the member pages it lists and then the next category page (or,
// for a listing in today's markup that goes on, its next listing page,
// read the same way). The fetcher works ahead along that order; the pages
// come back in it.
class Walk {
 public:
  Walk(HttpClient& http, FetchReport& report, Problems& problems)
      : report_(report), problems_(problems), fetcher_(http) {}

  size_t found() const { return found_; }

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
    if (first_page_ && (category.Unreached() || category.outcome == FetchOutcome::kNoTls)) {
      problems_.Report(UnreachableLine(category));
      return false;
    }
    first_page_ = false;
    report_.Add(category, PageRole::kCategory);

    // A listing in today's markup may run over several pages: each is
    // queued after the members of the one before, in place of the next
    // category page, and prints nothing.
    Listing listing = ListingOf(category.text, /*first=*/true);
    ListingTrail trail(CategoryAddress(name));
    for (;;) {
      const Text more = trail.Follow(listing);
      const std::vector<Text> members = MemberAddresses(listing);
      for (const Text& member : members) {
        if (IsWikiAddress(member)) fetcher_.Queue(member);
      }
      if (!more.empty()) {
        fetcher_.Queue(more);
      } else if (next != nullptr) {
        fetcher_.Queue(CategoryAddress(next));
      }
      for (const Text& member : members) ReadMember(member);
      if (more.empty()) break;
      FetchedPage page = fetcher_.Next();
      report_.Add(page, PageRole::kListing);
      listing = ListingOf(page.text, /*first=*/false);
    }
    PrintLine(u"");
    return true;
  }

  void ReadMember(const Text& member) {
    if (!IsWikiAddress(member)) {
      TCommand::Create(member, Text());
      return;
    }
    FetchedPage page = fetcher_.Next();
    report_.Add(page, PageRole::kCommand);
    const size_t kept_before = CommandList().size();
    const auto command = TCommand::Create(member, TextFromBytes(page.text));
    if (command->Name.empty()) report_.AddNameless(page);
    // Only a page that arrived whole with status 200 counts as a find: a
    // page that failed still leaves its empty record.
    const bool arrived = page.outcome == FetchOutcome::kComplete && page.status == 200;
    if (arrived && CommandList().size() > kept_before) ++found_;
  }

  // The member links and the next listing page of a listing page. The
  // category's first page is read the way its markup asks; the pages that
  // follow it exist only in today's markup.
  static Listing ListingOf(const std::string& page_text, bool first) {
    auto page = TWebParser::Create();
    page->LoadFromString(TextFromBytes(page_text));
    if (!first || CategoryPageMarkup(*page) == PageMarkup::kToday) return TodaysListing(*page);
    Text region = MemberRegion(*page);
    page->Clear();
    page->LoadFromString(std::move(region));
    Listing listing;
    for (const auto& link : page->GetElements(u"a", u"NULL")) {
      listing.members.push_back(link->GetParameter(u"href"));
    }
    return listing;
  }

  // The wiki host + every member link.
  static std::vector<Text> MemberAddresses(const Listing& listing) {
    std::vector<Text> members;
    for (const Text& href : listing.members) members.push_back(WikiHost() + href);
    return members;
  }

  FetchReport& report_;
  Problems& problems_;
  PageFetcher fetcher_;
  bool first_page_ = true;
  size_t found_ = 0;
};

}  // namespace

WalkOutcome WalkCategories(HttpClient& http, FetchReport& report, Problems& problems) {
  size_t found = 0;
  {
    Walk walk(http, report, problems);
    if (!walk.Run()) return WalkOutcome::kUnreachable;
    found = walk.found();
  }
  PrintLine(kSeparatorLine);
  PrintLine(u"Sorting commands..");
  SortList(CommandList(), true, CompareCommandNames);
  return found == 0 ? WalkOutcome::kNothingFound : WalkOutcome::kFound;
}

}  // namespace kelvara
