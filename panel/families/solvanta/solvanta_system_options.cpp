// The system options, panel setting and timing of the Solvanta panel: record type 14 (SYSTEM
// OPTIONS), record 1, the only record of its type.
//
//   group 0 13 bytes  option bytes: 0 hardware, 1 zone 1, 2 zone 2, 3 arm inhibit, 4 user,
//                     5 access, 6 DST country code, 7 phone line 1, 8 phone line 2,
//                     9 reporting 1 (bit 1: the account choice), 10 reporting 2, 11 PC modem,
//                     12 event options
//   group 1  1 byte   panel partition            group 2  1 byte  trouble shutdown
//   group 3  3 bytes  auto test report, test-report hour, minute
//   group 4  2 bytes  power-failure report delay, power-failure restore report delay
//   group 5  6 bytes  ring counter, answer-machine override, TLM fail timer, delay between
//                     dialing attempts, delay of alarm transmission, maximum dialing attempts
//   group 6  2 bytes  pager delay, repeat of the pager report code
//   group 7  2 bytes  armed and disarmed report delay
//   group 8  8 bytes  panel ID (bytes 0-3), PC password (bytes 4-7), two hex digits a byte
//   group 9  5 bytes  event call of system trouble restore and of special reporting (bytes 0
//                     and 1, the value less 1, 255 kept); bytes 2-4 carried through
//   group 12 32 bytes the area label, blank-padded
//   group 17 8 bytes  latitude and longitude, little-endian 32-bit floats
// An option byte is rebuilt whole from its group: a bit the group does not define is written 0.
// The panel ID and PC password are never logged.
#include <bit>
#include <optional>

#include "netmsg/published_properties.h"
#include "panel/families/solvanta/solvanta_option_bits.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/solvanta_reporting_records.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/record_items.h"
#include "panel/options/system_options_containers.h"
#include "platform/clock.h"

