// TDMHalvionReceiver: the receiver's one data module. It owns the receiver settings and
// lists and every receiver worker; DataModuleCreate is the receiver's start (the driver's
// host thread, the driver and its configuration), DataModuleDestroy the stop.
//
// Workers that live elsewhere (backup manager, file-lifetime thread, live-streaming task,
// FTP sessions and servers, save-event thread, panel-event tables, database, e-mail, CSV
// log) enter the start, the stop and the configuration through the slots of
// TDataModuleSlots, at their steps; an empty slot does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/exports/hvnet_exports.h"
#include "platform/clock.h"
#include "receiver/backup/backup_manager.h"
#include "receiver/datamodule/driver_api.h"
#include "receiver/datamodule/monitoring_window.h"
#include "receiver/datamodule/send_email_manager.h"
#include "receiver/datamodule/sm_thread.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_event_objects.h"
#include "receiver/records/receiver_operators.h"
#include "receiver/records/receiver_profiles.h"
#include "receiver/records/receiver_settings.h"

namespace comm {
class TNXCustomEvent;
}

namespace receiver {

class TMainThread;
class TDMHalvionReceiver;
class IPanelLabelSource;
class TDMSaveEventThread;
class TReceiverDatabase;
class TDatabaseReader;
class TDatabaseWriter;
class TOperatorTable;
struct TStoringEvents;

// Modal results of the import question (the overwrite dialog).
inline constexpr int kImportCancel = 2;
inline constexpr int kImportOverwrite = 6;
inline constexpr int kImportKeep = 7;
struct TImportAnswer {
  int ModalResult = kImportCancel;
  bool ApplyToAll = false;
};

// The data module's events (each called only when assigned; Sender is the data module).
// The windows' login check of a user name and password.
struct TLoginCheck {
  bool Valid = false;
  int32_t OperatorID = -1;  // the named operator, -1 for an unknown user name
  // False shows "Access denied" rather than "Invalid user name/password": the row's
  // user_enabled (and, for operators other than the administrator, no lock on the row).
  // An unknown user name counts as access.
  bool Access = false;
  // The row demands a new password before the login completes (user_defaultpassword, or the
  // administrator still on the installer's default password).
  bool MustChangePassword = false;
};

struct TDataModuleEvents {
  using TDMCOMStatusNotifyEvent = std::function<void(TDMHalvionReceiver& Sender, const TDMMessage& Msg)>;
  using TDMNotify = std::function<void(TDMHalvionReceiver& Sender)>;
  using TDMReceiverAccountNotify = std::function<void(TDMHalvionReceiver& Sender, THVXReceiverAccount* Account)>;
  using TDMIntegerNotify = std::function<void(TDMHalvionReceiver& Sender, int32_t Value)>;

