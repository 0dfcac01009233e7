// A model of the custom WQ/RT panel for the tests: 16 panel inputs, and four keypads and
// four sirens appended to the class's own lists (8 keypads, 2 repeaters, 4 sirens), its
// default image from a default file.
#pragma once

#include "wqrt_test_panel.h"

#include "panel/families/wqrt/wq_rt_custom_panel.h"
#include "panel/modules/wq_modules.h"

#include <string>

namespace panel::wqrt_testing {

class TWQRTCustomTestPanel : public TWQ_RT_CustomPanel {
 public:
  using TWQ_RT_CustomPanel::TWQ_RT_CustomPanel;

  void UseDefaultFile(const std::string& FileName) { panel::wqrt_testing::UseDefaultFile(*this, FileName); }
  // The bytes are the image: no stored record replaces them.
  void UseImage(const TDynArray& Image) {
    EEpromManager()->EEpromFile().SetBytes(Image);
    SetDefaultLoaded(true);
    FCustomDefaultLoaded = true;
  }

  using TWQ_RT_CustomPanel::SetMGZonePartition;
  using TWQ_RT_CustomPanel::SetPGMSerialNo;
  using TWQ_RT_CustomPanel::WQRTPGM;
  using TWQ_RT_CustomPanel::WQZone;

 protected:
  void CreateModelObjects() override {
    TWQ_RT_CustomPanel::CreateModelObjects();
    SetProductID(42276);
    SetProductName("WQ1430");
    SetNbPanelInput(16);
  }
  void AfterCreateModelObjects() override {
    TWQ_RT_CustomPanel::AfterCreateModelObjects();
    FWirelessKeypadList->CreateItems(&TWQWirelessKeypad::StaticClassInfo(), 4);
    FWirelessSirenList->CreateItems(&TWQWirelessSiren::StaticClassInfo(), 4);
  }
};

inline TPanelPtr<TWQRTCustomTestPanel> MakeCustomPanel() {
  auto panel = CreatePanelObject<TWQRTCustomTestPanel>();
  panel->UseDefaultFile(DataFile("custom_defaults.dft"));
  return panel;
}

}  // namespace panel::wqrt_testing
