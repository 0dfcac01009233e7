// The tree grid: a QTreeView over the tree's own model of TVirtualNode records, with its
// header columns, option sets, focus, selection, sorting, the single-editor path and the
// program's additions (caption panel, drawable area, editable-column navigation, node
// queries, picture cache, edit requests through queued calls).
#pragma once

#include <QImage>
#include <QTreeView>
#include <array>
#include <memory>
#include <vector>

#include "controls/tree/vt_tree_types.h"

class QScrollBar;

namespace controls {

class TBaseVirtualTree;
class TVirtualTreeModel;
class TVirtualTreeDelegate;
class TvtImagePanel;
class TvtLabel;
class TExEditors;
class TColumnSearch;

// The system colours the tree uses, read from the application palette.
enum class TSysColor { clWindow, clWindowText, clHighlight, clHighlightText, clBtnFace, clBtnShadow, clGrayText, clInactiveCaptionText, clHotLight };
QColor SysColor(TSysColor Which);

// A column of the header. Options, width and position act on the view at once.
class TVirtualTreeColumn {
 public:
  explicit TVirtualTreeColumn(TBaseVirtualTree* Tree, int Index) : FTree(Tree), FIndex(Index) {}

  int Index() const { return FIndex; }
  QString Text() const { return FText; }
  void SetText(const QString& Value);
  TVTColumnOptions Options() const { return FOptions; }
  void SetOptions(TVTColumnOptions Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  // Display position (0 = leftmost).
  int Position() const;
  void SetPosition(int Value);
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }
  // The cell background; with coParentColor the tree's colour is used instead.
  QColor Color() const { return FColor; }
  void SetColor(const QColor& Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  Qt::CursorShape Cursor() const { return FCursor; }
  void SetCursor(Qt::CursorShape Value) { FCursor = Value; }

 private:
  friend class TBaseVirtualTree;
  friend class TVTHeader;
  TBaseVirtualTree* FTree;
  int FIndex;
  QString FText;
  TVTColumnOptions FOptions{TVTColumnOption::coAllowClick, TVTColumnOption::coDraggable, TVTColumnOption::coEnabled,
                            TVTColumnOption::coParentColor, TVTColumnOption::coParentBidiMode,
                            TVTColumnOption::coResizable, TVTColumnOption::coShowDropMark, TVTColumnOption::coVisible,
                            TVTColumnOption::coAllowFocus, TVTColumnOption::coEditable};
  int FWidth = 50;
  int FTag = 0;
  QColor FColor = Qt::white;
  TAlignment FAlignment = TAlignment::taLeftJustify;
  Qt::CursorShape FCursor = Qt::ArrowCursor;
};

// The header: its columns and options, the sort column and direction.
class TVTHeader {
 public:
  explicit TVTHeader(TBaseVirtualTree* Tree) : FTree(Tree) {}

  int Count() const { return static_cast<int>(FColumns.size()); }
  TVirtualTreeColumn* Column(int Index) const;
  TVirtualTreeColumn* AddColumn(const QString& Text = QString(), int Width = 50);
  void ClearColumns();
  // Column indexes in display order; with VisibleOnly only those with coVisible.
  std::vector<int> ColumnsInPositionOrder(bool VisibleOnly) const;
  // The summed width of the visible columns.
  int VisibleColumnsWidth() const;

  TVTHeaderOptions Options() const { return FOptions; }
  void SetOptions(TVTHeaderOptions Value);
  THeaderStyle Style() const { return FStyle; }
  void SetStyle(THeaderStyle Value) { FStyle = Value; }
  QFont Font() const;
  void SetFont(const QFont& Value);
  int Height() const;
  int SortColumn() const { return FSortColumn; }
  // With toAutoSort the tree sorts again (not while AutoSortColumn runs).
  void SetSortColumn(int Value);
  TSortDirection SortDirection() const { return FSortDirection; }
  void SetSortDirection(TSortDirection Value);

