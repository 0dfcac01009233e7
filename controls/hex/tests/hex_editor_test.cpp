/*
 * Exercises THexEditor through its public calls and simulated keys, then compares the resulting
 * bytes, cursor, selection, undo state and texts with values worked out by hand. Each test builds
 * its own views, so the tests share no editor state, though the clipboard belongs to the whole
 * application. Editor tests that send keys, count painted rows or compare scroll positions go
 * through TShownView, which waits for a window; the others work on a view that is never shown. The
 * last test covers the separate THexByteEdit.
 */
#include "controls/hex/hex_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "controls/hex/hex_byte_edit.h"

namespace hex_editor_test {

using controls::THexEditor;

// Builds data that may hold zero bytes, which a plain string literal would lose when converted, as
// the conversion stops at the first zero.
std::string Bytes(std::initializer_list<int> Values) {
  std::string s;
  for (int v : Values) s += static_cast<char>(v);
  return s;
}

// A shown view of a known size with Data loaded.
struct TShownView {
  THexEditor View;
  // The size is set before the view is shown, so row counts start from a known window. The check
  // is an EXPECT because a fatal assertion cannot be used in a constructor; when the window does
  // not appear, the failure is recorded and the test goes on.
  explicit TShownView(std::string_view Data, QSize Size = QSize(640, 400)) {
    View.resize(Size);
    View.LoadFromData(Data);
    View.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&View));
  }
};

TEST(HexEditorEdits, ByteEditUndoRedoAndLoadedValues) {
  THexEditor view;
  view.LoadFromData(Bytes({0x00, 0x11, 0x22, 0x33}));
  EXPECT_FALSE(view.Modified());
  EXPECT_FALSE(view.CanUndo());
  ASSERT_TRUE(view.SetByte(1, 0xAA));
  EXPECT_EQ(view.Data(), Bytes({0x00, 0xAA, 0x22, 0x33}));
  EXPECT_TRUE(view.Modified());
  EXPECT_TRUE(view.ByteChanged(1));
  EXPECT_FALSE(view.ByteChanged(0));
  // The value from the load stays readable beside the edited one, and ByteChanged goes back to
  // false when Undo restores it.
  EXPECT_EQ(view.LoadedByte(1), 0x11);
  EXPECT_EQ(view.UndoDescription(), "Change byte");
  ASSERT_TRUE(view.Undo());
  EXPECT_EQ(view.Data(), Bytes({0x00, 0x11, 0x22, 0x33}));
  EXPECT_FALSE(view.Modified());
  EXPECT_FALSE(view.ByteChanged(1));
  ASSERT_TRUE(view.Redo());
  EXPECT_EQ(view.ByteAt(1), 0xAA);
  EXPECT_TRUE(view.ByteChanged(1));
  // Four bytes are loaded, so 4 is the first position past the end.
  EXPECT_FALSE(view.SetByte(4, 1));  // outside the data
  view.SetReadOnlyView(true);
  EXPECT_FALSE(view.SetByte(0, 1));
  // The redone byte change was still there to undo before the view became read-only, so this
  // checks that read-only blocks undo as well as edits.
  EXPECT_FALSE(view.CanUndo());
}

TEST(HexEditorEdits, UndoKeepsWithinMaxUndo) {
  THexEditor view;
  view.LoadFromData(std::string(4096, '\0'));
  view.SetMaxUndo(1024);
  // A step larger than the bound cannot be undone, nor can anything before it.
  ASSERT_TRUE(view.SetByte(0, 1));
  // The 600 replaced bytes alone would fit in 1024. The expected refusal therefore relies on a
  // step being charged for more than one copy of them, such as the old and the new bytes.
  ASSERT_TRUE(view.ReplaceBytes(100, 600, std::string(600, 'x'), "Replace"));
  EXPECT_FALSE(view.CanUndo());
  // Small steps are kept while they fit, the oldest dropped first.
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(view.SetByte(1000 + i, 7));
  EXPECT_LE(view.UndoBytes(), 1024);
  EXPECT_TRUE(view.CanUndo());
  // The number of steps that fit depends on the cost of each, so only a range is checked: more
  // than 100 were kept, yet fewer than the 400 made.
  int undone = 0;
  while (view.Undo()) ++undone;
  EXPECT_GT(undone, 100);
  EXPECT_LT(undone, 400);
  // Undo runs from the newest step back. Offset 1399 was written last and is restored to 0, while
  // the step for offset 1000 was the first to be dropped, so its 7 stays.
  EXPECT_EQ(view.ByteAt(1399), 0);
  EXPECT_EQ(view.ByteAt(1000), 7);  // beyond the kept steps
}

