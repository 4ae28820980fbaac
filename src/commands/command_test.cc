/*
 * Builds small wiki pages from string pieces, reads a record from each with TCommand::Read, hands
 * it to KeepCommand, and checks the record's fields, the command list and the console line.
 * PageParts gives a complete page whose pieces a test replaces, so a changed result can be traced
 * to the piece that changed. The fixture keeps the latest record and the growing list between
 * reads. The final test goes through TCommand::Create instead, with a stream factory that answers
 * "http" itself and notes the addresses it was asked for.
 */
#include "commands/command.h"

#include <gtest/gtest.h>

#include "commands/wiki.h"
#include "io/stream_factory.h"

namespace kelvara {
namespace {

// The parts of a command page, put together in the wiki's markup.
struct PageParts {
  // The class is the sole attribute here; MissingPiecesFallBack shows that adding an id to this
  // markup leaves the name empty.
  std::string heading = "<h1 class=\"firstHeading\">EntityMove</h1>";
  std::string summary =
      "<table cellpadding=\"2\" style=\"font-size:95%;background-color:AliceBlue;\">"
      "<tr><td class=\"s\">Moves an entity.</td><td>second</td></tr></table>";
  // The BMX row stands between two others, so a reader that took the first or the last value cell
  // would fail the tests.
  std::string syntax =
      "<table><tr><td><font color=\"#6E6E6E\">C++:</font></td>"
      "<td align=\"left\" valign=\"top\">void EntityMove(Entity* e)</td></tr>"
      "<tr><td><font color=\"#6E6E6E\">BMX:</font></td>"
      "<td align=\"left\" valign=\"top\">EntityMove(e:Int)</td></tr>"
      "<tr><td><font color=\"#6E6E6E\">Lua:</font></td>"
      "<td align=\"left\" valign=\"top\">entity_move(e)</td></tr></table>";
  // The blanks around the word inside the span matter: without them the paragraph is not taken
  // (see DescriptionRule).
  std::string description =
      "<h2><span class=\"mw-headline\"> Description </span></h2>"
      "<p>Moves <b>it</b> &amp; more.</p>";
  std::string example = "<pre class=\"de1\">EntityMove(e)Flip()</pre>";

  std::string Page() const {
    // The pieces are joined with nothing between them, so an emptied piece leaves no trace and the
    // paragraph directly follows its heading.
    return "<html><body>" + heading + summary + syntax + description + example + "</body></html>";
  }
};

// Each test gets a new fixture and so starts with an empty list. Within one test the list grows
// with every kept record, while record_ is replaced by each Read.
class CommandPageTest : public ::testing::Test {
 protected:
  // Reads the page and keeps its record as the walk does; returns the
  // console output.
  std::string Read(const std::string& page) {
    // The record is read before the capture starts, so the returned text holds just what
    // KeepCommand prints.
    record_ = TCommand::Read(u"www.kelvara.com/wiki/index.php?title=X", page);
    ::testing::internal::CaptureStdout();
    KeepCommand(record_, command_list_);
    return ::testing::internal::GetCapturedStdout();
  }

