// The programming image of the record-based panels: a tree of byte blocks. An image
// (TRecordTypeGroupList) holds record types (TRecordTypeList), a record type holds
// numbered records (TDataStreamList), a record holds groups (TDataStream) and a group holds
// items (item_data.h), the EEPROM item with the group's bytes among them.
//
// Stored forms: an image or a record type is "TPF0" and filer values; its records are in
// the binary encoding (record format version 2, the one written) or, in older stored data,
// in the property-list encoding (version 1, read, and written only for a record whose record
// type still holds version 1). Every list owns its objects.
#pragma once

#include "foundation/errors.h"
#include "panel/ds_small_array.h"
#include "panel/item_data.h"
#include "platform/guid.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace panel {

// An owning list of persistent objects. An index outside the list raises
// foundation::EListError ("List index out of bounds (%d)"). The lists are mostly short (a
// group's items, a record's groups) and made by the hundred thousand: their arrays come
// from the pools of small blocks (a list that mostly holds one or two objects holds them in
// itself: Array).
template <class T, class Array = std::vector<std::unique_ptr<T>, dspool::TSmallArrayAllocator<std::unique_ptr<T>>>>
class TDSObjectList : public netmsg::TPersistent {
 public:
  using TItemArray = Array;

  int Count() const { return static_cast<int>(FItems.size()); }
  T* Items(int Index) const {
    if (Index < 0 || Index >= Count()) foundation::RaiseListIndexError(Index);
    return FItems[static_cast<size_t>(Index)].get();
  }
  T* First() const { return FItems.empty() ? nullptr : FItems.front().get(); }
  T* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
  int IndexOf(const T* Item) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == Item) return static_cast<int>(i);
    return -1;
  }
  // Takes the object out without freeing it; empty when it is not in the list.
  std::unique_ptr<T> Extract(T* Item) {
    const int index = IndexOf(Item);
    if (index < 0) return nullptr;
    std::unique_ptr<T> taken = std::move(FItems[static_cast<size_t>(index)]);
    FItems.erase(FItems.begin() + index);
    return taken;
  }
  // Removes and frees the object; its former index, or -1.
  int Remove(T* Item) {
    const int index = IndexOf(Item);
    if (index >= 0) FItems.erase(FItems.begin() + index);
    return index;
  }
  void Delete(int Index) {
    if (Index < 0 || Index >= Count()) foundation::RaiseListIndexError(Index);
    FItems.erase(FItems.begin() + Index);
  }
  void Clear() { FItems.clear(); }
  // Room for Count objects in all: appending up to that many allocates nothing more.
  void Reserve(int Count) {
    if (Count > 0) FItems.reserve(static_cast<size_t>(Count));
  }

  const TItemArray& List() const { return FItems; }

 protected:
  int AppendItem(std::unique_ptr<T> Item) {
    if (!Item) return -1;
    FItems.push_back(std::move(Item));
    return Count() - 1;
  }
  void InsertItem(int Index, std::unique_ptr<T> Item) {
    if (Index < 0 || Index > Count()) foundation::RaiseListIndexError(Index);
    if (Item) FItems.insert(FItems.begin() + Index, std::move(Item));
  }

  TItemArray FItems;
};

class TDataStreamList;

// A new group's id and the values of the address range it holds (TDataStreamList::
// AddRangeGroups); the range's MsgID and LabelType are those of a new range.
struct TRangeGroupValues {
  int32_t GroupID = -1;
  uint32_t RangeStart = 0;
  uint32_t RangeEnd = 0;
  uint8_t BitsUsed = 0;
  uint32_t LoBlockCounterId = 0;
  uint32_t HiBlockCounterId = 0;
};

// A group's id: reads as the number it holds and is written like one. A write to the id of a
// group held by a record tells the record, which keeps its groups' ids side by side to find
// a group without visiting every one. A copy holds the number only.
class TDataStreamGroupID {
 public:
  TDataStreamGroupID() = default;
  explicit TDataStreamGroupID(int32_t Value) : FValue(Value) {}
  TDataStreamGroupID(const TDataStreamGroupID& Other) : FValue(Other.FValue) {}
  TDataStreamGroupID& operator=(const TDataStreamGroupID& Other) { return *this = Other.FValue; }
  TDataStreamGroupID& operator=(int32_t Value);
  operator int32_t() const { return FValue; }

