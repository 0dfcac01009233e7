// The hex view: a grid of an image's bytes with an offset gutter, a hex field and a
// character field, a ruler, insert and overwrite editing, undo, clipboard, bookmarks, find
// and replace, a settings text and printing. Only the rows on screen are painted, so images
// of tens of megabytes scroll as freely as small ones.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "controls/hex/hex_buffer.h"
#include "controls/hex/hex_rules.h"

class QPagedPaintDevice;
class QPainter;
class QPicture;

namespace controls {

// How the character field shows bytes: as they are in Windows-1252 ("WIN") or as 7-bit
// ASCII ("ASC", bytes from 128 on shown as the mask character).
enum class THexTranslation { tkAsIs, tkASCII };

// Print flags.
enum THexPrintFlag : unsigned {
  pfSelectionOnly = 1u << 0,
  pfSelectionBold = 1u << 1,
  pfMonochrome = 1u << 2,
  pfUseBackgroundColor = 1u << 3,
  pfCurrentViewOnly = 1u << 4,
  pfIncludeRuler = 1u << 5,
};

struct THexColors {
  QColor Background;               // the data area
  QColor FontColor;                // characters
  QColor ChangedText;              // bytes written since loading
  QColor ChangedBackground;
  QColor OldTextDifferent;         // a byte that differs from its loaded value (edit boxes)
  QColor CursorFrame;
  QColor NonFocusCursorFrame;
  QColor Offset;                   // offset gutter and ruler text
  QColor OffsetBackground;
  QColor CurrentOffset;            // the cursor row's offset
  QColor CurrentOffsetBackground;
  QColor OddColumn;                // hex digits of odd and even columns
  QColor EvenColumn;
  QColor Grid;
  QColor ActiveFieldBackground;    // the field that holds the cursor
};

// The colours a new view starts with (window colours from the application palette).
THexColors DefaultHexColors();

struct THexPrintOptions {
  unsigned Flags = pfSelectionBold | pfMonochrome;
  // Millimetres.
  int MarginLeft = 20;
  int MarginTop = 15;
  int MarginRight = 25;
  int MarginBottom = 25;
  QString PageHeader;
  QString PageFooter;
};

// A page layout that cannot be printed (margins that leave no room for a row).
class EHexPrintError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a view stands: kept over a reload of its data.
struct THexViewPosition {
  int64_t Cursor = 0;
  bool InCharField = false;
  bool SecondDigit = false;
  int64_t TopRow = 0;
  int LeftPixel = 0;
};

class THexEditor : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit THexEditor(QWidget* Owner = nullptr);
  ~THexEditor() override;

  // ---- data ----
  // Loads an image: it becomes the loaded data too, changes, undo and selection are cleared,
  // the view is unmodified and has no file.
  void LoadFromData(std::string_view Bytes);
  // Loads a file (its name kept, read-only files marked so); false when it cannot be read
  // (the view is then unchanged).
  bool LoadFromFile(const QString& FileName);
  // Writes the data to FileName (a backup of an existing file first when CreateBackup);
  // the view then has that file and is unmodified. Raises std::runtime_error with the
  // reason when the file cannot be written.
  void SaveToFile(const QString& FileName);
  // Empties the view (no data, no file).
  void Clear();

  std::string_view Data() const;
  int64_t DataSize() const;
  // The byte at Offset (0 outside the data).
  uint8_t ByteAt(int64_t Offset) const;
  // The byte's loaded value, when the loaded data reaches Offset.
  std::optional<uint8_t> LoadedByte(int64_t Offset) const;
  int64_t LoadedSize() const;
  // Whether the byte was written since loading (painted in the changed colours).
  bool ByteChanged(int64_t Offset) const;

  bool Modified() const { return FModified; }
  void SetModified(bool Value);
  QString FileName() const { return FFileName; }
  bool HasFile() const { return !FFileName.isEmpty(); }
  void SetFileName(const QString& Value) { FFileName = Value; }
  bool ReadOnlyFile() const { return FReadOnlyFile; }
  void SetReadOnlyFile(bool Value);

