// Reading and writing Quillor panel programming: full and group transfers through a site's
// link and the simulated Quillor panel over a pseudo-terminal (the plans, the merge into the
// images, conflicts, masked writes, user programming, the reset to defaults, modules), and
// completions handed replies that must change nothing.
#include <gtest/gtest.h>

#include <numeric>
#include <thread>

#include "comm/parsers/eeprom_image_parsers.h"
#include "comm/protocols/quillor/tests/quillor_support.h"
#include "comm/site_routines/site_routines.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "panel/families/ventrima/ola_panel.h"
#include "panel/items/panel_module.h"
#include "panel/module_factory.h"
#include "tools/peers/quillor_panel_sim.h"

namespace comm::quillor_programming_test {

namespace {

using namespace quillor_test;
using Bytes = std::vector<uint8_t>;
constexpr int32_t kSerialPort = 62;

struct Connected {
  std::unique_ptr<peers::QuillorPanelSim> sim;
  std::unique_ptr<QuillorSite> site;
  std::unique_ptr<ConnectionDriver> driver;
  std::vector<std::unique_ptr<panel::TPanelModule>> modules;
  int completed = 0;
};

Bytes Of(const panel::TDSMemoryStream& MS) { return MS.Bytes(); }

void Set(panel::TDSMemoryStream& MS, const Bytes& B) { MS.SetBytes(B); }

// A pattern that differs from address to address and from the zeros the program starts with.
Bytes Pattern(size_t Size, uint8_t Seed) {
  Bytes b(Size);
  for (size_t i = 0; i < Size; ++i) b[i] = static_cast<uint8_t>((i * 7 + Seed) | 1);
  return b;
}

class QuillorProgramming : public QuillorTest {
 protected:
  void SetUp() override {
    QuillorTest::SetUp();
    GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
  }
  void TearDown() override {
    fake_.OnConnectionCompleted = nullptr;
    hn_set_serial_port_path(kSerialPort, nullptr);
    QuillorTest::TearDown();
  }

  void Connect(Connected& c, peers::QuillorPanelSimOptions options) {
    c.sim = std::make_unique<peers::QuillorPanelSim>(options);
    if (options.variable)
      c.site = std::make_unique<QuillorSite>(fake_, 41251, 0x02, 0x10, "ola");
    else
      c.site = std::make_unique<QuillorSite>(fake_, 42014, 0x02, 0x30, "wqrt");
    QuillorSite& s = *c.site;
    s.info.ReadMinimunPanelProgramming = true;
    ASSERT_NO_FATAL_FAILURE(UsePtyLine(c.sim->Panel(), s.info, kSerialPort));
    fake_.OnConnectionCompleted = [&c](IEngineSiteManager*, TPanelInfo*, monitoring::TModuleStatusList*) {
      ++c.completed;
    };
    c.driver = std::make_unique<ConnectionDriver>(s, TSMConnectionSequence::csConnectAndLogin, options.panelId,
                                                  options.pcPassword, true);
    ASSERT_NO_FATAL_FAILURE(c.driver->Start());
    ASSERT_TRUE(c.driver->RunSteps());
    ASSERT_TRUE(c.driver->RunJobs([&c] { return c.completed > 0; }));
    s.info.ReadMinimunPanelProgramming = false;
  }

  // Hands completed jobs to the protocol until N more read or write jobs completed.
  void Await(Connected& c, int Jobs) {
    const int target = fake_.jobsCompleted + fake_.writeJobsCompleted + Jobs;
    ASSERT_TRUE(c.driver->RunJobs([&] { return fake_.jobsCompleted + fake_.writeJobsCompleted >= target; }));
  }

  static panel::TEEpromManager& Images(Connected& c) { return *c.site->Panel()->EEpromManager(); }

