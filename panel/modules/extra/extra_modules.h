// The extension modules made by family byte: the module base TExtraModule with its factory,
// the DVACS reporting module (TKRN6DVACS), the power supplies (TMDVB53, TKRN6VB42) and the
// NOD3D module. Each converts between its typed settings and its image through the rows of
// ExtraModuleMapTable: FillModule reads the settings out of the current image, UpdateModule
// writes them in. Setters never touch the image. Main thread only.
#pragma once

#include "netmsg/published_properties.h"
#include "panel/items/panel_module.h"
#include "panel/items/pgm_event_catalogues.h"
#include "panel/module_factory.h"
#include "panel/modules/extra/printer_options.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace panel {

enum class TCallResponse : uint8_t { crNoResponse, crCall1Only, crCall2Only, crCallBoth, crCallIf };
enum class TBatteryCharging : uint8_t { bc350mA, bc850mA };

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TCallResponse, "crNoResponse", "crCall1Only", "crCall2Only", "crCallBoth", "crCallIf");
NX_ENUM_NAMES(panel::TBatteryCharging, "bc350mA", "bc850mA");
}  // namespace netmsg

namespace panel {

// The change handler of an owned list: a change of an item marks the module.
void HookToModule(foundation::THalvionObjectList& List, foundation::THalvionObject& Module);

// The two events, the delay and the time unit of output Index (from 1) from the rows
// "<Prefix>PGM_*", each through its setter and only when its row yields a value.
void FillPGMEventsAndTimer(TEEpromManager& Manager, const std::string& Prefix, int32_t Index, TKRNCustom_PGM& PGM);
void UpdatePGMEventsAndTimer(TEEpromManager& Manager, const std::string& Prefix, int32_t Index,
                             const TKRNCustom_PGM& PGM);
// Each event of the output is disabled exactly when its four values are 0.
void MarkDisabledEvents(TKRNCustom_PGM& PGM);
// Output Index (from 1) of a timed output from the rows "<Prefix>PGM_*": the two events, the
// delay, the time unit, the timed and normally-closed flags, each through its setter and only
// when its row yields a value; then each event is disabled exactly when its four values are 0.
void FillTimedPGM(TEEpromManager& Manager, const std::string& Prefix, int32_t Index, TTimed_PGM& PGM);
// The same rows written; feature and range values as their low byte.
void UpdateTimedPGM(TEEpromManager& Manager, const std::string& Prefix, int32_t Index, const TTimed_PGM& PGM);
// A disabled event gets its four values 0 through its setters; an enabled one is left.
void ClearDisabledEvent(TKRN_PGMEvent& Event);

class TExtraModule : public TPanelModule {
  NX_CLASS(TExtraModule, TPanelModule)
 public:
  TExtraModule() = default;

  // 21 the listen-in module of the firmware, 130 the printer of the firmware, 160 a
  // TKRN6VB42 and 161 a TMDVB53 (both given PanelID), 192 a TKRN6DVACS, 240 a TNOD3D; nil
  // for any other family (25 and 129 included).
  static TModulePtr CreateExtraModule(uint8_t AFamily, uint8_t Version, uint8_t Revision, uint32_t PanelID);

 protected:
  // The start of a fill that follows UseInternalMapping: with it, the inherited fill
  // (OnModuleFilled) and true, the class then reads its image; without it only
  // OnFillModule and false.
  bool BeginMappedFill();
  // The inherited update (OnUpdateModule); true when the class then writes its image.
  bool BeginMappedUpdate();
};

// ---- DVACS reporting module ----------------------------------------------------------------------

// A DVACS report-code list; SyncList takes the common part of the source's report codes and
// raises the list's index error when the source is shorter.
class TDVAC_ReportCodeList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TDVAC_ReportCodeList, foundation::THalvionObjectList, TReportCodeObject)
 public:
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

// One report-code definition: the list it belongs to (0 to 9), its section base, its text
// and its range of numbers.
#define HRVS_DVAC_MAP_REPORT_CODE(X)                    \
  X(int32_t, FamilyID, 0, published, plain)             \
  X(int32_t, SectionBase, 0, published, plain)          \
  X(std::u16string, Description, u"", published, plain) \
  X(int32_t, RangeStart, 0, published, plain)           \
  X(int32_t, RangeEnd, 0, published, plain)
HRVS_ITEM_GROUP(TDVAC_MapReportCode, HRVS_DVAC_MAP_REPORT_CODE)

// The report-code definitions the module's ten lists are built from. The module knows none:
// FillList adds nothing, so the lists stay empty.
class TDVAC_MapReportCodeList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TDVAC_MapReportCodeList, foundation::THalvionObjectList, TDVAC_MapReportCode)
 public:
  void FillList() {}
  // Rebuilds DestList from the definitions of FamilyID in list order: a range ending at 1
  // gives one code (the section base, the text); otherwise one code per number m of the
  // range (section base + m - 1, the text, a blank and m).
  void GetReportCodes(TDVAC_ReportCodeList& DestList, int32_t FamilyID) const;
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

