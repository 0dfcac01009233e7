// The programming-list fills of the Solvanta panel: a programming window hands the panel a list
// (or a few objects) of its own; these stand in for the panel's own objects while the panel's
// ordinary fill runs with the record store reading the image asked for, and the panel's own
// objects, the EEPROM file type and the store's data type come back on every way out. Also the
// list that carries the used flags of a record type.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/solvanta_access_levels.h"

#include "panel/items/acm_readers.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/area_profiles.h"
#include "panel/items/doors.h"
#include "panel/items/holidays.h"
#include "panel/items/keypad_entries.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_macros.h"
#include "panel/items/pc_rights.h"
#include "panel/items/pgms.h"
#include "panel/items/record_areas.h"
#include "panel/items/report_codes.h"
#include "panel/items/schedules.h"
#include "panel/items/solvanta_remote_patterns.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/special_report_codes.h"
#include "panel/items/user_cards.h"
#include "panel/items/zones.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/solvanta_account_profiles.h"
#include "panel/options/solvanta_call_directions.h"
#include "panel/options/solvanta_ip_receivers.h"
#include "panel/options/solvanta_reporting_channels.h"
#include "panel/options/solvanta_reporting_paths.h"
#include "panel/options/system_options_containers.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace panel {

namespace {

// The object a slot of the panel holds (an owning or a plain pointer).
template <class T>
T* SlotObject(T* Slot) {
  return Slot;
}
template <class T>
T* SlotObject(const std::unique_ptr<T>& Slot) {
  return Slot.get();
}

// A caller's object and the panel slot it stands in for. The caller's object may be declared
// of a base or a derived class of the slot's; one that is not of the slot's class is as good
// as none.
template <class Slot, class Caller>
struct TStandIn {
  using Object = std::remove_pointer_t<decltype(SlotObject(std::declval<Slot&>()))>;
  Slot& Own;
  Caller* Given;

  Object* Taken() const { return dynamic_cast<Object*>(Given); }
  bool Ready() const { return SlotObject(Own) != nullptr && Taken() != nullptr; }
  void Initialize() const {
    if (Taken() != SlotObject(Own)) Taken()->Assign(*SlotObject(Own));
  }
};

template <class Slot, class Caller>
TStandIn<Slot, Caller> StandIn(Slot& Own, Caller* Given) {
  return {Own, Given};
}

}  // namespace

// For its life: the panel's EEPROM manager works on DataType's image, the record store reads
// the file image (eeFile, eeKeepFile) or the device image (eeDevice) and, for the device image,
// takes no write; the slots lent to callers' objects hold them. On the way out the slots hold
// the panel's own objects again, the file type is the one found, and the store reads the file
// image (dtFile) and takes writes as before.
class TSolvantaListFill {
 public:
  TSolvantaListFill(TSolvanta& Panel, TEEpromFileType DataType) : FPanel(Panel) {
    if (TEEpromManager* manager = FPanel.EEpromManager()) {
      FFileType = manager->EEpromFileType();
      manager->SetEEpromFileType(DataType);
    }
    const TDataType dataType = DataType == TEEpromFileType::eeDevice ? TDataType::dtDevice : TDataType::dtFile;
    FPanel.FDSMDataType = dataType;
    if (TDataStreamManager* dsm = FPanel.DSMan()) {
      FWritesHeld = dsm->WritesHeld;
      dsm->InternalDataType = dataType;
      if (dataType == TDataType::dtDevice) dsm->WritesHeld = true;
    }
  }
  ~TSolvantaListFill() {
    for (auto it = FGiveBack.rbegin(); it != FGiveBack.rend(); ++it) (*it)();
    if (TEEpromManager* manager = FPanel.EEpromManager()) manager->SetEEpromFileType(FFileType);
    FPanel.FDSMDataType = TDataType::dtFile;
    if (TDataStreamManager* dsm = FPanel.DSMan()) {
      dsm->InternalDataType = TDataType::dtFile;
      dsm->WritesHeld = FWritesHeld;
    }
  }
  TSolvantaListFill(const TSolvantaListFill&) = delete;
  TSolvantaListFill& operator=(const TSolvantaListFill&) = delete;