  TDMCOMStatusNotifyEvent OnGPRSModemConnect, OnGPRSModemConfigure, OnOutputDeviceConnect,
      OnOutputDeviceSocketListen, OnOutputDeviceDisconnect, OnCOMPortClose, OnSocketOpen,
      OnSocketClose;
  TDMReceiverAccountNotify OnAccountRegistration, OnAccountUpdate, OnAccountDelete, OnAccountPurge;
  std::function<void(TDMHalvionReceiver& Sender, THVXReceiverAccount* Account, int32_t ResultCode)>
      OnAccountProfileUpdate;
  TDMIntegerNotify OnGPRSSignalStrengthUpdate;  // Result: the signal level
  TDMNotify OnDeleteAccount, OnTransmit, OnReceive, OnClearVSTEvents, OnSessionTimeOut,
      OnRefreshEventGrid;
  TDMIntegerNotify OnCMSLogin, OnCMSLogout;   // OperatorID
  TDMIntegerNotify OnImportProgress;          // Percent
  TDMIntegerNotify OnImportSuccessfull;       // Count; raised after the driver's message was handed over
  // One account's status changed, or every account's (then the last account's id).
  std::function<void(TDMHalvionReceiver& Sender, int32_t Result, int32_t AccountID)> OnAccountStatusChanged;
  // The main events windows' logo and status bar after a settings change (UpdateEventsForm).
  TDMNotify UpdateEventsForm;
  // The import question of a duplicate account (the overwrite dialog of the windows);
  // unassigned, the import is cancelled. Asked in the main thread after the driver's message
  // was handed over, holding no lock: the driver's messages go on while the operator answers.
  std::function<TImportAnswer(TDMHalvionReceiver& Sender, const std::string& Description)>
      AskImportOverwrite;
  // A received event is listed (its EventId 0 when its row could not be written).
  std::function<void(TDMHalvionReceiver& Sender, THVXReceiverEvent* Event)> OnNewEvent;
  // The oldest event (by its id) leaves the full list; raised after its row is gone.
  TDMIntegerNotify OnMaxEventCount;
  // An event's reporting status or download state changed.
  std::function<void(TDMHalvionReceiver& Sender, THVXReceiverEvent* Event)> OnEventStatusChanged;
  // An events restore ended well: the job holds the restored events (it stays listed until
  // DeleteRestoredEventJob).
  std::function<void(TDMHalvionReceiver& Sender, TBackupRestoreJob* BackupRestoreJob)> OnEventsRestored;
  // A backup (Accounts: of the accounts, else of the events) wrote no archive: its result code.
  std::function<void(TDMHalvionReceiver& Sender, bool Accounts, int32_t ResultCode)> OnBackupFailed;
  // An accounts restore was merged: the restored accounts whose number, and those whose MAC
  // address, another account already has (the lists are freed after the call). Raised in the
  // main thread after the completion message was handed over, holding no lock.
  std::function<void(TDMHalvionReceiver& Sender, THVXReceiverAccountList& DuplicateAccountNoList,
                     THVXReceiverAccountList& DuplicateMACAddressList)>
      OnAccountsRestored;
};

// Where the workers of other units enter. Start slots run at their start step, Stop slots
// at the stop (after the driver-host thread is joined and hand-overs are refused, before
// the driver and the lists are freed); they must join what they started. StopSaveEventThread
// runs earlier, while the main thread still serves hand-overs, so that the deliveries its
// thread holds are saved.
struct TDataModuleSlots {
  using TStep = std::function<void(TDMHalvionReceiver& DM)>;
  using TStopStep = std::function<void()>;
  using THandler = std::function<void(TDMHalvionReceiver& DM, const TDMMessage& Msg)>;

  TStep StartPanelEventTables, StartFTPSessionList;  // start step 10
  TStep StartBackupManager;                          // 11
  TStep CreateFileLifeTimeThread;                    // 12
  TStep SetUpEventBackupTime;                        // 13
  TStep ConfigureProxyServer, ConfigureFTPServer;    // UpdateHVNETDriver 4 and 5
  TStep ResetEventCodePages;                         // 15
  TStep OpenAllTables;                               // 16
  TStep LoadOperatorsAndProfiles, LoadAccountsAndEvents;  // 17, around the fixed profiles
  TStep StartSaveEventThread;         // 20
  TStep StartEmailManager, StartLiveStreamingTask;  // 21
  TStep StartEventLogger;             // the CSV log, from the settings
  TStep ConfigureFileLifeTime;        // ConfigureHVNET step 5
  TStep CleanUpVideoFiles;

  TStopStep StopBackupManager, StopFileLifeTimeThread, StopSaveEventThread, StopEmailManager,
      StopLiveStreamingTask, FreePanelEventTables, FreeFTPSessionList, FreeEventLogger;
  TStopStep CloseAllTables;  // the last step of the stop

  // Driver messages handled by other units: backups (1149 to 1153, 1182) and the central
  // station's requests (1324 to 1341). The event messages (1129, 1143, 1177, 1179 to 1181)
  // go to EventMessage when it is set, else to the module's own handlers.
  THandler EventMessage, BackupMessage, CMSRequest;
  // Reports again the events whose report waited for the automation software (asked when
  // internal event 4 follows internal event 3).
  TStep ReinsertCMSDownEvents;
  // The automatic accounts backup after a registration (under ReceiverListsLock).
  TStep PrepareAutoAccountsBackup;
  // Closes the panel-event table of that name when it is open; true when it was.
  std::function<bool(TDMHalvionReceiver& DM, const std::string& TableName)> ClosePanelEventTable;
};

// What the module needs of the site manager (implemented with the site tree).
class ISiteManager {
 public:
  // Removes the site of the account with that item number unless its panel is connected.
  virtual void DeletePanelFromSite(int32_t ItemNo) = 0;
  // A live panel event got its row (EventID): raises the site manager's OnSaveEventToTable
  // with the id and the event's buffered flag, unless the site manager is exiting.
  virtual void NotifyNewEventSavedToDatabase(int64_t EventID, comm::TNXCustomEvent& Event) {
    (void)EventID;
    (void)Event;
  }
  // The labels and names the panel-event details read; null: numbered defaults.
  virtual IPanelLabelSource* PanelLabels() { return nullptr; }

