// Free routines that give the program's trees their standard look, fill either combo kind
// the same way and find or delete the row that shows a program object.
#pragma once

#include <QString>

#include "controls/tree/string_tree.h"

class QWidget;

namespace controls {

// The combo routines act on any QComboBox (the forms' combo boxes and the editors' own);
// any other control is left alone.
void ComboAddItem(QWidget* Control, const QString& Text, bool Select);
// The item carries AObject (read back as item data of type void*).
void ComboAddObject(QWidget* Control, const QString& Text, void* AObject, bool Select);
inline void ComboAddItemObject(QWidget* Control, const QString& Text, void* AObject, bool Select) {
  ComboAddObject(Control, Text, AObject, Select);
}
void ComboClear(QWidget* Control);
void ComboSetItemIndex(QWidget* Control, int Value);

// The standard tree look: single selection, both grid lines, no editing by a right click,
// Arial 9, flat header with sort glyphs, the automatic sort options and the standard font
// colours. Options not named keep their values.
void SetupVirtualStringTree(TCustomVirtualStringTree* Tree);
// Window text for plain rows, highlight text for selected, focused and hot rows.
void SetupTreeFontColors(TCustomVirtualStringTree* Tree);

// The node's ObjectData; nullptr for no node.
void* GetNodeObjectData(const TVirtualNode* Node);
// The first node in tree order that shows Object (by identity); nullptr when the tree or
// the object is missing or no row shows it.
TVirtualNode* FindNodeByObjectData(const TBaseVirtualTree* Tree, const void* Object);
// Deletes that node; true when a node was deleted.
bool DeleteNodeByObjectData(TBaseVirtualTree* Tree, const void* Object);
inline bool DeleteNodeOfData(TBaseVirtualTree* Tree, const void* Object) { return DeleteNodeByObjectData(Tree, Object); }

}  // namespace controls
