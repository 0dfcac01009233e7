/*
 * Shows a byte image as rows of offset, hex digits and characters, and lets the user edit, search,
 * print and configure it. Changes to single ranges are gathered in ReplaceBytes; like ReplaceAll,
 * it builds an undo step and runs it through ApplyStep, which alters the data and the changed
 * marks together, and Undo runs the same step backward. The cursor and the selection anchor are
 * byte offsets shared by painting, keyboard, mouse and clipboard. Painting, hit testing, scroll
 * ranges and printing take their positions from Layout, so a change of geometry has to refresh the
 * scroll bars too.
 */
#include "controls/hex/hex_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPicture>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

#include "foundation/ansi_text.h"

namespace controls {

namespace {

// The clipboard format of the view's own bytes.
const char* const kHexMime = "application/x-hrvs-hex-bytes";

// Just the low four bits of Value count, so a caller can pass a whole byte to get its low digit.
char HexDigitChar(int Value, bool Lower) {
  return (Lower ? "0123456789abcdef" : "0123456789ABCDEF")[Value & 15];
}

QString HexSettingBoolText(bool Value) { return Value ? QStringLiteral("True") : QStringLiteral("False"); }

// Case and outer blanks do not matter. A text that is neither yes nor no gives nullopt, so that
// ApplySetting can refuse it and keep the old value.
std::optional<bool> ReadHexSettingBool(const QString& Text) {
  const QString t = Text.trimmed().toLower();
  if (t == u"true" || t == u"1" || t == u"yes") return true;
  if (t == u"false" || t == u"0" || t == u"no") return false;
  return std::nullopt;
}

// A number outside the range is refused, not clamped: 300 for a range of 1 to 255 gives nullopt.
std::optional<int64_t> ReadHexSettingInt(const QString& Text, int64_t Min, int64_t Max) {
  bool ok = false;
  const qlonglong v = Text.trimmed().toLongLong(&ok);
  if (!ok || v < Min || v > Max) return std::nullopt;
  return static_cast<int64_t>(v);
}

// A font as the settings keep it: a negative height is in pixels, a positive one in points.
int HexFontHeight(const QFont& Font) {
  if (Font.pixelSize() > 0) return -Font.pixelSize();
  // A font with neither a pixel size nor a whole point size is written as 15 pixels, the size of
  // the default font.
  return Font.pointSize() > 0 ? Font.pointSize() : -15;
}

// The sign picks the unit: -15 sets 15 pixels, 10 sets 10 points. A height of 0 leaves the font's
// size as it is.
void SetHexFontHeight(QFont& Font, int Height) {
  if (Height < 0) {
    Font.setPixelSize(-Height);
  } else if (Height > 0) {
    Font.setPointSize(Height);
  }
}

QFont DefaultHexFont() {
  QFont font(QStringLiteral("Courier New"));
  // The hint makes Qt look for another monospaced font where Courier New is missing; the columns
  // line up only when the characters share one width.
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(15);
  return font;
}

}  // namespace

// ---- undo steps ------------------------------------------------------------------------

// One edit: a set of patches of the data as it was before the edit, in rising offset order,
// none overlapping, all growing the data or none (one pattern, one replacement). OldFlags
// are the changed marks of the bytes replaced (empty: none marked).
struct THexEditor::TUndoStep {
  struct TPatch {
    int64_t Offset = 0;
    std::string Old;
    std::string New;
    std::string OldFlags;
  };
  QString Description;
  std::vector<TPatch> Patches;
  // Undo puts the cursor back here, held within the data as it is after the step is taken back.
  int64_t CursorBefore = 0;
  // Just behind the last byte put in; Redo uses it, held to the last byte.
  int64_t CursorAfter = 0;
  bool ModifiedBefore = false;
  int64_t Size = 0;  // Bytes(), counted once when the step is kept

