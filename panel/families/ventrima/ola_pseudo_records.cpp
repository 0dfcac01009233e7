#include "panel/families/ventrima/ola_pseudo_records.h"

#include "foundation/helpers.h"
#include "panel/ds_block_pool.h"
#include "panel/item_data.h"
#include "panel/record_types.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace panel::ventrima {

namespace {

constexpr int64_t kLowRegionEnd = 40704;     // the block counters start here
constexpr int64_t kHighRegionStart = 86416;
constexpr int64_t kHighRegionEnd = 98304;
constexpr uint32_t kHighRegionFirstBlock = 161;

// The values of a group placed at Start, Count bytes under Mask: its address range, with the
// 256-byte blocks it lies in.
TRangeGroupValues RangeValues(uint32_t GroupID, int64_t Start, int64_t Count, uint8_t Mask) {
  TRangeGroupValues values;
  values.GroupID = static_cast<int32_t>(GroupID);
  values.RangeStart = static_cast<uint32_t>(Start);
  values.RangeEnd = static_cast<uint32_t>(Start + Count - 1);
  values.BitsUsed = Mask;
  if (Start >= kHighRegionStart && Start < kHighRegionEnd) {
    // Blocks of the upper region are counted by the group's first byte only.
    values.LoBlockCounterId = GetOLABlockNumber(Start);
    values.HiBlockCounterId = values.LoBlockCounterId;
  } else if (Start >= 0 && Start < kLowRegionEnd) {
    values.LoBlockCounterId = static_cast<uint32_t>(Start / 256 + 1);
    values.HiBlockCounterId = static_cast<uint32_t>((Start + Count - 1) / 256 + 1);
  }
  return values;
}

}  // namespace

uint32_t GetOLABlockNumber(int64_t Address) {
  if (Address >= 0 && Address < kLowRegionEnd) return static_cast<uint32_t>(Address / 256 + 1);
  if (Address >= kHighRegionStart && Address < kHighRegionEnd)
    return static_cast<uint32_t>((Address - kHighRegionStart) / 256 + kHighRegionFirstBlock);
  return 0;
}

struct TPseudoRecordIndex::TTables {
  struct TType {
    uint32_t RecordType = 0;
    // Record n's places are Entries[Offsets[n]] to Entries[Offsets[n + 1]] (exclusive).
    std::vector<uint32_t> Offsets;
  };
  static constexpr uint32_t kDirectTypes = 256;
  std::vector<TType> Types;
  // Slot + 1 of the record types below kDirectTypes (0: none); the others are searched.
  std::vector<uint16_t> Direct;
  std::vector<TEntry> Entries;
};

namespace {

// TPseudoRecordIndex::Type over its tables, and Record, inline for the mirrors (a list
// writer's dozen per item): a call and its saved registers cost as much as the look-up.
inline TPseudoRecordIndex::TTypePlaces TypeIn(const TPseudoRecordIndex::TTables& tables, uint32_t RecordType) {
  using TTables = TPseudoRecordIndex::TTables;
  const TTables::TType* type = nullptr;
  if (RecordType < TTables::kDirectTypes) {
    if (RecordType < tables.Direct.size() && tables.Direct[RecordType] != 0)
      type = &tables.Types[tables.Direct[RecordType] - 1];
  } else {
    for (const TTables::TType& t : tables.Types)
      if (t.RecordType == RecordType) {
        type = &t;
        break;
      }
  }
  if (type == nullptr) return {};
  return {type->Offsets.data(), type->Offsets.size(), tables.Entries.data()};
}

inline TPseudoRecordIndex::TRecordPlaces RecordIn(const TPseudoRecordIndex::TTables& tables, uint32_t RecordType,
                                                  uint32_t RecordNo) {
  return TypeIn(tables, RecordType).Record(RecordNo);
}

inline const TPseudoRecordIndex::TEntry* FindIn(const TPseudoRecordIndex::TTables& tables, uint32_t RecordType,
                                                uint32_t RecordNo, uint32_t GroupID) {
  return RecordIn(tables, RecordType, RecordNo).Group(GroupID);
}

}  // namespace

