/*
 * Keeps a tree of TVirtualNode records and shows it through QTreeView. The node lists are the
 * source of truth: the model reads rows straight from them, so changes to the lists run between
 * the model's begin and end calls. Selection and expansion reported by the view are written back
 * into node states, and those states restore the view after a column reset. Mouse, keyboard and
 * queued requests lead to in-cell editing, through an edit link or the built-in editors. A caption
 * panel lies over the viewport and takes its share of the scroll range.
 */
#include "controls/tree/virtual_tree.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "controls/tree/column_search.h"
#include "controls/tree/tree_editors.h"
#include "controls/vt/vt_common.h"
#include "controls/vt/vt_image_panel.h"
#include "controls/vt/vt_label.h"
#include "controls/vt/vt_skins.h"

namespace controls {

// Colours come from the palette's Active group, so they do not change when the window goes
// inactive; only the grey text is taken from the Disabled group. A value without a case gives an
// invalid QColor.
QColor SysColor(TSysColor Which) {
  const QPalette p = QApplication::palette();
  switch (Which) {
    case TSysColor::clWindow: return p.color(QPalette::Active, QPalette::Base);
    case TSysColor::clWindowText: return p.color(QPalette::Active, QPalette::Text);
    case TSysColor::clHighlight: return p.color(QPalette::Active, QPalette::Highlight);
    case TSysColor::clHighlightText: return p.color(QPalette::Active, QPalette::HighlightedText);
    case TSysColor::clBtnFace: return p.color(QPalette::Active, QPalette::Button);
    case TSysColor::clBtnShadow: return p.color(QPalette::Active, QPalette::Dark);
    case TSysColor::clGrayText: return p.color(QPalette::Disabled, QPalette::Text);
    case TSysColor::clInactiveCaptionText: return QColor(67, 78, 84);
    case TSysColor::clHotLight: return QColor(0, 102, 204);
  }
  return {};
}

namespace {

using NodeS = TVirtualNodeState;

// The user data starts at the first suitably aligned byte after the record (plain operator
// new gives that alignment).
constexpr size_t kDataAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
// Rounds the record's size up to the next multiple of the alignment: with 16-byte alignment a
// 100-byte record gives (100 + 15) / 16 * 16 = 112.
constexpr size_t kDataOffset = (sizeof(TVirtualNode) + kDataAlign - 1) / kDataAlign * kDataAlign;

// Record and user data share one block, so a node's data lives exactly as long as the node. A
// negative size counts as 0, and the data bytes start as zeros.
TVirtualNode* MakeNode(int DataSize) {
  void* memory = ::operator new(kDataOffset + static_cast<size_t>(std::max(DataSize, 0)));
  auto* node = new (memory) TVirtualNode();
  if (DataSize > 0) std::memset(static_cast<char*>(memory) + kDataOffset, 0, static_cast<size_t>(DataSize));
  return node;
}

// The node was built by placement new in a larger raw block, so destructor and release are
// separate steps and a plain delete would not match. The user data gets no destructor call;
// whatever it owns must be released earlier, in OnFreeNode.
void DropNode(TVirtualNode* Node) {
  Node->~TVirtualNode();
  ::operator delete(static_cast<void*>(Node));
}

// The search starts with n itself and tests only each node's own flag, not whether its parents are
// shown or expanded. The result is nullptr when no sibling qualifies.
TVirtualNode* FirstVisibleSibling(TVirtualNode* n) {
  while (n && !n->States.Contains(NodeS::vsVisible)) n = n->NextSibling;
  return n;
}

TVirtualNode* LastVisibleSibling(TVirtualNode* n) {
  while (n && !n->States.Contains(NodeS::vsVisible)) n = n->PrevSibling;
  return n;
}

}  // namespace

// The view's model: rows are the nodes' child lists; texts are asked for when shown.
class TVirtualTreeModel : public QAbstractItemModel {
 public:
  explicit TVirtualTreeModel(TBaseVirtualTree* Tree) : QAbstractItemModel(Tree), FTree(Tree) {}

  // Each index carries its node as the internal pointer. Only column 0 has children, as Qt's views
  // expect, and an invalid Parent stands for the root, which has no index of its own.
  QModelIndex index(int Row, int Column, const QModelIndex& Parent) const override {
    const TVirtualNode* p = Parent.isValid() ? Node(Parent) : FTree->FRoot;
    if (Parent.isValid() && Parent.column() != 0) return {};
    if (Row < 0 || Column < 0 || Column >= columnCount() || Row >= static_cast<int>(p->Children.size())) return {};
    return createIndex(Row, Column, p->Children[static_cast<size_t>(Row)]);
  }
  // The parent's row is read from its Index field instead of being searched for. Each insert,
  // delete and sort must therefore renumber the siblings, or the view would be sent to the wrong
  // row.
  QModelIndex parent(const QModelIndex& Child) const override {
    if (!Child.isValid()) return {};
    TVirtualNode* p = Node(Child)->Parent;
    if (!p || p == FTree->FRoot) return {};
    return createIndex(static_cast<int>(p->Index), 0, p);
  }
  int rowCount(const QModelIndex& Parent = {}) const override {
    if (!Parent.isValid()) return static_cast<int>(FTree->FRoot->Children.size());
    if (Parent.column() != 0) return 0;
    return static_cast<int>(Node(Parent)->Children.size());
  }
  // At least one column is reported, so a tree without header columns still shows its rows.
  int columnCount(const QModelIndex& = {}) const override { return std::max(1, FTree->FHeader.Count()); }
  // Only the display text is served here. Colours, fonts and alignment never pass through the
  // model, since PaintCell works them out from the node and column.
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (!Index.isValid() || Role != Qt::DisplayRole) return {};
    return FTree->DoGetText(Node(Index), FTree->ColumnFromView(Index.column()), TVSTTextType::ttNormal);
  }
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
    const TVirtualTreeColumn* c = FTree->FHeader.Column(Section);
    return c ? QVariant(c->Text()) : QVariant();
  }
  Qt::ItemFlags flags(const QModelIndex& Index) const override {
    return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  static TVirtualNode* Node(const QModelIndex& Index) { return static_cast<TVirtualNode*>(Index.internalPointer()); }
  // Unlike index(), this checks nothing: Row must already be the node's place among its siblings.
  QModelIndex Make(int Row, int Column, TVirtualNode* Node) const { return createIndex(Row, Column, Node); }

  // Qt's begin and end functions are protected; these wrappers open them to the tree. One row is
  // announced at a time, and each begin needs its end after the node lists have changed.
  void BeginInsert(const QModelIndex& Parent, int Row) { beginInsertRows(Parent, Row, Row); }
  void EndInsert() { endInsertRows(); }
  void BeginRemove(const QModelIndex& Parent, int Row) { beginRemoveRows(Parent, Row, Row); }
  void EndRemove() { endRemoveRows(); }
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  void BeginLayout() { emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint); }
  // From and To must have equal length and matching order. Through this mapping Qt moves its
  // remembered rows, such as the selected, current and expanded ones, along with their nodes.
  void EndLayout(const QModelIndexList& From, const QModelIndexList& To) {
    changePersistentIndexList(From, To);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }
  QModelIndexList Persistent() const { return persistentIndexList(); }
  void HeaderChanged(int Last) { emit headerDataChanged(Qt::Horizontal, 0, Last); }

 private:
  TBaseVirtualTree* FTree;
};

// Paints every cell through the tree; rows are DefaultNodeHeight high.
class TVirtualTreeDelegate : public QStyledItemDelegate {
 public:
  explicit TVirtualTreeDelegate(TBaseVirtualTree* Tree) : QStyledItemDelegate(Tree), FTree(Tree) {}
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    FTree->PaintCell(Painter, Option, Index);
  }
  // The height is the same for every row, which is what the view's uniform row heights setting
  // relies on.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(50, FTree->DefaultNodeHeight());
  }
  // No editor from Qt's delegate is wanted: edits start through the tree's EditNode.
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

 private:
  TBaseVirtualTree* FTree;
};

// --- columns and header ---

void TVirtualTreeColumn::SetText(const QString& Value) {
  FText = Value;
  FTree->FModel->HeaderChanged(FTree->FHeader.Count() - 1);
}

void TVirtualTreeColumn::SetOptions(TVTColumnOptions Value) {
  FOptions = Value;
  // FIndex is the logical section number, so this hits the right section even after the user has
  // moved columns.
  FTree->header()->setSectionHidden(FIndex, !Value.Contains(TVTColumnOption::coVisible));
  FTree->PlacePanel();
  FTree->viewport()->update();
}

void TVirtualTreeColumn::SetWidth(int Value) {
  FWidth = std::max(Value, 0);
  FTree->header()->resizeSection(FIndex, FWidth);
  FTree->PlacePanel();
}

// Position is the place on screen, while FIndex stays fixed. If the last of 3 columns is dragged
// to the front, its index is still 2 and its position is 0.
int TVirtualTreeColumn::Position() const { return FTree->header()->visualIndex(FIndex); }

void TVirtualTreeColumn::SetPosition(int Value) {
  const int count = FTree->FHeader.Count();
  // Places outside the header are pulled in: with 3 columns, 7 becomes 2 and -1 becomes 0.
  Value = std::clamp(Value, 0, count - 1);
  FTree->header()->moveSection(Position(), Value);
}

void TVirtualTreeColumn::SetColor(const QColor& Value) {
  FColor = Value;
  // A colour of its own ends the use of the tree's colour; with coParentColor still set, PaintCell
  // would ignore FColor.
  FOptions.Exclude(TVTColumnOption::coParentColor);
  FTree->viewport()->update();
}

void TVirtualTreeColumn::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  FTree->viewport()->update();
}

// Any index outside the list, NoColumn included, gives nullptr, and callers use that as their
// range check.
TVirtualTreeColumn* TVTHeader::Column(int Index) const {
  return Index >= 0 && Index < Count() ? FColumns[static_cast<size_t>(Index)].get() : nullptr;
}

TVirtualTreeColumn* TVTHeader::AddColumn(const QString& Text, int Width) {
  // Count() is taken before the column joins the list, so the first column gets index 0. The list
  // holds pointers, so columns handed out earlier stay valid when it grows.
  FColumns.push_back(std::make_unique<TVirtualTreeColumn>(FTree, Count()));
  TVirtualTreeColumn* c = FColumns.back().get();
  // The fields are written directly because the setters act on header sections, and the view has
  // no section for this column until ColumnsChanged has reset the model. Setting FColor this way
  // also leaves coParentColor untouched.
  c->FText = Text;
  c->FWidth = Width;
  c->FColor = FTree->Color();
  FTree->ColumnsChanged();
  return c;
}

// Column pointers obtained earlier are dead after this. The sort column is cleared before
// ColumnsChanged, which reapplies the header options and would otherwise put the sort glyph on a
// column that is gone.
void TVTHeader::ClearColumns() {
  FColumns.clear();
  FSortColumn = NoColumn;
  FTree->ColumnsChanged();
}

// Walks the screen positions and collects the column index found at each. With the last of 3
// columns dragged to the front the result is 2, 0, 1.
std::vector<int> TVTHeader::ColumnsInPositionOrder(bool VisibleOnly) const {
  std::vector<int> order;
  const QHeaderView* h = FTree->header();
  for (int position = 0; position < Count(); ++position) {
    const int index = h->logicalIndex(position);
    if (index < 0 || index >= Count()) continue;
    if (VisibleOnly && !Column(index)->Options().Contains(TVTColumnOption::coVisible)) continue;
    order.push_back(index);
  }
  return order;
}

// Adds up the stored widths. A hidden column keeps its stored width, so it has to be left out by
// its option.
int TVTHeader::VisibleColumnsWidth() const {
  int width = 0;
  for (const auto& c : FColumns)
    if (c->Options().Contains(TVTColumnOption::coVisible)) width += c->Width();
  return width;
}

