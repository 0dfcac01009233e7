// The record-type parsers on their own: read requests of every record type, write bodies,
// replies assembled by hand, the block-counter tables and rules, and the merges.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "comm/parsers/record_type_parser.h"
#include "comm/parsers/wq1550_record_type_parser.h"
#include "comm/sites/sites.h"
#include "panel/data_stream_manager.h"
#include "panel/items/panel_model_classes.h"
#include "panel/record_types.h"

namespace comm::record_type_parser_test {

using Bytes = std::vector<uint8_t>;
using panel::TDataStreamList;
using panel::TDSMemoryStream;
using panel::TSOperation;

// ---- Helpers of the tests' own ----------------------------------------------------------------

// A read request: each id as two bytes, low byte first.
Bytes Ids(std::initializer_list<std::pair<int, int>> runs) {
  // Runs include both ends and are kept in the order given, repeats too, since requests are
  // compared byte for byte. Id 260 comes out as 04 01.
  Bytes out;
  for (auto [first, last] : runs)
    for (int id = first; id <= last; ++id) {
      out.push_back(static_cast<uint8_t>(id & 0xFF));
      out.push_back(static_cast<uint8_t>(id >> 8));
    }
  return out;
}

// One group-data entry: id low, id high, length, bytes.
Bytes Entry(int id, const Bytes& data, int length = -1) {
  // Without a length the data's own size is written. An explicit one lets a test build an entry
  // that announces more bytes than it carries, as the short-entry reply does with 5 for 2 bytes.
  Bytes out{static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8),
            static_cast<uint8_t>(length < 0 ? data.size() : length)};
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Of(const TDSMemoryStream& ms) { return ms.Bytes(); }

void Fill(TDSMemoryStream& ms, const Bytes& b) { ms.SetBytes(b); }

// A record of an image with groups given by their three images.
struct Image {
  panel::TRecordTypeGroupList rtg;
  // Asking for a record makes it, and its record type, if the image lacks them. A test that wants
  // to see whether a group exists therefore asks the record's GetDataStream, which gives null.
  TDataStreamList* Record(int type, int no) {
    bool isNew = false;
    return rtg.GetRecordTypeList(type, isNew)->GetDataStreamList(no, isNew);
  }
  // Finds or makes the group and replaces its three images and its flag, so a second call on the
  // same group starts it afresh. Device and temporary image are empty unless given. The image
  // keeps ownership of what is returned.
  panel::TEepromData* Group(int type, int no, int id, const Bytes& file, const Bytes& device = {},
                            const Bytes& temp = {}, bool different = false) {
    panel::TEepromData* e = panel::FindOrCreateGroup(*Record(type, no), static_cast<uint32_t>(id))->EepromData();
    e->FileData().SetBytes(file);
    e->DeviceData().SetBytes(device);
    e->TempFileData().SetBytes(temp);
    e->EepromAreDifferent = different;
    return e;
  }
  // Every block counter of the record-based panel, all bytes 0, and one counter byte the
  // panel moved to Value (in the device image); that group's images.
  panel::TEepromData* CountersWithMovedByte(int group, int index, uint8_t value) {
    // Makes the whole counter table first, so the group already has its defined size when the
    // device copy is built from it. The index must lie below that size, and the file image stays
    // at zeros, so exactly one byte differs.
    TNXSolvantaRecordTypeParserV2().CreateAllBlockCounters(Record(23, 0));
    panel::TEepromData* e = Record(23, 0)->GetDataStream(group)->EepromData();
    Bytes device(e->FileData().Size(), 0);
    device[index] = value;
    e->DeviceData().SetBytes(device);
    return e;
  }
};

// A site without a link, with its panel information.
struct Site {
  // The site keeps a pointer to the account. The account is declared first and so destroyed last,
  // which keeps the pointer valid for the site's whole life.
  Site() { site.SetAccount(&account); }
  TAccount account;
  TSite site;
  TPanelInfo& info() { return *account.PanelInfo(); }
};

class Parsers : public ::testing::Test {
 protected:
  // The groups' images are items made by registered class name.
  static void SetUpTestSuite() { panel::RegisterPanelModelClasses(); }
  // SetYClassUserValues changes settings shared by the process. Without the reset, the test with
  // the old panel's values would alter the counter layout for the tests after it.
  void TearDown() override { panel::ResetYClassUserValues(); }
};

// ---- Read requests ---------------------------------------------------------------------------

TEST_F(Parsers, ReadRequestsOfEveryRecordTypeAreTheTablesIds) {
  struct Case {
    int family;  // 0 record-based, 12 wireless below 1.2, 13 wireless at 1.2, 14 wireless at 1.3
    int type;
    Bytes ids;
  };
  // Order and repeats belong to the expectation: type 1 asks for id 10 twice, type 28 starts with
  // 3, and the wireless type 23 at 1.2 lists 0 to 7 twice before 9. The counters, type 23 of the
  // record-based panel, start at 1, so group 0 is not requested.
  const std::vector<Case> cases = {
      {0, 0, Ids({{0, 12}, {16, 16}})}, {0, 1, Ids({{0, 10}, {10, 10}})}, {0, 2, Ids({{0, 4}, {6, 6}})},
      {0, 3, Ids({{0, 15}})}, {0, 4, Ids({{0, 6}})}, {0, 5, Ids({{0, 32}, {34, 34}, {36, 44}})},
      {0, 6, Ids({{0, 18}})}, {0, 7, Ids({{0, 5}})}, {0, 8, Ids({{0, 12}})}, {0, 9, Ids({{0, 8}})},
      {0, 10, Ids({{0, 4}, {6, 7}})}, {0, 11, Ids({{0, 4}})}, {0, 12, Ids({{0, 2}})}, {0, 13, Ids({{0, 64}})},
      {0, 14, Ids({{0, 9}, {12, 12}, {17, 17}})}, {0, 15, Ids({{0, 4}})}, {0, 16, Ids({{0, 1}})},
      {0, 17, Ids({{0, 15}})}, {0, 18, Ids({{0, 0}})}, {0, 19, Ids({{0, 0}})}, {0, 20, Ids({{0, 0}})},
      {0, 21, Ids({{0, 5}})}, {0, 22, Ids({{0, 0}})}, {0, 23, Ids({{1, 260}})}, {0, 25, Ids({{0, 10}})},
      {0, 26, Ids({{0, 4}})}, {0, 27, Ids({{0, 8}, {11, 11}, {13, 13}})}, {0, 28, Ids({{3, 3}, {0, 1}})},
      {0, 29, Ids({{0, 67}})}, {0, 30, Ids({{0, 66}})}, {0, 31, Ids({{0, 4}})}, {0, 32, Ids({{0, 2}})},
      {0, 33, Ids({{0, 2}})}, {0, 34, Ids({{0, 1}})},
      {14, 1, Ids({{0, 6}})}, {14, 2, Ids({{0, 1}})}, {14, 3, Ids({{0, 2}})}, {14, 4, Ids({{0, 0}})},
      {14, 5, Ids({{0, 1}})}, {14, 6, Ids({{0, 1}})}, {14, 7, Ids({{0, 5}})}, {14, 8, Ids({{0, 1}})},
      {14, 9, Ids({{0, 1}})}, {14, 10, Ids({{0, 2}})}, {14, 11, Ids({{0, 1}})}, {14, 12, Ids({{0, 2}})},
      {14, 13, Ids({{0, 1}})}, {14, 14, Ids({{0, 2}})}, {14, 15, Ids({{0, 1}})}, {14, 16, Ids({{0, 0}})},
      {14, 17, Ids({{0, 0}})}, {14, 18, Ids({{0, 1}})}, {14, 19, Ids({{0, 7}})}, {14, 21, Ids({{0, 12}})},
      {14, 22, Ids({{0, 15}})}, {14, 24, Ids({{0, 0}})}, {14, 25, Ids({{0, 4}})}, {14, 26, Ids({{0, 3}})},
      {14, 27, Ids({{0, 0}})}, {14, 28, Ids({{0, 1}})}, {14, 29, Ids({{0, 1}})},
      {14, 20, Ids({{1, 5}})}, {13, 20, Ids({{0, 0}})}, {12, 20, Ids({{0, 0}})},
      {14, 23, Ids({{0, 9}})}, {13, 23, Ids({{0, 7}, {0, 7}, {9, 9}})}, {12, 23, Ids({{0, 7}})},
  };
  TNXSolvantaRecordTypeParserV2 solvanta;
  for (const Case& c : cases) {
    TDSMemoryStream ms;
    bool written = false;
    if (c.family == 0) {
      written = solvanta.WriteGroupIDToStream(&ms, c.type, nullptr, nullptr);
    } else {
      // The parser asks whether the panel is at least major.minor, and the answer is yes while
      // minor + 1 <= level. Family 13 gives level 3, which accepts 1.0 to 1.2 and refuses 1.3.
      const int level = c.family - 10;  // 2: below 1.2, 3: 1.2, 4: 1.3
      TNXWQ1550RecordTypeParserV1 wireless([level](uint16_t major, uint16_t minor) {
        return major == 1 && minor + 1 <= level;
      });
      written = wireless.WriteGroupIDToStream(&ms, c.type, nullptr, nullptr, true);
    }
    EXPECT_TRUE(written) << c.family << "/" << c.type;
    EXPECT_EQ(Of(ms), c.ids) << c.family << "/" << c.type;
  }
  TDSMemoryStream ms;
  // A type without a table, a missing stream and an unknown wireless type each give false rather
  // than an empty request.
  EXPECT_FALSE(solvanta.WriteGroupIDToStream(&ms, 24, nullptr, nullptr));
  EXPECT_FALSE(solvanta.WriteGroupIDToStream(nullptr, 0, nullptr, nullptr));
  EXPECT_FALSE(TNXWQ1550RecordTypeParserV1(nullptr).WriteGroupIDToStream(&ms, 30, nullptr, nullptr, true));
}

TEST_F(Parsers, AListedReadTakesOnlyTheTablesIdsAndLabelsStayBehindWhenAsked) {
  TNXSolvantaRecordTypeParserV1 parser;
  foundation::TIntegerList listed;
  // The request keeps the caller's order, not the table's. Id 14 is missing from type 0's table,
  // which has 0 to 12 and 16, so it is dropped without failing the call.
  for (int id : {12, 14, 3, 16}) listed.Add(id);
  TDSMemoryStream ms;
  EXPECT_TRUE(parser.WriteGroupIDToStream(&ms, 0, &listed, nullptr));
  EXPECT_EQ(Of(ms), Ids({{12, 12}, {3, 3}, {16, 16}}));
  foundation::TIntegerList none;
  none.Add(14);
  // With no listed id left the call fails, and the stream that held the request before is emptied,
  // so an old request cannot be sent by mistake.
  EXPECT_FALSE(parser.WriteGroupIDToStream(&ms, 0, &none, nullptr));
  EXPECT_EQ(ms.Size(), 0);

  // Id 12 is the zone's label. With the flag set it disappears from the full request, which
  // otherwise ends with 12 and 16.
  parser.FNoLabel = true;
  EXPECT_TRUE(parser.WriteGroupIDToStream(&ms, 0, nullptr, nullptr));
  EXPECT_EQ(Of(ms), Ids({{0, 11}, {16, 16}}));
  // Version 1 reads no module group from 5 on.
  EXPECT_TRUE(parser.WriteGroupIDToStream(&ms, 21, nullptr, nullptr));
  EXPECT_EQ(Of(ms), Ids({{0, 4}}));
}

// The temporary image is the state later merges compare with, and preparing the request is what
// sets it. The last argument picks the source: false copies the device image, true the file image.
// The starting value 9 shows which groups were touched.
TEST_F(Parsers, TheWirelessReadRequestSetsEachGroupsBaseline) {
  Image image;
  image.Group(1, 1, 0, {1, 1}, {2, 2}, {9, 9});
  image.Group(1, 1, 1, {3}, {4}, {9});
  TNXWQ1550RecordTypeParserV1 parser(nullptr);
  foundation::TIntegerList listed;
  listed.Add(1);
  TDSMemoryStream ms;
  // Group 1 is the one requested, so its baseline becomes the device's 4, while group 0 keeps its
  // 9s.
  EXPECT_TRUE(parser.WriteGroupIDToStream(&ms, 1, &listed, image.Record(1, 1), false));
  EXPECT_EQ(Of(ms), Ids({{1, 1}}));
  EXPECT_EQ(image.Record(1, 1)->GetDataStream(1)->EepromData()->TempFileData().Bytes(), Bytes{4});
  EXPECT_EQ(image.Record(1, 1)->GetDataStream(0)->EepromData()->TempFileData().Bytes(), (Bytes{9, 9}));
  // Without a list every group of the table is requested, and with true as the last argument group
  // 0's baseline comes from the file, 1 1, not from the device's 2 2.
  EXPECT_TRUE(parser.WriteGroupIDToStream(&ms, 1, nullptr, image.Record(1, 1), true));
  EXPECT_EQ(image.Record(1, 1)->GetDataStream(0)->EepromData()->TempFileData().Bytes(), (Bytes{1, 1}));
}

// ---- Write bodies ----------------------------------------------------------------------------

TEST_F(Parsers, AWriteBodyHoldsEachWritableGroupCutToItsLength) {
  Image image;
  // Zones (record type 0): group 0 holds 5 bytes, 12 the 32-byte label, 13 is never written,
  // 14 has no defined length.
  image.Group(0, 7, 0, {1, 2, 3, 4, 5, 6, 7});               // stored longer: cut to 5
  image.Group(0, 7, 3, {0xA1});                              // stored shorter: its size
  image.Group(0, 7, 5, {});                                  // stored empty: left out
  image.Group(0, 7, 13, {0xEE});                             // not writable
  image.Group(0, 7, 14, {0x55, 0x66});                       // no defined length: an empty entry
  image.Group(0, 7, 12, Bytes(32, 'L'), {}, {}, true);       // the label
  image.Group(0, 7, 65536, {0x77});                          // the program's own
  // Groups 12 and 1 are the writable ones marked as different, so they alone survive the
  // changed-only bodies below.
  image.Group(0, 7, 1, {0x09}, {}, {}, true);
  TNXSolvantaRecordTypeParserV2 parser;
  TDSMemoryStream ms;
  // Entries follow the order in which the groups were added to the record, not their ids, so group
  // 1 comes last. Groups 5, 13 and 65536 leave no trace, while 14 leaves a bare header.
  ASSERT_TRUE(parser.WriteGroupIDAndDataToStream(0, image.Record(0, 7), &ms, false));
  EXPECT_EQ(Of(ms), Cat({Entry(0, {1, 2, 3, 4, 5}), Entry(3, {0xA1}), Entry(14, {}), Entry(12, Bytes(32, 'L')),
                         Entry(1, {0x09})}));
  // The stream is started anew at each call; otherwise the body from before would still stand in
  // front.
  ASSERT_TRUE(parser.WriteGroupIDAndDataToStream(0, image.Record(0, 7), &ms, true));
  EXPECT_EQ(Of(ms), Cat({Entry(12, Bytes(32, 'L')), Entry(1, {0x09})}));
  parser.FNoLabel = true;
  ASSERT_TRUE(parser.WriteGroupIDAndDataToStream(0, image.Record(0, 7), &ms, true));
  EXPECT_EQ(Of(ms), Entry(1, {0x09}));

  // A group defined longer than a length byte holds: 255 bytes and exactly those.
  Bytes big(300);
  // Each byte differs from its neighbours, so the comparison also shows where the cut was made.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
  image.Group(4096, 1, 0, big);
  ASSERT_TRUE(parser.WriteGroupIDAndDataToStream(4096, image.Record(4096, 1), &ms, false));
  // The length byte reads 255 and 255 bytes follow. A plain cast of 300 would announce 44 and
  // throw a reader off at the next entry.
  EXPECT_EQ(Of(ms), Entry(0, Bytes(big.begin(), big.begin() + 255)));
  EXPECT_FALSE(parser.WriteGroupIDAndDataToStream(0, nullptr, &ms, false));
}

TEST_F(Parsers, AWirelessWriteBodyTakesTheLowByteOfItsLength) {
  Image image;
  image.Group(5, 1, 0, Bytes(26, 0x11), {}, {}, true);  // read length 26, write length 25
  image.Group(5, 1, 1, Bytes(10, 0x22));                // label: 16 defined, 10 stored
  image.Group(5, 1, 2, {0x33});                         // no defined length
  TNXWQ1550RecordTypeParserV1 parser(nullptr);
  TDSMemoryStream ms;
  // The last argument picks the length table: true gives the write length, 25 for group 0, and
  // false the read length, 26, as the next call shows. A group stored shorter than defined, like
  // the label with 10 of 16, goes out at its stored size.
  ASSERT_TRUE(parser.WriteGroupIDAndDataToStream(5, image.Record(5, 1), nullptr, &ms, false, true));
  EXPECT_EQ(Of(ms), Cat({Entry(0, Bytes(25, 0x11)), Entry(1, Bytes(10, 0x22)), Entry(2, {})}));
  ASSERT_TRUE(parser.WriteGroupIDAndDataToStream(5, image.Record(5, 1), nullptr, &ms, true, false));
  // Only group 0 is marked as different, so the changed-only body has this single entry.
  EXPECT_EQ(Of(ms), Entry(0, Bytes(26, 0x11)));
  foundation::TIntegerList listed;
  listed.Add(1);
  // A list overrides the changed-only filter: group 1 is not marked as different and is still
  // written because it is listed.
  ASSERT_TRUE(parser.WriteGroupIDAndDataToStream(5, image.Record(5, 1), &listed, &ms, true, true));
  EXPECT_EQ(Of(ms), Entry(1, Bytes(10, 0x22)));

}

// ---- Replies ---------------------------------------------------------------------------------

TEST_F(Parsers, AReplyIsTakenWhileItsEntriesAreWhole) {
  struct Case {
    const char* name;
    Bytes body;
    std::vector<std::pair<int, Bytes>> stored;  // group, device image after
  };
  const std::vector<Case> cases = {
      {"two entries", Cat({Entry(0, {1, 2, 3, 4, 5}), Entry(3, {7, 8})}), {{0, {1, 2, 3, 4, 5}}, {3, {7, 8}}}},
      {"a zero length ends it", Cat({Entry(1, {9}), Entry(2, {}), Entry(3, {7, 8})}), {{1, {9}}}},
      {"a short entry ends it", Cat({Entry(1, {9}), Entry(3, {7, 8}, 5)}), {{1, {9}}}},
      {"a cut header ends it", Cat({Entry(1, {9}), Bytes{0x03, 0x00}}), {{1, {9}}}},
      {"a group the record lacks is made", Entry(40, {1, 2, 3}), {{40, {1, 2, 3}}}},
  };
  for (const Case& c : cases) {
    Image image;
    Site s;
    // The read below runs as job 5. A job number equal to this one would turn it into a counter
    // read, which has other merge rules.
    s.info().ChangedBlockCounterJobID = 99;
    image.Group(0, 2, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0});
    TDSMemoryStream ms;
    Fill(ms, c.body);
    TNXSolvantaRecordTypeParserV1 parser;
    // A broken entry ends the reading but is not an error: the result stays true and the entries
    // before it are kept.
    EXPECT_TRUE(parser.UpdateFromReadRecordGroupIDAndDataFromStream(&s.site, 5, image.Record(0, 2), &ms, 0)) << c.name;
    for (const auto& [id, bytes] : c.stored) {
      panel::TDataStream* group = image.Record(0, 2)->GetDataStream(id);
      ASSERT_NE(group, nullptr) << c.name;
      EXPECT_EQ(group->EepromData()->DeviceData().Bytes(), bytes) << c.name;
      EXPECT_EQ(group->EepromData()->FileData().Bytes(), bytes) << c.name;
    }
    // Two in each case: group 0, which was there, and one more. In the cases that end early this
    // proves that the entries after the stop did not create a group, not even an empty one.
    EXPECT_EQ(image.Record(0, 2)->Count(), 2) << c.name;
  }
}