TEST(HexEditorEdits, TypingOverwriteInsertAndFixedSize) {
  TShownView shown(Bytes({0x00, 0x11, 0x22}));
  THexEditor& view = shown.View;
  view.setFocus();
  // The first digit sets the high half and the second the low half; only then does the cursor
  // stand on byte 1.
  QTest::keyClicks(&view, "ab");
  EXPECT_EQ(view.Data(), Bytes({0xAB, 0x11, 0x22}));
  EXPECT_EQ(view.GetCursorPos(), 1);
  QTest::keyClick(&view, Qt::Key_Tab);  // to the character field
  QTest::keyClicks(&view, "A");
  EXPECT_EQ(view.Data(), Bytes({0xAB, 0x41, 0x22}));
  QTest::keyClick(&view, Qt::Key_Tab);
  // Insert mode: a typed digit makes a new byte.
  ASSERT_TRUE(view.SetInsertMode(true));
  view.SetCursorPos(0);
  QTest::keyClicks(&view, "7");
  // The new byte starts as 0x70, with a zero low half, and the next digit completes it to 0x75
  // instead of inserting another byte.
  EXPECT_EQ(view.Data(), Bytes({0x70, 0xAB, 0x41, 0x22}));
  QTest::keyClicks(&view, "5");
  EXPECT_EQ(view.Data(), Bytes({0x75, 0xAB, 0x41, 0x22}));
  // The finished byte has moved the cursor to offset 1, so Delete removes 0xAB and not the byte
  // just typed.
  QTest::keyClick(&view, Qt::Key_Delete);
  EXPECT_EQ(view.Data(), Bytes({0x75, 0x41, 0x22}));
  // Fixed size: no insert mode, Delete and Backspace keep the size, typing overwrites.
  view.SetNoSizeChange(true);
  // Insert mode was on until now; fixing the size has to switch it off as well as refuse to turn
  // it on again.
  EXPECT_FALSE(view.InsertMode());
  EXPECT_FALSE(view.SetInsertMode(true));
  view.SetCursorPos(0);
  QTest::keyClick(&view, Qt::Key_Delete);
  QTest::keyClick(&view, Qt::Key_Backspace);
  // Typed right after Delete and Backspace, without setting the cursor again, so the expected
  // bytes also show that those keys left it on byte 0.
  QTest::keyClicks(&view, "99");
  EXPECT_EQ(view.Data(), Bytes({0x99, 0x41, 0x22}));
  EXPECT_FALSE(view.CanCut());
}

TEST(HexEditorEdits, Nibbles) {
  // High chooses the half of byte 0 at which the digit is inserted or removed; Expected is the
  // whole data afterwards.
  struct TCase {
    bool Insert;
    bool FixedSize;
    bool High;
    std::string Expected;
  };
  // The data reads as the digits 1 2 3 4. Inserting a 0 at the high half gives 0 1 2 3 4, filled
  // up with a 0 to 01 23 40; with a fixed size the last digit falls off, leaving 01 23. Deleting
  // the high half gives 2 3 4, filled up to 23 40, so a delete keeps two bytes in either mode.
  const TCase cases[] = {
      {true, false, true, Bytes({0x01, 0x23, 0x40})},
      {true, false, false, Bytes({0x10, 0x23, 0x40})},
      {true, true, true, Bytes({0x01, 0x23})},
      {false, false, true, Bytes({0x23, 0x40})},
      {false, false, false, Bytes({0x13, 0x40})},
      {false, true, true, Bytes({0x23, 0x40})},
  };
  for (const TCase& c : cases) {
    THexEditor view;
    view.LoadFromData(Bytes({0x12, 0x34}));
    view.SetNoSizeChange(c.FixedSize);
    ASSERT_TRUE(c.Insert ? view.InsertNibble(0, c.High) : view.DeleteNibble(0, c.High));
    EXPECT_EQ(view.Data(), c.Expected) << c.Insert << c.FixedSize << c.High;
    // One undo must restore both bytes, so moving the digits through the data has to count as a
    // single step, even when it added a byte.
    ASSERT_TRUE(view.Undo());
    EXPECT_EQ(view.Data(), Bytes({0x12, 0x34}));
  }
}

