/*
 * Answers a live-streaming request in two steps: a first reply with the outcome of starting the
 * fetch, and a second one once the device has delivered its playlist or failed. Handle reads the
 * request and CMSLiveStreamingCommand starts a task that holds its own copy of the event. The
 * fetch's callbacks lead to Complete or Failed, which send through CMSLiveStreamingReply and mark
 * the task with Answered. FTasks owns the tasks, and FreeAnswered removes the marked ones on a
 * later turn or at the next request. Everything here expects the main thread, and Stop has to run
 * before the proxy and the receiver's lists go away.
 */
#include "receiver/cms/requests/cms_live_streaming.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>

#include "common/records/account_text.h"
#include "common/video_client/hls_playlist.h"
#include "common/video_client/oq50p_client.h"
#include "driver/exports/host_messages.h"
#include "driver/exports/hvnet_exports.h"
#include "foundation/helpers.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/cms_xml.h"
#include "receiver/cms/requests/cms_receiver_words.h"
#include "receiver/cms/video/video_event_finder.h"
#include "receiver/cms/video/video_proxy.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/receiver_lists_lock.h"

namespace receiver {

namespace {

void LogLiveStreaming(const std::string& Line) { foundation::DebugOutput("CMS: live streaming: " + Line); }

}  // namespace

int32_t LiveStreamingErrorResult(int32_t DeviceCode) {
  // The switch works on the unsigned value because codes such as 0x80040000 do not fit in a signed
  // 32-bit integer.
  switch (static_cast<uint32_t>(DeviceCode)) {
    case 0x80040000u: return static_cast<int32_t>(0x82002A18u);
    case 0x80040001u: return static_cast<int32_t>(0x82002A14u);
    case 0x80040003u: return static_cast<int32_t>(0x82002A20u);
    case 0x80040005u: return static_cast<int32_t>(0x82002A17u);
    default: return cms_live_result::kFailure;
  }
}

bool LiveStreamingDocument(const std::vector<std::string>& Lines, const std::string& ProxyURL,
                           std::string& Document) {
  Document.clear();
  std::string playlist;
  for (const std::string& line : Lines) {
    // The 2 counts the CR LF added below. Checking before each append keeps the collected playlist
    // within the limit however many lines come in.
    if (playlist.size() + line.size() + 2 > kMaxCMSPayload) return false;
    playlist += line;
    playlist += "\r\n";
  }
  TCMSxml out(cms_root::kLiveStreaming);
  out.WriteString(cms_section::kFile, cms_key::kM3u8, playlist);
  if (!ProxyURL.empty()) out.WriteString(cms_section::kProxy, cms_key::kURL, ProxyURL);
  std::string text = out.GetText();
  // A second check is needed because markup and escaping make the document longer than the
  // playlist it carries. Document is assigned only after it, so a false return leaves it empty.
  if (text.size() > kMaxCMSPayload) return false;
  Document = std::move(text);
  return true;
}

// One request: its identifiers and its own copy of the event's description, whose fetch
// calls back into this task only.
struct TCMSLiveStreamingHandler::TTask {
  int32_t OperatorID = 0;
  uint32_t AccountNo = 0;
  uint16_t ZoneNo = 0;
  platform::DateTime Datetime = 0;
  bool Done = false;
  // Last: freed first, it stops the fetch and waits for its worker.
  std::unique_ptr<THVXOQ50P> Video = std::make_unique<THVXOQ50P>();
};

const TCMSLiveStreamingCalls& LinkedCMSLiveStreamingCalls() {
  static const TCMSLiveStreamingCalls calls{::CMSGetLiveStreamingCommandRequest,
                                            ::CMSSendLiveStreamingCommandRequestReply};
  return calls;
}

TCMSLiveStreamingHandler::TCMSLiveStreamingHandler(TDMHalvionReceiver& DM, std::shared_ptr<TVideoProxyServer> Proxy,
                                                   const TCMSLiveStreamingCalls& Calls)
    : FDM(DM), FProxy(std::move(Proxy)), FCalls(Calls) {
  InitCMSXml();
}

TCMSLiveStreamingHandler::~TCMSLiveStreamingHandler() { Stop(); }

void TCMSLiveStreamingHandler::Stop() {
  // Replacing the token ends the old one, so every weak pointer taken by Answered before now fails
  // to lock. The handler itself stays usable with the new token, and a second call, such as the
  // destructor's after the slot's, finds nothing left to free.
  FLife = std::make_shared<int>(0);  // reaping tasks posted so far do nothing
  std::vector<std::unique_ptr<TTask>> tasks;
  // The tasks leave FTasks before they are destroyed, so the member list is already empty while
  // their destructors wait for the workers.
  tasks.swap(FTasks);
  tasks.clear();
}

size_t TCMSLiveStreamingHandler::Pending() const {
  return static_cast<size_t>(
      std::count_if(FTasks.begin(), FTasks.end(), [](const std::unique_ptr<TTask>& t) { return !t->Done; }));
}

int32_t TCMSLiveStreamingHandler::CMSLiveStreamingCommand(int32_t OperatorID, uint32_t AccountNo,
                                                          platform::DateTime Datetime, uint16_t ZoneNo) {
  // A negative session number means that nobody is logged on, so it is turned down before the
  // comparison; an OperatorID of -1 cannot match it.
  const int32_t session = FDM.CMSSessionOperatorID();
  if (session < 0 || OperatorID != session) return cms_result::kInvalidSession;
  FreeAnswered();
  auto task = std::make_unique<TTask>();
  task->OperatorID = OperatorID;
  task->AccountNo = AccountNo;
  task->ZoneNo = ZoneNo;
  task->Datetime = Datetime;
  std::string address;
  {
    // The found event and account belong to the receiver's lists, so the description and the
    // address are copied out while the lock is held. After this block only the task's own copies
    // are used, and the fetch starts without the lock.
    std::lock_guard lock(ReceiverListsLock);
    TFoundVideoEvent found;
    // The live stream reads nothing from the event's folder.
    const int32_t result = FindVideoEvent(FDM, AccountNo, ZoneNo, Datetime, found, false);
    if (result != 0) return result;
    task->Video->Assign(&found.Event->HVXOQ50P());
    const foundation::TMemoryStream& ip = found.Account->AccountLastIPAddress();
    // An account with fewer than four stored address bytes leaves the address empty; the fetch is
    // started all the same.
    if (ip.Size() >= 4) address = IPBytesToStr(ip.Memory(), 3);
  }
  // The callbacks keep this plain pointer. It stays valid when FTasks grows or shrinks, because
  // the vector moves the unique_ptrs and not the tasks they own.
  TTask* t = task.get();
  FTasks.push_back(std::move(task));
  const HRESULT started = t->Video->getLiveStreamingFile(
      address, pvf360P_256K, [this, t](THVXOQ50P*, int32_t Code, const std::string&) { Failed(*t, Code); },
      [this, t](THVXOQ50P*, foundation::TMemoryStream& Playlist) { Complete(*t, Playlist); });
  if (started < 0) {
    // The task was the last one added, so pop_back removes exactly this one; the caller then
    // reports the failed start in the first reply.
    FTasks.pop_back();
    return cms_live_result::kStartFailed;
  }
  return cms_live_result::kAccepted;
}

void TCMSLiveStreamingHandler::Complete(TTask& Task, const foundation::TMemoryStream& Playlist) {
  // Done lets only the first answer of a fetch through, so a request gets at most one second
  // reply.
  if (Task.Done) return;
  // Without a proxy the URL is empty, and LiveStreamingDocument then leaves out the "Proxy"
  // section.
  const std::string url = FProxy ? FProxy->URL() : std::string();
  std::string document;
  int32_t result = cms_live_result::kDone;
  if (!LiveStreamingDocument(SplitPlaylistLines(Playlist.View()), url, document)) {
    char account[16];
    std::snprintf(account, sizeof account, "%04X", Task.AccountNo);
    LogLiveStreaming(std::string("the playlist for account ") + account + " is " +
                     std::to_string(Playlist.View().size()) + " bytes, more than one CMS frame holds");
    // A playlist that does not fit is still answered, with a failure and no data, so the operator
    // is not left waiting after the accepted reply.
    result = cms_live_result::kFailure;
    document.clear();
  }
  CMSLiveStreamingReply(Task.OperatorID, Task.AccountNo, Task.ZoneNo, Task.Datetime, document, result);
  Answered(Task);
}

void TCMSLiveStreamingHandler::Failed(TTask& Task, int32_t DeviceCode) {
  if (Task.Done) return;
  CMSLiveStreamingReply(Task.OperatorID, Task.AccountNo, Task.ZoneNo, Task.Datetime, std::string(),
                        LiveStreamingErrorResult(DeviceCode));
  Answered(Task);
}

void TCMSLiveStreamingHandler::Answered(TTask& Task) {
  // Set before the post, so the task counts as answered at once: Pending skips it and a further
  // callback does nothing.
  Task.Done = true;
  std::weak_ptr<int> life = FLife;
  // The posted call tests the token before it touches the handler. If Stop or the destructor ran
  // in between, the lock fails and the dangling pointer is never used.
  FDM.MainThread().Post([this, life] {
    if (life.lock()) FreeAnswered();
  });
}

void TCMSLiveStreamingHandler::FreeAnswered() {
  // Answered tasks are collected here and destroyed when the function returns, after the loop over
  // FTasks has ended, because destroying one may wait for its worker.
  std::vector<std::unique_ptr<TTask>> done;
  for (auto it = FTasks.begin(); it != FTasks.end();) {
    if ((*it)->Done) {
      done.push_back(std::move(*it));
      it = FTasks.erase(it);
    } else {
      ++it;
    }
  }
}

void TCMSLiveStreamingHandler::CMSLiveStreamingReply(int32_t OperatorID, uint32_t AccountNo, uint16_t ZoneNo,
                                                     platform::DateTime Datetime, const std::string& Data,
                                                     int32_t ResultCode) {
  // The data module's settings exist from its start to its stop.
  if (FDM.HVXReceiverSettings() == nullptr) {
    LogLiveStreaming("late reply dropped: the receiver is stopping");
    return;
  }
  const int32_t session = FDM.CMSSessionOperatorID();
  if (session < 0 || session != OperatorID) {
    LogLiveStreaming("late reply for operator " + std::to_string(OperatorID) +
                     " dropped: that operator's session has ended");
    return;
  }
  TCMSLiveStreamingCommandRequestReplyRecord reply{};
  reply.resultCode = ResultCode;
  reply.operatorID = OperatorID;
  reply.accountNo = AccountNo;
  reply.zoneNo = ZoneNo;
  reply.datetime = Datetime;
  try {
    // Failures carry no data and go out as an empty byte block; a document goes out as text.
    if (Data.empty())
      SendCMSReply(FCalls.SendLiveStreaming, reply, std::vector<uint8_t>{});
    else
      SendCMSReply(FCalls.SendLiveStreaming, reply, Data);
  } catch (const std::exception& e) {
    LogLiveStreaming(std::string("the reply could not be sent: ") + e.what());
  }
}

bool TCMSLiveStreamingHandler::Handle(const TDMMessage& Msg) {
  if (Msg.message != WM_CMSLiveStreamingCommandRequest) return false;
  TCMSLiveStreamingCommandRequestRecord request{};
  // Without a readable record there are no identifiers to answer with, so nothing is sent. The
  // result is still true, since the message was of this kind and no other handler should see it.
  if (!FCalls.GetLiveStreaming || FCalls.GetLiveStreaming(static_cast<uint32_t>(Msg.wParam), &request) != 0)
    return true;
  TCMSLiveStreamingCommandRequestReplyRecord reply{};
  // The identifiers are filled in before the command runs, so a failure reply also names the
  // request it belongs to.
  reply.operatorID = request.operatorID;
  reply.accountNo = request.accountNo;
  reply.zoneNo = request.zoneNo;
  reply.datetime = request.datetime;
  // Nothing raised here may reach the host thread's hand-over.
  try {
    reply.resultCode = CMSLiveStreamingCommand(request.operatorID, request.accountNo, request.datetime, request.zoneNo);
  } catch (const std::exception& e) {
    LogLiveStreaming(std::string("the request failed: ") + e.what());
    reply.resultCode = cms_result::kFailure;
  }
  try {
    SendCMSReply(FCalls.SendLiveStreaming, reply, std::vector<uint8_t>{});
  } catch (const std::exception& e) {
    LogLiveStreaming(std::string("the reply could not be sent: ") + e.what());
  }
  return true;
}

void ConnectCMSLiveStreaming(TDMHalvionReceiver& DM, std::shared_ptr<TVideoProxyServer> Proxy,
                             const TCMSLiveStreamingCalls& Calls) {
  auto handler = std::make_shared<TCMSLiveStreamingHandler>(DM, std::move(Proxy), Calls);
  // The previous handler is moved out before the slot is overwritten and is called just for
  // messages that Handle leaves alone. Both slots share ownership of the new handler, which keeps
  // it alive as long as either lambda exists.
  auto next = std::move(DM.Slots.CMSRequest);
  DM.Slots.CMSRequest = [handler, next](TDMHalvionReceiver& Module, const TDMMessage& Msg) {
    if (!handler->Handle(Msg) && next) next(Module, Msg);
  };
  // The fetches end before the proxy stops and before the lists go.
  auto previous = std::move(DM.Slots.StopLiveStreamingTask);
  DM.Slots.StopLiveStreamingTask = [handler, previous] {
    handler->Stop();
    if (previous) previous();
  };
}

}  // namespace receiver