TEST_F(Parsers, ARecordReadClearsTheDifferencesAndTheRecordsFlag) {
  Image image;
  Site s;
  image.Group(0, 2, 0, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {}, true);
  // A second record that still differs, so the record type's flag can be told apart from the
  // record's own.
  image.Group(0, 3, 0, {1}, {2}, {}, true);
  image.Record(0, 2)->Different = true;
  image.Record(0, 3)->Different = true;
  TDSMemoryStream ms;
  Fill(ms, Entry(0, {2, 2, 2, 2, 2}));
  TNXSolvantaRecordTypeParserV2 parser;
  ASSERT_TRUE(parser.UpdateFromReadRecordGroupIDAndDataFromStream(&s.site, 5, image.Record(0, 2), &ms, 0));
  EXPECT_FALSE(image.Record(0, 2)->GetDataStream(0)->EepromData()->EepromAreDifferent);
  EXPECT_FALSE(image.Record(0, 2)->Different);
  // The owner is the list of the whole record type. Its flag has to look at the other records too
  // and may not simply follow the one that was read.
  EXPECT_TRUE(image.Record(0, 2)->Owner()->Different);  // record 3 still differs
}

TEST_F(Parsers, ACounterReadTakesTheFileImageOnlyWithTag1) {
  for (int tag : {0, 1}) {
    Image image;
    Site s;
    // The same number as the job of the read below, which is what makes it a counter read.
    s.info().ChangedBlockCounterJobID = 7;
    TNXSolvantaRecordTypeParserV2 parser;
    parser.CreateAllBlockCounters(image.Record(23, 0));
    Bytes global(64, 0);
    // Group 11 belongs to section 2, and byte 2 of group 0 is that section's global counter.
    global[2] = 5;
    image.Record(23, 0)->GetDataStream(0)->EepromData()->DeviceData().SetBytes(global);
    TDSMemoryStream ms;
    // The reply is two bytes longer than the group. The device image takes the 10 bytes as they
    // came, while the temporary image, and the file image with tag 1, stop at the 8 defined.
    Fill(ms, Entry(11, Bytes(10, 3)));  // group 11 holds 8 bytes
    ASSERT_TRUE(parser.UpdateFromReadRecordGroupIDAndDataFromStream(&s.site, 7, image.Record(23, 0), &ms, tag));
    const panel::TEepromData* e = image.Record(23, 0)->GetDataStream(11)->EepromData();
    EXPECT_EQ(e->DeviceData().Bytes(), Bytes(10, 3));
    EXPECT_EQ(e->TempFileData().Bytes(), Bytes(8, 3));
    EXPECT_EQ(e->FileData().Bytes(), tag == 1 ? Bytes(8, 3) : Bytes(8, 0));
    // The section's global byte follows into the temporary image.
    EXPECT_EQ(image.Record(23, 0)->GetDataStream(0)->EepromData()->TempFileData().Bytes()[2], 5);
  }
}