// The sort glyph needs both the option and a sort column. The sort setters call this with the
// unchanged options just to refresh the glyph.
void TVTHeader::SetOptions(TVTHeaderOptions Value) {
  FOptions = Value;
  QHeaderView* h = FTree->header();
  h->setVisible(Value.Contains(TVTHeaderOption::hoVisible));
  h->setSectionsMovable(Value.Contains(TVTHeaderOption::hoDrag));
  h->setSortIndicatorShown(Value.Contains(TVTHeaderOption::hoShowSortGlyphs) && FSortColumn >= 0);
  if (FSortColumn >= 0)
    h->setSortIndicator(FSortColumn,
                        FSortDirection == TSortDirection::sdAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QFont TVTHeader::Font() const { return FTree->header()->font(); }
void TVTHeader::SetFont(const QFont& Value) { FTree->header()->setFont(Value); }

int TVTHeader::Height() const {
  const QHeaderView* h = FTree->header();
  // A hidden header has no useful laid-out height, so the height it would like to have is given.
  return h->isVisible() ? h->height() : h->sizeHint().height();
}

void TVTHeader::SetSortColumn(int Value) {
  // A column out of range means no sorting: with 3 columns, 5 is stored as NoColumn and the glyph
  // disappears.
  if (Value < NoColumn || Value >= Count()) Value = NoColumn;
  FSortColumn = Value;
  SetOptions(FOptions);
  // With toAutoSort the tree is sorted at once, except while AutoSortColumn is at work, since its
  // simulated header click does the sorting.
  if (Value >= 0 && FTree->FOptions.AutoOptions().Contains(TVTAutoOption::toAutoSort) &&
      !FTree->FStates.Contains(TVirtualTreeState::tsAutoSorting))
    FTree->SortTree(FSortColumn, FSortDirection);
}

void TVTHeader::SetSortDirection(TSortDirection Value) {
  // The direction is kept even without a sort column and takes effect when one is chosen.
  FSortDirection = Value;
  SetOptions(FOptions);
  if (FSortColumn >= 0 && FTree->FOptions.AutoOptions().Contains(TVTAutoOption::toAutoSort) &&
      !FTree->FStates.Contains(TVirtualTreeState::tsAutoSorting))
    FTree->SortTree(FSortColumn, FSortDirection);
}

// --- colours and options ---

TVTColors::TVTColors(TBaseVirtualTree* Tree) : FTree(Tree) {
  using C = TSysColor;
  // The entries follow the order of TVTColors::Index, because the loop stores entry i as colour i.
  // A new index needs its default at the same place. The colours are read from the palette once,
  // at construction.
  const C defaults[Count] = {C::clBtnShadow, C::clHighlight, C::clHighlight, C::clHighlight, C::clBtnFace,
                             C::clBtnShadow, C::clBtnFace,   C::clBtnFace,   C::clWindowText, C::clHighlight,
                             C::clBtnFace,   C::clHighlight, C::clHighlight, C::clHighlight, C::clBtnShadow};
  for (int i = 0; i < Count; ++i) FColors[static_cast<size_t>(i)] = SysColor(defaults[i]);
}

void TVTColors::SetColor(Index i, const QColor& Value) {
  if (FColors[static_cast<size_t>(i)] == Value) return;
  FColors[static_cast<size_t>(i)] = Value;
  // Between BeginUpdate and EndUpdate no repaint is asked for; the last EndUpdate repaints
  // everything.
  if (!FTree->FStates.Contains(TVirtualTreeState::tsUpdating)) FTree->viewport()->update();
}

void TCustomVirtualTreeOptions::SetPaintOptions(TVTPaintOptions Value) {
  FPaint = Value;
  FTree->ApplyPaintOptions();
}

void TCustomVirtualTreeOptions::SetSelectionOptions(TVTSelectionOptions Value) {
  FSelection = Value;
  FTree->ApplySelectionOptions();
}

// --- caption panel ---

TScrollingPanel::TScrollingPanel(TBaseVirtualTree* AOwner) : FOwner(AOwner) {
  // As a child of the viewport the panel lies over the rows and takes no layout space. The scroll
  // range has to make up for the strip it covers.
  FPanel = new TvtImagePanel(AOwner->viewport());
  FPanel->SetAlignment(TAlignment::taLeftJustify);
  FPanel->SetTransparent(false);
  FPanel->SetAutoSize(true);
  FPanel->setGeometry(0, 0, AOwner->viewport()->width(), 0);
  FPanel->setCursor(AOwner->cursor());
  FPanel->SetColor(AOwner->Color());
  FPanel->hide();
  FLabel = new TvtLabel(FPanel);
  FLabel->SetTransparent(FPanelTransparent);
  FLabel->setCursor(FCursor);
  FCaption = QStringLiteral("Add item...");
  FLabel->setText(FCaption);
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(9);
  font.setBold(true);
  font.setUnderline(true);
  SetPanelFont(font, QColor(0, 0, 255));
  FLabel->SetFontHoverColor(SysColor(TSysColor::clHotLight));
  FLabel->SetFontDownColor(QColor(0, 0, 255));
  FLabel->SetHotSpot(true);
  // A new picture moves the caption, because its default place is derived from the picture's size.
  FPanel->OnPictureChanged = [this](QObject*) { PictureChanged(); };
  // The tree watches the mouse on panel and label and turns it into its own panel events, in
  // eventFilter.
  FPanel->installEventFilter(AOwner);
  FLabel->installEventFilter(AOwner);
  LayoutCaption();
}

// The label is a child of the panel and is deleted with it.
TScrollingPanel::~TScrollingPanel() { delete FPanel; }

// Copies through the setters, so each value is also applied to the widgets and laid out. The
// picture and the caption position are not taken over.
void TScrollingPanel::Assign(const TScrollingPanel& Source) {
  if (&Source == this) return;
  SetPanelCaption(Source.FCaption);
  SetPanelFont(Source.FFont, Source.FFontColor);
  SetPanelColor(Source.PanelColor());
  SetPanelHeight(Source.FHeight);
  SetPanelMargin(Source.FMargin);
  SetPanelVisible(Source.FVisible);
  SetPanelFontHoverColor(Source.PanelFontHoverColor());
  SetPanelFontDownColor(Source.PanelFontDownColor());
  SetPanelHotSpot(Source.PanelHotSpot());
  SetPanelCursor(Source.FCursor);
  FPanel->setCursor(Source.FPanel->cursor());
}

void TScrollingPanel::SetPanelCaption(const QString& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  FLabel->setText(Value);
  LayoutCaption();
}

void TScrollingPanel::SetPanelFont(const QFont& Value, const QColor& Colour) {
  FFont = Value;
  FFontColor = Colour;
  // Both widgets get the font, and the caption is laid out again because its width follows the
  // font.
  FPanel->setFont(Value);
  FLabel->setFont(Value);
  QPalette p = FLabel->palette();
  p.setColor(QPalette::WindowText, Colour);
  FLabel->setPalette(p);
  FLabel->SetFontColor(Colour);
  LayoutCaption();
}

QColor TScrollingPanel::PanelColor() const { return FPanel->Color(); }
void TScrollingPanel::SetPanelColor(const QColor& Value) { FPanel->SetColor(Value); }

void TScrollingPanel::SetPanelHeight(int Value) {
  FHeight = std::max(Value, 0);
  // The scroll range depends on the panel's height, so it is recomputed before the panel is
  // placed: where the panel goes depends on which rows are then in view.
  FOwner->updateGeometries();
  FOwner->UpdateScrollingPanel(true, false);
}

void TScrollingPanel::SetPanelMargin(int Value) {
  FMargin = std::max(Value, 0);
  LayoutCaption();
}

// Qt has no window to recreate: showing or hiding the panel lays the tree out again.
void TScrollingPanel::SetPanelVisible(bool Value) {
  FVisible = Value;
  FPanel->setVisible(Value);
  FOwner->updateGeometries();
  FOwner->UpdateScrollingPanel(true, false);
}

QColor TScrollingPanel::PanelFontHoverColor() const { return FLabel->FontHoverColor(); }
void TScrollingPanel::SetPanelFontHoverColor(const QColor& Value) { FLabel->SetFontHoverColor(Value); }
QColor TScrollingPanel::PanelFontDownColor() const { return FLabel->FontDownColor(); }
void TScrollingPanel::SetPanelFontDownColor(const QColor& Value) { FLabel->SetFontDownColor(Value); }
bool TScrollingPanel::PanelHotSpot() const { return FLabel->HotSpot(); }
void TScrollingPanel::SetPanelHotSpot(bool Value) { FLabel->SetHotSpot(Value); }

void TScrollingPanel::SetPanelCursor(Qt::CursorShape Value) {
  FCursor = Value;
  FLabel->setCursor(Value);
}

void TScrollingPanel::SetPanelCaptionPosX(int Value) {
  // A negative value is kept as it is, since LayoutCaption reads it as the default place beside
  // the picture. Only the move made here stops at 0.
  FCaptionPosX = Value;
  FLabel->move(std::max(Value, 0), FLabel->y());
}

void TScrollingPanel::SetPanelCaptionPosY(int Value) {
  FCaptionPosY = Value;
  FLabel->move(FLabel->x(), std::max(Value, 0));
}

void TScrollingPanel::PictureChanged() { LayoutCaption(); }

// Without a picture the caption sits left, indented by the margin and centred vertically;
// with one it is 15 pixels high at the caption position (by default right of the picture,
// level with its bottom).
void TScrollingPanel::LayoutCaption() {
  const QImage& picture = FPanel->Picture();
  const int width = FLabel->sizeHint().width();
  if (picture.isNull()) {
    const int height = FLabel->sizeHint().height();
    // Half of the spare height goes above the text: a 30-pixel panel and a 15-pixel label give y =
    // 7.
    FLabel->setGeometry(FMargin, (FPanel->height() - height) / 2, width, height);
    return;
  }
  // A negative position selects the default. For a picture 16 wide and 20 high the caption starts
  // at x = 16 + 4 = 20 and y = 20 - 15 = 5. A picture lower than 15 pixels would give a negative
  // y, which the next step raises to 0.
  const int x = FCaptionPosX < 0 ? picture.width() + 4 : FCaptionPosX;
  const int y = FCaptionPosY < 0 ? picture.height() - 15 : FCaptionPosY;
  FLabel->setGeometry(std::max(x, 0), std::max(y, 0), width, 15);
}

// --- the tree ---

TBaseVirtualTree::TBaseVirtualTree(QWidget* Owner)
    : QTreeView(Owner), FHeader(this), FOptions(this), FColors(this) {
  // The root comes before the model, because the model reads its child list as soon as the view
  // asks for rows. It is never shown, has no user data and is not counted among the expanded
  // nodes, which is why its states are set directly.
  FRoot = MakeNode(0);
  FRoot->States = {NodeS::vsInitialized, NodeS::vsExpanded, NodeS::vsVisible};
  FModel = new TVirtualTreeModel(this);
  FDelegate = new TVirtualTreeDelegate(this);
  setModel(FModel);
  setItemDelegate(FDelegate);
  // Lets the view measure one row instead of all of them; it holds only as long as the delegate
  // gives every row the same height.
  setUniformRowHeights(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Qt's own sorting would go to the model, which has none. Header clicks are handled by
  // HeaderSectionClicked instead.
  setSortingEnabled(false);
  setExpandsOnDoubleClick(true);
  viewport()->setMouseTracking(true);
  // The header is replaced before the connections below are made, since they attach to whatever
  // header() returns at that moment.
  setHeader(new TVTSearchHeaderView(this));
  header()->setSectionsClickable(true);
  header()->setStretchLastSection(false);
  header()->setMinimumSectionSize(0);
  header()->setVisible(false);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int i) { HeaderSectionClicked(i); });
  // Hiding a section is reported as a resize to 0. That size is not stored, so the column gets its
  // old width back when it is shown again.
  connect(header(), &QHeaderView::sectionResized, this, [this](int i, int, int size) {
    if (TVirtualTreeColumn* c = FHeader.Column(i); c && size > 0) c->FWidth = size;
    PlacePanel();
  });
  connect(header(), &QHeaderView::sectionMoved, this, [this](int, int, int) { PlacePanel(); });
  // Expansion started in the view, by mouse or keyboard, is copied into the node's state here, so
  // the node walks and the expanded count agree with the screen.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
    if (TVirtualNode* n = NodeFromIndex(i)) SetNodeState(n, NodeS::vsExpanded, true);
  });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
    if (TVirtualNode* n = NodeFromIndex(i)) SetNodeState(n, NodeS::vsExpanded, false);
  });
  // QTreeView sets the range from the rows alone whenever it lays them out; this puts the panel's
  // share back each time.
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int) { ExtendScrollRange(); });
  // Created late, after the header and model. Signals and geometry calls that arrive earlier find
  // the pointer empty and skip the panel.
  FScrollingPanel = std::make_unique<TScrollingPanel>(this);
  FOriginalBorderWidth = lineWidth();
  ApplyPaintOptions();
  ApplySelectionOptions();
  FExEditors = std::make_unique<TExEditors>(this);
  FColumnSearch = std::make_unique<TColumnSearch>(this);
}