 private:
  friend class TBaseVirtualTree;
  TBaseVirtualTree* FTree;
  std::vector<std::unique_ptr<TVirtualTreeColumn>> FColumns;
  TVTHeaderOptions FOptions{TVTHeaderOption::hoColumnResize, TVTHeaderOption::hoDrag, TVTHeaderOption::hoShowSortGlyphs};
  THeaderStyle FStyle = THeaderStyle::hsThickButtons;
  int FSortColumn = NoColumn;
  TSortDirection FSortDirection = TSortDirection::sdAscending;
};

// The tree's colours. The first eight are, in order: DisabledColor, DropMarkColor,
// DropTargetColor, FocusedSelectionColor, GridLineColor, TreeLineColor,
// UnfocusedSelectionColor, BorderColor.
class TVTColors {
 public:
  enum Index {
    DisabledColor, DropMarkColor, DropTargetColor, FocusedSelectionColor, GridLineColor, TreeLineColor,
    UnfocusedSelectionColor, BorderColor, HotColor, FocusedSelectionBorderColor, UnfocusedSelectionBorderColor,
    DropTargetBorderColor, SelectionRectangleBlendColor, SelectionRectangleBorderColor, HeaderHotColor, Count
  };
  explicit TVTColors(TBaseVirtualTree* Tree);
  QColor Color(Index i) const { return FColors[i]; }
  void SetColor(Index i, const QColor& Value);
  TBaseVirtualTree* Owner() const { return FTree; }

 private:
  TBaseVirtualTree* FTree;
  std::array<QColor, Count> FColors;
};

// The option sets; each setter applies the change to the view.
class TCustomVirtualTreeOptions {
 public:
  explicit TCustomVirtualTreeOptions(TBaseVirtualTree* Tree) : FTree(Tree) {}
  TVTAutoOptions AutoOptions() const { return FAuto; }
  void SetAutoOptions(TVTAutoOptions Value) { FAuto = Value; }
  TVTMiscOptions MiscOptions() const { return FMisc; }
  void SetMiscOptions(TVTMiscOptions Value) { FMisc = Value; }
  TVTPaintOptions PaintOptions() const { return FPaint; }
  void SetPaintOptions(TVTPaintOptions Value);
  TVTSelectionOptions SelectionOptions() const { return FSelection; }
  void SetSelectionOptions(TVTSelectionOptions Value);
  TVTStringOptions StringOptions() const { return FString; }
  void SetStringOptions(TVTStringOptions Value) { FString = Value; }

 private:
  TBaseVirtualTree* FTree;
  TVTAutoOptions FAuto{TVTAutoOption::toAutoDropExpand, TVTAutoOption::toAutoTristateTracking,
                       TVTAutoOption::toAutoScrollOnExpand, TVTAutoOption::toAutoDeleteMovedNodes,
                       TVTAutoOption::toAutoChangeScale};
  TVTMiscOptions FMisc{TVTMiscOption::toAcceptOLEDrop, TVTMiscOption::toFullRepaintOnResize,
                       TVTMiscOption::toInitOnSave, TVTMiscOption::toToggleOnDblClick,
                       TVTMiscOption::toWheelPanning, TVTMiscOption::toEditOnClick};
  TVTPaintOptions FPaint{TVTPaintOption::toShowButtons, TVTPaintOption::toShowDropmark,
                         TVTPaintOption::toShowTreeLines, TVTPaintOption::toShowRoot,
                         TVTPaintOption::toThemeAware, TVTPaintOption::toUseBlendedImages};
  TVTSelectionOptions FSelection;
  TVTStringOptions FString{TVTStringOption::toSaveCaptions, TVTStringOption::toAutoAcceptEditChange,
                          TVTStringOption::toUseDefaultText};
};

// An in-cell editor as the tree drives it: prepared for a cell, placed, started, then ended
// (the new value taken) or cancelled.
class IVTEditLink {
 public:
  virtual ~IVTEditLink() = default;
  virtual bool PrepareEdit(TBaseVirtualTree* Tree, TVirtualNode* Node, int Column) = 0;
  virtual bool BeginEdit() = 0;
  virtual bool EndEdit() = 0;
  virtual bool CancelEdit() = 0;
  virtual QRect GetBounds() const = 0;
  virtual void SetBounds(const QRect& R) = 0;
};

// The caption panel under the last row ("Add item..."): a picture panel with a hover label
// on the tree's viewport, owned by the tree.
class TScrollingPanel {
 public:
  explicit TScrollingPanel(TBaseVirtualTree* AOwner);
  ~TScrollingPanel();
  TScrollingPanel(const TScrollingPanel&) = delete;
  TScrollingPanel& operator=(const TScrollingPanel&) = delete;