  // Counts the bytes carried, marks included, but not the patch records themselves. MaxUndo is
  // compared with this figure.
  int64_t Bytes() const {
    int64_t n = 0;
    for (const TPatch& p : Patches) n += static_cast<int64_t>(p.Old.size() + p.New.size() + p.OldFlags.size());
    return n;
  }
};

// Pixel geometry of one row at a font and row width.
struct THexEditor::TLayout {
  int CharWidth = 8;
  int RowHeight = 16;
  int Ascent = 12;
  int RulerHeight = 0;
  // The horizontal positions count from the left edge of the unscrolled row; painting adds the
  // scroll offset and HitTest takes it out again.
  int GutterWidth = 0;
  int HexStart = 0;
  int CharStart = 0;
  int TotalWidth = 0;
  int BytesPerRow = 16;
  std::vector<int> ByteX;  // from HexStart
};

// Mixes fixed colours with those of the application palette. The palette is read at the time of
// the call, so a later palette change does not reach colours already stored.
THexColors DefaultHexColors() {
  const QPalette palette = QGuiApplication::palette();
  THexColors c;
  c.Background = palette.color(QPalette::Base);
  c.FontColor = palette.color(QPalette::Text);
  c.ChangedText = QColor(128, 0, 0);          // maroon
  c.ChangedBackground = QColor(255, 255, 168);
  c.OldTextDifferent = QColor(255, 0, 0);
  c.CursorFrame = QColor(0, 0, 128);          // navy
  c.NonFocusCursorFrame = QColor(0, 255, 255);  // aqua
  c.Offset = QColor(0, 0, 0);
  c.OffsetBackground = palette.color(QPalette::Button);
  c.CurrentOffset = palette.color(QPalette::Highlight);
  c.CurrentOffsetBackground = palette.color(QPalette::Dark);
  c.OddColumn = QColor(0, 0, 255);
  c.EvenColumn = QColor(0, 0, 128);
  c.Grid = palette.color(QPalette::Button);
  // The same colour as Background, which makes paintEvent skip the separate fill for the active
  // field.
  c.ActiveFieldBackground = palette.color(QPalette::Base);
  return c;
}

THexEditor::THexEditor(QWidget* Owner) : QAbstractScrollArea(Owner) {
  // Set before the font: setFont can send a FontChange event, whose handler runs Layout, and
  // Layout formats an offset. The result is dereferenced at once, so the default text must be one
  // that ParseOffsetFormat accepts.
  FOffsetFormat = *ParseOffsetFormat(kOffsetFormatHex);
  FColors = DefaultHexColors();
  setFont(DefaultHexFont());
  FPrintFont = DefaultHexFont();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setCursor(Qt::IBeamCursor);
  verticalScrollBar()->setSingleStep(1);
  UpdateScrollBars();
}

// Defaulted here because TUndoStep is complete only in this file, and the undo and redo lists hold
// the steps by value.
THexEditor::~THexEditor() = default;

// ---- data ------------------------------------------------------------------------------

void THexEditor::LoadFromData(std::string_view Bytes) {
  // The resize leaves new bytes unset, which is fine because the copy below overwrites the whole
  // buffer.
  FData.resize(Bytes.size());
  if (!Bytes.empty()) std::memcpy(FData.data(), Bytes.data(), Bytes.size());
  // A second copy of the image for LoadedByte. Edits work on FData alone, so this one keeps the
  // bytes as loaded.
  FLoaded = FData;
  FChangedFlags.clear();  // keeps its room: marking the next image's bytes needs no fresh pages
  FUndo.clear();
  FUndoSize = 0;
  FRedo.clear();
  // The name and the read-only mark are reset here, so LoadFromFile has to set them after this
  // call.
  FFileName.clear();
  FReadOnlyFile = false;
  FModified = false;
  // Insert mode, the bookmarks and the display settings survive a load. A bookmark beyond the new
  // end stays stored, but GotoBookmark refuses it.
  FCursor = 0;
  FSecondDigit = false;
  FSelAnchor = -1;
  verticalScrollBar()->setValue(0);
  LayoutChanged();
  DataChanged();
  emit SelectionChanged();
}

bool THexEditor::LoadFromFile(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  // readAll returns what it got even when reading failed, so the error state decides. The old
  // image is still in place at this point.
  if (file.error() != QFileDevice::NoError) return false;
  LoadFromData(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  FFileName = FileName;
  // This mark does not block editing: EditAllowed looks at FReadOnlyView alone.
  FReadOnlyFile = !QFileInfo(FileName).isWritable();
  emit StateChanged();
  return true;
}

void THexEditor::SaveToFile(const QString& FileName) {
  if (FCreateBackup && QFileInfo::exists(FileName)) {
    const QFileInfo info(FileName);
    // The last suffix is exchanged, not extended: with an extension of ".bak", "image.v2.bin" is
    // kept as "image.v2.bak".
    const QString backup = info.dir().filePath(info.completeBaseName() + FBackupExtension);
    if (backup != FileName) {
      // QFile::copy does not overwrite an existing file, so an earlier backup has to go first.
      QFile::remove(backup);
      // A failed copy throws before the target is opened for writing, so the file still has its
      // old contents.
      if (!QFile::copy(FileName, backup))
        throw std::runtime_error("Cannot create the backup file " + backup.toStdString());
    }
  }
  QFile file(FileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("Cannot create file " + FileName.toStdString() + ": " + file.errorString().toStdString());
  const qint64 written = file.write(reinterpret_cast<const char*>(FData.data()), static_cast<qint64>(FData.size()));
  // write may merely fill QFile's buffer. The flush brings an error such as a full disk to light
  // while it can still be reported.
  if (written != static_cast<qint64>(FData.size()) || !file.flush())
    throw std::runtime_error("Cannot write file " + FileName.toStdString() + ": " + file.errorString().toStdString());
  file.close();
  // Name and marks change after the write has succeeded, so a save that throws leaves them alone.
  // Saving keeps the undo list, the changed marks and the loaded copy.
  FFileName = FileName;
  FReadOnlyFile = false;
  SetModified(false);
}

void THexEditor::Clear() {
  LoadFromData({});
}

// The view points into FData, so it must not be kept across an edit or a load, either of which can
// move or resize the buffer.
std::string_view THexEditor::Data() const {
  return {reinterpret_cast<const char*>(FData.data()), FData.size()};
}

int64_t THexEditor::DataSize() const { return static_cast<int64_t>(FData.size()); }

uint8_t THexEditor::ByteAt(int64_t Offset) const {
  // An offset outside the data reads as 0, the same as a zero byte; check DataSize to tell them
  // apart.
  return Offset >= 0 && Offset < DataSize() ? FData[static_cast<size_t>(Offset)] : 0;
}

std::optional<uint8_t> THexEditor::LoadedByte(int64_t Offset) const {
  // The loaded copy has its own length. After an insertion an offset can exist in the data and not
  // here, and equal offsets need not name the same byte any more.
  if (Offset < 0 || Offset >= static_cast<int64_t>(FLoaded.size())) return std::nullopt;
  return FLoaded[static_cast<size_t>(Offset)];
}

int64_t THexEditor::LoadedSize() const { return static_cast<int64_t>(FLoaded.size()); }

bool THexEditor::ByteChanged(int64_t Offset) const {
  // The marks may be empty while nothing has been marked since the load, hence the check against
  // their own size and not the data's.
  return Offset >= 0 && Offset < static_cast<int64_t>(FChangedFlags.size()) &&
         FChangedFlags[static_cast<size_t>(Offset)] != 0;
}

void THexEditor::SetModified(bool Value) {
  // Setting the same value again sends no signal.
  if (FModified == Value) return;
  FModified = Value;
  emit Changed();
}

void THexEditor::SetReadOnlyFile(bool Value) {
  if (FReadOnlyFile == Value) return;
  FReadOnlyFile = Value;
  emit StateChanged();
}

void THexEditor::DataChanged() {
  // The scroll ranges come first, so that whoever handles Changed finds a top row that fits the
  // new data.
  UpdateScrollBars();
  viewport()->update();
  emit Changed();
}

// ---- editing ---------------------------------------------------------------------------

bool THexEditor::EditAllowed() const { return !FReadOnlyView; }

// Applies a step's patches forward (Old -> New) or backward (New -> Old) in one pass over
// the data, in place, so that thousands of patches cost one move of the image's bytes.
void THexEditor::ApplyStep(const TUndoStep& Step, bool Forward) {
  // Going forward marks the new bytes, so marks are needed. Going backward needs them only if some
  // exist already or the step brings some back.
  const bool flagsWanted = Forward || !FChangedFlags.empty() ||
                           std::any_of(Step.Patches.begin(), Step.Patches.end(),
                                       [](const TUndoStep::TPatch& p) { return !p.OldFlags.empty(); });
  if (flagsWanted && FChangedFlags.size() != FData.size()) {
    // Room left from an earlier image is refilled in place. Without it a new buffer is taken,
    // which for a big image costs little until marks are written.
    if (FChangedFlags.capacity() >= FData.size()) {
      FChangedFlags.assign(FData.size(), 0);
    } else {
      FChangedFlags = ZeroedBytes(FData.size());
    }
  }
  auto putFlags = [&](uint8_t* To, const TUndoStep::TPatch& p, size_t Length) {
    if (Forward) {
      // Bytes put in by an edit or a redo count as changed, even when they equal the old ones.
      std::memset(To, 1, Length);
    } else if (p.OldFlags.size() == Length) {
      // Undo brings back the marks recorded with the replaced bytes. The length test fails when
      // none were recorded, and the bytes then become unmarked.
      std::memcpy(To, p.OldFlags.data(), Length);
    } else {
      std::memset(To, 0, Length);
    }
  };
  // Where each patch lies in the current data, what it takes out and what it puts in.
  struct TMove {
    int64_t At;
    const std::string* Remove;
    const std::string* Put;
    const TUndoStep::TPatch* Patch;
  };
  std::vector<TMove> moves;
  moves.reserve(Step.Patches.size());
  bool grows = false;
  int64_t delta = 0;  // backward: how far the current data's offsets are from the step's
  int64_t newSize = static_cast<int64_t>(FData.size());
  for (const TUndoStep::TPatch& p : Step.Patches) {
    const std::string& remove = Forward ? p.Old : p.New;
    const std::string& put = Forward ? p.New : p.Old;
    // Offsets are stored for the data before the edit, so going backward they need a shift. With
    // patches at 10 and 20 that each turned one byte into three, the second now lies at 20 + 2 =
    // 22.
    moves.push_back({Forward ? p.Offset : p.Offset + delta, &remove, &put, &p});
    const int64_t change = static_cast<int64_t>(put.size()) - static_cast<int64_t>(remove.size());
    // One growing patch selects the back-to-front pass for the whole step, so growing and
    // shrinking patches must not be mixed.
    grows |= change > 0;
    newSize += change;
    if (!Forward) delta += static_cast<int64_t>(p.New.size()) - static_cast<int64_t>(p.Old.size());
  }
  // Writes the bytes and their marks at the same place; To is an offset in the data after the
  // step.
  auto put = [&](int64_t To, const TMove& m) {
    if (m.Put->empty()) return;
    std::memcpy(FData.data() + To, m.Put->data(), m.Put->size());
    if (flagsWanted) putFlags(FChangedFlags.data() + To, *m.Patch, m.Put->size());
  };
  auto keep = [&](int64_t To, int64_t From, int64_t Count) {
    if (Count <= 0 || To == From) return;
    // Source and target usually overlap, so this has to be memmove. The marks travel with their
    // bytes.
    std::memmove(FData.data() + To, FData.data() + From, static_cast<size_t>(Count));
    if (flagsWanted)
      std::memmove(FChangedFlags.data() + To, FChangedFlags.data() + From, static_cast<size_t>(Count));
  };
  const int64_t oldSize = static_cast<int64_t>(FData.size());
  if (!grows) {
    // Front to back: the bytes kept only move towards the start.
    int64_t from = 0;
    int64_t to = 0;
    // For "ABCDEF" with "BC" replaced by "x": A stays, x goes to 1, then DEF moves from 3 to 2,
    // which gives "AxDEF".
    for (const TMove& m : moves) {
      keep(to, from, m.At - from);
      to += m.At - from;
      put(to, m);
      to += static_cast<int64_t>(m.Put->size());
      from = m.At + static_cast<int64_t>(m.Remove->size());
    }
    keep(to, from, oldSize - from);
    // Shrinking has to wait until here, because bytes beyond the new end were still being read.
    FData.resize(static_cast<size_t>(newSize));
    if (flagsWanted) FChangedFlags.resize(static_cast<size_t>(newSize));
    return;
  }
  // Back to front after growing (every patch of a step grows, or none does): the bytes kept
  // only move towards the end.
  FData.resize(static_cast<size_t>(newSize));
  // Growing happens before the moves, since the tail needs room behind the old end. The pointers
  // in moves lead into the step's strings, so a moved data buffer does not upset them.
  if (flagsWanted) FChangedFlags.resize(static_cast<size_t>(newSize));
  int64_t fromEnd = oldSize;
  int64_t toEnd = newSize;
  // For "ABC" with "B" replaced by "xy": C moves from 2 to 3, toEnd becomes 4 - (1 + 2) = 1, and
  // xy goes there. The bytes before the first patch are already in place.
  for (auto m = moves.rbegin(); m != moves.rend(); ++m) {
    const int64_t after = m->At + static_cast<int64_t>(m->Remove->size());
    const int64_t count = fromEnd - after;
    keep(toEnd - count, after, count);
    toEnd -= count + static_cast<int64_t>(m->Put->size());
    put(toEnd, *m);
    fromEnd = m->At;
  }
}

// Keeps a done step for undo within MaxUndo bytes. A step larger than the bound empties the
// undo list: the earlier steps could no longer be reached.
void THexEditor::Record(TUndoStep&& Step) {
  // Steps waiting for redo hold offsets into data that this edit has just replaced, so they cannot
  // be applied any more.
  FRedo.clear();
  Step.Size = Step.Bytes();
  if (Step.Size > FMaxUndo) {
    FUndo.clear();
    FUndoSize = 0;
    return;
  }
  FUndoSize += Step.Size;
  FUndo.push_back(std::move(Step));
  TrimUndo();
}

// Drops the oldest steps until the kept ones fit in MaxUndo bytes.
void THexEditor::TrimUndo() {
  size_t drop = 0;
  while (FUndoSize > FMaxUndo && drop < FUndo.size()) FUndoSize -= FUndo[drop++].Size;
  // The steps to drop are counted first and erased in one go, because an erase at the front shifts
  // all the steps kept.
  FUndo.erase(FUndo.begin(), FUndo.begin() + static_cast<std::ptrdiff_t>(drop));
}

// One range replaced as one undo step. Count 0 inserts and empty Bytes deletes. The cursor stays
// unless it would fall outside the data, and no SelectionChanged is sent; callers that want either
// do it afterwards.
bool THexEditor::ReplaceBytes(int64_t Offset, int64_t Count, std::string_view Bytes, const QString& Description) {
  if (!EditAllowed() || Offset < 0 || Count < 0 || Offset + Count > DataSize()) return false;
  // Nothing out and nothing in is refused, so no empty step reaches the undo list.
  if (Count == 0 && Bytes.empty()) return false;
  TUndoStep step;
  step.Description = Description;
  step.CursorBefore = FCursor;
  step.ModifiedBefore = FModified;
  TUndoStep::TPatch patch;
  patch.Offset = Offset;
  patch.Old.assign(reinterpret_cast<const char*>(FData.data() + Offset), static_cast<size_t>(Count));
  // A copy taken before the data moves, so Bytes may even point into the image itself.
  patch.New.assign(Bytes);
  if (!FChangedFlags.empty())
    patch.OldFlags.assign(reinterpret_cast<const char*>(FChangedFlags.data() + Offset), static_cast<size_t>(Count));
  step.Patches.push_back(std::move(patch));
  // The step is applied before it is recorded, because Record takes it over and may drop it for
  // its size.
  ApplyStep(step, true);
  step.CursorAfter = Offset + static_cast<int64_t>(Bytes.size());
  Record(std::move(step));
  FModified = true;
  // An anchor beyond the shortened data would select bytes that no longer exist.
  if (FSelAnchor >= DataSize()) FSelAnchor = -1;
  // In insert mode the cursor may stand one place behind the last byte: with 16 bytes it goes up
  // to 16, in overwrite mode up to 15.
  FCursor = std::clamp<int64_t>(FCursor, 0, std::max<int64_t>(DataSize() - (FInsertMode ? 0 : 1), 0));
  DataChanged();
  return true;
}

bool THexEditor::SetByte(int64_t Offset, uint8_t Value) {
  if (Offset < 0 || Offset >= DataSize()) return false;
  const char c = static_cast<char>(Value);
  // A whole undo step for one byte, so the two digits typed into a byte are undone one at a time.
  return ReplaceBytes(Offset, 1, std::string_view(&c, 1), tr("Change byte"));
}

bool THexEditor::ReplaceSelection(std::string_view Bytes) {
  if (!HasSelection()) return false;
  // Start and count are read before the edit, because ReplaceBytes can drop the anchor and move
  // the cursor, from which both are computed.
  const int64_t start = SelStart();
  const int64_t count = SelCount();
  if (!ReplaceBytes(start, count, Bytes, Bytes.empty() ? tr("Delete") : tr("Replace"))) return false;
  if (Bytes.empty()) {
    FSelAnchor = -1;
    FCursor = std::clamp<int64_t>(start, 0, std::max<int64_t>(DataSize() - 1, 0));
  } else {
    // The new bytes stay selected, and the selection includes both ends: three bytes put at 4 give
    // anchor 4 and cursor 6.
    FSelAnchor = start;
    FCursor = start + static_cast<int64_t>(Bytes.size()) - 1;
  }
  FSecondDigit = false;
  EnsureCursorVisible();
  emit SelectionChanged();
  return true;
}

bool THexEditor::DeleteSelection() { return ReplaceSelection({}); }

// Finds all the matches in the unchanged data first and then applies them as one step, so a
// replacement is not searched again and one Undo takes back the whole run. Progress is called
// while the search still reads the data, so it must not edit it.
int64_t THexEditor::ReplaceAll(std::string_view Find, std::string_view Replacement, int64_t Start, bool IgnoreCase,
                               const std::function<void(int64_t)>& Progress) {
  if (!EditAllowed() || Find.empty()) return 0;
  const std::string_view data = Data();
  TUndoStep step;
  step.Description = tr("Replace");
  step.CursorBefore = FCursor;
  step.ModifiedBefore = FModified;
  const bool keepFlags = !FChangedFlags.empty();
  int64_t at = std::max<int64_t>(Start, 0);
  int64_t count = 0;
  int64_t last = -1;
  for (;;) {
    const int64_t hit = FindBytes(data, Find, at, -1, IgnoreCase);
    if (hit < 0) break;
    TUndoStep::TPatch patch;
    patch.Offset = hit;
    patch.Old.assign(data.substr(static_cast<size_t>(hit), Find.size()));
    patch.New.assign(Replacement);
    if (keepFlags)
      patch.OldFlags.assign(reinterpret_cast<const char*>(FChangedFlags.data() + hit), Find.size());
    step.Patches.push_back(std::move(patch));
    ++count;
    last = hit;
    if (Progress && count % 256 == 0) Progress(hit);
    // Going on behind the match keeps the patches in rising order and free of overlaps, as
    // ApplyStep needs them.
    at = hit + static_cast<int64_t>(Find.size());
  }
  if (count == 0) return 0;
  // Reports the last match unless the loop has just done so, which happens when the count is a
  // multiple of 256.
  if (Progress && count % 256 != 0) Progress(last);
  ApplyStep(step, true);
  const int64_t delta = static_cast<int64_t>(Replacement.size()) - static_cast<int64_t>(Find.size());
  // Where the last match lies after the earlier ones have shifted it. For three matches at 10, 20
  // and 30 and two bytes replaced by five: 30 + 3 * 2 = 36.
  const int64_t lastNew = last + delta * (count - 1);
  step.CursorAfter = lastNew + static_cast<int64_t>(Replacement.size());
  Record(std::move(step));
  FModified = true;
  if (Replacement.empty()) {
    FSelAnchor = -1;
    FCursor = std::clamp<int64_t>(lastNew, 0, std::max<int64_t>(DataSize() - 1, 0));
  } else {
    FSelAnchor = lastNew;
    FCursor = lastNew + static_cast<int64_t>(Replacement.size()) - 1;
  }
  FSecondDigit = false;
  // This comes before EnsureCursorVisible, because SetTopRow is limited by the scroll range, which
  // must already cover the new rows.
  DataChanged();
  EnsureCursorVisible();
  emit SelectionChanged();
  return count;
}

// Works by rebuilding the bytes from Offset to the end out of halves and replacing them as one
// range. The undo step therefore holds the old and the new tail, which near the start of a large
// image can exceed MaxUndo and empty the undo list.
bool THexEditor::InsertNibble(int64_t Offset, bool HighNibble) {
  if (!EditAllowed() || Offset < 0 || Offset > DataSize()) return false;
  // Behind the last byte there is no byte to split, so only a first half may go there, and only
  // when the data may grow.
  if (Offset == DataSize() && (FNoSizeChange || !HighNibble)) return false;
  // The halves from the insertion point on, shifted one half to the right.
  const int64_t first = Offset * 2 + (HighNibble ? 0 : 1);
  const int64_t halves = DataSize() * 2;
  std::string tail;
  // With a fixed size the last half drops out. Otherwise the count of halves becomes odd and is
  // rounded up to a whole byte, filled with 0.
  const int64_t newHalves = FNoSizeChange ? halves : halves + 1;
  const int64_t newBytes = (newHalves + 1) / 2;
  // Gives half h of the result. For 12 34 with a half inserted before the 2, first is 1 and the
  // halves are 1, 0, 2, 3, 4, 0, so the bytes become 10 23 40, or 10 23 with a fixed size.
  auto halfAt = [&](int64_t h) -> int {
    if (h < first) return h % 2 == 0 ? FData[static_cast<size_t>(h / 2)] >> 4 : FData[static_cast<size_t>(h / 2)] & 15;
    if (h == first) return 0;
    const int64_t src = h - 1;
    if (src >= halves) return 0;
    return src % 2 == 0 ? FData[static_cast<size_t>(src / 2)] >> 4 : FData[static_cast<size_t>(src / 2)] & 15;
  };
  for (int64_t b = Offset; b < newBytes; ++b)
    tail += static_cast<char>(halfAt(b * 2) << 4 | halfAt(b * 2 + 1));
  return ReplaceBytes(Offset, DataSize() - Offset, tail, tr("Insert nibble"));
}

bool THexEditor::DeleteNibble(int64_t Offset, bool HighNibble) {
  if (!EditAllowed() || Offset < 0 || Offset >= DataSize()) return false;
  const int64_t first = Offset * 2 + (HighNibble ? 0 : 1);
  const int64_t halves = DataSize() * 2;
  // The data keeps its size: a 0 half comes in at the end.
  const int64_t newBytes = DataSize();
  // Halves from the deleted one on come from one place further right. For 12 34 without its 2 the
  // halves are 1, 3, 4 and a 0 from beyond the end: 13 40.
  auto halfAt = [&](int64_t h) -> int {
    const int64_t src = h < first ? h : h + 1;
    if (src >= halves) return 0;
    return src % 2 == 0 ? FData[static_cast<size_t>(src / 2)] >> 4 : FData[static_cast<size_t>(src / 2)] & 15;
  };
  std::string tail;
  for (int64_t b = Offset; b < newBytes; ++b) tail += static_cast<char>(halfAt(b * 2) << 4 | halfAt(b * 2 + 1));
  return ReplaceBytes(Offset, DataSize() - Offset, tail, tr("Delete nibble"));
}

bool THexEditor::InsertNibbleAtCursor() {
  // In the character field the cursor stands for a whole byte, so the second-digit state does not
  // count there and the first half is used.
  return InsertNibble(FCursor, !(FSecondDigit && !FInCharField));
}

bool THexEditor::DeleteNibbleAtCursor() {
  return DeleteNibble(FCursor, !(FSecondDigit && !FInCharField));
}

// ---- undo ------------------------------------------------------------------------------

bool THexEditor::CanUndo() const { return !FUndo.empty() && !FReadOnlyView; }
bool THexEditor::CanRedo() const { return !FRedo.empty() && !FReadOnlyView; }

bool THexEditor::Undo() {
  if (!CanUndo()) return false;
  TUndoStep step = std::move(FUndo.back());
  FUndo.pop_back();
  // Steps waiting for redo do not count towards MaxUndo; Redo adds the size again.
  FUndoSize -= step.Size;
  ApplyStep(step, false);
  FCursor = std::clamp<int64_t>(step.CursorBefore, 0, std::max<int64_t>(DataSize() - 1, 0));
  FSelAnchor = -1;
  FModified = step.ModifiedBefore;
  // Moved over only after it has been applied, since the move empties the local step.
  FRedo.push_back(std::move(step));
  DataChanged();
  // Needs the scroll range that DataChanged has just refreshed for the restored size.
  EnsureCursorVisible();
  emit SelectionChanged();
  return true;
}

bool THexEditor::Redo() {
  if (!CanRedo()) return false;
  TUndoStep step = std::move(FRedo.back());
  FRedo.pop_back();
  ApplyStep(step, true);
  FCursor = std::clamp<int64_t>(step.CursorAfter, 0, std::max<int64_t>(DataSize() - 1, 0));
  FSelAnchor = -1;
  FModified = true;
  FUndoSize += step.Size;
  FUndo.push_back(std::move(step));
  // The bound may have been lowered while the step was on the redo list, so it is enforced again.
  TrimUndo();
  DataChanged();
  EnsureCursorVisible();
  emit SelectionChanged();
  return true;
}

QString THexEditor::UndoDescription() const { return FUndo.empty() ? QString() : FUndo.back().Description; }

// Drops the history alone; the data, the changed marks and the modified mark stay as they are.
void THexEditor::ResetUndo() {
  FUndo.clear();
  FRedo.clear();
  FUndoSize = 0;
  emit StateChanged();
}

void THexEditor::SetMaxUndo(int64_t Value) {
  // A bound of 0 keeps no steps at all, since a step holds at least one byte. Negative values are
  // taken as 0.
  FMaxUndo = std::max<int64_t>(Value, 0);
  TrimUndo();
}

int64_t THexEditor::UndoBytes() const { return FUndoSize; }

// ---- clipboard -------------------------------------------------------------------------

bool THexEditor::CanCopy() const { return HasSelection(); }

bool THexEditor::CanCut() const { return HasSelection() && EditAllowed() && !FNoSizeChange; }

// Converts the clipboard contents to bytes to find the answer, so a text without usable bytes does
// not count as something to paste.
bool THexEditor::CanPaste() const { return EditAllowed() && !ClipboardBytes().empty(); }

void THexEditor::Copy() {
  if (!CanCopy()) return;
  const std::string bytes = SelectionBytes();
  auto* mime = new QMimeData;
  // The private format carries the bytes exactly, whatever the text form below loses or changes.
  mime->setData(QString::fromLatin1(kHexMime), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  QString text;
  if (FClipboardAsHexText) {
    // Room for two digits and a blank per byte.
    text.reserve(static_cast<qsizetype>(bytes.size() * 3));
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i != 0) text += u' ';
      // The high half is written first, even when FSwapNibbles shows the digits the other way
      // round.
      const int b = static_cast<uint8_t>(bytes[i]);
      text += QChar(HexDigitChar(b >> 4, FHexLowerCase));
      text += QChar(HexDigitChar(b, FHexLowerCase));
    }
  } else {
    text = QString::fromStdString(foundation::FromAnsi(foundation::AnsiString(bytes), 1252));
  }
  mime->setText(text);
  // The clipboard takes ownership of the mime object, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(mime);
}

void THexEditor::Cut() {
  if (!CanCut()) return;
  // Copy has to come first, as deleting drops the selection it reads.
  Copy();
  DeleteSelection();
}

std::string THexEditor::ClipboardBytes() const {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (mime == nullptr) return {};
  // The view's own format wins over any text beside it and is read even when other formats are
  // switched off.
  if (mime->hasFormat(QString::fromLatin1(kHexMime))) return mime->data(QString::fromLatin1(kHexMime)).toStdString();
  if (!FSupportsOtherClipFormats || !mime->hasText()) return {};
  const QString text = mime->text();
  // The same switch that shapes the text in Copy decides how foreign text is read, either as hex
  // digits or as Windows-1252 characters.
  if (FClipboardAsHexText) return HexDigitsToBytes(text.toStdString(), false);
  return foundation::ToAnsi(text.toStdString(), 1252).str();
}

void THexEditor::Paste() {
  if (!EditAllowed()) return;
  const std::string bytes = ClipboardBytes();
  if (bytes.empty()) return;
  // A selection is replaced from its start, wherever in it the cursor stands; without one the
  // bytes go in at the cursor.
  int64_t at = HasSelection() ? SelStart() : FCursor;
  int64_t count = HasSelection() ? SelCount() : 0;
  std::string put = bytes;
  if (!FInsertMode || FNoSizeChange) {
    // Overwrite: the pasted bytes replace as many bytes (or the selection), never beyond the end.
    count = std::max<int64_t>(count, static_cast<int64_t>(put.size()));
    count = std::min<int64_t>(count, DataSize() - at);
    // A fixed size cuts or zero-fills the pasted bytes to the number replaced: with ten bytes and
    // the cursor at 8, five pasted bytes become two.
    if (FNoSizeChange) put.resize(static_cast<size_t>(std::max<int64_t>(count, 0)));
  }
  if (count < 0 || at > DataSize()) return;
  if (!ReplaceBytes(at, count, put, tr("Paste"))) return;
  FSelAnchor = -1;
  // The cursor goes behind the pasted bytes, or onto the last byte when they reach the end.
  FCursor = std::clamp<int64_t>(at + static_cast<int64_t>(put.size()), 0, std::max<int64_t>(DataSize() - 1, 0));
  FSecondDigit = false;
  EnsureCursorVisible();
  emit SelectionChanged();
}

// ---- cursor and selection --------------------------------------------------------------

void THexEditor::SetCursorPos(int64_t Offset) {
  FSelAnchor = -1;
  MoveCursor(Offset, false, false);
}

void THexEditor::SetInCharField(bool Value) {
  if (FInCharField == Value) return;
  FInCharField = Value;
  // The second-digit state belongs to the hex field, so a change of field starts again at the
  // first digit.
  FSecondDigit = false;
  viewport()->update();
  emit SelectionChanged();
}

// The anchor may lie on either side of the cursor. Anchor 9 and cursor 5 give start 5, end 9 and,
// with both ends included, a count of 5.
int64_t THexEditor::SelStart() const { return HasSelection() ? std::min(FSelAnchor, FCursor) : -1; }
int64_t THexEditor::SelEnd() const { return HasSelection() ? std::max(FSelAnchor, FCursor) : -1; }
int64_t THexEditor::SelCount() const { return HasSelection() ? SelEnd() - SelStart() + 1 : 0; }

void THexEditor::SetSelection(int64_t From, int64_t To) {
  // Empty data has no byte to select, so the call changes nothing and sends no signal.
  if (DataSize() == 0) return;
  const int64_t last = DataSize() - 1;
  FSelAnchor = std::clamp<int64_t>(From, 0, last);
  // The cursor goes to To, so swapped arguments select the same bytes with the cursor at the other
  // end.
  FCursor = std::clamp<int64_t>(To, 0, last);
  FSecondDigit = false;
  EnsureCursorVisible();
  viewport()->update();
  emit SelectionChanged();
}

void THexEditor::SelectAll() {
  if (DataSize() > 0) SetSelection(0, DataSize() - 1);
}

void THexEditor::ClearSelection() {
  if (FSelAnchor < 0) return;
  FSelAnchor = -1;
  viewport()->update();
  emit SelectionChanged();
}

std::string THexEditor::SelectionBytes() const {
  if (!HasSelection()) return {};
  return std::string(Data().substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelCount())));
}

