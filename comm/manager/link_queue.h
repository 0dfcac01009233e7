// TComLinkQueue: the locked queue of a request link's results (completed messages, and
// messages the panel sent on its own), each a stream keyed by its message number. Push
// inserts at the front and Pop takes from the back, so pushed entries leave first in, first
// out; Add and PushBack put an entry at the back, where it is taken next. The queue does
// not own the streams it holds unless told to free them (Clear(true)); Signal is set while
// the queue holds an entry.
#pragma once

#include "foundation/streams.h"
#include "platform/critical_section.h"
#include "platform/waitable.h"

#include <cstdint>
#include <deque>

namespace comm {

struct TComLinkObject {
  uint32_t MsgNumber = 0;
  foundation::TStream* ObjectRef = nullptr;  // not owned by the entry
};

class TComLinkQueue {
 public:
  TComLinkQueue() = default;
  virtual ~TComLinkQueue() = default;
  TComLinkQueue(const TComLinkQueue&) = delete;
  TComLinkQueue& operator=(const TComLinkQueue&) = delete;

  virtual int Count();
  // True exactly while Signal is not set.
  virtual bool Empty();
  // Count >= MaxItems; MaxItems is the largest 32-bit value, so never.
  virtual bool Full();
  // Drops the entries without an object.
  virtual void Pack();
  // Removes every entry, freeing the objects when DeleteItems.
  virtual void Clear(bool DeleteItems);
  virtual void Lock() { fLock.Enter(); }
  virtual void Unlock() { fLock.Leave(); }
  // Removes an entry; the object stays alive.
  virtual void Remove(int Index);
  virtual void Remove(foundation::TStream* Item);
  // The position of the first entry, from the front, whose object is a T; -1.
  template <class T>
  int FindType() {
    std::lock_guard guard(fLock);
    for (size_t i = 0; i < fList.size(); ++i) {
      if (dynamic_cast<T*>(fList[i].ObjectRef)) return static_cast<int>(i);
    }
    return -1;
  }
  virtual foundation::TStream* Add(foundation::TStream* Value) { return Add(Value, 0); }
  virtual foundation::TStream* Add(foundation::TStream* Value, uint32_t MsgNumber);
  virtual foundation::TStream* Push(foundation::TStream* Value) { return Push(Value, 0); }
  virtual foundation::TStream* Push(foundation::TStream* Value, uint32_t MsgNumber);

  // The entry at the back (taken next), without removing it; null and 0 when empty.
  foundation::TStream* Peek();
  uint32_t MsgNumber();
  foundation::TStream* Extract(int Index);
  // Removes and returns the entry at the back; null when empty.
  foundation::TStream* Pop();
  // Removes and returns the first entry, from the front, with that number; null.
  foundation::TStream* Pop(uint32_t MsgNumber);
  // Appends Value (number 0) at the back unless it is queued already.
  foundation::TStream* PushBack(foundation::TStream* Value);
  int Find(const foundation::TStream* Value);
  int Find(uint32_t MsgNumber);
  foundation::TStream* GetItem(int Index);
  void SetItem(int Index, foundation::TStream* Value);

  platform::Event& Signal() { return fEvent; }
  uint32_t MaxItems() const { return fMaxItems; }

 private:
  // Under fLock: the event follows whether the queue holds entries.
  void Follow();
  bool Inside(int Index) const { return Index >= 0 && static_cast<size_t>(Index) < fList.size(); }

  std::deque<TComLinkObject> fList;  // front: position 0
  platform::CriticalSection fLock;
  platform::Event fEvent{true, false};
  uint32_t fMaxItems = 0xFFFFFFFFu;
};

}  // namespace comm