  // A module of the site (images of Size bytes, one interval) in state msOK, on the
  // simulated panel's bus at Bus with Memory.
  static panel::TPanelModule* AddModule(Connected& c, const std::string& Serial, int32_t Bus, uint32_t Product,
                                        const Bytes& Memory) {
    auto module = panel::CreatePanelModule<panel::TPanelModule>();
    module->EepromManager().SetEEpromSize(static_cast<int32_t>(Memory.size()));
    module->AddressList().AddAddressInterval(0, static_cast<int32_t>(Memory.size()) - 1, true);
    auto info = std::make_unique<panel::TModuleInfo>();
    info->SerialNo = Serial;
    info->BusAddress = Bus;
    info->ProductID = Product;
    info->LinkedObject = module.get();
    c.site->info.ModuleInfoList.Add(std::move(info));
    auto status = std::make_unique<monitoring::TModuleStatus>();
    status->SerialNo = Serial;
    status->BusAddress = Bus;
    status->ProductID = Product;
    status->Programmed = true;
    status->SetStatus(panel::TModulesStatus{panel::TModule_Status::msOK});
    c.site->info.ModuleStatusList.Add(std::move(status));
    c.sim->SetModuleMemory(Serial, Memory);
    c.modules.push_back(std::move(module));
    return c.modules.back().get();
  }
};

peers::QuillorPanelSimOptions WithModule(peers::QuillorPanelSimOptions Options, uint16_t Bus,
                                         const std::string& Serial) {
  Options.panel.modules.push_back({Bus, Serial});
  return Options;
}

// The addresses the fixed 37-byte read plan covers.
std::vector<std::pair<size_t, size_t>> YReadPlan() {
  return {{16, 3536}, {3854, 4110}, {4056, 4088}, {4240, 4288}, {7840, 8192}};
}

// ---- Through the link ------------------------------------------------------------------------

// A full read of a WQ/RT panel: 133 reads; the device image takes the panel's bytes; an
// offline change the panel did not touch survives; the panel's own changes reach the file;
// a byte changed on both sides asks the site manager, and the override stores the device
// image as record 4096; the counters end settled.
TEST_F(QuillorProgramming, AFullWQRTReadMergesAndAsksOnAConflict) {
  for (bool override : {false, true}) {
    SCOPED_TRACE(override ? "overridden" : "kept");
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, peers::WQRTPanelOptions()));
    QuillorSite& s = *c.site;
    Bytes panelImage = Pattern(8192, 3);
    c.sim->ChangeImage(0, Bytes(panelImage.begin(), panelImage.end() - 1));
    panelImage = c.sim->Image();
    // The program's copy: what the panel held before (zeros), one byte changed offline in a
    // place the panel keeps at zero, and one in a place the panel changed too.
    Bytes file(8192, 0);
    file[100] = 0x55;  // conflict: the panel holds Pattern there
    Set(Images(c).EEpromFile(), file);
    c.sim->ChangeImage(5000, {0});  // outside the plan: stays zero in the device image
    Bytes offline = Of(Images(c).EEpromFile());
    offline[3600] = 0x66;  // outside the plan: an offline change nobody reads over
    Set(Images(c).EEpromFile(), offline);
    fake_.overrideOffline = override;
    const int asked = fake_.overrideAsked;
    const size_t before = c.sim->FramesOf("TNXPID0004_ReadCPProgrammingMessage").size();
    uint32_t job = 0;
    ASSERT_GE(s.P().NXPanelReadAllData(&s.info, job, nullptr, true, false, false), 0);
    ASSERT_NO_FATAL_FAILURE(Await(c, 1));
    // RT1630 firmware always has the custom-zone block: 133 reads and its one.
    ASSERT_TRUE(s.P().PanelSupportsCustomZones());
    EXPECT_EQ(c.sim->FramesOf("TNXPID0004_ReadCPProgrammingMessage").size() - before, 134u);
    const Bytes device = Of(Images(c).EEpromDevice());
    panelImage = c.sim->Image();
    for (auto [from, to] : YReadPlan())
      for (size_t i = from; i < to && i < 8192; ++i) ASSERT_EQ(device[i], panelImage[i]) << i;
    const Bytes merged = Of(Images(c).EEpromFile());
    EXPECT_EQ(fake_.overrideAsked - asked, 1);
    EXPECT_FALSE(s.info.BlockCounterChanged);
    if (override) {
      EXPECT_EQ(merged, device);
      panel::TDynArray stored;
      s.Panel()->DSMan()->GetRecordDSL(4096, 0)->GetDataStream(0)->EepromData()->GetFileEeprom(stored);
      EXPECT_EQ(stored, device);
    } else {
      EXPECT_EQ(merged[100], 0x55);         // the offline change of a conflict stays
      EXPECT_EQ(merged[3600], 0x66);        // an offline change the panel left alone stays
      EXPECT_EQ(merged[200], panelImage[200]);  // the panel's own change reaches the file
      EXPECT_EQ(merged.back(), device.back());  // the counter follows the panel
    }
  }
}

