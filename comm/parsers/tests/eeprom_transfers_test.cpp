// EEPROM transfers through the process's communication manager, a site's real link and the
// simulated panel: a module's memory map read in the three message families and merged with
// the user's changes, an only-changes write, the access panel's selected records read back as
// transfer groups, and the legacy panel's change counter.
#include <gtest/gtest.h>

#include <vector>

#include "comm/link/engine_messages.h"
#include "comm/parsers/eeprom_image_parsers.h"
#include "comm/parsers/eeprom_packet_parser.h"
#include "comm/site_routines/site_routines.h"
#include "comm/site_routines/testing/engine_fixture.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid0008_messages.h"
#include "panel/data_stream_manager.h"
#include "panel/items/panel_model_classes.h"
#include "tools/peers/panel_sim.h"

namespace comm::eeprom_transfers_test {

using namespace engine_fixture;
namespace em = engine_messages;
using Bytes = std::vector<uint8_t>;

// The module is reached two ways: by this bus address in ParseAll, ParseAllPID0004 and Parse, and
// by kSerial in ParsePhysicalAll. The pair is also what options.modules gives the simulated panel,
// so the two constants must stay the same module.
constexpr uint16_t kBus = 5;
const std::string kSerial = "0102030405060708";

// Byte i is seed + 7 * i + i / 256, cut to eight bits. The last term keeps 256-byte pages from
// being alike: with seed 0x11, byte 0 is 0x11 and byte 256 is 0x12, so a block merged one page off
// fails the comparison. The pattern repeats after 65536 bytes.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + 7 * i + (i >> 8));
  return b;
}

class EepromTransfers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { panel::RegisterPanelModelClasses(); }
  // The bind address belongs to no handle and so outlives the test that set it, which is why
  // TearDown puts it back with nullptr.
  void SetUp() override { ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK); }
  void TearDown() override { hn_set_bind_address(nullptr); }

  // Gives back the port the simulated panel reports, for ConnectAndLogIn. The check inside is an
  // EXPECT because an ASSERT cannot stand in a function that returns a value; after a failure the
  // port is still returned and the connection has to fail on its own.
  static uint16_t Listen(peers::PanelSim& sim) {
    uint16_t port = 0;
    std::string error;
    EXPECT_TRUE(sim.ListenTcp(&port, "127.0.0.1", &error)) << error;
    return port;
  }

  // Runs the batch on the site's link; the completed batch as the link gives it back.
  static std::unique_ptr<netmsg::TNXBatchMessage> Run(SiteUnderTest& s, netmsg::TNXBatchMessage& batch) {
    SetMessageRetryParams(&batch, &s.info, 0, 0, 0);
    // Taken before the batch is handed over: the wait below scans from this position, so a result
    // that arrives before the wait begins is still found and results of earlier batches are passed
    // over.
    const size_t from = SiteManager().thread().Received().size();
    uint32_t job = 0;
    EXPECT_EQ(SiteWriteMessage(s.site.get(), &batch, job, true, 20, true, nullptr, false, false), 0);
    // The thread's messages are shared by whatever runs through the manager, so the match needs
    // the kind of message, this site's id and this batch's number together.
    const long at = SiteManager().thread().WaitForMatch(from, [&](const platform::ThreadMessage& m) {
      return m.message == em::kLinkJobResult && m.wParam == s.Id() && static_cast<uint32_t>(m.lParam) == batch.MsgNumber;
    });
    // A batch that does not end is recorded here without leaving the function. The answer then
    // stays null, Run returns nullptr, and the caller's ASSERT_NE stops the test.
    EXPECT_GE(at, 0) << "the batch did not end";
    std::unique_ptr<netmsg::TNXCustomMessage> answer;
    uint32_t answerJob = 0, answerType = 0;
    bool end = false;
    if (at >= 0) {
      EXPECT_EQ(SiteReadData(s.site.get(), batch.MsgNumber, nullptr, answer, answerJob, end, answerType, true), 0);
    }
    // The cast comes before the release. If the answer is of another type, the unique_ptr still
    // owns it and frees it on return; released first, it would leak.
    auto* done = dynamic_cast<netmsg::TNXBatchMessage*>(answer.get());
    if (!done) return nullptr;
    answer.release();
    return std::unique_ptr<netmsg::TNXBatchMessage>(done);
  }
};

