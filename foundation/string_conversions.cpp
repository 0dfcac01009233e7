// Conversions of TStringManager: numbers, dates, Booleans and character sets to text and
// back, radix digits given by a key text, and string hashes.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "foundation/errors.h"
#include "foundation/string_manager.h"

namespace foundation {

namespace {

// The sign of padLen is flipped before Pad sees it, and the result is held within the int16_t
// range so that a large width saturates instead of wrapping in the cast: 40000 becomes -32768. A
// padLen of 0 skips Pad altogether.
AnsiString Padded(const TStringManager& sm, AnsiString text, int padLen, char padChar) {
  if (padLen == 0) return text;
  return sm.Pad(text, static_cast<int16_t>(std::clamp(-padLen, -32768, 32767)), padChar);
}

// Characters that do not match are dropped wherever they stand, not only at the ends, so the text
// on both sides of a dropped one closes up. The cast to unsigned char keeps bytes from 128 up from
// becoming negative table indices.
std::string Filter(const AnsiString& s, TCharTypeFlags flags) {
  std::string out;
  for (char c : s)
    if (Matches(CharTypeTable[static_cast<unsigned char>(c)], flags)) out += c;
  return out;
}

// Reads sign and digits; `ok` false when the text is not exactly one number. On failure
// the value is that of the digits read before the first character that does not fit
// (without the sign). `limit` is the largest positive value; a negative number may reach
// one more in magnitude, so that the smallest value of the width reads back.
int64_t ReadDecimal(std::string_view t, bool& ok, int64_t limit) {
  // Set first, so that each early return below reports failure without further work.
  ok = false;
  size_t i = 0;
  bool negative = false;
  // One sign at most is taken. A second one is met by the digit loop as a character that does not
  // fit and ends the reading with 0.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  const uint64_t magnitudeLimit = static_cast<uint64_t>(limit) + (negative ? 1 : 0);
  uint64_t v = 0;
  size_t digitsStart = i;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c < '0' || c > '9') return static_cast<int64_t>(v);
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so v never passes the limit. With the limit 2147483647 and v at
    // 214748364, a digit 7 passes because (2147483647 - 7) / 10 is 214748364, while a digit 8
    // gives 214748363 and stops.
    if (v > (magnitudeLimit - digit) / 10) return static_cast<int64_t>(v);  // overflow: what was read before
    v = v * 10 + digit;
  }
  // Empty text and a lone sign end here, with ok still false.
  if (i == digitsStart) return 0;
  ok = true;
  // The negation is done unsigned, because the magnitude of the smallest int64_t has no positive
  // signed counterpart.
  return negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

// The gaps matter to VisualStrToCharSet: '#' (35), ',' (44) and '.' (46) are marks of the visual
// notation itself, so they fail here and get written as codes. Widening a range over one of them
// would break reading the text back.
bool IsVisualChar(unsigned c) {
  return (c >= 36 && c <= 38) || (c >= 40 && c <= 43) || (c >= 47 && c <= 57) || c == 60 || (c >= 62 && c <= 93) ||
         (c >= 97 && c <= 123) || c == 125;
}

std::string VisualChar(unsigned c) {
  return IsVisualChar(c) ? std::string(1, static_cast<char>(c)) : "#" + std::to_string(c);
}

// Yields each member once in ascending byte order. A set used as radix key therefore gives each
// character its rank as digit value: the set of 'A', '1' and '0' becomes "01A", where 'A' counts
// 2.
std::string KeyOf(const TCharSet& set) {
  std::string key;
  for (unsigned c = 0; c < 256; ++c)
    if (set.HasCode(c)) key += static_cast<char>(c);
  return key;
}

}  // namespace

