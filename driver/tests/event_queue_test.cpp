// The event queue, event reports, updates and supervision with the driver's handlers fed
// directly: frames through the frame handler, an output device whose messages are
// captured instead of sent, and the host's messages posted to the test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "driver/event_queue.h"
#include "driver/event_reporting.h"
#include "driver/nrx840.h"
#include "driver/supervision.h"
#include "driver/testing/driver_support.h"
#include "driver/tests/reporting_fixture.h"
#include "netmsg/reporting_messages.h"
#include "tools/peers/ip_module_reports.h"

namespace event_queue_test {

using hvnet_test::ReportingFixture;

constexpr uint32_t kOutputManager = 7002;
const std::vector<uint8_t> kCID = {0x35, 0x79, 0x18, 0x11, 0x3A, 0xA1, 0xA1, 0x6E};

class EventQueue : public ReportingFixture {
 protected:
  void SetUp() override {
    ReportingFixture::SetUp();
    options_.mac = {0x00, 0x1B, 0x9D, 0x00, 0x00, 0x01};
    sim_ = std::make_unique<peers::IpModuleSim>(options_);
    key_.assign(32, 'K');
    account_ = AddAccount(options_.mac, {0x12, 0x34, 0x00, 0x00});
  }

  TNXIPRAccount* AddAccount(std::array<uint8_t, 6> mac, std::vector<uint8_t> accountNo) {
    auto* account = new TNXIPRAccount;
    account->fAccountId = receiver_->fAccounts.GetCount() + 1;
    account->fMACAddress.assign(mac.begin(), mac.end());
    account->fAccountNo = std::move(accountNo);
    account->fAccountKey = key_;
    account->fRegistrationType = tartIP;
    receiver_->fAccounts.Add(account);
    return account;
  }

  // An output device that takes every message (captured) and is up.
  TOutputDevice* AddOutputDevice(bool ackNack, bool connected = true) {
    std::lock_guard guard(receiver_->CS);
    auto device = std::make_unique<TIPOutputDevice>();
    device->ManagerID = static_cast<int32_t>(kOutputManager);
    device->Enabled = true;
    device->Connected = connected;
    device->SetProtocol(tdpADEMCO685);
    device->OutputHeaderID = 0x0A;
    device->OutputTrailerID = 0x14;
    device->ReceiverNo = device->LineNo = 1;
    device->OutputAckNack = ackNack;
    device->WaitForACK = 60;
    device->SetMonitoringAccountNo(reinterpret_cast<const uint8_t*>("9876"), 4);
    receiver_->fOutputDevice = std::move(device);
    return receiver_->fOutputDevice.get();
  }

  void ConfigureReceiverEvent(int32_t id, const char* code, bool reportable) {
    TReceiverEventStruct record{};
    record.ID = id;
    std::memcpy(record.event_code, code, 3);
    record.Reportable = reportable;
    receiver_->ConfigureReceiverEvent(&record);
  }

  // Messages sent to the output device so far.
  std::vector<std::vector<uint8_t>> TakeOutput() {
    std::vector<std::vector<uint8_t>> out;
    auto& pushed = Pushed();
    for (auto it = pushed.begin(); it != pushed.end();) {
      if (it->first != kOutputManager) {
        ++it;
        continue;
      }
      netmsg::TNXMemoryStream bytes;
      bytes.Assign(it->second);
      std::unique_ptr<netmsg::TNXCustomMessage> msg;
      if (netmsg::StreamToMessage(msg, &bytes) >= 0)
        if (auto* raw = dynamic_cast<netmsg::TNXPID0011_RawMessage*>(msg.get())) {
          EXPECT_EQ(raw->Tag, kTagOutputEvent);
          out.push_back(raw->Data.Bytes());
        }
      it = pushed.erase(it);
    }
    return out;
  }

  std::optional<peers::IpModuleReply> ReportEvent(uint16_t sequence,
                                                  const std::vector<uint8_t>& raw = kCID,
                                                  int32_t* result = nullptr) {
    return Exchange(*sim_, 1, 0, peers::EventReportBody(sim_->Echo(), sequence, 0, raw), 2, key_,
                    result);
  }

  // Host messages of one number.
  static std::vector<platform::ThreadMessage> Only(const std::vector<platform::ThreadMessage>& all,
                                                   uint32_t number) {
    std::vector<platform::ThreadMessage> out;
    for (const auto& m : all)
      if (m.message == number) out.push_back(m);
    return out;
  }

  // Fetches every copy of an event as the host does, oldest first: the statuses.
  std::vector<uint8_t> FetchAll(int32_t id) {
    std::vector<uint8_t> statuses;
    TReportingEventWithStatus record{};
    record.ReportingEvent.EventID = id;
    while (receiver_->GetEventWithStatus(&record) == 0) statuses.push_back(record.ReportingStatus);
    return statuses;
  }

