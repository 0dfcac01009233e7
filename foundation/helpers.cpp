/*
 * Supplies stateless conversions between panel data and the program's own values: bit masks,
 * hexadecimal and dotted texts, dial digits, fixed-column lines and keypad codes. Input that does
 * not convert mostly falls back to a neutral value such as 0 or a space, while the dial-digit
 * routines throw through Fail and the line and variant readers return an HRESULT. Numbers inside
 * texts are read with TryStrToInt, then cut to the width of the field that takes them. The one
 * shared object defined here is CommonSemaphore, whose single permit has to be given back by
 * whoever took it.
 */
#include "foundation/helpers.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>

#include "foundation/errors.h"
#include "foundation/format_settings.h"
#include "foundation/string_manager.h"

namespace foundation {

TCommonSemaphore CommonSemaphore;

void DebugOutput(const std::string& text) { std::cerr << text << '\n'; }

bool IsBitSet(uint32_t value, uint32_t n) { return (value >> (n % 32)) & 1u; }
uint32_t SetBit(uint32_t value, uint32_t n) { return value | (1u << (n % 32)); }
uint32_t ClearBit(uint32_t value, uint32_t n) { return value & ~(1u << (n % 32)); }
void SetByteBit(uint8_t& value, uint32_t n, bool flag) {
  uint32_t bit = n % 32;
  // The bit number wraps at 32 before this test, so n = 33 changes bit 1 while n = 40 wraps to 8
  // and is dropped.
  if (bit >= 8) return;
  value = flag ? static_cast<uint8_t>(value | (1u << bit)) : static_cast<uint8_t>(value & ~(1u << bit));
}
void SetModuleBit(uint32_t& value, uint32_t n) {
  if (n <= 31) value |= 1u << n;
}
void ClearModuleBit(uint32_t& value, uint32_t n) {
  if (n <= 31) value &= ~(1u << n);
}
bool IsModuleBitSet(uint32_t value, uint32_t n) { return n <= 31 && ((value >> n) & 1u); }
bool IsModuleBitClear(uint32_t value, uint32_t n) { return !IsModuleBitSet(value, n); }

namespace {

// A shift by 32 or more is undefined in C++, so only 0 to 31 take the shift. A negative n gives 0,
// since the fraction is cut off, and so does 32 to 63, where the low 32 bits of the power are
// zero.
uint32_t PowerOfTwo(int n) {
  if (n < 0 || n > 31) return static_cast<uint32_t>(static_cast<uint64_t>(std::pow(2.0, n)));
  return 1u << n;
}

// Being noreturn, it lets a switch end in a default that calls it without returning a value.
[[noreturn]] void Fail(const char* routine) { throw Exception(routine); }

}  // namespace

uint32_t SetBitByPower(uint32_t value, int n) { return value | PowerOfTwo(n); }
// Setting the bit first makes the exclusive-or certain to clear it, whatever it was before.
uint32_t ClearBitByPower(uint32_t value, int n) { return (value | PowerOfTwo(n)) ^ PowerOfTwo(n); }
bool IsBitSetByPower(uint32_t value, int n) { return (value & PowerOfTwo(n)) == PowerOfTwo(n); }

// An empty folder becomes "/", the root.
std::string WithDelimiter(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The result is a view into the caller's text and must not outlive it. Bytes are compared as
// unsigned because, where char is signed, bytes from 128 up would count as negative and UTF-8
// letters would be trimmed too.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

uint8_t HexToByte(const AnsiString& text, uint8_t flag) {
  AnsiString t = text;
  // The added zero turns a lone digit into the high nibble: "A" becomes "A0" and gives 160,
  // against 10 with flag 0.
  if (flag == 1 && t.size() == 1) t += '0';
  unsigned result = 0;
  for (size_t k = 0; k < t.size(); ++k) {
    int v = HexDigitValue(t[k]);
    if (v >= 0) result = (result + static_cast<unsigned>(v)) & 0xFF;
    // Only a two-character text is shifted, after its first character: "3F" goes 3, 48, 63. "123"
    // is never shifted and gives 1 + 2 + 3 = 6.
    if (t.size() == 2 && k == 0) result = (result << 4) & 0xFF;
  }
  return static_cast<uint8_t>(result);
}

uint8_t HexTextToByte(const AnsiString& text) { return HexToByte(text, 0); }

uint16_t HexTextToWord(const AnsiString& text) {
  uint32_t sum = 0;
  int last = 0;
  for (size_t k = 0; k < text.size() && k < 8; ++k) {
    int v = HexDigitValue(text[k]);
    if (v < 0) v = last;  // a non-digit repeats the previous digit's value
    last = v;
    // From the fifth character on the power is negative and nothing is added. "1G" gives 4352
    // (hexadecimal 1100), as the G repeats the 1; a non-digit in front counts as 0.
    int power = 3 - static_cast<int>(k);
    if (power >= 0) sum += static_cast<uint32_t>(v) << (4 * power);
  }
  return static_cast<uint16_t>(sum);
}

// For bases 16 and 2 the shift count wraps at 32, so 16 to the power 8 gives 1. Other bases
// multiply in unsigned arithmetic, where overflow wraps instead of being undefined.
int32_t IntPow(int32_t base, int32_t exponent) {
  if (base == 16) return static_cast<int32_t>(1u << ((4 * static_cast<uint32_t>(exponent)) % 32));
  if (base == 2) return static_cast<int32_t>(1u << (static_cast<uint32_t>(exponent) % 32));
  if (exponent < 0) return 0;
  uint32_t r = 1;
  for (int32_t k = 0; k < exponent; ++k) r *= static_cast<uint32_t>(base);
  return static_cast<int32_t>(r);
}

std::string IntToStrZeroPadded(int32_t value, int n) {
  // Twenty zeros before the number's text, then its last n characters (all when n is more):
  // made in place, as panels' lists ask this for every slot number they show.
  char text[20 + 12];
  // The longest number, -2147483648, takes 11 characters, so 20 + 11 fits the 32 bytes. No
  // terminator is written; the length comes from the end pointer. Value 7 with n = 3 gives "007",
  // 1234 with n = 2 gives "34", and -5 with n = 4 gives "00-5", the sign staying behind the zeros.
  std::memset(text, '0', 20);
  const char* end = std::to_chars(text + 20, text + sizeof text, value).ptr;
  const size_t length = static_cast<size_t>(end - text);
  if (n <= 0) return std::string();
  if (static_cast<size_t>(n) >= length) return std::string(text, length);
  return std::string(end - n, static_cast<size_t>(n));
}

std::string ZeroPadNumber(int32_t value, int n) { return IntToStrZeroPadded(value, n); }

std::string AnsiToUnicodeCP(const AnsiString& text, uint16_t codePage) {
  return text.empty() ? std::string() : FromAnsi(text, codePage);
}

AnsiString UnicodeToAnsiCP(const std::string& utf8, uint16_t codePage) {
  return utf8.empty() ? AnsiString() : ToAnsi(utf8, codePage);
}

void IPTextToBytes(const std::string& text, uint8_t& b1, uint8_t& b2, uint8_t& b3, uint8_t& b4) {
  b1 = b2 = b3 = b4 = 0;
  std::string rest;
  for (char c : text)
    if (c != ' ') rest += c;
  uint8_t* out[4] = {&b1, &b2, &b3, &b4};
  // Each round takes the text up to the next dot. After the last part the rest is empty, so the
  // remaining bytes become 0, and anything beyond a fourth part is ignored. A part of 300 keeps
  // its low 8 bits, 44.
  for (uint8_t* b : out) {
    std::string part;
    size_t dot = rest.find('.');
    if (dot == std::string::npos) {
      part = rest;
      rest.clear();
    } else {
      part = rest.substr(0, dot);
      rest.erase(0, dot + 1);
    }
    auto v = TryStrToInt(part);
    *b = v ? static_cast<uint8_t>(*v) : 0;
  }
}

// Zero is stored as 10 here because 0 already stands for a blank.
uint8_t ConvertSpecialphoneNumberKeyToByte(char c) {
  if (c == ' ') return 0;
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(c - '0');
  switch (c) {
    case '0': return 10;
    case '*': return 11;
    case '#': return 12;
    case 'T': case 't': return 13;
    case 'P': case 'p': return 14;
    default: Fail("ConvertSpecialphoneNumberKeyToByte");
  }
}

// Unlike ConvertSpecialphoneNumberKeyToByte, P is 13 instead of 14, "+" takes 14 and T is refused,
// so the two codings cannot be exchanged.
uint8_t ConvertSpecialphoneNumberKeyToByteForWQ1550(char c) {
  if (c == ' ') return 0;
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(c - '0');
  switch (c) {
    case '0': return 10;
    case '*': return 11;
    case '#': return 12;
    case 'P': case 'p': return 13;
    case '+': return 14;
    default: Fail("ConvertSpecialphoneNumberKeyToByteForWQ1550");
  }
}

// Blank and "0" share code 0, so a blank comes back from NewConvertByteToSpecialphoneNumberKey as
// "0".
uint8_t NewConvertSpecialphoneNumberKeyToByte(char c) {
  if (c == ' ' || c == '0') return 0;
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(c - '0');
  switch (c) {
    case '*': return 11;
    case '#': return 12;
    case 'T': case 't': return 13;
    case 'W': case 'w': return 14;
    case 'P': case 'p': return 15;
    default: Fail("NewConvertSpecialphoneNumberKeyToByte");
  }
}

std::string NewConvertByteToSpecialphoneNumberKey(uint8_t code) {
  if (code >= 1 && code <= 9) return std::string(1, static_cast<char>('0' + code));
  switch (code) {
    // Code 10 is accepted as a zero too, though NewConvertSpecialphoneNumberKeyToByte does not
    // produce it.
    case 0: case 10: return "0";
    case 11: return "*";
    case 12: return "#";
    case 13: return "T";
    case 14: return "W";
    case 15: return "P";
    default: Fail("NewConvertByteToSpecialphoneNumberKey");
  }
}

bool IsValidDayOfMonth(int day, int month) {
  // The answer for 29 February depends on the clock at the time of the call.
  return IsValidDayOfMonth(day, month, platform::DecodeDateTime(platform::Now()).year);
}

bool IsValidDayOfMonth(int day, int month, int year) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return day <= 31;
    case 4: case 6: case 9: case 11: return day <= 30;
    case 2: return day <= ((year % 4 == 0 && year % 100 != 0) ? 29 : 28);
    default: return false;
  }
}

