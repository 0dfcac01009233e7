// The data module with a recording stand-in of the driver's C surface: the dispatch of
// driver messages, the configuration order and records, and the stop with the host thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "driver/exports/host_messages.h"
#include "foundation/application_environment.h"
#include "foundation/helpers.h"
#include "platform/main_loop.h"
#include "platform/text_utf16.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/testing/test_installation.h"

namespace data_module_test {

using namespace std::chrono_literals;
using receiver::TDMHalvionReceiver;
using receiver::TDMMessage;

// What the stand-in saw: the export's name and, for the configuration calls, the record.
struct TCall {
  std::string name;
  std::vector<uint8_t> record;
};

std::mutex callsMutex;
std::vector<TCall> calls;

template <class T>
void Record(const char* name, const T* record) {
  std::lock_guard lock(callsMutex);
  TCall call{name, {}};
  if (record != nullptr) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    call.record.assign(bytes, bytes + sizeof(T));
  }
  calls.push_back(std::move(call));
}
void Record(const char* name) { Record<uint8_t>(name, nullptr); }

std::vector<TCall> TakeCalls() {
  std::lock_guard lock(callsMutex);
  std::vector<TCall> taken;
  taken.swap(calls);
  return taken;
}

std::vector<std::string> Names(const std::vector<TCall>& list) {
  std::vector<std::string> names;
  for (const TCall& call : list) names.push_back(call.name);
  return names;
}

// The stand-in of libHVNET.so's exports.
receiver::THVNETDriverApi RecordingDriver() {
  receiver::THVNETDriverApi d;
  d.InitHVNETDriverEx = [](uint32_t, uint32_t, int32_t) { Record("InitHVNETDriverEx"); };
  d.FreeHVNETDriver = [] { Record("FreeHVNETDriver"); return true; };
  d.StopHVNET = [] { Record("StopHVNET"); };
  d.ConfigureMemoryLog = [](const TMemoryLogParameters* p) { Record("ConfigureMemoryLog", p); return 0; };
  d.ConfigureFileLog = [](const TFileLogParameters* p, const char16_t*) {
    Record("ConfigureFileLog", p);
    return 0;
  };
  d.ConfigureHVNETPassword = [](const char16_t* text, int32_t length) {
    // Only the length is kept: the password matches the settings' (checked by its length).
    Record("ConfigureHVNETPassword", &length);
    (void)text;
  };
  d.ConfigureHVNETVideoDownloadSettings = [](const char16_t*) { Record("ConfigureHVNETVideoDownloadSettings"); };
  d.ConfigureReceiverEvent = [](const TReceiverEventStruct* p) { Record("ConfigureReceiverEvent", p); };
  d.ConfigureSecurityProfileEx = [](const TSecurityProfileEx* p) { Record("ConfigureSecurityProfileEx", p); };
  d.ConfigureOutputDevice = [](const TOutputDevice_Parameters* p) { Record("ConfigureOutputDevice", p); };
  d.ConfigureCMSDevice = [](const TOutputDevice_Parameters* p) { Record("ConfigureCMSDevice", p); };
  d.ConfigureWAN = [](const TWAN_Parameters* p) { Record("ConfigureWAN", p); };
  d.ConfigureGPRSModem = [](const TGPRSModem_Parameters* p) { Record("ConfigureGPRSModem", p); };
  d.ConfigureGPRSModemInitStrings = [](const char16_t*, int32_t) { Record("ConfigureGPRSModemInitStrings"); };
  d.StartOutput = [] { Record("StartOutput"); };
  d.StopOutput = [] { Record("StopOutput"); };
  d.StartCMS = [] { Record("StartCMS"); };
  d.StopCMS = [] { Record("StopCMS"); };
  d.StartWAN = [] { Record("StartWAN"); };
  d.StartSMSModem = [] { Record("StartSMSModem"); };
  d.GetRegisteredAccountFromID = [](TRegisteredAccountInfo* account, int32_t) {
    Record("GetRegisteredAccountFromID");
    const uint8_t number[4] = {0x12, 0x34, 0x56, 0x78};
    std::memcpy(account->AccountNo, number, sizeof number);
    return 0;
  };
  d.ImportNRX840AccountCancel = [] { Record("ImportNRX840AccountCancel"); return 0; };
  d.ImportNRX840AccountOverwrite = [](uint32_t overwrite, uint32_t) {
    Record(overwrite != 0 ? "ImportNRX840AccountOverwrite(1)" : "ImportNRX840AccountOverwrite(0)");
    return 0;
  };
  return d;
}

