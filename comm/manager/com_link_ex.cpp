/*
 * Runs a request link's thread between the network library and its callers, and keeps such links
 * in pools by site. The library's notices reach the thread as messages: a completion or arrival
 * makes it fetch the message into a stream, queue it and set an event, and the loop then posts the
 * message number to the owner, after which a caller pops the stream. Progress notices change the
 * progress list and go to the registered window instead. Callers and the link's thread share that
 * list under CS, while each pool and the list of pools have locks of their own.
 */
#include "comm/manager/com_link_ex.h"

#include "comm/link/engine_messages.h"
#include "foundation/helpers.h"
#include "netmsg/bridge/hnp_api_connector.h"
#include "netmsg/custom_message.h"
#include "netmsg/message_lists.h"

#include <algorithm>
#include <exception>
#include <mutex>

namespace comm {

namespace em = engine_messages;
using foundation::E_FAIL;

TComLinkEx::TComLinkEx(uint32_t aOwnerThreadID) : TComThread(aOwnerThreadID) {}

// The thread is closed before the queues are emptied, because it pushes into them for as long as
// it runs.
TComLinkEx::~TComLinkEx() {
  Close();
  FQOut.Clear(true);
  FQUnrequested.Clear(true);
}

void TComLinkEx::Starting() {
  // This method returns nothing, so the posted notice is how the owner learns that the link has no
  // library manager to push through.
  if (!FManager.Create()) {
    Log("the network library's manager could not be made");
    NotifyOwner(em::kLinkLibraryCallFailed, em::kCallCreateManager);
  }
}

void TComLinkEx::Execute() {
  TComWaitLoop loop(*this);
  // One handler serves both queues; the message it posts tells the owner which of the pop methods
  // to call.
  loop.Handles = {
      {&QOutEvent, [this] { Announce(FQOut, em::kRequestResult); }},
      {&QUnrequestedEvent, [this] { Announce(FQUnrequested, em::kRequestUnrequested); }},
  };
  loop.Dispatch = [this](const platform::ThreadMessage& m) { ProcessMessages(m); };
  loop.Run();

  // The manager goes with the thread that owns it.
  if (!FManager.Delete()) NotifyOwner(em::kLinkLibraryCallFailed, em::kCallDeleteManager);
}

void TComLinkEx::Announce(TComLinkQueue& Queue, uint32_t Msg) {
  // A queue that gives the number 0 has nothing to announce, so an event set for it posts nothing.
  const uint32_t number = Queue.MsgNumber();
  if (number != 0) NotifyOwner(Msg, static_cast<intptr_t>(number));
}

void TComLinkEx::ProcessMessages(const platform::ThreadMessage& Msg) {
  const auto number = static_cast<uint32_t>(Msg.lParam);
  switch (Msg.message) {
    case em::kLibMsgStarted:
      ReportProgress(number, TComProgItemStatus::cpisStarted);
      break;
    case em::kLibMsgRetried:
      ReportProgress(number, TComProgItemStatus::cpisRetry);
      break;
    case em::kLibMsgFailed:
      ReportProgress(number, TComProgItemStatus::cpisFail);
      break;
    case em::kLibMsgCompleted:
      // Progress goes out before the pop, so a registered window can hear of the completion even
      // when the message itself then cannot be fetched.
      ReportProgress(number, TComProgItemStatus::cpisDone);
      TakeCompleted(number);
      break;
    case em::kLibMsgArrived:
      TakeArrived(number);
      break;
    case em::kLibBytesSent:
    case em::kLibBytesReceived: {
      // The owner gets this thread's id as wParam, through NotifyOwner, while the window gets the
      // library's own wParam. The time-out 0 makes the window's copy a post, so a slow window does
      // not hold up this thread as a send would.
      const uint32_t relayed = Msg.message == em::kLibBytesSent ? em::kLinkBytesSent : em::kLinkBytesReceived;
      NotifyOwner(relayed, Msg.lParam);
      NotifyWindowOwner(relayed, Msg.wParam, 0, Msg.lParam);
      break;
    }
    case em::kLinkWakeRequest:
      // Only the link's own events: a wake request names one by its address.
      for (platform::Event* e : {&CloseEvent, &QOutEvent, &QUnrequestedEvent}) {
        // The addresses are compared and wParam is never used as a pointer, so a value that names
        // none of the three events sets nothing.
        if (reinterpret_cast<uintptr_t>(e) == Msg.wParam) e->Set();
      }
      break;
    default:
      break;
  }
}

void TComLinkEx::ReportProgress(uint32_t MsgNumber, TComProgItemStatus Status) {
  // CS covers the report as well as the change: the item returned belongs to the list, and
  // SetProgress could replace the list in between. An unknown number gives null, for which nothing
  // is sent.
  std::lock_guard guard(CS);
  NotifyWindowOwnerOfProgress(FComProgList.UpdateProgress(MsgNumber, Status));
}

void TComLinkEx::TakeCompleted(uint32_t MsgNumber) {
  netmsg::THNPCOM* com = netmsg::GetHNPCOM();
  auto stream = std::make_unique<netmsg::TNXMemoryStream>();
  if (!com || com->Manager_Pop(static_cast<int32_t>(FManager.ID()), static_cast<int32_t>(MsgNumber),
                               stream.get()) < 0) {
    NotifyOwner(em::kLinkLibraryCallFailed, em::kCallPop);
    return;
  }
  // The queue holds the stream as a plain pointer from here on; TakeFrom becomes its owner again
  // when a caller pops it.
  FQOut.Push(stream.release(), MsgNumber);
  // Set on the link's own thread: the loop serves it before the next posted message, so
  // every result is announced once.
  QOutEvent.Set();
}

// Decodes an arrived message only to tell a progress report from the rest. A report updates the
// progress list and ends here; another message is queued as the stream it came in, for
// PopUnrequested. One that cannot be decoded is dropped without a notice to the owner.
void TComLinkEx::TakeArrived(uint32_t MsgNumber) {
  netmsg::THNPCOM* com = netmsg::GetHNPCOM();
  auto stream = std::make_unique<netmsg::TNXMemoryStream>();
  if (!com || com->Manager_Event(static_cast<int32_t>(FManager.ID()), static_cast<int32_t>(MsgNumber),
                                 stream.get()) < 0) {
    NotifyOwner(em::kLinkLibraryCallFailed, em::kCallEvent);
    return;
  }
  std::unique_ptr<netmsg::TNXCustomMessage> msg;
  try {
    stream->SetPosition(0);
    if (netmsg::StreamToMessage(msg, stream.get()) != 0) msg.reset();
  } catch (const std::exception& e) {
    Log(std::string("a message from the library could not be read: ") + e.what());
    msg.reset();
  }
  if (!msg) return;  // dropped
  if (dynamic_cast<netmsg::TNXCustomProgress*>(msg.get())) {
    std::lock_guard guard(CS);
    NotifyWindowOwnerOfProgress(FComProgList.UpdateProgress(*msg, TComProgItemStatus::cpisProgress));
    return;
  }
  // Decoding has moved the position, so the stream is rewound before it is queued.
  stream->SetPosition(0);
  FQUnrequested.Push(stream.release(), MsgNumber);
  QUnrequestedEvent.Set();
}

// ---------------------------------------------------------------------------------------
// Callers' operations

HRESULT TComLinkEx::PushRequest(foundation::TStream& MS, foundation::TStream* ComProgress) {
  // CS is held over both the push and the adding of the progress item. A notice about this
  // request, handled on the link's thread, needs CS too and so waits until the item can be found.
  std::lock_guard guard(CS);
  netmsg::TNXMemoryStream copy;
  MS.SetPosition(0);
  copy.CopyFrom(MS, MS.Size());
  copy.SetPosition(0);
  netmsg::THNPCOM* com = netmsg::GetHNPCOM();
  // Without the library's interface the push counts as E_FAIL and is reported to the owner like a
  // refused one.
  const HRESULT result = com ? com->Manager_Push(FManager.ID(), &copy) : E_FAIL;
  if (result < 0) NotifyOwner(em::kLinkLibraryCallFailed, em::kCallPush);
  if (ComProgress) {
    auto item = std::make_unique<TComProgItem>();
    try {
      item->LoadFromStream(*ComProgress);
      FComProgList.Add(std::move(item));
    } catch (const std::exception& e) {
      Log(std::string("a progress item could not be read: ") + e.what());
    }
  }
  return result;
}

HRESULT TComLinkEx::TakeFrom(TComLinkQueue& Queue, foundation::TStream* Entry, foundation::TStream& MS) {
  if (!Entry) return E_FAIL;
  // The entry has already left its queue, so it is owned here and freed on every path. A message
  // whose copy fails cannot be popped again.
  std::unique_ptr<foundation::TStream> owned(Entry);
  try {
    MS.SetSize(0);
    MS.SetPosition(0);
    owned->SetPosition(0);
    // A copy that comes out short fails like one that throws, so the caller does not take part of
    // a message for the whole.
    if (MS.CopyFrom(*owned, owned->Size()) != owned->Size()) return E_FAIL;
    MS.SetPosition(0);
  } catch (const std::exception&) {
    return E_FAIL;
  }
  return 0;
}

HRESULT TComLinkEx::PopResult(foundation::TStream& MS) {
  std::lock_guard guard(CS);
  return TakeFrom(FQOut, FQOut.Pop(), MS);
}

HRESULT TComLinkEx::PopResult(foundation::TStream& MS, uint32_t MsgNumber) {
  std::lock_guard guard(CS);
  return TakeFrom(FQOut, FQOut.Pop(MsgNumber), MS);
}

HRESULT TComLinkEx::PopUnrequested(foundation::TStream& MS) {
  std::lock_guard guard(CS);
  return TakeFrom(FQUnrequested, FQUnrequested.Pop(), MS);
}

HRESULT TComLinkEx::GetProgress(uint32_t /*JobID*/, foundation::TStream& MS, TWindowHandle /*WindowHandle*/) {
  std::lock_guard guard(CS);
  try {
    MS.SetSize(0);
    MS.SetPosition(0);
    // CS keeps the link's thread from changing an item while the list is written, so the caller
    // gets one consistent state.
    FComProgList.SaveToStream(MS);
    MS.SetPosition(0);
  } catch (const std::exception&) {
    return E_FAIL;
  }
  return 0;
}

HRESULT TComLinkEx::SetProgress(uint32_t /*JobID*/, foundation::TStream& MS) {
  std::lock_guard guard(CS);
  try {
    // The list empties itself before it reads, so a stream that fails midway does not bring the
    // former items back.
    FComProgList.LoadFromStream(MS);
  } catch (const std::exception&) {
    return E_FAIL;
  }
  return 0;
}

HRESULT TComLinkEx::RegisterWindow(TWindowHandle WindowHandle, uint32_t /*JobID*/) {
  if (WindowHandle == 0) return E_FAIL;
  // A link has one progress window, and a new registration replaces the former. The handle is
  // atomic, so the link's thread can read it without CS.
  FWindowHandle.store(WindowHandle);
  return 0;
}

HRESULT TComLinkEx::UnregisterWindow(TWindowHandle /*WindowHandle*/, uint32_t /*JobID*/) {
  FWindowHandle.store(0);
  return 0;
}

// ---------------------------------------------------------------------------------------
// Notifications

bool TComLinkEx::NotifyOwner(uint32_t Msg, intptr_t LParam) {
  // The manager looks up the link's site by this thread id when it relays the notice.
  const bool posted = PostWithRetries(
      [&] { return platform::PostThreadMessage(FOwnerThreadID, Msg, ThreadID(), LParam); },
      std::chrono::milliseconds(100));
  if (!posted) Log("a notice to the owner was dropped (message " + std::to_string(Msg) + ")");
  return posted;
}

void TComLinkEx::NotifyWindowOwner(uint32_t Msg, uintptr_t WParam, uint32_t Timeout, intptr_t LParam) {
  // Read once, so an UnregisterWindow on another thread cannot turn the handle into 0 between the
  // check and the post.
  const TWindowHandle window = FWindowHandle.load();
  if (window == 0) return;
  if (Timeout > 0) {
    SendWindowMessageTimeout(window, Msg, WParam, LParam, Timeout);
    return;
  }
  PostWithRetries([&] { return PostWindowMessage(window, Msg, WParam, LParam); }, std::chrono::milliseconds(100));
}

void TComLinkEx::NotifyWindowOwnerOfProgress(const TComProgItem* Item) {
  const TWindowHandle window = FWindowHandle.load();
  if (!Item || window == 0) return;
  uint32_t msg = 0;
  intptr_t lParam = 0;
  // A failing result outranks the status: an item marked cpisDone with a negative ResultCode is
  // reported as an error.
  if (Item->ResultCode < 0) {
    msg = em::kWindowJobDoneWithError;
  } else {
    switch (Item->Status) {
      case TComProgItemStatus::cpisPending:
        msg = em::kWindowJobPending;
        break;
      case TComProgItemStatus::cpisStarted:
        msg = em::kWindowJobStarted;
        break;
      case TComProgItemStatus::cpisProgress:
        // A Percent of 40 sends the progress message with lParam 40; 100 or more sends the done
        // message with exactly 100.
        msg = Item->Percent < 100 ? em::kWindowJobProgress : em::kWindowJobDone;
        lParam = Item->Percent < 100 ? Item->Percent : 100;
        break;
      case TComProgItemStatus::cpisDone:
        msg = em::kWindowJobDone;
        break;
      case TComProgItemStatus::cpisRetry:
        msg = em::kWindowJobRetry;
        lParam = Item->CurrentItemNo;
        break;
      case TComProgItemStatus::cpisFail:
        return;  // a failure without a failing result is not reported
    }
  }
  // The low word is 3 and the high word holds the low 16 bits of Tag: Tag 5 gives 0x00050003, and
  // Tag -1 gives 0xFFFF0003.
  const uintptr_t wParam = 3u | (static_cast<uintptr_t>(static_cast<uint32_t>(Item->Tag) & 0xFFFFu) << 16);
  PostWithRetries([&] { return PostWindowMessage(window, msg, wParam, lParam); }, std::chrono::milliseconds(100));
}

// ---------------------------------------------------------------------------------------
// Pools

int TComLinkPool::Count() {
  std::lock_guard guard(fLock);
  return static_cast<int>(fList.size());
}

void TComLinkPool::Add(std::unique_ptr<TComLinkEx> Value) {
  std::lock_guard guard(fLock);
  fList.push_back(std::move(Value));
  // Set under the same lock that guards the list, so the event and the list cannot disagree;
  // Remove and Clear reset it when the last link goes.
  fEvent.Set();
}

TComLinkEx* TComLinkPool::Find(uint32_t aThreadID) {
  std::lock_guard guard(fLock);
  for (const auto& link : fList) {
    // The pool keeps ownership of the link returned. A caller must keep it from being removed
    // meanwhile, as the manager does by holding the lock of the pool list.
    if (link->ThreadID() == aThreadID) return link.get();
  }
  return nullptr;
}

std::unique_ptr<TComLinkEx> TComLinkPool::Remove(TComLinkEx* Item) {
  std::lock_guard guard(fLock);
  auto at = std::find_if(fList.begin(), fList.end(), [&](const auto& l) { return l.get() == Item; });
  if (at == fList.end()) return nullptr;
  // Handed over instead of destroyed here, because destroying a link joins its thread, which would
  // hold fLock for that long.
  std::unique_ptr<TComLinkEx> taken = std::move(*at);
  fList.erase(at);
  if (fList.empty()) fEvent.Reset();
  return taken;
}

std::vector<std::unique_ptr<TComLinkEx>> TComLinkPool::Clear() {
  std::lock_guard guard(fLock);
  std::vector<std::unique_ptr<TComLinkEx>> taken = std::move(fList);
  // A moved-from vector is in an unspecified state; clear makes it empty for certain.
  fList.clear();
  fEvent.Reset();
  return taken;
}

int TComLinkExList::Add(std::unique_ptr<TComLinkPool> Pool) {
  std::lock_guard guard(FLock);
  for (const auto& p : FList) {
    // A site has at most one pool, which lets the lookups stop at the first match. A refused pool
    // is destroyed on return, as the parameter owns it.
    if (p.get() == Pool.get() || p->Site() == Pool->Site()) return -1;
  }
  FList.push_back(std::move(Pool));
  return static_cast<int>(FList.size()) - 1;
}

void TComLinkExList::Remove(TComLinkPool* Pool) {
  std::lock_guard guard(FLock);
  // Freeing a pool destroys the links still in it, and each of them joins its thread. The manager
  // therefore calls this once the pool is empty.
  std::erase_if(FList, [&](const auto& p) { return p.get() == Pool; });
}

TComLinkPool* TComLinkExList::GetComLinkPoolFromSite(const TSite* Site) {
  std::lock_guard guard(FLock);
  for (const auto& p : FList) {
    if (p->Site() == Site) return p.get();
  }
  return nullptr;
}

TSite* TComLinkExList::GetSite(uint32_t aThreadID) {
  std::lock_guard guard(FLock);
  for (const auto& p : FList) {
    // Find takes the pool's lock while the list's lock is held, so code that holds a pool's lock
    // must not ask for the list's.
    if (p->Find(aThreadID)) return p->Site();
  }
  return nullptr;
}

TComLinkEx* TComLinkExList::GetComLinkEx(const TSite* Site, uint32_t aThreadID) {
  std::lock_guard guard(FLock);
  // This call enters FLock a second time on the same thread, so the lock has to be a recursive
  // one.
  TComLinkPool* pool = GetComLinkPoolFromSite(Site);
  return pool ? pool->Find(aThreadID) : nullptr;
}

std::vector<std::unique_ptr<TComLinkPool>> TComLinkExList::TakeAll() {
  std::lock_guard guard(FLock);
  std::vector<std::unique_ptr<TComLinkPool>> taken = std::move(FList);
  FList.clear();
  return taken;
}

}  // namespace comm
