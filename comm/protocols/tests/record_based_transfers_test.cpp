// The whole programming of record-based panels, end to end where the panel takes part: the
// process's communication manager, a site's real link and the simulated record-based panel
// on 127.0.0.1 (the Solvanta panels over UDP, the WQ1550 panel over a serial line), with the
// fake site manager playing the program's part. Read-all and write-all from changed-record
// lists, the version-2 write that waits for new macro ids, the WQ1550 pages, the recover-
// programming connection, the resets to the defaults, the data dump, and the output and macro
// control of version 2.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "comm/parsers/record_type_parser.h"
#include "comm/parsers/wq1550_record_type_parser.h"
#include "comm/protocols/solvanta/rilo_actions.h"
#include "comm/protocols/testing/record_based_support.h"
#include "comm/site_routines/site_routines.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid000c_messages.h"
#include "netmsg/pid0025_messages.h"
#include "panel/record_types.h"
#include "tools/peers/record_panel_sim.h"

namespace comm::record_based_test::transfers_test {

namespace {

using foundation::E_FAIL;
using Bytes = std::vector<uint8_t>;
constexpr int32_t kSerialPort = 61;

using Family = RecordFamily;

Bytes Prefix(const panel::TDSMemoryStream& MS, size_t N) {
  return Bytes(MS.Memory(), MS.Memory() + std::min<int64_t>(MS.Size(), static_cast<int64_t>(N)));
}

struct Connected : SimulatedConnection {
  panel::TDataStreamManager& DSM() const { return *site->Panel()->DSMan(); }
};

// Unselects every record of the list but (Type, No).
void KeepOnly(panel::TSRecordTypeList& RTL, int32_t Type, int32_t No) {
  for (int i = 0; i < RTL.Count(); ++i) {
    auto* type = dynamic_cast<panel::TSRecordType*>(RTL.GetItems(i));
    if (!type) continue;
    for (int k = 0; k < type->RecordNoList().Count(); ++k) {
      panel::TSRecordNo* record = type->RecordNoList().GetItems(k);
      record->Selected = type->RecordType == Type && record->RecordNo == No;
    }
  }
}

class RecordBasedTransfers : public RecordBasedTest {
 protected:
  void SetUp() override {
    RecordBasedTest::SetUp();
    GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
  }
  void TearDown() override {
    hn_set_serial_port_path(kSerialPort, nullptr);
    RecordBasedTest::TearDown();
  }

  void Connect(Connected& c, Family kind, uint16_t Compatibility = 3) {
    ConnectSimulated(fake_, c, kind, kSerialPort, Compatibility);
  }

  template <class T>
  static std::vector<const T*> Sent(Connected& c, size_t From = 0) {
    std::vector<const T*> out;
    for (const peers::PanelFrame& f : c.Panel().Frames())
      if (const auto* m = dynamic_cast<const T*>(f.message.get())) out.push_back(m);
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(From, out.size())));
    return out;
  }
  static std::vector<const netmsg::TNXPID0007_ReadMessage*> ReadsOf(Connected& c, int Type) {
    std::vector<const netmsg::TNXPID0007_ReadMessage*> out;
    for (const auto* r : Sent<netmsg::TNXPID0007_ReadMessage>(c))
      if (r->RecordType == Type) out.push_back(r);
    return out;
  }
  static panel::TEepromData* Group(Connected& c, uint32_t Type, uint32_t No, int32_t GroupID) {
    panel::TDataStreamList* dsl = c.DSM().GetRecordDSL(Type, No);
    panel::TDataStream* ds = dsl ? dsl->GetDataStream(GroupID) : nullptr;
    return ds ? ds->EepromData() : nullptr;
  }
  // The file image of a group made to differ from what the panel holds (the group is
  // created first, as a read of it would).
  static void ChangeFile(Connected& c, uint32_t Type, uint32_t No, uint32_t GroupID, const Bytes& Value) {
    panel::TDynArray scratch;
    c.DSM().GetRecord(Type, No, GroupID, scratch, static_cast<uint32_t>(Value.size()), 0, panel::TDataType::dtFile);
    ASSERT_GE(c.DSM().SetRecord(Type, No, GroupID, panel::TDynArray(Value.begin(), Value.end()),
                                panel::TDataType::dtFile),
              0);
  }
};

// ---------------------------------------------------------------------------------------
// Read-all

