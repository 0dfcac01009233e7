// Jobs through a site's link to the simulated panel over TCP on 127.0.0.1: a write with the
// panel's token and its block-counter read, a read reported to its progress window, live
// event reports, a bus module's programming, cancelling mid-transfer and a refused token;
// and the link's own queues (the live step's burst, the web-page notices by ticket, the
// discard list that does not load, the library's pending-task list).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "comm/events/discard_list.h"
#include "comm/events/event_list.h"
#include "comm/jobs/com_progress.h"
#include "comm/link/tests/link_test_support.h"
#include "comm/window_target/window_target.h"
#include "halvion_network/hn_manager.h"
#include "monitoring/model/module_status.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/service_messages.h"
#include "tools/peers/panel_sim.h"

namespace comm::link_jobs_test {

using namespace netmsg;
using namespace link_test_support;
namespace em = engine_messages;
using Status = THNPConnectStatus;
using Bytes = std::vector<uint8_t>;
using peers::PanelReply;
using peers::PanelSim;
using peers::PanelSimOptions;
using std::chrono::milliseconds;

// This serial and kModuleBus describe the one module used here. WithModule gives the pair to the
// panel, and WriteModuleJob names the serial in each write and both values in the transfer list,
// so they must stay in step.
constexpr const char* kModuleSerial = "00A1B2C3D4E5F601";
constexpr uint16_t kModuleBus = 5;

// Each id goes out low byte first: {0, 1} becomes 00 00 01 00.
Bytes GroupIds(std::initializer_list<uint16_t> ids) {
  Bytes out;
  for (uint16_t id : ids) out.insert(out.end(), {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)});
  return out;
}

