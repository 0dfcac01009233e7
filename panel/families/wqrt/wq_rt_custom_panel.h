// TWQ_RT_CustomPanel, the common parent of the wireless-capable WQ/RT panel models (WQ1430,
// WQ1470, RT1630, RT1670, RT1710 and their firmware classes), and the camera PIR settings it
// keeps (TCameraSettings, TCameraSettingsList).
//
// Beside the family base it keeps the zone fields of the Y43 kind (TWQRT_Zone items), the
// outputs' voltage output and RF serials (TWQRT_PGM items), the dialer report options and
// the wireless keypads' live display, the system login conversion and the transfer-group
// table with the camera ranges; three wireless device lists (keypads, repeaters, sirens) kept
// in step with the image (labels, serials, supervision, the keypads' HoldQ zones, the
// repeaters' relay flags, signal strengths), devices added without the panel and their GUIDs
// kept in the data stream (record $11002, record 1, groups $11000 keypads, $11001 repeaters,
// $11002 sirens); and sixteen camera PIR settings copied to and from camera modules.
//
// Wireless image layout: keypad n's supervision is bit n-1 of the one byte at 3468; repeater
// r's bit r-1 and siren s's bit s+1 of the extended module options byte (3469), whose bit 7
// is the keypads' live display; keypads 1-4 keep their four HoldQ zones at 3432 + 4(n-1),
// keypads 5-8 at 3470 + 4(n-5); repeater r's relay flags fill ten bytes from 3448 + 10(r-1).
//
// Made through CreatePanelObject (the model classes set NbPanelInput and their flags in
// CreateModelObjects; the items, lists and the transfer table are made afterwards, in
// AfterCreateModelObjects, where a model appends its extra keypads and sirens after its
// parent's). Main thread only.
#pragma once

#include "foundation/version.h"
#include "panel/families/wqrt/wq_rt_base_panel.h"
#include "panel/families/wqrt/wqrt_bus_modules.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace foundation {
class TIntegerList;
}

namespace panel {

class TY43Zone;
class TZoneOptions;
class TWQRTKeyswitchOptions;
class TSPDialerReportOptions;
class TWQRT_PGM;
class TWQWirelessModule;
class TWQWirelessKeypad;
class TWQWirelessRepeater;
class TWQWirelessSiren;
class ICameraPIRModule;

// The PIR settings of one camera number.
class TCameraSettings : public foundation::THalvionObject {
  NX_CLASS(TCameraSettings, foundation::THalvionObject)
 public:
  uint32_t CameraNo() const { return FCameraNo; }
  void SetCameraNo(uint32_t Value) { FCameraNo = Value; }
  uint8_t DisplayIndication() const { return FDisplayIndication; }
  void SetDisplayIndication(uint8_t Value) { FDisplayIndication = Value; }
  uint8_t SensityLevel() const { return FSensityLevel; }
  void SetSensityLevel(uint8_t Value) { FSensityLevel = Value; }
  uint8_t SecurityLevel() const { return FSecurityLevel; }
  void SetSecurityLevel(uint8_t Value) { FSecurityLevel = Value; }
  // The object part, then the four fields from another TCameraSettings.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  uint32_t FCameraNo = 0;
  uint8_t FDisplayIndication = 0;
  uint8_t FSensityLevel = 0;
  uint8_t FSecurityLevel = 0;
};

class TCameraSettingsList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TCameraSettingsList, foundation::THalvionObjectList, TCameraSettings)
 public:
  // Cleared; then, unless ItemCount is 0, ItemCount + 1 settings numbered 1, 2, ...; the count.
  uint32_t FillList(uint32_t ItemCount);
  // The first setting with that number; nil for none (a negative number finds none).
  TCameraSettings* FindCamera(int64_t CameraNo) const;
  // Items of the source's classes; from a list of this class each then takes the source
  // item at its index ("TCameraSettingsList.CopyList count" when the source runs out).
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Each item whose source item at its index is a setting marked changed takes it, and the
  // source item's mark is cleared; only the positions both lists have.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  // The signature, the list's class name, then per setting its class name and properties.
  void SaveToStream(foundation::TStream& Stream) const;
  // Clears the list; a stored list of another class loads nothing. Only camera settings are
  // made: any other name ends the load with the reader's error naming the class, keeping
  // the settings read before.
  void LoadFromStream(foundation::TStream& Stream);
};


class TWQ_RT_CustomPanel : public TWQ_RT_BasePanel {
  NX_CLASS(TWQ_RT_CustomPanel, TWQ_RT_BasePanel)