// A list prepared for a read, with one record left selected: the read brings that record's
// groups into the image, equal to the panel's, and reads no other record of its type.
TEST_F(RecordBasedTransfers, ReadAllFromAPreparedListLeavesTheImageEqualToThePanels) {
  struct Case {
    Family kind;
    int32_t type, no, group;
  };
  for (const Case& k : {Case{Family::V1, 5, 1, 1}, Case{Family::V2, 5, 1, 1}, Case{Family::WQ, 5, 2, 0}}) {
    SCOPED_TRACE(static_cast<int>(k.kind));
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, k.kind));
    const Bytes value = k.kind == Family::WQ ? Bytes(panel::GetWQ1550GroupIDLength(5, 0, false), 7) : Bytes{1, 2, 3, 4};
    c.Panel().SetRecord(k.type, k.no, k.group, value);
    panel::TSRecordTypeList rtl;
    ASSERT_GE(c.P().NXPanelPrepareReadData(&c.Info(), &rtl, false), 0);
    KeepOnly(rtl, k.type, k.no);
    c.site->site->RecordTypeList().GetRecordType(3);  // the site's list is cleared by the read
    uint32_t job = 0;
    ASSERT_EQ(c.P().NXPanelReadAllData(&c.Info(), job, &rtl, true, false, false), 0);
    EXPECT_NE(job, 0u);
    EXPECT_EQ(c.site->site->RecordTypeList().Count(), 0);
    EXPECT_TRUE(fake_.Ended(job));
    ASSERT_TRUE(RunJobsUntil(*c.driver, [&] {
      panel::TEepromData* g = Group(c, k.type, k.no, k.group);
      return g && Prefix(g->FileData(), value.size()) == value && Prefix(g->DeviceData(), value.size()) == value;
    }));
    std::vector<const netmsg::TNXPID0007_ReadMessage*> reads = ReadsOf(c, k.type);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0]->RecordNoStart, k.no);
  }
}

// A list of unselected records reads nothing: version 1 answers 0, version 2 queues its
// empty container and answers 0, the WQ1550 refuses. The job ends either way but the
// WQ1550's, which never began.
TEST_F(RecordBasedTransfers, ReadAllOfUnselectedRecordsReadsNothing) {
  struct Case {
    int32_t product;
    bool v2;
    HRESULT result;
  };
  for (const Case& k : {Case{173, false, 0}, Case{173, true, 0}, Case{45397, false, E_FAIL}}) {
    RecordSite s(fake_, k.product, "unselected");
    if (k.v2) {
      ASSERT_EQ(s.site->BaseSiteManager()->SwitchCOMProtocol(), 0);
    }
    panel::TSRecordTypeList rtl;
    rtl.GetRecordType(5)->GetRecordNo(1)->Selected = false;
    fake_.endedJobs.clear();
    uint32_t job = 0;
    EXPECT_EQ(s.P().NXPanelReadAllData(&s.info, job, &rtl, true, false, false), k.result) << k.product << k.v2;
    EXPECT_EQ(fake_.Ended(job), k.result == 0);
  }
}

// ---------------------------------------------------------------------------------------
// Write-all

// Version 2 with two macros that need ids: the panel makes two, the site manager gives
// them to its macros (a change of the image) and asks for a rebuild; the update writes the
// changes under the same job, which then ends.
TEST_F(RecordBasedTransfers, V2WriteAllWaitsForNewMacroIDsThenWritesTheChanges) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2));
  c.sim->SetNextMacroID(0x0201);
  ASSERT_NO_FATAL_FAILURE(ChangeFile(c, 3, 7, 2, {5, 0x66}));
  fake_.macrosBeforeWrite = 2;
  fake_.OnMacroIDs = [&](const std::vector<uint16_t>& IDs) {
    // The macros' programming takes the ids.
    ChangeFile(c, 3, 8, 2, {static_cast<uint8_t>(IDs[0]), static_cast<uint8_t>(IDs[1])});
  };
  panel::TSRecordTypeList rtl;
  ASSERT_GE(c.P().NXPanelPrepareWriteData(&c.Info(), &rtl, true, false), 0);
  uint32_t job = 0;
  ASSERT_GE(c.P().NXPanelWriteAllData(&c.Info(), job, true, &rtl, true, true, false, false, false), 0);
  // Sent and waiting: the request for ids went, the kept write waits for the answer.
  ASSERT_NE(c.P().BatchToUpdate(), nullptr);
  EXPECT_GT(c.P().BatchToUpdate()->InMsgList.Count(), 0);
  ASSERT_TRUE(RunJobsUntil(*c.driver, [&] { return !fake_.macroIDLists.empty(); }));
  EXPECT_EQ(fake_.macroIDLists[0], (std::vector<uint16_t>{0x0201, 0x0202}));
  EXPECT_EQ(c.sim->MacroIDsCreated(), (std::vector<uint16_t>{0x0201, 0x0202}));
  const auto creates = Sent<netmsg::TNXPID0025_CreateUniqueMacroIDMessage>(c);
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0]->CreateCount, 2);
  EXPECT_EQ(fake_.progressionChanged, (std::vector<uint32_t>{job}));
  EXPECT_TRUE(fake_.Ended(job));
  ASSERT_TRUE(RunJobsUntil(*c.driver, [&] { return c.Panel().Record(3, 8, 2) == Bytes{0x01, 0x02}; }));
  EXPECT_EQ(c.Panel().Record(3, 7, 2), (Bytes{5, 0x66}));
}

