/*
 * Owns the connection link of each site and the request links, passes callers' operations to them
 * and relays what their threads post. Callers reach a link through Forward, OnDecoder or
 * OnRequestLink, each of which holds a lock so the link cannot be freed meanwhile. Notices go the
 * other way: the manager's loop turns the sender's thread id into a site and sends them on as
 * RouteOf says. For requests of no site it has a library manager of its own, which also runs a
 * batch of modem commands, one at a time.
 */
#include "comm/manager/communication_manager.h"

#include "comm/link/engine_messages.h"
#include "comm/sites/sites.h"
#include "foundation/helpers.h"
#include "netmsg/bridge/hnp_api_connector.h"
#include "netmsg/custom_message.h"
#include "panel/panel_base.h"
#include "panel/panel_factory.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace comm {

namespace em = engine_messages;
using foundation::E_FAIL;

// ---------------------------------------------------------------------------------------
// The link list

int TComLinkList::Add(std::unique_ptr<TComLinkInfo> Entry) {
  std::lock_guard guard(FLock);
  for (const auto& e : FList) {
    // One entry per site, so the lookups can stop at the first match. A refused entry is destroyed
    // on return, together with its link.
    if (e->Site == Entry->Site) return -1;
  }
  FList.push_back(std::move(Entry));
  return static_cast<int>(FList.size()) - 1;
}

THNPComLink* TComLinkList::GetComLinkFromSite(const TSite* Site) {
  std::lock_guard guard(FLock);
  for (const auto& e : FList) {
    // The list keeps ownership, so the pointer is good only while the entry stays. Callers in this
    // class hold CS or the list's lock for as long as they use it.
    if (e->Site == Site) return e->ComLink.get();
  }
  return nullptr;
}

TSite* TComLinkList::GetSiteFromThreadID(uint32_t ThreadID) {
  std::lock_guard guard(FLock);
  for (const auto& e : FList) {
    // A link that has already been extracted is not found, and its late notices are then relayed
    // with a null site.
    if (e->ComLink && e->ComLink->ThreadID() == ThreadID) return e->Site;
  }
  return nullptr;
}

std::unique_ptr<TComLinkInfo> TComLinkList::Extract(const TSite* Site) {
  std::lock_guard guard(FLock);
  auto at = std::find_if(FList.begin(), FList.end(), [&](const auto& e) { return e->Site == Site; });
  if (at == FList.end()) return nullptr;
  // Taken out and not freed here: freeing joins the link's thread, and FLock would be held that
  // long while the relay waits for it in GetSiteFromThreadID.
  std::unique_ptr<TComLinkInfo> taken = std::move(*at);
  FList.erase(at);
  return taken;
}

std::vector<std::unique_ptr<TComLinkInfo>> TComLinkList::TakeAll() {
  std::lock_guard guard(FLock);
  std::vector<std::unique_ptr<TComLinkInfo>> taken = std::move(FList);
  FList.clear();
  return taken;
}

int TComLinkList::Count() {
  std::lock_guard guard(FLock);
  return static_cast<int>(FList.size());
}

// ---------------------------------------------------------------------------------------
// Relay routes

TRelayRoute RouteOf(uint32_t Msg) {
  // Both bounds belong to the range, so in(0xA301, 0xA307) accepts seven codes.
  const auto in = [Msg](uint32_t first, uint32_t last) { return Msg >= first && Msg <= last; };
  if (Msg == em::kLibMsgCompleted) return TRelayRoute::rrOwnNetwork;
  if (Msg == 0xA002 || Msg == 0xA017 || Msg == 0xA018 || in(0xA301, 0xA307) || Msg == 0xA343) {
    return TRelayRoute::rrOwnerWindow;
  }
  // The request links have a route of their own because their threads are looked up in the pools
  // and not in the link list.
  if (Msg == 0xA346 || Msg == 0xA347) return TRelayRoute::rrRequestLink;
  // Within the range 0xA338..0xA342, 0xA33A..0xA33F carry nothing for the site manager.
  if (in(0xA33A, 0xA33F)) return TRelayRoute::rrDropped;
  // The order of the tests decides here: 0xA339 reaches this line and goes to the owner's thread,
  // while 0xA33C lies in the wider range too but was dropped above.
  if (in(0xA003, 0xA007) || in(0xA009, 0xA016) || Msg == 0xA019 || Msg == 0xA01B || in(0xA01C, 0xA027) ||
      Msg == 0xA106 || Msg == 0xA107 || Msg == 0xA200 || Msg == 0xA300 || in(0xA308, 0xA324) || Msg == 0xA326 ||
      Msg == 0xA331 || in(0xA338, 0xA342) || Msg == 0xA345 || in(0xA349, 0xA34B)) {
    return TRelayRoute::rrOwnerThread;
  }
  // A code listed nowhere above is dropped, so a new notice of a link reaches the owner only after
  // it is given a route here.
  return TRelayRoute::rrDropped;
}

// ---------------------------------------------------------------------------------------
// Life

TCommunicationManager::TCommunicationManager() : TComThread(0) { SetName("Communication Manager"); }

TCommunicationManager::~TCommunicationManager() {
  // The manager's thread is closed first, so its loop no longer handles the links and the own
  // network while they are taken apart.
  Close();
  // A manager that never ran (or whose loop failed) still closes what it made.
  CloseAllLinks();
  // The own network belongs to no link, so closing the links does not delete it.
  DeleteOwnNetwork();
}

void TCommunicationManager::SetLibraryPath(const std::string& Value) {
  // CS guards the string because the operations that load the library read it on their callers'
  // threads.
  std::lock_guard guard(CS);
  FLibraryPath = Value;
}

void TCommunicationManager::Execute() {
  TComWaitLoop loop(*this);
  loop.RearmTimerOnMessage = true;
  // Retired links are looked at when Retire sets the event and again on the timer. The timer is
  // needed because a link may still be running when the event is served, and its later end sets
  // nothing this loop waits for.
  loop.Handles = {{&FClosingEvent, [this] { FreeClosedLinks(); }}};
  loop.OnTimer = [this] { FreeClosedLinks(); };
  loop.Dispatch = [this](const platform::ThreadMessage& m) { ProcessMessages(m); };
  loop.OnClose = [this] {
    CloseAllLinks();
    return true;
  };
  loop.Run();
}

void TCommunicationManager::Retire(std::unique_ptr<TComThread> Link) {
  if (!Link) return;
  {
    // The link is in the list before the event is set, so the loop it wakes finds it. The inner
    // block releases the lock first, since the woken loop needs it at once.
    std::lock_guard guard(FClosingLock);
    FClosing.push_back(std::move(Link));
  }
  FClosingEvent.Set();
}

