/*
 * Gives the panel family its shared groundwork: reaching image fields by name, turning label bytes
 * into text and back, storing the image, and filling the objects from it. FillThePanel loads the
 * image when none is marked loaded, then runs the group readers over it, while ReloadEEpromFile
 * rebuilds only the image. Readers and writers meet in the map primitives, which work on the image
 * EEpromManager supplies. Changes go back through StoreFileImageRecord, which open TStoreHold
 * scopes can postpone until StoreHeldImage is called.
 */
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
// Both ends belong to the block, so it spans 4027 - 3937 + 1 = 91 bytes.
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
  // The position in kReportingFormats becomes the item's code, so rfADEMCO_SLOW is 0 and
  // rfSIA_FSK_Level2 is 5. Reordering the array would change what a stored code means.
  for (size_t i = 0; i < kReportingFormats.size(); ++i)
    ReportingFormatList()->AddItem(static_cast<uint32_t>(i), kReportingFormats[i]);
  FDaylightSavingTimeScheduleList = std::make_unique<TDaylightSavingTimeScheduleList>();
  // The shared regions, then the one only these panels know.
  FDaylightSavingTimeScheduleList->AddKnownRegions();
  FDaylightSavingTimeScheduleList->AddItem(19, "New-Zealand 2007");
}

// Defined here rather than in the header because the unique_ptr members point to classes the
// header only forward-declares, and deleting them needs the complete types.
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
  // Only pads, never cuts: one byte read with Bytes 2 gives two bytes, the second 0. The clamp
  // keeps a negative Bytes from becoming a huge unsigned size.
  if (values.size() < static_cast<size_t>(std::max(Bytes, 0))) values.resize(static_cast<size_t>(Bytes), 0);
  return values;
}

uint8_t TWQ_RT_BasePanel::ReadMapByte(std::string_view Key, int32_t Index) {
  // Without the clear, a read that delivers nothing would return the byte left by the previous
  // field.
  FByteBuffer.clear();
  ReadMapItem(*EEpromManager(), WQ1430MapTable(), Key, FByteBuffer, Index);
  return FByteBuffer.empty() ? 0 : FByteBuffer[0];
}

// Every call returns the same buffer, so a caller comparing two fields must copy the first or use
// ReadMapBytes.
const TValuesArray& TWQ_RT_BasePanel::ReadMapView(std::string_view Key, int32_t Bytes, int32_t Index) {
  FByteBuffer.clear();
  ReadMapItem(*EEpromManager(), WQ1430MapTable(), Key, FByteBuffer, Index);
  if (FByteBuffer.size() < static_cast<size_t>(std::max(Bytes, 0))) FByteBuffer.resize(static_cast<size_t>(Bytes), 0);
  return FByteBuffer;
}

void TWQ_RT_BasePanel::WriteMapBytes(std::string_view Key, const TValuesArray& Buffer, int32_t Index) {
  WriteMapItem(*EEpromManager(), WQ1430MapTable(), Key, Buffer, Index, /*MissingWritesNothing=*/true);
}

// ---- Labels ---------------------------------------------------------------------------------------

TLabelCodec TWQ_RT_BasePanel::LabelCodec() const {
  TLabelCodec codec;
  // The codec borrows the map by address, so it is built anew for each use rather than kept.
  codec.Map = &CharsetMap();
  codec.CodePage = CodePage();
  codec.UseMap = true;
  codec.Arabic = true;
  return codec;
}

