// The receiver's records against the real driver: libHVNET.so loaded as the program loads
// it, the simulated panel IP module registering and reporting over UDP, and the simulated
// automation software on the output device. Accounts and events travel as the program's
// objects convert them; profiles go to the driver as SaveAsStructure builds them.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/exports/hvnet_exports.h"
#include "driver/monitoring_thread.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_support.h"
#include "driver/testing/hvnet_library.h"
#include "platform/thread_messages.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_event_objects.h"
#include "receiver/records/receiver_profiles.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_reports.h"
#include "tools/peers/ip_module_sim.h"

namespace receiver_records_e2e_test {

using namespace std::chrono_literals;
using hvnet_test::Exports;
using namespace receiver;

constexpr auto kLimit = 20s;
// Goes both to the driver's output record and to the simulated automation software, which must
// agree on the byte that ends a message.
constexpr uint8_t kTrailer = 0x14;
// Must spell the same password as Panel gives the simulated module, or registration fails. The
// driver takes it as UTF-16.
constexpr char16_t kPassword[] = u"records-pass";

// The host program's thread: starts channels as they are configured and fetches every new
// event with its status, through the loaded library or the driver in this process.
class Host : public hvnet_test::HostThread {
 public:
  // The flag decides which driver this thread talks to: the loaded library or the one linked into
  // the test. It must be the one the test configures, since the two keep separate state.
  explicit Host(bool inProcess) : hvnet_test::HostThread(kLimit), inProcess_(inProcess) {}
  // Stops the thread while this object is still whole. React uses events_, which is gone by the
  // time the base class destructor runs.
  ~Host() override { Stop(); }

  // Returns a copy made under the lock, so a test can read it while the thread goes on adding
  // events.
  std::vector<TReportingEventWithStatus> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Takes no lock itself and is meant for WaitUntil predicates. A negative trouble matches every
  // event of the wanted kind, while CountLocked(true, 6) counts only internal events with trouble
  // 6.
  size_t CountLocked(bool internal, int32_t trouble = -1) const {
    size_t n = 0;
    for (const auto& e : events_)
      n += (e.InternalEvent.ReceiverInternalEvent != 0) == internal &&
           (trouble < 0 || e.InternalEvent.TroubleID == trouble);
    return n;
  }

 protected:
  void React(const platform::ThreadMessage& msg) override {
    switch (msg.message) {
      case WM_WANConfigured:
        // The WAN starts only on the answer 1, the output device below on any answer but 2.
        if (msg.lParam == 1) inProcess_ ? ReceiverSingleton()->StartWAN() : Exports().StartWAN();
        break;
      case WM_OutputDeviceConfigured:
        if (msg.lParam != 2) inProcess_ ? ReceiverSingleton()->StartOutput() : Exports().StartOutput();
        break;
      case WM_NewEvent: {
        // The record is zeroed and then carries just the event's id, which tells the driver which
        // event to fill in.
        auto record = std::make_unique<TReportingEventWithStatus>();
        std::memset(record.get(), 0, sizeof *record);
        record->ReportingEvent.EventID = static_cast<int32_t>(msg.wParam);
        const int32_t result = inProcess_ ? ReceiverSingleton()->GetEventWithStatus(record.get())
                                          : Exports().GetEventWaitForStatus(record.get());
        // Locked only after the fetch, so a driver call that takes long doesn't hold up a test
        // reading the events.
        std::lock_guard lock(mutex_);
        // An event that could not be fetched is dropped, so the counts cover complete records
        // only.
        if (result == 0) events_.push_back(*record);
        break;
      }
      default:
        break;
    }
  }

