#include "panel/eeprom_fields.h"

#include "foundation/ansi_text.h"
#include "foundation/rtl_labels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <cstdint>

namespace panel {

namespace {

char FoldedChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The map text of a row: cut before its first colon, trailing blanks dropped.
std::string CutText(const char* Text) {
  std::string_view text(Text);
  text = text.substr(0, text.find(':'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

size_t TMapTable::TFoldedHash::operator()(std::string_view Name) const {
  // FNV-1a over the folded bytes.
  uint64_t hash = 14695981039346656037ull;
  for (char c : Name) {
    hash ^= static_cast<uint8_t>(FoldedChar(c));
    hash *= 1099511628211ull;
  }
  return static_cast<size_t>(hash);
}

bool TMapTable::TFoldedEqual::operator()(std::string_view A, std::string_view B) const {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (FoldedChar(A[i]) != FoldedChar(B[i])) return false;
  return true;
}

TMapTable::TMapTable(std::span<const TMapEntry> Rows) : FRows(Rows), FId(NextId()) {
  FIndex.reserve(Rows.size());
  FFields.resize(Rows.size());
  // The first row of a name is the one found, as with a folded key that a later row's
  // insertion leaves alone.
  for (size_t i = 0; i < Rows.size(); ++i) {
    FIndex.emplace(std::string(Rows[i].Name), i);
    TMapField& field = FFields[i];
    field.Name = Rows[i].Name;
    field.Text = CutText(Rows[i].Text);
    field.ByteCount = MapByteCount(field.Text);
    field.Plain = !field.Text.empty() && MapStringLayout(field.Text, field.Layout);
  }
}

namespace {

// Where this thread last found a name: the callers name their fields by constant texts, so
// the same text at the same place finds its row again after a byte compare, without
// folding and hashing it. A slot keeps a copy of the name it was found by, and the number
// of the table (never reused, unlike the table's address).
struct TNameSlot {
  uint64_t Table;
  const char* Data;
  size_t Size;
  size_t Row;
  uint64_t Stamp;  // when the slot was filled, for choosing which of two slots a new name takes
  char Name[56];
};
thread_local std::array<TNameSlot, 512> tNameSlots{};
thread_local uint64_t tNameStamp = 0;
std::atomic<uint64_t> gNextTableId{1};

}  // namespace

uint64_t TMapTable::NextId() { return gNextTableId.fetch_add(1, std::memory_order_relaxed); }

bool TMapTable::RowOf(std::string_view Name, size_t& Row) const {
  const auto at = reinterpret_cast<uintptr_t>(Name.data());
  // Two slots per place, so that two names falling on one place (the constant names of a
  // family's readers lie side by side in memory) do not keep pushing each other out.
  const size_t place = (((at >> 2) ^ (at >> 11) ^ Name.size()) % (tNameSlots.size() / 2)) * 2;
  for (size_t way = 0; way < 2; ++way) {
    const TNameSlot& slot = tNameSlots[place + way];
    if (slot.Table == FId && slot.Data == Name.data() && slot.Size == Name.size() &&
        std::memcmp(slot.Name, Name.data(), Name.size()) == 0) {
      Row = slot.Row;
      return true;
    }
  }
  const auto it = FIndex.find(Name);
  if (it == FIndex.end()) return false;
  Row = it->second;
  // The new name takes the slot of the place that was filled longer ago.
  TNameSlot& first = tNameSlots[place];
  TNameSlot& second = tNameSlots[place + 1];
  TNameSlot& slot = first.Stamp <= second.Stamp ? first : second;
  if (Name.size() <= sizeof slot.Name) {
    slot.Stamp = ++tNameStamp;
    slot.Table = FId;
    slot.Data = Name.data();
    slot.Size = Name.size();
    slot.Row = Row;
    std::memcpy(slot.Name, Name.data(), Name.size());
  }
  return true;
}

const TMapEntry* TMapTable::Find(std::string_view Name) const {
  size_t row = 0;
  return RowOf(Name, row) ? &FRows[row] : nullptr;
}

const TMapField* TMapTable::Field(std::string_view Name) const {
  size_t row = 0;
  return RowOf(Name, row) ? &FFields[row] : nullptr;
}

const std::string* TMapTable::MapText(std::string_view Name) const {
  const TMapField* field = Field(Name);
  return field ? &field->Text : nullptr;
}

const std::string* TMapTable::MapText(std::string_view Name, int32_t& ByteCount) const {
  const TMapField* field = Field(Name);
  if (!field) return nullptr;
  ByteCount = field->ByteCount;
  return &field->Text;
}

std::string TMapTable::Lookup(std::string_view Name) const {
  const std::string* text = MapText(Name);
  return text == nullptr ? std::string() : *text;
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
  return ReadMapItem(Manager, Table.Field(Name), Values, Index);
}

bool WriteMapItem(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, const TValuesArray& Values,
                  int32_t Index, bool MissingWritesNothing) {
  return WriteMapItem(Manager, Table.Field(Name), Values, Index, MissingWritesNothing);
}

int32_t ReadMapItemByText(TEEpromManager& Manager, const TMapField* Field, TValuesArray& Values, int32_t Index) {
  if (Field == nullptr || Field->Text.empty()) return 0;
  Values.assign(static_cast<size_t>(Field->ByteCount), 0);
  return Manager.GetEEpromMapByte(Field->Text, Values, Index, false);
}

bool WriteMapItem(TEEpromManager& Manager, const TMapField* Field, const TValuesArray& Values, int32_t Index,
                  bool MissingWritesNothing) {
  static const std::string kNoText;
  const std::string& text = Field ? Field->Text : kNoText;
  if (text.empty() && MissingWritesNothing) return false;
  if (Field != nullptr && Field->Plain) {
    Manager.WriteMapLayout(Field->Layout, Values, Index);
    return true;
  }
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
  // The LCD bytes in one text, which the conversion takes as it is (a panel decodes a label
  // per item: no further copies).
  foundation::AnsiString lcd(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
  for (char& c : lcd.str()) {
    const auto b = static_cast<uint8_t>(c);
    if (b <= 32 || (b == 255 && !Keep255)) c = ' ';
  }
  const auto* lcdBytes = reinterpret_cast<const uint8_t*>(lcd.data());
  if (RawLcd != nullptr) RawLcd->assign(lcdBytes, lcdBytes + lcd.size());
  if (ArabicPath(Codec)) return foundation::ArabicLcdBytesToText(std::span<const uint8_t>(lcdBytes, lcd.size()));
  if (Codec.Map != nullptr) return foundation::LcdBytesToText(lcd, *Codec.Map, Codec.CodePage, Codec.UseMap);
  foundation::TCharsetMap fallback{};
  return foundation::LcdBytesToText(lcd, CodecMap(Codec, fallback), Codec.CodePage, Codec.UseMap);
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
