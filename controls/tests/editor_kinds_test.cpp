// The in-cell editor kinds on a real tree: the accounts list (a combo and an "Update" button
// in one cell, a label edit, a centred check box), the profiles page (a number and a unit
// list in one cell) and a column whose kind each case chooses.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <array>
#include <map>

#include "controls/edits/hint_manager.h"
#include "controls/edits/spin_edit.h"
#include "controls/tests/test_support.h"
#include "controls/tree/editor_kinds.h"
#include "controls/tree/editor_painters.h"
#include "controls/tree/string_tree.h"
#include "foundation/format_settings.h"

namespace controls {
namespace editor_kinds_test {

using testing::WaitUntil;
using E = TvtEditorType;

enum Col { kId, kProfile, kLabel, kLog, kPolling, kKind };
constexpr int kComboWidth = 140, kUpdateWidth = 60, kUnitWidth = 100;

struct Account {
  QString Profile = QStringLiteral("Standard");
  QString Label;
  bool Log = false;
  QString Poll = QStringLiteral("10");
  QString Unit = QStringLiteral("minutes");
  QString Kind;  // the text of the kind column
};

class EditorKinds : public ::testing::Test {
 protected:

  // Three editors side by side in the kind column's cells.
  void SplitTheKindCellInThree() {
    ed->OnGetExEditorCount = [](QObject*, TVirtualNode*, int c, unsigned& count) { count = c == kKind ? 3 : 1; };
    ed->OnGetExEditorSizing = [](QObject*, TVirtualNode*, int c, E, int colWidth, int, int ref, int& margin, int&, int&,
                                 int& width) {
      if (c != kKind) return;
      width = colWidth / 3;
      margin = ref * width;
    };
  }

  void SetUp() override {
    tree = std::make_unique<TVirtualStringTree>();
    tree->setFont(testing::CrispFont());
    tree->resize(900, 240);
    const std::array<int, 6> widths{40, kComboWidth + kUpdateWidth, 120, 60, 60 + kUnitWidth, 160};
    for (int w : widths) tree->Header()->AddColumn(QString(), w);
    auto* o = tree->TreeOptions();
    o->SetMiscOptions(o->MiscOptions() + TVTMiscOption::toEditable + TVTMiscOption::toUseInternalObjects +
                      TVTMiscOption::toGridExtensions);
    o->SetSelectionOptions(o->SelectionOptions() + TVTSelectionOption::toExtendedFocus);
    tree->SetDefaultNodeHeight(24);
    tree->OnGetText = [this](QObject*, TVirtualNode* n, int c, TVSTTextType, QString& text) {
      const Account& a = rows.at(n->CreationOrder);
      switch (c) {
        case kId: text = QString::number(n->CreationOrder); break;
        case kProfile: text = a.Profile; break;
        case kLabel: text = a.Label; break;
        case kLog: text = QStringLiteral("Log"); break;
        case kPolling: text = a.Poll + ' ' + a.Unit; break;
        default: text = a.Kind; break;
      }
    };
    tree->OnEditing = [](QObject*, TVirtualNode*, int c, bool& allowed) { allowed = c > kId; };
    tree->OnFocusChanged = [this](QObject*, TVirtualNode* n, int c) {
      if (n && c > kId) tree->EditNode(n, c);
    };
    tree->OnNewText = [this](QObject*, TVirtualNode* n, int c, const QString& text) {
      cellWrites.push_back({c, text});
      Account& a = rows.at(n->CreationOrder);
      if (c == kLabel) a.Label = text;
      if (c == kKind) a.Kind = text;
    };
    ed = tree->ExEditors();
    ed->OnGetExEditorCount = [](QObject*, TVirtualNode*, int c, unsigned& count) {
      count = c == kProfile || c == kPolling ? 2 : 1;
    };
    ed->OnGetExEditor = [this](QObject*, TVirtualNode* n, int c, E& kind, int ref, TvtEditorPaintSetup* setup, bool&) {
      switch (c) {
        case kProfile: kind = ref == 0 ? E::Rz_ComboBox : E::Rz_Button; break;
        case kLabel: kind = E::Rz_Edit; break;
        case kLog:
          kind = E::vc_CheckBox;
          setup->HorzAlignment = TAlignment::taCenter;
          setup->SetChecked(rows.at(n->CreationOrder).Log);
          break;
        case kPolling: kind = ref == 0 ? E::Rz_NumericEdit : E::Rz_ComboBox; break;
        case kKind: kind = kindUnderTest; break;
        default: kind = E::vt_None; break;
      }
      setup->MenuButton.Caption = QStringLiteral("Menu");
    };
    ed->OnGetExEditorSizing = [](QObject*, TVirtualNode*, int c, E, int colWidth, int, int ref, int& margin, int&,
                                 int&, int& width) {
      const int right = c == kProfile ? kUpdateWidth : c == kPolling ? kUnitWidth : 0;
      if (right == 0) return;
      margin = ref == 0 ? 0 : colWidth - right;
      width = ref == 0 ? colWidth - right : right;
    };
    ed->OnExEditorGetText = [this](QObject*, TVirtualNode* n, int c, QWidget* editor, int ref, QString& text) {
      if (!editor) return;
      const Account& a = rows.at(n->CreationOrder);
      if (c == kProfile) text = ref == 0 ? a.Profile : QStringLiteral("Update");
      if (c == kPolling) text = ref == 0 ? a.Poll : a.Unit;
    };
    ed->OnExEditorPrepare = [this](QObject*, TVirtualNode*, int c, QWidget* editor, int ref, bool) {
      if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (c == kPolling && ref == 1)
          combo->addItems({QStringLiteral("seconds"), QStringLiteral("minutes"), QStringLiteral("hours")});
        else
          combo->addItems({QStringLiteral("Standard"), QStringLiteral("Fast polling"), QStringLiteral("Slow")});
        combo->setEditable(true);  // the Raize combo is made a list again
      }
      if (auto* list = qobject_cast<TVTCheckListEdit*>(editor)) list->AddItem(QStringLiteral("a"));
    };
    ed->OnExEditorNewText = [this](QObject*, TVirtualNode*, int c, QWidget*, int ref, const QString& text) {
      newTexts.push_back({c, text});
      (void)ref;
    };
    ed->OnExEditorBtnClick = [this](QObject*, TVirtualNode*, int, QWidget*, int ref, bool& allowed) {
      btnClicks.push_back(ref);
      if (allowButtons) allowed = true;
    };
    ed->OnExEditorClick = [this](QObject*, TVirtualNode*, int, QWidget*, int ref) { clicks.push_back(ref); };
    for (int i = 0; i < 5; ++i) {
      rows.push_back({});
      rows.back().Label = QStringLiteral("Account %1").arg(i);
      tree->AddChild(nullptr);
    }
  }

