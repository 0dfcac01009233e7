// The LP896 protocol over the process's communication manager, a site's real link, the
// network library's stand-in and the simulated communicator (over TCP through the IP module
// and over a pseudo-terminal): connection and refusal, full reads with the merge of offline
// edits, full writes with their masks, the forced write after a reset, the account's panel
// ID and PC password after a write, the heartbeat, the buffered events of the ring, the
// commands and the automatic operations.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "comm/protocols/lp896/tests/lp896_support.h"
#include "comm/site_routines/site_routines.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "panel/eeprom_map.h"
#include "platform/clock.h"
#include "tools/peers/quillor_panel_sim.h"

namespace comm::lp896_test {

namespace {

using Seq = TSMConnectionSequence;
constexpr int32_t kSerialPort = 62;

enum class Link { Serial, IPModule };

struct Connected {
  std::unique_ptr<peers::QuillorPanelSim> sim;
  std::unique_ptr<LP896Site> site;
  std::unique_ptr<ConnectionDriver> driver;
  int changes = 0;
};

std::vector<uint8_t> Bytes(const panel::TDSMemoryStream& MS) {
  const uint8_t* p = MS.Memory();
  return p ? std::vector<uint8_t>(p, p + MS.Size()) : std::vector<uint8_t>{};
}

bool WaitFor(const std::function<bool()>& Done) {
  for (int i = 0; i < 500; ++i) {
    if (Done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return Done();
}

class LP896Connection : public LP896Test {
 protected:
  void SetUp() override {
    LP896Test::SetUp();
    GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
  }
  void TearDown() override {
    fake_.OnPanelBlockCounterChanged = nullptr;
    hn_set_serial_port_path(kSerialPort, nullptr);
    LP896Test::TearDown();
  }

  void Connect(Connected& c, peers::QuillorPanelSimOptions options, Link link, bool complete = true) {
    if (link == Link::IPModule) options.panel.ipModule = true;
    c.sim = std::make_unique<peers::QuillorPanelSim>(options);
    c.site = std::make_unique<LP896Site>(fake_);
    LP896Site& s = *c.site;
    if (link == Link::Serial) {
      ASSERT_NO_FATAL_FAILURE(UsePtyLine(c.sim->Panel(), s.info, kSerialPort));
    } else {
      ASSERT_NO_FATAL_FAILURE(UseTcpLine(c.sim->Panel(), s.info));
    }
    fake_.OnPanelBlockCounterChanged = [&c](IEngineSiteManager*, TPanelInfo*) { ++c.changes; };
    c.driver = std::make_unique<ConnectionDriver>(s, Seq::csConnectAndLogin, options.panelId, options.pcPassword, true);
    ASSERT_NO_FATAL_FAILURE(c.driver->Start());
    if (!complete) return;
    ASSERT_TRUE(c.driver->RunSteps()) << "step " << c.driver->failedStep << " identification "
                                      << c.driver->identifyResult;
    // The counter and module-block jobs of the connection.
    ASSERT_TRUE(c.driver->RunEventJobs([&] { return c.driver->Handled(lp896_data_type::kBlockCounter) &&
                                                     c.driver->Handled(lp896_data_type::kModuleStatusList); }));
  }

  static panel::TEEpromManager& Images(LP896Site& s) { return *s.Panel()->EEpromManager(); }
  static std::vector<uint8_t> File(LP896Site& s) { return Bytes(Images(s).EEpromFile()); }
  static std::vector<uint8_t> Device(LP896Site& s) { return Bytes(Images(s).EEpromDevice()); }
  static void EditFile(LP896Site& s, uint32_t At, std::initializer_list<uint8_t> Values) {
    uint8_t* p = Images(s).EEpromFile().Memory();
    for (uint8_t v : Values) p[At++] = v;
  }

  void FullRead(Connected& c, bool Overwrite) {
    const int before = fake_.reloads;
    uint32_t job = 0;
    ASSERT_EQ(c.site->P().NXPanelReadAllData(&c.site->info, job, nullptr, true, false, Overwrite), 0);
    ASSERT_TRUE(c.driver->RunEventJobs([&] { return fake_.reloads > before; }));
  }

  void FullWrite(Connected& c) {
    const int before = fake_.writeJobs;
    uint32_t job = 0;
    ASSERT_EQ(c.site->P().NXPanelWriteAllData(&c.site->info, job, true, nullptr, true, false, false, false, false), 0);
    ASSERT_TRUE(c.driver->RunEventJobs([&] { return fake_.writeJobs > before; }));
  }

  // The protocol's heartbeat batch under a GUID of its own (the link's own heartbeat stays
  // apart), handed through until its reads reached the images.
  void HeartBeat(Connected& c) {
    LP896Site& s = *c.site;
    ASSERT_NO_FATAL_FAILURE(SendOwnHeartBeat(s));
    const int before = fake_.reloads;
    ASSERT_TRUE(c.driver->RunEventJobs([&] { return fake_.reloads > before; }));
  }

  std::vector<std::pair<uint32_t, uint32_t>> EventRequests(Connected& c, size_t From = 0) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    auto frames = c.sim->FramesOf("TNXPID0004_BufferedEventsMessage");
    for (size_t i = From; i < frames.size(); ++i) {
      auto* m = dynamic_cast<netmsg::TNXPID0004_BufferedEventsMessage*>(frames[i].get());
      out.emplace_back(m->StartAt, m->Count);
    }
    return out;
  }
};

// The communicator connects over TCP through the IP module and over a serial line: it is
// identified, its buffer geometry taken from the initiate reply, its counter and module
// block read, and the connection completes (event, status 2, heartbeat).
TEST_F(LP896Connection, ConnectsIdentifiesTakesTheGeometryReadsCounterAndModulesAndCompletes) {
  for (Link link : {Link::IPModule, Link::Serial}) {
    SCOPED_TRACE(link == Link::Serial ? "serial" : "IP module");
    fake_.statuses.clear();
    fake_.completed = 0;
    peers::QuillorPanelSimOptions options = peers::LP896CommunicatorOptions();
    options.eventBufferSize = 200;
    options.eventsPerRequest = 6;
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, options, link));
    LP896Site& s = *c.site;
    EXPECT_EQ(fake_.completed, 1);
    EXPECT_EQ(s.info.ConnectionStatus, 2);
    EXPECT_EQ(fake_.statuses, std::vector<int32_t>{2});
    EXPECT_FALSE(platform::IsNullGuid(s.info.FHeartBeatMsgGuid));
    EXPECT_TRUE(c.sim->LoggedIn());
    EXPECT_EQ(s.info.ProductID, kLP896ProductID);
    EXPECT_EQ(s.info.SerialNo, options.serialNo);
    EXPECT_EQ(s.Panel()->PanelSerialNo(), options.serialNo);
    EXPECT_EQ(s.info.Name, "LU896");
    EXPECT_EQ(s.P().EventBufferSize(), 200);
    EXPECT_EQ(s.P().EventPerCommand(), 6);
    EXPECT_EQ(c.sim->Panel().Count("TNXPID0004_GetAllBlockCounters"), 1u);
    EXPECT_EQ(Device(s)[33], c.sim->Counter(0));
    bool moduleBlock = false;
    for (const auto& f : c.sim->FramesOf("TNXPID0004_ReadCPProgrammingMessage"))
      moduleBlock = moduleBlock || dynamic_cast<netmsg::TNXPID0004_ReadCPProgrammingMessage*>(f.get())->BlockStart == 1152;
    EXPECT_TRUE(moduleBlock);
    // The module block changes only bytes 1152-1195 of the device image.
    const std::vector<uint8_t> image = c.sim->Image();
    const std::vector<uint8_t> device = Device(s);
    EXPECT_TRUE(std::equal(image.begin() + 1152, image.begin() + 1196, device.begin() + 1152));
    EXPECT_EQ(device[1196], 0);
  }
}

// Another product answers 11 and disconnects before any login.
TEST_F(LP896Connection, AForeignProductAnswers11AndDisconnects) {
  peers::QuillorPanelSimOptions options = peers::LP896CommunicatorOptions();
  options.familyId = 0xA1;
  options.productId = 0x23;
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, options, Link::IPModule, false));
  EXPECT_FALSE(c.driver->RunSteps());
  EXPECT_EQ(c.driver->identifyResult, 11);
  EXPECT_EQ(c.driver->identifyStatus, 0);
  EXPECT_NE(c.site->info.DisconnectJobID, 0u);
  EXPECT_EQ(c.sim->Logins(), 0);
}