// The same with nothing to write after the ids: the preparation fails, and the job ends all
// the same (left open, its progress and the end-of-job handling would never run).
TEST_F(RecordBasedTransfers, V2MacroIDJobEndsWhenThePreparationFails) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2));
  fake_.macrosBeforeWrite = 1;
  uint32_t job = 0;
  // Everything is written, nothing differs: the rebuilt list after the id finds nothing.
  ASSERT_GE(c.P().NXPanelWriteAllData(&c.Info(), job, false, nullptr, true, true, true, false, false), 0);
  ASSERT_TRUE(RunJobsUntil(*c.driver, [&] { return !fake_.macroIDLists.empty(); }));
  EXPECT_TRUE(fake_.progressionChanged.empty());
  EXPECT_TRUE(fake_.Ended(job));
}

// The count of new macro ids travels as one byte: outside 1..255 nothing is sent.
TEST_F(RecordBasedTransfers, MacroIDCountOutsideOneByteIsRefused) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2));
  progress::TComTransferInfoList transfer;
  progress::TComTransferInfoList* list = &transfer;
  for (int32_t count : {0, 256, -1}) EXPECT_EQ(c.P().NXCreateUniqueMacroID(&c.Info(), NewJobID(), count, list), E_FAIL);
  EXPECT_EQ(transfer.Count(), 0);
  const uint32_t job = NewJobID();
  ASSERT_GE(c.P().NXCreateUniqueMacroID(&c.Info(), job, 255, list), 0);
  ASSERT_GE(fake_.NXEndOfJob(&c.Info(), job), 0);
  ASSERT_TRUE(c.Panel().WaitForFrames("TNXPID0025_CreateUniqueMacroIDMessage", 1, std::chrono::seconds(20)));
  const auto creates = Sent<netmsg::TNXPID0025_CreateUniqueMacroIDMessage>(c);
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0]->CreateCount, 255);
}

// A version-1 write-all that could not be queued (no link) says so.
TEST_F(RecordBasedTransfers, V1WriteAllThatNeverLeftIsNotReportedAsDone) {
  RecordSite s(fake_, 173, "offline");
  panel::TDataStreamManager& dsm = *s.Panel()->DSMan();
  panel::TDynArray scratch;
  dsm.GetRecord(3, 7, 2, scratch, 2, 0, panel::TDataType::dtFile);
  ASSERT_GE(dsm.SetRecord(3, 7, 2, panel::TDynArray{5, 0x66}, panel::TDataType::dtFile), 0);
  uint32_t job = 0;
  EXPECT_LT(s.P().NXPanelWriteAllData(&s.info, job, true, nullptr, true, false, true, false, false), 0);
}

// ---------------------------------------------------------------------------------------
// WQ1550 pages

