/*
 * Exercises saved window layouts: default values, lookups, expanded tree nodes, streaming, copying
 * and files. FillForm builds one filled state and ExpectSameForm compares two states field by
 * field, so the round-trip, Assign and file tests rest on this pair. A field added to the state
 * has to go into both helpers, or its loss in a stream or a copy goes unnoticed. The
 * malformed-stream tests work on raw bytes instead and expect netmsg::EReadError.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "netmsg/object_model/gui_state.h"
#include "foundation/streams.h"

namespace foundation {
namespace gui_state_test {

namespace fs = std::filesystem;

// One form with one tree (two columns, three expanded nodes), one splitter and one grid.
void FillForm(TGUIState& state) {
  // The values differ from the defaults the tests check, for example SelectedTab 2 against -1, so
  // a field that is not carried over shows up as a difference.
  state.FormName = "TfrmEvents";
  state.ID = 7;
  state.Left = 10;
  state.Top = 20;
  state.Width = 640;
  state.Height = 480;
  state.SelectedTab = 2;
  state.SecondarySelectedTab = 1;
  state.FocusControlName = "vstEvents";
  state.Tag = 3;
  TVSTState* tree = state.VSTStateList.AddVSTState();
  tree->VstName = "vstEvents";
  tree->VstParent = "pnlTop";
  tree->ColumnSorted = 4;
  tree->ColumnSortDirection = TVSTSortDirection::vsdDescending;
  tree->VerticalScrollPos = 120;
  tree->HorizontalScrollPos = 30;
  tree->SelectedNode.ID = 99;
  tree->SelectedNode.TagList.Add(5);
  // A negative tag next to a positive one makes the stream carry the sign as well.
  tree->SelectedNode.TagList.Add(-6);
  tree->SelectedNode.TagCount = 2;
  for (int k = 0; k < 2; ++k) {
    TVSTColumn* column = tree->ColumnList.AddColumn();
    column->Width = 100 + k;
    // Positions run against the index: column 0 gets position 1 and column 1 gets position 0, so
    // mixing up index and position is noticed.
    column->Position = 1 - k;
  }
  // Gives the ID and level pairs (1, 0), (2, 1) and (3, 2).
  for (int k = 0; k < 3; ++k) tree->ExpandedNodeList.AddNodeExpanded(k + 1, k);
  TGUISplitter* splitter = state.SplitterList.AddSplitter();
  splitter->SplitterName = "splLeft";
  splitter->SplitterParent = "frmEvents";
  splitter->Position = 250;
  // The grid keeps its default fields, since ExpectSameForm compares only how many grids there
  // are.
  state.hvxGridList.AddgridState();
}

void ExpectSameForm(const TGUIState& a, const TGUIState& b) {
  EXPECT_EQ(a.FormName, b.FormName);
  EXPECT_EQ(a.ID, b.ID);
  EXPECT_EQ(a.Left, b.Left);
  EXPECT_EQ(a.Top, b.Top);
  EXPECT_EQ(a.Width, b.Width);
  EXPECT_EQ(a.Height, b.Height);
  EXPECT_EQ(a.SelectedTab, b.SelectedTab);
  EXPECT_EQ(a.SecondarySelectedTab, b.SecondarySelectedTab);
  EXPECT_EQ(a.FocusControlName, b.FocusControlName);
  EXPECT_EQ(a.Tag, b.Tag);
  // The counts are asserted before the loops because the loops index both lists by the count of
  // the first. A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(a.VSTStateList.Count(), b.VSTStateList.Count());
  for (int t = 0; t < a.VSTStateList.Count(); ++t) {
    const TVSTState& x = *a.VSTStateList.Items(t);
    const TVSTState& y = *b.VSTStateList.Items(t);
    EXPECT_EQ(x.VstName, y.VstName);
    EXPECT_EQ(x.VstParent, y.VstParent);
    EXPECT_EQ(x.ColumnSorted, y.ColumnSorted);
    EXPECT_EQ(x.ColumnSortDirection, y.ColumnSortDirection);
    EXPECT_EQ(x.VerticalScrollPos, y.VerticalScrollPos);
    EXPECT_EQ(x.HorizontalScrollPos, y.HorizontalScrollPos);
    EXPECT_EQ(x.SelectedNode.ID, y.SelectedNode.ID);
    EXPECT_EQ(x.SelectedNode.TagCount, y.SelectedNode.TagCount);
    EXPECT_TRUE(x.SelectedNode.TagList.Equals(y.SelectedNode.TagList));
    ASSERT_EQ(x.ColumnList.Count(), y.ColumnList.Count());
    for (int c = 0; c < x.ColumnList.Count(); ++c) {
      EXPECT_EQ(x.ColumnList.Items(c)->Width, y.ColumnList.Items(c)->Width);
      EXPECT_EQ(x.ColumnList.Items(c)->Position, y.ColumnList.Items(c)->Position);
    }
    ASSERT_EQ(x.ExpandedNodeList.Count(), y.ExpandedNodeList.Count());
    for (int n = 0; n < x.ExpandedNodeList.Count(); ++n) {
      EXPECT_EQ(x.ExpandedNodeList.Items(n)->ID, y.ExpandedNodeList.Items(n)->ID);
      EXPECT_EQ(x.ExpandedNodeList.Items(n)->Level, y.ExpandedNodeList.Items(n)->Level);
    }
  }
  ASSERT_EQ(a.SplitterList.Count(), b.SplitterList.Count());
  for (int s = 0; s < a.SplitterList.Count(); ++s) {
    EXPECT_EQ(a.SplitterList.Items(s)->SplitterName, b.SplitterList.Items(s)->SplitterName);
    EXPECT_EQ(a.SplitterList.Items(s)->SplitterParent, b.SplitterList.Items(s)->SplitterParent);
    EXPECT_EQ(a.SplitterList.Items(s)->Position, b.SplitterList.Items(s)->Position);
  }
  EXPECT_EQ(a.hvxGridList.Count(), b.hvxGridList.Count());
}

TEST(GUIState, DefaultsAndLookups) {
  TGUIState state;
  EXPECT_EQ(state.SelectedTab, -1);
  EXPECT_EQ(state.SecondarySelectedTab, 0);
  EXPECT_FALSE(state.IsFormStateExists());
  // A position of 0 counts as a stored one: assigning Left alone, even to 0, makes the form state
  // exist.
  state.Left = 0;
  EXPECT_TRUE(state.IsFormStateExists());

  TGUIStateList list;
  // The lookup never comes back empty-handed here: an unknown name appends a state carrying that
  // name, and asking again returns the same object. The explicit std::string and int32_t arguments
  // pick the overload by name or by ID.
  TGUIState* found = list.GetGUIState(std::string("TfrmSites"));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(found->FormName, "TfrmSites");
  EXPECT_EQ(list.GetGUIState(std::string("TfrmSites")), found);
  EXPECT_EQ(list.Count(), 1);
  // The state found by name does not have ID 12, so a second state is appended.
  TGUIState* byId = list.GetGUIState(int32_t{12});
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(byId->ID, 12);
  EXPECT_EQ(list.GetGUIState(int32_t{12}), byId);

  TVSTState* tree = state.VSTStateList.AddVSTState();
  tree->VstName = "vst";
  tree->VstParent = "pnl";
  EXPECT_EQ(state.VSTStateList.GetVstState("vst", "pnl"), tree);
  // Name and parent must both match. Unlike GetGUIState, this lookup returns null and adds
  // nothing.
  EXPECT_EQ(state.VSTStateList.GetVstState("vst", "other"), nullptr);
  TGUISplitter* splitter = state.SplitterList.AddSplitter();
  splitter->SplitterName = "spl";
  EXPECT_EQ(state.SplitterList.GetSplitter("spl", ""), splitter);
  EXPECT_EQ(state.SplitterList.GetSplitter("spl", "x"), nullptr);
  ThvxGridState* grid = state.hvxGridList.AddgridState();
  grid->gridName = "grd";
  grid->gridParent = "pnl";
  EXPECT_EQ(state.hvxGridList.GetGridState("grd", "pnl"), grid);
  // Grid names are compared with letter case.
  EXPECT_EQ(state.hvxGridList.GetGridState("GRD", "pnl"), nullptr);
}

TEST(GUIState, ExpandedNodes) {
  TVSTExpandedNodeList nodes;
  nodes.AddNodeExpanded(5, 0);
  // Adding the same ID and level twice keeps one entry, so the single RemoveNodeExpanded below is
  // enough to collapse the node.
  nodes.AddNodeExpanded(5, 0);
  EXPECT_EQ(nodes.Count(), 1);
  EXPECT_TRUE(nodes.IsNodeExpanded(5, 0));
  // A node is identified by ID and level together, so ID 5 on level 1 is another node.
  EXPECT_FALSE(nodes.IsNodeExpanded(5, 1));
  nodes.AddExpandedNode();  // an item with -1, -1
  // The default item is in the list, yet the pair -1, -1 is never reported as expanded.
  EXPECT_FALSE(nodes.IsNodeExpanded(-1, -1));
  nodes.RemoveNodeExpanded(5, 0);
  EXPECT_FALSE(nodes.IsNodeExpanded(5, 0));

  TGUIState state;
  state.VSTStateList.AddVSTState();
  // The first argument is the index of the tree in VSTStateList, followed by node ID and level.
  state.AddNodeExpanded(0, 3, 1);
  EXPECT_TRUE(state.IsNodeExpanded(0, 3, 1));
  EXPECT_FALSE(state.IsNodeExpanded(1, 3, 1));  // TreeViewID equal to the number of trees
  state.AddNodeExpanded(1, 3, 1);                // nothing happens
  state.RemoveNodeExpanded(0, 3, 1);
  EXPECT_FALSE(state.IsNodeExpanded(0, 3, 1));
}

TEST(GUIState, ListStreamRoundTrip) {
  TGUIStateList list;
  FillForm(*list.AddGUIState());
  TMemoryStream stream;
  list.SaveToStream(stream);
  std::string_view bytes = stream.View();
  ASSERT_GT(bytes.size(), 6u);
  // The stream opens with the signature TPF0 and a 0x01 byte; the case table of the malformed
  // streams varies this same beginning.
  EXPECT_EQ(bytes.substr(0, 5), std::string_view("TPF0\x01", 5));
  EXPECT_EQ(bytes.back(), '\x00');

  TGUIStateList loaded;
  // The test does not rewind the stream between saving and loading, yet the whole list is read
  // from its start.
  loaded.LoadFromStream(stream);
  ASSERT_EQ(loaded.Count(), 1);
  ExpectSameForm(*list.Items(0), *loaded.Items(0));
  // Loading switches the splitter's flag on although the saved splitter had it off, while the
  // tree's flag comes back false as it was saved.
  EXPECT_TRUE(loaded.Items(0)->SplitterList.Items(0)->IsSplitterExist);
  EXPECT_FALSE(list.Items(0)->SplitterList.Items(0)->IsSplitterExist);
  EXPECT_FALSE(loaded.Items(0)->VSTStateList.Items(0)->IsVstStateExist) << "the stored value wins";

  // Written again, the loaded list gives the same bytes.
  TMemoryStream again;
  loaded.SaveToStream(again);
  // The splitter flag now differs between the two lists, so equal bytes also show that this flag
  // is not written to the stream.
  EXPECT_EQ(again.View(), stream.View());
}

TEST(GUIState, StateStreamEndingAfterTheSplittersHasNoGrids) {
  TGUIState state;
  FillForm(state);
  // With no grids, the last part of the stream has fixed bytes that can be checked and cut off.
  state.hvxGridList.Clear();
  TMemoryStream stream;
  state.SaveToStream(stream);
  // Drop the empty grid list part (class name and count) at the end.
  std::string bytes = stream.Bytes();
  // The length is given because the text ends in a zero byte: 1 kind byte, 1 length byte (0x11 =
  // 17), 17 characters, then 2 bytes for the count 0 make 21.
  std::string tail = std::string("\x06\x11ThvxGridStateList\x02\x00", 21);
  ASSERT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
  bytes.resize(bytes.size() - tail.size());
  TMemoryStream cut(bytes);
  TGUIState loaded;
  // A grid is put in beforehand to tell a list that was skipped from one that was read as empty:
  // reading an empty list would leave 0 grids, skipping leaves this 1.
  loaded.hvxGridList.AddgridState();
  loaded.LoadFromStream(cut);
  EXPECT_EQ(loaded.hvxGridList.Count(), 1) << "the grid list is not read at all";
  EXPECT_EQ(loaded.SplitterList.Count(), 1);
  EXPECT_EQ(loaded.FormName, "TfrmEvents");
}

TEST(GUIState, ForeignListClassNameReadsNoState) {
  TGUIStateList list;
  FillForm(*list.AddGUIState());
  TMemoryStream stream;
  list.SaveToStream(stream);
  std::string bytes = stream.Bytes();
  size_t at = bytes.find("TGUIStateList");
  ASSERT_NE(at, std::string::npos);
  // Swapping one letter keeps the name's length, so its length byte still fits and only the class
  // name is wrong.
  bytes[at + 1] = 'X';  // "TXUIStateList"
  TMemoryStream foreign(bytes);
  TGUIStateList loaded;
  // This state is there to show that the old content is gone after the failed load: the count
  // drops from 1 to 0 although an error is raised.
  loaded.AddGUIState();
  EXPECT_THROW(loaded.LoadFromStream(foreign), netmsg::EReadError);
  EXPECT_EQ(loaded.Count(), 0);
}

TEST(GUIState, MalformedStreamsRaiseTheReadersError) {
  const std::string cases[] = {
      std::string("TPFX\x01\x00", 6),                       // signature
      std::string("TPF0\x00", 5),                           // no 0x01
      std::string("TPF0\x01\x06\x0DTGUIStateList\x06", 20),  // count of the wrong kind
      std::string("TPF0\x01\x06\x0DTGUIStateList\x04\xFF\xFF\xFF\x7F", 24),  // count beyond the bytes
  };
  for (const std::string& bytes : cases) {
    TMemoryStream stream(bytes);
    TGUIStateList list;
    // PrintToString makes the control bytes readable when a case fails.
    EXPECT_THROW(list.LoadFromStream(stream), netmsg::EReadError) << testing::PrintToString(bytes);
  }
}

TEST(GUIState, AssignMakesIndependentCopies) {
  TGUIState copy;
  {
    // The source is destroyed at the end of this block, so the checks after it hold only if the
    // copy owns its trees, columns and splitters.
    TGUIState source;
    FillForm(source);
    copy.Assign(source);
    ExpectSameForm(source, copy);
  }
  // FillForm gave column 1 the width 100 + 1.
  EXPECT_EQ(copy.VSTStateList.Items(0)->ColumnList.Items(1)->Width, 101);
  EXPECT_EQ(copy.SplitterList.Items(0)->Position, 250);
  EXPECT_EQ(copy.hvxGridList.Count(), 1);

  // A tree state's own Assign leaves its names.
  TVSTState tree;
  tree.VstName = "mine";
  tree.Assign(*copy.VSTStateList.Items(0));
  EXPECT_EQ(tree.VstName, "mine");
  EXPECT_EQ(tree.SelectedNode.TagCount, 2);
  EXPECT_EQ(tree.ExpandedNodeList.Count(), 3);

  TGUIStateList lists[2];
  FillForm(*lists[0].AddGUIState());
  // The target starts with two states of its own; the count of 1 after Assign shows that they are
  // replaced, not added to.
  lists[1].AddGUIState();
  lists[1].AddGUIState();
  lists[1].Assign(lists[0]);
  ASSERT_EQ(lists[1].Count(), 1);
  ExpectSameForm(*lists[0].Items(0), *lists[1].Items(0));
}

TEST(GUIState, Files) {
  std::string pattern = (fs::temp_directory_path() / "hrvs_gui_XXXXXX").string();
  // mkdtemp replaces the six X characters inside pattern itself, so the directory name may be
  // taken from it only after this call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  fs::path dir = pattern;
  TGUIStateList list;
  FillForm(*list.AddGUIState());
  list.SaveToFile((dir / "layouts.dat").string());
  TGUIStateList loaded;
  loaded.LoadFromFile((dir / "layouts.dat").string());
  ASSERT_EQ(loaded.Count(), 1);
  ExpectSameForm(*list.Items(0), *loaded.Items(0));
  // A missing file raises nothing and leaves the list as it was, with the one state loaded before.
  loaded.LoadFromFile((dir / "missing.dat").string());
  EXPECT_EQ(loaded.Count(), 1);

  TGUIState state;
  FillForm(state);
  // A single state can be saved to and loaded from a file on its own, without a list around it.
  state.SaveToFile((dir / "form.dat").string());
  TGUIState read;
  read.LoadFromFile((dir / "form.dat").string());
  ExpectSameForm(state, read);
  fs::remove_all(dir);
}

}  // namespace gui_state_test
}  // namespace foundation
