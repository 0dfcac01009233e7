// A panel of the family for the tests: the lists of the Y43 model (32 zones, 16 outputs, 33
// remote controls, 34 users, 2 areas, 8 inputs, 4 zone templates, reversed serial bytes,
// 32 zone and 32 user report codes, 2 IP receivers and 2 IP accounts), the eight special
// report-code lists filled from the rows of TestSpecialRows, its data stream manager given
// its default image by a default file, and the protected readers and writers opened for the
// tests.
#pragma once

#include "panel/default_file.h"
#include "panel/families/wqrt/wq_rt_base_panel.h"
#include "panel/items/family_areas.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_users.h"
#include "panel/items/remote_controls.h"
#include "panel/items/report_codes.h"
#include "panel/items/special_report_codes.h"
#include "panel/modules/ybus_modules.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/panel_timings.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/system_options_rt.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace panel::wqrt_testing {

inline std::string DataFile(const std::string& Name) {
  const char* folder = std::getenv("HRVS_TEST_DATA");
  return std::string(folder ? folder : ".") + "/wqrt/" + Name;
}

// Special report-code rows of the tests (the family's own table holds none yet): two codes
// of each kind, five system codes with section "878" in place 2, nine communication codes
// with section "884" in place 9.
inline const TSpecialReportCodesMap& TestSpecialRows() {
  static const TSpecialReportCodesMap rows = [] {
    TSpecialReportCodesMap r;
    const auto add = [&r](uint32_t Type, const std::string& Section) {
      TSpecialReportCodeRec rec;
      rec.SpecialReportCodeType = Type;
      rec.PanelFamilly = TPanelFamilly::pfWQ1430;
      rec.SectionNo = Section;
      rec.TL = 1;
      rec.RepDescription = "Code " + Section;
      r.push_back(rec);
    };
    for (const char* s : {"870", "878", "872", "873", "874"}) add(1, s);
    for (uint32_t type : {2u, 3u, 4u, 5u, 6u, 18u}) {
      add(type, std::to_string(900 + type * 10));
      add(type, std::to_string(901 + type * 10));
    }
    for (int n = 1; n <= 8; ++n) add(17, std::to_string(875 + n));
    add(17, "884");
    return r;
  }();
  return rows;
}

