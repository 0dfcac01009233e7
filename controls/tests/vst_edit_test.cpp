#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <map>
#include <memory>
#include <stdexcept>

#include "controls/tests/test_support.h"
#include "controls/tree/string_tree.h"
#include "controls/tree/switch_manager.h"
#include "controls/tree/vst_edit.h"

namespace controls {
namespace vst_edit_test {

using testing::WaitUntil;

// Counts the presses a widget receives.
class PressCounter : public QObject {
 public:
  int Presses = 0;

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonPress) ++Presses;
    return false;
  }
};

// A switch manager whose settings fail to read.
class FailingSwitchManager : public TvtHASwitchManager {
 public:
  explicit FailingSwitchManager(QWidget* Image) : FImage(Image) {}
  QWidget* SwitchObject() const override { return FImage; }
  Qt::MouseButton MouseButton() const override { throw std::runtime_error("switch settings unreadable"); }
  int FixedColumn() const override { return -1; }
  void UpdateSwitchObject(int) override {}

 private:
  QWidget* FImage;
};

// A translation-editor-like form: a tree of three rows (ID, default text, text; the two
// text columns editable) edited with the form's plain edit, linked with all sizes 0.
struct EditFixture {
  std::unique_ptr<QWidget> Form{testing::NewHost(Qt::white, QSize(420, 260))};
  TVirtualStringTree* Tree = new TVirtualStringTree(Form.get());
  QLineEdit* Edit = new QLineEdit(Form.get());
  QCheckBox* Check = new QCheckBox(Form.get());
  QPushButton* Other = new QPushButton(QStringLiteral("Other"), Form.get());
  TVSTEditor Editor;
  std::map<std::pair<int, int>, QString> Cells;
  std::vector<std::pair<std::pair<int, int>, QString>> Written;
  int CheckColumn = -1;

  EditFixture() {
    Tree->setGeometry(0, 0, 420, 200);
    Edit->setGeometry(10, 220, 100, 22);
    Check->setGeometry(120, 220, 20, 20);
    Other->setGeometry(200, 220, 80, 24);
    for (const char* caption : {"ID", "Default", "Text"}) Tree->Header()->AddColumn(QString::fromUtf8(caption), 120);
    Tree->Header()->SetOptions(Tree->Header()->Options() + TVTHeaderOption::hoVisible);
    Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() + TVTMiscOption::toEditable);
    for (int row = 0; row < 3; ++row) {
      TVirtualNode* node = Tree->AddChild(nullptr);
      node->EditableColumns.Include(1);
      node->EditableColumns.Include(2);
      for (int column = 0; column < 3; ++column) Cells[{row, column}] = QStringLiteral("t%1%2").arg(row).arg(column);
    }
    Tree->OnGetText = [this](QObject*, TVirtualNode* Node, int Column, TVSTTextType, QString& Text) {
      Text = Cells[{RowOf(Node), Column}];
    };
    Tree->OnNewText = [this](QObject*, TVirtualNode* Node, int Column, const QString& Text) {
      Cells[{RowOf(Node), Column}] = Text;
      Written.push_back({{RowOf(Node), Column}, Text});
    };
    Tree->OnCreateEditor = [this](QObject*, TVirtualNode* Node, int Column, std::shared_ptr<IVTEditLink>& Link) {
      if (Column == CheckColumn)
        Editor.LinkCheckBoxEditor(Link, Check->checkState());
      else
        Editor.LinkEditor(Link, Tree->Text(Node, Column), 0, 0, 0, 0);
    };
    Editor.SetEditor(Edit);
    Editor.SetCheckBoxEditor(Check);
    Editor.Loaded();
  }
  // The form goes first: closing it ends an edit still running, which writes into Cells.
  ~EditFixture() { Form.reset(); }
  // The rows are top-level: a row's number is its index among its siblings.
  TVirtualNode* Row(int Index) const { return Tree->RootNode()->Children.at(static_cast<size_t>(Index)); }
  static int RowOf(const TVirtualNode* Node) { return Node ? static_cast<int>(Node->Index) : -1; }
  bool StartEdit(int RowIndex, int Column) {
    Tree->SetFocusedColumn(Column);
    Tree->SetFocusedNode(Row(RowIndex));
    return Tree->EditNode(Row(RowIndex), Column) && WaitUntil([&] { return Edit->hasFocus(); });
  }
};

