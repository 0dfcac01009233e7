// The record-type parsers of the single-image families on their own: their small answers,
// write bodies, change counters, and the access panel's transfer groups.
#include <gtest/gtest.h>

#include <vector>

#include "comm/parsers/eeprom_image_parsers.h"
#include "panel/data_stream_manager.h"
#include "panel/items/panel_model_classes.h"

namespace comm::eeprom_image_parsers_test {

using Bytes = std::vector<uint8_t>;

// Googletest builds a new fixture for each TEST_F, so rtg starts empty every time and groups,
// images or flags set by one test never reach the next.
class EepromImageParsers : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so the registration is in place when the helpers
  // below build records and groups.
  static void SetUpTestSuite() { panel::RegisterPanelModelClasses(); }

  // Looks up the record type and then the record in rtg. Tests use the result without a null check
  // even on an empty tree, as with Record(29, 1), so both lookups have to create what is absent.
  panel::TDataStreamList* Record(int type, int record) {
    bool isNew = false;
    return rtg.GetRecordTypeList(type, isNew)->GetDataStreamList(record, isNew);
  }
  // Repeated calls with the same numbers must give the same group: some tests set an image through
  // one call and its changed flag through another.
  panel::TDataStream* Group(int type, int record, int group) {
    return panel::FindOrCreateGroup(*Record(type, record), static_cast<uint32_t>(group));
  }
  // Both ends of the range are inclusive, so 300 to 302 stands for three addresses.
  panel::TDataStream* Ranged(int type, int record, int group, uint32_t first, uint32_t last, uint8_t bits = 0xFF) {
    panel::TDataStream* g = Group(type, record, group);
    panel::TAddressRange* range = g->AddressRange();
    range->RangeStart = first;
    range->RangeEnd = last;
    range->BitsUsed = bits;
    return g;
  }

  panel::TRecordTypeGroupList rtg;
};

