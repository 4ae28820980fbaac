#include "io/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "support/temp_folder.h"

namespace kelvara {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The lock on a BlitzMax folder's maxide.exe, as the output phase takes it.
class FileLockTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    Put("maxide.exe", "MZ editor");
  }

  // Takes the lock, counting the calls of its `on_wait` in `waits_`.
  Status Take(milliseconds patience, std::unique_ptr<FileLock>* lock) {
    return FileLock::Take(
        At("maxide.exe"), patience, [this] { ++waits_; }, lock);
  }

  // Whether somebody holds the lock: another open of the file tries it.
  bool Held() const {
    platform::FileHandle file = platform::kNoFile;
    EXPECT_EQ(platform::OpenForLocking(At("maxide.exe"), &file), Status());
    bool taken = false;
    EXPECT_EQ(platform::TryLockFile(file, &taken), Status());
    EXPECT_EQ(platform::CloseFile(file), Status());
    return !taken;
  }

  std::atomic<int> waits_ = 0;
};

TEST_F(FileLockTest, IsTakenAtOnceWhenFreeAndBlocksNobodysUseOfTheFile) {
  std::unique_ptr<FileLock> lock;
  ASSERT_EQ(Take(milliseconds(0), &lock), Status());
  EXPECT_EQ(waits_, 0);
  EXPECT_TRUE(Held());
  // Others read and write the file as if there were no lock.
  EXPECT_EQ(Get("maxide.exe"), "MZ editor");
  { std::ofstream(dir_ / "maxide.exe", std::ios::binary | std::ios::app) << " 2"; }
  EXPECT_EQ(Get("maxide.exe"), "MZ editor 2");
  lock.reset();
  EXPECT_FALSE(Held());
}

TEST_F(FileLockTest, ASecondTakerSaysSoOnceAndWaitsUntilTheFirstLetsGo) {
  std::unique_ptr<FileLock> first;
  ASSERT_EQ(Take(milliseconds(0), &first), Status());
  std::promise<void> waiting;
  std::unique_ptr<FileLock> second;
  auto taken = std::async(std::launch::async, [&] {
    return FileLock::Take(
        At("maxide.exe"), seconds(60), [&] { waiting.set_value(); }, &second);
  });
  ASSERT_EQ(waiting.get_future().wait_for(seconds(30)), std::future_status::ready);
  // Nothing lets the second in while the first holds on.
  EXPECT_EQ(taken.wait_for(milliseconds(200)), std::future_status::timeout);
  first.reset();
  ASSERT_EQ(taken.wait_for(seconds(30)), std::future_status::ready);
  EXPECT_EQ(taken.get(), Status());
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(Held());
}

TEST_F(FileLockTest, GivesUpAfterItsPatienceAndTheLockStaysWithItsHolder) {
  std::unique_ptr<FileLock> first;
  ASSERT_EQ(Take(milliseconds(0), &first), Status());
  std::unique_ptr<FileLock> second;
  EXPECT_EQ(Take(milliseconds(300), &second), Status::FileError(ETIMEDOUT));
  EXPECT_EQ(waits_, 1);
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(Held());
  // The wait given up lets go of the lock as soon as it comes: a third
  // taker gets it once the first lets go.
  first.reset();
  std::unique_ptr<FileLock> third;
  EXPECT_EQ(Take(seconds(60), &third), Status());
  EXPECT_NE(third, nullptr);
}

TEST_F(FileLockTest, AMissingFileSaysWhy) {
  std::unique_ptr<FileLock> lock;
  EXPECT_EQ(FileLock::Take(
                At("missing.exe"), seconds(1), [this] { ++waits_; }, &lock),
            Status::FileError(ENOENT));
  EXPECT_EQ(lock, nullptr);
  EXPECT_EQ(waits_, 0);
}

}  // namespace
}  // namespace kelvara
