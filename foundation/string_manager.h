// TStringManager: the toolbox for 8-bit text (searching, extracting, comparing, padding,
// conversions, editing, ciphers, files). It holds no state; everybody goes through the
// one process-wide instance StringManager. Positions count from 1; a count or length of 0
// or less gives the empty text unless an operation says otherwise.
//
// The class is implemented in four files by family: string_manager.cpp (classes, case,
// comparison, search, extraction, words, padding, errors), string_conversions.cpp,
// string_editing.cpp and string_ciphers.cpp.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ansi_text.h"
#include "foundation/format_settings.h"

namespace foundation {

// A forward declaration is enough because StreamWrite and StreamRead only take a TStream by
// reference. Code that calls them with a real stream still has to include the header that defines
// it.
class TStream;

// A set of the 256 byte values.
class TCharSet {
 public:
  // Starts empty, since a std::bitset begins with all bits clear. There is no constructor from
  // text or from a bool, so a set has to be built through Of, Range or the operators, and the
  // overloads below that differ only in taking a set or a bool stay distinct.
  TCharSet() = default;
  // Every character of `chars`.
  static TCharSet Of(std::string_view chars);
  // Every code from lo to hi (nothing when hi < lo).
  static TCharSet Range(unsigned char lo, unsigned char hi);

  // The cast matters where char is signed: the byte 0xE9 would be -23, turn into a huge index, and
  // make bitset::test throw std::out_of_range. Through unsigned char it becomes 233. Include and
  // Exclude cast for the same reason.
  bool Has(char c) const { return bits_.test(static_cast<unsigned char>(c)); }
  // For codes that may lie outside a byte. The range check comes first so that test is not reached
  // with 256 or more, where it would throw; such codes simply count as absent. A negative int
  // passed here converts to a large unsigned value and also gives false.
  bool HasCode(unsigned code) const { return code < 256 && bits_.test(code); }
  // Changes this set in place and returns it, so calls can be chained. Including a member twice
  // has no further effect.
  TCharSet& Include(char c) { bits_.set(static_cast<unsigned char>(c)); return *this; }
  TCharSet& Exclude(char c) { bits_.reset(static_cast<unsigned char>(c)); return *this; }
  // Ranges from 0 to 256, so the result of a full set does not fit in a uint8_t.
  int Count() const { return static_cast<int>(bits_.count()); }
  bool Empty() const { return bits_.none(); }
  // The three operators take the left set by value and change that copy, leaving both operands as
  // they were.
  friend TCharSet operator|(TCharSet a, const TCharSet& b) { a.bits_ |= b.bits_; return a; }
  friend TCharSet operator&(TCharSet a, const TCharSet& b) { a.bits_ &= b.bits_; return a; }
  // Set difference: keeps what is in a and not in b. The digits '0' to '9' minus a set of '5' and
  // 'x' leave nine members; the 'x' has no effect because it was not in a.
  friend TCharSet operator-(TCharSet a, const TCharSet& b) { a.bits_ &= ~b.bits_; return a; }
  // Compares all 256 bits, so the order in which members were added plays no part. The language
  // derives != from this.
  friend bool operator==(const TCharSet&, const TCharSet&) = default;

