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

void TPseudoRecordIndex::Clear() {
  FTypes.clear();
  FDirect.clear();
  FEntries.clear();
}

size_t TPseudoRecordIndex::AddRecordType(uint32_t RecordType, const std::vector<uint32_t>& Counts) {
  const size_t slot = FTypes.size();
  TType& type = FTypes.emplace_back();
  type.RecordType = RecordType;
  type.Offsets.resize(Counts.size() + 1);
  auto at = static_cast<uint32_t>(FEntries.size());
  for (size_t n = 0; n < Counts.size(); ++n) {
    type.Offsets[n] = at;
    at += Counts[n];
  }
  type.Offsets[Counts.size()] = at;
  type.Free = type.Offsets;
  FEntries.resize(at);
  if (RecordType < kDirectTypes) {
    FDirect.resize(kDirectTypes, 0);
    FDirect[RecordType] = static_cast<uint16_t>(slot + 1);
  }
  return slot;
}

void TPseudoRecordIndex::Built() {
  for (TType& type : FTypes) std::vector<uint32_t>().swap(type.Free);
}

const TPseudoRecordIndex::TEntry* TPseudoRecordIndex::Find(uint32_t RecordType, uint32_t RecordNo,
                                                           uint32_t GroupID) const {
  const auto id = static_cast<int32_t>(GroupID);
  if (id < 0) return nullptr;
  const TType* type = nullptr;
  if (RecordType < kDirectTypes) {
    if (RecordType < FDirect.size() && FDirect[RecordType] != 0) type = &FTypes[FDirect[RecordType] - 1];
  } else {
    for (const TType& t : FTypes)
      if (t.RecordType == RecordType) {
        type = &t;
        break;
      }
  }
  if (type == nullptr || size_t{RecordNo} + 1 >= type->Offsets.size()) return nullptr;
  for (uint32_t i = type->Offsets[RecordNo]; i < type->Offsets[RecordNo + 1]; ++i)
    if (FEntries[i].GroupID == id) return &FEntries[i];
  return nullptr;
}

void FillPseudoRecordStructure(TRecordTypeGroupList& List, const TMapTable& Table, TDataStreamManager* DSMan,
                               TPseudoRecordIndex* Index) {
  List.Clear();
  if (Index != nullptr) Index->Clear();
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
    size_t Counts;  // its record type's place in groupCounts (rows with items only)
  };
  std::vector<TRow> rows;
  rows.reserve(Table.Rows().size());
  // Per record type, the number of groups of each record number.
  std::vector<std::pair<const TRecordTypeList*, std::vector<uint32_t>>> groupCounts;
  auto countsOf = [&groupCounts](const TRecordTypeList* RecordType) -> size_t {
    for (size_t i = 0; i < groupCounts.size(); ++i)
      if (groupCounts[i].first == RecordType) return i;
    groupCounts.emplace_back(RecordType, std::vector<uint32_t>{});
    return groupCounts.size() - 1;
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
    if (line.LastIndex < line.FirstIndex) {
      rows.push_back(TRow{recordType, line, mayHaveIt, 0});
      continue;
    }
    const size_t countsAt = countsOf(recordType);
    rows.push_back(TRow{recordType, line, mayHaveIt, countsAt});
    std::vector<uint32_t>& counts = groupCounts[countsAt].second;
    if (counts.size() <= line.LastIndex) counts.resize(size_t{line.LastIndex} + 1);
    for (uint32_t no = line.FirstIndex; no <= line.LastIndex; ++no) ++counts[no];
  }
  // The index's slot of each record type, in the order of groupCounts.
  std::vector<size_t> slots;
  if (Index != nullptr)
    for (const auto& [recordType, counts] : groupCounts)
      slots.push_back(Index->AddRecordType(static_cast<uint32_t>(recordType->RecordType), counts));
  for (const TRow& row : rows) {
    const foundation::TPseudoRecordLine& line = row.Line;
    if (line.LastIndex < line.FirstIndex) continue;
    const std::vector<uint32_t>& counts = groupCounts[row.Counts].second;
    for (int64_t k = 1; k <= static_cast<int64_t>(line.LastIndex) - line.FirstIndex + 1; ++k) {
      const int64_t start = line.StartAddress + (k - 1) * line.Stride;
      const auto recordNo = static_cast<uint32_t>(line.FirstIndex + k - 1);
      TDataStream* group = AddPseudoGroup(*row.RecordType, recordNo, line.GroupId, start, line.ByteCount,
                                          line.BitsUsed, row.MayHaveIt, counts[recordNo]);
      if (group == nullptr) continue;
      added.push_back(group);
      if (Index != nullptr)
        Index->Place(slots[row.Counts], recordNo,
                     TPseudoRecordIndex::TEntry{static_cast<int32_t>(line.GroupId), static_cast<uint32_t>(start),
                                                line.BitsUsed});
    }
  }
  if (Index != nullptr) Index->Built();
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

