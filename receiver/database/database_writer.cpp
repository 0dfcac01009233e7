#include "receiver/database/database_writer.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "foundation/helpers.h"

namespace receiver {

namespace {

// A write waits this long for another connection's write lock (the main connection's
// saves of accounts and operators are short) before its group fails.
constexpr int kWriterBusyTimeoutMs = 10'000;

void LogWriter(const std::string& line) { foundation::DebugOutput("Database writer: " + line); }

std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// Runs one statement of transaction control; its error, if any.
std::optional<std::string> Control(TSQLiteConnection& db, const char* sql) {
  try {
    db.Execute(sql);
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

void RollBack(TSQLiteConnection& db) {
  // A failed statement may have ended the transaction already.
  (void)Control(db, "ROLLBACK");
}

}  // namespace

TDatabaseWriter::TDatabaseWriter(TPost Post) : FPost(std::move(Post)) {}

TDatabaseWriter::~TDatabaseWriter() { Close(); }

void TDatabaseWriter::Open(const std::string& FileName, const std::string& SecretsKeyFile) {
  if (FThread.joinable()) throw std::logic_error("the database writer is open");
  FFileName = FileName;
  FDb.Open(FileName);
  try {
    FDb.SetSecretsKeyFile(SecretsKeyFile);
    const std::optional<std::string> journal = FDb.QueryText("PRAGMA journal_mode");
    if (!journal || *journal != "wal") throw std::runtime_error("the file does not use a write-ahead log");
    // As the main connection: a committed row survives a power cut.
    FDb.Execute("PRAGMA synchronous = FULL");
    // The writer's tables (events, panel events) hold no secrets: the rows it takes out
    // need no overwriting (the main connection keeps it on for the secret columns).
    FDb.Execute("PRAGMA secure_delete = OFF");
    FDb.SetBusyTimeout(kWriterBusyTimeoutMs);
    FThread = std::thread([this] { Execute(); });
  } catch (...) {
    FDb.Close();
    throw;
  }
}

bool TDatabaseWriter::Add(TDatabaseWrite Write) {
  {
    std::lock_guard lock(FLock);
    if (FStopping || !FThread.joinable()) return false;
    FQueue.push_back(std::move(Write));
    ++*FOutstanding;
  }
  FReady.notify_one();
  return true;
}

void TDatabaseWriter::Stop() {
  {
    std::lock_guard lock(FLock);
    FStopping = true;
  }
  FReady.notify_one();
}

void TDatabaseWriter::Close() {
  Stop();
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
  FDb.Close();
}

void TDatabaseWriter::Execute() {
  for (;;) {
    std::vector<TDatabaseWrite> group;
    {
      std::unique_lock lock(FLock);
      FReady.wait(lock, [this] { return !FQueue.empty() || FStopping; });
      if (FQueue.empty()) break;  // stopping, and everything queued is committed
      group.reserve(FQueue.size());
      for (TDatabaseWrite& write : FQueue) group.push_back(std::move(write));
      FQueue.clear();
    }
    try {
      CommitGroup(group);
    } catch (const std::exception& e) {
      LogWriter(std::string("a group failed: ") + e.what());
    }
  }
  FStopped = true;
  // The owner may wait for the stop in its loop: an empty task wakes it.
  FPost([] {});
}

void TDatabaseWriter::CommitGroup(std::vector<TDatabaseWrite>& Group) {
  std::vector<TOutcome> outcomes(Group.size());
  if (FWritesOff) {
    for (TOutcome& outcome : outcomes) outcome.Committed = true;
  } else {
    // The usual case costs one transaction and no savepoint; a write that raises sends the
    // group round again, each write in a savepoint, so only that write is lost.
    TGroupResult result = RunGroup(Group, outcomes, false);
    if (result == TGroupResult::WriteFailed) result = RunGroup(Group, outcomes, true);
    if (result == TGroupResult::TransactionFailed) RunAfterFailures(Group, outcomes);
  }
  ++FGroups;
  FWrites += Group.size();
  std::vector<std::function<void(bool, const std::string&)>> dones;
  dones.reserve(Group.size());
  for (TDatabaseWrite& write : Group) dones.push_back(std::move(write.Done));
  FPost([dones = std::move(dones), outcomes = std::move(outcomes), outstanding = FOutstanding] {
    // Every outcome is counted off even when one handler raises.
    for (size_t i = 0; i < dones.size(); ++i) {
      try {
        if (dones[i]) dones[i](outcomes[i].Committed, outcomes[i].Error);
      } catch (const std::exception& e) {
        LogWriter(std::string("a write's outcome failed: ") + e.what());
      }
      --*outstanding;
    }
  });
}

TDatabaseWriter::TGroupResult TDatabaseWriter::RunGroup(std::vector<TDatabaseWrite>& Group,
                                                        std::vector<TOutcome>& Outcomes, bool Savepoints) {
  const auto failAll = [&Outcomes](const std::string& error) {
    for (TOutcome& outcome : Outcomes) outcome = TOutcome{false, error};
    return TGroupResult::TransactionFailed;
  };
  if (const std::optional<std::string> error = Control(FDb, "BEGIN IMMEDIATE")) return failAll(*error);
  for (size_t i = 0; i < Group.size(); ++i) {
    if (!Savepoints) {
      try {
        Group[i].Write(FDb);
      } catch (...) {
        RollBack(FDb);
        return TGroupResult::WriteFailed;
      }
      Outcomes[i] = TOutcome{true, {}};
      continue;
    }
    if (const std::optional<std::string> error = Control(FDb, "SAVEPOINT write")) {
      RollBack(FDb);
      return failAll(*error);
    }
    try {
      Group[i].Write(FDb);
      FDb.Execute("RELEASE write");
      Outcomes[i] = TOutcome{true, {}};
      continue;
    } catch (...) {
      Outcomes[i] = TOutcome{false, ErrorText(std::current_exception())};
    }
    if (Control(FDb, "ROLLBACK TO write") || Control(FDb, "RELEASE write")) {
      RollBack(FDb);
      return failAll(Outcomes[i].Error);
    }
    if (!Group[i].AfterFailure) continue;
    try {
      FDb.Execute("SAVEPOINT after");
      Group[i].AfterFailure(FDb);
      FDb.Execute("RELEASE after");
    } catch (const std::exception& e) {
      LogWriter(std::string("the write after a failed one failed too: ") + e.what());
      if (Control(FDb, "ROLLBACK TO after") || Control(FDb, "RELEASE after")) {
        RollBack(FDb);
        return failAll(Outcomes[i].Error);
      }
    }
  }
  if (const std::optional<std::string> error = Control(FDb, "COMMIT")) {
    RollBack(FDb);
    return failAll(*error);
  }
  return TGroupResult::Committed;
}

void TDatabaseWriter::RunAfterFailures(std::vector<TDatabaseWrite>& Group, const std::vector<TOutcome>& Outcomes) {
  bool any = false;
  for (size_t i = 0; i < Group.size(); ++i) any = any || (!Outcomes[i].Committed && Group[i].AfterFailure);
  if (!any) return;
  try {
    TSQLiteTransaction transaction(FDb);
    for (size_t i = 0; i < Group.size(); ++i)
      if (!Outcomes[i].Committed && Group[i].AfterFailure) Group[i].AfterFailure(FDb);
    transaction.Commit();
  } catch (const std::exception& e) {
    LogWriter(std::string("the writes after a failed commit failed too: ") + e.what());
  }
}

}  // namespace receiver