 protected:
  ~ISiteManager() = default;
};

class TAccountTable;
class TPanelEventTables;

class TDMHalvionReceiver {
 public:
  // Driver: the exports to call (HVNETDriver() in the program).
  TDMHalvionReceiver(TMainThread& MainThread, const THVNETDriverApi& Driver);
  ~TDMHalvionReceiver();  // DataModuleDestroy when not yet run
  TDMHalvionReceiver(const TDMHalvionReceiver&) = delete;
  TDMHalvionReceiver& operator=(const TDMHalvionReceiver&) = delete;

  TDataModuleEvents Events;
  TDataModuleSlots Slots;

  // The start, in the main thread. 0, or E_FAIL when a step failed: the step and the error
  // are logged and the steps after it are skipped; the caller decides whether to go on (the
  // window build) or to stop (the program without windows).
  HRESULT DataModuleCreate();
  // The stop, in the main thread; also after a failed start. Runs once.
  void DataModuleDestroy();
  // The step that failed at start (0: none) and its error text.
  int FailedStartStep() const { return FFailedStep; }
  const std::string& FailedStartError() const { return FFailedError; }

  // Driver configuration.
  void UpdateHVNETDriver();
  void ConfigureHVNET();
  void ConfigureIPRLogSystem();
  void ConfigureOutput();
  void ConfigureCMS();
  void ConfigureWANs();
  void ConfigureSMSModem();
  bool Stop();
  void SendProfileToDriver(const THVXReceiverProfile& Profile);
  void PrepareSMSProfileChangedNotification(uint8_t EventTimeout);
  void PrepareOQ50PProfileChangedNotification();
  void CleanUpVideoFiles();

  // One of the receiver's own events (an internal event) through the driver.
  void InsertInternalEvent(int32_t EventID, int32_t OperatorID);
  // The driver's import of an account file (its export ImportNRX840Accounts): its result,
  // E_FAIL without the export. Progress and the end come as driver messages.
  int32_t ImportDriverAccounts(const char16_t* FileName);
  // The custom logo the operator chose, copied into the installation's Images folder (made
  // when missing; a file of that name is replaced): the copy's name, or empty with Error.
  static std::string CopyCustomLogo(const std::string& Source, std::string& Error);

  // Lets the main events windows show the changed settings (nothing without windows).
  void UpdateEventsForm() {
    if (Events.UpdateEventsForm) Events.UpdateEventsForm(*this);
  }

  // Handles one driver message (the main thread's side of the host thread).
  void DispatchDriverMessage(const TDMMessage& Msg);
  // Gives the driver the operator's answer to its import question, under ReceiverListsLock:
  // overwrite or keep (with apply-to-all), anything else cancels the import.
  void AnswerImportQuestion(const TImportAnswer& Answer);
  // Asks the driver to cancel the running account import.
  void CancelAccountImport() { AnswerImportQuestion(TImportAnswer{}); }

  THVXReceiverSettings* HVXReceiverSettings() const { return FHVXReceiverSettings.get(); }
  THVXReceiverAccountList* HVXReceiverAccountList() const { return FHVXReceiverAccountList.get(); }
  THVXReceiverAccountGroupList* HVXReceiverAccountGroupList() const {
    return FHVXReceiverAccountGroupList.get();
  }
  THVXReceiverEventList* HVXReceiverEventList() const { return FHVXReceiverEventList.get(); }
  // Reads of the lists for the windows, each under ReceiverListsLock for its own length:
  // every listed event in list order; the oldest event when its id is EventID (else null);
  // the number of account groups and of listed events.
  void ForEachListedEvent(const std::function<void(THVXReceiverEvent&)>& Visit) const;
  const THVXReceiverEvent* OldestEventWithId(int32_t EventID) const;
  void ListCounts(int& AccountGroups, int& Events) const;
  THVXReceiverProfileList* HVXReceiverProfileList() const { return FHVXReceiverProfileList.get(); }
  THVXReceiverOperatorList* HVXReceiverOperatorList() const { return FHVXReceiverOperatorList.get(); }
  TMainThread& MainThread() const { return FMainThread; }
  // Expires with the module: tasks that outlive a stop look at it before they touch it.
  std::weak_ptr<const bool> AliveToken() const { return FAlive; }
  const THVNETDriverApi& Driver() const { return FDriver; }
  TSMThread* SMThread() const { return FSMThread.get(); }
  // The host thread's id (0 before it runs).
  platform::ThreadId HostThreadID() const;