  // Copies caption, font, colour, height, margin, visibility, hover and down colours, hot
  // spot, caption cursor and the panel's cursor.
  void Assign(const TScrollingPanel& Source);

  QString PanelCaption() const { return FCaption; }
  void SetPanelCaption(const QString& Value);
  QFont PanelFont() const { return FFont; }
  QColor PanelFontColor() const { return FFontColor; }
  void SetPanelFont(const QFont& Value, const QColor& Colour);
  QColor PanelColor() const;
  void SetPanelColor(const QColor& Value);
  int PanelHeight() const { return FHeight; }
  void SetPanelHeight(int Value);
  int PanelMargin() const { return FMargin; }
  void SetPanelMargin(int Value);
  bool PanelVisible() const { return FVisible; }
  void SetPanelVisible(bool Value);
  QColor PanelFontHoverColor() const;
  void SetPanelFontHoverColor(const QColor& Value);
  QColor PanelFontDownColor() const;
  void SetPanelFontDownColor(const QColor& Value);
  bool PanelHotSpot() const;
  void SetPanelHotSpot(bool Value);
  Qt::CursorShape PanelCursor() const { return FCursor; }
  void SetPanelCursor(Qt::CursorShape Value);
  int PanelCaptionPosX() const { return FCaptionPosX; }
  void SetPanelCaptionPosX(int Value);
  int PanelCaptionPosY() const { return FCaptionPosY; }
  void SetPanelCaptionPosY(int Value);

  TvtImagePanel* Panel() const { return FPanel; }
  TvtLabel* PanelLabel() const { return FLabel; }

 private:
  friend class TBaseVirtualTree;
  void LayoutCaption();
  void PictureChanged();

  TBaseVirtualTree* FOwner;
  TvtImagePanel* FPanel;
  TvtLabel* FLabel;
  QString FCaption;
  QFont FFont;
  QColor FFontColor;
  int FHeight = 20;
  int FMargin = 4;
  bool FVisible = false;
  bool FPanelTransparent = true;
  Qt::CursorShape FCursor = Qt::PointingHandCursor;
  int FCaptionPosX = -1;
  int FCaptionPosY = -1;
};

// A picture of the tree's cache, loaded once from the program's resources.
class TPictureInfo {
 public:
  QImage Picture;
  QString RessourceName() const { return FRessourceName; }
  void SetRessourceName(const QString& Value) {
    if (Loaded) FRessourceName = Value;
  }
  QString PictureType() const { return FPictureType; }
  void SetPictureType(const QString& Value) {
    if (Loaded) FPictureType = Value;
  }
  bool Loaded = true;

