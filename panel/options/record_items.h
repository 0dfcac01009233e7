// What the record-bound reporting objects of the record-based (Solvanta) panels share: each
// item is one record of its record type in the panel's record store and reads its groups
// into its properties (RetrieveRecord), writes its changed properties back into the file
// image (SetRecord) and reloads itself from the default image (ResetToDefault). A list
// owns the items of one record type, numbers them, hands them the record store and fills,
// writes back or resets them all at once.
//
// Group reads and writes go through the record binding of the record-based items
// (items/record_binding.h), so an item without a record store (an unbound copy, or an
// item that took such a copy's values) reads and writes nothing.
//
// Labels are 32-byte groups: one byte per UTF-16 code unit (its low 8 bits), padded with
// blanks; read back up to the first zero byte, each byte the character of the same code,
// trailing blanks and control characters removed.
#pragma once

#include "panel/items/record_binding.h"
#include "panel/options/option_group.h"

#include <cstdint>
#include <memory>
#include <string>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace panel {

// At most 64 account numbers or area entries have groups (1 to 64) of their own; the
// elements past them stay in memory and are neither read nor written.
inline constexpr size_t kRecordElementGroups = 64;

// The checks of the group readers and writers (off). Only while they are on is the check
// message ("Class.Operation") built.
void SetRecordChecks(bool Value);
bool RecordChecks();

// ---- Group codecs ---------------------------------------------------------------------------------

// A label's group bytes: the low 8 bits of each code unit.
std::string LabelBytes(std::u16string_view Label);
// The group of Length bytes (above 0) that StringToDynArray (Pad 32) or, with ZeroEnded,
// NullTerminatedStringToDynArray (Pad 0) make of LabelBytes(Label), composed in DA without the
// text of bytes: the low 8 bits of each code unit up to Length, then Pad; with ZeroEnded the
// last byte 0.
void LabelGroupBytes(std::u16string_view Label, size_t Length, uint8_t Pad, bool ZeroEnded, TDynArray& DA);
// A label group's text (see above), at most 255 characters.
std::u16string LabelFromRecordGroup(std::span<const uint8_t> Bytes);
// The same into Text, in the room it has.
void LabelFromRecordGroup(std::span<const uint8_t> Bytes, std::u16string& Text);
// The same with End, the label's end in Bytes as TDataStreamManager::LabelExtent gives it.
void LabelFromRecordGroup(std::span<const uint8_t> Bytes, size_t End, std::u16string& Text);
// The stored label when it holds more than blanks; otherwise "None" (text 458) for the
// entry without a record, else the translated word, a blank and the number in three
// digits ("Account Profile 004").
std::u16string RecordItemLabel(const std::u16string& Stored, uint32_t RecordIndex, int TextId, const char* Word,
                               uint32_t No);

// An account number into the first four bytes of DA: shorter than eight characters it is
// left-padded with "0" to eight; the character pairs become bytes (a character that is no
// hexadecimal digit counts 0); characters after the eighth are ignored.
void PackAccountDigits(const std::string& Account, TDynArray& DA);
// Every byte of DA as two upper-case hexadecimal digits, leading "0"s removed.
std::string UnpackAccountDigits(const TDynArray& DA);
// A password into the 16 bytes of DA, two digits a byte, first digit in the high nibble
// (a lone last digit too); characters after the 32nd are ignored.
void PackPasswordDigits(const std::string& Password, TDynArray& DA);
// Every byte as two upper-case hexadecimal digits, trailing "0"s removed: a password whose
// last digits are zeros comes back without them.
std::string UnpackPasswordDigits(const TDynArray& DA);

// ---- Items ----------------------------------------------------------------------------------------

// What a record-bound list asks of its items.
class IRecordBoundItem {
 public:
  virtual ~IRecordBoundItem() = default;
  virtual TDataStreamManager* DSMan() const = 0;
  virtual void SetDSMan(TDataStreamManager* Value) = 0;
  virtual uint32_t RecordType() const = 0;
  // Takes Value's data (when Value is another item of this class) and, when the item is
  // then changed, writes its groups and clears Changed. Nothing without a record store or
  // for a Value of another class.
  virtual void SetRecord(const foundation::TCustomHalvionObject* Value) = 0;
  // Reads every group; from the default image when IsDefault (Used and Active never come
  // from there). Nothing without a record store.
  virtual void RetrieveRecord(bool IsDefault) = 0;
  virtual void ResetToDefault() = 0;
};

// The item base over Base (TCustomHalvionObject or one of its descendants): the binding
// (record store and record type), the order of SetRecord and RetrieveRecord, and the steps
// of every group reader and writer. A class gives its writers (WriteGroups) and readers
// (ReadGroups) in its order.
template <class Base>
class TRecordBoundItem : public Base, public IRecordBoundItem {
 public:
  explicit TRecordBoundItem(uint32_t ARecordType) { FBinding.RecordType = ARecordType; }

