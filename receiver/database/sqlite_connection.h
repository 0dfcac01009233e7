// A thin owner of one SQLite connection and its prepared statements. Every value goes in
// through a bound parameter; statement texts are fixed in the code or built from names the
// code checked. Failures raise ESQLiteError with SQLite's own message (never a bound value).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace receiver {

class ESQLiteError : public std::runtime_error {
 public:
  ESQLiteError(int Code, const std::string& Message) : std::runtime_error(Message), FCode(Code) {}
  int Code() const { return FCode; }  // the primary SQLite result code

 private:
  int FCode;
};

class TSQLiteStatement {
 public:
  TSQLiteStatement(sqlite3* Db, std::string_view Sql);
  ~TSQLiteStatement();
  TSQLiteStatement(const TSQLiteStatement&) = delete;
  TSQLiteStatement& operator=(const TSQLiteStatement&) = delete;
  TSQLiteStatement(TSQLiteStatement&& Other) noexcept;

  // Parameters count from 1, as SQLite's do.
  TSQLiteStatement& Bind(int Index, int64_t Value);
  TSQLiteStatement& Bind(int Index, double Value);
  TSQLiteStatement& BindText(int Index, std::string_view Value);
  TSQLiteStatement& BindBlob(int Index, std::string_view Bytes);
  TSQLiteStatement& BindNull(int Index);

  // True while a row is there; false when done. Errors raise.
  bool Step();
  // Runs a statement that returns no rows.
  void Run();
  // Clears the bindings and makes the statement ready to run again.
  void Reset();

  // Columns count from 0.
  bool IsNull(int Column) const;
  bool IsInteger(int Column) const;
  bool IsBlob(int Column) const;
  int64_t Int(int Column) const;
  double Real(int Column) const;
  std::string Text(int Column) const;
  // The bytes of a BLOB (or of a TEXT value); empty for NULL.
  std::string_view Blob(int Column) const;
  std::string ColumnName(int Column) const;
  int ColumnCount() const;

 private:
  void Check(int Result) const;
  sqlite3* FDb = nullptr;
  sqlite3_stmt* FStmt = nullptr;
};

class TSQLiteConnection {
 public:
  TSQLiteConnection() = default;
  ~TSQLiteConnection();
  TSQLiteConnection(const TSQLiteConnection&) = delete;
  TSQLiteConnection& operator=(const TSQLiteConnection&) = delete;

  // Opens an existing file for reading and writing (never creates one).
  void Open(const std::string& FileName);
  void Close();
  bool IsOpen() const { return FDb != nullptr; }

  // Statements without parameters (schema texts, pragmas, transaction control).
  void Execute(std::string_view Sql);
  TSQLiteStatement Prepare(std::string_view Sql);
  // A statement kept prepared for the life of the connection, reset and without bindings
  // (for statements run again and again, as the event writes are). A query must be Reset
  // once read: a statement left on a row keeps the connection's read snapshot open.
  TSQLiteStatement& PrepareCached(std::string_view Sql);
  // How long a statement waits for another connection's write lock before it fails busy.
  void SetBusyTimeout(int Milliseconds);
  // The first column of the first row of a statement without parameters; nothing when no row.
  std::optional<std::string> QueryText(std::string_view Sql);
  int64_t LastInsertRowId() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int64_t Changes() const;
  // Whether the last close of a file in write-ahead-log mode copies the log into the file
  // (on after Open).
  void SetCheckpointOnClose(bool Value);

  // Whether a table of that name exists; its column names (PRAGMA table_info).
  bool TableExists(const std::string& Table);
  bool HasColumn(const std::string& Table, const std::string& Column);

  sqlite3* Handle() const { return FDb; }

  // The installation key file that seals this database's secret columns (the panel IP
  // passwords of the accounts); set by whoever opens the file.
  void SetSecretsKeyFile(std::string KeyFileName) { FSecretsKeyFile = std::move(KeyFileName); }
  const std::string& SecretsKeyFile() const { return FSecretsKeyFile; }

 private:
  std::string FSecretsKeyFile;
  sqlite3* FDb = nullptr;
  std::map<std::string, std::unique_ptr<TSQLiteStatement>, std::less<>> FCached;
};

// A transaction that rolls back unless committed.
class TSQLiteTransaction {
 public:
  explicit TSQLiteTransaction(TSQLiteConnection& Connection);
  ~TSQLiteTransaction();
  TSQLiteTransaction(const TSQLiteTransaction&) = delete;
  TSQLiteTransaction& operator=(const TSQLiteTransaction&) = delete;
  void Commit();

 private:
  TSQLiteConnection& FConnection;
  bool FDone = false;
};

// A name as an SQL identifier in double quotes (inner quotes doubled).
std::string QuoteIdentifier(std::string_view Name);

}  // namespace receiver
