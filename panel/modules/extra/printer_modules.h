// The printer modules: the base TOBLPQN (partitions and zones it prints, event classes,
// printer port, eight manual-print triggers, the on-board output and the label texts of its
// printouts), the OBL4-PQN4 with its home-automation bridge (C-Bus entries, virtual inputs,
// virtual outputs) in its two firmware forms, and the OBL4-PQN2. Each converts between its
// settings and its 32768-byte image through the "Map_OBLPQN_", "Map_OBL4PQN4_" and
// "Map_OBL4PQN2_" rows of ExtraModuleMapTable. Main thread only.
#pragma once

#include "panel/items/module_messages.h"
#include "panel/items/pgm_event_catalogues.h"
#include "panel/modules/extra/extra_modules.h"
#include "panel/modules/extra/printer_options.h"
#include "panel/modules/extra/ventrima_event_lists.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace panel {

enum class TBaudRateSetting : uint8_t { brs2400, brs9600, brs19200, brs57600 };
enum class THomeAutomationProtocol : uint8_t { hapAsciiProtocol, hapClipsalProtocol, hapFutureUse2, hapFutureUse3 };

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TBaudRateSetting, "brs2400", "brs9600", "brs19200", "brs57600");
NX_ENUM_NAMES(panel::THomeAutomationProtocol, "hapAsciiProtocol", "hapClipsalProtocol", "hapFutureUse2",
              "hapFutureUse3");
}  // namespace netmsg

namespace panel {

// The event groups a printer offers when no Ventrima panel is selected: none for the
// manual-print triggers, the catalogue's own for the output.
class TOBLPQN_ManualPrinting_EventList : public TKRN_PGMEventList {
  NX_CLASS(TOBLPQN_ManualPrinting_EventList, TKRN_PGMEventList)
 public:
  TOBLPQN_ManualPrinting_EventList() = default;
  void FillList() override {}
};
class TOBLPQN_EventList : public TKRN_PGMEventList {
  NX_CLASS(TOBLPQN_EventList, TKRN_PGMEventList)
 public:
  TOBLPQN_EventList() = default;
  void FillList() override { TKRN_PGMEventList::FillList(); }
};

// The eight manual-print triggers; each event reports its changes to this object.
class TOBLPQN_ManualPrinting : public foundation::THalvionObject {
  NX_CLASS(TOBLPQN_ManualPrinting, foundation::THalvionObject)
 public:
  static constexpr int kTriggers = 8;
  TOBLPQN_ManualPrinting();
  explicit TOBLPQN_ManualPrinting(foundation::IHvxIntfBase* OwnerObject) : TOBLPQN_ManualPrinting() {
    SetOwner(OwnerObject);
  }

  // 0 Misc, 1 ArmDisarm, 2 AlarmRestore, 3 TamperRestore, 4 TroubleRestore, 5 SpecialEvents,
  // 6 AccessEvents, 7 AllEvents.
  TKRN_PGMEvent& Trigger(int Index) const { return *FTriggers.at(static_cast<size_t>(Index)); }
  TKRN_PGMEvent& ManualPrint_Misc() const { return Trigger(0); }
  TKRN_PGMEvent& ManualPrint_ArmDisarm() const { return Trigger(1); }
  TKRN_PGMEvent& ManualPrint_AlarmRestore() const { return Trigger(2); }
  TKRN_PGMEvent& ManualPrint_TamperRestore() const { return Trigger(3); }
  TKRN_PGMEvent& ManualPrint_TroubleRestore() const { return Trigger(4); }
  TKRN_PGMEvent& ManualPrint_SpecialEvents() const { return Trigger(5); }
  TKRN_PGMEvent& ManualPrint_AccessEvents() const { return Trigger(6); }
  TKRN_PGMEvent& ManualPrint_AllEvents() const { return Trigger(7); }

  // The root's copy; from another trigger set each trigger from its namesake.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::array<std::unique_ptr<TKRN_PGMEvent>, kTriggers> FTriggers;
};

// The printer's on-board output.
class TOBLPQN_PGM : public TTimed_PGM {
  NX_CLASS(TOBLPQN_PGM, TTimed_PGM)
 public:
  TOBLPQN_PGM() = default;
};

// What every printer shares. Made only as one of the classes below.
class TOBLPQN : public TExtraModule {
  NX_CLASS(TOBLPQN, TExtraModule)
 public:
  // The image holds one bit per zone for zones 1 to 96 (offsets 17 to 28); the bytes after
  // them hold the options, so the flags of further zones are kept in the object only.
  static constexpr int kMappedZoneFlags = 96;

