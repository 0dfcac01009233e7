// How the communicator's image holds its values: telephone numbers as digit codes (two a
// byte) or as characters, fixed texts, hexadecimal digit pairs, dotted addresses, MAC
// addresses and the digit codes of passwords and account numbers. Pure functions over
// bytes: they read nothing outside the bytes given and write only the array they fill.
#pragma once

#include "panel/eeprom_map.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace panel {

// The longest telephone number a field takes: 32 characters (16 bytes of digit codes, or
// 32 bytes of characters). Characters past it are not stored.
inline constexpr size_t kLP896PhoneCharacters = 32;

// Digit codes: blank 0, "1".."9" 1..9, "0" 10, "*" 11, "#" 12, "T" 13, "W" 14, "P" 15 (the
// letters in either case); any other character 0. Bytes becomes Count bytes, character i
// (the text padded with blanks) in byte i / 2, the first of a pair in the high half.
void PhoneToNibbles(std::string_view Phone, size_t Count, TValuesArray& Bytes);
// Two characters a byte, high half first: 0 a blank, 10 "0", 11..15 "*", "#", "T", "W", "P".
std::string NibblesToPhone(std::span<const uint8_t> Bytes);
// One character a byte: digits, "#", "*", "+" as they are, "P", "T", "W" in upper case,
// anything else 0. Bytes becomes Count bytes (the text padded with blanks).
void PhoneToChars(std::string_view Phone, size_t Count, TValuesArray& Bytes);
// The digits, "#", "*", "+" and the letters P, T, W (upper case) of the bytes; every other
// byte dropped.
std::string CharsToPhone(std::span<const uint8_t> Bytes);

// A fixed text field: the text's bytes (at most Count), zero-filled to Count.
void FixedTextToBytes(std::string_view Text, size_t Count, TValuesArray& Bytes);
// The text up to the first zero byte; a byte below 33 before it reads as a blank.
std::string FixedTextFromBytes(std::span<const uint8_t> Bytes);
// A domain name field: each byte a character, those of 32 or less blanks, the blanks and
// control characters at the end removed.
std::string DomainNameFromBytes(std::span<const uint8_t> Bytes);

// Two upper-case hexadecimal digits a byte, first byte first.
std::string HexDigits(std::span<const uint8_t> Bytes);
// The byte of the hexadecimal digits at position P (from 1; the high half) and P + 1; a
// character that is no hexadecimal digit, or a position past the text, counts 0.
uint8_t HexPairToByte(std::string_view Text, size_t P);

// "%.03d.%.03d.%.03d.%.03d" of the four bytes.
std::string DottedAddress(std::span<const uint8_t, 4> Bytes);
// Six pairs of upper-case hexadecimal digits joined by "-", first byte first.
std::string MacAddressText(std::span<const uint8_t, 6> Bytes);

// A password of digit codes, two a byte, high half first: a half of 0 ends it, 10 reads
// "0", any other half its hexadecimal digit.
std::string CodedPasswordFromBytes(std::span<const uint8_t> Bytes);
// The password into Count bytes: "0" becomes A, the text is padded on the right with "0"
// (no digit) and byte i takes the digit pair at 2i + 1.
void CodedPasswordToBytes(std::string_view Password, size_t Count, TValuesArray& Bytes);

}  // namespace panel