inline TDynArray ReadDataFile(const std::string& Name) {
  std::ifstream in(DataFile(Name), std::ios::binary);
  return TDynArray(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The panel's default image comes from this default file (product 44627) when its data
// stream manager asks.
inline void UseDefaultFile(THalvion_Panel& Panel, const std::string& FileName) {
  Panel.DSMan()->OnGetRecordsDefault = [FileName](void*, TDSMemoryStream& MS, bool& Result) {
    TDefaultFileWrapper wrapper;
    int32_t code = -1;
    if (!wrapper.LoadFromFile(FileName) || !wrapper.IsValidDefaultFile("44627", code)) return;
    MS.CopyContent(wrapper.Data());
    Result = true;
  };
}

class TWQRTTestPanel : public TWQ_RT_BasePanel {
 public:
  TWQRTTestPanel() {
    FIsReversed = true;
    EEpromManager()->SetEEpromSize(kWQRTImageSize);
  }

  void UseDefaultFile(const std::string& FileName) { panel::wqrt_testing::UseDefaultFile(*this, FileName); }

  TMGUser* User(int32_t Position) const { return dynamic_cast<TMGUser*>(UserAt(Position)); }

  using TWQ_RT_BasePanel::ApplyCustomZoneTemplates;
  using TWQ_RT_BasePanel::FillPanelTiming;
  using TWQ_RT_BasePanel::FillUserCodes;
  using TWQ_RT_BasePanel::SetCentralStationPhone1;
  using TWQ_RT_BasePanel::SetCommunicationReportCode;
  using TWQ_RT_BasePanel::SetCP01DisableCallWaiting;
  using TWQ_RT_BasePanel::SetCP01Options;
  using TWQ_RT_BasePanel::SetDaylightSavingCountry;
  using TWQ_RT_BasePanel::SetDaylightSavingStartMinute;
  using TWQ_RT_BasePanel::SetDaylightSavingStartWeekDay;
  using TWQ_RT_BasePanel::SetDialerOptions;
  using TWQ_RT_BasePanel::SetEN50131Options;
  using TWQ_RT_BasePanel::FillSpecialReportCodes;
  using TWQ_RT_BasePanel::SetAutoTroubleShutdownCounter;
  using TWQ_RT_BasePanel::SetGeneralCodeOptions;
  using TWQ_RT_BasePanel::SetGeneralZoneOptions1;
  using TWQ_RT_BasePanel::SetInstallerCode;
  using TWQ_RT_BasePanel::SetIPReceiverPassword;
  using TWQ_RT_BasePanel::SetGSMEndUserPassword;
  using TWQ_RT_BasePanel::SetGSMInstallerPassword;
  using TWQ_RT_BasePanel::SetGSMPhoneLinePriority;
  using TWQ_RT_BasePanel::SetSMSAssignedPartitions;
  using TWQ_RT_BasePanel::SetSMSPhoneNumber;
  using TWQ_RT_BasePanel::SetIPReceiverPortWAN1;
  using TWQ_RT_BasePanel::SetIPReportingAccountNumber;
  using TWQ_RT_BasePanel::SetPartition1AccountNumber;
  using TWQ_RT_BasePanel::SetPCPhoneNumber;
  using TWQ_RT_BasePanel::SetSupportEN50131;
  using TWQ_RT_BasePanel::SetZoneTamperReportCode;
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
    CreateY43OptionObjects();
    for (int i = 0; i < 32; ++i) FZoneReportCodeslist->AddNewItem();
    FUserReportCodeslist->SetStartSectionNo(471);
    for (int i = 0; i < 32; ++i) FUserReportCodeslist->AddNewItem();
    for (int i = 0; i < 2; ++i) {
      FIPReceiverList->AddNewItem();
      FIPReportingAccountList->AddNewItem();
    }
    CreateSpecialReportCodeLists();
    CreateY43Items();
  }

  void FreeModelObjects() override {
    FreeY43ModelObjects();
    TWQ_RT_BasePanel::FreeModelObjects();
  }

  // The family's own table holds no special rows yet: the lists take the tests' rows.
  void CreateSpecialReportCodeLists() override {
    CreateOwnedSpecialReportCodeLists([] {
      auto list = std::make_unique<TWQSpecialReportCodesList>();
      list->MapSource = [](TSpecialReportCodesMapKind) -> const TSpecialReportCodesMap& { return TestSpecialRows(); };
      return std::unique_ptr<TSpecialReportCodesList>(std::move(list));
    });
  }
};

// A test panel made whole, its default image from the fixture's default file.
inline TPanelPtr<TWQRTTestPanel> MakeFixturePanel() {
  auto panel = CreatePanelObject<TWQRTTestPanel>();
  panel->UseDefaultFile(DataFile("wqrt_defaults.dft"));
  return panel;
}

// Every group of the options, and the options themselves, not marked changed.
inline void ClearMarks(TMGSystemOptions& Options) {
  Options.GeneralSystemOptions()->SetChanged(false);
  Options.GeneralCodeOptions()->SetChanged(false);
  Options.PanicOptions()->SetChanged(false);
  Options.DialerOptions()->SetChanged(false);
  Options.QuillorOptions()->SetChanged(false);
  Options.ArmingDisarmingOptions1()->SetChanged(false);
  Options.ArmingDisarmingOptions2()->SetChanged(false);
  Options.GeneralZoneOptions1()->SetChanged(false);
  Options.GeneralZoneOptions2()->SetChanged(false);
  Options.DaylightOptions()->SetChanged(false);
  Options.EventCallDirection1()->SetChanged(false);
  Options.EventCallDirection2()->SetChanged(false);
  Options.EventCallDirection3()->SetChanged(false);
  Options.FB35_Options()->SetChanged(false);
  Options.EN50131Options()->SetChanged(false);
  Options.SetChanged(false);
}

// The current file image, and the stored programming record of one image.
inline TDynArray FileImage(THalvion_Panel& panel) { return panel.EEpromManager()->EEpromFile().Bytes(); }

inline TDynArray StoredRecord(THalvion_Panel& panel, TDataType Type = TDataType::dtFile) {
  TDynArray bytes;
  panel.DSMan()->GetRecord(kWQRTImageRecordType, 0, 0, bytes, kWQRTImageSize, 0, Type);
  return bytes;
}

// Count bytes of the file image from Address.
inline std::vector<uint8_t> Bytes(THalvion_Panel& panel, size_t Address, size_t Count) {
  const TDynArray image = FileImage(panel);
  return std::vector<uint8_t>(image.begin() + static_cast<long>(Address),
                              image.begin() + static_cast<long>(Address + Count));
}

// The fixture panel, filled.
inline TPanelPtr<TWQRTTestPanel> FilledPanel() {
  auto panel = MakeFixturePanel();
  panel->FillThePanel();
  return panel;
}

// A panel whose file image is given bytes at addresses (instead of a stored record), then filled.
inline TPanelPtr<TWQRTTestPanel> PanelWithBytes(const std::vector<std::pair<size_t, std::vector<uint8_t>>>& Bytes,
                                                uint8_t Fill = 0) {
  auto panel = CreatePanelObject<TWQRTTestPanel>();
  TDynArray image(kWQRTImageSize, Fill);
  for (const auto& [address, values] : Bytes)
    for (size_t i = 0; i < values.size(); ++i) image[address + i] = values[i];
  panel->EEpromManager()->EEpromFile().SetBytes(image);
  panel->SetDefaultLoaded(true);
  panel->FillThePanel();
  return panel;
}

}  // namespace panel::wqrt_testing
