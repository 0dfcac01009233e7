/*
 * Opens the receiver's SQLite file and fills the in-memory lists of profiles, accounts and events
 * from it. Open checks the file before it writes anything to it, then sets up the connection,
 * brings the tables up to date and seals clear passwords; OpenAllTables wraps it and turns a
 * failure into a message and one exception type. Each loader empties its list first and hands what
 * it read to a callback where one is given. Profiles are to be loaded before accounts, because the
 * account loader updates their account counts. An account row with a damaged fixed column is left
 * out, while an event row that fails is kept with what could be read.
 */
#include "receiver/database/receiver_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/app_message.h"
#include "foundation/application_environment.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "foundation/streams.h"
#include "platform/clock.h"
#include "platform/guid.h"
#include "receiver/database/database_rows.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/operator_secrets.h"
#include "receiver/records/receiver_settings.h"

namespace receiver {

namespace {

void LogDatabase(const std::string& line) { foundation::DebugOutput("Database: " + line); }

// Uses errno, so it belongs straight after the failed call, before another call can change it.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// A row that cannot be read: the column and why (never its value).
struct TRowError {
  std::string Column;
  std::string Reason;
};

// The bytes of a fixed-bytes column, which must hold exactly `size` of them; empty for NULL
// in a column that may be empty.
std::string FixedColumn(const TSQLiteStatement& row, int column, size_t size, bool required) {
  // NULL alone counts as empty: a blob of zero length fails the size test below, even in a column
  // that is not required.
  if (row.IsNull(column)) {
    if (required) throw TRowError{row.ColumnName(column), "is empty"};
    return {};
  }
  // The view points into SQLite's memory, which is valid until the statement moves on, hence the
  // copy that is returned. A MAC address of 5 bytes raises "holds 5 bytes instead of 6".
  const std::string_view bytes = row.Blob(column);
  if (bytes.size() != size)
    throw TRowError{row.ColumnName(column),
                    "holds " + std::to_string(bytes.size()) + " bytes instead of " + std::to_string(size)};
  return std::string(bytes);
}

// Gives lines such as "accounts row ItemId 12: account_macaddress holds 5 bytes instead of 6; the
// row is left out and untouched".
void LogLeftOut(const char* table, int64_t itemId, const TRowError& error) {
  LogDatabase(std::string(table) + " row ItemId " + std::to_string(itemId) + ": " + error.Column + " " +
              error.Reason + "; the row is left out and untouched");
}

// ---- accounts ----------------------------------------------------------------------------

enum TAccountColumn {
  // Each value is the index of its column in the result of kSelectAccounts: acMAC is 3 and
  // account_macaddress is the fourth column. A column added to or moved in one must be changed in
  // the other as well, or the reads after it take the wrong column.
  acItemId, acID, acNo, acMAC, acModule, acPanel, acLastIP, acProfile, acRegType, acStatus, acKey,
  acRegistrationDate, acDeletionDate, acPhoneNo, acPanelVersion, acModuleVersion, acPanelGUID, acPanelControl,
  acSecurityLevel, acUserCode, acIPPort, acIPPassword, acUseCallBack, acLanguageId, acLabel, acPanelSerial,
  acModuleSerial, acModuleProperty, acLastSequenceNo, acLastEventNo, acProtocolId, acLogToFile,
};

constexpr const char* kSelectAccounts =
    "SELECT ItemId, account_ID, account_no, account_macaddress, account_module, account_panel, "
    "account_lastpollingIPaddress, account_profile, account_regtype, account_status, account_key, "
    "account_registrationdate, account_deletiondate, account_lastPhoneNo, account_panelversion, "
    "account_moduleversion, account_panelGUID, account_panelcontrol, account_panelsecuritylevel, "
    "account_panelusercode, account_panelipport, account_panelippassword, account_panelusecallback, "
    "account_panellanguageid, account_label, account_panelserialno, account_moduleserialno, "
    "account_moduleproperty, account_lastsequenceno, account_lasteventno, account_protocolid, account_logtofile "
    "FROM accounts ORDER BY ItemId";

void SetStream(THVXReceiverAccount& account, void (THVXReceiverAccount::*setter)(foundation::TStream*),
               const std::string& bytes) {
  // The stream ends with this call, so a setter has to take the bytes before it returns.
  foundation::TMemoryStream stream(bytes);
  (account.*setter)(&stream);
}

// The account of one row; its panel GUID is null when the row has none.
std::unique_ptr<THVXReceiverAccount> ReadAccountRow(const TOperatorSecretCipher& Cipher, const TSQLiteStatement& row) {
  // Every column that can fail is read before the account is touched.
  const std::string mac = FixedColumn(row, acMAC, 6, true);
  // A column read with false may be NULL; its setter then gets an empty stream.
  const std::string panelSerial = FixedColumn(row, acPanelSerial, 8, false);
  const std::string moduleSerial = FixedColumn(row, acModuleSerial, 8, false);
  const std::string number = FixedColumn(row, acNo, 4, true);
  const std::string key = FixedColumn(row, acKey, 32, true);
  const std::string module = FixedColumn(row, acModule, 16, false);
  const std::string panel = FixedColumn(row, acPanel, 16, false);
  const std::string lastIP = FixedColumn(row, acLastIP, 6, false);
  platform::Guid panelGUID{};
  const std::string guidText = row.Text(acPanelGUID);
  // A missing GUID and a malformed one are treated differently: with none the GUID stays null and
  // LoadAccountsFromDB makes a new one, while text that does not parse rejects the row, so the
  // stored text is not overwritten.
  if (!guidText.empty()) {
    const std::optional<platform::Guid> parsed = platform::StringToGuid(guidText);
    if (!parsed) throw TRowError{row.ColumnName(acPanelGUID), "is not a GUID"};
    panelGUID = *parsed;
  }

  auto account = std::make_unique<THVXReceiverAccount>();
  account->ItemID = static_cast<int32_t>(row.Int(acItemId));
  account->SetAccountID(static_cast<int32_t>(row.Int(acID)));
  SetStream(*account, &THVXReceiverAccount::SetAccountMACAddress, mac);
  SetStream(*account, &THVXReceiverAccount::SetAccountPanelSerialNo, panelSerial);
  SetStream(*account, &THVXReceiverAccount::SetAccountModuleSerialNo, moduleSerial);
  SetStream(*account, &THVXReceiverAccount::SetAccountNo, number);
  SetStream(*account, &THVXReceiverAccount::SetAccountKey, key);
  SetStream(*account, &THVXReceiverAccount::SetAccountModuleInfo, module);
  SetStream(*account, &THVXReceiverAccount::SetAccountPanelInfo, panel);
  account->AccountProfile = static_cast<uint8_t>(row.Int(acProfile));
  account->AccountModuleProperty = static_cast<uint8_t>(row.Int(acModuleProperty));
  account->AccountProtocol = static_cast<uint8_t>(row.Int(acProtocolId));
  account->AccountLastSequenceNo = static_cast<uint16_t>(row.Int(acLastSequenceNo));
  account->AccountLastEventNo = static_cast<uint16_t>(row.Int(acLastEventNo));
  // The stored poll time is not used: supervision starts from now.
  account->AccountLastPollingTime = platform::Now();
  account->AccountRegistrationDate = row.Real(acRegistrationDate);
  // Set before the address, because the test below asks the account for its type: the stored IP
  // address is taken over just for accounts registered by IP.
  account->SetAccountRegistrationType(static_cast<TAccountRegistrationType>(row.Int(acRegType)));
  if (account->AccountRegistrationType() == tartIP)
    SetStream(*account, &THVXReceiverAccount::SetAccountLastIPAddress, lastIP);
  account->SetAccountLastPhoneNumber(row.Text(acPhoneNo));
  account->AccountPanelVersion = row.Text(acPanelVersion);
  account->AccountModuleVersion = row.Text(acModuleVersion);
  // Deletion is the one stored state that survives a load. Whatever else the row holds becomes
  // tasUnknown, in line with the poll time starting from now.
  account->AccountStatus = static_cast<TAccountStatus>(row.Int(acStatus));
  if (account->AccountStatus == tasDeleted)
    account->AccountDeletionDate = row.Real(acDeletionDate);
  else
    account->AccountStatus = tasUnknown;
  account->AccountGUID = panelGUID;
  account->SetPanelControlEnabled(row.Int(acPanelControl) != 0);
  account->SetPanelSecurityLevel(static_cast<TPanelSecurityGroup>(row.Int(acSecurityLevel)));
  account->SetPanelUserCode(row.Text(acUserCode));
  account->SetPanelIPPort(static_cast<uint16_t>(row.Int(acIPPort)));
  // A password that does not open does not reject the row: the account is loaded all the same, and
  // opened merely decides whether the log says so.
  bool clear = false, opened = true;
  account->SetPanelIPPassword(OpenPanelIPPassword(Cipher, row, acIPPassword, clear, opened));
  if (!opened)
    LogDatabase("account " + std::to_string(account->AccountID()) +
                ": the panel IP password cannot be deciphered (the installation key file is missing or damaged); "
                "it is empty until a new one is saved");
  account->SetUseCallBack(row.Int(acUseCallBack) != 0);
  account->SetLanguageID(static_cast<int32_t>(row.Int(acLanguageId)));
  account->SetAccountLabel(row.Text(acLabel));
  account->SetLogToFile(row.Int(acLogToFile) != 0);
  // Comes last, so that the setters above do not leave a freshly loaded account marked as changed.
  account->SetChanged(false);
  return account;
}

// ---- events ------------------------------------------------------------------------------

enum TEventColumn {
  // The values are the column indexes of kEventColumns and must keep its order: ecRawData is 5 and
  // event_raw_data is the sixth column.
  ecItemId, ecId, ecAccountId, ecFormatId, ecDateTime, ecRawData, ecStatus, ecReceivedFrom, ecKissOff, ecType,
  ecTroubleId, ecOperatorName, ecGUID, ecSequence, ecOQ50P, ecIsOQ50P, ecAccountNo, ecReported,
};

constexpr const char* kEventColumns =
    "ItemId, event_id, event_account_id, event_format_id, event_datetime, event_raw_data, event_status, "
    "event_receivedfrom, event_kissoff_datetime, event_eventtype, event_trouble_id, event_operator_name, "
    "event_GUID, event_eventsequence, event_thvxoq50p, event_isoq50pevent, event_eventaccountno, "
    "event_reported_datetime";

// Compared with event_receivedfrom to classify rows without a type, so changing this text would
// turn the receiver's own old events into account events.
constexpr const char* kInternalEventSource = "HRVS-7";

// The format must take exactly one int. A precision pads with zeroes but does not cut: "%.2d"
// makes "05" of 5 and "123" of 123. The buffer has room for the longest 32-bit number, 11
// characters with its sign.
std::string PaddedNumber(const char* format, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Writes straight into the caller's event, so when a later step raises, the fields set up to then
// remain. The plain columns come first for that reason, and the steps that interpret stored bytes
// come after them.
void ReadEventRow(const TSQLiteStatement& row, THVXReceiverEvent& event) {
  event.EventId = static_cast<int32_t>(row.Int(ecId));
  event.EventAccountId = static_cast<int32_t>(row.Int(ecAccountId));
  event.EventFormatID = static_cast<uint8_t>(row.Int(ecFormatId));
  event.EventDateTime = row.Real(ecDateTime);
  event.EventStatus = static_cast<TEventStatus>(row.Int(ecStatus));
  event.EventKissOfDateTime = row.Real(ecKissOff);
  event.ReceivedFrom = row.Text(ecReceivedFrom);
  event.EventType = static_cast<TEventType>(row.Int(ecType));
  event.TroubleID = static_cast<uint16_t>(row.Int(ecTroubleId));
  event.OperatorName = row.Text(ecOperatorName);
  event.EventSequence = static_cast<uint16_t>(row.Int(ecSequence));
  event.IsOQ50PEvent = row.Int(ecIsOQ50P) != 0;
  // Rows of older versions have no type: the receiver's own events name it as their source.
  if (event.EventType == etUnknown)
    event.EventType = event.ReceivedFrom == kInternalEventSource ? etInternalEvent : etAccountEvent;
  // A bad GUID is logged and does not stop the read; the event keeps the GUID it had on entry.
  const std::optional<platform::Guid> guid = platform::StringToGuid(row.Text(ecGUID));
  if (guid)
    event.EventGUID = *guid;
  else
    LogDatabase("events row ItemId " + std::to_string(row.Int(ecItemId)) + ": event_GUID is not a GUID");
  // NULL and an empty blob both mean that there is no description to load.
  const std::string_view description = row.Blob(ecOQ50P);
  if (!description.empty()) {
    foundation::TMemoryStream stream(description);
    event.HVXOQ50P().LoadFromStream(stream);
  }
  foundation::TMemoryStream raw(row.Blob(ecRawData));
  event.SetEventRawData(&raw);
  // The parser has to start at the first byte, wherever the copy left the stream's position.
  event.EventRawData().SetPosition(0);
  event.ParseEvent();
  // Set after ParseEvent, so that the stored account number is the one that remains in the record.
  event.EventRecord.EventAccountNo = row.Text(ecAccountNo);
  event.EventReportDateTime = row.Real(ecReported);
  if (event.IsOQ50PEvent) {
    // Partition 1 and zone 7 give the group "01" and the zone "007". The numbers come from the
    // description loaded above, so this has to follow it.
    event.EventRecord.GroupID = PaddedNumber("%.2d", event.HVXOQ50P().PartitionNo());
    event.EventRecord.ZoneUser = PaddedNumber("%.3d", event.HVXOQ50P().ZoneNo());
  }
}

}  // namespace

// Chooses the driver call by registration type and returns its result. The result is 0, with no
// call made, for a type other than IP or SMS or when the matching callback is empty.
int32_t RegisterAccountInDriver(const THVXReceiverAccount& Account, const TInsertAccountCall& InsertAccount,
                                const TInsertAccountCall& InsertSMSAccount) {
  const TAccountRegistrationType type = Account.AccountRegistrationType();
  const TInsertAccountCall* call = type == tartIP ? &InsertAccount : type == tartSMS ? &InsertSMSAccount : nullptr;
  if (call == nullptr || !*call) return 0;
  TRegisteredAccountEx record;
  Account.SaveAsStructure(record);
  // The driver gets the address of a local record, so it must copy whatever it wants to keep
  // before it returns.
  const int32_t result = (*call)(&record);
  // Has to come after the call, as the driver reads the key from this same record.
  std::memset(record.AccountKey, 0, sizeof record.AccountKey);
  return result;
}

// The message is a fixed text; the actual reason goes to the log in OpenAllTables.
void ShowDatabaseProblem() {
  foundation::AppMessageBox(foundation::TranslateConst(kTextDatabaseProblem, kDatabaseProblemText),
                            foundation::TranslateConst(foundation::kTextProgramCaption, "HRVS-7"),
                            foundation::TMsgDlgType::mtError, {foundation::TMsgDlgBtn::mbOK},
                            {foundation::TranslateConst(foundation::kTextOk, "Ok")});
}

// ---- opening ------------------------------------------------------------------------------

void TReceiverDatabase::OpenAllTables(const std::string& DataFolder, const std::string& DefDataFolder) {
  try {
    Open(DataFolder, DefDataFolder);
  } catch (const std::exception& e) {
    // Closed before the message box, so the file is not held open while the operator reads it.
    // This also ends a connection that failed halfway through its setup.
    FDb.Close();
    LogDatabase(FFileName + " cannot be opened: " + e.what());
    ShowDatabaseProblem();
    // Callers meet one exception type for whatever std::exception stopped the opening, with its
    // text passed on.
    throw EDatabaseOpenError(e.what());
  }
}

// The order matters: folder, file, checks, and only then the settings and changes that write to
// the database. An exception at any step is left to OpenAllTables, which closes the connection.
void TReceiverDatabase::Open(const std::string& DataFolder, const std::string& DefDataFolder) {
  std::error_code error;
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(DataFolder, error);
  if (error) throw std::runtime_error("the data folder cannot be made: " + error.message());
  // The rows are protected by the file's mode: only this user reaches the folder and file.
  if (::chmod(DataFolder.c_str(), 0700) != 0) throw std::runtime_error(SystemError("chmod of the data folder"));
  // No separator is put in between, so the two parts must already join to a valid path.
  FFileName = DataFolder + kDatabaseFileName;

  // lstat looks at the name itself and not at the target of a symbolic link, so a link fails the
  // test for a regular file below.
  struct stat status {};
  if (::lstat(FFileName.c_str(), &status) != 0) {
    // Just "no such file" leads to a new database; a failure such as a denied access must not be
    // taken for a missing file.
    if (errno != ENOENT) throw std::runtime_error(SystemError("stat"));
    // A new, empty file is an empty database; SQLite gives its journal files the same mode.
    const int fd = ::open(FFileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // O_EXCL makes the create fail when something has taken the name since lstat looked, instead
    // of opening it.
    if (fd < 0) throw std::runtime_error(SystemError("create"));
    ::close(fd);
  } else if (!S_ISREG(status.st_mode)) {
    throw std::runtime_error("not a regular file");
  }

  FDb.Open(FFileName);
  // The installation's key seals the secret columns: the one in the installation's Ini folder,
  // else (a database opened outside an installation) one beside the file.
  const std::string& ini = foundation::ApplicationEnvironment.FolderDocGUIDIni;
  // LoadAccountsFromDB takes the path from the connection again through SecretsKeyFile.
  FDb.SetSecretsKeyFile((ini.empty() ? DataFolder : ini) + kSettingsKeyFileName);
  // Nothing is written before the file has shown itself to be a sound database of a version
  // this program knows; not even the log another program left, when this one closes it.
  FDb.SetCheckpointOnClose(false);
  // A row whose fixed bytes have the wrong size is the loaders' to leave out, not a damaged
  // file: the check looks at the file's structure without the column checks.
  FDb.Execute("PRAGMA ignore_check_constraints = ON");
  // A sound file answers with the single row "ok", a damaged one with a description of the
  // problem. No answer at all is treated as a failure as well.
  const std::optional<std::string> check = FDb.QueryText("PRAGMA quick_check");
  FDb.Execute("PRAGMA ignore_check_constraints = OFF");
  if (!check || *check != "ok") throw std::runtime_error("the file fails its quick check");
  // Older versions pass and are upgraded further down; a newer one is refused, because its tables
  // may hold what this program does not know.
  const int version = StoredSchemaVersion(FDb);
  if (version > kDatabaseSchemaVersion)
    throw std::runtime_error("the file has the newer schema version " + std::to_string(version));

  // From here on the file is accepted and may be written to, so the log may be merged into it at
  // closing again.
  FDb.SetCheckpointOnClose(true);
  // A new file has this mode already; this is for one that existed with wider rights.
  if (::chmod(FFileName.c_str(), 0600) != 0) throw std::runtime_error(SystemError("chmod"));
  // SQLite does not raise an error when it cannot change the journal mode, it answers with the
  // mode in force. That is why the answer is compared.
  const std::optional<std::string> journal = FDb.QueryText("PRAGMA journal_mode = WAL");
  if (!journal || *journal != "wal") throw std::runtime_error("the file cannot use a write-ahead log");
  // An acknowledged alarm is on disk when its transaction returns, also after a power cut.
  FDb.Execute("PRAGMA synchronous = FULL");
  // Deleted and rewritten values (enciphered secrets replacing clear ones) leave no bytes behind.
  FDb.Execute("PRAGMA secure_delete = ON");
  // The received events have a writer connection of their own: a save here waits for its
  // group commit rather than failing busy.
  FDb.SetBusyTimeout(10'000);
  // The upgrade is one transaction, so a failure leaves the old tables as they were and the
  // opening fails as a whole.
  if (!SchemaIsCurrent(FDb)) {
    TSQLiteTransaction transaction(FDb);
    CreateOrUpgradeTables(FDb);
    transaction.Commit();
    // version was read before the upgrade, so 0 stands for a file that carried no version until
    // now.
    LogDatabase(version == 0 ? "tables made or brought up to date" : "tables brought up to date");
  }
  // Panel IP passwords an older build stored in clear.
  try {
    // Needs the up-to-date tables and must follow secure_delete, so that the clear text each
    // sealed value replaces is overwritten. A failure is logged and the opening goes on.
    if (const int sealed = SealClearPanelIPPasswords(FDb); sealed > 0)
      LogDatabase(std::to_string(sealed) + " clear panel IP passwords enciphered");
  } catch (const std::exception& e) {
    LogDatabase(std::string("clear panel IP passwords are not enciphered: ") + e.what());
  }
  // Reached just when the database has opened, so a failed opening leaves this file in place. With
  // the error code given, a file that is missing or cannot be removed raises nothing.
  std::filesystem::remove(DefDataFolder + kInstallFileName, error);
}

// Reports a failure by its result and lets no exception out.
bool TReceiverDatabase::CloseAllTables() {
  try {
    FDb.Close();
    return true;
  } catch (...) {
    return false;
  }
}

// ---- loading ------------------------------------------------------------------------------

TDatabaseLoadResult TReceiverDatabase::LoadProfilesFromDB(
    THVXReceiverProfileList& Profiles, const std::function<void(const THVXReceiverProfile&)>& SendProfileToDriver) {
  // The list is emptied before the query runs, so an exception on the way leaves it with the
  // profiles read up to then and not with the former ones.
  Profiles.Clear();
  TDatabaseLoadResult result;
  TSQLiteStatement row = FDb.Prepare(
      "SELECT ItemId, ProfileId, ProfileName, PollingInterval, PollingIntervalTimeUnit, PollingRetryTimeOut, "
      "PollingRetries, PollingRetryTimeoutUnit, SupervisionTime, SupervisionTimeUnit, EventRetryTimeout, "
      "EventRetries, EventRetryTimeUnit FROM profiles ORDER BY ProfileId, ItemId");
  while (row.Step()) {
    auto profile = std::make_unique<THVXReceiverProfile>();
    profile->ItemID = static_cast<int32_t>(row.Int(0));
    profile->SetProfileID(static_cast<uint8_t>(row.Int(1)));
    // The type is not read from the table but follows from the id: up to and including
    // kLastBuiltInProfile a profile is a default one, above it a custom one.
    profile->ProfileType = profile->ProfileID() > kLastBuiltInProfile ? spCustom : spDefault;
    profile->SetProfileName(row.Text(2));
    profile->SetPollingInterval(static_cast<uint32_t>(row.Int(3)));
    profile->SetPollingTimeUnit(static_cast<TTimeUnit>(row.Int(4)));
    profile->SetPollingRetryTimeOut(static_cast<uint32_t>(row.Int(5)));
    profile->SetPollingRetries(static_cast<uint8_t>(row.Int(6)));
    profile->SetPollingRetryTimeUnit(static_cast<TTimeUnit>(row.Int(7)));
    profile->SetSupervisionTimeOut(static_cast<uint32_t>(row.Int(8)));
    profile->SetSupervisionTimeUnit(static_cast<TTimeUnit>(row.Int(9)));
    profile->SetEventTimeOut(static_cast<uint8_t>(row.Int(10)));
    profile->SetEventRetries(static_cast<uint8_t>(row.Int(11)));
    profile->SetEventTimeoutUnit(static_cast<TTimeUnit>(row.Int(12)));
    // The pointer is empty after the move, so the reference is taken first; it relies on the list
    // keeping the object alive.
    THVXReceiverProfile& added = *profile;
    Profiles.Add(std::move(profile));
    if (SendProfileToDriver) SendProfileToDriver(added);
    // Follows the setters and the driver callback, so the profile ends the load unmarked, as its
    // row already holds these values.
    added.SetChanged(false);
    ++result.Loaded;
  }
  return result;
}

TDatabaseLoadResult TReceiverDatabase::LoadAccountsFromDB(
    THVXReceiverAccountList& Accounts, THVXReceiverProfileList& Profiles,
    const std::function<void(const THVXReceiverAccount&)>& RegisterInDriver) {
  Accounts.Clear();
  TDatabaseLoadResult result;
  // New GUIDs are gathered here and written after the loop: SQLite does not define what a running
  // SELECT returns for rows of its table that are changed meanwhile. The inner block also ends
  // that statement and the cipher before the update begins.
  std::vector<std::pair<int64_t, platform::Guid>> newGUIDs;
  {
    // Every row's panel IP password opens with the same key: read and derived once.
    TOperatorSecretCipher cipher(FDb.SecretsKeyFile());
    cipher.KeepDerivedKey();
    TSQLiteStatement row = FDb.Prepare(kSelectAccounts);
    while (row.Step()) {
      std::unique_ptr<THVXReceiverAccount> account;
      // Just TRowError costs a single row. It does not derive from std::exception, and other
      // exceptions, such as a database error, end the whole load.
      try {
        account = ReadAccountRow(cipher, row);
      } catch (const TRowError& error) {
        LogLeftOut("accounts", row.Int(acItemId), error);
        ++result.Skipped;
        continue;
      }
      // Done before the driver is called, so the driver already sees the account with its final
      // GUID.
      if (platform::IsNullGuid(account->AccountGUID)) {
        account->AccountGUID = platform::CreateGuid();
        newGUIDs.emplace_back(row.Int(acItemId), account->AccountGUID);
      }
      // A deleted account is still listed and counted, but it is not registered in the driver.
      if (account->AccountStatus != tasDeleted && RegisterInDriver) RegisterInDriver(*account);
      // Copied out first, because the account pointer is empty once the list has taken it.
      const uint8_t profile = account->AccountProfile;
      Accounts.Add(std::move(account));
      Profiles.UpdateProfileAccountsCount(profile, 0);
      ++result.Loaded;
    }
  }
  // One transaction for the whole set. If it fails, the exception leaves the load although the
  // list is already filled, and the next load makes other GUIDs for these rows.
  if (!newGUIDs.empty()) {
    TSQLiteTransaction transaction(FDb);
    TSQLiteStatement update = FDb.Prepare("UPDATE accounts SET account_panelGUID = ?1 WHERE ItemId = ?2");
    for (const auto& [itemId, guid] : newGUIDs) {
      update.Reset();
      update.BindText(1, platform::GuidToString(guid)).Bind(2, itemId);
      update.Run();
    }
    transaction.Commit();
  }
  return result;
}

TDatabaseLoadResult TReceiverDatabase::LoadEventsFromDB(THVXReceiverEventList& Events, int32_t BufferEventsMaxCount) {
  Events.Clear();
  TDatabaseLoadResult result;
  // SQLite reads a negative LIMIT as no limit: a limit below 1 loads nothing.
  if (BufferEventsMaxCount > 0) {
    // The inner query picks the newest rows and the outer one puts them back in ascending order.
    // With ItemIds 1 to 10 and a limit of 3, the inner one yields 10, 9, 8 and the list receives
    // 8, 9, 10.
    TSQLiteStatement row = FDb.Prepare(std::string("SELECT * FROM (SELECT ") + kEventColumns +
                                       " FROM events ORDER BY ItemId DESC LIMIT ?1) ORDER BY ItemId");
    row.Bind(1, static_cast<int64_t>(BufferEventsMaxCount));
    while (row.Step()) {
      // Made outside the try block, so that the event still exists after a failed read and can be
      // listed.
      auto event = std::make_unique<THVXReceiverEvent>();
      try {
        ReadEventRow(row, *event);
      } catch (const std::exception& e) {
        // The event is listed with what could be read.
        LogDatabase("events row ItemId " + std::to_string(row.Int(ecItemId)) + " read in part: " + e.what());
      }
      Events.Add(std::move(event));
      // Events read in part are counted as loaded too; nothing is counted as skipped here.
      ++result.Loaded;
    }
  }
  // Runs on the filled list, and also when the limit let no event be loaded.
  if (ReinsertCMSDownEvents) ReinsertCMSDownEvents(Events);
  return result;
}

}  // namespace receiver
