// TNRX840: the one receiver object behind the exports of libHVNET.so, and the singleton
// reference with its life (InitHVNET, InitHVNETEx, FreeHVNET).
//
// Every export forwards to the operation of the same name here. The object owns the
// channels, the driver lock CS and two threads: the state-machine thread (owner of every
// network-library manager, so every library notification is handled there) and the
// monitoring thread. Its operations live in the units of their subjects (accounts, events,
// account file and import, channels, GPRS modem, video downloads, CMS requests; see
// README.md); the library's notifications reach them through message_dispatch.cpp and the
// frame handler (frame_handler.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "driver/account_registry.h"
#include "driver/channels.h"
#include "driver/cms_requests.h"
#include "driver/event_queue.h"
#include "driver/exports/cms_records.h"
#include "driver/exports/nrx840_defs.h"
#include "driver/monitoring_thread.h"
#include "driver/output_formats.h"
#include "driver/security_profiles.h"
#include "driver/sm_thread.h"
#include "driver/supervision.h"
#include "driver/thread_queue.h"
#include "driver/video_downloads.h"
#include "netmsg/crypto_adapters.h"
#include "netmsg/custom_message.h"
#include "netmsg/memory_stream.h"
#include "platform/clock.h"
#include "platform/critical_section.h"
#include "platform/thread_messages.h"
#include "platform/waitable.h"

namespace ipr {
class TDeferredAccountSave;
struct TArrivedFrame;
}
struct hn_frame;
struct hn_notice;

class TNRX840 {
 public:
  TNRX840();
  ~TNRX840();
  TNRX840(const TNRX840&) = delete;
  TNRX840& operator=(const TNRX840&) = delete;

  // 0 after construction; 1 from the first protocol-stack configuration of a channel.
  std::atomic<uint8_t> fStatus{0};
  // Local time at construction: origin of the receiver's time stamps.
  double fTimeStamp = 0;
  // Host thread that receives the driver's thread messages.
  std::atomic<uint32_t> fClientThreadID{0};
  // Account file in use: loaded at initialisation, written back when the list changes.
  std::atomic<bool> fUseACCStorage{true};
  // Last event id handed out; the next event gets this value plus one.
  int32_t fNextEventId = 0;
  // The driver lock: guards accounts, both event lists, profiles, the receiver-event table
  // and the channel settings (the lists and devices below and every channel's fields).
  // Re-entrant. Never held while waiting on another thread.
  platform::CriticalSection CS;

