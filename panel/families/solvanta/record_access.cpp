/*
 * Converts the bytes of record groups to property values and back, for the record tables that name
 * these functions as a field's decoder and encoder. A decoder gets a view that may lie in the
 * store's own image, so it returns a value of its own. An encoder fills an array the caller has
 * already sized, which for a shared group also holds other fields' bytes. No state is kept between
 * calls.
 */
#include "panel/families/solvanta/record_access.h"

#include "foundation/helpers.h"
#include "netmsg/persistent_stream.h"

#include <algorithm>

namespace panel {

namespace {

// Only the end is trimmed. The unsigned cast keeps characters from 0x80 up, which a signed char
// would make negative and so trim.
std::string TrimmedText(TGroupBytes DA) {
  std::string text = TDataStreamManager::DynArrayToString(DA);
  while (!text.empty() && static_cast<uint8_t>(text.back()) <= 32) text.pop_back();
  return text;
}

}  // namespace

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A hexadecimal digit's value; a character that is no hex digit counts 0.
uint8_t HexDigitOrZero(char C) { return static_cast<uint8_t>(std::max(0, foundation::HexDigitValue(C))); }

}  // namespace

// The eight digits made in place: a serial is read with every zone, door and reader.
std::string TSerialCodec::Decode(TGroupBytes DA) {
  std::string text(8, '0');
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t b = i < DA.size() ? DA[i] : 0;
    text[2 * i] = kHexDigits[b >> 4];
    text[2 * i + 1] = kHexDigits[b & 0x0F];
  }
  return text;
}

// A pair as the hex-text conversion takes it (foundation::HexTextToByte): two characters give
// the first digit's value times 16 plus the second's, one character its own value, each
// character that is no hex digit 0; taken here from the text in place.
void TSerialCodec::Encode(const std::string& V, TDynArray& DA) {
  // "1A2" gives 0x1A, 0x02, 0, 0: a lone last character becomes the low digit, so it reads back as
  // "1A020000". Characters past the eighth are ignored.
  for (size_t i = 0; i < 4 && i < DA.size(); ++i) {
    const size_t at = 2 * i;
    if (at >= V.size())
      DA[i] = 0;
    else if (at + 1 < V.size())
      DA[i] = static_cast<uint8_t>(HexDigitOrZero(V[at]) << 4 | HexDigitOrZero(V[at + 1]));
    else
      DA[i] = HexDigitOrZero(V[at]);
  }
}

platform::Guid TGuidCodec::Decode(TGroupBytes DA) {
  platform::Guid guid;
  if (DA.size() < 16) return guid;
  // Widened first, since a byte from 0x80 up shifted by 24 would not fit a signed int.
  guid.D1 = uint32_t{DA[0]} | uint32_t{DA[1]} << 8 | uint32_t{DA[2]} << 16 | uint32_t{DA[3]} << 24;
  guid.D2 = static_cast<uint16_t>(DA[4] | DA[5] << 8);
  guid.D3 = static_cast<uint16_t>(DA[6] | DA[7] << 8);
  for (size_t i = 0; i < 8; ++i) guid.D4[i] = DA[8 + i];
  return guid;
}

void TGuidCodec::Encode(const platform::Guid& V, TDynArray& DA) {
  if (DA.size() < 16) return;
  for (size_t i = 0; i < 4; ++i) DA[i] = static_cast<uint8_t>(V.D1 >> (8 * i));
  DA[4] = static_cast<uint8_t>(V.D2);
  DA[5] = static_cast<uint8_t>(V.D2 >> 8);
  DA[6] = static_cast<uint8_t>(V.D3);
  DA[7] = static_cast<uint8_t>(V.D3 >> 8);
  for (size_t i = 0; i < 8; ++i) DA[8 + i] = V.D4[i];
}

std::array<bool, 32> TAreaFlagsCodec::Decode(TGroupBytes DA) {
  std::array<bool, 32> flags{};
  // Area 10 has index 9: byte 1, bit 1. Areas past the last byte read as false.
  for (size_t area = 0; area < flags.size(); ++area)
    flags[area] = area / 8 < DA.size() && (DA[area / 8] >> (area % 8) & 1u) != 0;
  return flags;
}

void TAreaFlagsCodec::Encode(const std::array<bool, 32>& V, TDynArray& DA) {
  for (size_t j = 0; j < 4 && j < DA.size(); ++j) {
    uint8_t b = 0;
    for (unsigned k = 0; k < 8; ++k)
      if (V[8 * j + k]) b = static_cast<uint8_t>(b | 1u << k);
    DA[j] = b;
  }
}

namespace {

template <class C>
bool IsAscii(const std::basic_string<C>& Text) {
  // A negative char converts to a huge unsigned value, so it also counts as not ASCII.
  for (const C c : Text)
    if (static_cast<uint32_t>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string LabelUtf8(const std::u16string& Text) {
  return IsAscii(Text) ? std::string(Text.begin(), Text.end()) : netmsg::WideToUtf8(Text);
}

std::u16string LabelUtf16(const std::string& Text) {
  return IsAscii(Text) ? std::u16string(Text.begin(), Text.end()) : netmsg::Utf8ToWide(Text);
}

std::string ReportCodeText(uint8_t Code) { return {kHexDigits[Code >> 4], kHexDigits[Code & 0x0F]}; }

uint8_t ReportCodeByte(const std::string& Text) { return foundation::HexToByte(foundation::AnsiString(Text), 0); }

std::string TRecordLabelCodec::Decode(TGroupBytes DA) { return TrimmedText(DA); }

void TRecordLabelCodec::Encode(const std::string& V, TDynArray& DA) {
  // The array's present size is the field width, so it must be set before the call.
  TDataStreamManager::StringToDynArray(V, DA, static_cast<int32_t>(DA.size()));
}

std::string TZeroPaddedTextCodec::Decode(TGroupBytes DA) { return TDataStreamManager::DynArrayToString(DA); }

void TZeroPaddedTextCodec::Encode(const std::string& V, TDynArray& DA) {
  // Longer text is cut, and text that fills the group leaves no closing zero.
  for (size_t i = 0; i < DA.size(); ++i) DA[i] = i < V.size() ? static_cast<uint8_t>(V[i]) : 0;
}

}  // namespace panel
