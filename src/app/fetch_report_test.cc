#include "app/fetch_report.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

FetchedPage Page(const std::string& title, FetchOutcome outcome, int status = 200,
                 SocketFailure failure = SocketFailure::kNone) {
  FetchedPage page;
  page.url = TextFromBytes("wiki.test/wiki/index.php?title=" + title);
  page.outcome = outcome;
  page.status = status;
  page.failure = failure;
  return page;
}

std::string Shown(const std::string& title) {
  return "http://wiki.test/wiki/index.php?title=" + title;
}

TEST(FetchReportTest, SaysNothingWhenEveryPageArrivedWithStatus200) {
  FetchReport report;
  report.Add(Page("A", FetchOutcome::kComplete));
  report.Add(Page("B", FetchOutcome::kComplete));
  EXPECT_TRUE(report.Lines(2).empty());
  EXPECT_EQ(report.Lines(0),
            std::vector<std::string>{"the run kept no command: the reference page lists none "
                                     "and no keyword was added"});
}

TEST(FetchReportTest, ListsEachKindOfTroubleOnItsOwnLine) {
  FetchReport report;
  report.Add(Page("Gone", FetchOutcome::kComplete, 404));
  report.Add(Page("Refused", FetchOutcome::kNoConnection, 0, SocketFailure::kRefused));
  report.Add(Page("Broken", FetchOutcome::kComplete, 500));
  report.Add(Page("Stalled", FetchOutcome::kCutShort, 200, SocketFailure::kTimedOut));
  report.Add(Page("Moved", FetchOutcome::kComplete, 301));
  report.Add(Page("AlsoGone", FetchOutcome::kComplete, 404));
  report.Add(Page("HungUp", FetchOutcome::kNoStatusLine, 0));
  report.Add(Page("Huge", FetchOutcome::kTooLarge));
  report.Add(Page("Odd", FetchOutcome::kComplete, 0));
  const std::vector<std::string> expected = {
      "3 pages could not be fetched: " + Shown("Refused") + " (the connection was refused), " +
          Shown("Stalled") + " (the receive timed out before the server closed the connection), " +
          Shown("HungUp") + " (the connection closed before a status line arrived)",
      "1 page answered without a status line: " + Shown("Odd"),
      "1 page answered with status 301: " + Shown("Moved"),
      "2 pages answered with status 404: " + Shown("Gone") + ", " + Shown("AlsoGone"),
      "1 page answered with status 500: " + Shown("Broken"),
      "1 page passed 16 MiB and was cut there: " + Shown("Huge"),
  };
  EXPECT_EQ(report.Lines(5), expected);
}

TEST(FetchReportTest, NamesTenAddressesAtMost) {
  FetchReport report;
  std::string shown;
  for (int i = 0; i < 13; ++i) {
    report.Add(Page("P" + std::to_string(i), FetchOutcome::kComplete, 503));
    if (i < 10) shown += (i == 0 ? "" : ", ") + Shown("P" + std::to_string(i));
  }
  EXPECT_EQ(report.Lines(1), std::vector<std::string>{
                                 "13 pages answered with status 503: " + shown + " and 3 more"});
}

TEST(FetchReportTest, CommandPagesThatAnswered200WithoutAName) {
  FetchReport report;
  report.AddNameless(Page("Blank", FetchOutcome::kComplete));
  // Told already as pages that failed: not counted again.
  report.AddNameless(Page("Gone", FetchOutcome::kComplete, 404));
  report.AddNameless(Page("Huge", FetchOutcome::kTooLarge));
  report.AddNameless(Page("HungUp", FetchOutcome::kNoStatusLine, 0));
  EXPECT_EQ(report.Lines(3).back(),
            "1 command page gave no command name (the wiki's markup may have changed): " +
                Shown("Blank"));

  FetchReport many;
  std::string shown;
  for (int i = 0; i < 12; ++i) {
    many.AddNameless(Page("N" + std::to_string(i), FetchOutcome::kComplete));
    if (i < 10) shown += (i == 0 ? "" : ", ") + Shown("N" + std::to_string(i));
  }
  // The records stay: they count as kept commands.
  EXPECT_EQ(many.Lines(12), std::vector<std::string>{
                                "12 command pages gave no command name (the wiki's markup may "
                                "have changed): " + shown + " and 2 more"});
}

TEST(FetchReportTest, UnreachableLineNamesTheHostAndTheReason) {
  EXPECT_EQ(UnreachableLine(Page("Category:Application", FetchOutcome::kNoAddress, 0)),
            "cannot reach wiki.test (the name does not resolve); nothing was changed");
  EXPECT_EQ(UnreachableLine(Page("X", FetchOutcome::kNoConnection, 0, SocketFailure::kTimedOut)),
            "cannot reach wiki.test (the connection timed out); nothing was changed");
}

}  // namespace
}  // namespace kelvara