class DataModule : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_installation::MakeTestInstallation("datamodule");
    TakeCalls();
  }
  void TearDown() override {
    dm_.reset();
    TakeCalls();
    std::filesystem::remove_all(root_);
  }

  // Writes the settings file the module reads at start.
  void WriteSettings(const std::function<void(receiver::THVXReceiverSettings&)>& change) {
    receiver::THVXReceiverSettings settings;
    settings.IniFileName = receiver::ReceiverSettingsFileName();
    ASSERT_EQ(settings.ReadFromIniFile(""), 0);
    change(settings);
    ASSERT_EQ(settings.WriteToInifile(""), 0);
  }

  void Start() {
    dm_ = std::make_unique<TDMHalvionReceiver>(main_, RecordingDriver());
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
  }

  // Posts to the host thread and runs the main thread until the count is reached.
  bool RunUntil(const std::function<bool()>& done) { return main_.ProcessUntil(done, 10000); }

  std::filesystem::path root_;
  platform::MainLoop loop_;
  receiver::TLoopMainThread main_{loop_};
  std::unique_ptr<TDMHalvionReceiver> dm_;
};

TEST_F(DataModule, DriverMessagesStartAndReconfigureTheRightChannels) {
  WriteSettings([](receiver::THVXReceiverSettings& s) {
    s.OutputType = totIP;
    s.OutputIPPort = 10000;
    s.CMSInputType = totIP;
    s.CMSInputIPPort = 15000;
  });
  Start();
  int percent = -1;
  dm_->Events.OnImportProgress = [&](TDMHalvionReceiver&, int32_t value) { percent = value; };

  struct Case {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {WM_OutputDeviceConfigured, 1, 0, {"StartOutput"}},
      {WM_OutputDeviceConfigured, 1, 1, {"StartOutput"}},
      {WM_OutputDeviceConfigured, 1, 2, {}},
      {WM_WANConfigured, 1, 0, {"StartWAN"}},
      {WM_WANConfigured, 1, 1, {"StartWAN"}},
      {WM_WANConfigured, 1, 2, {}},
      {WM_GPRSModemConfigured, 1, 0, {"StartSMSModem"}},
      {WM_GPRSModemConfigured, 1, 1, {"StartSMSModem"}},
      {WM_GPRSModemConfigured, 1, 2, {}},
      {WM_CMSDeviceConfigured, 1, 0, {"StartCMS"}},
      {WM_CMSDeviceConfigured, 1, 1, {"StartCMS"}},
      {WM_CMSDeviceConfigured, 1, 2, {}},
      {WM_WANDisconnected, 10001, 0, {"StartWAN"}},
      {WM_OutputDisconnected, 0, 0, {"StartOutput"}},
      {WM_GPRSModemDisconnected, 1, 0, {"StartSMSModem"}},
      {WM_CMSDisconnected, 0, 0, {"StartCMS"}},
      // A closed socket: the output port, the central-station port, any other port.
      {WM_OutputSocketClosed, 10000, 0, {"StopOutput", "ConfigureOutputDevice"}},
      {WM_OutputSocketClosed, 15000, 0, {"StopCMS", "ConfigureCMSDevice"}},
      {WM_OutputSocketClosed, 10001, 0, {}},
      // Without windows the import question is answered Cancel.
      {WM_ImportAccountExists, 7, 0, {"GetRegisteredAccountFromID", "ImportNRX840AccountCancel"}},
      {WM_ImportAccountExists, 7, -1, {}},
      {HVNET_WM_USER + 999, 0, 0, {}},
  };
  for (const Case& c : cases) {
    TakeCalls();
    dm_->DispatchDriverMessage(TDMMessage{c.message, c.wParam, c.lParam});
    EXPECT_EQ(Names(TakeCalls()), c.calls) << "message " << c.message << " lParam " << c.lParam;
  }

  // A channel disabled when it was brought up is started when an update switches it on, once.
  const std::vector<std::tuple<bool, intptr_t, std::vector<std::string>>> switchedOn = {
      {false, 1, {"StartWAN", "StartSMSModem"}}, {false, 2, {}}, {true, 2, {"StartWAN", "StartSMSModem"}},
      {true, 2, {}}, {false, 2, {}}, {true, 2, {"StartWAN", "StartSMSModem"}}};
  for (const auto& [enabled, lParam, calls] : switchedOn) {
    dm_->HVXReceiverSettings()->WANEnabled = enabled;
    dm_->HVXReceiverSettings()->GPRSEnabled = enabled;
    TakeCalls();
    dm_->DispatchDriverMessage(TDMMessage{WM_WANConfigured, 1, lParam});
    dm_->DispatchDriverMessage(TDMMessage{WM_GPRSModemConfigured, 1, lParam});
    EXPECT_EQ(Names(TakeCalls()), calls) << "enabled " << enabled << " lParam " << lParam;
  }

  // Import progress: percent of the total, 0 for a total of 0.
  const std::vector<std::array<intptr_t, 3>> progress = {{5, 10, 50}, {3, 0, 0}, {1, 3, 33}, {7, 7, 100}};
  for (const auto& [done, total, expected] : progress) {
    dm_->DispatchDriverMessage(TDMMessage{WM_ImportProgress, static_cast<uintptr_t>(done), total});
    EXPECT_EQ(percent, expected) << done << " of " << total;
  }

  // An import question answered by the windows, asked once the message was handled.
  bool asked = false;
  dm_->Events.AskImportOverwrite = [&](TDMHalvionReceiver&, const std::string& description) {
    EXPECT_EQ(description, "Overwrite account [1234] ?");
    asked = true;
    return receiver::TImportAnswer{receiver::kImportOverwrite, true};
  };
  TakeCalls();
  dm_->DispatchDriverMessage(TDMMessage{WM_ImportAccountExists, 7, 0});
  EXPECT_FALSE(asked);
  ASSERT_TRUE(RunUntil([&] { return asked; }));
  EXPECT_EQ(Names(TakeCalls()),
            (std::vector<std::string>{"GetRegisteredAccountFromID", "ImportNRX840AccountOverwrite(1)"}));
  // A window that ends without one of the three answers cancels: the driver's import waits
  // for an answer.
  asked = false;
  dm_->Events.AskImportOverwrite = [&](TDMHalvionReceiver&, const std::string&) {
    asked = true;
    return receiver::TImportAnswer{0, false};
  };
  dm_->DispatchDriverMessage(TDMMessage{WM_ImportAccountExists, 7, 0});
  ASSERT_TRUE(RunUntil([&] { return asked; }));
  EXPECT_EQ(Names(TakeCalls()), (std::vector<std::string>{"GetRegisteredAccountFromID", "ImportNRX840AccountCancel"}));
}

