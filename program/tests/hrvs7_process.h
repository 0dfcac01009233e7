// HRVS7 run as scripts/run runs it, for the end-to-end tests: a folder of the test's own
// holds every file of the installation (the installer's two steps run first), the program
// is started without a display with its output in a log file, and ended by signal.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "foundation/application_environment.h"
#include "receiver/database/receiver_database.h"
#include "receiver/records/receiver_settings.h"

extern char** environ;

namespace hrvs7_process {

class THRVS7Process {
 public:
  // Makes the installation below <tmp>/<tag>_<pid>_<test>; false (with a failure added) when
  // an installer step fails.
  bool Install(const std::string& tag) {
    root_ = std::filesystem::temp_directory_path() /
            (tag + "_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    const struct {
      const char* name;
      std::filesystem::path value;
    } folders[] = {{"HRVS_DATA_DIR", root_ / "share"},
                   {"XDG_DATA_HOME", root_ / "data"},
                   {"XDG_CONFIG_HOME", root_ / "config"},
                   {"XDG_DOCUMENTS_DIR", root_ / "documents"}};
    for (const auto& f : folders) setenv(f.name, f.value.c_str(), 1);
    setenv("HN_BIND_ADDRESS", "127.0.0.1", 1);
    for (const char* name : {"HVNET_ACCOUNT_KEY_FILE", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
    for (const char* step : {HRVS_CREATE_DATA_CFG, HRVS_INSTALL_RECEIVER_SETTINGS})
      if (std::system(step) != 0) {
        ADD_FAILURE() << step << " failed";
        return false;
      }
    return foundation::InitApplicationPaths(HRVS7_PROGRAM);
  }

  ~THRVS7Process() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }

  bool Launch() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = LogFile().string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char* argv[] = {const_cast<char*>(HRVS7_PROGRAM), nullptr};
    const bool started = posix_spawn(&pid_, HRVS7_PROGRAM, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started;
  }

  bool Signal(int number) const { return pid_ > 0 && ::kill(pid_, number) == 0; }

  // The exit status (128 + signal for a killed program), or -1 when it runs past the limit.
  int WaitForExit(std::chrono::milliseconds limit) {
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) != pid_) continue;
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return -1;
  }

  std::string Log() const {
    std::ifstream in(LogFile());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string SettingsFile() const {
    return foundation::ApplicationEnvironment.FolderDocGUIDIni + receiver::kSettingsFileName;
  }

  // The installation's database, opened as the program opens it.
  void OpenDatabase(receiver::TReceiverDatabase& Database) const {
    Database.OpenAllTables(foundation::ApplicationEnvironment.FolderDocGUIDData,
                           foundation::ApplicationEnvironment.FolderDocGUIDDefData);
  }

 private:
  std::filesystem::path LogFile() const { return root_ / "hrvs7.log"; }

  std::filesystem::path root_;
  pid_t pid_ = -1;
};

}  // namespace hrvs7_process