// The keys while the plain edit edits a cell: where the focus goes, whether the edit goes
// on, and what is written.
TEST(VSTEdit, KeysMoveBetweenEditableCellsAndRowsAsTheTableSays) {
  struct Case {
    const char* Name;
    int Row, Column;
    const char* Typed;  // appended at the caret (at the end of the text)
    bool CaretHome;     // Home first: the caret at 0
    Qt::Key Key;
    int FocusRow, FocusColumn;
    bool StillEditing;
    bool Writes;
  };
  const std::vector<Case> cases = {
      {"Enter to the next editable column", 0, 1, "X", false, Qt::Key_Return, 0, 2, false, true},
      {"Enter past the last column to the next row", 0, 2, "X", false, Qt::Key_Return, 1, 1, false, true},
      {"Enter on the last cell stays with the edit", 2, 2, "X", false, Qt::Key_Return, 2, 2, true, false},
      {"Esc cancels, nothing written", 0, 1, "X", false, Qt::Key_Escape, 0, 1, false, false},
      {"Left at caret 0 to the previous column", 0, 2, "", true, Qt::Key_Left, 0, 1, false, false},
      {"Left inside the text moves the caret", 0, 2, "", false, Qt::Key_Left, 0, 2, true, false},
      {"Left at caret 0 past the first editable column to the row above", 1, 1, "", true, Qt::Key_Left, 0, 1, false,
       false},
      {"Right at the end to the next column", 0, 1, "X", false, Qt::Key_Right, 0, 2, false, true},
      {"Right at the end of the last column to the row below", 0, 2, "", false, Qt::Key_Right, 1, 2, false, false},
      {"Right inside the text moves the caret", 0, 1, "", true, Qt::Key_Right, 0, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EditFixture f;
    ASSERT_TRUE(testing::ShowActive(f.Form.get()));
    ASSERT_TRUE(f.StartEdit(c.Row, c.Column));
    EXPECT_EQ(f.Edit->parentWidget(), f.Tree->viewport());
    EXPECT_EQ(f.Edit->geometry(), f.Tree->GetDisplayRect(f.Row(c.Row), c.Column));
    const QString before = f.Cells[{c.Row, c.Column}];
    if (c.CaretHome) QTest::keyClick(f.Edit, Qt::Key_Home);
    if (*c.Typed) QTest::keyClicks(f.Edit, QString::fromUtf8(c.Typed));
    QTest::keyClick(f.Edit, c.Key);
    EXPECT_EQ(f.RowOf(f.Tree->FocusedNode()), c.FocusRow);
    EXPECT_EQ(f.Tree->FocusedColumn(), c.FocusColumn);
    EXPECT_EQ(f.Tree->IsEditing(), c.StillEditing);
    if (c.Writes) {
      ASSERT_EQ(f.Written.size(), 1u);
      EXPECT_EQ(f.Written[0].first, std::make_pair(c.Row, c.Column));
      EXPECT_EQ(f.Written[0].second, before + QString::fromUtf8(c.Typed));
    } else {
      EXPECT_TRUE(f.Written.empty());
    }
    if (!c.StillEditing) {
      // Released: the edit is back on the form, hidden.
      ASSERT_TRUE(WaitUntil([&] { return f.Edit->parentWidget() == f.Form.get(); }));
      EXPECT_FALSE(f.Edit->isVisible());
    }
    if (c.Key == Qt::Key_Escape) {
      EXPECT_TRUE(f.Tree->hasFocus());
    }
  }
}

TEST(VSTEdit, TabHidesTheEditAndEndsItThroughTheTree) {
  EditFixture f;
  ASSERT_TRUE(testing::ShowActive(f.Form.get()));
  ASSERT_TRUE(f.StartEdit(0, 1));
  QTest::keyClicks(f.Edit, QStringLiteral("Y"));
  QTest::keyClick(f.Edit, Qt::Key_Tab);
  EXPECT_FALSE(f.Edit->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return !f.Tree->IsEditing(); }));
  EXPECT_EQ(f.Cells[std::make_pair(0, 1)], QStringLiteral("t01Y"));
}

