/*
 * Keeps a panel's data as record types holding records holding groups, where a group can carry
 * file, temp-file and device images plus extra bytes. Reads and writes name a record type, record
 * and group; the record type is loaded through the owner's handler on first use, and missing
 * records are made on the way. Ordinary writes by number refresh the difference flags from group
 * up to record type and then tell the owner. A TRecordHold lets a run of calls on one record skip
 * repeated searches. The free functions at the end add table lengths and a fallback to the default
 * image, and the save thread feeds items to an executor one by one.
 */
#include "panel/data_stream_manager.h"

#include "foundation/errors.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace panel {

namespace {

// The group's extra item when it has one; never creates it.
const TExtraData* FindExtra(const TDataStream& group) {
  for (const auto& item : group.List())
    if (item->ItemType() == TItemDataType::idtExtra) return static_cast<const TExtraData*>(item.get());
  return nullptr;
}

constexpr uint32_t kPanelIdLimit = TDataStreamManager::kPanelIdLimit;

// Ids come in unsigned but are stored signed, so a value from 2^31 up turns negative: 0xFFFFFFFF
// is stored as -1. Both sides of each id compare must go through this conversion to match.
int32_t I32(uint32_t value) { return static_cast<int32_t>(value); }

// A record type differs when the record just looked at, or any other of its records, does.
void SetRecordTypeDifferent(TRecordTypeList& rt, const TDataStreamList& rec) {
  // The record's own flag is tested first, so the walk over the other records is skipped when it
  // is already set.
  rt.Different = rec.Different || rt.AnyRecordDifferent();
}

}  // namespace

// The record owns the new group. The raw pointer is taken before the move because the unique_ptr
// is empty afterwards, and it is good only as long as the group stays in the record.
TDataStream* FindOrCreateGroup(TDataStreamList& record, uint32_t GroupID) {
  if (TDataStream* group = record.GetDataStream(I32(GroupID))) return group;
  auto group = std::make_unique<TDataStream>();
  group->GroupID = I32(GroupID);
  TDataStream* raw = group.get();
  record.Add(std::move(group));
  return raw;
}

// ---------------------------------------------------------------------------------------
// Loading

TRecordTypeList* TDataStreamManager::LoadedRecordType(uint32_t RecordType) const {
  // The record type is looked at only while the image was not reshaped: then it is alive, and
  // none before it took its number (an appended one is given a number not held yet).
  if (FLastType && FLastTypeReshapes == FRTGList.Reshapes() && FLastType->RecordType == I32(RecordType))
    return FLastType;
  for (const auto& rt : FRTGList.List())
    if (rt->RecordType == I32(RecordType)) {
      FLastType = rt.get();
      FLastTypeReshapes = FRTGList.Reshapes();
      return FLastType;
    }
  return nullptr;
}

// The record type is put into the list before the handler is asked, so the handler is asked once
// per record type: when it reports failure, the empty record type stays and later calls find it in
// the list.
TRecordTypeList* TDataStreamManager::LoadRecordType(uint32_t RecordType) {
  if (TRecordTypeList* rt = LoadedRecordType(RecordType)) return rt;
  bool isNew = false;
  TRecordTypeList* rt = FRTGList.GetRecordTypeList(I32(RecordType), isNew);
  if (!OnLoadRecordType) return rt;
  TDSMemoryStream ms;
  bool ok = false;
  OnLoadRecordType(FOwner, ms, RecordType, ok);
  if (!ok) return rt;
  // The handler's writing leaves the position at the end of its bytes; without the rewind the load
  // would find nothing to read.
  ms.SetPosition(0);
  try {
    rt->LoadFromStream(ms);
  } catch (...) {
    // The record type stays as far as it was read, under the number it was asked for.
    rt->RecordType = I32(RecordType);
    throw;
  }
  // The stream's own content may have set another number. Without putting back the one asked for,
  // the next LoadedRecordType would miss this record type and load it again.
  rt->RecordType = I32(RecordType);
  return rt;
}

// Gives the record and its record type, loading or making either when missing, so the result can
// be used without a null check. A search made for the held record is remembered in the hold for
// the next call.
TDataStreamList* TDataStreamManager::RecordOf(uint32_t RecordType, uint32_t RecordNo, TRecordTypeList*& Type) {
  const bool held = FHeld.Active && FHeld.RecordType == RecordType && FHeld.RecordNo == RecordNo;
  // The record type is looked at only while the image was not reshaped: then it is alive;
  // and the record only while its record type was not either.
  if (held && FHeld.Record && HeldRecordCurrent()) {
    Type = FHeld.Type;
    return FHeld.Record;
  }
  bool isNew = false;
  Type = LoadRecordType(RecordType);
  TDataStreamList* record = Type->GetDataStreamList(I32(RecordNo), isNew);
  // The reshape counts are taken after the load and the search, as both may add to the lists.
  // Taken before, they would already be outdated and the shortcut above would not be used.
  if (held) {
    FHeld.Type = Type;
    FHeld.Record = record;
    FHeld.TypesReshapes = FRTGList.Reshapes();
    FHeld.RecordsReshapes = Type->Reshapes();
  }
  return record;
}

// Fills a new hold from what is already in memory only: it loads no record type and makes no
// record, so taking a hold leaves the image as it was. When nothing is found, the hold's Record
// stays unset and RecordOf does the full search later.
void TDataStreamManager::NoteHeldRecord() {
  TRecordTypeList* type = LoadedRecordType(FHeld.RecordType);
  if (!type) return;
  // GetDataStreamList's first look: the records numbered from 0 or 1 without gaps sit there.
  const int32_t recordNo = I32(FHeld.RecordNo);
  const int64_t count = type->Count();
  // Record 5 sits at index 4 when numbering starts at 1 and at index 5 when it starts at 0; the
  // window of three indexes from 3 to 5 covers both. The 64-bit arithmetic keeps a very negative
  // number from overflowing before it is raised to 0.
  const int64_t start = std::max<int64_t>(int64_t{recordNo} - 2, 0);
  for (int64_t i = start; i < count && i < start + 3; ++i) {
    TDataStreamList* record = type->Items(static_cast<int32_t>(i));
    if (record->RecordNo != recordNo) continue;
    FHeld.Type = type;
    FHeld.Record = record;
    FHeld.TypesReshapes = FRTGList.Reshapes();
    FHeld.RecordsReshapes = type->Reshapes();
    return;
  }
}

// Outside a matching hold the tables are asked on each call. Inside one, the answer is kept in
// FHeldTracking and asked again only when it is no longer current.
TRecordTypeTracking TDataStreamManager::TrackingOf(uint32_t RecordType, uint32_t RecordNo) {
  if (!FHeld.Active || FHeld.RecordType != RecordType || FHeld.RecordNo != RecordNo)
    return GetRecordTypeTracking(ProductId, RecordType);
  // A writer of a record writes a dozen groups of it, and a writer of a list its records one
  // after another: the tables are asked once for all.
  if (!HeldTrackingCurrent(RecordType)) {
    // The record type, product and user count are noted beside the answer because the tables'
    // answer belongs to just that combination.
    FHeldTracking.Tracking = GetRecordTypeTracking(ProductId, RecordType);
    FHeldTracking.RecordType = RecordType;
    FHeldTracking.ProductId = ProductId;
    FHeldTracking.UserCount = YClassUserCount();
    FHeldTracking.Known = true;
  }
  return FHeldTracking.Tracking;
}

// Marks one record as held for the lifetime of this object. A hold on a different record saves the
// current one in FOuter and puts it back on destruction, so nested holds must end in the reverse
// order of their making. With a null manager the hold does nothing.
TDataStreamManager::TRecordHold::TRecordHold(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo)
    : FDSMan(DSMan) {
  if (!FDSMan) return;
  const THeldRecord& held = FDSMan->FHeld;
  // A writer of one group holds its record for its read and write, often inside the hold of
  // a whole item on the same record: that one stays, with the record it found.
  if (held.Active && held.RecordType == RecordType && held.RecordNo == RecordNo) {
    // With FDSMan cleared the destructor restores nothing, and the outer hold goes on untouched
    // when this inner one ends.
    FDSMan = nullptr;
    return;
  }
  // The name held refers to the manager's FHeld itself, so it has to be copied before FHeld is
  // overwritten below.
  FOuter = held;
  THeldRecord fresh;
  fresh.Active = true;
  fresh.RecordType = RecordType;
  fresh.RecordNo = RecordNo;
  FDSMan->FHeld = fresh;
  FDSMan->NoteHeldRecord();
}