  TDataStreamManager* DSMan() const override { return FBinding.DSMan; }
  void SetDSMan(TDataStreamManager* Value) override { FBinding.DSMan = Value; }
  uint32_t RecordType() const override { return FBinding.RecordType; }

  void SetRecord(const foundation::TCustomHalvionObject* Value) override {
    if (!Value || !FBinding.DSMan || !Value->InheritsFrom(this->ClassInfo())) return;
    if (Value != this) this->Assign(*Value);
    if (!this->Changed()) return;
    if (NeedsRecord() && Value->RecordIndex == 0) return;
    WriteGroups();
    this->SetChanged(false);
  }

  void RetrieveRecord(bool IsDefault) override {
    if (!FBinding.DSMan) return;
    if (NeedsRecord() && this->RecordIndex == 0) return;
    TReadPass pass(*this);
    ReadGroups(IsDefault);
  }

  void ResetToDefault() override { RetrieveRecord(true); }


 protected:
  // The record store and record type of Source (each class takes them from items of its
  // own class in its Assign).
  void AssignBinding(const TRecordBoundItem& Source) { FBinding = Source.FBinding; }
  // The items of the lists with a "None" entry have nothing to read or write without a
  // record (RecordIndex 0).
  virtual bool NeedsRecord() const { return false; }
  virtual void WriteGroups() = 0;
  virtual void ReadGroups(bool IsDefault) = 0;

  bool BindingDiffers(const TRecordBoundItem& Source) const {
    return FBinding.DSMan != Source.FBinding.DSMan || FBinding.RecordType != Source.FBinding.RecordType;
  }
  void SetRecordTypeField(uint32_t Value) { FBinding.RecordType = Value; }

  // A writer's group from the current image, at least Needed bytes long. ZeroFill: a
  // group that came from the default image shorter than that becomes Needed zero bytes.
  bool ReadForWrite(uint32_t GroupID, size_t Needed, bool ZeroFill, const char* Operation, TDynArray& DA) const {
    bool fromDefaults = false;
    if (!FBinding.ReadGroup(this->RecordIndex, GroupID, false, DA, fromDefaults)) return false;
    if (ZeroFill && fromDefaults && DA.size() < Needed) DA.assign(Needed, 0);
    return Checked(DA.size() >= Needed, Operation, GroupID, DA.size());
  }
  // A reader's group, at least Needed bytes long. Inside RetrieveRecord each group is read
  // once and its readers share the bytes: a group the current image lacks is created there
  // zero-filled by the first read (which answers with the default image's bytes), so a
  // second read of it would see zeros instead of the defaults.
  // FromDefaults (when given): the bytes came from the default image.
  bool ReadForRead(uint32_t GroupID, bool IsDefault, size_t Needed, const char* Operation, TDynArray& DA,
                   bool* FromDefaults = nullptr) const {
    bool fromDefaults = false;
    if (const TPassGroup* kept = FInReadPass ? PassGroup(GroupID) : nullptr) {
      DA = kept->Bytes;
      fromDefaults = kept->FromDefaults;
    } else {
      FBinding.ReadGroup(this->RecordIndex, GroupID, IsDefault, DA, fromDefaults);
      if (FInReadPass) FPassGroups.push_back({GroupID, fromDefaults, DA});
    }
    if (FromDefaults) *FromDefaults = fromDefaults;
    if (DA.empty()) return false;
    return Checked(DA.size() >= Needed, Operation, GroupID, DA.size());
  }
  // Into the file image of the item's record.
  void StoreGroup(uint32_t GroupID, const TDynArray& DA) const { FBinding.WriteGroup(this->RecordIndex, GroupID, DA); }

  // Flags: bit 0 Used, bit 1 Active, the other bits as read. Never from the defaults.
  void WriteFlagsGroup(uint32_t GroupID) const {
    FBinding.WriteFlags(this->RecordIndex, GroupID, this->Used(), this->Active());
  }
  void ReadFlagsGroup(uint32_t GroupID, bool IsDefault) {
    if (!IsDefault) FBinding.ReadFlags(this->RecordIndex, GroupID, *this);
  }

  // The label written blank-padded to the group's length; the group is not read first.
  void WriteLabelGroup(uint32_t GroupID, const std::u16string& Label) const {
    TDynArray da;
    TDataStreamManager::StringToDynArray(LabelBytes(Label), da,
                                         static_cast<int32_t>(GetYClassGroupIDLength(FBinding.RecordType, GroupID)));
    StoreGroup(GroupID, da);
  }
  // The label group's text; false when it could not be read. StoreBack: each image's label
  // shorter than 32 is blank-padded in that image (TDataStreamManager::PadLabelWithBlancs),
  // so an offline edit stays different from the device; a label taken from the default image
  // for a group the store lacked goes into both.
  bool ReadLabelGroup(uint32_t GroupID, bool IsDefault, bool StoreBack, std::u16string& Label) const {
    TDynArray da;
    bool fromDefaults = false;
    if (!ReadForRead(GroupID, IsDefault, 0, "RetrieveRecord_Label", da, &fromDefaults)) return false;
    Label = LabelFromRecordGroup(da);
    if (StoreBack && FBinding.DSMan)
      FBinding.DSMan->PadLabelWithBlancs(FBinding.RecordType, this->RecordIndex, GroupID, 32,
                                         fromDefaults && !IsDefault ? &da : nullptr);
    return true;
  }

