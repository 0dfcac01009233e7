// Reading one programming group of a chosen image into objects of the caller's: the caller's
// object takes the panel's place while the panel's own group reader runs, then the panel's
// object and the image choice come back, whatever the reader raises. Also the small
// operations of the base that the models override.
#include "panel/families/wqrt/wq_rt_base_panel.h"

#include "panel/items/areas.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_users.h"
#include "panel/items/remote_controls.h"
#include "panel/items/report_codes.h"
#include "panel/items/special_report_codes.h"
#include "panel/modules/wq_modules.h"
#include "panel/modules/ybus_modules.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_containers.h"

#include <memory>

namespace panel {

namespace {

// The manager's current image is DataType for the scope's life.
class TWqrtImageChoice {
 public:
  // The old choice is saved in the initializer list, before the body changes it. Guards can
  // therefore be nested, each putting back the image it found.
  TWqrtImageChoice(TEEpromManager& Manager, TEEpromFileType DataType)
      : manager_(Manager), saved_(Manager.EEpromFileType()) {
    manager_.SetEEpromFileType(DataType);
  }
  // Runs on normal return and on an exception alike, so a reader that fails cannot leave the
  // manager on the caller's image.
  ~TWqrtImageChoice() { manager_.SetEEpromFileType(saved_); }
  // A copy would put the saved choice back a second time, possibly after someone else had changed
  // it.
  TWqrtImageChoice(const TWqrtImageChoice&) = delete;
  TWqrtImageChoice& operator=(const TWqrtImageChoice&) = delete;

 private:
  TEEpromManager& manager_;
  TEEpromFileType saved_;
};

// The caller's object in a slot of the panel (a plain or an owning pointer) for the scope's
// life; the owning slot never owns the caller's object.
template <class T>
class TWqrtBorrowedSlot {
 public:
  TWqrtBorrowedSlot(T*& Slot, T* Caller) : plain_(&Slot), saved_(Slot) { Slot = Caller; }
  // The panel's object is released before the caller's goes in; a bare reset would delete the
  // panel's object. Until the destructor runs, saved_ is the only pointer that keeps it.
  TWqrtBorrowedSlot(std::unique_ptr<T>& Slot, T* Caller) : owning_(&Slot), saved_(Slot.release()) {
    Slot.reset(Caller);
  }
  // For an owning slot the caller's object is released first, since reset would otherwise delete
  // something the caller still uses. This also works when the caller passes the panel's own
  // object: it is released and put back, and never deleted.
  ~TWqrtBorrowedSlot() {
    if (plain_) {
      *plain_ = saved_;
    } else {
      (void)owning_->release();
      owning_->reset(saved_);
    }
  }
  // Two guards over one slot would each try to put the saved object back, and an owning slot could
  // then delete it.
  TWqrtBorrowedSlot(const TWqrtBorrowedSlot&) = delete;
  TWqrtBorrowedSlot& operator=(const TWqrtBorrowedSlot&) = delete;