// One group as it travels in a write and in a read's reply: id low byte first, a length byte, then
// the data. GroupEntry(1, {0xA0, 3}) gives 01 00 02 A0 03. The length is cast to one byte, so data
// must stay at 255 bytes or fewer.
Bytes GroupEntry(uint16_t group, const Bytes& data) {
  Bytes out{static_cast<uint8_t>(group), static_cast<uint8_t>(group >> 8), static_cast<uint8_t>(data.size())};
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The check is an EXPECT because ASSERT cannot be used in a function that returns a value; after a
// failure the caller still gets a stream, whatever it holds.
TNXMemoryStream StreamOf(TNXCustomMessage& m) {
  TNXMemoryStream stream;
  EXPECT_EQ(MessageToStream(&m, &stream), 0);
  return stream;
}

std::unique_ptr<TNXPID0007_WriteMessage> RecordWrite(uint16_t type, uint16_t record, uint16_t group, const Bytes& data) {
  auto write = std::make_unique<TNXPID0007_WriteMessage>();
  write->RecordType = type;
  write->RecordNoStart = record;
  write->SetData(GroupEntry(group, data));
  write->RetryTimeout = 5000;
  return write;
}

// The body holds ids only, so one message can ask for several groups of a record; the reply then
// carries their entries one behind the other.
std::unique_ptr<TNXPID0007_ReadMessage> RecordRead(uint16_t type, uint16_t record, std::initializer_list<uint16_t> groups) {
  auto read = std::make_unique<TNXPID0007_ReadMessage>();
  read->RecordType = type;
  read->RecordNoStart = record;
  read->SetData(GroupIds(groups));
  read->RetryTimeout = 5000;
  return read;
}

// What a window target was posted.
struct Window {
  // Guards posted, which the target's callback fills while the test thread may be copying it in
  // Messages.
  std::mutex lock;
  std::vector<std::tuple<uint32_t, uintptr_t, intptr_t>> posted;
  // Declared after lock and posted so that both exist before a message can arrive. The callback
  // captures this, so a Window has to stay where it was built.
  TWindowHandle handle = RegisterWindowTarget([this](uint32_t m, uintptr_t w, intptr_t l) {
    std::lock_guard guard(lock);
    posted.emplace_back(m, w, l);
    return true;
  });
  // The destructor's body runs before the members are destroyed, so the target is unregistered
  // while lock and posted still exist.
  ~Window() { UnregisterWindowTarget(handle); }
  // The job messages (not the transfer indications).
  std::vector<uint32_t> Messages() {
    std::lock_guard guard(lock);
    std::vector<uint32_t> out;
    for (const auto& p : posted) {
      // kWindowJobTaken is matched by itself and the other job messages by being at or above
      // kWindowJobPending. A job message numbered below that would be left out unless it is named
      // here.
      if (std::get<0>(p) == em::kWindowJobTaken || std::get<0>(p) >= em::kWindowJobPending) out.push_back(std::get<0>(p));
    }
    return out;
  }
};

class LinkJobs : public ::testing::Test {
 protected:
  // The address is set on the network library, not on one link, so it has to be in place before a
  // test connects. TearDown clears it again with nullptr.
  void SetUp() override { ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK); }
  void TearDown() override { hn_set_bind_address(nullptr); }

  static PanelSimOptions WithModule() {
    PanelSimOptions options;
    options.modules = {{kModuleBus, kModuleSerial}};
    return options;
  }

  // A failed ASSERT leaves only this function, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE. Monitoring is created after the login; tests that need no panel
  // create it themselves.
  void Open(LinkHarness& h, PanelSim& sim) {
    ASSERT_NO_FATAL_FAILURE(ConnectOverTcpAndLogIn(h, sim));
    ASSERT_EQ(h.link().CreateMonitoring("THNPMonitoringTest", 173, 2, 1, 0, 0, nullptr), 0);
  }

  // The owner's notices of these kinds, in order, with their lParam.
  static std::vector<std::pair<uint32_t, intptr_t>> Notices(LinkHarness& h, std::initializer_list<uint32_t> kinds) {
    // Order and repeats are kept, so comparing the result with an expected list also catches a
    // doubled or misplaced notice of the chosen kinds.
    std::vector<std::pair<uint32_t, intptr_t>> out;
    for (const auto& m : h.owner().Received()) {
      if (std::find(kinds.begin(), kinds.end(), m.message) != kinds.end()) out.emplace_back(m.message, m.lParam);
    }
    return out;
  }
  // Waits until the lParams of the owner's notices of that kind add up to `total`.
  static bool WaitNoticeTotal(LinkHarness& h, uint32_t kind, intptr_t total) {
    // The link may split a count over several notices, for example 50 reports as 20 and 30, so the
    // lParams are summed. Going past the total fails: 30 and 30 make 60, which ends the loop but
    // is not 50.
    intptr_t sum = 0;
    size_t from = 0;
    while (sum < total) {
      const long at = h.owner().WaitForMatch(from, [&](const platform::ThreadMessage& m) { return m.message == kind; });
      if (at < 0) return false;
      sum += h.owner().Received()[static_cast<size_t>(at)].lParam;
      // The next search starts behind the notice just counted, so none is added twice.
      from = static_cast<size_t>(at) + 1;
    }
    return sum == total;
  }
  // The search starts at the first notice received, so one that came before this call also counts.
  // It cannot tell a second notice with the same kind and lParam from the first.
  static bool WaitNotice(LinkHarness& h, uint32_t kind, intptr_t lParam) {
    return h.owner().WaitForMatch(0, [&](const platform::ThreadMessage& m) {
             return m.message == kind && m.lParam == lParam;
           }) >= 0;
  }

  // Loads the module list as the connection does after login.
  void LoadModules(LinkHarness& h) {
    TNXPID000D_GetListMessage list;
    TNXMemoryStream stream = StreamOf(list);
    ASSERT_EQ(h.link().WriteData(stream, 1, false, 2, true, nullptr, false, false), 0);
    // The reply is handled on the link's side after WriteData returns. Waiting here ensures that
    // the module is known before a test queues programming for it.
    ASSERT_TRUE(WaitNotice(h, em::kLinkModulesLoaded, 0));
  }

  // A job of data type 21 writing two blocks into the module's memory.
  uint32_t WriteModuleJob(LinkHarness& h, uint32_t jobId) {
    TNXBatchMessage batch;
    for (uint32_t block = 0; block < 2; ++block) {
      auto write = std::make_unique<TNXPID000D_WritePhysicalMessage>();
      write->SerialNo = kModuleSerial;
      // Block 0 puts 10 22 33 44 at address 0 and block 1 puts 11 22 33 44 at address 4, so the
      // module ends up with eight bytes without a gap.
      write->Address = block * 4;
      write->SetData({static_cast<uint8_t>(0x10 + block), 0x22, 0x33, 0x44});
      batch.InMsgList.Add(std::move(write));
    }
    // The transfer list goes beside the batch and tells the link which module is being programmed.
    // The batch holds writes only; the begin and end messages the panel sees are added by the
    // link.
    progress::TComTransferInfoList modules;
    auto info = std::make_unique<progress::TComTransferInfo>();
    info->SerialNo = kModuleSerial;
    info->BusAddress = kModuleBus;
    modules.Add(std::move(info));
    TNXMemoryStream transfer;
    modules.SaveToStream(transfer);
    TNXMemoryStream stream = StreamOf(batch);
    EXPECT_EQ(h.link().WriteData(stream, jobId, true, 21, true, &transfer, false, false), 0);
    // The link works on the serialised copy, but its notices carry this same number, so the caller
    // can match the job's result to it.
    return batch.MsgNumber;
  }
};

