// Areas (the model says partitions): the base item every panel family's area derives
// from, with its number, label, keypad label and live status set, and the list a panel
// keeps them in, which labels new areas "Area <n>" and copies and synchronises them.
#pragma once

#include "foundation/cached_cast.h"
#include "netmsg/object_model/halvion_object.h"
#include "panel/items/status_sets.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

class TBasePanelPartition : public foundation::TCustomHalvionObject {
  NX_CLASS(TBasePanelPartition, foundation::TCustomHalvionObject)
 public:
  // No label, no keypad label, the status set holding ptNone only.
  TBasePanelPartition();
  explicit TBasePanelPartition(foundation::IHvxIntfBase* OwnerObject) : TBasePanelPartition() {
    SetOwner(OwnerObject);
  }

  uint32_t PartitionNo() const { return No; }
  // Stores a different number; not a change of the programming.
  virtual void SetPartitionNo(uint32_t Value);
  // The label the area shows (families may compute one for a blank label).
  virtual std::u16string GetPartitionLabel() const { return FPartitionLabel; }
  std::u16string PartitionLabel() const { return GetPartitionLabel(); }
  // The stored label, whatever the area shows.
  const std::u16string& StoredPartitionLabel() const { return FPartitionLabel; }
  // A different text is stored and marks the area changed.
  virtual void SetPartitionLabel(const std::u16string& Value);
  const std::string& LCDPartitionLabel() const { return FLCDPartitionLabel; }
  // A different keypad text is stored without marking the area.
  virtual void SetLCDPartitionLabel(const std::string& Value);
  const TPartitionsStatus& PartitionStatus() const { return FPartitionStatus; }
  // A different set is stored and marks the area changed.
  virtual void SetPartitionStatus(const TPartitionsStatus& Value);
  // Takes the programming of another area while keeping its own identity; false and
  // nothing done here (the record-based areas do it).
  virtual bool CopyFrom(const TBasePanelPartition* Source) { return false; }

  // The custom part, then from another area the label it shows, its keypad label and its
  // status set.
  void Assign(const netmsg::TPersistent& Source) override;
  // The numbers; then, for another area, the stored label against the label the source
  // shows, and the status sets. The keypad label is not compared.
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

 protected:
  std::u16string FPartitionLabel;
  std::string FLCDPartitionLabel;
  TPartitionsStatus FPartitionStatus;
};

// The item class of a plain area list and the base of every family's area.
class TPanelPartition : public TBasePanelPartition {
  NX_CLASS(TPanelPartition, TBasePanelPartition)
 public:
  TPanelPartition() = default;
  explicit TPanelPartition(foundation::IHvxIntfBase* OwnerObject) : TBasePanelPartition(OwnerObject) {}
};

class TPartitionList : public foundation::THalvionObjectList {
  NX_CLASS(TPartitionList, foundation::THalvionObjectList)
 public:
  // Item class TPanelPartition until CreateItems chooses another.
  TPartitionList();
  explicit TPartitionList(foundation::IHvxIntfBase* OwnerObject) : TPartitionList() { SetOwner(OwnerObject); }

  // The label length the owning panel allows; kept for the panel, not enforced here.
  int32_t LabelLength = 0;

  // Creates and numbers an item; an area is labelled "Area <number>" (translated) and so
  // is marked changed.
  foundation::THalvionObject* AddNewItem() override;
  // Downcast through the class last proved: a list's items are nearly always of one class.
  TBasePanelPartition* GetItem(int Index) const override {
    return foundation::CachedDownCast<TBasePanelPartition>(foundation::THalvionObjectList::GetItem(Index),
                                                           FPartitionClass);
  }
  using foundation::THalvionObjectList::SetItem;
  // Fresh items of the source items' classes; from another area list each then takes the
  // source item at its index.
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Each item takes the source item at its index where that is an area; length and item
  // classes stay. A source shorter than the list raises the list's index error after the
  // items it has were taken.
  void SyncList(const foundation::THalvionObjectList* Source) override;

 private:
  mutable foundation::TCastCache FPartitionClass{nullptr};
};

// Assigns every item of Target from the source item at its index where that derives from
// ItemClass; raises the list's index error when the source is shorter than Target.
void SyncItemsFrom(foundation::THalvionObjectList& Target, const foundation::THalvionObjectList& Source,
                   const netmsg::TClassInfo& ItemClass);

// What an item keeps of itself when it takes another item's programming (CopyFrom): its
// GUID, number, position and record number. Restore puts back all but the number, which
// each class sets through its own setter.
struct TItemIdentity {
  explicit TItemIdentity(const foundation::TCustomHalvionObject& Item)
      : Guid(Item.Guid()), No(Item.No), ItemIndex(Item.ItemIndex), RecordIndex(Item.RecordIndex) {}
  void Restore(foundation::TCustomHalvionObject& Item) const {
    Item.SetGuid(Guid);
    Item.ItemIndex = ItemIndex;
    Item.RecordIndex = RecordIndex;
  }
  platform::Guid Guid;
  uint32_t No;
  uint32_t ItemIndex;
  uint32_t RecordIndex;
};

// The default label of a new item: the translated word, a blank and the number.
std::u16string NumberedLabel(int TextId, const std::string& Word, uint32_t Number, const char* Separator = " ");

}  // namespace panel
