/*
 * Connects the panel's list getters to the lists held by the base class and manages the life of
 * its own two report-code lists. The getters lend plain pointers; ownership stays with the panel.
 */
#include "panel/auto_detect_panel.h"

#include "panel/items/alarm_permissions.h"
#include "panel/items/areas.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_users.h"
#include "panel/items/pgms.h"
#include "panel/items/report_codes.h"
#include "panel/items/zones.h"

namespace panel {

NX_DEFINE_CLASS(TAutoDetect_Panel)

// The report-code lists exist before the panel's own making runs CreateModelObjects.
TAutoDetect_Panel::TAutoDetect_Panel()
    : FUserReportCodeslist(std::make_unique<TUserReportCodeslist>()),
      FZoneReportCodeslist(std::make_unique<TZoneReportCodeslist>()) {}

// Both lists are gone before the base destructor runs. Member destruction alone would free the
// zone list first, as the reverse of declaration order; the resets free the user list first.
TAutoDetect_Panel::~TAutoDetect_Panel() {
  FUserReportCodeslist.reset();
  FZoneReportCodeslist.reset();
}

TUserlist* TAutoDetect_Panel::GetUserList() const { return FUserList.get(); }
TZoneList* TAutoDetect_Panel::GetZoneList() const { return FZoneList.get(); }
TPartitionList* TAutoDetect_Panel::GetPartitionList() const { return FPartitionList.get(); }
TAlarmPermissionList* TAutoDetect_Panel::GetAlarmPermissionList() const { return FAlarmPermissionList.get(); }
THardwareInputList* TAutoDetect_Panel::GetHardwareInputList() const { return FHardwareInputList.get(); }
TPGMList* TAutoDetect_Panel::GetPGMList() const { return FPGMList.get(); }

}  // namespace panel
