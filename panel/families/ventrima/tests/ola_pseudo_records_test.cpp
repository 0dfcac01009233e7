// The record view of the OLA image on a data stream manager whose whole-image record comes
// from a default programming file in a temporary folder: the groups and their blocks, the
// mirror of a write, remote pattern 16, and the fetch of the whole-image record.
#include "panel/families/ventrima/ola_pseudo_records.h"

#include "panel/default_file.h"
#include "panel/families/ventrima/ventrima_maps.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace panel::ventrima {
namespace ola_pseudo_records_test {

constexpr int32_t kOLA889 = 41251;

// Byte p of the default image.
uint8_t DefaultByte(int64_t p) { return static_cast<uint8_t>((p * 7 + 3) & 0xFF); }

class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hrvs_ola_XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A manager of an OLA889 panel without stored records, whose default image is the whole
// OLA image in a default file; the whole-image record fetched into both versions.
class OlaRecordView : public ::testing::Test {
 protected:
  void SetUp() override {
    TRecordTypeGroupList defaults;
    bool isNew = false;
    TDataStreamList* record =
        defaults.GetRecordTypeList(kOLAImageRecordType, isNew)->GetDataStreamList(kOLAImageRecordNo, isNew);
    image_.resize(kOLAImageSize);
    for (int64_t p = 0; p < kOLAImageSize; ++p) image_[static_cast<size_t>(p)] = DefaultByte(p);
    TEepromData* e = FindOrCreateGroup(*record, kOLAImageGroupID)->EepromData();
    e->SetFileEeprom(image_);
    e->SetDeviceEeprom(image_);
    TDefaultFileWrapper wrapper;
    wrapper.ProductID = std::to_string(kOLA889);
    defaults.SaveToStream(wrapper.Data());
    defaultFile_ = folder_.File("OLA889.dft");
    wrapper.SaveToFile(defaultFile_);

    dsm_.ProductId = kOLA889;
    dsm_.OnGetRecordsDefault = [this](void*, TDSMemoryStream& ms, bool& ok) {
      TDefaultFileWrapper file;
      int32_t code = -1;
      if (!file.LoadFromFile(defaultFile_) || !file.IsValidDefaultFile(std::to_string(kOLA889), code)) return;
      ms.CopyContent(file.Data());
      ok = true;
    };
    dsm_.OnDataDifferent = [this](void*) { ++different_; };

    bool found = false;
    TDynArray fetched;
    ASSERT_TRUE(RetrieveRecordOLAEx(&dsm_, kOLAImageRecordType, kOLAImageRecordNo, kOLAImageGroupID, kOLAImageSize,
                                    fetched, found, 0, false));
    ASSERT_TRUE(found);
    ASSERT_TRUE(fetched == image_);
    manager_.EEpromFile().SetBytes(fetched);
  }

  // The EEPROM item of the manager's whole-image record, or nullptr.
  TEepromData* ImageItem() {
    bool isNew = false;
    TDataStream* group = dsm_.RTGList()
                             .GetRecordTypeList(kOLAImageRecordType, isNew)
                             ->GetDataStreamList(kOLAImageRecordNo, isNew)
                             ->GetDataStream(kOLAImageGroupID);
    return group ? group->EepromData() : nullptr;
  }

  TDynArray Version(TDataType type) {
    TDynArray bytes;
    dsm_.GetRecord(kOLAImageRecordType, kOLAImageRecordNo, kOLAImageGroupID, bytes, kOLAImageSize, 0, type);
    return bytes;
  }

  // Writes item Item of the field through its map, then mirrors it.
  void WriteAndMirror(const char* name, int32_t item, const TValuesArray& values, uint32_t recordType,
                      uint32_t recordNo, uint32_t groupID) {
    WriteMapItem(manager_, OLAMapTable(), name, values, item);
    SetPseudoRecordDataBlock(list_, &dsm_, recordType, recordNo, groupID, values, mirrorIndex_);
  }