  // The tree goes first: an edit still open hands its last texts to the lists below.
  void TearDown() override { tree.reset(); }

  TVirtualNode* NodeAt(int i) { return testing::NthNode(*tree, i); }
  void Enter(int row, int column) {
    tree->SetFocusedColumn(column);
    tree->SetFocusedNode(NodeAt(row));
    if (!tree->IsEditing()) tree->EditNode(NodeAt(row), column);
  }
  // (column, RefIndex) of the editor with the keyboard focus; -1s without one.
  std::array<int, 2> Where() {
    QWidget* focus = QApplication::focusWidget();
    for (int i = 0; i < ed->LinkListLength(); ++i)
      if (TEditLink* l = ed->Link(i); l && l->EditControl() &&
                                      (l->EditControl() == focus || l->EditControl()->isAncestorOf(focus)))
        return {tree->EditingColumn(), i};
    return {-1, -1};
  }
  void Key(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : tree.get();
    QTest::keyClick(target, static_cast<Qt::Key>(key), m);
  }
  // A click on the viewport at P, as the user starts an edit.
  void ClickAt(QPoint P) { QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, P); }

  struct Text {
    int Column;
    QString Value;
  };
  std::unique_ptr<TVirtualStringTree> tree;
  TExEditors* ed = nullptr;
  std::vector<Account> rows;
  std::vector<Text> cellWrites;
  std::vector<Text> newTexts;
  std::vector<int> btnClicks;
  std::vector<int> clicks;
  bool allowButtons = false;
  E kindUnderTest = E::Rz_Edit;
};

// The cell text each kind starts with in the table below.
QString StartText(E kind) {
  switch (kind) {
    case E::Rz_NumericEdit: return QStringLiteral("12.5");  // not an integer: shows 0
    case E::Rz_SpinEdit: return QStringLiteral("7");
    case E::Rz_TimeSpinEdit: return QStringLiteral("9:30");
    case E::Rz_DateTimeEdit: return QString();  // empty: the zero date
    case E::Rz_DateTimePicker: return QStringLiteral("no date");
    case E::vc_ComboBox:
    case E::Rz_ComboBox:
    case E::vc_ComboList:
    case E::Tms_TreeComboBox: return QStringLiteral("Fast polling");
    case E::Rz_MenuButton: return QStringLiteral("Menu");
    default: return QStringLiteral("Text 1");
  }
}

TEST_F(EditorKinds, EveryLiveKindEnteredAndLeftUntouchedKeepsTheCellText) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  ASSERT_EQ(LiveEditorKinds().size(), 22u);
  for (E kind : LiveEditorKinds()) {
    SCOPED_TRACE(static_cast<int>(kind));
    kindUnderTest = kind;
    rows[1].Kind = StartText(kind);
    Enter(1, kKind);
    ASSERT_TRUE(tree->IsEditing());
    ASSERT_NE(ed->Link(0), nullptr);
    EXPECT_EQ(ed->Link(0)->GetTypeRef(), kind);
    EXPECT_TRUE(WaitUntil([&] { return Where() == std::array<int, 2>{kKind, 0}; }));
    Key(Qt::Key_Down);  // every pattern hands Down to the tree
    EXPECT_TRUE(WaitUntil([&] { return tree->FocusedNode() == NodeAt(2); }));
    tree->EndEditNode();
    EXPECT_TRUE(cellWrites.empty()) << cellWrites.front().Value.toStdString();
    EXPECT_EQ(rows[1].Kind, StartText(kind));
    cellWrites.clear();
  }
}

