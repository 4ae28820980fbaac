#ifndef KELVARA_APP_CATEGORY_WALK_H_
#define KELVARA_APP_CATEGORY_WALK_H_

#include <array>

#include "app/fetch_report.h"
#include "base/text.h"
#include "commands/command.h"
#include "host/console.h"
#include "http/http_client.h"

namespace kelvara {

// The wiki's category pages, in the order they are walked (not sorted).
extern const std::array<const char16_t*, 33> kCategoryNames;

// Wiki host + "/wiki/index.php?title=Category:" + name.
Text CategoryAddress(TextView name);
// "http::" + wiki host + "/wiki/index.php?title=Category:" + name.
Text CategoryUrl(TextView name);

// 1 when a's name sorts after b's, otherwise 0: a greater-than test.
int CompareCommandNames(const TCommand& a, const TCommand& b);

enum class WalkOutcome {
  kUnreachable,   // the wiki gave no page at all; the walk stopped there
  kOverBudget,    // the records passed their budget; the walk stopped there
  kNothingFound,  // no command came from a page that arrived
  kFound,
};

// What the walk gives the rest of the run.
struct WalkResult {
  WalkOutcome outcome = WalkOutcome::kNothingFound;
  // The records kept, sorted by name once the walk went through; those
  // kept before it stopped otherwise.
  CommandList command_list;
};

// The records of a run hold at most this much page text: a wiki whose
// pages would give more is no wiki the reference page could serve, and
// the run's memory stays bounded whatever it sends.
inline constexpr size_t kRecordsBudget = size_t{128} << 20;

// Visits every category page through `http` and its listing, reads every
// member page into a record, keeps the records that are commands (printing
// each one's line) and sorts them by name; every page fetched goes into
// `report`. Stops at the first page, with the problem reported to
// `problems`, when that page found no server or TLS refused it. Stops too,
// with the problem reported, when a kept record would take the records'
// text past `records_budget` bytes. Runs on the thread that prints the
// run's lines; the pages are fetched and read on a PageFetcher's workers.
WalkResult WalkCategories(HttpClient& http, FetchReport& report, Problems& problems,
                          size_t records_budget = kRecordsBudget);

}  // namespace kelvara

#endif  // KELVARA_APP_CATEGORY_WALK_H_
