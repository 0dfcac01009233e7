/*
 * Runs popup windows and a speed button on a shown form with simulated keys, clicks and pointer
 * moves. The popup tests build a PopupFixture, show its form where focus matters, open the popup
 * at a global position and then check focus, layout, values and the callbacks. Focus and timer
 * ticks arrive through the event loop, so those checks wait with WaitUntil instead of reading the
 * state at once.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimeEdit>
#include <memory>

#include "controls/tests/test_support.h"
#include "controls/vt/vt_drawing.h"
#include "controls/vt/vt_image_panel.h"
#include "controls/vt/vt_search_popup.h"
#include "controls/vt/vt_speed_button.h"
#include "foundation/format_settings.h"

namespace controls {
namespace vt_popup_test {

using testing::WaitUntil;

// A shown, active form with a line edit under the pointer, and a popup of the given kind.
struct PopupFixture {
  // Form must stay the first member: members are initialised in declaration order, and both the
  // line edit and the popup are built with Form.get(). The form owns the line edit as its Qt
  // parent.
  std::unique_ptr<QWidget> Form{testing::NewHost(QColor(220, 220, 220), QSize(300, 200))};
  QLineEdit* Other = new QLineEdit(Form.get());
  TvtPopupWindow* Popup;

  explicit PopupFixture(TvtPopupType Type) : Popup(new TvtPopupWindow(Form.get(), Type)) {
    Other->setGeometry(10, 10, 200, 24);
    Popup->SetParent(Form.get());
  }
  bool Show() {
    // False means the form did not become active; tests that depend on keyboard focus stop there,
    // since their later checks would fail for the wrong reason.
    if (!testing::ShowActive(Form.get(), QPoint(80, 80))) return false;
    // The pointer rests on another control of the form.
    testing::MovePointer(Other->mapToGlobal(QPoint(20, 10)));
    return true;
  }
};

TEST(PopupWindow, ATextPopupTakesTheKeyboardWhenShownAndReportsTyping) {
  PopupFixture f(TvtPopupType::vtpText);
  ASSERT_TRUE(f.Show());
  EXPECT_FALSE(f.Popup->isVisible());
  int changes = 0;
  QString seen;
  f.Popup->OnEditChange = [&](QObject* Sender) {
    EXPECT_EQ(Sender, f.Popup);
    ++changes;
    seen = f.Popup->GetText();
  };
  int keysDown = 0;
  // Key is passed by reference, so the handler can swallow a keystroke by setting it to 0 before
  // the edit sees it.
  f.Popup->OnEditKeyDown = [&](QObject*, int& Key, Qt::KeyboardModifiers) {
    ++keysDown;
    if (Key == Qt::Key_X) Key = 0;  // consumed
  };

  f.Popup->Show(f.Form->mapToGlobal(QPoint(20, 40)), 120, 40);
  ASSERT_TRUE(f.Popup->isVisible());
  EXPECT_TRUE(f.Popup->Floating());
  EXPECT_EQ(f.Popup->geometry(), QRect(f.Form->mapToGlobal(QPoint(20, 40)), QSize(120, 40)));
  ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == f.Popup->Edit(); }, 5000));

  // Five keys go down, but the x is swallowed: keysDown reaches 5, the text becomes "zone" and the
  // edit reports 4 changes. The line edit under the pointer must receive none of it.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zoxne"));
  EXPECT_EQ(f.Popup->GetText(), QStringLiteral("zone"));
  EXPECT_EQ(seen, QStringLiteral("zone"));
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(keysDown, 5);
  EXPECT_TRUE(f.Other->text().isEmpty());
  // A text popup has no date to give and answers 0.0.
  EXPECT_EQ(f.Popup->GetDateTime(), 0.0);

  f.Popup->Hide();
  EXPECT_FALSE(f.Popup->isVisible());
}

TEST(PopupWindow, CaptionHeightLaysOutTheHeaderAndTheEdit) {
  PopupFixture f(TvtPopupType::vtpText);
  // The form itself is not shown here, as only geometry is checked and no focus is needed.
  f.Popup->Show(QPoint(100, 100), 120, 40);
  f.Popup->SetCaptionHeight(20);
  const QRect before = f.Popup->geometry();
  EXPECT_EQ(f.Popup->CaptionHeightValue(), 20);
  f.Popup->SetCaptionHeight(20);  // the same height changes nothing
  EXPECT_EQ(f.Popup->geometry(), before);

  // The popup becomes two rows of the caption height, 2 * 24 = 48, with its width kept. The header
  // fills the upper row and the edit the lower; the button panel is a 24 pixel square at the right
  // end, x = 96, and the close button is 4 pixels smaller each way.
  f.Popup->SetCaptionHeight(24);
  EXPECT_EQ(f.Popup->CaptionHeightValue(), 24);
  EXPECT_EQ(f.Popup->height(), 48);
  EXPECT_EQ(f.Popup->width(), 120);
  EXPECT_EQ(f.Popup->HeaderImage()->geometry(), QRect(0, 0, 120, 24));
  EXPECT_EQ(f.Popup->Edit()->geometry(), QRect(0, 24, 120, 24));
  EXPECT_EQ(f.Popup->CloseButtonControl()->size(), QSize(20, 20));
  EXPECT_EQ(f.Popup->ButtonPanel()->geometry(), QRect(120 - 24, 0, 24, 24));

  QImage header(120, 24, QImage::Format_ARGB32);
  header.fill(Qt::blue);
  f.Popup->SetHeaderBitmap(header);
  header.fill(Qt::red);  // the popup keeps its own copy
  EXPECT_EQ(f.Popup->HeaderImage()->Picture().pixelColor(5, 5), QColor(Qt::blue));
}

TEST(PopupWindow, ADateTimePopupGivesTheCheckedDateAndTimeOfDay) {
  PopupFixture f(TvtPopupType::vtpDateTime);
  ASSERT_TRUE(f.Show());
  f.Popup->Show(f.Form->mapToGlobal(QPoint(20, 40)), 160, 40);
  f.Popup->SetCaptionHeight(20);
  EXPECT_EQ(f.Popup->GetText(), QString());
  ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == f.Popup->DatePicker(); }, 5000));
  EXPECT_EQ(f.Popup->TimePicker()->displayFormat(),
            Is24HourClock() ? QStringLiteral("HH:mm") : QStringLiteral("hh:mm AP"));

  int changes = 0;
  f.Popup->OnEditChange = [&](QObject*) { ++changes; };
  f.Popup->DatePicker()->setDate(QDate(2024, 3, 5));
  f.Popup->TimePicker()->setTime(QTime(18, 30));
  // One change for each picker, including the time picker, which is still disabled at this point.
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(f.Popup->DatePicker()->isEnabled());
  EXPECT_FALSE(f.Popup->TimePicker()->isEnabled());

  struct Case {
    bool Date, Time;
    platform::DateTime Expected;
  };
  const platform::DateTime day = platform::EncodeDateTime(2024, 3, 5);
  // Dates count in days, so a time of day is a fraction of one: 18:30 is 1110 of 1440 minutes,
  // about 0.7708. With both boxes checked the two are simply added.
  const platform::DateTime time = (18 * 60 + 30) / 1440.0;
  for (const Case c : {Case{true, false, day}, Case{false, true, time}, Case{true, true, day + time},
                       Case{false, false, 0.0}}) {
    SCOPED_TRACE(::testing::Message() << c.Date << c.Time);
    f.Popup->DateCheckBox()->setChecked(c.Date);
    f.Popup->TimeCheckBox()->setChecked(c.Time);
    EXPECT_EQ(f.Popup->DatePicker()->isEnabled(), c.Date);
    EXPECT_EQ(f.Popup->TimePicker()->isEnabled(), c.Time);
    // 1e-9 of a day is under a tenth of a millisecond, enough slack for floating-point rounding.
    EXPECT_NEAR(f.Popup->GetDateTime(), c.Expected, 1e-9);
  }

  // Rows: the date row fills, the time row along the bottom; pickers after their check boxes.
  f.Popup->SetBounds(f.Popup->x(), f.Popup->y(), 200, f.Popup->height());
  // QRect::right() is the last column inside the rectangle, so the picker starts at the next one,
  // with no gap.
  EXPECT_EQ(f.Popup->DatePicker()->x(), f.Popup->DateCheckBox()->geometry().right() + 1);
  EXPECT_EQ(f.Popup->DatePicker()->width(), 200 - 15 - 3);
  EXPECT_EQ(f.Popup->TimePicker()->width(), 200 - 15 - 3);
}

TEST(PopupWindow, TheCloseButtonReportsItsClick) {
  PopupFixture f(TvtPopupType::vtpText);
  ASSERT_TRUE(f.Show());
  f.Popup->Show(f.Form->mapToGlobal(QPoint(20, 40)), 120, 40);
  f.Popup->SetCaptionHeight(20);
  int clicks = 0;
  // The sender is the popup, not the close button that was clicked.
  f.Popup->OnButtonClick = [&](QObject* Sender) {
    EXPECT_EQ(Sender, f.Popup);
    ++clicks;
  };
  QTest::mouseClick(f.Popup->CloseButtonControl(), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST(SpeedButton, HeldDownWithAllowTimerItRepeatsAfterInitPauseThenEveryRepeatInterval) {
  std::unique_ptr<QWidget> host{testing::NewHost(Qt::white)};
  auto* button = new TvtSpeedButton(host.get());
  button->setGeometry(10, 10, 20, 20);
  button->SetAllowTimer(true);
  button->SetInitPause(300);
  button->SetRepeatInterval(20);
  std::vector<qint64> at;
  QElapsedTimer clock;
  button->OnClick = [&](QObject*) { at.push_back(clock.elapsed()); };
  ASSERT_TRUE(testing::ShowActive(host.get()));

  // The pointer rests on the button (its hover poll lets go of a button the pointer left).
  testing::MovePointer(button->mapToGlobal(QPoint(10, 10)));
  // The clock starts just before the press, so the first recorded time includes the whole initial
  // pause and cannot fall below 300 because of a late start.
  clock.start();
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(button->Repeating());
  EXPECT_EQ(button->RepeatTimerInterval(), 300);
  EXPECT_TRUE(button->isDown());
  EXPECT_TRUE(button->MouseDown());
  ASSERT_TRUE(WaitUntil([&] { return at.size() >= 3; }, 10000));
  EXPECT_GE(at.front(), 300);
  // The timer runs at the initial pause of 300 until the first repeat, then switches to the repeat
  // interval of 20.
  EXPECT_EQ(button->RepeatTimerInterval(), 20);
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(button->Repeating());

  // Without AllowTimer a press only clicks on release.
  at.clear();
  button->SetAllowTimer(false);
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(button->Repeating());
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(at.size(), 1u);
}

}  // namespace vt_popup_test
}  // namespace controls