TDataStreamManager::TRecordHold::~TRecordHold() {
  // The outer hold's record is taken again only as RecordOf checks it: this one's work may
  // have reshaped the image.
  if (FDSMan) FDSMan->FHeld = FOuter;
}

// Loads the default image on first need. A handler that fails leaves the list empty and is asked
// again next time, but as soon as any record type is in the list, even one made by a lookup, no
// load happens any more.
void TDataStreamManager::LoadDefaults() {
  if (FRTGDefaultList.Count() != 0 || !OnGetRecordsDefault) return;
  TDSMemoryStream ms;
  bool ok = false;
  OnGetRecordsDefault(FOwner, ms, ok);
  if (!ok) return;
  ms.SetPosition(0);
  FRTGDefaultList.LoadFromStream(ms);
}

// ---------------------------------------------------------------------------------------
// Reading

namespace {

constexpr auto ImageOf = &TDataStreamManager::ImageOf;

// The image's bytes into DA, as GetFileEeprom and its kin give them (an empty image leaves DA
// as it was), in the room DA already has.
void CopyImage(const TEepromData& e, TDataType DataType, bool UseFileEeprom, TDynArray& DA) {
  const TDSMemoryStream* image = ImageOf(e, DataType, UseFileEeprom);
  if (image && image->Size() > 0) DA.assign(image->Memory(), image->Memory() + image->Size());
}

// Reads a group into DA, or makes it when missing. E_FAIL means the group was just made, with its
// three images sized to DALength using the default byte; the next read of it gives S_OK. Found
// stays null for a group made here, which RetrieveLabelGroup relies on.
int32_t ReadOrCreate(TDataStreamList& rec, uint32_t GroupID, TDynArray& DA, uint32_t DALength,
                     uint8_t DefaultByteValue, TDataType DataType, bool UseFileEeprom, TDataStream** Found = nullptr) {
  int32_t result;
  TDataStream* group = rec.GetDataStream(I32(GroupID));
  if (Found) *Found = group;
  if (group) {
    CopyImage(*group->EepromData(), DataType, UseFileEeprom, DA);
    result = S_OK;
  } else {
    TEepromData* e = FindOrCreateGroup(rec, GroupID)->EepromData();
    e->SetFileEepromSize(DALength, DefaultByteValue);
    e->SetDeviceEepromSize(DALength, DefaultByteValue);
    e->SetTempFileEepromSize(DALength, DefaultByteValue);
    result = E_FAIL;
  }
  // DA leaves with exactly DALength bytes in both cases. An image of 41 42 43 read with DALength 5
  // gives 41 42 43 00 00, and with DALength 2 gives 41 42. For a group just made, DA is only
  // resized; the default byte went into the images alone.
  DA.resize(DALength, 0);
  return result;
}

}  // namespace

int32_t TDataStreamManager::GetRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, TDynArray& DA,
                                      uint32_t DALength, uint8_t DefaultByteValue, TDataType DataType,
                                      TDataStream** Found) {
  // Goes through RecordOf, so reads of the held record reuse what the hold found.
  TRecordTypeList* rt = nullptr;
  TDataStreamList* rec = RecordOf(RecordType, RecordNo, rt);
  return ReadOrCreate(*rec, GroupID, DA, DALength, DefaultByteValue, DataType, UseFileEeprom, Found);
}

// Gives a window onto the image's own bytes instead of a copy, so it is good only until that image
// is next written or dropped. It makes no group, though a missing record type or record is still
// made by RecordOf.
bool TDataStreamManager::ViewRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t DALength,
                                    TDataType DataType, std::span<const uint8_t>& View, TDataStream** Group) {
  TRecordTypeList* rt = nullptr;
  TDataStream* group = RecordOf(RecordType, RecordNo, rt)->GetDataStream(I32(GroupID));
  if (!group) return false;
  const TDSMemoryStream* image = ImageOf(*group->EepromData(), DataType, UseFileEeprom);
  // A shorter image cannot be shown as DALength bytes without the zeros GetRecord would add: 6
  // bytes with DALength 8 gives false and the caller has to copy, while 16 bytes gives a view of
  // the first 8.
  if (!image || image->Size() < static_cast<int64_t>(DALength) || DALength == 0) return false;
  View = std::span<const uint8_t>(image->Memory(), DALength);
  if (Group) *Group = group;
  return true;
}

// A hold names its record by number only, so this search by Guid goes straight to the record
// type's list.
int32_t TDataStreamManager::GetRecord(uint32_t RecordType, const platform::Guid& Guid, uint32_t RecordNo,
                                      uint32_t GroupID, TDynArray& DA, uint32_t DALength, uint8_t DefaultByteValue,
                                      TDataType DataType) {
  bool isNew = false;
  TDataStreamList* rec = LoadRecordType(RecordType)->GetDataStreamList(Guid, I32(RecordNo), isNew);
  return ReadOrCreate(*rec, GroupID, DA, DALength, DefaultByteValue, DataType, UseFileEeprom);
}

// Appends the group's extra bytes to Stream at its current position. A missing group, a missing
// extra item and empty data all give E_FAIL with nothing written, and none of the three is made
// here.
int32_t TDataStreamManager::GetRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                      foundation::TStream* Stream) {
  if (!Stream) return E_FAIL;
  bool isNew = false;
  TDataStreamList* rec = LoadRecordType(RecordType)->GetDataStreamList(I32(RecordNo), isNew);
  rec->ItemTypeToSave.Include(TItemDataType::idtExtra);
  TDataStream* group = rec->GetDataStream(I32(GroupID));
  if (!group) return E_FAIL;
  const TExtraData* extra = FindExtra(*group);
  if (!extra || extra->DataIsEmpty()) return E_FAIL;
  Stream->Write(extra->Data().Memory(), extra->Data().Size());
  return S_OK;
}

// Reads a group as a yes or no value: S_OK for a single byte 1, S_FALSE for a single byte 0,
// E_FAIL for another value or size. S_FALSE is not negative, so a caller must compare with S_OK
// instead of testing the sign. A missing group is made by asking.
int32_t TDataStreamManager::GetRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID) {
  bool isNew = false;
  TDataStreamList* rec = LoadRecordType(RecordType)->GetDataStreamList(I32(RecordNo), isNew);
  TEepromData* e = FindOrCreateGroup(*rec, GroupID)->EepromData();
  // The same choice by InternalDataType as in the SetRecord that takes a bool, so a value is read
  // from the image it was written to.
  const TDSMemoryStream& image = InternalDataType == TDataType::dtDevice ? e->DeviceData() : e->FileData();
  if (image.Size() != 1) return E_FAIL;
  switch (image.Memory()[0]) {
    case 1: return S_OK;
    case 0: return S_FALSE;
    default: return E_FAIL;
  }
}

TDataStreamList* TDataStreamManager::GetRecordDSL(uint32_t RecordType, uint32_t RecordNo) {
  bool isNew = false;
  return LoadRecordType(RecordType)->GetDataStreamList(I32(RecordNo), isNew);
}

// The search can still load the record type, or make it empty when there is nothing to load.
TDataStreamList* TDataStreamManager::FindRecordDSL(uint32_t RecordType, uint32_t RecordNo) {
  return LoadRecordType(RecordType)->FindDataStreamList(I32(RecordNo));
}

// ---------------------------------------------------------------------------------------
// Writing