 private:
  friend class TDataStreamList;

  int32_t FValue = -1;
  TDataStreamList* FRecord = nullptr;  // the record holding the group, not owned
};

// A group's items: its EEPROM item and address range (most groups hold no more) in the group
// itself.
using TDataStreamItems = TDSObjectList<TItemData, dspool::TSmallOwnedArray<TItemData, 2>>;

// One group: one programmable field or block of fields, found by its group id.
class TDataStream : public TDataStreamItems {
  NX_CLASS(TDataStream, TDataStreamItems)
  HRVS_DS_POOLED(TDataStream)
 public:
  int32_t ObjectCount = 0;  // the number of items the group was last stored with
  int32_t StreamType = 0;
  TDataStreamGroupID GroupID;  // -1 at first

  // The item list as every caller sees it: an address range the group owes (see
  // AddressRangeBitsUsed) is in it, as its last item.
  int Count() const {
    MakeOwedRange();
    return TDataStreamItems::Count();
  }
  TItemData* Items(int Index) const {
    MakeOwedRange();
    return TDataStreamItems::Items(Index);
  }
  TItemData* First() const {
    MakeOwedRange();
    return TDataStreamItems::First();
  }
  TItemData* Last() const {
    MakeOwedRange();
    return TDataStreamItems::Last();
  }
  int IndexOf(const TItemData* Item) const {
    MakeOwedRange();
    return TDataStreamItems::IndexOf(Item);
  }
  const TItemArray& List() const {
    MakeOwedRange();
    return FItems;
  }

  int Add(std::unique_ptr<TItemData> Item) {
    MakeOwedRange();
    if (FItems.empty() && Item) NoteFirstItem(*Item);
    return AppendItem(std::move(Item));
  }
  void Insert(int Index, std::unique_ptr<TItemData> Item) {
    MakeOwedRange();
    ForgetFoundItems();
    InsertItem(Index, std::move(Item));
  }
  std::unique_ptr<TItemData> Extract(TItemData* Item) {
    MakeOwedRange();
    ForgetFoundItems();
    return TDataStreamItems::Extract(Item);
  }
  int Remove(TItemData* Item) {
    MakeOwedRange();
    ForgetFoundItems();
    return TDataStreamItems::Remove(Item);
  }
  void Delete(int Index) {
    MakeOwedRange();
    ForgetFoundItems();
    TDataStreamItems::Delete(Index);
  }
  void Clear() {
    FRangeOwed = false;
    ForgetFoundItems();
    TDataStreamItems::Clear();
  }

  // The group's item of that class (by class name); created from the registered class and
  // added when the group has none.
  // The EEPROM item is asked for at every read and write of a group: the one found already is
  // given inline.
  TEepromData* EepromData() { return FEepromFound ? FEepromFound : FindOrMakeEepromData(); }
  TExtraData* ExtraData();
  TPictureData* PictureData();
  TTextData* TextData();
  TAddressRange* AddressRange();
  // AddressRange()->BitsUsed. A group without an address range owes one (all zero, mask 0):
  // it is made and added when the item list is next looked at or changed, or the range asked
  // for, and not while the group's images are only written. Most groups of an image are
  // asked for their mask as they are written, and never for the range itself.
  uint8_t AddressRangeBitsUsed();
  // The item EepromData (AddressRange) would give, or null when the group has none: nothing
  // is created.
  TEepromData* FindEepromData() const;
  TAddressRange* FindAddressRange() const;
  // The first item of that class (or of a class of the same name), or null: nothing is created.
  TItemData* FindItem(const netmsg::TClassInfo& cls) const;

  // A deep copy: GroupID, StreamType, ObjectCount and every item, recreated from the
  // registered class of its class name.
  void Assign(const netmsg::TPersistent& Source) override;

