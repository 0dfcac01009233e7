// TY43Panel, the wired RT1590 panel of the WQ/RT/Y family (8192-byte image, 32 zones, 16
// outputs, 2 areas, up to 15 modules on its bus), and the RT1590 firmware classes below it.
//
// Beside the family base it keeps the Y43 zone fields (definition byte, area, options and
// key-switch options sharing the option byte, input speed, wireless flag), the dialer report
// options, the transfer-group table, the system login conversion and the output rules, and
// the list of its bus modules: online ones read from the image's bus slots, offline ones
// added by serial number and kept in the data stream (record $11001, record 1, group
// $11000). From that list it wires every zone and output to the device that drives it
// (serial number, module GUID, input or relay number) and copies labels and settings
// between the bus records and the site's keypad and expander objects.
//
// Zone layout: the first N zones are the panel's own inputs (N = NbPanelInput with zone
// doubling, else half of it); expander k (1 to 3) owns the eight zones after N + 8(k - 1).
// Outputs: 1 the panel's, 5 + k expander k's, 9-12 the PGM4's relays, 13-16 the TQX4's (13-14
// a QRX2's). An expander number outside 1-3 (a displaced expander's -1, an unprogrammed ID
// byte's 0) places nothing.
//
// Made through CreatePanelObject or the panel factory. Main thread only.
#pragma once

#include "panel/families/wqrt/wq_rt_base_panel.h"
#include "panel/families/wqrt/wqrt_bus_modules.h"
#include "panel/families/wqrt/wqrt_zone_programming.h"

#include <cstdint>
#include <memory>
#include <string>

namespace foundation {
class TIntegerList;
}

namespace panel {

class TY43Zone;
class TZoneOptions;
class TWQRTKeyswitchOptions;
class TSPSystemOptions;
class TSPDialerReportOptions;
class TMGPanelSetting;

// The data-stream place of the offline bus modules.
inline constexpr uint32_t kY43OfflineModulesRecord = kWQRTOfflineModulesRecord;
inline constexpr uint32_t kY43OfflineModulesGroup = kWQRTOfflineModulesGroup;

class TY43Panel : public TWQ_RT_BasePanel {
  NX_CLASS(TY43Panel, TWQ_RT_BasePanel)

 public:
  TY43Panel();
  ~TY43Panel() override;

  // ---- Panel operations.
  // The base's fill, then the bus modules (online from the image, offline from the data
  // stream), the zones' and outputs' wiring and the keypads' HoldQ zones.
  void FillThePanel() override;
  void UpdateBusModuleList() override;
  // The base's; for options marked changed also the dialer report options, then the record.
  void SetSystemOptionsGroup(TMGSystemOptions* Value) override;
  // The wiring of Value's zones first, then each zone; the offline modules are saved.
  void SetZoneList(TZoneList* Value) override;
  void SetZone(TPanelZone* tmpZone, bool IsDefault) override;
  void SetPGMList(TPGMList* Value) override;
  // Output 1 always; 2-16 too on the RT1590 from firmware 5.18.
  bool IsOnBoardPGM(TPanel_PGM* PGM) override;
  bool IsStandAlonePGM(TPanel_PGM* PGM) override { return false; }
  bool ShowPGM(TPanel_PGM* PGM) override;
  int32_t GetAvailableModuleCount(uint16_t ModuleID) override;
  int32_t GetMaxBusModuleCount(uint16_t ModuleID) override { return 15; }
  // RF type 0 only (zones).
  void UpdateSignalStrengthList(foundation::TIntegerList* SignalStrengthList, TRFType RFType) override;
  // A four-character system login made panel-ready: "0" becomes "A", a blank "0", the rest
  // upper-cased. Blank (codes 0-32 trimmed) becomes the default "6827"; another length
  // answers kLoginWrongLength (text as it was), an "A" kLoginForbiddenCharacter. Characters
  // are code points of the UTF-8 text.
  virtual uint32_t ConvertSystemLogin(std::string& Code);
  void FillGroupAddressList() override;