 private:
  std::bitset<256> bits_;
};

// Character classes: bit n of a 16-bit word for the n-th class.
enum class TCharTypeFlags : uint16_t {};
// A scoped enum has no built-in |, so this supplies it. It is constexpr, which lets combined
// classes be constants too: cfUpper | cfDigit is 1 | 32 = 33.
constexpr TCharTypeFlags operator|(TCharTypeFlags a, TCharTypeFlags b) {
  return static_cast<TCharTypeFlags>(static_cast<uint16_t>(a) | static_cast<uint16_t>(b));
}
// True when the two words share at least one bit; it does not ask for all of them. With a = 33
// (cfUpper | cfDigit), testing cfDigit gives 33 & 32 = 32 and so true, while testing cfLower gives
// 33 & 2 = 0 and so false.
constexpr bool Matches(TCharTypeFlags a, TCharTypeFlags b) {
  return (static_cast<uint16_t>(a) & static_cast<uint16_t>(b)) != 0;
}
// Has no bits, so Matches gives false for it against any value, itself included. Compare with ==
// to find out whether a word is empty.
inline constexpr TCharTypeFlags cfNone{0};
inline constexpr TCharTypeFlags cfUpper{1};
inline constexpr TCharTypeFlags cfLower{2};
// A bit of its own, apart from cfUpper: 1 & 4 is 0, so a character that should answer to both
// tests must carry both bits, 5 in total.
inline constexpr TCharTypeFlags cfAZUpper{4};
inline constexpr TCharTypeFlags cfAZLower{8};
inline constexpr TCharTypeFlags cfPunct{16};
inline constexpr TCharTypeFlags cfDigit{32};
inline constexpr TCharTypeFlags cfInt{64};
inline constexpr TCharTypeFlags cfNumeric{128};
inline constexpr TCharTypeFlags cfFloat{256};
inline constexpr TCharTypeFlags cfDelim{512};
// The highest bit in use, bit 10. A further class would take 2048, and five bits remain in the
// 16-bit word.
inline constexpr TCharTypeFlags cfControl{1024};

using TCharByteArray = std::array<uint8_t, 256>;
using TOpenByteArray = std::vector<uint8_t>;
using TInt64NoOfBytes = int;  // 1..8
using TAskUpCaseWord = std::function<bool(const AnsiString& word)>;

using TStrReplaceOptions = uint8_t;
// These are plain uint8_t bits combined with |, for instance roIgnoreCase | roWholeWords = 3. The
// type is only an alias, so the compiler does not notice when they are mixed with the rf flags
// below, whose numbers mean other things.
inline constexpr TStrReplaceOptions roIgnoreCase = 1;
inline constexpr TStrReplaceOptions roWholeWords = 2;
inline constexpr TStrReplaceOptions roReplaceOnce = 4;
inline constexpr TStrReplaceOptions roPreserveCase = 8;
inline constexpr TStrReplaceOptions roRemoveDelim = 16;

// Flags of StringReplace.
using TReplaceFlags = uint8_t;
// Used by StringReplace and numbered independently of the ro options: 1 is rfReplaceAll here but
// roIgnoreCase there, and 2 is rfIgnoreCase here but roWholeWords there. Both aliases name the
// same type, so passing the wrong family compiles.
inline constexpr TReplaceFlags rfReplaceAll = 1;
inline constexpr TReplaceFlags rfIgnoreCase = 2;

// A currency value: a count of ten-thousandths.
struct Currency {
  // 1.5 is stored as 15000 and 12.34 as 123400. Keeping an integer makes equality exact, with none
  // of the rounding of a binary fraction. The largest amount is 922337203685477.5807.
  int64_t value = 0;
  friend bool operator==(const Currency&, const Currency&) = default;
};

// One argument of the general text formatting (Str with a format).
struct TFormatArg {
  // Tells which field holds the value: i for kInt, u for kUInt and kPointer, f for kFloat, text
  // for kText. It has no initializer of its own, so a new constructor must set it as the present
  // ones do.
  enum Kind { kInt, kUInt, kFloat, kText, kPointer } kind;
  int64_t i = 0;
  uint64_t u = 0;
  double f = 0;
  std::string text;  // 8-bit
  // The constructors are deliberately usable as implicit conversions, which lets a call write its
  // arguments as a braced list: {3, 2.5} becomes a kInt with i = 3 and a kFloat with f = 2.5.
  // Smaller types such as bool, char and int16_t promote to int and arrive here.
  TFormatArg(int v) : kind(kInt), i(v) {}
  // int, long and long long are three distinct types even where two have the same size. An
  // overload for each keeps a 64-bit argument from being ambiguous on platforms that define
  // int64_t differently; the unsigned ones follow the same pattern.
  TFormatArg(long v) : kind(kInt), i(v) {}
  TFormatArg(long long v) : kind(kInt), i(v) {}
  TFormatArg(unsigned v) : kind(kUInt), u(v) {}
  TFormatArg(unsigned long v) : kind(kUInt), u(v) {}
  TFormatArg(unsigned long long v) : kind(kUInt), u(v) {}
  // A float promotes to double and arrives here. A long double has no best match among these
  // constructors and must be cast by the caller.
  TFormatArg(double v) : kind(kFloat), f(v) {}
  // Stores the characters in the argument's own std::string, so it stays valid after the source
  // text is changed or gone.
  TFormatArg(const AnsiString& v) : kind(kText), text(v.str()) {}
  // Keeps the address as a number in u and does not touch what it points to. A raw char pointer
  // also lands here, because the pointer conversion outranks building an AnsiString, so text must
  // be passed as an AnsiString to be treated as kText.
  TFormatArg(const void* v) : kind(kPointer), u(reinterpret_cast<uintptr_t>(v)) {}
};

using TAnsiStringList = std::vector<AnsiString>;
using TStringList = std::vector<std::string>;  // UTF-8 entries

// The process-wide character tables, built from the ANSI code page at start-up.
extern const std::array<char, 256>& UpCaseTable;
// A reference cannot be bound again, so a rebuild for another code page has to rewrite the array
// behind it. Code that reads through the reference sees the new contents, while a copy of the
// table made earlier keeps the old ones.
extern const std::array<char, 256>& LoCaseTable;
// An entry is a word of several class bits, so test it with Matches and not with ==. Index it with
// an unsigned char, as a plain char may be negative.
extern const std::array<TCharTypeFlags, 256>& CharTypeTable;
// The cfDelim characters: 1-47, 58-64, 91-95, 123-126.
extern const TCharSet WordDelimChars;

// Builds the tables for the current ANSI code page (run at start-up and by SetAnsiCodePage).
void InitCharTables();

// The methods are const because callers reach them through a const reference; a non-const method
// could not be called on StringManager. Text passed as const AnsiString& is left alone and the
// result is returned, while a non-const AnsiString& marks an argument the method is entitled to
// change. Many operations have a form with an IgnoreCase parameter and a form ending in IC without
// it, which shifts the position of the arguments that follow.
class TStringManager {
 public:
  // ---- Character classes and case -------------------------------------------------
  AnsiString UpCase(const AnsiString& s) const;
  // The char and text forms are separate overloads, so 'a' and a text of one letter take different
  // paths and give different result types.
  char UpCase(char c) const;
  AnsiString LoCase(const AnsiString& s) const;
  char LoCase(char c) const;
  void PUpCase(AnsiString& s) const;
  void PUpCase(char& c) const;
  void PLoCase(AnsiString& s) const;
  void PLoCase(char& c) const;
  AnsiString AZUpCase(const AnsiString& s) const;
  char AZUpCase(char c) const;
  AnsiString AZLoCase(const AnsiString& s) const;
  char AZLoCase(char c) const;
  TCharSet ToSet(TCharTypeFlags flags) const;
  // Flags are a scoped enum that does not convert to an integer, so Str(cfDigit) selects this
  // overload and not one of the number conversions.
  AnsiString Str(TCharTypeFlags flags) const;
  bool IsType(char c, TCharTypeFlags flags) const;
  bool IsAlpha(char c) const;
  bool IsUp(char c) const;
  bool IsLo(char c) const;
  bool IsDigit(char c) const;
  bool HasType(const AnsiString& s, TCharTypeFlags flags) const;
  bool HasAlpha(const AnsiString& s) const;
  bool HasUp(const AnsiString& s) const;
  bool HasLo(const AnsiString& s) const;
  bool HasDigit(const AnsiString& s) const;
  bool HasChars(const AnsiString& s, const TCharSet& set) const;
  bool OnlyType(const AnsiString& s, TCharTypeFlags flags) const;
  bool OnlyAlpha(const AnsiString& s) const;
  bool OnlyUp(const AnsiString& s) const;
  bool OnlyLo(const AnsiString& s) const;
  bool OnlyDigit(const AnsiString& s) const;
  bool OnlyChars(const AnsiString& s, const TCharSet& set) const;
  int CountChars(const AnsiString& s, const TCharSet& set) const;
  int CountSet(const TCharSet& set) const;
  bool HasChar(char c, const AnsiString& s) const;
  bool HasCharIC(char c, const AnsiString& s) const;