namespace panel {

using namespace solvanta_reporting;

namespace {

// Copies system option values between the panel's in-memory objects and the groups of one record.
// A Store method puts the value into its object and then writes the record group; most do so by
// reading the whole group, changing their own bytes and storing it back, so values that share the
// group survive. A Retrieve method goes the other way: it reads the group, passes the decoded
// value to the object and returns what the object holds, so a failed read leaves the held value
// standing. The Fill and Set methods at the end chain these for a whole object, and lower the
// changed flags once the copying is done.
constexpr uint32_t kPartitionGroup = 1;
constexpr uint32_t kTroubleShutdownGroup = 2;
// A group with more than one byte has its length beside its number. Both go into each access,
// because the length is what a short group is padded to before an offset in it is used.
constexpr uint32_t kReportTimeGroup = 3;
constexpr uint32_t kReportTimeLength = 3;
constexpr uint32_t kPowerFailureDelayGroup = 4;
constexpr uint32_t kPowerFailureDelayLength = 2;
// Six one-byte values share this group at offsets 0 to 5. Storing one of them, such as the TLM
// fail timer at offset 2, rewrites all six bytes with the other five as they were read.
constexpr uint32_t kRingCounterGroup = 5;
constexpr uint32_t kRingCounterLength = 6;
constexpr uint32_t kPagerGroup = 6;
constexpr uint32_t kPagerLength = 2;
constexpr uint32_t kReportDelayGroup = 7;
constexpr uint32_t kReportDelayLength = 2;
constexpr uint32_t kPanelIDGroup = 8;
constexpr uint32_t kPanelIDLength = 8;
// The two codes take four bytes each of the same eight-byte group, so a change to either has to
// carry the other one through.
constexpr size_t kPanelIDOffset = 0;
constexpr size_t kPCPasswordOffset = 4;
constexpr uint32_t kEventCallGroup = 9;
constexpr uint32_t kEventCallLength = 5;
constexpr uint32_t kAreaLabelGroup = 12;
constexpr uint32_t kPositionGroup = 17;
constexpr uint32_t kPositionLength = 8;

// Offsets into group 0. Offset 9 has no entry here: the reporting options 1 rows further down use
// kReportingOptions1Byte instead.
enum TOptionByte : size_t {
  kHardwareByte = 0,
  kZone1Byte = 1,
  kZone2Byte = 2,
  kArmInhibitByte = 3,
  kUserByte = 4,
  kAccessByte = 5,
  kDSTByte = 6,
  kPhoneLine1Byte = 7,
  kPhoneLine2Byte = 8,
  kReporting2Byte = 10,
  kPCModemByte = 11,
  kEventByte = 12,
};

using HW = TSolvanta_HardwareOptions;
// A row ties a bit number to the getter that supplies it on encoding and the setter that receives
// it on decoding. Bit 4 has no row, so it comes out 0 whenever this byte is rebuilt. With only
// BatteryChargeCurrent and NoBellCutOff on, bits 0 and 5 give 0x21.
constexpr TOptionBit<HW> kHardwareBits[] = {
    {0, &HW::BatteryChargeCurrent, &HW::SetBatteryChargeCurrent},
    {1, &HW::ACFailNotDisplayed, &HW::SetACFailNotDisplayed},
    {2, &HW::PowerSavingMode, &HW::SetPowerSavingMode},
    {3, &HW::IPTroubleNotDisplayed, &HW::SetIPTroubleNotDisplayed},
    {5, &HW::NoBellCutOff, &HW::SetNoBellCutOff},
    {6, &HW::BellLimitProcess, &HW::SetBellLimitProcess},
    {7, &HW::CombusSpeed, &HW::SetCombusSpeed},
};

using Z1 = TSolvanta_ZoneOptions1;
constexpr TOptionBit<Z1> kZone1Bits[] = {
    {0, &Z1::PGM1Is2WireSmoke, &Z1::SetPGM1Is2WireSmoke},
    {2, &Z1::ATZ, &Z1::SetATZ},
    {3, &Z1::SerialParallelATZ, &Z1::SetSerialParallelATZ},
};

using Z2 = TSolvanta_ZoneOptions2;
// Only the single-bit options are listed. Bits 0-1 and 4-5 hold two-bit choices that EncodeZone2
// and DecodeZone2 handle themselves; a row for one of those bits would collide with them.
constexpr TOptionBit<Z2> kZone2Bits[] = {
    {2, &Z2::TamperOnBypassedZone, &Z2::SetTamperOnBypassedZone},
    {6, &Z2::SupervisionOnBypassedZone, &Z2::SetSupervisionOnBypassedZone},
};

using AI = TSolvanta_ArmInhibitOptions;
constexpr TOptionBit<AI> kArmInhibitBits[] = {
    {0, &AI::ArmInhibitAC, &AI::SetArmInhibitAC},
    {1, &AI::ArmInhibitBattery, &AI::SetArmInhibitBattery},
    {2, &AI::ArmInhibitBell, &AI::SetArmInhibitBell},
    {3, &AI::ArmInhibitAuxiliary, &AI::SetArmInhibitAuxiliary},
    {4, &AI::ArmInhibitTLM, &AI::SetArmInhibitTLM},
    {5, &AI::ArmInhibitModules, &AI::SetArmInhibitModules},
    {6, &AI::ArmInhibitZoneTamper, &AI::SetArmInhibitZoneTamper},
    {7, &AI::ArmInhibitZoneSupervision, &AI::SetArmInhibitZoneSupervision},
};

using UO = TSolvanta_UserOptions;
// Bits 1 and 2 are left out because together they hold the user code length, which is one
// three-way choice and not two separate options.
constexpr TOptionBit<UO> kUserBits[] = {
    {0, &UO::MultipleAction, &UO::SetMultipleAction},
    {3, &UO::Shabbath, &UO::SetShabbath},
    {4, &UO::HideBypassStatus, &UO::SetHideBypassStatus},
    {5, &UO::TroubleLatchDisplay, &UO::SetTroubleLatchDisplay},
};
// At most one of these two bits is set on writing; both clear stands for four-digit codes.
constexpr unsigned kFlexibleCodeBit = 1;
constexpr unsigned kSixDigitCodeBit = 2;

using AO = TSolvanta_AccessOptions;
constexpr TOptionBit<AO> kAccessBits[] = {
    {0, &AO::AccessEnabled, &AO::SetAccessEnabled},
    {1, &AO::LogREX, &AO::SetLogREX},
    {2, &AO::LogDLORestore, &AO::SetLogDLORestore},
    {3, &AO::LogDFORestore, &AO::SetLogDFORestore},
    {4, &AO::AlarmOnDLO, &AO::SetAlarmOnDLO},
    {5, &AO::AlarmOnDFO, &AO::SetAlarmOnDFO},
    {6, &AO::AccessArmingNoExit, &AO::SetAccessArmingNoExit},
    {7, &AO::UserAccessClockLoss, &AO::SetUserAccessClockLoss},
};

using PL = TSolvanta_PhoneOptions1;
// Starts at bit 2 because bits 0 and 1 carry the TLM choice, which EncodePhoneLine1 adds.
constexpr TOptionBit<PL> kPhoneLine1Bits[] = {
    {2, &PL::ToneDialing, &PL::SetToneDialing},
    {3, &PL::PulseRatio, &PL::SetPulseRatio},
    {4, &PL::BusyToneDetection, &PL::SetBusyToneDetection},
    {5, &PL::SwitchToPulse, &PL::SetSwitchToPulse},
    {6, &PL::AlternateDialing, &PL::SetAlternateDialing},
    {7, &PL::DialToneDelay, &PL::SetDialToneDelay},
};

using RO = TSolvanta_ReportingOptions1;
// Bit 1 must stay out of this table. It belongs to the communication setting, and the writer for
// these options ORs it in separately; on reading, the bit is ignored here.
constexpr TOptionBit<RO> kReporting1Bits[] = {
    {0, &RO::ReportingEnabled, &RO::SetReportingEnabled},
    {2, &RO::DayMatchingTestReport, &RO::SetDayMatchingTestReport},
    {3, &RO::ArmDisarmTestReport, &RO::SetArmDisarmTestReport},
    {4, &RO::FTCAlarm, &RO::SetFTCAlarm},
    {5, &RO::ReportingKeypadSounder, &RO::SetReportingKeypadSounder},
    {6, &RO::ReportZoneRestore, &RO::SetReportZoneRestore},
    {7, &RO::PreventReportInMaintenance, &RO::SetPreventReportInMaintenance},
};

using PM = TSolvanta_PCModemOptions;
constexpr TOptionBit<PM> kPCModemBits[] = {
    {0, &PM::CallBack, &PM::SetCallBack},
    {1, &PM::AutoEventBuffer, &PM::SetAutoEventBuffer},
    {2, &PM::ZoneStatusOnUSB, &PM::SetZoneStatusOnUSB},
};

using EO = TSolvanta_EventOptions;
constexpr TOptionBit<EO> kEventBits[] = {
    {0, &EO::SaveLabel, &EO::SetSaveLabel},
    {1, &EO::SavePGM, &EO::SetSavePGM},
    {2, &EO::SaveAux, &EO::SetSaveAux},
};

// The recognition pairs of zone options 2 (bits 0-1 tamper, bits 4-5 supervision): bit 0 alone
// is the second choice of the enumeration ("follow zone alarm type"), bit 1 alone the first
// ("trouble only"), so the two middle values trade places; the mapping is its own inverse.
uint8_t RecognitionPair(uint8_t Value) {
  // The mask makes the function look at the low two bits only, so a caller can pass a whole option
  // byte, or one shifted down by 4, without masking it first. It also keeps an out-of-range
  // enumeration value from spilling into neighbouring bits.
  switch (Value & 3u) {
    case 1: return 2;
    case 2: return 1;
    // 0 and 3 mean the same on both sides and pass unchanged.
    default: return static_cast<uint8_t>(Value & 3u);
  }
}

uint8_t EncodeZone2(const Z2& Group) {
  // Combines the single-bit options with the two swapped pairs, the supervision pair moved up to
  // bits 4-5. With both single options off, tamper choice 2 becomes 1 and supervision choice 1
  // becomes 2, giving 0x01 | 0x20 = 0x21.
  return static_cast<uint8_t>(EncodeBits(Group, kZone2Bits) |
                              RecognitionPair(static_cast<uint8_t>(Group.Solvanta_TamperRecognition())) |
                              RecognitionPair(static_cast<uint8_t>(Group.Solvanta_SupervisionRecognition())) << 4);
}

void DecodeZone2(uint8_t Byte, Z2& Group) {
  DecodeBits(Byte, Group, kZone2Bits);
  // The whole byte goes in, since RecognitionPair drops the upper bits. For 0x21 the low pair 1
  // yields tamper choice 2, and 0x21 >> 4 = 2 yields supervision choice 1, the reverse of
  // EncodeZone2.
  Group.SetSolvanta_TamperRecognition(static_cast<TTamperRecognition>(RecognitionPair(Byte)));
  Group.SetSolvanta_SupervisionRecognition(static_cast<TSupervisionOptions>(RecognitionPair(Byte >> 4)));
}

uint8_t EncodeUser(const UO& Group) {
  unsigned b = EncodeBits(Group, kUserBits);
  // The length is turned into its two bits here, after the plain options. MultipleAction with
  // six-digit codes gives 1 | 4 = 5, and with flexible codes 1 | 2 = 3. Any other length sets
  // neither bit.
  if (Group.UserCodeLength() == uclFlexible) b |= 1u << kFlexibleCodeBit;
  if (Group.UserCodeLength() == ucl6Digits) b |= 1u << kSixDigitCodeBit;
  return static_cast<uint8_t>(b);
}

void DecodeUser(uint8_t Byte, UO& Group) {
  DecodeBits(Byte, Group, kUserBits);
  // The flexible bit is tested first and wins if the record has both bits set, so a byte of 6
  // decodes as flexible. With neither bit set the length is four digits.
  if (Byte >> kFlexibleCodeBit & 1u)
    Group.SetUserCodeLength(uclFlexible);
  else if (Byte >> kSixDigitCodeBit & 1u)
    Group.SetUserCodeLength(ucl6Digits);
  else
    Group.SetUserCodeLength(ucl4Digits);
}

uint8_t EncodePhoneLine1(const PL& Group) {
  // The mask confines the TLM choice to bits 0-1, below ToneDialing at bit 2. TLM choice 2 with
  // tone dialing on gives 2 | 4 = 6.
  return static_cast<uint8_t>(EncodeBits(Group, kPhoneLine1Bits) | (static_cast<uint8_t>(Group.TLMOptions()) & 3u));
}

void DecodePhoneLine1(uint8_t Byte, PL& Group) {
  DecodeBits(Byte, Group, kPhoneLine1Bits);
  Group.SetTLMOptions(static_cast<TSolvanta_TLMOptions>(Byte & 3u));
}

// The four bytes at Offset as upper-case hexadecimal digits without the trailing zero bytes.
std::string HexCode(const TDynArray& DA, size_t Offset) {
  // Walks back from the end of the four bytes, stopping at the last one that is not zero. Bytes 12
  // 34 00 00 give "1234", while 12 00 34 00 give "120034", because a zero byte in the middle is
  // kept. Four zero bytes give an empty string. A code whose own last digits are 00 therefore
  // reads back shorter than it was stored.
  size_t end = Offset + 4;
  while (end > Offset && DA[end - 1] == 0) --end;
  std::string text;
  for (size_t i = Offset; i < end; ++i) text += ReportCodeText(DA[i]);
  return text;
}

void PackHexCode(const std::string& Text, TDynArray& DA, size_t Offset) {
  // The buffer starts as zeros, the same filler that HexCode strips when reading. The caller must
  // supply an array that reaches at least Offset + 4, as nothing is checked here; a group padded
  // to eight bytes meets this for both offsets.
  TDynArray four(4, 0);
  TSerialCodec::Encode(Text, four);
  std::copy(four.begin(), four.end(), DA.begin() + static_cast<std::ptrdiff_t>(Offset));
}

// The record counts from 0 where the object counts from 1, so a value of 20 is stored as 19 and
// read back as 20. 255 is exempt in both directions. The arithmetic wraps in a byte, so a value of
// 0 is also stored as 255.
uint8_t EventCallByte(uint8_t Value) { return Value == 255 ? 255 : static_cast<uint8_t>(Value - 1); }
uint8_t EventCallValue(uint8_t Byte) { return Byte == 255 ? 255 : static_cast<uint8_t>(Byte + 1); }

void PutFloat(float Value, TDynArray& DA, size_t Offset) {
  // Works on the bit pattern, so nothing is rounded, and shifts out the lowest byte first, so the
  // result does not depend on the byte order of the host. 1.0 has the pattern 0x3F800000 and is
  // written as 00 00 80 3F. The array must already hold four bytes from Offset on.
  const auto bits = std::bit_cast<uint32_t>(Value);
  for (size_t i = 0; i < 4; ++i) DA[Offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

float GetFloat(const TDynArray& DA, size_t Offset) {
  uint32_t bits = 0;
  // Each byte is widened to 32 unsigned bits before the shift, so the top byte can be moved up by
  // 24 without touching a sign bit. Bytes 00 00 80 3F reassemble to 0x3F800000, which is 1.0.
  for (size_t i = 0; i < 4; ++i) bits |= uint32_t{DA[Offset + i]} << (8 * i);
  return std::bit_cast<float>(bits);
}

// Hour or minute of a time of day replaced; nothing when no such time exists.
std::optional<platform::DateTime> WithTimePart(platform::DateTime Held, bool Hour, uint8_t Value) {
  // Splits the held time, overwrites one part and joins it again, so the date and the other parts
  // stay. 10:30 with hour 7 becomes 07:30.
  platform::DateTimeParts p = platform::DecodeDateTime(Held);
  (Hour ? p.hour : p.minute) = Value;
  platform::DateTime out = 0.0;
  // The encoder decides whether the parts form a real time, so no range check is needed before it;
  // an hour of 24 ends here with no result.
  if (!platform::TryEncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond, out))
    return std::nullopt;
  return out;
}

}  // namespace

// ---- Group access ---------------------------------------------------------------------------------

std::optional<TDynArray> TSolvanta::SystemOptionsGroup(uint32_t GroupID, uint32_t Length) {
  // The common read for this record. An empty result means that the read failed, which callers
  // must tell apart from a group of zeros.
  TDynArray da;
  if (!RecordAccess().Retrieve(kSystemOptionsRecordType, 1, GroupID, Length, false, da)) return std::nullopt;
  // A group that arrives short is filled with zeros, so any offset below Length can be used
  // afterwards. A longer one is not cut, and its extra bytes go back unchanged when the group is
  // stored.
  if (da.size() < Length) da.resize(Length, 0);
  return da;
}

void TSolvanta::PatchSystemOptions(uint32_t GroupID, uint32_t Length, size_t Offset, const TDynArray& Bytes) {
  // Reads the group before changing it, because the store below replaces the whole group; writing
  // only the new bytes would lose the values next to them.
  std::optional<TDynArray> da = SystemOptionsGroup(GroupID, Length);
  // When the group cannot be read, or the bytes would run past its end, nothing is written and the
  // caller is not told. By then the Store methods have normally updated their object already, so
  // object and record can differ.
  if (!da || Offset + Bytes.size() > da->size()) return;
  std::copy(Bytes.begin(), Bytes.end(), da->begin() + static_cast<std::ptrdiff_t>(Offset));
  RecordAccess().Store(kSystemOptionsRecordType, 1, GroupID, *da);
}

std::optional<uint8_t> TSolvanta::SystemOptionsByte(uint32_t GroupID, uint32_t Length, size_t Offset) {
  std::optional<TDynArray> da = SystemOptionsGroup(GroupID, Length);
  if (!da) return std::nullopt;
  // Offset must be below Length. There is no check here; the padding in SystemOptionsGroup is what
  // makes the index valid.
  return (*da)[Offset];
}

// ---- Group 0: the option bytes --------------------------------------------------------------------

namespace {

// Each option group's byte, by the group's type.
uint8_t EncodeOptions(const HW& G) { return EncodeBits(G, kHardwareBits); }
void DecodeOptions(uint8_t B, HW& G) { DecodeBits(B, G, kHardwareBits); }
uint8_t EncodeOptions(const Z1& G) { return EncodeBits(G, kZone1Bits); }
void DecodeOptions(uint8_t B, Z1& G) { DecodeBits(B, G, kZone1Bits); }
uint8_t EncodeOptions(const Z2& G) { return EncodeZone2(G); }
void DecodeOptions(uint8_t B, Z2& G) { DecodeZone2(B, G); }
uint8_t EncodeOptions(const AI& G) { return EncodeBits(G, kArmInhibitBits); }
void DecodeOptions(uint8_t B, AI& G) { DecodeBits(B, G, kArmInhibitBits); }
uint8_t EncodeOptions(const UO& G) { return EncodeUser(G); }
void DecodeOptions(uint8_t B, UO& G) { DecodeUser(B, G); }
uint8_t EncodeOptions(const AO& G) { return EncodeBits(G, kAccessBits); }
void DecodeOptions(uint8_t B, AO& G) { DecodeBits(B, G, kAccessBits); }
uint8_t EncodeOptions(const PL& G) { return EncodePhoneLine1(G); }
void DecodeOptions(uint8_t B, PL& G) { DecodePhoneLine1(B, G); }
uint8_t EncodeOptions(const RO& G) { return EncodeBits(G, kReporting1Bits); }
void DecodeOptions(uint8_t B, RO& G) { DecodeBits(B, G, kReporting1Bits); }
uint8_t EncodeOptions(const PM& G) { return EncodeBits(G, kPCModemBits); }
void DecodeOptions(uint8_t B, PM& G) { DecodeBits(B, G, kPCModemBits); }
uint8_t EncodeOptions(const EO& G) { return EncodeBits(G, kEventBits); }
void DecodeOptions(uint8_t B, EO& G) { DecodeBits(B, G, kEventBits); }

}  // namespace

// An option group's writer and reader: the panel's group takes Value (its setter), then the
// group's byte is rebuilt from Value (Extra ORed in); the reader decodes the byte into the
// panel's group.
#define HRVS_SOLVANTA_OPTION_GROUP(Name, Type, Member, Byte, Extra)                                     \
  void TSolvanta::Store##Name(const Type* Value) {                                                      \
    if (!Value || !FSolvanta_SystemOptions) return;                                                     \
    FSolvanta_SystemOptions->Set##Member(Value);                                                        \
    PatchSystemOptions(kSystemOptionsGroup, kSystemOptionsLength, Byte,                                 \
                       {static_cast<uint8_t>(EncodeOptions(*Value) | (Extra))});                        \
  }                                                                                                     \
  Type* TSolvanta::Retrieve##Name() {                                                                   \
    if (!FSolvanta_SystemOptions) return nullptr;                                                       \
    if (auto b = SystemOptionsByte(kSystemOptionsGroup, kSystemOptionsLength, Byte))                    \
      DecodeOptions(*b, *FSolvanta_SystemOptions->Member());                                            \
    return FSolvanta_SystemOptions->Member();                                                           \
  }

