#include "panel/data_stream.h"

#include "foundation/errors.h"
#include "netmsg/stream_errors.h"
#include "panel/ds_stream_io.h"

#include <algorithm>
#include <array>
#include <new>

namespace panel {

NX_DEFINE_CLASS(TDataStream, NX_PROP_DEFAULT(ObjectCount, 0),
                NX_PROP_RW_DEFAULT(GroupID, GroupIDValue, SetGroupIDValue, -1),
                NX_PROP_DEFAULT(StreamType, 0))
NX_DEFINE_CLASS(TDataStreamList, NX_PROP_DEFAULT(Different, 0), NX_PROP_RW(GuidStr, GuidStr, SetGuidStr),
                NX_PROP_DEFAULT(ItemTypeToSave, TItemDataTypes{TItemDataType::idtEeprom}.Bits),
                NX_PROP_DEFAULT(RecordNo, -1), NX_PROP_DEFAULT(ResetToDefault, 0))
NX_DEFINE_CLASS(TRecordTypeList, NX_PROP_DEFAULT(RecordType, -1), NX_PROP_DEFAULT(Different, 0),
                NX_PROP_DEFAULT(Version, 1))
NX_DEFINE_CLASS(TRecordTypeGroupList)

namespace {

// An object of the registered class of `name`, only when that class is T or descends from
// it: a stream that names any other class at this place gets nothing, as for a name that
// is not registered at all.
//
// The registry is filled at start-up and a name stays with its class, so each thread keeps
// the last few classes it found (a stream names the same few classes thousands of times).
const netmsg::TClassInfo* FindRegistered(std::string_view name) {
  struct Found {
    std::string name;
    const netmsg::TClassInfo* info = nullptr;
  };
  thread_local std::array<Found, 8> found;
  thread_local size_t next = 0;
  for (const Found& f : found)
    if (f.info && f.name == name) return f.info;
  const netmsg::TClassInfo* info = netmsg::FindClass(name);
  if (info) {
    found[next] = Found{std::string(name), info};
    next = (next + 1) % found.size();
  }
  return info;
}

template <class T>
std::unique_ptr<T> CreateRegistered(std::string_view name) {
  const netmsg::TClassInfo* info = FindRegistered(name);
  if (!info || !info->InheritsFrom(T::StaticClassInfo())) return nullptr;
  std::unique_ptr<netmsg::TPersistent> created = info->CreateInstance();
  if (!created) return nullptr;
  return std::unique_ptr<T>(static_cast<T*>(created.release()));
}

// An item of class Kind as CreateRegistered<TItemData> makes it from Kind's name. Once the
// registry has answered with Kind itself for its name (and a name stays with its class), the
// item is made directly, without asking the registry again: every group of an image asks for
// its EEPROM item, and most for their address range.
template <class Kind>
std::unique_ptr<TItemData> CreateItem() {
  thread_local bool registeredAsItself = false;
  if (!registeredAsItself) {
    const netmsg::TClassInfo& cls = Kind::StaticClassInfo();
    if (FindRegistered(cls.Name()) != &cls) return CreateRegistered<TItemData>(cls.Name());
    registeredAsItself = true;
  }
  return std::make_unique<Kind>();
}

// Room for `count` entries read from a stream, but never more than the bytes left could
// describe (each entry takes at least `least` bytes): a forged count allocates nothing big.
template <class V>
void ReserveFor(V& list, int64_t count, const foundation::TStream& stream, int64_t least) {
  const int64_t left = std::max<int64_t>(stream.Size() - stream.Position(), 0);
  if (count > 0) list.reserve(list.size() + static_cast<size_t>(std::min(count, left / least)));
}

// The text of the null GUID, which every new record starts with.
const std::string& NullGuidText() {
  static const std::string text = platform::GuidToString(platform::Guid{});
  return text;
}

// A copy of `source`'s class (by its registered class name), assigned from it.
template <class T>
std::unique_ptr<T> CopyOf(const T& source) {
  std::unique_ptr<T> copy = CreateRegistered<T>(source.ClassName());
  if (copy) copy->Assign(source);
  return copy;
}

void WriteI64(TDSWriter& writer, int64_t value) {
  const auto v = static_cast<uint64_t>(value);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  writer.Write(b, 8);
}

int64_t ReadI64(TDSReader& reader) {
  uint8_t b[8];
  reader.Read(b, 8);
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
  return static_cast<int64_t>(v);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TDataStream

TDataStreamGroupID& TDataStreamGroupID::operator=(int32_t Value) {
  FValue = Value;
  if (FRecord) FRecord->FGroupIDsKept = false;
  return *this;
}

TItemData* TDataStream::FindItem(const netmsg::TClassInfo& cls) const {
  MakeOwedRange();
  for (const auto& item : FItems) {
    const netmsg::TClassInfo& mine = item->ClassInfo();
    if (&mine == &cls || mine.Name() == cls.Name()) return item.get();
  }
  return nullptr;
}

// Kept out of line: the look-ups that call it mostly answer from the item they found before,
// and would otherwise save and restore registers for it on every call.
template <class Kind>
[[gnu::noinline]] TItemData* TDataStream::FindOrCreate() {
  // An empty group has nothing to look through (an owed range is made by FindItem).
  if (!FItems.empty() || FRangeOwed)
    if (TItemData* found = FindItem(Kind::StaticClassInfo())) return found;
  std::unique_ptr<TItemData> created = CreateItem<Kind>();
  TItemData* raw = created.get();
  // Not through Add: no range is owed any more, and the callers keep the EEPROM item and
  // the address range they made as found.
  AppendItem(std::move(created));
  return raw;
}

void TDataStream::NoteFirstItem(TItemData& Item) {
  const netmsg::TClassInfo& cls = Item.ClassInfo();
  if (&cls == &TEepromData::StaticClassInfo())
    FEepromFound = static_cast<TEepromData*>(&Item);
  else if (&cls == &TAddressRange::StaticClassInfo())
    FAddressRangeFound = static_cast<TAddressRange*>(&Item);
}

TEepromData* TDataStream::FindEepromData() const {
  if (FEepromFound) return FEepromFound;
  // A group holding nothing but its address range (a record view's group mostly) has none,
  // without the class names compared.
  if (!FRangeOwed && FItems.size() == 1 && FItems.front().get() == FAddressRangeFound) return nullptr;
  FEepromFound = static_cast<TEepromData*>(FindItem(TEepromData::StaticClassInfo()));
  return FEepromFound;
}

void TDataStream::AddOwedRange() const {
  // The group object itself is never const (groups are made by their records and readers).
  auto& self = const_cast<TDataStream&>(*this);
  self.FRangeOwed = false;
  std::unique_ptr<TItemData> created = CreateItem<TAddressRange>();
  if (!created) return;
  auto* range = static_cast<TAddressRange*>(created.get());
  self.Add(std::move(created));
  // It is the group's only address range: none was found when it was owed, and every change
  // of the list since made it first.
  FAddressRangeFound = range;
}

uint8_t TDataStream::AddressRangeBitsUsed() {
  if (FRangeOwed) return 0;
  // A group holding nothing but the EEPROM item it found (an item of that class name) has no
  // range to look for.
  const bool onlyEeprom = FItems.size() == 1 && FItems.front().get() == FEepromFound;
  if (!onlyEeprom)
    if (const TAddressRange* range = FindAddressRange()) return range->BitsUsed;
  FRangeOwed = true;
  return 0;
}

TAddressRange* TDataStream::FindAddressRange() const {
  if (!FAddressRangeFound) FAddressRangeFound = static_cast<TAddressRange*>(FindItem(TAddressRange::StaticClassInfo()));
  return FAddressRangeFound;
}

TEepromData* TDataStream::FindOrMakeEepromData() {
  FEepromFound = static_cast<TEepromData*>(FindOrCreate<TEepromData>());
  return FEepromFound;
}
TExtraData* TDataStream::ExtraData() {
  return static_cast<TExtraData*>(FindOrCreate<TExtraData>());
}
TPictureData* TDataStream::PictureData() {
  return static_cast<TPictureData*>(FindOrCreate<TPictureData>());
}
TTextData* TDataStream::TextData() {
  return static_cast<TTextData*>(FindOrCreate<TTextData>());
}
TAddressRange* TDataStream::AddressRange() {
  if (!FAddressRangeFound)
    FAddressRangeFound = static_cast<TAddressRange*>(FindOrCreate<TAddressRange>());
  return FAddressRangeFound;
}

void TDataStream::Assign(const netmsg::TPersistent& Source) {
  if (&Source == this) return;
  const auto* source = dynamic_cast<const TDataStream*>(&Source);
  if (!source) {
    netmsg::TPersistent::Assign(Source);
    return;
  }
  Clear();
  ObjectCount = source->ObjectCount;
  GroupID = source->GroupID;
  StreamType = source->StreamType;
  for (const auto& item : source->List()) Add(CopyOf(*item));
}

void TDataStream::Read_Data(TDSReader& reader) {
  dsio::ReadObjectHeader(reader, *this);
  if (!dsio::ReadClassNameIs(reader, ClassName())) return;
  for (int32_t i = 0; i < ObjectCount; ++i) {
    std::unique_ptr<TItemData> item = CreateRegistered<TItemData>(reader.ReadString());
    if (!item) continue;  // skipped: its form is not read
    TItemData* raw = item.get();
    Add(std::move(item));
    raw->Read_Data(reader);
  }
}

void TDataStream::Write_Data(TDSWriter& writer, TItemDataTypes types) {
  if (types.Contains(TItemDataType::idtAddressRange)) MakeOwedRange();
  ObjectCount = static_cast<int32_t>(
      std::count_if(FItems.begin(), FItems.end(), [&](const auto& item) { return types.Contains(item->ItemType()); }));
  dsio::WriteObjectHeader(writer, *this);
  writer.WriteString(ClassName());
  for (const auto& item : FItems) {
    if (!types.Contains(item->ItemType())) continue;
    writer.WriteString(item->ClassName());
    item->Write_Data(writer);
  }
}

bool TDataStream::Read_BinaryData(TDSMemoryStream& ms) {
  int32_t count;
  if (!dsio::ReadI32(ms, count)) return false;
  ObjectCount = count;
  ReserveFor(FItems, count, ms, 4);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t kind;
    if (!dsio::ReadU32(ms, kind)) return false;
    std::unique_ptr<TItemData> item = CreateItemOfKind(kind);
    if (!item) continue;  // another kind: nothing is created and nothing skipped
    TItemData* raw = item.get();
    Add(std::move(item));
    if (!raw->Read_BinaryData(ms)) return false;
  }
  return true;
}

void TDataStream::Write_BinaryData(TDSMemoryStream& ms, TItemDataTypes types) {
  // An owed address range is stored only where ranges are.
  if (types.Contains(TItemDataType::idtAddressRange)) MakeOwedRange();
  ObjectCount = static_cast<int32_t>(
      std::count_if(FItems.begin(), FItems.end(), [&](const auto& item) { return types.Contains(item->ItemType()); }));
  dsio::WriteU32(ms, static_cast<uint32_t>(ObjectCount));
  for (const auto& item : FItems)
    if (types.Contains(item->ItemType())) item->Write_BinaryData(ms);
}

// ---------------------------------------------------------------------------------------
// TDataStreamList

TDataStreamList::TDataStreamList() = default;

const std::string& TDataStreamList::GuidStr() const { return FGuidStr.empty() ? NullGuidText() : FGuidStr; }

void TDataStreamList::SetGUID(const platform::Guid& Value) {
  FGUID = Value;
  if (Value == platform::Guid{})
    FGuidStr.clear();
  else
    FGuidStr = platform::GuidToString(Value);
}

void TDataStreamList::SetGuidStr(const std::string& Value) {
  if (Value == GuidStr()) return;
  const std::optional<platform::Guid> guid = platform::StringToGuid(Value);
  if (!guid) throw foundation::EConvertError("'" + Value + "' is not a valid GUID value");
  if (Value == NullGuidText())
    FGuidStr.clear();
  else
    FGuidStr = Value;
  FGUID = *guid;
}

void TDataStreamList::RecordNoMayChange() {
  if (FOwner) FOwner->DropRecordIndex();
}

int TDataStreamList::Add(std::unique_ptr<TDataStream> Item) {
  if (!Item) return -1;
  // A record written group by group grows its arrays from room for four groups on, not
  // from one.
  if (FItems.size() == FItems.capacity()) Reserve(std::max(4, 2 * Count()));
  Item->GroupID.FRecord = this;
  if (FGroupIDsKept) {
    FGroupIDs.push_back(Item->GroupID);
    NotePlace(Item->GroupID, FItems.size());
  }
  return AppendItem(std::move(Item));
}

void TDataStreamList::Insert(int Index, std::unique_ptr<TDataStream> Item) {
  if (Index < 0 || Index > Count()) foundation::RaiseListIndexError(Index);
  if (!Item) return;
  Item->GroupID.FRecord = this;
  if (FGroupIDsKept) FGroupIDs.insert(FGroupIDs.begin() + Index, Item->GroupID);
  InsertItem(Index, std::move(Item));
  // The groups from Index on moved one place on.
  if (FGroupIDsKept) RebuildPlaces();
}

void TDataStreamList::Reserve(int Count) {
  TDSObjectList<TDataStream>::Reserve(Count);
  if (FGroupIDsKept && Count > 0) FGroupIDs.reserve(static_cast<size_t>(Count));
}

namespace {
using GroupPool = dspool::TBlockPool<sizeof(TDataStream)>;
using RangePool = dspool::TBlockPool<sizeof(TAddressRange)>;
}  // namespace

void TDataStreamList::RoomForMore(size_t Count) {
  // Room for them all (a record given its groups a few at a time still grows by doubling).
  const size_t need = FItems.size() + Count;
  if (need > FItems.capacity() || (FGroupIDsKept && need > FGroupIDs.capacity()))
    Reserve(static_cast<int>(std::max(need, 2 * FItems.size())));
}

void TDataStreamList::MakeRangeGroups(std::span<const TRangeGroupValues> Groups, TDataStream** Made,
                                      void* const* GroupBlocks, void* const* RangeBlocks) noexcept {
  for (size_t made = 0; made < Groups.size(); ++made) {
    const TRangeGroupValues& values = Groups[made];
    // The blocks are those the classes' own operator new would give: the objects are freed
    // like any other.
    auto* group = ::new (GroupBlocks[made]) TDataStream;
    FItems.emplace_back(group);
    group->GroupID.FValue = values.GroupID;
    group->GroupID.FRecord = this;
    if (FGroupIDsKept) {
      FGroupIDs.push_back(values.GroupID);
      NotePlace(values.GroupID, FItems.size() - 1);
    }
    Made[made] = group;
    auto* range = ::new (RangeBlocks[made]) TAddressRange;
    group->FItems.emplace_back(range);
    group->FAddressRangeFound = range;
    range->RangeStart = values.RangeStart;
    range->RangeEnd = values.RangeEnd;
    range->BitsUsed = values.BitsUsed;
    range->LoBlockCounterId = values.LoBlockCounterId;
    range->HiBlockCounterId = values.HiBlockCounterId;
  }
}

void TDataStreamList::TakeRangeGroupBlocks(void** GroupBlocks, void** RangeBlocks, size_t Count) {
  GroupPool::AllocateMany(GroupBlocks, Count);
  try {
    RangePool::AllocateMany(RangeBlocks, Count);
  } catch (...) {
    for (size_t i = 0; i < Count; ++i) GroupPool::Release(GroupBlocks[i]);
    throw;
  }
}

void TDataStreamList::ReleaseRangeGroupBlocks(void* const* GroupBlocks, void* const* RangeBlocks,
                                              size_t Count) noexcept {
  for (size_t i = 0; i < Count; ++i) {
    GroupPool::Release(GroupBlocks[i]);
    RangePool::Release(RangeBlocks[i]);
  }
}

void TDataStreamList::AddRangeGroups(std::span<const TRangeGroupValues> Groups, TDataStream** Made) {
  if (Groups.empty()) return;
  RoomForMore(Groups.size());
  constexpr size_t kRun = 32;
  void* groupBlocks[kRun];
  void* rangeBlocks[kRun];
  for (size_t from = 0; from < Groups.size(); from += kRun) {
    const size_t run = std::min(kRun, Groups.size() - from);
    TakeRangeGroupBlocks(groupBlocks, rangeBlocks, run);
    // Nothing fails from here on: the record's room was made above, and a group holds its
    // range in itself.
    MakeRangeGroups(Groups.subspan(from, run), Made + from, groupBlocks, rangeBlocks);
  }
}

void TDataStreamList::AddRangeGroups(std::span<const TRangeGroupValues> Groups, TDataStream** Made,
                                     void* const* GroupBlocks, void* const* RangeBlocks) {
  if (Groups.empty()) return;
  RoomForMore(Groups.size());
  MakeRangeGroups(Groups, Made, GroupBlocks, RangeBlocks);
}

TExtraData* TDataStreamList::AddExtraGroup(int32_t GroupID) {
  // Both made before the record changes: a failed allocation leaves it as it was.
  auto group = std::make_unique<TDataStream>();
  std::unique_ptr<TItemData> item = CreateItem<TExtraData>();
  auto* extra = static_cast<TExtraData*>(item.get());
  if (item) group->AppendItem(std::move(item));
  group->GroupID.FValue = GroupID;
  TDataStream* raw = group.get();
  Add(std::move(group));
  // A registry giving no item for the class leaves the group empty, as ExtraData would.
  return extra ? extra : raw->ExtraData();
}

std::unique_ptr<TDataStream> TDataStreamList::Extract(TDataStream* Item) {
  const int index = IndexOf(Item);
  if (index < 0) return nullptr;
  std::unique_ptr<TDataStream> taken = std::move(FItems[static_cast<size_t>(index)]);
  FItems.erase(FItems.begin() + index);
  if (FGroupIDsKept) {
    FGroupIDs.erase(FGroupIDs.begin() + index);
    RebuildPlaces();
  }
  taken->GroupID.FRecord = nullptr;
  return taken;
}

int TDataStreamList::Remove(TDataStream* Item) {
  const int index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

void TDataStreamList::Delete(int Index) {
  TDSObjectList<TDataStream>::Delete(Index);
  if (FGroupIDsKept) {
    FGroupIDs.erase(FGroupIDs.begin() + Index);
    RebuildPlaces();
  }
}

void TDataStreamList::Clear() {
  TDSObjectList<TDataStream>::Clear();
  FGroupIDs.clear();
  FGroupIDsKept = true;
  FPlaceOf = MakeNoPlaces();
}

void TDataStreamList::RebuildGroupIDs() const {
  FGroupIDs.resize(FItems.size());
  for (size_t i = 0; i < FItems.size(); ++i) FGroupIDs[i] = FItems[i]->GroupID;
  FGroupIDsKept = true;
  RebuildPlaces();
}

void TDataStreamList::RebuildPlaces() const {
  FPlaceOf = MakeNoPlaces();
  const size_t count = std::min<size_t>(FGroupIDs.size(), kNoPlace);
  // From the end, so that the first group of an id held twice is the one noted.
  for (size_t i = count; i-- > 0;)
    if (static_cast<uint32_t>(FGroupIDs[i]) < kPlacedIDs) FPlaceOf[static_cast<size_t>(FGroupIDs[i])] = static_cast<uint8_t>(i);
}

TDataStream* TDataStreamList::FindDataStream(int32_t aGroupID) const {
  if (aGroupID < 0) return nullptr;
  // The tables answer only while they match the list; a hit is checked against the group
  // itself, so a table left behind by some change of the list cannot give a wrong group.
  // A small id's group is taken from the place noted for it (the first group holding the
  // id), any other by a scan of the table of ids.
  if (!FGroupIDsKept || FGroupIDs.size() != FItems.size()) RebuildGroupIDs();
  if (static_cast<uint32_t>(aGroupID) < kPlacedIDs) {
    const uint8_t place = FPlaceOf[static_cast<size_t>(aGroupID)];
    if (place != kNoPlace && place < FItems.size() && FItems[place]->GroupID == aGroupID) return FItems[place].get();
  }
  const int32_t* ids = FGroupIDs.data();
  const size_t count = FGroupIDs.size();
  for (size_t i = 0; i < count; ++i)
    if (ids[i] == aGroupID) {
      if (FItems[i]->GroupID == aGroupID) return FItems[i].get();
      RebuildGroupIDs();
      for (const auto& group : FItems)
        if (group->GroupID == aGroupID) return group.get();
      return nullptr;
    }
  return nullptr;
}

void TDataStreamList::Assign(const netmsg::TPersistent& Source) {
  if (&Source == this) return;
  RecordNoMayChange();
  const auto* source = dynamic_cast<const TDataStreamList*>(&Source);
  if (!source) {
    netmsg::TPersistent::Assign(Source);
    return;
  }
  Clear();
  ItemTypeToSave = source->ItemTypeToSave;
  RecordNo = source->RecordNo;
  Different = source->Different;
  FGUID = source->FGUID;
  FGuidStr = source->FGuidStr;
  ResetToDefault = source->ResetToDefault;
  for (const auto& group : source->FItems) Add(CopyOf(*group));
}

void TDataStreamList::Read_Data(TDSReader& reader) {
  RecordNoMayChange();
  dsio::ReadObjectHeader(reader, *this);
  if (!dsio::ReadClassNameIs(reader, ClassName())) return;
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    std::unique_ptr<TDataStream> group = CreateRegistered<TDataStream>(reader.ReadString());
    if (!group) continue;  // skipped: its form is not read
    TDataStream* raw = group.get();
    Add(std::move(group));
    raw->Read_Data(reader);
  }
  reader.ReadListEnd();
}

void TDataStreamList::Write_Data(TDSWriter& writer) {
  dsio::WriteObjectHeader(writer, *this);
  writer.WriteString(ClassName());
  writer.WriteListBegin();
  for (const auto& group : FItems) {
    writer.WriteString(group->ClassName());
    group->Write_Data(writer, ItemTypeToSave);
  }
  writer.WriteListEnd();
}

void TDataStreamList::Read_BinaryData(TDSReader& reader) {
  const int64_t length = ReadI64(reader);
  if (length <= 0) return;
  dsio::CheckLeft(reader.Stream(), static_cast<uint64_t>(length));
  TDSMemoryStream buffer;
  // The read fills the buffer whole or raises.
  reader.Read(buffer.SetSizeForOverwrite(length), length);
  ParseBinary(buffer);
}

// A field that the buffer cannot give whole ends the whole record: what was read stays,
// and no count taken from the buffer goes on creating groups or items past its end.
void TDataStreamList::ParseBinary(TDSMemoryStream& ms) {
  RecordNoMayChange();
  int32_t groupCount;
  if (!dsio::ReadI32(ms, groupCount)) return;
  int32_t recordNo;
  if (!dsio::ReadI32(ms, recordNo)) return;
  RecordNo = recordNo;
  uint8_t different;
  if (!dsio::ReadU8(ms, different)) return;
  Different = different != 0;
  uint32_t guidLength;
  if (!dsio::ReadU32(ms, guidLength)) return;
  dsio::CheckLeft(ms, guidLength);
  std::string guid(guidLength, '\0');
  ms.ReadBuffer(guid.data(), guidLength);
  SetGuidStr(guid);
  ReserveFor(FItems, groupCount, ms, 4);
  ReserveFor(FGroupIDs, groupCount, ms, 4);
  for (int32_t i = 0; i < groupCount; ++i) {
    int32_t groupID;
    if (!dsio::ReadI32(ms, groupID)) return;
    auto group = std::make_unique<TDataStream>();
    group->GroupID = groupID;
    TDataStream* raw = group.get();
    Add(std::move(group));
    if (!raw->Read_BinaryData(ms)) return;
  }
}

void TDataStreamList::Write_BinaryData(TDSWriter& writer) {
  TDSMemoryStream buffer;
  dsio::WriteU32(buffer, static_cast<uint32_t>(Count()));
  dsio::WriteU32(buffer, static_cast<uint32_t>(RecordNo));
  dsio::WriteU8(buffer, Different ? 1 : 0);
  const std::string& guid = GuidStr();
  dsio::WriteU32(buffer, static_cast<uint32_t>(guid.size()));
  dsio::WriteBytes(buffer, guid.data(), static_cast<int64_t>(guid.size()));
  for (const auto& group : FItems) {
    dsio::WriteU32(buffer, static_cast<uint32_t>(group->GroupID));
    group->Write_BinaryData(buffer, ItemTypeToSave);
  }
  WriteI64(writer, buffer.Size());
  writer.Write(buffer.Memory(), buffer.Size());
}

void TDataStreamList::SaveToStream(foundation::TStream& stream) {
  TDSWriter writer(stream);
  if (FOwner) {
    if (FOwner->Version == 1)
      Write_Data(writer);
    else if (FOwner->Version == 2)
      Write_BinaryData(writer);
    return;
  }
  writer.WriteInteger(2);
  Write_BinaryData(writer);
}

void TDataStreamList::LoadFromStream(foundation::TStream& stream) {
  Clear();
  stream.SetPosition(0);
  TDSReader reader(stream);
  if (FOwner) {
    if (FOwner->Version == 1)
      Read_Data(reader);
    else if (FOwner->Version == 2)
      Read_BinaryData(reader);
    return;
  }
  if (reader.NextValue() != netmsg::TValueType::vaInt8) {
    Read_Data(reader);
    return;
  }
  if (reader.ReadInteger() == 2) Read_BinaryData(reader);
}

void TDataStreamList::SaveToFile(const std::string& fileName) {
  TDSMemoryStream stream;
  SaveToStream(stream);
  stream.SaveToFile(fileName);
}

void TDataStreamList::LoadFromFile(const std::string& fileName) {
  TDSMemoryStream stream;
  stream.LoadFromFile(fileName);
  LoadFromStream(stream);
}

// ---------------------------------------------------------------------------------------
// TRecordTypeList

int TRecordTypeList::Add(std::unique_ptr<TDataStreamList> Item) {
  if (!Item) return -1;
  Item->SetOwner(this);
  // Records mostly arrive in order: the place is found from the end.
  size_t index = FItems.size();
  while (index > 0 && FItems[index - 1]->RecordNo > Item->RecordNo) --index;
  if (index != FItems.size()) {
    DropRecordIndex();
  } else if (FRecordIndexed) {
    // Appended: the places of the others stand.
    const int32_t no = Item->RecordNo;
    if (no > (FRun.empty() ? FIndexTop : int64_t{FRun.back()})) {
      // Above every number held: its number joins the run, without an entry of the table.
      FRun.push_back(no);
      try {
        FItems.push_back(std::move(Item));
      } catch (...) {
        FRun.pop_back();
        throw;
      }
      return static_cast<int>(index);
    }
    EndRun();
    const auto [at, added] = FRecordAt.try_emplace(no, static_cast<uint32_t>(index));
    if (!added) at->second = kSeveralRecords;
    FIndexTop = std::max<int64_t>(FIndexTop, no);
  }
  if (index == FItems.size())
    FItems.push_back(std::move(Item));
  else
    FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(index), std::move(Item));
  if (FRecordIndexed) FRunFrom = FItems.size();  // the run, empty here, starts after the record
  return static_cast<int>(index);
}

void TRecordTypeList::Insert(int Index, std::unique_ptr<TDataStreamList> Item) {
  if (Item) Item->SetOwner(this);
  DropRecordIndex();
  InsertItem(Index, std::move(Item));
}

std::unique_ptr<TDataStreamList> TRecordTypeList::Extract(TDataStreamList* Item) {
  std::unique_ptr<TDataStreamList> taken = TDSObjectList<TDataStreamList>::Extract(Item);
  if (taken) {
    DropRecordIndex();
    taken->SetOwner(nullptr);
  }
  return taken;
}

int TRecordTypeList::Remove(TDataStreamList* Item) {
  DropRecordIndex();
  return TDSObjectList<TDataStreamList>::Remove(Item);
}

void TRecordTypeList::Delete(int Index) {
  DropRecordIndex();
  TDSObjectList<TDataStreamList>::Delete(Index);
}

void TRecordTypeList::Clear() {
  DropRecordIndex();
  TDSObjectList<TDataStreamList>::Clear();
}

void TRecordTypeList::BuildRecordIndex() const {
  FRecordAt.clear();
  FRun.clear();
  FRunFrom = FItems.size();
  FIndexTop = kNoTop;
  FRecordAt.reserve(FItems.size());
  for (size_t i = 0; i < FItems.size(); ++i) {
    const int32_t no = FItems[i]->RecordNo;
    const auto [at, added] = FRecordAt.try_emplace(no, static_cast<uint32_t>(i));
    if (!added) at->second = kSeveralRecords;
    FIndexTop = std::max<int64_t>(FIndexTop, no);
  }
  FRecordIndexed = true;
}

void TRecordTypeList::EndRun() {
  if (FRun.empty()) return;
  try {
    // Every number of the run is above those of the table: each gets an entry of its own.
    for (size_t k = 0; k < FRun.size(); ++k) FRecordAt.try_emplace(FRun[k], static_cast<uint32_t>(FRunFrom + k));
  } catch (...) {
    // Part of the run in the table: the index is built again when next needed.
    FRecordIndexed = false;
    throw;
  }
  FIndexTop = FRun.back();
  FRunFrom += FRun.size();
  FRun.clear();
}

int64_t TRecordTypeList::IndexedPlace(int32_t aRecordNo) const {
  if (aRecordNo <= FIndexTop) {
    const auto at = FRecordAt.find(aRecordNo);
    return at == FRecordAt.end() ? -1 : int64_t{at->second};
  }
  // Above the table: only the run can hold it, once.
  if (FRun.empty() || aRecordNo < FRun.front() || aRecordNo > FRun.back()) return -1;
  // Numbers appended without gaps sit at their distance from the run's first.
  const size_t k = static_cast<size_t>(int64_t{aRecordNo} - FRun.front());
  if (k < FRun.size() && FRun[k] == aRecordNo) return static_cast<int64_t>(FRunFrom + k);
  const auto at = std::lower_bound(FRun.begin(), FRun.end(), aRecordNo);
  if (at == FRun.end() || *at != aRecordNo) return -1;
  return static_cast<int64_t>(FRunFrom) + (at - FRun.begin());
}

int64_t TRecordTypeList::PlaceOf(int32_t aRecordNo, int64_t From) const {
  const int64_t count = Count();
  for (int pass = 0; pass < 2; ++pass) {
    if (!FRecordIndexed) BuildRecordIndex();
    const int64_t place = IndexedPlace(aRecordNo);
    if (place < 0) return -1;
    if (place == kSeveralRecords) break;
    if (place < count && FItems[static_cast<size_t>(place)]->RecordNo == aRecordNo) return place;
    FRecordIndexed = false;  // stale: built again once
  }
  // The first from From onwards, else the first before it.
  for (int64_t i = From; i < count; ++i)
    if (FItems[static_cast<size_t>(i)]->RecordNo == aRecordNo) return i;
  const int64_t last = std::min<int64_t>(From, count - 1);
  for (int64_t i = 0; i <= last; ++i)
    if (FItems[static_cast<size_t>(i)]->RecordNo == aRecordNo) return i;
  return -1;
}

TDataStreamList* TRecordTypeList::FindDataStreamList(int32_t aRecordNo) const {
  const int64_t place = PlaceOf(aRecordNo, 0);
  return place < 0 ? nullptr : FItems[static_cast<size_t>(place)].get();
}

TDataStreamList* TRecordTypeList::GetDataStreamList(int32_t aRecordNo, bool& IsNewRecord) {
  IsNewRecord = false;
  const int64_t count = Count();
  const int64_t start = std::max<int64_t>(int64_t{aRecordNo} - 2, 0);
  // Records numbered from 0 or 1 without gaps sit at start or just after it.
  for (int64_t i = start; i < count && i < start + 3; ++i)
    if (FItems[static_cast<size_t>(i)]->RecordNo == aRecordNo) return FItems[static_cast<size_t>(i)].get();
  if (const int64_t place = PlaceOf(aRecordNo, start); place >= 0) return FItems[static_cast<size_t>(place)].get();
  auto record = std::make_unique<TDataStreamList>();
  record->RecordNo = aRecordNo;
  TDataStreamList* raw = record.get();
  Add(std::move(record));
  IsNewRecord = true;
  return raw;
}

TDataStreamList* TRecordTypeList::GetDataStreamList(const platform::Guid& aGuid, bool& IsNewRecord) {
  IsNewRecord = false;
  for (const auto& record : FItems)
    if (record->GUID() == aGuid) return record.get();
  auto record = std::make_unique<TDataStreamList>();
  record->SetGUID(aGuid);
  TDataStreamList* raw = record.get();
  Add(std::move(record));
  IsNewRecord = true;
  return raw;
}

TDataStreamList* TRecordTypeList::GetDataStreamList(const platform::Guid& aGuid, int32_t aRecordNo,
                                                    bool& IsNewRecord) {
  IsNewRecord = false;
  for (const auto& record : FItems)
    if (record->GUID() == aGuid && record->RecordNo == aRecordNo) return record.get();
  auto record = std::make_unique<TDataStreamList>();
  record->SetGUID(aGuid);
  record->RecordNo = aRecordNo;
  TDataStreamList* raw = record.get();
  Add(std::move(record));
  IsNewRecord = true;
  return raw;
}

bool TRecordTypeList::AnyRecordDifferent() {
  const size_t count = FItems.size();
  const size_t from = FDifferentAt < count ? FDifferentAt : 0;
  for (size_t k = 0; k < count; ++k) {
    const size_t at = from + k < count ? from + k : from + k - count;
    if (FItems[at]->Different) {
      FDifferentAt = at;
      return true;
    }
  }
  return false;
}

void TRecordTypeList::DeleteDataStreamList(int32_t aRecordNo) {
  const int64_t place = PlaceOf(aRecordNo, 0);
  if (place < 0) return;
  DropRecordIndex();
  FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(place));
}

