// THNPComLink: the thread that carries one open site (a panel with its modules) over the
// network library. It owns its manager in the library (made on its own thread once the
// thread's queue exists, deleted before the thread ends), the connection and disconnection
// sequences, the connection state, the heartbeat and the checks that report a lost or
// silent library, and reports every step to its owner (the communication manager) by
// posted thread messages (engine_messages.h).
//
// Threads: the public operations are called on the owner's thread; they take the link's
// lock (CS) and hand work to the link thread by setting one of its events through
// InternalSetEvent. The steps, the reply handlers and the library's notifications run on
// the link thread under the same lock. The link's creator starts it, and closes and joins
// it (Close); a close during a disconnection waits for the disconnection's channel step.
#pragma once

#include "comm/jobs/com_progress.h"
#include "comm/link/com_link.h"
#include "comm/link/connect_status.h"
#include "comm/link/time_counter.h"
#include "comm/window_target/window_target.h"
#include "netmsg/memory_stream.h"
#include "platform/guid.h"
#include "platform/waitable.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace netmsg {
class TNXCustomMessage;
class TNXBatchMessage;
class TNXCustomProgress;
}  // namespace netmsg

namespace comm {

class THNPComLink : public TComLink {
 public:
  explicit THNPComLink(uint32_t aOwnerThreadID);
  // Closes and joins the thread, then deletes what is left.
  ~THNPComLink() override;

  // The clock of the time counters (platform::MonotonicNanoseconds unless given); set
  // before Start.
  void SetClock(TClockNanoseconds Clock);
  // Called after every check for a silent library (tests wait on it); set before Start.
  std::function<void()> OnIdleCheck;

  // The link's manager in the library; 0 until Start made it (or when that failed).
  uint32_t ManagerID() const { return FManager.ID(); }

  // 0 disconnected (or nothing), 2 logged in, 3 disconnecting, else 1.
  int GetConnectionStatus() const;
  // 0 disconnected, 2 disconnecting, 10 loading modules, 3 connecting, 9 logged in, else 0.
  int GetConnectionStatusDetail() const;
  THNPConnectStatusSet ConnectionStatus() const;
  // Clears the connection state; 0.
  HRESULT ResetConnectionStatus();
  HRESULT SetProgressElapsedTime(uint32_t Value);
  HRESULT SetTxRxElapsedTime(uint32_t Value);
  // Toggles the full debug switch and tells the user on the main thread (without windows,
  // a log line); the argument is not used.
  void VerifyAndLogAllReceivedMsg(bool Enabled);
  bool FullDebug() const { return FVerifyAndLogAllReceivedMsg.load(); }
  HRESULT ShowRamEventData();
  // 2 when the IP module was bypassed at connection, else 1.
  int GetProtocolVersionFromBypassIPLayer() const;
  std::string PanelSerialNo() const;
  uint32_t SessionID() const;

  // Makes the site's status decoder from its registered class; E_FAIL when that fails.
  HRESULT CreateMonitoring(const std::string& MonitoringClass, uint16_t PanelFamily, uint8_t ComProtocol,
                           uint8_t Version, uint8_t Revision, uint8_t Build,
                           const foundation::TIntegerList* LastEventID);

  // Sets the event on the link thread: at once there, else by a posted wake request (up to
  // three attempts). False while the thread is terminating, and from another thread.
  bool InternalSetEvent(platform::Event& Event);

  // ---- Connection and disconnection (owner's thread).
  // Loads a connection sequence (a THNPConnection stream) and starts it; E_FAIL when it
  // has no steps or cannot be read.
  HRESULT Connect(foundation::TStream& MS, uint32_t JobID);
  // Loads a disconnection sequence (a batch message stream) and starts it; a link without
  // a connection posts 36 at once.
  HRESULT Disconnect(foundation::TStream& MS, uint32_t JobID, uint32_t DataType = 0);
  HRESULT GetConnectionMessages(netmsg::TNXMemoryStream& MS, int32_t& InCount, int32_t& OutCount);
  void SetConnectionParams(const std::string& IPAddress, int32_t IPPort);
  HRESULT ContinueConnectionLogin();
  HRESULT ContinueConnectionLoadModules(bool PushJob);
  HRESULT ContinueConnectionLoadBlockCounter();
  HRESULT ContinueConnectionAtomicLogin();
  HRESULT ContinueConnectionLoadRAM();
  HRESULT ContinueAutoDetectOverIP();
  HRESULT ContinueConnectionSwitchBaudRate(int32_t NextBaudRate);
  HRESULT ContinueConnectionPanelIdentificationAndSwitchBaudRate(int32_t NextBaudRate);
  // Serializes the batch and pushes it; E_FAIL for a batch without messages.
  HRESULT PushConnectionBatch(netmsg::TNXBatchMessage& Batch);

