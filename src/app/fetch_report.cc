#include "app/fetch_report.h"

#include "net/http_page_reader.h"

namespace kelvara {
namespace {

std::string Shown(TextView url) { return "http://" + BytesFromText(url); }

// "1 page", "3 pages"; with a kind, "3 command pages"
std::string Pages(size_t count, const std::string& kind = "") {
  return std::to_string(count) + (kind.empty() ? "" : " " + kind) +
         (count == 1 ? " page" : " pages");
}

// "a, b, c and 4 more"
std::string AddressList(const std::vector<std::string>& addresses) {
  std::string list;
  const size_t shown = std::min(addresses.size(), FetchReport::kAddressesShown);
  for (size_t i = 0; i < shown; ++i) list += (i == 0 ? "" : ", ") + addresses[i];
  if (addresses.size() > shown) list += " and " + std::to_string(addresses.size() - shown) + " more";
  return list;
}

std::string ReasonOf(const FetchedPage& page) {
  switch (page.outcome) {
    case FetchOutcome::kNoAddress: return "the name does not resolve";
    case FetchOutcome::kNoConnection: return SocketFailureText(page.failure);
    case FetchOutcome::kNoStatusLine: return "the connection closed before a status line arrived";
    case FetchOutcome::kCutShort:
      return page.failure == SocketFailure::kTimedOut
                 ? "the receive timed out before the server closed the connection"
                 : "the receive failed before the server closed the connection";
    case FetchOutcome::kComplete:
    case FetchOutcome::kTooLarge: break;
  }
  return "";
}

}  // namespace

void FetchReport::Add(const FetchedPage& page) {
  switch (page.outcome) {
    case FetchOutcome::kComplete:
      if (page.status != 200) by_status_[page.status].push_back(Shown(page.url));
      return;
    case FetchOutcome::kTooLarge:
      cut_.push_back(Shown(page.url));
      return;
    default:
      not_fetched_.push_back(Shown(page.url) + " (" + ReasonOf(page) + ")");
  }
}

void FetchReport::AddNameless(const FetchedPage& page) {
  if (page.outcome == FetchOutcome::kComplete && page.status == 200) {
    nameless_.push_back(Shown(page.url));
  }
}

std::vector<std::string> FetchReport::Lines(size_t commands_kept) const {
  std::vector<std::string> lines;
  if (!not_fetched_.empty()) {
    lines.push_back(Pages(not_fetched_.size()) +
                    " could not be fetched: " + AddressList(not_fetched_));
  }
  for (const auto& [status, addresses] : by_status_) {
    const std::string answer =
        status == 0 ? "answered without a status line" : "answered with status " + std::to_string(status);
    lines.push_back(Pages(addresses.size()) + " " + answer + ": " +
                    AddressList(addresses));
  }
  if (!cut_.empty()) {
    lines.push_back(Pages(cut_.size()) + " passed " +
                    std::to_string(kMaxBodyBytes >> 20) + " MiB and " +
                    (cut_.size() == 1 ? "was" : "were") + " cut there: " + AddressList(cut_));
  }
  if (!nameless_.empty()) {
    lines.push_back(Pages(nameless_.size(), "command") +
                    " gave no command name (the wiki's markup may have changed): " +
                    AddressList(nameless_));
  }
  if (commands_kept == 0) {
    lines.push_back("the run kept no command: the reference page lists none and no keyword was added");
  }
  return lines;
}

std::string UnreachableLine(const FetchedPage& first_page) {
  return "cannot reach " + BytesFromText(SplitHostAndTarget(first_page.url).host) + " (" +
         ReasonOf(first_page) + "); nothing was changed";
}

}  // namespace kelvara
