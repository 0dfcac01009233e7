/*
 * Checks how a virtual string tree looks and behaves after the standard setup, how its hot font
 * sets are painted and copied, and how the helpers for combo boxes and for rows keyed by an object
 * pointer treat good and bad input. Settings are read back through getters, while painting is
 * checked by grabbing the viewport into an image and comparing exact pixel colours. Clicks and
 * focus changes take effect through the event loop, so those tests show the tree first and wait
 * before checking. Each test builds its own widgets and shares no state with the others, but all
 * of them need a QApplication to exist.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>

#include "controls/tests/test_support.h"
#include "controls/tree/tree_setup.h"

namespace controls {
namespace tree_setup_test {

using testing::WaitUntil;

// Counts exact matches only, so blended pixels at glyph edges are left out. Both loops include the
// end value because QRect::bottom() and right() name the last pixel inside: a 3 by 2 area at the
// origin has right 2 and bottom 1, giving 6 pixels. The area is in image pixels, so it must lie
// inside the image.
int Count(const QImage& image, const QRect& area, const QColor& colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) == colour;
  return n;
}

// A tree of Columns columns and Rows rows whose cells read "Wr,c".
std::unique_ptr<TVirtualStringTree> NewTree(int Columns, int Rows) {
  // All rows are added under nullptr, which makes them top-level siblings; Rows may be 0 for tests
  // that build their own nodes.
  auto tree = std::make_unique<TVirtualStringTree>();
  tree->setFont(testing::CrispFont());
  tree->resize(300, 160);
  for (int c = 0; c < Columns; ++c) tree->Header()->AddColumn(QStringLiteral("Column %1").arg(c), 80);
  for (int r = 0; r < Rows; ++r) tree->AddChild(nullptr);
  // Text is worked out on request from the node's index and is not stored in the node, so row 1 in
  // column 0 reads "WWW1,0". The lambda captures nothing and can therefore outlive this function.
  tree->OnGetText = [](QObject*, TVirtualNode* node, int column, TVSTTextType, QString& text) {
    text = QStringLiteral("WWW%1,%2").arg(node->Index).arg(column);
  };
  return tree;
}

TEST(TreeSetup, StandardTreeLook) {
  auto tree = NewTree(3, 5);
  SetupVirtualStringTree(tree.get());
  const TCustomVirtualTreeOptions* o = tree->TreeOptions();
  using Sel = TVTSelectionOption;
  using P = TVTPaintOption;
  EXPECT_FALSE(o->SelectionOptions().Contains(Sel::toMultiSelect));
  EXPECT_FALSE(o->SelectionOptions().Contains(Sel::toCanEditOnRightClick));
  EXPECT_TRUE(o->SelectionOptions().Contains(Sel::toRightClickSelect));
  EXPECT_TRUE(o->SelectionOptions().Contains(Sel::toExtendedFocus));
  for (P p : {P::toHotFonts, P::toShowHorzGridLines, P::toShowVertGridLines, P::toShowRoot}) EXPECT_TRUE(o->PaintOptions().Contains(p));
  for (P p : {P::toShowTreeLines, P::toHideSelection, P::toHideFocusRect}) EXPECT_FALSE(o->PaintOptions().Contains(p));
  EXPECT_TRUE(o->AutoOptions().Contains(TVTAutoOption::toAutoDigitSortFilter));
  EXPECT_TRUE(o->AutoOptions().Contains(TVTAutoOption::toAutoSortDirection));
  EXPECT_TRUE(o->MiscOptions().Contains(TVTMiscOption::toEditable));
  EXPECT_TRUE(o->MiscOptions().Contains(TVTMiscOption::toEditOnClick));  // not named: kept
  EXPECT_FALSE(o->StringOptions().Contains(TVTStringOption::toUseDefaultText));
  EXPECT_EQ(tree->DefaultNodeHeight(), 23);
  EXPECT_EQ(tree->Indent(), 15);
  EXPECT_EQ(tree->TextMargin(), 2);
  EXPECT_EQ(tree->EditDelay(), 0);
  EXPECT_EQ(tree->font().family(), QStringLiteral("Arial"));
  EXPECT_EQ(tree->font().pointSize(), 9);
  EXPECT_EQ(tree->Header()->Font().pointSize(), 9);
  EXPECT_TRUE(tree->Header()->Options().Contains(TVTHeaderOption::hoVisible));
  EXPECT_EQ(tree->Header()->Style(), THeaderStyle::hsFlatButtons);
  // The selection keeps the system highlight colour when the tree loses focus, which is why the
  // unfocused font set below is expected to use highlight text too.
  EXPECT_EQ(tree->Colors()->Color(TVTColors::UnfocusedSelectionColor), SysColor(TSysColor::clHighlight));

  // The standard font colours.
  const TVTHotFonts* hot = tree->HotFonts();
  const QColor windowText = SysColor(TSysColor::clWindowText);
  const QColor highlightText = SysColor(TSysColor::clHighlightText);
  EXPECT_EQ(hot->EditingVST_FontColors()->FontColor(), windowText);
  // The casts give both pointers one type, which the braced list needs for its element type to be
  // deduced.
  for (const TFocusedVST_FontColors* set :
       {static_cast<const TFocusedVST_FontColors*>(hot->FocusedVST_FontColors()),
        static_cast<const TFocusedVST_FontColors*>(hot->UnFocusedVST_FontColors())}) {
    EXPECT_EQ(set->FontColor(), windowText);
    EXPECT_EQ(set->TrackColor(), windowText);
    for (QColor c : {set->FocusedCellColor(), set->FocusedNodeColor(), set->SelectedNodeColor(),
                     set->FocusedCellTrackColor(), set->FocusedNodeTrackColor(), set->SelectedNodeTrackColor()})
      EXPECT_EQ(c, highlightText);
  }

  // Single selection.
  TVirtualNode* first = tree->GetFirst();
  TVirtualNode* second = tree->GetNext(first);
  // With toMultiSelect off, selecting the second row has to drop the first, so the sorted
  // selection holds one node.
  tree->SetSelected(first, true);
  tree->SetSelected(second, true);
  EXPECT_EQ(tree->GetSortedSelection(), std::vector<TVirtualNode*>{second});

  // Both grid lines, in the grid colour.
  const QColor grid(200, 30, 200);
  tree->Colors()->SetColor(TVTColors::GridLineColor, grid);
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  const QImage image = tree->viewport()->grab().toImage();
  // The lines are expected on the last pixels inside the cell: one 23 high that starts at y 92 has
  // its bottom() at 114. Sampling halfway along each edge keeps clear of the corner where the two
  // lines meet.
  const QRect cell = tree->visualRect(tree->IndexOf(tree->GetLast(), 1));
  EXPECT_EQ(image.pixelColor(cell.center().x(), cell.bottom()), grid);
  EXPECT_EQ(image.pixelColor(cell.right(), cell.center().y()), grid);
}

TEST(TreeSetup, NoEditingByRightClickUnlessAllowed) {
  auto tree = NewTree(3, 5);
  SetupVirtualStringTree(tree.get());
  ASSERT_TRUE(testing::ShowActive(tree.get()));
  TVirtualNode* node = tree->GetNext(tree->GetFirst());
  // Row and column are focused beforehand, so the click lands on the cell that is already current
  // and only the right-click option decides whether an editor opens.
  tree->SetFocusedNode(node);
  tree->SetFocusedColumn(1);
  const QPoint cell = tree->visualRect(tree->IndexOf(node, 1)).center();
  int rightClicks = 0;
  tree->OnRightClick = [&](QObject*, int16_t, int16_t, const THitInfo& hit) {
    rightClicks += hit.HitNode == node && hit.HitColumn == 1;
  };
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, cell);
  // Lets pending events run before the negative check; an editor that opened with a short delay
  // would otherwise be missed.
  QTest::qWait(20);
  EXPECT_EQ(rightClicks, 1);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_FALSE(tree->TreeStates().Contains(TVirtualTreeState::tsRightClicking));

  TCustomVirtualTreeOptions* o = tree->TreeOptions();
  // Adds to the current set rather than replacing it, so the other selection options from the
  // setup stay in force for the second click.
  o->SetSelectionOptions(o->SelectionOptions() + TVTSelectionOption::toCanEditOnRightClick);
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, cell);
  EXPECT_TRUE(WaitUntil([&] { return tree->IsEditing(); }));
  EXPECT_EQ(tree->EditingNode(), node);
  EXPECT_EQ(tree->EditingColumn(), 1);
  EXPECT_TRUE(tree->CancelEditNode());
}

// Row 1 is selected, row 0 focused: the selected row takes SelectedNodeColor of the set of
// the tree's focus state.
TEST(TreeHotFonts, SelectedRowIsPaintedDifferentlyWithAndWithoutFocus) {
  auto tree = NewTree(1, 3);
  tree->Header()->Column(0)->SetWidth(200);
  const QColor focusedColour(230, 20, 20), unfocusedColour(20, 150, 20), background(255, 255, 255);
  TCustomVirtualTreeOptions* o = tree->TreeOptions();
  o->SetPaintOptions(o->PaintOptions() + TVTPaintOption::toHotFonts);
  // Selection fill and border all become white, so the two test colours can come only from the
  // row's text.
  for (auto i : {TVTColors::FocusedSelectionColor, TVTColors::UnfocusedSelectionColor,
                 TVTColors::FocusedSelectionBorderColor, TVTColors::UnfocusedSelectionBorderColor})
    tree->Colors()->SetColor(i, background);
  tree->HotFonts()->FocusedVST_FontColors()->SetSelectedNodeColor(focusedColour);
  tree->HotFonts()->UnFocusedVST_FontColors()->SetSelectedNodeColor(unfocusedColour);
  TVirtualNode* focusedNode = tree->GetFirst();
  TVirtualNode* selected = tree->GetNext(focusedNode);
  tree->SetFocusedNode(focusedNode);
  tree->SetSelected(selected, true);
  // Selecting row 1 must not have moved the focus there, because a focused row would not exercise
  // the selected-node entry.
  ASSERT_EQ(tree->FocusedNode(), focusedNode);
  // Looked up again for every shot, since showing the tree may change the layout.
  const auto row = [&] { return tree->visualRect(tree->IndexOf(selected, 0)); };

  struct Shot {
    int focused, unfocused;
  };
  const auto shot = [&] {
    const QImage image = tree->viewport()->grab().toImage();
    return Shot{Count(image, row(), focusedColour), Count(image, row(), unfocusedColour)};
  };
  // The tree has not been shown yet and so has no focus; grab() renders a hidden widget as well.
  Shot s = shot();
  EXPECT_EQ(s.focused, 0);
  // The threshold only asks for clearly visible text, as the exact count depends on the glyphs;
  // the colour that must be absent is compared with 0.
  EXPECT_GT(s.unfocused, 10);
  // A disabled node that is selected in an enabled tree still takes the selected entries.
  tree->SetIsDisabled(selected, true);
  EXPECT_GT(shot().unfocused, 10);
  // Restored so that the focused shots below start from an enabled row.
  tree->SetIsDisabled(selected, false);

  ASSERT_TRUE(testing::ShowActive(tree.get()));
  // Only SelectedNodeColor was given the test colours, so text painted from a track entry would
  // count as 0.
  testing::MovePointer(QPoint(0, 0));  // no hot row
  tree->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return tree->hasFocus(); }));
  s = shot();
  EXPECT_GT(s.focused, 10);
  EXPECT_EQ(s.unfocused, 0);

  // Without toHotFonts the sets are not used.
  o->SetPaintOptions(o->PaintOptions() - TVTPaintOption::toHotFonts);
  s = shot();
  // Neither count can be negative, so a sum of 0 means both colours are gone.
  EXPECT_EQ(s.focused + s.unfocused, 0);
}

TEST(TreeHotFonts, DefaultsAndAssignCopyEntryByEntry) {
  TVirtualStringTree a, b;
  TVTHotFonts* hot = a.HotFonts();
  EXPECT_EQ(hot->DisabledVST_FontColors()->FontColor(), SysColor(TSysColor::clGrayText));
  EXPECT_EQ(hot->DisabledVST_FontColors()->FocusedCellColor(), SysColor(TSysColor::clInactiveCaptionText));
  EXPECT_EQ(hot->FocusedVST_FontColors()->SelectedNodeColor(), SysColor(TSysColor::clHighlightText));
  EXPECT_EQ(hot->FocusedVST_FontColors()->TrackColor(), a.palette().color(QPalette::Active, QPalette::Text));
  EXPECT_TRUE(hot->FocusedVST_FontStyles()->SelectedNodeStyle().Empty());

  for (int i = 0; i < 8; ++i) {
    // Red holds the entry index and green and blue the set number, so entry 5 of the unfocused set
    // is (5, 2, 2) and a copy that mixes up entries or sets shows. The styles differ by set only.
    hot->FocusedVST_FontColors()->SetColor(i, QColor(i, 1, 1));
    hot->UnFocusedVST_FontColors()->SetColor(i, QColor(i, 2, 2));
    hot->DisabledVST_FontColors()->SetColor(i, QColor(i, 3, 3));
    hot->FocusedVST_FontStyles()->SetStyle(i, TFontStyles{TFontStyle::fsBold});
    hot->UnFocusedVST_FontStyles()->SetStyle(i, TFontStyles{TFontStyle::fsItalic});
    hot->DisabledVST_FontStyles()->SetStyle(i, TFontStyles{TFontStyle::fsStrikeOut});
  }
  // The editing sets are written through a single font colour and a single font style, so they
  // stay outside the loop.
  hot->EditingVST_FontColors()->SetFontColor(QColor(9, 9, 9));
  hot->EditingVST_FontStyles()->SetFontStyle(TFontStyles{TFontStyle::fsUnderline});
  b.SetHotFonts(*hot);
  const TVTHotFonts* copy = b.HotFonts();
  for (int i = 0; i < 8; ++i) {
    // Adds the entry index to any failure message from the loop body.
    SCOPED_TRACE(i);
    EXPECT_EQ(copy->FocusedVST_FontColors()->GetColor(i), QColor(i, 1, 1));
    EXPECT_EQ(copy->UnFocusedVST_FontColors()->GetColor(i), QColor(i, 2, 2));
    EXPECT_EQ(copy->DisabledVST_FontColors()->GetColor(i), QColor(i, 3, 3));
    EXPECT_EQ(copy->FocusedVST_FontStyles()->GetStyle(i), TFontStyles{TFontStyle::fsBold});
    EXPECT_EQ(copy->UnFocusedVST_FontStyles()->GetStyle(i), TFontStyles{TFontStyle::fsItalic});
    EXPECT_EQ(copy->DisabledVST_FontStyles()->GetStyle(i), TFontStyles{TFontStyle::fsStrikeOut});
  }
  EXPECT_EQ(copy->EditingVST_FontColors()->FontColor(), QColor(9, 9, 9));
  EXPECT_EQ(copy->EditingVST_FontStyles()->FontStyle(), TFontStyles{TFontStyle::fsUnderline});

  // From the tree's colours: the first eight.
  a.Colors()->SetColor(TVTColors::GridLineColor, QColor(1, 2, 3));
  hot->DisabledVST_FontColors()->Assign(*a.Colors());
  EXPECT_EQ(hot->DisabledVST_FontColors()->GetColor(TVTColors::GridLineColor), QColor(1, 2, 3));
  EXPECT_EQ(hot->DisabledVST_FontColors()->GetColor(TVTColors::BorderColor), a.Colors()->Color(TVTColors::BorderColor));
}

TEST(TreeSetup, ComboRoutinesActOnComboBoxesOnly) {
  QComboBox combo;
  ComboAddItem(&combo, QStringLiteral("a"), true);
  EXPECT_EQ(combo.currentIndex(), 0);
  ComboAddItem(&combo, QStringLiteral("b"), false);
  EXPECT_EQ(combo.currentIndex(), 0);
  int object = 0;
  // The last argument selects the new item: the index moves from 0 to 2 here, while adding "b"
  // with false left it at 0.
  ComboAddItemObject(&combo, QStringLiteral("c"), &object, true);
  EXPECT_EQ(combo.currentIndex(), 2);
  // The pointer is read back as void*, the type the item data has to hold for value() to return
  // it.
  EXPECT_EQ(combo.itemData(2).value<void*>(), &object);
  ComboSetItemIndex(&combo, 1);
  EXPECT_EQ(combo.currentText(), QStringLiteral("b"));
  ComboClear(&combo);
  EXPECT_EQ(combo.count(), 0);

  QListWidget list;
  list.addItem(QStringLiteral("x"));
  // None of these calls may touch a list widget. Working adds would leave more than one item and a
  // working clear would leave none, so a count of 1 rules out both.
  ComboAddItem(&list, QStringLiteral("y"), true);
  ComboAddObject(&list, QStringLiteral("z"), &object, true);
  ComboSetItemIndex(&list, 0);
  ComboClear(&list);
  EXPECT_EQ(list.count(), 1);
  // Passes by returning normally; a null control is accepted and ignored.
  ComboAddItem(nullptr, QStringLiteral("y"), true);
}

TEST(TreeSetup, RowsAreFoundAndDeletedByTheirObject) {
  int freed = 0;  // outlives the tree, which frees its last row on destruction
  auto tree = NewTree(1, 0);
  int objects[4] = {};
  // Builds a parent with objects[0], its child with objects[1] and a second top-level row with
  // objects[2]. objects[3] stays unattached to serve as the unknown key.
  TVirtualNode* parent = tree->AddChild(nullptr);
  parent->ObjectData = &objects[0];
  TVirtualNode* child = tree->AddChild(parent);
  child->ObjectData = &objects[1];
  tree->AddChild(nullptr)->ObjectData = &objects[2];
  tree->OnFreeNode = [&](QObject*, TVirtualNode*) { ++freed; };

  // The match is a nested node, so the search has to go below the top level.
  EXPECT_EQ(FindNodeByObjectData(tree.get(), &objects[1]), child);
  EXPECT_EQ(GetNodeObjectData(child), &objects[1]);
  EXPECT_EQ(GetNodeObjectData(nullptr), nullptr);
  EXPECT_EQ(FindNodeByObjectData(nullptr, &objects[1]), nullptr);
  EXPECT_EQ(FindNodeByObjectData(tree.get(), nullptr), nullptr);

  // An unknown object, a null object and a null tree each report false and must leave all three
  // nodes in place.
  EXPECT_FALSE(DeleteNodeByObjectData(tree.get(), &objects[3]));
  EXPECT_FALSE(DeleteNodeOfData(tree.get(), nullptr));
  EXPECT_FALSE(DeleteNodeByObjectData(nullptr, &objects[0]));
  EXPECT_EQ(tree->NodeCount(), 3);
  EXPECT_EQ(freed, 0);

  // The child goes before its parent, so each call removes exactly one node and the count runs 3,
  // 2, 1.
  EXPECT_TRUE(DeleteNodeOfData(tree.get(), &objects[1]));
  EXPECT_EQ(tree->NodeCount(), 2);
  EXPECT_TRUE(DeleteNodeByObjectData(tree.get(), &objects[0]));
  EXPECT_EQ(tree->NodeCount(), 1);
  EXPECT_EQ(tree->GetFirst()->ObjectData, &objects[2]);
  // The remaining row moves up from index 1 to 0 once the row before it is gone.
  EXPECT_EQ(tree->GetFirst()->Index, 0u);
  EXPECT_EQ(freed, 2);
}

}  // namespace tree_setup_test
}  // namespace controls
