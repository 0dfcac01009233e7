/*
 * Converts values between the form the panel objects use and the bytes of the images: texts to
 * nibbles or hexadecimal bytes, times to hour and minute, option groups to bit masks. Most
 * conversions come in pairs, a builder that gathers getters into a byte and an Apply function that
 * sends the same bit positions through the setters. The two lists of a pair must change together,
 * or a byte read from an image would be written back differently. Input that does not fit is
 * mostly cut or turned into 0, while SixDigitSerial throws.
 */
#include "panel/families/ventrima/ventrima_codecs.h"

#include <algorithm>

#include "foundation/errors.h"
#include "foundation/helpers.h"
#include "panel/dial_codes.h"
#include "panel/items/family_areas.h"
#include "panel/options/ventrima_options.h"

namespace panel {

namespace {

// The shift binds tighter than the mask, so this is (Byte >> N) & 1. N counts from 0 at the lowest
// bit, as in BitIf.
bool Bit(uint8_t Byte, int N) { return (Byte >> N & 1) != 0; }
uint8_t BitIf(bool On, int N) { return On ? static_cast<uint8_t>(1 << N) : 0; }

}  // namespace

// The field size comes from the caller here, while CutDialText has the 32 characters of a 16-byte
// field built in.
void EncodeDialString(const std::string& Text, size_t ByteCount, TValuesArray& Values) {
  DialTextToNibbles(Text, ByteCount, Values);
}

std::string DecodeDialString(const TValuesArray& Values) { return NibblesToDialText(Values); }

// Starting at position 0, substr does not throw on an empty or short text; it returns what there
// is.
std::string CutDialText(const std::string& Text) { return Text.substr(0, kDialStringDigits); }

namespace ventrima {

// Only bits 0 and 1 of Value count. 1 gives 2, 2 gives 1, 0 and 3 stay as they are, so applying it
// twice returns the value and one function serves for both reading and writing.
uint8_t SwappedBitPair(uint8_t Value) { return static_cast<uint8_t>((Value & 1) << 1 | (Value >> 1 & 1)); }

std::string PadHexText(const std::string& Text) {
  // Pads but does not cut: "12F" becomes "012F", while "12345" comes back whole.
  return Text.size() < 4 ? std::string(4 - Text.size(), '0') + Text : Text;
}

TValuesArray HexTextBytes(const std::string& Text) {
  // The padding guarantees four characters, so both substr calls below find their two. "12F" gives
  // 0x01 and 0x2F; "12345" gives 0x12 and 0x34, its fifth character unused.
  const std::string padded = PadHexText(Text);
  return {foundation::HexToByte(foundation::AnsiString(padded.substr(0, 2)), 0),
          foundation::HexToByte(foundation::AnsiString(padded.substr(2, 2)), 0)};
}

std::string HexText(std::span<const uint8_t> Bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(Bytes.size() * 2);
  for (uint8_t b : Bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

TValuesArray TimeOfDayBytes(platform::DateTime Value) {
  // Only the hour and the minute reach the image; whatever else the value holds is dropped.
  const platform::DateTimeParts parts = platform::DecodeDateTime(Value);
  return {static_cast<uint8_t>(parts.hour), static_cast<uint8_t>(parts.minute)};
}

platform::DateTime TimeOfDay(uint8_t Hour, uint8_t Minute) {
  // Midnight at the end of the day is the fraction 1.0, one whole day. It has to be tested first,
  // because the range check below would turn hour 24 into 00:00.
  if (Hour == 24 && Minute == 0) return 1.0;
  if (Hour > 23 || Minute > 59) return 0.0;
  // A time is a fraction of a day: 6:30 is 390 minutes of 1440, about 0.2708.
  return (Hour * 60.0 + Minute) / (24.0 * 60.0);
}

std::string CutDaylightText(const std::string& Text) { return Text.substr(0, kDaylightDigits); }

TValuesArray DaylightBytes(const std::string& Text) {
  // Always ten bytes, so a short rule leaves zeros at the end and an empty one gives ten zeros.
  TValuesArray bytes(kDaylightDigits, 0);
  for (size_t i = 0; i < kDaylightDigits && i < Text.size(); ++i)
    bytes[i] = static_cast<uint8_t>(std::max(0, foundation::HexDigitValue(Text[i])));
  return bytes;
}

std::string DaylightText(std::span<const uint8_t> Bytes) {
  std::string text;
  // A byte below 16 has its digit in second place, "0A" giving "A". A larger byte, which
  // DaylightBytes does not produce for a hexadecimal digit, gives its upper digit: 0x3C becomes
  // "3".
  for (uint8_t b : Bytes) text += HexText(std::span<const uint8_t>(&b, 1))[b < 16 ? 1 : 0];
  return text;
}

// Calling number 1 with backup on number 2 gives 0x01 | 0x20 = 0x21.
uint8_t CallDirectionByte(const TPartitionArmDisarmEventCallDirection& v) {
  return BitIf(v.CallTelephoneNumber1(), 0) | BitIf(v.CallTelephoneNumber2(), 1) | BitIf(v.CallTelephoneNumber3(), 2) |
         BitIf(v.CallTelephoneNumber4(), 3) | BitIf(v.BackupOnTelephoneNumber1(), 4) |
         BitIf(v.BackupOnTelephoneNumber2(), 5) | BitIf(v.BackupOnTelephoneNumber3(), 6) |
         BitIf(v.BackupOnTelephoneNumber4(), 7);
}

void ApplyCallDirection(TPartitionArmDisarmEventCallDirection& t, uint8_t b) {
  t.SetCallTelephoneNumber1(Bit(b, 0));
  t.SetCallTelephoneNumber2(Bit(b, 1));
  t.SetCallTelephoneNumber3(Bit(b, 2));
  t.SetCallTelephoneNumber4(Bit(b, 3));
  t.SetBackupOnTelephoneNumber1(Bit(b, 4));
  t.SetBackupOnTelephoneNumber2(Bit(b, 5));
  t.SetBackupOnTelephoneNumber3(Bit(b, 6));
  t.SetBackupOnTelephoneNumber4(Bit(b, 7));
}

uint8_t SystemOptions1Byte(const TKRNSystemOptions1& v) {
  return BitIf(v.PGM1AsWireSmokeInput(), 0) | BitIf(v.NoBellCutOff(), 1) | BitIf(v.DaylightSaveTime(), 2) |
         BitIf(v.Shabbat(), 3) | BitIf(v.Battery(), 4) | BitIf(v.ACFailer(), 5) | BitIf(v.ClearBellLimitTrouble(), 6) |
         BitIf(v.NetWorkSpeed(), 7);
}

void ApplySystemOptions1(TKRNSystemOptions1& t, uint8_t b, bool OnlySwitchOn) {
  using TSet = void (TKRNSystemOptions1::*)(const bool&);
  // The position in this table is the bit number, in the same order as SystemOptions1Byte. Moving
  // an entry changes the meaning of a stored bit without any compile error.
  static constexpr TSet kSetters[] = {
      &TKRNSystemOptions1::SetPGM1AsWireSmokeInput, &TKRNSystemOptions1::SetNoBellCutOff,
      &TKRNSystemOptions1::SetDaylightSaveTime,     &TKRNSystemOptions1::SetShabbat,
      &TKRNSystemOptions1::SetBattery,              &TKRNSystemOptions1::SetACFailer,
      &TKRNSystemOptions1::SetClearBellLimitTrouble, &TKRNSystemOptions1::SetNetWorkSpeed};
  for (int n = 0; n < 8; ++n)
    if (Bit(b, n) || !OnlySwitchOn) (t.*kSetters[n])(Bit(b, n));
}

uint8_t PartitionsEnabledByte(const TKRNPartitionOptions1& v) {
  return BitIf(v.OptPart1(), 0) | BitIf(v.OptPart2(), 1) | BitIf(v.OptPart3(), 2) | BitIf(v.OptPart4(), 3) |
         BitIf(v.OptPart5(), 4) | BitIf(v.OptPart6(), 5) | BitIf(v.OptPart7(), 6) | BitIf(v.OptPart8(), 7);
}

void ApplyPartitionsEnabled(TKRNPartitionOptions1& t, uint8_t b) {
  t.SetOptPart1(Bit(b, 0));
  t.SetOptPart2(Bit(b, 1));
  t.SetOptPart3(Bit(b, 2));
  t.SetOptPart4(Bit(b, 3));
  t.SetOptPart5(Bit(b, 4));
  t.SetOptPart6(Bit(b, 5));
  t.SetOptPart7(Bit(b, 6));
  t.SetOptPart8(Bit(b, 7));
}

uint8_t PartitionBellsByte(const TKRNPartitionOptions2& v) {
  return BitIf(v.BellPart1(), 0) | BitIf(v.BellPart2(), 1) | BitIf(v.BellPart3(), 2) | BitIf(v.BellPart4(), 3) |
         BitIf(v.BellPart5(), 4) | BitIf(v.BellPart6(), 5) | BitIf(v.BellPart7(), 6) | BitIf(v.BellPart8(), 7);
}

void ApplyPartitionBells(TKRNPartitionOptions2& t, uint8_t b) {
  t.SetBellPart1(Bit(b, 0));
  t.SetBellPart2(Bit(b, 1));
  t.SetBellPart3(Bit(b, 2));
  t.SetBellPart4(Bit(b, 3));
  t.SetBellPart5(Bit(b, 4));
  t.SetBellPart6(Bit(b, 5));
  t.SetBellPart7(Bit(b, 6));
  t.SetBellPart8(Bit(b, 7));
}

uint8_t SystemOptions2Byte(const TKRNSystemOptions2& v) {
  // The code length takes bits 1 and 2: 2 is bit 1 alone, 4 is bit 2 alone, and 0 stands for any
  // other length.
  const uint8_t length = v.UserCodeLength() == uclFlexible ? 2 : v.UserCodeLength() == ucl6Digits ? 4 : 0;
  return BitIf(v.Multiple(), 0) | length | BitIf(v.PowerSaveMode(), 3) | BitIf(v.BypassNotDisplayArmed(), 4) |
         BitIf(v.AcknowledgeTroubleCondition(), 5) | BitIf(v.EOLResistor(), 6) | BitIf(v.ZoneDoublingATZ(), 7);
}

void ApplySystemOptions2(TKRNSystemOptions2& t, uint8_t b) {
  t.SetMultiple(Bit(b, 0));
  // Bit 1 is tested first, so a byte with both bits set reads as uclFlexible, and building the
  // byte again would give bit 1 alone.
  t.SetUserCodeLength(Bit(b, 1) ? uclFlexible : Bit(b, 2) ? ucl6Digits : ucl4Digits);
  t.SetPowerSaveMode(Bit(b, 3));
  t.SetBypassNotDisplayArmed(Bit(b, 4));
  t.SetAcknowledgeTroubleCondition(Bit(b, 5));
  t.SetEOLResistor(Bit(b, 6));
  t.SetZoneDoublingATZ(Bit(b, 7));
}

uint8_t SystemOptions3Byte(const TKRNSystemOptions3& v) {
  // Two four-valued options sit in bits 0-1 and 4-5, each swapped before it is shifted into place.
  // Wireless 1 and Recognition 2 with the rest off give 0x02 | 0x10 = 0x12. The mask with 3 keeps
  // a larger value out of the neighbouring bits.
  return static_cast<uint8_t>(SwappedBitPair(v.Wireless() & 3) | BitIf(v.Supervision(), 2) | BitIf(v.RestrictWireless(), 3) |
                              SwappedBitPair(v.Recognition() & 3) << 4 | BitIf(v.Tamper(), 6) |
                              BitIf(v.RestrictArming(), 7));
}

void ApplySystemOptions3(TKRNSystemOptions3& t, uint8_t b) {
  t.SetWireless(static_cast<TWTransOptions>(SwappedBitPair(b & 3)));
  t.SetSupervision(Bit(b, 2));
  t.SetRestrictWireless(Bit(b, 3));
  // The upper pair is brought down to bits 0 and 1 before the swap, which looks at those two only.
  t.SetRecognition(static_cast<TZoneModuleTamperRecognOptions>(SwappedBitPair(b >> 4 & 3)));
  t.SetTamper(Bit(b, 6));
  t.SetRestrictArming(Bit(b, 7));
}

uint8_t RestrictOptionsByte(const TKRNRestrictOptions& v) {
  return BitIf(v.ACFailure(), 0) | BitIf(v.BatteryFailure(), 1) | BitIf(v.BellOrAuxFailure(), 2) |
         BitIf(v.TLMFailure(), 3) | BitIf(v.ModuleTroubles(), 4) | BitIf(v.AccountFollows(), 5) |
         BitIf(v.TransmitZoneStatus(), 6) | BitIf(v.SerialPortConnect(), 7);
}

void ApplyRestrictOptions(TKRNRestrictOptions& t, uint8_t b) {
  t.SetACFailure(Bit(b, 0));
  t.SetBatteryFailure(Bit(b, 1));
  t.SetBellOrAuxFailure(Bit(b, 2));
  t.SetTLMFailure(Bit(b, 3));
  t.SetModuleTroubles(Bit(b, 4));
  t.SetAccountFollows(Bit(b, 5));
  t.SetTransmitZoneStatus(Bit(b, 6));
  t.SetSerialPortConnect(Bit(b, 7));
}

uint8_t DialerOptions1Byte(const TKRNDialerOptions1& v) {
  return static_cast<uint8_t>(SwappedBitPair(v.TLMOptions() & 3) | BitIf(v.Dialer(), 2) | BitIf(v.DialingMethod(), 3) |
                              BitIf(v.PulseRatio(), 4) | BitIf(v.BusyTonDetection(), 5) |
                              BitIf(v.SwitchToPuise(), 6) | BitIf(v.BellUponCom(), 7));
}

void ApplyDialerOptions1(TKRNDialerOptions1& t, uint8_t b) {
  // Like Wireless in system options 3, this value is stored with its two bits swapped, so a plain
  // cast of b & 3 would exchange values 1 and 2.
  t.SetTLMOptions(static_cast<TTLMOptions>(SwappedBitPair(b & 3)));
  t.SetDialer(Bit(b, 2));
  t.SetDialingMethod(Bit(b, 3));
  t.SetPulseRatio(Bit(b, 4));
  t.SetBusyTonDetection(Bit(b, 5));
  t.SetSwitchToPuise(Bit(b, 6));
  t.SetBellUponCom(Bit(b, 7));
}

// Hourly test transmission in bits 2 and 3: every time 00, armed or disarmed 11, control panel
// bit 2 alone, every minute bit 3 alone.
uint8_t DialerOptions2Byte(const TKRNDialerOptions2& v, bool EveryMinuteBits) {
  uint8_t hourly = 0;
  switch (v.HourlyTestTransmission()) {
    case hDisarmedOrArmedTransmitTestRepCodeEverytime: hourly = 0x0C; break;
    case hControlPanelTransmitTestRepCodeEverytime: hourly = 0x04; break;
    // Without EveryMinuteBits the choice is written as 00, the same as
    // hTransmitTestRepcodeEverytime, and that is what it reads back as.
    case hTransmitTestEveryMinWhenArmedOrDisarmed: hourly = EveryMinuteBits ? 0x08 : 0; break;
    default: break;
  }
  return static_cast<uint8_t>(BitIf(v.CallBack(), 0) | BitIf(v.AutEventBufferTransmission(), 1) | hourly |
                              BitIf(v.KPadBeepOnSuccesArmDisarm(), 4) | BitIf(v.AlternateDialing(), 5) |
                              BitIf(v.DialToneDelay(), 6) | BitIf(v.RepZoneRestore(), 7));
}

void ApplyDialerOptions2(TKRNDialerOptions2& t, uint8_t b, bool EveryMinuteBits) {
  t.SetCallBack(Bit(b, 0));
  t.SetAutEventBufferTransmission(Bit(b, 1));
  switch (b & 0x0C) {
    case 0x00: t.SetHourlyTestTransmission(hTransmitTestRepcodeEverytime); break;
    case 0x0C: t.SetHourlyTestTransmission(hDisarmedOrArmedTransmitTestRepCodeEverytime); break;
    case 0x04: t.SetHourlyTestTransmission(hControlPanelTransmitTestRepCodeEverytime); break;
    // The mask leaves four possible values, so only 0x08 arrives here. Without EveryMinuteBits the
    // group keeps the setting it had before.
    default:
      if (EveryMinuteBits) t.SetHourlyTestTransmission(hTransmitTestEveryMinWhenArmedOrDisarmed);
      break;
  }
  t.SetKPadBeepOnSuccesArmDisarm(Bit(b, 4));
  t.SetAlternateDialing(Bit(b, 5));
  t.SetDialToneDelay(Bit(b, 6));
  t.SetRepZoneRestore(Bit(b, 7));
}

uint8_t AccessOptionsByte(const TKRNAccessOptions& v) {
  return BitIf(v.AccessContFeature(), 0) | BitIf(v.RequestExit(), 1) | BitIf(v.DoorLeftOpenRestore(), 2) |
         BitIf(v.DoorForcedRestore(), 3) | BitIf(v.BurglarAlarmForcedDoor(), 4) | BitIf(v.SkipExitDelay(), 5) |
         BitIf(v.BurglarAlarmDoorLeftOpen(), 6) | BitIf(v.ClockLoss(), 7);
}

void ApplyAccessOptions(TKRNAccessOptions& t, uint8_t b) {
  t.SetAccessContFeature(Bit(b, 0));
  t.SetRequestExit(Bit(b, 1));
  t.SetDoorLeftOpenRestore(Bit(b, 2));
  t.SetDoorForcedRestore(Bit(b, 3));
  t.SetBurglarAlarmForcedDoor(Bit(b, 4));
  t.SetSkipExitDelay(Bit(b, 5));
  t.SetBurglarAlarmDoorLeftOpen(Bit(b, 6));
  t.SetClockLoss(Bit(b, 7));
}

// Built from the same option group as AccessOptionsByte but from other properties, so a full store
// of the group needs both bytes.
uint8_t AccessReportingByte(const TKRNAccessOptions& v) {
  return BitIf(v.ReportingOfRequestToExit(), 0) | BitIf(v.ReportingofDoorControlCommandbyPC(), 1) |
         BitIf(v.ReportingOfAccessDeniedByUser(), 2) | BitIf(v.ReportingOfAccessGrantedByUser(), 3) |
         BitIf(v.ReportingOfDoorLeftOpenAndRestore(), 4) | BitIf(v.ReportingOfDoorForcedOpenAndRestore(), 5);
}

void ApplyAccessReporting(TKRNAccessOptions& t, uint8_t b) {
  t.SetReportingOfRequestToExit(Bit(b, 0));
  t.SetReportingofDoorControlCommandbyPC(Bit(b, 1));
  t.SetReportingOfAccessDeniedByUser(Bit(b, 2));
  t.SetReportingOfAccessGrantedByUser(Bit(b, 3));
  t.SetReportingOfDoorLeftOpenAndRestore(Bit(b, 4));
  t.SetReportingOfDoorForcedOpenAndRestore(Bit(b, 5));
}

uint8_t PanelExtraOptionsByte(const TKRNPanelExtraOptions& v, bool Buzzer) {
  uint8_t b = BitIf(v.EnableIfUsingAnTQX4WithoutAnJ833(), 0);
  if (Buzzer) b |= BitIf(v.BuzzerAlarmReportToCMS(), 1) | BitIf(v.BuzzerAlarmReportToPersonal(), 2);
  // Bits 4 and 5 hold the anti-mask value without a swap, unlike the two-bit options elsewhere:
  // value 1 is stored as 0x10, not 0x20.
  return static_cast<uint8_t>(b | BitIf(v.EN50131CompliantMode(), 3) | (v.AntiMaskSupervision() & 3) << 4 |
                              BitIf(v.GenerateAntimaskTroubleIfDetectInBypassZone(), 6) |
                              BitIf(v.RestrictArmingOnAntimaskTrouble(), 7));
}

void ApplyPanelExtraOptions(TKRNPanelExtraOptions& t, uint8_t b, bool Buzzer) {
  t.SetEnableIfUsingAnTQX4WithoutAnJ833(Bit(b, 0));
  // Skipping the setters, rather than passing false, keeps the buzzer options the group already
  // has when the panel does not store them.
  if (Buzzer) {
    t.SetBuzzerAlarmReportToCMS(Bit(b, 1));
    t.SetBuzzerAlarmReportToPersonal(Bit(b, 2));
  }
  t.SetEN50131CompliantMode(Bit(b, 3));
  t.SetAntiMaskSupervision(static_cast<uint8_t>(b >> 4 & 3));
  t.SetGenerateAntimaskTroubleIfDetectInBypassZone(Bit(b, 6));
  t.SetRestrictArmingOnAntimaskTrouble(Bit(b, 7));
}

uint8_t PanelExtraOptions2Byte(const TKRNPanelExtraOptions& v, uint8_t b) {
  // b must be the byte now in the image, because its upper four bits pass through. 0xA5 with only
  // PanelTamper on gives 0xA1.
  return static_cast<uint8_t>((b & 0xF0) | BitIf(v.PanelTamper(), 0) | BitIf(v.EnabledModem1200bps(), 1) |
                              BitIf(v.FB35CompliantMode(), 2) | BitIf(v.AutoVerifiedFireZone(), 3));
}

void ApplyPanelExtraOptions2(TKRNPanelExtraOptions& t, uint8_t b) {
  t.SetPanelTamper(Bit(b, 0));
  t.SetEnabledModem1200bps(Bit(b, 1));
  t.SetFB35CompliantMode(Bit(b, 2));
  t.SetAutoVerifiedFireZone(Bit(b, 3));
}

// ---- Six-digit serials -----------------------------------------------------------------------

TSixDigitSerial SixDigitSerial(const std::string& Serial) {
  TSixDigitSerial result;
  // The cut comes before the check, so characters after the sixth are not looked at. An empty
  // serial is padded to "000000" and accepted as 0 and 0.
  result.Text = Serial.substr(0, 6);
  if (result.Text.size() < 6) result.Text.insert(0, 6 - result.Text.size(), '0');
  unsigned halves[2] = {0, 0};
  for (size_t i = 0; i < 6; ++i) {
    const char c = result.Text[i];
    if (c < '0' || c > '9') throw foundation::EConvertError("'" + result.Text + "' is not a valid serial number");
    // i / 3 picks the half, 0 for characters 1 to 3 and 1 for the rest. "12034" is padded to
    // "012034" and gives 12 and 34.
    halves[i / 3] = halves[i / 3] * 10 + static_cast<unsigned>(c - '0');
  }
  // A half can reach 999 here, hence the test before the casts to one byte: "256001" is refused,
  // where a cast would have stored 0 for 256.
  if (halves[0] > 255 || halves[1] > 255)
    throw foundation::EConvertError("'" + result.Text + "' is not a valid serial number");
  result.High = static_cast<uint8_t>(halves[0]);
  result.Low = static_cast<uint8_t>(halves[1]);
  return result;
}

std::string SixDigitSerialText(uint8_t High, uint8_t Low) {
  // Each half as three decimal digits: read for every user's remote, so without a format.
  std::string text(6, '0');
  // Works from the last digit of each half to the first, filling both halves in one pass: 7 and 45
  // give "007045", which SixDigitSerial turns back into 7 and 45.
  for (int i = 2; i >= 0; --i) {
    text[static_cast<size_t>(i)] = static_cast<char>('0' + High % 10);
    text[static_cast<size_t>(i) + 3] = static_cast<char>('0' + Low % 10);
    High = static_cast<uint8_t>(High / 10);
    Low = static_cast<uint8_t>(Low / 10);
  }
  return text;
}

}  // namespace ventrima
}  // namespace panel