// In each expansion the byte is built from Value and replaces the old one entirely, with no bits
// kept from the record. A null Value or missing options object stores nothing. The reader returns
// null without an options object, and otherwise the panel's own group, which keeps its earlier
// contents if the read fails. Extra is evaluated while the byte is being built: the user options
// use this to update the code length and add 0, and reporting options 1 add the account bit, which
// is written 0 when there is no communication setting.
HRVS_SOLVANTA_OPTION_GROUP(HardwareOptions, TSolvanta_HardwareOptions, HardwareOptions, kHardwareByte, 0)
HRVS_SOLVANTA_OPTION_GROUP(ZoneOptions1, TSolvanta_ZoneOptions1, ZoneOptions1, kZone1Byte, 0)
HRVS_SOLVANTA_OPTION_GROUP(ZoneOptions2, TSolvanta_ZoneOptions2, ZoneOptions2, kZone2Byte, 0)
HRVS_SOLVANTA_OPTION_GROUP(ArmInhibitOptions, TSolvanta_ArmInhibitOptions, ArmInhibitOptions, kArmInhibitByte, 0)
// The panel's code length follows the user options it stores.
HRVS_SOLVANTA_OPTION_GROUP(UserOptions, TSolvanta_UserOptions, UserOptions, kUserByte,
                           (SetUserCodeLength(Value->UserCodeLength()), 0))
