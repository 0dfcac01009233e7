// A test's own folder and receiver database: <tmp>/hrvs_<tag>_<pid>_<test>, emptied, with its
// DefData folder; the database file goes into its Data folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "receiver/database/receiver_database.h"

namespace database_test {

inline std::filesystem::path MakeTestFolder(const std::string& Tag) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("hrvs_" + Tag + "_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(root);
  fs::create_directories(root / "DefData");
  return root;
}

// The database open for each test, closed and its folder removed after it.
class TOpenDatabaseTest : public ::testing::Test {
 protected:
  explicit TOpenDatabaseTest(std::string Tag) : tag_(std::move(Tag)) {}
  void SetUp() override {
    root_ = MakeTestFolder(tag_);
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
  }
  void TearDown() override {
    db_.CloseAllTables();
    std::filesystem::remove_all(root_);
  }
  receiver::TSQLiteConnection& c() { return db_.Connection(); }

  std::string tag_;
  std::filesystem::path root_;
  receiver::TReceiverDatabase db_;
};

}  // namespace database_test