TEST_F(LinkJobs, AWriteWithTheTokenRunsItsBatchAndTheBlockCounterReadAndReleasesTheToken) {
  PanelSim sim;
  LinkHarness h;
  ASSERT_NO_FATAL_FAILURE(Open(h, sim));
  TNXBatchMessage batch;
  // The second data byte repeats the record number, so reading A0 03 back from record 3 shows that
  // each write reached its own record.
  for (uint16_t record = 1; record <= 4; ++record) batch.InMsgList.Add(RecordWrite(0, record, 1, {0xA0, uint8_t(record)}));
  auto counters = RecordRead(23, 0, {0, 1});
  TNXMemoryStream writes = StreamOf(batch);
  TNXMemoryStream read = StreamOf(*counters);
  // The fifth argument is false, so job 10 stays open for the counter read that follows with true.
  // Both then run under one token, which is why the expected notices hold a single acquire and a
  // single release.
  ASSERT_EQ(h.link().WriteData(writes, 10, true, 1, false, nullptr, false, false), 0);
  ASSERT_EQ(h.link().WriteData(read, 10, true, 1, true, nullptr, false, false), 0);

  // The release is the last of the expected notices, so once it is in, the whole sequence can be
  // compared.
  ASSERT_TRUE(WaitNotice(h, em::kLinkTokenReleased, 0));
  const auto notices = Notices(h, {em::kLinkTokenAcquirePushed, em::kLinkTokenAcquireAnswered, em::kLinkJobResult,
                                   em::kLinkPID0007ReadStored, em::kLinkTokenReleased});
  const std::vector<std::pair<uint32_t, intptr_t>> expected = {
      {em::kLinkTokenAcquirePushed, 0},
      {em::kLinkTokenAcquireAnswered, 0},
      {em::kLinkJobResult, static_cast<intptr_t>(batch.MsgNumber)},
      {em::kLinkPID0007ReadStored, static_cast<intptr_t>(counters->MsgNumber)},
      {em::kLinkTokenReleased, 0}};
  EXPECT_EQ(notices, expected);
  EXPECT_FALSE(sim.TokenHeld());
  EXPECT_EQ(sim.Record(0, 3, 1), (Bytes{0xA0, 3}));

  // The owner reads both replies back.
  uint32_t job = 0, dataType = 0;
  bool end = false;
  TNXMemoryStream reply;
  // Passing true marks the batch as processed, but the link deletes it later. Until then job 10
  // still holds two messages, so end comes back false here and true for the read after the
  // barrier.
  ASSERT_EQ(h.link().ReadData(reply, nullptr, batch.MsgNumber, job, end, dataType, true), 0);
  std::unique_ptr<TNXCustomMessage> written;
  ASSERT_EQ(StreamToMessage(written, &reply), 0);
  auto* writtenBatch = dynamic_cast<TNXBatchMessage*>(written.get());
  ASSERT_NE(writtenBatch, nullptr);
  EXPECT_EQ(writtenBatch->OutMsgList.Count(), 4);
  EXPECT_EQ(writtenBatch->ResultCode, 0);
  EXPECT_EQ(job, 10u);
  EXPECT_FALSE(end);
  h.Barrier();  // the processed batch is deleted: the read is the job's last message
  ASSERT_EQ(h.link().ReadData(reply, nullptr, counters->MsgNumber, job, end, dataType, true), 0);
  EXPECT_TRUE(end);
  std::unique_ptr<TNXCustomMessage> counted;
  ASSERT_EQ(StreamToMessage(counted, &reply), 0);
  Bytes body;
  static_cast<TNXPID0007_ReadMessage&>(*counted).GetData(body);
  // Group 0 counts four writes of record type 0; group 1 one write of records 2-3 at byte 1
  // and one of record 1 at byte 0 and of record 4 at byte 2.
  ASSERT_GE(body.size(), 3u + 64 + 3 + 32);
  // The reply is two entries laid out as in GroupEntry: 3 header bytes and 64 of data for group 0,
  // then 3 and 32 for group 1, 102 bytes in all. Index 0 is the low byte of the group id and index
  // 2 the length.
  EXPECT_EQ(body[0], 0);
  EXPECT_EQ(body[2], 64);
  EXPECT_EQ(body[3], 4);  // byte [0] of group 0
  const size_t group1 = 3 + 64;
  EXPECT_EQ(body[group1], 1);
  // The counters start at byte 70, behind the second header. The record number halved gives the
  // byte: 1 falls in byte 0, 2 and 3 in byte 1, 4 in byte 2, hence the counts 1, 2 and 1.
  EXPECT_EQ(body[group1 + 3 + 0], 1);
  EXPECT_EQ(body[group1 + 3 + 1], 2);
  EXPECT_EQ(body[group1 + 3 + 2], 1);
}

