/*
 * Keeps an ordered array of raw pointers, null and repeated entries included, and builds on it an
 * object list that can own what it points to. Slots below count_ are in use, and capacity_ matches
 * the size of list_. Adding, replacing and deleting report non-null pointers to the virtual Notify
 * after the array is updated, and the object list frees deleted objects in its override. Exchange,
 * Move and Sort only reorder, so they report nothing.
 */
#include "netmsg/persistent_list.h"

#include "foundation/errors.h"

#include <cstdio>
#include <stdexcept>

namespace netmsg {

NX_DEFINE_CLASS(TPersistentList)
NX_DEFINE_CLASS(TPersistentObjectList)

namespace {
constexpr const char* kIndexError = "List index out of bounds (%lld)";
constexpr const char* kCapacityError = "List capacity out of bounds (%lld)";
constexpr const char* kCountError = "List count out of bounds (%lld)";
}  // namespace

// Virtual calls made here reach only this class's Notify, so a subclass that reacts to deletions
// must call Clear in its own destructor.
TPersistentList::~TPersistentList() { Clear(); }

// Does not return, so callers need no exit after a failed check. The format must take one long
// long.
void TPersistentList::Error(const char* format, long long datum) {
  char text[80];
  std::snprintf(text, sizeof text, format, datum);
  throw foundation::EListError(text);
}

// The step depends on the current size: from empty the capacity runs 4, 8, 12, 28, 44, 60, 76, 95.
// SetCapacity raises when the result passes kMaxListSize.
void TPersistentList::Grow() {
  int delta;
  if (capacity_ > 64)
    delta = capacity_ / 4;
  else if (capacity_ > 8)
    delta = 16;
  else
    delta = 4;
  SetCapacity(capacity_ + delta);
}

int TPersistentList::Add(void* item) {
  const int index = count_;
  if (count_ == capacity_) Grow();
  list_[static_cast<size_t>(index)] = item;
  ++count_;
  if (item) Notify(item, TListNotification::lnAdded);
  return index;
}

void TPersistentList::Insert(int index, void* item) {
  // An index equal to count_ is valid and appends.
  if (index < 0 || index > count_) Error(kIndexError, index);
  if (count_ == capacity_) Grow();
  // Works from the tail down so that each pointer is copied before its slot is overwritten.
  for (int i = count_; i > index; --i) list_[static_cast<size_t>(i)] = list_[static_cast<size_t>(i - 1)];
  list_[static_cast<size_t>(index)] = item;
  ++count_;
  if (item) Notify(item, TListNotification::lnAdded);
}

void TPersistentList::Delete(int index) {
  if (index < 0 || index >= count_) Error(kIndexError, index);
  void* item = list_[static_cast<size_t>(index)];
  // Lowered first so that the shift ends at the last used slot: with 4 entries and index 1, slots
  // 2 and 3 move down and slot 3 is cleared. The capacity stays as it is.
  --count_;
  for (int i = index; i < count_; ++i) list_[static_cast<size_t>(i)] = list_[static_cast<size_t>(i + 1)];
  list_[static_cast<size_t>(count_)] = nullptr;
  if (item) Notify(item, TListNotification::lnDeleted);
}

void TPersistentList::Put(int index, void* item) {
  if (index < 0 || index >= count_) Error(kIndexError, index);
  void* old = list_[static_cast<size_t>(index)];
  // Without this exit an owning list would free the very object it has just stored.
  if (item == old) return;
  list_[static_cast<size_t>(index)] = item;
  if (old) Notify(old, TListNotification::lnDeleted);
  if (item) Notify(item, TListNotification::lnAdded);
}

int TPersistentList::IndexOf(const void* item) const {
  for (int i = 0; i < count_; ++i)
    if (list_[static_cast<size_t>(i)] == item) return i;
  return -1;
}

// Removes the first match only and returns the index it had, or -1 when absent.
int TPersistentList::Remove(void* item) {
  const int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void* TPersistentList::Extract(void* item) {
  const int index = IndexOf(item);
  if (index < 0) return nullptr;
  // With the slot emptied, Delete closes the gap without sending lnDeleted, which would free the
  // object in an owning list.
  list_[static_cast<size_t>(index)] = nullptr;
  Delete(index);
  Notify(item, TListNotification::lnExtracted);
  return item;
}

void TPersistentList::Exchange(int index1, int index2) {
  if (index1 < 0 || index1 >= count_) Error(kIndexError, index1);
  if (index2 < 0 || index2 >= count_) Error(kIndexError, index2);
  std::swap(list_[static_cast<size_t>(index1)], list_[static_cast<size_t>(index2)]);
}

void TPersistentList::Move(int curIndex, int newIndex) {
  // Equal indexes return before the range checks, so they never raise.
  if (curIndex == newIndex) return;
  if (newIndex < 0 || newIndex >= count_) Error(kIndexError, newIndex);
  if (curIndex < 0 || curIndex >= count_) Error(kIndexError, curIndex);
  // newIndex is the final position: moving 0 to 2 in A, B, C, D shifts B and C down and gives B,
  // C, A, D.
  void* item = list_[static_cast<size_t>(curIndex)];
  if (curIndex < newIndex)
    for (int i = curIndex; i < newIndex; ++i) list_[static_cast<size_t>(i)] = list_[static_cast<size_t>(i + 1)];
  else
    for (int i = curIndex; i > newIndex; --i) list_[static_cast<size_t>(i)] = list_[static_cast<size_t>(i - 1)];
  list_[static_cast<size_t>(newIndex)] = item;
}

void TPersistentList::Pack() {
  // Runs backwards because Delete shifts only later entries, leaving those still to be visited in
  // place.
  for (int i = count_ - 1; i >= 0; --i)
    if (!list_[static_cast<size_t>(i)]) Delete(i);
}

TPersistentList& TPersistentList::Expand() {
  if (count_ == capacity_) Grow();
  return *this;
}

void TPersistentList::QuickSort(int lo, int hi, TListSortCompare compare) {
  int i;
  do {
    i = lo;
    int j = hi;
    // The pivot is held as a pointer, not an index, so swaps cannot change it. Equal entries may
    // change their relative order.
    void* pivot = list_[static_cast<size_t>((lo + hi) / 2)];
    do {
      while (compare(list_[static_cast<size_t>(i)], pivot) < 0) ++i;
      while (compare(list_[static_cast<size_t>(j)], pivot) > 0) --j;
      if (i <= j) {
        if (i != j) std::swap(list_[static_cast<size_t>(i)], list_[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    // Recurses into the left part and loops on the right. For 3, 1, 2 the first pass around 1
    // gives 1, 3, 2, and the loop then sorts the last two.
    if (lo < j) QuickSort(lo, j, compare);
    lo = i;
  } while (i < hi);
}

void TPersistentList::Sort(TListSortCompare compare) {
  if (!list_.empty() && count_ > 0 && compare) QuickSort(0, count_ - 1, compare);
}

void TPersistentList::Clear() {
  // The count must reach zero first, since SetCapacity refuses a capacity below it. Deleting on
  // the way down also notifies for each non-null entry.
  SetCount(0);
  SetCapacity(0);
}

void TPersistentList::SetCapacity(int newCapacity) {
  if (newCapacity < count_ || newCapacity > kMaxListSize) Error(kCapacityError, newCapacity);
  if (newCapacity == capacity_) return;
  list_.resize(static_cast<size_t>(newCapacity), nullptr);
  if (newCapacity == 0) list_.shrink_to_fit();
  // Updated only after the resize, so a failed allocation leaves the old capacity on record.
  capacity_ = newCapacity;
}

void TPersistentList::SetCount(int newCount) {
  if (newCount < 0 || newCount > kMaxListSize) Error(kCountError, newCount);
  // Grows to exactly newCount, not by the steps of Grow. The added entries are null and are not
  // notified.
  if (newCount > capacity_) SetCapacity(newCount);
  if (newCount > count_) {
    for (int i = count_; i < newCount; ++i) list_[static_cast<size_t>(i)] = nullptr;
    count_ = newCount;
  } else {
    for (int i = count_ - 1; i >= newCount; --i) Delete(i);
  }
}

void TPersistentList::Assign(const TPersistentList& listA, TListAssignOp op,
                             const TPersistentList* listB) {
  const TPersistentList* source;
  if (listB) {
    if (&listA != this) Assign(listA);
    source = listB;
  } else {
    source = &listA;
  }
  if (source == this && op != TListAssignOp::laCopy) {
    // Operating on itself: take a snapshot so that deletions do not disturb the scan.
    TPersistentList copy;
    // The snapshot is a plain pointer list, so destroying it frees no objects.
    for (int i = 0; i < count_; ++i) copy.Add(Get(i));
    Assign(copy, op);
    return;
  }
  switch (op) {
    case TListAssignOp::laCopy:
      if (source == this) return;
      Clear();
      // Takes over the source's capacity as well, so the additions below need no growth.
      SetCapacity(source->Capacity());
      for (int i = 0; i < source->Count(); ++i) Add(source->Get(i));
      break;
    case TListAssignOp::laAnd:
      for (int i = count_ - 1; i >= 0; --i)
        if (source->IndexOf(Get(i)) == -1) Delete(i);
      break;
    case TListAssignOp::laOr:
      // Searches the list as it grows, so a pointer repeated in the source is added once.
      for (int i = 0; i < source->Count(); ++i)
        if (IndexOf(source->Get(i)) == -1) Add(source->Get(i));
      break;
    case TListAssignOp::laXor: {
      TPersistentList temp;
      // Collected before the deletions, or shared entries would look new and come back. A, B with
      // source B, C collects C, drops B and ends as A, C.
      for (int i = 0; i < source->Count(); ++i)
        if (IndexOf(source->Get(i)) == -1) temp.Add(source->Get(i));
      for (int i = count_ - 1; i >= 0; --i)
        if (source->IndexOf(Get(i)) >= 0) Delete(i);
      if (count_ + temp.Count() > capacity_) SetCapacity(count_ + temp.Count());
      for (int i = 0; i < temp.Count(); ++i) Add(temp.Get(i));
      break;
    }
    case TListAssignOp::laSrcUnique:
      // Keeps what the source lacks: A, B with source B, C leaves A.
      for (int i = count_ - 1; i >= 0; --i)
        if (source->IndexOf(Get(i)) >= 0) Delete(i);
      break;
    case TListAssignOp::laDestUnique: {
      TPersistentList temp;
      // The backward scan reverses the order: an empty list with source B, C ends as C, B.
      for (int i = source->Count() - 1; i >= 0; --i)
        if (IndexOf(source->Get(i)) == -1) temp.Add(source->Get(i));
      Assign(temp);
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------

TPersistentObjectList::~TPersistentObjectList() { Clear(); }

void TPersistentObjectList::RequireOwning(bool owning) const {
  if (ownsObjects_ != owning)
    throw std::logic_error(owning ? "the list does not own its objects"
                                  : "the list owns its objects: hand them over as unique_ptr");
}

int TPersistentObjectList::Add(std::unique_ptr<TPersistent> item) {
  RequireOwning(true);
  return TPersistentList::Add(item.release());
}

void TPersistentObjectList::Insert(int index, std::unique_ptr<TPersistent> item) {
  RequireOwning(true);
  // Checked before release, while the unique_ptr can still free the object if Error throws.
  if (index < 0 || index > Count()) Error(kIndexError, index);
  TPersistentList::Insert(index, item.release());
}

int TPersistentObjectList::AddRef(TPersistent* item) {
  RequireOwning(false);
  return TPersistentList::Add(item);
}

void TPersistentObjectList::InsertRef(int index, TPersistent* item) {
  RequireOwning(false);
  TPersistentList::Insert(index, item);
}

std::unique_ptr<TPersistent> TPersistentObjectList::Extract(TPersistent* item) {
  void* taken = TPersistentList::Extract(item);
  // A list that does not own has still dropped the entry here, so an empty result does not mean
  // the item was absent.
  if (!taken || !ownsObjects_) return nullptr;
  return std::unique_ptr<TPersistent>(static_cast<TPersistent*>(taken));
}

void TPersistentObjectList::SetItem(int index, std::unique_ptr<TPersistent> item) {
  RequireOwning(true);
  if (index < 0 || index >= Count()) Error(kIndexError, index);
  // The list already holds this pointer, so the unique_ptr must let go or it would free a stored
  // object.
  if (Get(index) == item.get()) {
    item.release();  // already there
    return;
  }
  Put(index, item.release());
}

void TPersistentObjectList::Assign(const TPersistentList& listA, TListAssignOp op,
                                   const TPersistentList* listB) {
  // laAnd and laSrcUnique without listB only delete, so an owning list may use them. Any listB
  // counts as adding because listA is copied in first.
  const bool adds = listB || op == TListAssignOp::laCopy || op == TListAssignOp::laOr ||
                    op == TListAssignOp::laXor || op == TListAssignOp::laDestUnique;
  if (ownsObjects_ && adds && &listA != this)
    throw std::logic_error("an owning list cannot share the objects of another list");
  TPersistentList::Assign(listA, op, listB);
}

int TPersistentObjectList::FindInstanceOf(const TClassInfo& cls, bool exact, int startAt) const {
  if (startAt < 0) startAt = 0;
  for (int i = startAt; i < Count(); ++i) {
    const TPersistent* item = GetItem(i);
    if (!item) continue;
    // An exact match compares the addresses of the class information, not the names.
    if (exact ? &item->ClassInfo() == &cls : item->InheritsFrom(cls)) return i;
  }
  return -1;
}

// Extracted objects pass through untouched. The cast from void* relies on entries having been
// stored as TPersistent pointers.
void TPersistentObjectList::Notify(void* item, TListNotification action) {
  if (ownsObjects_ && action == TListNotification::lnDeleted)
    delete static_cast<TPersistent*>(item);
}

}  // namespace netmsg
