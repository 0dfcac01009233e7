// The WQ1550 panel's wireless keypads, repeaters and sirens (four of each): serial, label and
// signal strength in the device's own record, supervision as one bit of the kind's one-byte
// record, the keypads' HoldQ zones in record type 24 and the repeaters' relay flags for
// zones, keypads and PGMs in their group 0.
#include <algorithm>

#include "netmsg/persistent_stream.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/module_info.h"
#include "panel/modules/wq_modules.h"

namespace panel {

namespace {

// Loads and saves the wireless keypads, repeaters and sirens through shared helpers that take the
// device list, a record type and, where the kinds differ, pointers to the accessors. The Fill
// methods run down a list and store what the records hold; the Set methods find the panel's own
// device by its number, counted from 1, and write what differs from it. Each kind's Fill method
// clears the change marks of its list at the end. The list setters pass on only entries marked as
// changed. Signal strengths are read only, through one getter for each kind.
constexpr uint32_t kKeypadRecordType = 9;
constexpr uint32_t kKeypadSupervisionType = 10;
constexpr uint32_t kRepeaterRecordType = 11;
constexpr uint32_t kRepeaterSupervisionType = 12;
constexpr uint32_t kSirenRecordType = 13;
constexpr uint32_t kSirenSupervisionType = 14;
constexpr uint32_t kWirelessLabelGroup = 1;
constexpr uint32_t kHoldQZonesRecordType = 24;
constexpr uint32_t kHoldQZonesGroupLength = 4;
// The three strength bytes are offsets in group 0 of the device's own record and differ by kind.
constexpr uint8_t kKeypadStrengthByte = 2;
constexpr uint8_t kRepeaterStrengthByte = 13;
constexpr uint8_t kSirenStrengthByte = 3;
// Read as count and offset, these are eight bytes from offset 2, one byte at offset 10 and one at
// offset 11. They lie next to each other without overlap and have room for 64 zone, 8 keypad and 8
// PGM flags.
constexpr TSubGIDInfo kRepeaterZoneFlags = 0x0802;
constexpr TSubGIDInfo kRepeaterKeypadFlags = 0x010A;
constexpr TSubGIDInfo kRepeaterPGMFlags = 0x010B;

// The high byte of a sub-group is its length in bytes, so 0x0802 gives 8.
size_t SubGroupCount(TSubGIDInfo SubGroup) { return SubGroup >> 8; }

// Record numbers start at 1, so 0 is rejected before the subtraction could wrap round. The writers
// depend on the null for a missing list or a number past its end.
TWQWirelessModule* DeviceAt(TWQWirelessModuleList* List, uint32_t RecordNo) {
  if (!List || RecordNo < 1 || RecordNo > static_cast<uint32_t>(List->Count())) return nullptr;
  return List->GetItem(static_cast<int>(RecordNo - 1));
}

// The flags of one kind of a repeater, bit b of byte i the flag of index i * 8 + b.
TDynArray RepeaterFlags(const TWQWirelessRepeater& Repeater, uint32_t Count,
                        uint8_t (TWQWirelessRepeater::*Get)(int64_t) const) {
  // The size is rounded up to whole bytes: ten flags need two bytes, and index 9 lands in byte 1
  // as bit 1, value 0x02. Unused high bits of the last byte stay 0.
  TDynArray flags((Count + 7) / 8, 0);
  for (uint32_t index = 0; index < Count; ++index)
    if ((Repeater.*Get)(index)) flags[index / 8] |= static_cast<uint8_t>(1u << (index % 8));
  return flags;
}

// These small functions give the three kinds' differently named accessors one signature, so that
// the shared supervision code can take them as pointers. The casts are not checked at run time: a
// pair may only be used with a list that holds its own kind.
bool KeypadSupervision(const TWQWirelessModule& M) { return static_cast<const TWQWirelessKeypad&>(M).Supervision(); }
void SetKeypadSupervision(TWQWirelessModule& M, bool V) { static_cast<TWQWirelessKeypad&>(M).SetSupervision(V); }
bool RepeaterSupervision(const TWQWirelessModule& M) {
  return static_cast<const TWQWirelessRepeater&>(M).RepeaterSupervision();
}
void SetRepeaterSupervision(TWQWirelessModule& M, bool V) {
  static_cast<TWQWirelessRepeater&>(M).SetRepeaterSupervision(V);
}
bool SirenSupervision(const TWQWirelessModule& M) { return static_cast<const TWQWirelessSiren&>(M).SirenSupervision(); }
void SetSirenSupervision(TWQWirelessModule& M, bool V) { static_cast<TWQWirelessSiren&>(M).SetSirenSupervision(V); }

}  // namespace

// ---- Shared readers and writers -------------------------------------------------------------------

void TWQ1550Panel::ReadWirelessSerialNos(TWQWirelessModuleList* List, uint32_t RecordType) {
  // A device's record number is its list position plus one. Where the serial number cannot be
  // read, the device keeps its serial number, used flag and GUID, and the module handlers are not
  // called for it.
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i) {
    TWQWirelessModule* device = List->GetItem(i);
    std::string serial;
    if (!device || !ReadSerialNo(RecordType, static_cast<uint32_t>(i + 1), serial)) continue;
    device->SetSerialNo(serial);
    const bool used = serial != kWQ1550FreeSerial;
    // A free slot ends up with an all-zero GUID. For a used one the device's present GUID is the
    // starting value handed to GetGUIDFromSN.
    platform::Guid guid{};
    if (used) {
      guid = device->ModuleGUID();
      GetGUIDFromSN(serial, guid);
    }
    device->SetUsed(used);
    device->SetModuleGUID(guid);
    // Both handlers are optional. The first one may leave info null, and then there is nothing to
    // update and no notice is sent.
    if (!OnGetModuleInfo) continue;
    TModuleInfo* info = nullptr;
    OnGetModuleInfo(this, serial, guid, info);
    if (!info) continue;
    // The index counts from 1, which leaves 0 to mean a slot without a device.
    info->WirelessIndex = used ? static_cast<int16_t>(i + 1) : 0;
    if (OnUpdateModuleInfo) OnUpdateModuleInfo(this);
  }
}

