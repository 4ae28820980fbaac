/*
 * Runs the whole build with scripted folder answers and compares the exit status, both output
 * streams and the requested pauses. Every script ends in an empty answer, which makes the run
 * return before the category walk, so no page is fetched. Console lines end in CR LF and notes on
 * standard error in LF, and the expected strings spell both out.
 */
#include "app/build_driver.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "support/temp_folder.h"

namespace kelvara {
namespace {

const std::string kBanner =
    "Title: Kelvara Docs Builder\r\n"
    "Description: Downloads Kelvara commands and adds them to the MaxIDE syntax highlighting "
    "and generates a HTML help page.\r\n"
    "\r\n"
    "#######################################\r\n"
    "Please choose your BlitzMax path!\r\n";

// A person at the computer who gives the answers in turn and whose pauses
// take no time.
class ScriptedHost {
 public:
  explicit ScriptedHost(std::deque<Text> answers) : answers_(std::move(answers)) {}

  DriverHost Host() {
    // Both lambdas hold this, so the ScriptedHost must outlive the DriverHost it gives.
    return DriverHost{[this](TextView title, TextView path) {
                        EXPECT_EQ(title, u"Select your BlitzMax directory");
                        EXPECT_EQ(path, u"");
                        // front() needs an answer left, so a script has to close with an empty
                        // one, which cancels the asking.
                        Text answer = answers_.front();
                        answers_.pop_front();
                        return answer;
                      },
                      [this](int32_t milliseconds) { pauses_.push_back(milliseconds); }};
  }
  const std::vector<int32_t>& pauses() const { return pauses_; }

 private:
  std::deque<Text> answers_;
  std::vector<int32_t> pauses_;
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunWith(ScriptedHost& person) {
  HttpClient http;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = RunBuild(person.Host(), http);
  std::string out = ::testing::internal::GetCapturedStdout();
  return Outcome{status, std::move(out), ::testing::internal::GetCapturedStderr()};
}

using BuildDriverTest = testing::TempFolderTest;

TEST_F(BuildDriverTest, ACancelEndsTheRunWithNothingFetched) {
  ScriptedHost person({u""});
  const Outcome run = RunWith(person);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kBanner + "Exiting in 2 seconds..\r\n");
  EXPECT_EQ(run.err, "");
  // The lone 2000 shows that the run left at the cancel, before the 5000 pause of its closing
  // lines.
  EXPECT_EQ(person.pauses(), std::vector<int32_t>{2000});
}

TEST_F(BuildDriverTest, EachRefusedFolderIsSaidAndAskedAgain) {
  Put("maxide.exe.txt", "");
  std::filesystem::create_directory(dir_ / "empty");
  // One answer for each reason a folder is refused, then the cancel that ends the loop.
  ScriptedHost person({At("missing"), At("maxide.exe.txt"), At("empty"), u""});
  const Outcome run = RunWith(person);
  EXPECT_EQ(run.status, 0);  // hints are no problems of the run
  EXPECT_EQ(run.out, kBanner +
                         "Invalid Path!\r\nInvalid Path!\r\nInvalid Path!\r\n"
                         "Exiting in 2 seconds..\r\n");
  // Joining an empty name leaves a trailing slash, so each folder name can follow directly.
  const std::string folder = (dir_ / "").generic_string();
  EXPECT_EQ(run.err, "kelvara-docs: '" + folder +
                         "missing' is not a BlitzMax folder: it does not exist\n"
                         "kelvara-docs: '" +
                         folder +
                         "maxide.exe.txt' is not a BlitzMax folder: it is a file\n"
                         "kelvara-docs: '" +
                         folder + "empty' is not a BlitzMax folder: it holds no maxide.exe\n");
  EXPECT_EQ(person.pauses(), std::vector<int32_t>{2000});
}

}  // namespace
}  // namespace kelvara
