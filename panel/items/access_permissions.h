// Access permissions (access levels) of the access-control panels: which doors a card
// holder may open (a copy of one door group), when (a copy of one schedule), and what the
// card may do to the alarm system (the access-control options). The KRN and OLA panels keep
// them in a TAccessPermissionList, which numbers, labels and stores them; a Solvanta alarm
// permission holds one TSolvantaAccessPermission.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "netmsg/published_properties.h"
#include "panel/items/door_groups.h"
#include "panel/items/schedules.h"
#include "panel/options/option_group.h"
#include "platform/guid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace panel {

enum class TArmType : uint8_t { atArmWithCardDisabled, atRegularArmWithCard, atStayArmWithCard, atForceArmWithCard };

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TArmType, "atArmWithCardDisabled", "atRegularArmWithCard", "atStayArmWithCard",
              "atForceArmWithCard");
}  // namespace netmsg

namespace panel {

// The text of the null GUID, made once: every permission starts with it, and a fill makes
// about a thousand permission items at a time.
const std::string& NullPermissionGuidText();

// Copies Value into Held when it is given and marked changed; true when it did.
template <class T>
bool TakeWhenChanged(T& Held, const T* Value) {
  if (!Value || Value == &Held || !Value->Changed()) return false;
  Held.Assign(*Value);
  return true;
}

#define HRVS_ACCESS_CONTROL_OPTIONS(X)                                   \
  X(bool, Access_Control_Enabled, false, published, plain)               \
  X(bool, Can_Disarm_On_Access, false, published, plain)                 \
  X(TArmType, ArmType, TArmType::atArmWithCardDisabled, published, plain) \
  X(bool, Tolerence_Window, false, published, plain)                     \
  X(bool, PIN_On_Schedule, false, published, plain)                      \
  X(bool, Card_And_PIN_Disarm, false, published, plain)                  \
  X(bool, Extended_Delay, false, published, plain)

class TAccessControlOptions : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TAccessControlOptions, foundation::THalvionObject, HRVS_ACCESS_CONTROL_OPTIONS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TAccessControlOptions)
  // The object block, then the same block again.
  void Write_Data(netmsg::TPSWriter& writer) const override;
  void Read_Data(netmsg::TPSReader& reader) override;
};

using TOnGetDoorGroup = std::function<void(uint32_t DoorGroupNo, TPanelDoorGroup& PanelDoorGroup)>;
using TOnUpdateDoorGroupSchedule = std::function<void(uint32_t DoorGroupNo, uint32_t ScheduleNo)>;

class TBaseAccessPermission : public foundation::TCustomHalvionObject {
  NX_CLASS(TBaseAccessPermission, foundation::TCustomHalvionObject)
 public:
  TBaseAccessPermission();
  explicit TBaseAccessPermission(foundation::IHvxIntfBase* OwnerObject) : TBaseAccessPermission() {
    SetOwner(OwnerObject);
  }

  const platform::Guid& AccessPermissionGUID() const { return FAccessPermissionGUID; }
  // Stores a different GUID and marks; the text form stays as it was.
  void SetAccessPermissionGUID(const platform::Guid& Value);
  const std::string& AccessPermissionStrGUID() const { return FAccessPermissionStrGUID; }
  // A different text is parsed first: one that is not a GUID raises EConvertError and
  // leaves text and GUID as they were; otherwise both are stored and the object marked.
  void SetAccessPermissionStrGUID(const std::string& Value);
  const std::string& AccessPermissionLabel() const { return FAccessPermissionLabel; }
  void SetAccessPermissionLabel(const std::string& Value);
  uint32_t AccessLevel() const { return FAccessLevel; }
  // A different level is stored, OnGetDoorGroup may fill the own door group, marked.
  void SetAccessLevel(uint32_t Value);
  TPanelDoorGroup& DoorGroup() const { return *FDoorGroup; }
  // Nothing for none or a group with the own copy's GUID; otherwise copied in, AccessLevel
  // takes its number (without OnGetDoorGroup) and the permission is marked.
  void SetDoorGroup(const TPanelDoorGroup* Value);
  TAccessControlOptions& AccessControlOptions() const { return *FAccessControlOptions; }
  // Copied in when the given options are marked changed.
  void SetAccessControlOptions(const TAccessControlOptions* Value);
  bool Extended_Delay() const { return FExtended_Delay; }
  void SetExtended_Delay(bool Value);
  uint32_t AccessPermissionID() const { return No; }
  void SetAccessPermissionID(uint32_t Value);

  TOnGetDoorGroup OnGetDoorGroup;

  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  // The custom part, then label, door group, AccessLevel, options and both GUID forms;
  // Extended_Delay stays.
  void Assign(const netmsg::TPersistent& Source) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  void Read_Data(netmsg::TPSReader& reader) override;

