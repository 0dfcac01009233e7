// HRVS7 end to end with alarms that wait for the automation software: held while it is away
// (also across a restart of the program), passed over a video-verification event in ACK/NAK
// mode, and with a second copy of the program started on the same installation. The test
// writes the settings file as an installer would, a simulated panel IP module reports over
// UDP on 127.0.0.1, the simulated automation software takes the output over TCP, and the
// SQLite file is read as it is on disk.
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver/testing/driver_support.h"
#include "driver/testing/video_support.h"
#include "foundation/application_environment.h"
#include "hrvs7_process.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/sqlite_connection.h"
#include "receiver/records/receiver_settings.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_reports.h"
#include "tools/peers/ip_module_sim.h"
#include "tools/peers/ip_module_video.h"

extern char** environ;

namespace hrvs7_held_alarms_e2e_test {

using namespace std::chrono_literals;

constexpr auto kLimit = 40s;

// Polls until the condition holds or the limit passes.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kLimit) {
  for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(20ms))
    if (done()) return true;
  return done();
}

// The 15 Contact ID digits of an alarm on zone 1NN: account 3579, burglary, partition 01.
std::string Alarm(int zone) { return "357918113001" + std::to_string(100 + zone); }

// How many automation messages carry the alarm of that zone (Ademco 685 writes the event
// code, partition and zone together: "E130 01 C1NN").
size_t Carrying(const std::vector<std::vector<uint8_t>>& messages, int zone) {
  const std::string text = "130 01 C" + std::to_string(100 + zone);
  size_t n = 0;
  for (const auto& m : messages) n += std::string(m.begin(), m.end()).find(text) != std::string::npos;
  return n;
}

// The zone of each alarm message, in arrival order.
std::vector<int> AlarmZones(const std::vector<std::vector<uint8_t>>& messages) {
  std::vector<int> zones;
  for (const auto& m : messages) {
    const std::string text(m.begin(), m.end());
    const size_t at = text.find("130 01 C1");
    if (at != std::string::npos) zones.push_back(std::stoi(text.substr(at + 9, 2)));
  }
  return zones;
}

