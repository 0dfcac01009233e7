// The progress of the requests pushed through a request link: one TComProgItem per request,
// with one child per inner message of a batch request, kept in a TComProgList. The library's
// started, retried, failed, progress and completion notices move them (UpdateProgress); the
// link reports the item changed to its registered window.
#pragma once

#include "comm/jobs/com_progress.h"
#include "netmsg/custom_message.h"
#include "platform/critical_section.h"

#include <cstdint>
#include <memory>

namespace comm {

enum class TComProgItemStatus : uint8_t { cpisPending, cpisRetry, cpisStarted, cpisProgress, cpisDone, cpisFail };

}  // namespace comm

namespace netmsg {
NX_ENUM_NAMES(comm::TComProgItemStatus, "cpisPending", "cpisRetry", "cpisStarted", "cpisProgress", "cpisDone",
              "cpisFail");
}  // namespace netmsg

namespace comm {

class TComProgList;

class TComProgItem : public netmsg::TPSPersistent {
  NX_CLASS(TComProgItem, netmsg::TPSPersistent)
 public:
  TComProgItem();
  ~TComProgItem() override;

  uint32_t MsgNumber = 0;
  int32_t Tag = 0;
  TComProgItemStatus Status = TComProgItemStatus::cpisPending;
  int32_t ResultCode = 0;
  int32_t Percent = 0;
  int32_t CurrentItemNo = 0;

  TComProgList& List() { return *FList; }
  const TComProgList& List() const { return *FList; }

  // The published properties, then the children in the list form.
  void Read_Data(netmsg::TPSReader& Reader) override;
  void Write_Data(netmsg::TPSWriter& Writer) const override;
  void SaveToStream(foundation::TStream& Stream) const override;
  void LoadFromStream(foundation::TStream& Stream) override;

 private:
  std::unique_ptr<TComProgList> FList;
  mutable platform::CriticalSection lock_;
};

class TComProgList : public progress::TComObjectList<TComProgItem> {
  NX_CLASS(TComProgList, progress::TComObjectList<TComProgItem>)
 public:
  uint32_t JobID = 0;  // not in the stream

  // By message number: the item of that number takes the status (the search ends there);
  // else an item whose child has that number takes Percent = position * 100 / children and
  // the child the status, the search going on so the last match counts. The item, or null.
  TComProgItem* UpdateProgress(uint32_t MsgNumber, TComProgItemStatus ProgStatus);
  // By a library message (a progress report or a completed message), matched by Tag; null
  // when nothing changed that should be reported.
  TComProgItem* UpdateProgress(const netmsg::TNXCustomMessage& NXMsg, TComProgItemStatus ProgStatus);

  // Under the list's lock: the signature and the list / from position 0, emptying it first.
  void SaveToStream(foundation::TStream& Stream) const;
  void LoadFromStream(foundation::TStream& Stream);

 private:
  mutable platform::CriticalSection lock_;
};

// Enters the progress item and list into the class registry; a second call changes nothing.
void RegisterComProgClasses();

}  // namespace comm
