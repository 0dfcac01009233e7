// The wireless keypads, repeaters and sirens of the WQ/RT panels that have them (the custom
// panels and the RT44): labels, serial numbers, supervision bits, the keypads' HoldQ zones,
// the repeaters' relay flags, signal strengths, devices added without the panel, their GUIDs
// in the data stream and the site's device objects; the wireless outputs' serials and
// voltage outputs.
#include "panel/families/wqrt/wq_rt_base_panel.h"
#include "panel/families/wqrt/wqrt_casts.h"

#include "foundation/integer_list.h"
#include "netmsg/persistent_stream.h"
#include "panel/items/wq_pgms.h"
#include "panel/items/wq_zones.h"
#include "panel/module_info.h"
#include "panel/modules/module_interfaces.h"
#include "panel/modules/wq_modules.h"
#include "panel/modules/wq_rt_zone_expanders.h"

#include <algorithm>
#include <array>

namespace panel {

namespace {

// Six zeros mark a slot without a device. The module serial of an output uses eight zeros for the
// same purpose, so the two texts can't be exchanged in comparisons.
constexpr const char* kEmptySerial = "000000";
// The voltage-output byte holds outputs 1-8; outputs 1-3 read back.
constexpr int32_t kVoltageOutputBits = 8;
constexpr int32_t kVoltageOutputsRead = 3;
constexpr const char* kKeypadOptions = "Map_WQ1430_v120_RFKeypadOptions";
// One byte shared by two kinds: bits 0-1 are the supervision of repeaters 1-2 and bits 2-7 that of
// sirens 1-6.
constexpr const char* kExtendedOptions = "Map_WQ1430_v120_ExtendedModuleOptions";
// Keypads 1-4 keep their HoldQ zones in the first field, keypads 5-8 in the second.
constexpr int32_t kFirstHoldQKeypads = 4;
// Bytes one keypad has in either field; a keypad that reports more HoldQ zones has only its first
// four read and written.
constexpr size_t kHoldQBytes = 4;

// The relay flag bytes of a repeater's Count flags, flag i bit i mod 8 of byte i div 8.
TValuesArray RepeaterFlagBytes(const TWQWirelessRepeater& Repeater, uint32_t Count,
                               uint8_t (TWQWirelessRepeater::*Get)(int64_t) const) {
  // Whole bytes only: 32 flags give 4 bytes. The size test in the loop keeps a count that is no
  // multiple of 8 from writing past the end.
  TValuesArray bytes(Count / 8, 0);
  for (uint32_t i = 0; i < Count && i / 8 < bytes.size(); ++i)
    if ((Repeater.*Get)(i)) bytes[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
  return bytes;
}

// The three tests go by the object's real class, so derived classes match too and a null pointer
// gives false.
bool IsKeypad(const TPanelModule* M) { return dynamic_cast<const TWQWirelessKeypad*>(M) != nullptr; }
bool IsRepeater(const TPanelModule* M) { return dynamic_cast<const TWQWirelessRepeater*>(M) != nullptr; }
bool IsSiren(const TPanelModule* M) { return dynamic_cast<const TWQWirelessSiren*>(M) != nullptr; }

// A live value differs when it is negative or not the value held.
bool Differs(int64_t Value, int64_t Held) { return Value < 0 || Value != Held; }

}  // namespace

// One kind of wireless device: its list, class, fields and record group.
struct TWQ_RT_BasePanel::TDeviceKind {
  // A pointer to the member, not to a list: the descriptor is shared by all panels, and ListOf
  // resolves it for the panel at hand.
  TWQWirelessModuleList* TWQ_RT_BasePanel::*List;
  bool (*Is)(const TPanelModule*);
  std::string_view LabelKey;
  std::string_view SerialKey;
  std::string_view SignalKey;
  // Passed to the label decoder, and only for panels that do not use plain wireless records.
  // Keypads are the one kind that sets it.
  bool Keep255;
  uint32_t Group;
  // Compared with the low byte of a product id; the high byte is the wireless family.
  uint8_t Product;
  // Lets UpdateWirelessPanelModule call the right writer without knowing the kind.
  void (TWQ_RT_BasePanel::*Write)(TWQWirelessModule*);
};

// The descriptor is a local static, built once on the first call and the same for every panel, so
// it must hold nothing that belongs to one panel.
const TWQ_RT_BasePanel::TDeviceKind& TWQ_RT_BasePanel::KeypadKind() {
  static const TDeviceKind kind{&TWQ_RT_BasePanel::FWirelessKeypadList,
                                IsKeypad,
                                "Map_WQ1430_WKLabel",
                                "Map_WQ1430_v120_RFKeypadSerialNumber",
                                "Map_WQ1430_v120_RFSignalStrengthWK",
                                true,
                                kWQRTWirelessKeypadGroup,
                                kWQRTWirelessKeypad,
                                &TWQ_RT_BasePanel::SetWirelessKeypad};
  return kind;
}

const TWQ_RT_BasePanel::TDeviceKind& TWQ_RT_BasePanel::RepeaterKind() {
  static const TDeviceKind kind{&TWQ_RT_BasePanel::FWirelessRepeaterList,
                                IsRepeater,
                                "Map_WQ1430_WRLabel",
                                "Map_WQ1430_v120_RFRepeaterSerialNumber",
                                "Map_WQ1430_v120_RFSignalStrengthWR",
                                false,
                                kWQRTWirelessRepeaterGroup,
                                kWQRTWirelessRepeater,
                                &TWQ_RT_BasePanel::SetWirelessRepeater};
  return kind;
}

// The siren serial and signal keys lack the v120 part that the other kinds' keys have, so a key
// can't be derived from the kind; each is spelled out.
const TWQ_RT_BasePanel::TDeviceKind& TWQ_RT_BasePanel::SirenKind() {
  static const TDeviceKind kind{&TWQ_RT_BasePanel::FWirelessSirenList,
                                IsSiren,
                                "Map_WQ1430_WSLabel",
                                "Map_WQ1430_WSirenSeialNo",
                                "Map_WQ1430_RFSignalStrengthWS",
                                false,
                                kWQRTWirelessSirenGroup,
                                kWQRTWirelessSiren,
                                &TWQ_RT_BasePanel::SetWirelessSiren};
  return kind;
}

// Null when the panel has no list for the kind, which is why the shared loops test the list in
// their condition.
TWQWirelessModuleList* TWQ_RT_BasePanel::ListOf(const TDeviceKind& Kind) const { return this->*Kind.List; }

// Index counts from 1 as the map items do, while the list counts from 0. An index of 0, one past
// the count or a missing list gives null, and the setters rely on that to ignore devices the panel
// lacks.
TWQWirelessModule* TWQ_RT_BasePanel::Device(const TDeviceKind& Kind, int32_t Index) const {
  TWQWirelessModuleList* list = ListOf(Kind);
  if (!list || Index < 1 || Index > list->Count()) return nullptr;
  return list->GetItem(Index - 1);
}

// ---- Readers shared by the three kinds ---------------------------------------------------------------

void TWQ_RT_BasePanel::FillDeviceLabels(const TDeviceKind& Kind) {
  // Items go by list position: the device at position 0 takes item 1.
  TWQWirelessModuleList* list = ListOf(Kind);
  for (int32_t p = 1; list && p <= list->Count(); ++p) {
    TWQWirelessModule* device = list->GetItem(p - 1);
    if (!device) continue;
    // Emptied before the read, so if reading or decoding throws, no old label is left behind.
    device->SetModuleLabel(u"");
    std::string lcd;
    std::string text;
    // One record yields two texts, the characters for the keypad display and the readable label;
    // the display text is kept only where the records are not plain.
    DecodeLabelBytes(ReadMapView(Kind.LabelKey, 16, p), lcd, text, Kind.Keep255 && !FPlainWirelessRecords);
    if (!FPlainWirelessRecords) device->SetLCDModuleLabel(foundation::AnsiString(lcd));
    device->SetModuleLabel(netmsg::Utf8ToWide(text));
    // Uses the serial and GUID the device holds at this moment. The repeater group has read its
    // serials by then; the keypad and siren groups read theirs afterwards.
    UpdateModuleInfoLabel(device->SerialNo(), device->ModuleGUID(), text);
  }
}

void TWQ_RT_BasePanel::FillDeviceSerialNos(const TDeviceKind& Kind) {
  TWQWirelessModuleList* list = ListOf(Kind);
  for (int32_t p = 1; list && p <= list->Count(); ++p) {
    TWQWirelessModule* device = list->GetItem(p - 1);
    if (!device) continue;
    platform::Guid guid{};
    const TValuesArray& b = ReadMapView(Kind.SerialKey, 2, p);
    // The two bytes are handed over in reverse: stored bytes 0x34, 0x12 reach SerialNoText as
    // 0x12, 0x34.
    const std::string serial = SerialNoText(b[1], b[0]);
    device->SetSerialNo(serial);
    // Whether a slot is in use is not stored separately; it follows from the serial alone.
    const bool used = serial != kEmptySerial;
    // An unused slot skips this and keeps the zeroed guid, so the assignment below also wipes the
    // GUID of a device that has since been removed.
    if (used) GetGUIDFromSN(serial, guid);
    device->SetUsed(used);
    device->SetModuleGUID(guid);
    // The device itself is complete here; the rest only keeps the site's module info in step, and
    // that needs a handler.
    if (FPlainWirelessRecords || !OnGetModuleInfo) continue;
    TModuleInfo* info = nullptr;
    OnGetModuleInfo(this, serial, guid, info);
    if (!info) continue;
    // The position counted from 1, so that 0 is free to mean that the module has no slot.
    info->WirelessIndex = used ? static_cast<int16_t>(p) : 0;
    if (OnUpdateModuleInfo) OnUpdateModuleInfo(this);
  }
}

// Reads the item named by each device's module id rather than by its place in the list, unlike the
// label and serial readers above.
void TWQ_RT_BasePanel::FillDeviceSignalStrengths(const TDeviceKind& Kind) {
  TWQWirelessModuleList* list = ListOf(Kind);
  for (int32_t p = 0; list && p < list->Count(); ++p)
    if (TWQWirelessModule* device = list->GetItem(p))
      device->SetWirelessSignalStrength(
          ReadMapByte(Kind.SignalKey, static_cast<int32_t>(device->WQModuleID())));
}

// ---- Writers shared by the three kinds ---------------------------------------------------------------

void TWQ_RT_BasePanel::WriteDeviceSerialNo(const TDeviceKind& Kind, int32_t Index, const std::string& Serial) {
  TWQWirelessModule* device = Device(Kind, Index);
  // The comparison is with the panel's own device, so an edit has to arrive in a separate object.
  // Were the caller's device the panel's own, the serial would equal itself and the map would not
  // be written.
  if (!device || device->SerialNo() == Serial) return;
  device->SetSerialNo(Serial);
  WriteMapBytes(Kind.SerialKey, SerialNoBytes(Serial, true), Index);
}

void TWQ_RT_BasePanel::WriteDeviceLabel(const TDeviceKind& Kind, int32_t Index, const std::string& Label) {
  TWQWirelessModule* device = Device(Kind, Index);
  // Compared as UTF-8 because the held label is wide; an equal label costs no map write.
  if (!device || netmsg::WideToUtf8(device->ModuleLabel()) == Label) return;
  device->SetModuleLabel(netmsg::Utf8ToWide(Label));
  const TValuesArray bytes = EncodeLabelBytes(Label);
  // The display label takes the encoded bytes, not the given text, so it matches what goes into
  // the map.
  if (!FPlainWirelessRecords) device->SetLCDModuleLabel(foundation::AnsiString(std::string(bytes.begin(), bytes.end())));
  WriteMapBytes(Kind.LabelKey, bytes, Index);
}

// Passes on only devices that are marked changed and really are of this kind; an object of another
// class in the list is skipped. Count is capped by the length of Value, so a generous count does
// no harm.
void TWQ_RT_BasePanel::SetDeviceList(const TDeviceKind& Kind, TWQWirelessModuleList* Value, int32_t Count,
                                       void (TWQ_RT_BasePanel::*Write)(TWQWirelessModule*)) {
  if (!Value) return;
  for (int32_t i = 0; i < std::min(Count, Value->Count()); ++i) {
    TWQWirelessModule* device = Value->GetItem(i);
    if (device && device->Changed() && Kind.Is(device)) (this->*Write)(device);
  }
}

// Takes the first unused slot and fills the object only; the map bytes are not touched. The result
// is false when every slot is in use or the panel has no such list. It does not look for a device
// that already has the serial.
bool TWQ_RT_BasePanel::AddOfflineDevice(const TDeviceKind& Kind, const std::string& SerialNo,
                                          const platform::Guid& ModuleGUID) {
  TWQWirelessModuleList* list = ListOf(Kind);
  for (int32_t i = 0; list && i < list->Count(); ++i) {
    TWQWirelessModule* device = list->GetItem(i);
    if (!device || device->Used()) continue;
    device->SetUsed(true);
    device->SetSerialNo(SerialNo);
    device->SetModuleGUID(ModuleGUID);
    return true;
  }
  return false;
}

// ---- Keypads ----------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::FillWirelessKeypadGroup() {
  FillWirelessKeypadLabels();
  FillWirelessKeypadSerialNos();
  FillWirelessKeypadHoldQZones();
  FillWirelessKeypadSupervision();
  FillWirelessKeypadSignalStrength();
  // Comes last because the readers go through the same setters as edits do. Devices still marked
  // changed would be taken for edits by SetWirelessKeypadList.
  FWirelessKeypadList->ResetChanged();
}

void TWQ_RT_BasePanel::FillWirelessKeypadLabels() { FillDeviceLabels(KeypadKind()); }
void TWQ_RT_BasePanel::FillWirelessKeypadSerialNos() { FillDeviceSerialNos(KeypadKind()); }
void TWQ_RT_BasePanel::FillWirelessKeypadSignalStrength() { FillDeviceSignalStrengths(KeypadKind()); }
void TWQ_RT_BasePanel::SetWirelessKeypadSerialNo(int32_t Index, const std::string& Serial) {
  WriteDeviceSerialNo(KeypadKind(), Index, Serial);
}
void TWQ_RT_BasePanel::SetRFKeypadLabel(int32_t Index, const std::string& Label) {
  WriteDeviceLabel(KeypadKind(), Index, Label);
}

uint8_t TWQ_RT_BasePanel::GetWirelessKeypadSignalStrength(int32_t Index) {
  // The device lookup serves as a range check, so an index outside the list gives 0 without a map
  // read.
  return Device(KeypadKind(), Index) ? ReadMapByte(KeypadKind().SignalKey, Index) : 0;
}

void TWQ_RT_BasePanel::FillWirelessKeypadSupervision() {
  // Every keypad's bit lives in the one byte of the first item.
  const uint8_t b = ReadMapByte(kKeypadOptions, 1);
  // The byte has eight bits, so a ninth keypad would have none to read.
  for (int32_t p = 1; p <= std::min(FWirelessKeypadList->Count(), 8); ++p)
    if (auto* keypad = dynamic_cast<TWQWirelessKeypad*>(FWirelessKeypadList->GetItem(p - 1)))
      keypad->SetSupervision(OptionBit(b, p - 1));
}

void TWQ_RT_BasePanel::SetWirelessKeypadSupervision(int32_t Index, bool Value) {
  auto* keypad = dynamic_cast<TWQWirelessKeypad*>(Device(KeypadKind(), Index));
  if (!keypad || keypad->Supervision() == Value) return;
  keypad->SetSupervision(Value);
  // The object takes the value for any valid index, but only keypads 1-8 have a bit in the map.
  if (Index <= 8) PatchOptionBit(kKeypadOptions, Index - 1, Value);
}

// Returns the field and sets Item to the place within it. Keypad 3 is item 3 of the first field;
// keypad 6 is item 2 of the second, as 6 - 4 = 2.
std::string_view TWQ_RT_BasePanel::HoldQKey(int32_t Index, int32_t& Item) {
  if (Index <= kFirstHoldQKeypads) {
    Item = Index;
    return "Map_WQ1430_v120_VJ2HoldQZones";
  }
  Item = Index - kFirstHoldQKeypads;
  return "Map_WQ1430_v210_WK5HoldQZones";
}

void TWQ_RT_BasePanel::FillWirelessKeypadHoldQZones() {
  for (int32_t p = 1; p <= FWirelessKeypadList->Count(); ++p) {
    auto* keypad = dynamic_cast<TWQWirelessKeypad*>(FWirelessKeypadList->GetItem(p - 1));
    if (!keypad) continue;
    int32_t item = 0;
    const std::string_view key = HoldQKey(p, item);
    const TValuesArray zones = ReadMapBytes(key, static_cast<int32_t>(kHoldQBytes), item);
    // The smaller of the keypad's own zone count and the bytes read, so neither side is overrun.
    const size_t count = std::min<size_t>(keypad->NbrHoldQ(), zones.size());
    for (size_t i = 1; i <= count; ++i) keypad->SetHoldQZones(static_cast<int64_t>(i), zones[i - 1]);
  }
}

void TWQ_RT_BasePanel::SetWirelessKeypadHoldQZones(int32_t Index, std::span<const uint8_t> Zones) {
  auto* keypad = dynamic_cast<TWQWirelessKeypad*>(Device(KeypadKind(), Index));
  if (!keypad) return;
  int32_t item = 0;
  const std::string_view key = HoldQKey(Index, item);
  // The current bytes are read first so that entries not given in Zones go back unchanged.
  TValuesArray buffer = ReadMapBytes(key, static_cast<int32_t>(kHoldQBytes), item);
  const size_t count = std::min({static_cast<size_t>(keypad->NbrHoldQ()), Zones.size(), buffer.size()});
  for (size_t i = 1; i <= count; ++i) {
    if (keypad->GetHoldQZones(static_cast<int64_t>(i)) == Zones[i - 1]) continue;
    keypad->SetHoldQZones(static_cast<int64_t>(i), Zones[i - 1]);
    buffer[i - 1] = Zones[i - 1];
    // Runs once for each entry that differs. With two changes the first write carries one of them
    // and the second carries both.
    WriteMapBytes(key, buffer, item);
  }
}

void TWQ_RT_BasePanel::SetWirelessKeypadList(TWQWirelessModuleList* Value) {
  // The null test is needed here because Value->Count() is evaluated before SetDeviceList makes
  // its own test.
  if (Value) SetDeviceList(KeypadKind(), Value, Value->Count(), &TWQ_RT_BasePanel::SetWirelessKeypad);
}

void TWQ_RT_BasePanel::SetWirelessKeypad(TWQWirelessModule* Value) {
  auto* keypad = dynamic_cast<TWQWirelessKeypad*>(Value);
  // The changed mark is tested again because UpdateWirelessPanelModule calls this writer directly,
  // without going through the list.
  if (!keypad || !keypad->Changed()) return;
  // The module id picks the slot to write, so it must be right before the call; the position in
  // the caller's list plays no part.
  const auto n = static_cast<int32_t>(keypad->WQModuleID());
  SetWirelessKeypadSerialNo(n, keypad->SerialNo());
  SetRFKeypadLabel(n, netmsg::WideToUtf8(keypad->ModuleLabel()));
  SetWirelessKeypadSupervision(n, keypad->Supervision());
  std::array<uint8_t, kHoldQBytes> zones{};
  const size_t count = std::min<size_t>(keypad->NbrHoldQ(), zones.size());
  for (size_t i = 1; i <= count; ++i) zones[i - 1] = keypad->GetHoldQZones(static_cast<int64_t>(i));
  // The span ends at count, so the unused zero tail of the array is not written over stored zones.
  SetWirelessKeypadHoldQZones(n, std::span<const uint8_t>(zones.data(), count));
}

bool TWQ_RT_BasePanel::AddOfflineWirelessKeypad(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  return AddOfflineDevice(KeypadKind(), SerialNo, ModuleGUID);
}

// ---- Repeaters --------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::FillWirelessRepeaterGroup() {
  // Serials are read before the labels, so the module info update in the label reader already has
  // this reading's serial and GUID.
  FillWirelessRepeaterSerialNos();
  FillWirelessRepeaterSupervision();
  FillWirelessRepeaterSignalStrength();
  FillWirelessRepeaterLabels();
  FillRepeaterKeypadMessages();
  FillRepeaterZoneMessages();
  FillRepeaterPGMMessages();
  FWirelessRepeaterList->ResetChanged();
}

