// Record and bus-module programming through the record-based protocols, end to end: the
// process's communication manager, a site's real link and the simulated record-based panel
// on 127.0.0.1 (the Solvanta panels over their UDP socket, the WQ1550 panel over a serial
// line), with the fake site manager playing the program's part. Record reads and writes with
// their replies, a reply that never comes and a link that drops mid-transfer; module reads,
// writes, deletes and lists with their replies.
#include <gtest/gtest.h>

#include <algorithm>

#include "comm/parsers/record_type_parser.h"
#include "comm/parsers/wq1550_record_type_parser.h"
#include "comm/protocols/testing/record_based_support.h"
#include "comm/site_routines/site_routines.h"
#include "halvion_network/hn_manager.h"
#include "monitoring/model/module_status.h"
#include "netmsg/pid0008_messages.h"
#include "netmsg/pid000c_messages.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/pid0007_messages.h"
#include "panel/items/panel_module.h"
#include "panel/module_info.h"
#include "panel/record_types.h"
#include "tools/peers/record_panel_sim.h"

namespace comm::record_based_test::programming_test {

namespace {

using foundation::E_FAIL;
using CT = TConnectionType;
using Seq = TSMConnectionSequence;
using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;
constexpr int32_t kSerialPort = 59;
const std::string kModuleSerial = "0A0B0C0D";
constexpr uint16_t kModuleBus = 5;
constexpr int32_t kModuleSize = 64;

enum class Family { V1, V2, WQ };

// Group ids as a read request lists them: 16-bit, low byte first, from (first, last) runs.
Bytes GroupIDs(std::initializer_list<std::pair<uint16_t, uint16_t>> Runs) {
  Bytes out;
  for (auto [first, last] : Runs)
    for (uint32_t id = first; id <= last; ++id) out.insert(out.end(), {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)});
  return out;
}

// One entry of a write body or read reply: the group id, a length byte and the bytes.
Bytes Entry(uint16_t GroupID, const Bytes& Data) {
  Bytes out = {static_cast<uint8_t>(GroupID), static_cast<uint8_t>(GroupID >> 8), static_cast<uint8_t>(Data.size())};
  out.insert(out.end(), Data.begin(), Data.end());
  return out;
}

Bytes Prefix(const panel::TDSMemoryStream& MS, size_t N) {
  Bytes out(MS.Memory(), MS.Memory() + std::min<int64_t>(MS.Size(), static_cast<int64_t>(N)));
  return out;
}

Bytes Whole(const panel::TDSMemoryStream& MS) { return Bytes(MS.Memory(), MS.Memory() + MS.Size()); }

void SetImage(panel::TDSMemoryStream& MS, const Bytes& B) {
  MS.Clear();
  MS.Write(B.data(), static_cast<int64_t>(B.size()));
  MS.SetPosition(0);
}

// Hands completed jobs to the protocol until Done holds; false when it does not within the
// time (the link's heartbeats keep jobs coming).
bool Until(ConnectionDriver& Driver, const std::function<bool()>& Done, std::chrono::seconds Limit = std::chrono::seconds(45)) {
  const auto end = std::chrono::steady_clock::now() + Limit;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end || !Driver.RunJobCount(1)) return Done();
  }
  return true;
}

struct Connected {
  std::unique_ptr<peers::RecordPanelSim> sim;
  std::unique_ptr<RecordSite> site;
  std::unique_ptr<ConnectionDriver> driver;
  std::vector<std::unique_ptr<panel::TPanelModule>> modules;
  int completed = 0;
  TRecordBasedCOMProtocol& P() const { return site->P(); }
  TPanelInfo& Info() const { return site->info; }
  peers::PanelSim& Panel() const { return sim->Panel(); }
};

class RecordBasedProgramming : public RecordBasedTest {
 protected:
  void SetUp() override {
    RecordBasedTest::SetUp();
    GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
  }
  void TearDown() override {
    hn_set_serial_port_path(kSerialPort, nullptr);
    RecordBasedTest::TearDown();
  }

  // A connected site of that class (V1 with the IP module in front of the panel).
  void Connect(Connected& c, Family kind) {
    const bool wq = kind == Family::WQ;
    peers::RecordPanelSimOptions options = wq ? peers::WQ1550PanelOptions() : peers::SolvantaPanelOptions();
    if (kind == Family::V1) options.panel.ipModule = true;
    c.sim = std::make_unique<peers::RecordPanelSim>(options);
    if (wq) {
      c.sim->Panel().SetRecord(28, 1, 0, Bytes(panel::GetWQ1550GroupIDLength(28, 0, false), 1));
      c.sim->Panel().SetRecord(28, 1, 1, Bytes(8, 1));
    } else {
      c.sim->Panel().SetRecord(23, 0, 0, Bytes(64, 1));
    }
    ASSERT_NO_FATAL_FAILURE(OpenSimulatedSite(fake_, c.site, *c.sim, wq, kind == Family::V2, kSerialPort));
    RecordSite& s = *c.site;
    fake_.OnConnectionCompleted = [&c]() { ++c.completed; };
    c.driver = std::make_unique<ConnectionDriver>(s, Seq::csConnectAndLogin, options.panel.loginName,
                                                  options.panel.password);
    ASSERT_NO_FATAL_FAILURE(c.driver->Start());
    ASSERT_TRUE(c.driver->RunSteps()) << "step " << c.driver->failedStep;
    ASSERT_TRUE(Until(*c.driver, [&c] { return c.completed > 0; })) << LastFrames(c.Panel());
  }