  Folder folder_;
  std::string defaultFile_;
  TDynArray image_;
  TDataStreamManager dsm_{nullptr};
  TEEpromManager manager_{kOLAImageSize};
  TRecordTypeGroupList list_;
  // The index the mirrors are given (none unless a test builds one).
  TPseudoRecordIndex index_;
  const TPseudoRecordIndex* mirrorIndex_ = nullptr;
  int different_ = 0;
};

int CountGroups(const TRecordTypeGroupList& list) {
  int groups = 0;
  for (const auto& type : list.List())
    for (const auto& record : type->List()) groups += record->Count();
  return groups;
}

TEST_F(OlaRecordView, EveryTailedRowGivesItsGroupsWithTheirBlocks) {
  FillPseudoRecordStructure(list_, OLAMapTable(), &dsm_);
  // 17334 groups of the 217 rows with a record tail, and remote pattern 16's.
  EXPECT_EQ(CountGroups(list_), 17335);
  struct Case {
    uint32_t type, record, group;
    uint32_t start, end;
    uint8_t mask;
    uint32_t lo, hi;
  };
  const Case cases[] = {
      {30, 1, 0, 16, 19, 255, 1, 1},                 // zone 1's serial number
      {31, 97, 0, 25335, 25350, 255, 99, 100},       // zone 97's label
      {37, 28, 0, 3326, 3328, 255, 13, 14},          // ends on the first byte of block 14
      {60, 169, 1, 31997, 32000, 255, 125, 126},     // module 169's serial number
      {59, 257, 0, 86416, 86431, 255, 161, 161},     // user 257's label
      {59, 999, 0, 98288, 98303, 255, 207, 207},     // user 999's label
      {29, 1, 0, 40704, 40704, 255, 0, 0},           // the block counters lie in no block
      {47, 1, 19, 28551, 28551, 255, 112, 112},      // the transformer size
      {47, 8, 13, 15769, 15778, 255, 62, 62},        // partition 8's no-movement schedule
      {53, 1, 0, 15811, 15811, 255, 62, 62},         // the special report codes hold the cold start
      {30, 5, 2, 504, 504, 240, 2, 2},               // zone 5's definition
      {45, 16, 0, 14759, 14759, 255, 58, 58},        // the default pattern
      {45, 16, 1, 14564, 14567, 255, 57, 57},        // remote pattern 16
  };
  for (const Case& c : cases) {
    TDataStream* group = FindPseudoRecordGroup(list_, c.type, c.record, c.group);
    ASSERT_NE(group, nullptr) << c.type << "/" << c.record << "/" << c.group;
    const TAddressRange* r = group->AddressRange();
    EXPECT_EQ(r->RangeStart, c.start) << c.type << "/" << c.record;
    EXPECT_EQ(r->RangeEnd, c.end) << c.type << "/" << c.record;
    EXPECT_EQ(r->BitsUsed, c.mask) << c.type << "/" << c.record;
    EXPECT_EQ(r->LoBlockCounterId, c.lo) << c.type << "/" << c.record;
    EXPECT_EQ(r->HiBlockCounterId, c.hi) << c.type << "/" << c.record;
  }
  EXPECT_EQ(FindPseudoRecordGroup(list_, 47, 2, 19), nullptr);  // system options: record 1 only
  // File and device agree: nothing differs yet.
  EXPECT_EQ(different_, 0);
  // A second build starts from scratch.
  FillPseudoRecordStructure(list_, OLAMapTable(), &dsm_);
  EXPECT_EQ(CountGroups(list_), 17335);
}

TEST_F(OlaRecordView, ABuildMarksExactlyTheGroupsWhoseBytesDifferFromTheDevice) {
  // The file version differs from the device one under some groups' masks and outside
  // others': a zone's serial, the low nibble of zone 5's definition byte (the definition's
  // mask is the high one), a user label in the upper region, the block counters, remote
  // pattern 16 (the group added after the rows').
  TDynArray file = image_;
  for (const auto& [at, bits] : {std::pair{16, 0xFF}, {504, 0x0F}, {86420, 0x01}, {40704, 0x80}, {14565, 0x10}})
    file[static_cast<size_t>(at)] = static_cast<uint8_t>(file[static_cast<size_t>(at)] ^ bits);
  TEepromData* imageItem = ImageItem();
  ASSERT_NE(imageItem, nullptr);
  imageItem->SetFileEeprom(file);
  FillPseudoRecordStructure(list_, OLAMapTable(), &dsm_);
  int differing = 0;
  for (const auto& type : list_.List())
    for (const auto& record : type->List())
      for (const auto& group : record->List()) {
        const TAddressRange* r = group->FindAddressRange();
        ASSERT_NE(r, nullptr);
        bool expected = false;
        for (uint32_t p = r->RangeStart; p <= r->RangeEnd; ++p)
          expected = expected || ((file[p] ^ image_[p]) & r->BitsUsed) != 0;
        const TEepromData* e = group->FindEepromData();
        EXPECT_EQ(e != nullptr && e->EepromAreDifferent, expected)
            << type->RecordType << "/" << record->RecordNo << "/" << static_cast<int32_t>(group->GroupID);
        differing += expected ? 1 : 0;
      }
  EXPECT_GE(differing, 4);
  const TDataStream* definition = FindPseudoRecordGroup(list_, 30, 5, 2);
  ASSERT_NE(definition, nullptr);
  EXPECT_TRUE(definition->FindEepromData() == nullptr || !definition->FindEepromData()->EepromAreDifferent);
  // The owner hears of each differing group once.
  EXPECT_EQ(different_, differing);
}

TEST_F(OlaRecordView, ABuildOverAFileWithoutItsDeviceCopyMarksNothingAndClearsTheImageFlag) {
  // A file version that differs from the image, and no device version: nothing is compared
  // alike or different, so no group is marked and the owner hears nothing; the image item's
  // flag, set before, is cleared as the compare of any group leaves it.
  TDynArray file = image_;
  for (const size_t at : {16u, 504u, 86420u, 14565u}) file[at] = static_cast<uint8_t>(~file[at]);
  TEepromData* e = ImageItem();
  ASSERT_NE(e, nullptr);
  e->SetFileEeprom(file);
  e->DeviceData().Clear();
  e->DeviceDataSize = 0;
  e->EepromAreDifferent = true;
  FillPseudoRecordStructure(list_, OLAMapTable(), &dsm_);
  EXPECT_EQ(CountGroups(list_), 17335);
  for (const auto& type : list_.List())
    for (const auto& record : type->List())
      for (const auto& group : record->List()) {
        const TEepromData* item = group->FindEepromData();
        EXPECT_TRUE(item == nullptr || !item->EepromAreDifferent)
            << type->RecordType << "/" << record->RecordNo << "/" << static_cast<int32_t>(group->GroupID);
      }
  EXPECT_FALSE(e->EepromAreDifferent);
  EXPECT_EQ(different_, 0);
}

TEST_F(OlaRecordView, TheIndexPlacesEveryGroupOfTheRowsAsTheViewHoldsIt) {
  // Built over a view that holds groups already: the index follows the new build only.
  FillPseudoRecordStructure(list_, OLAMapTable(), &dsm_, &index_);
  FillPseudoRecordStructure(list_, OLAMapTable(), &dsm_, &index_);
  int placed = 0;
  for (const auto& type : list_.List())
    for (const auto& record : type->List())
      for (const auto& group : record->List()) {
        const auto rt = static_cast<uint32_t>(type->RecordType);
        const auto rn = static_cast<uint32_t>(record->RecordNo);
        const auto id = static_cast<uint32_t>(static_cast<int32_t>(group->GroupID));
        const TPseudoRecordIndex::TEntry* entry = index_.Find(rt, rn, id);
        // Remote pattern 16's group has no row: its mirrors go through the view.
        if (rt == kRemotePatternRecordType && rn == kRemotePattern16RecordNo && id == kRemotePattern16GroupID) {
          EXPECT_EQ(entry, nullptr);
          continue;
        }
        ASSERT_NE(entry, nullptr) << rt << "/" << rn << "/" << id;
        // Where a later row repeats a group id, the first row's place is the group's.
        const TAddressRange* range = group->FindAddressRange();
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(entry->Start, range->RangeStart) << rt << "/" << rn << "/" << id;
        EXPECT_EQ(entry->Mask, range->BitsUsed) << rt << "/" << rn << "/" << id;
        ++placed;
      }
  EXPECT_EQ(placed, 17334);
  struct Missing {
    uint32_t type, record, group;
  };
  const Missing missing[] = {{99, 7, 0}, {30, 1, 99}, {47, 2, 19}, {59, 1000, 0}, {30, 1, 0xFFFFFFFF}, {4352, 0, 0}};
  for (const Missing& m : missing) EXPECT_EQ(index_.Find(m.type, m.record, m.group), nullptr) << m.type << "/" << m.record;
  index_.Clear();
  EXPECT_EQ(index_.Find(30, 1, 0), nullptr);
}

// Two small tables that differ in one row's start, and the OLA table between them: each build
// makes the groups and index places of the table it is given, whichever table came before.
TEST_F(OlaRecordView, EachBuildFollowsTheTableItIsGiven) {
  static const TMapEntry kRowsA[] = {
      {"Map_A_One", "001 002 000496 240 :0030 0001 0004 0002"},
      {"Map_A_Two", "001 001 000600 255 :0030 0002 0003 0002"},  // records 2 and 3 hold group 2 already
      {"Map_A_Three", "002 002 000700 255 :0031 0001 0002 0000"},
  };
  static const TMapEntry kRowsB[] = {
      {"Map_A_One", "001 002 000496 240 :0030 0001 0004 0002"},
      {"Map_A_Two", "001 001 000600 255 :0030 0002 0003 0002"},
      {"Map_A_Three", "002 002 000800 255 :0031 0001 0003 0000"},
  };
  const TMapTable tableA(kRowsA);
  const TMapTable tableB(kRowsB);
  struct Case {
    const TMapTable* table;
    int groups;  // remote pattern 16's included
    uint32_t start31;  // record 2 of record type 31
    bool record3Of31;
  };
  const Case cases[] = {{&tableA, 7, 702, false}, {&OLAMapTable(), 17335, 0, false},
                        {&tableB, 8, 802, true},  {&tableA, 7, 702, false}};
  for (const Case& c : cases) {
    FillPseudoRecordStructure(list_, *c.table, &dsm_, &index_);
    EXPECT_EQ(CountGroups(list_), c.groups);
    if (c.table == &OLAMapTable()) continue;
    const TPseudoRecordIndex::TEntry* entry = index_.Find(30, 2, 2);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Start, 498u);
    EXPECT_EQ(entry->Mask, 240);
    TDataStream* group = FindPseudoRecordGroup(list_, 30, 3, 2);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->AddressRange()->RangeStart, 500u);
    entry = index_.Find(31, 2, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Start, c.start31);
    EXPECT_EQ(FindPseudoRecordGroup(list_, 31, 3, 0) != nullptr, c.record3Of31);
    EXPECT_EQ(index_.Find(31, 3, 0) != nullptr, c.record3Of31);
    EXPECT_EQ(FindPseudoRecordGroup(list_, 59, 1, 0), nullptr);  // no user row in either table
  }
}