class TKRN6DVACS : public TExtraModule {
  NX_CLASS(TKRN6DVACS, TExtraModule)
 public:
  static constexpr int32_t kNbrPartitions = 8;
  static constexpr int kReportCodeLists = 10;

  TKRN6DVACS();
  ~TKRN6DVACS() override;

  int32_t NbrPartitions() const { return kNbrPartitions; }
  // Partition 1 to 8; any other number reads false and a write there changes nothing.
  bool GetPartition_Enabled(int32_t PartitionNo) const;
  void SetPartition_Enabled(int32_t PartitionNo, bool Value);

  uint8_t IDCode() const { return FIDCode; }
  void SetIDCode(uint8_t Value) { StoreAndMark(*this, FIDCode, Value); }
  TCallResponse CallResponse() const { return FCallResponse; }
  void SetCallResponse(TCallResponse Value) { StoreAndMark(*this, FCallResponse, Value); }
  // The tamper report and the five group options, bits 0 to 5 of one byte.
  bool TamperModuleStatus() const { return FOptions[0]; }
  void SetTamperModuleStatus(bool Value) { StoreAndMark(*this, FOptions[0], Value); }
  bool GroupAlarmRestore() const { return FOptions[1]; }
  void SetGroupAlarmRestore(bool Value) { StoreAndMark(*this, FOptions[1], Value); }
  bool GroupTamperRestore() const { return FOptions[2]; }
  void SetGroupTamperRestore(bool Value) { StoreAndMark(*this, FOptions[2], Value); }
  bool GroupArmDisarm() const { return FOptions[3]; }
  void SetGroupArmDisarm(bool Value) { StoreAndMark(*this, FOptions[3], Value); }
  bool GroupSpecial() const { return FOptions[4]; }
  void SetGroupSpecial(bool Value) { StoreAndMark(*this, FOptions[4], Value); }
  bool GroupTroubleRestore() const { return FOptions[5]; }
  void SetGroupTroubleRestore(bool Value) { StoreAndMark(*this, FOptions[5], Value); }

  // The report codes by event group, family 0 (zone alarm) to 9 (system trouble).
  TDVAC_ReportCodeList& ReportCodeList(int FamilyID) const { return *FReportCodeLists.at(FamilyID); }
  TDVAC_ReportCodeList& ZoneAlarmReportCodeList() const { return ReportCodeList(0); }
  TDVAC_ReportCodeList& ZoneTamperReportCodeList() const { return ReportCodeList(1); }
  TDVAC_ReportCodeList& KeySwitchArmingReportCodeList() const { return ReportCodeList(2); }
  TDVAC_ReportCodeList& UsersArmingReportCodeList() const { return ReportCodeList(3); }
  TDVAC_ReportCodeList& PartitionsOpenReportCodeList() const { return ReportCodeList(4); }
  TDVAC_ReportCodeList& SpecialSystemStatusReportCodeList() const { return ReportCodeList(5); }
  TDVAC_ReportCodeList& SpecialArmingReportCodeList() const { return ReportCodeList(6); }
  TDVAC_ReportCodeList& SpecialDisarmReportCodeList() const { return ReportCodeList(7); }
  TDVAC_ReportCodeList& SpecialAlarmReportCodeList() const { return ReportCodeList(8); }
  TDVAC_ReportCodeList& SystemTroubleReportCodeList() const { return ReportCodeList(9); }
  TDVAC_MapReportCodeList& MapReportCodeList() const { return *FMapReportCodeList; }

  void InitEEpromSize() override;
  // With UseInternalMapping: the inherited step, then partitions, ID code, call response,
  // options and the report codes from the image; without it only OnFillModule.
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::array<bool, kNbrPartitions> FPartitions{};
  uint8_t FIDCode = 0;
  TCallResponse FCallResponse = TCallResponse::crNoResponse;
  std::array<bool, 6> FOptions{};
  std::unique_ptr<TDVAC_MapReportCodeList> FMapReportCodeList;
  std::array<std::unique_ptr<TDVAC_ReportCodeList>, kReportCodeLists> FReportCodeLists;
};

// ---- Power supplies -------------------------------------------------------------------------------

// The power supplies' outputs: timed outputs with an activation and a deactivation event.
class TVB53_PGM : public TTimed_PGM {
  NX_CLASS(TVB53_PGM, TTimed_PGM)
 public:
  TVB53_PGM() = default;
};
class TKRN6VB42_PGM : public TTimed_PGM {
  NX_CLASS(TKRN6VB42_PGM, TTimed_PGM)
 public:
  TKRN6VB42_PGM() = default;
};

