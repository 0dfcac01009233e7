// TRT44Panel, the RT44 panel of the WQ/RT/Y family: a Y43 (8192-byte image, 32 zones, 16
// outputs, 2 areas, up to 15 bus modules) with 18 panel inputs, wireless keypads (8),
// repeaters (2) and sirens (4), wireless outputs with their RF serials and voltage outputs;
// and its firmware classes TRT44Panel_V4_80, _V4_90 and _V5_10, registered by name for the
// panel factory.
//
// The wireless devices are the family's (as on the custom panels) in their RT44 forms:
// labels written without the LCD copy, serials read without asking the owner for the
// module, device objects filled without keeping their family. Bus modules, zones and the
// outputs of modules are the Y43's; outputs 1-3 are the panel's own.
//
// Made through CreatePanelObject or the panel factory. Main thread only.
#pragma once

#include "panel/families/wqrt/y43_panel.h"

#include <memory>

namespace panel {

class TRT44Panel : public TY43Panel {
  NX_CLASS(TRT44Panel, TY43Panel)

 public:
  TRT44Panel();
  ~TRT44Panel() override;

  // The Y43's fill, then the wireless devices, their GUIDs and their labels into the
  // owner's module information.
  void FillThePanel() override;
  // Every wireless device's label into the module information the owner answers for it (no
  // event); nothing without OnGetModuleInfo.
  virtual void UpdateWirelessModuleInfoLabels();
  virtual void UpdateKeypadModuleInfoLabels();
  virtual void UpdateRepeaterModuleInfoLabels();
  virtual void UpdateSirenModuleInfoLabels();
  // The devices of the image DataType chooses into the given lists (first copies of the
  // panel's); the panel's own lists and image choice come back, also when a reader raises.
  // Nothing unless all three lists are given.
  virtual void FillWirelessModuleList(TWQWirelessModuleList* WirelessSirenList,
                                      TWQWirelessModuleList* WirelessRepeaterList,
                                      TWQWirelessModuleList* WirelessKeypadList, TEEpromFileType DataType);

  // A wireless product id (family $A5) as on the custom panels; any other the Y43's.
  bool AddOfflineModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                        uint16_t ProductID) override;
  int32_t GetAvailableModuleCount(uint16_t ModuleID) override;
  using TY43Panel::DeleteModule;
  // The Y43's deletion first (false when it reports the module deleted); then whether a
  // keypad, repeater or siren with that GUID was cleared.
  bool DeleteModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) override;
  void FillPanelModule(TPanelModule* Sender) override;
  void UpdatePanelModule(TPanelModule* Sender) override;
  // Zones, outputs and the wireless devices, by RF type.
  void UpdateSignalStrengthList(foundation::TIntegerList* SignalStrengthList, TRFType RFType) override;
  // The Y43's, then the zones' wireless flags.
  void AssignZoneModules(TZoneList* ZoneList) override;
  // Outputs 1-3 the panel's, 4-5 none, 6-8 the expanders', 9-12 the PGM4's, 13-14 the TQX4's
  // or QRX2's, 15-16 the TQX4's (a module only when the owner knows it); OnUpdatePGMList
  // when any output has an RF serial, is numbered 1-5 or was given a module.
  void AssignPGMModules(TPGMList* PGMList) override;
  // Each changed output's wireless flag, RF serial and voltage output, then the Y43's.
  void SetPGMList(TPGMList* Value) override;
  // The output's RF serial (object only); an output not on board losing it raises
  // OnDeleteStandAlonePGM.
  void SetPGMRFModuleSerialNo(int32_t Index, const std::string& Serial) override;
  bool IsOnBoardPGM(TPanel_PGM* PGM) override;
  // A wireless output no bus module carries.
  bool IsStandAlonePGM(TPanel_PGM* PGM) override;
  // An output carried by a module or a transmitter.
  bool ShowPGM(TPanel_PGM* PGM) override;

 protected:
  void SetModelIdentity() override;
  void CreateOptionObjects() override;
  void CreateModelItems() override;
  void AfterCreateModelObjects() override;
  void FreeModelObjects() override;
  void FillPGMGroup() override;
  void SetPGMSerialNo(int32_t Index, const std::string& Serial, bool Reversed) override;
  void FillPGMSerialNos() override;

 private:
  std::unique_ptr<TMGSystemOptions> FOwnSysOptions;
  std::unique_ptr<TMGPanelTiming> FOwnPanelTiming;
  std::unique_ptr<TWQWirelessModuleList> FOwnWirelessKeypadList;
  std::unique_ptr<TWQWirelessModuleList> FOwnWirelessRepeaterList;
  std::unique_ptr<TWQWirelessModuleList> FOwnWirelessSirenList;
};

class TRT44Panel_V4_80 : public TRT44Panel {
  NX_CLASS(TRT44Panel_V4_80, TRT44Panel)
 protected:
  void CreateModelObjects() override;
};

class TRT44Panel_V4_90 : public TRT44Panel_V4_80 {
  NX_CLASS(TRT44Panel_V4_90, TRT44Panel_V4_80)
 protected:
  void CreateModelObjects() override;
};

class TRT44Panel_V5_10 : public TRT44Panel_V4_90 {
  NX_CLASS(TRT44Panel_V5_10, TRT44Panel_V4_90)
 protected:
  void CreateModelObjects() override;
};

}  // namespace panel