// A full read merges: a byte edited offline keeps its value while the communicator's other
// changes come in; with overwrite asked, the file image becomes the device image.
TEST_F(LP896Connection, AFullReadKeepsOfflineEditsUnlessOverwriteIsAsked) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, peers::LP896CommunicatorOptions(), Link::IPModule));
  LP896Site& s = *c.site;
  ASSERT_NO_FATAL_FAILURE(FullRead(c, false));
  const std::vector<uint8_t> image = c.sim->Image();
  std::vector<uint8_t> file = File(s);
  EXPECT_TRUE(std::equal(image.begin() + 50, image.begin() + 1152, file.begin() + 50));
  EXPECT_EQ(file[33], image[33]);

  EditFile(s, 100, {0xAA});
  c.sim->ChangeImage(100, {0x55, 0x66});
  ASSERT_NO_FATAL_FAILURE(FullRead(c, false));
  file = File(s);
  EXPECT_EQ(file[100], 0xAA);  // edited offline: kept
  EXPECT_EQ(file[101], 0x66);  // not edited: the communicator's
  EXPECT_EQ(Device(s)[100], 0x55);
  EXPECT_EQ(fake_.overwritesSignalled, 0);

  ASSERT_NO_FATAL_FAILURE(FullRead(c, true));
  EXPECT_EQ(File(s), Device(s));
  EXPECT_EQ(File(s)[100], 0x55);
  EXPECT_EQ(fake_.overwritesSignalled, 1);
}

