#include "panel/families/ventrima/ola_pseudo_records.h"

#include "foundation/helpers.h"
#include "panel/item_data.h"
#include "panel/record_types.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace panel::ventrima {

namespace {

constexpr int64_t kLowRegionEnd = 40704;     // the block counters start here
constexpr int64_t kHighRegionStart = 86416;
constexpr int64_t kHighRegionEnd = 98304;
constexpr uint32_t kHighRegionFirstBlock = 161;

// A group of record RecordNo placed at Start, Count bytes under Mask, unless the record has
// one with that id already (looked for only when MayHaveIt). Returns the new group or nullptr.
// A new record makes room for Groups groups at once (0: as they come).
TDataStream* AddPseudoGroup(TRecordTypeList& RecordTypeList, uint32_t RecordNo, uint32_t GroupID, int64_t Start,
                            int64_t Count, uint8_t Mask, bool MayHaveIt = true, uint32_t Groups = 0) {
  TDataStreamList* record = nullptr;
  const TDataStreamList* last = RecordTypeList.Last();
  if (last == nullptr || last->RecordNo < static_cast<int32_t>(RecordNo)) {
    // The record view is built from nothing with records in their order: a number above the
    // last is not there yet, and the look-up need not walk every record to find that out.
    auto made = std::make_unique<TDataStreamList>();
    made->RecordNo = static_cast<int32_t>(RecordNo);
    made->Reserve(static_cast<int>(Groups));
    record = made.get();
    RecordTypeList.Add(std::move(made));
  } else {
    bool isNew = false;
    record = RecordTypeList.GetDataStreamList(static_cast<int32_t>(RecordNo), isNew);
  }
  if (MayHaveIt && record->Count() != 0 && record->GetDataStream(static_cast<int32_t>(GroupID)) != nullptr)
    return nullptr;
  // The group is not there and a new group holds no items: both are made without a search.
  auto madeGroup = std::make_unique<TDataStream>();
  madeGroup->GroupID = static_cast<int32_t>(GroupID);
  // Its address range, and the EEPROM item a difference gives it.
  madeGroup->Reserve(2);
  TDataStream* group = madeGroup.get();
  record->Add(std::move(madeGroup));
  auto madeRange = std::make_unique<TAddressRange>();
  TAddressRange* range = madeRange.get();
  group->Add(std::move(madeRange));
  range->RangeStart = static_cast<uint32_t>(Start);
  range->RangeEnd = static_cast<uint32_t>(Start + Count - 1);
  range->BitsUsed = Mask;
  if (Start >= kHighRegionStart && Start < kHighRegionEnd) {
    // Blocks of the upper region are counted by the group's first byte only.
    range->LoBlockCounterId = GetOLABlockNumber(Start);
    range->HiBlockCounterId = range->LoBlockCounterId;
  } else if (Start >= 0 && Start < kLowRegionEnd) {
    range->LoBlockCounterId = static_cast<uint32_t>(Start / 256 + 1);
    range->HiBlockCounterId = static_cast<uint32_t>((Start + Count - 1) / 256 + 1);
  }
  return group;
}

}  // namespace

uint32_t GetOLABlockNumber(int64_t Address) {
  if (Address >= 0 && Address < kLowRegionEnd) return static_cast<uint32_t>(Address / 256 + 1);
  if (Address >= kHighRegionStart && Address < kHighRegionEnd)
    return static_cast<uint32_t>((Address - kHighRegionStart) / 256 + kHighRegionFirstBlock);
  return 0;
}

