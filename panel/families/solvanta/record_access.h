// The record-access pattern of the Solvanta panel: every list of the panel reads and writes
// its items' fields through the same few operations, over one field description each, so that
// a record table (record type, group, length, codec, property) is data and the panel's named
// operations stay thin.
//
// - fill all: load one for every item of the list, in list order, with the item's own number;
// - load one (RecordNo, IsDefault, Target): nothing for a number outside the list; the group is
//   retrieved (the panel's RetrieveRecord, the family's group lengths) and, when that gives
//   bytes, decoded into list item RecordNo through the property setter, or with IsDefault into
//   Target (nothing without one; the list item stays);
// - set one (RecordNo, Value): nothing for a number outside the list; the list item takes the
//   value through its setter and the group is written into the file image (a group shared with
//   other fields: its current bytes with this field replaced; a group of its own: fresh bytes of
//   the field's length). It always writes.
// - item set, list set and the defaults over a table of an item's fields (TRecordTable).
//
// Record numbers: item i of a list holds record i + FirstRecordNo (1 for the lists counted
// from 1; 0 for the user and door groups, counted from 0), which is the item's number.
//
// Main thread only, like the panel.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/cached_cast.h"
#include "netmsg/object_model/halvion_object.h"
#include "panel/options/record_items.h"
#include "panel/panel_base.h"
#include "platform/guid.h"

namespace panel {

// The bytes of a group as its field decoders take them.
using TGroupBytes = std::span<const uint8_t>;

// A group's bytes as a read gives them to a reader that only decodes them: in place in the
// store's image when they are there (RetrieveRecordGroupView), else in Spare. They hold until
// the store is next written.
struct TGroupRead {
  TGroupBytes Bytes;
  TDynArray Spare;
  uint8_t operator[](size_t Index) const { return Bytes[Index]; }
  size_t size() const { return Bytes.size(); }
};

// The panel side of the pattern: retrieval into DA and the file-image write.
class TRecordAccess {
 public:
  // DefaultRecordFound receives the found-in-defaults output of every retrieval. Bytes is the
  // panel's room for a group being composed (Compose, Rewrite): a list write composes
  // thousands of groups, and an array of its own for each would cost an allocation and a
  // free per group written.
  // Text is the panel's room for the label text a read gives (ReadLabel).
  TRecordAccess(THalvion_Panel& Panel, bool& DefaultRecordFound, TDynArray& Bytes, std::u16string& Text)
      : FPanel(Panel), FDefaultRecordFound(DefaultRecordFound), FBytes(Bytes), FText(Text) {}

