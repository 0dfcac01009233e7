/*
 * Runs ReplaceFileContents and KeepFirstBackup against a real file system: the first swaps in a
 * file's new content and, when asked, its mode, the second saves a file under another name once.
 * The tests share a fixture that gives each one a new, empty folder, so a count of its entries
 * reveals leftovers. Files are set up through ReplaceFileContents too, then read back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/file_replace.h"
#include "foundation/tests/test_util.h"

namespace foundation {
namespace file_replace_test {

namespace fs = std::filesystem;

using test_util::ReadFile;

class FileReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hrvs_replace_XXXXXX").string();
    // mkdtemp overwrites the six X in place, so it needs a writable buffer, and dir_ takes the
    // name only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  size_t FileCount() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }
  fs::path dir_;
};

TEST_F(FileReplaceTest, ContentIsReplacedWholeOrNotAtAll) {
  fs::path file = dir_ / "a.lan";
  ASSERT_TRUE(ReplaceFileContents(file.string(), "first"));
  // The length is explicit because of the zero byte: 6 + 1 + 5 = 12. Without it the string would
  // end at "second".
  ASSERT_TRUE(ReplaceFileContents(file.string(), std::string("second\0bytes", 12)));
  EXPECT_EQ(ReadFile(file), std::string("second\0bytes", 12));
  EXPECT_EQ(FileCount(), 1u) << "no temporary file stays behind";

  // A target that cannot be replaced (a folder with content) keeps what it had.
  fs::create_directories(dir_ / "folder" / "inside");
  EXPECT_FALSE(ReplaceFileContents((dir_ / "folder").string(), "x"));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder" / "inside"));
  // The two are a.lan and folder; the iterator does not descend, so "inside" is not counted.
  EXPECT_EQ(FileCount(), 2u);
  EXPECT_FALSE(ReplaceFileContents((dir_ / "missing" / "b.lan").string(), "x"));
}

TEST_F(FileReplaceTest, AModeGivenIsTheFilesModeWhateverItWas) {
  fs::path file = dir_ / "secret.ini";
  ASSERT_TRUE(ReplaceFileContents(file.string(), "old"));
  // Widened first, so that 0600 below can only come from the argument.
  fs::permissions(file, fs::perms(0644));
  ASSERT_TRUE(ReplaceFileContents(file.string(), "new", 0600));
  EXPECT_EQ(static_cast<unsigned>(fs::status(file).permissions()), 0600u);
  EXPECT_EQ(ReadFile(file), "new");
  ASSERT_TRUE(ReplaceFileContents((dir_ / "fresh.ini").string(), "x", 0600));
  EXPECT_EQ(static_cast<unsigned>(fs::status(dir_ / "fresh.ini").permissions()), 0600u);
}

TEST_F(FileReplaceTest, TheFirstBackupStays) {
  fs::path file = dir_ / "a.lan", backup = dir_ / "a.~lan";
  EXPECT_FALSE(KeepFirstBackup(file.string(), backup.string())) << "nothing to back up";
  EXPECT_FALSE(fs::exists(backup));
  ASSERT_TRUE(ReplaceFileContents(file.string(), "one"));
  EXPECT_TRUE(KeepFirstBackup(file.string(), backup.string()));
  EXPECT_EQ(ReadFile(file), "one") << "the file itself stays in place";
  ASSERT_TRUE(ReplaceFileContents(file.string(), "two"));
  EXPECT_EQ(ReadFile(backup), "one");
  EXPECT_FALSE(KeepFirstBackup(file.string(), backup.string()));
  ASSERT_TRUE(ReplaceFileContents(file.string(), "three"));
  EXPECT_EQ(ReadFile(backup), "one");
}

}  // namespace file_replace_test
}  // namespace foundation
