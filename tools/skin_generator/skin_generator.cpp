// Draws the skin set of the vt kit: every skin kind, the close glyphs and the data grid's
// title images, at their sizes and cell counts, as palette PNGs named after their
// resources. The PNGs are kept in
// controls/vt/skins/; run this again after changing the art:
//
//   hrvs_skin_generator controls/vt/skins
//
// The art is drawn pixel by pixel (no antialiasing), so every colour is exact: magenta
// (255, 0, 255) is the transparent colour of the button faces, and the check and radio
// cells lie on pure white.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

const QColor kMagenta(255, 0, 255);
const QColor kWhite(255, 255, 255);

// The size must equal the skin's entry in main, which checks it. The fill is what remains wherever
// nothing is drawn.
QImage NewImage(int w, int h, const QColor& fill) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(fill);
  return image;
}

// Gives `a` at t = 0 and `b` at t = 1, each channel rounded to the nearest integer. `t` is not
// limited, so callers must keep it within 0 to 1 or a channel may leave 0 to 255.
QColor Mix(const QColor& a, const QColor& b, double t) {
  return QColor(static_cast<int>(std::lround(a.red() + (b.red() - a.red()) * t)),
                static_cast<int>(std::lround(a.green() + (b.green() - a.green()) * t)),
                static_cast<int>(std::lround(a.blue() + (b.blue() - a.blue()) * t)));
}

// Inside a rectangle with rounded corners of radius r (pixel centres).
bool InsideRounded(int x, int y, int w, int h, double r) {
  // Points beyond the cell count as outside. DrawButtonCell relies on this when it asks about
  // neighbours at -1 or at the full width or height.
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  const double cx = x + 0.5, cy = y + 0.5;
  const double left = r, right = w - r, top = r, bottom = h - r;
  // dx and dy measure how far the pixel centre lies beyond the corner's centre; away from the
  // corners at most one is non-zero and the test passes. With r = 3.5 the limit is 12.25: pixel
  // (1, 0) gives 4 + 9 = 13 and is outside, pixel (2, 0) gives 1 + 9 = 10 and is inside.
  double dx = 0, dy = 0;
  if (cx < left) dx = left - cx;
  if (cx > right) dx = cx - right;
  if (cy < top) dy = top - cy;
  if (cy > bottom) dy = cy - bottom;
  return dx * dx + dy * dy <= r * r;
}

// Border is the outline, Inner the single row just below the top edge, and Top and Bottom the ends
// of the gradient beneath it.
struct TFaceLook {
  QColor Border, Top, Bottom, Inner;
};

// One button cell: a rounded face with a vertical gradient; magenta outside the corners.
// The stretch repeats the middle rows (h / 2 and the one below it) and the middle columns,
// so those rows are drawn alike and the columns differ only in the corners.
void DrawButtonCell(QImage& image, int x0, int w, int h, const TFaceLook& look) {
  for (int y = 0; y < h; ++y) {
    // For h = 25, rows 12 and 13 both get band 12 and so the colour at t = 10 / 20 = 0.5. The
    // gradient starts at row 2 with t = 0 and ends at row 23 (band 22) with t = 1, so Mix stays in
    // range.
    const int band = y > h / 2 ? y - 1 : y;  // rows h / 2 and h / 2 + 1 alike
    for (int x = 0; x < w; ++x) {
      QColor c = kMagenta;
      if (InsideRounded(x, y, w, h, 3.5)) {
        // A pixel belongs to the outline when any of its four direct neighbours lies outside the
        // shape, which makes the outline follow the rounded corners.
        const bool edge = !InsideRounded(x - 1, y, w, h, 3.5) || !InsideRounded(x + 1, y, w, h, 3.5) ||
                          !InsideRounded(x, y - 1, w, h, 3.5) || !InsideRounded(x, y + 1, w, h, 3.5);
        if (edge)
          c = look.Border;
        else if (y == 1)
          c = look.Inner;
        else
          c = Mix(look.Top, look.Bottom, static_cast<double>(band - 2) / std::max(1, h - 5));
      }
      image.setPixelColor(x0 + x, y, c);
    }
  }
}

