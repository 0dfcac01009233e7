/*
 * Runs queued reads one at a time on a background thread that has its own database connection. Add
 * queues a read under the lock and wakes Execute, which takes it out and runs it with the lock
 * released, so queuing does not wait for a running query. Close raises the stop flag and joins
 * before it closes the connection the reads use.
 */
#include "receiver/database/database_reader.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "foundation/helpers.h"

namespace receiver {

namespace {

// A read waits this long for a write lock another connection holds on the schema (a table
// being made) before it fails.
constexpr int kReaderBusyTimeoutMs = 10'000;

}  // namespace

TDatabaseReader::~TDatabaseReader() { Close(); }

void TDatabaseReader::Open(const std::string& FileName, const std::string& SecretsKeyFile) {
  if (FThread.joinable()) throw std::logic_error("the database reader is open");
  FFileName = FileName;
  FDb.Open(FileName);
  try {
    FDb.SetSecretsKeyFile(SecretsKeyFile);
    FDb.SetBusyTimeout(kReaderBusyTimeoutMs);
    {
      // After an earlier Close the flag is still set; unless it is cleared before the thread
      // starts, Execute would leave its loop at once.
      std::lock_guard lock(FLock);
      FStopping = false;
    }
    FThread = std::thread([this] { Execute(); });
  } catch (...) {
    FDb.Close();
    throw;
  }
}

bool TDatabaseReader::Add(TRead Read) {
  {
    std::lock_guard lock(FLock);
    if (FStopping || !FThread.joinable()) return false;
    FQueue.push_back(std::move(Read));
  }
  FReady.notify_one();
  return true;
}

void TDatabaseReader::Close() {
  {
    std::lock_guard lock(FLock);
    FStopping = true;
    FQueue.clear();
  }
  FReady.notify_one();
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
  FDb.Close();
}

void TDatabaseReader::Execute() {
  for (;;) {
    TRead read;
    {
      std::unique_lock lock(FLock);
      FReady.wait(lock, [this] { return !FQueue.empty() || FStopping; });
      if (FStopping) break;
      read = std::move(FQueue.front());
      FQueue.pop_front();
    }
    // An exception that escaped the thread function would end the whole process.
    try {
      read(FDb);
    } catch (const std::exception& e) {
      foundation::DebugOutput(std::string("Database reader: a read failed: ") + e.what());
    }
  }
}

}  // namespace receiver