  std::string fBackupDir;
  std::string fVideoDownloadDir;
  // An output reconnect cycle is running (cancel, disconnect, configuration chain).
  bool fAutoConnectOutputDevice = false;
  // The output queue's state is guarded by CS, every read and every write of it, on
  // every thread (the state-machine thread's reporting steps and ACK handling, the host's
  // threads inserting, reinserting and fetching events, the monitoring thread's
  // supervision): fEvents and the statuses of its events, fWaitingForACK,
  // fLastSentToOutput with fLastSentEventID, fReportNesting and fReportNextPending.
  //
  // An event went to the automation software and its answer is awaited, or an answer
  // came and the ACK handling has not taken it yet. Nothing else goes to the automation
  // software meanwhile.
  bool fWaitingForACK = false;
  // An orderly stop has begun: no further event goes to the automation software (the one
  // it holds still gets its answer); starting the output again clears it.
  bool fOutputStopping = false;
  // What went to the automation software last. An ACK or NAK answers that message and
  // only that one: in ACK mode the automation software cannot tell two outstanding
  // messages apart, so the answer to a link test never acknowledges an event.
  enum class TOutputSent { kNothing, kEvent, kLinkTest };
  TOutputSent fLastSentToOutput = TOutputSent::kNothing;
  int32_t fLastSentEventID = 0;  // the event, when it was one
  // Answer bytes of the automation software that the output channel's thread left to the
  // state-machine thread and that it has not taken yet: while there are any, that thread
  // takes none itself, so that no answer overtakes one read before it. Raised by the
  // channel's thread only, lowered under CS.
  std::atomic<uint32_t> fOutputAnswersHandedOn{0};
  // The output channel's manager and how many of its transmit and receive notices the
  // state-machine thread has passed on to the host (ForwardActivityNotification): its
  // thread passes those of an answer it took on itself only when none waits before them.
  std::atomic<uint32_t> fActivityManager{0};
  std::atomic<uint64_t> fActivityForwarded{0};
  // Answers to a running account import.
  platform::Event fCancelImportEvent{true, false};
  platform::Event fOverwriteImportEvent{true, false};
  platform::Event fKeepImportEvent{true, false};
  bool fCancelImportAccount = false;
  bool fApplyToAll = false;
  // The import thread (account_import.h): one at a time, joined by StopImport; the flag
  // stays up until the thread has done its last work.
  std::thread fImportThread;
  std::atomic<bool> fImportRunning{false};
  // The operator of the CMS session (-1: none) and the session's time-out in ms, replaced
  // by each successful login reply (cms_requests.h).
  std::atomic<int32_t> FCMSOperatorID{-1};
  std::atomic<uint32_t> FCMSSessionTimeout{60000};
  int32_t fMaxAccountID = 0;
  // The receiver password as bytes (key material of the reporting frames).
  netmsg::TNXMemoryStream fIPRPassword;
  // Receiver reporting protocol (frame_handler.cpp, registration.cpp,
  // account_operations.cpp), guarded by CS: the accounts, the security profiles, and the
  // cipher adapter in use with its type (chosen per request, kept for its reply).
  TNXIPRAccountList fAccounts;
  TSecurityProfileList fProfiles;
  // Events (event_queue.cpp), guarded by CS: the output queue (its head is the event being
  // reported) and the receiver events the host configured; the copies waiting for the host
  // are guarded by their list's own locks (taken after CS, never before it).
  TAccountEventList fEvents;
  THostEventList fHRVS7Events;
  TIPRInternalEventList fInternalEvents;
  // Nesting of the reporting steps: a step that would report the next event from inside
  // another leaves it to the outermost one, so a long queue is sent in a loop, not by
  // recursion (guarded by CS).
  int32_t fReportNesting = 0;
  bool fReportNextPending = false;
  // Milliseconds added to the monotonic clock of supervision (tests: silence without
  // waiting for it).
  std::atomic<int64_t> fSupervisionClockShift{0};
  uint8_t fEncryptionType = 0;
  std::unique_ptr<netmsg::TNXCryptoAdapter> fCryptoAdapter =
      std::make_unique<netmsg::TNXCryptoAdapter>();
  // Origin of the receiver time stamps on the monotonic clock (a clock step or a
  // daylight-saving change moves nothing), and seconds added to them (tests).
  uint64_t fTimeStampOrigin = platform::MonotonicMilliseconds();
  std::atomic<int64_t> fTimeStampShift{0};
  uint8_t fReceiverNumber = 1;
  uint8_t fLineNumber = 1;

  // Channels (guarded by CS).
  TGPRSModemList fGPRSModems;
  std::unique_ptr<TOutputDevice> fOutputDevice;
  std::unique_ptr<TOutputDevice> fCMSDevice;
  // The central-station input as the host configured it: switched off, StartCMS opens
  // nothing (the device's Enabled also follows the result of its listen or connect).
  bool fCMSInputEnabled = false;
  TWANList fWANs;

  // The threads; created last in the constructor, stopped and joined first in the
  // destructor.
  std::unique_ptr<TSMThread> fSMThread;
  std::unique_ptr<TMonitoringThread> fMonitoringThread;
  // Writes the account file after registrations (registration.h).
  std::unique_ptr<ipr::TDeferredAccountSave> fAccountSave;
  // The account file's turn (account_file.cpp): held by a save from its copy of the accounts,
  // taken under CS, until its file is written without CS, and by a load of a file for its
  // run. So saves write in the order of their copies (the file ends with the newest) and a
  // load reads what every save before it wrote. Taken only with CS held, never the other
  // way round.
  std::mutex fAccountFileTurn;

  // The id of the state-machine thread: owner of every library manager.
  platform::ThreadId SMThreadID() const;