  // ---- Bus modules (the list is the family's TWQRT_YBusModuleList).
  // Adds a module the user knows by serial only (ProductID unused): false for a module
  // already listed, a fourth expander or a kind the panel does not take.
  bool AddOfflineModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                        uint16_t ProductID) override;
  using TWQ_RT_BasePanel::DeleteModule;
  // Unwires the module's zones and outputs and removes its record; answers false.
  bool DeleteModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) override;
  void RegisterNewModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) override;
  bool UpdateZoneSerialNo(const platform::Guid& ModuleGUID, const std::string& SerialNo) override;
  void FillPanelModule(TPanelModule* Sender) override;
  void UpdatePanelModule(TPanelModule* Sender) override;

  // ---- Y43 operations (public for the site's module objects and the tests).
  virtual void SetDialerReportOptions(const TSPDialerReportOptions* Value);
  virtual void FillDialerReportOptions();
  virtual void SetZoneDefinition(int32_t Index, uint8_t Value);
  virtual uint8_t GetZoneDefinition(int32_t Index) const;
  virtual void FillZoneKeyswitchOptions();
  // Bits 3-6 of the option byte, from scratch, for a zone of definition 25 or 26.
  virtual void SetZoneKeyswitchOptions(int32_t Index, const TWQRTKeyswitchOptions* Value);
  // Read from the option byte for a zone of definition 25 or 26; nil outside the list.
  virtual TWQRTKeyswitchOptions* GetZoneKeyswitchOptions(int32_t Index);
  virtual void FillZoneInputSpeeds();
  virtual void SetZoneInputSpeed(int32_t Index, uint8_t Value);
  // Output 1 the panel's, the rest by their modules (Y43 outputs whose serial is six "0").
  void AssignPGMModules(TPGMList* PGMList) override;
  virtual void FillJ51LXSupervision(TPanelModule* Sender);
  // The record only: the image has no place for it.
  virtual void UpdateJ51LXSupervision(TPanelModule* Sender);
  virtual void SetZoneIsWireless(int32_t Index, bool Value);
  virtual void SetZoneTransmitterSN(int32_t Index, const std::string& Value);
  // Only for options marked changed: the byte built from scratch.
  virtual void SetZoneOptions(int32_t Index, const TZoneOptions* Value);
  virtual TZoneOptions* GetZoneOptions(int32_t Index) const;
  virtual void SetPGMModuleGuid(int32_t Index, const platform::Guid& Value);
  virtual void UpdateRemoteTypes();
  // The zones that both the list and the panel hold; OnUpdateSignalStrength (0) when any
  // zone took a new value.
  virtual void UpdateRFZoneSignalStrengthList(foundation::TIntegerList* List);

  // Area of zone Index; aznP1 (0) outside the list.
  TWQZonePartition GetMGZonePartition(int32_t Index) const;
  using TWQ_RT_BasePanel::SetZoneSerialNo;

 protected:
  void CreateModelObjects() override;
  void AfterCreateModelObjects() override;
  void FreeModelObjects() override;
  void CreateSpecialReportCodeLists() override;
  // The steps of the set-up a model changes: identity, sizes and first flags; the option
  // objects and lists; the zones, outputs, areas and the rest of the items.
  virtual void SetModelIdentity();
  virtual void CreateOptionObjects();
  virtual void CreateModelItems();
  // The class of the eight special lists (TRT1590Panel's own from there on).
  virtual std::unique_ptr<TSpecialReportCodesList> NewSpecialReportCodesList() const;

  void FillZoneProgrammingGroup() override;
  void FillZoneDefinitions() override;
  void FillZoneAssignments() override;
  void FillZoneOptions() override;
  void FillFamilyGroups() override;
  void FillRemoteButtons() override;
  void SetMGZonePartition(int32_t Index, TWQZonePartition Value) override;
  // The keypad bookkeeping of a new serial, then the base's writer.
  void SetZoneSerialNo(int32_t Index, const std::string& Serial, bool Reversed) override;
  void AssignZoneSerialNo(int32_t Index, const std::string& Serial) override;

  TY43Zone* Y43Zone(int32_t Index) const;
  void UpdateWirelessZoneFlags();
};

// The RT1590 firmware classes: each adds its capability flags to its parent's set-up.
class TRT1590Panel : public TY43Panel {
  NX_CLASS(TRT1590Panel, TY43Panel)
 protected:
  void CreateModelObjects() override;
  std::unique_ptr<TSpecialReportCodesList> NewSpecialReportCodesList() const override;
};

class TRT1590Panel_V4_80 : public TRT1590Panel {
  NX_CLASS(TRT1590Panel_V4_80, TRT1590Panel)
 protected:
  void CreateModelObjects() override;
};

class TRT1590Panel_V4_90 : public TRT1590Panel_V4_80 {
  NX_CLASS(TRT1590Panel_V4_90, TRT1590Panel_V4_80)
 protected:
  void CreateModelObjects() override;
};

class TRT1590Panel_V5_10 : public TRT1590Panel_V4_90 {
  NX_CLASS(TRT1590Panel_V5_10, TRT1590Panel_V4_90)
 protected:
  void CreateModelObjects() override;
};

}  // namespace panel