void TRecordTypeList::Assign(const netmsg::TPersistent& Source) {
  if (&Source == this) return;
  const auto* source = dynamic_cast<const TRecordTypeList*>(&Source);
  if (!source) {
    netmsg::TPersistent::Assign(Source);
    return;
  }
  Clear();
  RecordType = source->RecordType;
  Different = source->Different;
  for (const auto& record : source->FItems) Add(CopyOf(*record));
}

void TRecordTypeList::Read_Data(TDSReader& reader) {
  Clear();
  Version = 1;  // a header without the property leaves the older encoding
  dsio::ReadObjectHeader(reader, *this);
  if (!dsio::ReadClassNameIs(reader, ClassName())) return;
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    std::unique_ptr<TDataStreamList> record = CreateRegistered<TDataStreamList>(reader.ReadString());
    if (!record) continue;  // skipped: the record is not read
    if (Version == 1)
      record->Read_Data(reader);
    else if (Version == 2)
      record->Read_BinaryData(reader);
    Add(std::move(record));
  }
  reader.ReadListEnd();
}

void TRecordTypeList::Write_Data(TDSWriter& writer) {
  Version = 2;
  dsio::WriteObjectHeader(writer, *this);
  writer.WriteString(ClassName());
  writer.WriteListBegin();
  for (const auto& record : FItems) {
    writer.WriteString(record->ClassName());
    record->Write_BinaryData(writer);
  }
  writer.WriteListEnd();
}