TBaseVirtualTree::~TBaseVirtualTree() {
  // Stops and joins the search workers before anything they were built from goes.
  FColumnSearch.reset();
  FExEditors.reset();
  // The link is told directly, without the tree's own cancel routine, and then let go while the
  // nodes still exist.
  if (FEditLink) FEditLink->CancelEdit();
  FEditLink.reset();
  FEditRequests.clear();
  FScrollingPanel.reset();
  // The view lets go of the model before the nodes go.
  setModel(nullptr);
  // OnFreeNode still fires for each node here, so user data can be released. By now the derived
  // part of the tree is gone, and a handler must not use it. The root is dropped without the
  // event.
  for (TVirtualNode* child : FRoot->Children) FreeSubtree(child);
  DropNode(FRoot);
}

// The size is built into each node's memory block, so it can change only while the tree is empty.
// With nodes present the old size stays and the result is false.
bool TBaseVirtualTree::SetNodeDataSize(int Value) {
  if (NodeCount() > 0) return false;
  FNodeDataSize = std::max(Value, 0);
  return true;
}

uint32_t TBaseVirtualTree::AbsolutePosition(const TVirtualNode* Node) const {
  // Tree-order position; the root counts as -1 (wrapping), so its first child is 0.
  if (Node == FRoot) return UINT32_MAX;
  // Adds the whole subtree of each earlier sibling. If the first top-level node has 2 children,
  // its TotalCount is 3, and the second top-level node gets UINT32_MAX + 1 + 3, which wraps to 3.
  uint32_t position = AbsolutePosition(Node->Parent) + 1;
  for (const TVirtualNode* s = Node->PrevSibling; s; s = s->PrevSibling) position += s->TotalCount;
  return position;
}

// Appends a node after the last child; a null Parent means the top level. The row is announced
// before any list changes and finished after links and counts agree, because the view reads the
// lists when it hears of the end.
TVirtualNode* TBaseVirtualTree::AddChild(TVirtualNode* Parent, bool StoreAbsoluteIndex) {
  TVirtualNode* parent = Parent ? Parent : FRoot;
  const int row = static_cast<int>(parent->Children.size());
  FModel->BeginInsert(IndexOf(parent), row);
  TVirtualNode* node = MakeNode(FNodeDataSize);
  node->Index = static_cast<uint32_t>(row);
  // Counts up over the tree's life and is not reset by Clear, so it tells which of two nodes was
  // made first, whatever the sort order.
  node->CreationOrder = FNextCreationOrder++;
  node->NodeHeight = static_cast<uint16_t>(FDefaultNodeHeight);
  node->TotalHeight = node->NodeHeight;
  node->States = {NodeS::vsInitialized, NodeS::vsVisible};
  // Computed before the counts go up. With 3 nodes in the tree the root's TotalCount is 4, and
  // UINT32_MAX + 4 wraps to 3, the next free place after 0, 1 and 2. It is a snapshot: later
  // inserts, deletions and sorts do not renumber it.
  if (StoreAbsoluteIndex) node->AbsoluteIndex = AbsolutePosition(parent) + parent->TotalCount;
  node->Parent = parent;
  node->PrevSibling = parent->LastChild;
  if (parent->LastChild)
    parent->LastChild->NextSibling = node;
  else
    parent->FirstChild = node;
  parent->LastChild = node;
  parent->Children.push_back(node);
  ++parent->ChildCount;
  parent->States.Include(NodeS::vsHasChildren);
  // Each ancestor's TotalCount covers its whole subtree and itself, so one new node counts at
  // every level up to the root.
  for (TVirtualNode* p = parent; p; p = p->Parent) ++p->TotalCount;
  FModel->EndInsert();
  return node;
}

TVirtualNode* TBaseVirtualTree::InsertChild(TVirtualNode* Parent, int Position) {
  TVirtualNode* parent = Parent ? Parent : FRoot;
  const int count = static_cast<int>(parent->Children.size());
  // A negative position, or one at or past the end, appends. From here on there is always a
  // sibling at Position to insert before.
  if (Position < 0 || Position >= count) return AddChild(Parent);
  FModel->BeginInsert(IndexOf(parent), Position);
  TVirtualNode* node = MakeNode(FNodeDataSize);
  node->CreationOrder = FNextCreationOrder++;
  node->NodeHeight = static_cast<uint16_t>(FDefaultNodeHeight);
  node->TotalHeight = node->NodeHeight;
  node->States = {NodeS::vsInitialized, NodeS::vsVisible};
  node->Parent = parent;
  TVirtualNode* next = parent->Children[static_cast<size_t>(Position)];
  node->NextSibling = next;
  node->PrevSibling = next->PrevSibling;
  if (next->PrevSibling)
    next->PrevSibling->NextSibling = node;
  else
    parent->FirstChild = node;
  next->PrevSibling = node;
  parent->Children.insert(parent->Children.begin() + Position, node);
  // The siblings from the new node on move down one row. Inserting at 1 among 3 children turns
  // rows 1 and 2 into 2 and 3.
  for (size_t i = static_cast<size_t>(Position); i < parent->Children.size(); ++i)
    parent->Children[i]->Index = static_cast<uint32_t>(i);
  // vsHasChildren needs no change here: the parent had a child before, and adding that child set
  // it.
  ++parent->ChildCount;
  for (TVirtualNode* p = parent; p; p = p->Parent) ++p->TotalCount;
  FModel->EndInsert();
  return node;
}

// A node belongs to its own subtree. The answer comes from climbing the Parent links, so it must
// be asked while those nodes still exist.
bool TBaseVirtualTree::IsInSubtree(const TVirtualNode* Node, const TVirtualNode* Root) const {
  for (; Node; Node = Node->Parent)
    if (Node == Root) return true;
  return false;
}

// Drops every reference the tree keeps to nodes of Subtree.
void TBaseVirtualTree::ForgetNode(const TVirtualNode* Subtree) {
  // A queued edit would otherwise run later with a pointer to freed memory. Requests without a
  // node stay.
  std::erase_if(FEditRequests, [&](const TEditRequest& r) { return r.Node && IsInSubtree(r.Node, Subtree); });
  if (FHotNode && IsInSubtree(FHotNode, Subtree)) FHotNode = nullptr;
  if (FSelectedHighlightedCellNode && IsInSubtree(FSelectedHighlightedCellNode, Subtree)) {
    FSelectedHighlightedCellNode = nullptr;
    FSelectedHighlightedCellColumn = NoColumn;
  }
}

// OnFreeNode gets the node while its record and user data are intact, already marked vsDeleting.
// Its children have been freed by then, so the handler must not follow the child links.
void TBaseVirtualTree::DestroyNode(TVirtualNode* Node) {
  Node->States.Include(NodeS::vsDeleting);
  if (OnFreeNode) OnFreeNode(this, Node);
  // The two counters cover every node in the tree, so a node leaving it takes its share out. If
  // they drifted, the shortcuts in ContentsHeight and RestoreViewStates would give wrong results.
  if (Node->States.Contains(NodeS::vsExpanded)) --FExpandedCount;
  if (!Node->States.Contains(NodeS::vsVisible)) --FHiddenCount;
  DropNode(Node);
}

// Children go before their parent, because the parent's child list is needed to reach them.
void TBaseVirtualTree::FreeSubtree(TVirtualNode* Node) {
  for (TVirtualNode* child : Node->Children) FreeSubtree(child);
  DestroyNode(Node);
}

void TBaseVirtualTree::DeleteNode(TVirtualNode* Node) {
  if (!Node || Node == FRoot) return;
  // The edit is cancelled while its node is still linked in, also when the node edited is only a
  // descendant of the one deleted.
  if (FEditingNode && IsInSubtree(FEditingNode, Node)) CancelEditNode();
  ForgetNode(Node);
  TVirtualNode* parent = Node->Parent;
  const int row = static_cast<int>(Node->Index);
  FModel->BeginRemove(IndexOf(parent), row);
  if (Node->PrevSibling)
    Node->PrevSibling->NextSibling = Node->NextSibling;
  else
    parent->FirstChild = Node->NextSibling;
  if (Node->NextSibling)
    Node->NextSibling->PrevSibling = Node->PrevSibling;
  else
    parent->LastChild = Node->PrevSibling;
  parent->Children.erase(parent->Children.begin() + row);
  // The siblings behind the gap move up one row: deleting row 1 of 4 turns rows 2 and 3 into 1 and
  // 2.
  for (size_t i = static_cast<size_t>(row); i < parent->Children.size(); ++i)
    parent->Children[i]->Index = static_cast<uint32_t>(i);
  --parent->ChildCount;
  if (parent->ChildCount == 0 && parent != FRoot) parent->States.Exclude(NodeS::vsHasChildren);
  // Node's TotalCount includes its descendants, so the whole subtree leaves the ancestors' counts
  // in one step.
  for (TVirtualNode* p = parent; p; p = p->Parent) p->TotalCount -= Node->TotalCount;
  FModel->EndRemove();
  // Freed after the view has let go of the rows.
  FreeSubtree(Node);
}

void TBaseVirtualTree::Clear() {
  if (IsEditing()) CancelEditNode();
  // Every node is below the root, so this drops the hot node, the highlighted cell and the queued
  // edits that name a node.
  ForgetNode(FRoot);
  FModel->BeginReset();
  // The root still lists its old children while they are being freed, so an OnFreeNode handler
  // must not walk the tree here.
  for (TVirtualNode* child : FRoot->Children) FreeSubtree(child);
  FRoot->Children.clear();
  FRoot->FirstChild = FRoot->LastChild = nullptr;
  FRoot->ChildCount = 0;
  // The root counts itself, so an empty tree has a TotalCount of 1.
  FRoot->TotalCount = 1;
  FExpandedCount = FHiddenCount = 0;
  FModel->EndReset();
}

void* TBaseVirtualTree::GetNodeData(TVirtualNode* Node) const {
  // The root was made without a data block, and with a data size of 0 no node has one; nullptr
  // covers both cases.
  if (!Node || Node == FRoot || FNodeDataSize <= 0) return nullptr;
  return reinterpret_cast<char*>(Node) + kDataOffset;
}

