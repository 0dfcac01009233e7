// Editing operations of TStringManager: trimming, keeping and dropping characters, the
// replace engine, deleting, inserting, quoting, tokens, word case and line lists.
#include <algorithm>

#include "foundation/string_chars.h"
#include "foundation/string_manager.h"

namespace foundation {

namespace {

using string_chars::B;
using string_chars::Blank;
using string_chars::MatchAt;
using string_chars::Up;

// Takes its text by value, so the upper-casing touches only this copy and callers can hand in a
// temporary.
AnsiString MaybeUp(const TStringManager& sm, AnsiString s, bool doUpcase) {
  if (doUpcase) sm.PUpCase(s);
  return s;
}

// Runs twice over the text, first to count and then to copy, so that one reservation is enough.
// `keep` must therefore give the same answer for the same character both times and have no side
// effects.
template <typename Keep>
AnsiString KeepIf(const AnsiString& s, Keep keep) {
  size_t n = static_cast<size_t>(std::count_if(s.begin(), s.end(), keep));
  AnsiString r;
  r.str().reserve(n);
  for (char c : s)
    if (keep(c)) r += c;
  return r;
}

// The replacement given the case pattern of the text it replaces.
AnsiString CaseLike(const TStringManager& sm, const AnsiString& replacement, std::string_view matched) {
  // Picks among four forms of the replacement. With "world" as replacement, HELLO gives WORLD,
  // hello gives world and Hello gives World; a mixture such as hELLO takes the replacement as it
  // was passed.
  auto capital = [&](char c) { return sm.IsType(c, cfUpper); };
  AnsiString lower = sm.LoCase(replacement);
  AnsiString capitalised = lower;
  if (!capitalised.empty()) capitalised[0] = Up(capitalised[0]);
  // One character cannot tell "all capitals" from "first capital", so a capital is read as the
  // latter: A replaced by "one" becomes "One", not "ONE". Otherwise the replacement stays as
  // given.
  if (matched.size() == 1) return capital(matched[0]) ? capitalised : replacement;
  // Anything that is not of type cfUpper, a digit or blank for instance, spoils this test, so a
  // match containing one falls through to the first-letter rule.
  bool all = std::all_of(matched.begin(), matched.end(), capital);
  bool none = std::none_of(matched.begin(), matched.end(), capital);
  if (all) return sm.UpCase(replacement);
  if (none) return lower;
  if (capital(matched[0])) return capitalised;
  return replacement;
}

}  // namespace

// ---- Trimming ---------------------------------------------------------------------------

AnsiString TStringManager::Trim(const AnsiString& s, bool DoUpcase) const {
  // Only the view shrinks; the characters are copied once, when both ends are settled. A text of
  // nothing but blanks ends empty.
  std::string_view v = s.view();
  while (!v.empty() && Blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && Blank(v.back())) v.remove_suffix(1);
  return MaybeUp(*this, AnsiString(v), DoUpcase);
}
AnsiString TStringManager::TrimLeft(const AnsiString& s, bool DoUpcase) const {
  std::string_view v = s.view();
  while (!v.empty() && Blank(v.front())) v.remove_prefix(1);
  return MaybeUp(*this, AnsiString(v), DoUpcase);
}
AnsiString TStringManager::TrimRight(const AnsiString& s, bool DoUpcase) const {
  std::string_view v = s.view();
  while (!v.empty() && Blank(v.back())) v.remove_suffix(1);
  return MaybeUp(*this, AnsiString(v), DoUpcase);
}
AnsiString TStringManager::TrimUp(const AnsiString& s) const { return Trim(s, true); }
int TStringManager::TrimLen(const AnsiString& s) const { return Trim(s).Length(); }
void TStringManager::PTrim(AnsiString& s, bool DoUpcase) const { s = Trim(s, DoUpcase); }
void TStringManager::PTrimUp(AnsiString& s) const { s = Trim(s, true); }

// Drops blanks at both ends and turns each inner run of them into one space, whatever blank
// characters it held: "  a   b " becomes "a b".
AnsiString TStringManager::Mop(const AnsiString& s, bool DoUpcase) const {
  AnsiString r;
  bool pendingBlank = false;
  for (char c : s) {
    if (Blank(c)) {
      // A blank is only noted, and only once something has been kept. It is written when the next
      // character arrives, which is why leading and trailing blanks never reach the result.
      pendingBlank = !r.empty();
      continue;
    }
    if (pendingBlank) r += ' ';
    pendingBlank = false;
    r += c;
  }
  return MaybeUp(*this, r, DoUpcase);
}
AnsiString TStringManager::MopUp(const AnsiString& s) const { return Mop(s, true); }
void TStringManager::PMop(AnsiString& s, bool DoUpcase) const { s = Mop(s, DoUpcase); }
void TStringManager::PMopUp(AnsiString& s) const { s = Mop(s, true); }

// Works as Mop does, but for the one character c: "//a//b/" with '/' becomes "a/b". Blanks are
// ordinary characters here.
AnsiString TStringManager::Strip(const AnsiString& s, char c, bool DoUpcase) const {
  AnsiString r;
  bool pending = false;
  for (char x : s) {
    if (x == c) {
      pending = !r.empty();
      continue;
    }
    if (pending) r += c;
    pending = false;
    r += x;
  }
  return MaybeUp(*this, r, DoUpcase);
}
AnsiString TStringManager::StripUp(const AnsiString& s, char c) const { return Strip(s, c, true); }
void TStringManager::PStrip(AnsiString& s, char c, bool DoUpcase) const { s = Strip(s, c, DoUpcase); }
void TStringManager::PStripUp(AnsiString& s, char c) const { s = Strip(s, c, true); }

AnsiString TStringManager::StripDouble(const AnsiString& s, const TCharSet& IgnoreSet, const TCharSet& PurgeSet,
                                       bool DoUpcase) const {
  AnsiString r;
  for (size_t i = 0; i < s.size(); ++i) {
    // Compared with the neighbour in the source, not with the last character kept, so a run of any
    // length shrinks to one. Members of IgnoreSet keep their repeats.
    if (i > 0 && s[i] == s[i - 1] && !IgnoreSet.Has(s[i])) continue;
    r += s[i];
  }
  // Purging comes after the doubles are gone, so equal characters that only meet through it both
  // stay: "a-a" with '-' purged gives "aa".
  return MaybeUp(*this, Purge(r, PurgeSet), DoUpcase);
}

// ---- Keeping and dropping -----------------------------------------------------------------

AnsiString TStringManager::GetChars(const AnsiString& s, const TCharSet& aSet) const {
  return KeepIf(s, [&](char c) { return aSet.Has(c); });
}
// aStrSet is a list of characters, not a text to find; their order and repeats make no difference.
AnsiString TStringManager::GetChars(const AnsiString& s, const AnsiString& aStrSet) const {
  return GetChars(s, TCharSet::Of(aStrSet.view()));
}
AnsiString TStringManager::GetType(const AnsiString& s, TCharTypeFlags aFlags) const {
  return KeepIf(s, [&](char c) { return IsType(c, aFlags); });
}
AnsiString TStringManager::GetAlpha(const AnsiString& s) const { return GetType(s, cfUpper | cfLower); }
AnsiString TStringManager::GetUp(const AnsiString& s) const { return GetType(s, cfUpper); }
AnsiString TStringManager::GetLo(const AnsiString& s) const { return GetType(s, cfLower); }
AnsiString TStringManager::GetDigit(const AnsiString& s) const { return GetType(s, cfDigit); }
AnsiString TStringManager::PurgeType(const AnsiString& s, TCharTypeFlags aFlags) const {
  return KeepIf(s, [&](char c) { return !IsType(c, aFlags); });
}
AnsiString TStringManager::PurgeAlpha(const AnsiString& s) const { return PurgeType(s, cfUpper | cfLower); }
AnsiString TStringManager::PurgeUp(const AnsiString& s) const { return PurgeType(s, cfUpper); }
AnsiString TStringManager::PurgeLo(const AnsiString& s) const { return PurgeType(s, cfLower); }
AnsiString TStringManager::PurgeDigit(const AnsiString& s) const { return PurgeType(s, cfDigit); }
AnsiString TStringManager::Purge(const AnsiString& s, const TCharSet& aSet, bool DoUpcase) const {
  return MaybeUp(*this, KeepIf(s, [&](char c) { return !aSet.Has(c); }), DoUpcase);
}
AnsiString TStringManager::Purge(const AnsiString& s, char c) const {
  return KeepIf(s, [&](char x) { return x != c; });
}
// Stops at the first character outside the set, so members further in are kept, unlike with Purge.
AnsiString TStringManager::PurgeWhile(const AnsiString& s, const TCharSet& aSet) const {
  size_t i = 0;
  while (i < s.size() && aSet.Has(s[i])) ++i;
  return AnsiString(s.view().substr(i));
}
AnsiString TStringManager::PurgeWhileRev(const AnsiString& s, const TCharSet& aSet) const {
  size_t n = s.size();
  while (n > 0 && aSet.Has(s[n - 1])) --n;
  return AnsiString(s.view().substr(0, n));
}
// With '0' in the set "0010200" becomes "102": the inner zero stays because each pass stops at the
// first character that is not a member. A text made only of members ends empty.
AnsiString TStringManager::PurgeWhileOuter(const AnsiString& s, const TCharSet& aSet) const {
  return PurgeWhileRev(PurgeWhile(s, aSet), aSet);
}

// ---- The replace engine -------------------------------------------------------------------

int TStringManager::PReplace(const AnsiString& FindStr, const AnsiString& ReplaceStr, AnsiString& InStr,
                             int& StartPos, TStrReplaceOptions Flags, const TCharSet& Delims) const {
  // Edits InStr in place from left to right and returns the number of replacements. Positions are
  // 1-based. When either text is empty, or too little of InStr is left from StartPos to hold
  // FindStr, StartPos is set to 0 and nothing changes; a 0 passed in otherwise means the
  // beginning.
  const int findLen = FindStr.Length();
  if (InStr.empty() || FindStr.empty() || StartPos + findLen > InStr.Length() + 1) {
    StartPos = 0;
    return 0;
  }
  if (StartPos == 0) StartPos = 1;
  const bool ic = (Flags & roIgnoreCase) != 0;
  // Without delimiters only a match spanning the whole text could count as a word, so an empty set
  // switches the whole-word test off, and the removal of delimiters with it.
  const bool whole = (Flags & roWholeWords) != 0 && !Delims.Empty();
  const bool removeDelim = whole && (Flags & roRemoveDelim) != 0;
  const bool preserve = (Flags & roPreserveCase) != 0;
  std::string& text = InStr.str();
  int count = 0;
  int p = StartPos < 1 ? 1 : StartPos;
  // Room ahead of need when the text grows: the estimate of the whole run, not one
  // reallocation per replacement.
  int grow = ReplaceStr.Length() - findLen;
  if (grow > 0) {
    // The number of matches that could fit times the growth of each: 100 characters left, 2 sought
    // and 5 put in give 50 * 3 = 150. Above 65535 room for a few replacements is taken instead.
    // This affects only reallocation, not the result.
    long long estimate = static_cast<long long>(InStr.Length() - p + 1) / findLen * grow;
    if (estimate > 65535) estimate = grow >= 65536 ? 2LL * grow : 10LL * grow;
    text.reserve(text.size() + static_cast<size_t>(estimate));
  }
  // The size is read anew on each pass, because each replacement may have changed it.
  while (p + findLen - 1 <= static_cast<int>(text.size())) {
    const int len = static_cast<int>(text.size());
    bool match = MatchAt(FindStr.view(), text, static_cast<size_t>(p - 1), ic);
    if (match && whole) {
      // The beginning and end of the text count as delimiters. Testing them first also keeps the
      // two index accesses within the text.
      bool startOk = p == 1 || Delims.Has(text[p - 2]);
      bool endOk = p + findLen - 1 == len || Delims.Has(text[p + findLen - 1]);
      match = startOk && endOk;
    }
    if (!match) {
      ++p;
      continue;
    }
    int spanStart = p, spanLen = findLen;
    // The word takes one delimiter along so that none is left doubled: the following one, or at
    // the end of the text the one before. With ',' as delimiter, removing b from "a,b,c" leaves
    // "a,c" and removing c leaves "a,b". A word that is the whole text has none to take.
    if (removeDelim && findLen < len) {
      if (p + findLen - 1 < len) {
        ++spanLen;
      } else {
        --spanStart;
        ++spanLen;
      }
    }
    // CaseLike sees only the matched word, without the delimiter that may go with it. It must run
    // before the text changes, since its view points into that text.
    AnsiString replacement =
        preserve ? CaseLike(*this, ReplaceStr, std::string_view(text).substr(p - 1, findLen)) : ReplaceStr;
    text.replace(static_cast<size_t>(spanStart - 1), static_cast<size_t>(spanLen), replacement.str());
    ++count;
    if (Flags & roReplaceOnce) break;
    // Goes on behind the inserted text, so a replacement that contains FindStr is not searched
    // again; replacing "a" by "aa" would otherwise never end. Counting from spanStart matters when
    // the delimiter in front was removed.
    p = spanStart + replacement.Length();
  }
  return count;
}

// This form searches from the beginning with WordDelimChars as delimiters. Its start position is
// local, so the caller sees only the count and the changed text.
int TStringManager::PReplace(const AnsiString& FindStr, const AnsiString& ReplaceStr, AnsiString& InStr,
                             bool IgnoreCase, bool WholeWord, bool PreserveCase) const {
  int start = 1;
  TStrReplaceOptions flags = (IgnoreCase ? roIgnoreCase : 0) | (WholeWord ? roWholeWords : 0) |
                             (PreserveCase ? roPreserveCase : 0);
  return PReplace(FindStr, ReplaceStr, InStr, start, flags, WordDelimChars);
}
int TStringManager::PReplaceIC(const AnsiString& FindStr, const AnsiString& ReplaceStr, AnsiString& InStr,
                               bool WholeWord, bool PreserveCase) const {
  return PReplace(FindStr, ReplaceStr, InStr, true, WholeWord, PreserveCase);
}
// Works on a copy and leaves InStr alone. The number of replacements is dropped, so compare the
// texts or call PReplace where it matters.
AnsiString TStringManager::Replace(const AnsiString& FindStr, const AnsiString& ReplaceStr, const AnsiString& InStr,
                                   bool IgnoreCase, bool WholeWord, bool PreserveCase, const TCharSet& Delims) const {
  AnsiString r = InStr;
  int start = 1;
  TStrReplaceOptions flags = (IgnoreCase ? roIgnoreCase : 0) | (WholeWord ? roWholeWords : 0) |
                             (PreserveCase ? roPreserveCase : 0);
  PReplace(FindStr, ReplaceStr, r, start, flags, Delims);
  return r;
}
AnsiString TStringManager::ReplaceIC(const AnsiString& FindStr, const AnsiString& ReplaceStr, const AnsiString& InStr,
                                     bool WholeWord, bool PreserveCase, const TCharSet& Delims) const {
  return Replace(FindStr, ReplaceStr, InStr, true, WholeWord, PreserveCase, Delims);
}
AnsiString TStringManager::ReplaceWord(const AnsiString& FindStr, const AnsiString& ReplaceStr, const AnsiString& InStr,
                                       bool IgnoreCase, bool PreserveCase, const TCharSet& Delims) const {
  return Replace(FindStr, ReplaceStr, InStr, IgnoreCase, true, PreserveCase, Delims);
}
AnsiString TStringManager::ReplaceWordIC(const AnsiString& FindStr, const AnsiString& ReplaceStr,
                                         const AnsiString& InStr, bool PreserveCase, const TCharSet& Delims) const {
  return Replace(FindStr, ReplaceStr, InStr, true, true, PreserveCase, Delims);
}
// The caller's StartPos goes straight to PReplace, so it may come back changed, as 0 when too
// little text was left to search.
AnsiString TStringManager::ReplaceOnce(const AnsiString& FindStr, const AnsiString& ReplaceStr, const AnsiString& InStr,
                                       int& StartPos, bool IgnoreCase, bool WholeWord, bool PreserveCase,
                                       const TCharSet& Delims) const {
  AnsiString r = InStr;
  TStrReplaceOptions flags = roReplaceOnce | (IgnoreCase ? roIgnoreCase : 0) | (WholeWord ? roWholeWords : 0) |
                             (PreserveCase ? roPreserveCase : 0);
  PReplace(FindStr, ReplaceStr, r, StartPos, flags, Delims);
  return r;
}
AnsiString TStringManager::StringReplace(const AnsiString& s, const AnsiString& OldPattern,
                                         const AnsiString& NewPattern, TReplaceFlags Flags) const {
  AnsiString r = s;
  int start = 1;
  // The two flag sets have opposite defaults: without rfReplaceAll only the first match is
  // replaced, so its absence has to set roReplaceOnce.
  TStrReplaceOptions flags = ((Flags & rfReplaceAll) ? 0 : roReplaceOnce) | ((Flags & rfIgnoreCase) ? roIgnoreCase : 0);
  PReplace(OldPattern, NewPattern, r, start, flags, TCharSet());
  return r;
}
AnsiString TStringManager::ReplaceChars(const AnsiString& s, const TCharSet& OldChars, char NewChar) const {
  AnsiString r = s;
  for (char& c : r)
    if (OldChars.Has(c)) c = NewChar;
  return r;
}
AnsiString TStringManager::Replace(char OldChar, char NewChar, const AnsiString& InStr, bool IgnoreCase) const {
  AnsiString r = InStr;
  // Both sides are raised for the comparison, but NewChar goes in exactly as given.
  for (char& c : r)
    if (IgnoreCase ? Up(c) == Up(OldChar) : c == OldChar) c = NewChar;
  return r;
}
AnsiString TStringManager::ReplaceIC(char OldChar, char NewChar, const AnsiString& InStr) const {
  return Replace(OldChar, NewChar, InStr, true);
}

// ---- Deleting and inserting ------------------------------------------------------------------

AnsiString TStringManager::Del(const AnsiString& SubStr, const AnsiString& s) const {
  // Deleting is replacing by an empty text. Matches inside words count too; DelWord is the form
  // that respects word limits.
  return Replace(SubStr, AnsiString(), s, false, false, false);
}
AnsiString TStringManager::DelIC(const AnsiString& SubStr, const AnsiString& s) const {
  return Replace(SubStr, AnsiString(), s, true, false, false);
}
// Without RemoveDelim the delimiters on both sides stay, so with ',' among them, deleting b from
// "a,b,c" leaves "a,,c".
AnsiString TStringManager::DelWord(const AnsiString& SubStr, const AnsiString& s, bool RemoveDelim,
                                   const TCharSet& Delims) const {
  AnsiString r = s;
  int start = 1;
  PReplace(SubStr, AnsiString(), r, start, roWholeWords | (RemoveDelim ? roRemoveDelim : 0), Delims);
  return r;
}
AnsiString TStringManager::DelWordIC(const AnsiString& SubStr, const AnsiString& s, bool RemoveDelim,
                                     const TCharSet& Delims) const {
  AnsiString r = s;
  int start = 1;
  PReplace(SubStr, AnsiString(), r, start, roIgnoreCase | roWholeWords | (RemoveDelim ? roRemoveDelim : 0), Delims);
  return r;
}
AnsiString TStringManager::DelIfFirst(const AnsiString& SubStr, const AnsiString& s, bool IgnoreCase) const {
  AnsiString r = s;
  PDelIfFirst(SubStr, r, IgnoreCase);
  return r;
}
// Returns whether something was removed. An empty SubStr is turned away first, so true always
// means that s became shorter.
bool TStringManager::PDelIfFirst(const AnsiString& SubStr, AnsiString& s, bool IgnoreCase) const {
  if (SubStr.empty() || !IsFirst(SubStr, s, IgnoreCase)) return false;
  s.str().erase(0, SubStr.size());
  return true;
}
AnsiString TStringManager::DelIfFirst(const TCharSet& IfInSet, const AnsiString& s) const {
  AnsiString r = s;
  PDelIfFirst(IfInSet, r);
  return r;
}
bool TStringManager::PDelIfFirst(const TCharSet& IfInSet, AnsiString& s) const {
  if (s.empty() || !IfInSet.Has(s[0])) return false;
  s.str().erase(0, 1);
  return true;
}
AnsiString TStringManager::DelIfLast(const AnsiString& SubStr, const AnsiString& s, bool IgnoreCase) const {
  AnsiString r = s;
  PDelIfLast(SubStr, r, IgnoreCase);
  return r;
}
bool TStringManager::PDelIfLast(const AnsiString& SubStr, AnsiString& s, bool IgnoreCase) const {
  if (SubStr.empty() || !IsLast(SubStr, s, IgnoreCase)) return false;
  // The subtraction is unsigned and relies on IsLast having confirmed that s ends in SubStr, and
  // so is at least as long.
  s.resize(s.size() - SubStr.size());
  return true;
}
AnsiString TStringManager::DelIfLast(const TCharSet& IfInSet, const AnsiString& s) const {
  AnsiString r = s;
  PDelIfLast(IfInSet, r);
  return r;
}
bool TStringManager::PDelIfLast(const TCharSet& IfInSet, AnsiString& s) const {
  if (s.empty() || !IfInSet.Has(s[s.size() - 1])) return false;
  s.resize(s.size() - 1);
  return true;
}
AnsiString TStringManager::DelEnd(const AnsiString& s, int Count) const {
  AnsiString r = s;
  DelEndP(r, Count);
  return r;
}
// A Count of 0 or less does nothing, and one that reaches the length empties the text. Checking
// this before subtracting keeps the unsigned size from wrapping.
void TStringManager::DelEndP(AnsiString& s, int Count) const {
  if (Count <= 0) return;
  s.resize(Count >= s.Length() ? 0 : s.size() - static_cast<size_t>(Count));
}
AnsiString TStringManager::Cut(AnsiString& s, int Index, int Count) const {
  AnsiString piece = Copy(s, Index, Count);
  // Exactly as many characters are erased as Copy returned, so a Count beyond the end needs no
  // handling of its own. An Index below 1 erases from the beginning.
  if (!piece.empty()) s.str().erase(static_cast<size_t>(std::max(Index, 1) - 1), piece.size());
  return piece;
}
// The text goes in before the character at Index, so "x" at 2 in "abc" gives "axbc". Positions
// outside the text are not errors: below 1 it goes in front, beyond the length it is appended.
AnsiString TStringManager::Ins(const AnsiString& SubStr, const AnsiString& s, int Index) const {
  if (Index < 1) return SubStr + s;
  if (Index > s.Length()) return s + SubStr;
  AnsiString r = s;
  r.str().insert(static_cast<size_t>(Index - 1), SubStr.str());
  return r;
}
// An Index outside the text returns it unchanged; the text is never lengthened.
AnsiString TStringManager::SetAt(const AnsiString& s, char c, int Index) const {
  AnsiString r = s;
  if (Index >= 1 && Index <= r.Length()) r[Index - 1] = c;
  return r;
}
AnsiString TStringManager::EnsureFirst(const AnsiString& SubStr, const AnsiString& s) const {
  return IsFirst(SubStr, s) ? s : SubStr + s;
}
AnsiString TStringManager::EnsureLast(const AnsiString& SubStr, const AnsiString& s) const {
  return IsLast(SubStr, s) ? s : s + SubStr;
}
// The two switches choose among four rules: strip members from both ends independently, strip
// matching pairs of one character, strip at most one member from each end, or strip a single
// matching pair.
AnsiString TStringManager::DelEnclosed(const TCharSet& IfInSet, const AnsiString& s, bool Repeatedly,
                                       bool CanRemoveOnlyOne) const {
  if (s.empty()) return s;
  std::string_view v = s.view();
  if (Repeatedly && CanRemoveOnlyOne) {
    while (!v.empty() && IfInSet.Has(v.front())) v.remove_prefix(1);
    while (!v.empty() && IfInSet.Has(v.back())) v.remove_suffix(1);
  } else if (Repeatedly) {
    // The first character alone fixes what is removed. With both kinds of quote in the set, a text
    // in single quotes around double ones loses only the single ones. At least two characters are
    // needed, so one is never counted as both ends.
    char c = v.front();
    if (IfInSet.Has(c))
      while (v.size() >= 2 && v.front() == c && v.back() == c) v = v.substr(1, v.size() - 2);
  } else if (CanRemoveOnlyOne) {
    bool longer = v.size() > 1;
    if (IfInSet.Has(v.front())) v.remove_prefix(1);
    if (longer && !v.empty() && IfInSet.Has(v.back())) v.remove_suffix(1);
  } else if (v.size() > 1 && IfInSet.Has(v.front()) && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return AnsiString(v);
}
// With CanAddOne a text that has c at one end gets just the other: (a with c as | is treated as
// unenclosed, but |a becomes |a|. Without it both ends are added, giving ||a|. An empty text
// always becomes two c.
AnsiString TStringManager::EnsureEnclosed(char c, const AnsiString& s, bool CanAddOne) const {
  if (s.size() > 1 && s[0] == c && s[s.size() - 1] == c) return s;
  if (CanAddOne && !s.empty()) {
    if (s[0] == c) return s + c;
    if (s[s.size() - 1] == c) return c + s;
  }
  return c + s + c;
}

// ---- Quoting, paths, order, choice -------------------------------------------------------------

AnsiString TStringManager::Quote(const AnsiString& s, char aQuoteChar) const {
  // Quote characters inside are doubled, which lets UnQuote tell them from the enclosing ones:
  // it's in single quotes becomes 'it''s'.
  AnsiString r(1, aQuoteChar);
  for (char c : s) {
    r += c;
    if (c == aQuoteChar) r += c;
  }
  return r + aQuoteChar;
}
AnsiString TStringManager::QuoteIfUnQuoted(const AnsiString& s, char aQuoteChar) const {
  // Quotes only what is not already enclosed in the quote character.
  if (s.size() > 1 && s[0] == aQuoteChar && s[s.size() - 1] == aQuoteChar) return s;
  return Quote(s, aQuoteChar);
}
AnsiString TStringManager::UnQuote(const AnsiString& s, char aQuoteChar) const {
  if (s.empty()) return s;
  if (s[0] != aQuoteChar && s[s.size() - 1] != aQuoteChar) return s;
  // A lone quote character gives an empty view; without the size test the subtraction would wrap.
  std::string_view inner = s.size() >= 2 ? s.view().substr(1, s.size() - 2) : std::string_view();
  AnsiString r;
  for (size_t i = 0; i < inner.size(); ++i) {
    // A quote character is skipped and the one after it taken as it is, so a doubled quote comes
    // out single.
    if (inner[i] == aQuoteChar) {
      if (++i < inner.size()) r += inner[i];
      continue;
    }
    r += inner[i];
  }
  return r;
}
// An empty path stays empty instead of turning into a lone backslash, which would name the root.
AnsiString TStringManager::SlashAdd(const AnsiString& s) const {
  return (s.empty() || s[s.size() - 1] == '\\') ? s : s + '\\';
}
AnsiString TStringManager::SlashDel(const AnsiString& s) const {
  return (!s.empty() && s[s.size() - 1] == '\\') ? AnsiString(s.view().substr(0, s.size() - 1)) : s;
}
AnsiString TStringManager::Rev(const AnsiString& s) const { return AnsiString(std::string(s.str().rbegin(), s.str().rend())); }
// Repeated characters are kept, unlike in GetSingleSorted.
AnsiString TStringManager::Sort(const AnsiString& s) const {
  std::string r = s.str();
  std::sort(r.begin(), r.end(), [](char a, char b) { return B(a) < B(b); });
  return AnsiString(r);
}
// This is an ordinary call, so both texts are evaluated whatever the condition; it cannot guard an
// expression that is valid in one case only.
AnsiString TStringManager::IIF(bool Condition, const AnsiString& sTrue, const AnsiString& sFalse) const {
  return Condition ? sTrue : sFalse;
}
TCharSet TStringManager::IIF(bool Condition, const TCharSet& csTrue, const TCharSet& csFalse) const {
  return Condition ? csTrue : csFalse;
}

// ---- Tokens and word case ---------------------------------------------------------------------

AnsiString TStringManager::Parse(const AnsiString& DelimStr, AnsiString& s, bool IgnoreDelimAtStart) const {
  // Cuts the first token off s and returns it, dropping the delimiter behind it: "a;b" returns "a"
  // and leaves "b". Calling it again until s is empty walks through all tokens.
  int p = Pos(DelimStr, s, 1);
  // With IgnoreDelimAtStart delimiters in front are eaten one after the other; otherwise each of
  // them yields an empty token.
  while (p == 1 && IgnoreDelimAtStart) {
    s = RightAt(s, DelimStr.Length() + 1);
    p = Pos(DelimStr, s, 1);
  }
  // Without a delimiter the whole rest is the token. Clearing s is what ends a caller's loop.
  if (p == 0) {
    AnsiString token = s;
    s.clear();
    return token;
  }
  AnsiString token = LeftAt(s, p - 1);
  s = RightAt(s, p + DelimStr.Length());
  return token;
}
// Any single member of the set delimits, so the step over the delimiter is one character and not
// the length of a text.
AnsiString TStringManager::Parse(const TCharSet& aSet, AnsiString& s, bool IgnoreDelimAtStart) const {
  int p = Pos(aSet, s, 1);
  while (p == 1 && IgnoreDelimAtStart) {
    s = RightAt(s, 2);
    p = Pos(aSet, s, 1);
  }
  if (p == 0) {
    AnsiString token = s;
    s.clear();
    return token;
  }
  AnsiString token = LeftAt(s, p - 1);
  s = RightAt(s, p + 1);
  return token;
}
void TStringManager::Parse(const AnsiString& DelimStr, const AnsiString& s, TAnsiStringList* aList, bool MopAlso,
                           bool IgnoreDelimAtStart) const {
  if (aList == nullptr) RaiseError("aList=nil", "Parse");
  AnsiString rest = s;
  // Stops as soon as nothing is left, so a closing delimiter adds no empty token: "a;b;" gives
  // two. For "a;;b" the empty one in the middle is listed only without IgnoreDelimAtStart. Tokens
  // are appended; what the list held stays.
  while (!rest.empty()) {
    AnsiString token = Parse(DelimStr, rest, IgnoreDelimAtStart);
    if (IgnoreDelimAtStart && token.empty() && rest.empty()) break;  // only delimiters were left
    aList->push_back(MopAlso ? Mop(token) : token);
  }
}

AnsiString TStringManager::WordCase(const AnsiString& s, const TCharSet& UpCaseDelims, const TCharSet& WordDelims,
                                    const TAskUpCaseWord& AskUpCaseWordFunc) const {
  // Everything is lowered first, so capitals in the input are lost unless one of the rules below
  // sets them again.
  AnsiString r = LoCase(s);
  const size_t n = r.size();
  auto up = [&](char c) { return UpCaseDelims.Has(c); };
  auto word = [&](char c) { return WordDelims.Has(c); };
  size_t i = 0;
  while (i < n) {
    while (i < n && (up(r[i]) || word(r[i]))) ++i;
    if (i >= n) break;
    // The first word of the text and after each UpCaseDelims character is always capitalised,
    // without asking the function.
    r[i] = Up(r[i]);
    ++i;
    // With no function to ask, later words stay lower, so the scan can go straight to the next
    // UpCaseDelims character.
    if (!AskUpCaseWordFunc) {
      while (i < n && !up(r[i])) ++i;
      continue;
    }
    while (true) {
      while (i < n && !up(r[i]) && !word(r[i])) ++i;
      if (i >= n || up(r[i])) break;
      while (i < n && word(r[i]) && !up(r[i])) ++i;
      if (i >= n || up(r[i])) break;
      size_t start = i;
      while (i < n && !word(r[i]) && !up(r[i])) ++i;
      // The function gets the word already lowered, and only its first letter is raised. With the
      // basic function "the cat. on monday" becomes "The cat. On Monday" through ProperCase.
      if (AskUpCaseWordFunc(AnsiString(r.view().substr(start, i - start)))) r[start] = Up(r[start]);
    }
  }
  return r;
}
AnsiString TStringManager::ProperCase(const AnsiString& s, const TAskUpCaseWord& AskUpCaseWordFunc,
                                      bool UseBasicFuncIfNil) const {
  TAskUpCaseWord ask = AskUpCaseWordFunc;
  // Without a function and without this fallback, WordCase capitalises only the first word after
  // each full stop.
  if (!ask && UseBasicFuncIfNil) ask = &TStringManager::DefaultAskUpCaseWord;
  return WordCase(s, TCharSet::Of("."), TCharSet::Of(" ,;"), ask);
}
// The comparison is exact, and WordCase passes lowered words, so entries added here must be in
// lower case to be found.
bool TStringManager::DefaultAskUpCaseWord(const AnsiString& word) {
  static const char* const words[] = {"i",        "c",       "pascal",   "basic",  "monday", "tuesday",
                                      "wednesday", "thursday", "friday", "saturday", "sunday"};
  for (const char* w : words)
    if (word.view() == w) return true;
  return false;
}

// ---- Line lists ------------------------------------------------------------------------------

int TStringManager::Trim(TStringList* aList, bool RemoveEmptyLines) const {
  if (!aList) return 0;
  // Goes backwards so that an erased line does not shift the ones still to be visited. Testing
  // before decrementing lets the unsigned index end at 0 without wrapping, also for an empty list.
  // The result is the number of lines left.
  for (size_t k = aList->size(); k-- > 0;) {
    AnsiString t = Trim(ToAnsi((*aList)[k]));
    if (RemoveEmptyLines && t.empty()) aList->erase(aList->begin() + static_cast<long>(k));
    else (*aList)[k] = FromAnsi(t);
  }
  return static_cast<int>(aList->size());
}
int TStringManager::Mop(TStringList* aList, bool RemoveEmptyLines) const {
  if (!aList) return 0;
  // Same backward walk as in Trim for lists, but runs of blanks inside each line shrink as well.
  for (size_t k = aList->size(); k-- > 0;) {
    AnsiString t = Mop(ToAnsi((*aList)[k]));
    if (RemoveEmptyLines && t.empty()) aList->erase(aList->begin() + static_cast<long>(k));
    else (*aList)[k] = FromAnsi(t);
  }
  return static_cast<int>(aList->size());
}
int TStringManager::DelEmptyLines(TStringList* aList) const {
  if (!aList) return 0;
  std::erase_if(*aList, [&](const std::string& line) { return IsEmpty(ToAnsi(line)); });
  return static_cast<int>(aList->size());
}
int TStringManager::DelExtraLines(TStringList* aList) const {
  if (!aList) return 0;
  auto empty = [&](size_t k) { return IsEmpty(ToAnsi((*aList)[k])); };
  for (size_t k = aList->size(); k-- > 0;) {
    // An empty line goes when it is the last or when the line after it is empty too. Going
    // backwards, this removes the empty lines at the end and leaves one of each run further up.
    if (empty(k) && (k + 1 == aList->size() || empty(k + 1))) aList->erase(aList->begin() + static_cast<long>(k));
  }
  // After the loop at most one empty line can stand at the beginning, so one removal is enough.
  // The lines "", a, "", "", b, "" end as a, "", b.
  if (!aList->empty() && empty(0)) aList->erase(aList->begin());
  return static_cast<int>(aList->size());
}
TAnsiStringList TStringManager::ToSL(const AnsiString& s) const {
  TAnsiStringList lines;
  size_t start = 0;
  const std::string& t = s.str();
  // A break at the very end opens no further line, so "a" followed by a break gives one line and
  // an empty text none. Breaks in a row do give empty lines between them.
  while (start < t.size()) {
    size_t br = t.find_first_of("\r\n", start);
    if (br == std::string::npos) {
      lines.emplace_back(std::string_view(t).substr(start));
      break;
    }
    lines.emplace_back(std::string_view(t).substr(start, br - start));
    // A carriage return directly followed by a line feed is one break; either of them alone is one
    // too. The length test keeps the look ahead within the text.
    start = br + ((t[br] == '\r' && br + 1 < t.size() && t[br + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

}  // namespace foundation