  // The logged-in operator (the settings' CurrentUser).
  int32_t CurrentOperatorID() const;
  void SetCurrentOperatorID(int32_t Value);

  // Notification e-mails (data_module_email.cpp) through the e-mail manager, which
  // Slots.StartEmailManager sets (start step 21) and Slots.StopEmailManager frees. E_FAIL,
  // queuing and sending nothing, with SMTP off or without a manager.
  HRESULT PushEmail(const std::string& Subject, const std::string& Body, const std::string& Recipient);
  HRESULT SendEmail(TEmailNotify OnSuccessfull, TEmailNotify OnFail, TEmailNotify OnCancel);
  HRESULT TestEmail(const std::string& Username, const std::string& Recipient, TEmailNotify OnSuccessfull,
                    TEmailNotify OnFail, TEmailNotify OnCancel);
  TSendEmailManager* SendEmailManager() const { return FSendEmailManager.get(); }
  void SetSendEmailManager(std::unique_ptr<TSendEmailManager> Manager) { FSendEmailManager = std::move(Manager); }

  // ---- Operators (data_module_operators.cpp) ----
  // The operators live in table users of the receiver database, which the program's
  // database slot sets (not owned; null: every table operation raises). Id 0 is the
  // administrator, whose row also carries the application lock.
  void SetReceiverDatabase(TReceiverDatabase* Database);
  TReceiverDatabase* ReceiverDatabase() const { return FReceiverDatabase; }
  // The administrator's first user name and password (the installer's keys of "Data.cfg");
  // empty: no administrator row is made. PasswordDrawn: the password was drawn at random for
  // this installation (see OperatorHasDefaultPassword).
  void SetAdminDefaults(const std::string& UserName, const std::string& Password, bool PasswordDrawn = false);
  // The local clock of the lock and of the administrator's first access (a test sets another).
  std::function<platform::DateTime()> OperatorClock = platform::Now;
  // The open monitoring windows (registered by the windows).
  TMonitoringWindows MonitoringWindows;

  bool IsAdminUserName(const std::string& UserName);
  bool IsAdminDefaultPassword();
  bool IsValidSecretAnswer(const std::string& UserName, int32_t QuestionID, std::string& Password,
                           const std::string& SecretAnswer);
  bool SetUserDefaultPassword(int32_t OperatorID);
  THVXReceiverOperator* GetOperator(int32_t OperatorID) const;
  THVXReceiverOperator* GetOperator(const std::string& UserName) const;
  THVXReceiverOperator* GetAdminOperator() const { return GetOperator(0); }
  THVXReceiverOperator* GetCurrentOperator() const { return GetOperator(CurrentOperatorID()); }
  std::string GetCurrentOperatorUserName() const;
  int32_t GetCurrentOperatorID() const { return CurrentOperatorID(); }
  int32_t GetOperatorGroup(int32_t OperatorID) const;
  int32_t GetCurrentOperatorGroup() const { return GetOperatorGroup(CurrentOperatorID()); }
  bool OperatorCanMonitorAccount(int32_t OperatorID, const THVXReceiverAccount* Account,
                                 bool& AccountConnected) const;
  bool CurrentOperatorCanConnectAccount(const THVXReceiverAccount* Account, bool& AccountConnected) const;
  bool GetAccountConnectedStatus(const THVXReceiverAccount* Account) const;
  bool DisableOperator(int32_t OperatorID, bool NotifyByEmail);
  HRESULT LockApp(int32_t LockStatus);
  HRESULT UnlockApp(const std::string& Key);
  bool AppIsLock();
  static std::string FormatKey(const std::string& Text);
  void FillOperatorList();
  THVXReceiverOperator* AddOperator();
  HRESULT DeleteOperator(int32_t OperatorID);
  HRESULT SaveOperatorsToDB();
  HRESULT SaveOperatorToDB(THVXReceiverOperator* Operator);
  // The lock lasts this long after it is set.
  static constexpr int kAppLockSeconds = 900;
  // Whether the operator still has a password nobody chose: the administrator's first
  // password (the installer's) or one marked user_defaultpassword. False without a row.
  // The administrator's first password counts only when others may know it: one drawn for
  // this installation (and printed once to its installer) does not, unless it is the
  // well-known one.
  bool OperatorHasDefaultPassword(int32_t OperatorID);
  // SaveOperatorToDB for an operator that has no row yet: the row is inserted.
  HRESULT InsertOperatorToDB(THVXReceiverOperator* Operator);