void TCommunicationManager::FreeClosedLinks() {
  std::vector<std::unique_ptr<TComThread>> ended;
  {
    std::lock_guard guard(FClosingLock);
    for (auto it = FClosing.begin(); it != FClosing.end();) {
      // Only links that have set ClosedEvent are taken; the others stay for a later pass, so the
      // manager's loop does not wait for a slow disconnection.
      if ((*it)->ClosedEvent.IsSet()) {
        ended.push_back(std::move(*it));
        // The result of erase is the next element, which is why this branch does not advance the
        // iterator itself.
        it = FClosing.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Joined and freed outside the lock: a thread that has set ClosedEvent ends at once.
  ended.clear();
}

int TCommunicationManager::ClosingCount() {
  std::lock_guard guard(FClosingLock);
  return static_cast<int>(FClosing.size());
}

void TCommunicationManager::CloseAndFree(std::unique_ptr<TComThread> Link) {
  if (!Link) return;
  // Asks the link to end in its own way and waits up to FCloseWait for it. A site link that is
  // still busy then is told to stop at once, while a request link has no such call and is simply
  // waited for when it is destroyed.
  Link->CloseEvent.Set();
  if (!Link->ClosedEvent.Wait(static_cast<uint32_t>(FCloseWait.count()))) {
    if (auto* site = dynamic_cast<THNPComLink*>(Link.get())) {
      Log("a link did not end its disconnection in time; it is stopped");
      site->CloseNow();
    }
  }
  Link.reset();  // joins
}

void TCommunicationManager::CloseAllLinks() {
  // CS is held to the end, so Forward cannot reach a link that is being closed. Links are closed
  // one after another and their waits add up: three that do not answer cost up to three times
  // FCloseWait before they are stopped. The lists are emptied as they are taken, so a second call,
  // as from the destructor, finds nothing left.
  std::lock_guard guard(CS);
  for (auto& entry : FComLinkList.TakeAll()) CloseAndFree(std::move(entry->ComLink));
  for (auto& pool : FComLinkExList.TakeAll()) {
    for (auto& link : pool->Clear()) CloseAndFree(std::move(link));
  }
  std::vector<std::unique_ptr<TComThread>> closing;
  {
    std::lock_guard closingGuard(FClosingLock);
    // Moved out under the lock and closed after it, because each link may take up to FCloseWait
    // and Retire and ClosingCount need the same lock.
    closing = std::move(FClosing);
    FClosing.clear();
  }
  for (auto& link : closing) CloseAndFree(std::move(link));
}

// ---------------------------------------------------------------------------------------
// Site links

namespace {

// The panel products a site link is made for.
constexpr uint32_t kLinkProducts[] = {2,     173,   41216, 41250, 41251, 41325, 41845, 42014, 42015,
                                      42016, 42276, 42278, 44627, 44628, 45397, 45412, 45413};

bool LinkProduct(uint32_t ProductID) {
  return std::find(std::begin(kLinkProducts), std::end(kLinkProducts), ProductID) != std::end(kLinkProducts);
}

}  // namespace

HRESULT TCommunicationManager::CreateComLink(TSite* Site) {
  // The result is 0 only when this call added and started a link. A site that already has one gets
  // E_FAIL, though the decoder step at the end still runs for it.
  std::lock_guard guard(CS);
  if (!Site) return E_FAIL;
  TPanelInfo* info = Site->PanelInfo();
  panel::THalvion_Panel* panelObject = Site->Panel();
  // A site without panel information, or with ProductID 0, passes without this check. Once a
  // product is set, the panel object must exist and its product must be in the table above.
  if (info && info->ProductID != 0 && (!panelObject || !LinkProduct(panelObject->GetProductID()))) return E_FAIL;
  netmsg::THNPCOM* com = netmsg::GetHNPCOM();
  if (!com || !com->LoadHNPLibrary(FLibraryPath)) return E_FAIL;

  HRESULT result = E_FAIL;
  if (!Site->ComLinkCreated()) {
    auto link = std::make_unique<THNPComLink>(ThreadID());
    // Name, automatic mode and window data type are set before Start, so the link's thread finds
    // them in place from its first step.
    if (info) {
      link->SetName(info->Name + " [" + info->SerialNo + "]");
      if (info->FAutomaticMode) link->SetAutomaticMode(true, info->FAutomaticOpJobID);
      link->SetProgressWindowDataType(info->FProgressWindowDataType);
    }
    // Ownership moves to the entry and then to the list, so a plain pointer is kept for starting
    // the link afterwards.
    THNPComLink* started = link.get();
    auto entry = std::make_unique<TComLinkInfo>();
    entry->ComLink = std::move(link);
    entry->Site = Site;
    if (FComLinkList.Add(std::move(entry)) >= 0) {
      result = 0;
      // Started only once it is in the list, so that its first notices can already be matched to
      // the site. A link the list refused is destroyed without having run.
      started->Start();
    }
  }
  // Kept apart from the making of the link: a site linked before its product was set gets its
  // decoder from a later call.
  if (!Site->MonitoringCreated() && info && info->ProductID != 0) CreateMonitoringFor(Site);
  return result;
}

void TCommunicationManager::CreateMonitoringFor(TSite* Site) {
  THNPComLink* link = FComLinkList.GetComLinkFromSite(Site);
  // Without a link the method leaves before MonitoringCreated is set, so a later CreateComLink
  // tries again.
  if (!link) return;
  TPanelInfo* info = Site->PanelInfo();
  panel::THalvion_Panel* panelObject = Site->Panel();
  if (panelObject) {
    for (const TMonitoringChoice& choice : kMonitoringChoices) {
      // The first row that names the panel's class is used and ends the search, whether or not the
      // decoder could be made.
      if (!panel::IsClassNamed(*panelObject, choice.PanelClass)) continue;
      const HRESULT made = link->CreateMonitoring(
          std::string(choice.DecoderClass), static_cast<uint16_t>(panelObject->GetProductID()),
          info->FCOMProtocolVersion, static_cast<uint8_t>(panelObject->Version()),
          static_cast<uint8_t>(panelObject->Revision()), static_cast<uint8_t>(panelObject->Build()),
          choice.LastEventIDs ? &info->LastEventIDs() : nullptr);
      if (made < 0) Log("no status decoder " + std::string(choice.DecoderClass) + " for the panel");
      break;
    }
  }
  // Also when no class matched: the site's panel has no decoder.
  Site->SetMonitoringCreated(true);
}

HRESULT TCommunicationManager::DestroyComLink(TSite* Site) {
  // CS is held for the whole removal, including the wait of up to 100 ms, so no forwarded
  // operation can use the link while it goes.
  std::lock_guard guard(CS);
  THNPComLink* link = FComLinkList.GetComLinkFromSite(Site);
  if (!link) return E_FAIL;
  link->CloseEvent.Set();
  // A short wait for a link that ends quickly. The result is not looked at: ended or not, the link
  // leaves the list and goes to Retire, so a slow disconnection does not hold the caller.
  link->ClosedEvent.Wait(100);
  // From here on the link's thread id is no longer found, and notices it still posts are relayed
  // with a null site.
  std::unique_ptr<TComLinkInfo> entry = FComLinkList.Extract(Site);
  if (entry) Retire(std::move(entry->ComLink));
  return 0;
}

// ---------------------------------------------------------------------------------------
// Forwarded operations

template <class Work>
auto TCommunicationManager::Forward(TSite* Site, Work&& work) -> decltype(work(std::declval<THNPComLink&>())) {
  // CS is held during the whole call, so DestroyComLink cannot take the link away under it;
  // operations on different sites wait for each other as well. A site without a link gives E_FAIL
  // before work is called, and references and streams the caller passed then keep what they held.
  std::lock_guard guard(CS);
  THNPComLink* link = FComLinkList.GetComLinkFromSite(Site);
  if (!link) return E_FAIL;
  return work(*link);
}

HRESULT TCommunicationManager::ShowRamEventData(TSite* Site) {
  return Forward(Site, [&](THNPComLink& l) { return l.ShowRamEventData(); });
}
HRESULT TCommunicationManager::VerifyAndLogAllReceivedMsg(TSite* Site, bool Enabled) {
  return Forward(Site, [&](THNPComLink& l) -> HRESULT {
    // The lambda supplies the 0 that Forward returns, so 0 here says that the site had a link and
    // the call was made, and nothing beyond that.
    l.VerifyAndLogAllReceivedMsg(Enabled);
    return 0;
  });
}
HRESULT TCommunicationManager::GetProgress(TSite* Site, uint32_t JobID, foundation::TStream& MS,
                                           TWindowHandle WindowHandle) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetProgress(JobID, MS, WindowHandle); });
}
HRESULT TCommunicationManager::SetProgressElapsedTime(TSite* Site, uint32_t Value) {
  return Forward(Site, [&](THNPComLink& l) { return l.SetProgressElapsedTime(Value); });
}
HRESULT TCommunicationManager::SetTxRxElapsedTime(TSite* Site, uint32_t Value) {
  return Forward(Site, [&](THNPComLink& l) { return l.SetTxRxElapsedTime(Value); });
}
HRESULT TCommunicationManager::RegisterWindow(TSite* Site, TWindowHandle WindowHandle, uint32_t JobID) {
  return Forward(Site, [&](THNPComLink& l) { return l.RegisterWindow(WindowHandle, JobID); });
}
HRESULT TCommunicationManager::UnregisterWindow(TSite* Site, TWindowHandle WindowHandle, uint32_t JobID) {
  return Forward(Site, [&](THNPComLink& l) { return l.UnregisterWindow(WindowHandle, JobID); });
}
HRESULT TCommunicationManager::SetConnectionName(TSite* Site, const std::string& Text) {
  return Forward(Site, [&](THNPComLink& l) -> HRESULT {
    l.SetName(Text);
    return 0;
  });
}
void TCommunicationManager::SetConnectionParams(TSite* Site, const std::string& IPAddress, int32_t IPPort) {
  // The result is discarded, so without a link the address and port are lost without a sign. They
  // can only be set after CreateComLink has made the link.
  Forward(Site, [&](THNPComLink& l) -> HRESULT {
    l.SetConnectionParams(IPAddress, IPPort);
    return 0;
  });
}
int TCommunicationManager::GetConnectionStatus(TSite* Site) {
  const HRESULT status = Forward(Site, [&](THNPComLink& l) -> HRESULT { return l.GetConnectionStatus(); });
  // Negative values, among them E_FAIL for a site without a link, become 0; a caller cannot tell a
  // missing link from a link whose status is 0.
  return status < 0 ? 0 : status;
}
int TCommunicationManager::GetConnectionStatusDetail(TSite* Site) {
  const HRESULT status = Forward(Site, [&](THNPComLink& l) -> HRESULT { return l.GetConnectionStatusDetail(); });
  return status < 0 ? 0 : status;
}
HRESULT TCommunicationManager::Connect(TSite* Site, foundation::TStream& MS, uint32_t JobID) {
  return Forward(Site, [&](THNPComLink& l) { return l.Connect(MS, JobID); });
}
// This and the other ContinueConnection methods each start one step on the link. The manager does
// not record which steps have run, so their order is up to the caller.
HRESULT TCommunicationManager::ContinueConnectionLoadModules(TSite* Site, bool PushJob) {
  return Forward(Site, [&](THNPComLink& l) { return l.ContinueConnectionLoadModules(PushJob); });
}
HRESULT TCommunicationManager::ContinueConnectionLogin(TSite* Site) {
  return Forward(Site, [&](THNPComLink& l) { return l.ContinueConnectionLogin(); });
}
HRESULT TCommunicationManager::ContinueConnectionLoadBlockCounter(TSite* Site) {
  return Forward(Site, [&](THNPComLink& l) { return l.ContinueConnectionLoadBlockCounter(); });
}
HRESULT TCommunicationManager::ContinueConnectionLoadRAM(TSite* Site) {
  return Forward(Site, [&](THNPComLink& l) { return l.ContinueConnectionLoadRAM(); });
}
HRESULT TCommunicationManager::ContinueConnectionSwitchBaudRate(TSite* Site, int32_t NextBaudRate) {
  return Forward(Site, [&](THNPComLink& l) { return l.ContinueConnectionSwitchBaudRate(NextBaudRate); });
}
HRESULT TCommunicationManager::ContinueConnectionPanelIdentificationAndSwitchBaudRate(TSite* Site,
                                                                                      int32_t NextBaudRate) {
  return Forward(Site,
                 [&](THNPComLink& l) { return l.ContinueConnectionPanelIdentificationAndSwitchBaudRate(NextBaudRate); });
}
HRESULT TCommunicationManager::ContinueConnectionAtomicLogin(TSite* Site) {
  return Forward(Site, [&](THNPComLink& l) { return l.ContinueConnectionAtomicLogin(); });
}
HRESULT TCommunicationManager::ContinueAutoDetectOverIP(TSite* Site) {
  return Forward(Site, [&](THNPComLink& l) { return l.ContinueAutoDetectOverIP(); });
}
HRESULT TCommunicationManager::Disconnect(TSite* Site, foundation::TStream& MS, uint32_t JobID, uint32_t DataType) {
  return Forward(Site, [&](THNPComLink& l) { return l.Disconnect(MS, JobID, DataType); });
}
HRESULT TCommunicationManager::ReleaseToken(TSite* Site) {
  return Forward(Site, [&](THNPComLink& l) { return l.ReleaseToken(); });
}
HRESULT TCommunicationManager::CancelAllMessages(TSite* Site) {
  return Forward(Site, [&](THNPComLink& l) { return l.CancelAllMessages(); });
}
HRESULT TCommunicationManager::CancelMessages(TSite* Site, uint32_t JobID) {
  return Forward(Site, [&](THNPComLink& l) { return l.CancelMessages(JobID); });
}
HRESULT TCommunicationManager::ResetConnectionStatus(TSite* Site) {
  return Forward(Site, [&](THNPComLink& l) { return l.ResetConnectionStatus(); });
}
// The list methods from here on let the link write into MS while CS is held, so MS must not be in
// use by another thread during the call.
HRESULT TCommunicationManager::GetModulelist(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetModuleList(MS); });
}
HRESULT TCommunicationManager::GetPanelWriteProgressionStatus(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetPanelWriteProgressionStatus(MS); });
}
HRESULT TCommunicationManager::GetModule(TSite* Site, foundation::TStream& MS, int32_t BusAddress) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetModule(MS, BusAddress); });
}
HRESULT TCommunicationManager::GetModuleListItem(TSite* Site, foundation::TStream& MS, int32_t BusAddress) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetModuleListItem(MS, BusAddress); });
}
HRESULT TCommunicationManager::GetGlobalSystemStatusTroubles(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetGlobalSystemStatusTrouble(MS); });
}
HRESULT TCommunicationManager::GetGlobalSystemPanelStatusTroubles(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetGlobalSystemPanelStatusTrouble(MS); });
}
HRESULT TCommunicationManager::GetAreaList(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetAreaList(MS); });
}
HRESULT TCommunicationManager::GetDoorList(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetDoorList(MS); });
}
HRESULT TCommunicationManager::GetZoneList(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetZoneList(MS); });
}
HRESULT TCommunicationManager::GetOutputList(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetOutputList(MS); });
}
HRESULT TCommunicationManager::GetMacroList(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetMacroList(MS); });
}
HRESULT TCommunicationManager::GetPGMList(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetPGMList(MS); });
}
HRESULT TCommunicationManager::GetAuxList(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetAuxList(MS); });
}
HRESULT TCommunicationManager::GetIPList(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetIPList(MS); });
}
HRESULT TCommunicationManager::GetVirtualInputList(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetVirtualInputList(MS); });
}
HRESULT TCommunicationManager::GetSupplyList(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetSupplyList(MS); });
}
HRESULT TCommunicationManager::GetConnectionMessagesResult(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t& InCount,
                                                           int32_t& OutCount) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetConnectionMessages(MS, InCount, OutCount); });
}
HRESULT TCommunicationManager::GetLiveEvents(TSite* Site, foundation::TStream& MS, uint32_t NumberOfEvents,
                                             uint32_t& TotalEvents) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetLiveEvents(MS, NumberOfEvents, TotalEvents); });
}
// NumberOfEvents goes by reference here, unlike in GetLiveEvents, so the link can change it; a
// caller that repeats the call has to set it again.
HRESULT TCommunicationManager::GetBufferedEvents(TSite* Site, foundation::TStream& MS, uint32_t& NumberOfEvents,
                                                 uint32_t& TotalEvents) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetBufferedEvents(MS, NumberOfEvents, TotalEvents); });
}
HRESULT TCommunicationManager::GetNotifyEvent(TSite* Site, foundation::TStream& MS, uint32_t UniqueId) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetNotifyEvent(MS, UniqueId); });
}
HRESULT TCommunicationManager::RemoveProgressItem(TSite* Site, uint32_t MsgNumber) {
  return Forward(Site, [&](THNPComLink& l) { return l.RemoveProgressItem(MsgNumber); });
}
HRESULT TCommunicationManager::GetProcessProgressItem(TSite* Site, uint32_t MsgNumber,
                                                      std::unique_ptr<netmsg::TNXCustomMessage>& Msg) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetProcessProgressItem(MsgNumber, Msg); });
}
// JobID, EndOfJob and DataType are written by the link alone. Test the result before using them,
// since without a link they still hold the caller's own values.
HRESULT TCommunicationManager::ReadData(TSite* Site, foundation::TStream& MS, foundation::TStream* ProgressMS,
                                        uint32_t MsgNumber, uint32_t& JobID, bool& EndOfJob, uint32_t& DataType,
                                        bool ProcessingDone) {
  return Forward(Site, [&](THNPComLink& l) {
    return l.ReadData(MS, ProgressMS, MsgNumber, JobID, EndOfJob, DataType, ProcessingDone);
  });
}
HRESULT TCommunicationManager::WriteData(TSite* Site, foundation::TStream& MS, uint32_t JobID, bool NotifyOnEndOfJob,
                                         uint32_t DataType, bool LastMsg, foundation::TStream* TransferInfoStream,
                                         bool PassThrough, bool UpdateJobItem) {
  return Forward(Site, [&](THNPComLink& l) {
    return l.WriteData(MS, JobID, NotifyOnEndOfJob, DataType, LastMsg, TransferInfoStream, PassThrough, UpdateJobItem);
  });
}
HRESULT TCommunicationManager::EndOfJob(TSite* Site, uint32_t JobID) {
  return Forward(Site, [&](THNPComLink& l) { return l.EndOfJob(JobID); });
}
HRESULT TCommunicationManager::HeartBeatMessage(TSite* Site, foundation::TStream& MS, uint32_t JobID) {
  return Forward(Site, [&](THNPComLink& l) {
    // Site is used only after Forward has found a link for it, so a null site ends in E_FAIL
    // before this line. A site without panel information sends a default Guid.
    const TPanelInfo* info = Site->PanelInfo();
    return l.HeartBeatMessage(MS, JobID, info ? info->FHeartBeatMsgGuid : platform::Guid{});
  });
}
HRESULT TCommunicationManager::EnableLogSocket(TSite* Site, foundation::TStream& MS, uint32_t JobID) {
  return Forward(Site, [&](THNPComLink& l) { return l.EnableLogSocket(MS, JobID); });
}
HRESULT TCommunicationManager::Channel(TSite* Site, foundation::TStream& MS, uint32_t JobID) {
  return Forward(Site, [&](THNPComLink& l) { return l.Channel(MS, JobID); });
}
HRESULT TCommunicationManager::SetEventDiscardedList(TSite* Site, foundation::TStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.SetEventDiscardedList(MS); });
}
HRESULT TCommunicationManager::GetItemFromReceivedMsgQueue(TSite* Site, uint32_t Index, netmsg::TNXMemoryStream* MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetItemFromReceivedMsgQueue(Index, MS); });
}
int TCommunicationManager::GetProtocolVersionFromBypassIPLayer(TSite* Site) {
  const HRESULT version =
      Forward(Site, [&](THNPComLink& l) -> HRESULT { return l.GetProtocolVersionFromBypassIPLayer(); });
  // Folded like the connection status: 0 also stands for a site without a link.
  return version < 0 ? 0 : version;
}
void TCommunicationManager::SetMonitoringLastEventID(TSite* Site, const foundation::TIntegerList& LastEventID) {
  Forward(Site, [&](THNPComLink& l) { return l.SetMonitoringLastEventID(LastEventID); });
}

