/*
 * Shows an in-memory table in a table view with clickable titles, incremental search, comparison
 * colours and editing of several rows at once. The model maps visible fields to columns and turns
 * the table's change notices into model signals; the delegate paints the cells, and the header
 * turns clicks into sorting or a search box. The table's current record and the view's current row
 * follow each other through RecordMoved and currentChanged, with FSyncing stopping the echo.
 * Search box changes and multi-row copies are queued, so they run after the event that caused them
 * has returned.
 */
#include "controls/edits/ip_grid.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "controls/edits/grid_search_box.h"
#include "controls/edits/hint_window.h"
#include "controls/edits/locate_dialog.h"
#include "controls/vt/vt_common.h"
#include "controls/vt/vt_skins.h"

namespace controls {

namespace {

const QColor kTransparentMagenta(255, 0, 255);

bool SameName(const std::string& A, const QString& B) { return Q(A).compare(B, Qt::CaseInsensitive) == 0; }

bool IsTextType(TFieldType Type) {
  return Type == TFieldType::ftString || Type == TFieldType::ftMemo || Type == TFieldType::ftBlob;
}

// A value of the field's type from what an editor gives; false when it does not read.
bool ValueFromVariant(TFieldType Type, const QVariant& Value, TFieldValue& Out) {
  // An empty text means null for numbers, dates and booleans, but for text types it is a value and
  // goes on to the conversion below. So "" clears an integer field, while a string field gets what
  // FieldValueFromText makes of it.
  if (Value.isNull() || (Value.typeId() == QMetaType::QString && Value.toString().isEmpty() && !IsTextType(Type))) {
    Out = std::monostate{};
    return true;
  }
  if (Type == TFieldType::ftBoolean && Value.typeId() == QMetaType::Bool) {
    Out = Value.toBool();
    return true;
  }
  return FieldValueFromText(Type, Value.toString().toStdString(), Out);
}

// Runs Action when it goes out of scope.
template <class F>
struct TFinally {
  // Runs on a normal exit and when an exception passes through. A destructor is noexcept by
  // default, so an Action that throws would end the program.
  F Action;
  ~TFinally() { Action(); }
};
// The guide lets the type of a lambda be deduced when the aggregate is initialised with braces.
template <class F>
TFinally(F) -> TFinally<F>;

}  // namespace

// ---------------------------------------------------------------------------------------
// Model

TMemTableModel::TMemTableModel(TMemTable* Table, QObject* Parent) : QAbstractTableModel(Parent), FTable(Table) {
  Remap();
  // The third argument, the field, is dropped: a change to one field refreshes the whole row. The
  // callback holds this model, so the destructor must unregister it, and the table has to outlive
  // the model.
  FObserver = FTable->AddObserver([this](TTableChange Change, int Row, int) { Changed(Change, Row); });
}

TMemTableModel::~TMemTableModel() { FTable->RemoveObserver(FObserver); }

// Lists the indexes of the visible fields in table order: with field 1 of four hidden, the list is
// 0, 2, 3 and column 1 shows field 2. It is rebuilt at construction and on a Reset, so a change of
// Visible takes effect with the next Reset.
void TMemTableModel::Remap() {
  FColumns.clear();
  for (int f = 0; f < FTable->FieldCount(); ++f)
    if (FTable->Fields(f).Visible) FColumns.push_back(f);
}

// Gives -1 for a column that does not exist, including the -1 of an invalid index; callers test
// for that instead of checking the range themselves.
int TMemTableModel::FieldOfColumn(int Column) const {
  return Column >= 0 && Column < static_cast<int>(FColumns.size()) ? FColumns[static_cast<std::size_t>(Column)] : -1;
}

int TMemTableModel::ColumnOfField(int Field) const {
  const auto it = std::find(FColumns.begin(), FColumns.end(), Field);
  return it == FColumns.end() ? -1 : static_cast<int>(it - FColumns.begin());
}

void TMemTableModel::Changed(TTableChange Change, int Row) {
  switch (Change) {
    case TTableChange::Reset:
      beginResetModel();
      // The columns may change only between begin and end, because views drop their old indexes
      // and sizes there.
      Remap();
      endResetModel();
      // A reset leaves the view without a current row; the table still has its record.
      if (FTable->RecNo() > 0) emit CurrentRecordMoved(FTable->RecNo() - 1);
      break;
    case TTableChange::Row:
    case TTableChange::Field:
      if (Row >= 0 && Row < rowCount()) emit dataChanged(index(Row, 0), index(Row, columnCount() - 1));
      break;
    case TTableChange::AllRows:
      if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
      break;
    case TTableChange::Scrolled: emit CurrentRecordMoved(Row); break;
  }
}

int TMemTableModel::rowCount(const QModelIndex& Parent) const {
  // A valid parent has no children, since the table is flat. A closed table shows no rows but
  // keeps its columns.
  return Parent.isValid() || !FTable->Active() ? 0 : FTable->RecordCount();
}

int TMemTableModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TMemTableModel::data(const QModelIndex& Index, int Role) const {
  const int field = FieldOfColumn(Index.column());
  if (!Index.isValid() || field < 0 || Index.row() >= rowCount()) return {};
  const TField& f = FTable->Fields(field);
  if (Role == Qt::DisplayRole) return Q(FTable->DisplayTextAt(Index.row(), field));
  if (Role == Qt::EditRole) {
    const TFieldValue& v = FTable->ValueAt(Index.row(), field);
    // A real bool makes Qt's standard editor a choice of true and false. A null boolean and every
    // other type are edited as display text, which setData converts back.
    if (f.DataType == TFieldType::ftBoolean && std::holds_alternative<bool>(v)) return std::get<bool>(v);
    return Q(FTable->DisplayTextAt(Index.row(), field));
  }
  if (Role == Qt::TextAlignmentRole) {
    const bool number = f.DataType == TFieldType::ftInteger || f.DataType == TFieldType::ftFloat;
    return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
  }
  return {};
}

QVariant TMemTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
  const int field = FieldOfColumn(Section);
  if (field < 0) return {};
  // "~" breaks a title into its two lines.
  return Q(FTable->Fields(field).Label()).replace(QLatin1Char('~'), QLatin1Char('\n'));
}

