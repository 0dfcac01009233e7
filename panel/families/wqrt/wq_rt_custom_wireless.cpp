// TWQ_RT_CustomPanel's wireless keypads, repeaters and sirens: labels, serial numbers,
// supervision bits, the keypads' HoldQ zones, the repeaters' relay flags, signal strengths,
// devices added without the panel, their GUIDs in the data stream and the site's device
// objects.
#include "panel/families/wqrt/wq_rt_custom_panel.h"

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

// Text of a slot that holds no device. FillDeviceSerialNos compares the decoded serial with it to
// decide whether a slot is used, and DeleteModule puts it back when it frees one.
constexpr const char* kEmptySerial = "000000";
// One byte, item 1, shared by the keypads: keypad n is bit n-1, so keypad 8 is the last one it has
// room for.
constexpr const char* kKeypadOptions = "Map_WQ1430_v120_RFKeypadOptions";
// One byte, item 1, shared by two kinds of device: bits 0-1 belong to repeaters 1-2 and bits 2-7
// to sirens 1-6.
constexpr const char* kExtendedOptions = "Map_WQ1430_v120_ExtendedModuleOptions";
// Keypads 1-4 keep their HoldQ zones in the first field, keypads 5-8 in the second.
constexpr int32_t kFirstHoldQKeypads = 4;
// Bytes in one keypad's item of either HoldQ field. It also bounds the array in SetWirelessKeypad,
// so a zone past the fourth is neither read nor written.
constexpr size_t kHoldQBytes = 4;

// The relay flag bytes of a repeater's Count flags, flag i bit i mod 8 of byte i div 8.
TValuesArray RepeaterFlagBytes(const TWQWirelessRepeater& Repeater, uint32_t Count,
                               uint8_t (TWQWirelessRepeater::*Get)(int64_t) const) {
  // The division rounds down, and the loop stops at the last whole byte. A Count of 12 gives one
  // byte, so flags 8-11 are left out.
  TValuesArray bytes(Count / 8, 0);
  for (uint32_t i = 0; i < Count && i / 8 < bytes.size(); ++i)
    if ((Repeater.*Get)(i)) bytes[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
  return bytes;
}

// These three tests go by class, not by a stored type code, and give false for null because
// dynamic_cast of a null pointer is null.
bool IsKeypad(const TPanelModule* M) { return dynamic_cast<const TWQWirelessKeypad*>(M) != nullptr; }
bool IsRepeater(const TPanelModule* M) { return dynamic_cast<const TWQWirelessRepeater*>(M) != nullptr; }
bool IsSiren(const TPanelModule* M) { return dynamic_cast<const TWQWirelessSiren*>(M) != nullptr; }

// A live value differs when it is negative or not the value held.
bool Differs(int64_t Value, int64_t Held) { return Value < 0 || Value != Held; }

}  // namespace

// One kind of wireless device: its list, class, fields and record group.
struct TWQ_RT_CustomPanel::TDeviceKind {
  // A pointer to member instead of a list pointer, so one static table serves every panel object;
  // ListOf applies it to the panel at hand.
  TWQWirelessModuleList* TWQ_RT_BasePanel::*List;
  // Tells whether a module is of this kind. It filters the entries of incoming lists and picks the
  // kind for a bare TPanelModule.
  bool (*Is)(const TPanelModule*);
  // Image field of the labels, 16 bytes for each device, with items counted from 1.
  std::string_view LabelKey;
  // Image field of the serial numbers, two bytes for each device.
  std::string_view SerialKey;
  // Image field of the signal strengths, one byte for each device.
  std::string_view SignalKey;
  // Handed to DecodeLabelBytes when labels are read; the keypads are the one kind that sets it.
  bool Keep255;
  // Group inside the wireless record under which this kind's list is saved and loaded, which keeps
  // the three kinds apart in the same record.
  uint32_t Group;
  // Low byte of a product ID. The high byte is the family and is checked before this one is
  // compared.
  uint8_t Product;
  // Writer that UpdatePanelModule calls for a single device of this kind.
  void (TWQ_RT_CustomPanel::*Write)(TWQWirelessModule*);
};

const TWQ_RT_CustomPanel::TDeviceKind& TWQ_RT_CustomPanel::KeypadKind() {
  // The values are matched to TDeviceKind's fields by position. The three keys have the same type,
  // so swapping two of them, or reordering the struct, would still compile and read the wrong
  // fields.
  static const TDeviceKind kind{&TWQ_RT_CustomPanel::FWirelessKeypadList,
                                IsKeypad,
                                "Map_WQ1430_WKLabel",
                                "Map_WQ1430_v120_RFKeypadSerialNumber",
                                "Map_WQ1430_v120_RFSignalStrengthWK",
                                true,
                                kWQRTWirelessKeypadGroup,
                                kWQRTWirelessKeypad,
                                &TWQ_RT_CustomPanel::SetWirelessKeypad};
  return kind;
}

const TWQ_RT_CustomPanel::TDeviceKind& TWQ_RT_CustomPanel::RepeaterKind() {
  // Keep255 is false here and for the sirens. Otherwise the entry differs from the keypads' in
  // data only, which is what lets the shared readers and writers take a kind as a parameter.
  static const TDeviceKind kind{&TWQ_RT_CustomPanel::FWirelessRepeaterList,
                                IsRepeater,
                                "Map_WQ1430_WRLabel",
                                "Map_WQ1430_v120_RFRepeaterSerialNumber",
                                "Map_WQ1430_v120_RFSignalStrengthWR",
                                false,
                                kWQRTWirelessRepeaterGroup,
                                kWQRTWirelessRepeater,
                                &TWQ_RT_CustomPanel::SetWirelessRepeater};
  return kind;
}

