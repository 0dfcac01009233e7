// The camera PIR settings: TCameraSettings, TCameraSettingsList and the custom panel's
// readers and writers of them, and their copies to and from camera modules.
#include "panel/families/wqrt/wq_rt_custom_panel.h"

#include "panel/items/item_list_stream.h"
#include "panel/items/item_lists.h"
#include "panel/items/module_inputs.h"
#include "panel/modules/module_interfaces.h"

#include <charconv>
#include <optional>

namespace panel {

// Keeps one record of motion-sensor settings per camera and moves those values between the panel's
// byte maps, the records and camera modules. Reading fills the records from the maps, and a camera
// module then receives its values from the record whose number equals its bus address. Changes
// travel the other way: module to record, then record to maps. Records are found by camera number,
// but map entries are addressed by the record's position in the list, counted from 1.
NX_DEFINE_CLASS(TCameraSettings, NX_PROP_AS("CameraNo", FCameraNo), NX_PROP_AS("DisplayIndication", FDisplayIndication),
                NX_PROP_AS("SensityLevel", FSensityLevel), NX_PROP_AS("SecurityLevel", FSecurityLevel))
NX_DEFINE_CLASS(TCameraSettingsList)

namespace {

// The camera number a module's bus address names; none for a text that is no number.
std::optional<int64_t> CameraNumber(const std::string& BusAddr) {
  // The whole text must be a decimal number. "12" gives 12, while "12a" stops at the letter,
  // leaves at short of end and gives none, as does an empty text or one too large for 64 bits.
  // "-3" does parse, and FindCamera turns it away.
  int64_t value = 0;
  const char* end = BusAddr.data() + BusAddr.size();
  const auto [at, error] = std::from_chars(BusAddr.data(), end, value);
  if (error != std::errc() || at != end || BusAddr.empty()) return std::nullopt;
  return value;
}

}  // namespace

// ---- TCameraSettings ---------------------------------------------------------------------------------

void TCameraSettings::Assign(const netmsg::TPersistent& Source) {
  foundation::THalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TCameraSettings*>(&Source);
  // The cast gives null for a source of another class, so such a source gets no further than the
  // base Assign.
  if (!source || source == this) return;
  FCameraNo = source->FCameraNo;
  FDisplayIndication = source->FDisplayIndication;
  FSensityLevel = source->FSensityLevel;
  FSecurityLevel = source->FSecurityLevel;
}

// ---- TCameraSettingsList -----------------------------------------------------------------------------

TCameraSettingsList::TCameraSettingsList() { SetClassRef(&TCameraSettings::StaticClassInfo()); }

uint32_t TCameraSettingsList::FillList(uint32_t ItemCount) {
  Clear();
  if (ItemCount == 0) return 0;
  for (uint32_t i = 0; i <= ItemCount; ++i) {
    auto settings = std::make_unique<TCameraSettings>();
    // Count() is read before the Add below, so numbering starts at 1 and follows list order: the
    // first record gets 1, the second 2.
    settings->SetCameraNo(static_cast<uint32_t>(Count()) + 1);
    Add(std::move(settings));
  }
  return static_cast<uint32_t>(Count());
}

// Returns a pointer to the list's own record, so changes made through it change the list. If two
// records share a number, the earlier one wins.
TCameraSettings* TCameraSettingsList::FindCamera(int64_t CameraNo) const {
  if (CameraNo < 0) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (TCameraSettings* settings = GetItem(i); settings && settings->CameraNo() == CameraNo) return settings;
  return nullptr;
}

// A null source leaves the list as it was. The item-by-item assignment runs just for another
// camera settings list, after the base copy.
void TCameraSettingsList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TCameraSettingsList*>(Source))
    AssignEachItemFrom(*this, *Source, "TCameraSettingsList.CopyList count");
}

void TCameraSettingsList::SyncList(const foundation::THalvionObjectList* Source) {
  SyncChangedItems(*this, Source, TCameraSettings::StaticClassInfo());
}

void TCameraSettingsList::SaveToStream(foundation::TStream& Stream) const { SaveItemList(*this, Stream); }