TEST_F(Parsers, AWrittenBodyMovesIntoTheDeviceImageAndMarksTheRecordWritten) {
  Image image;
  Site s;
  image.Group(0, 9, 0, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}, {}, true);
  image.Group(0, 9, 3, {7, 7}, {6, 6}, {}, true);
  // Marked beforehand, so that the cleared flag at the end is the update's doing.
  s.site.RecordTypeList().GetRecordType(0)->GetRecordNo(9)->Changed = true;
  TDSMemoryStream ms;
  // Group 40 is not in the record: passed over with its data.
  Fill(ms, Cat({Entry(40, {1, 1}), Entry(3, {7, 7}), Entry(0, {1, 2, 3, 4, 5})}));
  TNXSolvantaRecordTypeParserV2 parser;
  ASSERT_TRUE(parser.UpdateFromWriteRecordGroupIDAndDataToStream(&s.site, 1, image.Record(0, 9), &ms));
  for (int id : {0, 3}) {
    const panel::TEepromData* e = image.Record(0, 9)->GetDataStream(id)->EepromData();
    EXPECT_EQ(e->DeviceData().Bytes(), e->FileData().Bytes());
    EXPECT_FALSE(e->EepromAreDifferent);
  }
  // The device bytes from before the write, 6 6, are put aside here as the backup that a failed
  // write needs.
  EXPECT_EQ(image.Record(0, 9)->GetDataStream(3)->EepromData()->TempFileData().Bytes(), (Bytes{6, 6}));
  // A write confirmation never adds a group, unlike a read reply, which makes the group it lacks.
  EXPECT_EQ(image.Record(0, 9)->GetDataStream(40), nullptr);
  const panel::TSRecordNo* rn = s.site.RecordTypeList().GetRecordType(0)->GetRecordNo(9);
  EXPECT_FALSE(rn->Changed);
  EXPECT_EQ(rn->Operation, TSOperation::opWrite);

  // A failed write puts the backup back; a good one takes the device image as the backup.
  parser.RestoreDeviceOnWriteOperationFailed(&s.site, 1, image.Record(0, 9), &ms);
  EXPECT_EQ(image.Record(0, 9)->GetDataStream(3)->EepromData()->DeviceData().Bytes(), (Bytes{6, 6}));
  // Three different values for file, device and backup, to show where the next call copies from.
  image.Group(0, 9, 3, {7, 7}, {8, 8}, {6, 6});
  // The body serves to name the groups. It still carries 7 7 for group 3, yet the backup becomes 8
  // 8, the device image's content.
  parser.UpdateBackupOnWriteOperationSucceeded(&s.site, 1, image.Record(0, 9), &ms);
  EXPECT_EQ(image.Record(0, 9)->GetDataStream(3)->EepromData()->TempFileData().Bytes(), (Bytes{8, 8}));
}