// The scroll bar is the one place where the top row is kept; its unit is rows, not pixels.
int64_t THexEditor::TopRow() const { return verticalScrollBar()->value(); }

void THexEditor::SetTopRow(int64_t Row) {
  // Clamping before the cast keeps a large row number from overflowing the int.
  verticalScrollBar()->setValue(static_cast<int>(std::clamp<int64_t>(Row, 0, verticalScrollBar()->maximum())));
}

int64_t THexEditor::RowCount() const {
  const int64_t bpr = BytesPerRow();
  // Insert mode has one more cursor position, behind the last byte. At 16 bytes per row, 32 bytes
  // fill two rows, and insert mode adds a third.
  const int64_t bytes = DataSize() + (FInsertMode ? 1 : 0);
  return std::max<int64_t>(1, (bytes + bpr - 1) / bpr);
}

int THexEditor::VisibleRowCount() const {
  const TLayout l = Layout(font(), BytesPerRow());
  // Counts whole rows, since the cursor should not come to rest on one cut off at the bottom;
  // paintEvent also counts the partial one.
  return std::max(1, (viewport()->height() - l.RulerHeight) / l.RowHeight);
}

THexViewPosition THexEditor::Position() const {
  return {FCursor, FInCharField, FSecondDigit, TopRow(), horizontalScrollBar()->value()};
}