// With a comma as separator, "a,b",c gives the pieces a,b and c; the quotes themselves are
// dropped. A separator at the very end adds no empty piece, and an empty text gives an empty list.
void SplitQuotedText(std::vector<std::string>& list, const std::string& text, char separator) {
  list.clear();
  std::string piece;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool last = i + 1 == text.size();
    // Tested before the quotes, so a colon inside quotes ends the reading as well.
    if (c == ':') return;
    if (c == '"') {
      quoted = !quoted;
      if (last) list.push_back(piece);
      continue;
    }
    if (c == separator && !quoted) {
      list.push_back(piece);
      piece.clear();
      continue;
    }
    piece += c;
    if (last) list.push_back(piece);
  }
}

HRESULT ParsePseudoRecordLine(const std::string& text, TPseudoRecordLine& line) {
  size_t eq = text.find('=');
  // Without "=" the columns count from the start of the text.
  size_t p = eq == std::string::npos ? 0 : eq + 1;  // position of "=" counted from 1
  // The last column may be one character short: a 48-character line with "=" at 10 is whole.
  if (text.size() < p + 38) return E_FAIL;
  // Columns count from 1 after the "=", and a column that is no number reads as 0. The length
  // check above keeps every start inside the text, where substr would otherwise throw; the last
  // column starts at offset p + 35 and may yield only three characters.
  auto column = [&](size_t from, size_t width) {
    auto v = TryStrToInt(text.substr(p + from - 1, width));
    return v ? *v : 0;
  };
  line.ByteCount = static_cast<uint8_t>(column(1, 3));
  line.Stride = static_cast<uint8_t>(column(5, 3));
  line.StartAddress = column(9, 6);
  line.BitsUsed = static_cast<uint8_t>(column(16, 3));
  line.RecordType = static_cast<uint16_t>(column(21, 4));
  line.FirstIndex = static_cast<uint16_t>(column(26, 4));
  line.LastIndex = static_cast<uint16_t>(column(31, 4));
  line.GroupId = static_cast<uint16_t>(column(36, 4));
  return S_OK;
}