  peers::IpModuleSimOptions options_;
  std::unique_ptr<peers::IpModuleSim> sim_;
  std::vector<uint8_t> key_;
  TNXIPRAccount* account_ = nullptr;
};

TEST_F(EventQueue, ReportsAreAnsweredAndTakenByTheirRules) {
  // A body of 8 + 12 bytes keeps a raw event of 20 bytes (12 and 8 zeros), echoed.
  const std::vector<uint8_t> twelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  int32_t result = 0;
  auto reply = ReportEvent(1, twelve, &result);
  ASSERT_TRUE(reply);
  EXPECT_EQ(result, ipr::S_REPORT_ACK);
  EXPECT_EQ(reply->subCommand, ipr::kSubAck);
  std::vector<uint8_t> raw = twelve;
  raw.insert(raw.end(), 8, 0);
  ASSERT_EQ(reply->body.size(), 8 + raw.size());
  EXPECT_EQ(std::vector<uint8_t>(reply->body.begin() + 8, reply->body.end()), raw);
  EXPECT_EQ(reply->body[4], 1);  // sequence number
  auto host = Only(HostMessages(), WM_NewEvent);
  ASSERT_EQ(host.size(), 1u);
  EXPECT_EQ(host[0].lParam, tesCMSDown);  // no output device
  TReportingEventWithStatus record{};
  record.ReportingEvent.EventID = static_cast<int32_t>(host[0].wParam);
  ASSERT_EQ(receiver_->GetEventWithStatus(&record), 0);
  EXPECT_EQ(std::vector<uint8_t>(record.ReportingEvent.RawEvent, record.ReportingEvent.RawEvent + 20), raw);
  EXPECT_EQ(+record.InternalEvent.AccountID, account_->fAccountId);

  // The same sequence number again: answered, not taken.
  reply = ReportEvent(1, twelve);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->subCommand, ipr::kSubAck);
  EXPECT_TRUE(Only(HostMessages(), WM_NewEvent).empty());

  // A stale time stamp is NAKed and still taken; a long raw event reaches the host cut to
  // 32 bytes.
  receiver_->fTimeStampShift += 500;
  std::vector<uint8_t> longRaw(40, 0x33);
  reply = ReportEvent(2, longRaw, &result);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->subCommand, ipr::kSubNak);
  EXPECT_EQ(result, ipr::S_REPORT_NAK);
  host = Only(HostMessages(), WM_NewEvent);
  ASSERT_EQ(host.size(), 1u);
  record = {};
  record.ReportingEvent.EventID = static_cast<int32_t>(host[0].wParam);
  ASSERT_EQ(receiver_->GetEventWithStatus(&record), 0);
  EXPECT_EQ(std::memcmp(record.ReportingEvent.RawEvent, longRaw.data(), 32), 0);
}

TEST_F(EventQueue, TheHostsFetchesDoNotWaitForTheDriverLock) {
  // The state-machine thread holds the driver lock for each whole frame; the host takes its
  // copies meanwhile.
  const std::vector<uint8_t> body = {1, 2, 3, 4};
  ASSERT_TRUE(ReportEvent(1, body));
  ASSERT_TRUE(ReportEvent(2, body));
  const auto host = Only(HostMessages(), WM_NewEvent);
  ASSERT_EQ(host.size(), 2u);
  const auto first = static_cast<int32_t>(host[0].wParam);
  const auto second = static_cast<int32_t>(host[1].wParam);

  std::unique_lock held(receiver_->CS);
  auto fetches = std::async(std::launch::async, [&] {
    TReportingEventWithStatus record{};
    record.ReportingEvent.EventID = first;
    uint8_t status = 0;
    return std::pair(receiver_->GetEventWithStatus(&record),
                     receiver_->UpdateEventStatus(second, nullptr, &status, nullptr));
  });
  const bool done = fetches.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  held.unlock();
  ASSERT_TRUE(done);
  EXPECT_EQ(fetches.get(), std::pair(0, 0));
}

TEST_F(EventQueue, TheFirstReportOfANewAccountWithSequence65535IsARepetition) {
  ASSERT_TRUE(ReportEvent(65535));
  EXPECT_TRUE(Only(HostMessages(), WM_NewEvent).empty());
  ASSERT_TRUE(ReportEvent(0));
  EXPECT_EQ(Only(HostMessages(), WM_NewEvent).size(), 1u);
}

TEST_F(EventQueue, ReportsFromAnUnknownModuleAreDroppedUnanswered) {
  peers::IpModuleSimOptions other = options_;
  other.mac[5] = 0x77;
  peers::IpModuleSim stranger(other);
  EXPECT_FALSE(Exchange(stranger, 1, 0, peers::EventReportBody(0, 1, 0, kCID), 2, key_));
  EXPECT_TRUE(HostMessages().empty());
}