void THexEditor::SetPosition(const THexViewPosition& Value) {
  // The position may have been taken from other or longer data, so the cursor is held to the last
  // byte. Any selection is dropped, not restored.
  FCursor = std::clamp<int64_t>(Value.Cursor, 0, std::max<int64_t>(DataSize() - 1, 0));
  FInCharField = Value.InCharField;
  FSecondDigit = Value.SecondDigit;
  FSelAnchor = -1;
  SetTopRow(Value.TopRow);
  horizontalScrollBar()->setValue(Value.LeftPixel);
  viewport()->update();
  emit SelectionChanged();
}

void THexEditor::ShowSameAs(const THexEditor& Other) {
  const int64_t last = std::max<int64_t>(DataSize() - 1, 0);
  // The other view may hold more bytes than this one, so its cursor and anchor are limited to the
  // data here; an anchor of -1 means no selection and is passed on as such.
  const int64_t cursor = std::clamp<int64_t>(Other.FCursor, 0, last);
  const int64_t anchor = Other.FSelAnchor < 0 ? -1 : std::clamp<int64_t>(Other.FSelAnchor, 0, last);
  const int64_t top = Other.TopRow();
  const int left = Other.horizontalScrollBar()->value();
  // Leaving without a signal when the positions agree keeps two views that follow each other from
  // answering back and forth.
  if (cursor == FCursor && anchor == FSelAnchor && top == TopRow() && left == horizontalScrollBar()->value()) return;
  FCursor = cursor;
  FSelAnchor = anchor;
  FInCharField = Other.FInCharField;
  SetTopRow(top);
  horizontalScrollBar()->setValue(left);
  viewport()->update();
  emit SelectionChanged();
}

// Scrolls vertically and by the least amount needed. With 20 rows visible from row 0, a cursor in
// row 25 makes row 6 the top one, so that it becomes the last row shown.
void THexEditor::EnsureCursorVisible() {
  const int64_t bpr = BytesPerRow();
  const int64_t row = FCursor / bpr;
  const int visible = VisibleRowCount();
  if (row < TopRow()) {
    SetTopRow(row);
  } else if (row >= TopRow() + visible) {
    SetTopRow(row - visible + 1);
  }
}

// The common path for keyboard and mouse movement: the target is clamped here, so callers may pass
// offsets before the start or beyond the end.
void THexEditor::MoveCursor(int64_t Offset, bool SecondDigit, bool Extend) {
  const int64_t last = std::max<int64_t>(DataSize() - (FInsertMode ? 0 : 1), 0);
  const int64_t target = std::clamp<int64_t>(Offset, 0, last);
  if (Extend) {
    // The first extending move anchors the selection at the old cursor position, so this has to
    // happen before FCursor changes.
    if (FSelAnchor < 0) FSelAnchor = FCursor;
  } else {
    FSelAnchor = -1;
  }
  FCursor = target;
  // The selection includes the byte under the cursor, so while extending, the place behind the
  // last byte is not allowed even in insert mode.
  if (Extend && FCursor >= DataSize()) FCursor = std::max<int64_t>(DataSize() - 1, 0);
  FSecondDigit = SecondDigit;
  EnsureCursorVisible();
  viewport()->update();
  emit SelectionChanged();
}

// ---- find ------------------------------------------------------------------------------

std::string THexEditor::PrepareFindReplaceData(const QString& Text, bool IsText) const {
  // With swapped nibbles the digits are read in the order in which the view shows them.
  if (!IsText) return HexDigitsToBytes(Text.toStdString(), FSwapNibbles);
  return foundation::ToAnsi(Text.toStdString(), 1252).str();
}

int64_t THexEditor::Find(std::string_view Pattern, int64_t Start, int64_t Last, bool IgnoreCase) const {
  return FindBytes(Data(), Pattern, Start, Last, IgnoreCase);
}

// ---- bookmarks -------------------------------------------------------------------------

THexBookmark THexEditor::Bookmark(int Index) const {
  return Index >= 0 && Index < 10 ? FBookmarks[static_cast<size_t>(Index)] : THexBookmark{};
}

void THexEditor::SetBookmark(int Index, int64_t Offset, bool InCharField) {
  if (Index < 0 || Index > 9) return;
  // Offsets from 0 up count as set, so a negative one is raised to 0 and does not turn into an
  // unset mark.
  FBookmarks[static_cast<size_t>(Index)] = THexBookmark{std::max<int64_t>(Offset, 0), InCharField};
  viewport()->update();
}

void THexEditor::ClearBookmark(int Index) {
  if (Index < 0 || Index > 9) return;
  FBookmarks[static_cast<size_t>(Index)] = THexBookmark{};
  viewport()->update();
}

void THexEditor::ClearBookmarks() {
  FBookmarks = THexBookmarks{};
  viewport()->update();
}

bool THexEditor::GotoBookmark(int Index) {
  const THexBookmark mark = Bookmark(Index);
  // Edits do not move bookmarks, so one can lie beyond the end after a deletion. It is refused
  // here but stays stored.
  if (mark.Offset < 0 || mark.Offset >= DataSize()) return false;
  // Set before the cursor moves, so that the signal from the move already finds the right field.
  FInCharField = mark.InCharField;
  SetCursorPos(mark.Offset);
  return true;
}

bool THexEditor::HasBookmarks() const {
  return std::any_of(FBookmarks.begin(), FBookmarks.end(), [](const THexBookmark& b) { return b.Offset >= 0; });
}

QString THexEditor::BookmarksText() const { return QString::fromStdString(BookmarksToText(FBookmarks)); }

void THexEditor::SetBookmarksText(const QString& Text) {
  // Replaces the whole set, including marks made since the text was written.
  FBookmarks = BookmarksFromText(Text.toStdString());
  viewport()->update();
}

// ---- layout ----------------------------------------------------------------------------

int THexEditor::BytesPerRow() const { return FAutoBytesPerRow ? FAutoRowWidth : FBytesPerRow; }

void THexEditor::SetBytesPerRow(int Value) {
  // Values out of range are ignored without notice. The current width is still accepted while the
  // automatic width is on, because setting it switches that off.
  if (Value < 1 || Value > 255 || (Value == FBytesPerRow && !FAutoBytesPerRow)) return;
  FBytesPerRow = Value;
  FAutoBytesPerRow = false;
  // A block cannot be wider than the row that holds it.
  if (FBytesPerBlock > Value) FBytesPerBlock = Value;
  LayoutChanged();
}

void THexEditor::SetAutoBytesPerRow(bool Value) {
  if (FAutoBytesPerRow == Value) return;
  // FBytesPerRow keeps its value meanwhile and applies again once the automatic width is switched
  // off.
  FAutoBytesPerRow = Value;
  LayoutChanged();
}

void THexEditor::SetBytesPerColumn(int Value) {
  if (Value < 1 || Value > 255 || Value == FBytesPerColumn) return;
  FBytesPerColumn = Value;
  LayoutChanged();
}

void THexEditor::SetBytesPerUnit(int Value) {
  if (Value < 1 || Value > 8 || Value == FBytesPerUnit) return;
  FBytesPerUnit = Value;
  LayoutChanged();
}

void THexEditor::SetBytesPerBlock(int Value) {
  // A block size of 0 is valid and means no gaps between blocks.
  if (Value < 0 || Value > 255 || Value == FBytesPerBlock) return;
  FBytesPerBlock = Value;
  LayoutChanged();
}

bool THexEditor::SetOffsetFormat(const QString& Value) {
  const auto format = ParseOffsetFormat(Value.toStdString());
  // A text that cannot be parsed leaves the old format in use.
  if (!format) return false;
  FOffsetFormat = *format;
  // The text is kept as given, because SettingsText writes it out again.
  FOffsetFormatText = Value;
  LayoutChanged();
  return true;
}

QString THexEditor::GetOffsetString(int64_t Offset) const {
  // An offset's text can depend on the data size, the row width and the unit, so its width is
  // measured anew in Layout and not stored.
  const TOffsetContext context{DataSize(), BytesPerRow(), FBytesPerUnit, FHexLowerCase};
  return QString::fromStdString(FormatOffset(FOffsetFormat, Offset, context));
}

void THexEditor::SetShowRuler(bool Value) {
  if (FShowRuler == Value) return;
  FShowRuler = Value;
  LayoutChanged();
}

void THexEditor::SetRulerNumberBase(int Value) {
  // HexDigitChar has sixteen digits, which sets the upper limit of the base.
  if (Value < 2 || Value > 16 || Value == FRulerNumberBase) return;
  FRulerNumberBase = Value;
  LayoutChanged();
}

void THexEditor::SetTranslation(THexTranslation Value) {
  if (FTranslation == Value) return;
  FTranslation = Value;
  LayoutChanged();
}

QString THexEditor::TranslationName() const {
  return FTranslation == THexTranslation::tkASCII ? QStringLiteral("ASC") : QStringLiteral("WIN");
}

void THexEditor::SetSwapNibbles(bool Value) {
  if (FSwapNibbles == Value) return;
  FSwapNibbles = Value;
  LayoutChanged();
}

void THexEditor::SetHexLowerCase(bool Value) {
  if (FHexLowerCase == Value) return;
  FHexLowerCase = Value;
  LayoutChanged();
}

void THexEditor::SetDrawGridLines(bool Value) {
  FDrawGridLines = Value;
  LayoutChanged();
}

void THexEditor::SetDrawGutter3D(bool Value) {
  FDrawGutter3D = Value;
  LayoutChanged();
}

void THexEditor::SetFocusFrame(bool Value) {
  FFocusFrame = Value;
  viewport()->update();
}

void THexEditor::SetGraySelectionIfNotFocused(bool Value) {
  FGraySelectionIfNotFocused = Value;
  viewport()->update();
}

void THexEditor::SetShowPositionIfNotFocused(bool Value) {
  FShowPositionIfNotFocused = Value;
  viewport()->update();
}

void THexEditor::SetMaskChar(char Value) {
  FMaskChar = Value;
  viewport()->update();
}

void THexEditor::SetColors(const THexColors& Value) {
  FColors = Value;
  viewport()->update();
}

// Returns whether the mode asked for is now in force; asking for the current one succeeds too.
// Switching on is refused when insert mode is not allowed or the size is fixed.
bool THexEditor::SetInsertMode(bool Value) {
  if (Value && (!FAllowInsertMode || FNoSizeChange)) return false;
  if (FInsertMode != Value) {
    FInsertMode = Value;
    // Outside insert mode the cursor has no place behind the last byte, so it steps back onto it.
    if (!Value && FCursor >= DataSize()) FCursor = std::max<int64_t>(DataSize() - 1, 0);
    // RowCount depends on the mode, so the scroll range has to be worked out again.
    LayoutChanged();
  }
  return true;
}

void THexEditor::SetAllowInsertMode(bool Value) {
  FAllowInsertMode = Value;
  if (!Value) SetInsertMode(false);
  emit StateChanged();
}

