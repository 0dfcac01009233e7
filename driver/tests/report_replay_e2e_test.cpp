// Recorded reports sent back, end to end: the driver with the network library's real WAN
// listener and output device on 127.0.0.1, a host thread that fetches every new event as
// the receiver program does, the simulated panel IP module registering and reporting over
// UDP, and the simulated automation software answering over TCP. Someone who recorded two
// of the module's event reports sends them back, alternately and late: each is answered,
// none reaches the host or the automation software; the module's own new reports do, a
// late one included.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/frame_handler.h"
#include "driver/nrx840.h"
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

}  // namespace report_replay_e2e_test