  // A bus module of the site: its object (images of kModuleSize bytes in 16-byte blocks),
  // description and status, and the same module on the simulated panel with SimImage.
  // Raw reads go to the intervals the module's map marks for the whole bus (Broadcast).
  static panel::TPanelModule* AddModule(Connected& c, const Bytes& SimImage, bool Programmed = true,
                                        bool Broadcast = false) {
    auto module = panel::CreatePanelModule<panel::TPanelModule>();
    module->EepromManager().SetEEpromSize(kModuleSize);
    module->AddressList().AddAddressInterval(0, kModuleSize - 1, Broadcast);
    module->AddressList().BlockSize = 16;
    auto info = std::make_unique<panel::TModuleInfo>();
    info->SerialNo = kModuleSerial;
    info->BusAddress = kModuleBus;
    info->LinkedObject = module.get();
    c.Info().ModuleInfoList.Add(std::move(info));
    auto status = std::make_unique<monitoring::TModuleStatus>();
    status->SerialNo = kModuleSerial;
    status->BusAddress = kModuleBus;
    status->ModuleID = 3;
    status->Programmed = Programmed;
    status->ProgrammingChanged = true;
    status->SetStatus(panel::TModulesStatus{panel::TModule_Status::msOK});
    c.Info().ModuleStatusList.Add(std::move(status));
    c.sim->AddModule(kModuleSerial, kModuleBus, SimImage, Programmed);
    c.modules.push_back(std::move(module));
    return c.modules.back().get();
  }
  // A module as AddModule makes it whose device and temporary images hold what the panel
  // holds (Held), with File the image to be written.
  static panel::TPanelModule* AddModuleToWrite(Connected& c, const Bytes& Held, const Bytes& File) {
    panel::TPanelModule* module = AddModule(c, Held);
    SetImage(module->EepromManager().EEpromDevice(), Held);
    SetImage(module->EepromManager().EEpromTempFile(), Held);
    SetImage(module->EepromManager().EEpromFile(), File);
    return module;
  }
  static panel::TModuleInfo* ModuleInfo(Connected& c) { return c.Info().ModuleInfoList.GetModuleInfo(kModuleSerial); }
  static monitoring::TModuleStatus* ModuleStatus(Connected& c) {
    return c.Info().ModuleStatusList.GetModule(kModuleSerial);
  }

  static Names FramesAfter(Connected& c, size_t From, const std::string& Prefix) {
    Names names;
    const std::vector<peers::PanelFrame> frames = c.Panel().Frames();
    for (size_t i = From; i < frames.size(); ++i)
      if (frames[i].className.rfind(Prefix, 0) == 0) names.push_back(frames[i].className);
    return names;
  }
  template <class T>
  static std::vector<const T*> Sent(Connected& c, size_t From = 0) {
    std::vector<const T*> out;
    for (const peers::PanelFrame& f : c.Panel().Frames())
      if (const auto* m = dynamic_cast<const T*>(f.message.get())) out.push_back(m);
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(From, out.size())));
    return out;
  }

  static panel::TEepromData* Group(Connected& c, uint32_t Type, uint32_t No, int32_t GroupID) {
    panel::TDataStreamList* dsl = c.site->Panel()->DSMan()->GetRecordDSL(Type, No);
    panel::TDataStream* ds = dsl ? dsl->GetDataStream(GroupID) : nullptr;
    return ds ? ds->EepromData() : nullptr;
  }
};