  // Fill (a fill of the panel without arguments) into the callers' objects, each standing in
  // for its slot; nothing unless every object is given and every slot holds the panel's own.
  template <class... Slots>
  static void Run(TSolvanta& Panel, TEEpromFileType DataType, bool InitializeObject, void (TSolvanta::*Fill)(),
                  Slots... StandIns) {
    if (!Fill || !(StandIns.Ready() && ...)) return;
    if (InitializeObject) (StandIns.Initialize(), ...);
    TSolvantaListFill fill(Panel, DataType);
    (fill.Lend(StandIns.Own, StandIns.Taken()), ...);
    (Panel.*Fill)();
  }

 private:
  // The way back is kept before the slot changes hands, so that a slot lent is always given back.
  template <class T>
  void Lend(std::unique_ptr<T>& Slot, T* Given) {
    T* own = Slot.get();
    FGiveBack.emplace_back([&Slot, own] {
      (void)Slot.release();
      Slot.reset(own);
    });
    (void)Slot.release();
    Slot.reset(Given);
  }
  template <class T>
  void Lend(T*& Slot, T* Given) {
    T* own = Slot;
    FGiveBack.emplace_back([&Slot, own] { Slot = own; });
    Slot = Given;
  }

  TSolvanta& FPanel;
  TEEpromFileType FFileType = TEEpromFileType::eeFile;
  bool FWritesHeld = false;
  std::vector<std::function<void()>> FGiveBack;
};

// ---- One list or object -------------------------------------------------------------------------------

#define HRVS_SOLVANTA_LIST_FILL(Method, Type, Slot, Fill)                                            \
  void TSolvanta::Method(Type* List, TEEpromFileType DataType, bool InitializeObject) {             \
    TSolvantaListFill::Run(*this, DataType, InitializeObject, &TSolvanta::Fill, StandIn(Slot, List)); \
  }

HRVS_SOLVANTA_LIST_FILL(FillReaderOnACMList, TReaderOnACMList, FReaderOnACMList, FillReadersOnACM)
HRVS_SOLVANTA_LIST_FILL(FillAccessDoorProgrammingList, TDoorList, FDoorList, FillDoorList)
HRVS_SOLVANTA_LIST_FILL(FillAccessSchedulesProgrammingList, TSolvantaScheduleList, FScheduleList, FillScheduleList)
HRVS_SOLVANTA_LIST_FILL(FillAccessLevelList, TAccessLevelList, FAccessLevelList, FillAccessLevels)
HRVS_SOLVANTA_LIST_FILL(FillSolvantaAreaProfileList, TSolvantaAreaProfileList, FSolvanta_AreaProfileList,
                        FillAreaProfiles)
HRVS_SOLVANTA_LIST_FILL(FillSolvantaCallDirectionProfileList, TSolvanta_CallDirectionProfileList,
                        FSolvanta_CallDirectionProfileList, FillCallDirectionProfiles)
HRVS_SOLVANTA_LIST_FILL(FillSolvantaRemoteControlPetternList, TSolvantaRemoteControlPetternList,
                        FRemoteControlPatternList, FillRemoteControlPatterns)
HRVS_SOLVANTA_LIST_FILL(FillArmDisarmReportCodeProgrammingList, TUserReportCodeslist, FUserReportCodeslist,
                        FillUserReportCodes)
HRVS_SOLVANTA_LIST_FILL(FillPGMs, TPGMList, FPGMList, FillPGMGroup)
HRVS_SOLVANTA_LIST_FILL(FillKeypadNumberingList, TSolvanta_KeypadNumberingList, FSolvanta_KeypadNumberingList,
                        FillKeypadNumbering)
HRVS_SOLVANTA_LIST_FILL(FillSolvantaAreaList, TSolvantaAreaList, FPartitionList, FillAreas)
HRVS_SOLVANTA_LIST_FILL(FillSolvantaCallDirectionAreaList, TSolvanta_CallDirectionAreaList,
                        FSolvanta_CallDirectionAreaList, FillCallDirectionAreas)
HRVS_SOLVANTA_LIST_FILL(FillHardwareInputProgrammingList, THardwareInputList, FHardwareInputList,
                        FillHardwareInputGroup)
HRVS_SOLVANTA_LIST_FILL(FillAccessVirtualDoorProgrammingList, TVirtualDoorList, FSolvanta_VirtualDoorList,
                        FillVirtualDoorList)
HRVS_SOLVANTA_LIST_FILL(FillUserRemoteControlList, TUserRemoteControlList, FUserRemoteControlList,
                        FillUserRemoteControls)