void TWQ_RT_BasePanel::DecodeLabelBytes(const TValuesArray& Bytes, std::string& Lcd, std::string& Text,
                                        bool Keep255) const {
  // What the LCD shows (control bytes, and 255 unless kept, as blanks) without the trailing
  // blanks; the text is made from that alone.
  Lcd.assign(Bytes.begin(), Bytes.end());
  for (char& c : Lcd) {
    // Compared as unsigned: where char is signed, codes from 128 up would be negative and pass as
    // control bytes.
    const auto b = static_cast<uint8_t>(c);
    if (b <= 32 || (b == 255 && !Keep255)) c = ' ';
  }
  while (!Lcd.empty() && static_cast<uint8_t>(Lcd.back()) <= 32) Lcd.pop_back();
  if (Lcd.empty()) {
    Text.clear();
    return;
  }
  const TLabelCodec codec = LabelCodec();
  if (codec.Arabic && codec.CodePage == 1256) {
    Text = DecodeLabel(std::span(reinterpret_cast<const uint8_t*>(Lcd.data()), Lcd.size()), codec, Keep255);
    return;
  }
  // Each LCD byte to the character whose place in the map holds it, through the map's
  // inverse (the first place holding the byte; place 0 or none gives a blank).
  const foundation::TCharsetMap& map = CharsetMap();
  // The inverse is rebuilt only when the map's contents differ from those last used. The valid
  // flag covers the first call, when the zero-filled FLcdInverseOf could equal a real map though
  // no inverse was built.
  if (!FLcdInverseValid || FLcdInverseOf != map) {
    FLcdInverse.fill(32);
    std::array<bool, 256> seen{};
    for (size_t place = 0; place < map.size(); ++place) {
      const uint8_t code = map[place];
      // The lowest place wins for a duplicated code: if places 65 and 200 both hold 65, byte 65
      // decodes to place 65.
      if (seen[code]) continue;
      seen[code] = true;
      FLcdInverse[code] = place == 0 ? 32 : static_cast<uint8_t>(place);
    }
    FLcdInverseOf = map;
    FLcdInverseValid = true;
  }
  foundation::AnsiString mapped(Lcd.size(), ' ');
  for (size_t i = 0; i < Lcd.size(); ++i) mapped[i] = static_cast<char>(FLcdInverse[static_cast<uint8_t>(Lcd[i])]);
  // The bytes are already code-page characters after the inverse, so mapping is switched off here;
  // otherwise they would be translated twice.
  Text = foundation::LcdBytesToText(mapped, map, codec.CodePage, /*UseMap=*/false);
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
  if (FStoresHeld > 0) {
    // Neither the record nor the event goes out while held; many requests collapse into this one
    // flag.
    FStorePending = true;
    return;
  }
  // Cleared before the event fires, so a store requested under a hold inside the handler stays
  // noted.
  FStorePending = false;
  TEEpromManager& manager = *EEpromManager();
  // With an EEPROM size of 0 nothing is stored, yet the event below still fires.
  if (manager.EEpromSize() > 0) {
    // The image, cut or padded with zeros to the EEPROM size, in a buffer kept for it.
    const TDSMemoryStream& file = manager.EEpromFile();
    const size_t size = static_cast<size_t>(manager.EEpromSize());
    // For a size of 8192 and a file of 8000 bytes, 8000 are copied and the last 192 become zeros.
    const size_t present = std::min(size, static_cast<size_t>(std::max<int64_t>(file.Size(), 0)));
    FStoreBuffer.assign(file.Memory(), file.Memory() + present);
    FStoreBuffer.resize(size, 0);
    DSMan()->SetRecord(kWQRTImageRecordType, 0, 0, FStoreBuffer, TDataType::dtFile);
  }
  DoUpdateFileEepromProgramming();
}

TWQ_RT_BasePanel::TStoreHold::TStoreHold(TWQ_RT_BasePanel& Panel) : panel_(Panel) { ++panel_.FStoresHeld; }

// Closing a hold stores nothing itself. The list writer must call StoreHeldImage after the scope
// ends, or the request waits for the next unheld store.
TWQ_RT_BasePanel::TStoreHold::~TStoreHold() { --panel_.FStoresHeld; }

void TWQ_RT_BasePanel::StoreHeldImage() {
  // Holds nest by count, so a call made inside an outer hold leaves the flag for the outermost
  // writer.
  if (FStoresHeld == 0 && FStorePending) StoreFileImageRecord();
}

void TWQ_RT_BasePanel::UpdateModuleInfoLabel(const std::string& SerialNo, const platform::Guid& ModuleGUID,
                                             const std::string& NewLabel) {
  if (!OnGetModuleInfo) return;
  TModuleInfo* info = nullptr;
  OnGetModuleInfo(this, SerialNo.substr(0, 255), ModuleGUID, info);
  // The handler answers through info, which stays null when it has no description. An equal label
  // ends here, so no update event is raised for it.
  if (info == nullptr || info->LabelName == NewLabel) return;
  info->LabelName = NewLabel;
  if (OnUpdateModuleInfo) OnUpdateModuleInfo(this);
}

// ---- Filling --------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::FillThePanel() {
  // Loading happens once; later calls refill the objects from the image in memory, keeping edits
  // made there. SetDefaultLoaded(false) forces a fresh load.
  if (!FDefaultLoaded) {
    LoadImagesFromRecord(*this, kWQRTImageRecordType, kWQRTImageSize, FFileOnly);
    FDefaultLoaded = true;
  }
  // FFileOnly serves one call only and is reset even when no load took place.
  FFileOnly = false;

  // Comes first so that SupportFB35 matches this image before the option groups are read.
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
  // Without a stored record the current file image stays untouched.
  if (!RetrieveRecord(kWQRTImageRecordType, 0, 0, kWQRTImageSize, record, fromDefault, 0, false)) return;
  TDynArray device;
  if (DSMan()->GetRecord(kWQRTImageRecordType, 0, 0, device, kWQRTImageSize, 0, TDataType::dtDevice) >= 0) {
    for (int64_t a = kBusModuleBlockFirst; a <= kBusModuleBlockLast; ++a) {
      // Checked against both sizes, so a short device copy replaces only the bytes it has and the
      // rest keep the record's values.
      if (a < static_cast<int64_t>(record.size()) && a < static_cast<int64_t>(device.size()))
        record[static_cast<size_t>(a)] = device[static_cast<size_t>(a)];
    }
  }
  // Only the image changes; the panel's objects keep their old values until the readers run again.
  WriteImageFromStart(EEpromManager()->EEpromFile(), record);
}

}  // namespace panel