AnsiString TStringManager::Str(bool Value) const { return AnsiString(Value ? "True" : "False"); }
AnsiString TStringManager::Str(int32_t Value) const { return AnsiString(std::to_string(Value)); }
AnsiString TStringManager::Str(int32_t Value, int PadLen, char PadChar) const {
  return Padded(*this, Str(Value), PadLen, PadChar);
}
AnsiString TStringManager::Str(int64_t Value, int PadLen, char PadChar) const {
  return Padded(*this, AnsiString(std::to_string(Value)), PadLen, PadChar);
}
AnsiString TStringManager::Str(uint32_t Value, int PadLen, char PadChar) const {
  return Padded(*this, AnsiString(std::to_string(Value)), PadLen, PadChar);
}
// std::to_string promotes the byte to int, so 65 gives "65" and not the character 'A'.
AnsiString TStringManager::Str(uint8_t Value, int PadLen, char PadChar) const {
  return Padded(*this, AnsiString(std::to_string(Value)), PadLen, PadChar);
}
AnsiString TStringManager::Str(int16_t Value, int PadLen, char PadChar) const {
  return Padded(*this, AnsiString(std::to_string(Value)), PadLen, PadChar);
}
AnsiString TStringManager::Str(uint16_t Value, int PadLen, char PadChar) const {
  return Padded(*this, AnsiString(std::to_string(Value)), PadLen, PadChar);
}
// Eight hexadecimal digits are the minimum, filled with zeros; a wider address simply takes more.
// The cast to unsigned long long matches the format whatever the pointer width.
AnsiString TStringManager::Str(const void* Value) const {
  char b[32];
  std::snprintf(b, sizeof b, "%08llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(Value)));
  return AnsiString(b);
}
AnsiString TStringManager::Str(double Value, int PadLen, char PadChar) const {
  return Padded(*this, AnsiString(FormatFloat("0.00###", Value)), PadLen, PadChar);
}
AnsiString TStringManager::Str(long double Value, int PadLen, char PadChar) const {
  return Str(static_cast<double>(Value), PadLen, PadChar);
}
// The stored integer counts ten-thousandths, the same scale that ToC writes, so 123400 is divided
// down to 12.34 before formatting.
AnsiString TStringManager::Str(Currency Value, int PadLen, char PadChar) const {
  return Padded(*this, AnsiString(FormatFloat("0.00", static_cast<double>(Value.value) / 10000.0)), PadLen, PadChar);
}
AnsiString TStringManager::StrCur(Currency Value, int PadLen, char PadChar) const { return Str(Value, PadLen, PadChar); }
AnsiString TStringManager::StrFloat(long double Value, const AnsiString& aFormatStr, int PadLen, char PadChar) const {
  return Padded(*this, AnsiString(FormatFloat(aFormatStr.view(), static_cast<double>(Value))), PadLen, PadChar);
}

AnsiString TStringManager::FormatSize(int64_t Value) const {
  // Negating in unsigned arithmetic also covers the smallest int64_t, which a signed negation
  // would overflow.
  uint64_t magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
  std::string digits = std::to_string(magnitude);
  char sep = FormatSettings().ThousandSeparator;
  // Going from right to left keeps the positions still to come valid after each insertion: for
  // 1234567, k is 4 and then 1. Stopping at k > 0 avoids a leading separator, and a zero separator
  // turns grouping off.
  if (sep)
    for (int k = static_cast<int>(digits.size()) - 3; k > 0; k -= 3) digits.insert(k, 1, sep);
  return AnsiString(Value < 0 ? "-" + digits : digits);
}

// Walks the format once, copying plain text and turning each specifier into a piece. Specifiers
// take the arguments in turn through `next`; an index moves that position for the following ones
// too, so "%1:s %s" uses args[1] and then args[2]. Surplus arguments are ignored, while a missing
// one or one of the wrong kind raises an error.
AnsiString TStringManager::Str(const AnsiString& format, const std::vector<TFormatArg>& args) const {
  const std::string& f = format.str();
  std::string out;
  size_t next = 0;
  auto fail = [&]() { RaiseError(f, "Format"); };
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      out += f[i];
      continue;
    }
    if (++i >= f.size()) fail();
    if (f[i] == '%') {
      out += '%';
      continue;
    }
    // [index:][-][width][.prec]type
    size_t specStart = i;
    int number = -1;
    // Returns -1 when no digit is there, so that an absent number can be told from 0.
    auto readNumber = [&]() {
      int v = -1;
      while (i < f.size() && f[i] >= '0' && f[i] <= '9') v = (v < 0 ? 0 : v * 10) + (f[i++] - '0');
      return v;
    };
    // A leading number may be an index or a width, and only a following ':' decides. Without it
    // the position goes back to specStart and the number is read again as width, after an optional
    // '-'.
    number = readNumber();
    if (i < f.size() && f[i] == ':') {
      next = static_cast<size_t>(number < 0 ? 0 : number);
      ++i;
      number = -1;
    } else {
      i = specStart;
    }
    bool left = false;
    if (i < f.size() && f[i] == '-') {
      left = true;
      ++i;
    }
    int width = readNumber();
    int prec = -1;
    if (i < f.size() && f[i] == '.') {
      ++i;
      prec = readNumber();
      // A point without digits means precision 0, not the default that -1 stands for.
      if (prec < 0) prec = 0;
    }
    if (i >= f.size() || next >= args.size()) fail();
    const TFormatArg& a = args[next++];
    // Setting this bit lowers ASCII letters, so "%D" and "%d" are the same.
    char type = static_cast<char>(f[i] | 0x20);
    std::string piece;
    char b[512];
    switch (type) {
      case 'd':
      case 'u': {
        if (a.kind != TFormatArg::kInt && a.kind != TFormatArg::kUInt) fail();
        bool neg = a.kind == TFormatArg::kInt && a.i < 0;
        uint64_t mag = a.kind == TFormatArg::kInt ? (neg ? 0 - static_cast<uint64_t>(a.i) : static_cast<uint64_t>(a.i))
                                                  : a.u;
        // A signed argument shown as 'u' is taken by its low 32 bits and loses its sign: -1 gives
        // 4294967295.
        if (type == 'u' && a.kind == TFormatArg::kInt) {
          mag = static_cast<uint32_t>(a.i);
          neg = false;
        }
        piece = std::to_string(mag);
        // Precision is a minimum count of digits here. The zeros go in before the sign does, so -5
        // with precision 3 becomes "-005".
        if (prec > 0 && static_cast<int>(piece.size()) < prec) piece.insert(0, prec - piece.size(), '0');
        if (neg) piece.insert(0, "-");
        break;
      }
      case 'x': {
        if (a.kind != TFormatArg::kInt && a.kind != TFormatArg::kUInt) fail();
        // Negative values that fit 32 bits are cut to that width, so -1 shows as FFFFFFFF. Smaller
        // ones keep their full 64-bit pattern.
        uint64_t v = a.kind == TFormatArg::kInt ? (a.i < 0 && a.i >= INT32_MIN ? static_cast<uint32_t>(a.i)
                                                                              : static_cast<uint64_t>(a.i))
                                                : a.u;
        std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(v));
        piece = b;
        if (prec > 0 && static_cast<int>(piece.size()) < prec) piece.insert(0, prec - piece.size(), '0');
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        if (a.kind != TFormatArg::kFloat) fail();
        if (type == 'e') {
          // Precision counts significant digits, one of which stands before the point, hence the
          // minus one: precision 3 turns 1234.5 into "1.23E+03" at first. Without a precision 14
          // decimals are written.
          std::snprintf(b, sizeof b, "%.*E", prec < 0 ? 14 : std::max(prec - 1, 0), a.f);
          piece = b;
        } else if (type == 'g') {
          piece = FloatToStr(a.f);
        } else {
          int p = prec < 0 ? 2 : prec;
          std::string pattern = (type == 'f') ? "0" : "#,##0";
          if (p > 0) pattern += "." + std::string(p, '0');
          piece = FormatFloat(pattern, a.f);
        }
        // Only the 'e' text comes straight from snprintf, so only there is the point exchanged for
        // the configured separator; what FloatToStr and FormatFloat return is left alone.
        for (char& c : piece)
          if (c == '.' && type == 'e') c = FormatSettings().DecimalSeparator;
        break;
      }
      case 's':
        if (a.kind != TFormatArg::kText) fail();
        piece = a.text;
        if (prec >= 0 && static_cast<int>(piece.size()) > prec) piece.resize(prec);
        break;
      case 'p':
        if (a.kind != TFormatArg::kPointer) fail();
        std::snprintf(b, sizeof b, "%08llX", static_cast<unsigned long long>(a.u));
        piece = b;
        break;
      default:
        fail();
    }
    // Width only widens and never cuts. Text stands at the right unless '-' was given: 42 with
    // width 5 gets three blanks in front, or behind with '-'.
    if (width > static_cast<int>(piece.size())) {
      std::string fill(width - piece.size(), ' ');
      piece = left ? piece + fill : fill + piece;
    }
    out += piece;
  }
  return AnsiString(out);
}