  // ---- Comparisons ------------------------------------------------------------------
  bool Equal(char c1, char c2, bool IgnoreCase = false) const;
  bool Equal(const AnsiString& s1, const AnsiString& s2, bool IgnoreCase = false) const;
  bool EqualIC(char c1, char c2) const;
  bool EqualIC(const AnsiString& s1, const AnsiString& s2) const;
  bool IsFirst(const AnsiString& SubStr, const AnsiString& s) const;
  bool IsFirstIC(const AnsiString& SubStr, const AnsiString& s) const;
  // IgnoreCase has no default here because a form with two arguments exists; a default would make
  // calls with two arguments ambiguous. The same holds for IsLast.
  bool IsFirst(const AnsiString& SubStr, const AnsiString& s, bool IgnoreCase) const;
  bool IsLast(const AnsiString& SubStr, const AnsiString& s) const;
  bool IsLastIC(const AnsiString& SubStr, const AnsiString& s) const;
  bool IsLast(const AnsiString& SubStr, const AnsiString& s, bool IgnoreCase) const;
  bool TrimSame(const AnsiString& s1, const AnsiString& s2, bool IgnoreCase = false) const;
  bool TrimSameIC(const AnsiString& s1, const AnsiString& s2) const;
  bool TrimSameFirst(const AnsiString& SubStr, const AnsiString& s, bool IgnoreCase = false) const;
  bool TrimSameFirstIC(const AnsiString& SubStr, const AnsiString& s) const;
  bool IsSame(const AnsiString& s1, const AnsiString& s2, bool IgnoreCase = false) const;
  bool IsSameIC(const AnsiString& s1, const AnsiString& s2) const;
  bool IsSameFirst(const AnsiString& SubStr, const AnsiString& s, bool IgnoreCase = false) const;
  bool IsSameFirstIC(const AnsiString& SubStr, const AnsiString& s) const;
  // Told apart from the form above by the third argument: a TCharSet selects this one, a bool the
  // other. No conversion exists between the two types.
  bool IsSame(const AnsiString& s1, const AnsiString& s2, const TCharSet& PurgeSet, bool IgnoreCase = false) const;
  bool IsSameIC(const AnsiString& s1, const AnsiString& s2, const TCharSet& PurgeSet) const;
  bool IsSameFirst(const AnsiString& SubStr, const AnsiString& s, const TCharSet& PurgeSet,
                   bool IgnoreCase = false) const;
  bool IsSameFirstIC(const AnsiString& SubStr, const AnsiString& s, const TCharSet& PurgeSet) const;
  int FindSame(const AnsiString& s, const TAnsiStringList& list) const;
  int FindSameIC(const AnsiString& s, const TAnsiStringList& list) const;
  // The entries here are UTF-8 while s is 8-bit text, so the bytes cannot be compared directly. In
  // code page 1252 an e with acute accent is the single byte E9, in UTF-8 the two bytes C3 A9.
  // Plain ASCII is the same in both.
  int FindSame(const AnsiString& s, const TStringList& list) const;
  int FindSameIC(const AnsiString& s, const TStringList& list) const;
  // Exists for 8-bit lists only. A list of UTF-8 entries does not convert to this type; use
  // FindSame for it.
  bool HasSame(const AnsiString& s, const TAnsiStringList& list) const;
  bool HasSameIC(const AnsiString& s, const TAnsiStringList& list) const;
  bool HasWord(const AnsiString& Word, const AnsiString& s, const TCharSet& Delims) const;
  bool HasWordIC(const AnsiString& Word, const AnsiString& s, const TCharSet& Delims) const;
  bool IsEmpty(const AnsiString& s) const;
  bool NotEmpty(const AnsiString& s) const;

  // ---- Search -----------------------------------------------------------------------
  int Pos(const AnsiString& SubStr, const AnsiString& s, int StartPos = 1) const;
  int PosIC(const AnsiString& SubStr, const AnsiString& s, int StartPos = 1) const;
  // The type of the third argument decides: an int selects the form above and is a start position,
  // a bool selects this one. Pos(a, s, 1) therefore means "from position 1", not "ignore case".
  int Pos(const AnsiString& SubStr, const AnsiString& s, bool IgnoreCase, int StartPos = 1) const;
  // The default of -1 lies outside the positions, which count from 1, so it cannot be confused
  // with a real starting point.
  int PosRev(const AnsiString& SubStr, const AnsiString& s, int StartPos = -1) const;
  int PosRevIC(const AnsiString& SubStr, const AnsiString& s, int StartPos = -1) const;
  // The character search has no IgnoreCase parameter; use PosIC for that.
  int Pos(char c, const AnsiString& s, int StartPos = 1) const;
  int PosIC(char c, const AnsiString& s, int StartPos = 1) const;
  int PosRev(char c, const AnsiString& s) const;
  int PosRevIC(char c, const AnsiString& s) const;
  int Pos(const TCharSet& set, const AnsiString& s, int StartPos = 1) const;
  int PosRev(const TCharSet& set, const AnsiString& s) const;
  int PosBefore(const TCharSet& inSet, const AnsiString& s, const TCharSet& BeforeSet, int StartPos = 1) const;
  int WordPos(const AnsiString& SubStr, const AnsiString& s, const TCharSet& Delims, int StartPos = 1) const;
  int WordPosIC(const AnsiString& SubStr, const AnsiString& s, const TCharSet& Delims, int StartPos = 1) const;
  // Takes the text first and the set second, the reverse of the Pos overload that takes a set.
  int FindChar(const AnsiString& s, const TCharSet& set, int FromPos = 1) const;
  int FindNotChar(const AnsiString& s, const TCharSet& set, int FromPos = 1) const;
  // StartPos and EndPos are non-const references, so the caller must supply two int variables;
  // literals do not compile. In Between, by contrast, StartPos is a plain input with a default.
  int PosBetween(const AnsiString& SubStr1, const AnsiString& SubStr2, const AnsiString& s, int& StartPos,
                 int& EndPos, bool IgnoreCase = false) const;
  int PosBetweenRev(const AnsiString& SubStr1, const AnsiString& SubStr2, const AnsiString& s, int& StartPos,
                    int& EndPos, bool IgnoreCase = false) const;
  int PosBetween(char Delim1, char Delim2, const AnsiString& s, int& StartPos, int& EndPos) const;
  int PosBetweenRev(char Delim1, char Delim2, const AnsiString& s, int& StartPos, int& EndPos) const;

