/*
 * Drives WriteReplacement and the removal of leftovers on real files, and TemporaryPath on literal
 * paths. The file tests follow one pattern: put files in a temporary folder, replace or clean up,
 * then compare contents and the full list of names. That list matters as much as the contents,
 * since a forgotten temporary file shows up only there. Failures are provoked at the create, write
 * and move steps, and each must leave the old content in place.
 */
#include "io/replacement.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "platform/platform.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryPathTest, Table) {
  struct Case {
    Text path;
    uint32_t process;
    uint32_t number;
    Text temporary;
  };
  // The process id is written in decimal without padding, the number always in 8 hexadecimal
  // digits, so 0 becomes "00000000". The largest 32-bit values show that neither is taken as
  // signed.
  const Case cases[] = {
      {u"/b/doc/commands.html", 4711, 0x0a1b2c3d,
       u"/b/doc/kelvara-docs-commands.html.4711-0a1b2c3d.tmp"},
      {u"C:\\Blitz\\doc\\logo.png", 1, 0xffffffff,
       u"C:/Blitz/doc/kelvara-docs-logo.png.1-ffffffff.tmp"},
      {u"logo.png", 4294967295u, 0, u"kelvara-docs-logo.png.4294967295-00000000.tmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TemporaryPath(c.path, c.process, c.number), c.temporary) << BytesFromText(c.path);
  }
}

class ReplacementTest : public testing::TempFolderTest {
 protected:
  // Writes `bytes` as the new version of `name`.
  ReplacementResult Replace(const std::string& name, const std::string& bytes) {
    // A short count becomes false, which makes WriteReplacement drop the temporary file instead of
    // moving it over the old one.
    return WriteReplacement(At(name), [&](TStream& stream) {
      return stream.Write(bytes.data(), static_cast<int64_t>(bytes.size())) ==
             static_cast<int64_t>(bytes.size());
    });
  }
};

TEST_F(ReplacementTest, RemovesOnlyItsOwnLeftovers) {
  // The first three go. "kelvara-docs-.tmp" stays: it is 17 characters, just the prefix (13) and
  // the suffix (4), and a leftover must be longer. The rest lack the prefix or the suffix.
  for (const char* name :
       {"kelvara-docs-commands.html.tmp", "kelvara-docs-logo.png.17-0a1b2c3d.tmp",
        "kelvara-docs-x.tmp", "commands.html", "kelvara-docs-.tmp", "mine.tmp",
        "kelvara-docs-notes.txt", "kelvara-docs-a.tmp.bak"}) {
    Put(name, "x");
  }
  // The name fits a leftover, but only regular files are removed, so the folder stays.
  fs::create_directory(dir_ / "kelvara-docs-folder.tmp");
  EXPECT_TRUE(RemoveLeftoversBeside(At("commands.html")).ok());
  EXPECT_EQ(Names(), (std::set<std::string>{"commands.html", "kelvara-docs-.tmp", "mine.tmp",
                                            "kelvara-docs-notes.txt", "kelvara-docs-a.tmp.bak",
                                            "kelvara-docs-folder.tmp"}));
  // The folder to list does not exist, which counts as having no leftovers.
  EXPECT_TRUE(RemoveLeftoversBeside(At("missing/commands.html")).ok());
}

// The run's temporary file has a name of its own, with the process id and
// a part that differs from one file to the next, and goes when it is done.
TEST_F(ReplacementTest, TheNewVersionTakesThePlaceOfTheOld) {
  Put("page.html", std::string(5000, 'o'));
  std::set<std::string> temporary;
  const auto replace = [&](const std::string& name, const std::string& bytes) {
    return WriteReplacement(At(name), [&](TStream& stream) {
      // The names are read inside the writer because the temporary file exists only from its
      // creation until the move that follows the writer.
      for (const std::string& entry : Names()) {
        if (entry.ends_with(".tmp")) temporary.insert(entry);
      }
      return stream.Write(bytes.data(), static_cast<int64_t>(bytes.size())) ==
             static_cast<int64_t>(bytes.size());
    });
  };
  EXPECT_EQ(replace("page.html", "new").failed, ReplacementStep::kNone);
  EXPECT_EQ(replace("page.html", "newer").failed, ReplacementStep::kNone);
  EXPECT_EQ(Get("page.html"), "newer");
  EXPECT_EQ(replace("fresh.html", "").failed, ReplacementStep::kNone);
  EXPECT_EQ(Get("fresh.html"), "");
  EXPECT_EQ(Names(), (std::set<std::string>{"page.html", "fresh.html"}));

  // Three replacements must give three names. The set would merge a repeated one, so the two for
  // page.html have to differ in their random part.
  ASSERT_EQ(temporary.size(), 3u);
  const std::string own = "." + std::to_string(platform::ProcessId()) + "-";
  for (const std::string& name : temporary) {
    const std::string file =
        name.starts_with("kelvara-docs-page.html") ? "page.html" : "fresh.html";
    // The random digits cannot be foreseen, so the length stands for them: with process 4711,
    // page.html gives 22 + 6 + 8 + 4 = 40 characters.
    EXPECT_EQ(name.size(), ("kelvara-docs-" + file + own + "01234567.tmp").size()) << name;
    EXPECT_TRUE(name.starts_with("kelvara-docs-" + file + own)) << name;
  }
}

