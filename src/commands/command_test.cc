#include "commands/command.h"

#include <gtest/gtest.h>

#include "commands/command_list.h"
#include "io/stream_factory.h"

namespace kelvara {
namespace {

// The parts of a command page, put together in the wiki's markup.
struct PageParts {
  Text heading = u"<h1 class=\"firstHeading\">EntityMove</h1>";
  Text summary =
      u"<table cellpadding=\"2\" style=\"font-size:95%;background-color:AliceBlue;\">"
      u"<tr><td class=\"s\">Moves an entity.</td><td>second</td></tr></table>";
  Text syntax =
      u"<table><tr><td><font color=\"#6E6E6E\">C++:</font></td>"
      u"<td align=\"left\" valign=\"top\">void EntityMove(Entity* e)</td></tr>"
      u"<tr><td><font color=\"#6E6E6E\">BMX:</font></td>"
      u"<td align=\"left\" valign=\"top\">EntityMove(e:Int)</td></tr>"
      u"<tr><td><font color=\"#6E6E6E\">Lua:</font></td>"
      u"<td align=\"left\" valign=\"top\">entity_move(e)</td></tr></table>";
  Text description =
      u"<h2><span class=\"mw-headline\"> Description </span></h2>"
      u"<p>Moves <b>it</b> &amp; more.</p>";
  Text example = u"<pre class=\"de1\">EntityMove(e)Flip()</pre>";

  Text Page() const {
    return u"<html><body>" + heading + summary + syntax + description + example +
           u"</body></html>";
  }
};

class CommandPageTest : public ::testing::Test {
 protected:
  void SetUp() override { CommandList().clear(); }
  void TearDown() override { CommandList().clear(); }

  // Reads the page; returns the console output.
  std::string Read(const Text& page) {
    record_ = TCommand::New(u"www.kelvara.com/wiki/index.php?title=X");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(record_->ReadPage(page), 0);
    return ::testing::internal::GetCapturedStdout();
  }

  std::shared_ptr<TCommand> record_;
};

TEST_F(CommandPageTest, FillsEveryFieldFromTheMarkup) {
  EXPECT_EQ(Read(PageParts().Page()), "'EntityMove' done.\r\n");
  EXPECT_EQ(record_->Name, u"EntityMove");
  EXPECT_EQ(record_->Command, u"EntityMove(e:Int)");  // the label BMX: is the second
  EXPECT_EQ(record_->CommandInfo, u"Moves an entity.");
  EXPECT_EQ(record_->Description, u"Moves <b>it</b> &amp; more.");
  EXPECT_EQ(record_->Example, u"EntityMove(e)Flip()");
  EXPECT_EQ(record_->URL, u"www.kelvara.com/wiki/index.php?title=X");
  ASSERT_EQ(CommandList().size(), 1u);
  EXPECT_EQ(CommandList()[0], record_);
}

TEST_F(CommandPageTest, KeepOrDropByName) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"Template:Entity", false}, {u"TEMPLATE", false}, {u"templates overview", false},
      {u"More commands...", false}, {u"Templ", true},    {u"Temp", true},
      {u"Two dots..", true},        {u"", true},          {u"A template", true},
  };
  for (const auto& [name, kept] : cases) {
    CommandList().clear();
    PageParts parts;
    parts.heading = u"<h1 class=\"firstHeading\">" + Text(name) + u"</h1>";
    const std::string console = Read(parts.Page());
    EXPECT_EQ(CommandList().size(), kept ? 1u : 0u) << BytesFromText(name);
    EXPECT_EQ(console, kept ? "'" + BytesFromText(name) + "' done.\r\n" : "");
    // The fallbacks apply to dropped records too.
    EXPECT_EQ(record_->Command, u"EntityMove(e:Int)");
  }
}

TEST_F(CommandPageTest, SyntaxCellFollowsTheBmxLabel) {
  const auto cell = [](const char16_t* label, const char16_t* syntax) {
    return u"<tr><td><font color=\"#6E6E6E\">" + Text(label) +
           u"</font></td><td align=\"left\" valign=\"top\">" + Text(syntax) + u"</td></tr>";
  };
  struct Case {
    Text syntax;
    const char16_t* command;
  };
  const Case cases[] = {
      {cell(u"X:", u"x") + cell(u"BMX:", u"b") + cell(u"Y:", u"y"), u"b"},
      {u"<td align=\"left\" valign=\"top\">only</td>", u"only"},  // no label: index 0
      {cell(u"X:", u"x") + cell(u"Y:", u"y") + cell(u"Z:", u"z"), u"EntityMove"},
      {cell(u"bmx:", u"x") + cell(u"BMX: ", u"y"), u"EntityMove"},
      {cell(u"X:", u"x") + cell(u"Y:", u"y") + cell(u"Z:", u"z") +
           u"<td align=\"left\" valign=\"top\">fourth</td>",
       u"fourth"},
      {u"<td align='left' valign='top'>single quotes</td>", u"EntityMove"},
  };
  for (const Case& c : cases) {
    PageParts parts;
    parts.syntax = c.syntax;
    Read(parts.Page());
    EXPECT_EQ(record_->Command, c.command) << BytesFromText(c.syntax);
  }
}