void TDataStreamManager::RecomputeRecordFlags(TRecordTypeList& rt, TDataStreamList& rec,
                                              const TRecordTypeTracking& Tracking, uint32_t RecordType,
                                              uint32_t RecordNo) {
  // The flag starts cleared, so a record whose last difference has just gone ends as not
  // different. A record numbered outside lowest to highest ends so too, whatever its groups say.
  rec.Different = false;
  // Both bounds are widened to 64 bits so that an unsigned record number is compared by value: as
  // signed 32-bit numbers, a record number from 2^31 up would fall below the range.
  const int64_t lowest = Tracking.lowest;
  const int64_t highest = Tracking.highest;
  if (static_cast<int64_t>(RecordNo) >= lowest && static_cast<int64_t>(RecordNo) <= highest) {
    for (const auto& group : rec.List()) {
      // The tracking table is asked only for group ids from 0 up to the limit, so ids outside it
      // have no say in the record's flag.
      if (group->GroupID < 0 || static_cast<uint32_t>(group->GroupID) >= kPanelIdLimit) continue;
      // A group whose images agree cannot make the record differ: the tracking table is asked
      // only for one that differs, or for one without images (a tracked group gets its
      // EEPROM item here, as every tracked group looked at does).
      const TEepromData* eeprom = group->FindEepromData();
      if (eeprom && !eeprom->EepromAreDifferent) continue;
      if (!IsGroupIDTracked(Tracking.family, RecordType, RecordNo, static_cast<uint32_t>(group->GroupID))) continue;
      if (group->EepromData()->EepromAreDifferent) {
        rec.Different = true;
        break;
      }
    }
  }
  // Runs also for a record outside the range: its flag may just have been cleared, and the record
  // type's must follow.
  SetRecordTypeDifferent(rt, rec);
}

// The main write by number: stores DA in the images DataType names, compares the group's images,
// then carries the result up to the record, the record type and Changed. A missing record type,
// record or group is made on the way.
int32_t TDataStreamManager::SetRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, const TDynArray& DA,
                                      TDataType DataType) {
  // The refusal comes before any search, so a write turned away neither loads a record type nor
  // makes a record or group.
  if (WritesHeld) return E_FAIL;
  // A writer of a held record's fields writes its groups one after another: the record, its
  // record type and the family's tracking come straight from the hold while RecordOf and
  // TrackingOf would give them from it (the tracking as a held write last asked it).
  const bool held = FHeld.Active && FHeld.RecordType == RecordType && FHeld.RecordNo == RecordNo;
  TRecordTypeList* rt = nullptr;
  TDataStreamList* rec = RecordOfHeld(held, RecordType, RecordNo, rt);
  TDataStream* group = FindOrCreateGroup(*rec, GroupID);
  TEepromData* e = group->EepromData();
  switch (DataType) {
    case TDataType::dtFile:
      if (UseFileEeprom)
        e->SetFileEeprom(DA);
      else
        e->SetTempFileEeprom(DA);
      break;
    // dtDevice fills both images, so they agree and the flag is simply cleared below. dtDeviceOnly
    // leaves the file image alone, which is why that case needs the compare.
    case TDataType::dtDevice:
      e->SetDeviceEeprom(DA);
      e->SetFileEeprom(DA);
      break;
    case TDataType::dtDeviceOnly:
      e->SetDeviceEeprom(DA);
      break;
    case TDataType::dtFileAndDevice:
      e->EepromAreDifferent = false;
      e->SetFileEeprom(DA);
      e->SetDeviceEeprom(DA);
      break;
  }
  // The family's tables are asked once for the whole write.
  const TRecordTypeTracking tracking =
      held && HeldTrackingCurrent(RecordType) ? FHeldTracking.Tracking : TrackingOf(RecordType, RecordNo);
  // The flag is settled after the images are written, since the compare reads them. An untracked
  // group counts as not different even when its bytes disagree.
  if (DataType == TDataType::dtDevice) {
    e->EepromAreDifferent = false;
  } else if (IsGroupIDTracked(tracking.family, RecordType, RecordNo, GroupID)) {
    // Asking for the mask gives the group an address-range item with mask 0: whole bytes
    // compare.
    const uint8_t mask = group->AddressRangeBitsUsed();
    // The file image is compared with the device image even when the bytes went to the temp image,
    // so such a write does not by itself change the outcome.
    e->EepromAreDifferent = !TEepromData::EepromsAreEqual(&e->FileData(), &e->DeviceData(), mask);
  } else {
    e->EepromAreDifferent = false;
  }
  // For an untracked record type the record's and record type's flags stay as they were; only the
  // group's own flag was set.
  if (tracking.tracked) RecomputeRecordFlags(*rt, *rec, tracking, RecordType, RecordNo);
  // Changed follows the whole record type, so it can be true after a write whose own group agrees.
  // The owner is told after each write that leaves it true, not just at the first.
  Changed = rt->Different;
  if (Changed && OnDataDifferent) OnDataDifferent(FOwner);
  return S_OK;
}

// Stores the bytes under a Guid and number and nothing more: the difference flags and Changed stay
// as they were, and the owner is not told.
int32_t TDataStreamManager::SetRecord(uint32_t RecordType, const platform::Guid& Guid, uint32_t RecordNo,
                                      uint32_t GroupID, const TDynArray& DA, TDataType DataType) {
  if (WritesHeld) return E_FAIL;
  bool isNew = false;
  TRecordTypeList* rt = LoadRecordType(RecordType);
  TDataStreamList* rec = rt->GetDataStreamList(Guid, I32(RecordNo), isNew);
  TEepromData* e = FindOrCreateGroup(*rec, GroupID)->EepromData();
  switch (DataType) {
    case TDataType::dtFile:
      if (UseFileEeprom)
        e->SetFileEeprom(DA);
      else
        e->SetTempFileEeprom(DA);
      break;
    case TDataType::dtDevice:
    case TDataType::dtFileAndDevice:
      e->SetDeviceEeprom(DA);
      e->SetFileEeprom(DA);
      break;
    case TDataType::dtDeviceOnly:
      e->SetDeviceEeprom(DA);
      break;
  }
  return S_OK;
}

// Sets the file image from FA and the device image from DA in one call. Unlike the other writes by
// number, it does not make a missing group but returns E_FAIL. The flags are cleared without
// comparing FA with DA.
int32_t TDataStreamManager::SetRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, const TDynArray& FA,
                                      const TDynArray& DA) {
  if (WritesHeld) return E_FAIL;
  bool isNew = false;
  TRecordTypeList* rt = LoadRecordType(RecordType);
  TDataStreamList* rec = rt->GetDataStreamList(I32(RecordNo), isNew);
  TDataStream* group = rec->GetDataStream(I32(GroupID));
  if (!group) return E_FAIL;
  TEepromData* e = group->EepromData();
  e->SetFileEeprom(FA);
  e->SetDeviceEeprom(DA);
  e->EepromAreDifferent = false;
  rec->Different = false;
  rt->Different = false;
  Changed = false;
  return S_OK;
}

// Loads the group's extra item from Stream, making the group when it is missing. The EEPROM images
// and the difference flags are not touched.
int32_t TDataStreamManager::SetRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                      foundation::TStream* Stream) {
  if (WritesHeld) return E_FAIL;
  if (!Stream) return E_FAIL;
  bool isNew = false;
  TRecordTypeList* rt = LoadRecordType(RecordType);
  TDataStreamList* rec = rt->GetDataStreamList(I32(RecordNo), isNew);
  rec->ItemTypeToSave.Include(TItemDataType::idtExtra);
  FindOrCreateGroup(*rec, GroupID)->ExtraData()->Data().LoadFromStream(*Stream);
  return S_OK;
}

// The counterpart of the stream write for bytes already in memory. Equal content is left in place,
// which saves replacing each record's buffer when a list is stored back as it was.
int32_t TDataStreamManager::SetRecordExtraData(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                               std::span<const uint8_t> Bytes) {
  if (WritesHeld) return E_FAIL;
  bool isNew = false;
  TDataStreamList* rec = LoadRecordType(RecordType)->GetDataStreamList(I32(RecordNo), isNew);
  rec->ItemTypeToSave.Include(TItemDataType::idtExtra);
  TDataStream* group = rec->GetDataStream(I32(GroupID));
  // A group that is not there is added together with its extra item. In the test below, emptiness
  // is checked first because memcmp must not be given a null pointer; an empty span goes to
  // SetBytes, as a changed one does.
  TDSMemoryStream& data = (group ? group->ExtraData() : rec->AddExtraGroup(I32(GroupID)))->Data();
  // A list written back unchanged finds each record's bytes in place: only the position a
  // load leaves is set.
  if (!Bytes.empty() && data.Size() == static_cast<int64_t>(Bytes.size()) &&
      std::memcmp(data.Memory(), Bytes.data(), Bytes.size()) == 0)
    data.SetPosition(0);
  else
    data.SetBytes(Bytes.data(), Bytes.size());
  return S_OK;
}

