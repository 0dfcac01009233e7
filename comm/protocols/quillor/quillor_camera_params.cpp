// The camera modules of a Quillor panel's bus: the addresses the IP-module locator found are
// carried into each camera module's stored parameters and its object, which is then brought
// online and asked to check its parameters with the module; the server-parameter read and
// write completions keep the store in step; a camera object is released only once its
// workers have ended. The locator and the camera objects call back on the main thread; this
// object keeps no thread of its own.
#include <string>

#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/sites/sites.h"
#include "foundation/helpers.h"
#include "panel/module_info.h"
#include "panel/modules/camera/cv47_module.h"
#include "panel/modules/ip/ip_module_list.h"
#include "panel/panel_base.h"

namespace comm {

namespace {

bool CameraTextBlank(const std::string& Text) { return Text.find_first_not_of(" \t\r\n") == std::string::npos; }

// A port text as a number; Fallback when it is none.
int32_t CameraPortOr(const std::string& Text, int32_t Fallback) {
  try {
    size_t used = 0;
    const int value = std::stoi(Text, &used);
    return used == Text.size() ? value : Fallback;
  } catch (const std::exception&) {
    return Fallback;
  }
}

}  // namespace

HRESULT TQuillorCOMProtocol::NXPanelReadModuleParams(TPanelInfo* PanelInfo, panel::TIPModuleList* ModuleList) {
  if (!PanelInfo || !ModuleList) return E_FAIL;
  if (IsVariable() && PanelInfo->ProductID != 41325) return E_FAIL;
  IEngineSiteManager& sm = GetSiteManager();
  TAccount* account = fOwner ? fOwner->Account() : nullptr;
  const int family = CameraFamily();
  for (int i = 0; i < PanelInfo->ModuleInfoList.Count(); ++i) {
    panel::TModuleInfo* module = PanelInfo->ModuleInfoList.GetItems(i);
    if (!module || ModuleFamily(module->SerialNo) != family) continue;
    std::string interfaceAddress, address, mac;
    int webPort = 0;
    bool onLAN = false;
    const int index = ModuleList->GetIPAddress(module->SerialNo, interfaceAddress, address, webPort, onLAN, mac);
    if (index < 0) continue;
    panel::TIPModule* located = ModuleList->GetItems(index);
    if (!located) continue;
    panel::TModuleExtraParams& params = module->ExtraParams();
    if (params.ConnectionType == 0) {
      params.NetworkInterfaceIpAddress = interfaceAddress;
      params.IPAddress = address;
      params.WebPort = webPort;
    } else if (params.ConnectionType == 2) {
      params.IPAddress = located->WAN_IPString;
      params.WebPort = CameraPortOr(located->WebPortString, 0);
    }
    if (!CameraTextBlank(mac)) module->MacAddress = std::string(foundation::TrimBlanks(mac));
    sm.RaiseModuleInfoChanged(account, module);
    sm.StoreModuleInfo(account, module);

    auto* camera = dynamic_cast<panel::TCV47Module*>(sm.DBGetPanelModule(account, module));
    if (!camera) continue;
    switch (camera->ConnectionType) {
      case panel::TCV47ConnectionType::com_AutoDetect: {
        camera->SetLAN_IPString(located->LAN_IPString);
        camera->SetLAN_HTTPPortString(located->LAN_HTTPPortString);
        camera->SetLAN_HTTPSPortString(located->LAN_HTTPSPortString);
        camera->SetWAN_IPString(located->WAN_IPString);
        camera->SetWAN_HTTPPortString(located->WAN_HTTPPortString);
        camera->SetWAN_HTTPSPortString(located->WAN_HTTPSPortString);
        int32_t port = webPort;
        if (onLAN) {
          camera->NetworkType = panel::TNetworkType::ntLAN;
          port = CameraPortOr(camera->LAN_HTTPPortString(), port);
        } else {
          camera->NetworkType = panel::TNetworkType::ntWAN;
          port = CameraPortOr(located->WAN_HTTPPortString, port);
        }
        if (port != params.WebPort) {
          params.WebPort = port;
          sm.RaiseModuleInfoChanged(account, module);
          sm.StoreModuleInfo(account, module);
        }
        camera->WebPort = port;
        break;
      }
      case panel::TCV47ConnectionType::com_LAN:
        camera->ClearLocatedAddresses(true, true);
        camera->NetworkType = panel::TNetworkType::ntLAN;
        break;
      case panel::TCV47ConnectionType::com_DNS:
        camera->ClearLocatedAddresses(true, false);
        camera->SetWAN_IPString(located->WAN_IPString);
        camera->SetWAN_HTTPPortString(located->WAN_HTTPPortString);
        camera->SetWAN_HTTPSPortString(located->WAN_HTTPSPortString);
        camera->NetworkType = panel::TNetworkType::ntWAN;
        break;
    }
    camera->SetModuleOnline(true);
    sm.RaiseModuleParamsChanged(this, account, module, camera);
    camera->PhysicalModuleParamsChanged(
        -1, [this](panel::TCV47Module* Sender, bool Changed) { OnPanelModuleParamsChanged(Sender, Changed); },
        [this](panel::TCV47Module* Sender, int32_t Code, const std::string& Text) {
          OnPanelModuleLoginFail(Sender, Code, Text);
        });
  }
  return 0;
}

void TQuillorCOMProtocol::OnPanelReadModuleParamsSuccess(panel::TCV47Module* Sender, const std::string&) {
  if (!Sender) return;
  IEngineSiteManager& sm = GetSiteManager();
  panel::TModuleInfo* module = nullptr;
  sm.DoGetModuleInfo(fPanelRef, Sender->SerialNo(), Sender->ModuleGUID(), module);
  if (!module) return;
  TAccount* account = fOwner ? fOwner->Account() : nullptr;
  module->ExtraParams().ParamsVersion = Sender->ServerParametersVersion();
  sm.StoreModuleInfo(account, module);
  sm.DBSaveModule(account, module, Sender);
  sm.RaiseModuleParamsChanged(this, account, module, Sender);
}

void TQuillorCOMProtocol::OnPanelWriteModuleParamsSuccess(panel::TCV47Module* Sender) {
  if (!Sender) return;
  IEngineSiteManager& sm = GetSiteManager();
  panel::TModuleInfo* module = nullptr;
  sm.DoGetModuleInfo(fPanelRef, Sender->SerialNo(), Sender->ModuleGUID(), module);
  if (!module) return;
  TAccount* account = fOwner ? fOwner->Account() : nullptr;
  // What was written is now what the module holds.
  Sender->SetServerParams1(Sender->ServerParams0());
  sm.DBSaveModule(account, module, Sender);
  sm.RaiseModuleParamsChanged(this, account, module, Sender);
}

HRESULT TQuillorCOMProtocol::NXFreePanelModule(panel::TModuleInfo* ModuleInfo, panel::TPanelModule* PanelModule) {
  auto* camera = dynamic_cast<panel::TCV47Module*>(PanelModule);
  if (!ModuleInfo || !camera) return E_FAIL;
  // A camera whose workers still run is kept; the caller may try again later.
  if (camera->ServerThreadCount() != 0) return 1;
  GetSiteManager().DisposeAccountModule(fOwner ? fOwner->Account() : nullptr, camera);
  ModuleInfo->LinkedObject = nullptr;
  return 1;
}

}  // namespace comm
