/*
 * Searches, compares, cuts, pads and splits 8-bit strings, with positions counted from 1, and
 * builds the 256-entry case and character-class tables for the current code page. InitCharTables
 * fills those shared tables during static initialization and again on RebuildCharTables; the case
 * conversions and type tests read them. Many public methods are thin wrappers that fix a flag and
 * call a helper in the unnamed namespace, and extraction methods first find a position and then
 * cut through LeftAt, RightAt or CopyPos, which end in Sub. Errors go through ComposeStrManError,
 * which merges the new failure with the message of an exception already being handled.
 */
#include "foundation/string_manager.h"

#include <algorithm>
#include <exception>

#include "foundation/errors.h"
#include "foundation/string_chars.h"

namespace foundation {

namespace {

// These arrays are zero-filled until gTablesBuilt is initialized. A static initializer in another
// translation unit that runs earlier would therefore read zeros instead of case mappings and
// classes.
std::array<char, 256> gUpCase;
std::array<char, 256> gLoCase;
std::array<TCharTypeFlags, 256> gCharType;

// Byte 0, the digits, the letters, the backtick (96), byte 127 and everything from 128 up stay
// outside the set, so they count as parts of words. The underscore (95) is inside it and splits
// words. InitCharTables repeats these ranges for flag 512, so a change here has to be made there
// too.
TCharSet BuildWordDelims() {
  return TCharSet::Range(1, 47) | TCharSet::Range(58, 64) | TCharSet::Range(91, 95) |
         TCharSet::Range(123, 126);
}

// The 8-bit character of a code point in the code page, or -1 when it has none.
int CodePointToAnsi(char32_t cp, uint16_t codePage, const std::array<char32_t, 256>& decoded) {
  // The lowest matching byte wins. An entry of 0 at a nonzero byte marks a byte without a
  // character, so code point 0 may match byte 0 and nothing else.
  for (int b = 0; b < 256; ++b)
    if (decoded[b] == cp && (cp != 0 || b == 0)) return b;
  return -1;
}

// The comma expression runs InitCharTables for its side effect while this constant is initialized.
// It stands after the arrays and before the objects defined further down.
const bool gTablesBuilt = (InitCharTables(), true);

using string_chars::B;
using string_chars::Blank;
using string_chars::MatchAt;
using string_chars::Up;

bool EqChar(char a, char b, bool ic) { return ic ? Up(a) == Up(b) : a == b; }

// Tries each start from left to right and returns the 1-based position of the first match, or 0.
// An empty sub is never found, and a start below 1 means 1.
int PosImpl(std::string_view sub, std::string_view s, int start, bool ic) {
  if (start <= 0) start = 1;
  int len = static_cast<int>(s.size()), n = static_cast<int>(sub.size());
  // len - start + 1 is the number of characters left from start. With len 5 and start 4 that is 2,
  // so a sub of 3 characters is rejected before the loop.
  if (start > len || n == 0 || n > len - start + 1) return 0;
  for (int p = start; p <= len - n + 1; ++p)
    if (MatchAt(sub, s, p - 1, ic)) return p;
  return 0;
}

// Searches from right to left. start is the rightmost position at which a match may begin, not
// where it may end.
int PosRevImpl(std::string_view sub, std::string_view s, int start, bool ic) {
  int len = static_cast<int>(s.size()), n = static_cast<int>(sub.size());
  if (n == 0 || n > len) return 0;
  int last = len - n + 1;
  // A start outside 1..last falls back to last, which is why callers pass -1 to search the whole
  // string. For "a" in "banana", start -1 gives 6, while start 5 tries 5 and then returns 4.
  int p = (start >= 1 && start <= last) ? start : last;
  for (; p >= 1; --p)
    if (MatchAt(sub, s, p - 1, ic)) return p;
  return 0;
}

// Finds sub where it is bounded on both sides by a delimiter or an end of the string. For "cat" in
// "concat cat" with a space as delimiter, position 4 fails because "n" precedes it, and position 8
// is returned.
int WordPosImpl(std::string_view sub, std::string_view s, const TCharSet& delims, int start, bool ic) {
  int len = static_cast<int>(s.size()), n = static_cast<int>(sub.size());
  if (n == 0) return 0;
  if (start < 1) start = 1;
  if (start + n - 1 > len) return 0;
  for (int p = start; p <= len; ++p) {
    if (!EqChar(s[p - 1], sub[0], ic)) continue;
    // s[p - 2] is the character before the candidate. It is checked at the starting position as
    // well, so a search that begins in the middle of a word does not take the rest of it for a
    // word.
    if (p > 1 && !delims.Has(s[p - 2])) continue;
    // Later positions leave even less room, so the search can stop here instead of moving on.
    if (p + n - 1 > len) return 0;
    if (!MatchAt(sub, s, p - 1, ic)) continue;
    // s[p + n - 1] is the character just after the match. The end-of-string test has to come first
    // because that index would then be out of range.
    if (p + n - 1 == len || delims.Has(s[p + n - 1])) return p;
  }
  return 0;
}

// Finds the text between a balanced pair of delimiters, scanning right from StartPos. On success
// StartPos and EndPos hold the first and last position of the inner text; on failure the result
// and EndPos are -1 and StartPos keeps its value. For "(a(b)c)" the depth rises to 2 at position
// 3, drops to 1 at 5 and the pair closes at 7, giving 2 and 6. For "()" the result is 2 with
// EndPos 1, which CopyPos turns into an empty string.
int PosBetweenImpl(std::string_view open, std::string_view close, std::string_view s, int& StartPos,
                   int& EndPos, bool ic) {
  EndPos = -1;
  if (close.empty()) close = open;
  if (open.empty() || open.size() > s.size()) return -1;
  int start = StartPos <= 0 ? 1 : StartPos;
  int len = static_cast<int>(s.size());
  int depth = 0, openPos = 0;
  for (int i = start; i <= len; ++i) {
    // The closing text is tested before the opening text because the two may be equal. In 'ab'
    // with the quote as both, position 1 matches as a close at depth 0 and falls through to open
    // the pair, and position 4 closes it. Testing open first would keep raising the depth.
    if (MatchAt(close, s, i - 1, ic)) {
      if (depth > 1) {
        --depth;
      } else if (depth == 1) {
        StartPos = openPos + static_cast<int>(open.size());
        EndPos = i - 1;
        return StartPos;
      } else if (MatchAt(open, s, i - 1, ic)) {
        openPos = i;
        depth = 1;
      } else {
        // A closing delimiter met while nothing is open ends the search at once, even if a
        // complete pair follows further right.
        return -1;
      }
    } else if (MatchAt(open, s, i - 1, ic)) {
      // Only the outermost opening position is kept; nested ones just raise the depth.
      if (depth == 0) openPos = i;
      ++depth;
    }
  }
  return -1;
}

// Mirror image of PosBetweenImpl: it scans left, so closing delimiters raise the depth and opening
// ones lower it. For "(a)(b)" it meets the close at 6 and the open at 4 and reports 5 for both
// StartPos and EndPos. The outputs still run from left to right, and a failure leaves StartPos as
// it was.
int PosBetweenRevImpl(std::string_view open, std::string_view close, std::string_view s, int& StartPos,
                      int& EndPos, bool ic) {
  EndPos = -1;
  if (close.empty()) close = open;
  if (open.empty() || open.size() > s.size()) return -1;
  int len = static_cast<int>(s.size());
  // Without a given start, the scan begins at the last position where close still fits. If close
  // is longer than s this is below 1 and the loop does not run, so the result is -1. A start past
  // the end is pulled back to len.
  int start = StartPos <= 0 ? len - static_cast<int>(close.size()) + 1 : std::min(StartPos, len);
  int depth = 0, closePos = 0;
  for (int i = start; i >= 1; --i) {
    // Here the opening text is tested first, again so that equal delimiters can end a pair instead
    // of nesting forever.
    if (MatchAt(open, s, i - 1, ic)) {
      if (depth > 1) {
        --depth;
      } else if (depth == 1) {
        StartPos = i + static_cast<int>(open.size());
        EndPos = closePos - 1;
        return StartPos;
      } else if (MatchAt(close, s, i - 1, ic)) {
        closePos = i;
        depth = 1;
      } else {
        return -1;
      }
    } else if (MatchAt(close, s, i - 1, ic)) {
      if (depth == 0) closePos = i;
      ++depth;
    }
  }
  return -1;
}

// Compares two texts while ignoring blanks at the ends and treating any inner run of blanks as
// equal to any other. A run must still face a run: "a  b" equals "a b", but "ab" does not. With
// firstOnly, a has to match just the beginning of b.
bool IsSameBlanks(std::string_view a, std::string_view b, bool ic, bool firstOnly) {
  auto trim = [](std::string_view& v) {
    while (!v.empty() && Blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && Blank(v.back())) v.remove_suffix(1);
  };
  trim(a);
  trim(b);
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (Blank(a[i])) {
      // Reaching this point means a has a blank, so b must have one at the same place. Both runs
      // are then skipped whole, whatever their lengths.
      if (!Blank(b[j])) return false;
      while (i < a.size() && Blank(a[i])) ++i;
      while (j < b.size() && Blank(b[j])) ++j;
      continue;
    }
    if (Blank(b[j]) || !EqChar(a[i], b[j], ic)) return false;
    ++i;
    ++j;
  }
  // The ends were trimmed beforehand, so whatever is left over in either string contains real
  // text. With firstOnly, "a b" against "a  bc" succeeds because a is used up; otherwise the
  // remaining "c" makes it fail.
  return firstOnly ? i == a.size() : (i == a.size() && j == b.size());
}

// Compares two texts as if the characters in purge were not there. Unlike the blank comparison, a
// purged character need not have a counterpart: with "-" purged, "a-b" matches "ab-".
bool IsSamePurge(std::string_view a, std::string_view b, const TCharSet& purge, bool ic, bool firstOnly) {
  size_t i = 0, j = 0;
  auto skip = [&] {
    while (i < a.size() && purge.Has(a[i])) ++i;
    while (j < b.size() && purge.Has(b[j])) ++j;
  };
  while (i < a.size() && j < b.size()) {
    // Both indexes must stand on characters that count before they are compared, and skipping may
    // use up either string, hence the second bounds check.
    skip();
    if (i >= a.size() || j >= b.size()) break;
    if (!EqChar(a[i], b[j], ic)) return false;
    ++i;
    ++j;
    // Skips purged characters behind the pair just matched, so a trailing one does not count as
    // unmatched text after the loop. In the "ab-" example this moves j from 2 to 3.
    skip();
  }
  return firstOnly ? i >= a.size() : (i >= a.size() && j >= b.size());
}

// Lead bytes of the double-byte code pages.
bool IsLeadByte(unsigned char c) {
  // The code page is asked for on each call instead of being read from the tables, so this test
  // does not depend on RebuildCharTables. The gap from 0xA0 to 0xDF in 932 exists because that
  // code page uses bytes there for single-byte characters.
  switch (AnsiCodePage()) {
    case 932: return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950: return c >= 0x81 && c <= 0xFE;
    default: return false;
  }
}

// Common cutter with a 1-based index that clamps to the string and returns an empty string when
// nothing is left. Positions before 1 use up part of the count: index -1 with count 5 covers -1 to
// 3, so the count becomes 3 and positions 1 to 3 are returned. Copy behaves differently because it
// raises the index to 1 before calling this.
AnsiString Sub(const AnsiString& s, int index1, int count) {
  int len = s.Length();
  if (index1 < 1) {
    count += index1 - 1;
    index1 = 1;
  }
  if (count <= 0 || index1 > len) return AnsiString();
  // The limit is computed by subtraction, so a very large count cannot overflow as index1 + count
  // could.
  if (count > len - index1 + 1) count = len - index1 + 1;
  return AnsiString(s.view().substr(index1 - 1, count));
}

}  // namespace

