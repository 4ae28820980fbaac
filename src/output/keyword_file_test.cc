#include "output/keyword_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "commands/command.h"
#include "commands/wiki.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<TCommand> Record(const char* name, const char* command) {
  auto record = std::make_shared<TCommand>();
  record->Name = name;
  record->Command = command;
  return record;
}

TEST(KeywordLineTest, Table) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"EntityMove", "EntityMove(e:Int)",
       "EntityMove(e:Int)|/mod/kelvara.mod/engine.mod/doc/commands.html#EntityMove"},
      {"Flip", "Flip", "Flip|/mod/kelvara.mod/engine.mod/doc/commands.html#Flip"},
      {"", "", "|/mod/kelvara.mod/engine.mod/doc/commands.html#"},
      {"a b", "x|y <i>", "x|y <i>|/mod/kelvara.mod/engine.mod/doc/commands.html#a b"},
  };
  for (const auto& [name, command, line] : cases) {
    EXPECT_EQ(KeywordLine(*Record(name, command)), line);
  }
}

class AppendTest : public testing::TempFolderTest {
 protected:
  // Appends to commands.txt; returns standard error, which holds a line
  // exactly when a problem was reported.
  std::string Append(const Text& path = Text()) {
    Problems problems;
    ::testing::internal::CaptureStderr();
    AppendKeywordFile(path.empty() ? At("commands.txt") : path, command_list_, problems);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(problems.Any(), !reported.empty());
    return reported;
  }
  std::string Content() const { return Get("commands.txt"); }

  CommandList command_list_;
};

TEST_F(AppendTest, NewLinesStartOnALineOfTheirOwnEveryRun) {
  const std::string lines =
      "Caf\xC3\xA9()|/mod/kelvara.mod/engine.mod/doc/commands.html#Caf\xC3\xA9\r\n"
      "Flip|/mod/kelvara.mod/engine.mod/doc/commands.html#Flip\r\n";
  // The old content, and what goes between it and the new lines.
  const std::pair<std::string, std::string> cases[] = {
      {"Print|/docs/print.html\r\nEnd|/docs/end.html", "\r\n"},
      {"End|/docs/end.html\n", ""},
      {"End|/docs/end.html\r\n", ""},
      {"End|/docs/end.html\r", ""},
      {"\xFF", "\r\n"},
      {"", ""},
  };
  for (const auto& [old_content, between] : cases) {
    Put("commands.txt", old_content);
    command_list_ = {Record("Caf\xC3\xA9", "Caf\xC3\xA9()"), Record("Flip", "Flip")};
    EXPECT_EQ(Append(), "");
    EXPECT_EQ(Content(), old_content + between + lines) << old_content;
    EXPECT_EQ(Append(), "");
    EXPECT_EQ(Content(), old_content + between + lines + lines) << old_content;
  }
}

TEST_F(AppendTest, NothingToAppendLeavesTheFileAlone) {
  Put("commands.txt", "kept");
  EXPECT_EQ(Append(), "");
  EXPECT_EQ(Content(), "kept");
}

TEST_F(AppendTest, AMissingFileIsReportedAndNeverCreated) {
  command_list_ = {Record("Flip", "Flip")};
  const std::string problem = Append();
  // The message shows "/" separators on every platform (Windows' own are "\").
  EXPECT_NE(problem.find("cannot open the keyword file '" +
                         (dir_ / "commands.txt").generic_string() + "': No such file or directory"),
            std::string::npos)
      << problem;
  EXPECT_FALSE(fs::exists(dir_ / "commands.txt"));
}

TEST_F(AppendTest, AFailedWriteIsReportedWithTheDevicesReason) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  command_list_ = {Record("Flip", "Flip")};
  EXPECT_EQ(Append(u"/dev/full"),
            "kelvara-docs: cannot add the keywords to '/dev/full': No space left on device; "
            "the file was left as it was\n");
}

// A write that runs out of room (as on a full disk) at once, or after part
// of the lines, is taken back: the file holds what it held before. (The
// limit holds for every file of the test, the one that captures standard
// error too: the old content is longer than the problem's line.)
TEST_F(AppendTest, AnAppendThatRunsOutOfRoomIsTakenBack) {
  std::string old_content;
  for (int i = 0; i < 40; ++i) old_content += "Print|/docs/print.html\r\n";
  old_content += "End|/docs/end.html";
  for (const int64_t limit : {int64_t{0}, int64_t{10}, int64_t{44}, int64_t{46}, int64_t{100}}) {
    Put("commands.txt", old_content);
    command_list_ = {Record("Flip", "Flip"), Record("Cls", "Cls")};
    std::string problem;
    {
      const testing::FileSizeLimit file_size(static_cast<int64_t>(old_content.size()) + limit);
      if (!file_size.Active()) GTEST_SKIP() << "no limit of a file's size here";
      problem = Append();
    }
    EXPECT_EQ(problem, "kelvara-docs: cannot add the keywords to '" +
                           (dir_ / "commands.txt").generic_string() +
                           "': File too large; the file was left as it was\n")
        << limit;
    EXPECT_EQ(Content(), old_content) << limit;
  }
}

}  // namespace
}  // namespace kelvara