// Page 64 reads record types 25 and 7 with the page's groups; a page no panel has is
// refused and sends nothing.
TEST_F(RecordBasedTransfers, WQ1550PageReadsItsRecordTypesWithTheirGroups) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::WQ));
  const Bytes user(panel::GetWQ1550GroupIDLength(7, 1, false), 0x31);
  c.Panel().SetRecord(7, 1, 1, user);
  uint32_t job = 0;
  ASSERT_EQ(c.P().NXPanelReadDataGroup(&c.Info(), job, 64), 0);
  ASSERT_TRUE(RunJobsUntil(*c.driver, [&] {
    panel::TEepromData* g = Group(c, 7, 1, 1);
    return g && Prefix(g->DeviceData(), user.size()) == user;
  }));
  const auto types25 = ReadsOf(c, 25);
  const auto types7 = ReadsOf(c, 7);
  ASSERT_FALSE(types25.empty());
  ASSERT_FALSE(types7.empty());
  EXPECT_EQ(types25[0]->Data.Bytes(), (Bytes{0, 0, 1, 0, 2, 0, 3, 0, 4, 0}));
  EXPECT_EQ(types7[0]->Data.Bytes(), (Bytes{0, 0, 1, 0, 4, 0, 5, 0}));
  const size_t frames = c.Panel().Frames().size();
  uint32_t none = 0;
  EXPECT_EQ(c.P().NXPanelReadDataGroup(&c.Info(), none, 999), E_FAIL);
  EXPECT_EQ(c.P().NXPanelWriteDataGroup(&c.Info(), none, 999), E_FAIL);
  EXPECT_EQ(none, 0u);
  EXPECT_EQ(c.Panel().Frames().size(), frames);
}

// A read-all whose reads are never answered: after the retries the job completes with its
// items failed (its progress reported), and the image keeps what it held.
TEST_F(RecordBasedTransfers, ReadAllThatTimesOutStoresNothing) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V1));
  // The site's own retry time-out (3 s behind the IP module) doubles on each of the read's
  // four tries: 45 s of silence. A fifth of a second keeps the same tries and doublings.
  c.Info().RetryTimeout = 200;
  c.Panel().SetRecord(3, 7, 2, {5, 6});
  peers::PanelReply silent;
  silent.silences = 1000;
  c.Panel().Script("TNXPID0007_ReadMessage", silent);
  const size_t readsBefore = c.Panel().Count("TNXPID0007_ReadMessage");
  panel::TSRecordTypeList rtl;
  ASSERT_GE(c.P().NXPanelPrepareReadData(&c.Info(), &rtl, false), 0);
  KeepOnly(rtl, 3, 7);
  uint32_t job = 0;
  ASSERT_EQ(c.P().NXPanelReadAllData(&c.Info(), job, &rtl, true, false, false), 0);
  ASSERT_TRUE(RunJobsUntil(*c.driver, [&] { return fake_.ProgressOf(job); }));
  EXPECT_GT(c.Panel().Count("TNXPID0007_ReadMessage") - readsBefore, 1u);  // tried again before it failed
  panel::TEepromData* g = Group(c, 3, 7, 2);
  EXPECT_TRUE(g == nullptr || Prefix(g->DeviceData(), 2) != (Bytes{5, 6}));
}

// A WQ1550 of compatibility 2 within radical compatibility 1 gets no write of record
// type 20 from a write-all of everything.
TEST_F(RecordBasedTransfers, WQ1550WriteAllLeavesOutRecordType20BelowCompatibility3) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::WQ, 2));
  ASSERT_NO_FATAL_FAILURE(ChangeFile(c, 20, 1, 0, Bytes(panel::GetWQ1550GroupIDLength(20, 0, false), 9)));
  ASSERT_NO_FATAL_FAILURE(ChangeFile(c, 5, 1, 0, Bytes(panel::GetWQ1550GroupIDLength(5, 0, false), 9)));
  const size_t before = Sent<netmsg::TNXPID0007_WriteMessage>(c).size();
  // Counted before the write-all starts: the counters' read follows the writes at once, and
  // may already be out by the time the first write is seen here.
  const size_t readsBefore = c.Panel().Count("TNXPID0007_ReadMessage");
  uint32_t job = 0;
  ASSERT_GE(c.P().NXPanelWriteAllData(&c.Info(), job, true, nullptr, true, false, true, false, false), 0);
  ASSERT_TRUE(RunJobsUntil(*c.driver, [&] { return Sent<netmsg::TNXPID0007_WriteMessage>(c).size() > before; }));
  ASSERT_TRUE(c.Panel().WaitForFrames("TNXPID0007_ReadMessage", readsBefore + 1,
                                      std::chrono::seconds(20)));  // the counters after the writes
  bool type5 = false;
  for (const auto* w : Sent<netmsg::TNXPID0007_WriteMessage>(c, before)) {
    EXPECT_NE(w->RecordType, 20);
    type5 = type5 || w->RecordType == 5;
  }
  EXPECT_TRUE(type5);
}

// ---------------------------------------------------------------------------------------
// Recover programming and the resets