  // ---- editing (each an undo step; refused in read-only view) ----
  // Overwrites one byte; false when refused or outside the data.
  bool SetByte(int64_t Offset, uint8_t Value);
  // Replaces Count bytes at Offset by Bytes (growing or shrinking the data); the general
  // primitive under insert, delete and replace. Explicit commands: fixed size does not bar
  // it. False when refused or out of range.
  bool ReplaceBytes(int64_t Offset, int64_t Count, std::string_view Bytes, const QString& Description);
  // The selection replaced by Bytes (deleted when Bytes is empty); the new bytes selected
  // (the cursor after the deletion when empty). False without a selection.
  bool ReplaceSelection(std::string_view Bytes);
  bool DeleteSelection();
  // Every match of Find from Start on replaced by Replacement (deleted when empty), matches
  // searched after each replacement; one undo step. Progress, when given, hears each match
  // offset (at most every 256th match and the last one). The number replaced.
  int64_t ReplaceAll(std::string_view Find, std::string_view Replacement, int64_t Start, bool IgnoreCase,
                     const std::function<void(int64_t MatchOffset)>& Progress = {});
  // Inserts or deletes a half byte at Offset (the high half when HighNibble), moving every
  // later half by one. An insert grows the data by a byte ending in a 0 half, or with fixed
  // size drops the last half; a delete keeps the size, a 0 half coming in at the end.
  bool InsertNibble(int64_t Offset, bool HighNibble);
  bool DeleteNibble(int64_t Offset, bool HighNibble);
  // At the cursor: the low half when the cursor stands on a byte's second hex digit.
  bool InsertNibbleAtCursor();
  bool DeleteNibbleAtCursor();

  // ---- undo (bounded by MaxUndo bytes of kept steps; a step larger than that cannot be undone) ----
  bool CanUndo() const;
  bool CanRedo() const;
  bool Undo();
  bool Redo();
  // "Replace", "Insert", "Delete", "Change byte", ... of the step Undo would revert.
  QString UndoDescription() const;
  void ResetUndo();
  int64_t MaxUndo() const { return FMaxUndo; }
  void SetMaxUndo(int64_t Value);
  int64_t UndoBytes() const;

  // ---- clipboard ----
  bool CanCopy() const;
  bool CanCut() const;
  bool CanPaste() const;
  void Copy();
  void Cut();
  void Paste();
  // The bytes a paste of the clipboard now would bring (empty when none).
  std::string ClipboardBytes() const;

  // ---- cursor, selection, scrolling ----
  int64_t GetCursorPos() const { return FCursor; }
  // Moves the cursor (held to the data; the selection dropped) and scrolls it into view.
  void SetCursorPos(int64_t Offset);
  bool InCharField() const { return FInCharField; }
  void SetInCharField(bool Value);
  bool IsSecondDigit() const { return FSecondDigit; }
  bool HasSelection() const { return FSelAnchor >= 0; }
  // The lower and higher end of the selection (both included); -1 without a selection.
  int64_t SelStart() const;
  int64_t SelEnd() const;
  int64_t SelCount() const;
  // Selects From..To (either order, held to the data) with the cursor on To.
  void SetSelection(int64_t From, int64_t To);
  void SelectAll();
  void ClearSelection();
  std::string SelectionBytes() const;
  int64_t TopRow() const;
  void SetTopRow(int64_t Row);
  int64_t RowCount() const;
  int VisibleRowCount() const;
  THexViewPosition Position() const;
  void SetPosition(const THexViewPosition& Value);
  // Shows the position and selection Other shows (same cursor, selection, top row).
  void ShowSameAs(const THexEditor& Other);

  // ---- find ----
  // Text or hex data to the bytes to search for or put in: text through the character
  // translation (Windows-1252), data through HexDigitsToBytes with this view's nibble swap.
  std::string PrepareFindReplaceData(const QString& Text, bool IsText) const;
  // First match of Pattern at or after Start up to Last (-1: the last byte), or -1.
  int64_t Find(std::string_view Pattern, int64_t Start, int64_t Last, bool IgnoreCase) const;

  // ---- bookmarks 0-9 (Shift+Ctrl+digit sets or clears, Ctrl+digit goes to) ----
  THexBookmark Bookmark(int Index) const;
  void SetBookmark(int Index, int64_t Offset, bool InCharField);
  void ClearBookmark(int Index);
  void ClearBookmarks();
  bool GotoBookmark(int Index);
  bool HasBookmarks() const;
  const THexBookmarks& Bookmarks() const { return FBookmarks; }
  QString BookmarksText() const;
  void SetBookmarksText(const QString& Text);