// Three cells of 66 pixels side by side make the 198 pixels: grey, light blue, and a darker blue
// whose Inner row is darker than its gradient, so that the face looks sunk.
QImage ButtonImage() {
  QImage image = NewImage(198, 25, kMagenta);
  DrawButtonCell(image, 0, 66, 25, {QColor(112, 112, 112), QColor(246, 246, 246), QColor(214, 214, 214), QColor(252, 252, 252)});
  DrawButtonCell(image, 66, 66, 25, {QColor(60, 127, 177), QColor(234, 243, 252), QColor(196, 222, 245), QColor(246, 250, 254)});
  DrawButtonCell(image, 132, 66, 25, {QColor(44, 98, 139), QColor(188, 216, 238), QColor(166, 200, 230), QColor(150, 182, 210)});
  return image;
}

// The looks below are filled by position, so the order of these fields must not change without
// them.
struct TCheckLook {
  QColor Frame, GreyFrame, Fill, GreyFill, Mark, GreyMark;
};

const TCheckLook kPlainLook{QColor(28, 81, 128),   QColor(160, 160, 160), QColor(248, 250, 252),
                            QColor(232, 232, 232), QColor(24, 96, 40),    QColor(150, 150, 150)};
const TCheckLook kRedLook{QColor(220, 40, 40),    QColor(230, 150, 150), QColor(248, 250, 252),
                          QColor(232, 232, 232), QColor(24, 96, 40),     QColor(150, 150, 150)};
// Differs from kRedLook in the two fills, which are tinted red.
const TCheckLook kRedSelectedLook{QColor(220, 40, 40),  QColor(230, 150, 150), QColor(255, 232, 232),
                                  QColor(240, 225, 225), QColor(24, 96, 40),  QColor(150, 150, 150)};

// Four 15 x 15 cells: checked, unchecked, checked greyed, unchecked greyed.
QImage CheckImage(const TCheckLook& look, bool round) {
  QImage image = NewImage(60, 15, kWhite);
  for (int cell = 0; cell < 4; ++cell) {
    const bool checked = cell == 0 || cell == 2;
    const bool grey = cell >= 2;
    const int x0 = cell * 15;
    for (int y = 0; y < 15; ++y) {
      for (int x = 0; x < 15; ++x) {
        QColor c = kWhite;
        if (round) {
          // The centre is pixel (7, 7), the middle of 15. Along row 7, x = 0 is at distance 7 and
          // stays white, x = 1 at distance 6 falls in the ring between 5.2 and 6.4, and x = 2 at
          // distance 5 is fill. The mark is a dot of radius 2.6 painted over the fill.
          const double d = std::hypot(x - 7.0, y - 7.0);
          if (d <= 6.4) c = d > 5.2 ? (grey ? look.GreyFrame : look.Frame) : (grey ? look.GreyFill : look.Fill);
          if (checked && d <= 2.6) c = grey ? look.GreyMark : look.Mark;
        } else if (x >= 1 && x <= 13 && y >= 1 && y <= 13) {
          const bool frame = x == 1 || x == 13 || y == 1 || y == 13;
          c = frame ? (grey ? look.GreyFrame : look.Frame) : (grey ? look.GreyFill : look.Fill);
        }
        image.setPixelColor(x0 + x, y, c);
      }
    }
    // The tick is drawn after the pixel loop, which would otherwise paint over it. Antialiasing
    // stays off because blended edges would bring in colours beyond those of the look.
    if (checked && !round) {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setPen(QPen(grey ? look.GreyMark : look.Mark, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      const QPoint tick[] = {QPoint(x0 + 4, 7), QPoint(x0 + 6, 9), QPoint(x0 + 10, 5)};
      p.drawPolyline(tick, 3);
    }
  }
  return image;
}

// A small arrow glyph with its point towards dir (0 up, 1 down, 2 left, 3 right).
void Arrow(QImage& image, QRect r, int dir, const QColor& c) {
  // Row i of the triangle is 2i + 1 pixels wide: 1, 3, 5, 7 from the point to the base. For an
  // even size the centre is rounded down: a 16 x 17 cell at the origin has it at (7, 8), so an up
  // arrow spans rows 6 to 9.
  const QPoint m = r.center();
  for (int i = 0; i < 4; ++i) {
    for (int j = -i; j <= i; ++j) {
      QPoint p;
      switch (dir) {
        case 0: p = QPoint(m.x() + j, m.y() - 2 + i); break;
        case 1: p = QPoint(m.x() + j, m.y() + 1 - i); break;
        case 2: p = QPoint(m.x() - 2 + i, m.y() + j); break;
        default: p = QPoint(m.x() + 1 - i, m.y() + j); break;
      }
      // Clips to the whole image, not to `r`, so an arrow in too small a cell would reach into the
      // next one.
      if (image.rect().contains(p)) image.setPixelColor(p, c);
    }
  }
}

// Light goes on the top and left, dark on the bottom and right, which looks raised; callers swap
// the two colours for a sunken look. The columns are drawn last, so the top right corner ends up
// dark and the bottom left one light. Nothing is clipped: `r` must lie inside the image.
void Frame(QImage& image, QRect r, const QColor& light, const QColor& dark) {
  for (int x = r.left(); x <= r.right(); ++x) {
    image.setPixelColor(x, r.top(), light);
    image.setPixelColor(x, r.bottom(), dark);
  }
  for (int y = r.top(); y <= r.bottom(); ++y) {
    image.setPixelColor(r.left(), y, light);
    image.setPixelColor(r.right(), y, dark);
  }
}

// QRect's right() and bottom() are the last pixels inside it, hence the <= in both loops.
void Fill(QImage& image, QRect r, const QColor& c) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) image.setPixelColor(x, y, c);
}