 private:
  platform::Guid FAccessPermissionGUID{};
  std::string FAccessPermissionStrGUID;
  std::string FAccessPermissionLabel;
  uint32_t FAccessLevel = 0;
  std::unique_ptr<TPanelDoorGroup> FDoorGroup;
  std::unique_ptr<TAccessControlOptions> FAccessControlOptions;
  bool FExtended_Delay = false;
};

// The permission of the KRN and OLA panels.
class TPanelAccessPermission : public TBaseAccessPermission {
  NX_CLASS(TPanelAccessPermission, TBaseAccessPermission)
 public:
  TPanelAccessPermission();
  explicit TPanelAccessPermission(foundation::IHvxIntfBase* OwnerObject) : TPanelAccessPermission() {
    SetOwner(OwnerObject);
  }

  uint32_t AccessScheduleID() const { return FAccessScheduleID; }
  void SetAccessScheduleID(uint32_t Value);
  TPanelAccessSchedule& AccessSchedule() const { return *FAccessSchedule; }
  // Nothing for none or a schedule with the own copy's GUID; otherwise copied in,
  // AccessScheduleID takes its number, marked.
  void SetAccessSchedule(const TPanelAccessSchedule* Value);

  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  void Assign(const netmsg::TPersistent& Source) override;
  // The numbers; then, for another permission of this class, label and AccessLevel only.
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

 private:
  uint32_t FAccessScheduleID = 0;
  std::unique_ptr<TPanelAccessSchedule> FAccessSchedule;
};

// The permission inside a Solvanta alarm permission.
class TSolvantaAccessPermission : public TBaseAccessPermission {
  NX_CLASS(TSolvantaAccessPermission, TBaseAccessPermission)
 public:
  TSolvantaAccessPermission();
  explicit TSolvantaAccessPermission(foundation::IHvxIntfBase* OwnerObject) : TSolvantaAccessPermission() {
    SetOwner(OwnerObject);
  }

  uint8_t AccessControlOptions2() const { return FOptions[0]; }
  uint8_t AccessControlOptions3() const { return FOptions[1]; }
  uint8_t AccessControlOptions4() const { return FOptions[2]; }
  void SetAccessControlOptions2(uint8_t Value) { SetOptionByte(0, Value); }
  void SetAccessControlOptions3(uint8_t Value) { SetOptionByte(1, Value); }
  void SetAccessControlOptions4(uint8_t Value) { SetOptionByte(2, Value); }
  TSolvanta_PanelSchedule& AccessSchedule() const { return *FAccessSchedule; }
  // Nothing for none or a schedule with the own copy's GUID; otherwise copied in, marked.
  void SetAccessSchedule(const TSolvanta_PanelSchedule* Value);

  // Held for the owner; not fired here.
  TOnUpdateDoorGroupSchedule OnUpdateDoorGroupSchedule;

  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  // Adds the schedule; the three option bytes stay.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  void SetOptionByte(int Index, uint8_t Value);
  uint8_t FOptions[3] = {0, 0, 0};
  std::unique_ptr<TSolvanta_PanelSchedule> FAccessSchedule;
};

class TAccessPermissionList : public foundation::THalvionObjectList {
  NX_CLASS(TAccessPermissionList, foundation::THalvionObjectList)
 public:
  TAccessPermissionList();
  explicit TAccessPermissionList(foundation::IHvxIntfBase* OwnerObject) : TAccessPermissionList() {
    SetOwner(OwnerObject);
  }

  // Numbered by GetNextID (a list filled from empty: 1, 2, 3 ...) and labelled "Access
  // Permission <number>" (translated).
  foundation::THalvionObject* AddNewItem() override;
  TPanelAccessPermission* GetItem(int Index) const override {
    return dynamic_cast<TPanelAccessPermission*>(foundation::THalvionObjectList::GetItem(Index));
  }
  using foundation::THalvionObjectList::SetItem;
  // "TAccessPermissionList.CopyList count" when another permission list runs out first.
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Raises the list's index error when the source is shorter than the list.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  uint32_t GetNextID() const override;

  TPanelAccessPermission* GetAccessPremission(const platform::Guid& Guid) const;
  // Appends a permission that takes the source (its number and GUIDs too), labelled
  // "Access Permission <new count>"; nothing for no source.
  TPanelAccessPermission* DuplcateProfile(const TPanelAccessPermission* Source);

  // The item-list stream (item_list_stream.h); loading numbers the permissions anew.
  void SaveToStream(foundation::TStream& Stream) const;
  void LoadFromStream(foundation::TStream& Stream);
  void SaveToFile(const std::string& FileName) const;
  void LoadFromFile(const std::string& FileName);
};

}  // namespace panel
