// TAccessPanel: the middle class between the panel base and the EEPROM-mapped access-control
// panels. It owns what an access-control panel has and a plain intrusion panel has not (doors,
// door groups, access schedules and permissions, partition arm and disarm schedules,
// holidays, key switches and their report codes, users' access cards, the user and zone
// report-code lists) and declares the operations through which every access panel class reads
// and replaces them. It holds no programming logic: each operation a descendant fills is empty
// here, each reader returns its field (also while the field holds none).
//
// Making and freeing. The constructor creates its lists empty (each owns its items), before
// the panel's CreateModelObjects gives them their items. SysOptions, PanelTiming and
// CommunicationSetting are created by the descendants; AccessLevelList by the record-based
// family only. The C++ destructor frees the lists in their fixed order after the panel's own
// destruction steps (TPanelDeleter) have run; SysOptions is freed by the VU class before.
//
// Modules. Doors and key switches refer to modules of the panel's module list; the panel
// clears those references before a module is freed (the module-release notice).
//
// Main thread only, no locks.
#pragma once

#include <cstdint>
#include <memory>

#include "netmsg/object_model/halvion_object.h"
#include "panel/items/access_levels.h"
#include "panel/panel_base.h"

namespace panel {

class TUserAccessCardList;
class TKRNSystemOptions;
class TKeySwitchList;
class TDoorList;
class TDoorGroupList;
class TAccessScheduleList;
class TAccessPermissionList;
class TPartitionArmScheduleList;
class TPartitionDisarmScheduleList;
class TKeyswitchReportCodeslist;
class THolidayList;
class TKRNPanelTiming;
class TKRNCommunicationSetting;

class TAccessPanel : public THalvion_Panel {
  NX_CLASS(TAccessPanel, THalvion_Panel)

 public:
  // Use CreatePanelObject (see panel_base.h).
  TAccessPanel();
  ~TAccessPanel() override;

  // ---- Properties (the writers are the Set operations below).
  TUserAccessCardList* UserAccessCardList() const { return FUserAccessCardList.get(); }
  TKRNSystemOptions* SysOptions() const { return GetSystemOptions(); }
  TKeySwitchList* KeySwitchList() const { return GetKeySwitchList(); }
  // The number of key switches, 0 when there is no list.
  uint32_t KeyswitchCount() const;
  TDoorList* DoorList() const { return GetDoorList(); }
  TDoorGroupList* DoorGroupList() const { return GetDoorGroupList(); }
  TDoorGroupList* GetDoorGroupList() const { return FDoorGroupList.get(); }
  TAccessLevelList* AccessLevelList() const { return GetAccessLevelList(); }
  TAccessScheduleList* AccessScheduleList() const { return GetAccessScheduleList(); }
  TAccessPermissionList* AccessPermissionList() const { return GetAccessPermissionList(); }
  TPartitionArmScheduleList* PartitionArmScheduleList() const { return GetPartitionArmScheduleList(); }
  TPartitionDisarmScheduleList* PartitionDisarmScheduleList() const { return GetPartitionDisarmScheduleList(); }
  TKeyswitchReportCodeslist* KeyswitchReportCodeslist() const { return GetKeyswitchReportCodeslist(); }
  THolidayList* HolidayList() const { return GetHolidayList(); }
  TKRNPanelTiming* PanelTiming() const { return GetPanelTiming(); }
  TKRNCommunicationSetting* CommunicationSetting() const { return GetCommunicationSetting(); }
  TUserReportCodeslist* UserReportCodeslist() const { return GetUserReportCodeslist(); }
  TZoneReportCodeslist* ZoneReportCodeslist() const { return GetZoneReportCodeslist(); }

