/*
 * Turns text into the byte arrays that EEPROM fields are written from, and such bytes back into
 * text. The writers hand back exactly Count bytes, cutting longer text and leaving zeros after
 * shorter text, so no old characters stay behind in a field's tail. The readers differ in what a
 * zero byte does: it ends a fixed text, drops out of a character phone number and becomes a blank
 * in a domain name.
 */
#include "panel/families/lp896/lp896_codecs.h"

#include <algorithm>
#include <cstdio>

#include "panel/dial_codes.h"

namespace panel {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The character a phone-character byte holds, or 0 for one that is not kept.
char PhoneCharacter(char c) {
  // Storing and reading both filter through this set, so a character added here takes effect in
  // both directions.
  if ((c >= '0' && c <= '9') || c == '#' || c == '*' || c == '+') return c;
  switch (c) {
    case 'P': case 'p': return 'P';
    case 'T': case 't': return 'T';
    case 'W': case 'w': return 'W';
    default: return 0;
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

void PhoneToNibbles(std::string_view Phone, size_t Count, TValuesArray& Bytes) {
  DialTextToNibbles(Phone.substr(0, std::min(kLP896PhoneCharacters, 2 * Count)), Count, Bytes);
}

std::string NibblesToPhone(std::span<const uint8_t> Bytes) { return NibblesToDialText(Bytes); }

void PhoneToChars(std::string_view Phone, size_t Count, TValuesArray& Bytes) {
  Bytes.assign(Count, 0);
  // A character that is not kept still uses up its place as 0, which CharsToPhone later drops:
  // "1-2" is stored as '1', 0, '2' and reads back as "12".
  const std::string_view kept = Phone.substr(0, std::min(kLP896PhoneCharacters, Count));
  for (size_t i = 0; i < kept.size(); ++i) Bytes.at(i) = static_cast<uint8_t>(PhoneCharacter(kept[i]));
}

std::string CharsToPhone(std::span<const uint8_t> Bytes) {
  std::string phone;
  for (uint8_t b : Bytes)
    if (const char c = PhoneCharacter(static_cast<char>(b)); c != 0) phone += c;
  return phone;
}

void FixedTextToBytes(std::string_view Text, size_t Count, TValuesArray& Bytes) {
  Bytes.assign(Count, 0);
  for (size_t i = 0; i < Text.size() && i < Count; ++i) Bytes[i] = static_cast<uint8_t>(Text[i]);
}

std::string FixedTextFromBytes(std::span<const uint8_t> Bytes) {
  std::string text;
  for (uint8_t b : Bytes) {
    if (b == 0) break;
    text += b < 33 ? ' ' : static_cast<char>(b);
  }
  return text;
}

std::string DomainNameFromBytes(std::span<const uint8_t> Bytes) {
  std::string text;
  for (uint8_t b : Bytes) text += b <= 32 ? ' ' : static_cast<char>(b);
  while (!text.empty() && static_cast<uint8_t>(text.back()) <= 32) text.pop_back();
  return text;
}

std::string HexDigits(std::span<const uint8_t> Bytes) {
  std::string text;
  for (uint8_t b : Bytes) {
    text += kHexDigits[b >> 4];
    text += kHexDigits[b & 15];
  }
  return text;
}

uint8_t HexPairToByte(std::string_view Text, size_t P) {
  // A missing low digit counts as '0', so "A" at position 1 gives A0 hex, 160.
  const auto at = [&](size_t position) { return position >= 1 && position <= Text.size() ? Text[position - 1] : '0'; };
  return static_cast<uint8_t>(HexValue(at(P)) * 16 + HexValue(at(P + 1)));
}

std::string DottedAddress(std::span<const uint8_t, 4> Bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.03d.%.03d.%.03d.%.03d", Bytes[0], Bytes[1], Bytes[2], Bytes[3]);
  return text;
}

std::string MacAddressText(std::span<const uint8_t, 6> Bytes) {
  std::string text;
  for (size_t i = 0; i < Bytes.size(); ++i) {
    if (i > 0) text += '-';
    text += HexDigits(Bytes.subspan(i, 1));
  }
  return text;
}

std::string CodedPasswordFromBytes(std::span<const uint8_t> Bytes) {
  std::string password;
  for (uint8_t b : Bytes)
    for (uint8_t half : {static_cast<uint8_t>(b >> 4), static_cast<uint8_t>(b & 15)}) {
      if (half == 0) return password;
      password += half == 10 ? '0' : kHexDigits[half];
    }
  return password;
}

void CodedPasswordToBytes(std::string_view Password, size_t Count, TValuesArray& Bytes) {
  std::string copy(Password.substr(0, 2 * Count));
  for (char& c : copy)
    if (c == '0') c = 'A';
  // Padding must follow the swap of '0' for 'A', or the filler would be stored as real zero
  // digits. "1204" in three bytes becomes "12A400", and CodedPasswordFromBytes stops at the first
  // 0 half.
  copy.resize(2 * Count, '0');
  Bytes.assign(Count, 0);
  for (size_t i = 0; i < Count; ++i) Bytes[i] = HexPairToByte(copy, 2 * i + 1);
}

}  // namespace panel