// Top-level nodes are at level 0 and their children at level 1. A null node or the root gives -1.
int TBaseVirtualTree::GetNodeLevel(const TVirtualNode* Node) const {
  int level = -1;
  for (; Node && Node != FRoot; Node = Node->Parent) ++level;
  return level;
}

TVirtualNode* TBaseVirtualTree::GetFirst() const { return FRoot->FirstChild; }

// Gives tree order: first child, else next sibling, else the next sibling of the nearest ancestor
// that has one. Hidden and collapsed nodes are not skipped.
TVirtualNode* TBaseVirtualTree::GetNext(const TVirtualNode* Node) const {
  if (!Node) return nullptr;
  if (Node->FirstChild) return Node->FirstChild;
  for (; Node && Node != FRoot; Node = Node->Parent)
    if (Node->NextSibling) return Node->NextSibling;
  return nullptr;
}

TVirtualNode* TBaseVirtualTree::GetLast() const {
  TVirtualNode* n = FRoot->LastChild;
  while (n && n->LastChild) n = n->LastChild;
  return n;
}

// The exact reverse of GetNext: the deepest last descendant of the previous sibling, or the parent
// when there is none. The root is never returned.
TVirtualNode* TBaseVirtualTree::GetPrevious(const TVirtualNode* Node) const {
  if (!Node) return nullptr;
  if (TVirtualNode* p = Node->PrevSibling) {
    while (p->LastChild) p = p->LastChild;
    return p;
  }
  return Node->Parent == FRoot ? nullptr : Node->Parent;
}

TVirtualNode* TBaseVirtualTree::GetFirstVisible() const { return FirstVisibleSibling(FRoot->FirstChild); }

TVirtualNode* TBaseVirtualTree::GetNextVisible(const TVirtualNode* Node) const {
  if (!Node) return nullptr;
  // Children count only under an expanded node. If all of them are hidden the search goes on
  // behind the node, as for a collapsed one.
  if (Node->States.Contains(NodeS::vsExpanded))
    if (TVirtualNode* c = FirstVisibleSibling(Node->FirstChild)) return c;
  for (; Node && Node != FRoot; Node = Node->Parent)
    if (TVirtualNode* s = FirstVisibleSibling(Node->NextSibling)) return s;
  return nullptr;
}

// Follows the last visible child down as long as nodes are expanded, and stops at an expanded node
// whose children are all hidden.
TVirtualNode* TBaseVirtualTree::GetLastVisible() const {
  TVirtualNode* n = LastVisibleSibling(FRoot->LastChild);
  while (n && n->States.Contains(NodeS::vsExpanded)) {
    TVirtualNode* c = LastVisibleSibling(n->LastChild);
    if (!c) break;
    n = c;
  }
  return n;
}

bool TBaseVirtualTree::Expanded(const TVirtualNode* Node) const {
  return Node && Node->States.Contains(NodeS::vsExpanded);
}

void TBaseVirtualTree::SetExpanded(TVirtualNode* Node, bool Value) {
  if (!Node || Node == FRoot) return;
  // The state is set before the view is told. The view's signal then leads to SetNodeState again,
  // which finds nothing to change and so does not count the node twice.
  SetNodeState(Node, NodeS::vsExpanded, Value);
  QTreeView::setExpanded(IndexOf(Node), Value);
}

bool TBaseVirtualTree::IsVisible(const TVirtualNode* Node) const {
  return Node && Node->States.Contains(NodeS::vsVisible);
}

void TBaseVirtualTree::SetIsVisible(TVirtualNode* Node, bool Value) {
  if (!Node || Node == FRoot) return;
  SetNodeState(Node, NodeS::vsVisible, Value);
  // Qt hides a row by its number and parent, so Index must be up to date here.
  setRowHidden(static_cast<int>(Node->Index), IndexOf(Node->Parent), !Value);
}

bool TBaseVirtualTree::IsDisabled(const TVirtualNode* Node) const {
  return Node && Node->States.Contains(NodeS::vsDisabled);
}

// The state changes the text colour. Focus and selection still work on the row, because the model
// reports every row as enabled.
void TBaseVirtualTree::SetIsDisabled(TVirtualNode* Node, bool Value) {
  if (!Node || Node == FRoot) return;
  SetNodeState(Node, NodeS::vsDisabled, Value);
  viewport()->update();
}

void TBaseVirtualTree::SetNodeState(TVirtualNode* Node, TVirtualNodeState State, bool Value) {
  // A state that is already right returns at once. This keeps the counters exact, since several
  // paths report the same change, such as SetExpanded and the view's signal.
  if (!Node || Node->States.Contains(State) == Value) return;
  if (Value)
    Node->States.Include(State);
  else
    Node->States.Exclude(State);
  if (State == NodeS::vsExpanded) FExpandedCount += Value ? 1 : -1;
  if (State == NodeS::vsVisible) FHiddenCount += Value ? -1 : 1;
}

// Counts nodes by their own flag: 10 nodes with 2 hidden give 8. Nodes under a collapsed or hidden
// parent are still counted, so this is not the number of rows on screen.
int TBaseVirtualTree::VisibleCount() const { return NodeCount() - FHiddenCount; }

void TBaseVirtualTree::BeginUpdate() {
  // Calls may nest; only the outermost pair freezes and releases the painting.
  if (FUpdateCount++ == 0) {
    FStates.Include(TVirtualTreeState::tsUpdating);
    setUpdatesEnabled(false);
  }
}

void TBaseVirtualTree::EndUpdate() {
  // After two BeginUpdate calls the first EndUpdate only counts down. One call too many is
  // ignored, so the count cannot go below 0.
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  FStates.Exclude(TVirtualTreeState::tsUpdating);
  setUpdatesEnabled(true);
  UpdateCache();
}

// After a model reset the view has forgotten which rows are expanded or hidden.
void TBaseVirtualTree::RestoreViewStates() {
  // With nothing expanded and nothing hidden the view's fresh state is already right, and the walk
  // over all nodes is saved.
  if (FExpandedCount == 0 && FHiddenCount == 0) return;
  for (TVirtualNode* n = GetFirst(); n; n = GetNext(n)) {
    if (!n->States.Contains(NodeS::vsVisible)) setRowHidden(static_cast<int>(n->Index), IndexOf(n->Parent), true);
    if (n->States.Contains(NodeS::vsExpanded)) QTreeView::setExpanded(IndexOf(n), true);
  }
}

void TBaseVirtualTree::ColumnsChanged() {
  // With columns the focus is always in one of them (the main column at first).
  if (FHeader.Count() == 0)
    FFocusedColumn = NoColumn;
  else if (FFocusedColumn < 0 || FFocusedColumn >= FHeader.Count())
    FFocusedColumn = 0;
  // The number of columns has changed, so the view must read the model afresh. The nodes are
  // untouched; widths, hidden columns and node states are put back afterwards, once the header has
  // its new sections.
  FModel->BeginReset();
  FModel->EndReset();
  ApplyColumns();
  RestoreViewStates();
}

void TBaseVirtualTree::ApplyColumns() {
  QHeaderView* h = header();
  for (int i = 0; i < FHeader.Count(); ++i) {
    const TVirtualTreeColumn* c = FHeader.Column(i);
    h->resizeSection(i, c->Width());
    h->setSectionHidden(i, !c->Options().Contains(TVTColumnOption::coVisible));
  }
  // Applies the unchanged options again so that header visibility and the sort glyph fit the new
  // columns.
  FHeader.SetOptions(FHeader.Options());
  PlacePanel();
}

void TBaseVirtualTree::ApplyPaintOptions() {
  const TVTPaintOptions paint = FOptions.PaintOptions();
  // Only this option is passed on to the view. The others are read by the painting code each time
  // a cell is drawn.
  setRootIsDecorated(paint.Contains(TVTPaintOption::toShowRoot));
  viewport()->update();
}

void TBaseVirtualTree::ApplySelectionOptions() {
  setSelectionMode(FOptions.SelectionOptions().Contains(TVTSelectionOption::toMultiSelect)
                       ? QAbstractItemView::ExtendedSelection
                       : QAbstractItemView::SingleSelection);
  viewport()->update();
}

QColor TBaseVirtualTree::Color() const { return palette().color(QPalette::Active, QPalette::Base); }

void TBaseVirtualTree::SetColor(const QColor& Value) {
  QPalette p = palette();
  p.setColor(QPalette::Base, Value);
  setPalette(p);
  viewport()->update();
}

void TBaseVirtualTree::SetDefaultNodeHeight(int Value) {
  // NodeHeight is a 16-bit field, so 65535 is the upper bound; 0 or less becomes 1.
  FDefaultNodeHeight = std::clamp(Value, 1, 65535);
  doItemsLayout();
}

void TBaseVirtualTree::SetMargin(int Value) {
  FMargin = Value;
  viewport()->update();
}

void TBaseVirtualTree::SetTextMargin(int Value) {
  FTextMargin = Value;
  viewport()->update();
}

// --- focus and selection ---

TVirtualNode* TBaseVirtualTree::FocusedNode() const { return NodeFromIndex(currentIndex()); }

void TBaseVirtualTree::SetFocusedNode(TVirtualNode* Node) {
  if (!Node || Node == FRoot) {
    // NoUpdate moves the focus without touching the selection, so clearing the focus leaves
    // selected rows selected.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return;
  }
  const QModelIndex index = IndexOf(Node, ViewColumn(FFocusedColumn));
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  // This may do nothing: scrollTo is overridden here and holds still when the tree must not
  // scroll.
  scrollTo(index);
}

void TBaseVirtualTree::SetFocusedColumn(int Column) {
  // NoColumn is accepted, while other values outside the header leave the focus where it is.
  if (Column < NoColumn || Column >= FHeader.Count()) return;
  const int old = FFocusedColumn;
  FFocusedColumn = Column;
  if (TVirtualNode* node = FocusedNode())
    selectionModel()->setCurrentIndex(IndexOf(node, ViewColumn(Column)), QItemSelectionModel::NoUpdate);
  else if (old != Column && OnFocusChanged)
    OnFocusChanged(this, nullptr, Column);
  viewport()->update();
}

bool TBaseVirtualTree::Selected(const TVirtualNode* Node) const {
  return Node && Node->States.Contains(NodeS::vsSelected);
}

// Only the selection model is changed here. The vsSelected state follows in selectionChanged, so
// both agree however a selection comes about.
void TBaseVirtualTree::SetSelected(TVirtualNode* Node, bool Value) {
  if (!Node || Node == FRoot || Selected(Node) == Value) return;
  QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Rows;
  if (!Value)
    flags |= QItemSelectionModel::Deselect;
  else if (FOptions.SelectionOptions().Contains(TVTSelectionOption::toMultiSelect))
    flags |= QItemSelectionModel::Select;
  else
    flags |= QItemSelectionModel::ClearAndSelect;  // single selection keeps one row
  selectionModel()->select(IndexOf(Node), flags);
}

void TBaseVirtualTree::ClearSelection() { selectionModel()->clearSelection(); }

int TBaseVirtualTree::SelectedCount() const { return static_cast<int>(selectionModel()->selectedRows().size()); }

// Goes through the whole tree, so the nodes come out in tree order and not in the order they were
// selected.
std::vector<TVirtualNode*> TBaseVirtualTree::GetSortedSelection() const {
  std::vector<TVirtualNode*> nodes;
  for (TVirtualNode* n = GetFirst(); n; n = GetNext(n))
    if (n->States.Contains(NodeS::vsSelected)) nodes.push_back(n);
  return nodes;
}

void TBaseVirtualTree::UnselectAllNodes() {
  for (TVirtualNode* n = GetFirst(); n; n = GetNext(n))
    if (n->States.Contains(NodeS::vsSelected)) SetSelected(n, false);
}

