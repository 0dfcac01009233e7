// Growable pointer lists with a notification slot; the object list frees what it owns.
#pragma once

#include "netmsg/kept_blocks.h"
#include "netmsg/published_properties.h"

#include <memory>
#include <vector>

namespace netmsg {

enum class TListNotification : uint8_t { lnAdded = 0, lnExtracted = 1, lnDeleted = 2 };
enum class TListAssignOp : uint8_t { laCopy, laAnd, laOr, laXor, laSrcUnique, laDestUnique };

// Raises foundation::EListError with "List index out of bounds (%d)", "List capacity out
// of bounds (%d)" or "List count out of bounds (%d)". Get, First and Last never raise.
class TPersistentList : public TPersistent {
  NX_CLASS(TPersistentList, TPersistent)
 public:
  static constexpr int kMaxListSize = 134217727;  // 0x7FFFFFF
  using TListSortCompare = int (*)(void* item1, void* item2);

  TPersistentList() = default;
  ~TPersistentList() override;

  int Add(void* item);
  void Insert(int index, void* item);
  void Delete(int index);
  void* Get(int index) const {
    return (index >= 0 && index < count_) ? list_[static_cast<size_t>(index)] : nullptr;
  }
  void Put(int index, void* item);
  void* First() const { return Get(0); }
  void* Last() const { return Get(count_ - 1); }
  int IndexOf(const void* item) const;
  int Remove(void* item);
  void* Extract(void* item);
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);
  void Pack();
  TPersistentList& Expand();
  void Sort(TListSortCompare compare);
  virtual void Clear();
  using TPersistent::Assign;
  // The list operators, by pointer identity (see TListAssignOp); with listB the list is
  // first made a copy of listA and the operator applied with listB as the source.
  void Assign(const TPersistentList& listA, TListAssignOp op = TListAssignOp::laCopy,
              const TPersistentList* listB = nullptr);

  int Count() const { return count_; }
  void SetCount(int newCount);
  int Capacity() const { return capacity_; }
  void SetCapacity(int newCapacity);

 protected:
  virtual void Grow();
  virtual void Notify(void* item, TListNotification action) {}
  [[noreturn]] static void Error(const char* format, long long datum);

 private:
  void QuickSort(int lo, int hi, TListSortCompare compare);
  // Capacity entries; the first Count are in use. Short lists are made and freed by the
  // thousand (an event's parameters): their slots live in kept blocks.
  std::vector<void*, TKeptBlockAllocator<void*>> list_;
  int count_ = 0;
  int capacity_ = 0;
};

// A pointer list of persistent objects that frees a deleted object when it owns them.
// An owning list takes objects as std::unique_ptr and hands extracted ones back the same
// way; a list that does not own them takes and gives plain references.
class TPersistentObjectList : public TPersistentList {
  NX_CLASS(TPersistentObjectList, TPersistentList)
 public:
  TPersistentObjectList() : TPersistentObjectList(true) {}
  explicit TPersistentObjectList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
  ~TPersistentObjectList() override;

  bool OwnsObjects() const { return ownsObjects_; }

  // Owning lists (std::logic_error on a list that does not own its objects).
  int Add(std::unique_ptr<TPersistent> item);
  void Insert(int index, std::unique_ptr<TPersistent> item);
  // Lists that do not own (std::logic_error on an owning list).
  int AddRef(TPersistent* item);
  void InsertRef(int index, TPersistent* item);
  // Takes the object out without freeing it; an owning list hands it to the caller, a
  // list that does not own returns an empty pointer. Empty when absent.
  std::unique_ptr<TPersistent> Extract(TPersistent* item);
  int Remove(TPersistent* item) { return TPersistentList::Remove(item); }
  int IndexOf(const TPersistent* item) const { return TPersistentList::IndexOf(item); }
  TPersistent* GetItem(int index) const { return static_cast<TPersistent*>(Get(index)); }
  // Replaces the object at `index` (freeing the old one on an owning list).
  void SetItem(int index, std::unique_ptr<TPersistent> item);
  // The list operators; an owning list refuses those that would share another list's
  // objects (std::logic_error), since both lists would then free them.
  using TPersistent::Assign;
  void Assign(const TPersistentList& listA, TListAssignOp op = TListAssignOp::laCopy,
              const TPersistentList* listB = nullptr);
  TPersistent* First() const { return GetItem(0); }
  TPersistent* Last() const { return GetItem(Count() - 1); }
  // First index from startAt whose object is of `cls` (exactly, or a descendant); -1 when none.
  int FindInstanceOf(const TClassInfo& cls, bool exact = true, int startAt = 0) const;

 protected:
  void Notify(void* item, TListNotification action) override;

 private:
  void RequireOwning(bool owning) const;
  bool ownsObjects_;
};

}  // namespace netmsg
