#pragma once
// The site a protocol's fuzz target drives: an account whose panel is of the product asked,
// the site and the site manager Create makes, with the protocol holding the panel.
#include <cstdint>
#include <functional>
#include <memory>

#include "comm/sites/sites.h"
#include "panel/panel_factory.h"

namespace comm::fuzz_site {

template <class TProtocol>
struct TFuzzSite {
  using TCreate = std::unique_ptr<TBaseSiteManager> (*)(TSite*, panel::THalvion_Panel*);
  // Prepare readies the site manager before its protocol takes the panel.
  TFuzzSite(int32_t Product, uint8_t Version, uint8_t Revision, TCreate Create,
            const std::function<void(TFuzzSite&)>& Prepare) {
    info.LinkedObject = panel::CreatePanel(Product, nullptr, nullptr, Version, Revision).release();
    site.SetAccount(&account);
    site.SetBaseSiteManager(Create(&site, site.Panel()));
    if (Prepare) Prepare(*this);
    site.BaseSiteManager()->COMProtocol()->SetPanel(site.Panel());
  }
  TProtocol& P() { return static_cast<TProtocol&>(*site.BaseSiteManager()->COMProtocol()); }
  TAccount account;
  TPanelInfo& info = *account.PanelInfo();
  TSite site;
};

}  // namespace comm::fuzz_site