  // ---- Jobs the link keeps for itself.
  // The heartbeat: MS is entered as a job item of data type 7 and kept, to be pushed on
  // heartbeat ticks while logged in.
  HRESULT HeartBeatMessage(foundation::TStream& MS, uint32_t JobID, const platform::Guid& HBMsgGuid);
  // Cancels every cancellable message in the library (connecting: a forced disconnection).
  HRESULT CancelAllMessages();
  // The progress window that gets the transmit and receive indications.
  HRESULT RegisterWindow(TWindowHandle WindowHandle, uint32_t JobID);
  HRESULT UnregisterWindow(TWindowHandle WindowHandle, uint32_t JobID);

  // ---- Jobs (owner's thread; link_jobs.cpp).
  // Adds the message to job JobID of the pass-through or the normal input list (made when
  // missing); LastMsg makes the job ready and wakes its step. E_FAIL for job id 0 or a
  // stream that is no message.
  HRESULT WriteData(foundation::TStream& MS, uint32_t JobID, bool NotifyOnEndOfJob, uint32_t DataType, bool LastMsg,
                    foundation::TStream* TransferInfoStream, bool PassThrough, bool UpdateJobItem);
  // A job waiting (not ready) in the input list becomes ready; E_FAIL when there is none.
  HRESULT EndOfJob(uint32_t JobID);
  // The stored reply of message msgNumber with its job id and data type; ProcessingDone
  // queues the message for deletion. ProgressMS, when given, gets the job's progress for a
  // message inside a batch.
  HRESULT ReadData(foundation::TStream& MS, foundation::TStream* ProgressMS, uint32_t msgNumber, uint32_t& JobID,
                   bool& EndOfJob, uint32_t& DataType, bool ProcessingDone);
  HRESULT GetProgress(uint32_t JobID, foundation::TStream& MS, TWindowHandle WindowHandle);
  // Cancels the first message of every job JobID in the library.
  HRESULT CancelMessages(uint32_t JobID);
  // MS as a job item of data type 0, pushed at once.
  HRESULT EnableLogSocket(foundation::TStream& MS, uint32_t JobID);
  HRESULT Channel(foundation::TStream& MS, uint32_t JobID);
  // Forgets a refused or pending token request; 0.
  HRESULT ReleaseToken();

  // ---- The status decoder (owner's thread, under the link's lock).
  HRESULT SetMonitoringLastEventID(const foundation::TIntegerList& LastEventID);
  HRESULT GetLiveEvents(foundation::TStream& MS, uint32_t NumberOfEvents, uint32_t& TotalEvents);
  HRESULT GetBufferedEvents(foundation::TStream& MS, uint32_t& NumberOfEvents, uint32_t& TotalEvents);
  HRESULT GetNotifyEvent(foundation::TStream& MS, uint32_t UniqueId);
  HRESULT GetModuleList(foundation::TStream& MS);
  HRESULT GetPanelWriteProgressionStatus(foundation::TStream& MS);
  HRESULT GetGlobalSystemStatusTrouble(foundation::TStream& MS);
  HRESULT GetGlobalSystemPanelStatusTrouble(foundation::TStream& MS);
  HRESULT GetAreaList(foundation::TStream& MS);
  HRESULT GetZoneList(foundation::TStream& MS);
  HRESULT GetOutputList(foundation::TStream& MS);
  HRESULT GetMacroList(foundation::TStream& MS);
  HRESULT GetDoorList(foundation::TStream& MS);
  HRESULT GetPGMList(foundation::TStream& MS);
  HRESULT GetAuxList(foundation::TStream& MS);
  HRESULT GetIPList(foundation::TStream& MS);
  HRESULT GetVirtualInputList(foundation::TStream& MS);
  HRESULT GetSupplyList(foundation::TStream& MS);
  // The module at that bus address; E_FAIL when there is none.
  HRESULT GetModule(foundation::TStream& MS, int32_t BusAddress);
  HRESULT GetModuleListItem(foundation::TStream& MS, int32_t BusAddress) { return GetModule(MS, BusAddress); }
  // Loads a new discard list and swaps it in; a list that does not load leaves the old one
  // in place and answers E_FAIL.
  HRESULT SetEventDiscardedList(foundation::TStream& MS);
  // The web-page notice of that ticket (lParam of 0xA106/0xA107), taken out of the queue.
  HRESULT GetItemFromReceivedMsgQueue(uint32_t Ticket, netmsg::TNXMemoryStream* MS);
  // A copy of the kept progress message of that number (null when none).
  HRESULT GetProcessProgressItem(uint32_t msgNumber, std::unique_ptr<netmsg::TNXCustomMessage>& Msg);
  HRESULT RemoveProgressItem(uint32_t msgNumber);

