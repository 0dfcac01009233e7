// Steps 4 and 5 of the layout capture: a form with string trees and data grids
// hands their layouts to a test owner's OnSaveFormGuiState when it closes.
#include "forms/layout_capture.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <memory>

#include "controls/edits/grid_search_box.h"
#include "controls/edits/ip_grid.h"
#include "controls/tree/string_tree.h"
#include "forms/form_bases.h"

namespace layout_capture_test {

using controls::TSortDirection;
using forms::TFrmGuiState;

// Builds a form with two trees and two grids, changes the layout of some, closes it and reads the
// result from the owner's store. Init copies the store into the form's state, closing writes the
// captured state back, and the checks look entries up by control name plus parent name. The form
// is gone by then, so they see only what was saved.
TEST(LayoutCapture, TreesAndGridsReachTheOwnersLayoutOnClose) {
  foundation::TGUIState store;
  // A grid entry saved before: found again, not added.
  foundation::ThvxGridState* earlier = store.hvxGridList.AddgridState();
  earlier->gridName = "grdAccounts";
  // A marker text: it must be replaced by the grid's real column list, which shows that the
  // existing entry was updated.
  earlier->SelectedList = "old\r\n";
  TFrmGuiState owner(nullptr, true);
  owner.OnAssignFormGuiState = [&](TFrmGuiState& Sender) { Sender.GUIState()->Assign(store); };
  // Both handlers sit on the owner, but Sender is the form being opened or closed. They capture
  // the store by reference, so it is declared first and outlives them.
  owner.OnSaveFormGuiState = [&](TFrmGuiState& Sender) { store.Assign(*Sender.GUIState()); };

  auto* form = new TFrmGuiState(&owner, true);
  auto* layout = new QVBoxLayout(form);
  auto* panel = new QWidget(form);
  // This name becomes the parent part of the key for the controls placed on the panel, vstEvents
  // and grdPanels.
  panel->setObjectName("pnlTrees");
  layout->addWidget(panel);
  auto* inner = new controls::TVirtualStringTree(panel);
  inner->setObjectName("vstEvents");
  auto* outer = new controls::TVirtualStringTree(form);
  outer->setObjectName("vstAccounts");
  layout->addWidget(outer);
  inner->Header()->AddColumn("Time", 80);
  inner->Header()->AddColumn("Event", 60);
  controls::TVirtualNode* first = inner->AddChild(nullptr);
  controls::TVirtualNode* second = inner->AddChild(nullptr);
  controls::TVirtualNode* third = inner->AddChild(nullptr);
  inner->AddChild(first);
  inner->AddChild(third);
  inner->SetExpanded(first, true);
  inner->SetExpanded(third, true);
  inner->SetFocusedNode(second);
  inner->Header()->Column(0)->SetWidth(120);
  // Moving column 1 to the front pushes column 0 to position 1, so display order and column index
  // differ in the checks below.
  inner->Header()->Column(1)->SetPosition(0);
  inner->Header()->SetSortColumn(1);
  inner->Header()->SetSortDirection(TSortDirection::sdDescending);

  controls::TMemTable table;
  table.AddField("Account", controls::TFieldType::ftString, "Account No", 8);
  // The empty label and the final true both show in the saved line: the field name stands in for
  // the label, and the fourth part is blank where Account has F.
  table.AddField("Name", controls::TFieldType::ftString, "", 20, true);
  table.Open();
  auto* withData = new controls::ThvxIPGrid(form);
  withData->setObjectName("grdAccounts");
  withData->SetDataSet(&table);
  auto* withoutData = new controls::ThvxIPGrid(panel);
  withoutData->setObjectName("grdPanels");
  // With no data set bound, this list is the grid's only source of columns.
  withoutData->Selected = QStringList{"Panel\t10\tPanel\tF\t"};
  layout->addWidget(withData);

  // The trees' node identifiers (the nodes go with the form).
  const int32_t firstId = static_cast<int32_t>(first->CreationOrder);
  const int32_t secondId = static_cast<int32_t>(second->CreationOrder);
  const int32_t thirdId = static_cast<int32_t>(third->CreationOrder);
  // Must precede close: it brings the earlier grdAccounts entry into the form's state, where the
  // capture can find it.
  form->Init();
  form->close();
  // Frees the grid while the local table it is bound to still exists.
  delete form;

  ASSERT_EQ(store.VSTStateList.Count(), 2);
  const foundation::TVSTState* events = store.VSTStateList.GetVstState("vstEvents", "pnlTrees");
  ASSERT_NE(events, nullptr);
  EXPECT_TRUE(events->IsVstStateExist);
  EXPECT_TRUE(events->ExpandedNodeList.IsNodeExpanded(firstId, 0));
  EXPECT_TRUE(events->ExpandedNodeList.IsNodeExpanded(thirdId, 0));
  EXPECT_FALSE(events->ExpandedNodeList.IsNodeExpanded(secondId, 0));
  // The saved selection comes from the focused node; a tree without one saves -1, as vstAccounts
  // shows.
  EXPECT_EQ(events->SelectedNode.ID, secondId);
  ASSERT_EQ(events->ColumnList.Count(), 2);
  // Items are indexed by column number, not by place on screen: column 0 is 120 wide yet stands at
  // position 1.
  EXPECT_EQ(events->ColumnList.Items(0)->Width, 120);
  EXPECT_EQ(events->ColumnList.Items(1)->Width, 60);
  EXPECT_EQ(events->ColumnList.Items(0)->Position, 1);
  EXPECT_EQ(events->ColumnList.Items(1)->Position, 0);
  EXPECT_EQ(events->ColumnSorted, 1);
  EXPECT_EQ(events->ColumnSortDirection, foundation::TVSTSortDirection::vsdDescending);
  const foundation::TVSTState* accounts = store.VSTStateList.GetVstState("vstAccounts", "");
  ASSERT_NE(accounts, nullptr);  // on the form: no parent name
  EXPECT_EQ(accounts->SelectedNode.ID, -1);
  EXPECT_EQ(accounts->ExpandedNodeList.Count(), 0);
  EXPECT_EQ(accounts->ColumnSortDirection, foundation::TVSTSortDirection::vsdAscending);

  // Two rather than three, since grdAccounts reused its entry and only grdPanels was added.
  ASSERT_EQ(store.hvxGridList.Count(), 2);
  const foundation::ThvxGridState* grid = store.hvxGridList.GetGridState("grdAccounts", "");
  ASSERT_NE(grid, nullptr);
  // One line per field with tab-ended parts: Account has width 8, label "Account No" and flag F.
  EXPECT_EQ(grid->SelectedList, "Account\t8\tAccount No\tF\t\r\nName\t20\tName\t\t\r\n");
  const foundation::ThvxGridState* panels = store.hvxGridList.GetGridState("grdPanels", "pnlTrees");
  ASSERT_NE(panels, nullptr);  // new entry: the grid's own list
  EXPECT_EQ(panels->SelectedList, "Panel\t10\tPanel\tF\t\r\n");
}

}  // namespace layout_capture_test
