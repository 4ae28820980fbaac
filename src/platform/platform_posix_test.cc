// What a new version of a file keeps of the old one on POSIX: its
// permission bits, and its owner and group as far as the process may set
// them.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "support/temp_folder.h"

namespace kelvara {
namespace {

class KeptModeTest : public testing::TempFolderTest {
 protected:
  // The umask that a careful user may have: a fault that leans on the
  // mode asked for at creation shows.
  void SetUp() override {
    TempFolderTest::SetUp();
    saved_umask_ = umask(077);
  }
  void TearDown() override {
    umask(saved_umask_);
    TempFolderTest::TearDown();
  }

  static struct stat Stat(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status;
  }
  // Makes `name` beside `like` and closes it.
  void Create(const std::string& name, const std::string& like) const {
    std::FILE* file = nullptr;
    ASSERT_EQ(platform::CreateNewFile(At(name), like.empty() ? Text() : At(like), &file), Status());
    EXPECT_EQ(std::fclose(file), 0);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  mode_t saved_umask_ = 0;
};

TEST_F(KeptModeTest, TheNewFileGetsTheOldOnesPermissionBits) {
  for (const mode_t mode : {0640, 0600, 0604, 0755, 0444, 0000}) {
    Put("old", "old");
    ASSERT_EQ(chmod(Path("old").c_str(), mode), 0);
    Create("new", "old");
    EXPECT_EQ(Stat(Path("new")).st_mode & 07777, mode) << std::oct << mode;
    ASSERT_EQ(unlink(Path("new").c_str()), 0);
    ASSERT_EQ(unlink(Path("old").c_str()), 0);
  }
  // Without an old file, what any new file gets: 0666 less the umask.
  Create("fresh", "");
  EXPECT_EQ(Stat(Path("fresh")).st_mode & 0777, 0600);
}

// Root keeps another user's file theirs; anyone keeps a group of theirs.
TEST_F(KeptModeTest, TheNewFileGetsTheOldOnesOwnerAndGroupWhereItMay) {
  Put("old", "old");
  uid_t owner = geteuid();
  gid_t group = getegid();
  if (geteuid() == 0) {
    owner = 4321;
    group = 8765;
  } else {
    std::vector<gid_t> groups(getgroups(0, nullptr));
    groups.resize(getgroups(static_cast<int>(groups.size()), groups.data()));
    for (const gid_t other : groups) {
      if (other != getegid()) group = other;
    }
  }
  if (owner == geteuid() && group == getegid()) {
    GTEST_SKIP() << "this user has no other group to give a file to";
  }
  ASSERT_EQ(chown(Path("old").c_str(), owner, group), 0);
  ASSERT_EQ(chmod(Path("old").c_str(), 0640), 0);
  Create("new", "old");
  const struct stat made = Stat(Path("new"));
  EXPECT_EQ(made.st_uid, owner);
  EXPECT_EQ(made.st_gid, group);
  EXPECT_EQ(made.st_mode & 07777, 0640u);

  // As a user who may not give files away (the case: another
  // user's page at 0604), the new file is the user's own, with the old
  // one's bits.
  if (geteuid() != 0) return;
  ASSERT_EQ(chmod(Path("old").c_str(), 0604), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(seteuid(1234), 0);
  std::FILE* file = nullptr;
  const Status created = platform::CreateNewFile(At("mine"), At("old"), &file);
  ASSERT_EQ(seteuid(0), 0);
  ASSERT_EQ(created, Status());
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_EQ(Stat(Path("mine")).st_uid, 1234u);
  EXPECT_EQ(Stat(Path("mine")).st_mode & 07777, 0604u);
}

}  // namespace
}  // namespace kelvara
