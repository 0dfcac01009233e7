// The skin set of the vt kit: bitmaps in the program's resources, read by name every time
// (nothing is cached), cut into equal cells laid side by side, and the corner-preserving
// stretch that draws a button face of any size from one cell.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <stdexcept>
#include <vector>

class QPainter;

namespace controls {

// Skin kinds of LoadSkinBitmap.
inline constexpr int vtskCheckBox = 1;
inline constexpr int vtskButton = 2;
inline constexpr int vtskRadioButton = 3;
inline constexpr int vtskCheckBoxRed = 15;
inline constexpr int vtskCheckBoxRedSelected = 16;
inline constexpr int vtskRadioButtonRed = 17;
inline constexpr int vtskRadioButtonRedSelected = 18;

// A resource that is not in the program.
class EResNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The resource name of a skin kind ("VT_BUTTON_IMAGE"); empty for a kind without one.
QString SkinResourceName(int Kind);

// Where a resource of the program lives: ":/hrvs/<Type>/<Name>". Bitmaps are of type
// "BITMAP", PNG pictures of type "PNG".
QString ResourcePath(const QString& Name, const QString& Type);

// A bitmap resource read afresh. Raises EResNotFound when the program has none of that name.
QImage LoadBitmapResource(const QString& Name);

// Nothing when Target is null or the kind has no resource; else Target becomes the kind's
// bitmap, and with CellCount > 0 its cell CellIndex (1-based) of CellCount.
void LoadSkinBitmap(QImage* Target, int Kind, int CellCount, int CellIndex);

// Target becomes cell Index (1-based) of Count equal cells of Source; nothing when Count < 1.
void CutSkinCell(const QImage& Source, QImage* Target, int Count, int Index);

// Image with every pixel of MaskColour transparent (32-bit with alpha).
QImage MaskedImage(const QImage& Source, const QColor& MaskColour);

// One piece of the corner-preserving stretch: a part of the cell and where it goes.
enum class TSkinPieceKind { TopLeft, BottomLeft, LeftEdge, TopRight, BottomRight, RightEdge, TopEdge, Centre, BottomEdge };
struct TSkinPiece {
  TSkinPieceKind Kind;
  QRect Source;  // in the cell
  QRect Target;  // on the canvas; stretched from Source when the sizes differ
  bool operator==(const TSkinPiece&) const = default;
};

// The pieces of a cell of size Cell drawn over Target, in drawing order, empty ones left out.
// Corners keep their size (trimmed to the target's halves), edges and the centre stretch.
std::vector<TSkinPiece> SkinStretchPieces(QSize Cell, const QRect& Target);

// Draws Cell over Target by SkinStretchPieces. Edges and centre always treat magenta as
// transparent; the corners only with Transparent set. Nothing is drawn outside Target.
void DrawSkinStretched(const QImage& Cell, QPainter& Canvas, const QRect& Target, bool Transparent);

// Draws Picture repeatedly from the canvas origin in steps of its size until Rect's width
// and height are covered.
void TilePicture(QPainter& Canvas, const QImage& Picture, const QRect& Rect);

// Type "PNG" only: Picture becomes the PNG resource Name (its gamma chunk removed first
// when RemoveGamma is set) and the answer is true; false for a null Picture or another type.
// Raises EResNotFound ("Resource <name> of type <type> not found!") when it cannot be read.
bool LoadPngResource(const QString& Name, const QString& Type, QImage* Picture, bool RemoveGamma);

// For type "PNG": removes the gamma chunk of encoded PNG data whose colour type is RGB,
// palette or RGB with alpha. True when a chunk was removed. (Qt's reader does not apply a
// PNG's gamma to the pixels; it keeps it as the image's colour space, which a later colour
// conversion would apply.)
bool RemovePngGamma(QByteArray& Png, const QString& Type);

}  // namespace controls