// A full read of an OLA889 (every record, reads of at most 64 bytes) leaves the device image
// equal to the panel's over what was read; an offline change survives a read without
// overwrite and yields to the panel's byte with it; the counters end settled.
TEST_F(QuillorProgramming, AFullOLAReadTakesThePanelAndKeepsOfflineChangesUnlessOverwritten) {
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "overwrite" : "keep");
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, peers::OlaPanelOptions()));
    QuillorSite& s = *c.site;
    panel::TSRecordTypeList rtl;
    ASSERT_GE(s.P().NXPanelPrepareReadData(&s.info, &rtl, false), 0);
    auto* ola = dynamic_cast<panel::TVentrimaPanel_OLA*>(s.Panel());
    ASSERT_NE(ola, nullptr);
    panel::TPanelGroupAddressList groups;
    ASSERT_GE(TNXOlaClassRecordTypeParser().FillTransferAddresslistFromDS(&ola->OLA_PseudoRecordTypeList(), &rtl,
                                                                          groups, false),
              0);
    size_t reads = 0;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (int g = 0; g < groups.Count(); ++g)
      for (int i = 0; i < groups.GetItem(g)->Count(); ++i) {
        const panel::TPanelAddressRange* r = groups.GetItem(g)->GetItem(i);
        ranges.emplace_back(r->StartAdd, r->EndAdd);
        reads += (r->EndAdd - r->StartAdd + 64) / 64;
      }
    ASSERT_FALSE(ranges.empty());
    const uint32_t probe = ranges.front().first;
    // The panel holds a pattern (its counters bumped); the program changed the probe byte
    // offline, and the panel changed it too.
    Bytes pattern = Pattern(0x9F00, 11);
    c.sim->ChangeImage(0, pattern);
    Bytes file = Of(Images(c).EEpromFile());
    file[probe] = 0x5C;
    Set(Images(c).EEpromFile(), file);
    const size_t before = c.sim->FramesOf("TNXPID0004_ReadCPProgrammingMessage").size();
    uint32_t job = 0;
    ASSERT_GE(s.P().NXPanelReadAllData(&s.info, job, &rtl, true, false, overwrite), 0);
    ASSERT_NO_FATAL_FAILURE(Await(c, 1));
    EXPECT_EQ(c.sim->FramesOf("TNXPID0004_ReadCPProgrammingMessage").size() - before, reads);
    const Bytes panelImage = c.sim->Image(), device = Of(Images(c).EEpromDevice());
    for (auto [from, to] : ranges)
      for (uint32_t a = from; a <= to; ++a) ASSERT_EQ(device[a], panelImage[a]) << a;
    EXPECT_EQ(Of(Images(c).EEpromFile())[probe], overwrite ? panelImage[probe] : 0x5C);
    EXPECT_FALSE(s.info.BlockCounterChanged);
    EXPECT_FALSE(s.P().ResyncBlockCounters());
  }
}