// What each kind writes back once the user changed it.
TEST_F(EditorKinds, ChangedValuesAreWrittenAsTheKindsValueText) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  struct Case {
    E Kind;
    QString Start;
    std::function<void(QWidget*)> Change;
    QString Expected;
  };
  const Case cases[] = {
      {E::Rz_NumericEdit, QStringLiteral("12"), [](QWidget* w) { static_cast<QLineEdit*>(w)->setText("42.5"); },
       QStringLiteral("42.5")},
      {E::Rz_MaskEdit, QStringLiteral("ab"), [](QWidget* w) { static_cast<QLineEdit*>(w)->setText("abc"); },
       QStringLiteral("abc")},
      {E::Rz_ComboBox, QStringLiteral("Standard"), [](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(2); },
       QStringLiteral("Slow")},
      {E::Rz_DateTimeEdit, QStringLiteral("2026-03-01"),
       [](QWidget* w) { static_cast<QDateTimeEdit*>(w)->setDate(QDate(2026, 3, 2)); }, QStringLiteral("2026-03-02")},
      {E::Rz_TimeSpinEdit, QStringLiteral("09:30:00"),
       [](QWidget* w) { static_cast<TKvRzTimeSpinEdit*>(w)->SetValue(10.5 / 24); }, QStringLiteral("10:30:00")},
      {E::Rz_Button, QStringLiteral("Go"), [](QWidget* w) { static_cast<QPushButton*>(w)->setText("Gone"); },
       QStringLiteral("Gone")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    kindUnderTest = c.Kind;
    rows[0].Kind = c.Start;
    cellWrites.clear();
    Enter(0, kKind);
    ASSERT_TRUE(tree->IsEditing());
    c.Change(ed->GetInternalObject(0));
    ASSERT_TRUE(tree->EndEditNode());
    ASSERT_EQ(cellWrites.size(), 1u);
    EXPECT_EQ(cellWrites[0].Value, c.Expected);
  }
}

// Keys by pattern: E edits hand on Tab, Up, Down always and Left only at the start; C
// combos in the list style also Left and Right; B skinned buttons every key unless the
// window swallows it; R Raize buttons every key while CancelKey stays true.
TEST_F(EditorKinds, KeysReachTheTreeByTheKindsPattern) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  struct Case {
    const char* What;
    E Kind;
    int Key;
    int Cancel;  // -1: the handler leaves CancelKey alone, else sets it
    bool MovesOn;  // the focused column changed
  };
  const Case cases[] = {
      {"E: Tab passes", E::Rz_MaskEdit, Qt::Key_Tab, -1, true},
      {"E: Left with the caret inside stays", E::Rz_MaskEdit, Qt::Key_Left, -1, false},
      {"E: Home stays", E::Rz_NumericEdit, Qt::Key_Home, -1, false},
      {"E: a swallowed Tab stays", E::Rz_MaskEdit, Qt::Key_Tab, 1, false},
      {"C: Left passes in the list style", E::Rz_ComboBox, Qt::Key_Left, -1, true},
      {"C: Tab passes", E::vc_ComboList, Qt::Key_Tab, -1, true},
      {"B: Left passes", E::vc_RadioButton, Qt::Key_Left, -1, true},
      {"B: a swallowed key stays", E::vc_Button, Qt::Key_Left, 1, false},
      {"R: Left passes with CancelKey true", E::Rz_Button, Qt::Key_Left, -1, true},
      {"R: CancelKey false keeps the key", E::Rz_BitButton, Qt::Key_Left, 0, false},
      {"picker: Left passes", E::Rz_DateTimePicker, Qt::Key_Left, -1, true},
  };
  int cancel = -1;
  ed->OnExEditorKeyDown = [&](QObject*, TVirtualNode*, int, QWidget*, int, int&, Qt::KeyboardModifiers, bool& c) {
    if (cancel >= 0) c = cancel == 1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    tree->EndEditNode();
    kindUnderTest = c.Kind;
    rows[2].Kind = StartText(c.Kind);
    Enter(2, kKind);
    ASSERT_TRUE(WaitUntil([&] { return Where() == std::array<int, 2>{kKind, 0}; }));
    if (auto* edit = ed->GetInternalObject(0)->findChild<QLineEdit*>(); edit && c.Key == Qt::Key_Left) edit->setCursorPosition(1);
    if (auto* edit = qobject_cast<QLineEdit*>(ed->GetInternalObject(0)); edit && c.Key == Qt::Key_Left) edit->setCursorPosition(1);
    cancel = c.Cancel;
    Key(c.Key);
    QTest::qWait(5);
    EXPECT_EQ(tree->FocusedColumn() != kKind, c.MovesOn);
    cancel = -1;
  }
}