  // Family 129 a TOBL4PQN2; family 130 a TOBL4PQN4_V1_00 for firmware 1.00 to 1.09 and a
  // TOBL4PQN4_V1_10 for any other; nil for any other family.
  static TModulePtr CreatePrinterModule(uint8_t AFamily, uint8_t Version, uint8_t Revision);

  // The event-group lists follow the panel selected in the site manager now: an OLA HD
  // (tested first, as it descends from an OLA889 class), an OLA889, or none of them.
  TOBLPQN();
  ~TOBLPQN() override;

  int32_t NbrPartitions() const { return static_cast<int32_t>(FPartitions.size()); }
  int32_t NbrZones() const { return static_cast<int32_t>(FZoneStatusPrn.size()); }
  // 1-based; the caller keeps to the range.
  bool GetPartition(int32_t Index) const { return FPartitions.at(static_cast<size_t>(Index - 1)); }
  void SetPartition(int32_t Index, bool Value);
  bool GetZoneStatusPrn(int32_t Index) const { return FZoneStatusPrn.at(static_cast<size_t>(Index - 1)); }
  void SetZoneStatusPrn(int32_t Index, bool Value);

  TKRN_PGMEventList& ManualPrinting_EventList() const { return *FManualPrintingEventList; }
  TKRN_PGMEventList& EVentList() const { return *FEventList; }

  // Event classes printed (bits 0 to 6 of offset 29).
  bool PrintMiscEvents() const { return FPrint[0]; }
  void SetPrintMiscEvents(bool Value) { StoreAndMark(*this, FPrint[0], Value); }
  bool PrintArmingDisArmEv() const { return FPrint[1]; }
  void SetPrintArmingDisArmEv(bool Value) { StoreAndMark(*this, FPrint[1], Value); }
  bool PrintAlarmRestEv() const { return FPrint[2]; }
  void SetPrintAlarmRestEv(bool Value) { StoreAndMark(*this, FPrint[2], Value); }
  bool PrintTamperRestEv() const { return FPrint[3]; }
  void SetPrintTamperRestEv(bool Value) { StoreAndMark(*this, FPrint[3], Value); }
  bool PrintTroubleRestEv() const { return FPrint[4]; }
  void SetPrintTroubleRestEv(bool Value) { StoreAndMark(*this, FPrint[4], Value); }
  bool PrintSpecialEv() const { return FPrint[5]; }
  void SetPrintSpecialEv(bool Value) { StoreAndMark(*this, FPrint[5], Value); }
  bool PrintAccessEv() const { return FPrint[6]; }
  void SetPrintAccessEv(bool Value) { StoreAndMark(*this, FPrint[6], Value); }
  // Port and printer faults.
  bool ParallelPort() const { return FParallelPort; }
  void SetParallelPort(bool Value) { StoreAndMark(*this, FParallelPort, Value); }
  bool OfflineStatusIgnored() const { return FOfflineStatusIgnored; }
  void SetOfflineStatusIgnored(bool Value) { StoreAndMark(*this, FOfflineStatusIgnored, Value); }
  bool PaperEmptyIgnored() const { return FPaperEmptyIgnored; }
  void SetPaperEmptyIgnored(bool Value) { StoreAndMark(*this, FPaperEmptyIgnored, Value); }
  bool PrinterFaultIgnored() const { return FPrinterFaultIgnored; }
  void SetPrinterFaultIgnored(bool Value) { StoreAndMark(*this, FPrinterFaultIgnored, Value); }
  bool PrinterBusyIgnored() const { return FPrinterBusyIgnored; }
  void SetPrinterBusyIgnored(bool Value) { StoreAndMark(*this, FPrinterBusyIgnored, Value); }
  bool SerialPort() const { return FSerialPort; }
  void SetSerialPort(bool Value) { StoreAndMark(*this, FSerialPort, Value); }
  TBaudRateSetting BaudRate() const { return FBaudRate; }
  void SetBaudRate(TBaudRateSetting Value) { StoreAndMark(*this, FBaudRate, Value); }

  TOBLPQN_ManualPrinting& ManualPrinting() const { return *FManualPrinting; }

  TModuleZoneMessageList& ZoneMessages() const { return *FZoneMessages; }
  TModuleUserMessageList& UserMessages() const { return *FUserMessages; }
  TModuleAreaMessageList& AreaMessages() const { return *FAreaMessages; }
  TModuleDoorMessageList& DoorMessages() const { return *FDoorMessages; }
  TModulePhoneMessageList& PhoneMessages() const { return *FPhoneMessages; }
  TModuleRemoteMessageList& RemoteMessages() const { return *FRemoteMessages; }
  TModuleKswMessageList& KswMessages() const { return *FKswMessages; }
  TModuleKeyMessageList& KeyMessages() const { return *FKeyMessages; }
  TModuleExtraMessageList& ExtraMessages() const { return *FExtraMessages; }