TEST_F(EventQueue, WithoutAckNackTheQueueGoesOutAsTheLibraryHandsMessagesBack) {
  // Events taken while the device is down wait in the queue (a long one: sent in a loop,
  // not by recursion). The library holds a bounded number of writes for a link: the queue
  // hands it so many at most and the rest as the library hands messages back.
  AddOutputDevice(false, false);
  constexpr int kWaiting = 3000;
  for (int i = 0; i < kWaiting; ++i) ASSERT_TRUE(ReportEvent(static_cast<uint16_t>(i)));
  EXPECT_EQ(receiver_->fEvents.GetCount(), kWaiting);
  HostMessages();
  {
    std::lock_guard guard(receiver_->CS);
    receiver_->fOutputDevice->Connected = true;
  }
  ASSERT_TRUE(ReportEvent(kWaiting));
  size_t sent = TakeOutput().size();
  EXPECT_EQ(sent, static_cast<size_t>(kOutputEventsOnTheirWay));
  EXPECT_EQ(receiver_->fEvents.GetCount(), kWaiting + 1 - static_cast<int>(sent));
  for (size_t handedBack = 0; handedBack < sent; ++handedBack) {
    receiver_->ManagerMessageHandedBack(kOutputManager);
    sent += TakeOutput().size();
  }
  EXPECT_EQ(sent, static_cast<size_t>(kWaiting + 1));
  EXPECT_EQ(receiver_->fEvents.GetCount(), 0);
  const auto all = HostMessages();
  // Each waiting event: handed on (queued) and reported; the new one: reported.
  EXPECT_EQ(Only(all, WM_EventStatusChanged).size(), static_cast<size_t>(2 * kWaiting + 1));
  const int32_t last = static_cast<int32_t>(Only(all, WM_NewEvent).back().wParam);
  // New (queued), handed on as the head (queued), reported.
  EXPECT_EQ(FetchAll(last), (std::vector<uint8_t>{tesQueued, tesQueued, tesReported}));
  EXPECT_EQ(FetchAll(last), std::vector<uint8_t>{});
  TReportingEventWithStatus record{};
  record.ReportingEvent.EventID = last;
  EXPECT_EQ(receiver_->GetEventWithStatus(&record), E_HVNET_EVENT_NOT_FOUND);
}

TEST_F(EventQueue, AFramesCopiesAndNoticesReachTheHostInTheOrderTheyWereMade) {
  // The output device's manager posts its notices to this thread, as the driver's managers
  // post theirs to the state-machine thread, so the frame's copies and notices for the host
  // go out together when its handling ends, also across the writes to the automation
  // software: every one of them, in the order made, each copy listed before its notice.
  TOutputDevice* device = AddOutputDevice(false, false);
  device->OwnerThreadID = platform::CurrentThreadId();
  ASSERT_TRUE(ReportEvent(1));
  ASSERT_TRUE(ReportEvent(2));
  const auto waiting = Only(HostMessages(), WM_NewEvent);
  ASSERT_EQ(waiting.size(), 2u);
  const auto first = static_cast<int32_t>(waiting[0].wParam);
  const auto second = static_cast<int32_t>(waiting[1].wParam);
  {
    std::lock_guard guard(receiver_->CS);
    device->Connected = true;
  }
  // The third report sends the two that waited, then itself.
  ASSERT_TRUE(ReportEvent(3));
  EXPECT_EQ(TakeOutput().size(), 3u);
  std::vector<std::pair<uint32_t, int32_t>> seen;
  for (const auto& m : HostMessages())
    if (m.message == WM_NewEvent || m.message == WM_EventStatusChanged)
      seen.emplace_back(m.message, static_cast<int32_t>(m.wParam));
  ASSERT_FALSE(seen.empty());
  ASSERT_EQ(seen.front().first, static_cast<uint32_t>(WM_NewEvent));
  const int32_t third = seen.front().second;
  const std::vector<std::pair<uint32_t, int32_t>> expected = {
      {WM_NewEvent, third},           {WM_EventStatusChanged, first},
      {WM_EventStatusChanged, second}, {WM_EventStatusChanged, second},
      {WM_EventStatusChanged, third},  {WM_EventStatusChanged, third}};
  EXPECT_EQ(seen, expected);
  // The copies in the same order: down, then sent; down, moved up, sent; new, moved up, sent.
  EXPECT_EQ(FetchAll(first), (std::vector<uint8_t>{tesCMSDown, tesReported}));
  EXPECT_EQ(FetchAll(second), (std::vector<uint8_t>{tesCMSDown, tesQueued, tesReported}));
  EXPECT_EQ(FetchAll(third), (std::vector<uint8_t>{tesQueued, tesQueued, tesReported}));
}

TEST_F(EventQueue, AnEventWithoutRawEventIsPassedOverAndTheAlarmBehindItGoesOut) {
  // A video-verification event carries no raw event: nothing goes to the automation
  // software for it, the host hears that it is not reportable, and the queue goes on (in
  // ACK/NAK mode no answer would ever come for it).
  for (const bool ackNack : {false, true}) {
    SCOPED_TRACE(ackNack ? "ACK/NAK" : "no ACK/NAK");
    receiver_->fEvents.Clear();
    receiver_->fHRVS7Events.Clear();
    receiver_->fWaitingForACK = false;
    HostMessages();
    AddOutputDevice(ackNack);
    int32_t video = 0;
    {
      std::lock_guard guard(receiver_->CS);
      auto* event = new TNXIPREvent;
      event->fEventID = video = receiver_->NextEventId();
      event->fIsOQ50PMessage = true;
      receiver_->fEvents.Add(event);
      receiver_->QueueEventForOutput(event, tartIP, false, true);
    }
    EXPECT_TRUE(TakeOutput().empty());
    ASSERT_TRUE(ReportEvent(static_cast<uint16_t>(ackNack ? 20 : 10)));
    EXPECT_EQ(TakeOutput().size(), 1u) << "the alarm behind the video event is sent";
    const std::vector<uint8_t> statuses = FetchAll(video);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), tesNotReportable);
    // Only the alarm can still be in the queue, waiting for its answer.
    EXPECT_EQ(receiver_->fEvents.GetCount(), ackNack ? 1 : 0);
    if (ackNack) {
      EXPECT_NE(receiver_->fEvents.GetItem(0)->fEventID, video);
      EXPECT_EQ(receiver_->fEvents.GetItem(0)->fEventReportStatus, tesReportedWaitingForACK);
    }
  }
}