// The manager checks no ranges in this group of status methods: the zone, door, area and index
// numbers reach the link as the caller gave them.
HRESULT TCommunicationManager::GetZoneStatus(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t ZoneNo) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetZoneStatus(MS, ZoneNo); });
}
HRESULT TCommunicationManager::GetDoorStatus(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t DoorNo) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetDoorStatus(MS, DoorNo); });
}
HRESULT TCommunicationManager::SetDoorStatus(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t DoorNo) {
  return Forward(Site, [&](THNPComLink& l) { return l.SetDoorStatus(MS, DoorNo); });
}
HRESULT TCommunicationManager::GetAreaStatus(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t AreaNo) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetAreaStatus(MS, AreaNo); });
}
HRESULT TCommunicationManager::GetSupplyStatus(TSite* Site, netmsg::TNXMemoryStream& MS, panel::TSupplyType SupplyID) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetSupplyStatus(MS, SupplyID); });
}
HRESULT TCommunicationManager::GetPGMStatus(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t Index) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetPGMStatus(MS, Index); });
}
HRESULT TCommunicationManager::GetMacroStatus(TSite* Site, netmsg::TNXMemoryStream& MS, uint16_t Index) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetMacroStatus(MS, Index); });
}
HRESULT TCommunicationManager::GetOutputStatus(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t Index) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetOutputStatus(MS, Index); });
}
HRESULT TCommunicationManager::GetAUXStatus(TSite* Site, netmsg::TNXMemoryStream& MS, int32_t Index) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetAuxStatus(MS, Index); });
}
HRESULT TCommunicationManager::GetGlobalSystemStatus(TSite* Site, netmsg::TNXMemoryStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetGlobalSystemStatus(MS); });
}
HRESULT TCommunicationManager::GetGlobalSystemPanelStatus(TSite* Site, netmsg::TNXMemoryStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetGlobalSystemPanelStatus(MS); });
}
HRESULT TCommunicationManager::GetSystemPanelEventStatus(TSite* Site, netmsg::TNXMemoryStream& MS) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetSystemPanelEventStatus(MS); });
}
HRESULT TCommunicationManager::GetRFDeviceSignalStrength(TSite* Site, foundation::TIntegerList& RSSList,
                                                         int32_t RAMNo) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetRFDeviceSignalStrength(RSSList, RAMNo); });
}
HRESULT TCommunicationManager::GetPanelDateTime(TSite* Site, platform::DateTime& dt) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetPanelDateTime(dt); });
}
HRESULT TCommunicationManager::GetIPRRegistrationErrors(TSite* Site, uint8_t IPRNo,
                                                        panel::TIPRRegErrorsSet& lRegErrorSet) {
  return Forward(Site, [&](THNPComLink& l) { return l.GetIPRRegistrationErrors(IPRNo, lRegErrorSet); });
}