TEST_F(DataModule, ConfigurationFollowsTheDriversOrderWithItsRecords) {
  WriteSettings([](receiver::THVXReceiverSettings& s) {
    s.MemLogEnabled = true;
    s.Loglevel = 3;
    s.OutputType = totIP;
    s.OutputFormat = tdpADEMCO685;
    s.CMSInputEnabled = false;
    s.GPRSEnabled = true;
    s.SMSEventRetryTimeout = 42;
    // Report codes shorter and longer than three characters.
    receiver::TReceiverEvent* first = s.ReceiverEventList().GetItem(0);
    receiver::TReceiverEvent* second = s.ReceiverEventList().GetItem(1);
    first->SetReportCID("7");
    second->SetReportCID("35A9");
  });
  std::vector<int32_t> logouts;
  dm_ = std::make_unique<TDMHalvionReceiver>(main_, RecordingDriver());
  dm_->Events.OnCMSLogout = [&](TDMHalvionReceiver&, int32_t id) { logouts.push_back(id); };
  ASSERT_EQ(dm_->DataModuleCreate(), 0);
  const std::vector<TCall> seen = TakeCalls();

  // The order: init, logs, password, video folder, receiver events, stop, channels, then
  // the two fixed profiles.
  std::vector<std::string> expected = {"InitHVNETDriverEx", "ConfigureMemoryLog", "ConfigureFileLog",
                                       "ConfigureHVNETPassword", "ConfigureHVNETVideoDownloadSettings"};
  const receiver::TReceiverEventList& definitions = dm_->HVXReceiverSettings()->ReceiverEventList();
  ASSERT_GE(definitions.Count(), 2);
  for (int i = 0; i < definitions.Count(); ++i) expected.push_back("ConfigureReceiverEvent");
  for (const char* name : {"StopHVNET", "ConfigureOutputDevice", "ConfigureCMSDevice", "ConfigureWAN",
                           "ConfigureGPRSModem", "ConfigureGPRSModemInitStrings",
                           "ConfigureSecurityProfileEx", "ConfigureSecurityProfileEx"})
    expected.push_back(name);
  ASSERT_EQ(Names(seen), expected);

  // The records.
  const TMemoryLogParameters memoryLog = [&] {
    TMemoryLogParameters r;
    std::memcpy(&r, seen[1].record.data(), sizeof r);
    return r;
  }();
  EXPECT_EQ(memoryLog.CommonLogParams.Enable, 1);
  EXPECT_EQ(memoryLog.CommonLogParams.LogLevel, 3);
  int32_t passwordLength = 0;
  std::memcpy(&passwordLength, seen[3].record.data(), sizeof passwordLength);
  EXPECT_EQ(static_cast<size_t>(passwordLength), dm_->HVXReceiverSettings()->IPRPassword().size());
  for (int i = 0; i < definitions.Count(); ++i) {
    TReceiverEventStruct record;
    std::memcpy(&record, seen[5 + static_cast<size_t>(i)].record.data(), sizeof record);
    EXPECT_EQ(static_cast<int32_t>(record.ID), definitions.GetItem(i)->ID);
    EXPECT_EQ(record.Reportable, definitions.GetItem(i)->Reported() ? 1 : 0);
    const std::string code(reinterpret_cast<char*>(record.event_code), 3);
    if (i == 0) {
      EXPECT_EQ(code, std::string("7\0\0", 3));
    } else if (i == 1) {
      EXPECT_EQ(code, "35A");
    }
  }
  TSecurityProfileEx sms, video;
  std::memcpy(&sms, seen[seen.size() - 2].record.data(), sizeof sms);
  std::memcpy(&video, seen[seen.size() - 1].record.data(), sizeof video);
  EXPECT_EQ(sms.ProfileID, 255);
  EXPECT_EQ(static_cast<uint32_t>(sms.PollingInterval), 65535u);
  EXPECT_EQ(sms.PollingRetries, 3);
  EXPECT_EQ(static_cast<uint32_t>(sms.PollingRetryTimeout), 20u);
  EXPECT_EQ(static_cast<uint32_t>(sms.SupervisionTimeOut), 65535u);
  EXPECT_EQ(sms.EventTimeOut, 42);
  EXPECT_EQ(sms.EventRetries, 3);
  EXPECT_EQ(video.ProfileID, 254);
  EXPECT_EQ(static_cast<uint32_t>(video.PollingInterval), 0u);
  EXPECT_EQ(static_cast<uint32_t>(video.SupervisionTimeOut), 0u);

  // Without central-station input every configuration logs the current operator out.
  dm_->SetCurrentOperatorID(4);
  dm_->ConfigureHVNET();
  EXPECT_EQ(logouts, (std::vector<int32_t>{-1, 4}));
}