void FillPseudoRecordStructure(TRecordTypeGroupList& List, const TMapTable& Table, TDataStreamManager* DSMan) {
  List.Clear();
  // The new groups are compared with the image record in one pass once they are all made;
  // their list keeps its room from one build to the next (some 17,000 entries on an OLA).
  static thread_local std::vector<TDataStream*> spare;
  std::vector<TDataStream*> added = std::move(spare);
  added.clear();
  // The rows with a record tail, read first so that each record is made with room for all
  // the groups the rows give it (a user's record takes a group from a dozen rows).
  struct TRow {
    TRecordTypeList* RecordType;
    foundation::TPseudoRecordLine Line;
    bool MayHaveIt;
  };
  std::vector<TRow> rows;
  rows.reserve(Table.Rows().size());
  // Per record type, the number of groups of each record number.
  std::vector<std::pair<const TRecordTypeList*, std::vector<uint32_t>>> groupCounts;
  auto countsOf = [&groupCounts](const TRecordTypeList* RecordType) -> std::vector<uint32_t>& {
    for (auto& counts : groupCounts)
      if (counts.first == RecordType) return counts.second;
    return groupCounts.emplace_back(RecordType, std::vector<uint32_t>{}).second;
  };
  // Every group of the list is made here: a record can hold a row's group id already only
  // when an earlier row gave the same record type that id.
  std::vector<std::pair<const TRecordTypeList*, uint32_t>> rowGroups;
  std::string text;
  for (const TMapEntry& row : Table.Rows()) {
    foundation::TPseudoRecordLine line;
    text.assign(row.Name).append("=").append(row.Text);
    if (foundation::ParsePseudoRecordLine(text, line) != foundation::S_OK) continue;
    bool isNew = false;
    TRecordTypeList* recordType = List.GetRecordTypeList(line.RecordType, isNew);
    const std::pair<const TRecordTypeList*, uint32_t> rowGroup{recordType, line.GroupId};
    const bool mayHaveIt = std::find(rowGroups.begin(), rowGroups.end(), rowGroup) != rowGroups.end();
    if (!mayHaveIt) rowGroups.push_back(rowGroup);
    rows.push_back(TRow{recordType, line, mayHaveIt});
    if (line.LastIndex < line.FirstIndex) continue;
    std::vector<uint32_t>& counts = countsOf(recordType);
    if (counts.size() <= line.LastIndex) counts.resize(size_t{line.LastIndex} + 1);
    for (uint32_t no = line.FirstIndex; no <= line.LastIndex; ++no) ++counts[no];
  }
  for (const TRow& row : rows) {
    const foundation::TPseudoRecordLine& line = row.Line;
    const std::vector<uint32_t>& counts = countsOf(row.RecordType);
    for (int64_t k = 1; k <= static_cast<int64_t>(line.LastIndex) - line.FirstIndex + 1; ++k) {
      const int64_t start = line.StartAddress + (k - 1) * line.Stride;
      const auto recordNo = static_cast<uint32_t>(line.FirstIndex + k - 1);
      if (TDataStream* group = AddPseudoGroup(*row.RecordType, recordNo, line.GroupId, start, line.ByteCount,
                                              line.BitsUsed, row.MayHaveIt, counts[recordNo]))
        added.push_back(group);
    }
  }
  bool isNew = false;
  TRecordTypeList* patterns = List.GetRecordTypeList(kRemotePatternRecordType, isNew);
  if (TDataStream* group =
          AddPseudoGroup(*patterns, kRemotePattern16RecordNo, kRemotePattern16GroupID, kRemotePattern16Start, 4, 255))
    added.push_back(group);
  if (DSMan != nullptr)
    DSMan->ArePseudoRecordDSs_EepromDifferent(kOLAImageRecordType, kOLAImageRecordNo, kOLAImageGroupID, added);
  spare = std::move(added);
}

TDataStream* FindPseudoRecordGroup(TRecordTypeGroupList& List, uint32_t RecordType, uint32_t RecordNo,
                                   uint32_t GroupID) {
  for (const auto& recordType : List.List()) {
    if (recordType->RecordType != static_cast<int32_t>(RecordType)) continue;
    for (const auto& record : recordType->List())
      if (record->RecordNo == static_cast<int32_t>(RecordNo)) return record->GetDataStream(static_cast<int32_t>(GroupID));
  }
  return nullptr;
}

namespace {

// The memo of a TPseudoRecordMirrors: per record type, the record last written, so that the
// next field of the same record goes straight to the record's own table of group ids.
struct TMirrorMemo {
  struct TSlot {
    int32_t RecordType = -1;
    int32_t RecordNo = -1;
    const TDataStreamList* Record = nullptr;
  };
  TRecordTypeGroupList* List = nullptr;
  std::array<TSlot, 8> Slots;
  size_t Next = 0;

  TDataStream* Find(int32_t RecordType, int32_t RecordNo, int32_t GroupID) {
    // A record type has one slot at most: a slot is only taken for a type that has none.
    TSlot* slot = nullptr;
    for (TSlot& s : Slots)
      if (s.RecordType == RecordType) {
        slot = &s;
        break;
      }
    if (slot == nullptr || slot->RecordNo != RecordNo) {
      if (slot == nullptr) {
        slot = &Slots[Next];
        Next = (Next + 1) % Slots.size();
      }
      bool isNew = false;
      TRecordTypeList* recordType = List->GetRecordTypeList(RecordType, isNew);
      slot->Record = recordType->GetDataStreamList(RecordNo, isNew);
      slot->RecordType = RecordType;
      slot->RecordNo = RecordNo;
    }
    return slot->Record->GetDataStream(GroupID);
  }
};

TMirrorMemo* gMirrorMemo = nullptr;

}  // namespace