// EmptyFirst is handed on to DecodeLabel: keypads pass true, repeaters and sirens false. The label
// variable starts out with the device's present label.
void TWQ1550Panel::ReadWirelessLabels(TWQWirelessModuleList* List, uint32_t RecordType, bool EmptyFirst) {
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i) {
    TWQWirelessModule* device = List->GetItem(i);
    TDynArray DA;
    if (!device || !ReadGroup(RecordType, static_cast<uint32_t>(i + 1), kWirelessLabelGroup, DA)) continue;
    std::u16string label = device->ModuleLabel();
    std::string lcd;
    DecodeLabel(DA, label, EmptyFirst, &lcd);
    device->SetModuleLabel(label);
    if (LanguageID() != kWQ1550ChineseLanguage) device->SetLCDModuleLabel(foundation::AnsiString(lcd));
    // The module info is addressed by the serial number and GUID the device holds at this moment,
    // so the order of this reader and ReadWirelessSerialNos decides which ones are used.
    UpdateModuleInfoLabel(device->SerialNo(), device->ModuleGUID(), device->ModuleLabel());
  }
}

void TWQ1550Panel::WriteWirelessSerialNo(TWQWirelessModuleList* List, uint32_t RecordType, uint32_t RecordNo,
                                         const std::string& SerialNo, bool Reversed) {
  TWQWirelessModule* device = DeviceAt(List, RecordNo);
  if (!device || device->SerialNo() == SerialNo) return;
  // The device's own serial number is set only through the callback, which leaves it to
  // WriteSerialNo whether and when the device takes the new number.
  WriteSerialNo(RecordType, static_cast<int32_t>(RecordNo), SerialNo, Reversed, [&] { device->SetSerialNo(SerialNo); });
}

