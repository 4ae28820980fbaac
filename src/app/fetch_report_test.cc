/*
 * Checks the wording, grouping and order of the report's lines on FetchedPage values built by
 * hand, with no server behind them. Page makes the basic value, and RefusedOverTls, Unreadable and
 * Slow adjust it for failures that need more fields. The tests feed such pages to a FetchReport
 * and compare its lines whole, or pass a single page to UnreachableLine. The expected strings
 * include the phrases of ReasonOf and the escaping of ShownText, so a change of wording there
 * shows up here too.
 */
#include "app/fetch_report.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// The defaults describe a page that went well: status 200, no failure, one try. The address has no
// scheme, like those the walk queues.
FetchedPage Page(const std::string& title, FetchOutcome outcome, int status = 200,
                 SocketFailure failure = SocketFailure::kNone, int tries = 1) {
  FetchedPage page;
  page.url = TextFromBytes("wiki.test/wiki/index.php?title=" + title);
  page.outcome = outcome;
  page.status = status;
  // With kNone the failure keeps its default, and the reason must then come from the outcome
  // alone: kNoAddress reads as "the name does not resolve", and kCutShort as a connection closed
  // before the page was whole.
  if (failure != SocketFailure::kNone) page.failure = Status::Socket(failure);
  page.tries = tries;
  return page;
}

FetchedPage RefusedOverTls(const std::string& title, TlsFailure failure) {
  FetchedPage page = Page(title, FetchOutcome::kNoTls, 0);
  page.failure = Status::Tls(failure);
  page.secure = true;
  return page;
}

// The status stays 200 although the page counts as not fetched: the outcome decides here, not the
// status. The coding matters for kUnknownCoding; other failures pass an empty one.
FetchedPage Unreadable(const std::string& title, ResponseFailure failure, const std::string& coding,
                       int tries) {
  FetchedPage page = Page(title, FetchOutcome::kUnreadable, 200, SocketFailure::kNone, tries);
  page.failure = Status::Response(failure);
  page.unknown_coding = coding;
  page.secure = true;
  return page;
}

// Same outcome and status as a page whose connection closed early, but the TooSlow failure
// replaces that reason with the one about slow sending.
FetchedPage Slow(const std::string& title) {
  FetchedPage page = Page(title, FetchOutcome::kCutShort, 200, SocketFailure::kNone, 3);
  page.failure = Status::TooSlow();
  page.secure = true;
  return page;
}

std::string Shown(const std::string& title) {
  return "http://wiki.test/wiki/index.php?title=" + title;
}

TEST(FetchReportTest, SaysNothingWhenEveryPageArrivedWithStatus200) {
  FetchReport report;
  report.Add(Page("A", FetchOutcome::kComplete), PageRole::kCategory);
  report.Add(Page("B", FetchOutcome::kComplete, 200, SocketFailure::kNone, 3),
             PageRole::kCommand);  // arrived on its third try: no problem
  EXPECT_TRUE(report.Lines().empty());
}

