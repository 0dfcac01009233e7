// TDatabaseReader: a thread with its own connection to the receiver database for the reads
// a window makes (counts, pages of rows), so that the window thread never waits on SQL.
// Reads queue from the owner's thread and run in order; each read hands its result to its
// owner's thread itself (through that thread's own queue). In write-ahead-log mode the reads see
// what was committed when they began and never hold up the writers.
//
// The stop: Close drops the reads not yet begun, lets the running one end and joins the
// thread. A read that raises is logged and the next one runs.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "receiver/database/sqlite_connection.h"

namespace receiver {

class TDatabaseReader {
 public:
  using TRead = std::function<void(TSQLiteConnection& Db)>;

  TDatabaseReader() = default;
  ~TDatabaseReader();  // Close
  TDatabaseReader(const TDatabaseReader&) = delete;
  TDatabaseReader& operator=(const TDatabaseReader&) = delete;

  // Opens the reader's own connection to the file (which the main connection has opened,
  // checked and brought up to date) and starts the thread; raises when either fails.
  void Open(const std::string& FileName, const std::string& SecretsKeyFile);
  const std::string& FileName() const { return FFileName; }

  // Queues a read (owner's thread). False, queuing nothing, when the reader is not running.
  bool Add(TRead Read);
  // Drops the queued reads, joins the thread and closes the connection.
  void Close();

 private:
  void Execute();

  std::string FFileName;
  TSQLiteConnection FDb;
  std::mutex FLock;  // guards FQueue and FStopping
  std::condition_variable FReady;
  std::deque<TRead> FQueue;
  bool FStopping = false;
  std::thread FThread;
};

}  // namespace receiver