// The file version of the whole-image record when DSMan's mirrors go into it (the file
// EEPROM in use, a product that tracks the image's record type, the record there), or
// nullptr. Nothing is created.
TDSMemoryStream* MirroredImageFile(TDataStreamManager& DSMan) {
  // Whether a product tracks a record type is fixed by the product's record tables.
  thread_local int32_t trackedProduct = -1;
  thread_local bool tracked = false;
  if (trackedProduct != DSMan.ProductId || trackedProduct == -1) {
    tracked = IsRecordTypeTracked(DSMan.ProductId, kOLAImageRecordType);
    trackedProduct = DSMan.ProductId;
  }
  if (!DSMan.UseFileEeprom || !tracked) return nullptr;
  const TRecordTypeList* imageType = nullptr;
  for (const auto& recordType : DSMan.RTGList().List())
    if (recordType->RecordType == static_cast<int32_t>(kOLAImageRecordType)) {
      imageType = recordType.get();
      break;
    }
  if (imageType == nullptr) return nullptr;
  // The image's record type holds the one record.
  const auto& records = imageType->List();
  const TDataStreamList* record =
      records.size() == 1 && records.front()->RecordNo == static_cast<int32_t>(kOLAImageRecordNo)
          ? records.front().get()
          : imageType->FindDataStreamList(static_cast<int32_t>(kOLAImageRecordNo));
  const TDataStream* imageGroup = record ? record->GetDataStream(static_cast<int32_t>(kOLAImageGroupID)) : nullptr;
  TEepromData* image = imageGroup ? imageGroup->FindEepromData() : nullptr;
  return image ? &image->FileData() : nullptr;
}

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
  // The whole-image record's file version once found: nothing of a list's writers removes it.
  TDataStreamManager* Manager = nullptr;
  TDSMemoryStream* File = nullptr;

  TDSMemoryStream* ImageFile(TDataStreamManager& DSMan) {
    if (File == nullptr || Manager != &DSMan) {
      File = MirroredImageFile(DSMan);
      Manager = &DSMan;
    }
    return File;
  }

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

// Whether File holds DA from Start under Mask already: the manager's mirror would then change
// nothing but the stream's position, which this sets as it would. Most writes of a list put
// back what was read, and this answers them without the manager's look-ups.
bool FileHoldsAlready(TDSMemoryStream& File, int64_t Start, uint8_t Mask, const TValuesArray& DA) {
  const auto count = static_cast<int64_t>(DA.size());
  if (Start > File.Size() || count > File.Size() - Start) return false;
  const uint8_t* old = File.Memory() + Start;
  for (size_t i = 0; i < DA.size(); ++i)
    if ((old[i] & Mask) != (DA[i] & Mask)) return false;
  File.SetPosition(0);
  return true;
}

// Whether mirroring DA through Group would leave the file image as it is (FileHoldsAlready
// over the group's address range); false whenever an object the manager would go through is
// missing.
bool MirrorLeavesImageAsItIs(TDataStreamManager& DSMan, const TDataStream& Group, const TValuesArray& DA) {
  const TAddressRange* range = Group.FindAddressRange();
  if (range == nullptr) return false;
  TDSMemoryStream* file = MirroredImageFile(DSMan);
  return file != nullptr && FileHoldsAlready(*file, range->RangeStart, range->BitsUsed, DA);
}

}  // namespace

void SetPseudoRecordDataBlock(TRecordTypeGroupList& List, TDataStreamManager* DSMan, uint32_t RecordType,
                              uint32_t RecordNo, uint32_t GroupID, const TValuesArray& DA,
                              const TPseudoRecordIndex* Index) {
  // The group's place from the index: no object of the record view is read when the image
  // holds the bytes already, and the group's own range need not be compared again when not.
  bool differs = false;
  if (Index != nullptr && DSMan != nullptr && !DA.empty())
    if (const TPseudoRecordIndex::TEntry* entry = Index->Find(RecordType, RecordNo, GroupID))
      if (TDSMemoryStream* file = gMirrorMemo != nullptr && gMirrorMemo->List == &List
                                      ? gMirrorMemo->ImageFile(*DSMan)
                                      : MirroredImageFile(*DSMan)) {
        if (FileHoldsAlready(*file, entry->Start, entry->Mask, DA)) return;
        differs = true;
      }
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
  if (!differs && MirrorLeavesImageAsItIs(*DSMan, *group, DA)) return;
  // One buffer for every mirror: the write path mirrors each field of each item.
  static thread_local TDynArray bytes;
  bytes.assign(DA.begin(), DA.end());
  DSMan->SetRecordDataBlockFromPseudoRecord(kOLAImageRecordType, kOLAImageRecordNo, kOLAImageGroupID, group, bytes,
                                            TDataType::dtFile);
}

}  // namespace panel::ventrima
