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
#include <memory>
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
class TPanel_IPReportingOptions;
class TGSM_903_WQ;
class TY43_BDMQ4;
class TWQWirelessModuleList;
class TDaylightSavingTimeScheduleList;
class TWQRT_YBusModuleList;

enum class TPanelType : uint8_t { ptOldCorvel, ptWQRT, ptVentrima };

// The programming record of a WQ/RT/Y panel: its whole file image.
inline constexpr uint32_t kWQRTImageRecordType = 4096;
// The data-stream record (record number remote - 1) and group that keep a remote's model.
inline constexpr uint32_t kWQRTRemoteModelRecord = 69635;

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

  // ---- Public operations of the family (Parts of later slots do nothing until built).
  virtual void FillList(TWQ_PGMGroupList* Value) {}
  virtual void SetUserReportCodeslist(TUserReportCodeslist* Value) {}
  virtual TUserReportCodeslist* GetUserReportCodeslist() const { return FUserReportCodeslist.get(); }
  virtual void SetZoneReportCodeslist(TZoneReportCodeslist* Value) {}
  virtual TZoneReportCodeslist* GetZoneReportCodeslist() const { return FZoneReportCodeslist.get(); }
  // Every remote marked changed goes to its writers; then the image is stored.
  virtual void SetRemoteControlList(TRemoteControlList* List);
  virtual TRemoteControlList* GetRemoteControlList() const { return FRemoteControlList; }
  virtual void SetSystemOptionsGroup(TMGSystemOptions* Value) {}
  virtual void SetCommunicationSetting(TMGCommunicationSetting* Value) {}
  virtual TMGCommunicationSetting* GetCommunicationSetting() const { return FCommunicationSetting; }
  // The custom-panel branch keeps wireless lists; nothing here.
  virtual void SetWirelessRepeaterList(TWQWirelessModuleList* Value) {}
  virtual TWQWirelessModuleList* GetWirelessRepeaterList() const { return nullptr; }
  virtual void SetWirelessKeypadList(TWQWirelessModuleList* Value) {}
  virtual TWQWirelessModuleList* GetWirelessKeypadList() const { return nullptr; }
  virtual void SetWirelessSirenList(TWQWirelessModuleList* Value) {}
  virtual TWQWirelessModuleList* GetWirelessSirenList() const { return nullptr; }
  virtual bool AddOfflineWirelessKeypad(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
    return false;
  }
  virtual void SetIPreportingAccountList(TCommReportingAccountList* Value) {}
  virtual TCommReportingAccountList* GetIPreportingAccountList() const { return FIPReportingAccountList.get(); }
  virtual void SetIPreportingAccount(int32_t Index, const std::string& Account) {}
  virtual void SetIPReceiverList(TPanel_IPReceiverList* Value) {}
  virtual TPanel_IPReceiverList* GetIPReceiverList() const { return FIPReceiverList.get(); }
  virtual void SetIPReceiver(int32_t Index) {}
  virtual void SetIPReceiver_RegistrationStatus(int32_t Index, uint8_t Status) {}
  virtual TPanel_IPReportingOptions* GetIPReportOptions() const { return FIPReportingOptions.get(); }
  virtual void SetIPReportOptions(TPanel_IPReportingOptions* Value) {}
  virtual TGSM_903_WQ* GetGSM_903_MG() const { return FGSM_903_MG.get(); }
  virtual void SetGSM_903_MG_Group(TGSM_903_WQ* Value) {}
  virtual TY43_BDMQ4* GetBDMQ4() const { return FBDMQ4.get(); }
  virtual void SetBDMQ4(TY43_BDMQ4* Value) {}
  virtual void UpdateBusModuleList() {}
  // Public list fills (the current image chosen by DataType for the call).
  virtual void FillPartitionList(TPartitionList* List, TEEpromFileType DataType, bool InitializeObject) {}
  virtual void FillZoneList(TZoneList* List, TEEpromFileType DataType, bool InitializeObject) {}
  // Reads the templates of the image DataType chooses into List (first assigned from the
  // panel's templates with InitializeObject); the current image is restored afterwards.
  virtual void FillCustomZoneList(TWQRTZoneDefinitionTemplateList* List, TEEpromFileType DataType,
                                  bool InitializeObject);
  virtual void FillZoneReportCodeList(TZoneReportCodeslist* List, TEEpromFileType DataType, bool InitializeObject) {}
  virtual void FillUserList(TUserlist* List, TEEpromFileType DataType, bool InitializeObject) {}
  virtual void FillSystemOptionsList(TMGSystemOptions* List, TEEpromFileType DataType, bool InitializeObject) {}
  virtual void FillHardwareInputList(THardwareInputList* List, TEEpromFileType DataType, bool InitializeObject) {}
  virtual void FillRemoteControlList(TRemoteControlList* List, TEEpromFileType DataType, bool InitializeObject) {}
  virtual void FillPGMList(TPGMList* List, TEEpromFileType DataType, bool InitializeObject) {}
  virtual void FillArmDisarmReportCodeList(TUserReportCodeslist* List, TEEpromFileType DataType,
                                          bool InitializeObject) {}
