// TWQ_RT_BasePanel, the common base of every panel of the WQ/RT/Y family: panels whose
// programming lives in an 8192-byte EEPROM image (the file image the program edits and
// stores, the device image last read from the panel) and is reached field by field through
// the family's named map table (wqrt_map_table.h).
//
// Every programming property has a reader (Fill...: reads the masked bytes of each item
// and sets the object through its setter) and a writer (Set...: takes a 1-based item
// number, does nothing for a number outside the list or an unchanged value, or for a group
// object not marked changed, stores into the object first and then writes the masked
// bytes). FillThePanel runs the readers in a fixed order. After a group of writers changed
// the file image, the whole image is stored as the programming record (record type 4096,
// record 0, group 0) and OnUpdateFileEepromProgramming fires (StoreFileImageRecord).
//
// Making: the C++ constructor does the steps that need no model object; CreateModelObjects
// (the model classes) makes the lists and option objects; AfterCreateModelObjects runs the
// making steps that need them, parent first. Made through CreatePanelObject only.
//
// Items: zones are TWQZone (the base code reads and writes TWQZone's members: its
// definition, area and options, bit 2 of the options being WQRFSupervision), areas
// TWQPartition, outputs TWQ_PGM, remote controls TWQRemoteControl (item 0 the panel's
// default button set, items 1..n the remotes), users TWQSystemMaster, TMGUser, TMGInstaller
// and a plain maintenance TPanelUser (user writers take the list position from 0).
//
// Texts are UTF-8; labels are 16 keypad LCD bytes in the panel's code page and character
// map (code page 1256 through the Arabic keypad glyphs). Main thread only.
#pragma once

#include "panel/eeprom_map.h"
#include "panel/families/wqrt/wqrt_map_table.h"
#include "panel/items/pgm_event_catalogues.h"
#include "panel/items/wq_pgms.h"
#include "panel/items/wq_zones.h"
#include "panel/panel_base.h"
#include "platform/clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace panel {

class TWQPartition;
class TWQPartitionOptions;
class TWQCodeOptions;
class TWQRemoteControl;
class TWQRemoteOptions;
class TRemoteControlList;
class TExtraRemoteData;
class TMGSystemOptions;
class TMGGeneralSystemOptions;
class TMGGeneralCodeOptions;
class TMGPanicOptions;
class TMGDialerOptions;
class TMGQuillorOptions;
class TMGArmingDisarmingOptions1;
class TMGArmingDisarmingOptions2;
class TMGGeneralZoneOptions1;
class TMGGeneralZoneOptions2;
class TMGDaylightOptions;
class TMGEventCallDirection1;
class TMGEventCallDirection2;
class TMGEventCallDirection3;
class TFB35_Options;
class TEN50131Options;
class TMGPanelTiming;
class TMGCommunicationSetting;
class TCommReportingAccountList;
class TPanel_IPReceiverList;
class TPanel_IPReceiver;
class TPanel_IPReportingOptions;
class TGSM_903_WQ;
class TSMSProgrammingItem;
class TY43_BDMQ4;
class TWQWirelessModuleList;
class TDaylightSavingTimeScheduleList;
class TWQRT_YBusModuleList;
class TWQRT_YBusModule;
class TY43Zone;
class IWQRTHoldQKeypad;
enum TWQRT_YBusModuleType : uint8_t;

enum class TPanelType : uint8_t { ptOldCorvel, ptWQRT, ptVentrima };

// The programming record of a WQ/RT/Y panel: its whole file image.
inline constexpr uint32_t kWQRTImageRecordType = 4096;
// The data-stream record (record number remote - 1) and group that keep a remote's model.
inline constexpr uint32_t kWQRTRemoteModelRecord = 69635;

// The data-stream place of the wireless lists (their GUIDs).
inline constexpr uint32_t kWQRTWirelessRecord = 0x11002;
inline constexpr uint32_t kWQRTWirelessKeypadGroup = 0x11000;
inline constexpr uint32_t kWQRTWirelessRepeaterGroup = 0x11001;
inline constexpr uint32_t kWQRTWirelessSirenGroup = 0x11002;
// Product ids of the wireless devices: the family byte, then the kind.
inline constexpr uint8_t kWQRTWirelessFamily = 0xA5;
inline constexpr uint8_t kWQRTWirelessKeypad = 25;
inline constexpr uint8_t kWQRTWirelessRepeater = 26;
inline constexpr uint8_t kWQRTWirelessSiren = 73;

class TWQRT_PGM;
class TWQWirelessModule;
class TWQWirelessRepeater;

// How a model wires one output (by its number): to the panel, to nothing, to the expander
// of number - 5, to a relay of the first PGM4, TQX4 (or TQX4 or QRX2) module.
enum TPGMWiring : uint8_t { pwNothing, pwPanel, pwNone, pwExpander, pwPGM4, pwTQX4, pwTQX4OrQRX2 };

class TWQ_RT_BasePanel : public THalvion_Panel {
  NX_CLASS(TWQ_RT_BasePanel, THalvion_Panel)

 public:
  TWQ_RT_BasePanel();
  ~TWQ_RT_BasePanel() override;

  // ---- Properties (accessors).
  bool FileOnly() const { return FFileOnly; }
  void SetFileOnly(bool Value) { FFileOnly = Value; }
  bool DefaultLoaded() const { return FDefaultLoaded; }
  void SetDefaultLoaded(bool Value) { FDefaultLoaded = Value; }
  TPanelType PanelType() const { return FPanelType; }
  void SetPanelType(TPanelType Value) { FPanelType = Value; }
  bool IsReversed() const { return FIsReversed; }
  TDaylightSavingTimeScheduleList* DaylightSavingTimeScheduleList() const { return FDaylightSavingTimeScheduleList.get(); }
  TMGSystemOptions* SysOptions() const { return FSysOptions; }
  TMGPanelTiming* PanelTiming() const { return FPanelTiming; }
  TWQ_PGMEventList* PGMEventList() const { return FPGMEventList.get(); }
  TWQ_PGMGroupList* PGMActivationGroupList() const { return FPGMActivationGroupList.get(); }
  TWQ_PGMGroupList* PGMDeactivationGroupList() const { return FPGMDeactivationGroupList.get(); }
  TPanelInstaller* Installer() const { return PanelInstaller(); }
  TWQRTZoneDefinitionTemplateList* ZoneDefinitionTemplateList() const { return FZoneDefinitionTemplateList; }
  TWQRT_YBusModuleList* WQRT_YBusModuleList() const { return FWQRT_YBusModuleList; }
  TExtraRemoteData* ExtraRemoteData() const { return FExtraRemoteData.get(); }
  int32_t RemoteControlCount() const { return GetRemoteControlCount(); }