const TWQ_RT_CustomPanel::TDeviceKind& TWQ_RT_CustomPanel::SirenKind() {
  static const TDeviceKind kind{&TWQ_RT_CustomPanel::FWirelessSirenList,
                                IsSiren,
                                "Map_WQ1430_WSLabel",
                                "Map_WQ1430_WSirenSeialNo",
                                "Map_WQ1430_RFSignalStrengthWS",
                                false,
                                kWQRTWirelessSirenGroup,
                                kWQRTWirelessSiren,
                                &TWQ_RT_CustomPanel::SetWirelessSiren};
  return kind;
}

// The result can be null, so the shared loops test the list in their condition before they ask for
// its count.
TWQWirelessModuleList* TWQ_RT_CustomPanel::ListOf(const TDeviceKind& Kind) const { return this->*Kind.List; }

// Turns a device number counted from 1 into a list position counted from 0. With 8 devices, 8
// gives GetItem(7), while 0 and 9 give null, which the writers take as nothing to do.
TWQWirelessModule* TWQ_RT_CustomPanel::Device(const TDeviceKind& Kind, int32_t Index) const {
  TWQWirelessModuleList* list = ListOf(Kind);
  if (!list || Index < 1 || Index > list->Count()) return nullptr;
  return list->GetItem(Index - 1);
}

// ---- Readers shared by the three kinds ---------------------------------------------------------------

void TWQ_RT_CustomPanel::FillDeviceLabels(const TDeviceKind& Kind) {
  // Items of the image field are matched to devices by list position: the device at position 0 has
  // item 1.
  TWQWirelessModuleList* list = ListOf(Kind);
  for (int32_t p = 1; list && p <= list->Count(); ++p) {
    TWQWirelessModule* device = list->GetItem(p - 1);
    if (!device) continue;
    device->SetModuleLabel(u"");
    std::string lcd;
    std::string text;
    // One read gives two forms of the label: the raw LCD form and a UTF-8 text, which is widened
    // for the device and passed on unchanged to the module info.
    DecodeLabelBytes(ReadMapBytes(Kind.LabelKey, 16, p), lcd, text, Kind.Keep255);
    device->SetLCDModuleLabel(foundation::AnsiString(lcd));
    device->SetModuleLabel(netmsg::Utf8ToWide(text));
    // The module info is found by the serial number and GUID the device holds at this moment, so
    // they must be set before a call that relies on them.
    UpdateModuleInfoLabel(device->SerialNo(), device->ModuleGUID(), text);
  }
}

// Lets the serial number in the image decide the rest of the slot's identity: whether it is used,
// which GUID it has and which wireless index its module info shows.
void TWQ_RT_CustomPanel::FillDeviceSerialNos(const TDeviceKind& Kind) {
  TWQWirelessModuleList* list = ListOf(Kind);
  for (int32_t p = 1; list && p <= list->Count(); ++p) {
    TWQWirelessModule* device = list->GetItem(p - 1);
    if (!device) continue;
    // Declared inside the loop so that an empty slot gets a zero GUID and never the GUID of the
    // device before it.
    platform::Guid guid{};
    const TValuesArray b = ReadMapBytes(Kind.SerialKey, 2, p);
    // The second stored byte goes in first: stored bytes 0x34, 0x12 are passed as 0x12, 0x34.
    const std::string serial = SerialNoText(b[1], b[0]);
    device->SetSerialNo(serial);
    const bool used = serial != kEmptySerial;
    // An empty slot is not looked up, as its serial number names no device; its GUID stays zero.
    if (used) GetGUIDFromSN(serial, guid);
    device->SetUsed(used);
    device->SetModuleGUID(guid);
    // The device itself is complete by now, so without a handler only the module info step is
    // skipped.
    if (!OnGetModuleInfo) continue;
    TModuleInfo* info = nullptr;
    OnGetModuleInfo(this, serial, guid, info);
    if (!info) continue;
    // The index counts from 1, which leaves 0 free to mean that the module has no wireless slot.
    info->WirelessIndex = used ? static_cast<int16_t>(p) : 0;
    // Raised once for each device whose module info was found, not once for the whole list.
    if (OnUpdateModuleInfo) OnUpdateModuleInfo(this);
  }
}

// Picks the image item by the device's own module ID, unlike the label and serial number readers,
// which go by list position. The IDs must therefore be set before this runs.
void TWQ_RT_CustomPanel::FillDeviceSignalStrengths(const TDeviceKind& Kind) {
  TWQWirelessModuleList* list = ListOf(Kind);
  for (int32_t p = 0; list && p < list->Count(); ++p)
    if (TWQWirelessModule* device = list->GetItem(p))
      device->SetWirelessSignalStrength(
          ReadMapBytes(Kind.SignalKey, 1, static_cast<int32_t>(device->WQModuleID()))[0]);
}

// ---- Writers shared by the three kinds ---------------------------------------------------------------

void TWQ_RT_CustomPanel::WriteDeviceSerialNo(const TDeviceKind& Kind, int32_t Index, const std::string& Serial) {
  // The new serial is compared with the device object, not with the image. The object must already
  // mirror the image, or a needed write is skipped as unchanged.
  TWQWirelessModule* device = Device(Kind, Index);
  if (!device || device->SerialNo() == Serial) return;
  device->SetSerialNo(Serial);
  WriteMapBytes(Kind.SerialKey, SerialNoBytes(Serial, true), Index);
}

