// The record view of the OLA image: every field item that the OLA map table places in a
// record (record type, record number, group) becomes a group whose address range says
// where its bytes lie, under which mask, and in which 256-byte blocks. Writers mirror the
// bytes they have just written into the whole-image record of the panel's data stream
// through this view, so that the stream's Different flags follow every change; the
// communication engine finds the fields of a changed block through it.
//
// Free functions over a record list the panel owns and the panel's data stream manager,
// used on the thread that works on the panel model.
#pragma once

#include "panel/data_stream_manager.h"
#include "panel/eeprom_fields.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace panel::ventrima {

// The whole OLA image as one record of the data stream: record type 4352, record 0, group 0.
inline constexpr uint32_t kOLAImageRecordType = 4352;
inline constexpr uint32_t kOLAImageRecordNo = 0;
inline constexpr uint32_t kOLAImageGroupID = 0;

// Remote pattern 16 (bytes 14564 to 14567) has no row of its own: the row of record 16 of
// the pattern records is the one-byte default pattern at 14759. Its four bytes get a group
// of their own so that a mirror never lands on the default-pattern byte.
inline constexpr uint32_t kRemotePatternRecordType = 45;
inline constexpr uint32_t kRemotePattern16RecordNo = 16;
inline constexpr uint32_t kRemotePattern16GroupID = 1;
inline constexpr int32_t kRemotePattern16Start = 14564;

// The 256-byte block an image address lies in: addresses 0 to 40703 in blocks 1 to 159,
// 86416 to 98303 in blocks 161 to 207; 0 for every other address.
uint32_t GetOLABlockNumber(int64_t Address);

// Where the groups of a record view built from the map table lie, as plain values: per
// record type, per record number, each group's id, first byte and mask side by side. A
// mirror finds its group's place here with one read of an array instead of through the
// record type, record and group objects of the view (some 17,000 groups, one per field of
// each item, each a separate object). It answers for the view as FillPseudoRecordStructure
// last built it; whoever rebuilds or clears that view without it clears it too. The places
// follow from the map table's rows alone, so the indexes of every view built from one table
// share one set of tables, made with the table's first build and never changed after.
class TPseudoRecordIndex {
 public:
  struct TEntry {
    int32_t GroupID = -1;  // -1: a place no group took
    uint32_t Start = 0;
    uint8_t Mask = 0;
    uint8_t Bytes = 0;  // the group's byte count (0: its range says)
  };
  struct TTables;
  // The entries of one record, for a writer of several of its groups: Find's look-up of the
  // record type and record made once (TTypePlaces::Record). Empty when the view has no such
  // record.
  struct TRecordPlaces {
    const TEntry* First = nullptr;
    const TEntry* End = nullptr;
    // The group's entry, or nullptr (as Find).
    const TEntry* Group(uint32_t GroupID) const {
      const auto id = static_cast<int32_t>(GroupID);
      if (id < 0) return nullptr;
      // A record holds each id once, and most records number their groups from 0 in row order:
      // the id's own place is looked at first.
      if (GroupID < static_cast<size_t>(End - First) && First[GroupID].GroupID == id) return &First[GroupID];
      for (const TEntry* e = First; e != End; ++e)
        if (e->GroupID == id) return e;
      return nullptr;
    }
  };

  // The records of one record type, for a writer of many of them: the record type's look-up
  // made once. Empty when the view has no such record type.
  struct TTypePlaces {
    const uint32_t* Offsets = nullptr;  // record n's entries: Offsets[n] to Offsets[n + 1]
    size_t Count = 0;                   // the offsets
    const TEntry* Entries = nullptr;
    // The entries of record RecordNo.
    TRecordPlaces Record(uint32_t RecordNo) const {
      if (size_t{RecordNo} + 1 >= Count) return {};
      return {Entries + Offsets[RecordNo], Entries + Offsets[RecordNo + 1]};
    }
  };

  // The groups' room is kept for the next build.
  void Clear() {
    FTables.reset();
    FGroupCount = 0;
  }
  // The group's entry, or nullptr when the view was built without it.
  const TEntry* Find(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID) const;
  // The records of RecordType, valid while the tables are (Tables()).
  TTypePlaces Type(uint32_t RecordType) const;
  // The tables Find looks in, or nullptr before a build shared them.
  const TTables* Tables() const { return FTables.get(); }
  // For FillPseudoRecordStructure: the tables of the build just made.
  void Share(std::shared_ptr<const TTables> Tables) { FTables = std::move(Tables); }
  // The record view's group whose entry Place is (an entry of Tables()), or nullptr when the
  // last build did not give its groups. Valid as the entries are: while the view is as the
  // build left it (its groups are neither removed nor rebuilt without the index cleared).
  TDataStream* GroupAt(const TEntry* Place) const {
    // Compared as addresses: a place of other tables lies outside these entries.
    const auto offset = reinterpret_cast<uintptr_t>(Place) - reinterpret_cast<uintptr_t>(FFirstEntry);
    return offset < FGroupCount * sizeof(TEntry) ? FGroups[offset / sizeof(TEntry)] : nullptr;
  }
  // For FillPseudoRecordStructure, after Clear: room for Count groups, one for each entry, which
  // the build writes (the last build's room when large enough; nothing is cleared first);
  TDataStream** GroupRoom(size_t Count) {
    if (Count > FGroupRoom) {
      FGroups = std::make_unique_for_overwrite<TDataStream*[]>(Count);
      FGroupRoom = Count;
    }
    return FGroups.get();
  }
  // and, once it has written them all, the groups given (First the first entry of the tables
  // shared).
  void ShareGroups(size_t Count, const TEntry* First) {
    FGroupCount = Count;
    FFirstEntry = First;
  }