HRVS_SOLVANTA_OPTION_GROUP(AccessOptions, TSolvanta_AccessOptions, AccessOptions, kAccessByte, 0)
HRVS_SOLVANTA_OPTION_GROUP(PhoneLineOptions1, TSolvanta_PhoneOptions1, PhoneLineOptions1, kPhoneLine1Byte, 0)
// Bit 1 is the communication setting's account choice, not the group's.
HRVS_SOLVANTA_OPTION_GROUP(ReportingOptions1, TSolvanta_ReportingOptions1, ReportingOptions1, kReportingOptions1Byte,
                           FSolvantaCommunicationSetting && FSolvantaCommunicationSetting->SelectReportingAccount()
                               ? kSelectReportingAccountBit
                               : 0)
HRVS_SOLVANTA_OPTION_GROUP(PCModemOptions, TSolvanta_PCModemOptions, PCModemOptions, kPCModemByte, 0)
HRVS_SOLVANTA_OPTION_GROUP(EventOptions, TSolvanta_EventOptions, EventOptions, kEventByte, 0)

#undef HRVS_SOLVANTA_OPTION_GROUP

// The whole-byte rows: a byte of a group, the value as it is.
#define HRVS_SOLVANTA_BYTE_ROW(Name, Object, Group, Length, Offset)                      \
  void TSolvanta::Store##Name(uint8_t Value) {                                          \
    if (!Object) return;                                                                \
    Object->Set##Name(Value);                                                           \
    PatchSystemOptions(Group, Length, Offset, {Value});                                 \
  }                                                                                     \
  uint8_t TSolvanta::Retrieve##Name() {                                                 \
    if (!Object) return 0;                                                              \
    if (auto b = SystemOptionsByte(Group, Length, Offset)) Object->Set##Name(*b);       \
    return Object->Name();                                                              \
  }