const TPseudoRecordIndex::TEntry* TPseudoRecordIndex::Find(uint32_t RecordType, uint32_t RecordNo,
                                                           uint32_t GroupID) const {
  return FTables ? FindIn(*FTables, RecordType, RecordNo, GroupID) : nullptr;
}

TPseudoRecordIndex::TTypePlaces TPseudoRecordIndex::Type(uint32_t RecordType) const {
  return FTables ? TypeIn(*FTables, RecordType) : TTypePlaces{};
}

namespace {

// What a build of the record view from one map table makes. The table's rows are constant
// (every build of the view from them makes the same record types, records and groups), so
// this is worked out from the rows once, and a build only makes the objects it lists.
struct TViewPlan {
  // The rows it was worked out from, told apart by their texts' addresses.
  std::vector<TMapEntry> Rows;
  // Every record type the rows name, in the order they first name it.
  std::vector<int32_t> RecordTypes;
  // A record type with groups: its place in RecordTypes and the groups of each record number
  // (each record is made with room for them all).
  struct TTyped {
    size_t Type = 0;
    std::vector<uint32_t> Counts;
    uint32_t Records = 0;  // the record numbers with groups
  };
  std::vector<TTyped> Typed;
  // Every group, record by record: each record's groups in the rows' order, the records in the
  // order they are made (the record types in Typed's order, each one's records in number
  // order). A later row's group whose record holds a group of that id already (an earlier row
  // gave the record type the same id) is not made. Order is the group's place in the rows'
  // order, in which the new groups are compared with the image; Values[i] is what Groups[i]
  // is made with (a record's groups lie side by side there, and are made in one call).
  struct TGroup {
    uint32_t Typed;
    uint32_t Record;  // its record's place in its record type
    uint32_t Order;
  };
  std::vector<TGroup> Groups;
  std::vector<TRangeGroupValues> Values;
  // The bounds of the groups in their Order, for the compare with the image.
  std::vector<TPseudoRange> RangesByOrder;
  // The number of groups of each record, in the order the records are made: a record's groups
  // are the next that many of Groups.
  std::vector<uint32_t> RecordGroups;
  std::shared_ptr<const TPseudoRecordIndex::TTables> Index;

