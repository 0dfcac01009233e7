/*
 * Checks how tool windows share the rows of a dock, first on plain data and then on live widgets.
 * The data tests hand lists of TvtDockBarPlace and row sizes to the arranging, row-finding and
 * dropping functions and read the rows and positions back. The widget tests build a form with a
 * top dock, fill it by code or by a synthetic drag, and compare pixel geometry. The expected dock
 * heights rest on one rule: a row with a size takes that size plus 4 pixels, so a row of size 20
 * fills 24, while an empty row takes nothing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "controls/tests/test_support.h"
#include "controls/vt/vt_dock.h"
#include "controls/vt/vt_float_window.h"
#include "foundation/errors.h"

namespace controls {
namespace vt_dock_test {

using testing::WaitUntil;

// The defaults describe a shown bar of size 20 that shares its row, so a table entry names just
// what differs. Placed is not set here because ArrangeDockBars works it out.
TvtDockBarPlace Bar(int Id, int Row, int Pos, int Length, int BarSize = 20, bool FullSize = false, bool Shown = true) {
  TvtDockBarPlace b;
  b.Id = Id;
  b.Row = Row;
  b.Pos = Pos;
  b.Length = Length;
  b.BarSize = BarSize;
  b.FullSize = FullSize;
  b.Shown = Shown;
  return b;
}

// Finds a bar by id instead of index, so the checks hold even if arranging reorders the vector. Id
// must be present, as the iterator found is dereferenced directly.
const TvtDockBarPlace& ById(const std::vector<TvtDockBarPlace>& Bars, int Id) {
  return *std::find_if(Bars.begin(), Bars.end(), [Id](const TvtDockBarPlace& b) { return b.Id == Id; });
}

// Pos is the wished position and Placed the resulting one. With an inner length of 100, a bar of
// length 40 wished at 90 lands at 100 - 40 = 60. With an inner length of 60 the same sum gives 20,
// but the bar before it ends at 40, so it is placed at 40 and runs past the end.
TEST(DockArrangement, RowsSizesAndPositionsFollowTheBars) {
  struct Case {
    const char* Name;
    std::vector<TvtDockBarPlace> Bars;
    int Inner;
    bool OneRow;
    std::vector<int> RowSizes;
    // Each pair is the row after arranging and Placed. In the full-size case bar 0 gets {1, 0}:
    // the full-size bar 1 takes row 0 alone, bar 0 moves to row 1, and bar 2 is pushed from row 1
    // to row 2.
    std::vector<std::pair<int, int>> RowAndPlaced;  // by Id
  };
  const Case cases[] = {
      {"the larger bar sets the row", {Bar(0, 0, 0, 50, 20), Bar(1, 0, 60, 50, 30)}, 300, false, {30}, {{0, 0}, {0, 60}}},
      {"a small row is at least 8", {Bar(0, 0, 0, 50, 3)}, 300, false, {8}, {{0, 0}}},
      {"empty rows close up", {Bar(0, 0, 0, 50), Bar(1, 2, 0, 50), Bar(2, 5, 0, 50)}, 300, false, {20, 20, 20},
       {{0, 0}, {1, 0}, {2, 0}}},
      {"overlapping bars follow one another", {Bar(0, 0, 0, 50), Bar(1, 0, 10, 50)}, 300, false, {20},
       {{0, 0}, {0, 50}}},
      {"a bar past the end is pushed back", {Bar(0, 0, 0, 40), Bar(1, 0, 90, 40)}, 100, false, {20}, {{0, 0}, {0, 60}}},
      {"pushed back no further than the row's start allows", {Bar(0, 0, 0, 40), Bar(1, 0, 50, 40)}, 60, false, {20},
       {{0, 0}, {0, 40}}},
      {"a full-size bar keeps its row to itself", {Bar(0, 0, 0, 50), Bar(1, 0, 80, 50, 20, true), Bar(2, 1, 0, 50)},
       300, false, {20, 20, 20}, {{1, 0}, {0, 0}, {2, 0}}},
      {"one row when limited", {Bar(0, 0, 0, 50), Bar(1, 3, 20, 50)}, 300, true, {20}, {{0, 0}, {0, 50}}},
      {"hidden bars keep their row but size nothing", {Bar(0, 0, 0, 50, 40, false, false), Bar(1, 1, 0, 50)}, 300,
       false, {0, 20}, {{0, 0}, {1, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Arranging writes into the bars, and the table is const, so each case works on a copy.
    auto bars = c.Bars;
    const TvtDockRows rows = ArrangeDockBars(bars, c.Inner, c.OneRow, false);
    EXPECT_EQ(rows.RowSizes, c.RowSizes);
    for (std::size_t id = 0; id < c.RowAndPlaced.size(); ++id) {
      const auto& bar = ById(bars, static_cast<int>(id));
      EXPECT_EQ(bar.Row, c.RowAndPlaced[id].first) << "bar " << id;
      // A hidden bar takes no room, so just its row is checked, not a position.
      if (bar.Shown) {
        EXPECT_EQ(bar.Placed, c.RowAndPlaced[id].second) << "bar " << id;
      }
    }
  }
}

TEST(DockArrangement, ClipStoresTheWorkingPositions) {
  std::vector<TvtDockBarPlace> bars{Bar(0, 0, 0, 40), Bar(1, 0, 90, 40)};
  ArrangeDockBars(bars, 100, false, false);
  EXPECT_EQ(ById(bars, 1).Pos, 90);  // kept: the bar only shows pushed back
  // With the last argument true the pushed-back position is written into Pos, so 90 becomes 100 -
  // 40 = 60 and the earlier wish is gone.
  ArrangeDockBars(bars, 100, false, true);
  EXPECT_EQ(ById(bars, 1).Pos, 60);
}

// The outer five pixels of a row mean "between rows" and the rest means "into this row". For row
// 0, 0..4 inserts before row 0, while 19..23 inserts before row 2, because the empty row 1 is
// skipped. Past the last row the answer is the new row 3, with Before still set at 58 but no
// longer at 63.
TEST(DockRows, RowAtACoordinateAndTheInsertionRow) {
  const std::vector<int> sizes{20, 0, 30};  // row 0: 0..23, row 1 empty, row 2: 24..57
  struct Case {
    int C;
    int RowAt;
    int Insert;
    bool Before;
  };
  const Case cases[] = {
      {0, 0, 0, true},   {4, 0, 0, true},   {5, 0, 0, false},  {18, 0, 0, false}, {19, 0, 2, true},
      {23, 0, 2, true},  {24, 2, 2, true},  {29, 2, 2, false}, {52, 2, 2, false}, {53, 2, 3, true},
      {57, 2, 3, true},  {58, 3, 3, true},  {63, 3, 3, false}, {500, 3, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.C);
    EXPECT_EQ(DockRowAt(sizes, c.C), c.RowAt);
    bool before = false;
    EXPECT_EQ(DockInsertionRowAt(sizes, c.C, before), c.Insert);
    EXPECT_EQ(before, c.Before);
  }
  bool before = true;
  EXPECT_EQ(DockInsertionRowAt({}, 2, before), 0);
  EXPECT_TRUE(before);
}

// Bar 2 starts in row 9 at position 9, so its old place cannot pass for a result. A centre of 36
// is the middle of row 1, while 26 lies in that row's first five pixels: there the dropped bar
// takes row 1 and the bar already in it moves to row 2.
TEST(DockRows, ADropMakesRoomForItsRow) {
  const std::vector<int> sizes{20, 20};  // rows 0..23 and 24..47
  struct Case {
    const char* Name;
    int Centre;
    bool FullSize;
    int DroppedRow;
    std::vector<int> OtherRows;
  };
  const Case cases[] = {
      {"into row 1", 36, false, 1, {0, 1}},
      {"before row 1", 26, false, 1, {0, 2}},
      {"before row 0", 2, false, 0, {1, 2}},
      {"full size into a row with others: a new row after it", 36, true, 2, {0, 1}},
      {"after the last row", 60, false, 2, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TvtDockBarPlace> bars{Bar(0, 0, 0, 50), Bar(1, 1, 0, 50), Bar(2, 9, 9, 50, 20, c.FullSize)};
    // The 33 is the position along the row and must arrive in Pos unchanged. The checks below read
    // the bars by index, so the drop must also keep the order of the vector.
    DropDockBar(bars, 2, sizes, c.Centre, 33);
    EXPECT_EQ(bars[2].Row, c.DroppedRow);
    EXPECT_EQ(bars[2].Pos, 33);
    EXPECT_EQ(bars[0].Row, c.OtherRows[0]);
    EXPECT_EQ(bars[1].Row, c.OtherRows[1]);
  }
}

TEST(DockHandles, HandleSizesAndGripOffsets) {
  EXPECT_EQ(DragHandleSize(false, TvtDragHandle::vdhSingle), 6);
  EXPECT_EQ(DragHandleSize(false, TvtDragHandle::vdhDouble), 9);
  EXPECT_EQ(DragHandleSize(false, TvtDragHandle::vdhNone), 0);
  // With the first argument true the size is 14 even for vdhNone, so here it does not come from
  // the kind of handle.
  EXPECT_EQ(DragHandleSize(true, TvtDragHandle::vdhNone), 14);
  EXPECT_EQ(GripOffset(true, TvtDragHandle::vdhSingle), 5);
  EXPECT_EQ(GripOffset(false, TvtDragHandle::vdhDouble), 2);
}

// A form with a top dock; bars are tool windows of the given client size.
struct DockFixture : ::testing::Test {
  std::unique_ptr<QWidget> Form{testing::NewHost(QColor(220, 220, 220), QSize(400, 300))};
  // Members are initialised in declaration order, and this one needs Form's pointer, so it must
  // stay below Form.
  TvtDock* Dock = new TvtDock(Form.get(), TvtDockPosition::vdpTop);

  // Size, row and position are set before SetParent, because joining the dock is what makes it lay
  // the bar out.
  TvtToolWindow* NewBar(int Width, int Height, int Row, int Pos = 0) {
    auto* bar = new TvtToolWindow(Form.get());
    bar->SetClientAreaWidth(Width);
    bar->SetClientAreaHeight(Height);
    bar->SetDockRow(Row);
    bar->SetDockPos(Pos);
    bar->SetParent(Dock);
    return bar;
  }
};

TEST_F(DockFixture, TheDockIsAsThickAsItsRowsAndKeepsToItsEdge) {
  ASSERT_TRUE(testing::ShowActive(Form.get()));
  EXPECT_EQ(Dock->height(), 0);
  // An empty dock has no thickness at all; FixAlign keeps it one pixel thick.
  Dock->SetFixAlign(true);
  EXPECT_EQ(Dock->height(), 1);
  auto* a = NewBar(60, 20, 0);
  auto* b = NewBar(60, 30, 0, 100);
  EXPECT_EQ(Dock->height(), 34);
  EXPECT_EQ(Dock->width(), 400);
  // Both bars fill the row's thickness of 30 + 4 = 34, although this one asked for 20. Along the
  // row a bar is 10 pixels longer than its client width of 60.
  EXPECT_EQ(a->geometry(), QRect(0, 0, 70, 34));
  EXPECT_EQ(b->geometry(), QRect(100, 0, 70, 34));
  Form->resize(500, 300);
  EXPECT_EQ(Dock->width(), 500);

  auto* c = NewBar(60, 20, 1);
  auto* d = NewBar(60, 20, 2);
  EXPECT_EQ(Dock->height(), 34 + 24 + 24);
  delete c;  // the only bar of row 1: row 2 moves up
  EXPECT_EQ(d->DockRow(), 1);
  EXPECT_EQ(Dock->height(), 34 + 24);
  EXPECT_EQ(Dock->ToolbarCount(), 3);

  d->setVisible(false);
  // The row of the hidden bar shrinks to nothing, and ToolbarCount leaves the bar out.
  EXPECT_EQ(Dock->height(), 34);
  EXPECT_EQ(Dock->ToolbarCount(), 2);

  // A top dock that holds bars refuses to turn into a side dock, and a dock cannot be created
  // inside a tool window.
  EXPECT_THROW(Dock->SetPosition(TvtDockPosition::vdpLeft), foundation::Exception);
  EXPECT_THROW({ TvtDock inner(a); }, foundation::Exception);
}

TEST_F(DockFixture, ABottomDockKeepsItsBottomEdgeAndSideDocksFitBetween) {
  auto* bottom = new TvtDock(Form.get(), TvtDockPosition::vdpBottom);
  auto* left = new TvtDock(Form.get(), TvtDockPosition::vdpLeft);
  NewBar(60, 20, 0);
  auto* bar = new TvtToolWindow(Form.get());
  bar->SetClientAreaHeight(30);
  bar->SetParent(bottom);
  // The bottom dock grows upwards, to a top of 266. The left dock gets the space between the two
  // others, 24 to 265; QRect::bottom() is the last pixel inside, hence the extra - 1.
  EXPECT_EQ(bottom->geometry(), QRect(0, 300 - 34, 400, 34));
  EXPECT_EQ(left->geometry().top(), 24);
  EXPECT_EQ(left->geometry().bottom(), 300 - 34 - 1);
}

struct DockDragFixture : DockFixture {
  TvtToolWindow* Row0 = nullptr;
  TvtToolWindow* Row1 = nullptr;
  TvtToolWindow* Tool = nullptr;

  // Giving Tool the form as parent, not the dock, makes it float. The two docked bars make rows
  // 0..23 and 24..47, which the drag below relies on.
  void SetUp() override {
    Row0 = NewBar(60, 20, 0);
    Row1 = NewBar(60, 20, 1);
    Tool = new TvtToolWindow(Form.get());
    Tool->SetClientAreaWidth(50);
    Tool->SetClientAreaHeight(20);
    Tool->SetFloatingPosition(QPoint(120, 260));
    Tool->SetParent(Form.get());
    ASSERT_TRUE(testing::ShowActive(Form.get(), QPoint(50, 50)));
    ASSERT_TRUE(WaitUntil([&] { return Tool->isVisible(); }));
    ASSERT_EQ(Dock->height(), 48);
  }

  // Drags the floating tool by its caption so that, docked, its rectangle is centred on
  // dock row 1 at x = 200.
  void DragOntoRow1(bool Ctrl) {
    const QPoint grab = Tool->CaptionRect().center();
    QTest::mousePress(Tool, Qt::LeftButton, {}, grab);
    ASSERT_EQ(Tool->Loop(), TvtCustomToolWindow::TLoop::Moving);
    if (Ctrl) QTest::keyPress(Tool, Qt::Key_Control);
    const int dockedHeight = Tool->BarSizes().height() + 4;
    // Scales the grab point from the floating height to the docked height. For example, a grab at
    // y = 10 in a window 47 high becomes 10 * 23 / 46 = 5 in a bar 24 high.
    const int offset = grab.y() * (dockedHeight - 1) / (Tool->height() - 1);
    // The docked rectangle gets its top at 36 - 11 = 25 and so its centre at 36, clear of the
    // five-pixel edges of row 1 that would open a new row.
    const QPoint global = Dock->mapToGlobal(QPoint(200, 36 - (dockedHeight - 1) / 2 + offset));
    QTest::mouseMove(Tool, Tool->mapFromGlobal(global));
    if (Ctrl) {
      EXPECT_EQ(Tool->MoveTarget(), nullptr);
    } else {
      EXPECT_EQ(Tool->MoveTarget(), Dock);
      EXPECT_EQ(Tool->Outline()->Thickness(), 1);
    }
    // Ctrl is let go after the button, so it is still held at the moment of the drop.
    QTest::mouseRelease(Tool, Qt::LeftButton, {}, Tool->mapFromGlobal(global));
    if (Ctrl) QTest::keyRelease(Tool, Qt::Key_Control);
  }
};

TEST_F(DockDragFixture, DraggedOntoADockItDocksIntoTheRowUnderTheDropPoint) {
  DragOntoRow1(false);
  // Docking does not have to be finished when the button is released, so the test waits for it.
  ASSERT_TRUE(WaitUntil([&] { return Tool->Docked(); }));
  EXPECT_EQ(Tool->DockedTo(), Dock);
  EXPECT_EQ(Tool->DockRow(), 1);
  EXPECT_EQ(Row1->DockRow(), 1);
  EXPECT_EQ(Dock->ToolbarCount(), 3);
  EXPECT_EQ(Dock->height(), 48);
  EXPECT_FALSE(Tool->isWindow());
  EXPECT_TRUE(WaitUntil([&] { return Tool->isVisible(); }));
  EXPECT_TRUE(std::find(FloatingToolWindows().begin(), FloatingToolWindows().end(), Tool) ==
              FloatingToolWindows().end());

  // Dragged off by its handle, it floats again where it was dropped.
  const QPoint handle(3, Tool->height() / 2);
  // This point lies well below the 48 pixels of the dock, so no dock is the target. The grab at x
  // = 3 falls within the 6 pixels of a single drag handle.
  const QPoint drop = Form->mapToGlobal(QPoint(150, 200));
  QTest::mousePress(Tool, Qt::LeftButton, {}, handle);
  ASSERT_EQ(Tool->Loop(), TvtCustomToolWindow::TLoop::Moving);
  QTest::mouseMove(Tool, Tool->mapFromGlobal(drop));
  EXPECT_EQ(Tool->MoveTarget(), nullptr);
  QTest::mouseRelease(Tool, Qt::LeftButton, {}, Tool->mapFromGlobal(drop));
  ASSERT_TRUE(WaitUntil([&] { return Tool->Floating(); }));
  EXPECT_TRUE(Tool->isWindow());
  EXPECT_EQ(Dock->ToolbarCount(), 2);
  EXPECT_EQ(Tool->LastDock(), Dock);
  EXPECT_TRUE(WaitUntil([&] { return Tool->isVisible(); }));
  EXPECT_TRUE(Tool->geometry().contains(drop));

  // A double click on the caption docks it into its last dock again.
  QTest::mouseDClick(Tool, Qt::LeftButton, {}, Tool->CaptionRect().center());
  ASSERT_TRUE(WaitUntil([&] { return Tool->Docked(); }));
  EXPECT_EQ(Tool->DockedTo(), Dock);
  // A press on the caption starts a move, so this makes sure that the double click leaves none
  // running.
  EXPECT_EQ(Tool->Loop(), TvtCustomToolWindow::TLoop::None);
  EXPECT_EQ(Dock->ToolbarCount(), 3);
}

TEST_F(DockDragFixture, WithCtrlHeldItNeverDocks) {
  const QPoint before = Tool->pos();
  DragOntoRow1(true);
  QCoreApplication::processEvents();  // a queued dock would run here
  EXPECT_TRUE(Tool->Floating());
  EXPECT_FALSE(Tool->Docked());
  // Shows that the drag itself worked, so staying afloat is not just the result of a drop that did
  // nothing.
  EXPECT_NE(Tool->pos(), before);
  EXPECT_EQ(Dock->ToolbarCount(), 2);
}

}  // namespace vt_dock_test
}  // namespace controls
