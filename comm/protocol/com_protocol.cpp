/*
 * Gives the protocol families two shared helpers: one gathers a panel's record groups, with a site
 * manager event as fallback, and one stores the monitoring flag and announces a change.
 */
#include "comm/protocol/com_protocol.h"

#include "comm/protocol/site_manager_interface.h"
#include "panel/panel_base.h"

namespace comm {

HRESULT TCOMProtocol::CopyRecordTypeGroupList(panel::THalvion_Panel* Panel, TPanelInfo* PanelInfo,
                                              panel::TRecordTypeGroupList* RTGList) {
  if (!RTGList) return E_FAIL;
  // Without a panel or data-stream manager the list keeps the caller's contents, and the event
  // below is asked when it is empty.
  if (Panel && Panel->DSMan()) RTGList->Assign(Panel->DSMan()->RTGList());
  bool found = false;
  if (RTGList->Count() == 0) {
    IEngineSiteManager& siteManager = GetSiteManager();
    if (siteManager.OnGetAllRecordType) siteManager.OnGetAllRecordType(&siteManager, PanelInfo, found, *RTGList);
  }
  // A handler may report found without adding a group, so 0 does not promise a filled list.
  return RTGList->Count() > 0 || found ? 0 : E_FAIL;
}

void TCOMProtocol::StoreMonitoringEnabled(TPanelInfo* PanelInfo, bool Value) {
  if (!PanelInfo || PanelInfo->MonitoringEnabled == Value) return;
  // Stored before the event is raised, so a handler that reads the flag sees the new value.
  PanelInfo->MonitoringEnabled = Value;
  IEngineSiteManager& siteManager = GetSiteManager();
  if (siteManager.OnMonitoringStatus) siteManager.OnMonitoringStatus(&siteManager, PanelInfo);
}

}  // namespace comm