  bool Retrieve(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t Length, bool IsDefault,
                TDynArray& DA) const {
    return FPanel.RetrieveRecord(RecordType, RecordNo, GroupID, Length, DA, FDefaultRecordFound, 0, IsDefault);
  }
  // The read Retrieve makes, for a reader that only decodes the bytes: no copy of them when
  // the store holds the group.
  bool Read(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t Length, bool IsDefault,
            TGroupRead& Into) const {
    return RetrieveRecordGroupView(FPanel.DSMan(), RecordType, RecordNo, GroupID, Length, Into.Bytes, Into.Spare,
                                   FDefaultRecordFound, IsDefault);
  }
  // A label or name group: the read Retrieve makes, then, from the current record (not
  // IsDefault), the store's blank padding of the group (from the label read when it came from
  // the default image because the store lacked it), judged on the group the read just found.
  bool RetrieveLabel(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t Length, bool IsDefault,
                     TDynArray& DA) const {
    return RetrieveLabelGroup(FPanel.DSMan(), RecordType, RecordNo, GroupID, Length, DA, FDefaultRecordFound,
                              IsDefault);
  }
  // The same read for a reader that only takes the label's text (LabelFromRecordGroup): the
  // text, made from the group's image in place where it can be, or null when the read gives
  // nothing. The text is in the panel's room (a fill reads a label or two per item, and a text
  // of its own for each cost an allocation and a free): it holds until the next label read.
  const std::u16string* ReadLabel(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t Length,
                                  bool IsDefault) const {
    std::u16string& text = FText;
    if (!RetrieveLabelGroupView(FPanel.DSMan(), RecordType, RecordNo, GroupID, Length, FDefaultRecordFound, IsDefault,
                                [&text](std::span<const uint8_t> Bytes, size_t End) { LabelFromRecordGroup(Bytes, End, text); }))
      return nullptr;
    return &text;
  }
  TDataStreamManager* DSMan() const { return FPanel.DSMan(); }
  void Store(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, const TDynArray& DA) const {
    if (TDataStreamManager* dsm = FPanel.DSMan()) dsm->SetRecord(RecordType, RecordNo, GroupID, DA, TDataType::dtFile);
  }
  // Store of fresh bytes that Fill(TDynArray&) composes (from empty) in the panel's room.
  // Fill only composes bytes: it neither reads nor writes the store.
  template <class F>
  void Compose(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, F&& Fill) const {
    FBytes.clear();
    Fill(FBytes);
    Store(RecordType, RecordNo, GroupID, FBytes);
  }
  // A group holding other fields too: the read Retrieve makes (its bytes taken in place when
  // the store holds the group at the table's length), at least Length bytes of it (zeros
  // added), changed by Edit(TDynArray&) in the panel's room and stored; false, nothing
  // written, when the read gives nothing. Edit only changes bytes.
  template <class F>
  bool Rewrite(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t Length, F&& Edit) const {
    // The read and the write find the record once.
    const TDataStreamManager::TRecordHold hold(FPanel.DSMan(), RecordType, RecordNo);
    std::span<const uint8_t> read;
    if (!RetrieveRecordGroupView(FPanel.DSMan(), RecordType, RecordNo, GroupID, Length, read, FBytes,
                                 FDefaultRecordFound, false))
      return false;
    // A read the store could not give in place filled the room itself.
    if (read.data() != FBytes.data()) FBytes.assign(read.begin(), read.end());
    if (FBytes.size() < Length) FBytes.resize(Length, 0);
    Edit(FBytes);
    Store(RecordType, RecordNo, GroupID, FBytes);
    return true;
  }

 private:
  THalvion_Panel& FPanel;
  bool& FDefaultRecordFound;
  TDynArray& FBytes;
  std::u16string& FText;
};

// One field of a record table: where its bytes are and how they become the property.
template <class Item, class Value>
struct TRecordField {
  uint32_t RecordType = 0;
  uint32_t GroupID = 0;
  uint32_t Length = 0;
  // The group holds other fields too: a set one rewrites its current bytes.
  bool Shared = false;
  Value (*Get)(const Item& From) = nullptr;
  void (*Set)(Item& Into, const Value& V) = nullptr;
  Value (*Decode)(TGroupBytes DA) = nullptr;
  // Into DA (the group's bytes, at least Length long).
  void (*Encode)(const Value& V, TDynArray& DA) = nullptr;
};

// Object as an Item, null for an object of another class. A list's items are nearly all of
// one or two classes, and every field of every item asks: the classes last proved are checked
// before the dynamic_cast.
template <class Item>
Item* AsItem(foundation::THalvionObject* Object) {
  static foundation::TCastCacheSet<2> seen;
  return foundation::CachedDownCast<Item>(Object, seen);
}
template <class Item>
const Item* AsItem(const foundation::THalvionObject* Object) {
  return AsItem<Item>(const_cast<foundation::THalvionObject*>(Object));
}

// The item of record RecordNo, null outside the list or for an item of another class.
template <class Item>
Item* RecordItem(const foundation::THalvionObjectList* List, uint32_t RecordNo, uint32_t FirstRecordNo = 1) {
  if (!List || RecordNo < FirstRecordNo) return nullptr;
  const uint64_t index = uint64_t{RecordNo} - FirstRecordNo;
  if (index >= static_cast<uint64_t>(List->Count())) return nullptr;
  // The item as the list holds it, cast to Item in one step: the typed lists' GetItem adds a
  // dynamic_cast to their item class, and the object list's its cast to a model object (out of
  // line), where Item, a model class of that family, says the same.
  static foundation::TCastCacheSet<2> seen;
  return foundation::CachedDownCast<Item>(List->netmsg::TPersistentObjectList::GetItem(static_cast<int>(index)), seen);
}

// Load one for each field of Fields, which share one group (the record type, group and
// length of the first), from one read of it: every load one would read the same bytes.
template <class Item, class Value, size_t N>
void LoadGroupFields(const TRecordAccess& Access, const foundation::THalvionObjectList* List,
                     const TRecordField<Item, Value>* const (&Fields)[N], uint32_t RecordNo, bool IsDefault,
                     Item* Target, uint32_t FirstRecordNo = 1) {
  static_assert(N > 0);
  Item* item = RecordItem<Item>(List, RecordNo, FirstRecordNo);
  if (!item) return;
  const TRecordField<Item, Value>& group = *Fields[0];
  TGroupRead da;
  if (!Access.Read(group.RecordType, RecordNo, group.GroupID, group.Length, IsDefault, da)) return;
  Item* into = IsDefault ? Target : item;
  if (!into) return;
  // Every value is decoded before any goes in: a setter may write the store.
  Value values[N];
  for (size_t i = 0; i < N; ++i) values[i] = Fields[i]->Decode(da.Bytes);
  for (size_t i = 0; i < N; ++i) Fields[i]->Set(*into, std::move(values[i]));
}

template <class Item, class Value>
void LoadOne(const TRecordAccess& Access, const foundation::THalvionObjectList* List,
             const TRecordField<Item, Value>& Field, uint32_t RecordNo, bool IsDefault, Item* Target,
             uint32_t FirstRecordNo = 1) {
  const TRecordField<Item, Value>* const fields[] = {&Field};
  LoadGroupFields(Access, List, fields, RecordNo, IsDefault, Target, FirstRecordNo);
}

template <class Item, class Value>
void FillAll(const TRecordAccess& Access, const foundation::THalvionObjectList* List,
             const TRecordField<Item, Value>& Field, uint32_t FirstRecordNo = 1) {
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i)
    if (const foundation::THalvionObject* item = List->GetItem(i))
      LoadOne(Access, List, Field, item->No, false, static_cast<Item*>(nullptr), FirstRecordNo);
}

