// ThvxIPGrid: the program's data grid over a memory table. Title clicks sort the table
// (ascending, descending, unsorted) with arrow and loupe images in the titles; a title's
// loupe opens a search box over it (F3 finds the next match); typing in a read-only grid
// or column locates a row; cells that differ from a comparison table are painted red; an
// edit of one field is copied into every selected row.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <vector>

#include "controls/edits/hint_window.h"
#include "controls/edits/mem_table.h"

class QFrame;
class QToolButton;

namespace controls {

class TGridSearchBox;
class TLocateDialog;
class ThvxIPGrid;

// The table's visible fields as columns and its records, in the current order, as rows.
class TMemTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TMemTableModel(TMemTable* Table, QObject* Parent = nullptr);
  ~TMemTableModel() override;

  TMemTable* Table() const { return FTable; }
  int FieldOfColumn(int Column) const;  // -1 when none
  int ColumnOfField(int Field) const;   // -1 when hidden

  int rowCount(const QModelIndex& Parent = {}) const override;
  int columnCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;

 signals:
  void CurrentRecordMoved(int Row);

 private:
  void Changed(TTableChange Change, int Row);
  void Remap();

  TMemTable* FTable;
  int FObserver = 0;
  std::vector<int> FColumns;  // field index of each column
};

// The title row: images from the grid's title image list, presses sorted into loupe
// clicks, sort clicks and the header's own resizing.
class THvxTitleHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit THvxTitleHeader(ThvxIPGrid* Grid);
  // Whether X (viewport) lies where the header would show its resize cursor.
  bool InResizeZone(int X) const;

 protected:
  void paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

 private:
  ThvxIPGrid* FGrid;
  int FPressed = -1;  // section of a press given to the header as a title click
};

class ThvxIPGrid : public QTableView {
  Q_OBJECT
 public:
  // Title images, in this order in the grid's own list.
  enum TTitleImage { tiArrowDown = 0, tiArrowDownLoupe, tiArrowUp, tiArrowUpLoupe, tiLoupe };
  static constexpr const char* kTempIndex = "w2wTempIndex";

  explicit ThvxIPGrid(QWidget* Parent = nullptr);
  ~ThvxIPGrid() override;

  // The table must outlive the grid (or be replaced first).
  void SetDataSet(TMemTable* Table);
  TMemTable* DataSet() const { return FTable; }
  TMemTableModel* TableModel() const { return FModel; }

  // Published properties.
  bool hvxEnableMemorySearch() const { return FEnableMemorySearch; }
  void SethvxEnableMemorySearch(bool Value);
  bool hvxDoLocateOnKeyPress = true;
  TMemTable* hvxDatasetToCompare = nullptr;
  QString hvxDatasetUniqueIdLink;
  std::function<void(ThvxIPGrid* Sender, const QString& FieldName, bool& ShowIcon)> hvxOnFieldNameShowSearchIcon;
  std::function<void(ThvxIPGrid* Sender, const QString& FieldName, bool& CanSort)> hvxOnFieldCanSortByTitleClick;
  std::function<void(ThvxIPGrid* Sender, int Col, QString& ShowText)> hvxOnGetTitleHintText;
  std::function<void(ThvxIPGrid* Sender)> OnDblClick;
  // The InfoPower title click, for titles the grid does not sort itself.
  std::function<void(ThvxIPGrid* Sender, const QString& FieldName)> OnTitleButtonClick;

  // Whether the grid shows the data set's fields as they are (layouts save their widths,
  // labels and writability), and the grid's own selected-field list.
  bool UseTFields = true;
  QStringList Selected;
  // One line per visible field: name, tab, display width, tab, display label, tab, "F"
  // when writable, tab; the selected list when UseTFields is off.
  QStringList SelectedListText() const;

  // The grid's group field: its search matches are marked blue instead of red.
  QString GroupFieldName;
  int IndicatorWidth() const { return FIndicatorWidth; }