TEST_F(EventQueue, ReceiverEventsNeedAnOutputDeviceAndAConfiguredId) {
  const uint8_t mac[6] = {0x00, 0x1B, 0x9D, 0x00, 0x00, 0x01};
  ConfigureReceiverEvent(40, "401", true);
  receiver_->InsertInternalEvent(40, 7, mac);  // no output device yet
  EXPECT_TRUE(HostMessages().empty());

  AddOutputDevice(false);
  receiver_->InsertInternalEvent(41, 7, mac);  // not configured
  EXPECT_TRUE(HostMessages().empty());

  // Reportable: to the host and the automation software, with the account of the MAC.
  receiver_->InsertInternalEvent(40, 7, mac);
  auto fresh = Only(HostMessages(), WM_NewEvent);
  ASSERT_EQ(fresh.size(), 1u);
  TReportingEventWithStatus record{};
  record.ReportingEvent.EventID = static_cast<int32_t>(fresh[0].wParam);
  ASSERT_EQ(receiver_->GetEventWithStatus(&record), 0);
  EXPECT_TRUE(record.InternalEvent.ReceiverInternalEvent);
  EXPECT_EQ(+record.InternalEvent.OperatorID, 7);
  EXPECT_EQ(+record.InternalEvent.TroubleID, 40);
  EXPECT_EQ(+record.InternalEvent.AccountID, account_->fAccountId);
  // Account 1234, 18, new event, code 401, group 00, zone 000.
  EXPECT_EQ(std::vector<uint8_t>(record.ReportingEvent.RawEvent, record.ReportingEvent.RawEvent + 3),
            (std::vector<uint8_t>{0x12, 0x34, 0x18}));
  EXPECT_EQ(record.ReportingEvent.RawEvent[3], 0x14);
  ASSERT_EQ(TakeOutput().size(), 1u);

  // Configured a second time as not reportable: one entry, the second code and flag; the
  // host hears of it, the automation software does not.
  ConfigureReceiverEvent(40, "402", false);
  EXPECT_EQ(receiver_->fInternalEvents.GetCount(), 1);
  receiver_->InsertInternalEvent(40, -1, nullptr);
  fresh = Only(HostMessages(), WM_NewEvent);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0].lParam, tesNotReportable);
  record = {};
  record.ReportingEvent.EventID = static_cast<int32_t>(fresh[0].wParam);
  ASSERT_EQ(receiver_->GetEventWithStatus(&record), 0);
  EXPECT_EQ(record.ReportingEvent.RawEvent[0], 0x98);  // the receiver's own account
  EXPECT_EQ(record.ReportingEvent.RawEvent[4], 0x02);
  EXPECT_TRUE(TakeOutput().empty());
  EXPECT_EQ(receiver_->fEvents.GetCount(), 0);
}

TEST_F(EventQueue, AnAnswerToNothingSentAcknowledgesNoEvent) {
  AddOutputDevice(true, false);
  ASSERT_TRUE(ReportEvent(1));  // waits: the device is down
  netmsg::TNXPID0011_RawMessage ack;
  ack.Data.Assign({0x06});
  EXPECT_EQ(receiver_->HandleOutputAnswerBytes(ack), 0);
  std::lock_guard guard(receiver_->CS);
  ASSERT_EQ(receiver_->fEvents.GetCount(), 1);
  EXPECT_EQ(receiver_->fEvents.First()->fEventReportStatus, tesCMSDown);
}

TEST_F(EventQueue, OnlyTheOutputDevicesBytesAnswerTheAutomationMessages) {
  AddOutputDevice(true);
  {
    std::lock_guard guard(receiver_->CS);
    auto cms = std::make_unique<TCMSIPOutputDevice>();
    cms->ManagerID = 7003;
    cms->Enabled = cms->Connected = true;
    receiver_->fCMSDevice = std::move(cms);
  }
  ASSERT_TRUE(ReportEvent(1));
  ASSERT_EQ(TakeOutput().size(), 1u);
  netmsg::TNXPID0011_RawMessage ack;
  ack.Data.Assign({0x06});
  const struct {
    const char* name;
    int32_t manager;
  } strangers[] = {{"a WAN", static_cast<int32_t>(wanManager_)}, {"the CMS device", 7003},
                   {"no channel", 4242}};
  for (const auto& c : strangers) {
    receiver_->HandleChannelReply(ack, c.manager);
    std::lock_guard guard(receiver_->CS);
    ASSERT_EQ(receiver_->fEvents.GetCount(), 1) << c.name;
    EXPECT_EQ(receiver_->fEvents.First()->fEventReportStatus, tesReportedWaitingForACK) << c.name;
  }
  // The output device's ACK takes the event out.
  receiver_->HandleChannelReply(ack, static_cast<int32_t>(kOutputManager));
  EXPECT_TRUE(hvnet_test::WaitUntil([&] {
    std::lock_guard guard(receiver_->CS);
    return receiver_->fEvents.GetCount() == 0;
  }));
}

