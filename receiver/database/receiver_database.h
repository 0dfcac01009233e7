// TReceiverDatabase: the receiver's one SQLite file, "HRVS7.db" in the installation's Data
// folder, owned by the main thread. OpenAllTables checks the file, creates its schema on the
// first start or adds what older tables lack, and keeps the connection; the loaders fill the
// receiver lists at start.
//
// A file that is not a database, fails its quick check or was written by a newer version
// stops the start (text 163) and is neither written nor made again.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "driver/exports/nrx840_defs.h"
#include "receiver/database/sqlite_connection.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_event_objects.h"
#include "receiver/records/receiver_profiles.h"

namespace receiver {

inline constexpr const char* kDatabaseFileName = "HRVS7.db";
inline constexpr const char* kInstallFileName = "InstallFile.Txt";
inline constexpr int kTextDatabaseProblem = 163;
inline constexpr const char* kDatabaseProblemText = "Problem to open database files, program will stop.";

// The start cannot go on without its database (the reason is in the log, not in the text).
class EDatabaseOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a loader did: rows taken into the list, and rows left out because they could not be
// read (each with an error line naming its ItemId and column).
struct TDatabaseLoadResult {
  int Loaded = 0;
  int Skipped = 0;
};

// Sends an account to the driver by its registration type: IP accounts with InsertAccount,
// SMS accounts with InsertSMSAccount, others nowhere. The driver's result (0 when not sent).
using TInsertAccountCall = std::function<int32_t(const TRegisteredAccountEx*)>;
int32_t RegisterAccountInDriver(const THVXReceiverAccount& Account, const TInsertAccountCall& InsertAccount,
                                const TInsertAccountCall& InsertSMSAccount);

// Text 163 in the program's message box (standard error without windows).
void ShowDatabaseProblem();

class TReceiverDatabase {
 public:
  TReceiverDatabase() = default;
  ~TReceiverDatabase() { CloseAllTables(); }
  TReceiverDatabase(const TReceiverDatabase&) = delete;
  TReceiverDatabase& operator=(const TReceiverDatabase&) = delete;

  // DataFolder: where the file lives (made 0700); DefDataFolder: where "InstallFile.Txt" is
  // deleted. Both end with '/'. On any failure: the connection is closed, text 163 is shown
  // and EDatabaseOpenError raised.
  void OpenAllTables(const std::string& DataFolder, const std::string& DefDataFolder);
  // Closes the connection; false when closing failed.
  bool CloseAllTables();
  bool IsOpen() const { return FDb.IsOpen(); }
  const std::string& FileName() const { return FFileName; }
  TSQLiteConnection& Connection() { return FDb; }

  // Clears the list; every profile row by ProfileId, each sent with SendProfileToDriver.
  TDatabaseLoadResult LoadProfilesFromDB(THVXReceiverProfileList& Profiles,
                                         const std::function<void(const THVXReceiverProfile&)>& SendProfileToDriver);
  // Clears the list; every account row by ItemId. An account outside the recycle bin starts
  // with status unknown and goes to RegisterInDriver; each counts in its profile. A row
  // whose fixed bytes have the wrong size or whose panel GUID text does not parse is left
  // out (and untouched); the next rows still load. Rows without a panel GUID get a new one,
  // written back in one transaction.
  TDatabaseLoadResult LoadAccountsFromDB(THVXReceiverAccountList& Accounts, THVXReceiverProfileList& Profiles,
                                         const std::function<void(const THVXReceiverAccount&)>& RegisterInDriver);
  // Clears the list; the newest BufferEventsMaxCount rows by ItemId, oldest first (none for
  // a limit below 1); then ReinsertCMSDownEvents when set.
  TDatabaseLoadResult LoadEventsFromDB(THVXReceiverEventList& Events, int32_t BufferEventsMaxCount);

  // Where the events whose report waited for the automation software are reported again.
  std::function<void(THVXReceiverEventList& Events)> ReinsertCMSDownEvents;

 private:
  void Open(const std::string& DataFolder, const std::string& DefDataFolder);

  TSQLiteConnection FDb;
  std::string FFileName;
};

}  // namespace receiver