Qt::ItemFlags TMemTableModel::flags(const QModelIndex& Index) const {
  const int field = FieldOfColumn(Index.column());
  if (field < 0) return Qt::NoItemFlags;
  Qt::ItemFlags out = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const TField& f = FTable->Fields(field);
  if (!f.ReadOnly && !f.IsLargeObject()) out |= Qt::ItemIsEditable;
  return out;
}

bool TMemTableModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  const int field = FieldOfColumn(Index.column());
  // The same flags that keep an editor from opening also refuse a write made by code.
  if (Role != Qt::EditRole || field < 0 || !(flags(Index) & Qt::ItemIsEditable) || !FTable->Active()) return false;
  TFieldValue value;
  // The value is converted before the table is touched, so an unreadable input moves no record and
  // starts no edit.
  if (!ValueFromVariant(FTable->Fields(field).DataType, Value, value)) return false;
  // The edit works on the table's current record, so the record moves to the edited row first;
  // model rows count from 0 and records from 1.
  FTable->SetRecNo(Index.row() + 1);
  FTable->Edit();
  FTable->SetFieldValue(field, value);
  FTable->Post();
  return true;
}

// ---------------------------------------------------------------------------------------
// Cell painting: the active record, comparison colours and the search box's marks.

class THvxGridDelegate : public QStyledItemDelegate {
 public:
  explicit THvxGridDelegate(ThvxIPGrid* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    TMemTable* table = FGrid->DataSet();
    const int field = FGrid->TableModel() ? FGrid->TableModel()->FieldOfColumn(Index.column()) : -1;
    if (!table || field < 0) return QStyledItemDelegate::paint(Painter, Option, Index);
    const QString text = Index.data(Qt::DisplayRole).toString();
    const QRect r = Option.rect;

    // The order sets the priority: a search mark hides the comparison colour, and both hide the
    // highlight of the active record.
    if (PaintSearchMark(Painter, Option, field, text)) return;

    if (FGrid->CellDiffers(Index.row(), field)) {
      Painter->save();
      Painter->fillRect(r, Qt::red);
      QFont bold = Option.font;
      bold.setBold(true);
      Painter->setFont(bold);
      Painter->setPen(Qt::white);
      const QRect inner = r.adjusted(2, 0, -2, 0);
      Painter->drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
                        QFontMetrics(bold).elidedText(text, Qt::ElideRight, inner.width()));
      Painter->restore();
      return;
    }

    QStyleOptionViewItem opt(Option);
    // The active record in the highlight colour, selected or not.
    if (Index.row() == table->RecNo() - 1) {
      opt.state |= QStyle::State_Selected;
      // Without the active state many styles use a paler highlight while the grid does not have
      // the focus.
      opt.state |= QStyle::State_Active;
    }
    QStyledItemDelegate::paint(Painter, opt, Index);
  }

 private:
  // While the search box has the focus, a cell of the searched column that holds its text.
  bool PaintSearchMark(QPainter* Painter, const QStyleOptionViewItem& Option, int Field, const QString& Text) const {
    TGridSearchBox* box = FGrid->SearchBox();
    // The marks depend on the box having the focus, so they vanish at the next repaint after it is
    // left.
    if (!box || !box->hasFocus() || box->text().isEmpty()) return false;
    if (!SameName(FGrid->DataSet()->Fields(Field).FieldName, FGrid->SearchFieldName())) return false;
    const int at = Text.indexOf(box->text(), 0, Qt::CaseInsensitive);
    if (at < 0) return false;
    // Only the first occurrence is marked, and the pieces come from the cell, so its own letter
    // case stays. Searching "AD" in "Roadway" gives "Ro", "ad" and "way".
    const QString before = Text.left(at), match = Text.mid(at, box->text().size()),
                  rest = Text.mid(at + box->text().size());
    Painter->save();
    // The parts are drawn without shortening, so the clip keeps a long text out of the next cell.
    Painter->setClipRect(Option.rect);
    Painter->fillRect(Option.rect, FGrid->palette().color(QPalette::Base));
    Painter->setFont(Option.font);
    const QFontMetrics fm(Option.font);
    int x = Option.rect.left() + 2;
    const int y = Option.rect.top() + 2 + fm.ascent();
    const bool group = SameName(FGrid->DataSet()->Fields(Field).FieldName, FGrid->GroupFieldName);
    const std::pair<QString, QColor> parts[] = {
        {before, Qt::black}, {match, group ? QColor(Qt::blue) : QColor(Qt::red)}, {rest, Qt::black}};
    for (const auto& [part, colour] : parts) {
      Painter->setPen(colour);
      Painter->drawText(x, y, part);
      x += fm.horizontalAdvance(part);
    }
    Painter->restore();
    return true;
  }

  ThvxIPGrid* FGrid;
};

// ---------------------------------------------------------------------------------------
// Title row

THvxTitleHeader::THvxTitleHeader(ThvxIPGrid* Grid) : QHeaderView(Qt::Horizontal, Grid), FGrid(Grid) {
  setSectionsClickable(true);
  setSectionsMovable(false);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignCenter);
  setMouseTracking(true);
}