// The device holds its label as wide text, so the comparison is made in UTF-8. An equal label
// leaves both the object and the image alone.
void TWQ_RT_CustomPanel::WriteDeviceLabel(const TDeviceKind& Kind, int32_t Index, const std::string& Label) {
  TWQWirelessModule* device = Device(Kind, Index);
  if (!device || netmsg::WideToUtf8(device->ModuleLabel()) == Label) return;
  device->SetModuleLabel(netmsg::Utf8ToWide(Label));
  const TValuesArray bytes = EncodeLabelBytes(Label);
  // The LCD label is made from the very bytes that go to the image, so the object shows the
  // encoded form and not the text as it was typed.
  device->SetLCDModuleLabel(foundation::AnsiString(std::string(bytes.begin(), bytes.end())));
  WriteMapBytes(Kind.LabelKey, bytes, Index);
}

void TWQ_RT_CustomPanel::SetDeviceList(const TDeviceKind& Kind, TWQWirelessModuleList* Value, int32_t Count,
                                       void (TWQ_RT_CustomPanel::*Write)(TWQWirelessModule*)) {
  // Value must hold objects of its own. The writers compare each device with the panel's and write
  // only differences, so passing the panel's own devices would make nearly every setting look
  // unchanged.
  if (!Value) return;
  // The smaller of the two counts bounds the walk, so a given list that is shorter or longer than
  // Count is never read past its end.
  for (int32_t i = 0; i < std::min(Count, Value->Count()); ++i) {
    TWQWirelessModule* device = Value->GetItem(i);
    // Untouched devices are skipped, and so are devices of another class, which the kind's writer
    // could not handle.
    if (device && device->Changed() && Kind.Is(device)) (this->*Write)(device);
  }
}

// Puts the device into the first slot not marked used and returns false when there is none or no
// list. Only the object changes; saving the GUIDs is left to the caller.
bool TWQ_RT_CustomPanel::AddOfflineDevice(const TDeviceKind& Kind, const std::string& SerialNo,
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
  // Reached when every slot is taken. The lists are never extended here, since a device's position
  // also selects its item in the image.
  return false;
}

// ---- Keypads ----------------------------------------------------------------------------------------

void TWQ_RT_CustomPanel::FillWirelessKeypadGroup() {
  FillWirelessKeypadLabels();
  FillWirelessKeypadSerialNos();
  FillWirelessKeypadHoldQZones();
  FillWirelessKeypadSupervision();
  FillWirelessKeypadSignalStrength();
  // Must stay last: it clears the marks after the setters above have run, so that values just read
  // are not taken for edits by the writers, which pass over unchanged devices.
  FWirelessKeypadList->ResetChanged();
}

void TWQ_RT_CustomPanel::FillWirelessKeypadLabels() { FillDeviceLabels(KeypadKind()); }
void TWQ_RT_CustomPanel::FillWirelessKeypadSerialNos() { FillDeviceSerialNos(KeypadKind()); }
void TWQ_RT_CustomPanel::FillWirelessKeypadSignalStrength() { FillDeviceSignalStrengths(KeypadKind()); }
void TWQ_RT_CustomPanel::SetWirelessKeypadSerialNo(int32_t Index, const std::string& Serial) {
  WriteDeviceSerialNo(KeypadKind(), Index, Serial);
}
void TWQ_RT_CustomPanel::SetRFKeypadLabel(int32_t Index, const std::string& Label) {
  WriteDeviceLabel(KeypadKind(), Index, Label);
}

// Reads the image, not the device object, so a live value stored by UpdateSignalStrengthList does
// not show here. A result of 0 also stands for an index outside the list.
uint8_t TWQ_RT_CustomPanel::GetWirelessKeypadSignalStrength(int32_t Index) {
  return Device(KeypadKind(), Index) ? ReadMapBytes(KeypadKind().SignalKey, 1, Index)[0] : 0;
}

void TWQ_RT_CustomPanel::FillWirelessKeypadSupervision() {
  // Every keypad's bit lives in the one byte of the first item.
  const uint8_t b = ReadMapBytes(kKeypadOptions, 1, 1)[0];
  // The byte has eight bits, hence the limit. Keypad 1 is bit 0 and keypad 8 is bit 7; a keypad
  // after the eighth keeps the supervision it had.
  for (int32_t p = 1; p <= std::min(FWirelessKeypadList->Count(), 8); ++p)
    if (auto* keypad = dynamic_cast<TWQWirelessKeypad*>(FWirelessKeypadList->GetItem(p - 1)))
      keypad->SetSupervision(OptionBit(b, p - 1));
}

void TWQ_RT_CustomPanel::SetWirelessKeypadSupervision(int32_t Index, bool Value) {
  auto* keypad = dynamic_cast<TWQWirelessKeypad*>(Device(KeypadKind(), Index));
  if (!keypad || keypad->Supervision() == Value) return;
  keypad->SetSupervision(Value);
  // The byte is shared by the keypads, so just this keypad's bit is patched. Past keypad 8 the
  // object takes the value but the image has no bit for it.
  if (Index <= 8) PatchOptionBit(kKeypadOptions, Index - 1, Value);
}

// Returns the field and sets Item to the place within it. Keypad 3 is item 3 of the first field;
// keypad 6 is item 2 of the second. The range of Index is not checked, so callers must pass an
// existing keypad.
std::string_view TWQ_RT_CustomPanel::HoldQKey(int32_t Index, int32_t& Item) {
  if (Index <= kFirstHoldQKeypads) {
    Item = Index;
    return "Map_WQ1430_v120_VJ2HoldQZones";
  }
  // Numbering starts again at 1 in the second field, so keypad 5 becomes item 1.
  Item = Index - kFirstHoldQKeypads;
  return "Map_WQ1430_v210_WK5HoldQZones";
}