TEST_F(LinkJobs, AReadReportsStartAndProgressToItsWindowAndReadDataGivesEachReply) {
  PanelSim sim;
  // Without HRVS_TEST_DATA the path is relative, so the test must then run from the folder that
  // contains comm.
  const char* folder = std::getenv("HRVS_TEST_DATA");
  std::string error;
  ASSERT_TRUE(sim.LoadRecords(std::string(folder ? folder : "comm/link/tests/data") + "/panel_records.txt", &error))
      << error;
  LinkHarness h;
  ASSERT_NO_FATAL_FAILURE(Open(h, sim));
  Window window;
  TNXBatchMessage batch;
  for (uint16_t record = 1; record <= 8; ++record) batch.InMsgList.Add(RecordRead(0, record, {2}));
  TNXMemoryStream stream = StreamOf(batch);
  // The job is left open so that the window can be registered before EndOfJob lets the link take
  // it. With a job closed at once, kWindowJobTaken could be posted before the window was known.
  ASSERT_EQ(h.link().WriteData(stream, 11, true, 15, false, nullptr, false, false), 0);
  ASSERT_EQ(h.link().RegisterWindow(window.handle, 11), foundation::E_FAIL);  // not taken yet: kept for it
  ASSERT_EQ(h.link().EndOfJob(11), 0);
  ASSERT_TRUE(WaitNotice(h, em::kLinkJobResult, batch.MsgNumber));

  // The window is read as soon as the owner has its result notice, so this relies on the link
  // posting kWindowJobDone to the window before it notifies the owner.
  const std::vector<uint32_t> posted = window.Messages();
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.front(), em::kWindowJobTaken);
  EXPECT_NE(std::find(posted.begin(), posted.end(), em::kWindowJobStarted), posted.end());
  EXPECT_NE(std::find(posted.begin(), posted.end(), em::kWindowJobProgress), posted.end());
  EXPECT_EQ(posted.back(), em::kWindowJobDone);

  uint32_t job = 0, dataType = 0;
  bool end = false;
  TNXMemoryStream reply;
  ASSERT_EQ(h.link().ReadData(reply, nullptr, batch.MsgNumber, job, end, dataType, true), 0);
  EXPECT_EQ(dataType, 15u);
  // The batch is the only message of job 11, so its reply is also the last one.
  EXPECT_TRUE(end);
  std::unique_ptr<TNXCustomMessage> answer;
  ASSERT_EQ(StreamToMessage(answer, &reply), 0);
  auto& replies = dynamic_cast<TNXBatchMessage&>(*answer).OutMsgList;
  ASSERT_EQ(replies.Count(), 8);
  for (int i = 0; i < 8; ++i) {
    Bytes body;
    static_cast<TNXPID0007_ReadMessage*>(replies.GetItems(i))->GetData(body);
    // Record 1 must give 02 00 02 01 55. The record number in the data shows that the replies keep
    // the order of the reads.
    EXPECT_EQ(body, GroupEntry(2, {uint8_t(i + 1), 0x55})) << i;
  }
  // The processed reply goes: the job list empties.
  h.Barrier();
  h.Barrier();
  EXPECT_EQ(h.link().JobList.Count(), 0);
}

