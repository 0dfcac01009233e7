// TCommunicationManager: the one process-wide thread through which the site manager and the
// panel protocols reach the links of the open sites. It creates and closes each site's link
// (THNPComLink) and the pools of request links (TComLinkEx), forwards every call for a site
// to its link under its lock, and relays every notification the links post to the site
// manager's thread or hidden window with the site in wParam in place of the link's thread
// id (a site not found is relayed as 0; the site manager checks sites against TSites).
//
// Ownership: the manager owns every link and request link. Closing one (DestroyComLink,
// DestroyComLinkEx) sets its close event and waits up to 100 ms; the entry leaves its list
// at once, the object goes to a closing list, and the manager thread joins and frees it once
// its thread has ended. The manager's owner (the site manager; at exit, the program's stop)
// sets CloseEvent and joins the thread (Close): the manager then closes every link, waiting
// at most CloseWait per link, after which a link still disconnecting is stopped at once
// (its library manager deleted), so a silent network cannot hold the stop.
//
// Locks, in this order: the manager's (CS), the link list's, then the link's own inside a
// forwarded call. The relay reads the lists under their own locks only.
#pragma once

#include "comm/jobs/com_thread.h"
#include "comm/link/hnp_com_link.h"
#include "comm/manager/com_link_ex.h"
#include "comm/window_target/window_target.h"
#include "netmsg/channel_messages.h"
#include "netmsg/memory_stream.h"
#include "netmsg/message_lists.h"
#include "netmsg/service_messages.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace comm {

class TSite;

struct TComLinkInfo {
  std::unique_ptr<THNPComLink> ComLink;  // owned
  TSite* Site = nullptr;
};

// The site links, one entry per site, with a lock of their own.
class TComLinkList {
 public:
  void Enter() { FLock.Enter(); }
  void Leave() { FLock.Leave(); }
  platform::CriticalSection& Lock() { return FLock; }
  // -1 for a site already present.
  int Add(std::unique_ptr<TComLinkInfo> Entry);
  // The link of the first entry for that site, or null.
  THNPComLink* GetComLinkFromSite(const TSite* Site);
  // The site of the first entry whose link has that thread id, or null.
  TSite* GetSiteFromThreadID(uint32_t ThreadID);
  // Takes the entry of that site out; null when none.
  std::unique_ptr<TComLinkInfo> Extract(const TSite* Site);
  std::vector<std::unique_ptr<TComLinkInfo>> TakeAll();
  int Count();

 private:
  platform::CriticalSection FLock;
  std::vector<std::unique_ptr<TComLinkInfo>> FList;
};

// The decoder chosen by the class of a site's panel: tested in this order, the first whose
// panel class the panel is (or derives from) wins.
struct TMonitoringChoice {
  std::string_view PanelClass;
  std::string_view DecoderClass;
  bool LastEventIDs;  // the decoder takes the panel information's last event ids
};
inline constexpr TMonitoringChoice kMonitoringChoices[] = {
    {"TSolvanta", "THNPMonitoringSolvanta", true},
    {"TVentrimaPanel_OLA", "THNPMonitoringOLA", false},
    {"TWQ_RT_BasePanel", "THNPMonitoringYClass", false},
    {"TWQ1550Panel", "THNPMonitoringWQ1550Class", false},
    {"TLP896Panel", "THNPMonitoringLP896", false},
};

// Where the manager sends a notification a link posted to it.
enum class TRelayRoute : uint8_t {
  rrOwnerWindow,
  rrOwnerThread,
  rrRequestLink,  // to the owner thread with the request link's site and thread id
  rrOwnNetwork,   // a completion of the manager's own network manager
  rrDropped,
};
TRelayRoute RouteOf(uint32_t Msg);