// A full write sends only the differing blocks with their masks and reads the counter in
// the same batch; after a reset to defaults every block goes whole. Writing the block of
// bytes 53-56 gives the account the written panel ID and PC password.
TEST_F(LP896Connection, AFullWriteSendsDifferingBlocksWithMasksThenWholeBlocksAfterAReset) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, peers::LP896CommunicatorOptions(), Link::IPModule));
  LP896Site& s = *c.site;
  ASSERT_NO_FATAL_FAILURE(FullRead(c, false));
  const size_t counterReads = c.sim->Panel().Count("TNXPID0004_GetAllBlockCounters");
  s.account.ItemNo = 9;

  EditFile(s, 60, {0x11});
  EditFile(s, 500, {0x22});
  ASSERT_NO_FATAL_FAILURE(FullWrite(c));
  auto writes = c.sim->FramesOf("TNXPID0004_WriteCPProgrammingMessage");
  ASSERT_EQ(writes.size(), 2u);
  auto* first = dynamic_cast<netmsg::TNXPID0004_WriteCPProgrammingMessage*>(writes[0].get());
  auto* second = dynamic_cast<netmsg::TNXPID0004_WriteCPProgrammingMessage*>(writes[1].get());
  EXPECT_EQ(first->BlockStart, 50u);
  EXPECT_EQ(second->BlockStart, 449u);
  std::vector<int32_t> mask(64, -1);
  mask[10] = 0x11;
  const std::vector<uint8_t> raw = first->DataMask.Bytes();
  ASSERT_EQ(raw.size(), 256u);
  std::vector<int32_t> sent(64);
  std::memcpy(sent.data(), raw.data(), raw.size());
  EXPECT_EQ(sent, mask);
  EXPECT_EQ(c.sim->Panel().Count("TNXPID0004_GetAllBlockCounters"), counterReads + 1);
  EXPECT_EQ(c.sim->Image()[60], 0x11);
  EXPECT_EQ(c.sim->Image()[500], 0x22);
  EXPECT_EQ(Device(s)[33], c.sim->Counter(0));
  EXPECT_EQ(File(s)[33], Device(s)[33]);
  // The block at 50 holds the panel ID and PC password: the account takes them.
  EXPECT_EQ(s.account.Password1, "1234");
  EXPECT_EQ(s.account.Password2, "5678");

  EditFile(s, 53, {0xAB, 0xCD, 0x01, 0x02});
  ASSERT_NO_FATAL_FAILURE(FullWrite(c));
  EXPECT_EQ(s.account.Password1, "ABCD");
  EXPECT_EQ(s.account.Password2, "0102");
  EXPECT_EQ(fake_.passwordUpdates, (std::vector<std::string>{"9:1234:5678", "9:ABCD:0102"}));

  // Nothing differs: nothing is sent, the panel is stored and saved.
  const size_t sentBefore = c.sim->FramesOf("TNXPID0004_WriteCPProgrammingMessage").size();
  const int saves = fake_.panelSaves;
  uint32_t job = 0;
  ASSERT_EQ(s.P().NXPanelWriteAllData(&s.info, job, true, nullptr, true, false, false, false, false), 0);
  EXPECT_EQ(fake_.panelSaves, saves + 1);

  ASSERT_EQ(s.P().ResetPanelDataToDefault(&s.info), 0);
  EXPECT_TRUE(s.P().PanelForceWrite());
  EXPECT_TRUE(s.P().ResetPanelToDefault());
  EXPECT_EQ(fake_.waitShown, 1);
  EXPECT_EQ(fake_.waitClosed, 1);
  ASSERT_NO_FATAL_FAILURE(FullWrite(c));
  writes = c.sim->FramesOf("TNXPID0004_WriteCPProgrammingMessage");
  ASSERT_EQ(writes.size(), sentBefore + 17);
  for (size_t i = sentBefore; i < writes.size(); ++i)
    EXPECT_EQ(dynamic_cast<netmsg::TNXPID0004_WriteCPProgrammingMessage*>(writes[i].get())->DataMask.Size(), 0);
  EXPECT_FALSE(s.P().PanelForceWrite());
}

