#include <gtest/gtest.h>

#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <memory>

#include "controls/tests/test_support.h"
#include "controls/tree/column_search.h"
#include "controls/tree/string_tree.h"
#include "controls/vt/vt_image_panel.h"
#include "controls/vt/vt_search_popup.h"

namespace controls {
namespace column_search_test {

using testing::WaitUntil;
using C = TVTColumnOption;

// A shown form with a string tree whose first column offers the search with a results list;
// the texts live beside the tree, by creation order.
struct SearchFixture {
  std::unique_ptr<QWidget> Form{testing::NewHost(Qt::white, QSize(420, 320))};
  TVirtualStringTree* Tree = new TVirtualStringTree(Form.get());
  std::vector<QString> Texts;
  int Ends = 0;
  TSearchList LastEnd;

  explicit SearchFixture(const std::vector<QString>& Rows, TVTColumnOptions Extra = {C::coUseSearchResultList,
                                                                                    C::coUseAutoSearch}) {
    Tree->setFont(testing::CrispFont());
    Tree->setGeometry(0, 0, 420, 320);
    Tree->Header()->AddColumn(QStringLiteral("Description"), 200);
    Tree->Header()->AddColumn(QStringLiteral("Account"), 100);
    Tree->Header()->SetOptions(Tree->Header()->Options() + TVTHeaderOption::hoVisible);
    TVirtualTreeColumn* c = Tree->Header()->Column(0);
    c->SetOptions(c->Options() + C::coShowSearchBtn + Extra);
    Tree->OnGetText = [this](QObject*, TVirtualNode* Node, int Column, TVSTTextType, QString& Text) {
      Text = Column == 0 ? Texts.at(Node->CreationOrder) : QStringLiteral("1234");
    };
    Add(Rows);
    Search()->OnSearchEnd = [this](QObject*, const QString&, int, const TSearchList& Matches) {
      ++Ends;
      LastEnd = Matches;
    };
  }
  ~SearchFixture() { Form.reset(); }
  void Add(const std::vector<QString>& Rows) {
    for (const QString& text : Rows) {
      Texts.push_back(text);
      Tree->AddChild(nullptr);
    }
  }
  TColumnSearch* Search() const { return Tree->ColumnSearch(); }
  // The rows are top-level: a row's number is its index among its siblings.
  TVirtualNode* Row(int Index) const { return Tree->RootNode()->Children.at(static_cast<size_t>(Index)); }
  static int RowOf(const TVirtualNode* Node) { return Node ? static_cast<int>(Node->Index) : -1; }
  bool Open() {
    if (!testing::ShowActive(Form.get())) return false;
    Search()->ShowSearchBox(0);
    return Search()->SearchBox(0) && WaitUntil([&] { return QApplication::focusWidget() == Search()->SearchBox(0)->Edit(); });
  }
  bool WaitEnds(int Count) { return WaitUntil([&] { return Ends >= Count; }); }
  QListView* Box() const { return Search()->SearchResultsBox(0); }
  std::vector<QString> Lines() const {
    std::vector<QString> out;
    for (int i = 0; Box() && i < Box()->model()->rowCount(); ++i)
      out.push_back(Box()->model()->index(i, 0).data().toString());
    return out;
  }
};

TSearchList Infos(std::initializer_list<std::pair<const char*, int>> Items) {
  TSearchList out;
  for (const auto& [text, duplicate] : Items) out.push_back({QString::fromUtf8(text), duplicate});
  return out;
}

// The search itself, through SearchText with the box open, case by case.
TEST(ColumnSearch, MatchesMaxResultsDuplicatesAndPrepareTable) {
  struct Case {
    const char* Name;
    std::vector<QString> Rows;
    QString Find;
    int MaxResults;
    bool ExcludeX;  // OnSearchPrepare clears Allowed at the row "x" (and never sets it again)
    TSearchList Expected;
  };
  const std::vector<Case> cases = {
      {"upper-case substring", {"Cab", "ABC", "x"}, "ab", 0, false, Infos({{"Cab", 0}, {"ABC", 0}})},
      {"max results", {"Cab", "ABC", "x"}, "ab", 1, false, Infos({{"Cab", 0}})},
      {"duplicates numbered", {"Door", "Hall", "Door", "door"}, "door", 0, false,
       Infos({{"Door", 0}, {"Door", 1}, {"door", 0}})},
      {"allowed stays cleared", {"a1", "x", "a2", "a3"}, "a", 0, true, Infos({{"a1", 0}})},
      {"no match", {"Cab", "ABC"}, "zz", 0, false, {}},
      // Upper-casing, not case folding: "ß" upper-cases to "SS", and the Kelvin sign is its
      // own upper case though it folds to "k".
      {"upper-casing beyond ASCII", {"Straße", "MASSE", "ſtop", "Stop"}, "ss", 0, false,
       Infos({{"Straße", 0}, {"MASSE", 0}})},
      {"a text to find beyond ASCII", {"Kilo", "\u212Aelvin", "Kelvin"}, "\u212A", 0, false,
       Infos({{"\u212Aelvin", 0}})},
      // Texts longer than the hash takes at once, alike but for their last characters.
      {"duplicates among texts alike to the end",
       {"Door 12345", "Door 12346", "Door 12345", "Door 1234", "Door 12345", "Door 1234 "}, "door", 0, false,
       Infos({{"Door 12345", 0}, {"Door 12346", 0}, {"Door 12345", 1}, {"Door 1234", 0}, {"Door 12345", 2},
              {"Door 1234 ", 0}})},
      {"duplicates numbered with max results", {"Door", "Hall", "Door", "Door"}, "o", 3, false,
       Infos({{"Door", 0}, {"Door", 1}, {"Door", 2}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SearchFixture f(c.Rows);
    ASSERT_TRUE(f.Open());
    f.Search()->SearchMaxResults = c.MaxResults;
    if (c.ExcludeX) {
      f.Search()->OnSearchPrepare = [](QObject*, unsigned, QString& Text, bool& Allowed) {
        if (Text == QStringLiteral("x")) Allowed = false;
      };
    }
    f.Search()->SearchText(0, c.Find);
    ASSERT_TRUE(f.WaitEnds(1));
    EXPECT_EQ(f.LastEnd, c.Expected);
    EXPECT_EQ(f.Search()->GetSearchResults(0), c.Expected);
    ASSERT_NE(f.Box(), nullptr);
    EXPECT_EQ(f.Box()->isVisible(), !c.Expected.empty());
  }
}

// The box is as wide as its widest line in the box's font plus the scroll bar, however many
// lines it holds and whichever line has the most characters.
TEST(ColumnSearch, TheResultsBoxIsAsWideAsItsWidestLine) {
  std::vector<QString> rows;
  for (int i = 0; i < 3000; ++i) rows.push_back(QStringLiteral("Zone %1 area %2").arg(i).arg(i % 8));
  rows.push_back(QStringLiteral("WWWWWWWWWWWW"));
  rows.push_back(QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiii"));
  rows.push_back(QStringLiteral("AVAVAVAVAVAVAVAV To Ty"));
  SearchFixture f(rows);
  ASSERT_TRUE(f.Open());
  const std::vector<std::vector<QString>> lists = {
      {"iiiiiiiiiiiiiiiiiiiiiiiiiiii", "WWWWWWWWWWWW"},
      {"AVAVAVAVAVAVAVAV To Ty", "Zone 1 area 1"},
      rows,
  };
  for (const std::vector<QString>& lines : lists) {
    TSearchList value;
    for (const QString& line : lines) value.push_back({line, 0});
    f.Search()->SetSearchResults(0, value);
    QListView* box = f.Box();
    ASSERT_NE(box, nullptr);
    const QFontMetrics metrics(box->font());
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    EXPECT_EQ(box->width(), widest + box->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, box) +
                                box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box))
        << lines.size() << " lines";
  }
  // Sized from the widths the search estimated while it matched.
  f.Search()->SearchText(0, QStringLiteral("a"));
  ASSERT_TRUE(f.WaitEnds(1));
  ASSERT_GT(f.LastEnd.size(), 3000u);
  const QFontMetrics metrics(f.Box()->font());
  int widest = 0;
  for (const TSearchResultInfo& line : f.LastEnd) widest = std::max(widest, metrics.horizontalAdvance(line.Text));
  EXPECT_EQ(f.Box()->width(), widest + f.Box()->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, f.Box()) +
                                  f.Box()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, f.Box()));
}

TEST(ColumnSearch, AColumnWithoutAutoSearchOrOutOfRangeSearchesNothing) {
  SearchFixture f({"Cab", "ABC"}, {C::coUseSearchResultList});
  f.Search()->SearchText(0, QStringLiteral("ab"));
  f.Search()->SearchText(7, QStringLiteral("ab"));
  EXPECT_FALSE(f.Search()->SearchRunning(0));
  QTest::qWait(50);
  EXPECT_EQ(f.Ends, 0);
}

// The header's button opens the box over the column; typing fills the results list, and a
// single result is chosen at once.
TEST(ColumnSearch, TypingInTheHeaderSearchBoxFillsTheResultsList) {
  SearchFixture f({"Burglary zone 1", "Restore zone 1", "Fire alarm", "Burglary zone 2"});
  ASSERT_TRUE(testing::ShowActive(f.Form.get()));
  auto* header = static_cast<TVTSearchHeaderView*>(f.Tree->header());
  const QRect button = header->SearchButtonRect(0);
  ASSERT_FALSE(button.isEmpty());
  EXPECT_TRUE(header->SearchButtonRect(1).isEmpty());
  QTest::mouseMove(header->viewport(), button.center());
  EXPECT_EQ(header->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(header->viewport(), QPoint(20, button.center().y()));
  EXPECT_NE(header->cursor().shape(), Qt::PointingHandCursor);

  int headerClicks = 0;
  f.Tree->OnHeaderClick = [&](QObject*, const TVTHeaderHitInfo&) { ++headerClicks; };
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, button.center());
  ASSERT_TRUE(f.Search()->SearchBoxShowing(0));
  EXPECT_EQ(headerClicks, 0);
  TvtPopupWindow* box = f.Search()->SearchBox(0);
  EXPECT_EQ(box->geometry().topLeft(), header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(0), 0)));
  EXPECT_FALSE(box->HeaderImage()->Picture().isNull());
  ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == box->Edit(); }));

  QTest::keyClicks(box->Edit(), QStringLiteral("burg"));
  ASSERT_TRUE(WaitUntil([&] { return f.Box() && f.Box()->isVisible() && f.Lines().size() == 2; }));
  EXPECT_EQ(f.Lines(), (std::vector<QString>{"Burglary zone 1", "Burglary zone 2"}));
  EXPECT_TRUE(f.Search()->SearchResultsShowing());

  QTest::keyClicks(box->Edit(), QStringLiteral("lary zone 2"));
  ASSERT_TRUE(WaitUntil([&] { return f.Lines().size() == 1; }));
  EXPECT_EQ(f.RowOf(f.Tree->FocusedNode()), 3);
  EXPECT_TRUE(f.Tree->Selected(f.Row(3)));
}