  bool MadeFrom(std::span<const TMapEntry> Table) const {
    if (Table.size() != Rows.size()) return false;
    for (size_t i = 0; i < Rows.size(); ++i)
      if (Table[i].Name != Rows[i].Name || Table[i].Text != Rows[i].Text) return false;
    return true;
  }
};

std::shared_ptr<const TViewPlan> MakeViewPlan(const TMapTable& Table) {
  auto plan = std::make_shared<TViewPlan>();
  plan->Rows.assign(Table.Rows().begin(), Table.Rows().end());
  std::string text;
  std::vector<foundation::TPseudoRecordLine> lines;
  std::vector<size_t> typedOf;  // per line with items, its place in Typed
  for (const TMapEntry& row : Table.Rows()) {
    foundation::TPseudoRecordLine line;
    text.assign(row.Name).append("=").append(row.Text);
    if (foundation::ParsePseudoRecordLine(text, line) != foundation::S_OK) continue;
    const auto type = static_cast<int32_t>(line.RecordType);
    auto known = std::find(plan->RecordTypes.begin(), plan->RecordTypes.end(), type);
    const auto typeAt = static_cast<size_t>(known - plan->RecordTypes.begin());
    if (known == plan->RecordTypes.end()) plan->RecordTypes.push_back(type);
    if (line.LastIndex < line.FirstIndex) continue;
    size_t typedAt = 0;
    while (typedAt < plan->Typed.size() && plan->Typed[typedAt].Type != typeAt) ++typedAt;
    if (typedAt == plan->Typed.size()) plan->Typed.push_back(TViewPlan::TTyped{typeAt, {}});
    std::vector<uint32_t>& counts = plan->Typed[typedAt].Counts;
    if (counts.size() <= line.LastIndex) counts.resize(size_t{line.LastIndex} + 1);
    for (uint32_t no = line.FirstIndex; no <= line.LastIndex; ++no) ++counts[no];
    lines.push_back(line);
    typedOf.push_back(typedAt);
  }
  // The index's places: record n of a record type has one per group its rows give it.
  auto tables = std::make_shared<TPseudoRecordIndex::TTables>();
  std::vector<std::vector<uint32_t>> free(plan->Typed.size());
  // Per record type with groups, the place of each record number's record.
  std::vector<std::vector<uint32_t>> places(plan->Typed.size());
  for (size_t t = 0; t < plan->Typed.size(); ++t) {
    const std::vector<uint32_t>& counts = plan->Typed[t].Counts;
    places[t].resize(counts.size());
    for (size_t n = 0; n < counts.size(); ++n)
      if (counts[n] != 0) places[t][n] = plan->Typed[t].Records++;
    TPseudoRecordIndex::TTables::TType& type = tables->Types.emplace_back();
    type.RecordType = static_cast<uint32_t>(plan->RecordTypes[plan->Typed[t].Type]);
    type.Offsets.resize(counts.size() + 1);
    auto at = static_cast<uint32_t>(tables->Entries.size());
    for (size_t n = 0; n < counts.size(); ++n) {
      type.Offsets[n] = at;
      at += counts[n];
    }
    type.Offsets[counts.size()] = at;
    free[t] = type.Offsets;
    tables->Entries.resize(at);
    if (type.RecordType < TPseudoRecordIndex::TTables::kDirectTypes) {
      tables->Direct.resize(TPseudoRecordIndex::TTables::kDirectTypes, 0);
      tables->Direct[type.RecordType] = static_cast<uint16_t>(t + 1);
    }
  }
  // A record holds a group of a row's id already when an earlier row of its record type with
  // that id covered its number: that row's group is the record's.
  auto madeBefore = [&lines, &typedOf](size_t Line, uint32_t No) {
    for (size_t k = 0; k < Line; ++k)
      if (typedOf[k] == typedOf[Line] && lines[k].GroupId == lines[Line].GroupId && lines[k].FirstIndex <= No &&
          No <= lines[k].LastIndex)
        return true;
    return false;
  };
  // The index lays each record's places out record by record, in the order the records are
  // made, each record's groups in the rows' order: the groups are listed in that order too.
  std::vector<TViewPlan::TGroup> byPlace(tables->Entries.size());
  std::vector<TRangeGroupValues> valuesByPlace(tables->Entries.size());
  std::vector<bool> placed(tables->Entries.size());
  uint32_t order = 0;
  for (size_t l = 0; l < lines.size(); ++l) {
    const foundation::TPseudoRecordLine& line = lines[l];
    const auto t = static_cast<uint32_t>(typedOf[l]);
    bool repeated = false;
    for (size_t k = 0; k < l && !repeated; ++k)
      repeated = typedOf[k] == typedOf[l] && lines[k].GroupId == line.GroupId;
    for (uint32_t no = line.FirstIndex; no <= line.LastIndex; ++no) {
      if (repeated && madeBefore(l, no)) continue;
      const int64_t start = line.StartAddress + int64_t{no - line.FirstIndex} * line.Stride;
      const uint32_t place = free[t][no]++;
      byPlace[place] = TViewPlan::TGroup{t, places[t][no], order++};
      valuesByPlace[place] = RangeValues(line.GroupId, start, line.ByteCount, line.BitsUsed);
      placed[place] = true;
      tables->Entries[place] =
          TPseudoRecordIndex::TEntry{static_cast<int32_t>(line.GroupId), static_cast<uint32_t>(start), line.BitsUsed,
                                     line.ByteCount};
    }
  }
  for (size_t place = 0; place < byPlace.size(); ++place)
    if (placed[place]) {
      plan->Groups.push_back(byPlace[place]);
      plan->Values.push_back(valuesByPlace[place]);
    }
  plan->RangesByOrder.resize(plan->Groups.size());
  for (size_t i = 0; i < plan->Groups.size(); ++i) {
    const TRangeGroupValues& values = plan->Values[i];
    plan->RangesByOrder[plan->Groups[i].Order] = {values.RangeStart, values.RangeEnd, values.BitsUsed};
  }
  std::vector<size_t> firstRecord(plan->Typed.size());
  size_t records = 0;
  for (size_t t = 0; t < plan->Typed.size(); ++t) {
    firstRecord[t] = records;
    records += plan->Typed[t].Records;
  }
  plan->RecordGroups.assign(records, 0);
  for (const TViewPlan::TGroup& group : plan->Groups) ++plan->RecordGroups[firstRecord[group.Typed] + group.Record];
  plan->Index = std::move(tables);
  return plan;
}

// The plan of Table's record view, worked out at the first build from it on this thread.
std::shared_ptr<const TViewPlan> ViewPlanOf(const TMapTable& Table) {
  static thread_local std::vector<std::shared_ptr<const TViewPlan>> plans;
  for (const auto& plan : plans)
    if (plan->MadeFrom(Table.Rows())) return plan;
  // A handful of tables at most: a table given once with rows of its own (a test's) is not
  // kept beyond the last few.
  if (plans.size() == 8) plans.erase(plans.begin());
  plans.push_back(MakeViewPlan(Table));
  return plans.back();
}

// A group of record RecordNo of RecordTypeList placed at Start, Count bytes under Mask, unless
// the record has one with that id already; the record is made when missing. Returns the new
// group or nullptr.
TDataStream* AddPseudoGroup(TRecordTypeList& RecordTypeList, uint32_t RecordNo, uint32_t GroupID, int64_t Start,
                            int64_t Count, uint8_t Mask) {
  bool isNew = false;
  TDataStreamList* record = RecordTypeList.GetDataStreamList(static_cast<int32_t>(RecordNo), isNew);
  if (record->Count() != 0 && record->GetDataStream(static_cast<int32_t>(GroupID)) != nullptr) return nullptr;
  const TRangeGroupValues values = RangeValues(GroupID, Start, Count, Mask);
  TDataStream* group = nullptr;
  record->AddRangeGroups({&values, 1}, &group);
  return group;
}

}  // namespace