 private:
  QString FRessourceName;
  QString FPictureType;
};

using TVTGetCursorExEvent =
    std::function<void(QObject* Sender, TVirtualNode* Node, int Column, Qt::CursorShape& Cursor, void* Data)>;
using TVTScrollEvent = std::function<void(QObject* Sender, int DeltaX, int DeltaY)>;
using TVTScrollExEvent = std::function<void(QObject* Sender, TThumbPos tpCurrent)>;
using TVTFreeNodeEvent = std::function<void(QObject* Sender, TVirtualNode* Node)>;
using TVTCompareEvent =
    std::function<void(QObject* Sender, TVirtualNode* Node1, TVirtualNode* Node2, int Column, int& Result)>;
using TVTHeaderClickEvent = std::function<void(QObject* Sender, const TVTHeaderHitInfo& HitInfo)>;
using TVTFocusChangeEvent = std::function<void(QObject* Sender, TVirtualNode* Node, int Column)>;
using TVTEditChangingEvent = std::function<void(QObject* Sender, TVirtualNode* Node, int Column, bool& Allowed)>;
using TVTCreateEditorEvent =
    std::function<void(QObject* Sender, TVirtualNode* Node, int Column, std::shared_ptr<IVTEditLink>& EditLink)>;
using TVTChangeEvent = std::function<void(QObject* Sender, TVirtualNode* Node)>;
using TRightClickNotifyEvent = std::function<void(QObject* Sender, int16_t X, int16_t Y, const THitInfo& HitInfo)>;

class TBaseVirtualTree : public QTreeView {
  Q_OBJECT
 public:
  explicit TBaseVirtualTree(QWidget* Owner = nullptr);
  ~TBaseVirtualTree() override;

  // --- nodes ---
  int NodeDataSize() const { return FNodeDataSize; }
  // Takes effect on an empty tree only (nodes already made could not hold a larger size);
  // false when the tree has nodes.
  bool SetNodeDataSize(int Value);
  // Appends a node under Parent (nullptr: the root). With StoreAbsoluteIndex the node keeps
  // its position in tree order in AbsoluteIndex.
  TVirtualNode* AddChild(TVirtualNode* Parent, bool StoreAbsoluteIndex = false);
  // Inserts a node under Parent (nullptr: the root) before its child at Position (past the
  // last child: appended), renumbering the later siblings.
  TVirtualNode* InsertChild(TVirtualNode* Parent, int Position);
  // Frees Node and its subtree (OnFreeNode for each), renumbering the later siblings.
  void DeleteNode(TVirtualNode* Node);
  void Clear();
  void* GetNodeData(TVirtualNode* Node) const;
  int RootNodeCount() const { return static_cast<int>(FRoot->Children.size()); }
  TVirtualNode* RootNode() const { return FRoot; }
  int GetNodeLevel(const TVirtualNode* Node) const;
  // Tree order (parents before their children).
  TVirtualNode* GetFirst() const;
  TVirtualNode* GetNext(const TVirtualNode* Node) const;
  TVirtualNode* GetLast() const;
  TVirtualNode* GetPrevious(const TVirtualNode* Node) const;
  // Rows shown: visible, under expanded visible parents.
  TVirtualNode* GetFirstVisible() const;
  TVirtualNode* GetNextVisible(const TVirtualNode* Node) const;
  TVirtualNode* GetLastVisible() const;
  bool Expanded(const TVirtualNode* Node) const;
  void SetExpanded(TVirtualNode* Node, bool Value);
  bool IsVisible(const TVirtualNode* Node) const;
  void SetIsVisible(TVirtualNode* Node, bool Value);
  bool IsDisabled(const TVirtualNode* Node) const;
  void SetIsDisabled(TVirtualNode* Node, bool Value);
  void SetNodeState(TVirtualNode* Node, TVirtualNodeState State, bool Value);
  int VisibleCount() const;
  void BeginUpdate();
  void EndUpdate();