void TWQ_RT_CustomPanel::FillWirelessKeypadHoldQZones() {
  for (int32_t p = 1; p <= FWirelessKeypadList->Count(); ++p) {
    auto* keypad = dynamic_cast<TWQWirelessKeypad*>(FWirelessKeypadList->GetItem(p - 1));
    if (!keypad) continue;
    int32_t item = 0;
    const std::string_view key = HoldQKey(p, item);
    const TValuesArray zones = ReadMapBytes(key, static_cast<int32_t>(kHoldQBytes), item);
    // Limited by what the keypad can hold and by the bytes read, so neither side is overrun.
    const size_t count = std::min<size_t>(keypad->NbrHoldQ(), zones.size());
    // HoldQ slots count from 1 and the bytes from 0: slot 1 is zones[0].
    for (size_t i = 1; i <= count; ++i) keypad->SetHoldQZones(static_cast<int64_t>(i), zones[i - 1]);
  }
}

void TWQ_RT_CustomPanel::SetWirelessKeypadHoldQZones(int32_t Index, std::span<const uint8_t> Zones) {
  auto* keypad = dynamic_cast<TWQWirelessKeypad*>(Device(KeypadKind(), Index));
  // An index outside the list also ends here, before HoldQKey could turn it into a place that does
  // not exist.
  if (!keypad) return;
  int32_t item = 0;
  const std::string_view key = HoldQKey(Index, item);
  // The item is written back whole, so it is read first: bytes beyond the zones given keep their
  // value.
  TValuesArray buffer = ReadMapBytes(key, static_cast<int32_t>(kHoldQBytes), item);
  const size_t count = std::min({static_cast<size_t>(keypad->NbrHoldQ()), Zones.size(), buffer.size()});
  for (size_t i = 1; i <= count; ++i) {
    if (keypad->GetHoldQZones(static_cast<int64_t>(i)) == Zones[i - 1]) continue;
    keypad->SetHoldQZones(static_cast<int64_t>(i), Zones[i - 1]);
    buffer[i - 1] = Zones[i - 1];
    // Each differing zone writes the item again with the changes so far. If zones 1 and 3 differ
    // there are two writes, and the second carries both.
    WriteMapBytes(key, buffer, item);
  }
}

void TWQ_RT_CustomPanel::SetWirelessKeypadList(TWQWirelessModuleList* Value) {
  // The null test is needed here as well as in SetDeviceList, because Value->Count() is evaluated
  // before that call. The count of the given list is passed, so all of it is walked.
  if (Value) SetDeviceList(KeypadKind(), Value, Value->Count(), &TWQ_RT_CustomPanel::SetWirelessKeypad);
}

// Takes an edited copy of a keypad and passes each setting to the matching setter, which compares
// it with the panel's own keypad and writes it if it differs.
void TWQ_RT_CustomPanel::SetWirelessKeypad(TWQWirelessModule* Value) {
  auto* keypad = dynamic_cast<TWQWirelessKeypad*>(Value);
  if (!keypad || !keypad->Changed()) return;
  // The module ID, not the position in the given list, says which of the panel's keypads is
  // written.
  const auto n = static_cast<int32_t>(keypad->WQModuleID());
  SetWirelessKeypadSerialNo(n, keypad->SerialNo());
  SetRFKeypadLabel(n, netmsg::WideToUtf8(keypad->ModuleLabel()));
  SetWirelessKeypadSupervision(n, keypad->Supervision());
  std::array<uint8_t, kHoldQBytes> zones{};
  const size_t count = std::min<size_t>(keypad->NbrHoldQ(), zones.size());
  for (size_t i = 1; i <= count; ++i) zones[i - 1] = keypad->GetHoldQZones(static_cast<int64_t>(i));
  // The span stops at the number of slots the keypad has, so the unused zeros at the end of the
  // array are not written as zones.
  SetWirelessKeypadHoldQZones(n, std::span<const uint8_t>(zones.data(), count));
}

bool TWQ_RT_CustomPanel::AddOfflineWirelessKeypad(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  return AddOfflineDevice(KeypadKind(), SerialNo, ModuleGUID);
}

// ---- Repeaters --------------------------------------------------------------------------------------

void TWQ_RT_CustomPanel::FillWirelessRepeaterGroup() {
  // Serial numbers come before labels here, so FillDeviceLabels passes on the serial number and
  // GUID that were just read.
  FillWirelessRepeaterSerialNos();
  FillWirelessRepeaterSupervision();
  FillWirelessRepeaterSignalStrength();
  FillWirelessRepeaterLabels();
  FillRepeaterKeypadMessages();
  FillRepeaterZoneMessages();
  FillRepeaterPGMMessages();
  // Clears the change marks after the last reader, for the same reason as in the keypad group.
  FWirelessRepeaterList->ResetChanged();
}

void TWQ_RT_CustomPanel::FillWirelessRepeaterLabels() { FillDeviceLabels(RepeaterKind()); }
void TWQ_RT_CustomPanel::FillWirelessRepeaterSerialNos() { FillDeviceSerialNos(RepeaterKind()); }
void TWQ_RT_CustomPanel::FillWirelessRepeaterSignalStrength() { FillDeviceSignalStrengths(RepeaterKind()); }
void TWQ_RT_CustomPanel::SetWirelessRepeaterSerialNo(int32_t Index, const std::string& Serial) {
  WriteDeviceSerialNo(RepeaterKind(), Index, Serial);
}
void TWQ_RT_CustomPanel::SetRFRepeaterLabel(int32_t Index, const std::string& Label) {
  WriteDeviceLabel(RepeaterKind(), Index, Label);
}