  // The character set of the label texts; a new one loads its character map and code page
  // from the default table. Not a change of the programming.
  uint8_t PRTCharSet() const { return FPRTCharSet; }
  void SetPRTCharSet(uint8_t Value);

  void InitEEpromSize() override;
  // InitPrinterArrays, then InitMessageLists (the class's own versions).
  void AfterCreation() override;
  // With UseInternalMapping: the inherited step, then every setting from the image (Fill
  // and UpdatePrinter); without it only OnFillModule (OnUpdateModule).
  void FillModule() final;
  void UpdateModule() final;
  // From another printer: the partition flags, the zone flags both hold, the manual-print
  // event list, the options, the triggers and the labels; not EVentList, not PRTCharSet.
  void Assign(const netmsg::TPersistent& Source) override;

  // 8 partition flags and 96 zone flags, all false.
  virtual void InitPrinterArrays();
  // Each label list gets its number of labels.
  virtual void InitMessageLists();
  virtual void FillZoneMessages();
  virtual void UpdateZoneMessages();

 protected:
  // The image's settings of the class, parent first.
  virtual void FillPrinter();
  virtual void UpdatePrinter();
  // Labels 1 to Count of Row into List from its item First (0-based); false when a read
  // yields nothing (the rest keep their texts).
  bool FillLabels(TModuleMessageList& List, const char* Row, int First, int Count);
  void UpdateLabels(const TModuleMessageList& List, const char* Row, int First, int Count);

  std::vector<bool> FPartitions;
  std::vector<bool> FZoneStatusPrn;

 private:
  std::unique_ptr<TKRN_PGMEventList> FManualPrintingEventList;
  std::unique_ptr<TKRN_PGMEventList> FEventList;
  std::array<bool, 7> FPrint{};
  bool FParallelPort = false;
  bool FOfflineStatusIgnored = false;
  bool FPaperEmptyIgnored = false;
  bool FPrinterFaultIgnored = false;
  bool FPrinterBusyIgnored = false;
  bool FSerialPort = false;
  TBaudRateSetting FBaudRate = TBaudRateSetting::brs2400;
  std::unique_ptr<TOBLPQN_ManualPrinting> FManualPrinting;
  std::unique_ptr<TModuleZoneMessageList> FZoneMessages;
  std::unique_ptr<TModuleUserMessageList> FUserMessages;
  std::unique_ptr<TModuleAreaMessageList> FAreaMessages;
  std::unique_ptr<TModuleDoorMessageList> FDoorMessages;
  std::unique_ptr<TModulePhoneMessageList> FPhoneMessages;
  std::unique_ptr<TModuleRemoteMessageList> FRemoteMessages;
  std::unique_ptr<TModuleKswMessageList> FKswMessages;
  std::unique_ptr<TModuleKeyMessageList> FKeyMessages;
  std::unique_ptr<TModuleExtraMessageList> FExtraMessages;
  uint8_t FPRTCharSet = 0;
};

// The OBL4-PQN4: 192 zones and the home-automation bridge. Made only as one of its two
// firmware classes. Zone print flags 97 to 192 live in the object only: the image has no
// place for them (the bytes after zone 96's hold the options), so they are neither read nor
// written.
class TOBL4PQN4 : public TOBLPQN {
  NX_CLASS(TOBL4PQN4, TOBLPQN)
 public:
  static constexpr int kVirtualPGMs = 30;
  static constexpr int kCBusEntries = 30;
  static constexpr int kVirtualInputs = 16;

  TOBL4PQN4();
  ~TOBL4PQN4() override;

  bool HomeAutomationEnable() const { return FHomeAutomationEnable; }
  void SetHomeAutomationEnable(bool Value) { StoreAndMark(*this, FHomeAutomationEnable, Value); }
  THomeAutomationProtocol HomeAutomationProtocol() const { return FHomeAutomationProtocol; }
  void SetHomeAutomationProtocol(THomeAutomationProtocol Value) {
    StoreAndMark(*this, FHomeAutomationProtocol, Value);
  }
  TVirtualInputList& VirtualInputList() const { return *FVirtualInputList; }
  TPGMList& VirtualPGMList() const { return *FVirtualPGMList; }
  TCBUSList& CBUSList() const { return *FCBUSList; }