// A heartbeat refreshes the status addresses in both images; a counter changed behind the
// program raises the site manager's event.
TEST_F(LP896Connection, AHeartbeatRefreshesTheStatusAddressesAndSeesACounterChangedBehind) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, peers::LP896CommunicatorOptions(), Link::IPModule));
  LP896Site& s = *c.site;
  ASSERT_NO_FATAL_FAILURE(FullRead(c, false));
  const int changes = c.changes;
  c.sim->ChangeImage(433, {10, 0, 0, 7});  // the communicator's own change moves its counter
  c.sim->ChangeImage(848, {192, 168, 1, 9});
  ASSERT_NO_FATAL_FAILURE(HeartBeat(c));
  EXPECT_EQ(Device(s)[433], 10);
  EXPECT_EQ(File(s)[436], 7);
  EXPECT_EQ(Device(s)[851], 9);
  EXPECT_TRUE(s.info.BlockCounterChanged);
  EXPECT_GT(c.changes, changes);
  EXPECT_TRUE(s.P().NXIsPanelBlockCountersAreDifferent(&s.info));
}

// The ring: equal positions ask nothing; ten new events with four a request are asked as 4,
// 4 and 2 from the newest backwards; the end stores the new position; a panel more than a
// buffer ahead is asked for B events; a cancel keeps what arrived.
TEST_F(LP896Connection, TheRingIsReadFromTheAccountsPositionToTheCommunicators) {
  peers::QuillorPanelSimOptions options = peers::LP896CommunicatorOptions();
  options.eventBufferSize = 16;
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, options, Link::IPModule));
  LP896Site& s = *c.site;
  uint32_t job = 0;

  // Equal positions.
  ASSERT_EQ(s.P().NXGetAllNewBufferEvents(&s.info, job), 0);
  ASSERT_TRUE(c.driver->RunEventJobs([&] { return fake_.totals.size() == 1; }));
  EXPECT_EQ(fake_.totals.back(), 0);
  EXPECT_TRUE(EventRequests(c).empty());

  c.sim->AddEvents(10);
  job = 0;
  ASSERT_EQ(s.P().NXGetAllNewBufferEvents(&s.info, job), 0);
  ASSERT_TRUE(c.driver->RunEventJobs([&] { return fake_.uploadFinished == 1; }));
  EXPECT_EQ(EventRequests(c), (std::vector<std::pair<uint32_t, uint32_t>>{{6, 4}, {2, 4}, {0, 2}}));
  EXPECT_EQ(s.info.SoftEventPointer, 10u);
  EXPECT_EQ(s.info.SoftEventBufferCycleCounter, 0u);
  EXPECT_EQ(s.info.BufferEventProgress.EventCount(), 10u);
  EXPECT_GE(fake_.newEventCalls, 1);
  EXPECT_EQ(s.info.NewBufferedEvents, 0);

  // More than a buffer ahead (the ring wrapped twice since), for an account whose store
  // holds no event: it starts from slot 0 of cycle 0 and asks for B events.
  c.sim->AddEvents(40);
  fake_.highestEventID = 0;
  const size_t asked = EventRequests(c).size();
  job = 0;
  ASSERT_EQ(s.P().NXGetAllNewBufferEvents(&s.info, job), 0);
  ASSERT_TRUE(c.driver->RunEventJobs([&] { return fake_.uploadFinished == 2; }));
  uint32_t sum = 0;
  for (const auto& r : EventRequests(c, asked)) sum += r.second;
  EXPECT_EQ(fake_.totals.back(), 16);
  EXPECT_EQ(sum, 16u);
  EXPECT_EQ(s.info.SoftEventPointer, c.sim->EventPointer());
  EXPECT_EQ(s.info.SoftEventBufferCycleCounter, c.sim->EventCycle());

  fake_.highestEventID = -1;

  // Cancelled once events arrived: what arrived stays the upload's total.
  c.sim->AddEvents(5);
  job = 0;
  ASSERT_EQ(s.P().NXGetAllNewBufferEvents(&s.info, job), 0);
  ASSERT_TRUE(c.driver->RunEventJobs([&] { return s.info.BufferEventProgress.EventCount() > 0; }));
  ASSERT_EQ(s.P().NXCancelBufferEventUpload(&s.info), 0);
  EXPECT_EQ(s.info.BufferEventProgress.TotalEvent, s.info.BufferEventProgress.EventCount());
  EXPECT_EQ(s.info.BufferEventProgress.NXBufferEventJobIDList.Count(), 0);
  EXPECT_EQ(fake_.uploadFinished, 3);
}