// Version 1 reads record type 5 without a list: the access rights, then the readers, then
// the doors, in one container; the stored record equals the panel's.
TEST_F(RecordBasedProgramming, V1ReadsDoorsAfterWhatTheyName) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V1));
  c.Panel().SetRecord(5, 1, 1, {1, 2, 3, 4});
  c.Panel().SetRecord(5, 1, 34, {9, 8});
  const size_t before = c.Panel().Count("TNXPID0007_ReadMessage");
  uint32_t job = 0;
  ASSERT_GE(c.P().NXPanelReadData(&c.Info(), job, 5, static_cast<foundation::TIntegerList*>(nullptr), nullptr, true), 0);
  EXPECT_NE(job, 0u);
  foundation::TIntegerList doors, rights, readers;
  TNXSolvantaRecordTypeParser::GetRecordNoListFromRecordType(5, doors);
  TNXSolvantaRecordTypeParser::GetRecordNoListFromRecordType(6, rights);
  TNXSolvantaRecordTypeParser::GetRecordNoListFromRecordType(22, readers);
  const size_t total = static_cast<size_t>(doors.Count() + rights.Count() + readers.Count());
  ASSERT_TRUE(Until(*c.driver, [&] {
    panel::TEepromData* g = Group(c, 5, 1, 34);
    return g && Prefix(g->DeviceData(), 2) == Bytes{9, 8};
  }));
  std::vector<const netmsg::TNXPID0007_ReadMessage*> reads = Sent<netmsg::TNXPID0007_ReadMessage>(c, before);
  ASSERT_EQ(reads.size(), total);
  std::vector<int> order;
  for (const auto* r : reads)
    if (order.empty() || order.back() != r->RecordType) order.push_back(r->RecordType);
  EXPECT_EQ(order, (std::vector<int>{6, 22, 5}));
  EXPECT_EQ(reads.back()->Data.Bytes(), GroupIDs({{0, 32}, {34, 34}, {36, 44}}));
  panel::TEepromData* g1 = Group(c, 5, 1, 1);
  ASSERT_NE(g1, nullptr);
  EXPECT_EQ(Prefix(g1->DeviceData(), 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(Prefix(g1->FileData(), 4), (Bytes{1, 2, 3, 4}));
}

// Version 2 reads some groups of one record; the reads are stored from the batch's progress
// reports.
TEST_F(RecordBasedProgramming, V2ReadsGroupsOfOneRecordThroughItsProgressReports) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2));
  c.Panel().SetRecord(3, 7, 2, {5, 6, 7});
  c.Panel().SetRecord(3, 7, 4, {1});
  foundation::TIntegerList groups;
  for (int32_t g : {2, 4, 99}) groups.Add(g);  // 99 is no group of the users
  uint32_t job = 0;
  ASSERT_GE(c.P().NXPanelReadData(&c.Info(), job, 3, 7u, &groups, true), 0);
  ASSERT_GE(fake_.NXEndOfJob(&c.Info(), job), 0);  // version 2 leaves the job open to the caller
  ASSERT_TRUE(Until(*c.driver, [&] {
    panel::TEepromData* g = Group(c, 3, 7, 4);
    return g && Prefix(g->DeviceData(), 1) == Bytes{1};
  }));
  std::vector<const netmsg::TNXPID0007_ReadMessage*> reads = Sent<netmsg::TNXPID0007_ReadMessage>(c);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.back()->Data.Bytes(), (Bytes{2, 0, 4, 0}));
  EXPECT_EQ(Prefix(Group(c, 3, 7, 2)->FileData(), 3), (Bytes{5, 6, 7}));
  EXPECT_GE(c.driver->progressReports, 1);
}

// The WQ1550 reads only through its own operations with a tag; the two of the base refuse.
TEST_F(RecordBasedProgramming, WQ1550ReadsWithItsTags) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::WQ));
  uint32_t job = 0;
  foundation::TIntegerList groups;
  groups.Add(0);
  TCOMProtocol& base = c.P();
  EXPECT_EQ(base.NXPanelReadData(&c.Info(), job, 5, 1u, &groups, true), E_FAIL);
  EXPECT_EQ(base.NXPanelReadData(&c.Info(), job, 5, static_cast<foundation::TIntegerList*>(nullptr), &groups, true),
            E_FAIL);
  const uint32_t length = panel::GetWQ1550GroupIDLength(5, 0, false);
  Bytes pgm(length);
  for (size_t i = 0; i < pgm.size(); ++i) pgm[i] = static_cast<uint8_t>(i + 1);
  c.Panel().SetRecord(5, 2, 0, pgm);
  ASSERT_GE(c.P().NXPanelReadData(&c.Info(), job, 5, 2u, &groups, true, -1), 0);
  ASSERT_GE(fake_.NXEndOfJob(&c.Info(), job), 0);
  ASSERT_TRUE(Until(*c.driver, [&] {
    panel::TEepromData* g = Group(c, 5, 2, 0);
    return g && Prefix(g->DeviceData(), pgm.size()) == pgm;
  }));
  EXPECT_EQ(Prefix(Group(c, 5, 2, 0)->FileData(), pgm.size()), pgm);
  EXPECT_EQ(Sent<netmsg::TNXPID0007_ReadMessage>(c).back()->Data.Bytes(), (Bytes{0, 0}));

  // The list form with the live-value tag: every record of the type.
  foundation::TIntegerList numbers;
  TNXWQ1550RecordTypeParserV1::GetRecordNoListFromRecordType(9, numbers);
  const size_t before = Sent<netmsg::TNXPID0007_ReadMessage>(c).size();
  const size_t inits = fake_.jobsInitSender.size();
  ASSERT_GE(c.P().NXPanelReadData(&c.Info(), job, 9, static_cast<foundation::TIntegerList*>(nullptr), nullptr, true,
                                  57),
            0);
  ASSERT_TRUE(fake_.NXEndOfJob(&c.Info(), job) >= 0);
  ASSERT_TRUE(Until(*c.driver, [&] { return fake_.jobsInitSender.size() > inits; }));
  EXPECT_EQ(Sent<netmsg::TNXPID0007_ReadMessage>(c).size() - before, static_cast<size_t>(numbers.Count()));
}