uint8_t KeypadCodeToChar(uint8_t code, bool alternate) {
  // These five ranges hold for both tables and cover ASCII: 161 gives "A", 210 gives "0". They
  // must stay ahead of the split on alternate.
  if (code >= 161 && code <= 186) return static_cast<uint8_t>(code - 161 + 65);
  if (code >= 210 && code <= 219) return static_cast<uint8_t>(code - 210 + 48);
  if (code >= 220 && code <= 234) return static_cast<uint8_t>(code - 220 + 33);
  if (code >= 235 && code <= 240) return static_cast<uint8_t>(code - 235 + 58);
  if (code >= 241 && code <= 246) return static_cast<uint8_t>(code - 241 + 91);
  // The two tables use separate codes: 187 to 209 here, 128 to 159 with gaps in the alternate one.
  // A code of the other table gives a space.
  if (!alternate) {
    if (code == 187) return 193;
    if (code >= 188 && code <= 189) return static_cast<uint8_t>(code - 188 + 195);
    if (code == 190) return 168;
    if (code >= 191 && code <= 194) return static_cast<uint8_t>(code - 191 + 198);
    if (code == 195) return 203;
    if (code == 196) return 207;
    if (code >= 197 && code <= 209) return static_cast<uint8_t>(code - 197 + 211);
    return 32;
  }
  if (code == 128) return 193;
  if (code >= 130 && code <= 133) return static_cast<uint8_t>(code - 130 + 194);
  if (code >= 135 && code <= 136) return static_cast<uint8_t>(code - 135 + 198);
  if (code >= 138 && code <= 139) return static_cast<uint8_t>(code - 138 + 200);
  if (code >= 142 && code <= 147) return static_cast<uint8_t>(code - 142 + 202);
  if (code >= 149 && code <= 150) return static_cast<uint8_t>(code - 149 + 208);
  if (code >= 151 && code <= 153) return static_cast<uint8_t>(code - 151 + 211);
  if (code >= 156 && code <= 159) return static_cast<uint8_t>(code - 156 + 214);
  return 32;
}

