// The small value codecs of the Ventrima images: the dial string every telephone number is
// stored as, the option bytes of the system options, the two-byte hexadecimal texts (accounts,
// panel ID, passwords), times of day, the ten hexadecimal digits of a daylight-saving rule and
// the call-direction byte. Pure functions, no panel state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "panel/eeprom_map.h"
#include "platform/clock.h"

namespace panel {

class TKRNSystemOptions1;
class TKRNPartitionOptions1;
class TKRNPartitionOptions2;
class TKRNSystemOptions2;
class TKRNSystemOptions3;
class TKRNRestrictOptions;
class TKRNDialerOptions1;
class TKRNDialerOptions2;
class TKRNAccessOptions;
class TKRNPanelExtraOptions;
class TPartitionArmDisarmEventCallDirection;

// A telephone number field: 16 bytes of 32 digit codes, the first of each pair in the high
// nibble ("1"-"9" 1-9, "0" 10, "*" 11, "#" 12, "T" 13, "W" 14, "P" 15, anything else 0).
inline constexpr size_t kDialStringBytes = 16;
inline constexpr size_t kDialStringDigits = 32;

// Values becomes ByteCount zero bytes holding the codes of Text's first 2 * ByteCount
// characters (a longer text is cut: nothing lands past the field).
void EncodeDialString(const std::string& Text, size_t ByteCount, TValuesArray& Values);
// Two characters per byte, high nibble first; code 0 is a blank, so 16 bytes always give 32
// characters.
std::string DecodeDialString(const TValuesArray& Values);
// The part of a dial text the field holds: its first 32 characters.
std::string CutDialText(const std::string& Text);

namespace ventrima {

// ---- Two-byte hexadecimal texts.
// Text left-padded with "0" to four characters.
std::string PadHexText(const std::string& Text);
// The two bytes of the padded text's first four characters (non-digits count 0).
TValuesArray HexTextBytes(const std::string& Text);
// The upper-case hexadecimal digits of every byte, two per byte.
std::string HexText(std::span<const uint8_t> Bytes);

// ---- Times of day: hour and minute.
TValuesArray TimeOfDayBytes(platform::DateTime Value);
// An hour above 23 or a minute above 59 gives 00:00, except 24:00 itself.
platform::DateTime TimeOfDay(uint8_t Hour, uint8_t Minute);

// ---- Daylight-saving rule: one hexadecimal digit per byte.
inline constexpr size_t kDaylightDigits = 10;
// The rule's first ten characters; the rest does not fit the field.
std::string CutDaylightText(const std::string& Text);
TValuesArray DaylightBytes(const std::string& Text);
// One character per byte: the first character of the byte's hexadecimal form.
std::string DaylightText(std::span<const uint8_t> Bytes);

// ---- Call directions: bits 0-3 call telephone number 1-4, bits 4-7 back up on them.
uint8_t CallDirectionByte(const TPartitionArmDisarmEventCallDirection& Value);
void ApplyCallDirection(TPartitionArmDisarmEventCallDirection& Target, uint8_t Byte);

// A four-valued option in two bits as the panels store it: values 1 and 2 swap their bits
// (value 1 is the upper bit alone, value 2 the lower bit alone); the same turns bits into a value.
uint8_t SwappedBitPair(uint8_t Value);

// ---- Option bytes. Each Byte function builds the byte from a group; each Apply function sets
// the group's properties from a byte through their setters.
uint8_t SystemOptions1Byte(const TKRNSystemOptions1& Value);
// OnlySwitchOn: a bit of 0 leaves its option as it is.
void ApplySystemOptions1(TKRNSystemOptions1& Target, uint8_t Byte, bool OnlySwitchOn);
uint8_t PartitionsEnabledByte(const TKRNPartitionOptions1& Value);
void ApplyPartitionsEnabled(TKRNPartitionOptions1& Target, uint8_t Byte);
uint8_t PartitionBellsByte(const TKRNPartitionOptions2& Value);
void ApplyPartitionBells(TKRNPartitionOptions2& Target, uint8_t Byte);
uint8_t SystemOptions2Byte(const TKRNSystemOptions2& Value);
void ApplySystemOptions2(TKRNSystemOptions2& Target, uint8_t Byte);
uint8_t SystemOptions3Byte(const TKRNSystemOptions3& Value);
void ApplySystemOptions3(TKRNSystemOptions3& Target, uint8_t Byte);
uint8_t RestrictOptionsByte(const TKRNRestrictOptions& Value);
void ApplyRestrictOptions(TKRNRestrictOptions& Target, uint8_t Byte);
uint8_t DialerOptions1Byte(const TKRNDialerOptions1& Value);
void ApplyDialerOptions1(TKRNDialerOptions1& Target, uint8_t Byte);
// EveryMinuteBits: the OLA panels store hTransmitTestEveryMinWhenArmedOrDisarmed as bit 3;
// the VU panel has no bits for it (both 0) and reads bit 3 alone as no value at all.
uint8_t DialerOptions2Byte(const TKRNDialerOptions2& Value, bool EveryMinuteBits);
void ApplyDialerOptions2(TKRNDialerOptions2& Target, uint8_t Byte, bool EveryMinuteBits);
uint8_t AccessOptionsByte(const TKRNAccessOptions& Value);
void ApplyAccessOptions(TKRNAccessOptions& Target, uint8_t Byte);
// The OLA access reporting byte (bits 0-5; 6 and 7 are 0).
uint8_t AccessReportingByte(const TKRNAccessOptions& Value);
void ApplyAccessReporting(TKRNAccessOptions& Target, uint8_t Byte);
// The OLA panel extra options byte; Buzzer: bits 1 and 2 are the buzzer options (else 0 when
// built and left alone when applied).
uint8_t PanelExtraOptionsByte(const TKRNPanelExtraOptions& Value, bool Buzzer);
void ApplyPanelExtraOptions(TKRNPanelExtraOptions& Target, uint8_t Byte, bool Buzzer);
// Bits 0-3 of panel extra options 2 from the group, the other bits of Byte kept.
uint8_t PanelExtraOptions2Byte(const TKRNPanelExtraOptions& Value, uint8_t Byte);
void ApplyPanelExtraOptions2(TKRNPanelExtraOptions& Target, uint8_t Byte);

// ---- Six-digit serials of remotes and wireless sirens: two halves of three decimal digits,
// one byte each.
struct TSixDigitSerial {
  std::string Text;  // the first six characters, left-padded with "0"
  uint8_t High = 0;  // the value of characters 1 to 3
  uint8_t Low = 0;   // the value of characters 4 to 6
};
// Raises foundation::EConvertError when a half is not three decimal digits or is above 255 (a
// byte could not hold it and it would read back as another number).
TSixDigitSerial SixDigitSerial(const std::string& Serial);
// High as three digits with leading zeros, then Low.
std::string SixDigitSerialText(uint8_t High, uint8_t Low);

}  // namespace ventrima
}  // namespace panel