TEST_F(Parsers, TheVersion2RecordMergeFollowsTheLastSharedState) {
  struct Case {
    const char* name;
    Bytes file, device, temp;
    Bytes fileAfter;
    bool differentAfter;
  };
  // The same reply goes to every case, so the expected file image tells which side won: 9 9 is the
  // panel, 2 2 the file.
  const Bytes panelData{9, 9};
  const std::vector<Case> cases = {
      {"file as last shared: the panel's data", {1, 1}, {1, 1}, {1, 1}, panelData, false},
      {"both moved: the file stays", {2, 2}, {1, 1}, {1, 1}, {2, 2}, false},
      // The panel sends what was shared: device = temporary, file differs.
      {"panel unchanged, file edited", {2, 2}, {9, 9}, {9, 9}, panelData, false},
  };
  for (const Case& c : cases) {
    Image image;
    // Marked as different from the start, so a cleared flag afterwards comes from the merge.
    image.Group(0, 1, 3, c.file, c.device, c.temp, true);
    TDSMemoryStream ms;
    Fill(ms, Entry(3, panelData));
    TNXSolvantaRecordTypeParserV2 parser;
    ASSERT_TRUE(parser.UpdateDSLOnReadRecordCompleted(image.Record(0, 1), &ms, 0)) << c.name;
    const panel::TEepromData* e = image.Record(0, 1)->GetDataStream(3)->EepromData();
    EXPECT_EQ(e->DeviceData().Bytes(), panelData) << c.name;
    EXPECT_EQ(e->FileData().Bytes(), c.fileAfter) << c.name;
    EXPECT_EQ(e->EepromAreDifferent, c.differentAfter) << c.name;
  }
}

// ---- Block counters --------------------------------------------------------------------------

