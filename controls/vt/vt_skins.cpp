#include "controls/vt/vt_skins.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <array>

#include "controls/vt/vt_types.h"

namespace controls {

namespace {

struct TSkinKind {
  int Kind;
  const char* Name;
};

// Kinds 9 and 10 have no resource.
constexpr std::array<TSkinKind, 16> kSkinKinds{{
    {1, "VT_CHECKBOX_IMAGE"},
    {2, "VT_BUTTON_IMAGE"},
    {3, "VT_RADIOBUTTON_IMAGE"},
    {4, "VT_TRACKBAR_IMAGE"},
    {5, "VT_TRACKBAR_SLIDER_HORZ"},
    {6, "VT_TRACKBAR_SLIDER_VERT"},
    {7, "VT_SCROLLBAR_BUTTON_IMAGE"},
    {8, "VT_SCROLLBAR_IMAGE"},
    {11, "VT_PANEL_BUTTON"},
    {12, "VT_SIDE_HANDLE_IMAGE"},
    {13, "VT_SIDE_TITLE_BAR_IMAGE"},
    {14, "VT_SIDE_PIN_BUTTON"},
    {15, "VT_CHECKBOX_IMAGE_RED"},
    {16, "VT_CHECKBOX_IMAGE_RED_S"},
    {17, "VT_RADIOBUTTON_IMAGE_RED"},
    {18, "VT_RADIOBUTTON_IMAGE_RED_S"},
}};

// A rectangle from its edges (right and bottom exclusive); empty when they cross.
QRect Edges(int left, int top, int right, int bottom) {
  return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

int Clamp0(int v) { return std::max(0, v); }

}  // namespace

QString SkinResourceName(int Kind) {
  for (const auto& k : kSkinKinds)
    if (k.Kind == Kind) return QString::fromLatin1(k.Name);
  return {};
}

QString ResourcePath(const QString& Name, const QString& Type) {
  return QStringLiteral(":/hrvs/") + Type.toUpper() + QLatin1Char('/') + Name;
}

QImage LoadBitmapResource(const QString& Name) {
  QImage image(ResourcePath(Name, QStringLiteral("BITMAP")), "PNG");
  if (image.isNull()) throw EResNotFound("Resource " + Name.toStdString() + " not found");
  return image;
}

void LoadSkinBitmap(QImage* Target, int Kind, int CellCount, int CellIndex) {
  if (!Target) return;
  const QString name = SkinResourceName(Kind);
  if (name.isEmpty()) return;
  *Target = LoadBitmapResource(name);
  if (CellCount > 0) {
    const QImage whole = *Target;
    CutSkinCell(whole, Target, CellCount, CellIndex);
  }
}

void CutSkinCell(const QImage& Source, QImage* Target, int Count, int Index) {
  if (!Target || Count < 1) return;
  const int width = Source.width() / Count;
  *Target = Source.copy(width * (Index - 1), 0, width, Source.height());
}

QImage MaskedImage(const QImage& Source, const QColor& MaskColour) {
  QImage out = Source.convertToFormat(QImage::Format_ARGB32);
  const QRgb mask = MaskColour.rgb() & 0xFFFFFF;
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0xFFFFFF) == mask) line[x] = 0;
  }
  return out;
}