TEST_F(OlaRecordView, MirrorsThroughTheIndexWriteWhatDiffersAndLeaveWhatTheImageHolds) {
  FillPseudoRecordStructure(list_, OLAMapTable(), &dsm_, &index_);
  mirrorIndex_ = &index_;
  // Bytes the image holds already under the mask: nothing changes.
  const TValuesArray same{static_cast<uint8_t>(DefaultByte(504) | 0x0F)};
  WriteAndMirror("Map_KRN_OLA_Zone_Definitions", 5, TValuesArray{DefaultByte(504)}, 30, 5, 2);
  SetPseudoRecordDataBlock(list_, &dsm_, 30, 5, 2, same, &index_);  // the low nibble is not the group's
  EXPECT_TRUE(Version(TDataType::dtFile) == image_);
  EXPECT_EQ(different_, 0);
  // Bytes that differ reach the record as without the index.
  const TValuesArray serial{0xDE, 0xAD, 0xBE, 0xEF};
  WriteAndMirror("Map_KRN_OLA_Zone_SerialNo", 3, serial, 30, 3, 0);
  const TValuesArray definition{0x90};
  WriteAndMirror("Map_KRN_OLA_Zone_Definitions", 5, definition, 30, 5, 2);
  const TValuesArray pattern{0x11, 0x22, 0x33, 0x44};
  WriteAndMirror("Map_KRN_OLA_Remote_Control_Pattern", 16, pattern, kRemotePatternRecordType,
                 kRemotePattern16RecordNo, kRemotePattern16GroupID);
  const TDynArray file = Version(TDataType::dtFile);
  EXPECT_TRUE(file == manager_.EEpromFile().Bytes());
  EXPECT_EQ(file[504], 0x90 | (DefaultByte(504) & 0x0F));
  EXPECT_EQ(file[14564], 0x11);
  TDataStream* group = FindPseudoRecordGroup(list_, 30, 5, 2);
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->EepromData()->EepromAreDifferent);
  EXPECT_GT(different_, 0);
}