  TCommand record_;
  CommandList command_list_;
};

TEST_F(CommandPageTest, FillsEveryFieldFromTheMarkup) {
  EXPECT_EQ(Read(PageParts().Page()), "'EntityMove' done.\r\n");
  EXPECT_EQ(record_.Name, "EntityMove");
  EXPECT_EQ(record_.Command, "EntityMove(e:Int)");  // the label BMX: is the second
  EXPECT_EQ(record_.CommandInfo, "Moves an entity.");
  EXPECT_EQ(record_.Description, "Moves <b>it</b> &amp; more.");
  EXPECT_EQ(record_.Example, "EntityMove(e)Flip()");
  EXPECT_EQ(record_.URL, "www.kelvara.com/wiki/index.php?title=X");
  ASSERT_EQ(command_list_.size(), 1u);
  EXPECT_EQ(command_list_[0]->URL, record_.URL);
}

// The names pin two rules. A name beginning with "template" in any case is dropped, while "Templ"
// is too short and "A template" has the word too late. "More commands..." with three dots at its
// end is dropped, but two dots are not enough. An empty name is kept.
TEST_F(CommandPageTest, KeepOrDropByName) {
  const std::pair<const char*, bool> cases[] = {
      {"Template:Entity", false},  {"TEMPLATE", false}, {"templates overview", false},
      {"More commands...", false}, {"Templ", true},     {"Temp", true},
      {"Two dots..", true},        {"", true},          {"A template", true},
  };
  for (const auto& [name, kept] : cases) {
    // Without this the size check below would count records kept by earlier cases.
    command_list_.clear();
    PageParts parts;
    parts.heading = "<h1 class=\"firstHeading\">" + std::string(name) + "</h1>";
    const std::string console = Read(parts.Page());
    EXPECT_EQ(command_list_.size(), kept ? 1u : 0u) << name;
    EXPECT_EQ(console, kept ? "'" + std::string(name) + "' done.\r\n" : "");
    // The fallbacks apply to dropped records too.
    EXPECT_EQ(record_.Command, "EntityMove(e:Int)");
  }
}

TEST_F(CommandPageTest, SyntaxCellFollowsTheBmxLabel) {
  const auto cell = [](const char* label, const char* syntax) {
    return "<tr><td><font color=\"#6E6E6E\">" + std::string(label) +
           "</font></td><td align=\"left\" valign=\"top\">" + std::string(syntax) + "</td></tr>";
  };
  struct Case {
    std::string syntax;
    const char* command;
  };
  // The results fit one rule: the position of the BMX: label among the labels picks the value
  // cell, and a missing label counts as the position after the last one. With X:, BMX:, Y: that is
  // index 1, giving "b"; with three other labels it is index 3, so "fourth" is found when that
  // cell exists and the command falls back to the name when it doesn't. The label must match
  // exactly, in case and without a trailing blank, and the cell's attributes must use double
  // quotes.
  const Case cases[] = {
      {cell("X:", "x") + cell("BMX:", "b") + cell("Y:", "y"), "b"},
      {"<td align=\"left\" valign=\"top\">only</td>", "only"},  // no label: index 0
      {cell("X:", "x") + cell("Y:", "y") + cell("Z:", "z"), "EntityMove"},
      {cell("bmx:", "x") + cell("BMX: ", "y"), "EntityMove"},
      {cell("X:", "x") + cell("Y:", "y") + cell("Z:", "z") +
           "<td align=\"left\" valign=\"top\">fourth</td>",
       "fourth"},
      {"<td align='left' valign='top'>single quotes</td>", "EntityMove"},
  };
  for (const Case& c : cases) {
    PageParts parts;
    parts.syntax = c.syntax;
    Read(parts.Page());
    EXPECT_EQ(record_.Command, c.command) << c.syntax;
  }
}

// Where no paragraph qualifies, the description falls back to the summary, "Moves an entity.". The
// headline matches in any case but needs its blanks, and a lower-case p element must follow the
// heading at once. Of several matches the last one wins, and a later heading without a paragraph
// does not erase an earlier find.
TEST_F(CommandPageTest, DescriptionRule) {
  const auto heading = [](const char* text) {
    return "<h2><span class=\"mw-headline\">" + std::string(text) + "</span></h2>";
  };
  struct Case {
    std::string description;
    const char* expected;
  };
  const Case cases[] = {
      {heading("Description") + "<p>no spaces</p>", "Moves an entity."},
      {heading(" DESCRIPTION ") + "<p>upper</p>", "upper"},
      {heading(" Description ") + "<div>x</div><p>after a div</p>", "Moves an entity."},
      {heading(" Description ") + "<P>capital P</P>", "Moves an entity."},
      {heading(" Description ") + "<p>first</p>" + heading(" description ") + "<p>last</p>",
       "last"},
      {heading(" Description ") + "<p>kept</p>" + heading(" description ") + "<ul>x</ul>", "kept"},
      {heading(" Description ") + "<p class=\"x\">attributes</p>", "attributes"},
  };
  for (const Case& c : cases) {
    PageParts parts;
    parts.description = c.description;
    Read(parts.Page());
    EXPECT_EQ(record_.Description, c.expected) << c.description;
  }
}

// Follows the chain of fallbacks: a missing command becomes the name, a missing description
// becomes the summary, and a missing summary stays empty, which then leaves the description empty
// as well.
TEST_F(CommandPageTest, MissingPiecesFallBack) {
  PageParts parts;
  parts.summary = "";
  parts.syntax = "";
  parts.description = "";
  Read(parts.Page());
  EXPECT_EQ(record_.Command, "EntityMove");
  EXPECT_EQ(record_.CommandInfo, "");
  EXPECT_EQ(record_.Description, "");

  // A summary table without a cell gives the same empty text as no table.
  parts = PageParts();
  parts.description = "";
  parts.summary =
      "<table cellpadding=\"2\" style=\"font-size:95%;background-color:AliceBlue;\"></table>";
  Read(parts.Page());
  EXPECT_EQ(record_.CommandInfo, "");

  parts = PageParts();
  parts.description = "";
  Read(parts.Page());
  EXPECT_EQ(record_.Description, "Moves an entity.");

  // The name is lost, yet the command is still read from its cell: the name matters to it just as
  // a fallback.
  parts = PageParts();
  parts.heading = "<h1 class=\"firstHeading\" id=\"top\">EntityMove</h1>";
  Read(parts.Page());
  EXPECT_EQ(record_.Name, "");
  EXPECT_EQ(record_.Command, "EntityMove(e:Int)");
}

// An empty name is not among the dropped ones, so the record enters the list and prints a line
// with empty quotes.
TEST_F(CommandPageTest, AnEmptyPageGivesAnEmptyRecordThatIsKept) {
  EXPECT_EQ(Read(""), "'' done.\r\n");
  ASSERT_EQ(command_list_.size(), 1u);
  // URL is left out because it comes from the address, not from the page.
  for (const std::string* field : {&record_.Name, &record_.Command, &record_.CommandInfo,
                                   &record_.Description, &record_.Example}) {
    EXPECT_EQ(*field, "");
  }
}

// A stream over bytes held in memory.
class BytesStream : public TStream {
 public:
  explicit BytesStream(std::string bytes) : bytes_(std::move(bytes)) {}
  int64_t Pos() override { return static_cast<int64_t>(pos_); }
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  // Gives at most what is left: with 5 bytes and pos_ at 3, a request for 10 returns 2 and the
  // next returns 0. pos_ moves by the clamped amount and so cannot pass the size, which keeps the
  // unsigned subtraction from wrapping.
  int64_t Read(void* buffer, int64_t count) override {
    const size_t n = std::min(bytes_.size() - pos_, static_cast<size_t>(count));
    std::copy_n(bytes_.data() + pos_, n, static_cast<char*>(buffer));
    pos_ += n;
    return static_cast<int64_t>(n);
  }
  int64_t Write(const void*, int64_t) override { return 0; }

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

// Stands in front of the chain for "http" and records what is asked.
class RecordingWiki : public TStreamFactory {
 public:
  std::unique_ptr<TStream> CreateStream(TextView url, TextView protocol, TextView, bool,
                                        bool) override {
    // Requests for other protocols are declined and not recorded.
    if (protocol != u"http") return nullptr;
    // Stores a copy of the text, since the view need not outlive the call.
    asked.emplace_back(url);
    return std::make_unique<BytesStream>(
        "<h1 class=\"firstHeading\">Fetched</h1>\n<pre class=\"de1\">a\r\nb</pre>");
  }
  std::vector<Text> asked;
};

TEST_F(CommandPageTest, FetchesOnlyFromTheWikiHost) {
  RecordingWiki wiki;
  ::testing::internal::CaptureStdout();
  const auto fetched =
      TCommand::Create(WikiHost() + u"/wiki/index.php?title=Fetched", command_list_);
  // Each address begins with the wiki's host name but goes on in a way that changes the host, the
  // port or the user part, so a plain prefix comparison would let all four through.
  const Text elsewhere[] = {
      WikiHost() + u".elsewhere.example/x",
      WikiHost() + u"http://evil.example/x",
      WikiHost() + u":8080/x",
      WikiHost() + u"@evil.example/x",
  };
  for (const Text& url : elsewhere) {
    const auto record = TCommand::Create(url, command_list_);
    EXPECT_EQ(record->Name, "");
    EXPECT_EQ(record->URL, BytesFromText(url));
  }
  const std::string console = ::testing::internal::GetCapturedStdout();
  // One request in all: the four other addresses led to no "http" stream, though each still gave a
  // kept record with its URL and an empty name.
  ASSERT_EQ(wiki.asked.size(), 1u);
  EXPECT_EQ(wiki.asked[0], u"http::" + WikiHost() + u"/wiki/index.php?title=Fetched");
  EXPECT_EQ(fetched->Name, "Fetched");
  EXPECT_EQ(fetched->Example, "ab");  // lines joined without line ends
  EXPECT_EQ(console, "'Fetched' done.\r\n'' done.\r\n'' done.\r\n'' done.\r\n'' done.\r\n");
  EXPECT_EQ(command_list_.size(), 5u);
  // The list holds the very object that Create returned, not a copy.
  EXPECT_EQ(command_list_[0], fetched);
}

}  // namespace
}  // namespace kelvara