// The recover-programming connection puts the device images back to the defaults, so a
// write of the changes sends exactly the groups whose file image differs from the default;
// the connection option is back at standard afterwards.
TEST_F(RecordBasedTransfers, RecoverProgrammingSendsWhatDiffersFromTheDefaults) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V1));
  // File and device alike (as after a read), one group different from the defaults (zeros).
  for (uint32_t group : {2u, 4u}) {
    const Bytes value = group == 2 ? Bytes{5, 6} : Bytes{0};
    panel::TDynArray scratch;
    c.DSM().GetRecord(3, 7, group, scratch, static_cast<uint32_t>(value.size()), 0, panel::TDataType::dtFile);
    ASSERT_GE(c.DSM().SetRecord(3, 7, group, panel::TDynArray(value.begin(), value.end()),
                                panel::TDataType::dtFileAndDevice),
              0);
  }
  c.Info().SystemConnectionOption = TSystemConnectionOption::co_RecoverProgramming;
  const size_t before = Sent<netmsg::TNXPID0007_WriteMessage>(c).size();
  uint32_t job = 0;
  ASSERT_GE(c.P().NXPanelRecoverProgramming(&c.Info(), job, true), 0);
  EXPECT_EQ(c.Info().SystemConnectionOption, TSystemConnectionOption::co_StandardConnection);
  EXPECT_EQ(fake_.devicesReset, 1);
  EXPECT_TRUE(fake_.Ended(job));
  ASSERT_TRUE(RunJobsUntil(*c.driver, [&] { return c.Panel().Record(3, 7, 2) == Bytes{5, 6}; }));
  // Record 3/7 goes with its group 2 alone: group 4 holds the default.
  size_t record7 = 0;
  for (const auto* w : Sent<netmsg::TNXPID0007_WriteMessage>(c, before)) {
    if (w->RecordType != 3 || w->RecordNoStart != 7) continue;
    ++record7;
    EXPECT_EQ(w->Data.Bytes(), (Bytes{2, 0, 2, 5, 6}));
  }
  EXPECT_EQ(record7, 1u);
  EXPECT_TRUE(c.Panel().Record(3, 7, 4).empty());
}

// The flags each class gives its write-all when recovering and when writing all.
class WriteAllSpy : public TRecordBasedCOMProtocol {
 public:
  using TRecordBasedCOMProtocol::TRecordBasedCOMProtocol;
  struct Flags {
    bool onlyChanges, toModule, force, sync, moore;
    bool operator==(const Flags&) const = default;
  };
  std::vector<Flags> calls;
  HRESULT NXPanelWriteAllData(TPanelInfo*, uint32_t&, bool OnlyChanges, panel::TSRecordTypeList*, bool,
                              bool WriteToModule, bool ForcePanelWrite, bool SyncModule, bool MooreData) override {
    calls.push_back({OnlyChanges, WriteToModule, ForcePanelWrite, SyncModule, MooreData});
    return E_FAIL;
  }
};

TEST_F(RecordBasedTransfers, RecoverAndWriteAllProgrammingFlagsByClass) {
  using F = WriteAllSpy::Flags;
  struct Case {
    TRecordBasedClass cls;
    bool recover;
    F flags;  // the caller asks to write to the modules
  };
  const Case cases[] = {
      {TRecordBasedClass::rbSolvantaV1, true, {true, false, true, false, false}},
      {TRecordBasedClass::rbSolvantaV1, false, {true, true, true, false, false}},
      {TRecordBasedClass::rbSolvantaV2, true, {true, false, true, false, true}},
      {TRecordBasedClass::rbSolvantaV2, false, {true, true, true, true, true}},
      {TRecordBasedClass::rbWQ1550, true, {true, false, true, false, true}},
      {TRecordBasedClass::rbWQ1550, false, {false, true, true, true, true}},
  };
  for (const Case& k : cases) {
    RecordSite s(fake_, k.cls == TRecordBasedClass::rbWQ1550 ? 45397 : 173, "flags");
    WriteAllSpy spy(s.site.get(), k.cls);
    spy.SetPanel(s.Panel());
    s.info.SystemConnectionOption =
        k.recover ? TSystemConnectionOption::co_RecoverProgramming : TSystemConnectionOption::co_WriteAllProgramming;
    uint32_t job = 0;
    // A failed write-all too leaves the connection option at standard.
    EXPECT_EQ(k.recover ? spy.NXPanelRecoverProgramming(&s.info, job, true)
                        : spy.NXPanelWriteAllProgramming(&s.info, job, true, true),
              E_FAIL);
    ASSERT_EQ(spy.calls.size(), 1u);
    EXPECT_TRUE(spy.calls[0] == k.flags) << static_cast<int>(k.cls) << " recover " << k.recover;
    EXPECT_EQ(s.info.SystemConnectionOption, TSystemConnectionOption::co_StandardConnection);
  }
}

