// The WQ1550 panel's two wireless door bells (record type 3, records 1 and 2): transmitters
// enrolled like zones that only ring a chime.
#include <algorithm>

#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/wq_zones.h"

namespace panel {

namespace {

constexpr uint32_t kDoorBellRecordType = 3;
constexpr uint32_t kDoorBellLabelGroup = 1;
constexpr uint32_t kDoorBellSignalGroup = 2;
constexpr uint8_t kChimeByte = 5;

}  // namespace

// Door bell numbers start at 1, like the record numbers. The writers below take null to mean that
// there is no such door bell and then write nothing.
TWQ1550DoorBell* TWQ1550Panel::DoorBellAt(int32_t DoorBellNo) const {
  return WQ1550ItemAt<TWQ1550DoorBell>(FDoorBellList, DoorBellNo);
}

// ---- Readers ------------------------------------------------------------------------------------

void TWQ1550Panel::FillDoorBellGroup() {
  // The marks are reset last, because the fillers before that go through the same setters as an
  // edit. The list event can fire while the serials are filled, so its handler still sees the
  // chime numbers and signal strengths of the previous fill.
  FillDoorBellUsed();
  FillDoorBellLabels();
  FillDoorBellSerialNos();
  FillDoorBellChimeNos();
  FillDoorBellSignalStrengths();
  if (FDoorBellList) FDoorBellList->ResetChanged();
}

void TWQ1550Panel::FillDoorBellUsed() {
  // No record is read for this: each door bell in the list counts as used, even one without a
  // serial.
  ForEachWQ1550Item<TWQ1550DoorBell>(FDoorBellList, [](TWQ1550DoorBell& Bell) { Bell.SetUsed(true); });
}

void TWQ1550Panel::FillDoorBellLabels() {
  ForEachWQ1550Item<TWQ1550DoorBell>(FDoorBellList, [this](TWQ1550DoorBell& Bell) {
    std::u16string label = Bell.ZoneLabel();
    std::string lcd = Bell.LCDZoneLabel();
    if (!ReadLabelGroup(kDoorBellRecordType, Bell.ZoneNo(), kDoorBellLabelGroup, label, lcd)) return;
    Bell.SetZoneLabel(label);
    Bell.SetLCDZoneLabel(lcd);
  });
}

void TWQ1550Panel::FillDoorBellSerialNos() {
  // Collects the changes of all the bells, so a fill raises at most one event, and none when the
  // serials match.
  bool updated = false;
  ForEachWQ1550Item<TWQ1550DoorBell>(FDoorBellList, [&](TWQ1550DoorBell& Bell) {
    // A door bell whose group cannot be read loses its serial.
    std::string serial;
    // The three digits of the second byte come first when the serial is reversed: bytes 17 and 4
    // read as 004017.
    ReadSerialNo(kDoorBellRecordType, Bell.ZoneNo(), serial);
    if (Bell.ZoneSerialNo() == serial) return;
    Bell.SetZoneSerialNo(serial);
    updated = true;
  });
  if (updated && OnUpdateDoorBellList) OnUpdateDoorBellList(this);
}

void TWQ1550Panel::FillDoorBellChimeNos() {
  ForEachWQ1550Item<TWQ1550DoorBell>(FDoorBellList, [this](TWQ1550DoorBell& Bell) {
    uint8_t byte = 0;
    // A byte that cannot be read leaves the chime number as it was, unlike the serial.
    if (ReadRecordByte(kDoorBellRecordType, Bell.ZoneNo(), 0, kChimeByte, byte)) Bell.SetDoorBellChimeNo(byte);
  });
}

uint8_t TWQ1550Panel::GetDoorBellSignalStrength(int32_t Index) {
  uint8_t byte = 0;
  // Index is the record number, starting at 1. A failed read gives 0, the same as a stored 0.
  return ReadRecordByte(kDoorBellRecordType, static_cast<uint32_t>(Index), kDoorBellSignalGroup, 0, byte) ? byte : 0;
}

void TWQ1550Panel::FillDoorBellSignalStrengths() {
  ForEachWQ1550Item<TWQ1550DoorBell>(FDoorBellList, [this](TWQ1550DoorBell& Bell) {
    Bell.SetZoneRSSI(GetDoorBellSignalStrength(static_cast<int32_t>(Bell.ZoneNo())));
  });
  // Called after each fill, whether or not a strength changed.
  DoorBellsSignalStrengthChange();
}

// ---- Writers ------------------------------------------------------------------------------------

void TWQ1550Panel::SetDoorBellList(TWQ1550DoorBellList* Value) {
  if (!Value || !FDoorBellList) return;
  const int common = std::min(Value->Count(), FDoorBellList->Count());
  for (int i = 0; i < common; ++i) {
    auto* bell = dynamic_cast<TWQ1550DoorBell*>(Value->GetItem(i));
    if (bell && bell->Changed()) SetDoorBell(bell);
  }
}

void TWQ1550Panel::SetDoorBell(TWQ1550DoorBell* Value) {
  if (!Value || !Value->Changed()) return;
  const auto index = static_cast<int32_t>(Value->ZoneNo());
  // The order matters when the serial text does not convert: WriteSerialNo throws, the label is
  // already written and the chime number is not.
  SetDoorBellLabel(index, Value->ZoneLabel());
  SetDoorBellSerialNo(index, Value->ZoneSerialNo(), FIsReversed);
  SetDoorBellChimeNo(index, Value->DoorBellChimeNo());
}

void TWQ1550Panel::SetDoorBellLabel(int32_t DoorBellNo, const std::u16string& Value) {
  TWQ1550DoorBell* bell = DoorBellAt(DoorBellNo);
  if (!bell || bell->ZoneLabel() == Value) return;
  bell->SetZoneLabel(Value);
  const std::optional<std::string> lcd =
      WriteLabelGroup(kDoorBellRecordType, static_cast<uint32_t>(DoorBellNo), kDoorBellLabelGroup, Value, true);
  if (lcd && LanguageID() != kWQ1550ChineseLanguage) bell->SetLCDZoneLabel(*lcd);
}

void TWQ1550Panel::SetDoorBellSerialNo(int32_t Index, const std::string& SerialNo, bool Reversed) {
  TWQ1550DoorBell* bell = DoorBellAt(Index);
  if (!bell || bell->ZoneSerialNo() == SerialNo) return;
  // The bell takes its serial in the callback, not before the call, so a text that fails to
  // convert leaves both object and record as they were. A reversed 001002 is stored as bytes 2 and
  // 1.
  WriteSerialNo(kDoorBellRecordType, Index, SerialNo, Reversed, [&] {
    bell->SetZoneSerialNo(SerialNo);
  });
}

void TWQ1550Panel::SetDoorBellChimeNo(int32_t Index, int32_t Value) {
  TWQ1550DoorBell* bell = DoorBellAt(Index);
  if (!bell || bell->DoorBellChimeNo() == Value) return;
  bell->SetDoorBellChimeNo(Value);
  // The door bell keeps the whole number; the record only its low byte.
  const auto byte = static_cast<uint8_t>(Value & 0xFF);
  // The old byte is ignored, since the chime number fills the whole byte: 260 is stored as 4 and
  // reads back as 4.
  PatchRecordByte(kDoorBellRecordType, static_cast<uint32_t>(Index), 0, kChimeByte, [byte](uint8_t) { return byte; });
}

}  // namespace panel