void TWQ1550Panel::WriteWirelessLabel(TWQWirelessModuleList* List, uint32_t RecordType, uint32_t RecordNo,
                                      const std::u16string& Value) {
  TWQWirelessModule* device = DeviceAt(List, RecordNo);
  // An equal label is not written again. The device takes a new one before the record does, and
  // its LCD label then follows the text the write hands back, except in Chinese.
  if (!device || device->ModuleLabel() == Value) return;
  device->SetModuleLabel(Value);
  const std::optional<std::string> lcd = WriteLabelGroup(RecordType, RecordNo, kWirelessLabelGroup, Value, true);
  if (lcd && LanguageID() != kWQ1550ChineseLanguage) device->SetLCDModuleLabel(foundation::AnsiString(*lcd));
}

// One byte in record 1 serves the whole kind, bit 0 for the first device. A byte of 0x05 therefore
// supervises devices 1 and 3 and clears the others. The loop stops after eight devices because the
// byte has no more bits.
void TWQ1550Panel::ReadWirelessSupervisions(TWQWirelessModuleList* List, uint32_t RecordType, TSupervisionSet Set) {
  uint8_t byte = 0;
  if (!List || !ReadRecordByte(RecordType, 1, 0, 0, byte)) return;
  for (int i = 0; i < List->Count() && i < 8; ++i)
    if (TWQWirelessModule* device = List->GetItem(i)) Set(*device, (byte >> i) & 1);
}

void TWQ1550Panel::WriteWirelessSupervision(TWQWirelessModuleList* List, uint32_t RecordType, uint32_t RecordNo,
                                            bool Value, TSupervisionGet Get, TSupervisionSet Set) {
  TWQWirelessModule* device = DeviceAt(List, RecordNo);
  // A record number above 8 has no bit in the byte, and the shift below would produce an empty
  // mask after the cast.
  if (!device || RecordNo > 8 || Get(*device) == Value) return;
  Set(*device, Value);
  const auto bit = static_cast<uint8_t>(1u << (RecordNo - 1));
  // Only this device's bit changes and its neighbours keep theirs. Device 3 has the mask 0x04:
  // switching it on turns 0x01 into 0x05, and switching it off turns 0x05 back into 0x01.
  PatchRecordByte(RecordType, 1, 0, 0, [bit, Value](uint8_t Old) {
    return static_cast<uint8_t>(Value ? Old | bit : Old & ~bit);
  });
}

// ---- Keypads ------------------------------------------------------------------------------------

void TWQ1550Panel::FillWirelessKeypads() {
  // The marks are cleared last, after all the readers have stored their values; cleared earlier,
  // loading could pass for editing when a list is saved by its marks.
  FillWirelessKeypadLabels();
  FillWirelessKeypadSerialNos();
  FillWirelessKeypadHoldQZones();
  FillWirelessKeypadSupervisions();
  FillRFKeypadStrength();
  LoadKeypadGUIDs();
  if (FWirelessKeypadList) FWirelessKeypadList->ResetChanged();
}

void TWQ1550Panel::FillWirelessKeypadLabels() { ReadWirelessLabels(FWirelessKeypadList, kKeypadRecordType, true); }
void TWQ1550Panel::FillWirelessKeypadSerialNos() { ReadWirelessSerialNos(FWirelessKeypadList, kKeypadRecordType); }
void TWQ1550Panel::FillWirelessKeypadSupervisions() {
  ReadWirelessSupervisions(FWirelessKeypadList, kKeypadSupervisionType, &SetKeypadSupervision);
}