 private:
  bool Checked(bool Ok, const char* Operation, uint32_t GroupID, size_t Length) const {
    if (RecordChecks())
      this->AssertRecord(Ok, this->ClassName() + "." + Operation, static_cast<int>(FBinding.RecordType),
                         static_cast<int>(GroupID), static_cast<int>(this->No),
                         static_cast<int>(GetYClassGroupIDLength(FBinding.RecordType, GroupID)),
                         static_cast<int>(Length));
    return Ok;
  }

  // The groups read so far by the current RetrieveRecord.
  class TReadPass {
   public:
    explicit TReadPass(const TRecordBoundItem& Item) : FItem(Item) {
      FItem.FPassGroups.clear();
      FItem.FInReadPass = true;
    }
    ~TReadPass() {
      FItem.FInReadPass = false;
      FItem.FPassGroups.clear();
    }
    TReadPass(const TReadPass&) = delete;
    TReadPass& operator=(const TReadPass&) = delete;

   private:
    const TRecordBoundItem& FItem;
  };

  // A group read by the current RetrieveRecord. A record has a handful of groups: a short
  // list searched in turn costs less than a tree's node and its allocation per group, and
  // keeps its room from one pass to the next.
  struct TPassGroup {
    uint32_t GroupID;
    bool FromDefaults;
    TDynArray Bytes;
  };
  const TPassGroup* PassGroup(uint32_t GroupID) const {
    for (const TPassGroup& g : FPassGroups)
      if (g.GroupID == GroupID) return &g;
    return nullptr;
  }

  TRecordBinding FBinding;
  mutable bool FInReadPass = false;
  mutable std::vector<TPassGroup> FPassGroups;
};

// ---- Lists ----------------------------------------------------------------------------------------

// The list base. Two kinds: numbered from 1 (item i has No and RecordIndex i + 1), and with
// a "None" entry (item i has No and RecordIndex i; item 0 stands for no selection: read-only,
// no record, never read, written or reset).
class TRecordBoundList : public foundation::THalvionObjectList {
 public:
  TDataStreamManager* DSMan = nullptr;
  bool HasNoneEntry() const { return FNoneEntry; }

  // Binds the list to the record store and creates ItemCount items of ClassRef.
  virtual void Initialize(TDataStreamManager* ADSMan, const netmsg::TClassInfo* ClassRef, int ItemCount);
  // Writes every changed item of Value through the item at its position here (positions
  // inside this list only), then clears every change mark here. Value stays as it was.
  virtual void SetList(const TRecordBoundList& Value);
  virtual void FillList();
  virtual void ResetListToDefault();

  foundation::THalvionObject* AddNewItem() override;
  // Fresh items of the source's classes; from a list of this class each then takes the
  // source item at its position (with its number, record and record store).
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Null when the item found is not of the list's item class.
  foundation::THalvionObject* GetItemsWithNo(uint32_t No) const override;
  // The item at Index as a record-bound item (null outside the list or for another class).
  IRecordBoundItem* BoundItem(int Index) const;

 protected:
  // CountText ends the CopyList guard's message ("<Class>.CopyList Count").
  TRecordBoundList(const netmsg::TClassInfo& ItemClass, bool NoneEntry, const char* CountText);

 private:
  bool HasRecord(const foundation::THalvionObject& Item) const;

  const netmsg::TClassInfo& FItemClass;
  bool FNoneEntry;
  const char* FCountText;
};

}  // namespace panel

// Class info, constructors and typed accessors of a record-bound list (in the class body).
#define HRVS_RECORD_LIST_BODY(List, Item)                                                     \
  NX_CLASS(List, ::panel::TRecordBoundList)                                                   \
 public:                                                                                      \
  List();                                                                                     \
  explicit List(foundation::IHvxIntfBase* OwnerObject) : List() { SetOwner(OwnerObject); }    \
  Item* GetItem(int Index) const override {                                                   \
    return dynamic_cast<Item*>(foundation::THalvionObjectList::GetItem(Index));               \
  }                                                                                           \
  using foundation::THalvionObjectList::SetItem;                                              \
  void SetItem(int Index, std::unique_ptr<Item> AItem) {                                      \
    foundation::THalvionObjectList::SetItem(Index, std::move(AItem));                         \
  }                                                                                           \
  Item* GetItemsWithNo(uint32_t No) const override {                                          \
    return dynamic_cast<Item*>(::panel::TRecordBoundList::GetItemsWithNo(No));                \
  }

// In the .cpp: the class info and the constructor.
#define HRVS_RECORD_LIST_DEFINE(List, Item, NoneEntry, CountText) \
  NX_DEFINE_CLASS(List)                                           \
  List::List() : ::panel::TRecordBoundList(Item::StaticClassInfo(), NoneEntry, CountText) {}