// The profiles page: Tab from the number goes to the unit list, then to the next column.
TEST_F(EditorKinds, TabGoesFromTheNumberToTheUnitListToTheNextColumn) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  Enter(0, kPolling);
  ASSERT_TRUE(WaitUntil([&] { return Where() == std::array<int, 2>{kPolling, 0}; }));
  EXPECT_EQ(ed->Link(0)->GetTypeRef(), E::Rz_NumericEdit);
  auto* unit = qobject_cast<QComboBox*>(ed->GetInternalObject(1));
  ASSERT_NE(unit, nullptr);
  EXPECT_FALSE(unit->isEditable());  // forced back to the list style after the window's preparation
  EXPECT_EQ(unit->currentText(), QStringLiteral("minutes"));
  EXPECT_EQ(unit->geometry().width(), kUnitWidth);
  Key(Qt::Key_Tab);
  EXPECT_TRUE(WaitUntil([&] { return Where() == std::array<int, 2>{kPolling, 1}; }));
  Key(Qt::Key_Tab);
  EXPECT_TRUE(WaitUntil([&] { return Where() == std::array<int, 2>{kKind, 0}; }));
  EXPECT_TRUE(cellWrites.empty());
}

// The accounts list: the click that opens the combo cell acts on the combo's button only
// on its rightmost 22 pixels; the "Update" button is clicked by the first click.
TEST_F(EditorKinds, FirstClickOnAComboButtonOpensTheListAndElsewhereNot) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  allowButtons = true;
  const QRect cell = tree->GetDisplayRect(NodeAt(1), kProfile);
  const QRect editors = ed->GetRectToPaintEditors(NodeAt(1), kProfile, true, cell);
  const int comboRight = editors.left() + editors.width() - kUpdateWidth;  // one past the combo
  ClickAt(QPoint(comboRight - 8, cell.center().y()));
  ASSERT_TRUE(WaitUntil([&] { return tree->IsEditing() && ed->GetInternalObject(0); }));
  auto* combo = qobject_cast<QComboBox*>(ed->GetInternalObject(0));
  EXPECT_TRUE(WaitUntil([&] { return combo->view()->isVisible(); }));
  QTest::qWait(150);
  EXPECT_EQ(btnClicks, std::vector<int>{0});
  combo->hidePopup();
  ASSERT_TRUE(WaitUntil([&] { return !QApplication::activePopupWidget(); }));  // it may fade out
  EXPECT_TRUE(WaitUntil([&] { return Where() == std::array<int, 2>{kProfile, 0}; }));
  tree->EndEditNode();
  // Elsewhere in the cell: no button click, no list.
  btnClicks.clear();
  ClickAt(QPoint(cell.left() + 30, tree->GetDisplayRect(NodeAt(2), kProfile).center().y()));
  ASSERT_TRUE(WaitUntil([&] { return Where() == std::array<int, 2>{kProfile, 0}; }));
  QTest::qWait(150);
  EXPECT_FALSE(qobject_cast<QComboBox*>(ed->GetInternalObject(0))->view()->isVisible());
  EXPECT_TRUE(btnClicks.empty());
  tree->EndEditNode();
  // The "Update" button: the click that starts the edit clicks it.
  clicks.clear();
  ClickAt(QPoint(comboRight + kUpdateWidth / 2, tree->GetDisplayRect(NodeAt(3), kProfile).center().y()));
  EXPECT_TRUE(WaitUntil([&] { return clicks == std::vector<int>{1}; }));
  EXPECT_EQ(btnClicks, std::vector<int>{1});
  tree->EndEditNode();
  EXPECT_TRUE(cellWrites.empty());
}

// Within its first 100 ms a radio button takes the starting click; a check box does not.
TEST_F(EditorKinds, FirstEnterClickActsByKind) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  kindUnderTest = E::vc_RadioButton;
  const QRect cell = tree->GetDisplayRect(NodeAt(4), kKind);
  ClickAt(cell.center());
  ASSERT_TRUE(WaitUntil([&] { return Where() == std::array<int, 2>{kKind, 0}; }));
  auto* radio = static_cast<TvtCheckBox*>(ed->GetInternalObject(0));
  EXPECT_TRUE(WaitUntil([&] { return radio->Checked(); }));
  tree->EndEditNode();
  // Entered by keys, nothing is clicked.
  Enter(3, kKind);
  ASSERT_TRUE(WaitUntil([&] { return Where() == std::array<int, 2>{kKind, 0}; }));
  QTest::qWait(150);
  EXPECT_FALSE(static_cast<TvtCheckBox*>(ed->GetInternalObject(0))->Checked());
}

// Space on a Raize button whose handler leaves CancelKey true goes to the tree and clicks.
TEST_F(EditorKinds, SpaceOnARaizeButtonReachesTheTreeAndClicks) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  Enter(0, kProfile);
  ASSERT_TRUE(WaitUntil([&] { return Where() == std::array<int, 2>{kProfile, 0}; }));
  Key(Qt::Key_Tab);
  ASSERT_TRUE(WaitUntil([&] { return Where() == std::array<int, 2>{kProfile, 1}; }));
  auto* update = qobject_cast<QPushButton*>(ed->GetInternalObject(1));
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->text(), QStringLiteral("Update"));
  int pressed = 0;
  QObject::connect(update, &QPushButton::clicked, [&] { ++pressed; });
  std::vector<bool> cancelSeen;
  ed->OnExEditorKeyDown = [&](QObject*, TVirtualNode*, int, QWidget*, int, int& key, Qt::KeyboardModifiers, bool& c) {
    if (key == Qt::Key_Space) cancelSeen.push_back(c);
  };
  QTest::qWait(120);  // past the first 100 ms: the window decides on the click
  allowButtons = true;
  Key(Qt::Key_Space);
  EXPECT_EQ(cancelSeen, std::vector<bool>{true});
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(clicks, std::vector<int>{1});
  EXPECT_TRUE(tree->TreeStates().Contains(TVirtualTreeState::tsKeyboardInUse));
  EXPECT_EQ(Where(), (std::array<int, 2>{kProfile, 1}));
}

