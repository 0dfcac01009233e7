#include "receiver/database/event_rows.h"

#include "receiver/database/database_rows.h"
#include "receiver/database/database_schema.h"

namespace receiver {

namespace {

// "An emptied table counts from 1 again": the counter goes when the table holds no row.
void ResetEventCounterWhenEmpty(TSQLiteConnection& db) {
  TSQLiteStatement& any = db.PrepareCached("SELECT 1 FROM events LIMIT 1");
  const bool rows = any.Step();
  any.Reset();  // a statement left on its row would hold the connection's read snapshot
  if (rows) return;
  ResetAutoIncrementWhenEmpty(db, ReceiverTable("events"));
}

}  // namespace

bool TEventTable::DeleteEventRow(int32_t EventId) {
  TSQLiteStatement& s = FDb.PrepareCached("DELETE FROM events WHERE event_id = ?1");
  s.Bind(1, static_cast<int64_t>(EventId));
  s.Run();
  return FDb.Changes() > 0;
}

int64_t TEventTable::InsertEventRows(const THVXReceiverEvent& Event, int32_t OldestEventId) {
  // Checked before the oldest row goes, so a counter is never reset under a listed event.
  ResetEventCounterWhenEmpty(FDb);
  // The row's ItemId is the one AUTOINCREMENT would give (above every id the table ever
  // had), known before the insert: event_id goes in with it, not by an update of the
  // indexed column afterwards. Counted before the oldest row goes, as the counter is.
  TSQLiteStatement& counters =
      FDb.PrepareCached("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'");
  const bool counted = counters.Step();
  counters.Reset();
  if (!counted) {
    // A file whose tables have no counter at all: the row takes its id, then event_id follows.
    if (OldestEventId != 0) DeleteEventRow(OldestEventId);
    const int64_t itemId = InsertEventRow(FDb, Event, 0);
    TSQLiteStatement& s = FDb.PrepareCached("UPDATE events SET event_id = ?1 WHERE ItemId = ?1");
    s.Bind(1, itemId);
    s.Run();
    return itemId;
  }
  TSQLiteStatement& next = FDb.PrepareCached(
      "SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'events'), 0), "
      "coalesce((SELECT max(ItemId) FROM events), 0)) + 1");
  next.Step();
  const int64_t itemId = next.Int(0);
  next.Reset();
  if (OldestEventId != 0) DeleteEventRow(OldestEventId);
  InsertEventRow(FDb, Event, itemId, itemId);
  return itemId;
}

bool TEventTable::UpdateEventStatusRow(int32_t EventId, uint8_t Status, double ReportedDateTime,
                                       const std::string& RawData) {
  TSQLiteStatement& s = FDb.PrepareCached(
      "UPDATE events SET event_status = ?1, event_reported_datetime = ?2, event_raw_data = ?3 WHERE event_id = ?4");
  s.Bind(1, static_cast<int64_t>(Status)).Bind(2, ReportedDateTime);
  std::string raw = RawData.substr(0, 32);
  raw.resize(32, '\0');
  s.BindBlob(3, raw);
  s.Bind(4, static_cast<int64_t>(EventId));
  s.Run();
  return FDb.Changes() > 0;
}

void TEventTable::InsertEvent(THVXReceiverEvent& Event, const THVXReceiverEvent* Oldest) {
  TSQLiteTransaction transaction(FDb);
  const int64_t itemId = InsertEventRows(Event, Oldest ? Oldest->EventId : 0);
  transaction.Commit();
  Event.EventId = static_cast<int32_t>(itemId);
}

bool TEventTable::UpdateEventStatus(const THVXReceiverEvent& Event) {
  TSQLiteTransaction transaction(FDb);
  const bool found = UpdateEventStatusRow(Event.EventId, static_cast<uint8_t>(Event.EventStatus),
                                          Event.EventReportDateTime, std::string(Event.EventRawData().View()));
  transaction.Commit();
  return found;
}

bool TEventTable::DeleteEvent(int32_t EventId) {
  TSQLiteTransaction transaction(FDb);
  const bool found = DeleteEventRow(EventId);
  transaction.Commit();
  return found;
}

}  // namespace receiver