AnsiString TStringManager::StrDate(DateTime Value, const AnsiString& aFormat) const {
  return AnsiString(aFormat.empty() ? DateToStr(Value) : FormatDateTime(aFormat.view(), Value));
}
AnsiString TStringManager::StrDateTime(DateTime Value, const AnsiString& aFormat) const {
  return AnsiString(aFormat.empty() ? DateTimeToStr(Value) : FormatDateTime(aFormat.view(), Value));
}
DateTime TStringManager::ToDate(const AnsiString& s) const { return StrToDateTime(s.view()); }

// The success flag is not looked at, so unreadable text raises no error: nothing left after
// filtering gives 0, and a filtered "2147483648" gives 214748364, the digits before the overflow.
// Use ToI64 where bad input must be noticed.
int32_t TStringManager::ToI(const AnsiString& s) const {
  bool ok = false;
  return static_cast<int32_t>(ReadDecimal(Filter(s, cfInt), ok, INT32_MAX));
}
// Read with the 64-bit limit and then cut to 32 bits, so 4294967295 survives and -1 becomes that
// same value.
uint32_t TStringManager::ToL(const AnsiString& s) const {
  bool ok = false;
  return static_cast<uint32_t>(ReadDecimal(Filter(s, cfInt), ok, INT64_MAX));
}
int64_t TStringManager::ToI64(const AnsiString& s) const {
  std::string t = Filter(s, cfInt);
  bool ok = false;
  int64_t v = ReadDecimal(t, ok, INT64_MAX);
  // Unlike ToI and ToL this reports failure, and the message shows the text after filtering, not
  // the one passed in.
  if (!ok) throw EConvertError("'" + t + "' is not a valid integer value");
  return v;
}
long double TStringManager::ToF(const AnsiString& s) const {
  auto v = TryStrToFloat(Filter(s, cfFloat));
  return v ? *v : 0.0L;
}
Currency TStringManager::ToC(const AnsiString& s) const {
  auto v = TryStrToFloat(Filter(s, cfFloat));
  // Times 10000 this bound still fits int64_t, so the rounding below stays in range. Unreadable
  // and larger values both give 0.
  if (!v || std::fabs(*v) > 922337203685477.0) return Currency{0};
  return Currency{static_cast<int64_t>(std::llround(*v * 10000.0))};
}
// Only the first character decides: "10" and "Yes" are true, while a leading blank makes the
// result false.
bool TStringManager::ToBool(const AnsiString& s) const {
  if (s.empty()) return false;
  switch (s[0]) {
    case '1': case 'J': case 'T': case 'Y': case 'j': case 't': case 'y': return true;
    default: return false;
  }
}
// The narrow overloads cut the result of ToI to their width without a range check, so 300 read
// into a uint8_t gives 44.
void TStringManager::Val(const AnsiString& s, uint8_t& Value) const { Value = static_cast<uint8_t>(ToI(s)); }
void TStringManager::Val(const AnsiString& s, int16_t& Value) const { Value = static_cast<int16_t>(ToI(s)); }
void TStringManager::Val(const AnsiString& s, uint16_t& Value) const { Value = static_cast<uint16_t>(ToI(s)); }
void TStringManager::Val(const AnsiString& s, int32_t& Value) const { Value = ToI(s); }
// Read as ToL, so that the values above the signed range read back too; within that
// range it is ToI cut to the width.
void TStringManager::Val(const AnsiString& s, uint32_t& Value) const { Value = ToL(s); }
// ToI64 may throw; Value then keeps what it held, since the assignment is not reached.
void TStringManager::Val(const AnsiString& s, int64_t& Value) const { Value = ToI64(s); }
void TStringManager::Val(const AnsiString& s, double& Value) const { Value = static_cast<double>(ToF(s)); }
void TStringManager::Val(const AnsiString& s, long double& Value) const { Value = ToF(s); }
void TStringManager::Val(const AnsiString& s, Currency& Value) const { Value = ToC(s); }
void TStringManager::Val(const AnsiString& s, bool& Value) const { Value = ToBool(s); }
void TStringManager::Val(const AnsiString& s, TCharSet& Value, bool FromVisualSet) const {
  Value = ToSet(s, FromVisualSet);
}