// A record with one changed group, written with only the changes, sends that group only;
// version 1 then reads the counters it touched under the same job id.
TEST_F(RecordBasedProgramming, V1WritesOnlyTheChangedGroupThenReadsItsCounters) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V1));
  c.Panel().SetRecord(3, 7, 2, {5, 6});
  c.Panel().SetRecord(3, 7, 4, {1});
  uint32_t job = 0;
  ASSERT_GE(c.P().NXPanelReadData(&c.Info(), job, 3, 7u, nullptr, true), 0);
  ASSERT_TRUE(Until(*c.driver, [&] { return Group(c, 3, 7, 4) != nullptr; }));
  panel::TDynArray changed = {5, 0x66};
  ASSERT_GE(c.site->Panel()->DSMan()->SetRecord(3, 7, 2, changed, panel::TDataType::dtFile), 0);

  // Nothing changed elsewhere: a write of another record with only the changes sends nothing.
  const size_t writesBefore = c.Panel().Count("TNXPID0007_WriteMessage");
  uint32_t job2 = 0;
  const size_t readsBefore = Sent<netmsg::TNXPID0007_ReadMessage>(c).size();
  const size_t readFrames = c.Panel().Count("TNXPID0007_ReadMessage");
  ASSERT_GE(c.P().NXPanelWriteData(&c.Info(), job2, 3, 7u, true, true), 0);
  ASSERT_TRUE(Until(*c.driver, [&] { return Whole(Group(c, 3, 7, 2)->DeviceData()) == Bytes(changed.begin(), changed.end()); }));
  EXPECT_EQ(c.Panel().Count("TNXPID0007_WriteMessage"), writesBefore + 1);
  const auto* write = Sent<netmsg::TNXPID0007_WriteMessage>(c).back();
  EXPECT_EQ(write->Data.Bytes(), Entry(2, {5, 0x66}));
  EXPECT_EQ(c.Panel().Record(3, 7, 2), (Bytes{5, 0x66}));
  ASSERT_TRUE(c.Panel().WaitForFrames("TNXPID0007_ReadMessage", readFrames + 1, std::chrono::seconds(20)));
  // The counter read of the same job: the user's counter groups, then the master group.
  std::vector<const netmsg::TNXPID0007_ReadMessage*> reads = Sent<netmsg::TNXPID0007_ReadMessage>(c, readsBefore);
  ASSERT_FALSE(reads.empty());
  foundation::TIntegerList touched;
  TNXSolvantaRecordTypeParser::UpdateChangedBlockCounterGroupIDList(3, 7, touched);
  Bytes expected;
  for (int32_t id : touched.Values()) expected.insert(expected.end(), {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)});
  expected.insert(expected.end(), {0, 0});
  EXPECT_EQ(reads.front()->RecordType, 23);
  EXPECT_EQ(reads.front()->Data.Bytes(), expected);
  EXPECT_EQ(c.Info().ChangedBlockCounterJobID, job2);

  // Unchanged now: with only the changes, nothing goes and the answer is 0.
  uint32_t job3 = 0;
  EXPECT_EQ(c.P().NXPanelWriteData(&c.Info(), job3, 3, 7u, true, true), 0);
}

// Version 2 takes the counters of its write reply; a write the panel fails leaves the
// device image as it was.
TEST_F(RecordBasedProgramming, V2TakesTheWriteRepliesCountersAndRestoresAFailedWrite) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2));
  c.Panel().SetRecord(3, 7, 2, {5, 6});
  uint32_t job = 0;
  ASSERT_GE(c.P().NXPanelReadData(&c.Info(), job, 3, 7u, nullptr, true), 0);
  ASSERT_GE(fake_.NXEndOfJob(&c.Info(), job), 0);
  ASSERT_TRUE(Until(*c.driver, [&] { return Group(c, 3, 7, 2) != nullptr; }));
  panel::TDynArray changed = {5, 0x66};
  ASSERT_GE(c.site->Panel()->DSMan()->SetRecord(3, 7, 2, changed, panel::TDataType::dtFile), 0);
  ASSERT_GE(c.P().NXPanelWriteData(&c.Info(), job, 3, 7u, true, true), 0);
  ASSERT_GE(fake_.NXEndOfJob(&c.Info(), job), 0);
  const auto counters = [&](uint16_t group) {
    panel::TDynArray a;
    c.site->Panel()->DSMan()->GetRecord(23, 0, group, a, 64, 0, panel::TDataType::dtDevice);
    return a;
  };
  ASSERT_TRUE(Until(*c.driver, [&] { return c.Panel().Record(3, 7, 2) == Bytes{5, 0x66} && counters(0).size() > 3 && counters(0)[3] == c.Panel().Record(23, 0, 0)[3]; }));
  EXPECT_EQ(Sent<netmsg::TNXPID0007_WriteWithBlockCounterMessage>(c).back()->Data.Bytes(), Entry(2, {5, 0x66}));

  // Refused by the panel: the device image stays.
  const Bytes device = Whole(Group(c, 3, 7, 2)->DeviceData());
  panel::TDynArray again = {1, 1};
  ASSERT_GE(c.site->Panel()->DSMan()->SetRecord(3, 7, 2, again, panel::TDataType::dtFile), 0);
  peers::PanelReply refuse;
  refuse.result = static_cast<int32_t>(0x82070001);
  c.Panel().Script("TNXPID0007_WriteWithBlockCounterMessage", refuse);
  const int completed = fake_.readWriteCompleted;
  uint32_t job2 = 0;
  ASSERT_GE(c.P().NXPanelWriteData(&c.Info(), job2, 3, 7u, true, true), 0);
  ASSERT_GE(fake_.NXEndOfJob(&c.Info(), job2), 0);
  ASSERT_TRUE(Until(*c.driver, [&] { return fake_.readWriteCompleted > completed; }));
  EXPECT_EQ(Whole(Group(c, 3, 7, 2)->DeviceData()), device);
}