// The panel's own reset of records is refused, the job id untouched.
TEST_F(RecordBasedTransfers, PanelResetsAreRefused) {
  for (int32_t product : {173, 45397}) {
    RecordSite s(fake_, product, "refused");
    uint32_t job = 77;
    foundation::TIntegerList list;
    EXPECT_EQ(s.P().NXPanelResetToDefaultData(&s.info, job, 3, 1, &list), E_FAIL);
    EXPECT_EQ(s.P().NXPanelResetAllToDefaultData(&s.info, job, 3, &list, &list), E_FAIL);
    EXPECT_EQ(job, 77u);
  }
}

// A Solvanta device reset zeroes every device group but those taking their default from the
// default image; the file images stay.
TEST_F(RecordBasedTransfers, SolvantaDeviceResetKeepsFilesAndDefaultsGroups) {
  RecordSite s(fake_, 173, "devices");
  panel::TDataStreamManager& dsm = *s.Panel()->DSMan();
  const uint32_t len3 = panel::GetYClassGroupIDLength(3, 2);
  const Bytes def(len3, 0x44);
  ASSERT_GE(dsm.SetRecordDefault(3, 1, 2, panel::TDynArray(def.begin(), def.end())), 0);
  for (uint32_t no : {1u, 7u}) {
    panel::TDynArray scratch;
    dsm.GetRecord(3, no, 2, scratch, len3, 0, panel::TDataType::dtFile);
    ASSERT_GE(dsm.SetRecord(3, no, 2, panel::TDynArray(len3, 0x11), panel::TDataType::dtFileAndDevice), 0);
  }
  ASSERT_EQ(s.P().ResetAllDevicesDataToDefault(&s.info), 0);
  EXPECT_EQ(Prefix(dsm.GetRecordDSL(3, 7)->GetDataStream(2)->EepromData()->DeviceData(), len3), Bytes(len3, 0));
  EXPECT_EQ(Prefix(dsm.GetRecordDSL(3, 1)->GetDataStream(2)->EepromData()->DeviceData(), len3), def);
  EXPECT_EQ(Prefix(dsm.GetRecordDSL(3, 7)->GetDataStream(2)->EepromData()->FileData(), len3), Bytes(len3, 0x11));
  EXPECT_EQ(s.P().ResetAllDevicesDataToDefault(nullptr), E_FAIL);
}

// A WQ1550 account reset with file and device: both images hold the defaults, the default
// labels are loaded again, the flag is cleared, the panel is refilled, and the wait window
// was up for the whole of it.
TEST_F(RecordBasedTransfers, WQ1550ResetToDefaultsWithFileAndDevice) {
  for (bool both : {true, false}) {
    RecordSite s(fake_, 45397, "reset me");
    s.account.Name = "reset me";
    panel::TDataStreamManager& dsm = *s.Panel()->DSMan();
    const uint32_t len = panel::GetWQ1550GroupIDLength(5, 0, false);
    const Bytes def(len, 0x5A);
    ASSERT_GE(dsm.SetRecordDefault(5, 1, 0, panel::TDynArray(def.begin(), def.end())), 0);
    panel::TDynArray scratch;
    dsm.GetRecord(5, 1, 0, scratch, len, 0, panel::TDataType::dtFile);
    ASSERT_GE(dsm.SetRecord(5, 1, 0, panel::TDynArray(len, 0x11), panel::TDataType::dtFileAndDevice), 0);
    s.info.ResetFileAndDevicetoDefault = both;
    fake_.waitNotices.clear();
    const int fills = fake_.fills;
    ASSERT_EQ(s.P().ResetPanelDataToDefault(&s.info), 0);
    panel::TEepromData* g = dsm.GetRecordDSL(5, 1)->GetDataStream(0)->EepromData();
    EXPECT_EQ(Prefix(g->FileData(), len), def);
    EXPECT_EQ(Prefix(g->DeviceData(), len), both ? def : Bytes(len, 0));
    EXPECT_FALSE(s.info.ResetFileAndDevicetoDefault);
    EXPECT_EQ(fake_.fills, fills + 1);
    ASSERT_EQ(fake_.waitNotices.size(), 2u);
    EXPECT_EQ(fake_.waitNotices[0], "show:Please Wait...|Reseting Account: reset me");
    EXPECT_EQ(fake_.waitNotices[1], "hide");
  }
}