// A click on another control of the form ends the edit, and that control gets the press
// once (no press is made up for it).
TEST(VSTEdit, AClickElsewhereEndsTheEditAndReachesTheControlOnce) {
  EditFixture f;
  ASSERT_TRUE(testing::ShowActive(f.Form.get()));
  PressCounter counter;
  f.Other->installEventFilter(&counter);
  int clicks = 0;
  QObject::connect(f.Other, &QPushButton::clicked, [&] { ++clicks; });
  ASSERT_TRUE(f.StartEdit(1, 2));
  QTest::keyClicks(f.Edit, QStringLiteral("Z"));
  QTest::mouseClick(f.Other, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return !f.Tree->IsEditing(); }));
  QTest::qWait(50);
  EXPECT_EQ(counter.Presses, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(f.Cells[std::make_pair(1, 2)], QStringLiteral("t12Z"));
}

// A check-box cell opened by a click on the focused cell advances its state once; an edit
// started otherwise leaves it.
TEST(VSTEdit, ACheckBoxCellOpenedByAClickAdvancesOnce) {
  struct Case {
    Qt::CheckState Start;
    bool Tristate;
    bool ByClick;
    Qt::CheckState Expected;
  };
  const std::vector<Case> cases = {
      {Qt::Unchecked, false, true, Qt::Checked},
      {Qt::Unchecked, true, true, Qt::PartiallyChecked},
      {Qt::PartiallyChecked, true, true, Qt::Checked},
      {Qt::Checked, false, true, Qt::Unchecked},
      {Qt::Unchecked, false, false, Qt::Unchecked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(static_cast<int>(c.Start)) + (c.ByClick ? " click" : " direct"));
    EditFixture f;
    f.CheckColumn = 1;
    f.Check->setTristate(c.Tristate);
    f.Check->setCheckState(c.Start);
    f.Tree->TreeOptions()->SetMiscOptions(f.Tree->TreeOptions()->MiscOptions() + TVTMiscOption::toEditOnClick);
    ASSERT_TRUE(testing::ShowActive(f.Form.get()));
    f.Tree->SetFocusedColumn(1);
    f.Tree->SetFocusedNode(f.Row(0));
    if (c.ByClick) {
      const QRect cell = f.Tree->GetDisplayRect(f.Row(0), 1);
      QTest::mouseClick(f.Tree->viewport(), Qt::LeftButton, {}, cell.center());
      ASSERT_TRUE(WaitUntil([&] { return f.Tree->IsEditing(); }));
    } else {
      ASSERT_TRUE(f.Tree->EditNode(f.Row(0), 1));
    }
    QTest::qWait(20);
    EXPECT_EQ(f.Check->parentWidget(), f.Tree->viewport());
    EXPECT_EQ(f.Check->checkState(), c.Expected);
  }
}

// A link that fails half-way through its preparation does not edit, and its control goes
// back to the form.
TEST(VSTEdit, AFailureInPrepareEditRefusesTheEdit) {
  EditFixture f;
  auto* image = new QWidget(f.Form.get());
  FailingSwitchManager manager(image);
  f.Editor.SetHASwitchManager(&manager);
  f.Tree->OnCreateEditor = [&](QObject*, TVirtualNode*, int, std::shared_ptr<IVTEditLink>& Link) {
    f.Editor.LinkHASwitchManagerEditor(Link, 3);
  };
  ASSERT_TRUE(testing::ShowActive(f.Form.get()));
  f.Tree->SetFocusedNode(f.Row(0));
  EXPECT_FALSE(f.Tree->EditNode(f.Row(0), 1));
  EXPECT_FALSE(f.Tree->IsEditing());
  EXPECT_EQ(f.Editor.Link(), nullptr);
  EXPECT_EQ(image->parentWidget(), f.Form.get());
  EXPECT_FALSE(image->isVisible());
}

// A kind the window gave no control for gets no editor.
TEST(VSTEdit, AKindWithoutItsControlGetsNoEditor) {
  EditFixture f;
  f.Tree->OnCreateEditor = [&](QObject*, TVirtualNode*, int, std::shared_ptr<IVTEditLink>& Link) {
    f.Editor.LinkButtonEditor(Link, false, QStringLiteral("Go"));
  };
  ASSERT_TRUE(testing::ShowActive(f.Form.get()));
  EXPECT_FALSE(f.Tree->EditNode(f.Row(0), 1));
  EXPECT_FALSE(f.Tree->IsEditing());
}

}  // namespace vst_edit_test
}  // namespace controls