// The public names are references to the private arrays. A rebuild writes into the same storage,
// so code holding these references sees the new contents.
const std::array<char, 256>& UpCaseTable = gUpCase;
const std::array<char, 256>& LoCaseTable = gLoCase;
const std::array<TCharTypeFlags, 256>& CharTypeTable = gCharType;
const TCharSet WordDelimChars = BuildWordDelims();

static const TStringManager gStringManager;
const TStringManager& StringManager = gStringManager;

// Has to be called after the ANSI code page changes, since the tables keep the mapping from the
// last build. The arrays are rewritten in place without a lock, so no other thread may be using
// them meanwhile.
void RebuildCharTables() { InitCharTables(); }

TCharSet TCharSet::Of(std::string_view chars) {
  TCharSet set;
  for (char c : chars) set.Include(c);
  return set;
}

// Both ends belong to the range, and a range with lo above hi gives an empty set.
TCharSet TCharSet::Range(unsigned char lo, unsigned char hi) {
  TCharSet set;
  // The counter is a plain unsigned because an unsigned char would wrap from 255 to 0 and never
  // get past hi when hi is 255.
  for (unsigned c = lo; c <= hi; ++c) set.bits_.set(c);
  return set;
}

// Decodes the whole code page first, then derives case partners and class flags for each byte. The
// full decoded table must exist before the second loop because CodePointToAnsi searches all of it
// to turn a case-converted code point back into a byte.
void InitCharTables() {
  uint16_t cp = AnsiCodePage();
  std::array<char32_t, 256> decoded{};
  for (int b = 0; b < 256; ++b) decoded[b] = b < 128 ? static_cast<char32_t>(b) : AnsiCharToCodePoint(static_cast<unsigned char>(b), cp);
  for (int b = 0; b < 256; ++b) {
    char32_t u = decoded[b];
    // Each byte starts as its own upper and lower case. It keeps that value when it has no
    // character or when its case partner has no byte in this code page.
    int up = b, lo = b;
    uint16_t flags = 0;
    // A nonzero byte decoded to 0 has no character, so it gets no case mapping and no
    // Unicode-based flags. The ASCII range tests below still run on the byte value itself.
    if (u != 0 || b == 0) {
      int x = CodePointToAnsi(UnicodeUpper(u), cp, decoded);
      if (x >= 0) up = x;
      x = CodePointToAnsi(UnicodeLower(u), cp, decoded);
      if (x >= 0) lo = x;
      if (UnicodeIsUpper(u)) flags |= 1;
      if (UnicodeIsLower(u)) flags |= 2;
      if (UnicodeIsPunct(u)) flags |= 16;
    }
    if (b >= 'A' && b <= 'Z') flags |= 4;
    if (b >= 'a' && b <= 'z') flags |= 8;
    bool digit = b >= '0' && b <= '9';
    if (digit) flags |= 32;
    if (digit || b == '+' || b == '-') flags |= 64;
    // 43 to 46 are the characters "+", ",", "-" and ".". The next flag accepts the same characters
    // plus the exponent letter. These bit values are cast directly to TCharTypeFlags, so they must
    // agree with the constants of that type.
    if (digit || (b >= 43 && b <= 46)) flags |= 128;
    if (digit || (b >= 43 && b <= 46) || b == 'E' || b == 'e') flags |= 256;
    if ((b >= 1 && b <= 47) || (b >= 58 && b <= 64) || (b >= 91 && b <= 95) || (b >= 123 && b <= 126))
      flags |= 512;
    if (b <= 31) flags |= 1024;
    gUpCase[b] = static_cast<char>(up);
    gLoCase[b] = static_cast<char>(lo);
    gCharType[b] = static_cast<TCharTypeFlags>(flags);
  }
}

