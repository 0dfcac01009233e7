// TEventTable: the received events in table events. A row is found by its event_id, which is
// the row's own ItemId, handed out inside the insert's transaction.
#pragma once

#include <cstdint>
#include <string>

#include "receiver/database/sqlite_connection.h"
#include "receiver/records/receiver_event_objects.h"

namespace receiver {

class TEventTable {
 public:
  explicit TEventTable(TSQLiteConnection& Db) : FDb(Db) {}
  TSQLiteConnection& Connection() const { return FDb; }

  // In one transaction: the row of Oldest (when given) goes, then the event's row is
  // inserted (an emptied table counts from 1 again) and takes its ItemId as event_id. The
  // event takes that id after the commit. A failure rolls everything back (the oldest row
  // stays, the event keeps its id) and passes on.
  void InsertEvent(THVXReceiverEvent& Event, const THVXReceiverEvent* Oldest);
  // event_status, event_reported_datetime and event_raw_data of the event's row; false when
  // it has no row.
  bool UpdateEventStatus(const THVXReceiverEvent& Event);
  // Deletes the row with that event id; false when there was none.
  bool DeleteEvent(int32_t EventId);

  // The same writes inside a transaction the caller holds (the group commits of the
  // database writer), through statements kept prepared on the connection. InsertEventRows
  // deletes the row of OldestEventId (none for 0), inserts the event's row and answers its
  // ItemId, which is also its event_id; the event itself is not changed.
  int64_t InsertEventRows(const THVXReceiverEvent& Event, int32_t OldestEventId);
  bool UpdateEventStatusRow(int32_t EventId, uint8_t Status, double ReportedDateTime, const std::string& RawData);
  bool DeleteEventRow(int32_t EventId);

 private:
  TSQLiteConnection& FDb;
};

}  // namespace receiver