void TBaseVirtualTree::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) {
  QTreeView::currentChanged(Current, Previous);
  // While the tree is taking the keyboard focus, the view's own choice of a current row is ignored
  // here and undone in focusInEvent.
  if (FKeepFocusedNode) return;
  const int oldColumn = FFocusedColumn;
  // Losing the current row keeps the focused column, so the next focused node is entered in the
  // same column.
  if (Current.isValid()) FFocusedColumn = ColumnFromView(Current.column());
  TVirtualNode* node = NodeFromIndex(Current);
  // Moving the focus off the edited cell ends its in-cell edit first.
  if (FExEditors && !FEditLink && FStates.Contains(TVirtualTreeState::tsEditing) &&
      (node != FEditingNode || FFocusedColumn != FEditingColumn))
    FExEditors->EndEditNode();
  if ((node != NodeFromIndex(Previous) || FFocusedColumn != oldColumn) && OnFocusChanged)
    OnFocusChanged(this, node, FFocusedColumn);
  viewport()->update();
}

void TBaseVirtualTree::selectionChanged(const QItemSelection& SelectedItems, const QItemSelection& Deselected) {
  QTreeView::selectionChanged(SelectedItems, Deselected);
  // Qt reports ranges of cells. Each row is looked up once through column 0, so a range over
  // several columns marks its node a single time.
  const auto mark = [this](const QItemSelection& selection, bool value) {
    for (const QItemSelectionRange& range : selection)
      for (int row = range.top(); row <= range.bottom(); ++row)
        if (TVirtualNode* n = NodeFromIndex(FModel->index(row, 0, range.parent()))) SetNodeState(n, NodeS::vsSelected, value);
  };
  // Deselected rows come first, so a row that appears in both sets ends up marked.
  mark(Deselected, false);
  mark(SelectedItems, true);
  // A deselected row that stays selected in another column range keeps its mark. Only the
  // deselected rows can be such rows: asking the whole selection for its rows would cost a
  // pass over every selected row at each change.
  for (const QItemSelectionRange& range : Deselected)
    for (int row = range.top(); row <= range.bottom(); ++row)
      if (selectionModel()->isRowSelected(row, range.parent()))
        if (TVirtualNode* n = NodeFromIndex(FModel->index(row, 0, range.parent()))) SetNodeState(n, NodeS::vsSelected, true);
}

// --- sorting ---

int TBaseVirtualTree::DoCompare(TVirtualNode* Node1, TVirtualNode* Node2, int Column) {
  // Without a handler all nodes compare as equal, and the stable sort then leaves their order
  // alone.
  int result = 0;
  if (OnCompareNodes) OnCompareNodes(this, Node1, Node2, Column, result);
  return result;
}

void TBaseVirtualTree::SortSiblings(std::vector<TVirtualNode*>& Nodes, int Column, TSortDirection Direction) {
  const bool ascending = Direction == TSortDirection::sdAscending;
  std::stable_sort(Nodes.begin(), Nodes.end(), [&](TVirtualNode* a, TVirtualNode* b) {
    const int c = DoCompare(a, b, Column);
    // Descending order turns the test round instead of reversing the result, so equal nodes keep
    // their order in both directions. OnCompareNodes must give consistent answers, as
    // std::stable_sort requires.
    return ascending ? c < 0 : c > 0;
  });
}

// Order must hold exactly the children of Parent. Links and Index are rebuilt from it, and the
// nodes themselves stay where they are in memory.
void TBaseVirtualTree::ReorderChildren(TVirtualNode* Parent, std::vector<TVirtualNode*> Order) {
  TVirtualNode* previous = nullptr;
  for (size_t i = 0; i < Order.size(); ++i) {
    TVirtualNode* n = Order[i];
    n->Index = static_cast<uint32_t>(i);
    n->PrevSibling = previous;
    if (previous) previous->NextSibling = n;
    previous = n;
  }
  // The new last node may have had a sibling behind it before; a link left over would send GetNext
  // round in a circle.
  if (previous) previous->NextSibling = nullptr;
  Parent->FirstChild = Order.empty() ? nullptr : Order.front();
  Parent->LastChild = previous;
  Parent->Children = std::move(Order);
}

void TBaseVirtualTree::SortChildrenOf(TVirtualNode* Parent, int Column, TSortDirection Direction) {
  if (Parent->Children.size() > 1) {
    // A copy is sorted, so a compare handler that looks at siblings sees the old, complete order
    // until the sort is done.
    std::vector<TVirtualNode*> order = Parent->Children;
    SortSiblings(order, Column, Direction);
    ReorderChildren(Parent, std::move(order));
  }
  // Each level is sorted among its own siblings, down through collapsed nodes too, so a branch is
  // in order before it is first opened.
  for (TVirtualNode* child : Parent->Children)
    if (!child->Children.empty()) SortChildrenOf(child, Column, Direction);
}

void TBaseVirtualTree::SortTree(int Column, TSortDirection Direction) {
  if (FRoot->Children.empty()) return;
  // An open editor sits over a cell that is about to move, so the edit is dropped without saving.
  if (IsEditing()) CancelEditNode();
  BeforeSort(Column);
  FModel->BeginLayout();
  // Collected after the layout announcement, at which the view may set up the persistent indexes
  // it needs, and before any node moves.
  const QModelIndexList before = FModel->Persistent();
  SortChildrenOf(FRoot, Column, Direction);
  QModelIndexList after;
  after.reserve(before.size());
  // The node pointer inside an old index is still right and only the row is out of date. A node
  // that went from row 0 to row 2 gets an index with row 2 and the same column.
  for (const QModelIndex& i : before) {
    TVirtualNode* n = NodeFromIndex(i);
    after.push_back(n ? FModel->Make(static_cast<int>(n->Index), i.column(), n) : QModelIndex());
  }
  FModel->EndLayout(before, after);
}

void TBaseVirtualTree::HeaderSectionClicked(int LogicalIndex) {
  const TVirtualTreeColumn* c = FHeader.Column(LogicalIndex);
  if (!c || !c->Options().Contains(TVTColumnOption::coAllowClick)) return;
  // The header's signal names only the section, so the position is read from the mouse pointer.
  const QPoint at = header()->mapFromGlobal(QCursor::pos());
  DoHeaderClick({LogicalIndex, Qt::LeftButton, QGuiApplication::keyboardModifiers(), at.x(), at.y()});
}

void TBaseVirtualTree::DoHeaderClick(const TVTHeaderHitInfo& HitInfo) {
  // A click simulated by AutoSortColumn sorts without telling the program that the user clicked.
  if (!FStates.Contains(TVirtualTreeState::tsAutoSorting) && OnHeaderClick) OnHeaderClick(this, HitInfo);
  const TVirtualTreeColumn* c = FHeader.Column(HitInfo.Column);
  if (HitInfo.Button == Qt::LeftButton && c && c->Options().Contains(TVTColumnOption::coAutoSortingAllowed)) {
    // One direction is shared by all columns, so with toAutoSortDirection it also flips when a
    // different column is clicked.
    TSortDirection direction = FHeader.FSortDirection;
    if (FOptions.AutoOptions().Contains(TVTAutoOption::toAutoSortDirection))
      direction = direction == TSortDirection::sdAscending ? TSortDirection::sdDescending : TSortDirection::sdAscending;
    // The fields are set directly, since the setters could each sort the tree under toAutoSort and
    // the work would be done more than once.
    FHeader.FSortColumn = HitInfo.Column;
    FHeader.FSortDirection = direction;
    FHeader.SetOptions(FHeader.Options());
    SortTree(HitInfo.Column, direction);
  }
  // Cleared even if the column does not allow sorting, so the mark covers one simulated click
  // only.
  FStates.Exclude(TVirtualTreeState::tsAutoSorting);
}

void TBaseVirtualTree::AutoSortColumn(int Column, TSortDirection SortDir) {
  FStates.Include(TVirtualTreeState::tsAutoSorting);
  // The header click flips the direction when toAutoSortDirection is set; without it the
  // click keeps the direction, so it is set to SortDir itself.
  TSortDirection before = SortDir;
  // Asked for ascending, it stores descending, and the click turns that into ascending.
  if (FOptions.AutoOptions().Contains(TVTAutoOption::toAutoSortDirection))
    before = SortDir == TSortDirection::sdAscending ? TSortDirection::sdDescending : TSortDirection::sdAscending;
  FHeader.FSortDirection = before;
  SetFocusedColumn(Column);
  DoHeaderClick({Column, Qt::LeftButton, Qt::NoModifier, 2, 2});
}

// --- editing ---

bool TBaseVirtualTree::FirstNodeFits() const {
  // An empty tree has no first row and gives false. CanEdit and DoNotScrollIntoView both rest on
  // this, so a tree too low for its first row neither edits nor scrolls to a row.
  const TVirtualNode* first = GetFirstVisible();
  return first && first->NodeHeight < WorkingAreaHeight();
}

bool TBaseVirtualTree::CanEdit(TVirtualNode* Node, int Column) {
  const TVTMiscOptions misc = FOptions.MiscOptions();
  if (!Node || Node == FRoot || !misc.Contains(TVTMiscOption::toEditable) || misc.Contains(TVTMiscOption::toReadOnly))
    return false;
  if (!isEnabled()) return false;
  // With columns the cell must name one of them; without columns only NoColumn is valid.
  if (FHeader.Count() > 0 ? (Column < 0 || Column >= FHeader.Count()) : Column != NoColumn) return false;
  if (!FirstNodeFits()) return false;
  bool allowed = true;
  // The handler is asked last and can refuse. The searches for editable columns come through here
  // too, so a call does not mean that an edit will follow, and the handler should have no side
  // effects.
  if (OnEditing) OnEditing(this, Node, Column, allowed);
  return allowed;
}

std::shared_ptr<IVTEditLink> TBaseVirtualTree::DoCreateEditor(TVirtualNode* Node, int Column) {
  std::shared_ptr<IVTEditLink> link;
  if (OnCreateEditor) OnCreateEditor(this, Node, Column, link);
  return link;
}

bool TBaseVirtualTree::EditNode(TVirtualNode* Node, int Column) {
  // The built-in editors take over only when no link edit is open. An open link must first be
  // ended by the steps below.
  if (FOptions.MiscOptions().Contains(TVTMiscOption::toUseInternalObjects) && !FEditLink)
    return FExEditors->EditNode(Node, Column);
  // If the open editor refuses to end, for example over a bad value, it stays and the new edit
  // does not start.
  if (FEditLink && !EndEditNode()) return false;
  if (!CanEdit(Node, Column)) return false;
  std::shared_ptr<IVTEditLink> link = DoCreateEditor(Node, Column);
  if (!link) return false;
  // Node and column are recorded before PrepareEdit, so the link can already ask the tree what is
  // being edited. A refusal takes them back.
  FEditingNode = Node;
  FEditingColumn = Column;
  if (!link->PrepareEdit(this, Node, Column)) {
    FEditingNode = nullptr;
    FEditingColumn = NoColumn;
    return false;
  }
  // The edit counts as running before the editor is placed and started. If BeginEdit refuses,
  // link, node, column and state are all undone together.
  FEditLink = link;
  FStates.Include(TVirtualTreeState::tsEditing);
  link->SetBounds(GetDisplayRect(Node, Column));
  if (!link->BeginEdit()) {
    FEditLink.reset();
    FEditingNode = nullptr;
    FEditingColumn = NoColumn;
    FStates.Exclude(TVirtualTreeState::tsEditing);
    return false;
  }
  return true;
}