// ---- Errors ---------------------------------------------------------------------------

std::string ComposeStrManError(const std::string& message, const std::string& routine,
                               const std::string& className, const std::string& handledMessage) {
  std::vector<std::string> earlier, routines, classes;
  auto addName = [](std::vector<std::string>& list, std::string name) {
    AnsiString t = StringManager.Trim(AnsiString(name));
    if (t.empty()) return;
    // Duplicates are found without regard to case, and the spelling that came first stays. This
    // keeps a class from being listed again each time its error passes through another of its
    // routines.
    for (const auto& n : list)
      if (StringManager.EqualIC(AnsiString(n), t)) return;
    list.push_back(t.str());
  };
  auto addNames = [&](std::vector<std::string>& list, std::string_view names) {
    size_t start = 0;
    // When no comma is left, comma is set to the length, so start becomes length + 1 and the loop
    // ends after the last name. Empty pieces between commas are dropped by addName.
    while (start <= names.size()) {
      size_t comma = names.find(',', start);
      if (comma == std::string_view::npos) comma = names.size();
      addName(list, std::string(names.substr(start, comma - start)));
      start = comma + 1;
    }
  };
  if (!handledMessage.empty()) {
    std::string_view rest = handledMessage;
    while (!rest.empty() || false) {
      size_t br = rest.find("\r\n");
      std::string_view line = rest.substr(0, br);
      rest = br == std::string_view::npos ? std::string_view() : rest.substr(br + 2);
      // The prefixes and the comma separator must stay the same as those written at the end of
      // this function, because its own output is parsed here when errors are nested. The offsets 6
      // and 7 are the prefix lengths.
      if (line.substr(0, 6) == "Func: ") {
        addNames(routines, line.substr(6));
      } else if (line.substr(0, 7) == "Class: ") {
        addNames(classes, line.substr(7));
      } else {
        AnsiString m = StringManager.Mop(AnsiString(line));
        if (!m.empty()) earlier.push_back(m.str());
      }
    }
  }
  // The new routine is added after the earlier ones, so the list runs from the innermost failure
  // outwards.
  addName(routines, routine);
  if (!className.empty()) addName(classes, className);
  std::vector<std::string> parts;
  if (!message.empty()) parts.push_back(message);
  for (auto& e : earlier) parts.push_back(e);
  auto join = [](const std::vector<std::string>& list) {
    std::string s;
    for (size_t k = 0; k < list.size(); ++k) s += (k ? "," : "") + list[k];
    return s;
  };
  if (!routines.empty()) parts.push_back("Func: " + join(routines));
  if (!classes.empty()) parts.push_back("Class: " + join(classes));
  std::string text;
  for (size_t k = 0; k < parts.size(); ++k) text += (k ? "\r\n" : "") + parts[k];
  return text;
}

// Throws an Exception with the composed text and does not return. When called inside a catch
// block, it folds the message of the handled exception into the new one.
void RaiseStrManError(const std::string& message, const std::string& routine, const std::string& className) {
  std::string handled;
  // current_exception is null outside a handler, and the earlier message then stays empty.
  // Rethrowing locally is how the stored exception's type and text become accessible. Anything not
  // derived from std::exception is swallowed here and adds no text.
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      handled = e.what();
    } catch (...) {
    }
  }
  throw Exception(ComposeStrManError(message, routine, className, handled));
}

void TStringManager::RaiseError(const std::string& message, const std::string& routine) const {
  RaiseStrManError(message, routine, "TStringManager");
}

// ---- Character classes and case --------------------------------------------------------