// Slot n of a keypad is byte n - 1 of the group. A keypad with more slots than the group has bytes
// keeps the old values in the rest.
void TWQ1550Panel::FillWirelessKeypadHoldQZones() {
  if (!FWirelessKeypadList) return;
  for (int i = 0; i < FWirelessKeypadList->Count(); ++i) {
    auto* keypad = dynamic_cast<TWQWirelessKeypad*>(FWirelessKeypadList->GetItem(i));
    TDynArray DA;
    // The record number is the keypad number plus one, so keypad 1 reads record 2.
    // SetWirelessKeypadHoldQZones uses the same shift, and the two have to change together.
    if (!keypad || !ReadGroup(kHoldQZonesRecordType, static_cast<uint32_t>(i + 2), 0, DA)) continue;
    const size_t slots = std::min<size_t>(keypad->NbrHoldQ(), DA.size());
    for (size_t n = 1; n <= slots; ++n) keypad->SetHoldQZones(static_cast<int64_t>(n), DA[n - 1]);
  }
}

void TWQ1550Panel::SetWirelessKeypadList(TWQWirelessModuleList* Value) {
  if (!Value) return;
  // Entries are matched to the panel's keypads by their module number further down, not by
  // position. One of another type becomes null in the cast and is ignored.
  for (int i = 0; i < Value->Count(); ++i)
    if (TWQWirelessModule* item = Value->GetItem(i); item && item->Changed())
      SetWirelessKeypad(dynamic_cast<TWQWirelessKeypad*>(item));
}

void TWQ1550Panel::SetWirelessKeypad(TWQWirelessKeypad* Value) {
  if (!Value || !Value->Changed()) return;
  // This number selects both the panel's keypad and its record, so a copy has to carry the number
  // of the keypad it was made from.
  const uint32_t no = Value->WQModuleID();
  SetWirelessKeypadSerialNo(no, Value->SerialNo(), FIsReversed);
  SetRFKeypadLabel(no, Value->ModuleLabel());
  SetWirelessKeypadSupervision(no, Value->Supervision());
  // The zones are gathered into a buffer as long as the given keypad's slot count; the setter then
  // cuts it to what the panel's keypad and the record can take.
  TDynArray zones(Value->NbrHoldQ(), 0);
  for (size_t n = 1; n <= zones.size(); ++n) zones[n - 1] = Value->GetHoldQZones(static_cast<int64_t>(n));
  SetWirelessKeypadHoldQZones(no, zones);
}

void TWQ1550Panel::SetRFKeypadLabel(uint32_t RecordNo, const std::u16string& Value) {
  WriteWirelessLabel(FWirelessKeypadList, kKeypadRecordType, RecordNo, Value);
}
void TWQ1550Panel::SetWirelessKeypadSerialNo(uint32_t RecordNo, const std::string& SerialNo, bool Reversed) {
  WriteWirelessSerialNo(FWirelessKeypadList, kKeypadRecordType, RecordNo, SerialNo, Reversed);
}
void TWQ1550Panel::SetWirelessKeypadSupervision(uint32_t RecordNo, bool Value) {
  WriteWirelessSupervision(FWirelessKeypadList, kKeypadSupervisionType, RecordNo, Value, &KeypadSupervision,
                           &SetKeypadSupervision);
}

void TWQ1550Panel::SetWirelessKeypadHoldQZones(uint32_t RecordNo, std::span<const uint8_t> Zones) {
  auto* keypad = dynamic_cast<TWQWirelessKeypad*>(DeviceAt(FWirelessKeypadList, RecordNo));
  if (!keypad) return;
  // Only the slots both the given zones and the keypad have, inside the 4-byte group.
  const size_t slots = std::min<size_t>({Zones.size(), keypad->NbrHoldQ(), kHoldQZonesGroupLength});
  // Each slot is compared and patched by itself. If keypad 1 goes from zones 3, 0, 0, 0 to 3, 5,
  // 0, 0, the only write is value 5 to byte 1 of record 2.
  for (size_t n = 1; n <= slots; ++n) {
    const uint8_t zone = Zones[n - 1];
    if (keypad->GetHoldQZones(static_cast<int64_t>(n)) == zone) continue;
    keypad->SetHoldQZones(static_cast<int64_t>(n), zone);
    PatchRecordByte(kHoldQZonesRecordType, RecordNo + 1, 0, static_cast<uint8_t>(n - 1),
                    [zone](uint8_t) { return zone; });
  }
}

