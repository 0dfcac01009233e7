// What the module classes ask of the site manager: the selected panel, module and data-group
// reads and writes of an open site, the locating-service host, and the located-module
// handler. The site manager registers itself at start with SetModuleSiteServices; with none
// registered (a tool, a test) there is no selected panel and every request answers E_FAIL.
// Main thread only.
#pragma once

#include "foundation/helpers.h"

#include <cstdint>
#include <string>

namespace panel {

class THalvion_Panel;

class IModuleSiteServices {
 public:
  virtual ~IModuleSiteServices() = default;

  // The panel object of the selected account (loaded from its stored programming when it
  // has none yet); nullptr when no account is selected. Not owned.
  virtual THalvion_Panel* SelectedPanel() = 0;
  // The site-tree item number of the selected account's panel (the default account's when
  // none is selected).
  virtual int32_t SelectedPanelItemNo() = 0;
  // Starts reading (writing) the module SerialNo of the open site of panel PanelItemNo;
  // E_FAIL when the site or the module is missing.
  virtual foundation::HRESULT NXModuleReadDataEx(int32_t PanelItemNo, const std::string& SerialNo, uint32_t& JobID,
                                                 bool DoGetNextJobIDNumber) = 0;
  virtual foundation::HRESULT NXModuleWriteDataEx(int32_t PanelItemNo, const std::string& SerialNo,
                                                  uint32_t& JobID) = 0;
  // Hands the read (write) of a data group to the protocol of the open site of the panel
  // that PanelInfo names (the site tree's panel entry a module was given, handed back as it
  // came); E_FAIL when the panel has no open site.
  virtual foundation::HRESULT NXPanelReadDataGroup(void* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) = 0;
  virtual foundation::HRESULT NXPanelReadDataGroup(void* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                                   uint32_t GroupItemID) = 0;
  virtual foundation::HRESULT NXPanelWriteDataGroup(void* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) = 0;
  virtual foundation::HRESULT NXPanelWriteDataGroup(void* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                                    uint32_t GroupItemID) = 0;
  // The locating service's host from its setting file: 0 and Host, or E_FAIL with Host
  // unchanged.
  virtual foundation::HRESULT ReadLocatingServiceHost(std::string& Host) = 0;
  // Drops the handler that receives located IP modules.
  virtual void ClearOnLocateIPModule() = 0;
};

// The registered services; nullptr unregisters. Not owned: the registrant outlives every
// module that may ask.
void SetModuleSiteServices(IModuleSiteServices* Services);
// The registered services, or the stand-in that answers "no panel selected" and E_FAIL.
IModuleSiteServices& ModuleSiteServices();

}  // namespace panel
