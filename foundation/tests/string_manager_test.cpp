/*
 * Checks the string manager's character tables, searches, extraction, word handling, comparisons,
 * padding and error texts. Positions in a text count from 1 and a search that fails usually gives
 * 0, whereas list indexes count from 0 and fail with -1. Many tests pair a hit with a miss,
 * because routines with similar names differ in what they return when the delimiter is absent.
 */
#include "foundation/string_manager.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/tests/test_util.h"

namespace foundation {
namespace string_manager_test {

using test_util::A;
using test_util::sm;

TEST(CharTables, FollowWindows1252) {
  // e acute, y diaeresis, and the a-z letters map through the code page.
  EXPECT_EQ(sm.UpCase('\xE9'), '\xC9');
  EXPECT_EQ(sm.LoCase('\xC9'), '\xE9');
  EXPECT_EQ(sm.UpCase('\xFF'), '\x9F');  // y diaeresis has its capital at 0x9F in 1252
  EXPECT_EQ(sm.UpCase('\xDF'), '\xDF');  // sharp s has no single capital
  // AZUpCase changes only a to z, so the accented letter stays, unlike with UpCase above.
  EXPECT_EQ(sm.AZUpCase(A("a\xE9z")), A("A\xE9Z"));
  EXPECT_TRUE(sm.IsUp('\xC9'));
  EXPECT_TRUE(sm.IsLo('\xE9'));
  EXPECT_FALSE(sm.IsType('\xE9', cfAZLower));
  EXPECT_TRUE(sm.IsType('!', cfPunct));
  EXPECT_TRUE(sm.IsType('\x7F', cfNone) == false);
  // cfDelim: 1-47, 58-64, 91-95, 123-126; not 0, 96, 127.
  EXPECT_FALSE(sm.IsType('\0', cfDelim));
  EXPECT_FALSE(sm.IsType('`', cfDelim));
  EXPECT_FALSE(sm.IsType('\x7F', cfDelim));
  EXPECT_TRUE(sm.IsType('~', cfDelim));
  EXPECT_EQ(sm.Str(cfInt), A("+-0123456789"));
  EXPECT_EQ(sm.Str(cfNumeric), A("+,-.0123456789"));
  // The terms are the sizes of the four ranges listed above, 63 characters in all.
  EXPECT_EQ(WordDelimChars.Count(), 47 + 7 + 5 + 4);
}

TEST(CharClasses, HasOnlyAndCount) {
  EXPECT_FALSE(sm.HasType(AnsiString(), cfDigit));
  EXPECT_FALSE(sm.OnlyDigit(AnsiString()));
  EXPECT_TRUE(sm.OnlyDigit(A("0123")));
  EXPECT_FALSE(sm.OnlyDigit(A("01a")));
  EXPECT_TRUE(sm.HasAlpha(A("12\xE9")));
  EXPECT_EQ(sm.CountChars(A("a,b;c"), TCharSet::Of(",;")), 2);
  EXPECT_TRUE(sm.HasCharIC('A', A("xya")));
  EXPECT_FALSE(sm.HasChar('A', A("xya")));
}

TEST(Search, ForwardAndBackward) {
  // One start serves both directions. Forward it is the earliest place a match may begin, backward
  // the latest: from 3 in "abxab" the forward search finds 4 and the backward one 1.
  struct Case {
    const char* sub;
    const char* s;
    int start;
    int pos;
    int rev;
  } cases[] = {
      {"ab", "abxab", -1, 1, 4},  // PosRev from -1 searches the whole text
      {"ab", "abxab", 3, 4, 1},
      {"ab", "abxab", 4, 4, 4},
      {"ab", "abxab", 0, 1, 4},
      {"ab", "abxab", 9, 0, 4},  // a StartPos beyond the text: Pos 0, PosRev from the last start
      {"", "abc", 1, 0, 0},
      {"abcd", "abc", 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sub) + " in " + c.s);
    EXPECT_EQ(sm.Pos(A(c.sub), A(c.s), c.start), c.pos);
    EXPECT_EQ(sm.PosRev(A(c.sub), A(c.s), c.start), c.rev);
  }
  EXPECT_EQ(sm.Pos('b', A("abab"), 3), 4);
  EXPECT_EQ(sm.Pos(A("b"), A("abab"), false, 3), 4);
  EXPECT_EQ(sm.PosIC(A("AB"), A("xxab")), 3);
  EXPECT_EQ(sm.PosRevIC('A', A("abab")), 3);
  EXPECT_EQ(sm.Pos(TCharSet::Of("xy"), A("abyx"), 1), 3);
  EXPECT_EQ(sm.PosRev(TCharSet::Of("xy"), A("abyx")), 4);
  // The semicolon at 2 comes before the equals sign at 4, so the search gives up with 0.
  EXPECT_EQ(sm.PosBefore(TCharSet::Of("="), A("a;b=c"), TCharSet::Of(";")), 0);
  EXPECT_EQ(sm.PosBefore(TCharSet::Of("="), A("ab=c;"), TCharSet::Of(";")), 3);
  // A miss gives the length plus one, 3 + 1 = 4, instead of 0.
  EXPECT_EQ(sm.FindChar(A("abc"), TCharSet::Of("z")), 4);
  EXPECT_EQ(sm.FindNotChar(A("aab"), TCharSet::Of("a")), 3);
}

TEST(Search, WholeWords) {
  TCharSet delims = TCharSet::Of(" ,");
  EXPECT_EQ(sm.WordPos(A("cat"), A("concat cat"), delims), 8);
  EXPECT_EQ(sm.WordPos(A("cat"), A("cats"), delims), 0);
  EXPECT_EQ(sm.WordPosIC(A("CAT"), A("a,cat"), delims), 3);
  EXPECT_TRUE(sm.HasWord(A("b"), A("a b c"), delims));
  EXPECT_FALSE(sm.HasWord(A("b"), A("abc"), delims));
}

TEST(Search, BracketedSpans) {
  int start = 1, end = 0;
  //                   123456789012
  AnsiString text = A("x(a(b)c)y");
  // The result and both references describe the inside of the pair, without the brackets. Nesting
  // is counted: the bracket at 6 closes the inner pair, so the span runs from 3 to 7.
  EXPECT_EQ(sm.PosBetween(A("("), A(")"), text, start, end), 3);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 7);
  EXPECT_EQ(sm.Between('(', ')', text), A("a(b)c"));
  // The earlier call wrote 3 into start, so it has to be set again before each search.
  start = 1;
  EXPECT_EQ(sm.PosBetween(A("("), A(")"), A(")x(y)"), start, end), -1);
  EXPECT_EQ(end, -1);
  start = 0;
  EXPECT_EQ(sm.PosBetweenRev('(', ')', text, start, end), 3);
  EXPECT_EQ(end, 7);
  start = 1;
  EXPECT_EQ(sm.PosBetween('\0', ')', text, start, end), -1);
  // An empty closing delimiter means that the opening one also closes.
  EXPECT_EQ(sm.Between(A("|"), AnsiString(), A("a|bc|d")), A("bc"));
}