  // ---- The access panel's operations, in their order. The writers of a whole list or object
  // write the given content into the panel's own object and image in the descendants; the
  // panel's own objects are never replaced.
  virtual void SetUserAccessCardList(TUserAccessCardList* Value) {}
  virtual void FillUserAccessCardList() {}
  virtual TKRNSystemOptions* GetSystemOptions() const { return FSysOptions.get(); }
  virtual void SetSystemOptionsGroup(TKRNSystemOptions* Value) {}
  virtual void SetKeyswitchList(TKeySwitchList* Value) {}
  virtual TKeySwitchList* GetKeySwitchList() const { return FKeySwitchList.get(); }
  virtual void FillKeySwitchGroup() {}
  virtual TDoorList* GetDoorList() const { return FDoorList.get(); }
  virtual void SetDoorList(TDoorList* Value) {}
  virtual void FillDoorGroup() {}
  virtual void SetDoorGroupList(TDoorGroupList* Value) {}
  virtual TAccessLevelList* GetAccessLevelList() const { return FAccessLevelList.get(); }
  virtual void SetAccessLevel(foundation::THalvionObject* Value) {}
  virtual void SetAccessLevelList(TAccessLevelList* Value) {}
  virtual TAccessScheduleList* GetAccessScheduleList() const { return FAccessScheduleList.get(); }
  virtual void SetAccessScheduleList(TAccessScheduleList* Value) {}
  virtual TAccessPermissionList* GetAccessPermissionList() const { return FAccessPermissionList.get(); }
  virtual void SetAccessPermissionList(TAccessPermissionList* Value) {}
  virtual TPartitionArmScheduleList* GetPartitionArmScheduleList() const { return FPartitionArmScheduleList.get(); }
  virtual void SetPartitionArmScheduleList(TPartitionArmScheduleList* Value) {}
  virtual TPartitionDisarmScheduleList* GetPartitionDisarmScheduleList() const {
    return FPartitionDisarmScheduleList.get();
  }
  virtual void SetPartitionDisarmScheduleList(TPartitionDisarmScheduleList* Value) {}
  virtual TKeyswitchReportCodeslist* GetKeyswitchReportCodeslist() const { return FKeyswitchReportCodeslist.get(); }
  virtual void SetKeyswitchReportCodeslist(TKeyswitchReportCodeslist* Value) {}
  virtual THolidayList* GetHolidayList() const { return FHolidayList.get(); }
  virtual void SetHolidayList(THolidayList* Value) {}
  virtual TKRNPanelTiming* GetPanelTiming() const { return FPanelTiming.get(); }
  virtual void SetPanelTiming(TKRNPanelTiming* Value) {}
  virtual TKRNCommunicationSetting* GetCommunicationSetting() const { return FCommunicationSetting.get(); }
  virtual void SetCommunicationSetting(TKRNCommunicationSetting* Value) {}
  virtual TUserReportCodeslist* GetUserReportCodeslist() const { return FUserReportCodeslist.get(); }
  virtual void SetUserReportCodeslist(TUserReportCodeslist* Value) {}
  virtual TZoneReportCodeslist* GetZoneReportCodeslist() const { return FZoneReportCodeslist.get(); }
  virtual void SetZoneReportCodeslist(TZoneReportCodeslist* Value) {}

 protected:
  // Owned; null until a descendant creates them where noted in the head of this file.
  std::unique_ptr<TUserAccessCardList> FUserAccessCardList;
  std::unique_ptr<TKRNSystemOptions> FSysOptions;
  std::unique_ptr<TKeySwitchList> FKeySwitchList;
  std::unique_ptr<TDoorList> FDoorList;
  std::unique_ptr<TDoorGroupList> FDoorGroupList;
  std::unique_ptr<TAccessLevelList> FAccessLevelList;
  std::unique_ptr<TAccessScheduleList> FAccessScheduleList;
  std::unique_ptr<TAccessPermissionList> FAccessPermissionList;
  std::unique_ptr<TPartitionArmScheduleList> FPartitionArmScheduleList;
  std::unique_ptr<TPartitionDisarmScheduleList> FPartitionDisarmScheduleList;
  std::unique_ptr<TKeyswitchReportCodeslist> FKeyswitchReportCodeslist;
  std::unique_ptr<THolidayList> FHolidayList;
  std::unique_ptr<TKRNPanelTiming> FPanelTiming;
  std::unique_ptr<TKRNCommunicationSetting> FCommunicationSetting;
  std::unique_ptr<TUserReportCodeslist> FUserReportCodeslist;
  std::unique_ptr<TZoneReportCodeslist> FZoneReportCodeslist;

 private:
  // Clears the doors' and key switches' references to a module about to be freed.
  void ReleaseModule(const TPanelModule* Module);
};

}  // namespace panel
