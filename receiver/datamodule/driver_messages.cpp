// The main thread's side of the driver-host thread: one driver message at a time.
#include <memory>
#include <mutex>
#include <string>

#include "driver/exports/host_messages.h"
#include "foundation/language_manager.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/receiver_lists_lock.h"

namespace receiver {

namespace {

constexpr uint32_t WM_BackupAccountsDone = HVNET_WM_USER + 125;   // 1149
constexpr uint32_t WM_BackupEventsDone = HVNET_WM_USER + 126;     // 1150
constexpr uint32_t WM_RestoreEventsDone = HVNET_WM_USER + 128;    // 1152
constexpr uint32_t WM_RestoreAccountsDone = HVNET_WM_USER + 129;  // 1153
constexpr int32_t kTextOverwriteAccount = 2182;

// A channel reply's lParam 2: an existing channel was updated and keeps running.
constexpr intptr_t kChannelUpdated = 2;

bool IsCMSRequest(uint32_t message) {
  return message >= WM_CMSLoginRequest && message <= WM_CMSReceiverAccountRequest &&
         message != HVNET_WM_USER + 309;
}

}  // namespace

void TDMHalvionReceiver::Raise(const TDataModuleEvents::TDMCOMStatusNotifyEvent& Event,
                               const TDMMessage& Msg) {
  if (Event) Event(*this, Msg);
}

void TDMHalvionReceiver::DispatchDriverMessage(const TDMMessage& Msg) {
  if (!FHVXReceiverSettings) return;  // the module is being freed
  // Once the stop has begun, the channels' disconnect answers open no listener again.
  THVNETDriverApi d = FDriver;
  if (FDestroyed) d.StartOutput = d.StartCMS = d.StartWAN = d.StartSMSModem = [] {};
  switch (Msg.message) {
    case WM_WANListening: Raise(Events.OnSocketOpen, Msg); break;
    case WM_WANDisconnected:
      Raise(Events.OnSocketClose, Msg);
      d.StartWAN();
      break;
    case WM_AccountRegistration:
    case WM_AccountUpdate:
    case WM_AccountLink:
    case WM_AccountRegistrationSMS:
    case WM_AccountLinkSMS:
      AccountMessage(Msg);
      break;
    case WM_NewEvent:
    case WM_NewSMSEvent:
    case WM_EventStatusChanged:
    case WM_VideoDownloadProgress:
    case WM_VideoDownloadDone:
    case WM_VideoDownloadFailed:
      if (Slots.EventMessage)
        Slots.EventMessage(*this, Msg);
      else
        HandleEventMessage(Msg);
      break;
    case WM_AccountUnregistered:
    case WM_ImportDone:
    case WM_AccountProfileUpdate: AccountMessageUnderLock(Msg); break;
    case WM_GPRSModemConnected: Raise(Events.OnGPRSModemConnect, Msg); break;
    case WM_GPRSModemDisconnected:
      Raise(Events.OnCOMPortClose, Msg);
      d.StartSMSModem();
      break;
    case WM_GPRSModemConfigResult: Raise(Events.OnGPRSModemConfigure, Msg); break;
    case WM_OutputConnected: Raise(Events.OnOutputDeviceConnect, Msg); break;
    case WM_ChannelTransmit:
      if (Events.OnTransmit) Events.OnTransmit(*this);
      break;
    case WM_ChannelReceive:
      if (Events.OnReceive) Events.OnReceive(*this);
      break;
    case WM_GPRSSignalStrength:
      FHVXReceiverSettings->SignalStrength = static_cast<int32_t>(Msg.lParam);
      if (Events.OnGPRSSignalStrengthUpdate)
        Events.OnGPRSSignalStrengthUpdate(*this, static_cast<int32_t>(Msg.lParam));
      break;
    case WM_OutputDisconnected:
      Raise(Events.OnOutputDeviceDisconnect, Msg);
      d.StartOutput();
      break;
    case WM_OutputDeviceConfigured:
      if (Msg.lParam != kChannelUpdated) d.StartOutput();
      break;
    // An updated channel keeps running, but one that was disabled when it was brought up never
    // came up: switched on later, it is started, or its panels would go unheard until a restart.
    case WM_WANConfigured:
      if (Msg.lParam != kChannelUpdated || (FHVXReceiverSettings->WANEnabled && !FWANStartedEnabled)) d.StartWAN();
      FWANStartedEnabled = FHVXReceiverSettings->WANEnabled;
      break;
    case WM_GPRSModemConfigured:
      if (Msg.lParam != kChannelUpdated || (FHVXReceiverSettings->GPRSEnabled && !FSMSModemStartedEnabled))
        d.StartSMSModem();
      FSMSModemStartedEnabled = FHVXReceiverSettings->GPRSEnabled;
      break;
    case WM_CMSDeviceConfigured:
      if (Msg.lParam != kChannelUpdated) d.StartCMS();
      break;
    case WM_BackupAccountsDone:
    case WM_BackupEventsDone:
    case WM_RestoreEventsDone:
    case WM_RestoreAccountsDone:
    case WM_AccountsLoaded:
      if (Slots.BackupMessage) Slots.BackupMessage(*this, Msg);
      break;
    case WM_ImportAccountExists: ImportAccountExists(Msg); break;
    case WM_ImportProgress: ImportProgress(Msg); break;
    case WM_CMSDisconnected: d.StartCMS(); break;
    case WM_OutputSocketClosed: SocketClosed(Msg); break;
    case WM_OutputListening: Raise(Events.OnOutputDeviceSocketListen, Msg); break;
    default:
      if (IsCMSRequest(Msg.message) && Slots.CMSRequest) Slots.CMSRequest(*this, Msg);
      break;
  }
}

void TDMHalvionReceiver::AccountMessageUnderLock(const TDMMessage& Msg) {
  std::lock_guard lock(ReceiverListsLock);
  const int32_t id = static_cast<int32_t>(Msg.wParam);
  switch (Msg.message) {
    case WM_AccountUnregistered:
      if (Events.OnAccountPurge) Events.OnAccountPurge(*this, FHVXReceiverAccountList->GetAccount(id));
      break;
    case WM_ImportDone:
      // The windows tell the operator in a box that waits for him: raised once this hand-over
      // has returned, so that received events go on meanwhile.
      AfterHandOver([this, id] {
        if (Events.OnImportSuccessfull) Events.OnImportSuccessfull(*this, id);
      });
      break;
    case WM_AccountProfileUpdate:
      if (Events.OnAccountProfileUpdate)
        Events.OnAccountProfileUpdate(*this, FHVXReceiverAccountList->GetAccount(id),
                                      static_cast<int32_t>(Msg.lParam));
      break;
    default: break;
  }
}

void TDMHalvionReceiver::ImportAccountExists(const TDMMessage& Msg) {
  if (static_cast<int32_t>(Msg.lParam) < 0) return;
  std::string description;
  {
    std::lock_guard lock(ReceiverListsLock);
    TRegisteredAccountInfo record{};
    record.AccountID = static_cast<int32_t>(Msg.wParam);
    FDriver.GetRegisteredAccountFromID(&record, static_cast<int32_t>(Msg.wParam));
    THVXReceiverAccount account;
    if (account.FillFromStructure(record) != 0) return;
    const std::string number = account.AccountNoText().substr(0, 4);
    description = foundation::TranslateConst(kTextOverwriteAccount, "Overwrite account") + " [" + number + "] ?";
  }
  // Without windows nobody answers the question: the import is cancelled.
  if (!Events.AskImportOverwrite) {
    AnswerImportQuestion(TImportAnswer{});
    return;
  }
  // The operator may take his time: the question waits until this hand-over has returned,
  // so that received events are stored and passed on while it is open. The driver's import
  // waits for the answer on its own thread; a question the stop passes over cancels it (so
  // does freeing the driver).
  std::weak_ptr<const bool> alive = FAlive;
  AfterHandOver(
      [this, alive, description] {
        TImportAnswer answer;
        if (Events.AskImportOverwrite) answer = Events.AskImportOverwrite(*this, description);
        if (Serving(alive, this)) AnswerImportQuestion(answer);
      },
      [this] {
        if (FDriverInitialised) AnswerImportQuestion(TImportAnswer{});
      });
}

void TDMHalvionReceiver::AnswerImportQuestion(const TImportAnswer& Answer) {
  std::lock_guard lock(ReceiverListsLock);
  switch (Answer.ModalResult) {
    case kImportOverwrite: FDriver.ImportNRX840AccountOverwrite(1, Answer.ApplyToAll ? 1 : 0); break;
    case kImportKeep: FDriver.ImportNRX840AccountOverwrite(0, Answer.ApplyToAll ? 1 : 0); break;
    default: FDriver.ImportNRX840AccountCancel(); break;
  }
}

void TDMHalvionReceiver::ImportProgress(const TDMMessage& Msg) {
  std::lock_guard lock(ReceiverListsLock);
  const int64_t done = static_cast<int64_t>(Msg.wParam);
  const int64_t total = static_cast<int64_t>(Msg.lParam);
  const int32_t percent = total >= 1 ? static_cast<int32_t>(done * 100 / total) : 0;
  if (Events.OnImportProgress) Events.OnImportProgress(*this, percent);
}

void TDMHalvionReceiver::SocketClosed(const TDMMessage& Msg) {
  const THVXReceiverSettings& s = *FHVXReceiverSettings;
  const int64_t port = static_cast<int64_t>(Msg.wParam);
  if (s.OutputType == totIP && s.OutputIPPort == port) {
    FDriver.StopOutput();
    ConfigureOutput();
  }
  if (s.CMSInputType == totIP && s.CMSInputIPPort == port) {
    FDriver.StopCMS();
    ConfigureCMS();
  }
}

}  // namespace receiver