AnsiString TStringManager::UpCase(const AnsiString& s) const {
  AnsiString r = s;
  PUpCase(r);
  return r;
}
char TStringManager::UpCase(char c) const { return Up(c); }
AnsiString TStringManager::LoCase(const AnsiString& s) const {
  AnsiString r = s;
  PLoCase(r);
  return r;
}
char TStringManager::LoCase(char c) const { return gLoCase[B(c)]; }
void TStringManager::PUpCase(AnsiString& s) const {
  for (char& c : s) c = Up(c);
}
void TStringManager::PUpCase(char& c) const { c = Up(c); }
void TStringManager::PLoCase(AnsiString& s) const {
  for (char& c : s) c = gLoCase[B(c)];
}
void TStringManager::PLoCase(char& c) const { c = gLoCase[B(c)]; }
AnsiString TStringManager::AZUpCase(const AnsiString& s) const {
  AnsiString r = s;
  for (char& c : r) c = AZUpCase(c);
  return r;
}
// Works on the ASCII letters alone, without the code page tables, so accented letters stay
// unchanged and the result is the same under every code page. The cases lie 32 apart: "a" is 97
// and "A" is 65.
char TStringManager::AZUpCase(char c) const { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
AnsiString TStringManager::AZLoCase(const AnsiString& s) const {
  AnsiString r = s;
  for (char& c : r) c = AZLoCase(c);
  return r;
}
char TStringManager::AZLoCase(char c) const { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The result is a snapshot of the tables at the time of the call; a set made before
// RebuildCharTables keeps the old classes.
TCharSet TStringManager::ToSet(TCharTypeFlags flags) const {
  TCharSet set;
  for (int b = 0; b < 256; ++b)
    if (Matches(gCharType[b], flags)) set.Include(static_cast<char>(b));
  return set;
}
// Lists the matching characters in ascending byte order.
AnsiString TStringManager::Str(TCharTypeFlags flags) const {
  AnsiString r;
  for (int b = 0; b < 256; ++b)
    if (Matches(gCharType[b], flags)) r += static_cast<char>(b);
  return r;
}
bool TStringManager::IsType(char c, TCharTypeFlags flags) const { return Matches(gCharType[B(c)], flags); }
bool TStringManager::IsAlpha(char c) const { return IsType(c, cfUpper | cfLower); }
bool TStringManager::IsUp(char c) const { return IsType(c, cfUpper); }
bool TStringManager::IsLo(char c) const { return IsType(c, cfLower); }
bool TStringManager::IsDigit(char c) const { return IsType(c, cfDigit); }
// An empty string has no character to match, so this and the other Has tests built on it return
// false for it.
bool TStringManager::HasType(const AnsiString& s, TCharTypeFlags flags) const {
  return std::any_of(s.begin(), s.end(), [&](char c) { return IsType(c, flags); });
}
bool TStringManager::HasAlpha(const AnsiString& s) const { return HasType(s, cfUpper | cfLower); }
bool TStringManager::HasUp(const AnsiString& s) const { return HasType(s, cfUpper); }
bool TStringManager::HasLo(const AnsiString& s) const { return HasType(s, cfLower); }
bool TStringManager::HasDigit(const AnsiString& s) const { return HasType(s, cfDigit); }
bool TStringManager::HasChars(const AnsiString& s, const TCharSet& set) const {
  return std::any_of(s.begin(), s.end(), [&](char c) { return set.Has(c); });
}
bool TStringManager::OnlyType(const AnsiString& s, TCharTypeFlags flags) const {
  // all_of is true for an empty range, so emptiness is ruled out first; an empty string is not
  // considered to consist of digits or letters.
  return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) { return IsType(c, flags); });
}
bool TStringManager::OnlyAlpha(const AnsiString& s) const { return OnlyType(s, cfUpper | cfLower); }
bool TStringManager::OnlyUp(const AnsiString& s) const { return OnlyType(s, cfUpper); }
bool TStringManager::OnlyLo(const AnsiString& s) const { return OnlyType(s, cfLower); }
bool TStringManager::OnlyDigit(const AnsiString& s) const { return OnlyType(s, cfDigit); }
bool TStringManager::OnlyChars(const AnsiString& s, const TCharSet& set) const {
  return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) { return set.Has(c); });
}
int TStringManager::CountChars(const AnsiString& s, const TCharSet& set) const {
  return static_cast<int>(std::count_if(s.begin(), s.end(), [&](char c) { return set.Has(c); }));
}
int TStringManager::CountSet(const TCharSet& set) const { return set.Count(); }
bool TStringManager::HasChar(char c, const AnsiString& s) const { return s.view().find(c) != std::string_view::npos; }
bool TStringManager::HasCharIC(char c, const AnsiString& s) const {
  return std::any_of(s.begin(), s.end(), [&](char x) { return Up(x) == Up(c); });
}

// ---- Comparisons -----------------------------------------------------------------------