// Without custom zones (44627 below firmware 4.80) the plan holds 133 reads.
TEST_F(QuillorProgramming, WithoutCustomZonesTheFullReadHolds133Reads) {
  peers::QuillorPanelSimOptions options = peers::WQRTPanelOptions();
  options.productId = 0x53;  // 44627 with family 0xAE
  options.familyId = 0xAE;
  options.firmVersion = 4;
  options.firmRevision = 0x70;
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, options));
  ASSERT_FALSE(c.site->P().PanelSupportsCustomZones());
  const size_t before = c.sim->FramesOf("TNXPID0004_ReadCPProgrammingMessage").size();
  uint32_t job = 0;
  ASSERT_GE(c.site->P().NXPanelReadAllData(&c.site->info, job, nullptr, true, false, false), 0);
  ASSERT_NO_FATAL_FAILURE(Await(c, 1));
  EXPECT_EQ(c.sim->FramesOf("TNXPID0004_ReadCPProgrammingMessage").size() - before, 133u);
}

// A 37-byte full write sends the changed frame with its mask, and a frame of the 3854 run
// brings the keypad-zone update; then the bus action and the counter read; the panel holds
// the file's bytes and no change is left to report.
TEST_F(QuillorProgramming, A37ByteWriteSendsTheChangedFrameWithItsMask) {
  struct Case {
    const char* what;
    uint32_t address;
    bool keypad;
  };
  for (const Case& k : {Case{"keypad-zone run", 3860, true}, Case{"elsewhere", 700, false}}) {
    SCOPED_TRACE(k.what);
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, peers::WQRTPanelOptions()));
    QuillorSite& s = *c.site;
    // The program knows what the panel holds (zeros but the counter).
    Bytes device = c.sim->Image();
    Set(Images(c).EEpromDevice(), device);
    Bytes file = device;
    file[k.address] = 0x42;
    Set(Images(c).EEpromFile(), file);
    const size_t writes = c.sim->FramesOf("TNXPID0004_WriteCPProgrammingMessage").size();
    const int keypads = c.sim->KeypadZoneUpdates();
    uint32_t job = 0;
    ASSERT_GE(s.P().NXPanelWriteAllData(&s.info, job, true, nullptr, true, true, false, false, false), 0);
    ASSERT_NO_FATAL_FAILURE(Await(c, 1));
    auto frames = c.sim->FramesOf("TNXPID0004_WriteCPProgrammingMessage");
    ASSERT_EQ(frames.size() - writes, 1u);
    auto* sent = dynamic_cast<netmsg::TNXPID0004_WriteCPProgrammingMessage*>(frames.back().get());
    ASSERT_NE(sent, nullptr);
    const uint32_t offset = k.address - sent->BlockStart;
    const Bytes mask = sent->DataMask.Bytes();
    ASSERT_EQ(mask.size(), 128u);
    for (uint32_t i = 0; i < 32; ++i) {
      const uint32_t v = mask[4 * i] | mask[4 * i + 1] << 8 | mask[4 * i + 2] << 16 | uint32_t{mask[4 * i + 3]} << 24;
      EXPECT_EQ(v, i == offset ? 0x42u : 0xFFFFFFFFu) << i;
    }
    EXPECT_EQ(c.sim->KeypadZoneUpdates() - keypads, k.keypad ? 1 : 0);
    EXPECT_GE(c.sim->BusActions(), 1);
    EXPECT_EQ(c.sim->Image()[k.address], 0x42);
    EXPECT_EQ(Of(Images(c).EEpromDevice())[k.address], 0x42);
    EXPECT_FALSE(s.info.BlockCounterChanged);
  }
}

