/*
 * Sorts the pages of a run by what became of them and words the problem lines told at its end. Add
 * files a page that failed under a list chosen by FateOf and, for category and command pages, also
 * counts it in a tally keyed by the failure's wording. Lines reads the lists, while
 * NothingFoundLine reads the tallies, so the two tell the same failures in different detail. A new
 * PageFate needs a case in both FailureOf and Add. The two free functions at the end use no
 * report: they word a stopped run from the page that stopped it.
 */
#include "app/fetch_report.h"

#include "http/http_client.h"
#include "http/http_page_reader.h"

namespace kelvara {
namespace {

// The page's address: its target, which a wiki's link gave, as problem
// lines show what a server sent.
std::string Shown(TextView url) {
  // Only the target goes through ShownText; the host is shown whole, so a long title cannot push
  // it out of the line.
  const HostAndTarget address = SplitHostAndTarget(url);
  return "http://" + BytesFromText(address.host) + ShownText(BytesFromText(address.target));
}

// The address, with the number of tries when there was more than one.
std::string ShownWithTries(const FetchedPage& page) {
  return Shown(page.url) + (page.tries > 1 ? " (" + std::to_string(page.tries) + " tries)" : "");
}

std::string HostOf(const FetchedPage& page) {
  return BytesFromText(SplitHostAndTarget(page.url).host);
}

// "1 page", "3 pages"; with a kind, "3 command pages"
std::string Pages(size_t count, const std::string& kind = "") {
  return std::to_string(count) + (kind.empty() ? "" : " " + kind) +
         (count == 1 ? " page" : " pages");
}

// "a, b, c and 4 more"
std::string AddressList(const std::vector<std::string>& addresses) {
  std::string list;
  // With 13 addresses, 10 are shown and the tail says "and 3 more"; with exactly 10 there is no
  // tail.
  const size_t shown = std::min(addresses.size(), FetchReport::kAddressesShown);
  for (size_t i = 0; i < shown; ++i) list += (i == 0 ? "" : ", ") + addresses[i];
  if (addresses.size() > shown)
    list += " and " + std::to_string(addresses.size() - shown) + " more";
  return list;
}

// How a page failed, in the words of the summary ("answered 503"); empty
// for a page that arrived with status 200.
std::string FailureOf(const FetchedPage& page) {
  // These words are the keys of Tally::by_failure, so pages with equal words are counted as one
  // kind. The number of tries is left out for that reason: two 503 pages that took 1 and 3 tries
  // must not become two kinds.
  switch (FateOf(page)) {
    case PageFate::kArrived:
    case PageFate::kNotAsked: return "";
    case PageFate::kAnswered:
      return page.status == 0 ? "answered without a status line"
                              : "answered " + std::to_string(page.status);
    case PageFate::kTooLarge: return "passed the size cap";
    case PageFate::kRefusedTls: return "failed over TLS (" + ReasonOf(page) + ")";
    case PageFate::kProxyRefused:
    case PageFate::kUnreachable:
    case PageFate::kBroken:
    case PageFate::kUnreadable: return "could not be fetched (" + ReasonOf(page) + ")";
  }
  return "";
}

// "20 answered 503 and 13 could not be fetched (...)"
std::string FailuresSaid(const std::map<std::string, size_t>& by_failure) {
  std::string said;
  size_t left = by_failure.size();
  for (const auto& [failure, count] : by_failure) {
    said += std::to_string(count) + " " + failure;
    --left;
    // For three kinds, left is 2, 1 and 0 after each step, which gives "a, b and c". The map hands
    // the kinds over in the order of their words.
    said += left == 0 ? "" : left == 1 ? " and " : ", ";
  }
  return said;
}

}  // namespace

void FetchReport::Add(const FetchedPage& page, PageRole role) {
  // A page that was never asked for (a link off the wiki's host) tells
  // nothing about the wiki.
  if (FateOf(page) == PageFate::kNotAsked) return;
  // A further listing page has no tally, so its failure cannot sway NothingFoundLine; it still
  // reaches the lists below.
  Tally* tally = role == PageRole::kCategory  ? &categories_
                 : role == PageRole::kCommand ? &commands_
                                              : nullptr;
  const std::string failure = FailureOf(page);
  if (tally != nullptr) {
    ++tally->pages;
    if (!failure.empty()) {
      ++tally->failed;
      ++tally->by_failure[failure];
    }
  }
  switch (FateOf(page)) {
    case PageFate::kArrived:
    case PageFate::kNotAsked: return;
    case PageFate::kAnswered: by_status_[page.status].push_back(ShownWithTries(page)); return;
    case PageFate::kTooLarge: cut_.push_back(Shown(page.url)); return;
    case PageFate::kRefusedTls:
      // The key becomes the start of the line in Lines, so pages refused by one host for one
      // reason share a line and their addresses carry no reason.
      refused_over_tls_[HostOf(page) + ": " + ReasonOf(page)].push_back(Shown(page.url));
      return;
    case PageFate::kProxyRefused:
    case PageFate::kUnreachable:
    case PageFate::kBroken:
    case PageFate::kUnreadable:
      // The tries go inside the reason's parentheses, as in "(the connection was refused; 3
      // tries)", so ShownWithTries does not fit here.
      not_fetched_.push_back(Shown(page.url) + " (" + ReasonOf(page) +
                             (page.tries > 1 ? "; " + std::to_string(page.tries) + " tries" : "") +
                             ")");
      return;
  }
}

void FetchReport::AddNameless(const FetchedPage& page) {
  if (page.Arrived()) {
    nameless_.push_back(Shown(page.url));
  }
}

std::vector<std::string> FetchReport::Lines() const {
  std::vector<std::string> lines;
  if (!not_fetched_.empty()) {
    lines.push_back(Pages(not_fetched_.size()) +
                    " could not be fetched: " + AddressList(not_fetched_));
  }
  for (const auto& [reason, addresses] : refused_over_tls_) {
    lines.push_back(reason + "; " + AddressList(addresses) + " not fetched");
  }
  // The map yields statuses in rising order, so answers without a status line, kept under 0, come
  // first.
  for (const auto& [status, addresses] : by_status_) {
    const std::string answer = status == 0 ? "answered without a status line"
                                           : "answered with status " + std::to_string(status);
    lines.push_back(Pages(addresses.size()) + " " + answer + ": " + AddressList(addresses));
  }
  if (!cut_.empty()) {
    lines.push_back(Pages(cut_.size()) + " passed " + std::to_string(kMaxBodyBytes >> 20) +
                    " MiB and " + (cut_.size() == 1 ? "was" : "were") +
                    " cut there: " + AddressList(cut_));
  }
  if (!nameless_.empty()) {
    lines.push_back(
        Pages(nameless_.size(), "command") +
        " gave no command name (the wiki's markup may have changed): " + AddressList(nameless_));
  }
  return lines;
}

// "33 category pages answered 503", or for failures of several kinds, "33
// category pages: 20 answered 503 and 13 could not be fetched (...)".
std::string FetchReport::AllFailed(const Tally& tally, const std::string& kind) {
  const std::string pages = Pages(tally.pages, kind);
  // Both callers make sure that at least one page failed and that none arrived. With a single kind
  // its count equals tally.pages, so it is not repeated.
  if (tally.by_failure.size() == 1) return pages + " " + tally.by_failure.begin()->first;
  return pages + ": " + FailuresSaid(tally.by_failure);
}

std::string FetchReport::NothingFoundLine(TextView host) const {
  std::string why;
  // The test for zero pages matters here and below: with no pages, failed == pages would hold as 0
  // == 0.
  if (categories_.pages > 0 && categories_.failed == categories_.pages) {
    why = AllFailed(categories_, "category");
  } else if (commands_.pages == 0) {
    why = "no category page listed a command page";
  } else if (commands_.failed == commands_.pages) {
    why = "its " + AllFailed(commands_, "command");
  } else {
    // At least one command page arrived, but the number also takes in those that failed.
    why = "its " + Pages(commands_.pages, "command") + " held no command";
  }
  return BytesFromText(host) + " answered but gave no command (" + why + "); nothing was changed";
}

std::string UnreachableLine(const FetchedPage& first_page) {
  const PageFate fate = FateOf(first_page);
  // Here the reason itself says who refused, so it stands alone after the host instead of
  // explaining "cannot reach".
  if (fate == PageFate::kRefusedTls || fate == PageFate::kProxyRefused) {
    return HostOf(first_page) + ": " + ReasonOf(first_page) + "; nothing was changed";
  }
  return "cannot reach " + HostOf(first_page) + " (" + ReasonOf(first_page) +
         "); nothing was changed";
}

std::string OverBudgetLine(const FetchedPage& page, size_t budget) {
  return "the command records passed their budget of " + std::to_string(budget >> 20) +
         " MiB of page text with " + Shown(page.url) + "; nothing was changed";
}

}  // namespace kelvara