TPseudoRecordMirrors::TPseudoRecordMirrors(TRecordTypeGroupList& List) {
  if (gMirrorMemo) return;
  gMirrorMemo = new TMirrorMemo;
  gMirrorMemo->List = &List;
  FOwns = true;
}

TPseudoRecordMirrors::~TPseudoRecordMirrors() {
  if (!FOwns) return;
  delete gMirrorMemo;
  gMirrorMemo = nullptr;
}

namespace {

// Whether mirroring DA through Group would find the file image already holding those bytes
// under the group's mask: the manager's mirror then changes nothing but the image stream's
// position, which this sets as it would. Most writes of a list put back what was read, and
// this answers them without the manager's look-ups. Only when every object the manager
// would go through is there already (none is created here); otherwise false.
bool MirrorLeavesImageAsItIs(TDataStreamManager& DSMan, const TDataStream& Group, const TValuesArray& DA) {
  // Whether a product tracks a record type is fixed by the product's record tables.
  thread_local int32_t trackedProduct = -1;
  thread_local bool tracked = false;
  if (trackedProduct != DSMan.ProductId || trackedProduct == -1) {
    tracked = IsRecordTypeTracked(DSMan.ProductId, kOLAImageRecordType);
    trackedProduct = DSMan.ProductId;
  }
  if (!DSMan.UseFileEeprom || !tracked) return false;
  const TAddressRange* range = Group.FindAddressRange();
  if (range == nullptr) return false;
  const TRecordTypeList* imageType = nullptr;
  for (const auto& recordType : DSMan.RTGList().List())
    if (recordType->RecordType == static_cast<int32_t>(kOLAImageRecordType)) {
      imageType = recordType.get();
      break;
    }
  if (imageType == nullptr) return false;
  // The image's record type holds the one record.
  const auto& records = imageType->List();
  const TDataStreamList* record =
      records.size() == 1 && records.front()->RecordNo == static_cast<int32_t>(kOLAImageRecordNo)
          ? records.front().get()
          : imageType->FindDataStreamList(static_cast<int32_t>(kOLAImageRecordNo));
  const TDataStream* imageGroup = record ? record->GetDataStream(static_cast<int32_t>(kOLAImageGroupID)) : nullptr;
  TEepromData* image = imageGroup ? imageGroup->FindEepromData() : nullptr;
  if (image == nullptr) return false;
  TDSMemoryStream& file = image->FileData();
  const int64_t start = range->RangeStart;
  const auto count = static_cast<int64_t>(DA.size());
  if (start > file.Size() || count > file.Size() - start) return false;
  const uint8_t* old = file.Memory() + start;
  const uint8_t mask = range->BitsUsed;
  for (size_t i = 0; i < DA.size(); ++i)
    if ((old[i] & mask) != (DA[i] & mask)) return false;
  file.SetPosition(0);
  return true;
}

}  // namespace

void SetPseudoRecordDataBlock(TRecordTypeGroupList& List, TDataStreamManager* DSMan, uint32_t RecordType,
                              uint32_t RecordNo, uint32_t GroupID, const TValuesArray& DA) {
  TDataStream* group = nullptr;
  if (gMirrorMemo && gMirrorMemo->List == &List) {
    group = gMirrorMemo->Find(static_cast<int32_t>(RecordType), static_cast<int32_t>(RecordNo),
                              static_cast<int32_t>(GroupID));
  } else {
    bool isNew = false;
    TRecordTypeList* recordType = List.GetRecordTypeList(static_cast<int32_t>(RecordType), isNew);
    TDataStreamList* record = recordType->GetDataStreamList(static_cast<int32_t>(RecordNo), isNew);
    group = record->GetDataStream(static_cast<int32_t>(GroupID));
  }
  if (group == nullptr || DA.empty() || DSMan == nullptr) return;
  if (MirrorLeavesImageAsItIs(*DSMan, *group, DA)) return;
  // One buffer for every mirror: the write path mirrors each field of each item.
  static thread_local TDynArray bytes;
  bytes.assign(DA.begin(), DA.end());
  DSMan->SetRecordDataBlockFromPseudoRecord(kOLAImageRecordType, kOLAImageRecordNo, kOLAImageGroupID, group, bytes,
                                            TDataType::dtFile);
}

}  // namespace panel::ventrima