  // A grid whose cells cannot be edited; typing locates in every column then.
  void SetReadOnly(bool Value);
  bool ReadOnly() const { return FReadOnly; }

  // The grid's own title images, in the order of TTitleImage.
  const std::vector<QPixmap>& TitleImages() const { return FTitleImages; }
  // The image index of a column's title, -1 for none.
  int TitleImageOf(int Column) const;
  bool ShowsLoupe(int Column) const;
  QString FieldNameOf(int Column) const;

  // Sorts the table by the field: ascending, descending through the temporary index, then
  // unsorted. Nothing for an empty table or a memo or blob field.
  void SortByField(const QString& FieldName);
  // A title click that the header let through (asks hvxOnFieldCanSortByTitleClick).
  void TitleButtonClick(int Column);

  // Opens the search box over the column's title (queued, as the loupe click does).
  void OpenSearchBox(int Column);
  TGridSearchBox* SearchBox() const { return FSearchBox; }
  QFrame* SearchCaptionPanel() const { return FCaptionPanel; }
  QString SearchFieldName() const { return FSearchFieldName; }
  // The box's search: the first row whose field starts with Text; F3: the next containing it.
  bool IncrementalSearch(const QString& Text);
  bool FindNextMatch(const QString& Text);
  void CloseSearchBox();

  // Locate on typing: key and the field's type decide; true when the key was taken.
  bool LocateOnKey(int Key, const QString& Text);
  // The monotonic clock of the 2-second rule, in milliseconds (replaceable in tests).
  std::function<int64_t()> Clock;
  QString LastLocateText() const { return FLastLocate; }

  // Whether the cell differs from the comparison table's record of the same keys (painted
  // red with white bold text). Moves the comparison table to that record.
  bool CellDiffers(int Row, int Field) const;

  // Bookmarks of the selected rows, in row order.
  std::vector<TBookmark> SelectedBookmarks() const;
  // Selects only the current row.
  void SelectOnlyCurrent();

  TLocateDialog* MemorySearch() const { return FMemorySearch; }
  QToolButton* MemorySearchButton() const { return FMemoryButton; }
  THalvionHintWindow* HintWindow() const { return FHintWindow; }
  void ShowTitleHint(int Column);
  void CloseTitleHint();

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  // Typing locates through the data set (above), never through the view's own search.
  void keyboardSearch(const QString&) override {}
  void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  friend class THvxTitleHeader;
  friend class THvxGridDelegate;
  void ShowSearchBox();     // the queued opening
  void CopyFieldChange();   // the queued multi-row edit
  void FieldChanged(int Field);
  void RecordMoved(int Row);
  void LocateText(int Field, const QString& Text);
  void LocateEmpty(int Field);
  void PlaceMemoryButton();

  TMemTable* FTable = nullptr;
  TMemTableModel* FModel = nullptr;
  int FObserver = 0;
  THvxTitleHeader* FHeader;
  std::vector<QPixmap> FTitleImages;
  bool FEnableMemorySearch = false;
  int FIndicatorWidth = 13;
  bool FReadOnly = false;
  QToolButton* FMemoryButton = nullptr;
  TLocateDialog* FMemorySearch = nullptr;
  bool FSyncing = false;
  int FCurrentColumn = 0;  // kept over model resets

  // Search box.
  QRect FSearchHeaderRect;
  QString FSearchFieldName, FSearchColumnTitle;
  QPointer<TGridSearchBox> FSearchBox;
  QPointer<QFrame> FCaptionPanel;

  // Locate on typing.
  int64_t FLastLocateTime = 0;
  bool FLocatedOnce = false;
  QString FLastLocate;
  int FLastLocateField = -1;

  // Multi-row edit.
  bool FAlreadyInGridEvent = false;
  QString FFieldChange;
  TFieldValue FFieldChangeValue;

  QPointer<THalvionHintWindow> FHintWindow;
};

}  // namespace controls