 public:
  // The firmware's BCD bytes (5.17 is 0x05 0x17); (0, 0) for the class registry.
  explicit TWQ_RT_CustomPanel(uint32_t Ver = 0, uint32_t Rev = 0);
  ~TWQ_RT_CustomPanel() override;

  const foundation::TVersion& PanelVersion() const { return FPanelVersion; }
  uint32_t NbrSupportedModules() const { return FNbrSupportedModules; }
  TCameraSettingsList* CameraSettingsList() const { return FCameraSettingsList.get(); }

  // ---- Panel operations.
  // Once per panel object the stored image record into both images, then the base's fill,
  // the wireless groups, the devices' GUIDs and the camera settings.
  void FillThePanel() override;
  // The base's; for options marked changed also the dialer report options and the keypads'
  // live display, then the record.
  void SetSystemOptionsGroup(TMGSystemOptions* Value) override;
  // Each zone, then the record.
  void SetZoneList(TZoneList* Value) override;
  void SetZone(TPanelZone* tmpZone, bool IsDefault) override;
  // Each changed output's wireless flag, RF serial and voltage output, then the base's.
  void SetPGMList(TPGMList* Value) override;
  bool IsOnBoardPGM(TPanel_PGM* PGM) override;
  bool IsStandAlonePGM(TPanel_PGM* PGM) override { return false; }
  // An output carried by a module or a transmitter.
  bool ShowPGM(TPanel_PGM* PGM) override;
  void FillGroupAddressList() override;
  // A wireless product id (family $A5): the first free device of its kind (keypad 25,
  // repeater 26, siren 73; another kind false), then the three lists are stored. Any other:
  // a bus module known by serial only (false for one listed, a fourth expander or a kind
  // the bus does not take).
  bool AddOfflineModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                        uint16_t ProductID) override;
  // Free devices of a wireless kind; -1 for another kind or family.
  int32_t GetAvailableModuleCount(uint16_t ModuleID) override;
  using TWQ_RT_BasePanel::DeleteModule;
  // Unwires the bus module's zones and outputs and removes its record; then clears the first
  // keypad, else repeater, else siren with that GUID: whether one was.
  bool DeleteModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) override;
  // The first record with that serial takes the GUID and places its zones and outputs.
  void RegisterNewModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) override;
  // The module with that GUID now reports SerialNo: whether a zone was touched.
  bool UpdateZoneSerialNo(const platform::Guid& ModuleGUID, const std::string& SerialNo) override;
  // The online records read again from the image.
  void UpdateBusModuleList() override;

  // ---- Bus modules: the custom panels' module families (CV48 cameras too, which serve a
  // zone like the keypads); HoldQ zones read for the wired keypads only.
  TWQRT_YBusModuleType GetModuleTypeFromSerial(const std::string& SerialNo) const override;
  bool IsBusKeypadType(TWQRT_YBusModuleType Type) const override;
  // A keypad already listed whose ID byte now names another zone is replaced (its zones
  // and outputs freed); any other record already listed is dropped.
  void ReadBusModule(int32_t Slot) override;
  // Then the zones' wireless flags from their serials.
  void AssignZoneModules(TZoneList* ZoneList) override;
  // A camera module's assigned zone too (only the models with one take it).
  void FillKeypadZoneAssigned(TPanelModule* Sender) override;
  // 0 from a module object without an assigned zone.
  void UpdateKeypadZoneAssigned(TPanelModule* Sender) override;
  // The record's expander number only: not written to the image.
  void UpdateYV5ID(TPanelModule* Sender) override;
  // Every record whose serial is set and equals the module's takes its label.
  virtual void RefreshBusModuleLabel(TPanelModule* Module);
  void FillPanelModule(TPanelModule* Sender) override;
  void UpdatePanelModule(TPanelModule* Sender) override;
  // Live signal strengths, one value per object in list order; only the objects both the
  // list and the panel have. OnUpdateSignalStrength (RFType) when any changed.
  void UpdateSignalStrengthList(foundation::TIntegerList* SignalStrengthList, TRFType RFType) override;
  // See ConvertWQRTSystemLogin.
  virtual uint32_t ConvertSystemLogin(std::string& Value);
  // When given: the panel's settings copy it (CopyList).
  virtual void SetCameraSettingsList(TCameraSettingsList* Value);

  // ---- Options and zones.
  virtual void SetDialerReportOptions(const TSPDialerReportOptions* Value);
  virtual void FillDialerReportOptions();
  // Only options marked changed: the flag, and bit 7 of the extended module options byte.
  virtual void SetWirelessKeypadLiveDisplayMode(const TMGSystemOptions* Value);
  virtual void FillWirelessKeypadLiveDisplayMode();
  virtual void SetZoneDefinition(int32_t Index, uint8_t Value);
  virtual uint8_t GetZoneDefinition(int32_t Index) const;
  virtual void FillZoneKeyswitchOptions();
  virtual void SetZoneKeyswitchOptions(int32_t Index, const TWQRTKeyswitchOptions* Value);
  virtual TWQRTKeyswitchOptions* GetZoneKeyswitchOptions(int32_t Index);
  virtual void FillZoneInputSpeeds();
  virtual void SetZoneInputSpeed(int32_t Index, uint8_t Value);
  virtual void FillCameraPIRSettings(TPanelModule* Sender);
  virtual void UpdateCameraPIRSettings(TPanelModule* Sender);
  // The zone's fields only.
  virtual void SetZoneIsWireless(int32_t Index, bool Value);
  virtual void SetZoneTransmitterSN(int32_t Index, const std::string& Value);
  virtual void SetZoneOptions(int32_t Index, const TZoneOptions* Value);
  virtual TZoneOptions* GetZoneOptions(int32_t Index) const;
  virtual void SetPGMModuleGuid(int32_t Index, const platform::Guid& Value);
  virtual void UpdateRemoteTypes();
  TWQZonePartition GetMGZonePartition(int32_t Index) const;

  // ---- Camera settings of camera number CameraNo into the image.
  virtual void SetCameraSettings(int32_t CameraNo);
  virtual void FillCameraSettings();


 protected:
  void CreateModelObjects() override;
  void AfterCreateModelObjects() override;
  void FreeModelObjects() override;
  void CreateSpecialReportCodeLists() override;

  void FillZoneProgrammingGroup() override;
  void FillZoneDefinitions() override;
  void FillZoneAssignments() override;
  void FillZoneOptions() override;
  void FillPGMGroup() override;
  void FillFamilyGroups() override;
  void FillRemoteButtons() override;
  // The output's serial and its RF serial's two bytes (Reversed: digits 4-6 first); a
  // group that is no number raises EPanelError "Invalid PGMSerialNumber value..".
  void SetPGMSerialNo(int32_t Index, const std::string& Serial, bool Reversed) override;
  void FillPGMSerialNos() override;
  void SetMGZonePartition(int32_t Index, TWQZonePartition Value) override;
  // The keypad bookkeeping of a new serial, then the base's writer.
  void SetZoneSerialNo(int32_t Index, const std::string& Serial, bool Reversed) override;
  void AssignZoneSerialNo(int32_t Index, const std::string& Serial) override;
  bool ReadsBusHoldQZones(TWQRT_YBusModuleType Type) const override;
  // The bus keypads and, by class name, the touch keypad TGZ58.
  IWQRTHoldQKeypad* HoldQKeypadOf(TPanelModule* Sender) const override;
  void UpdateWirelessZoneFlags();

  // ---- The models' set-up: the model's size, identity and the four flags every model has.
  void SetUpModel(uint32_t Inputs, uint32_t ProductID, const char* ProductName);
  // Outputs 1 to Last.
  static bool IsPGMNumberedUpTo(const TPanel_PGM* PGM, int32_t Last);
  // The firmware generations' constructors: 2.1 four more keypads, the output event software
  // access, BDMQ4 and QP903; 4.0 four sirens; 4.5 its flag set (the two-wire smoke input and
  // the siren flag where the model takes them).
  void AddKeypadGeneration();
  void AddSirenGeneration();
  void AddV45Flags(bool TwoWireSmoke, bool Siren);

  // The image record's own first load (FillThePanel): FCustomFileOnly asks for one load
  // into the file image only.
  bool FCustomDefaultLoaded = false;
  bool FCustomFileOnly = false;

 private:

  foundation::TVersion FPanelVersion;
  std::unique_ptr<TMGPanelTiming> FOwnPanelTiming;
  std::unique_ptr<TPanelSetting> FOwnPanelSetting;
  std::unique_ptr<TMGCommunicationSetting> FOwnCommunicationSetting;
  std::unique_ptr<TMGSystemOptions> FOwnSysOptions;
  std::unique_ptr<TRemoteControlList> FOwnRemoteControlList;
  std::unique_ptr<TWQWirelessModuleList> FOwnWirelessKeypadList;
  std::unique_ptr<TWQWirelessModuleList> FOwnWirelessRepeaterList;
  std::unique_ptr<TWQWirelessModuleList> FOwnWirelessSirenList;
  std::unique_ptr<TCameraSettingsList> FCameraSettingsList;
  std::unique_ptr<TWQRT_YBusModuleList> FOwnBusModuleList;
  std::unique_ptr<TWQRTZoneDefinitionTemplateList> FOwnZoneTemplateList;
};

}  // namespace panel