HRVS_SOLVANTA_LIST_FILL(FillPCRightProfileList, TPCRightProfileList, FPCRightProfileList, FillPCRightProfiles)
HRVS_SOLVANTA_LIST_FILL(FillSolvantaCommIPReceiverList, TSolvanta_IPReceiverList, FSolvanta_CommIPReceiverList,
                        FillIPReceivers)
HRVS_SOLVANTA_LIST_FILL(FillSolvantaIPReportingAccountList, TCommReportingAccountList,
                        FSolvanta_IPReportingAccountList, FillIPReportingAccounts)
HRVS_SOLVANTA_LIST_FILL(FillSolvanta_AccountProfileList, TSolvanta_AccountProfileList, FSolvanta_AccountProfileList,
                        FillAccountProfiles)
HRVS_SOLVANTA_LIST_FILL(FillSolvanta_ReportingEventGroupProfileList, TSolvanta_ReportingEventGroupProfileList,
                        FSolvanta_ReportingEventGroupProfileList, FillReportingEventGroupProfiles)
HRVS_SOLVANTA_LIST_FILL(FillSolvanta_ReportingChannelList, TSolvanta_ReportingChannelList,
                        FSolvanta_ReportingChannelList, FillReportingChannels)
HRVS_SOLVANTA_LIST_FILL(FillSolvanta_ReportingPathsList, TSolvanta_ReportingPathList, FSolvanta_ReportingPathsList,
                        FillReportingPaths)
HRVS_SOLVANTA_LIST_FILL(FillMacroList, TPanelMacroList, FPanelMacroList, FillMacros)
#undef HRVS_SOLVANTA_LIST_FILL

// The fills whose name the panel's own fill shares.
void TSolvanta::FillHolidayGroupList(TSolvanta_HolidayGroupList* List, TEEpromFileType DataType,
                                     bool InitializeObject) {
  void (TSolvanta::*fill)() = &TSolvanta::FillHolidayGroupList;
  TSolvantaListFill::Run(*this, DataType, InitializeObject, fill, StandIn(FSolvanta_HolidayGroupList, List));
}

void TSolvanta::FillAlarmPermissionList(TAlarmPermissionList* List, TEEpromFileType DataType, bool InitializeObject) {
  void (TSolvanta::*fill)() = &TSolvanta::FillAlarmPermissionList;
  TSolvantaListFill::Run(*this, DataType, InitializeObject, fill, StandIn(FAlarmPermissionList, List));
}

void TSolvanta::FillUserAccessCardList(TUserAccessCardList* List, TEEpromFileType DataType, bool InitializeObject) {
  void (TSolvanta::*fill)() = &TSolvanta::FillUserAccessCardList;
  TSolvantaListFill::Run(*this, DataType, InitializeObject, fill, StandIn(FUserAccessCardList, List));
}

// ---- Several objects at once ------------------------------------------------------------------------

void TSolvanta::FillUserProgrammingList(TUserlist* aUserList, TUserReportCodeslist* aUserReportCodeList,
                                        TEEpromFileType DataType, bool InitializeObject) {
  TSolvantaListFill::Run(*this, DataType, InitializeObject, &TSolvanta::FillUserGroup, StandIn(FUserList, aUserList),
                         StandIn(FUserReportCodeslist, aUserReportCodeList));
}

void TSolvanta::FillZoneProgrammingList(TZoneList* aZoneList, TZoneReportCodeslist* aZoneReportCodeList,
                                        TEEpromFileType DataType, bool InitializeObject) {
  TSolvantaListFill::Run(*this, DataType, InitializeObject, &TSolvanta::FillZoneProgrammingGroup,
                         StandIn(FZoneList, aZoneList), StandIn(FZoneReportCodeslist, aZoneReportCodeList));
}

void TSolvanta::FillVirtualInputProgrammingList(TSolvanta_VirtualInputList* aVirtualInputList,
                                                TSolvanta_VirtualInputReportCodeList* aVirtualInputReportCodeList,
                                                TEEpromFileType DataType, bool InitializeObject) {
  TSolvantaListFill::Run(*this, DataType, InitializeObject, &TSolvanta::FillVirtualInputGroup,
                         StandIn(FSolvanta_VirtualInputList, aVirtualInputList),
                         StandIn(FSolvanta_VirtualInputReportCodeList, aVirtualInputReportCodeList));
}