TEST_F(DataModule, AHandlerThatRaisesLeavesTheHostThreadRunning) {
  Start();
  std::vector<uint32_t> handled;
  dm_->Slots.EventMessage = [&](TDMHalvionReceiver&, const TDMMessage& msg) {
    handled.push_back(msg.message);
    if (msg.message == WM_NewEvent) throw std::runtime_error("storage failed");
  };
  const platform::ThreadId host = dm_->HostThreadID();
  ASSERT_TRUE(platform::PostThreadMessage(host, WM_NewEvent, 1, 0));
  ASSERT_TRUE(RunUntil([&] { return handled.size() == 1; }));
  ASSERT_TRUE(platform::PostThreadMessage(host, WM_EventStatusChanged, 1, 0));
  EXPECT_TRUE(RunUntil([&] { return handled.size() == 2; })) << "the host thread ended";
  EXPECT_FALSE(dm_->SMThread()->Closed());
}

TEST_F(DataModule, TheStopStoresEveryEventTheDriverHadQueued) {
  // A burst the driver queued just before the stop (events it had acknowledged to panels):
  // the stop hands every one over before the host thread ends.
  Start();
  std::atomic<int> stored{0};
  dm_->Slots.EventMessage = [&](TDMHalvionReceiver&, const TDMMessage&) { ++stored; };
  constexpr int kBurst = 1000;
  TakeCalls();
  const platform::ThreadId host = dm_->HostThreadID();
  for (int i = 1; i <= kBurst; ++i) ASSERT_TRUE(platform::PostThreadMessage(host, WM_NewEvent, i, 0));
  dm_->DataModuleDestroy();
  EXPECT_EQ(stored.load(), kBurst);
  const std::vector<std::string> names = Names(TakeCalls());
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names.front(), "StopHVNET") << "no new frames while the queue drains";
  EXPECT_EQ(names.back(), "FreeHVNETDriver");
}