  // Sending to a library manager ----------------------------------------------------------
  // Serialises the message and pushes it to the manager: 0, or E_FAIL when either step
  // fails. The caller keeps the message. A frame to a panel or bytes for the automation
  // software goes as its fields instead (hn_manager_push_frame), unless a test's push is set.
  static int32_t SendMessageToManager(int32_t managerID, netmsg::TNXCustomMessage* msg);
  // The same for the message that the fields of a frame to a panel or of bytes for the
  // automation software make (halvion_network::NewFrame and the caller's own fields), pushed
  // as those fields: no message object is made unless a test's push is set.
  static int32_t SendFrameToManager(int32_t managerID, hn_frame& frame);
  // The push behind SendMessageToManager (hn_manager_push); tests put a recorder in its
  // place to play the library's side of a channel, which then gets every message as its
  // stream. Null restores hn_manager_push and hn_manager_push_frame.
  using ManagerPushFunction = int32_t (*)(uint32_t managerID, const uint8_t* data, uint32_t size);
  static void SetManagerPushFunction(ManagerPushFunction push);
  // One step of a channel's configuration chain (kStart), of its stop (kStop) or of a
  // modem's AT set-up (kModemSetUp), sent to the channel's manager; the send's result.
  // The chain goes on only when the library hands the message back, so when the library
  // does not take it the chain ends here and the host hears so as it hears of a failed
  // listen or connect (1124, 1131, 1134, 1175, 1183), a failed disconnect (1125, 1132,
  // 1142, 1176) or a failed set-up (1133), with the failed result. An output reconnect
  // cycle whose step failed is over: the next output timer starts another.
  enum class TChannelStep { kStart, kStop, kModemSetUp };
  int32_t SendChannelStep(THVNETChannel* channel, netmsg::TNXCustomMessage& msg,
                          TChannelStep step);

  // Library notifications (state-machine thread) -------------------------------------------
  void HandleMessages(const platform::ThreadMessage& msg);
  void HandleHVNETMessage(const platform::ThreadMessage& msg);
  void HandleConnectionState(const platform::ThreadMessage& msg);
  void HandleManagerAnswer(netmsg::TNXCustomMessage& msg, int32_t managerID);
  void HandleChannelReply(netmsg::TNXCustomMessage& msg, int32_t managerID);
  void HandleHeartBeat(int32_t managerID);
  void HandleWANQueryResult(THVNETChannel* channel, int32_t result);
  int32_t HandleSocketClosed(netmsg::TNXCustomMessage& msg, int32_t managerID);
  // The output test timer: reconnect a device that is down, else send the link test.
  void HandleOutputTestTimer();
  // The ACK timer or the ACK event.
  void HandleAckTimer();
  void HandleAckTimerHeld();  // the caller holds CS

  // Channels --------------------------------------------------------------------------------
  THVNETChannel* FindChannel(int32_t managerID);
  THVNETChannel* FindChannelHeld(int32_t managerID);  // the caller holds CS
  int32_t ConfigureMemoryLog(int32_t ChannelManagerId);
  int32_t ConfigureFileLog(int32_t ChannelManagerId);
  int32_t ConfigureOutputDeviceHeartBeat();
  int32_t ConfigureCMSDeviceHeartBeat();
  void ConfigureWANHeartBeat();
  void ConfigureGPRSChannelHeartBeat();
  void ConfigureStack(THVNETChannel* channel);
  void ConfigureChannelDebug(THVNETChannel* channel);
  void ConfigureHNProtocol(THVNETChannel* channel);
  void ListenWAN(TWAN* wan);
  void ConnectOutputChannel(TOutputDevice* device);
  void ConnectCMSChannel(TOutputDevice* device);
  int32_t CancelPendingMessagesOutputDevice();
  int32_t CancelPendingMessagesCMSDevice();
  void CancelPendingMessagesWANs();
  void CancelPendingMessagesGPRSModems();
  void CancelPendingMessages();
  void FinishOutputExchange();
  void DisconnectWAN(TWAN* wan);
  void DisconnectGPRSModems(TGPRSModem* modem);
  void DisconnectOutputDevice();
  void DisconnectCMSDevice();
  void QueryWANLocatingService(TWAN* wan);
  void RaiseOutputDeviceTrouble();
  void ClearOutputDeviceTrouble();
  void ClearOutputDeviceTroubleHeld();  // the caller holds CS
  bool IsOutputDeviceReady();
  bool IsOutputDeviceReadyHeld() const;  // the caller holds CS
  bool ReconnectOutputDevice();
  // The format's test message to the output device; E_FAIL without a device or a message.
  int32_t SendLinkTestMessage();