  // --- header, options, colours ---
  TVTHeader* Header() { return &FHeader; }
  const TVTHeader* Header() const { return &FHeader; }
  TCustomVirtualTreeOptions* TreeOptions() { return &FOptions; }
  const TCustomVirtualTreeOptions* TreeOptions() const { return &FOptions; }
  TVTColors* Colors() { return &FColors; }
  QColor Color() const;
  void SetColor(const QColor& Value);
  int DefaultNodeHeight() const { return FDefaultNodeHeight; }
  void SetDefaultNodeHeight(int Value);
  int Margin() const { return FMargin; }
  void SetMargin(int Value);
  int Indent() const { return indentation(); }
  void SetIndent(int Value) { setIndentation(Value); }
  int TextMargin() const { return FTextMargin; }
  void SetTextMargin(int Value);
  int EditDelay() const { return FEditDelay; }
  void SetEditDelay(int Value) { FEditDelay = Value; }
  TVirtualTreeStates TreeStates() const { return FStates; }

  // --- focus and selection ---
  TVirtualNode* FocusedNode() const;
  void SetFocusedNode(TVirtualNode* Node);
  int FocusedColumn() const { return FFocusedColumn; }
  void SetFocusedColumn(int Column);
  bool Selected(const TVirtualNode* Node) const;
  void SetSelected(TVirtualNode* Node, bool Value);
  void ClearSelection();
  int SelectedCount() const;
  // The selected nodes in tree order.
  std::vector<TVirtualNode*> GetSortedSelection() const;
  TVirtualNode* HotNode() const { return FHotNode; }
  // Unselects every node, top-level nodes first, each with its subtree.
  void UnselectAllNodes();

  // --- sorting ---
  void SortTree(int Column, TSortDirection Direction);

  // --- editing ---
  // Editable option on, tree enabled, not read-only, column in range, the first row fits
  // the working area, and OnEditing did not refuse.
  bool CanEdit(TVirtualNode* Node, int Column);
  bool EditNode(TVirtualNode* Node, int Column);
  bool EndEditNode();
  bool CancelEditNode();
  bool IsEditing() const { return FEditLink != nullptr || FStates.Contains(TVirtualTreeState::tsEditing); }
  TVirtualNode* EditingNode() const { return FEditingNode; }
  int EditingColumn() const { return FEditingColumn; }
  // Queues the edit action; it runs later from the event loop.
  void EditNodePost(TEditNodePostType EditNodePostType, TVirtualNode* Node, int Column);
  // The in-cell editors (used with the misc option toUseInternalObjects).
  TExEditors* ExEditors() const { return FExEditors.get(); }
  // The column search: the header's search boxes, the search workers and results boxes.
  TColumnSearch* ColumnSearch() const { return FColumnSearch.get(); }

  // --- additions: drawable area and caption panel ---
  TScrollingPanel* ScrollingPanel() const { return FScrollingPanel.get(); }
  void SetScrollingPanel(const TScrollingPanel& Value) { FScrollingPanel->Assign(Value); }
  int ScrollingAreaHeight() const;
  int WorkingAreaHeight() const;
  QRect PanelRect() const { return FPanelRect; }
  bool DoNotScrollIntoView() const;
  void SetDoNotScrollIntoView(bool Value) { FDoNotScrollIntoView = Value; }
  // Places the caption panel (hide: with zero height).
  void UpdateScrollingPanel(bool Reposition = true, bool Hide = false);
  void UpdateCache();
  bool SetOffsetXEx(int Offset, const QRect& ScrollRect, const QRect& ClipRect);
  void DoScrollEx(TThumbPos tpCurrent);

  // --- additions: editable columns ---
  int GetFirstEditableColumn(TVirtualNode* Node);
  int GetLastEditableColumn(TVirtualNode* Node);
  int GetNextEditableColumn(TVirtualNode* Node, int Column);
  int GetPreviousEditableColumn(TVirtualNode* Node, int Column);
  int GetEditableColumnCount(TVirtualNode* Node);

