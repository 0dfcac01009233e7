// Helpers shared by the zones, outputs and event catalogues and their lists.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "panel/options/option_group.h"

#include <memory>

namespace panel {

// The setter rule: a different value is stored and marks the object changed.
template <class T>
void StoreAndMark(foundation::THalvionObject& Object, T& Field, const T& Value) {
  if (StoreIfDifferent(Field, Value)) Object.SetChanged(true);
}

// Copies Value into Held when Value is a different object marked changed; true when it did.
template <class G>
bool TakeChangedGroup(G& Held, const G* Value) {
  if (!Value || &Held == Value || !Value->Changed()) return false;
  Held.Assign(*Value);
  return true;
}


// Assigns every item of Target from the source item at its index; raises
// foundation::Exception(CountMessage) when Source runs out of items first.
void AssignEachItemFrom(foundation::THalvionObjectList& Target, const foundation::THalvionObjectList& Source,
                        const char* CountMessage);

// How many items of List are of class Item and satisfy pred.
template <class Item, class Pred>
int CountItemsOf(const foundation::THalvionObjectList& List, Pred pred) {
  int count = 0;
  for (int k = 0; k < List.Count(); ++k)
    if (const auto* item = dynamic_cast<const Item*>(List.GetItem(k)); item && pred(*item)) ++count;
  return count;
}

}  // namespace panel

// Class info, constructors and typed accessors of an item list (in the class body).
#define HRVS_ITEM_LIST_BODY(List, Parent, Item)                                 \
  NX_CLASS(List, Parent)                                                        \
 public:                                                                        \
  List();                                                                       \
  explicit List(foundation::IHvxIntfBase* OwnerObject) : List() { SetOwner(OwnerObject); } \
  Item* GetItem(int Index) const override {                                     \
    static foundation::TCastCache seen{nullptr};                                \
    return foundation::CachedDownCast<Item>(foundation::THalvionObjectList::GetItem(Index), seen); \
  }                                                                             \
  using foundation::THalvionObjectList::SetItem;                                \
  void SetItem(int Index, std::unique_ptr<Item> AItem) {                        \
    foundation::THalvionObjectList::SetItem(Index, std::move(AItem));           \
  }