  // ---- layout ----
  // The row width in use (the automatic one when AutoBytesPerRow).
  int BytesPerRow() const;
  void SetBytesPerRow(int Value);  // 1..255
  bool AutoBytesPerRow() const { return FAutoBytesPerRow; }
  void SetAutoBytesPerRow(bool Value);
  int BytesPerColumn() const { return FBytesPerColumn; }
  void SetBytesPerColumn(int Value);  // 1..255
  int BytesPerUnit() const { return FBytesPerUnit; }
  void SetBytesPerUnit(int Value);  // 1..8
  int BytesPerBlock() const { return FBytesPerBlock; }
  void SetBytesPerBlock(int Value);  // 0 (none)..255
  QString OffsetFormat() const { return FOffsetFormatText; }
  // False (nothing changed) when Value is no offset format.
  bool SetOffsetFormat(const QString& Value);
  QString GetOffsetString(int64_t Offset) const;
  bool ShowRuler() const { return FShowRuler; }
  void SetShowRuler(bool Value);
  int RulerNumberBase() const { return FRulerNumberBase; }
  void SetRulerNumberBase(int Value);  // 2..16
  THexTranslation Translation() const { return FTranslation; }
  void SetTranslation(THexTranslation Value);
  // "WIN" or "ASC".
  QString TranslationName() const;
  bool SwapNibbles() const { return FSwapNibbles; }
  void SetSwapNibbles(bool Value);
  bool HexLowerCase() const { return FHexLowerCase; }
  void SetHexLowerCase(bool Value);
  bool DrawGridLines() const { return FDrawGridLines; }
  void SetDrawGridLines(bool Value);
  bool DrawGutter3D() const { return FDrawGutter3D; }
  void SetDrawGutter3D(bool Value);
  bool FocusFrame() const { return FFocusFrame; }
  void SetFocusFrame(bool Value);
  bool GraySelectionIfNotFocused() const { return FGraySelectionIfNotFocused; }
  void SetGraySelectionIfNotFocused(bool Value);
  bool ShowPositionIfNotFocused() const { return FShowPositionIfNotFocused; }
  void SetShowPositionIfNotFocused(bool Value);
  // Shown for control characters (and, in ASCII, for bytes from 128 on); 0: a blank.
  char MaskChar() const { return FMaskChar; }
  void SetMaskChar(char Value);
  const THexColors& Colors() const { return FColors; }
  void SetColors(const THexColors& Value);

  // ---- modes ----
  bool InsertMode() const { return FInsertMode; }
  // Refused (false) unless insert mode is allowed and the size may change.
  bool SetInsertMode(bool Value);
  bool AllowInsertMode() const { return FAllowInsertMode; }
  void SetAllowInsertMode(bool Value);
  bool ReadOnlyView() const { return FReadOnlyView; }
  void SetReadOnlyView(bool Value);
  // Fixed size: typing, cut, paste and the nibble commands keep the data's size.
  bool NoSizeChange() const { return FNoSizeChange; }
  void SetNoSizeChange(bool Value);
  int CaretKind() const { return FCaretKind; }
  void SetCaretKind(int Value) { FCaretKind = Value; }

  // ---- kept settings (file and clipboard behaviour) ----
  bool CreateBackup() const { return FCreateBackup; }
  void SetCreateBackup(bool Value) { FCreateBackup = Value; }
  QString BackupExtension() const { return FBackupExtension; }
  void SetBackupExtension(const QString& Value) { FBackupExtension = Value; }
  bool ClipboardAsHexText() const { return FClipboardAsHexText; }
  void SetClipboardAsHexText(bool Value) { FClipboardAsHexText = Value; }
  bool FlushClipboardAtShutDown() const { return FFlushClipboardAtShutDown; }
  void SetFlushClipboardAtShutDown(bool Value) { FFlushClipboardAtShutDown = Value; }
  bool SupportsOtherClipFormats() const { return FSupportsOtherClipFormats; }
  void SetSupportsOtherClipFormats(bool Value) { FSupportsOtherClipFormats = Value; }
  bool OleDragDrop() const { return FOleDragDrop; }
  void SetOleDragDrop(bool Value) { FOleDragDrop = Value; }
  bool ZoomOnWheel() const { return FZoomOnWheel; }
  void SetZoomOnWheel(bool Value) { FZoomOnWheel = Value; }

  // ---- settings text: one "Name=Value" line per setting, nested ones "Object.Name" ----
  QString SettingsText() const;
  // Applies the lines it knows; unknown names, unreadable and out-of-range values are
  // skipped. The number of settings applied.
  int SetSettingsText(const QString& Text);

  // ---- printing ----
  const THexPrintOptions& PrintOptions() const { return FPrintOptions; }
  void SetPrintOptions(const THexPrintOptions& Value) { FPrintOptions = Value; }
  // The print font; the screen font while PrintUsesScreenFont.
  QFont PrintFont() const;
  void SetPrintFont(const QFont& Value);
  bool PrintUsesScreenFont() const { return FPrintUsesScreenFont; }
  void SetPrintUsesScreenFont(bool Value) { FPrintUsesScreenFont = Value; }
  // Pages on a paper of Paper pixels at Dpi; EHexPrintError when the margins leave no room.
  int PrintPageCount(const QSize& Paper, int Dpi) const;
  // Draws page Page (1-based) on Painter, whose device is a paper of Paper pixels at Dpi.
  void PrintPage(QPainter& Painter, const QSize& Paper, int Dpi, int Page) const;
  // The page as a picture, for a preview.
  QPicture PagePicture(const QSize& Paper, int Dpi, int Page) const;
  // Prints pages From..To on Device (a printer or a PDF writer), a new device page between
  // them; BeforePage (when given) may stop the job by returning false. The pages printed.
  int Print(QPagedPaintDevice& Device, int From, int To, const std::function<bool(int Page)>& BeforePage = {}) const;
  int PrintPageCount(QPagedPaintDevice& Device) const;