  // Handlers of the reporting frames and SMS frames (frame_handler.cpp), central-station
  // requests (cms_requests.cpp), output answers and receiver events (event_queue.cpp).
  int32_t HandlePID0011Message(netmsg::TNXCustomMessage& msg, int32_t managerID,
                               const std::string& senderPhone);
  // A frame from a panel over IP taken as its bytes (no message object made), handled as
  // HandlePID0011Message handles the message of those bytes.
  int32_t HandlePID0011Frame(const ipr::TArrivedFrame& frame, int32_t managerID);
  int32_t HandleSMSFrame(netmsg::TNXCustomMessage& msg, int32_t managerID);
  // Keeps the message (moves it out) when its result is not negative.
  int32_t HandleCMSMessage(std::unique_ptr<netmsg::TNXCustomMessage>& msg, int32_t managerID);
  void CheckCMSSession();
  int32_t HandleOutputAnswerBytes(netmsg::TNXCustomMessage& msg);
  // The output channel's taker of answer bytes (hn_manager_set_answer_taker): an answer of
  // the automation software handled on the thread that read it, which also writes the next
  // message, when the driver lock is free; otherwise it arrives as ever. 1 when taken.
  static int32_t TakeOutputAnswerByte(void* driver, uint32_t managerID, uint8_t byte);
  // The output channel's taker of the transmit and receive notices of an answer taken
  // (hn_manager_set_activity_taker): passed on to the host from that thread, in one post
  // behind the answer's own, when the state-machine thread has passed on every notice of
  // the channel posted to it before; otherwise left to it. 1 when taken.
  static int32_t TakeOutputActivity(void* driver, uint32_t managerID, uint64_t posted,
                                    const hn_notice* notices, uint32_t count);
  // An ACK, NAK or heart beat of the automation software, with CS held; `here`: the
  // calling thread handles the ACK now (else the state-machine thread is woken for it).
  void TakeOutputAnswerHeld(OutputAnswer answer, bool here);
  void HandleOutputAnswer();
  void HandleOutputAnswerHeld();  // the caller holds CS
  int32_t InsertReceiverTrouble(int32_t id, int32_t operatorID, const uint8_t* macAddress);
  // The GPRS modems (gprs_modem.cpp): the connect step of the configuration chain, the
  // AT set-up once connected, the SIM PIN, the signal check on the heart beat, and the
  // library's answers to the modem's messages (connect, set-up batches, configuration
  // strings and requests).
  void ConnectGPRSModem(TGPRSModem* modem);
  void SetUpConnectedModem(TGPRSModem* modem);
  void SendSimCardPIN(TGPRSModem* modem);
  void GPRSChannelHeartBeat(TGPRSModem* modem);
  void HandleGPRSModemAnswer(netmsg::TNXCustomMessage& msg, TGPRSModem* modem);
  void HandleModemRequestReply(netmsg::TNXCustomMessage& msg, int32_t managerID);

  // Frames handed to the reporting handler so far; and an observer that sees each frame
  // (message, manager id) before it is dropped. For the benchmark and tests.
  std::atomic<uint64_t> fReportingFramesReceived{0};
  std::function<void(const netmsg::TNXCustomMessage&, int32_t)> fReportingFrameObserver;

  // Posting to the host ------------------------------------------------------------------
  // Posts one thread message to fClientThreadID; a message that cannot be delivered is
  // lost. The numbers the host keeps for itself are never posted.
  void PostHostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Passes the network library's transmit and receive notices on to the host (as
  // WM_ChannelTransmit / WM_ChannelReceive), unless the host thread id is 0xFFFFFFFF.
  void ForwardActivityNotification(const platform::ThreadMessage& msg);

  // Service -------------------------------------------------------------------------------
  // Stops taking reports and lets the automation software answer the event it holds
  // (up to the output's ACK wait and a second), then cancels what the output has pending.
  void StopHVNET();