void TRecordTypeList::SaveToStream(foundation::TStream& stream) {
  TDSWriter writer(stream);
  writer.WriteSignature();
  Write_Data(writer);
}

void TRecordTypeList::LoadFromStream(foundation::TStream& stream) {
  Clear();
  stream.SetPosition(0);
  TDSReader reader(stream);
  reader.ReadSignature();
  Read_Data(reader);
}

void TRecordTypeList::SaveToFile(const std::string& fileName) {
  TDSMemoryStream stream;
  SaveToStream(stream);
  stream.SaveToFile(fileName);
}

void TRecordTypeList::LoadFromFile(const std::string& fileName) {
  TDSMemoryStream stream;
  stream.LoadFromFile(fileName);
  LoadFromStream(stream);
}

// ---------------------------------------------------------------------------------------
// TRecordTypeGroupList

TRecordTypeList* TRecordTypeGroupList::GetRecordTypeList(int32_t aRecordType, bool& IsNewRecord) {
  IsNewRecord = false;
  for (const auto& recordType : FItems)
    if (recordType->RecordType == aRecordType) return recordType.get();
  auto recordType = std::make_unique<TRecordTypeList>();
  recordType->RecordType = aRecordType;
  TRecordTypeList* raw = recordType.get();
  Add(std::move(recordType));
  IsNewRecord = true;
  return raw;
}