HRVS_SOLVANTA_BYTE_ROW(DSTCountryCode, FSolvanta_SystemOptions, kSystemOptionsGroup, kSystemOptionsLength, kDSTByte)
HRVS_SOLVANTA_BYTE_ROW(PhoneLineOptions2, FSolvanta_SystemOptions, kSystemOptionsGroup, kSystemOptionsLength,
                       kPhoneLine2Byte)
HRVS_SOLVANTA_BYTE_ROW(ReportingOptions2, FSolvanta_SystemOptions, kSystemOptionsGroup, kSystemOptionsLength,
                       kReporting2Byte)
HRVS_SOLVANTA_BYTE_ROW(AutoTestReport, PanelTiming(), kReportTimeGroup, kReportTimeLength, 0)
HRVS_SOLVANTA_BYTE_ROW(DelayPowerFailureReport, PanelTiming(), kPowerFailureDelayGroup, kPowerFailureDelayLength, 0)
HRVS_SOLVANTA_BYTE_ROW(DelayPowerFailureRestoreReport, PanelTiming(), kPowerFailureDelayGroup,
                       kPowerFailureDelayLength, 1)
HRVS_SOLVANTA_BYTE_ROW(RingCounter, PanelTiming(), kRingCounterGroup, kRingCounterLength, 0)
HRVS_SOLVANTA_BYTE_ROW(AnswerMachineOverride, PanelTiming(), kRingCounterGroup, kRingCounterLength, 1)
HRVS_SOLVANTA_BYTE_ROW(TLMFailTimer, PanelTiming(), kRingCounterGroup, kRingCounterLength, 2)
HRVS_SOLVANTA_BYTE_ROW(DelayBetweenDialingAttempts, PanelTiming(), kRingCounterGroup, kRingCounterLength, 3)
HRVS_SOLVANTA_BYTE_ROW(DelayAlarmTransmission, PanelTiming(), kRingCounterGroup, kRingCounterLength, 4)
HRVS_SOLVANTA_BYTE_ROW(MaxDialingAttempts, PanelTiming(), kRingCounterGroup, kRingCounterLength, 5)
HRVS_SOLVANTA_BYTE_ROW(PagerDelayBeforeDataTransmit, PanelTiming(), kPagerGroup, kPagerLength, 0)
HRVS_SOLVANTA_BYTE_ROW(RepeatPagerReportCodeTransmission, OLATiming(), kPagerGroup, kPagerLength, 1)
HRVS_SOLVANTA_BYTE_ROW(ArmedReportDelay, PanelTiming(), kReportDelayGroup, kReportDelayLength, 0)
HRVS_SOLVANTA_BYTE_ROW(DisarmedReportDelay, PanelTiming(), kReportDelayGroup, kReportDelayLength, 1)

#undef HRVS_SOLVANTA_BYTE_ROW

TOLAPanelTiming* TSolvanta::OLATiming() const { return dynamic_cast<TOLAPanelTiming*>(PanelTiming()); }

// Yields null both when the panel has no setting and when the setting is of another type. The
// partition and trouble shutdown methods rely on this: they then store nothing and read as 0.
TKRNPanelSetting* TSolvanta::KRNSetting() const { return dynamic_cast<TKRNPanelSetting*>(GetPanelSetting()); }

// ---- The panel setting --------------------------------------------------------------------------------

void TSolvanta::StorePanelPartition(uint8_t Value) {
  TKRNPanelSetting* setting = KRNSetting();
  // The comparison is with the value held in the setting, not with the record. An equal value ends
  // the call before anything is written.
  if (!setting || setting->PanelPartition() == Value) return;
  setting->SetPanelPartition(Value);
  // The value is the whole one-byte group, so there are no neighbouring bytes to read and carry
  // through first.
  StoreRecordByte(kSystemOptionsRecordType, 1, kPartitionGroup, Value);
}

uint8_t TSolvanta::RetrievePanelPartition() {
  TKRNPanelSetting* setting = KRNSetting();
  if (!setting) return 0;
  // A failed read skips the setter, and the value already held is returned. The 0 above is
  // returned only when there is no suitable setting.
  if (auto b = SystemOptionsByte(kPartitionGroup, 1, 0)) setting->SetPanelPartition(*b);
  return setting->PanelPartition();
}

void TSolvanta::StoreTroubleShutdown(uint8_t Value) {
  TKRNPanelSetting* setting = KRNSetting();
  // Same rule as for the partition: a value equal to the one held causes no write.
  if (!setting || setting->TroubleShutdown() == Value) return;
  setting->SetTroubleShutdown(Value);
  StoreRecordByte(kSystemOptionsRecordType, 1, kTroubleShutdownGroup, Value);
}

uint8_t TSolvanta::RetrieveTroubleShutdown() {
  TKRNPanelSetting* setting = KRNSetting();
  if (!setting) return 0;
  if (auto b = SystemOptionsByte(kTroubleShutdownGroup, 1, 0)) setting->SetTroubleShutdown(*b);
  return setting->TroubleShutdown();
}

void TSolvanta::StorePanelID(const std::string& Value) {
  TPanelSetting* setting = GetPanelSetting();
  if (!setting) return;
  // The setting takes the new ID before the record is touched, so it holds the ID even if the
  // group cannot be read and the method stops below.
  setting->SetPanelID(Value);
  // The full eight bytes are fetched because the PC password lies in the second half and must go
  // back with the new ID.
  std::optional<TDynArray> da = SystemOptionsGroup(kPanelIDGroup, kPanelIDLength);
  if (!da) return;
  PackHexCode(Value, *da, kPanelIDOffset);
  RecordAccess().Store(kSystemOptionsRecordType, 1, kPanelIDGroup, *da);
}