void TWQ_RT_BasePanel::FillWirelessRepeaterLabels() { FillDeviceLabels(RepeaterKind()); }
void TWQ_RT_BasePanel::FillWirelessRepeaterSerialNos() { FillDeviceSerialNos(RepeaterKind()); }
void TWQ_RT_BasePanel::FillWirelessRepeaterSignalStrength() { FillDeviceSignalStrengths(RepeaterKind()); }
void TWQ_RT_BasePanel::SetWirelessRepeaterSerialNo(int32_t Index, const std::string& Serial) {
  WriteDeviceSerialNo(RepeaterKind(), Index, Serial);
}
void TWQ_RT_BasePanel::SetRFRepeaterLabel(int32_t Index, const std::string& Label) {
  WriteDeviceLabel(RepeaterKind(), Index, Label);
}

uint8_t TWQ_RT_BasePanel::GetWirelessRepeaterSignalStrength(int32_t Index) {
  return Device(RepeaterKind(), Index) ? ReadMapByte(RepeaterKind().SignalKey, Index) : 0;
}

void TWQ_RT_BasePanel::FillWirelessRepeaterSupervision() {
  const uint8_t b = ReadMapByte(kExtendedOptions, 1);
  for (int32_t p = 1; p <= std::min(FWirelessRepeaterList->Count(), 2); ++p)
    if (auto* repeater = dynamic_cast<TWQWirelessRepeater*>(FWirelessRepeaterList->GetItem(p - 1)))
      repeater->SetRepeaterSupervision(OptionBit(b, p - 1));
}