void FillPseudoRecordStructure(TRecordTypeGroupList& List, const TMapTable& Table, TDataStreamManager* DSMan,
                               TPseudoRecordIndex* Index) {
  List.Clear();
  if (Index != nullptr) Index->Clear();
  // Held for the build: what the build calls may build another table's view on this thread.
  const std::shared_ptr<const TViewPlan> held = ViewPlanOf(Table);
  const TViewPlan& plan = *held;
  // The new groups are compared with the image record in one pass once they are all made;
  // their list keeps its room from one build to the next (some 17,000 entries on an OLA).
  static thread_local std::vector<TDataStream*> spare;
  std::vector<TDataStream*> added = std::move(spare);
  added.reserve(plan.Groups.size() + 1);
  std::vector<TRecordTypeList*> types;
  types.reserve(plan.RecordTypes.size());
  for (const int32_t recordType : plan.RecordTypes) {
    bool isNew = false;
    types.push_back(List.GetRecordTypeList(recordType, isNew));
  }
  // Each record type's records in number order, each with room for all its groups and its
  // groups made with it, while the record is at hand, all in one call. Every place of the list
  // of new groups is written below (the groups' Order numbers them all): what the last build
  // left there is not cleared first.
  added.resize(plan.Groups.size());
  // The groups are listed in the order of the index's entries, one for each when every entry
  // gets a group: the index then keeps them for the mirrors, made straight into its room.
  const bool indexKeeps = Index != nullptr && plan.Groups.size() == plan.Index->Entries.size();
  static thread_local std::vector<TDataStream*> spareMade;
  std::vector<TDataStream*> madeList;
  TDataStream** made = nullptr;
  if (indexKeeps) {
    made = Index->GroupRoom(plan.Groups.size());
  } else {
    madeList = std::move(spareMade);
    madeList.resize(plan.Groups.size());
    made = madeList.data();
  }
  // The blocks of every group and range of the build are taken from their pools at once, and
  // those of every record: the records' and groups' making then only writes them. Their lists
  // keep their room from one build to the next; they are used only while the records are made,
  // which calls nothing that could build a view.
  using RecordPool = dspool::TBlockPool<sizeof(TDataStreamList)>;
  static thread_local std::vector<void*> groupBlocks, rangeBlocks, recordBlocks;
  const size_t groupCount = plan.Groups.size();
  const size_t recordCount = plan.RecordGroups.size();
  groupBlocks.resize(groupCount);
  rangeBlocks.resize(groupCount);
  recordBlocks.resize(recordCount);
  RecordPool::AllocateMany(recordBlocks.data(), recordCount);
  try {
    TDataStreamList::TakeRangeGroupBlocks(groupBlocks.data(), rangeBlocks.data(), groupCount);
  } catch (...) {
    for (size_t i = 0; i < recordCount; ++i) RecordPool::Release(recordBlocks[i]);
    throw;
  }
  size_t next = 0;
  size_t recordAt = 0;
  try {
    for (uint32_t t = 0; t < plan.Typed.size(); ++t) {
      const TViewPlan::TTyped& typed = plan.Typed[t];
      TRecordTypeList& recordType = *types[typed.Type];
      recordType.Reserve(static_cast<int>(typed.Records));
      for (size_t no = 0; no < typed.Counts.size(); ++no) {
        if (typed.Counts[no] == 0) continue;
        const size_t end = next + plan.RecordGroups[recordAt];
        // The block is the one the record's operator new would give: it is freed like any other.
        std::unique_ptr<TDataStreamList> madeRecord(::new (recordBlocks[recordAt]) TDataStreamList);
        ++recordAt;
        TDataStreamList& record = *madeRecord;
        madeRecord->RecordNo = static_cast<int32_t>(no);
        recordType.Add(std::move(madeRecord));
        record.AddRangeGroups(std::span(plan.Values).subspan(next, end - next), made + next, groupBlocks.data() + next,
                              rangeBlocks.data() + next);
        next = end;
      }
    }
  } catch (...) {
    // The blocks not handed over yet go back to their pools.
    for (size_t i = recordAt; i < recordCount; ++i) RecordPool::Release(recordBlocks[i]);
    TDataStreamList::ReleaseRangeGroupBlocks(groupBlocks.data() + next, rangeBlocks.data() + next, groupCount - next);
    throw;
  }
  for (size_t i = 0; i < plan.Groups.size(); ++i) added[plan.Groups[i].Order] = made[i];
  if (Index != nullptr) Index->Share(plan.Index);
  if (indexKeeps)
    Index->ShareGroups(plan.Groups.size(), plan.Index->Entries.data());
  else
    spareMade = std::move(madeList);
  bool isNew = false;
  TRecordTypeList* patterns = List.GetRecordTypeList(kRemotePatternRecordType, isNew);
  if (TDataStream* group =
          AddPseudoGroup(*patterns, kRemotePattern16RecordNo, kRemotePattern16GroupID, kRemotePattern16Start, 4, 255))
    added.push_back(group);
  if (DSMan != nullptr)
    DSMan->ArePseudoRecordDSs_EepromDifferent(kOLAImageRecordType, kOLAImageRecordNo, kOLAImageGroupID, added,
                                              plan.RangesByOrder);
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
    TRecordTypeList* Type = nullptr;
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
      bool isNew = false;
      if (slot == nullptr) {
        slot = &Slots[Next];
        Next = (Next + 1) % Slots.size();
        slot->Type = List->GetRecordTypeList(RecordType, isNew);
      }
      // The record type of a slot stays where it is: the view is not rebuilt while the memo lives.
      slot->Record = slot->Type->GetDataStreamList(RecordNo, isNew);
      slot->RecordType = RecordType;
      slot->RecordNo = RecordNo;
    }
    return slot->Record->GetDataStream(GroupID);
  }
};