TEST(OlaBlocks, TwoRegionsOfBlocks) {
  struct Case {
    int64_t address;
    uint32_t block;
  };
  const Case cases[] = {{0, 1},     {255, 1},     {256, 2},      {40703, 159}, {40704, 0}, {86415, 0},
                        {86416, 161}, {86671, 161}, {86672, 162}, {98303, 207}, {98304, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetOLABlockNumber(c.address), c.block) << c.address;
}

TEST_F(OlaRecordView, AMirroredWriteLeavesTheFileVersionEqualToTheImageUnderItsMask) {
  FillPseudoRecordStructure(list_, OLAMapTable(), &dsm_);
  const TValuesArray serial{0xDE, 0xAD, 0xBE, 0xEF};
  WriteAndMirror("Map_KRN_OLA_Zone_SerialNo", 3, serial, 30, 3, 0);
  const TValuesArray definition{0x90};
  WriteAndMirror("Map_KRN_OLA_Zone_Definitions", 5, definition, 30, 5, 2);
  const TValuesArray label(16, 'L');
  WriteAndMirror("Map_KRN_OLA_UsersCodes_Labels_Block2", 3, label, 59, 259, 0);

  const TDynArray file = Version(TDataType::dtFile);
  EXPECT_TRUE(file == manager_.EEpromFile().Bytes());
  EXPECT_EQ(file[504], 0x90 | (DefaultByte(504) & 0x0F));  // the assignment nibble stays
  EXPECT_EQ(file[86448], 'L');
  EXPECT_TRUE(Version(TDataType::dtDevice) == image_);

  TDataStream* group = FindPseudoRecordGroup(list_, 30, 5, 2);
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->EepromData()->EepromAreDifferent);
  bool isNew = false;
  EXPECT_TRUE(dsm_.RTGList().GetRecordTypeList(kOLAImageRecordType, isNew)->Different);
  EXPECT_GT(different_, 0);
}