TEST_F(LinkJobs, FiftyLiveReportsSentAtOnceAreAllFetchedWithoutTheTimer) {
  PanelSim sim;
  LinkHarness h;
  ASSERT_NO_FATAL_FAILURE(Open(h, sim));
  // With the timer's work held, only the live signal can fetch reports. Any report left for the
  // timer would keep the total below 50.
  h.link().HoldTimerWork(true);
  TNXPID0003_RegisterLiveMessage registration;
  TNXMemoryStream stream = StreamOf(registration);
  ASSERT_EQ(h.link().WriteData(stream, 12, false, 0, true, nullptr, false, false), 0);
  ASSERT_TRUE(sim.WaitForFrames("TNXPID0003_RegisterLiveMessage", 1, std::chrono::seconds(60)));
  // The frame's arrival does not yet mean the panel is ready to report, so a refused send is tried
  // again, up to 100 times. The loop stops at the first success, so 50 reports go out once; if
  // none succeeds, the wait below fails.
  for (int i = 0; i < 100 && !sim.SendLiveReports(50); ++i) std::this_thread::yield();

  ASSERT_TRUE(WaitNoticeTotal(h, em::kLinkNewLiveEvents, 50));
  TNXMemoryStream events;
  uint32_t total = 0;
  ASSERT_EQ(h.link().GetLiveEvents(events, 0, total), 0);
  TNXEventList list;
  list.LoadFromStream(events);
  ASSERT_EQ(list.Count(), 50);
  // Ids 1 to 50 in sequence show that no report was lost, doubled or reordered on its way through
  // the link.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(list.GetItems(i)->EventID, static_cast<uint32_t>(i + 1));
}

TEST_F(LinkJobs, TheLiveStepParsesAQueuedBurstFromOneSignal) {
  LinkHarness h;
  ASSERT_EQ(h.link().CreateMonitoring("THNPMonitoringTest", 173, 2, 1, 0, 0, nullptr), 0);
  h.link().HoldTimerWork(true);
  {
    // The link's own thread uses EventList too. Adding all twenty items under one lock means it
    // finds the burst whole; the block ends before the signal so that CS is free again when the
    // live step wakes.
    std::lock_guard guard(h.link().CS);
    for (uint32_t id = 1; id <= 20; ++id) {
      auto report = std::make_unique<TNXPID0003_LiveEventMessage>();
      report->SetData({uint8_t(id), 0, 0, 0, 1, 0, 1, 0});
      auto item = std::make_unique<TComJobItem>();
      item->Msg = std::move(report);
      h.link().EventList.Add(std::move(item));
    }
  }
  // This is the only signal given. A step that parsed one item per signal would stop at 1 of 20,
  // as the held timer cannot pick up the rest.
  h.link().InternalSetEvent(h.link().LiveEvent);
  ASSERT_TRUE(WaitNoticeTotal(h, em::kLinkNewLiveEvents, 20));
  h.Barrier();
  EXPECT_EQ(h.link().EventList.Count(), 0);
}

