// TDatabaseWriter: the thread that owns the receiver database's connection for the writes
// of received events (their rows, status changes and trims). Writes queue from the owner's
// thread and are committed by group commit: everything that arrived while the previous
// commit ran goes into the next transaction, in arrival order. The owner learns each
// write's outcome only after its transaction has committed (or failed), through one posted
// task per group that runs the writes' Done in order.
//
// A write that raises is rolled back alone (the group is run again with a savepoint per
// write) and its AfterFailure runs in its place; when the commit itself fails, every write
// of the group failed and the AfterFailure writes run in a transaction of their own. The
// connection is the writer's own (write-ahead log, synchronous FULL as the main connection,
// so an acknowledged alarm is on disk when its Done runs; secure_delete off: its tables hold
// no secrets).
//
// The stop: Stop lets the thread commit everything queued, post the outcomes and leave;
// Close joins it. Nothing queued is ever dropped while the thread runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "receiver/database/sqlite_connection.h"

namespace receiver {

struct TDatabaseWrite {
  // Runs in the writer thread inside the group's transaction; raises to fail.
  std::function<void(TSQLiteConnection& Db)> Write;
  // Runs in the writer thread in place of a failed Write (may be empty).
  std::function<void(TSQLiteConnection& Db)> AfterFailure;
  // Runs in the owner's thread after the transaction ended: Committed, else the error text.
  std::function<void(bool Committed, const std::string& Error)> Done;
};

class TDatabaseWriter {
 public:
  using TPost = std::function<void(std::function<void()> Task)>;

  // Post: hands a task to the owner's thread (the outcomes of a group run there).
  explicit TDatabaseWriter(TPost Post);
  ~TDatabaseWriter();  // Close
  TDatabaseWriter(const TDatabaseWriter&) = delete;
  TDatabaseWriter& operator=(const TDatabaseWriter&) = delete;

  // Opens the writer's own connection to the file (which the main connection has opened,
  // checked and brought up to date) and starts the thread; raises when either fails.
  void Open(const std::string& FileName, const std::string& SecretsKeyFile);
  const std::string& FileName() const { return FFileName; }

  // Queues a write (owner's thread). False, queuing nothing, once the stop began.
  bool Add(TDatabaseWrite Write);
  // Writes queued whose outcome has not yet run in the owner's thread.
  int Outstanding() const { return FOutstanding->load(); }
  // The thread commits what is queued and leaves; returns at once.
  void Stop();
  // The thread has left (after Stop, every outcome is posted).
  bool Stopped() const { return FStopped.load(); }
  // Stops, joins the thread and closes the connection.
  void Close();

  // Turns the SQL off: writes are taken and their outcomes posted as committed, but nothing
  // is written (the benchmarks measure the road without the disk this way).
  void SetWritesOff(bool Value) { FWritesOff = Value; }

  // Groups committed and writes in them so far (for the benchmarks).
  uint64_t Groups() const { return FGroups.load(); }
  uint64_t Writes() const { return FWrites.load(); }

 private:
  struct TOutcome {
    bool Committed = false;
    std::string Error;
  };
  void Execute();
  void CommitGroup(std::vector<TDatabaseWrite>& Group);
  enum class TGroupResult { Committed, WriteFailed, TransactionFailed };
  TGroupResult RunGroup(std::vector<TDatabaseWrite>& Group, std::vector<TOutcome>& Outcomes, bool Savepoints);
  void RunAfterFailures(std::vector<TDatabaseWrite>& Group, const std::vector<TOutcome>& Outcomes);

  TPost FPost;
  std::string FFileName;
  TSQLiteConnection FDb;
  mutable std::mutex FLock;  // guards FQueue and FStopping
  std::condition_variable FReady;
  std::deque<TDatabaseWrite> FQueue;
  bool FStopping = false;
  std::atomic<bool> FStopped{false};
  // Shared with the posted outcome tasks, which may run after the writer is gone.
  std::shared_ptr<std::atomic<int>> FOutstanding = std::make_shared<std::atomic<int>>(0);
  std::atomic<uint64_t> FGroups{0}, FWrites{0};
  std::atomic<bool> FWritesOff{false};
  std::thread FThread;
};

}  // namespace receiver