  // Receiver configuration -----------------------------------------------------------------
  void ConfigureHVNETPassword(const char16_t* IPRPassword, int32_t IPRPasswordLength);
  void ConfigureHVNETBackupSettings(const char16_t* BackupDir);
  void ConfigureHVNETVideoDownloadSettings(const char16_t* Path);
  void ConfigureSecurityProfile(const TSecurityProfile* pSecurityProfile);
  void ConfigureSecurityProfileEx(const TSecurityProfileEx* pSecurityProfile);
  void DeleteSecurityProfileEx(int32_t ProfileID);
  void ConfigureReceiverEvent(const TReceiverEventStruct* pReceiverEventStruct);

  // Channels ----------------------------------------------------------------------------------
  void ConfigureWAN(const TWAN_Parameters* pWAN_Parameters);
  void ConfigureGPRSModem(const TGPRSModem_Parameters* pGPRSModem_Parameters);
  void ConfigureGPRSModemInitStrings(const char16_t* InitString, int32_t InitStringLength);
  void ConfigureOutputDevice(const TOutputDevice_Parameters* pOutputDevice_Parameters);
  void ConfigureCMSDevice(const TOutputDevice_Parameters* pOutputDevice_Parameters);
  void StartOutput();
  void StopOutput();
  void StartCMS();
  void StopCMS();
  void StartWAN();
  void StartSMSModem();
  int32_t GetGPRSSignalStrength();
  int32_t SendSMSString(const TSMSStringRecord* SMSRecord);

  // Accounts ----------------------------------------------------------------------------------
  int32_t InsertAccount(const TRegisteredAccountEx* Account, TAccountRegistrationType regType);
  // Count records in one call (the host's start): the account key is read once for all.
  int32_t InsertAccounts(const TRegisteredAccountEx* Accounts, int32_t Count, TAccountRegistrationType regType);
  int32_t DeleteAccount(const TRegisteredAccountEx* Account, TAccountRegistrationType regType);
  int32_t ClearAccountList();
  void UnregisterAccount(const TRegisteredAccount* Account);
  void InitAccountUpdate(const TRegisteredAccount* Account, uint8_t aProfileId);
  int32_t GetRegisteredAccount(TRegisteredAccount* Account);
  int32_t GetRegisteredAccountCount();
  int32_t GetRegisteredAccountEx(TRegisteredAccountEx* Account, int32_t ItemIndex);
  int32_t GetRegisteredAccountFromID(TRegisteredAccountInfo* Account, int32_t ID);

  // Account file ------------------------------------------------------------------------------
  int32_t BackupAccounts();
  int32_t RestoreAccounts(const char16_t* BackupFile);
  int32_t ImportNRX840Accounts(const char16_t* ImportFile);
  int32_t ImportNRX840AccountOverwrite(bool Overwrite, bool ApplyToAll);
  int32_t ImportNRX840AccountCancel();
  // Starts the import thread: 0, or E_FAIL (logged) when the file is missing, an import is
  // running already, or the account key is missing.
  int32_t ImportFromFile(const std::string& FileName);
  // Cancels a running import and joins its thread (also when it has ended). Never under CS.
  void StopImport();
  // The account file itself (account_file.h); each does nothing unless Force is set or
  // fUseACCStorage is on. SaveToFile: 0, or E_FAIL when the file was not written (the old
  // one then stays). LoadFromFile: 0, or E_FAIL when the file is missing or nothing of it
  // can be read; the list is then as it was.
  int32_t SaveToFile(const std::string& FileName, bool Force);
  int32_t LoadFromFile(const std::string& FileName, bool Force);
  // Loads the account list from the file (an existing file replaces the list) and saves it
  // (only while fUseACCStorage is true).
  int32_t LoadAccountsFromFile(const std::string& path);
  int32_t SaveAccountsToFile(const std::string& path);