// A failed read gives 0, which a caller cannot tell from a stored strength of 0.
uint8_t TWQ1550Panel::GetWirelessKeypadSignalStrength(uint32_t RecordNo) {
  uint8_t byte = 0;
  return ReadRecordByte(kKeypadRecordType, RecordNo, 0, kKeypadStrengthByte, byte) ? byte : 0;
}

// ---- Repeaters ----------------------------------------------------------------------------------

void TWQ1550Panel::FillWirelessRepeaters() {
  // Serial numbers come before the labels, because ReadWirelessLabels passes the device's serial
  // number and GUID on to the module info.
  FillWirelessRepeaterSerialNos();
  FillWirelessRepeaterSupervisions();
  FillRFRepeaterStrength();
  FillWirelessRepeaterLabels();
  FillRepeaterKeypadMessages();
  FillRepeaterZoneMessages();
  FillRepeaterPGMMessages();
  LoadRepeaterGUIDs();
  if (FWirelessRepeaterList) FWirelessRepeaterList->ResetChanged();
}

void TWQ1550Panel::FillWirelessRepeaterLabels() {
  ReadWirelessLabels(FWirelessRepeaterList, kRepeaterRecordType, false);
}
void TWQ1550Panel::FillWirelessRepeaterSerialNos() {
  ReadWirelessSerialNos(FWirelessRepeaterList, kRepeaterRecordType);
}
void TWQ1550Panel::FillWirelessRepeaterSupervisions() {
  ReadWirelessSupervisions(FWirelessRepeaterList, kRepeaterSupervisionType, &SetRepeaterSupervision);
}

// One loop reads the zone, keypad and PGM flags; the member pointers supply the number of flags
// and the setter. Flag indexes start at 0, so index 10 is bit 2 of byte 1. The loop ends at the
// repeater's count or at the last byte read, whichever comes first.
void TWQ1550Panel::ReadRepeaterMessages(TSubGIDInfo SubGroup, uint32_t (TWQWirelessRepeater::*Count)() const,
                                        void (TWQWirelessRepeater::*Set)(int64_t, uint8_t)) {
  if (!FWirelessRepeaterList) return;
  for (int r = 0; r < FWirelessRepeaterList->Count(); ++r) {
    auto* repeater = dynamic_cast<TWQWirelessRepeater*>(FWirelessRepeaterList->GetItem(r));
    TDynArray DA, values;
    if (!repeater || !ReadSubGroup(kRepeaterRecordType, static_cast<uint32_t>(r + 1), 0, SubGroup, DA, values))
      continue;
    const uint32_t count = (repeater->*Count)();
    for (uint32_t index = 0; index < count && index / 8 < values.size(); ++index)
      (repeater->*Set)(index, (values[index / 8] >> (index % 8)) & 1);
  }
}

void TWQ1550Panel::FillRepeaterKeypadMessages() {
  ReadRepeaterMessages(kRepeaterKeypadFlags, &TWQWirelessRepeater::NbrKeypad,
                       &TWQWirelessRepeater::SetWirelessKeypadMessage);
}
void TWQ1550Panel::FillRepeaterZoneMessages() {
  ReadRepeaterMessages(kRepeaterZoneFlags, &TWQWirelessRepeater::NbrZones, &TWQWirelessRepeater::SetWirelessZoneMessage);
}
void TWQ1550Panel::FillRepeaterPGMMessages() {
  ReadRepeaterMessages(kRepeaterPGMFlags, &TWQWirelessRepeater::NbrPGM, &TWQWirelessRepeater::SetWirelessPGMMessage);
}

