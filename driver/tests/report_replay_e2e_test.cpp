// Recorded reports sent back, end to end: the driver with the network library's real WAN
// listener and output device on 127.0.0.1, a host thread that fetches every new event as
// the receiver program does, the simulated panel IP module registering and reporting over
// UDP, and the simulated automation software answering over TCP. Someone who recorded two
// of the module's event reports sends them back, alternately and late: each is answered,
// none reaches the host or the automation software; the module's own new reports do, a
// late one included.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/frame_handler.h"
#include "driver/nrx840.h"
#include "driver/account_registry.h"
#include "driver/reporting_frames.h"
#include "driver/testing/driver_support.h"
#include "driver/tests/reporting_fixture.h"
#include "platform/thread_messages.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_reports.h"
#include "tools/peers/ip_module_sim.h"

namespace report_replay_e2e_test {

using namespace std::chrono_literals;
constexpr auto kLimit = 20s;
constexpr uint8_t kHeader = 0x0A;
constexpr uint8_t kTrailer = 0x14;

// The host program's thread: starts the channels it configured and fetches each new event
// (1129) with GetEventWaitForStatus; keeps the panel events' sequence numbers.
class HostThread : public hvnet_test::HostThread {
 public:
  HostThread() : hvnet_test::HostThread(kLimit) {}
  ~HostThread() override { Stop(); }

  std::vector<uint16_t> PanelEventsLocked() const { return sequences_; }
  std::vector<uint16_t> PanelEvents() {
    std::lock_guard lock(mutex_);
    return sequences_;
  }

 protected:
  void React(const platform::ThreadMessage& msg) override {
    TNRX840* receiver = ReceiverSingleton();
    if (receiver == nullptr) return;
    switch (msg.message) {
      case WM_WANConfigured:
        if (msg.lParam == 1) receiver->StartWAN();
        break;
      case WM_OutputDeviceConfigured:
        if (msg.lParam != 2) receiver->StartOutput();
        break;
      case WM_NewEvent: {
        TReportingEventWithStatus record{};
        record.ReportingEvent.EventID = static_cast<int32_t>(msg.wParam);
        if (receiver->GetEventWithStatus(&record) != 0) break;
        if (record.InternalEvent.ReceiverInternalEvent) break;
        std::lock_guard lock(mutex_);
        sequences_.push_back(record.ReportingEvent.EventSequence);
        break;
      }
      default:
        break;
    }
  }

 private:
  std::vector<uint16_t> sequences_;
};

class ReportReplayEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    receiver_ = hvnet_test::InitReceiver(host_, u"replay-pass");
    ASSERT_NE(receiver_, nullptr);
    hvnet_test::AddDefaultProfile(*receiver_);
    wanPort_ = hvnet_test::StartLoopbackWAN(*receiver_, host_);
    ASSERT_NE(wanPort_, 0);

    TOutputDevice_Parameters p{};
    p.Enabled = 1;
    p.OutputType = totIP;
    p.IPParams.IPPort = hvnet_test::FreeTcpPort();
    const uint8_t loopback[4] = {127, 0, 0, 1};
    std::memcpy(p.IPParams.IPAddress, loopback, 4);
    p.AutomationParams.ProtocolID = tdpADEMCO685;
    p.AutomationParams.ReceiverNo = 1;
    p.AutomationParams.LineNo = 1;
    p.AutomationParams.OutputHeaderID = kHeader;
    p.AutomationParams.OutputTrailerID = kTrailer;
    p.AutomationParams.OutputAckNack = 1;
    p.AutomationParams.WaitForACK = 5;
    std::memcpy(p.AutomationParams.MonitoringAccountNo, "9876", 4);
    receiver_->ConfigureOutputDevice(&p);
    const auto outputListening = host_.WaitFor(WM_OutputListening);
    ASSERT_TRUE(outputListening);
    std::string error;
    ASSERT_TRUE(automation_.ConnectTcp("127.0.0.1", p.IPParams.IPPort, &error)) << error;
    ASSERT_TRUE(host_.WaitFor(WM_OutputConnected));