// mousePressEvent keeps left clicks on titles to itself, so it needs this test to leave the
// dragging of an edge to QHeaderView. An edge at 120 with a grip of 4 covers 116 to 124, on both
// sides of the edge.
bool THvxTitleHeader::InResizeZone(int X) const {
  // Where QHeaderView shows its resize cursor: within the grip margin of a section edge,
  // the edge of a section that can be resized.
  const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
  for (int visual = 0; visual < count(); ++visual) {
    const int logical = logicalIndex(visual);
    if (isSectionHidden(logical)) continue;
    const int edge = sectionViewportPosition(logical) + sectionSize(logical);
    if (X >= edge - grip && X <= edge + grip && sectionResizeMode(logical) == Interactive) return true;
  }
  return false;
}

void THvxTitleHeader::paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const {
  QHeaderView::paintSection(Painter, Rect, LogicalIndex);
  // Worked out at each paint from the table's current index, so a change of sorting needs no more
  // than a repaint of the header.
  const int image = FGrid->TitleImageOf(LogicalIndex);
  if (image < 0 || image >= static_cast<int>(FGrid->TitleImages().size())) return;
  const QPixmap& pm = FGrid->TitleImages()[static_cast<std::size_t>(image)];
  // At the right edge, so that the loupe lies within the title's click zone.
  Painter->save();
  // The style leaves the clip on the title's label; the image belongs to the whole title.
  Painter->setClipRect(Rect);
  Painter->drawPixmap(Rect.right() - pm.width() - 1, Rect.top() + (Rect.height() - pm.height()) / 2, pm);
  Painter->restore();
}

void THvxTitleHeader::mousePressEvent(QMouseEvent* Event) {
  FPressed = -1;
  const int x = Event->position().toPoint().x();
  // Tested before the search icon, because the last pixels of a title belong to both zones and
  // resizing has to win there.
  if (Event->button() != Qt::LeftButton || InResizeZone(x)) return QHeaderView::mousePressEvent(Event);
  const int column = logicalIndexAt(x);
  if (column < 0) return QHeaderView::mousePressEvent(Event);
  const QString name = FGrid->FieldNameOf(column);
  bool canSort;
  if (FGrid->ShowsLoupe(column)) {
    const int right = sectionViewportPosition(column) + sectionSize(column);
    // The last 20 pixels of the title open the search: in a title from 100 to 220, a press at 200
    // or beyond. The rest of the title is for sorting.
    if (x >= right - 20) {
      FGrid->OpenSearchBox(column);
      Event->accept();
      return;
    }
    canSort = true;
  } else {
    canSort = false;
  }
  // The handler may overrule the default, which is to allow sorting where the search icon shows.
  // When the answer is no, FPressed stays -1 and the release is left to QHeaderView.
  if (FGrid->hvxOnFieldCanSortByTitleClick) FGrid->hvxOnFieldCanSortByTitleClick(FGrid, name, canSort);
  if (canSort) FPressed = column;
  // The title is a button: its click comes with the release over it.
  Event->accept();
}

void THvxTitleHeader::mouseReleaseEvent(QMouseEvent* Event) {
  if (FPressed < 0) return QHeaderView::mouseReleaseEvent(Event);
  const int column = FPressed;
  // Cleared before the click is handled, so each press gives at most one click. A release over
  // another title cancels it.
  FPressed = -1;
  Event->accept();
  if (logicalIndexAt(Event->position().toPoint()) == column) FGrid->TitleButtonClick(column);
}

void THvxTitleHeader::mouseMoveEvent(QMouseEvent* Event) {
  QHeaderView::mouseMoveEvent(Event);
  // Hints follow the mouse only while no button is held, so none appears during a resize or a
  // press.
  if (Event->buttons() == Qt::NoButton) {
    const int column = logicalIndexAt(Event->position().toPoint());
    if (column >= 0) FGrid->ShowTitleHint(column);
    else FGrid->CloseTitleHint();
  }
}

void THvxTitleHeader::leaveEvent(QEvent* Event) {
  QHeaderView::leaveEvent(Event);
  FGrid->CloseTitleHint();
}

// ---------------------------------------------------------------------------------------
// Grid

ThvxIPGrid::ThvxIPGrid(QWidget* Parent) : QTableView(Parent), FHeader(new THvxTitleHeader(this)) {
  // A steady clock does not jump when the system time is changed, so the typing pause in
  // LocateOnKey is measured correctly.
  Clock = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(9);
  setFont(f);
  setHorizontalHeader(FHeader);
  QFont title(f);
  title.setBold(true);
  FHeader->setFont(title);
  // Leaves room for the two lines that a "~" in a title makes.
  FHeader->setMinimumHeight(2 * QFontMetrics(title).height() + 4);
  FHeader->setSectionResizeMode(QHeaderView::Interactive);
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 4);
  setCornerButtonEnabled(false);
  setSelectionBehavior(SelectRows);
  setSelectionMode(ExtendedSelection);
  // FindNextMatch and CopyFieldChange set the scroll bar in pixels; scrolling by item would make
  // it count rows instead.
  setVerticalScrollMode(ScrollPerPixel);
  setAlternatingRowColors(true);
  QPalette p = palette();
  p.setColor(QPalette::AlternateBase, p.color(QPalette::Button));
  p.setColor(QPalette::Text, p.color(QPalette::WindowText));
  setPalette(p);
  setTextElideMode(Qt::ElideRight);
  setWordWrap(false);
  // SetReadOnly(false) restores this same set, so the two must be changed together.
  setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
  setItemDelegate(new THvxGridDelegate(this));
  connect(this, &QAbstractItemView::doubleClicked, this, [this] {
    if (OnDblClick) OnDblClick(this);
  });
  // The grid's own title images, magenta transparent.
  for (const char* name : {"ArrowDown", "ArrowDownLoupe", "ArrowUp", "ArrowUpLoupe", "Loupe2"})
    FTitleImages.push_back(
        QPixmap::fromImage(MaskedImage(LoadBitmapResource(QLatin1String(name)), kTransparentMagenta)));
}