const QColor kFace(212, 208, 200), kLight(250, 250, 250), kShadow(128, 128, 128), kDark(64, 64, 64);
const QColor kBlue(60, 127, 177);

QImage TrackbarImage() {
  // Three 15 x 5 groove pieces: left end, middle, right end.
  QImage image = NewImage(45, 5, kMagenta);
  // One fill covers the inside of all three pieces; the frames then draw over it at the joints.
  // Together they cover the whole image, so no magenta is left.
  Fill(image, QRect(1, 1, 43, 3), QColor(230, 230, 230));
  Frame(image, QRect(0, 0, 15, 5), kShadow, kLight);
  Frame(image, QRect(15, 0, 15, 5), kShadow, kLight);
  Frame(image, QRect(30, 0, 15, 5), kShadow, kLight);
  return image;
}

QImage SliderHorz() {
  QImage image = NewImage(11, 21, kMagenta);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 11; ++x) {
      // The top 15 rows are full width. Below them the tip narrows by one pixel on each side per
      // row, from all 11 pixels in row 15 to the single pixel x = 5 in row 20.
      const bool body = y < 15 || std::abs(x - 5) <= 20 - y;
      if (body) image.setPixelColor(x, y, kFace);
    }
  Frame(image, QRect(0, 0, 11, 15), kLight, kDark);
  Fill(image, QRect(2, 2, 7, 10), kBlue.lighter(150));
  return image;
}

QImage SliderVert() {
  QImage image = NewImage(22, 11, kMagenta);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 22; ++x) {
      // The same shape turned to point right. The tip is 7 columns long here, not 6: columns 15
      // and 16 are both full height, and column 21 is the single pixel y = 5.
      const bool body = x < 15 || std::abs(y - 5) <= 21 - x;
      if (body) image.setPixelColor(x, y, kFace);
    }
  Frame(image, QRect(0, 0, 15, 11), kLight, kDark);
  Fill(image, QRect(2, 2, 10, 7), kBlue.lighter(150));
  return image;
}

QImage ScrollbarButtons() {
  // Six 16 x 17 buttons: up, down, left, right, each normal; then up and down pressed.
  QImage image = NewImage(96, 17, kFace);
  // Arrow directions by cell; the last two repeat up and down for the pressed cells, whose frame
  // colours are swapped below.
  const int dirs[6] = {0, 1, 2, 3, 0, 1};
  for (int i = 0; i < 6; ++i) {
    const QRect r(i * 16, 0, 16, 17);
    if (i < 4)
      Frame(image, r, kLight, kDark);
    else
      Frame(image, r, kDark, kLight);
    Arrow(image, r, dirs[i], QColor(0, 0, 0));
  }
  return image;
}

QImage ScrollbarImage() {
  // Track (7 wide), thumb (7 wide), pressed thumb (7 wide).
  QImage image = NewImage(21, 16, QColor(236, 236, 236));
  // The track is the image's own fill in columns 0 to 6, so drawing starts with the thumb at
  // column 7.
  Fill(image, QRect(7, 0, 7, 16), kFace);
  Frame(image, QRect(7, 0, 7, 16), kLight, kDark);
  Fill(image, QRect(14, 0, 7, 16), kBlue.lighter(160));
  Frame(image, QRect(14, 0, 7, 16), kDark, kLight);
  return image;
}