// The event groups offered for the power supplies' outputs: none.
class TVB53_EventList : public TKRN_PGMEventList {
  NX_CLASS(TVB53_EventList, TKRN_PGMEventList)
 public:
  TVB53_EventList() = default;
  void FillList() override {}
};
class TKRN6VB42_EventList : public TVB53_EventList {
  NX_CLASS(TKRN6VB42_EventList, TVB53_EventList)
 public:
  TKRN6VB42_EventList() = default;
};

class TMDVB53 : public TExtraModule {
  NX_CLASS(TMDVB53, TExtraModule)
 public:
  TMDVB53() : TMDVB53(0) {}
  // The outputs and the event list depend on the panel: a panel of product id 173 gives
  // the module neither.
  explicit TMDVB53(uint32_t APanelID);
  ~TMDVB53() override;

  TBatteryCharging BatteryCharging() const { return FBatteryCharging; }
  void SetBatteryCharging(TBatteryCharging Value) { StoreAndMark(*this, FBatteryCharging, Value); }
  uint8_t ACFailureDelay() const { return FACFailureDelay; }
  void SetACFailureDelay(uint8_t Value) { StoreAndMark(*this, FACFailureDelay, Value); }
  uint8_t ACRestoreDelay() const { return FACRestoreDelay; }
  void SetACRestoreDelay(uint8_t Value) { StoreAndMark(*this, FACRestoreDelay, Value); }
  // nullptr on a panel of product id 173.
  TVB53_EventList* EVentList() const { return FEventList.get(); }

  void InitEEpromSize() override;
  // With UseInternalMapping: the inherited step, then battery, AC delays and the outputs;
  // without it only OnFillModule (OnUpdateModule).
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  TBatteryCharging FBatteryCharging = TBatteryCharging::bc350mA;
  uint8_t FACFailureDelay = 0;
  uint8_t FACRestoreDelay = 0;
  std::unique_ptr<TVB53_EventList> FEventList;
};

class TKRN6VB42 : public TExtraModule {
  NX_CLASS(TKRN6VB42, TExtraModule)
 public:
  TKRN6VB42() : TKRN6VB42(0) {}
  explicit TKRN6VB42(uint32_t APanelID);
  ~TKRN6VB42() override;

  bool TamperInput() const { return FTamperInput; }
  void SetTamperInput(bool Value) { StoreAndMark(*this, FTamperInput, Value); }
  TBatteryCharging BatteryCharging() const { return FBatteryCharging; }
  void SetBatteryCharging(TBatteryCharging Value) { StoreAndMark(*this, FBatteryCharging, Value); }
  // Mapped as one byte: the low byte is written.
  uint32_t ACFailureDelay() const { return FACFailureDelay; }
  void SetACFailureDelay(uint32_t Value) { StoreAndMark(*this, FACFailureDelay, Value); }
  TKRN6VB42_EventList* EVentList() const { return FEventList.get(); }

  // Kept for the windows only: neither mapped nor copied.
  TBaseTime TimerUnits() const { return FTimerUnits; }
  void SetTimerUnits(TBaseTime Value) { StoreAndMark(*this, FTimerUnits, Value); }
  uint32_t PGMTimer() const { return FPGMTimer; }
  void SetPGMTimer(uint32_t Value) { StoreAndMark(*this, FPGMTimer, Value); }
  TKRN_PGM* PGM() const { return FPGM; }
  void SetPGM(TKRN_PGM* Value) { StoreAndMark(*this, FPGM, Value); }
  bool PGMIsTimed() const { return FPGMIsTimed; }
  void SetPGMIsTimed(bool Value) { StoreAndMark(*this, FPGMIsTimed, Value); }
  bool NormallyClosed() const { return FNormallyClosed; }
  void SetNormallyClosed(bool Value) { StoreAndMark(*this, FNormallyClosed, Value); }

  void InitEEpromSize() override;
  // Whatever UseInternalMapping says: the inherited step, then the image.
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  bool FTamperInput = false;
  TBatteryCharging FBatteryCharging = TBatteryCharging::bc350mA;
  uint32_t FACFailureDelay = 0;
  TBaseTime FTimerUnits = TBaseTime::tbtSecond;
  uint32_t FPGMTimer = 0;
  TKRN_PGM* FPGM = nullptr;
  bool FPGMIsTimed = false;
  bool FNormallyClosed = false;
  std::unique_ptr<TKRN6VB42_EventList> FEventList;
};

// ---- NOD3D ------------------------------------------------------------------------------------------

class TNOD3D : public TExtraModule {
  NX_CLASS(TNOD3D, TExtraModule)
 public:
  TNOD3D();

  bool PseudoPanelMode() const { return FPseudoPanelMode; }
  void SetPseudoPanelMode(bool Value) { StoreAndMark(*this, FPseudoPanelMode, Value); }

  // 2047 bytes.
  void InitEEpromSize() override;
  // Whatever UseInternalMapping says: the inherited step, then bit 0 of offset 32.
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  bool FPseudoPanelMode = false;
};

}  // namespace panel
