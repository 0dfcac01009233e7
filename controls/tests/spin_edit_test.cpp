/*
 * Drives the number and time spin edits with simulated keys, clicks and wheel turns, and checks
 * the text, value, caret and number of beeps that result. SpinHost puts the edit under test in a
 * window beside a plain line edit that can take the focus away, and Counting turns each beep into
 * a count. Tests that depend on focus first call Show and then FocusEdit, since the text shown and
 * the caret differ with and without the focus. Tests of limits and formats alone set properties
 * and read them back without showing the window.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>
#include <QWheelEvent>
#include <memory>

#include "controls/edits/spin_edit.h"
#include "controls/tests/test_support.h"
#include "foundation/format_settings.h"

namespace controls {
namespace spin_edit_test {

using testing::ShowActive;
using testing::WaitUntil;

// Counts the refusals instead of sounding them.
template <class Edit>
class Counting : public Edit {
 public:
  using Edit::Edit;
  // A running total for the life of the edit, so later expectations include the earlier refusals.
  int Beeps = 0;

 protected:
  void Beep() override { ++Beeps; }
};

// A window with the edit and a second edit to take the focus away.
template <class Edit>
class SpinHost {
 public:
  // The other edit comes first in the focus chain: the window shows with the focus there.
  SpinHost() : host_(testing::NewHost(QColor(230, 230, 230), QSize(240, 80))) {
    other = new QLineEdit(host_.get());
    other->move(10, 45);
    edit = new Counting<Edit>(host_.get());
    edit->move(10, 10);
  }
  bool Show() { return ShowActive(host_.get()); }
  // Waits for the focus instead of assuming it, because the window system may grant it late; false
  // means it never came.
  bool Focus(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    return WaitUntil([w] { return w->hasFocus(); });
  }
  bool FocusEdit() { return Focus(edit); }
  bool Leave() { return Focus(other); }
  void Keys(std::initializer_list<Qt::Key> keys) {
    // Keys go straight to the edit under test, whichever widget holds the focus.
    for (Qt::Key k : keys) QTest::keyClick(edit, k);
  }

  Counting<Edit>* edit;
  QLineEdit* other;

 private:
  // Owns the window and, through it as Qt parent, both edits; the raw pointers above are valid as
  // long as this object lives.
  std::unique_ptr<QWidget> host_;
};

TEST(SpinEdit, DecorationsShowOnlyWithoutTheFocus) {
  const struct {
    const char* name;
    char special, zero;
    int decimals;
    long double min, value;
    const char* unfocused;
    const char* focused;
  } cases[] = {
      {"zero character", 0, '-', 0, 0, 0, "-", "0"},
      {"special character", '+', 0, 1, 0, 2.5L, "+2.5", "2.5"},
      {"negative value", '+', 0, 1, -10, -2.5L, "-2.5", "-2.5"},
      // "-" stands for zero, yet a negative value keeps its sign through the focus.
      {"negative with zero character", 0, '-', 0, -100, -5, "-5", "-5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpinHost<TKvRzSpinEdit> h;
    auto* e = h.edit;
    e->SetIntegersOnly(c.decimals == 0);
    e->SetDecimals(c.decimals);
    e->SetAddSpecialChar(c.special);
    e->SetReplaceZeroBy(c.zero);
    // The limit goes in before the value because SetValue clamps to the limits in force: -5 needs
    // a Min below it.
    e->SetMin(c.min);
    ASSERT_TRUE(h.Show());
    e->SetValue(c.value);
    EXPECT_EQ(e->text(), QLatin1String(c.unfocused));
    EXPECT_EQ(e->Value(), c.value);
    ASSERT_TRUE(h.FocusEdit());
    EXPECT_EQ(e->text(), QLatin1String(c.focused));
    EXPECT_EQ(e->Value(), c.value);
    ASSERT_TRUE(h.Leave());
    EXPECT_EQ(e->text(), QLatin1String(c.unfocused));
    EXPECT_EQ(e->Value(), c.value);
  }
}

TEST(SpinEdit, ReadsItsTextWithinTheLimits) {
  const struct {
    const char* name;
    long double min, max;
    bool allowBlank;
    const char* text;
    long double value;
    const char* after;
  } cases[] = {
      {"above Max", 0, 100, false, "150", 100, "150"},
      {"no limits when Min equals Max", 0, 0, false, "150", 150, "150"},
      {"empty text becomes Min", 5, 10, false, "", 5, "5"},
      {"empty text allowed", 5, 10, true, "", 5, ""},
      {"not a number gives Min", 5, 10, false, "x", 5, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpinHost<TKvRzSpinEdit> h;
    // Max goes first, so that the later SetMin never lies above it; a Min above Max would move
    // Max, as the end of this test shows.
    h.edit->SetMax(c.max);
    h.edit->SetMin(c.min);
    h.edit->SetAllowBlank(c.allowBlank);
    // The same as Min in the blank case, so there it is the text staying empty, not the value,
    // that tells the two rules apart.
    h.edit->SetBlankValue(5);
    h.edit->setText(QLatin1String(c.text));
    // The value is read before the text is checked, as reading can replace an empty text by Min. A
    // text out of range stays as it is: "150" reads as 100 but still shows "150".
    EXPECT_EQ(h.edit->Value(), c.value);
    EXPECT_EQ(h.edit->text(), QLatin1String(c.after));
  }
  SpinHost<TKvRzSpinEdit> h;
  h.edit->SetValue(150);
  EXPECT_EQ(h.edit->text(), QLatin1String("100"));
  h.edit->SetValue(2.5L);
  // Halves round to the even neighbour, so 2.5 gives 2 where rounding up would give 3.
  EXPECT_EQ(h.edit->IntValue(), 2);
  h.edit->SetMin(200);  // Min above Max moves Max
  EXPECT_EQ(h.edit->Max(), 200);
}

TEST(SpinEdit, WithoutKeyEditingTypingIsRefusedWhileArrowsStep) {
  SpinHost<TKvRzSpinEdit> h;
  auto* e = h.edit;
  ASSERT_TRUE(h.Show());
  ASSERT_TRUE(h.FocusEdit());
  const struct {
    Qt::Key key;
    int beeps;
    const char* text;
  } steps[] = {
      {Qt::Key_5, 1, "0"},        {Qt::Key_Backspace, 2, "0"}, {Qt::Key_Delete, 3, "0"},
      {Qt::Key_Up, 3, "1"},       {Qt::Key_PageUp, 3, "11"},   {Qt::Key_Down, 3, "10"},
      {Qt::Key_PageDown, 3, "0"}, {Qt::Key_Return, 4, "0"},
  };
  // Arrows step by 1 and page keys by 10, so the text goes 0, 1, 11, 10, 0. Beeps add up: three
  // refused editing keys make 3, the four steps add none, and Return makes 4.
  for (const auto& s : steps) {
    SCOPED_TRACE(QTest::toString(s.key));
    QTest::keyClick(e, s.key);
    EXPECT_EQ(e->Beeps, s.beeps);
    EXPECT_EQ(e->text(), QLatin1String(s.text));
  }
  e->SetAllowKeyEdit(true);
  // With everything selected, the 4 replaces the "0" and the 2 follows it.
  e->selectAll();
  h.Keys({Qt::Key_4, Qt::Key_2});
  EXPECT_EQ(e->text(), QLatin1String("42"));
  EXPECT_EQ(e->Value(), 42);
  QTest::keyClick(e, Qt::Key_A);
  EXPECT_EQ(e->Beeps, 5);
  EXPECT_EQ(e->text(), QLatin1String("42"));
}

TEST(SpinEdit, StepsAskFirstAndReportAfter) {
  SpinHost<TKvRzSpinEdit> h;
  auto* e = h.edit;
  std::vector<std::string> calls;
  bool allow = true;
  // The handler answers through the reference: leaving false in it cancels the step before the
  // button and changed handlers run.
  e->OnChanging = [&](QObject*, bool& a) {
    calls.push_back("changing");
    a = allow;
  };
  e->OnButtonClick = [&](QObject*, TKvSpinButtonType b) {
    calls.push_back(b == TKvSpinButtonType::sbUp ? "up" : "down");
  };
  e->OnChanged = [&](QObject*) { calls.push_back("changed"); };
  ASSERT_TRUE(h.Show());
  // Setting the value in code calls none of the handlers: the list checked below starts with the
  // click.
  e->SetValue(5);
  QTest::mouseClick(e->Buttons()->UpRightButton(), Qt::LeftButton);
  EXPECT_EQ(e->Value(), 6);
  EXPECT_TRUE(WaitUntil([e] { return e->hasFocus(); }));  // a button press focuses the edit
  EXPECT_EQ(calls, (std::vector<std::string>{"changing", "up", "changed"}));
  calls.clear();
  allow = false;
  QTest::mouseClick(e->Buttons()->DownLeftButton(), Qt::LeftButton);
  EXPECT_EQ(e->Value(), 6);
  EXPECT_EQ(calls, (std::vector<std::string>{"changing"}));
  allow = true;
  // The wheel steps by Increment, with Ctrl by PageSize.
  const QPointF centre(e->width() / 2.0, e->height() / 2.0);
  // An angle of 120 is one wheel notch. With Ctrl it adds the page size, 6 + 10 = 16; the plain
  // notch down then takes off 1.
  QWheelEvent wheel(centre, e->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(e, &wheel);
  EXPECT_EQ(e->Value(), 16);
  QWheelEvent down(centre, e->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(e, &down);
  EXPECT_EQ(e->Value(), 15);
  // Read-only: a step beeps and changes nothing.
  e->setReadOnly(true);
  QTest::keyClick(e, Qt::Key_Up);
  EXPECT_EQ(e->Value(), 15);
  // This is the first beep of the test, so the step cancelled by OnChanging made none.
  EXPECT_EQ(e->Beeps, 1);
}

// After a key release the text may be as long as the longer of Min's and Max's integer texts:
// counting Max alone cut "-100" down to "-" (and so to Min) at the first key.
TEST(SpinEdit, KeyReleaseKeepsTextsOfTheLongerLimit) {
  const long double values[] = {-100, -9, 5};
  for (long double v : values) {
    SCOPED_TRACE(static_cast<double>(v));
    SpinHost<TKvRzSpinEdit> h;
    auto* e = h.edit;
    e->SetMin(-100);
    e->SetMax(5);
    e->SetAllowKeyEdit(true);
    ASSERT_TRUE(h.Show());
    e->SetValue(v);
    ASSERT_TRUE(h.FocusEdit());
    // End itself changes no text; its release is what applies the length limit. "-100" needs four
    // characters, though Max 5 has only one.
    QTest::keyClick(e, Qt::Key_End);
    EXPECT_EQ(e->text(), QString::number(static_cast<int>(v)));
    EXPECT_EQ(e->Value(), v);
  }
  // Typing a value towards the lower limit.
  SpinHost<TKvRzSpinEdit> h;
  auto* e = h.edit;
  e->SetMin(-100);
  e->SetMax(5);
  e->SetAllowKeyEdit(true);
  ASSERT_TRUE(h.Show());
  e->SetValue(-100);
  ASSERT_TRUE(h.FocusEdit());
  // End drops any selection and puts the caret last, so the two backspaces turn "-100" into "-1"
  // and the 4 makes "-14".
  h.Keys({Qt::Key_End, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_4});
  EXPECT_EQ(e->text(), QLatin1String("-14"));
  EXPECT_EQ(e->Value(), -14);
}

TEST(TimeSpinEdit, StepsTheFieldUnderTheCaret) {
  const struct {
    const char* name;
    TRzTimeDisplay display;
    bool seconds;
    // A fraction of a day: 0.5 is 12:00 and 11 / 24.0 is 11:00.
    double value;
    int caret;
    Qt::Key key;
    const char* text;
    TTimeFields time;
  } cases[] = {
      {"23:59 up on the hour", TRzTimeDisplay::td24Hour, false, (23 * 60 + 59) / 1440.0, 0, Qt::Key_Up, "00:59",
       {0, 59, 0}},
      {"11 AM up on the hour", TRzTimeDisplay::td12Hour, false, 11 / 24.0, 1, Qt::Key_Up, "12:00 AM", {0, 0, 0}},
      {"minutes down", TRzTimeDisplay::td24Hour, false, 0.5, 4, Qt::Key_Down, "12:59", {12, 59, 0}},
      {"page keys step by one", TRzTimeDisplay::td24Hour, true, 0.5, 7, Qt::Key_PageUp, "12:00:01", {12, 0, 1}},
      {"AM/PM", TRzTimeDisplay::td12Hour, false, 9 / 24.0, 7, Qt::Key_Up, "09:00 PM", {21, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpinHost<TKvRzTimeSpinEdit> h;
    auto* e = h.edit;
    e->SetTimeDisplay(c.display);
    e->SetShowSeconds(c.seconds);
    e->SetValue(c.value);
    ASSERT_TRUE(h.Show());
    ASSERT_TRUE(h.FocusEdit());
    // The caret is placed once the edit has the focus, because a line edit reached by Tab selects
    // its text and can lose an earlier position. The caret decides which field the key steps.
    e->setCursorPosition(c.caret);
    QTest::keyClick(e, c.key);
    EXPECT_EQ(e->text(), QLatin1String(c.text));
    EXPECT_EQ(e->Time(), c.time);
  }
}

TEST(TimeSpinEdit, TypesOverDigitsAndBackspaces) {
  SpinHost<TRzTimeSpinEdit> h;
  auto* e = h.edit;
  ASSERT_TRUE(h.Show());
  ASSERT_TRUE(h.FocusEdit());
  EXPECT_EQ(e->text(), QLatin1String("12:00"));
  EXPECT_EQ(e->Value(), 0.5L);
  // Typing works whatever AllowKeyEdit says.
  e->setCursorPosition(0);
  // Each digit overwrites the one after the caret and must leave a valid time: 12:00 becomes
  // 02:00, then 09:00 with the caret past the separator, then 09:30, and the last 0 changes
  // nothing.
  h.Keys({Qt::Key_0, Qt::Key_9, Qt::Key_3, Qt::Key_0});
  EXPECT_EQ(e->text(), QLatin1String("09:30"));
  EXPECT_EQ(e->Time(), (TTimeFields{9, 30, 0}));
  EXPECT_EQ(e->Beeps, 0);
  e->setCursorPosition(0);
  QTest::keyClick(e, Qt::Key_3);  // 39:30 is no time
  EXPECT_EQ(e->Beeps, 1);
  EXPECT_EQ(e->text(), QLatin1String("09:30"));
  // Backspace zeroes the digit before the caret.
  e->setCursorPosition(5);
  QTest::keyClick(e, Qt::Key_Backspace);
  EXPECT_EQ(e->text(), QLatin1String("09:30"));  // the last digit was 0 already
  e->setCursorPosition(4);
  // The caret stands after the 3, so that digit becomes 0 and the caret moves before it.
  QTest::keyClick(e, Qt::Key_Backspace);
  EXPECT_EQ(e->text(), QLatin1String("09:00"));
  EXPECT_EQ(e->cursorPosition(), 3);
  // All of it selected: 00:00 (00:00:00 with seconds).
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Backspace);
  EXPECT_EQ(e->text(), QLatin1String("00:00"));
  e->SetShowSeconds(true);
  // A value other than midnight makes the zeroing visible: 18:00:00 has to become 00:00:00.
  e->SetValue(0.75);
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Backspace);
  EXPECT_EQ(e->text(), QLatin1String("00:00:00"));
  EXPECT_EQ(e->Beeps, 1);
  // With key editing, a key on a separator moves the caret on first.
  e->SetAllowKeyEdit(true);
  e->setCursorPosition(2);
  // The caret is on the first separator; it moves on to 3 and the 4 overwrites the tens of the
  // minutes.
  QTest::keyClick(e, Qt::Key_4);
  EXPECT_EQ(e->text(), QLatin1String("00:40:00"));
  // Delete does nothing.
  e->setCursorPosition(0);
  QTest::keyClick(e, Qt::Key_Delete);
  EXPECT_EQ(e->text(), QLatin1String("00:40:00"));
}

TEST(TimeSpinEdit, FollowsTheProgramsFormatAtEveryDisplay) {
  SpinHost<TKvRzTimeSpinEdit> h;
  auto* e = h.edit;
  // A reference to the settings the whole program shares, so a change here reaches every later
  // test until it is undone.
  foundation::TFormatSettings& fs = foundation::FormatSettings();
  const foundation::TFormatSettings saved = fs;
  fs.TimeSeparator = '.';
  e->SetShowSeconds(true);
  EXPECT_EQ(e->text(), QLatin1String("12.00.00"));
  // Put back straight after the check. EXPECT goes on after a failure, whereas an ASSERT before
  // this line could leave the test with the changed separator in force.
  fs = saved;
  foundation::TFormatSettings twelve;
  twelve.LongTimeFormat = "h:nn:ss AM/PM";
  e->SetTimeFormat(true, twelve);
  EXPECT_EQ(e->TimeDisplay(), TRzTimeDisplay::td12Hour);
  EXPECT_EQ(e->text(), QLatin1String("12:00:00 PM"));
  e->SetTimeFormat(true, foundation::TFormatSettings());
  EXPECT_EQ(e->TimeDisplay(), TRzTimeDisplay::td24Hour);
  // The same settings gave 24 hours with true; with false they give 12.
  e->SetTimeFormat(false, foundation::TFormatSettings());
  EXPECT_EQ(e->TimeDisplay(), TRzTimeDisplay::td12Hour);
  // MinValue never rises above MaxValue.
  e->SetMinValue(0.75);
  EXPECT_EQ(e->MinValue(), 0.5);
  // To raise both limits Max must go first: the 0.75 refused as Min above is taken once Max is
  // 0.75. Here neither limit pushes the other, unlike the number edit, where SetMin moves Max.
  e->SetMaxValue(0.75);
  e->SetMinValue(0.75);
  EXPECT_EQ(e->MinValue(), 0.75);
  e->SetMaxValue(0.25);
  EXPECT_EQ(e->MaxValue(), 0.75);
}

}  // namespace spin_edit_test
}  // namespace controls