  // ---- Extraction -------------------------------------------------------------------
  AnsiString After(const AnsiString& SubStr, const AnsiString& s, int Position = 1) const;
  AnsiString AfterIC(const AnsiString& SubStr, const AnsiString& s, int Position = 1) const;
  AnsiString AfterOrAll(const AnsiString& SubStr, const AnsiString& s, int Position = 1) const;
  AnsiString AfterOrAllIC(const AnsiString& SubStr, const AnsiString& s, int Position = 1) const;
  AnsiString AfterRev(const AnsiString& SubStr, const AnsiString& s) const;
  AnsiString AfterRevIC(const AnsiString& SubStr, const AnsiString& s) const;
  // The number comes last here and in BeforeNth, but first in NthWord.
  AnsiString AfterNth(const AnsiString& SubStr, const AnsiString& s, int Nth) const;
  AnsiString Before(const AnsiString& SubStr, const AnsiString& s, int Position = 1) const;
  AnsiString BeforeIC(const AnsiString& SubStr, const AnsiString& s, int Position = 1) const;
  AnsiString BeforeRev(const AnsiString& SubStr, const AnsiString& s) const;
  AnsiString BeforeRevIC(const AnsiString& SubStr, const AnsiString& s) const;
  AnsiString BeforeNth(const AnsiString& SubStr, const AnsiString& s, int Nth) const;
  AnsiString Before(const TCharSet& set, const AnsiString& s) const;
  AnsiString BeforeRev(const TCharSet& set, const AnsiString& s) const;
  AnsiString After(const TCharSet& set, const AnsiString& s) const;
  AnsiString AfterRev(const TCharSet& set, const AnsiString& s) const;
  AnsiString Between(const AnsiString& SubStr1, const AnsiString& SubStr2, const AnsiString& s,
                     int StartPos = 1) const;
  AnsiString BetweenRev(const AnsiString& SubStr1, const AnsiString& SubStr2, const AnsiString& s,
                        int StartPos = -1) const;
  AnsiString Between(char Delim1, char Delim2, const AnsiString& s, int StartPos = 1) const;
  AnsiString BetweenRev(char Delim1, char Delim2, const AnsiString& s, int StartPos = -1) const;
  AnsiString Mid(const AnsiString& SubStr1, const AnsiString& SubStr2, const AnsiString& s,
                 int Position = 1) const;
  AnsiString MidRev(const AnsiString& SubStr1, const AnsiString& SubStr2, const AnsiString& s) const;
  AnsiString First(const AnsiString& s, int Count = 1) const;
  AnsiString LeftAt(const AnsiString& s, int Position) const;
  AnsiString RightAt(const AnsiString& s, int Position) const;
  AnsiString Last(const AnsiString& s, int Count = 1) const;
  // Index is a position and Count a length: with "abcdef", Index 3 and Count 2 select "cd".
  // CopyPos takes two positions instead, so the same numbers mean something else there.
  AnsiString Copy(const AnsiString& s, int Index, int Count) const;
  AnsiString CopyPos(const AnsiString& s, int StartPos, int EndPos) const;
  // Returns the character by value, so assigning to the result does not change s; SetAt returns a
  // changed text.
  char At(const AnsiString& s, int Index) const;
  char FirstChar(const AnsiString& s) const;
  char LastChar(const AnsiString& s) const;

  // ---- Words ------------------------------------------------------------------------
  AnsiString NthWord(int Nth, const AnsiString& s, const TCharSet& Delims) const;
  AnsiString FirstWord(const AnsiString& s, const TCharSet& Delims) const;
  AnsiString LastWord(const AnsiString& s, const TCharSet& Delims) const;
  int CountWords(const AnsiString& s, const TCharSet& Delims) const;
  // Adds the words to aList (after what it holds) and returns it.
  TAnsiStringList& ExtractWords(const AnsiString& s, TAnsiStringList& aList, const TCharSet& Delims) const;
  // The same into a new list.
  TAnsiStringList ExtractWords(const AnsiString& s, const TCharSet& Delims) const;
  int CountLines(const AnsiString& s) const;

  // ---- Padding ----------------------------------------------------------------------
  AnsiString Pad(const AnsiString& s, int16_t PadLen, char c = ' ') const;
  // PadLen is unsigned here but signed in Pad and PadCut. An int is converted at the call, so -1
  // would arrive as 65535; a computed length should be brought into 0..65535 first.
  AnsiString PadLeft(const AnsiString& s, uint16_t PadLen, char c = ' ') const;
  // The int16_t length tops out at 32767. A larger int wraps at the call, 40000 becoming -25536,
  // so longer results need another route such as RepeatChar, whose count is an int.
  AnsiString PadCut(const AnsiString& s, int16_t PadLen, char c = ' ') const;
  AnsiString Center(const AnsiString& s, int Len, char PadChar = ' ') const;
  AnsiString RepeatChar(char c, int Count) const;
  AnsiString RepeatStr(const AnsiString& s, int Count) const;