  // --- additions: node queries ---
  bool SetFocusedRootNodeByRef(TVirtualNode* RefNode);
  void AutoSortColumn(int Column, TSortDirection SortDir);
  int GetNodeCountAtLevel(int LevelValue) const;
  bool GetIsNodeLevelAllCollapsed(int LevelValue) const;
  std::vector<TVirtualNode*> GetNodes(bool ExcludeChildren) const;
  std::vector<TVirtualNode*> GetVisibleNodes(bool ExcludeChildren) const;
  std::vector<TVirtualNode*> GetSelectedNodes(bool ExcludeChildren) const;
  std::vector<TVirtualNode*> GetVisibleSelectedNodes(bool ExcludeChildren) const;
  bool IsLastNodeReached(const TVirtualNode* Node) const;
  int NodeCount() const { return static_cast<int>(FRoot->TotalCount) - 1; }
  int NodeHighestLevel() const;
  void SetSelectedHighlightedCell(TVirtualNode* Node, int Column);
  void GetSelectedtHighlightedCell(TVirtualNode*& Node, int& Column) const;
  bool InVirtualTree(QPoint P) const;
  bool Highlighted() const { return FHighlighted; }
  void SetHighlighted(bool Value);
  bool HighlightSelected() const { return FHighlightSelected; }
  void SetHighlightSelected(bool Value);
  int TextMargin_ExEditor() const { return FTextMargin_ExEditor; }
  void SetTextMargin_ExEditor(int Value);
  int ColumnPointedByMouse() const { return FColumnPointedByMouse; }
  // The picture of resource ResName (type "PNG": a PNG picture; any other type: a bitmap),
  // loaded at the first request and kept as long as the tree. Empty when the program has
  // no such resource.
  const QImage& GetPicture(const QString& ResName, const QString& PicType);
  int PictureCacheSize() const { return static_cast<int>(FPictureList.size()); }

  // Model index of a node and back; the view column of a tree column and back.
  QModelIndex IndexOf(const TVirtualNode* Node, int Column = 0) const;
  TVirtualNode* NodeFromIndex(const QModelIndex& Index) const;
  int ColumnFromView(int ViewColumn) const { return FHeader.Count() == 0 ? NoColumn : ViewColumn; }
  int ViewColumn(int Column) const { return Column < 0 ? 0 : Column; }
  // The rectangle of a cell (Column NoColumn: the whole row) in viewport coordinates.
  QRect GetDisplayRect(const TVirtualNode* Node, int Column) const;
  THitInfo GetHitTestInfoAt(QPoint P) const;
  // Keeps the row above the caption panel; nothing while DoNotScrollIntoView reads true.
  void scrollTo(const QModelIndex& Index, ScrollHint Hint = EnsureVisible) override;

  // Cell painting: text and font. The base tree has no texts.
  virtual QString DoGetText(TVirtualNode* Node, int Column, TVSTTextType TextType);
  // Prepares the painter's font and pen just before a cell's text is drawn.
  virtual void DoPrepareTextFont(QPainter& Canvas, TVirtualNode* Node, int Column);
  virtual int DoCompare(TVirtualNode* Node1, TVirtualNode* Node2, int Column);
  // Handles a header click: the OnHeaderClick event (not while AutoSortColumn runs) and the
  // tree's own sorting of a column with coAutoSortingAllowed.
  virtual void DoHeaderClick(const TVTHeaderHitInfo& HitInfo);

  // Events (raised only when assigned; the sender is the tree).
  TVTFreeNodeEvent OnFreeNode;
  TVTCompareEvent OnCompareNodes;
  TVTHeaderClickEvent OnHeaderClick;
  TVTFocusChangeEvent OnFocusChanged;
  TVTEditChangingEvent OnEditing;
  TVTCreateEditorEvent OnCreateEditor;
  TVTChangeEvent OnEdited;
  TNotifyEvent OnPanelClick;
  TNotifyEvent OnPanelDblClick;
  TMouseEvent OnPanelMouseDown;
  TMouseEvent OnPanelMouseUp;
  TVTScrollEvent OnScroll;
  TVTScrollExEvent OnScrollEx;
  TVTGetCursorExEvent OnGetCursorEx;
  TRightClickNotifyEvent OnRightClick;