    peers::IpModuleSimOptions options;
    options.password = "replay-pass";
    panel_ = std::make_unique<peers::IpModuleSim>(options);
    ASSERT_TRUE(panel_->Open("127.0.0.1", wanPort_, &error)) << error;
    ASSERT_TRUE(panel_->Register(5s, &error)) << error;
    ASSERT_TRUE(host_.WaitFor(WM_AccountRegistration));
    ASSERT_TRUE(panel_->Link(5s, &error)) << error;
  }
  void TearDown() override { FreeHVNET(); }

  // A report of the module itself, answered with `sub`.
  void Report(uint16_t sequence, const std::vector<uint8_t>& raw, uint8_t sub = ipr::kSubAck) {
    std::string error;
    const auto reply = peers::ReportEvent(*panel_, sequence, 0, raw, 5s, &error);
    ASSERT_TRUE(reply) << error;
    EXPECT_EQ(reply->subCommand, sub);
  }

  // Waits until the host and the automation software have `count` panel events.
  void WaitForTaken(size_t count) {
    ASSERT_TRUE(host_.WaitUntil([&] { return host_.PanelEventsLocked().size() >= count; }));
    ASSERT_TRUE(automation_.WaitForMessages(count, kLimit));
  }

  static peers::AutomationSimOptions AutomationOptions() {
    peers::AutomationSimOptions options;
    options.trailer = kTrailer;
    return options;
  }

  hvnet_test::AccountKeyFile keyFile_;
  HostThread host_;
  peers::AutomationSim automation_{AutomationOptions()};
  TNRX840* receiver_ = nullptr;
  uint16_t wanPort_ = 0;
  std::unique_ptr<peers::IpModuleSim> panel_;
};

TEST_F(ReportReplayEndToEnd, RecordedReportsSentBackRaiseNoAlarm) {
  const auto burglary = peers::ContactIdRawEvent("357918113101016");
  const auto fire = peers::ContactIdRawEvent("357918111001002");
  const size_t before = panel_->SentDatagrams().size();
  Report(1, burglary);
  Report(2, fire);
  const auto sent = panel_->SentDatagrams();
  ASSERT_EQ(sent.size(), before + 2);
  const std::array<std::vector<uint8_t>, 2> recorded = {sent[before], sent[before + 1]};
  WaitForTaken(2);

  // Ten replays, alternately: each is answered as the repetition it is.
  std::string error;
  for (int i = 0; i < 10; ++i) {
    const auto reply = peers::ReplayFrame(*panel_, recorded[i % 2], 5s, &error);
    ASSERT_TRUE(reply) << error;
    EXPECT_EQ(reply->command, ipr::kCommandReport);
    EXPECT_EQ(reply->subCommand, ipr::kSubAck);
  }
  // Later than the time-stamp window (the receiver's clock 200 s on): NAKed, not taken.
  receiver_->fTimeStampShift += 200;
  for (const auto& frame : recorded) {
    const auto reply = peers::ReplayFrame(*panel_, frame, 5s, &error);
    ASSERT_TRUE(reply) << error;
    EXPECT_EQ(reply->subCommand, ipr::kSubNak);
  }

  // The module's own reports get through: a late one (its echo is 200 s old) is NAKed and
  // still taken, the next one is ACKed. Reporting is in order, so a replay that had been
  // taken would have reached both ends before them.
  Report(3, peers::ContactIdRawEvent("357918113101017"), ipr::kSubNak);
  Report(4, peers::ContactIdRawEvent("357918113101018"));
  WaitForTaken(4);
  EXPECT_EQ(host_.PanelEvents(), (std::vector<uint16_t>{1, 2, 3, 4}));
  const auto messages = automation_.Messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_NE(messages[2], messages[0]);
  EXPECT_NE(messages[3], messages[1]);
}