void TRecordTypeGroupList::Assign(const netmsg::TPersistent& Source) {
  if (&Source == this) return;
  const auto* source = dynamic_cast<const TRecordTypeGroupList*>(&Source);
  if (!source) {
    netmsg::TPersistent::Assign(Source);
    return;
  }
  Clear();
  for (const auto& recordType : source->FItems) Add(CopyOf(*recordType));
}

void TRecordTypeGroupList::Read_Data(TDSReader& reader) {
  dsio::ReadObjectHeader(reader, *this);
  if (!dsio::ReadClassNameIs(reader, ClassName())) return;
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    std::unique_ptr<TRecordTypeList> recordType = CreateRegistered<TRecordTypeList>(reader.ReadString());
    if (!recordType) continue;  // skipped: its body is not read
    TRecordTypeList* raw = recordType.get();
    Add(std::move(recordType));
    raw->Read_Data(reader);
  }
  reader.ReadListEnd();
}

void TRecordTypeGroupList::Write_Data(TDSWriter& writer) {
  dsio::WriteObjectHeader(writer, *this);
  writer.WriteString(ClassName());
  writer.WriteListBegin();
  for (const auto& recordType : FItems) {
    writer.WriteString(recordType->ClassName());
    recordType->Write_Data(writer);
  }
  writer.WriteListEnd();
}

void TRecordTypeGroupList::SaveToStream(foundation::TStream& stream) {
  TDSWriter writer(stream);
  writer.WriteSignature();
  Write_Data(writer);
}

void TRecordTypeGroupList::LoadFromStream(foundation::TStream& stream) {
  Clear();
  stream.SetPosition(0);
  TDSReader reader(stream);
  reader.ReadSignature();
  Read_Data(reader);
}

void TRecordTypeGroupList::SaveToFile(const std::string& fileName) {
  TDSMemoryStream stream;
  SaveToStream(stream);
  stream.SaveToFile(fileName);
}

void TRecordTypeGroupList::LoadFromFile(const std::string& fileName) {
  TDSMemoryStream stream;
  stream.LoadFromFile(fileName);
  LoadFromStream(stream);
}

}  // namespace panel
