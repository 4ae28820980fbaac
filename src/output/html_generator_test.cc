/*
 * Checks the page's markup, the order in which markers are replaced, and what lands on disk. The
 * ReferencePageTest cases work in memory: BuildReferencePage is checked against expected text and
 * also serves as the reference for WriteReferencePage at many piece sizes. The GenerateTest cases
 * run the whole way through real files in a temporary folder and look at both the page and the
 * problem line on standard error. Where a failure meets an old page, that page must survive it.
 */
#include "output/html_generator.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "commands/command.h"
#include "commands/wiki.h"
#include "support/file_size_limit.h"
#include "support/recording_stream.h"
#include "support/temp_folder.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

// The name also ends the URL, so a marker passed as the name lands twice in the index row and
// three times in the detail table.
std::shared_ptr<TCommand> Record(std::string_view name, std::string_view info = "info",
                                 std::string_view syntax = "cmd",
                                 std::string_view description = "desc") {
  auto command = std::make_shared<TCommand>();
  command->URL = "www.kelvara.com/wiki/index.php?title=" + std::string(name);
  command->Name = name;
  command->Command = syntax;
  command->CommandInfo = info;
  command->Description = description;
  return command;
}

// The pieces of the page on their own.
std::string IndexRow(const TCommand& command) {
  std::string bytes;
  AppendIndexRow(command, bytes);
  return bytes;
}

std::string DetailTable(const TCommand& command) {
  std::string bytes;
  AppendDetailTable(command, bytes);
  return bytes;
}

// The page written as it is generated is the built page and CR LF, in
// pieces of every size up to a little more than a detail table, and of the
// page's own size and those beside it, each written whole.
void ExpectWrittenAsBuilt(std::string_view page_template, const TList<TCommand>& commands) {
  const std::string page = BuildReferencePage(page_template, commands) + "\r\n";
  const std::string template_bytes(page_template);
  // The page ends in CR LF even for an empty template, so it has at least 2 bytes and the smallest
  // size here is 1, never 0.
  std::vector<size_t> piece_sizes = {page.size() - 1, page.size(), page.size() + 1};
  for (size_t piece_size = 1; piece_size <= 320; ++piece_size) piece_sizes.push_back(piece_size);
  for (const size_t piece_size : piece_sizes) {
    testing::RecordingStream stream;
    // A failed ASSERT leaves this helper only; the caller goes on with its next template.
    ASSERT_TRUE(WriteReferencePage(template_bytes, commands, stream, piece_size));
    ASSERT_EQ(stream.bytes(), page)
        << "the template " << template_bytes << ", pieces of " << piece_size;
    ASSERT_LE(stream.largest_write(), static_cast<int64_t>(piece_size));
  }
}

// The markup is spelled out here; the other tests build their expectation with IndexRow and
// DetailTable and would follow a change of it unnoticed.
TEST(ReferencePageTest, PiecesOfOneCommand) {
  const auto c = Record("EntityMove", "Moves.");
  EXPECT_EQ(IndexRow(*c),
            "<tr><td class=docleft width=1%><a href=#EntityMove>EntityMove</a></td>"
            "<td class=docright>Moves.</td></tr>\r");
  EXPECT_EQ(DetailTable(*c),
            "<table class=doc width=100% cellspacing=3 id=EntityMove>"
            "<tr><td class=doctop colspan=2>cmd</td></tr>"
            "<tr><td class=docleft width=1%>Description</td><td class=docright>desc</td></tr>"
            "<tr><td class=docleft width=1%>Wiki</td><td class=docright>"
            "<a href='http://www.kelvara.com/wiki/index.php?title=EntityMove'>EntityMove</a>"
            "</td></tr></table>\r");
}

TEST(ReferencePageTest, MarkersTable) {
  const TList<TCommand> two = {Record("A"), Record("B", "")};
  const std::string index = IndexRow(*two[0]) + IndexRow(*two[1]);
  const std::string details = DetailTable(*two[0]) + DetailTable(*two[1]);
  struct Case {
    std::string page_template;
    std::string page;
  };
  // A marker given twice is replaced twice, and one in other letter case or with added spaces
  // stays text.
  const Case cases[] = {
      {"<!--LIST-->|<!--FUNCTIONS-->", index + "|" + details},
      {"<!--LIST--><!--LIST-->", index + index},
      {"no markers\r\n", "no markers\r\n"},
      {"<!--list--> <!-- LIST --> <!--Functions-->", "<!--list--> <!-- LIST --> <!--Functions-->"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildReferencePage(c.page_template, two), c.page) << c.page_template;
  }
  // With no commands both markers vanish instead of staying in the page.
  EXPECT_EQ(BuildReferencePage("[<!--LIST-->][<!--FUNCTIONS-->]", {}), "[][]");
}