  // Capability flags (all false after construction; the model classes set them).
#define HRVS_WQRT_SUPPORT_FLAGS(X)                                                                  \
  X(SupportCustomZone) X(Support2WireSmokeInput) X(SupportBatteryCharging) X(SupportFailToCommDelay) \
  X(SupportDaylightSaving) X(SupportReportingFormatSIA) X(SupportBellSquackAlarmReport)            \
  X(SupportBellSquackArmReport) X(SupportKeypadBeepArmReport) X(SupportPGMVoltageOutput)          \
  X(SupportFB35) X(SupportWirelessSiren) X(SupportKeypadJ51LX) X(SupportBDMQ4)                     \
  X(SupportPGMEventSoftwareAccess) X(SupportQP903) X(SupportEN50131)                               \
  X(SupportDisplayEntrydelayonKeypads) X(SupportDisplayExitDelayonKeypads)                        \
  X(SupportKeypadLiveDisplayMode) X(SupportRemotePanicDisarmLockDelay)                            \
  X(SupportZoneDefKeyswitchMaintain) X(SupportZoneDefKeyswitchMomentary) X(SupportZoneDef24HourPanic) \
  X(SupportZoneDefInstantNoPreAlarm) X(SupportZoneDefFollowNoPreAlarm)                            \
  X(SupportPGMFlexibleDeactivationOption)
#define HRVS_WQRT_SETTABLE_FLAGS(X)                                                                 \
  X(SupportCustomZone) X(Support2WireSmokeInput) X(SupportBatteryCharging) X(SupportFailToCommDelay) \
  X(SupportDaylightSaving) X(SupportReportingFormatSIA) X(SupportBellSquackAlarmReport)            \
  X(SupportBellSquackArmReport) X(SupportKeypadBeepArmReport) X(SupportPGMVoltageOutput)          \
  X(SupportWirelessSiren) X(SupportKeypadJ51LX) X(SupportBDMQ4)                                   \
  X(SupportPGMEventSoftwareAccess) X(SupportQP903) X(SupportEN50131)                               \
  X(SupportDisplayEntrydelayonKeypads) X(SupportDisplayExitDelayonKeypads)                        \
  X(SupportKeypadLiveDisplayMode) X(SupportRemotePanicDisarmLockDelay)
#define HRVS_WQRT_FLAG_ACCESS(Name) \
  bool Name() const { return F##Name; }
  HRVS_WQRT_SUPPORT_FLAGS(HRVS_WQRT_FLAG_ACCESS)
#undef HRVS_WQRT_FLAG_ACCESS

  // ---- Overrides of the panel operations.
  void FillThePanel() override;
  // Rebuilds the file image from the stored programming record, keeping the bus-module
  // block (3937 to 4027) of the device copy when the data stream has one.
  void ReloadEEpromFile() override;
  bool AddOfflineModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                        uint16_t ProductID) override {
    return false;
  }
  using THalvion_Panel::DeleteModule;
  // The models that keep bus modules answer; the base deletes none.
  virtual bool DeleteModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) { return false; }
  bool IsOnBoardInput(int32_t InputNo) override { return true; }
  // Only area 2 can go (area 1 is the panel's first).
  bool CanDeletePartition(TBasePanelPartition* Partition) override;
  // To the panel's report-code writers.
  void UpdateUserReportingCodeList(TUserReportCodeslist* SourceList) override { SetUserReportCodeslist(SourceList); }
  void UpdateZoneReportingCodeList(TZoneReportCodeslist* SourceList) override { SetZoneReportCodeslist(SourceList); }
  // Label writers: nothing outside the list or for an unchanged label; the label and its
  // 16 LCD bytes go into the item and the image, then OnUpdateFileEepromProgramming.
  void SetZoneLabel(int32_t ZoneNo, const std::string& Value) override;
  void SetPartitionLabel(int32_t PartitionNo, const std::string& Value) override;
  void SetPGMLabel(int32_t PGMNo, const std::string& Value) override;
  // Index is the list position (from 0); only TMGUser users are written.
  void SetUserLabel(int32_t Index, const std::string& Value) override;

  void SetUser(TPanelUser* tmpUser, bool IsDefault) override;
  TUserlist* GetUserList() const override { return FUserList.get(); }
  void SetZoneList(TZoneList* Value) override;
  void SetZone(TPanelZone* tmpZone, bool IsDefault) override;
  TZoneList* GetZoneList() const override { return FZoneList.get(); }
  void SetPartitionList(TPartitionList* Value) override;
  void SetPartition(TBasePanelPartition* tmpPartition, bool IsDefault) override;
  TPartitionList* GetPartitionList() const override { return FPartitionList.get(); }
  void SetHardwareInputList(THardwareInputList* Value) override;
  THardwareInputList* GetHardwareInputList() const override { return FHardwareInputList.get(); }
  void SetPGMList(TPGMList* Value) override;
  TPGMList* GetPGMList() const override { return FPGMList.get(); }

  // ---- Public operations of the family (the slots of later groups do nothing yet).
  // The object writers below end by storing the file image as the programming record.
  virtual void FillList(TWQ_PGMGroupList* Value) {}
  // Only a list marked changed; every item's two codes.
  virtual void SetUserReportCodeslist(TUserReportCodeslist* Value);
  virtual TUserReportCodeslist* GetUserReportCodeslist() const { return FUserReportCodeslist.get(); }
  // Every item's four codes, whatever the changed marks say.
  virtual void SetZoneReportCodeslist(TZoneReportCodeslist* Value);
  virtual TZoneReportCodeslist* GetZoneReportCodeslist() const { return FZoneReportCodeslist.get(); }
  // Every remote marked changed goes to its writers; then the image is stored.
  virtual void SetRemoteControlList(TRemoteControlList* List);
  virtual TRemoteControlList* GetRemoteControlList() const { return FRemoteControlList; }
  // Only options marked changed; each group writer then checks its own group's mark.
  virtual void SetSystemOptionsGroup(TMGSystemOptions* Value);
  virtual void SetCommunicationSetting(TMGCommunicationSetting* Value);
  virtual TMGCommunicationSetting* GetCommunicationSetting() const { return FCommunicationSetting; }
  virtual void SetIPreportingAccountList(TCommReportingAccountList* Value);
  virtual TCommReportingAccountList* GetIPreportingAccountList() const { return FIPReportingAccountList.get(); }
  virtual void SetIPreportingAccount(int32_t Index, const std::string& Account);
  // Each receiver marked changed (Index its position from 1); the record is stored unless
  // the list says only registration statuses changed.
  virtual void SetIPReceiverList(TPanel_IPReceiverList* Value);
  virtual TPanel_IPReceiverList* GetIPReceiverList() const { return FIPReceiverList.get(); }
  virtual void SetIPReceiver(int32_t Index, const TPanel_IPReceiver* Value);
  // Into the file and the device image alike, both stored: never a difference to send.
  virtual void SetIPReceiver_RegistrationStatus(int32_t Index, uint8_t Status);
  virtual TPanel_IPReportingOptions* GetIPReportOptions() const { return FIPReportingOptions.get(); }
  virtual void SetIPReportOptions(TPanel_IPReportingOptions* Value);
  virtual TGSM_903_WQ* GetGSM_903_MG() const { return FGSM_903_MG.get(); }
  // Nothing for nil.
  virtual void SetGSM_903_MG_Group(TGSM_903_WQ* Value);
  virtual TY43_BDMQ4* GetBDMQ4() const { return FBDMQ4.get(); }
  virtual void SetBDMQ4(TY43_BDMQ4* Value);
  // Only a timing marked changed: every timing writer but SetSystemLanguage.
  virtual void SetPanelTiming(TMGPanelTiming* Value);
  // Nothing for nil: the installer code and lock.
  virtual void SetInstaller(TPanelInstaller* Value);
  // A setting marked changed: PC number, panel ID, PC password and, for a TMGPanelSetting,
  // the daylight rule. The record is stored in every case.
  void SetPanelSetting(TPanelSetting* Value) override;
  TPanelSetting* GetPanelSetting() const override { return FPanelSetting; }
  // Every user of Value marked changed, by list position; then the panel's marks cleared.
  void SetUserList(TUserlist* Value) override;
  // Hex pairs, byte 0 first; no filling on the left, a missing pair writes 0.
  void SetPanelID(const std::string& Value) override;
  void SetPCPassword(const std::string& Value) override;
  // The eight special lists: every item's code to its writer, marks not consulted.
#define HRVS_WQRT_SPECIAL_LISTS(X)                                                                   X(SpecialSystemReportCodeslist) X(SpecialArmingReportCodeslist) X(SpecialDisarmingReportCodeslist)   X(SpecialAlarmReportCodeslist) X(TroubleReportCodeslist) X(TroubleRestoreReportCodeslist)          X(CommunicationReportCodeslist) X(CommunicationRestoreReportCodeslist)
#define HRVS_WQRT_SPECIAL_LIST_ACCESS(Name)                                          \
  void Set##Name(TSpecialReportCodesList* Value) override;                           \
  TSpecialReportCodesList* Get##Name() const override { return F##Name; }
  HRVS_WQRT_SPECIAL_LISTS(HRVS_WQRT_SPECIAL_LIST_ACCESS)