TEST(FetchReportTest, ListsEachKindOfTroubleOnItsOwnLine) {
  FetchReport report;
  // The kinds are mixed on purpose of grouping: Gone and AlsoGone stand apart here but share the
  // 404 line, and eight pages scattered through the list share the first line. Odd and HungUp both
  // have status 0, yet Odd is a complete answer and is listed by status, while HungUp counts as
  // not fetched. Stalled and Short differ only in their failure, which picks the reason.
  const FetchedPage pages[] = {
      Page("Gone", FetchOutcome::kComplete, 404),
      Page("Refused", FetchOutcome::kNoConnection, 0, SocketFailure::kRefused, 3),
      Page("Broken", FetchOutcome::kComplete, 500, SocketFailure::kNone, 3),
      Page("Stalled", FetchOutcome::kCutShort, 200, SocketFailure::kTimedOut),
      Page("Moved", FetchOutcome::kComplete, 301),
      Page("AlsoGone", FetchOutcome::kComplete, 404),
      Page("HungUp", FetchOutcome::kNoStatusLine, 0),
      Page("Huge", FetchOutcome::kTooLarge),
      Page("Odd", FetchOutcome::kComplete, 0),
      RefusedOverTls("SelfSigned", TlsFailure::kSelfSigned),
      RefusedOverTls("AlsoSelfSigned", TlsFailure::kSelfSigned),
      RefusedOverTls("Expired", TlsFailure::kExpired),
      Unreadable("Corrupt", ResponseFailure::kCorrupt, "", 3),
      Unreadable("Brotli", ResponseFailure::kUnknownCoding, "br", 1),
      Page("Short", FetchOutcome::kCutShort, 200),
      Unreadable("HugeHead", ResponseFailure::kHeadTooLarge, "", 1),
      Slow("Drip"),
      Page("Away", FetchOutcome::kNotAsked, 0),  // never asked for: not told
  };
  for (const FetchedPage& page : pages) report.Add(page, PageRole::kCommand);
  // Lines come by kind, not in the order of Add. The TLS lines follow their text, so "has expired"
  // precedes "is not trusted" though Expired was added last, and the statuses rise from 0 to 500.
  // Within a line the addresses keep the order in which they were added. Broken shows its tries
  // after the address, Refused inside the reason.
  const std::vector<std::string> expected = {
      "8 pages could not be fetched: " + Shown("Refused") +
          " (the connection was refused; 3 tries), " + Shown("Stalled") +
          " (the receive timed out before the server closed the connection), " + Shown("HungUp") +
          " (the connection closed before a status line arrived), " + Shown("Corrupt") +
          " (the page's compressed data is corrupt; 3 tries), " + Shown("Brotli") +
          " (the page comes in a coding the tool cannot read (br)), " + Shown("Short") +
          " (the connection closed before the page was whole), " + Shown("HugeHead") +
          " (the answer's head is too large), " + Shown("Drip") +
          " (the wiki sent too slowly over HTTPS; 3 tries)",
      "wiki.test: the certificate has expired or is not valid yet; " + Shown("Expired") +
          " not fetched",
      "wiki.test: the certificate is not trusted (self-signed); " + Shown("SelfSigned") + ", " +
          Shown("AlsoSelfSigned") + " not fetched",
      "1 page answered without a status line: " + Shown("Odd"),
      "1 page answered with status 301: " + Shown("Moved"),
      "2 pages answered with status 404: " + Shown("Gone") + ", " + Shown("AlsoGone"),
      "1 page answered with status 500: " + Shown("Broken") + " (3 tries)",
      "1 page passed 16 MiB and was cut there: " + Shown("Huge"),
  };
  EXPECT_EQ(report.Lines(), expected);
}

// What the wiki sent reaches a problem line escaped and cut at 80 bytes:
// the targets of its links and the codings it names.
TEST(FetchReportTest, WhatTheWikiSentIsShownEscapedAndCut) {
  FetchReport report;
  const std::string long_title(100, 'L');
  // The bytes after Bell include a terminal's colour sequence, which would take effect if it were
  // printed raw. This target is 35 bytes long, so it is escaped but not cut.
  report.Add(Page("Bell\x07\x1B[31mRed", FetchOutcome::kComplete, 404), PageRole::kCommand);
  report.Add(Page(long_title, FetchOutcome::kComplete, 404), PageRole::kCommand);
  report.Add(
      Unreadable("Odd", ResponseFailure::kUnknownCoding, "br\r\n" + std::string(200, 'x'), 1),
      PageRole::kCommand);
  // The cut counts bytes before escaping. The target's fixed part is 22 bytes, which leaves 58 of
  // the 100 L's; the host in front is not counted. In the coding, "br" and the two control bytes
  // make 4, which leaves 76 x's, although the two escapes take up eight characters on the line.
  const std::string target = "/wiki/index.php?title=";
  EXPECT_EQ(report.Lines(),
            (std::vector<std::string>{
                "1 page could not be fetched: " + Shown("Odd") +
                    " (the page comes in a coding the tool cannot read (br\\x0D\\x0A" +
                    std::string(76, 'x') + "...))",
                "2 pages answered with status 404: " + Shown("Bell\\x07\\x1B[31mRed") + ", " +
                    "http://wiki.test" + target + std::string(80 - target.size(), 'L') + "..."}));
}

TEST(FetchReportTest, NamesTenAddressesAtMost) {
  FetchReport report;
  std::string shown;
  for (int i = 0; i < 13; ++i) {
    report.Add(Page("P" + std::to_string(i), FetchOutcome::kComplete, 503), PageRole::kCommand);
    // The limit is written out as 10, not taken from kAddressesShown, so changing that constant
    // fails this test. P0 to P9 are named in the order added, and the leading count still covers
    // all 13.
    if (i < 10) shown += (i == 0 ? "" : ", ") + Shown("P" + std::to_string(i));
  }
  EXPECT_EQ(report.Lines(), std::vector<std::string>{"13 pages answered with status 503: " + shown +
                                                     " and 3 more"});
}