  // ---- The windows' login and the password recovery by e-mail ----
  // Creates the administrator row when missing, then finds the row whose user name equals
  // UserName exactly (untrimmed, case-sensitive). The administrator's row is not barred by
  // user_enabled or user_lockstatus (its lock columns are the application lock): its right
  // password clears the lock. On success the row's operator becomes the current one.
  // A password mailed by the recovery (SetRecoveryPassword) logs in too, once: it becomes the
  // operator's password, to be changed at this login; the password it was mailed for stays
  // valid until then.
  TLoginCheck CheckLoginPassword(const std::string& UserName, const std::string& Password);
  // The unlock key of the current lock (as typed, without braces) and the administrator's
  // address; false when the administrator row is missing.
  bool ReadAdminUnlockKey(std::string& Key, std::string& EmailAddress);
  // At most this many recovery mails per operator within an hour.
  static constexpr int kRecoveryMailsPerHour = 3;
  // Whether a recovery mail may go to the operator now; an allowed one is counted.
  bool RecoveryMailAllowed(int32_t OperatorID);
  // The password a recovery mail carried, pending until it is used at a login.
  void SetRecoveryPassword(int32_t OperatorID, const std::string& Password);

  // ---- The central station's session (the CMS request handlers) ----
  // The operator the driver holds the central station's session for: set when a login reply
  // that is not negative went out, -1 after every logout (also the driver's own at a
  // time-out) and when the driver's configuration leaves no central-station input.
  int32_t CMSSessionOperatorID() const { return FCMSSessionOperatorID; }
  void SetCMSSessionOperatorID(int32_t OperatorID) { FCMSSessionOperatorID = OperatorID; }

  // ---- Accounts and the recycle bin (data_module_accounts.cpp) ----
  // The site manager (not owned; null: no site tree).
  ISiteManager* SiteManager = nullptr;
  ISiteManager* GetSiteManager() const { return SiteManager; }
  // The panel-event tables (ConnectPanelEventTables: from start step 10 to the stop; null
  // otherwise).
  TPanelEventTables* PanelEventTables = nullptr;
  // The save-event thread of the panel events the site manager delivers
  // (ConnectSaveEventThread: from start step 20 until its stop; null otherwise).
  TDMSaveEventThread* SaveEventThread = nullptr;
  // Each write is one transaction; a database failure passes on (E_FAIL for no account).
  // SaveAccountsToDB writes every listed account in one transaction.
  HRESULT SaveAccountsToDB();
  // The settings dialog's panel settings of accounts (the nine fields the dialog edits: panel
  // control, security level, IP port and password, user code, call-back, last phone number,
  // language, label) onto the listed accounts of the same ids, written in one transaction:
  // on a failure no row and no listed account changes (E_FAIL). Under the lists' lock.
  HRESULT ApplyAccountPanelSettings(const std::vector<const THVXReceiverAccount*>& Edited);
  // After a settings change: the accounts that still use a default panel IP password (the
  // one their module takes) get the changed default, in one transaction, and new accounts
  // take it from now on. The number of accounts changed.
  int ApplyDefaultPanelIPPasswords();
  HRESULT SaveAccountToDB(THVXReceiverAccount* Account);
  HRESULT UpdateAccountIDToDB(THVXReceiverAccount* Account, int32_t NewID);
  HRESULT UpdateAccountStatusToDB(THVXReceiverAccount* Account);
  // The first match in list order; a number is compared as its 4-digit hexadecimal text.
  THVXReceiverAccount* GetAccount(int32_t AccountID) const;
  THVXReceiverAccount* GetAccountNo(int32_t AccountNumber, const std::string& MACAddress) const;
  THVXReceiverAccount* GetIPModuleAccount(int32_t AccountNumber) const;
  THVXReceiverAccount* GetVURModuleAccount(int32_t AccountNumber) const;
  THVXReceiverAccount* GetModuleAccount(int32_t AccountNumber) const;
  THVXReceiverAccount* GetPanelAccount(int32_t AccountNumber) const;
  // Status and last polling time of one account, or of all (none given), unless in the
  // recycle bin; OnAccountStatusChanged once.
  void SetAccountStatus(TAccountStatus Status, THVXReceiverAccount* Account);
  // Start step 18 and the driver's stop: every account not in the recycle bin is unknown.
  void SetAllAccountsStatusUnknown();
  // The caller has set status tasDeleted and the deletion date. The row is written first;
  // the driver forgets the account (internal events 4132, and 4099 with no account left of
  // its number) only after that.
  void MoveAccountToRecycleBin(THVXReceiverAccount* Account, int32_t AccountsLeft);
  void RestoreAccountFromRecycleBin(THVXReceiverAccount* Account);
  // Row, panel records and panel-event table go together; a failure is logged and leaves
  // the account in the recycle bin.
  void PurgeAccountFromRecycleBin(foundation::TStream* MACAddress, TAccountRegistrationType RegistrationType);
  int32_t DeletePanel(THVXReceiverAccount& Account);
  int32_t GetLastAccountItemID();
  void UpdateDBAccountAccess();
  int32_t GetHigherAccountCount(int32_t ItemID);
  bool DoInitAccountUpdate(THVXReceiverAccount* Account);
  void RequestSignalStrengthUpdate();
  // E_FAIL for a blank number or text; else the driver's answer (the texts go untrimmed).
  HRESULT SendSMSMessage(const std::string& PhoneNumber, const std::string& Text);

