// The walk over a wiki served by a test server on loopback. Run inside a
// private network namespace (tests/in-netns.sh) whose hosts file maps the
// wiki's host to 127.0.0.1.

#include "app/category_walk.h"

#include <gtest/gtest.h>

#include <map>

#include "base/list.h"
#include "commands/command.h"
#include "commands/wiki.h"
#include "support/page_server.h"

namespace kelvara {
namespace {

using testing::Answer;
using testing::PageScript;
using testing::PageServer;

TEST(CategoryWalkTest, CategoriesInTheirFixedOrder) {
  EXPECT_EQ(CategoryUrl(kCategoryNames[0]),
            u"http::" + WikiHost() + u"/wiki/index.php?title=Category:Application");
  EXPECT_EQ(Text(kCategoryNames[27]), u"Surfaces");  // before Shaders
  EXPECT_EQ(Text(kCategoryNames[28]), u"Shaders");
  EXPECT_EQ(Text(kCategoryNames[32]), u"Worlds");
}

TEST(SortCommandsTest, StableOrdinalOrderByName) {
  TList<TCommand> list;
  // Names hold the page's bytes: byte 0xC9 sorts after every ASCII letter.
  const char* names[] = {"b", "B", "", "ab", "a", "EntityMove", "a", "\xC9", "Z"};
  for (size_t i = 0; i < std::size(names); ++i) {
    auto command = std::make_shared<TCommand>();
    command->URL = "u" + std::to_string(i);
    command->Name = names[i];
    list.push_back(command);
  }
  SortList(list, true, CompareCommandNames);
  std::vector<std::string> order;
  for (const auto& command : list) order.push_back(command->Name + "@" + command->URL);
  const std::vector<std::string> expected = {"@u2",  "B@u1",  "EntityMove@u5", "Z@u8",   "a@u4",
                                             "a@u6", "ab@u3", "b@u0",          "\xC9@u7"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(CompareCommandNames(*list[4], *list[5]), 0);  // equal names
  EXPECT_EQ(CompareCommandNames(*list[6], *list[4]), 1);
  EXPECT_EQ(CompareCommandNames(*list[4], *list[6]), 0);
}

std::string Target(const std::string& title) { return "/wiki/index.php?title=" + title; }

// An HTTP/1.0 answer with `status` ("200 OK") and `body`.
std::string Response(const std::string& status, const std::string& body) {
  return "HTTP/1.0 " + status + "\r\n\r\n" + body;
}

PageScript CommandPage(const std::string& name) {
  return Answer(Response("200 OK", "<h1 class=\"firstHeading\">" + name + "</h1>"));
}

std::string Links(const std::vector<std::string>& hrefs) {
  std::string links;
  for (const std::string& href : hrefs) links += "<li><a href=\"" + href + "\">x</a></li>";
  return links;
}

// A category page in the 2009 markup, listing `hrefs`.
PageScript Category2009(const std::vector<std::string>& hrefs) {
  return Answer(Response(
      "200 OK", "<table><tr valign=\"top\"><td><ul>" + Links(hrefs) + "</ul></td></tr></table>"));
}

// A listing page in today's markup, listing `hrefs`, and naming `next` as
// its next page when there is one.
PageScript TodaysListing(const std::vector<std::string>& hrefs, const std::string& next) {
  const std::string navigation = next.empty() ? "" : "<a href=\"" + next + "\">next page</a>";
  return Answer(Response("200 OK", "<div id=\"mw-pages\"><div class=\"mw-category-group\"><ul>" +
                                       Links(hrefs) + "</ul></div>" + navigation + "</div>"));
}

// What a walk printed for each category, from its first line to its
// empty last one, and then the sort's lines.
std::string Transcript(const std::map<std::string, std::vector<std::string>>& done) {
  std::string lines;
  for (const char16_t* name : kCategoryNames) {
    const std::string category = BytesFromText(name);
    lines += "#######################################\r\n-Downloading commands-\r\n'http::" +
             BytesFromText(WikiHost()) + Target("Category:" + category) + "'\r\n\r\n";
    const auto kept = done.find(category);
    if (kept != done.end()) {
      for (const std::string& command : kept->second) lines += "'" + command + "' done.\r\n";
    }
    lines += "\r\n";
  }
  return lines + "#######################################\r\nSorting commands..\r\n";
}

// Every category page answers, most of them with an empty listing.
std::map<std::string, PageScript> Wiki(std::map<std::string, PageScript> pages) {
  for (const char16_t* name : kCategoryNames) {
    pages.emplace(Target("Category:" + BytesFromText(name)), Category2009({}));
  }
  return pages;
}

// A record's name and its URL as the walk writes it: the wiki's host
// followed by the link as the listing wrote it, whatever host the link
// names itself.
std::string Record(const std::string& name, const std::string& link) {
  return name + "@" + BytesFromText(WikiHost()) + link;
}

TEST(WalkTest, Table) {
  struct Case {
    const char* what;
    std::map<std::string, PageScript> pages;
    // The command lines printed per category, in the walk's order.
    std::map<std::string, std::vector<std::string>> done;
    // The records' names and their whole URLs (Record), sorted.
    std::vector<std::string> records;
    std::vector<std::string> report;
    // Pages never asked for, and how many requests the walk makes.
    std::vector<std::string> not_asked;
    size_t requests;
  };
  const std::string off_host = "http://elsewhere.example/wiki/index.php?title=Away";
  const Case cases[] = {
      {"a page listed twice is read twice, in the listing's order",
       Wiki(
           {{Target("Category:Application"), Category2009({Target("B"), Target("A"), Target("B")})},
            {Target("Category:Worlds"), Category2009({Target("C")})},
            {Target("A"), CommandPage("A")},
            {Target("B"), CommandPage("B")},
            {Target("C"), CommandPage("C")}}),
       {{"Application", {"B", "A", "B"}}, {"Worlds", {"C"}}},
       {Record("A", Target("A")), Record("B", Target("B")), Record("B", Target("B")),
        Record("C", Target("C"))},
       {},
       {},
       33 + 4},
      {"a link off the wiki's host gives an empty record and no request",
       Wiki({{Target("Category:Bodies"), Category2009({off_host, Target("A")})},
             {Target("A"), CommandPage("A")}}),
       {{"Bodies", {"", "A"}}},
       {Record("", off_host), Record("A", Target("A"))},
       {},
       {off_host},
       33 + 1},
      {"a listing over several pages in today's markup",
       Wiki({{Target("Category:Timing"),
              TodaysListing({Target("A")}, Target("Category:Timing&amp;pagefrom=B"))},
             {Target("Category:Timing&pagefrom=B"), TodaysListing({Target("B")}, "")},
             {Target("A"), CommandPage("A")},
             {Target("B"), CommandPage("B")}}),
       {{"Timing", {"A", "B"}}},
       {Record("A", Target("A")), Record("B", Target("B"))},
       {},
       {},
       33 + 1 + 2},
      {"a page that failed leaves its record and is reported",
       Wiki({{Target("Category:Sound"), Category2009({Target("Gone"), Target("A")})},
             {Target("Gone"), Answer(Response("404 Not Found", "<p>gone</p>"))},
             {Target("A"), CommandPage("A")}}),
       {{"Sound", {"", "A"}}},
       {Record("", Target("Gone")), Record("A", Target("A"))},
       {"1 page answered with status 404: http://" + BytesFromText(WikiHost()) + Target("Gone")},
       {},
       33 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageServer server(c.pages);
    HttpClient::Options options;
    options.port = server.port();
    HttpClient http(options);
    FetchReport report;
    Problems problems;
    ::testing::internal::CaptureStdout();
    const WalkResult walk = WalkCategories(http, report, problems);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), Transcript(c.done));
    EXPECT_EQ(walk.outcome, WalkOutcome::kFound);
    std::vector<std::string> records;
    for (const auto& command : walk.command_list) {
      records.push_back(command->Name + "@" + command->URL);
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(report.Lines(), c.report);
    EXPECT_FALSE(problems.Any());
    const std::vector<std::string> asked = server.Targets();
    for (const std::string& target : c.not_asked) {
      EXPECT_EQ(std::count(asked.begin(), asked.end(), target), 0) << target;
    }
    // Every page the walk reads is asked for once each time it is listed.
    EXPECT_EQ(asked.size(), c.requests);
  }
}

}  // namespace
}  // namespace kelvara
