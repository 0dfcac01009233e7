// A growable list of pointers with a change notification (TTList), and the locked object
// list shared between threads (TThreadObjectList) that frees the objects it owns when they
// leave it and keeps whether it is empty.
//
// TTList and TThreadObjectListBase work on untyped slots; TThreadObjectList<T> is the typed
// face that the driver's account, event, profile and video-manager lists derive from. The
// list frees an owned item with `delete` of its T, so T needs a virtual destructor when the
// list holds descendants of T.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <typeinfo>
#include <type_traits>

#include "foundation/errors.h"
#include "platform/critical_section.h"
#include "platform/waitable.h"

namespace foundation {

enum class TListNotification : uint8_t { lnAdded = 0, lnExtracted = 1, lnDeleted = 2 };

enum class TListAssignOp : uint8_t {
  laCopy,
  laAnd,
  laOr,
  laXor,
  laSrcUnique,
  laDestUnique,
};

// Compare function of Sort: negative, zero or positive.
using TListSortCompare = std::function<int(void* item1, void* item2)>;

class TTList {
 public:
  static constexpr int32_t MaxListSize = 134217727;

  TTList() = default;
  virtual ~TTList();
  TTList(const TTList&) = delete;
  TTList& operator=(const TTList&) = delete;

  int32_t Add(void* item);
  void Insert(int32_t index, void* item);
  void Delete(int32_t index);
  int32_t Remove(void* item);
  void* Extract(void* item);
  int32_t IndexOf(void* item) const;
  void* Get(int32_t index) const;
  void Put(int32_t index, void* item);
  void* First() const;
  void* Last() const;
  void Exchange(int32_t index1, int32_t index2);
  void Move(int32_t curIndex, int32_t newIndex);
  void Pack();
  TTList* Expand();
  void Sort(const TListSortCompare& compare);
  void Assign(TTList* listA, TListAssignOp op = TListAssignOp::laCopy, TTList* listB = nullptr);

  int32_t GetCount() const { return fCount; }
  void SetCount(int32_t newCount);
  int32_t GetCapacity() const { return fCapacity; }
  void SetCapacity(int32_t newCapacity);
  // The raw slots; valid up to GetCount().
  void** List() const { return fList; }

  virtual void Clear();

  // Raises EListError with the integer put into the format ("%d").
  [[noreturn]] static void Error(const char* format, int32_t data);

 protected:
  virtual void Grow();
  virtual void Notify(void* item, TListNotification action) {}

 private:
  // Makes the block hold `count` slots from fList on (count <= fCapacity).
  void RoomFor(int32_t count);

  // The slots are fList[0, fCount) inside a block of fRoom slots that starts fFront slots
  // before fList: the first item deleted moves the front on instead of every slot behind it
  // (a list used as a queue takes its head out in constant time, however long it is).
  // fCapacity <= fRoom; fFront + fCount <= fRoom.
  void** fList = nullptr;
  int32_t fCount = 0;
  int32_t fCapacity = 0;
  int32_t fFront = 0;
  int32_t fRoom = 0;
};

// The untyped locked list. Every operation of its own runs under the list's re-entrant
// lock; the inherited TTList operations it does not redefine (Exchange, Move, Pack, Sort,
// Expand, Assign, Capacity, List) take no lock.
class TThreadObjectListBase : public TTList {
 public:
  using Deleter = void (*)(void*);

  ~TThreadObjectListBase() override;

  int32_t Add(void* item);
  void Insert(int32_t index, void* item);
  void* Extract(void* item);
  int32_t Remove(void* item);
  void Delete(int32_t index);
  void Clear() override;
  int32_t IndexOf(void* item);
  void* First();
  void* Last();
  void* GetItem(int32_t index);
  void SetItem(int32_t index, void* item);

  int32_t GetCount();
  // Writing the count neither sets nor clears the not-empty flag.
  void SetCount(int32_t newCount);
  bool GetOwnsObjects();
  void SetOwnsObjects(bool value);
  // True while the list is not known to hold items; takes no lock.
  bool Empty() const;

 protected:
  TThreadObjectListBase(bool ownsObjects, Deleter deleter);
  void Notify(void* item, TListNotification action) override;

  // For typed scans (FindInstanceOf) that must run under the lock.
  platform::CriticalSection& Lock() { return fLock; }
  // Add and Extract for a caller that holds Lock() already: a run of them under one hold
  // takes the lock once, not once more for each.
  int32_t AddHeld(void* item);
  void* ExtractHeld(void* item);

 private:
  Deleter fDeleter;
  bool fOwnsObjects;
  // Whether the list holds items, for Empty without the lock: a flag, not an event, as
  // nobody waits for it (an event's set takes its own lock and looks for waiters at every
  // Add).
  std::atomic<bool> fNotEmpty{false};
  platform::CriticalSection fLock;
};

template <class T>
class TThreadObjectList : public TThreadObjectListBase {
 public:
  explicit TThreadObjectList(bool ownsObjects = true)
      : TThreadObjectListBase(ownsObjects, [](void* item) { delete static_cast<T*>(item); }) {}

  int32_t Add(T* item) { return TThreadObjectListBase::Add(item); }
  void Insert(int32_t index, T* item) { TThreadObjectListBase::Insert(index, item); }
  T* Extract(T* item) { return static_cast<T*>(TThreadObjectListBase::Extract(item)); }
  int32_t AddHeld(T* item) { return TThreadObjectListBase::AddHeld(item); }
  T* ExtractHeld(T* item) { return static_cast<T*>(TThreadObjectListBase::ExtractHeld(item)); }
  int32_t Remove(T* item) { return TThreadObjectListBase::Remove(item); }
  int32_t IndexOf(T* item) { return TThreadObjectListBase::IndexOf(item); }
  T* First() { return static_cast<T*>(TThreadObjectListBase::First()); }
  T* Last() { return static_cast<T*>(TThreadObjectListBase::Last()); }
  T* GetItem(int32_t index) { return static_cast<T*>(TThreadObjectListBase::GetItem(index)); }
  void SetItem(int32_t index, T* item) { TThreadObjectListBase::SetItem(index, item); }
  T* operator[](int32_t index) { return GetItem(index); }

  // Sorts with a compare function on two items (negative, zero, positive); no lock.
  template <class Compare>
  void Sort(Compare compare) {
    TTList::Sort([&compare](void* a, void* b) {
      return compare(static_cast<T*>(a), static_cast<T*>(b));
    });
  }

  // The first index from startAt whose item is exactly of class U (exact) or of U or a
  // descendant of it; -1 when none. A negative startAt raises the index error.
  template <class U>
  int32_t FindInstanceOf(bool exact, int32_t startAt = 0) {
    static_assert(std::is_polymorphic_v<T>, "FindInstanceOf needs a polymorphic item type");
    std::lock_guard guard(Lock());
    if (startAt < 0) Error("List index out of bounds (%d)", startAt);
    for (int32_t i = startAt; i < GetCount(); ++i) {
      T* item = GetItem(i);
      if (item == nullptr) continue;
      if (exact ? typeid(*item) == typeid(U) : dynamic_cast<U*>(item) != nullptr) return i;
    }
    return -1;
  }
};

}  // namespace foundation