void TWQ_RT_BasePanel::SetWirelessRepeaterSupervision(int32_t Index, bool Value) {
  auto* repeater = dynamic_cast<TWQWirelessRepeater*>(Device(RepeaterKind(), Index));
  if (!repeater || repeater->RepeaterSupervision() == Value) return;
  repeater->SetRepeaterSupervision(Value);
  // The limit also protects the sirens: index 3 would patch bit 2, which is the supervision of
  // siren 1.
  if (Index <= 2) PatchOptionBit(kExtendedOptions, Index - 1, Value);
}

// Sets the flags on the panel's repeater and writes the whole field, without comparing it with
// what is held. Pointers to members let one body serve keypad, zone and output flags.
void TWQ_RT_BasePanel::WriteRepeaterFlags(std::string_view Key, int32_t Index, std::span<const uint8_t> Bytes,
                                            void (TWQWirelessRepeater::*Set)(int64_t, uint8_t), uint32_t Flags) {
  auto* repeater = dynamic_cast<TWQWirelessRepeater*>(Device(RepeaterKind(), Index));
  if (!repeater) return;
  // Starts at zero and is sized by Flags, so surplus bytes from the caller are dropped and missing
  // ones are written as zero.
  TValuesArray buffer(Flags / 8, 0);
  for (size_t i = 0; i < std::min(buffer.size(), Bytes.size()); ++i)
    for (int b = 0; b < 8; ++b) {
      // Bit b of byte i is flag 8 * i + b, counted from 0: byte 1, bit 3 is flag 11.
      const bool on = OptionBit(Bytes[i], b);
      (repeater->*Set)(static_cast<int64_t>(8 * i + static_cast<size_t>(b)), on ? 1 : 0);
      if (on) buffer[i] |= static_cast<uint8_t>(1u << b);
    }
  WriteMapBytes(Key, buffer, Index);
}