  // Rows drawn by the last paint (tests and benchmarks: only the visible rows are drawn).
  int RowsPaintedLastTime() const { return FRowsPainted; }

 signals:
  // The data or the modified flag changed.
  void Changed();
  // The cursor or the selection moved.
  void SelectionChanged();
  // The top row or the horizontal scroll moved.
  void TopLeftChanged();
  // A mode or layout setting changed (insert mode, read-only view, offset format, ...).
  void StateChanged();
  void FocusReceived();
  void FocusLost();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void scrollContentsBy(int Dx, int Dy) override;
  bool event(QEvent* Event) override;

 private:
  struct TUndoStep;
  struct TLayout;

  TLayout Layout(const QFont& Font, int BytesPerRow) const;
  void UpdateAutoRowWidth();
  void LayoutChanged();
  void UpdateScrollBars();
  void EnsureCursorVisible();
  void MoveCursor(int64_t Offset, bool SecondDigit, bool Extend);
  void TypeDigit(int Digit);
  void TypeChar(uint8_t Byte);
  bool EditAllowed() const;
  void Record(TUndoStep&& Step);
  void TrimUndo();
  void ApplyStep(const TUndoStep& Step, bool Forward);
  void DataChanged();
  int64_t HitTest(QPoint Point, bool& CharField, bool& SecondDigit) const;
  void PaintRuler(QPainter& Painter, const TLayout& L, int Top, int Left, bool Printing) const;
  int PaintRows(QPainter& Painter, const TLayout& L, int64_t FirstRow, int64_t LastRow, int Top, int Left,
                bool Printing) const;
  // The rows a print covers (first, count) and the page geometry.
  struct TPrintGeometry;
  TPrintGeometry PrintGeometry(const QSize& Paper, int Dpi) const;
  bool ApplySetting(const QString& Name, const QString& Value);

  THexBytes FData;
  THexBytes FLoaded;
  THexBytes FChangedFlags;  // empty until a byte is written
  bool FModified = false;
  QString FFileName;
  bool FReadOnlyFile = false;

  std::vector<TUndoStep> FUndo;
  std::vector<TUndoStep> FRedo;
  int64_t FUndoSize = 0;  // bytes of the steps in FUndo
  int64_t FMaxUndo = 1048576;

  int64_t FCursor = 0;
  bool FInCharField = false;
  bool FSecondDigit = false;
  int64_t FSelAnchor = -1;
  bool FMouseSelecting = false;
  THexBookmarks FBookmarks;

  int FBytesPerRow = 16;
  bool FAutoBytesPerRow = false;
  int FAutoRowWidth = 16;  // the row width automatic sizing chose
  int FBytesPerColumn = 1;
  int FBytesPerUnit = 1;
  int FBytesPerBlock = 0;
  QString FOffsetFormatText = QString::fromLatin1(kOffsetFormatHex);
  TOffsetFormat FOffsetFormat;
  bool FShowRuler = true;
  int FRulerNumberBase = 16;
  THexTranslation FTranslation = THexTranslation::tkAsIs;
  bool FSwapNibbles = false;
  bool FHexLowerCase = false;
  bool FDrawGridLines = false;
  bool FDrawGutter3D = true;
  bool FFocusFrame = true;
  bool FGraySelectionIfNotFocused = false;
  bool FShowPositionIfNotFocused = false;
  char FMaskChar = '.';
  THexColors FColors;

  bool FInsertMode = false;
  bool FAllowInsertMode = true;
  bool FReadOnlyView = false;
  bool FNoSizeChange = false;
  int FCaretKind = 0;
  bool FCreateBackup = true;
  QString FBackupExtension = QStringLiteral(".bak");
  bool FClipboardAsHexText = false;
  bool FFlushClipboardAtShutDown = false;
  bool FSupportsOtherClipFormats = true;
  bool FOleDragDrop = false;
  bool FZoomOnWheel = true;

  THexPrintOptions FPrintOptions;
  QFont FPrintFont;
  bool FPrintUsesScreenFont = false;

  mutable int FRowsPainted = 0;
};

}  // namespace controls