// Brings the panel's repeater and its record in line with the given flags. The flags use the
// layout RepeaterFlags builds. Bytes of the sub-group that Flags does not reach keep the values
// just read.
void TWQ1550Panel::WriteRepeaterMessages(uint32_t RecordNo, std::span<const uint8_t> Flags, TSubGIDInfo SubGroup,
                                         uint32_t (TWQWirelessRepeater::*Count)() const,
                                         uint8_t (TWQWirelessRepeater::*Get)(int64_t) const,
                                         void (TWQWirelessRepeater::*Set)(int64_t, uint8_t)) {
  auto* repeater = dynamic_cast<TWQWirelessRepeater*>(DeviceAt(FWirelessRepeaterList, RecordNo));
  TDynArray DA, values;
  if (!repeater || !ReadSubGroup(kRepeaterRecordType, RecordNo, 0, SubGroup, DA, values)) return;
  const uint32_t count = (repeater->*Count)();
  bool differed = false;
  // Only the bytes inside the sub-group are rebuilt.
  const size_t bytes = std::min(Flags.size(), SubGroupCount(SubGroup));
  for (size_t i = 0; i < bytes; ++i) {
    uint8_t rebuilt = 0;
    for (uint32_t b = 0; b < 8; ++b) {
      const uint32_t index = static_cast<uint32_t>(i) * 8 + b;
      // Bits at or past the repeater's count are not taken from Flags and stay 0 in the rebuilt
      // byte.
      if (index >= count) break;
      const uint8_t flag = (Flags[i] >> b) & 1;
      if (flag) rebuilt |= static_cast<uint8_t>(1u << b);
      // The getter's result is compared with 0 or 1, so the comparison expects flags stored in
      // that form, as both setters' callers here store them.
      if ((repeater->*Get)(index) != flag) {
        (repeater->*Set)(index, flag);
        differed = true;
      }
    }
    values[i] = rebuilt;
  }
  // The whole sub-group goes out in one write, and only if at least one flag of the repeater
  // changed.
  if (differed) SetRecordEx(kRepeaterRecordType, RecordNo, 0, SubGroup, DA, values);
}

void TWQ1550Panel::SetRepeaterKeypadMessages(uint32_t RecordNo, std::span<const uint8_t> Flags) {
  WriteRepeaterMessages(RecordNo, Flags, kRepeaterKeypadFlags, &TWQWirelessRepeater::NbrKeypad,
                        &TWQWirelessRepeater::GetWirelessKeypadMessage, &TWQWirelessRepeater::SetWirelessKeypadMessage);
}
void TWQ1550Panel::SetRepeaterZoneMessages(uint32_t RecordNo, std::span<const uint8_t> Flags) {
  WriteRepeaterMessages(RecordNo, Flags, kRepeaterZoneFlags, &TWQWirelessRepeater::NbrZones,
                        &TWQWirelessRepeater::GetWirelessZoneMessage, &TWQWirelessRepeater::SetWirelessZoneMessage);
}
void TWQ1550Panel::SetRepeaterPGMMessages(uint32_t RecordNo, std::span<const uint8_t> Flags) {
  WriteRepeaterMessages(RecordNo, Flags, kRepeaterPGMFlags, &TWQWirelessRepeater::NbrPGM,
                        &TWQWirelessRepeater::GetWirelessPGMMessage, &TWQWirelessRepeater::SetWirelessPGMMessage);
}

void TWQ1550Panel::SetWirelessRepeaterList(TWQWirelessModuleList* Value) {
  if (!Value) return;
  // As with the keypads, the module number of an entry and not its position selects the repeater
  // to write.
  for (int i = 0; i < Value->Count(); ++i)
    if (TWQWirelessModule* item = Value->GetItem(i); item && item->Changed())
      SetWirelessRepeater(dynamic_cast<TWQWirelessRepeater*>(item));
}

