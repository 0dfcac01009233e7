/*
 * Wires one open site's panel to the program-wide site manager and then builds the panel's
 * programming image. AfterCreation checks that protocol and panel are present, assigns the event
 * handlers and then fills the panel, so events raised during the fill already have a receiver. The
 * handlers capture nothing and forward their arguments, with answers coming back through reference
 * parameters. The last step is a virtual call, through which a family adds its block counters to
 * the record groups of the same data-stream manager.
 */
#include "comm/protocol/base_site_manager.h"

#include "comm/protocol/site_manager_interface.h"
#include "panel/auto_detect_panel.h"

namespace comm {

// Members of the derived class are already destroyed when this runs, so the protocol's destructor
// must not reach into them.
TBaseSiteManager::~TBaseSiteManager() { fCOMProtocol.reset(); }

namespace {

// The handlers look the site manager up when they run, so a panel never calls one that
// has gone.
void HookDataStreamEvents(panel::TDataStreamManager& DSM) {
  DSM.OnGetDataStream = [](void* Sender, panel::TDataStreamList& DSL, uint32_t RecordType, uint32_t RecordNo,
                           bool& aResult) { GetSiteManager().OnGetDSMDataStream(Sender, DSL, RecordType, RecordNo, aResult); };
  DSM.OnSetDataStream = [](void* Sender, panel::TDataStreamList& DSL, uint32_t RecordType, uint32_t RecordNo,
                           bool& aResult) { GetSiteManager().OnSetDSMDataStream(Sender, DSL, RecordType, RecordNo, aResult); };
  DSM.OnGetRecordsDefault = [](void* Sender, panel::TDSMemoryStream& MS, bool& aResult) {
    GetSiteManager().OnGetDSMRecordDefault(Sender, MS, aResult);
  };
  DSM.OnLoadRecordType = [](void* Sender, panel::TDSMemoryStream& MS, uint32_t RecordType, bool& aResult) {
    GetSiteManager().OnLoadDSMRecordType(Sender, MS, RecordType, aResult);
  };
  DSM.OnDataDifferent = [](void* Sender) { GetSiteManager().OnDSMDataDifferent(Sender); };
}

void HookPanelEvents(panel::THalvion_Panel& Panel) {
  using panel::THalvion_Panel;
  Panel.OnBeforeFillPanel = [](THalvion_Panel* Sender) { GetSiteManager().OnBeforeFillPanel(Sender); };
  // Module is a reference to a pointer: the site manager answers by setting it, with no separate
  // success flag.
  Panel.OnGetNeededModule = [](THalvion_Panel* Sender, const std::string& SerialNo, panel::TPanelModule*& Module,
                               uint32_t Version, uint32_t Revision) {
    GetSiteManager().OnGetNeededModule(Sender, SerialNo, Module, Version, Revision);
  };
  Panel.OnAddHalvionObject = [](THalvion_Panel* Sender, foundation::THalvionObject* Object) {
    GetSiteManager().OnAddHalvionObject(Sender, Object);
  };
  Panel.OnUpdateHalvionObject = [](THalvion_Panel* Sender, foundation::THalvionObject* Object) {
    GetSiteManager().OnUpdateHalvionObject(Sender, Object);
  };
  Panel.OnDeleteHalvionObject = [](THalvion_Panel* Sender, foundation::THalvionObject* Object) {
    GetSiteManager().OnDeleteHalvionObject(Sender, Object);
  };
  Panel.OnUpdateModuleInputs = [](THalvion_Panel* Sender) { GetSiteManager().OnUpdateModuleInputs(Sender); };
  Panel.OnGetUserLoginPsw = [](THalvion_Panel* Sender, std::u16string& Login, std::u16string& Psw) {
    GetSiteManager().OnGetUserLoginPsw(Sender, Login, Psw);
  };
  // The two time-zone events carry no sender, so the site manager is not told which panel raised
  // them.
  Panel.OnSetPanelTimeZone = [](float Latitude, float Longitude) {
    GetSiteManager().SetPanelTimeZone(Latitude, Longitude);
  };
  Panel.OnGetPanelTimeZone = [](float& Latitude, float& Longitude) {
    GetSiteManager().GetPanelTimeZone(Latitude, Longitude);
  };
  Panel.OnGetGUIDFromSN = [](THalvion_Panel* Sender, const std::string& SerialNo, platform::Guid& GUID) {
    GetSiteManager().DoGetGUIDFromSN(Sender, SerialNo, GUID);
  };
  Panel.OnGetModuleInfo = [](THalvion_Panel* Sender, const std::string& SerialNo, const platform::Guid& GUID,
                             panel::TModuleInfo*& Info) { GetSiteManager().DoGetModuleInfo(Sender, SerialNo, GUID, Info); };
  Panel.OnUpdateModuleInfo = [](THalvion_Panel* Sender) { GetSiteManager().DoUpdateModuleInfo(Sender); };
}

}  // namespace

void TBaseSiteManager::AfterCreation(TAccount* Account) {
  if (!fCOMProtocol || !fPanel) return;
  panel::TDataStreamManager* dsm = fPanel->DSMan();
  if (dsm) HookDataStreamEvents(*dsm);
  HookPanelEvents(*fPanel);
  // Tested after the hooks, so an auto-detect panel still has its events forwarded although its
  // image is not filled here.
  if (dynamic_cast<panel::TAutoDetect_Panel*>(fPanel)) return;

  TPanelInfo* info = Account ? Account->PanelInfo() : nullptr;
  if (dsm) dsm->RTGDefaultList().Clear();
  GetSiteManager().GetSupportedModules(info);
  // The cast keeps the low 8 bits: a language id of 260 would arrive as 4.
  if (info) fPanel->UpdateCharsetMap(info->LCDCharSet, static_cast<uint8_t>(info->LanguageID()));
  fPanel->FillThePanel();
  // Either argument can be null, for want of an account or of a data-stream manager, and an
  // override has to allow for both.
  CreateAllBlockCounters(info, dsm ? &dsm->RTGList() : nullptr);
}

}  // namespace comm
