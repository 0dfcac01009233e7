#include "panel/families/wqrt/wq_rt_base_panel.h"

#include "netmsg/persistent_stream.h"
#include "panel/items/family_areas.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_users.h"
#include "panel/items/remote_controls.h"
#include "panel/items/report_codes.h"
#include "panel/modules/wq_modules.h"
#include "panel/modules/ybus_modules.h"
#include "panel/options/reporting_formats.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_containers.h"
#include "panel/record_images.h"

#include <algorithm>
#include <array>

namespace panel {

NX_DEFINE_CLASS(TWQ_RT_BasePanel)

namespace {

// The reporting formats the panels offer, by the code they store (no pager formats).
constexpr std::array<TReportingFormatType, 6> kReportingFormats{
    rfADEMCO_SLOW, rfSILENT_KNIGHT_FAST, rfSESCOA, rfADEMCO_EXPRESS, rfADEMCO_CONTACT_ID, rfSIA_FSK_Level2,
};

// The bus-module block and the byte after it, which a reload takes from the device copy.
constexpr int64_t kBusModuleBlockFirst = 3937;
constexpr int64_t kBusModuleBlockLast = 4027;

}  // namespace

TWQ_RT_BasePanel::TWQ_RT_BasePanel() {
  // Steps that need no model object; the model's set-up runs after the constructors.
  FIPReportingAccountList = std::make_unique<TCommReportingAccountList>();
  FIPReceiverList = std::make_unique<TPanel_IPReceiverList>();
  FIPReportingOptions = std::make_unique<TPanel_IPReportingOptions>();
  FGSM_903_MG = CreatePanelModule<TGSM_903_WQ>();
  FBDMQ4 = CreatePanelModule<TY43_BDMQ4>();
  FUserReportCodeslist = std::make_unique<TUserReportCodeslist>();
  FZoneReportCodeslist = std::make_unique<TZoneReportCodeslist>();
  FExtraRemoteData = std::make_unique<TExtraRemoteData>();
  FPGMEventList = std::make_unique<TWQ_PGMEventList>();
  FPGMActivationGroupList = std::make_unique<TWQ_PGMGroupList>();
  FPGMDeactivationGroupList = std::make_unique<TWQ_PGMGroupList>();
  for (size_t i = 0; i < kReportingFormats.size(); ++i)
    ReportingFormatList()->AddItem(static_cast<uint32_t>(i), kReportingFormats[i]);
  FDaylightSavingTimeScheduleList = std::make_unique<TDaylightSavingTimeScheduleList>();
  // The shared regions, then the one only these panels know.
  FDaylightSavingTimeScheduleList->AddKnownRegions();
  FDaylightSavingTimeScheduleList->AddItem(19, "New-Zealand 2007");
}

TWQ_RT_BasePanel::~TWQ_RT_BasePanel() = default;

void TWQ_RT_BasePanel::AfterCreateModelObjects() {
  THalvion_Panel::AfterCreateModelObjects();
  // Here rather than in the constructor, so that a model's own FillList runs.
  FillList(FPGMActivationGroupList.get());
  FillList(FPGMDeactivationGroupList.get());
}

// ---- Map primitives ------------------------------------------------------------------------------

TValuesArray TWQ_RT_BasePanel::ReadMapBytes(std::string_view Key, int32_t Bytes, int32_t Index) {
  TValuesArray values;
  ReadMapItem(*EEpromManager(), WQ1430MapTable(), Key, values, Index);
  if (values.size() < static_cast<size_t>(std::max(Bytes, 0))) values.resize(static_cast<size_t>(Bytes), 0);
  return values;
}

void TWQ_RT_BasePanel::WriteMapBytes(std::string_view Key, const TValuesArray& Buffer, int32_t Index) {
  WriteMapItem(*EEpromManager(), WQ1430MapTable(), Key, Buffer, Index, /*MissingWritesNothing=*/true);
}

// ---- Labels ---------------------------------------------------------------------------------------

TLabelCodec TWQ_RT_BasePanel::LabelCodec() const {
  TLabelCodec codec;
  codec.Map = &CharsetMap();
  codec.CodePage = CodePage();
  codec.UseMap = true;
  codec.Arabic = true;
  return codec;
}

void TWQ_RT_BasePanel::DecodeLabelBytes(const TValuesArray& Bytes, std::string& Lcd, std::string& Text,
                                        bool Keep255) const {
  TValuesArray raw;
  DecodeLabel(Bytes, LabelCodec(), Keep255, &raw);
  while (!raw.empty() && raw.back() <= 32) raw.pop_back();
  Lcd.assign(raw.begin(), raw.end());
  Text = raw.empty() ? std::string() : DecodeLabel(raw, LabelCodec(), Keep255);
}

TValuesArray TWQ_RT_BasePanel::EncodeLabelBytes(const std::string& Value) const {
  TValuesArray bytes(16, 32);
  EncodeLabel(Value, bytes, LabelCodec());
  return bytes;
}

// ---- Notifications and the stored record ---------------------------------------------------------

void TWQ_RT_BasePanel::DoUpdateFileEepromProgramming() {
  if (OnUpdateFileEepromProgramming) OnUpdateFileEepromProgramming(this);
}

void TWQ_RT_BasePanel::StoreFileImageRecord() {
  TEEpromManager& manager = *EEpromManager();
  if (manager.EEpromSize() > 0) {
    TDynArray image = manager.EEpromFile().Bytes();
    image.resize(static_cast<size_t>(manager.EEpromSize()), 0);
    DSMan()->SetRecord(kWQRTImageRecordType, 0, 0, image, TDataType::dtFile);
  }
  DoUpdateFileEepromProgramming();
}

void TWQ_RT_BasePanel::UpdateModuleInfoLabel(const std::string& SerialNo, const platform::Guid& ModuleGUID,
                                             const std::string& NewLabel) {
  if (!OnGetModuleInfo) return;
  TModuleInfo* info = nullptr;
  OnGetModuleInfo(this, SerialNo.substr(0, 255), ModuleGUID, info);
  if (info == nullptr || info->LabelName == NewLabel) return;
  info->LabelName = NewLabel;
  if (OnUpdateModuleInfo) OnUpdateModuleInfo(this);
}

// ---- Filling --------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::FillThePanel() {
  if (!FDefaultLoaded) {
    LoadImagesFromRecord(*this, kWQRTImageRecordType, kWQRTImageSize, FFileOnly);
    FDefaultLoaded = true;
  }
  FFileOnly = false;