TEST_F(CommandPageTest, DescriptionRule) {
  const auto heading = [](const char16_t* text) {
    return u"<h2><span class=\"mw-headline\">" + Text(text) + u"</span></h2>";
  };
  struct Case {
    Text description;
    const char16_t* expected;
  };
  const Case cases[] = {
      {heading(u"Description") + u"<p>no spaces</p>", u"Moves an entity."},
      {heading(u" DESCRIPTION ") + u"<p>upper</p>", u"upper"},
      {heading(u" Description ") + u"<div>x</div><p>after a div</p>", u"Moves an entity."},
      {heading(u" Description ") + u"<P>capital P</P>", u"Moves an entity."},
      {heading(u" Description ") + u"<p>first</p>" + heading(u" description ") + u"<p>last</p>",
       u"last"},
      {heading(u" Description ") + u"<p>kept</p>" + heading(u" description ") + u"<ul>x</ul>",
       u"kept"},
      {heading(u" Description ") + u"<p class=\"x\">attributes</p>", u"attributes"},
  };
  for (const Case& c : cases) {
    PageParts parts;
    parts.description = c.description;
    Read(parts.Page());
    EXPECT_EQ(record_->Description, c.expected) << BytesFromText(c.description);
  }
}

TEST_F(CommandPageTest, MissingPiecesFallBack) {
  PageParts parts;
  parts.summary = u"";
  parts.syntax = u"";
  parts.description = u"";
  Read(parts.Page());
  EXPECT_EQ(record_->Command, u"EntityMove");
  EXPECT_EQ(record_->CommandInfo, u"");
  EXPECT_EQ(record_->Description, u"");

  parts = PageParts();
  parts.description = u"";
  parts.summary =
      u"<table cellpadding=\"2\" style=\"font-size:95%;background-color:AliceBlue;\"></table>";
  Read(parts.Page());
  EXPECT_EQ(record_->CommandInfo, u"");

  parts = PageParts();
  parts.description = u"";
  Read(parts.Page());
  EXPECT_EQ(record_->Description, u"Moves an entity.");

  parts = PageParts();
  parts.heading = u"<h1 class=\"firstHeading\" id=\"top\">EntityMove</h1>";
  Read(parts.Page());
  EXPECT_EQ(record_->Name, u"");
  EXPECT_EQ(record_->Command, u"EntityMove(e:Int)");
}

TEST_F(CommandPageTest, AnEmptyPageGivesAnEmptyRecordThatIsKept) {
  EXPECT_EQ(Read(u""), "'' done.\r\n");
  ASSERT_EQ(CommandList().size(), 1u);
  for (const Text* field : {&record_->Name, &record_->Command, &record_->CommandInfo,
                            &record_->Description, &record_->Example}) {
    EXPECT_EQ(*field, u"");
  }
}

// A stream over bytes held in memory.
class BytesStream : public TStream {
 public:
  explicit BytesStream(std::string bytes) : bytes_(std::move(bytes)) {}
  int64_t Pos() override { return static_cast<int64_t>(pos_); }
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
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
    if (protocol != u"http") return nullptr;
    asked.emplace_back(url);
    return std::make_unique<BytesStream>(
        "<h1 class=\"firstHeading\">Fetched</h1>\n<pre class=\"de1\">a\r\nb</pre>");
  }
  std::vector<Text> asked;
};

TEST_F(CommandPageTest, FetchesOnlyFromTheWikiHost) {
  RecordingWiki wiki;
  ::testing::internal::CaptureStdout();
  const auto fetched = TCommand::Create(WikiHost() + u"/wiki/index.php?title=Fetched");
  const Text elsewhere[] = {
      WikiHost() + u".elsewhere.example/x", WikiHost() + u"http://evil.example/x",
      WikiHost() + u":8080/x", WikiHost() + u"@evil.example/x",
  };
  for (const Text& url : elsewhere) {
    const auto record = TCommand::Create(url);
    EXPECT_EQ(record->Name, u"");
    EXPECT_EQ(record->URL, url);
  }
  const std::string console = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(wiki.asked.size(), 1u);
  EXPECT_EQ(wiki.asked[0], u"http::" + WikiHost() + u"/wiki/index.php?title=Fetched");
  EXPECT_EQ(fetched->Name, u"Fetched");
  EXPECT_EQ(fetched->Example, u"ab");  // lines joined without line ends
  EXPECT_EQ(console,
            "'Fetched' done.\r\n'' done.\r\n'' done.\r\n'' done.\r\n'' done.\r\n");
  EXPECT_EQ(CommandList().size(), 5u);
}

}  // namespace
}  // namespace kelvara