  // ---- Security profiles (data_module_profiles.cpp) ----
  // Every profile's row in one transaction (E_FAIL without a list; a database failure rolls
  // back and passes on); after the commit the changed profiles go to the driver.
  HRESULT SaveProfilesToDB();
  // The settings dialog's edited and added profiles (its copies) onto the listed ones (a new
  // id is added; the accounts count stays the module's), then SaveProfilesToDB.
  HRESULT ApplyEditedProfiles(const std::vector<const THVXReceiverProfile*>& Edited);
  // Copies of the profile, operator and account lists, taken together under the lists' lock
  // (the settings dialog edits them).
  void CopyLists(THVXReceiverProfileList& Profiles, THVXReceiverOperatorList& Operators,
                 THVXReceiverAccountList& Accounts);
  // A new profile with the next free id, listed (saved with SaveProfilesToDB); null when
  // the list is full.
  THVXReceiverProfile* AddSecurityProfile();
  THVXReceiverProfile* GetSecurityProfile(int32_t ProfileID) const;
  // Built-in profiles and profiles in use stay (0). Otherwise the row goes, then the
  // driver's profile; E_FAIL when the row cannot be deleted.
  HRESULT DeleteSecurityProfile(int32_t ProfileID);

  // ---- Backups (data_module_backups.cpp) ----
  // The backup manager (Slots.StartBackupManager sets it through ConnectBackupManager).
  TBackupMgrThread* BackupMgrThread() const { return FBackupMgrThread.get(); }
  void SetBackupMgrThread(std::unique_ptr<TBackupMgrThread> Thread);
  // The archive name of a backup type: folder, prefix, fixed word, time without leading
  // zeros; empty for another type. An empty or relative folder is taken inside the
  // installation's backup folder of its kind (made, owner only, when missing): an archive
  // never lands in the working folder.
  std::string BuildBackupFileName(TBackupType BackupType) const;
  // The installation's own backup folder of accounts or events archives (no trailing
  // delimiter), the default of the backup folder settings.
  static std::string InstallationBackupFolder(bool Accounts);
  // The automatic events backup on the main thread's timer: hours (unit 2) or days (3),
  // counted in 64 bits; any other unit leaves it off.
  void SetUpEventBackupTime();
  // 0 when accounts or events were asked, else E_FAIL.
  HRESULT BackupAccounts(bool BackupAccounts, bool BackupEvents);
  void PrepareEventsForBackup(TBackupType BackupType);
  // Copies the account list under ReceiverListsLock (re-entrant: the driver-message
  // handlers already hold it).
  void PrepareAccountsForBackup(TBackupType BackupType);
  // A restore job for the archive; Password for this job only, else BackupFilePassword.
  void InitEventsRestore(const std::string& FileName, const std::optional<std::string>& Password = std::nullopt);
  void InitAccountsRestore(const std::string& FileName, const std::optional<std::string>& Password = std::nullopt);
  // The backup manager's completion messages (1149, 1150, 1152, 1153) and 1182.
  void HandleBackupMessage(const TDMMessage& Msg);
  // Removes that job from the backup manager's list when it is there (the restored-events
  // view is done with an events restore).
  void DeleteRestoredEventJob(int32_t JobId);