TEST_F(EventQueue, NoOtherThreadReportsTheHeadWhileTheAckHandlingTakesItsAnswer) {
  AddOutputDevice(true);
  ConfigureReceiverEvent(40, "401", true);
  ASSERT_TRUE(ReportEvent(1));
  const auto fresh = Only(HostMessages(), WM_NewEvent);
  ASSERT_EQ(fresh.size(), 1u);
  const auto alarm = static_cast<int32_t>(fresh[0].wParam);
  ASSERT_EQ(TakeOutput().size(), 1u);
  {
    std::lock_guard guard(receiver_->CS);
    // The automation software ACKs; the ACK handling wakes on the state-machine thread.
    netmsg::TNXPID0011_RawMessage ack;
    ack.Data.Assign({0x06});
    ASSERT_EQ(receiver_->HandleOutputAnswerBytes(ack), 0);
    // Time for it to get as far as it can while this thread holds the driver lock.
    hvnet_test::WaitUntil([&] { return !receiver_->fWaitingForACK; },
                          std::chrono::milliseconds(300));
    // A host thread inserts a receiver event meanwhile: its reporting step must leave the
    // answered head alone.
    receiver_->InsertInternalEvent(40, 7, nullptr);
  }
  // The ACK takes the alarm out, then the receiver event goes.
  EXPECT_TRUE(hvnet_test::WaitUntil([&] {
    std::lock_guard guard(receiver_->CS);
    return receiver_->fEvents.GetCount() == 1 && receiver_->fEvents.First()->fTroubleID == 40 &&
           receiver_->fEvents.First()->fEventReportRetryCounter == 1;
  }, std::chrono::seconds(3)));
  std::lock_guard guard(receiver_->CS);
  // The alarm went out once: only the receiver event followed it.
  EXPECT_EQ(TakeOutput().size(), 1u);
  EXPECT_EQ(FetchAll(alarm),
            (std::vector<uint8_t>{tesWaitingForACK, tesReportedWaitingForACK, tesACKed}));
}