// The reverse of WriteRepeaterFlags with the same bit order. The repeater's own count fixes how
// many bytes are read.
void TWQ_RT_BasePanel::FillRepeaterFlags(std::string_view Key, uint32_t (TWQWirelessRepeater::*Count)() const,
                                           void (TWQWirelessRepeater::*Set)(int64_t, uint8_t)) {
  for (int32_t r = 1; r <= FWirelessRepeaterList->Count(); ++r) {
    auto* repeater = dynamic_cast<TWQWirelessRepeater*>(FWirelessRepeaterList->GetItem(r - 1));
    if (!repeater) continue;
    const uint32_t flags = (repeater->*Count)();
    const TValuesArray bytes = ReadMapBytes(Key, static_cast<int32_t>(flags / 8), r);
    for (uint32_t i = 0; i < flags && i / 8 < bytes.size(); ++i)
      (repeater->*Set)(i, OptionBit(bytes[i / 8], static_cast<int>(i % 8)) ? 1 : 0);
  }
}

void TWQ_RT_BasePanel::SetRepeaterKeypadMessages(int32_t Index, std::span<const uint8_t> Bytes) {
  // Looked up here only to learn how many keypad flags the panel's own repeater has;
  // WriteRepeaterFlags finds it again by index.
  auto* repeater = dynamic_cast<TWQWirelessRepeater*>(Device(RepeaterKind(), Index));
  if (repeater)
    WriteRepeaterFlags("Map_WQ1430_v120_RepeaterRFKeypadMess", Index, Bytes,
                       &TWQWirelessRepeater::SetWirelessKeypadMessage, repeater->NbrKeypad());
}

