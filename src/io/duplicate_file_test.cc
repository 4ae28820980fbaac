/*
 * Copies real files in a temporary folder and checks both what the calls report and what the
 * folder holds afterwards. SetUp writes logo.png as the common source. The tests then take a copy
 * through success, through a failed open or create, and through a write cut short by a limit.
 */
#include "io/duplicate_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

class DuplicateFileTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // 7 is odd, so the bytes run through all 256 values before they repeat, zero and line ends
    // among them.
    for (size_t i = 0; i < logo_.size(); ++i) logo_[i] = static_cast<char>(i * 7);
    Put("logo.png", logo_);
  }
  // More than the 64 KiB that ReplaceByCopy pumps at a time, so one read cannot carry it all.
  std::string logo_ = std::string(100000, '\0');
};

TEST_F(DuplicateFileTest, CopiesWhole) {
  Put("old.png", "previous");
  Put("empty", "");
  EXPECT_EQ(DuplicateFile(At("logo.png"), At("old.png")), 1);
  EXPECT_EQ(Get("old.png"), logo_);
  // An empty source must report Eof() before the first read, since PumpStream takes a read of 0
  // bytes for a source cut short.
  EXPECT_EQ(DuplicateFile(At("empty"), At("copy")), 1);
  EXPECT_EQ(Get("copy"), "");
  EXPECT_EQ(Names(), (std::set<std::string>{"logo.png", "old.png", "empty", "copy"}));
}

TEST_F(DuplicateFileTest, AFailureSaysWhichStepAndLeavesTheDestination) {
  Put("old.png", "previous");
  struct Case {
    std::string source, destination;
    ReplacementStep failed;
    int error;
  };
  const Case cases[] = {
      {"missing", "old.png", ReplacementStep::kSource, ENOENT},
      {"missing", "never", ReplacementStep::kSource, ENOENT},
      {"logo.png", "no/folder/logo.png", ReplacementStep::kCreate, ENOENT},
  };
  // In the last case the source opens but the writer is never called, so source_whole stays true
  // and kCreate is kept.
  for (const Case& c : cases) {
    const ReplacementResult copied = ReplaceByCopy(At(c.source), At(c.destination));
    EXPECT_EQ(copied.failed, c.failed) << c.source << " to " << c.destination;
    EXPECT_EQ(copied.status, Status::FileError(c.error)) << c.source << " to " << c.destination;
    EXPECT_EQ(DuplicateFile(At(c.source), At(c.destination)), 0);
  }
  EXPECT_EQ(Get("old.png"), "previous");
  EXPECT_FALSE(fs::exists(dir_ / "never"));
}

// A copy that runs out of room (as on a full disk) leaves the old file
// whole and no temporary file beside it.
TEST_F(DuplicateFileTest, ACopyThatRunsOutOfRoomLeavesTheOldFile) {
  Put("old.png", "previous");
  ReplacementResult copied;
  {
    const testing::FileSizeLimit limit(10000);
    if (!limit.Active()) GTEST_SKIP() << "no limit of a file's size here";
    copied = ReplaceByCopy(At("logo.png"), At("old.png"));
  }
  // A failed write leaves source_whole true, so ReplaceByCopy does not turn the result into
  // kSource.
  EXPECT_EQ(copied.failed, ReplacementStep::kWrite);
  EXPECT_EQ(copied.status, Status::FileError(EFBIG));
  EXPECT_EQ(Get("old.png"), "previous");
  EXPECT_EQ(Names(), (std::set<std::string>{"logo.png", "old.png"}));
}

}  // namespace
}  // namespace kelvara
