// Door groups of the access-control panels: a numbered set of doors with a label. An access
// permission names the door group its holders may open and keeps its own copy of it. The
// list numbers new groups from 0, labels them and saves itself as an item-list stream.
#pragma once

#include "netmsg/object_model/halvion_object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace panel {

class TPanelDoorGroup : public foundation::TCustomHalvionObject {
  NX_CLASS(TPanelDoorGroup, foundation::TCustomHalvionObject)
 public:
  TPanelDoorGroup() = default;
  explicit TPanelDoorGroup(foundation::IHvxIntfBase* OwnerObject) : TPanelDoorGroup() { SetOwner(OwnerObject); }

  uint32_t DoorGroupID() const { return No; }
  void SetDoorGroupID(uint32_t Value);
  const std::string& DoorGroupLabel() const { return FDoorGroupLabel; }
  void SetDoorGroupLabel(const std::string& Value);
  // One entry per door: its number as decimal text. Groups given the same list (through
  // ShareDoorList or Assign) may hold one copy of it; a group changing its list copies it
  // first when another holds it too, so no other holder ever sees the change.
  const std::vector<std::u16string>& DoorList() const { return FDoorList ? *FDoorList : EmptyDoorList(); }
  // A list that differs (entries or order) replaces the held one; one with an entry makes
  // the group used (an empty one leaves Used as it was); marked changed.
  void SetDoorList(const std::vector<std::u16string>& Value);
  // The held list as a handle that other groups can take without a copy (none: empty).
  using TSharedDoorList = std::shared_ptr<const std::vector<std::u16string>>;
  TSharedDoorList SharedDoorList() const { return FDoorList; }
  // As SetDoorList(*Value), the list held together with the handle's other holders.
  void ShareDoorList(const TSharedDoorList& Value);

  // Door 0 and a door already listed change nothing; otherwise appended, used, marked.
  void AddDoor(uint32_t DoorId);
  // A listed door (not 0) is removed and the group marked; no door left: not used.
  void RemoveDoor(uint32_t DoorId);
  bool HasDoor(uint32_t DoorId) const;

  // The custom part, then from another door group its label and doors.
  void Assign(const netmsg::TPersistent& Source) override;
  // The object block, then the same block again.
  void Write_Data(netmsg::TPSWriter& writer) const override;
  void Read_Data(netmsg::TPSReader& reader) override;

 private:
  std::vector<std::u16string> StreamDoorList() const { return DoorList(); }
  void SetStreamDoorList(std::vector<std::u16string> Value) { SetDoorList(Value); }
  static const std::vector<std::u16string>& EmptyDoorList();
  // The list to change in place: the held one when no other holder has it, else a copy.
  std::vector<std::u16string>& OwnDoorList();
  // Holds Value's list: in place when the held list is the group's alone (a reference to it
  // stays valid, as with a plain member), otherwise shared.
  void HoldDoorList(const TSharedDoorList& Value);

  std::string FDoorGroupLabel;
  // None while empty and never given a list of its own.
  std::shared_ptr<std::vector<std::u16string>> FDoorList;
};

// The default label of a door group number: "Not used", "All Doors", or "Access Rights"
// and the number in three digits (translated).
std::string DefaultDoorGroupLabel(uint32_t Number);

class TDoorGroupList : public foundation::THalvionObjectList {
  NX_CLASS(TDoorGroupList, foundation::THalvionObjectList)
 public:
  TDoorGroupList();
  explicit TDoorGroupList(foundation::IHvxIntfBase* OwnerObject) : TDoorGroupList() { SetOwner(OwnerObject); }

  // Numbered GetNextID - 1 once added (a list filled from empty: 0, 1, 2 ...), with the
  // default label of that number.
  foundation::THalvionObject* AddNewItem() override;
  // Downcast through the class last proved: a list's items are nearly always of one class.
  TPanelDoorGroup* GetItem(int Index) const override {
    static foundation::TCastCache seen{nullptr};
    return foundation::CachedDownCast<TPanelDoorGroup>(foundation::THalvionObjectList::GetItem(Index), seen);
  }
  using foundation::THalvionObjectList::SetItem;
  // "TDoorGroupList.CopyList count" when another door-group list runs out first.
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Raises the list's index error when the source is shorter than the list.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  uint32_t GetNextID() const override;

  TPanelDoorGroup* GetDoorGroup(uint32_t crdDoorGroupID) const;
  // Gives default labels to groups whose label is empty, is a default of another kind, or
  // begins with "Access Rights" (any case); with resetLabels to every group.
  void UpdateLabels(bool resetLabels);

  // The item-list stream (item_list_stream.h); loading renumbers the groups from 1.
  void SaveToStream(foundation::TStream& Stream) const;
  void LoadFromStream(foundation::TStream& Stream);
  void SaveToFile(const std::string& FileName) const;
  void LoadFromFile(const std::string& FileName);
};

}  // namespace panel
