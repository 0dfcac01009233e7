/*
 * Turns record data of a WQ1550 panel into request and write streams, and folds the panel's
 * replies back into memory. Each group carries three images: FileData, DeviceData and
 * TempFileData, the last being a snapshot that tells local edits from panel changes. The Prepare
 * methods choose what to transfer, the Write...ToStream methods fill a stream and rewind it, and
 * the UpdateFrom methods apply the result. WriteGroupIDToStream has to run before the reply is
 * applied, because it takes the snapshot that the reply is compared with. Block counters sit in
 * group 0 of their own record, one byte per record type, and show which types changed.
 */
#include "comm/parsers/wq1550_record_type_parser.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "comm/parsers/parser_images.h"
#include "comm/sites/sites.h"
#include "panel/record_types.h"

namespace comm {

using foundation::E_FAIL;
using panel::TDataStream;
using panel::TDataStreamList;
using panel::TDSMemoryStream;
using panel::TRecordTypeGroupList;
using panel::TSOperation;
using namespace parser_images;

namespace {

// Exclusive upper bound, used for group IDs and record types alike; entries at or above it are
// skipped when writing.
constexpr int32_t kWirelessSoftwareBase = 65536;
constexpr int32_t kIPReceiverRecordType = 20;

// The lookup's own result is dropped, so a type it does not fill in yields 0. Callers act only on
// mode 2, which makes 0 mean "not writable".
int32_t WriteModeOf(int32_t RecordType) {
  int32_t mode = 0;
  panel::GetWQ1550RecordTypeWriteMode(static_cast<uint32_t>(RecordType), mode);
  return mode;
}

// Yields 0 when the lookup leaves the value alone; callers accept only category 1.
int32_t CategoryOf(int32_t RecordType) {
  int32_t category = 0;
  panel::GetWQ1550RecordTypeCategory(static_cast<uint32_t>(RecordType), category);
  return category;
}

int32_t HighestItemOf(int32_t RecordType) { return panel::GetWQ1550HighestItemNo(static_cast<uint32_t>(RecordType)); }

// Both ends are included and the run is appended, so a caller can build a set from several runs. A
// First above Last adds nothing.
void AddIDRun(std::vector<int32_t>& IDs, int32_t First, int32_t Last) {
  for (int32_t id = First; id <= Last; ++id) IDs.push_back(id);
}

void DeleteRecordsAbove(panel::TRecordTypeList& RT, int32_t Highest) {
  // Runs from the end because Delete shifts later items down; going forward would skip the item
  // after each deleted one.
  for (int i = RT.Count() - 1; i >= 0; --i)
    if (RT.Items(i)->RecordNo > Highest) RT.Delete(i);
}

// The fixed offset of the sub-group a sub-group confirmation (tag 57) takes, per record type.
int32_t ConfirmedSubGroupOffset(int32_t RecordType) {
  switch (RecordType) {
    case 5: return 25;
    case 9: return 2;
    case 11: return 13;
    case 13: return 2;
    // A negative offset tells the caller that this record type has no sub-group to confirm, so no
    // bytes are copied.
    default: return -1;
  }
}

constexpr int32_t kSubGroupConfirmationTag = 57;

}  // namespace

TNXWQ1550RecordTypeParserV1::TNXWQ1550RecordTypeParserV1(TCompatibility Compatibility)
    : FCompatibility(std::move(Compatibility)) {}

// Types 30 to 37 get 0, so no record number from 1 upward passes the range test in
// PrepareWriteData. They may still be read, since PrepareReadData uses HighestItemOf instead.
int32_t TNXWQ1550RecordTypeParserV1::GetHighestWriteItemNo(int32_t RecordType) {
  if (RecordType >= 30 && RecordType <= 37) return 0;
  return HighestItemOf(RecordType);
}

void TNXWQ1550RecordTypeParserV1::CreateAllBlockCounters(TDataStreamList* DSL) const {
  if (!DSL) return;
  const uint32_t type = kBlockCounterRecordType;
  for (uint32_t id = panel::GetWQ1550LowestGroupID(type); id <= panel::GetWQ1550HighestGroupID(type); ++id) {
    // IDs inside the range may be undefined; those report length 0 and get no group.
    const uint32_t length = panel::GetWQ1550GroupIDLength(type, id, false);
    if (length > 0) GroupOrCreate(*DSL, id, length);
  }
}

bool TNXWQ1550RecordTypeParserV1::GetRecordNoListFromRecordType(int32_t RecordType,
                                                                foundation::TIntegerList& RecNoList) {
  // Numbers are appended to what the list already holds, and the result is judged on the whole
  // list.
  for (int32_t n = 1; n <= HighestItemOf(RecordType); ++n) RecNoList.Add(n);
  return RecNoList.Count() > 0;
}

bool TNXWQ1550RecordTypeParserV1::IsBlockCountersAreDifferent(const TPanelInfo* PanelInfo,
                                                              TDataStreamList* DSL) const {
  if (!PanelInfo || !DSL) return false;
  TDataStream* global = DSL->GetDataStream(0);
  if (!global) return false;
  const TDSMemoryStream& file = global->EepromData()->FileData();
  const TDSMemoryStream& device = global->EepromData()->DeviceData();
  // Only the part both images share is compared, so a difference in length alone does not count as
  // a change, and an empty image gives false.
  const int64_t common = std::min(file.Size(), device.Size());
  for (int64_t i = 0; i < common; ++i)
    if (file.Memory()[i] != device.Memory()[i]) return true;
  return false;
}

// Writes the group IDs to request for a record type and snapshots each group on the way. The
// switch gives the IDs the type allows; the list, when given, narrows them. True means the type is
// known, not that an ID was written.
bool TNXWQ1550RecordTypeParserV1::WriteGroupIDToStream(TDSMemoryStream* MS, int32_t RecordType,
                                                       const foundation::TIntegerList* GroupIDList,
                                                       TDataStreamList* DSL, bool Overwrite) const {
  if (!MS) return false;
  MS->Clear();
  std::vector<int32_t> ids;
  switch (RecordType) {
    case 1: AddIDRun(ids, 0, 6); break;
    case 2: case 5: case 6: case 8: case 9: case 11: case 13: case 15: case 18: case 28: case 29:
      AddIDRun(ids, 0, 1);
      break;
    case 3: case 10: case 12: case 14: AddIDRun(ids, 0, 2); break;
    case 4: case 16: case 17: case 24: case 27: AddIDRun(ids, 0, 0); break;
    case 7: AddIDRun(ids, 0, 5); break;
    case 19: AddIDRun(ids, 0, 7); break;
    case 20:
      // The two sets do not overlap: a list holding only group 0 writes nothing when Compatible(1,
      // 3) holds, and is the only useful list when it does not.
      if (Compatible(1, 3)) AddIDRun(ids, 1, 5);
      else AddIDRun(ids, 0, 0);
      break;
    case 21: AddIDRun(ids, 0, 12); break;
    case 22: AddIDRun(ids, 0, 15); break;
    case 23:
      if (Compatible(1, 3)) {
        AddIDRun(ids, 0, 9);
      } else if (Compatible(1, 2)) {
        AddIDRun(ids, 0, 7);
        AddIDRun(ids, 0, 7);
        AddIDRun(ids, 9, 9);
      } else {
        AddIDRun(ids, 0, 7);
      }
      break;
    case 25: AddIDRun(ids, 0, 4); break;
    case 26: AddIDRun(ids, 0, 3); break;
    // The stream was cleared before the switch, so an unknown type leaves it empty.
    default: return false;
  }
  // The snapshot decides how the reply is merged. With Overwrite it equals FileData, so the reply
  // sees no local edits and replaces the file image. Without it the snapshot is the last known
  // device image, and any file byte that differs from it counts as an edit.
  auto put = [&](int32_t id) {
    PutGroupID(*MS, static_cast<uint32_t>(id));
    if (TDataStream* group = DSL ? DSL->GetDataStream(id) : nullptr) {
      panel::TEepromData* e = group->EepromData();
      CopyImage(e->TempFileData(), Overwrite ? e->FileData() : e->DeviceData());
    }
  };
  // Without a list, the type's IDs are filtered by IsGroupIDTransferable. With one, that filter is
  // not applied and the list's order is kept: for type 3, which allows 0 to 2, the list 2, 5
  // writes only 2. An empty list writes nothing, unlike a null one.
  if (!GroupIDList) {
    for (int32_t id : ids)
      if (IsGroupIDTransferable(RecordType, id)) put(id);
  } else {
    for (int32_t id : GroupIDList->Values())
      if (std::find(ids.begin(), ids.end(), id) != ids.end()) put(id);
  }
  MS->SetPosition(0);
  return true;
}

bool TNXWQ1550RecordTypeParserV1::WriteRAMStatusGroupIDToStream(TDSMemoryStream* MS, int32_t RecordType) const {
  if (!MS) return false;
  std::vector<int32_t> ids;
  if (RecordType == kIPReceiverRecordType) {
    if (!Compatible(1, 3)) return false;
    ids = {4};
  } else if ((RecordType >= 30 && RecordType <= 35) || RecordType == 37) {
    ids = {0};
  } else if (RecordType == 36) {
    ids = {0, 1, 2, 3};
  } else {
    return false;
  }
  // Cleared only once the type is accepted, so a false result leaves the caller's stream as it
  // was.
  MS->Clear();
  for (int32_t id : ids) PutGroupID(*MS, static_cast<uint32_t>(id));
  MS->SetPosition(0);
  return true;
}

// Writes ID, length and file bytes for the chosen groups, and returns false when none qualified.
bool TNXWQ1550RecordTypeParserV1::WriteGroupIDAndDataToStream(int32_t RecordType, TDataStreamList* DSL,
                                                              const foundation::TIntegerList* GroupIDList,
                                                              TDSMemoryStream* MS, bool OnlyChanges,
                                                              bool WriteOperation) const {
  if (!DSL || !MS) return false;
  MS->Clear();
  // An empty list counts as no list here. A filled one takes precedence over OnlyChanges, so
  // listed groups are sent even if they are not different.
  const bool listed = GroupIDList && GroupIDList->Count() > 0;
  bool any = false;
  for (const auto& group : DSL->List()) {
    const int32_t id = group->GroupID;
    if (id < 0 || id >= kWirelessSoftwareBase) continue;
    panel::TEepromData* e = group->EepromData();
    if (listed) {
      if (GroupIDList->IndexOf(id) < 0) continue;
    } else if (OnlyChanges && !e->EepromAreDifferent) {
      continue;
    }
    // The entry never claims more bytes than the image holds: with 16 defined and 10 present, 10
    // are written.
    const int64_t defined =
        panel::GetWQ1550GroupIDLength(static_cast<uint32_t>(RecordType), static_cast<uint32_t>(id), WriteOperation);
    // The length field is one byte: its low byte is also what is copied.
    const auto length = static_cast<uint8_t>(std::min<int64_t>(defined, e->FileData().Size()) & 0xFF);
    PutEntry(*MS, static_cast<uint32_t>(id), e->FileData().Memory(), length);
    any = true;
  }
  MS->SetPosition(0);
  return any;
}

HRESULT TNXWQ1550RecordTypeParserV1::PrepareReadData(TRecordTypeGroupList* RTGList,
                                                     panel::TSRecordTypeList* RTL) const {
  if (!RTGList || !RTL) return E_FAIL;
  bool added = false;
  for (const auto& rt : RTGList->List()) {
    const int32_t type = rt->RecordType;
    if (type < 0 || CategoryOf(type) != 1) continue;
    panel::TSRecordType* entry = RTL->GetRecordType(type);
    // Set before the records are checked, so a type without a record in range is still marked for
    // reading, though it does not make the call succeed.
    entry->Operation = TSOperation::opRead;
    // This shortens the caller's own group list, not a copy: records above 2 of this type are gone
    // after the call.
    if (type == kIPReceiverRecordType && !Compatible(1, 3)) DeleteRecordsAbove(*rt, 2);
    const int32_t highest = HighestItemOf(type);
    for (const auto& rec : rt->List())
      if (rec->RecordNo >= 1 && rec->RecordNo <= highest && ListRecordRead(*entry, *rec)) added = true;
  }
  return added ? 0 : E_FAIL;
}

HRESULT TNXWQ1550RecordTypeParserV1::PrepareWriteData(TSite*, TRecordTypeGroupList* RTGList,
                                                      panel::TSRecordTypeList* RTL, bool OnlyChanges) const {
  if (!RTGList || !RTL) return E_FAIL;
  bool taken = false;
  for (const auto& rt : RTGList->List()) {
    const int32_t type = rt->RecordType;
    // The sign and range tests come first, so the lookup never sees a negative type converted to a
    // huge unsigned one.
    if (type < 0 || type >= kWirelessSoftwareBase || WriteModeOf(type) != 2) continue;
    // For a changes-only write the type is not marked here, because it may turn out to have no
    // changed group.
    if (!OnlyChanges) RTL->GetRecordType(type)->Operation = TSOperation::opWrite;
    // Empties the caller's list for this type, so the loops below find nothing to write for it.
    if (type == kIPReceiverRecordType && !Compatible(1, 3)) rt->Clear();
    const int32_t highest = GetHighestWriteItemNo(type);
    for (const auto& rec : rt->List()) {
      if (rec->RecordNo < 1 || rec->RecordNo > highest) continue;
      for (const auto& group : rec->List()) {
        const int32_t id = group->GroupID;
        if (id < 0 || id >= kWirelessSoftwareBase) continue;
        const bool different = group->EepromData()->EepromAreDifferent;
        // One changed group is enough for success; with OnlyChanges and no differences the method
        // returns E_FAIL.
        if (OnlyChanges && !different) continue;
        ListGroupWrite(*RTL, type, rec->RecordNo, id, different);
        taken = true;
      }
    }
  }
  return taken ? 0 : E_FAIL;
}

// Schedules a reread of the writable types whose counter on the panel differs from the file's.
// Finding no difference is still success; E_FAIL means a missing list or a missing group 0.
HRESULT TNXWQ1550RecordTypeParserV1::PrepareReadDataFromChangedBlockCounter(TDataStreamList* DSL,
                                                                            panel::TSRecordTypeList* RTL) const {
  if (!DSL || !RTL) return E_FAIL;
  TDataStream* global = DSL->GetDataStream(0);
  if (!global) return E_FAIL;
  const TDSMemoryStream& file = global->EepromData()->FileData();
  const TDSMemoryStream& device = global->EepromData()->DeviceData();
  const int64_t common = std::min(file.Size(), device.Size());
  for (int64_t i = 0; i < common; ++i) {
    // Counters are stored from type 1 on, so a difference at byte 4 concerns type 5.
    const auto type = static_cast<int32_t>(i + 1);
    if (file.Memory()[i] == device.Memory()[i] || WriteModeOf(type) != 2) continue;
    panel::TSRecordType* entry = RTL->GetRecordType(type);
    entry->Operation = TSOperation::opReadChangedBlockCounter;
    // Same limit as in PrepareReadData, but nothing is deleted here because the record numbers are
    // generated.
    const int32_t highest = (type == kIPReceiverRecordType && !Compatible(1, 3)) ? 2 : HighestItemOf(type);
    for (int32_t n = 1; n <= highest; ++n) entry->GetRecordNo(n)->Operation = TSOperation::opReadChangedBlockCounter;
  }
  return 0;
}

// Accepts the panel's counter for one type as the file's, so that type no longer shows as changed.
// Other types keep their difference. The result is false only when group 0 is not found; a type
// outside the image changes nothing and still returns true.
bool TNXWQ1550RecordTypeParserV1::UpdateBlockCounters(TRecordTypeGroupList* RTGList, int32_t RecordType) const {
  TDataStreamList* counters = FindRecord(RTGList, kBlockCounterRecordType, kBlockCounterRecordNo);
  TDataStream* global = counters ? counters->GetDataStream(0) : nullptr;
  if (!global) return false;
  TDSMemoryStream& file = global->EepromData()->FileData();
  const TDSMemoryStream& device = global->EepromData()->DeviceData();
  const int64_t index = static_cast<int64_t>(RecordType) - 1;
  if (file.Size() > 0 && device.Size() >= file.Size() && index >= 0 && index < file.Size())
    file.Memory()[index] = device.Memory()[index];
  return true;
}

// Our own write moves the panel's counter, so the new value goes into both images; otherwise the
// next comparison would report the type as changed. The record is marked written even when group 0
// is absent.
bool TNXWQ1550RecordTypeParserV1::UpdateFromWriteRecordGroupIDDataAndBlockCountersToStream(
    TSite* Site, uint32_t, TDataStreamList* DSL, int32_t RecordType, int32_t RecordNo, uint8_t BlockCounterLevel1,
    uint8_t) const {
  if (!DSL) return false;
  if (TDataStream* global = DSL->GetDataStream(0)) {
    TDSMemoryStream& file = global->EepromData()->FileData();
    TDSMemoryStream& device = global->EepromData()->DeviceData();
    const int64_t index = static_cast<int64_t>(RecordType) - 1;
    if (file.Size() > 0 && file.Size() == device.Size() && index >= 0 && index < file.Size()) {
      file.Memory()[index] = BlockCounterLevel1;
      device.Memory()[index] = BlockCounterLevel1;
    }
    RecomputeDifferent(*global);
  }
  MarkRecordWritten(Site, RecordType, RecordNo);
  return true;
}

// Merges range by range, so an edit in one sub-group does not block panel data for the others.
// With two sub-groups and an edit in the second, the first takes the device bytes, the second
// keeps the file's, and the result is false. Without sub-group information it also returns false,
// so callers check for that first.
bool TNXWQ1550RecordTypeParserV1::MergeSubGroups(int32_t RecordType, TDataStream& Group) {
  panel::TSubGIDInfoArray info;
  if (!panel::GetWQ1550SubGroupInfo(static_cast<uint32_t>(RecordType), static_cast<uint32_t>(Group.GroupID), info))
    return false;
  panel::TEepromData* e = Group.EepromData();
  bool all = true;
  for (uint16_t descriptor : info) {
    uint32_t offset = 0, length = 0;
    panel::SplitWQ1550SubGroupInfo(descriptor, offset, length);
    // File bytes equal to the snapshot were not edited locally, so the panel's may replace them.
    // The snapshot follows, so that a later merge does not mistake the new bytes for an edit.
    if (ImagesEqualWithin(e->FileData(), e->TempFileData(), offset, length)) {
      CopyBytes(e->FileData(), e->DeviceData(), offset, length);
      CopyBytes(e->TempFileData(), e->DeviceData(), offset, length);
    } else {
      all = false;
    }
  }
  return all;
}

void TNXWQ1550RecordTypeParserV1::RecomputeRecordDifferent(TDataStreamList& DSL) const {
  panel::TRecordTypeList* owner = DSL.Owner();
  if (!owner || CategoryOf(owner->RecordType) != 1) return;
  // The second argument is whether the record can be written at all; for types 30 to 37 it is
  // always false, as their highest write number is 0.
  RecomputeRecordFlags(DSL, DSL.RecordNo >= 1 && DSL.RecordNo <= GetHighestWriteItemNo(owner->RecordType),
                       [](int32_t) { return true; });
}

// Applies a reply in one of three ways: a sub-group confirmation, a block counter read recognised
// by its job ID, or an ordinary read merged against the snapshot. Returns false when a parameter
// is null or the reply has no entries.
bool TNXWQ1550RecordTypeParserV1::UpdateFromReadRecordGroupIDAndDataFromStream(TSite* Site, uint32_t JobID,
                                                                               TDataStreamList* DSL,
                                                                               TDSMemoryStream* MS,
                                                                               int32_t Tag) const {
  if (!Site || !DSL || !MS) return false;
  TPanelInfo* info = Site->PanelInfo();
  const int32_t recordType = DSL->Owner() ? DSL->Owner()->RecordType : -1;
  const bool counterRead = info && JobID == info->ChangedBlockCounterJobID;
  bool taken = false;
  for (const TGroupEntry& entry : ReplyEntries(*MS)) {
    TDataStream* group = GroupOrCreate(*DSL, entry.GroupID, entry.Length);
    panel::TEepromData* e = group->EepromData();
    taken = true;
    panel::TSubGIDInfoArray subGroups;
    const bool hasSubGroups = panel::GetWQ1550SubGroupInfo(static_cast<uint32_t>(recordType), entry.GroupID, subGroups);
    if (Tag == kSubGroupConfirmationTag) {
      // The panel confirmed one sub-group: what it holds is already in the device image.
      const int32_t wanted = ConfirmedSubGroupOffset(recordType);
      if (wanted >= 0) {
        for (uint16_t descriptor : subGroups) {
          uint32_t offset = 0, length = 0;
          panel::SplitWQ1550SubGroupInfo(descriptor, offset, length);
          // For type 5 the wanted offset is 25, so only the descriptor starting there is copied;
          // edits in other sub-groups stay.
          if (static_cast<int32_t>(offset) != wanted) continue;
          CopyBytes(e->FileData(), e->DeviceData(), offset, length);
          CopyBytes(e->TempFileData(), e->DeviceData(), offset, length);
          break;
        }
      }
      // For a group with sub-groups, a confirmation ends with its first entry; later entries are
      // not looked at.
      if (hasSubGroups) break;
      continue;
    }
    // Has to precede the comparisons below, which take DeviceData as the panel's new state and
    // TempFileData as the state before the read.
    WriteAtStart(e->DeviceData(), entry.Data, entry.Length);
    if (counterRead) {
      // Limits the copy to the defined counter length, so surplus bytes in the reply do not reach
      // the file image or the snapshot.
      const size_t n = std::min<size_t>(
          entry.Length, panel::GetWQ1550GroupIDLength(kBlockCounterRecordType, entry.GroupID, false));
      // With other tags the file keeps its old counters, which leaves the difference for
      // PrepareReadDataFromChangedBlockCounter to find.
      if (Tag == 1) WriteAtStart(e->FileData(), entry.Data, n);
      WriteAtStart(e->TempFileData(), entry.Data, n);
      if (TDataStream* global = DSL->GetDataStream(0)) {
        panel::TEepromData* g = global->EepromData();
        if (recordType >= 0 && recordType < g->DeviceData().Size()) {
          if (g->TempFileData().Size() <= recordType) ResizeImage(g->TempFileData(), recordType + 1);
          g->TempFileData().Memory()[recordType] = g->DeviceData().Memory()[recordType];
        }
      }
      continue;
    }
    auto takePanel = [&] {
      WriteAtStart(e->FileData(), entry.Data, entry.Length);
      WriteAtStart(e->TempFileData(), entry.Data, entry.Length);
      e->EepromAreDifferent = false;
    };
    // A group with sub-groups stays different as long as at least one of them holds a local edit.
    auto merge = [&] {
      if (hasSubGroups) e->EepromAreDifferent = !MergeSubGroups(recordType, *group);
      else e->EepromAreDifferent = false;
    };
    // No local edit since the snapshot, so the panel wins: file 10, snapshot 10 and reply 12 leave
    // 12 in all three images.
    if (ImagesEqual(e->FileData(), e->TempFileData())) {
      takePanel();
    } else if (ImagesEqual(e->DeviceData(), e->TempFileData())) {
      if (ImagesEqual(e->FileData(), e->DeviceData()) || hasSubGroups) merge();
      else takePanel();
    } else {
      merge();
    }
  }
  // The record's flags depend on all its groups, so they are recomputed once after the loop;
  // counter reads leave them alone.
  if (taken && !counterRead) RecomputeRecordDifferent(*DSL);
  MS->SetPosition(0);
  return taken;
}

bool TNXWQ1550RecordTypeParserV1::UpdateFromWriteRecordGroupIDAndDataToStream(TSite* Site, uint32_t,
                                                                              int32_t RecordType,
                                                                              TDataStreamList* DSL,
                                                                              TDSMemoryStream* MS) const {
  if (!DSL || !MS) return false;
  bool any = false;
  for (const TGroupEntry& entry : WrittenEntries(*MS)) {
    TDataStream* group = DSL->GetDataStream(entry.GroupID);
    // Unlike a read, a write does not create groups; entries for unknown IDs are passed over.
    if (!group) continue;
    panel::TEepromData* e = group->EepromData();
    // Keeps the previous device image as the snapshot, so it must run before the next line
    // overwrites that image.
    if (e->DeviceData().Size() >= entry.Length) CopyImage(e->TempFileData(), e->DeviceData());
    WriteAtStart(e->DeviceData(), entry.Data, entry.Length);
    // Group 0 of the block counter record is left out, so the file's counters stay as they were
    // and can still be compared with the panel's.
    if (!(RecordType == kBlockCounterRecordType && entry.GroupID == 0)) CopyImage(e->FileData(), e->DeviceData());
    RecomputeDifferent(*group);
    any = true;
  }
  // A record whose groups now agree with the panel is no longer different, nor is its
  // record type once none of its records is.
  if (any) RecomputeRecordDifferent(*DSL);
  // Reached even when no entry matched a group; only the return value tells the caller that
  // nothing was applied.
  MarkRecordWritten(Site, RecordType, DSL->RecordNo);
  MS->SetPosition(0);
  return any;
}

}  // namespace comm