bool TBaseVirtualTree::EndEditNode() {
  // Without a link the edit, if there is one, belongs to the built-in editors.
  if (!FEditLink && FExEditors) return FExEditors->EndEditNode();
  if (!FEditLink) return false;
  // The local pointer keeps the link alive while the tree lets go of it.
  std::shared_ptr<IVTEditLink> link = FEditLink;
  if (!link->EndEdit()) return false;
  // Saved for OnEdited, which runs after all edit fields are cleared, so its handler finds the
  // tree idle and can start the next edit.
  TVirtualNode* node = FEditingNode;
  FEditLink.reset();
  FEditingNode = nullptr;
  FEditingColumn = NoColumn;
  FStates.Exclude(TVirtualTreeState::tsEditing);
  viewport()->update();
  if (OnEdited) OnEdited(this, node);
  return true;
}

bool TBaseVirtualTree::CancelEditNode() {
  if (!FEditLink && FExEditors) return FExEditors->CancelEditNode();
  if (!FEditLink) return false;
  // The fields are cleared before the link is told, so code that runs during CancelEdit finds no
  // open link in the tree. The local pointer keeps the link alive until it has finished.
  std::shared_ptr<IVTEditLink> link = FEditLink;
  FEditLink.reset();
  FEditingNode = nullptr;
  FEditingColumn = NoColumn;
  FStates.Exclude(TVirtualTreeState::tsEditing);
  link->CancelEdit();
  viewport()->update();
  return true;
}

// The request names its node; a request whose node is deleted before it runs is dropped.
void TBaseVirtualTree::EditNodePost(TEditNodePostType EditNodePostType, TVirtualNode* Node, int Column) {
  FEditRequests.push_back({EditNodePostType, Node, Column});
  // Each request brings one queued call, and each call takes the oldest entry. If A and B are
  // posted and A's node is deleted, the first call runs B and the second finds the list empty.
  QMetaObject::invokeMethod(this, [this] { RunEditRequest(); }, Qt::QueuedConnection);
}

void TBaseVirtualTree::RunEditRequest() {
  if (FEditRequests.empty()) return;
  // Copied and removed before it runs, because starting an edit can post further requests or
  // delete nodes and so change the list.
  const TEditRequest request = FEditRequests.front();
  FEditRequests.erase(FEditRequests.begin());
  switch (request.Type) {
    case TEditNodePostType::edntEdit:
      // The mark set by a right click is used up here. Without toCanEditOnRightClick the request
      // ends at this point.
      if (FStates.Contains(TVirtualTreeState::tsRightClicking)) {
        FStates.Exclude(TVirtualTreeState::tsRightClicking);
        if (!FOptions.SelectionOptions().Contains(TVTSelectionOption::toCanEditOnRightClick)) return;
      }
      if (!request.Node) break;
      // The button state is on only while EditNode runs, so an editor can tell that a left click
      // opened it.
      if (request.ByLeftButton) FStates.Include(TVirtualTreeState::tsLeftButtonDown);
      EditNode(request.Node, request.Column);
      FStates.Exclude(TVirtualTreeState::tsLeftButtonDown);
      break;
    case TEditNodePostType::edntCancelEdit: CancelEditNode(); break;
    case TEditNodePostType::edntEndEdit: EndEditNode(); break;
  }
}

// --- drawable area and the caption panel ---

int TBaseVirtualTree::ScrollingAreaHeight() const {
  const int inner = viewport()->height();
  // The panel covers the lower part of the viewport: of 300 pixels with a 24-pixel panel, 276 are
  // left for rows.
  return FScrollingPanel && FScrollingPanel->FVisible ? inner - FScrollingPanel->FHeight : inner;
}

int TBaseVirtualTree::WorkingAreaHeight() const {
  int height = ScrollingAreaHeight();
  if (FHeader.Options().Contains(TVTHeaderOption::hoVisible)) height -= FHeader.Height();
  return height;
}

// The tree's own flag decides only when the first visible row fits; otherwise, and in an empty
// tree, scrolling to a row is off.
bool TBaseVirtualTree::DoNotScrollIntoView() const { return FirstNodeFits() ? FDoNotScrollIntoView : true; }

// The height of the rows shown (every row is DefaultNodeHeight high).
int TBaseVirtualTree::ContentsHeight() const {
  int rows = 0;
  // With nothing expanded or hidden the rows shown are just the top-level nodes, so no walk is
  // needed. This runs at each layout and range change, where a full walk is costly in a large
  // tree.
  if (FExpandedCount == 0 && FHiddenCount == 0) {
    rows = static_cast<int>(FRoot->Children.size());
  } else {
    for (const TVirtualNode* n = GetFirstVisible(); n; n = GetNextVisible(n)) ++rows;
  }
  return rows * FDefaultNodeHeight;
}

// While the caption panel shows, the vertical range grows by its height, so the last rows
// can always be scrolled above it.
void TBaseVirtualTree::ExtendScrollRange() {
  // setRange reports its change through the signal that leads back here; the flag stops that
  // second entry.
  if (FExtendingRange || !FScrollingPanel || !FScrollingPanel->FVisible) return;
  QScrollBar* bar = verticalScrollBar();
  const int area = ScrollingAreaHeight();
  // For 20 rows of 23 pixels and an area of 276, the range ends at 460 - 276 = 184. A full
  // 300-pixel viewport would give 160, and the difference is the panel's 24 pixels.
  const int want = std::max(0, ContentsHeight() - area);
  if (bar->minimum() == 0 && bar->maximum() == want) return;
  FExtendingRange = true;
  bar->setRange(0, want);
  bar->setPageStep(std::max(area, 1));
  FExtendingRange = false;
}

void TBaseVirtualTree::updateGeometries() {
  QTreeView::updateGeometries();
  // The base class has just set the range without the panel. It is corrected before the panel is
  // placed, as a changed range can scroll the rows.
  ExtendScrollRange();
  PlacePanel();
}

void TBaseVirtualTree::resizeEvent(QResizeEvent* Event) {
  QTreeView::resizeEvent(Event);
  PlacePanel();
}

void TBaseVirtualTree::PlacePanel() {
  if (!FScrollingPanel) return;
  TScrollingPanel* sp = FScrollingPanel.get();
  const int innerWidth = viewport()->width();
  const int innerHeight = viewport()->height();
  // The panel is as wide as the visible columns together, or as the viewport when there are none.
  int width = FHeader.Count() > 0 ? FHeader.VisibleColumnsWidth() : 0;
  if (width < 1) width = innerWidth;
  if (!sp->FVisible) {
    FPanelRect = QRect(0, 0, width, 0);
  } else {
    const int height = sp->FHeight;
    int top = 0;
    // Tests whether a row lies 2 pixels below the panel's highest possible top edge. For a
    // 300-pixel viewport and a 24-pixel panel that is y = 278. With a row there the panel sits at
    // the bottom, at 276; otherwise it follows the last visible row, and without rows it stays at
    // the top.
    if (indexAt(QPoint(10, innerHeight - height + 2)).isValid()) {
      top = innerHeight - height;  // rows reach the panel zone
    } else if (const TVirtualNode* last = GetLastVisible()) {
      top = visualRect(IndexOf(last)).bottom() + 1;  // room below the rows
    }
    // A narrow first column can let the hit test miss a row that reaches the zone.
    top = std::clamp(top, 0, std::max(innerHeight - height, 0));
    FPanelRect = QRect(0, top, width, height);
  }
  sp->FPanel->setGeometry(FPanelRect);
  // Other children of the viewport, such as an open editor, could otherwise lie over the panel.
  sp->FPanel->raise();
  sp->LayoutCaption();
  sp->FPanel->update();
}

void TBaseVirtualTree::UpdateScrollingPanel(bool Reposition, bool Hide) {
  if (!FScrollingPanel || FScrollingPanel->FLabel->isHidden()) return;
  if (Hide) {
    // Hiding this way only flattens the panel. FVisible stays set, so the next PlacePanel gives it
    // its height again.
    FPanelRect.setHeight(0);
    FScrollingPanel->FPanel->setGeometry(FPanelRect);
  } else if (FScrollingPanel->FVisible && Reposition) {
    PlacePanel();
  }
  FScrollingPanel->FPanel->update();
}

void TBaseVirtualTree::UpdateCache() {
  // Nothing is done while updates are held back; the last EndUpdate calls this once the count is
  // 0.
  if (FUpdateCount > 0) return;
  updateGeometries();
  viewport()->update();
}

void TBaseVirtualTree::scrollContentsBy(int dx, int dy) {
  QTreeView::scrollContentsBy(dx, dy);
  // Scrolling the viewport carries its child widgets along with the rows, so the panel has to be
  // put back. Its place may also differ now that other rows are in view.
  PlacePanel();
  // A scroll ends the in-cell edit; the keyboard stays with the tree.
  if (FExEditors && FExEditors->Editing()) {
    FExEditors->EndEditNode();
    if (!hasFocus()) setFocus();
  }
  if (OnScroll) OnScroll(this, dx, dy);
  // DoScrollEx is called only when a scroll ends at either end of its range. A vertical movement
  // is looked at first, so one that goes both ways reports top or bottom.
  TThumbPos position = TThumbPos::tposNone;
  if (dy != 0) {
    const QScrollBar* bar = verticalScrollBar();
    if (bar->value() == bar->minimum())
      position = TThumbPos::tposTop;
    else if (bar->value() == bar->maximum())
      position = TThumbPos::tposBottom;
  } else if (dx != 0) {
    const QScrollBar* bar = horizontalScrollBar();
    if (bar->value() == bar->minimum())
      position = TThumbPos::tposLeft;
    else if (bar->value() == bar->maximum())
      position = TThumbPos::tposRight;
  }
  if (position != TThumbPos::tposNone) DoScrollEx(position);
}

void TBaseVirtualTree::DoScrollEx(TThumbPos tpCurrent) {
  if (OnScrollEx) OnScrollEx(this, tpCurrent);
}

void TBaseVirtualTree::scrollTo(const QModelIndex& Index, ScrollHint Hint) {
  // This override also catches the view's own calls, such as those made when the current row
  // changes.
  if (DoNotScrollIntoView()) return;
  QTreeView::scrollTo(Index, Hint);
  if (!Index.isValid() || !FScrollingPanel || !FScrollingPanel->FVisible) return;
  // Keep the row above the caption panel.
  const QRect r = visualRect(Index);
  // A row ending at pixel 290 with 276 pixels free overlaps the panel by 291 - 276 = 15 and is
  // scrolled up that far. The movement is limited to the row's top, so a tall row keeps its upper
  // edge in view.
  const int overlap = r.bottom() + 1 - ScrollingAreaHeight();
  if (overlap > 0 && r.top() > 0) verticalScrollBar()->setValue(verticalScrollBar()->value() + std::min(overlap, r.top()));
}

// Offsets are the content's position: 0 or negative.
bool TBaseVirtualTree::SetOffsetXEx(int Offset, const QRect&, const QRect&) {
  QScrollBar* bar = horizontalScrollBar();
  // With a scroll bar maximum of 120, an offset of -200 becomes -120 and one of 5 becomes 0. The
  // result tells whether anything moved.
  const int x = std::clamp(Offset, -bar->maximum(), 0);
  if (-x == bar->value()) return false;
  bar->setValue(-x);
  return true;
}

// --- editable columns ---

int TBaseVirtualTree::GetFirstEditableColumn(TVirtualNode* Node) {
  if (!Node) return InvalidColumn;
  // Columns are tried as they stand on screen, without the hidden ones, so this is the leftmost
  // editable cell and not the lowest column index.
  for (int c : FHeader.ColumnsInPositionOrder(true))
    if (CanEdit(Node, c)) return c;
  return InvalidColumn;
}

int TBaseVirtualTree::GetLastEditableColumn(TVirtualNode* Node) {
  if (!Node) return InvalidColumn;
  const std::vector<int> order = FHeader.ColumnsInPositionOrder(true);
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (CanEdit(Node, *it)) return *it;
  return InvalidColumn;
}

