// TNXThreadQueue: a queue of object references shared between threads. One lock guards the
// list; a manual-reset event (Signal) is set while the queue holds items, so that a consumer
// can wait on it. A waiter that wakes must still look: Signal is reset only when a removing
// operation leaves the queue empty.
//
// The queue does not own its items: removing one never frees it; only Clear(true) does.
// Index 0 is the front, where Push inserts; the last index is the back, where Pop, Peek, Add
// and PushBack work, so Push followed by Pop is first-in first-out.
#pragma once

#include <cstdint>
#include <vector>

#include "netmsg/persistent_stream.h"
#include "platform/critical_section.h"
#include "platform/waitable.h"

class TNXThreadQueue {
 public:
  using Item = netmsg::TPersistent*;

  TNXThreadQueue();
  virtual ~TNXThreadQueue();
  TNXThreadQueue(const TNXThreadQueue&) = delete;
  TNXThreadQueue& operator=(const TNXThreadQueue&) = delete;

  // Capacity reported by Full; nothing enforces it.
  uint32_t MaxItems = 0xFFFFFFFF;
  // Signal changes are written to the debug hook (level 0x01030002).
  bool CanWriteODSMsg = false;

  // Set while the queue holds items.
  platform::Event& Signal() { return fSignal; }

  virtual int32_t Count();
  // True when Signal is not set at this moment (not a count of the list).
  virtual bool Empty();
  virtual bool Full();
  // Removes the empty (null) entries.
  virtual void Pack();
  // Frees every item when DeleteItems is true, then empties the list.
  virtual void Clear(bool DeleteItems);
  // The lock is re-entrant: a caller may hold it around several operations.
  virtual void Lock();
  virtual void Unlock();
  // Deletes the entry (the item is not freed).
  virtual void Remove(int32_t Index);
  virtual void Remove(Item Value);
  // First index whose item is of the class or of a class derived from it; -1 when none.
  virtual int32_t FindType(const netmsg::TClassInfo& Class);

  void Add(Item Value);
  Item Push(Item Value);
  // Appends unless the item is already queued.
  void PushBack(Item Value);
  Item Pop();
  Item Peek();
  // Removes and returns the item at Index; null when Index is out of range.
  Item Extract(int32_t Index);
  int32_t Find(Item Value);
  // Null when Index is out of range; setting an out-of-range index does nothing.
  Item GetItem(int32_t Index);
  void SetItem(int32_t Index, Item Value);

 private:
  void SetSignalIfNotEmpty(const char* line, bool withHandle);
  void ResetSignalIfEmpty(const char* line);
  void WriteLine(const char* text, bool withHandle);

  std::vector<Item> fList;
  platform::CriticalSection fLock;
  platform::Event fSignal{true, false};
};
