// The look of the event trees that needs the widgets: the colours of a text-colour rule,
// the dark colours of the internal-event lists, and the account icon drawn at the right end
// of the account-number cells (where the account hint is found).
#pragma once

#include <QColor>
#include <QRect>

#include "forms/event_lists/event_list_texts.h"

namespace forms {

class TEventTree;

inline constexpr int kAccountIconWidth = 24;
inline constexpr int kAccountIconHeight = 20;

QColor EventTextColour(TEventTextColour Colour);
// White text on 0x3B0D02 (BGR 3869954), selections 0xC56A31 (BGR 12937777); the restored
// window's unfocused selection keeps the background colour.
void SetInternalListColours(TEventTree& Tree, bool Restored);
// The rectangle of the account icon in a cell: right end minus 2, vertically centred.
QRect AccountIconRect(const QRect& Cell);
// Whether x lies horizontally within the account icon of that cell.
bool InAccountIcon(const QRect& Cell, int X);
// Draws the account icon after the cells of that column are painted.
void SetAccountIconColumn(TEventTree& Tree, int Column);

}  // namespace forms