// Posted by the manager to the site manager's thread for its own network manager.
inline constexpr uint32_t kOwnBroadcastDone = 0xA101;   // wParam: reply ticket
inline constexpr uint32_t kOwnQueryDNSDone = 0xA102;    // wParam: reply ticket
inline constexpr uint32_t kOwnIPConfigDone = 0xA103;    // wParam: reply ticket
inline constexpr uint32_t kOwnLocaraDone = 0xA104;      // wParam: reply ticket
inline constexpr uint32_t kModemCommandDone = 0xA344;   // wParam: reply ticket; lParam: a TModemStep
inline constexpr uint32_t kModemCommandSent = 0xA348;   // wParam: message number; lParam: 7
enum TModemStep : intptr_t {
  msConnect = 1,
  msConfigure = 2,
  msDial = 3,
  msHangup = 4,
  msChannelDisconnect = 5,
  msCommandMode = 6,
  msSent = 7,
};

class TCommunicationManager : public TComThread {
 public:
  // The program makes its one manager through GetCommunicationManager; tests make their own.
  TCommunicationManager();
  ~TCommunicationManager() override;

  // ---- Wiring (before Start).
  void SetLibraryPath(const std::string& Value);
  void SetOwnerHandle(TWindowHandle Value) { FOwnerHandle.store(Value); }
  void SetOwnerThreadID(uint32_t Value) { FOwnerThreadID.store(Value); }
  // How long the stop waits for each link before stopping it at once (5 s).
  void SetCloseWait(std::chrono::milliseconds Value) { FCloseWait = Value; }

  // ---- Site links.
  // 0 when a new link was made, else E_FAIL (a second call for a site still makes a
  // missing decoder).
  HRESULT CreateComLink(TSite* Site);
  // 0, or E_FAIL when the site has no link.
  HRESULT DestroyComLink(TSite* Site);