TEST_F(EepromImageParsers, EachFamilyAnswersItsSmallQuestions) {
  TNXYClassRecordTypeParser y;
  TNXLP896ClassRecordTypeParser lp;
  // The values are int64_t so that lengths, item numbers and yes/no answers fit one table.
  struct Case {
    const char* what;
    int64_t got, expected;
  };
  // GetIsWritableDefault is asked with a type and a record, GetRTIsWritableDefault with the type
  // alone, and the two may disagree: OLA type 68 gives 1 for record 1 but 0 as a type.
  const std::vector<Case> cases = {
      {"YClass counter group 0 length", TNXYClassRecordTypeParser::GetBlockCounterGroupIDLentgh(0), 8192},
      {"YClass counter group 1 length", TNXYClassRecordTypeParser::GetBlockCounterGroupIDLentgh(1), 0},
      {"YClass records per byte of 4096", TNXYClassRecordTypeParser::GetBlockCounterNumberRecordByByte(4096), 8192},
      {"YClass records per byte otherwise", TNXYClassRecordTypeParser::GetBlockCounterNumberRecordByByte(3), 1},
      {"YClass last counter", TNXYClassRecordTypeParser::GetEndBlockCounter(), 1},
      {"YClass lowest of 4096", TNXYClassRecordTypeParser::GetLowestReadableItemNumberFromRecordType(4096), 0},
      {"YClass highest of 4096", TNXYClassRecordTypeParser::GetHighestReadableItemNumberFromRecordType(4096), 1},
      {"YClass highest otherwise", TNXYClassRecordTypeParser::GetHighestReadableItemNumberFromRecordType(0), 0},
      {"YClass 4096 readable", TNXYClassRecordTypeParser::GetReadableRecordType(4096), 1},
      {"YClass 4096 writable", y.GetIsWritableDefault(4096, 0), 1},
      {"YClass 0 not writable", y.GetRTIsWritableDefault(0), 0},
      {"YClass the counter table holds 1", static_cast<int64_t>(y.BlockCounterGroupIDs().size()), 1},
      {"LP896 counter group 0 length", TNXLP896ClassRecordTypeParser::GetBlockCounterGroupIDLentgh(0), 8192},
      {"LP896 4608 writable", lp.GetIsWritableDefault(4608, 1), 1},
      {"LP896 4096 not writable", lp.GetRTIsWritableDefault(4096), 0},
      {"OLA 68 writable by record", TNXOlaClassRecordTypeParser::GetIsWritableDefault(68, 1), 1},
      {"OLA 68 not writable as a type", TNXOlaClassRecordTypeParser::GetRTIsWritableDefault(68), 0},
      {"OLA 4352 writable", TNXOlaClassRecordTypeParser::GetRTIsWritableDefault(4352), 1},
      {"OLA 29 not writable", TNXOlaClassRecordTypeParser::GetIsWritableDefault(29, 1), 0},
      {"OLA items", TNXOlaClassRecordTypeParser::GetTotalItemsFromRecordType(30), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(EepromImageParsers, RequestBodiesNameTheImageGroup) {
  TNXYClassRecordTypeParser y;
  TNXOlaClassRecordTypeParser ola;
  panel::TDSMemoryStream ms;
  // The type goes out low byte first: 4096 is 0x1000 and becomes 00 10, 4352 is 0x1100 and becomes
  // 00 11. YClass refuses 4352, which OLA accepts.
  ASSERT_TRUE(y.WriteGroupIDToStream(&ms, 4096, nullptr));
  EXPECT_EQ(ms.Bytes(), (Bytes{0x00, 0x10}));
  EXPECT_FALSE(y.WriteGroupIDToStream(&ms, 4352, nullptr));
  // This is the stream used above. That it holds two bytes afterwards shows that the body is not
  // appended to what earlier calls left.
  ASSERT_TRUE(ola.WriteGroupIDToStream(&ms, 4352, nullptr));
  EXPECT_EQ(ms.Bytes(), (Bytes{0x00, 0x11}));
  foundation::TIntegerList global;
  // Group 5 alone gives nothing to request. Once 0 joins it the body is written, and 5 leaves no
  // trace in the four bytes.
  global.Add(5);
  EXPECT_FALSE(y.WriteChangedBlockCounterGroupIDToStream(&ms, global));
  global.Add(0);
  ASSERT_TRUE(y.WriteChangedBlockCounterGroupIDToStream(&ms, global));
  EXPECT_EQ(ms.Bytes(), (Bytes{0, 0, 1, 0}));
}

TEST_F(EepromImageParsers, AYClassWriteEntryCarriesTheStoredSizeWhenShorter) {
  TNXYClassRecordTypeParser y;
  panel::TEepromData* e = Group(4096, 0, 0)->EepromData();
  e->SetFileEeprom(Bytes{1, 2, 3});
  e->EepromAreDifferent = true;
  panel::TDSMemoryStream ms;
  ASSERT_TRUE(y.WriteGroupIDAndDataToStream(4096, Record(4096, 0), &ms, true));
  // After two zero bytes comes the size 3, low byte first, then the stored bytes. A fixed size of
  // 8192 would promise more than the image holds.
  EXPECT_EQ(ms.Bytes(), (Bytes{0, 0, 3, 0, 1, 2, 3}));
  // With the last argument true only flagged data is written. Without the flag there is no entry
  // left, and the answer false tells the caller so.
  e->EepromAreDifferent = false;
  EXPECT_FALSE(y.WriteGroupIDAndDataToStream(4096, Record(4096, 0), &ms, true));
}

TEST_F(EepromImageParsers, AnOlaWriteLeavesOutAGroupWhoseLengthComesOutZero) {
  TNXOlaClassRecordTypeParser ola;
  // 256 addresses: taken in 8 bits, the length is 0.
  Ranged(30, 1, 0, 0, 255)->EepromData()->SetFileEeprom(Bytes(256, 9));
  // Three addresses but four stored bytes: the length follows the range, so the 7 stays out of the
  // body.
  Ranged(30, 1, 1, 300, 302)->EepromData()->SetFileEeprom(Bytes{4, 5, 6, 7});
  Group(30, 1, 1)->EepromData()->EepromAreDifferent = true;
  Group(30, 1, 0)->EepromData()->EepromAreDifferent = true;
  panel::TDSMemoryStream ms;
  ASSERT_TRUE(ola.WriteGroupIDAndDataToStream(30, Record(30, 1), nullptr, &ms, true));
  // Group 1 in two bytes, low byte first, then the length 3 in one byte, then the data. Group 0
  // leaves not even a header behind.
  EXPECT_EQ(ms.Bytes(), (Bytes{1, 0, 3, 4, 5, 6}));
  // The skipped group keeps its flag, so its unsent change still counts as one.
  EXPECT_TRUE(Group(30, 1, 0)->EepromData()->EepromAreDifferent);
}

// file and device are the counter values put into the two images; reads tells whether a read is
// expected to be prepared.
struct CounterCase {
  const char* name;
  uint8_t file, device;
  uint16_t version, revision;
  bool reads;
};

TEST_F(EepromImageParsers, TheYClassCounterByteDecidesAChangedCounterRead) {
  TNXYClassRecordTypeParser y;
  // Equal counters spare the read for 7/7 on version 5. The same pair on version 4, revision 0x10,
  // still reads, and so does 0/0 on version 5.
  const std::vector<CounterCase> cases = {
      {"equal and not 0, current panel", 7, 7, 5, 0, false},
      {"equal and not 0, early panel", 7, 7, 4, 0x10, true},
      {"equal and 0", 0, 0, 5, 0, true},
      {"different", 7, 8, 5, 0, true},
  };
  for (const CounterCase& c : cases) {
    panel::TDataStreamList dsl;
    panel::TDataStream* g = panel::FindOrCreateGroup(dsl, 0);
    // The images agree in every byte but the last, offset 8191, so only that byte can change the
    // answers between rows with the same panel.
    Bytes file(8192, 1), device(8192, 1);
    file.back() = c.file;
    device.back() = c.device;
    g->EepromData()->SetFileEeprom(file);
    g->EepromData()->SetDeviceEeprom(device);
    TPanelInfo info;
    info.ProductID = 42015;
    info.Version = c.version;
    info.Revision = c.revision;
    panel::TSRecordTypeList rtl;
    EXPECT_EQ(y.UpdateRTLFromChangeBlockCounter(&info, 4096, g, &rtl) == 0, c.reads) << c.name;
    // This answer is the plain comparison of the two bytes: 0/0 is not different, although the
    // call above prepares a read for it.
    EXPECT_EQ(y.IsBlockCountersAreDifferent(&info, &dsl), c.file != c.device) << c.name;
  }
}

TEST_F(EepromImageParsers, TheLp896CounterIsByte33AndItsWritesCompareWindows) {
  TNXLP896ClassRecordTypeParser lp;
  panel::TDataStream* g = Group(4608, 0, 0);
  Bytes image(8192, 0);
  g->EepromData()->SetFileEeprom(image);
  g->EepromData()->SetDeviceEeprom(image);
  EXPECT_FALSE(lp.IsBlockCountersAreDifferent(Record(4608, 0)));
  // Writing through Memory() touches no changed flag, so the answer has to come from comparing the
  // two images.
  g->EepromData()->FileData().Memory()[33] = 1;
  EXPECT_TRUE(lp.IsBlockCountersAreDifferent(Record(4608, 0)));
  g->EepromData()->FileData().Memory()[33] = 0;

  // A byte outside the windows is no change; one inside is.
  for (auto [at, written] : std::vector<std::pair<int, bool>>{{40, false}, {460, true}, {1199, false}}) {
    // Puts the zero image back first, so that each round differs from the device in one byte. A
    // change left at 460 would make the round for 1199 count as a write.
    g->EepromData()->SetFileEeprom(image);
    g->EepromData()->FileData().Memory()[at] = 0x77;
    panel::TSRecordTypeList rtl;
    EXPECT_EQ(lp.PrepareWriteData(&rtg, &rtl, true) == 0, written) << at;
  }
}

TEST_F(EepromImageParsers, OlaLabelAndUserRangesAreClassified) {
  struct Case {
    int type, record, group;
    uint32_t start;
    bool classified;
    int32_t labelType, msgID;
  };
  // Labels lie 16 addresses apart and MsgID counts them: 1072 + 80 gives 5. A second block carries
  // the count on: 25335 + 32 gives 96 + 2 = 98, and 86416 + 48 gives 256 + 3 = 259. For types 37
  // and 52 the rows follow the record instead: record 4 gives 3, record 9 gives 8.
  const std::vector<Case> cases = {
      {31, 3, 0, 1072 + 16 * 5, true, 2, 5},
      {31, 3, 0, 25335 + 16 * 2, true, 2, 98},
      {37, 4, 0, 0, true, 6, 3},
      {40, 1, 0, 13404 + 32, true, 3, 2},
      {52, 9, 0, 0, true, 4, 8},
      {59, 1, 0, 15943 + 16, true, 1, 1},
      {59, 1, 0, 86416 + 48, true, 1, 259},
      {60, 1, 0, 20039 + 16 * 3, true, 5, 3},
      {60, 1, 1, 20039, false, 0, 0},
      {30, 7, 0, 500, false, 0, 6},
  };
  for (const Case& c : cases) {
    panel::TAddressRange range;
    range.RangeStart = c.start;
    // The call also writes its findings into range. The type 30 row is not classified and still
    // gets MsgID 6, its record number less one.
    EXPECT_EQ(TNXOlaClassRecordTypeParser::IsRecordLabelOrUserProg(c.type, c.record, c.group, range), c.classified)
        << c.type << "/" << c.start;
    EXPECT_EQ(range.LabelType, c.labelType) << c.type << "/" << c.start;
    // Type 60 outside group 0 is exempt from this comparison, so the 0 in that row is a filler and
    // not an expected MsgID.
    if (c.type != 60 || c.group == 0) {
      EXPECT_EQ(range.MsgID, c.msgID) << c.type << "/" << c.start;
    }
  }
}

TEST_F(EepromImageParsers, OlaTransferGroupsAreLabelBlocksForAWriteAndRunsForARead) {
  TNXOlaClassRecordTypeParser ola;
  // Three zone labels side by side, a programming range, a range reaching past the table and
  // a group of record type 60 that writes leave out.
  Ranged(59, 1, 0, 15943, 15958);
  Ranged(59, 2, 0, 15959, 15974);
  Ranged(59, 3, 0, 15975, 15990);
  Ranged(30, 1, 0, 100, 103);
  Ranged(30, 1, 1, 131070, 131080);
  Ranged(60, 1, 1, 200, 201);
  panel::TSRecordTypeList rtl;
  // rtl picks the groups to transfer, while rtg supplies their address ranges.
  for (int r : {1, 2, 3}) rtl.GetRecordType(59)->GetRecordNo(r)->GroupIDList().Add(0);
  rtl.GetRecordType(30)->GetRecordNo(1)->GroupIDList().Add(0);
  rtl.GetRecordType(30)->GetRecordNo(1)->GroupIDList().Add(1);
  rtl.GetRecordType(60)->GetRecordNo(1)->GroupIDList().Add(1);
  // Deselecting the record keeps 15975 to 15990 out of both results, though its group is still
  // listed.
  rtl.GetRecordType(59)->GetRecordNo(3)->Selected = false;

  using Range = std::tuple<uint32_t, uint32_t, int, int32_t>;
  auto ranges = [&](bool write) {
    panel::TPanelGroupAddressList groups;
    EXPECT_EQ(ola.FillTransferAddresslistFromDS(&rtg, &rtl, groups, write), 0);
    std::vector<Range> out;
    // All ranges are expected in one group. Any other count returns an empty list, which fails the
    // comparison and avoids asking an empty result for item 0.
    if (groups.Count() != 1) return out;
    for (int i = 0; i < groups.GetItem(0)->Count(); ++i) {
      const panel::TPanelAddressRange* r = groups.GetItem(0)->GetItem(i);
      out.emplace_back(r->StartAdd, r->EndAdd, static_cast<int>(r->Command), r->MsgID);
    }
    return out;
  };
  // A write keeps each label apart with its own MsgID, 0 and 1. Ranges come in address order, and
  // the one reaching to 131080 is cut to end at 131071.
  EXPECT_EQ(ranges(true), (std::vector<Range>{
                              {100, 103, 0, 0}, {15943, 15958, 1, 0}, {15959, 15974, 1, 1}, {131070, 131071, 0, 0}}));
  // A read joins the two adjoining labels into 15943 to 15974 under the first one's MsgID, and
  // takes in 200 to 201 as well.
  EXPECT_EQ(ranges(false), (std::vector<Range>{
                               {100, 103, 0, 0}, {200, 201, 0, 0}, {15943, 15974, 1, 0}, {131070, 131071, 0, 0}}));

  panel::TSRecordTypeList nothing;
  panel::TPanelGroupAddressList groups;
  // An empty selection is a failure, not a success with no groups.
  EXPECT_EQ(ola.FillTransferAddresslistFromDS(&rtg, &nothing, groups, false), foundation::E_FAIL);
}

TEST_F(EepromImageParsers, OlaCountersCoverTheirAddressesAndNameTheRecordsToRead) {
  TNXOlaClassRecordTypeParser ola;
  panel::TDataStreamList* counters = Record(29, 1);
  ola.CreateAllBlockCounters(counters);
  ASSERT_EQ(counters->Count(), 208);
  const panel::TAddressRange* r161 = counters->GetDataStream(161)->AddressRange();
  EXPECT_EQ(r161->RangeStart, 86416u);
  // Counter 2 ends at 511, the edge that the block update at the end of this test crosses.
  EXPECT_EQ(counters->GetDataStream(2)->AddressRange()->RangeEnd, 511u);

  panel::TRecordTypeGroupList pseudo;
  bool isNew = false;
  panel::TDataStreamList* zone = pseudo.GetRecordTypeList(30, isNew)->GetDataStreamList(4, isNew);
  panel::TAddressRange* range = panel::FindOrCreateGroup(*zone, 2)->AddressRange();
  // Ties group 2 of type 30, record 4, to counters 2 and 3; a change in either concerns this
  // group.
  range->LoBlockCounterId = 2;
  range->HiBlockCounterId = 3;
  for (auto [group, excluded] : std::vector<std::pair<int, bool>>{{3, false}, {107, true}, {208, true}}) {
    panel::TEepromData* e = counters->GetDataStream(group)->EepromData();
    e->SetDeviceEeprom(Bytes{1});
    e->EepromAreDifferent = true;
    (void)excluded;
  }
  EXPECT_TRUE(ola.IsBlockCountersAreDifferent(counters));
  panel::TSRecordTypeList rtl;
  ASSERT_EQ(ola.PrepareReadDataFromChangedBlockCounter(counters, &rtl, &pseudo), 0);
  panel::TSRecordType* entry = nullptr;
  ASSERT_TRUE(rtl.RecordTypeExists(30, entry));
  EXPECT_EQ(entry->Operation, panel::TSOperation::opReadChangedBlockCounter);
  // The 2 is the number of the data group, not of a counter: changed counter 3 falls into its span
  // of 2 to 3.
  EXPECT_EQ(entry->GetRecordNo(4)->GroupIDList().Values(), (std::vector<int32_t>{2}));

  // A block over counters 2 and 3 takes their device counters and clears them.
  panel::TDataStreamList taken;
  // 20 bytes from 500 run to 519, past 511, so two counters are touched. Afterwards the file side
  // holds the device's value 1 and the two sides agree.
  ola.UpdateBlockCounters(500, 20, counters, taken);
  EXPECT_FALSE(counters->GetDataStream(3)->EepromData()->EepromAreDifferent);
  EXPECT_EQ(counters->GetDataStream(3)->EepromData()->FileData().Bytes(), (Bytes{1}));
  EXPECT_GE(taken.Count(), 2);
}

TEST_F(EepromImageParsers, AReplyAddressedPastTheImageChangesNothing) {
  TNXOlaClassRecordTypeParser ola;
  TNXYClassRecordTypeParser y;
  struct Case {
    bool olaFamily;
    uint32_t start;
    size_t bytes;
    bool taken;
  };
  // The images end at 8192 and 131072: 8188 + 4 just fits, 8189 + 4 does not. 0xFFFFFFFE + 4 wraps
  // to 2 in 32 bits, so a check on a 32-bit sum would let it through. An empty reply is refused
  // even at address 0.
  const std::vector<Case> cases = {
      {false, 8188, 4, true},        {false, 8189, 4, false},     {false, 0xFFFFFFFEu, 4, false},
      {true, 131068, 4, true},       {true, 131070, 4, false},    {false, 0, 0, false},
  };
  for (const Case& c : cases) {
    panel::TDataStreamList dsl;
    netmsg::TNXPID0004_ReadCPProgrammingMessage reply;
    reply.BlockStart = c.start;
    // The filler is not zero, so any byte stored from a refused reply stands out against the zeros
    // checked below.
    reply.SetData(Bytes(c.bytes, 0x5A));
    const bool taken = c.olaFamily ? ola.UpdateFromReadRecordGroupIDAndDataFromStream(&dsl, reply)
                                   : y.UpdateFromReadRecordGroupIDAndDataFromStream(&dsl, reply);
    EXPECT_EQ(taken, c.taken) << c.start;
    // A refused reply may leave group 0 created or absent. If it is there, both of its images must
    // hold nothing but zeros.
    if (panel::TDataStream* g = dsl.GetDataStream(0); g && !c.taken) {
      for (uint8_t b : g->EepromData()->DeviceData().Bytes()) ASSERT_EQ(b, 0) << c.start;
      for (uint8_t b : g->EepromData()->FileData().Bytes()) ASSERT_EQ(b, 0) << c.start;
    }
  }
}

}  // namespace comm::eeprom_image_parsers_test