  // The input list stays empty: the input count is set after the inputs were made.
  void AfterCreation() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void InitPrinterArrays() override;
  void InitMessageLists() override;
  void FillZoneMessages() override;
  void UpdateZoneMessages() override;

  virtual void FillCBusSettings();
  virtual void UpdateCBusSettings();
  virtual void FillCBusApplications() {}
  virtual void UpdateCBusApplications() {}

 protected:
  void FillPrinter() override;
  void UpdatePrinter() override;

 private:
  bool FHomeAutomationEnable = false;
  THomeAutomationProtocol FHomeAutomationProtocol = THomeAutomationProtocol::hapAsciiProtocol;
  std::unique_ptr<TVirtualInputList> FVirtualInputList;
  std::unique_ptr<TPGMList> FVirtualPGMList;
  std::unique_ptr<TCBUSList> FCBUSList;
};

// Firmware 1.00 to 1.09: a tamper option, two C-Bus applications, the on-board output.
class TOBL4PQN4_V1_00 : public TOBL4PQN4 {
  NX_CLASS(TOBL4PQN4_V1_00, TOBL4PQN4)
 public:
  TOBL4PQN4_V1_00();

  bool TamperEnable() const { return FTamperEnable; }
  void SetTamperEnable(bool Value) { StoreAndMark(*this, FTamperEnable, Value); }
  uint8_t CBUSApp1() const { return FCBUSApp1; }
  void SetCBUSApp1(uint8_t Value) { StoreAndMark(*this, FCBUSApp1, Value); }
  uint8_t CBUSApp2() const { return FCBUSApp2; }
  void SetCBUSApp2(uint8_t Value) { StoreAndMark(*this, FCBUSApp2, Value); }

  void Assign(const netmsg::TPersistent& Source) override;
  void FillCBusApplications() override;
  void UpdateCBusApplications() override;

 protected:
  void FillPrinter() override;
  void UpdatePrinter() override;

 private:
  bool FTamperEnable = false;
  uint8_t FCBUSApp1 = 0;
  uint8_t FCBUSApp2 = 0;
};

// Every other firmware: the affected partition, three C-Bus applications, the report options
// and entry messages; no on-board output.
class TOBL4PQN4_V1_10 : public TOBL4PQN4 {
  NX_CLASS(TOBL4PQN4_V1_10, TOBL4PQN4)
 public:
  TOBL4PQN4_V1_10();
  ~TOBL4PQN4_V1_10() override;

  uint8_t PartitionAffected() const { return FPartitionAffected; }
  void SetPartitionAffected(uint8_t Value) { StoreAndMark(*this, FPartitionAffected, Value); }
  uint8_t CBusLighting() const { return FCBusLighting; }
  void SetCBusLighting(uint8_t Value) { StoreAndMark(*this, FCBusLighting, Value); }
  uint8_t CBusAirCond() const { return FCBusAirCond; }
  void SetCBusAirCond(uint8_t Value) { StoreAndMark(*this, FCBusAirCond, Value); }
  uint8_t CBusSecurityApp() const { return FCBusSecurityApp; }
  void SetCBusSecurityApp(uint8_t Value) { StoreAndMark(*this, FCBusSecurityApp, Value); }
  TReportOptions1& ReportOptions1() const { return *FReportOptions1; }
  TReportOptions2& ReportOptions2() const { return *FReportOptions2; }
  TCBUS_EntryMessages& CBUS_EntryMessages() const { return *FCBUS_EntryMessages; }

  void Assign(const netmsg::TPersistent& Source) override;
  void FillCBusApplications() override;
  void UpdateCBusApplications() override;

 protected:
  void FillPrinter() override;
  void UpdatePrinter() override;

 private:
  uint8_t FPartitionAffected = 0;
  uint8_t FCBusLighting = 0;
  uint8_t FCBusAirCond = 0;
  uint8_t FCBusSecurityApp = 0;
  std::unique_ptr<TReportOptions1> FReportOptions1;
  std::unique_ptr<TReportOptions2> FReportOptions2;
  std::unique_ptr<TCBUS_EntryMessages> FCBUS_EntryMessages;
};

// The OBL4-PQN2: 96 zones, the on-board output and a tamper option.
class TOBL4PQN2 : public TOBLPQN {
  NX_CLASS(TOBL4PQN2, TOBLPQN)
 public:
  TOBL4PQN2();

  bool TamperEnable() const { return FTamperEnable; }
  void SetTamperEnable(bool Value) { StoreAndMark(*this, FTamperEnable, Value); }

  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  void FillPrinter() override;
  void UpdatePrinter() override;

 private:
  bool FTamperEnable = false;
};

}  // namespace panel
