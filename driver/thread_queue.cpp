/*
 * Keeps a vector of item pointers and an event in step under one lock. The public operations that
 * add or remove single entries take the lock, change the vector and then call one of two helpers
 * that set or reset the event from the vector's new state. Because both steps happen under the
 * same lock, another thread cannot slip in a change between them. Pushing A and B and then adding
 * C gives the order B, A, C, and popping returns C, A, B.
 */
#include "driver/thread_queue.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include "netmsg/debug_messages.h"

namespace {

constexpr int32_t kQueueDebugLevel = 0x01030002;

}  // namespace

TNXThreadQueue::TNXThreadQueue() = default;

TNXThreadQueue::~TNXThreadQueue() {
  std::lock_guard guard(fLock);
  fList.clear();  // the items are not freed
}

void TNXThreadQueue::WriteLine(const char* text, bool withHandle) {
  if (!CanWriteODSMsg) return;
  std::string line = text;
  if (withHandle) {
    char handle[32];
    // Prints the address of the event member, which differs from queue to queue and so tells their
    // log lines apart.
    std::snprintf(handle, sizeof handle, " %p", static_cast<void*>(&fSignal));
    line += handle;
  }
  netmsg::DebugLog(kQueueDebugLevel, line);
}

// Relies on the caller holding fLock, as does ResetSignalIfEmpty. Setting an event that is already
// set changes nothing, so each insertion may call it.
void TNXThreadQueue::SetSignalIfNotEmpty(const char* line, bool withHandle) {
  if (fList.empty()) return;
  fSignal.Set();
  if (line != nullptr) WriteLine(line, withHandle);
}

void TNXThreadQueue::ResetSignalIfEmpty(const char* line) {
  if (!fList.empty()) return;
  fSignal.Reset();
  if (line != nullptr) WriteLine(line, true);
}

int32_t TNXThreadQueue::Count() {
  std::lock_guard guard(fLock);
  return static_cast<int32_t>(fList.size());
}

// Reads only the event and takes no lock, so the answer may be out of date as soon as it is
// returned.
bool TNXThreadQueue::Empty() { return !fSignal.IsSet(); }

bool TNXThreadQueue::Full() {
  std::lock_guard guard(fLock);
  return static_cast<uint32_t>(fList.size()) >= MaxItems;
}

void TNXThreadQueue::Pack() {
  std::lock_guard guard(fLock);
  // Keeps the order of the remaining items, but those behind a removed entry move to lower
  // indexes.
  fList.erase(std::remove(fList.begin(), fList.end(), nullptr), fList.end());
}

void TNXThreadQueue::Clear(bool DeleteItems) {
  std::lock_guard guard(fLock);
  // The signal is reset whatever happens while the items are freed.
  struct ResetAfter {
    TNXThreadQueue* self;
    ~ResetAfter() {
      self->fList.clear();
      self->fSignal.Reset();
      self->WriteLine("TNXThreadQueue.Clear ResetEvent(fSignal)", true);
    }
  } reset{this};
  if (DeleteItems) {
    // Items queued through this list were handed over by their owner for that purpose.
    for (Item& item : fList) {
      delete item;
      // Keeps a freed pointer from staying in the list while later items are being freed.
      item = nullptr;
    }
  }
}

void TNXThreadQueue::Lock() { fLock.Enter(); }
void TNXThreadQueue::Unlock() { fLock.Leave(); }

void TNXThreadQueue::Remove(int32_t Index) {
  std::lock_guard guard(fLock);
  if (Index < 0 || Index >= static_cast<int32_t>(fList.size())) return;
  fList.erase(fList.begin() + Index);
  ResetSignalIfEmpty(nullptr);
}

// Removes only the first match from the front; an item queued twice by Add or Push stays in the
// queue once.
void TNXThreadQueue::Remove(Item Value) {
  std::lock_guard guard(fLock);
  const auto it = std::find(fList.begin(), fList.end(), Value);
  if (it == fList.end()) return;
  fList.erase(it);
  ResetSignalIfEmpty(nullptr);
}

int32_t TNXThreadQueue::FindType(const netmsg::TClassInfo& Class) {
  std::lock_guard guard(fLock);
  for (size_t i = 0; i < fList.size(); ++i)
    if (fList[i] != nullptr && fList[i]->InheritsFrom(Class)) return static_cast<int32_t>(i);
  return -1;
}

// Does not look for duplicates, unlike PushBack. The new item is the next one Pop returns.
void TNXThreadQueue::Add(Item Value) {
  std::lock_guard guard(fLock);
  fList.push_back(Value);
  SetSignalIfNotEmpty("TNXThreadQueue.Push SetEvent(fSignal)", false);
}

TNXThreadQueue::Item TNXThreadQueue::Push(Item Value) {
  std::lock_guard guard(fLock);
  // Inserting at the front moves every queued entry, so the cost grows with the length of the
  // queue.
  fList.insert(fList.begin(), Value);
  SetSignalIfNotEmpty("TNXThreadQueue.Push SetEvent(fSignal)", true);
  return Value;
}

void TNXThreadQueue::PushBack(Item Value) {
  std::lock_guard guard(fLock);
  if (std::find(fList.begin(), fList.end(), Value) != fList.end()) return;
  fList.push_back(Value);
  SetSignalIfNotEmpty(nullptr, false);
}

// Null means an empty queue or a null entry that was queued; the result alone does not tell them
// apart.
TNXThreadQueue::Item TNXThreadQueue::Pop() {
  std::lock_guard guard(fLock);
  Item item = nullptr;
  if (!fList.empty()) {
    item = fList.back();
    fList.pop_back();
  }
  ResetSignalIfEmpty("TNXThreadQueue.Pop ResetEvent(fSignal)");
  return item;
}

TNXThreadQueue::Item TNXThreadQueue::Peek() {
  std::lock_guard guard(fLock);
  return fList.empty() ? nullptr : fList.back();
}

// An index out of range removes nothing, but the event is still reset if the list is empty.
TNXThreadQueue::Item TNXThreadQueue::Extract(int32_t Index) {
  std::lock_guard guard(fLock);
  Item item = nullptr;
  if (Index >= 0 && Index < static_cast<int32_t>(fList.size())) {
    item = fList[static_cast<size_t>(Index)];
    fList.erase(fList.begin() + Index);
  }
  ResetSignalIfEmpty("TNXThreadQueue.Extract ReetEvent(fSignal)");
  return item;
}

int32_t TNXThreadQueue::Find(Item Value) {
  std::lock_guard guard(fLock);
  const auto it = std::find(fList.begin(), fList.end(), Value);
  return it == fList.end() ? -1 : static_cast<int32_t>(it - fList.begin());
}

TNXThreadQueue::Item TNXThreadQueue::GetItem(int32_t Index) {
  std::lock_guard guard(fLock);
  if (Index < 0 || Index >= static_cast<int32_t>(fList.size())) return nullptr;
  return fList[static_cast<size_t>(Index)];
}

void TNXThreadQueue::SetItem(int32_t Index, Item Value) {
  std::lock_guard guard(fLock);
  if (Index < 0 || Index >= static_cast<int32_t>(fList.size())) return;
  // The replaced item is not freed, and the event needs no update because the number of entries
  // stays the same.
  fList[static_cast<size_t>(Index)] = Value;
}