QImage PanelButton() {
  // Four 13 x 12 buttons in 16 colours: normal, hot, pressed, disabled.
  QImage image = NewImage(52, 12, QColor(192, 192, 192));
  // With the face, the frame colours and these marks the image has five colours, within the 16
  // that its entry in main allows. Palettised ends the program if more than 16 are used.
  const QColor marks[4] = {QColor(0, 0, 0), QColor(0, 0, 128), QColor(0, 0, 0), QColor(128, 128, 128)};
  for (int i = 0; i < 4; ++i) {
    const QRect r(i * 13, 0, 13, 12);
    if (i == 2)
      Frame(image, r, QColor(128, 128, 128), QColor(255, 255, 255));
    else
      Frame(image, r, QColor(255, 255, 255), QColor(128, 128, 128));
    Arrow(image, r, 1, marks[i]);
  }
  return image;
}

QImage SideHandle() {
  QImage image = NewImage(7, 84, kFace);
  // Draws 27 pairs of raised dots, a light pixel with a shadow one step down and right of it. The
  // last pair starts at row 80 and ends at row 81, inside the 84 rows.
  for (int y = 2; y < 82; y += 3) {
    image.setPixelColor(2, y, kLight);
    image.setPixelColor(3, y + 1, kShadow);
    image.setPixelColor(4, y, kLight);
    image.setPixelColor(5, y + 1, kShadow);
  }
  return image;
}

QImage SideTitleBar() {
  QImage image = NewImage(1, 21, kFace);
  // Dividing by 20, the last row's index, makes row 0 exactly the first colour and row 20 exactly
  // the second; row 10 is (80, 120, 170).
  for (int y = 0; y < 21; ++y) image.setPixelColor(0, y, Mix(QColor(120, 160, 200), QColor(40, 80, 140), y / 20.0));
  return image;
}

QImage SidePin() {
  // A pin in two colours: black on white.
  QImage image = NewImage(7, 9, kWhite);
  // Each string must hold 7 characters and there must be 9 of them, as the loops index them
  // directly. The skin is stored with 1 bit, so a third colour would make Palettised fail.
  const char* rows[9] = {"..###..", "..#.#..", "..#.#..", "..#.#..", ".#####.", "...#...", "...#...", "...#...", "...#..."};
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 7; ++x)
      if (rows[y][x] == '#') image.setPixelColor(x, y, QColor(0, 0, 0));
  return image;
}

// `look` runs from 0 to 3 in the order named below. Looks 1 and 2 get a filled, framed back; for
// the others the cross stands on magenta.
QImage CloseGlyph(int look) {
  // 16 x 16, magenta around: normal, over, down, disabled.
  QImage image = NewImage(16, 16, kMagenta);
  QColor back = kMagenta, cross(64, 64, 64);
  if (look == 1) back = QColor(220, 232, 246), cross = QColor(200, 40, 40);
  if (look == 2) back = QColor(180, 200, 226), cross = QColor(150, 20, 20);
  if (look == 3) cross = QColor(170, 170, 170);
  if (look == 1 || look == 2) {
    Fill(image, QRect(1, 1, 14, 14), back);
    Frame(image, QRect(1, 1, 14, 14), kBlue, kBlue);
  }
  // Both strokes are two pixels wide and cross in rows 4 to 11. For look 2, `d` moves the cross
  // one pixel right and down, as if pushed in. Its columns stay within 3 to 13, inside the frame
  // at 1 and 14.
  for (int i = 4; i <= 11; ++i) {
    const int d = look == 2 ? 1 : 0;
    image.setPixelColor(i + d, i + d, cross);
    image.setPixelColor(i + 1 + d > 15 ? 15 : i + 1 + d, i + d, cross);
    image.setPixelColor(15 - i + d, i + d, cross);
    image.setPixelColor(15 - i - 1 + d < 0 ? 0 : 15 - i - 1 + d, i + d, cross);
  }
  return image;
}

QImage CheckListImage() {
  // Four 11 x 11 boxes: unchecked, checked, greyed unchecked, greyed checked.
  QImage image = NewImage(44, 11, kWhite);
  for (int i = 0; i < 4; ++i) {
    // The order differs from CheckImage: here unchecked comes before checked in each pair, so
    // checked cells are the odd ones.
    const bool grey = i >= 2, checked = i % 2 == 1;
    const QRect r(i * 11, 0, 11, 11);
    Fill(image, r.adjusted(1, 1, -1, -1), grey ? QColor(232, 232, 232) : QColor(248, 250, 252));
    Frame(image, r, grey ? QColor(160, 160, 160) : QColor(28, 81, 128), grey ? QColor(160, 160, 160) : QColor(28, 81, 128));
    if (checked) {
      const QColor mark = grey ? QColor(150, 150, 150) : QColor(24, 96, 40);
      // The same six-pixel tick twice, the second time one row lower, which gives a stroke two
      // pixels high.
      const QPoint pts[] = {{3, 5}, {4, 6}, {5, 7}, {6, 6}, {7, 5}, {8, 4}, {3, 6}, {4, 7}, {5, 8}, {6, 7}, {7, 6}, {8, 5}};
      for (const QPoint& p : pts) image.setPixelColor(r.left() + p.x(), p.y(), mark);
    }
  }
  return image;
}