class HRVS7HeldAlarms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program_.Install("hrvs7_held"));
    sockaddr_in address{};
    ::close(hvnet_test::BindLoopback(SOCK_DGRAM, address));
    wanPort_ = ntohs(address.sin_port);
    outputPort_ = hvnet_test::FreeTcpPort();
    receiver::THVXReceiverSettings settings;
    settings.IniFileName = program_.SettingsFile();
    ASSERT_EQ(settings.ReadFromIniFile(""), 0);
    settings.WANEnabled = true;
    settings.SrvListeningAddress = "127.0.0.1";
    settings.IPPort = wanPort_;
    settings.OutputType = totIP;
    settings.OutputIPAddress = "127.0.0.1";
    settings.OutputIPPort = outputPort_;
    settings.OutputFormat = tdpADEMCO685;
    settings.OutputTrailerID = peers::AutomationSimOptions{}.trailer;
    settings.OutputAckNack = true;
    settings.WaitForACK = 5;
    settings.OutputTestMessage = false;
    ASSERT_EQ(settings.WriteToInifile(""), 0);
    options_.password = settings.IPRPassword();
    options_.profileId = 1;
  }

  void Start() {
    ASSERT_TRUE(program_.Launch());
    if (!panel_) {
      panel_ = std::make_unique<peers::IpModuleSim>(options_);
      std::string error;
      ASSERT_TRUE(panel_->Open("127.0.0.1", wanPort_, &error)) << error;
      bool registered = false;
      for (auto end = std::chrono::steady_clock::now() + kLimit; !registered && std::chrono::steady_clock::now() < end;)
        registered = panel_->Register(2s, &error);
      ASSERT_TRUE(registered) << error << "\n" << program_.Log();
    }
    // The first links may hand over the time stamp or the profile before one is ACKed.
    bool linked = false;
    std::string error;
    for (auto end = std::chrono::steady_clock::now() + kLimit; !linked && std::chrono::steady_clock::now() < end;) {
      const auto reply = panel_->Link(2s, &error);
      linked = reply && reply->subCommand == 1;
    }
    ASSERT_TRUE(linked) << error << "\n" << program_.Log();
  }

  void Stop() {
    ASSERT_TRUE(program_.Signal(SIGTERM));
    ASSERT_EQ(program_.WaitForExit(30s), 0) << program_.Log();
  }

  void Report(uint16_t sequence, int zone) {
    std::string error;
    const auto reply = peers::ReportEvent(*panel_, sequence, 0, peers::ContactIdRawEvent(Alarm(zone)), 5s, &error);
    ASSERT_TRUE(reply && reply->subCommand == 1) << sequence << ": " << error << "\n" << program_.Log();
  }

  // Connects as the automation software; the output listener may still be starting.
  void ConnectAutomation() {
    earlier_.clear();
    automation_ = std::make_unique<peers::AutomationSim>();
    ASSERT_TRUE(WaitUntil([&] { return automation_->ConnectTcp("127.0.0.1", outputPort_); })) << program_.Log();
  }
  // The receiver restarts its output listener when a link drops, which may close a
  // connection made in that moment: the automation software then connects again, as a real
  // one does, keeping what it already received.
  void KeepAutomationLinked() {
    if (!automation_ || automation_->Connected()) return;
    const auto received = automation_->Messages();
    earlier_.insert(earlier_.end(), received.begin(), received.end());
    automation_ = std::make_unique<peers::AutomationSim>();
    automation_->ConnectTcp("127.0.0.1", outputPort_);
  }
  // Every message the automation software received, over each of its links.
  std::vector<std::vector<uint8_t>> Received() const {
    std::vector<std::vector<uint8_t>> all = earlier_;
    if (automation_) {
      const auto now = automation_->Messages();
      all.insert(all.end(), now.begin(), now.end());
    }
    return all;
  }
  // Waits for what the automation software must have received and acknowledged.
  bool Delivered(const std::function<bool()>& done) {
    return WaitUntil([&] {
      KeepAutomationLinked();
      return done();
    });
  }

  // The statuses of the rows of the panel's reports, by sequence number; empty when the
  // database cannot be read now.
  std::string Statuses() {
    receiver::TSQLiteConnection db;
    try {
      db.Open((std::filesystem::path(foundation::ApplicationEnvironment.FolderDocGUIDData) /
               receiver::kDatabaseFileName)
                  .string());
      return db
          .QueryText("SELECT group_concat(s) FROM (SELECT event_eventsequence || ':' || event_status AS s FROM events "
                     "WHERE event_eventtype = 1 ORDER BY event_eventsequence)")
          .value_or("");
    } catch (const std::exception&) {
      return "";
    }
  }

  hrvs7_process::THRVS7Process program_;
  uint16_t wanPort_ = 0, outputPort_ = 0;
  peers::IpModuleSimOptions options_;
  std::unique_ptr<peers::IpModuleSim> panel_;
  std::unique_ptr<peers::AutomationSim> automation_;
  std::vector<std::vector<uint8_t>> earlier_;
};