  // ---- Forwarded link operations: E_FAIL when the site has no link, unless said.
  HRESULT ShowRamEventData(TSite* Site);
  HRESULT VerifyAndLogAllReceivedMsg(TSite* Site, bool Enabled);
  HRESULT GetProgress(TSite* Site, uint32_t JobID, foundation::TStream& MS, TWindowHandle WindowHandle);
  HRESULT SetProgressElapsedTime(TSite* Site, uint32_t Value);
  HRESULT SetTxRxElapsedTime(TSite* Site, uint32_t Value);
  HRESULT RegisterWindow(TSite* Site, TWindowHandle WindowHandle, uint32_t JobID);
  HRESULT UnregisterWindow(TSite* Site, TWindowHandle WindowHandle, uint32_t JobID);
  HRESULT SetConnectionName(TSite* Site, const std::string& Text);
  void SetConnectionParams(TSite* Site, const std::string& IPAddress, int32_t IPPort);
  // 0 without a link (and for a null site).
  int GetConnectionStatus(TSite* Site);
  int GetConnectionStatusDetail(TSite* Site);
  HRESULT Connect(TSite* Site, foundation::TStream& MS, uint32_t JobID);
  HRESULT ContinueConnectionLoadModules(TSite* Site, bool PushJob);
  HRESULT ContinueConnectionLogin(TSite* Site);
  HRESULT ContinueConnectionLoadBlockCounter(TSite* Site);
  HRESULT ContinueConnectionLoadRAM(TSite* Site);
  HRESULT ContinueConnectionSwitchBaudRate(TSite* Site, int32_t NextBaudRate);
  HRESULT ContinueConnectionPanelIdentificationAndSwitchBaudRate(TSite* Site, int32_t NextBaudRate);
  HRESULT ContinueConnectionAtomicLogin(TSite* Site);
  HRESULT ContinueAutoDetectOverIP(TSite* Site);
  HRESULT Disconnect(TSite* Site, foundation::TStream& MS, uint32_t JobID, uint32_t DataType);
  HRESULT ReleaseToken(TSite* Site);
  HRESULT CancelAllMessages(TSite* Site);
  HRESULT CancelMessages(TSite* Site, uint32_t JobID);
  HRESULT ResetConnectionStatus(TSite* Site);
  HRESULT GetModulelist(TSite* Site, foundation::TStream& MS);
  HRESULT GetPanelWriteProgressionStatus(TSite* Site, foundation::TStream& MS);
  HRESULT GetModule(TSite* Site, foundation::TStream& MS, int32_t BusAddress);
  HRESULT GetModuleListItem(TSite* Site, foundation::TStream& MS, int32_t BusAddress);
  HRESULT GetGlobalSystemStatusTroubles(TSite* Site, foundation::TStream& MS);
  HRESULT GetGlobalSystemPanelStatusTroubles(TSite* Site, foundation::TStream& MS);
  HRESULT GetAreaList(TSite* Site, foundation::TStream& MS);
  HRESULT GetDoorList(TSite* Site, foundation::TStream& MS);
  HRESULT GetZoneList(TSite* Site, foundation::TStream& MS);
  HRESULT GetOutputList(TSite* Site, foundation::TStream& MS);
  HRESULT GetMacroList(TSite* Site, foundation::TStream& MS);
  HRESULT GetPGMList(TSite* Site, foundation::TStream& MS);
  HRESULT GetAuxList(TSite* Site, foundation::TStream& MS);
  HRESULT GetIPList(TSite* Site, foundation::TStream& MS);
  HRESULT GetVirtualInputList(TSite* Site, foundation::TStream& MS);
  HRESULT GetSupplyList(TSite* Site, foundation::TStream& MS);
  HRESULT GetConnectionMessagesResult(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t& InCount, int32_t& OutCount);
  HRESULT GetLiveEvents(TSite* Site, foundation::TStream& MS, uint32_t NumberOfEvents, uint32_t& TotalEvents);
  HRESULT GetBufferedEvents(TSite* Site, foundation::TStream& MS, uint32_t& NumberOfEvents, uint32_t& TotalEvents);
  HRESULT GetNotifyEvent(TSite* Site, foundation::TStream& MS, uint32_t UniqueId);
  HRESULT RemoveProgressItem(TSite* Site, uint32_t MsgNumber);
  HRESULT GetProcessProgressItem(TSite* Site, uint32_t MsgNumber, std::unique_ptr<netmsg::TNXCustomMessage>& Msg);
  HRESULT ReadData(TSite* Site, foundation::TStream& MS, foundation::TStream* ProgressMS, uint32_t MsgNumber,
                   uint32_t& JobID, bool& EndOfJob, uint32_t& DataType, bool ProcessingDone);
  HRESULT WriteData(TSite* Site, foundation::TStream& MS, uint32_t JobID, bool NotifyOnEndOfJob, uint32_t DataType,
                    bool LastMsg, foundation::TStream* TransferInfoStream, bool PassThrough, bool UpdateJobItem);
  HRESULT EndOfJob(TSite* Site, uint32_t JobID);
  // With the heartbeat message GUID of the site's panel information.
  HRESULT HeartBeatMessage(TSite* Site, foundation::TStream& MS, uint32_t JobID);
  HRESULT EnableLogSocket(TSite* Site, foundation::TStream& MS, uint32_t JobID);
  HRESULT Channel(TSite* Site, foundation::TStream& MS, uint32_t JobID);
  HRESULT SetEventDiscardedList(TSite* Site, foundation::TStream& MS);
  HRESULT GetItemFromReceivedMsgQueue(TSite* Site, uint32_t Index, netmsg::TNXMemoryStream* MS);
  // 0 without a link.
  int GetProtocolVersionFromBypassIPLayer(TSite* Site);
  void SetMonitoringLastEventID(TSite* Site, const foundation::TIntegerList& LastEventID);