 private:
  const bool inProcess_;
  std::vector<TReportingEventWithStatus> events_;
};

// Builds the driver's record through the program's own conversion. No unit is set, so the times
// are taken in the units a new profile starts with.
TSecurityProfileEx ProfileRecord(uint32_t polling, uint32_t supervision) {
  THVXReceiverProfile profile;
  profile.SetProfileID(1);
  profile.SetPollingInterval(polling);
  profile.SetPollingRetries(2);
  profile.SetPollingRetryTimeOut(10);
  profile.SetSupervisionTimeOut(supervision);
  profile.SetEventTimeOut(15);
  profile.SetEventRetries(4);
  TSecurityProfileEx record;
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value.
  EXPECT_EQ(profile.SaveAsStructure(record), 0);
  return record;
}

TOutputDevice_Parameters OutputParameters() {
  // Zeroed first, so whatever isn't set below reaches the driver as zero.
  TOutputDevice_Parameters p{};
  p.Enabled = 1;
  p.OutputType = totIP;
  // The port is picked here and kept in the record, since the test reads it back to connect the
  // automation software.
  p.IPParams.IPPort = hvnet_test::FreeTcpPort();
  const uint8_t loopback[4] = {127, 0, 0, 1};
  std::memcpy(p.IPParams.IPAddress, loopback, 4);
  p.AutomationParams.ProtocolID = tdpADEMCO685;
  p.AutomationParams.ReceiverNo = 1;
  p.AutomationParams.LineNo = 1;
  p.AutomationParams.OutputHeaderID = 0x0A;
  p.AutomationParams.OutputTrailerID = kTrailer;
  p.AutomationParams.OutputAckNack = 1;
  p.AutomationParams.WaitForACK = 5;
  std::memcpy(p.AutomationParams.MonitoringAccountNo, "9876", 4);
  return p;
}

// A failed open is reported but the panel is still returned, so the test then fails at its next
// step with the panel.
std::unique_ptr<peers::IpModuleSim> Panel(uint16_t wanPort) {
  peers::IpModuleSimOptions options;
  options.password = "records-pass";
  auto panel = std::make_unique<peers::IpModuleSim>(options);
  std::string error;
  EXPECT_TRUE(panel->Open("127.0.0.1", wanPort, &error)) << error;
  return panel;
}

class ReceiverRecordsEndToEnd : public ::testing::Test {
 protected:
  // Order matters: the host's thread id comes first because the driver's answers go there, then
  // the password and profile a registering panel needs, and the WAN last, as it lets panels in.
  void SetUp() override {
    ASSERT_TRUE(Exports().Loaded()) << Exports().Error();
    Exports().InitHVNETDriverEx(host_.Id(), 0, 0);
    // The length counts UTF-16 units without the terminator, 12 for this password.
    Exports().ConfigureHVNETPassword(kPassword, static_cast<int32_t>(std::char_traits<char16_t>::length(kPassword)));
    const TSecurityProfileEx profile = ProfileRecord(30, 90);
    Exports().ConfigureSecurityProfileEx(&profile);
    const TWAN_Parameters wan = hvnet_test::LoopbackWAN();
    Exports().ConfigureWAN(&wan);
    // The host thread starts the WAN on this same message, so the listening message can only
    // follow it.
    ASSERT_TRUE(host_.WaitFor(WM_WANConfigured));
    const auto listening = host_.WaitFor(WM_WANListening);
    ASSERT_TRUE(listening);
    // The port is taken from the message, so the panels connect to the one the driver really
    // listens on.
    wanPort_ = static_cast<uint16_t>(listening->wParam);
  }
  // Runs before the members are destroyed, so the driver is shut down while the host thread and
  // the key file still exist.
  void TearDown() override { Exports().FreeHVNETDriver(); }

  // A registered panel that took its profile; its account id in accountId_.
  std::unique_ptr<peers::IpModuleSim> RegisteredPanel() {
    auto panel = Panel(wanPort_);
    std::string error;
    EXPECT_TRUE(panel->Register(5s, &error)) << error;
    const auto registered = host_.WaitFor(WM_AccountRegistration);
    EXPECT_TRUE(registered);
    // The expectation above doesn't stop the function, so the empty case has to be guarded before
    // wParam is read.
    if (registered) accountId_ = static_cast<int32_t>(registered->wParam);
    EXPECT_TRUE(panel->Link(5s, &error)) << error;
    return panel;
  }

