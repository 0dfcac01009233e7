/*
 * Holds decoded events in an owning list and streams them to memory or files. One lock, shared by
 * all event lists, guards the list operations, and methods call each other while holding it, so it
 * must allow the same thread to enter again. Loading goes from file to memory stream to
 * ReadEventList, which hands each event to Add; saving runs the other way. The class registration
 * for events, parameters and discard entries is here too.
 */
#include "comm/events/event_list.h"

#include "comm/events/discard_list.h"
#include "comm/events/event_stream_io.h"
#include "comm/events/notify_messages.h"
#include "foundation/errors.h"
#include "foundation/file_replace.h"

#include <mutex>

namespace comm {

NX_DEFINE_CLASS(TNXEventList)

platform::CriticalSection& EventListLock() {
  // Built on the first call, whichever source file makes it, so it does not depend on the order in
  // which globals are initialised.
  static platform::CriticalSection lock;
  return lock;
}

void RegisterCommEventClasses() {
  static std::once_flag once;
  // Callers that arrive while the first is still registering wait for it to finish; later calls do
  // nothing.
  std::call_once(once, [] {
    for (const netmsg::TClassInfo* info : {
             &TNXCustomEvent::StaticClassInfo(),   &TNXCustomParam::StaticClassInfo(),
             &TNXParamDateTime::StaticClassInfo(), &TNXParamNumber::StaticClassInfo(),
             &TNXParamSerialNo::StaticClassInfo(), &TNXParamCardSerialNo::StaticClassInfo(),
             &TNXParamRawData::StaticClassInfo(),  &TNXParamBlockCounter::StaticClassInfo(),
             &TNXParamString::StaticClassInfo(),  &TSItemNo::StaticClassInfo(),
             &TSCustomEventType::StaticClassInfo(), &TSEventType::StaticClassInfo(),
         })
      netmsg::RegisterClass(*info);
    RegisterNotifyMessageClasses();
    EventListLock();  // made now, not on a first use from some thread
  });
}

namespace {
using ListGuard = std::lock_guard<platform::CriticalSection>;
}  // namespace

TNXEventList::~TNXEventList() {
  ListGuard guard(EventListLock());
  // Cleared here so that the events are freed under the lock; the base destructor runs after the
  // guard has let go.
  Clear();
}

int TNXEventList::Add(std::unique_ptr<TNXCustomEvent> AProp) {
  ListGuard guard(EventListLock());
  // Kept because AProp is null after the move. A null event is still appended, just without an
  // owner to set.
  TNXCustomEvent* event = AProp.get();
  const int index = TPersistentObjectList::Add(std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
  if (event) event->owner_ = this;
  return index;
}

void TNXEventList::Insert(int Index, std::unique_ptr<TNXCustomEvent> AProp) {
  ListGuard guard(EventListLock());
  TPersistentObjectList::Insert(Index, std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
}

void TNXEventList::SetItems(int Index, std::unique_ptr<TNXCustomEvent> AProp) {
  ListGuard guard(EventListLock());
  SetItem(Index, std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
}

std::unique_ptr<TNXCustomEvent> TNXEventList::Extract(TNXCustomEvent* Item) {
  ListGuard guard(EventListLock());
  return TakeAs<TNXCustomEvent>(TPersistentObjectList::Extract(Item));
}

TNXCustomEvent* TNXEventList::First() const {
  ListGuard guard(EventListLock());
  return static_cast<TNXCustomEvent*>(TPersistentObjectList::First());
}

TNXCustomEvent* TNXEventList::Last() const {
  ListGuard guard(EventListLock());
  return static_cast<TNXCustomEvent*>(TPersistentObjectList::Last());
}

int TNXEventList::IndexOf(const TNXCustomEvent* AProp) const {
  ListGuard guard(EventListLock());
  return TPersistentObjectList::IndexOf(AProp);
}

void TNXEventList::Delete(int Index) {
  ListGuard guard(EventListLock());
  TPersistentObjectList::Delete(Index);
}

int TNXEventList::Remove(TNXCustomEvent* AProp) {
  ListGuard guard(EventListLock());
  return TPersistentObjectList::Remove(AProp);
}

// The lock covers only the look-up. The list still owns the event, so a caller that goes on using
// it, or loops up to Count, must hold EventListLock throughout if other threads can change the
// list.
TNXCustomEvent* TNXEventList::GetItems(int Index) const {
  ListGuard guard(EventListLock());
  return static_cast<TNXCustomEvent*>(GetItem(Index));
}

int TNXEventList::Count() const {
  ListGuard guard(EventListLock());
  return TPersistentObjectList::Count();
}

void TNXEventList::Clear() {
  ListGuard guard(EventListLock());
  TPersistentObjectList::Clear();
}

void TNXEventList::Assign(const netmsg::TPersistent& Source) {
  if (!Source.Is<TNXEventList>()) {
    netmsg::TPersistent::Assign(Source);
    return;
  }
  const auto& source = static_cast<const TNXEventList&>(Source);
  // Being common to both lists, this one lock keeps the source still during the copy, and two
  // opposite assignments cannot block each other.
  ListGuard guard(EventListLock());
  if (&source == this) return;
  Clear();
  for (int k = 0; k < source.Count(); ++k) {
    const TNXCustomEvent* event = source.GetItems(k);
    if (event) Add(CopyOf(*event));
  }
}

// Appends without clearing, which LoadFromStream does beforehand. If the reader raises an error
// part way, the events already added stay.
void TNXEventList::ReadEventList(netmsg::TPSReader& Reader) {
  ReadObjects(Reader, TNXCustomEvent::StaticClassInfo(), [&](std::unique_ptr<netmsg::TPSPersistent> item) {
    Add(TakeAs<TNXCustomEvent>(std::move(item)));
  });
}

void TNXEventList::WriteEventList(netmsg::TPSWriter& Writer) const {
  // What WriteObjects writes, the lock taken once for the whole list.
  ListGuard guard(EventListLock());
  TStreamBytes out(Writer);
  // The base class's Count and GetItem are used because the list's own versions would take the
  // lock again for each event.
  PutObjects(out, TPersistentObjectList::Count(),
             [this](int k) { return static_cast<const TNXCustomEvent*>(GetItem(k)); });
  // Hands the writer the bytes still gathered in out.
  out.Flush();
}

void TNXEventList::LoadFromStream(foundation::TStream& Stream) {
  ListGuard guard(EventListLock());
  Clear();
  // An empty stream is a valid empty list here and needs no signature. The old events are gone by
  // now, so a bad signature also leaves the list empty.
  if (Stream.Size() == 0) return;
  Stream.SetPosition(0);
  netmsg::TPSReader reader(Stream);
  reader.ReadSignature();
  ReadEventList(reader);
}

void TNXEventList::SaveToStream(foundation::TStream& Stream) const {
  ListGuard guard(EventListLock());
  netmsg::TPSWriter writer(Stream);
  writer.WriteSignature();
  WriteEventList(writer);
}

void TNXEventList::LoadFromFile(const std::string& FileName) {
  foundation::TMemoryStream bytes;
  // The file is read before the lock is taken, and a failure here leaves the list as it was.
  if (!bytes.LoadFromFile(FileName)) throw foundation::EStreamError("Cannot open file \"" + FileName + "\"");
  LoadFromStream(bytes);
}

void TNXEventList::SaveToFile(const std::string& FileName) const {
  foundation::TMemoryStream bytes;
  // The whole list is put in memory first: the lock is released before the disk is touched, and an
  // error while streaming leaves the existing file alone.
  SaveToStream(bytes);
  if (!foundation::ReplaceFileContents(FileName, bytes.View()))
    throw foundation::EStreamError("Cannot create file \"" + FileName + "\"");
}

}  // namespace comm