AnsiString TStringManager::Str(const TCharSet& Value, bool AsVisual) const {
  return AsVisual ? CharSetToVisualStr(Value, true) : AnsiString(KeyOf(Value));
}
TCharSet TStringManager::ToSet(const AnsiString& s, bool FromVisualSet) const {
  return FromVisualSet ? VisualStrToCharSet(s) : TCharSet::Of(s.view());
}
// Going through a set removes duplicates and sorts by byte value: "banana" and "cab" give "abcn".
AnsiString TStringManager::GetSingleSorted(const AnsiString& s1, const AnsiString& s2) const {
  return AnsiString(KeyOf(TCharSet::Of(s1.view()) | TCharSet::Of(s2.view())));
}

AnsiString TStringManager::CharSetToVisualStr(const TCharSet& aSet, bool DoRange) const {
  std::string out;
  auto item = [&](const std::string& text) {
    if (!out.empty()) out += ',';
    out += text;
  };
  for (unsigned c = 0; c < 256; ++c) {
    if (!aSet.HasCode(c)) continue;
    if (!DoRange) {
      item(VisualChar(c));
      continue;
    }
    // The run is followed to its last member, and c then jumps there so that the loop goes on
    // behind it. The set of A, B, C and x gives "A..C,x"; a run of two is written as a range as
    // well.
    unsigned end = c;
    while (end + 1 < 256 && aSet.HasCode(end + 1)) ++end;
    item(end == c ? VisualChar(c) : VisualChar(c) + ".." + VisualChar(end));
    c = end;
  }
  return AnsiString(out);
}