  hvnet_test::AccountKeyFile keyFile_;
  Host host_{false};
  uint16_t wanPort_ = 0;
  int32_t accountId_ = 0;
};

TEST_F(ReceiverRecordsEndToEnd, ARegisteredAccountGoesBackWithItsNumberMACAndKey) {
  auto panel = RegisteredPanel();
  TRegisteredAccountInfo info{};
  ASSERT_EQ(Exports().GetRegisteredAccountFromID(&info, accountId_), 0);
  THVXReceiverAccount account;
  ASSERT_EQ(account.FillFromStructure(info), 0);
  EXPECT_EQ(account.AccountID(), accountId_);
  // The length is given because these are raw bytes, in which a zero would otherwise end the
  // string.
  EXPECT_EQ(account.AccountNo().Bytes(), std::string("\x12\x34\x56\x78", 4));
  EXPECT_EQ(account.AccountMACAddress().Bytes(),
            std::string(reinterpret_cast<const char*>(panel->Options().mac.data()), 6));
  EXPECT_EQ(account.AccountRegistrationType(), tartIP);
  // The id of the profile that SetUp configured.
  EXPECT_EQ(account.AccountProfile, 1);
  EXPECT_EQ(account.AccountPanelSerialNo().Bytes(), std::string("\x01\x02\x03\x04", 4));

  TRegisteredAccountEx record;
  ASSERT_EQ(account.SaveAsStructure(record), 0);
  ASSERT_EQ(Exports().DeleteAccount(&record), 0);
  // Shows that the account is really gone, so the later lookup can succeed only through
  // InsertAccount.
  EXPECT_NE(Exports().GetRegisteredAccountFromID(&info, accountId_), 0);
  ASSERT_EQ(Exports().InsertAccount(&record), 0);

  TRegisteredAccountInfo again{};
  // Looked up under the old id: deleting and inserting again must not give the account a new one.
  ASSERT_EQ(Exports().GetRegisteredAccountFromID(&again, accountId_), 0);
  EXPECT_EQ(std::memcmp(again.AccountNo, record.RegisteredAccount.AccountNo, 4), 0);
  EXPECT_EQ(std::memcmp(again.MACAddress, record.RegisteredAccount.MACAddress, 6), 0);
  EXPECT_EQ(std::memcmp(again.AccountKey, record.AccountKey, 32), 0);
  // Compares with the key from the first lookup, and so relies on the failed lookup in between
  // leaving info untouched.
  EXPECT_EQ(std::memcmp(again.AccountKey, info.AccountKey, 32), 0);
  // The module still speaks with the key it was given.
  std::string error;
  EXPECT_TRUE(panel->Link(5s, &error)) << error;
}

TEST_F(ReceiverRecordsEndToEnd, AReportedEventDecodesAndAReinsertedOneIsReportedAgain) {
  peers::AutomationSim automation({kTrailer});
  TOutputDevice_Parameters output = OutputParameters();
  // The output is configured, listening and connected before the panel registers, so the event
  // finds its receiver as soon as it is reported.
  Exports().ConfigureOutputDevice(&output);
  const auto listening = host_.WaitFor(WM_OutputListening);
  ASSERT_TRUE(listening);
  std::string error;
  ASSERT_TRUE(automation.ConnectTcp("127.0.0.1", output.IPParams.IPPort, &error)) << error;
  ASSERT_TRUE(host_.WaitFor(WM_OutputConnected));

  auto panel = RegisteredPanel();
  // The digits split as 2468 account, 18 message type, 1 qualifier, 131 code, 01 group and 015
  // zone. The checks below look for these parts in the decoded event.
  const auto reply = peers::ReportEvent(*panel, 1, 0, peers::ContactIdRawEvent("246818113101015"), 5s, &error);
  ASSERT_TRUE(reply) << error;
  ASSERT_TRUE(host_.WaitUntil([&] { return host_.CountLocked(false) >= 1; }));
  // The first delivery must be complete before the event is inserted again, or the two messages
  // could not be told apart.
  ASSERT_TRUE(automation.WaitForMessages(1, kLimit));

  THVXReceiverEvent event;
  const TReportingEventWithStatus fetched = host_.Events().front();
  ASSERT_EQ(event.FillFromStructureWithStatus(fetched), 0);
  EXPECT_EQ(event.EventType, etAccountEvent);
  EXPECT_EQ(event.EventAccountId, accountId_);
  EXPECT_EQ(event.EventRecord.EventAccountNo, "2468");
  EXPECT_EQ(event.EventRecord.EventId, "1");
  EXPECT_EQ(event.EventRecord.EventCode, "131");
  EXPECT_EQ(event.EventRecord.GroupID, "01");
  EXPECT_EQ(event.EventRecord.ZoneUser, "015");
  EXPECT_TRUE(event.EventRecord.ValidEvent);

  // Inserted again as the program does after a lost automation link: it reaches the
  // automation software a second time.
  auto again = std::make_unique<TReportingEventWithStatus>();
  ASSERT_EQ(event.SaveAsStructure(*again, true), 0);
  Exports().ReinsertEvent(again.get());
  ASSERT_TRUE(automation.WaitForMessages(2, kLimit));
  // Equal text means that nothing the output needs was lost on the way through THVXReceiverEvent
  // and back.
  EXPECT_EQ(automation.Messages()[1], automation.Messages()[0]);
}

// Supervision counts on the driver's own clock, which only the driver in this process lets a
// test move forward; the profile is the one SaveAsStructure builds.
TEST(ReceiverRecordsSupervision, AShortProfileFromSaveAsStructureReportsASilentAccountLost) {
  hvnet_test::AccountKeyFile keyFile;
  // This host must use the driver in the process, because the test reaches into that driver's
  // fields.
  Host host(true);
  TNRX840* driver = hvnet_test::InitReceiver(host, kPassword);
  ASSERT_NE(driver, nullptr);
  TReceiverEventStruct lost{};
  // Trouble 6 is the number the final wait looks for. It is configured as reportable with code 350
  // before any account exists.
  lost.ID = 6;
  std::memcpy(lost.event_code, "350", 3);
  lost.Reportable = 1;
  driver->ConfigureReceiverEvent(&lost);
  // One day in the profile's unit of days: the driver must get 86,400 s, not 0, or the
  // account is never supervised.
  THVXReceiverProfile profile;
  profile.SetProfileID(1);
  profile.SetPollingInterval(1);
  profile.SetSupervisionTimeOut(1);
  profile.SetSupervisionTimeUnit(tuDay);
  TSecurityProfileEx record;
  ASSERT_EQ(profile.SaveAsStructure(record), 0);
  driver->ConfigureSecurityProfileEx(&record);
  // Receiver events are made only while an output device is configured.
  peers::AutomationSim automation({kTrailer});
  TOutputDevice_Parameters output = OutputParameters();
  driver->ConfigureOutputDevice(&output);
  ASSERT_TRUE(host.WaitFor(WM_OutputListening));
  std::string error;
  ASSERT_TRUE(automation.ConnectTcp("127.0.0.1", output.IPParams.IPPort, &error)) << error;
  ASSERT_TRUE(host.WaitFor(WM_OutputConnected));
  const uint16_t port = hvnet_test::StartLoopbackWAN(*driver, host);
  // Zero means that the WAN did not start, and no panel could connect.
  ASSERT_NE(port, 0);
  auto panel = Panel(port);
  ASSERT_TRUE(panel->Register(5s, &error)) << error;
  ASSERT_TRUE(host.WaitFor(WM_AccountRegistration));
  // The exchange completes before the clock is moved, so the silence is measured from a panel that
  // was just heard.
  ASSERT_TRUE(panel->Link(5s, &error)) << error;

  // A day and a minute of silence on the supervision clock.
  driver->fSupervisionClockShift += (86'400 + 60) * 1000LL;
  driver->fMonitoringThread->SetPassDueTime(-200'000);
  EXPECT_TRUE(host.WaitUntil([&] { return host.CountLocked(true, 6) >= 1; }));
  driver->fMonitoringThread->SetPassDueTime(-150'000'000);
  // Called while the host, panel and automation objects are still alive, since they are destroyed
  // only at the end of the test.
  FreeHVNET();
}

}  // namespace receiver_records_e2e_test
