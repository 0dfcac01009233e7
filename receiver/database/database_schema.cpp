/*
 * Keeps the receiver's tables as constant data and turns that data into SQL that creates them,
 * adds columns they lack, or checks that a file has them. An open can ask SchemaIsCurrent first
 * and run CreateOrUpgradeTables inside a transaction when the answer is false. Fixed tables come
 * from one array; the event table of a panel is made from a separate definition under a name built
 * from the panel's GUID. The functions share no state except the database itself, and columns are
 * matched by name alone, so a changed definition does not reach a column that already exists.
 */
#include "receiver/database/database_schema.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "receiver/database/database_rows.h"
#include "receiver/records/receiver_profiles.h"

namespace receiver {

namespace {

// AUTOINCREMENT keeps SQLite from giving a deleted row's id to a new row. The counter lives in
// sqlite_sequence, which ResetAutoIncrementWhenEmpty clears.
constexpr const char* kAutoIncrement = "INTEGER PRIMARY KEY AUTOINCREMENT";

// A column that upgrades add must suit ALTER TABLE ADD COLUMN: SQLite refuses NOT NULL there
// without a non-null default, so operator_id and user_group carry DEFAULT 0.
constexpr TColumnDef kUsers[] = {
    {"user_id", kAutoIncrement, false},
    {"operator_id", "INTEGER NOT NULL DEFAULT 0", true},
    {"user_name", "TEXT NOT NULL", false},
    {"user_password", "TEXT NOT NULL", false},
    {"user_lastaccountItemID", "INTEGER", false},
    {"user_lastaccountaccess", "REAL", false},
    {"user_secretquestionID", "INTEGER DEFAULT -1", true},
    {"user_secretanswer", "TEXT", true},
    {"user_group", "INTEGER NOT NULL DEFAULT 0", true},
    {"user_fullname", "TEXT", true},
    {"user_emailaddress", "TEXT", true},
    {"user_enabled", "INTEGER DEFAULT 1", true},
    {"user_defaultpassword", "INTEGER DEFAULT 1", true},
    {"user_lockstatus", "INTEGER DEFAULT 0", true},
    {"user_locktimeout", "REAL", true},
    {"user_lockkey", "TEXT", true},
};

// The length checks count bytes for a BLOB: an account_no of 3 bytes is refused. NULL passes a
// CHECK, so account_module may be NULL or 16 bytes, while account_no also needs its NOT NULL. For
// the same reason account_panelserialno can be added to a table with rows, which then hold NULL.
constexpr TColumnDef kAccounts[] = {
    {"ItemId", kAutoIncrement, false},
    {"account_ID", "INTEGER NOT NULL", false},
    {"account_no", "BLOB NOT NULL CHECK(length(account_no) = 4)", false},
    {"account_macaddress", "BLOB NOT NULL CHECK(length(account_macaddress) = 6)", false},
    {"account_module", "BLOB CHECK(length(account_module) = 16)", false},
    {"account_panel", "BLOB CHECK(length(account_panel) = 16)", false},
    {"account_lastpollingtime", "REAL", false},
    {"account_lastpollingIPaddress", "BLOB CHECK(length(account_lastpollingIPaddress) = 6)", false},
    {"account_profile", "INTEGER NOT NULL", false},
    {"account_regtype", "INTEGER", false},
    {"account_status", "INTEGER", false},
    {"account_key", "BLOB NOT NULL CHECK(length(account_key) = 32)", false},
    {"account_registrationdate", "REAL", false},
    {"account_deletiondate", "REAL", true},
    {"account_lastPhoneNo", "TEXT", true},
    {"account_panelversion", "TEXT", true},
    {"account_moduleversion", "TEXT", true},
    {"account_panelGUID", "TEXT", true},
    {"account_panelcontrol", "INTEGER DEFAULT 0", true},
    {"account_panelaccesscontrol", "INTEGER DEFAULT 0", true},
    {"account_panelsecuritylevel", "INTEGER DEFAULT 0", true},
    {"account_panelusercode", "TEXT", true},
    {"account_panelipport", "INTEGER DEFAULT 10000", true},
    {"account_panelippassword", "TEXT", true},
    {"account_panelusecallback", "INTEGER DEFAULT 0", true},
    {"account_panellanguageid", "INTEGER DEFAULT 0", true},
    {"account_label", "TEXT", true},
    {"account_panelserialno", "BLOB CHECK(length(account_panelserialno) = 8)", true},
    {"account_moduleserialno", "BLOB CHECK(length(account_moduleserialno) = 8)", true},
    {"account_moduleproperty", "INTEGER DEFAULT 0", true},
    {"account_lastsequenceno", "INTEGER DEFAULT 65535", true},
    {"account_lasteventno", "INTEGER DEFAULT 0", true},
    {"account_protocolid", "INTEGER DEFAULT 0", true},
    {"account_logtofile", "INTEGER DEFAULT 0", true},
};

constexpr TColumnDef kEvents[] = {
    {"ItemId", kAutoIncrement, false},
    {"event_id", "INTEGER NOT NULL", false},
    {"event_account_id", "INTEGER NOT NULL", false},
    {"event_format_id", "INTEGER NOT NULL", false},
    {"event_datetime", "REAL NOT NULL", false},
    {"event_raw_data", "BLOB NOT NULL CHECK(length(event_raw_data) = 32)", false},
    {"event_status", "INTEGER NOT NULL", false},
    {"event_receivedfrom", "TEXT", true},
    {"event_kissoff_datetime", "REAL", false},
    {"event_eventtype", "INTEGER DEFAULT 0", true},
    {"event_trouble_id", "INTEGER DEFAULT 0", true},
    {"event_operator_name", "TEXT", true},
    // Added to older tables without a default: each row then gets a GUID of its own.
    {"event_GUID", "TEXT CHECK(length(event_GUID) = 38)", true},
    {"event_eventsequence", "INTEGER DEFAULT 0", true},
    {"event_thvxoq50p", "BLOB", true},
    {"event_isoq50pevent", "INTEGER DEFAULT 0", true},
    {"event_eventaccountno", "TEXT", true},
    {"event_reported_datetime", "REAL", true},
};

// Apart from ProfileName, no column here can be added to an existing table: they are NOT NULL
// without a default, or the primary key.
constexpr TColumnDef kProfiles[] = {
    {"ItemId", kAutoIncrement, false},
    {"ProfileId", "INTEGER NOT NULL", false},
    {"ProfileName", "TEXT", false},
    {"PollingInterval", "INTEGER NOT NULL", false},
    {"PollingIntervalTimeUnit", "INTEGER NOT NULL", false},
    {"PollingRetryTimeOut", "INTEGER NOT NULL", false},
    {"PollingRetries", "INTEGER NOT NULL", false},
    {"PollingRetryTimeoutUnit", "INTEGER NOT NULL", false},
    {"SupervisionTime", "INTEGER NOT NULL", false},
    {"SupervisionTimeUnit", "INTEGER NOT NULL", false},
    {"EventRetryTimeout", "INTEGER NOT NULL", false},
    {"EventRetries", "INTEGER NOT NULL", false},
    {"EventRetryTimeUnit", "INTEGER NOT NULL", false},
};

constexpr TColumnDef kPanelRecord[] = {
    {"ItemNo", kAutoIncrement, false},
    {"FK_PanelItemNo", "INTEGER", false},
    {"RecordType", "INTEGER", false},
    {"RecordNo", "INTEGER", false},
    {"StreamType", "INTEGER", false},
    {"Data", "BLOB", false},
    {"PanelRecordGUID", "TEXT CHECK(length(PanelRecordGUID) = 38)", false},
};

// A template: the table name gets a panel's GUID appended before it is used in SQL.
constexpr TColumnDef kPanelEvents[] = {
    {"EventID", kAutoIncrement, false},
    {"FK_PanelItemNo", "INTEGER", false},
    {"AccountNo", "INTEGER", false},
    {"EventPanelTime", "REAL", false},
    {"EventPCTime", "REAL", false},
    {"EventGroup", "INTEGER", false},
    {"EventFeature", "INTEGER", false},
    {"EventType", "INTEGER", false},
    {"EventType1", "INTEGER", false},
    {"EventType2", "INTEGER", false},
    {"EventType3", "INTEGER", false},
    {"EventType4", "INTEGER", false},
    {"EventNameID", "INTEGER", false},
    {"EventName", "TEXT", false},
    {"EventData1", "BLOB", false},
    {"EventData2", "BLOB", false},
    {"EventData3", "BLOB", false},
    {"EventData4", "BLOB", false},
    {"EventData5", "BLOB", false},
    {"EventData6", "BLOB", false},
    {"EventStatus", "INTEGER", false},
    {"EventSource", "INTEGER", false},
    {"EventBuffered", "INTEGER", false},
    {"EventExtra", "BLOB CHECK(length(EventExtra) = 16)", false},
    {"EventGUID", "TEXT", false},
    {"EventTime", "REAL", false},
    {"EventTypeNumber1", "INTEGER", false},
    {"EventTypeNumber2", "INTEGER", false},
    {"EventTypeNumber3", "INTEGER", false},
    {"EventBank", "INTEGER", false},
    {"EventReportTime", "INTEGER", false},
    {"EventReportedTo", "BLOB CHECK(length(EventReportedTo) = 7)", false},
    {"EventSpecialOptions", "INTEGER", false},
    {"EventLabel", "BLOB", false},
    {"EventLocation", "BLOB", false},
    {"EventSerialNo", "BLOB", false},
    {"EventRawData", "BLOB", false},
    {"EventsGUID", "TEXT CHECK(length(EventsGUID) = 38)", false},
    {"EventTimeOffset", "INTEGER", false},
    {"EventDateTimeDisplayed", "REAL", false},
};

// CreateOrUpgradeTables works through this order. The array size is written out, so a new table
// needs the 5 raised as well.
constexpr std::array<TTableDef, 5> kTables = {{
    {"users", kUsers},
    {"accounts", kAccounts},
    {"events", kEvents},
    {"profiles", kProfiles},
    {"PanelRecord", kPanelRecord},
}};

constexpr TTableDef kPanelEventTable = {"PanelEvents", kPanelEvents};

// The look-ups of the receiver: (index name, table, columns, unique).
struct TIndexDef {
  const char* Name;
  const char* Table;
  const char* Columns;
  bool Unique;
};
// The unique indexes also enforce a rule: making one fails if an older table holds duplicates,
// such as two rows with the same account_ID. SQLite counts NULLs as different, so PanelRecord rows
// with a NULL in one of the three columns do not collide. operator_id is not unique, as rows from
// before that column share its default 0.
constexpr TIndexDef kIndexes[] = {
    {"idx_events_event_id", "events", "event_id", false},
    {"idx_accounts_account_ID", "accounts", "account_ID", true},
    {"idx_users_operator_id", "users", "operator_id", false},
    {"idx_users_user_name", "users", "user_name", false},
    {"idx_profiles_ProfileId", "profiles", "ProfileId", false},
    {"idx_PanelRecord_record", "PanelRecord", "FK_PanelItemNo, RecordType, RecordNo", true},
};

// The panel-event look-ups; SQLite walks one index either way, so each field needs one.
constexpr const char* kPanelEventIndexed[] = {"EventType",  "EventType1", "EventType2",
                                              "EventType3", "EventType4", "EventPanelTime"};

// Takes the name already quoted, since a panel's table name has braces and hyphens. Column names
// are quoted here; definitions go in as raw SQL, so they must come from the constant tables.
std::string CreateTableText(const std::string& quotedName, const TTableDef& table) {
  std::string sql = "CREATE TABLE " + quotedName + " (";
  bool first = true;
  for (const TColumnDef& column : table.Columns) {
    if (!first) sql += ", ";
    first = false;
    sql += QuoteIdentifier(column.Name) + " " + column.Definition;
  }
  return sql + ")";
}

// Adds the table's columns that `name` lacks; the names of those added.
std::vector<std::string> AddMissingColumns(TSQLiteConnection& db, const std::string& name, const TTableDef& table) {
  // Goes by the columns the table really has, not by the Added flag. A second run finds nothing to
  // add and returns an empty list.
  std::vector<std::string> added;
  for (const TColumnDef& column : table.Columns) {
    // HasColumn takes the plain name; the SQL text below needs the quoted one.
    if (db.HasColumn(name, column.Name)) continue;
    db.Execute("ALTER TABLE " + QuoteIdentifier(name) + " ADD COLUMN " + QuoteIdentifier(column.Name) + " " +
               column.Definition);
    added.emplace_back(column.Name);
  }
  return added;
}

// Runs just after the profiles table is created, so built-in profiles that were later edited or
// deleted are not put back by an upgrade. The last id is included in the loop.
void InsertBuiltInProfiles(TSQLiteConnection& db) {
  for (uint8_t id = 0; id <= kLastBuiltInProfile; ++id) {
    THVXReceiverProfile profile;
    profile.SetProfileID(id);
    profile.ResetToDefault();
    InsertProfileRow(db, profile);
  }
}

// ADD COLUMN can give existing rows only one shared default, so the GUIDs are written row by row.
// The text with braces is 32 digits, 4 hyphens and 2 braces, the 38 characters that the column's
// CHECK asks for.
void GiveEveryEventAGUID(TSQLiteConnection& db) {
  TSQLiteStatement rows = db.Prepare("SELECT ItemId FROM events WHERE event_GUID IS NULL");
  // The ids are read to the end before the first update, so the query does not walk rows while
  // they change. This holds 8 bytes per event in memory: about 8 MB for a million events.
  std::vector<int64_t> items;
  while (rows.Step()) items.push_back(rows.Int(0));
  TSQLiteStatement update = db.Prepare("UPDATE events SET event_GUID = ?1 WHERE ItemId = ?2");
  for (int64_t item : items) {
    // The prepared statement has to be reset before it can take new values and run again.
    update.Reset();
    update.BindText(1, platform::GuidToString(platform::CreateGuid())).Bind(2, item);
    update.Run();
  }
}

}  // namespace

// Compares case-sensitively, unlike SQLite's own table names: "panelrecord" throws. The reference
// is to constant data and stays valid.
const TTableDef& ReceiverTable(std::string_view Name) {
  for (const TTableDef& table : ReceiverTables())
    if (std::string_view(table.Name) == Name) return table;
  throw std::logic_error("no receiver table " + std::string(Name));
}

std::span<const TTableDef> ReceiverTables() { return kTables; }
const TTableDef& PanelEventTableDef() { return kPanelEventTable; }

int StoredSchemaVersion(TSQLiteConnection& Db) {
  if (!Db.TableExists("schema_version")) return 0;
  // max() over an empty table still gives one row, holding NULL; the test below turns no value and
  // empty text alike into version 0.
  const auto version = Db.QueryText("SELECT max(version) FROM schema_version");
  return version && !version->empty() ? std::stoi(*version) : 0;
}

// False for a higher stored version as well as a lower one, so a caller must use
// StoredSchemaVersion to tell them apart. Column types, constraints and indexes are not compared.
bool SchemaIsCurrent(TSQLiteConnection& Db) {
  if (StoredSchemaVersion(Db) != kDatabaseSchemaVersion) return false;
  for (const TTableDef& table : kTables) {
    if (!Db.TableExists(table.Name)) return false;
    for (const TColumnDef& column : table.Columns)
      if (!Db.HasColumn(table.Name, column.Name)) return false;
  }
  return true;
}

// Must not be called on a file of a higher version, because the version row is overwritten without
// being looked at. A failed step leaves the earlier ones done unless the caller's transaction is
// rolled back.
void CreateOrUpgradeTables(TSQLiteConnection& Db) {
  for (const TTableDef& table : kTables) {
    const std::string name = table.Name;
    if (!Db.TableExists(name)) {
      Db.Execute(CreateTableText(QuoteIdentifier(name), table));
      if (name == "profiles") InsertBuiltInProfiles(Db);
      // A table just created has its full set of columns, and a new events table has no rows that
      // need a GUID.
      continue;
    }
    // This index name is not in kIndexes, so it is not made again below.
    if (name == "events") Db.Execute("DROP INDEX IF EXISTS idx_account_id");
    const std::vector<std::string> added = AddMissingColumns(Db, name, table);
    if (name == "events")
      for (const std::string& column : added)
        if (column == "event_GUID") GiveEveryEventAGUID(Db);
  }
  // Indexes come after the columns: idx_users_operator_id covers a column that the oldest users
  // tables get only in the loop above. The column list is not quoted, since quoting
  // "FK_PanelItemNo, RecordType, RecordNo" would make it one name.
  for (const TIndexDef& index : kIndexes)
    Db.Execute(std::string(index.Unique ? "CREATE UNIQUE INDEX" : "CREATE INDEX") + " IF NOT EXISTS " +
               QuoteIdentifier(index.Name) + " ON " + QuoteIdentifier(index.Table) + " (" + index.Columns + ")");
  Db.Execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  // Clearing the table first leaves exactly one version row, however often the upgrade runs.
  Db.Execute("DELETE FROM schema_version");
  TSQLiteStatement version = Db.Prepare("INSERT INTO schema_version (version) VALUES (?1)");
  version.Bind(1, static_cast<int64_t>(kDatabaseSchemaVersion)).Run();
}

std::string PanelEventTableName(const platform::Guid& PanelGUID) {
  return std::string(kPanelEventTable.Name) + "_" + platform::GuidToString(PanelGUID);
}

// May be called again for an existing table: it then makes just the missing indexes. It adds no
// columns; UpgradePanelEventTable does that.
void CreatePanelEventTable(TSQLiteConnection& Db, const platform::Guid& PanelGUID) {
  const std::string name = PanelEventTableName(PanelGUID);
  if (!Db.TableExists(name)) Db.Execute(CreateTableText(QuoteIdentifier(name), kPanelEventTable));
  // Index names are shared by the whole database, so the panel's table name is part of each. With
  // the field alone, IF NOT EXISTS would find the first panel's index and leave the second panel
  // without one.
  for (const char* field : kPanelEventIndexed)
    Db.Execute("CREATE INDEX IF NOT EXISTS " + QuoteIdentifier("IX_" + name + "_" + field) + " ON " +
               QuoteIdentifier(name) + " (" + QuoteIdentifier(field) + ")");
}

void UpgradePanelEventTable(TSQLiteConnection& Db, const platform::Guid& PanelGUID) {
  const std::string name = PanelEventTableName(PanelGUID);
  if (!Db.TableExists(name)) return;
  // The list of added columns is not needed: they keep their default or NULL, and no index is made
  // here.
  AddMissingColumns(Db, name, kPanelEventTable);
}

// If row 57 was the last one deleted, the next insert would get 58; with the counter row gone it
// gets 1. A table that still has rows is left alone.
void ResetAutoIncrementWhenEmpty(TSQLiteConnection& Db, const TTableDef& Table) {
  const std::string quoted = QuoteIdentifier(Table.Name);
  if (Db.QueryText("SELECT 1 FROM " + quoted + " LIMIT 1")) return;
  // SQLite makes sqlite_sequence with the first AUTOINCREMENT table; before that, preparing the
  // DELETE would fail.
  if (!Db.TableExists("sqlite_sequence")) return;
  TSQLiteStatement statement = Db.Prepare("DELETE FROM sqlite_sequence WHERE name = ?1");
  // The name is bound unquoted, because here it is a stored value and not an identifier.
  statement.BindText(1, Table.Name).Run();
}

}  // namespace receiver