// Set one for each of the Count fields of Fields with the value of Values at its place, the
// fields sharing one group (the record type, group and length of the first; shared unless
// there is one): the list item takes every value, then the group is written once with all of
// them, as the set ones one after the other would leave it.
template <class Item, class Value>
void SetGroupFields(const TRecordAccess& Access, const foundation::THalvionObjectList* List,
                    const TRecordField<Item, Value>* const* Fields, const Value* Values, size_t Count,
                    uint32_t RecordNo, uint32_t FirstRecordNo = 1) {
  if (Count == 0) return;
  Item* item = RecordItem<Item>(List, RecordNo, FirstRecordNo);
  if (!item) return;
  for (size_t i = 0; i < Count; ++i) Fields[i]->Set(*item, Values[i]);
  const TRecordField<Item, Value>& group = *Fields[0];
  auto encode = [&](TDynArray& DA) {
    for (size_t i = 0; i < Count; ++i) Fields[i]->Encode(Values[i], DA);
  };
  // The other fields of a shared group keep their bytes; without them nothing is written.
  if (group.Shared) {
    Access.Rewrite(group.RecordType, RecordNo, group.GroupID, group.Length, encode);
    return;
  }
  Access.Compose(group.RecordType, RecordNo, group.GroupID, [&](TDynArray& DA) {
    DA.assign(group.Length, 0);
    encode(DA);
  });
}

template <class Item, class Value, size_t N>
void SetGroupFields(const TRecordAccess& Access, const foundation::THalvionObjectList* List,
                    const TRecordField<Item, Value>* const (&Fields)[N], uint32_t RecordNo, const Value (&Values)[N],
                    uint32_t FirstRecordNo = 1) {
  SetGroupFields(Access, List, Fields, Values, N, RecordNo, FirstRecordNo);
}

template <class Item, class Value>
void SetOne(const TRecordAccess& Access, const foundation::THalvionObjectList* List,
            const TRecordField<Item, Value>& Field, uint32_t RecordNo, const Value& V, uint32_t FirstRecordNo = 1) {
  const TRecordField<Item, Value>* const field = &Field;
  SetGroupFields(Access, List, &field, &V, 1, RecordNo, FirstRecordNo);
}