  // Set by the creator before Start: automatic mode reports job progress to the owner under
  // that job id instead of to a window; the data type decides what a window's wParam holds.
  void SetAutomaticMode(bool Value, uint32_t AutomaticOpJobID);
  void SetProgressWindowDataType(TProgressWindowDataType Value);
  // Ends the thread even in the middle of a disconnection: the library manager is deleted
  // and the thread stops (the bound of the program's stop on a silent network).
  void CloseNow();

  // Test seam: while held, the 1 s timer wakes the link without its periodic work, so a
  // test sees only what the link's own signals do.
  void HoldTimerWork(bool Held) { FTimerWorkHeld.store(Held); }

  // Bounds of the queues the panel or the library can fill.
  static constexpr int kEventListLimit = 10000;
  static constexpr size_t kReceivedMsgQueueLimit = 256;
  static constexpr int kInternalProcessListLimit = 1024;

  // Manual reset, unsignalled at creation; set only on the link thread.
  platform::Event ConnectionEvent{true, false};
  platform::Event DisconnectionEvent{true, false};
  platform::Event LiveEvent{true, false};
  platform::Event ScheduleEvent{true, false};
  platform::Event InputBufferReadyEvent{true, false};
  platform::Event InputPassThroughBufferReadyEvent{true, false};
  platform::Event DeleteBufferEvent{true, false};

 protected:
  void Starting() override;
  void Execute() override;

 private:
  using Status = THNPConnectStatus;

  // One posted message (ProcessMessages), and the idle check when there is none.
  void Dispatch(const platform::ThreadMessage& Msg);
  void ProcessHalvionNetworkDLLNotResponding();
  void ProcessManagerConnectionLost();
  void ProcessHeartBeat();
  void ProcessIndicator(bool Transmit, uintptr_t WParam, intptr_t Count);
  void ProcessRetried(uint32_t MsgNumber);
  void ProcessCompleted(uint32_t MsgNumber);
  void ProcessArrived(uint32_t MsgNumber);
  void ProcessIPModuleTick();
  bool OnCloseRequest();
  // After a change of state: a close that waited for the disconnection goes ahead once the
  // link no longer disconnects.
  void CheckPendingClose();

  // Pushes into the library; a failure posts 0xA200/2.
  HRESULT PushStream(const foundation::TStream& MS);
  HRESULT PushMessage(netmsg::TNXCustomMessage& Msg);
  // Takes a completed (pop) or arrived (event) message out of the library.
  std::unique_ptr<netmsg::TNXCustomMessage> Take(bool Popped, uint32_t MsgNumber);

