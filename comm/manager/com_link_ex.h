// Request links: short-lived threads, each with a manager of its own in the network library,
// into which a protocol pushes serialized requests and from which it pops the completed
// messages (FQOut) and those the panel sent on its own (FQUnrequested). Each result is
// announced once to the owner (the communication manager) with 0xA346 or 0xA347; progress
// of the pushed requests goes to a registered window. The links of one site form a pool;
// the manager keeps the pools in a TComLinkExList and owns every link through them.
#pragma once

#include "comm/jobs/com_thread.h"
#include "comm/manager/com_prog.h"
#include "comm/manager/link_queue.h"
#include "comm/window_target/window_target.h"
#include "foundation/helpers.h"
#include "netmsg/memory_stream.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace comm {

using foundation::HRESULT;

class TSite;

class TComLinkEx : public TComThread {
 public:
  explicit TComLinkEx(uint32_t aOwnerThreadID);
  // Closes and joins the thread; frees what the queues still hold.
  ~TComLinkEx() override;

  uint32_t ManagerID() const { return FManager.ID(); }

  // Copies MS and pushes it through the link's manager (a failure posts 0xA200/2); a given
  // progress stream adds a progress item (one that does not load is dropped). The push's
  // result.
  HRESULT PushRequest(foundation::TStream& MS, foundation::TStream* ComProgress);
  // The oldest completed message (or the one of that number) into MS, removed from the
  // queue: 0, or E_FAIL when there is none or the copy fails.
  HRESULT PopResult(foundation::TStream& MS);
  HRESULT PopResult(foundation::TStream& MS, uint32_t MsgNumber);
  HRESULT PopUnrequested(foundation::TStream& MS);
  // The progress list into / from MS; JobID and WindowHandle are not used.
  HRESULT GetProgress(uint32_t JobID, foundation::TStream& MS, TWindowHandle WindowHandle);
  HRESULT SetProgress(uint32_t JobID, foundation::TStream& MS);
  // E_FAIL for the handle 0, else the window becomes the progress window.
  HRESULT RegisterWindow(TWindowHandle WindowHandle, uint32_t JobID);
  HRESULT UnregisterWindow(TWindowHandle WindowHandle, uint32_t JobID);

  // Posted to the owner with wParam = this thread's id (three attempts 100 ms apart).
  bool NotifyOwner(uint32_t Msg, intptr_t LParam);
  // Timeout 0: a post with retries; above 0, a send with that time-out (a post to a window
  // target). Nothing without a registered window.
  void NotifyWindowOwner(uint32_t Msg, uintptr_t WParam, uint32_t Timeout, intptr_t LParam);
  // The item's report to the window (nothing for a null item or without a window).
  void NotifyWindowOwnerOfProgress(const TComProgItem* Item);

  TComLinkQueue& QOut() { return FQOut; }
  TComLinkQueue& QUnrequested() { return FQUnrequested; }

  platform::Event QOutEvent{true, false};
  platform::Event QUnrequestedEvent{true, false};

 protected:
  void Starting() override;
  void Execute() override;

 private:
  void ProcessMessages(const platform::ThreadMessage& Msg);
  void Announce(TComLinkQueue& Queue, uint32_t Msg);
  void ReportProgress(uint32_t MsgNumber, TComProgItemStatus Status);
  void TakeCompleted(uint32_t MsgNumber);
  void TakeArrived(uint32_t MsgNumber);
  static HRESULT TakeFrom(TComLinkQueue& Queue, foundation::TStream* Entry, foundation::TStream& MS);

  TThreadLibraryManager FManager;
  TComLinkQueue FQOut;
  TComLinkQueue FQUnrequested;
  std::atomic<TWindowHandle> FWindowHandle{0};
  TComProgList FComProgList;  // under CS
};

// The request links of one site; owns them.
class TComLinkPool {
 public:
  explicit TComLinkPool(TSite* Site) : FSite(Site) {}
  TComLinkPool(const TComLinkPool&) = delete;
  TComLinkPool& operator=(const TComLinkPool&) = delete;

  TSite* Site() const { return FSite; }
  int Count();
  bool Empty() { return Count() == 0; }
  void Add(std::unique_ptr<TComLinkEx> Value);
  // The link with that thread id, or null.
  TComLinkEx* Find(uint32_t aThreadID);
  // Takes the link out of the pool and hands it over; null when it is not there.
  std::unique_ptr<TComLinkEx> Remove(TComLinkEx* Item);
  // Takes every link out, in order.
  std::vector<std::unique_ptr<TComLinkEx>> Clear();
  platform::Event& Signal() { return fEvent; }

 private:
  platform::CriticalSection fLock;
  platform::Event fEvent{true, false};  // set while the pool holds a link
  std::vector<std::unique_ptr<TComLinkEx>> fList;
  TSite* FSite;
};

// The pools, one per site; owns them. Every operation takes the list's lock, which a caller
// may also hold (Lock) around a call into one of its links.
class TComLinkExList {
 public:
  platform::CriticalSection& Lock() { return FLock; }
  // -1 for a pool already present (or of a site that has one).
  int Add(std::unique_ptr<TComLinkPool> Pool);
  // Frees the pool.
  void Remove(TComLinkPool* Pool);
  TComLinkPool* GetComLinkPoolFromSite(const TSite* Site);
  // The site of the pool holding a link with that thread id, or null.
  TSite* GetSite(uint32_t aThreadID);
  TComLinkEx* GetComLinkEx(const TSite* Site, uint32_t aThreadID);
  // Takes every pool out, in order.
  std::vector<std::unique_ptr<TComLinkPool>> TakeAll();

 private:
  platform::CriticalSection FLock;
  std::vector<std::unique_ptr<TComLinkPool>> FList;
};

}  // namespace comm
