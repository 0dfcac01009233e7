/*
 * Checks the skin images, the nine-piece stretching that draws them, tiling, and the loading of
 * PNG resources with or without their gamma chunk. Skins are loaded by kind, whole or as one cell
 * of a strip, and a button cell then serves as the source for the stretch tests. The stretch is
 * tested in two steps: first the list of source and target rectangles, then the pixels that
 * drawing them leaves on a canvas. The PNG tests work on the raw bytes of an embedded picture as
 * well as on the decoded image.
 */
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QFile>
#include <QPainter>
#include <QtEndian>

#include "controls/tests/test_support.h"
#include "controls/vt/vt_skins.h"

namespace controls {
namespace vt_skins_test {

// The key colour of the button faces: drawn with the transparent flag, these pixels let the canvas
// show through.
const QColor kMagenta(255, 0, 255);

// One expected skin: its size as a whole strip and the number of equal cells side by side in it.
// Cells is 0 for an image that is not tested cell by cell.
struct TSkinSize {
  int Kind;
  const char* Name;
  int Width, Height, Cells;
};

TEST(SkinSet, EveryKindLoadsAtItsSizeAndCells) {
  const TSkinSize table[] = {
      {1, "VT_CHECKBOX_IMAGE", 60, 15, 4},           {2, "VT_BUTTON_IMAGE", 198, 25, 3},
      {3, "VT_RADIOBUTTON_IMAGE", 60, 15, 4},        {4, "VT_TRACKBAR_IMAGE", 45, 5, 0},
      {5, "VT_TRACKBAR_SLIDER_HORZ", 11, 21, 0},     {6, "VT_TRACKBAR_SLIDER_VERT", 22, 11, 0},
      {7, "VT_SCROLLBAR_BUTTON_IMAGE", 96, 17, 0},   {8, "VT_SCROLLBAR_IMAGE", 21, 16, 0},
      {11, "VT_PANEL_BUTTON", 52, 12, 0},            {12, "VT_SIDE_HANDLE_IMAGE", 7, 84, 0},
      {13, "VT_SIDE_TITLE_BAR_IMAGE", 1, 21, 0},     {14, "VT_SIDE_PIN_BUTTON", 7, 9, 0},
      {15, "VT_CHECKBOX_IMAGE_RED", 60, 15, 4},      {16, "VT_CHECKBOX_IMAGE_RED_S", 60, 15, 4},
      {17, "VT_RADIOBUTTON_IMAGE_RED", 60, 15, 4},   {18, "VT_RADIOBUTTON_IMAGE_RED_S", 60, 15, 4},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(SkinResourceName(row.Kind), QLatin1String(row.Name));
    QImage whole;
    // Zero cells and cell zero ask for the whole strip.
    LoadSkinBitmap(&whole, row.Kind, 0, 0);
    EXPECT_EQ(whole.size(), QSize(row.Width, row.Height));
    // Cells are numbered from 1. With Cells at 0 the loop does not run, which also keeps the
    // division below from dividing by zero.
    for (int cell = 1; cell <= row.Cells; ++cell) {
      QImage part;
      LoadSkinBitmap(&part, row.Kind, row.Cells, cell);
      const int w = row.Width / row.Cells;
      ASSERT_EQ(part.size(), QSize(w, row.Height));
      // Cell 2 of the button strip, for example, is 198 / 3 = 66 wide and starts at x = 66.
      EXPECT_EQ(part, whole.copy((cell - 1) * w, 0, w, row.Height)) << "cell " << cell;
    }
  }
  // Outside the kind table, loaded by name.
  for (const char* name : {"VT_CLOSE_NORMAL", "VT_CLOSE_OVER", "VT_CLOSE_DOWN", "VT_CLOSE_DISABLED"})
    EXPECT_EQ(LoadBitmapResource(QLatin1String(name)).size(), QSize(16, 16)) << name;
  EXPECT_EQ(LoadBitmapResource(QStringLiteral("VT_CHECK_LIST_IMAGE")).size(), QSize(44, 11));
  EXPECT_EQ(LoadBitmapResource(QStringLiteral("VT_PROGRESS_BAR_IMAGE")).size(), QSize(6, 8));
  EXPECT_THROW(LoadBitmapResource(QStringLiteral("VT_NO_SUCH_IMAGE")), EResNotFound);
}

TEST(SkinSet, KindsWithoutResourceAndNullTargetsTouchNothing) {
  QImage target(3, 3, QImage::Format_ARGB32);
  target.fill(Qt::red);
  const QImage before = target.copy();
  // These are the gaps in the kind table and values just outside its two ends. The target must
  // keep its old pixels rather than be cleared.
  for (int kind : {0, 9, 10, 19, -1}) {
    LoadSkinBitmap(&target, kind, 4, 1);
    EXPECT_EQ(target, before) << kind;
  }
  LoadSkinBitmap(nullptr, vtskButton, 3, 1);  // no crash, nothing to do
  CutSkinCell(before, &target, 0, 1);         // no cells: nothing to cut
  EXPECT_EQ(target, before);
}

TEST(SkinSet, ButtonCornersAreMagentaAndCheckCellsLieOnWhite) {
  for (int cell = 1; cell <= 3; ++cell) {
    QImage face;
    LoadSkinBitmap(&face, vtskButton, 3, cell);
    // A button cell is 66 x 25, so these are its four outermost pixels; (33, 12) is its middle.
    for (QPoint corner : {QPoint(0, 0), QPoint(65, 0), QPoint(0, 24), QPoint(65, 24)})
      EXPECT_EQ(face.pixelColor(corner), kMagenta) << cell;
    EXPECT_NE(face.pixelColor(33, 12), kMagenta);
  }
  for (int kind : {1, 3, 15, 16, 17, 18})
    for (int cell = 1; cell <= 4; ++cell) {
      QImage image;
      LoadSkinBitmap(&image, kind, 4, cell);
      // Cells are 15 x 15, so this is the bottom left pixel, outside the drawn mark.
      EXPECT_EQ(image.pixelColor(0, 14), QColor(Qt::white)) << kind << "/" << cell;
    }
}

QRect R(int x, int y, int w, int h) { return QRect(x, y, w, h); }

// A target rectangle and the pieces expected for it, in drawing order, each with its kind, source
// and target.
struct TStretchCase {
  const char* Name;
  QRect Target;
  std::vector<TSkinPiece> Pieces;
};

TEST(SkinStretch, PiecesAreAPureFunctionOfTheSizes) {
  using K = TSkinPieceKind;
  // The 66 x 25 cell is split into corners 33 and 32 wide, 12 and 11 high, round a one-pixel
  // middle column. For an 80 x 27 target the right corners move to 80 - 32 = 48 and the lower ones
  // to 27 - 11 = 16, leaving 15 columns for the top edge and the centre. For 20 x 10 the corners
  // shrink to 10 and 9 by 5 and 4 and keep the outer pixels of the cell, so the right ones are
  // read from 66 - 9 = 57.
  const TStretchCase cases[] = {
      {"the 66 x 25 cell onto itself",
       R(0, 0, 66, 25),
       {{K::TopLeft, R(0, 0, 33, 12), R(0, 0, 33, 12)},
        {K::BottomLeft, R(0, 14, 33, 11), R(0, 14, 33, 11)},
        {K::LeftEdge, R(0, 12, 33, 1), R(0, 12, 33, 2)},
        {K::TopRight, R(34, 0, 32, 12), R(34, 0, 32, 12)},
        {K::BottomRight, R(34, 14, 32, 11), R(34, 14, 32, 11)},
        {K::RightEdge, R(34, 13, 32, 1), R(34, 12, 32, 2)},
        {K::TopEdge, R(33, 0, 1, 12), R(33, 0, 1, 12)},
        {K::Centre, R(33, 12, 1, 1), R(33, 12, 1, 1)},
        {K::BottomEdge, R(33, 13, 1, 12), R(32, 13, 2, 12)}}},
      {"a larger target: corners keep their size, edges stretch",
       R(0, 0, 80, 27),
       {{K::TopLeft, R(0, 0, 33, 12), R(0, 0, 33, 12)},
        {K::BottomLeft, R(0, 14, 33, 11), R(0, 16, 33, 11)},
        {K::LeftEdge, R(0, 12, 33, 1), R(0, 12, 33, 4)},
        {K::TopRight, R(34, 0, 32, 12), R(48, 0, 32, 12)},
        {K::BottomRight, R(34, 14, 32, 11), R(48, 16, 32, 11)},
        {K::RightEdge, R(34, 13, 32, 1), R(48, 12, 32, 4)},
        {K::TopEdge, R(33, 0, 1, 12), R(33, 0, 15, 12)},
        {K::Centre, R(33, 12, 1, 1), R(33, 12, 15, 3)},
        {K::BottomEdge, R(33, 13, 1, 12), R(32, 15, 16, 12)}}},
      {"a target smaller than the cell: corners clipped to its halves, no empty centre",
       R(0, 0, 20, 10),
       {{K::TopLeft, R(0, 0, 10, 5), R(0, 0, 10, 5)},
        {K::BottomLeft, R(0, 21, 10, 4), R(0, 6, 10, 4)},
        {K::LeftEdge, R(0, 12, 33, 1), R(0, 5, 10, 1)},
        {K::TopRight, R(57, 0, 9, 5), R(11, 0, 9, 5)},
        {K::BottomRight, R(57, 21, 9, 4), R(11, 6, 9, 4)},
        {K::RightEdge, R(34, 13, 32, 1), R(11, 5, 9, 1)},
        {K::TopEdge, R(33, 0, 1, 12), R(10, 0, 1, 5)},
        {K::BottomEdge, R(33, 13, 1, 12), R(9, 5, 2, 5)}}},
      {"an offset target moves every piece",
       R(5, 7, 66, 25),
       {{K::TopLeft, R(0, 0, 33, 12), R(5, 7, 33, 12)},
        {K::BottomLeft, R(0, 14, 33, 11), R(5, 21, 33, 11)},
        {K::LeftEdge, R(0, 12, 33, 1), R(5, 19, 33, 2)},
        {K::TopRight, R(34, 0, 32, 12), R(39, 7, 32, 12)},
        {K::BottomRight, R(34, 14, 32, 11), R(39, 21, 32, 11)},
        {K::RightEdge, R(34, 13, 32, 1), R(39, 19, 32, 2)},
        {K::TopEdge, R(33, 0, 1, 12), R(38, 7, 1, 12)},
        {K::Centre, R(33, 12, 1, 1), R(38, 19, 1, 1)},
        {K::BottomEdge, R(33, 13, 1, 12), R(37, 20, 2, 12)}}},
      {"a one-pixel target", R(0, 0, 1, 1), {{K::BottomEdge, R(33, 13, 1, 12), R(-1, 0, 2, 1)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto pieces = SkinStretchPieces(QSize(66, 25), c.Target);
    // The counts must agree before the loop below indexes both lists. Order is compared as well,
    // because pieces overlap: the bottom edge comes last and starts one column inside the bottom
    // left corner.
    ASSERT_EQ(pieces.size(), c.Pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].Kind, c.Pieces[i].Kind) << i;
      EXPECT_EQ(pieces[i].Source, c.Pieces[i].Source) << i;
      EXPECT_EQ(pieces[i].Target, c.Pieces[i].Target) << i;
    }
    // Pieces with no area are left out of the list. That is why the 20 x 10 target has no centre,
    // whose height would be 10 - 5 - 4 - 1 = 0, and the one-pixel target keeps a single piece.
    for (const auto& piece : pieces) {
      EXPECT_FALSE(piece.Source.isEmpty());
      EXPECT_FALSE(piece.Target.isEmpty());
    }
  }
}

TEST(SkinStretch, MagentaShowsTheCanvasAndNothingIsDrawnOutsideTheTarget) {
  QImage face;
  LoadSkinBitmap(&face, vtskButton, 3, 1);
  const QColor canvasColour(10, 200, 30);

  // Drawn onto its own size, the face comes back pixel for pixel, magenta showing the canvas.
  QImage canvas(66, 25, QImage::Format_ARGB32);
  canvas.fill(canvasColour);
  {
    // The inner block ends the painter, so drawing is finished before the canvas is read or filled
    // again.
    QPainter p(&canvas);
    DrawSkinStretched(face, p, canvas.rect(), true);
  }
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 66; ++x) {
      const QColor want = face.pixelColor(x, y) == kMagenta ? canvasColour : face.pixelColor(x, y);
      ASSERT_EQ(canvas.pixelColor(x, y), want) << x << "," << y;
    }

  // Without the transparent flag the corners keep their magenta.
  canvas.fill(canvasColour);
  {
    QPainter p(&canvas);
    DrawSkinStretched(face, p, canvas.rect(), false);
  }
  EXPECT_EQ(canvas.pixelColor(0, 0), kMagenta);
  EXPECT_EQ(canvas.pixelColor(65, 24), kMagenta);

  // A tiny target inside a larger canvas: the pixels round it stay as they were.
  QImage wide(20, 20, QImage::Format_ARGB32);
  wide.fill(canvasColour);
  {
    QPainter p(&wide);
    // For a one-pixel target the bottom edge piece starts one column to the left, here at x = 4.
    // Pixel (4, 5) below therefore checks that drawing is clipped to the target.
    DrawSkinStretched(face, p, QRect(5, 5, 1, 1), true);
    // This target covers x 10 to 15 and y 10 to 13; the checks take a pixel just left, just right
    // and just below it, and one inside.
    DrawSkinStretched(face, p, QRect(10, 10, 6, 4), true);
  }
  EXPECT_EQ(wide.pixelColor(4, 5), canvasColour);
  EXPECT_EQ(wide.pixelColor(9, 11), canvasColour);
  EXPECT_EQ(wide.pixelColor(16, 11), canvasColour);
  EXPECT_EQ(wide.pixelColor(12, 14), canvasColour);
  EXPECT_NE(wide.pixelColor(12, 12), canvasColour);
}

TEST(SkinStretch, TilePictureCoversTheRectangleFromTheOrigin) {
  QImage tile(3, 2, QImage::Format_ARGB32);
  tile.fill(Qt::blue);
  tile.setPixelColor(0, 0, Qt::red);
  QImage canvas(10, 10, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    // Tiles of 3 x 2 start at x 0, 3, 6 and y 0, 2, 4. The last one, at (6, 4), reaches (8, 5) and
    // so runs past the 7 x 5 rectangle.
    TilePicture(p, tile, QRect(0, 0, 7, 5));
  }
  for (QPoint red : {QPoint(0, 0), QPoint(3, 0), QPoint(6, 2), QPoint(6, 4)}) EXPECT_EQ(canvas.pixelColor(red), QColor(Qt::red));
  EXPECT_EQ(canvas.pixelColor(8, 5), QColor(Qt::blue));   // the last tile is drawn whole
  EXPECT_EQ(canvas.pixelColor(9, 6), QColor(Qt::white));  // nothing beyond it
}

// Lists the chunk types of a PNG in file order. After the 8-byte signature a chunk is a big-endian
// length, a 4-byte type, the data and a 4-byte checksum, so the next one lies 12 + length further
// on: IHDR at 8 with 13 data bytes puts its successor at 33. The loop condition keeps the reads of
// length and type inside the array.
QStringList ChunkTypes(const QByteArray& png) {
  QStringList types;
  for (qsizetype pos = 8; pos + 12 <= png.size();) {
    const quint32 length = qFromBigEndian<quint32>(png.constData() + pos);
    types << QString::fromLatin1(png.mid(pos + 4, 4));
    pos += 12 + length;
  }
  return types;
}

TEST(PngResources, GammaChunkIsRemovedAndTheImageKept) {
  QFile file(QStringLiteral(":/hrvs/PNG/TEST_PICTURE"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray original = file.readAll();
  // Without a gamma chunk in the source picture the removal below would prove nothing.
  ASSERT_TRUE(ChunkTypes(original).contains(QLatin1String("gAMA")));

  // RemovePngGamma edits its argument in place, so it gets a copy and the original stays for
  // comparison.
  QByteArray data = original;
  // For a type other than PNG it returns false and leaves the bytes alone.
  EXPECT_FALSE(RemovePngGamma(data, QStringLiteral("BMP")));
  EXPECT_EQ(data, original);
  EXPECT_TRUE(RemovePngGamma(data, QStringLiteral("PNG")));
  EXPECT_FALSE(ChunkTypes(data).contains(QLatin1String("gAMA")));
  EXPECT_EQ(ChunkTypes(data), (QStringList{"IHDR", "IDAT", "IEND"}));
  QImage a, b;
  ASSERT_TRUE(a.loadFromData(original, "PNG"));
  ASSERT_TRUE(b.loadFromData(data, "PNG"));
  // Qt keeps the gamma as the image's colour space, the pixels as they are.
  EXPECT_TRUE(a.colorSpace().isValid());
  EXPECT_FALSE(b.colorSpace().isValid());
  // The colour space is the expected difference between the two images; with it cleared, the
  // comparison is about the pixels.
  a.setColorSpace(QColorSpace());
  EXPECT_EQ(a, b);
  EXPECT_FALSE(RemovePngGamma(data, QStringLiteral("PNG")));  // nothing left to remove

  // Grey-scale PNGs (colour types 0 and 4) keep their gamma.
  for (char greyType : {'\0', '\4'}) {
    QByteArray grey = original;
    // The colour type sits at byte 25: 8 bytes of signature, 8 of chunk length and type, then 9 of
    // width, height and bit depth. The header's checksum is left stale, which does no harm because
    // these bytes are not decoded here.
    grey[8 + 8 + 9] = greyType;
    EXPECT_FALSE(RemovePngGamma(grey, QStringLiteral("PNG")));
    EXPECT_TRUE(ChunkTypes(grey).contains(QLatin1String("gAMA")));
  }
}

TEST(PngResources, LoadPngResourceReadsByNameAndType) {
  QImage picture;
  // A null target and a type other than PNG both give false without an exception, and the second
  // leaves the picture null.
  EXPECT_FALSE(LoadPngResource(QStringLiteral("TEST_PICTURE"), QStringLiteral("PNG"), nullptr, false));
  EXPECT_FALSE(LoadPngResource(QStringLiteral("TEST_PICTURE"), QStringLiteral("BITMAP"), &picture, false));
  EXPECT_TRUE(picture.isNull());
  // Size and pixel values must be the same whether or not the gamma chunk is removed.
  for (bool removeGamma : {false, true}) {
    ASSERT_TRUE(LoadPngResource(QStringLiteral("TEST_PICTURE"), QStringLiteral("PNG"), &picture, removeGamma));
    EXPECT_EQ(picture.size(), QSize(4, 3));
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(255, 10, 200));
    EXPECT_EQ(picture.pixelColor(3, 0), QColor(0, 30, 200));
  }
  // A missing name throws instead of returning false. The exception is caught by hand because its
  // text, with the name and the type in it, is checked too.
  try {
    LoadPngResource(QStringLiteral("NO_SUCH"), QStringLiteral("PNG"), &picture, true);
    FAIL() << "no error";
  } catch (const EResNotFound& e) {
    EXPECT_STREQ(e.what(), "Resource NO_SUCH of type PNG not found!");
  }
}

}  // namespace vt_skins_test
}  // namespace controls
