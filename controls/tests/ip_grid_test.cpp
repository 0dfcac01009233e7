/*
 * Runs the database grid over a memory table of six rows and checks sorting by title, the search
 * box in a title, locating by typed keys, edits copied to selected rows, comparison with a second
 * table, and title hints. GridHost wires table, grid and callbacks together, and the tests act
 * through mouse and key events or the grid's own methods. Results are read from the table's
 * current record and order, from the grid's selection and from grabbed pixels. Some work of the
 * grid is delayed or queued, so those checks wait for the event loop.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "controls/edits/grid_search_box.h"
#include "controls/edits/ip_grid.h"
#include "controls/edits/locate_dialog.h"
#include "controls/tests/test_support.h"

namespace controls {
namespace ip_grid_test {

using testing::ShowActive;
using testing::WaitUntil;

// These serve both as column numbers and as field numbers, so they must keep the order of the
// AddField calls in GridHost.
enum { kId, kName, kCount, kFlag, kNotes, kStamp };

// A form with a grid over a memory table of six rows, a little below the form's top so
// that the search box's caption panel fits above the titles.
class GridHost {
 public:
  GridHost() : form(testing::NewHost(QColor(230, 230, 230), QSize(560, 320))) {
    table.AddField("Id", TFieldType::ftInteger, "Id", 5, true);
    table.AddField("Name", TFieldType::ftString, "Name~of user", 12);
    table.AddField("Count", TFieldType::ftInteger);
    table.AddField("Flag", TFieldType::ftBoolean);
    table.AddField("Notes", TFieldType::ftMemo);
    table.AddField("Stamp", TFieldType::ftDateTime);
    table.Open();
    const char* names[] = {"Anna", "Bert", "Dana", "Bernd", "Jan", "Olga"};
    // Bernd's empty value is deliberate: the sort, the comparison of orders and the 'n' key all
    // need a record without a count.
    const TFieldValue counts[] = {int64_t{3}, int64_t{12}, int64_t{1}, TFieldValue{}, int64_t{2}, int64_t{21}};
    for (int i = 0; i < 6; ++i)
      table.AppendRecord({int64_t{i + 1}, std::string(names[i]), counts[i], i % 2 == 1, std::string("memo"), 45000.0});
    // Appending moves through the table, so the tests are given a known starting point: the first
    // record, Anna.
    table.First();
    grid = new ThvxIPGrid(form.get());
    grid->setGeometry(10, 60, 540, 250);
    grid->setFont(testing::CrispFont());
    grid->SetDataSet(&table);
    // Only Name gets a loupe, which gives the tests one column with the search icon and others
    // without it.
    grid->hvxOnFieldNameShowSearchIcon = [](ThvxIPGrid*, const QString& name, bool& show) {
      show = name == QStringLiteral("Name");
    };
    grid->hvxOnFieldCanSortByTitleClick = [](ThvxIPGrid*, const QString&, bool& can) { can = true; };
    // The grid asks this function for the time, so a test can let seconds pass by changing now,
    // without waiting.
    grid->Clock = [this] { return now; };
  }
  bool Show() { return ShowActive(form.get()); }
  // Without fromRight the point lies 15 pixels left of the title's middle, which is x 35 in a
  // title 100 wide and so clear of the loupe at the right. With fromRight it is counted back from
  // the right edge.
  QPoint TitlePoint(int column, int fromRight = -1) const {
    QHeaderView* h = grid->horizontalHeader();
    const int left = h->sectionViewportPosition(column);
    const int x = fromRight < 0 ? left + h->sectionSize(column) / 2 - 15 : left + h->sectionSize(column) - fromRight;
    return QPoint(x, h->height() / 2);
  }
  void ClickTitle(int column, int fromRight = -1) {
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, TitlePoint(column, fromRight));
  }
  // Reads the rows in the order the table has at the moment, so a sort shows up as a changed list
  // of ids.
  std::vector<int64_t> Ids() const {
    std::vector<int64_t> out;
    for (int r = 0; r < table.RecordCount(); ++r) out.push_back(std::get<int64_t>(table.ValueAt(r, kId)));
    return out;
  }
  QString Current(int field) const { return QString::fromStdString(table.DisplayText(field)); }
  // Row numbers here start at 0, while RecNo starts at 1; the tests subtract 1 where they compare
  // the two.
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (TBookmark b : grid->SelectedBookmarks()) rows.push_back(table.RowOf(b));
    return rows;
  }
  void Key(QChar c) { QTest::keyClick(grid, c.toLatin1()); }

  // Declared before form and so destroyed after it: the grid, a child of the form, still has its
  // table while it is being deleted.
  TMemTable table;
  std::unique_ptr<QWidget> form;
  ThvxIPGrid* grid;
  // In milliseconds. The starting value has no meaning of its own; only differences count.
  int64_t now = 1'000'000;
};

TEST(IPGrid, ThreeTitleClicksSortAscendingDescendingThenUnsortedWithTheirImages) {
  struct Case {
    int Column;
    std::vector<std::vector<int64_t>> Orders;  // after each of three clicks
    std::vector<int> Images;
  };
  // Ascending by Count starts with record 4, whose count is empty, followed by 1, 2, 3, 12 and 21;
  // descending is the exact reverse. Images 0 and 2 are the arrows, 1 and 3 the same arrows with
  // the loupe, 4 the loupe alone, and -1 stands for no image.
  const Case cases[] = {
      {kCount, {{4, 3, 5, 1, 2, 6}, {6, 2, 1, 5, 3, 4}, {1, 2, 3, 4, 5, 6}}, {0, 2, -1}},
      {kName, {{1, 4, 2, 3, 5, 6}, {6, 5, 3, 2, 4, 1}, {1, 2, 3, 4, 5, 6}}, {1, 3, 4}},  // with the loupe
      {kNotes, {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}, {-1, -1, -1}},  // memo: never
  };
  for (const Case& c : cases) {
    GridHost h;
    ASSERT_TRUE(h.Show());
    for (int click = 0; click < 3; ++click) {
      h.ClickTitle(c.Column);
      EXPECT_EQ(h.Ids(), c.Orders[static_cast<std::size_t>(click)]) << "column " << c.Column << " click " << click;
      EXPECT_EQ(h.grid->TitleImageOf(c.Column), c.Images[static_cast<std::size_t>(click)])
          << "column " << c.Column << " click " << click;
      // The title shows the image: its pixels, magenta left out, at the title's right edge.
      const int image = c.Images[static_cast<std::size_t>(click)];
      QHeaderView* header = h.grid->horizontalHeader();
      const QImage shot = testing::Grab(header->viewport());
      const QRect title(header->sectionViewportPosition(c.Column), 0, header->sectionSize(c.Column), header->height());
      // (An arrow with the loupe holds the plain arrow's and the plain loupe's pixels: the
      // image shown is the one with the most pixels that all match.)
      int shown = -1, shownPixels = 0;
      for (int i = 0; i < 5; ++i) {
        const QImage art = h.grid->TitleImages()[static_cast<std::size_t>(i)].toImage();
        ASSERT_FALSE(art.isNull());
        // Works out where the grid draws an image of this size: one pixel in from the title's
        // right edge and centred in its height.
        const QPoint at(title.right() - art.width() - 1, title.top() + (title.height() - art.height()) / 2);
        bool same = true;
        int pixels = 0;
        // Only fully opaque pixels are compared, since the title shows through the others. The
        // loops end at the first pixel that differs.
        for (int y = 0; y < art.height() && same; ++y)
          for (int x = 0; x < art.width() && same; ++x)
            if (qAlpha(art.pixel(x, y)) == 255) {
              ++pixels;
              same = shot.pixelColor(at + QPoint(x, y)) == art.pixelColor(x, y);
            }
        // A larger full match replaces a smaller one, so an arrow with a loupe wins over its two
        // parts. With no match the result stays -1.
        if (same && pixels > shownPixels) shown = i, shownPixels = pixels;
      }
      EXPECT_EQ(shown, image) << "column " << c.Column << " click " << click;
    }
    // The third click has to remove the temporary index as well as restore the order.
    EXPECT_FALSE(h.table.HasIndex(ThvxIPGrid::kTempIndex));
  }
}

TEST(IPGrid, TitleClicksNeedTheSortPermissionAndLeaveTheResizeZoneAlone) {
  GridHost h;
  ASSERT_TRUE(h.Show());
  QStringList asked;
  h.grid->hvxOnFieldCanSortByTitleClick = [&](ThvxIPGrid*, const QString& name, bool& can) {
    asked << name;
    (void)can;  // left as it starts
  };
  // Loupe column: the press may go on (it starts true), the click itself starts false.
  h.ClickTitle(kName);
  // The question comes twice, once for the press and once for the finished click. The second
  // starts with false and the handler leaves it so, hence no sort.
  EXPECT_EQ(asked, QStringList({"Name", "Name"}));
  EXPECT_EQ(h.Ids(), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
  // Plain column: the press is vetoed from the start.
  asked.clear();
  h.ClickTitle(kCount);
  // Asked once: the press is refused, so no click follows that could ask again.
  EXPECT_EQ(asked, QStringList({"Count"}));

  // A press on a section edge resizes and never sorts.
  h.grid->hvxOnFieldCanSortByTitleClick = [](ThvxIPGrid*, const QString&, bool& can) { can = true; };
  QHeaderView* header = h.grid->horizontalHeader();
  // The first pixel after the Count title, right on the border where a drag changes the column's
  // width.
  const int edge = header->sectionViewportPosition(kCount) + header->sectionSize(kCount);
  ASSERT_TRUE(static_cast<THvxTitleHeader*>(header)->InResizeZone(edge));
  const int width = header->sectionSize(kCount);
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, 5));
  QTest::mouseMove(header->viewport(), QPoint(edge + 30, 5));
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 30, 5));
  EXPECT_GT(header->sectionSize(kCount), width);
  // Sorting was allowed for every column just above, so the empty index shows that the resize zone
  // alone kept the drag from sorting.
  EXPECT_TRUE(h.table.IndexFieldNames().empty());
}

TEST(IPGrid, LoupeOpensTheSearchBoxTypingSelectsAndF3FindsTheNextWrappingOnce) {
  GridHost h;
  ASSERT_TRUE(h.Show());
  // Starts on Dana, which contains "an" but does not begin with it. Typing must therefore leave
  // this record and go to Anna.
  h.table.SetRecNo(3);
  h.ClickTitle(kName, 8);  // within the loupe's 20 pixels
  ASSERT_TRUE(WaitUntil([&] { return h.grid->SearchBox() && h.grid->SearchBox()->hasFocus(); }));
  TGridSearchBox* box = h.grid->SearchBox();
  QHeaderView* header = h.grid->horizontalHeader();
  EXPECT_EQ(box->geometry(), QRect(header->pos() + QPoint(header->sectionViewportPosition(kName), 0),
                                   QSize(header->sectionSize(kName), header->height() - 1)));
  EXPECT_EQ(box->SearchDelay(), 200);
  QFrame* panel = h.grid->SearchCaptionPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parentWidget(), h.form.get());
  // QRect::bottom() is the last row inside the panel, so the next row is the top of the box: the
  // caption sits directly on it without a gap. Both are compared in the form's coordinates.
  EXPECT_EQ(panel->geometry().bottom() + 1, h.grid->mapTo(h.form.get(), box->geometry().topLeft()).y());
  // The tilde in the label "Name~of user" marks a line break in the title and appears as a space
  // here.
  EXPECT_EQ(panel->findChild<QLabel*>()->text(), QStringLiteral("Name of user"));

  QTest::keyClicks(box, "an");
  // The search starts after the box's 200 ms delay, so the result has to be waited for.
  ASSERT_TRUE(WaitUntil([&] { return h.Current(kName) == QStringLiteral("Anna"); }));
  EXPECT_EQ(h.SelectedRows(), std::vector<int>{0});

  // While the box has the focus the matches in the column are marked red.
  const QRect dana = h.grid->visualRect(h.grid->model()->index(2, kName));
  const QImage shot = testing::Grab(h.grid->viewport());
  int red = 0;
  for (int y = dana.top(); y <= dana.bottom(); ++y)
    for (int x = dana.left(); x <= dana.right(); ++x) red += shot.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
  // Dana contains "an" and is not the selected row, so the red can only come from the marking. A
  // small threshold is used because smoothed letter edges are not pure red.
  EXPECT_GT(red, 5);

  // F3: the next containing "an", wrapping once; nothing found returns to the start.
  for (const char* expected : {"Dana", "Jan", "Anna"}) {
    QTest::keyClick(box, Qt::Key_F3);
    EXPECT_EQ(h.Current(kName), QString::fromLatin1(expected));
    EXPECT_EQ(h.SelectedRows(), std::vector<int>{h.table.RecNo() - 1});
  }
  // Puts the record on Bernd, so that a failed search has a position to come back to that is
  // neither the first row nor the last match.
  h.table.SetRecNo(4);
  box->setText(QStringLiteral("zz"));
  QTest::keyClick(box, Qt::Key_F3);
  EXPECT_EQ(h.Current(kName), QStringLiteral("Bernd"));
  EXPECT_EQ(h.SelectedRows(), std::vector<int>{3});

  // Leaving the box frees it and its caption.
  h.grid->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return !h.grid->SearchBox() && !h.grid->SearchCaptionPanel(); }));
}

TEST(IPGrid, TypingLocatesByFieldTypeWithinTwoSeconds) {
  struct Step {
    int Column;
    int64_t AtMs;
    char Key;
    const char* Expect;  // the current row's text in that column
  };
  // The times count from the start of the test. '2' at 500 ms extends "1" to "12"; at 3500 ms
  // three seconds have passed, so it begins a new search. Changing the column also begins one: 'b'
  // comes just 100 ms after 'x' and still finds Bert. "ber" fits Bert and Bernd and stays on Bert,
  // the earlier one, until 'n' decides.
  const Step steps[] = {
      {kCount, 0, '1', "1"},      {kCount, 500, '2', "12"},  // within 2 s: "12"
      {kCount, 3500, '2', "2"},                              // later: a new search
      {kCount, 3600, 'n', ""},                               // the empty value
      {kFlag, 3700, 'Y', "True"}, {kFlag, 3800, 'n', "False"}, {kFlag, 3900, 't', "True"},
      {kFlag, 4000, 'F', "False"}, {kFlag, 4100, '1', "True"}, {kFlag, 4200, 'x', "True"},  // not a key
      {kName, 4300, 'b', "Bert"},  {kName, 4400, 'e', "Bert"}, {kName, 4500, 'r', "Bert"},
      {kName, 4600, 'n', "Bernd"},  // "bern"
      {kStamp, 4700, '2', "2023-03-15 00:00:00"},  // date-time: nothing
  };
  GridHost h;
  // In a read-only grid the keys cannot open a cell editor, so they all go to the search.
  h.grid->SetReadOnly(true);
  ASSERT_TRUE(h.Show());
  h.grid->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return h.grid->hasFocus(); }));
  const int64_t start = h.now;
  // A sort (a model reset) keeps the current column for typing.
  int column = kCount;
  h.grid->setCurrentIndex(h.grid->model()->index(0, column));
  h.grid->SortByField(QStringLiteral("Id"));
  ASSERT_EQ(h.table.IndexFieldNames(), "Id");
  for (const Step& s : steps) {
    // The current cell is set only when the column changes, and on the record already reached, so
    // that the steps within a column follow one another undisturbed.
    if (s.Column != column) {
      column = s.Column;
      h.grid->setCurrentIndex(h.grid->model()->index(h.table.RecNo() - 1, column));
    }
    h.now = start + s.AtMs;
    h.Key(QLatin1Char(s.Key));
    EXPECT_EQ(h.Current(s.Column), QString::fromLatin1(s.Expect)) << "key " << s.Key << " at " << s.AtMs;
  }

  // An editable column of an editable grid takes the keys into its editor instead.
  h.grid->SetReadOnly(false);
  h.grid->setCurrentIndex(h.grid->model()->index(0, kCount));
  // Called directly, since a key event would open the editor; false means the grid leaves the key
  // to it.
  EXPECT_FALSE(h.grid->LocateOnKey('1', QStringLiteral("1")));
  // The read-only Id column still locates.
  h.grid->setCurrentIndex(h.grid->model()->index(0, kId));
  // Five seconds on, so that nothing typed before can join the new search.
  h.now += 5000;
  EXPECT_TRUE(h.grid->LocateOnKey('5', QStringLiteral("5")));
  EXPECT_EQ(h.Current(kId), QStringLiteral("5"));
}

TEST(IPGrid, AnEditOfOneFieldGoesIntoEverySelectedRow) {
  GridHost h;
  ASSERT_TRUE(h.Show());
  QWidget* vp = h.grid->viewport();
  const auto rowPoint = [&](int row) { return h.grid->visualRect(h.grid->model()->index(row, kCount)).center(); };
  // A click and a shift-click select rows 1 to 5 and leave out row 0, which later shows that
  // unselected rows keep their value.
  QTest::mouseClick(vp, Qt::LeftButton, {}, rowPoint(1));
  QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, rowPoint(5));
  ASSERT_EQ(h.SelectedRows(), (std::vector<int>{1, 2, 3, 4, 5}));
  int scrolls = 0;
  // Counts the record changes that reach the outside. The copy has to visit other records, yet
  // users of the table must not notice.
  h.table.AfterScroll = [&](TMemTable&) { ++scrolls; };

  ASSERT_TRUE(h.grid->model()->setData(h.grid->model()->index(5, kCount), 77));
  // The copy runs as a queued call after setData has returned, so the other rows change only once
  // events are processed.
  ASSERT_TRUE(WaitUntil([&] { return h.table.DisplayTextAt(1, kCount) == "77"; }));
  for (int row = 0; row < 6; ++row)
    EXPECT_EQ(h.table.DisplayTextAt(row, kCount), row == 0 ? "3" : "77") << "row " << row;
  EXPECT_EQ(h.table.RecNo(), 6) << "back on the edited row";
  EXPECT_EQ(scrolls, 0) << "after-scroll suspended during the copy";
  EXPECT_EQ(h.SelectedRows(), (std::vector<int>{1, 2, 3, 4, 5}));

  // One selected row: nothing is copied.
  QTest::mouseClick(vp, Qt::LeftButton, {}, rowPoint(0));
  ASSERT_TRUE(h.grid->model()->setData(h.grid->model()->index(0, kCount), 5));
  QCoreApplication::processEvents();  // the copy is a queued call
  EXPECT_EQ(h.table.DisplayTextAt(1, kCount), "77");
}

TEST(IPGrid, ComparisonPaintsDifferingCellsRedWithWhiteBoldText) {
  GridHost h;
  TMemTable other;
  other.AddField("Id", TFieldType::ftInteger);
  other.AddField("Name", TFieldType::ftString);
  // Holds "3" as text where the grid's table holds the integer 3. The types differ, and the case
  // below expects that to count as a difference.
  other.AddField("Count", TFieldType::ftString);  // another kind: compared by value
  other.Open();
  other.AppendRecord({int64_t{1}, std::string("ANNA"), std::string("3")});
  other.AppendRecord({int64_t{2}, std::string("Robert"), std::string("12")});
  other.AppendRecord({int64_t{3}, std::string("Dana"), std::string("1")});
  h.grid->hvxDatasetToCompare = &other;

  struct Case {
    const char* Link;
    int Row, Field;
    bool Differs;
  };
  // The link names the fields that find the partner row. "Id;Name" looks for 2 and Bert, finds
  // only 2 and Robert, and so has nothing to compare. "Id;;Name" stops after Id, finds Robert and
  // reports the difference. Without a partner row or a matching field a cell counts as equal.
  const Case cases[] = {
      {"Id", 0, kName, false},           // same text, other case
      {"Id", 1, kName, true},            // Bert / Robert
      {"Id", 3, kName, false},           // no such key in the other table
      {"Id", 0, kFlag, false},           // no such field there
      {"Id", 0, kCount, true},           // integer 3 against text "3"
      {"Id;Name", 1, kName, false},      // no row with both keys
      {"Id;;Name", 1, kName, true},      // keys end at the first empty one
      {"Id;Id;Id", 1, kName, false},     // three keys: nothing, though the row differs
      {"Nope", 1, kName, false},
      {"", 1, kName, false},
  };
  for (const Case& c : cases) {
    h.grid->hvxDatasetUniqueIdLink = QString::fromLatin1(c.Link);
    EXPECT_EQ(h.grid->CellDiffers(c.Row, c.Field), c.Differs) << c.Link << " row " << c.Row;
  }

  // The pixels: a red cell with white bold text, and no red in a cell that matches.
  h.grid->hvxDatasetUniqueIdLink = QStringLiteral("Id");
  ASSERT_TRUE(h.Show());
  const QImage shot = testing::Grab(h.grid->viewport());
  const auto count = [&](QRect r, QColor c) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += shot.pixelColor(x, y) == c ? 1 : 0;
    return n;
  };
  const QRect bert = h.grid->visualRect(h.grid->model()->index(1, kName));
  const QRect anna = h.grid->visualRect(h.grid->model()->index(0, kName));
  // More than half of the cell must be red, which takes a filled background and not just red
  // letters.
  EXPECT_GT(count(bert, Qt::red), bert.width() * bert.height() / 2);
  EXPECT_GT(count(bert, Qt::white), 5);
  EXPECT_EQ(count(anna, Qt::red), 0);
}

TEST(IPGrid, CaptureTextAndMemorySearch) {
  GridHost h;
  h.table.Fields(kStamp).Visible = false;
  const QStringList lines = h.grid->SelectedListText();
  // The parts are separated by tabs: field name, width, title, a read-only mark and an empty
  // group. Fields added without a width get 10. Id is the read-only field and has an empty mark
  // where the others have F. The hidden Stamp is left out.
  EXPECT_EQ(lines, QStringList({"Id\t5\tId\t\t", "Name\t12\tName~of user\tF\t", "Count\t10\tCount\tF\t",
                                "Flag\t10\tFlag\tF\t", "Notes\t10\tNotes\tF\t"}));
  h.grid->UseTFields = false;
  h.grid->Selected = QStringList({"Name\t20\tWho"});
  EXPECT_EQ(h.grid->SelectedListText(), h.grid->Selected);

  ASSERT_TRUE(h.Show());
  h.grid->SethvxEnableMemorySearch(true);
  // The indicator column is widened to make room for the search button and goes back to 13 when
  // the button is switched off.
  EXPECT_EQ(h.grid->IndicatorWidth(), 25);
  ASSERT_NE(h.grid->MemorySearchButton(), nullptr);
  EXPECT_TRUE(h.grid->MemorySearchButton()->isVisible());
  EXPECT_FALSE(h.grid->MemorySearchButton()->icon().isNull());
  h.grid->MemorySearchButton()->click();
  TLocateDialog* dialog = h.grid->MemorySearch();
  ASSERT_NE(dialog, nullptr);
  // The entry is looked up by field name, because its visible text may be the longer title.
  dialog->FieldBox()->setCurrentIndex(dialog->FieldBox()->findData(QStringLiteral("Name")));
  dialog->ValueEdit()->setText(QStringLiteral("BER"));
  EXPECT_TRUE(dialog->FindFirst());
  EXPECT_EQ(h.Current(kName), QStringLiteral("Bert"));
  EXPECT_TRUE(dialog->FindNext());
  EXPECT_EQ(h.Current(kName), QStringLiteral("Bernd"));
  // Bernd is the last match and the search does not start again from the top, unlike F3 in the
  // search box.
  EXPECT_FALSE(dialog->FindNext());
  dialog->CaseSensitiveBox()->setChecked(true);
  // No name contains "BER" in capitals, so the same text that found two records now finds none.
  EXPECT_FALSE(dialog->FindFirst());
  dialog->close();

  h.grid->SethvxEnableMemorySearch(false);
  EXPECT_EQ(h.grid->IndicatorWidth(), 13);
  EXPECT_FALSE(h.grid->MemorySearchButton()->isVisible());
  EXPECT_TRUE(h.grid->MemorySearchButton()->icon().isNull());
}

TEST(IPGrid, TitleHintsShowAboveTheTitleAndEnterActsAsADoubleClick) {
  GridHost h;
  h.grid->hvxOnGetTitleHintText = [](ThvxIPGrid*, int col, QString& text) {
    // The spaces are there to be trimmed: Count shows "How many", and the other columns are left
    // with an empty text.
    text = col == kCount ? QStringLiteral("  How many  ") : QStringLiteral("   ");
  };
  ASSERT_TRUE(h.Show());
  QHeaderView* header = h.grid->horizontalHeader();
  // Placed at once (no slide), so that its geometry is final when it shows.
  const bool animated = QApplication::isEffectEnabled(Qt::UI_AnimateTooltip);
  // Switched off for this one call and then put back to the value read before, since the setting
  // belongs to the whole application.
  QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
  h.grid->ShowTitleHint(kCount);
  QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, animated);
  ASSERT_NE(h.grid->HintWindow(), nullptr);
  THalvionHintWindow* hint = h.grid->HintWindow();
  ASSERT_TRUE(WaitUntil([&] { return hint->isVisible(); }));
  EXPECT_EQ(hint->Caption(), QStringLiteral("How many"));
  const QPoint title = header->mapToGlobal(QPoint(header->sectionViewportPosition(kCount), 0));
  EXPECT_EQ(hint->geometry().left(), title.x());
  EXPECT_LE(hint->geometry().bottom(), title.y());
  // The hint for Count is still open here, so a blank text must also close what is showing.
  h.grid->ShowTitleHint(kName);  // a blank text shows nothing
  EXPECT_FALSE(hint->isVisible());

  int doubles = 0;
  h.grid->OnDblClick = [&](ThvxIPGrid*) { ++doubles; };
  // Read-only, so that Return is not taken as the start of an edit and can be reported as a double
  // click.
  h.grid->SetReadOnly(true);
  h.grid->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return h.grid->hasFocus(); }));
  QTest::keyClick(h.grid, Qt::Key_Return);
  EXPECT_EQ(doubles, 1);
}

}  // namespace ip_grid_test
}  // namespace controls
