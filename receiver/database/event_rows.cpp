#include "receiver/database/event_rows.h"

#include "receiver/database/database_rows.h"
#include "receiver/database/database_schema.h"

namespace receiver {

namespace {

bool DeleteEventRow(TSQLiteConnection& db, int32_t eventId) {
  TSQLiteStatement s = db.Prepare("DELETE FROM events WHERE event_id = ?1");
  s.Bind(1, static_cast<int64_t>(eventId));
  s.Run();
  return db.Changes() > 0;
}

}  // namespace

void TEventTable::InsertEvent(THVXReceiverEvent& Event, const THVXReceiverEvent* Oldest) {
  TSQLiteTransaction transaction(FDb);
  // Checked before the oldest row goes, so a counter is never reset under a listed event.
  ResetAutoIncrementWhenEmpty(FDb, ReceiverTable("events"));
  if (Oldest) DeleteEventRow(FDb, Oldest->EventId);
  const int32_t previousId = Event.EventId;
  Event.EventId = 0;
  int64_t itemId = 0;
  try {
    itemId = InsertEventRow(FDb, Event);
  } catch (...) {
    Event.EventId = previousId;
    throw;
  }
  Event.EventId = previousId;
  TSQLiteStatement s = FDb.Prepare("UPDATE events SET event_id = ?1 WHERE ItemId = ?1");
  s.Bind(1, itemId);
  s.Run();
  transaction.Commit();
  Event.EventId = static_cast<int32_t>(itemId);
}

bool TEventTable::UpdateEventStatus(const THVXReceiverEvent& Event) {
  TSQLiteTransaction transaction(FDb);
  TSQLiteStatement s = FDb.Prepare(
      "UPDATE events SET event_status = ?1, event_reported_datetime = ?2, event_raw_data = ?3 WHERE event_id = ?4");
  s.Bind(1, static_cast<int64_t>(Event.EventStatus)).Bind(2, Event.EventReportDateTime);
  BindFixed(s, 3, Event.EventRawData(), 32, true);
  s.Bind(4, static_cast<int64_t>(Event.EventId));
  s.Run();
  const bool found = FDb.Changes() > 0;
  transaction.Commit();
  return found;
}

bool TEventTable::DeleteEvent(int32_t EventId) {
  TSQLiteTransaction transaction(FDb);
  const bool found = DeleteEventRow(FDb, EventId);
  transaction.Commit();
  return found;
}

}  // namespace receiver