void TWQ1550Panel::SetWirelessRepeater(TWQWirelessRepeater* Value) {
  // Only the WQ1550's own repeater class is accepted; any other repeater, and null, ends here
  // without a write.
  auto* repeater = dynamic_cast<TWQ1550WirelessRepeater*>(Value);
  if (!repeater || !repeater->Changed()) return;
  const uint32_t no = repeater->WQModuleID();
  SetWirelessRepeaterSerialNo(no, repeater->SerialNo(), FIsReversed);
  SetRFRepeaterLabel(no, repeater->ModuleLabel());
  SetWirelessRepeaterSupervision(no, repeater->RepeaterSupervision());
  // The keypad flags have a single byte in the record, so a repeater that counts more than eight
  // keypads has none of them written.
  if (repeater->NbrKeypad() <= 8)
    SetRepeaterKeypadMessages(
        no, RepeaterFlags(*repeater, repeater->NbrKeypad(), &TWQWirelessRepeater::GetWirelessKeypadMessage));
  // There is no such test here: zone flags beyond the eight bytes of the sub-group are cut off in
  // WriteRepeaterMessages.
  SetRepeaterZoneMessages(no,
                          RepeaterFlags(*repeater, repeater->NbrZones(), &TWQWirelessRepeater::GetWirelessZoneMessage));
  SetRepeaterPGMMessages(no, RepeaterFlags(*repeater, repeater->NbrPGM(), &TWQWirelessRepeater::GetWirelessPGMMessage));
}

void TWQ1550Panel::SetRFRepeaterLabel(uint32_t RecordNo, const std::u16string& Value) {
  WriteWirelessLabel(FWirelessRepeaterList, kRepeaterRecordType, RecordNo, Value);
}
void TWQ1550Panel::SetWirelessRepeaterSerialNo(uint32_t RecordNo, const std::string& SerialNo, bool Reversed) {
  WriteWirelessSerialNo(FWirelessRepeaterList, kRepeaterRecordType, RecordNo, SerialNo, Reversed);
}
void TWQ1550Panel::SetWirelessRepeaterSupervision(uint32_t RecordNo, bool Value) {
  WriteWirelessSupervision(FWirelessRepeaterList, kRepeaterSupervisionType, RecordNo, Value, &RepeaterSupervision,
                           &SetRepeaterSupervision);
}

// Offset 13 lies behind the three flag sub-groups, which end at offset 11. An unreadable record
// gives 0.
uint8_t TWQ1550Panel::GetWirelessRepeaterSignalStrength(uint32_t RecordNo) {
  uint8_t byte = 0;
  return ReadRecordByte(kRepeaterRecordType, RecordNo, 0, kRepeaterStrengthByte, byte) ? byte : 0;
}

// ---- Sirens -------------------------------------------------------------------------------------

void TWQ1550Panel::FillWirelessSirens() {
  // The same pattern as for the other two kinds, with the marks cleared once everything has been
  // stored.
  FillWirelessSirenLabels();
  FillWirelessSirenSerialNos();
  FillWirelessSirenSupervisions();
  FillRFSirenStrength();
  LoadSirenGUIDs();
  if (FWirelessSirenList) FWirelessSirenList->ResetChanged();
}

void TWQ1550Panel::FillWirelessSirenLabels() { ReadWirelessLabels(FWirelessSirenList, kSirenRecordType, false); }
void TWQ1550Panel::FillWirelessSirenSerialNos() { ReadWirelessSerialNos(FWirelessSirenList, kSirenRecordType); }
void TWQ1550Panel::FillWirelessSirenSupervisions() {
  ReadWirelessSupervisions(FWirelessSirenList, kSirenSupervisionType, &SetSirenSupervision);
}