  // ---- Conversions (string_conversions.cpp) -----------------------------------------
  AnsiString Str(bool Value) const;
  AnsiString Str(int32_t Value) const;
  // PadLen has no default, unlike in the overloads that follow, because the form above already
  // takes a lone int32_t and a default would make that call ambiguous.
  AnsiString Str(int32_t Value, int PadLen, char PadChar = ' ') const;
  AnsiString Str(int64_t Value, int PadLen = 0, char PadChar = ' ') const;
  AnsiString Str(uint32_t Value, int PadLen = 0, char PadChar = ' ') const;
  // uint8_t is unsigned char, but it is treated as a number type here. A plain char has no
  // overload of its own: it promotes to int and selects the int32_t form.
  AnsiString Str(uint8_t Value, int PadLen = 0, char PadChar = ' ') const;
  AnsiString Str(int16_t Value, int PadLen = 0, char PadChar = ' ') const;
  AnsiString Str(uint16_t Value, int PadLen = 0, char PadChar = ' ') const;
  // Any object pointer converts to const void* in preference to bool, so a raw char pointer
  // selects this overload too. Text does not belong in Str.
  AnsiString Str(const void* Value) const;
  // A float argument promotes to double and selects this overload; long double has its own, which
  // spares it the loss of precision.
  AnsiString Str(double Value, int PadLen = 0, char PadChar = ' ') const;
  AnsiString Str(long double Value, int PadLen = 0, char PadChar = ' ') const;
  // Currency does not convert from a number, so a bare 15000 goes to an integer overload, while
  // Currency{15000} comes here and stands for 1.5.
  AnsiString Str(Currency Value, int PadLen = 0, char PadChar = ' ') const;
  AnsiString StrCur(Currency Value, int PadLen = 0, char PadChar = ' ') const;
  AnsiString StrFloat(long double Value, const AnsiString& aFormatStr, int PadLen = 0, char PadChar = ' ') const;
  AnsiString FormatSize(int64_t Value) const;
  // The general formatting: %d %u %x %X %s %f %e %g %n %m %p %% with [-][width][.prec].
  AnsiString Str(const AnsiString& format, const std::vector<TFormatArg>& args) const;
  AnsiString StrDate(DateTime Value, const AnsiString& aFormat = AnsiString()) const;
  AnsiString StrDateTime(DateTime Value, const AnsiString& aFormat = AnsiString()) const;
  DateTime ToDate(const AnsiString& s) const;
  int32_t ToI(const AnsiString& s) const;
  // Unsigned, so it can represent values up to 4294967295, where ToI ends at 2147483647.
  uint32_t ToL(const AnsiString& s) const;
  int64_t ToI64(const AnsiString& s) const;
  long double ToF(const AnsiString& s) const;
  Currency ToC(const AnsiString& s) const;
  bool ToBool(const AnsiString& s) const;
  // The type of the variable selects the overload. As Value is a non-const reference, the variable
  // must have exactly one of the listed types; there is no form for int8_t, for example, and no
  // conversion will step in.
  void Val(const AnsiString& s, uint8_t& Value) const;
  void Val(const AnsiString& s, int16_t& Value) const;
  void Val(const AnsiString& s, uint16_t& Value) const;
  void Val(const AnsiString& s, int32_t& Value) const;
  void Val(const AnsiString& s, uint32_t& Value) const;
  void Val(const AnsiString& s, int64_t& Value) const;
  void Val(const AnsiString& s, double& Value) const;
  void Val(const AnsiString& s, long double& Value) const;
  void Val(const AnsiString& s, Currency& Value) const;
  void Val(const AnsiString& s, bool& Value) const;
  void Val(const AnsiString& s, TCharSet& Value, bool FromVisualSet) const;
  // Counterpart of ToSet and of the Val overload for sets. The same choice of visual or plain form
  // has to be made when writing and when reading if a set is to come back unchanged.
  AnsiString Str(const TCharSet& Value, bool AsVisual) const;
  TCharSet ToSet(const AnsiString& s, bool FromVisualSet) const;
  AnsiString GetSingleSorted(const AnsiString& s1, const AnsiString& s2) const;
  AnsiString CharSetToVisualStr(const TCharSet& aSet, bool DoRange) const;
  TCharSet VisualStrToCharSet(const AnsiString& s) const;
  AnsiString BaseToStr(uint32_t Value, const AnsiString& Key, uint8_t Digits) const;
  // A plain int converts equally well to uint32_t and int64_t, so such a call is ambiguous; cast
  // the value or pass a variable of one of the two types.
  AnsiString BaseToStr(int64_t Value, const AnsiString& Key, uint8_t Digits) const;
  // The overloads are selected by the declared type of Value, which also fixes its width: -1 is FF
  // as an int8_t but FFFFFFFF as an int32_t when viewed in hexadecimal. Changing the type of a
  // caller's variable can therefore change which conversion runs.
  AnsiString BaseStr(uint8_t Value, const AnsiString& Key) const;
  AnsiString BaseStr(int8_t Value, const AnsiString& Key) const;
  AnsiString BaseStr(uint16_t Value, const AnsiString& Key) const;
  AnsiString BaseStr(int16_t Value, const AnsiString& Key) const;
  AnsiString BaseStr(uint32_t Value, const AnsiString& Key) const;
  AnsiString BaseStr(int32_t Value, const AnsiString& Key) const;
  AnsiString BaseStr(int64_t Value, const AnsiString& Key) const;
  AnsiString BaseStrR(int64_t Value, const AnsiString& Key, uint8_t Digits) const;
  int64_t BaseVal(const AnsiString& s, const AnsiString& Key) const;
  // A set has no order of its own and holds a character once at most, whereas a text key can list
  // its characters in any order. The two forms of Key are therefore not interchangeable in
  // general.
  int64_t BaseVal(const AnsiString& s, const TCharSet& Key) const;
  int64_t BaseRange(const AnsiString& Key, int Digits) const;
  int64_t BaseRange(const TCharSet& Key, int Digits) const;
  // The arithmetic for 4 bytes: a base of 16 needs 8 digits, since 16^8 = 2^32, and a base of 10
  // needs 10, the length of 4294967295. The longest case, base 2 with 8 bytes, needs 64, which
  // fits the uint8_t result.
  uint8_t BaseStrLen(const AnsiString& Key, TInt64NoOfBytes ByteSize) const;
  // The result type is signed, so a caller that uses it as an index has to allow for negative
  // values.
  int32_t Hash(const AnsiString& s) const;
  // A 32-bit result cannot tell all texts apart. Over 26 valid characters there are 26^6 =
  // 308915776 texts of six characters, which fit into 2^32 values, but 26^7 = 8031810176 of seven,
  // which do not. Uniqueness can hold only for short texts over small sets.
  uint32_t HashUnique(const AnsiString& s, const TCharSet& ValidChars) const;