// Stores the value as the single byte 1 or 0, the form the three-argument GetRecord reads back.
// The difference flags are not recomputed.
int32_t TDataStreamManager::SetRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, bool Value) {
  if (WritesHeld) return E_FAIL;
  bool isNew = false;
  TDataStreamList* rec = LoadRecordType(RecordType)->GetDataStreamList(I32(RecordNo), isNew);
  TEepromData* e = FindOrCreateGroup(*rec, GroupID)->EepromData();
  const TDynArray byte{static_cast<uint8_t>(Value ? 1 : 0)};
  if (InternalDataType == TDataType::dtDevice)
    e->SetDeviceEeprom(byte);
  else
    e->SetFileEeprom(byte);
  return S_OK;
}

// Loads the record type first, so the deletion applies to the stored records and not to a record
// type still waiting to be loaded. S_OK comes back whether or not the record was there.
int32_t TDataStreamManager::DeleteRecordNo(uint32_t RecordType, uint32_t RecordNo) {
  if (WritesHeld) return E_FAIL;
  LoadRecordType(RecordType)->DeleteDataStreamList(I32(RecordNo));
  return S_OK;
}

// ---------------------------------------------------------------------------------------
// Defaults

int32_t TDataStreamManager::GetRecordDefault(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                             TDynArray& DA, uint32_t DALength) {
  // The tables decide which record number's defaults apply to RecordNo, and the search below uses
  // that number.
  const uint32_t defaultNo = GetDefaultRecordNo(ProductId, RecordType, RecordNo);
  LoadDefaults();
  bool isNew = false;
  TRecordTypeList* rt = FRTGDefaultList.GetRecordTypeList(I32(RecordType), isNew);
  TDataStreamList* rec = rt->GetDataStreamList(I32(defaultNo), isNew);
  if (TDataStream* group = rec->GetDataStream(I32(GroupID))) {
    group->EepromData()->GetDeviceEeprom(DA);
    // DA is cut to DALength but not lengthened: a 6-byte default asked for with DALength 4 gives 4
    // bytes, and with DALength 8 it stays at 6. This differs from ReadOrCreate, which also fills
    // up.
    if (DA.size() > DALength) DA.resize(DALength);
    return S_OK;
  }
  // Even on failure DA is set up afresh with DALength, so bytes the caller left in it are not
  // taken for a default.
  InitDynArray(DA, DALength, 0);
  return E_FAIL;
}

// Copies a default's extra bytes to Stream. The record number is used as given here, without the
// mapping the read into a byte array does.
int32_t TDataStreamManager::GetRecordDefault(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                             foundation::TStream* Stream) {
  if (!Stream) return E_FAIL;
  LoadDefaults();
  TRecordTypeList* rt = nullptr;
  // The list is walked by hand because GetRecordTypeList would make a missing record type, and
  // asking for an absent default should not add one.
  for (const auto& candidate : FRTGDefaultList.List())
    if (candidate->RecordType == I32(RecordType)) {
      rt = candidate.get();
      break;
    }
  if (!rt) return E_FAIL;
  bool isNew = false;
  TDataStreamList* rec = rt->GetDataStreamList(I32(RecordNo), isNew);
  rec->ItemTypeToSave.Include(TItemDataType::idtExtra);
  TDataStream* group = rec->GetDataStream(I32(GroupID));
  if (!group) return E_FAIL;
  const TExtraData* extra = FindExtra(*group);
  if (!extra || extra->DataIsEmpty()) return E_FAIL;
  Stream->Write(extra->Data().Memory(), extra->Data().Size());
  return S_OK;
}

int32_t TDataStreamManager::SetRecordDefault(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                             const TDynArray& DA) {
  // Must come before the record type is made below: LoadDefaults loads only into an empty list, so
  // one made first would keep the stored defaults from being loaded.
  LoadDefaults();
  if (DA.empty()) return E_FAIL;
  bool isNew = false;
  TRecordTypeList* rt = FRTGDefaultList.GetRecordTypeList(I32(RecordType), isNew);
  TDataStreamList* rec = rt->GetDataStreamList(I32(RecordNo), isNew);
  // Defaults live in the device image of the default list, which is the image GetRecordDefault
  // reads.
  FindOrCreateGroup(*rec, GroupID)->EepromData()->SetDeviceEeprom(DA);
  return S_OK;
}

// ---------------------------------------------------------------------------------------
// Pseudo records

namespace {

// Unlike RecomputeRecordFlags this asks no tracking table: one differing group is enough, whatever
// its id. The callers work on whole-image records, whose group flags they have just set from a
// slice.
void RecomputeAfterSlice(TRecordTypeList& rt, TDataStreamList& rec) {
  rec.Different = false;
  for (const auto& group : rec.List())
    if (group->EepromData()->EepromAreDifferent) {
      rec.Different = true;
      break;
    }
  SetRecordTypeDifferent(rt, rec);
}

}  // namespace

int32_t TDataStreamManager::SetRecordDataBlockFromPseudoRecord(uint32_t RecordType, uint32_t RecordNo,
                                                               uint32_t GroupID, TDataStream* PseudoRecordDS,
                                                               std::span<const uint8_t> DA, TDataType DataType) {
  if (!PseudoRecordDS) return E_FAIL;
  // The view group's address range item says which bytes of the whole image it shows; the overload
  // below takes the same three values directly.
  const TAddressRange* range = PseudoRecordDS->AddressRange();
  return SetRecordDataBlockFromPseudoRecord(RecordType, RecordNo, GroupID, PseudoRecordDS,
                                            TPseudoRange{range->RangeStart, range->RangeEnd, range->BitsUsed}, DA,
                                            DataType);
}

int32_t TDataStreamManager::SetRecordDataBlockFromPseudoRecord(uint32_t RecordType, uint32_t RecordNo,
                                                               uint32_t GroupID, TDataStream* PseudoRecordDS,
                                                               const TPseudoRange& Range, std::span<const uint8_t> DA,
                                                               TDataType DataType) {
  // Copies a view group's bytes into their place in the whole-image group, compares just that
  // slice with the device image, and passes the result to the view group, the image group, its
  // record and its record type.
  if (!PseudoRecordDS) return E_FAIL;
  // Widened to 64 bits because End is inclusive and the length is end - start + 1: a range of 10
  // to 17 is 8 bytes, and the sum must not overflow at the top of the 32-bit range.
  const int64_t start = Range.Start;
  const int64_t end = Range.End;
  // A writer of a whole list holds the whole-image record: its record type, record and
  // tracking are then found once for the list's mirrors instead of at each.
  const bool held = FHeld.Active && FHeld.RecordType == RecordType && FHeld.RecordNo == RecordNo;
  TRecordTypeList* rt = nullptr;
  TDataStreamList* rec = RecordOfHeld(held, RecordType, RecordNo, rt);
  TDataStream* group = rec->GetDataStream(I32(GroupID));
  // Only a missing image group is a failure. The early returns further down give S_OK, because a
  // write to another image or to an untracked record type has nothing to mirror.
  if (!group) return E_FAIL;
  if (DataType != TDataType::dtFile || !UseFileEeprom) return S_OK;
  const bool tracked = held && HeldTrackingCurrent(RecordType)
                           ? FHeldTracking.Tracking.tracked
                       : held ? TrackingOf(RecordType, RecordNo).tracked
                              : IsRecordTypeTracked(ProductId, RecordType);
  if (!tracked) return S_OK;
  TEepromData* e = group->EepromData();
  // When the block write answers false, the flags, Changed and the owner are all left alone.
  if (!e->SetFileEepromBlock(start, DA, Range.BitsUsed)) return S_OK;
  const bool d = e->IsFileAndDeviceEepromBlockAreDifferent(start, end - start + 1, Range.BitsUsed);
  // A view group without an EEPROM item reads as not different: one is made only to be
  // marked different (most mirrors of an image without its device copy mark none).
  if (d)
    PseudoRecordDS->EepromData()->EepromAreDifferent = true;
  else if (TEepromData* pseudo = PseudoRecordDS->FindEepromData())
    pseudo->EepromAreDifferent = false;
  e->EepromAreDifferent = d;
  if (rec->Count() == 1 && rt->Count() == 1) {
    // The whole-image record alone in its record type, with this one group: the flags are the
    // group's (what RecomputeAfterSlice finds without its walks).
    rec->Different = d;
    rt->Different = d;
  } else {
    RecomputeAfterSlice(*rt, *rec);
  }
  // Set for each slice written, also one that agrees with the device. The owner is told only when
  // the record type ends as different.
  Changed = true;
  if (rt->Different && OnDataDifferent) OnDataDifferent(FOwner);
  return S_OK;
}

