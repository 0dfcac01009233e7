#include "panel/eeprom_fields.h"

#include "foundation/ansi_text.h"
#include "foundation/rtl_labels.h"

#include <algorithm>

namespace panel {

namespace {

std::string FoldedName(std::string_view Name) {
  std::string folded(Name);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

}  // namespace

TMapTable::TMapTable(std::span<const TMapEntry> Rows) : FRows(Rows) {
  FIndex.reserve(Rows.size());
  for (size_t i = 0; i < Rows.size(); ++i) FIndex.emplace(FoldedName(Rows[i].Name), i);
}

const TMapEntry* TMapTable::Find(std::string_view Name) const {
  const auto it = FIndex.find(FoldedName(Name));
  return it == FIndex.end() ? nullptr : &FRows[it->second];
}

std::string TMapTable::Lookup(std::string_view Name) const {
  const TMapEntry* entry = Find(Name);
  if (entry == nullptr) return {};
  std::string_view text(entry->Text);
  text = text.substr(0, text.find(':'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

int32_t MapByteCount(const std::string& MapText) {
  int32_t count = 0;
  for (char c : MapText) {
    if (c < '0' || c > '9') break;
    count = count * 10 + (c - '0');
    if (count > 65535) break;
  }
  return count;
}

int32_t ReadMapItem(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, TValuesArray& Values,
                    int32_t Index) {
  const std::string text = Table.Lookup(Name);
  if (text.empty()) return 0;
  Values.assign(static_cast<size_t>(MapByteCount(text)), 0);
  return Manager.GetEEpromMapByte(text, Values, Index, false);
}

bool WriteMapItem(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, const TValuesArray& Values,
                  int32_t Index, bool MissingWritesNothing) {
  const std::string text = Table.Lookup(Name);
  if (text.empty() && MissingWritesNothing) return false;
  // An empty text makes the manager raise the list-index error before it writes anything.
  Manager.SetEEpromMapByte(text, Values, Index);
  return true;
}

std::string SerialBytesToHex(std::span<const uint8_t> Bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t b = i < Bytes.size() ? Bytes[i] : 0;
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

void HexToSerialBytes(std::string_view Text, std::span<uint8_t> Bytes) {
  Text = Text.substr(0, 8);
  std::string padded(8 - Text.size(), '0');
  padded += Text;
  auto nibble = [](char c) -> uint8_t {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return 0;
  };
  for (size_t i = 0; i < 4 && i < Bytes.size(); ++i) {
    Bytes[i] = static_cast<uint8_t>((nibble(padded[2 * i]) << 4) | nibble(padded[2 * i + 1]));
  }
}

namespace {

bool ArabicPath(const TLabelCodec& Codec) { return Codec.Arabic && Codec.CodePage == 1256; }

const foundation::TCharsetMap& CodecMap(const TLabelCodec& Codec, foundation::TCharsetMap& Fallback) {
  if (Codec.Map != nullptr) return *Codec.Map;
  foundation::FillDefaultCharsetMap(Fallback);
  return Fallback;
}

}  // namespace

std::string DecodeLabel(std::span<const uint8_t> Bytes, const TLabelCodec& Codec, bool Keep255, TValuesArray* RawLcd) {
  TValuesArray lcd(Bytes.begin(), Bytes.end());
  for (uint8_t& b : lcd)
    if (b <= 32 || (b == 255 && !Keep255)) b = 32;
  if (RawLcd != nullptr) *RawLcd = lcd;
  if (ArabicPath(Codec)) return foundation::ArabicLcdBytesToText(lcd);
  foundation::TCharsetMap fallback{};
  const foundation::AnsiString bytes(reinterpret_cast<const char*>(lcd.data()), lcd.size());
  return foundation::LcdBytesToText(bytes, CodecMap(Codec, fallback), Codec.CodePage, Codec.UseMap);
}

void EncodeLabel(const std::string& Text, std::span<uint8_t> Field, const TLabelCodec& Codec) {
  if (ArabicPath(Codec) && foundation::ArabicTextToLcdBytes(Text, Field) == 0) return;
  foundation::TCharsetMap fallback{};
  foundation::TextToLcdBytes(Text, Field, Codec.UseMap, Codec.CodePage, CodecMap(Codec, fallback));
}

THourMinute DecodeHourMinute(uint8_t Hour, uint8_t Minute) {
  return THourMinute{Hour, Minute, Hour <= 23 && Minute <= 59};
}

}  // namespace panel