// Receiver 1's registration writes the receiver blocks from the file image with the
// counter read, then asks for registration with receiver number 0; receiver 0 is refused
// and sends nothing; the clock goes with its second count, negative before 1970.
TEST_F(LP896Connection, CommandsRegistrationAndTheClock) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, peers::LP896CommunicatorOptions(), Link::IPModule));
  LP896Site& s = *c.site;
  const size_t counterReads = c.sim->Panel().Count("TNXPID0004_GetAllBlockCounters");
  const int writeJobs = fake_.writeJobs;
  ASSERT_GE(s.P().NXIPRRegisterCommand(&s.info, 1, 3), 0);
  ASSERT_TRUE(c.driver->RunEventJobs([&] { return fake_.writeJobs > writeJobs; }));
  ASSERT_TRUE(WaitFor([&] { return c.sim->Panel().Count("TNXPID0004_IPRControlMessage") == 1; }));
  std::vector<std::pair<uint32_t, size_t>> blocks;
  for (const auto& f : c.sim->FramesOf("TNXPID0004_WriteCPProgrammingMessage")) {
    auto* w = dynamic_cast<netmsg::TNXPID0004_WriteCPProgrammingMessage*>(f.get());
    std::vector<uint8_t> data;
    w->GetData(data);
    blocks.emplace_back(w->BlockStart, data.size());
    EXPECT_EQ(w->DataMask.Size(), 0);
  }
  EXPECT_EQ(blocks, (std::vector<std::pair<uint32_t, size_t>>{{142, 2}, {192, 64}, {256, 64}, {320, 64}, {383, 8}}));
  EXPECT_EQ(c.sim->Panel().Count("TNXPID0004_GetAllBlockCounters"), counterReads + 1);
  auto* control = dynamic_cast<netmsg::TNXPID0004_IPRControlMessage*>(c.sim->FramesOf("TNXPID0004_IPRControlMessage")[0].get());
  EXPECT_EQ(control->Command, 1);
  EXPECT_EQ(control->IPRNo, 0);
  EXPECT_EQ(control->ModuleNo, 3);
  EXPECT_EQ(fake_.iprSent, 1);

  // Receiver 0 (and 3) do not exist: refused, nothing sent before the restart that follows.
  EXPECT_EQ(s.P().NXIPRRegisterCommand(&s.info, 0, 3), foundation::E_FAIL);
  EXPECT_EQ(s.P().NXIPRRegisterCommand(&s.info, 3, 3), foundation::E_FAIL);
  ASSERT_GE(s.P().NXRestartPanelCommand(&s.info), 0);
  ASSERT_TRUE(WaitFor([&] { return c.sim->Panel().Count("TNXPID0004_RestartPanelControlMessage") == 1; }));
  EXPECT_EQ(c.sim->Panel().Count("TNXPID0004_IPRControlMessage"), 1u);
  EXPECT_EQ(c.sim->FramesOf("TNXPID0004_WriteCPProgrammingMessage").size(), 5u);
  EXPECT_EQ(fake_.iprSent, 1);

  ASSERT_GE(s.P().NXModuleCommand(nullptr, 5, true, nullptr), 0);
  ASSERT_GE(s.P().NXCancelReportingCommand(&s.info), 0);
  ASSERT_TRUE(WaitFor([&] { return c.sim->Panel().Count("TNXPID0004_CancelReportingControlMessage") == 1; }));
  EXPECT_EQ(c.sim->Panel().Count("TNXPID0004_RemoveMissingModuleControlMessage"), 1u);

  ASSERT_GE(s.P().NXSetPanelDateTime(&s.info, platform::EncodeDateTime(1969, 12, 31, 23, 59)), 0);
  ASSERT_TRUE(WaitFor([&] { return c.sim->Panel().Count("TNXPID0004_SetPanelUnixTimeMessage") == 1; }));
  EXPECT_EQ(c.sim->LastUnixTime(), -60);

  // A time reply that is no date gives 2000-01-01 01:01:01.001.
  netmsg::TNXPID0004_SetPanelTimeMessage reply;
  reply.Year = 2026;
  reply.Month = 13;
  reply.Day = 1;
  ASSERT_EQ(s.P().NXProcess_UpdatePanelDateTime(0, &reply), 0);
  ASSERT_EQ(fake_.dateTimes.size(), 1u);
  EXPECT_EQ(fake_.dateTimes[0], platform::EncodeDateTime(2000, 1, 1, 1, 1, 1, 1));
}