bool TStringManager::Equal(char c1, char c2, bool IgnoreCase) const { return EqChar(c1, c2, IgnoreCase); }
bool TStringManager::Equal(const AnsiString& s1, const AnsiString& s2, bool IgnoreCase) const {
  // The size test is what separates equality from a prefix match: the same MatchAt call without it
  // serves IsFirst.
  return s1.size() == s2.size() && MatchAt(s1.view(), s2.view(), 0, IgnoreCase);
}
bool TStringManager::EqualIC(char c1, char c2) const { return EqChar(c1, c2, true); }
bool TStringManager::EqualIC(const AnsiString& s1, const AnsiString& s2) const { return Equal(s1, s2, true); }
bool TStringManager::IsFirst(const AnsiString& SubStr, const AnsiString& s) const { return IsFirst(SubStr, s, false); }
bool TStringManager::IsFirstIC(const AnsiString& SubStr, const AnsiString& s) const { return IsFirst(SubStr, s, true); }
bool TStringManager::IsFirst(const AnsiString& SubStr, const AnsiString& s, bool IgnoreCase) const {
  return MatchAt(SubStr.view(), s.view(), 0, IgnoreCase);
}
bool TStringManager::IsLast(const AnsiString& SubStr, const AnsiString& s) const { return IsLast(SubStr, s, false); }
bool TStringManager::IsLastIC(const AnsiString& SubStr, const AnsiString& s) const { return IsLast(SubStr, s, true); }
bool TStringManager::IsLast(const AnsiString& SubStr, const AnsiString& s, bool IgnoreCase) const {
  // The size test must come first, since the unsigned subtraction would wrap to a huge offset if
  // SubStr were longer than s.
  return SubStr.size() <= s.size() && MatchAt(SubStr.view(), s.view(), s.size() - SubStr.size(), IgnoreCase);
}
// Ignores differences at the ends only. Inner text is compared character by character, whereas
// IsSame also accepts inner blank runs of different lengths.
bool TStringManager::TrimSame(const AnsiString& s1, const AnsiString& s2, bool IgnoreCase) const {
  return Equal(Trim(s1), Trim(s2), IgnoreCase);
}
bool TStringManager::TrimSameIC(const AnsiString& s1, const AnsiString& s2) const { return TrimSame(s1, s2, true); }
bool TStringManager::TrimSameFirst(const AnsiString& SubStr, const AnsiString& s, bool IgnoreCase) const {
  return IsFirst(Trim(SubStr), Trim(s), IgnoreCase);
}
bool TStringManager::TrimSameFirstIC(const AnsiString& SubStr, const AnsiString& s) const {
  return TrimSameFirst(SubStr, s, true);
}
bool TStringManager::IsSame(const AnsiString& s1, const AnsiString& s2, bool IgnoreCase) const {
  return IsSameBlanks(s1.view(), s2.view(), IgnoreCase, false);
}
bool TStringManager::IsSameIC(const AnsiString& s1, const AnsiString& s2) const { return IsSame(s1, s2, true); }
bool TStringManager::IsSameFirst(const AnsiString& SubStr, const AnsiString& s, bool IgnoreCase) const {
  return IsSameBlanks(SubStr.view(), s.view(), IgnoreCase, true);
}
bool TStringManager::IsSameFirstIC(const AnsiString& SubStr, const AnsiString& s) const {
  return IsSameFirst(SubStr, s, true);
}
bool TStringManager::IsSame(const AnsiString& s1, const AnsiString& s2, const TCharSet& PurgeSet,
                            bool IgnoreCase) const {
  return IsSamePurge(s1.view(), s2.view(), PurgeSet, IgnoreCase, false);
}
bool TStringManager::IsSameIC(const AnsiString& s1, const AnsiString& s2, const TCharSet& PurgeSet) const {
  return IsSame(s1, s2, PurgeSet, true);
}
bool TStringManager::IsSameFirst(const AnsiString& SubStr, const AnsiString& s, const TCharSet& PurgeSet,
                                 bool IgnoreCase) const {
  return IsSamePurge(SubStr.view(), s.view(), PurgeSet, IgnoreCase, true);
}
bool TStringManager::IsSameFirstIC(const AnsiString& SubStr, const AnsiString& s, const TCharSet& PurgeSet) const {
  return IsSameFirst(SubStr, s, PurgeSet, true);
}
// Returns a 0-based list index and -1 for no match, unlike the string searches, which count from 1
// and return 0. With several equal entries the first one is reported.
int TStringManager::FindSame(const AnsiString& s, const TAnsiStringList& list) const {
  for (size_t k = 0; k < list.size(); ++k)
    if (IsSame(s, list[k])) return static_cast<int>(k);
  return -1;
}
int TStringManager::FindSameIC(const AnsiString& s, const TAnsiStringList& list) const {
  for (size_t k = 0; k < list.size(); ++k)
    if (IsSameIC(s, list[k])) return static_cast<int>(k);
  return -1;
}
// Each entry is converted with ToAnsi before it is compared, so the conversion is repeated on
// every search, up to the first match.
int TStringManager::FindSame(const AnsiString& s, const TStringList& list) const {
  for (size_t k = 0; k < list.size(); ++k)
    if (IsSame(s, ToAnsi(list[k]))) return static_cast<int>(k);
  return -1;
}
int TStringManager::FindSameIC(const AnsiString& s, const TStringList& list) const {
  for (size_t k = 0; k < list.size(); ++k)
    if (IsSameIC(s, ToAnsi(list[k]))) return static_cast<int>(k);
  return -1;
}
bool TStringManager::HasSame(const AnsiString& s, const TAnsiStringList& list) const { return FindSame(s, list) >= 0; }
bool TStringManager::HasSameIC(const AnsiString& s, const TAnsiStringList& list) const {
  return FindSameIC(s, list) >= 0;
}
bool TStringManager::HasWord(const AnsiString& Word, const AnsiString& s, const TCharSet& Delims) const {
  return WordPos(Word, s, Delims, 1) > 0;
}
bool TStringManager::HasWordIC(const AnsiString& Word, const AnsiString& s, const TCharSet& Delims) const {
  return WordPosIC(Word, s, Delims, 1) > 0;
}
// An empty string and one made up entirely of blanks both count as empty, because all_of is true
// when there is nothing to check.
bool TStringManager::IsEmpty(const AnsiString& s) const { return std::all_of(s.begin(), s.end(), Blank); }
bool TStringManager::NotEmpty(const AnsiString& s) const { return !IsEmpty(s); }

// ---- Search ----------------------------------------------------------------------------

