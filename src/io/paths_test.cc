/*
 * Checks the path functions in two ways. Tables of literal paths cover the purely textual ones,
 * and a temporary folder covers those that ask the system. The tables hold drive, share and "/"
 * paths alike, since the text rules do not depend on the platform.
 */
#include "io/paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_folder.h"

namespace kelvara {
namespace {

struct NormalizeCase {
  const char16_t* path;
  bool directory_form;
  const char16_t* expected;
};

TEST(NormalizePathTest, Table) {
  // With directory_form a single trailing "/" goes unless the path is a root: "C:/docs/" loses it,
  // "C:/" and "//server/" keep it. Without it a trailing separator stays.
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
  // PathRoot does not normalize: "//server" has no third slash and so no root, though
  // NormalizePath would add one.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"C:/", u"C:/"},   {u"C:/a/b", u"C:/"}, {u"//server/x", u"//server/"},
      {u"//server", u""}, {u"/usr/bin", u"/"}, {u"a/b", u""},
      {u"", u""},
  };
  for (const auto& [path, root] : cases) {
    EXPECT_EQ(PathRoot(path), root) << BytesFromText(path);
  }
  EXPECT_TRUE(IsPathRoot(u"C:/"));
  EXPECT_TRUE(IsPathRoot(u"//server/"));
  EXPECT_TRUE(IsPathRoot(u"/"));
  // The root of an empty path is empty too, so the comparison alone would say true; IsPathRoot
  // rules it out first.
  EXPECT_FALSE(IsPathRoot(u""));
  EXPECT_FALSE(IsPathRoot(u"C:/a"));
}

TEST(DirectoryPartTest, Table) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"C:\\BlitzMax\\mod\\a.html", u"C:/BlitzMax/mod"},
      {u"C:/a.html", u"C:/"},
      {u"a.html", u""},
      {u".", u"."},
      {u"..", u".."},
      {u"C:/", u"C:/"},
      {u"/a", u"/"},
      {u"//server/share/x", u"//server/share"},
      {u"x\\mod\\kelvara.mod\\engine.mod\\doc\\commands.html", u"x/mod/kelvara.mod/engine.mod/doc"},
  };
  for (const auto& [path, dir] : cases) {
    EXPECT_EQ(DirectoryPart(path), dir) << BytesFromText(path);
  }
}

TEST(AbsolutePathTest, RelativePathsCountFromTheWorkingFolder) {
  // generic_string gives "/" on Windows as well, as AbsolutePath does. The expected text holds
  // while the working folder is not itself a root, whose slash would not be doubled.
  const Text here = TextFromUtf8(std::filesystem::current_path().generic_string());
  EXPECT_EQ(AbsolutePath(u"html\\template.html"), here + u"/html/template.html");
  EXPECT_EQ(AbsolutePath(u"/opt/kelvara\\html/logo.png"), u"/opt/kelvara/html/logo.png");
}

using FileSystemTest = testing::TempFolderTest;

TEST_F(FileSystemTest, PathKindTellsFilesFromFolders) {
  Put("file.txt", "x");
  // A folder with a program's name: the kind comes from the system, not from the extension.
  std::filesystem::create_directory(dir_ / "maxide.exe");
  EXPECT_EQ(PathKind(At("file.txt")), 1);
  EXPECT_EQ(PathKind(At("maxide.exe")), 2);
  EXPECT_EQ(PathKind(At("maxide.exe/")), 2);
  EXPECT_EQ(PathKind(At("missing")), 0);
  EXPECT_EQ(PathKind(u""), 0);
}

TEST_F(FileSystemTest, PathKindNeverAsksForAngleBrackets) {
  // The file is there where the system allows such a name, yet the answer is 0 because PathKind
  // returns before StatKind.
  Put("a<b", "x");
  EXPECT_EQ(PathKind(At("a<b")), 0);
}

TEST_F(FileSystemTest, BackslashesAreSeparators) {
  std::filesystem::create_directories(dir_ / "a" / "b");
  Put("a/b/c.txt", "x");
  EXPECT_EQ(PathKind(At("a") + u"\\b\\c.txt"), 1);
}

TEST_F(FileSystemTest, MakeDirectoryMakesOneLevel) {
  EXPECT_EQ(MakeDirectory(At("new")), Status());
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "new"));
  EXPECT_EQ(MakeDirectory(At("new")), Status());  // already there
  // The trailing separator is dropped before the folder is made, as MakeDirectory normalizes in
  // directory form.
  EXPECT_EQ(MakeDirectory(At("new\\trailing\\")), Status());
  EXPECT_EQ(MakeDirectory(At("missing/child")), Status::FileError(ENOENT));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
  Put("plain", "x");
  // CreateFolder fails and PathKind gives 1, not 2, so the system's reason is passed on.
  EXPECT_EQ(MakeDirectory(At("plain")), Status::FileError(EEXIST));
}

}  // namespace
}  // namespace kelvara