// The three images a read is merged from: what the user edits, what was last read from the module,
// and the device image before the newest read. File and device start alike, all zeros, so a byte
// set in the file before the first read already stands apart from the device. The old image is
// empty until KeepOld is called.
struct Images {
  panel::TDSMemoryStream file, device, old;
  explicit Images(size_t n) {
    file.SetBytes(Bytes(n, 0));
    device.SetBytes(Bytes(n, 0));
  }
  // The device image as it stood before a read.
  void KeepOld() { old.SetBytes(device.Bytes()); }
};

// The blocks share one simulated panel, one site and one set of images, and each starts from what
// the one before it left. Reordering them changes the expected bytes, and the final write has two
// packets only because the reads before it have settled the other differences.
TEST_F(EepromTransfers, AModuleMapIsReadInEachFamilyMergedWithTheUsersChangesAndWrittenByItsChanges) {
  peers::PanelSimOptions options;
  options.modules = {{kBus, kSerial}};
  peers::PanelSim sim(options);
  Bytes module = Pattern(4096, 0x11);
  sim.SetModuleMemory(kSerial, module);
  SiteUnderTest s("TOtherPanel", 173, "eeprom module");
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(s, Listen(sim)));

  panel::TAddressIntervalList map;
  // The two intervals meet at 2048 and cover the 4096 bytes without a gap, so the message counts
  // below are simply 4096 divided by the packet size.
  map.AddAddressInterval(0, 2047, true);
  map.AddAddressInterval(2048, 4095, true);
  Images img(4096);
  // The user changed two bytes before anything was read.
  img.file.Memory()[10] = 0xAB;
  img.file.Memory()[3000] = 0xCD;

  // Protocol 0009 in 64-byte packets.
  {
    netmsg::TNXBatchMessage batch;
    ASSERT_EQ(TNXEepromParser::ParseAll(&s.info, kBus, &map, img.file, img.device, batch, true, 64), 0);
    // 4096 / 64 = 64 packets: a read covers the whole map, the user's two edited bytes included.
    ASSERT_EQ(batch.InMsgList.Count(), 64);
    auto done = Run(s, batch);
    ASSERT_NE(done, nullptr);
    // The copy has to be taken between the run and the update, because the update overwrites the
    // device image. Taken later it would equal the new data, and a byte the module changed could
    // no longer be told from one the user changed.
    img.KeepOld();
    bool different = false;
    ASSERT_EQ(TNXEepromParser::UpdateFromReadOperation("", img.file, img.device, img.old, *done, different), 0);
    EXPECT_TRUE(different);
    EXPECT_EQ(img.device.Bytes(), module);
    // Apart from offsets 10 and 3000 the file held the same zeros as the old device image, so
    // those bytes take the module's data.
    Bytes expected = module;
    expected[10] = 0xAB;
    expected[3000] = 0xCD;
    EXPECT_EQ(img.file.Bytes(), expected);
  }

  // The module changes two bytes of its own, one of them a byte the user changed too; read in
  // protocol 0004's 32-byte blocks.
  module[20] = 0x01;
  // The pattern had 0x24 here, which is now the old device byte. The file has 0xCD and the module
  // sends 0x02, so both sides have left 0x24. At offset 20 the file still holds the old 0x9D, so
  // there the module's 0x01 goes through.
  module[3000] = 0x02;
  sim.SetModuleMemory(kSerial, module);
  {
    netmsg::TNXBatchMessage batch;
    ASSERT_EQ(TNXEepromParser::ParseAllPID0004(&s.info, kBus, &map, img.file, img.device, batch, true, false, 32, 0), 0);
    // 4096 / 32 = 128 blocks.
    ASSERT_EQ(batch.InMsgList.Count(), 128);
    auto done = Run(s, batch);
    ASSERT_NE(done, nullptr);
    img.KeepOld();
    bool different = false;
    ASSERT_EQ(TNXEepromParser::UpdateFromPID0004ReadOperation("", img.file, img.device, img.old, *done, different), 0);
    EXPECT_TRUE(different);
    EXPECT_EQ(img.device.Bytes(), module);
    EXPECT_EQ(img.file.Memory()[20], 0x01);    // the module's change, taken
    EXPECT_EQ(img.file.Memory()[10], 0xAB);    // the user's, kept
    EXPECT_EQ(img.file.Memory()[3000], 0xCD);  // both changed it: the user's stays
  }

  // Physical reads, one batch of 256-byte reads and one read-all.
  module[4000] = 0x44;
  sim.SetModuleMemory(kSerial, module);
  {
    netmsg::TNXBatchMessage batch;
    ASSERT_EQ(TNXEepromParser::ParsePhysicalAll(&s.info, kSerial, &map, img.file, img.device, batch, true, 256, true,
                                                false),
              0);
    // 4096 / 256 = 16 reads, addressed by serial number instead of bus address.
    ASSERT_EQ(batch.InMsgList.Count(), 16);
    auto done = Run(s, batch);
    ASSERT_NE(done, nullptr);
    img.KeepOld();
    bool different = false;
    ASSERT_EQ(TNXEepromParser::UpdateFromReadPhysicalOperation("", img.file, img.device, img.old, *done, different), 0);
    EXPECT_TRUE(different);
    EXPECT_EQ(img.device.Bytes(), module);
    EXPECT_EQ(img.file.Memory()[4000], 0x44);
  }
  module[5] = 0x55;
  sim.SetModuleMemory(kSerial, module);
  {
    netmsg::TNXBatchMessage reads;
    ASSERT_EQ(TNXEepromParser::ParsePhysicalAll(&s.info, kSerial, &map, img.file, img.device, reads, true, 512, true,
                                                false),
              0);
    // The 4096 / 512 = 8 reads are moved one by one out of their own batch into this message's
    // list until that batch is empty. The batch that is sent then holds a single message, and the
    // replies are found in its inner list.
    auto all = std::make_unique<netmsg::TNXPID000D_ReadAllMessage>();
    all->SerialNo = kSerial;
    while (reads.InMsgList.Count() > 0) all->MsgList.Add(reads.InMsgList.Extract(reads.InMsgList.First()));
    netmsg::TNXBatchMessage batch;
    batch.InMsgList.Add(std::move(all));
    auto done = Run(s, batch);
    ASSERT_NE(done, nullptr);
    img.KeepOld();
    bool different = false;
    ASSERT_EQ(TNXEepromParser::UpdateFromReadAllPhysicalOperation("", img.file, img.device, img.old, *done, different),
              0);
    EXPECT_EQ(img.device.Bytes(), module);
    EXPECT_EQ(img.file.Memory()[5], 0x55);
    EXPECT_EQ(img.file.Memory()[10], 0xAB);
  }

  // The user's changes written, those only: two 64-byte packets.
  const size_t before = sim.Count("TNXPID0009_WriteMessage");
  {
    netmsg::TNXBatchMessage batch;
    // By now file and device differ at offsets 10 and 3000 alone. With 64-byte packets these fall
    // in 0 to 63 and 2944 to 3007, hence two messages.
    ASSERT_EQ(TNXEepromParser::Parse(&s.info, true, kBus, &map, img.file, img.device, batch, 64), 0);
    ASSERT_EQ(batch.InMsgList.Count(), 2);
    auto done = Run(s, batch);
    ASSERT_NE(done, nullptr);
    ASSERT_EQ(TNXEepromParser::UpdateFromWriteOperation("", img.file, img.device, *done), 0);
  }
  EXPECT_EQ(sim.Count("TNXPID0009_WriteMessage") - before, 2u);
  // The write update must bring the device image up to the file without another read. Together
  // with the next line this ties file, device image and simulated module to the same bytes.
  EXPECT_EQ(img.device.Bytes(), img.file.Bytes());
  EXPECT_EQ(sim.ModuleMemory(kSerial), img.file.Bytes());
  EXPECT_EQ(TNXEepromParser::EepromsAreDifferent(&map, img.file, img.device, 64), 0);
}