  // Events ------------------------------------------------------------------------------------
  int32_t GetEvent(TReportingEvent* Event);
  int32_t GetEventWithStatus(TReportingEventWithStatus* Event);
  int32_t UpdateEventStatus(int32_t EventId, TGUID* EventGUID, uint8_t* EventStatus,
                            double* EventReportTime);
  void InsertInternalEvent(int32_t EventId, int32_t OperatorID, const uint8_t* MACAddress);
  void ReinsertEvent(const TReportingEventWithStatus* Event);
  // The next event id (restarting at 0 after the highest 32-bit id). Under CS.
  int32_t NextEventId();
  // Receiver events (event_queue.cpp): E_FAIL without an output device or a configured
  // receiver event of that id.
  int32_t InsertAccountInternalEvent(int32_t accountId, const std::vector<uint8_t>& accountNo,
                                     int32_t id);
  int32_t InsertAccountOQ50PEvent(int32_t accountId, const std::vector<uint8_t>& accountNo,
                                  int32_t zoneNo, int32_t id);
  // The reporting steps: an event in the output queue gets its first status, a host copy
  // (new: 1129 or 1143; status change: 1177) and the head is reported.
  //
  // Each step takes CS; its ...Held form is the same step for a caller that already holds
  // CS (the other steps, a frame's handling), which takes nothing again.
  int32_t QueueEventForOutput(TNXIPREvent* event, TAccountRegistrationType regType,
                              bool storeAsNew, bool store);
  int32_t QueueEventForOutputHeld(TNXIPREvent* event, TAccountRegistrationType regType,
                                  bool storeAsNew, bool store);
  int32_t ReportNextEvent();
  int32_t ReportNextEventHeld();
  // The output device has just connected: the events that waited for it go out now.
  void ResumeReporting();
  // Without ACKs: the head held back while many messages were on their way to the output
  // device goes out once the library of `managerID` has handed enough back.
  void ReportHeldBackEvents(uint32_t managerID);
  void SetQueuedEventsStatus(TEventStatus status, bool drop);
  void ReportHeadEvent(bool removeAfterSending);
  void ReportHeadEventHeld(bool removeAfterSending);
  int32_t SendEventToOutput(const TReportingEvent& record);
  int32_t SendEventToOutputHeld(const TReportingEvent& record);
  void SetHeadEventAnswer(uint8_t answer);
  // The answer's status and time on the head of the output queue; the caller holds CS.
  static void SetEventAnswerHeld(TNXIPREvent& head, uint8_t answer);
  void AddHostEvent(const TNXIPREvent& event, TAccountRegistrationType regType);
  void AddHostEventHeld(const TNXIPREvent& event, TAccountRegistrationType regType);
  void AddHostEventStatus(const TNXIPREvent& event);
  void AddHostEventStatusHeld(const TNXIPREvent& event);
  // A host copy of the event and its notice; while a batch is open (THostBatchScope) both
  // wait in it.
  void AddHostCopyHeld(const TNXIPREvent& event, uint32_t message, intptr_t lParam);
  // The host's batch of copies and notices, while one is open on the thread that holds CS:
  // the copies go to the host list under one hold of its lock, then the notices, posted by
  // this thread meanwhile (PostHostMessage), in one post. A step that ends or hands over
  // to another party (the write to the automation software, which posts its own notice)
  // flushes it first, so the host sees everything in the order it was posted.
  struct THostBatch {
    int depth = 0;                      // under CS
    std::atomic<platform::ThreadId> owner{0};  // the thread whose posts are held, 0: none
    size_t filled = 0;                  // copies filled in `copies`
    std::vector<std::unique_ptr<TNXIPREvent>> copies;
    std::vector<platform::ThreadMessage> notices;
  };
  THostBatch fHostBatch;
  class THostBatchScope {
   public:
    explicit THostBatchScope(TNRX840& driver);  // the caller holds CS
    ~THostBatchScope();
    THostBatchScope(const THostBatchScope&) = delete;
    THostBatchScope& operator=(const THostBatchScope&) = delete;

   private:
    TNRX840& driver_;
  };
  void FlushHostBatchHeld();

  // Supervision (supervision.cpp): one pass over the accounts; the monotonic clock it
  // measures silence with.
  void MonitorAccounts();
  uint64_t SupervisionClock() const;
  // Lost accounts whose receiver events are still to be handed on (supervision.h).
  TPendingLosses fPendingLosses;
  // Hands on one batch of pending losses (the state-machine thread, on
  // kMsgHandOnPendingLosses) and posts the next batch's message while more remain.
  void HandOnPendingLosses();
  // Hands on the account's own pending loss, if any, ahead of the others; runs before any
  // other event of the account is made.
  void HandOnPendingLossOf(TNXIPRAccount& account);
  // Pending losses not handed on yet.
  size_t PendingLossCount();
  // Event messages on their way to the output device (supervision.h).
  TOutputInFlight fOutputInFlight;
  // The library handed a message of that manager back (state-machine thread): a batch of
  // pending losses may follow when the output device has room again.
  void ManagerMessageHandedBack(uint32_t managerID);
  // The output device's link came or went: the messages counted on their way start again
  // from none (those the link took are never handed back), and a batch of pending losses
  // that waited for them to come back may follow.
  void RestartOutputInFlight();
  // A receiver event of an account made from what it carries (the account need not be in
  // the list any more) and handed on as InsertAccountInternalEvent hands it on.
  int32_t InsertAccountReceiverEvent(int32_t accountId, std::span<const uint8_t> mac,
                                     std::span<const uint8_t> accountNo,
                                     TAccountRegistrationType regType, int32_t id);

