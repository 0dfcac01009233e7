/*
 * Builds and tears down the item lists that the access-control panels share, and keeps those lists
 * free of references to modules that are going away. The constructor makes the lists with the
 * panel as owner and then registers a release handler with the base. When that handler runs, it
 * passes the module to the door list and clears the matching key switches itself. System options,
 * access levels, timing and communication settings are not made here, so their pointers can be
 * null.
 */
#include "panel/families/ventrima/access_panel.h"

#include "netmsg/published_properties.h"
#include "panel/items/access_permissions.h"
#include "panel/items/door_groups.h"
#include "panel/items/doors.h"
#include "panel/items/holidays.h"
#include "panel/items/key_switches.h"
#include "panel/items/report_codes.h"
#include "panel/items/schedules.h"
#include "panel/items/user_cards.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/system_options_containers.h"

namespace panel {

NX_DEFINE_CLASS(TAccessPanel)

TAccessPanel::TAccessPanel() {
  FKeySwitchList = std::make_unique<TKeySwitchList>(this);
  FDoorList = std::make_unique<TDoorList>(this);
  FUserAccessCardList = std::make_unique<TUserAccessCardList>(this);
  FDoorGroupList = std::make_unique<TDoorGroupList>(this);
  FAccessScheduleList = std::make_unique<TAccessScheduleList>(this);
  FAccessPermissionList = std::make_unique<TAccessPermissionList>(this);
  // The two schedule lists are built without an owner, so each gets it in a separate call.
  FPartitionArmScheduleList = std::make_unique<TPartitionArmScheduleList>();
  FPartitionArmScheduleList->SetOwner(this);
  FPartitionDisarmScheduleList = std::make_unique<TPartitionDisarmScheduleList>();
  FPartitionDisarmScheduleList->SetOwner(this);
  FKeyswitchReportCodeslist = std::make_unique<TKeyswitchReportCodeslist>(this);
  FHolidayList = std::make_unique<THolidayList>(this);
  FUserReportCodeslist = std::make_unique<TUserReportCodeslist>(this);
  FZoneReportCodeslist = std::make_unique<TZoneReportCodeslist>(this);
  AddModuleReleaseHandler([this](const TPanelModule* Module) { ReleaseModule(Module); });
}

// The panel's own destruction steps have run (TPanelDeleter); the lists go in their order.
TAccessPanel::~TAccessPanel() {
  // Without these resets the members would go in reverse order of declaration, beginning with the
  // zone report codes.
  FKeySwitchList.reset();
  FDoorList.reset();
  FUserAccessCardList.reset();
  FDoorGroupList.reset();
  FAccessLevelList.reset();
  FAccessScheduleList.reset();
  FAccessPermissionList.reset();
  FPartitionArmScheduleList.reset();
  FPartitionDisarmScheduleList.reset();
  FKeyswitchReportCodeslist.reset();
  FHolidayList.reset();
  FPanelTiming.reset();
  FCommunicationSetting.reset();
  FUserReportCodeslist.reset();
  FZoneReportCodeslist.reset();
  // Left by a descendant that did not free it first.
  FSysOptions.reset();
}

uint32_t TAccessPanel::KeyswitchCount() const {
  TKeySwitchList* list = GetKeySwitchList();
  return list ? static_cast<uint32_t>(list->Count()) : 0;
}

void TAccessPanel::ReleaseModule(const TPanelModule* Module) {
  if (FDoorList) FDoorList->ReleaseModule(Module);
  // Pointers are only compared here and Module is not dereferenced. Key switches on other modules
  // keep their reference.
  if (!FKeySwitchList) return;
  for (int i = 0; i < FKeySwitchList->Count(); ++i) {
    TPanelKeySwitch* keySwitch = FKeySwitchList->GetItem(i);
    if (keySwitch && keySwitch->KeySwitchModule() == Module) keySwitch->SetKeySwitchModule(nullptr);
  }
}

}  // namespace panel
