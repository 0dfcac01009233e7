#include "panel/families/ventrima/user_codec.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "foundation/ansi_text.h"
#include "foundation/keypad_charsets.h"

namespace panel::ventrima {

namespace {

constexpr size_t kUserCodePlaces = 6;

bool IsCodeBlank(char C) { return static_cast<unsigned char>(C) <= 32; }

constexpr uint8_t CodeDigitValue(char C) {
  if (C >= '0' && C <= '9') return static_cast<uint8_t>(C - '0');
  if (C >= 'A' && C <= 'F') return static_cast<uint8_t>(C - 'A' + 10);
  if (C >= 'a' && C <= 'f') return static_cast<uint8_t>(C - 'a' + 10);
  return 0;
}

// What a stored code byte reads as, its high place first: nothing for an empty place (0), "0"
// for 10, a digit for 1-9, and "1" and a digit for 11-15.
struct TCodeByteText {
  std::array<char, 4> Chars{};
  size_t Count = 0;
};
constexpr std::array<TCodeByteText, 256> kCodeByteTexts = [] {
  std::array<TCodeByteText, 256> texts{};
  for (unsigned b = 0; b < 256; ++b) {
    TCodeByteText& text = texts[b];
    for (const unsigned nibble : {b >> 4, b & 0x0Fu}) {
      if (nibble == 0) continue;
      if (nibble == 10) {
        text.Chars[text.Count++] = '0';
      } else if (nibble < 10) {
        text.Chars[text.Count++] = static_cast<char>('0' + nibble);
      } else {
        text.Chars[text.Count++] = '1';
        text.Chars[text.Count++] = static_cast<char>('0' + nibble - 10);
      }
    }
  }
  return texts;
}();

// Each character's place value in a stored code: "0" as 10 (a zero place is an empty one),
// the other digits and A-F as themselves, anything else as an empty place. A list's write
// encodes every user's code.
constexpr std::array<uint8_t, 256> kCodeNibbles = [] {
  std::array<uint8_t, 256> nibbles{};
  for (unsigned c = 0; c < 256; ++c) {
    const char C = static_cast<char>(c);
    nibbles[c] = C == '0' ? 10 : CodeDigitValue(C);
  }
  return nibbles;
}();

uint8_t OptionBit(bool Value, unsigned Index) { return Value ? static_cast<uint8_t>(1u << Index) : 0; }
bool OptionBitSet(uint8_t Byte, unsigned Index) { return (Byte >> Index) & 1u; }

// Whether a label goes the UTF-16 way: Windows-1252, through a given map when the codec maps.
bool WideLabelCodec(const TLabelCodec& Codec) {
  return Codec.CodePage == 1252 && (!Codec.UseMap || Codec.Map != nullptr);
}

// A character's Windows-1252 byte, '?' for one the code page lacks.
uint8_t Cp1252ByteOf(char32_t C) {
  const int b = foundation::CharToCp1252(C);
  return b < 0 ? static_cast<uint8_t>('?') : static_cast<uint8_t>(b);
}

// The bytes of the characters below kTabledChars (every character Windows-1252 holds is),
// made once: a label is encoded by a look-up a character instead of a search of the code
// page's upper half for each character outside Latin-1.
constexpr char32_t kTabledChars = 0x2200;

const std::array<uint8_t, kTabledChars>& Cp1252Bytes() {
  static const std::array<uint8_t, kTabledChars> bytes = [] {
    std::array<uint8_t, kTabledChars> made;
    made.fill(static_cast<uint8_t>('?'));
    // ASCII and Latin-1 are their own bytes; the upper half's other characters are found at
    // their first byte, as CharToCp1252 finds them.
    for (char32_t c = 0; c < 0x100; ++c)
      if (c < 0x80 || c >= 0xA0) made[c] = static_cast<uint8_t>(c);
    for (unsigned b = 0x9F; b >= 0x80; --b) {
      const char32_t c = foundation::Cp1252ToChar(static_cast<unsigned char>(b));
      if (c < kTabledChars && ((c >= 0x80 && c < 0xA0) || c > 0xFF)) made[c] = static_cast<uint8_t>(b);
    }
    return made;
  }();
  return bytes;
}

bool IsSurrogate(char16_t C) { return C >= 0xD800 && C < 0xE000; }

// Length characters of Text into their bytes at Out, through Map when Mapped, a zero byte
// written as a blank; false at a surrogate (every surrogate is above the table).
template <bool Mapped>
bool SpellTabled(const char16_t* Text, size_t Length, const uint8_t* Map, uint8_t* Out) {
  const uint8_t* const byteOf = Cp1252Bytes().data();
  for (size_t i = 0; i < Length; ++i) {
    const char16_t c = Text[i];
    uint8_t value;
    if (c < kTabledChars) {
      value = byteOf[c];
    } else {
      if (IsSurrogate(c)) return false;
      value = Cp1252ByteOf(c);
    }
    if constexpr (Mapped) value = Map[value];
    Out[i] = value == 0 ? 32 : value;
  }
  return true;
}

}  // namespace

std::string DecodeUserCode(std::span<const uint8_t> Bytes) {
  // Spelt in place a byte at a time from its text in the table, then made into the text once
  // (a user's code is read for each of 999 users): each byte copies four characters and keeps
  // as many as its places spell, so the last byte's copy still ends inside the buffer.
  char code[2 * kUserCodePlaces];
  size_t length = 0;
  const size_t bytes = std::min(Bytes.size(), kUserCodePlaces / 2);
  for (size_t b = 0; b < bytes; ++b) {
    const TCodeByteText& text = kCodeByteTexts[Bytes[b]];
    std::memcpy(code + length, text.Chars.data(), text.Chars.size());
    length += text.Count;
  }
  return std::string(code, length);
}

void EncodeUserCode(std::string_view Code, bool TrimLeading, std::span<uint8_t> Bytes) {
  while (!Code.empty() && IsCodeBlank(Code.back())) Code.remove_suffix(1);
  while (TrimLeading && !Code.empty() && IsCodeBlank(Code.front())) Code.remove_prefix(1);
  const size_t places = std::min(Code.size(), kUserCodePlaces);
  const char* const code = Code.data();
  uint8_t* const out = Bytes.data();
  for (size_t b = 0; b < Bytes.size(); ++b) {
    const size_t k = 2 * b;
    const uint8_t high = k < places ? kCodeNibbles[static_cast<uint8_t>(code[k])] : 0;
    const uint8_t low = k + 1 < places ? kCodeNibbles[static_cast<uint8_t>(code[k + 1])] : 0;
    out[b] = static_cast<uint8_t>(high << 4 | low);
  }
}

uint8_t CodeOptionsByte(const TKRNCodeOptions& Options) {
  uint8_t byte = 0;
  if (Options.MasterFeature() == TMasterFeature::uMaster) byte = 1;
  if (Options.MasterFeature() == TMasterFeature::uFullMaster) byte = 3;
  return static_cast<uint8_t>(byte | OptionBit(Options.Duress(), 2) | OptionBit(Options.Bypass(), 3) |
                              OptionBit(Options.Arm_Only(), 4) | OptionBit(Options.Stay_Instant(), 5) |
                              OptionBit(Options.Force_Arming(), 6) | OptionBit(Options.Keypad_Follows_Code_Assignment(), 7));
}

void ReadCodeOptions(uint8_t Byte, TKRNCodeOptions& Options) {
  // The byte's fields together: one change notice for the group, not one per field.
  SetFieldsAtOnce(Options, [Byte](TKRNCodeOptions& Set) {
    switch (Byte & 3) {
      case 1: Set.SetMasterFeature(TMasterFeature::uMaster); break;
      case 3: Set.SetMasterFeature(TMasterFeature::uFullMaster); break;
      default: Set.SetMasterFeature(TMasterFeature::uMasterDisable); break;
    }
    Set.SetDuress(OptionBitSet(Byte, 2));
    Set.SetBypass(OptionBitSet(Byte, 3));
    Set.SetArm_Only(OptionBitSet(Byte, 4));
    Set.SetStay_Instant(OptionBitSet(Byte, 5));
    Set.SetForce_Arming(OptionBitSet(Byte, 6));
    Set.SetKeypad_Follows_Code_Assignment(OptionBitSet(Byte, 7));
  });
}

uint8_t ArmTypeBits(TArmType Value) {
  switch (Value) {
    case TArmType::atRegularArmWithCard: return 0x08;
    case TArmType::atStayArmWithCard: return 0x10;
    case TArmType::atForceArmWithCard: return 0x18;
    default: return 0;
  }
}

TArmType ArmTypeOfByte(uint8_t Byte) {
  switch (Byte & 0x18) {
    case 0x08: return TArmType::atRegularArmWithCard;
    case 0x10: return TArmType::atStayArmWithCard;
    case 0x18: return TArmType::atForceArmWithCard;
    default: return TArmType::atArmWithCardDisabled;
  }
}

uint8_t CardOptionsByte(const TAccessControlOptions& Options, bool WithExtendedDelay) {
  return static_cast<uint8_t>(OptionBit(Options.Access_Control_Enabled(), 0) | OptionBit(Options.Can_Disarm_On_Access(), 1) |
                              OptionBit(WithExtendedDelay && Options.Extended_Delay(), 2) | ArmTypeBits(Options.ArmType()) |
                              OptionBit(Options.Tolerence_Window(), 5) | OptionBit(Options.PIN_On_Schedule(), 6) |
                              OptionBit(Options.Card_And_PIN_Disarm(), 7));
}

void ReadCardOptions(uint8_t Byte, TAccessControlOptions& Options, bool WithExtendedDelay) {
  SetFieldsAtOnce(Options, [Byte, WithExtendedDelay](TAccessControlOptions& Set) {
    Set.SetAccess_Control_Enabled(OptionBitSet(Byte, 0));
    Set.SetCan_Disarm_On_Access(OptionBitSet(Byte, 1));
    if (WithExtendedDelay) Set.SetExtended_Delay(OptionBitSet(Byte, 2));
    Set.SetArmType(ArmTypeOfByte(Byte));
    Set.SetTolerence_Window(OptionBitSet(Byte, 5));
    Set.SetPIN_On_Schedule(OptionBitSet(Byte, 6));
    Set.SetCard_And_PIN_Disarm(OptionBitSet(Byte, 7));
  });
}

std::optional<TCardPart> CardPartOfText(std::string_view Text, uint32_t Max) {
  // Another text counts as "0", which every maximum takes: one pass finds the digits and their
  // value, which stops growing once above Max.
  TCardPart part;
  if (Text.empty()) return part;
  uint64_t value = 0;
  for (const char c : Text) {
    if (c < '0' || c > '9') return part;
    if (value <= Max) value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > Max) return std::nullopt;
  part.Digits = true;
  part.Value = static_cast<uint32_t>(value);
  return part;
}

namespace {

// What each byte of a label field reads as, made once per character map (and once without
// one): the byte the LCD keeps (a control character or blank as a blank, 255 too unless it is
// kept) and its character through the map and Windows-1252, so that a label is decoded by one
// look-up a byte instead of the blank test, the map and the code page's function for each.
struct TLabelDecodeTable {
  std::array<uint8_t, 256> Lcd;
  std::array<char16_t, 256> Text;
};

void MakeLabelDecodeTable(TLabelDecodeTable& Table, const std::array<uint8_t, 256>* Reverse, bool Keep255) {
  for (unsigned v = 0; v < 256; ++v) {
    uint8_t b = static_cast<uint8_t>(v);
    if (b <= 32 || (b == 255 && !Keep255)) b = ' ';
    Table.Lcd[v] = b;
    if (Reverse != nullptr) b = (*Reverse)[b];
    Table.Text[v] = foundation::Cp1252ToChar(b);
  }
}

const TLabelDecodeTable& LabelDecodeTable(const TLabelCodec& Codec, bool Keep255) {
  // [Keep255]: without a map, made once; through a map, made again when the map changes.
  static const std::array<TLabelDecodeTable, 2> unmapped = [] {
    std::array<TLabelDecodeTable, 2> made;
    MakeLabelDecodeTable(made[0], nullptr, false);
    MakeLabelDecodeTable(made[1], nullptr, true);
    return made;
  }();
  if (!Codec.UseMap) return unmapped[Keep255 ? 1 : 0];
  struct TMapped {
    foundation::TCharsetMap Map{};
    std::array<TLabelDecodeTable, 2> Tables;
    bool Made = false;
  };
  thread_local TMapped mapped;
  if (!mapped.Made || mapped.Map != *Codec.Map) {
    const std::array<uint8_t, 256>& reverse = foundation::CharsetMapCharacters(*Codec.Map);
    MakeLabelDecodeTable(mapped.Tables[0], &reverse, false);
    MakeLabelDecodeTable(mapped.Tables[1], &reverse, true);
    mapped.Map = *Codec.Map;
    mapped.Made = true;
  }
  return mapped.Tables[Keep255 ? 1 : 0];
}

}  // namespace

bool DecodeWideLabel(std::span<const uint8_t> Bytes, const TLabelCodec& Codec, bool Keep255, std::u16string& Text,
                     TValuesArray* RawLcd) {
  if (!WideLabelCodec(Codec)) return false;
  const TLabelDecodeTable& table = LabelDecodeTable(Codec, Keep255);
  const uint8_t* const in = Bytes.data();
  const size_t count = Bytes.size();
  Text.resize(count);
  char16_t* const text = Text.data();
  const char16_t* const toText = table.Text.data();
  if (RawLcd == nullptr) {
    for (size_t i = 0; i < count; ++i) text[i] = toText[in[i]];
    return true;
  }
  RawLcd->resize(count);
  // Both forms in one pass, through pointers held in locals: a byte store may alias anything,
  // so the tables and the vectors' places would otherwise be loaded again for every byte.
  uint8_t* const lcd = RawLcd->data();
  const uint8_t* const toLcd = table.Lcd.data();
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = in[i];
    text[i] = toText[b];
    lcd[i] = toLcd[b];
  }
  return true;
}

bool EncodeWideLabel(std::u16string_view Text, std::span<uint8_t> Field, const TLabelCodec& Codec) {
  if (!WideLabelCodec(Codec)) return false;
  const size_t length = std::min(Text.size(), Field.size());
  const uint8_t* const map = Codec.UseMap ? Codec.Map->data() : nullptr;
  // A label field (16 or 32 bytes) is spelt in a buffer first: a surrogate found on the way
  // leaves the field as it was.
  std::array<uint8_t, 64> spelt;
  const bool held = Field.size() <= spelt.size();
  if (!held && std::any_of(Text.begin(), Text.end(), IsSurrogate)) return false;
  uint8_t* const out = held ? spelt.data() : Field.data();
  if (!(map ? SpellTabled<true>(Text.data(), length, map, out) : SpellTabled<false>(Text.data(), length, map, out)))
    return false;
  if (std::any_of(Text.begin() + static_cast<std::ptrdiff_t>(length), Text.end(), IsSurrogate)) return false;
  if (held) std::copy_n(spelt.data(), length, Field.data());
  // The padding blanks are not mapped.
  std::fill(Field.begin() + static_cast<std::ptrdiff_t>(length), Field.end(), uint8_t{32});
  return true;
}

}  // namespace panel::ventrima
