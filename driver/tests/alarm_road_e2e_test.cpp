// The alarm road end to end: the driver with the network library's real WAN listener and
// output device on 127.0.0.1, a host thread that reacts as the receiver program does
// (starts channels, fetches every new event and every status change, reconfigures the
// output device when its socket closes), the simulated panel IP module registering and
// reporting over UDP, and the simulated automation software receiving and answering the
// formatted messages over TCP.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver/event_reporting.h"
#include "driver/exports/host_messages.h"
#include "driver/frame_handler.h"
#include "driver/nrx840.h"
#include "driver/reporting_frames.h"
#include "driver/supervision.h"
#include "driver/testing/driver_support.h"
#include "driver/tests/reporting_fixture.h"
#include "platform/clock.h"
#include "platform/thread_messages.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_reports.h"
#include "tools/peers/ip_module_sim.h"

namespace alarm_road_e2e_test {

using namespace std::chrono_literals;
constexpr auto kLimit = 20s;
constexpr uint8_t kHeader = 0x0A;
constexpr uint8_t kTrailer = 0x14;

// Account 3579, 18, new event, code 130, group 01, zone 016, check digit E.
const std::vector<uint8_t> kBurglary = {0x35, 0x79, 0x18, 0x11, 0x3A, 0xA1, 0xA1, 0x6E};

struct HostEvent {
  int32_t id = 0;
  uint32_t message = 0;  // 1129 or 1143
  intptr_t postedStatus = 0;
  TReportingEventWithStatus record{};
};

// The host program's thread: starts new channels, fetches each new event with
// GetEventWaitForStatus and each status change with UpdateEventStatusEx, in the order of
// the messages, and stops and configures the output device again when its socket closes.
class HostThread : public hvnet_test::HostThread {
 public:
  HostThread() : hvnet_test::HostThread(kLimit) {}
  ~HostThread() override { Stop(); }

  void SetOutputParameters(const TOutputDevice_Parameters& params) {
    std::lock_guard lock(mutex_);
    output_ = params;
  }

  // Under the host's lock (inside WaitUntil, or through the copies below).
  const std::vector<HostEvent>& EventsLocked() const { return events_; }
  const std::vector<uint8_t>& StatusesLocked(int32_t id) { return statuses_[id]; }

  std::vector<HostEvent> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<uint8_t> Statuses(int32_t id) {
    std::lock_guard lock(mutex_);
    return statuses_[id];
  }
  // The GUIDs handed out with the status changes of an event.
  std::vector<TGUID> Guids(int32_t id) {
    std::lock_guard lock(mutex_);
    return guids_[id];
  }
  // New panel events (not receiver events), in arrival order.
  std::vector<HostEvent> PanelEvents() {
    std::vector<HostEvent> out;
    for (const auto& e : Events())
      if (!e.record.InternalEvent.ReceiverInternalEvent) out.push_back(e);
    return out;
  }
  std::vector<HostEvent> ReceiverEvents() {
    std::vector<HostEvent> out;
    for (const auto& e : Events())
      if (e.record.InternalEvent.ReceiverInternalEvent) out.push_back(e);
    return out;
  }
  int FetchFailures() {
    std::lock_guard lock(mutex_);
    return fetchFailures_;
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
      case WM_OutputSocketClosed: {
        receiver->StopOutput();
        TOutputDevice_Parameters params;
        {
          std::lock_guard lock(mutex_);
          params = output_;
        }
        receiver->ConfigureOutputDevice(&params);
        break;
      }
      case WM_OutputDisconnected:
        receiver->StartOutput();
        break;
      case WM_NewEvent:
      case WM_NewSMSEvent: {
        HostEvent event;
        event.id = static_cast<int32_t>(msg.wParam);
        event.message = msg.message;
        event.postedStatus = msg.lParam;
        event.record.ReportingEvent.EventID = event.id;
        const int32_t result = receiver->GetEventWithStatus(&event.record);
        std::lock_guard lock(mutex_);
        if (result != 0) ++fetchFailures_;
        events_.push_back(event);
        break;
      }
      case WM_EventStatusChanged: {
        TGUID guid{};
        uint8_t status = 0;
        double reportTime = 0;
        const auto id = static_cast<int32_t>(msg.wParam);
        const int32_t result = receiver->UpdateEventStatus(id, &guid, &status, &reportTime);
        std::lock_guard lock(mutex_);
        if (result != 0) {
          ++fetchFailures_;
        } else {
          statuses_[id].push_back(status);
          guids_[id].push_back(guid);
        }
        break;
      }
      default:
        break;
    }
  }

 private:
  std::vector<HostEvent> events_;
  std::map<int32_t, std::vector<uint8_t>> statuses_;
  std::map<int32_t, std::vector<TGUID>> guids_;
  int fetchFailures_ = 0;
  TOutputDevice_Parameters output_{};
};

struct ReceiverEventConfig {
  int32_t id;
  const char* code;
  bool reportable;
};

class AlarmRoadEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    receiver_ = hvnet_test::InitReceiver(host_, u"road-pass");
    ASSERT_NE(receiver_, nullptr);
    TSecurityProfileEx profile{};
    profile.ProfileID = 1;
    profile.PollingInterval = 30;
    profile.PollingRetries = 2;
    profile.PollingRetryTimeout = 10;
    profile.SupervisionTimeOut = 90;
    profile.EventTimeOut = 15;
    profile.EventRetries = 4;
    receiver_->ConfigureSecurityProfileEx(&profile);
    // The receiver events as the host configures them at start: the output device's
    // trouble and restore reach only the host unless a test wants them reported.
    Configure({{3, "354", false}, {4, "354", false}, {5, "350", true}, {6, "350", true},
               {16, "350", true}, {17, "350", true}});

    wanPort_ = hvnet_test::StartLoopbackWAN(*receiver_, host_);
    ASSERT_NE(wanPort_, 0);
  }
  void TearDown() override { FreeHVNET(); }

  void Configure(const std::vector<ReceiverEventConfig>& table) {
    for (const auto& entry : table) {
      TReceiverEventStruct record{};
      record.ID = entry.id;
      std::memcpy(record.event_code, entry.code, 3);
      record.Reportable = entry.reportable ? 1 : 0;
      receiver_->ConfigureReceiverEvent(&record);
    }
  }

  // The output device on a TCP port; the automation software connects to it. With link
  // tests on, the output test timer expires only when a test brings it forward.
  void StartOutput(peers::AutomationSim& automation, TReportingProtocol protocol,
                   uint32_t waitForAck = 5, bool linkTests = false, bool ackNack = true) {
    TOutputDevice_Parameters p{};
    p.Enabled = 1;
    p.OutputType = totIP;
    p.IPParams.IPPort = hvnet_test::FreeTcpPort();
    const uint8_t loopback[4] = {127, 0, 0, 1};
    std::memcpy(p.IPParams.IPAddress, loopback, 4);
    p.AutomationParams.ProtocolID = protocol;
    p.AutomationParams.ReceiverNo = 1;
    p.AutomationParams.LineNo = 1;
    p.AutomationParams.OutputHeaderID = kHeader;
    p.AutomationParams.OutputTrailerID = kTrailer;
    p.AutomationParams.OutputAckNack = ackNack ? 1 : 0;
    p.AutomationParams.WaitForACK = waitForAck;
    p.AutomationParams.OutputTestMessage = linkTests ? 1 : 0;
    p.AutomationParams.TestMsgDelay = 200;
    std::memcpy(p.AutomationParams.MonitoringAccountNo, "9876", 4);
    if (linkTests) {
      receiver_->fSMThread->SetOutputTestDueTime(-2'000'000'000);
      receiver_->fSMThread->OutputTestMessageEvent.Set(-2'000'000'000);
    }
    host_.SetOutputParameters(p);
    outputPort_ = p.IPParams.IPPort;
    receiver_->ConfigureOutputDevice(&p);
    const auto listening = host_.WaitFor(WM_OutputListening);
    ASSERT_TRUE(listening);
    ASSERT_EQ(listening->lParam, 0);
    Connect(automation);
  }

  void Connect(peers::AutomationSim& automation) {
    std::string error;
    ASSERT_TRUE(automation.ConnectTcp("127.0.0.1", outputPort_, &error)) << error;
    ASSERT_TRUE(host_.WaitFor(WM_OutputConnected));
  }

  // A panel that registered, took its profile update and linked.
  std::unique_ptr<peers::IpModuleSim> RegisteredPanel(uint8_t macLast = 0x30,
                                                      std::array<uint8_t, 4> accountNo = {
                                                          0x12, 0x34, 0x56, 0x78}) {
    peers::IpModuleSimOptions options;
    options.password = "road-pass";
    options.mac[5] = macLast;
    options.accountNo = accountNo;
    options.panelSerialNo[3] = macLast;
    auto panel = std::make_unique<peers::IpModuleSim>(options);
    std::string error;
    EXPECT_TRUE(panel->Open("127.0.0.1", wanPort_, &error)) << error;
    EXPECT_TRUE(panel->Register(5s, &error)) << error;
    const auto registered = host_.WaitFor(WM_AccountRegistration);
    EXPECT_TRUE(registered);
    if (registered) accountId_ = static_cast<int32_t>(registered->wParam);
    auto link = panel->Link(5s, &error);
    EXPECT_TRUE(link) << error;
    if (link) {
      EXPECT_EQ(link->subCommand, ipr::kSubProfileUpdate);
    }
    return panel;
  }

  // A report ACKed by the receiver.
  void Report(peers::IpModuleSim& panel, uint16_t sequence,
              const std::vector<uint8_t>& raw = kBurglary) {
    std::string error;
    const auto reply = peers::ReportEvent(panel, sequence, 0, raw, 5s, &error);
    ASSERT_TRUE(reply) << error;
    EXPECT_EQ(reply->command, ipr::kCommandReport);
    EXPECT_EQ(reply->subCommand, ipr::kSubAck);
  }

  // The id of the n-th (0-based) new panel event, once the host fetched it.
  int32_t PanelEventId(size_t n) {
    std::optional<int32_t> id;
    host_.WaitUntil([&] {
      size_t seen = 0;
      for (const auto& e : host_.EventsLocked())
        if (!e.record.InternalEvent.ReceiverInternalEvent && seen++ == n) {
          id = e.id;
          return true;
        }
      return false;
    });
    return id.value_or(-1);
  }

  bool WaitForStatuses(int32_t id, const std::vector<uint8_t>& expected) {
    const bool done = host_.WaitUntil([&] { return host_.StatusesLocked(id).size() >= expected.size(); });
    EXPECT_EQ(host_.Statuses(id), expected) << "event " << id;
    return done;
  }

  // Receiver events of the registered account (supervision), in arrival order.
  std::vector<HostEvent> AccountEvents() {
    std::vector<HostEvent> out;
    for (const auto& e : host_.ReceiverEvents())
      if (e.record.InternalEvent.AccountID == accountId_) out.push_back(e);
    return out;
  }
  // The same count, under the host's lock.
  size_t CountAccountEvents() {
    size_t count = 0;
    for (const auto& e : host_.EventsLocked())
      count += e.record.InternalEvent.ReceiverInternalEvent &&
               e.record.InternalEvent.AccountID == accountId_;
    return count;
  }

  hvnet_test::AccountKeyFile keyFile_;
  HostThread host_;
  TNRX840* receiver_ = nullptr;
  uint16_t wanPort_ = 0;
  uint16_t outputPort_ = 0;
  int32_t accountId_ = 0;
};

// ---------------------------------------------------------------------------------------

struct FormatCase {
  TReportingProtocol protocol;
  std::vector<uint8_t> message;
};

class AlarmRoadFormats : public AlarmRoadEndToEnd,
                         public ::testing::WithParamInterface<FormatCase> {};

TEST_P(AlarmRoadFormats, AReportReachesTheHostAndTheAutomationSoftware) {
  peers::AutomationSim automation({kTrailer});
  StartOutput(automation, GetParam().protocol);
  auto panel = RegisteredPanel();

  // The panel's report is ACKed with the event echoed: raw event as long as the body.
  std::string error;
  const auto reply = peers::ReportEvent(*panel, 1, 0, kBurglary, 5s, &error);
  ASSERT_TRUE(reply) << error;
  EXPECT_EQ(reply->subCommand, ipr::kSubAck);
  std::vector<uint8_t> echoed = {1, 0, 0, 0};
  echoed.insert(echoed.end(), kBurglary.begin(), kBurglary.end());
  echoed.insert(echoed.end(), 8, 0);
  ASSERT_EQ(reply->body.size(), 4 + echoed.size());
  EXPECT_EQ(std::vector<uint8_t>(reply->body.begin() + 4, reply->body.end()), echoed);

  // The host is told (1129) and fetches the event.
  const int32_t id = PanelEventId(0);
  ASSERT_GT(id, 0);
  const HostEvent event = host_.PanelEvents().front();
  EXPECT_EQ(event.message, WM_NewEvent);
  EXPECT_EQ(event.postedStatus, tesWaitingForACK);
  EXPECT_EQ(event.record.ReportingStatus, tesWaitingForACK);
  EXPECT_EQ(+event.record.ReportingEvent.EventSequence, 1);
  EXPECT_EQ(+event.record.ReportingEvent.FormatID, 0);
  EXPECT_EQ(std::memcmp(event.record.ReportingEvent.RawEvent, kBurglary.data(), 8), 0);
  EXPECT_EQ(std::memcmp(event.record.ReportingEvent.MACAddress, panel->Options().mac.data(), 6), 0);
  EXPECT_EQ(+event.record.InternalEvent.AccountID, accountId_);

  // The automation software receives the formatted message and ACKs it; the host sees
  // the send and the ACK.
  ASSERT_TRUE(automation.WaitForMessages(1, kLimit));
  EXPECT_EQ(automation.Messages().front(), GetParam().message);
  WaitForStatuses(id, {tesReportedWaitingForACK, tesACKed});
  EXPECT_EQ(host_.FetchFailures(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachFormat, AlarmRoadFormats,
    ::testing::Values(
        FormatCase{tdpADEMCO685,
                   {0x0A, 0x31, 0x31, 0x20, 0x33, 0x35, 0x37, 0x39, 0x20, 0x31, 0x38, 0x20, 0x45,
                    0x31, 0x33, 0x30, 0x20, 0x30, 0x31, 0x20, 0x43, 0x30, 0x31, 0x36, 0x20, 0x14}},
        FormatCase{tdpRadionix6500,
                   {0x0A, 0x61, 0x30, 0x31, 0x31, 0x20, 0x33, 0x35, 0x37, 0x39, 0x31,
                    0x38, 0x31, 0x31, 0x33, 0x30, 0x30, 0x31, 0x30, 0x31, 0x36, 0x14}},
        FormatCase{tdpSurGardMLR2DG,
                   {0x0A, 0x35, 0x30, 0x31, 0x31, 0x20, 0x31, 0x38, 0x33, 0x35, 0x37,
                    0x39, 0x45, 0x31, 0x33, 0x30, 0x30, 0x31, 0x30, 0x31, 0x36, 0x14}}),
    [](const auto& info) {
      switch (info.param.protocol) {
        case tdpADEMCO685: return std::string("Ademco685");
        case tdpRadionix6500: return std::string("Radionics6500");
        default: return std::string("SurGardMLR2DG");
      }
    });

TEST_F(AlarmRoadEndToEnd, NAKsAreRetriedUpToTheLimit) {
  peers::AutomationSim automation({kTrailer});
  // Event 1: NAK, NAK, NAK (the limit is 3): dropped as NACKed. Event 2: NAK, then ACK.
  automation.Script({peers::AutomationAnswer::Nak(), peers::AutomationAnswer::Nak(),
                     peers::AutomationAnswer::Nak(), peers::AutomationAnswer::Nak(),
                     peers::AutomationAnswer::Ack()});
  StartOutput(automation, tdpADEMCO685);
  auto panel = RegisteredPanel();
  Report(*panel, 1);
  const int32_t first = PanelEventId(0);
  WaitForStatuses(first, {tesReportedWaitingForACK, tesReportedWaitingForACK,
                          tesReportedWaitingForACK, tesNACKed});
  Report(*panel, 2);
  const int32_t second = PanelEventId(1);
  WaitForStatuses(second, {tesReportedWaitingForACK, tesReportedWaitingForACK, tesACKed});
  ASSERT_TRUE(automation.WaitForMessages(5, kLimit));
  const auto messages = automation.Messages();
  for (const auto& m : messages) EXPECT_EQ(m, messages.front());
}

TEST_F(AlarmRoadEndToEnd, AnEventSentAgainAfterANAKGoesOutWithTheOutputSettingsOfThatTime) {
  // The message is made for each send: settings changed between a NAK and the retry (here
  // the receiver number) show in the retry, and nothing else of the message changes.
  peers::AutomationSim automation({kTrailer});
  automation.Script({peers::AutomationAnswer{{0x15}, 300ms}, peers::AutomationAnswer::Ack()});
  StartOutput(automation, tdpADEMCO685);
  auto panel = RegisteredPanel();
  Report(*panel, 1);
  ASSERT_TRUE(automation.WaitForMessages(1, kLimit));
  {
    std::lock_guard guard(receiver_->CS);
    receiver_->fOutputDevice->ReceiverNo = 2;
  }
  WaitForStatuses(PanelEventId(0), {tesReportedWaitingForACK, tesReportedWaitingForACK, tesACKed});
  ASSERT_TRUE(automation.WaitForMessages(2, kLimit));
  const auto messages = automation.Messages();
  ASSERT_EQ(messages.size(), 2u);
  ASSERT_GE(messages[0].size(), 2u);
  EXPECT_EQ(messages[0][1], '1');
  std::vector<uint8_t> expected = messages[0];
  expected[1] = '2';
  EXPECT_EQ(messages[1], expected);
}

TEST_F(AlarmRoadEndToEnd, EventsACKedOneByOneGoOutOnceInOrderAndAnEndedWaitSendsNothingAgain) {
  // Each ACK moves the queue on to the next event at once; after the last one the ACK wait
  // (1 s) would have ended long ago: nothing goes out again and no status changes.
  peers::AutomationSim automation({kTrailer});
  StartOutput(automation, tdpADEMCO685, 1);
  auto panel = RegisteredPanel();
  constexpr uint16_t kEvents = 12;
  for (uint16_t sequence = 1; sequence <= kEvents; ++sequence) {
    char code[16];
    std::snprintf(code, sizeof code, "3579181131%02u017", static_cast<unsigned>(sequence));
    Report(*panel, sequence, peers::ContactIdRawEvent(code));
  }
  ASSERT_TRUE(automation.WaitForMessages(kEvents, kLimit));
  // Each is sent once and ACKed once; one that waited behind another was first moved to
  // the head (tesWaitingForACK).
  const auto sentAndACKed = [](const std::vector<uint8_t>& statuses) {
    const std::vector<uint8_t> atOnce{tesReportedWaitingForACK, tesACKed};
    const std::vector<uint8_t> behind{tesWaitingForACK, tesReportedWaitingForACK, tesACKed};
    return statuses == atOnce || statuses == behind;
  };
  std::vector<int32_t> ids;
  for (size_t n = 0; n < kEvents; ++n) ids.push_back(PanelEventId(n));
  for (int32_t id : ids)
    host_.WaitUntil([&] { return host_.StatusesLocked(id).size() >= 2 && host_.StatusesLocked(id).back() == tesACKed; });
  std::this_thread::sleep_for(1500ms);
  const auto messages = automation.Messages();
  ASSERT_EQ(messages.size(), size_t{kEvents});
  for (size_t n = 0; n < kEvents; ++n) {
    char group[4];
    std::snprintf(group, sizeof group, "%02u", static_cast<unsigned>(n + 1));
    // The group of each, sent once, in the order reported.
    const std::string text(messages[n].begin(), messages[n].end());
    EXPECT_NE(text.find(std::string(" ") + group + " C017"), std::string::npos) << n << ": " << text;
  }
  for (int32_t id : ids) EXPECT_TRUE(sentAndACKed(host_.Statuses(id))) << "event " << id;
  // The road still moves after the ended wait.
  Report(*panel, kEvents + 1);
  ASSERT_TRUE(automation.WaitForMessages(kEvents + 1, kLimit));
  WaitForStatuses(PanelEventId(kEvents), {tesReportedWaitingForACK, tesACKed});
  EXPECT_EQ(automation.Messages().size(), size_t{kEvents} + 1);
  // The host hears of every byte each way once, each message's transmit before the answer
  // to it, whichever thread passed the notices on.
  size_t written = 0;
  for (const auto& message : automation.Messages()) written += message.size();
  const auto output = static_cast<uintptr_t>(receiver_->fOutputDevice->ManagerID);
  const auto counted = [&](const std::vector<platform::ThreadMessage>& received, uint32_t number) {
    size_t bytes = 0;
    for (const auto& m : received)
      if (m.message == number && m.wParam == output) bytes += static_cast<size_t>(m.lParam);
    return bytes;
  };
  EXPECT_TRUE(host_.WaitUntilReceived([&](const std::vector<platform::ThreadMessage>& received) {
    return counted(received, WM_ChannelTransmit) >= written &&
           counted(received, WM_ChannelReceive) >= size_t{kEvents} + 1;
  }));
  std::this_thread::sleep_for(100ms);
  const auto received = host_.Received();
  EXPECT_EQ(counted(received, WM_ChannelTransmit), written);
  EXPECT_EQ(counted(received, WM_ChannelReceive), size_t{kEvents} + 1);
  size_t transmits = 0, answers = 0;
  for (const auto& m : received) {
    if (m.wParam != output) continue;
    if (m.message == WM_ChannelTransmit) ++transmits;
    if (m.message == WM_ChannelReceive) {
      EXPECT_LE(++answers, transmits);
    }
  }
}

TEST_F(AlarmRoadEndToEnd, SilenceUntilTheRetryLimitParksTheHeadAndKeepsTheRestInOrder) {
  peers::AutomationSim automation({kTrailer});
  automation.Script({peers::AutomationAnswer::Silent(), peers::AutomationAnswer::Silent(),
                     peers::AutomationAnswer::Silent()});
  StartOutput(automation, tdpADEMCO685, 1);
  auto panel = RegisteredPanel();
  Report(*panel, 1);
  const int32_t head = PanelEventId(0);
  // A second event waits behind the head.
  Report(*panel, 2, peers::ContactIdRawEvent("357918113101017"));
  const int32_t behind = PanelEventId(1);

  // Three sends a second apart, then the head times out and stays; the event behind it
  // goes to the host as CMS down and keeps its place in the queue.
  WaitForStatuses(head, {tesReportedWaitingForACK, tesReportedWaitingForACK,
                         tesReportedWaitingForACK, tesACKTimedOut});
  WaitForStatuses(behind, {tesCMSDown});
  EXPECT_EQ(automation.Messages().size(), 3u);
  EXPECT_EQ(host_.PanelEvents()[1].postedStatus, tesWaitingForACK);

  // Reporting resumes with the next event: the parked head is sent first (keeping its
  // timed-out status) and ACKed, then the event that waited behind it, then the new one,
  // each once.
  Report(*panel, 3, peers::ContactIdRawEvent("357918113101018"));
  const int32_t next = PanelEventId(2);
  WaitForStatuses(head, {tesReportedWaitingForACK, tesReportedWaitingForACK,
                         tesReportedWaitingForACK, tesACKTimedOut, tesACKTimedOut, tesACKed});
  WaitForStatuses(behind, {tesCMSDown, tesWaitingForACK, tesReportedWaitingForACK, tesACKed});
  WaitForStatuses(next, {tesWaitingForACK, tesReportedWaitingForACK, tesACKed});
  ASSERT_TRUE(automation.WaitForMessages(6, kLimit));
  const auto messages = automation.Messages();
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[3], messages[0]);
  const auto carries = [](const std::vector<uint8_t>& m, const std::string& text) {
    return std::string(m.begin(), m.end()).find(text) != std::string::npos;
  };
  EXPECT_TRUE(carries(messages[4], "017")) << "the event that waited goes before the new one";
  EXPECT_TRUE(carries(messages[5], "018"));
  // The output trouble reached the host as a receiver event (not reportable here).
  bool trouble = false;
  for (const auto& e : host_.ReceiverEvents())
    if (e.record.InternalEvent.TroubleID == 3 && e.record.ReportingStatus == tesNotReportable)
      trouble = true;
  EXPECT_TRUE(trouble);
}

// The output test timer expires now: the link test goes out unless an event waits for its
// answer.
void ExpireOutputTestTimer(TNRX840& receiver) {
  receiver.fSMThread->OutputTestMessageEvent.Set(-10'000);
}

bool IsLinkTest(const std::vector<uint8_t>& message) {
  // Ademco 685: header, "00 OKAY @", trailer.
  const std::vector<uint8_t> test = {kHeader, '0', '0', ' ', 'O', 'K', 'A', 'Y', ' ', '@', kTrailer};
  return message == test;
}

TEST_F(AlarmRoadEndToEnd, TheAnswerToALinkTestAcknowledgesNoParkedHead) {
  // The head goes unanswered until its retries are used up and it parks; the link test
  // that follows is ACKed. That ACK is the link test's: the alarm is sent again, and only
  // its own ACK takes it out of the queue.
  peers::AutomationSim automation({kTrailer});
  automation.Script({peers::AutomationAnswer::Silent(), peers::AutomationAnswer::Silent(),
                     peers::AutomationAnswer::Silent()});
  StartOutput(automation, tdpADEMCO685, 1, true);
  auto panel = RegisteredPanel();
  Report(*panel, 1);
  const int32_t head = PanelEventId(0);
  WaitForStatuses(head, {tesReportedWaitingForACK, tesReportedWaitingForACK,
                         tesReportedWaitingForACK, tesACKTimedOut});
  ASSERT_EQ(automation.Messages().size(), 3u);

  ExpireOutputTestTimer(*receiver_);
  ASSERT_TRUE(automation.WaitForMessages(5, kLimit));
  const auto messages = automation.Messages();
  EXPECT_TRUE(IsLinkTest(messages[3]));
  EXPECT_EQ(messages[4], messages[0]);  // the alarm again, after the link test's ACK
  WaitForStatuses(head, {tesReportedWaitingForACK, tesReportedWaitingForACK,
                         tesReportedWaitingForACK, tesACKTimedOut, tesACKTimedOut, tesACKed});
  std::lock_guard guard(receiver_->CS);
  EXPECT_EQ(receiver_->fEvents.GetCount(), 0);
}

TEST_F(AlarmRoadEndToEnd, NoLinkTestGoesOutWhileAnEventWaitsForItsAnswer) {
  // The automation software keeps silent on the alarm; the output test timer expires
  // meanwhile. A link test now would be ACKed and that ACK taken for the alarm's; the
  // alarm is sent again instead when its ACK wait ends, and ACKed.
  peers::AutomationSim automation({kTrailer});
  automation.Script({peers::AutomationAnswer::Silent()});
  StartOutput(automation, tdpADEMCO685, 2, true);
  auto panel = RegisteredPanel();
  Report(*panel, 1);
  const int32_t head = PanelEventId(0);
  ASSERT_TRUE(automation.WaitForMessages(1, kLimit));

  ExpireOutputTestTimer(*receiver_);
  WaitForStatuses(head, {tesReportedWaitingForACK, tesReportedWaitingForACK, tesACKed});
  const auto messages = automation.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], messages[0]);
}

TEST_F(AlarmRoadEndToEnd, ADroppedAutomationLinkSendsTheHeadAgainWhenItIsBack) {
  // The output trouble and its restore go to the automation software too: the restore
  // is what resumes reporting once the link is back.
  auto automation = std::make_unique<peers::AutomationSim>(peers::AutomationSimOptions{kTrailer});
  automation->Script({peers::AutomationAnswer::Silent()});
  StartOutput(*automation, tdpADEMCO685, 1);
  Configure({{3, "354", true}, {4, "354", true}});
  auto panel = RegisteredPanel();
  Report(*panel, 1);
  const int32_t head = PanelEventId(0);
  ASSERT_TRUE(automation->WaitForMessages(1, kLimit));
  const auto sent = automation->Messages().front();

  // The automation software goes away before answering.
  automation->Close();
  ASSERT_TRUE(host_.WaitFor(WM_OutputSocketClosed));
  // Its ACK wait ends; the retry cannot be sent: CMS down.
  WaitForStatuses(head, {tesReportedWaitingForACK, tesCMSDown});
  // A report while the link is down is taken and waits.
  Report(*panel, 2, peers::ContactIdRawEvent("357918113101017"));
  const int32_t waiting = PanelEventId(1);
  EXPECT_EQ(host_.PanelEvents()[1].postedStatus, tesCMSDown);

  // The link is back: the restore event resumes reporting and the head goes first.
  ASSERT_TRUE(host_.WaitFor(WM_OutputListening));
  peers::AutomationSim again({kTrailer});
  Connect(again);
  WaitForStatuses(head, {tesReportedWaitingForACK, tesCMSDown, tesReportedWaitingForACK, tesACKed});
  ASSERT_TRUE(again.WaitForMessages(1, kLimit));
  EXPECT_EQ(again.Messages().front(), sent);
  host_.WaitUntil([&] { return !host_.StatusesLocked(waiting).empty() &&
                               host_.StatusesLocked(waiting).back() == tesACKed; });
  EXPECT_EQ(host_.Statuses(waiting).back(), tesACKed);
  // The trouble (3) and the restore (4) reached the host and the automation software.
  ASSERT_TRUE(again.WaitForMessages(4, kLimit));
  std::vector<int32_t> troubles;
  for (const auto& e : host_.ReceiverEvents()) troubles.push_back(+e.record.InternalEvent.TroubleID);
  EXPECT_NE(std::find(troubles.begin(), troubles.end(), 3), troubles.end());
  EXPECT_NE(std::find(troubles.begin(), troubles.end(), 4), troubles.end());
}

TEST_F(AlarmRoadEndToEnd, AReinsertedEventIsReportedAgainUnderItsGUIDWithANewId) {
  peers::AutomationSim automation({kTrailer});
  StartOutput(automation, tdpADEMCO685);
  auto panel = RegisteredPanel();
  Report(*panel, 1);
  const int32_t first = PanelEventId(0);
  WaitForStatuses(first, {tesReportedWaitingForACK, tesACKed});
  const HostEvent fetched = host_.PanelEvents().front();

  // The host inserts its record again (as it does for events that went out while the
  // link was down): the event is queued under a new id with its GUID, reported as a
  // status change, and reaches the automation software again.
  receiver_->ReinsertEvent(&fetched.record);
  std::optional<int32_t> again;
  ASSERT_TRUE(host_.WaitUntilReceived([&](const std::vector<platform::ThreadMessage>& received) {
    for (const auto& m : received)
      if (m.message == WM_EventStatusChanged && static_cast<int32_t>(m.wParam) > first) {
        again = static_cast<int32_t>(m.wParam);
        return true;
      }
    return false;
  }));
  WaitForStatuses(*again, {tesWaitingForACK, tesReportedWaitingForACK, tesACKed});
  for (const TGUID& guid : host_.Guids(*again))
    EXPECT_EQ(std::memcmp(&guid, &fetched.record.InternalEvent.EventGUID, sizeof guid), 0);
  ASSERT_TRUE(automation.WaitForMessages(2, kLimit));
  EXPECT_EQ(automation.Messages()[1], automation.Messages()[0]);
  EXPECT_EQ(host_.FetchFailures(), 0);
}

TEST_F(AlarmRoadEndToEnd, ARepeatedSequenceNumberIsAnsweredButTakenOnce) {
  peers::AutomationSim automation({kTrailer});
  StartOutput(automation, tdpADEMCO685);
  auto panel = RegisteredPanel();
  Report(*panel, 5);
  Report(*panel, 5);  // the panel missed the ACK and repeats
  Report(*panel, 6, peers::ContactIdRawEvent("357918113101017"));
  const int32_t sixth = PanelEventId(1);
  ASSERT_TRUE(host_.WaitUntil([&] {
    const auto& statuses = host_.StatusesLocked(sixth);
    return !statuses.empty() && statuses.back() == tesACKed;
  }));
  const auto events = host_.PanelEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(+events[0].record.ReportingEvent.EventSequence, 5);
  EXPECT_EQ(+events[1].record.ReportingEvent.EventSequence, 6);
  EXPECT_EQ(automation.Messages().size(), 2u);
}

TEST_F(AlarmRoadEndToEnd, ASilentAccountIsLostAndRestoredWhenItLinksAgain) {
  // A short supervision profile.
  TSecurityProfileEx profile{};
  profile.ProfileID = 1;
  profile.PollingInterval = 1;
  profile.SupervisionTimeOut = 1;
  receiver_->ConfigureSecurityProfileEx(&profile);
  peers::AutomationSim automation({kTrailer});
  StartOutput(automation, tdpADEMCO685);
  auto panel = RegisteredPanel();
  std::string error;
  ASSERT_TRUE(panel->Link(5s, &error)) << error;
  ASSERT_TRUE(host_.WaitFor(WM_AccountLink));

  // The local clock says the last poll was a day ago (a clock step): the account is not
  // lost, silence counts on the monotonic clock.
  {
    std::lock_guard guard(receiver_->CS);
    TNXIPRAccount* account = receiver_->fAccounts.GetTNXIPRAccount(accountId_);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->fSupervisionTime, 1u);
    account->fLastPoolingTime -= 1.0;
    receiver_->MonitorAccounts();
    EXPECT_EQ(account->fMonitoringStatus, kMonitoringAlive);
  }
  EXPECT_TRUE(AccountEvents().empty());

  // 16 s of silence pass on the supervision clock; passes come every 20 ms.
  receiver_->fSupervisionClockShift += 16'000;
  receiver_->fMonitoringThread->SetPassDueTime(-200'000);
  ASSERT_TRUE(host_.WaitUntil([&] { return CountAccountEvents() >= 2; }));
  receiver_->fMonitoringThread->SetPassDueTime(-150'000'000);
  auto troubles = AccountEvents();
  ASSERT_EQ(troubles.size(), 2u);
  EXPECT_EQ(+troubles[0].record.InternalEvent.TroubleID, 17);  // the account lost
  EXPECT_EQ(+troubles[1].record.InternalEvent.TroubleID, 6);   // every account of its number
  for (const auto& e : troubles) {
    EXPECT_EQ(+e.record.InternalEvent.AccountID, accountId_);
    EXPECT_EQ(std::memcmp(e.record.ReportingEvent.MACAddress, panel->Options().mac.data(), 6), 0);
    // Contact ID of the account number (1234), code 350 as configured, new event.
    EXPECT_EQ(e.record.ReportingEvent.RawEvent[0], 0x12);
    EXPECT_EQ(e.record.ReportingEvent.RawEvent[1], 0x34);
    EXPECT_EQ(e.record.ReportingEvent.RawEvent[3], 0x13);
  }

  // It links again: restored, first the account number (5), then the account (16).
  ASSERT_TRUE(panel->Link(5s, &error)) << error;
  ASSERT_TRUE(host_.WaitUntil([&] { return CountAccountEvents() >= 4; }));
  troubles = AccountEvents();
  EXPECT_EQ(+troubles[2].record.InternalEvent.TroubleID, 5);
  EXPECT_EQ(+troubles[3].record.InternalEvent.TroubleID, 16);
  EXPECT_EQ(troubles[3].record.ReportingEvent.RawEvent[3], 0x33);  // a restore
  // All four reached the automation software.
  ASSERT_TRUE(automation.WaitForMessages(4, kLimit));
  EXPECT_EQ(automation.Messages()[0][12], 'E');
  EXPECT_EQ(automation.Messages()[3][12], 'R');
}

TEST_F(AlarmRoadEndToEnd, TheUpdateExchangeHandsOutTheProfileAndClearsTheFlag) {
  auto panel = RegisteredPanel();  // its first link announced the profile update
  std::string error;
  const auto info = peers::RequestUpdate(*panel, 5s, &error);
  ASSERT_TRUE(info) << error;
  const auto read = peers::ReadUpdateInformation(*info);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->linkTime, 30u);
  EXPECT_EQ(read->linkRetries, 2);
  EXPECT_EQ(read->linkDelay, 10);
  EXPECT_EQ(read->eventRetries, 4);
  EXPECT_EQ(read->eventDelay, 15);
  EXPECT_EQ(read->profileId, std::optional<uint8_t>(1));
  auto updated = host_.WaitFor(WM_AccountUpdate);
  ASSERT_TRUE(updated);
  EXPECT_EQ(static_cast<int32_t>(updated->wParam), accountId_);
  EXPECT_EQ(updated->lParam, 0);

  const auto complete = peers::CompleteUpdate(*panel, 5s, &error);
  ASSERT_TRUE(complete) << error;
  EXPECT_EQ(complete->subCommand, ipr::kSubUpdateAck);
  updated = host_.WaitFor(WM_AccountUpdate);
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->lParam, ipr::S_UPDATE_ACK);

  // A changed profile flags the account again: the next link carries the update.
  TSecurityProfileEx profile{};
  profile.ProfileID = 1;
  profile.PollingInterval = 45;
  profile.SupervisionTimeOut = 120;
  receiver_->ConfigureSecurityProfileEx(&profile);
  auto link = panel->Link(5s, &error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(link->subCommand, ipr::kSubProfileUpdate);
  const auto again = peers::RequestUpdate(*panel, 5s, &error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(peers::ReadUpdateInformation(*again)->linkTime, 45u);
}

// ---------------------------------------------------------------------------------------
// Without ACKs every event goes to the library as it comes. While the automation software
// reads nothing the link backs up; once it reads again every event arrives, once and in
// order.
TEST_F(AlarmRoadEndToEnd, WithoutAcksTheHostHearsOfEachEventBeforeItsStatusFromItsCopies) {
  // Each report's new event and its status after the send reach the host from one step of
  // the state-machine thread: the event's notice first, each fetched from its own copy.
  peers::AutomationSim automation({kTrailer});
  StartOutput(automation, tdpADEMCO685, 5, false, /*ackNack=*/false);
  auto panel = RegisteredPanel();
  constexpr uint16_t kEvents = 16;
  for (uint16_t sequence = 1; sequence <= kEvents; ++sequence) Report(*panel, sequence);
  ASSERT_TRUE(automation.WaitForMessages(kEvents, kLimit));
  std::vector<int32_t> ids;
  for (size_t n = 0; n < kEvents; ++n) ids.push_back(PanelEventId(n));
  for (int32_t id : ids) WaitForStatuses(id, {tesReported});
  for (const HostEvent& e : host_.PanelEvents()) {
    EXPECT_EQ(e.postedStatus, tesQueued) << "event " << e.id;
    EXPECT_EQ(e.record.ReportingStatus, tesQueued) << "event " << e.id;
  }
  const auto received = host_.Received();
  for (int32_t id : ids) {
    const auto notice = [&](uint32_t number) {
      return std::find_if(received.begin(), received.end(), [&](const platform::ThreadMessage& m) {
               return m.message == number && static_cast<int32_t>(m.wParam) == id;
             }) - received.begin();
    };
    EXPECT_LT(notice(WM_NewEvent), notice(WM_EventStatusChanged)) << "event " << id;
  }
  EXPECT_EQ(host_.FetchFailures(), 0);
}

TEST_F(AlarmRoadEndToEnd, WithoutAcksEventsBackedUpWhileTheAutomationSoftwareReadsNothingArriveWhole) {
  std::mutex mutex;
  std::condition_variable changed;
  bool reading = false;
  peers::AutomationSimOptions options;
  options.receive_buffer = 4096;
  options.on_message = [&](const std::vector<uint8_t>&) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return reading; });
  };
  peers::AutomationSim automation(options);
  StartOutput(automation, tdpADEMCO685, 5, false, /*ackNack=*/false);
  const std::vector<uint8_t> accountNo = {0x12, 0x34, 0x56, 0x78};
  {
    std::lock_guard guard(receiver_->CS);
    auto* account = new TNXIPRAccount;
    account->fAccountId = 77;
    account->fMACAddress = {0x0A, 0, 0, 0, 0, 77};
    account->fAccountNo = accountNo;
    receiver_->fAccounts.Add(account);
  }
  // More than the link's buffers and the library's writes hold together.
  constexpr int32_t kEvents = 40000;
  for (int32_t i = 0; i < kEvents; ++i)
    ASSERT_EQ(receiver_->InsertAccountInternalEvent(77, accountNo, i % 2 == 0 ? 17 : 16), 0);
  {
    std::lock_guard lock(mutex);
    reading = true;
  }
  changed.notify_all();
  // A sanitizer build takes a while for so many.
  EXPECT_TRUE(automation.WaitForMessages(kEvents, 6 * kLimit));
  const auto messages = automation.Messages();
  ASSERT_EQ(messages.size(), static_cast<size_t>(kEvents));
  // Alternating troubles and restores, none lost or doubled in between.
  for (size_t i = 1; i < messages.size(); ++i)
    ASSERT_NE(messages[i], messages[i - 1]) << "message " << i;
}