TEST_F(Parsers, TheBlockCounterGroupsFollowTheUserSettings) {
  struct Case {
    int group;
    uint32_t length;
    // A group of length 0 has section -1, but not the other way round: groups 0, 74 and 99 have
    // bytes and still belong to no section.
    int section;
  };
  const std::vector<Case> defaults = {
      {0, 64, -1},  {1, 32, 0},   {6, 32, 0},    {7, 0, -1},    {9, 32, 1},    {11, 8, 2},   {12, 32, 3},
      {73, 32, 3},  {74, 16, -1}, {75, 32, 4},   {79, 32, 5},   {80, 0, -1},   {83, 32, 6},  {88, 4, 8},
      {94, 32, 11}, {95, 35, 11}, {98, 32, 18},  {99, 33, -1},  {107, 32, 20}, {108, 32, 21}, {109, 32, 21},
      {124, 32, 21}, {125, 0, -1}, {141, 32, 22}, {145, 33, 25}, {146, 16, 26}, {148, 8, 28},  {150, 16, 30},
      {152, 16, 32}, {153, 0, -1}, {247, 32, 33}, {251, 16, 34}, {252, 16, 34}, {253, 0, -1},
  };
  for (const Case& c : defaults) {
    EXPECT_EQ(TNXSolvantaRecordTypeParser::GetBlockCounterGroupIDLentgh(c.group), c.length) << c.group;
    EXPECT_EQ(TNXSolvantaRecordTypeParser::GetBlockCounterSectionIndexFromGroupID(c.group), c.section) << c.group;
  }
  // 1000 users with group 27 as the last one, 20 bytes long. The user counters start at group 12
  // and hold two users to a byte: groups 12 to 26 give 15 * 32 = 480 bytes, and 480 + 20 = 500
  // bytes serve the 1000 users.
  panel::SetYClassUserValues(1000, 27, 20);  // an old panel
  EXPECT_EQ(TNXSolvantaRecordTypeParser::GetBlockCounterGroupIDLentgh(27), 20u);
  EXPECT_EQ(TNXSolvantaRecordTypeParser::GetBlockCounterGroupIDLentgh(26), 32u);
  EXPECT_EQ(TNXSolvantaRecordTypeParser::GetBlockCounterGroupIDLentgh(28), 0u);
  EXPECT_EQ(TNXSolvantaRecordTypeParser::GetBlockCounterGroupIDLentgh(74), 0u);
  EXPECT_EQ(TNXSolvantaRecordTypeParser::GetBlockCounterSectionIndexFromGroupID(27), -1);
  // The number of users follows the same setting, so the layout and the record count cannot drift
  // apart.
  EXPECT_EQ(TNXSolvantaRecordTypeParser::GetTotalItemsFromRecordType(3), 1000);
}

TEST_F(Parsers, EachRecordToCounterRuleHasItsOwnPlaces) {
  // Rule A (the record's counter), rule C (the group listed after a change).
  struct Case {
    int type, record;
    int groupA, indexA;  // -1: E_FAIL
    int groupC;          // -1: none listed
  };
  // Zones share a byte in pairs, 32 bytes to a group from group 1 on: 383 / 2 = 191 = 5 * 32 + 31,
  // so group 6, index 31. Type 65557 has a byte per record from group 109 on: 40 = 32 + 8, so
  // group 110, index 8. The rules part at the edges: zone 384 still gets a place from rule A while
  // rule C lists nothing, and record 600 of type 33 gives 248 by one and 249 by the other.
  const std::vector<Case> cases = {
      {0, 5, 1, 2, 1},        {0, 64, 2, 0, 2},       {0, 383, 6, 31, 6},    {0, 384, 7, 0, -1},
      {21, 0, 107, 31, 108},  {21, 33, 108, 1, 108},  {21, 1024, 108, 31, -1}, {33, 600, 248, 5, 249},
      {34, 20, 251, 1, 251},  {34, 40, 252, 0, 251},  {65557, 40, 110, 8, 110}, {65557, 511, 124, 31, 124},
      {14, 1, -1, -1, -1},    {24, 1, -1, -1, -1},    {3, 4000, 74, 16, 74},    {3, 100, 13, 18, 13},
  };
  for (const Case& c : cases) {
    uint16_t group = 0;
    int32_t index = 0;
    const HRESULT r = TNXSolvantaRecordTypeParser::GetGroupIDFromRecordType(c.type, c.record, group, index);
    if (c.groupA < 0) {
      EXPECT_LT(r, 0) << c.type << "/" << c.record;
    } else {
      EXPECT_EQ(r, 0) << c.type << "/" << c.record;
      EXPECT_EQ(group, c.groupA) << c.type << "/" << c.record;
      EXPECT_EQ(index, c.indexA) << c.type << "/" << c.record;
    }
    foundation::TIntegerList listed;
    // The call adds to the list it is given, hence a new list for each case and a comparison with
    // exactly one id.
    TNXSolvantaRecordTypeParser::UpdateChangedBlockCounterGroupIDList(c.type, c.record, listed);
    if (c.groupC < 0) EXPECT_EQ(listed.Count(), 0) << c.type << "/" << c.record;
    else EXPECT_EQ(listed.Values(), std::vector<int32_t>{c.groupC}) << c.type << "/" << c.record;
  }
}

TEST_F(Parsers, AReadRecordTakesItsCounterByteByRuleB) {
  // Rule B places the macros' records two to a byte, unlike rule A.
  struct Case {
    int type, record, group, index;
  };
  // For type 34, 20 / 2 = 10 is the index here, where rule A gives 1 for the same record. The
  // other two cases have the same place under both rules.
  for (const Case& c : std::vector<Case>{{34, 20, 251, 10}, {0, 5, 1, 2}, {33, 600, 248, 5}}) {
    Image image;
    TNXSolvantaRecordTypeParserV2 parser;
    panel::TEepromData* e = image.CountersWithMovedByte(c.group, c.index, 4);
    Bytes global(64, 0);
    // The global byte of a section sits at the record type's own number in group 0. The device has
    // 2 there and the file still 0.
    global[c.type] = 2;
    image.Record(23, 0)->GetDataStream(0)->EepromData()->DeviceData().SetBytes(global);
    // Copies the one counter byte from device to file. It was the section's only difference, so
    // the global byte may follow; with another counter still apart, the section would not agree.
    ASSERT_TRUE(parser.UpdateBlockCounters(&image.rtg, c.type, c.record));
    EXPECT_EQ(e->FileData().Bytes()[c.index], 4) << c.type;
    // The section agrees again: the global byte follows.
    EXPECT_EQ(image.Record(23, 0)->GetDataStream(0)->EepromData()->FileData().Bytes()[c.type], 2) << c.type;
  }
  Image empty;
  // An image without the counters' record is refused instead of getting one made for it.
  EXPECT_FALSE(TNXSolvantaRecordTypeParserV2().UpdateBlockCounters(&empty.rtg, 0, 5));
}

TEST_F(Parsers, AMovedCounterMarksTheRecordsItsByteCovers) {
  // Rule D: from the record type's lowest readable record, each byte covering its records.
  struct Case {
    int group, index;
    std::vector<int> records;  // of the section's record type
    int type;
  };
  // Group 1, byte 2, with two records to a byte from record 1: 1 + 2 * 2 = 5, so 5 and 6. Group 2
  // continues after 32 * 2 = 64 records, so its byte 0 starts at 65. Group 247 has 16 to a byte:
  // byte 1 starts at 1 + 16 = 17 and ends at 32.
  const std::vector<Case> cases = {
      {1, 2, {5, 6}, 0},          // zones from record 1
      {2, 0, {65, 66}, 0},
      {75, 2, {4, 5}, 4},         // from record 0
      {108, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                 28, 29, 30, 31}, 21},  // never module record 0
      {247, 1, {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}, 33},
      {99, 0, {65}, 18},           // the type's second group: its first byte's second record lies above 65
  };
  for (const Case& c : cases) {
    Image image;
    TNXSolvantaRecordTypeParserV2 parser;
    image.CountersWithMovedByte(c.group, c.index, 1);
    panel::TSRecordTypeList rtl;
    const HRESULT r = parser.PrepareReadDataFromChangedBlockCounter(nullptr, image.Record(23, 0), &rtl);
    panel::TSRecordType* entry = nullptr;
    std::vector<int> marked;
    if (rtl.RecordTypeExists(c.type, entry))
      for (int i = 0; i < entry->RecordNoList().Count(); ++i) marked.push_back(entry->RecordNoList().GetItems(i)->RecordNo);
    EXPECT_EQ(marked, c.records) << c.group;
    // The call succeeds only when it has marked something, so the caller can tell from the result
    // whether a read is needed.
    EXPECT_EQ(r == 0, !c.records.empty()) << c.group;
    if (entry) {
      EXPECT_EQ(entry->Operation, TSOperation::opReadChangedBlockCounter);
    }
  }
}

