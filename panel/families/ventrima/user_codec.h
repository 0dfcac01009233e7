// The encodings of a Ventrima user record, the same on the VU and the OLA panels: the code in
// three bytes of two digit positions each, the code-option byte, the card-option byte and the
// card serial texts. Plain functions without state, for the panel classes and their tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "panel/eeprom_fields.h"
#include "panel/items/access_permissions.h"
#include "panel/items/alarm_permissions.h"

namespace panel::ventrima {

// Six positions, the high nibble of each byte first: 0 no digit, 1 to 9 the digits "1" to "9",
// 10 the digit "0"; 11 to 15 read as the two-character numbers "11" to "15".
std::string DecodeUserCode(std::span<const uint8_t> Bytes);
// Control characters and blanks are cut from the end (and, with TrimLeading, from the start);
// each remaining character is one position: "0" gives 10, any other hexadecimal digit its
// value, anything else 0. Characters after the sixth are not stored.
void EncodeUserCode(std::string_view Code, bool TrimLeading, std::span<uint8_t> Bytes);

// Bits 0 and 1 the master feature (bit 1 alone is none), 2 to 7 duress, bypass, arm only,
// stay instant, force arming, keypad follows code assignment.
uint8_t CodeOptionsByte(const TKRNCodeOptions& Options);
// Every option from the byte.
void ReadCodeOptions(uint8_t Byte, TKRNCodeOptions& Options);

// Bits 3 and 4 of the card-option byte.
uint8_t ArmTypeBits(TArmType Value);
TArmType ArmTypeOfByte(uint8_t Byte);
// Bit 0 access control, 1 disarm on access, 2 extended delay (WithExtendedDelay only), 3 and 4
// the arm type, 5 tolerance window, 6 PIN on schedule, 7 card and PIN to disarm.
uint8_t CardOptionsByte(const TAccessControlOptions& Options, bool WithExtendedDelay);
// The options of the byte; without WithExtendedDelay, Extended_Delay keeps its value.
void ReadCardOptions(uint8_t Byte, TAccessControlOptions& Options, bool WithExtendedDelay);

// A card part given as text: the text itself when it is decimal digits only (Digits), "0" for
// an empty text or one holding anything else; no part when its value lies above Max.
struct TCardPart {
  bool Digits = false;
  uint32_t Value = 0;
};
std::optional<TCardPart> CardPartOfText(std::string_view Text, uint32_t Max);

// A label field straight into the UTF-16 text a user or zone holds, and back: the same bytes
// and text as DecodeLabel and EncodeLabel with the UTF-8 conversions around them, without
// making the UTF-8 text. Only for Windows-1252 and (encoding) a text without surrogates: false
// otherwise, and nothing is changed; the caller takes the UTF-8 way then.
bool DecodeWideLabel(std::span<const uint8_t> Bytes, const TLabelCodec& Codec, bool Keep255, std::u16string& Text,
                     TValuesArray* RawLcd = nullptr);
bool EncodeWideLabel(std::u16string_view Text, std::span<uint8_t> Field, const TLabelCodec& Codec);

}  // namespace panel::ventrima