int TStringManager::Pos(const AnsiString& SubStr, const AnsiString& s, int StartPos) const {
  return PosImpl(SubStr.view(), s.view(), StartPos, false);
}
int TStringManager::PosIC(const AnsiString& SubStr, const AnsiString& s, int StartPos) const {
  return PosImpl(SubStr.view(), s.view(), StartPos, true);
}
int TStringManager::Pos(const AnsiString& SubStr, const AnsiString& s, bool IgnoreCase, int StartPos) const {
  return PosImpl(SubStr.view(), s.view(), StartPos, IgnoreCase);
}
int TStringManager::PosRev(const AnsiString& SubStr, const AnsiString& s, int StartPos) const {
  return PosRevImpl(SubStr.view(), s.view(), StartPos, false);
}
int TStringManager::PosRevIC(const AnsiString& SubStr, const AnsiString& s, int StartPos) const {
  return PosRevImpl(SubStr.view(), s.view(), StartPos, true);
}
int TStringManager::Pos(char c, const AnsiString& s, int StartPos) const {
  if (StartPos <= 0) StartPos = 1;
  for (int p = StartPos; p <= s.Length(); ++p)
    if (s[p - 1] == c) return p;
  return 0;
}
int TStringManager::PosIC(char c, const AnsiString& s, int StartPos) const {
  if (StartPos <= 0) StartPos = 1;
  for (int p = StartPos; p <= s.Length(); ++p)
    if (Up(s[p - 1]) == Up(c)) return p;
  return 0;
}
int TStringManager::PosRev(char c, const AnsiString& s) const {
  for (int p = s.Length(); p >= 1; --p)
    if (s[p - 1] == c) return p;
  return 0;
}
int TStringManager::PosRevIC(char c, const AnsiString& s) const {
  for (int p = s.Length(); p >= 1; --p)
    if (Up(s[p - 1]) == Up(c)) return p;
  return 0;
}
int TStringManager::Pos(const TCharSet& set, const AnsiString& s, int StartPos) const {
  if (StartPos <= 0) StartPos = 1;
  for (int p = StartPos; p <= s.Length(); ++p)
    if (set.Has(s[p - 1])) return p;
  return 0;
}
int TStringManager::PosRev(const TCharSet& set, const AnsiString& s) const {
  for (int p = s.Length(); p >= 1; --p)
    if (set.Has(s[p - 1])) return p;
  return 0;
}
// Finds the first character of inSet, provided that none of BeforeSet comes earlier. With digits
// and a space as the sets, "a1 " gives 2 and "ab 1" gives 0.
int TStringManager::PosBefore(const TCharSet& inSet, const AnsiString& s, const TCharSet& BeforeSet,
                              int StartPos) const {
  if (StartPos <= 0) StartPos = 1;
  for (int p = StartPos; p <= s.Length(); ++p) {
    // Tested first, so a character that belongs to both sets stops the search.
    if (BeforeSet.Has(s[p - 1])) return 0;
    if (inSet.Has(s[p - 1])) return p;
  }
  return 0;
}
int TStringManager::WordPos(const AnsiString& SubStr, const AnsiString& s, const TCharSet& Delims,
                            int StartPos) const {
  return WordPosImpl(SubStr.view(), s.view(), Delims, StartPos, false);
}
int TStringManager::WordPosIC(const AnsiString& SubStr, const AnsiString& s, const TCharSet& Delims,
                              int StartPos) const {
  return WordPosImpl(SubStr.view(), s.view(), Delims, StartPos, true);
}
// Returns Length + 1 when nothing is found, not 0, so the result can serve directly as the end of
// a scan. FromPos should be at the start of a character, because a second byte cannot be
// recognized as such.
int TStringManager::FindChar(const AnsiString& s, const TCharSet& set, int FromPos) const {
  int p = FromPos < 1 ? 1 : FromPos;
  while (p <= s.Length()) {
    // Steps over both bytes of a double-byte character. In code page 932 the second byte can have
    // the value of an ASCII character such as the backslash, which would otherwise be reported as
    // a match. A lead byte at the very end moves p past the string, which still ends in the
    // not-found result.
    if (IsLeadByte(B(s[p - 1]))) {
      p += 2;
      continue;
    }
    if (set.Has(s[p - 1])) return p;
    ++p;
  }
  return s.Length() + 1;
}
int TStringManager::FindNotChar(const AnsiString& s, const TCharSet& set, int FromPos) const {
  int p = FromPos < 1 ? 1 : FromPos;
  while (p <= s.Length()) {
    if (IsLeadByte(B(s[p - 1]))) return p;  // a double-byte character is never in a byte set
    if (!set.Has(s[p - 1])) return p;
    ++p;
  }
  // Like FindChar, reports one past the end when every character from FromPos on belongs to the
  // set.
  return s.Length() + 1;
}
int TStringManager::PosBetween(const AnsiString& SubStr1, const AnsiString& SubStr2, const AnsiString& s,
                               int& StartPos, int& EndPos, bool IgnoreCase) const {
  return PosBetweenImpl(SubStr1.view(), SubStr2.view(), s.view(), StartPos, EndPos, IgnoreCase);
}
int TStringManager::PosBetweenRev(const AnsiString& SubStr1, const AnsiString& SubStr2, const AnsiString& s,
                                  int& StartPos, int& EndPos, bool IgnoreCase) const {
  return PosBetweenRevImpl(SubStr1.view(), SubStr2.view(), s.view(), StartPos, EndPos, IgnoreCase);
}
int TStringManager::PosBetween(char Delim1, char Delim2, const AnsiString& s, int& StartPos, int& EndPos) const {
  // A zero character stands for "no delimiter". This has to be handled here because a
  // one-character view of it is not empty, so the empty checks in PosBetweenImpl would not catch
  // it. The same holds for Delim2, where zero means the same character as Delim1.
  if (Delim1 == '\0') {
    EndPos = -1;
    return -1;
  }
  char close = Delim2 == '\0' ? Delim1 : Delim2;
  return PosBetweenImpl(std::string_view(&Delim1, 1), std::string_view(&close, 1), s.view(), StartPos, EndPos,
                        false);
}
int TStringManager::PosBetweenRev(char Delim1, char Delim2, const AnsiString& s, int& StartPos, int& EndPos) const {
  if (Delim1 == '\0') {
    EndPos = -1;
    return -1;
  }
  char close = Delim2 == '\0' ? Delim1 : Delim2;
  return PosBetweenRevImpl(std::string_view(&Delim1, 1), std::string_view(&close, 1), s.view(), StartPos, EndPos,
                           false);
}

// ---- Extraction ------------------------------------------------------------------------