TEST(HexEditorFind, FindPrepareAndReplaceSelection) {
  THexEditor view;
  view.LoadFromData("xxABxAByy");
  EXPECT_EQ(view.PrepareFindReplaceData("41 42", false), "AB");
  EXPECT_EQ(view.PrepareFindReplaceData("414", false), "A");
  // With true the text is taken as characters: the two UTF-8 bytes of the accented letter become
  // the single byte 0xE9.
  EXPECT_EQ(view.PrepareFindReplaceData(QString::fromUtf8("\xC3\xA9"), true), "\xE9");
  view.SetSwapNibbles(true);
  // With swapped halves the digits "14 24" stand for 0x41 0x42.
  EXPECT_EQ(view.PrepareFindReplaceData("14 24", false), "AB");
  // The matches lie at 2 and 5. Starting at 3 passes over the first, and starting at 6 finds
  // nothing because the second has already begun.
  EXPECT_EQ(view.Find("AB", 0, -1, false), 2);
  EXPECT_EQ(view.Find("AB", 3, -1, false), 5);
  EXPECT_EQ(view.Find("ab", 3, -1, true), 5);
  EXPECT_EQ(view.Find("AB", 6, -1, false), -1);
  // Both ends are included, so 2 to 3 covers the two bytes "AB". After three bytes replace them
  // the selection grows to 2 to 4, ready for the delete that follows.
  view.SetSelection(2, 3);
  ASSERT_TRUE(view.ReplaceSelection("QRS"));
  EXPECT_EQ(view.Data(), "xxQRSxAByy");
  EXPECT_EQ(view.SelStart(), 2);
  EXPECT_EQ(view.SelEnd(), 4);
  ASSERT_TRUE(view.DeleteSelection());
  EXPECT_EQ(view.Data(), "xxxAByy");
  EXPECT_FALSE(view.HasSelection());
}

TEST(HexEditorFind, ReplaceAllDeletesOrReplacesEveryMatchInOneUndoStep) {
  THexEditor view;
  view.SetNoSizeChange(true);  // an explicit replace still changes the size
  const std::string data = "ab--ab--abab-a";
  view.LoadFromData(data);
  std::vector<int64_t> progress;
  // The matches start at 0, 4, 8 and 10. The callback is expected just once, with 10, the start of
  // the last match in the data as it was before the replacement.
  EXPECT_EQ(view.ReplaceAll("ab", "", 0, false, [&](int64_t At) { progress.push_back(At); }), 4);
  EXPECT_EQ(view.Data(), "-----a");
  EXPECT_EQ(progress, std::vector<int64_t>{10});
  EXPECT_TRUE(view.Modified());
  ASSERT_TRUE(view.Undo());
  EXPECT_EQ(view.Data(), data);
  ASSERT_TRUE(view.Redo());
  EXPECT_EQ(view.Data(), "-----a");
  ASSERT_TRUE(view.Undo());
  // A replacement holding the pattern is not searched again; the start is honoured.
  EXPECT_EQ(view.ReplaceAll("AB", "abab", 3, true, {}), 3);
  EXPECT_EQ(view.Data(), "ab--abab--abababab-a");
  EXPECT_EQ(view.ReplaceAll("zz", "y", 0, false, {}), 0);
  // Changed marks follow the bytes.
  EXPECT_FALSE(view.ByteChanged(0));
  EXPECT_TRUE(view.ByteChanged(4));
  EXPECT_TRUE(view.ByteChanged(7));
  // The first match grew from two bytes to four, at 4 to 7. The untouched "-" that was at 6 is now
  // at 8 and must not have inherited a mark from its new place.
  EXPECT_FALSE(view.ByteChanged(8));
}