TEST_F(Parsers, CountersDifferOnlyWhereTheyCount) {
  struct Case {
    const char* name;
    int group, index;
    bool moduleChanged;
    bool different;
  };
  const std::vector<Case> cases = {
      {"a zone counter", 1, 0, false, true},
      {"virtual inputs never count", 9, 0, false, false},
      {"the system options' global byte", 0, 14, false, true},
      {"another global byte", 0, 3, false, false},
      {"a module counter without a changed module", 110, 1, false, false},
      {"a module counter with one", 110, 1, true, true},
  };
  for (const Case& c : cases) {
    Image image;
    Site s;
    TNXSolvantaRecordTypeParserV2 parser;
    image.CountersWithMovedByte(c.group, c.index, 1);
    // The module is added in every case, and its flags are what varies. Its serial begins with 05,
    // so it is not passed over like the serials of the next test.
    auto module = std::make_unique<monitoring::TModuleStatus>();
    module->SerialNo = "0501000000000001";
    module->Programmed = c.moduleChanged;
    module->ProgrammingChanged = c.moduleChanged;
    s.info().ModuleStatusList.Add(std::move(module));
    EXPECT_EQ(parser.IsBlockCountersAreDifferent(&s.info(), image.Record(23, 0)), c.different) << c.name;
  }
  // With neither panel information nor counters the answer is false, not a crash.
  EXPECT_FALSE(TNXSolvantaRecordTypeParserV2().IsBlockCountersAreDifferent(nullptr, nullptr));
}

TEST_F(Parsers, AModuleNamedByASerialOfZerosOrOnesNeverCountsAsChanged) {
  monitoring::TModuleStatusList list;
  // The first two digits decide, in either letter case, and what follows them does not matter.
  // Both modules have their flags set, so the serial alone keeps them from counting.
  for (const char* serial : {"00AB", "ffAB"}) {
    auto m = std::make_unique<monitoring::TModuleStatus>();
    m->SerialNo = serial;
    m->Programmed = m->ProgrammingChanged = true;
    list.Add(std::move(m));
  }
  EXPECT_FALSE(TNXSolvantaRecordTypeParser::IsModuleFileProgrammingChanged(list));
  auto m = std::make_unique<monitoring::TModuleStatus>();
  // Starts with 0A: a leading 0 digit or a later FF does not exclude a module.
  m->SerialNo = "0AFF";
  m->Programmed = m->ProgrammingChanged = true;
  list.Add(std::move(m));
  EXPECT_TRUE(TNXSolvantaRecordTypeParser::IsModuleFileProgrammingChanged(list));
}

TEST_F(Parsers, ModuleCountersSetEachModulesFlags) {
  monitoring::TModuleStatusList list;
  for (int address : {1, 2, 3, 33}) {
    auto m = std::make_unique<monitoring::TModuleStatus>();
    m->BusAddress = address;
    // Both flags start as true, so each false below was set by the update.
    m->Programmed = true;
    m->ProgrammingChanged = true;
    list.Add(std::move(m));
  }
  Image image;
  // The byte's index is the bus address, with group 109 for 0 to 31 and group 110 from 32 on,
  // which puts address 33 at byte 1 of group 110. A zero in the device image means not programmed;
  // another value differing from the file means changed. Address 2 has 4 in both and so loses its
  // changed flag.
  Bytes file(32, 4), device(32, 4);
  device[1] = 0;  // address 1: not programmed
  device[3] = 5;  // address 3: programmed and changed
  image.Group(23, 0, 109, file, device);
  image.Group(23, 0, 110, Bytes(32, 0), Bytes(32, 0));  // address 33 cleared
  TNXSolvantaRecordTypeParser::UpdateModuleListFromChangeBlockCounter(&image.rtg, list);
  EXPECT_FALSE(list.GetModule(1)->Programmed);
  EXPECT_FALSE(list.GetModule(1)->ProgrammingChanged);
  EXPECT_TRUE(list.GetModule(2)->Programmed);
  EXPECT_FALSE(list.GetModule(2)->ProgrammingChanged);
  EXPECT_TRUE(list.GetModule(3)->ProgrammingChanged);
  EXPECT_FALSE(list.GetModule(33)->Programmed);

  // Each byte stands for 32 module records. Byte 0 gives 1 to 31, since record 0 is left out, byte
  // 1 is zero and gives none, and byte 2 gives 64 to 95.
  image.Group(23, 0, 108, {}, Bytes{1, 0, 2});
  foundation::TIntegerList records;
  ASSERT_EQ(TNXSolvantaRecordTypeParser::GetModuleListFromChangeBlockCounter(&image.rtg, records), 0);
  ASSERT_EQ(records.Count(), 31 + 32);
  EXPECT_EQ(records[0], 1);
  // The list is in ascending order, so after the 31 records of byte 0 the next is the first of
  // byte 2, 2 * 32 = 64.
  EXPECT_EQ(records[31], 64);
}

TEST_F(Parsers, AV2WriteSetsBothCountersInBothImages) {
  Image image;
  Site s;
  TNXSolvantaRecordTypeParserV2 parser;
  parser.CreateAllBlockCounters(image.Record(23, 0));
  for (int id : {0, 1}) {
    panel::TEepromData* e = image.Record(23, 0)->GetDataStream(id)->EepromData();
    // Device and file start alike, so the cleared flags below hold for the whole groups and not
    // just for the two written bytes.
    e->DeviceData().SetBytes(e->FileData().Bytes());
  }
  netmsg::TNXPID0007_WriteWithBlockCounterMessage reply;
  reply.RecordType = 0;
  reply.RecordNoStart = 5;
  reply.BlockCounterLevel1 = 7;
  reply.BlockCounterLevel2 = 8;
  ASSERT_TRUE(parser.UpdateFromWriteRecordGroupIDDataAndBlockCountersToStream(&s.site, 1, image.Record(23, 0), reply));
  // Level 1 goes to the global group at the record type's number, byte 0, and level 2 to the
  // record's own counter: zone 5 is group 1, index 5 / 2 = 2.
  for (const auto& [id, index, level] : {std::tuple{0, 0, 7}, std::tuple{1, 2, 8}}) {
    const panel::TEepromData* e = image.Record(23, 0)->GetDataStream(id)->EepromData();
    EXPECT_EQ(e->FileData().Bytes()[index], level);
    EXPECT_EQ(e->DeviceData().Bytes()[index], level);
    EXPECT_FALSE(e->EepromAreDifferent);
  }
  EXPECT_EQ(s.site.RecordTypeList().GetRecordType(0)->GetRecordNo(5)->Operation, TSOperation::opWrite);
}

