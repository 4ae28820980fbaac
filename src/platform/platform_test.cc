/*
 * Runs the platform calls for files, folders, links and paths against a real temporary folder and
 * checks what is left on disk. Tests build UTF-16 paths from Folder(), mostly make their files
 * through Write, which uses platform::OpenFile, and check the content through Read, which uses the
 * standard library instead, so a fault in the platform layer is not hidden by itself. Failures are
 * compared by errno number, the same on every platform except where a test works out `windows`
 * first. The last two tests need no folder and look only at path text and the running program.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "support/temp_folder.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

// The host calls with names beyond ASCII, as a BlitzMax folder may have.
class PlatformTest : public testing::TempFolderTest {
 protected:
  // The test's folder as the tool's text, with "/" separators.
  Text Folder() const { return dir_.generic_u16string(); }

  // ASSERT_TRUE returns from this helper only, so after a failed open the test goes on with the
  // failure recorded. An existing file is emptied first, by "wb".
  static void Write(TextView path, const std::string& bytes) {
    std::FILE* file = nullptr;
    const Status opened = platform::OpenFile(path, "wb", &file);
    ASSERT_TRUE(opened.ok()) << opened.Reason();
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    EXPECT_EQ(std::fclose(file), 0);
  }
  // A file that cannot be opened gives the empty string, so a comparison with "" would not tell a
  // missing file from an empty one.
  static std::string Read(TextView path) {
    std::ifstream in(fs::path(Text(path)), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
};

TEST_F(PlatformTest, FoldersAndFilesWithAccentedNames) {
  // U+00E4 fits in Latin-1 but U+0133 and U+20AC do not, so a path narrowed to one byte a
  // character on its way to the system would fail here.
  const Text folder = Folder() + u"/Blitz M\u00E4x \u0133\u20AC";
  EXPECT_EQ(platform::StatKind(folder), 0);
  EXPECT_EQ(platform::CreateFolder(folder), Status());
  EXPECT_EQ(platform::StatKind(folder), 2);
  EXPECT_TRUE(fs::is_directory(fs::path(folder)));
  EXPECT_EQ(platform::CreateFolder(folder), Status::FileError(EEXIST));
  const Text page = folder + u"/\u00E9t\u00E9.html";
  // The count is needed because of the zero byte: "line" is 4, CR LF 2, then 0x00 and 0xFF, 8 in
  // all. Without it the string would end after 6.
  const std::string bytes("line\r\n\x00\xFF", 8);
  Write(page, bytes);
  EXPECT_EQ(platform::StatKind(page), 1);
  EXPECT_EQ(Read(page), bytes);  // no text mode
  EXPECT_EQ(platform::CreateFolder(page), Status::FileError(EEXIST));
  // Only the last level is made. A missing parent is an error, and the next check shows that it
  // was not made on the way.
  EXPECT_EQ(platform::CreateFolder(Folder() + u"/missing/child"), Status::FileError(ENOENT));
  EXPECT_EQ(platform::StatKind(Folder() + u"/missing"), 0);
}

// A C library file that cannot be opened gives the reason and no file.
TEST_F(PlatformTest, OpenFileSaysWhyNot) {
  struct Case {
    const char16_t* name;
    const char* mode;
    int error_number;
  };
  // Neither read mode may create the file. "wb" would, so its case needs a missing folder to fail.
  // The empty name leaves Folder() itself as the path.
  const Case cases[] = {
      {u"/missing.html", "rb", ENOENT},
      {u"/missing.html", "r+b", ENOENT},
      {u"/no/folder.html", "wb", ENOENT},
      {u"", "rb", EISDIR},  // the test's folder itself
  };
  for (const Case& c : cases) {
    std::FILE* file = nullptr;
    EXPECT_EQ(platform::OpenFile(Folder() + c.name, c.mode, &file),
              Status::FileError(c.error_number))
        << BytesFromText(c.name) << " " << c.mode;
    EXPECT_EQ(file, nullptr);
  }
  // "r+b" asks to write as well, so this shows that its failed open left no empty file behind.
  EXPECT_EQ(platform::StatKind(Folder() + u"/missing.html"), 0);
}

TEST_F(PlatformTest, ReplaceFileTakesThePlaceOfAnExistingFile) {
  const Text part = Folder() + u"/\u00C5.html.tmp";
  const Text page = Folder() + u"/\u00C5.html";
  Write(page, "previous page");
  Write(part, "new page");
  EXPECT_TRUE(platform::ReplaceFile(part, page).ok());
  EXPECT_EQ(Read(page), "new page");
  EXPECT_EQ(platform::StatKind(part), 0);
  // The first move used up the source, so a second one has nothing to move, and its failure must
  // leave the page as it was.
  EXPECT_EQ(platform::ReplaceFile(part, page), Status::FileError(ENOENT));
  EXPECT_EQ(Read(page), "new page");
  ASSERT_EQ(platform::CreateFolder(Folder() + u"/folder"), Status());
  Write(part, "new page");
  EXPECT_EQ(platform::ReplaceFile(part, Folder() + u"/folder"), Status::FileError(EISDIR));
}

TEST_F(PlatformTest, ListFolderNamesEveryEntry) {
  const Text folder = Folder() + u"/M\u00E4x";
  ASSERT_EQ(platform::CreateFolder(folder), Status());
  // The old entry shows that a listing replaces what the vector held: an empty folder must give an
  // empty list, without "." and "..".
  std::vector<Text> names = {u"stale"};
  EXPECT_TRUE(platform::ListFolder(folder, &names).ok());
  EXPECT_TRUE(names.empty());
  Write(folder + u"/\u00E9t\u00E9.tmp", "");
  ASSERT_EQ(platform::CreateFolder(folder + u"/sub"), Status());
  EXPECT_TRUE(platform::ListFolder(folder, &names).ok());
  // The system promises no order of entries. Sorted by UTF-16 unit, "s" (0x73) comes before
  // U+00E9.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<Text>{u"sub", u"\u00E9t\u00E9.tmp"}));
  EXPECT_EQ(platform::ListFolder(Folder() + u"/missing", &names), Status::FileError(ENOENT));
}

// The unbuffered file: it opens only what exists, never empties it, reads
// and writes where it is told, and is cut back.
TEST_F(PlatformTest, AnExistingFileIsChangedInPlace) {
  const Text path = Folder() + u"/\u00C5.txt";
  Write(path, "0123456789");
  platform::FileHandle file = platform::kNoFile;
  int64_t size = 0;
  ASSERT_TRUE(platform::OpenExistingFile(path, &file, &size).ok());
  EXPECT_EQ(size, 10);
  char buffer[4] = {};
  size_t read = 0;
  // Of the 4 bytes asked for at offset 8 only 2 exist, so a short read is a success and `read`
  // tells how much of the buffer counts. At offset 10, the end, it is a success with 0.
  EXPECT_TRUE(platform::ReadFileAt(file, 8, buffer, sizeof buffer, &read).ok());
  EXPECT_EQ(std::string(buffer, read), "89");
  EXPECT_TRUE(platform::ReadFileAt(file, 10, buffer, sizeof buffer, &read).ok());
  EXPECT_EQ(read, 0u);
  size_t written = 0;
  EXPECT_TRUE(platform::WriteFileAt(file, 10, "abc", &written).ok());
  EXPECT_EQ(written, 3u);
  // Writing 3 bytes at offset 10 made the file 13 long; cutting it to 11 keeps only the "a" of
  // "abc".
  EXPECT_TRUE(platform::TruncateFile(file, 11).ok());
  EXPECT_TRUE(platform::CloseFile(file).ok());
  EXPECT_EQ(Read(path), "0123456789a");

  EXPECT_EQ(platform::OpenExistingFile(Folder() + u"/missing.txt", &file, &size),
            Status::FileError(ENOENT));
  EXPECT_EQ(platform::StatKind(Folder() + u"/missing.txt"), 0);
  EXPECT_EQ(platform::OpenExistingFile(Folder(), &file, &size), Status::FileError(EISDIR));
}

// Links as a user makes them; false where the system lets this process
// make none (Windows without the right to).
bool MakeLink(const fs::path& target, const fs::path& link) {
  std::error_code failed;
  // The error_code form reports a refusal instead of throwing. The target need not exist, which
  // lets the tests make dangling and looping links.
  fs::create_symlink(target, link, failed);
  return !failed;
}

// Whatever is at a new file's name, even a link that points nowhere, is
// never opened, followed or changed. (Links where this process may make
// them: not under Wine.)
TEST_F(PlatformTest, CreateNewFileTakesOnlyAFreeName) {
  Write(Folder() + u"/page.html", "a page");
  ASSERT_EQ(platform::CreateFolder(Folder() + u"/outside"), Status());
  Write(Folder() + u"/outside/secret.html", "not to be touched");
  ASSERT_EQ(platform::CreateFolder(Folder() + u"/folder.tmp"), Status());
  std::vector<Text> taken = {u"/page.html", u"/folder.tmp"};
  // Both links must be made for either to be tried below. The second one's target does not exist:
  // an open that followed the link would create planted.html, which is checked for afterwards.
  const bool links = MakeLink(dir_ / "outside" / "secret.html", dir_ / "to-file.tmp") &&
                     MakeLink(dir_ / "outside" / "planted.html", dir_ / "nowhere.tmp");
  if (links) taken.insert(taken.end(), {u"/to-file.tmp", u"/nowhere.tmp"});
  for (const Text& name : taken) {
    std::FILE* file = nullptr;
    // The empty second path means that there is no old file whose permissions the new one should
    // take.
    EXPECT_EQ(platform::CreateNewFile(Folder() + name, u"", &file), Status::FileError(EEXIST))
        << BytesFromText(name);
    EXPECT_EQ(file, nullptr);
  }
  EXPECT_EQ(Read(Folder() + u"/page.html"), "a page");
  EXPECT_EQ(Read(Folder() + u"/outside/secret.html"), "not to be touched");
  EXPECT_FALSE(fs::exists(dir_ / "outside" / "planted.html"));
  // Where links were made, the dangling one must still be a link; where they were not, nothing has
  // that name and both sides are false.
  EXPECT_EQ(fs::is_symlink(dir_ / "nowhere.tmp"), links);

  std::FILE* file = nullptr;
  ASSERT_EQ(platform::CreateNewFile(Folder() + u"/\u00E9t\u00E9.tmp", u"", &file), Status());
  EXPECT_EQ(std::fwrite("new", 1, 3, file), 3u);
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_EQ(Read(Folder() + u"/\u00E9t\u00E9.tmp"), "new");
  EXPECT_EQ(platform::CreateNewFile(Folder() + u"/missing/new.tmp", u"", &file),
            Status::FileError(ENOENT));
}

// The file a name leads to through its links, in the folder of the
// program's outputs and a shared folder beside it.
TEST_F(PlatformTest, ResolveLinksFollowsEveryLinkOnTheWay) {
  const bool windows = fs::path::preferred_separator == '\\';
  fs::create_directories(dir_ / "doc");
  fs::create_directories(dir_ / "shared");
  Write(Folder() + u"/shared/commands.html", "shared page");
  Write(Folder() + u"/doc/logo.png", "logo");
  // A relative target is read from the link's own folder, so "../shared" in doc means the shared
  // folder beside it. chain.html takes two steps, through relative.html, and the loop's two links
  // name each other.
  if (!MakeLink(fs::path("..") / "shared" / "commands.html", dir_ / "doc" / "relative.html") ||
      !MakeLink(dir_ / "doc" / "relative.html", dir_ / "doc" / "chain.html") ||
      !MakeLink(fs::path("..") / "shared" / "none.html", dir_ / "doc" / "dangling.html") ||
      !MakeLink("loop-b.html", dir_ / "doc" / "loop-a.html") ||
      !MakeLink("loop-a.html", dir_ / "doc" / "loop-b.html")) {
    GTEST_SKIP() << "this process may not make links";
  }
  struct Case {
    const char* name;
    fs::path file;  // what it leads to
  };
  // A name with nothing behind it is no error: missing.html comes back as itself, so a page not
  // yet written can be resolved too.
  const Case cases[] = {
      {"logo.png", dir_ / "doc" / "logo.png"},
      {"missing.html", dir_ / "doc" / "missing.html"},
      {"relative.html", dir_ / "shared" / "commands.html"},
      {"chain.html", dir_ / "shared" / "commands.html"},
      // A link whose target is missing: that target where it can be read.
      {"dangling.html", windows ? dir_ / "doc" / "dangling.html" : dir_ / "shared" / "none.html"},
  };
  for (const Case& c : cases) {
    Text file;
    EXPECT_EQ(platform::ResolveLinks(Folder() + u"/doc/" + TextFromUtf8(c.name), &file), Status())
        << c.name;
    // Normalizing works on the text alone, so it also serves targets that do not exist. It turns
    // doc/../shared into shared and evens out the separators.
    EXPECT_EQ(fs::path(file).lexically_normal(), c.file.lexically_normal()) << c.name;
  }
  Text file;
  // On Windows a loop cannot be opened, and ResolveLinks then answers with the path itself and
  // success.
  EXPECT_EQ(platform::ResolveLinks(Folder() + u"/doc/loop-a.html", &file),
            windows ? Status() : Status::FileError(ELOOP));
}

TEST_F(PlatformTest, TheWorkingFolderFollowsChangeFolder) {
  const Text folder = Folder() + u"/\u00C5ngstr\u00F6m";
  ASSERT_EQ(platform::CreateFolder(folder), Status());
  const Text started = platform::CurrentFolder();
  ASSERT_EQ(platform::ChangeFolder(folder), Status());
  const Text now = platform::CurrentFolder();
  // The working folder belongs to the whole process, so it is put back before the checks. Later
  // tests would otherwise start inside a temporary folder, which Windows will not delete while it
  // is in use.
  EXPECT_EQ(platform::ChangeFolder(started), Status());
  // The system may name the same folder in other words, for example past a link, so the folders
  // are compared and not their text.
  EXPECT_TRUE(fs::equivalent(fs::path(now), fs::path(folder)));
  EXPECT_EQ(now.find(u'\\'), Text::npos);  // "/" separators on every platform
  EXPECT_EQ(platform::ChangeFolder(Folder() + u"/missing"), Status::FileError(ENOENT));
  EXPECT_EQ(platform::CurrentFolder(), started);
}

TEST(ProgramFilePathTest, NamesTheRunningProgram) {
  const Text path = platform::ProgramFilePath();
  EXPECT_TRUE(platform::IsAbsolute(path)) << BytesFromText(path);
  // ProgramFilePath keeps the system's own "\" separators on Windows, unlike CurrentFolder, hence
  // the replacement before the path is used as the tool's.
  EXPECT_EQ(platform::StatKind(ReplaceAll(path, u"\\", u"/")), 1);
  // This ties the test to the name of its own program: renaming the binary means changing it here.
  EXPECT_NE(path.find(u"kelvara-tests"), Text::npos);
}

TEST(IsAbsoluteTest, EachPlatformsRoots) {
  const bool windows = fs::path::preferred_separator == '\\';
  struct Case {
    const char16_t* path;
    bool posix;
    bool windows;
  };
  // On Windows a separator must come first or right after a drive's colon: "C:/BlitzMax" has one
  // at index 2, while "C:BlitzMax" has "B" there. On POSIX only a leading "/" counts, so drive
  // paths are relative, and "~" is an ordinary character on both.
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