// ---------------------------------------------------------------------------------------
// Decoder fields and updates

template <class Work>
HRESULT TCommunicationManager::OnDecoder(TSite* Site, Work&& work) {
  // The list's lock keeps the link from being taken away meanwhile; the link's own lock
  // keeps its thread out of the decoder while the field changes.
  std::lock_guard listGuard(FComLinkList.Lock());
  THNPComLink* link = FComLinkList.GetComLinkFromSite(Site);
  if (!link) return E_FAIL;
  // The order is the list's lock first and then the link's CS, and some callers below hold the
  // manager's CS before both. Code that already holds a link's CS must not ask for the other two,
  // or two threads could wait for each other.
  std::lock_guard linkGuard(link->CS);
  monitoring::TMonitoring* m = link->Monitoring();
  // A link has no decoder until CreateMonitoringFor has made one. A value set earlier is refused
  // and not remembered, so it must be set again later.
  if (!m) return E_FAIL;
  try {
    work(*m);
  } catch (const std::exception& e) {
    // Loading an event list from a stream can throw; it ends here as E_FAIL, and the guards
    // release both locks.
    Log(std::string("a decoder field could not be set: ") + e.what());
    return E_FAIL;
  }
  return 0;
}

HRESULT TCommunicationManager::SetBufferCycleCounter(TSite* Site, int32_t BufferCycleCounter) {
  return OnDecoder(Site, [&](monitoring::TMonitoring& m) { m.BufferCycleCounter = BufferCycleCounter; });
}
HRESULT TCommunicationManager::SetLastUniqueEventID(TSite* Site, int32_t LastUniqueEventID) {
  return OnDecoder(Site, [&](monitoring::TMonitoring& m) { m.LastUniqueEventID = LastUniqueEventID; });
}
HRESULT TCommunicationManager::SetLastEvents(TSite* Site, foundation::TStream& MS) {
  return OnDecoder(Site, [&](monitoring::TMonitoring& m) { m.DBLastEventList.LoadFromStream(MS); });
}
HRESULT TCommunicationManager::SetLastUniqueBufferedEventID(TSite* Site, int32_t LastUniqueBufferedEventID) {
  return OnDecoder(Site, [&](monitoring::TMonitoring& m) { m.LastUniqueBufferedEventID = LastUniqueBufferedEventID; });
}
HRESULT TCommunicationManager::SetLastBufferedEvents(TSite* Site, foundation::TStream& MS) {
  return OnDecoder(Site, [&](monitoring::TMonitoring& m) { m.DBLastBufferedEventList.LoadFromStream(MS); });
}
HRESULT TCommunicationManager::SetBufferedEventPointer(TSite* Site, int32_t BufferedEventPointer) {
  return OnDecoder(Site, [&](monitoring::TMonitoring& m) { m.BufferedEventPointer = BufferedEventPointer; });
}
HRESULT TCommunicationManager::SetBufferedEventCount(TSite* Site, int32_t BufferedEventCount) {
  return OnDecoder(Site, [&](monitoring::TMonitoring& m) {
    m.BufferedEventCount = BufferedEventCount;
    // Both counts change under one hold of the link's CS, so its thread does not find one updated
    // and the other not.
    m.UploadingBufferedEventCount = BufferedEventCount;
  });
}
HRESULT TCommunicationManager::HoldQEnabled(TSite* Site, bool Value) {
  return OnDecoder(Site, [&](monitoring::TMonitoring& m) { m.SetHoldQEnabled(Value); });
}