TEST(Extraction, Table) {
  EXPECT_EQ(sm.After(A("="), A("Key=Value")), A("Value"));
  // When the delimiter is missing, After gives an empty text, while AfterOrAll and Before give the
  // whole text.
  EXPECT_EQ(sm.After(A(":"), A("Key=Value")), AnsiString());
  EXPECT_EQ(sm.AfterOrAll(A(":"), A("Key=Value")), A("Key=Value"));
  EXPECT_EQ(sm.Before(A(":"), A("Key=Value")), A("Key=Value"));
  EXPECT_EQ(sm.Before(A("="), A("Key=Value")), A("Key"));
  // Matches are counted without overlap: the second "aa" ends at the last character and leaves
  // nothing. Overlapping matches would leave "a".
  EXPECT_EQ(sm.AfterNth(A("aa"), A("aaaa"), 2), AnsiString());
  EXPECT_EQ(sm.AfterNth(A("."), A("a.b.c"), 2), A("c"));
  EXPECT_EQ(sm.BeforeNth(A("."), A("a.b.c"), 2), A("a.b"));
  EXPECT_EQ(sm.BeforeNth(A("."), A("a.b.c"), 5), A("a.b.c"));
  EXPECT_EQ(sm.AfterRev(A("."), A("a.b.c")), A("c"));
  EXPECT_EQ(sm.BeforeRev(A("."), A("a.b.c")), A("a.b"));
  EXPECT_EQ(sm.After(TCharSet::Of(":="), A("a=b:c")), A("b:c"));
  EXPECT_EQ(sm.BeforeRev(TCharSet::Of(":="), A("a=b:c")), A("a=b"));
  EXPECT_EQ(sm.Mid(A("<"), A(">"), A("x<abc>y")), A("abc"));
  // Without a closing delimiter the rest of the text is taken; without an opening one, as in
  // "none" below, the result is empty.
  EXPECT_EQ(sm.Mid(A("<"), A(">"), A("x<abc")), A("abc"));
  EXPECT_EQ(sm.Mid(A("|"), AnsiString(), A("a|b|c|d")), A("b"));
  EXPECT_EQ(sm.MidRev(A("|"), AnsiString(), A("a|b|c|d")), A("d"));
  EXPECT_EQ(sm.Mid(A("["), A("]"), A("none")), AnsiString());
  EXPECT_EQ(sm.First(A("abc"), 2), A("ab"));
  EXPECT_EQ(sm.Last(A("abc"), 2), A("bc"));
  EXPECT_EQ(sm.Last(A("abc"), 0), AnsiString());
  EXPECT_EQ(sm.Copy(A("abcdef"), 3, 100), A("cdef"));
  EXPECT_EQ(sm.CopyPos(A("abcdef"), 2, 4), A("bcd"));
  EXPECT_EQ(sm.LeftAt(A("abcdef"), 2), A("ab"));
  EXPECT_EQ(sm.RightAt(A("abcdef"), 5), A("ef"));
  EXPECT_EQ(sm.At(A("abc"), 0), '\0');
  EXPECT_EQ(sm.At(A("abc"), 4), '\0');
  EXPECT_EQ(sm.At(A("abc"), 3), 'c');
  EXPECT_EQ(sm.FirstChar(AnsiString()), '\0');
}