int TBaseVirtualTree::GetNextEditableColumn(TVirtualNode* Node, int Column) {
  // Column must exist, and with fewer than two columns there is no other one to go to.
  if (!Node || FHeader.Count() < 2 || !FHeader.Column(Column)) return InvalidColumn;
  // The comparison is by screen position, since moved columns make the index useless for telling
  // which one comes next. With the order 2, 0, 1 on screen, column 0 follows column 2.
  const int position = FHeader.Column(Column)->Position();
  for (int c : FHeader.ColumnsInPositionOrder(true))
    if (FHeader.Column(c)->Position() > position && CanEdit(Node, c)) return c;
  return InvalidColumn;
}

int TBaseVirtualTree::GetPreviousEditableColumn(TVirtualNode* Node, int Column) {
  if (!Node || FHeader.Count() < 2 || !FHeader.Column(Column)) return InvalidColumn;
  const int position = FHeader.Column(Column)->Position();
  const std::vector<int> order = FHeader.ColumnsInPositionOrder(true);
  // Runs from right to left, so the first hit is the nearest editable column before the current
  // one.
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (FHeader.Column(*it)->Position() < position && CanEdit(Node, *it)) return *it;
  return InvalidColumn;
}

int TBaseVirtualTree::GetEditableColumnCount(TVirtualNode* Node) {
  if (!Node) return 0;
  int count = 0;
  // Each visible column is put to CanEdit, so OnEditing is called once for each column that passes
  // the earlier checks there.
  for (int c = 0; c < FHeader.Count(); ++c)
    if (FHeader.Column(c)->Options().Contains(TVTColumnOption::coVisible) && CanEdit(Node, c)) ++count;
  return count;
}

// --- node queries ---

bool TBaseVirtualTree::SetFocusedRootNodeByRef(TVirtualNode* RefNode) {
  if (!RefNode) return false;
  TVirtualNode* match = nullptr;
  TVirtualNode* n = GetFirst();
  for (int i = 0; i < RootNodeCount() && n; ++i, n = GetNext(n))
    if (n->Index == RefNode->Index) match = n;
  if (!match) return false;
  SetFocusedNode(match);
  selectionModel()->select(IndexOf(match), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  return true;
}

int TBaseVirtualTree::GetNodeCountAtLevel(int LevelValue) const {
  if (LevelValue < 0) return 0;
  int count = 0;
  for (const TVirtualNode* n = GetFirst(); n; n = GetNext(n))
    if (GetNodeLevel(n) == LevelValue) ++count;
  return count;
}

bool TBaseVirtualTree::GetIsNodeLevelAllCollapsed(int LevelValue) const {
  // The loop stops before the last visible node, which shows no children below it. An empty tree
  // counts as all collapsed.
  const TVirtualNode* last = GetLastVisible();
  for (const TVirtualNode* n = GetFirstVisible(); n && n != last; n = GetNextVisible(n))
    if (n->States.Contains(NodeS::vsExpanded) && GetNodeLevel(n) == LevelValue) return false;
  return true;
}

std::vector<TVirtualNode*> TBaseVirtualTree::GetNodes(bool ExcludeChildren) const {
  std::vector<TVirtualNode*> nodes;
  // Nothing is listed when every top-level node is hidden. In the other cases hidden nodes are
  // part of the result.
  if (!GetFirstVisible()) return nodes;
  nodes.reserve(static_cast<size_t>(NodeCount()));
  if (ExcludeChildren) {
    for (TVirtualNode* n = FRoot->FirstChild; n; n = n->NextSibling) nodes.push_back(n);
  } else {
    for (TVirtualNode* n = GetFirst(); n; n = GetNext(n)) nodes.push_back(n);
  }
  return nodes;
}

std::vector<TVirtualNode*> TBaseVirtualTree::GetVisibleNodes(bool ExcludeChildren) const {
  std::vector<TVirtualNode*> nodes;
  if (VisibleCount() == 0) return nodes;
  nodes.reserve(static_cast<size_t>(VisibleCount()));
  TVirtualNode* n = GetFirst();
  while (n) {
    // Only the node's own flag is tested: the walk goes on into the children of a hidden or
    // collapsed node, and those with the flag set are listed.
    if (!n->States.Contains(NodeS::vsVisible)) {
      n = GetNext(n);
      continue;
    }
    nodes.push_back(n);
    if (!ExcludeChildren) {
      n = GetNext(n);
      continue;
    }
    // Skip the subtree: the next sibling, else that of the nearest ancestor that has one.
    TVirtualNode* up = n;
    n = nullptr;
    for (; up && up != FRoot; up = up->Parent)
      if (up->NextSibling) {
        n = up->NextSibling;
        break;
      }
  }
  return nodes;
}

std::vector<TVirtualNode*> TBaseVirtualTree::GetSelectedNodes(bool) const { return GetSortedSelection(); }
std::vector<TVirtualNode*> TBaseVirtualTree::GetVisibleSelectedNodes(bool) const { return GetSortedSelection(); }

bool TBaseVirtualTree::IsLastNodeReached(const TVirtualNode* Node) const { return Node && Node == GetLast(); }

int TBaseVirtualTree::NodeHighestLevel() const {
  // An empty tree gives 0, the same as a tree with top-level nodes only.
  int highest = 0;
  for (const TVirtualNode* n = GetFirst(); n; n = GetNext(n)) highest = std::max(highest, GetNodeLevel(n));
  return highest;
}

void TBaseVirtualTree::SetSelectedHighlightedCell(TVirtualNode* Node, int Column) {
  // Only the pointer is kept. ForgetNode clears it when the node or one of its ancestors is
  // deleted.
  FSelectedHighlightedCellNode = Node;
  FSelectedHighlightedCellColumn = Column;
}

void TBaseVirtualTree::GetSelectedtHighlightedCell(TVirtualNode*& Node, int& Column) const {
  Node = FSelectedHighlightedCellNode;
  Column = FSelectedHighlightedCellColumn;
}

bool TBaseVirtualTree::InVirtualTree(QPoint P) const { return viewport()->rect().contains(P); }

void TBaseVirtualTree::SetHighlighted(bool Value) {
  if (Value == FHighlighted) return;
  FHighlighted = Value;
  if (Value) {
    // The width is saved before the frame is changed, so that switching off can bring it back.
    FOriginalBorderWidth = lineWidth();
    setLineWidth(1);
  } else {
    // The selected highlight builds on the plain one and ends with it.
    FHighlightSelected = false;
    setLineWidth(FOriginalBorderWidth);
  }
}

void TBaseVirtualTree::SetHighlightSelected(bool Value) {
  if (Value == FHighlightSelected) return;
  FHighlightSelected = Value;
  if (Value) {
    // The plain highlight goes first because it saves the original line width; after that the
    // frame is widened to 2.
    SetHighlighted(true);
    setLineWidth(2);
  }
}

void TBaseVirtualTree::SetTextMargin_ExEditor(int Value) {
  FTextMargin_ExEditor = Value;
  viewport()->update();
}

// Pictures are loaded once and then found by name and type. The entries are held by pointer, so a
// returned reference stays valid when more pictures are added.
const QImage& TBaseVirtualTree::GetPicture(const QString& ResName, const QString& PicType) {
  for (const auto& info : FPictureList)
    if (info->RessourceName() == ResName && info->PictureType() == PicType) return info->Picture;
  auto info = std::make_unique<TPictureInfo>();
  try {
    // The type may be written in upper or lower case for loading, but the lookup above compares it
    // exactly, so PNG and png make two entries. Any other type is loaded as a bitmap.
    if (PicType.compare(QLatin1String("PNG"), Qt::CaseInsensitive) == 0)
      LoadPngResource(ResName, QStringLiteral("PNG"), &info->Picture, false);
    else
      info->Picture = LoadBitmapResource(ResName);
  } catch (const EResNotFound&) {
    info->Picture = QImage();  // a missing resource leaves the picture empty
  }
  info->SetPictureType(PicType);
  info->SetRessourceName(ResName);
  // A missing resource is stored too, with its empty picture, so later calls do not try to load it
  // again.
  FPictureList.push_back(std::move(info));
  return FPictureList.back()->Picture;
}

// --- indexes and geometry ---

QModelIndex TBaseVirtualTree::IndexOf(const TVirtualNode* Node, int Column) const {
  // An invalid index is Qt's name for the top level, so the root can be passed as a parent like
  // any other node.
  if (!Node || Node == FRoot) return {};
  return FModel->Make(static_cast<int>(Node->Index), Column, const_cast<TVirtualNode*>(Node));
}

TVirtualNode* TBaseVirtualTree::NodeFromIndex(const QModelIndex& Index) const {
  // An index of some other model carries a pointer that is not a node, so it is turned away before
  // the cast.
  return Index.isValid() && Index.model() == FModel ? TVirtualTreeModel::Node(Index) : nullptr;
}

QRect TBaseVirtualTree::GetDisplayRect(const TVirtualNode* Node, int Column) const {
  if (!Node) return {};
  // NoColumn in a tree with columns means the whole row. With a header 400 pixels long, scrolled
  // by 50, it runs from -50 to 349; the 1 comes off because QRect counts its right edge as inside.
  if (Column == NoColumn && FHeader.Count() > 0) {
    QRect r = visualRect(IndexOf(Node, 0));
    r.setLeft(-horizontalOffset());
    r.setRight(header()->length() - horizontalOffset() - 1);
    return r;
  }
  return visualRect(IndexOf(Node, ViewColumn(Column)));
}

THitInfo TBaseVirtualTree::GetHitTestInfoAt(QPoint P) const {
  const QModelIndex index = indexAt(P);
  return {NodeFromIndex(index), index.isValid() ? ColumnFromView(index.column()) : NoColumn};
}

// --- mouse ---

void TBaseVirtualTree::mousePressEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  const THitInfo hit = GetHitTestInfoAt(at);
  // Taken before the base class moves the focus to the clicked cell. The first click on a cell
  // thus only focuses it, and a further click opens the editor.
  const bool onFocusedCell = hit.HitNode && hit.HitNode == FocusedNode() && hit.HitColumn == FFocusedColumn;
  const bool editOnClick = FOptions.MiscOptions().Contains(TVTMiscOption::toEditOnClick);
  if (Event->button() == Qt::RightButton) {
    // Right clicks do not go on to the base class, so the row is selected here when the option
    // asks for it, before OnRightClick runs.
    if (hit.HitNode && FOptions.SelectionOptions().Contains(TVTSelectionOption::toRightClickSelect))
      selectionModel()->setCurrentIndex(indexAt(at), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (OnRightClick) OnRightClick(this, static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()), hit);
    if (hit.HitNode && onFocusedCell && editOnClick) {
      // Tells RunEditRequest that the request came from a right click, which has its own option.
      FStates.Include(TVirtualTreeState::tsRightClicking);
      EditNodePost(TEditNodePostType::edntEdit, hit.HitNode, hit.HitColumn);
    }
    Event->accept();
    return;
  }
  QTreeView::mousePressEvent(Event);
  if (Event->button() == Qt::LeftButton && hit.HitNode && onFocusedCell && editOnClick && !IsEditing()) {
    // Posted and not called directly, so the editor opens after this press has been fully handled
    // and the press cannot take the focus away from it.
    EditNodePost(TEditNodePostType::edntEdit, hit.HitNode, hit.HitColumn);
    // The entry just posted is the last in the list, and none can have run in between.
    FEditRequests.back().ByLeftButton = true;
  }
}

