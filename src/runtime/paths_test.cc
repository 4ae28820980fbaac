/*
 * Checks the path helpers in two ways. The string functions run through tables of input and
 * expected result, covering drive, server and plain "/" roots, and need no files. The functions
 * that ask the file system run in a scratch folder that the fixture makes before each test and
 * deletes afterwards; the tests set up files there with std::filesystem and compare what the
 * helpers report or create.
 */
#include "runtime/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/native_text.h"

namespace kelvara {
namespace {

struct NormalizeCase {
  const char16_t* path;
  bool directory_form;
  const char16_t* expected;
};

// Backslashes become "/", and a drive or server name gains the slash that makes it a root, so
// "C:docs" gives "C:/docs". Directory form drops a trailing slash except where it belongs to the
// root: "C:/docs/" loses it, "C:/" and "//server/" keep it.
TEST(NormalizePathTest, Table) {
  const NormalizeCase cases[] = {
      {u"C:", false, u"C:/"},
      {u"C:docs", false, u"C:/docs"},
      {u"C:/docs", false, u"C:/docs"},
      {u"C:\\docs\\", false, u"C:/docs/"},
      {u"C:/docs/", true, u"C:/docs"},
      {u"C:/", true, u"C:/"},
      {u"//server", false, u"//server/"},
      {u"\\\\server\\share\\", true, u"//server/share"},
      {u"//server/", true, u"//server/"},
      {u"a/b:c", false, u"a/b:c"},  // the first "/" stands before the ":"
      {u"http::x", false, u"http::x"},
      {u"/", true, u"/"},
      {u"/usr/", true, u"/usr"},
      {u"", true, u""},
  };
  for (const NormalizeCase& c : cases) {
    EXPECT_EQ(NormalizePath(c.path, c.directory_form), c.expected)
        << BytesFromText(c.path) << " directory form " << c.directory_form;
  }
}

TEST(PathRootTest, Table) {
  // "//server" without a closing slash has no root here, though NormalizePath would complete it to
  // "//server/".
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"C:/", u"C:/"},         {u"C:/a/b", u"C:/"},   {u"//server/x", u"//server/"},
      {u"//server", u""},       {u"/usr/bin", u"/"},   {u"a/b", u""},
      {u"", u""},
  };
  for (const auto& [path, root] : cases) {
    EXPECT_EQ(PathRoot(path), root) << BytesFromText(path);
  }
  EXPECT_TRUE(IsPathRoot(u"C:/"));
  EXPECT_TRUE(IsPathRoot(u"//server/"));
  EXPECT_TRUE(IsPathRoot(u"/"));
  // The empty path equals its own PathRoot, yet must not count as a root.
  EXPECT_FALSE(IsPathRoot(u""));
  EXPECT_FALSE(IsPathRoot(u"C:/a"));
}

TEST(DirectoryPartTest, Table) {
  // A root is its own directory part, and so are "." and "..", while a bare file name gives an
  // empty text. Backslashes come back as "/".
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"C:\\BlitzMax\\mod\\a.html", u"C:/BlitzMax/mod"},
      {u"C:/a.html", u"C:/"},
      {u"a.html", u""},
      {u".", u"."},
      {u"..", u".."},
      {u"C:/", u"C:/"},
      {u"/a", u"/"},
      {u"//server/share/x", u"//server/share"},
      {u"x\\mod\\kelvara.mod\\engine.mod\\doc\\commands.html",
       u"x/mod/kelvara.mod/engine.mod/doc"},
  };
  for (const auto& [path, dir] : cases) {
    EXPECT_EQ(DirectoryPart(path), dir) << BytesFromText(path);
  }
}

class FileSystemTest : public ::testing::Test {
 protected:
  // The test's name in the path keeps tests of one run apart; the removal clears what an
  // interrupted run may have left under the same name.
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("kelvara-paths-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // Backslashes in the argument are not converted here on POSIX, so handling them is left to the
  // function under test.
  Text At(const std::string& relative) const {
    return TextFromUtf8((root_ / relative).string());
  }
  std::filesystem::path root_;
};

TEST_F(FileSystemTest, PathKindTellsFilesFromFolders) {
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // checks.
  std::ofstream(root_ / "file.txt") << "x";
  // A folder with a program's name: the kind must come from the file system, not from the
  // extension.
  std::filesystem::create_directory(root_ / "maxide.exe");
  EXPECT_EQ(PathKind(At("file.txt")), 1);
  EXPECT_EQ(PathKind(At("maxide.exe")), 2);
  EXPECT_EQ(PathKind(At("maxide.exe/")), 2);
  EXPECT_EQ(PathKind(At("missing")), 0);
  EXPECT_EQ(PathKind(u""), 0);
}

TEST_F(FileSystemTest, PathKindNeverAsksForAngleBrackets) {
  // The file does exist, so 0 can only come from the bracket in its name.
  std::ofstream(root_ / "a<b") << "x";
  EXPECT_EQ(PathKind(At("a<b")), 0);
}

TEST_F(FileSystemTest, BackslashesAreSeparators) {
  std::filesystem::create_directories(root_ / "a" / "b");
  std::ofstream(root_ / "a" / "b" / "c.txt") << "x";
  EXPECT_EQ(PathKind(At("a") + u"\\b\\c.txt"), 1);
}

TEST_F(FileSystemTest, MakeDirectoryMakesOneLevel) {
  EXPECT_TRUE(MakeDirectory(At("new")));
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "new"));
  EXPECT_TRUE(MakeDirectory(At("new")));  // already there
  EXPECT_TRUE(MakeDirectory(At("new\\trailing\\")));
  // A missing parent is a failure and must not be created along the way.
  EXPECT_FALSE(MakeDirectory(At("missing/child")));
  EXPECT_FALSE(std::filesystem::exists(root_ / "missing"));
  std::ofstream(root_ / "plain") << "x";
  EXPECT_FALSE(MakeDirectory(At("plain")));
}

}  // namespace
}  // namespace kelvara
