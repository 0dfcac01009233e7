// Saved window layouts: TGUIState holds one form's bounds, selected tabs, focused
// control, tree-view states (sort, scroll positions, selected node, expanded nodes,
// columns), splitter positions and grid states; TGUIStateList holds the states of many
// forms, found by form name or number. Both stream through the component stream ("TPF0",
// class names and numbers as tagged values, object parts) and save to files. A value of
// -1 means "not recorded".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/integer_list.h"
#include "netmsg/persistent_list.h"
#include "netmsg/persistent_stream.h"

namespace foundation {

enum class TVSTSortDirection : uint8_t { vsdAscending, vsdDescending };

// The component-stream writer and reader of the layouts.
using TVSTWriter = netmsg::TPSWriter;
using TVSTReader = netmsg::TPSReader;

// An owning list of one item class with typed access and its list part: the class name,
// the number of items as an integer value, then each item's part.
template <class T>
class TGUIObjectList : public netmsg::TPersistentObjectList {
 public:
  T* Items(int Index) const { return static_cast<T*>(GetItem(Index)); }
  int Add(std::unique_ptr<T> Item) { return TPersistentObjectList::Add(std::unique_ptr<netmsg::TPersistent>(std::move(Item))); }
  void Insert(int Index, std::unique_ptr<T> Item) {
    TPersistentObjectList::Insert(Index, std::unique_ptr<netmsg::TPersistent>(std::move(Item)));
  }
  std::unique_ptr<T> Extract(T* Item) {
    return std::unique_ptr<T>(static_cast<T*>(TPersistentObjectList::Extract(Item).release()));
  }
  int Remove(T* Item) { return TPersistentObjectList::Remove(Item); }
  int IndexOf(const T* Item) const { return TPersistentObjectList::IndexOf(Item); }
  T* First() const { return Items(0); }
  T* Last() const { return Items(Count() - 1); }
  // A new item with its defaults, added and returned.
  T* AddNew() {
    auto item = std::make_unique<T>();
    T* raw = item.get();
    Add(std::move(item));
    return raw;
  }
  // Copies of the source's items.
  void CopyItems(const TGUIObjectList& Source) {
    Clear();
    for (int k = 0; k < Source.Count(); ++k) AddNew()->CopyFrom(*Source.Items(k));
  }
  void WritePart(TVSTWriter& Writer) const;
  // Clears the list; reads nothing more when the class name is not the list's.
  void ReadPart(TVSTReader& Reader, int64_t StreamSize);
};

class TVSTNode : public netmsg::TPSPersistent {
  NX_CLASS(TVSTNode, netmsg::TPSPersistent)
 public:
  int32_t ID = -1;
  int32_t TagCount = 0;
  TIntegerList TagList;

  void CopyFrom(const TVSTNode& Source);
  // Object part, the tag list's class name, then the tags as integer values.
  void WritePart(TVSTWriter& Writer) const;
  void ReadPart(TVSTReader& Reader, int64_t StreamSize);

 private:
  // The stream always carries the number of tags it holds.
  int32_t StreamTagCount() const { return TagList.Count(); }
  void SetStreamTagCount(int32_t Value) { TagCount = Value; }
};

class TVSTExpandedNode : public netmsg::TPSPersistent {
  NX_CLASS(TVSTExpandedNode, netmsg::TPSPersistent)
 public:
  int32_t ID = -1;
  int32_t Level = -1;
  void Assign(const netmsg::TPersistent& Source) override;
  void CopyFrom(const TVSTExpandedNode& Source) { Assign(Source); }
  void WritePart(TVSTWriter& Writer) const;
  void ReadPart(TVSTReader& Reader, int64_t StreamSize);
};

class TVSTColumn : public netmsg::TPSPersistent {
  NX_CLASS(TVSTColumn, netmsg::TPSPersistent)
 public:
  int32_t Width = -1;
  int32_t Position = -1;
  void Assign(const netmsg::TPersistent& Source) override;
  void CopyFrom(const TVSTColumn& Source) { Assign(Source); }
  void WritePart(TVSTWriter& Writer) const;
  void ReadPart(TVSTReader& Reader, int64_t StreamSize);
};

class TVSTExpandedNodeList : public TGUIObjectList<TVSTExpandedNode> {
  NX_CLASS(TVSTExpandedNodeList, netmsg::TPersistentObjectList)
 public:
  TVSTExpandedNode* AddExpandedNode() { return AddNew(); }
  // Negative ids or levels never match.
  bool IsNodeExpanded(int32_t anID, int32_t aLevel) const;
  void AddNodeExpanded(int32_t anID, int32_t aLevel);
  void RemoveNodeExpanded(int32_t anID, int32_t aLevel);
};

class TVSTColumnList : public TGUIObjectList<TVSTColumn> {
  NX_CLASS(TVSTColumnList, netmsg::TPersistentObjectList)
 public:
  TVSTColumn* AddColumn() { return AddNew(); }
};

class TVSTState : public netmsg::TPSPersistent {
  NX_CLASS(TVSTState, netmsg::TPSPersistent)
 public:
  bool IsVstStateExist = false;
  std::string VstName;
  std::string VstParent;
  TVSTNode SelectedNode;
  TVSTExpandedNodeList ExpandedNodeList;
  int32_t ColumnSorted = -1;
  TVSTSortDirection ColumnSortDirection = TVSTSortDirection::vsdAscending;
  int32_t VerticalScrollPos = 0;
  int32_t HorizontalScrollPos = 0;
  TVSTColumnList ColumnStateList;  // kept in memory only
  TVSTColumnList ColumnList;       // widths and positions by column index

