/*
 * Turns the event lists' colour rules into real colours and draws the account icon over a column's
 * cells. The icon's painting and its hit test both take their position from AccountIconRect, so
 * the drawn icon and the area that reacts to the mouse stay together.
 */
#include "forms/event_lists/event_list_paint.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "controls/tree/virtual_tree.h"
#include "forms/event_lists/event_tree.h"

namespace forms {

namespace {

// A colour given as the platform's BGR number.
QColor FromBGR(uint32_t Value) { return QColor(Value & 0xFF, (Value >> 8) & 0xFF, (Value >> 16) & 0xFF); }

// The low byte is red: 3869954 is 0x3B0D02, giving red 2, green 13, blue 59.
constexpr uint32_t kInternalBackground = 3869954;
// Gives red 49, green 106, blue 197, the same colour as the icon's outline.
constexpr uint32_t kInternalSelection = 12937777;

// Paints the cell as the tree does, then the account icon over its right end.
class TAccountIconPainter : public QStyledItemDelegate {
 public:
  // The base delegate is borrowed, not owned, and must live as long as this painter.
  TAccountIconPainter(QAbstractItemDelegate* Base, QObject* Parent) : QStyledItemDelegate(Parent), FBase(Base) {}
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    FBase->paint(Painter, Option, Index);
    const QRect icon = AccountIconRect(Option.rect);
    // Saved and restored so that the icon's pen, brush and antialiasing do not carry over into
    // cells painted later.
    Painter->save();
    Painter->setRenderHint(QPainter::Antialiasing);
    Painter->setPen(QPen(QColor(0x31, 0x6A, 0xC5), 1.5));
    Painter->setBrush(QColor(0xDD, 0xE8, 0xF7));
    // A small person: head and shoulders.
    const QPointF centre = QRectF(icon).center();
    Painter->drawEllipse(QPointF(centre.x(), icon.top() + 6.0), 3.5, 3.5);
    Painter->drawRoundedRect(QRectF(centre.x() - 7, icon.top() + 11, 14, 7), 3, 3);
    Painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return FBase->sizeHint(Option, Index);
  }

 private:
  QAbstractItemDelegate* FBase;
};

}  // namespace

QColor EventTextColour(TEventTextColour Colour) {
  switch (Colour) {
    case TEventTextColour::Red: return Qt::red;
    case TEventTextColour::HighlightText: return controls::SysColor(controls::TSysColor::clHighlightText);
    case TEventTextColour::WindowText: break;
  }
  return controls::SysColor(controls::TSysColor::clWindowText);
}

void SetInternalListColours(TEventTree& Tree, bool Restored) {
  Tree.SetColor(FromBGR(kInternalBackground));
  using C = controls::TVTColors;
  Tree.Colors()->SetColor(C::FocusedSelectionColor, FromBGR(kInternalSelection));
  Tree.Colors()->SetColor(C::FocusedSelectionBorderColor, FromBGR(kInternalSelection));
  // In the restored window a selection without focus therefore blends into the background.
  const QColor unfocused = Restored ? FromBGR(kInternalBackground) : FromBGR(kInternalSelection);
  Tree.Colors()->SetColor(C::UnfocusedSelectionColor, unfocused);
  Tree.Colors()->SetColor(C::UnfocusedSelectionBorderColor, unfocused);
  Tree.CellColour = [](const receiver::THVXReceiverEvent&, int, bool) { return QColor(Qt::white); };
}

// QRect::right() is the last pixel inside, hence the + 1. A cell at 0,0 of 100 by 24 gives left 99
// + 1 - 24 - 2 = 74 and top (24 - 20) / 2 = 2.
QRect AccountIconRect(const QRect& Cell) {
  const int left = Cell.right() + 1 - kAccountIconWidth - 2;
  const int top = Cell.top() + (Cell.height() - kAccountIconHeight) / 2;
  return QRect(left, top, kAccountIconWidth, kAccountIconHeight);
}

// Both edges count: in that 100-wide cell, x from 74 to 97 is inside.
bool InAccountIcon(const QRect& Cell, int X) {
  const QRect icon = AccountIconRect(Cell);
  return X >= icon.left() && X <= icon.right();
}

// Wraps the delegate the tree has at this moment, so a general delegate set later is not picked up
// by this column. The tree is the painter's parent and frees it.
void SetAccountIconColumn(TEventTree& Tree, int Column) {
  Tree.setItemDelegateForColumn(Tree.ViewColumn(Column), new TAccountIconPainter(Tree.itemDelegate(), &Tree));
}

}  // namespace forms