 private:
  std::shared_ptr<const TTables> FTables;
  std::unique_ptr<TDataStream*[]> FGroups;
  size_t FGroupRoom = 0;
  size_t FGroupCount = 0;
  const TEntry* FFirstEntry = nullptr;
};

// Rebuilds List from the rows of Table that carry a record tail, in table order (a group
// already there is left as it is), adds remote pattern 16's group, and has DSMan compare
// the file and device versions of the whole-image record over each new group, in that order
// (which sets the Different flags). DSMan may be null: the structure is built without
// comparing. Index, when given, is rebuilt with the place of every group made from the rows.
// What a table's rows give is worked out at the first build from them on a thread and kept
// for the next builds (the last few tables): the rows must stay as they are, as a map
// table's constant rows do.
void FillPseudoRecordStructure(TRecordTypeGroupList& List, const TMapTable& Table, TDataStreamManager* DSMan,
                               TPseudoRecordIndex* Index = nullptr);

// Mirrors one written field item into the file version of the whole-image record, merged
// under the group's mask. A missing record type or record is created empty and nothing is
// written; a missing group, an empty DA or a null DSMan writes nothing. Index, when given,
// must be the one the last build of List filled: a group it holds whose bytes the image has
// already is answered from it alone.
void SetPseudoRecordDataBlock(TRecordTypeGroupList& List, TDataStreamManager* DSMan, uint32_t RecordType,
                              uint32_t RecordNo, uint32_t GroupID, const TValuesArray& DA,
                              const TPseudoRecordIndex* Index = nullptr);

// The parts of SetPseudoRecordDataBlock, for a writer that found a group's entry in the index
// the last build of List filled (TPseudoRecordIndex::Type) and keeps the image's file:
//   the file version of the whole-image record the mirrors into List go to, or nullptr;
TDSMemoryStream* MirroredImageFileOf(TRecordTypeGroupList& List, TDataStreamManager& DSMan);
//   whether File holds DA from Start under Mask already: the manager's mirror would then change
//   nothing but the stream's position, which this sets as it would (most writes of a list put
//   back what was read, and this answers them without the manager's look-ups);
inline bool FileHoldsAlready(TDSMemoryStream& File, int64_t Start, uint8_t Mask, const TValuesArray& DA) {
  const auto count = static_cast<int64_t>(DA.size());
  if (Start > File.Size() || count > File.Size() - Start) return false;
  const uint8_t* old = File.Memory() + Start;
  if (Mask == 0xFF) {
    // Most fields are a few bytes: compared without the call.
    if (count <= 8) {
      for (size_t i = 0; i < DA.size(); ++i)
        if (old[i] != DA[i]) return false;
    } else if (std::memcmp(old, DA.data(), DA.size()) != 0) {
      return false;
    }
  } else {
    for (size_t i = 0; i < DA.size(); ++i)
      if ((old[i] & Mask) != (DA[i] & Mask)) return false;
  }
  File.SetPosition(0);
  return true;
}
//   the mirror of bytes found to differ from the image through the record view's group
//   Group (TPseudoRecordIndex::GroupAt), DA not empty;
void MirrorThroughGroup(TDataStreamManager& DSMan, TDataStream& Group, const TValuesArray& DA);
// The same for a group of the index's Place: its bounds are taken from the place, so that the
// group's address range is not read (most of a first write-back's mirrors differ from the image).
void MirrorThroughGroup(TDataStreamManager& DSMan, TDataStream& Group, const TPseudoRecordIndex::TEntry& Place,
                        const TValuesArray& DA);
//   and the mirror through the record view's objects, Differs when the bytes were found to
//   differ from the image (they are not compared again).
void MirrorThroughView(TRecordTypeGroupList& List, TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo,
                       uint32_t GroupID, const TValuesArray& DA, bool Differs);

// While it lives, the mirrors into List (SetPseudoRecordDataBlock) find their record and
// group through a memo of the record last written of each record type (the group then by
// the record's table of group ids), instead of looking up the record type and record for
// each field of each item, and keep the whole-image record's file version once found. For a
// writer of a whole list: the record view is not rebuilt or edited, nor the whole-image record
// removed, while it lives (the mirrors themselves only create records that are missing). One
// at a time, on the main thread; a scope inside another leaves the outer one's memo in place.
// With DSMan, the scope also holds the whole-image record in it (TRecordHold), so that the
// manager finds that record and its tracking once for the mirrors whose bytes differ.
class TPseudoRecordMirrors {
 public:
  explicit TPseudoRecordMirrors(TRecordTypeGroupList& List, TDataStreamManager* DSMan = nullptr);
  ~TPseudoRecordMirrors();
  TPseudoRecordMirrors(const TPseudoRecordMirrors&) = delete;
  TPseudoRecordMirrors& operator=(const TPseudoRecordMirrors&) = delete;

 private:
  bool FOwns = false;
  std::optional<TDataStreamManager::TRecordHold> FImageHeld;
};

// The group of record RecordNo of RecordType in List, or nullptr; creates nothing.
TDataStream* FindPseudoRecordGroup(TRecordTypeGroupList& List, uint32_t RecordType, uint32_t RecordNo,
                                   uint32_t GroupID);

// Fetches a record of the OLA panels from the data stream, falling back to the default
// programming: RetrieveRecordGroup on a manager whose product is an OLA one.
inline bool RetrieveRecordOLAEx(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                uint32_t DALength, TDynArray& DA, bool& DefaultRecordFound, uint8_t DefaultByteValue,
                                bool IsDefaultValue) {
  return RetrieveRecordGroup(DSMan, RecordType, RecordNo, GroupID, DALength, DA, DefaultRecordFound,
                             DefaultByteValue, IsDefaultValue);
}

}  // namespace panel::ventrima
