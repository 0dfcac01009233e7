/*
 * Checks the lookup of the executable's, a module's and the user's folders, and the creating and
 * testing of folders on the real file system. A folder that is found ends in a slash, so a file
 * name can be appended directly. ScopedEnv and TempFolder undo their changes in their destructors,
 * also when an ASSERT leaves the test early.
 */
#include "platform/folders.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace platform {
namespace folders_test {

// Sets an environment variable for the length of a scope.
class ScopedEnv {
 public:
  // A null value removes the variable for the scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as a literal does.
  const char* name_;
  // Holds nothing if the variable was unset before, which the destructor tells apart from an empty
  // value.
  std::optional<std::string> old_;
};

// Owns a new folder and removes it with all its contents. The path ends in a slash and is empty if
// the folder could not be made, so tests check it before use.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hrvs_platform_XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the writable buffer, and the pattern then
    // holds the real name.
    path_ = mkdtemp(pattern.data()) ? pattern + "/" : "";
  }
  ~TempFolder() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(FoldersTest, ExecutableAndModuleFolders) {
  const std::string exe = ExecutableFolder();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.front(), '/');
  EXPECT_EQ(exe.back(), '/');
  EXPECT_TRUE(FolderExists(exe));
  // Ties the test to the file name of the test program; built under another name, it fails here.
  EXPECT_TRUE(FileExists(exe + "hrvs_platform_tests"));
  // This code is linked into the executable.
  EXPECT_EQ(ModuleFolder(reinterpret_cast<const void*>(&ExecutableFolder)), exe);
  // A function of the C library lives in a shared library elsewhere.
  const void* inLibc = dlsym(RTLD_DEFAULT, "gnu_get_libc_version");
  // The symbol belongs to glibc, so with another C library the test stops here.
  ASSERT_NE(inLibc, nullptr);
  const std::string libc = ModuleFolder(inLibc);
  EXPECT_EQ(libc.back(), '/');
  EXPECT_TRUE(FolderExists(libc));
  EXPECT_NE(libc, exe);
  EXPECT_EQ(ModuleFolder(nullptr), "");
}

TEST(FoldersTest, XdgFoldersFollowTheEnvironment) {
  ScopedEnv home("HOME", "/home/operator");
  {
    ScopedEnv data("XDG_DATA_HOME", nullptr), config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(UserDataFolder(), "/home/operator/.local/share/");
    EXPECT_EQ(UserConfigFolder(), "/home/operator/.config/");
  }
  {
    ScopedEnv data("XDG_DATA_HOME", "/srv/data"), config("XDG_CONFIG_HOME", "/etc/xdg/");
    EXPECT_EQ(UserDataFolder(), "/srv/data/");
    EXPECT_EQ(UserConfigFolder(), "/etc/xdg/");
  }
  {
    // Relative paths are not valid values and are ignored.
    ScopedEnv data("XDG_DATA_HOME", "data"), config("XDG_CONFIG_HOME", "");
    EXPECT_EQ(UserDataFolder(), "/home/operator/.local/share/");
    EXPECT_EQ(UserConfigFolder(), "/home/operator/.config/");
  }
}

TEST(FoldersTest, ForceFoldersCreatesParentsAndExistenceChecks) {
  TempFolder temp;
  ASSERT_FALSE(temp.path().empty());
  const std::string deep = temp.path() + "a/b/c";
  EXPECT_FALSE(FolderExists(deep));
  EXPECT_TRUE(ForceFolders(deep));
  EXPECT_TRUE(FolderExists(deep));
  EXPECT_TRUE(FolderExists(deep + "/"));
  EXPECT_TRUE(ForceFolders(deep + "/"));  // already there
  EXPECT_FALSE(FileExists(deep));

  const std::string file = temp.path() + "a/file.ini";
  // The temporary stream closes at the end of the statement, so the file exists before the checks.
  std::ofstream(file) << "x";
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FolderExists(file));
  EXPECT_FALSE(ForceFolders(file + "/below"));  // a file is in the way
  EXPECT_FALSE(ForceFolders(""));
  EXPECT_FALSE(FileExists(temp.path() + "missing"));
}

}  // namespace folders_test
}  // namespace platform
