// The receiver database's tables as data: one row per column (its SQL definition and whether
// later versions added it), from which the schema is created in one go, older tables get
// their missing columns, and panel-event tables are made per panel.
//
// Types: fixed bytes are BLOBs whose length is checked; texts are UTF-8 TEXT, except the
// single-byte texts of panel events, which are BLOBs of their code-page bytes; date-times are
// REAL days (0 or NULL: empty); GUIDs are their 38-character text; Booleans 0 or 1.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <string>

#include "platform/guid.h"
#include "receiver/database/sqlite_connection.h"

namespace receiver {

// The schema this program writes; a file of a higher version is never opened.
inline constexpr int kDatabaseSchemaVersion = 1;

struct TColumnDef {
  const char* Name;
  const char* Definition;  // type and constraints, as CREATE TABLE and ADD COLUMN take them
  bool Added;              // missing from the oldest tables: added by the upgrade
};

struct TTableDef {
  const char* Name;
  std::span<const TColumnDef> Columns;
};

// users, accounts, events, profiles, PanelRecord, in the order they are opened.
std::span<const TTableDef> ReceiverTables();
// The receiver table of that name (throws std::logic_error for another name).
const TTableDef& ReceiverTable(std::string_view Name);
const TTableDef& PanelEventTableDef();  // the columns of every panel's event table

// The version stored in the file; 0 when it has no version table (new or oldest tables).
int StoredSchemaVersion(TSQLiteConnection& Db);
// Whether every table and column of this version is there with the version row.
bool SchemaIsCurrent(TSQLiteConnection& Db);
// Creates the missing tables (profiles with the five built-in rows), adds the missing columns
// with their defaults (a new event_GUID column gets a new GUID in every row), makes the
// indexes and writes the version. The caller holds the transaction.
void CreateOrUpgradeTables(TSQLiteConnection& Db);

// "PanelEvents_{...}": the table of one panel, named only from a parsed GUID.
std::string PanelEventTableName(const platform::Guid& PanelGUID);
// Creates the panel's table with its indexes when missing.
void CreatePanelEventTable(TSQLiteConnection& Db, const platform::Guid& PanelGUID);
// Adds the columns an existing panel table lacks; nothing when the table does not exist.
void UpgradePanelEventTable(TSQLiteConnection& Db, const platform::Guid& PanelGUID);

// An emptied table's auto-increment counter starts at 1 again.
void ResetAutoIncrementWhenEmpty(TSQLiteConnection& Db, const TTableDef& Table);

}  // namespace receiver