AnsiString RepeatString(const AnsiString& text, int count) {
  AnsiString r;
  for (int k = 0; k < count; ++k) r += text;
  return r;
}

AnsiString PadTrailingNumber(const AnsiString& text) {
  const TStringManager& sm = StringManager;
  AnsiString first = sm.FirstWord(text, WordDelimChars);
  AnsiString last = sm.LastWord(text, WordDelimChars);
  TCharSet digits = TCharSet::Range('0', '9');
  // Text whose first word is a number stays as it is, which includes a text that is just one
  // number.
  if (!sm.OnlyChars(last, digits) || sm.OnlyChars(first, digits)) return text;
  int p = sm.PosRev(last, text, -1);
  AnsiString r = text;
  // The position counts from 1, hence the - 1. In "Zone 5" it is 6, so the character at index 5
  // goes and "0005" is put at the end.
  r.str().erase(static_cast<size_t>(p - 1), last.size());
  return r + sm.PadLeft(last, 4, '0');
}

HRESULT VariantToByteArray(const TVariant& value, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (const auto* array = std::get_if<std::vector<uint8_t>>(&value)) {
    bytes = *array;
    return S_OK;
  }
  // A Boolean fills the list although the result is E_FAIL, so a caller that accepts Booleans has
  // to look at the bytes as well as the result.
  if (const auto* flag = std::get_if<bool>(&value)) bytes.push_back(*flag ? 255 : 0);
  return E_FAIL;
}

bool TCommonSemaphore::Acquire(uint32_t timeoutMs) {
  if (timeoutMs == 0xFFFFFFFFu) {
    semaphore_.acquire();
    return true;
  }
  // False means no permit was taken, so the caller must not call Release then.
  return semaphore_.try_acquire_for(std::chrono::milliseconds(timeoutMs));
}

// Nothing checks that a permit is held: a Release without its Acquire adds a second permit, and
// two holders could then run at once. Any thread may release, not just the one that acquired.
void TCommonSemaphore::Release() { semaphore_.release(); }

}  // namespace foundation