  // ---- Sequences (link thread, under CS).
  void ClearConnectionState();
  void ClearStatus() { FConnectionStatus.Clear(); }
  void SetSessionID(uint32_t Value);
  void Step(int32_t Code);  // posts kLinkStep with the code
  void ProcessConnectMessages(bool Continue);
  HRESULT EvaluateLastConnectionReply();
  void ProcessDisconnectMessages();
  HRESULT EvaluateLastDisconnectionReply();
  void ForceDisconnection();
  HRESULT DisconnectLocked(foundation::TStream& MS, uint32_t JobID);
  HRESULT PushStep(netmsg::TNXCustomMessage& StepMsg);
  void PostDelayedStep();
  // The reply handlers; true when the message was one of theirs.
  bool HandleConnectionReply(std::unique_ptr<netmsg::TNXCustomMessage>& Reply);
  bool HandleDisconnectionReply(std::unique_ptr<netmsg::TNXCustomMessage>& Reply);
  bool HandleConnectionArrival(std::unique_ptr<netmsg::TNXCustomMessage>& Msg);
  // Stores a copy of the reply as the sequence's next reply; false when a reply of that
  // number is stored already (a second answer, or one that came after the link went on
  // without it).
  bool StoreReply(progress::THNPConnection& Seq, const netmsg::TNXCustomMessage& Reply);
  // Stores a connection reply; a failed one clears the status and posts FailedStep. True
  // when the handler goes on with a stored reply that succeeded.
  bool TakeConnectionReply(const netmsg::TNXCustomMessage& Reply, int32_t FailedStep);
  // Before the connection sequence is replaced or reset: the numbers of its steps still
  // waiting for their answer are kept, so that a late answer is not taken for a step of the
  // next sequence (it would stand in the place of that step's own answer, and the next
  // sequence would run past its end waiting for nothing). At most kMaxRetiredSteps are kept.
  void RetireConnectionSteps();
  // True (and forgotten) when the number is a retired step's.
  bool TakeRetiredStep(uint32_t MsgNumber);
  void SignalConnection() { InternalSetEvent(ConnectionEvent); }
  void SignalDisconnection() { InternalSetEvent(DisconnectionEvent); }

  // ---- Job steps (link thread, under CS; link_jobs.cpp).
  void ProcessInputStep();
  void ProcessPassThroughStep();
  void ProcessDeleteStep();
  void ProcessLiveStep();
  void ProcessStarted(uint32_t MsgNumber);
  void ProcessProgressNotice(uint32_t MsgNumber);
  void ProcessFailed(uint32_t MsgNumber);
  // A retried message of a job: its progress; false when no job holds it.
  bool ProcessJobRetried(uint32_t MsgNumber);
  TComJob* JobCopyOf(TComJob& Job, bool Announce);
  // Whether this step makes the job's copy only after its pushes (see ProcessInputStep).
  bool CopiesAfterPush(TComJob& Job) const;
  // The job's copy (announced) from the items this step pushed, rebuilt from the bytes that
  // went to the library, and a deep copy of the items left.
  void CopyAfterPush(TComJob& Job);
  // The job of that id in the list, added empty when missing.
  static TComJob& JobOf(TComJobList& List, uint32_t JobID);
  HRESULT PushJobItem(TComJobItem& Item);
  HRESULT PushFirstItem(TComJob& Job);
  // The job whose copy this step makes after its pushes, and the items pushed meanwhile.
  TComJob* FCopyAfterPushOf = nullptr;
  std::vector<std::unique_ptr<TComJobItem>> FPushedForCopy;
  // Pushes items from the front while they push; the last result.
  HRESULT PushAllItems(TComJob& Job);
  HRESULT CancelByGUID(const platform::Guid& Target);
  // The job's progress to its window, or to the owner in automatic mode; true when told.
  bool ReportProgress(TComJob* Job);
  void PostWindow(uint32_t Msg, uintptr_t WParam, intptr_t LParam);
  void ConnectStatusHooks(monitoring::TMonitoring& M);
  // Parses into the decoder; 1 without one.
  HRESULT ParseInto(const netmsg::TNXCustomMessage& Msg, uint32_t DataType);
  template <class Write>
  HRESULT Snapshot(foundation::TStream& MS, Write&& write);
  void KeepProcessCopy(std::unique_ptr<netmsg::TNXCustomMessage> Copy);
  void QueueEventReport(std::unique_ptr<netmsg::TNXCustomMessage> Msg);
  void ReportDroppedEvents();

  // ---- Reply dispatch (link thread, under CS; link_dispatch.cpp).
  // Returns whether the job item wants the input step woken.
  bool DispatchCompleted(std::unique_ptr<netmsg::TNXCustomMessage>& Reply);
  bool DispatchBatch(netmsg::TNXCustomMessage& Reply);
  // For an answered batch of a job that waits for each answer (a write under the token):
  // pushes the job's next batch before the answer is kept and reported, as the input step
  // woken by that answer would. The job's id when it pushed (its taken notice still to be
  // posted), otherwise 0 (the input step is then woken as usual).
  uint32_t PushNextBatchFirst(const netmsg::TNXCustomMessage& Reply);
  void DispatchArrival(std::unique_ptr<netmsg::TNXCustomMessage>& Msg);
  // Copies the reply into the job item of its number when the item's message is a T;
  // the item, or null.
  template <class T>
  TComJobItem* CopyReply(const netmsg::TNXCustomMessage& Reply);

