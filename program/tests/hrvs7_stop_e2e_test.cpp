// HRVS7 stopped by SIGTERM in the middle of a burst of alarms, then started again: every
// alarm the panel got an ACK for is in the database exactly once, and every one reaches the
// automation software once. A simulated panel IP module reports 5,000 alarms over UDP on
// 127.0.0.1 as fast as the receiver ACKs them, the simulated automation software ACKs the
// output over TCP, and the SQLite file is read as it is on disk.
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driver/testing/driver_support.h"
#include "foundation/application_environment.h"
#include "hrvs7_process.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/sqlite_connection.h"
#include "receiver/records/receiver_settings.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_reports.h"
#include "tools/peers/ip_module_sim.h"

namespace hrvs7_stop_e2e_test {

using namespace std::chrono_literals;

constexpr auto kLimit = 60s;
constexpr int kAlarms = 5000;
constexpr int kStopAfter = 2000;  // ACKed alarms before the signal

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kLimit) {
  for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(20ms))
    if (done()) return true;
  return done();
}

// Alarm n (1..5000) as Contact ID: account 3579, burglary, partition n / 1000, zone n % 1000;
// the automation message carries "130 PP CZZZ".
std::string Alarm(int n) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "3579181130%02d%03d", n / 1000, n % 1000);
  return digits;
}

// The alarms each automation message carries, counted.
std::map<int, int> AlarmsCarried(const std::vector<std::vector<uint8_t>>& messages) {
  std::map<int, int> carried;
  for (const auto& m : messages) {
    const std::string text(m.begin(), m.end());
    const size_t at = text.find("130 ");
    if (at == std::string::npos || text.size() < at + 12 || text[at + 7] != 'C') continue;
    ++carried[std::stoi(text.substr(at + 4, 2)) * 1000 + std::stoi(text.substr(at + 8, 3))];
  }
  return carried;
}

class HRVS7Stop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program_.Install("hrvs7_stop"));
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
    settings.BufferEventsMaxCount = 50000;
    ASSERT_EQ(settings.WriteToInifile(""), 0);
    options_.password = settings.IPRPassword();
    options_.profileId = 1;
  }

  void Start() {
    ASSERT_TRUE(program_.Launch());
    std::string error;
    if (!panel_) {
      panel_ = std::make_unique<peers::IpModuleSim>(options_);
      ASSERT_TRUE(panel_->Open("127.0.0.1", wanPort_, &error)) << error;
      bool registered = false;
      for (auto end = std::chrono::steady_clock::now() + kLimit; !registered && std::chrono::steady_clock::now() < end;)
        registered = panel_->Register(2s, &error);
      ASSERT_TRUE(registered) << error << "\n" << program_.Log();
    }
    bool linked = false;
    for (auto end = std::chrono::steady_clock::now() + kLimit; !linked && std::chrono::steady_clock::now() < end;) {
      const auto reply = panel_->Link(2s, &error);
      linked = reply && reply->subCommand == 1;
    }
    ASSERT_TRUE(linked) << error << "\n" << program_.Log();
  }

  void ConnectAutomation() {
    automation_ = std::make_unique<peers::AutomationSim>();
    ASSERT_TRUE(WaitUntil([&] { return automation_->ConnectTcp("127.0.0.1", outputPort_); })) << program_.Log();
  }
  // The output listener restarts when a link drops; the automation software connects again,
  // keeping what it received.
  void KeepAutomationLinked() {
    if (!automation_ || automation_->Connected()) return;
    const auto received = automation_->Messages();
    earlier_.insert(earlier_.end(), received.begin(), received.end());
    automation_ = std::make_unique<peers::AutomationSim>();
    automation_->ConnectTcp("127.0.0.1", outputPort_);
  }
  std::vector<std::vector<uint8_t>> Received() const {
    std::vector<std::vector<uint8_t>> all = earlier_;
    if (automation_) {
      const auto now = automation_->Messages();
      all.insert(all.end(), now.begin(), now.end());
    }
    return all;
  }

  // Rows of the panel's alarms by sequence number, and how many are not yet ACKed by the
  // automation software; empty when the database cannot be read now.
  std::map<int, int> Rows(int* notAcked = nullptr) {
    std::map<int, int> rows;
    try {
      receiver::TSQLiteConnection db;
      db.Open((std::filesystem::path(foundation::ApplicationEnvironment.FolderDocGUIDData) /
               receiver::kDatabaseFileName)
                  .string());
      receiver::TSQLiteStatement s =
          db.Prepare("SELECT event_eventsequence, count(*), sum(event_status <> ?1) FROM events "
                     "WHERE event_eventtype = 1 GROUP BY event_eventsequence");
      s.Bind(1, static_cast<int64_t>(tesACKed));
      int waiting = 0;
      while (s.Step()) {
        rows[static_cast<int>(s.Int(0))] = static_cast<int>(s.Int(1));
        waiting += static_cast<int>(s.Int(2));
      }
      if (notAcked) *notAcked = waiting;
    } catch (const std::exception&) {
      return {};
    }
    return rows;
  }

  hrvs7_process::THRVS7Process program_;
  uint16_t wanPort_ = 0, outputPort_ = 0;
  peers::IpModuleSimOptions options_;
  std::unique_ptr<peers::IpModuleSim> panel_;
  std::unique_ptr<peers::AutomationSim> automation_;
  std::vector<std::vector<uint8_t>> earlier_;
};

