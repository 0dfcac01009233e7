/*
 * Moves the settings of the wireless receivers and transceivers between their item lists and the
 * module's byte image, and picks the module class for a family and version. Fields are reached by
 * a string key and an occurrence number counted from 1, through ReadItem and WriteItem over one
 * shared map table. Items must exist before a fill or update can reach them, so AfterCreation
 * makes them. Serials are digit text in the items and two or three bytes in the image; with
 * internal mapping an update checks them before its first write, so a bad one raises while the
 * image is still as it was. While a list is filled, a read that gives nothing ends that list and
 * keeps what was stored so far.
 */
#include "panel/modules/bus/wireless_receiver.h"

#include "foundation/errors.h"
#include "foundation/format_settings.h"
#include "foundation/helpers.h"
#include "netmsg/published_properties.h"
#include "panel/items/areas.h"
#include "panel/items/module_inputs.h"
#include "panel/modules/mapped_fields.h"

#include <algorithm>

namespace panel {

HRVS_ITEM_GROUP_DEFINE(TWirelessInput, HRVS_WIRELESS_INPUT)
NX_DEFINE_CLASS(TWirelessInputList)
NX_DEFINE_CLASS(TWirelessRemoteControlList)
HRVS_OPTION_TABLE(TWQTQX4_PGM, HRVS_WQTQX4_PGM)
HRVS_OPTION_FIELD_OPS(TWQTQX4_PGM, HRVS_WQTQX4_PGM)
HRVS_DEFINE_CREATED_CLASS(TWirelessReceiver)
HRVS_DEFINE_CREATED_CLASS(TZQNRCV4)
HRVS_DEFINE_CREATED_CLASS(TWQRCV4)
NX_DEFINE_CLASS(TTQX4_EventList)
HRVS_DEFINE_CREATED_CLASS(TWQTQX4)
HRVS_DEFINE_CREATED_CLASS(TWQTQX4_120)
HRVS_DEFINE_CREATED_CLASS(TWQTQX4_200)
HRVS_DEFINE_CREATED_CLASS(TWQTQX4_500)
HRVS_DEFINE_CREATED_CLASS(TRTWirelessReceiver)
HRVS_DEFINE_CREATED_CLASS(TRT_TQX4)

// ---- The map list ----------------------------------------------------------------------------------
// Values: byte count, stride, address, mask (decimal). Keys no operation reads or writes are
// kept with the layout.

namespace {

// Occurrence n of a key lies at address + (n - 1) * stride, so the delay of transceiver output 3
// is at 367 + 2 * 10 = 387. Rows with the same address and different masks are flags of one byte.
// A key's byte count must match what its reader expects: three for a receiver's serial, two for a
// transceiver's, four for the buttons.
constexpr TMapEntry kWirelessReceiverRows[] = {
    {"Map_ZQNRCV4_SystemOptions", "001 001 0016 255"},
    {"Map_ZQNRCV4_LowBattery", "001 001 0016 001"},
    {"Map_ZQNRCV4_CheckIn", "001 001 0016 002"},
    {"Map_ZQNRCV4_FutureUseBit2", "001 001 0016 004"},
    {"Map_ZQNRCV4_FutureUseBit3", "001 001 0016 008"},
    {"Map_ZQNRCV4_ReceiverOnBoardTamper", "001 001 0016 016"},
    {"Map_ZQNRCV4_PGM1Deactivation", "001 001 0016 032"},
    {"Map_ZQNRCV4_PGM2Deactivation", "001 001 0016 064"},
    {"Map_ZQNRCV4_FutureUseBit7", "001 001 0016 128"},
    {"Map_ZQNRCV4_ZoneSerialNumber", "003 004 0036 255"},
    {"Map_ZQNRCV4_ZoneSignalStrength", "001 001 0180 255"},
    {"Map_ZQNRCV4_ZoneBatteryLife", "001 001 0195 255"},
    {"Map_ZQNRCV4_ZonePrevBatteryLife", "001 001 0211 255"},
    {"Map_ZQNRCV4_RemoteAssignedToUser", "001 001 0100 255"},
    {"Map_ZQNRCV4_RemoteButtonEvents", "004 004 0116 255"},
    {"Map_WQRCV4_SystemOptions", "001 001 0016 255"},
    {"Map_WQRCV4_LowBattery", "001 001 0016 001"},
    {"Map_WQRCV4_CheckIn", "001 001 0016 002"},
    {"Map_WQRCV4_CheckInBaseTime", "001 001 0016 004"},
    {"Map_WQRCV4_FutureUseBit3", "001 001 0016 008"},
    {"Map_WQRCV4_ReceiverOnBoardTamper", "001 001 0016 016"},
    {"Map_WQRCV4_PGM3Deactivation", "001 001 0016 032"},
    {"Map_WQRCV4_PGM4Deactivation", "001 001 0016 064"},
    {"Map_WQRCV4_IgnoreTransmitterTamper", "001 001 0016 128"},
    {"Map_WQRCV4_ZoneSerialNumber", "003 004 0036 255"},
    {"Map_WQRCV4_ZoneSignalStrength", "001 001 0180 255"},
    {"Map_WQRCV4_ZoneBatteryLife", "001 001 0195 255"},
    {"Map_WQRCV4_ZonePrevBatteryLife", "001 001 0211 255"},
    {"Map_WQRCV4_RemoteAssignedToUser", "001 001 0100 255"},
    {"Map_WQRCV4_RemoteButtonEvents", "004 004 0116 255"},
    {"Map_WQTQX4_SystemOptions", "001 001 0016 255"},
    {"Map_WQTQX4_LowBattery", "001 001 0016 001"},
    {"Map_WQTQX4_CheckIn", "001 001 0016 002"},
    {"Map_WQTQX4_CheckInBaseTime", "001 001 0016 004"},
    {"Map_WQTQX4_RFJammingSupervision", "001 001 0016 008"},
    {"Map_WQTQX4_ReceiverOnBoardTamper", "001 001 0016 016"},
    {"Map_WQTQX4_FutureUseBit5", "001 001 0016 032"},
    {"Map_WQTQX4_FutureUseBit6", "001 001 0016 064"},
    {"Map_WQTQX4_IgnoreTransmitterTamper", "001 001 0016 128"},
    {"Map_WQTQX4_ZoneSerialNumber", "002 002 0075 255"},
    {"Map_WQTQX4_PGMSerialNumber", "002 002 0139 255"},
    {"Map_WQTQX4_WKSerialNumber", "002 002 0171 255"},
    {"Map_WQTQX4_WRSerialNumber", "002 002 0187 255"},
    {"Map_WQTQX4_RemoteSerialNumber", "002 002 0191 255"},
    {"Map_WQTQX4_ZoneBatteryLife", "001 001 0295 255"},
    {"Map_WQTQX4_ZonePrevBatteryLife", "001 001 0327 255"},
    {"Map_WQTQX4_PGMActivationEvent", "001 010 0359 255"},
    {"Map_WQTQX4_PGMActivationSubEvent", "001 010 0360 255"},
    {"Map_WQTQX4_PGMActivationStart", "001 010 0361 255"},
    {"Map_WQTQX4_PGMActivationEnd", "001 010 0362 255"},
    {"Map_WQTQX4_PGMDeActivationEvent", "001 010 0363 255"},
    {"Map_WQTQX4_PGMDeActivationSubEvent", "001 010 0364 255"},
    {"Map_WQTQX4_PGMDeActivationStart", "001 010 0365 255"},
    {"Map_WQTQX4_PGMDeActivationEnd", "001 010 0366 255"},
    {"Map_WQTQX4_PGMDelay", "001 010 0367 255"},
    {"Map_WQTQX4_PGMOptions", "001 010 0368 255"},
    {"Map_WQTQX4_PGMIsTimed", "001 010 0368 001"},
    {"Map_WQTQX4_PGMBaseTime", "001 010 0368 002"},
    {"Map_WQTQX4_PGMFlexibleDeactivation", "001 010 0368 128"},
    {"Map_WQTQX4_RemoteDisarmCounter", "001 006 0519 255"},
    {"Map_WQTQX4_RemoteAssignedToUser", "001 006 0520 255"},
    {"Map_WQTQX4_RemoteButtonEvents", "004 006 0521 255"},
    {"Map_WQTQX4_ZoneSignalStrength", "001 001 1072 255"},
    {"Map_WQTQX4_PGMSignalStrength", "001 001 1104 255"},
    {"Map_WQTQX4_120_SystemOptions2", "001 001 0017 255"},
    {"Map_WQTQX4_120_RemoteControlMode", "001 001 0017 001"},
    {"Map_WQTQX4_120_FutureUseBit1", "001 001 0017 002"},
    {"Map_WQTQX4_120_FutureUseBit2", "001 001 0017 004"},
    {"Map_WQTQX4_120_FutureUseBit3", "001 001 0017 008"},
    {"Map_WQTQX4_120_FutureUseBit4", "001 001 0017 016"},
    {"Map_WQTQX4_120_FutureUseBit5", "001 001 0017 032"},
    {"Map_WQTQX4_120_FutureUseBit6", "001 001 0017 064"},
    {"Map_WQTQX4_120_FutureUseBit7", "001 001 0017 128"},
    {"Map_WQTQX4_V2_00_PGM1Mode", "001 001 0016 032"},
    {"Map_WQTQX4_V2_00_PGM2Mode", "001 001 0016 064"},
    {"Map_WQTQX4_V2_00_PGMActivationEvent", "001 021 1170 255"},
    {"Map_WQTQX4_V2_00_PGMActivationSubEvent", "002 021 1171 255"},
    {"Map_WQTQX4_V2_00_PGMActivationStart", "002 021 1175 255"},
    {"Map_WQTQX4_V2_00_PGMActivationEnd", "002 021 1177 255"},
    {"Map_WQTQX4_V2_00_PGMDeActivationEvent", "001 021 1179 255"},
    {"Map_WQTQX4_V2_00_PGMDeActivationSubEvent", "002 021 1180 255"},
    {"Map_WQTQX4_V2_00_PGMDeActivationStart", "002 021 1184 255"},
    {"Map_WQTQX4_V2_00_PGMDeActivationEnd", "002 021 1186 255"},
    {"Map_WQTQX4_V2_00_PGMDelay", "002 021 1188 255"},
    {"Map_WQTQX4_V2_00_PGMOptions", "001 021 1190 255"},
    {"Map_WQTQX4_V2_00_PGMIsTimed", "001 021 1190 001"},
    {"Map_WQTQX4_V2_00_PGMBaseTime", "001 021 1190 002"},
    {"Map_WQTQX4_V2_00_PGMFlexibleDeactivation", "001 021 1190 128"},
};

// The option keys of bits 0 to 7. The ZQNRCV4's bits 2 and 3 are its FutureUseBit3 and
// FutureUseBit4 under the keys of bits 2 and 3.
constexpr std::array<const char*, 8> kZQNRCV4Options = {
    "Map_ZQNRCV4_LowBattery",        "Map_ZQNRCV4_CheckIn",
    "Map_ZQNRCV4_FutureUseBit2",     "Map_ZQNRCV4_FutureUseBit3",
    "Map_ZQNRCV4_ReceiverOnBoardTamper", "Map_ZQNRCV4_PGM1Deactivation",
    "Map_ZQNRCV4_PGM2Deactivation",  "Map_ZQNRCV4_FutureUseBit7"};
// The position in each of these arrays is the bit number handed to ReadOptionBit and
// WriteOptionBit, so it must agree with the key's mask: entry 5 has mask 032, which is 1 << 5.
// Reordering the entries would test and set the wrong bits.
constexpr std::array<const char*, 8> kWQRCV4Options = {
    "Map_WQRCV4_LowBattery",        "Map_WQRCV4_CheckIn",
    "Map_WQRCV4_CheckInBaseTime",   "Map_WQRCV4_FutureUseBit3",
    "Map_WQRCV4_ReceiverOnBoardTamper", "Map_WQRCV4_PGM3Deactivation",
    "Map_WQRCV4_PGM4Deactivation",  "Map_WQRCV4_IgnoreTransmitterTamper"};
// Bits 5 and 6 carry plain option flags here; TWQTQX4_200 replaces this table with its own, where
// the same two bits are output modes.
constexpr std::array<const char*, 8> kTQX4Options = {
    "Map_WQTQX4_LowBattery",        "Map_WQTQX4_CheckIn",
    "Map_WQTQX4_CheckInBaseTime",   "Map_WQTQX4_RFJammingSupervision",
    "Map_WQTQX4_ReceiverOnBoardTamper", "Map_WQTQX4_FutureUseBit5",
    "Map_WQTQX4_FutureUseBit6",     "Map_WQTQX4_IgnoreTransmitterTamper"};
// Differs from kTQX4Options in entries 5 and 6 alone; their keys point at the same bits of byte
// 16, with masks 032 and 064.
constexpr std::array<const char*, 8> kTQX4_200Options = {
    "Map_WQTQX4_LowBattery",        "Map_WQTQX4_CheckIn",
    "Map_WQTQX4_CheckInBaseTime",   "Map_WQTQX4_RFJammingSupervision",
    "Map_WQTQX4_ReceiverOnBoardTamper", "Map_WQTQX4_V2_00_PGM1Mode",
    "Map_WQTQX4_V2_00_PGM2Mode",    "Map_WQTQX4_IgnoreTransmitterTamper"};
// These flags sit in byte 17, next to the first options byte, and are read and written by
// TWQTQX4_120 and the classes built on it.
constexpr std::array<const char*, 8> kTQX4Options2 = {
    "Map_WQTQX4_120_RemoteControlMode", "Map_WQTQX4_120_FutureUseBit1", "Map_WQTQX4_120_FutureUseBit2",
    "Map_WQTQX4_120_FutureUseBit3",     "Map_WQTQX4_120_FutureUseBit4", "Map_WQTQX4_120_FutureUseBit5",
    "Map_WQTQX4_120_FutureUseBit6",     "Map_WQTQX4_120_FutureUseBit7"};

// An aggregate, so the entries must keep the order of the struct's fields. The false is
// BaseTimeFirst: the timed flag is handled before the base time. A null flexible key would make
// the reader and writer skip that field.
const TWirelessPGMKeys kTQX4PGMKeys = {
    {"Map_WQTQX4_PGMActivationEvent", "Map_WQTQX4_PGMActivationSubEvent", "Map_WQTQX4_PGMActivationStart",
     "Map_WQTQX4_PGMActivationEnd", "Map_WQTQX4_PGMDeactivationEvent", "Map_WQTQX4_PGMDeactivationSubEvent",
     "Map_WQTQX4_PGMDeactivationStart", "Map_WQTQX4_PGMDeactivationEnd"},
    "Map_WQTQX4_PGMDelay",
    "Map_WQTQX4_PGMIsTimed",
    "Map_WQTQX4_PGMBaseTime",
    "Map_WQTQX4_PGMFlexibleDeactivation",
    false,
    "Map_WQTQX4_PGMSerialNumber",
    "Map_WQTQX4_PGMSignalStrength",
};

// Characters First to First + Count - 1 (from 1) of Text, as far as it has them, as an
// integer; nothing when they are no number (none at all among them).
std::optional<int32_t> WirelessSerialGroup(std::string_view Text, size_t First, size_t Count) {
  // substr throws when its start lies beyond the end of the text, so a group that begins too late
  // is turned into an empty one, which is no number. First counts from 1 and must not be 0, as
  // First - 1 would wrap.
  if (First > Text.size()) return foundation::TryStrToInt(std::string_view());
  // A group cut short by the end of the text still counts: for "12345" with First 5 and Count 2 it
  // is "5", giving 5.
  return foundation::TryStrToInt(Text.substr(First - 1, Count));
}

bool WirelessAllDigits(std::string_view Text) {
  // Empty text passes this test, so a caller that needs at least one digit has to check for
  // emptiness itself, as RemoteSerialWritten does.
  return std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool WirelessBlank(std::string_view Text) { return TrimBlanks(Text).empty(); }

// The buttons' four bytes, two actions each, high nibble first.
TValuesArray RemoteButtonBytes(const TRemoteControlModule& Remote) {
  // The masks keep an action from spilling into its neighbour's half of the byte. Actions 3 and 10
  // give 0x3A.
  const auto pair = [](TBtnModuleAction High, TBtnModuleAction Low) {
    return static_cast<uint8_t>(((static_cast<unsigned>(High) & 0x0F) << 4) | (static_cast<unsigned>(Low) & 0x0F));
  };
  // The order of the pairs is the layout in the image, and FillRemoteControlFields unpacks the
  // bytes in the same order. A change here needs the same change there, or the actions land on
  // other buttons.
  return {pair(Remote.ButtonA(), Remote.ButtonB()), pair(Remote.ButtonC(), Remote.ButtonD()),
          pair(Remote.ButtonAB(), Remote.ButtonCD()), pair(Remote.ButtonAC(), Remote.ButtonBD())};
}

// Undoes the packing of RemoteButtonBytes: from 0x3A this gives action 3, and ButtonLow gives
// action 10.
TBtnModuleAction ButtonHigh(uint8_t Byte) { return static_cast<TBtnModuleAction>(Byte >> 4); }
TBtnModuleAction ButtonLow(uint8_t Byte) { return static_cast<TBtnModuleAction>(Byte & 0x0F); }

std::string WirelessItemName(const char* Kind, int Number) { return std::string(Kind) + " " + std::to_string(Number); }

}  // namespace

// The table is built from the rows on the first call and then shared by every module, so callers
// must treat it as fixed for the life of the program.
const TMapTable& WirelessReceiverMapList() {
  static const TMapTable table(kWirelessReceiverRows);
  return table;
}

// ---- Serial codings --------------------------------------------------------------------------------

std::string ReceiverSerialText(uint8_t Byte0, uint8_t Byte1, uint8_t Byte2) {
  // The image holds the serial's last pair of digits first, so the bytes are joined from the third
  // back to the first: bytes 56, 34 and 12 give "123456".
  return foundation::IntToStrZeroPadded(Byte2, 2) + foundation::IntToStrZeroPadded(Byte1, 2) +
         foundation::IntToStrZeroPadded(Byte0, 2);
}

// The reverse of ReceiverSerialText. Blank text counts as a serial of zeros and not as an error;
// nothing is returned when one of the three pairs is no number.
std::optional<std::array<uint8_t, 3>> ReceiverSerialBytes(std::string_view Text) {
  std::array<uint8_t, 3> bytes{};
  if (WirelessBlank(Text)) return bytes;
  for (size_t i = 0; i < 3; ++i) {
    // The start runs 5, 3, 1, so the last pair goes into byte 0: "123456" gives 56, 34, 12. Text
    // of four characters or fewer fails at the first step because no pair starts at 5, and
    // characters after the sixth are ignored.
    const std::optional<int32_t> group = WirelessSerialGroup(Text, 5 - 2 * i, 2);
    if (!group) return std::nullopt;
    bytes[i] = static_cast<uint8_t>(*group & 0xFF);
  }
  return bytes;
}

std::string TransceiverSerialText(uint8_t Byte0, uint8_t Byte1) {
  // Three digits hold any byte value, so the text is six characters long whatever the bytes are.
  // Bytes 45 and 123 give "123045".
  return foundation::IntToStrZeroPadded(Byte1, 3) + foundation::IntToStrZeroPadded(Byte0, 3);
}

// The reverse of TransceiverSerialText, with two switches for text that does not fit. "123045"
// gives 45 and 123, and blank text gives two zeros whatever the switches say. Without
// NotANumberAsZero a group that is no number makes the whole result empty; with it the result is
// always filled.
std::optional<std::array<uint8_t, 2>> TransceiverSerialBytes(std::string_view Text, bool Above255AsZero,
                                                             bool NotANumberAsZero) {
  std::array<uint8_t, 2> bytes{};
  if (WirelessBlank(Text)) return bytes;
  for (size_t i = 0; i < 2; ++i) {
    // The second group of three digits belongs to byte 0, the first to byte 1. Text with fewer
    // than four characters has no second group, so "123" counts as not a number for byte 0.
    std::optional<int32_t> group = WirelessSerialGroup(Text, i == 0 ? 4 : 1, 3);
    if (!group && NotANumberAsZero) group = 0;
    if (!group) return std::nullopt;
    // Three digits can exceed a byte. For "300045" byte 1 becomes 0 with Above255AsZero, and 300 -
    // 256 = 44 without it. The check and the update of the same item must pass the same switches,
    // or the check would judge by another rule than the write.
    bytes[i] = Above255AsZero && *group > 255 ? uint8_t{0} : static_cast<uint8_t>(*group & 0xFF);
  }
  return bytes;
}

// Does not return: callers rely on the throw and dereference their empty-checked result straight
// after the call. The class name and the item's number go into the message so that the user can
// find the entry.
void RaiseSerialError(const TPanelModule& Module, const std::string& Item, const std::string& Serial) {
  throw foundation::EConvertError(Module.ClassName() + " " + Item + ": '" + Serial +
                                  "' is not a valid serial number");
}

// ---- The wireless outputs' fields ------------------------------------------------------------------

bool ReadWirelessInputLevels(TWirelessInput& Input, const char* SignalKey, const char* BatteryKey,
                             const char* PreviousKey, const TWirelessFieldReader& Read) {
  // The levels are stored one by one as they are read, so a false result can leave the signal
  // strength or battery life already renewed. Callers take false as the signal to end their whole
  // list.
  TValuesArray v;
  if (Read(SignalKey, v) == 0 || v.empty()) return false;
  Input.SetSignalStrength(v[0]);
  if (Read(BatteryKey, v) == 0 || v.empty()) return false;
  Input.SetCurrentBatteryLife(v[0]);
  if (Read(PreviousKey, v) == 0 || v.empty()) return false;
  Input.SetPreviousBatteryLife(v[0]);
  return true;
}

// Reads one output field by field into its setters. The first read that gives nothing ends it with
// false: fields before it have their new values, those after it keep the old ones. Read has the
// output's occurrence bound in by the caller, so this code knows nothing of numbering.
bool ReadWirelessPGMFields(TWQTQX4_PGM& Pgm, const TWirelessPGMKeys& Keys, const TWirelessFieldReader& Read) {
  TValuesArray v;
  const auto read = [&](const char* Key) { return Read(Key, v) != 0 && !v.empty(); };
  for (int k = 0; k < 8; ++k) {
    if (!read(Keys.Events[k])) return false;
    // Keys 0 to 3 belong to the activation event and 4 to 7 to the deactivation event, with the
    // same four fields in the same order. For k = 6 that is the deactivation event and 6 % 4 = 2,
    // its range start.
    TKRN_PGMEvent& event = k < 4 ? Pgm.PGM_EventActivation() : Pgm.PGM_EventDeActivation();
    switch (k % 4) {
      case 0: event.SetEventVal(v[0]); break;
      case 1: event.SetEventFeatureVal(v[0]); break;
      case 2: event.SetEventRangeStart(v[0]); break;
      default: event.SetEventRangeEnd(v[0]); break;
    }
  }
  if (!read(Keys.Delay)) return false;
  Pgm.SetPGM_Timer(v[0]);
  // The two steps are held as lambdas because the key set decides which comes first.
  const auto readTimed = [&] {
    if (!read(Keys.IsTimed)) return false;
    // The mask leaves the flag at its own place in the byte, so a set flag may read as 2 or 128
    // and must be compared with 0, not with 1.
    Pgm.SetPGMIsTimed(v[0] != 0);
    return true;
  };
  const auto readBaseTime = [&] {
    if (!read(Keys.BaseTime)) return false;
    Pgm.SetPGMBaseTime(v[0] != 0 ? TBaseTime::tbtMinute : TBaseTime::tbtSecond);
    return true;
  };
  // && stops at the first step that fails, so the order also decides which of the two fields is
  // still stored when a read gives nothing.
  if (Keys.BaseTimeFirst ? !(readBaseTime() && readTimed()) : !(readTimed() && readBaseTime())) return false;
  // A key set without this key leaves the output's option as it was and goes on to the serial.
  if (Keys.Flexible) {
    if (!read(Keys.Flexible)) return false;
    Pgm.SetFlexiblePGMDeacOption(v[0] != 0 ? TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation
                                           : TFlexiblePGMDeactivation::fpd_PGMTimerOnly);
  }
  // The buffer is shared by all reads here, so the size is checked before the second byte is
  // touched.
  if (!read(Keys.Serial) || v.size() < 2) return false;
  Pgm.SetSerialNumber(TransceiverSerialText(v[0], v[1]));
  // The signal strength is read last and has no counterpart in WriteWirelessPGMFields: it comes
  // from the module and is not sent back.
  if (!read(Keys.Signal)) return false;
  Pgm.SetPGMSignalStrength(v[0]);
  return true;
}

// Writes the fields in the order ReadWirelessPGMFields reads them. The serial comes in as finished
// bytes, because the classes differ in how they treat text that is no serial; a class that raises
// does so before the first field of this output is written.
void WriteWirelessPGMFields(const TWQTQX4_PGM& Pgm, const TWirelessPGMKeys& Keys,
                            const std::array<uint8_t, 2>& Serial, const TWirelessFieldWriter& Write) {
  const auto write = [&](const char* Key, uint32_t Value) {
    // Each of these fields goes out as one byte, the low eight bits of its value.
    Write(Key, TValuesArray{static_cast<uint8_t>(Value & 0xFF)});
  };
  // A flag's byte: the mask keeps every other bit as it stands.
  const auto flag = [](bool Value) { return Value ? 0xFFu : 0u; };
  const TKRN_PGMEvent& on = Pgm.PGM_EventActivation();
  const TKRN_PGMEvent& off = Pgm.PGM_EventDeActivation();
  write(Keys.Events[0], on.EventVal());
  write(Keys.Events[1], static_cast<uint32_t>(on.EventFeatureVal()));
  write(Keys.Events[2], on.EventRangeStart());
  write(Keys.Events[3], on.EventRangeEnd());
  write(Keys.Events[4], off.EventVal());
  write(Keys.Events[5], static_cast<uint32_t>(off.EventFeatureVal()));
  write(Keys.Events[6], off.EventRangeStart());
  write(Keys.Events[7], off.EventRangeEnd());
  write(Keys.Delay, Pgm.PGM_Timer());
  // Worked out once because the write stands either before or after the timed flag; BaseTimeFirst
  // lets exactly one of the two lines run.
  const uint32_t minute = flag(Pgm.PGMBaseTime() == TBaseTime::tbtMinute);
  if (Keys.BaseTimeFirst) write(Keys.BaseTime, minute);
  write(Keys.IsTimed, flag(Pgm.PGMIsTimed()));
  if (!Keys.BaseTimeFirst) write(Keys.BaseTime, minute);
  if (Keys.Flexible)
    write(Keys.Flexible, flag(Pgm.FlexiblePGMDeacOption() == TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation));
  Write(Keys.Serial, TValuesArray{Serial[0], Serial[1]});
}

// ---- The lists and the output ------------------------------------------------------------------------

TWirelessInputList::TWirelessInputList() { SetClassRef(&TWirelessInput::StaticClassInfo()); }

// The kind handed on is the list's own class, while SyncList below passes the class of the items.
void TWirelessInputList::CopyList(const foundation::THalvionObjectList* Source) {
  CopyListOfKind(*this, Source, StaticClassInfo());
}

void TWirelessInputList::SyncList(const foundation::THalvionObjectList* Source) {
  SyncChangedItems(*this, Source, TWirelessInput::StaticClassInfo());
}

TWirelessRemoteControlList::TWirelessRemoteControlList() {
  SetClassRef(&TRemoteControlModule::StaticClassInfo());
}

void TWirelessRemoteControlList::CopyList(const foundation::THalvionObjectList* Source) {
  CopyListOfKind(*this, Source, StaticClassInfo());
}

void TWirelessRemoteControlList::SyncList(const foundation::THalvionObjectList* Source) {
  // A missing source or the list itself leaves the items alone.
  if (Source && Source != this) AssignItemsFrom(*this, *Source, TRemoteControlModule::StaticClassInfo());
}

// The signal strength is the output's report, not its programming: it is not copied.
void TWQTQX4_PGM::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // A source of another output class gives just the inherited part. The timed flag is copied
  // directly, so this line sets no change mark.
  if (const auto* source = dynamic_cast<const TWQTQX4_PGM*>(&Source)) FPGMIsTimed = source->FPGMIsTimed;
}

bool TWQTQX4_PGM::IsDifferent(const foundation::THalvionObject* Source) const {
  // The parent's answer comes first; the fields added by this class are compared only with a
  // source of this class. For a nil source or another class that last step reports no difference.
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TWQTQX4_PGM*>(Source);
  return source && FieldsDiffer(*source);
}

// ---- TWirelessReceiver -----------------------------------------------------------------------------

TWirelessReceiver::TWirelessReceiver()
    : FInputs(std::make_unique<TWirelessInputList>()),
      FRemoteControls(std::make_unique<TWirelessRemoteControlList>()) {
  // A change in a list or its items is passed on to the module, so that it counts as a change of
  // the module. The handler holds a bare pointer to the module, which works because the module
  // owns the list.
  FInputs->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
  FRemoteControls->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
}

TWirelessReceiver::~TWirelessReceiver() = default;

void TWirelessReceiver::Assign(const netmsg::TPersistent& Source) {
  TPanelModule::Assign(Source);
  const auto* source = dynamic_cast<const TWirelessReceiver*>(&Source);
  // By now the module part is copied. A source that is no wireless receiver ends here, with this
  // module's inputs and remotes unchanged.
  if (!source || source == this) return;
  FInputs->Assign(*source->FInputs);
  FRemoteControls->Assign(*source->FRemoteControls);
}

// Index is the occurrence, from 1. Callers treat a result of 0 as nothing read and check the size
// of Values as well before they index it.
int32_t TWirelessReceiver::ReadItem(std::string_view Key, TValuesArray& Values, int32_t Index) {
  return ReadMapItem(EepromManager(), WirelessReceiverMapList(), Key, Values, Index);
}

void TWirelessReceiver::WriteItem(std::string_view Key, const TValuesArray& Values, int32_t Index) {
  WriteMapItem(EepromManager(), WirelessReceiverMapList(), Key, Values, Index);
}

// The value keeps its place in the byte, so it is shifted down: bit 5 set reads as 32, and 32 >> 5
// is 1. Unlike the list readers, a read that gives nothing is not skipped here but counts as a
// cleared option.
bool TWirelessReceiver::ReadOptionBit(int Bit, std::string_view Key) {
  TValuesArray values;
  if (ReadItem(Key, values) == 0 || values.empty()) return false;
  return ((values[0] >> Bit) & 1) != 0;
}

void TWirelessReceiver::WriteOptionBit(int Bit, bool Value, std::string_view Key) {
  // The flag is written at its own bit, 32 for bit 5, and the key's mask keeps the other seven
  // options in the byte. Bit and key therefore have to name the same place.
  WriteItem(Key, TValuesArray{static_cast<uint8_t>(Value ? 1u << Bit : 0u)});
}

// Reads the assigned user, then the four button bytes. When the buttons cannot be read the new
// user number stays stored, and the false result ends the caller's list.
bool TWirelessReceiver::FillRemoteControlFields(TRemoteControlModule& Remote, std::string_view UserKey,
                                                std::string_view ButtonsKey, int32_t Index) {
  TValuesArray v;
  if (ReadItem(UserKey, v, Index) == 0 || v.empty()) return false;
  Remote.SetUserNo(v[0]);
  // Fewer than four bytes count as a failed read, so the buttons are replaced together or not at
  // all.
  if (ReadItem(ButtonsKey, v, Index) == 0 || v.size() < 4) return false;
  Remote.SetButtonA(ButtonHigh(v[0]));
  Remote.SetButtonB(ButtonLow(v[0]));
  Remote.SetButtonC(ButtonHigh(v[1]));
  Remote.SetButtonD(ButtonLow(v[1]));
  Remote.SetButtonAB(ButtonHigh(v[2]));
  Remote.SetButtonCD(ButtonLow(v[2]));
  Remote.SetButtonAC(ButtonHigh(v[3]));
  Remote.SetButtonBD(ButtonLow(v[3]));
  return true;
}

void TWirelessReceiver::UpdateRemoteControlFields(const TRemoteControlModule& Remote, std::string_view UserKey,
                                                  std::string_view ButtonsKey, int32_t Index) {
  WriteItem(UserKey, TValuesArray{static_cast<uint8_t>(Remote.UserNo() & 0xFF)}, Index);
  WriteItem(ButtonsKey, RemoteButtonBytes(Remote), Index);
}

// Adapts keys built as strings to the plain pointers ReadWirelessInputLevels takes. The pointers
// stay valid because the strings outlive the call, and the lambda binds the occurrence.
bool TWirelessReceiver::FillInputLevels(TWirelessInput& Input, const std::string& SignalKey,
                                        const std::string& BatteryKey, const std::string& PreviousKey, int32_t Index) {
  return ReadWirelessInputLevels(Input, SignalKey.c_str(), BatteryKey.c_str(), PreviousKey.c_str(),
                                 [&](const char* Key, TValuesArray& Values) { return ReadItem(Key, Values, Index); });
}

// The caller gets nil for a family other than 57, 58 and 59. Version and Revision matter for
// family 59 alone.
TModulePtr TWirelessReceiver::CreateReceiver(uint8_t AFamily, uint8_t Version, uint8_t Revision) {
  switch (AFamily) {
    case 57: return CreatePanelModule<TZQNRCV4>();
    case 58: return CreatePanelModule<TWQRCV4>();
    case 59: {
      // Tested before the ranges, since version 5 would otherwise fall through to TWQTQX4_200 at
      // the end.
      if (Version == 5) return CreatePanelModule<TWQTQX4_500>();
      // The limits are hexadecimal, so the revision's digits are read as hex: version 1 with
      // revision 0x20 gives 0x120 and TWQTQX4_120, while a revision of decimal 20 is 0x14, gives
      // 0x114 and TWQTQX4. What lies outside both ranges, such as version 0, version 2 or 0x19A,
      // becomes TWQTQX4_200.
      const unsigned word = Version * 256u + Revision;
      if (word >= 0x100 && word <= 0x119) return CreatePanelModule<TWQTQX4>();
      if (word >= 0x120 && word <= 0x199) return CreatePanelModule<TWQTQX4_120>();
      return CreatePanelModule<TWQTQX4_200>();
    }
    default: return nullptr;
  }
}

// ---- The receivers -----------------------------------------------------------------------------------

void TWirelessReceiver::FillOptionBits(const std::array<const char*, 8>& Keys, std::array<bool, 8>& Options,
                                       bool ThroughSetters) {
  // Each bit is read through its own key. With ThroughSetters a value goes through StoreAndMark,
  // which has the module at hand for the change mark; without it the flag is overwritten silently.
  // A read that gives nothing stores false in either case.
  for (int bit = 0; bit < 8; ++bit) {
    const bool value = ReadOptionBit(bit, Keys[static_cast<size_t>(bit)]);
    if (ThroughSetters)
      StoreAndMark(*this, Options[static_cast<size_t>(bit)], value);
    else
      Options[static_cast<size_t>(bit)] = value;
  }
}

// Eight masked writes, one for each option, so the byte is built up bit by bit and not written in
// one go.
void TWirelessReceiver::UpdateOptionBits(const std::array<const char*, 8>& Keys, const std::array<bool, 8>& Options) {
  for (int bit = 0; bit < 8; ++bit)
    WriteOptionBit(bit, Options[static_cast<size_t>(bit)], Keys[static_cast<size_t>(bit)]);
}

// Number serves the error text only. The dereference at the end is reached just when the
// conversion succeeded, as RaiseSerialError throws.
std::array<uint8_t, 3> TWirelessReceiver::ReceiverInputSerial(const TWirelessInput& Input, int Number) const {
  const std::optional<std::array<uint8_t, 3>> bytes = ReceiverSerialBytes(Input.SerialNumber());
  if (!bytes) RaiseSerialError(*this, WirelessItemName("input", Number), Input.SerialNumber());
  return *bytes;
}

// A dry run of the conversion UpdateReceiverInputs does later; the bytes are thrown away and what
// counts is the exception. A blank serial passes, since it converts to zeros.
void TWirelessReceiver::CheckReceiverSerials() const {
  for (int n = 1; n <= FInputs->Count(); ++n)
    if (const TWirelessInput* input = FInputs->GetItem(n - 1)) ReceiverInputSerial(*input, n);
}

// Prefix picks the key family, so both receivers share this code: "Map_WQRCV4_" +
// "ZoneSerialNumber" is one such key.
void TWirelessReceiver::FillReceiverInputs(const std::string& Prefix) {
  TValuesArray v;
  for (int n = 1; n <= FInputs->Count(); ++n) {
    TWirelessInput* input = FInputs->GetItem(n - 1);
    // A missing item is skipped but n still counts it, so the inputs after it keep their own
    // places in the image.
    if (!input) continue;
    // Ends the whole list, not just this input; the inputs from here on keep what they had.
    if (ReadItem(Prefix + "ZoneSerialNumber", v, n) == 0 || v.size() < 3) return;
    input->SetSerialNumber(ReceiverSerialText(v[0], v[1], v[2]));
    if (!FillInputLevels(*input, Prefix + "ZoneSignalStrength", Prefix + "ZoneBatteryLife",
                         Prefix + "ZonePrevBatteryLife", n))
      return;
  }
}

// Writes serials alone: signal strength and battery values are reports and are only read. It also
// alters the items, because a blank serial is replaced by "000000" in the input itself.
void TWirelessReceiver::UpdateReceiverInputs(const std::string& Prefix) {
  for (int n = 1; n <= FInputs->Count(); ++n) {
    TWirelessInput* input = FInputs->GetItem(n - 1);
    if (!input) continue;
    // An input never learnt is written as zeros, as the transceivers do.
    if (WirelessBlank(input->SerialNumber())) input->SetSerialNumber("000000");
    const std::array<uint8_t, 3> bytes = ReceiverInputSerial(*input, n);
    WriteItem(Prefix + "ZoneSerialNumber", TValuesArray(bytes.begin(), bytes.end()), n);
  }
}

// These remotes have no serial in the receivers' map; the assigned user and the buttons are what
// the image holds for them.
void TWirelessReceiver::FillReceiverRemotes(const std::string& Prefix) {
  for (int n = 1; n <= FRemoteControls->Count(); ++n) {
    TRemoteControlModule* remote = FRemoteControls->GetItem(n - 1);
    if (!remote) continue;
    if (!FillRemoteControlFields(*remote, Prefix + "RemoteAssignedToUser", Prefix + "RemoteButtonEvents", n)) return;
  }
}

// Writes what FillReceiverRemotes reads, in the same occurrences.
void TWirelessReceiver::UpdateReceiverRemotes(const std::string& Prefix) {
  for (int n = 1; n <= FRemoteControls->Count(); ++n)
    if (const TRemoteControlModule* remote = FRemoteControls->GetItem(n - 1))
      UpdateRemoteControlFields(*remote, Prefix + "RemoteAssignedToUser", Prefix + "RemoteButtonEvents", n);
}

// The two receivers differ in their keys and in how their option reader stores.
#define HRVS_RCV4_DEFINE(Class, Prefix, Keys, ThroughSetters)                          \
  void Class::AfterCreation() {                                                        \
    TWirelessReceiver::AfterCreation();                                                \
    CreateReceiverItems();                                                             \
  }                                                                                    \
  void Class::CreateReceiverItems() {                                                  \
    Inputs().AddInputs(16);                                                            \
    RemoteControls().AddRemoteControls(16);                                            \
  }                                                                                    \
  void Class::FillModule() {                                                           \
    if (!StartMappedFill(*this)) return;                                               \
    FillSystemOptions();                                                               \
    FillInputList();                                                                   \
    FillRemoteControlList();                                                           \
  }                                                                                    \
  void Class::UpdateModule() {                                                         \
    if (UseInternalMapping) CheckSerials();                                            \
    if (!StartMappedUpdate(*this)) return;                                             \
    UpdateSystemOptions();                                                             \
    UpdateInputList();                                                                 \
    UpdateRemoteControlList();                                                         \
  }                                                                                    \
  void Class::FillInputList() { FillReceiverInputs(Prefix); }                          \
  void Class::UpdateInputList() { UpdateReceiverInputs(Prefix); }                      \
  void Class::FillRemoteControlList() { FillReceiverRemotes(Prefix); }                 \
  void Class::UpdateRemoteControlList() { UpdateReceiverRemotes(Prefix); }             \
  void Class::FillSystemOptions() { FillOptionBits(Keys, FOptions, ThroughSetters); }  \
  void Class::UpdateSystemOptions() { UpdateOptionBits(Keys, FOptions); }              \
  void Class::CheckSerials() const { CheckReceiverSerials(); }                         \
  void Class::Assign(const netmsg::TPersistent& Source) {                              \
    TWirelessReceiver::Assign(Source);                                                 \
    const auto* source = dynamic_cast<const Class*>(&Source);                          \
    if (source && source != this) FOptions = source->FOptions;                         \
  }

// In the generated UpdateModule the serials are checked before StartMappedUpdate, so a bad one
// raises before the options are written. The last argument sends the first receiver's options
// through StoreAndMark and stores the second's directly. AfterCreation makes sixteen inputs and
// sixteen remotes, which the fill and update loops then walk by count.
HRVS_RCV4_DEFINE(TZQNRCV4, "Map_ZQNRCV4_", kZQNRCV4Options, true)
HRVS_RCV4_DEFINE(TWQRCV4, "Map_WQRCV4_", kWQRCV4Options, false)
#undef HRVS_RCV4_DEFINE

// ---- The transceivers --------------------------------------------------------------------------------

TWQTQX4::TWQTQX4() : FEventList(std::make_unique<TTQX4_EventList>()) {
  SetModuleInputCount(32);
  // The output list and the event list report changes to the module just as the inputs and remotes
  // set up by the parent do.
  PGMList().OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
  FEventList->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
  // The parent's intervals are dropped so that one transfer range remains. It starts at the
  // options byte 16 and reaches past the last mapped byte of this class, the signal strength of
  // output 8 at 1104 + 7 = 1111.
  AddressList().Clear();
  AddressList().AddAddressInterval(16, 1112, true);
}

TWQTQX4::~TWQTQX4() = default;

void TWQTQX4::AfterCreation() {
  TWirelessReceiver::AfterCreation();
  // The items are made here and not in the constructor, where a virtual call would not reach the
  // version of CreateReceiverItems in TWQTQX4_200.
  CreateReceiverItems();
}

void TWQTQX4::CreateReceiverItems() {
  Inputs().AddInputs(32);
  RemoteControls().AddRemoteControls(32);
  // PGMAt casts to this class, so outputs of another class would be passed over by the fill,
  // update and check loops.
  PGMList().CreateItems(&TWQTQX4_PGM::StaticClassInfo(), 8);
}

void TWQTQX4::Assign(const netmsg::TPersistent& Source) {
  TWirelessReceiver::Assign(Source);
  const auto* source = dynamic_cast<const TWQTQX4*>(&Source);
  // The parent has copied its part by this point. What this class adds is the options, copied
  // without a change mark, and the event list; a source of another class leaves both as they were.
  if (!source || source == this) return;
  FOptions = source->FOptions;
  FEventList->Assign(*source->FEventList);
}

void TWQTQX4::FillModule() {
  // A false result means there is nothing to read from the image here, and the items stay
  // untouched. Past this point each list stands alone: a failed read ends its own list and the
  // next step still runs.
  if (!StartMappedFill(*this)) return;
  FillSystemOptions();
  FillInputList();
  FillPGMList();
  FillRemoteControlList();
}

void TWQTQX4::UpdateModule() {
  // Has to come before StartMappedUpdate and the writes below. A serial that fails in the middle
  // of the update would leave an image that is half old and half new.
  if (UseInternalMapping) CheckSerials();
  if (!StartMappedUpdate(*this)) return;
  UpdateSystemOptions();
  UpdateInputList();
  UpdatePGMList();
  UpdateRemoteControlList();
}

// Stored through StoreAndMark, so the module can notice options that the image changed.
void TWQTQX4::FillSystemOptions() { FillOptionBits(kTQX4Options, FOptions, true); }
void TWQTQX4::UpdateSystemOptions() { UpdateOptionBits(kTQX4Options, FOptions); }

// Goes like FillReceiverInputs but with two serial bytes for each input in place of three.
void TWQTQX4::FillInputList() {
  TValuesArray v;
  for (int n = 1; n <= Inputs().Count(); ++n) {
    TWirelessInput* input = Inputs().GetItem(n - 1);
    if (!input) continue;
    if (ReadItem("Map_WQTQX4_ZoneSerialNumber", v, n) == 0 || v.size() < 2) return;
    input->SetSerialNumber(TransceiverSerialText(v[0], v[1]));
    if (!FillInputLevels(*input, "Map_WQTQX4_ZoneSignalStrength", "Map_WQTQX4_ZoneBatteryLife",
                         "Map_WQTQX4_ZonePrevBatteryLife", n))
      return;
  }
}

void TWQTQX4::UpdateInputList() {
  for (int n = 1; n <= Inputs().Count(); ++n) {
    TWirelessInput* input = Inputs().GetItem(n - 1);
    if (!input) continue;
    // Changes the input as well as the image: afterwards the item itself holds "000000".
    if (WirelessBlank(input->SerialNumber())) input->SetSerialNumber("000000");
    // A group above 255 becomes 0 for inputs, so "300045" is written as 45 and 0. CheckSerials
    // uses the same switch, so after it has passed this conversion gives a result.
    const std::optional<std::array<uint8_t, 2>> bytes = TransceiverSerialBytes(input->SerialNumber(), true);
    if (!bytes) RaiseSerialError(*this, WirelessItemName("input", n), input->SerialNumber());
    WriteItem("Map_WQTQX4_ZoneSerialNumber", TValuesArray{(*bytes)[0], (*bytes)[1]}, n);
  }
}

void TWQTQX4::FillRemoteControlList() {
  TValuesArray v;
  for (int n = 1; n <= RemoteControls().Count(); ++n) {
    TRemoteControlModule* remote = RemoteControls().GetItem(n - 1);
    if (!remote) continue;
    // A transceiver keeps the remote's serial in the image, which the receivers do not; user and
    // buttons follow through the shared reader.
    if (ReadItem("Map_WQTQX4_RemoteSerialNumber", v, n) == 0 || v.size() < 2) return;
    remote->SetSerialNo(TransceiverSerialText(v[0], v[1]));
    if (!FillRemoteControlFields(*remote, "Map_WQTQX4_RemoteAssignedToUser", "Map_WQTQX4_RemoteButtonEvents", n))
      return;
  }
}

namespace {

// A remote's serial is written only when it is digits and nothing else.
bool RemoteSerialWritten(const std::string& Serial) { return !Serial.empty() && WirelessAllDigits(Serial); }

}  // namespace

void TWQTQX4::UpdateRemoteControlList() {
  for (int n = 1; n <= RemoteControls().Count(); ++n) {
    const TRemoteControlModule* remote = RemoteControls().GetItem(n - 1);
    if (!remote) continue;
    // An empty serial or one with other characters leaves the two serial bytes in the image as
    // they stand. The user and the buttons below are written either way.
    if (RemoteSerialWritten(remote->SerialNo())) {
      const std::optional<std::array<uint8_t, 2>> bytes = TransceiverSerialBytes(remote->SerialNo(), false);
      // Digits alone are not enough: "123" passes the test above but has no second group and
      // raises here.
      if (!bytes) RaiseSerialError(*this, WirelessItemName("remote control", n), remote->SerialNo());
      WriteItem("Map_WQTQX4_RemoteSerialNumber", TValuesArray{(*bytes)[0], (*bytes)[1]}, n);
    }
    UpdateRemoteControlFields(*remote, "Map_WQTQX4_RemoteAssignedToUser", "Map_WQTQX4_RemoteButtonEvents", n);
  }
}

// Index counts from 0, unlike the map occurrences. Callers must expect nil, both for a place
// outside the list and for an item of another class.
TWQTQX4_PGM* TWQTQX4::PGMAt(int Index) const {
  if (Index < 0 || Index >= PGMList().Count()) return nullptr;
  return dynamic_cast<TWQTQX4_PGM*>(PGMList().GetItem(Index));
}

std::array<uint8_t, 2> TWQTQX4::PGMSerialBytes(const TWQTQX4_PGM& Pgm, int) const {
  // With the last switch on, a group that is no number becomes 0, so the result is always filled
  // and can be dereferenced unchecked: "12A045" gives 45 and 0. TWQTQX4_500 is stricter and needs
  // the index for its error text.
  return *TransceiverSerialBytes(Pgm.SerialNumber(), false, true);
}

void TWQTQX4::FillPGMList() {
  for (int k = 0; k < PGMList().Count(); ++k) {
    TWQTQX4_PGM* pgm = PGMAt(k);
    if (!pgm) continue;
    // The list counts from 0 and the map from 1, hence k + 1 in the reader.
    const bool read = ReadWirelessPGMFields(*pgm, kTQX4PGMKeys, [&](const char* Key, TValuesArray& Values) {
      return ReadItem(Key, Values, k + 1);
    });
    if (!read) return;
  }
}

void TWQTQX4::UpdatePGMList() {
  for (int k = 0; k < PGMList().Count(); ++k) {
    const TWQTQX4_PGM* pgm = PGMAt(k);
    if (!pgm) continue;
    // The serial is converted as an argument, before the writer starts, so a class that raises on
    // it leaves this output's fields unwritten.
    WriteWirelessPGMFields(*pgm, kTQX4PGMKeys, PGMSerialBytes(*pgm, k + 1),
                           [&](const char* Key, const TValuesArray& Values) { WriteItem(Key, Values, k + 1); });
  }
}

// Repeats the conversions of the three update methods without writing. The switches and the test
// for a written remote serial have to stay the same as theirs, or an update could still raise
// halfway through.
void TWQTQX4::CheckSerials() const {
  for (int n = 1; n <= Inputs().Count(); ++n) {
    const TWirelessInput* input = Inputs().GetItem(n - 1);
    if (input && !TransceiverSerialBytes(input->SerialNumber(), true))
      RaiseSerialError(*this, WirelessItemName("input", n), input->SerialNumber());
  }
  for (int n = 1; n <= RemoteControls().Count(); ++n) {
    const TRemoteControlModule* remote = RemoteControls().GetItem(n - 1);
    if (remote && RemoteSerialWritten(remote->SerialNo()) && !TransceiverSerialBytes(remote->SerialNo(), false))
      RaiseSerialError(*this, WirelessItemName("remote control", n), remote->SerialNo());
  }
  // With this class's PGMSerialBytes the loop cannot raise; it is here for TWQTQX4_500, whose
  // version does.
  for (int k = 0; k < PGMList().Count(); ++k)
    if (const TWQTQX4_PGM* pgm = PGMAt(k)) PGMSerialBytes(*pgm, k + 1);
}

// ---- TWQTQX4_120 -------------------------------------------------------------------------------------

void TWQTQX4_120::Assign(const netmsg::TPersistent& Source) {
  TWQTQX4::Assign(Source);
  const auto* source = dynamic_cast<const TWQTQX4_120*>(&Source);
  // From a transceiver without the second options byte, FOptions2 stays as it was.
  if (source && source != this) FOptions2 = source->FOptions2;
}

void TWQTQX4_120::FillModule() {
  // Read ahead of the parent's fill, and so before StartMappedFill; the condition keeps the image
  // out of it when there is no internal mapping.
  if (UseInternalMapping) FillSystemOptions2();
  TWQTQX4::FillModule();
}

void TWQTQX4_120::UpdateModule() {
  if (UseInternalMapping) {
    // The parent checks the serials too, but only after the second options byte has been written.
    // This earlier check keeps that byte unwritten when a serial is bad; the parent's repeat then
    // finds nothing new.
    CheckSerials();
    UpdateSystemOptions2();
  }
  TWQTQX4::UpdateModule();
}

// Stored directly, without a change mark, unlike the first options byte.
void TWQTQX4_120::FillSystemOptions2() { FillOptionBits(kTQX4Options2, FOptions2, false); }
void TWQTQX4_120::UpdateSystemOptions2() { UpdateOptionBits(kTQX4Options2, FOptions2); }

// ---- TWQTQX4_200 and TWQTQX4_500 --------------------------------------------------------------------

TWQTQX4_200::TWQTQX4_200() {
  // The parent's constructor has already added its own range, which would otherwise stay beside
  // this one. The new end, 1337, is the options byte of output 8 in the V2_00 rows: 1190 + 7 * 21
  // = 1337.
  AddressList().Clear();
  AddressList().AddAddressInterval(16, 1337, true);
}

// Makes no remote controls, so the remote loops of fill, update and check have nothing to walk
// unless the list is filled by other means, such as Assign from a receiver that has some. The
// outputs get labels numbered upwards from FirstPGMLabel().
void TWQTQX4_200::CreateReceiverItems() {
  Inputs().AddInputs(32);
  PGMList().CreateItems(&TWQTQX4_PGM::StaticClassInfo(), 8);
  for (int k = 0; k < 8; ++k)
    if (TWQTQX4_PGM* pgm = PGMAt(k))
      pgm->SetPGM_Label(NumberedLabel(402, "PGM", static_cast<uint32_t>(k + FirstPGMLabel()), " #"));
}

void TWQTQX4_200::Assign(const netmsg::TPersistent& Source) {
  TWQTQX4_120::Assign(Source);
  const auto* source = dynamic_cast<const TWQTQX4_200*>(&Source);
  if (!source || source == this) return;
  // The modes are kept outside FOptions, so the copies made by the parent classes do not cover
  // them.
  FPGM1Mode = source->FPGM1Mode;
  FPGM2Mode = source->FPGM2Mode;
}

void TWQTQX4_200::FillSystemOptions() {
  // Bits 5 and 6 go to the two output modes, and entries 5 and 6 of FOptions are left alone; the
  // other six bits are stored as flags.
  for (int bit = 0; bit < 8; ++bit) {
    const bool value = ReadOptionBit(bit, kTQX4_200Options[static_cast<size_t>(bit)]);
    if (bit == 5)
      SetPGM1Mode(value);
    else if (bit == 6)
      SetPGM2Mode(value);
    else
      StoreOptionFlag(FOptions, bit, value);
  }
}

void TWQTQX4_200::UpdateSystemOptions() {
  // Works on a copy so that the modes can take places 5 and 6 without touching FOptions. What
  // FOptions holds at those two places does not reach the image.
  std::array<bool, 8> options = FOptions;
  options[5] = FPGM1Mode;
  options[6] = FPGM2Mode;
  UpdateOptionBits(kTQX4_200Options, options);
}

// Raises where the parent puts 0: a serial with a group that is no number stops the update. Blank
// text still gives two zeros. CheckSerials goes through this method as well, so the error comes
// before the first write.
std::array<uint8_t, 2> TWQTQX4_500::PGMSerialBytes(const TWQTQX4_PGM& Pgm, int Index) const {
  const std::optional<std::array<uint8_t, 2>> bytes = TransceiverSerialBytes(Pgm.SerialNumber(), false);
  if (!bytes) RaiseSerialError(*this, WirelessItemName("PGM", Index), Pgm.SerialNumber());
  return *bytes;
}

// ---- TRTWirelessReceiver ---------------------------------------------------------------------------

TModulePtr TRTWirelessReceiver::CreateReceiver(uint8_t AFamily, uint8_t, uint8_t) {
  // One class covers all versions of family 59 here; the version and revision are not looked at,
  // and another family gives nil.
  if (AFamily == 59) return CreatePanelModule<TRT_TQX4>();
  return nullptr;
}

}  // namespace panel