HRESULT TCommunicationManager::SwitchMonitoringProtocol(TSite* Site) {
  std::lock_guard guard(CS);
  if (!Site || !Site->MonitoringCreated() || !Site->PanelInfo()) return E_FAIL;
  // The version comes from the site's panel information and not from a parameter, so
  // FCOMProtocolVersion must be up to date before the call.
  const uint8_t version = Site->PanelInfo()->FCOMProtocolVersion;
  return OnDecoder(Site, [&](monitoring::TMonitoring& m) { m.ComProtocol = version; });
}

HRESULT TCommunicationManager::SetMonitoringCompatibilityID(TSite* Site, uint8_t PanelCompatibilityID,
                                                            uint8_t /*PanelRadicalCompatibilityID*/) {
  std::lock_guard guard(CS);
  // MonitoringCreated can be true without a decoder, namely when no row matched the panel's class;
  // OnDecoder then still answers E_FAIL.
  if (!Site || !Site->MonitoringCreated()) return E_FAIL;
  return OnDecoder(Site, [&](monitoring::TMonitoring& m) { m.PanelCompatibilityID = PanelCompatibilityID; });
}

HRESULT TCommunicationManager::SetPanelDateTime(TSite* Site, platform::DateTime dt) {
  std::lock_guard guard(CS);
  if (!Site || !Site->MonitoringCreated()) return E_FAIL;
  return OnDecoder(Site, [&](monitoring::TMonitoring& m) { m.PanelDateTime = dt; });
}

// ---------------------------------------------------------------------------------------
// Request links

HRESULT TCommunicationManager::CreateComLinkEx(TSite* Site, uint32_t& RemoteThreadID) {
  std::string path;
  {
    // The path is copied and CS released before the pool list's lock is taken, so this method does
    // not hold the two together.
    std::lock_guard guard(CS);
    path = FLibraryPath;
  }
  netmsg::THNPCOM* com = netmsg::GetHNPCOM();
  if (!Site || !com || !com->LoadHNPLibrary(path)) return E_FAIL;
  // Held from the lookup to pool->Add. Two callers therefore cannot both make a pool for the site,
  // and a notice from the new thread waits in GetSite until its link is in the pool.
  std::lock_guard listGuard(FComLinkExList.Lock());
  TComLinkPool* pool = FComLinkExList.GetComLinkPoolFromSite(Site);
  if (!pool) {
    auto made = std::make_unique<TComLinkPool>(Site);
    pool = made.get();
    // The pool belongs to the list after this line; the pointer kept above stays good because
    // removing a pool needs the lock held here.
    if (FComLinkExList.Add(std::move(made)) < 0) return E_FAIL;
  }
  auto link = std::make_unique<TComLinkEx>(ThreadID());
  TComLinkEx* started = link.get();
  started->Start();
  // This id is the caller's key to the link: the request operations and DestroyComLinkEx all ask
  // for it together with the site.
  RemoteThreadID = started->ThreadID();
  pool->Add(std::move(link));
  return 0;
}

HRESULT TCommunicationManager::DestroyComLinkEx(TSite* Site, uint32_t aThreadID) {
  std::lock_guard listGuard(FComLinkExList.Lock());
  TComLinkPool* pool = FComLinkExList.GetComLinkPoolFromSite(Site);
  TComLinkEx* link = pool ? pool->Find(aThreadID) : nullptr;
  if (!link) return E_FAIL;
  link->CloseEvent.Set();
  // The list's lock is held during this wait, so request operations of all sites can pause for up
  // to 100 ms here.
  link->ClosedEvent.Wait(100);
  Retire(pool->Remove(link));
  // An emptied pool is freed at once and the pointer is dead afterwards; the next CreateComLinkEx
  // for the site makes a new pool.
  if (pool->Empty()) FComLinkExList.Remove(pool);
  return 0;
}

template <class Work>
HRESULT TCommunicationManager::OnRequestLink(TSite* Site, uint32_t aThreadID, Work&& work) {
  // Held around the call, so the link cannot be closed and freed meanwhile.
  std::lock_guard listGuard(FComLinkExList.Lock());
  // Site and thread id must match together: the id of a link in another site's pool gives E_FAIL.
  TComLinkEx* link = FComLinkExList.GetComLinkEx(Site, aThreadID);
  if (!link) return E_FAIL;
  return work(*link);
}

HRESULT TCommunicationManager::PushRequest(TSite* Site, uint32_t aThreadID, foundation::TStream& MS,
                                           foundation::TStream* ComProgress) {
  return OnRequestLink(Site, aThreadID, [&](TComLinkEx& l) { return l.PushRequest(MS, ComProgress); });
}
HRESULT TCommunicationManager::PopResult(TSite* Site, uint32_t aThreadID, foundation::TStream& MS) {
  return OnRequestLink(Site, aThreadID, [&](TComLinkEx& l) { return l.PopResult(MS); });
}
HRESULT TCommunicationManager::PopResult(TSite* Site, uint32_t aThreadID, foundation::TStream& MS,
                                         uint32_t MsgNumber) {
  // A number picks one completed message wherever it stands in the queue, for a caller with
  // several requests under way; the overload without it takes the oldest.
  return OnRequestLink(Site, aThreadID, [&](TComLinkEx& l) { return l.PopResult(MS, MsgNumber); });
}
HRESULT TCommunicationManager::PopUnrequested(TSite* Site, uint32_t aThreadID, foundation::TStream& MS) {
  return OnRequestLink(Site, aThreadID, [&](TComLinkEx& l) { return l.PopUnrequested(MS); });
}
HRESULT TCommunicationManager::GetProgressEx(TSite* Site, uint32_t aThreadID, uint32_t JobID, foundation::TStream& MS,
                                             TWindowHandle WindowHandle) {
  return OnRequestLink(Site, aThreadID, [&](TComLinkEx& l) { return l.GetProgress(JobID, MS, WindowHandle); });
}
HRESULT TCommunicationManager::SetProgressEx(TSite* Site, uint32_t aThreadID, uint32_t JobID,
                                             foundation::TStream& MS) {
  return OnRequestLink(Site, aThreadID, [&](TComLinkEx& l) { return l.SetProgress(JobID, MS); });
}
HRESULT TCommunicationManager::RegisterWindowEx(TSite* Site, uint32_t aThreadID, TWindowHandle WindowHandle,
                                                uint32_t JobID) {
  return OnRequestLink(Site, aThreadID, [&](TComLinkEx& l) { return l.RegisterWindow(WindowHandle, JobID); });
}
HRESULT TCommunicationManager::UnregisterWindowEx(TSite* Site, uint32_t aThreadID, TWindowHandle WindowHandle,
                                                  uint32_t JobID) {
  return OnRequestLink(Site, aThreadID, [&](TComLinkEx& l) { return l.UnregisterWindow(WindowHandle, JobID); });
}

