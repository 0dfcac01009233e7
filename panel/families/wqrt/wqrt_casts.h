// Downcasts of the items the WQ/RT readers and writers walk. The fills ask each item of a list
// for its class many times over (a user list holds installer, master and users; a zone list
// holds the family's zones), and a dynamic_cast walks the class tree and compares type names
// at every call. These remember the answer per dynamic class instead.
#pragma once

#include "foundation/cached_cast.h"
#include "netmsg/object_model/halvion_object.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace panel {

// dynamic_cast<T*>(Object), remembering for a few dynamic classes whether the answer was null
// or the static downcast. The class is told by the object's virtual table pointer, which
// names the most derived class and the base part the pointer holds; each entry is one atomic
// word (the table's address with the answer in its lowest bit), so a racing or overwritten
// entry only costs a dynamic_cast, never a wrong answer. A class whose static downcast would
// not land where the dynamic_cast does is never remembered.
template <class T, class Base>
T* WqrtCast(Base* Object) {
  static_assert(std::is_polymorphic_v<Base> && std::is_base_of_v<std::remove_cv_t<Base>, std::remove_cv_t<T>>);
  if (!Object) return nullptr;
  static std::array<std::atomic<uintptr_t>, 4> seen{};
  static std::atomic<uint32_t> next{0};
  uintptr_t table = 0;
  std::memcpy(&table, static_cast<const void*>(Object), sizeof table);
  for (const auto& entry : seen) {
    const uintptr_t known = entry.load(std::memory_order_relaxed);
    if (known != 0 && (known & ~uintptr_t{1}) == table) return (known & 1) ? static_cast<T*>(Object) : nullptr;
  }
  T* cast = dynamic_cast<T*>(Object);
  if ((table & 1) == 0 && (!cast || static_cast<Base*>(cast) == Object)) {
    const uint32_t slot = next.fetch_add(1, std::memory_order_relaxed) % seen.size();
    seen[slot].store(table | (cast ? 1 : 0), std::memory_order_relaxed);
  }
  return cast;
}

// Item Index (from 0) of List as a T: what dynamic_cast<T*>(List->GetItem(Index)) gives. Where
// T derives from the list's own item class, the list's typed downcast is left out (a T is an
// item of that class anyway).
// List is a pointer to the list or an owning pointer.
template <class T, class P>
T* WqrtListItem(const P& ListPointer, int Index) {
  const auto* List = &*ListPointer;
  using Held = std::remove_pointer_t<decltype(List->GetItem(Index))>;
  if constexpr (std::is_base_of_v<Held, T>)
    return WqrtCast<T>(List->foundation::THalvionObjectList::GetItem(Index));
  else
    return WqrtCast<T>(List->GetItem(Index));
}

}  // namespace panel