AnsiString TStringManager::After(const AnsiString& SubStr, const AnsiString& s, int Position) const {
  int p = Pos(SubStr, s, Position);
  return p == 0 ? AnsiString() : RightAt(s, p + SubStr.Length());
}
AnsiString TStringManager::AfterIC(const AnsiString& SubStr, const AnsiString& s, int Position) const {
  int p = PosIC(SubStr, s, Position);
  return p == 0 ? AnsiString() : RightAt(s, p + SubStr.Length());
}
AnsiString TStringManager::AfterOrAll(const AnsiString& SubStr, const AnsiString& s, int Position) const {
  int p = Pos(SubStr, s, Position);
  return p == 0 ? s : RightAt(s, p + SubStr.Length());
}
AnsiString TStringManager::AfterOrAllIC(const AnsiString& SubStr, const AnsiString& s, int Position) const {
  int p = PosIC(SubStr, s, Position);
  return p == 0 ? s : RightAt(s, p + SubStr.Length());
}
AnsiString TStringManager::AfterRev(const AnsiString& SubStr, const AnsiString& s) const {
  // -1 lies outside the valid starts, so PosRevImpl begins at the last possible position.
  int p = PosRev(SubStr, s, -1);
  return p == 0 ? AnsiString() : RightAt(s, p + SubStr.Length());
}
AnsiString TStringManager::AfterRevIC(const AnsiString& SubStr, const AnsiString& s) const {
  int p = PosRevIC(SubStr, s, -1);
  return p == 0 ? AnsiString() : RightAt(s, p + SubStr.Length());
}
// Matches are counted without overlap, because each search resumes behind the previous match. For
// "." in "a.b.c" with Nth 2 the matches are at 2 and 4, and the result is "c". Fewer matches than
// Nth give an empty string.
AnsiString TStringManager::AfterNth(const AnsiString& SubStr, const AnsiString& s, int Nth) const {
  if (Nth <= 0) Nth = 1;
  int p = 1, found = 0;
  for (int k = 0; k < Nth; ++k) {
    found = Pos(SubStr, s, p);
    if (found == 0) return AnsiString();
    p = found + SubStr.Length();
  }
  return RightAt(s, p);
}
AnsiString TStringManager::Before(const AnsiString& SubStr, const AnsiString& s, int Position) const {
  int p = Pos(SubStr, s, Position);
  return p == 0 ? s : LeftAt(s, p - 1);
}
AnsiString TStringManager::BeforeIC(const AnsiString& SubStr, const AnsiString& s, int Position) const {
  int p = PosIC(SubStr, s, Position);
  return p == 0 ? s : LeftAt(s, p - 1);
}
AnsiString TStringManager::BeforeRev(const AnsiString& SubStr, const AnsiString& s) const {
  int p = PosRev(SubStr, s, -1);
  return p == 0 ? s : LeftAt(s, p - 1);
}
AnsiString TStringManager::BeforeRevIC(const AnsiString& SubStr, const AnsiString& s) const {
  int p = PosRevIC(SubStr, s, -1);
  return p == 0 ? s : LeftAt(s, p - 1);
}
// Counts matches as AfterNth does but cuts before the last one found: "a.b.c" with Nth 2 gives
// "a.b". With too few matches the whole string comes back. A match at position 1 leads to LeftAt
// with 0, which is empty.
AnsiString TStringManager::BeforeNth(const AnsiString& SubStr, const AnsiString& s, int Nth) const {
  if (Nth <= 0) Nth = 1;
  int p = 1, found = 0;
  for (int k = 0; k < Nth; ++k) {
    found = Pos(SubStr, s, p);
    if (found == 0) return s;
    p = found + SubStr.Length();
  }
  return LeftAt(s, found - 1);
}
AnsiString TStringManager::Before(const TCharSet& set, const AnsiString& s) const {
  int p = Pos(set, s, 1);
  return p == 0 ? s : LeftAt(s, p - 1);
}
AnsiString TStringManager::BeforeRev(const TCharSet& set, const AnsiString& s) const {
  int p = PosRev(set, s);
  return p == 0 ? s : LeftAt(s, p - 1);
}
AnsiString TStringManager::After(const TCharSet& set, const AnsiString& s) const {
  int p = Pos(set, s, 1);
  return p == 0 ? AnsiString() : RightAt(s, p + 1);
}
AnsiString TStringManager::AfterRev(const TCharSet& set, const AnsiString& s) const {
  int p = PosRev(set, s);
  return p == 0 ? AnsiString() : RightAt(s, p + 1);
}
// StartPos is a by-value copy that PosBetween overwrites, so the caller's value is not affected.
// An empty result can mean either no balanced pair or nothing between the delimiters; PosBetween
// itself tells these apart.
AnsiString TStringManager::Between(const AnsiString& SubStr1, const AnsiString& SubStr2, const AnsiString& s,
                                   int StartPos) const {
  int endPos = -1;
  int p = PosBetween(SubStr1, SubStr2, s, StartPos, endPos, false);
  return p < 0 ? AnsiString() : CopyPos(s, p, endPos);
}
AnsiString TStringManager::BetweenRev(const AnsiString& SubStr1, const AnsiString& SubStr2, const AnsiString& s,
                                      int StartPos) const {
  int endPos = -1;
  int p = PosBetweenRev(SubStr1, SubStr2, s, StartPos, endPos, false);
  return p < 0 ? AnsiString() : CopyPos(s, p, endPos);
}
AnsiString TStringManager::Between(char Delim1, char Delim2, const AnsiString& s, int StartPos) const {
  int endPos = -1;
  int p = PosBetween(Delim1, Delim2, s, StartPos, endPos);
  return p < 0 ? AnsiString() : CopyPos(s, p, endPos);
}
AnsiString TStringManager::BetweenRev(char Delim1, char Delim2, const AnsiString& s, int StartPos) const {
  int endPos = -1;
  int p = PosBetweenRev(Delim1, Delim2, s, StartPos, endPos);
  return p < 0 ? AnsiString() : CopyPos(s, p, endPos);
}
// Takes the text from behind the opening match at p up to the next closing text, without tracking
// nesting. An empty SubStr2 means SubStr1 closes as well.
static AnsiString MidFrom(const TStringManager& sm, int p, const AnsiString& SubStr1, const AnsiString& SubStr2,
                          const AnsiString& s) {
  if (p == 0) return AnsiString();
  int start = p + SubStr1.Length();
  const AnsiString& close = SubStr2.empty() ? SubStr1 : SubStr2;
  int q = sm.Pos(close, s, start);
  // A missing close yields the rest of the string, where Between would yield nothing. For "a(b(c)"
  // with parentheses, Mid returns "b(c", MidRev starts at the last opening and returns "c", and
  // Between finds no balanced pair and returns an empty string.
  return q == 0 ? sm.RightAt(s, start) : sm.CopyPos(s, start, q - 1);
}
AnsiString TStringManager::Mid(const AnsiString& SubStr1, const AnsiString& SubStr2, const AnsiString& s,
                               int Position) const {
  return MidFrom(*this, Pos(SubStr1, s, Position), SubStr1, SubStr2, s);
}
AnsiString TStringManager::MidRev(const AnsiString& SubStr1, const AnsiString& SubStr2, const AnsiString& s) const {
  return MidFrom(*this, PosRev(SubStr1, s, -1), SubStr1, SubStr2, s);
}
AnsiString TStringManager::First(const AnsiString& s, int Count) const { return Sub(s, 1, Count); }
AnsiString TStringManager::LeftAt(const AnsiString& s, int Position) const { return Sub(s, 1, Position); }
AnsiString TStringManager::RightAt(const AnsiString& s, int Position) const {
  // Clamped before the count is computed, because the count is derived from Position. A Position
  // past the end gives a count of 0 or less, and therefore an empty string.
  if (Position < 1) Position = 1;
  return Sub(s, Position, s.Length() - Position + 1);
}
AnsiString TStringManager::Last(const AnsiString& s, int Count) const {
  if (Count <= 0) return AnsiString();
  if (Count >= s.Length()) return s;
  return Sub(s, s.Length() - Count + 1, Count);
}
// Raising the index does not shorten the count, so Copy of "abcdef" with index -1 and count 3
// gives "abc", where Sub alone would give "a".
AnsiString TStringManager::Copy(const AnsiString& s, int Index, int Count) const {
  if (Index < 1) Index = 1;  // as the platform's copy: an index below 1 counts from 1
  return Sub(s, Index, Count);
}
// EndPos is included in the result. An EndPos below StartPos, as reported for an empty pair of
// delimiters, gives an empty string.
AnsiString TStringManager::CopyPos(const AnsiString& s, int StartPos, int EndPos) const {
  if (StartPos < 1) StartPos = 1;
  return Sub(s, StartPos, EndPos - StartPos + 1);
}
// Returns a zero character outside 1..Length, so a caller cannot tell that case from a zero byte
// stored in the string.
char TStringManager::At(const AnsiString& s, int Index) const {
  return (Index >= 1 && Index <= s.Length()) ? s[Index - 1] : '\0';
}
char TStringManager::FirstChar(const AnsiString& s) const { return s.empty() ? '\0' : s[0]; }
char TStringManager::LastChar(const AnsiString& s) const { return s.empty() ? '\0' : s[s.size() - 1]; }