std::string TSolvanta::RetrievePanelID() {
  TPanelSetting* setting = GetPanelSetting();
  if (!setting) return {};
  // The text put into the setting is rebuilt from the record, so it has the form HexCode gives it:
  // upper case and without trailing zero bytes.
  if (std::optional<TDynArray> da = SystemOptionsGroup(kPanelIDGroup, kPanelIDLength))
    setting->SetPanelID(HexCode(*da, kPanelIDOffset));
  return setting->PanelID();
}

void TSolvanta::StorePCPassword(const std::string& Value) {
  TPanelSetting* setting = GetPanelSetting();
  if (!setting) return;
  setting->SetPCPassword(Value);
  std::optional<TDynArray> da = SystemOptionsGroup(kPanelIDGroup, kPanelIDLength);
  if (!da) return;
  // Replaces bytes 4-7 only; the panel ID in bytes 0-3 is stored again as it was read.
  PackHexCode(Value, *da, kPCPasswordOffset);
  RecordAccess().Store(kSystemOptionsRecordType, 1, kPanelIDGroup, *da);
}

std::string TSolvanta::RetrievePCPassword() {
  TPanelSetting* setting = GetPanelSetting();
  if (!setting) return {};
  if (std::optional<TDynArray> da = SystemOptionsGroup(kPanelIDGroup, kPanelIDLength))
    setting->SetPCPassword(HexCode(*da, kPCPasswordOffset));
  return setting->PCPassword();
}

// ---- Test-report time, event calls, area label, position -------------------------------------------

void TSolvanta::StoreTestReportHour(platform::DateTime Value) {
  // The timing takes the whole of Value, minute included, but only the hour byte goes to the
  // record. To store a full time, call this and StoreTestReportMinute with the same value: for
  // 07:45 one writes 7 at offset 1 and the other 45 at offset 2. The record is written even when
  // the panel has no timing object.
  if (TKRNPanelTiming* timing = PanelTiming()) timing->SetTestReportTimeOfDay(Value);
  PatchSystemOptions(kReportTimeGroup, kReportTimeLength, 1,
                     {static_cast<uint8_t>(platform::DecodeDateTime(Value).hour)});
}

void TSolvanta::StoreTestReportMinute(platform::DateTime Value) {
  if (TKRNPanelTiming* timing = PanelTiming()) timing->SetTestReportTimeOfDay(Value);
  // Changes offset 2 only, so the auto test report byte and the hour in the same group are kept.
  PatchSystemOptions(kReportTimeGroup, kReportTimeLength, 2,
                     {static_cast<uint8_t>(platform::DecodeDateTime(Value).minute)});
}

platform::DateTime TSolvanta::RetrieveTestReportTimePart(bool Hour) {
  TKRNPanelTiming* timing = PanelTiming();
  if (!timing) return 0.0;
  // Only one part of the held time is replaced per call, so reading the full time takes two calls,
  // in either order. From a held 10:30 and stored bytes 7 and 45, the hour call gives 07:30 and
  // the minute call then gives 07:45.
  if (auto b = SystemOptionsByte(kReportTimeGroup, kReportTimeLength, Hour ? 1 : 2))
    // A stored hour above 23 or minute above 59 names no time: the time held stays.
    if (std::optional<platform::DateTime> time = WithTimePart(timing->TestReportTimeOfDay(), Hour, *b))
      timing->SetTestReportTimeOfDay(*time);
  return timing->TestReportTimeOfDay();
}

platform::DateTime TSolvanta::RetrieveTestReportHour() { return RetrieveTestReportTimePart(true); }

platform::DateTime TSolvanta::RetrieveTestReportMinute() { return RetrieveTestReportTimePart(false); }

void TSolvanta::StoreEventCallSystemTroubleRestore(uint8_t Value) {
  if (!FSolvanta_SystemOptions) return;
  FSolvanta_SystemOptions->SetEventCallSystemTroubleRestore(Value);
  // The object holds the value as given; only the record byte is shifted by one. The patch leaves
  // the other four bytes of the group alone.
  PatchSystemOptions(kEventCallGroup, kEventCallLength, 0, {EventCallByte(Value)});
}

uint8_t TSolvanta::RetrieveEventCallSystemTroubleRestore() {
  if (!FSolvanta_SystemOptions) return 0;
  // EventCallValue undoes the shift before the object sees the value, so a stored 19 arrives as
  // 20. The stored form never leaves this method.
  if (auto b = SystemOptionsByte(kEventCallGroup, kEventCallLength, 0))
    FSolvanta_SystemOptions->SetEventCallSystemTroubleRestore(EventCallValue(*b));
  return FSolvanta_SystemOptions->EventCallSystemTroubleRestore();
}

void TSolvanta::StoreEventCallSpecialReporting(uint8_t Value) {
  if (!FSolvanta_SystemOptions) return;
  FSolvanta_SystemOptions->SetEventCallSpecialReporting(Value);
  // Offset 1 of the same group, converted like the trouble restore call at offset 0.
  PatchSystemOptions(kEventCallGroup, kEventCallLength, 1, {EventCallByte(Value)});
}

uint8_t TSolvanta::RetrieveEventCallSpecialReporting() {
  if (!FSolvanta_SystemOptions) return 0;
  if (auto b = SystemOptionsByte(kEventCallGroup, kEventCallLength, 1))
    FSolvanta_SystemOptions->SetEventCallSpecialReporting(EventCallValue(*b));
  return FSolvanta_SystemOptions->EventCallSpecialReporting();
}

void TSolvanta::StorePanelAreaLabel(const std::string& Value) {
  // A label equal to the held one is not written again. As with the partition, the held value is
  // compared and not the record.
  if (!FSolvanta_SystemOptions || FSolvanta_SystemOptions->PanelAreaLabel() == Value) return;
  FSolvanta_SystemOptions->SetPanelAreaLabel(Value);
  // The padded label fills the group, so it is stored without a read first; the padding also
  // overwrites what is left of a longer earlier label.
  RecordAccess().Store(kSystemOptionsRecordType, 1, kAreaLabelGroup, PaddedLabel(Value));
}

