// Received events: the driver's new events stored in table events and listed, their
// reporting-status changes, and the download state of video-verification events.
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/records/text_routines.h"
#include "driver/exports/host_messages.h"
#include "foundation/ansi_text.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "receiver/database/database_reader.h"
#include "receiver/database/database_writer.h"
#include "receiver/database/event_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/receiver_lists_lock.h"

namespace receiver {

namespace {

void LogEventError(const std::string& line) { foundation::DebugOutput("Events: " + line); }

constexpr const char* kInternalEventSource = "HRVS-7";

// Internal events about one account: its number goes into the event record.
bool IsAccountTrouble(uint16_t id) {
  switch (id) {
    case 5: case 6: case 16: case 17: case 4097: case 4099: case 4100: return true;
    default: return id >= 4132 && id <= 4136;
  }
}

// Internal events of an operator's action: the operator's name goes with the event.
bool IsOperatorTrouble(uint16_t id) {
  return (id >= 4101 && id <= 4121) || (id >= 4128 && id <= 4131) || id == 4137 || (id >= 4144 && id <= 4153) ||
         (id >= 4160 && id <= 4167);
}

platform::Guid ToGuid(const TGUID& guid) {
  platform::Guid result;
  std::memcpy(static_cast<void*>(&result), &guid, sizeof result);
  return result;
}

// The stream functions read from the start of a stream of their own.
std::string AnsiStreamText(const foundation::TMemoryStream& stream) {
  foundation::TMemoryStream copy(std::string(stream.View()));
  return foundation::FromAnsi(StreamToAnsiText(&copy));
}

std::string SerialText(const foundation::TMemoryStream& stream) {
  foundation::TMemoryStream copy(std::string(stream.View()));
  return SerialNoStreamToStr(&copy);
}

}  // namespace

// ---- the writer's side ----------------------------------------------------------------

// An event whose row is queued: the writer reads Event until the outcome, the main thread
// keeps to the other fields.
struct TPendingEvent {
  std::unique_ptr<THVXReceiverEvent> Event;
  platform::Guid Guid{};
  std::string RawData;  // the raw bytes, for status rows written before the outcome
  int64_t RowId = 0;    // written and read in the writer thread only, until the outcome
  // The row that goes with this insert (the list is full): a listed event's, or that of an
  // event queued before this one.
  bool Trims = false;
  int32_t OldestEventId = 0;
  platform::Guid OldestGuid{};
  std::shared_ptr<TPendingEvent> OldestPending;
  // A status change that came before the outcome (main thread).
  bool StatusChanged = false;
  TEventStatus Status = tesUnknown;
  double Reported = 0;
  bool HasStatus = false;
  // Other changes that came before it (the download state of a video event), in order.
  std::vector<std::function<void(THVXReceiverEvent&)>> Changes;
};

struct TStoringEvents {
  struct TGuidHash {
    size_t operator()(const platform::Guid& G) const {
      uint64_t halves[2];
      std::memcpy(halves, &G, sizeof halves);
      return std::hash<uint64_t>()(halves[0] ^ (halves[1] * 0x9E3779B97F4A7C15ull));
    }
  };
  std::deque<std::shared_ptr<TPendingEvent>> Queue;  // arrival order
  std::unordered_map<platform::Guid, std::shared_ptr<TPendingEvent>, TGuidHash> ByGuid;  // the last of a GUID
  int Trims = 0;  // queued events that take a row out
};

void TDMHalvionReceiver::ForEachListedEvent(const std::function<void(THVXReceiverEvent&)>& Visit) const {
  std::lock_guard lock(ReceiverListsLock);
  if (!FHVXReceiverEventList) return;
  for (int i = 0; i < FHVXReceiverEventList->Count(); ++i) Visit(*FHVXReceiverEventList->Item(i));
}

const THVXReceiverEvent* TDMHalvionReceiver::OldestEventWithId(int32_t EventID) const {
  std::lock_guard lock(ReceiverListsLock);
  if (!FHVXReceiverEventList || FHVXReceiverEventList->Count() == 0) return nullptr;
  const THVXReceiverEvent* oldest = FHVXReceiverEventList->Item(0);
  return oldest->EventId == EventID ? oldest : nullptr;
}

void TDMHalvionReceiver::ListCounts(int& AccountGroups, int& Events) const {
  std::lock_guard lock(ReceiverListsLock);
  AccountGroups = FHVXReceiverAccountGroupList ? FHVXReceiverAccountGroupList->Count() : 0;
  Events = FHVXReceiverEventList ? FHVXReceiverEventList->Count() : 0;
}

void TDMHalvionReceiver::GetAccountInfo(int32_t AccountID, std::string& Text) const {
  Text = "Account not found";
  if (AccountID == 0) {
    Text = "Internal event";
    return;
  }
  const THVXReceiverAccount* a = FHVXReceiverAccountList->GetAccount(AccountID);
  if (!a) return;
  const std::string label =
      foundation::TrimBlanks(a->AccountLabel()).empty() ? std::string("N/A") : a->AccountLabel();
  using foundation::TranslateConst;
  Text = TranslateConst(48, "Account #:") + " " + a->AccountNoText().substr(0, 4) + '\r' +
         TranslateConst(166, "Account ID:") + " " + std::to_string(a->AccountID()) + '\r' +
         TranslateConst(1856, "Account Label:") + " " + label + '\r' +
         TranslateConst(50, "Panel Type:") + " " + AnsiStreamText(a->AccountPanelInfo()) + '\r' +
         TranslateConst(1814, "Panel Serial #") + ": " + SerialText(a->AccountPanelSerialNo()) + '\r' +
         TranslateConst(49, "Module Type:") + " " + AnsiStreamText(a->AccountModuleInfo()) + '\r' +
         TranslateConst(1826, "Module Serial #") + ": " + SerialText(a->AccountModuleSerialNo());
}

void TDMHalvionReceiver::HandleEventMessage(const TDMMessage& Msg) {
  const int32_t id = static_cast<int32_t>(Msg.wParam);
  switch (Msg.message) {
    case WM_NewEvent: StoreNewEvent(id, tartIP); break;
    case WM_NewSMSEvent: StoreNewEvent(id, tartSMS); break;
    case WM_EventStatusChanged: HandleEventStatusChange(id); break;
    case WM_VideoDownloadProgress:
    case WM_VideoDownloadDone:
    case WM_VideoDownloadFailed: HandleVideoDownload(Msg); break;
    default: break;
  }
}

void TDMHalvionReceiver::HandleVideoDownload(const TDMMessage& Msg) {
  const int32_t manager = static_cast<int32_t>(Msg.wParam);
  const int32_t param = static_cast<int32_t>(Msg.lParam);
  TGUID guid{};
  if (FDriver.GetFileManagerEventGUID(manager, &guid) < 0) return;
  {
    const auto apply = [message = Msg.message, param](THVXReceiverEvent& event) {
      switch (message) {
        case WM_VideoDownloadProgress:
          event.DownloadStatus = dst_downloadinprogress;
          event.DownloadError = 0;
          event.DownloadProgress = param;
          break;
        case WM_VideoDownloadDone:
          event.DownloadStatus = dst_downloadcompleted;
          event.DownloadError = 0;
          event.DownloadProgress = 100;
          break;
        default:
          event.DownloadStatus = dst_downloadcompleted;
          event.DownloadError = param;
          break;
      }
    };
    // The re-insertion and the backups copy the list under the same lock.
    std::lock_guard lock(ReceiverListsLock);
    if (THVXReceiverEvent* event = FHVXReceiverEventList->GetItemByGUID(ToGuid(guid))) {
      apply(*event);
      if (Events.OnEventStatusChanged) Events.OnEventStatusChanged(*this, event);
    } else if (FStoring) {
      // The event's row is still queued: the state follows it into the list.
      if (const auto found = FStoring->ByGuid.find(ToGuid(guid)); found != FStoring->ByGuid.end()) {
        found->second->Changes.push_back(apply);
        found->second->StatusChanged = true;
      }
    }
  }
  // The driver's download manager is freed even when its event is no longer listed.
  if (Msg.message == WM_VideoDownloadDone && param == -1) FDriver.RemoveFileManager(manager);
}

void TDMHalvionReceiver::StoreNewEvent(int32_t DriverEventID, TAccountRegistrationType RegistrationType) {
  std::lock_guard lock(ReceiverListsLock);
  TReportingEventWithStatus record{};
  record.ReportingEvent.EventID = DriverEventID;
  if (FDriver.GetEventWaitForStatus(&record) < 0) return;
  auto event = std::make_unique<THVXReceiverEvent>();
  if (event->FillFromStructureWithStatus(record) < 0) return;

  if (event->EventType == etAccountEvent) {
    TMACAddress mac{};
    ByteArrayToMACAddress(std::span<const uint8_t>(record.ReportingEvent.MACAddress, 6), mac);
    if (THVXReceiverAccount* account = FHVXReceiverAccountList->GetAccount(mac, RegistrationType)) {
      event->EventAccountId = account->AccountID();
      foundation::TMemoryStream macStream(
          std::string(reinterpret_cast<const char*>(record.ReportingEvent.MACAddress), 6));
      event->ReceivedFrom = MACAddressStreamToStr(&macStream);
      account->AccountLastPollingTime = event->EventDateTime;
      SetAccountStatus(tasActive, account);
    }
  } else if (event->EventType == etInternalEvent) {
    event->EventRecord.EventAccountNo = FHVXReceiverSettings->MonitoringAccountNo;
    event->ReceivedFrom = kInternalEventSource;
    event->EventDateTime = platform::Now();
    const uint16_t trouble = event->TroubleID;
    if (IsAccountTrouble(trouble)) {
      if (THVXReceiverAccount* account = FHVXReceiverAccountList->GetAccount(event->EventAccountId)) {
        event->EventRecord.EventAccountNo = account->AccountNoText().substr(0, 4);
        if (trouble == 6 || trouble == 17) SetAccountStatus(tasNotResponding, account);
      }
    }
    if (!FHVXReceiverSettings->ReceiverEventList().GetReceiverEvent(trouble)) return;  // not defined: dropped
    // The driver keeps every event that waited for the automation software in its queue and
    // sends it, in order, when the link is back: inserting them again here as well sent each
    // one twice. Only the events of an earlier run are inserted again, at the start.
    if (trouble == 3)
      AutomationSoftwareLost = true;
    else if (trouble == 4)
      AutomationSoftwareLost = false;
    if (IsOperatorTrouble(trouble)) {
      const THVXReceiverOperator* op = GetOperator(event->OperatorID);
      event->OperatorName = op ? op->UserName() : std::string();
    }
  }
  StoreEvent(std::move(event));
}

namespace {

// Where a listed event sits, by its GUID (the oldest first: that is where trims find it).
int ListedIndexOf(const THVXReceiverEventList& list, const platform::Guid& guid) {
  if (list.Count() > 0 && list.Item(0)->EventGUID == guid) return 0;
  const THVXReceiverEvent* event = list.GetItemByGUID(guid);
  if (!event) return -1;
  for (int i = 0; i < list.Count(); ++i)
    if (list.Item(i) == event) return i;
  return -1;
}

}  // namespace

TDatabaseWriter* TDMHalvionReceiver::EventWriter() {
  if (!FReceiverDatabase || !FReceiverDatabase->IsOpen()) return nullptr;
  if (FEventWriter && FEventWriter->FileName() != FReceiverDatabase->FileName()) {
    // Another file: what was queued for the old one is committed there first.
    const bool stopped = FEventWriterStopped;
    StopEventWriter();
    FEventWriterStopped = stopped;
  }
  // Until the stop has drained the writer: the save-event thread's last rows come during the stop.
  if (!FEventWriter && !FEventWriterStopped) {
    auto writer = std::make_unique<TDatabaseWriter>([this](std::function<void()> Task) {
      FMainThread.Post(std::move(Task));
    });
    try {
      writer->Open(FReceiverDatabase->FileName(), FReceiverDatabase->Connection().SecretsKeyFile());
    } catch (const std::exception& e) {
      LogEventError(std::string("the database writer cannot start: ") + e.what());
      return nullptr;
    }
    FEventWriter = std::move(writer);
  }
  return FEventWriter.get();
}

void TDMHalvionReceiver::StopEventWriter() {
  FEventWriterStopped = true;
  if (!FEventWriter) return;
  // Everything queued is committed; the main thread applies the outcomes meanwhile.
  TDatabaseWriter* writer = FEventWriter.get();
  writer->Stop();
  if (!FMainThread.ProcessUntil([writer] { return writer->Stopped() && writer->Outstanding() == 0; },
                                kWriterDrainMs))
    LogEventError(std::to_string(writer->Outstanding()) + " stored events were not listed before the stop");
  FEventWriter->Close();
  FEventWriter.reset();
}

TDatabaseReader* TDMHalvionReceiver::DatabaseReader() {
  if (!FReceiverDatabase || !FReceiverDatabase->IsOpen() || FDatabaseReaderStopped) return nullptr;
  if (FDatabaseReader && FDatabaseReader->FileName() != FReceiverDatabase->FileName()) FDatabaseReader.reset();
  if (!FDatabaseReader) {
    auto reader = std::make_unique<TDatabaseReader>();
    try {
      reader->Open(FReceiverDatabase->FileName(), FReceiverDatabase->Connection().SecretsKeyFile());
    } catch (const std::exception& e) {
      LogEventError(std::string("the database reader cannot start: ") + e.what());
      return nullptr;
    }
    FDatabaseReader = std::move(reader);
  }
  return FDatabaseReader.get();
}

void TDMHalvionReceiver::StopDatabaseReader() {
  FDatabaseReaderStopped = true;
  FDatabaseReader.reset();  // drops the reads not begun and joins the thread
}

bool TDMHalvionReceiver::WaitForStoredEvents(uint32_t TimeoutMs) {
  TDatabaseWriter* writer = FEventWriter.get();
  if (!writer) return true;
  return FMainThread.ProcessUntil([writer] { return writer->Outstanding() == 0; }, TimeoutMs);
}

int TDMHalvionReceiver::QueuedEvents() const {
  std::lock_guard lock(ReceiverListsLock);
  return FStoring ? static_cast<int>(FStoring->Queue.size()) : 0;
}

void TDMHalvionReceiver::ListEvent(std::unique_ptr<THVXReceiverEvent> Event, const THVXReceiverEvent* Oldest) {
  THVXReceiverEventList& list = *FHVXReceiverEventList;
  if (Oldest) {
    if (Events.OnMaxEventCount) Events.OnMaxEventCount(*this, Oldest->EventId);
    // The handler may have changed the list; the oldest goes by its address.
    for (int i = 0; i < list.Count(); ++i)
      if (list.Item(i) == Oldest) {
        list.Delete(i);
        break;
      }
  }
  THVXReceiverEvent* added = Event.get();
  list.Add(std::move(Event));
  if (Events.OnNewEvent) Events.OnNewEvent(*this, added);
}

void TDMHalvionReceiver::StoreEvent(std::unique_ptr<THVXReceiverEvent> Event) {
  THVXReceiverEventList& list = *FHVXReceiverEventList;
  TDatabaseWriter* writer = EventWriter();
  if (!writer) {
    // The driver has handed the event over: it is shown and announced even unstored, and
    // the list stays at its maximum (unstored events would otherwise pile up without bound).
    LogEventError("driver event " + std::to_string(Event->EventId) + " is not stored: the database is not open");
    THVXReceiverEvent* oldest = list.Count() > 0 && list.Count() >= FHVXReceiverSettings->BufferEventsMaxCount
                                    ? list.Item(0)
                                    : nullptr;
    Event->EventId = 0;
    ListEvent(std::move(Event), oldest);
    return;
  }
  if (!FStoring) FStoring = std::make_shared<TStoringEvents>();
  TStoringEvents& storing = *FStoring;
  auto pending = std::make_shared<TPendingEvent>();
  pending->Guid = Event->EventGUID;
  pending->RawData = std::string(Event->EventRawData().View());
  const int32_t driverEventID = Event->EventId;
  pending->Event = std::move(Event);
  // The list's length once everything queued is listed; the events before `index` in the
  // list followed by the queue are the rows earlier inserts take out.
  const int listed = list.Count();
  const int after = listed + static_cast<int>(storing.Queue.size()) - storing.Trims;
  if (after > 0 && after >= FHVXReceiverSettings->BufferEventsMaxCount) {
    const int index = storing.Trims;
    pending->Trims = true;
    if (index < listed) {
      pending->OldestEventId = list.Item(index)->EventId;
      pending->OldestGuid = list.Item(index)->EventGUID;
    } else {
      pending->OldestPending = storing.Queue[static_cast<size_t>(index - listed)];
      pending->OldestGuid = pending->OldestPending->Guid;
    }
  }
  const auto oldestRow = [](const TPendingEvent& p) {
    return p.OldestPending ? static_cast<int32_t>(p.OldestPending->RowId) : p.OldestEventId;
  };
  TDatabaseWrite write;
  write.Write = [pending, oldestRow](TSQLiteConnection& Db) {
    pending->RowId = 0;
    pending->RowId = TEventTable(Db).InsertEventRows(*pending->Event, oldestRow(*pending));
  };
  // The failed insert took the oldest row's delete back with it; it goes on its own.
  write.AfterFailure = [pending, oldestRow](TSQLiteConnection& Db) {
    pending->RowId = 0;
    if (const int32_t oldest = oldestRow(*pending); oldest != 0) TEventTable(Db).DeleteEventRow(oldest);
  };
  std::weak_ptr<const bool> alive = FAlive;
  write.Done = [this, alive, pending, driverEventID](bool Committed, const std::string& Error) {
    if (alive.expired()) return;
    std::lock_guard lock(ReceiverListsLock);
    if (!FStoring) return;
    TStoringEvents& storing = *FStoring;
    if (!storing.Queue.empty() && storing.Queue.front() == pending)
      storing.Queue.pop_front();
    else
      std::erase(storing.Queue, pending);
    if (auto found = storing.ByGuid.find(pending->Guid); found != storing.ByGuid.end() && found->second == pending)
      storing.ByGuid.erase(found);
    if (pending->Trims) --storing.Trims;
    if (!FHVXReceiverEventList) return;  // the lists are gone: the row is all that is left
    std::unique_ptr<THVXReceiverEvent> event = std::move(pending->Event);
    if (Committed) {
      event->EventId = static_cast<int32_t>(pending->RowId);
    } else {
      LogEventError("driver event " + std::to_string(driverEventID) + " is not stored: " + Error);
      event->EventId = 0;
    }
    if (pending->HasStatus) {
      event->EventStatus = pending->Status;
      event->EventReportDateTime = pending->Reported;
    }
    for (const auto& change : pending->Changes) change(*event);
    THVXReceiverEventList& list = *FHVXReceiverEventList;
    const int oldest = pending->Trims ? ListedIndexOf(list, pending->OldestGuid) : -1;
    THVXReceiverEvent* added = event.get();
    ListEvent(std::move(event), oldest >= 0 ? list.Item(oldest) : nullptr);
    pending->OldestPending.reset();
    if (pending->StatusChanged && Events.OnEventStatusChanged) Events.OnEventStatusChanged(*this, added);
  };
  storing.Queue.push_back(pending);
  storing.ByGuid[pending->Guid] = pending;
  if (pending->Trims) ++storing.Trims;
  if (!writer->Add(std::move(write))) {
    // The stop has begun: nothing takes writes any more.
    storing.Queue.pop_back();
    storing.ByGuid.erase(pending->Guid);
    if (pending->Trims) --storing.Trims;
    LogEventError("driver event " + std::to_string(driverEventID) + " is not stored: the database writer has stopped");
    pending->Event->EventId = 0;
    ListEvent(std::move(pending->Event), nullptr);
  }
}

void TDMHalvionReceiver::HandleEventStatusChange(int32_t DriverEventID) {
  std::lock_guard lock(ReceiverListsLock);
  TGUID guid{};
  const platform::Guid fresh = platform::CreateGuid();
  std::memcpy(&guid, &fresh, sizeof guid);
  uint8_t status = 0;
  double reported = 0;
  if (FDriver.UpdateEventStatusEx(DriverEventID, &guid, &status, &reported) < 0) return;
  const platform::Guid eventGuid = ToGuid(guid);
  TDatabaseWrite write;
  write.Done = [](bool Committed, const std::string& Error) {
    if (!Committed) LogEventError("a status change is not stored: " + Error);
  };
  if (THVXReceiverEvent* event = FHVXReceiverEventList->GetItemByGUID(eventGuid)) {
    event->EventStatus = static_cast<TEventStatus>(status);
    event->EventReportDateTime = reported;
    if (Events.OnEventStatusChanged) Events.OnEventStatusChanged(*this, event);
    if (event->EventId == 0) return;
    TDatabaseWriter* writer = EventWriter();
    if (!writer) return;
    write.Write = [id = event->EventId, status, reported,
                   raw = std::string(event->EventRawData().View())](TSQLiteConnection& Db) {
      TEventTable(Db).UpdateEventStatusRow(id, status, reported, raw);
    };
    writer->Add(std::move(write));
    return;
  }
  // The event's own row is still queued: the status follows it into the list and the row.
  if (!FStoring) return;
  const auto found = FStoring->ByGuid.find(eventGuid);
  if (found == FStoring->ByGuid.end() || !FEventWriter) return;
  const std::shared_ptr<TPendingEvent> pending = found->second;
  pending->StatusChanged = pending->HasStatus = true;
  pending->Status = static_cast<TEventStatus>(status);
  pending->Reported = reported;
  write.Write = [pending, status, reported, raw = pending->RawData](TSQLiteConnection& Db) {
    if (pending->RowId > 0)
      TEventTable(Db).UpdateEventStatusRow(static_cast<int32_t>(pending->RowId), status, reported, raw);
  };
  FEventWriter->Add(std::move(write));
}

}  // namespace receiver
