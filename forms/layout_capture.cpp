/*
 * Copies the present layout of a form's trees and grids into its state object. Both functions look
 * up an entry by the control's name and its parent's name, add one if there is none, and overwrite
 * it otherwise, so repeated captures do not pile up entries. Controls are read but not changed.
 */
#include "forms/layout_capture.h"

#include <QScrollBar>

#include "controls/edits/grid_search_box.h"  // ip_grid.h holds a QPointer to it
#include "controls/edits/ip_grid.h"
#include "controls/tree/string_tree.h"

namespace forms {

namespace {

std::string CapturedParentName(const QWidget* Widget, const QWidget* Form) {
  const QWidget* parent = Widget->parentWidget();
  return !parent || parent == Form ? std::string() : parent->objectName().toStdString();
}

// The lines as one text, each ended by a line break.
std::string CapturedLinesText(const QStringList& Lines) {
  // Lines "A" and "B" give "A\r\nB\r\n"; an empty list gives an empty text.
  std::string text;
  for (const QString& line : Lines) text += line.toStdString() + "\r\n";
  return text;
}

}  // namespace

void CaptureTreeLayouts(QWidget* Form, foundation::TGUIState& State) {
  const QList<controls::TVirtualStringTree*> trees = Form->findChildren<controls::TVirtualStringTree*>();
  // Trees with the same name and parent name share one entry. The one visited last, which is the
  // first in the list, leaves its values there.
  for (auto it = trees.crbegin(); it != trees.crend(); ++it) {
    controls::TVirtualStringTree* tree = *it;
    const std::string name = tree->objectName().toStdString();
    const std::string parent = CapturedParentName(tree, Form);
    foundation::TVSTState* entry = State.VSTStateList.GetVstState(name, parent);
    if (!entry) {
      entry = State.VSTStateList.AddVSTState();
      entry->VstName = name;
      entry->VstParent = parent;
    }
    // A found entry still holds the nodes of the previous capture; without clearing, nodes
    // collapsed since then would stay listed as expanded.
    entry->ExpandedNodeList.Clear();
    for (controls::TVirtualNode* node = tree->GetFirst(); node; node = tree->GetNext(node))
      if (tree->Expanded(node)) entry->ExpandedNodeList.AddNodeExpanded(static_cast<int32_t>(node->CreationOrder), 0);
    const controls::TVirtualNode* focused = tree->FocusedNode();
    // -1 stands for no focused node.
    entry->SelectedNode.ID = focused ? static_cast<int32_t>(focused->CreationOrder) : -1;
    const controls::TVTHeader* header = tree->Header();
    // The entry grows to the header's size: with 2 stored columns and 4 in the tree, two are
    // added. It is not shortened, so surplus columns from an earlier capture remain.
    for (int k = 0; k < header->Count(); ++k) {
      while (entry->ColumnList.Count() <= k) entry->ColumnList.AddColumn();
      entry->ColumnList.Items(k)->Width = header->Column(k)->Width();
      entry->ColumnList.Items(k)->Position = header->Column(k)->Position();
    }
    entry->VerticalScrollPos = tree->verticalScrollBar()->value();
    entry->HorizontalScrollPos = tree->horizontalScrollBar()->value();
    entry->ColumnSorted = header->SortColumn();
    entry->ColumnSortDirection = header->SortDirection() == controls::TSortDirection::sdDescending
                                     ? foundation::TVSTSortDirection::vsdDescending
                                     : foundation::TVSTSortDirection::vsdAscending;
    entry->IsVstStateExist = true;
  }
}

void CaptureGridLayouts(QWidget* Form, foundation::TGUIState& State) {
  const QList<controls::ThvxIPGrid*> grids = Form->findChildren<controls::ThvxIPGrid*>();
  for (auto it = grids.crbegin(); it != grids.crend(); ++it) {
    controls::ThvxIPGrid* grid = *it;
    if (!grid->parentWidget()) continue;
    const std::string name = grid->objectName().toStdString();
    const std::string parent = CapturedParentName(grid, Form);
    foundation::ThvxGridState* entry = State.hvxGridList.GetGridState(name, parent);
    if (!entry) {
      entry = State.hvxGridList.AddgridState();
      entry->gridName = name;
      entry->gridParent = parent;
      // Just a starting value, replaced below when the grid has a data set. An entry found from
      // before keeps its stored list if the grid has none now.
      entry->SelectedList = CapturedLinesText(grid->Selected);
    }
    if (grid->DataSet()) entry->SelectedList = CapturedLinesText(grid->SelectedListText());
  }
}

}  // namespace forms
