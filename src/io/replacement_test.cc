#include "io/replacement.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

TEST(ReplacementPathTest, Table) {
  const std::pair<Text, Text> cases[] = {
      {u"/b/doc/commands.html", u"/b/doc/kelvara-docs-commands.html.tmp"},
      {u"C:\\Blitz\\doc\\logo.png", u"C:/Blitz/doc/kelvara-docs-logo.png.tmp"},
      {u"logo.png", u"kelvara-docs-logo.png.tmp"},
  };
  for (const auto& [path, temporary] : cases) {
    EXPECT_EQ(ReplacementPath(path), temporary) << BytesFromText(path);
  }
}

class ReplacementTest : public testing::TempFolderTest {
 protected:
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // Writes `bytes` as the new version of `name`.
  ReplacementResult Replace(const std::string& name, const std::string& bytes) {
    return WriteReplacement(At(name), [&](TStream& stream) {
      return stream.Write(bytes.data(), static_cast<int64_t>(bytes.size())) ==
             static_cast<int64_t>(bytes.size());
    });
  }
};

TEST_F(ReplacementTest, RemovesOnlyItsOwnLeftovers) {
  for (const char* name : {"kelvara-docs-commands.html.tmp", "kelvara-docs-logo.png.tmp",
                           "kelvara-docs-x.tmp", "commands.html", "kelvara-docs-.tmp", "mine.tmp",
                           "kelvara-docs-notes.txt", "kelvara-docs-a.tmp.bak"}) {
    Put(name, "x");
  }
  fs::create_directory(dir_ / "kelvara-docs-folder.tmp");
  EXPECT_TRUE(RemoveLeftovers(At("")).ok());
  EXPECT_EQ(Names(), (std::set<std::string>{"commands.html", "kelvara-docs-.tmp", "mine.tmp",
                                            "kelvara-docs-notes.txt", "kelvara-docs-a.tmp.bak",
                                            "kelvara-docs-folder.tmp"}));
  EXPECT_TRUE(RemoveLeftovers(At("missing")).ok());
}

TEST_F(ReplacementTest, TheNewVersionTakesThePlaceOfTheOld) {
  Put("page.html", std::string(5000, 'o'));
  Put("kelvara-docs-logo.png.tmp", "a killed run's logo");
  EXPECT_EQ(Replace("page.html", "new").failed, ReplacementStep::kNone);
  EXPECT_EQ(Get("page.html"), "new");
  EXPECT_EQ(Replace("fresh.html", "").failed, ReplacementStep::kNone);
  EXPECT_EQ(Get("fresh.html"), "");
  EXPECT_EQ(Names(), (std::set<std::string>{"page.html", "fresh.html"}));
}

// Each failed step leaves the old file as it was, or none, and no
// temporary file.
TEST_F(ReplacementTest, AFailedStepLeavesTheOldFile) {
  Put("page.html", "old page");
  fs::create_directory(dir_ / "folder.html");
  fs::create_directory(dir_ / "kelvara-docs-busy.html.tmp");
  struct Case {
    std::string name;
    ReplacementStep failed;
    int error;
  };
  const Case cases[] = {
      {"missing/page.html", ReplacementStep::kCreate, ENOENT},
      {"busy.html", ReplacementStep::kCreate, EISDIR},  // its temporary name is taken
      {"folder.html", ReplacementStep::kMove, EISDIR},
  };
  for (const Case& c : cases) {
    const ReplacementResult result = Replace(c.name, "new");
    EXPECT_EQ(result.failed, c.failed) << c.name;
    EXPECT_EQ(result.status, Status::FileError(c.error)) << c.name;
  }
  EXPECT_EQ(Get("page.html"), "old page");
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.html"));
  EXPECT_EQ(Names(),
            (std::set<std::string>{"page.html", "folder.html", "kelvara-docs-busy.html.tmp"}));
}

TEST_F(ReplacementTest, AWriteThatRunsOutOfRoomLeavesTheOldFile) {
  Put("page.html", "old page");
  const std::string page(100000, 'p');
  ReplacementResult result;
  {
    const testing::FileSizeLimit limit(4096);
    if (!limit.Active()) GTEST_SKIP() << "no limit of a file's size here";
    result = Replace("page.html", page);
  }
  EXPECT_EQ(result.failed, ReplacementStep::kWrite);
  EXPECT_EQ(result.status, Status::FileError(EFBIG));
  EXPECT_EQ(Get("page.html"), "old page");
  EXPECT_EQ(Names(), std::set<std::string>{"page.html"});
}

}  // namespace
}  // namespace kelvara