// The model is a child of the grid and is destroyed after this body, and it also unregisters from
// the table. The table must therefore outlive the grid, unless SetDataSet(nullptr) was called
// before.
ThvxIPGrid::~ThvxIPGrid() {
  CloseSearchBox();
  if (FTable) FTable->RemoveObserver(FObserver);
}

void ThvxIPGrid::SetDataSet(TMemTable* Table) {
  if (FTable) FTable->RemoveObserver(FObserver);
  CloseSearchBox();
  TMemTableModel* old = FModel;
  FTable = Table;
  FModel = Table ? new TMemTableModel(Table, this) : nullptr;
  // The view gets the new model before the old one is deleted, so it does not hold a deleted model
  // at any point. A null table leaves the view without a model.
  setModel(FModel);
  delete old;
  if (!Table) return;
  connect(FModel, &TMemTableModel::CurrentRecordMoved, this, &ThvxIPGrid::RecordMoved);
  FObserver = Table->AddObserver([this](TTableChange Change, int, int Field) {
    if (Change == TTableChange::Field) FieldChanged(Field);
  });
  if (FMemorySearch) FMemorySearch->SetDataSet(Table);
  // With no current record RecNo is 0, and RecordMoved ignores the resulting -1.
  RecordMoved(Table->RecNo() - 1);
}

QString ThvxIPGrid::FieldNameOf(int Column) const {
  const int field = FModel ? FModel->FieldOfColumn(Column) : -1;
  return field < 0 ? QString() : Q(FTable->Fields(field).FieldName);
}

QStringList ThvxIPGrid::SelectedListText() const {
  // Without UseTFields the list comes back as it was set. Otherwise it is built from the visible
  // fields, one tab-separated entry each: name, display width, label and F, with the F left empty
  // for a read-only field. The last arg call fills two places at once, so a "%4" inside a label is
  // not replaced.
  if (!UseTFields || !FTable) return Selected;
  QStringList out;
  for (int f = 0; f < FTable->FieldCount(); ++f) {
    const TField& field = FTable->Fields(f);
    if (!field.Visible) continue;
    out << QStringLiteral("%1\t%2\t%3\t%4\t")
               .arg(Q(field.FieldName))
               .arg(field.DisplayWidth)
               .arg(Q(field.Label()), field.ReadOnly ? QString() : QStringLiteral("F"));
  }
  return out;
}