  // Video file downloads (video_downloads.cpp) ----------------------------------------------
  // One download manager per video-verification event whose download was started, until
  // the host removes it. fVideoDownloadDir (the root of every event's folder) is read and
  // written under CS.
  TOQ50PFileManagerList fOQ50PFileManagerList;
  // The folder of one event (empty without an account number); a blank root becomes the
  // folder of the driver library's file first.
  void GetVideoDownloadFolder(const std::vector<uint8_t>* AccountNo, int32_t ZoneNo,
                              std::string& Folder, platform::DateTime DateTime);
  // The full name of one file in Folder, which it creates; empty without an account
  // number, or when the type would lead the name out of the folder.
  void MakeVideoFileName(const std::string& Folder, const std::vector<uint8_t>* AccountNo,
                         std::string& FileName, platform::DateTime DateTime, int32_t Index,
                         const std::string& FileType);
  // Names the downloadable files of the list: 0, or E_FAIL without a list.
  int32_t SetVideoFileNames(const std::string& Folder, const std::vector<uint8_t>* AccountNo,
                            receiver::THVXOQ50P_ItemFileList* ItemFileList,
                            platform::DateTime DateTime);
  // Starts the download of one event's files by a manager copied from Source, from the
  // account's last address (nothing when it has fewer than 4 bytes).
  void DownloadOQ50PVideoFiles(const receiver::THVXOQ50P& Source,
                               const std::vector<uint8_t>& LastIPAddress);
  int32_t GetFileManagerEventGUID(int32_t EventId, TGUID* EventGUID);
  int32_t RemoveFileManager(int32_t EventId);
  // Frees every manager (each stops its download and its thread ends). Never under CS.
  void FreeFileManagers();

  // Central-station requests: the Get and Send operations are fCMS's (cms_requests.h).
  int32_t CMSIsPasswordLoginRequestValid(int32_t PasswordLength, const uint8_t* Password,
                                         const TCMSLoginRequestRecord* LoginRequest);

  // The central station's requests waiting for the host (the queue does not own them; fCMS
  // hands them in and takes them out), and their handling with the CMS session. Declared
  // last: fCMS's session thread stops before anything else goes.
  TNXThreadQueue fCMSMsgQueue;
  TCMSRequests fCMS{*this};
};

// The one driver object, or null while the driver is not initialised.
TNRX840* ReceiverSingleton();

// The driver held for the length of one export: FreeHVNET takes the driver away from new
// exports first (they answer as without a driver) and frees it only when no export holds
// it any more. Never held by the thread that frees the driver.
class TReceiverUse {
 public:
  TReceiverUse();
  ~TReceiverUse();
  TReceiverUse(const TReceiverUse&) = delete;
  TReceiverUse& operator=(const TReceiverUse&) = delete;

  TNRX840* get() const { return receiver_; }
  explicit operator bool() const { return receiver_ != nullptr; }
  TNRX840* operator->() const { return receiver_; }
  TNRX840& operator*() const { return *receiver_; }

 private:
  TNRX840* receiver_ = nullptr;
};

// The work of InitHVNETDriver: creates the singleton when needed, takes the host thread id,
// switches the account file on and loads it.
void InitHVNET(uint32_t ClientThreadID);
// The work of InitHVNETDriverEx: as InitHVNET with the storage flag and the event-id counter
// given; the account file is loaded only when storage is on.
void InitHVNETEx(uint32_t ClientThreadID, bool UseACCStorage, int32_t NextEventId);
// Takes the singleton away from new exports, waits for the exports that hold it, then
// saves the account list and frees it (also when the save fails).
void FreeHVNET();