TEST(FetchReportTest, CommandPagesThatAnswered200WithoutAName) {
  FetchReport report;
  report.AddNameless(Page("Blank", FetchOutcome::kComplete));
  // Told already as pages that failed: not counted again.
  report.AddNameless(Page("Gone", FetchOutcome::kComplete, 404));
  report.AddNameless(Page("Huge", FetchOutcome::kTooLarge));
  report.AddNameless(Page("HungUp", FetchOutcome::kNoStatusLine, 0));
  // Add is not called in this test, so its lists are empty and Blank alone gives a line; back()
  // needs that one line to exist.
  EXPECT_EQ(report.Lines().back(),
            "1 command page gave no command name (the wiki's markup may have changed): " +
                Shown("Blank"));

  // A fresh report, so that Blank does not count among these: of 12 pages, N0 to N9 are named and
  // 2 are left for the tail.
  FetchReport many;
  std::string shown;
  for (int i = 0; i < 12; ++i) {
    many.AddNameless(Page("N" + std::to_string(i), FetchOutcome::kComplete));
    if (i < 10) shown += (i == 0 ? "" : ", ") + Shown("N" + std::to_string(i));
  }
  // The records stay: they count as kept commands.
  EXPECT_EQ(many.Lines(),
            std::vector<std::string>{"12 command pages gave no command name (the wiki's markup may "
                                     "have changed): " +
                                     shown + " and 2 more"});
}

TEST(FetchReportTest, UnreachableLineNamesTheHostAndTheReason) {
  EXPECT_EQ(UnreachableLine(Page("Category:Application", FetchOutcome::kNoAddress, 0)),
            "cannot reach wiki.test (the name does not resolve); nothing was changed");
  EXPECT_EQ(UnreachableLine(Page("X", FetchOutcome::kNoConnection, 0, SocketFailure::kTimedOut)),
            "cannot reach wiki.test (the connection timed out); nothing was changed");
  // Marking the page secure adds "over HTTPS" to the reason. Its three tries are not told:
  // UnreachableLine leaves the number out, unlike the lines of a report.
  FetchedPage refused_on_443 =
      Page("X", FetchOutcome::kNoConnection, 0, SocketFailure::kRefused, 3);
  refused_on_443.secure = true;
  EXPECT_EQ(UnreachableLine(refused_on_443),
            "cannot reach wiki.test (the connection was refused over HTTPS); nothing was changed");
  // A TLS refusal takes the other form of the line, which starts with the host and does not say
  // "cannot reach".
  EXPECT_EQ(UnreachableLine(RefusedOverTls("X", TlsFailure::kNameMismatch)),
            "wiki.test: the certificate is for another name; nothing was changed");
}

// Through a proxy, each line names it, never with its credentials (the
// client keeps those out of `via`); the proxy's refusals and an unusable
// setting stop the run as TLS's refusals do.
TEST(FetchReportTest, LinesThroughAProxyNameIt) {
  // Works on its own copy of the page. The failure is replaced only when one is given, so a socket
  // failure already set by Page survives a call that passes just the proxy.
  const auto through = [](FetchedPage page, const std::string& via, Status failure = Status()) {
    page.via = via;
    if (!failure.ok()) page.failure = failure;
    return page;
  };
  const std::string proxy = "http://proxy.test:3128";
  // Built outside the table because secure has to be set afterwards; it stands for a tunnel that
  // the proxy turned down.
  FetchedPage tunnel_refused =
      through(Page("X", FetchOutcome::kProxyRefused, 0), proxy, Status::ProxyRefused(403));
  tunnel_refused.secure = true;
  struct Case {
    FetchedPage first_page;
    std::string line;
  };
  // The two rows with 407 get the same line by different ways: one is a complete answer with that
  // status through the proxy, the other has the outcome kProxyRefused. Status 0 there means the
  // proxy gave no status line. In the last row via holds the name of the setting instead of a
  // proxy's address.
  const Case cases[] = {
      {through(Page("X", FetchOutcome::kNoConnection, 0, SocketFailure::kRefused), proxy),
       "cannot reach wiki.test (the connection was refused through the proxy " + proxy +
           "); nothing was changed"},
      {through(Page("X", FetchOutcome::kNoAddress, 0), proxy),
       "cannot reach wiki.test (the proxy " + proxy + " does not resolve); nothing was changed"},
      {through(Page("X", FetchOutcome::kComplete, 407), proxy),
       "wiki.test: the proxy " + proxy +
           " answered 407 Proxy Authentication Required; nothing was changed"},
      {through(Page("X", FetchOutcome::kProxyRefused, 0), proxy, Status::ProxyRefused(407)),
       "wiki.test: the proxy " + proxy +
           " answered 407 Proxy Authentication Required; nothing was changed"},
      {tunnel_refused, "wiki.test: the proxy " + proxy +
                           " refused the tunnel with status 403; nothing was changed"},
      {through(Page("X", FetchOutcome::kProxyRefused, 0), proxy, Status::ProxyRefused(0)),
       "wiki.test: the proxy " + proxy +
           " gave no status line for the tunnel; nothing was changed"},
      {through(Page("X", FetchOutcome::kProxyRefused, 0), "https_proxy",
               Status::Proxy(ProxyFailure::kScheme)),
       "wiki.test: the proxy setting https_proxy cannot be used (only http:// proxies are "
       "supported); nothing was changed"},
  };
  for (const Case& c : cases) {
    // The walk calls UnreachableLine only for a first page that is Unreached, so every row must be
    // one, including the 407 whose outcome is kComplete.
    EXPECT_TRUE(c.first_page.Unreached()) << c.line;
    EXPECT_EQ(UnreachableLine(c.first_page), c.line);
  }

  // Later pages: among those not fetched. A 407 through a tunnel is the
  // wiki's own answer, and so is one without a proxy.
  FetchReport report;
  report.Add(through(Page("Cut", FetchOutcome::kCutShort, 200, SocketFailure::kReset), proxy),
             PageRole::kCommand);
  report.Add(through(Page("Refused", FetchOutcome::kComplete, 407), proxy), PageRole::kCommand);
  // Outcome, status and proxy equal those of Refused above; secure alone turns the 407 from the
  // proxy's refusal into the wiki's answer.
  FetchedPage wikis_own = through(Page("Tunnel", FetchOutcome::kComplete, 407), proxy);
  wikis_own.secure = true;
  report.Add(wikis_own, PageRole::kCommand);
  report.Add(Page("Direct", FetchOutcome::kComplete, 407), PageRole::kCommand);
  // Four pages, three of them with status 407, yet only two land in the status line: Refused is
  // listed with Cut among the pages not fetched.
  const std::vector<std::string> expected = {
      "2 pages could not be fetched: " + Shown("Cut") +
          " (the receive failed before the server closed the connection through the proxy " +
          proxy + "), " + Shown("Refused") + " (the proxy " + proxy +
          " answered 407 Proxy Authentication Required)",
      "2 pages answered with status 407: " + Shown("Tunnel") + ", " + Shown("Direct"),
  };
  EXPECT_EQ(report.Lines(), expected);
}