void ThvxIPGrid::SetReadOnly(bool Value) {
  // Besides stopping the editors, this lets LocateOnKey use typed characters to find records.
  FReadOnly = Value;
  setEditTriggers(Value ? NoEditTriggers : DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
}

// Asks the handler afresh on each call, including each painting of a title, so the handler should
// be quick and free of side effects. Without one there is no icon.
bool ThvxIPGrid::ShowsLoupe(int Column) const {
  bool show = false;
  const QString name = FieldNameOf(Column);
  if (!name.isEmpty() && hvxOnFieldNameShowSearchIcon)
    hvxOnFieldNameShowSearchIcon(const_cast<ThvxIPGrid*>(this), name, show);
  return show;
}

// The result is an index into FTitleImages, so the ti constants have to match the order in which
// the constructor loads the images.
int ThvxIPGrid::TitleImageOf(int Column) const {
  if (!FTable) return -1;
  const QString name = FieldNameOf(Column);
  if (name.isEmpty()) return -1;
  const bool loupe = ShowsLoupe(Column);
  // An ascending sort uses IndexFieldNames and a descending one the temporary index, so the index
  // in use tells the arrow. A sort on several fields, such as "A;B", equals no single name and
  // shows no arrow.
  if (FTable->IndexName() != kTempIndex) {
    if (SameName(FTable->IndexFieldNames(), name)) return loupe ? tiArrowDownLoupe : tiArrowDown;
  } else if (SameName(FTable->IndexFields(kTempIndex), name)) {
    return loupe ? tiArrowUpLoupe : tiArrowUp;
  }
  return loupe ? tiLoupe : -1;
}

// Repeated calls for one field go through ascending, descending and unsorted; a call for another
// field starts at ascending. Large objects and an empty table are not sorted.
void ThvxIPGrid::SortByField(const QString& FieldName) {
  if (!FTable || FTable->IsEmpty()) return;
  const int field = FTable->FindField(FieldName.toStdString());
  if (field < 0 || FTable->Fields(field).IsLargeObject()) return;
  const std::string name = FTable->Fields(field).FieldName;
  if (FTable->IndexName() != kTempIndex && SameName(FTable->IndexFieldNames(), FieldName)) {
    // Ascending now: descending next.
    FTable->SetIndexFieldNames({});
    // A temporary index may remain from another column, so it is removed before one of the same
    // name is added.
    FTable->DeleteIndex(kTempIndex);
    FTable->AddIndex(kTempIndex, name, ixDescending | ixCaseInsensitive);
    FTable->SetIndexName(kTempIndex);
  } else if (FTable->IndexName() == kTempIndex && SameName(FTable->IndexFields(kTempIndex), FieldName)) {
    // Descending now: unsorted next.
    FTable->SetIndexFieldNames({});
    FTable->DeleteIndex(kTempIndex);
  } else {
    // The table leaves the temporary index before that index is deleted, then takes the ascending
    // order.
    FTable->SetIndexName({});
    FTable->DeleteIndex(kTempIndex);
    FTable->SetIndexFieldNames(name);
  }
  FHeader->viewport()->update();
}

void ThvxIPGrid::TitleButtonClick(int Column) {
  const QString name = FieldNameOf(Column);
  // The handler is asked again at the click, this time starting from no. Unless it allows sorting,
  // the click goes to OnTitleButtonClick.
  bool canSort = false;
  if (hvxOnFieldCanSortByTitleClick) hvxOnFieldCanSortByTitleClick(this, name, canSort);
  if (canSort && FTable) SortByField(name);
  else if (OnTitleButtonClick) OnTitleButtonClick(this, name);
}

// --- Search box --------------------------------------------------------------------------

void ThvxIPGrid::OpenSearchBox(int Column) {
  const int field = FModel ? FModel->FieldOfColumn(Column) : -1;
  if (field < 0) return;
  // The rectangle is in the grid's coordinates. It is taken now, with the name and title, because
  // ShowSearchBox runs later and has no column argument.
  FSearchHeaderRect = QRect(FHeader->pos() + QPoint(FHeader->sectionViewportPosition(Column), 0),
                            QSize(FHeader->sectionSize(Column), FHeader->height()));
  FSearchFieldName = Q(FTable->Fields(field).FieldName);
  FSearchColumnTitle = Q(FTable->Fields(field).Label()).replace(QLatin1Char('~'), QLatin1Char(' '));
  // Queued, so the box opens and takes the focus after the title's mouse press has returned. Qt
  // drops the call if the grid is destroyed first.
  if (FTable->Active()) QMetaObject::invokeMethod(this, &ThvxIPGrid::ShowSearchBox, Qt::QueuedConnection);
}

void ThvxIPGrid::ShowSearchBox() {
  CloseSearchBox();
  // The table may have been taken away between the request and this queued call.
  if (!FTable) return;
  auto* box = new TGridSearchBox(this);
  box->setGeometry(FSearchHeaderRect.adjusted(0, 0, 0, -1));
  QPalette p = box->palette();
  p.setColor(QPalette::Base, palette().color(QPalette::Base));
  box->setPalette(p);
  box->setToolTip(tr("Press F3 for next record found"));
  box->setProperty("ShowHint", true);
  box->SetSearchDelay(200);
  box->FieldName = FSearchFieldName;
  // The repaint is needed even when no record is found, since the marks in the visible cells
  // depend on the text.
  box->OnSearch = [this](const QString& Text) {
    IncrementalSearch(Text);
    viewport()->update();
  };
  box->OnFindNext = [this](const QString& Text) { FindNextMatch(Text); };
  // Closing at once would replace OnLeave while it is still running, so the close waits for the
  // event loop.
  box->OnLeave = [this] { QMetaObject::invokeMethod(this, &ThvxIPGrid::CloseSearchBox, Qt::QueuedConnection); };
  FSearchBox = box;

  // The caption panel on the form, just above the box, with the column's title.
  QWidget* form = window();
  // The panel belongs to the form because it lies above the title row, where a child of the grid
  // would be clipped.
  auto* panel = new QFrame(form);
  panel->setFrameStyle(QFrame::NoFrame);
  panel->setAutoFillBackground(true);
  const QRect onForm(mapTo(form, FSearchHeaderRect.topLeft()), FSearchHeaderRect.size());
  // Moved up by its own height: a title at 80 that is 34 high puts the panel at 46 to 80.
  panel->setGeometry(onForm.translated(0, -onForm.height()));
  auto* label = new QLabel(panel);
  QFont bold = form->font();
  bold.setBold(true);
  label->setFont(bold);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setText(FSearchColumnTitle);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label);
  FCaptionPanel = panel;

  box->show();
  box->raise();
  panel->show();
  panel->raise();
  box->setFocus(Qt::OtherFocusReason);
  viewport()->update();
}

// The handlers are cleared before the box is hidden. Hiding a box that has the focus makes it lose
// it, and OnLeave would queue another close, which could shut the box that ShowSearchBox is about
// to create.
void ThvxIPGrid::CloseSearchBox() {
  if (FSearchBox) {
    FSearchBox->OnSearch = nullptr;
    FSearchBox->OnFindNext = nullptr;
    FSearchBox->OnLeave = nullptr;
    FSearchBox->hide();
    // The call may come from the box's own event, so the deletion waits until control is back in
    // the event loop.
    FSearchBox->deleteLater();
  }
  if (FCaptionPanel) {
    FCaptionPanel->hide();
    FCaptionPanel->deleteLater();
  }
  // Cleared at once, so that the delegate does not use a box that is waiting to be deleted.
  FSearchBox = nullptr;
  FCaptionPanel = nullptr;
  if (viewport()) viewport()->update();
}

bool ThvxIPGrid::IncrementalSearch(const QString& Text) {
  if (!FTable || !FTable->Active() || Text.isEmpty()) return false;
  bool found = false;
  try {
    found = FTable->Locate(FSearchFieldName.toStdString(), {Text.toStdString()}, loCaseInsensitive | loPartialKey);
  } catch (const std::exception&) {
    found = false;
  }
  // A failed search leaves the selection alone.
  if (found) SelectOnlyCurrent();
  return found;
}