  // ---- Status getters of the link's decoder.
  HRESULT GetZoneStatus(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t ZoneNo);
  HRESULT GetDoorStatus(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t DoorNo);
  HRESULT SetDoorStatus(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t DoorNo);
  HRESULT GetAreaStatus(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t AreaNo);
  HRESULT GetSupplyStatus(TSite* Site, netmsg::TNXMemoryStream& MS, panel::TSupplyType SupplyID);
  HRESULT GetPGMStatus(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t Index);
  HRESULT GetMacroStatus(TSite* Site, netmsg::TNXMemoryStream& MS, uint16_t Index);
  HRESULT GetOutputStatus(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t Index);
  HRESULT GetAUXStatus(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t Index);
  HRESULT GetGlobalSystemStatus(TSite* Site, netmsg::TNXMemoryStream& MS);
  HRESULT GetGlobalSystemPanelStatus(TSite* Site, netmsg::TNXMemoryStream& MS);
  HRESULT GetSystemPanelEventStatus(TSite* Site, netmsg::TNXMemoryStream& MS);
  HRESULT GetRFDeviceSignalStrength(TSite* Site, foundation::TIntegerList& RSSList, int32_t RAMNo);
  HRESULT GetPanelDateTime(TSite* Site, platform::DateTime& dt);
  HRESULT GetIPRRegistrationErrors(TSite* Site, uint8_t IPRNo, panel::TIPRRegErrorsSet& lRegErrorSet);

  // ---- Decoder fields, set under the link's own lock (not the manager's): 0, or E_FAIL
  // when the site has no link or the link no decoder.
  HRESULT SetBufferCycleCounter(TSite* Site, int32_t BufferCycleCounter);
  HRESULT SetLastUniqueEventID(TSite* Site, int32_t LastUniqueEventID);
  HRESULT SetLastEvents(TSite* Site, foundation::TStream& MS);
  HRESULT SetLastUniqueBufferedEventID(TSite* Site, int32_t LastUniqueBufferedEventID);
  HRESULT SetLastBufferedEvents(TSite* Site, foundation::TStream& MS);
  HRESULT SetBufferedEventPointer(TSite* Site, int32_t BufferedEventPointer);
  HRESULT SetBufferedEventCount(TSite* Site, int32_t BufferedEventCount);
  HRESULT HoldQEnabled(TSite* Site, bool Value);

  // ---- Decoder updates once the site's decoder was made (MonitoringCreated).
  HRESULT SwitchMonitoringProtocol(TSite* Site);
  HRESULT SetMonitoringCompatibilityID(TSite* Site, uint8_t PanelCompatibilityID, uint8_t PanelRadicalCompatibilityID);
  HRESULT SetPanelDateTime(TSite* Site, platform::DateTime dt);

  // ---- Request links.
  HRESULT CreateComLinkEx(TSite* Site, uint32_t& RemoteThreadID);
  HRESULT DestroyComLinkEx(TSite* Site, uint32_t aThreadID);
  HRESULT PushRequest(TSite* Site, uint32_t aThreadID, foundation::TStream& MS, foundation::TStream* ComProgress);
  HRESULT PopResult(TSite* Site, uint32_t aThreadID, foundation::TStream& MS);
  HRESULT PopResult(TSite* Site, uint32_t aThreadID, foundation::TStream& MS, uint32_t MsgNumber);
  HRESULT PopUnrequested(TSite* Site, uint32_t aThreadID, foundation::TStream& MS);
  HRESULT GetProgressEx(TSite* Site, uint32_t aThreadID, uint32_t JobID, foundation::TStream& MS,
                        TWindowHandle WindowHandle);
  HRESULT SetProgressEx(TSite* Site, uint32_t aThreadID, uint32_t JobID, foundation::TStream& MS);
  HRESULT RegisterWindowEx(TSite* Site, uint32_t aThreadID, TWindowHandle WindowHandle, uint32_t JobID);
  HRESULT UnregisterWindowEx(TSite* Site, uint32_t aThreadID, TWindowHandle WindowHandle, uint32_t JobID);