std::vector<TSkinPiece> SkinStretchPieces(QSize Cell, const QRect& Target) {
  const int w = Cell.width(), h = Cell.height();
  const int W = Target.width(), H = Target.height();
  const int L = Target.left(), T = Target.top(), R = L + W, B = T + H;
  const int w2 = w / 2, h2 = h / 2, W2 = W / 2, H2 = H / 2;

  // Corners: the smaller of the source part and the target part, the source trimmed on
  // the side away from its corner.
  const QSize tl(Clamp0(std::min(w2, W2)), Clamp0(std::min(h2, H2)));
  const QSize bl(Clamp0(std::min(w2, W2)), Clamp0(std::min(h2 - 1, H2 - 1)));
  const QSize tr(Clamp0(std::min(w2 - 1, W2 - 1)), Clamp0(std::min(h2, H2)));
  const QSize br(Clamp0(std::min(w2 - 1, W2 - 1)), Clamp0(std::min(h2 - 1, H2 - 1)));
  const QRect tlTarget(L, T, tl.width(), tl.height());
  const QRect blTarget(L, B - bl.height(), bl.width(), bl.height());
  const QRect trTarget(R - tr.width(), T, tr.width(), tr.height());
  const QRect brTarget(R - br.width(), B - br.height(), br.width(), br.height());
  // Edges of the corner rectangles, right and bottom exclusive.
  const int tlRight = tlTarget.x() + tl.width(), tlBottom = T + tl.height();
  const int blTop = blTarget.y();
  const int trLeft = trTarget.x(), trBottom = T + tr.height();
  const int brLeft = brTarget.x(), brTop = brTarget.y();

  const std::array<TSkinPiece, 9> all{{
      {TSkinPieceKind::TopLeft, QRect(0, 0, tl.width(), tl.height()), tlTarget},
      {TSkinPieceKind::BottomLeft, QRect(0, h - bl.height(), bl.width(), bl.height()), blTarget},
      {TSkinPieceKind::LeftEdge, Edges(0, h2, w2, h - h2), Edges(L, tlBottom, L + tl.width(), blTop)},
      {TSkinPieceKind::TopRight, QRect(w - tr.width(), 0, tr.width(), tr.height()), trTarget},
      {TSkinPieceKind::BottomRight, QRect(w - br.width(), h - br.height(), br.width(), br.height()), brTarget},
      {TSkinPieceKind::RightEdge, Edges(w - w2 + 1, h - h2, w, h2 + 2), Edges(trLeft, trBottom, trLeft + tr.width(), brTop)},
      {TSkinPieceKind::TopEdge, Edges(w2, 0, w - w2 + 1, h2), Edges(tlRight, T, trLeft, T + tl.height())},
      {TSkinPieceKind::Centre, Edges(w2, h2, w - w2 + 1, h - h2), Edges(tlRight, tlBottom, trLeft, brTop - 1)},
      {TSkinPieceKind::BottomEdge, Edges(w2, h - h2, w - w2 + 1, h), Edges(tlRight - 1, blTop - 1, brLeft, B)},
  }};
  std::vector<TSkinPiece> pieces;
  for (const auto& piece : all)
    if (!piece.Source.isEmpty() && !piece.Target.isEmpty()) pieces.push_back(piece);
  return pieces;
}

void DrawSkinStretched(const QImage& Cell, QPainter& Canvas, const QRect& Target, bool Transparent) {
  if (Cell.isNull() || Target.isEmpty()) return;
  const QImage masked = MaskedImage(Cell, clSkinMask);
  const QImage opaque = Cell.convertToFormat(QImage::Format_ARGB32);
  Canvas.save();
  Canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
  Canvas.setClipRect(Target, Qt::IntersectClip);
  for (const auto& piece : SkinStretchPieces(Cell.size(), Target)) {
    const bool corner = piece.Kind == TSkinPieceKind::TopLeft || piece.Kind == TSkinPieceKind::BottomLeft ||
                        piece.Kind == TSkinPieceKind::TopRight || piece.Kind == TSkinPieceKind::BottomRight;
    const QImage& source = corner && !Transparent ? opaque : masked;
    Canvas.drawImage(piece.Target, source, piece.Source);
  }
  Canvas.restore();
}

void TilePicture(QPainter& Canvas, const QImage& Picture, const QRect& Rect) {
  if (Picture.isNull()) return;
  for (int y = 0; y < Rect.height(); y += Picture.height())
    for (int x = 0; x < Rect.width(); x += Picture.width()) Canvas.drawImage(x, y, Picture);
}

bool RemovePngGamma(QByteArray& Png, const QString& Type) {
  if (Type.compare(QLatin1String("PNG"), Qt::CaseInsensitive) != 0) return false;
  static const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
  if (!Png.startsWith(kSignature) || Png.size() < 33) return false;
  // IHDR comes first; its colour type is byte 9 of its data.
  const auto colourType = static_cast<unsigned char>(Png.at(8 + 8 + 9));
  if (colourType != 2 && colourType != 3 && colourType != 6) return false;
  qsizetype pos = 8;
  while (pos + 12 <= Png.size()) {
    const quint32 length = qFromBigEndian<quint32>(Png.constData() + pos);
    const qsizetype chunkSize = 12 + static_cast<qsizetype>(length);
    if (length > 0x7FFFFFFFu || pos + chunkSize > Png.size()) return false;
    const QByteArray type = Png.mid(pos + 4, 4);
    if (type == "gAMA") {
      Png.remove(pos, chunkSize);
      return true;
    }
    if (type == "IDAT" || type == "IEND") return false;  // gAMA must come before the image data
    pos += chunkSize;
  }
  return false;
}

bool LoadPngResource(const QString& Name, const QString& Type, QImage* Picture, bool RemoveGamma) {
  if (!Picture) return false;
  if (Type.compare(QLatin1String("PNG"), Qt::CaseInsensitive) != 0) return false;
  const auto fail = [&] {
    return EResNotFound("Resource " + Name.toStdString() + " of type " + Type.toStdString() + " not found!");
  };
  QFile file(ResourcePath(Name, Type));
  if (!file.open(QIODevice::ReadOnly)) throw fail();
  QByteArray data = file.readAll();
  if (RemoveGamma) RemovePngGamma(data, Type);
  QImage image;
  if (!image.loadFromData(data, "PNG")) throw fail();
  *Picture = image;
  return true;
}

}  // namespace controls