bool ThvxIPGrid::FindNextMatch(const QString& Text) {
  if (!FTable || !FTable->Active() || FTable->IsEmpty()) return false;
  const int field = FTable->FindField(FSearchFieldName.toStdString());
  if (field < 0) return false;
  const int start = FTable->RecNo() - 1;
  // Remembers the row's height in the viewport so that the match can be shown at the same place.
  // It is negative when the row lies above the visible part.
  const int onScreen = rowViewportPosition(start);
  int found = -1;
  FTable->DisableControls();
  {
    // Pairs with DisableControls, so the controls come back even if moving the record throws.
    TFinally enable{[this] { FTable->EnableControls(); }};
    try {
      // From the row after the current to the end, then once more from the first row.
      const int count = FTable->RecordCount();
      for (int i = 1; i <= count && found < 0; ++i) {
        // With 5 records and start 3 the rows tried are 4, 0, 1, 2 and 3. The last is the starting
        // row, which does not count as a further match. An empty Text is contained in every value,
        // so it steps to the next record.
        const int row = (start + i) % count;
        if (Q(FTable->DisplayTextAt(row, field)).contains(Text, Qt::CaseInsensitive) && row != start) found = row;
      }
    } catch (const std::exception&) {
      found = -1;
    }
    FTable->SetRecNo((found < 0 ? start : found) + 1);
  }
  // The current row keeps its place on screen.
  const int row = FTable->RecNo() - 1;
  // A row's place on screen is its position minus the scroll value. With the new row at 680 and
  // the old one seen at 51, the bar goes to 629.
  if (onScreen >= 0) verticalScrollBar()->setValue(verticalHeader()->sectionPosition(row) - onScreen);
  SelectOnlyCurrent();
  return found >= 0;
}

// --- Locate on typing --------------------------------------------------------------------

bool ThvxIPGrid::LocateOnKey(int Key, const QString& Text) {
  if (!hvxDoLocateOnKeyPress || !FTable || !FTable->Active() || FTable->ControlsDisabled() || !FModel) return false;
  const int field = FModel->FieldOfColumn(currentIndex().column());
  const bool columnReadOnly = field >= 0 && FTable->Fields(field).ReadOnly;
  // In a column that can be edited, typing must open the editor, so the key is left to the view.
  if (!FReadOnly && !columnReadOnly) return false;
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    // Enter stands for a double click here, but needs a current record and a handler; otherwise
    // the view gets the key.
    if (FTable->RecNo() <= 0 || !OnDblClick) return false;
    OnDblClick(this);
    return true;
  }
  if (field < 0 || Text.isEmpty() || !Text.at(0).isPrint()) return false;

  const int64_t now = Clock();
  if (field != FLastLocateField) FLastLocate.clear();
  // Keys typed within 2 seconds in one column add up: "1" then "9" looks for "19", while a "5"
  // after a longer pause starts again. FLocatedOnce covers the first key, when no earlier time
  // exists.
  if (!FLocatedOnce || now - FLastLocateTime > 2000) FLastLocate.clear();
  const QChar c = Text.at(0);
  const QChar upper = c.toUpper();
  bool taken = true;
  switch (FTable->Fields(field).DataType) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
      // The text grows whether or not a record is found, so further keys refine the same search.
      FLastLocate += c;
      LocateText(field, FLastLocate);
      break;
    case TFieldType::ftInteger:
      if (c == QLatin1Char('-') || c.isDigit()) {
        FLastLocate += c;
        LocateText(field, FLastLocate);
      } else if (upper == QLatin1Char('N')) {
        LocateEmpty(field);
      } else {
        taken = false;
      }
      break;
    case TFieldType::ftBoolean:
      // One key is a whole value, so it replaces the text instead of adding to it. N means false
      // here, not empty as for numbers.
      if (c == QLatin1Char('0') || c == QLatin1Char('1')) FLastLocate = c;
      else if (QStringLiteral("OTVY").contains(upper)) FLastLocate = QStringLiteral("1");
      else if (QStringLiteral("FN").contains(upper)) FLastLocate = QStringLiteral("0");
      else taken = false;
      if (taken) LocateText(field, FLastLocate);
      break;
    case TFieldType::ftFloat:
      if (c == QLatin1Char('-') || c == QLatin1Char('.') || c.isDigit()) {
        FLastLocate += c;
        LocateText(field, FLastLocate);
      } else if (upper == QLatin1Char('N')) {
        LocateEmpty(field);
      } else {
        taken = false;
      }
      break;
    case TFieldType::ftDateTime: taken = false; break;
  }
  // A key that is not used leaves the time of the last search as it was and goes on to the view.
  if (!taken) return false;
  FLastLocateTime = now;
  FLocatedOnce = true;
  FLastLocateField = field;
  return true;
}

void ThvxIPGrid::LocateText(int Field, const QString& Text) {
  try {
    if (FTable->Locate(FTable->Fields(Field).FieldName, {Text.toStdString()}, loCaseInsensitive | loPartialKey))
      SelectOnlyCurrent();
  } catch (const std::exception&) {
    // A key that does not fit the field finds nothing.
  }
}

// Searches with an empty value and no options. Unlike LocateText it does not call
// SelectOnlyCurrent, so rows that were selected remain so.
void ThvxIPGrid::LocateEmpty(int Field) {
  try {
    FTable->Locate(FTable->Fields(Field).FieldName, {TFieldValue{}}, 0);
  } catch (const std::exception&) {
  }
}