TEST_F(EepromTransfers, AnAccessPanelsSelectedRecordsAreReadBackThroughTheirTransferGroups) {
  peers::PanelSimOptions options;
  options.imageFamily = peers::PanelImageFamily::ola;
  peers::PanelSim sim(options);
  Bytes image = Pattern(131072, 0x21);
  sim.SetImage(image);
  SiteUnderTest s("TOtherPanel", 41251, "eeprom ola");
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(s, Listen(sim)));

  // The panel's view of its records: two zone labels, a user record and a label-less range.
  panel::TRecordTypeGroupList pseudo;
  // Makes the type, record and group on first use and gives the group its address range. Both ends
  // belong to the range: 15943 to 15958 is 16 bytes.
  auto addRange = [&](int type, int record, int group, uint32_t first, uint32_t last) {
    bool isNew = false;
    panel::TDataStreamList* rec = pseudo.GetRecordTypeList(type, isNew)->GetDataStreamList(record, isNew);
    panel::TAddressRange* range = panel::FindOrCreateGroup(*rec, static_cast<uint32_t>(group))->AddressRange();
    range->RangeStart = first;
    range->RangeEnd = last;
    range->BitsUsed = 0xFF;
  };
  addRange(59, 1, 0, 15943, 15958);
  addRange(59, 2, 0, 15959, 15974);
  addRange(30, 1, 0, 100, 131);
  addRange(30, 1, 1, 300, 303);
  panel::TSRecordTypeList rtl;
  for (auto [type, record, groups] : std::vector<std::tuple<int, int, std::vector<int>>>{
           {59, 1, {0}}, {59, 2, {0}}, {30, 1, {0, 1}}}) {
    panel::TSRecordNo* rn = rtl.GetRecordType(type)->GetRecordNo(record);
    for (int g : groups) rn->GroupIDList().Add(g);
  }

  TNXOlaClassRecordTypeParser parser;
  panel::TPanelGroupAddressList groups;
  ASSERT_EQ(parser.FillTransferAddresslistFromDS(&pseudo, &rtl, groups, false), 0);
  // Of the four ranges only the two labels touch, 15958 + 1 = 15959. They become one range of 32
  // bytes, which leaves three ranges in a single group.
  ASSERT_EQ(groups.Count(), 1);
  panel::TPanelAddressList* list = groups.GetItem(0);
  netmsg::TNXBatchMessage batch;
  for (int i = 0; i < list->Count(); ++i) {
    const panel::TPanelAddressRange* r = list->GetItem(i);
    auto read = std::make_unique<netmsg::TNXPID0004_ReadCPProgrammingMessage>();
    read->BlockStart = r->StartAdd;
    // EndAdd is the last byte itself, hence the + 1: 15943 to 15974 gives 32. The size field is
    // one byte, so a range longer than 255 would be cut by the cast; the longest here is 32.
    read->BlockSize = static_cast<uint8_t>(r->EndAdd - r->StartAdd + 1);
    batch.InMsgList.Add(std::move(read));
  }
  ASSERT_EQ(batch.InMsgList.Count(), 3);
  auto done = Run(s, batch);
  ASSERT_NE(done, nullptr);

  panel::TDataStreamManager ds(nullptr);
  bool isNew = false;
  panel::TDataStreamList* record = ds.RTGList().GetRecordTypeList(4352, isNew)->GetDataStreamList(0, isNew);
  for (int i = 0; i < done->OutMsgList.Count(); ++i) {
    const auto* reply = dynamic_cast<const netmsg::TNXPID0004_ReadCPProgrammingMessage*>(done->OutMsgList.GetItems(i));
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(parser.UpdateFromReadRecordGroupIDAndDataFromStream(record, *reply));
  }
  const panel::TEepromData* e = record->GetDataStream(0)->EepromData();
  // The image has its full size although just 68 bytes were read, so the replies' addresses serve
  // directly as offsets.
  ASSERT_EQ(e->DeviceData().Size(), 131072);
  for (auto [first, last] : std::vector<std::pair<uint32_t, uint32_t>>{{15943, 15974}, {100, 131}, {300, 303}})
    for (uint32_t a = first; a <= last; ++a) {
      EXPECT_EQ(e->DeviceData().Memory()[a], image[a]) << a;
      EXPECT_EQ(e->FileData().Memory()[a], image[a]) << a;
    }
  // Offset 99 lies just before the block at 100 and was not read. The panel holds 0xD6 there, so a
  // 0 shows that nothing outside the requested blocks was filled in.
  EXPECT_EQ(e->DeviceData().Memory()[99], 0);
  EXPECT_FALSE(e->EepromAreDifferent);
}