// The WQ1550 writes a changed record with its counted write; the panel holds the bytes and
// the record's device image follows.
TEST_F(RecordBasedProgramming, WQ1550WritesAChangedRecord) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::WQ));
  const uint32_t length = panel::GetWQ1550GroupIDLength(5, 0, true);
  ASSERT_GT(length, 0u);
  Bytes pgm(length, 3);
  c.Panel().SetRecord(5, 2, 0, pgm);
  foundation::TIntegerList groups;
  groups.Add(0);
  uint32_t job = 0;
  ASSERT_GE(c.P().NXPanelReadData(&c.Info(), job, 5, 2u, &groups, true, -1), 0);
  ASSERT_GE(fake_.NXEndOfJob(&c.Info(), job), 0);
  ASSERT_TRUE(Until(*c.driver, [&] { return Group(c, 5, 2, 0) != nullptr; }));
  panel::TDynArray changed(pgm.begin(), pgm.end());
  changed[0] = 9;
  ASSERT_GE(c.site->Panel()->DSMan()->SetRecord(5, 2, 0, changed, panel::TDataType::dtFile), 0);
  ASSERT_GE(c.P().NXPanelWriteData(&c.Info(), job, 5, 2u, true, true), 0);
  ASSERT_GE(fake_.NXEndOfJob(&c.Info(), job), 0);
  ASSERT_TRUE(Until(*c.driver, [&] { return Prefix(Group(c, 5, 2, 0)->DeviceData(), 1) == Bytes{9}; }));
  EXPECT_EQ(c.Panel().Record(5, 2, 0).at(0), 9);
  EXPECT_GE(c.Panel().Count("TNXPID0007_WriteWithBlockCounterMessage"), 1u);
}

// NXPanelWriteDataEx with LastMsg false leaves the items in the caller's container.
TEST_F(RecordBasedProgramming, WriteDataExWithoutLastMessageLeavesTheItemsToTheCaller) {
  for (int32_t product : {173, 45397}) {
    SCOPED_TRACE(product);
    RecordSite s(fake_, product, "ex");
    panel::TDynArray bytes = {1, 2};
    ASSERT_GE(s.Panel()->DSMan()->SetRecord(product == 173 ? 3 : 5, 1, 0, bytes, panel::TDataType::dtFile), 0);
    foundation::TIntegerList numbers;
    numbers.Add(1);
    netmsg::TNXBatchMessage batch;
    uint32_t job = 0;
    EXPECT_EQ(s.P().NXPanelWriteDataEx(&s.info, job, product == 173 ? 3 : 5, &numbers, true, &batch, false), 0);
    EXPECT_NE(job, 0u);
    EXPECT_EQ(batch.InMsgList.Count(), 1);
    EXPECT_EQ(numbers.Count(), 1);
    // An internal record type is refused.
    EXPECT_EQ(s.P().NXPanelWriteDataEx(&s.info, job, 0x10015, &numbers, false, &batch, false), E_FAIL);
  }
}