  // ---- Token and module programming (link thread, under CS; link_token.cpp).
  HRESULT AcquireToken();
  HRESULT ReleaseTokenNow();
  HRESULT FinishTokenUse();
  HRESULT BeginModuleProgramming(TComJob& Job, TComJobItem* Item);
  HRESULT EndModuleProgramming(const std::string& SerialNo, bool Send);
  HRESULT SyncModule(const std::string& SerialNo);
  void HandleAcquireReply(const netmsg::TNXCustomMessage& Reply);
  void HandleReleaseReply(const netmsg::TNXCustomMessage& Reply);
  void HandleBeginReply(const netmsg::TNXCustomMessage& Reply);
  void HandleEndReply(const netmsg::TNXCustomMessage& Reply);
  void HandleTokenReleasedByPanel();
  // Fails the item when its module's programming failed or is held elsewhere; true then.
  bool FailItemOfModule(TComJob& Job, TComJobItem& Item);
  monitoring::TModuleStatus* ModuleOf(const std::string& SerialNo);
  // The input step's rules for data types 1, 21, 24 and 25.
  void InputStepTokenRules(TComJob& Job, TComJobItem& First);
  void FinishJobIfEmpty(TComJob& Job);

  std::vector<uint32_t> FMsgToDeleteList;
  // Web-page notices by ticket, oldest first.
  std::map<uint32_t, std::vector<uint8_t>> FReceivedMsgQueue;
  uint32_t FNextReceivedTicket = 0;
  int64_t FDroppedEvents = 0;
  TTimeCounter FDroppedEventsCounter;
  std::atomic<bool> FTimerWorkHeld{false};

  TThreadLibraryManager FManager;
  uint32_t FSessionID = 0;
  uint16_t FPanelFamily = 0;
  uint32_t FDisconnnectJobID = 0;
  uint32_t FCurrentProgressJobID = 0;
  std::atomic<bool> FVerifyAndLogAllReceivedMsg{false};
  netmsg::TNXMemoryStream FHeartBeatMessage;
  progress::THNPConnection FConnectionSeq;
  static constexpr size_t kMaxRetiredSteps = 64;
  std::deque<uint32_t> FRetiredStepNumbers;
  progress::THNPConnection FDisconnectionSeq;
  THNPConnectStatusSet FConnectionStatus;

  TClockNanoseconds FClock;
  TTimeCounter FReadyToSendHeartBeatMSg, FNotRespondingTimeCounter, FProgressTimeCounter, FNotReadyTimeCounter,
      FTxTimeCounter, FRxTimeCounter;
  uint32_t FNotRespondingElapsedTimeMs = 30000;
  uint32_t FReadyToSendHeartBeatMSgElapsedTimeMs = 4000;
  uint32_t FProgressElapsedTimeMs = 100;
  uint32_t FTxRxElapsedTimeMs = 10;
  uint32_t FNotReadyElapsedTimeMs = 3000;

  std::string FPanelSerialNo;
  std::string FCurrentModuleSerialNo;
  bool FKillThread = false;
  std::atomic<bool> FCloseNow{false};
  uint32_t FRX_TotalBytes = 0, FTX_TotalBytes = 0;
  double FRX_ByteCountPerSecond = 0, FTX_ByteCountPerSecond = 0;
  bool FUseUDP = false;
  bool FBypassIPLayer = false;
  bool fWaitingForPanelToAnswer = false, fWaitForCallConnection = false, fATADialStep1 = false;
  uint32_t fAutomaticOpJobID = 0;
  bool fAutomaticMode = false;
  TProgressWindowDataType fProgressWindowDataType = TProgressWindowDataType::pwdt_NXDataType;
  TConnectionType FConnectionType = TConnectionType::ctNone;
  platform::Guid FHeartBeatMessageMsgGUID{};
  std::atomic<TWindowHandle> FWindowHandle{0};

  // The login step's pause: its code goes out 500 ms after the reply, when this one-shot
  // timer fires, instead of holding the thread.
  platform::WaitableTimer FDelayedStepTimer{false};
  int32_t FDelayedStep = -1;

};

}  // namespace comm