void TWQ_RT_BasePanel::SetRepeaterZoneMessages(int32_t Index, std::span<const uint8_t> Bytes) {
  auto* repeater = dynamic_cast<TWQWirelessRepeater*>(Device(RepeaterKind(), Index));
  if (repeater)
    WriteRepeaterFlags("Map_WQ1430_v120_RepeaterRFZoneMess", Index, Bytes,
                       &TWQWirelessRepeater::SetWirelessZoneMessage, repeater->NbrZones());
}

void TWQ_RT_BasePanel::SetRepeaterPGMMessages(int32_t Index, std::span<const uint8_t> Bytes) {
  auto* repeater = dynamic_cast<TWQWirelessRepeater*>(Device(RepeaterKind(), Index));
  if (repeater)
    WriteRepeaterFlags("Map_WQ1430_v120_RepeaterRFPGMMess", Index, Bytes,
                       &TWQWirelessRepeater::SetWirelessPGMMessage, repeater->NbrPGM());
}

void TWQ_RT_BasePanel::FillRepeaterKeypadMessages() {
  FillRepeaterFlags("Map_WQ1430_v120_RepeaterRFKeypadMess", &TWQWirelessRepeater::NbrKeypad,
                    &TWQWirelessRepeater::SetWirelessKeypadMessage);
}

void TWQ_RT_BasePanel::FillRepeaterZoneMessages() {
  FillRepeaterFlags("Map_WQ1430_v120_RepeaterRFZoneMess", &TWQWirelessRepeater::NbrZones,
                    &TWQWirelessRepeater::SetWirelessZoneMessage);
}

void TWQ_RT_BasePanel::FillRepeaterPGMMessages() {
  FillRepeaterFlags("Map_WQ1430_v120_RepeaterRFPGMMess", &TWQWirelessRepeater::NbrPGM,
                    &TWQWirelessRepeater::SetWirelessPGMMessage);
}

void TWQ_RT_BasePanel::SetWirelessRepeaterList(TWQWirelessModuleList* Value) {
  if (Value) SetDeviceList(RepeaterKind(), Value, Value->Count(), &TWQ_RT_BasePanel::SetWirelessRepeater);
}

void TWQ_RT_BasePanel::SetWirelessRepeater(TWQWirelessModule* Value) {
  auto* repeater = dynamic_cast<TWQWirelessRepeater*>(Value);
  if (!repeater || !repeater->Changed()) return;
  const auto n = static_cast<int32_t>(repeater->WQModuleID());
  SetWirelessRepeaterSerialNo(n, repeater->SerialNo());
  SetWirelessRepeaterSupervision(n, repeater->RepeaterSupervision());
  SetRFRepeaterLabel(n, netmsg::WideToUtf8(repeater->ModuleLabel()));
  // Keypad flags are written only for a repeater with fewer than 16, so with 8 keypads one byte is
  // sent. At 16 or more the stored flags are left as they are.
  if (repeater->NbrKeypad() < 16)
    SetRepeaterKeypadMessages(
        n, RepeaterFlagBytes(*repeater, repeater->NbrKeypad(), &TWQWirelessRepeater::GetWirelessKeypadMessage));
  SetRepeaterZoneMessages(
      n, RepeaterFlagBytes(*repeater, repeater->NbrZones(), &TWQWirelessRepeater::GetWirelessZoneMessage));
  SetRepeaterPGMMessages(n,
                         RepeaterFlagBytes(*repeater, repeater->NbrPGM(), &TWQWirelessRepeater::GetWirelessPGMMessage));
}

bool TWQ_RT_BasePanel::AddOfflineWirelessRepeater(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  return AddOfflineDevice(RepeaterKind(), SerialNo, ModuleGUID);
}

// ---- Sirens -----------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::FillWirelessSirenGroup() {
  FillWirelessSirenLabels();
  FillWirelessSirenSerialNos();
  FillWirelessSirenSupervision();
  FillWirelessSirenSignalStrength();
  FWirelessSirenList->ResetChanged();
}

void TWQ_RT_BasePanel::FillWirelessSirenLabels() { FillDeviceLabels(SirenKind()); }
void TWQ_RT_BasePanel::FillWirelessSirenSerialNos() { FillDeviceSerialNos(SirenKind()); }
void TWQ_RT_BasePanel::FillWirelessSirenSignalStrength() { FillDeviceSignalStrengths(SirenKind()); }
void TWQ_RT_BasePanel::SetWirelessSirenSerialNo(int32_t Index, const std::string& Serial) {
  WriteDeviceSerialNo(SirenKind(), Index, Serial);
}
void TWQ_RT_BasePanel::SetRFSirenLabel(int32_t Index, const std::string& Label) {
  WriteDeviceLabel(SirenKind(), Index, Label);
}

