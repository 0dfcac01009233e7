// Hints that ask ahead for the lines a list's fill waits on, one item after another: the
// item's own lines and, in the record store, its record, the record's groups and the groups'
// images. A hint only: no value is read, nothing is made or changed, and a hint for an address
// that holds nothing of the kind costs a wasted line at most.
//
// Main thread only, like the panel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "panel/data_stream.h"
#include "panel/data_stream_manager.h"

namespace panel::list_prefetch {

// One line asked for early, without waiting for it. On x86-64 as the instruction itself: g++
// drops a __builtin_prefetch whose line it cannot see being read (all but the first line of an
// object, or one behind a list look-up).
inline void Line(const void* At) {
#if defined(__x86_64__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(At)));
#else
  __builtin_prefetch(At);
#endif
}

// Every line of the Bytes bytes from At (nothing for null).
inline void Lines(const void* At, size_t Bytes) {
  const char* at = static_cast<const char*>(At);
  if (!at || Bytes == 0) return;
  for (size_t offset = 0; offset < Bytes; offset += 64) Line(at + offset);
  Line(at + Bytes - 1);
}

// The records of one record type of a store, when it holds that type (nothing is loaded or
// made), found again only when the store or the shape of its list of record types changed
// since, or, while the type was missing, a type was added: a fill may write the store. Its
// records are asked for by number, at the place the number would have were the type's records
// numbered on from its first without a gap (which a full store's are); another record there is
// passed by.
class TStoredRecords {
 public:
  explicit TStoredRecords(uint32_t RecordType) : FRecordType(static_cast<int32_t>(RecordType)) {}

  // The record RecordNo of Store's records of the type, or null (none, or not at its place).
  const TDataStreamList* Presumed(TDataStreamManager* Store, int64_t RecordNo) {
    return PresumedIn(Records(Store), RecordNo);
  }
  // The same within Records (Records' answer, found once for several look-ups).
  static const TDataStreamList* PresumedIn(const TRecordTypeList* Records, int64_t RecordNo) {
    const TDataStreamList* found = AtPlaceIn(Records, RecordNo);
    return found && found->RecordNo == RecordNo ? found : nullptr;
  }
  // The record at the place RecordNo would have, unchecked (its number is not read: for a hint
  // at a record not yet brought in), or null past the ends.
  static const TDataStreamList* AtPlaceIn(const TRecordTypeList* Records, int64_t RecordNo) {
    if (!Records || Records->Count() == 0) return nullptr;
    const int64_t place = RecordNo - Records->First()->RecordNo;
    if (place < 0 || place >= Records->Count()) return nullptr;
    return Records->Items(static_cast<int>(place));
  }
  // The store's records of the type, or null.
  const TRecordTypeList* Records(TDataStreamManager* Store) {
    if (Store != FStore ||
        (Store && (Store->RTGList().Reshapes() != FReshapes || (!FRecords && Store->RTGList().Count() != FTypes)))) {
      FStore = Store;
      FRecords = nullptr;
      if (!Store) return nullptr;
      const TRecordTypeGroupList& types = Store->RTGList();
      FReshapes = types.Reshapes();
      FTypes = types.Count();
      for (int t = 0; t < types.Count() && !FRecords; ++t)
        if (types.Items(t)->RecordType == FRecordType) FRecords = types.Items(t);
    }
    return FRecords;
  }

 private:
  int32_t FRecordType;
  TDataStreamManager* FStore = nullptr;
  uint32_t FReshapes = 0;
  int FTypes = 0;
  const TRecordTypeList* FRecords = nullptr;
};

// A fill of one record after another reads most groups of each: it waits on the record, the
// record's array of groups, each group, each group's EEPROM item and the image's bytes, one
// after the other. They are asked for ahead in stages for the fill now at record RecordNo of
// Records (the records read in steps of one number): the record sixteen on (the one at its
// place, its number not read yet), its array of groups eight on, the groups four on, the EEPROM
// items' images two on, the images' bytes one on, each stage taking the lines the one before
// brought in. The store is asked again at every record: a fill may write it.
inline void RecordStages(TStoredRecords& Stored, TDataStreamManager* Store, int64_t RecordNo) {
  const TRecordTypeList* records = Stored.Records(Store);
  if (!records) return;
  if (const TDataStreamList* ahead = TStoredRecords::AtPlaceIn(records, RecordNo + 16))
    Lines(ahead, sizeof(TDataStreamList));
  if (const TDataStreamList* ahead = TStoredRecords::PresumedIn(records, RecordNo + 8)) {
    const auto& groups = ahead->List();
    Lines(groups.data(), groups.size() * sizeof(groups[0]));
  }
  if (const TDataStreamList* ahead = TStoredRecords::PresumedIn(records, RecordNo + 4))
    for (const auto& group : ahead->List()) {
      // The group's id and its EEPROM item's pointer are in its first 64 bytes.
      const char* at = reinterpret_cast<const char*>(group.get());
      Line(at);
      Line(at + 63);
    }
  if (const TDataStreamList* ahead = TStoredRecords::PresumedIn(records, RecordNo + 2))
    for (const auto& group : ahead->List())
      if (const TEepromData* eeprom = group->FindEepromData()) {
        // Its address and size within 32 bytes.
        const char* image = reinterpret_cast<const char*>(
            TDataStreamManager::ImageOf(*eeprom, Store->InternalDataType, Store->UseFileEeprom));
        if (!image) continue;
        Line(image);
        Line(image + 31);
      }
  if (const TDataStreamList* ahead = TStoredRecords::PresumedIn(records, RecordNo + 1))
    for (const auto& group : ahead->List())
      if (const TEepromData* eeprom = group->FindEepromData())
        if (const TDSMemoryStream* image =
                TDataStreamManager::ImageOf(*eeprom, Store->InternalDataType, Store->UseFileEeprom))
          if (const uint8_t* bytes = image->Memory(); bytes && image->Size() > 0) {
            // A group's few dozen bytes at most: its first and last line.
            Line(bytes);
            Line(bytes + image->Size() - 1);
          }
}

}  // namespace panel::list_prefetch
