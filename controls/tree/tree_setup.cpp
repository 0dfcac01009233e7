/*
 * Gives a tree its standard options, fonts and colours, and offers small helpers for combo boxes
 * and for rows tied to a program object. The tree setup reads each option set, adds and removes
 * members and writes it back, so what it does not name survives. It ends by handing over to the
 * font colour routine, which can also be called alone. The row helpers compare ObjectData pointers
 * over the whole tree, and deleting builds on finding.
 */
#include "controls/tree/tree_setup.h"

#include <QComboBox>

namespace controls {

namespace {

// The cast yields nullptr both for a null Control and for one that is not a QComboBox, so callers
// need a single test.
QComboBox* Combo(QWidget* Control) { return qobject_cast<QComboBox*>(Control); }

}  // namespace

void ComboAddItem(QWidget* Control, const QString& Text, bool Select) {
  QComboBox* combo = Combo(Control);
  if (!combo) return;
  combo->addItem(Text);
  // addItem appends, so the new item has the last index: added to a list of 3, it is item 3.
  if (Select) combo->setCurrentIndex(combo->count() - 1);
}

void ComboAddObject(QWidget* Control, const QString& Text, void* AObject, bool Select) {
  QComboBox* combo = Combo(Control);
  if (!combo) return;
  combo->addItem(Text, QVariant::fromValue(AObject));
  if (Select) combo->setCurrentIndex(combo->count() - 1);
}

void ComboClear(QWidget* Control) {
  if (QComboBox* combo = Combo(Control)) combo->clear();
}

void ComboSetItemIndex(QWidget* Control, int Value) {
  // An index of -1 leaves the combo with no current item.
  if (QComboBox* combo = Combo(Control)) combo->setCurrentIndex(Value);
}

void SetupVirtualStringTree(TCustomVirtualStringTree* Tree) {
  if (!Tree) return;
  Tree->SetEditDelay(0);
  Tree->SetMargin(0);
  Tree->SetIndent(15);
  Tree->SetTextMargin(2);
  Tree->SetDefaultNodeHeight(23);
  QFont font = Tree->font();
  font.setFamily(QStringLiteral("Arial"));
  font.setPointSize(9);
  Tree->setFont(font);
  // The header keeps a font of its own, apart from the tree's. Changing a copy leaves weight,
  // slant and the like as they were.
  QFont headerFont = Tree->Header()->Font();
  headerFont.setFamily(QStringLiteral("Arial"));
  headerFont.setPointSize(9);
  Tree->Header()->SetFont(headerFont);
  Tree->Header()->SetStyle(THeaderStyle::hsFlatButtons);
  Tree->Header()->SetOptions(Tree->Header()->Options() + TVTHeaderOption::hoShowSortGlyphs + TVTHeaderOption::hoVisible);

  TCustomVirtualTreeOptions* options = Tree->TreeOptions();
  using A = TVTAutoOption;
  options->SetAutoOptions(options->AutoOptions() +
                          TVTAutoOptions{A::toAutoDigitSortFilter, A::toAutoScroll, A::toAutoSort, A::toAutoSorting,
                                         A::toAutoSortDirection, A::toAutoHideSearchBoxOnEnter,
                                         A::toAutoHideSearchResultsBoxOnEnter, A::toAutoFocusOnCollapsedNode,
                                         A::toAutoFocusOnExpandedNode, A::toAutoSelectOnCollapsedNode,
                                         A::toAutoSelectOnExpandedNode});
  using M = TVTMiscOption;
  options->SetMiscOptions(options->MiscOptions() + TVTMiscOptions{M::toEditable, M::toUseInternalObjects} -
                          TVTMiscOptions{M::toDeleteOnDelKey, M::toEndNodeToNextNodeOnEnter});
  using P = TVTPaintOption;
  options->SetPaintOptions(options->PaintOptions() +
                           TVTPaintOptions{P::toHotFonts, P::toShowHorzGridLines, P::toShowRoot, P::toShowVertGridLines} -
                           TVTPaintOptions{P::toAlwaysHideSelection, P::toFullVertGridLines, P::toHideFocusRect,
                                           P::toHideFocusRectIfEditing, P::toHideSelection, P::toShowTreeLines});
  options->SetStringOptions(options->StringOptions() - TVTStringOption::toUseDefaultText);
  using Sel = TVTSelectionOption;
  // Taking out toMultiSelect also switches the view to single selection, because the setter passes
  // the new set on to Qt.
  options->SetSelectionOptions(options->SelectionOptions() +
                               TVTSelectionOptions{Sel::toExtendedFocus, Sel::toRightClickSelect,
                                                   Sel::toSelectionFitToColBounds} -
                               TVTSelectionOptions{Sel::toMultiSelect, Sel::toCanEditOnRightClick});

  // Focused and unfocused selections get the same colour, so a selected row looks alike when the
  // tree loses the keyboard. The colour is read once; a later palette change needs another call.
  const QColor highlight = SysColor(TSysColor::clHighlight);
  TVTColors* colors = Tree->Colors();
  colors->SetColor(TVTColors::FocusedSelectionColor, highlight);
  colors->SetColor(TVTColors::FocusedSelectionBorderColor, highlight);
  colors->SetColor(TVTColors::UnfocusedSelectionColor, highlight);
  colors->SetColor(TVTColors::UnfocusedSelectionBorderColor, highlight);
  SetupTreeFontColors(Tree);
}

void SetupTreeFontColors(TCustomVirtualStringTree* Tree) {
  if (!Tree) return;
  TVTHotFonts* hot = Tree->HotFonts();
  const QColor windowText = SysColor(TSysColor::clWindowText);
  const QColor highlightText = SysColor(TSysColor::clHighlightText);
  hot->EditingVST_FontColors()->SetFontColor(windowText);
  // The cast gives both entries one pointer type, which the braced list needs to be looped over.
  for (TFocusedVST_FontColors* set :
       {hot->FocusedVST_FontColors(), static_cast<TFocusedVST_FontColors*>(hot->UnFocusedVST_FontColors())}) {
    set->SetFontColor(windowText);
    set->SetTrackColor(windowText);
    set->SetFocusedCellColor(highlightText);
    set->SetFocusedNodeColor(highlightText);
    set->SetSelectedNodeColor(highlightText);
    set->SetFocusedCellTrackColor(highlightText);
    set->SetFocusedNodeTrackColor(highlightText);
    set->SetSelectedNodeTrackColor(highlightText);
  }
}

void* GetNodeObjectData(const TVirtualNode* Node) { return Node ? Node->ObjectData : nullptr; }

TVirtualNode* FindNodeByObjectData(const TBaseVirtualTree* Tree, const void* Object) {
  if (!Tree || !Object) return nullptr;
  // The walk visits collapsed and hidden nodes too, so a row need not be on screen to be found;
  // the cost grows with the node count.
  for (TVirtualNode* n = Tree->GetFirst(); n; n = Tree->GetNext(n))
    if (n->ObjectData == Object) return n;
  return nullptr;
}

bool DeleteNodeByObjectData(TBaseVirtualTree* Tree, const void* Object) {
  TVirtualNode* node = FindNodeByObjectData(Tree, Object);
  if (!node) return false;
  // The node's whole subtree goes with it, so pointers to its children are dead afterwards as
  // well.
  Tree->DeleteNode(node);
  return true;
}

}  // namespace controls