TEST(ReferencePageTest, IndexMarkersAreReplacedFirst) {
  // A FUNCTIONS marker arriving in the index is replaced too; a LIST marker
  // arriving in the details stays text.
  const TList<TCommand> odd = {Record("<!--FUNCTIONS-->"), Record("<!--LIST-->")};
  // Each of the two FUNCTIONS markers in the first row becomes both detail tables, though the
  // template itself has none.
  const std::string page = BuildReferencePage("<!--LIST-->", odd);
  const std::string details = DetailTable(*odd[0]) + DetailTable(*odd[1]);
  EXPECT_NE(page.find("<a href=#" + details + ">"), std::string::npos);
  // The second record's name is a LIST marker put there by the index step itself, which does not
  // search its own insertions again.
  EXPECT_NE(page.find("<a href=#<!--LIST-->>"), std::string::npos);
  EXPECT_EQ(BuildReferencePage("<!--FUNCTIONS-->", odd), details);
}

TEST(ReferencePageTest, WrittenAsBuiltTable) {
  const TList<TCommand> two = {Record("A"), Record("B", "")};
  // The third record has near misses that must not be taken for markers across field borders, and
  // a byte that is no valid UTF-8.
  const TList<TCommand> odd = {
      Record("<!--FUNCTIONS-->", "<!--LIST-->"),
      Record("<!--LIST-->", "x<!--FUNCTIONS--><!--FUNCTIONS-->", "<!--FUNCTIONS-->", "<!--LIST-->"),
      Record("<!--FUNCTION", "<!--<!--FUNCTIONS--", "-->", "\xFF\r\n"),
  };
  struct Case {
    std::string page_template;
    const TList<TCommand>* commands;
  };
  // With no commands the index is empty, so "<!--FUNC" and "TIONS-->" close up around it into a
  // FUNCTIONS marker, which the second step then replaces; with `two` the rows keep the halves
  // apart.
  const TList<TCommand> none;
  // clang-format off
  const Case cases[] = {
      {"<!--LIST-->|<!--FUNCTIONS-->", &two},
      {"<!--FUNCTIONS-->\r\n<!--LIST-->", &two},
      {"<!--LIST--><!--LIST--><!--FUNCTIONS--><!--FUNCTIONS-->", &two},
      {"<!--FUNCTIONS--><!--LIST-->x<!--LIST--><!--FUNCTIONS-->", &odd},
      {"<!--<!--LIST--> <!--FUNCTION<!--LIST--> <!--LIST--<!--FUNCTIONS--", &odd},
      {"<!--FUNCTIONS<!--FUNCTIONS-->-<<!--FUNCTIONS--><!--<!--FUNCTIONS", &two},
      {"<!--FUNC<!--LIST-->TIONS-->|<!--<!--LIST-->LIST-->", &none},
      {"<!--FUNC<!--LIST-->TIONS-->|<!--<!--LIST-->LIST-->", &two},
      {"", &odd},
      {"", &none},
      {"no markers\r\n\xFF", &odd},
  };
  // clang-format on
  for (const Case& c : cases) ExpectWrittenAsBuilt(c.page_template, *c.commands);
}

// Templates and fields drawn from markers, their near misses and plain
// text, written in pieces of a random size.
TEST(ReferencePageTest, WrittenAsBuiltRandomised) {
  // clang-format off
  const std::string_view fragments[] = {
      "<!--LIST-->", "<!--FUNCTIONS-->", "<!--", "LIST-->", "FUNCTIONS-->", "<!--FUNCTION",
      "<!--LIST--", "-->", "<", "-", "x", "\r\n",
  };
  // clang-format on
  std::mt19937 random(19);
  // Joins 0 to `most` fragments: text(3) draws a count from random() % 4. The fixed seed gives the
  // same draws on each run.
  const auto text = [&](size_t most) {
    std::string t;
    for (size_t n = random() % (most + 1); n > 0; --n) {
      t += fragments[random() % std::size(fragments)];
    }
    return t;
  };
  for (int round = 0; round < 3000; ++round) {
    TList<TCommand> commands;
    for (size_t n = random() % 4; n > 0; --n) {
      // C++ leaves the order of these four draws open, so a failing round is sure to repeat only
      // with the same build.
      commands.push_back(Record(text(3), text(3), text(2), text(2)));
    }
    const std::string page_template = text(12);
    const std::string page = BuildReferencePage(page_template, commands) + "\r\n";
    const size_t piece_size = 1 + random() % 200;
    testing::RecordingStream stream;
    ASSERT_TRUE(WriteReferencePage(page_template, commands, stream, piece_size));
    ASSERT_EQ(stream.bytes(), page)
        << "the template " << page_template << ", pieces of " << piece_size << ", round " << round;
  }
}