// Why a run found nothing, from what its category and command pages gave.
TEST(FetchReportTest, NothingFoundLineSaysWhatThePagesGave) {
  struct Case {
    const char* what;
    std::vector<std::pair<FetchedPage, PageRole>> pages;
    std::string why;
  };
  // Three tries are set, and the expected texts do not mention them: the number of tries must not
  // enter the words that the tally counts by.
  const auto category = [](const std::string& title, int status) {
    return std::make_pair(Page(title, FetchOutcome::kComplete, status, SocketFailure::kNone, 3),
                          PageRole::kCategory);
  };
  const auto command = [](FetchedPage page) { return std::make_pair(page, PageRole::kCommand); };
  // The rows go through the branches of NothingFoundLine in turn. Where two kinds of failure meet,
  // they are sorted by their words, so "answered" comes before "could not" and "failed". B2 is a
  // further listing page and belongs to neither tally; counted as a command page, it would change
  // that row's answer to "its 1 command page held no command".
  const Case cases[] = {
      {"every category page answered 503",
       {category("A", 503), category("B", 503)},
       "2 category pages answered 503"},
      {"category pages failing in two ways",
       {category("A", 503),
        {Page("B", FetchOutcome::kNoConnection, 0, SocketFailure::kReset), PageRole::kCategory}},
       "2 category pages: 1 answered 503 and 1 could not be fetched (the connection was reset)"},
      {"no member listed",
       {category("A", 200),
        category("B", 200),
        {Page("B2", FetchOutcome::kComplete), PageRole::kListing}},
       "no category page listed a command page"},
      {"every command page failing",
       {category("A", 200), command(Page("X", FetchOutcome::kComplete, 404)),
        command(Page("Y", FetchOutcome::kComplete, 404))},
       "its 2 command pages answered 404"},
      {"command pages failing in two ways",
       {category("A", 200), command(Page("X", FetchOutcome::kComplete, 404)),
        command(RefusedOverTls("Y", TlsFailure::kExpired))},
       "its 2 command pages: 1 answered 404 and 1 failed over TLS (the certificate has "
       "expired or is not valid yet)"},
      {"command pages that arrived and held none",
       {category("A", 200), command(Page("Template:X", FetchOutcome::kComplete))},
       "its 1 command page held no command"},
  };
  for (const Case& c : cases) {
    FetchReport report;
    for (const auto& [page, role] : c.pages) report.Add(page, role);
    // The host in the line comes from this argument and not from the pages, whose addresses name
    // wiki.test.
    EXPECT_EQ(report.NothingFoundLine(u"www.kelvara.com"),
              "www.kelvara.com answered but gave no command (" + c.why + "); nothing was changed")
        << c.what;
  }
}

}  // namespace
}  // namespace kelvara