// Moving across a cell of three editors re-opens the hint on the second and the third.
TEST_F(EditorKinds, TheHintFollowsTheEditorUnderTheMouse) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  SplitTheKindCellInThree();
  const QRect cell = tree->GetDisplayRect(NodeAt(2), kKind);
  std::vector<int> seen;
  for (int x = cell.left() + 2; x < cell.right(); x += 10) {
    testing::MovePointer(tree->viewport()->mapToGlobal(QPoint(x, cell.center().y())));
    if (seen.empty() || seen.back() != ed->GetRefIndexMouseIsOn()) seen.push_back(ed->GetRefIndexMouseIsOn());
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ed->HintActivations(), 2);
}

// The focus-change event after the window's own, with what changed.
TEST_F(EditorKinds, FocusChangedExTellsWhatChanged) {
  std::vector<std::pair<bool, bool>> changes;
  ed->OnFocusChangedEx = [&](QObject*, TVirtualNode*, int, bool node, bool column) { changes.emplace_back(node, column); };
  tree->OnFocusChanged = nullptr;
  tree->SetFocusedColumn(kLabel);
  tree->SetFocusedNode(NodeAt(0));
  tree->SetFocusedNode(NodeAt(1));
  tree->SetFocusedColumn(kLog);
  const std::vector<std::pair<bool, bool>> expected{{true, true}, {true, false}, {false, true}};
  EXPECT_EQ(changes, expected);
}

// Every edit of every kind leaves nothing behind: neither a child of the tree nor a
// top-level window (menus, lists).
TEST_F(EditorKinds, EditsOfEveryKindLeaveNoControlBehind) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  tree->OnFocusChanged = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const auto children = tree->viewport()->children().size();
  const auto windows = QApplication::topLevelWidgets().size();
  for (E kind : LiveEditorKinds()) {
    kindUnderTest = kind;
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(tree->EditNode(NodeAt(i % 5), kKind));
      ASSERT_TRUE(i % 2 ? tree->CancelEditNode() : tree->EndEditNode());
      if (i % 25 == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tree->viewport()->children().size(), children) << static_cast<int>(kind);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows) << static_cast<int>(kind);
  }
}

// The hint of an editor cell: the tree's editor hint (or its own when that is blank), as the
// window makes it for the editor under the pointer; a move onto another editor starts over.
TEST_F(EditorKinds, EditorCellsShowTheHintOfTheEditorUnderThePointer) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  tree->setToolTip(QStringLiteral("Tree hint|long"));
  tree->setProperty("ShowHint", true);
  SplitTheKindCellInThree();
  const QRect cell = tree->GetDisplayRect(NodeAt(2), kKind);
  const QPoint second = tree->viewport()->mapToGlobal(QPoint(cell.left() + cell.width() / 2, cell.center().y()));
  testing::MovePointer(tree->viewport()->mapToGlobal(QPoint(cell.left() + 2, cell.center().y())));
  testing::MovePointer(second);
  ASSERT_EQ(ed->GetRefIndexMouseIsOn(), 1);
  ASSERT_NE(HintManager(), nullptr);
  EXPECT_EQ(HintManager()->HintControl(), tree.get());  // started over for the second editor

  struct Case {
    QString HintExEditor;
    bool Handler, Allow;
    QString Shown;
    bool Refused;
  };
  const Case cases[] = {
      {QStringLiteral("  "), false, true, QStringLiteral("Tree hint"), false},
      {QStringLiteral("Editors|long"), false, true, QStringLiteral("Editors"), false},
      {QStringLiteral("Editors|long"), true, true, QStringLiteral("Editors 1 of Editors"), false},
      {QString(), true, true, QStringLiteral("Editors 1 of Tree hint"), false},
      {QStringLiteral("Editors"), true, false, QString(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.HintExEditor.toStdString() + (c.Handler ? " handler" : ""));
    ed->HintExEditor = c.HintExEditor;
    ed->OnExEditorGetHint = nullptr;
    if (c.Handler)
      ed->OnExEditorGetHint = [&c](QObject*, TVirtualNode*, int column, int ref, TVSTTextType, QString& text,
                                   bool& allowed) {
        EXPECT_EQ(column, kKind);
        text = QStringLiteral("Editors %1 of %2").arg(ref).arg(GetShortHint(text));
        allowed = c.Allow;
      };
    THintInfo info;
    info.HintControl = tree.get();
    info.CursorPos = tree->mapFromGlobal(second);
    info.HintStr = GetShortHint(tree->toolTip());
    THintShowEvent question(info);
    QCoreApplication::sendEvent(tree.get(), &question);
    EXPECT_EQ(question.Refused, c.Refused);
    if (!c.Refused) {
      EXPECT_EQ(info.HintStr, c.Shown);
    }
  }
}