// A read whose reply never comes fails its item after the retries and stores nothing; a
// link that drops in the middle of a read ends the job with the rest failed.
TEST_F(RecordBasedProgramming, ASilentPanelAndADroppedLinkStoreNothingOfWhatFailed) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V1));
  // The site's own retry time-out (3 s behind the IP module) doubles on each of the read's
  // four tries: 45 s of silence. A fifth of a second keeps the same tries and doublings.
  c.Info().RetryTimeout = 200;
  c.Panel().SetRecord(3, 7, 2, {5, 6});
  c.Panel().SetRecord(3, 8, 2, {8, 8});
  peers::PanelReply silent;
  silent.silences = 1000;
  c.Panel().Script("TNXPID0007_ReadMessage", silent);
  const size_t readsBefore = c.Panel().Count("TNXPID0007_ReadMessage");
  uint32_t job = 0;
  foundation::TIntegerList one;
  one.Add(7);
  ASSERT_GE(c.P().NXPanelReadData(&c.Info(), job, 3, &one, nullptr, true), 0);
  ASSERT_TRUE(Until(*c.driver, [&] { return fake_.ProgressOf(job); }));
  EXPECT_GT(c.Panel().Count("TNXPID0007_ReadMessage") - readsBefore, 1u);  // tried again before it failed
  panel::TEepromData* g = Group(c, 3, 7, 2);
  EXPECT_TRUE(g == nullptr || Prefix(g->DeviceData(), 2) != (Bytes{5, 6}));

  // The first record answers, then the panel closes its link.
  peers::PanelReply drop;
  drop.answered = 1;
  drop.close = true;
  c.Panel().Script("TNXPID0007_ReadMessage", drop);
  foundation::TIntegerList two;
  two.Add(7);
  two.Add(8);
  ASSERT_GE(c.P().NXPanelReadData(&c.Info(), job, 3, &two, nullptr, true), 0);
  ASSERT_TRUE(Until(*c.driver, [&] { return fake_.ProgressOf(job); }));
  panel::TEepromData* second = Group(c, 3, 8, 2);
  EXPECT_TRUE(second == nullptr || Prefix(second->DeviceData(), 2) != (Bytes{8, 8}));
}

// ---------------------------------------------------------------------------------------
// Bus modules

Bytes Pattern(uint8_t Seed) {
  Bytes b(kModuleSize);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(Seed + i);
  return b;
}

// A module read merges into the module's images: the file image follows the changed device
// image, the module is saved and its read reported. Version 1 by module programming and by
// raw reads; version 2 through its progress reports.
TEST_F(RecordBasedProgramming, AModuleReadMergesIntoTheModulesImages) {
  struct Case {
    const char* what;
    Family kind;
    bool pid000D;
    const char* request;
  };
  for (const Case& k : {Case{"V1 module programming", Family::V1, true, "TNXPID000D_ReadAllMessage"},
                        Case{"V1 raw", Family::V1, false, "TNXPID0009_ReadMessage"},
                        Case{"V2 raw", Family::V2, false, "TNXPID0009_ReadMessage"},
                        Case{"V2 module programming", Family::V2, true, "TNXPID000D_ReadAllMessage"}}) {
    SCOPED_TRACE(k.what);
    fake_.usePID000D = k.pid000D;
    fake_.modulesSaved = 0;
    fake_.modulesRead.clear();
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, k.kind));
    const Bytes image = Pattern(0x40);
    panel::TPanelModule* module = AddModule(c, image, true, !k.pid000D);
    uint32_t job = 0;
    ASSERT_GE(c.P().NXModuleReadData(ModuleInfo(c), job, true, true, false), 0);
    ASSERT_TRUE(Until(*c.driver, [&] { return !fake_.modulesRead.empty(); }));
    EXPECT_GE(c.Panel().Count(k.request), 1u);
    EXPECT_EQ(Whole(module->EepromManager().EEpromDevice()), image);
    EXPECT_EQ(Whole(module->EepromManager().EEpromFile()), image);
    EXPECT_EQ(fake_.modulesSaved, 1);
    EXPECT_EQ(fake_.modulesRead.front(), ModuleInfo(c));
    EXPECT_EQ(ModuleInfo(c)->BusAddress, kModuleBus);
    if (k.pid000D) {
      EXPECT_FALSE(ModuleStatus(c)->ProgrammingChanged);
    }
  }
  fake_.usePID000D = true;
}

// Version 1 writes a module with a sync: the delete first, then the write batch of tag 25,
// then the read of the counters it touched.
TEST_F(RecordBasedProgramming, AV1SyncWriteDeletesFirstThenWritesAndReadsTheCounters) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V1));
  panel::TPanelModule* module = AddModule(c, Bytes(kModuleSize, 0xFF));
  SetImage(module->EepromManager().EEpromFile(), Pattern(1));
  const size_t from = c.Panel().Frames().size();
  uint32_t job = 0;
  ASSERT_GE(c.P().NXModuleWriteData(ModuleInfo(c), job, true, true, true, true, true, true, false), 0);
  ASSERT_TRUE(Until(*c.driver, [&] { return c.sim->ModuleImage(kModuleSerial) == Pattern(1); }));
  ASSERT_TRUE(Until(*c.driver, [&] { return Whole(module->EepromManager().EEpromDevice()) == Pattern(1); }));
  Names sent = FramesAfter(c, from, "TNXPID000D_");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), "TNXPID000D_DeleteMessage");
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& n) { return n.find("Write") != std::string::npos; }),
            kModuleSize / 16)
      << ::testing::PrintToString(sent);
  EXPECT_GE(c.Panel().Count("TNXPID0007_ReadMessage"), 1u);
  // Counted when the write was asked for: every block differed then.
  EXPECT_EQ(ModuleInfo(c)->Changed, kModuleSize / 16);
}

