/*
 * Holds the pointer to the registered site services and supplies a fallback object while there is
 * none. ModuleSiteServices() can therefore return a reference, and modules call it without a null
 * check.
 */
#include "panel/modules/module_site_services.h"

namespace panel {

namespace {

// No site manager: nothing is selected and nothing can be read or written.
class TNoSiteServices final : public IModuleSiteServices {
 public:
  THalvion_Panel* SelectedPanel() override { return nullptr; }
  int32_t SelectedPanelItemNo() override { return 0; }
  // The reference parameters are unnamed and untouched, here and in the methods below: after
  // E_FAIL a JobID still holds what the caller put there.
  foundation::HRESULT NXModuleReadDataEx(int32_t, const std::string&, uint32_t&, bool) override {
    return foundation::E_FAIL;
  }
  foundation::HRESULT NXModuleWriteDataEx(int32_t, const std::string&, uint32_t&) override {
    return foundation::E_FAIL;
  }
  foundation::HRESULT NXPanelReadDataGroup(void*, uint32_t&, uint32_t) override { return foundation::E_FAIL; }
  foundation::HRESULT NXPanelReadDataGroup(void*, uint32_t&, uint32_t, uint32_t) override {
    return foundation::E_FAIL;
  }
  foundation::HRESULT NXPanelWriteDataGroup(void*, uint32_t&, uint32_t) override { return foundation::E_FAIL; }
  foundation::HRESULT NXPanelWriteDataGroup(void*, uint32_t&, uint32_t, uint32_t) override {
    return foundation::E_FAIL;
  }
  foundation::HRESULT ReadLocatingServiceHost(std::string&) override { return foundation::E_FAIL; }
  void ClearOnLocateIPModule() override {}
};

TNoSiteServices gNoSiteServices;
IModuleSiteServices* gSiteServices = nullptr;

}  // namespace

void SetModuleSiteServices(IModuleSiteServices* Services) { gSiteServices = Services; }

// Chosen anew on each call, so a reference kept across SetModuleSiteServices may point to the
// earlier services.
IModuleSiteServices& ModuleSiteServices() { return gSiteServices ? *gSiteServices : gNoSiteServices; }

}  // namespace panel
