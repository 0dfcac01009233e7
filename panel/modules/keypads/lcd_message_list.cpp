/*
 * Holds the keypad display messages and copies whole lists of them. The setters of a message
 * ignore a value it already has; otherwise they store it and call PropertyChanged, while Assign
 * writes the fields directly. CopyList lets its base class rebuild the list and then assigns item
 * by item, whereas SyncList keeps the items that exist and only assigns into them.
 */
#include "panel/modules/keypads/lcd_message_list.h"

#include "foundation/errors.h"
#include "panel/items/item_lists.h"

namespace panel {

NX_DEFINE_CLASS(TLCD_Message)
NX_DEFINE_CLASS(TLCD_MessageList)

void TLCD_Message::SetPriority(TLCD_Messages_Priority Value) {
  if (FPriority == Value) return;
  FPriority = Value;
  PropertyChanged();
}

void TLCD_Message::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  PropertyChanged();
}

void TLCD_Message::SetMessageText(const std::string& Value) {
  // Cut before the comparison, so a text that differs from the stored one only after byte 255
  // counts as unchanged.
  const std::string text = Value.substr(0, 255);
  if (FMessageText == text) return;
  FMessageText = text;
  PropertyChanged();
}

void TLCD_Message::Assign(const netmsg::TPersistent& Source) {
  foundation::TCustomHalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TLCD_Message*>(&Source);
  if (!source || source == this) return;
  FEnabled = source->FEnabled;
  FPriority = source->FPriority;
  FMessageText = source->FMessageText;
}

TLCD_MessageList::TLCD_MessageList() { SetClassRef(&TLCD_Message::StaticClassInfo()); }

void TLCD_MessageList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source || Source == this) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (!dynamic_cast<const TLCD_MessageList*>(Source)) return;
  for (int k = 0; k < Count(); ++k) {
    if (k >= Source->Count()) foundation::RaiseListIndexError(k);
    foundation::THalvionObject* item = GetItem(k);
    const foundation::THalvionObject* source = Source->GetItem(k);
    if (item && source) item->Assign(*source);
  }
}

void TLCD_MessageList::SyncList(const foundation::THalvionObjectList* Source) {
  if (!Source || Source == this) return;
  for (int k = 0; k < Count(); ++k) {
    // With eight items here and five in the source, items 0 to 4 are assigned and index 5 raises
    // the error.
    if (k >= Source->Count()) foundation::RaiseListIndexError(k);
    TLCD_Message* item = GetItem(k);
    const auto* source = dynamic_cast<const TLCD_Message*>(Source->GetItem(k));
    if (item && source) item->Assign(*source);
  }
}

}  // namespace panel
