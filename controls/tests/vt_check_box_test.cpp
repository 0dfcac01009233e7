/*
 * Checks how check boxes and radio buttons keep their state, report it and paint it. The state
 * tests record events or read the getters after setters, clicks and keys. The paint tests grab a
 * control, or call the cell painters on an image, and compare the result pixel by pixel with a
 * cell loaded from the skin at a worked-out position. SkinCell and ShowsCell are the two halves of
 * that comparison, so it depends on exact colours and on the controls' default size of 93 x 17.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "controls/tests/test_support.h"
#include "controls/vt/vt_check_box.h"
#include "controls/vt/vt_skins.h"

namespace controls {
namespace vt_check_box_test {

using testing::Grab;

// The cells run from 1 to 4: enabled checked, enabled unchecked, disabled checked, disabled
// unchecked. The conversion gives a format in which single pixels can be set, which the cell
// painter test does.
QImage SkinCell(int kind, int cell) {
  QImage image;
  LoadSkinBitmap(&image, kind, 4, cell);
  return image.convertToFormat(QImage::Format_ARGB32);
}

// The part of Image at Where, as large as Cell, equals Cell.
::testing::AssertionResult ShowsCell(const QImage& Image, QPoint Where, const QImage& Cell, int Rows = -1) {
  // A negative Rows compares the whole cell; a smaller number leaves out the lower rows, for cells
  // partly covered by a frame. The first differing pixel ends the search and is named in cell
  // coordinates.
  for (int y = 0; y < (Rows < 0 ? Cell.height() : Rows); ++y)
    for (int x = 0; x < Cell.width(); ++x)
      if (Image.pixelColor(Where + QPoint(x, y)) != Cell.pixelColor(x, y))
        return ::testing::AssertionFailure() << "differs at " << x << "," << y;
  return ::testing::AssertionSuccess();
}

TEST(CheckBoxState, GrayedBoxIgnoresCheckedAndClicks) {
  std::unique_ptr<QWidget> host(testing::NewHost(QColor(240, 240, 240)));
  auto* box = new TvtCheckBox(host.get());
  std::vector<std::string> events;
  box->OnChange = [&](QObject* sender) {
    EXPECT_EQ(sender, box);
    events.push_back(box->Checked() ? "change:on" : "change:off");
  };
  box->OnClick = [&](QObject*) { events.push_back(box->Checked() ? "click:on" : "click:off"); };
  ASSERT_TRUE(testing::ShowActive(host.get()));

  box->SetState(TCheckBoxState::cbGrayed);
  // Going gray reports a change although Checked stays false: the event follows the state, not
  // just the Checked value.
  EXPECT_EQ(events, (std::vector<std::string>{"change:off"}));
  events.clear();
  box->SetChecked(true);
  // Both setters are ignored while the box is gray, and neither adds an event; the list checked
  // below holds the click alone.
  box->SetUpdateChecked(true);
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, 8));
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(box->State(), TCheckBoxState::cbGrayed);
  EXPECT_EQ(events, (std::vector<std::string>{"click:off"}));  // the click happens, the box stays

  events.clear();
  box->SetState(TCheckBoxState::cbUnchecked);
  EXPECT_EQ(events, (std::vector<std::string>{"change:off"}));
  box->SetState(TCheckBoxState::cbUnchecked);  // no change, no event
  EXPECT_EQ(events.size(), 1u);

  // Clicks, Space and Enter toggle; OnChange comes before the box's own OnClick.
  events.clear();
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, 8));
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(box->State(), TCheckBoxState::cbChecked);
  EXPECT_TRUE(box->hasFocus());
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_FALSE(box->Checked());
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_TRUE(box->Checked());
  // Three toggles, by mouse, Space and Enter, give three pairs. Both events of a pair show the
  // same value, so Checked is already new when OnChange runs.
  EXPECT_EQ(events, (std::vector<std::string>{"change:on", "click:on", "change:off", "click:off", "change:on",
                                              "click:on"}));

  // UpdateChecked changes the box without telling; a grayed state keeps Checked as it was.
  events.clear();
  box->SetUpdateChecked(false);
  EXPECT_FALSE(box->Checked());
  EXPECT_TRUE(events.empty());
  // Must come before the graying, since a gray box ignores SetChecked. The earlier case grayed an
  // unchecked box, this one a checked box.
  box->SetChecked(true);
  box->SetState(TCheckBoxState::cbGrayed);
  EXPECT_TRUE(box->Checked());
}

TEST(RadioButtons, CheckingUnchecksOnlySiblingsOfTheSameParentAndGroup) {
  // Both parents delete their buttons at the end of the test; nothing is shown, as the grouping
  // works without a window.
  QWidget parentA, parentB;
  auto* a1 = new TvtRadioButton(&parentA);
  auto* a2 = new TvtRadioButton(&parentA);
  auto* a3 = new TvtRadioButton(&parentA);
  auto* otherGroup = new TvtRadioButton(&parentA);
  otherGroup->SetGroupIndex(1);
  auto* otherParent = new TvtRadioButton(&parentB);
  // The order matters: a2 is checked first and loses its check when a3 follows, while the last two
  // belong to another group and another parent and disturb nobody.
  for (TvtRadioButton* r : {a2, a3, otherGroup, otherParent}) r->SetChecked(true);
  EXPECT_TRUE(a3->Checked());
  EXPECT_FALSE(a2->Checked());  // a3 unchecked it

  int changes = 0;
  // Attached after a3 was checked, so the counter could only record its unchecking by a1.
  a3->OnChange = [&](QObject*) { ++changes; };
  a1->SetChecked(true);
  EXPECT_TRUE(a1->Checked());
  EXPECT_FALSE(a2->Checked());
  EXPECT_FALSE(a3->Checked());
  EXPECT_TRUE(otherGroup->Checked());
  EXPECT_TRUE(otherParent->Checked());
  EXPECT_EQ(changes, 0);  // an unchecked radio button does not report

  // A click on a checked radio button unchecks it.
  a1->Click();
  EXPECT_FALSE(a1->Checked());
}

TEST(CheckBoxPaint, CellOfEachStateAtItsPlace) {
  struct Case {
    const char* Name;
    bool Enabled;
    TCheckBoxState State;
    bool Checked;
    int WantCell;
  };
  // Gray boxes use the disabled cells even when enabled: 3 if they were checked before, 4 if not.
  const Case cases[] = {
      {"enabled, checked", true, TCheckBoxState::cbChecked, true, 1},
      {"enabled, unchecked", true, TCheckBoxState::cbUnchecked, false, 2},
      {"disabled, checked", false, TCheckBoxState::cbChecked, true, 3},
      {"disabled, unchecked", false, TCheckBoxState::cbUnchecked, false, 4},
      {"grayed after checked", true, TCheckBoxState::cbGrayed, true, 3},
      {"grayed unchecked", true, TCheckBoxState::cbGrayed, false, 4},
  };
  for (bool radio : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (radio ? " (radio)" : " (check box)"));
      // The radio button is held through a pointer to the check box type it derives from, so one
      // body serves both kinds.
      std::unique_ptr<TvtCheckBox> box(radio ? new TvtRadioButton : new TvtCheckBox);
      box->setFont(testing::CrispFont());
      box->SetTextCaption(QStringLiteral("Armed"));
      // Before SetState, because a box that is already gray would refuse the check and the case
      // expecting cell 3 would get cell 4.
      if (c.Checked) box->SetChecked(true);
      box->SetState(c.State);
      box->setEnabled(c.Enabled);
      EXPECT_EQ(box->CheckCell(), c.WantCell);
      const int kind = radio ? vtskRadioButton : vtskCheckBox;
      EXPECT_EQ(box->SkinKind(), kind);
      // 93 x 17, thickness 1: the cell at x = 5 + 1, y = 17 / 2 - 15 / 2.
      EXPECT_TRUE(ShowsCell(Grab(box.get()), QPoint(6, 1), SkinCell(kind, c.WantCell)));
    }
  }
}

TEST(CheckBoxPaint, AlignmentFrameHighlightAndCheckRectangle) {
  TvtCheckBox box;
  box.setFont(testing::CrispFont());
  box.SetChecked(true);
  box.SetTextCaption(QStringLiteral("Armed"));
  box.SetHorzAlignment(TAlignment::taRightJustify);
  // 93 - 15 - 1 - 3 = 74: the cell is 15 pixels wide and keeps a gap to the right edge.
  EXPECT_TRUE(ShowsCell(Grab(&box), QPoint(93 - 15 - 1 - 3, 1), SkinCell(vtskCheckBox, 1)));
  box.SetHorzAlignment(TAlignment::taCenter);
  // With integer division 93 / 2 = 46, so the cell starts at 46 - 7 + 1 = 40.
  EXPECT_TRUE(ShowsCell(Grab(&box), QPoint(93 / 2 - 7 + 1, 1), SkinCell(vtskCheckBox, 1)));

  // A frame: everything one pixel further in, a one-pixel frame round the control.
  box.SetHorzAlignment(TAlignment::taLeftJustify);
  box.SetFrameVisible(true);
  box.SetFrameColor(QColor(1, 2, 3));
  QImage framed = Grab(&box);
  // The cell's 15 rows would fill y = 2 to 16, and 16 is the last row of the control, where the
  // frame is. Comparing 14 rows stops at y = 15.
  EXPECT_TRUE(ShowsCell(framed, QPoint(7, 2), SkinCell(vtskCheckBox, 1), 14));  // the frame covers its last row
  EXPECT_EQ(framed.pixelColor(0, 0), QColor(1, 2, 3));
  EXPECT_EQ(framed.pixelColor(92, 16), QColor(1, 2, 3));
  // Undone here because the positions expected below, such as (6, 1), hold without a frame.
  box.SetFrameVisible(false);

  // Highlighting chooses the red skins; HighlightSelected implies Highlighted and goes with it.
  box.SetHighlightSelected(true);
  EXPECT_TRUE(box.Highlighted());
  EXPECT_EQ(box.SkinKind(), vtskCheckBoxRedSelected);
  EXPECT_TRUE(ShowsCell(Grab(&box), QPoint(6, 1), SkinCell(vtskCheckBoxRedSelected, 1)));
  // Taking away the selection leaves Highlighted on, so the plain red skin remains; turning
  // Highlighted off, as done next, clears both.
  box.SetHighlightSelected(false);
  EXPECT_EQ(box.SkinKind(), vtskCheckBoxRed);
  box.SetHighlightSelected(true);
  box.SetHighlighted(false);
  EXPECT_FALSE(box.HighlightSelected());
  EXPECT_EQ(box.SkinKind(), vtskCheckBox);
  TvtRadioButton radio;
  radio.SetHighlighted(true);
  EXPECT_EQ(radio.SkinKind(), vtskRadioButtonRed);
  radio.SetHighlightSelected(true);
  EXPECT_EQ(radio.SkinKind(), vtskRadioButtonRedSelected);

  // Thickness 0 with a check-rectangle colour paints with thickness 1 in the control's colour
  // and keeps both.
  box.SetColor(QColor(0, 120, 0));
  box.SetCheckRectThickness(0);
  box.SetCheckRectColor(QColor(200, 0, 200));
  // The getters are read after this grab because it is the painting that changes thickness and
  // colour, not the setters above.
  const QImage ringed = Grab(&box);
  EXPECT_EQ(box.CheckRectThickness(), 1);
  EXPECT_EQ(box.CheckRectColor(), QColor(0, 120, 0));
  // The cell was placed with thickness 0 (x = 5) and framed one pixel out.
  EXPECT_TRUE(ShowsCell(ringed, QPoint(5, 1), SkinCell(vtskCheckBox, 1)));
  EXPECT_EQ(ringed.pixelColor(4, 5), QColor(0, 120, 0));
  // Set again because the last painting replaced it. The thickness is no longer 0, so this time
  // the colour is kept and used.
  box.SetCheckRectColor(QColor(200, 0, 200));
  const QImage coloured = Grab(&box);
  EXPECT_EQ(coloured.pixelColor(5, 5), QColor(200, 0, 200));  // now thickness 1: x = 6, ring at 5
}

TEST(CheckBox, RenamingFillsAnEmptyCaption) {
  TvtCheckBox box;
  box.setObjectName(QStringLiteral("cbArmed"));
  EXPECT_EQ(box.TextCaption(), QStringLiteral("cbArmed"));
  box.SetTextCaption(QStringLiteral("Armed"));
  box.setObjectName(QStringLiteral("cbOther"));
  // The new name is not taken over, since the caption was given its own text in between.
  EXPECT_EQ(box.TextCaption(), QStringLiteral("Armed"));
  box.SetHideCaption(true);
  box.SetTextCaption(QStringLiteral("Hidden"));
  // With the caption hidden, a text that is set does not show up in TextCaption.
  EXPECT_TRUE(box.TextCaption().isEmpty());
}

TEST(CheckCellPainters, PlaceTheCellByAlignmentAndFrame) {
  struct Case {
    const char* Name;
    TAlignment Align;
    bool RightToLeft, Frame, Enabled, Checked;
    QPoint WantCell;  // top-left of the cell in the destination
    int WantIndex;
  };
  // 100 x 21: v = 1 without a frame, t = 1; y = 21 / 2 + v - 7 - 1.
  const Case cases[] = {
      {"left", TAlignment::taLeftJustify, false, false, true, true, {6, 3}, 1},
      {"right", TAlignment::taRightJustify, false, false, true, false, {100 + 1 - 1 - 15 - 4, 3}, 2},
      {"centre", TAlignment::taCenter, false, false, false, true, {1 + 50 - 7, 3}, 3},
      {"right to left forces right", TAlignment::taLeftJustify, true, false, false, false, {81, 3}, 4},
      {"left with a frame", TAlignment::taLeftJustify, false, true, true, true, {5 + 1, 2 + 1}, 1},
  };
  const QColor background(250, 250, 200);
  for (bool radio : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (radio ? " (radio)" : ""));
      TCheckCellPaint setup;
      setup.Width = 100;
      setup.Height = 21;
      setup.Text = QStringLiteral("Zone 1");
      setup.Font = testing::CrispFont();
      setup.HorzAlignment = c.Align;
      setup.RightToLeft = c.RightToLeft;
      setup.Background = background;
      setup.FrameVisible = c.Frame;
      setup.FrameColor = QColor(1, 2, 3);
      setup.Enabled = c.Enabled;
      setup.Checked = c.Checked;
      // Larger than the destination on all sides and filled with black, so painting that strays
      // outside is noticed.
      QImage image(120, 40, QImage::Format_ARGB32);
      image.fill(Qt::black);
      QPainter p(&image);
      const QRect dest(10, 10, 100, 21);
      if (radio)
        DrawRadioButtonCell(setup, dest, p);
      else
        DrawCheckBoxCell(setup, dest, p);
      p.end();
      // The cell's white background is transparent: the background colour shows there.
      QImage cell = SkinCell(radio ? vtskRadioButton : vtskCheckBox, c.WantIndex);
      // Replaces the pure white pixels of the expected cell, wherever they lie; other colours have
      // to appear unchanged.
      for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
          if (cell.pixelColor(x, y) == QColor(Qt::white)) cell.setPixelColor(x, y, background);
      EXPECT_TRUE(ShowsCell(image, dest.topLeft() + c.WantCell, cell));
      EXPECT_EQ(image.pixelColor(dest.topLeft()), c.Frame ? QColor(1, 2, 3) : background);
      EXPECT_EQ(image.pixelColor(dest.topLeft() + QPoint(99, 20)), c.Frame ? QColor(1, 2, 3) : background);
      EXPECT_EQ(image.pixelColor(9, 9), QColor(Qt::black));  // nothing outside the destination
      // (10 + 100, 10 + 21) is the first pixel diagonally past the bottom-right corner, as (9, 9)
      // is before the top-left one.
      EXPECT_EQ(image.pixelColor(110, 31), QColor(Qt::black));
    }
  }
}

}  // namespace vt_check_box_test
}  // namespace controls
