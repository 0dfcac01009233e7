/*
 * Wraps SQLite's C calls so that result codes become exceptions and handles are released by
 * destructors. A connection hands its raw handle to the statements it prepares. A caller binds
 * values, steps through rows and reads columns while a row is current. Statements with fixed texts
 * can be kept in the connection's cache, which is emptied before the handle closes. A transaction
 * object borrows the connection and must end before it.
 */
#include "receiver/database/sqlite_connection.h"

#include <sqlite3.h>

#include <utility>

namespace receiver {

namespace {

// The mask keeps the primary code from an extended one: 2067 (unique constraint) & 0xFF gives 19
// (constraint).
[[noreturn]] void RaiseSQLite(sqlite3* db, int result) {
  const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(result);
  throw ESQLiteError(result & 0xFF, message != nullptr ? message : "SQLite error");
}

}  // namespace

// ---- statement --------------------------------------------------------------------------

TSQLiteStatement::TSQLiteStatement(sqlite3* Db, std::string_view Sql) : FDb(Db) {
  const int result = sqlite3_prepare_v2(Db, Sql.data(), static_cast<int>(Sql.size()), &FStmt, nullptr);
  if (result != SQLITE_OK) RaiseSQLite(Db, result);
}

// Finalizing null does nothing, so a moved-from statement can be destroyed.
TSQLiteStatement::~TSQLiteStatement() { sqlite3_finalize(FStmt); }

TSQLiteStatement::TSQLiteStatement(TSQLiteStatement&& Other) noexcept
    : FDb(Other.FDb), FStmt(std::exchange(Other.FStmt, nullptr)) {}

void TSQLiteStatement::Check(int Result) const {
  if (Result != SQLITE_OK) RaiseSQLite(FDb, Result);
}

TSQLiteStatement& TSQLiteStatement::Bind(int Index, int64_t Value) {
  Check(sqlite3_bind_int64(FStmt, Index, Value));
  return *this;
}

TSQLiteStatement& TSQLiteStatement::Bind(int Index, double Value) {
  Check(sqlite3_bind_double(FStmt, Index, Value));
  return *this;
}

TSQLiteStatement& TSQLiteStatement::BindText(int Index, std::string_view Value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may go
  // away before Step.
  Check(sqlite3_bind_text64(FStmt, Index, Value.data(), Value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

TSQLiteStatement& TSQLiteStatement::BindBlob(int Index, std::string_view Bytes) {
  // An empty blob is a blob of length 0, not NULL.
  Check(sqlite3_bind_blob64(FStmt, Index, Bytes.empty() ? "" : Bytes.data(), Bytes.size(), SQLITE_TRANSIENT));
  return *this;
}

TSQLiteStatement& TSQLiteStatement::BindNull(int Index) {
  Check(sqlite3_bind_null(FStmt, Index));
  return *this;
}

bool TSQLiteStatement::Step() {
  const int result = sqlite3_step(FStmt);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  RaiseSQLite(FDb, result);
}

void TSQLiteStatement::Run() {
  while (Step()) {
  }
}

void TSQLiteStatement::Reset() {
  // The result repeats the error of the last step, which Step has already raised, so it is not
  // checked. Resetting alone would keep the old bindings for the next run.
  sqlite3_reset(FStmt);
  sqlite3_clear_bindings(FStmt);
}

bool TSQLiteStatement::IsNull(int Column) const { return sqlite3_column_type(FStmt, Column) == SQLITE_NULL; }
bool TSQLiteStatement::IsInteger(int Column) const {
  return sqlite3_column_type(FStmt, Column) == SQLITE_INTEGER;
}
bool TSQLiteStatement::IsBlob(int Column) const { return sqlite3_column_type(FStmt, Column) == SQLITE_BLOB; }
int64_t TSQLiteStatement::Int(int Column) const { return sqlite3_column_int64(FStmt, Column); }
double TSQLiteStatement::Real(int Column) const { return sqlite3_column_double(FStmt, Column); }

std::string TSQLiteStatement::Text(int Column) const {
  // The text must be fetched before its length, because the fetch may convert the value to UTF-8
  // and change the byte count. Using the length keeps embedded zero bytes.
  const unsigned char* text = sqlite3_column_text(FStmt, Column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(FStmt, Column)));
}

// The view points into SQLite's memory and ends with the next Step, Reset or destruction of the
// statement, so copy the bytes to keep them. A zero-length blob also comes back empty; IsNull
// tells it from NULL.
std::string_view TSQLiteStatement::Blob(int Column) const {
  const void* bytes = sqlite3_column_blob(FStmt, Column);
  if (bytes == nullptr) return {};
  return {static_cast<const char*>(bytes), static_cast<size_t>(sqlite3_column_bytes(FStmt, Column))};
}

std::string TSQLiteStatement::ColumnName(int Column) const {
  const char* name = sqlite3_column_name(FStmt, Column);
  return name != nullptr ? name : "";
}

int TSQLiteStatement::ColumnCount() const { return sqlite3_column_count(FStmt); }

// ---- connection -------------------------------------------------------------------------

TSQLiteConnection::~TSQLiteConnection() { Close(); }

void TSQLiteConnection::Open(const std::string& FileName) {
  Close();
  sqlite3* db = nullptr;
  // Without the create flag a missing file is an error. NOMUTEX drops SQLite's lock on the
  // connection, so two threads must not use it at the same time.
  const int result = sqlite3_open_v2(FileName.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (result != SQLITE_OK) {
    // A failed open can still leave a handle, which owns the message: copy the text first, then
    // close.
    const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    sqlite3_close_v2(db);
    throw ESQLiteError(result & 0xFF, message);
  }
  sqlite3_extended_result_codes(db, 1);
  FDb = db;
}

void TSQLiteConnection::Close() {
  // Cached statements are finalized while their connection is still open. References from
  // PrepareCached end here.
  FCached.clear();
  if (FDb == nullptr) return;
  sqlite3_close_v2(FDb);
  FDb = nullptr;
}

void TSQLiteConnection::Execute(std::string_view Sql) {
  // sqlite3_exec needs a terminating zero, which a string_view does not promise.
  const std::string text(Sql);
  char* error = nullptr;
  const int result = sqlite3_exec(FDb, text.c_str(), nullptr, nullptr, &error);
  if (result != SQLITE_OK) {
    const std::string message = error != nullptr ? error : sqlite3_errstr(result);
    sqlite3_free(error);
    throw ESQLiteError(result & 0xFF, message);
  }
}

TSQLiteStatement TSQLiteConnection::Prepare(std::string_view Sql) { return TSQLiteStatement(FDb, Sql); }

// The SQL text is the key, so two callers with the same text share one statement, and the second
// call resets what the first was reading.
TSQLiteStatement& TSQLiteConnection::PrepareCached(std::string_view Sql) {
  auto found = FCached.find(Sql);
  if (found == FCached.end())
    found = FCached.emplace(std::string(Sql), std::make_unique<TSQLiteStatement>(FDb, Sql)).first;
  found->second->Reset();
  return *found->second;
}

void TSQLiteConnection::SetBusyTimeout(int Milliseconds) {
  const int result = sqlite3_busy_timeout(FDb, Milliseconds);
  if (result != SQLITE_OK) RaiseSQLite(FDb, result);
}

std::optional<std::string> TSQLiteConnection::QueryText(std::string_view Sql) {
  TSQLiteStatement statement(FDb, Sql);
  // No row gives nullopt, while a NULL in the first column gives an empty string.
  if (!statement.Step()) return std::nullopt;
  return statement.Text(0);
}

int64_t TSQLiteConnection::LastInsertRowId() const { return sqlite3_last_insert_rowid(FDb); }

int64_t TSQLiteConnection::Changes() const { return sqlite3_changes64(FDb); }

void TSQLiteConnection::SetCheckpointOnClose(bool Value) {
  // The SQLite option is a negative one, so the value is inverted: true passes 0 and leaves the
  // checkpoint on.
  const int result = sqlite3_db_config(FDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, Value ? 0 : 1, nullptr);
  if (result != SQLITE_OK) RaiseSQLite(FDb, result);
}

bool TSQLiteConnection::TableExists(const std::string& Table) {
  TSQLiteStatement statement(FDb, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
  statement.BindText(1, Table);
  return statement.Step();
}

bool TSQLiteConnection::HasColumn(const std::string& Table, const std::string& Column) {
  TSQLiteStatement statement(FDb, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE");
  statement.BindText(1, Table).BindText(2, Column);
  return statement.Step();
}

// ---- transaction ------------------------------------------------------------------------

TSQLiteTransaction::TSQLiteTransaction(TSQLiteConnection& Connection) : FConnection(Connection) {
  // IMMEDIATE takes the write lock at the start, so a busy database fails here and not at a later
  // write. A BEGIN inside an open transaction fails too.
  FConnection.Execute("BEGIN IMMEDIATE");
}

TSQLiteTransaction::~TSQLiteTransaction() {
  if (FDone) return;
  try {
    FConnection.Execute("ROLLBACK");
  } catch (...) {
    // A failed statement may have ended the transaction already.
  }
}

void TSQLiteTransaction::Commit() {
  FConnection.Execute("COMMIT");
  // Set after COMMIT succeeds, so a commit that raises still leads to the rollback in the
  // destructor.
  FDone = true;
}

// Doubling keeps an inner quote from ending the identifier: a"b becomes "a""b".
std::string QuoteIdentifier(std::string_view Name) {
  std::string quoted = "\"";
  for (char c : Name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace receiver