TEST(Words, CountingAndExtracting) {
  TCharSet delims = TCharSet::Of(" ,");
  EXPECT_EQ(sm.NthWord(3, A("one two"), delims), AnsiString());
  // The word routines treat a run of delimiters as one. ExtractWords below keeps the empty word
  // between two commas but adds none after a trailing comma.
  EXPECT_EQ(sm.NthWord(2, A(" one  two "), delims), A("two"));
  EXPECT_EQ(sm.LastWord(A("one two,, "), delims), A("two"));
  EXPECT_EQ(sm.FirstWord(A(",,first x"), delims), A("first"));
  EXPECT_EQ(sm.CountWords(A(" a b  c "), delims), 3);
  TAnsiStringList expected1 = {A("a"), A(""), A("b")};
  EXPECT_EQ(sm.ExtractWords(A("a,,b"), TCharSet::Of(",")), expected1);
  TAnsiStringList expected2 = {A("a"), A("b")};
  EXPECT_EQ(sm.ExtractWords(A("a,b,"), TCharSet::Of(",")), expected2);
  EXPECT_EQ(sm.CountLines(A("a\n\nb")), 3);
  EXPECT_EQ(sm.CountLines(A("a\r\nb\rc")), 3);
  EXPECT_EQ(sm.CountLines(AnsiString()), 1);
  // Counting stops at the zero character, so the second line feed is not seen and the result is 2,
  // not 3.
  EXPECT_EQ(sm.CountLines(AnsiString(std::string("a\n\0\nb", 5))), 2);
}