// ---------------------------------------------------------------------------------------
// Relaying

void TCommunicationManager::ProcessMessages(const platform::ThreadMessage& Msg) {
  // wParam names the sender, either by the thread id of a link or by the id of the manager's own
  // network, and each case below looks it up accordingly.
  const auto from = static_cast<uint32_t>(Msg.wParam);
  // OwnManagerID is 0 while no own network is open, so a sender of 0 is ruled out first; it would
  // match otherwise.
  if (Msg.message == em::kLibMsgArrived && from != 0 && from == OwnManagerID()) {
    OwnMessageArrived(static_cast<uint32_t>(Msg.lParam));
    return;
  }
  switch (RouteOf(Msg.message)) {
    case TRelayRoute::rrOwnerWindow:
      // The owner is given the address of the site instead of a thread id, or 0 when no link has
      // that id.
      NotifyOwnerWindow(Msg.message, reinterpret_cast<uintptr_t>(FComLinkList.GetSiteFromThreadID(from)),
                        Msg.lParam);
      break;
    case TRelayRoute::rrOwnerThread:
      NotifyOwnerThread(Msg.message, reinterpret_cast<uintptr_t>(FComLinkList.GetSiteFromThreadID(from)),
                        Msg.lParam);
      break;
    case TRelayRoute::rrRequestLink:
      // lParam carries the thread id in place of the message number. The owner needs the id to
      // reach the link with PopResult or PopUnrequested, which without a number take the oldest
      // message.
      NotifyOwnerThread(Msg.message, reinterpret_cast<uintptr_t>(FComLinkExList.GetSite(from)),
                        static_cast<intptr_t>(from));
      break;
    case TRelayRoute::rrOwnNetwork:
      // A completion whose sender is not the present own manager, such as one deleted before the
      // message was handled, is ignored.
      if (from != 0 && from == OwnManagerID()) OwnMessageCompleted(static_cast<uint32_t>(Msg.lParam));
      break;
    case TRelayRoute::rrDropped:
      break;
  }
}

void TCommunicationManager::NotifyOwnerThread(uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
  // Read once, so all attempts of one notice go to the same thread even if the owner is changed
  // meanwhile. Without an owner the notice is dropped.
  const uint32_t owner = FOwnerThreadID.load();
  if (owner != 0) {
    PostWithRetries([&] { return platform::PostThreadMessage(owner, Msg, WParam, LParam); },
                    std::chrono::milliseconds(10), false);
  }
  // One yield whether the post went or not (the retries do not yield again).
  std::this_thread::yield();
}

void TCommunicationManager::NotifyOwnerWindow(uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
  const TWindowHandle owner = FOwnerHandle.load();
  if (owner != 0) {
    // The attempts are 10 ms apart, against 100 ms in the request links, as this loop serves the
    // notices of all links and a longer pause would hold them all up.
    PostWithRetries([&] { return PostWindowMessage(owner, Msg, WParam, LParam); }, std::chrono::milliseconds(10),
                    false);
  }
  std::this_thread::yield();
}

// ---------------------------------------------------------------------------------------
// Requests of no site and the modem command batch

namespace {

// The retry settings of the modem commands.
void ConfigureRetries(netmsg::TNXCustomMessage& m) {
  m.RetryTimeout = 8000;
  m.RetryCountMax = 2;
  m.RetryIncremental = false;
  m.WaitPushTimeout = 10000;
  m.WaitPushAttempts = 100;
}
void DialRetries(netmsg::TNXChannel_ModemDialMessage& m, uint8_t DialingMethod) {
  m.RetryTimeout = 255000;
  m.RetryCount = 1;
  m.WaitPushTimeout = 10;
  m.ModemDialingMethod = DialingMethod;
}
void CommandModeRetries(netmsg::TNXCustomMessage& m) {
  m.RetryTimeout = 8000;
  m.RetryCountMax = 1;
  m.RetryIncremental = false;
}

// The lines of a text as a string list holds them: CR LF, LF or CR end a line, and a last
// line end opens no empty line.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      // A moved-from string has no defined content, so it is cleared before the next line is
      // gathered.
      line.clear();
      // Steps over the LF of a CR LF pair, which would otherwise end a second, empty line. The
      // text A, LF, LF, B gives three lines with an empty one in the middle.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

template <typename T>
bool Is(const netmsg::TNXCustomMessage& m) {
  // The cast accepts derived classes too, so in a chain of such tests a derived class has to be
  // asked for before its base.
  return dynamic_cast<const T*>(&m) != nullptr;
}

}  // namespace

// Makes the manager's own library manager at first need and keeps it. The caller must hold CS,
// since the path and FManagerID are read here without a guard.
HRESULT TCommunicationManager::OpenOwnNetwork() {
  netmsg::THNPCOM* com = netmsg::GetHNPCOM();
  if (!com || !com->LoadHNPLibrary(FLibraryPath)) return E_FAIL;
  // Already open: 0 is returned and no second manager is made, so each operation can call this
  // without asking first.
  if (FManagerID != 0) return 0;
  uint32_t id = 0;
  // The library is given this manager's thread id, which is how completions come to
  // ProcessMessages.
  const HRESULT made = com->Manager_Create(ThreadID(), id);
  if (made < 0) return made;
  FManagerID = id;
  return made;
}

void TCommunicationManager::DeleteOwnNetwork() {
  std::lock_guard guard(CS);
  if (FManagerID == 0) return;
  if (netmsg::THNPCOM* com = netmsg::GetHNPCOM()) com->Manager_Delete(FManagerID);
  // 0 means that no own network is open; with it a later request can open a new one, and a second
  // deletion does nothing.
  FManagerID = 0;
}

uint32_t TCommunicationManager::OwnManagerID() {
  // ProcessMessages asks on the manager's thread while a caller may be opening the network on
  // another, hence the lock around a single read.
  std::lock_guard guard(CS);
  return FManagerID;
}

HRESULT TCommunicationManager::PushMsgStream() {
  netmsg::THNPCOM* com = netmsg::GetHNPCOM();
  if (!com) return E_FAIL;
  // One stream serves all own requests. The caller must hold CS from filling it until this push,
  // or two requests would mix in it.
  FMsgStream.SetPosition(0);
  return com->Manager_Push(FManagerID, &FMsgStream);
}

HRESULT TCommunicationManager::PushOwn(netmsg::TNXCustomMessage& Msg) {
  // Emptied first, because a shorter message written over a longer one would leave the old tail
  // behind it.
  FMsgStream.SetSize(0);
  FMsgStream.SetPosition(0);
  if (netmsg::MessageToStream(&Msg, &FMsgStream) != 0) return E_FAIL;
  return PushMsgStream();
}

HRESULT TCommunicationManager::QueryDNS(foundation::TStream& MS) {
  std::lock_guard guard(CS);
  if (OpenOwnNetwork() < 0) return E_FAIL;
  FMsgStream.SetSize(0);
  FMsgStream.SetPosition(0);
  MS.SetPosition(0);
  // MS already holds a serialized message, so its bytes are copied as they are and PushOwn is not
  // used. A short copy is refused before anything is pushed.
  if (FMsgStream.CopyFrom(MS, MS.Size()) != MS.Size()) return E_FAIL;
  return PushMsgStream();
}

HRESULT TCommunicationManager::LocateIPModule(int32_t TimeOut, const std::string& Address, int32_t Port) {
  std::lock_guard guard(CS);
  if (OpenOwnNetwork() < 0) return E_FAIL;
  netmsg::TNXBroadcastMessage broadcast;
  // An empty address or a port of 0 leaves the value the message class starts with, while the
  // time-out is set in any case.
  if (!Address.empty()) broadcast.Address = Address;
  if (Port != 0) broadcast.Port = Port;
  broadcast.TaskTimeout = TimeOut;
  return PushOwn(broadcast);
}

