#ifndef KELVARA_APP_FETCH_REPORT_H_
#define KELVARA_APP_FETCH_REPORT_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "net/page_fetcher.h"

namespace kelvara {

// What went wrong with the pages of a run, told at its end: the pages that
// could not be fetched, those that answered with a status other than 200,
// those cut at the size cap, the command pages that gave no name, and a run
// that kept no command.
class FetchReport {
 public:
  // Each list names at most this many addresses, then "and N more".
  static constexpr size_t kAddressesShown = 10;

  void Add(const FetchedPage& page);
  // A command page that gave no command name: told when it answered 200,
  // since its markup was then not understood (other pages are told by Add).
  void AddNameless(const FetchedPage& page);
  // One line per list; none when every page arrived whole with status 200
  // and commands were kept.
  std::vector<std::string> Lines(size_t commands_kept) const;

 private:
  std::vector<std::string> not_fetched_;  // address (reason)
  std::map<int, std::vector<std::string>> by_status_;
  std::vector<std::string> cut_;
  std::vector<std::string> nameless_;
};

// The line for a wiki that gave no page at all.
std::string UnreachableLine(const FetchedPage& first_page);

}  // namespace kelvara

#endif  // KELVARA_APP_FETCH_REPORT_H_