TEST(HexEditorClipboard, CopyPasteOverwriteAndHexText) {
  THexEditor view;
  view.LoadFromData("ABCDEF");
  view.SetSelection(0, 1);
  view.Copy();
  view.SetCursorPos(3);
  ASSERT_TRUE(view.CanPaste());
  // Pasting with no selection overwrites: "AB" lands on "DE" at 3 and 4, and the size stays 6.
  view.Paste();
  EXPECT_EQ(view.Data(), "ABCABF");
  view.SetClipboardAsHexText(true);
  view.SetSelection(4, 5);
  view.Copy();
  // The selected bytes 4 and 5 are "BF", copied as digit pairs with a space between them.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "42 46");
  // Foreign text as hex digits.
  QGuiApplication::clipboard()->setText("30 31 3");
  view.SetCursorPos(0);
  view.Paste();
  EXPECT_EQ(view.Data(), "01CABF");
  // The clipboard still holds the plain text set above, which no longer counts once other formats
  // are turned off.
  view.SetSupportsOtherClipFormats(false);
  EXPECT_FALSE(view.CanPaste());
}

TEST(HexEditorBookmarks, KeysSetAndGoTo) {
  TShownView shown(std::string(1000, 'x'));
  THexEditor& view = shown.View;
  view.setFocus();
  view.SetCursorPos(700);
  QTest::keyClick(&view, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(view.Bookmark(3).Offset, 700);
  view.SetCursorPos(5);
  QTest::keyClick(&view, Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(view.GetCursorPos(), 700);
  // Row 0 was in reach of the cursor at 5; going to the bookmark must also scroll, not just move
  // the cursor.
  EXPECT_GT(view.TopRow(), 0);
  const QString text = view.BookmarksText();
  // This view has no data, so the offset 700 must be kept without being checked against a size.
  THexEditor other;
  other.SetBookmarksText(text);
  EXPECT_EQ(other.Bookmark(3).Offset, 700);
  // Going to the bookmark left the cursor at 700. The same keys at any other offset would be
  // expected to move the bookmark, so the position matters here.
  QTest::keyClick(&view, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);  // again on it: cleared
  EXPECT_FALSE(view.HasBookmarks());
}

TEST(HexEditorSettings, TextRoundTripAndSkippedValues) {
  THexEditor a;
  a.SetBytesPerRow(8);
  a.SetBytesPerColumn(2);
  a.SetBytesPerUnit(2);
  a.SetBytesPerBlock(4);
  ASSERT_TRUE(a.SetOffsetFormat("a:|"));
  a.SetRulerNumberBase(10);
  a.SetTranslation(controls::THexTranslation::tkASCII);
  a.SetSwapNibbles(true);
  a.SetMaskChar(0);
  a.SetMaxUndo(1024);
  a.SetNoSizeChange(true);
  a.SetBackupExtension(".old");
  QFont font = a.font();
  font.setPixelSize(13);
  a.setFont(font);
  // The colours and print options are read, changed in one place and written back, so the
  // remaining fields keep their values.
  controls::THexColors colours = a.Colors();
  colours.ChangedBackground = QColor(1, 2, 3);
  a.SetColors(colours);
  controls::THexPrintOptions print = a.PrintOptions();
  print.MarginLeft = 5;
  print.PageHeader = "Head";
  a.SetPrintOptions(print);
  const QString text = a.SettingsText();
  EXPECT_TRUE(text.contains("OffsetFormat=a:|\n"));
  THexEditor b;
  // The text has no line break at its end, so it has one line more than breaks. SetSettingsText
  // returns how many settings it applied, and every line must count.
  const int lines = static_cast<int>(text.count(u'\n')) + 1;
  EXPECT_EQ(b.SetSettingsText(text), lines);
  EXPECT_EQ(b.SettingsText(), text);
  EXPECT_EQ(b.BytesPerRow(), 8);
  EXPECT_EQ(b.Translation(), controls::THexTranslation::tkASCII);
  EXPECT_EQ(b.MaxUndo(), 1024);
  // Unknown names, unreadable and out-of-range values are skipped; the rest applies.
  THexEditor c;
  // Only "BytesPerColumn=4" can be applied, hence the 1. The checks below show that refused values
  // leave the defaults in place and do not stop later lines from being read.
  EXPECT_EQ(c.SetSettingsText("BytesPerUnit=9\nOffsetFormat=zz\nUnknown=1\nShowRuler=maybe\n"
                              "Colors.Grid=notacolour\nBytesPerRow=300\nBytesPerColumn=4"),
            1);
  EXPECT_EQ(c.BytesPerUnit(), 1);
  EXPECT_EQ(c.OffsetFormat(), "-!10:0x|");
  EXPECT_EQ(c.BytesPerRow(), 16);
  EXPECT_EQ(c.BytesPerColumn(), 4);
}

TEST(HexEditorPaint, OnlyTheVisibleRowsArePainted) {
  const std::string data(1 << 20, '\x5A');
  TShownView shown(data);
  THexEditor& view = shown.View;
  // grab paints the widget at once, so the counter read below belongs to this painting.
  view.grab();
  const int visible = view.VisibleRowCount();
  EXPECT_GT(visible, 5);
  // One row more than the fully visible ones is allowed, for a row cut off at the bottom edge.
  EXPECT_LE(view.RowsPaintedLastTime(), visible + 1);
  EXPECT_GE(view.RowsPaintedLastTime(), visible);
  view.SetCursorPos(view.DataSize() - 1);
  // With the cursor on the last byte the view is scrolled to its end. No row follows the last one,
  // so exactly the visible rows are painted next.
  EXPECT_EQ(view.TopRow(), view.RowCount() - visible);
  view.grab();
  EXPECT_EQ(view.RowsPaintedLastTime(), visible);
  // 1 << 20 bytes end at offset 1048575, which is 0xFFFFF and already fills the automatic width of
  // five digits.
  EXPECT_EQ(view.GetOffsetString(view.DataSize() - 1), "0xFFFFF");
}

TEST(HexEditorPaint, AutomaticRowWidthFollowsTheWidth) {
  TShownView shown(std::string(4096, 'a'), QSize(400, 300));
  THexEditor& view = shown.View;
  view.SetAutoBytesPerRow(true);
  const int narrow = view.BytesPerRow();
  view.resize(900, 300);
  // Lets events still pending from the resize run before the new row width is read.
  QApplication::processEvents();
  EXPECT_GT(view.BytesPerRow(), narrow);
  // Asking for a fixed row width also ends the automatic one; otherwise the next resize could
  // replace the 16.
  view.SetBytesPerRow(16);
  EXPECT_FALSE(view.AutoBytesPerRow());
  EXPECT_EQ(view.BytesPerRow(), 16);
}

TEST(HexEditorPrint, TwoPagesToAPdfFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  THexEditor view;
  const QString path = dir.filePath("hex.pdf");
  QPdfWriter writer(path);
  writer.setResolution(300);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  // Ten rows of 16 bytes, expected to fit on one page.
  const int oneFewRows = 10 * 16;
  view.LoadFromData(std::string(static_cast<size_t>(oneFewRows), 'z'));
  ASSERT_EQ(view.PrintPageCount(writer), 1);
  // Enough rows for a page and a bit more.
  int rows = 10;
  // Rows per page depend on the font and page, so the test adds ten rows at a time until a second
  // page is needed. The assertion ends the loop if that never happens.
  while (true) {
    view.LoadFromData(std::string(static_cast<size_t>(rows) * 16, 'z'));
    if (view.PrintPageCount(writer) == 2) break;
    rows += 10;
    ASSERT_LT(rows, 1000);
  }
  // The last page asked for is past the end; printing stops at page 2 and returns the number of
  // pages printed.
  EXPECT_EQ(view.Print(writer, 1, 99), 2);
  QFile pdf(path);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QString content = QString::fromLatin1(pdf.readAll());
  // The character after "/Page" must not be "s", or the "/Pages" node that groups the pages would
  // be counted too.
  EXPECT_EQ(content.count(QRegularExpression("/Type\\s*/Page[^s]")), 2);
  // The preview picture of page 2; margins that leave no room are refused.
  EXPECT_FALSE(view.PagePicture(QSize(2480, 3508), 300, 2).isNull());
  controls::THexPrintOptions options = view.PrintOptions();
  options.MarginTop = 150;
  options.MarginBottom = 150;
  view.SetPrintOptions(options);
  EXPECT_THROW(view.PrintPageCount(QSize(2480, 3508), 300), controls::EHexPrintError);
}

TEST(HexEditorFiles, SaveWithBackupAndLoadBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("image.bin");
  THexEditor view;
  view.LoadFromData("old");
  view.SaveToFile(path);
  EXPECT_TRUE(view.HasFile());
  view.LoadFromData("new!");
  // Set by hand so that the check after saving shows that SaveToFile clears the flag.
  view.SetModified(true);
  view.SaveToFile(path);
  EXPECT_FALSE(view.Modified());
  THexEditor other;
  ASSERT_TRUE(other.LoadFromFile(path));
  EXPECT_EQ(other.Data(), "new!");
  EXPECT_EQ(other.FileName(), path);
  // The second save kept the earlier contents under the same name with its extension replaced by
  // ".bak", not added to it.
  ASSERT_TRUE(other.LoadFromFile(dir.filePath("image.bak")));
  EXPECT_EQ(other.Data(), "old");
  EXPECT_FALSE(other.LoadFromFile(dir.filePath("missing.bin")));
  // A failed load returns false and leaves the data from the load before it; a failed save throws
  // instead.
  EXPECT_EQ(other.Data(), "old");
  EXPECT_THROW(view.SaveToFile(dir.filePath("no/such/folder/x.bin")), std::runtime_error);
}

TEST(HexEditorPosition, KeptOverAReloadAndCopiedToAnotherView) {
  TShownView a(std::string(100000, 'a'));
  TShownView b(std::string(100000, 'b'));
  a.View.SetSelection(5000, 5003);
  b.View.ShowSameAs(a.View);
  EXPECT_EQ(b.View.SelStart(), 5000);
  EXPECT_EQ(b.View.SelEnd(), 5003);
  EXPECT_EQ(b.View.TopRow(), a.View.TopRow());
  // Taken before the reload because loading puts the cursor back to 0. The new data has the same
  // length, so the kept offsets still exist.
  const controls::THexViewPosition kept = a.View.Position();
  a.View.LoadFromData(std::string(100000, 'c'));
  EXPECT_EQ(a.View.GetCursorPos(), 0);
  a.View.SetPosition(kept);
  // The cursor had followed the selection to its end at 5003.
  EXPECT_EQ(a.View.GetCursorPos(), 5003);
  EXPECT_EQ(a.View.TopRow(), kept.TopRow);
}

TEST(HexByteEdit, TextsInEachBase) {
  using controls::THexByteBase;
  using controls::THexByteEdit;
  // Hexadecimal is padded to two digits and binary to eight, while decimal is not padded. Reading
  // is looser: small letters and short binary texts are accepted, and a value above 255 gives -1.
  EXPECT_EQ(THexByteEdit::ValueText(THexByteBase::Hexadecimal, 10), "$0A");
  EXPECT_EQ(THexByteEdit::ValueText(THexByteBase::Decimal, 10), "10");
  EXPECT_EQ(THexByteEdit::ValueText(THexByteBase::Binary, 10), "00001010");
  EXPECT_EQ(THexByteEdit::TextValue(THexByteBase::Hexadecimal, "$ff"), 255);
  EXPECT_EQ(THexByteEdit::TextValue(THexByteBase::Decimal, "256"), -1);
  EXPECT_EQ(THexByteEdit::TextValue(THexByteBase::Binary, "101"), 5);
  THexByteEdit edit(THexByteBase::Hexadecimal);
  // -1 is no byte value, so the check passes only if the signal arrived. The connection is direct
  // within one thread, so entered is set by the time keyClick returns.
  int entered = -1;
  QObject::connect(&edit, &THexByteEdit::ValueEntered, [&](int V) { entered = V; });
  edit.setText("$7F");
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(entered, 0x7F);
}

}  // namespace hex_editor_test