// ---- Words -----------------------------------------------------------------------------

AnsiString TStringManager::NthWord(int Nth, const AnsiString& s, const TCharSet& Delims) const {
  if (Nth < 1) return AnsiString();
  int n = 0;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && Delims.Has(s[i])) ++i;
    if (i >= s.size()) break;
    size_t start = i;
    while (i < s.size() && !Delims.Has(s[i])) ++i;
    if (++n == Nth) return AnsiString(s.view().substr(start, i - start));
  }
  return AnsiString();
}
AnsiString TStringManager::FirstWord(const AnsiString& s, const TCharSet& Delims) const {
  return NthWord(1, s, Delims);
}
// Walks back over trailing delimiters to find the end of the word, then on to the delimiter before
// it. If s holds nothing but delimiters, both indexes reach 0 and CopyPos from 1 to 0 returns an
// empty string.
AnsiString TStringManager::LastWord(const AnsiString& s, const TCharSet& Delims) const {
  int end = s.Length();
  while (end >= 1 && Delims.Has(s[end - 1])) --end;
  int start = end;
  while (start >= 1 && !Delims.Has(s[start - 1])) --start;
  return CopyPos(s, start + 1, end);
}
// Uses the same skipping rules as NthWord, so the count is the highest Nth that NthWord can
// answer.
int TStringManager::CountWords(const AnsiString& s, const TCharSet& Delims) const {
  int n = 0;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && Delims.Has(s[i])) ++i;
    if (i >= s.size()) break;
    ++n;
    while (i < s.size() && !Delims.Has(s[i])) ++i;
  }
  return n;
}
// Appends to aList without clearing it, so entries already there stay in front.
TAnsiStringList& TStringManager::ExtractWords(const AnsiString& s, TAnsiStringList& aList,
                                              const TCharSet& Delims) const {
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && Delims.Has(s[i])) ++i;
    if (i >= s.size()) break;
    size_t start = i;
    while (i < s.size() && !Delims.Has(s[i])) ++i;
    aList.emplace_back(s.view().substr(start, i - start));
    // i is at the delimiter behind the word. If another delimiter follows directly, one empty
    // entry is added, however long the run is: "a,,b" gives "a", "" and "b". The list can
    // therefore hold more entries than CountWords reports.
    if (i + 1 < s.size() && Delims.Has(s[i + 1])) aList.emplace_back();
  }
  return aList;
}
TAnsiStringList TStringManager::ExtractWords(const AnsiString& s, const TCharSet& Delims) const {
  TAnsiStringList list;
  ExtractWords(s, list, Delims);
  return list;
}
// Counts line breaks plus one, so an empty string has one line and "a\r\nb\n" has three. CR LF
// counts as one break, a lone CR or LF counts as one too, and the scan ends at the first zero
// byte.
int TStringManager::CountLines(const AnsiString& s) const {
  int n = 1;
  for (size_t i = 0; i < s.size() && s[i] != '\0'; ++i) {
    if (s[i] == '\r') {
      ++n;
      // Skips the LF of a CR LF pair, which would otherwise be counted as a second break.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (s[i] == '\n') {
      ++n;
    }
  }
  return n;
}

// ---- Padding ---------------------------------------------------------------------------

static AnsiString PadImpl(const AnsiString& s, int padLen, char c, bool cut) {
  int width = padLen < 0 ? -padLen : padLen;
  int n = width - s.Length();
  // Text that is already wide enough is returned as it is unless cut is set. Cutting keeps the
  // leftmost characters for either sign, so "abcdef" with -3 becomes "abc".
  if (n <= 0) return cut && n < 0 ? AnsiString(s.view().substr(0, width)) : s;
  return padLen < 0 ? AnsiString(n, c) + s : s + AnsiString(n, c);
}
AnsiString TStringManager::Pad(const AnsiString& s, int16_t PadLen, char c) const { return PadImpl(s, PadLen, c, false); }
AnsiString TStringManager::PadLeft(const AnsiString& s, uint16_t PadLen, char c) const {
  return PadImpl(s, -static_cast<int>(PadLen), c, false);
}
AnsiString TStringManager::PadCut(const AnsiString& s, int16_t PadLen, char c) const {
  return PadImpl(s, PadLen, c, true);
}
AnsiString TStringManager::Center(const AnsiString& s, int Len, char PadChar) const {
  if (s.Length() >= Len) return s;
  // Both halves are rounded down separately, and the right side is then filled up to Len. "abc" in
  // width 8 gets 4 - 1 = 3 characters on the left and 2 on the right; "ab" in width 5 gets 1 and
  // 2.
  AnsiString r = AnsiString(std::max(0, Len / 2 - s.Length() / 2), PadChar) + s;
  if (r.Length() < Len) r += AnsiString(Len - r.Length(), PadChar);
  return r;
}
AnsiString TStringManager::RepeatChar(char c, int Count) const {
  // Zero and negative counts are caught before the cast, which would turn a negative count into an
  // enormous size.
  return Count <= 0 ? AnsiString() : AnsiString(static_cast<size_t>(Count), c);
}
AnsiString TStringManager::RepeatStr(const AnsiString& s, int Count) const {
  AnsiString r;
  for (int k = 0; k < Count; ++k) r += s;
  return r;
}

}  // namespace foundation
