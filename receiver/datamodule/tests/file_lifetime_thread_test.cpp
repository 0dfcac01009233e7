// The file-lifetime clean-up on a temporary tree whose ages are set with utimensat, and the
// thread: a clean-up on request, and a stop that does not wait for the 12-hour timer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "receiver/datamodule/file_lifetime_thread.h"

namespace file_lifetime_thread_test {

namespace fs = std::filesystem;
using receiver::TFileLifeTimeMonitorThread;

constexpr time_t kDay = 24 * 60 * 60;

class FileLifetime : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("hrvs_lifetime_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    video_ = base_ / "Video";
    fs::create_directories(video_);
    now_ = time(nullptr);
  }
  void TearDown() override { fs::remove_all(base_); }

  // A file last modified that many days (and an hour) ago.
  fs::path File(const std::string& rel, int days) {
    const fs::path path = video_ / rel;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    Age(path, days);
    return path;
  }
  void Age(const fs::path& path, int days) {
    const timespec when{now_ - days * kDay - 3600, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }

  fs::path base_, video_;
  time_t now_ = 0;
};

TEST_F(FileLifetime, OnlyExpiredSegmentsAndPicturesGoAndOnlyTheFoldersTheyEmptied) {
  struct TCase {
    const char* file;
    int days;
    bool deleted;
  };
  const TCase cases[] = {
      {"ev1/seg.ts", 31, true},        // alone in its folder: the folder goes too
      {"ev2/seg.ts", 30, false},       // exactly the lifetime stays
      {"ev3/pic.JPG", 45, true},       // the extension in any letter case
      {"ev3/keep.ts", 2, false},       // keeps ev3
      {"ev4/table.tsv", 90, false},    // ".ts" inside the name is not a segment
      {"ev4/clip.TS.bak", 90, false},
      {"ev4/pic.png", 90, false},
      {"ev4/readme.jpg.txt", 90, false},
      {"deep/a/b/old.ts", 60, true},   // b goes, a (only its parent) stays
      {"top.jpg", 40, true},
  };
  for (const TCase& c : cases) File(c.file, c.days);
  TFileLifeTimeMonitorThread thread;
  thread.FileLifetimeinDays = 30;
  thread.SetFileDir(video_.string());
  EXPECT_EQ(thread.CleanUp(now_), 4);
  for (const TCase& c : cases) EXPECT_EQ(!fs::exists(video_ / c.file), c.deleted) << c.file;
  EXPECT_FALSE(fs::exists(video_ / "ev1"));
  EXPECT_TRUE(fs::exists(video_ / "ev3"));
  EXPECT_FALSE(fs::exists(video_ / "deep/a/b"));
  EXPECT_TRUE(fs::exists(video_ / "deep/a"));
  EXPECT_TRUE(fs::exists(video_));  // the watched folder itself stays
}

TEST_F(FileLifetime, LinksAreNeitherFollowedNorDeleted) {
  const fs::path outside = base_ / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "victim.ts") << "x";
  Age(outside / "victim.ts", 90);
  fs::create_directory_symlink(outside, video_ / "into");
  fs::create_symlink(outside / "victim.ts", video_ / "alias.ts");
  Age(video_ / "alias.ts", 90);
  TFileLifeTimeMonitorThread thread;
  thread.FileLifetimeinDays = 1;
  thread.SetFileDir(video_.string());
  EXPECT_EQ(thread.CleanUp(now_), 0);
  EXPECT_TRUE(fs::exists(outside / "victim.ts"));
  EXPECT_TRUE(fs::is_symlink(video_ / "alias.ts"));
  EXPECT_TRUE(fs::is_symlink(video_ / "into"));
}

// Folders the clean-up must never walk are checked as folders only: a clean-up that ran
// there when this rule broke would delete a system's old files.
TEST_F(FileLifetime, TheRootAndHomeFoldersAreNeverCleaned) {
  struct TCase {
    std::string folder;
    bool cleaned;
  };
  const TCase cases[] = {
      {"", false}, {(base_ / "missing").string(), false}, {"/", false}, {"//", false}, {"/root", false},
      {"/home/anyone", false}, {"/tmp/..", false}, {video_.string(), true}, {video_.string() + "/", true},
  };
  for (const TCase& c : cases) EXPECT_EQ(receiver::IsCleanUpFolder(c.folder), c.cleaned) << c.folder;
}

TEST_F(FileLifetime, NoFolderAHomeFolderOrNoLifetimeDeletesNothing) {
  const fs::path old = File("ev/seg.ts", 90);
  TFileLifeTimeMonitorThread thread;
  thread.FileLifetimeinDays = 30;
  for (const std::string& folder : {std::string(), (base_ / "missing").string()}) {
    thread.SetFileDir(folder);
    EXPECT_EQ(thread.CleanUp(now_), 0) << folder;
  }
  // The tree as somebody's home folder.
  const char* home = std::getenv("HOME");
  const std::string saved = home ? home : "";
  setenv("HOME", video_.c_str(), 1);
  thread.SetFileDir(video_.string());
  EXPECT_EQ(thread.CleanUp(now_), 0);
  if (home)
    setenv("HOME", saved.c_str(), 1);
  else
    unsetenv("HOME");
  // A lifetime below one day turns the clean-up off.
  thread.FileLifetimeinDays = 0;
  EXPECT_EQ(thread.CleanUp(now_), 0);
  EXPECT_TRUE(fs::exists(old));
  thread.FileLifetimeinDays = 30;
  EXPECT_EQ(thread.CleanUp(now_), 1);
}

TEST_F(FileLifetime, TheThreadCleansUpOnRequestAndStopsAtOnce) {
  const fs::path old = File("ev/seg.ts", 90);
  TFileLifeTimeMonitorThread thread;
  thread.FileLifetimeinDays = 30;
  thread.SetFileDir(video_.string());
  thread.Start();
  thread.CleanUpFileNow();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (thread.CleanUpCount.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(thread.CleanUpCount.load(), 1);
  EXPECT_FALSE(fs::exists(old));
  const auto started = std::chrono::steady_clock::now();
  thread.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
  EXPECT_FALSE(thread.Running());
}

}  // namespace file_lifetime_thread_test