  // ---- Editing (string_editing.cpp) -------------------------------------------------
  AnsiString Trim(const AnsiString& s, bool DoUpcase = false) const;
  AnsiString TrimLeft(const AnsiString& s, bool DoUpcase = false) const;
  AnsiString TrimRight(const AnsiString& s, bool DoUpcase = false) const;
  AnsiString TrimUp(const AnsiString& s) const;
  int TrimLen(const AnsiString& s) const;
  void PTrim(AnsiString& s, bool DoUpcase = false) const;
  void PTrimUp(AnsiString& s) const;
  AnsiString Mop(const AnsiString& s, bool DoUpcase = false) const;
  AnsiString MopUp(const AnsiString& s) const;
  void PMop(AnsiString& s, bool DoUpcase = false) const;
  void PMopUp(AnsiString& s) const;
  AnsiString Strip(const AnsiString& s, char c, bool DoUpcase = false) const;
  AnsiString StripUp(const AnsiString& s, char c) const;
  void PStrip(AnsiString& s, char c, bool DoUpcase = false) const;
  void PStripUp(AnsiString& s, char c) const;
  AnsiString StripDouble(const AnsiString& s, const TCharSet& IgnoreSet, const TCharSet& PurgeSet,
                         bool DoUpcase = false) const;
  AnsiString GetChars(const AnsiString& s, const TCharSet& aSet) const;
  AnsiString GetChars(const AnsiString& s, const AnsiString& aStrSet) const;
  AnsiString GetType(const AnsiString& s, TCharTypeFlags aFlags) const;
  AnsiString GetAlpha(const AnsiString& s) const;
  AnsiString GetUp(const AnsiString& s) const;
  AnsiString GetLo(const AnsiString& s) const;
  AnsiString GetDigit(const AnsiString& s) const;
  AnsiString PurgeType(const AnsiString& s, TCharTypeFlags aFlags) const;
  AnsiString PurgeAlpha(const AnsiString& s) const;
  AnsiString PurgeUp(const AnsiString& s) const;
  AnsiString PurgeLo(const AnsiString& s) const;
  AnsiString PurgeDigit(const AnsiString& s) const;
  AnsiString Purge(const AnsiString& s, const TCharSet& aSet, bool DoUpcase = false) const;
  AnsiString Purge(const AnsiString& s, char c) const;
  AnsiString PurgeWhile(const AnsiString& s, const TCharSet& aSet) const;
  AnsiString PurgeWhileRev(const AnsiString& s, const TCharSet& aSet) const;
  AnsiString PurgeWhileOuter(const AnsiString& s, const TCharSet& aSet) const;

  // The one PReplace form that takes the options as bits; InStr and StartPos are both variables of
  // the caller that it may change.
  int PReplace(const AnsiString& FindStr, const AnsiString& ReplaceStr, AnsiString& InStr, int& StartPos,
               TStrReplaceOptions Flags, const TCharSet& Delims) const;
  // The options are separate bools here. An ro flag passed as the fourth argument converts to
  // bool, so roWholeWords (2) would become IgnoreCase = true; flags belong in the form above.
  int PReplace(const AnsiString& FindStr, const AnsiString& ReplaceStr, AnsiString& InStr, bool IgnoreCase = false,
               bool WholeWord = false, bool PreserveCase = false) const;
  int PReplaceIC(const AnsiString& FindStr, const AnsiString& ReplaceStr, AnsiString& InStr, bool WholeWord = false,
                 bool PreserveCase = false) const;
  // The default Delims count '-', '_' and the apostrophe as word boundaries, but not the backquote
  // (96) or codes from 127 up, so accented letters stay inside words.
  AnsiString Replace(const AnsiString& FindStr, const AnsiString& ReplaceStr, const AnsiString& InStr,
                     bool IgnoreCase = false, bool WholeWord = false, bool PreserveCase = false,
                     const TCharSet& Delims = WordDelimChars) const;
  // Mind the order of the bools. The fourth argument is IgnoreCase in Replace and ReplaceWord,
  // WholeWord here and PreserveCase in ReplaceWordIC. All are bool, so switching between these
  // methods without adjusting the arguments still compiles.
  AnsiString ReplaceIC(const AnsiString& FindStr, const AnsiString& ReplaceStr, const AnsiString& InStr,
                       bool WholeWord = false, bool PreserveCase = false,
                       const TCharSet& Delims = WordDelimChars) const;
  AnsiString ReplaceWord(const AnsiString& FindStr, const AnsiString& ReplaceStr, const AnsiString& InStr,
                         bool IgnoreCase = false, bool PreserveCase = false,
                         const TCharSet& Delims = WordDelimChars) const;
  AnsiString ReplaceWordIC(const AnsiString& FindStr, const AnsiString& ReplaceStr, const AnsiString& InStr,
                           bool PreserveCase = false, const TCharSet& Delims = WordDelimChars) const;
  // StartPos is a reference to the caller's variable, so a literal is not accepted. InStr is not
  // changed; the new text is the return value.
  AnsiString ReplaceOnce(const AnsiString& FindStr, const AnsiString& ReplaceStr, const AnsiString& InStr,
                         int& StartPos, bool IgnoreCase = false, bool WholeWord = false, bool PreserveCase = false,
                         const TCharSet& Delims = WordDelimChars) const;
  // The text comes first here, then the old and new pattern; the Replace family puts the text
  // third. All three have the same type, so a wrong order is not caught. Flags takes the rf
  // constants.
  AnsiString StringReplace(const AnsiString& s, const AnsiString& OldPattern, const AnsiString& NewPattern,
                           TReplaceFlags Flags) const;
  AnsiString ReplaceChars(const AnsiString& s, const TCharSet& OldChars, char NewChar) const;
  AnsiString Replace(char OldChar, char NewChar, const AnsiString& InStr, bool IgnoreCase = false) const;
  AnsiString ReplaceIC(char OldChar, char NewChar, const AnsiString& InStr) const;