void TCameraSettingsList::LoadFromStream(foundation::TStream& Stream) {
  LoadItemList(*this, Stream, TCameraSettings::StaticClassInfo());
}

// ---- The panel's camera settings ---------------------------------------------------------------------

void TWQ_RT_CustomPanel::FillCameraSettings() {
  // The map index n starts at 1 and the list index at 0, so record 0 is read from map entry 1. A
  // null item is skipped without shifting the entries of those after it.
  for (int32_t n = 1; n <= FCameraSettingsList->Count(); ++n) {
    TCameraSettings* settings = FCameraSettingsList->GetItem(n - 1);
    if (!settings) continue;
    settings->SetDisplayIndication(ReadMapByte("Map_Camera_Display_Indication", n));
    settings->SetSensityLevel(ReadMapByte("Map_Camera_Sensity_Level", n));
    settings->SetSecurityLevel(ReadMapByte("Map_Camera_Security_Level", n));
  }
}

// Writes the first record with this number to the maps, at its list position: if camera 7 is the
// second record, entry 2 is written. An unknown number writes nothing.
void TWQ_RT_CustomPanel::SetCameraSettings(int32_t CameraNo) {
  for (int32_t n = 1; n <= FCameraSettingsList->Count(); ++n) {
    const TCameraSettings* settings = FCameraSettingsList->GetItem(n - 1);
    // The cast would turn -1 into 4294967295, so negative numbers are ruled out by a test of their
    // own.
    if (!settings || settings->CameraNo() != static_cast<uint32_t>(CameraNo) || CameraNo < 0) continue;
    WriteMapBytes("Map_Camera_Display_Indication", TValuesArray{settings->DisplayIndication()}, n);
    WriteMapBytes("Map_Camera_Sensity_Level", TValuesArray{settings->SensityLevel()}, n);
    WriteMapBytes("Map_Camera_Security_Level", TValuesArray{settings->SecurityLevel()}, n);
    return;
  }
}

// Copies into the panel's own list rather than taking over Value, and leaves the maps unwritten;
// that takes a SetCameraSettings call per camera.
void TWQ_RT_CustomPanel::SetCameraSettingsList(TCameraSettingsList* Value) {
  if (Value) FCameraSettingsList->CopyList(Value);
}

// Record to module. A sender that is no camera, an address that is no number, or a number without
// a record leaves the module untouched.
void TWQ_RT_CustomPanel::FillCameraPIRSettings(TPanelModule* Sender) {
  auto* camera = dynamic_cast<ICameraPIRModule*>(Sender);
  if (!camera) return;
  const std::optional<int64_t> number = CameraNumber(camera->BusAddr());
  const TCameraSettings* settings = number ? FCameraSettingsList->FindCamera(*number) : nullptr;
  if (!settings) return;
  camera->SetPIRLedON(settings->DisplayIndication() != 0);
  camera->SetPIRSensitivity(settings->SensityLevel());
  camera->SetPIRSecurityLevel(settings->SecurityLevel());
}

void TWQ_RT_CustomPanel::UpdateCameraPIRSettings(TPanelModule* Sender) {
  auto* camera = dynamic_cast<ICameraPIRModule*>(Sender);
  if (!camera) return;
  const std::optional<int64_t> number = CameraNumber(camera->BusAddr());
  TCameraSettings* settings = number ? FCameraSettingsList->FindCamera(*number) : nullptr;
  if (!settings) return;
  // The flag is stored as 1 or 0, so a map value of 5, which FillCameraPIRSettings shows as on,
  // comes back as 1.
  settings->SetDisplayIndication(camera->PIRLedON() ? 1 : 0);
  settings->SetSensityLevel(camera->PIRSensitivity());
  settings->SetSecurityLevel(camera->PIRSecurityLevel());
  // SetCameraSettings finds the record again by number and writes what it holds, so the three
  // setters above must run first.
  SetCameraSettings(static_cast<int32_t>(settings->CameraNo()));
}

}  // namespace panel
