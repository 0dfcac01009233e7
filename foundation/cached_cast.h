// A downcast that remembers the one dynamic type it last proved: items of a list are nearly
// always of one class, and a dynamic_cast through a class with several bases walks the class
// tree (and compares type names) at every call.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace foundation {

// The class is told by the base part's virtual table pointer (the first word of every
// polymorphic part in the ABI g++ follows): it names the most derived class and also which
// base part of it the pointer holds, where a class holds the base twice. The entry is a table
// whose objects were proved to be a T with the static downcast landing where the dynamic_cast
// does. Shared by the threads that read one list: a stale or racing entry only costs a
// dynamic_cast, never a wrong answer.
using TCastCache = std::atomic<const void*>;

template <class T, class Base>
T* CachedDownCast(Base* Object, TCastCache& Seen) {
  static_assert(std::is_polymorphic_v<Base> && std::is_base_of_v<Base, T>);
  if (!Object) return nullptr;
  const void* table = nullptr;
  std::memcpy(&table, static_cast<const void*>(Object), sizeof table);
  if (table == Seen.load(std::memory_order_relaxed)) return static_cast<T*>(Object);
  T* cast = dynamic_cast<T*>(Object);
  // Only where the pointer is the base part of that T does the static downcast land on it.
  if (cast && static_cast<Base*>(cast) == Object) Seen.store(table, std::memory_order_relaxed);
  return cast;
}

}  // namespace foundation

namespace foundation {

// The same for a call site that meets objects of a few classes in turn (an object and the
// objects it owns): the last N tables proved, each checked before the dynamic_cast.
template <size_t N>
struct TCastCacheSet {
  TCastCache Tables[N] = {};
  std::atomic<unsigned> Next{0};
};

template <class T, class Base, size_t N>
T* CachedDownCast(Base* Object, TCastCacheSet<N>& Seen) {
  static_assert(std::is_polymorphic_v<Base> && std::is_base_of_v<Base, T>);
  if (!Object) return nullptr;
  const void* table = nullptr;
  std::memcpy(&table, static_cast<const void*>(Object), sizeof table);
  for (const TCastCache& entry : Seen.Tables)
    if (table == entry.load(std::memory_order_relaxed)) return static_cast<T*>(Object);
  T* cast = dynamic_cast<T*>(Object);
  if (cast && static_cast<Base*>(cast) == Object)
    Seen.Tables[Seen.Next.fetch_add(1, std::memory_order_relaxed) % N].store(table, std::memory_order_relaxed);
  return cast;
}

}  // namespace foundation