#define HRVS_WQRT_SPECIAL_LIST_FILL(Name) \
  virtual void Name(TSpecialReportCodesList* List, TEEpromFileType DataType, bool InitializeObject) {}
  HRVS_WQRT_SPECIAL_LIST_FILL(FillSpecialSystemReportCodeList)
  HRVS_WQRT_SPECIAL_LIST_FILL(FillSpecialArmingReportCodeList)
  HRVS_WQRT_SPECIAL_LIST_FILL(FillSpecialDisarmingReportCodeList)
  HRVS_WQRT_SPECIAL_LIST_FILL(FillSpecialAlarmReportCodeList)
  HRVS_WQRT_SPECIAL_LIST_FILL(FillSpecialCommunicationReportCodeList)
  HRVS_WQRT_SPECIAL_LIST_FILL(FillSpecialCommunicationRestoreReportCodeList)
  HRVS_WQRT_SPECIAL_LIST_FILL(FillTroubleReportCodeList)
  HRVS_WQRT_SPECIAL_LIST_FILL(FillTroubleRestoreReportCodeList)
#undef HRVS_WQRT_SPECIAL_LIST_FILL
  virtual void FillPanelSettings(TEEpromFileType DataType) {}
  virtual void FillIPReportingList(TEEpromFileType DataType) {}
  virtual void FillGSM903MGProgramming(TEEpromFileType DataType) {}
  virtual TMGSystemOptions* GetSystemOptions() const { return FSysOptions; }

  // The first zone (user) with that number: its label into the out text, which is left as
  // it was when none has it.
  void GetZoneLabelEx(uint32_t ZoneNumber, std::string& ZoneName) const;
  void GetUserLabelEx(uint32_t UserNumber, std::string& UserName) const;
  // Each changed template of Value (as many as the panel has) through SetCustomZoneTemplate,
  // then the image is stored.
  virtual void SetZoneDefinitionTemplateList(TWQRTZoneDefinitionTemplateList* Value);
  int32_t GetRemoteControlCount() const;

  // ---- The two map primitives every reader and writer uses.
  // Item Index of the field Key, masked: as many bytes as the map gives, at least Bytes
  // (zeros where the map gives none; all zeros for a name the table lacks).
  TValuesArray ReadMapBytes(std::string_view Key, int32_t Bytes, int32_t Index);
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
  // Asks the owner for the module's stored description and gives it NewLabel.
  void UpdateModuleInfoLabel(const std::string& SerialNo, const platform::Guid& ModuleGUID, const std::string& NewLabel);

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
  // Zone wiring kept by later branches; nothing here.
  virtual void AssignZoneSerialNo(int32_t Index, const std::string& Serial) {}
  virtual void SetZoneModuleGuid(int32_t Index, const platform::Guid& Guid) {}
  virtual void SetZoneInputNo(int32_t Index, uint32_t InputNo) {}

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

  // ---- Slots of the groups built later (timings, identity, reporting, report codes, option
  // groups, IP and GSM): nothing until they are built.
  virtual void FillIPReportingGroup() {}
  virtual void FillGSMGroup() {}
  virtual void SetGSMGroup() {}
  virtual void SetPanelTiming(TMGPanelTiming* Value) {}
  virtual void SetInstaller(TPanelInstaller* Value) {}
  virtual void SetSystemLanguage(uint8_t Value) {}
  virtual void SetTestReportTimeOfDay(platform::DateTime Value) {}
  // Panel timings, one byte each.
#define HRVS_WQRT_TIMING_SLOTS(X)                                                                  \
  X(SetEntryDelay1) X(SetEntryDelay2) X(SetZoneShutdownCounter) X(SetDuozoneDelay) X(SetRecycleAlarmDelay) \
  X(SetRecycleAlarmCounter) X(SetKeypadLockoutDelay) X(SetKeypadLockoutCounter)                    \
  X(SetRemotePanicDisarmLockDelay) X(SetClosingDelinquencyDelay) X(SetSleepArmAlarmDelay)         \
  X(SetHoldQReArmDelay) X(SetAutoTroubleShutdownCounter) X(SetFailToComDelay) X(SetMaxDialingAttempts) \
  X(SetMaxVoiceDialingAttempts) X(SetDelayBetweenDialingAttempts) X(SetDelayAlarmTransmission)    \
  X(SetPagerDelayBeforeDataTransmit) X(SetPagerReportingMessageRepeat) X(SetPersonalReportingDelay) \
  X(SetPersonalReportingMessageRepeat) X(SetRecentClosingDelay) X(SetDelayPowerFailureReport)     \
  X(SetAutoTestReport) X(SetArmReportDelay) X(SetDisarmReportDelay) X(SetAnswerMachineOverride)   \
  X(SetRingCounter) X(SetReportingFormat1) X(SetReportingFormat2) X(SetDaylightSavingCountry)     \
  X(SetDaylightSavingStartMonth) X(SetDaylightSavingStartDay) X(SetDaylightSavingStartWeekDay)    \
  X(SetDaylightSavingStartHour) X(SetDaylightSavingStartMinute) X(SetDaylightSavingStopMonth)     \
  X(SetDaylightSavingStopDay) X(SetDaylightSavingStopWeekDay) X(SetDaylightSavingStopHour)        \
  X(SetDaylightSavingStopMinute)
