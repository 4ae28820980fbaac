#include "app/category_walk.h"

#include <deque>
#include <memory>
#include <optional>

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

std::string MemberRegion(const ByteWebParser& page) {
  std::string region = page.GetElementContent("tr", FixQuotes("valign='top'"), 0);
  if (region.empty()) region = page.GetElementContent("div", FixQuotes("id='mw-pages'"), 0);
  return region;
}

int CompareCommandNames(const TCommand& a, const TCommand& b) {
  return CompareText(a.Name, b.Name) > 0 ? 1 : 0;
}

namespace {

// The member links and the next listing page of a listing page. The
// category's first page is read the way its markup asks; the pages that
// follow it exist only in today's markup.
Listing ListingOf(std::string page_text, bool first) {
  auto page = ByteWebParser::Create();
  page->LoadFromString(std::move(page_text));
  if (!first || CategoryPageMarkup(*page) == PageMarkup::kToday) return TodaysListing(*page);
  return Listing{LinksOf(MemberRegion(*page)), std::string()};
}

// The wiki host + every member link.
std::vector<Text> MemberAddresses(const Listing& listing) {
  std::vector<Text> members;
  for (const std::string& href : listing.members)
    members.push_back(WikiHost() + TextFromBytes(href));
  return members;
}

// The walk's fetches, in its order: a category page; once it has been
// read, the member pages it lists and then the next category page (or,
// for a listing in today's markup that goes on, its next listing page,
// read the same way). The fetcher works ahead along that order, and the
// pages are read on its workers as they arrive: a listing page into its
// links, a member page into its record. This thread takes them back in
// the walk's order, prints, and keeps the records.
class Walk {
 public:
  Walk(HttpClient& http, FetchReport& report, Problems& problems, size_t records_budget)
      : report_(report), problems_(problems), fetcher_(http), budget_(records_budget) {}

  size_t found() const { return found_; }

  // Why the walk stopped before its end; none when it went through.
  std::optional<WalkOutcome> Run() {
    QueueListing(CategoryAddress(kCategoryNames[0]), /*first=*/true);
    for (size_t i = 0; i < kCategoryNames.size(); ++i) {
      const char16_t* next = i + 1 < kCategoryNames.size() ? kCategoryNames[i + 1] : nullptr;
      if (const auto stop = WalkCategory(kCategoryNames[i], next)) return stop;
    }
    return std::nullopt;
  }

 private:
  // What a worker read from a page, for this thread to take.
  struct Read {
    Listing listing;
    std::shared_ptr<TCommand> command;
  };

  void QueueListing(TextView address, bool first) {
    auto read = std::make_shared<Read>();
    reads_.push_back(read);
    fetcher_.Queue(address, [read, first](FetchedPage& page) {
      read->listing = ListingOf(std::move(page.text), first);
      page.text = std::string();
    });
  }

  void QueueMember(const Text& member) {
    auto read = std::make_shared<Read>();
    reads_.push_back(read);
    fetcher_.Queue(member, [read, member](FetchedPage& page) {
      read->command = TCommand::New(member);
      read->command->ReadFields(std::move(page.text));
      // The reader keeps only the record; the page is not needed again.
      page.text = std::string();
    });
  }

  // The next page in the walk's order, and what was read from it.
  std::pair<FetchedPage, std::shared_ptr<Read>> NextPage() {
    FetchedPage page = fetcher_.Next();
    std::shared_ptr<Read> read = std::move(reads_.front());
    reads_.pop_front();
    return {std::move(page), std::move(read)};
  }

  // Why the walk stops here: the wiki gave no page at all (its first page
  // found nobody), or the records passed their budget.
  std::optional<WalkOutcome> WalkCategory(const char16_t* name, const char16_t* next) {
    PrintLine(kSeparatorLine);
    PrintLine(u"-Downloading commands-");
    PrintLine(u"'" + CategoryUrl(name) + u"'");
    PrintLine(u"");
    auto [category, read] = NextPage();
    if (first_page_ && category.Unreached()) {
      problems_.Report(UnreachableLine(category));
      return WalkOutcome::kUnreachable;
    }
    first_page_ = false;
    report_.Add(category, PageRole::kCategory);

    // A listing in today's markup may run over several pages: each is
    // queued after the members of the one before, in place of the next
    // category page, and prints nothing.
    Listing listing = std::move(read->listing);
    ListingTrail trail(CategoryAddress(name));
    for (;;) {
      const Text more = trail.Follow(listing);
      const std::vector<Text> members = MemberAddresses(listing);
      for (const Text& member : members) {
        if (IsWikiAddress(member)) QueueMember(member);
      }
      if (!more.empty()) {
        QueueListing(more, /*first=*/false);
      } else if (next != nullptr) {
        QueueListing(CategoryAddress(next), /*first=*/true);
      }
      for (const Text& member : members) {
        if (!KeepMember(member)) return WalkOutcome::kOverBudget;
      }
      if (more.empty()) break;
      auto [page, listing_read] = NextPage();
      report_.Add(page, PageRole::kListing);
      listing = std::move(listing_read->listing);
    }
    PrintLine(u"");
    return std::nullopt;
  }

  // False when the record would pass the budget: the walk stops there.
  bool KeepMember(const Text& member) {
    if (!IsWikiAddress(member)) {
      TCommand::Create(member, std::string());
      return true;
    }
    auto [page, read] = NextPage();
    report_.Add(page, PageRole::kCommand);
    TCommand& command = *read->command;
    if (IsCommandName(command.Name)) {
      records_text_ += command.TextSize();
      if (records_text_ > budget_) {
        problems_.Report(OverBudgetLine(page, budget_));
        return false;
      }
    }
    const bool kept = command.Settle();
    if (command.Name.empty()) report_.AddNameless(page);
    // Only a page that arrived whole with status 200 counts as a find: a
    // page that failed still leaves its empty record.
    const bool arrived = page.outcome == FetchOutcome::kComplete && page.status == 200;
    if (arrived && kept) ++found_;
    return true;
  }

  FetchReport& report_;
  Problems& problems_;
  PageFetcher fetcher_;
  // Per page queued and not yet taken, in the same order: what its worker
  // read from it.
  std::deque<std::shared_ptr<Read>> reads_;
  bool first_page_ = true;
  size_t found_ = 0;
  const size_t budget_;
  size_t records_text_ = 0;
};

}  // namespace

WalkOutcome WalkCategories(HttpClient& http, FetchReport& report, Problems& problems,
                           size_t records_budget) {
  size_t found = 0;
  {
    Walk walk(http, report, problems, records_budget);
    if (const auto stop = walk.Run()) return *stop;
    found = walk.found();
  }
  PrintLine(kSeparatorLine);
  PrintLine(u"Sorting commands..");
  SortList(CommandList(), true, CompareCommandNames);
  return found == 0 ? WalkOutcome::kNothingFound : WalkOutcome::kFound;
}

}  // namespace kelvara