HRESULT TCommunicationManager::ConfigureIPModule(netmsg::TNXIPConfigMessage& NXMsg) {
  std::lock_guard guard(CS);
  if (OpenOwnNetwork() < 0) return E_FAIL;
  // The result only tells whether the request was pushed. The reply comes later as
  // kOwnIPConfigDone with a ticket for GetFromRxQueue.
  return PushOwn(NXMsg);
}

HRESULT TCommunicationManager::LocaraRegister(netmsg::TNXLocaraRegisterMessage& NXMsg) {
  std::lock_guard guard(CS);
  if (OpenOwnNetwork() < 0) return E_FAIL;
  return PushOwn(NXMsg);
}

HRESULT TCommunicationManager::GetFromRxQueue(int32_t Index, foundation::TStream* MS) {
  std::lock_guard guard(CS);
  // QueueReply gives -1 for a reply it could not keep, so a negative ticket is refused without a
  // search.
  if (!MS || Index < 0) return E_FAIL;
  auto at = std::find_if(FRXQueue.begin(), FRXQueue.end(), [&](const TRxEntry& e) { return e.Ticket == Index; });
  if (at == FRXQueue.end()) return E_FAIL;
  try {
    MS->SetSize(0);
    MS->SetPosition(0);
    at->Stream->SetPosition(0);
    if (MS->CopyFrom(*at->Stream, at->Stream->Size()) != at->Stream->Size()) return E_FAIL;
    MS->SetPosition(0);
  } catch (const std::exception&) {
    return E_FAIL;
  }
  // Removed only after a complete copy: a fetch that failed can be repeated with the same ticket,
  // and one that succeeded cannot.
  FRXQueue.erase(at);
  return 0;
}

// Serializes a reply, holds it for the owner and returns the ticket it is fetched by, or -1 when
// it cannot be serialized. The caller holds CS, which guards both the queue and the ticket
// counter.
int32_t TCommunicationManager::QueueReply(netmsg::TNXCustomMessage& Msg) {
  auto stream = std::make_unique<netmsg::TNXMemoryStream>();
  try {
    if (netmsg::MessageToStream(&Msg, stream.get()) != 0) stream.reset();
  } catch (const std::exception&) {
    stream.reset();
  }
  if (!stream) {
    Log("a reply of " + Msg.ClassName() + " could not be kept");
    return -1;
  }
  // The number of held replies is bounded, so an owner that does not fetch them cannot make the
  // queue grow without end. The front is the oldest, and its ticket finds nothing afterwards.
  if (FRXQueue.size() >= kMaxHeldReplies) {
    Log("the reply of ticket " + std::to_string(FRXQueue.front().Ticket) +
        " was never fetched and is dropped for a new one");
    FRXQueue.pop_front();
  }
  const int32_t ticket = FNextTicket;
  // After 2147483647 the next ticket is 0. Counting on would overflow a signed integer, and
  // negative values are taken for failure.
  FNextTicket = FNextTicket == std::numeric_limits<int32_t>::max() ? 0 : FNextTicket + 1;
  FRXQueue.push_back({ticket, std::move(stream)});
  return ticket;
}

// Lays out the whole command sequence in InMsgList: connect, the configuration lines, speaker
// settings and, if asked for, dialling. It then sends only the first; OwnMessageCompleted sends
// each further one when the reply to the one before has come.
HRESULT TCommunicationManager::InitModemConnection(const netmsg::TNXChannel_ModemConnectMessage& ConnectModemParams,
                                                   bool IsGetAMODelay, bool Dial) {
  using namespace netmsg;
  std::lock_guard guard(CS);
  if (OpenOwnNetwork() < 0) return E_FAIL;
  // Commands left over from an earlier sequence would otherwise be sent ahead of the new connect,
  // since the list is worked from its front.
  FModemProcessingBatch.InMsgList.Clear();
  FModemProcessingBatch.OutMsgList.Clear();

  auto connect = std::make_unique<TNXChannel_ModemConnectMessage>();
  connect->Assign(ConnectModemParams);
  connect->SerialPort = ConnectModemParams.SerialPort;
  connect->BaudRate = ConnectModemParams.BaudRate;
  connect->ATCharacterDelay = ConnectModemParams.ATCharacterDelay;
  // Applied after the copy, so these settings hold whatever Assign brought along from the caller's
  // parameters.
  ConfigureRetries(*connect);
  FModemProcessingBatch.InMsgList.Add(std::move(connect));

  auto configure = [&](const std::string& text) {
    auto command = std::make_unique<TNXChannel_ModemConfigureMessage>();
    command->ConfigurationString = text;
    ConfigureRetries(*command);
    FModemProcessingBatch.InMsgList.Add(std::move(command));
  };
  // Each line becomes a command of its own: the lines X3 and S7=60 give ATX3 and ATS7=60, and an
  // empty line in the middle gives a plain AT.
  for (const std::string& line : TextLines(ConnectModemParams.ConfigurationStrings)) configure("AT" + line);
  // The two speaker commands follow the caller's lines and so override the same settings made
  // there; a volume of 2 gives ATL2.
  configure("ATM2");
  configure("ATL" + std::to_string(ConnectModemParams.ModemSpeakerVolume));

  if (Dial) {
    auto dial = std::make_unique<TNXChannel_ModemDialMessage>();
    // For condition 1 the command ATH1, which takes the line off hook, goes out in place of a
    // phone number. Its reverse command is 0, so a failure of it abandons the rest of the batch.
    if (ConnectModemParams.DialingCondition == 1) {
      dial->PanelPhoneNumber = "ATH1";
      dial->ModemReverseCommand = 0;
    } else {
      dial->PanelPhoneNumber = ConnectModemParams.PanelPhoneNumber;
      dial->ModemReverseCommand = ConnectModemParams.ReverseMode;
    }
    if (IsGetAMODelay) dial->ModemDialingStep = 1;
    DialRetries(*dial, ConnectModemParams.DialingMethod);
    FModemProcessingBatch.InMsgList.Add(std::move(dial));
    // The answer command ATA follows the dial only when ReverseMode is 0 and IsGetAMODelay is not
    // set. It travels as a dial message too, so its completion is announced and judged like that
    // of a dial.
    if (!IsGetAMODelay && ConnectModemParams.ReverseMode == 0) {
      auto answer = std::make_unique<TNXChannel_ModemDialMessage>();
      answer->PanelPhoneNumber = "ATA";
      answer->ModemReverseCommand = ConnectModemParams.ReverseMode;
      DialRetries(*answer, ConnectModemParams.DialingMethod);
      FModemProcessingBatch.InMsgList.Add(std::move(answer));
    }
  }
  return SendNextModemCommand();
}

HRESULT TCommunicationManager::ClearAllModemCmds() {
  std::lock_guard guard(CS);
  // Only commands not yet sent are dropped. One already pushed still completes, and the attempt to
  // send the next then finds the list empty and clears the sent ones.
  FModemProcessingBatch.InMsgList.Clear();
  return 0;
}

HRESULT TCommunicationManager::SetModemInCommandMode() {
  std::lock_guard guard(CS);
  if (OpenOwnNetwork() < 0) return E_FAIL;
  auto escape = std::make_unique<netmsg::TNXChannel_ModemSetCommandModeMessage>();
  escape->ConfigurationString = "+++";
  CommandModeRetries(*escape);
  // Added at the end, while SendNextModemCommand takes the front: the escape sequence is the
  // command sent now only when nothing else was waiting.
  FModemProcessingBatch.InMsgList.Add(std::move(escape));
  return SendNextModemCommand();
}

HRESULT TCommunicationManager::HangUpAfterGetAMODelay() {
  std::lock_guard guard(CS);
  if (OpenOwnNetwork() < 0) return E_FAIL;
  // Cancel, hang-up and disconnect run in this order. Their completions go on to the next command
  // whatever the result, so a failed hang-up does not keep the channel from being disconnected.
  FModemProcessingBatch.InMsgList.Add(std::make_unique<netmsg::TNXCancelAllMessage>());
  auto hangup = std::make_unique<netmsg::TNXChannel_ModemHangupMessage>();
  hangup->ConfigurationString = "ATH";
  CommandModeRetries(*hangup);
  FModemProcessingBatch.InMsgList.Add(std::move(hangup));
  auto disconnect = std::make_unique<netmsg::TNXChannel_DisconnectMessage>();
  ConfigureRetries(*disconnect);
  FModemProcessingBatch.InMsgList.Add(std::move(disconnect));
  return SendNextModemCommand();
}