#define HRVS_WQRT_BYTE_SLOT(Name) \
  virtual void Name(uint8_t Value) {}
  HRVS_WQRT_TIMING_SLOTS(HRVS_WQRT_BYTE_SLOT)
#undef HRVS_WQRT_BYTE_SLOT
  // Reporting texts (telephone numbers, accounts).
#define HRVS_WQRT_TEXT_SLOTS(X)                                                                    \
  X(SetCentralStationPhone1) X(SetCentralStationPhone2) X(SetBackupPhone) X(SetPagerPhone)         \
  X(SetPagerNumericMessage) X(SetPersonalPhone1) X(SetPersonalPhone2) X(SetPersonalPhone3)         \
  X(SetPersonalPhone4) X(SetPersonalPhone5) X(SetPartition1AccountNumber) X(SetPartition2AccountNumber)
#define HRVS_WQRT_TEXT_SLOT(Name) \
  virtual void Name(const std::string& Value) {}
  HRVS_WQRT_TEXT_SLOTS(HRVS_WQRT_TEXT_SLOT)
#undef HRVS_WQRT_TEXT_SLOT
  // IP receivers and reporting accounts, by number (from 1).
  virtual void SetIPReportingAccountNumber(int32_t Index, const std::string& Value) {}
  virtual void SetIPReceiverAddressWAN1(int32_t Index, const std::string& Value) {}
  virtual void SetIPReceiverAddressWAN2(int32_t Index, const std::string& Value) {}
  virtual void SetIPReceiverPortWAN1(int32_t Index, uint16_t Value) {}
  virtual void SetIPReceiverPortWAN2(int32_t Index, uint16_t Value) {}
  virtual void SetIPReceiverPassword(int32_t Index, const std::string& Value) {}
  virtual void SetIPReceiverProfile(int32_t Index, uint8_t Value) {}
  virtual void SetIPReportingOptions(TPanel_IPReportingOptions* Value) {}
  // Option groups: a writer and a reader per group.
#define HRVS_WQRT_GROUP_SLOTS(X)                                                                   \
  X(TMGGeneralSystemOptions, GeneralSystemOptions) X(TMGGeneralCodeOptions, GeneralCodeOptions)    \
  X(TMGPanicOptions, PanicOptions) X(TMGDialerOptions, DialerOptions) X(TMGQuillorOptions, QuillorOptions) \
  X(TMGArmingDisarmingOptions1, ArmingDisarmingOptions1) X(TMGArmingDisarmingOptions2, ArmingDisarmingOptions2) \
  X(TMGGeneralZoneOptions1, GeneralZoneOptions1) X(TMGGeneralZoneOptions2, GeneralZoneOptions2)    \
  X(TMGDaylightOptions, DaylightOptions) X(TMGEventCallDirection1, EventCallDirection1)            \
  X(TMGEventCallDirection2, EventCallDirection2) X(TMGEventCallDirection3, EventCallDirection3)    \
  X(TFB35_Options, CP01Options) X(TEN50131Options, EN50131Options)
#define HRVS_WQRT_GROUP_SLOT(Type, Name)           \
  virtual void Set##Name(const Type* Value) {}     \
  virtual void Fill##Name() {}
  HRVS_WQRT_GROUP_SLOTS(HRVS_WQRT_GROUP_SLOT)
#undef HRVS_WQRT_GROUP_SLOT
  virtual void SetCP01DisableCallWaiting(const std::string& Value) {}
  virtual void FillCP01DisableCallWaiting() {}
  virtual void FillUserCodeOptions() {}
  virtual void MarkAllUsersUsed() {}
  virtual void SetDefaultUserLabels() {}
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

  // The label codec of the panel's code page and character map.
  TLabelCodec LabelCodec() const;
  // 16 label bytes read back: the LCD text (bytes <= 32 and 255 as blanks, trailing
  // blanks cut) and the display text decoded from it.
  void DecodeLabelBytes(const TValuesArray& Bytes, std::string& Lcd, std::string& Text) const;
  // The label as 16 LCD bytes.
  TValuesArray EncodeLabelBytes(const std::string& Value) const;
};

}  // namespace panel