TEST_F(Parsers, ChangedSectionsAskForTheirCounterGroups) {
  TNXSolvantaRecordTypeParserV2 parser;
  foundation::TIntegerList sections;
  // Section 14 has no counter groups, so it adds nothing and does not fail the call. The others
  // come out in the order asked, 21 before 11.
  for (int s : {2, 14, 21, 11}) sections.Add(s);
  TDSMemoryStream ms;
  ASSERT_TRUE(parser.WriteChangedBlockCounterGroupIDToStream(&ms, sections));
  // Section 21 brings both of its parts, group 108 and groups 109 to 124, as one run.
  EXPECT_EQ(Of(ms), Ids({{11, 11}, {108, 124}, {94, 95}}));
  foundation::TIntegerList none;
  // With no group to ask for, the result is false and there is no request to send.
  none.Add(15);
  EXPECT_FALSE(parser.WriteChangedBlockCounterGroupIDToStream(&ms, none));
}

// Each parser holds its own table of counter group ids: a parser with a one-entry table,
// made while another is in use, leaves the other's at 260.
class TOneCounterGroupParser : public TNXSolvantaRecordTypeParser {
 public:
  // The argument is the highest counter group id: with 1 the request is the single id 1, where the
  // other parsers reach 260.
  TOneCounterGroupParser() : TNXSolvantaRecordTypeParser(1) {}
};

TEST_F(Parsers, EachParserKeepsItsOwnCounterGroupTable) {
  TNXSolvantaRecordTypeParserV2 v2;
  TOneCounterGroupParser one;
  // All three parsers exist before the first request is written. A table shared between them would
  // show up here as a wrong request from at least one.
  TNXSolvantaRecordTypeParser plain;
  TDSMemoryStream ms;
  ASSERT_TRUE(v2.WriteGroupIDToStream(&ms, 23, nullptr, nullptr));
  EXPECT_EQ(Of(ms), Ids({{1, 260}}));
  ASSERT_TRUE(one.WriteGroupIDToStream(&ms, 23, nullptr, nullptr));
  EXPECT_EQ(Of(ms), Ids({{1, 1}}));
  ASSERT_TRUE(plain.WriteGroupIDToStream(&ms, 23, nullptr, nullptr));
  EXPECT_EQ(Of(ms), Ids({{1, 260}}));
}

TEST_F(Parsers, StreamsOfDifferentSizesCountAsAlike) {
  TDSMemoryStream a, b;
  Fill(a, {1, 2});
  Fill(b, {1, 3});
  EXPECT_TRUE(TNXRecordTypeParser::IsStreamDifferent(&a, &b));
  Fill(b, {1, 3, 4});
  // False therefore does not mean equal: it is also the answer for streams of unequal length and
  // for a missing one. A caller that cares about length has to compare the sizes itself.
  EXPECT_FALSE(TNXRecordTypeParser::IsStreamDifferent(&a, &b));
  EXPECT_FALSE(TNXRecordTypeParser::IsStreamDifferent(&a, nullptr));
}

// ---- Lists of a transfer ---------------------------------------------------------------------

TEST_F(Parsers, AFullReadListsEveryReadableRecordsGroups) {
  Image image;
  Site s;
  image.Group(0, 1, 0, {1});
  image.Group(0, 1, 12, {1}, {}, {}, true);
  // An id beyond the record type's table, so it has to stay off the list.
  image.Group(0, 1, 70000, {1});
  image.Group(0, 385, 0, {1});   // above the zones
  image.Group(23, 0, 0, {1});    // the counters: not a record read
  image.Group(6, 0, 1, {1});     // record 0 of the doors' record type 6 is readable
  panel::TSRecordTypeList rtl;
  TNXSolvantaRecordTypeParserV1 parser;
  ASSERT_EQ(parser.PrepareReadData(&s.site, &image.rtg, &rtl), 0);
  panel::TSRecordType* zones = nullptr;
  ASSERT_TRUE(rtl.RecordTypeExists(0, zones));
  EXPECT_EQ(zones->RecordNoList().Count(), 1);
  const panel::TSRecordNo* rn = zones->RecordNoList().GetItems(0);
  // A full read lists groups whether or not they are marked as different: group 0 is unmarked, 12
  // is marked, and both are there.
  EXPECT_EQ(rn->GroupIDList().Values(), (std::vector<int32_t>{0, 12}));
  EXPECT_TRUE(rn->Changed);
  EXPECT_EQ(rn->Operation, TSOperation::opRead);
  panel::TSRecordType* counters = nullptr;
  EXPECT_FALSE(rtl.RecordTypeExists(23, counters));
  panel::TSRecordType* doors = nullptr;
  EXPECT_TRUE(rtl.RecordTypeExists(6, doors));
  Image none;
  // An image without records is reported as an error, so a caller cannot take it for a read that
  // has nothing to do.
  EXPECT_LT(parser.PrepareReadData(&s.site, &none.rtg, &rtl), 0);
}

TEST_F(Parsers, AWriteListsWritableGroupsOrOnlyTheChangedOnes) {
  Image image;
  Site s;
  image.Group(0, 1, 0, {1});
  image.Group(0, 1, 13, {1}, {}, {}, true);  // never written
  image.Group(0, 2, 3, {1}, {}, {}, true);
  TNXSolvantaRecordTypeParserV2 parser;
  panel::TSRecordTypeList all, changed;
  ASSERT_EQ(parser.PrepareWriteData(&s.site, &image.rtg, &all, false), 0);
  ASSERT_EQ(parser.PrepareWriteData(&s.site, &image.rtg, &changed, true), 0);
  // Flattens the list to record numbers with their group ids, for type 0 alone. A list without
  // that type gives an empty result.
  auto records = [](panel::TSRecordTypeList& rtl) {
    std::vector<std::pair<int, std::vector<int32_t>>> out;
    panel::TSRecordType* rt = nullptr;
    if (rtl.RecordTypeExists(0, rt))
      for (int i = 0; i < rt->RecordNoList().Count(); ++i)
        out.emplace_back(rt->RecordNoList().GetItems(i)->RecordNo, rt->RecordNoList().GetItems(i)->GroupIDList().Values());
    return out;
  };
  EXPECT_EQ(records(all), (std::vector<std::pair<int, std::vector<int32_t>>>{{1, {0}}, {2, {3}}}));
  // Record 1 is missing as a whole. Its one changed group, 13, may not be written, and its
  // writable group 0 has not changed, so no entry is left for it.
  EXPECT_EQ(records(changed), (std::vector<std::pair<int, std::vector<int32_t>>>{{2, {3}}}));
}

// ---- The wireless panel ------------------------------------------------------------------------

