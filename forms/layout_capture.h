// Steps 4 and 5 of TFrmGuiState's layout capture: the string trees' and the
// data grids' layouts into the form's TGUIState. Not restored by the form bases; the
// entries stay for the owner and for descendants.
#pragma once

#include <QWidget>

#include "netmsg/object_model/gui_state.h"

namespace forms {

// Every TVirtualStringTree of Form (last to first) into a tree entry found or added by its
// name and its parent's name (empty for the form): expanded nodes (identifier CreationOrder,
// level 0), the focused node, each column's width and position, the scroll bar values, the
// sort column and direction; the entry is marked as existing.
void CaptureTreeLayouts(QWidget* Form, foundation::TGUIState& State);

// Every ThvxIPGrid of Form with a parent into a grid entry found or added by its name and
// its parent's name; a new entry starts with the grid's selected-field list, a grid with a
// data set stores SelectedListText() (one "\r\n"-ended line each).
void CaptureGridLayouts(QWidget* Form, foundation::TGUIState& State);

}  // namespace forms