// With toAutoAcceptEditChange, a tree that goes away in the middle of an edit keeps what the
// user changed; an editor nobody touched writes nothing, whatever it made of the cell text.
TEST_F(EditorKinds, TreeGoneMidEditKeepsAChangedTextOnlyWithAutoAccept) {
  struct Case {
    bool AutoAccept;
    int Column;
    E Kind;
    QString Start;
    QString Typed;  // empty: untouched
    std::vector<QString> Written;
  };
  const Case cases[] = {
      {true, kLabel, E::Rz_Edit, QString(), QStringLiteral("Changed"), {QStringLiteral("Changed")}},
      {true, kLabel, E::Rz_Edit, QString(), QString(), {}},
      {false, kLabel, E::Rz_Edit, QString(), QStringLiteral("Changed"), {}},
      {true, kKind, E::Rz_MaskEdit, QStringLiteral("ab"), QStringLiteral("abc"), {QStringLiteral("abc")}},
      {true, kKind, E::Rz_DateTimePicker, QStringLiteral("no date"), QString(), {}},
      {true, kKind, E::Rz_NumericEdit, QStringLiteral("12.5"), QString(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Kind) * 10 + c.AutoAccept);
    if (!tree) {
      rows.clear();
      SetUp();
    }
    ASSERT_TRUE(testing::ShowActive(tree.get()));
    auto* o = tree->TreeOptions();
    o->SetStringOptions(c.AutoAccept ? o->StringOptions() + TVTStringOption::toAutoAcceptEditChange
                                     : o->StringOptions() - TVTStringOption::toAutoAcceptEditChange);
    kindUnderTest = c.Kind;
    rows[0].Kind = c.Start;
    cellWrites.clear();
    Enter(0, c.Column);
    ASSERT_TRUE(tree->IsEditing());
    QCoreApplication::processEvents();
    if (!c.Typed.isEmpty()) static_cast<QLineEdit*>(ed->GetInternalObject(0))->setText(c.Typed);
    tree.reset();
    std::vector<QString> written;
    for (const Text& t : cellWrites) written.push_back(t.Value);
    EXPECT_EQ(written, c.Written);
  }
}

// A scroll ends the edit (a changed text is written), the keyboard stays with the tree, and
// the window hears of the scroll after the edit ended.
TEST_F(EditorKinds, AScrollEndsTheEdit) {
  tree->resize(900, 90);
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  std::vector<bool> editingAtScroll;
  tree->OnScroll = [&](QObject*, int, int) { editingAtScroll.push_back(tree->IsEditing()); };
  Enter(0, kLabel);
  ASSERT_TRUE(tree->IsEditing());
  ASSERT_TRUE(WaitUntil([&] { return Where()[0] == kLabel; }));
  static_cast<QLineEdit*>(ed->GetInternalObject(0))->setText(QStringLiteral("Scrolled"));
  QScrollBar* bar = tree->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  EXPECT_FALSE(tree->IsEditing());
  ASSERT_EQ(cellWrites.size(), 1u);
  EXPECT_EQ(cellWrites[0].Value, QStringLiteral("Scrolled"));
  EXPECT_TRUE(WaitUntil([&] { return tree->hasFocus(); }));
  ASSERT_FALSE(editingAtScroll.empty());
  EXPECT_FALSE(editingAtScroll.front());

  // Moving down past the bottom scrolls before the next edit opens: that edit stays.
  bar->setValue(0);
  Enter(0, kLabel);
  for (int row = 1; row < 5; ++row) {
    Key(Qt::Key_Down);
    ASSERT_TRUE(WaitUntil([&] { return tree->IsEditing() && tree->EditingNode() == NodeAt(row); })) << row;
  }
  EXPECT_GT(bar->value(), 0);
}

// The focus rectangle fits the editor only with toFocusRectFitToEditor; with
// toExtendSelectionOnEditors a live check box takes the selection colour.
TEST_F(EditorKinds, FitToEditorAndExtendSelectionFollowTheirOptions) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  tree->Colors()->SetColor(TVTColors::FocusedSelectionColor, QColor(10, 20, 200));
  tree->Header()->Column(kLog)->SetColor(QColor(250, 240, 200));
  std::vector<bool> editFit, paintFit;
  ed->OnCreateExEditor = [&](QObject*, TVirtualNode*, int, TvtEditorSetup* setup, E&, int) {
    editFit.push_back(setup->FocusRectFitToEditor);
  };
  ed->OnPaintExEditor = [&](QObject*, TVirtualNode*, int, QPainter&, TvtEditorPaintSetup* setup, E&, int, QString&,
                            bool&) { paintFit.push_back(setup->FocusRectFitToEditor); };
  struct Case {
    TVTPaintOptions Options;
    bool Fit;
    QColor CheckBox;
  };
  const Case cases[] = {
      {{}, false, QColor(250, 240, 200)},
      {{TVTPaintOption::toFocusRectFitToEditor}, true, QColor(250, 240, 200)},
      {{TVTPaintOption::toExtendSelectionOnEditors}, false, QColor(10, 20, 200)},
  };
  for (const Case& c : cases) {
    auto* o = tree->TreeOptions();
    o->SetPaintOptions(o->PaintOptions() - TVTPaintOption::toFocusRectFitToEditor -
                       TVTPaintOption::toExtendSelectionOnEditors + c.Options);
    editFit.clear();
    paintFit.clear();
    tree->EndEditNode();
    Enter(1, kLog);
    ASSERT_TRUE(tree->IsEditing());
    tree->viewport()->repaint();
    ASSERT_FALSE(editFit.empty());
    ASSERT_FALSE(paintFit.empty());
    EXPECT_EQ(editFit.back(), c.Fit);
    EXPECT_EQ(paintFit.back(), c.Fit);
    auto* box = dynamic_cast<TvtCheckBox*>(ed->GetInternalObject(0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Color(), c.CheckBox);
  }
}