// Thousands of accounts lost in one supervision pass: the pass hands on the events of the
// first few, the state-machine thread those of the others in batches. Every one reaches
// the host and the automation software once, each account's own events in their order,
// also when the account restores or leaves the list, or the automation link goes down,
// while its loss is still pending.

class MassLoss : public AlarmRoadEndToEnd {
 protected:
  static constexpr int32_t kLost = 2000;

  void SetUp() override {
    AlarmRoadEndToEnd::SetUp();
    StartOutput(automation_, tdpADEMCO685);
    receiver_->fSupervisionClockShift += 1'000'000;
    // Silent accounts, each the only one of its number (17 and 6 for each).
    std::lock_guard guard(receiver_->CS);
    for (int32_t i = 0; i < kLost; ++i) {
      auto* account = new TNXIPRAccount;
      const int32_t id = 100 + i;
      account->fAccountId = id;
      account->fMACAddress = {0x0A, 0, 0, 0, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
      account->fAccountNo = {0x12, 0x34, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
      account->fLastPollingTick = receiver_->SupervisionClock() - 200'000;
      receiver_->fAccounts.Add(account);
      lost_.push_back(account);
      ids_.push_back(id);
    }
  }

  // Waits until the host has fetched `count` receiver events of accounts and the output
  // queue is empty; those events by account, each acknowledged exactly once.
  std::map<int32_t, std::vector<int32_t>> AllHandedOn(size_t count) {
    EXPECT_TRUE(host_.WaitUntil([&] {
      size_t seen = 0;
      for (const auto& e : host_.EventsLocked())
        seen += e.record.InternalEvent.ReceiverInternalEvent != 0 && e.record.InternalEvent.AccountID != 0;
      std::lock_guard guard(receiver_->CS);
      return seen >= count && receiver_->fEvents.GetCount() == 0;
    }));
    EXPECT_EQ(receiver_->PendingLossCount(), 0u);
    EXPECT_EQ(host_.FetchFailures(), 0);
    std::map<int32_t, std::vector<int32_t>> byAccount;
    for (const auto& e : host_.ReceiverEvents()) {
      // Copied out of the packed record before a reference binds to them.
      const int32_t accountId = e.record.InternalEvent.AccountID;
      const int32_t troubleId = e.record.InternalEvent.TroubleID;
      if (accountId == 0) continue;  // the output device's own
      byAccount[accountId].push_back(troubleId);
      const std::vector<uint8_t> statuses = host_.Statuses(e.id);
      EXPECT_EQ(std::count(statuses.begin(), statuses.end(), tesACKed), 1) << "event " << e.id;
    }
    return byAccount;
  }

  peers::AutomationSim automation_;
  std::vector<TNXIPRAccount*> lost_;
  std::vector<int32_t> ids_;
};

TEST_F(MassLoss, EveryEventOfAPassReachesHostAndAutomationOnceInTheOrderFound) {
  const TSupervisionPassFigures figures = RunSupervisionPass(*receiver_);
  EXPECT_EQ(figures.Lost, kLost);
  EXPECT_EQ(figures.Pending, kLost - TSupervisionSlicing{}.HandedOnInPass);
  auto byAccount = AllHandedOn(2 * kLost);
  for (int32_t id : ids_) EXPECT_EQ(byAccount[id], (std::vector<int32_t>{17, 6})) << id;
  std::vector<int32_t> order;  // the accounts in the order of their 17
  for (const auto& e : host_.ReceiverEvents())
    if (e.record.InternalEvent.TroubleID == 17) order.push_back(+e.record.InternalEvent.AccountID);
  EXPECT_EQ(order, ids_);
  EXPECT_TRUE(automation_.WaitForMessages(2 * kLost, kLimit));
  EXPECT_EQ(automation_.Messages().size(), static_cast<size_t>(2 * kLost));
}

TEST_F(MassLoss, AnAccountThatRestoresOrLeavesWhileItsLossIsPendingKeepsItsOrder) {
  TNXIPRAccount* restored = lost_.back();
  const int32_t restoredId = restored->fAccountId;
  const int32_t leftId = lost_[kLost - 2]->fAccountId;
  {
    // While the test holds the lock the state-machine thread hands nothing on: the last two
    // losses are still pending when one account restores and the other leaves.
    std::lock_guard guard(receiver_->CS);
    RunSupervisionPass(*receiver_);
    ASSERT_NE(restored->fPendingLossTicket, 0u);
    // As its link request would: alive and heard from now, so that the supervision passes
    // the driver runs meanwhile find it silent no longer.
    restored->fMonitoringStatus = kMonitoringAlive;
    restored->fLastPollingTick = receiver_->SupervisionClock();
    EXPECT_EQ(receiver_->InsertAccountInternalEvent(restoredId, restored->fAccountNo, 16), 0);
    EXPECT_EQ(restored->fPendingLossTicket, 0u);
    receiver_->fAccounts.Remove(lost_[kLost - 2]);
  }
  auto byAccount = AllHandedOn(2 * kLost + 1);
  // Its loss first, then its restore, long before the others' turn came.
  EXPECT_EQ(byAccount[restoredId], (std::vector<int32_t>{17, 6, 16}));
  EXPECT_EQ(byAccount[leftId], (std::vector<int32_t>{17, 6}));
  EXPECT_TRUE(automation_.WaitForMessages(2 * kLost + 1, kLimit));
  EXPECT_EQ(automation_.Messages().size(), static_cast<size_t>(2 * kLost + 1));
}

TEST_F(MassLoss, PendingLossesOutliveTheAutomationLinkGoingDown) {
  const size_t before = automation_.Messages().size();
  {
    std::lock_guard guard(receiver_->CS);
    RunSupervisionPass(*receiver_);
    automation_.Close();  // while the losses are pending
  }
  // The host configures the device again when its socket closes; the automation software
  // connects anew and gets what it has not acknowledged.
  const size_t first = automation_.Messages().size() - before;
  peers::AutomationSim again;
  ASSERT_TRUE(host_.WaitFor(WM_OutputListening, [](intptr_t result) { return result == 0; }));
  Connect(again);
  auto byAccount = AllHandedOn(2 * kLost);
  for (int32_t id : ids_) EXPECT_EQ(byAccount[id], (std::vector<int32_t>{17, 6})) << id;
  // The one that went out as the link closed, unanswered, went out again.
  const size_t messages = first + again.Messages().size();
  EXPECT_GE(messages, static_cast<size_t>(2 * kLost));
  EXPECT_LE(messages, static_cast<size_t>(2 * kLost + 1));
}

}  // namespace alarm_road_e2e_test