// An automatic operation reads the new events, then the programming, and ends its job.
TEST_F(LP896Connection, AnAutomaticOperationReadsEventsThenProgrammingThenEnds) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, peers::LP896CommunicatorOptions(), Link::IPModule));
  LP896Site& s = *c.site;
  c.sim->AddEvents(3);
  s.info.FAutomaticMode = amSchedule;
  s.info.AutoMaticJobeCloseConnection = false;
  ASSERT_GE(s.P().NXPrepareAutomaticOperations(&s.info, TScheduleEventType::et_NewEventsOnly,
                                               TScheduleProgrammingType::pt_PanelToPc),
            0);
  EXPECT_EQ(s.info.CurrentAutomaticTask, TCurrentAutomaticTask::caoEvent);
  ASSERT_TRUE(c.driver->RunEventJobs([&] { return fake_.jobsFinished == 1; }));
  EXPECT_EQ(fake_.uploadFinished, 1);
  EXPECT_EQ(s.info.CurrentAutomaticTask, TCurrentAutomaticTask::caoProg);
  EXPECT_EQ(s.info.SoftEventPointer, 3u);
  // The events were asked before the programming.
  const auto& frames = c.sim->Panel().Frames();
  long lastEvent = -1, firstProgramming = -1;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].className == "TNXPID0004_BufferedEventsMessage") lastEvent = static_cast<long>(i);
    auto* read = dynamic_cast<netmsg::TNXPID0004_ReadCPProgrammingMessage*>(frames[i].message.get());
    if (firstProgramming < 0 && read && read->BlockStart == 50) firstProgramming = static_cast<long>(i);
  }
  EXPECT_GE(lastEvent, 0);
  EXPECT_GT(firstProgramming, lastEvent);
}

}  // namespace

}  // namespace comm::lp896_test