TEST_F(ReportReplayEndToEnd, AfterTheReceiverRestartedTheModulesReportsAreTaken) {
  // The time stamps count from the driver's start: a receiver started again soon after its
  // earlier start issues smaller stamps than the module last echoed (still within the
  // window). The module's first report echoes the earlier run's stamp, the next ones this
  // run's: each is the module's own and is taken.
  panel_->SetEcho(ipr::GetLatestTimeStamp(*receiver_) + 60);
  Report(1, peers::ContactIdRawEvent("357918113101016"));
  Report(2, peers::ContactIdRawEvent("357918113101017"));
  Report(3, peers::ContactIdRawEvent("357918113101018"));
  WaitForTaken(3);
  EXPECT_EQ(host_.PanelEvents(), (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ(automation_.Messages().size(), 3u);
}

// ---------------------------------------------------------------------------------------
// Recordings sent back later and from elsewhere: someone on the way recorded the module's
// frames and sends them again from 127.0.0.2 (a host of its own), or from the module's own
// address, after the module went on.

class RecordedFrames : public ReportReplayEndToEnd {
 protected:
  void SetUp() override {
    ReportReplayEndToEnd::SetUp();
    if (HasFatalFailure()) return;
    peers::IpModuleSimOptions options = panel_->Options();
    options.localAddress = "127.0.0.2";
    intruder_ = std::make_unique<peers::IpModuleSim>(options);
    std::string error;
    ASSERT_TRUE(intruder_->Open("127.0.0.1", wanPort_, &error)) << error;
  }

  // The module's last frame as someone on the way recorded it.
  std::vector<uint8_t> LastSent() const { return panel_->SentDatagrams().back(); }

  // Sends `frame` again from the intruder's host or from the module's own socket; the
  // answer read with the key given (nothing when none came).
  std::optional<peers::IpModuleReply> SendAgain(const std::vector<uint8_t>& frame, bool elsewhere,
                                                const std::vector<uint8_t>& key) {
    std::string error;
    peers::IpModuleSim& from = elsewhere ? *intruder_ : *panel_;
    auto reply = from.SendAndOpen(frame, key, 5s, &error);
    EXPECT_TRUE(reply) << error;
    return reply;
  }
  std::vector<uint8_t> AccountKey() const {
    const std::string key = panel_->AccountKey();
    return {key.begin(), key.end()};
  }

  // The account's last address, as the video proxy and later replies use it.
  std::vector<uint8_t> LastAddress() {
    std::lock_guard guard(receiver_->CS);
    const auto& mac = panel_->Options().mac;
    ipr::TMACAddress address{};
    std::copy(mac.begin(), mac.end(), address.begin());
    TNXIPRAccount* account = receiver_->fAccounts.GetTNXIPRAccount(address, tartIP);
    if (account == nullptr) return {};
    return std::vector<uint8_t>(account->fLastIPAddress.begin(), account->fLastIPAddress.end());
  }

  std::unique_ptr<peers::IpModuleSim> intruder_;
};

TEST_F(RecordedFrames, ARecordedReportSentBackLaterIsAnsweredAndNoAlarm) {
  struct Case {
    const char* what;
    int newerReports;    // the module's own reports between the recording and its replay
    int32_t laterBy;     // seconds the receiver's clock moves on meanwhile
    bool elsewhere;      // sent from 127.0.0.2
  };
  const Case cases[] = {
      {"after 40 newer reports", 40, 0, false},
      {"eleven minutes later", 0, 11 * 60, false},
      {"from another address", 0, 0, true},
      {"from another address, after 40 newer reports and eleven minutes", 40, 11 * 60, true},
  };
  uint16_t sequence = 0;
  std::vector<uint16_t> taken;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint16_t recorded = ++sequence;
    Report(recorded, peers::ContactIdRawEvent("357918113101016"));
    taken.push_back(recorded);
    const auto frame = LastSent();
    for (int i = 0; i < c.newerReports; ++i) {
      Report(++sequence, peers::ContactIdRawEvent("357918113101017"));
      taken.push_back(sequence);
    }
    receiver_->fTimeStampShift += c.laterBy;
    // Answered (as late, when it is), never taken.
    const auto reply = SendAgain(frame, c.elsewhere, AccountKey());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, ipr::kCommandReport);
    EXPECT_EQ(reply->subCommand, c.laterBy > ipr::kTimeStampWindow ? ipr::kSubNak : ipr::kSubAck);
    // The module's own next report is taken; being late, it is NAKed and taken once.
    Report(++sequence, peers::ContactIdRawEvent("357918113101018"),
           c.laterBy > ipr::kTimeStampWindow ? ipr::kSubNak : ipr::kSubAck);
    taken.push_back(sequence);
    // Reporting is in order: a replay taken would have reached both ends before it.
    ASSERT_NO_FATAL_FAILURE(WaitForTaken(taken.size()));
    EXPECT_EQ(host_.PanelEvents(), taken);
    EXPECT_EQ(automation_.Messages().size(), taken.size());
    EXPECT_EQ(LastAddress(), (std::vector<uint8_t>{127, 0, 0, 1}));
    // The module's late report sent again is not taken twice.
    if (c.laterBy > 0) {
      SendAgain(LastSent(), false, AccountKey());
      Report(++sequence, peers::ContactIdRawEvent("357918113101019"));
      taken.push_back(sequence);
      ASSERT_NO_FATAL_FAILURE(WaitForTaken(taken.size()));
      EXPECT_EQ(host_.PanelEvents(), taken);
    }
  }
}