void TBaseVirtualTree::mouseMoveEvent(QMouseEvent* Event) {
  QTreeView::mouseMoveEvent(Event);
  const QPoint at = Event->position().toPoint();
  if (FExEditors) FExEditors->SetMouseCoord(at);
  TVirtualNode* hot = NodeFromIndex(indexAt(at));
  // Repaints only when the mouse reaches another row and an option makes that visible; otherwise
  // each mouse move would redraw the tree.
  if (hot != FHotNode) {
    FHotNode = hot;
    const TVTPaintOptions paint = FOptions.PaintOptions();
    if (paint.Contains(TVTPaintOption::toHotTrack) || paint.Contains(TVTPaintOption::toHotFonts)) viewport()->update();
  }
  CursorHandling(at);
}

// Re-parenting: tsParentChanging lasts from the announcement to the change.
bool TBaseVirtualTree::event(QEvent* Event) {
  // With in-cell editors Tab moves between cells during an edit instead of through the
  // window's focus chain.
  if (Event->type() == QEvent::KeyPress && FOptions.MiscOptions().Contains(TVTMiscOption::toUseInternalObjects) &&
      FStates.Contains(TVirtualTreeState::tsEditing)) {
    auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  if (Event->type() == QEvent::ParentAboutToChange && !FStates.Contains(TVirtualTreeState::tsParentChanging)) {
    FStates.Include(TVirtualTreeState::tsParentChanging);
  } else if (Event->type() == QEvent::ParentChange) {
    // The base class handles the change first, so code it runs still sees tsParentChanging.
    const bool result = QTreeView::event(Event);
    FStates.Exclude(TVirtualTreeState::tsParentChanging);
    return result;
  }
  return QTreeView::event(Event);
}

void TBaseVirtualTree::keyPressEvent(QKeyEvent* Event) {
  if (FOptions.MiscOptions().Contains(TVTMiscOption::toUseInternalObjects)) {
    // Qt reports Shift+Tab as a key of its own. It is passed on as Tab, and the modifiers tell the
    // direction.
    const int key = Event->key() == Qt::Key_Backtab ? int(Qt::Key_Tab) : Event->key();
    if (FExEditors->TreeKeyDown(key, Event->modifiers())) {
      Event->accept();
      return;
    }
  }
  QTreeView::keyPressEvent(Event);
}

// Taking the focus focuses no node (the view would focus the first row).
void TBaseVirtualTree::focusInEvent(QFocusEvent* Event) {
  const bool hadCurrent = currentIndex().isValid();
  // Makes currentChanged ignore both the view's choice of a row and its removal below, so
  // OnFocusChanged does not report a row that was never really focused.
  FKeepFocusedNode = true;
  QTreeView::focusInEvent(Event);
  if (!hadCurrent && currentIndex().isValid()) selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  FKeepFocusedNode = false;
}

bool TBaseVirtualTree::viewportEvent(QEvent* Event) {
  // No mouse move arrives once the pointer has left, so the hot row is cleared here.
  if (Event->type() == QEvent::Leave && FHotNode) {
    FHotNode = nullptr;
    viewport()->update();
  }
  return QTreeView::viewportEvent(Event);
}

void TBaseVirtualTree::CursorHandling(QPoint P) {
  // Only the horizontal position counts, so a column is found below the last row as well. To the
  // right of the last section the result is NoColumn.
  const int view = header()->logicalIndexAt(P.x());
  FColumnPointedByMouse = view < 0 ? NoColumn : ColumnFromView(view);
  Qt::CursorShape shape = cursor().shape();
  if (const TVirtualTreeColumn* c = FHeader.Column(FColumnPointedByMouse)) {
    // A column with coParentCursor keeps the tree's cursor; without it the column's own is used.
    if (!c->Options().Contains(TVTColumnOption::coParentCursor)) shape = c->Cursor();
  } else if (!InVirtualTree(P)) {
    shape = Qt::ArrowCursor;
  }
  // The handler comes last and can replace the shape chosen so far.
  if (OnGetCursorEx) OnGetCursorEx(this, FocusedNode(), FColumnPointedByMouse, shape, nullptr);
  viewport()->setCursor(shape);
}

// The caption panel's mouse: its own and its label's presses, releases and double clicks.
bool TBaseVirtualTree::eventFilter(QObject* Watched, QEvent* Event) {
  if (FScrollingPanel && (Watched == FScrollingPanel->FPanel || Watched == FScrollingPanel->FLabel)) {
    const QEvent::Type type = Event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
      return QTreeView::eventFilter(Watched, Event);
    auto* mouse = static_cast<QMouseEvent*>(Event);
    auto* widget = static_cast<QWidget*>(Watched);
    // Positions on the label are converted to the panel's coordinates, so handlers need not know
    // which of the two was hit.
    const QPoint at = widget->mapTo(FScrollingPanel->FPanel, mouse->position().toPoint());
    // The label lets its release go on to the panel: it counts once.
    const bool fromLabel = Watched == FScrollingPanel->FLabel;
    if (type == QEvent::MouseButtonRelease && !fromLabel && FLabelReleaseSeen) {
      FLabelReleaseSeen = false;
      return true;
    }
    // Any other press, release or double click clears the mark, so it can swallow only the release
    // that directly follows the label's.
    FLabelReleaseSeen = type == QEvent::MouseButtonRelease && fromLabel;
    if (type == QEvent::MouseButtonPress) {
      if (OnPanelMouseDown) OnPanelMouseDown(this, mouse->button(), mouse->modifiers(), at.x(), at.y());
    } else if (type == QEvent::MouseButtonRelease) {
      if (OnPanelMouseUp) OnPanelMouseUp(this, mouse->button(), mouse->modifiers(), at.x(), at.y());
      // As with a button, letting go outside the panel is not a click.
      if (mouse->button() == Qt::LeftButton && FScrollingPanel->FPanel->rect().contains(at) && OnPanelClick)
        OnPanelClick(this);
    } else if (OnPanelDblClick) {
      OnPanelDblClick(this);
    }
    // The label goes on to recolour itself; the panel keeps its clicks from the rows beneath.
    return Watched == FScrollingPanel->FPanel;
  }
  return QTreeView::eventFilter(Watched, Event);
}

// --- painting ---

QString TBaseVirtualTree::DoGetText(TVirtualNode*, int, TVSTTextType) { return {}; }

void TBaseVirtualTree::DoPrepareTextFont(QPainter&, TVirtualNode*, int) {}

// Background, selection, grid lines and focus rectangle, then the text in the font prepared
// just before it is drawn.
void TBaseVirtualTree::PaintCell(QPainter* Canvas, const QStyleOptionViewItem& Option, const QModelIndex& Index) {
  TVirtualNode* node = NodeFromIndex(Index);
  if (!node) return;
  const int column = ColumnFromView(Index.column());
  const TVirtualTreeColumn* c = FHeader.Column(column);
  const TVTPaintOptions paint = FOptions.PaintOptions();
  const TVTSelectionOptions selection = FOptions.SelectionOptions();
  const bool focused = hasFocus();
  const QRect r = Option.rect;
  // The pen, brush and font set below must not leak into the next cell, so each way out from here
  // on needs its restore.
  Canvas->save();
  Canvas->fillRect(r, !c || c->Options().Contains(TVTColumnOption::coParentColor) ? Color() : c->Color());

  // The grid lines take the last pixel of the row and of the column. In a row 23 pixels high the
  // selection fills 22, so it does not hide the line.
  QRect cell = r;
  if (paint.Contains(TVTPaintOption::toShowHorzGridLines)) cell.setBottom(cell.bottom() - 1);
  if (paint.Contains(TVTPaintOption::toShowVertGridLines)) cell.setRight(cell.right() - 1);
  const int mainColumn = FHeader.Count() > 0 ? 0 : NoColumn;
  // With toExtendedFocus the selection is drawn in the focused column, otherwise in the first.
  // toFullRowSelect overrides both and fills all cells.
  const int selectedColumn = selection.Contains(TVTSelectionOption::toExtendedFocus) ? FFocusedColumn : mainColumn;
  const bool selectedCell = node->States.Contains(NodeS::vsSelected) &&
                            (selection.Contains(TVTSelectionOption::toFullRowSelect) || column == selectedColumn);
  // A selected cell may still be drawn plain: always, only while the tree lacks the keyboard
  // focus, or through the selection option. The text colour follows this result and not the node's
  // state.
  const bool showSelection = selectedCell && !paint.Contains(TVTPaintOption::toAlwaysHideSelection) &&
                             !(paint.Contains(TVTPaintOption::toHideSelection) && !focused) &&
                             !selection.Contains(TVTSelectionOption::toDisableDrawSelection);
  if (showSelection) {
    Canvas->fillRect(cell, FColors.Color(focused ? TVTColors::FocusedSelectionColor : TVTColors::UnfocusedSelectionColor));
    Canvas->setPen(
        FColors.Color(focused ? TVTColors::FocusedSelectionBorderColor : TVTColors::UnfocusedSelectionBorderColor));
    Canvas->setBrush(Qt::NoBrush);
    // An outline drawn with a thin pen reaches one pixel past the rectangle's width and height, so
    // both are reduced by 1 to stay inside the cell.
    Canvas->drawRect(cell.adjusted(0, 0, -1, -1));
  }
  Canvas->setPen(FColors.Color(TVTColors::GridLineColor));
  if (paint.Contains(TVTPaintOption::toShowHorzGridLines)) Canvas->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  if (paint.Contains(TVTPaintOption::toShowVertGridLines)) Canvas->drawLine(r.right(), r.top(), r.right(), r.bottom());
  if (focused && node == FocusedNode() && column == FFocusedColumn && !paint.Contains(TVTPaintOption::toHideFocusRect) &&
      !(paint.Contains(TVTPaintOption::toHideFocusRectIfEditing) && IsEditing())) {
    QPen dots(palette().color(QPalette::Text));
    dots.setStyle(Qt::DotLine);
    Canvas->setPen(dots);
    Canvas->drawRect(cell.adjusted(0, 0, -1, -1));
  }

  QFont font = this->font();
  QColor text = palette().color(QPalette::Active, QPalette::Text);
  // The later test wins: hot tracking replaces the disabled colour, and a drawn selection replaces
  // both so the text stays readable on the highlight.
  if (!isEnabled() || node->States.Contains(NodeS::vsDisabled)) text = FColors.Color(TVTColors::DisabledColor);
  if (paint.Contains(TVTPaintOption::toHotTrack) && node == FHotNode) {
    font.setUnderline(true);
    text = FColors.Color(TVTColors::HotColor);
  }
  if (showSelection) text = SysColor(TSysColor::clHighlightText);
  Canvas->setFont(font);
  Canvas->setPen(text);
  // Runs after the default font and pen are set, so what it changes on the painter applies to the
  // text.
  DoPrepareTextFont(*Canvas, node, column);
  // The built-in editors may draw the cell themselves and are given the background to use. A true
  // result means the cell is done and the plain text is left out.
  if (FOptions.MiscOptions().Contains(TVTMiscOption::toUseInternalObjects) && FExEditors &&
      FExEditors->PaintCell(*Canvas, node, column, r, showSelection ? FColors.Color(TVTColors::FocusedSelectionColor)
                                                      : !c || c->Options().Contains(TVTColumnOption::coParentColor) ? Color() : c->Color())) {
    Canvas->restore();
    return;
  }
  const QString caption = DoGetText(node, column, TVSTTextType::ttNormal);
  // The margin comes off both sides: a cell 100 pixels wide with a margin of 2 leaves 96 for the
  // text, and longer text ends in an ellipsis.
  const QRect textRect = cell.adjusted(FTextMargin, 0, -FTextMargin, 0);
  const Qt::Alignment horizontal = c ? HorizontalOf(c->Alignment()) : Qt::Alignment(Qt::AlignLeft);
  const int align = static_cast<int>(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine;
  Canvas->drawText(textRect, align, Canvas->fontMetrics().elidedText(caption, Qt::ElideRight, textRect.width()));
  Canvas->restore();
}

}  // namespace controls
