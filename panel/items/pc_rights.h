// Rights profiles of PC software kept by the record-based panels (record type 28): a
// labelled profile of composite rights, each a list of small typed rights. Group 0 holds
// the flags (bit 0 used, bit 1 active), group 1 the encoded rights, group 3 the label.
//
// Rights encoding: per composite right its type and the count of its rights, then per
// right its category, its length and its value bytes (a Boolean as 255 or 0, a byte as
// one byte, a byte array as its bytes). Whole entries are written while they fit the
// group; a composite right whose rights do not all fit carries the count of those written.
#pragma once

#include "panel/items/record_binding.h"
#include "panel/options/option_group.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace panel {

inline constexpr uint32_t kPCRightsRecordType = 28;

enum class TItemRightType : uint8_t { it_None, it_Boolean, it_Byte, it_Array };

// A right's value: empty, a Boolean, a byte or a byte array. Two values are equal when
// kind and value are.
using TRightValue = std::variant<std::monostate, bool, uint8_t, std::vector<uint8_t>>;

class TItemRight : public foundation::THalvionObject {
  NX_CLASS(TItemRight, foundation::THalvionObject)
 public:
  TItemRight() = default;
  explicit TItemRight(foundation::IHvxIntfBase* OwnerObject) : TItemRight() { SetOwner(OwnerObject); }

  int32_t RightCategory = 0;
  int32_t RightLength = 0;
  TItemRightType RightType = TItemRightType::it_None;
  std::u16string ItemRightLabel;

  const TRightValue& RightValue() const { return FRightValue; }
  // Takes a value that differs from the held one (or any value while the held one is
  // empty) and marks the right changed.
  void SetRightValue(const TRightValue& Value);
  // Held without a change mark.
  void StoreRightValue(const TRightValue& Value) { FRightValue = Value; }

  void Assign(const netmsg::TPersistent& Source) override;
  // What Assign copies from another right.
  void AssignRight(const TItemRight& Source);

 private:
  TRightValue FRightValue;
};

class TItemRightList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TItemRightList, TItemRight)
};

class TCompositeRight : public foundation::THalvionObject {
  NX_CLASS(TCompositeRight, foundation::THalvionObject)
 public:
  TCompositeRight() : ItemRightList(this) {}
  explicit TCompositeRight(foundation::IHvxIntfBase* OwnerObject) : TCompositeRight() { SetOwner(OwnerObject); }

  int32_t CompositeRightType = 0;
  TItemRightList ItemRightList;  // a change of a right marks the composite right
  std::u16string CompoRightLabel;

  void Assign(const netmsg::TPersistent& Source) override;
};

class TCompositeRightList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TCompositeRightList, TCompositeRight)
};

class TPCRightProfile : public foundation::TCustomHalvionObject {
  NX_CLASS(TPCRightProfile, foundation::TCustomHalvionObject)
 public:
  // Holds the default rights (and is changed by getting them).
  TPCRightProfile();
  explicit TPCRightProfile(foundation::IHvxIntfBase* OwnerObject) : TPCRightProfile() { SetOwner(OwnerObject); }

  TDataStreamManager* DSMan() const { return FBinding.DSMan; }
  void SetDSMan(TDataStreamManager* Value) { FBinding.DSMan = Value; }
  uint32_t RecordType() const { return FBinding.RecordType; }
  TCompositeRightList& CompositeRightList() { return FCompositeRightList; }
  const TCompositeRightList& CompositeRightList() const { return FCompositeRightList; }

  // The stored label, or "PC Rights Profile <nnn>" for a blank one.
  virtual std::string GetProfileLabel() const;
  std::string ProfileLabel() const { return GetProfileLabel(); }
  void SetProfileLabel(const std::string& Value);

  // The first right of the category in the first composite right of the type: a Boolean
  // right gives its Boolean, a byte right its byte, others leave Value. False when none.
  bool GetRightValue(int32_t CompositeRightType, int32_t ItemRightCategory, TRightValue& Value) const;
  // The same right takes a copy of Value, without a change mark; false when none.
  bool SetRightValue(int32_t CompositeRightType, int32_t ItemRightCategory, const TRightValue& Value);
  // Adds the right (and its composite right when missing); an existing right stays.
  void AddItemRight(int32_t CompositeRightType, int32_t ItemRightCategory, const TRightValue& Value,
                    TItemRightType RightType, int32_t RightLength);
  virtual void CreateDefaultRights();
  // Takes another profile's rights, label and record store, keeping its own identity,
  // record number and the label it shows.
  virtual bool CopyFrom(const TPCRightProfile* Source);

  void Assign(const netmsg::TPersistent& Source) override;

  // The type of the right of that composite type, category and length; it_None when none.
  TItemRightType GetItemRightType(int32_t CompositeRightType, int32_t ItemRightCategory, int32_t Length) const;
  // Reads rights entries; unknown ones are passed over by their length. Stops at an entry
  // that would run past the bytes.
  void DecodeRights(const TDynArray& Bytes);
  // Zeroes Bytes and encodes the rights into it, never past its length.
  void EncodeRights(TDynArray& Bytes) const;

  // Flags (the first profile is always used), label, rights. Nothing without a store.
  void RetrieveRecord();
  // Takes Value (when it is another profile), then, when changed, writes label, flags and
  // rights and clears Changed.
  void SetRecord(const TPCRightProfile* Value);

 private:
  // Source's rights taken into the composite rights and rights this profile holds, as the
  // copy of Source's list would leave them, when both lists have the same shape; false, with
  // nothing touched, when they have not.
  bool AssignRightsInPlace(const TCompositeRightList& Source);

  TRecordBinding FBinding;
  std::string FProfileLabel;
  TCompositeRightList FCompositeRightList;
};

class TPCRightProfileList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TPCRightProfileList, TPCRightProfile)
 public:
  TDataStreamManager* DSMan = nullptr;

  void Initialize(TDataStreamManager* ADSMan, const netmsg::TClassInfo* ClassRef, int ItemCount);
  // Profile n is record n of the record store.
  foundation::THalvionObject* AddNewItem() override;
  void FillList();
  // Writes each changed profile of Value through the profile at its index, then clears
  // every change mark here.
  void SetList(const TPCRightProfileList& Value);
};

}  // namespace panel