// Version 2 in a write-all-programming connection: delete with block counters, begin, the
// blocks, end with block counters, sync; the end's counters mark the module programmed and
// changed; a failed block keeps the device bytes the module holds.
TEST_F(RecordBasedProgramming, AV2WriteAllStartsWithDeleteAndEndsWithSync) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2));
  const Bytes before = Pattern(0x80);
  panel::TPanelModule* module = AddModuleToWrite(c, before, Pattern(1));
  c.sim->FailModuleBlock(kModuleSerial, 32);
  c.Info().SystemConnectionOption = TSystemConnectionOption::co_WriteAllProgramming;
  ModuleStatus(c)->ProgrammingChanged = false;
  const size_t from = c.Panel().Frames().size();
  uint32_t job = 0;
  ASSERT_GE(c.P().NXModuleWriteData(ModuleInfo(c), job, false, true, true, true, false, false, false), 0);
  ASSERT_TRUE(Until(*c.driver, [&] { return fake_.modulesSaved > 0; }));
  c.Info().SystemConnectionOption = TSystemConnectionOption::co_StandardConnection;
  Names sent = FramesAfter(c, from, "TNXPID000D_");
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(sent.front(), "TNXPID000D_DeleteWithBlockCounterMessage");
  EXPECT_EQ(sent[1], "TNXPID000D_BeginMessage");
  EXPECT_NE(std::find(sent.begin(), sent.end(), "TNXPID000D_EndWithBlockCounterMessage"), sent.end())
      << ::testing::PrintToString(sent);
  EXPECT_EQ(sent.back(), "TNXPID000D_SyncModuleMessage");
  EXPECT_TRUE(ModuleStatus(c)->Programmed);
  EXPECT_TRUE(ModuleStatus(c)->ProgrammingChanged);
  // The failed block (32..47) keeps what the module holds; the others were written.
  const Bytes device = Whole(module->EepromManager().EEpromDevice());
  const Bytes file = Pattern(1);
  EXPECT_EQ(Bytes(device.begin() + 32, device.begin() + 48), Bytes(before.begin() + 32, before.begin() + 48));
  EXPECT_EQ(Bytes(device.begin(), device.begin() + 32), Bytes(file.begin(), file.begin() + 32));
  // The block after the failed one keeps what was written into it.
  EXPECT_EQ(Bytes(device.begin() + 48, device.end()), Bytes(file.begin() + 48, file.end()));
  // The panel deleted the module's programming first: the failed block holds nothing.
  const Bytes onPanel = c.sim->ModuleImage(kModuleSerial);
  EXPECT_EQ(Bytes(onPanel.begin() + 32, onPanel.begin() + 48), Bytes(16, 0xFF));
}

// Silence in the middle of a module: the block that went unanswered is sent again and the
// module ends written all the same, on the panel and in the device image.
TEST_F(RecordBasedProgramming, SilenceInTheMiddleOfAModuleIsRetried) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2));
  const Bytes before = Pattern(0x80);
  panel::TPanelModule* module = AddModuleToWrite(c, before, Pattern(1));
  peers::PanelReply silent;
  silent.answered = 2;
  silent.silences = 1;
  c.Panel().Script("TNXPID000D_WritePhysicalMessage", silent);
  uint32_t job = 0;
  ASSERT_GE(c.P().NXModuleWriteData(ModuleInfo(c), job, false, true, true, true, false, false, false), 0);
  ASSERT_TRUE(Until(*c.driver, [&] {
    return c.sim->ModuleImage(kModuleSerial) == Pattern(1) && Whole(module->EepromManager().EEpromDevice()) == Pattern(1);
  }));
}

// Delete, the programmed-module list and a performance test of size 0.
TEST_F(RecordBasedProgramming, DeleteListAndAnEmptyPerformanceTest) {
  for (Family kind : {Family::V1, Family::V2}) {
    SCOPED_TRACE(kind == Family::V1 ? "V1" : "V2");
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, kind));
    AddModule(c, Pattern(3));
    ASSERT_GE(c.P().NXModuleDeleteProgramming(ModuleInfo(c)), 0);
    const char* deletion = kind == Family::V1 ? "TNXPID000D_DeleteMessage" : "TNXPID000D_DeleteWithBlockCounterMessage";
    ASSERT_TRUE(c.Panel().WaitForFrames(deletion, 1, std::chrono::seconds(20)));
    panel::TModuleInfo unknown;
    unknown.SerialNo = "FFFFFFFF";
    EXPECT_EQ(c.P().NXModuleDeleteProgramming(&unknown), E_FAIL);
    ASSERT_GE(c.P().NXModuleProgrammingGetList(&c.Info()), 0);
    ASSERT_TRUE(c.Panel().WaitForFrames("TNXPID000D_GetListMessage", 1, std::chrono::seconds(20)));
    EXPECT_EQ(Sent<netmsg::TNXPID000D_GetListMessage>(c).back()->SerialNo, c.Info().SerialNo);
    uint32_t job = 0;
    EXPECT_EQ(c.P().NXModuleWritePhysicalDataPerformanceTest(kModuleBus, kModuleSerial, 0, 16, job, true, true, true),
              kind == Family::V1 ? 0 : E_FAIL);
  }
}

