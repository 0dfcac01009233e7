/*
 * Keeps the entries in a deque whose back is the next to leave, and the event in step with it:
 * whatever changes the number of entries calls Follow before releasing the lock. Searches and
 * indexes count from the front, so a position is only good while the lock is held. Several methods
 * call others with the lock already taken, so it must be re-entrant.
 */
#include "comm/manager/link_queue.h"

#include <mutex>

namespace comm {

void TComLinkQueue::Follow() {
  if (fList.empty()) {
    fEvent.Reset();
  } else {
    fEvent.Set();
  }
}

int TComLinkQueue::Count() {
  std::lock_guard guard(fLock);
  return static_cast<int>(fList.size());
}

// Reads the event without the lock, so the answer may be out of date by the time the caller acts
// on it.
bool TComLinkQueue::Empty() { return !fEvent.IsSet(); }

bool TComLinkQueue::Full() { return static_cast<uint32_t>(Count()) >= fMaxItems; }

void TComLinkQueue::Pack() {
  std::lock_guard guard(fLock);
  std::erase_if(fList, [](const TComLinkObject& e) { return e.ObjectRef == nullptr; });
  Follow();
}

void TComLinkQueue::Clear(bool DeleteItems) {
  std::lock_guard guard(fLock);
  if (DeleteItems) {
    for (TComLinkObject& e : fList) delete e.ObjectRef;
  }
  fList.clear();
  Follow();
}

void TComLinkQueue::Remove(int Index) {
  std::lock_guard guard(fLock);
  if (!Inside(Index)) return;
  fList.erase(fList.begin() + Index);
  Follow();
}

// The lock spans the search and the removal, so the position found cannot shift in between.
void TComLinkQueue::Remove(foundation::TStream* Item) {
  std::lock_guard guard(fLock);
  const int at = Find(Item);
  if (at >= 0) Remove(at);
}

foundation::TStream* TComLinkQueue::Add(foundation::TStream* Value, uint32_t MsgNumber) {
  std::lock_guard guard(fLock);
  fList.push_back({MsgNumber, Value});
  Follow();
  return Value;
}

// Push(A, 1) then Push(B, 2) gives [B, A], and Pop returns A; a following Add(C, 3) would give [B,
// A, C], and Pop returns C first.
foundation::TStream* TComLinkQueue::Push(foundation::TStream* Value, uint32_t MsgNumber) {
  std::lock_guard guard(fLock);
  fList.push_front({MsgNumber, Value});
  Follow();
  return Value;
}

foundation::TStream* TComLinkQueue::Peek() {
  std::lock_guard guard(fLock);
  return fList.empty() ? nullptr : fList.back().ObjectRef;
}

// An entry queued without a number also gives 0, so 0 does not prove the queue empty.
uint32_t TComLinkQueue::MsgNumber() {
  std::lock_guard guard(fLock);
  return fList.empty() ? 0 : fList.back().MsgNumber;
}

foundation::TStream* TComLinkQueue::Extract(int Index) {
  std::lock_guard guard(fLock);
  if (!Inside(Index)) return nullptr;
  foundation::TStream* object = fList[static_cast<size_t>(Index)].ObjectRef;
  fList.erase(fList.begin() + Index);
  Follow();
  return object;
}

foundation::TStream* TComLinkQueue::Pop() {
  std::lock_guard guard(fLock);
  if (fList.empty()) return nullptr;
  foundation::TStream* object = fList.back().ObjectRef;
  fList.pop_back();
  Follow();
  return object;
}

// With duplicate numbers the entry nearest the front goes first: after Push(A, 7) and Push(B, 7)
// this returns B, whereas the plain Pop returns A.
foundation::TStream* TComLinkQueue::Pop(uint32_t MsgNumber) {
  std::lock_guard guard(fLock);
  const int at = Find(MsgNumber);
  return at < 0 ? nullptr : Extract(at);
}

foundation::TStream* TComLinkQueue::PushBack(foundation::TStream* Value) {
  std::lock_guard guard(fLock);
  if (Find(Value) < 0) Add(Value, 0);
  return Value;
}

int TComLinkQueue::Find(const foundation::TStream* Value) {
  std::lock_guard guard(fLock);
  for (size_t i = 0; i < fList.size(); ++i) {
    if (fList[i].ObjectRef == Value) return static_cast<int>(i);
  }
  return -1;
}

int TComLinkQueue::Find(uint32_t MsgNumber) {
  std::lock_guard guard(fLock);
  for (size_t i = 0; i < fList.size(); ++i) {
    if (fList[i].MsgNumber == MsgNumber) return static_cast<int>(i);
  }
  return -1;
}

foundation::TStream* TComLinkQueue::GetItem(int Index) {
  std::lock_guard guard(fLock);
  return Inside(Index) ? fList[static_cast<size_t>(Index)].ObjectRef : nullptr;
}

// The entry keeps its number and the replaced object is not freed; the count is unchanged, so the
// event needs no update.
void TComLinkQueue::SetItem(int Index, foundation::TStream* Value) {
  std::lock_guard guard(fLock);
  if (Inside(Index)) fList[static_cast<size_t>(Index)].ObjectRef = Value;
}

}  // namespace comm