// Taken from the image, as for the keypads, with 0 for a repeater that is not in the list.
uint8_t TWQ_RT_CustomPanel::GetWirelessRepeaterSignalStrength(int32_t Index) {
  return Device(RepeaterKind(), Index) ? ReadMapBytes(RepeaterKind().SignalKey, 1, Index)[0] : 0;
}

void TWQ_RT_CustomPanel::FillWirelessRepeaterSupervision() {
  const uint8_t b = ReadMapBytes(kExtendedOptions, 1, 1)[0];
  // Two is a hard limit: bit 2 of this byte already belongs to siren 1.
  for (int32_t p = 1; p <= std::min(FWirelessRepeaterList->Count(), 2); ++p)
    if (auto* repeater = dynamic_cast<TWQWirelessRepeater*>(FWirelessRepeaterList->GetItem(p - 1)))
      repeater->SetRepeaterSupervision(OptionBit(b, p - 1));
}

void TWQ_RT_CustomPanel::SetWirelessRepeaterSupervision(int32_t Index, bool Value) {
  auto* repeater = dynamic_cast<TWQWirelessRepeater*>(Device(RepeaterKind(), Index));
  if (!repeater || repeater->RepeaterSupervision() == Value) return;
  repeater->SetRepeaterSupervision(Value);
  // Without the test, repeater 3 would patch bit 2 and change the supervision of siren 1.
  if (Index <= 2) PatchOptionBit(kExtendedOptions, Index - 1, Value);
}

// Stores relay flags in the repeater and writes them to the image. Nothing is compared, so each
// call writes the field even when no flag has changed.
void TWQ_RT_CustomPanel::WriteRepeaterFlags(std::string_view Key, int32_t Index, std::span<const uint8_t> Bytes,
                                            void (TWQWirelessRepeater::*Set)(int64_t, uint8_t), uint32_t Flags) {
  auto* repeater = dynamic_cast<TWQWirelessRepeater*>(Device(RepeaterKind(), Index));
  if (!repeater) return;
  // The buffer starts at zero and is not filled from the image, so a caller must give the whole
  // field: with 32 flags and only two bytes given, the last two bytes are written as 0.
  TValuesArray buffer(Flags / 8, 0);
  for (size_t i = 0; i < std::min(buffer.size(), Bytes.size()); ++i)
    for (int b = 0; b < 8; ++b) {
      // Bit b of byte i is flag 8*i+b, so bit 3 of byte 2 is flag 19. The same layout is used in
      // RepeaterFlagBytes and FillRepeaterFlags, and the three must change together.
      const bool on = OptionBit(Bytes[i], b);
      (repeater->*Set)(static_cast<int64_t>(8 * i + static_cast<size_t>(b)), on ? 1 : 0);
      if (on) buffer[i] |= static_cast<uint8_t>(1u << b);
    }
  WriteMapBytes(Key, buffer, Index);
}

// Reads one kind of relay flag for all repeaters. Count and Set must belong to the same kind as
// Key, since the count decides how many bytes are read and which flags are set.
void TWQ_RT_CustomPanel::FillRepeaterFlags(std::string_view Key, uint32_t (TWQWirelessRepeater::*Count)() const,
                                           void (TWQWirelessRepeater::*Set)(int64_t, uint8_t)) {
  for (int32_t r = 1; r <= FWirelessRepeaterList->Count(); ++r) {
    auto* repeater = dynamic_cast<TWQWirelessRepeater*>(FWirelessRepeaterList->GetItem(r - 1));
    if (!repeater) continue;
    const uint32_t flags = (repeater->*Count)();
    const TValuesArray bytes = ReadMapBytes(Key, static_cast<int32_t>(flags / 8), r);
    // The second test guards against a field with fewer bytes than the flags need. Flag 19 is
    // taken from byte 2, bit 3.
    for (uint32_t i = 0; i < flags && i / 8 < bytes.size(); ++i)
      (repeater->*Set)(i, OptionBit(bytes[i / 8], static_cast<int>(i % 8)) ? 1 : 0);
  }
}

void TWQ_RT_CustomPanel::SetRepeaterKeypadMessages(int32_t Index, std::span<const uint8_t> Bytes) {
  // The repeater is looked up here for its keypad count, which sets the length of the field; an
  // index outside the list does nothing.
  auto* repeater = dynamic_cast<TWQWirelessRepeater*>(Device(RepeaterKind(), Index));
  if (repeater)
    WriteRepeaterFlags("Map_WQ1430_v120_RepeaterRFKeypadMess", Index, Bytes,
                       &TWQWirelessRepeater::SetWirelessKeypadMessage, repeater->NbrKeypad());
}

void TWQ_RT_CustomPanel::SetRepeaterZoneMessages(int32_t Index, std::span<const uint8_t> Bytes) {
  auto* repeater = dynamic_cast<TWQWirelessRepeater*>(Device(RepeaterKind(), Index));
  if (repeater)
    WriteRepeaterFlags("Map_WQ1430_v120_RepeaterRFZoneMess", Index, Bytes,
                       &TWQWirelessRepeater::SetWirelessZoneMessage, repeater->NbrZones());
}

void TWQ_RT_CustomPanel::SetRepeaterPGMMessages(int32_t Index, std::span<const uint8_t> Bytes) {
  auto* repeater = dynamic_cast<TWQWirelessRepeater*>(Device(RepeaterKind(), Index));
  if (repeater)
    WriteRepeaterFlags("Map_WQ1430_v120_RepeaterRFPGMMess", Index, Bytes,
                       &TWQWirelessRepeater::SetWirelessPGMMessage, repeater->NbrPGM());
}