TEST_F(LinkJobs, ModuleProgrammingBeginsWritesAndEndsAndAnOpenFileFailsTheItem) {
  for (bool fileOpen : {false, true}) {
    SCOPED_TRACE(fileOpen ? "file already open" : "programming");
    PanelSim sim(WithModule());
    sim.SetModuleFileOpen(kModuleSerial, fileOpen);
    LinkHarness h;
    ASSERT_NO_FATAL_FAILURE(Open(h, sim));
    ASSERT_NO_FATAL_FAILURE(LoadModules(h));
    // The module list is parsed with the module hooks silent.
    EXPECT_TRUE(Notices(h, {em::kLinkNewModule, em::kLinkModuleStatus}).empty());
    const uint32_t batch = WriteModuleJob(h, 13);
    if (!fileOpen) {
      // The end message is the last of the four, so the panel's frames are complete for the
      // comparison once it has arrived.
      ASSERT_TRUE(sim.WaitForFrames("TNXPID000D_EndMessage", 1, std::chrono::seconds(60)));
      h.Barrier();
      std::vector<std::string> order;
      for (const auto& f : sim.Frames()) {
        // Finding the prefix at position 0 means the name starts with it. The list request is left
        // out because LoadModules sent it before the job.
        if (f.className.rfind("TNXPID000D_", 0) == 0 && f.className != "TNXPID000D_GetListMessage")
          order.push_back(f.className);
      }
      EXPECT_EQ(order, (std::vector<std::string>{"TNXPID000D_BeginMessage", "TNXPID000D_WritePhysicalMessage",
                                                 "TNXPID000D_WritePhysicalMessage", "TNXPID000D_EndMessage"}));
      EXPECT_EQ(sim.ModuleMemory(kModuleSerial), (Bytes{0x10, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44}));
      EXPECT_TRUE(WaitNotice(h, em::kLinkJobResult, batch));
      TNXMemoryStream module;
      ASSERT_EQ(h.link().GetModule(module, kModuleBus), 0);
      // The modules belong to the link and may change on its thread, so CS is held while one is
      // read. It stays held to the end of this branch, so the waits come before it.
      std::lock_guard guard(h.link().CS);
      EXPECT_EQ(h.link().Monitoring()->Modules.GetModule(kModuleBus)->ProgrammingStatus,
                monitoring::TModuleProgrammmingStatus::mpsEndFinishing);
    } else {
      ASSERT_TRUE(WaitNotice(h, em::kLinkTokenReleased, 0));
      // kLinkModuleBeginFailed is among the kinds collected but not among those expected, so the
      // comparison also shows that an open file is reported by its own notice alone.
      const auto notices = Notices(h, {em::kLinkModuleFileOpen, em::kLinkModuleBeginFailed, em::kLinkJobResult,
                                       em::kLinkTokenReleased});
      const std::vector<std::pair<uint32_t, intptr_t>> expected = {{em::kLinkModuleFileOpen, kModuleBus},
                                                                   {em::kLinkJobResult, batch},
                                                                   {em::kLinkTokenReleased, 0}};
      EXPECT_EQ(notices, expected);
      EXPECT_EQ(sim.Count("TNXPID000D_WritePhysicalMessage"), 0u);
    }
  }
}

TEST_F(LinkJobs, CancelAllMidTransferRemovesTheCancelledItemsAndReleasesTheToken) {
  PanelSim sim;
  PanelReply slow;
  // Answered one after another, 64 writes with a 20 ms delay need about 1.3 s, so a cancel after
  // the second frame falls well inside the transfer.
  slow.delay = milliseconds(20);
  sim.Script("TNXPID0007_WriteMessage", slow);
  LinkHarness h;
  ASSERT_NO_FATAL_FAILURE(Open(h, sim));
  TNXBatchMessage batch;
  for (uint16_t record = 1; record <= 64; ++record) batch.InMsgList.Add(RecordWrite(0, record, 1, {1, 2}));
  TNXMemoryStream stream = StreamOf(batch);
  ASSERT_EQ(h.link().WriteData(stream, 14, true, 1, true, nullptr, false, false), 0);
  ASSERT_TRUE(sim.WaitForFrames("TNXPID0007_WriteMessage", 2, std::chrono::seconds(60)));
  // Only the sign is checked, because how far the batch has come at this moment depends on timing.
  EXPECT_GE(h.link().CancelAllMessages(), 0);
  TNXCustomMessage* found = nullptr;
  uint32_t dataType = 0;
  // Looked up without a barrier first: the batch must already be out of JobList when
  // CancelAllMessages returns, while its notices may follow later.
  EXPECT_EQ(h.link().JobList.GetItemFromMsgNumber(batch.MsgNumber, found, dataType), nullptr);
  ASSERT_TRUE(WaitNotice(h, em::kLinkTokenReleased, 0));
  ASSERT_TRUE(WaitNotice(h, em::kLinkJobResult, batch.MsgNumber));  // the cancelled batch ends
  EXPECT_LT(sim.Count("TNXPID0007_WriteMessage"), 64u);
  EXPECT_FALSE(sim.TokenHeld());
}