  // ---- Requests of no site and the modem command batch, through the manager's own
  // network manager (made by the first of them, deleted with the manager). Each returns 0,
  // a push failure, or E_FAIL when the network manager cannot be opened. Replies are kept
  // serialised under a ticket (the "index" of 0xA101..0xA104 and 0xA344): at most
  // kMaxHeldReplies, the oldest dropped (and logged) for a new one.
  HRESULT QueryDNS(foundation::TStream& MS);
  HRESULT LocateIPModule(int32_t TimeOut, const std::string& Address, int32_t Port);
  HRESULT ConfigureIPModule(netmsg::TNXIPConfigMessage& NXMsg);
  HRESULT LocaraRegister(netmsg::TNXLocaraRegisterMessage& NXMsg);
  // The reply of that ticket into MS, which then leaves the queue; E_FAIL without MS or for
  // a ticket not held (-1 among them). Fetching one reply never moves another.
  HRESULT GetFromRxQueue(int32_t Index, foundation::TStream* MS);
  HRESULT InitModemConnection(const netmsg::TNXChannel_ModemConnectMessage& ConnectModemParams, bool IsGetAMODelay,
                              bool Dial);
  HRESULT ClearAllModemCmds();
  HRESULT SetModemInCommandMode();
  HRESULT HangUpAfterGetAMODelay();
  HRESULT SimpleModemDisconnect();
  // The sent modem command of that number into MS; E_FAIL without MS, for a negative number
  // or a number not among the sent commands.
  HRESULT GetMsgModemConnectionProgressFromQueue(int32_t MsgNumber, foundation::TStream* MS);
  // The own network manager's id, 0 while none (tests).
  uint32_t OwnManagerID();
  static constexpr size_t kMaxHeldReplies = 256;

  // ---- Relaying (the manager thread).
  void NotifyOwnerThread(uint32_t Msg, uintptr_t WParam, intptr_t LParam);
  void NotifyOwnerWindow(uint32_t Msg, uintptr_t WParam, intptr_t LParam);

  // Links and request links waiting to be freed once their threads have ended (tests).
  int ClosingCount();

 protected:
  void Execute() override;

 private:
  template <class Work>
  auto Forward(TSite* Site, Work&& work) -> decltype(work(std::declval<THNPComLink&>()));
  template <class Work>
  HRESULT OnDecoder(TSite* Site, Work&& work);
  template <class Work>
  HRESULT OnRequestLink(TSite* Site, uint32_t aThreadID, Work&& work);
  void ProcessMessages(const platform::ThreadMessage& Msg);
  void CreateMonitoringFor(TSite* Site);
  void Retire(std::unique_ptr<TComThread> Link);
  void FreeClosedLinks();
  // Closes every link and request link (the manager's close).
  void CloseAllLinks();
  void CloseAndFree(std::unique_ptr<TComThread> Link);
  // Under CS.
  HRESULT OpenOwnNetwork();
  HRESULT PushMsgStream();
  HRESULT PushOwn(netmsg::TNXCustomMessage& Msg);
  HRESULT SendNextModemCommand();
  int32_t QueueReply(netmsg::TNXCustomMessage& Msg);
  // A message of the own network manager completed, or arrived unasked (dropped).
  void OwnMessageCompleted(uint32_t MsgNumber);
  void OwnMessageArrived(uint32_t MsgNumber);
  void DeleteOwnNetwork();

  TComLinkList FComLinkList;
  TComLinkExList FComLinkExList;
  std::string FLibraryPath;  // under CS
  // The own network manager and what it serves, under CS.
  uint32_t FManagerID = 0;
  netmsg::TNXMemoryStream FMsgStream;
  struct TRxEntry {
    int32_t Ticket = 0;
    std::unique_ptr<netmsg::TNXMemoryStream> Stream;
  };
  std::deque<TRxEntry> FRXQueue;
  int32_t FNextTicket = 0;
  netmsg::TNXBatchMessage FModemProcessingBatch;
  std::atomic<TWindowHandle> FOwnerHandle{0};
  std::atomic<uint32_t> FOwnerThreadID{0};
  std::chrono::milliseconds FCloseWait{5000};
  // Links closed but not yet ended; the manager thread frees them.
  platform::CriticalSection FClosingLock;
  std::vector<std::unique_ptr<TComThread>> FClosing;
  platform::Event FClosingEvent{true, false};
};

// The process-wide manager, made (not started) on the first call from any thread.
TCommunicationManager* GetCommunicationManager();

}  // namespace comm
