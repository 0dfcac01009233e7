// The hooks of the panels' programming images and of the bus modules: what a panel model
// asks of the site manager (stored records, defaults, module inputs, the login) and what it
// reports (differences, saves), answered through the store events for the panel of an open
// site. A panel or module no site holds gets nothing.
#include "panel/options/panel_settings.h"
#include "panel/panel_factory.h"
#include "platform/text_utf16.h"
#include "sites/manager/site_manager.h"

namespace sites {

// Finds the site by the panel's address alone. The first match decides: a site without an account
// or panel info answers null, which is why callers use Account() and PanelInfo() unchecked once
// they have a site.
comm::TSite* TSiteManager::SiteOfPanel(const void* Panel) const {
  if (Panel == nullptr || !FSites) return nullptr;
  for (int i = 0; i < FSites->Count(); ++i) {
    comm::TSite* site = FSites->GetItems(i);
    // Compared as untyped addresses, so a hook must pass the pointer that Panel() would give; a
    // pointer to another base of the same object could differ and not match.
    if (static_cast<const void*>(site->Panel()) == Panel)
      return site->Account() != nullptr && site->PanelInfo() != nullptr ? site : nullptr;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// The programming image

void TSiteManager::OnGetDSMDataStream(void* Sender, panel::TDataStreamList& DSL, uint32_t RecordType,
                                      uint32_t RecordNo, bool& aResult) {
  // Set before the lookup, so a panel that no site holds reads as a failure and not as the
  // caller's old value.
  aResult = false;
  if (comm::TSite* site = SiteOfPanel(Sender)) aResult = GetDataStream(site->PanelInfo(), DSL, RecordType, RecordNo);
}

void TSiteManager::OnSetDSMDataStream(void* Sender, panel::TDataStreamList& DSL, uint32_t RecordType,
                                      uint32_t RecordNo, bool& aResult) {
  aResult = false;
  if (comm::TSite* site = SiteOfPanel(Sender)) aResult = SetDataStream(site->PanelInfo(), DSL, RecordType, RecordNo);
}

void TSiteManager::OnGetDSMRecordDefault(void* Sender, panel::TDSMemoryStream& MS, bool& aResult) {
  aResult = false;
  comm::TSite* site = SiteOfPanel(Sender);
  if (site == nullptr) return;
  const comm::TPanelInfo* info = site->PanelInfo();
  // The default belongs to a model, not to a site: product, version and revision pick the entry,
  // and without one no event is raised and the answer stays false.
  if (panel::TPanelInfos* entry = FPanelList->GetPanelInfosFromProducID(info->ProductID, info->Version, info->Revision))
    RaiseEvent(OnGetPanelDefault, this, entry, MS, aResult);
}

void TSiteManager::OnSetDSMRecordDefault(void* Sender, panel::TDSMemoryStream& MS, bool& aResult) {
  aResult = false;
  comm::TSite* site = SiteOfPanel(Sender);
  // Only a panel of class TSolvanta may store its image as the model's default; others get false
  // without an event. Panel() can be dereferenced because SiteOfPanel matched it against a
  // non-null address.
  if (site == nullptr || !panel::IsClassNamed(*site->Panel(), "TSolvanta")) return;
  const comm::TPanelInfo* info = site->PanelInfo();
  if (panel::TPanelInfos* entry = FPanelList->GetPanelInfosFromProducID(info->ProductID, info->Version, info->Revision))
    RaiseEvent(OnSetPanelDefault, this, entry, MS, aResult);
}

void TSiteManager::OnSaveDSMRecordType(void* Sender, panel::TDSMemoryStream& MS, uint32_t RecordType, bool& aResult) {
  aResult = false;
  if (comm::TSite* site = SiteOfPanel(Sender)) aResult = SetRecordTypeStream(site->PanelInfo(), MS, RecordType);
}

// Saves one record group per call, and the caller steps Index. With three groups, Index 0, 1 and 2
// report steps 1, 2 and 3 of 3; Index 3 or a negative one answers false with no progress report.
void TSiteManager::OnSaveDSMRecordTypeEx(panel::THalvion_Panel* Sender, int32_t Index, bool& aResult) {
  aResult = false;
  comm::TSite* site = SiteOfPanel(Sender);
  // The order matters: a null Sender has no site, so DSMan() is reached only on a real panel.
  if (site == nullptr || Sender->DSMan() == nullptr || Index < 0) return;
  panel::TRecordTypeGroupList& groups = Sender->DSMan()->RTGList();
  const int32_t count = groups.Count();
  if (Index >= count) return;
  panel::TRecordTypeList* group = groups.Items(Index);
  // The group is written to memory first, so it reaches the store by the same SetRecordTypeStream
  // as OnSaveDSMRecordType, under the group's own record type.
  foundation::TMemoryStream stream;
  group->SaveToStream(stream);
  aResult = SetRecordTypeStream(site->PanelInfo(), stream, static_cast<uint32_t>(group->RecordType));
  // The step counts from one, and a failed save is reported as terminated.
  DoSaveDataProgress(Sender, Index + 1, count, !aResult);
  // The saving window stays up between groups and is released after the last one or at the first
  // that fails.
  if (!aResult || Index + 1 == count) {
    ReleaseSavingWindow();
    site->PanelInfo()->Saved = true;
  }
}

void TSiteManager::DoSaveDataProgress(panel::THalvion_Panel*, int32_t Step, int32_t TotalStep, bool Terminated) {
  RaiseEvent(OnSaveProgress, this, Step, TotalStep, Terminated);
}

void TSiteManager::OnDSMDataDifferent(void* Sender) {
  if (comm::TSite* site = SiteOfPanel(Sender)) RaiseEvent(OnDataDifferent, this, site->PanelInfo());
}

// ---------------------------------------------------------------------------------------
// The panel

void TSiteManager::OnUpdateModuleInputs(panel::THalvion_Panel* Sender) {
  // A site found here also proves that Sender is not null, so the loop may call it.
  comm::TSite* site = SiteOfPanel(Sender);
  if (site == nullptr) return;
  const comm::TModuleInfoList& modules = site->PanelInfo()->ModuleInfoList;
  for (int i = 0; i < modules.Count(); ++i) Sender->AddModuleInputs(modules.GetItems(i));
}

// Password1 serves as the login and Password2 as the password, both converted from UTF-8. Without
// a site the caller's strings are left untouched, not emptied.
void TSiteManager::OnGetUserLoginPsw(panel::THalvion_Panel* Sender, std::u16string& UserLogin, std::u16string& UserPsw) {
  comm::TSite* site = SiteOfPanel(Sender);
  if (site == nullptr) return;
  UserLogin = platform::Utf8ToUtf16(site->Account()->Password1);
  UserPsw = platform::Utf8ToUtf16(site->Account()->Password2);
}

void TSiteManager::SetPanelTimeZone(float Latitude, float Longitude) { RaiseEvent(OnSetPanelTimeZone, Latitude, Longitude); }

void TSiteManager::GetPanelTimeZone(float& Latitude, float& Longitude) {
  RaiseEvent(OnGetPanelTimeZone, Latitude, Longitude);
}

void TSiteManager::ValidatePanelProgramming(void*, comm::TPanelInfo* PanelInfo) {
  RaiseEvent(OnValidatePanelProgramming, this, PanelInfo);
}

// ---------------------------------------------------------------------------------------
// The modules

void TSiteManager::OnFillModule(panel::TPanelModule* Sender) {
  // The work goes back to the panel that owns the module; a module without an owner is left as it
  // is.
  if (panel::THalvion_Panel* owner = ModuleOwnerPanel(Sender)) owner->FillPanelModule(Sender);
}

void TSiteManager::OnUpdateModule(panel::TPanelModule* Sender) {
  if (panel::THalvion_Panel* owner = ModuleOwnerPanel(Sender)) owner->UpdatePanelModule(Sender);
}

void TSiteManager::OnGetModuleStatus(panel::TPanelModule* Sender, bool& IsOnline) {
  IsOnline = false;
  comm::TSite* site = SiteOfPanel(ModuleOwnerPanel(Sender));
  // Module statuses count only while the account's status is 2. At any other status the module
  // reads as offline, whatever the status list still holds.
  if (site == nullptr || site->Account()->Status != 2) return;
  // Looked up by serial number; a module with no entry, or whose status set lacks msOK, is
  // offline.
  const monitoring::TModuleStatus* status = site->PanelInfo()->ModuleStatusList.GetModule(Sender->SerialNo());
  IsOnline = status != nullptr && status->Status().Contains(panel::TModule_Status::msOK);
}

void TSiteManager::OnSaveModuleFactoryDefault(void*, panel::TPanelModule* PanelModule) {
  SaveModuleFactoryDefaultToFile(PanelModule, "");
}

void TSiteManager::OnLoadModuleFactoryDefault(void*, panel::TPanelModule* PanelModule, bool& Result) {
  // Cleared before the event, so the load counts as failed unless the event's handler says
  // otherwise.
  Result = false;
  RaiseEvent(OnLoadModuleFactoryDefaultFile, this, PanelModule, Result);
}

void TSiteManager::OnLoadModuleDefault(void*, panel::TPanelModule* PanelModule, bool& Result) {
  Result = false;
  RaiseEvent(OnLoadModuleDefaultFile, this, PanelModule, Result);
}

void TSiteManager::OnSaveModuleDefault(void*, panel::TPanelModule* PanelModule) {
  RaiseEvent(OnSaveModuleDefaultFile, this, PanelModule, false);
}

// The module is not looked at: the answer is 0 for each of them.
int32_t TSiteManager::GetCurrentPanelUserID(panel::TPanelModule*) { return 0; }

// The code comes from the owning panel's installer; a module without a panel, or a panel without
// an installer, gives an empty string.
std::string TSiteManager::GetCurrentPanelUserCode(panel::TPanelModule* Sender) {
  panel::THalvion_Panel* owner = ModuleOwnerPanel(Sender);
  if (owner == nullptr || owner->PanelInstaller() == nullptr) return {};
  return owner->PanelInstaller()->InstallerCode();
}

}  // namespace sites