class GenerateTest : public testing::ProgramFolderTest {
 protected:
  // The base class goes first because dir_ is used right after; the doc folder must exist, as
  // Generate does not create it.
  void SetUp() override {
    ProgramFolderTest::SetUp();
    fs::create_directories(dir_ / "doc");
  }
  // Generates into `page` and returns standard error, which holds a line
  // exactly when a problem was reported.
  std::string Generate(const std::string& page) {
    Problems problems;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(THTMLGenerator::Generate(TextFromUtf8(page), command_list_, problems), 0);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(problems.Any(), !reported.empty());
    return reported;
  }

  // B stands before A: an index put in alphabetical order would fail the comparison.
  const CommandList command_list_ = {Record("B"), Record("A")};
};

TEST_F(GenerateTest, WritesTheTemplateBytesAndTheBlocks) {
  // The length 25 is given because the text holds a zero byte, at which a plain literal would end:
  // 18 bytes up to the marker's end, 5 for the closing tag and LF, then 00 and FF.
  Put("html/template.html", std::string("<p>\xC3\xA9\r\n<!--LIST--></p>\n\x00\xFF", 25));
  Put("doc/commands.html", std::string(5000, 'o'));  // an older, longer page
  EXPECT_EQ(Generate("doc\\commands.html"), "");
  const std::string index = IndexRow(*command_list_[0]) + IndexRow(*command_list_[1]);
  EXPECT_EQ(Get("doc/commands.html"),
            std::string("<p>\xC3\xA9\r\n") + index + std::string("</p>\n\x00\xFF\r\n", 9));
  EXPECT_EQ(Names("doc"), std::set<std::string>{"commands.html"});
}

TEST_F(GenerateTest, AnEmptyTemplateGivesCrLf) {
  Put("html/template.html", "");
  EXPECT_EQ(Generate("doc/commands.html"), "");
  EXPECT_EQ(Get("doc/commands.html"), "\r\n");
}

TEST_F(GenerateTest, AMissingTemplateLeavesThePageAlone) {
  fs::remove("html/template.html");
  Put("doc/commands.html", "previous page");
  const std::string problem = Generate("doc/commands.html");
  EXPECT_EQ(problem, "kelvara-docs: cannot read the template '" +
                         (fs::current_path() / "html/template.html").generic_string() +
                         "': No such file or directory; the reference page was not written\n");
  EXPECT_EQ(Get("doc/commands.html"), "previous page");
}

TEST_F(GenerateTest, AMissingFolderIsReportedWithTheEngineModule) {
  Put("html/template.html", "<!--LIST-->");
  // The page's path is shown as given, unlike the template's, which is made absolute.
  const std::string problem = Generate("engine.mod/doc/commands.html");
  EXPECT_NE(problem.find("cannot write the reference page 'engine.mod/doc/commands.html': "
                         "No such file or directory"),
            std::string::npos);
  EXPECT_NE(problem.find("engine module must be installed"), std::string::npos);
  EXPECT_EQ(std::count(problem.begin(), problem.end(), '\n'), 1);
  EXPECT_FALSE(fs::exists("engine.mod"));
}

// A page that runs out of room (as on a full disk) keeps the previous
// page, and no temporary file.
TEST_F(GenerateTest, AFailedWriteKeepsThePreviousPage) {
  // Written before the limit is set, as the template alone is larger than 65536; the page needs
  // 100002 bytes and so cannot fit.
  Put("html/template.html", std::string(100000, 'x'));
  Put("doc/commands.html", "previous page");
  std::string problem;
  {
    const testing::FileSizeLimit limit(65536);
    if (!limit.Active()) GTEST_SKIP() << "no limit of a file's size here";
    problem = Generate("doc/commands.html");
  }
  EXPECT_EQ(problem,
            "kelvara-docs: cannot write the reference page 'doc/commands.html': File too large; "
            "the previous page was left as it was\n");
  EXPECT_EQ(Get("doc/commands.html"), "previous page");
  EXPECT_EQ(Names("doc"), std::set<std::string>{"commands.html"});
}

TEST_F(GenerateTest, APageThatCannotTakeThePlaceOfTheOldIsReported) {
  Put("html/template.html", "<!--LIST-->");
  // A folder where the page should go lets the temporary file be written and fails only the last
  // step, so the text says "replace", not "write".
  fs::create_directories(dir_ / "doc/commands.html");
  EXPECT_EQ(Generate("doc/commands.html"),
            "kelvara-docs: cannot replace the reference page 'doc/commands.html': Is a "
            "directory; the previous page was left as it was\n");
  EXPECT_EQ(Names("doc"), std::set<std::string>{"commands.html"});
}

}  // namespace
}  // namespace kelvara