void TWQ_RT_CustomPanel::FillRepeaterKeypadMessages() {
  // The key and setter are the ones SetRepeaterKeypadMessages uses. The zone and PGM pairs below
  // follow the same rule, so that what is written is read back into the same flags.
  FillRepeaterFlags("Map_WQ1430_v120_RepeaterRFKeypadMess", &TWQWirelessRepeater::NbrKeypad,
                    &TWQWirelessRepeater::SetWirelessKeypadMessage);
}

void TWQ_RT_CustomPanel::FillRepeaterZoneMessages() {
  FillRepeaterFlags("Map_WQ1430_v120_RepeaterRFZoneMess", &TWQWirelessRepeater::NbrZones,
                    &TWQWirelessRepeater::SetWirelessZoneMessage);
}

void TWQ_RT_CustomPanel::FillRepeaterPGMMessages() {
  FillRepeaterFlags("Map_WQ1430_v120_RepeaterRFPGMMess", &TWQWirelessRepeater::NbrPGM,
                    &TWQWirelessRepeater::SetWirelessPGMMessage);
}

void TWQ_RT_CustomPanel::SetWirelessRepeaterList(TWQWirelessModuleList* Value) {
  if (Value) SetDeviceList(RepeaterKind(), Value, Value->Count(), &TWQ_RT_CustomPanel::SetWirelessRepeater);
}

// As for the keypads, Value is an edited copy whose module ID names the panel's repeater to write.
void TWQ_RT_CustomPanel::SetWirelessRepeater(TWQWirelessModule* Value) {
  auto* repeater = dynamic_cast<TWQWirelessRepeater*>(Value);
  if (!repeater || !repeater->Changed()) return;
  const auto n = static_cast<int32_t>(repeater->WQModuleID());
  SetWirelessRepeaterSerialNo(n, repeater->SerialNo());
  SetWirelessRepeaterSupervision(n, repeater->RepeaterSupervision());
  SetRFRepeaterLabel(n, netmsg::WideToUtf8(repeater->ModuleLabel()));
  // Keypad flags are passed on only for a repeater with fewer than 16 keypads; a count from 8 to
  // 15 makes a single flag byte.
  if (repeater->NbrKeypad() < 16)
    SetRepeaterKeypadMessages(
        n, RepeaterFlagBytes(*repeater, repeater->NbrKeypad(), &TWQWirelessRepeater::GetWirelessKeypadMessage));
  // The zone and PGM flags are written without a comparison, so any change to the repeater, even
  // to its label alone, writes both fields again.
  SetRepeaterZoneMessages(
      n, RepeaterFlagBytes(*repeater, repeater->NbrZones(), &TWQWirelessRepeater::GetWirelessZoneMessage));
  SetRepeaterPGMMessages(n,
                         RepeaterFlagBytes(*repeater, repeater->NbrPGM(), &TWQWirelessRepeater::GetWirelessPGMMessage));
}

bool TWQ_RT_CustomPanel::AddOfflineWirelessRepeater(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  return AddOfflineDevice(RepeaterKind(), SerialNo, ModuleGUID);
}

// ---- Sirens -----------------------------------------------------------------------------------------

void TWQ_RT_CustomPanel::FillWirelessSirenGroup() {
  FillWirelessSirenLabels();
  FillWirelessSirenSerialNos();
  FillWirelessSirenSupervision();
  FillWirelessSirenSignalStrength();
  // Runs after the four readers so that the sirens do not look edited.
  FWirelessSirenList->ResetChanged();
}

void TWQ_RT_CustomPanel::FillWirelessSirenLabels() { FillDeviceLabels(SirenKind()); }
void TWQ_RT_CustomPanel::FillWirelessSirenSerialNos() { FillDeviceSerialNos(SirenKind()); }
void TWQ_RT_CustomPanel::FillWirelessSirenSignalStrength() { FillDeviceSignalStrengths(SirenKind()); }
void TWQ_RT_CustomPanel::SetWirelessSirenSerialNo(int32_t Index, const std::string& Serial) {
  WriteDeviceSerialNo(SirenKind(), Index, Serial);
}
void TWQ_RT_CustomPanel::SetRFSirenLabel(int32_t Index, const std::string& Label) {
  WriteDeviceLabel(SirenKind(), Index, Label);
}

// Reads the image and gives 0 for a siren that is not in the list.
uint8_t TWQ_RT_CustomPanel::GetWirelessSirenSignalStrength(int32_t Index) {
  return Device(SirenKind(), Index) ? ReadMapBytes(SirenKind().SignalKey, 1, Index)[0] : 0;
}

// Siren s is bit s+1 of the extended module options byte, next to the two repeater bits,
// for reading and writing alike.
void TWQ_RT_CustomPanel::FillWirelessSirenSupervision() {
  const uint8_t b = ReadMapBytes(kExtendedOptions, 1, 1)[0];
  // Siren 6 uses bit 7, the last of the byte, so a seventh siren has no place in it.
  for (int32_t s = 1; s <= std::min(FWirelessSirenList->Count(), 6); ++s)
    if (auto* siren = dynamic_cast<TWQWirelessSiren*>(FWirelessSirenList->GetItem(s - 1)))
      siren->SetSirenSupervision(OptionBit(b, s + 1));
}

void TWQ_RT_CustomPanel::SetWirelessSirenSupervision(int32_t Index, bool Value) {
  auto* siren = dynamic_cast<TWQWirelessSiren*>(Device(SirenKind(), Index));
  if (!siren || siren->SirenSupervision() == Value) return;
  siren->SetSirenSupervision(Value);
  // Siren 1 patches bit 2 and siren 6 patches bit 7. The repeater bits beside them are left as
  // they are.
  if (Index <= 6) PatchOptionBit(kExtendedOptions, Index + 1, Value);
}

