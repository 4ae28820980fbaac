#ifndef KELVARA_APP_FETCH_REPORT_H_
#define KELVARA_APP_FETCH_REPORT_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "http/fetched_page.h"

namespace kelvara {

// What a page was to the walk.
enum class PageRole {
  kCategory,  // the first page of a category's listing
  kListing,   // a further page of a listing
  kCommand,   // a member page
};

// What went wrong with the pages of a run, told at its end: the pages that
// could not be fetched, those refused over TLS, those that answered with a
// status other than 200, those cut at the size cap, the command pages that
// gave no name; or, for a run that found no command at all, why.
class FetchReport {
 public:
  // Each list names at most this many addresses, then "and N more".
  static constexpr size_t kAddressesShown = 10;

  // Counts the page and lists it when it failed; a page never asked for
  // (kNotAsked) is left out.
  void Add(const FetchedPage& page, PageRole role);
  // A command page that gave no command name: told when it answered 200,
  // since its markup was then not understood (other pages are told by Add).
  void AddNameless(const FetchedPage& page);
  // One line per list; none when every page arrived whole with status 200.
  std::vector<std::string> Lines() const;
  // The one line for a run that found no command on `host`: what the
  // category pages and the command pages gave instead.
  std::string NothingFoundLine(TextView host) const;

 private:
  // What became of the pages of one role, counted by what failed.
  struct Tally {
    size_t pages = 0;
    size_t failed = 0;
    std::map<std::string, size_t> by_failure;  // "answered 503": 33
  };
  static std::string AllFailed(const Tally& tally, const std::string& kind);

  std::vector<std::string> not_fetched_;  // address (reason)
  // Per host and reason: the addresses that TLS refused.
  std::map<std::string, std::vector<std::string>> refused_over_tls_;
  std::map<int, std::vector<std::string>> by_status_;
  std::vector<std::string> cut_;
  std::vector<std::string> nameless_;
  Tally categories_;
  Tally commands_;
};

// The line for a wiki that gave no page at all: its first page found no
// server, or TLS or the proxy refused it.
std::string UnreachableLine(const FetchedPage& first_page);

// The line for a run whose records passed their budget of `budget` bytes
// of page text with the record of `page`.
std::string OverBudgetLine(const FetchedPage& page, size_t budget);

}  // namespace kelvara

#endif  // KELVARA_APP_FETCH_REPORT_H_
