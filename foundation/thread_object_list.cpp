/*
 * Implements a pointer list whose used slots may start some way into their heap block, and a
 * locked list built on it. Items enter and leave mainly through Add, Insert, Delete and Put, which
 * update the slots first and call Notify last, so a handler sees the list in its new state; the
 * larger operations are built from these. The locked list takes its lock around them, turns a
 * deletion notice into freeing the object, and afterwards updates the flag that Empty reads.
 */
#include "foundation/thread_object_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace foundation {

namespace {

constexpr const char* kIndexError = "List index out of bounds (%d)";
constexpr const char* kCountError = "List count out of bounds (%d)";
constexpr const char* kCapacityError = "List capacity out of bounds (%d)";

// Quicksort over slots l..r with the middle slot as pivot; equal items may change places.
void QuickSort(void** list, int32_t l, int32_t r, const TListSortCompare& compare) {
  // The pivot is kept as a value, so swaps can't change it. Both scans stop at items equal to it,
  // which keeps them inside the range without a bounds check; this relies on a consistent compare
  // function. The left part is sorted by recursion, the right part by the outer loop. For 3, 1, 2
  // the pivot is 1: the first pass gives 1, 3, 2 and the next, over the last two slots, gives 1,
  // 2, 3.
  int32_t i;
  do {
    i = l;
    int32_t j = r;
    void* pivot = list[(l + r) >> 1];
    do {
      while (compare(list[i], pivot) < 0) ++i;
      while (compare(list[j], pivot) > 0) --j;
      if (i <= j) {
        std::swap(list[i], list[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) QuickSort(list, l, j, compare);
    l = i;
  } while (i < r);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TTList

TTList::~TTList() { delete[] (fList - fFront); }

// Text beyond 127 characters is cut. The range checks call this before they change the list, so a
// bad index leaves it as it was.
void TTList::Error(const char* format, int32_t data) {
  char text[128];
  std::snprintf(text, sizeof text, format, static_cast<int>(data));
  throw EListError(text);
}

// From empty, the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: small fixed steps first, then a
// quarter more.
void TTList::Grow() {
  int32_t delta;
  if (fCapacity > 64)
    delta = fCapacity / 4;
  else if (fCapacity > 8)
    delta = 16;
  else
    delta = 4;
  SetCapacity(fCapacity + delta);
}

// Capacity and room are separate: the list may be below its capacity while deleted front slots
// leave no space at the block's end, so RoomFor is needed even when Grow was not.
int32_t TTList::Add(void* item) {
  const int32_t result = fCount;
  if (result == fCapacity) Grow();
  RoomFor(result + 1);
  fList[result] = item;
  ++fCount;
  if (item != nullptr) Notify(item, TListNotification::lnAdded);
  return result;
}

void TTList::Insert(int32_t index, void* item) {
  if (index < 0 || index > fCount) Error(kIndexError, index);
  if (fCount == fCapacity) Grow();
  RoomFor(fCount + 1);
  if (index < fCount)
    std::memmove(fList + index + 1, fList + index, (fCount - index) * sizeof(void*));
  fList[index] = item;
  ++fCount;
  if (item != nullptr) Notify(item, TListNotification::lnAdded);
}

// The slot is gone before the notice is sent, so a handler that frees the item leaves no dangling
// pointer in the list. Empty slots send no notice.
void TTList::Delete(int32_t index) {
  if (index < 0 || index >= fCount) Error(kIndexError, index);
  void* removed = fList[index];
  --fCount;
  if (index == 0 && fCount > 0) {
    // The front moves on: no slot is moved.
    fList[0] = nullptr;
    ++fList;
    ++fFront;
  } else {
    if (index < fCount)
      std::memmove(fList + index, fList + index + 1, (fCount - index) * sizeof(void*));
    fList[fCount] = nullptr;
    if (fCount == 0) {  // emptied: back to the block's start
      fList -= fFront;
      fFront = 0;
    }
  }
  if (removed != nullptr) Notify(removed, TListNotification::lnDeleted);
}

// Only the first match is deleted; -1 means the item was not found.
int32_t TTList::Remove(void* item) {
  const int32_t index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void* TTList::Extract(void* item) {
  const int32_t index = IndexOf(item);
  if (index < 0) return nullptr;
  // Emptying the slot first keeps the deletion from sending a deletion notice.
  fList[index] = nullptr;
  Delete(index);
  Notify(item, TListNotification::lnExtracted);
  return item;
}

int32_t TTList::IndexOf(void* item) const {
  for (int32_t i = 0; i < fCount; ++i)
    if (fList[i] == item) return i;
  return -1;
}

void* TTList::Get(int32_t index) const {
  if (index < 0 || index >= fCount) Error(kIndexError, index);
  return fList[index];
}

void TTList::Put(int32_t index, void* item) {
  if (index < 0 || index >= fCount) Error(kIndexError, index);
  void* old = fList[index];
  // Storing the same pointer again must send no notice, or an owning list would free an object it
  // still holds.
  if (old == item) return;
  fList[index] = item;
  if (old != nullptr) Notify(old, TListNotification::lnDeleted);
  if (item != nullptr) Notify(item, TListNotification::lnAdded);
}

void* TTList::First() const { return Get(0); }

// On an empty list this asks for index -1 and so raises the index error.
void* TTList::Last() const { return Get(fCount - 1); }

void TTList::Exchange(int32_t index1, int32_t index2) {
  if (index1 < 0 || index1 >= fCount) Error(kIndexError, index1);
  if (index2 < 0 || index2 >= fCount) Error(kIndexError, index2);
  std::swap(fList[index1], fList[index2]);
}

// newIndex counts in the list after the item was taken out: moving index 0 to 2 in A, B, C, D
// gives B, C, A, D. Both indexes are checked before anything changes.
void TTList::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex) return;
  if (newIndex < 0 || newIndex >= fCount) Error(kIndexError, newIndex);
  void* item = Get(curIndex);
  // Moved through an empty slot, so neither step sends a notice.
  fList[curIndex] = nullptr;
  Delete(curIndex);
  Insert(newIndex, nullptr);
  fList[newIndex] = item;
}

// Going backwards, a deletion shifts only slots that were already checked.
void TTList::Pack() {
  for (int32_t i = fCount - 1; i >= 0; --i)
    if (fList[i] == nullptr) Delete(i);
}

TTList* TTList::Expand() {
  if (fCount == fCapacity) Grow();
  return this;
}

void TTList::Sort(const TListSortCompare& compare) {
  if (fList != nullptr && fCount > 0) QuickSort(fList, 0, fCount - 1, compare);
}

// A negative capacity is refused too, as fCount is never below zero. The new block is allocated
// before the old one is freed, so a failed allocation leaves the list intact. The copy starts at
// slot 0, which drops the front room and any extra slots RoomFor had added.
void TTList::SetCapacity(int32_t newCapacity) {
  if (newCapacity < fCount || newCapacity > MaxListSize) Error(kCapacityError, newCapacity);
  if (newCapacity == fCapacity) return;
  void** slots = newCapacity > 0 ? new void*[newCapacity]() : nullptr;
  if (fCount > 0) std::memcpy(slots, fList, fCount * sizeof(void*));
  delete[] (fList - fFront);
  fList = slots;
  fCapacity = newCapacity;
  fFront = 0;
  fRoom = newCapacity;
}

// With capacity 4 and four items, two deletions at the front leave two items behind two free
// slots, and the next Add moves them back within the block. After one deletion three items sit
// behind one free slot, so the next Add allocates 4 + 3 = 7 slots. The capacity stays 4 in both
// cases.
void TTList::RoomFor(int32_t count) {
  if (fFront + count <= fRoom) return;
  void** block = fList - fFront;
  if (fFront >= fCount) {
    // Moving the items back to the block's start costs no more slots than the deletions
    // that left the front room.
    std::memmove(block, fList, fCount * sizeof(void*));
    std::fill(block + fCount, fList + fCount, nullptr);
    fList = block;
    fFront = 0;
    return;
  }
  // Fewer deletions than items: a block with room for as many again, so that the next move
  // comes only after at least as many deletions as it moves.
  const int32_t room = fCapacity + fCount;
  void** slots = new void*[room]();
  std::memcpy(slots, fList, fCount * sizeof(void*));
  delete[] block;
  fList = slots;
  fFront = 0;
  fRoom = room;
}

// Growing adds empty slots without notices. Shrinking deletes from the end, with a notice for each
// item that isn't null.
void TTList::SetCount(int32_t newCount) {
  if (newCount < 0 || newCount > MaxListSize) Error(kCountError, newCount);
  if (newCount > fCapacity) SetCapacity(newCount);
  if (newCount > fCount) {
    RoomFor(newCount);
    for (int32_t i = fCount; i < newCount; ++i) fList[i] = nullptr;
    fCount = newCount;
  } else {
    for (int32_t i = fCount - 1; i >= newCount; --i) Delete(i);
  }
}

// The items must go first, because SetCapacity refuses a value below the count.
void TTList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

void TTList::Assign(TTList* listA, TListAssignOp op, TTList* listB) {
  TTList* source;
  if (listB != nullptr) {
    source = listB;
    // With two lists, listA is copied in first and the operation then combines that copy with
    // listB.
    Assign(listA);
  } else {
    source = listA;
  }
  if (source == nullptr) return;

  switch (op) {
    case TListAssignOp::laCopy: {
      if (source == this) return;
      TTList::Clear();
      SetCapacity(source->GetCapacity());
      // Empty slots are copied as well, so indexes match those of the source.
      for (int32_t i = 0; i < source->GetCount(); ++i) Add(source->fList[i]);
      break;
    }
    case TListAssignOp::laAnd:
      for (int32_t i = fCount - 1; i >= 0; --i)
        if (source->IndexOf(fList[i]) == -1) Delete(i);
      break;
    case TListAssignOp::laOr:
      for (int32_t i = 0; i < source->GetCount(); ++i)
        if (IndexOf(source->fList[i]) == -1) Add(source->fList[i]);
      break;
    case TListAssignOp::laXor: {
      // Collected before the deletions: once a shared item has left this list, it would look as if
      // only the source had it. A, B with source B, C gives A, C.
      std::vector<void*> onlyInSource;
      for (int32_t i = 0; i < source->GetCount(); ++i)
        if (IndexOf(source->fList[i]) == -1) onlyInSource.push_back(source->fList[i]);
      for (int32_t i = fCount - 1; i >= 0; --i)
        if (source->IndexOf(fList[i]) != -1) Delete(i);
      const int32_t needed = fCount + static_cast<int32_t>(onlyInSource.size());
      if (fCapacity < needed) SetCapacity(needed);
      for (void* item : onlyInSource) Add(item);
      break;
    }
    case TListAssignOp::laSrcUnique:
      for (int32_t i = fCount - 1; i >= 0; --i)
        if (source->IndexOf(fList[i]) != -1) Delete(i);
      break;
    case TListAssignOp::laDestUnique: {
      // Collected from the source's end, so the result is in reverse order: source A, B, C against
      // a list holding B gives C, A.
      std::vector<void*> onlyInSource;
      for (int32_t i = source->GetCount() - 1; i >= 0; --i)
        if (IndexOf(source->fList[i]) == -1) onlyInSource.push_back(source->fList[i]);
      TTList::Clear();
      SetCapacity(static_cast<int32_t>(onlyInSource.size()));
      for (void* item : onlyInSource) Add(item);
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------
// TThreadObjectListBase

TThreadObjectListBase::TThreadObjectListBase(bool ownsObjects, Deleter deleter)
    : fDeleter(deleter), fOwnsObjects(ownsObjects) {}

// The items are cleared here because Notify still reaches the deleter; in the base destructor it
// would reach the empty base version.
TThreadObjectListBase::~TThreadObjectListBase() {
  std::lock_guard guard(fLock);
  TTList::Clear();
}

// Extracted items are not freed: they pass to the caller. GetOwnsObjects takes the lock again,
// which works under a locked operation only because the lock is re-entrant. The deleter then runs
// with the lock held.
void TThreadObjectListBase::Notify(void* item, TListNotification action) {
  if (action == TListNotification::lnDeleted && GetOwnsObjects() && fDeleter != nullptr)
    fDeleter(item);
}

int32_t TThreadObjectListBase::Add(void* item) {
  std::lock_guard guard(fLock);
  return AddHeld(item);
}

// The caller must hold the lock. The flag is set after the item is stored, even when the item is
// null.
int32_t TThreadObjectListBase::AddHeld(void* item) {
  const int32_t result = TTList::Add(item);
  fNotEmpty.store(true, std::memory_order_release);
  return result;
}

void TThreadObjectListBase::Insert(int32_t index, void* item) {
  std::lock_guard guard(fLock);
  TTList::Insert(index, item);
  fNotEmpty.store(true, std::memory_order_release);
}

void* TThreadObjectListBase::Extract(void* item) {
  std::lock_guard guard(fLock);
  return ExtractHeld(item);
}

void* TThreadObjectListBase::ExtractHeld(void* item) {
  void* result = TTList::Extract(item);
  if (result != nullptr && TTList::GetCount() == 0)
    fNotEmpty.store(false, std::memory_order_release);
  return result;
}

int32_t TThreadObjectListBase::Remove(void* item) {
  std::lock_guard guard(fLock);
  const int32_t index = TTList::IndexOf(item);
  if (index >= 0) {
    TTList::Delete(index);
    // The count is read after the deletion, since the item's deleter has run by then.
    if (TTList::GetCount() == 0) fNotEmpty.store(false, std::memory_order_release);
  }
  return index;
}

void TThreadObjectListBase::Delete(int32_t index) {
  std::lock_guard guard(fLock);
  TTList::Delete(index);
  if (TTList::GetCount() == 0) fNotEmpty.store(false, std::memory_order_release);
}

void TThreadObjectListBase::Clear() {
  std::lock_guard guard(fLock);
  TTList::Clear();
  fNotEmpty.store(false, std::memory_order_release);
}

int32_t TThreadObjectListBase::IndexOf(void* item) {
  std::lock_guard guard(fLock);
  return TTList::IndexOf(item);
}

// The lock ends with the return, so it does not keep the object alive while the caller uses the
// pointer.
void* TThreadObjectListBase::First() {
  std::lock_guard guard(fLock);
  return TTList::First();
}

void* TThreadObjectListBase::Last() {
  std::lock_guard guard(fLock);
  return TTList::Last();
}

void* TThreadObjectListBase::GetItem(int32_t index) {
  std::lock_guard guard(fLock);
  return TTList::Get(index);
}

// In an owning list the replaced object is freed, unless it is the same pointer.
void TThreadObjectListBase::SetItem(int32_t index, void* item) {
  std::lock_guard guard(fLock);
  TTList::Put(index, item);
}

int32_t TThreadObjectListBase::GetCount() {
  std::lock_guard guard(fLock);
  return TTList::GetCount();
}

void TThreadObjectListBase::SetCount(int32_t newCount) {
  std::lock_guard guard(fLock);
  TTList::SetCount(newCount);
}

bool TThreadObjectListBase::GetOwnsObjects() {
  std::lock_guard guard(fLock);
  return fOwnsObjects;
}

void TThreadObjectListBase::SetOwnsObjects(bool value) {
  std::lock_guard guard(fLock);
  fOwnsObjects = value;
}

// The answer may be out of date as soon as it is returned; code that needs an item must still
// check under the lock.
bool TThreadObjectListBase::Empty() const { return !fNotEmpty.load(std::memory_order_acquire); }

}  // namespace foundation