TEST_F(DataModule, AStopDuringAPendingHandOverReturns) {
  // A worker of the module (as the backup manager) hands work to the main thread until a
  // hand-over is refused; its stop slot joins it. The main thread is in the stop and runs
  // no more tasks once the host thread is done: the worker's pending hand-over must be
  // refused, or the join would wait for ever.
  Start();
  std::atomic<int> handOvers{0};
  std::thread worker([&] {
    while (main_.Synchronize([&] { ++handOvers; })) {
    }
  });
  ASSERT_TRUE(RunUntil([&] { return handOvers > 0; }));
  bool joined = false;
  dm_->Slots.StopBackupManager = [&] {
    auto done = std::async(std::launch::async, [&] { worker.join(); });
    joined = done.wait_for(10s) == std::future_status::ready;
    if (!joined) main_.RefuseHandOvers();  // let the test end
  };
  dm_->DataModuleDestroy();
  EXPECT_TRUE(joined) << "the worker still waits for its hand-over";
}

TEST_F(DataModule, AStartThatFailsNamesItsStepAndStopsWhatStarted) {
  // The settings file cannot be read (a folder in its place).
  std::filesystem::create_directories(receiver::ReceiverSettingsFileName());
  dm_ = std::make_unique<TDMHalvionReceiver>(main_, RecordingDriver());
  EXPECT_NE(dm_->DataModuleCreate(), 0);
  EXPECT_EQ(dm_->FailedStartStep(), 8);
  dm_->DataModuleDestroy();
  EXPECT_TRUE(TakeCalls().empty()) << "the driver was never started";
}

}  // namespace data_module_test