TEST_F(EepromTransfers, ALegacyPanelsEqualCounterStartsACounterReadOnlyOnAnEarlyPanel) {
  peers::PanelSimOptions options;
  options.imageFamily = peers::PanelImageFamily::yClass;
  peers::PanelSim sim(options);
  Bytes image = Pattern(8192, 0x31);
  // Gives the last byte, offset 8191, a known value that is checked after the merge, before the
  // version cases start.
  image.back() = 7;
  sim.SetImage(image);
  SiteUnderTest s("TOtherPanel", 42014, "eeprom yclass");
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(s, Listen(sim)));

  TNXYClassRecordTypeParser parser;
  panel::TDataStreamManager ds(nullptr);
  bool isNew = false;
  panel::TDataStreamList* record = ds.RTGList().GetRecordTypeList(4096, isNew)->GetDataStreamList(0, isNew);
  // The last block of the image, and a block addressed past its end.
  netmsg::TNXBatchMessage batch;
  // 8160 + 32 = 8192 ends exactly at the image's end; 8190 + 32 = 8222 runs 30 bytes past it.
  for (uint32_t start : {8160u, 8190u}) {
    auto read = std::make_unique<netmsg::TNXPID0004_ReadCPProgrammingMessage>();
    read->BlockStart = start;
    read->BlockSize = 32;
    batch.InMsgList.Add(std::move(read));
  }
  auto done = Run(s, batch);
  ASSERT_NE(done, nullptr);
  ASSERT_EQ(done->OutMsgList.Count(), 2);
  const auto* last = dynamic_cast<const netmsg::TNXPID0004_ReadCPProgrammingMessage*>(done->OutMsgList.GetItems(0));
  const auto* past = dynamic_cast<const netmsg::TNXPID0004_ReadCPProgrammingMessage*>(done->OutMsgList.GetItems(1));
  ASSERT_TRUE(last && past);
  ASSERT_TRUE(parser.UpdateFromReadRecordGroupIDAndDataFromStream(record, *last));
  panel::TEepromData* e = record->GetDataStream(0)->EepromData();
  // Copies of both images, to show that the second reply is refused as a whole. Its first two
  // bytes, at 8190 and 8191, would still fit, yet they must not be merged either.
  const Bytes deviceBefore = e->DeviceData().Bytes();
  const Bytes fileBefore = e->FileData().Bytes();
  EXPECT_FALSE(parser.UpdateFromReadRecordGroupIDAndDataFromStream(record, *past));
  EXPECT_EQ(e->DeviceData().Bytes(), deviceBefore);
  EXPECT_EQ(e->FileData().Bytes(), fileBefore);
  ASSERT_EQ(e->DeviceData().Memory()[8191], 7);

  for (auto [version, revision, starts] : std::vector<std::tuple<uint16_t, uint16_t, bool>>{{5, 0, false}, {4, 0x14, true}}) {
    // The product, version and revision are overwritten by hand after the login. The record stays
    // the same for both cases, so these fields alone decide whether a counter read is prepared.
    s.info.ProductID = 42014;
    s.info.Version = version;
    s.info.Revision = revision;
    panel::TSRecordTypeList rtl;
    EXPECT_EQ(parser.PrepareReadDataFromChangedBlockCounter(&s.info, record, &rtl) == 0, starts) << version;
    panel::TSRecordType* entry = nullptr;
    EXPECT_EQ(rtl.RecordTypeExists(4096, entry), starts) << version;
    // The checks above do not stop the test, so the entry may still be null here.
    if (starts && entry) {
      EXPECT_EQ(entry->Operation, panel::TSOperation::opReadChangedBlockCounter);
    }
  }
}

}  // namespace comm::eeprom_transfers_test
