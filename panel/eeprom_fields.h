// Fields of EEPROM-mapped devices reached by name: the map tables (a field's name and its map
// text), reading and writing one item of a field through a named map, and the value codecs
// the EEPROM-mapped panels, keypads and extension modules share.
#pragma once

#include "foundation/keypad_charsets.h"
#include "panel/eeprom_map.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace panel {

// One row of a map table: a field's name and its map text. A text may carry a tail after a
// colon (the record view of the field), which map access does not read.
struct TMapEntry {
  const char* Name;
  const char* Text;
};

// A field of a map table, resolved once: its map text (cut before the colon), the text's
// byte count and, for a text of plain numbers, its byte places. A reader or writer that
// goes over a field's items keeps it and reaches each item without finding the name again.
struct TMapField {
  const char* Name = nullptr;  // the row's name
  std::string Text;
  int32_t ByteCount = 0;
  bool Plain = false;  // Layout holds the text's byte places
  TMapLayout Layout;
};

// A constant map table in table order. Built once from constant rows and only read
// afterwards: shared by every panel without a lock.
class TMapTable {
 public:
  explicit TMapTable(std::span<const TMapEntry> Rows);

  // The map text of the field named Name, cut before its first colon; "" when the table
  // has no such field. Names compare without regard to ASCII letter case and in full (no
  // blanks trimmed).
  std::string Lookup(std::string_view Name) const;
  // The same text, kept by the table (the same string object at every call, which the
  // manager's parse cache finds without hashing it); nullptr when the table has no such
  // field.
  const std::string* MapText(std::string_view Name) const;
  // The same, with the text's byte count (MapByteCount of it) in ByteCount.
  const std::string* MapText(std::string_view Name, int32_t& ByteCount) const;
  // The row of that name, or nullptr.
  const TMapEntry* Find(std::string_view Name) const;
  // The resolved field of that name, kept by the table; nullptr when the table has no such
  // field.
  const TMapField* Field(std::string_view Name) const;

  std::span<const TMapEntry> Rows() const { return FRows; }
  size_t Count() const { return FRows.size(); }

 private:
  // Names hash and compare without regard to ASCII letter case, so that a lookup needs no
  // folded copy of the name.
  struct TFoldedHash {
    using is_transparent = void;
    size_t operator()(std::string_view Name) const;
  };
  struct TFoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view A, std::string_view B) const;
  };
  bool RowOf(std::string_view Name, size_t& Row) const;
  static uint64_t NextId();

  std::span<const TMapEntry> FRows;
  uint64_t FId;  // unique for the process: a thread's lookup cache tells tables apart by it
  std::unordered_map<std::string, size_t, TFoldedHash, TFoldedEqual> FIndex;
  std::vector<TMapField> FFields;  // per row: the text Lookup gives, its byte count and places
};

// The byte count of a map text (its first token); 0 for an empty text.
int32_t MapByteCount(const std::string& MapText);

// Reads item Index (from 1) of the field named Name into Values, sized to the field's byte
// count, masked. A name the table lacks reads nothing: Values stays as it was and the
// result is 0. Otherwise returns the byte count.
int32_t ReadMapItem(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, TValuesArray& Values,
                    int32_t Index);
// Writes item Index of the field named Name from Values (at least the field's byte count
// long). A name the table lacks raises the list-index error and writes nothing; with
// MissingWritesNothing it writes nothing and returns false.
bool WriteMapItem(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, const TValuesArray& Values,
                  int32_t Index, bool MissingWritesNothing = false);
// The same through a field the table resolved (TMapTable::Field); a null Field is a name
// the table lacks. A field of plain numbers is read in place.
int32_t ReadMapItemByText(TEEpromManager& Manager, const TMapField* Field, TValuesArray& Values, int32_t Index);
inline int32_t ReadMapItem(TEEpromManager& Manager, const TMapField* Field, TValuesArray& Values, int32_t Index) {
  if (Field != nullptr && Field->Plain)
    if (const TDSMemoryStream* image = Manager.CurrentImage()) {
      // Every byte of the field is read (a byte outside the image as 0): no zeros first.
      const auto count = static_cast<size_t>(Field->Layout.Count());
      if (Values.size() != count) Values.resize(count);
      return ReadLayoutItem(Field->Layout, Values, Index, false, 0, *image);
    }
  return ReadMapItemByText(Manager, Field, Values, Index);
}
bool WriteMapItem(TEEpromManager& Manager, const TMapField* Field, const TValuesArray& Values, int32_t Index,
                  bool MissingWritesNothing = false);

// Four bytes, most significant first, as 8 upper-case hexadecimal digits.
std::string SerialBytesToHex(std::span<const uint8_t> Bytes);
// A text of up to 8 hexadecimal digits (any case) into four bytes, most significant first:
// a shorter text is left-padded with "0", a longer one takes its first 8 characters, and
// a character that is no hexadecimal digit counts as 0.
void HexToSerialBytes(std::string_view Text, std::span<uint8_t> Bytes);

// How a device's LCD labels turn into text and back: each byte through the character map
// when UseMap, the text in CodePage; with Arabic on code page 1256 the keypad's Arabic
// glyphs (visual order, letter forms by their place in the word).
struct TLabelCodec {
  const foundation::TCharsetMap* Map = nullptr;  // required when UseMap
  uint16_t CodePage = 1252;
  bool UseMap = false;
  bool Arabic = false;
};

// A label field read back: bytes of 32 or less become blanks, and so does 255 unless
// Keep255. RawLcd, when given, receives the bytes after that step (what the LCD shows).
std::string DecodeLabel(std::span<const uint8_t> Bytes, const TLabelCodec& Codec, bool Keep255 = false,
                        TValuesArray* RawLcd = nullptr);
// A label into a field of Field.size() bytes: cut to the field or padded with blanks.
void EncodeLabel(const std::string& Text, std::span<uint8_t> Field, const TLabelCodec& Codec);

// An hour and minute pair: Valid when the hour is at most 23 and the minute at most 59.
struct THourMinute {
  uint8_t Hour = 0;
  uint8_t Minute = 0;
  bool Valid = false;
};
THourMinute DecodeHourMinute(uint8_t Hour, uint8_t Minute);

}  // namespace panel
