#include "receiver/datamodule/data_module.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "common/video_client/client_settings.h"
#include "foundation/application_environment.h"
#include "foundation/helpers.h"
#include "receiver/database/database_reader.h"
#include "receiver/database/database_writer.h"
#include "receiver/database/operator_rows.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/receiver_lists_lock.h"

namespace receiver {

namespace {

void LogDataModule(const std::string& line) { foundation::DebugOutput("Receiver: " + line); }

void RunSlot(const TDataModuleSlots::TStep& slot, TDMHalvionReceiver& dm) {
  if (slot) slot(dm);
}

// A stop slot runs also when an earlier one failed: each worker is still stopped.
void RunStopSlot(const TDataModuleSlots::TStopStep& slot, const char* name) {
  if (!slot) return;
  try {
    slot();
  } catch (const std::exception& e) {
    LogDataModule(std::string("stop of ") + name + " failed: " + e.what());
  } catch (...) {
    LogDataModule(std::string("stop of ") + name + " failed");
  }
}

std::string WithDelimiter(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string ReceiverSettingsFileName() {
  return WithDelimiter(foundation::ApplicationEnvironment.FolderDocGUIDIni) + kSettingsFileName;
}

TDMHalvionReceiver::TDMHalvionReceiver(TMainThread& MainThread, const THVNETDriverApi& Driver)
    : FMainThread(MainThread), FDriver(Driver) {}

TDMHalvionReceiver::~TDMHalvionReceiver() { DataModuleDestroy(); }

platform::ThreadId TDMHalvionReceiver::HostThreadID() const {
  return FSMThread ? FSMThread->ThreadID() : 0;
}

int32_t TDMHalvionReceiver::CurrentOperatorID() const {
  return FHVXReceiverSettings ? FHVXReceiverSettings->CurrentUser : -1;
}

void TDMHalvionReceiver::SetCurrentOperatorID(int32_t Value) {
  if (FHVXReceiverSettings) FHVXReceiverSettings->CurrentUser = Value;
}

void TDMHalvionReceiver::AfterHandOver(std::function<void()> Task, std::function<void()> Dropped) {
  std::weak_ptr<const bool> alive = FAlive;
  FMainThread.Post([this, alive, task = std::move(Task), dropped = std::move(Dropped)] {
    if (alive.expired()) return;
    if (FDestroyed) {
      if (dropped) dropped();
      return;
    }
    task();
  });
}

HRESULT TDMHalvionReceiver::DataModuleCreate() {
  if (FCreated) return 0;
  FCreated = true;
  try {
    RunStartSteps();
    FStep = 0;
    return 0;
  } catch (const std::exception& e) {
    FFailedError = e.what();
  } catch (...) {
    FFailedError = "unknown exception";
  }
  FFailedStep = FStep;
  LogDataModule("start failed at step " + std::to_string(FFailedStep) + ": " + FFailedError);
  return static_cast<HRESULT>(0x80004005u);
}

void TDMHalvionReceiver::RunStartSteps() {
  // The start flags: a run that did not end normally leaves the flag false for the next
  // start to see; the program sets it when its stop has run.
  FStep = 1;
  if (foundation::ReadNormalExitFlag()) foundation::WriteNormalExitFlag(false);
  FStep = 2;
  AutoReconnectOutput = false;
  FStep = 5;
  AutomationSoftwareLost = false;
  FStep = 6;
  FHVXReceiverAccountList = std::make_unique<THVXReceiverAccountList>();
  FHVXReceiverAccountGroupList = std::make_unique<THVXReceiverAccountGroupList>();
  FHVXReceiverEventList = std::make_unique<THVXReceiverEventList>();
  FHVXReceiverProfileList = std::make_unique<THVXReceiverProfileList>();
  FHVXReceiverOperatorList = std::make_unique<THVXReceiverOperatorList>();
  FHVXReceiverSettings = std::make_unique<THVXReceiverSettings>();

  FStep = 7;
  FHVXReceiverSettings->IniFileName = ReceiverSettingsFileName();
  FHVXReceiverSettings->AccountBackupDir = InstallationBackupFolder(true);
  FHVXReceiverSettings->EventBackupDir = InstallationBackupFolder(false);

  FStep = 8;
  Events.OnSessionTimeOut = nullptr;
  if (FHVXReceiverSettings->ReadFromIniFile(FHVXReceiverSettings->IniFileName) != 0)
    throw std::runtime_error("the receiver settings cannot be read");
  FMainThread.SetTimerHandler(TModuleTimer::SessionTimeOut, [this] { TimerSessionTimeOutTimer(); });
  SetInactivityTimeOut(FHVXReceiverSettings->SessionTimeOut);
  UseInactivityTimeOut = true;
  // What a newly registered account takes as its panel IP password.
  SetDefaultPanelIPPasswords(FHVXReceiverSettings->PanelIPPassword(), FHVXReceiverSettings->PanelIPPassword2());

  FStep = 9;
  FSMThread = std::make_unique<TSMThread>(FMainThread, [this](const TDMMessage& Msg) {
    DispatchDriverMessage(Msg);
  });
  if (!FSMThread->Start()) throw std::runtime_error("the driver-host thread cannot start");
  // The video client's callbacks that belong to the main thread run there.
  TMainThread* mainThread = &FMainThread;
  SetOQ50PMainThreadExecutor([mainThread](std::function<void()> task) {
    mainThread->Post(std::move(task));
  });

  FStep = 10;
  RunSlot(Slots.StartPanelEventTables, *this);
  RunSlot(Slots.StartFTPSessionList, *this);
  FStep = 11;
  RunSlot(Slots.StartBackupManager, *this);
  FStep = 12;
  RunSlot(Slots.CreateFileLifeTimeThread, *this);
  FStep = 13;
  FMainThread.SetTimer(TModuleTimer::AutomaticEventsBackup, 0, false);
  RunSlot(Slots.SetUpEventBackupTime, *this);
  FStep = 14;
  UpdateHVNETDriver();
  FStep = 15;
  RunSlot(Slots.ResetEventCodePages, *this);
  FStep = 16;
  RunSlot(Slots.OpenAllTables, *this);
  FStep = 17;
  RunSlot(Slots.LoadOperatorsAndProfiles, *this);
  PrepareSMSProfileChangedNotification(static_cast<uint8_t>(FHVXReceiverSettings->SMSEventRetryTimeout));
  PrepareOQ50PProfileChangedNotification();
  RunSlot(Slots.LoadAccountsAndEvents, *this);
  FStep = 18;
  SetAllAccountsStatusUnknown();
  FStep = 19;
  BufferedCount = TotalBufferedCount = IgnoredEventCount = 0;
  FStep = 20;
  RunSlot(Slots.StartSaveEventThread, *this);
  FStep = 21;
  RunSlot(Slots.StartEmailManager, *this);
  RunSlot(Slots.StartLiveStreamingTask, *this);
  // The per-account CSV log, once the account list is there to look accounts up in.
  FStep = 22;
  RunSlot(Slots.StartEventLogger, *this);
}

void TDMHalvionReceiver::DataModuleDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  // Every thread is stopped and joined before anything it uses is freed.
  // 1. No new frames: the driver cancels what its channels still have pending.
  if (FDriverInitialised && FDriver.StopHVNET) FDriver.StopHVNET();
  // 2. The host thread hands over what the driver had already queued (events acknowledged
  //    to panels are stored), for a bounded time; the main thread keeps handling them.
  if (FSMThread) {
    FSMThread->Drain(kHostDrainMs);
    TSMThread* host = FSMThread.get();
    FMainThread.ProcessUntil([host] { return host->Closed(); }, kHostDrainMs + 1000);
  }
  //    The save-event thread saves the panel events it still holds (they reach the tables
  //    through hand-overs) before anything it uses is freed.
  RunStopSlot(Slots.StopSaveEventThread, "the save-event thread");
  // 3. From now on hand-overs are refused, so a worker that waits for one returns.
  FMainThread.RefuseHandOvers();
  if (FSMThread) FSMThread->Close();
  // 4. Nothing brings events any more: the writer commits every row still queued and the
  //    main thread lists and announces them (the CSV log and e-mail still take them).
  StopEventWriter();
  StopDatabaseReader();
  RunStopSlot(Slots.StopBackupManager, "the backup manager");
  RunStopSlot(Slots.StopFileLifeTimeThread, "the file-lifetime thread");
  RunStopSlot(Slots.StopEmailManager, "the e-mail manager");
  RunStopSlot(Slots.StopLiveStreamingTask, "the live-streaming task");
  RunStopSlot(Slots.FreePanelEventTables, "the panel-event tables");
  RunStopSlot(Slots.FreeFTPSessionList, "the FTP sessions");
  RunStopSlot(Slots.FreeEventLogger, "the CSV event log");
  for (TModuleTimer timer : {TModuleTimer::AutomaticEventsBackup, TModuleTimer::SessionTimeOut,
                             TModuleTimer::FTPSessionExpired})
    FMainThread.SetTimer(timer, 0, false);
  // 5. The driver, then what the threads used.
  if (FDriverInitialised && FDriver.FreeHVNETDriver) FDriver.FreeHVNETDriver();
  FDriverInitialised = false;
  if (FSMThread) SetOQ50PMainThreadExecutor(nullptr);
  {
    std::lock_guard lock(ReceiverListsLock);
    FHVXReceiverAccountGroupList.reset();
    FHVXReceiverAccountList.reset();
    FHVXReceiverEventList.reset();
    FHVXReceiverProfileList.reset();
    FHVXReceiverOperatorList.reset();
    FHVXReceiverSettings.reset();
  }
  FSMThread.reset();
  RunStopSlot(Slots.CloseAllTables, "the tables");
}

int32_t TDMHalvionReceiver::ImportDriverAccounts(const char16_t* FileName) {
  if (!FDriver.ImportNRX840Accounts || !FileName) return static_cast<int32_t>(0x80004005u);  // E_FAIL
  return FDriver.ImportNRX840Accounts(FileName);
}

std::string TDMHalvionReceiver::CopyCustomLogo(const std::string& Source, std::string& Error) {
  namespace fs = std::filesystem;
  Error.clear();
  const fs::path source(Source);
  const std::string& installation = foundation::ApplicationEnvironment.FolderDocGUID;
  std::error_code error;
  if (installation.empty() || source.filename().empty()) {
    Error = "no file or no Images folder";
    return {};
  }
  const fs::path folder = fs::path(installation) / "Images";
  fs::create_directories(folder, error);
  const fs::path target = folder / source.filename();
  if (!error) fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
  if (error) {
    Error = error.message();
    return {};
  }
  return target.string();
}

}  // namespace receiver
