// Small types shared by the vt kit: event shapes, colours and constants.
#pragma once

#include <QChar>
#include <QColor>
#include <QObject>
#include <functional>

namespace controls {

// Events are plain callables, raised only when assigned; a var parameter is a reference.
using TNotifyEvent = std::function<void(QObject* Sender)>;
using TMouseEvent = std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;
// Key is a Qt key code; a handler that sets it to 0 consumes the key.
using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
// Key is the typed character; a handler that sets it to a null character consumes it.
using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;

// "Draw nothing": an invalid colour.
inline const QColor clNone{};
inline bool IsNone(const QColor& Colour) { return !Colour.isValid(); }

// Magenta, the transparent colour of the button faces.
inline const QColor clSkinMask{255, 0, 255};

enum class TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum class TCheckBoxState { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };
enum class TButtonLayout { blGlyphLeft = 0, blGlyphRight = 1, blGlyphTop = 2, blGlyphBottom = 3 };

}  // namespace controls
