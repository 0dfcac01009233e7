#include "driver/nrx840.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "driver/driver_log.h"
#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/registration.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/result_codes.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/text_utf16.h"

namespace {

// The receiver singleton: created by the first initialisation, freed by FreeHVNET.
std::atomic<TNRX840*> gReceiver{nullptr};

// The exports that hold the singleton (TReceiverUse), guarded by gUseMutex; FreeHVNET
// waits on gUsesEnded until none does.
std::mutex gUseMutex;
std::condition_variable gUsesEnded;
int32_t gUses = 0;

// Initialisation and freeing, one at a time.
std::mutex gLifeMutex;

}  // namespace

TNRX840* ReceiverSingleton() { return gReceiver.load(); }

TReceiverUse::TReceiverUse() {
  std::lock_guard lock(gUseMutex);
  receiver_ = gReceiver.load();
  if (receiver_ != nullptr) ++gUses;
}

TReceiverUse::~TReceiverUse() {
  if (receiver_ == nullptr) return;
  std::lock_guard lock(gUseMutex);
  if (--gUses == 0) gUsesEnded.notify_all();
}

// ---------------------------------------------------------------------------------------
// Life

TNRX840::TNRX840() {
  fStatus = 0;
  fAutoConnectOutputDevice = false;
  fWaitingForACK = false;
  fUseACCStorage = true;
  fReceiverNumber = 1;
  fLineNumber = 1;
  fTimeStamp = platform::Now();
  fNextEventId = 0;
  FCMSOperatorID = -1;
  FCMSSessionTimeout = 60000;
  // The threads come last: neither touches a list before a manager exists or its first
  // timer expires, but starting them on a complete object keeps that free of assumptions.
  fAccountSave = std::make_unique<ipr::TDeferredAccountSave>(*this);
  fSMThread = std::make_unique<TSMThread>(this);
  fMonitoringThread = std::make_unique<TMonitoringThread>(this);
}

TNRX840::~TNRX840() {
  // No thread may run while the channels are released; a running import ends first.
  StopImport();
  if (fSMThread) fSMThread->Stop();
  if (fMonitoringThread) fMonitoringThread->Stop();
  // No registration asks for a save any more: one asked for and not written yet is
  // written now.
  if (fAccountSave) fAccountSave->Stop(true);
  // Every download thread ends before the object its callbacks post through goes.
  FreeFileManagers();
  std::lock_guard guard(CS);
  for (const auto& wan : fWANs)
    if (wan->ManagerID != 0) hn_manager_delete(static_cast<uint32_t>(wan->ManagerID));
  for (const auto& modem : fGPRSModems)
    if (modem->ManagerID != 0) hn_manager_delete(static_cast<uint32_t>(modem->ManagerID));
  fWANs.Clear();
  fGPRSModems.Clear();
  // The output and CMS devices' managers go with them, so the library keeps no channel
  // open for a driver that no longer exists.
  if (fOutputDevice && fOutputDevice->ManagerID != 0)
    hn_manager_delete(static_cast<uint32_t>(fOutputDevice->ManagerID));
  if (fCMSDevice && fCMSDevice->ManagerID != 0)
    hn_manager_delete(static_cast<uint32_t>(fCMSDevice->ManagerID));
  fOutputDevice.reset();
  fCMSDevice.reset();
}

platform::ThreadId TNRX840::SMThreadID() const { return fSMThread ? fSMThread->ThreadID() : 0; }

namespace {

// Makes the singleton (or keeps the one there) for the host thread `clientThreadID`; with
// the account file in use its accounts are loaded. `nextEventId`, when given, is the id of
// the next event.
void MakeReceiver(uint32_t clientThreadID, bool useACCStorage,
                  std::optional<int32_t> nextEventId) {
  DriverLog(kLogLevelInfo, "InitHVNET: BEGIN");
  std::lock_guard life(gLifeMutex);
  if (gReceiver.load() == nullptr) gReceiver.store(new TNRX840());
  TNRX840* receiver = gReceiver.load();
  receiver->fClientThreadID = clientThreadID;
  receiver->fUseACCStorage = useACCStorage;
  if (nextEventId) {
    std::lock_guard guard(receiver->CS);
    receiver->fNextEventId = *nextEventId;
  }
  if (receiver->fUseACCStorage) receiver->LoadAccountsFromFile(GetAccountFilePath());
  DriverLog(kLogLevelInfo, "InitHVNET: END");
}

}  // namespace