// A change the panel made behind the program, once the program heard of it, is still
// reported after the program's own write; without it nothing is.
TEST_F(QuillorProgramming, AChangeBehindTheProgramIsStillReportedAfterAWrite) {
  for (bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "changed behind" : "quiet");
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, peers::WQRTPanelOptions()));
    QuillorSite& s = *c.site;
    Set(Images(c).EEpromDevice(), c.sim->Image());
    Set(Images(c).EEpromFile(), c.sim->Image());
    if (behind) {
      c.sim->ChangeImage(5000, {0x99});
      uint32_t job = 0;
      ASSERT_GE(s.P().NXPanelReadGlobalChangeBlockCounter(&s.info, job, nullptr, false, false), 0);
      ASSERT_TRUE(c.driver->RunJobCount(1));
      ASSERT_TRUE(s.info.BlockCounterChanged);
    }
    Bytes file = Of(Images(c).EEpromFile());
    file[700] = 0x42;
    Set(Images(c).EEpromFile(), file);
    uint32_t job = 0;
    ASSERT_GE(s.P().NXPanelWriteAllData(&s.info, job, true, nullptr, true, true, false, false, false), 0);
    ASSERT_NO_FATAL_FAILURE(Await(c, 1));
    EXPECT_EQ(s.info.BlockCounterChanged, behind);
    EXPECT_EQ(s.P().NXIsPanelBlockCountersAreDifferent(&s.info), behind);
  }
}

// After a reset to defaults a full write sends every frame of the plan (134).
TEST_F(QuillorProgramming, AfterAResetAFullWriteSendsEveryFrame) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, peers::WQRTPanelOptions()));
  QuillorSite& s = *c.site;
  Set(Images(c).EEpromDevice(), Of(Images(c).EEpromFile()));
  ASSERT_EQ(s.P().ResetPanelDataToDefault(&s.info), 0);
  EXPECT_TRUE(s.P().PanelForceWrite());
  const size_t writes = c.sim->FramesOf("TNXPID0004_WriteCPProgrammingMessage").size();
  uint32_t job = 0;
  ASSERT_GE(s.P().NXPanelWriteAllData(&s.info, job, true, nullptr, true, true, false, false, false), 0);
  ASSERT_NO_FATAL_FAILURE(Await(c, 1));
  // 134 frames and the custom-zone frame of this firmware.
  EXPECT_EQ(c.sim->FramesOf("TNXPID0004_WriteCPProgrammingMessage").size() - writes, 135u);
  EXPECT_FALSE(s.P().PanelForceWrite());
}

// Five consecutive users go as two user messages (4 and 1) and land in the panel's image;
// a write of 14776-14779 gives the account its passwords through the event.
TEST_F(QuillorProgramming, UsersGoInRunsOfFourAndThePasswordsReachTheAccount) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, peers::OlaPanelOptions()));
  QuillorSite& s = *c.site;
  Bytes file = Of(Images(c).EEpromFile());
  for (size_t u = 3; u <= 7; ++u) {
    for (size_t i = 0; i < 10; ++i) file[3056 + 10 * u + i] = static_cast<uint8_t>(u * 16 + i);
    for (size_t i = 0; i < 4; ++i) file[32768 + 4 * u + i] = static_cast<uint8_t>(0xA0 + u * 4 + i);
  }
  file[14776] = 0x12;
  file[14777] = 0x34;
  file[14778] = 0x0A;
  file[14779] = 0xBC;
  Set(Images(c).EEpromFile(), file);
  panel::TPanelGroupAddressList& groups = *s.Panel()->TransferGroupAddressList();
  groups.AddGroup(7001)->AddRange(3056 + 30, 3056 + 79, panel::cmdUserOptions, 3);
  groups.AddGroup(7002)->AddRange(14776, 14779, panel::cmdProg, 0);
  uint32_t job = 0;
  ASSERT_GE(s.P().NXPanelWriteDataGroup(&s.info, job, 7001), 0);
  ASSERT_NO_FATAL_FAILURE(Await(c, 1));
  auto users = c.sim->FramesOf("TNXPID0004_UserProgrammingMessage");
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(dynamic_cast<netmsg::TNXPID0004_UserProgrammingMessage*>(users[0].get())->Count, 4);
  EXPECT_EQ(dynamic_cast<netmsg::TNXPID0004_UserProgrammingMessage*>(users[1].get())->Count, 1);
  const Bytes image = c.sim->Image();
  for (size_t u = 3; u <= 7; ++u) {
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(image[3056 + 10 * u + i], file[3056 + 10 * u + i]);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(image[32768 + 4 * u + i], file[32768 + 4 * u + i]);
  }
  job = 0;
  ASSERT_GE(s.P().NXPanelWriteDataGroup(&s.info, job, 7002), 0);
  ASSERT_NO_FATAL_FAILURE(Await(c, 1));
  EXPECT_EQ(s.account.Password1, "1234");
  EXPECT_EQ(s.account.Password2, "0ABC");
  ASSERT_EQ(fake_.passwordEvents.size(), 1u);
  EXPECT_EQ(fake_.passwordEvents[0], std::make_pair(std::string("1234"), std::string("0ABC")));
}