void THexEditor::SetReadOnlyView(bool Value) {
  if (FReadOnlyView == Value) return;
  FReadOnlyView = Value;
  viewport()->update();
  emit StateChanged();
}

void THexEditor::SetNoSizeChange(bool Value) {
  FNoSizeChange = Value;
  // Insert mode would change the size. It is not brought back when the size is freed again.
  if (Value) SetInsertMode(false);
  emit StateChanged();
}

void THexEditor::LayoutChanged() {
  // The automatic width comes first, since the row count and with it the scroll range depend on
  // it.
  UpdateAutoRowWidth();
  UpdateScrollBars();
  viewport()->update();
  emit StateChanged();
}

// The single source of horizontal and vertical positions, for any font and row width.
// UpdateAutoRowWidth tries widths with it and printing passes its own font, so it must not rely on
// the view's current ones.
THexEditor::TLayout THexEditor::Layout(const QFont& Font, int Bpr) const {
  const QFontMetrics metrics(Font);
  TLayout l;
  // The width of "0" stands for all characters, which holds only for a font of fixed pitch.
  l.CharWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
  l.RowHeight = std::max(1, metrics.height() + 2);
  l.Ascent = metrics.ascent() + 1;
  l.RulerHeight = FShowRuler ? l.RowHeight : 0;
  l.BytesPerRow = std::max(1, Bpr);
  // Measured with the last offset in the data, so the gutter can widen as the image grows.
  const int offsetChars = static_cast<int>(GetOffsetString(std::max<int64_t>(DataSize() - 1, 0)).size());
  // The offset and, after it, room for a bookmark digit.
  l.GutterWidth = (offsetChars + 3) * l.CharWidth + 4;
  l.HexStart = l.GutterWidth + l.CharWidth / 2;
  l.ByteX.resize(static_cast<size_t>(l.BytesPerRow));
  for (int i = 0; i < l.BytesPerRow; ++i) {
    const int columnGaps = i / FBytesPerColumn;
    const int blockGaps = FBytesPerBlock > 0 ? i / FBytesPerBlock : 0;
    // Gaps add up from the left: one character per full column and half a character per full
    // block. With characters 8 wide, columns of 2 and blocks of 4, byte 5 starts at 80 + 16 + 4 =
    // 100.
    l.ByteX[static_cast<size_t>(i)] = i * 2 * l.CharWidth + columnGaps * l.CharWidth + blockGaps * (l.CharWidth / 2);
  }
  // Two characters for the last byte's digits and one of space behind them.
  const int hexWidth = l.ByteX.back() + 3 * l.CharWidth;
  l.CharStart = l.HexStart + hexWidth + l.CharWidth;
  l.TotalWidth = l.CharStart + l.BytesPerRow * l.CharWidth + l.CharWidth;
  return l;
}