#undef HRVS_WQRT_SPECIAL_LIST_ACCESS
  virtual void UpdateBusModuleList() {}

  // ---- Bus modules (the records of WQRT_YBusModuleList, shared by the Y43 and the custom
  // panels). Zone layout: the first N zones are the panel's own inputs (N = NbPanelInput
  // with zone doubling, else half of it); expander k (1 to 3) owns the eight zones after
  // N + 8(k - 1). Outputs: 5 + k expander k's, 9-12 the PGM4's relays, 13-16 the TQX4's
  // (13-14 a QRX2's). An expander number outside 1-3 (a displaced expander's -1, an
  // unprogrammed ID byte's 0) places nothing, and a zone beyond the list is skipped.
  int32_t NbrSupportedModules() const { return FNbrSupportedModules; }
  // The kind of a serial by the model's table of module families (the Y43's here).
  virtual TWQRT_YBusModuleType GetModuleTypeFromSerial(const std::string& SerialNo) const;
  // The kinds that serve a zone of their own (keypad and J51LX here).
  virtual bool IsBusKeypadType(TWQRT_YBusModuleType Type) const;
  bool IsKeypadSerial(const std::string& SerialNo) const { return IsBusKeypadType(GetModuleTypeFromSerial(SerialNo)); }
  int32_t GetModuleIndex(const std::string& SerialNo, const platform::Guid& ModuleGUID) const;
  bool ModuleExists(const std::string& SerialNo, const platform::Guid& ModuleGUID) const;
  void ReadBusModules();
  // Slot Slot (from 0) appended unless a record with its serial and GUID is listed.
  virtual void ReadBusModule(int32_t Slot);
  // From the end of the list, every module whose offline flag is Offline.
  void DropBusModules(bool Offline);
  // A stored list that does not read keeps the records read before and passes the error on.
  void LoadOfflineModules();
  void SaveOfflineModules();
  void FillBusModuleHoldQZones();
  void PutBusModuleHoldQZones(TWQRT_YBusModule* Module);
  void PutBusModuleLabel(int32_t BusID, const std::string& Label);
  // Expander YV5ID's eight zones; keypad zones stay.
  void AssignExpanderZones(int32_t YV5ID, const std::string& SerialNo, const platform::Guid& ModuleGUID);
  void AssignExpanderPGM(int32_t YV5ID, const std::string& SerialNo, const platform::Guid& ModuleGUID);
  void AssignPGM4Outputs(const std::string& SerialNo, const platform::Guid& ModuleGUID);
  void AssignTQX4Outputs(const std::string& SerialNo, const platform::Guid& ModuleGUID);
  void AssignQRX2Outputs(const std::string& SerialNo, const platform::Guid& ModuleGUID);
  // N of the layout.
  int32_t PanelZoneCount() const;
  // nil: the panel's own lists. Outputs are wired by the models.
  virtual void AssignZoneModules(TZoneList* ZoneList);
  virtual void AssignPGMModules(TPGMList* PGMList) {}
  virtual void ClearKeypadZone(int32_t ZoneNo);
  virtual void AssignKeypadZone(const std::string& SerialNo, const platform::Guid& ModuleGUID, int32_t ZoneNo);
  // The copies between the records and the site's module objects.
  virtual void SyncBusModuleSerialNo(TPanelModule* Sender);
  virtual void FillKeypadHoldQZones(TPanelModule* Sender);
  virtual void UpdateKeypadHoldQZones(TPanelModule* Sender);
  virtual void FillKeypadZoneAssigned(TPanelModule* Sender);
  virtual void UpdateKeypadZoneAssigned(TPanelModule* Sender);
  virtual void FillYV5ID(TPanelModule* Sender);
  virtual void UpdateYV5ID(TPanelModule* Sender);
  virtual void FillModuleLabel(TPanelModule* Sender);
  virtual void UpdateModuleLabel(TPanelModule* Sender);
  virtual void CopyBusModuleLabelToModuleInfo(const TWQRT_YBusModule* BusModule);
  void AddModuleInputs(TModuleInfo* ModuleInfo) override;

  // ---- Wireless keypads, repeaters and sirens of the panels that have them (the custom
  // panels and the RT44): labels, serials, supervision bits, the keypads' HoldQ zones, the
  // repeaters' relay flags, signal strengths, devices added without the panel and their
  // GUIDs in the data stream. Nothing without the lists. Image layout: keypad n's
  // supervision is bit n-1 of the one byte at 3468; repeater r's bit r-1 and siren s's bit
  // s+1 of the extended module options byte (3469), whose bit 7 is the keypads' live
  // display; keypads 1-4 keep their four HoldQ zones at 3432 + 4(n-1), keypads 5-8 at
  // 3470 + 4(n-5); repeater r's relay flags fill ten bytes from 3448 + 10(r-1).
  // The same for one kind of object each.
  virtual void UpdateZoneSignalStrength(foundation::TIntegerList* List) { UpdateSignalStrengthList(List, rf_Zone); }
  virtual void UpdatePGMSignalStrength(foundation::TIntegerList* List) { UpdateSignalStrengthList(List, rf_PGM); }
  virtual void UpdateKeypadSignalStrength(foundation::TIntegerList* List) {
    UpdateSignalStrengthList(List, rf_Keypad);
  }
  virtual void UpdateRepeaterSignalStrength(foundation::TIntegerList* List) {
    UpdateSignalStrengthList(List, rf_Repeater);
  }
  virtual void UpdateSirenSignalStrength(foundation::TIntegerList* List) { UpdateSignalStrengthList(List, rf_Siren); }

  // ---- Outputs: bit k-1 of the voltage-output byte (read back for outputs 1-3 only).
  virtual void SetPGMVoltageOutput(int32_t Index, bool Value);
  virtual void FillPGMVoltageOutput();

  // ---- Wireless devices (n from 1; nothing outside the list).
  virtual void FillWirelessKeypadGroup();
  virtual void FillWirelessKeypadLabels();
  virtual void SetWirelessKeypadSerialNo(int32_t Index, const std::string& Serial);
  virtual void FillWirelessKeypadSerialNos();
  virtual void SetWirelessKeypadSupervision(int32_t Index, bool Value);
  virtual void FillWirelessKeypadSupervision();
  // The zones both the keypad and Zones have.
  virtual void SetWirelessKeypadHoldQZones(int32_t Index, std::span<const uint8_t> Zones);
  virtual void FillWirelessKeypadHoldQZones();
  virtual uint8_t GetWirelessKeypadSignalStrength(int32_t Index);
  virtual void FillWirelessKeypadSignalStrength();
  virtual void FillWirelessRepeaterGroup();
  virtual void FillWirelessRepeaterLabels();
  virtual void SetWirelessRepeaterSerialNo(int32_t Index, const std::string& Serial);
  virtual void FillWirelessRepeaterSerialNos();
  virtual void SetWirelessRepeaterSupervision(int32_t Index, bool Value);
  virtual void FillWirelessRepeaterSupervision();
  virtual uint8_t GetWirelessRepeaterSignalStrength(int32_t Index);
  virtual void FillWirelessRepeaterSignalStrength();
  // Relay flags: the bytes both the field and Bytes have.
  virtual void SetRepeaterKeypadMessages(int32_t Index, std::span<const uint8_t> Bytes);
  virtual void FillRepeaterKeypadMessages();
  virtual void SetRepeaterZoneMessages(int32_t Index, std::span<const uint8_t> Bytes);
  virtual void FillRepeaterZoneMessages();
  virtual void SetRepeaterPGMMessages(int32_t Index, std::span<const uint8_t> Bytes);
  virtual void FillRepeaterPGMMessages();
  virtual void FillWirelessSirenGroup();
  virtual void FillWirelessSirenLabels();
  virtual void SetWirelessSirenSerialNo(int32_t Index, const std::string& Serial);
  virtual void FillWirelessSirenSerialNos();
  virtual void SetWirelessSirenSupervision(int32_t Index, bool Value);
  virtual void FillWirelessSirenSupervision();
  virtual uint8_t GetWirelessSirenSignalStrength(int32_t Index);
  virtual void FillWirelessSirenSignalStrength();
  // Label writers: nothing outside the list or for the label held.
  virtual void SetRFKeypadLabel(int32_t Index, const std::string& Label);
  virtual void SetRFRepeaterLabel(int32_t Index, const std::string& Label);
  virtual void SetRFSirenLabel(int32_t Index, const std::string& Label);
  // Every changed device of Value, by its number; only the devices both lists have (the
  // panels without wireless lists have none).
  virtual void SetWirelessKeypadList(TWQWirelessModuleList* Value);
  virtual TWQWirelessModuleList* GetWirelessKeypadList() const { return FWirelessKeypadList; }
  virtual void SetWirelessRepeaterList(TWQWirelessModuleList* Value);
  virtual TWQWirelessModuleList* GetWirelessRepeaterList() const { return FWirelessRepeaterList; }
  virtual void SetWirelessSirenList(TWQWirelessModuleList* Value);
  virtual TWQWirelessModuleList* GetWirelessSirenList() const { return FWirelessSirenList; }
  // A device marked changed, written at its WQModuleID.
  virtual void SetWirelessKeypad(TWQWirelessModule* Value);
  virtual void SetWirelessRepeater(TWQWirelessModule* Value);
  virtual void SetWirelessSiren(TWQWirelessModule* Value);
  virtual bool AddOfflineWirelessKeypad(const std::string& SerialNo, const platform::Guid& ModuleGUID);
  virtual bool AddOfflineWirelessRepeater(const std::string& SerialNo, const platform::Guid& ModuleGUID);
  virtual bool AddOfflineWirelessSiren(const std::string& SerialNo, const platform::Guid& ModuleGUID);
  // The three lists into their records; their GUIDs back from them.
  void SaveWirelessModuleGuids();
  void LoadWirelessModuleGuids();

  // The wireless outputs' flags from their RF serials.
  void UpdateWirelessPGMFlags();
  // An output's RF serial (the object only).
  virtual void SetPGMRFModuleSerialNo(int32_t Index, const std::string& Serial);
  // Each changed output of Value the panel has: its wireless flag, RF serial and voltage
  // output.
  void WriteWirelessPGMFields(TPGMList* Value);
  // Public list fills: the group reader of the table runs on the caller's object(s), put in
  // the panel's place, with the image DataType chooses (eeKeepFile has no image and reads
  // zeros). With InitializeObject the caller's object first takes the panel's. The panel's
  // own objects and image choice come back also when the reader raises. Nothing without
  // the caller's object (all three for FillPanelSettings and FillIPReportingList) or the
  // panel's.
  virtual void FillPartitionList(TPartitionList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillZoneList(TZoneList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillCustomZoneList(TWQRTZoneDefinitionTemplateList* List, TEEpromFileType DataType,
                                  bool InitializeObject);
  virtual void FillZoneReportCodeList(TZoneReportCodeslist* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillUserList(TUserlist* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillSystemOptionsList(TMGSystemOptions* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillHardwareInputList(THardwareInputList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillRemoteControlList(TRemoteControlList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillPGMList(TPGMList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillArmDisarmReportCodeList(TUserReportCodeslist* List, TEEpromFileType DataType,
                                          bool InitializeObject);
  virtual void FillGSM903MGProgramming(TGSM_903_WQ* Value, TEEpromFileType DataType, bool InitializeObject);
#define HRVS_WQRT_SPECIAL_LIST_FILLS(X)                                                            \
  X(FillSpecialSystemReportCodeList, SpecialSystemReportCodeslist, FillSpecialSystemReportCodes)   \
  X(FillSpecialArmingReportCodeList, SpecialArmingReportCodeslist, FillSpecialArmingReportCodes)   \
  X(FillSpecialDisarmingReportCodeList, SpecialDisarmingReportCodeslist, FillSpecialDisarmingReportCodes) \
  X(FillSpecialAlarmReportCodeList, SpecialAlarmReportCodeslist, FillSpecialAlarmReportCodes)      \
  X(FillTroubleReportCodeList, TroubleReportCodeslist, FillTroubleReportCodes)                     \
  X(FillTroubleRestoreReportCodeList, TroubleRestoreReportCodeslist, FillTroubleRestoreReportCodes) \
  X(FillSpecialCommunicationReportCodeList, CommunicationReportCodeslist, FillCommunicationReportCodes) \
  X(FillSpecialCommunicationRestoreReportCodeList, CommunicationRestoreReportCodeslist,            \
    FillCommunicationRestoreReportCodes)
#define HRVS_WQRT_SPECIAL_LIST_FILL(Name, Slot, Reader) \
  virtual void Name(TSpecialReportCodesList* List, TEEpromFileType DataType, bool InitializeObject);
  HRVS_WQRT_SPECIAL_LIST_FILLS(HRVS_WQRT_SPECIAL_LIST_FILL)
#undef HRVS_WQRT_SPECIAL_LIST_FILL
  virtual void FillPanelSettings(TPanelSetting* PanelSetting, TMGPanelTiming* PanelTiming,
                                 TMGCommunicationSetting* CommunicationSetting, TEEpromFileType DataType,
                                 bool InitializeObject);
  virtual void FillIPReportingList(TPanel_IPReportingOptions* ReportingOptions,
                                   TCommReportingAccountList* ReportingAccountList,
                                   TPanel_IPReceiverList* IPReceiverList, TEEpromFileType DataType,
                                   bool InitializeObject);
  virtual TMGSystemOptions* GetSystemOptions() const { return FSysOptions; }

  // The first zone (user) with that number: its label into the out text, which is left as
  // it was when none has it.
  void GetZoneLabelEx(uint32_t ZoneNumber, std::string& ZoneName) const;
  void GetUserLabelEx(uint32_t UserNumber, std::string& UserName) const;
  // Each changed template of Value (as many as the panel has) through SetCustomZoneTemplate,
  // then the image is stored.
  virtual void SetZoneDefinitionTemplateList(TWQRTZoneDefinitionTemplateList* Value);
  int32_t GetRemoteControlCount() const;

  // Bit Bit of Byte; the byte whose bits 0, 1, ... are Bits in order.
  static bool OptionBit(uint8_t Byte, int Bit) { return ((Byte >> Bit) & 1) != 0; }
  static uint8_t OptionByte(std::span<const bool> Bits);

  // ---- The two map primitives every reader and writer uses.
  // Item Index of the field Key, masked: as many bytes as the map gives, at least Bytes
  // (zeros where the map gives none; all zeros for a name the table lacks).
  TValuesArray ReadMapBytes(std::string_view Key, int32_t Bytes, int32_t Index);
  // Byte 0 of the same (0 for a name the table lacks), read into the panel's own buffer
  // rather than a new array per read.
  uint8_t ReadMapByte(std::string_view Key, int32_t Index);
  // The same bytes as ReadMapBytes, in the panel's own buffer: valid until the next read
  // through ReadMapByte or ReadMapView.
  const TValuesArray& ReadMapView(std::string_view Key, int32_t Bytes, int32_t Index);
  // Writes item Index of the field Key; a name the table lacks writes nothing.
  void WriteMapBytes(std::string_view Key, const TValuesArray& Buffer, int32_t Index);

 protected:
  void AfterCreateModelObjects() override;
  // Model classes override it to make the eight special report-code lists.
  virtual void CreateSpecialReportCodeLists() {}
  // OnUpdateFileEepromProgramming with the panel.
  void DoUpdateFileEepromProgramming();
  // Stores the whole file image as the programming record, then
  // DoUpdateFileEepromProgramming.
  void StoreFileImageRecord();
  // While a hold is open, StoreFileImageRecord only notes that a store is due: a list writer
  // whose item writers each store takes one store for the whole list. StoreHeldImage makes
  // the noted store once the last hold is gone.
  class TStoreHold {
   public:
    explicit TStoreHold(TWQ_RT_BasePanel& Panel);
    ~TStoreHold();
    TStoreHold(const TStoreHold&) = delete;
    TStoreHold& operator=(const TStoreHold&) = delete;

   private:
    TWQ_RT_BasePanel& panel_;
  };
  void StoreHeldImage();
  // Asks the owner for the module's stored description and gives it NewLabel.
  void UpdateModuleInfoLabel(const std::string& SerialNo, const platform::Guid& ModuleGUID, const std::string& NewLabel);

  // ---- Wireless steps of the panels' operations.
  // A wireless product id (family $A5): the first free device of its kind (keypad 25,
  // repeater 26, siren 73; another kind false), then the three lists are stored.
  bool AddOfflineWirelessModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                                uint16_t ProductID);
  // Free devices of a wireless kind; -1 for another kind or family.
  int32_t GetAvailableWirelessCount(uint16_t ModuleID);
  // Clears the first keypad, else repeater, else siren with that GUID: whether one was.
  bool ClearWirelessModule(const platform::Guid& ModuleGUID);
  // A wireless device object filled from its device (a device of its serial and GUID; none:
  // it is added offline) or written to it and its list stored: whether Sender is one.
  bool FillWirelessPanelModule(TPanelModule* Sender);
  bool UpdateWirelessPanelModule(TPanelModule* Sender);
  // Live signal strengths, one value per object in list order; only the objects both the
  // list and the panel have. OnUpdateSignalStrength (RFType) when any changed.
  void UpdateWirelessSignalStrengths(foundation::TIntegerList* SignalStrengthList, TRFType RFType);
  // The wireless outputs' serials: the output keeps the carrying module's serial and the
  // image its RF serial's two bytes (Reversed: digits 4-6 first).
  void WriteRFPGMSerialNo(int32_t Index, const std::string& Serial, bool Reversed);
  void ReadRFPGMSerialNos();
  TWQRT_PGM* WQRTPGM(int32_t Index) const;
  // A wireless output no bus module carries; an output carried by a module or a transmitter.
  static bool IsWirelessStandAlonePGM(const TPanel_PGM* PGM);
  static bool IsCarriedPGM(const TPanel_PGM* PGM);
  // The devices of the image DataType chooses into the given lists (first copies of the
  // panel's); the panel's own lists and image choice come back, also when a reader raises.
  // Nothing unless all three lists are given.
  void FillWirelessDeviceLists(TWQWirelessModuleList* Sirens, TWQWirelessModuleList* Repeaters,
                               TWQWirelessModuleList* Keypads, TEEpromFileType DataType);
  // The RT44's forms of the wireless records: labels written without the LCD copy, serials
  // read without asking the owner, a device object filled without keeping its family.
  bool FPlainWirelessRecords = false;

  // ---- Bus-module steps of the panels' operations.
  // Each output of PGMList (nil: the panel's) by its number (Table[number - 1]): the panel
  // (its serial and GUID, relay 1), none (eight "0", the null GUID, relay -1), or the first
  // module of the kind when the owner knows it (OnGetModuleInfo; relay 1 for an expander,
  // number - 8 for a PGM4, number - 12 for a TQX4 or QRX2); a module missing or unknown
  // changes nothing. OnUpdatePGMList once when an output has an RF serial, was wired to the
  // panel or none, or took a module. UnwiredOnly (the Y43's way): only the outputs whose
  // serial is six "0" are wired, and only a wiring counts.
  void AssignPGMsByTable(TPGMList* PGMList, std::span<const TPGMWiring> Table, bool UnwiredOnly = false);
  // A module known by serial only: false for one already listed, a fourth expander or a
  // kind the bus does not take.
  bool AddOfflineBusModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID);
  // The first record with that serial takes the GUID and places its zones and outputs.
  void RegisterBusModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID);
  // Unwires the module's zones and outputs and removes its record.
  void DeleteBusModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID);
  // The module with that GUID now reports SerialNo: whether a zone was touched.
  bool ReplaceBusModule(const platform::Guid& ModuleGUID, const std::string& SerialNo);
  // The keypad bookkeeping of a zone taking a new serial; the serial the zone keeps.
  std::string LinkZoneSerial(TY43Zone& Zone, int32_t Index, const std::string& Serial);
  // Slot Slot's record, nil for an empty slot.
  std::unique_ptr<TWQRT_YBusModule> ReadBusModuleSlot(int32_t Slot);
  // Kinds whose HoldQ zones are read from the image (keypad and J51LX here).
  virtual bool ReadsBusHoldQZones(TWQRT_YBusModuleType Type) const;
  // The site's keypad with HoldQ zones behind a module object; nil for another.
  virtual IWQRTHoldQKeypad* HoldQKeypadOf(TPanelModule* Sender) const;
  // The ID byte of an online module's slot.
  void WriteBusModuleID(const TWQRT_YBusModule& Module, int32_t Value);
  // The first module matching a site object (serial, and GUID or online); nil when none.
  TWQRT_YBusModule* MatchingBusModule(const TPanelModule* Sender) const;
  TWQRT_YBusModule* BusModule(int32_t Index) const;
  int32_t BusModuleCount() const;
  // The module information the owner answers for a record; nil without one.
  TModuleInfo* AskModuleInfo(const std::string& SerialNo, const platform::Guid& ModuleGUID);
  bool ReplaceKeypadModule(TWQRT_YBusModule& NewEntry, TWQRT_YBusModule& OldEntry);
  bool ReplaceExpanderModule(TWQRT_YBusModule& NewEntry, TWQRT_YBusModule& OldEntry);
  void RegisterNewYV5Module(TWQRT_YBusModule& Module);
  void RegisterNewPGM4Module(TWQRT_YBusModule& Module);
  void RegisterNewTQX4Module(TWQRT_YBusModule& Module);
  void RegisterNewQRX2Module(TWQRT_YBusModule& Module);
  // Every field of the two zones but their numbers, labels and item indexes.
  void ExchangeZones(TPanelZone& A, TPanelZone& B);
  void FireZoneListUpdate();
  void FirePGMListUpdate();
  void SetPGMWiring(TPanel_PGM& PGM, const std::string& SerialNo, const platform::Guid& ModuleGUID, int32_t RelayNo);
  // The entries of the image's module table.
  int32_t FNbrSupportedModules = 0;

  // ---- Zones, areas, outputs, users and labels.
  virtual void SetZoneSerialNo(int32_t Index, const std::string& Serial, bool Reversed);
  virtual void SetMGZoneDefinition(int32_t Index, uint8_t Value);
  virtual void SetMGZonePartition(int32_t Index, TWQZonePartition Value);
  virtual void SetMGZoneOptions(int32_t Index, const TWQZoneOptions* Options);
  void SetInputSpeed(int32_t Index, uint8_t Value) override;
  void SetPartitionExitDelay(int32_t Index, uint32_t Value) override;
  void SetPartitionBellCutOffTime(int32_t Index, uint32_t Value) override;
  virtual void SetPartitionNoMovementTimer(int32_t Index, uint8_t Value);
  // Written also when Options is the area's own options object (edited in place).
  virtual void SetPartitionOptions(int32_t Index, const TWQPartitionOptions* Options);
  virtual void SetPartitionAutoArmTime(int32_t Index, platform::DateTime Time);
  // The object compares; the byte is written every time.
  void SetPGMDelay(int32_t Index, uint8_t Value) override;
  virtual void SetPGMSerialNo(int32_t Index, const std::string& Serial, bool Reversed);
  virtual void SetPGMActivationEvent(int32_t Index, const TWQ_PGMEvent* Event);
  virtual void SetPGMDeactivationEvent(int32_t Index, const TWQ_PGMEvent* Event);
  // Index is the list position (from 0). A code of more than six characters raises
  // foundation::EConvertError before anything is written.
  void SetUserCode(int32_t Index, const std::string& Code) override;
  // Index is the list position; compared by the given options' Changed flag.
  virtual void SetUserOptions(int32_t Index, const TWQCodeOptions* Options);
  // The writers of one user (its class decides which) at list position Index.
  void WriteUser(TPanelUser* Source, int32_t Index);
  virtual void SetCustomZoneTemplate(const TWQRTZoneDefinitionTemplate* Template);
  virtual void SetCustomZoneTemplateDisarmed(int32_t Index, uint8_t Value);
  virtual void SetCustomZoneTemplateStay(int32_t Index, uint8_t Value);
  virtual void SetCustomZoneTemplateSleep(int32_t Index, uint8_t Value);
  virtual void SetCustomZoneTemplateFull(int32_t Index, uint8_t Value);
  virtual void SetAllCustomZoneTemplatesUsed();
  virtual void FillCustomZoneTemplates();
  virtual void ApplyCustomZoneTemplates();
  virtual void FillPGMLabels();
  virtual void FillZoneSignalStrengths();
  virtual uint8_t GetZoneSignalStrength(int32_t Index);
  virtual uint8_t GetPGMSignalStrength(int32_t Index);

  // Accessors: item Index (from 1); empty, 0 or nil outside the list.
  std::string GetZoneLabel(int32_t Index) const;
  std::string GetZoneSerialNo(int32_t Index) const;
  uint8_t GetMGZoneDefinition(int32_t Index) const;
  TWQZonePartition GetMGZonePartition(int32_t Index) const;
  TWQZoneOptions* GetMGZoneOptions(int32_t Index) const;
  uint8_t GetZoneTimer(int32_t Index) const;
  std::string GetPartitionLabel(int32_t Index) const;
  TWQPartitionOptions* GetPartitionOptions(int32_t Index) const;
  uint8_t GetPartitionExitDelay(int32_t Index) const;
  uint8_t GetPartitionBellCutOffTime(int32_t Index) const;
  uint8_t GetPartitionNoMovementTimer(int32_t Index) const;
  platform::DateTime GetPartitionAutoArmTime(int32_t Index) const;
  std::string GetPGMLabel(int32_t Index) const;
  TWQ_PGMEvent* GetPGMActivationEvent(int32_t Index) const;
  TWQ_PGMEvent* GetPGMDeactivationEvent(int32_t Index) const;
  uint8_t GetPGMDelay(int32_t Index) const;
  std::string GetPGMSerialNo(int32_t Index) const;
  std::string GetUserLabel(int32_t Index) const;
  std::string GetUserCode(int32_t Index) const;
  TWQCodeOptions* GetUserOptions(int32_t Index) const;
  // A panel output: its serial six zero digits and Index at most 2.
  bool IsPanelPGM(int32_t Index) const;

  // ---- Readers of zones, inputs, areas, outputs and remotes.
  void FillZoneProgrammingGroup() override;
  virtual void MarkAllZonesUsed();
  void FillZoneLabels() override;
  void FillZoneSerialNos() override;
  // The whole definition byte, as its writer stores it (both branches replace it).
  void FillZoneDefinitions() override;
  void FillZoneAssignments() override;
  void FillZoneOptions() override;
  void FillHardwareInputGroup() override;
  void FillInputSpeeds() override;
  void FillPartitionGroup() override;
  virtual void MarkPartitionsUsed();
  void FillPartitionLabels() override;
  void FillPartitionAutoArmTimes() override;
  void FillPartitionTimings() override;
  void FillPartitionOptions() override;
  void FillPGMGroup() override;
  void FillPGMActivationEvents() override;
  void FillPGMDeactivationEvents() override;
  void FillPGMDelays() override;
  virtual void FillPGMSerialNos();
  virtual void FillPGMSignalStrengths();
  virtual void FillPGMBaseTimes();
  virtual void FillPGMInitialStates();
  virtual void FillPGMSupervision();
  virtual void FillPGMActivationModes();
  virtual void FillPGMPulseEvery30SecIfArm();
  virtual void FillPGMPulseOnAnyAlarm();
  virtual void FillPGMPulseOnAnyAlarmPartition();
  virtual void FillPGMFlexibleDeactivationEvents();
  // Output option writers: the object takes a different value; the option byte is read,
  // its bit set or cleared and written back every time.
  virtual void SetPGMBaseTime(int32_t Index, TBaseTime Value);
  virtual void SetPGMInitialState(int32_t Index, bool Value);
  virtual void SetPGMSupervision(int32_t Index, bool Value);
  virtual void SetPGMActivationMode(int32_t Index, bool Value);
  virtual void SetPGMPulseEvery30SecIfArm(int32_t Index, bool Value);
  virtual void SetPGMPulseOnAnyAlarm(int32_t Index, bool Value);
  virtual void SetPGMPulseOnAnyAlarmPartition(int32_t Index, bool Value);
  virtual void SetPGMFlexibleDeactivationEvent(int32_t Index, bool Value);
  uint8_t GetPGMItemSignalStrength(int32_t Index) const;
  // With true every area used; with false area 1 only (the general system options'
  // partitioning handler).
  void SetPartitionsUsed(bool Value);
  // Zone wiring of zone Index (from 1; nothing outside the list). The serial's object-only
  // setter is a model's (nothing here); the GUID and input number go in when they differ.
  virtual void AssignZoneSerialNo(int32_t Index, const std::string& Serial) {}
  virtual void SetZoneModuleGuid(int32_t Index, const platform::Guid& Guid);
  virtual void SetZoneInputNo(int32_t Index, uint32_t InputNo);

  // ---- Remote controls.
  virtual void FillRemoteControlGroup();
  virtual void SetAllRemoteControlsUsed();
  virtual void SetDefaultRemoteButtons(const TWQRemoteControl* Remote);
  virtual void FillDefaultRemoteButtons();
  virtual void FillRemoteControlSerialNos();
  virtual void FillRemoteButtons();
  virtual void SetRemoteControlSerialNo(int32_t Index, const std::string& Serial, bool Reversed);
  // Item Index's serial into Serial; Serial is left as it was outside 1..count - 1.
  virtual void GetRemoteControlSerialNo(int32_t Index, std::string& Serial) const;
  virtual void SetRemoteButtons(int32_t Index, const TWQRemoteControl* Remote);
  virtual TWQRemoteControl* GetRemoteControl(int32_t Index) const;
  virtual void FillRemoteKLQ4Options();
  virtual void SetRemoteKLQ4Options(int32_t Index, const TWQRemoteOptions* Options);
  virtual TWQRemoteOptions* GetRemoteOptions(int32_t Index) const;
  virtual void SetRemoteType(int32_t Index, const TWQRemoteControl* Remote);
  // 0..15 as a button action, any other code -1.
  static int32_t ButtonActionOfCode(int32_t Code);
  // Each remote's model: the stored one, else derived from its buttons.
  void DeriveRemoteTypes();

  // ---- IP reporting readers: options, accounts (one per area, labelled), WAN1 address and
  // port, WAN2 address and port, passwords, profiles, registration statuses. The group
  // leaves its objects unmarked, as the other group readers do.
  virtual void FillIPReportingGroup();
  virtual void FillIPReportingOptions();
  virtual void FillIPReportingAccounts();
  virtual void FillIPReceiverAddresses();
  virtual void FillIPReceiverPorts();
  // 32 upper-case hex digits without their trailing "0" characters.
  virtual void FillIPReceiverPasswords();
  virtual void FillIPReceiverProfiles();
  // 32, 64 or 128 by the first of bits 5, 6, 7 of the first byte, else 0.
  virtual void FillIPReceiverStatuses();

  // ---- The GSM communicator (the panel's TGSM_903_WQ): its readers in the panel's order;
  // the group leaves the communicator unmarked.
  virtual void FillGSMGroup();
  virtual void FillGSMPhoneLinePriority();
  virtual void FillGSMSettings();
  virtual void FillSMSDestinations();
  // When Value is marked changed: every single writer, then each destination's number,
  // reported events and (for TSMSProgrammingItem_WQ) assigned partitions.
  virtual void SetGSMGroup(TGSM_903_WQ* Value);
  // The five options copied, the byte built from scratch and written.
  virtual void SetGSMPhoneLinePriority(const TGSM_903_WQ* Value);
  // Single values: nothing for the value held, else the object and then the image.
  virtual void SetGSMFailTimer(uint8_t Value);
  virtual void SetGSMLanguage(uint8_t Value);
  virtual void SetGSMMinuteRemainingSIM(uint8_t Value);
  virtual void SetGSMSiteName(const std::string& Value);
  virtual void SetGSMAccessPointName(const std::string& Value);
  virtual void SetGSMUserName(const std::string& Value);
  virtual void SetGSMPassword(const std::string& Value);
  virtual void SetGSMIPPort(uint32_t Value);
  // More characters than the field holds raise foundation::EConvertError naming the field
  // (never the password) before anything changes.
  virtual void SetGSMInstallerPassword(const std::string& Value);
  virtual void SetGSMEndUserPassword(const std::string& Value);
  // Destination Index (from 1). A number of more than 32 characters raises
  // foundation::EConvertError naming the field before anything changes; a character
  // without a dialing digit raises after the destination took the number.
  virtual void SetSMSPhoneNumber(const std::string& Value, int32_t Index);
  // Only an item marked changed: its four report flags.
  virtual void SetSMSReportedEvents(const TSMSProgrammingItem* Item, int32_t Index);
  // When any of the item's partition flags differs from the destination's.
  virtual void SetSMSAssignedPartitions(const TSMSProgrammingItem* Item, int32_t Index);
  // The voice module keeps its settings in the panel's object only: the family has no map
  // for them, so its writers write nothing and the given object is not copied.
  virtual void SetBDMQ4Group(TY43_BDMQ4* Value);
  virtual void SetBDMQ4MessageRepeat(uint8_t Value) {}
  virtual void SetBDMQ4MessageDelay(uint8_t Value) {}
  virtual void SetBDMQ4FunctionOptions(const TY43_BDMQ4* Value) {}
  virtual void SetBDMQ4TelephoneNumber(int32_t Index, const TY43_BDMQ4* Value) {}

  // ---- Panel timings, one byte each: nothing for the value held, else the object and the
  // byte (SetAutoTroubleShutdownCounter writes the image only with SupportEN50131).
  virtual void SetSystemLanguage(uint8_t Value);
  // Hour and minute bytes; compared as numbers.
  virtual void SetTestReportTimeOfDay(platform::DateTime Value);
#define HRVS_WQRT_TIMING_WRITERS(X)                                                                \
  X(SetEntryDelay1) X(SetEntryDelay2) X(SetZoneShutdownCounter) X(SetDuozoneDelay) X(SetRecycleAlarmDelay) \
  X(SetRecycleAlarmCounter) X(SetKeypadLockoutDelay) X(SetKeypadLockoutCounter)                    \
  X(SetRemotePanicDisarmLockDelay) X(SetClosingDelinquencyDelay) X(SetSleepArmAlarmDelay)         \
  X(SetHoldQReArmDelay) X(SetAutoTroubleShutdownCounter) X(SetFailToComDelay) X(SetMaxDialingAttempts) \
  X(SetMaxVoiceDialingAttempts) X(SetDelayBetweenDialingAttempts) X(SetDelayAlarmTransmission)    \
  X(SetPagerDelayBeforeDataTransmit) X(SetPagerReportingMessageRepeat) X(SetPersonalReportingDelay) \
  X(SetPersonalReportingMessageRepeat) X(SetRecentClosingDelay) X(SetDelayPowerFailureReport)     \
  X(SetAutoTestReport) X(SetAnswerMachineOverride) X(SetRingCounter)
#define HRVS_WQRT_BYTE_WRITER(Name) virtual void Name(uint8_t Value);
  HRVS_WQRT_TIMING_WRITERS(HRVS_WQRT_BYTE_WRITER)
  void SetTLMFailTimer(uint8_t Value) override;
  void SetArmReportDelay(uint8_t Value);
  void SetDisarmReportDelay(uint8_t Value);
  void FillPanelTiming() override;

  // ---- Telephone reporting (accounts, formats, numbers) and the dialer option groups.
  void FillReportingAccounts() override;
  // Format nibbles: nothing for the value held, else only its nibble of the byte.
  virtual void SetReportingFormat1(uint8_t Value);
  virtual void SetReportingFormat2(uint8_t Value);
  // Account texts: stored as given, written as 4 hex digits filled with "0" on the left.
  virtual void SetPartition1AccountNumber(const std::string& Value);
  virtual void SetPartition2AccountNumber(const std::string& Value);
  // Telephone texts of at most 32 characters: a longer one raises foundation::EConvertError
  // naming the field before anything changes; a character without a dialing digit raises
  // foundation::Exception ("ConvertSpecialphoneNumberKeyToByte") after the object took it.
#define HRVS_WQRT_PHONE_WRITERS(X)                                                                 \
  X(SetCentralStationPhone1) X(SetCentralStationPhone2) X(SetBackupPhone) X(SetPagerPhone)         \
  X(SetPagerNumericMessage) X(SetPersonalPhone1) X(SetPersonalPhone2) X(SetPersonalPhone3)         \
  X(SetPersonalPhone4) X(SetPersonalPhone5)
#define HRVS_WQRT_TEXT_WRITER(Name) virtual void Name(const std::string& Value);
  HRVS_WQRT_PHONE_WRITERS(HRVS_WQRT_TEXT_WRITER)
#undef HRVS_WQRT_TEXT_WRITER
  // Sets SupportFB35 from bit 7 of the hardware set-up byte.
  virtual void ReadHardwareSetup();

  // ---- IP receivers and reporting accounts, by number (from 1; nothing outside the list).
  virtual void SetIPReportingAccountNumber(int32_t Index, const std::string& Value);
  // Octet 1 to 4 of the receiver's address.
  virtual void SetIPReceiverAddressWAN1(int32_t Index, int32_t Octet, uint8_t Value);
  virtual void SetIPReceiverAddressWAN2(int32_t Index, int32_t Octet, uint8_t Value);
  virtual void SetIPReceiverPortWAN1(int32_t Index, uint16_t Value);
  virtual void SetIPReceiverPortWAN2(int32_t Index, uint16_t Value);
  // At most 32 hex digits: a longer password raises foundation::EConvertError (without the
  // password) before anything changes.
  virtual void SetIPReceiverPassword(int32_t Index, const std::string& Value);
  virtual void SetIPReceiverProfile(int32_t Index, uint8_t Value);
  // Only for options marked changed.
  virtual void SetIPReportingOptions(const TPanel_IPReportingOptions* Value);

  // ---- Option groups: a writer (only for a group marked changed) and a reader per group.
#define HRVS_WQRT_GROUP_SLOTS(X)                                                                   \
  X(TMGGeneralSystemOptions, GeneralSystemOptions) X(TMGGeneralCodeOptions, GeneralCodeOptions)    \
  X(TMGPanicOptions, PanicOptions) X(TMGDialerOptions, DialerOptions) X(TMGQuillorOptions, QuillorOptions) \
  X(TMGArmingDisarmingOptions1, ArmingDisarmingOptions1) X(TMGArmingDisarmingOptions2, ArmingDisarmingOptions2) \
  X(TMGGeneralZoneOptions1, GeneralZoneOptions1) X(TMGGeneralZoneOptions2, GeneralZoneOptions2)    \
  X(TMGDaylightOptions, DaylightOptions) X(TMGEventCallDirection1, EventCallDirection1)            \
  X(TMGEventCallDirection2, EventCallDirection2) X(TMGEventCallDirection3, EventCallDirection3)    \
  X(TFB35_Options, CP01Options) X(TEN50131Options, EN50131Options)
#define HRVS_WQRT_GROUP_SLOT(Type, Name)    \
  virtual void Set##Name(const Type* Value); \
  virtual void Fill##Name();
  HRVS_WQRT_GROUP_SLOTS(HRVS_WQRT_GROUP_SLOT)
#undef HRVS_WQRT_GROUP_SLOT
  void FillFamilyGroups() override;
  // At most 8 characters (foundation::EConvertError naming the field before anything
  // changes); the image only with SupportFB35, the object in every case.
  virtual void SetCP01DisableCallWaiting(const std::string& Value);
  virtual void FillCP01DisableCallWaiting();

  // ---- Panel identity, daylight saving, installer and users.
  void FillSystemGroup() override;
  void FillPanelSetting() override;
  // At most 32 characters, as the reporting telephone numbers.
  void SetPCPhoneNumber(const std::string& Number) override;
  // Bounded (region 99, month 12, day 31, week day 7, hour 23); a minute of 60 or more
  // stores minute 0 and adds 1 to the hour byte of the image.
#define HRVS_WQRT_DAYLIGHT_WRITERS(X)                                                              \
  X(SetDaylightSavingCountry) X(SetDaylightSavingStartMonth) X(SetDaylightSavingStartDay)         \
  X(SetDaylightSavingStartWeekDay) X(SetDaylightSavingStartHour) X(SetDaylightSavingStartMinute)  \
  X(SetDaylightSavingStopMonth) X(SetDaylightSavingStopDay) X(SetDaylightSavingStopWeekDay)       \
  X(SetDaylightSavingStopHour) X(SetDaylightSavingStopMinute)
  HRVS_WQRT_DAYLIGHT_WRITERS(HRVS_WQRT_BYTE_WRITER)
#undef HRVS_WQRT_BYTE_WRITER
  void SetInstallerLock(uint8_t Value) override;
  // A code shorter than six characters repeats its first two (as many as it has); missing
  // nibbles are 0. The installer's code setter refuses more than six characters.
  void SetInstallerCode(const std::string& Code) override;
  void FillInstallerLock() override;
  void FillUserGroup() override;
  void FillUserLabels() override;
  // Six nibbles a code (11 to 15 read as two digits), cut to six characters, four with the
  // 4-digit code length.
  void FillUserCodes() override;
  virtual void FillUserCodeOptions();
  virtual void MarkAllUsersUsed();
  virtual void SetDefaultUserLabels();

  // ---- Report codes (texts of one or two hex digits).
  void SetZoneAlarmReportCode(int32_t Index, const std::string& Code) override;
  void SetZoneAlarmRestoreReportCode(int32_t Index, const std::string& Code) override;
  void SetZoneTamperReportCode(int32_t Index, const std::string& Code) override;
  void SetZoneTamperRestoreReportCode(int32_t Index, const std::string& Code) override;
  void SetUserArmingReportCode(int32_t Index, const std::string& Code) override;
  void SetUserDisarmingReportCode(int32_t Index, const std::string& Code) override;
  // Item Index (from 1) of the list, written also when unchanged. The communication item of
  // section "884" lies in record Index - 8 of its own field: below record 1 it reads 0 and
  // writes nothing.
  void SetSpecialSystemReportCode(int32_t Index, const std::string& Code) override;
  void SetSpecialArmingReportCode(int32_t Index, const std::string& Code) override;
  void SetSpecialDisarmingReportCode(int32_t Index, const std::string& Code) override;
  void SetSpecialAlarmReportCode(int32_t Index, const std::string& Code) override;
  void SetTroubleReportCode(int32_t Index, const std::string& Code) override;
  void SetTroubleRestoreReportCode(int32_t Index, const std::string& Code) override;
  void SetCommunicationReportCode(int32_t Index, const std::string& Code) override;
  void SetCommunicationRestoreReportCode(int32_t Index, const std::string& Code) override;
  void FillZoneReportCodes() override;
  void FillZoneAlarmReportCodes() override;
  void FillZoneAlarmRestoreReportCodes() override;
  void FillZoneTamperReportCodes() override;
  void FillZoneTamperRestoreReportCodes() override;
  void FillUserReportCodes() override;
  void FillUserArmingReportCodes() override;
  void FillUserDisarmingReportCodes() override;
  void FillSpecialReportCodes() override;
  void FillSpecialSystemReportCodes() override;
  void FillSpecialArmingReportCodes() override;
  void FillSpecialDisarmingReportCodes() override;
  void FillSpecialAlarmReportCodes() override;
  void FillTroubleReportCodes() override;
  void FillTroubleRestoreReportCodes() override;
  void FillCommunicationReportCodes() override;
  void FillCommunicationRestoreReportCodes() override;
  // The support flags' writers (SupportFB35 is read from the image only).
#define HRVS_WQRT_FLAG_SETTER(Name) \
  virtual void Set##Name(bool Value) { F##Name = Value; }
  HRVS_WQRT_SETTABLE_FLAGS(HRVS_WQRT_FLAG_SETTER)
#undef HRVS_WQRT_FLAG_SETTER

  // ---- Objects (see the field table of the family).
  bool FFileOnly = false;
  bool FDefaultLoaded = false;
  TPanelType FPanelType = TPanelType::ptWQRT;
  bool FIsReversed = false;
#define HRVS_WQRT_FLAG_FIELD(Name) bool F##Name = false;
  HRVS_WQRT_SUPPORT_FLAGS(HRVS_WQRT_FLAG_FIELD)
#undef HRVS_WQRT_FLAG_FIELD
  std::unique_ptr<TExtraRemoteData> FExtraRemoteData;
  std::unique_ptr<TWQ_PGMEventList> FPGMEventList;
  std::unique_ptr<TWQ_PGMGroupList> FPGMActivationGroupList;
  std::unique_ptr<TWQ_PGMGroupList> FPGMDeactivationGroupList;
  std::unique_ptr<TDaylightSavingTimeScheduleList> FDaylightSavingTimeScheduleList;
  std::unique_ptr<TCommReportingAccountList> FIPReportingAccountList;
  std::unique_ptr<TPanel_IPReceiverList> FIPReceiverList;
  std::unique_ptr<TPanel_IPReportingOptions> FIPReportingOptions;
  std::unique_ptr<TGSM_903_WQ> FGSM_903_MG;
  std::unique_ptr<TY43_BDMQ4> FBDMQ4;
  std::unique_ptr<TUserReportCodeslist> FUserReportCodeslist;
  std::unique_ptr<TZoneReportCodeslist> FZoneReportCodeslist;
  // Made and freed by the model classes' set-up (CreateModelObjects, FreeModelObjects).
  TWQRT_YBusModuleList* FWQRT_YBusModuleList = nullptr;
  TMGSystemOptions* FSysOptions = nullptr;
  TWQWirelessModuleList* FWirelessRepeaterList = nullptr;
  TWQWirelessModuleList* FWirelessKeypadList = nullptr;
  TWQWirelessModuleList* FWirelessSirenList = nullptr;
  TMGPanelTiming* FPanelTiming = nullptr;
  TMGCommunicationSetting* FCommunicationSetting = nullptr;
  TPanelSetting* FPanelSetting = nullptr;
  TRemoteControlList* FRemoteControlList = nullptr;
  TWQRTZoneDefinitionTemplateList* FZoneDefinitionTemplateList = nullptr;

  // Items by number (from 1), of the family's class; nil outside the list.
  TWQZone* WQZone(int32_t Index) const;
  TWQPartition* WQPartition(int32_t Index) const;
  TWQ_PGM* WQPGM(int32_t Index) const;
  THardwareInput* HardwareInput(int32_t Index) const;
  TWQRTZoneDefinitionTemplate* ZoneTemplate(int32_t Index) const;
  // The user at list position Index (from 0); nil outside the list.
  TPanelUser* UserAt(int32_t Index) const;
  TPanelZone* ZoneAt(int32_t Index) const;
  TBasePanelPartition* PartitionAt(int32_t Index) const;
  TPanel_PGM* PGMAt(int32_t Index) const;

  // Serial numbers: six decimal digits, three a byte (kept to 8 bits), B then A when
  // Reversed; any other length is six zero digits. A group that is not a number raises
  // foundation::EConvertError.
  static TValuesArray SerialNoBytes(const std::string& Serial, bool Reversed);
  // Two image bytes as the six-digit text, First's digits first.
  static std::string SerialNoText(uint8_t First, uint8_t Second);
  // An output event's three bytes read into Event (each field cleared first).
  static void ReadPGMEvent(TWQ_PGMEvent& Event, const TValuesArray& Bytes);

  // The dialing-digit code: two characters a byte, the first in the high nibble (0 blank,
  // 10 "0", 11 "*", 12 "#", 13 "T", 14 "P", 15 "F"), trailing blanks cut.
  static std::string DialingDigitsText(const TValuesArray& Bytes);
  // Text into Bytes zero bytes. A text longer than two characters a byte raises
  // foundation::EConvertError naming Field; a character without a code raises
  // foundation::Exception ("ConvertSpecialphoneNumberKeyToByte").
  static TValuesArray DialingDigitsBytes(const std::string& Text, size_t Bytes, std::string_view Field);
  // Each byte as two upper-case hex digits.
  static std::string HexBytesText(const TValuesArray& Bytes);
  // Two bytes from hex pairs (characters 1-2, 3-4; a single last character is the low
  // nibble, a missing pair 0, a character that is no hex digit 0).
  static TValuesArray HexPairBytes(const std::string& Text);
  // The three code bytes: every "0" becomes "A" (nibble 10), the code is padded with "0"
  // (nibble 0) to six characters, two characters a byte, the first in the high nibble.
  static TValuesArray UserCodeBytes(std::string Code);
  // A dialing-digit text of Bytes bytes at record Index of Key: nothing when Value is Current;
  // a text too long for the field is refused (foundation::EConvertError naming Field) before
  // anything changes; else Store takes it, then it is coded and written (when WriteImage).
  void WriteDialingText(std::string_view Key, std::string_view Field, size_t Bytes, const std::string& Current,
                        const std::string& Value, const std::function<void(const std::string&)>& Store,
                        bool WriteImage = true, int32_t Index = 1);
  // Writes one timing byte when the object holds another value.
  void WriteTimingByte(std::string_view Key, uint8_t Value, const uint8_t& (TMGPanelTiming::*Get)() const,
                       void (TMGPanelTiming::*Set)(const uint8_t&), bool WriteImage = true);
  // Item Index (from 1) of a special list: its code, as text, into the item and its record.
  void WriteSpecialCode(TSpecialReportCodesList* List, std::string_view Key, int32_t Index, const std::string& Code);
  void FillSpecialCodes(TSpecialReportCodesList* List, std::string_view Key);
  // The record of item Index of a special list (-1 for none) and the field it lies in.
  static int32_t SpecialCodeRecord(const TSpecialReportCodesList* List, int32_t Index, std::string_view& Key);

  // The label codec of the panel's code page and character map.
  TLabelCodec LabelCodec() const;
  // 16 label bytes read back: the LCD text (bytes <= 32 and 255 as blanks, trailing
  // blanks cut) and the display text decoded from it.
  // With Keep255 byte 255 stays as it is.
  void DecodeLabelBytes(const TValuesArray& Bytes, std::string& Lcd, std::string& Text, bool Keep255 = false) const;
  // The label as 16 LCD bytes.
  TValuesArray EncodeLabelBytes(const std::string& Value) const;

  // ---- The set-up shared by the panels with the Y43's lists (made in CreateModelObjects,
  // owned by the panel until FreeY43ModelObjects).
  // The option objects (FSysOptions a TSPSystemOptions), the panel setting, timing and
  // communication setting, the remote-control, zone-template and bus-module lists.
  void CreateY43OptionObjects();
  // 32 TY43Zone, 16 TWQ_PGM, 33 TWQRemoteControl, the 34 users (system master, two area
  // masters, 29 users, installer, maintenance), 2 areas, NbPanelInput inputs (the first half
  // used) and 4 zone templates; the partitioning handler of the system options.
  void CreateY43Items();
  // The same with the zone, output and area classes the factories make.
  void CreateY43Items(const std::function<std::unique_ptr<TPanelZone>()>& NewZone,
                      const std::function<std::unique_ptr<TPanel_PGM>()>& NewPGM,
                      const std::function<std::unique_ptr<TBasePanelPartition>()>& NewArea);
  // 32 zone report codes from section 141 and 32 user report codes from section 471, each
  // asking the panel for its label; 2 IP reporting accounts and 3 IP receivers.
  void CreateY43ReportingItems();
  // The eight special report-code lists (system, arming, disarming, alarm, trouble, trouble
  // restore, communication, communication restore): each made by New, typed, filled with
  // its defaults and put in its slot.
  void CreateOwnedSpecialReportCodeLists(const std::function<std::unique_ptr<TSpecialReportCodesList>()>& New);
  // Clears the slots and frees what the three above made.
  void FreeY43ModelObjects();
  // SetZone of the panels with TY43Zone items (Panel the panel's own class, for its zone
  // writers): nothing for another zone class; the panel's zone takes the used flag; a zone
  // marked changed goes to the writers in the panels' order; then the record is stored.
  template <class Panel>
  static void WriteY43Zone(Panel& Owner, TPanelZone* tmpZone);
  // SetZoneList's first steps on such panels: the zones' wiring, each zone the panel has,
  // the marks cleared.
  template <class Panel>
  static void WriteY43ZoneList(Panel& Owner, TZoneList* Value);

 protected:
  struct TDeviceKind;
  static const TDeviceKind& KeypadKind();
  static const TDeviceKind& RepeaterKind();
  static const TDeviceKind& SirenKind();
  TWQWirelessModuleList* ListOf(const TDeviceKind& Kind) const;
  TWQWirelessModule* Device(const TDeviceKind& Kind, int32_t Index) const;
  void FillDeviceLabels(const TDeviceKind& Kind);
  void FillDeviceSerialNos(const TDeviceKind& Kind);
  void FillDeviceSignalStrengths(const TDeviceKind& Kind);
  void WriteDeviceSerialNo(const TDeviceKind& Kind, int32_t Index, const std::string& Serial);
  void WriteDeviceLabel(const TDeviceKind& Kind, int32_t Index, const std::string& Label);
  bool AddOfflineDevice(const TDeviceKind& Kind, const std::string& SerialNo, const platform::Guid& ModuleGUID);
  void SetDeviceList(const TDeviceKind& Kind, TWQWirelessModuleList* Value, int32_t Count,
                     void (TWQ_RT_BasePanel::*Write)(TWQWirelessModule*));
  // One supervision bit of Key's item-1 byte: read, patched, written.
  void PatchOptionBit(std::string_view Key, int Bit, bool Value);
  void WriteRepeaterFlags(std::string_view Key, int32_t Index, std::span<const uint8_t> Bytes,
                          void (TWQWirelessRepeater::*Set)(int64_t, uint8_t), uint32_t Flags);
  void FillRepeaterFlags(std::string_view Key, uint32_t (TWQWirelessRepeater::*Count)() const,
                         void (TWQWirelessRepeater::*Set)(int64_t, uint8_t));
  // The HoldQ field and item of keypad Index.
  static std::string_view HoldQKey(int32_t Index, int32_t& Item);

 private:
  struct TY43ModelObjects;
  // Defined beside the objects, so that the panel's own code needs not know them.
  struct TY43ModelObjectsDeleter {
    void operator()(TY43ModelObjects* Objects) const;
  };
  std::unique_ptr<TY43ModelObjects, TY43ModelObjectsDeleter> FY43Objects;
  TValuesArray FByteBuffer;  // ReadMapByte's, kept so that a read allocates nothing
  TDynArray FStoreBuffer;    // StoreFileImageRecord's copy of the image
  int32_t FStoresHeld = 0;   // TStoreHold scopes open
  bool FStorePending = false;  // a store asked for while held
  // The inverse of the character map last used for a label, and that map.
  mutable foundation::TCharsetMap FLcdInverse{};
  mutable foundation::TCharsetMap FLcdInverseOf{};
  mutable bool FLcdInverseValid = false;
};

}  // namespace panel