// Reading zone group 48 of an OLA panel queues the group's reads and the zone transmitter's
// reads in one job; the module's device image takes its memory.
TEST_F(QuillorProgramming, AZoneGroupReadReadsTheZoneTransmittersInTheSameJob) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, WithModule(peers::OlaPanelOptions(), 9, "11000001")));
  QuillorSite& s = *c.site;
  const Bytes memory = Pattern(256, 9);
  panel::TPanelModule* module = AddModule(c, "11000001", 9, 5, memory);
  uint32_t job = 0;
  ASSERT_GE(s.P().NXPanelReadDataGroup(&s.info, job, 48), 0);
  ASSERT_NO_FATAL_FAILURE(Await(c, 2));
  auto reads = c.sim->FramesOf("TNXPID0004_ReadModuleProgrammingMessage");
  EXPECT_EQ(reads.size(), 2u);  // 82-145 in 32-byte packets
  const Bytes device = Of(module->EepromManager().EEpromDevice());
  for (size_t i = 82; i <= 145; ++i) EXPECT_EQ(device[i], memory[i]) << i;
}

// A module of product 16 is read and written; a read that finds the module as it was keeps
// the offline change of its file image.
TEST_F(QuillorProgramming, AModuleOfProduct16IsReadAndWrittenAndKeepsItsOfflineChange) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, WithModule(peers::OlaPanelOptions(), 12, "16000002")));
  QuillorSite& s = *c.site;
  const Bytes memory = Pattern(64, 5);
  panel::TPanelModule* module = AddModule(c, "16000002", 12, 16, memory);
  panel::TModuleInfo* info = s.info.ModuleInfoList.GetModuleInfo(std::string("16000002"));
  uint32_t job = 0;
  ASSERT_GE(s.P().NXModuleReadData(info, job, true, true, true), 0);
  ASSERT_NO_FATAL_FAILURE(Await(c, 1));
  EXPECT_EQ(Of(module->EepromManager().EEpromDevice()), memory);
  EXPECT_EQ(Of(module->EepromManager().EEpromFile()), memory);
  // Offline change, then a read that finds the module unchanged.
  Bytes file = memory;
  file[10] = 0x77;
  Set(module->EepromManager().EEpromFile(), file);
  ASSERT_GE(s.P().NXModuleReadData(info, job, true, true, true), 0);
  ASSERT_NO_FATAL_FAILURE(Await(c, 1));
  EXPECT_EQ(Of(module->EepromManager().EEpromFile())[10], 0x77);
  // The write brings it to the module.
  ASSERT_GE(s.P().NXModuleWriteData(info, job, true, true, true, false, false, false, true), 0);
  ASSERT_NO_FATAL_FAILURE(Await(c, 1));
  EXPECT_EQ(c.sim->ModuleMemory("16000002")[10], 0x77);
  EXPECT_EQ(Of(module->EepromManager().EEpromDevice())[10], 0x77);
}