  // Property-list encoding: the header, the class name, then ObjectCount items, each as
  // its class name and its item form. Writing stores the items whose kind is in `types`
  // and sets ObjectCount to their number.
  virtual void Read_Data(TDSReader& reader);
  virtual void Write_Data(TDSWriter& writer, TItemDataTypes types);
  // Binary encoding, after the group id: the item count and the items. Reading returns
  // false when the buffer ended early (the record ends there).
  virtual bool Read_BinaryData(TDSMemoryStream& ms);
  virtual void Write_BinaryData(TDSMemoryStream& ms, TItemDataTypes types);

  // The published form of GroupID.
  int32_t GroupIDValue() const { return GroupID; }
  void SetGroupIDValue(int32_t Value) { GroupID = Value; }

 private:
  // The group's item of class Kind (FindItem), or one made from the class registered under
  // its name and appended.
  template <class Kind>
  TItemData* FindOrCreate();
  // The first item of an empty group is the one the look-ups of its class find: an EEPROM
  // item or address range is kept as found at once.
  void NoteFirstItem(TItemData& Item);
  // EepromData when none is noted yet: the item found or made, noted.
  TEepromData* FindOrMakeEepromData();
  // The EEPROM item and the address range last found stay where they are until the item list
  // changes other than by appending (appending cannot put an item of a class before them).
  void ForgetFoundItems() {
    FEepromFound = nullptr;
    FAddressRangeFound = nullptr;
  }
  // The owed address range becomes the last item. Done from the const look-ups too: for
  // every caller the range is in the list already.
  void MakeOwedRange() const {
    if (FRangeOwed) AddOwedRange();
  }
  void AddOwedRange() const;

  friend class TDataStreamList;

  mutable TEepromData* FEepromFound = nullptr;
  mutable TAddressRange* FAddressRangeFound = nullptr;
  mutable bool FRangeOwed = false;
};

class TRecordTypeList;

// One record: the groups of one zone, user, door ...
class TDataStreamList : public TDSObjectList<TDataStream> {
  NX_CLASS(TDataStreamList, TDSObjectList<TDataStream>)
  HRVS_DS_POOLED(TDataStreamList)
 public:
  // RecordNo -1, the null GUID and its braced text, ItemTypeToSave [idtEeprom].
  TDataStreamList();

  bool Different = false;
  TItemDataTypes ItemTypeToSave{TItemDataType::idtEeprom};
  int32_t RecordNo = -1;
  bool ResetToDefault = false;

  const platform::Guid& GUID() const { return FGUID; }
  // Stores the GUID and its text form.
  void SetGUID(const platform::Guid& Value);
  // The GUID in its 38-character braced form, always equal to GUID. A different text is
  // parsed and stored with its GUID; a text that is no GUID raises
  // foundation::EConvertError and changes nothing.
  const std::string& GuidStr() const;
  void SetGuidStr(const std::string& Value);
  // The record type that holds the record (not owned); set by TRecordTypeList.Add/Insert.
  TRecordTypeList* Owner() const { return FOwner; }
  void SetOwner(TRecordTypeList* Value) { FOwner = Value; }

