// A panel of the family for the tests: the lists of the Y43 model (32 zones, 16 outputs, 33
// remote controls, 34 users, 2 areas, 8 inputs, 4 zone templates, reversed serial bytes),
// its data stream manager given its default image by a default file, and the protected
// readers and writers opened for the tests.
#pragma once

#include "panel/default_file.h"
#include "panel/families/wqrt/wq_rt_base_panel.h"
#include "panel/items/family_areas.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_users.h"
#include "panel/items/remote_controls.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/system_options_rt.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace panel::wqrt_testing {

inline std::string DataFile(const std::string& Name) {
  const char* folder = std::getenv("HRVS_TEST_DATA");
  return std::string(folder ? folder : ".") + "/wqrt/" + Name;
}

inline TDynArray ReadDataFile(const std::string& Name) {
  std::ifstream in(DataFile(Name), std::ios::binary);
  return TDynArray(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TWQRTTestPanel : public TWQ_RT_BasePanel {
 public:
  TWQRTTestPanel() {
    FIsReversed = true;
    EEpromManager()->SetEEpromSize(kWQRTImageSize);
  }

  // The default image comes from this default file (product 44627) when the manager asks.
  void UseDefaultFile(const std::string& FileName) {
    DSMan()->OnGetRecordsDefault = [FileName](void*, TDSMemoryStream& MS, bool& Result) {
      TDefaultFileWrapper wrapper;
      int32_t code = -1;
      if (!wrapper.LoadFromFile(FileName) || !wrapper.IsValidDefaultFile("44627", code)) return;
      MS.CopyContent(wrapper.Data());
      Result = true;
    };
  }

  TMGUser* User(int32_t Position) const { return dynamic_cast<TMGUser*>(UserAt(Position)); }

  using TWQ_RT_BasePanel::ApplyCustomZoneTemplates;
  using TWQ_RT_BasePanel::FillHardwareInputGroup;
  using TWQ_RT_BasePanel::FillPartitionOptions;
  using TWQ_RT_BasePanel::FillPGMGroup;
  using TWQ_RT_BasePanel::FillRemoteControlGroup;
  using TWQ_RT_BasePanel::FillZoneProgrammingGroup;
  using TWQ_RT_BasePanel::GetRemoteControl;
  using TWQ_RT_BasePanel::GetRemoteControlSerialNo;
  using TWQ_RT_BasePanel::SetMGZonePartition;
  using TWQ_RT_BasePanel::SetPartitionOptions;
  using TWQ_RT_BasePanel::SetPGMPulseOnAnyAlarm;
  using TWQ_RT_BasePanel::SetPGMSerialNo;
  using TWQ_RT_BasePanel::SetRemoteKLQ4Options;
  using TWQ_RT_BasePanel::SetUserCode;
  using TWQ_RT_BasePanel::SetUserOptions;
  using TWQ_RT_BasePanel::SetZoneSerialNo;
  using TWQ_RT_BasePanel::WQPartition;
  using TWQ_RT_BasePanel::WQPGM;
  using TWQ_RT_BasePanel::WQZone;

 protected:
  void CreateModelObjects() override {
    TWQ_RT_BasePanel::CreateModelObjects();
    SetProductID(44627);
    SetProductName("RT1590");
    SetNbPanelInput(8);
    FSupportBellSquackAlarmReport = FSupportBellSquackArmReport = FSupportKeypadBeepArmReport = true;
    FOwnSysOptions = std::make_unique<TSPSystemOptions>();
    FSysOptions = FOwnSysOptions.get();
    FOwnTiming = std::make_unique<TMGPanelTiming>();
    FPanelTiming = FOwnTiming.get();
    FOwnCommunication = std::make_unique<TMGCommunicationSetting>();
    FCommunicationSetting = FOwnCommunication.get();
    FOwnRemotes = std::make_unique<TRemoteControlList>();
    FRemoteControlList = FOwnRemotes.get();
    FOwnTemplates = std::make_unique<TWQRTZoneDefinitionTemplateList>();
    FZoneDefinitionTemplateList = FOwnTemplates.get();

    for (int i = 0; i < 32; ++i) FZoneList->Add(std::make_unique<TY43Zone>());
    for (int i = 0; i < 16; ++i) FPGMList->Add(std::make_unique<TWQ_PGM>());
    for (int i = 0; i < 33; ++i) FRemoteControlList->Add(std::make_unique<TWQRemoteControl>());
    AddUser(std::make_unique<TWQSystemMaster>(), TUserType::uSystemMaster);
    AddUser(std::make_unique<TMGUser>(), TUserType::uMasterPartition1);
    AddUser(std::make_unique<TMGUser>(), TUserType::uMasterPartition2);
    for (int i = 3; i < 32; ++i) AddUser(std::make_unique<TMGUser>(), TUserType::uRegularUser);
    AddUser(std::make_unique<TMGInstaller>(), TUserType::uInstaller);
    AddUser(std::make_unique<TPanelUser>(), TUserType::uMaintenance);
    for (int i = 0; i < 2; ++i) FPartitionList->Add(std::make_unique<TWQPartition>());
    for (int i = 0; i < 8; ++i) {
      auto input = std::make_unique<THardwareInput>();
      if (i < 4) input->SetUsed(true);
      FHardwareInputList->Add(std::move(input));
    }
    for (int i = 0; i < 4; ++i) FZoneDefinitionTemplateList->Add(std::make_unique<TWQRTZoneDefinitionTemplate>());
    FSysOptions->GeneralSystemOptions()->OnPartitioning = [this](bool Value) { SetPartitionsUsed(Value); };
  }

  void FreeModelObjects() override {
    FSysOptions = nullptr;
    FPanelTiming = nullptr;
    FCommunicationSetting = nullptr;
    FRemoteControlList = nullptr;
    FZoneDefinitionTemplateList = nullptr;
    FOwnSysOptions.reset();
    FOwnTiming.reset();
    FOwnCommunication.reset();
    FOwnRemotes.reset();
    FOwnTemplates.reset();
    TWQ_RT_BasePanel::FreeModelObjects();
  }

 private:
  void AddUser(std::unique_ptr<TPanelUser> User, TUserType Type) {
    User->SetUserType(Type);
    FUserList->Add(std::move(User));
  }

  std::unique_ptr<TMGSystemOptions> FOwnSysOptions;
  std::unique_ptr<TMGPanelTiming> FOwnTiming;
  std::unique_ptr<TMGCommunicationSetting> FOwnCommunication;
  std::unique_ptr<TRemoteControlList> FOwnRemotes;
  std::unique_ptr<TWQRTZoneDefinitionTemplateList> FOwnTemplates;
};

// A test panel made whole, its default image from the fixture's default file.
inline TPanelPtr<TWQRTTestPanel> MakeFixturePanel() {
  auto panel = CreatePanelObject<TWQRTTestPanel>();
  panel->UseDefaultFile(DataFile("wqrt_defaults.dft"));
  return panel;
}

}  // namespace panel::wqrt_testing