  ReadHardwareSetup();
  FillFamilyGroups();
  FillHardwareInputGroup();
  FillZoneProgrammingGroup();
  FillZoneReportCodes();
  FillCustomZoneTemplates();
  FillRemoteControlGroup();
  FillUserGroup();
  FillUserReportCodes();
  FillSpecialReportCodes();
  FillPartitionGroup();
  FillSystemGroup();
  FillIPReportingGroup();
  FillPGMGroup();
  FillGSMGroup();
}

void TWQ_RT_BasePanel::ReloadEEpromFile() {
  TDynArray record;
  bool fromDefault = false;
  if (!RetrieveRecord(kWQRTImageRecordType, 0, 0, kWQRTImageSize, record, fromDefault, 0, false)) return;
  TDynArray device;
  if (DSMan()->GetRecord(kWQRTImageRecordType, 0, 0, device, kWQRTImageSize, 0, TDataType::dtDevice) >= 0) {
    for (int64_t a = kBusModuleBlockFirst; a <= kBusModuleBlockLast; ++a) {
      if (a < static_cast<int64_t>(record.size()) && a < static_cast<int64_t>(device.size()))
        record[static_cast<size_t>(a)] = device[static_cast<size_t>(a)];
    }
  }
  WriteImageFromStart(EEpromManager()->EEpromFile(), record);
}

}  // namespace panel