uint8_t TWQ_RT_BasePanel::GetWirelessSirenSignalStrength(int32_t Index) {
  return Device(SirenKind(), Index) ? ReadMapByte(SirenKind().SignalKey, Index) : 0;
}

// Siren s is bit s+1 of the extended module options byte, next to the two repeater bits,
// for reading and writing alike.
void TWQ_RT_BasePanel::FillWirelessSirenSupervision() {
  const uint8_t b = ReadMapByte(kExtendedOptions, 1);
  // Six is what remains of the byte after the two repeater bits: siren 1 reads bit 2 and siren 6
  // reads bit 7.
  for (int32_t s = 1; s <= std::min(FWirelessSirenList->Count(), 6); ++s)
    if (auto* siren = dynamic_cast<TWQWirelessSiren*>(FWirelessSirenList->GetItem(s - 1)))
      siren->SetSirenSupervision(OptionBit(b, s + 1));
}

void TWQ_RT_BasePanel::SetWirelessSirenSupervision(int32_t Index, bool Value) {
  auto* siren = dynamic_cast<TWQWirelessSiren*>(Device(SirenKind(), Index));
  if (!siren || siren->SirenSupervision() == Value) return;
  siren->SetSirenSupervision(Value);
  // The patch leaves the other seven bits alone; siren 2 changes only bit 3, mask 0x08.
  if (Index <= 6) PatchOptionBit(kExtendedOptions, Index + 1, Value);
}

void TWQ_RT_BasePanel::SetWirelessSirenList(TWQWirelessModuleList* Value) {
  // Bounded by the panel's own siren count, while the keypad and repeater versions pass the count
  // of Value and leave surplus devices to be refused by the index check in Device.
  SetDeviceList(SirenKind(), Value, FWirelessSirenList->Count(), &TWQ_RT_BasePanel::SetWirelessSiren);
}

void TWQ_RT_BasePanel::SetWirelessSiren(TWQWirelessModule* Value) {
  auto* siren = dynamic_cast<TWQWirelessSiren*>(Value);
  if (!siren || !siren->Changed()) return;
  const auto n = static_cast<int32_t>(siren->WQModuleID());
  SetRFSirenLabel(n, netmsg::WideToUtf8(siren->ModuleLabel()));
  SetWirelessSirenSerialNo(n, siren->SerialNo());
  SetWirelessSirenSupervision(n, siren->SirenSupervision());
}

bool TWQ_RT_BasePanel::AddOfflineWirelessSiren(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  return AddOfflineDevice(SirenKind(), SerialNo, ModuleGUID);
}

// ---- Devices the panel does not know yet, GUIDs, site objects ----------------------------------------

bool TWQ_RT_BasePanel::AddOfflineWirelessModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                                                uint16_t ProductID) {
  bool added = false;
  // Only the low byte picks the kind; the family byte is not looked at here, although
  // GetAvailableWirelessCount does test it.
  switch (ProductID & 0xFF) {
    case kWQRTWirelessKeypad: added = AddOfflineWirelessKeypad(ModuleSerialNo, ModuleGUID); break;
    case kWQRTWirelessRepeater: added = AddOfflineWirelessRepeater(ModuleSerialNo, ModuleGUID); break;
    case kWQRTWirelessSiren: added = AddOfflineWirelessSiren(ModuleSerialNo, ModuleGUID); break;
    default: break;
  }
  // Runs whether or not a device was added, so the stored lists match the panel's in either case.
  SaveWirelessModuleGuids();
  return added;
}

// Tells a full panel from a wrong product: 0 means that the kind exists but has no free slot, -1
// that the id is not one of these wireless devices.
int32_t TWQ_RT_BasePanel::GetAvailableWirelessCount(uint16_t ModuleID) {
  if ((ModuleID >> 8) != kWQRTWirelessFamily) return -1;
  for (const TDeviceKind* kind : {&KeypadKind(), &RepeaterKind(), &SirenKind()}) {
    if ((ModuleID & 0xFF) != kind->Product) continue;
    TWQWirelessModuleList* list = ListOf(*kind);
    int32_t free = 0;
    for (int32_t i = 0; list && i < list->Count(); ++i)
      if (list->GetItem(i) && !list->GetItem(i)->Used()) ++free;
    return free;
  }
  return -1;
}

// Frees the first slot with this GUID, searching keypads, repeaters and sirens in that order. Only
// the object changes: neither the map nor the stored GUID record is written here.
bool TWQ_RT_BasePanel::ClearWirelessModule(const platform::Guid& ModuleGUID) {
  for (const TDeviceKind* kind : {&KeypadKind(), &RepeaterKind(), &SirenKind()}) {
    TWQWirelessModuleList* list = ListOf(*kind);
    for (int32_t i = 0; list && i < list->Count(); ++i) {
      TWQWirelessModule* device = list->GetItem(i);
      if (!device || device->ModuleGUID() != ModuleGUID) continue;
      device->SetModuleGUID(platform::Guid{});
      device->SetSerialNo(kEmptySerial);
      device->SetUsed(false);
      return true;
    }
  }
  return false;
}

void TWQ_RT_BasePanel::SaveWirelessModuleGuids() {
  // The three lists share one record and are kept apart by their group, so loading has to use the
  // same record and group numbers.
  for (const TDeviceKind* kind : {&KeypadKind(), &RepeaterKind(), &SirenKind()})
    if (TWQWirelessModuleList* list = ListOf(*kind)) SaveListToRecord(kWQRTWirelessRecord, 1, *list, kind->Group);
}