QImage ProgressBarImage() {
  QImage image = NewImage(6, 8, kBlue);
  // The last column is light grey, so copies laid side by side show as separate green blocks. The
  // gradient runs from t = 0 in row 0 to t = 1 in row 7.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 6; ++x) image.setPixelColor(x, y, x == 5 ? QColor(236, 236, 236) : Mix(QColor(120, 190, 120), QColor(40, 140, 40), y / 7.0));
  return image;
}

// The image with the fewest bits that holds all its colours exactly: 1 bit for two
// colours when asked, else an 8-bit palette.
QImage Palettised(const QImage& argb, int bits) {
  // Two passes: the first numbers the colours in order of appearance, the second writes those
  // numbers as pixels. No colour is approximated; an image with too many is refused.
  QVector<QRgb> table;
  std::map<QRgb, int> index;
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) {
      // Alpha is forced to opaque so that it cannot split one colour into two entries. The second
      // pass must form its key in the same way, or the map would add a missing key with index 0.
      const QRgb c = argb.pixel(x, y) | 0xFF000000u;
      if (!index.count(c)) {
        index[c] = static_cast<int>(table.size());
        table.push_back(c);
      }
    }
  // The 4-bit limit is a check on the art alone: such an image is still stored with 8-bit indices.
  // Exiting here leaves the PNGs already written in place.
  if (table.size() > 256 || (bits == 4 && table.size() > 16) || (bits == 1 && table.size() > 2)) {
    std::fprintf(stderr, "too many colours (%d) for %d bits\n", static_cast<int>(table.size()), bits);
    std::exit(1);
  }
  QImage out(argb.size(), bits == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
  // An image of one colour gets black as a second entry, so that a 1-bit palette is complete.
  if (bits == 1)
    while (table.size() < 2) table.push_back(0xFF000000u);
  // Must come before the pixels are written, because setPixel checks an 8-bit index against the
  // colour table.
  out.setColorTable(table);
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) out.setPixel(x, y, static_cast<uint>(index[argb.pixel(x, y) | 0xFF000000u]));
  return out;
}

// The data grid's title images: a sort arrow (down or up) at the left of a 24 x 16 cell,
// a loupe at its right; magenta around. Up points up (descending), down points down.
void Loupe(QImage& image, int x0, int y0) {
  // The lens is centred on (4, 4) of a 9 x 9 area: distance 4 is rim, 3 is glass, and the corners
  // keep the background. With the handle it covers 13 x 12 pixels from (x0, y0), unclipped, so the
  // caller must leave that room.
  const QColor rim(40, 40, 40), glass(190, 220, 250), handle(120, 80, 30);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const double dx = x - 4.0, dy = y - 4.0, d = std::sqrt(dx * dx + dy * dy);
      if (d <= 4.5 && d >= 3.3) image.setPixelColor(x0 + x, y0 + y, rim);
      else if (d < 3.3) image.setPixelColor(x0 + x, y0 + y, glass);
    }
  for (int i = 0; i < 5; ++i) {
    image.setPixelColor(x0 + 7 + i, y0 + 7 + i, handle);
    image.setPixelColor(x0 + 8 + i, y0 + 7 + i, handle);
  }
}

QImage TitleImage(bool up, bool arrow, bool loupe) {
  QImage image = NewImage(24, 16, kMagenta);
  if (arrow) {
    const QColor c(40, 40, 40);
    // Up has its point at row 5 and its base at row 9; down has its point at row 10 and its base
    // at row 6. The arrow takes columns 0 to 8 and so stays clear of the loupe, which starts at
    // column 10.
    for (int i = 0; i < 5; ++i)
      for (int j = -i; j <= i; ++j) image.setPixelColor(4 + j, up ? 5 + i : 10 - i, c);
  }
  if (loupe) Loupe(image, 10, 1);
  return image;
}