// ---------------------------------------------------------------------------------------
// The data dump

class DataDump : public RecordBasedTransfers {
 protected:
  void SetUp() override {
    RecordBasedTransfers::SetUp();
    folder_ = std::filesystem::temp_directory_path() / ("hrvs-dump-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    const char* old = std::getenv("HRVS_DATA_DIR");
    if (old) old_ = old;
    had_ = old != nullptr;
    ::setenv("HRVS_DATA_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    if (had_)
      ::setenv("HRVS_DATA_DIR", old_.c_str(), 1);
    else
      ::unsetenv("HRVS_DATA_DIR");
    std::filesystem::remove_all(folder_);
    RecordBasedTransfers::TearDown();
  }
  static std::vector<std::string> Lines(const std::filesystem::path& P) {
    std::vector<std::string> out;
    std::ifstream in(P);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::filesystem::path folder_;
  std::string old_;
  bool had_ = false;
};

TEST_F(DataDump, WritesFourOwnerOnlyFilesLastGroupFirst) {
  RecordSite s(fake_, 45397, "dump");
  s.Panel()->SetProductName("WQ/1550");
  s.Panel()->SetVersion(1);
  s.Panel()->SetRevision(2);
  s.Panel()->SetBuild(3);
  panel::TDataStreamManager& dsm = *s.Panel()->DSMan();
  ASSERT_GE(dsm.SetRecordDefault(5, 1, 0, panel::TDynArray{0xAB}), 0);
  bool isNew = false;
  dsm.RTGDefaultList().GetRecordTypeList(5, isNew)->GetDataStreamList(1, isNew)->GetDataStream(0)->EepromData()->SetFileEeprom(
      panel::TDynArray{0xCD});
  dsm.RTGList().Clear();
  const std::filesystem::path dump = folder_ / "Data Dump";
  const std::string prefix = (dump / "WQ_1550_1_2_3_").string();

  // An empty image: the default files only.
  s.P().SavePanelDataToFile();
  EXPECT_TRUE(std::filesystem::exists(prefix + "FileDefault.txt"));
  EXPECT_TRUE(std::filesystem::exists(prefix + "DeviceDefault.txt"));
  EXPECT_FALSE(std::filesystem::exists(prefix + "FileData.txt"));
  EXPECT_FALSE(std::filesystem::exists(prefix + "DeviceData.txt"));

  for (uint32_t no : {1u, 2u}) {
    panel::TDynArray scratch;
    dsm.GetRecord(5, no, 0, scratch, 1, 0, panel::TDataType::dtFile);
    ASSERT_GE(dsm.SetRecord(5, no, 0, panel::TDynArray{static_cast<uint8_t>(no)}, panel::TDataType::dtFileAndDevice), 0);
  }
  fake_.waitNotices.clear();
  s.P().SavePanelDataToFile();
  EXPECT_EQ(fake_.waitNotices,
            (std::vector<std::string>{"show:Please Wait...|Saving Panel Data to \r\"Data Dump\" directory", "hide"}));
  struct stat st {};
  ASSERT_EQ(::stat(dump.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (const char* name : {"FileDefault.txt", "DeviceDefault.txt", "FileData.txt", "DeviceData.txt"}) {
    ASSERT_EQ(::stat((prefix + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  std::vector<std::string> lines = Lines(prefix + "FileData.txt");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("RecType = 005, RecNo = 002, GroupID = 000, Data = 02 "), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("RecNo = 001"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Output and macro control

// The batches of the output and macro commands against the frames the panel received:
// overrides and following controls per module and class, delays as hours, minutes and
// seconds, macro actions per macro id, special modes per record; the other classes and a
// list without an action of the kind refuse.
TEST_F(RecordBasedTransfers, OutputAndMacroControlBatches) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2));
  auto output = [](const std::string& Serial, int32_t No, uint8_t Command, int32_t Macro, uint16_t Delay) {
    TRiloActionCommand a;
    a.RiloAction = {TRiloActionType::mact_Output, Serial, No, 40, Delay};
    a.Command = Command;
    a.MacroUID = Macro;
    return a;
  };
  auto macro = [](const std::string& Serial, int32_t ID, uint8_t Command, uint16_t Dim) {
    TRiloActionCommand a;
    a.RiloAction = {TRiloActionType::mact_Macro, Serial, ID, Dim, 0};
    a.Command = Command;
    return a;
  };
  TRiloActionCommandList outputs = {output("A1", 1, 3, 0, 3725), output("A1", 2, 4, 0, 0),
                                    output("A1", 3, 0, 65541, 0), macro("A1", 9, 1, 0)};
  ASSERT_GE(c.P().NXOutputCommand(&c.Info(), &outputs), 0);
  ASSERT_TRUE(c.Panel().WaitForFrames("TNXPID0025_OutputControlMessage", 2, std::chrono::seconds(20)));
  const auto controls = Sent<netmsg::TNXPID0025_OutputControlMessage>(c);
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0]->SerialNo, "000000A1");
  ASSERT_EQ(controls[0]->OutputList.Count(), 2);
  const auto* first = dynamic_cast<const netmsg::TNXPID0025_OutputControlOverride*>(controls[0]->OutputList.Items(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Action, 3);
  EXPECT_EQ(first->OutputNo, 1);
  EXPECT_EQ(first->DimmingLevel, 40);
  EXPECT_EQ((std::vector<int>{first->Day, first->Hour, first->Min, first->Sec}), (std::vector<int>{0, 1, 2, 5}));
  ASSERT_EQ(controls[1]->OutputList.Count(), 1);
  const auto* following =
      dynamic_cast<const netmsg::TNXPID0025_OutputControlFollowingMacro*>(controls[1]->OutputList.Items(0));
  ASSERT_NE(following, nullptr);
  EXPECT_EQ(following->MacroUID, 5);
  EXPECT_EQ(following->OutputNo, 3);

  TRiloActionCommandList macros = {macro("A", 12, 1, 10), output("A", 1, 3, 0, 0), macro("B", 12, 2, 20),
                                   macro("B", 65549, 7, 0)};
  ASSERT_GE(c.P().NXMacroCommand(&c.Info(), &macros), 0);
  ASSERT_TRUE(c.Panel().WaitForFrames("TNXPID0025_MacroControlMessage", 2, std::chrono::seconds(20)));
  const auto runs = Sent<netmsg::TNXPID0025_MacroControlMessage>(c);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0]->MacroUID, 12);
  EXPECT_EQ(runs[0]->DimmingLevel, 20);
  EXPECT_EQ(runs[0]->Action, 2);
  ASSERT_EQ(runs[0]->Modules.Count(), 2);
  EXPECT_EQ(runs[0]->Modules.Items(0)->SerialNo, "A");
  EXPECT_EQ(runs[0]->Modules.Items(1)->SerialNo, "B");
  EXPECT_EQ(runs[1]->MacroUID, 13);

  TMacroSpecialActionList specials = {{7, 2, {"M1", "M2"}}, {65536 + 8, 1, {}}};
  ASSERT_GE(c.P().NXMacroSpecialModeCommand(&c.Info(), &specials), 0);
  ASSERT_TRUE(c.Panel().WaitForFrames("TNXPID0025_MacroSpecialModeMessage", 2, std::chrono::seconds(20)));
  const auto modes = Sent<netmsg::TNXPID0025_MacroSpecialModeMessage>(c);
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(modes[0]->MacroUID, 7);
  EXPECT_EQ(modes[0]->Action, 2);
  ASSERT_EQ(modes[0]->Modules.Count(), 2);
  EXPECT_EQ(modes[0]->Modules.Items(1)->SerialNo, "M2");
  EXPECT_EQ(modes[1]->MacroUID, 8);
  EXPECT_EQ(modes[1]->Modules.Count(), 0);

  TRiloActionCommandList onlyMacros = {macro("A", 1, 1, 0)};
  TRiloActionCommandList onlyOutputs = {output("A", 1, 1, 0, 0)};
  TMacroSpecialActionList none;
  EXPECT_EQ(c.P().NXOutputCommand(&c.Info(), &onlyMacros), E_FAIL);
  EXPECT_EQ(c.P().NXMacroCommand(&c.Info(), &onlyOutputs), E_FAIL);
  EXPECT_EQ(c.P().NXMacroSpecialModeCommand(&c.Info(), &none), E_FAIL);
  RecordSite v1(fake_, 173, "version 1");
  EXPECT_EQ(v1.P().NXOutputCommand(&v1.info, &outputs), E_FAIL);
}

}  // namespace

}  // namespace comm::record_based_test::transfers_test
