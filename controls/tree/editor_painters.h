// The images of the in-cell editors that idle cells show: an edit box with its frame, a
// combo box with its drop-down button, spin and time fields, the "..." button edit, the
// percent bar, the hot button, the button faces and the menu button. The painters know
// nothing of the tree: the cell painter hands them what they read.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "controls/tree/tree_editor_setup.h"
#include "controls/tree/vt_editor_types.h"

class QPainter;

namespace controls {

struct TEditorPaintInput {
  QRect Rect;                  // the editor's rectangle in the cell
  QString Text;                // the working text of the editor
  const TvtEditorPaintSetup* Setup = nullptr;
  QColor Brush;                // the cell colour
  QFont Font;                  // the tree's font (the canvas font of the cell)
  QColor FontColor = Qt::black;
  int TextMargin = 0;          // the tree's TextMargin_ExEditor
  TAlignment Alignment = TAlignment::taLeftJustify;  // of the column (the tree without columns)
  bool RightToLeft = false;
  bool StringTree = true;
  bool TreeEnabled = true;
  bool ColumnEnabled = true;
  bool NodeDisabled = false;
  bool HorzGridLines = false;
  int DefaultNodeHeight = 24;
  bool FocusRectFitToEditor = true;
  QColor FocusedSelectionColor = QColor(49, 106, 197);
  QColor HotColor = QColor(0, 0, 128);
  bool Hot = false;            // the hot button's node is hot and the mouse is in the cell
};

// Paints the image of an editor kind; false for the kinds that are never painted
// (vt_None, vt_Default, vt_DefaultEdit, vc_ComboList).
bool PaintEditorKind(TvtEditorType Kind, QPainter& Canvas, const TEditorPaintInput& In);

// The area an edit box leaves its text (inside the frame, less a button's width).
QRect EditTextArea(const TEditorPaintInput& In, bool HasButton);

// The width of the drop-down and spin buttons: the system's vertical scroll bar.
int EditorButtonWidth();

// The time format a time cell is shown with; the program's format settings stay as they are.
QString TimeCellFormat(const TvtEditorPaintSetup& Setup);

}  // namespace controls
