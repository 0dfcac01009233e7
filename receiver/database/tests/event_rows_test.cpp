// Table events through TEventTable on a real file: the event id is the row's ItemId, the
// oldest row and the new one go in one transaction, the counter of an emptied table, and the
// status write of a row found by its event id.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/guid.h"
#include "receiver/database/event_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/database/tests/database_test_folder.h"

namespace event_rows_test {

using namespace receiver;
namespace fs = std::filesystem;

// Stores events through the table object and looks at the rows with SQL to check numbering,
// replacement, deletion and status writes. InsertEvent takes the new event and, optionally, the
// oldest one to delete with it; nullptr means that nothing is removed. A successful insert writes
// the row's number back into the event, and deletes and status updates then find the row by that
// id. Count gives -1 when the query yields no text.
int64_t Count(TSQLiteConnection& db, const std::string& sql) {
  const auto text = db.QueryText(sql);
  return text && !text->empty() ? std::stoll(*text) : -1;
}

// The mark makes events tell apart: mark 2 gives account id 42, time 46002.5 and an address ending
// in 02. Keep it to one digit, or the address text grows too long.
std::unique_ptr<THVXReceiverEvent> Event(uint8_t mark) {
  auto event = std::make_unique<THVXReceiverEvent>();
  event->EventAccountId = 40 + mark;
  event->EventType = etAccountEvent;
  event->EventDateTime = 46000.5 + mark;
  event->ReceivedFrom = "00:1B:2C:3D:4E:0" + std::to_string(mark);
  event->OperatorName = "Zo\xC3\xAB";  // UTF-8
  // Thirty zero bytes lie between the mark and a final 0xFF, which is not valid UTF-8. A value cut
  // at the first zero or stored as text would not compare equal later.
  std::string raw(32, '\0');
  raw[0] = static_cast<char>(mark);
  raw[31] = '\xFF';
  foundation::TMemoryStream rawStream(raw);
  event->SetEventRawData(&rawStream);
  return event;
}

class EventRows : public database_test::TOpenDatabaseTest {
 protected:
  EventRows() : TOpenDatabaseTest("event_rows") {}

  TEventTable table_{db_.Connection()};
};

TEST_F(EventRows, TheEventIdIsTheRowsItemIdAndTheFieldsAreStoredAsGiven) {
  auto a = Event(1), b = Event(2);
  table_.InsertEvent(*a, nullptr);
  table_.InsertEvent(*b, nullptr);
  EXPECT_EQ(a->EventId, 1);
  EXPECT_EQ(b->EventId, 2);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM events WHERE event_id = ItemId"), 2);
  TSQLiteStatement s = c().Prepare(
      "SELECT event_account_id, event_raw_data, event_receivedfrom, event_operator_name, event_GUID "
      "FROM events WHERE event_id = 2");
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.Int(0), 42);
  EXPECT_TRUE(s.IsBlob(1));
  EXPECT_EQ(std::string(s.Blob(1)), std::string(b->EventRawData().View()));
  EXPECT_EQ(s.Text(2), "00:1B:2C:3D:4E:02");
  EXPECT_EQ(s.Text(3), "Zo\xC3\xAB");
  // The builder sets no GUID, so the column is compared with the one the event object holds after
  // the insert.
  EXPECT_EQ(s.Text(4), platform::GuidToString(b->EventGUID));
}

TEST_F(EventRows, AFailedInsertKeepsTheOldestRowAndTheEventsId) {
  auto oldest = Event(1), next = Event(2), failing = Event(3);
  table_.InsertEvent(*oldest, nullptr);
  table_.InsertEvent(*next, nullptr);

  // The disk is full, say: the insert fails after the oldest row was deleted.
  c().Execute("CREATE TRIGGER refuse BEFORE INSERT ON events BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The trigger aborts just the insert statement. Event 1 is still in the table because the delete
  // made before it is rolled back along with it.
  EXPECT_THROW(table_.InsertEvent(*failing, oldest.get()), ESQLiteError);
  // The id stays 0, so the event does not pass for a stored one and the same object can be
  // inserted again below.
  EXPECT_EQ(failing->EventId, 0);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM events"), 2);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM events WHERE event_id = 1"), 1);

  c().Execute("DROP TRIGGER refuse");
  table_.InsertEvent(*failing, oldest.get());
  EXPECT_EQ(failing->EventId, 3);
  // The ids 2 and 3 joined in row order read as the number 23, so one query checks which rows
  // remain and their order.
  EXPECT_EQ(Count(c(), "SELECT group_concat(event_id, '') FROM (SELECT event_id FROM events ORDER BY ItemId)"), 23);
}

TEST_F(EventRows, AnEmptiedTableCountsFromOneAgain) {
  auto a = Event(1), b = Event(2), c2 = Event(3);
  table_.InsertEvent(*a, nullptr);
  table_.InsertEvent(*b, nullptr);
  EXPECT_TRUE(table_.DeleteEvent(a->EventId));
  EXPECT_TRUE(table_.DeleteEvent(b->EventId));
  // The row is already gone, and a delete that finds nothing returns false instead of raising.
  EXPECT_FALSE(table_.DeleteEvent(b->EventId));
  table_.InsertEvent(*c2, nullptr);
  // Ids 1 and 2 were used before, yet the next one is 1 and not 3, because no row was left at the
  // insert. An id is therefore not unique over the life of the table.
  EXPECT_EQ(c2->EventId, 1);
}

TEST_F(EventRows, AStatusChangeIsWrittenToTheRowWithTheEventsId) {
  auto a = Event(1), b = Event(2);
  table_.InsertEvent(*a, nullptr);
  table_.InsertEvent(*b, nullptr);
  b->EventStatus = tesACKed;
  b->EventReportDateTime = 46010.25;
  EXPECT_TRUE(table_.UpdateEventStatus(*b));
  EXPECT_EQ(Count(c(), "SELECT event_status FROM events WHERE event_id = 2"), static_cast<int64_t>(tesACKed));
  // Event 1 must keep its first status, which shows that the update is limited to the row with the
  // event's id.
  EXPECT_EQ(Count(c(), "SELECT event_status FROM events WHERE event_id = 1"), static_cast<int64_t>(tesUnknown));
  EXPECT_EQ(c().QueryText("SELECT event_reported_datetime FROM events WHERE event_id = 2"), "46010.25");
  auto unknown = Event(9);
  unknown->EventId = 77;
  // No row has id 77, so the update finds nothing and says so with false.
  EXPECT_FALSE(table_.UpdateEventStatus(*unknown));
}

}  // namespace event_rows_test
