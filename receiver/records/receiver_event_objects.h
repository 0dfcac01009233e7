// Received events: every event that reaches the receiver, reported by a panel (an account
// event) or raised by the receiver itself (an internal event). The driver hands events over
// as TReportingEventWithStatus records; the event decodes its raw Contact ID or SIA bytes
// into a TEventRecord. Internal events go the other way, written into a record for the
// driver. A video-verification event carries the device's description (THVXOQ50P).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/video_client/oq50p_client.h"
#include "driver/exports/nrx840_defs.h"
#include "foundation/streams.h"
#include "platform/clock.h"
#include "platform/guid.h"
#include "receiver/records/first_match_index.h"
#include "receiver/records/receiver_objects.h"

namespace receiver {

enum TEventType : uint8_t { etUnknown = 0, etAccountEvent = 1, etInternalEvent = 2 };
enum TDownloadStatusType : uint8_t {
  dst_downloadnotstarted = 0,
  dst_downloadinprogress = 1,
  dst_downloadcompleted = 2,
};

// The decoded fields of an event's raw data. EventId is the qualifier digit (1 new event
// or opening, 3 restore or closing), not the driver's event id.
class TEventRecord : public netmsg::TPersistent {
  NX_CLASS(TEventRecord, netmsg::TPersistent)
 public:
  std::string EventAccountNo;
  std::string EventFormat;
  std::string EventId;
  std::string EventCode;
  std::string GroupID;
  std::string ZoneUser;
  bool ValidEvent = false;

  // From another record: the six texts and the flag; any other source goes to the base.
  void Assign(const netmsg::TPersistent& Source) override;
};

// The raw formats of EventFormatID.
constexpr uint8_t kContactIDFormat = 0;
constexpr uint8_t kSIAFormat = 1;

class THVXReceiverEvent : public THVXReceiverObject {
  NX_CLASS(THVXReceiverEvent, THVXReceiverObject)
 public:
  THVXReceiverEvent();
  ~THVXReceiverEvent() override;

  int32_t EventId = 0;          // the driver's event id
  int32_t EventAccountId = 0;
  uint8_t EventFormatID = 0;    // 0 Contact ID, 1 SIA
  platform::DateTime EventDateTime = 0;
  TEventRecord EventRecord;
  TEventStatus EventStatus = tesUnknown;
  platform::DateTime EventKissOfDateTime = 0;
  std::string ReceivedFrom;
  TEventType EventType = etUnknown;
  uint16_t TroubleID = 0;       // internal events: the internal event id
  int32_t EventVisualId = -1;
  std::string OperatorName;
  int32_t OperatorID = -1;
  platform::Guid EventGUID;     // a new GUID at creation
  uint16_t EventSequence = 0;
  bool IsOQ50PEvent = false;
  TDownloadStatusType DownloadStatus = dst_downloadnotstarted;
  int32_t DownloadProgress = 0;
  int32_t DownloadError = 0;
  platform::DateTime EventReportDateTime = 0;

  foundation::TMemoryStream& EventRawData() { return FRawData; }
  const foundation::TMemoryStream& EventRawData() const { return FRawData; }
  void SetEventRawData(foundation::TStream* Value) { SetStreamProperty(FRawData, Value); }
  THVXOQ50P& HVXOQ50P() { return Description(); }
  const THVXOQ50P& HVXOQ50P() const { return Description(); }

  bool Changed() const { return false; }

  // Every property by value, the raw data by content, the description by its own Assign;
  // EventRecord stays as it is (callers copy it with TEventRecord::Assign).
  void Assign(const netmsg::TPersistent& Source) override;

  HRESULT FillFromStructureWithStatus(const TReportingEventWithStatus& Record);
  HRESULT FillFromStructure(const TReportingEvent& Record);
  // The driver's record (zero-filled first), marked reinserted or not. Returns 0.
  HRESULT SaveAsStructure(TReportingEventWithStatus& Record, bool EventReinserted) const;
  // Decodes EventRawData into EventRecord by EventFormatID (the argument is that stream).
  void ParseEvent(foundation::TStream* RawData = nullptr);

  // Properties, the raw-data block, then for a video-verification event the description's
  // stream as a second block (older streams without it still load).
  void Read_Data(netmsg::TPSReader& Reader) override;
  void Write_Data(netmsg::TPSWriter& Writer) const override;

 private:
  void FillCommon(const TReportingEvent& Record);
  // The description text of the record; false when there is none or it cannot be made.
  bool TakeDescription(const TReportingEvent& Record);
  void ParseContactID();
  void ParseSIA();

  // The description, made on first use (most events never have one, and a restore makes
  // tens of thousands of events): dated, as it always was, when the event was made.
  THVXOQ50P& Description() const;
  // Makes the description from `Made` unless it exists already; true when it did.
  bool MakeDescription(std::unique_ptr<THVXOQ50P>& Made) const;

  foundation::TMemoryStream FRawData;
  platform::DateTime FMadeAt;
  mutable std::once_flag FOQ50PMade;
  mutable std::unique_ptr<THVXOQ50P> FOQ50P;
};

class THVXReceiverEventList : public THVXReceiverObjectList<THVXReceiverEvent> {
 public:
  using Base = THVXReceiverObjectList<THVXReceiverEvent>;
  // By index (GetItem of this list searches by event id).
  THVXReceiverEvent* Item(int Index) const { return Base::GetItem(Index); }
  // The first event with that driver event id: deleted, its former index; -1 when none.
  int DeleteItem(int32_t EventId);
  // The first event with that driver event id; null when none.
  THVXReceiverEvent* GetItem(int32_t EventId) const;
  // The last event with that GUID; null when none. Found through an index kept beside the
  // list (reporting-status changes come for nearly every event); an event whose GUID was
  // changed after it was listed is found by walking the list.
  THVXReceiverEvent* GetItemByGUID(const platform::Guid& Guid) const;

  THVXReceiverEventList() = default;
  ~THVXReceiverEventList() override { Clear(); }

 protected:
  void ItemAdded(THVXReceiverEvent& Item) override;
  void ItemRemoving(THVXReceiverEvent& Item) override;
  void ItemsReordered() override;

 private:
  struct TGuidHash {
    size_t operator()(const platform::Guid& G) const;
  };
  // Places count down, so that a GUID's first entry is its last event in the list.
  TFirstMatchIndex<platform::Guid, int64_t, THVXReceiverEvent*, TGuidHash> FByGUID;
  std::unordered_map<const THVXReceiverEvent*, std::pair<platform::Guid, int64_t>> FIndexed;
  int64_t FNextPlace = 0;
};

}  // namespace receiver

namespace netmsg {
NX_ENUM_NAMES(TEventStatus, "tesUnknown", "tesQueued", "tesReported", "tesReportedWaitingForACK",
              "tesACKed", "tesNACKed", "tesACKTimedOut", "tesCMSDown", "tesNotReportable",
              "tesWaitingForACK", "tesInvalidEventCRC", "tesInvalidEventFormat");
NX_ENUM_NAMES(receiver::TEventType, "etUnknown", "etAccountEvent", "etInternalEvent");
NX_ENUM_NAMES(receiver::TDownloadStatusType, "dst_downloadnotstarted", "dst_downloadinprogress",
              "dst_downloadcompleted");
}  // namespace netmsg
