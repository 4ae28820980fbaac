#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_folder.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

// The host calls with names beyond ASCII, as a BlitzMax folder may have.
class PlatformTest : public testing::TempFolderTest {
 protected:
  // The test's folder as the tool's text, with "/" separators.
  Text Folder() const { return dir_.generic_u16string(); }

  static void Write(TextView path, const std::string& bytes) {
    std::FILE* file = platform::OpenFile(path, "wb");
    ASSERT_NE(file, nullptr) << platform::ErrorText(errno);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  static std::string Read(TextView path) {
    std::ifstream in(fs::path(Text(path)), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
};

TEST_F(PlatformTest, FoldersAndFilesWithAccentedNames) {
  const Text folder = Folder() + u"/Blitz M\u00E4x \u0133\u20AC";
  EXPECT_EQ(platform::StatKind(folder), 0);
  platform::CreateFolder(folder);
  EXPECT_EQ(platform::StatKind(folder), 2);
  EXPECT_TRUE(fs::is_directory(fs::path(folder)));
  const Text page = folder + u"/\u00E9t\u00E9.html";
  const std::string bytes("line\r\n\x00\xFF", 8);
  Write(page, bytes);
  EXPECT_EQ(platform::StatKind(page), 1);
  EXPECT_EQ(Read(page), bytes);  // no text mode
  platform::CreateFolder(Folder() + u"/missing/child");
  EXPECT_EQ(platform::StatKind(Folder() + u"/missing"), 0);
}

TEST_F(PlatformTest, ReplaceFileTakesThePlaceOfAnExistingFile) {
  const Text part = Folder() + u"/\u00C5.html.part";
  const Text page = Folder() + u"/\u00C5.html";
  Write(page, "previous page");
  Write(part, "new page");
  int error = 0;
  EXPECT_TRUE(platform::ReplaceFile(part, page, &error));
  EXPECT_EQ(Read(page), "new page");
  EXPECT_EQ(platform::StatKind(part), 0);
  EXPECT_FALSE(platform::ReplaceFile(part, page, &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(Read(page), "new page");
}

TEST_F(PlatformTest, TheWorkingFolderFollowsChangeFolder) {
  const Text folder = Folder() + u"/\u00C5ngstr\u00F6m";
  platform::CreateFolder(folder);
  const Text started = platform::CurrentFolder();
  ASSERT_TRUE(platform::ChangeFolder(folder));
  const Text now = platform::CurrentFolder();
  EXPECT_TRUE(platform::ChangeFolder(started));
  EXPECT_TRUE(fs::equivalent(fs::path(now), fs::path(folder)));
  EXPECT_EQ(now.find(u'\\'), Text::npos);  // "/" separators on every platform
  EXPECT_FALSE(platform::ChangeFolder(Folder() + u"/missing"));
}

TEST(ProgramFilePathTest, NamesTheRunningProgram) {
  const Text path = platform::ProgramFilePath();
  EXPECT_TRUE(platform::IsAbsolute(path)) << BytesFromText(path);
  EXPECT_EQ(platform::StatKind(ReplaceAll(path, u"\\", u"/")), 1);
  EXPECT_NE(path.find(u"kelvara-tests"), Text::npos);
}

TEST(IsAbsoluteTest, EachPlatformsRoots) {
  const bool windows = fs::path::preferred_separator == '\\';
  struct Case {
    const char16_t* path;
    bool posix;
    bool windows;
  };
  const Case cases[] = {
      {u"/home/blitz", true, true},  // on Windows: the top of the current drive
      {u"C:\\BlitzMax", false, true},
      {u"C:/BlitzMax", false, true},
      {u"\\\\server\\share\\BlitzMax", false, true},
      {u"C:BlitzMax", false, false},  // on Windows: relative to the drive's folder
      {u"BlitzMax", false, false},
      {u"~/BlitzMax", false, false},
      {u"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::IsAbsolute(c.path), windows ? c.windows : c.posix) << BytesFromText(c.path);
  }
}

}  // namespace
}  // namespace kelvara