// A newer search of the column stops the older one and nothing of the older one shows,
// even when the older one would end last.
TEST(ColumnSearch, ANewerSearchStopsTheOlderAndOnlyItsResultsShow) {
  std::vector<QString> rows;
  for (int i = 0; i < 100000; ++i) rows.push_back(QStringLiteral("row %1").arg(i));
  SearchFixture f(rows);
  ASSERT_TRUE(f.Open());
  f.Search()->SearchMaxResults = 5;
  std::vector<QString> begun;
  f.Search()->OnSearchBegin = [&](QObject*, const QString& Text, int) { begun.push_back(Text); };
  f.Search()->SearchText(0, QStringLiteral("no such row"));  // walks every row
  f.Search()->SearchText(0, QStringLiteral("row"));          // ends after five
  ASSERT_TRUE(f.WaitEnds(1));
  QTest::qWait(300);
  EXPECT_EQ(f.Ends, 1);
  EXPECT_EQ(f.LastEnd.size(), 5u);
  EXPECT_EQ(f.Lines(), (std::vector<QString>{"row 0", "row 1", "row 2", "row 3", "row 4"}));
  EXPECT_EQ(begun, std::vector<QString>{QStringLiteral("row")});
}

TEST(ColumnSearch, TypingQuicklyShowsOnlyTheLastTextsMatches) {
  std::vector<QString> rows;
  for (int i = 0; i < 20000; ++i) rows.push_back(QStringLiteral("Zone %1").arg(i));
  SearchFixture f(rows);
  ASSERT_TRUE(f.Open());
  QTest::keyClicks(f.Search()->SearchBox(0)->Edit(), QStringLiteral("1999"));
  ASSERT_TRUE(WaitUntil([&] { return f.Ends >= 1 && !f.Search()->SearchRunning(0); }));
  QTest::qWait(100);
  EXPECT_EQ(f.Ends, 1);
  std::vector<QString> expected;
  for (const QString& row : rows)
    if (row.contains(QStringLiteral("1999"))) expected.push_back(row);
  EXPECT_EQ(f.Lines(), expected);
}