  AnsiString Del(const AnsiString& SubStr, const AnsiString& s) const;
  AnsiString DelIC(const AnsiString& SubStr, const AnsiString& s) const;
  AnsiString DelWord(const AnsiString& SubStr, const AnsiString& s, bool RemoveDelim = false,
                     const TCharSet& Delims = WordDelimChars) const;
  AnsiString DelWordIC(const AnsiString& SubStr, const AnsiString& s, bool RemoveDelim = false,
                       const TCharSet& Delims = WordDelimChars) const;
  // The plain form returns the resulting text and leaves s alone; the P form edits s and returns a
  // bool instead. The same split runs through the DelIfFirst and DelIfLast overloads.
  AnsiString DelIfFirst(const AnsiString& SubStr, const AnsiString& s, bool IgnoreCase = false) const;
  bool PDelIfFirst(const AnsiString& SubStr, AnsiString& s, bool IgnoreCase = false) const;
  AnsiString DelIfFirst(const TCharSet& IfInSet, const AnsiString& s) const;
  bool PDelIfFirst(const TCharSet& IfInSet, AnsiString& s) const;
  AnsiString DelIfLast(const AnsiString& SubStr, const AnsiString& s, bool IgnoreCase = false) const;
  bool PDelIfLast(const AnsiString& SubStr, AnsiString& s, bool IgnoreCase = false) const;
  AnsiString DelIfLast(const TCharSet& IfInSet, const AnsiString& s) const;
  bool PDelIfLast(const TCharSet& IfInSet, AnsiString& s) const;
  AnsiString DelEnd(const AnsiString& s, int Count) const;
  // The variant working on the caller's text carries its P at the end here, not at the front.
  void DelEndP(AnsiString& s, int Count) const;
  // Takes s by non-const reference although the name has no P, and returns a text besides, so it
  // needs a variable and not a temporary.
  AnsiString Cut(AnsiString& s, int Index, int Count) const;
  AnsiString Ins(const AnsiString& SubStr, const AnsiString& s, int Index) const;
  AnsiString SetAt(const AnsiString& s, char c, int Index) const;
  AnsiString EnsureFirst(const AnsiString& SubStr, const AnsiString& s) const;
  AnsiString EnsureLast(const AnsiString& SubStr, const AnsiString& s) const;
  AnsiString DelEnclosed(const TCharSet& IfInSet, const AnsiString& s, bool Repeatedly,
                         bool CanRemoveOnlyOne) const;
  AnsiString EnsureEnclosed(char c, const AnsiString& s, bool CanAddOne) const;

  AnsiString Quote(const AnsiString& s, char aQuoteChar = '"') const;
  AnsiString QuoteIfUnQuoted(const AnsiString& s, char aQuoteChar = '"') const;
  AnsiString UnQuote(const AnsiString& s, char aQuoteChar = '"') const;
  AnsiString SlashAdd(const AnsiString& s) const;
  AnsiString SlashDel(const AnsiString& s) const;
  AnsiString Rev(const AnsiString& s) const;
  AnsiString Sort(const AnsiString& s) const;
  // An ordinary function, so both texts are evaluated before the call, unlike with the ?:
  // operator. Do not use it when one side is valid only under the condition, or is costly to
  // build.
  AnsiString IIF(bool Condition, const AnsiString& sTrue, const AnsiString& sFalse) const;
  TCharSet IIF(bool Condition, const TCharSet& csTrue, const TCharSet& csFalse) const;

  // s is a non-const reference, so a loop can call this repeatedly on one variable; pass a copy if
  // the original text is still needed. The form that fills a list takes s as const.
  AnsiString Parse(const AnsiString& DelimStr, AnsiString& s, bool IgnoreDelimAtStart = false) const;
  AnsiString Parse(const TCharSet& aSet, AnsiString& s, bool IgnoreDelimAtStart = false) const;
  // A null list raises "aList=nil" (routine "Parse").
  void Parse(const AnsiString& DelimStr, const AnsiString& s, TAnsiStringList* aList, bool MopAlso = false,
             bool IgnoreDelimAtStart = false) const;
  // Without a callback, AskUpCaseWordFunc is an empty std::function. Calling an empty one throws
  // std::bad_function_call, so it has to be tested before use.
  AnsiString WordCase(const AnsiString& s, const TCharSet& UpCaseDelims, const TCharSet& WordDelims,
                      const TAskUpCaseWord& AskUpCaseWordFunc = nullptr) const;
  AnsiString ProperCase(const AnsiString& s, const TAskUpCaseWord& AskUpCaseWordFunc = nullptr,
                        bool UseBasicFuncIfNil = true) const;
  // Static, so it has no hidden object argument and can be passed directly wherever a
  // TAskUpCaseWord is expected.
  static bool DefaultAskUpCaseWord(const AnsiString& word);

