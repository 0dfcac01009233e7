// The per-account CSV event log: every event of an account whose "log to file" is set is
// appended, one row per event, to that account's CSV file under a day, week, month or year
// folder of the configured event-log folder. A background thread does the writing.
//
// Use (the receiver's data module, which this library does not know):
//   at start   GetEventLogger().InitFromSettings(settings);
//              GetEventLogger().SetAccountLookup(lookup by account id);
//   each event GetEventLogger().SaveEvent(event);
//   a deleted account  GetEventLogger().FreeAccountFileEvents(accountNo);
//   a settings change  SetEnabled / SetDirectory / SetFrequency / SetMaxSize;
//   at stop    FreeEventLogger();
//
// Threads and the lock: callers may be on any thread. The lock guards the queue of rows and
// the settings handed over to the writer, nothing else, and is never held while the disk is
// written or the account lookup runs. SaveEvent formats the row on the caller's thread and
// queues it; the writer thread takes the pending rows out under the lock and writes them
// without it, so a caller never waits for the disk. Open files belong to the writer thread
// alone.
//
// The writer thread waits for nothing else than its stop, new rows and, only after a failed
// write, a retry timer: an idle logger costs nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/streams.h"
#include "platform/clock.h"
#include "receiver/records/receiver_event_objects.h"
#include "receiver/records/receiver_settings.h"

namespace receiver {

// What the logger needs to know of an event's account.
struct TEventLogAccount {
  bool LogToFile = false;
  // The account's number as the account list shows it; used to name the account in log
  // lines (the row's file is named by the number in the event's own record).
  std::string AccountNo;
};

// Finds the account of an event by its EventAccountId; nothing when there is none.
// Registered by the owner of the account list, which takes whatever lock its list needs.
// Called on the thread that calls SaveEvent, never under the logger's lock.
using TEventLogAccountLookup = std::function<std::optional<TEventLogAccount>(int32_t AccountId)>;

// At most this many rows wait in the queue; when it is full the oldest row is dropped (and
// counted in a log line).
inline constexpr size_t kEventLogMaxQueuedRows = 100000;
// A row whose folder or file cannot be made is tried again after 1 s, doubling to 60 s;
// after this many failed tries it is dropped with an error line.
inline constexpr int kEventLogMaxTries = 10;

class TEventLogger {
 public:
  // Starts the writer thread. Enabled, no directory, daily files of at most 1024000 bytes.
  TEventLogger();
  // Stops the thread as Stop does.
  ~TEventLogger();
  TEventLogger(const TEventLogger&) = delete;
  TEventLogger& operator=(const TEventLogger&) = delete;

  // Copies "Event log to file enabled", "Event log folder", the period and the maximum size
  // from the settings. The logger keeps no reference to them: later changes reach it through
  // the setters below.
  void InitFromSettings(const THVXReceiverSettings& Settings);
  // Replaces the account lookup; without one, no event is logged.
  void SetAccountLookup(TEventLogAccountLookup Lookup);

  // Queues the row of an event whose account exists and logs to file, while the log is
  // enabled. An event whose record's account number is not 1 to 16 characters of 0-9, A-Z
  // and a-z is dropped with a log line.
  void SaveEvent(const THVXReceiverEvent& Event);
  // Drops the account's queued rows; its open file is closed by the writer thread before
  // it writes any row queued later.
  void FreeAccountFileEvents(const std::string& AccountNo);
  // The same with the first 4 characters of AccountNoStreamToStr of the stream.
  void FreeAccountFileEvents_ms(foundation::TStream* AccountNo);

  // Disabling stops the queueing of new rows and closes every open file; rows queued
  // before are written once the log is enabled again.
  void SetEnabled(bool Value);
  bool Enabled() const;
  // The root folder of the log.
  void SetDirectory(const std::string& Folder);
  void SetFrequency(periodType Value);
  // In bytes; 0: files never roll over by size.
  void SetMaxSize(int32_t Value);

  // Signals the thread to stop and joins it; queued rows are dropped and every file is
  // closed. Later calls do nothing; SaveEvent after it queues nothing.
  void Stop();

  // For tests and benchmarks: the rows waiting in the queue; and waiting (at most
  // TimeoutMs) until every row queued so far has been written or dropped, and every
  // requested file closing and setting change has been carried out. True when so.
  size_t QueuedRows() const;
  bool WaitUntilWritten(uint32_t TimeoutMs);
  // For tests: the local clock that chooses the period folder and names new files
  // (platform::Now when empty), and the first and the longest delay between tries of a
  // row that cannot be written.
  void SetClockForTesting(std::function<platform::DateTime()> Clock);
  void SetRetryDelaysForTesting(uint32_t FirstMs, uint32_t MaxMs);
  // For tests: how many account files stay open at most (256 by default).
  void SetMaxOpenFilesForTesting(size_t Count);

 private:
  class TEventLoggerThread;
  std::unique_ptr<TEventLoggerThread> FThread;
};

// The process-wide logger, created on first use.
TEventLogger& GetEventLogger();
// Stops and frees the process-wide logger (the program calls it when it stops); a later
// GetEventLogger creates a new one. Freeing at process exit is only a fallback.
void FreeEventLogger();

}  // namespace receiver