  // Each group added, inserted or taken out keeps its id told to this record only while in it.
  int Add(std::unique_ptr<TDataStream> Item);
  void Insert(int Index, std::unique_ptr<TDataStream> Item);
  void Reserve(int Count);
  // Appends a new group for each entry of Groups, in order, each holding one item: an address
  // range with the entry's values. The groups are what a new group given the id, added, then
  // given a new range with those values through its Add would be, and are owned, found,
  // moved and freed like every other group; Made[i] receives the group of Groups[i]. They are
  // made together: the record's arrays grown once, the groups' and ranges' blocks taken from
  // their pools at once (a record view makes some 17,000 of them in a row).
  void AddRangeGroups(std::span<const TRangeGroupValues> Groups, TDataStream** Made);
  // The same with the blocks given: GroupBlocks[i] and RangeBlocks[i] are blocks of the pools
  // the groups' and ranges' operator new take theirs from (TakeRangeGroupBlocks), and become
  // the group of Groups[i] and its range. For a caller making the groups of many records in a
  // row, which takes the blocks of them all at once. When the record's room cannot be made,
  // std::bad_alloc is raised before anything changes and the blocks stay the caller's.
  void AddRangeGroups(std::span<const TRangeGroupValues> Groups, TDataStream** Made, void* const* GroupBlocks,
                      void* const* RangeBlocks);
  // Count blocks for groups and as many for their ranges, for AddRangeGroups; the caller gives
  // back those it does not hand over (ReleaseRangeGroupBlocks). On std::bad_alloc none is taken.
  static void TakeRangeGroupBlocks(void** GroupBlocks, void** RangeBlocks, size_t Count);
  static void ReleaseRangeGroupBlocks(void* const* GroupBlocks, void* const* RangeBlocks, size_t Count) noexcept;
  // Appends a new group of that id holding a new extra-data item and returns the item: what a
  // new group given the id, added, then asked for its ExtraData would hold, made in one step
  // (a record given its extra data gets no other group on a panel's first write-back).
  TExtraData* AddExtraGroup(int32_t GroupID);
  std::unique_ptr<TDataStream> Extract(TDataStream* Item);
  int Remove(TDataStream* Item);
  void Delete(int Index);
  void Clear();

  // The first group whose GroupID is not negative and equals aGroupID. A small id's group is
  // mostly taken from the place noted for it, here, without a call.
  TDataStream* GetDataStream(int32_t aGroupID) const {
    if (static_cast<uint32_t>(aGroupID) < kPlacedIDs && FGroupIDsKept && FGroupIDs.size() == FItems.size()) {
      const uint8_t place = FPlaceOf[static_cast<size_t>(aGroupID)];
      if (place != kNoPlace && place < FItems.size() && FItems[place]->GroupID == aGroupID)
        return FItems[place].get();
    }
    return FindDataStream(aGroupID);
  }

  // A deep copy of the groups and of ItemTypeToSave, RecordNo, Different, GUID, GuidStr and
  // ResetToDefault; not the owner.
  void Assign(const netmsg::TPersistent& Source) override;

  // The two encodings of a record (after the class name its list writes in front).
  virtual void Read_Data(TDSReader& reader);
  virtual void Write_Data(TDSWriter& writer);
  virtual void Read_BinaryData(TDSReader& reader);
  virtual void Write_BinaryData(TDSWriter& writer);

  // Standalone record streams: with an owner in the owner's Version (1 property-list,
  // 2 binary, any other nothing); without one the integer 2 (bytes 2, 2) and the binary
  // encoding. Loading clears the groups and reads from position 0.
  void SaveToStream(foundation::TStream& stream);
  void LoadFromStream(foundation::TStream& stream);
  void SaveToFile(const std::string& fileName);
  void LoadFromFile(const std::string& fileName);

 private:
  friend class TDataStreamGroupID;

  void ParseBinary(TDSMemoryStream& ms);
  // Room for Count more groups in the record's arrays (grown by doubling at least).
  void RoomForMore(size_t Count);
  // The groups of Groups made in the blocks given, appended; the room is there already.
  void MakeRangeGroups(std::span<const TRangeGroupValues> Groups, TDataStream** Made, void* const* GroupBlocks,
                       void* const* RangeBlocks) noexcept;
  // GetDataStream from the tables made again where they no longer match the list.
  TDataStream* FindDataStream(int32_t aGroupID) const;
  // Before the record reads or takes over its number: its owner's index of numbers goes.
  void RecordNoMayChange();
  // The groups' ids in list order, read again after a group's id was written in place.
  void RebuildGroupIDs() const;
  // The places noted for the small ids, worked out again from the table of ids (after a
  // group went in or out before the end of the list).
  void RebuildPlaces() const;
  // Notes the group of that id appended at Place, unless a group before it holds the id.
  void NotePlace(int32_t GroupID, size_t Place) const {
    if (static_cast<uint32_t>(GroupID) < kPlacedIDs && FPlaceOf[static_cast<size_t>(GroupID)] == kNoPlace &&
        Place < kNoPlace)
      FPlaceOf[static_cast<size_t>(GroupID)] = static_cast<uint8_t>(Place);
  }