TNXWQ1550RecordTypeParserV1 WirelessAt(int minor) {
  // A parser for a panel at version 1.minor: the question whether the panel is at least 1.m is
  // answered with yes up to that minor. WirelessAt(2) accepts 1.0 to 1.2.
  return TNXWQ1550RecordTypeParserV1([minor](uint16_t major, uint16_t m) { return major == 1 && m <= minor; });
}

TEST_F(Parsers, AWirelessPanelBelow13NeverWritesItsIPReceiversAndReadsTwo) {
  for (int minor : {2, 3}) {
    Image image;
    // All four receivers exist and are marked as changed, so the version alone explains why fewer
    // are read or none is written.
    for (int n = 1; n <= 4; ++n) image.Group(20, n, 0, Bytes(84, 1), {}, {}, true);
    image.Group(1, 1, 0, Bytes(6, 1), {}, {}, true);
    TNXWQ1550RecordTypeParserV1 parser = WirelessAt(minor);
    panel::TSRecordTypeList reads;
    ASSERT_EQ(parser.PrepareReadData(&image.rtg, &reads), 0);
    panel::TSRecordType* rt = nullptr;
    ASSERT_TRUE(reads.RecordTypeExists(20, rt));
    EXPECT_EQ(rt->RecordNoList().Count(), minor == 3 ? 4 : 2);
    panel::TSRecordTypeList writes;
    ASSERT_EQ(parser.PrepareWriteData(nullptr, &image.rtg, &writes, true), 0);
    EXPECT_EQ(writes.RecordTypeExists(20, rt), minor == 3);
    // The record of type 1 was changed too and is still written at 1.2, so the receivers are left
    // out by themselves and the list is not just empty.
    EXPECT_TRUE(writes.RecordTypeExists(1, rt));
  }
}

TEST_F(Parsers, ATag57ReplyConfirmsTheStoredSubGroup) {
  Image image;
  Site s;
  // Record type 9 group 0: sub-groups at 0 (2 bytes), 2, 3 and 4 (2 bytes).
  image.Group(9, 1, 0, {1, 1, 1, 1, 1, 1}, {2, 2, 7, 2, 2, 2}, {3, 3, 3, 3, 3, 3}, true);
  image.Group(9, 1, 1, Bytes(16, 1), Bytes(16, 1));
  TDSMemoryStream ms;
  Fill(ms, Cat({Entry(0, {9, 9, 9, 9, 9, 9}), Entry(1, Bytes(16, 9))}));
  TNXWQ1550RecordTypeParserV1 parser = WirelessAt(3);
  ASSERT_TRUE(parser.UpdateFromReadRecordGroupIDAndDataFromStream(&s.site, 5, image.Record(9, 1), &ms, 57));
  const panel::TEepromData* e = image.Record(9, 1)->GetDataStream(0)->EepromData();
  EXPECT_EQ(e->DeviceData().Bytes(), (Bytes{2, 2, 7, 2, 2, 2}));
  // The sub-group at offset 2 takes the stored device byte 7, not the reply's 9. The other
  // sub-groups keep their 1s here and their 3s in the temporary image, so a confirmation reaches
  // no further than its sub-group.
  EXPECT_EQ(e->FileData().Bytes(), (Bytes{1, 1, 7, 1, 1, 1}));
  EXPECT_EQ(e->TempFileData().Bytes(), (Bytes{3, 3, 7, 3, 3, 3}));
  // Processing stopped after the group with sub-groups.
  EXPECT_EQ(image.Record(9, 1)->GetDataStream(1)->EepromData()->DeviceData().Bytes(), Bytes(16, 1));
}

TEST_F(Parsers, TheSubGroupMergeTakesTheSubGroupsLeftAlone) {
  Image image;
  Site s;
  // Record type 1 group 0: sub-groups (0,2), (2,1), (3,1), (4,1), (5,1). The program edited
  // the second; the panel changed the first and the second.
  image.Group(1, 1, 0, {1, 1, 5, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, true);
  TDSMemoryStream ms;
  Fill(ms, Entry(0, {8, 8, 8, 1, 1, 1}));
  TNXWQ1550RecordTypeParserV1 parser = WirelessAt(3);
  ASSERT_TRUE(parser.UpdateFromReadRecordGroupIDAndDataFromStream(&s.site, 5, image.Record(1, 1), &ms, 0));
  const panel::TEepromData* e = image.Record(1, 1)->GetDataStream(0)->EepromData();
  EXPECT_EQ(e->FileData().Bytes(), (Bytes{8, 8, 5, 1, 1, 1}));
  // The edited sub-group keeps its old baseline 1. Had it moved to 8, the last shared value would
  // be lost; the 5 remains a pending change, and the flags of group and record stay set.
  EXPECT_EQ(e->TempFileData().Bytes(), (Bytes{8, 8, 1, 1, 1, 1}));
  EXPECT_TRUE(e->EepromAreDifferent);
  EXPECT_TRUE(image.Record(1, 1)->Different);
}

TEST_F(Parsers, WirelessCountersMarkTheWholeRecordTypeAndCompareTheCommonBytes) {
  Image image;
  Site s;
  // At 1.2 the panel has two IP receiver records to read, which is the count expected below.
  TNXWQ1550RecordTypeParserV1 parser = WirelessAt(2);
  parser.CreateAllBlockCounters(image.Record(28, 1));
  panel::TEepromData* e = image.Record(28, 1)->GetDataStream(0)->EepromData();
  ASSERT_EQ(e->FileData().Size(), 29);
  // The counters of the wireless panel are one group with a byte per record type, at the type's
  // number minus one: 20 is at 19.
  Bytes device(29, 0);
  device[19] = 1;  // record type 20
  device[26] = 1;  // record type 27: not written, never marked
  e->DeviceData().SetBytes(device);
  EXPECT_TRUE(parser.IsBlockCountersAreDifferent(&s.info(), image.Record(28, 1)));
  panel::TSRecordTypeList rtl;
  ASSERT_EQ(parser.PrepareReadDataFromChangedBlockCounter(image.Record(28, 1), &rtl), 0);
  // Both bytes moved, but just one type is listed, because type 27 is left out. Being different
  // and being marked for a read are separate questions here.
  ASSERT_EQ(rtl.Count(), 1);
  panel::TSRecordType* rt = nullptr;
  ASSERT_TRUE(rtl.RecordTypeExists(20, rt));
  EXPECT_EQ(rt->RecordNoList().Count(), 2);
  // Copies the type's counter from device to file once its records have been read, so that it no
  // longer counts as moved.
  ASSERT_TRUE(parser.UpdateBlockCounters(&image.rtg, 20));
  EXPECT_EQ(e->FileData().Bytes()[19], 1);

  // A shorter file image: only the common bytes count.
  e->FileData().SetBytes(Bytes(19, 0));
  e->DeviceData().SetBytes(Bytes(29, 0));
  // Byte 25 lies beyond the file's 19 bytes. The comparison stops at the shorter image and does
  // not see this difference.
  e->DeviceData().Memory()[25] = 3;
  EXPECT_FALSE(parser.IsBlockCountersAreDifferent(&s.info(), image.Record(28, 1)));
}

}  // namespace comm::record_type_parser_test
