// Received events: the driver's new events stored in table events and listed, their
// reporting-status changes, and the download state of video-verification events.
#include <cstring>
#include <mutex>
#include <span>
#include <string>

#include "common/records/text_routines.h"
#include "driver/exports/host_messages.h"
#include "foundation/ansi_text.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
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
    // The re-insertion and the backups copy the list under the same lock.
    std::lock_guard lock(ReceiverListsLock);
    if (THVXReceiverEvent* event = FHVXReceiverEventList->GetItemByGUID(ToGuid(guid))) {
      switch (Msg.message) {
        case WM_VideoDownloadProgress:
          event->DownloadStatus = dst_downloadinprogress;
          event->DownloadError = 0;
          event->DownloadProgress = param;
          break;
        case WM_VideoDownloadDone:
          event->DownloadStatus = dst_downloadcompleted;
          event->DownloadError = 0;
          event->DownloadProgress = 100;
          break;
        default:
          event->DownloadStatus = dst_downloadcompleted;
          event->DownloadError = param;
          break;
      }
      if (Events.OnEventStatusChanged) Events.OnEventStatusChanged(*this, event);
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

void TDMHalvionReceiver::StoreEvent(std::unique_ptr<THVXReceiverEvent> Event) {
  THVXReceiverEventList& list = *FHVXReceiverEventList;
  THVXReceiverEvent* oldest = list.Count() > 0 && list.Count() >= FHVXReceiverSettings->BufferEventsMaxCount
                                  ? list.Item(0)
                                  : nullptr;
  const int32_t driverEventID = Event->EventId;
  bool stored = false;
  try {
    if (!FReceiverDatabase || !FReceiverDatabase->IsOpen()) throw std::runtime_error("the database is not open");
    TEventTable(FReceiverDatabase->Connection()).InsertEvent(*Event, oldest);
    stored = true;
  } catch (const std::exception& e) {
    // The driver has handed the event over: it is shown and announced even unstored.
    LogEventError("driver event " + std::to_string(driverEventID) + " is not stored: " + e.what());
  }
  // The list stays at its maximum whether or not the row could be written: while the
  // database is out, unstored events would otherwise pile up without bound. The failed
  // insert took the oldest row's delete back with it; it goes on its own where it still can.
  if (oldest && !stored && oldest->EventId != 0) {
    try {
      if (FReceiverDatabase && FReceiverDatabase->IsOpen())
        TEventTable(FReceiverDatabase->Connection()).DeleteEvent(oldest->EventId);
    } catch (const std::exception& e) {
      LogEventError("the row of event " + std::to_string(oldest->EventId) + " stays: " + e.what());
    }
  }
  if (oldest) {
    if (Events.OnMaxEventCount) Events.OnMaxEventCount(*this, oldest->EventId);
    // The handler may have changed the list; the oldest goes by its address.
    for (int i = 0; i < list.Count(); ++i)
      if (list.Item(i) == oldest) {
        list.Delete(i);
        break;
      }
  }
  if (!stored) Event->EventId = 0;
  THVXReceiverEvent* added = Event.get();
  list.Add(std::move(Event));
  if (Events.OnNewEvent) Events.OnNewEvent(*this, added);
}

void TDMHalvionReceiver::HandleEventStatusChange(int32_t DriverEventID) {
  std::lock_guard lock(ReceiverListsLock);
  TGUID guid{};
  const platform::Guid fresh = platform::CreateGuid();
  std::memcpy(&guid, &fresh, sizeof guid);
  uint8_t status = 0;
  double reported = 0;
  if (FDriver.UpdateEventStatusEx(DriverEventID, &guid, &status, &reported) < 0) return;
  THVXReceiverEvent* event = FHVXReceiverEventList->GetItemByGUID(ToGuid(guid));
  if (!event) return;
  event->EventStatus = static_cast<TEventStatus>(status);
  event->EventReportDateTime = reported;
  if (Events.OnEventStatusChanged) Events.OnEventStatusChanged(*this, event);
  if (event->EventId == 0 || !FReceiverDatabase || !FReceiverDatabase->IsOpen()) return;
  TEventTable(FReceiverDatabase->Connection()).UpdateEventStatus(*event);
}

}  // namespace receiver