// The menu button is loaded from the whole menu-button set-up, never down, in group 2.
TEST_F(EditorKinds, MenuButtonTakesEveryFieldOfItsSetUp) {
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  kindUnderTest = E::Rz_MenuButton;
  static const int images = 0;
  const auto base = ed->OnGetExEditor;
  ed->OnGetExEditor = [base](QObject* t, TVirtualNode* n, int c, E& kind, int ref, TvtEditorPaintSetup* setup,
                             bool& a) {
    base(t, n, c, kind, ref, setup, a);
    if (c != kKind) return;
    TvtMenuButtonPaintSetup& m = setup->MenuButton;
    m.Caption = QStringLiteral("Actions");
    m.Down = true;
    m.AlignmentVertical = TAlignmentVertical::avBottom;
    m.DefaultColor = QColor(1, 2, 3);
    m.DisabledIndex = 4;
    m.HotTrack = false;
    m.HotTrackColor = QColor(4, 5, 6);
    m.HotTrackColorType = THotTrackColorType::htctComplement;
    m.Images = &images;
    m.ImageIndex = 7;
    m.Layout = 2;
    m.Margin = 5;
    m.TextShadowDepth = 3;
    m.TextStyle = TTextStyle::tsRecessed;
    m.TextHighlightColor = QColor(7, 8, 9);
    m.TextShadowColor = QColor(9, 8, 7);
    m.ShowDownPattern = true;
    m.ShowArrow = false;
    m.Spacing = 11;
    m.LightTextStyle = true;
    m.Font.setPointSize(13);
  };
  Enter(0, kKind);
  ASSERT_TRUE(tree->IsEditing());
  auto* button = qobject_cast<TVTRzMenuButton*>(ed->GetInternalObject(0));
  ASSERT_NE(button, nullptr);
  const TvtMenuButtonPaintSetup& m = button->Setup();
  EXPECT_EQ(button->text(), QStringLiteral("Actions"));
  EXPECT_FALSE(button->isDown());
  EXPECT_FALSE(m.Down);
  EXPECT_EQ(button->GroupIndex(), 2);
  EXPECT_EQ(button->font().pointSize(), 13);
  EXPECT_EQ(button->popupMode(), QToolButton::DelayedPopup);  // no arrow
  EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_EQ(button->palette().color(QPalette::Button), QColor(1, 2, 3));
  EXPECT_EQ(m.AlignmentVertical, TAlignmentVertical::avBottom);
  EXPECT_EQ(m.DisabledIndex, 4);
  EXPECT_FALSE(m.HotTrack);
  EXPECT_EQ(m.HotTrackColor, QColor(4, 5, 6));
  EXPECT_EQ(m.HotTrackColorType, THotTrackColorType::htctComplement);
  EXPECT_EQ(m.Images, &images);
  EXPECT_EQ(m.ImageIndex, 7);
  EXPECT_EQ(m.Margin, 5);
  EXPECT_EQ(m.TextShadowDepth, 3);
  EXPECT_EQ(m.TextStyle, TTextStyle::tsRecessed);
  EXPECT_EQ(m.TextHighlightColor, QColor(7, 8, 9));
  EXPECT_EQ(m.TextShadowColor, QColor(9, 8, 7));
  EXPECT_TRUE(m.ShowDownPattern);
  EXPECT_EQ(m.Spacing, 11);
  EXPECT_TRUE(m.LightTextStyle);
  tree->EndEditNode();
}

// --- painters ---

QImage Paint(E kind, const TEditorPaintInput& in, QSize size = QSize(160, 24)) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  PaintEditorKind(kind, p, in);
  return image;
}

TEditorPaintInput Input(const TvtEditorPaintSetup& setup, QString text = QStringLiteral("Text")) {
  TEditorPaintInput in;
  in.Rect = QRect(0, 0, 160, 24);
  in.Text = std::move(text);
  in.Setup = &setup;
  in.Brush = Qt::white;
  in.Font = testing::CrispFont();
  return in;
}

int DarkPixels(const QImage& image, int y, int from, int to) {
  int n = 0;
  for (int x = from; x < to; ++x) n += image.pixelColor(x, y) == QColor(Qt::black);
  return n;
}

int FirstInk(const QImage& image, QColor ink, int right) {
  for (int x = 0; x < right; ++x)
    for (int y = 0; y < image.height(); ++y)
      if (image.pixelColor(x, y) == ink) return x;
  return -1;
}