// Does for many view groups what IsPseudoRecordDS_EepromAreDifferent does for one, finding the
// image group once. The result says whether that group exists, not whether something differs; the
// answer for each view is the flag on its EEPROM item.
bool TDataStreamManager::ArePseudoRecordDSs_EepromDifferent(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                                            std::span<TDataStream* const> PseudoRecordDSs,
                                                            std::span<const TPseudoRange> NewRanges) {
  bool isNew = false;
  TRecordTypeList* rt = LoadRecordType(RecordType);
  TDataStreamList* rec = rt->GetDataStreamList(I32(RecordNo), isNew);
  TDataStream* group = rec->GetDataStream(I32(GroupID));
  if (!group) return false;
  TEepromData* e = group->EepromData();
  bool compared = false;
  bool last = false;
  // NewRanges belongs to the first view groups and the rest carry their own address range. With 5
  // groups and 3 ranges, groups 0 to 2 use NewRanges, and 3 and 4 use their items.
  const size_t known = std::min(NewRanges.size(), PseudoRecordDSs.size());
  size_t k = 0;
  const TEepromData& images = *e;
  if (images.FileData().Size() != images.DeviceData().Size()) {
    // Images of different sizes have no block that differs (a file image without its device
    // copy, as after a load from a file): the new groups' compares would all find them alike,
    // leaving the image item's flag cleared and nothing else changed.
    const auto isGroup = [](const TDataStream* pseudo) { return pseudo != nullptr; };
    if (std::any_of(PseudoRecordDSs.begin(), PseudoRecordDSs.begin() + static_cast<std::ptrdiff_t>(known), isGroup)) {
      e->EepromAreDifferent = false;
      compared = true;
    }
    // The new groups are done with, but those with their own range still go through the loop,
    // since they may hold a flag from before that has to be cleared.
    k = known;
  }
  for (; k < PseudoRecordDSs.size(); ++k) {
    TDataStream* pseudo = PseudoRecordDSs[k];
    if (!pseudo) continue;
    bool d = false;
    if (k < known) {
      // A new group: no image item to clear when its bytes agree.
      const TPseudoRange& range = NewRanges[k];
      d = e->IsFileAndDeviceEepromBlockAreDifferent(range.Start, int64_t{range.End} - range.Start + 1, range.BitsUsed);
      if (d) pseudo->EepromData()->EepromAreDifferent = true;
    } else {
      const TAddressRange* range = pseudo->AddressRange();
      const int64_t start = range->RangeStart;
      d = e->IsFileAndDeviceEepromBlockAreDifferent(start, int64_t{range->RangeEnd} - start + 1, range->BitsUsed);
      if (d) {
        pseudo->EepromData()->EepromAreDifferent = true;
      } else {
        // Clears the flag on EEPROM items that exist and makes none: a group without one already
        // reads as not different.
        for (const auto& item : pseudo->List())
          if (item->ItemType() == TItemDataType::idtEeprom)
            static_cast<TEepromData*>(item.get())->EepromAreDifferent = false;
      }
    }
    e->EepromAreDifferent = d;
    compared = true;
    last = d;
    if (d) {
      // The owner hears of each difference with the flags as the single call leaves them.
      RecomputeAfterSlice(*rt, *rec);
      Changed = true;
      if (OnDataDifferent) OnDataDifferent(FOwner);
    }
  }
  // A later group that agrees clears the image group's flag again, so the record and record type
  // are worked out once more from the final state. Changed ends with the last group's result, as a
  // row of single calls would leave it. With nothing compared, flags and Changed stay as they
  // were.
  if (compared) {
    RecomputeAfterSlice(*rt, *rec);
    Changed = last;
  }
  return true;
}

bool TDataStreamManager::IsPseudoRecordDS_EepromAreDifferent(uint32_t RecordType, uint32_t RecordNo,
                                                             uint32_t GroupID, TDataStream* PseudoRecordDS) {
  // True means the compare was made, not that the bytes differ; the outcome is on the view group's
  // EEPROM item, which is made here when missing, and in Changed.
  if (!PseudoRecordDS) return false;
  bool isNew = false;
  TRecordTypeList* rt = LoadRecordType(RecordType);
  TDataStreamList* rec = rt->GetDataStreamList(I32(RecordNo), isNew);
  TDataStream* group = rec->GetDataStream(I32(GroupID));
  if (!group) return false;
  TAddressRange* range = PseudoRecordDS->AddressRange();
  const int64_t start = range->RangeStart;
  const int64_t end = range->RangeEnd;
  TEepromData* e = group->EepromData();
  const bool d = e->IsFileAndDeviceEepromBlockAreDifferent(start, end - start + 1, range->BitsUsed);
  PseudoRecordDS->EepromData()->EepromAreDifferent = d;
  e->EepromAreDifferent = d;
  RecomputeAfterSlice(*rt, *rec);
  Changed = d;
  if (d && OnDataDifferent) OnDataDifferent(FOwner);
  return true;
}

// ---------------------------------------------------------------------------------------
// Dump