void InitHVNET(uint32_t ClientThreadID) { MakeReceiver(ClientThreadID, true, std::nullopt); }

void InitHVNETEx(uint32_t ClientThreadID, bool UseACCStorage, int32_t NextEventId) {
  MakeReceiver(ClientThreadID, UseACCStorage, NextEventId);
}

void FreeHVNET() {
  DriverLog(kLogLevelInfo, "FreeHVNET: BEGIN");
  std::lock_guard life(gLifeMutex);
  TNRX840* receiver = nullptr;
  {
    // New exports find no driver from here on; those that hold it finish first.
    std::unique_lock lock(gUseMutex);
    receiver = gReceiver.exchange(nullptr);
    gUsesEnded.wait(lock, [] { return gUses == 0; });
  }
  if (receiver != nullptr) {
    // A running import is cancelled and its thread joined before the list is saved.
    receiver->StopImport();
    // The save below covers every registration: none waits for a save of its own.
    if (receiver->fAccountSave) receiver->fAccountSave->Stop(false);
    receiver->SaveAccountsToFile(GetAccountFilePath());
    // Freed whether or not the save succeeded.
    delete receiver;
  }
  DriverLog(kLogLevelInfo, "FreeHVNET: END");
}

// ---------------------------------------------------------------------------------------
// Posting to the host

void TNRX840::PostHostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message >= HVNET_HOST_RESERVED_FIRST && message <= HVNET_HOST_RESERVED_LAST) return;
  if (fHostBatch.owner.load(std::memory_order_relaxed) == platform::CurrentThreadId()) {
    // Held for the batch's one post, in order with its copies.
    fHostBatch.notices.push_back({message, wParam, lParam});
    return;
  }
  // A message that cannot be delivered is lost; the driver goes on.
  (void)platform::PostThreadMessage(fClientThreadID.load(), message, wParam, lParam);
}

void TNRX840::ForwardActivityNotification(const platform::ThreadMessage& msg) {
  if (fClientThreadID.load() != HVNET_NO_ACTIVITY_THREAD) {
    if (msg.message == WM_HN_MANAGER_TX)
      PostHostMessage(WM_ChannelTransmit, msg.wParam, msg.lParam);
    else if (msg.message == WM_HN_MANAGER_RX)
      PostHostMessage(WM_ChannelReceive, msg.wParam, msg.lParam);
  }
  // Counted once in the host's queue (or dropped): the output channel's thread may then
  // post the next ones itself.
  if (static_cast<uint32_t>(msg.wParam) == fActivityManager.load(std::memory_order_relaxed))
    fActivityForwarded.fetch_add(1, std::memory_order_release);
}

int32_t TNRX840::TakeOutputActivity(void* driver, uint32_t managerID, uint64_t posted,
                                    const hn_notice* notices, uint32_t count) {
  auto& self = *static_cast<TNRX840*>(driver);
  // The library posts none of the channel's notices meanwhile: when every one posted to the
  // state-machine thread is in the host's queue, these go behind them in their order.
  constexpr uint32_t kMost = 8;
  if (count > kMost || managerID != self.fActivityManager.load(std::memory_order_relaxed) ||
      posted != self.fActivityForwarded.load(std::memory_order_acquire) ||
      self.fHostBatch.owner.load(std::memory_order_relaxed) == platform::CurrentThreadId())
    return 0;
  const platform::ThreadId host = self.fClientThreadID.load();
  if (host == HVNET_NO_ACTIVITY_THREAD) return 1;
  platform::ThreadMessage messages[kMost];
  for (uint32_t i = 0; i < count; ++i)
    messages[i] = {notices[i].message == WM_HN_MANAGER_TX ? WM_ChannelTransmit : WM_ChannelReceive,
                   static_cast<uintptr_t>(managerID), notices[i].count};
  // A message that cannot be delivered is lost, as the state-machine thread's would be.
  (void)platform::PostThreadMessages(host, messages, count);
  return 1;
}

// ---------------------------------------------------------------------------------------
// The other operations live in the units of their subjects.

// The security profiles and the receiver-event table are in supervision.cpp.

// The GPRS modem operations are in gprs_modem.cpp.

// The account operations are in account_operations.cpp.

// The account file, its backups and the import are in account_file.cpp and
// account_import.cpp.

// The events and their fetches are in event_queue.cpp.

// The video downloads are in video_downloads.cpp.

// The central station's requests are in cms_requests.cpp.