TEST_F(HRVS7Stop, SIGTERMDuringABurstLosesNoAcknowledgedAlarmAndARestartDeliversEachOnce) {
  Start();
  ConnectAutomation();

  // The panel reports as fast as the receiver ACKs; the signal goes once kStopAfter are ACKed.
  std::mutex lock;
  std::set<int> acked;
  std::atomic<bool> stopping{false};
  std::thread sender([&] {
    for (int n = 1; n <= kAlarms; ++n) {
      const auto reply = peers::ReportEvent(*panel_, static_cast<uint16_t>(n), 0,
                                            peers::ContactIdRawEvent(Alarm(n)), stopping ? 500ms : 5s);
      if (!reply || reply->subCommand != 1) {
        if (stopping) break;  // the receiver has stopped listening
        continue;
      }
      std::lock_guard guard(lock);
      acked.insert(n);
    }
  });
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard guard(lock);
    return acked.size() >= static_cast<size_t>(kStopAfter);
  })) << program_.Log();
  std::set<int> ackedBeforeTheStop;
  {
    std::lock_guard guard(lock);
    ackedBeforeTheStop = acked;
  }
  stopping = true;
  ASSERT_TRUE(program_.Signal(SIGTERM));
  const int status = program_.WaitForExit(60s);
  sender.join();
  ASSERT_EQ(status, 0) << program_.Log();
  ASSERT_LT(acked.size(), static_cast<size_t>(kAlarms)) << "the stop came after the burst";

  // Every alarm the panel got an ACK for (also those ACKed while the stop began) has one row.
  std::map<int, int> rows = Rows();
  for (int n : acked) EXPECT_EQ(rows[n], 1) << "alarm " << n;
  for (int n : ackedBeforeTheStop) ASSERT_EQ(rows.count(n), 1u) << "alarm " << n;
  for (const auto& [n, count] : rows) EXPECT_EQ(count, 1) << "alarm " << n;

  // After the restart, what had not reached the automation software goes out: once each.
  KeepAutomationLinked();
  earlier_ = Received();
  automation_.reset();
  Start();
  ConnectAutomation();
  int notAcked = -1;
  EXPECT_TRUE(WaitUntil([&] {
    KeepAutomationLinked();
    rows = Rows(&notAcked);
    return notAcked == 0;
  })) << notAcked << " rows not ACKed\n" << program_.Log();
  const std::map<int, int> carried = AlarmsCarried(Received());
  // The stop let the automation software answer the alarm it had in its hands: none goes twice.
  for (const auto& [n, count] : carried) EXPECT_EQ(count, 1) << "alarm " << n << " reached it twice";
  for (const auto& [n, count] : rows) EXPECT_EQ(carried.count(n), 1u) << "alarm " << n << " never reached it";
  for (const auto& [n, count] : rows) EXPECT_EQ(count, 1) << "alarm " << n;

  ASSERT_TRUE(program_.Signal(SIGTERM));
  EXPECT_EQ(program_.WaitForExit(60s), 0) << program_.Log();
}

}  // namespace hrvs7_stop_e2e_test