void TWQ_RT_BasePanel::LoadWirelessModuleGuids() {
  for (const TDeviceKind* kind : {&KeypadKind(), &RepeaterKind(), &SirenKind()}) {
    TWQWirelessModuleList* list = ListOf(*kind);
    if (!list) continue;
    // A scratch list for each kind; only GUIDs are taken from it, so stored labels or serials
    // cannot replace those read from the panel.
    TWQWirelessModuleList stored;
    // The GUIDs of the devices read before a reader's error are taken too.
    const auto take = [&] {
      for (int32_t i = 0; i < stored.Count(); ++i) {
        TWQWirelessModule* item = stored.GetItem(i);
        if (!item || !kind->Is(item)) continue;
        // Matched by module id, not by place in the stored list. Widening to 64 bits before the
        // subtraction makes an id of 0 give -1, which the next line refuses.
        const auto position = static_cast<int64_t>(item->WQModuleID()) - 1;
        if (position < 0 || position >= list->Count()) continue;
        if (TWQWirelessModule* own = list->GetItem(static_cast<int>(position)))
          own->SetModuleStrGUID(item->ModuleStrGUID());
      }
    };
    try {
      LoadListFromRecord(kWQRTWirelessRecord, 1, stored, kind->Group);
    } catch (...) {
      take();
      // The error goes on to the caller, so the kinds that follow are not loaded.
      throw;
    }
    take();
  }
}

// True means that Sender is a wireless keypad, repeater or siren, not that a match was found. A
// match needs both serial and GUID to be equal.
bool TWQ_RT_BasePanel::FillWirelessPanelModule(TPanelModule* Sender) {
  for (const TDeviceKind* kind : {&KeypadKind(), &RepeaterKind(), &SirenKind()}) {
    if (!Sender || !kind->Is(Sender)) continue;
    TWQWirelessModuleList* list = ListOf(*kind);
    for (int32_t i = 0; list && i < list->Count(); ++i) {
      TWQWirelessModule* device = list->GetItem(i);
      if (!device || device->SerialNo() != Sender->SerialNo() || device->ModuleGUID() != Sender->ModuleGUID())
        continue;
      // Assign overwrites Sender, so its family type is saved first and put back unless the panel
      // uses plain records.
      const std::u16string family = Sender->FamilyType();
      Sender->Assign(*device);
      if (!FPlainWirelessRecords) Sender->SetFamilyType(family);
      return true;
    }
    // An unknown device is entered in a free slot and Sender is left as it came. The result is
    // ignored, so a full list also returns true.
    AddOfflineDevice(*kind, Sender->SerialNo(), Sender->ModuleGUID());
    return true;
  }
  return false;
}

bool TWQ_RT_BasePanel::UpdateWirelessPanelModule(TPanelModule* Sender) {
  for (const TDeviceKind* kind : {&KeypadKind(), &RepeaterKind(), &SirenKind()}) {
    if (!Sender || !kind->Is(Sender)) continue;
    // A static cast is enough because kind->Is has just proved the class.
    auto* sender = static_cast<TWQWirelessModule*>(Sender);
    TWQWirelessModuleList* list = ListOf(*kind);
    for (int32_t i = 0; list && i < list->Count(); ++i)
      if (TWQWirelessModule* device = list->GetItem(i); device && device->ModuleGUID() == Sender->ModuleGUID()) {
        // The slot is found by GUID and its id given to Sender, since the writer addresses the map
        // by that id. Without a match Sender keeps its own id.
        sender->SetWQModuleID(device->WQModuleID());
        break;
      }
    (this->*kind->Write)(sender);
    // Stored after the writer, so that the record includes the bytes just changed.
    StoreFileImageRecord();
    if (list) SaveListToRecord(kWQRTWirelessRecord, 1, *list, kind->Group);
    return true;
  }
  return false;
}

// One bit of Key's item-1 byte: read, patched, written.
void TWQ_RT_BasePanel::PatchOptionBit(std::string_view Key, int Bit, bool Value) {
  uint8_t b = ReadMapByte(Key, 1);
  const auto mask = static_cast<uint8_t>(1u << Bit);
  b = static_cast<uint8_t>(Value ? b | mask : b & ~mask);
  WriteMapBytes(Key, TValuesArray{b}, 1);
}

// ---- Wireless outputs ---------------------------------------------------------------------------------

TWQRT_PGM* TWQ_RT_BasePanel::WQRTPGM(int32_t Index) const { return WqrtCast<TWQRT_PGM>(WQPGM(Index)); }

void TWQ_RT_BasePanel::FillPGMVoltageOutput() {
  const uint8_t b = ReadMapByte("Map_WQ1430_V450_PGM_Voltage_Output", 1);
  // Outputs past the third are set to false rather than skipped, so no earlier value stays on
  // them.
  for (int32_t n = 1; n <= PGMCount(); ++n)
    if (TWQRT_PGM* pgm = WQRTPGM(n)) pgm->SetVoltageOutput(n <= kVoltageOutputsRead && OptionBit(b, n - 1));
}

void TWQ_RT_BasePanel::SetPGMVoltageOutput(int32_t Index, bool Value) {
  TWQRT_PGM* pgm = WQRTPGM(Index);
  if (!pgm) return;
  if (pgm->VoltageOutput() != Value) pgm->SetVoltageOutput(Value);
  // The byte has a bit for outputs 1-8 only; it shares its place with the fail-to-
  // communicate delay, so the other bits are kept.
  uint8_t b = ReadMapByte("Map_WQ1430_V450_PGM_Voltage_Output", 1);
  if (Index <= kVoltageOutputBits) {
    const auto bit = static_cast<uint8_t>(1u << (Index - 1));
    // Output 3 has mask 0x04. For an index above 8 this step is skipped and the byte goes back as
    // it was read.
    b = static_cast<uint8_t>(Value ? b | bit : b & ~bit);
  }
  WriteMapBytes("Map_WQ1430_V450_PGM_Voltage_Output", TValuesArray{b}, 1);
}