HRESULT TCommunicationManager::SimpleModemDisconnect() {
  std::lock_guard guard(CS);
  if (OpenOwnNetwork() < 0) return E_FAIL;
  auto disconnect = std::make_unique<netmsg::TNXChannel_DisconnectMessage>();
  ConfigureRetries(*disconnect);
  // Joins the batch like the other commands, so its completion is announced as msChannelDisconnect
  // and then sends whatever is still waiting.
  FModemProcessingBatch.InMsgList.Add(std::move(disconnect));
  return SendNextModemCommand();
}

HRESULT TCommunicationManager::GetMsgModemConnectionProgressFromQueue(int32_t MsgNumber, foundation::TStream* MS) {
  std::lock_guard guard(CS);
  if (!MS || MsgNumber < 0) return E_FAIL;
  // Searches the commands already sent, by the number the owner got with kModemCommandSent. The
  // command is copied and stays in the list, so it can be read again until the batch ends or a new
  // connection clears it.
  netmsg::TNXCustomMessageList& sent = FModemProcessingBatch.OutMsgList;
  for (int i = 0; i < sent.Count(); ++i) {
    netmsg::TNXCustomMessage* command = sent.GetItems(i);
    if (command->MsgNumber != static_cast<uint32_t>(MsgNumber)) continue;
    MS->SetSize(0);
    MS->SetPosition(0);
    if (netmsg::MessageToStream(command, MS) != 0) return E_FAIL;
    MS->SetPosition(0);
    return 0;
  }
  return E_FAIL;
}

// Moves the front command from the waiting to the sent list and pushes it. The caller must hold
// CS, which guards both lists and the shared stream.
HRESULT TCommunicationManager::SendNextModemCommand() {
  netmsg::TNXCustomMessageList& pending = FModemProcessingBatch.InMsgList;
  // An empty list is the ordinary end of a batch. The sent commands are let go, and E_FAIL tells a
  // direct caller that nothing was sent; OwnMessageCompleted ignores it.
  if (pending.Count() == 0) {
    FModemProcessingBatch.OutMsgList.Clear();
    return E_FAIL;
  }
  netmsg::TNXCustomMessage* next = pending.First();
  FMsgStream.SetSize(0);
  FMsgStream.SetPosition(0);
  // A command that cannot be serialized stays at the front of the waiting list, as it is extracted
  // only after this test.
  if (netmsg::MessageToStream(next, &FMsgStream) != 0) return E_FAIL;
  const uint32_t number = next->MsgNumber;
  FModemProcessingBatch.OutMsgList.Add(pending.Extract(next));
  // Posted before the push, so it does not prove that the library took the command; the push's
  // result does. OwnMessageCompleted needs the CS held here, so the command's done notice cannot
  // overtake this one.
  NotifyOwnerThread(kModemCommandSent, number, msSent);
  return PushMsgStream();
}

void TCommunicationManager::OwnMessageArrived(uint32_t MsgNumber) {
  // A ring or the end of a call of the own modem: nobody waits for them here, so they are
  // taken (not left to fill the library's bound) and dropped.
  std::lock_guard guard(CS);
  netmsg::THNPCOM* com = netmsg::GetHNPCOM();
  netmsg::TNXMemoryStream stream;
  if (com && FManagerID != 0) com->Manager_Event(static_cast<int32_t>(FManagerID), static_cast<int32_t>(MsgNumber), &stream);
}

// Takes a finished reply of the own network, announces it by its class and, for a modem command,
// decides whether the batch goes on. CS is held throughout, so a caller cannot change the batch
// between the reply and the next command.
void TCommunicationManager::OwnMessageCompleted(uint32_t MsgNumber) {
  using namespace netmsg;
  std::lock_guard guard(CS);
  THNPCOM* com = GetHNPCOM();
  if (!com || FManagerID == 0) return;
  TNXMemoryStream stream;
  if (com->Manager_Pop(static_cast<int32_t>(FManagerID), static_cast<int32_t>(MsgNumber), &stream) < 0) return;
  std::unique_ptr<TNXCustomMessage> reply;
  try {
    stream.SetPosition(0);
    if (StreamToMessage(reply, &stream) != 0) reply.reset();
  } catch (const std::exception& e) {
    Log(std::string("a reply of the own network manager could not be read: ") + e.what());
    reply.reset();
  }
  // A reply that cannot be read is announced to nobody and does not move the batch on, as its
  // class is not known.
  if (!reply) return;
  const TNXCustomMessage& m = *reply;
  const bool failed = m.ResultCode < 0;
  auto announce = [&](uint32_t Msg, intptr_t LParam) {
    // The ticket travels as wParam. The cast through intptr_t keeps the sign of -1, so the owner
    // has to read the value back as a signed number before testing it.
    NotifyOwnerThread(Msg, static_cast<uintptr_t>(static_cast<intptr_t>(QueueReply(*reply))), LParam);
  };
  // These four kinds are no part of the modem batch and leave it alone. Failed ones are announced
  // too; the owner finds the result in the fetched reply.
  if (Is<TNXQueryDNSMessage>(m)) return announce(kOwnQueryDNSDone, 0);
  if (Is<TNXBroadcastMessage>(m)) return announce(kOwnBroadcastDone, 0);
  if (Is<TNXIPConfigMessage>(m)) return announce(kOwnIPConfigDone, 0);
  if (Is<TNXLocaraRegisterMessage>(m)) return announce(kOwnLocaraDone, 0);
  // A failed connect, configure, command mode or (not reverse) dial abandons the rest.
  auto nextUnless = [&](bool abandon) {
    if (abandon) {
      // Only the waiting commands are dropped; those already sent stay readable for
      // GetMsgModemConnectionProgressFromQueue.
      FModemProcessingBatch.InMsgList.Clear();
    } else {
      SendNextModemCommand();
    }
  };
  if (Is<TNXChannel_ModemConnectMessage>(m)) {
    // Announced before the next command is sent, so the owner gets the done notice of one command
    // ahead of the sent notice of the next. The other modem replies keep the same order.
    announce(kModemCommandDone, msConnect);
    return nextUnless(failed);
  }
  if (Is<TNXChannel_ModemConfigureMessage>(m)) {
    announce(kModemCommandDone, msConfigure);
    return nextUnless(failed);
  }
  if (const auto* dial = dynamic_cast<const TNXChannel_ModemDialMessage*>(&m)) {
    announce(kModemCommandDone, msDial);
    return nextUnless(failed && dial->ModemReverseCommand != 1);
  }
  if (Is<TNXChannel_ModemSetCommandModeMessage>(m)) {
    announce(kModemCommandDone, msCommandMode);
    return nextUnless(failed);
  }
  if (Is<TNXChannel_ModemHangupMessage>(m)) {
    announce(kModemCommandDone, msHangup);
    // Passing false makes the batch go on even after a failed hang-up.
    return nextUnless(false);
  }
  if (Is<TNXChannel_DisconnectMessage>(m)) {
    announce(kModemCommandDone, msChannelDisconnect);
    return nextUnless(false);
  }
  // A cancel is not announced and only lets the next command go. A reply of a class not tested
  // above ends here without a notice and without moving the batch on.
  if (Is<TNXCancelAllMessage>(m)) return nextUnless(false);
}

// ---------------------------------------------------------------------------------------

TCommunicationManager* GetCommunicationManager() {
  // Made once, by whichever thread asks first; its owner closes it before the program ends.
  static std::unique_ptr<TCommunicationManager> manager = std::make_unique<TCommunicationManager>();
  // The language makes the first initialization of a local static safe against several threads at
  // once. The static keeps ownership, so a caller must not delete the pointer.
  return manager.get();
}

}  // namespace comm