std::string TSolvanta::RetrievePanelAreaLabel() {
  if (!FSolvanta_SystemOptions) return {};
  // The record group yields wide text, while the options object holds the label as UTF-8, hence
  // the conversion.
  if (std::optional<TDynArray> da = SystemOptionsGroup(kAreaLabelGroup, kRecordLabelLength))
    FSolvanta_SystemOptions->SetPanelAreaLabel(netmsg::WideToUtf8(LabelFromRecordGroup(*da)));
  return FSolvanta_SystemOptions->PanelAreaLabel();
}

void TSolvanta::StorePanelPosition() {
  std::optional<TDynArray> da = SystemOptionsGroup(kPositionGroup, kPositionLength);
  // The position is not kept in the options object; it comes from the handler. Without a handler
  // the method leaves before the store, so a position already in the record is not overwritten
  // with the zeros set up below.
  if (!da || !OnGetPanelTimeZone) return;
  float latitude = 0.0f;
  float longitude = 0.0f;
  // Despite its name, this handler fills in latitude and longitude through its two arguments.
  // Whatever it does not set is stored as 0.
  OnGetPanelTimeZone(latitude, longitude);
  PutFloat(latitude, *da, 0);
  PutFloat(longitude, *da, 4);
  RecordAccess().Store(kSystemOptionsRecordType, 1, kPositionGroup, *da);
}

void TSolvanta::RetrievePanelPosition() {
  std::optional<TDynArray> da = SystemOptionsGroup(kPositionGroup, kPositionLength);
  // Reports the position to the handler and keeps no copy. A failed read makes no call, so the
  // handler is not given a made-up position. Latitude is at offset 0 and longitude at 4, as
  // StorePanelPosition writes them.
  if (da && OnSetPanelTimeZone) OnSetPanelTimeZone(GetFloat(*da, 0), GetFloat(*da, 4));
}

// ---- Whole fills and writers ---------------------------------------------------------------------

void TSolvanta::FillFamilyGroups() {
  // The results of these calls are not needed: each reader leaves its value in the object it
  // belongs to, and one failed read does not stop the ones after it.
  RetrieveHardwareOptions();
  RetrieveZoneOptions1();
  RetrieveZoneOptions2();
  RetrieveArmInhibitOptions();
  RetrieveUserOptions();
  RetrieveAccessOptions();
  RetrievePanelPosition();
  RetrieveDSTCountryCode();
  RetrievePhoneLineOptions1();
  RetrievePhoneLineOptions2();
  RetrieveReportingOptions1();
  RetrieveReportingOptions2();
  RetrievePCModemOptions();
  RetrieveEventOptions();
  RetrievePanelPartition();
  RetrieveTroubleShutdown();
  RetrieveAutoTestReport();
  RetrieveTestReportHour();
  RetrieveTestReportMinute();
  RetrieveArmedReportDelay();
  RetrieveDisarmedReportDelay();
  RetrieveRingCounter();
  RetrieveAnswerMachineOverride();
  RetrieveTLMFailTimer();
  RetrieveDelayBetweenDialingAttempts();
  RetrieveDelayAlarmTransmission();
  RetrieveMaxDialingAttempts();
  RetrievePagerDelayBeforeDataTransmit();
  RetrieveRepeatPagerReportCodeTransmission();
  RetrieveDelayPowerFailureReport();
  RetrieveDelayPowerFailureRestoreReport();
  RetrievePanelID();
  RetrievePCPassword();
  RetrieveEventCallSystemTroubleRestore();
  RetrieveEventCallSpecialReporting();
  RetrievePanelAreaLabel();
  // Comes last because the readers above work through the setters of the options object, and
  // values loaded from the record should not count as changes. Only this object's flag is lowered
  // here; the timing's is lowered in FillPanelTiming.
  if (FSolvanta_SystemOptions) FSolvanta_SystemOptions->SetChanged(false);
}

void TSolvanta::FillSystemGroup() {
  // Covers the setting, the timing and the reporting accounts, but not the option bytes, event
  // calls, area label or position, which FillFamilyGroups reads.
  FillPanelSetting();
  FillPanelTiming();
  FillReportingAccounts();
}

void TSolvanta::FillPanelSetting() {
  // The ID and password come from the same group, yet each call reads it again; the readers share
  // no buffer.
  RetrievePanelID();
  RetrievePCPassword();
  RetrievePanelPartition();
  RetrieveTroubleShutdown();
}

void TSolvanta::FillPanelTiming() {
  RetrieveDelayAlarmTransmission();
  RetrieveDelayBetweenDialingAttempts();
  RetrieveTLMFailTimer();
  RetrieveAutoTestReport();
  RetrieveTestReportHour();
  RetrieveTestReportMinute();
  RetrieveArmedReportDelay();
  RetrieveDisarmedReportDelay();
  RetrieveRingCounter();
  RetrieveAnswerMachineOverride();
  RetrieveMaxDialingAttempts();
  RetrievePagerDelayBeforeDataTransmit();
  RetrieveRepeatPagerReportCodeTransmission();
  RetrieveDelayPowerFailureReport();
  RetrieveDelayPowerFailureRestoreReport();
  // Has to follow the readers, which fill the timing through its setters. The flag is touched only
  // if it is up.
  if (TKRNPanelTiming* timing = PanelTiming(); timing && timing->Changed()) timing->SetChanged(false);
}