TEST_F(OlaRecordView, RemotePattern16IsMirroredOntoItsOwnBytes) {
  FillPseudoRecordStructure(list_, OLAMapTable(), &dsm_);
  const TValuesArray pattern{0x11, 0x22, 0x33, 0x44};
  WriteAndMirror("Map_KRN_OLA_Remote_Control_Pattern", 16, pattern, kRemotePatternRecordType,
                 kRemotePattern16RecordNo, kRemotePattern16GroupID);
  const TDynArray file = Version(TDataType::dtFile);
  for (int64_t p = 0; p < 4; ++p) EXPECT_EQ(file[static_cast<size_t>(14564 + p)], pattern[static_cast<size_t>(p)]);
  for (int64_t p = 14759; p <= 14762; ++p) EXPECT_EQ(file[static_cast<size_t>(p)], DefaultByte(p)) << p;
  EXPECT_TRUE(file == manager_.EEpromFile().Bytes());
}

TEST_F(OlaRecordView, AMirrorWithoutItsGroupWritesNothing) {
  FillPseudoRecordStructure(list_, OLAMapTable(), &dsm_);
  SetPseudoRecordDataBlock(list_, &dsm_, 99, 7, 0, TValuesArray{1, 2});  // no such record type
  SetPseudoRecordDataBlock(list_, &dsm_, 30, 1, 99, TValuesArray{1});   // no such group
  SetPseudoRecordDataBlock(list_, &dsm_, 30, 1, 0, TValuesArray{});     // nothing to write
  bool isNew = false;
  TRecordTypeList* created = list_.GetRecordTypeList(99, isNew);
  EXPECT_FALSE(isNew);
  ASSERT_EQ(created->Count(), 1);
  EXPECT_EQ(created->Items(0)->RecordNo, 7);
  EXPECT_EQ(created->Items(0)->Count(), 0);
  EXPECT_TRUE(Version(TDataType::dtFile) == image_);
  EXPECT_EQ(different_, 0);
}

TEST_F(OlaRecordView, FetchingRecordsTakesTheOlaLengths) {
  struct Case {
    uint32_t type;
    uint32_t length;
    bool result;
  };
  const Case cases[] = {{kOLAImageRecordType, kOLAImageSize, true},
                        {kOLAImageRecordType, kOLAImageSize + 1, false},
                        {30, 1, false}};
  for (const Case& c : cases) {
    TDynArray da{5};
    bool found = true;
    EXPECT_EQ(RetrieveRecordOLAEx(&dsm_, c.type, 0, 0, c.length, da, found, 0, false), c.result) << c.length;
    if (c.result) {
      EXPECT_TRUE(da == image_);
    } else if (c.type == kOLAImageRecordType) {
      EXPECT_EQ(da, TDynArray{5});
      EXPECT_FALSE(found);
    }
  }
}

}  // namespace ola_pseudo_records_test
}  // namespace panel::ventrima