void ThvxIPGrid::keyPressEvent(QKeyEvent* Event) {
  // Shift is part of typing and the keypad counts as ordinary keys; combinations with Ctrl, Alt or
  // Meta stay with the view. While a cell is being edited, nothing is searched.
  const bool plain = (Event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
  if (plain && state() != EditingState && LocateOnKey(Event->key(), Event->text())) {
    Event->accept();
    return;
  }
  QTableView::keyPressEvent(Event);
}

// --- Current record and selection ----------------------------------------------------------

void ThvxIPGrid::RecordMoved(int Row) {
  if (!FModel || Row < 0 || Row >= FModel->rowCount()) return;
  // The row is already current when the move began in the view, so a repaint for the highlight is
  // enough and the echo ends here.
  if (currentIndex().row() == Row) {
    viewport()->update();
    return;
  }
  // The last column is remembered across resets, and a new layout may have fewer. The inner max
  // keeps the bounds in order when there are no columns at all.
  const int column = std::clamp(FCurrentColumn, 0, std::max(0, FModel->columnCount() - 1));
  FSyncing = true;
  // NoUpdate keeps the selected rows when the record moves. FSyncing tells currentChanged that the
  // table is already there.
  selectionModel()->setCurrentIndex(FModel->index(Row, column), QItemSelectionModel::NoUpdate);
  FSyncing = false;
  viewport()->update();
}

void ThvxIPGrid::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) {
  QTableView::currentChanged(Current, Previous);
  if (Current.isValid()) FCurrentColumn = Current.column();
  // The way from view to table: a row picked by the user becomes the current record, unless the
  // change came from the table itself.
  if (!FSyncing && FTable && Current.isValid() && Current.row() != FTable->RecNo() - 1) {
    FSyncing = true;
    FTable->SetRecNo(Current.row() + 1);
    FSyncing = false;
  }
  viewport()->update();
}

void ThvxIPGrid::SelectOnlyCurrent() {
  if (!FModel || !FTable || FTable->RecNo() == 0) return;
  const int row = FTable->RecNo() - 1;
  const QModelIndex at = FModel->index(row, std::clamp(FCurrentColumn, 0, std::max(0, FModel->columnCount() - 1)));
  FSyncing = true;
  // Drops the other selected rows, so a later edit is not copied to rows marked before the search.
  selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  FSyncing = false;
  viewport()->update();
}

std::vector<TBookmark> ThvxIPGrid::SelectedBookmarks() const {
  std::vector<TBookmark> out;
  if (!FTable || !selectionModel()) return out;
  std::vector<int> rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
  // The selection model promises no order, so the rows are sorted to give bookmarks from top to
  // bottom.
  std::sort(rows.begin(), rows.end());
  for (int r : rows)
    if (r < FTable->RecordCount()) out.push_back(FTable->BookmarkAt(r));
  return out;
}

// --- Multi-row edit ------------------------------------------------------------------------

void ThvxIPGrid::FieldChanged(int Field) {
  // The copies written by CopyFieldChange are field changes too; without this test each would
  // queue another copy.
  if (FAlreadyInGridEvent || !FTable) return;
  FFieldChange = Q(FTable->Fields(Field).FieldName);
  FFieldChangeValue = FTable->Value(Field);
  // Queued, so that copying, which posts and moves between records, starts after the table has
  // finished reporting this change.
  QMetaObject::invokeMethod(this, &ThvxIPGrid::CopyFieldChange, Qt::QueuedConnection);
}

void ThvxIPGrid::CopyFieldChange() {
  if (!FTable || !FTable->Active()) return;
  const std::vector<TBookmark> marks = SelectedBookmarks();
  // With one selected row or none, the edited record is the only one concerned and there is
  // nothing to copy.
  if (marks.size() <= 1) return;
  const int field = FTable->FindField(FFieldChange.toStdString());
  if (field < 0) return;
  FAlreadyInGridEvent = true;
  // The change that started this may still be pending in the current record, so it is posted
  // before the table moves away.
  FTable->Post();
  const TBookmark back = FTable->Bookmark();
  const int onScreen = rowViewportPosition(FTable->RecNo() - 1);
  // The program's handler is put aside so that it does not run for every record visited on the
  // way.
  const auto afterScroll = FTable->AfterScroll;
  FTable->AfterScroll = nullptr;
  FTable->DisableControls();
  {
    TFinally restore{[&] {
      // The return to the first record comes before the controls and the handler are restored, so
      // the moves stay hidden from both. This also runs when a write in the loop throws.
      FTable->GotoBookmark(back);
      FTable->EnableControls();
      FTable->AfterScroll = afterScroll;
      FAlreadyInGridEvent = false;
    }};
    for (TBookmark mark : marks) {
      if (!FTable->GotoBookmark(mark)) continue;  // deleted meanwhile
      FTable->Edit();
      FTable->SetFieldValue(field, FFieldChangeValue);
      FTable->Post();
    }
  }
  const int row = FTable->RecNo() - 1;
  if (onScreen >= 0 && row >= 0) verticalScrollBar()->setValue(verticalHeader()->sectionPosition(row) - onScreen);
}

// --- Comparison ----------------------------------------------------------------------------

