#ifndef KELVARA_TESTS_SUPPORT_TEMP_FOLDER_H_
#define KELVARA_TESTS_SUPPORT_TEMP_FOLDER_H_

// A fresh folder of its own for each test, removed when the test ends, with
// the file reads and writes the tests need.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "base/native_text.h"

namespace kelvara::testing {

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() / ("kelvara-" + std::to_string(getpid()) + "-" +
                                                     test->test_suite_name() + "-" + test->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  // A file of the folder may still be open for a moment in a thread that a
  // test leaves behind on purpose (a lock's waiter that gave up lets go of
  // the file only once the lock comes), and Windows removes no open file:
  // the removal is tried again for a while before it fails the test.
  void TearDown() override {
    for (int i = 0; i < 200; ++i) {
      std::error_code error;
      std::filesystem::remove_all(dir_, error);
      if (!error) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::filesystem::remove_all(dir_);  // throws, with the reason
  }

  // The full path of `name` in the folder, as the tool's text.
  Text At(const std::string& name) const { return TextFromUtf8((dir_ / name).string()); }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  // The names in the folder, or in its `folder`: what a test must find
  // there and nothing else (no temporary file left behind, say).
  std::set<std::string> Names(const std::string& folder = "") const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::filesystem::path dir_;
};

// The test's folder is the working folder, as the program's folder is in a
// run, so that "html\..." resolves inside it.
class ProgramFolderTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    saved_ = std::filesystem::current_path();
    std::filesystem::create_directories(dir_ / "html");
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(saved_);
    TempFolderTest::TearDown();
  }

 private:
  std::filesystem::path saved_;
};

}  // namespace kelvara::testing

#endif  // KELVARA_TESTS_SUPPORT_TEMP_FOLDER_H_