void THexEditor::UpdateAutoRowWidth() {
  if (!FAutoBytesPerRow) return;
  const int width = viewport()->width();
  // The widest row that fits, in whole columns when possible.
  int best = 1;
  int low = 1;
  int high = 255;
  // A longer row is a wider row, so a binary search finds the longest that fits. If not even one
  // byte fits, the width stays at 1.
  while (low <= high) {
    const int mid = (low + high) / 2;
    if (Layout(font(), mid).TotalWidth <= width) {
      best = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  // Cuts back to whole columns: 19 bytes in columns of 4 become 16. A row shorter than one column
  // is left as it is.
  if (best >= FBytesPerColumn) best -= best % FBytesPerColumn;
  FAutoRowWidth = best;
}

void THexEditor::UpdateScrollBars() {
  const TLayout l = Layout(font(), BytesPerRow());
  const int visible = std::max(1, (viewport()->height() - l.RulerHeight) / l.RowHeight);
  const int64_t rows = RowCount();
  // The vertical bar counts rows, the horizontal one below counts pixels.
  verticalScrollBar()->setRange(0, static_cast<int>(std::max<int64_t>(rows - visible, 0)));
  verticalScrollBar()->setPageStep(visible);
  horizontalScrollBar()->setRange(0, std::max(0, l.TotalWidth - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(l.CharWidth);
}

// ---- painting --------------------------------------------------------------------------

void THexEditor::PaintRuler(QPainter& Painter, const TLayout& L, int Top, int Left, bool Printing) const {
  const bool mono = Printing && (FPrintOptions.Flags & pfMonochrome) != 0;
  if (!mono) Painter.fillRect(QRect(Left, Top, L.TotalWidth, L.RulerHeight), FColors.OffsetBackground);
  Painter.setPen(mono ? QColor(Qt::black) : FColors.Offset);
  for (int i = 0; i < L.BytesPerRow; ++i) {
    const int x = Left + L.HexStart + L.ByteX[static_cast<size_t>(i)];
    int v = i;
    QString digits;
    // The loop runs at least once, so that column 0 gets a digit too.
    do {
      digits.prepend(QChar(HexDigitChar(v % FRulerNumberBase, FHexLowerCase)));
      v /= FRulerNumberBase;
    } while (v != 0);
    if (digits.size() < 2) digits.prepend(QLatin1Char('0'));
    // Just the last two digits fit over a byte: in base 2, column 5 is 101 and shows 01. The
    // narrower character field gets the last one.
    Painter.drawText(x, Top + L.Ascent, digits.right(2));
    Painter.drawText(Left + L.CharStart + i * L.CharWidth, Top + L.Ascent, digits.right(1));
  }
  if (!mono && FDrawGutter3D) {
    Painter.setPen(FColors.Grid.darker(130));
    Painter.drawLine(Left, Top + L.RulerHeight - 1, Left + L.TotalWidth, Top + L.RulerHeight - 1);
  }
}

// Draws rows for both the screen and paper and returns how many it drew, which is fewer than asked
// for when the data ends. L must have been made for the painter's current font, or digits and
// backgrounds drift apart.
int THexEditor::PaintRows(QPainter& Painter, const TLayout& L, int64_t FirstRow, int64_t LastRow, int Top, int Left,
                          bool Printing) const {
  const bool mono = Printing && (FPrintOptions.Flags & pfMonochrome) != 0;
  // On paper coloured backgrounds have to be asked for, and monochrome printing rules them out.
  const bool backgrounds = !Printing || (!mono && (FPrintOptions.Flags & pfUseBackgroundColor) != 0);
  const bool boldSelection = Printing && (FPrintOptions.Flags & pfSelectionBold) != 0;
  const bool focused = hasFocus();
  const bool showCursor = !Printing && (focused || FShowPositionIfNotFocused);
  const int64_t size = DataSize();
  const int64_t selStart = SelStart();
  const int64_t selEnd = SelEnd();
  const QPalette pal = palette();
  const QColor selBack = !Printing && !focused && FGraySelectionIfNotFocused ? pal.color(QPalette::Mid)
                                                                              : pal.color(QPalette::Highlight);
  const QColor selText = pal.color(QPalette::HighlightedText);
  QFont boldFont = Painter.font();
  boldFont.setBold(true);
  const QFont plainFont = Painter.font();
  int painted = 0;
  char hex[2];
  for (int64_t row = FirstRow; row <= LastRow; ++row) {
    const int y = Top + static_cast<int>(row - FirstRow) * L.RowHeight;
    const int64_t rowStart = row * L.BytesPerRow;
    // A row that starts right at the end of the data is drawn only on the screen in insert mode,
    // where the cursor can stand in it. It shows its offset and no bytes.
    if (rowStart > size || (rowStart == size && !(FInsertMode && !Printing))) break;
    ++painted;
    // Offset gutter.
    const bool cursorRow = !Printing && FCursor / L.BytesPerRow == row;
    if (!mono) {
      Painter.fillRect(QRect(Left, y, L.GutterWidth, L.RowHeight),
                       cursorRow ? FColors.CurrentOffsetBackground : FColors.OffsetBackground);
    }
    Painter.setPen(mono ? QColor(Qt::black) : (cursorRow ? FColors.CurrentOffset : FColors.Offset));
    Painter.drawText(Left + 2, y + L.Ascent, GetOffsetString(rowStart));
    // The last row may be short; for the empty insert row this gives 0.
    const int count = static_cast<int>(std::min<int64_t>(L.BytesPerRow, size - rowStart));
    for (int i = 0; i < count; ++i) {
      const int64_t offset = rowStart + i;
      const uint8_t b = FData[static_cast<size_t>(offset)];
      const int hx = Left + L.HexStart + L.ByteX[static_cast<size_t>(i)];
      const int cx = Left + L.CharStart + i * L.CharWidth;
      const bool selected = selStart >= 0 && offset >= selStart && offset <= selEnd;
      const bool changed = ByteChanged(offset);
      QColor text = mono ? QColor(Qt::black)
                         : (changed ? FColors.ChangedText
                                    : ((i / FBytesPerColumn) % 2 == 0 ? FColors.EvenColumn : FColors.OddColumn));
      if (backgrounds) {
        QColor back;
        // On the screen the selection hides the colours of a changed byte. On paper it gets no
        // colour and can be shown in bold.
        if (selected && !Printing) {
          back = selBack;
          text = selText;
        } else if (changed) {
          back = FColors.ChangedBackground;
        }
        // A colour that was not set is invalid, so unmarked bytes keep the background painted
        // before.
        if (back.isValid()) {
          Painter.fillRect(QRect(hx - 1, y, 2 * L.CharWidth + 2, L.RowHeight), back);
          Painter.fillRect(QRect(cx, y, L.CharWidth, L.RowHeight), back);
        }
      }
      if (Printing && boldSelection && selected) Painter.setFont(boldFont);
      Painter.setPen(text);
      // Swapping affects the order of the digits shown, not the byte: A5 appears as 5A.
      const int high = FSwapNibbles ? (b & 15) : (b >> 4);
      const int low = FSwapNibbles ? (b >> 4) : (b & 15);
      hex[0] = HexDigitChar(high, FHexLowerCase);
      hex[1] = HexDigitChar(low, FHexLowerCase);
      Painter.drawText(hx, y + L.Ascent, QString::fromLatin1(hex, 2));
      // Control characters (and the bytes Windows-1252 leaves undefined) show the mask.
      const char16_t ch = FTranslation == THexTranslation::tkASCII && b >= 128 ? 0 : foundation::Cp1252ToChar(b);
      // In ASCII translation the bytes from 128 up arrive as 0 and so show the mask as well. A
      // mask of 0 is drawn as a blank.
      const QChar shown = ch < 32 || (ch >= 0x7F && ch < 0xA0)
                              ? (FMaskChar == 0 ? QChar(u' ') : QChar(static_cast<char16_t>(static_cast<uint8_t>(FMaskChar))))
                              : QChar(ch);
      Painter.setPen(mono ? QColor(Qt::black) : (changed ? FColors.ChangedText : FColors.FontColor));
      if (selected && !Printing) Painter.setPen(selText);
      Painter.drawText(cx, y + L.Ascent, QString(shown));
      // Back to the plain font, or the bytes after the selection and the next row's offset would
      // be bold too.
      if (Printing && boldSelection && selected) Painter.setFont(plainFont);
    }
    if (FDrawGridLines && !mono) {
      Painter.setPen(FColors.Grid);
      Painter.drawLine(Left + L.HexStart, y + L.RowHeight - 1, Left + L.TotalWidth, y + L.RowHeight - 1);
    }
    // Bookmarks: a small mark in the gutter.
    if (!Printing) {
      for (size_t m = 0; m < FBookmarks.size(); ++m) {
        const int64_t at = FBookmarks[m].Offset;
        if (at >= rowStart && at < rowStart + L.BytesPerRow) {
          Painter.setPen(FColors.CursorFrame);
          // The digit goes into the space that Layout leaves behind the offset.
          Painter.drawText(Left + L.GutterWidth - 2 * L.CharWidth, y + L.Ascent, QString::number(m));
        }
      }
    }
    // Cursor frames: strong in the cursor's field, light in the other.
    if (showCursor && cursorRow && FCursor < rowStart + L.BytesPerRow) {
      const int i = static_cast<int>(FCursor - rowStart);
      const QColor frame = focused ? FColors.CursorFrame : FColors.NonFocusCursorFrame;
      const QRect hexRect(Left + L.HexStart + L.ByteX[static_cast<size_t>(i)] - 1, y, 2 * L.CharWidth + 1,
                          L.RowHeight - 1);
      const QRect charRect(Left + L.CharStart + i * L.CharWidth, y, L.CharWidth, L.RowHeight - 1);
      if (FFocusFrame || focused) {
        // The thicker pen marks the field that takes the typing, the thin one the same byte in the
        // other field.
        Painter.setPen(QPen(frame, FInCharField ? 1 : 2));
        // In insert mode the frame in the hex field shrinks to a narrow bar at the byte's left
        // edge, where the next byte goes in.
        Painter.drawRect(FInsertMode && !FInCharField ? hexRect.adjusted(0, 0, -hexRect.width() + 2, 0) : hexRect);
        Painter.setPen(QPen(frame, FInCharField ? 2 : 1));
        Painter.drawRect(charRect);
        // Underlines the right-hand digit when the next one typed will replace it.
        if (!FInCharField && FSecondDigit) {
          Painter.drawLine(hexRect.left() + L.CharWidth + 1, y + L.RowHeight - 2, hexRect.right(), y + L.RowHeight - 2);
        }
      }
    }
  }
  return painted;
}

void THexEditor::paintEvent(QPaintEvent* /*Event*/) {
  QPainter painter(viewport());
  painter.setFont(font());
  const TLayout l = Layout(font(), BytesPerRow());
  painter.fillRect(viewport()->rect(), FColors.Background);
  // Scrolling to the right moves the whole row to the left, hence the minus.
  const int left = -horizontalScrollBar()->value();
  // The field with the cursor on its own background.
  const int fieldX = FInCharField ? l.CharStart : l.HexStart;
  const int fieldW = FInCharField ? l.BytesPerRow * l.CharWidth : l.CharStart - l.HexStart - l.CharWidth;
  // Drawn before the rows, so that changed and selected bytes paint over it.
  if (FColors.ActiveFieldBackground != FColors.Background)
    painter.fillRect(QRect(left + fieldX - 2, 0, fieldW + 4, viewport()->height()), FColors.ActiveFieldBackground);
  const int64_t first = TopRow();
  // Rounded up so that a partly visible row at the bottom is painted too: a height of 100 with
  // rows of 18 gives 6, while VisibleRowCount gives 5.
  const int visible = (viewport()->height() - l.RulerHeight + l.RowHeight - 1) / l.RowHeight;
  FRowsPainted = PaintRows(painter, l, first, first + visible - 1, l.RulerHeight, left, false);
  if (FShowRuler) PaintRuler(painter, l, 0, left, false);
}

void THexEditor::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  // A new width can change the automatic row length and through it the number of rows, so this
  // precedes the scroll bars.
  UpdateAutoRowWidth();
  UpdateScrollBars();
}

void THexEditor::scrollContentsBy(int /*Dx*/, int /*Dy*/) {
  // The view is redrawn from the scroll bar values instead of shifting its pixels, because the
  // ruler must stay in place while the rows move.
  viewport()->update();
  emit TopLeftChanged();
}

bool THexEditor::event(QEvent* Event) {
  // setFont leads here, so wheel zooming and the font settings need no layout calls of their own.
  if (Event->type() == QEvent::FontChange) {
    UpdateAutoRowWidth();
    UpdateScrollBars();
    viewport()->update();
  }
  return QAbstractScrollArea::event(Event);
}

// ---- keyboard and mouse ----------------------------------------------------------------

void THexEditor::TypeDigit(int Digit) {
  if (!EditAllowed()) return;
  const bool atEnd = FCursor >= DataSize();
  // The first digit at an insertion point makes a new byte; the second one then overwrites the
  // empty half of that byte and takes the path below.
  if (atEnd || (FInsertMode && !FSecondDigit)) {
    if (FNoSizeChange || (!FInsertMode && atEnd)) return;
    // A new byte with the typed half first.
    const char c = static_cast<char>(FSwapNibbles ? Digit : Digit << 4);
    if (!ReplaceBytes(FCursor, 0, std::string_view(&c, 1), tr("Insert"))) return;
    // The cursor stays on the new byte. Typing A and then 5 in insert mode gives A0 first and A5
    // after the second digit.
    FSecondDigit = true;
    FSelAnchor = -1;
    viewport()->update();
    emit SelectionChanged();
    return;
  }
  const uint8_t b = FData[static_cast<size_t>(FCursor)];
  // Which half is typed follows the order shown. Without swapping, typing A and 5 over 3C gives AC
  // and then A5.
  const bool high = FSwapNibbles ? FSecondDigit : !FSecondDigit;
  const uint8_t value = high ? static_cast<uint8_t>((b & 0x0F) | Digit << 4) : static_cast<uint8_t>((b & 0xF0) | Digit);
  const int64_t at = FCursor;
  if (!SetByte(at, value)) return;
  FSelAnchor = -1;
  if (!FSecondDigit) {
    FCursor = at;
    // The first digit leaves the cursor on the byte and just goes on to the second; after the
    // second the cursor moves to the next byte.
    FSecondDigit = true;
    viewport()->update();
    emit SelectionChanged();
  } else {
    MoveCursor(at + 1, false, false);
  }
}

void THexEditor::TypeChar(uint8_t Byte) {
  if (!EditAllowed()) return;
  const char c = static_cast<char>(Byte);
  const int64_t at = FCursor;
  if (FInsertMode || at >= DataSize()) {
    // Overwriting needs a byte under the cursor, and inserting needs a size that may change.
    if (FNoSizeChange || !FInsertMode) return;
    if (!ReplaceBytes(at, 0, std::string_view(&c, 1), tr("Insert"))) return;
  } else if (!SetByte(at, Byte)) {
    return;
  }
  // In overwrite mode MoveCursor stops at the last byte, so further typing there replaces that
  // byte again.
  MoveCursor(at + 1, false, false);
}

void THexEditor::keyPressEvent(QKeyEvent* Event) {
  const Qt::KeyboardModifiers mods = Event->modifiers();
  const bool shift = mods & Qt::ShiftModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  const int64_t bpr = BytesPerRow();
  const int page = VisibleRowCount();
  // Bookmarks: Ctrl+digit goes to one, Shift+Ctrl+digit sets it (or clears it on its byte).
  if (ctrl && !(mods & Qt::AltModifier)) {
    // With Shift held the key arrives as the symbol above the digit on a US keyboard. Its position
    // in this string is the digit: "!" stands for 1.
    static const char kShifted[] = ")!@#$%^&*(";
    int digit = -1;
    if (Event->key() >= Qt::Key_0 && Event->key() <= Qt::Key_9) digit = Event->key() - Qt::Key_0;
    for (int i = 0; i < 10 && digit < 0; ++i) {
      if (Event->key() == kShifted[i]) digit = i;
    }
    if (digit >= 0) {
      if (shift) {
        const THexBookmark mark = Bookmark(digit);
        // A digit set twice on the same byte is cleared only if the field matches too; from the
        // other field it is set anew.
        if (mark.Offset == FCursor && mark.InCharField == FInCharField) {
          ClearBookmark(digit);
        } else {
          SetBookmark(digit, FCursor, FInCharField);
        }
      } else {
        GotoBookmark(digit);
      }
      Event->accept();
      return;
    }
  }
  switch (Event->key()) {
    // The moves here need no range checks, since MoveCursor clamps the target. Without Shift they
    // drop the selection.
    case Qt::Key_Left: MoveCursor(FCursor - 1, false, shift); return;
    case Qt::Key_Right: MoveCursor(FCursor + 1, false, shift); return;
    case Qt::Key_Up: MoveCursor(FCursor - bpr, false, shift); return;
    case Qt::Key_Down: MoveCursor(FCursor + bpr, false, shift); return;
    case Qt::Key_PageUp:
      // Scrolling by the same number of rows as the cursor moves keeps it at its height in the
      // window, except near the ends of the data.
      SetTopRow(TopRow() - page);
      MoveCursor(FCursor - bpr * page, false, shift);
      return;
    case Qt::Key_PageDown:
      SetTopRow(TopRow() + page);
      MoveCursor(FCursor + bpr * page, false, shift);
      return;
    // With 16 bytes per row and the cursor at 37, Home goes to 32 and End to 47.
    case Qt::Key_Home: MoveCursor(ctrl ? 0 : FCursor - FCursor % bpr, false, shift); return;
    case Qt::Key_End:
      // DataSize is one past the last byte. MoveCursor keeps that in insert mode and otherwise
      // takes the last byte.
      MoveCursor(ctrl ? DataSize() : FCursor - FCursor % bpr + bpr - 1, false, shift);
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: SetInCharField(!FInCharField); return;
    case Qt::Key_Insert:
      if (!shift && !ctrl) SetInsertMode(!FInsertMode);
      return;
    case Qt::Key_Delete:
      if (!EditAllowed() || FNoSizeChange) return;
      if (HasSelection()) {
        DeleteSelection();
      } else if (FInsertMode && FCursor < DataSize()) {
        ReplaceBytes(FCursor, 1, {}, tr("Delete"));
        // ReplaceBytes leaves the cursor state alone. This call resets the digit, drops the
        // selection and sends SelectionChanged.
        MoveCursor(FCursor, false, false);
      }
      return;
    case Qt::Key_Backspace:
      if (!EditAllowed()) return;
      if (HasSelection() && !FNoSizeChange) {
        DeleteSelection();
      } else if (FInsertMode && !FNoSizeChange && FCursor > 0) {
        // Worked out before the edit, because ReplaceBytes may pull the cursor back when the data
        // gets shorter.
        const int64_t at = FCursor - 1;
        ReplaceBytes(at, 1, {}, tr("Delete"));
        MoveCursor(at, false, false);
      } else {
        // In overwrite mode or with a fixed size Backspace removes nothing and just steps back.
        MoveCursor(FCursor - 1, false, false);
      }
      return;
    default: break;
  }
  const QString text = Event->text();
  if (!ctrl && text.size() == 1 && text[0].unicode() >= 32) {
    const char16_t ch = text[0].unicode();
    if (FInCharField) {
      const int b = foundation::CharToCp1252(ch);
      // Characters outside Windows-1252, and those from 128 up in ASCII translation, are swallowed
      // without changing a byte.
      if (b >= 0 && !(FTranslation == THexTranslation::tkASCII && b >= 128)) TypeChar(static_cast<uint8_t>(b));
      Event->accept();
      return;
    }
    int digit = -1;
    if (ch >= u'0' && ch <= u'9') digit = ch - u'0';
    if (ch >= u'a' && ch <= u'f') digit = ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F') digit = ch - u'A' + 10;
    // Characters that are not hex digits go on to the base class.
    if (digit >= 0) {
      TypeDigit(digit);
      Event->accept();
      return;
    }
  }
  QAbstractScrollArea::keyPressEvent(Event);
}

// Turns a point in the viewport into a byte offset. The result can lie beyond the data when the
// point is below the last row, so callers have to pass it through MoveCursor, which clamps it.
int64_t THexEditor::HitTest(QPoint Point, bool& CharField, bool& SecondDigit) const {
  const TLayout l = Layout(font(), BytesPerRow());
  const int x = Point.x() + horizontalScrollBar()->value();
  const int y = Point.y() - l.RulerHeight;
  // A point on the ruler counts as the top row.
  const int64_t row = TopRow() + std::max(0, y) / l.RowHeight;
  int column = 0;
  SecondDigit = false;
  // The half character before the field already belongs to it, which makes its first column easier
  // to hit.
  if (x >= l.CharStart - l.CharWidth / 2) {
    CharField = true;
    column = std::clamp((x - l.CharStart) / l.CharWidth, 0, l.BytesPerRow - 1);
  } else {
    CharField = false;
    const int hx = x - l.HexStart;
    column = 0;
    // The last byte that starts at or before the point wins, with half a character of tolerance,
    // so most of a gap belongs to the byte on its left.
    for (int i = 0; i < l.BytesPerRow; ++i) {
      if (hx >= l.ByteX[static_cast<size_t>(i)] - l.CharWidth / 2) column = i;
    }
    SecondDigit = hx >= l.ByteX[static_cast<size_t>(column)] + l.CharWidth;
  }
  return row * l.BytesPerRow + column;
}

void THexEditor::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(Event);
    return;
  }
  bool charField = false;
  bool second = false;
  const int64_t at = HitTest(Event->position().toPoint(), charField, second);
  FInCharField = charField;
  // The first click on a byte selects its first digit, and a further click on its right half the
  // second. The comparison uses the cursor from before the move.
  MoveCursor(at, second && FCursor == at, (Event->modifiers() & Qt::ShiftModifier) != 0);
  FMouseSelecting = true;
}

void THexEditor::mouseMoveEvent(QMouseEvent* Event) {
  // Selecting ends with the first move that arrives without the left button held.
  if (!FMouseSelecting || !(Event->buttons() & Qt::LeftButton)) {
    FMouseSelecting = false;
    return;
  }
  bool charField = false;
  bool second = false;
  const int64_t at = HitTest(Event->position().toPoint(), charField, second);
  // Small movements within the byte clicked do not start a selection.
  if (at != FCursor) MoveCursor(at, false, true);
}

void THexEditor::wheelEvent(QWheelEvent* Event) {
  if (FZoomOnWheel && (Event->modifiers() & Qt::ControlModifier)) {
    QFont f = font();
    const int size = f.pixelSize() > 0 ? f.pixelSize() : 15;
    // One pixel per wheel event, within 6 to 72. A font sized in points starts from 15 pixels.
    f.setPixelSize(std::clamp(size + (Event->angleDelta().y() > 0 ? 1 : -1), 6, 72));
    setFont(f);
    Event->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(Event);
}

void THexEditor::focusInEvent(QFocusEvent* Event) {
  QAbstractScrollArea::focusInEvent(Event);
  // The cursor frame and the selection colour depend on the focus, so both focus events repaint.
  viewport()->update();
  emit FocusReceived();
}

void THexEditor::focusOutEvent(QFocusEvent* Event) {
  QAbstractScrollArea::focusOutEvent(Event);
  viewport()->update();
  emit FocusLost();
}

// ---- settings text ---------------------------------------------------------------------

namespace {

// The colours by their names in the settings text.
struct THexColorName {
  const char* Name;
  // A pointer to member lets one table serve both SettingsText and ApplySetting.
  QColor THexColors::*Member;
};

// A colour that is missing here is neither written nor read. The names are compared without regard
// to case.
const THexColorName kHexColorNames[] = {
    {"Background", &THexColors::Background},
    {"FontColor", &THexColors::FontColor},
    {"ChangedText", &THexColors::ChangedText},
    {"ChangedBackground", &THexColors::ChangedBackground},
    {"OldTextDifferent", &THexColors::OldTextDifferent},
    {"CursorFrame", &THexColors::CursorFrame},
    {"NonFocusCursorFrame", &THexColors::NonFocusCursorFrame},
    {"Offset", &THexColors::Offset},
    {"OffsetBackground", &THexColors::OffsetBackground},
    {"CurrentOffset", &THexColors::CurrentOffset},
    {"CurrentOffsetBackground", &THexColors::CurrentOffsetBackground},
    {"OddColumn", &THexColors::OddColumn},
    {"EvenColumn", &THexColors::EvenColumn},
    {"Grid", &THexColors::Grid},
    {"ActiveFieldBackground", &THexColors::ActiveFieldBackground},
};

// A line break inside a value would cut it in two when SetSettingsText splits the text into lines.
QString HexSettingLine(QString Text) {
  Text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  Text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return Text;
}

}  // namespace

// The order matters on reading, because the lines are applied one by one: BytesPerRow limits
// BytesPerBlock, and NoSizeChange and AllowInsertMode decide whether InsertMode is accepted.
QString THexEditor::SettingsText() const {
  QStringList lines;
  auto add = [&](const char* Name, const QString& Value) { lines << QString::fromLatin1(Name) + u'=' + Value; };
  add("BytesPerRow", QString::number(FBytesPerRow));
  add("AutoBytesPerRow", HexSettingBoolText(FAutoBytesPerRow));
  add("BytesPerColumn", QString::number(FBytesPerColumn));
  add("BytesPerUnit", QString::number(FBytesPerUnit));
  add("BytesPerBlock", QString::number(FBytesPerBlock));
  add("OffsetFormat", FOffsetFormatText);
  add("ShowRuler", HexSettingBoolText(FShowRuler));
  add("RulerNumberBase", QString::number(FRulerNumberBase));
  add("Translation", FTranslation == THexTranslation::tkASCII ? QStringLiteral("tkASCII") : QStringLiteral("tkAsIs"));
  add("SwapNibbles", HexSettingBoolText(FSwapNibbles));
  add("HexLowerCase", HexSettingBoolText(FHexLowerCase));
  add("DrawGridLines", HexSettingBoolText(FDrawGridLines));
  add("DrawGutter3D", HexSettingBoolText(FDrawGutter3D));
  add("FocusFrame", HexSettingBoolText(FFocusFrame));
  add("GraySelectionIfNotFocused", HexSettingBoolText(FGraySelectionIfNotFocused));
  add("ShowPositionIfNotFocused", HexSettingBoolText(FShowPositionIfNotFocused));
  // Written as a number, since the character itself could be a line break or another control
  // character. The cast keeps it from 0 to 255.
  add("MaskChar", QString::number(static_cast<uint8_t>(FMaskChar)));
  add("MaxUndo", QString::number(FMaxUndo));
  add("NoSizeChange", HexSettingBoolText(FNoSizeChange));
  add("AllowInsertMode", HexSettingBoolText(FAllowInsertMode));
  add("InsertMode", HexSettingBoolText(FInsertMode));
  add("ReadOnlyView", HexSettingBoolText(FReadOnlyView));
  add("CaretKind", QString::number(FCaretKind));
  add("CreateBackup", HexSettingBoolText(FCreateBackup));
  add("BackupExtension", HexSettingLine(FBackupExtension));
  add("ClipboardAsHexText", HexSettingBoolText(FClipboardAsHexText));
  add("FlushClipboardAtShutDown", HexSettingBoolText(FFlushClipboardAtShutDown));
  add("SupportsOtherClipFormats", HexSettingBoolText(FSupportsOtherClipFormats));
  add("OleDragDrop", HexSettingBoolText(FOleDragDrop));
  add("ZoomOnWheel", HexSettingBoolText(FZoomOnWheel));
  add("Font.Name", font().family());
  add("Font.Height", QString::number(HexFontHeight(font())));
  // name() writes the colour as #rrggbb, which QColor::fromString reads back; transparency is not
  // kept.
  for (const THexColorName& c : kHexColorNames)
    lines << QStringLiteral("Colors.") + QString::fromLatin1(c.Name) + u'=' + (FColors.*c.Member).name();
  add("PrintOptions.Flags", QString::number(FPrintOptions.Flags));
  add("PrintOptions.MarginLeft", QString::number(FPrintOptions.MarginLeft));
  add("PrintOptions.MarginTop", QString::number(FPrintOptions.MarginTop));
  add("PrintOptions.MarginRight", QString::number(FPrintOptions.MarginRight));
  add("PrintOptions.MarginBottom", QString::number(FPrintOptions.MarginBottom));
  add("PrintOptions.PageHeader", HexSettingLine(FPrintOptions.PageHeader));
  add("PrintOptions.PageFooter", HexSettingLine(FPrintOptions.PageFooter));
  add("PrintFont.Name", FPrintFont.family());
  add("PrintFont.Height", QString::number(HexFontHeight(FPrintFont)));
  add("PrintUsesScreenFont", HexSettingBoolText(FPrintUsesScreenFont));
  return lines.join(u'\n');
}

// Applies what it can and returns how many lines took effect. A bad or unknown line is passed over
// without stopping the rest or undoing earlier ones.
int THexEditor::SetSettingsText(const QString& Text) {
  int applied = 0;
  for (const QString& raw : Text.split(u'\n')) {
    const QString line = raw.endsWith(u'\r') ? raw.chopped(1) : raw;
    // Only the first equals sign separates, so a value may contain more of them. A line without
    // one, or with nothing before it, is skipped.
    const auto eq = line.indexOf(u'=');
    if (eq <= 0) continue;
    // The name is trimmed but the value is not, so blanks in a page header survive.
    if (ApplySetting(line.left(eq).trimmed(), line.mid(eq + 1))) ++applied;
  }
  return applied;
}

bool THexEditor::ApplySetting(const QString& Name, const QString& Value) {
  const QString n = Name.toLower();
  // For settings whose setter has more to do, such as a new layout or a signal.
  auto flag = [&](void (THexEditor::*Setter)(bool)) {
    const auto v = ReadHexSettingBool(Value);
    if (!v) return false;
    (this->*Setter)(*v);
    return true;
  };
  // For settings that are merely looked up when needed, so the member is written directly.
  auto field = [&](bool& Member) {
    const auto v = ReadHexSettingBool(Value);
    if (!v) return false;
    Member = *v;
    return true;
  };
  // Range checks happen here, so that a bad number is reported as not applied; the setters would
  // ignore it silently.
  auto number = [&](int64_t Min, int64_t Max, const std::function<void(int64_t)>& Set) {
    const auto v = ReadHexSettingInt(Value, Min, Max);
    if (!v) return false;
    Set(*v);
    return true;
  };
  if (n == u"bytesperrow") return number(1, 255, [&](int64_t v) {
      // SetBytesPerRow switches the automatic width off. Putting it back makes this setting
      // independent of where AutoBytesPerRow stands in the text.
      const bool autoRow = FAutoBytesPerRow;
      SetBytesPerRow(static_cast<int>(v));
      SetAutoBytesPerRow(autoRow);
    });
  if (n == u"autobytesperrow") return flag(&THexEditor::SetAutoBytesPerRow);
  if (n == u"bytespercolumn") return number(1, 255, [&](int64_t v) { SetBytesPerColumn(static_cast<int>(v)); });
  if (n == u"bytesperunit") return number(1, 8, [&](int64_t v) { SetBytesPerUnit(static_cast<int>(v)); });
  // The upper limit is the row width in force at this moment, so BytesPerRow has to be applied
  // earlier.
  if (n == u"bytesperblock") return number(0, FBytesPerRow, [&](int64_t v) { SetBytesPerBlock(static_cast<int>(v)); });
  if (n == u"offsetformat") return SetOffsetFormat(Value);
  if (n == u"showruler") return flag(&THexEditor::SetShowRuler);
  if (n == u"rulernumberbase") return number(2, 16, [&](int64_t v) { SetRulerNumberBase(static_cast<int>(v)); });
  if (n == u"translation") {
    if (Value.trimmed().compare(u"tkAsIs", Qt::CaseInsensitive) == 0) {
      SetTranslation(THexTranslation::tkAsIs);
      return true;
    }
    if (Value.trimmed().compare(u"tkASCII", Qt::CaseInsensitive) == 0) {
      SetTranslation(THexTranslation::tkASCII);
      return true;
    }
    return false;
  }
  if (n == u"swapnibbles") return flag(&THexEditor::SetSwapNibbles);
  if (n == u"hexlowercase") return flag(&THexEditor::SetHexLowerCase);
  if (n == u"drawgridlines") return flag(&THexEditor::SetDrawGridLines);
  if (n == u"drawgutter3d") return flag(&THexEditor::SetDrawGutter3D);
  if (n == u"focusframe") return flag(&THexEditor::SetFocusFrame);
  if (n == u"grayselectionifnotfocused") return flag(&THexEditor::SetGraySelectionIfNotFocused);
  if (n == u"showpositionifnotfocused") return flag(&THexEditor::SetShowPositionIfNotFocused);
  if (n == u"maskchar") return number(0, 255, [&](int64_t v) { SetMaskChar(static_cast<char>(v)); });
  if (n == u"maxundo") return number(0, INT64_C(1) << 40, [&](int64_t v) { SetMaxUndo(v); });
  if (n == u"nosizechange") return flag(&THexEditor::SetNoSizeChange);
  if (n == u"allowinsertmode") return flag(&THexEditor::SetAllowInsertMode);
  if (n == u"insertmode") {
    const auto v = ReadHexSettingBool(Value);
    // A readable value can still be refused, when insert mode is not allowed or the size is fixed.
    return v && SetInsertMode(*v);
  }
  if (n == u"readonlyview") return flag(&THexEditor::SetReadOnlyView);
  if (n == u"caretkind") return number(0, 255, [&](int64_t v) { FCaretKind = static_cast<int>(v); });
  if (n == u"createbackup") return field(FCreateBackup);
  if (n == u"backupextension") {
    FBackupExtension = Value;
    return true;
  }
  if (n == u"clipboardashextext") return field(FClipboardAsHexText);
  if (n == u"flushclipboardatshutdown") return field(FFlushClipboardAtShutDown);
  if (n == u"supportsotherclipformats") return field(FSupportsOtherClipFormats);
  if (n == u"oledragdrop") return field(FOleDragDrop);
  if (n == u"zoomonwheel") return field(FZoomOnWheel);
  if (n == u"font.name") {
    if (Value.trimmed().isEmpty()) return false;
    QFont f = font();
    f.setFamily(Value.trimmed());
    setFont(f);
    return true;
  }
  // A height of 0 is accepted but leaves the size unchanged.
  if (n == u"font.height") return number(-200, 200, [&](int64_t v) {
      QFont f = font();
      SetHexFontHeight(f, static_cast<int>(v));
      setFont(f);
    });
  if (n.startsWith(u"colors.")) {
    for (const THexColorName& c : kHexColorNames) {
      // Compares what follows the seven characters of "colors.".
      if (n.mid(7) != QString::fromLatin1(c.Name).toLower()) continue;
      const QColor colour = QColor::fromString(Value.trimmed());
      if (!colour.isValid()) return false;
      FColors.*c.Member = colour;
      viewport()->update();
      return true;
    }
    return false;
  }
  if (n == u"printoptions.flags") return number(0, 63, [&](int64_t v) { FPrintOptions.Flags = static_cast<unsigned>(v); });
  if (n == u"printoptions.marginleft") return number(0, 1000, [&](int64_t v) { FPrintOptions.MarginLeft = static_cast<int>(v); });
  if (n == u"printoptions.margintop") return number(0, 1000, [&](int64_t v) { FPrintOptions.MarginTop = static_cast<int>(v); });
  if (n == u"printoptions.marginright") return number(0, 1000, [&](int64_t v) { FPrintOptions.MarginRight = static_cast<int>(v); });
  if (n == u"printoptions.marginbottom") return number(0, 1000, [&](int64_t v) { FPrintOptions.MarginBottom = static_cast<int>(v); });
  if (n == u"printoptions.pageheader") {
    FPrintOptions.PageHeader = Value;
    return true;
  }
  if (n == u"printoptions.pagefooter") {
    FPrintOptions.PageFooter = Value;
    return true;
  }
  if (n == u"printfont.name") {
    if (Value.trimmed().isEmpty()) return false;
    // Unlike SetPrintFont this leaves FPrintUsesScreenFont alone, as that has its own setting.
    FPrintFont.setFamily(Value.trimmed());
    return true;
  }
  if (n == u"printfont.height") return number(-200, 200, [&](int64_t v) { SetHexFontHeight(FPrintFont, static_cast<int>(v)); });
  if (n == u"printusesscreenfont") return field(FPrintUsesScreenFont);
  return false;
}

// ---- printing --------------------------------------------------------------------------

// Pages are laid out in units of 1/96 inch (the screen's pixels), so that a page looks the
// same on any device; the painter is scaled to the device's resolution.
struct THexEditor::TPrintGeometry {
  double Scale = 1;      // device pixels per unit
  QRect Body;            // the area inside the margins, in units
  int HeaderHeight = 0;  // header and footer lines
  int FooterHeight = 0;
  bool Ruler = false;
  int64_t FirstRow = 0;  // the rows printed
  // Stays 0 for empty data, which still makes one page.
  int64_t Rows = 0;
  int RowsPerPage = 1;
  QFont Font;
};

QFont THexEditor::PrintFont() const { return FPrintUsesScreenFont ? font() : FPrintFont; }

void THexEditor::SetPrintFont(const QFont& Value) {
  FPrintFont = Value;
  // Choosing a print font would have no effect while the screen font is in use.
  FPrintUsesScreenFont = false;
}

// Works out everything a page needs from the paper size in device pixels. PrintPageCount and
// PrintPage both call it, so they agree as long as the settings, the data and the view stay the
// same in between.
THexEditor::TPrintGeometry THexEditor::PrintGeometry(const QSize& Paper, int Dpi) const {
  TPrintGeometry g;
  // At 600 dots per inch a unit is 6.25 device pixels.
  g.Scale = Dpi > 0 ? Dpi / 96.0 : 1.0;
  g.Font = PrintFont();
  // The shrinking loop below steps in pixels, so a point size is converted first: 12 points become
  // 16 units.
  if (g.Font.pixelSize() <= 0) g.Font.setPixelSize(std::max(1, static_cast<int>(g.Font.pointSizeF() * 96.0 / 72.0)));
  // Millimetres to units, rounded to the nearest: 20 mm give 75.6 and so 76.
  auto units = [](int Mm) { return static_cast<int>(Mm * 96.0 / 25.4 + 0.5); };
  const int width = static_cast<int>(Paper.width() / g.Scale);
  const int height = static_cast<int>(Paper.height() / g.Scale);
  g.Body = QRect(units(FPrintOptions.MarginLeft), units(FPrintOptions.MarginTop),
                 width - units(FPrintOptions.MarginLeft) - units(FPrintOptions.MarginRight),
                 height - units(FPrintOptions.MarginTop) - units(FPrintOptions.MarginBottom));
  // A row wider than the paper takes a smaller font.
  TLayout l = Layout(g.Font, BytesPerRow());
  // Stops at 4 pixels. A row that is still too wide is cut off by the clip in PrintPage.
  while (l.TotalWidth > g.Body.width() && g.Font.pixelSize() > 4) {
    g.Font.setPixelSize(g.Font.pixelSize() - 1);
    l = Layout(g.Font, BytesPerRow());
  }
  // One row for the text and one of space; an empty text takes no room.
  g.HeaderHeight = FPrintOptions.PageHeader.isEmpty() ? 0 : l.RowHeight * 2;
  g.FooterHeight = FPrintOptions.PageFooter.isEmpty() ? 0 : l.RowHeight * 2;
  g.Ruler = FShowRuler && (FPrintOptions.Flags & pfIncludeRuler) != 0;
  const int rowsArea = g.Body.height() - g.HeaderHeight - g.FooterHeight - (g.Ruler ? l.RowHeight : 0);
  // Thrown before the row counts are used, so RowsPerPage is at least 1 and can be divided by.
  // Counting pages can throw this just as printing can.
  if (g.Body.width() <= 0 || rowsArea < l.RowHeight) throw EHexPrintError("The page margins leave no room for a row");
  g.RowsPerPage = rowsArea / l.RowHeight;
  const int64_t bpr = BytesPerRow();
  if ((FPrintOptions.Flags & pfSelectionOnly) != 0 && HasSelection()) {
    // Whole rows are printed, not just the bytes selected: at 16 per row, bytes 20 to 40 give rows
    // 1 and 2. Without a selection the next choices apply.
    g.FirstRow = SelStart() / bpr;
    g.Rows = SelEnd() / bpr - g.FirstRow + 1;
  } else if ((FPrintOptions.Flags & pfCurrentViewOnly) != 0) {
    g.FirstRow = TopRow();
    // A window that reaches beyond the data prints only the rows that exist.
    g.Rows = std::min<int64_t>(VisibleRowCount(), std::max<int64_t>((DataSize() + bpr - 1) / bpr - g.FirstRow, 0));
  } else {
    g.FirstRow = 0;
    // RowCount is not used here, because it adds the extra row of insert mode.
    g.Rows = (DataSize() + bpr - 1) / bpr;
  }
  return g;
}

int THexEditor::PrintPageCount(const QSize& Paper, int Dpi) const {
  const TPrintGeometry g = PrintGeometry(Paper, Dpi);
  // Rounded up: 100 rows at 60 per page make two pages. Empty data still gives one page, with
  // header and footer.
  return static_cast<int>(std::max<int64_t>(1, (g.Rows + g.RowsPerPage - 1) / g.RowsPerPage));
}

void THexEditor::PrintPage(QPainter& Painter, const QSize& Paper, int Dpi, int Page) const {
  const TPrintGeometry g = PrintGeometry(Paper, Dpi);
  const TLayout l = Layout(g.Font, BytesPerRow());
  Painter.save();
  // Scaling comes first, so that the clip and all positions after it are in units and not in
  // device pixels.
  Painter.scale(g.Scale, g.Scale);
  Painter.setFont(g.Font);
  Painter.setClipRect(g.Body);
  const bool mono = (FPrintOptions.Flags & pfMonochrome) != 0;
  int top = g.Body.top();
  if (g.HeaderHeight > 0) {
    Painter.setPen(mono ? QColor(Qt::black) : FColors.FontColor);
    Painter.drawText(QRect(g.Body.left(), top, g.Body.width(), l.RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     FPrintOptions.PageHeader);
    top += g.HeaderHeight;
  }
  if (g.Ruler) {
    PaintRuler(Painter, l, top, g.Body.left(), true);
    top += l.RowHeight;
  }
  // Pages count from 1: with 60 rows per page, page 3 starts 120 rows after the first one printed.
  // Lower numbers are taken as page 1.
  const int64_t first = g.FirstRow + static_cast<int64_t>(std::max(Page, 1) - 1) * g.RowsPerPage;
  const int64_t last = std::min(first + g.RowsPerPage, g.FirstRow + g.Rows) - 1;
  // A page beyond the last one has no rows and gets just its header, ruler and footer.
  if (last >= first) PaintRows(Painter, l, first, last, top, g.Body.left(), true);
  if (g.FooterHeight > 0) {
    Painter.setPen(mono ? QColor(Qt::black) : FColors.FontColor);
    Painter.drawText(QRect(g.Body.left(), g.Body.bottom() - l.RowHeight, g.Body.width(), l.RowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, FPrintOptions.PageFooter);
  }
  Painter.restore();
}

QPicture THexEditor::PagePicture(const QSize& Paper, int Dpi, int Page) const {
  QPicture picture;
  {
    // The painter has to be finished before the picture is used, hence the inner block.
    QPainter painter(&picture);
    PrintPage(painter, Paper, Dpi, Page);
  }
  // Without this the bounds would follow what was drawn and not the whole sheet.
  picture.setBoundingRect(QRect(QPoint(0, 0), Paper));
  return picture;
}

int THexEditor::PrintPageCount(QPagedPaintDevice& Device) const {
  // The horizontal resolution serves for both directions.
  return PrintPageCount(QSize(Device.width(), Device.height()), Device.logicalDpiX());
}

// Prints the pages from From to To, both included and held to those that exist, and returns how
// many were printed. A refusal by BeforePage or a failing device ends the run early with a smaller
// count.
int THexEditor::Print(QPagedPaintDevice& Device, int From, int To, const std::function<bool(int)>& BeforePage) const {
  const QSize paper(Device.width(), Device.height());
  const int dpi = Device.logicalDpiX();
  const int pages = PrintPageCount(paper, dpi);
  From = std::max(From, 1);
  To = std::min(To, pages);
  if (From > To) return 0;
  QPainter painter;
  if (!painter.begin(&Device)) return 0;
  int printed = 0;
  for (int page = From; page <= To; ++page) {
    // Asked before the new page is begun, so a refusal leaves no blank sheet behind.
    if (BeforePage && !BeforePage(page)) break;
    // begin has already opened the first page, so a new one is needed from the second on.
    if (printed > 0 && !Device.newPage()) break;
    PrintPage(painter, paper, dpi, page);
    ++printed;
  }
  painter.end();
  return printed;
}

}  // namespace controls