// An output that is a link is written through it: the file it points to
// is replaced beside itself, with its permission bits, and the link stays.
TEST_F(ReplacementTest, ALinkIsWrittenThrough) {
  fs::create_directories(dir_ / "doc");
  fs::create_directories(dir_ / "shared");
  Put("shared/commands.html", "the shared page");
  // Mode 0640 differs from the 0644 that new files commonly get, so the check at the end can tell
  // bits carried over from bits made afresh.
  fs::permissions(dir_ / "shared" / "commands.html",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::error_code failed;
  // The link is relative and counts from doc, not from the working folder. With the error code
  // passed in, a refusal is reported there and skips the test instead of raising.
  fs::create_symlink(fs::path("..") / "shared" / "commands.html", dir_ / "doc" / "commands.html",
                     failed);
  if (failed) GTEST_SKIP() << "this process may not make links";
  EXPECT_EQ(Replace("doc/commands.html", "new page").failed, ReplacementStep::kNone);
  EXPECT_TRUE(fs::is_symlink(dir_ / "doc" / "commands.html"));
  EXPECT_EQ(Get("shared/commands.html"), "new page");
  EXPECT_EQ(Names("doc"), std::set<std::string>{"commands.html"});
  // The temporary file belongs beside the link's target, so this is the folder where one left
  // behind would be.
  EXPECT_EQ(Names("shared"), std::set<std::string>{"commands.html"});
  if (fs::path::preferred_separator == '/') {  // Windows keeps no such bits
    EXPECT_EQ(fs::status(dir_ / "shared" / "commands.html").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
}

// Each failed step leaves the old file as it was, or none, and no
// temporary file.
TEST_F(ReplacementTest, AFailedStepLeavesTheOldFile) {
  Put("page.html", "old page");
  fs::create_directory(dir_ / "folder.html");
  struct Case {
    std::string name;
    ReplacementStep failed;
    int error;
  };
  // Without its folder the first temporary file cannot be made. The second is made and filled
  // beside folder.html, and fails only when it should take the place of a folder.
  const Case cases[] = {
      {"missing/page.html", ReplacementStep::kCreate, ENOENT},
      {"folder.html", ReplacementStep::kMove, EISDIR},
  };
  for (const Case& c : cases) {
    const ReplacementResult result = Replace(c.name, "new");
    EXPECT_EQ(result.failed, c.failed) << c.name;
    EXPECT_EQ(result.status, Status::FileError(c.error)) << c.name;
  }
  EXPECT_EQ(Get("page.html"), "old page");
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.html"));
  // The missing folder was not made on the way, and the temporary file filled for folder.html is
  // gone.
  EXPECT_EQ(Names(), (std::set<std::string>{"page.html", "folder.html"}));
}

TEST_F(ReplacementTest, AWriteThatRunsOutOfRoomLeavesTheOldFile) {
  Put("page.html", "old page");
  const std::string page(100000, 'p');
  ReplacementResult result;
  {
    // 4096 bytes are far fewer than the page's 100000. The limit is confined to this block, so the
    // checks below run without it.
    const testing::FileSizeLimit limit(4096);
    if (!limit.Active()) GTEST_SKIP() << "no limit of a file's size here";
    result = Replace("page.html", page);
  }
  // The system's refusal may show in the write or only when Close flushes what is buffered;
  // WriteReplacement combines the two, so either gives kWrite.
  EXPECT_EQ(result.failed, ReplacementStep::kWrite);
  EXPECT_EQ(result.status, Status::FileError(EFBIG));
  EXPECT_EQ(Get("page.html"), "old page");
  EXPECT_EQ(Names(), std::set<std::string>{"page.html"});
}

}  // namespace
}  // namespace kelvara