QImage IndicatorLoupe() {
  QImage image = NewImage(16, 16, kMagenta);
  Loupe(image, 1, 1);
  return image;
}

// Width and Height are what main expects of the drawing, not what sets its size; the Draw function
// must agree with them. Name becomes the file name.
struct TSkin {
  const char* Name;
  int Width, Height, Bits;
  std::function<QImage()> Draw;
};

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QGuiApplication is constructed, which loads the platform plugin. Offscreen
  // lets the tool run without a display; a value already in the environment is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  // Creates missing parent folders as well. The result is not tested; an unusable folder shows up
  // when the first PNG cannot be saved.
  QDir().mkpath(folder);

  const TSkin skins[] = {
      {"VT_CHECKBOX_IMAGE", 60, 15, 8, [] { return CheckImage(kPlainLook, false); }},
      {"VT_BUTTON_IMAGE", 198, 25, 8, ButtonImage},
      {"VT_RADIOBUTTON_IMAGE", 60, 15, 8, [] { return CheckImage(kPlainLook, true); }},
      {"VT_TRACKBAR_IMAGE", 45, 5, 8, TrackbarImage},
      {"VT_TRACKBAR_SLIDER_HORZ", 11, 21, 8, SliderHorz},
      {"VT_TRACKBAR_SLIDER_VERT", 22, 11, 8, SliderVert},
      {"VT_SCROLLBAR_BUTTON_IMAGE", 96, 17, 8, ScrollbarButtons},
      {"VT_SCROLLBAR_IMAGE", 21, 16, 8, ScrollbarImage},
      {"VT_PANEL_BUTTON", 52, 12, 4, PanelButton},
      {"VT_SIDE_HANDLE_IMAGE", 7, 84, 8, SideHandle},
      {"VT_SIDE_TITLE_BAR_IMAGE", 1, 21, 8, SideTitleBar},
      {"VT_SIDE_PIN_BUTTON", 7, 9, 1, SidePin},
      {"VT_CHECKBOX_IMAGE_RED", 60, 15, 8, [] { return CheckImage(kRedLook, false); }},
      {"VT_CHECKBOX_IMAGE_RED_S", 60, 15, 8, [] { return CheckImage(kRedSelectedLook, false); }},
      {"VT_RADIOBUTTON_IMAGE_RED", 60, 15, 8, [] { return CheckImage(kRedLook, true); }},
      {"VT_RADIOBUTTON_IMAGE_RED_S", 60, 15, 8, [] { return CheckImage(kRedSelectedLook, true); }},
      {"VT_CLOSE_NORMAL", 16, 16, 8, [] { return CloseGlyph(0); }},
      {"VT_CLOSE_OVER", 16, 16, 8, [] { return CloseGlyph(1); }},
      {"VT_CLOSE_DOWN", 16, 16, 8, [] { return CloseGlyph(2); }},
      {"VT_CLOSE_DISABLED", 16, 16, 8, [] { return CloseGlyph(3); }},
      {"VT_CHECK_LIST_IMAGE", 44, 11, 8, CheckListImage},
      {"VT_PROGRESS_BAR_IMAGE", 6, 8, 8, ProgressBarImage},
      {"ArrowDown", 24, 16, 8, [] { return TitleImage(false, true, false); }},
      {"ArrowDownLoupe", 24, 16, 8, [] { return TitleImage(false, true, true); }},
      {"ArrowUp", 24, 16, 8, [] { return TitleImage(true, true, false); }},
      {"ArrowUpLoupe", 24, 16, 8, [] { return TitleImage(true, true, true); }},
      {"Loupe2", 24, 16, 8, [] { return TitleImage(false, false, true); }},
      {"Loupe", 16, 16, 8, IndicatorLoupe},
  };
  for (const TSkin& skin : skins) {
    const QImage art = skin.Draw();
    // Catches art whose size was changed without its table entry, before a PNG of the wrong size
    // is written. The run stops at the first failure, and skins earlier in the table are already
    // on disk by then.
    if (art.width() != skin.Width || art.height() != skin.Height) {
      std::fprintf(stderr, "%s: drawn %dx%d, wanted %dx%d\n", skin.Name, art.width(), art.height(), skin.Width, skin.Height);
      return 1;
    }
    const QString path = folder + QLatin1Char('/') + QLatin1String(skin.Name) + QStringLiteral(".png");
    if (!Palettised(art, skin.Bits).save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
    std::printf("%s\n", qPrintable(path));
  }
  return 0;
}
