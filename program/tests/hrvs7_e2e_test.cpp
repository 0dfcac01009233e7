// HRVS7 end to end, started as scripts/run starts it (the installer's two steps, then the
// program) with no display and a data folder of its own: the automation software, a panel
// IP module and the central-station software meet it through their links; SIGTERM ends it.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/testing/driver_support.h"
#include "foundation/application_environment.h"
#include "receiver/records/receiver_settings.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/cms_client.h"
#include "tools/peers/ip_module_sim.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

uint16_t FreeUdpPort() {
  sockaddr_in address{};
  const int fd = hvnet_test::BindLoopback(SOCK_DGRAM, address);
  ::close(fd);
  return ntohs(address.sin_port);
}

class HRVS7EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("hrvs7_e2e_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    // As scripts/run, in a folder of its own: no home folder is touched.
    setenv("HRVS_DATA_DIR", (root_ / "share").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root_ / "documents").c_str(), 1);
    setenv("HN_BIND_ADDRESS", "127.0.0.1", 1);
    unsetenv("HVNET_ACCOUNT_KEY_FILE");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_EQ(std::system(HRVS_CREATE_DATA_CFG), 0);
    ASSERT_EQ(std::system(HRVS_INSTALL_RECEIVER_SETTINGS), 0);
    ASSERT_TRUE(foundation::InitApplicationPaths(HRVS7_PROGRAM));
    settingsFile_ = foundation::ApplicationEnvironment.FolderDocGUIDIni + receiver::kSettingsFileName;
  }

  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(root_);
  }

  void Launch() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (root_ / "hrvs7.log").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char* argv[] = {const_cast<char*>(HRVS7_PROGRAM), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, HRVS7_PROGRAM, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // Waits for the program to end; its exit status, or -1 when it did not end in time.
  int WaitForExit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

  // Connects as the automation software and waits for two test messages. The receiver
  // restarts its output listener when a link drops, which may close a connection made in
  // that moment: the automation software then connects again, as a real one does.
  static bool ReceiveTestMessages(uint16_t port, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      peers::AutomationSim automation;
      if (!automation.ConnectTcp("127.0.0.1", port)) {
        std::this_thread::sleep_for(50ms);
        continue;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (automation.WaitForMessages(2, left)) return true;
    }
    return false;
  }

  std::string Log() const {
    std::ifstream in(root_ / "hrvs7.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path root_;
  std::string settingsFile_;
  pid_t pid_ = -1;
};

TEST_F(HRVS7EndToEnd, RunsTheReceiverAndStopsOnSigterm) {
  const uint16_t wanPort = FreeUdpPort();
  const uint16_t outputPort = hvnet_test::FreeTcpPort();
  const uint16_t cmsPort = hvnet_test::FreeTcpPort();
  std::string password;
  {
    receiver::THVXReceiverSettings settings;
    settings.IniFileName = settingsFile_;
    ASSERT_EQ(settings.ReadFromIniFile(""), 0);
    settings.WANEnabled = true;
    settings.SrvListeningAddress = "127.0.0.1";
    settings.IPPort = wanPort;
    settings.OutputType = totIP;
    settings.OutputIPAddress = "127.0.0.1";
    settings.OutputIPPort = outputPort;
    settings.OutputFormat = tdpADEMCO685;
    settings.OutputTrailerID = peers::AutomationSimOptions{}.trailer;
    settings.OutputTestMessage = true;
    settings.TestMsgDelay = 1;
    settings.CMSInputEnabled = true;
    settings.CMSInputType = totIP;
    settings.CMSInputIPPort = cmsPort;
    ASSERT_EQ(settings.WriteToInifile(""), 0);
    password = settings.IPRPassword();
    ASSERT_FALSE(password.empty());
  }
  Launch();

  // The automation software gets test messages, and again after it drops and reconnects.
  // The driver sends its first test message 30 s after its start, then one each second.
  EXPECT_TRUE(ReceiveTestMessages(outputPort, 45s)) << Log();
  EXPECT_TRUE(ReceiveTestMessages(outputPort, 15s)) << "after a reconnection\n" << Log();

  // The simulated IP module registers and links. Until the profile table loads, the
  // profiles the driver knows are the program's fixed SMS and video-verification ones.
  peers::IpModuleSimOptions options;
  options.password = password;
  options.profileId = 255;
  peers::IpModuleSim panel(options);
  std::string error;
  ASSERT_TRUE(panel.Open("127.0.0.1", wanPort, &error)) << error;
  ASSERT_TRUE(panel.Register(10s, &error)) << error << "\n" << Log();
  EXPECT_TRUE(panel.Link(10s, &error).has_value()) << error;

  // The central-station software connects to its input and stays connected.
  peers::CmsClient cms;
  bool cmsConnected = false;
  for (auto end = std::chrono::steady_clock::now() + 10s; !cmsConnected && std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(50ms))
    cmsConnected = cms.ConnectTcp("127.0.0.1", cmsPort, &error);
  ASSERT_TRUE(cmsConnected) << error;
  EXPECT_FALSE(cms.WaitForClosed(500ms));

  // SIGTERM: status 0 within 5 s, the normal-exit flag set.
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(5s), 0) << Log();
  EXPECT_TRUE(foundation::ReadNormalExitFlag());
  // Nothing of this installation lies in the user's data folder.
  EXPECT_FALSE(std::filesystem::exists(root_ / "data" / "hvnet"));
  // No secret in the log lines.
  EXPECT_EQ(Log().find(password), std::string::npos);
}

TEST_F(HRVS7EndToEnd, AStartThatFailsEndsWithStatusOne) {
  // The settings file cannot be read: the receiver would store nothing.
  std::filesystem::remove(settingsFile_);
  std::filesystem::create_directories(settingsFile_);
  Launch();
  EXPECT_EQ(WaitForExit(10s), 1) << Log();
  EXPECT_FALSE(foundation::ReadNormalExitFlag());
}

}  // namespace