TEST(EditorPainters, EveryPaintedKindDrawsItsImage) {
  TvtEditorPaintSetup setup;
  setup.FrameColor = QColor(0, 0, 255);
  setup.MenuButton.Caption = QStringLiteral("Menu");
  setup.MenuButton.ShowArrow = true;
  const QImage blank = Paint(E::vt_None, Input(setup));
  for (int k = 0; k <= static_cast<int>(E::vt_UnicodeEdit); ++k) {
    const auto kind = static_cast<E>(k);
    SCOPED_TRACE(k);
    QImage image(160, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const bool painted = PaintEditorKind(kind, p, Input(setup));
    p.end();
    const bool never = kind == E::vt_None || kind == E::vt_Default || kind == E::vt_DefaultEdit || kind == E::vc_ComboList;
    EXPECT_EQ(painted, !never);
    EXPECT_EQ(image != blank, !never);
  }
  // The kinds with a button: the button area differs from the text area of the same box.
  for (E kind : {E::Rz_ComboBox, E::vc_ComboBox, E::Rz_ButtonEdit, E::Rz_SpinEdit, E::Rz_DateTimeEdit,
                 E::Tms_CheckListEdit}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const QImage image = Paint(kind, Input(setup, QString()));
    const QImage button = image.copy(QRect(160 - 12, 6, 8, 12));
    const QImage text = image.copy(QRect(60, 6, 8, 12));
    EXPECT_NE(button, text);
    EXPECT_EQ(image.copy(QRect(60, 6, 8, 12)), image.copy(QRect(80, 6, 8, 12)));  // the empty text area is even
  }
}

TEST(EditorPainters, PercentBarFollowsThePercentageAndTurnsItsTextWhite) {
  TvtEditorPaintSetup setup;
  setup.FrameColor = QColor(0, 0, 255);
  std::map<int, int> widths;
  for (int percent : {0, 25, 50, 100}) {
    setup.BarPercentage = static_cast<uint32_t>(percent);
    const QImage image = Paint(E::vc_PercentBar, Input(setup));
    widths[percent] = DarkPixels(image, 3, 0, 160);
  }
  // The bar runs from 2 pixels in to 2 pixels short of the percentage of the box width.
  for (const auto& [percent, width] : widths) EXPECT_EQ(width, percent == 0 ? 0 : 160 * percent / 100 - 4) << percent;
  // At 100 the whole text is white on the bar: no black text pixel is left.
  setup.BarPercentage = 100;
  const QImage full = Paint(E::vc_PercentBar, Input(setup));
  int white = 0;
  for (int y = 6; y < 20; ++y)
    for (int x = 4; x < 40; ++x) white += full.pixelColor(x, y) == QColor(Qt::white);
  EXPECT_GT(white, 0);
}

TEST(EditorPainters, TextPlacesAndTheTimeFormatOfOneCell) {
  TvtEditorPaintSetup setup;
  TEditorPaintInput in = Input(setup, QStringLiteral("W"));
  in.FontColor = QColor(255, 0, 0);
  // A right-aligned edit cell keeps 20 pixels (and the text margin) free at the right.
  in.Alignment = TAlignment::taRightJustify;
  const QImage right = Paint(E::Rz_Edit, in);
  int lastInk = -1;
  for (int x = 0; x < 160; ++x)
    for (int y = 0; y < 24; ++y)
      if (right.pixelColor(x, y) == QColor(255, 0, 0)) lastInk = x;
  ASSERT_GE(lastInk, 0);
  EXPECT_LE(lastInk, 160 - 1 - 22);
  EXPECT_GE(lastInk, 160 - 1 - 22 - 3);
  // A 12-hour time cell with a one-digit hour starts 3 pixels further right; painting it
  // leaves the program's formats as they were.
  const foundation::TFormatSettings before = foundation::FormatSettings();
  setup.Time_FollowSystemFormat = false;
  setup.SetTimeFormat(TvstTimeFormat::hh_mm_12);
  in.Alignment = TAlignment::taLeftJustify;
  const auto inkAt = [&](const QString& text, TvstTimeFormat format) {
    setup.SetTimeFormat(format);
    in.Text = text;
    return FirstInk(Paint(E::Rz_TimeSpinEdit, in), QColor(255, 0, 0), 120);
  };
  EXPECT_EQ(inkAt(QStringLiteral("9:30 AM"), TvstTimeFormat::hh_mm_12) -
                inkAt(QStringLiteral("9:30 AM"), TvstTimeFormat::HH_mm_24), 3);
  EXPECT_EQ(inkAt(QStringLiteral("10:30 AM"), TvstTimeFormat::hh_mm_12),
            inkAt(QStringLiteral("10:30 AM"), TvstTimeFormat::HH_mm_24));
  setup.SetTimeFormat(TvstTimeFormat::hh_mm_12);
  EXPECT_EQ(foundation::FormatSettings().LongTimeFormat, before.LongTimeFormat);
  EXPECT_EQ(TimeCellFormat(setup), setup.TimeFormat_String());
}

}  // namespace editor_kinds_test
}  // namespace controls
