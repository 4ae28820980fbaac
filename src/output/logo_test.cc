/*
 * Runs CopyLogo on real files in a temporary folder and compares the line on standard error with
 * what is then found at the destination. The cases cover a good copy, a missing logo, a
 * destination that is a folder, a copy too large for the file size limit, and a missing
 * destination folder.
 */
#include "output/logo.h"

#include <gtest/gtest.h>

#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

class CopyLogoTest : public testing::ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    fs::create_directories(dir_ / "doc");
  }
  // Copies into `destination`; returns standard error, which holds a line
  // exactly when a problem was reported.
  std::string Copy(const std::string& destination) {
    Problems problems;
    ::testing::internal::CaptureStderr();
    CopyLogo(At(destination), problems);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(problems.Any(), !reported.empty());
    return reported;
  }
};

TEST_F(CopyLogoTest, ReplacesTheCopy) {
  // The length 10 is given because the bytes include a zero, which would end a plain literal at 8.
  const std::string logo("\x89PNG\r\n\x1A\n\0\xFF", 10);
  Put("html/logo.png", logo);
  // Longer than the new logo, so an overwrite in place would leave its end behind.
  Put("doc/logo.png", "an older, longer logo");
  EXPECT_EQ(Copy("doc/logo.png"), "");
  EXPECT_EQ(Get("doc/logo.png"), logo);
}

TEST_F(CopyLogoTest, AMissingLogoIsNamedByItsFullPath) {
  Put("doc/logo.png", "older logo");
  EXPECT_EQ(Copy("doc/logo.png"), "kelvara-docs: cannot read the logo '" +
                                      (fs::current_path() / "html/logo.png").generic_string() +
                                      "': No such file or directory; no logo was copied\n");
  EXPECT_EQ(Get("doc/logo.png"), "older logo");
}

TEST_F(CopyLogoTest, ACopyThatCannotBeWrittenIsReported) {
  Put("html/logo.png", "logo");
  // A folder holding the logo's name cannot be replaced by a file.
  fs::create_directories(dir_ / "doc/logo.png");
  EXPECT_EQ(Copy("doc/logo.png"), "kelvara-docs: cannot copy the logo to '" +
                                      (dir_ / "doc/logo.png").generic_string() +
                                      "': Is a directory; the logo there was left as it was\n");
  EXPECT_TRUE(fs::is_directory(dir_ / "doc/logo.png"));
  EXPECT_EQ(Names("doc"), std::set<std::string>{"logo.png"});
}

// A copy that runs out of room (as on a full disk) keeps the old logo
// whole, and no temporary file.
TEST_F(CopyLogoTest, ACopyThatRunsOutOfRoomKeepsTheOldLogo) {
  // These 20000 bytes must be in place before the limit of 8192 is set; the copy then cannot fit.
  Put("html/logo.png", std::string(20000, 'L'));
  Put("doc/logo.png", "older logo");
  std::string problem;
  {
    const testing::FileSizeLimit limit(8192);
    if (!limit.Active()) GTEST_SKIP() << "no limit of a file's size here";
    problem = Copy("doc/logo.png");
  }
  EXPECT_EQ(problem, "kelvara-docs: cannot copy the logo to '" +
                         (dir_ / "doc/logo.png").generic_string() +
                         "': File too large; the logo there was left as it was\n");
  EXPECT_EQ(Get("doc/logo.png"), "older logo");
  EXPECT_EQ(Names("doc"), std::set<std::string>{"logo.png"});
}

TEST_F(CopyLogoTest, AMissingDocFolderIsLeftToTheReferencePage) {
  Put("html/logo.png", "logo");
  // The folder's PathKind is not 2 here, so CopyLogo returns without a line; a missing folder does
  // give one when Generate writes the page.
  EXPECT_EQ(Copy("engine.mod/doc/logo.png"), "");
  EXPECT_FALSE(fs::exists(dir_ / "engine.mod"));
}

}  // namespace
}  // namespace kelvara