// One field of a table with its type erased: load one and set one (with a source item's value).
template <class Item>
struct TRecordColumn {
  std::function<void(const TRecordAccess&, const foundation::THalvionObjectList*, uint32_t RecordNo, bool IsDefault,
                     Item* Target)>
      Load;
  std::function<void(const TRecordAccess&, const foundation::THalvionObjectList*, uint32_t RecordNo,
                     const Item& Source)>
      Write;
};

template <class Item, class Value>
TRecordColumn<Item> Column(const TRecordField<Item, Value>& Field, uint32_t FirstRecordNo = 1) {
  return {[Field, FirstRecordNo](const TRecordAccess& A, const foundation::THalvionObjectList* L, uint32_t RecordNo,
                                 bool IsDefault, Item* Target) {
            LoadOne(A, L, Field, RecordNo, IsDefault, Target, FirstRecordNo);
          },
          [Field, FirstRecordNo](const TRecordAccess& A, const foundation::THalvionObjectList* L, uint32_t RecordNo,
                                 const Item& Source) { SetOne(A, L, Field, RecordNo, Field.Get(Source), FirstRecordNo); }};
}

// An item's record table: its used flag and its other fields, in the order they are written.
// Item is a TCustomHalvionObject (Used, Changed).
template <class Item>
struct TRecordTable {
  uint32_t FirstRecordNo = 1;
  TRecordColumn<Item> Used;
  std::vector<TRecordColumn<Item>> Fields;
};

// The item set (SetZone and its kin) with the item Source, at its own number. IsDefault: every
// field is written, then the list item's changed mark is cleared. Otherwise only a changed
// Source is written: its used flag; a used one has every other field written and the list
// item's mark cleared, an unused one gets LoadDefault (the list's load default) instead.
// Nothing for an item of another class or a number outside the list.
template <class Item>
void SetItemRecord(const TRecordAccess& Access, const foundation::THalvionObjectList* List,
                   const TRecordTable<Item>& Table, const foundation::THalvionObject* Source, bool IsDefault,
                   const std::function<void(uint32_t RecordNo)>& LoadDefault) {
  const auto* source = AsItem<Item>(Source);
  if (!source) return;
  const uint32_t recordNo = source->No;
  Item* item = RecordItem<Item>(List, recordNo, Table.FirstRecordNo);
  if (!item) return;
  auto writeFields = [&] {
    for (const TRecordColumn<Item>& column : Table.Fields) column.Write(Access, List, recordNo, *source);
  };
  if (IsDefault) {
    if (Table.Used.Write) Table.Used.Write(Access, List, recordNo, *source);
    writeFields();
    item->SetChanged(false);
    return;
  }
  if (!source->Changed()) return;
  if (Table.Used.Write) Table.Used.Write(Access, List, recordNo, *source);
  if (source->Used()) {
    writeFields();
    item->SetChanged(false);
  } else if (LoadDefault) {
    LoadDefault(recordNo);
  }
}

// The list set: the item set of every item of Value; ResetAfter clears the marks of List.
template <class Item>
void SetListRecords(const TRecordAccess& Access, foundation::THalvionObjectList* List, const TRecordTable<Item>& Table,
                    const foundation::THalvionObjectList* Value, bool ResetAfter,
                    const std::function<void(uint32_t RecordNo)>& LoadDefault) {
  if (!List || !Value) return;
  for (int i = 0; i < Value->Count(); ++i) SetItemRecord(Access, List, Table, Value->GetItem(i), false, LoadDefault);
  if (ResetAfter) List->ResetChanged();
}

// Get...Default: every field of record RecordNo from the default image into Target.
template <class Item>
void GetItemDefault(const TRecordAccess& Access, const foundation::THalvionObjectList* List,
                    const TRecordTable<Item>& Table, uint32_t RecordNo, Item* Target) {
  if (!Target) return;
  if (Table.Used.Load) Table.Used.Load(Access, List, RecordNo, true, Target);
  for (const TRecordColumn<Item>& column : Table.Fields) column.Load(Access, List, RecordNo, true, Target);
}