// A datagram may carry bytes after the frame's stated length, which are not part of the
// frame: a recorded report sent back with bytes added after it is the same report. Sent
// back after the module's next report, which echoes the same stamp (the answers come within
// one second), neither its sequence number nor its echo tells it from a new report: only
// the frame itself does.
TEST_F(RecordedFrames, ARecordedReportWithBytesAfterItIsStillTheSameReport) {
  uint16_t sequence = 0;
  std::vector<uint16_t> taken;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Report(++sequence, peers::ContactIdRawEvent("357918113101016"));
    taken.push_back(sequence);
    auto frame = LastSent();
    Report(++sequence, peers::ContactIdRawEvent("357918113101017"));
    taken.push_back(sequence);
    frame.insert(frame.end(), {0x00, 0x5A, 0xFF});
    const auto reply = SendAgain(frame, false, AccountKey());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, ipr::kCommandReport);
    // Reporting is in order: the repetition taken would have reached both ends before this.
    Report(++sequence, peers::ContactIdRawEvent("357918113101018"));
    taken.push_back(sequence);
    ASSERT_NO_FATAL_FAILURE(WaitForTaken(taken.size()));
    EXPECT_EQ(host_.PanelEvents(), taken);
    EXPECT_EQ(automation_.Messages().size(), taken.size());
  }
}

TEST_F(RecordedFrames, ARecordedLinkTestSentFromElsewhereLeavesTheAddress) {
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
  };
  const Case cases[] = {
      {"at once", [] {}},
      {"after the module's next link test",
       [this] {
         receiver_->fTimeStampShift += 1;
         ASSERT_TRUE(panel_->Link(5s));
       }},
      {"eleven minutes later", [this] { receiver_->fTimeStampShift += 11 * 60; }},
  };
  const std::vector<uint8_t> home = {127, 0, 0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    ASSERT_TRUE(panel_->Link(5s, &error)) << error;
    const auto frame = LastSent();
    ASSERT_NO_FATAL_FAILURE(c.meanwhile());
    const auto reply = SendAgain(frame, true, AccountKey());  // answered where it came from
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, ipr::kCommandLink);
    EXPECT_EQ(LastAddress(), home);
    // The module's next link test is answered at its own address.
    ASSERT_TRUE(panel_->Link(5s, &error)) << error;
    EXPECT_EQ(LastAddress(), home);
  }
  // The module itself moving to 127.0.0.2 moves the address: its frame is a new one.
  receiver_->fTimeStampShift += 1;
  ASSERT_TRUE(panel_->Link(5s));
  ASSERT_TRUE(panel_->MoveTo("127.0.0.2"));
  ASSERT_TRUE(panel_->Link(5s));
  EXPECT_EQ(LastAddress(), (std::vector<uint8_t>{127, 0, 0, 2}));
}

TEST_F(RecordedFrames, ARecordedRegistrationSentBackLaterGivesNoNewKey) {
  // The three registration frames of SetUp, as recorded on the way.
  const auto sent = panel_->SentDatagrams();
  ASSERT_GE(sent.size(), 3u);
  const std::array<std::vector<uint8_t>, 3> registration = {sent[0], sent[1], sent[2]};
  const std::vector<uint8_t> passwordKey = panel_->PasswordKey(panel_->Options().selector);
  struct Case {
    const char* what;
    bool elsewhere;
  };
  const Case cases[] = {{"150 s later from another address", true},
                        {"150 s later from the module's address", false}};
  uint16_t sequence = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    receiver_->fTimeStampShift += 150;
    std::string error;
    ASSERT_TRUE(panel_->Link(5s, &error)) << error;  // the module lives on meanwhile
    // The first step is answered (with a time stamp of now); the recorded second and third
    // do not echo it and are refused unanswered: the next answer is that of the first step
    // sent once more.
    peers::IpModuleSim& from = c.elsewhere ? *intruder_ : *panel_;
    auto first = from.SendAndOpen(registration[0], passwordKey, 5s, &error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(first->subCommand, 0x21);
    ASSERT_TRUE(from.SendDatagram(registration[1]));
    ASSERT_TRUE(from.SendDatagram(registration[2]));
    auto next = from.SendAndOpen(registration[0], passwordKey, 5s, &error);
    ASSERT_TRUE(next) << error;
    EXPECT_EQ(next->subCommand, 0x21);
    // The module keeps its key: its link test and its report are answered and taken.
    ASSERT_TRUE(panel_->Link(5s, &error)) << error;
    Report(++sequence, peers::ContactIdRawEvent("357918113101016"));
    ASSERT_NO_FATAL_FAILURE(WaitForTaken(sequence));
    EXPECT_EQ(LastAddress(), (std::vector<uint8_t>{127, 0, 0, 1}));
  }
}

}  // namespace report_replay_e2e_test