  platform::Guid FGUID;
  // Empty for the null GUID's text, which every new record starts with: a record is made
  // without a heap block for it.
  std::string FGuidStr;
  TRecordTypeList* FOwner = nullptr;
  mutable std::vector<int32_t, dspool::TSmallArrayAllocator<int32_t>> FGroupIDs;  // FGroupIDs[i] is Items(i)->GroupID while FGroupIDsKept
  mutable bool FGroupIDsKept = true;
  // Where the first group of each id below kPlacedIDs sits, kept with the table of ids
  // (kNoPlace: no group of that id among the first 255, which the table's scan then looks
  // for). Nearly every id a record's groups are read by is small, and the groups sit in the
  // order they were first written, mostly not at their ids.
  static constexpr size_t kPlacedIDs = 64;
  static constexpr uint8_t kNoPlace = 0xFF;
  mutable std::array<uint8_t, kPlacedIDs> FPlaceOf = MakeNoPlaces();
  static constexpr std::array<uint8_t, kPlacedIDs> MakeNoPlaces() {
    std::array<uint8_t, kPlacedIDs> places{};
    places.fill(kNoPlace);
    return places;
  }
};

// One record type: its records, kept sorted by RecordNo (signed).
class TRecordTypeList : public TDSObjectList<TDataStreamList> {
  NX_CLASS(TRecordTypeList, TDSObjectList<TDataStreamList>)
 public:
  int32_t RecordType = -1;
  bool Different = false;
  uint16_t Version = 1;  // the encoding of its records: 1 property-list, 2 binary

  // Sets the record's owner and inserts it at its sorted place (after records with the
  // same number).
  int Add(std::unique_ptr<TDataStreamList> Item);
  // Sets the record's owner and inserts it at Index, unsorted.
  void Insert(int Index, std::unique_ptr<TDataStreamList> Item);
  // Takes the record out without freeing it; it no longer has an owner.
  std::unique_ptr<TDataStreamList> Extract(TDataStreamList* Item);

  // Finds the record with that number, starting near index aRecordNo - 2, or creates and
  // adds it (IsNewRecord true).
  TDataStreamList* GetDataStreamList(int32_t aRecordNo, bool& IsNewRecord);
  TDataStreamList* GetDataStreamList(const platform::Guid& aGuid, bool& IsNewRecord);
  TDataStreamList* GetDataStreamList(const platform::Guid& aGuid, int32_t aRecordNo, bool& IsNewRecord);
  // The first record (in list order) with that number, or null: nothing is created.
  TDataStreamList* FindDataStreamList(int32_t aRecordNo) const;
  // Removes and frees the first record with that number, if any.
  void DeleteDataStreamList(int32_t aRecordNo);
  int Remove(TDataStreamList* Item);
  void Delete(int Index);
  void Clear();
  // True when one of its records is Different.
  bool AnyRecordDifferent();
  // Counts the changes of the list other than appending a record (a record taken out or put
  // before others, the list cleared, a record reading or taking over a number while in it):
  // while it stays the same, a record found in the list is still there, under its number.
  uint32_t Reshapes() const { return FReshapes; }

  // A deep copy of the records and of RecordType and Different; not Version.
  void Assign(const netmsg::TPersistent& Source) override;

  // The record type's body. Writing sets Version to 2 first, so every record is written
  // in the binary encoding.
  virtual void Read_Data(TDSReader& reader);
  virtual void Write_Data(TDSWriter& writer);

  // "TPF0" and the body.
  void SaveToStream(foundation::TStream& stream);
  void LoadFromStream(foundation::TStream& stream);
  void SaveToFile(const std::string& fileName);
  void LoadFromFile(const std::string& fileName);

 private:
  friend class TDataStreamList;