TCharSet TStringManager::VisualStrToCharSet(const AnsiString& s) const {
  TCharSet set;
  auto readEnd = [&](const AnsiString& end) -> unsigned {
    if (end.empty()) return 0;
    // The code after '#' is decimal and cut to one byte, so "#300" means 44.
    if (end[0] == '#') return static_cast<unsigned>(ToI(RightAt(end, 2))) & 0xFF;
    return static_cast<unsigned char>(end[0]);
  };
  std::string_view rest = s.view();
  while (true) {
    size_t comma = rest.find(',');
    AnsiString piece = Mop(AnsiString(rest.substr(0, comma)));
    if (!piece.empty()) {
      // For "A..C" the dots are found at position 2, so the ends come from LeftAt(piece, 1) and
      // RightAt(piece, 4). A missing end reads as 0.
      int dots = Pos(AnsiString(".."), piece);
      if (dots > 0) {
        unsigned lo = readEnd(Mop(LeftAt(piece, dots - 1)));
        unsigned hi = readEnd(Mop(RightAt(piece, dots + 2)));
        // An upper end of 0, as in "A..", leaves the lower end alone in the set. Where the upper
        // end is below the lower one, nothing is added.
        if (hi == 0) {
          set = set | TCharSet::Range(static_cast<unsigned char>(lo), static_cast<unsigned char>(lo));
        } else if (hi >= lo) {
          set = set | TCharSet::Range(static_cast<unsigned char>(lo), static_cast<unsigned char>(hi));
        }
      } else {
        set.Include(static_cast<char>(readEnd(piece)));
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return set;
}

// Widening to 64 bits first keeps values from 2147483648 up positive, so the check for negative
// values lets them through.
AnsiString TStringManager::BaseToStr(uint32_t Value, const AnsiString& Key, uint8_t Digits) const {
  return BaseToStr(static_cast<int64_t>(Value), Key, Digits);
}

AnsiString TStringManager::BaseToStr(int64_t Value, const AnsiString& Key, uint8_t Digits) const {
  try {
    // A radix of 1 would never bring v down to 0 and a radix of 0 would divide by zero, so two key
    // characters are the least.
    if (Key.size() < 2) RaiseError("No Key", "BaseToStr");
    if (Value < 0) RaiseError("Value negative or too large", "BaseToStr");
    uint64_t radix = Key.size();
    uint64_t v = static_cast<uint64_t>(Value);
    std::string digits;
    // Digits come out lowest first and are therefore put in at the front: 5 with the key "01"
    // yields 1, 0, 1. The test stands at the end so that 0 still gives one digit, Key[0].
    do {
      digits.insert(digits.begin(), Key[v % radix]);
      v /= radix;
    } while (v > 0);
    AnsiString r(digits);
    if (Digits > 0) r = PadCut(r, static_cast<int16_t>(-Digits), Key[0]);
    return r;
  } catch (...) {
    // The errors raised above pass through here too, and the one raised in their place names the
    // key.
    RaiseError("Key: " + Key.str(), "BaseToStr");
  }
}

// Every value of a type gets the same number of digits: the bit pattern of its width.
static AnsiString BaseStrOf(const TStringManager& sm, uint64_t pattern, const AnsiString& Key, int bytes) {
  uint8_t digits = sm.BaseStrLen(Key, bytes);
  // No int64_t can hold such a pattern; passing -1 makes BaseToStr raise its own error for it.
  if (pattern > static_cast<uint64_t>(INT64_MAX)) return sm.BaseToStr(static_cast<int64_t>(-1), Key, digits);
  return sm.BaseToStr(static_cast<int64_t>(pattern), Key, digits);
}
AnsiString TStringManager::BaseStr(uint8_t Value, const AnsiString& Key) const { return BaseStrOf(*this, Value, Key, 1); }
// The cast to the unsigned type of the same width stops sign extension: -1 becomes 255, which is
// "11111111" with the key "01".
AnsiString TStringManager::BaseStr(int8_t Value, const AnsiString& Key) const {
  return BaseStrOf(*this, static_cast<uint8_t>(Value), Key, 1);
}
AnsiString TStringManager::BaseStr(uint16_t Value, const AnsiString& Key) const { return BaseStrOf(*this, Value, Key, 2); }
AnsiString TStringManager::BaseStr(int16_t Value, const AnsiString& Key) const {
  return BaseStrOf(*this, static_cast<uint16_t>(Value), Key, 2);
}
AnsiString TStringManager::BaseStr(uint32_t Value, const AnsiString& Key) const { return BaseStrOf(*this, Value, Key, 4); }
AnsiString TStringManager::BaseStr(int32_t Value, const AnsiString& Key) const {
  return BaseStrOf(*this, static_cast<uint32_t>(Value), Key, 4);
}
AnsiString TStringManager::BaseStr(int64_t Value, const AnsiString& Key) const {
  return BaseToStr(Value, Key, BaseStrLen(Key, 8));
}
AnsiString TStringManager::BaseStrR(int64_t Value, const AnsiString& Key, uint8_t Digits) const {
  if (Value < 0)
    RaiseError("Only positive Int64 values supported \r\nValue: " + std::to_string(Value), "BaseStrR");
  return BaseToStr(Value, Key, Digits);
}

int64_t TStringManager::BaseVal(const AnsiString& s, const AnsiString& Key) const {
  try {
    if (Key.empty()) RaiseError("No Key", "BaseVal");
    uint64_t radix = Key.size();
    uint64_t v = 0;
    for (char c : s) {
      // The position in Key is the digit value, so case matters, and for a character that Key
      // repeats the first position counts.
      size_t p = Key.view().find(c);
      if (p == std::string_view::npos)
        RaiseError(std::string(1, c) + " missing in \"" + s.str() + "\" - not found in Key", "BaseVal");
      // With the key "01" the text "101" goes 1, 2, 5. An empty text leaves 0.
      v = v * radix + p;
    }
    return static_cast<int64_t>(v);
  } catch (...) {
    RaiseError("Key: " + Key.str(), "BaseVal");
  }
}
int64_t TStringManager::BaseVal(const AnsiString& s, const TCharSet& Key) const {
  return BaseVal(s, AnsiString(KeyOf(Key)));
}
// The largest number that Digits digits can show is the radix to that power less one: eight digits
// of "01" give 256 - 1 = 255.
int64_t TStringManager::BaseRange(const AnsiString& Key, int Digits) const {
  uint64_t v = 1;
  for (int k = 0; k < Digits; ++k) v *= Key.size();
  int64_t r = static_cast<int64_t>(v - 1);
  return r < 0 ? INT64_MAX : r;
}
int64_t TStringManager::BaseRange(const TCharSet& Key, int Digits) const {
  return BaseRange(AnsiString(KeyOf(Key)), Digits);
}
uint8_t TStringManager::BaseStrLen(const AnsiString& Key, TInt64NoOfBytes ByteSize) const {
  if (ByteSize < 1 || ByteSize > 8 || Key.size() < 2) return 0;
  // Eight bytes use INT64_MAX, because a shift by 64 bits is undefined and BaseToStr takes nothing
  // larger. For one byte and ten key characters 255 goes to 25, 2 and 0, which makes three digits.
  uint64_t v = ByteSize == 8 ? static_cast<uint64_t>(INT64_MAX) : (uint64_t{1} << (8 * ByteSize)) - 1;
  uint8_t digits = 0;
  do {
    v /= Key.size();
    ++digits;
  } while (v > 0);
  return digits;
}
int32_t TStringManager::Hash(const AnsiString& s) const {
  uint32_t h = 0;
  for (char c : s) {
    h = (h << 4) + static_cast<unsigned char>(c);
    // The top four bits are folded into bits 4 to 7 and then cleared, so h stays below 2^28 and
    // the next shift loses nothing.
    uint32_t g = h & 0xF0000000u;
    if (g != 0) {
      h ^= g >> 24;
      h ^= g;
    }
  }
  // 0 is never returned: an empty text, or one whose sum comes out as 0, gives -1.
  return h == 0 ? -1 : static_cast<int32_t>(h);
}
uint32_t TStringManager::HashUnique(const AnsiString& s, const TCharSet& ValidChars) const {
  // The check uses the length alone, before any character is looked up: with 16 valid characters
  // eight still pass, since 16^8 - 1 is just UINT32_MAX, and nine raise the error. A character
  // outside the set is reported by BaseVal.
  if (static_cast<uint64_t>(BaseRange(ValidChars, s.Length())) > UINT32_MAX) RaiseError("String too long", "HashUnique");
  return static_cast<uint32_t>(BaseVal(s, ValidChars));
}

}  // namespace foundation