// Load...Default: a temporary item takes the default record and is written with the item set.
template <class Item>
void LoadItemDefault(const TRecordAccess& Access, const foundation::THalvionObjectList* List,
                     const TRecordTable<Item>& Table, uint32_t RecordNo) {
  if (!RecordItem<Item>(List, RecordNo, Table.FirstRecordNo)) return;
  auto item = std::make_unique<Item>();
  item->No = RecordNo;
  GetItemDefault(Access, List, Table, RecordNo, item.get());
  SetItemRecord<Item>(Access, List, Table, item.get(), true, nullptr);
}

// Every field of Fields from Source into record RecordNo, in order. The values are taken
// first: Source may be the list's own item, which each set one changes.
template <class Item, class Value, size_t N>
void SetFields(const TRecordAccess& Access, const foundation::THalvionObjectList* List,
               const TRecordField<Item, Value>* const (&Fields)[N], uint32_t RecordNo, const Item& Source) {
  Value values[N];
  for (size_t i = 0; i < N; ++i) values[i] = Fields[i]->Get(Source);
  // The groups are of one record (a zone's or a keyswitch's codes): it is found once for all
  // of their rewrites, not once each.
  const TDataStreamManager::TRecordHold hold(Access.DSMan(), Fields[0]->RecordType, RecordNo);
  // Neighbouring fields of one shared group (a zone's pairs of report codes) go in with one
  // read and one write of it.
  for (size_t first = 0, end = 0; first < N; first = end) {
    const TRecordField<Item, Value>& group = *Fields[first];
    for (end = first + 1; end < N && group.Shared; ++end) {
      const TRecordField<Item, Value>& next = *Fields[end];
      if (!next.Shared || next.RecordType != group.RecordType || next.GroupID != group.GroupID ||
          next.Length != group.Length)
        break;
    }
    SetGroupFields(Access, List, Fields + first, values + first, end - first, RecordNo);
  }
}

// Every field of Fields of record RecordNo from the default image into Target.
template <class Item, class Value, size_t N>
void LoadDefaultFields(const TRecordAccess& Access, const foundation::THalvionObjectList* List,
                       const TRecordField<Item, Value>* const (&Fields)[N], uint32_t RecordNo, Item* Target) {
  if (!Target) return;
  for (const auto* field : Fields) LoadOne(Access, List, *field, RecordNo, true, Target);
}

// The items of Stored, as fresh Item objects that take them, replace what List held (the
// stored program-side lists: a second fill leaves the same items).
template <class Item>
void ReplaceWithCopies(foundation::THalvionObjectList& List, const foundation::THalvionObjectList& Stored) {
  List.Clear();
  for (int i = 0; i < Stored.Count(); ++i) {
    auto item = std::make_unique<Item>();
    Item* added = item.get();
    List.Add(std::move(item));
    if (const foundation::THalvionObject* source = Stored.GetItem(i)) added->Assign(*source);
  }
}

// ---- Codecs of the record tables -------------------------------------------------------------------

// Byte Offset of the group.
template <size_t Offset>
struct TByteCodec {
  static uint8_t Decode(TGroupBytes DA) { return DA.size() > Offset ? DA[Offset] : 0; }
  static void Encode(const uint8_t& V, TDynArray& DA) {
    if (DA.size() > Offset) DA[Offset] = V;
  }
};

// Bit Bit of byte Offset.
template <size_t Offset, unsigned Bit>
struct TBitCodec {
  static bool Decode(TGroupBytes DA) { return DA.size() > Offset && (DA[Offset] >> Bit & 1u) != 0; }
  static void Encode(const bool& V, TDynArray& DA) {
    if (DA.size() <= Offset) return;
    const auto mask = static_cast<uint8_t>(1u << Bit);
    DA[Offset] = static_cast<uint8_t>(V ? DA[Offset] | mask : DA[Offset] & ~mask);
  }
};

// A little-endian 16-bit number from byte Offset.
template <size_t Offset>
struct TWordCodec {
  static uint32_t Decode(TGroupBytes DA) {
    return DA.size() > Offset + 1 ? uint32_t{DA[Offset]} | uint32_t{DA[Offset + 1]} << 8 : 0;
  }
  static void Encode(const uint32_t& V, TDynArray& DA) {
    if (DA.size() <= Offset + 1) return;
    DA[Offset] = static_cast<uint8_t>(V);
    DA[Offset + 1] = static_cast<uint8_t>(V >> 8);
  }
};