TMirrorMemo* gMirrorMemo = nullptr;

}  // namespace

TPseudoRecordMirrors::TPseudoRecordMirrors(TRecordTypeGroupList& List, TDataStreamManager* DSMan) {
  if (gMirrorMemo) return;
  gMirrorMemo = new TMirrorMemo;
  gMirrorMemo->List = &List;
  FOwns = true;
  if (DSMan) FImageHeld.emplace(DSMan, kOLAImageRecordType, kOLAImageRecordNo);
}

TPseudoRecordMirrors::~TPseudoRecordMirrors() {
  if (!FOwns) return;
  delete gMirrorMemo;
  gMirrorMemo = nullptr;
}

namespace {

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

// For a group the index does not answer for, and one whose bytes differ: kept out of the
// index's way, which most mirrors of a write-back take.
[[gnu::noinline]] void MirrorThroughView(TRecordTypeGroupList& List, TDataStreamManager* DSMan, uint32_t RecordType,
                                         uint32_t RecordNo, uint32_t GroupID, const TValuesArray& DA, bool Differs) {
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
  if (!Differs && MirrorLeavesImageAsItIs(*DSMan, *group, DA)) return;
  MirrorThroughGroup(*DSMan, *group, DA);
}

[[gnu::noinline]] void MirrorThroughGroup(TDataStreamManager& DSMan, TDataStream& Group, const TValuesArray& DA) {
  DSMan.SetRecordDataBlockFromPseudoRecord(kOLAImageRecordType, kOLAImageRecordNo, kOLAImageGroupID, &Group, DA,
                                           TDataType::dtFile);
}

[[gnu::noinline]] void MirrorThroughGroup(TDataStreamManager& DSMan, TDataStream& Group,
                                          const TPseudoRecordIndex::TEntry& Place, const TValuesArray& DA) {
  if (Place.Bytes == 0) {
    MirrorThroughGroup(DSMan, Group, DA);
    return;
  }
  const TPseudoRange range{Place.Start, Place.Start + Place.Bytes - 1u, Place.Mask};
  DSMan.SetRecordDataBlockFromPseudoRecord(kOLAImageRecordType, kOLAImageRecordNo, kOLAImageGroupID, &Group, range,
                                           DA, TDataType::dtFile);
}

namespace {

// The image's file version where the mirrors go, through the memo of a list writer's scope.
inline TDSMemoryStream* MirrorFile(TRecordTypeGroupList& List, TDataStreamManager& DSMan) {
  return gMirrorMemo != nullptr && gMirrorMemo->List == &List ? gMirrorMemo->ImageFile(DSMan)
                                                              : MirroredImageFile(DSMan);
}

}  // namespace

void SetPseudoRecordDataBlock(TRecordTypeGroupList& List, TDataStreamManager* DSMan, uint32_t RecordType,
                              uint32_t RecordNo, uint32_t GroupID, const TValuesArray& DA,
                              const TPseudoRecordIndex* Index) {
  bool differs = false;
  if (Index != nullptr && DSMan != nullptr && !DA.empty())
    if (const TPseudoRecordIndex::TTables* tables = Index->Tables())
      if (const TPseudoRecordIndex::TEntry* entry = FindIn(*tables, RecordType, RecordNo, GroupID))
        if (TDSMemoryStream* file = MirrorFile(List, *DSMan)) {
          // The group's place from the index: no object of the record view is read when the
          // image holds the bytes already, and the group's own range need not be compared
          // again when not.
          if (FileHoldsAlready(*file, entry->Start, entry->Mask, DA)) return;
          differs = true;
        }
  MirrorThroughView(List, DSMan, RecordType, RecordNo, GroupID, DA, differs);
}

TDSMemoryStream* MirroredImageFileOf(TRecordTypeGroupList& List, TDataStreamManager& DSMan) {
  return MirrorFile(List, DSMan);
}

}  // namespace panel::ventrima