// One object after the other, each on its own: a missing one leaves the others to be filled.
void TSolvanta::FillPanelSettingList(TPanelSetting* aPanelSetting, TKRNPanelTiming* aPanelTiming,
                                     TSolvanta_CommunicationSetting* aCommunicationSetting, TEEpromFileType DataType,
                                     bool InitializeObject) {
  TSolvantaListFill::Run(*this, DataType, InitializeObject, &TSolvanta::FillPanelSetting,
                         StandIn(FPanelSetting, aPanelSetting));
  TSolvantaListFill::Run(*this, DataType, InitializeObject, &TSolvanta::FillPanelTiming,
                         StandIn(FPanelTiming, aPanelTiming));
  TSolvantaListFill::Run(*this, DataType, InitializeObject, &TSolvanta::FillReportingAccounts,
                         StandIn(FSolvantaCommunicationSetting, aCommunicationSetting));
}

// The panel's fill reads all ten special lists; the trouble-restore list, which the caller does
// not give, is read into a copy of the panel's, so the panel's own list stays as it is.
void TSolvanta::FillSolvantaReportCodeList(
    TSolvanta_SpecialReportCodesList* aSystemList, TSolvanta_SpecialReportCodesList* aArmingList,
    TSolvanta_SpecialReportCodesList* aDisarmingList, TSolvanta_SpecialReportCodesList* aAlarmList,
    TSolvanta_SpecialReportCodesList* aTroubleList, TSolvanta_SpecialReportCodesList* aModuleTroubleList,
    TSolvanta_SpecialReportCodesList* aModuleTroubleRestoreList, TSolvanta_SpecialReportCodesList* aIPTroubleList,
    TSolvanta_SpecialReportCodesList* aIPTroubleRestoreList, TEEpromFileType DataType, bool InitializeObject) {
  std::unique_ptr<TSpecialReportCodesList> troubleRestore;
  if (FTroubleRestoreReportCodeslist) {
    troubleRestore = std::make_unique<TSolvanta_SpecialReportCodesList>(this);
    troubleRestore->Assign(*FTroubleRestoreReportCodeslist);
  }
  TSolvantaListFill::Run(*this, DataType, InitializeObject, &TSolvanta::FillSpecialReportCodes,
                         StandIn(FSpecialSystemReportCodeslist, aSystemList),
                         StandIn(FSpecialArmingReportCodeslist, aArmingList),
                         StandIn(FSpecialDisarmingReportCodeslist, aDisarmingList),
                         StandIn(FSpecialAlarmReportCodeslist, aAlarmList),
                         StandIn(FTroubleReportCodeslist, aTroubleList),
                         StandIn(FModuleTroubleReportCodesList, aModuleTroubleList),
                         StandIn(FModuleTroubleRestoreReportCodesList, aModuleTroubleRestoreList),
                         StandIn(FIPTroubleReportCodesList, aIPTroubleList),
                         StandIn(FIPTroubleRestoreReportCodesList, aIPTroubleRestoreList),
                         StandIn(FTroubleRestoreReportCodeslist, troubleRestore.get()));
}

void TSolvanta::FillSolvantaSystemOptions(TSolvanta_SystemOptions* aSystemOptions, TPanelSetting* aPanelSetting,
                                          TKRNPanelTiming* aPanelTiming, TEEpromFileType DataType,
                                          bool InitializeObject) {
  TSolvantaListFill::Run(*this, DataType, InitializeObject, &TSolvanta::FillFamilyGroups,
                         StandIn(FSolvanta_SystemOptions, aSystemOptions), StandIn(FPanelSetting, aPanelSetting),
                         StandIn(FPanelTiming, aPanelTiming));
}

// ---- Used records -----------------------------------------------------------------------------------

foundation::THalvionObjectList* TSolvanta::GetPanelUsedRecNoList(uint32_t RecordType) {
  switch (RecordType) {
    case 0: return FZoneList.get();
    case 3: return FUserList.get();
    case 4: return FAlarmPermissionList.get();
    case 5: return FDoorList.get();
    case 6: return FAccessLevelList.get();
    case 7: return FScheduleList.get();
    case 10: return FPartitionList.get();
    case 22: return FReaderOnACMList.get();
    case 25: return FSolvanta_AreaProfileList.get();
    default: return nullptr;
  }
}

}  // namespace panel
