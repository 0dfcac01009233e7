// The set-up shared by the panels with the Y43's lists: the option objects and lists they
// own, their items and their special report-code lists.
#include "panel/families/wqrt/wq_rt_base_panel.h"

#include "panel/families/wqrt/wqrt_bus_modules.h"
#include "panel/items/family_areas.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_users.h"
#include "panel/items/remote_controls.h"
#include "panel/items/report_codes.h"
#include "panel/items/special_report_codes.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_rt.h"

#include <utility>
#include <vector>

namespace panel {

// Builds, fills and tears down the parts of the panel model that the Y43 set-up shares. This
// struct owns the option objects, the remote, template and bus module lists and the special
// report-code lists, while the panel's own fields are plain pointers into it.
// CreateY43OptionObjects has to run before CreateY43Items, which adds remotes and templates and
// hooks the partitioning callback just where those pointers are already set. FreeY43ModelObjects
// clears the pointers and then destroys the owner, which ends the life of everything reached
// through them.
struct TWQ_RT_BasePanel::TY43ModelObjects {
  std::unique_ptr<TMGSystemOptions> SysOptions = std::make_unique<TSPSystemOptions>();
  std::unique_ptr<TPanelSetting> PanelSetting = std::make_unique<TMGPanelSetting>();
  std::unique_ptr<TMGPanelTiming> Timing = std::make_unique<TMGPanelTiming>();
  std::unique_ptr<TMGCommunicationSetting> Communication = std::make_unique<TMGCommunicationSetting>();
  std::unique_ptr<TRemoteControlList> Remotes = std::make_unique<TRemoteControlList>();
  std::unique_ptr<TWQRTZoneDefinitionTemplateList> Templates = std::make_unique<TWQRTZoneDefinitionTemplateList>();
  std::unique_ptr<TWQRT_YBusModuleList> BusModules = std::make_unique<TWQRT_YBusModuleList>();
  std::vector<std::unique_ptr<TSpecialReportCodesList>> SpecialLists;
};

// The delete stands in this file because the struct is defined here, and deleting it needs the
// complete type.
void TWQ_RT_BasePanel::TY43ModelObjectsDeleter::operator()(TY43ModelObjects* Objects) const { delete Objects; }

void TWQ_RT_BasePanel::CreateY43OptionObjects() {
  // CreateOwnedSpecialReportCodeLists uses the same holder and may have made it already. Replacing
  // it here would destroy lists that the report-code fields still point to. A second call
  // therefore just sets the same pointers again.
  if (!FY43Objects) FY43Objects.reset(new TY43ModelObjects);
  FSysOptions = FY43Objects->SysOptions.get();
  FPanelSetting = FY43Objects->PanelSetting.get();
  FPanelTiming = FY43Objects->Timing.get();
  FCommunicationSetting = FY43Objects->Communication.get();
  FRemoteControlList = FY43Objects->Remotes.get();
  FZoneDefinitionTemplateList = FY43Objects->Templates.get();
  FWQRT_YBusModuleList = FY43Objects->BusModules.get();
}

void TWQ_RT_BasePanel::CreateY43Items() {
  CreateY43Items([] { return std::make_unique<TY43Zone>(); }, [] { return std::make_unique<TWQ_PGM>(); },
                 [] { return std::make_unique<TWQPartition>(); });
}

// Each factory is called once per item, so a panel with its own zone, output or area type can
// reuse these counts and this order by passing other factories.
void TWQ_RT_BasePanel::CreateY43Items(const std::function<std::unique_ptr<TPanelZone>()>& NewZone,
                                      const std::function<std::unique_ptr<TPanel_PGM>()>& NewPGM,
                                      const std::function<std::unique_ptr<TBasePanelPartition>()>& NewArea) {
  for (int i = 0; i < 32; ++i) FZoneList->Add(NewZone());
  for (int i = 0; i < 16; ++i) FPGMList->Add(NewPGM());
  if (FRemoteControlList)
    for (int i = 0; i < 33; ++i) FRemoteControlList->Add(std::make_unique<TWQRemoteControl>());
  // The type is set while User still owns the object; after the move the pointer is empty.
  const auto addUser = [this](std::unique_ptr<TPanelUser> User, TUserType Type) {
    User->SetUserType(Type);
    FUserList->Add(std::move(User));
  };
  // The order of these calls fixes the user positions. Counted from 0, the system master is 0, the
  // two partition masters are 1 and 2, regular users are 3 to 31, the installer is 32 and
  // maintenance is 33.
  addUser(std::make_unique<TWQSystemMaster>(), TUserType::uSystemMaster);
  addUser(std::make_unique<TMGUser>(), TUserType::uMasterPartition1);
  addUser(std::make_unique<TMGUser>(), TUserType::uMasterPartition2);
  // Starts at 3 because three users are already in place, so it adds 29 and brings the total to
  // 32.
  for (int i = 3; i < 32; ++i) addUser(std::make_unique<TMGUser>(), TUserType::uRegularUser);
  addUser(std::make_unique<TMGInstaller>(), TUserType::uInstaller);
  addUser(std::make_unique<TPanelUser>(), TUserType::uMaintenance);
  for (int i = 0; i < 2; ++i) FPartitionList->Add(NewArea());
  const auto inputs = static_cast<int>(NbPanelInput());
  for (int i = 0; i < inputs; ++i) {
    auto input = std::make_unique<THardwareInput>();
    // Just the first half starts as used: with 8 inputs that is indexes 0 to 3.
    // FillHardwareInputGroup marks the upper half when zone doubling is on.
    if (i < inputs / 2) input->SetUsed(true);
    FHardwareInputList->Add(std::move(input));
  }
  if (FZoneDefinitionTemplateList)
    for (int i = 0; i < 4; ++i) FZoneDefinitionTemplateList->Add(std::make_unique<TWQRTZoneDefinitionTemplate>());
  // Passes a change of the partitioning option on to the areas' used flags. The handler captures
  // this panel, so the options object must not outlive it.
  if (FSysOptions)
    FSysOptions->GeneralSystemOptions()->OnPartitioning = [this](bool Value) { SetPartitionsUsed(Value); };
}

void TWQ_RT_BasePanel::CreateY43ReportingItems() {
  FZoneReportCodeslist->SetStartSectionNo(141);
  // An item of another type stays in the list but gets no name callback. The code holds a callback
  // and not a copy of the label, so the name is looked up through the panel when it is asked for.
  for (int i = 0; i < 32; ++i)
    if (auto* code = dynamic_cast<TZoneReportCode*>(FZoneReportCodeslist->AddNewItem()))
      code->OnGetZoneName = [this](uint32_t ZoneNo, std::string& Name) { GetZoneLabelEx(ZoneNo, Name); };
  FUserReportCodeslist->SetStartSectionNo(471);
  for (int i = 0; i < 32; ++i)
    if (auto* code = dynamic_cast<TUserReportCode*>(FUserReportCodeslist->AddNewItem()))
      code->OnGetUserName = [this](uint32_t UserNo, std::string& Name) { GetUserLabelEx(UserNo, Name); };
  for (int i = 0; i < 2; ++i) FIPReportingAccountList->AddNewItem();
  for (int i = 0; i < 3; ++i) FIPReceiverList->AddNewItem();
}

// New is called once per table row. The holder keeps ownership of the lists and the panel fields
// receive plain pointers.
void TWQ_RT_BasePanel::CreateOwnedSpecialReportCodeLists(
    const std::function<std::unique_ptr<TSpecialReportCodesList>()>& New) {
  using Fill = void (TSpecialReportCodesList::*)();
  // One row ties together the panel field to set, the method that fills the list with its defaults
  // and the type number given to it. The field pointers are typed on THalvion_Panel because that
  // is the class the fields belong to.
  struct TKind {
    TSpecialReportCodesList* THalvion_Panel::*Slot;
    Fill Defaults;
    uint32_t Type;
  };
  // The type numbers jump from 6 to 17, so they can't be derived from the row position. A row
  // added here also needs its field in the clearing loop of FreeY43ModelObjects.
  static constexpr TKind kKinds[8] = {
      {&TWQ_RT_BasePanel::FSpecialSystemReportCodeslist, &TSpecialReportCodesList::FillSpecialSystemReportCodeList, 1},
      {&TWQ_RT_BasePanel::FSpecialArmingReportCodeslist, &TSpecialReportCodesList::FillSpecialArmingReportCodeslist,
       2},
      {&TWQ_RT_BasePanel::FSpecialDisarmingReportCodeslist,
       &TSpecialReportCodesList::FillSpecialDisarmingReportCodeslist, 3},
      {&TWQ_RT_BasePanel::FSpecialAlarmReportCodeslist, &TSpecialReportCodesList::FillSpecialAlarmReportCodeslist, 4},
      {&TWQ_RT_BasePanel::FTroubleReportCodeslist, &TSpecialReportCodesList::FillTroubleReportCodeslist, 5},
      {&TWQ_RT_BasePanel::FTroubleRestoreReportCodeslist, &TSpecialReportCodesList::FillTroubleRestoreReportCodeslist,
       6},
      {&TWQ_RT_BasePanel::FCommunicationReportCodeslist, &TSpecialReportCodesList::FillCommunicationReportCodeslist,
       17},
      {&TWQ_RT_BasePanel::FCommunicationRestoreReportCodeslist,
       &TSpecialReportCodesList::FillCommunicationRestoreReportCodeslist, 18},
  };
  if (!FY43Objects) FY43Objects.reset(new TY43ModelObjects);
  // Lists from an earlier call are destroyed here, so a pointer taken from one of these fields
  // before the call is no longer valid.
  FY43Objects->SpecialLists.clear();
  for (const TKind& kind : kKinds) {
    std::unique_ptr<TSpecialReportCodesList> list = New();
    list->SetSpecialReportCodeType(kind.Type);
    ((*list).*kind.Defaults)();
    // The address has to be taken before the move below, which leaves the local pointer empty. The
    // list itself stays where it is when the vector grows, so the field remains valid.
    this->*kind.Slot = list.get();
    FY43Objects->SpecialLists.push_back(std::move(list));
  }
}

void TWQ_RT_BasePanel::FreeY43ModelObjects() {
  FSysOptions = nullptr;
  FPanelSetting = nullptr;
  FPanelTiming = nullptr;
  FCommunicationSetting = nullptr;
  FRemoteControlList = nullptr;
  FZoneDefinitionTemplateList = nullptr;
  FWQRT_YBusModuleList = nullptr;
  // Walks over the addresses of the fields, so that the fields themselves are cleared and not
  // copies of their values.
  for (TSpecialReportCodesList** list :
       {&FSpecialSystemReportCodeslist, &FSpecialArmingReportCodeslist, &FSpecialDisarmingReportCodeslist,
        &FSpecialAlarmReportCodeslist, &FTroubleReportCodeslist, &FTroubleRestoreReportCodeslist,
        &FCommunicationReportCodeslist, &FCommunicationRestoreReportCodeslist})
    *list = nullptr;
  // Comes last, so that no field cleared above points to a destroyed object at any moment.
  FY43Objects.reset();
}

}  // namespace panel
