// The site manager's events that the Quillor programming transfers raise.
#include "sites/manager/site_manager.h"

namespace sites {

// Override is the caller's own variable, taken by reference. It needs a value before the call,
// since nothing here gives it one.
void TSiteManager::RaisePanelOverrideOffLineProgramming(comm::TPanelInfo* PanelInfo, bool& Override) {
  RaiseEvent(OnPanelOverrideOffLineProgramming, this, PanelInfo, Override);
}

void TSiteManager::RaiseUpdateDownloadButton(comm::TPanelInfo* PanelInfo, bool EnableButton) {
  RaiseEvent(OnUpdateDownloadButton, this, PanelInfo, EnableButton);
}

// Handlers receive the job number without a panel or account, so they have to match it to a job
// they already know.
void TSiteManager::RaiseWriteJobCompleted(uint32_t JobID) { RaiseEvent(OnWriteJobCompleted, this, JobID); }

// The panel is left unnamed and is not passed on: handlers learn that a panel changed, but not
// which one.
void TSiteManager::RaisePanelUpdate(comm::TPanelInfo*) { RaiseEvent(OnPanelUpdate, this); }

void TSiteManager::RaiseUpdateAccountPanelIDPCPsswdAfterWrite(int32_t ItemNum, const std::string& PanelID,
                                                             const std::string& PCPassword) {
  RaiseEvent(OnUpdateAccountPanelIDPCPsswdAfterWrite, this, ItemNum, PanelID, PCPassword);
}

void TSiteManager::RaiseResetAllDevicesDataToDefault(comm::TAccount* Account) {
  RaiseEvent(OnResetAllDevicesDataToDefault, this, Account);
}

}  // namespace sites