void TWQ1550Panel::SetWirelessSirenList(TWQWirelessModuleList* Value) {
  // Unlike the keypad and repeater list setters, this one also needs the panel's own list, since
  // its count limits the loop.
  if (!Value || !FWirelessSirenList) return;
  // Only the positions both lists have.
  const int common = std::min(Value->Count(), FWirelessSirenList->Count());
  for (int i = 0; i < common; ++i)
    if (TWQWirelessModule* item = Value->GetItem(i); item && item->Changed())
      SetWirelessSiren(dynamic_cast<TWQWirelessSiren*>(item));
}

void TWQ1550Panel::SetWirelessSiren(TWQWirelessSiren* Value) {
  if (!Value || !Value->Changed()) return;
  // The three setters each look up the panel's siren by this number and write only what differs,
  // so saving an unchanged property costs no record write.
  const uint32_t no = Value->WQModuleID();
  SetRFSirenLabel(no, Value->ModuleLabel());
  SetWirelessSirenSerialNo(no, Value->SerialNo(), FIsReversed);
  SetWirelessSirenSupervision(no, Value->SirenSupervision());
}

void TWQ1550Panel::SetRFSirenLabel(uint32_t RecordNo, const std::u16string& Value) {
  WriteWirelessLabel(FWirelessSirenList, kSirenRecordType, RecordNo, Value);
}
void TWQ1550Panel::SetWirelessSirenSerialNo(uint32_t RecordNo, const std::string& SerialNo, bool Reversed) {
  WriteWirelessSerialNo(FWirelessSirenList, kSirenRecordType, RecordNo, SerialNo, Reversed);
}
void TWQ1550Panel::SetWirelessSirenSupervision(uint32_t RecordNo, bool Value) {
  WriteWirelessSupervision(FWirelessSirenList, kSirenSupervisionType, RecordNo, Value, &SirenSupervision,
                           &SetSirenSupervision);
}

uint8_t TWQ1550Panel::GetWirelessSirenSignalStrength(uint32_t RecordNo) {
  // The second byte of the two from offset 2, only from a whole four-byte group.
  TDynArray DA;
  // The whole group is read so that its length can be checked; a shorter one gives 0, like a
  // failed read.
  if (!ReadGroup(kSirenRecordType, RecordNo, 0, DA) || DA.size() < 4) return 0;
  return DA[kSirenStrengthByte];
}

// ---- Signal strengths -----------------------------------------------------------------------------

namespace {

// Every device of a list takes the strength its kind's getter reads for its number.
void RefreshStrengths(TWQ1550Panel& Panel, TWQWirelessModuleList* List, uint8_t (TWQ1550Panel::*Get)(uint32_t)) {
  // The record to read comes from the device's No and not from its place in the list. Because the
  // getters return 0 on a failed read, a device whose record cannot be read is set to 0 and does
  // not keep an older strength.
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i)
    if (TWQWirelessModule* device = List->GetItem(i)) device->SetWirelessSignalStrength((Panel.*Get)(device->No));
}

}  // namespace

// The member pointer is what ties each list to its kind's getter, so list and getter have to be
// changed as a pair.
void TWQ1550Panel::FillRFKeypadStrength() {
  RefreshStrengths(*this, FWirelessKeypadList, &TWQ1550Panel::GetWirelessKeypadSignalStrength);
}
void TWQ1550Panel::FillRFRepeaterStrength() {
  RefreshStrengths(*this, FWirelessRepeaterList, &TWQ1550Panel::GetWirelessRepeaterSignalStrength);
}
void TWQ1550Panel::FillRFSirenStrength() {
  RefreshStrengths(*this, FWirelessSirenList, &TWQ1550Panel::GetWirelessSirenSignalStrength);
}

void TWQ1550Panel::FillRFSignalStrength() {
  FillRFKeypadStrength();
  FillRFRepeaterStrength();
  FillRFSirenStrength();
  // The handler is called once, after all three lists are up to date, and only while the panel
  // reports a change. The kind it is given is rf_Keypad.
  if (Changed() && OnUpdateSignalStrength) OnUpdateSignalStrength(this, rf_Keypad);
}

}  // namespace panel
