#ifndef KELVARA_APP_CATEGORY_WALK_H_
#define KELVARA_APP_CATEGORY_WALK_H_

#include <array>

#include "app/fetch_report.h"
#include "base/text.h"
#include "host/console.h"
#include "net/http_client.h"
#include "scan/web_parser.h"

namespace kelvara {

class TCommand;

// The wiki's category pages, in the order they are walked (not sorted).
extern const std::array<const char16_t*, 33> kCategoryNames;

// Wiki host + "/wiki/index.php?title=Category:" + name.
Text CategoryAddress(TextView name);
// "http::" + wiki host + "/wiki/index.php?title=Category:" + name.
Text CategoryUrl(TextView name);

// The member listing of a scanned category page: the content of its first
// <tr valign="top">, or failing that of its first <div id="mw-pages">.
Text MemberRegion(const TWebParser& page);

// 1 when a's name sorts after b's, otherwise 0: a greater-than test.
int CompareCommandNames(const TCommand& a, const TCommand& b);

enum class WalkOutcome {
  kUnreachable,   // the wiki gave no page at all; the walk stopped there
  kNothingFound,  // no command came from a page that arrived
  kFound,
};

// Visits every category page through `http`, makes a record of every member
// link, and sorts the records by name; every page fetched goes into
// `report`. Stops at the first page, with the problem reported to
// `problems`, when that page found no server or TLS refused it.
WalkOutcome WalkCategories(HttpClient& http, FetchReport& report, Problems& problems);

}  // namespace kelvara

#endif  // KELVARA_APP_CATEGORY_WALK_H_