 protected:
  friend class TVTHeader;
  friend class TVirtualTreeColumn;
  friend class TCustomVirtualTreeOptions;
  friend class TScrollingPanel;
  friend class TVirtualTreeModel;
  friend class TVirtualTreeDelegate;
  friend class TVTColors;
  friend class TExEditors;

  // Called once before a sort; a string tree measures the column's texts there.
  virtual void BeforeSort(int Column) {}
  // Orders one sibling list (stable).
  virtual void SortSiblings(std::vector<TVirtualNode*>& Nodes, int Column, TSortDirection Direction);
  virtual std::shared_ptr<IVTEditLink> DoCreateEditor(TVirtualNode* Node, int Column);
  void ReorderChildren(TVirtualNode* Parent, std::vector<TVirtualNode*> Order);

  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  bool viewportEvent(QEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  bool event(QEvent* Event) override;
  void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;
  void selectionChanged(const QItemSelection& Selected, const QItemSelection& Deselected) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ApplyColumns();
  void ApplyPaintOptions();
  void ApplySelectionOptions();
  void ColumnsChanged();
  void FreeSubtree(TVirtualNode* Node);
  void DestroyNode(TVirtualNode* Node);
  bool IsInSubtree(const TVirtualNode* Node, const TVirtualNode* Root) const;
  void ForgetNode(const TVirtualNode* Subtree);
  uint32_t AbsolutePosition(const TVirtualNode* Node) const;
  void RestoreViewStates();
  int ContentsHeight() const;
  void ExtendScrollRange();
  void PlacePanel();
  bool FirstNodeFits() const;
  void RunEditRequest();
  void HeaderSectionClicked(int LogicalIndex);
  void CursorHandling(QPoint P);
  void PaintCell(QPainter* Canvas, const QStyleOptionViewItem& Option, const QModelIndex& Index);
  void SortChildrenOf(TVirtualNode* Parent, int Column, TSortDirection Direction);

  TVirtualNode* FRoot;
  TVirtualTreeModel* FModel;
  TVirtualTreeDelegate* FDelegate;
  TVTHeader FHeader;
  TCustomVirtualTreeOptions FOptions;
  TVTColors FColors;
  TVirtualTreeStates FStates;
  std::unique_ptr<TScrollingPanel> FScrollingPanel;
  int FNodeDataSize = 0;
  uint32_t FNextCreationOrder = 0;
  int FDefaultNodeHeight = 18;
  int FMargin = 4;
  int FTextMargin = 4;
  int FEditDelay = 1000;
  int FFocusedColumn = NoColumn;
  int FUpdateCount = 0;
  int FExpandedCount = 0;  // nodes with vsExpanded
  int FHiddenCount = 0;    // nodes without vsVisible
  TVirtualNode* FHotNode = nullptr;
  std::shared_ptr<IVTEditLink> FEditLink;
  TVirtualNode* FEditingNode = nullptr;
  int FEditingColumn = NoColumn;
  struct TEditRequest {
    TEditNodePostType Type;
    TVirtualNode* Node;
    int Column;
    bool ByLeftButton = false;  // posted by a left click on the focused cell
  };
  std::vector<TEditRequest> FEditRequests;
  QRect FPanelRect;
  bool FExtendingRange = false;
  bool FDoNotScrollIntoView = false;
  TVirtualNode* FSelectedHighlightedCellNode = nullptr;
  int FSelectedHighlightedCellColumn = NoColumn;
  bool FHighlighted = false;
  bool FHighlightSelected = false;
  int FOriginalBorderWidth = 1;
  int FColumnPointedByMouse = NoColumn;
  int FTextMargin_ExEditor = 0;
  std::vector<std::unique_ptr<TPictureInfo>> FPictureList;
  bool FLabelReleaseSeen = false;
  bool FKeepFocusedNode = false;
  std::unique_ptr<TExEditors> FExEditors;
  std::unique_ptr<TColumnSearch> FColumnSearch;
};

}  // namespace controls