  // ---- Received events (data_module_events.cpp) ----
  // The event messages of the driver (1129, 1143, 1177, 1179 to 1181).
  void HandleEventMessage(const TDMMessage& Msg);
  // Fetches the driver's event, matches its account and stores it (under ReceiverListsLock).
  void StoreNewEvent(int32_t DriverEventID, TAccountRegistrationType RegistrationType);
  // Queues the event's row for the database writer: in one transaction the oldest event's
  // row goes (the list is full, counting the events still queued) and the event's row is
  // written, together with whatever else arrived meanwhile. Only after that commit, in the
  // main thread, OnMaxEventCount and the oldest event leave the list and the event is
  // listed and announced with OnNewEvent, in arrival order. An event whose row could not be
  // written is listed and announced all the same, with event id 0 and an error line (at
  // once while the database is not open). The caller holds ReceiverListsLock.
  void StoreEvent(std::unique_ptr<THVXReceiverEvent> Event);
  // A reporting-status change: the listed event (or the one still queued) takes it at once;
  // its row follows through the writer.
  void HandleEventStatusChange(int32_t DriverEventID);
  // The writer of the received events' rows: its own connection to the open database,
  // opened on first use; null while the database is not open or the connection cannot be
  // made.
  TDatabaseWriter* EventWriter();
  // The reader of the windows' counts and pages of rows: its own connection to the open
  // database, opened on first use; null while the database is not open, once the stop began
  // or when the connection cannot be made.
  TDatabaseReader* DatabaseReader();
  // In the main thread: runs the main thread's tasks until every queued event write has
  // committed and its outcome is applied (listed, announced), or the time-out passes; true
  // when done.
  bool WaitForStoredEvents(uint32_t TimeoutMs = 60'000);
  // Events queued for their rows and not yet listed.
  int QueuedEvents() const;
  // The download state of a video-verification event (1179 to 1181; wParam: the driver's
  // download manager).
  void HandleVideoDownload(const TDMMessage& Msg);
  // The events window's hint for an event's account: its lines joined by CR.
  void GetAccountInfo(int32_t AccountID, std::string& Text) const;

  // The operator inactivity count-down (data_module_email.cpp). The setter takes minutes,
  // keeps seconds and starts the one-second timer when the count is above 0; any operator
  // activity calls it again with the settings' SessionTimeOut. The timer's tick counts down
  // while UseInactivityTimeOut is on and raises OnSessionTimeOut when the count reaches 0.
  void SetInactivityTimeOut(int32_t Minutes);
  void TimerSessionTimeOutTimer();
  int32_t InactivityTimeOut = 0;  // seconds
  bool UseInactivityTimeOut = false;
  bool AutoReconnectOutput = false;
  bool AutomationSoftwareLost = false;
  int32_t BufferedCount = 0, TotalBufferedCount = 0, IgnoredEventCount = 0;

  // How long the stop lets the host thread hand over what the driver had queued.
  static constexpr uint32_t kHostDrainMs = 5000;
  // How long the stop keeps the main thread applying the writer's outcomes once the host
  // thread is closed (the writer itself commits everything queued, however long it takes).
  static constexpr uint32_t kWriterDrainMs = 60'000;

 private:
  void RunStartSteps();
  void AccountMessageUnderLock(const TDMMessage& Msg);
  void AccountMessage(const TDMMessage& Msg);
  void AccountRegistration(const TDMMessage& Msg, TAccountRegistrationType Type);
  void AccountUpdate(const TDMMessage& Msg);
  void AccountPoll(const TDMMessage& Msg, TAccountRegistrationType Type);
  void FreeAccountID(int32_t AccountID, const THVXReceiverAccount* Except);
  void InsertAccountEvent(int32_t EventID, int32_t OperatorID, const THVXReceiverAccount& Account);
  TAccountTable AccountTable();
  void ImportAccountExists(const TDMMessage& Msg);
  void ImportProgress(const TDMMessage& Msg);
  void SocketClosed(const TDMMessage& Msg);
  void Raise(const TDataModuleEvents::TDMCOMStatusNotifyEvent& Event, const TDMMessage& Msg);
  // Runs Task in the main thread once the running hand-over has returned: a window it opens
  // then holds up no driver message. From the start of the stop Dropped runs instead; neither
  // runs once the module is freed. A task that waited for a window looks at Serving again.
  void AfterHandOver(std::function<void()> Task, std::function<void()> Dropped = {});
  static bool Serving(const std::weak_ptr<const bool>& Alive, const TDMHalvionReceiver* Module) {
    return !Alive.expired() && !Module->FDestroyed;
  }

  TMainThread& FMainThread;
  const THVNETDriverApi FDriver;
  std::unique_ptr<THVXReceiverSettings> FHVXReceiverSettings;
  std::unique_ptr<THVXReceiverAccountList> FHVXReceiverAccountList;
  std::unique_ptr<THVXReceiverAccountGroupList> FHVXReceiverAccountGroupList;
  std::unique_ptr<THVXReceiverEventList> FHVXReceiverEventList;
  std::unique_ptr<THVXReceiverProfileList> FHVXReceiverProfileList;
  std::unique_ptr<THVXReceiverOperatorList> FHVXReceiverOperatorList;
  std::unique_ptr<TSMThread> FSMThread;
  std::unique_ptr<TSendEmailManager> FSendEmailManager;
  std::unique_ptr<TBackupMgrThread> FBackupMgrThread;
  TBackupRestoreJobPtr NewBackupJob(TBackupRestoreJobTag Tag, TBackupType BackupType);
  void EventsBackupEnded(const TBackupRestoreJobPtr& Job, int32_t ResultCode);
  // A backup job's end: its internal event when the archive was written; else the failure
  // is logged and reported (OnBackupFailed).
  void BackupEnded(bool Accounts, int32_t ResultCode);
  void DeleteArchivedEvents(const TBackupRestoreJob& Job);
  void MergeRestoredAccounts(TBackupRestoreJob& Job);
  void ShowRestoreFailure(int32_t ResultCode);
  TOperatorTable& OperatorTable();
  TReceiverDatabase* FReceiverDatabase = nullptr;
  // The received events' writer and the events it holds (data_module_events.cpp).
  std::unique_ptr<TDatabaseWriter> FEventWriter;
  std::shared_ptr<TStoringEvents> FStoring;
  bool FEventWriterStopped = false;
  void StopEventWriter();
  std::unique_ptr<TDatabaseReader> FDatabaseReader;
  bool FDatabaseReaderStopped = false;
  void StopDatabaseReader();
  void ListEvent(std::unique_ptr<THVXReceiverEvent> Event, const THVXReceiverEvent* Oldest);
  int32_t FCMSSessionOperatorID = -1;
  // Whether the WAN and the modem were enabled when the driver last brought them up.
  bool FWANStartedEnabled = false, FSMSModemStartedEnabled = false;
  std::unique_ptr<TOperatorTable> FOperatorTable;
  std::string FAdminDefaultUserName;
  std::map<int32_t, std::string> FRecoveryPasswords;               // by operator id
  std::map<int32_t, std::vector<platform::DateTime>> FRecoveryMails;  // the last hour's, by operator id
  bool FAdminPasswordDrawn = false;
  std::string FAdminDefaultPassword;
  bool FDriverInitialised = false;
  bool FCreated = false;
  bool FDestroyed = false;
  // Expires with the module: tasks posted to the main thread look at it before they touch it.
  std::shared_ptr<const bool> FAlive = std::make_shared<const bool>(true);
  int FStep = 0;
  int FFailedStep = 0;
  std::string FFailedError;
};

// The driver's record of one receiver-event definition: ID, the first three characters of
// the report code (low byte of each, zero-padded), Reportable.
TReceiverEventStruct ReceiverEventRecord(const TReceiverEvent& Definition);

// The data module's settings file: the installation's Ini folder + "HVXReceiverSettings.ini".
std::string ReceiverSettingsFileName();

// The e-mail manager in the data module's slots: made at start step 21 with the module's
// settings, freed at the stop (its sending runs cancelled and joined). Window: the "Send
// Email" window of the window build; empty without windows.
void ConnectEmailManager(TDMHalvionReceiver& DM, TSendEmailWindow Window = {});

// The backup manager in the data module's slots: started at start step 11 with the host
// thread as the owner of its messages, the automatic events backup set up at step 13, the
// completion messages and the automatic accounts backups handled, stopped (joined) at the
// stop.
void ConnectBackupManager(TDMHalvionReceiver& DM);

}  // namespace receiver
