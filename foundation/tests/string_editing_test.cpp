/*
 * Checks the string manager's editing routines: trimming, replacing, inserting, quoting, splitting
 * and cleaning lists of lines. Some calls return a new text, while others change the variable
 * passed to them, so those tests check both the result and the variable afterwards. Positions
 * count from 1.
 */
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/string_manager.h"
#include "foundation/tests/test_util.h"

namespace foundation {
namespace string_editing_test {

using test_util::A;
using test_util::sm;

TEST(Trimming, MopStripPurge) {
  EXPECT_EQ(sm.Mop(A("  one\t\r\ntwo  ")), A("one two"));
  AnsiString s = A(" a  b ");
  sm.PMop(s, true);
  EXPECT_EQ(s, A("A B"));
  EXPECT_EQ(sm.Strip(A("--a--b-c--"), '-'), A("a-b-c"));
  EXPECT_EQ(sm.Trim(A("\x01 x \x1F")), A("x"));
  EXPECT_EQ(sm.TrimLen(A("  ab ")), 2);
  // The explicit length of 8 keeps the two zero characters; built from a plain C string, the text
  // would end before them.
  AnsiString withZero(std::string("text  \0\0", 8));
  TCharSet filler = TCharSet::Of(" ") | TCharSet::Range(0, 0);
  EXPECT_EQ(sm.PurgeWhileRev(withZero, filler), A("text"));
  EXPECT_EQ(sm.PurgeWhileRev(AnsiString(std::string(" \0 ", 3)), filler), AnsiString());
  EXPECT_EQ(sm.PurgeWhileOuter(A("xxaxx"), TCharSet::Of("x")), A("a"));
  EXPECT_EQ(sm.PurgeType(A("Zone-1, (Main)\t"), cfPunct | cfDelim | cfControl), A("Zone1Main"));
  EXPECT_EQ(sm.ReplaceChars(A("aBc"), TCharSet::Range('a', 'z'), 'A'), A("ABA"));
  EXPECT_EQ(sm.GetDigit(A("a1b2")), A("12"));
  // Runs of a and c shrink to one character, the b run is spared by the first set, and the dashes
  // of the second set go entirely.
  EXPECT_EQ(sm.StripDouble(A("aabbcc--"), TCharSet::Of("b"), TCharSet::Of("-")), A("abbc"));
}

TEST(ReplaceEngine, CountsPositionsAndGrowth) {
  AnsiString text;
  for (int k = 0; k < 1000; ++k) text += A("ab ");
  AnsiString copy = text;
  EXPECT_EQ(sm.PReplace(A("ab"), A("abcd"), copy), 1000);
  EXPECT_EQ(copy.Length(), 1000 * 5);
  EXPECT_EQ(copy.view().substr(0, 10), "abcd abcd ");

  // Matches do not overlap and replaced text is not searched again: six a's hold three pairs, and
  // the "aaa" left behind is not reduced further.
  AnsiString three = A("xaaaaaay");
  EXPECT_EQ(sm.PReplace(A("aa"), A("a"), three), 3);
  EXPECT_EQ(three, A("xaaay"));
  AnsiString once = A("xaaaaaay");
  int start = 1;
  EXPECT_EQ(sm.PReplace(A("aa"), A("a"), once, start, roReplaceOnce, WordDelimChars), 1);
  EXPECT_EQ(once, A("xaaaaay"));
  // The start is passed by reference. Position 7 lies beyond the three characters, so nothing is
  // replaced and the call sets it to 0.
  start = 7;
  AnsiString tooFar = A("abc");
  EXPECT_EQ(sm.PReplace(A("bc"), A("x"), tooFar, start, 0, WordDelimChars), 0);
  EXPECT_EQ(start, 0);
}

TEST(ReplaceEngine, WordsCaseAndDelimiters) {
  EXPECT_EQ(sm.ReplaceWord(A("is"), A("IS"), A("this is it")), A("this IS it"));
  // The flag also takes out one neighbouring blank, even when the word is the last one; without it
  // both blanks stay.
  EXPECT_EQ(sm.DelWord(A("b"), A("a b c"), true), A("a c"));
  EXPECT_EQ(sm.DelWord(A("c"), A("a b c"), true), A("a b"));
  EXPECT_EQ(sm.DelWord(A("b"), A("a b c"), false), A("a  c"));
  // The replacement follows the case of each match: all capitals, first capital, or lower case,
  // which is also what "zONE" gets.
  EXPECT_EQ(sm.Replace(A("zone"), A("area"), A("ZONE Zone zone zONE"), true, false, true),
            A("AREA Area area area"));
  EXPECT_EQ(sm.Replace(A("x"), A("yy"), A("X x"), true, false, true), A("Yy yy"));
  EXPECT_EQ(sm.StringReplace(A("a.a.a"), A("."), A("-"), 0), A("a-a.a"));
  EXPECT_EQ(sm.StringReplace(A("a.A.a"), A("a"), A("b"), rfReplaceAll | rfIgnoreCase), A("b.b.b"));
  EXPECT_EQ(sm.Del(A("ab"), A("xabyab")), A("xy"));
  EXPECT_EQ(sm.Replace('a', 'x', A("aAa"), true), A("xxx"));
}

TEST(Editing, InsertEncloseQuote) {
  EXPECT_EQ(sm.Ins(A("X"), A("abc"), 2), A("aXbc"));
  EXPECT_EQ(sm.Ins(A("X"), A("abc"), 9), A("abcX"));
  EXPECT_EQ(sm.Ins(A("X"), A("abc"), 0), A("Xabc"));
  AnsiString s = A("abcdef");
  EXPECT_EQ(sm.Cut(s, 2, 3), A("bcd"));
  EXPECT_EQ(s, A("aef"));
  EXPECT_EQ(sm.DelEnd(A("abc"), 5), AnsiString());
  EXPECT_EQ(sm.EnsureEnclosed('"', AnsiString(), false), A("\"\""));
  EXPECT_EQ(sm.EnsureEnclosed('"', A("\"a"), true), A("\"a\""));
  EXPECT_EQ(sm.EnsureEnclosed('"', A("\"a\""), false), A("\"a\""));
  TCharSet quotes = TCharSet::Of("'\"");
  EXPECT_EQ(sm.DelEnclosed(quotes, A("''a''"), true, false), A("a"));
  EXPECT_EQ(sm.DelEnclosed(quotes, A("'a\""), false, false), A("'a\""));
  EXPECT_EQ(sm.DelEnclosed(quotes, A("'a\""), false, true), A("a"));
  // The two ends may hold different quotes and different numbers of them: two lead here and one
  // trails.
  EXPECT_EQ(sm.DelEnclosed(quotes, A("\"'a'"), true, true), A("a"));
  EXPECT_EQ(sm.Quote(A("it's"), '\''), A("'it''s'"));
  EXPECT_EQ(sm.UnQuote(A("'it''s'"), '\''), A("it's"));
  EXPECT_EQ(sm.UnQuote(A("plain"), '\''), A("plain"));
  EXPECT_EQ(sm.QuoteIfUnQuoted(A("\"x\"")), A("\"x\""));
  EXPECT_EQ(sm.QuoteIfUnQuoted(A("x")), A("\"x\""));
  // The assignment yields s itself, so the call edits s and the next line sees the result.
  EXPECT_TRUE(sm.PDelIfFirst(A("AB"), s = A("abc"), true));
  EXPECT_EQ(s, A("c"));
  EXPECT_EQ(sm.SlashAdd(A("dir")), A("dir\\"));
  EXPECT_EQ(sm.Sort(A("cba")), A("abc"));
  EXPECT_EQ(sm.Rev(A("abc")), A("cba"));
}

TEST(Tokens, ParseAndWordCase) {
  AnsiString rest = A("a,,b");
  EXPECT_EQ(sm.Parse(A(","), rest), A("a"));
  EXPECT_EQ(rest, A(",b"));
  TAnsiStringList tokens;
  // An empty token between two delimiters is kept, but the delimiter at the end adds none. The
  // last flag in the call further down drops the empty ones.
  sm.Parse(A(","), A("a,,b,"), &tokens);
  EXPECT_EQ(tokens, (TAnsiStringList{A("a"), A(""), A("b")}));
  tokens.clear();
  sm.Parse(A(","), A(",a,,b"), &tokens, false, true);
  EXPECT_EQ(tokens, (TAnsiStringList{A("a"), A("b")}));
  EXPECT_THROW(sm.Parse(A(","), A("a"), nullptr), Exception);
  EXPECT_EQ(sm.ProperCase(A("hello world. see you on monday, i think"), nullptr, false),
            A("Hello world. See you on monday, i think"));
  EXPECT_EQ(sm.ProperCase(A("hello world. see you on monday, i think")),
            A("Hello world. See you on Monday, I think"));
}

TEST(LineLists, CleaningKeepsUtf8) {
  TStringList lines = {"x", "", " ", "y", "", "", ""};
  // The result is the number of lines left, 3, not the four empty ones taken out. A line holding a
  // blank is not empty here.
  EXPECT_EQ(sm.DelExtraLines(&lines), 3);
  EXPECT_EQ(lines, (TStringList{"x", " ", "y"}));
  TStringList accented = {"  caf\xC3\xA9  ", "   "};
  EXPECT_EQ(sm.Trim(&accented, true), 1);
  EXPECT_EQ(accented[0], "caf\xC3\xA9");
  EXPECT_EQ(sm.DelExtraLines(nullptr), 0);
  EXPECT_EQ(sm.ToSL(A("a\r\nb\nc\r")), (TAnsiStringList{A("a"), A("b"), A("c")}));
}

}  // namespace string_editing_test
}  // namespace foundation