// Which messages, container and data type each module request gives, per class and
// addressing.
TEST_F(RecordBasedProgramming, ModuleRequestsPerClassAndAddressing) {
  struct Case {
    Family kind;
    const char* request;
    bool pid000D;
    Names messages;  // the frames the panel receives, module and raw messages only
  };
  const Names reads4 = {"TNXPID0009_ReadMessage", "TNXPID0009_ReadMessage", "TNXPID0009_ReadMessage",
                        "TNXPID0009_ReadMessage"};
  const Names writes4 = {"TNXPID0009_WriteMessage", "TNXPID0009_WriteMessage", "TNXPID0009_WriteMessage",
                         "TNXPID0009_WriteMessage"};
  const Names physical4 = {"TNXPID000D_ReadPhysicalMessage", "TNXPID000D_ReadPhysicalMessage",
                           "TNXPID000D_ReadPhysicalMessage", "TNXPID000D_ReadPhysicalMessage"};
  const Case cases[] = {
      {Family::V1, "read", true, {"TNXPID000D_ReadAllMessage"}},
      {Family::V1, "read", false, reads4},
      {Family::V2, "read", false, reads4},
      {Family::V1, "write", false, writes4},
      {Family::V2, "write", false, writes4},
      {Family::V1, "read physical", true, physical4},
      {Family::V2, "read physical", true, physical4},
      {Family::V1, "read all physical", true, {"TNXPID000D_ReadAllMessage"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.kind == Family::V1 ? "V1 " : "V2 ") + k.request + (k.pid000D ? " 000D" : " raw"));
    fake_.usePID000D = k.pid000D;
    fake_.modulesSaved = 0;
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, k.kind));
    panel::TPanelModule* module = AddModule(c, Pattern(9), true, !k.pid000D);
    SetImage(module->EepromManager().EEpromFile(), Pattern(2));
    const size_t from = c.Panel().Frames().size();
    uint32_t job = 0;
    const std::string r = k.request;
    HRESULT result = E_FAIL;
    if (r == "read") result = c.P().NXModuleReadData(ModuleInfo(c), job, true, true, false);
    if (r == "write") result = c.P().NXModuleWriteData(ModuleInfo(c), job, false, true, true, true, false, false, false);
    if (r == "read physical") result = c.P().NXModuleReadPhysicalData(ModuleInfo(c), job, true);
    if (r == "read all physical") result = c.P().NXModuleReadAllPhysicalData(ModuleInfo(c), job, true);
    ASSERT_GE(result, 0);
    ASSERT_TRUE(Until(*c.driver, [&] { return fake_.modulesSaved > 0; }));
    Names sent = FramesAfter(c, from, "TNXPID000D_");
    for (const std::string& n : FramesAfter(c, from, "TNXPID0009_")) sent.push_back(n);
    // The link opens and closes a module's programming around a version-1 write itself.
    std::erase(sent, "TNXPID000D_BeginMessage");
    std::erase(sent, "TNXPID000D_EndMessage");
    for (std::string& n : sent)
      if (n == "TNXPID000D_WriteXPhysicalMessage") n = "TNXPID000D_WritePhysicalMessage";
    EXPECT_EQ(sent, k.messages);
  }
  fake_.usePID000D = true;
}

// Version 1 prepares the modules whose programming changed; version 2 also the others when
// forced; both nothing without module programming.
TEST_F(RecordBasedProgramming, ModulePrepareReadTakesChangedModules) {
  for (Family kind : {Family::V1, Family::V2}) {
    RecordSite s(fake_, 173, "prepare");
    if (kind == Family::V2) s.site->BaseSiteManager()->SwitchCOMProtocol();
    auto status = std::make_unique<monitoring::TModuleStatus>();
    status->SerialNo = kModuleSerial;
    status->BusAddress = kModuleBus;
    status->Programmed = true;
    status->ProgrammingChanged = false;
    s.info.ModuleStatusList.Add(std::move(status));
    panel::TSRecordTypeList rtl;
    EXPECT_EQ(s.P().NXModulePrepareReadData(&s.info, &rtl, true), kind == Family::V1 ? E_FAIL : 0);
    s.info.ModuleStatusList.Items(0)->ProgrammingChanged = true;
    panel::TSRecordTypeList changed;
    EXPECT_EQ(s.P().NXModulePrepareReadData(&s.info, &changed, false), 0);
    ASSERT_EQ(changed.Count(), 1);
    auto* entry = dynamic_cast<panel::TSModuleRecordType*>(changed.GetItems(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->RecordType, 0xF000002);
    EXPECT_EQ(entry->BusAddress, kModuleBus);
    EXPECT_EQ(entry->Operation, panel::TSOperation::opReadChangedBlockCounter);
    fake_.usePID000D = false;
    panel::TSRecordTypeList none;
    EXPECT_EQ(s.P().NXModulePrepareReadData(&s.info, &none, true), E_FAIL);
    fake_.usePID000D = true;
  }
}

}  // namespace

}  // namespace comm::record_based_test::programming_test