// ---- Completions handed replies that must change nothing --------------------------------------

class QuillorReplies : public QuillorTest {};

std::unique_ptr<netmsg::TNXBatchMessage> BatchOf(std::vector<std::unique_ptr<netmsg::TNXCustomMessage>> Replies) {
  auto batch = std::make_unique<netmsg::TNXBatchMessage>();
  for (auto& r : Replies) batch->OutMsgList.Add(std::move(r));
  return batch;
}

std::unique_ptr<netmsg::TNXCustomMessage> Read(uint32_t Start, const Bytes& Data) {
  auto r = std::make_unique<netmsg::TNXPID0004_ReadCPProgrammingMessage>();
  r->BlockStart = Start;
  r->BlockSize = static_cast<uint8_t>(Data.size());
  r->SetData(Data);
  return r;
}

// The serial number of a reply at 4168 or 3666 is taken only when the reply holds its four
// bytes; a reply past the image is skipped.
TEST_F(QuillorReplies, TheSerialNumberComesOnlyFromAReplyThatHoldsIt) {
  struct Case {
    const char* what;
    uint32_t start;
    Bytes data;
    std::string serial;
  };
  Bytes at28(32, 0);
  at28[28] = 0x12, at28[29] = 0xAB, at28[30] = 0x00, at28[31] = 0xFF;
  for (const Case& k : {Case{"3666, whole", 3666, {0x12, 0xAB, 0x00, 0xFF}, "12AB00FF"},
                        Case{"4168, whole", 4168, at28, "12AB00FF"},
                        Case{"4168, cut before byte 28", 4168, Bytes(24, 0x5A), "0B1C2D3E"},
                        Case{"3666, three bytes", 3666, {0x12, 0xAB, 0x00}, "0B1C2D3E"}}) {
    SCOPED_TRACE(k.what);
    QuillorSite s(fake_, 42014, 0x02, 0x30, "wqrt");
    s.info.SerialNo = "0B1C2D3E";
    std::vector<std::unique_ptr<netmsg::TNXCustomMessage>> replies;
    replies.push_back(Read(k.start, k.data));
    auto batch = BatchOf(std::move(replies));
    s.P().NXProcess_PanelReadBatch(1, batch.get(), false);
    EXPECT_EQ(s.info.SerialNo, k.serial);
  }
}

// Replies past the image, failed ones and empty ones change nothing; the completion fails.
TEST_F(QuillorReplies, RepliesPastTheImageOrWithoutDataChangeNothing) {
  for (bool variable : {true, false}) {
    SCOPED_TRACE(variable ? "variable" : "37-byte");
    auto site = variable ? std::make_unique<QuillorSite>(fake_, 41251, 0x02, 0x10, "ola")
                         : std::make_unique<QuillorSite>(fake_, 42014, 0x02, 0x30, "wqrt");
    QuillorSite& s = *site;
    panel::TEEpromManager& images = *s.Panel()->EEpromManager();
    const Bytes file = Of(images.EEpromFile()), device = Of(images.EEpromDevice());
    const uint32_t size = static_cast<uint32_t>(device.size());
    std::vector<std::unique_ptr<netmsg::TNXCustomMessage>> replies;
    replies.push_back(Read(size - 16, Bytes(32, 0x11)));
    replies.push_back(Read(0x10000 + size, Bytes(8, 0x22)));
    auto failed = Read(64, Bytes(32, 0x33));
    failed->ResultCode = -1;
    replies.push_back(std::move(failed));
    replies.push_back(Read(96, {}));
    auto batch = BatchOf(std::move(replies));
    EXPECT_LT(s.P().NXProcess_PanelReadBatch(1, batch.get(), true), 0);
    EXPECT_EQ(Of(images.EEpromFile()), file);
    EXPECT_EQ(Of(images.EEpromDevice()), device);
  }
}

