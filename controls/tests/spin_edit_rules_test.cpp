#include <gtest/gtest.h>

#include "controls/edits/edit_rules.h"

namespace controls {
namespace spin_edit_rules_test {

using foundation::TFormatSettings;

TFormatSettings Comma() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  return fs;
}

TEST(SpinEditRules, ShowsValuesWithDecimalsDecorationsAndEighteenDigits) {
  const TFormatSettings dot;
  const struct {
    long double value;
    int decimals;
    TSpinDecorations decorations;
    bool decorate;
    TFormatSettings fs;
    const char* text;
  } cases[] = {
      {0, 0, {}, true, dot, "0"},
      {0, 0, {0, '-'}, true, dot, "-"},           // zero shown as the zero character
      {0, 2, {0, '-'}, false, dot, "0.00"},       // with the focus: plain
      {2.5L, 1, {'+', 0}, true, dot, "+2.5"},     // a positive value with its character
      {2.5L, 1, {'+', 0}, false, dot, "2.5"},
      {-2.5L, 1, {'+', 0}, true, dot, "-2.5"},    // negative: no character
      {-2.5L, 1, {'+', 0}, false, dot, "-2.5"},
      {0, 0, {'+', '+'}, true, dot, "+"},         // the same character for both
      {7, 0, {'+', '+'}, true, dot, "+7"},
      {2.75L, 1, {}, false, Comma(), "2,8"},      // the program's separator
      {1234.56L, 0, {}, false, dot, "1235"},
      {-0.0001L, 2, {}, false, dot, "0.00"},      // no negative zero
      {123456789012345678.0L, 0, {}, false, dot, "123456789012345678"},
      {123456789012345678.0L, 2, {}, false, dot, "123456789012345678.00"},
      {1e20L, 0, {}, false, dot, "1E20"},         // more integer digits than the precision
      {0.125L, 18, {}, false, dot, "0.125000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SpinValueText(c.value, c.decimals, c.decorations, c.decorate, c.fs), c.text);
  }
}

TEST(SpinEditRules, ReadsTextsWithinTheLimits) {
  const TFormatSettings fs;
  const TSpinLimits standard{0, 100, false};
  const TSpinLimits none{0, 0, false};
  const struct {
    const char* text;
    TSpinLimits limits;
    TSpinDecorations decorations;
    bool allowBlank;
    long double blank;
    long double value;
    const char* newText;  // nullptr: the text stays
  } cases[] = {
      {"42", standard, {}, false, 0, 42, nullptr},
      {"150", standard, {}, false, 0, 100, nullptr},     // above Max
      {"-5", standard, {}, false, 0, 0, nullptr},        // below Min
      {"150", none, {}, false, 0, 150, nullptr},         // Min = Max and no CheckRange: no limit
      {"150", {0, 0, true}, {}, false, 0, 0, nullptr},   // CheckRange bounds even then
      {"abc", {5, 10, false}, {}, false, 0, 5, nullptr}, // does not read: Min
      {"", {5, 10, false}, {}, false, 0, 5, "5"},        // empty: the text becomes Min
      {"", {-2.5L, 10, false}, {}, false, 0, -2.5L, "-2.5"},
      {"", standard, {0, '-'}, false, 0, 0, "-"},        // Min 0 with a zero character
      {"", standard, {}, true, 7, 7, nullptr},           // blank allowed
      {"-", standard, {0, '-'}, false, 0, 0, nullptr},   // the zero character
      {"+2.5", standard, {'+', 0}, false, 0, 2.5L, nullptr},
      {" 3 ", standard, {}, false, 0, 3, nullptr},
      {"1e2", standard, {}, false, 0, 100, nullptr},
      {"2.", standard, {}, false, 0, 2, nullptr},
      {".5", standard, {}, false, 0, 0.5L, nullptr},
      {"1,5", standard, {}, false, 0, 0, nullptr},       // not the separator: Min
      {"1e99999", none, {}, false, 0, 0, nullptr},       // out of range: Min
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TSpinReadSetup setup;
    setup.Limits = c.limits;
    setup.Decorations = c.decorations;
    setup.AllowBlank = c.allowBlank;
    setup.BlankValue = c.blank;
    const TSpinRead read = ReadSpinText(c.text, setup, fs);
    EXPECT_EQ(read.Value, c.value);
    if (c.newText) {
      ASSERT_TRUE(read.NewText.has_value());
      EXPECT_EQ(*read.NewText, c.newText);
    } else {
      EXPECT_FALSE(read.NewText.has_value());
    }
  }
}

// With "-" standing for zero, negative values keep their sign: only the zero character alone
// is the zero decoration, and only a leading special character is taken away.
TEST(SpinEditRules, DecorationsAreRecognisedOnlyWhereTheyAreShown) {
  const TFormatSettings fs;
  TSpinReadSetup setup;
  setup.Limits = {-100, 100, false};
  setup.Decorations = {'+', '-'};
  EXPECT_EQ(ReadSpinText("-5", setup, fs).Value, -5);
  EXPECT_EQ(ReadSpinText("-", setup, fs).Value, 0);
  EXPECT_EQ(SpinUndecoratedText("-5", 0, setup.Decorations, fs), "-5");
  EXPECT_EQ(SpinUndecoratedText("-", 1, setup.Decorations, fs), "0.0");
  EXPECT_EQ(SpinUndecoratedText("+5", 0, setup.Decorations, fs), "5");
  EXPECT_EQ(SpinUndecoratedText("5", 0, setup.Decorations, fs), "5");
}

TEST(SpinEditRules, AcceptsTheCharactersOfANumber) {
  const TFormatSettings fs;
  const TSpinCharSetup edit{true, true}, decimals{false, true}, noEdit{true, false};
  const struct {
    char ch;
    const char* text;
    int selStart, selLength;
    TSpinCharSetup setup;
    bool accepted;
  } cases[] = {
      {'5', "12", 2, 0, edit, true},
      {'a', "12", 2, 0, edit, false},
      {'\r', "12", 2, 0, edit, false},     // carriage return is refused
      {'\b', "12", 2, 0, edit, true},
      {'\x03', "12", 2, 0, edit, true},    // other control characters pass
      {'-', "12", 0, 0, edit, true},       // a sign at the first position
      {'-', "12", 1, 0, edit, false},
      {'+', "-12", 0, 0, edit, false},     // the text already holds a sign
      {'+', "-12", 0, 3, edit, true},      // unless all of it is selected
      {'.', "12", 2, 0, edit, false},      // integers only
      {'.', "12", 2, 0, decimals, true},
      {'.', "1.2", 3, 0, decimals, false}, // one separator
      {'.', "1.2", 1, 1, decimals, true},  // the one there is selected
      {',', "12", 2, 0, decimals, false},  // not the program's separator
      {'5', "12", 2, 0, noEdit, false},    // without key editing
      {'\b', "12", 2, 0, noEdit, false},
      {'\x03', "12", 2, 0, noEdit, true},
      {'\r', "12", 2, 0, noEdit, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.ch) + " in " + c.text);
    EXPECT_EQ(SpinAcceptsChar(c.ch, c.text, c.selStart, c.selLength, c.setup, fs), c.accepted);
  }
  EXPECT_TRUE(SpinAcceptsChar(',', "12", 2, 0, decimals, Comma()));
}

// Counting Max alone, with Min -100 and Max 5 nothing below -9 could be typed.
TEST(SpinEditRules, MaxLengthAllowsTheLongerOfMinAndMax) {
  const struct {
    TSpinLimits limits;
    bool integersOnly;
    int length;
  } cases[] = {
      {{0, 100, false}, true, 3},
      {{-100, 5, false}, true, 4},
      {{-5, 1000, false}, true, 4},
      {{-0.5L, 9.9L, false}, true, 1},  // truncated: 0 and 9
      {{0, 100, false}, false, 0},      // decimals: unlimited
  };
  for (const auto& c : cases) EXPECT_EQ(SpinMaxLength(c.limits, c.integersOnly), c.length);
}

TEST(SpinEditRules, IntValueRoundsHalvesToEven) {
  const std::pair<long double, int32_t> cases[] = {{0.5L, 0},  {1.5L, 2},   {2.5L, 2},       {-2.5L, -2},
                                                   {2.6L, 3},  {-2.6L, -3}, {1e12L, INT32_MAX}, {-1e12L, INT32_MIN}};
  for (const auto& [value, rounded] : cases) EXPECT_EQ(RoundHalfEven(value), rounded) << static_cast<double>(value);
}

TEST(TimeSpinEditRules, ShowsTimesInTheProgramsFormat) {
  TFormatSettings fs;
  const struct {
    TTimeFields time;
    TRzTimeDisplay display;
    bool seconds;
    const char* text;
  } cases[] = {
      {{23, 59, 7}, TRzTimeDisplay::td24Hour, true, "23:59:07"},
      {{23, 59, 7}, TRzTimeDisplay::td24Hour, false, "23:59"},
      {{23, 59, 7}, TRzTimeDisplay::td12Hour, true, "11:59:07 PM"},
      {{0, 5, 0}, TRzTimeDisplay::td12Hour, false, "12:05 AM"},
      {{12, 0, 0}, TRzTimeDisplay::td12Hour, false, "12:00 PM"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeText(c.time, c.display, c.seconds, fs), c.text);
  fs.TimeSeparator = '.';
  EXPECT_EQ(TimeText({9, 3, 0}, TRzTimeDisplay::td24Hour, false, fs), "09.03");
  EXPECT_TRUE(TimeFormatIs24Hour("hh:nn:ss"));
  EXPECT_FALSE(TimeFormatIs24Hour("h:nn:ss AM/PM"));
  EXPECT_FALSE(TimeFormatIs24Hour("h:nn am/pm"));
}

TEST(TimeSpinEditRules, StepsTheFieldUnderTheCaret) {
  using D = TRzTimeDisplay;
  const struct {
    TTimeFields time;
    int caret;
    bool up;
    D display;
    bool seconds;
    TTimeFields after;
    int selStart, selLength;
  } cases[] = {
      {{23, 59, 0}, 0, true, D::td24Hour, false, {0, 59, 0}, 0, 2},   // 23:59 up on the hour
      {{0, 0, 0}, 2, false, D::td24Hour, false, {23, 0, 0}, 0, 2},
      {{10, 59, 0}, 3, true, D::td24Hour, false, {10, 0, 0}, 3, 2},   // minutes wrap alone
      {{10, 0, 59}, 8, true, D::td24Hour, true, {10, 0, 0}, 6, 2},
      {{10, 0, 0}, 10, true, D::td24Hour, true, {10, 0, 0}, 10, 0},   // nothing there
      {{11, 0, 0}, 0, true, D::td12Hour, false, {0, 0, 0}, 0, 2},     // 11 AM up: 12 AM
      {{23, 0, 0}, 1, true, D::td12Hour, false, {12, 0, 0}, 0, 2},    // 11 PM up: 12 PM
      {{12, 0, 0}, 0, false, D::td12Hour, false, {23, 0, 0}, 0, 2},
      {{9, 0, 0}, 6, true, D::td12Hour, false, {21, 0, 0}, 6, 3},     // AM/PM without seconds
      {{9, 0, 5}, 6, true, D::td12Hour, true, {9, 0, 6}, 6, 2},       // seconds
      {{21, 0, 0}, 9, false, D::td12Hour, true, {9, 0, 0}, 9, 3},     // AM/PM after seconds
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.time.Hour << ":" << c.time.Minute << " caret " << c.caret);
    const TTimeStep step = StepTimeField(c.time, c.caret, c.up, c.display, c.seconds);
    EXPECT_EQ(step.Time, c.after);
    EXPECT_EQ(step.SelStart, c.selStart);
    EXPECT_EQ(step.SelLength, c.selLength);
  }
  EXPECT_EQ(ToggleAmPm(0), 12);
  EXPECT_EQ(ToggleAmPm(11), 23);
  EXPECT_EQ(ToggleAmPm(12), 0);
  EXPECT_EQ(ToggleAmPm(23), 11);
}

TEST(TimeSpinEditRules, TypingOverwritesTheDigitAfterTheCaret) {
  const TFormatSettings fs;
  using D = TRzTimeDisplay;
  const struct {
    const char* text;
    int caret;
    char ch;
    D display;
    bool seconds;
    bool accepted;
    TTimeFields time;
    int newCaret;
  } cases[] = {
      {"12:30", 0, '0', D::td24Hour, false, true, {2, 30, 0}, 1},
      {"12:30", 1, '3', D::td24Hour, false, true, {13, 30, 0}, 3},
      {"12:30", 3, '4', D::td24Hour, false, true, {12, 40, 0}, 4},
      {"12:30", 4, '5', D::td24Hour, false, true, {12, 35, 0}, 4},     // 24 hours: the caret stays
      {"12:30", 0, '3', D::td24Hour, false, false, {}, 0},             // 32:30 is no time
      {"12:30", 3, '7', D::td24Hour, false, false, {}, 0},
      {"12:30", 1, 'x', D::td24Hour, false, false, {}, 0},
      {"12:30", 2, '5', D::td24Hour, false, true, {12, 30, 0}, 2},     // a separator: no change
      {"12:30:15", 6, '4', D::td24Hour, true, true, {12, 30, 45}, 6},
      {"12:30:15", 6, '4', D::td24Hour, false, true, {12, 30, 15}, 6}, // seconds not shown
      {"11:30 PM", 1, '0', D::td12Hour, false, true, {22, 30, 0}, 3},
      {"11:30 PM", 4, '5', D::td12Hour, false, true, {23, 35, 0}, 6},
      {"09:30 AM", 0, '1', D::td12Hour, false, false, {}, 0},          // 19 AM is no time
      {"09:30 AM", 1, '1', D::td12Hour, false, true, {1, 30, 0}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " caret " << c.caret << " " << c.ch);
    const auto typed = TypeTimeChar(c.text, c.caret, c.ch, c.display, c.seconds, fs);
    ASSERT_EQ(typed.has_value(), c.accepted);
    if (!typed) continue;
    EXPECT_EQ(typed->Time, c.time);
    EXPECT_EQ(typed->NewCaret, c.newCaret);
  }
}

TEST(TimeSpinEditRules, BackspaceZeroesTheTakenDigits) {
  const struct {
    const char* text;
    int selStart, selLength;
    bool changed;
    TTimeFields time;
    int newCaret;
  } cases[] = {
      {"12:34", 0, 5, true, {0, 0, 0}, 0},            // all of it: 00:00:00
      {"12:34:56", 0, 8, true, {0, 0, 0}, 0},
      {"12:34", 5, 0, true, {12, 30, 0}, 4},          // the digit before the caret
      {"12:34", 3, 0, false, {0, 0, 0}, 2},           // a separator: nothing to zero
      {"12:34", 0, 0, false, {0, 0, 0}, 0},           // at the start: nothing
      {"12:34", 0, 2, true, {0, 34, 0}, 0},           // a selection
      {"12:34:56", 3, 5, true, {12, 0, 0}, 2},
      {"11:34 PM", 4, 0, true, {23, 4, 0}, 3},        // PM adds 12 below 12
      {"12:34 AM", 5, 0, true, {0, 30, 0}, 4},        // AM with hour 12 is hour 0
      {"12:34 PM", 5, 0, true, {12, 30, 0}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " " << c.selStart << "+" << c.selLength);
    const TTimeBackspace back = TimeBackspace(c.text, c.selStart, c.selLength);
    EXPECT_EQ(back.Changed, c.changed);
    if (back.Changed) {
      EXPECT_EQ(back.Time, c.time);
    }
    EXPECT_EQ(back.NewCaret, c.newCaret);
  }
}

TEST(TimeSpinEditRules, ReadsAndSplitsTimes) {
  const TFormatSettings fs;
  EXPECT_EQ(ReadTimeText("07:08:09", fs), (TTimeFields{7, 8, 9}));
  EXPECT_EQ(ReadTimeText(" 11:30 pm", fs), (TTimeFields{23, 30, 0}));
  EXPECT_FALSE(ReadTimeText("24:00", fs).has_value());
  EXPECT_FALSE(ReadTimeText("", fs).has_value());
  EXPECT_EQ(TimeFieldsOf(45000.75), (TTimeFields{18, 0, 0}));  // the date part goes
  EXPECT_EQ(TimeFieldsOf(TimeValueOf({23, 59, 59})), (TTimeFields{23, 59, 59}));
}

}  // namespace spin_edit_rules_test
}  // namespace controls
