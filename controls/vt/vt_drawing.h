// The kit's drawing routines on QPainter: control text, frames, spin and drop-down button
// faces, focus rectangles, greyed images and the colour helpers of the hover label.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QFont;
class QPainter;
class QWidget;

namespace controls {

// True when the program's time format has no am/pm part. The program's formats are
// foundation::FormatSettings(), which stand for the thread locale everywhere.
bool Is24HourClock();

// One setting chooses the look of DrawSpinButton and DrawComboButton: the application
// style's primitives ("themes on", the default) or the classic borders ("themes off").
bool UseThemes();
void SetUseThemes(bool Value);

// Text in the canvas's pen colour, or disabled: at (+1, +1) in the button-highlight colour,
// then in place in the button-shadow colour. Flags are Qt alignment and text flags (with
// Qt::TextShowMnemonic for accelerators); the control gives the reading order. With
// CalcRect nothing is drawn and Rect becomes the text's bounding rectangle; an empty text
// or "&" is measured with a blank appended.
void DrawControlText(const QString& Text, const QWidget* Control, QPainter& Canvas, bool Enabled, int Flags,
                     QRect& Rect, const QFont& Font, bool CalcRect = false);

// Sides of DrawFrameLines.
inline constexpr int fsLeft = 1, fsTop = 2, fsRight = 4, fsBottom = 8, fsAll = 15;

// Count passes of one-pixel lines: left and top in Colour, right (at right - 1) and bottom
// (at bottom - 1) in SecondColour, clNone drawing nothing; each pass moves the sides in
// Sides one pixel in. Inner is the rectangle left inside.
void DrawFrameLines(QPainter& Canvas, const QRect& Rect, const QColor& Colour, int Sides, int Count,
                    const QColor& SecondColour, QRect& Inner);

// Frame kinds: 0 none (Inner = Rect); 1 a one-pixel frame, Inner = Rect shrunk by 2; 2 Count
// passes of DrawFrameLines on all sides, Inner = Rect shrunk by Count. Drawn only with Draw
// set and a colour other than clNone; a Count below 1 counts as 1.
void FrameInset(QPainter& Canvas, const QRect& Rect, bool Draw, int Kind, int Count, const QColor& Colour,
                QRect& Inner);
// FrameInset of the rectangle one pixel taller.
void FrameInsetAt(QPainter& Canvas, const QRect& Rect, bool Draw, int Kind, int Count, const QColor& Colour,
                  QRect& Inner);
// The first frame (kind FirstKind) when First is set, then the second when SecondKind is not 0.
void FrameInsetTwice(QPainter& Canvas, const QRect& Rect, bool First, QRect& Inner, int Count, const QColor& Colour,
                     int FirstKind, int SecondKind);

// A spin button face. Direction: 1 horizontal down (left arrow), 2 up, 3 horizontal up
// (right arrow), 4 down. Rect becomes the inside of the face.
void DrawSpinButton(int Layout, QPainter& Canvas, QRect& Rect, const QColor& FillColour, bool Pressed, bool CustomFill,
                    int Direction);
// A drop-down button face; Rect becomes its inside. ArrowStyle chooses nothing here.
void DrawComboButton(QPainter& Canvas, QRect& Rect, int LeftOffset, const QColor& FillColour, int ArrowStyle,
                     bool Pressed, bool CustomFill);

// Arrow glyph directions of DrawArrowGlyph.
enum class TArrowDirection { Up = 0, Down = 1, Left = 2, Right = 3 };
// A small filled arrow centred in Rect.
void DrawArrowGlyph(QPainter& Canvas, const QRect& Rect, TArrowDirection Direction, const QColor& Colour);

// A dotted one-pixel focus rectangle.
void DrawFocusRect(QPainter& Canvas, const QRect& Rect);

// The image as the application style draws a disabled icon.
QImage GreyedImage(const QImage& Image);

// Hue, luminance and saturation on the 0..240 scale.
struct THLS {
  int H = 0, L = 0, S = 0;
};
THLS ColorRGBToHLS(const QColor& Colour);
QColor ColorHLSToRGB(const THLS& Hls);
// The colour with its luminance moved by Luma (0..240 scale, clamped).
QColor ColorAdjustLuma(const QColor& Colour, int Luma);

}  // namespace controls