bool ThvxIPGrid::CellDiffers(int Row, int Field) const {
  // The delegate asks this for the cells it paints. It reads its own table by row without moving
  // it, but Locate below may move the current record of the other table. Whatever prevents a
  // comparison counts as no difference.
  TMemTable* other = hvxDatasetToCompare;
  if (!FTable || !other || !FTable->Active() || !other->Active() || other->IsEmpty()) return false;
  if (hvxDatasetUniqueIdLink.isEmpty() || Row < 0 || Row >= FTable->RecordCount()) return false;
  const int otherField = other->FindField(FTable->Fields(Field).FieldName);
  if (otherField < 0) return false;
  // Key names up to the first empty one; one or two take effect.
  std::vector<std::string> keys;
  for (const QString& k : hvxDatasetUniqueIdLink.split(QLatin1Char(';'))) {
    // "ID;Port;" gives the keys ID and Port, and "ID;;Port" gives ID alone.
    if (k.trimmed().isEmpty()) break;
    keys.push_back(k.trimmed().toStdString());
  }
  if (keys.empty() || keys.size() > 2) return false;
  std::vector<TFieldValue> values;
  bool same = true;
  std::string names;
  for (const std::string& k : keys) {
    const int mine = FTable->FindField(k), theirs = other->FindField(k);
    if (mine < 0 || theirs < 0) return false;
    values.push_back(FTable->ValueAt(Row, mine));
    // If the other table already stands on the matching record, as when painting the next cell of
    // a row, the search is skipped.
    if (!(other->Value(theirs) == values.back())) same = false;
    names += (names.empty() ? "" : ";") + k;
  }
  if (!same) {
    // A table without any order is sorted by the key fields before the lookup; an order already
    // chosen is kept.
    if (other->IndexFieldNames().empty() && other->IndexName().empty()) other->SetIndexFieldNames(names);
    try {
      // A row with no partner in the other table is painted normally, not as different.
      if (!other->Locate(names, values, 0)) return false;
    } catch (const std::exception&) {
      return false;
    }
  }
  const TFieldValue& a = FTable->ValueAt(Row, Field);
  const TFieldValue& b = other->Value(otherField);
  if (FTable->Fields(Field).DataType == other->Fields(otherField).DataType)
    return Q(FTable->DisplayTextAt(Row, Field)).compare(Q(other->DisplayText(otherField)), Qt::CaseInsensitive) != 0;
  // Fields of one type are compared above as shown, ignoring case, so "ABC" equals "abc". Here the
  // raw values are compared, and values held as different types are unequal.
  return !(a == b);
}

// --- Memory search and hints ---------------------------------------------------------------

void ThvxIPGrid::SethvxEnableMemorySearch(bool Value) {
  FEnableMemorySearch = Value;
  if (Value) {
    // The button is made and connected once and then kept while hidden, so switching the search
    // off and on does not connect it twice.
    if (!FMemoryButton) {
      FMemoryButton = new QToolButton(this);
      FMemoryButton->setAutoRaise(true);
      FMemoryButton->setCheckable(false);
      connect(FMemoryButton, &QToolButton::clicked, this, [this] {
        if (!FMemorySearch) FMemorySearch = new TLocateDialog(this);
        // Table and column are read at the click, so the dialog starts with the field that is
        // current then.
        FMemorySearch->SetDataSet(FTable, FieldNameOf(currentIndex().column()));
        FMemorySearch->show();
        FMemorySearch->raise();
      });
    }
    // Loaded on every switch-on, because switching off clears the icon.
    FMemoryButton->setIcon(
        QPixmap::fromImage(MaskedImage(LoadBitmapResource(QStringLiteral("Loupe")), kTransparentMagenta)));
    FIndicatorWidth = 25;
    // The row header is otherwise hidden; showing it makes the corner that PlaceMemoryButton
    // covers.
    verticalHeader()->setFixedWidth(FIndicatorWidth);
    verticalHeader()->show();
    FMemoryButton->show();
    PlaceMemoryButton();
  } else {
    if (FMemoryButton) {
      FMemoryButton->hide();
      FMemoryButton->setIcon(QIcon());
    }
    FIndicatorWidth = 13;
    verticalHeader()->hide();
  }
  viewport()->update();
}

void ThvxIPGrid::PlaceMemoryButton() {
  if (!FMemoryButton) return;
  const int frame = frameWidth();
  // Fills the corner above the row header and left of the titles, inside the frame. It depends on
  // both headers, so resizeEvent calls it after the view has arranged them.
  FMemoryButton->setGeometry(frame, frame, verticalHeader()->width(), FHeader->height());
  FMemoryButton->raise();
}

void ThvxIPGrid::resizeEvent(QResizeEvent* Event) {
  QTableView::resizeEvent(Event);
  PlaceMemoryButton();
}

void ThvxIPGrid::ShowTitleHint(int Column) {
  if (!hvxOnGetTitleHintText || FHeader->isHidden()) return;
  // Takes away Qt's own tool-tip so that two hints do not overlap.
  QToolTip::hideText();
  QString text;
  hvxOnGetTitleHintText(this, Column, text);
  text = text.trimmed();
  if (text.isEmpty()) return CloseTitleHint();
  if (!FHintWindow) FHintWindow = new THalvionHintWindow(this);
  // Each mouse move over a title comes here, so a hint that already shows this text is left in
  // place.
  if (FHintWindow->isVisible() && FHintWindow->Caption() == text) return;
  const QScreen* screen = this->screen();
  QRect r = FHintWindow->CalcHintRect(screen ? screen->geometry().width() : 1024, text);
  // The hint goes directly above the title row: with the titles at 300 and a rectangle 30 high it
  // starts at 266, and its 34 pixels end at 300.
  const QPoint cell = FHeader->mapToGlobal(QPoint(FHeader->sectionViewportPosition(Column), 0));
  // The hint window adds 4 pixels to the height it is given.
  r.moveTo(cell.x(), cell.y() - r.height() - 4);
  FHintWindow->ActivateHint(r, text);
}

void ThvxIPGrid::CloseTitleHint() {
  // ReleaseHandle is skipped for a hidden window, since this runs on every leave and loss of
  // focus.
  if (FHintWindow && FHintWindow->isVisible()) FHintWindow->ReleaseHandle();
}

void ThvxIPGrid::focusOutEvent(QFocusEvent* Event) {
  QTableView::focusOutEvent(Event);
  CloseTitleHint();
}

void ThvxIPGrid::leaveEvent(QEvent* Event) {
  QTableView::leaveEvent(Event);
  CloseTitleHint();
}

}  // namespace controls
