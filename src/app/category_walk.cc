#include "app/category_walk.h"

#include <optional>

#include "app/build_driver.h"
#include "commands/page_markup.h"
#include "commands/wiki.h"
#include "http/page_fetcher.h"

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

int CompareCommandNames(const TCommand& a, const TCommand& b) {
  return CompareText(a.Name, b.Name) > 0 ? 1 : 0;
}

namespace {

// What a fetch worker read from one page of the walk: the listing of a
// category or listing page, or the record of a member page.
struct PageRead {
  Listing listing;
  std::optional<TCommand> command;

  size_t HeldBytes() const { return listing.HeldBytes() + (command ? command->HeldBytes() : 0); }
};

// The wiki host + every member link.
std::vector<Text> MemberAddresses(const Listing& listing) {
  std::vector<Text> members;
  for (const std::string& href : listing.members)
    members.push_back(WikiHost() + TextFromBytes(href));
  return members;
}

// The walk's pages, in its order, through one PageFetcher: a category page;
// once it has been read, the member pages it lists and then the next
// category page (or, for a listing in today's markup that goes on, its
// next listing page, read the same way). The fetcher works ahead along
// that order, and each page is read where it arrived, on a fetch worker: a
// listing page into its links, a member page into its record. This thread
// takes them back in the walk's order with what was read, prints, and
// keeps the records.
class Walk {
 public:
  Walk(HttpClient& http, FetchReport& report, Problems& problems, size_t records_budget)
      : report_(report), problems_(problems), fetcher_(http), budget_(records_budget) {}

  size_t found() const { return found_; }
  CommandList TakeCommands() { return std::move(command_list_); }

  // Why the walk stopped before its end; none when it went through.
  std::optional<WalkOutcome> Run() {
    QueueListing(CategoryAddress(kCategoryNames[0]), ListingPage::kFirst);
    for (size_t i = 0; i < kCategoryNames.size(); ++i) {
      const char16_t* next = i + 1 < kCategoryNames.size() ? kCategoryNames[i + 1] : nullptr;
      if (const auto stop = WalkCategory(kCategoryNames[i], next)) return stop;
    }
    return std::nullopt;
  }

 private:
  void QueueListing(TextView address, ListingPage which) {
    fetcher_.Queue(address, [which](FetchedPage& page) {
      return PageRead{ReadListingPage(std::move(page.text), which), std::nullopt};
    });
  }

  // Only pages on the wiki's own host are fetched; a link elsewhere gives
  // the record of an empty page, in its place.
  void QueueMember(const Text& member) {
    if (!IsWikiAddress(member)) {
      fetcher_.QueueUnfetched(member, PageRead{{}, TCommand::Read(member, std::string())});
      return;
    }
    fetcher_.Queue(member, [member](FetchedPage& page) {
      return PageRead{{}, TCommand::Read(member, std::move(page.text))};
    });
  }

  // Why the walk stops here: the wiki gave no page at all (its first page
  // found nobody), or the records passed their budget.
  std::optional<WalkOutcome> WalkCategory(const char16_t* name, const char16_t* next) {
    PrintLine(kSeparatorLine);
    PrintLine(u"-Downloading commands-");
    PrintLine(u"'" + CategoryUrl(name) + u"'");
    PrintLine(u"");
    auto category = fetcher_.Next();
    if (first_page_ && category.page.Unreached()) {
      problems_.Report(UnreachableLine(category.page));
      return WalkOutcome::kUnreachable;
    }
    first_page_ = false;
    report_.Add(category.page, PageRole::kCategory);

    // A listing in today's markup may run over several pages: each is
    // queued after the members of the one before, in place of the next
    // category page, and prints nothing.
    Listing listing = std::move(category.result.listing);
    ListingTrail trail(CategoryAddress(name));
    for (;;) {
      const Text more = trail.Follow(listing);
      const std::vector<Text> members = MemberAddresses(listing);
      for (const Text& member : members) QueueMember(member);
      if (!more.empty()) {
        QueueListing(more, ListingPage::kFurther);
      } else if (next != nullptr) {
        QueueListing(CategoryAddress(next), ListingPage::kFirst);
      }
      for (size_t i = 0; i < members.size(); ++i) {
        if (!KeepMember()) return WalkOutcome::kOverBudget;
      }
      if (more.empty()) break;
      auto further = fetcher_.Next();
      report_.Add(further.page, PageRole::kListing);
      listing = std::move(further.result.listing);
    }
    PrintLine(u"");
    return std::nullopt;
  }

  // Takes the next member page and keeps its record; false when the record
  // would pass the budget: the walk stops there.
  bool KeepMember() {
    auto [page, read] = fetcher_.Next();
    TCommand& command = *read.command;
    report_.Add(page, PageRole::kCommand);
    if (IsCommandName(command.Name)) {
      records_bytes_ += command.HeldBytes();
      if (records_bytes_ > budget_) {
        problems_.Report(OverBudgetLine(page, budget_));
        return false;
      }
    }
    if (command.Name.empty()) report_.AddNameless(page);
    // Only a page that arrived whole with status 200 counts as a find: a
    // page that failed still leaves its empty record.
    if (KeepCommand(std::move(command), command_list_) && page.Arrived()) ++found_;
    return true;
  }

  FetchReport& report_;
  Problems& problems_;
  PageFetcher<PageRead> fetcher_;
  CommandList command_list_;
  bool first_page_ = true;
  size_t found_ = 0;
  const size_t budget_;
  size_t records_bytes_ = 0;
};

}  // namespace

WalkResult WalkCategories(HttpClient& http, FetchReport& report, Problems& problems,
                          size_t records_budget) {
  WalkResult result;
  size_t found = 0;
  {
    Walk walk(http, report, problems, records_budget);
    const std::optional<WalkOutcome> stop = walk.Run();
    result.command_list = walk.TakeCommands();
    if (stop) {
      result.outcome = *stop;
      return result;
    }
    found = walk.found();
  }
  PrintLine(kSeparatorLine);
  PrintLine(u"Sorting commands..");
  SortList(result.command_list, true, CompareCommandNames);
  result.outcome = found == 0 ? WalkOutcome::kNothingFound : WalkOutcome::kFound;
  return result;
}

}  // namespace kelvara