// A user-programming reply gives user k only when its Data holds the user's 15 bytes and
// the user lies in the image: a larger Count takes nothing more.
TEST_F(QuillorReplies, AUserReplyGivesOnlyTheUsersItsDataHolds) {
  QuillorSite s(fake_, 41251, 0x02, 0x10, "ola");
  panel::TEEpromManager& images = *s.Panel()->EEpromManager();
  Bytes device(131072, 0xEE);
  Set(images.EEpromDevice(), device);
  auto user = std::make_unique<netmsg::TNXPID0004_UserProgrammingMessage>();
  user->StartAt = 10;
  user->Count = 4;
  user->SetData(Bytes(30, 0x01));  // two users
  auto past = std::make_unique<netmsg::TNXPID0004_UserProgrammingMessage>();
  past->StartAt = 100000;  // beyond the image
  past->Count = 1;
  past->SetData(Bytes(15, 0x02));
  std::vector<std::unique_ptr<netmsg::TNXCustomMessage>> replies;
  replies.push_back(std::move(user));
  replies.push_back(std::move(past));
  auto batch = BatchOf(std::move(replies));
  s.P().NXProcess_PanelWriteBatch(1, batch.get());
  const Bytes after = Of(images.EEpromDevice());
  for (size_t u = 10; u < 14; ++u) {
    const uint8_t expect = u < 12 ? 0x01 : 0xEE;
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(after[3056 + 10 * u + i], expect) << "user " << u;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(after[32768 + 4 * u + i], expect) << "user " << u;
  }
}

// The merge runs over the length the three images share (an empty old image is zeros).
TEST_F(QuillorReplies, TheMergeRunsOverTheSharedLength) {
  struct Case {
    const char* what;
    Bytes file, old, device;
    bool overwrite;
    Bytes expect;
    bool conflict;
  };
  const Bytes base(40, 1);
  auto with = [&base](std::initializer_list<std::pair<size_t, uint8_t>> changes) {
    Bytes b = base;
    for (auto [at, value] : changes) b[at] = value;
    return b;
  };
  for (const Case& k : {
           Case{"device change follows", {1, 1}, {1, 1}, {1, 2}, false, {1, 2}, false},
           Case{"offline change stays, noted", {5, 1}, {1, 1}, {1, 1}, false, {5, 1}, true},
           Case{"both changed: kept, conflict", {5, 1}, {1, 1}, {6, 1}, false, {5, 1}, true},
           Case{"both changed, overwrite", {5, 1}, {1, 1}, {6, 1}, true, {6, 1}, false},
           Case{"empty old image is zeros", {0, 7}, {}, {3, 3}, false, {3, 7}, true},
           Case{"short device image", {9, 9, 9}, {9, 9, 9}, {1}, false, {1, 9, 9}, false},
           Case{"short old image", {9, 9, 9}, {9}, {2, 2, 2}, false, {2, 9, 9}, false},
           // Longer than the merge's sixteen-byte steps: changes inside the steps and in the
           // tail after them.
           Case{"long: device changes follow", base, base, with({{3, 2}, {38, 2}}), false, with({{3, 2}, {38, 2}}),
                false},
           Case{"long: conflict inside a step", with({{20, 5}}), base, with({{20, 6}}), false, with({{20, 5}}), true},
           Case{"long: conflict in the tail only", with({{37, 5}}), base, with({{37, 6}, {4, 2}}), false,
                with({{37, 5}, {4, 2}}), true},
           Case{"long: empty old image is zeros", Bytes(40, 0), {}, base, false, base, false},
       }) {
    SCOPED_TRACE(k.what);
    Bytes file = k.file;
    bool conflict = false;
    QuillorMergeRange(file, k.old, k.device, 0, file.size(), k.overwrite, conflict);
    EXPECT_EQ(file, k.expect);
    EXPECT_EQ(conflict, k.conflict);
  }
}

}  // namespace

}  // namespace comm::quillor_programming_test