  // The records' places by number, built when first needed and kept while records are
  // appended; any other change of the list, and a record reading or taking over a number
  // while in the list, drops it. A place is checked against the record found there before
  // it is trusted.
  static constexpr uint32_t kSeveralRecords = 0xFFFFFFFFu;  // the number is held more than once
  void DropRecordIndex() {
    FRecordAt.clear();
    FRun.clear();
    FRunFrom = 0;
    FIndexTop = kNoTop;
    FRecordIndexed = false;
    ++FReshapes;
  }
  void BuildRecordIndex() const;
  // The index's entries of the run moved into the table (the run is left empty).
  void EndRun();
  // The place the index gives for that number, -1 when it holds none, or kSeveralRecords.
  int64_t IndexedPlace(int32_t aRecordNo) const;
  // The place of the first record with that number, or -1: from the index, or by walking the
  // list from index From onwards and then from the start when the number is held more than
  // once or the index proves stale.
  int64_t PlaceOf(int32_t aRecordNo, int64_t From) const;

  // Where AnyRecordDifferent last found a different record: records are written one after
  // another, so the next different one usually lies there or just after it.
  size_t FDifferentAt = 0;
  // A record type of users holds thousands of records: the index's entries come from the
  // pools of small blocks.
  mutable std::unordered_map<int32_t, uint32_t, std::hash<int32_t>, std::equal_to<int32_t>,
                             dspool::TSmallArrayAllocator<std::pair<const int32_t, uint32_t>>>
      FRecordAt;
  // Records appended above every number the index holds, each above the one before (a record
  // type's records made in number order, as a fill makes them), are indexed by their numbers
  // in a plain array instead: FRun[k] is the number of the record appended at FRunFrom + k,
  // and no number of the run is in FRecordAt. FIndexTop is the highest number in FRecordAt.
  // A record appended at or below the run's last number moves the run into FRecordAt first.
  static constexpr int64_t kNoTop = INT64_MIN;
  mutable std::vector<int32_t> FRun;
  mutable size_t FRunFrom = 0;
  mutable int64_t FIndexTop = kNoTop;
  mutable bool FRecordIndexed = false;
  uint32_t FReshapes = 0;
};

// A whole programming image: its record types, in list order.
class TRecordTypeGroupList : public TDSObjectList<TRecordTypeList> {
  NX_CLASS(TRecordTypeGroupList, TDSObjectList<TRecordTypeList>)
 public:
  int Add(std::unique_ptr<TRecordTypeList> Item) { return AppendItem(std::move(Item)); }
  void Insert(int Index, std::unique_ptr<TRecordTypeList> Item) {
    InsertItem(Index, std::move(Item));
    ++FReshapes;
  }
  std::unique_ptr<TRecordTypeList> Extract(TRecordTypeList* Item) {
    ++FReshapes;
    return TDSObjectList<TRecordTypeList>::Extract(Item);
  }
  int Remove(TRecordTypeList* Item) {
    ++FReshapes;
    return TDSObjectList<TRecordTypeList>::Remove(Item);
  }
  void Delete(int Index) {
    ++FReshapes;
    TDSObjectList<TRecordTypeList>::Delete(Index);
  }
  void Clear() {
    ++FReshapes;
    TDSObjectList<TRecordTypeList>::Clear();
  }
  // Counts the changes of the list other than appending a record type: while it stays the
  // same, a record type found in the list is still there.
  uint32_t Reshapes() const { return FReshapes; }

  // The first record type with that number, or a new one appended (IsNewRecord true).
  TRecordTypeList* GetRecordTypeList(int32_t aRecordType, bool& IsNewRecord);

  void Assign(const netmsg::TPersistent& Source) override;

  virtual void Read_Data(TDSReader& reader);
  virtual void Write_Data(TDSWriter& writer);

  // "TPF0", the image's header and its record types. Loading clears the image and reads
  // from position 0; a stream without "TPF0" fails with "Invalid stream format".
  void SaveToStream(foundation::TStream& stream);
  void LoadFromStream(foundation::TStream& stream);
  void SaveToFile(const std::string& fileName);
  void LoadFromFile(const std::string& fileName);

 private:
  uint32_t FReshapes = 0;
};

}  // namespace panel