TEST_F(LinkJobs, ARefusedTokenLeavesTheWriteQueuedUntilItsMessagesAreCancelled) {
  PanelSim sim;
  // Set before the link connects, so the first attempt to acquire the token is already refused.
  sim.SetTokenBusy(true);
  LinkHarness h;
  ASSERT_NO_FATAL_FAILURE(Open(h, sim));
  auto write = RecordWrite(0, 1, 1, {1});
  TNXMemoryStream stream = StreamOf(*write);
  ASSERT_EQ(h.link().WriteData(stream, 15, true, 1, true, nullptr, false, false), 0);
  // The notice's lParam carries the panel's answer: 0 when the token was granted, as in the first
  // test, and here kTokenBusy.
  ASSERT_TRUE(WaitNotice(h, em::kLinkTokenAcquireAnswered, peers::kTokenBusy));
  h.Barrier();
  // A refusal neither fails nor drops the write: it stays in InJobList and the status keeps
  // cs_TokenAcquiring, so the job is still waiting for the token.
  EXPECT_EQ(h.link().InJobList.Count(), 1);
  EXPECT_TRUE(h.link().ConnectionStatus().Contains(Status::cs_TokenAcquiring));
  EXPECT_EQ(sim.Count("TNXPID0007_WriteMessage"), 0u);

  h.link().CancelMessages(15);
  h.Barrier();
  EXPECT_EQ(h.link().InJobList.Count(), 0);
  // Counted again after the cancel, to show that removing the write did not send it.
  EXPECT_EQ(sim.Count("TNXPID0007_WriteMessage"), 0u);
}

// ---- The link's own queues.

TEST_F(LinkJobs, WebPageNoticesAreTakenByTheirTicketsInTheOrderTheyCame) {
  PanelSim sim;
  LinkHarness h;
  ASSERT_NO_FATAL_FAILURE(Open(h, sim));
  TNXQP903_WebPageConnectMessage connect;
  connect.MsgNumber = 0x40000101;
  TNXQP903_WebPageDisconnectMessage disconnect;
  disconnect.MsgNumber = 0x40000102;
  h.Inject(connect);
  h.Inject(disconnect);
  // The lParam of a web-page notice is a ticket for the message the link has stored. The owner
  // uses it to fetch that message.
  const platform::ThreadMessage first = h.owner().WaitForMessage(em::kLinkWebPageConnect);
  const platform::ThreadMessage second = h.owner().WaitForMessage(em::kLinkWebPageDisconnect);
  TNXMemoryStream taken;
  ASSERT_EQ(h.link().GetItemFromReceivedMsgQueue(static_cast<uint32_t>(first.lParam), &taken), 0);
  std::unique_ptr<TNXCustomMessage> m;
  ASSERT_EQ(StreamToMessage(m, &taken), 0);
  EXPECT_EQ(m->ClassName(), "TNXQP903_WebPageConnectMessage");
  ASSERT_EQ(h.link().GetItemFromReceivedMsgQueue(static_cast<uint32_t>(second.lParam), &taken), 0);
  ASSERT_EQ(StreamToMessage(m, &taken), 0);
  EXPECT_EQ(m->ClassName(), "TNXQP903_WebPageDisconnectMessage");
  // A ticket works once: its message left the queue with the first take, so asking again gives
  // E_FAIL.
  EXPECT_EQ(h.link().GetItemFromReceivedMsgQueue(static_cast<uint32_t>(second.lParam), &taken), foundation::E_FAIL);
}

TEST_F(LinkJobs, AtMost256WebPageNoticesWaitTheOldestGoesFirst) {
  PanelSim sim;
  LinkHarness h;
  ASSERT_NO_FATAL_FAILURE(Open(h, sim));
  // One more than the queue holds, so exactly one message has to give way.
  const size_t notices = comm::THNPComLink::kReceivedMsgQueueLimit + 1;
  for (size_t i = 0; i < notices; ++i) {
    TNXQP903_WebPageConnectMessage connect;
    connect.MsgNumber = 0x40000300 + static_cast<uint32_t>(i);
    h.Inject(connect);
  }
  std::vector<intptr_t> tickets;
  size_t from = 0;
  while (tickets.size() < notices) {
    const long at = h.owner().WaitForMatch(from, [](const platform::ThreadMessage& m) {
      return m.message == em::kLinkWebPageConnect;
    });
    ASSERT_GE(at, 0);
    // A ticket is collected for every notice, including the one whose message has been dropped by
    // now; the owner only learns of the drop when the take fails.
    tickets.push_back(h.owner().Received()[static_cast<size_t>(at)].lParam);
    from = static_cast<size_t>(at) + 1;
  }
  TNXMemoryStream taken;
  EXPECT_EQ(h.link().GetItemFromReceivedMsgQueue(static_cast<uint32_t>(tickets.front()), &taken), foundation::E_FAIL);
  // The second oldest and the newest are still there, so the overflow cost the oldest message and
  // neither emptied the queue nor turned the new one away.
  EXPECT_EQ(h.link().GetItemFromReceivedMsgQueue(static_cast<uint32_t>(tickets[1]), &taken), 0);
  EXPECT_EQ(h.link().GetItemFromReceivedMsgQueue(static_cast<uint32_t>(tickets.back()), &taken), 0);
}