TEST(Comparisons, BlankAndPurgeInsensitive) {
  EXPECT_TRUE(sm.IsSame(A("  a   b "), A("a b")));
  EXPECT_FALSE(sm.IsSame(A("a b"), A("ab")));
  EXPECT_FALSE(sm.IsSame(A("a b"), A("axb")));
  EXPECT_TRUE(sm.IsSameIC(A("Hello  World"), A("hello world")));
  EXPECT_TRUE(sm.IsSameFirst(A("a"), A("abc")));
  TCharSet dash = TCharSet::Of("-");
  EXPECT_TRUE(sm.IsSame(A("a-b-"), A("ab"), dash));
  // Purging the dashes leaves nothing on either side, yet a text of dashes does not count as the
  // same as an empty one.
  EXPECT_FALSE(sm.IsSame(A("--"), AnsiString(), dash));
  EXPECT_TRUE(sm.IsSameFirst(A("a-b"), A("abc"), dash));
  EXPECT_TRUE(sm.TrimSameIC(A(" AB "), A("ab")));
  EXPECT_TRUE(sm.IsFirst(AnsiString(), A("x")));
  EXPECT_TRUE(sm.IsLastIC(A("C"), A("abc")));
  EXPECT_TRUE(sm.IsEmpty(A(" \t\r\n")));
  EXPECT_TRUE(sm.IsEmpty(AnsiString()));
  TAnsiStringList list = {A("x"), A("hello  world")};
  EXPECT_EQ(sm.FindSame(A("hello world"), list), 1);
  EXPECT_EQ(sm.FindSameIC(A("X"), list), 0);
  EXPECT_EQ(sm.FindSame(A("y"), list), -1);
  TStringList utf8 = {"caf\xC3\xA9"};
  // The list holds UTF-8 and the searched text is Windows-1252, so the two spellings of the
  // accented letter must be matched across encodings.
  EXPECT_EQ(sm.FindSame(A("caf\xE9"), utf8), 0);
}

TEST(Padding, PadPadCutCenter) {
  // Here a negative width fills on the left and a positive one on the right, the reverse of the
  // widths that Str takes for numbers.
  EXPECT_EQ(sm.Pad(A("5"), -3, '0'), A("005"));
  EXPECT_EQ(sm.Pad(A("5"), 3, '0'), A("500"));
  EXPECT_EQ(sm.Pad(A("1234"), -3, '0'), A("1234"));
  // PadCut keeps the first characters of a text that is too long, whichever the sign of the width.
  EXPECT_EQ(sm.PadCut(A("1234"), -3, '0'), A("123"));
  EXPECT_EQ(sm.PadCut(A("1234"), 3, '0'), A("123"));
  EXPECT_EQ(sm.PadLeft(A("7"), 4, '0'), A("0007"));
  EXPECT_EQ(sm.Center(A("ab"), 6, '*'), A("**ab**"));
  // Three fill characters cannot be split evenly, and the extra one goes to the left.
  EXPECT_EQ(sm.Center(A("abc"), 6, '*'), A("**abc*"));
  EXPECT_EQ(sm.RepeatChar('x', 0), AnsiString());
  EXPECT_EQ(sm.RepeatStr(A("ab"), 2), A("abab"));
}

TEST(Errors, ComposedTextsCarryEarlierMessagesAndNames) {
  try {
    sm.BaseToStr(int64_t{5}, AnsiString(), 0);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Key: \r\nNo Key\r\nFunc: BaseToStr\r\nClass: TStringManager");
  }
  // The new message goes first and the earlier text follows with its double blank reduced. "B" is
  // not added to the function names because "b" is already there, and the empty class name leaves
  // "X" in place.
  EXPECT_EQ(ComposeStrManError("Outer", "B", "", "Inner  text\r\nFunc: A, b\r\nClass: X"),
            "Outer\r\nInner text\r\nFunc: A,b\r\nClass: X");
}

}  // namespace string_manager_test
}  // namespace foundation