void TDataStreamManager::DumpRecordsToFile(const TRecordTypeGroupList& aRTGList, TDataType DataType,
                                           const std::string& FileName) const {
  // A dump shows one image, so a request for both writes nothing. dtFile takes the file image, and
  // dtDevice and dtDeviceOnly take the device image.
  if (DataType == TDataType::dtFileAndDevice) return;
  std::vector<std::string> lines;
  for (const auto& rt : aRTGList.List())
    for (const auto& rec : rt->List())
      for (const auto& group : rec->List()) {
        const TEepromData* e = group->EepromData();
        const TDSMemoryStream& image = DataType == TDataType::dtFile ? e->FileData() : e->DeviceData();
        if (image.Size() == 0) continue;
        // The fixed text is 44 characters and each number at most 11, such as -2147483648, so 78
        // bytes with the terminator is the longest case. The format pads to three digits: 7 prints
        // as 007.
        char head[96];
        std::snprintf(head, sizeof head, ":  RecType = %.3d, RecNo = %.3d, GroupID = %.3d, Data = ", rt->RecordType,
                      rec->RecordNo, static_cast<int32_t>(group->GroupID));
        std::string line = GetRecordTypeName(ProductId, static_cast<uint32_t>(rt->RecordType)) + head;
        // Each byte takes three characters, two hex digits and a blank, so 0x4A becomes "4A "; the
        // extra two are for the line end.
        line.reserve(line.size() + static_cast<size_t>(image.Size()) * 3 + 2);
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (int64_t i = 0; i < image.Size(); ++i) {
          const uint8_t b = image.Memory()[i];
          line += kHex[b >> 4];
          line += kHex[b & 15];
          line += ' ';
        }
        line += "\r\n";
        lines.push_back(std::move(line));
      }
  // With nothing to dump, a file already there under this name is kept as it is.
  if (lines.empty()) return;

  // The dump holds user codes and passwords: owner-only, and never a half-written file.
  std::string temp = FileName + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());  // a new file of its own, mode 0600
  if (fd < 0) throw foundation::EStreamError("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
  bool ok = true;
  // Lines go out in reverse, so the last group collected is the first line of the file.
  for (auto it = lines.rbegin(); it != lines.rend() && ok; ++it) {
    const char* p = it->data();
    size_t left = it->size();
    while (left > 0) {
      // One write may take fewer bytes than asked, so the pointer and the count move on by what
      // was taken. An interrupted call is repeated, while a result of 0 counts as failure and ends
      // the loop instead of spinning.
      const ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  // Some write errors are reported only at close, so its result is checked before the rename puts
  // the file in place of the old one.
  if (::close(fd) != 0) ok = false;
  if (!ok || ::rename(temp.c_str(), FileName.c_str()) != 0) {
    // Saved at once, because the unlink below may overwrite errno before the message is built.
    const int err = errno;
    ::unlink(temp.c_str());
    throw foundation::EStreamError("Cannot write file \"" + FileName + "\". " + std::strerror(err));
  }
}

// ---------------------------------------------------------------------------------------
// Conversions

void TDataStreamManager::SetNewLabelFormatWithBlancs(const std::string& Value, uint32_t RecordType,
                                                     uint32_t RecordNo, uint32_t GroupID, TDynArray& DA,
                                                     int32_t DALength) {
  // A value that already fills the field needs no blanks, so nothing is written and DA stays as it
  // came. "ABC" with DALength 6 becomes 41 42 43 20 20 20 in both images. A DALength of 0 or less
  // always returns here.
  if (static_cast<int64_t>(Value.size()) >= DALength) return;
  StringToDynArray(Value, DA, DALength);
  SetRecord(RecordType, RecordNo, GroupID, DA, TDataType::dtFileAndDevice);
}

void TDataStreamManager::PadLabelWithBlancs(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                            int32_t DALength, const TDynArray* DefaultLabel) {
  // Finds the group and leaves the work to the overload that takes it. A missing group is not
  // made.
  if (DALength <= 0) return;
  TRecordTypeList* rt = nullptr;
  TDataStreamList* rec = RecordOf(RecordType, RecordNo, rt);
  if (TDataStream* group = rec->GetDataStream(I32(GroupID)))
    PadLabelWithBlancs(*group, RecordType, RecordNo, GroupID, DALength, DefaultLabel);
}

void TDataStreamManager::PadLabelWithBlancs(TDataStream& Group, uint32_t RecordType, uint32_t RecordNo,
                                            uint32_t GroupID, int32_t DALength, const TDynArray* DefaultLabel) {
  // Without DefaultLabel each image keeps its own label and is padded separately. With it, both
  // images are brought to that one label, padded.
  if (DALength <= 0) return;
  if (!DefaultLabel) {
    PadLabelImages(Group, RecordType, RecordNo, GroupID, DALength, nullptr);
    return;
  }
  const auto length = static_cast<size_t>(DALength);
  const size_t end = LabelExtent(*DefaultLabel).End;
  // A default label that already reaches the field's length leaves no room for blanks.
  if (end >= length) return;
  // 32 is the blank. With End 4 and DALength 8, four label bytes are followed by four blanks.
  TDynArray out(length, 32);
  std::copy(DefaultLabel->data(), DefaultLabel->data() + end, out.begin());
  // Each image as GetRecord reads it: its first DALength bytes, filled up with zeros. A
  // padded label holds no zero byte, so it equals that only when the image holds DALength
  // bytes or more and they begin with it.
  const TEepromData& e = *Group.EepromData();
  auto same = [&out, length](const TDSMemoryStream& Image) {
    return static_cast<size_t>(Image.Size()) >= length && std::memcmp(out.data(), Image.Memory(), length) == 0;
  };
  if (!same(UseFileEeprom ? e.FileData() : e.TempFileData()) || !same(e.DeviceData()))
    SetRecord(RecordType, RecordNo, GroupID, out, TDataType::dtFileAndDevice);
}

void TDataStreamManager::PadLabelImages(TDataStream& Group, uint32_t RecordType, uint32_t RecordNo,
                                        uint32_t GroupID, int32_t DALength, const TLabelExtent* Known) {
  const auto length = static_cast<size_t>(DALength);
  const TEepromData& e = *Group.EepromData();
  const TDSMemoryStream& fileImage = UseFileEeprom ? e.FileData() : e.TempFileData();
  const TDSMemoryStream& deviceImage = e.DeviceData();
  // An image's own label padded: the end of its label (its first DALength bytes, as GetRecord
  // reads them), or length when it already holds its padded form (its label's own bytes, then
  // blanks up to DALength) or the label is DALength characters or longer; so nothing is built
  // for a label already padded. The image Known judged is not judged again.
  auto padEnd = [&](const TDSMemoryStream& Image) {
    const uint8_t* bytes = Image.Memory();
    const size_t size = static_cast<size_t>(Image.Size());
    const TLabelExtent x = Known && Known->Bytes == bytes && Known->Count == length && size >= length
                               ? *Known
                               : LabelExtent(std::span<const uint8_t>(bytes, std::min(size, length)));
    // Returning length stands for nothing to write; a smaller number is where the blanks begin. An
    // image shorter than DALength is never taken as padded, even if blanks fill it to its end.
    return size >= length && x.Padded ? length : x.End;
  };
  auto padded = [length](const uint8_t* Bytes, size_t End, TDynArray& Out) {
    Out.assign(length, 32);
    std::copy(Bytes, Bytes + End, Out.begin());
  };
  // Both images are judged as they were before either is written. Images holding the same
  // bytes pad the same: then only the one Known judged (or the file image) is judged, and a
  // fill judging thousands of labels passes each label once.
  size_t fileEnd = 0;
  size_t deviceEnd = 0;
  if (UseFileEeprom && e.ImagesAlike()) {
    fileEnd = deviceEnd = padEnd(Known && Known->Bytes == deviceImage.Memory() ? deviceImage : fileImage);
  } else {
    fileEnd = padEnd(fileImage);
    deviceEnd = padEnd(deviceImage);
  }
  // Both padded copies are built before the first write, because SetRecord replaces image bytes
  // and may call the owner's handler, after which the pointers taken above could no longer be
  // relied on.
  TDynArray out;
  if (fileEnd < length) padded(fileImage.Memory(), fileEnd, out);
  TDynArray deviceOut;
  if (deviceEnd < length) padded(deviceImage.Memory(), deviceEnd, deviceOut);
  // dtFile reaches the file or temp image by the same UseFileEeprom test that chose fileImage, and
  // dtDeviceOnly leaves that image alone. Two images with different labels therefore each keep
  // their own.
  if (fileEnd < length) SetRecord(RecordType, RecordNo, GroupID, out, TDataType::dtFile);
  if (deviceEnd < length) SetRecord(RecordType, RecordNo, GroupID, deviceOut, TDataType::dtDeviceOnly);
}

void TDataStreamManager::GuidToDynArray(const platform::Guid& Guid, TDynArray& A) {
  const std::string text = platform::GuidToString(Guid);
  A.assign(text.begin(), text.end());
}

platform::Guid TDataStreamManager::DynArrayToGuid(std::span<const uint8_t> A) {
  // 38 is 32 hex digits, 4 hyphens and 2 braces. Another length, a missing opening brace or text
  // that does not parse gives the default Guid, so a caller cannot tell these from a stored
  // default one.
  if (A.size() != 38 || A[0] != '{') return platform::Guid{};
  const std::string text(A.begin(), A.end());
  return platform::StringToGuid(text).value_or(platform::Guid{});
}

void TDataStreamManager::StringToDynArray(const std::string& S, TDynArray& A, int32_t MaxArrayLength) {
  // A positive MaxArrayLength fixes the size: "AB" with 4 gives 41 42 20 20, and "ABCDE" with 4 is
  // cut to 41 42 43 44. Otherwise the array takes the string's own length, and an empty string
  // leaves A unchanged.
  const int64_t length = MaxArrayLength > 0 ? MaxArrayLength : static_cast<int64_t>(S.size());
  if (length <= 0) return;
  A.assign(static_cast<size_t>(length), 32);
  for (size_t i = 0; i < S.size() && i < A.size(); ++i) A[i] = static_cast<uint8_t>(S[i]);
}

void TDataStreamManager::NullTerminatedStringToDynArray(const std::string& S, TDynArray& A,
                                                        int32_t MaxArrayLength) {
  // Fills with zeros where StringToDynArray fills with blanks. With no length given, an empty
  // string still yields one zero byte.
  const int64_t length = MaxArrayLength > 0 ? MaxArrayLength : static_cast<int64_t>(S.size());
  if (length < 1) {
    A.assign(1, 0);
    return;
  }
  A.assign(static_cast<size_t>(length), 0);
  for (size_t i = 0; i < S.size() && i < A.size(); ++i) A[i] = static_cast<uint8_t>(S[i]);
  // In a fixed field the last byte is kept for the terminator: "ABCD" with 4 gives 41 42 43 00.
  // Without a fixed length no terminator is added to a text that is not empty.
  if (MaxArrayLength > 0) A.back() = 0;
}

std::string TDataStreamManager::DynArrayToString(std::span<const uint8_t> A) {
  // The text ends at the first zero byte, or at the end of the span when there is none, so fields
  // without a terminator are read in full.
  const auto end = std::find(A.begin(), A.end(), uint8_t{0});
  return std::string(reinterpret_cast<const char*>(A.data()), static_cast<size_t>(end - A.begin()));
}

void TDataStreamManager::WideStringToDynArray(const std::u16string& S, TDynArray& A) {
  if (S.empty()) return;
  // Two bytes per character, low byte first, and one zero byte at the end: "AB" becomes 41 00 42
  // 00 00. An empty string returns above and leaves A unchanged.
  A.assign(S.size() * 2 + 1, 0);
  for (size_t i = 0; i < S.size(); ++i) {
    A[2 * i] = static_cast<uint8_t>(S[i] & 0xFF);
    A[2 * i + 1] = static_cast<uint8_t>(S[i] >> 8);
  }
}

std::u16string TDataStreamManager::DynArrayToWideString(const TDynArray& A) {
  std::u16string text;
  // Takes whole pairs only, so the single zero byte WideStringToDynArray adds is left out and the
  // text comes back as it was. A zero pair does not end the text.
  for (size_t i = 0; i + 1 < A.size(); i += 2)
    text += static_cast<char16_t>(A[i] | (A[i + 1] << 8));
  return text;
}

bool IsSerialNoSet(const std::string& Serial) {
  // Only 6 or 8 characters count as a serial number, and the last six decide: "01000000" is not
  // set, "01000001" is.
  if (Serial.size() != 6 && Serial.size() != 8) return false;
  return Serial.substr(Serial.size() - 6) != "000000";
}

// ---------------------------------------------------------------------------------------
// RetrieveRecordGroup

namespace {

// The OLA panels keep their whole image as one record; their lengths and default data types
// come from the OLA tables, every other product's from the YClass ones.
const TRecordGroupRules& GroupRulesOf(const TDataStreamManager& DSMan) {
  // The OLA length depends on the record type alone, so the small function drops the group id to
  // fit the shared signature. Both rule sets are static, which keeps the returned reference good
  // after the call.
  static constexpr TRecordGroupRules kOLA{[](uint32_t RecordType, uint32_t) { return GetOLAGroupIDLength(RecordType); },
                                          &GetOLADefaultDataType};
  static constexpr TRecordGroupRules kYClass{&GetYClassGroupIDLength, &GetYClassDefaultDataType};
  return RecordFamilyOf(DSMan.ProductId) == TRecordFamily::OLA ? kOLA : kYClass;
}

// A panel group's length from the family's table into DALength; false when the table's is
// shorter than the DALength asked for.
bool TableLength(const TRecordGroupRules& Rules, uint32_t RecordType, uint32_t GroupID, uint32_t& DALength) {
  // Ids from the limit up are not looked up, and DALength stays as asked. Below it the table's
  // length wins when it is the larger: 16 in the table and 8 asked gives 16, while 20 asked gives
  // false.
  if (RecordType < kPanelIdLimit && GroupID < kPanelIdLimit) {
    const uint32_t length = Rules.GroupLength(RecordType, GroupID);
    if (length < DALength) return false;
    DALength = length;
  }
  return true;
}

}  // namespace

uint32_t TDataStreamManager::NoteGroupLength(uint32_t RecordType, uint32_t GroupID) {
  // The row of noted lengths serves one record type of one product at a time. When either changes,
  // all entries are reset first, or lengths of the former one would be given out. GroupID indexes
  // the row directly and must lie within it.
  if (FNotedLengthsType != RecordType || FNotedLengthsProduct != ProductId) {
    std::fill(std::begin(FNotedLengths), std::end(FNotedLengths), kLengthUnknown);
    FNotedLengthsType = RecordType;
    FNotedLengthsProduct = ProductId;
  }
  return FNotedLengths[GroupID] = GroupRulesOf(*this).GroupLength(RecordType, GroupID);
}

bool RetrieveRecordGroup(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                         uint32_t DALength, TDynArray& DA, bool& DefaultRecordFound, uint8_t DefaultByteValue,
                         bool IsDefaultValue) {
  if (!DSMan) {
    DefaultRecordFound = false;
    return false;
  }
  return RetrieveRecordGroup(GroupRulesOf(*DSMan), DSMan, RecordType, RecordNo, GroupID, DALength, DA,
                             DefaultRecordFound, DefaultByteValue, IsDefaultValue, DSMan->InternalDataType);
}

bool RetrieveRecordGroupViewFound(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo,
                                  uint32_t GroupID, uint32_t DALength, std::span<const uint8_t>& View,
                                  TDynArray& Spare, bool& DefaultRecordFound, bool IsDefaultValue) {
  // Shows the bytes without copying when the image holds enough of them. Otherwise it reads into
  // Spare and View points there, so Spare must outlive View and stay unchanged while it is used.
  DefaultRecordFound = false;
  if (!DSMan) return false;
  const TRecordGroupRules& rules = GroupRulesOf(*DSMan);
  if (!IsDefaultValue) {
    // The table's length goes into a local copy, as the full read below applies the table to the
    // original DALength itself.
    uint32_t length = DALength;
    if (!TableLength(rules, RecordType, GroupID, length)) return false;
    try {
      if (DSMan->ViewRecord(RecordType, RecordNo, GroupID, length, DSMan->InternalDataType, View)) return true;
    } catch (...) {
      return false;
    }
  }
  if (!RetrieveRecordGroup(rules, DSMan, RecordType, RecordNo, GroupID, DALength, Spare, DefaultRecordFound, 0,
                           IsDefaultValue, DSMan->InternalDataType))
    return false;
  View = Spare;
  return true;
}

bool RetrieveLabelGroup(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                        uint32_t DALength, TDynArray& DA, bool& DefaultRecordFound, bool IsDefaultValue) {
  if (!DSMan) {
    DefaultRecordFound = false;
    return false;
  }
  // Found only when the read found the group in the current image: then nothing else ran
  // between the read and the padding. A group the read created (and perhaps filled from the
  // default image) is looked up again.
  TDataStream* found = nullptr;
  if (!RetrieveRecordGroup(GroupRulesOf(*DSMan), DSMan, RecordType, RecordNo, GroupID, DALength, DA,
                           DefaultRecordFound, 0, IsDefaultValue, DSMan->InternalDataType, &found))
    return false;
  // Defaults are returned as stored: padding writes to the current image, which a read of defaults
  // should not change.
  if (IsDefaultValue) return true;
  // DA already holds the label as it was read and is not changed by the padding, which goes to the
  // images only.
  const auto length = static_cast<int32_t>(DALength);
  if (found)
    DSMan->PadLabelWithBlancs(*found, RecordType, RecordNo, GroupID, length);
  else
    DSMan->PadLabelWithBlancs(RecordType, RecordNo, GroupID, length, DefaultRecordFound ? &DA : nullptr);
  return true;
}

// Tells the caller where the label is. Viewed means View and Group are set and no padding has been
// done, so that is left to the caller. Copied means Copy holds the bytes and RetrieveLabelGroup
// has already padded the images.
TLabelGroupRead ReadLabelGroup(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                               uint32_t DALength, bool& DefaultRecordFound, bool IsDefaultValue,
                               std::span<const uint8_t>& View, TDataStream*& Group, TDynArray& Copy) {
  DefaultRecordFound = false;
  if (!DSMan) return TLabelGroupRead::None;
  if (!IsDefaultValue) {
    // The held record is tried first; the length table and the search for the record are needed
    // only when it gives no view.
    bool viewed = DSMan->ViewHeldGroup(RecordType, RecordNo, GroupID, DALength, View, &Group);
    if (!viewed) {
      uint32_t length = DALength;
      if (!TableLength(GroupRulesOf(*DSMan), RecordType, GroupID, length)) return TLabelGroupRead::None;
      try {
        viewed = DSMan->ViewRecord(RecordType, RecordNo, GroupID, length, DSMan->InternalDataType, View, &Group);
      } catch (...) {
        return TLabelGroupRead::None;
      }
    }
    if (viewed) return TLabelGroupRead::Viewed;
  }
  if (!RetrieveLabelGroup(DSMan, RecordType, RecordNo, GroupID, DALength, Copy, DefaultRecordFound, IsDefaultValue))
    return TLabelGroupRead::None;
  return TLabelGroupRead::Copied;
}

bool RetrieveRecordGroup(const TRecordGroupRules& Rules, TDataStreamManager* DSMan, uint32_t RecordType,
                         uint32_t RecordNo, uint32_t GroupID, uint32_t DALength, TDynArray& DA,
                         bool& DefaultRecordFound, uint8_t DefaultByteValue, bool IsDefaultValue, TDataType DataType,
                         TDataStream** Found) {
  // The shared read behind the other retrieve functions. Both outputs are reset before the first
  // return, so they are defined on failure too.
  DefaultRecordFound = false;
  if (Found) *Found = nullptr;
  if (!DSMan) return false;
  if (!TableLength(Rules, RecordType, GroupID, DALength)) return false;
  try {
    if (IsDefaultValue) {
      DA.resize(DALength);
      // A nonzero DefaultByteValue is stored in the default list as DA's first byte before the
      // default is read. The emptiness test keeps DA[0] valid for a length of 0.
      if (DefaultByteValue != 0 && !DA.empty()) {
        DA[0] = DefaultByteValue;
        DSMan->SetRecordDefault(RecordType, RecordNo, GroupID, DA);
      }
      if (DSMan->GetRecordDefault(RecordType, RecordNo, GroupID, DA, DALength) >= 0) DefaultRecordFound = true;
    } else if (DSMan->GetRecord(RecordType, RecordNo, GroupID, DA, DALength, DefaultByteValue, DataType, Found) < 0 &&
               DefaultByteValue == 0) {
      // Reached only when GetRecord has just made the group and the default byte is 0. A default
      // found is written into the current image if the rules name a data type for it; with a
      // nonzero default byte, the images made with that byte stand.
      if (DSMan->GetRecordDefault(RecordType, RecordNo, GroupID, DA, DALength) >= 0) {
        TDataType dataType = TDataType::dtFile;
        if (Rules.DefaultDataType(RecordType, RecordNo, dataType))
          DSMan->SetRecord(RecordType, RecordNo, GroupID, DA, dataType);
        DefaultRecordFound = true;
      }
    }
  } catch (...) {
    // Loading and the owner's handlers may throw; callers are told only that the read failed, and
    // DA may already have been changed.
    return false;
  }
  // True does not mean stored data was found: a group just made without a default gives DALength
  // zeros and true, with DefaultRecordFound false.
  return !DA.empty();
}

// ---------------------------------------------------------------------------------------
// TDSMSaveThread

struct TDSMSaveThread::Call {
  // The hand-over of one item between the worker and the executor. It goes from Pending to Running
  // to Done, or from Pending to Cancelled, always under the mutex. It is shared because the queued
  // function may run after the worker has stopped waiting.
  enum class State : uint8_t { Pending, Running, Done, Cancelled };
  std::mutex mutex;
  std::condition_variable cv;
  State state = State::Pending;
  bool ok = false;
};

TDSMSaveThread::TDSMSaveThread(int32_t TotalItem, void* aOwner, TMainThreadExecutor Executor)
    : FTotalItem(TotalItem), FOwner(aOwner), FExecutor(std::move(Executor)) {}

// The worker uses this object until it ends, so the members must not go before it is joined.
TDSMSaveThread::~TDSMSaveThread() { Stop(); }

void TDSMSaveThread::Start() {
  // A second call does nothing while a thread has not been joined. The handlers must be set before
  // this, as the worker reads them without a lock.
  if (FThread.joinable()) return;
  FThread = std::thread([this] { Run(); });
}

void TDSMSaveThread::Stop() {
  // The flag is set before FPending is read, while Synchronize publishes FPending before it reads
  // the flag. So whichever comes first, either this call sees the request and cancels it or the
  // worker sees the flag; in the other order a request could be left waiting.
  FTerminated.store(true);
  std::shared_ptr<Call> pending;
  {
    std::lock_guard lock(FMutex);
    pending = FPending;
  }
  if (pending) {
    std::lock_guard lock(pending->mutex);
    // A request not yet begun is cancelled to wake the worker, since the thread that would run it
    // may be the one about to block in the join below. One already running is left to finish.
    if (pending->state == Call::State::Pending) {
      pending->state = Call::State::Cancelled;
      pending->cv.notify_all();
    }
  }
  // A thread cannot join itself, so a call made on the worker only sets the flag and cancels.
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

// Hands one item to the executor and blocks until it was handled or cancelled. True only when the
// handler ran and reported success.
bool TDSMSaveThread::Synchronize(int32_t Index) {
  auto call = std::make_shared<Call>();
  {
    std::lock_guard lock(FMutex);
    FPending = call;
  }
  bool queue;
  {
    std::lock_guard lock(call->mutex);
    // Without an executor nothing would ever finish the request, so it counts as cancelled and the
    // wait below ends at once.
    if (FTerminated.load() || !FExecutor) call->state = Call::State::Cancelled;  // stopped before queueing
    queue = call->state == Call::State::Pending;
  }
  if (queue) {
    // The queued function gets copies and does not touch this object, because after a cancel it
    // may run when the object is already gone.
    TDSRecordTypeExEvent handler = OnSaveRecordType;
    void* owner = FOwner;
    FExecutor([call, handler, owner, Index] {
      {
        std::lock_guard lock(call->mutex);
        // Cancelled while queued: the worker has moved on and the handler must not be called.
        if (call->state != Call::State::Pending) return;
        call->state = Call::State::Running;
      }
      // The handler runs without the lock, so Stop can read the state without waiting for a whole
      // save. An exception counts as a failed save, and the state must still reach Done or the
      // worker would wait for good.
      bool ok = false;
      try {
        handler(owner, Index, ok);
      } catch (...) {
        ok = false;
      }
      std::lock_guard lock(call->mutex);
      call->ok = ok;
      call->state = Call::State::Done;
      call->cv.notify_all();
    });
  }
  bool ok;
  {
    std::unique_lock lock(call->mutex);
    // The condition is tested before the first wait, so an executor that runs the function at
    // once, before this line, is handled as well as a wake-up without cause.
    call->cv.wait(lock, [&] { return call->state == Call::State::Done || call->state == Call::State::Cancelled; });
    ok = call->state == Call::State::Done && call->ok;
  }
  std::lock_guard lock(FMutex);
  FPending.reset();
  return ok;
}

void TDSMSaveThread::Run() {
  // The first item that fails or is cancelled ends the run. With 3 items and a failure at index 1,
  // item 2 is not handed over and FCurrentItem stays at 1.
  for (int32_t index = 0; index < FTotalItem; ++index) {
    FCurrentItem.store(index);
    if (OnSaveRecordType && !Synchronize(index)) FTerminated.store(true);
    if (FTerminated.load()) break;
  }
  // Posted after a full run and after an early end alike, and not waited for. The handler and
  // owner are copied because the function may run after this object is destroyed.
  if (OnTerminate && FExecutor) {
    auto handler = OnTerminate;
    void* owner = FOwner;
    FExecutor([handler, owner] { handler(owner); });
  }
}

}  // namespace panel