  // UTF-8 string lists, edited as 8-bit text of the code page (a null list gives 0).
  int Trim(TStringList* aList, bool RemoveEmptyLines) const;
  // Takes the list by pointer, so null is a permitted argument, and returns an int; the edited
  // entries stay in the caller's list. Entries pass between UTF-8 and the code page on the way.
  int Mop(TStringList* aList, bool RemoveEmptyLines) const;
  int DelEmptyLines(TStringList* aList) const;
  int DelExtraLines(TStringList* aList) const;
  // Returns 8-bit entries, so the result does not fit the list methods above, which take UTF-8
  // lists.
  TAnsiStringList ToSL(const AnsiString& s) const;

  // ---- Ciphers, files and raw text (string_ciphers.cpp) -----------------------------
  void Encrypt(const TOpenByteArray& Keys, uint8_t* aText, int aTextLen) const;
  // Works on the caller's buffer. The length is passed separately, so zero bytes can be part of
  // the data, and nothing reports a new length, so the size stays aTextLen.
  void Decrypt(const TOpenByteArray& Keys, uint8_t* aText, int aTextLen) const;
  // Keys as short strings: at most 255 characters are used.
  AnsiString Encrypt(const AnsiString& s, const AnsiString& aKey) const;
  // Needs the key used by Encrypt. Because of the limit above, two keys that agree in their first
  // 255 characters amount to the same key.
  AnsiString Decrypt(const AnsiString& s, const AnsiString& aKey) const;
  void Encrypt224(const TOpenByteArray& Keys, uint8_t* aText, int aTextLen, const TCharByteArray& EncryptTable) const;
  void Decrypt224(const TOpenByteArray& Keys, uint8_t* aText, int aTextLen, const TCharByteArray& EncryptTable) const;
  AnsiString Encrypt224(const AnsiString& s, const AnsiString& aKey, const TCharSet& EncryptSet) const;
  // Besides the key, EncryptSet has to match the one given to Encrypt224.
  AnsiString Decrypt224(const AnsiString& s, const AnsiString& aKey, const TCharSet& EncryptSet) const;
  // The array has 256 entries whatever the size of the set: a set of 200 characters accounts for
  // 200 of them and leaves 56, which is where AppendExcludedChars matters.
  TCharByteArray ToCharArray(const TCharSet& aCharSet, bool AppendExcludedChars) const;
  // File routines raise EStreamError when the file cannot be opened, created or written.
  void FileWrite(const std::string& aFileName, const AnsiString& aText) const;
  AnsiString FileRead(const std::string& aFileName, int MaxLen) const;
  AnsiString FileReadEnd(const std::string& aFileName, int MaxLen) const;
  void FileAppend(const std::string& aFileName, const AnsiString& aText, bool EnsureOnNewLine) const;
  void StreamWrite(TStream& aStream, const AnsiString& aText) const;
  // Takes no length, so where the text ends has to follow from the stream itself. A change to how
  // StreamWrite lays out a text must be matched here.
  AnsiString StreamRead(TStream& aStream) const;
  // A void pointer carries no size, so the caller must guarantee that the memory at Source can be
  // read as far as Count and Terminators allow.
  AnsiString StrVar(const void* Source, int Count, const TCharSet& Terminators) const;
  // TargetSize is the sole information about the room at Target, so it must be the true size in
  // bytes. A closing zero needs a byte of its own: of 8 bytes, 7 are left for characters.
  void ToVar(const AnsiString& Source, void* Target, int TargetSize, bool EnsureAsciiZ, bool ClearData) const;
  // The caller owns the returned pointer and must hand it back to FreePAnsiChar. Do not use delete
  // or free on it, since the interface does not promise how it was allocated.
  char* MakePAnsiChar(const AnsiString& s) const;
  // Takes the pointer by reference, which gives it access to the caller's variable as well as the
  // memory. Other copies of the pointer dangle afterwards.
  void FreePAnsiChar(char*& p) const;
  // These strings never share their characters: every text owns its bytes.
  int RefCount(const AnsiString& s) const { return s.empty() ? 0 : 1; }
  // Does nothing, because a text that owns its bytes is already unique. AsUnique likewise just
  // returns a copy.
  void MakeUnique(AnsiString&) const {}
  AnsiString AsUnique(const AnsiString& s) const { return s; }
  int NTLen(const AnsiString& s) const;
  // A raw char pointer matches this overload exactly, so no AnsiString is built first.
  int NTLen(const char* pc) const;
  // Takes s by non-const reference, unlike NTLen, so it may change the text and cannot be given a
  // const one.
  int EnsureNTLen(AnsiString& s) const;

  // ---- Errors -----------------------------------------------------------------------
  // Raises the program's general error composed with the error being handled (if any),
  // naming the routine and this class.
  [[noreturn]] void RaiseError(const std::string& message, const std::string& routine) const;
};

// Builds the composed error text (see TStringManager::RaiseError) and raises it;
// `className` may be empty.
[[noreturn]] void RaiseStrManError(const std::string& message, const std::string& routine,
                                   const std::string& className = std::string());
// The same text without raising (for tests and for callers that log).
std::string ComposeStrManError(const std::string& message, const std::string& routine,
                               const std::string& className, const std::string& handledMessage);

// The one instance.
extern const TStringManager& StringManager;

}  // namespace foundation
