/*
 * Checks how cells of a string tree are edited through their editors: which ones open, how keys
 * and the mouse move among them, and when texts reach the window. The fixture keeps the cell
 * contents in a vector of rows indexed by CreationOrder; its handlers answer the tree from there
 * and write committed values back. A focus change opens the editors of the new cell, so the
 * navigation tests send keys to the focused widget and read back the row, column and RefIndex they
 * led to. Focus and clicks settle in the event loop, hence the waits before many checks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <array>

#include "controls/tests/test_support.h"
#include "controls/tree/string_tree.h"
#include "controls/tree/tree_editors.h"

namespace controls {
namespace tree_editors_test {

using testing::WaitUntil;
using E = TvtEditorType;

// The set-up treats its fields differently: check state, text and menu caption travel with Assign,
// while IntValue, BarPercentage, UseWideChar, the combo box style and the time format stay the
// target's own.
TEST(TreeEditorSetup, TimeRulesAndWhatAssignCopies) {
  TvtEditorPaintSetup s;
  EXPECT_EQ(s.TimeFormat_String(), QStringLiteral("hh:mm AMPM"));
  s.SetTimeDisplay(TvstTimeDisplay::vtd24Hours);  // refused with the 12-hour format
  EXPECT_EQ(s.TimeDisplay(), TvstTimeDisplay::vtd12Hours_AMPM);
  s.SetShowSeconds(true);
  EXPECT_EQ(s.TimeFormat_String(), QStringLiteral("hh:mm:ss AMPM"));
  s.SetTimeFormat(TvstTimeFormat::HH_mm_24);
  EXPECT_EQ(s.TimeDisplay(), TvstTimeDisplay::vtd24Hours);

  TvtEditorPaintSetup source;
  source.IntValue = 7;
  source.SetChecked(true);
  // SetChecked(true) overwrites the 7 with 1. The check state is still held apart from IntValue:
  // the target ends up checked with its IntValue at -1.
  EXPECT_EQ(source.IntValue, 1);
  source.FText = QStringLiteral("x");
  source.BarPercentage = 10;
  source.UseWideChar = true;
  source.VCComboBoxStyle = TVTComboBoxStyle::vtDropDown;
  source.MenuButton.Caption = QStringLiteral("menu");
  TvtEditorPaintSetup target;
  target.SetTimeFormat(TvstTimeFormat::H_h_mm);
  target.Assign(source);
  EXPECT_TRUE(target.Checked());
  EXPECT_EQ(target.FText, QStringLiteral("x"));
  EXPECT_EQ(target.MenuButton.Caption, QStringLiteral("menu"));
  EXPECT_EQ(target.IntValue, -1);
  EXPECT_EQ(target.BarPercentage, 50u);
  EXPECT_FALSE(target.UseWideChar);
  EXPECT_EQ(target.VCComboBoxStyle, TVTComboBoxStyle::vtDropDownMatch);
  EXPECT_EQ(target.TimeFormat(), TvstTimeFormat::H_h_mm);

  TvtEditorSetup other;
  target.MenuButton.Assign(&other);  // not a menu-button set-up: nothing changes
  EXPECT_EQ(target.MenuButton.Caption, QStringLiteral("menu"));
}

// A profile list as the settings window fills it: ID (not editable), name (text), polling
// time (number and unit: the unit in the right-most 100 pixels), retries (number) and a
// check box. The unit list's own kind comes with the list editors; a text editor stands in.
struct Row {
  QString Name;
  QString Poll;
  QString Unit;
  QString Retries;
  bool Log = false;
};

// Fixture with a window's handlers around a live tree. Rows are only appended, and Add makes one
// row per node, so CreationOrder stays a valid index into rows even after nodes are deleted.
class TreeEditors : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = std::make_unique<TVirtualStringTree>();
    tree->setFont(testing::CrispFont());
    tree->resize(700, 260);
    // The widths add up to 560 of the 700 pixels, so the columns fit side by side; the 220 of
    // column 2 are shared by its two editors.
    const std::array<int, 5> widths{40, 120, 220, 100, 80};
    for (int w : widths) tree->Header()->AddColumn(QString(), w);
    auto* o = tree->TreeOptions();
    o->SetMiscOptions(o->MiscOptions() + TVTMiscOption::toEditable + TVTMiscOption::toUseInternalObjects +
                      TVTMiscOption::toGridExtensions);
    o->SetSelectionOptions(o->SelectionOptions() + TVTSelectionOption::toExtendedFocus +
                           TVTSelectionOption::toMultiSelect);
    // rows.at throws for a node without a row, so the row must exist before the node does. Column
    // 2 answers with the joined text, such as "10 seconds"; its editors fetch their halves
    // separately.
    tree->OnGetText = [this](QObject*, TVirtualNode* n, int c, TVSTTextType, QString& text) {
      const Row& r = rows.at(n->CreationOrder);
      switch (c) {
        case 0: text = QString::number(n->CreationOrder).rightJustified(2, '0'); break;
        case 1: text = r.Name; break;
        case 2: text = r.Poll + ' ' + r.Unit; break;
        case 3: text = r.Retries; break;
        default: text = QStringLiteral("Log"); break;
      }
    };
    // Column 0 is refused, which is why Tab wraps from column 4 to column 1 in the key tests.
    tree->OnEditing = [](QObject*, TVirtualNode*, int c, bool& allowed) { allowed = c > 0; };
    // An edit travels with the focus through this handler: an arrow key moves the focus, and the
    // new cell opens here. Tests that call EditNode themselves clear it first.
    tree->OnFocusChanged = [this](QObject*, TVirtualNode* n, int c) {
      if (n && c > 0) tree->EditNode(n, c);
    };
    // Column 2 is missing here because one text per cell cannot say which of its two editors it
    // came from; OnExEditorNewText stores it by RefIndex instead.
    tree->OnNewText = [this](QObject*, TVirtualNode* n, int c, const QString& text) {
      if (c == 1) rows.at(n->CreationOrder).Name = text;
      if (c == 3) rows.at(n->CreationOrder).Retries = text;
    };
    ed = tree->ExEditors();
    ed->OnGetExEditorCount = [](QObject*, TVirtualNode*, int c, unsigned& count) { count = c == 2 ? 2 : 1; };
    ed->OnGetExEditor = [this](QObject*, TVirtualNode* n, int c, E& kind, int, TvtEditorPaintSetup* setup, bool&) {
      kind = c == 0 ? E::vt_None : c == 1 ? E::vt_Default : c == 4 ? E::vc_CheckBox : E::Rz_Edit;
      if (c == 4) {
        setup->HorzAlignment = TAlignment::taCenter;
        setup->SetChecked(rows.at(n->CreationOrder).Log);
      }
    };
    ed->OnGetExEditorSizing = [](QObject*, TVirtualNode*, int c, E, int colWidth, int, int ref, int& margin, int&,
                                 int&, int& width) {
      if (c != 2) return;
      // With a colWidth of 220, editor 0 gets margin 0 and width 120, editor 1 margin 120 and
      // width 100, so the two meet without a gap.
      margin = ref == 0 ? 0 : colWidth - 100;
      width = ref == 0 ? colWidth - 100 : 100;
    };
    ed->OnExEditorGetText = [this](QObject*, TVirtualNode* n, int c, QWidget* editor, int ref, QString& text) {
      // Without an editor the text is left as it came in. Cell queries made outside an edit
      // therefore see the whole "10 seconds" for both editors.
      if (!editor || c != 2) return;
      text = ref == 0 ? rows.at(n->CreationOrder).Poll : rows.at(n->CreationOrder).Unit;
    };
    ed->OnExEditorNewText = [this](QObject*, TVirtualNode* n, int c, QWidget* editor, int ref, const QString& text) {
      newTexts.push_back({c, ref, text});
      // The cast holds only while OnGetExEditor gives column 4 a check box; the state is taken
      // from the control, not from the text.
      if (c == 4) rows.at(n->CreationOrder).Log = static_cast<TvtCheckBox*>(editor)->Checked();
      if (c == 2) (ref == 0 ? rows.at(n->CreationOrder).Poll : rows.at(n->CreationOrder).Unit) = text;
    };
    for (int i = 0; i < 6; ++i) Add();
  }

  // The row is stored before the node is created, so a text request during AddChild already finds
  // it. Row 2, for example, becomes "Profile 2" with poll "12", unit "seconds" and retries "2".
  TVirtualNode* Add(TVirtualNode* parent = nullptr) {
    const int i = static_cast<int>(rows.size());
    rows.push_back({QStringLiteral("Profile %1").arg(i), QString::number(10 + i), QStringLiteral("seconds"),
                    QString::number(i), false});
    return tree->AddChild(parent);
  }
  // Counts places in the walk through the tree, children included, so it agrees with CreationOrder
  // only while no child has been added.
  TVirtualNode* NodeAt(int i) { return testing::NthNode(*tree, i); }
  // Focuses a cell as the user would land on it; the window's handler opens its editors.
  void Enter(int row, int column) {
    // The column goes first so that the node's focus change already reports the wanted column and
    // the handler opens the right cell.
    tree->SetFocusedColumn(column);
    tree->SetFocusedNode(NodeAt(row));
    // An already focused cell raises no focus change, so the edit is opened directly. With
    // OnFocusChanged cleared, only the focus moves.
    if (!tree->IsEditing() && tree->OnFocusChanged) tree->EditNode(NodeAt(row), column);  // already focused
  }
  // Which editor has the keyboard focus: (row, column, RefIndex), or -1s.
  std::array<int, 3> Where() {
    // Looks for the link whose control is exactly the focus widget; its place in the list is the
    // RefIndex. The answer is -1s also while the focus is still on its way, so callers poll it.
    QWidget* focus = QApplication::focusWidget();
    for (int i = 0; i < ed->LinkListLength(); ++i)
      if (TEditLink* l = ed->Link(i); l && l->EditControl() == focus)
        return {static_cast<int>(tree->EditingNode()->CreationOrder), tree->EditingColumn(), i};
    return {-1, -1, -1};
  }
  void Key(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    // Keys follow the focus as from a real keyboard: the target is looked up anew for each key, so
    // the second key of a sequence goes to wherever the first one led.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : tree.get();
    QTest::keyClick(target, static_cast<Qt::Key>(key), m);
  }

  struct NewText {
    int Column;
    int RefIndex;
    QString Text;
  };
  std::unique_ptr<TVirtualStringTree> tree;
  TExEditors* ed = nullptr;
  std::vector<Row> rows;
  std::vector<NewText> newTexts;
};

TEST_F(TreeEditors, KeysMoveBetweenEditorsCellsAndRows) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  struct Case {
    const char* What;
    int Row, Column, Ref;  // where the edit starts
    std::vector<int> Keys;
    std::array<int, 3> Expected;
  };
  // Home and End put the caret at the edge of the text, so the following Left or Right has no
  // character to cross and leaves the editor. The expected -1s mean that no editor has the focus:
  // left of column 1 lies column 0, which cannot be edited.
  const Case cases[] = {
      {"Tab from the number goes to the unit", 0, 2, 0, {Qt::Key_Tab}, {0, 2, 1}},
      {"Tab from the last editor goes to the next editable column", 0, 2, 1, {Qt::Key_Tab}, {0, 3, 0}},
      {"Right from the name enters the polling cell at its first editor", 0, 1, 0, {Qt::Key_End, Qt::Key_Right}, {0, 2, 0}},
      {"Enter goes to the next editor of the cell", 0, 2, 0, {Qt::Key_Return}, {0, 2, 1}},
      {"Enter without the option stays after the last editor", 0, 2, 1, {Qt::Key_Return}, {0, 2, 1}},
      {"Left enters the polling cell at its last editor", 1, 3, 0, {Qt::Key_Home, Qt::Key_Left}, {1, 2, 1}},
      {"Left from the first editor of the name column stays on the row", 1, 1, 0, {Qt::Key_Home, Qt::Key_Left}, {-1, -1, -1}},
      {"Down keeps the RefIndex", 1, 2, 1, {Qt::Key_Down}, {2, 2, 1}},
      {"Up keeps the RefIndex", 2, 2, 1, {Qt::Key_Up}, {1, 2, 1}},
      {"Tab from the check box (last column) wraps to the first editable column of the row", 3, 4, 0, {Qt::Key_Tab}, {3, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    tree->EndEditNode();
    Enter(c.Row, c.Column);
    ASSERT_TRUE(tree->IsEditing());
    if (c.Ref > 0) ed->Link(c.Ref)->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Where() == std::array<int, 3>{c.Row, c.Column, c.Ref}; }));
    for (int k : c.Keys) Key(k);
    EXPECT_TRUE(WaitUntil([&] { return Where() == c.Expected; })) << tree->IsEditing() << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << tree->FocusedColumn() << " " << Where()[0] << "," << Where()[1] << "," << Where()[2];
  }
  // With toEndNodeToNextNodeOnEnter the wrap goes on to the next row.
  auto* o = tree->TreeOptions();
  // Enter at the last column now leaves the row: from row 3, column 4 it goes to row 4, column 1,
  // past the column that refuses editing.
  o->SetMiscOptions(o->MiscOptions() + TVTMiscOption::toEndNodeToNextNodeOnEnter + TVTMiscOption::toNextEditableColOnEnter);
  tree->EndEditNode();
  Enter(3, 4);
  ASSERT_TRUE(WaitUntil([&] { return Where() == std::array<int, 3>{3, 4, 0}; }));
  Key(Qt::Key_Return);
  EXPECT_TRUE(WaitUntil([&] { return Where() == std::array<int, 3>{4, 1, 0}; }));
  // The text the edits started with is never handed on as new.
  EXPECT_TRUE(newTexts.empty() || std::all_of(newTexts.begin(), newTexts.end(), [](const NewText& t) { return t.Column == 4; }));
}

TEST_F(TreeEditors, UpAndDownSkipDeactivatedAndSeparatorRows) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  tree->SetNodeState(NodeAt(2), TVirtualNodeState::vsDeactivated, true);
  tree->SetNodeState(NodeAt(3), TVirtualNodeState::vsSeparator, true);
  struct Case {
    int From;
    int Key;
    int To;
  };
  // Rows 2 and 3 are passed over as a pair, so 1 goes down to 4 and 4 up to 1; at the first and
  // last row the focus stays where it is.
  for (const Case& c : {Case{1, Qt::Key_Down, 4}, Case{4, Qt::Key_Up, 1}, Case{0, Qt::Key_Up, 0}, Case{5, Qt::Key_Down, 5}}) {
    SCOPED_TRACE(c.From);
    tree->EndEditNode();
    Enter(c.From, 3);
    ASSERT_TRUE(WaitUntil([&] { return Where()[0] == c.From; }));
    Key(c.Key);
    EXPECT_TRUE(WaitUntil([&] { return tree->FocusedNode() == NodeAt(c.To); }));
  }
  // Ctrl+End and Ctrl+Home go to the last and first activated rows, Home and End to the
  // first and last visible columns, Page Up walks a page of rows (it may land anywhere).
  tree->EndEditNode();
  tree->setFocus();
  tree->SetNodeState(NodeAt(5), TVirtualNodeState::vsSeparator, true);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(tree->FocusedNode(), NodeAt(4));
  // Landing on a row in a column above 0 opens its editors again, so the edit is ended before the
  // next key meant for the tree. Column 0 opens none, which lets End follow Home directly.
  tree->EndEditNode();
  Key(Qt::Key_Home);
  EXPECT_EQ(tree->FocusedColumn(), 0);
  Key(Qt::Key_End);
  EXPECT_EQ(tree->FocusedColumn(), 4);
  tree->EndEditNode();
  tree->setFocus();
  Key(Qt::Key_PageUp);
  EXPECT_EQ(tree->FocusedNode(), NodeAt(0));
}

TEST_F(TreeEditors, TextsReachTheWindowOnlyWhenChangedAndEscapeCancels) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  // Unchanged: no new text.
  Enter(0, 1);
  ASSERT_TRUE(WaitUntil([&] { return Where() == std::array<int, 3>{0, 1, 0}; }));
  EXPECT_EQ(static_cast<QLineEdit*>(ed->GetInternalObject(0))->text(), QStringLiteral("Profile 0"));
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitUntil([&] { return Where()[0] == 1; }));
  EXPECT_TRUE(newTexts.empty());
  // Changed: the cell and the window get it once.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Alarm"));
  // Typing replaces the text the editor opened with: the row ends as "Alarm", not as "Profile
  // 1Alarm".
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitUntil([&] { return Where()[0] == 2; }));
  ASSERT_EQ(newTexts.size(), 1u);
  EXPECT_EQ(newTexts[0].Text, QStringLiteral("Alarm"));
  EXPECT_EQ(rows[1].Name, QStringLiteral("Alarm"));
  // Escape: nothing handed on, the tree keeps the keyboard.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Lost"));
  Key(Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil([&] { return !tree->IsEditing() && tree->hasFocus(); }));
  EXPECT_EQ(newTexts.size(), 1u);
  EXPECT_EQ(rows[2].Name, QStringLiteral("Profile 2"));
  // The two editors of one cell each hand on their own part.
  Enter(0, 2);
  ASSERT_TRUE(WaitUntil([&] { return Where() == std::array<int, 3>{0, 2, 0}; }));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
  Key(Qt::Key_Tab);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("minutes"));
  ASSERT_TRUE(tree->EndEditNode());
  EXPECT_EQ(rows[0].Poll, QStringLiteral("5"));
  EXPECT_EQ(rows[0].Unit, QStringLiteral("minutes"));
}

TEST_F(TreeEditors, ClickTogglesTheCheckBoxAndTheNewStateReachesTheWindow) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  Enter(1, 4);  // by keys: opens without toggling
  ASSERT_TRUE(WaitUntil([&] { return Where() == std::array<int, 3>{1, 4, 0}; }));
  auto* box = static_cast<TvtCheckBox*>(ed->GetInternalObject(0));
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(box->geometry().left(), tree->GetDisplayRect(NodeAt(1), 4).left() + 1 + tree->Margin());
  QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
  EXPECT_TRUE(WaitUntil([&] { return box->Checked(); }));
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitUntil([&] { return Where()[0] == 2; }));
  ASSERT_FALSE(newTexts.empty());
  EXPECT_EQ(newTexts.back().Column, 4);
  EXPECT_TRUE(rows[1].Log);
  // The next edit starts from the stored state.
  Key(Qt::Key_Up);
  ASSERT_TRUE(WaitUntil([&] { return Where()[0] == 1; }));
  // Fetched again because each edit has controls of its own; the first box went with the edit it
  // belonged to.
  auto* again = static_cast<TvtCheckBox*>(ed->GetInternalObject(0));
  EXPECT_TRUE(again->Checked());
  // Space reaches the window's key handler and toggles the box on its release.
  std::vector<int> keys;
  ed->OnExEditorKeyDown = [&](QObject*, TVirtualNode*, int, QWidget*, int, int& key, Qt::KeyboardModifiers, bool&) {
    keys.push_back(key);
  };
  Key(Qt::Key_Space);
  EXPECT_TRUE(WaitUntil([&] { return !again->Checked(); }));
  EXPECT_EQ(keys, std::vector<int>{Qt::Key_Space});
}

TEST_F(TreeEditors, DeleteDeletesTheSelectionLastToFirstButNeverDuringAnEdit) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  auto* o = tree->TreeOptions();
  o->SetMiscOptions(o->MiscOptions() + TVTMiscOption::toDeleteOnDelKey);
  TVirtualNode* a = NodeAt(0);
  TVirtualNode* b = NodeAt(1);
  // Creation orders go on from the six rows: the siblings get 6, 7 and 8, since a braced list is
  // evaluated left to right, and other gets 9.
  std::array<TVirtualNode*, 3> siblings{Add(a), Add(a), Add(a)};
  TVirtualNode* other = Add(b);
  tree->SetExpanded(a, true);
  tree->SetExpanded(b, true);
  for (TVirtualNode* n : siblings) tree->SetSelected(n, true);
  tree->SetSelected(other, true);
  std::vector<std::pair<uint32_t, bool>> deleted;
  ed->OnDeletingNode = [&](TBaseVirtualTree*, TVirtualNode* n, bool& reindex, bool&) {
    deleted.emplace_back(n->CreationOrder, reindex);
  };
  const int count = tree->NodeCount();
  // The order is 9, 8, 7, 6. The reindex flag is true only for the last node deleted under each
  // parent: 9 is the only one under b, while 8 and 7 still have a sibling to follow.
  const std::vector<std::pair<uint32_t, bool>> expected{
      {other->CreationOrder, true}, {siblings[2]->CreationOrder, false}, {siblings[1]->CreationOrder, false},
      {siblings[0]->CreationOrder, true}};
  // During an edit (check box: every key reaches the tree) Delete deletes nothing.
  Enter(4, 4);
  // Place 4 in the walk is b, after a and its three children. Only the column is checked, as Where
  // would name b by its creation order, 1.
  ASSERT_TRUE(WaitUntil([&] { return Where()[1] == 4; }));
  Key(Qt::Key_Delete);
  QTest::qWait(0);
  EXPECT_EQ(tree->NodeCount(), count);
  EXPECT_TRUE(deleted.empty());
  ASSERT_TRUE(tree->EndEditNode());
  tree->setFocus();
  Key(Qt::Key_Delete);
  EXPECT_EQ(deleted, expected);
  EXPECT_EQ(tree->NodeCount(), count - 4);
  EXPECT_EQ(a->ChildCount, 0u);
}

TEST_F(TreeEditors, DefaultEditorCountsAndTheMissingFirstLink) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  ed->OnGetExEditorCount = nullptr;
  ed->OnGetExEditor = [](QObject*, TVirtualNode*, int, E& kind, int, TvtEditorPaintSetup*, bool&) { kind = E::vt_None; };
  EXPECT_EQ(ed->GetEditorCount(NodeAt(0), 3), 0);
  EXPECT_EQ(ed->GetEditorCount(nullptr, 3), 0);
  Enter(0, 3);
  ASSERT_TRUE(tree->IsEditing());
  ASSERT_NE(ed->Link(0), nullptr);
  EXPECT_EQ(ed->Link(0)->GetTypeRef(), E::Rz_Edit);
  tree->EndEditNode();
  // A count of 0 counts as 1.
  ed->OnGetExEditorCount = [](QObject*, TVirtualNode*, int, unsigned& count) { count = 0; };
  ed->OnGetExEditor = [](QObject*, TVirtualNode*, int, E& kind, int, TvtEditorPaintSetup*, bool&) { kind = E::vc_CheckBox; };
  Enter(1, 3);
  ASSERT_TRUE(tree->IsEditing());
  EXPECT_EQ(ed->LinkListLength(), 1);
  EXPECT_EQ(ed->Link(0)->GetTypeRef(), E::vc_CheckBox);
  tree->EndEditNode();
  // Entry 0 without a link while a creation handler is assigned is an error of the tree.
  ed->OnGetExEditorCount = [](QObject*, TVirtualNode*, int, unsigned& count) { count = 2; };
  ed->OnGetExEditor = [](QObject*, TVirtualNode*, int, E& kind, int ref, TvtEditorPaintSetup*, bool&) {
    kind = ref == 0 ? E::vt_None : E::Rz_Edit;
  };
  ed->OnBeforeCreateExEditor = [](QObject*, TVirtualNode*, int, TvtEditorSetup*, unsigned&) {};
  // Otherwise Enter would open the edit through the focus handler, and the exception would leave
  // from there instead of from the checked call.
  tree->OnFocusChanged = nullptr;
  Enter(2, 3);
  EXPECT_THROW(tree->EditNode(NodeAt(2), 3), EVirtualTreeError);
  EXPECT_FALSE(tree->IsEditing());
  // With horizontal grid lines the edited cell's editor rectangle is one pixel shorter.
  ed->OnBeforeCreateExEditor = nullptr;
  ed->OnGetExEditorCount = nullptr;
  auto* o = tree->TreeOptions();
  o->SetPaintOptions(o->PaintOptions() + TVTPaintOption::toShowHorzGridLines);
  const QRect cell(10, 20, 100, 24);
  const QRect idle = ed->GetRectToPaintEditors(NodeAt(2), 3, false, cell);
  ASSERT_TRUE(tree->EditNode(NodeAt(2), 3));
  const QRect editing = ed->GetRectToPaintEditors(NodeAt(2), 3, true, cell);
  EXPECT_EQ(idle.height() - editing.height(), 1);
  EXPECT_EQ(idle.left(), cell.left() + 1 + tree->Margin());
  // The tree may go while an edit is open.
  tree.reset();
  QCoreApplication::processEvents();
  // processEvents does not carry out deleteLater outside a running event loop, so the pending
  // deletions are sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TreeEditors, CellQueriesAnswerPerEditor) {
  struct Case {
    int Row, Column;
    std::vector<E> Kinds;
    std::vector<QString> Texts;
    std::vector<int> Values;
  };
  // Row 1 checked and row 2 not give the values 1 and 0; the kinds other than the check box answer
  // -1 here.
  rows[1].Log = true;
  const Case cases[] = {
      {0, 0, {E::vt_None}, {QStringLiteral("00")}, {-1}},
      {0, 2, {E::Rz_Edit, E::Rz_Edit}, {QStringLiteral("10 seconds"), QStringLiteral("10 seconds")}, {-1, -1}},
      {1, 4, {E::vc_CheckBox}, {QStringLiteral("Log")}, {1}},
      {2, 4, {E::vc_CheckBox}, {QStringLiteral("Log")}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Column);
    EXPECT_EQ(ed->GetEditorType(NodeAt(c.Row), c.Column), c.Kinds);
    EXPECT_EQ(ed->GetEditorText(NodeAt(c.Row), c.Column), c.Texts);
    EXPECT_EQ(ed->GetEditorValue(NodeAt(c.Row), c.Column), c.Values);
  }
  EXPECT_TRUE(ed->GetEditorType(nullptr, 1).empty());
  EXPECT_TRUE(ed->UpdateExEditors());
}

// An idle check-box cell shows its state; the cell's plain text is not drawn beneath it.
TEST_F(TreeEditors, IdleCheckBoxCellsPaintTheirState) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  rows[1].Log = true;
  const QImage shot = testing::Grab(tree->viewport());
  // The text of column 4 is "Log" in every row, so a difference between these cells comes from the
  // state of the box.
  const QImage off = shot.copy(tree->GetDisplayRect(NodeAt(0), 4));
  const QImage on = shot.copy(tree->GetDisplayRect(NodeAt(1), 4));
  const QImage alsoOff = shot.copy(tree->GetDisplayRect(NodeAt(2), 4));
  EXPECT_NE(off, on);
  EXPECT_EQ(off, alsoOff);
  ed->OnGetExEditor = [](QObject*, TVirtualNode*, int, E& kind, int, TvtEditorPaintSetup*, bool&) { kind = E::Rz_Edit; };
  tree->viewport()->update();
  const QImage plain = testing::Grab(tree->viewport()).copy(tree->GetDisplayRect(NodeAt(0), 4));
  EXPECT_NE(plain, off);
}

// The tree hears a move over an editor at the true place, so hot tracking picks the row
// under the pointer.
TEST_F(TreeEditors, MouseOverAnEditorReachesTheTreeAtItsTruePlace) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  auto* o = tree->TreeOptions();
  o->SetPaintOptions(o->PaintOptions() + TVTPaintOption::toHotTrack);
  Enter(3, 2);
  ASSERT_TRUE(WaitUntil([&] { return Where() == std::array<int, 3>{3, 2, 0}; }));
  // RefIndex 1 is the unit, in the right-most 100 pixels of the cell, so its origin is far from
  // the viewport's.
  QWidget* unit = ed->GetInternalObject(1);
  // First a move over another row, leftwards and upwards of where the editor lies.
  testing::MovePointer(tree->viewport()->mapToGlobal(tree->GetDisplayRect(NodeAt(5), 4).center()));
  const QPoint inside(30, 4);
  testing::MovePointer(unit->mapToGlobal(inside));
  // Taken in the editor's own coordinates, (30, 4) would fall on the first row; adding the
  // editor's position brings it to row 3.
  EXPECT_TRUE(WaitUntil([&] { return ed->MouseCoord() == unit->geometry().topLeft() + inside; }));
  EXPECT_EQ(tree->HotNode(), NodeAt(3));
}

// Every edit leaves nothing behind: its controls go, and so do its links.
TEST_F(TreeEditors, ThousandEditsOfEachKindLeaveTheChildCountFlat) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  // With the focus handler gone, only the explicit EditNode calls start edits, so each one is
  // matched by one end.
  tree->OnFocusChanged = nullptr;
  // Objects still awaiting deletion would inflate the baseline and could hide a leak of the same
  // size.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const auto baseline = tree->viewport()->children().size();
  struct Kind {
    int Column;
    bool Cancel;
  };
  for (const Kind k : {Kind{1, false}, Kind{4, false}, Kind{2, true}}) {
    for (int i = 0; i < 1000; ++i) {
      ASSERT_TRUE(tree->EditNode(NodeAt(i % 6), k.Column));
      ASSERT_TRUE(k.Cancel ? tree->CancelEditNode() : tree->EndEditNode());
      if (i % 100 == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tree->viewport()->children().size(), baseline) << k.Column;
  }
}

}  // namespace tree_editors_test
}  // namespace controls