TEST_F(EventQueue, AReceiverEventCarriesTheNumberOfItsAccount) {
  AddOutputDevice(false);
  ConfigureReceiverEvent(17, "350", false);
  const uint8_t mac[6] = {0x00, 0x1B, 0x9D, 0x00, 0x00, 0x01};  // the account's
  struct Case {
    const char* name;
    std::vector<uint8_t> accountNo;
    std::function<void()> raise;
    std::vector<uint8_t> account;  // the record's first two bytes
  };
  const std::vector<Case> cases = {
      {"account 1234", {0x12, 0x34, 0x00, 0x00},
       [&] { receiver_->InsertAccountInternalEvent(account_->fAccountId, account_->fAccountNo, 17); },
       {0x12, 0x34}},
      {"account without a number", {},
       [&] { receiver_->InsertAccountInternalEvent(account_->fAccountId, account_->fAccountNo, 17); },
       {0x00, 0x00}},
      {"by the MAC address of an account without a number", {},
       [&] { receiver_->InsertInternalEvent(17, -1, mac); }, {0x00, 0x00}},
      {"no account: the receiver's own number", {0x12, 0x34, 0x00, 0x00},
       [&] { receiver_->InsertInternalEvent(17, -1, nullptr); }, {0x98, 0x76}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    account_->SetAccountNo(c.accountNo);
    c.raise();
    const auto fresh = Only(HostMessages(), WM_NewEvent);
    ASSERT_EQ(fresh.size(), 1u);
    TReportingEventWithStatus record{};
    record.ReportingEvent.EventID = static_cast<int32_t>(fresh[0].wParam);
    ASSERT_EQ(receiver_->GetEventWithStatus(&record), 0);
    EXPECT_EQ(std::vector<uint8_t>(record.ReportingEvent.RawEvent, record.ReportingEvent.RawEvent + 2),
              c.account);
  }
}

TEST_F(EventQueue, EventIdsWrapFromTheHighestToOne) {
  AddOutputDevice(false);
  ConfigureReceiverEvent(40, "401", false);
  {
    std::lock_guard guard(receiver_->CS);
    receiver_->fNextEventId = 0x7FFFFFFE;
  }
  std::vector<uintptr_t> ids;
  for (int i = 0; i < 3; ++i) {
    receiver_->InsertInternalEvent(40, -1, nullptr);
    for (const auto& m : Only(HostMessages(), WM_NewEvent)) ids.push_back(m.wParam);
  }
  EXPECT_EQ(ids, (std::vector<uintptr_t>{0x7FFFFFFF, 1, 2}));
}

struct SupervisionCase {
  const char* name;
  uint32_t supervision;
  uint8_t reportingFormat;
  uint32_t status;
  uint64_t silentMs;
  bool lost;
};

TEST_F(EventQueue, SupervisionMarksSilentAccountsLost) {
  AddOutputDevice(false);
  ConfigureReceiverEvent(6, "350", false);
  ConfigureReceiverEvent(17, "350", false);
  const SupervisionCase cases[] = {
      // The clock runs on between the set-up and the pass: the margin is two seconds.
      {"just inside", 90, 0, kMonitoringAlive, 103'000, false},
      {"at the limit", 90, 0, kMonitoringAlive, 105'000, true},
      {"never polled", 90, 0, kMonitoringNotPolled, 200'000, true},
      {"already lost", 90, 0, kMonitoringLost, 200'000, false},
      {"not supervised", 0, 0, kMonitoringAlive, 900'000, false},
      {"reporting format 7", 90, 7, kMonitoringAlive, 900'000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    receiver_->fSupervisionClockShift += 1'000'000;
    {
      std::lock_guard guard(receiver_->CS);
      account_->fSupervisionTime = c.supervision;
      account_->fReportingFormat = c.reportingFormat;
      account_->fMonitoringStatus = c.status;
      account_->fLastPollingTick = receiver_->SupervisionClock() - c.silentMs;
    }
    receiver_->MonitorAccounts();
    const auto fresh = Only(HostMessages(), WM_NewEvent);
    EXPECT_EQ(account_->fMonitoringStatus, c.lost ? kMonitoringLost : c.status);
    // The only account of its number: 17 and 6.
    EXPECT_EQ(fresh.size(), c.lost ? 2u : 0u);
    for (const auto& m : fresh) FetchAll(static_cast<int32_t>(m.wParam));
  }
}

TEST_F(EventQueue, AnAccountNumberIsLostWhenEveryAccountOfItIs) {
  AddOutputDevice(false);
  ConfigureReceiverEvent(6, "350", false);
  ConfigureReceiverEvent(17, "350", false);
  TNXIPRAccount* sms = AddAccount({0, 0, 0, 0, 0, 0}, account_->fAccountNo);
  sms->fRegistrationType = tartSMS;
  auto troubles = [&] {
    std::vector<int32_t> ids;
    // The SMS account's events reach the host as SMS events (1143).
    for (const auto& m : HostMessages()) {
      if (m.message != WM_NewEvent && m.message != WM_NewSMSEvent) continue;
      TReportingEventWithStatus record{};
      record.ReportingEvent.EventID = static_cast<int32_t>(m.wParam);
      if (receiver_->GetEventWithStatus(&record) == 0) ids.push_back(+record.InternalEvent.TroubleID);
    }
    return ids;
  };
  receiver_->fSupervisionClockShift += 1'000'000;
  account_->fLastPollingTick = receiver_->SupervisionClock() - 200'000;
  sms->fLastPollingTick = receiver_->SupervisionClock();
  receiver_->MonitorAccounts();
  EXPECT_EQ(troubles(), std::vector<int32_t>{17});
  receiver_->fSupervisionClockShift += 200'000;
  receiver_->MonitorAccounts();
  EXPECT_EQ(sms->fMonitoringStatus, kMonitoringLost);
  EXPECT_EQ(troubles(), (std::vector<int32_t>{17, 6}));
}

TEST_F(EventQueue, ProfilesAreAddedAndChangedAndFlagTheirAccounts) {
  account_->fAccountProfile = 4;
  account_->fLinkTime = 25;
  TSecurityProfile plain{4, 60};
  receiver_->ConfigureSecurityProfile(&plain);  // new: the account is not touched
  ASSERT_NE(receiver_->fProfiles.GetTNXIPRProfile(4), nullptr);
  EXPECT_EQ(receiver_->fProfiles.GetTNXIPRProfile(4)->fItemIndex, 1);
  EXPECT_EQ(account_->fLinkTime, 25u);
  EXPECT_FALSE(account_->fUpdateProfile);
  plain.PollingTime = 70;
  receiver_->ConfigureSecurityProfile(&plain);  // existing: passed on and flagged
  EXPECT_EQ(account_->fLinkTime, 70u);
  EXPECT_TRUE(account_->fUpdateProfile);

  account_->fUpdateProfile = false;
  TSecurityProfileEx ex{};
  ex.ProfileID = 4;
  ex.PollingInterval = 80;
  ex.SupervisionTimeOut = 300;
  ex.EventRetries = 6;
  receiver_->ConfigureSecurityProfileEx(&ex);
  EXPECT_EQ(account_->fLinkTime, 80u);
  EXPECT_EQ(account_->fSupervisionTime, 300u);
  EXPECT_EQ(account_->fEventRetry, 6);
  EXPECT_TRUE(account_->fUpdateProfile);

  receiver_->DeleteSecurityProfileEx(4);
  EXPECT_EQ(receiver_->fProfiles.GetTNXIPRProfile(4), nullptr);
  EXPECT_EQ(account_->fLinkTime, 80u);  // accounts keep their timings
}

TEST_F(EventQueue, AnUpdateRequestOfVersionOneChangesOnlyWhatItCarries) {
  options_.version = 1;
  sim_ = std::make_unique<peers::IpModuleSim>(options_);
  account_->fModuleProperty = 9;
  account_->fClientVersion = 5;
  account_->fPanelSerialNo = {1, 1, 1, 1};
  int32_t result = -1;
  auto reply = Exchange(*sim_, 3, 0x10, peers::UpdateRequestBody(*sim_, 1234), 2, key_, &result);
  ASSERT_TRUE(reply);
  EXPECT_EQ(result, 0);
  const auto info = peers::ReadUpdateInformation(*reply);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->profileId.has_value());
  EXPECT_EQ(reply->body.size(), 15u);
  EXPECT_EQ(account_->fLastTimeStamp, 1234);
  EXPECT_EQ(account_->fModuleProperty, 0);
  EXPECT_EQ(account_->fHVNETVersion, 1);
  EXPECT_EQ(account_->fClientVersion, 5);
  EXPECT_EQ(account_->fPanelSerialNo, (std::vector<uint8_t>{1, 1, 1, 1}));
  const auto updates = Only(HostMessages(), WM_AccountUpdate);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(updates[0].wParam), account_->fAccountId);

  // An update complete outside the window is NAKed and keeps the flag.
  account_->fUpdateProfile = true;
  receiver_->fTimeStampShift += 1000;
  reply = Exchange(*sim_, 3, 0x12, {0, 0, 0, 0}, 2, key_, &result);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->subCommand, ipr::kSubUpdateNak);
  EXPECT_EQ(result, ipr::S_UPDATE_NAK);
  EXPECT_TRUE(account_->fUpdateProfile);
}

}  // namespace event_queue_test

namespace event_queue_spares_test {

// Every field of an event, the GUID as bytes; the report time apart (a clock reading).
auto Fields(const TNXIPREvent& e) {
  std::vector<uint8_t> guid(sizeof e.fEventGUID);
  std::memcpy(guid.data(), &e.fEventGUID, guid.size());
  return std::make_tuple(e.fEventID, e.fMacAddress, e.fFormatID, e.fEventSequence, e.fRawData,
                         e.fEventReportStatus, e.fEventReportRetryCounter, e.fManagerID,
                         e.fAccountID, e.fReceiverInternalEvent, e.fOperatorID, e.fTroubleID,
                         e.fReinserted, guid, e.fIsOQ50PMessage, e.fOQ50PURLList);
}

TEST(EventSpares, AnEventMadeOfASpareIsANewEventWithItsBlocksKept) {
  TAccountEventList list;
  auto used = std::make_unique<TNXIPREvent>();
  used->fEventID = 7;
  used->fMacAddress = {1, 2, 3, 4, 5, 6};
  used->fFormatID = 3;
  used->fEventSequence = 9;
  used->fRawData.assign(40, 0x5A);
  used->fEventReportStatus = tesACKed;
  used->fEventReportTime = 1.0;
  used->fEventReportRetryCounter = 2;
  used->fManagerID = 11;
  used->fAccountID = 12;
  used->fReceiverInternalEvent = true;
  used->fOperatorID = 13;
  used->fTroubleID = 14;
  used->fReinserted = true;
  std::memset(&used->fEventGUID, 0xEE, sizeof used->fEventGUID);
  used->fIsOQ50PMessage = true;
  used->fOQ50PURLList.assign(20, 0x33);
  const auto usedFields = Fields(*used);
  TNXIPREvent* spare = used.get();
  list.Add(used.release());
  list.RemoveIfListed(spare);
  EXPECT_EQ(list.GetCount(), 0);

  const double before = platform::Now();
  const TNXIPREvent fresh;
  const std::unique_ptr<TNXIPREvent> renewed = list.NewEvent();
  const double after = platform::Now();
  ASSERT_EQ(renewed.get(), spare);  // the spare, not a new block
  EXPECT_GE(renewed->fRawData.capacity(), 40u);
  EXPECT_GE(renewed->fOQ50PURLList.capacity(), 20u);

  // Every field a new event's: its own report time and GUID, the rest as the fresh one's.
  EXPECT_GE(renewed->fEventReportTime, before);
  EXPECT_LE(renewed->fEventReportTime, after);
  EXPECT_NE(std::get<13>(Fields(*renewed)), std::get<13>(usedFields));
  EXPECT_NE(std::get<13>(Fields(*renewed)), std::get<13>(Fields(fresh)));
  EXPECT_NE(std::get<13>(Fields(*renewed)), std::vector<uint8_t>(sizeof(TGUID), 0));
  std::memcpy(&renewed->fEventGUID, &fresh.fEventGUID, sizeof fresh.fEventGUID);
  EXPECT_EQ(Fields(*renewed), Fields(fresh));

  // With no spare, a new block.
  const std::unique_ptr<TNXIPREvent> made = list.NewEvent();
  EXPECT_NE(made.get(), spare);
  EXPECT_EQ(std::get<4>(Fields(*made)), std::vector<uint8_t>{});
}

}  // namespace event_queue_spares_test

namespace host_event_list_test {

// A copy as the state-machine thread makes one: the event's id and the place of the copy
// among the copies of that id.
std::unique_ptr<TNXIPREvent> Copy(int32_t id, uint16_t place) {
  std::unique_ptr<TNXIPREvent> copy = TNXIPREvent::MakeToBeAssigned();
  copy->fEventID = id;
  copy->fEventSequence = place;
  copy->fRawData.assign(8, static_cast<uint8_t>(place));
  return copy;
}

// The place of the first copy of that id the host takes, or -1 when there is none.
int Take(THostEventList& list, int32_t id) {
  int place = -1;
  list.TakeRead(id, [&](const TNXIPREvent& copy) { place = copy.fEventSequence; });
  return place;
}

TEST(HostEventList, AFetchSeesEveryCopyAddedBeforeItInTheOrderAdded) {
  // Copies of one id taken in by an earlier fetch and copies of it still in the inbox: the
  // fetches take them oldest first, whichever side each is on, and see each add at once.
  THostEventList list;
  std::vector<std::unique_ptr<TNXIPREvent>> copies;
  copies.push_back(Copy(1, 0));
  copies.push_back(Copy(2, 0));
  copies.push_back(Copy(1, 1));
  list.AddFilled(copies, 2);  // the third stays the caller's
  EXPECT_EQ(list.GetCount(), 2u);
  EXPECT_EQ(Take(list, 2), 0);  // takes both in; (1, 0) stays
  TNXIPREvent single;
  single.fEventID = 1;
  single.fEventSequence = 1;
  list.AddCopy(single);
  std::vector<std::unique_ptr<TNXIPREvent>> more;
  more.push_back(Copy(1, 2));
  more.push_back(Copy(3, 0));
  list.AddFilled(more, 2);
  EXPECT_EQ(list.GetCount(), 4u);
  EXPECT_EQ(Take(list, 1), 0);
  EXPECT_EQ(Take(list, 1), 1);
  EXPECT_EQ(Take(list, 1), 2);
  EXPECT_EQ(Take(list, 1), -1);
  EXPECT_EQ(Take(list, 3), 0);
  EXPECT_EQ(Take(list, 3), -1);
  EXPECT_EQ(list.GetCount(), 0u);
  // Every field of a copy added by AddCopy reaches the host.
  single.fRawData = {9, 8, 7};
  single.fEventReportStatus = tesACKed;
  list.AddCopy(single);
  TNXIPREvent read;
  EXPECT_TRUE(list.TakeRead(1, [&](const TNXIPREvent& copy) { read.Assign(copy); }));
  EXPECT_EQ(event_queue_spares_test::Fields(read), event_queue_spares_test::Fields(single));
  EXPECT_EQ(read.fEventReportTime, single.fEventReportTime);
  // Clear frees the copies on both sides.
  list.AddCopy(single);
  EXPECT_EQ(Take(list, 2), -1);  // takes the copy in
  list.AddCopy(single);
  EXPECT_EQ(list.GetCount(), 2u);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(Take(list, 1), -1);
}

TEST(HostEventList, TheCopiesTakenGoBackToTheAddersAsSpares) {
  THostEventList list;
  std::vector<std::unique_ptr<TNXIPREvent>> copies;
  copies.push_back(Copy(1, 0));
  copies.push_back(Copy(2, 0));
  const std::vector<TNXIPREvent*> made = {copies[0].get(), copies[1].get()};
  list.AddFilled(copies, 2);
  EXPECT_EQ(copies[0], nullptr);  // no spares yet
  EXPECT_EQ(Take(list, 1), 0);
  EXPECT_EQ(Take(list, 2), 0);
  // The next taking-in hands the two over; the next adds fill them.
  EXPECT_EQ(Take(list, 3), -1);
  copies[0] = Copy(3, 0);
  copies[1] = Copy(4, 0);
  list.AddFilled(copies, 2);
  std::vector<TNXIPREvent*> spares = {copies[0].get(), copies[1].get()};
  std::sort(spares.begin(), spares.end());
  std::vector<TNXIPREvent*> expected = made;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(spares, expected);
  EXPECT_GE(copies[0]->fRawData.capacity(), 8u);  // the blocks kept
}

TEST(HostEventList, ManyAddsRacingManyFetchesReachTheHostOnceEachInOrder) {
  // An adder adds runs of copies of a few ids in turn, as the state-machine thread does,
  // while two hosts fetch (one the even ids, the other the odd ones) and a third thread
  // counts and looks for an id never added: every copy is taken once, each id's in the
  // order added, and none is left.
  constexpr int32_t kIds = 8;
  constexpr uint16_t kCopiesOfAnId = 5000;
  THostEventList list;
  std::atomic<bool> fetching{true};
  const auto fetch = [&](int32_t parity) {
    std::vector<uint16_t> next(kIds, 0);
    for (uint16_t place = 0; place < kCopiesOfAnId; ++place)
      for (int32_t id = parity; id < kIds; id += 2) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int taken = -1;
        while ((taken = Take(list, id)) < 0 && std::chrono::steady_clock::now() < deadline)
          std::this_thread::yield();
        if (taken != next[id]) return false;  // lost, twice or out of order
        ++next[id];
      }
    return true;
  };
  auto even = std::async(std::launch::async, fetch, 0);
  auto odd = std::async(std::launch::async, fetch, 1);
  auto other = std::async(std::launch::async, [&] {
    size_t misses = 0;
    while (fetching.load()) {
      (void)list.GetCount();
      misses += Take(list, kIds) < 0 ? 1 : 0;
    }
    return misses;
  });
  std::vector<std::unique_ptr<TNXIPREvent>> run;
  for (uint16_t place = 0; place < kCopiesOfAnId; ++place) {
    // A run of 1 to kIds copies, one of each id, rotated by the place.
    run.resize(kIds);
    for (int32_t i = 0; i < kIds; ++i) {
      const int32_t id = (i + place) % kIds;
      if (!run[i]) run[i] = TNXIPREvent::MakeToBeAssigned();
      run[i]->fEventID = id;
      run[i]->fEventSequence = place;
    }
    // The ids of a place must go in before the next place's: one run of all of them, or two.
    const size_t first = 1 + place % kIds;
    list.AddFilled(run, first);
    if (first < kIds) {
      std::vector<std::unique_ptr<TNXIPREvent>> rest;
      for (size_t i = first; i < kIds; ++i) rest.push_back(std::move(run[i]));
      list.AddFilled(rest, rest.size());
      for (size_t i = first; i < kIds; ++i) run[i] = std::move(rest[i - first]);
    }
  }
  EXPECT_TRUE(even.get());
  EXPECT_TRUE(odd.get());
  fetching = false;
  EXPECT_GT(other.get(), 0u);
  EXPECT_EQ(list.GetCount(), 0u);
  for (int32_t id = 0; id <= kIds; ++id) EXPECT_EQ(Take(list, id), -1);
}

}  // namespace host_event_list_test