void TWQ_RT_BasePanel::WriteRFPGMSerialNo(int32_t Index, const std::string& Serial, bool Reversed) {
  TWQRT_PGM* pgm = WQRTPGM(Index);
  if (!pgm) return;
  // The base writes the RF serial's bytes; the output keeps the carrying module's serial.
  const std::string rf = pgm->RFModuleSerialNo();
  try {
    // The qualified name selects this class's version even when a derived panel overrides the
    // setter, so an override may call this method without recursing.
    TWQ_RT_BasePanel::SetPGMSerialNo(Index, rf, Reversed);
  } catch (...) {
    // The carrying module's serial is restored on the error path too; otherwise a failed write
    // could leave the RF serial in its place.
    pgm->SetModuleSerialNo(Serial);
    throw;
  }
  pgm->SetModuleSerialNo(Serial);
}

void TWQ_RT_BasePanel::ReadRFPGMSerialNos() {
  for (int32_t n = 1; n <= PGMCount(); ++n) {
    TWQRT_PGM* pgm = WQRTPGM(n);
    if (!pgm) continue;
    const TValuesArray& b = ReadMapView("Map_WQ1430_PGMSerialNumber", 2, n);
    pgm->SetRFModuleSerialNo(SerialNoText(b[1], b[0]));
    // Eight zeros say that no module carries the output. Reading the serials resets this for every
    // output, so any assignment to modules has to come afterwards.
    pgm->SetModuleSerialNo("00000000");
  }
}

// Derives the flag from the RF serial and so must run after ReadRFPGMSerialNos; before it, the
// flags would follow old serials.
void TWQ_RT_BasePanel::UpdateWirelessPGMFlags() {
  for (int32_t n = 1; n <= PGMCount(); ++n)
    if (TWQRT_PGM* pgm = WQRTPGM(n)) pgm->SetIsWirelessPGM(pgm->RFModuleSerialNo() != "000000");
}

void TWQ_RT_BasePanel::SetPGMRFModuleSerialNo(int32_t Index, const std::string& Serial) {
  // Changes the object only. The bytes reach the map through WriteRFPGMSerialNo, which takes the
  // RF serial from the output.
  if (TWQRT_PGM* pgm = WQRTPGM(Index)) pgm->SetRFModuleSerialNo(Serial);
}

void TWQ_RT_BasePanel::WriteWirelessPGMFields(TPGMList* Value) {
  if (!Value) return;
  const int32_t count = std::min(PGMCount(), Value->Count());
  for (int32_t n = 1; n <= count; ++n) {
    auto* given = dynamic_cast<TWQRT_PGM*>(Value->GetItem(n - 1));
    TWQRT_PGM* own = WQRTPGM(n);
    // Both lists are walked by position, and a pair is skipped if either side is not a WQ/RT
    // output or the given one has no changes.
    if (!given || !own || !given->Changed()) continue;
    own->SetIsWirelessPGM(given->IsWirelessPGM());
    SetPGMRFModuleSerialNo(n, given->RFModuleSerialNo());
    SetPGMVoltageOutput(n, given->VoltageOutput());
  }
}

// True for an output with its own radio serial and no carrying module, for example module 00000000
// with RF serial 012345.
bool TWQ_RT_BasePanel::IsWirelessStandAlonePGM(const TPanel_PGM* PGM) {
  const auto* pgm = dynamic_cast<const TWQRT_PGM*>(PGM);
  return pgm && pgm->ModuleSerialNo() == "00000000" && pgm->RFModuleSerialNo() != kEmptySerial;
}

// One serial of the two is enough, so a stand-alone wireless output passes this test as well. To
// tell the two apart, ask IsWirelessStandAlonePGM first.
bool TWQ_RT_BasePanel::IsCarriedPGM(const TPanel_PGM* PGM) {
  const auto* pgm = dynamic_cast<const TWQRT_PGM*>(PGM);
  return pgm && (pgm->ModuleSerialNo() != "00000000" || pgm->RFModuleSerialNo() != kEmptySerial);
}

// ---- Live signal strengths --------------------------------------------------------------------------

void TWQ_RT_BasePanel::UpdateWirelessSignalStrengths(foundation::TIntegerList* SignalStrengthList, TRFType RFType) {
  if (!SignalStrengthList) return;
  bool changed = false;
  // A status message may carry fewer values than the panel has objects, or more.
  const auto walk = [&](int32_t Count, auto&& Take) {
    for (int32_t i = 0; i < std::min(Count, SignalStrengthList->Count()); ++i)
      changed = Take(i, SignalStrengthList->GetItem(i)) || changed;
  };
  const auto devices = [&](TWQWirelessModuleList* List) {
    // A missing list counts as empty, so a message about devices the panel lacks changes nothing.
    walk(List ? List->Count() : 0, [List](int32_t i, int32_t Value) {
      TWQWirelessModule* device = List->GetItem(i);
      if (!device || !Differs(Value, device->WirelessSignalStrength())) return false;
      device->SetWirelessSignalStrength(static_cast<uint32_t>(Value));
      return true;
    });
  };
  switch (RFType) {
    case rf_Zone:
      walk(ZoneCount(), [this](int32_t i, int32_t Value) {
        TWQZone* zone = WQZone(i + 1);
        if (!zone || !Differs(Value, zone->ZoneRSSI())) return false;
        zone->SetZoneRSSI(static_cast<uint32_t>(Value));
        return true;
      });
      break;
    case rf_PGM:
      walk(PGMCount(), [this](int32_t i, int32_t Value) {
        TWQ_PGM* pgm = WQPGM(i + 1);
        // Uses a plain comparison instead of Differs, so a negative value does not count as a
        // change by its sign alone.
        if (!pgm || Value == pgm->PGM_SignalStrength()) return false;
        pgm->SetPGM_SignalStrength(static_cast<uint8_t>(Value));
        return true;
      });
      break;
    case rf_Repeater: devices(FWirelessRepeaterList); break;
    case rf_Keypad: devices(FWirelessKeypadList); break;
    case rf_Siren: devices(FWirelessSirenList); break;
  }
  // Raised at most once per message, after all values are stored, so a handler sees the complete
  // new state.
  if (changed && OnUpdateSignalStrength) OnUpdateSignalStrength(this, RFType);
}

}  // namespace panel