TEST_F(HRVS7HeldAlarms, AlarmsHeldWhileTheAutomationSoftwareIsAwayReachItOnceInOrder) {
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "across a restart" : "in one run");
    const uint16_t first = restart ? 10 : 1;
    const int zoneBase = restart ? 10 : 0;
    Start();
    for (uint16_t i = 0; i < 5; ++i) Report(static_cast<uint16_t>(first + i), zoneBase + 1 + i);
    // Each is stored as waiting for the link (tesCMSDown), one row each.
    std::string held;
    for (uint16_t i = 0; i < 5; ++i) held += (i ? "," : "") + std::to_string(first + i) + ":7";
    ASSERT_TRUE(WaitUntil([&] { return Statuses().ends_with(held); })) << Statuses() << "\n" << program_.Log();
    if (restart) {
      Stop();
      Start();
    }

    ConnectAutomation();
    std::string acked;
    for (uint16_t i = 0; i < 5; ++i) acked += (i ? "," : "") + std::to_string(first + i) + ":4";
    EXPECT_TRUE(Delivered([&] { return Statuses().ends_with(acked); })) << Statuses() << "\n" << program_.Log();
    // One more alarm behind them: by its acknowledgement anything sent again is in too.
    Report(static_cast<uint16_t>(first + 5), zoneBase + 9);
    EXPECT_TRUE(Delivered([&] { return Carrying(Received(), zoneBase + 9) == 1; }));
    EXPECT_TRUE(Delivered([&] { return Statuses().ends_with("," + std::to_string(first + 5) + ":4"); }))
        << Statuses();
    std::vector<int> expected;
    for (int i = 1; i <= 5; ++i) expected.push_back(zoneBase + i);
    expected.push_back(zoneBase + 9);
    EXPECT_EQ(AlarmZones(Received()), expected) << program_.Log();
    Stop();
    automation_.reset();
  }
}

TEST_F(HRVS7HeldAlarms, InAckNakModeAVideoEventDoesNotHoldUpTheAlarmBehindIt) {
  Start();
  ConnectAutomation();
  // A video-verification report carries no Contact ID record for the automation software.
  const std::string description = video_test::Description(1, "/api/download", 3, 1709820290, {{"JPG", "a.jpg", 10, ""}});
  std::string error;
  const auto reply = peers::ReportVideoEvent(*panel_, 1, description, 5s, &error);
  ASSERT_TRUE(reply && reply->subCommand == 1) << error;
  Report(2, 7);
  EXPECT_TRUE(Delivered([&] { return Carrying(Received(), 7) == 1; })) << program_.Log();
  EXPECT_TRUE(Delivered([&] { return Statuses().ends_with("2:" + std::to_string(tesACKed)); }))
      << Statuses() << "\n" << program_.Log();
  // The video event's own row says it was not for the automation software.
  EXPECT_TRUE(Statuses().starts_with("1:" + std::to_string(tesNotReportable))) << Statuses();
  // And the queue goes on after a restart too.
  Stop();
  automation_.reset();
  Start();
  ConnectAutomation();
  Report(3, 8);
  EXPECT_TRUE(Delivered([&] { return Statuses().ends_with("3:" + std::to_string(tesACKed)); })) << Statuses() << "\n" << program_.Log();
  EXPECT_EQ(Carrying(Received(), 7), 0u) << "the acknowledged alarm is not sent again";
  Stop();
}

TEST_F(HRVS7HeldAlarms, ASecondCopySaysWhyAndFailsWhileTheFirstKeepsReceiving) {
  Start();
  const std::filesystem::path log = std::filesystem::temp_directory_path() /
                                    ("hrvs7_second_" + std::to_string(::getpid()) + ".log");
  pid_t second = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char* argv[] = {const_cast<char*>(HRVS7_PROGRAM), nullptr};
  ASSERT_EQ(posix_spawn(&second, HRVS7_PROGRAM, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(::waitpid(second, &status, 0), second);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(log);
  const std::string said{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(log);
  EXPECT_NE(said.find("Another copy of the program is running for the installation in "), std::string::npos) << said;
  EXPECT_NE(said.find(foundation::ApplicationEnvironment.FolderDocuments), std::string::npos) << said;

  ConnectAutomation();
  Report(1, 3);
  EXPECT_TRUE(Delivered([&] { return Statuses() == "1:" + std::to_string(tesACKed); })) << Statuses();
  EXPECT_EQ(Carrying(Received(), 3), 1u);
  Stop();
}

}  // namespace hrvs7_held_alarms_e2e_test