// A report code: byte Offset as two upper-case hexadecimal digits; written back through the
// hex-to-byte conversion (a character that is no hex digit counts 0).
template <size_t Offset>
struct TReportCodeCodec {
  static std::string Decode(TGroupBytes DA);
  static void Encode(const std::string& V, TDynArray& DA);
};

// A label or name: one character per byte up to the first zero byte, without trailing
// characters 0 to 32; written blank-padded to the group's length.
struct TRecordLabelCodec {
  static std::string Decode(TGroupBytes DA);
  static void Encode(const std::string& V, TDynArray& DA);
};

// A login, password or macro label: written zero-padded to the group's length.
struct TZeroPaddedTextCodec {
  static std::string Decode(TGroupBytes DA);
  static void Encode(const std::string& V, TDynArray& DA);
};

// A byte taken as an enumeration value, as stored.
template <class Enum, size_t Offset>
struct TEnumByteCodec {
  static Enum Decode(TGroupBytes DA) { return static_cast<Enum>(DA.size() > Offset ? DA[Offset] : 0); }
  static void Encode(const Enum& V, TDynArray& DA) {
    if (DA.size() > Offset) DA[Offset] = static_cast<uint8_t>(V);
  }
};

// A module serial number in bytes 0 to 3: eight upper-case hexadecimal digits, byte 0 giving
// the first two. Written pair by pair: characters 1-2 into byte 0 and so on, each pair through
// the hex-text conversion (a missing pair gives 0, a character that is no hex digit counts 0).
struct TSerialCodec {
  static std::string Decode(TGroupBytes DA);
  static void Encode(const std::string& V, TDynArray& DA);
};

// A GUID in its 16-byte form (D1, D2 and D3 little-endian, then D4) in bytes 0 to 15; fewer
// bytes give the null GUID.
struct TGuidCodec {
  static platform::Guid Decode(TGroupBytes DA);
  static void Encode(const platform::Guid& V, TDynArray& DA);
};

// 32 area flags (area 1 first) in bytes 0 to 3: bit k of byte j is area 8j + k + 1.
struct TAreaFlagsCodec {
  static std::array<bool, 32> Decode(TGroupBytes DA);
  static void Encode(const std::array<bool, 32>& V, TDynArray& DA);
};

// A label between an item's UTF-16 and a label writer's UTF-8 (netmsg::WideToUtf8 and
// Utf8ToWide). An ASCII label, as nearly every one is, converts character for character,
// which is what the conversions give it, without their decode of each character; any other
// goes through them.
std::string LabelUtf8(const std::u16string& Text);
std::u16string LabelUtf16(const std::string& Text);

std::string ReportCodeText(uint8_t Code);
uint8_t ReportCodeByte(const std::string& Text);

// A report code of Item (byte Offset of a two-byte group shared with another code); Get and
// Set are the item's byte getter and setter. The byte goes between the group and the item as
// it is: its two-digit text read back gives the same byte for every value, and the fills and
// list writes take every code of every zone, user and virtual input.
template <class Item>
using TReportCodeField = TRecordField<Item, uint8_t>;
template <class Item, auto Get, auto Set, uint32_t RecordType, uint32_t GroupID, size_t Offset>
TReportCodeField<Item> ReportCodeField() {
  return {RecordType,
          GroupID,
          2,
          true,
          [](const Item& I) { return (I.*Get)(); },
          [](Item& I, const uint8_t& V) { (I.*Set)(V); },
          &TByteCodec<Offset>::Decode,
          &TByteCodec<Offset>::Encode};
}

template <size_t Offset>
std::string TReportCodeCodec<Offset>::Decode(TGroupBytes DA) {
  return ReportCodeText(DA.size() > Offset ? DA[Offset] : 0);
}

template <size_t Offset>
void TReportCodeCodec<Offset>::Encode(const std::string& V, TDynArray& DA) {
  if (DA.size() > Offset) DA[Offset] = ReportCodeByte(V);
}

}  // namespace panel