TEST_F(LinkJobs, ADiscardListThatDoesNotLoadLeavesTheOldOneInPlace) {
  LinkHarness h;
  ASSERT_EQ(h.link().CreateMonitoring("THNPMonitoringTest", 173, 2, 1, 0, 0, nullptr), 0);
  TSEventDiscardedList list;
  list.Add(5, 7);
  TNXMemoryStream good;
  list.SaveToStream(good);
  ASSERT_EQ(h.link().SetEventDiscardedList(good), 0);
  TNXMemoryStream cut;
  // The copy is three bytes short, so loading has to fail at its end, after the start of the list
  // has been read.
  cut.WriteBuffer(good.Bytes().data(), static_cast<int64_t>(good.Bytes().size() - 3));
  EXPECT_EQ(h.link().SetEventDiscardedList(cut), foundation::E_FAIL);
  std::lock_guard guard(h.link().CS);
  // The entry from the first list must survive, so a new list may replace the old one only after
  // it has loaded completely.
  EXPECT_TRUE(h.link().Monitoring()->EventDiscardedList.Exist(5, 7));
}

TEST_F(LinkJobs, OnlyWholeEntriesOfAPendingTaskListFailTheirMessages) {
  PanelSim sim;
  PanelReply silent;
  // The panel leaves the read unanswered, so it is still outstanding when the task list arrives
  // and could be failed by it.
  silent.silences = 100;
  sim.Script("TNXPID0007_ReadMessage", silent);
  LinkHarness h;
  ASSERT_NO_FATAL_FAILURE(Open(h, sim));
  Window window;
  TNXBatchMessage batch;
  batch.InMsgList.Add(RecordRead(0, 1, {2}));
  // The task list names the read inside the batch and not the batch itself, so the number of the
  // inner message is needed.
  const uint32_t inner = batch.InMsgList.GetItems(0)->MsgNumber;
  TNXMemoryStream stream = StreamOf(batch);
  ASSERT_EQ(h.link().WriteData(stream, 16, true, 15, false, nullptr, false, false), 0);
  h.link().RegisterWindow(window.handle, 16);
  ASSERT_EQ(h.link().EndOfJob(16), 0);
  ASSERT_TRUE(sim.WaitForFrames("TNXPID0007_ReadMessage", 1, std::chrono::seconds(60)));
  h.Barrier();

  // One whole entry whose flag skips it, then five bytes of a cut one naming the read.
  Bytes tasks{0, uint8_t(inner), uint8_t(inner >> 8), uint8_t(inner >> 16), uint8_t(inner >> 24), 1, 0, 0,
              0, uint8_t(inner), uint8_t(inner >> 8), uint8_t(inner >> 16), uint8_t(inner >> 24)};
  TNXNotifyTasksPendingMessage pending;
  pending.MsgNumber = 0x40000201;
  // The list is 13 bytes long and an entry takes 8, so it holds one whole entry and a rest of 5.
  // That rest already contains the read's full number, low byte first, so only a check of the
  // length keeps it from being used.
  pending.TaskList.WriteBuffer(tasks.data(), static_cast<int64_t>(tasks.size()));
  h.Inject(pending);
  h.Barrier();
  const std::vector<uint32_t> posted = window.Messages();
  // Had the cut entry been acted on, the read would have failed and its window would have one of
  // these two messages.
  EXPECT_EQ(std::count(posted.begin(), posted.end(), em::kWindowJobFailed), 0);
  EXPECT_EQ(std::count(posted.begin(), posted.end(), em::kWindowJobFailedAndDone), 0);
}

}  // namespace comm::link_jobs_test