void TWQ_RT_CustomPanel::SetWirelessSirenList(TWQWirelessModuleList* Value) {
  // The panel's own siren count is the limit here, not the given list's. Value is not touched
  // before SetDeviceList tests it, so null is accepted without a check of its own.
  SetDeviceList(SirenKind(), Value, FWirelessSirenList->Count(), &TWQ_RT_CustomPanel::SetWirelessSiren);
}

void TWQ_RT_CustomPanel::SetWirelessSiren(TWQWirelessModule* Value) {
  auto* siren = dynamic_cast<TWQWirelessSiren*>(Value);
  if (!siren || !siren->Changed()) return;
  const auto n = static_cast<int32_t>(siren->WQModuleID());
  SetRFSirenLabel(n, netmsg::WideToUtf8(siren->ModuleLabel()));
  SetWirelessSirenSerialNo(n, siren->SerialNo());
  SetWirelessSirenSupervision(n, siren->SirenSupervision());
}

bool TWQ_RT_CustomPanel::AddOfflineWirelessSiren(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  return AddOfflineDevice(SirenKind(), SerialNo, ModuleGUID);
}

// ---- Devices the panel does not know yet, GUIDs, site objects ----------------------------------------

bool TWQ_RT_CustomPanel::AddOfflineModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                                          uint16_t ProductID) {
  // The high byte is the family and the low byte the product: an ID of 0x1234 has family 0x12 and
  // product 0x34. A module of another family is handled as a bus module.
  if ((ProductID >> 8) != kWQRTWirelessFamily) return AddOfflineBusModule(ModuleSerialNo, ModuleGUID);
  bool added = false;
  switch (ProductID & 0xFF) {
    case kWQRTWirelessKeypad: added = AddOfflineWirelessKeypad(ModuleSerialNo, ModuleGUID); break;
    case kWQRTWirelessRepeater: added = AddOfflineWirelessRepeater(ModuleSerialNo, ModuleGUID); break;
    case kWQRTWirelessSiren: added = AddOfflineWirelessSiren(ModuleSerialNo, ModuleGUID); break;
    default: break;
  }
  // AddOfflineDevice changes objects only, so the lists are saved here to keep the new GUID. This
  // also runs when nothing was added.
  SaveWirelessModuleGuids();
  return added;
}

// Returns -1 when the ID is not one of the three wireless kinds and 0 when the kind is known but
// has no free slot, so callers must tell the two apart.
int32_t TWQ_RT_CustomPanel::GetAvailableModuleCount(uint16_t ModuleID) {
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

bool TWQ_RT_CustomPanel::DeleteModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) {
  // The result below speaks for the wireless lists only: false does not tell whether this call
  // found a bus module.
  DeleteBusModule(ModuleSerialNo, ModuleGUID);
  for (const TDeviceKind* kind : {&KeypadKind(), &RepeaterKind(), &SirenKind()}) {
    TWQWirelessModuleList* list = ListOf(*kind);
    for (int32_t i = 0; list && i < list->Count(); ++i) {
      TWQWirelessModule* device = list->GetItem(i);
      // The GUID alone decides; the serial number given is not compared. The search ends at the
      // first match.
      if (!device || device->ModuleGUID() != ModuleGUID) continue;
      // These three calls leave the slot as FillDeviceSerialNos leaves an empty one, so
      // AddOfflineDevice can take it again. Label and supervision stay, and this loop writes
      // neither the image nor the record.
      device->SetModuleGUID(platform::Guid{});
      device->SetSerialNo(kEmptySerial);
      device->SetUsed(false);
      return true;
    }
  }
  return false;
}

void TWQ_RT_CustomPanel::SaveWirelessModuleGuids() {
  // Each list goes whole into its own group of the one record, empty slots included.
  for (const TDeviceKind* kind : {&KeypadKind(), &RepeaterKind(), &SirenKind()})
    if (TWQWirelessModuleList* list = ListOf(*kind)) SaveListToRecord(kWQRTWirelessRecord, 1, *list, kind->Group);
}