 private:
  // Exactly one of these two pointers is set, depending on the constructor, and the destructor
  // tells the kinds of slot apart by testing plain_.
  T** plain_ = nullptr;
  std::unique_ptr<T>* owning_ = nullptr;
  T* saved_;
};

// This pair of overloads gives a plain pointer for either kind of slot, so one macro can serve
// both.
template <class T>
T* WqrtHeld(T* Slot) {
  return Slot;
}
template <class T>
T* WqrtHeld(const std::unique_ptr<T>& Slot) {
  return Slot.get();
}

// The caller's object first takes the panel's (never itself).
template <class T>
void WqrtInitialize(T* Caller, const T* Own, bool InitializeObject) {
  // With InitializeObject false, whatever the reader does not set keeps the caller's earlier
  // values. The pointer comparison avoids assigning an object to itself.
  if (InitializeObject && Caller != Own) Caller->Assign(*Own);
}

}  // namespace

// One object: the model of every list fill.
#define HRVS_WQRT_FILL_ONE(Method, Type, Slot, Reader)                                     \
  void TWQ_RT_BasePanel::Method(Type* List, TEEpromFileType DataType, bool InitializeObject) { \
    if (!List || !WqrtHeld(Slot)) return;                                                  \
    WqrtInitialize<Type>(List, WqrtHeld(Slot), InitializeObject);                          \
    TWqrtImageChoice image(*EEpromManager(), DataType);                                    \
    TWqrtBorrowedSlot<Type> borrowed(Slot, List);                                          \
    Reader();                                                                              \
  }
// In each fill below the order matters. The copy from the panel's object comes first, because once
// the slot is borrowed it points at the caller's own. The guards are undone in reverse, so the
// slot is given back before the image choice. If the caller's object or the panel's is missing,
// nothing happens at all.
HRVS_WQRT_FILL_ONE(FillZoneList, TZoneList, FZoneList, FillZoneProgrammingGroup)
HRVS_WQRT_FILL_ONE(FillCustomZoneList, TWQRTZoneDefinitionTemplateList, FZoneDefinitionTemplateList,
                   FillCustomZoneTemplates)
HRVS_WQRT_FILL_ONE(FillZoneReportCodeList, TZoneReportCodeslist, FZoneReportCodeslist, FillZoneReportCodes)
HRVS_WQRT_FILL_ONE(FillPartitionList, TPartitionList, FPartitionList, FillPartitionGroup)
HRVS_WQRT_FILL_ONE(FillUserList, TUserlist, FUserList, FillUserGroup)
HRVS_WQRT_FILL_ONE(FillSystemOptionsList, TMGSystemOptions, FSysOptions, FillFamilyGroups)
HRVS_WQRT_FILL_ONE(FillHardwareInputList, THardwareInputList, FHardwareInputList, FillHardwareInputGroup)
HRVS_WQRT_FILL_ONE(FillRemoteControlList, TRemoteControlList, FRemoteControlList, FillRemoteControlGroup)
HRVS_WQRT_FILL_ONE(FillPGMList, TPGMList, FPGMList, FillPGMGroup)
HRVS_WQRT_FILL_ONE(FillArmDisarmReportCodeList, TUserReportCodeslist, FUserReportCodeslist, FillUserReportCodes)
HRVS_WQRT_FILL_ONE(FillGSM903MGProgramming, TGSM_903_WQ, FGSM_903_MG, FillGSMGroup)
#define HRVS_WQRT_SPECIAL_LIST_FILL(Name, Slot, Reader) \
  HRVS_WQRT_FILL_ONE(Name, TSpecialReportCodesList, F##Slot, Reader)
HRVS_WQRT_SPECIAL_LIST_FILLS(HRVS_WQRT_SPECIAL_LIST_FILL)
#undef HRVS_WQRT_SPECIAL_LIST_FILL
#undef HRVS_WQRT_FILL_ONE

void TWQ_RT_BasePanel::FillPanelSettings(TPanelSetting* PanelSetting, TMGPanelTiming* PanelTiming,
                                         TMGCommunicationSetting* CommunicationSetting, TEEpromFileType DataType,
                                         bool InitializeObject) {
  // All six objects are checked before anything is copied, so a missing one leaves the caller's
  // other objects untouched.
  if (!PanelSetting || !PanelTiming || !CommunicationSetting) return;
  if (!FPanelSetting || !FPanelTiming || !FCommunicationSetting) return;
  WqrtInitialize<TPanelSetting>(PanelSetting, FPanelSetting, InitializeObject);
  WqrtInitialize<TMGPanelTiming>(PanelTiming, FPanelTiming, InitializeObject);
  WqrtInitialize<TMGCommunicationSetting>(CommunicationSetting, FCommunicationSetting, InitializeObject);
  TWqrtImageChoice image(*EEpromManager(), DataType);
  // FillSystemGroup is one reader serving three objects, so all three slots are borrowed together;
  // otherwise the values read for an object left out would land in the panel's own.
  TWqrtBorrowedSlot<TPanelSetting> setting(FPanelSetting, PanelSetting);
  TWqrtBorrowedSlot<TMGPanelTiming> timing(FPanelTiming, PanelTiming);
  TWqrtBorrowedSlot<TMGCommunicationSetting> communication(FCommunicationSetting, CommunicationSetting);
  FillSystemGroup();
}

void TWQ_RT_BasePanel::FillIPReportingList(TPanel_IPReportingOptions* ReportingOptions,
                                           TCommReportingAccountList* ReportingAccountList,
                                           TPanel_IPReceiverList* IPReceiverList, TEEpromFileType DataType,
                                           bool InitializeObject) {
  if (!ReportingOptions || !ReportingAccountList || !IPReceiverList) return;
  if (!FIPReportingOptions || !FIPReportingAccountList || !FIPReceiverList) return;
  // These slots are owning pointers, so get() lends the object for the copy without giving up
  // ownership.
  WqrtInitialize<TPanel_IPReportingOptions>(ReportingOptions, FIPReportingOptions.get(), InitializeObject);
  WqrtInitialize<TCommReportingAccountList>(ReportingAccountList, FIPReportingAccountList.get(), InitializeObject);
  WqrtInitialize<TPanel_IPReceiverList>(IPReceiverList, FIPReceiverList.get(), InitializeObject);
  TWqrtImageChoice image(*EEpromManager(), DataType);
  // Here the guards take the owning form: each panel object is held by its guard while
  // FillIPReportingGroup runs, then handed back to its unique_ptr.
  TWqrtBorrowedSlot<TPanel_IPReportingOptions> options(FIPReportingOptions, ReportingOptions);
  TWqrtBorrowedSlot<TCommReportingAccountList> accounts(FIPReportingAccountList, ReportingAccountList);
  TWqrtBorrowedSlot<TPanel_IPReceiverList> receivers(FIPReceiverList, IPReceiverList);
  FillIPReportingGroup();
}

// ---- Small operations of the base -------------------------------------------------------------------

void TWQ_RT_BasePanel::FillWirelessDeviceLists(TWQWirelessModuleList* Sirens, TWQWirelessModuleList* Repeaters,
                                               TWQWirelessModuleList* Keypads, TEEpromFileType DataType) {
  if (!Sirens || !Repeaters || !Keypads) return;
  // The copies are made on each call, as this method has no InitializeObject choice. They must
  // come before the slots are borrowed, when the fields still point at the panel's lists.
  Sirens->CopyList(FWirelessSirenList);
  Repeaters->CopyList(FWirelessRepeaterList);
  Keypads->CopyList(FWirelessKeypadList);
  TWqrtImageChoice image(*EEpromManager(), DataType);
  TWqrtBorrowedSlot<TWQWirelessModuleList> sirens(FWirelessSirenList, Sirens);
  TWqrtBorrowedSlot<TWQWirelessModuleList> repeaters(FWirelessRepeaterList, Repeaters);
  TWqrtBorrowedSlot<TWQWirelessModuleList> keypads(FWirelessKeypadList, Keypads);
  FillWirelessKeypadGroup();
  FillWirelessRepeaterGroup();
  FillWirelessSirenGroup();
  // Called while the guards are still alive, so the three list fields it would find are the
  // caller's and the chosen image is still current.
  LoadWirelessModuleGuids();
}

// Only partition 2 may be deleted; a null partition gives false.
bool TWQ_RT_BasePanel::CanDeletePartition(TBasePanelPartition* Partition) {
  return Partition && Partition->PartitionNo() == 2;
}

// Changes the zone object only and writes nothing to the map. An unknown zone number is ignored.
void TWQ_RT_BasePanel::SetZoneModuleGuid(int32_t Index, const platform::Guid& Guid) {
  if (TPanelZone* zone = ZoneAt(Index)) zone->SetModuleGuid(Guid);
}

// Like the module guid, the input number is kept in the object alone.
void TWQ_RT_BasePanel::SetZoneInputNo(int32_t Index, uint32_t InputNo) {
  if (TPanelZone* zone = ZoneAt(Index)) zone->SetZoneInputNo(InputNo);
}

}  // namespace panel