  // The sort column and direction, scroll positions, selected node and copies of the
  // expanded nodes and columns; not the names.
  void Assign(const netmsg::TPersistent& Source) override;
  // A whole copy, names included.
  void CopyFrom(const TVSTState& Source);
  void WritePart(TVSTWriter& Writer) const;
  void ReadPart(TVSTReader& Reader, int64_t StreamSize);
};

class TGUISplitter : public netmsg::TPSPersistent {
  NX_CLASS(TGUISplitter, netmsg::TPSPersistent)
 public:
  std::string SplitterName;
  std::string SplitterParent;
  int32_t Position = -1;
  bool IsSplitterExist = false;  // true once read from a stream
  void Assign(const netmsg::TPersistent& Source) override;
  void CopyFrom(const TGUISplitter& Source) { Assign(Source); }
  void WritePart(TVSTWriter& Writer) const;
  void ReadPart(TVSTReader& Reader, int64_t StreamSize);
};

class ThvxGridState : public netmsg::TPSPersistent {
  NX_CLASS(ThvxGridState, netmsg::TPSPersistent)
 public:
  std::string gridName;
  std::string gridParent;
  std::string SelectedList;  // the grid's visible fields or selected rows, one per line
  void Assign(const netmsg::TPersistent& Source) override;
  void CopyFrom(const ThvxGridState& Source) { Assign(Source); }
  void WritePart(TVSTWriter& Writer) const;
  void ReadPart(TVSTReader& Reader, int64_t StreamSize);
};

class TVSTStateList : public TGUIObjectList<TVSTState> {
  NX_CLASS(TVSTStateList, netmsg::TPersistentObjectList)
 public:
  TVSTState* AddVSTState() { return AddNew(); }
  // The first state with both names equal; null when none.
  TVSTState* GetVstState(const std::string& VstName, const std::string& VstParent) const;
};

class TSplitterList : public TGUIObjectList<TGUISplitter> {
  NX_CLASS(TSplitterList, netmsg::TPersistentObjectList)
 public:
  TGUISplitter* AddSplitter() { return AddNew(); }
  TGUISplitter* GetSplitter(const std::string& SplitterName, const std::string& SplitterParent) const;
};

class ThvxGridStateList : public TGUIObjectList<ThvxGridState> {
  NX_CLASS(ThvxGridStateList, netmsg::TPersistentObjectList)
 public:
  ThvxGridState* AddgridState() { return AddNew(); }
  ThvxGridState* GetGridState(const std::string& gridName, const std::string& gridParent) const;
};

class TGUIState : public netmsg::TPSPersistent {
  NX_CLASS(TGUIState, netmsg::TPSPersistent)
 public:
  int32_t Width = -1;
  int32_t Height = -1;
  int32_t Top = -1;
  int32_t Left = -1;
  int32_t SelectedTab = -1;
  int32_t SecondarySelectedTab = 0;
  std::string FocusControlName;
  TVSTStateList VSTStateList;
  std::string FormName;
  int32_t ID = -1;
  TSplitterList SplitterList;
  int32_t Tag = -1;
  ThvxGridStateList hvxGridList;

  // False while Top, Left, Width and Height are all -1.
  bool IsFormStateExists() const;
  // On the expanded nodes of the tree state at TreeViewID; nothing (false) when there is
  // no such tree state.
  bool IsNodeExpanded(int TreeViewID, int32_t ID, int32_t Level) const;
  void AddNodeExpanded(int TreeViewID, int32_t ID, int32_t Level);
  void RemoveNodeExpanded(int TreeViewID, int32_t ID, int32_t Level);

  // The values and copies of the source's trees, splitters and grids.
  void Assign(const netmsg::TPersistent& Source) override;
  void CopyFrom(const TGUIState& Source) { Assign(Source); }

  void WritePart(TVSTWriter& Writer) const;
  // The grid list is read only when the stream holds more than its last byte.
  void ReadPart(TVSTReader& Reader, int64_t StreamSize);
  // Signature and part / from the start: signature and part.
  void SaveToStream(foundation::TStream& Stream) const override;
  void LoadFromStream(foundation::TStream& Stream) override;
  // Raises Exception when the file cannot be written; loading a missing file does nothing.
  void SaveToFile(const std::string& FileName) const;
  void LoadFromFile(const std::string& FileName);
};

class TGUIStateList : public TGUIObjectList<TGUIState> {
  NX_CLASS(TGUIStateList, netmsg::TPersistentObjectList)
 public:
  TGUIState* AddGUIState() { return AddNew(); }
  // The first state of that form name (or number); a new one with it when none.
  TGUIState* GetGUIState(const std::string& aFormName);
  TGUIState* GetGUIState(int32_t aID);

  // Empties the list and adds, for every source state, an object of the source state's
  // registered class assigned from it.
  void Assign(const netmsg::TPersistent& Source) override;

  // Signature, 0x01, the list part, 0x00.
  void SaveToStream(foundation::TStream& Stream) const;
  void LoadFromStream(foundation::TStream& Stream);
  void SaveToFile(const std::string& FileName) const;
  void LoadFromFile(const std::string& FileName);
};

}  // namespace foundation

namespace netmsg {
NX_ENUM_NAMES(foundation::TVSTSortDirection, "vsdAscending", "vsdDescending");
}