void TWQ_RT_CustomPanel::LoadWirelessModuleGuids() {
  for (const TDeviceKind* kind : {&KeypadKind(), &RepeaterKind(), &SirenKind()}) {
    TWQWirelessModuleList* list = ListOf(*kind);
    if (!list) continue;
    // The record is read into a temporary list so that only the GUIDs reach the panel's devices;
    // the other stored values are dropped and cannot replace what came from the image.
    TWQWirelessModuleList stored;
    // The GUIDs of the devices read before a reader's error are taken too.
    const auto take = [&] {
      for (int32_t i = 0; i < stored.Count(); ++i) {
        TWQWirelessModule* item = stored.GetItem(i);
        if (!item || !kind->Is(item)) continue;
        // Module IDs count from 1. The ID is made signed before 1 is taken off, so an ID of 0
        // gives -1 and is rejected below.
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
      // The error goes on to the caller after the GUIDs are taken, so the kinds that follow this
      // one are not loaded.
      throw;
    }
    take();
  }
}

// Fills a site object from the panel. A wireless sender is matched against its kind's list and the
// function ends there; other modules are sorted by class below and filled by their own readers.
void TWQ_RT_CustomPanel::FillPanelModule(TPanelModule* Sender) {
  if (!Sender) return;
  for (const TDeviceKind* kind : {&KeypadKind(), &RepeaterKind(), &SirenKind()}) {
    if (!kind->Is(Sender)) continue;
    TWQWirelessModuleList* list = ListOf(*kind);
    for (int32_t i = 0; list && i < list->Count(); ++i) {
      TWQWirelessModule* device = list->GetItem(i);
      // Serial number and GUID must both match, so a slot that has since been given to another
      // device is not copied.
      if (!device || device->SerialNo() != Sender->SerialNo() || device->ModuleGUID() != Sender->ModuleGUID())
        continue;
      // Kept aside and put back because Assign copies from the panel's device, while the sender
      // has to keep its own family type.
      const std::u16string family = Sender->FamilyType();
      Sender->Assign(*device);
      Sender->SetFamilyType(family);
      return;
    }
    // A device the panel does not hold yet takes a free slot. The sender itself is left unchanged,
    // and a full list is passed over silently.
    AddOfflineDevice(*kind, Sender->SerialNo(), Sender->ModuleGUID());
    return;
  }
  if (HoldQKeypadOf(Sender)) {
    FillKeypadHoldQZones(Sender);
    FillKeypadZoneAssigned(Sender);
  } else if (dynamic_cast<TWQ_RT_YV5*>(Sender)) {
    FillYV5ID(Sender);
  } else if (dynamic_cast<ICameraPIRModule*>(Sender)) {
    FillKeypadZoneAssigned(Sender);
    FillCameraPIRSettings(Sender);
  }
}

void TWQ_RT_CustomPanel::UpdatePanelModule(TPanelModule* Sender) {
  if (!Sender) return;
  for (const TDeviceKind* kind : {&KeypadKind(), &RepeaterKind(), &SirenKind()}) {
    if (!kind->Is(Sender)) continue;
    // The static cast is valid because kind->Is has just confirmed the class with a dynamic_cast.
    auto* sender = static_cast<TWQWirelessModule*>(Sender);
    TWQWirelessModuleList* list = ListOf(*kind);
    for (int32_t i = 0; list && i < list->Count(); ++i)
      if (TWQWirelessModule* device = list->GetItem(i); device && device->ModuleGUID() == Sender->ModuleGUID()) {
        // The writer finds the panel's device by module ID, so the sender first takes the ID of
        // the device with the same GUID. Without a match it keeps the ID it came with.
        sender->SetWQModuleID(device->WQModuleID());
        break;
      }
    (this->*kind->Write)(sender);
    // Must follow the writer, which puts the new values into the image that is stored here.
    StoreFileImageRecord();
    if (list) SaveListToRecord(kWQRTWirelessRecord, 1, *list, kind->Group);
    return;
  }
  if (dynamic_cast<ICameraPIRModule*>(Sender)) {
    UpdateCameraPIRSettings(Sender);
    UpdateKeypadZoneAssigned(Sender);
  } else {
    SyncBusModuleSerialNo(Sender);
    RefreshBusModuleLabel(Sender);
  }
  if (HoldQKeypadOf(Sender)) {
    UpdateKeypadHoldQZones(Sender);
    UpdateKeypadZoneAssigned(Sender);
  } else if (dynamic_cast<TWQ_RT_YV5*>(Sender)) {
    UpdateYV5ID(Sender);
  }
  // Reached by bus modules only; the wireless branch saves its own list and returns.
  SaveOfflineModules();
}

// ---- Live signal strengths --------------------------------------------------------------------------

void TWQ_RT_CustomPanel::UpdateSignalStrengthList(foundation::TIntegerList* SignalStrengthList, TRFType RFType) {
  if (!SignalStrengthList) return;
  bool changed = false;
  // A status message may carry fewer values than the panel has objects, or more.
  const auto walk = [&](int32_t Count, auto&& Take) {
    // Take stands on the left of the || so that it runs for each value. With the operands swapped,
    // the first change would stop the remaining values from being stored.
    for (int32_t i = 0; i < std::min(Count, SignalStrengthList->Count()); ++i)
      changed = Take(i, SignalStrengthList->GetItem(i)) || changed;
  };
  const auto devices = [&](TWQWirelessModuleList* List) {
    walk(List ? List->Count() : 0, [List](int32_t i, int32_t Value) {
      TWQWirelessModule* device = List->GetItem(i);
      // Values are matched to devices by list position. A negative value always counts as
      // different, so a device that reports -1 twice is reported as changed twice.
      if (!device || !Differs(Value, device->WirelessSignalStrength())) return false;
      device->SetWirelessSignalStrength(static_cast<uint32_t>(Value));
      return true;
    });
  };
  switch (RFType) {
    case rf_Zone:
      walk(ZoneCount(), [this](int32_t i, int32_t Value) {
        // Values count from 0 and zones from 1, so the first value belongs to zone 1.
        TWQZone* zone = WQZone(i + 1);
        if (!zone || !Differs(Value, zone->ZoneRSSI())) return false;
        zone->SetZoneRSSI(static_cast<uint32_t>(Value));
        return true;
      });
      break;
    case rf_PGM:
      walk(PGMCount(), [this](int32_t i, int32_t Value) {
        TWQ_PGM* pgm = WQPGM(i + 1);
        if (!pgm || Value == pgm->PGM_SignalStrength()) return false;
        // The strength is kept as one byte, so a value must lie in 0 to 255 to be stored
        // unchanged.
        pgm->SetPGM_SignalStrength(static_cast<uint8_t>(Value));
        return true;
      });
      break;
    case rf_Repeater: devices(FWirelessRepeaterList); break;
    case rf_Keypad: devices(FWirelessKeypadList); break;
    case rf_Siren: devices(FWirelessSirenList); break;
  }
  // Raised at most once for a whole message, and not at all when each value matches what is held.
  if (changed && OnUpdateSignalStrength) OnUpdateSignalStrength(this, RFType);
}

}  // namespace panel