// Choosing the second of two equal lines focuses the second such row, past the row between.
TEST(ColumnSearch, ChoosingADuplicateLineFocusesThatRow) {
  SearchFixture f({"Door", "Hall", "Door", "Window"});
  ASSERT_TRUE(f.Open());
  QTest::keyClicks(f.Search()->SearchBox(0)->Edit(), QStringLiteral("door"));
  ASSERT_TRUE(WaitUntil([&] { return f.Lines().size() == 2 && f.Box()->isVisible(); }));
  const std::vector<std::pair<int, int>> choices = {{1, 2}, {0, 0}};
  for (auto [line, row] : choices) {
    const QRect r = f.Box()->visualRect(f.Box()->model()->index(line, 0));
    QTest::mouseClick(f.Box()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(f.RowOf(f.Tree->FocusedNode()), row) << "line " << line;
    EXPECT_EQ(f.Tree->SelectedCount(), 1);
    EXPECT_TRUE(f.Tree->Selected(f.Row(row)));
  }
}

// Escape gives back the row focused when the box opened and closes the box and the list.
TEST(ColumnSearch, EscapeRestoresTheRowFocusedAtOpening) {
  SearchFixture f({"Door", "Hall", "Window"});
  f.Tree->SetFocusedNode(f.Row(1));
  ASSERT_TRUE(f.Open());
  int allClosed = 0;
  f.Search()->OnColumnSearchBoxAllClosed = [&](QObject*, int) { ++allClosed; };
  QTest::keyClicks(f.Search()->SearchBox(0)->Edit(), QStringLiteral("wind"));
  ASSERT_TRUE(WaitUntil([&] { return f.Tree->FocusedNode() == f.Row(2); }));
  QTest::keyClick(f.Search()->SearchBox(0)->Edit(), Qt::Key_Escape);
  EXPECT_EQ(f.Tree->FocusedNode(), f.Row(1));
  EXPECT_TRUE(f.Tree->Selected(f.Row(1)));
  EXPECT_FALSE(f.Tree->Selected(f.Row(2)));
  ASSERT_TRUE(WaitUntil([&] { return !f.Search()->SearchBox(0) && !f.Box(); }));
  EXPECT_EQ(allClosed, 1);
}

// A date-and-time column opens the date-time box; its changes reach the window with the
// box's date and time, and HideSearchBox closes it.
TEST(ColumnSearch, ADateTimeBoxReportsItsDateTimeAndHides) {
  SearchFixture f({"Door"}, {C::coSearchBtnWithDateTime});
  int opened = -1;
  f.Search()->OnColumnSearchBoxOneIsShowing = [&](QObject*, int Column) { opened = Column; };
  platform::DateTime seen = 0;
  f.Search()->OnColumnSearchBoxChange = [&](QObject*, int, const QString&, platform::DateTime aDateTime) {
    seen = aDateTime;
  };
  ASSERT_TRUE(testing::ShowActive(f.Form.get()));
  f.Search()->ShowSearchBox(0);
  ASSERT_TRUE(f.Search()->SearchBoxShowing(0));
  EXPECT_EQ(opened, 0);
  TvtPopupWindow* box = f.Search()->SearchBox(0);
  EXPECT_EQ(box->PopupType(), TvtPopupType::vtpDateTime);
  EXPECT_EQ(f.Box(), nullptr);  // no results list for this column
  box->DatePicker()->setDate(QDate(2026, 3, 4));
  EXPECT_EQ(seen, platform::EncodeDateTime(2026, 3, 4));
  f.Search()->HideSearchBox(0);
  EXPECT_FALSE(f.Search()->SearchBoxShowing(0));
}

// Closing the tree while a long search runs stops and joins its worker at once; nothing is
// handed over afterwards.
TEST(ColumnSearch, ClosingTheTreeDuringASearchEndsItWithoutLateHandOvers) {
  std::vector<QString> rows;
  for (int i = 0; i < 100000; ++i) rows.push_back(QStringLiteral("Event %1 zone %2").arg(i).arg(i % 97));
  auto f = std::make_unique<SearchFixture>(rows);
  ASSERT_TRUE(f->Open());
  auto heard = std::make_shared<int>(0);
  f->Search()->OnSearching = [heard](QObject*, const QString&, int, const QString&, int) { ++*heard; };
  f->Search()->OnSearchEnd = [heard](QObject*, const QString&, int, const TSearchList&) { ++*heard; };
  f->Search()->SearchText(0, QStringLiteral("ZONE 9"));
  ASSERT_TRUE(f->Search()->SearchRunning(0));
  delete f->Tree;
  f->Tree = nullptr;
  QTest::qWait(200);
  EXPECT_EQ(*heard, 0);
  f.reset();
}

}  // namespace column_search_test
}  // namespace controls
