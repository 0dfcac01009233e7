/*
 * Exercises the string tree as a grid: the caption panel below its rows, sorting by column,
 * editable-column queries, node bookkeeping, print snapshots and edits posted to the event loop.
 * The tree stores no cell texts: the fixture holds them in a vector that OnGetText reads by
 * CreationOrder, so a node and its texts have to be added in step. Tests change rows or options,
 * trigger the tree by a method call or a simulated click, and then read order, geometry or counts
 * back. Effects that come through the event loop are awaited before they are checked.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <random>

#include "controls/tests/test_support.h"
#include "controls/tree/string_tree.h"
#include "controls/vt/vt_image_panel.h"
#include "controls/vt/vt_label.h"

namespace controls {
namespace tree_grid_test {

using testing::WaitUntil;
using C = TVTColumnOption;

// A real string tree of three columns whose texts live beside it, by creation order.
class TreeGrid : public ::testing::Test {
 protected:
  // Also called by hand to start over within a test: a new tree counts its creation orders from 0
  // again, so the texts are cleared together with it.
  void SetUp() override {
    texts.clear();
    tree = std::make_unique<TVirtualStringTree>();
    tree->setFont(testing::CrispFont());
    tree->resize(300, 200);
    // Three columns of 80 pixels give the 240 that the caption panel is expected to span.
    for (int i = 0; i < 3; ++i) tree->Header()->AddColumn(QStringLiteral("Column %1").arg(i), 80);
    tree->TreeOptions()->SetMiscOptions(tree->TreeOptions()->MiscOptions() + TVTMiscOption::toEditable);
    tree->OnGetText = [this](QObject*, TVirtualNode* node, int column, TVSTTextType, QString& text) {
      ++getTextCalls;
      // A negative column reads column 0; cast to an unsigned index as it is, it would make at()
      // throw.
      text = texts.at(node->CreationOrder).at(static_cast<size_t>(std::max(column, 0)));
    };
  }

  TVirtualNode* Add(const QString& a, const QString& b = {}, const QString& c = {}, TVirtualNode* parent = nullptr) {
    // The text goes in before the node, so a request made during AddChild already finds it.
    texts.push_back({a, b, c});
    return tree->AddChild(parent);
  }
  void AddRows(int count) {
    // Numbers go on from the texts present: after one Add, the first row made here is "Row 1".
    for (int i = 0; i < count; ++i) Add(QStringLiteral("Row %1").arg(texts.size()));
  }
  // Reads the column in walk order, so after a sort it shows how the rows now lie.
  std::vector<QString> ColumnTexts(int column) {
    std::vector<QString> out;
    for (TVirtualNode* n = tree->GetFirst(); n; n = tree->GetNext(n)) out.push_back(tree->Text(n, column));
    return out;
  }
  int RowHeight() const { return tree->DefaultNodeHeight(); }

  std::unique_ptr<TVirtualStringTree> tree;
  // Nothing is removed when nodes are deleted, as the tree does not reuse creation orders and the
  // later ones must keep their index.
  std::vector<std::array<QString, 3>> texts;
  int getTextCalls = 0;
};

TEST_F(TreeGrid, CaptionPanelSitsUnderTheLastRowUntilRowsFillTheView) {
  TScrollingPanel* panel = tree->ScrollingPanel();
  EXPECT_EQ(panel->PanelCaption(), QStringLiteral("Add item..."));
  EXPECT_EQ(panel->PanelHeight(), 20);
  EXPECT_FALSE(panel->PanelVisible());
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  panel->SetPanelVisible(true);
  // Read only once the window is active, when the layout has settled the viewport's size.
  const int innerHeight = tree->viewport()->height();
  const int ph = panel->PanelHeight();

  // An empty tree: the panel occupies rows 0..PanelHeight, as wide as the visible columns.
  EXPECT_EQ(tree->PanelRect(), QRect(0, 0, 240, ph));
  EXPECT_EQ(panel->Panel()->geometry(), tree->PanelRect());
  EXPECT_TRUE(panel->Panel()->isVisible());

  AddRows(3);
  EXPECT_TRUE(WaitUntil([&] { return tree->PanelRect().top() == 3 * RowHeight(); })) << tree->PanelRect().top();

  // Rows reach the panel zone: the panel covers the bottom, the range grows by its height.
  AddRows(297);
  EXPECT_TRUE(WaitUntil([&] { return tree->PanelRect().top() == innerHeight - ph; })) << tree->PanelRect().top();
  QScrollBar* bar = tree->verticalScrollBar();
  EXPECT_EQ(tree->ScrollingAreaHeight(), innerHeight - ph);
  // The range is the height of the rows less the part of the view the panel leaves free. With rows
  // of 18 pixels and a view of 180, say, the maximum is 5400 - 160 = 5240, against 5220 once the
  // panel is hidden.
  EXPECT_EQ(bar->maximum(), 300 * RowHeight() - (innerHeight - ph));
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  const QRect last = tree->visualRect(tree->IndexOf(tree->GetLast()));
  // QRect::bottom() is the last pixel inside, hence the 1 added to get the edge.
  EXPECT_EQ(last.bottom() + 1, innerHeight - ph);  // the last row ends right above the panel
  EXPECT_EQ(panel->Panel()->geometry(), QRect(0, innerHeight - ph, 240, ph));

  // Hiding the panel lays the tree out again without it.
  panel->SetPanelVisible(false);
  EXPECT_EQ(bar->maximum(), 300 * RowHeight() - innerHeight);
  EXPECT_EQ(tree->PanelRect().height(), 0);
  EXPECT_FALSE(panel->Panel()->isVisible());

  // Scrolling a row into view keeps it above the panel.
  panel->SetPanelVisible(true);
  bar->setValue(0);
  TVirtualNode* target = tree->GetFirst();
  // Row 150 lies well outside the first page, so scrollTo really has to move the view.
  for (int i = 0; i < 150; ++i) target = tree->GetNext(target);
  tree->scrollTo(tree->IndexOf(target));
  QCoreApplication::processEvents();
  EXPECT_LE(tree->visualRect(tree->IndexOf(target)).bottom() + 1, innerHeight - ph);
}

TEST_F(TreeGrid, ClicksOnTheCaptionPanelRaisePanelClickAndNotTheRowsBeneath) {
  AddRows(3);
  tree->ScrollingPanel()->SetPanelVisible(true);
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  // The panel moves when events run; a click sent earlier could aim at its old place.
  ASSERT_TRUE(WaitUntil([&] { return tree->PanelRect().top() == 3 * RowHeight(); }));
  int clicks = 0, downs = 0;
  QObject* sender = nullptr;
  tree->OnPanelClick = [&](QObject* s) {
    sender = s;
    ++clicks;
  };
  tree->OnPanelMouseDown = [&](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
    downs += button == Qt::LeftButton;
  };
  TScrollingPanel* panel = tree->ScrollingPanel();
  QTest::mouseClick(panel->PanelLabel(), Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return clicks == 1; }));
  EXPECT_EQ(sender, tree.get());
  // This click aims at the panel itself near its right edge, not at the label; both have to raise
  // the event.
  QTest::mouseClick(panel->Panel(), Qt::LeftButton, {}, QPoint(panel->Panel()->width() - 5, 10));
  EXPECT_TRUE(WaitUntil([&] { return clicks == 2; }));
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(tree->SelectedCount(), 0);
  EXPECT_EQ(tree->FocusedNode(), nullptr);
}

// Column 1 holds "Zone n" / "zone n" in a shuffled order.
TEST_F(TreeGrid, AutoSortColumnSortsShownTextsByNumberWithoutHeaderClickEvent) {
  struct Case {
    const char* name;
    bool autoSortDirection;
  };
  // AutoSortColumn is told its direction, so toAutoSortDirection must make no difference: both
  // cases expect the same order.
  for (const Case& c : {Case{"flipping click", true}, Case{"plain click", false}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::vector<int> numbers(300);
    std::iota(numbers.begin(), numbers.end(), 1);
    // A fixed seed gives the same shuffle on each run, so a failure can be repeated.
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    // Odd numbers get "Zone" and even ones "zone", so a case-sensitive comparison would split
    // them, and a plain text comparison would put 10 before 9. Column 0 carries the bare number to
    // read the order from.
    for (int n : numbers) Add(QString::number(n), (n % 2 ? QStringLiteral("Zone %1") : QStringLiteral("zone %1")).arg(n));
    TVirtualTreeColumn* zone = tree->Header()->Column(1);
    zone->SetOptions(zone->Options() + C::coAutoSortingAllowed + C::coAutoDigitSortFilter);
    TVTAutoOptions autoOptions = tree->TreeOptions()->AutoOptions() + TVTAutoOption::toAutoDigitSortFilter;
    if (c.autoSortDirection) autoOptions.Include(TVTAutoOption::toAutoSortDirection);
    tree->TreeOptions()->SetAutoOptions(autoOptions);
    int headerClicks = 0;
    tree->OnHeaderClick = [&](QObject*, const TVTHeaderHitInfo&) { ++headerClicks; };

    for (TSortDirection direction : {TSortDirection::sdAscending, TSortDirection::sdDescending}) {
      tree->AutoSortColumn(1, direction);
      std::vector<int> order;
      for (const QString& t : ColumnTexts(0)) order.push_back(t.toInt());
      std::vector<int> want(numbers);
      std::sort(want.begin(), want.end());
      if (direction == TSortDirection::sdDescending) std::reverse(want.begin(), want.end());
      EXPECT_EQ(order, want);
      EXPECT_EQ(tree->Header()->SortColumn(), 1);
      EXPECT_EQ(tree->Header()->SortDirection(), direction);
      EXPECT_EQ(tree->FocusedColumn(), 1);
      EXPECT_FALSE(tree->TreeStates().Contains(TVirtualTreeState::tsAutoSorting));
    }
    EXPECT_EQ(headerClicks, 0);
  }
}

TEST_F(TreeGrid, SortIsCaseBlindStableAndTheDoneExample) {
  // The three texts of the example, then equal texts differing only in case.
  Add(QStringLiteral("a"), QStringLiteral("Zone 10"));
  Add(QStringLiteral("b"), QStringLiteral("Zone 9"));
  Add(QStringLiteral("c"), QStringLiteral("zone 2"));
  TVirtualTreeColumn* zone = tree->Header()->Column(1);
  zone->SetOptions(zone->Options() + C::coAutoSortingAllowed + C::coAutoDigitSortFilter);
  tree->TreeOptions()->SetAutoOptions(tree->TreeOptions()->AutoOptions() + TVTAutoOption::toAutoDigitSortFilter +
                                      TVTAutoOption::toAutoSortDirection);
  // The longest digit run is 2, so the texts compare as "zone 02", "zone 09" and "zone 10", which
  // puts 2 first and 10 last.
  tree->AutoSortColumn(1, TSortDirection::sdAscending);
  EXPECT_EQ(ColumnTexts(1), (std::vector<QString>{"zone 2", "Zone 9", "Zone 10"}));
  tree->AutoSortColumn(1, TSortDirection::sdDescending);
  EXPECT_EQ(ColumnTexts(1), (std::vector<QString>{"Zone 10", "Zone 9", "zone 2"}));

  // Without the digit filter the texts compare as they are; the focused and selected row
  // stay with their node through the sort.
  tree->Clear();  // creation orders go on, so the texts stay indexed by them
  Add(QStringLiteral("1"), QStringLiteral("b"));
  TVirtualNode* upper = Add(QStringLiteral("2"), QStringLiteral("A"));
  Add(QStringLiteral("3"), QStringLiteral("a"));
  tree->SetFocusedNode(upper);
  tree->SetSelected(upper, true);
  tree->AutoSortColumn(1, TSortDirection::sdAscending);
  // Case-blind, "A" and "a" are equal, so 2 and 3 keep their order ahead of "b".
  EXPECT_EQ(ColumnTexts(0), (std::vector<QString>{"2", "3", "1"}));
  tree->AutoSortColumn(1, TSortDirection::sdDescending);
  // Descending does not simply reverse the result, which would give 1, 3, 2: the equal texts still
  // keep their order.
  EXPECT_EQ(ColumnTexts(0), (std::vector<QString>{"1", "2", "3"}));
  EXPECT_EQ(tree->FocusedNode(), upper);
  EXPECT_EQ(tree->GetSortedSelection(), std::vector<TVirtualNode*>{upper});
  EXPECT_EQ(upper->Index, 1u);
}

// Children are sorted with the digit runs padded to the longest run of the whole column, and
// a second sort reads the texts as they are then.
TEST_F(TreeGrid, NestedRowsSortByTheWholeColumnsDigitsAndTheirTextsOfTheMoment) {
  TVirtualNode* nine = nullptr;
  for (const char* zone : {"Zone 10", "Zone 9", "zone 2"}) {
    // Column 0 keeps only the number: the last two characters of "Zone 9" are " 9", trimmed to
    // "9".
    TVirtualNode* parent = Add(QString::fromLatin1(zone).right(2).trimmed(), QString::fromLatin1(zone));
    if (QString::fromLatin1(zone) == QStringLiteral("Zone 9")) nine = parent;
  }
  ASSERT_NE(nine, nullptr);
  std::vector<TVirtualNode*> doors;
  for (const char* door : {"Door 100", "Door 3", "Door 20"})
    doors.push_back(Add(QString::fromLatin1(door), QString::fromLatin1(door), {}, nine));
  TVirtualTreeColumn* zone = tree->Header()->Column(1);
  zone->SetOptions(zone->Options() + C::coAutoSortingAllowed + C::coAutoDigitSortFilter);
  tree->TreeOptions()->SetAutoOptions(tree->TreeOptions()->AutoOptions() + TVTAutoOption::toAutoDigitSortFilter);
  const auto childTexts = [&](TVirtualNode* parent) {
    std::vector<QString> out;
    for (TVirtualNode* n : parent->Children) out.push_back(tree->Text(n, 1));
    return out;
  };
  // The top rows are the children of the root node, so one helper reads both levels.
  const auto topTexts = [&] { return childTexts(tree->RootNode()); };

  tree->AutoSortColumn(1, TSortDirection::sdAscending);
  EXPECT_EQ(topTexts(), (std::vector<QString>{"zone 2", "Zone 9", "Zone 10"}));
  // With "Door 100" the column's longest run is 3, so the doors compare as 003, 020 and 100 and
  // the zones as 002, 009 and 010.
  EXPECT_EQ(childTexts(nine), (std::vector<QString>{"Door 3", "Door 20", "Door 100"}));

  // The texts change between the sorts: the new ones decide.
  texts.at(nine->CreationOrder)[1] = QStringLiteral("Zone 1000");
  texts.at(doors[1]->CreationOrder)[1] = QStringLiteral("Door 300");
  tree->AutoSortColumn(1, TSortDirection::sdAscending);
  // The longest run is now 4 digits: 0002, 0010, 1000. A remembered "Zone 9" would have stayed in
  // the middle.
  EXPECT_EQ(topTexts(), (std::vector<QString>{"zone 2", "Zone 10", "Zone 1000"}));
  EXPECT_EQ(childTexts(nine), (std::vector<QString>{"Door 20", "Door 100", "Door 300"}));
  tree->AutoSortColumn(1, TSortDirection::sdDescending);
  EXPECT_EQ(topTexts(), (std::vector<QString>{"Zone 1000", "Zone 10", "zone 2"}));
  EXPECT_EQ(childTexts(nine), (std::vector<QString>{"Door 300", "Door 100", "Door 20"}));
}

TEST_F(TreeGrid, HeaderClickRaisesTheEventAndFlipsTheSort) {
  for (int n : {3, 1, 2}) Add(QString::number(n), QStringLiteral("Zone %1").arg(n));
  TVirtualTreeColumn* zone = tree->Header()->Column(1);
  zone->SetOptions(zone->Options() + C::coAutoSortingAllowed);
  tree->TreeOptions()->SetAutoOptions(tree->TreeOptions()->AutoOptions() + TVTAutoOption::toAutoSortDirection);
  tree->Header()->SetOptions(tree->Header()->Options() + TVTHeaderOption::hoVisible);
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  std::vector<int> clicked;
  tree->OnHeaderClick = [&](QObject*, const TVTHeaderHitInfo& hit) { clicked.push_back(hit.Column); };
  QHeaderView* header = tree->header();
  // The section's viewport position accounts for scrolling and column order; 10 pixels in is
  // inside column 1 and clear of its left edge, where a press could start a resize.
  const QPoint onZone(header->sectionViewportPosition(1) + 10, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onZone);
  EXPECT_TRUE(WaitUntil([&] { return clicked.size() == 1; }));
  EXPECT_EQ(clicked, std::vector<int>{1});
  EXPECT_EQ(ColumnTexts(0), (std::vector<QString>{"3", "2", "1"}));  // ascending flipped to descending
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onZone);
  EXPECT_TRUE(WaitUntil([&] { return clicked.size() == 2; }));
  EXPECT_EQ(ColumnTexts(0), (std::vector<QString>{"1", "2", "3"}));
}

TEST(TreeDigits, PaddingRoutines) {
  // Pads to at least the given length; "1234" is already longer than 3 and comes back whole.
  EXPECT_EQ(StringNumberDigitCount(QStringLiteral("7"), 3), QStringLiteral("007"));
  EXPECT_EQ(StringNumberDigitCount(QStringLiteral("1234"), 3), QStringLiteral("1234"));
  struct Case {
    const char* text;
    int digits, start, end;
    const char* want;
  };
  // start and end are 1-based and inclusive: in "ab12cd", 3 to 4 is "12", padded to "0012". A
  // start of 0, an end past the text or a start after the end gives an empty result.
  const Case cases[] = {
      {"ab12cd", 4, 3, 4, "ab0012cd"}, {"ab12cd", 4, 0, 4, ""},  {"ab9", 3, 3, 3, "ab009"},  // a run at the end
      {"9", 2, 1, 1, "09"},           {"ab12", 4, 3, 5, ""},    {"ab12", 4, 4, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringContainsNbrDigitCount(QLatin1String(c.text), c.digits, c.start, c.end), QLatin1String(c.want));
  }
  EXPECT_EQ(PadDigitRuns(QStringLiteral("Zone 9 x 10, 1234"), 3), QStringLiteral("Zone 009 x 010, 1234"));
  EXPECT_EQ(LongestDigitRun(QStringLiteral("a1b22c333")), 3);
}

TEST_F(TreeGrid, EditableColumnQueriesFollowOnEditing) {
  TVirtualNode* node = Add(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
  AddRows(200);
  tree->show();
  // Read by the handler at each call, so the cases can change it without assigning the handler
  // anew.
  std::vector<int> refused{1};
  tree->OnEditing = [&](QObject*, TVirtualNode*, int column, bool& allowed) {
    if (std::find(refused.begin(), refused.end(), column) != refused.end()) allowed = false;
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int first, last, next0, previous2, count;
  };
  // The cases build on one another, so their order matters; -2 stands for no such column. Once
  // column 2 is first by position, the order is 2, 0, 1: nothing precedes 2, and 1 follows 0.
  // Hiding column 0 lowers the count to 2, yet it still serves as a starting point for the next
  // column.
  const Case cases[] = {
      {"column 1 refused", [] {}, 0, 2, 2, 0, 2},
      {"all allowed", [&] { refused.clear(); }, 0, 2, 1, 1, 3},
      {"column 2 first by position", [&] { tree->Header()->Column(2)->SetPosition(0); }, 2, 1, 1, -2, 3},
      {"column 0 hidden",
       [&] {
         TVirtualTreeColumn* c = tree->Header()->Column(0);
         c->SetOptions(c->Options() - C::coVisible);
       },
       2, 1, 1, -2, 2},
      {"columns 1 and 2 refused", [&] { refused = {1, 2}; }, -2, -2, -2, -2, 0},
      {"not editable",
       [&] {
         refused.clear();
         tree->TreeOptions()->SetMiscOptions(tree->TreeOptions()->MiscOptions() - TVTMiscOption::toEditable);
       },
       -2, -2, -2, -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    EXPECT_EQ(tree->GetFirstEditableColumn(node), c.first);
    EXPECT_EQ(tree->GetLastEditableColumn(node), c.last);
    EXPECT_EQ(tree->GetNextEditableColumn(node, 0), c.next0);
    EXPECT_EQ(tree->GetPreviousEditableColumn(node, 2), c.previous2);
    EXPECT_EQ(tree->GetEditableColumnCount(node), c.count);
  }
  EXPECT_EQ(tree->GetFirstEditableColumn(nullptr), -2);
  EXPECT_EQ(tree->GetNextEditableColumn(node, 7), -2);

  // One column: next and previous have nowhere to go.
  TVirtualStringTree single;
  single.resize(200, 200);
  single.Header()->AddColumn(QStringLiteral("Only"), 100);
  single.TreeOptions()->SetMiscOptions(single.TreeOptions()->MiscOptions() + TVTMiscOption::toEditable);
  TVirtualNode* row = single.AddChild(nullptr);
  single.show();
  EXPECT_EQ(single.GetFirstEditableColumn(row), 0);
  EXPECT_EQ(single.GetNextEditableColumn(row, 0), -2);
  EXPECT_EQ(single.GetPreviousEditableColumn(row, 0), -2);

  // A view too small for the first row allows no editing at all.
  tree->TreeOptions()->SetMiscOptions(tree->TreeOptions()->MiscOptions() + TVTMiscOption::toEditable);
  // Proves that editing is possible again, so the -2 below comes from the small view.
  EXPECT_NE(tree->GetFirstEditableColumn(node), -2);
  tree->resize(300, 10);
  EXPECT_TRUE(WaitUntil([&] { return tree->GetFirstEditableColumn(node) == -2; }));
  EXPECT_TRUE(tree->DoNotScrollIntoView());
}

TEST(TreeNode, EditableColumnsIsA256BitSetThatWritesNothingPastItself) {
  // The guard value lies directly behind the set, since its 32 bytes leave no gap before an 8-byte
  // aligned integer; a write just past the end would change it.
  struct Guarded {
    TEditableColumns columns;
    uint64_t canary = 0x1122334455667788u;
  } g;
  static_assert(sizeof(TEditableColumns) == 32);
  // Only 0 and 255 fit into 256 bits; the other values have to be ignored, both here and by
  // Exclude below.
  for (int c : {-1, 0, 255, 256, 300, 100000}) g.columns.Include(c);
  EXPECT_TRUE(g.columns.Contains(0));
  EXPECT_TRUE(g.columns.Contains(255));
  EXPECT_FALSE(g.columns.Contains(256));
  EXPECT_FALSE(g.columns.Contains(-1));
  EXPECT_EQ(g.canary, 0x1122334455667788u);
  g.columns.Exclude(255);
  g.columns.Exclude(256);
  EXPECT_FALSE(g.columns.Contains(255));
  EXPECT_TRUE(g.columns.Contains(0));
}

TEST_F(TreeGrid, NodeQueriesOverLevelsVisibilityAndOrder) {
  EXPECT_EQ(tree->NodeCount(), 0);
  EXPECT_EQ(tree->NodeHighestLevel(), 0);
  EXPECT_TRUE(tree->GetNodes(false).empty());
  EXPECT_TRUE(tree->GetVisibleNodes(false).empty());
  EXPECT_FALSE(tree->IsLastNodeReached(nullptr));

  // a(a1(a1x), a2), b, c(c1)
  TVirtualNode* a = Add("a");
  TVirtualNode* a1 = Add("a1", {}, {}, a);
  TVirtualNode* a1x = Add("a1x", {}, {}, a1);
  TVirtualNode* a2 = Add("a2", {}, {}, a);
  TVirtualNode* b = Add("b");
  TVirtualNode* c = Add("c");
  // Added past the helper to pass the second argument, so its text is appended by hand to keep
  // texts in step with the creation orders.
  TVirtualNode* c1 = tree->AddChild(c, true);
  texts.push_back({"c1", {}, {}});
  EXPECT_EQ(c1->AbsoluteIndex, 6u);
  EXPECT_EQ(tree->NodeCount(), 7);
  EXPECT_EQ(tree->NodeHighestLevel(), 2);
  EXPECT_EQ(tree->GetNodeCountAtLevel(0), 3);
  EXPECT_EQ(tree->GetNodeCountAtLevel(1), 3);
  EXPECT_EQ(tree->GetNodeCountAtLevel(-1), 0);
  EXPECT_EQ(tree->GetNodes(false), (std::vector<TVirtualNode*>{a, a1, a1x, a2, b, c, c1}));
  EXPECT_EQ(tree->GetNodes(true), (std::vector<TVirtualNode*>{a, b, c}));
  EXPECT_TRUE(tree->IsLastNodeReached(c1));
  // The node counts itself: a, a1, a1x and a2.
  EXPECT_EQ(a->TotalCount, 4u);

  tree->SetIsVisible(a1, false);
  EXPECT_EQ(tree->VisibleCount(), 6);
  // Hiding a1 removes just that node; its child a1x stays in the list, and the count goes from 7
  // to 6.
  EXPECT_EQ(tree->GetVisibleNodes(false), (std::vector<TVirtualNode*>{a, a1x, a2, b, c, c1}));
  EXPECT_EQ(tree->GetVisibleNodes(true), (std::vector<TVirtualNode*>{a, b, c}));

  // Level 0 is all collapsed until a shown node that is not the last one is expanded.
  EXPECT_TRUE(tree->GetIsNodeLevelAllCollapsed(0));
  tree->SetExpanded(c, true);  // c is followed by c1, the last shown node
  EXPECT_FALSE(tree->GetIsNodeLevelAllCollapsed(0));
  EXPECT_TRUE(tree->GetIsNodeLevelAllCollapsed(1));

  // Deleting renumbers the later siblings; creation orders stay unique.
  tree->DeleteNode(a);
  // The subtree of four went with a, leaving b, c and c1 of the seven.
  EXPECT_EQ(tree->NodeCount(), 3);
  EXPECT_EQ(b->Index, 0u);
  EXPECT_EQ(c->Index, 1u);
  TVirtualNode* d = Add("d");
  // Orders 0 to 6 are used up, so d gets 7 although four of their nodes are gone.
  EXPECT_EQ(d->CreationOrder, 7u);
  EXPECT_EQ(tree->RootNodeCount(), 3);

  // Focusing the root node by a reference with the same index.
  TVirtualNode* other = Add("other");
  tree->SetSelected(other, true);
  EXPECT_TRUE(tree->SetFocusedRootNodeByRef(c));
  // The focus takes the selection with it: other, selected just before, is dropped in favour of c.
  EXPECT_EQ(tree->FocusedNode(), c);
  EXPECT_EQ(tree->GetSortedSelection(), std::vector<TVirtualNode*>{c});
  EXPECT_FALSE(tree->SetFocusedRootNodeByRef(nullptr));
}

TEST_F(TreeGrid, NodeDataIsZeroedAndFreedWithItsNode) {
  ASSERT_TRUE(tree->SetNodeDataSize(static_cast<int>(sizeof(double) * 2)));
  std::vector<double> freed;
  tree->OnFreeNode = [&](QObject*, TVirtualNode* node) {
    // The data must still be readable while the handler runs, so the tree may release it only
    // afterwards.
    freed.push_back(static_cast<double*>(tree->GetNodeData(node))[1]);
  };
  TVirtualNode* n = Add("x");
  auto* data = static_cast<double*>(tree->GetNodeData(n));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % alignof(double), 0u);
  EXPECT_EQ(data[0], 0.0);
  data[1] = 2.5;
  EXPECT_FALSE(tree->SetNodeDataSize(4));  // nodes exist
  // The data of y is never written, so it is reported as the 0.0 it was created with.
  Add("y", {}, {}, n);
  tree->DeleteNode(n);
  EXPECT_EQ(freed, (std::vector<double>{0.0, 2.5}));  // child first
  Add("z");
  tree->Clear();
  // Clear frees through the same handler, which adds z to the two before.
  EXPECT_EQ(freed.size(), 3u);
  EXPECT_EQ(tree->NodeCount(), 0);
}

TEST_F(TreeGrid, PrintFillsTheSnapshotOnly) {
  TVirtualNode* a = Add("a0", "a1", "a2");
  TVirtualNode* b = Add("b0", "b1", "b2");
  b->Tag = 42;
  tree->SetSelected(b, true);
  tree->Header()->Column(2)->SetTag(7);
  TVirtualTreeColumn* hidden = tree->Header()->Column(1);
  hidden->SetOptions(hidden->Options() - C::coVisible);
  // Hidden rows and columns still appear in the snapshot, only marked as not visible, so the sizes
  // below stay 2 rows and 3 columns.
  tree->SetIsVisible(a, false);

  TvtPrintInfo info;
  info.Title = QStringLiteral("Events");
  tree->Print(info, false);
  ASSERT_EQ(info.Header().size(), 3u);
  EXPECT_EQ(info.Header()[2], QStringLiteral("Column 2"));
  ASSERT_EQ(info.CellsToPrint().size(), 2u);
  const TvtCellInfo& cell = info.CellsToPrint()[1][2];
  EXPECT_EQ(cell.Text, QStringLiteral("b2"));
  EXPECT_EQ(cell.HeaderCaption, QStringLiteral("Column 2"));
  EXPECT_EQ(cell.ColTag, 7);
  EXPECT_TRUE(cell.ColVisible);
  EXPECT_EQ(cell.NodeTag, 42);
  EXPECT_TRUE(cell.NodeSelected);
  EXPECT_TRUE(cell.NodeVisible);
  EXPECT_EQ(cell.EditorsCount, 0u);
  EXPECT_FALSE(info.CellsToPrint()[1][1].ColVisible);
  EXPECT_FALSE(info.CellsToPrint()[0][0].NodeVisible);
  EXPECT_EQ(info.Title, QStringLiteral("Events"));  // the caller's

  TvtPrintInfo copy;
  // Assigning null leaves the copy empty instead of failing.
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Header().empty());
  copy.Assign(&info);
  EXPECT_EQ(copy.CellsToPrint()[0][1].Text, QStringLiteral("a1"));
  EXPECT_EQ(copy.Title, QStringLiteral("Events"));
  copy.Reinitialize();
  EXPECT_TRUE(copy.CellsToPrint().empty());
  EXPECT_TRUE(copy.Title.isEmpty());
}

TEST_F(TreeGrid, TextsAreAskedForWhenPaintedNeverStored) {
  Add("a", "b", "c");
  // Building the tree may already have asked for texts; only painting is to be counted.
  getTextCalls = 0;
  tree->grab();
  const int afterOne = getTextCalls;
  EXPECT_GE(afterOne, 3);
  // Changed without telling the tree, so the new text can only arrive by asking again.
  texts[0][0] = QStringLiteral("changed");
  tree->grab();
  EXPECT_GT(getTextCalls, afterOne);
  EXPECT_EQ(tree->Text(tree->GetFirst(), 0), QStringLiteral("changed"));
}

TEST_F(TreeGrid, ReparentingSetsParentChangingOnlyWhileItLasts) {
  QWidget host;
  bool seenDuring = false;
  struct Watcher : QObject {
    TVirtualStringTree* tree;
    bool* seen;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::ParentAboutToChange || e->type() == QEvent::ParentChange)
        *seen = *seen || tree->TreeStates().Contains(TVirtualTreeState::tsParentChanging);
      // Returning false passes the event on, so the tree still handles its own change.
      return false;
    }
  } watcher;
  watcher.tree = tree.get();
  watcher.seen = &seenDuring;
  tree->show();  // Qt announces the change to a widget that has been created
  tree->installEventFilter(&watcher);
  tree->setParent(&host);
  tree->removeEventFilter(&watcher);
  EXPECT_FALSE(tree->TreeStates().Contains(TVirtualTreeState::tsParentChanging));
  // Taking the tree out again also settles who deletes it: host would destroy it as a child while
  // the unique_ptr still owns it.
  tree->setParent(nullptr);
  EXPECT_FALSE(tree->TreeStates().Contains(TVirtualTreeState::tsParentChanging));
  // The filter sees the change event before the tree does: the state is set by then.
  EXPECT_TRUE(seenDuring);
}

TEST_F(TreeGrid, PictureCacheLoadsOncePerNameAndType) {
  const QImage& first = tree->GetPicture(QStringLiteral("TEST_PICTURE"), QStringLiteral("PNG"));
  EXPECT_FALSE(first.isNull());
  const QImage& again = tree->GetPicture(QStringLiteral("TEST_PICTURE"), QStringLiteral("PNG"));
  // Same address, so the second call returned the cached picture and did not load another.
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(tree->PictureCacheSize(), 1);
  EXPECT_TRUE(tree->GetPicture(QStringLiteral("NO_SUCH_PICTURE"), QStringLiteral("PNG")).isNull());
  // A failed lookup takes an entry too, so the count grows although the image is null.
  EXPECT_EQ(tree->PictureCacheSize(), 2);
}

// An edit request names its node; the node may be deleted before the request runs.
TEST_F(TreeGrid, PostedEditRequestsRunLaterAndForgetDeletedNodes) {
  TVirtualNode* a = Add("a", "b", "c");
  TVirtualNode* b = Add("d", "e", "f");
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  tree->EditNodePost(TEditNodePostType::edntEdit, b, 1);
  EXPECT_FALSE(tree->IsEditing());  // runs from the event loop
  tree->DeleteNode(b);
  // The request for b would run here, after its node has gone, and must come to nothing.
  QCoreApplication::processEvents();
  EXPECT_FALSE(tree->IsEditing());

  QString edited;
  tree->OnNewText = [&](QObject*, TVirtualNode*, int, const QString& text) { edited = text; };
  tree->EditNodePost(TEditNodePostType::edntEdit, a, 1);
  ASSERT_TRUE(WaitUntil([&] { return tree->IsEditing(); }));
  EXPECT_EQ(tree->EditingNode(), a);
  EXPECT_EQ(tree->EditingColumn(), 1);
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, QStringLiteral("new"));
  // Ending concerns whichever edit is open, so no node or column is named.
  tree->EditNodePost(TEditNodePostType::edntEndEdit, nullptr, NoColumn);
  ASSERT_TRUE(WaitUntil([&] { return !tree->IsEditing(); }));
  EXPECT_EQ(edited, QStringLiteral("new"));
}

}  // namespace tree_grid_test
}  // namespace controls