void TSolvanta::SetSolvanta_SystemOptions(TSolvanta_SystemOptions* Value) {
  // Nothing is written unless Value is marked as changed and the panel has an options object of
  // its own to receive the values.
  if (!Value || !Value->Changed() || !FSolvanta_SystemOptions) return;
  // The group pointers are passed on unchecked because the writers ignore a null one.
  StoreHardwareOptions(Value->HardwareOptions());
  StoreZoneOptions1(Value->ZoneOptions1());
  StoreZoneOptions2(Value->ZoneOptions2());
  StoreArmInhibitOptions(Value->ArmInhibitOptions());
  StoreUserOptions(Value->UserOptions());
  StoreAccessOptions(Value->AccessOptions());
  // Takes nothing from Value: the position comes from the handler, so it is stored again whenever
  // any option has changed.
  StorePanelPosition();
  StoreDSTCountryCode(Value->DSTCountryCode());
  StorePhoneLineOptions1(Value->PhoneLineOptions1());
  StorePhoneLineOptions2(Value->PhoneLineOptions2());
  StoreReportingOptions1(Value->ReportingOptions1());
  StoreReportingOptions2(Value->ReportingOptions2());
  StorePCModemOptions(Value->PCModemOptions());
  StoreEventOptions(Value->EventOptions());
  if (TKRNPanelSetting* setting = KRNSetting()) {
    StorePanelPartition(setting->PanelPartition());
    StoreTroubleShutdown(setting->TroubleShutdown());
  }
  // The timing values come from the panel's own timing object, since Value carries none. Without a
  // timing the whole block is skipped and those groups stay as they are.
  if (TKRNPanelTiming* timing = PanelTiming()) {
    StoreAutoTestReport(timing->AutoTestReport());
    StoreTestReportHour(timing->TestReportTimeOfDay());
    StoreTestReportMinute(timing->TestReportTimeOfDay());
    StoreArmedReportDelay(timing->ArmedReportDelay());
    StoreDisarmedReportDelay(timing->DisarmedReportDelay());
    StoreRingCounter(timing->RingCounter());
    StoreAnswerMachineOverride(timing->AnswerMachineOverride());
    StoreTLMFailTimer(timing->TLMFailTimer());
    StoreDelayBetweenDialingAttempts(timing->DelayBetweenDialingAttempts());
    StoreDelayAlarmTransmission(timing->DelayAlarmTransmission());
    StoreMaxDialingAttempts(timing->MaxDialingAttempts());
    StorePagerDelayBeforeDataTransmit(timing->PagerDelayBeforeDataTransmit());
    // The repeat value exists only in this kind of timing. With another kind its byte is not
    // written, and the pager delay beside it is stored alone.
    if (TOLAPanelTiming* ola = OLATiming()) StoreRepeatPagerReportCodeTransmission(ola->RepeatPagerReportCodeTransmission());
    StoreDelayPowerFailureReport(timing->DelayPowerFailureReport());
    StoreDelayPowerFailureRestoreReport(timing->DelayPowerFailureRestoreReport());
  }
  if (TPanelSetting* setting = GetPanelSetting()) {
    // Copies are taken because StorePanelID and StorePCPassword assign to the same setting the
    // texts come from, and they receive their argument by reference.
    const std::string id = setting->PanelID();
    const std::string password = setting->PCPassword();
    StorePanelID(id);
    StorePCPassword(password);
  }
  StoreEventCallSystemTroubleRestore(Value->EventCallSystemTroubleRestore());
  StoreEventCallSpecialReporting(Value->EventCallSpecialReporting());
  StorePanelAreaLabel(Value->PanelAreaLabel());
  if (TPanelSetting* setting = GetPanelSetting()) setting->SetChanged(false);
  // Both flags are lowered, as Value may be a separate object from the panel's own options. If its
  // flag stayed up, passing it in again would repeat all the writes.
  FSolvanta_SystemOptions->SetChanged(false);
  Value->SetChanged(false);
}

void TSolvanta::SetPanelTiming(TKRNPanelTiming* Value) {
  // An unchanged timing is ignored, so a caller that wants its values written must have the
  // changed flag up.
  if (!Value || !Value->Changed()) return;
  // Taken first: Value may be the panel's own timing, which the writers change.
  const platform::DateTime time = Value->TestReportTimeOfDay();
  const auto* ola = dynamic_cast<const TOLAPanelTiming*>(Value);
  // The 0 is only a filler for a timing without this value; the test on ola further down keeps it
  // from being stored.
  const uint8_t repeat = ola ? ola->RepeatPagerReportCodeTransmission() : 0;
  const uint8_t alarmDelay = Value->DelayAlarmTransmission(), dialingDelay = Value->DelayBetweenDialingAttempts(),
                tlm = Value->TLMFailTimer(), autoTest = Value->AutoTestReport(), armed = Value->ArmedReportDelay(),
                disarmed = Value->DisarmedReportDelay(), rings = Value->RingCounter(),
                answer = Value->AnswerMachineOverride(), attempts = Value->MaxDialingAttempts(),
                pager = Value->PagerDelayBeforeDataTransmit(), power = Value->DelayPowerFailureReport(),
                powerRestore = Value->DelayPowerFailureRestoreReport();
  StoreDelayAlarmTransmission(alarmDelay);
  StoreDelayBetweenDialingAttempts(dialingDelay);
  StoreTLMFailTimer(tlm);
  StoreAutoTestReport(autoTest);
  // Both calls get the time saved at the top. Each puts all of it into the panel's timing and
  // writes its own byte of the record.
  StoreTestReportHour(time);
  StoreTestReportMinute(time);
  StoreArmedReportDelay(armed);
  StoreDisarmedReportDelay(disarmed);
  StoreRingCounter(rings);
  StoreAnswerMachineOverride(answer);
  StoreMaxDialingAttempts(attempts);
  StorePagerDelayBeforeDataTransmit(pager);
  StoreDelayPowerFailureReport(power);
  // Depends on the kind of timing passed in. The writer in turn does nothing if the panel's own
  // timing is not of that kind.
  if (ola) StoreRepeatPagerReportCodeTransmission(repeat);
  StoreDelayPowerFailureRestoreReport(powerRestore);
  // Follows the last writer, since those set values on the panel's timing. Value is cleared as
  // well because it may be a different object.
  if (TKRNPanelTiming* timing = PanelTiming()) timing->SetChanged(false);
  Value->SetChanged(false);
}

void TSolvanta::SetPanelSetting(TPanelSetting* Value) {
  // There is no test of the changed flag here, unlike in SetPanelTiming, so the ID and password
  // are written on each call with a setting.
  if (!Value) return;
  // Taken first: Value may be the panel's own setting, which the writers change.
  const std::string id = Value->PanelID();
  const std::string password = Value->PCPassword();
  const auto* krn = dynamic_cast<const TKRNPanelSetting*>(Value);
  // The zeros stand in when Value is of another type and are not stored: the method returns before
  // the partition and trouble shutdown writers in that case.
  const uint8_t partition = krn ? krn->PanelPartition() : 0;
  const uint8_t shutdown = krn ? krn->TroubleShutdown() : 0;
  StorePanelID(id);
  StorePCPassword(password);
  // The ID and password belong to any panel setting and are already stored at this point; the
  // remaining two values need the more specific type.
  if (!krn) return;
  StorePanelPartition(partition);
  StoreTroubleShutdown(shutdown);
}

}  // namespace panel
