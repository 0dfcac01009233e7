// The owning list of decoded panel events and its stream: the form in which events are
// handed from a site's decoder to the data module and back. Every event list of the
// process shares one re-entrant lock (EventListLock); each operation below holds it for its
// whole run, so lists filled on communication threads and read on the data module's threads
// never overlap; Count and Clear take it too, so a Clear cannot run into an Add.
#pragma once

#include "comm/events/custom_event.h"

#include "platform/critical_section.h"

#include <memory>
#include <string>

namespace comm {

// The lock every event list shares; a caller may hold it around several list operations.
platform::CriticalSection& EventListLock();

// Enters the event and parameter classes, the discard list's entries and the notification
// classes into the class registry (netmsg RegisterClass), by
// which streams and copies re-create them. The program's start and the tests call it once,
// before any event stream is read; a second call changes nothing.
void RegisterCommEventClasses();

class TNXEventList : public netmsg::TPersistentObjectList {
  NX_CLASS(TNXEventList, netmsg::TPersistentObjectList)
 public:
  TNXEventList() = default;
  ~TNXEventList() override;

  // Appends, and makes this list the event's Owner.
  int Add(std::unique_ptr<TNXCustomEvent> AProp);
  // Insert and SetItems store without setting Owner.
  void Insert(int Index, std::unique_ptr<TNXCustomEvent> AProp);
  void SetItems(int Index, std::unique_ptr<TNXCustomEvent> AProp);
  std::unique_ptr<TNXCustomEvent> Extract(TNXCustomEvent* Item);
  TNXCustomEvent* First() const;
  TNXCustomEvent* Last() const;
  int IndexOf(const TNXCustomEvent* AProp) const;
  // Frees the event; "List index out of bounds (%d)" for an index out of range.
  void Delete(int Index);
  int Remove(TNXCustomEvent* AProp);
  TNXCustomEvent* GetItems(int Index) const;
  int Count() const;
  void Clear() override;

  // An event list source: a copy of every event, of its own class, added with Add.
  void Assign(const netmsg::TPersistent& Source) override;

  // Clears the list; an empty stream leaves it empty. Otherwise from position 0: the
  // signature, the count, then per event its class name and its Write_Data form. Only event
  // classes are made; a foreign class name or a cut stream raises the reader's error
  // (netmsg::EReadError, naming the class for a foreign one) and the events read before it
  // stay in the list.
  void LoadFromStream(foundation::TStream& Stream);
  // Writes at the stream's position (the stream is not cleared).
  void SaveToStream(foundation::TStream& Stream) const;
  // A file that cannot be read raises foundation::EStreamError. The save goes through a
  // temporary file renamed into place, so a failed save leaves the old file whole.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;

 protected:
  virtual void ReadEventList(netmsg::TPSReader& Reader);
  virtual void WriteEventList(netmsg::TPSWriter& Writer) const;
};

}  // namespace comm
