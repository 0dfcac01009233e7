/*
 * Carries the central station's requests from the network library to the host program, and the
 * host's replies back. HandleCMSMessage checks an arriving request, queues it and posts its
 * number; the host takes it by that number through a Get overload, which fills a record, and
 * answers through a Send overload, which builds and pushes the reply. One operator session exists
 * at a time, held in the owner's FCMSOperatorID with -1 for none, and a thread ends it on
 * time-out. A connection counter noted with login and logout requests keeps their replies from
 * reaching a later connection.
 */
#include "driver/cms_requests.h"

#include <cstring>
#include <exception>
#include <string_view>

#include "common/records/cms_data.h"
#include "driver/driver_log.h"
#include "driver/exports/host_messages.h"
#include "driver/exports/nrx840_defs.h"
#include "driver/nrx840.h"
#include "netmsg/channel_messages.h"
#include "netmsg/pid002a_messages.h"

using namespace netmsg;

// ---------------------------------------------------------------------------------------
// Sized UTF-8 texts

void WriteSizedUTF8Text(TNXMemoryStream& Stream, const std::string& Text) {
  // An empty text writes nothing at all, not even a zero length. "abc" takes seven bytes: four for
  // the length 3, then the three characters.
  if (Text.empty()) return;
  Stream.WriteDWord(static_cast<uint32_t>(Text.size()));
  Stream.Write(Text.data(), static_cast<int64_t>(Text.size()));
}

int32_t TextToSizedUTF8Bytes(const std::string& Text, std::vector<uint8_t>& Bytes) {
  return receiver::StrToCMSData(Text, Bytes) < 0 ? HVNET_E_FAIL : HVNET_S_OK;
}

int32_t SizedUTF8BytesToText(const uint8_t* bytes, size_t count, std::string& Text) {
  // Emptied first, so that a caller does not find its earlier text after a failure.
  Text.clear();
  // The shared reading gives 0 with an empty text for a count that does not fit or bytes
  // that are not UTF-8; the driver needs a text, so that is a failure here.
  if (receiver::CMSDataToStr(bytes, count, Text) < 0) return HVNET_E_FAIL;
  return Text.empty() ? HVNET_E_FAIL : HVNET_S_OK;
}

// ---------------------------------------------------------------------------------------
// The request kinds

namespace {

// One row per request kind. The class infos are held as functions and not as references, so
// building the table does not depend on the class infos being ready; FindKind calls them when a
// request is looked up.
struct KindInfo {
  TCMSKind kind;
  const TClassInfo& (*request)();
  const TClassInfo& (*reply)();
  uint32_t hostMessage;
  // A request that arrives with a failure code is answered at once (the first twelve).
  bool answersFailedArrival;
  // The largest data part the kind's record can announce (its length field's width).
  uint32_t maxData;
};

// Kind and Name are separate because the enumerator and the class stem can differ: Area with
// AreaCommand gives TCMSKind::Area and TNXPID002A_AreaCommandRequestMessage.
#define CMS_KIND(Kind, Name, Message, Answers, MaxData)                                    \
  KindInfo {                                                                               \
    TCMSKind::Kind, &TNXPID002A_##Name##RequestMessage::StaticClassInfo,                   \
        &TNXPID002A_##Name##RequestReplyMessage::StaticClassInfo, Message, Answers, MaxData \
  }

// The table and kCMSKindCount have to change together: a row too few would be zero-filled, and
// FindKind would call its null function. The limit 0xFFFF stands at the kinds whose Get narrows
// the data length to 16 bits, so a wider or narrower record field needs its row changed too.
const KindInfo kKinds[kCMSKindCount] = {
    CMS_KIND(Login, Login, WM_CMSLoginRequest, true, 0xFFFF),
    CMS_KIND(Logout, Logout, WM_CMSLogoutRequest, true, 0xFFFFFFFF),
    CMS_KIND(Connect, Connect, WM_CMSConnectRequest, true, 0xFFFFFFFF),
    CMS_KIND(Disconnect, Disconnect, WM_CMSDisconnectRequest, true, 0xFFFFFFFF),
    CMS_KIND(Area, AreaCommand, WM_CMSAreaCommandRequest, true, 0xFFFF),
    CMS_KIND(Zone, ZoneCommand, WM_CMSZoneCommandRequest, true, 0xFFFF),
    CMS_KIND(PGM, PGMCommand, WM_CMSPGMCommandRequest, true, 0xFFFF),
    CMS_KIND(ReadPanelInfo, ReadPanelInfoCommand, WM_CMSReadPanelInfoRequest, true, 0xFFFFFFFF),
    CMS_KIND(WritePanelInfo, WritePanelInfoCommand, WM_CMSWritePanelInfoRequest, true,
             0xFFFFFFFF),
    CMS_KIND(Door, DoorCommand, WM_CMSDoorCommandRequest, true, 0xFFFF),
    CMS_KIND(LiveStreaming, LiveStreamingCommand, WM_CMSLiveStreamingCommandRequest, true,
             0xFFFFFFFF),
    CMS_KIND(VideoFiles, VideoFilesCommand, WM_CMSVideoFilesCommandRequest, true, 0xFFFFFFFF),
    CMS_KIND(PanelUser, PanelUser, WM_CMSPanelUserRequest, false, 0xFFFFFFFF),
    CMS_KIND(ReceiverOperator, ReceiverOperator, WM_CMSReceiverOperatorRequest, false, 0xFFFFFFFF),
    CMS_KIND(ReceiverSettings, ReceiverSettings, WM_CMSReceiverSettingsRequest, false, 0xFFFFFFFF),
    CMS_KIND(ReceiverProfile, ReceiverProfile, WM_CMSReceiverProfileRequest, false, 0xFFFFFFFF),
    CMS_KIND(ReceiverAccount, ReceiverAccount, WM_CMSReceiverAccountRequest, false, 0xFFFFFFFF),
};

#undef CMS_KIND

// Compares the addresses of the class infos, so only the exact class matches and a class derived
// from a request does not. TakeRequest identifies a request in the same way.
const KindInfo* FindKind(const TClassInfo& info) {
  for (const KindInfo& kind : kKinds)
    if (&kind.request() == &info) return &kind;
  return nullptr;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  // The size is tested first because the subtraction is unsigned and would wrap for a text shorter
  // than the tail.
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The operator a request speaks for; none for a message that names no operator.
std::optional<int32_t> RequestOperator(const TNXCustomMessage& msg) {
  if (const auto* base = dynamic_cast<const TNXPID002A_BaseMessage*>(&msg)) return base->OperatorID;
  // The logout holds its operator in an unsigned field of its own, hence the second look and the
  // cast. 0xFFFFFFFF reads as -1, which cannot match a session, since an open one has an operator
  // of 0 or more.
  if (const auto* logout = dynamic_cast<const TNXPID002A_LogoutRequestMessage*>(&msg))
    return static_cast<int32_t>(logout->OperatorID);
  return std::nullopt;
}

// Whether the request's texts and data fit the length fields of its record.
bool FitsRecord(const KindInfo& kind, const TNXCustomMessage& msg) {
  const auto& stream = static_cast<const TNXStreamMessage&>(msg);
  // Without this test, 70000 bytes of area data would be announced to the host as 4464, the low 16
  // bits of the size.
  if (static_cast<uint64_t>(stream.Data.Size()) > kind.maxData) return false;
  // The name goes to the host with its four length bytes in front, and the total has to fit 16
  // bits, so the longest name accepted is 65531 bytes.
  if (const auto* login = dynamic_cast<const TNXPID002A_LoginRequestMessage*>(&msg))
    return login->OperatorLoginName.size() + 4 <= 0xFFFF;
  return true;
}

const std::vector<uint8_t>& DataOf(const TNXStreamMessage& msg) { return msg.Data.Bytes(); }

// The connection a queued request came on, taken out of its map; none when it is not there.
std::optional<uint64_t> TakeRequestEpoch(std::map<uint32_t, uint64_t>& epochs, uint32_t MsgNumber) {
  // An entry is given out once: a second call with the same number finds nothing. The callers hold
  // fSessionLock, which guards both epoch maps.
  const auto it = epochs.find(MsgNumber);
  if (it == epochs.end()) return std::nullopt;
  const uint64_t epoch = it->second;
  epochs.erase(it);
  return epoch;
}

// The bytes of a host's array (its own length counts); empty for a null or empty array.
std::vector<uint8_t> ArrayBytes(const TCMSByteArray* array) {
  if (array == nullptr || array->Length == 0 || array->Bytes == nullptr) return {};
  return std::vector<uint8_t>(array->Bytes, array->Bytes + array->Length);
}

void SetReplyData(TNXStreamMessage& reply, const TCMSByteArray* array) {
  std::vector<uint8_t> bytes = ArrayBytes(array);
  // With a null or empty array the reply keeps the data part it was built with.
  if (!bytes.empty()) reply.SetData(bytes);
}

// The queue's lock for a find and the extract that follows it.
class QueueLock {
 public:
  // TakeRequest holds one of these while FindInCMSMsgQueue creates another on the same thread, so
  // this relies on the queue's lock being re-entrant.
  explicit QueueLock(TNXThreadQueue& queue) : queue_(queue) { queue_.Lock(); }
  ~QueueLock() { queue_.Unlock(); }
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;

 private:
  TNXThreadQueue& queue_;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Life

TCMSRequests::TCMSRequests(TNRX840& owner) : fOwner(owner) {
  // Set before the thread starts, so the thread finds a valid mark from its first look.
  fSessionMark = Clock::now().time_since_epoch().count();
  fThread = std::thread([this] { SessionThread(); });
}

TCMSRequests::~TCMSRequests() {
  {
    std::lock_guard guard(fThreadLock);
    // Set under the thread's lock, so the change cannot fall between the thread's test of fStop
    // and its wait, where the wake-up would be missed.
    fStop = true;
  }
  fThreadWake.notify_all();
  // Joined before the queue is cleared, because a time-out in progress may still add a logout.
  // That path also takes the driver lock in CMSManagerID, so whoever destroys this object must not
  // hold the driver lock, or the join would not return.
  if (fThread.joinable()) fThread.join();
  // The queued requests were handed to the queue by this unit: they go with it.
  fOwner.fCMSMsgQueue.Clear(true);
}

// ---------------------------------------------------------------------------------------
// Session

void TCMSRequests::MarkLocked() {
  // The caller holds fSessionLock. The deadline lies one millisecond past the time-out because
  // CheckCMSSession ends a session only when more than the time-out has elapsed. With a time-out
  // of 60000 ms the thread wakes at 60001 and ends it; waking at exactly 60000 could find the
  // session still open, with no deadline left to wake the thread again.
  const Clock::time_point now = Clock::now();
  fSessionMark = now.time_since_epoch().count();
  if (fOwner.FCMSOperatorID.load() >= 0)
    ArmSessionThread(now + std::chrono::milliseconds(fOwner.FCMSSessionTimeout.load()) +
                     std::chrono::milliseconds(1));
}

void TCMSRequests::MarkCMSSessionTime() {
  std::lock_guard guard(fSessionLock);
  MarkLocked();
}

uint64_t TCMSRequests::ElapsedCMSSessionTime() const {
  // Read without fSessionLock, as the mark is a single atomic number. The result is cut to whole
  // milliseconds, so 1999.7 ms is given as 1999.
  const Clock::duration elapsed =
      Clock::now().time_since_epoch() - Clock::duration(fSessionMark.load());
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// Call it without fSessionLock, which it takes itself, and after the session has been ended. With
// no CMS device the session stays ended but the host gets no logout request.
void TCMSRequests::QueueOwnLogout(int32_t ended, const char* why, uint64_t epoch) {
  DriverLogFormat(kLogLevelInfo, "CheckCMSSession - session of operator %d ended: %s", ended, why);
  const int32_t manager = CMSManagerID();
  if (manager == 0) return;
  auto logout = std::make_unique<TNXPID002A_LogoutRequestMessage>();
  logout->OperatorID = static_cast<uint32_t>(ended);
  // The same code is used for a changed connection; the actual reason goes only to the log.
  logout->ResultCode = E_PID002A_SESSION_TIMEOUT;
  // Read now, because once queued the message belongs to the queue and the host may take and free
  // it.
  const uint32_t number = logout->MsgNumber;
  {
    std::lock_guard guard(fSessionLock);
    // Noted before the message is queued, so that the Get for this logout finds the epoch. It is
    // the epoch of the ended session, not the present one: Send compares the two to decide whether
    // the reply still has a reader.
    fLogoutEpochs[number] = epoch;
  }
  // The driver's own logout is not held back by the bound on waiting requests: it ends a
  // session, at most once per session.
  fOwner.fCMSMsgQueue.Add(logout.release());
  // Posted after the Add, since the host may ask for the number as soon as it gets this message.
  fOwner.PostHostMessage(WM_CMSLogoutRequest, number, manager);
}

void TCMSRequests::CheckCMSSession() {
  // Asked for every message the state-machine thread takes: with no operator logged on
  // there is no session to end, and the lock is not taken (a logon meanwhile is the same as
  // one just after this look; the look is made again under the lock).
  if (fOwner.FCMSOperatorID.load() < 0) return;
  int32_t ended = -1;
  uint64_t epoch = 0;
  {
    std::lock_guard guard(fSessionLock);
    if (fOwner.FCMSOperatorID.load() < 0) return;
    const Clock::duration elapsed =
        Clock::now().time_since_epoch() - Clock::duration(fSessionMark.load());
    if (elapsed <= std::chrono::milliseconds(fOwner.FCMSSessionTimeout.load())) return;
    // Swapped under the lock, so that of two threads that find the time-out just one gets the
    // operator, and one logout is queued. The other one returns at the test above.
    ended = fOwner.FCMSOperatorID.exchange(-1);
    epoch = fSessionEpoch;
    ArmSessionThread(std::nullopt);
  }
  // Done after the lock is released, because QueueOwnLogout takes fSessionLock again.
  if (ended >= 0) QueueOwnLogout(ended, "time-out", epoch);
}

void TCMSRequests::ChannelClosing(const char* why) {
  int32_t ended = -1;
  uint64_t epoch = 0;
  {
    std::lock_guard guard(fSessionLock);
    // Raised even with no session open, which cuts off logins still waiting for an answer. A login
    // noted at epoch 4 whose connection changes leaves the counter at 5, and the host's reply to
    // it is then refused by Send.
    fConnectionEpoch.fetch_add(1);
    ended = fOwner.FCMSOperatorID.exchange(-1);
    // The session's own epoch is now behind the counter, so the host still hears of the logout but
    // its reply is not sent to the new connection.
    epoch = fSessionEpoch;
    ArmSessionThread(std::nullopt);
  }
  if (ended >= 0) QueueOwnLogout(ended, why, epoch);
}

void TCMSRequests::HandleConnectionNotice(const TNXCustomMessage& msg, int32_t managerID) {
  // The manager first: every frame of every panel comes through here, and the look at the
  // manager is far cheaper than the two failing casts of a frame.
  if (managerID == 0 || managerID != CMSManagerID()) return;
  // A listen message counts as well, as it derives from the connect message. After either notice
  // the channel may serve another client, so the session cannot be carried over.
  if (dynamic_cast<const TNXChannel_SocketClosedMessage*>(&msg) == nullptr &&
      dynamic_cast<const TNXChannel_ConnectMessage*>(&msg) == nullptr)
    return;
  ChannelClosing("connection changed");
}

// Callers hold fSessionLock, so fThreadLock is the inner one of the two. An empty deadline makes
// the thread wait until it is armed again.
void TCMSRequests::ArmSessionThread(std::optional<Clock::time_point> deadline) {
  {
    std::lock_guard guard(fThreadLock);
    fDeadline = deadline;
  }
  fThreadWake.notify_all();
}

void TCMSRequests::SessionThread() {
  std::unique_lock lock(fThreadLock);
  while (!fStop) {
    if (!fDeadline) {
      fThreadWake.wait(lock);
      continue;
    }
    // A copy, because fDeadline can be changed by ArmSessionThread while the wait has the lock
    // released.
    const Clock::time_point due = *fDeadline;
    if (fThreadWake.wait_until(lock, due) != std::cv_status::timeout) continue;
    // The deadline may have been moved between the end of the wait and the return of the lock; a
    // different value means waiting anew, not checking.
    if (fStop || !fDeadline || *fDeadline != due) continue;
    // Cleared before the check, for two reasons: a past deadline left standing would make the loop
    // spin, and clearing it afterwards could wipe out one that a new login has just armed.
    fDeadline.reset();
    // CheckCMSSession takes fSessionLock and then fThreadLock, so keeping fThreadLock here would
    // lock in the opposite order and could deadlock.
    lock.unlock();
    // An exception that left the thread function would end the whole process. Building or writing
    // the log text can throw too, hence the inner try.
    try {
      CheckCMSSession();
      // A session still open (its time was restarted meanwhile) has armed its new deadline.
    } catch (const std::exception& e) {
      try {
        DriverLog(kLogLevelError, std::string("CheckCMSSession - ") + e.what());
      } catch (...) {
      }
    } catch (...) {
    }
    lock.lock();
  }
}

// ---------------------------------------------------------------------------------------
// Arrival

int32_t TCMSRequests::CMSManagerID(bool* enabled) {
  // The flag and the id are read in one hold, so both belong to the same device. The calls in this
  // unit are made with fSessionLock free, so the two locks do not nest.
  std::lock_guard guard(fOwner.CS);
  if (enabled != nullptr) *enabled = fOwner.fCMSDevice && fOwner.fCMSDevice->Enabled;
  return fOwner.fCMSDevice ? fOwner.fCMSDevice->ManagerID : 0;
}

// Callers pass replies that live on their stack or in a unique_ptr, so ownership stays with them
// and the message must not be kept beyond the call.
int32_t TCMSRequests::PushCMSCommand(TNXCustomMessage* msg) {
  const int32_t manager = CMSManagerID();
  if (manager == 0 || msg == nullptr) return HVNET_E_FAIL;
  return TNRX840::SendMessageToManager(manager, msg);
}

// The reply class is found by name and not through kKinds, because a refused request may have no
// row there. "TNXPID002A_LoginRequestMessage" loses the 7 characters of "Message" and becomes
// "TNXPID002A_LoginRequestReplyMessage". If no such class is registered, nothing is sent.
void TCMSRequests::AnswerRefused(const TNXCustomMessage& request, int32_t result, bool keepData) {
  const std::string name = request.ClassName();
  if (!EndsWith(name, "RequestMessage")) return;
  const std::string replyName = name.substr(0, name.size() - 7) + "ReplyMessage";
  const TClassInfo* info = FindClass(replyName);
  if (info == nullptr || !info->InheritsFrom(TNXPID002A_Message::StaticClassInfo())) return;
  std::unique_ptr<TPersistent> created = info->CreateInstance();
  auto* reply = static_cast<TNXStreamMessage*>(created.get());
  reply->Assign(request);
  // Set after Assign, so that a code copied from the request cannot replace the refusal.
  reply->ResultCode = result;
  if (!keepData) reply->Data.Clear();
  PushCMSCommand(reply);
}

// The message is taken over only when HVNET_S_OK is returned. After any failure msg still owns it,
// whether or not a refusal was sent.
int32_t TCMSRequests::HandleCMSMessage(std::unique_ptr<TNXCustomMessage>& msg, int32_t managerID) {
  if (!msg) return HVNET_E_FAIL;
  const std::string name = msg->ClassName();
  bool enabled = false;
  const int32_t cmsManager = CMSManagerID(&enabled);
  if (cmsManager == 0 || !enabled || cmsManager != managerID) {
    DriverLogFormat(kLogLevelInfo, "HandleCMSMessage - %s dropped: no CMS device", name.c_str());
    return HVNET_E_FAIL;
  }
  // The time-out is applied before the request is judged, so a request that comes after the limit
  // but before the thread has woken does not revive the session.
  CheckCMSSession();

  // Replies are never answered; only the family's requests are taken.
  if (EndsWith(name, "ReplyMessage") || !msg->Is<TNXPID002A_Message>()) {
    DriverLogFormat(kLogLevelError, "HandleCMSMessage - %s dropped", name.c_str());
    return HVNET_E_FAIL;
  }
  const KindInfo* kind = FindKind(msg->ClassInfo());

  // The library could not take the request in properly: answered at once with its code.
  if (kind != nullptr && msg->ResultCode < 0) {
    DriverLogFormat(kLogLevelError, "HandleCMSMessage - %s arrived with %08X", name.c_str(),
                    static_cast<uint32_t>(msg->ResultCode));
    // This reply repeats the arrival's own code and keeps the data, unlike the refusals below.
    // Kinds without the flag are only logged.
    if (kind->answersFailedArrival) AnswerRefused(*msg, msg->ResultCode, true);
    return HVNET_E_FAIL;
  }

  const bool isLogin = kind != nullptr && kind->kind == TCMSKind::Login;
  std::optional<int32_t> requestOperator;
  // Asked twice, both times under fSessionLock: early, to refuse before the other checks, and
  // again when the request is about to be queued, as the session may have ended in between.
  auto sessionHolds = [&] {
    const int32_t current = fOwner.FCMSOperatorID.load();
    return current >= 0 && requestOperator && *requestOperator == current;
  };
  // A login is exempt, because no session is open until its reply has been sent.
  if (!isLogin) {
    requestOperator = RequestOperator(*msg);
    if (!requestOperator) {
      DriverLogFormat(kLogLevelError, "HandleCMSMessage - %s dropped", name.c_str());
      return HVNET_E_FAIL;
    }
    bool holds = false;
    {
      std::lock_guard guard(fSessionLock);
      holds = sessionHolds();
    }
    if (!holds) {
      DriverLogFormat(kLogLevelError, "HandleCMSMessage - %s refused: operator %d has no session",
                      name.c_str(), *requestOperator);
      AnswerRefused(*msg, E_PID002A_INVALID_SESSION, false);
      return HVNET_E_FAIL;
    }
  }
  // Tested after the session, so a requester without one is told of the invalid session and not
  // that the command is unknown.
  if (kind == nullptr) {
    DriverLogFormat(kLogLevelError, "HandleCMSMessage - %s is no request the driver takes",
                    name.c_str());
    AnswerRefused(*msg, E_PID002A_INVALID_COMMAND, false);
    return HVNET_E_FAIL;
  }
  if (!FitsRecord(*kind, *msg)) {
    DriverLogFormat(kLogLevelError, "HandleCMSMessage - %s refused: data too long for its record",
                    name.c_str());
    AnswerRefused(*msg, E_PID002A_RESULT_FAILURE, false);
    return HVNET_E_FAIL;
  }
  // Keeps the queue bounded when the host is slow or has stopped taking requests; the requester
  // gets a failure at once and is not left waiting.
  if (fOwner.fCMSMsgQueue.Count() >= kMaxQueuedRequests) {
    DriverLogFormat(kLogLevelError, "HandleCMSMessage - %s refused: %d requests wait for the host",
                    name.c_str(), kMaxQueuedRequests);
    AnswerRefused(*msg, E_PID002A_RESULT_FAILURE, false);
    return HVNET_E_FAIL;
  }
  {
    std::lock_guard guard(fSessionLock);
    if (isLogin) {
      // A login notes its connection but does not restart the session time, which Send starts when
      // it opens the session.
      fLoginEpochs[msg->MsgNumber] = fConnectionEpoch.load();
    } else if (sessionHolds()) {
      // An accepted request restarts the time-out. This happens in the same hold as the second
      // session check, so a session just ended cannot be prolonged.
      MarkLocked();
      if (kind->kind == TCMSKind::Logout) fLogoutEpochs[msg->MsgNumber] = fConnectionEpoch.load();
    } else {
      requestOperator.reset();  // the session ended meanwhile
    }
  }
  if (!isLogin && !requestOperator) {
    DriverLogFormat(kLogLevelError, "HandleCMSMessage - %s refused: the session ended",
                    name.c_str());
    AnswerRefused(*msg, E_PID002A_INVALID_SESSION, false);
    return HVNET_E_FAIL;
  }
  // The number is read, and the epoch noted above, before the queue gets the message: from then on
  // the host's thread may take and free it.
  const uint32_t number = msg->MsgNumber;
  fOwner.fCMSMsgQueue.Add(msg.release());
  fOwner.PostHostMessage(kind->hostMessage, number, managerID);
  return HVNET_S_OK;
}

// ---------------------------------------------------------------------------------------
// Taking requests

TNXCustomMessage* TCMSRequests::FindInCMSMsgQueue(uint32_t MsgNumber, int32_t& index) {
  // The pointer and the index hold only while the queue stays locked, and this lock ends on
  // return. A caller that goes on to use them has to hold its own, as TakeRequest does.
  TNXThreadQueue& queue = fOwner.fCMSMsgQueue;
  QueueLock lock(queue);
  const int32_t count = queue.Count();
  for (int32_t i = 0; i < count; ++i) {
    auto* msg = dynamic_cast<TNXCustomMessage*>(queue.GetItem(i));
    if (msg != nullptr && msg->MsgNumber == MsgNumber) {
      index = i;
      return msg;
    }
  }
  index = -1;
  return nullptr;
}

template <class Request>
std::unique_ptr<Request> TCMSRequests::TakeRequest(const char* logName, uint32_t MsgNumber) {
  TNXThreadQueue& queue = fOwner.fCMSMsgQueue;
  TNXCustomMessage* found = nullptr;
  {
    // Found and taken out in one hold of the queue's lock.
    QueueLock lock(queue);
    int32_t index = -1;
    found = FindInCMSMsgQueue(MsgNumber, index);
    // A request of another class stays in the queue, so a Get of the wrong kind does not lose it.
    // The exact match is also what makes the static_cast below valid.
    if (found != nullptr && &found->ClassInfo() == &Request::StaticClassInfo())
      queue.Extract(index);
    else
      found = nullptr;
  }
  if (found == nullptr) {
    DriverLog(kLogLevelError, std::string(logName) + " - Message not found");
    return nullptr;
  }
  return std::unique_ptr<Request>(static_cast<Request*>(found));
}

// Frees the arrays given out by the last Get of this kind. The pointers in a record therefore last
// until the next successful Get of the same kind, while arrays of other kinds stay.
void TCMSRequests::ResetArrays(TCMSKind kind) {
  std::lock_guard guard(fArraysLock);
  fArrays[static_cast<size_t>(kind)].clear();
}

const TCMSByteArray* TCMSRequests::KeepArray(TCMSKind kind, std::vector<uint8_t> bytes) {
  // No data is shown to the host as a null pointer, not as an array of length 0.
  if (bytes.empty()) return nullptr;
  // Each array sits in its own heap block, so the header's address stays the same when the list in
  // fArrays grows.
  auto kept = std::make_unique<KeptArray>();
  kept->bytes = std::move(bytes);
  kept->header.Length = static_cast<uint32_t>(kept->bytes.size());
  // Taken after the move, so that it points into the buffer that is kept.
  kept->header.Bytes = kept->bytes.data();
  const TCMSByteArray* header = &kept->header;
  std::lock_guard guard(fArraysLock);
  fArrays[static_cast<size_t>(kind)].push_back(std::move(kept));
  return header;
}

int32_t TCMSRequests::Get(const char* logName, uint32_t MsgNumber, TCMSLoginRequestRecord* record) {
  auto request = TakeRequest<TNXPID002A_LoginRequestMessage>(logName, MsgNumber);
  if (!request) return HVNET_E_FAIL;
  {
    std::lock_guard guard(fSessionLock);
    // There is one slot for the login taken last, and the next login reply uses it. Taking a
    // second login before answering the first overwrites it. It is filled before the test of
    // record because the request has already left the queue.
    fTakenLoginEpoch = TakeRequestEpoch(fLoginEpochs, MsgNumber);
  }
  if (record == nullptr) return HVNET_E_FAIL;
  ResetArrays(TCMSKind::Login);
  *record = {};
  record->encrypted = request->Encrypted ? 1 : 0;
  record->encryptionType = request->EncryptionType;
  std::vector<uint8_t> name;
  const int32_t nameResult = TextToSizedUTF8Bytes(request->OperatorLoginName, name);
  // The size has to be read before the next line moves the bytes away.
  record->OperatorNameLength = static_cast<uint16_t>(name.size());
  record->operatorName = KeepArray(TCMSKind::Login, std::move(name));
  const std::vector<uint8_t>& data = DataOf(*request);
  record->dataLength = static_cast<uint16_t>(data.size());
  record->data = KeepArray(TCMSKind::Login, data);
  // The record is filled even when this reports a failure, as it does for a login without proof
  // data. The request is gone from the queue by then.
  return nameResult >= 0 && !data.empty() ? HVNET_S_OK : HVNET_E_FAIL;
}

int32_t TCMSRequests::Get(const char* logName, uint32_t MsgNumber, TCMSLogoutRequestRecord* record) {
  auto request = TakeRequest<TNXPID002A_LogoutRequestMessage>(logName, MsgNumber);
  if (!request) return HVNET_E_FAIL;
  {
    std::lock_guard guard(fSessionLock);
    // For a logout queued by the driver this is the epoch of the ended session; for an operator's
    // logout it is the connection the request came on.
    fTakenLogoutEpoch = TakeRequestEpoch(fLogoutEpochs, MsgNumber);
  }
  if (record == nullptr) return HVNET_E_FAIL;
  // Lets the host tell a session ended by the driver, which carries E_PID002A_SESSION_TIMEOUT,
  // from a logout the operator asked for.
  record->resultCode = request->ResultCode;
  record->operatorID = static_cast<int32_t>(request->OperatorID);
  return HVNET_S_OK;
}

namespace {

// Writes these two fields only. Kinds with arrays clear their record beforehand; the others leave
// further fields as the host passed them.
template <class Record>
void FillAccount(Record& record, const TNXPID002A_BaseMessage& request) {
  record.operatorID = request.OperatorID;
  record.accountNo = request.AccountNo;
}

}  // namespace

int32_t TCMSRequests::Get(const char* logName, uint32_t MsgNumber, TCMSConnectRequestRecord* record) {
  auto request = TakeRequest<TNXPID002A_ConnectRequestMessage>(logName, MsgNumber);
  // A null record is noticed only after the request has been taken out, so the request is lost and
  // a second Get with the same number fails.
  if (!request || record == nullptr) return HVNET_E_FAIL;
  FillAccount(*record, *request);
  return HVNET_S_OK;
}

int32_t TCMSRequests::Get(const char* logName, uint32_t MsgNumber,
                          TCMSDisconnectRequestRecord* record) {
  auto request = TakeRequest<TNXPID002A_DisconnectRequestMessage>(logName, MsgNumber);
  if (!request || record == nullptr) return HVNET_E_FAIL;
  FillAccount(*record, *request);
  return HVNET_S_OK;
}

int32_t TCMSRequests::Get(const char* logName, uint32_t MsgNumber,
                          TCMSAreaCommandRequestRecord* record) {
  auto request = TakeRequest<TNXPID002A_AreaCommandRequestMessage>(logName, MsgNumber);
  if (!request || record == nullptr) return HVNET_E_FAIL;
  // Reached only once a request is in hand, so a failed Get leaves the arrays of the previous
  // record valid.
  ResetArrays(TCMSKind::Area);
  *record = {};
  FillAccount(*record, *request);
  record->areaCommand = request->AreaCommand;
  // The narrowing loses nothing, as FitsRecord has refused area data of more than 0xFFFF bytes on
  // arrival.
  record->areaArrayLength = static_cast<uint16_t>(DataOf(*request).size());
  // KeepArray takes a copy, which is needed because the request and its data are freed when this
  // function returns.
  record->areaArray = KeepArray(TCMSKind::Area, DataOf(*request));
  return HVNET_S_OK;
}

int32_t TCMSRequests::Get(const char* logName, uint32_t MsgNumber,
                          TCMSZoneCommandRequestRecord* record) {
  auto request = TakeRequest<TNXPID002A_ZoneCommandRequestMessage>(logName, MsgNumber);
  if (!request || record == nullptr) return HVNET_E_FAIL;
  ResetArrays(TCMSKind::Zone);
  *record = {};
  FillAccount(*record, *request);
  record->zoneCommand = request->ZoneCommand;
  // The length counts the bytes of the data part; with no data it is 0 and zoneArray is null.
  record->zoneArrayLength = static_cast<uint16_t>(DataOf(*request).size());
  record->zoneArray = KeepArray(TCMSKind::Zone, DataOf(*request));
  return HVNET_S_OK;
}

int32_t TCMSRequests::Get(const char* logName, uint32_t MsgNumber,
                          TCMSPGMCommandRequestRecord* record) {
  auto request = TakeRequest<TNXPID002A_PGMCommandRequestMessage>(logName, MsgNumber);
  if (!request || record == nullptr) return HVNET_E_FAIL;
  ResetArrays(TCMSKind::PGM);
  *record = {};
  FillAccount(*record, *request);
  record->deviceID = request->DeviceID;
  record->PGMCommand = request->PGMCommand;
  record->PGMArrayLength = static_cast<uint16_t>(DataOf(*request).size());
  record->PGMArray = KeepArray(TCMSKind::PGM, DataOf(*request));
  return HVNET_S_OK;
}

int32_t TCMSRequests::Get(const char* logName, uint32_t MsgNumber,
                          TCMSDoorCommandRequestRecord* record) {
  auto request = TakeRequest<TNXPID002A_DoorCommandRequestMessage>(logName, MsgNumber);
  if (!request || record == nullptr) return HVNET_E_FAIL;
  ResetArrays(TCMSKind::Door);
  *record = {};
  FillAccount(*record, *request);
  record->doorCommand = request->DoorCommand;
  record->doorTimer = request->DoorTimer;
  record->doorArrayLength = static_cast<uint16_t>(DataOf(*request).size());
  record->doorArray = KeepArray(TCMSKind::Door, DataOf(*request));
  return HVNET_S_OK;
}

namespace {

// Neither video kind keeps an array for the host, so their Get calls need no ResetArrays.
template <class Record, class Request>
void FillVideo(Record& record, const Request& request) {
  FillAccount(record, request);
  record.zoneNo = request.ZoneNo;
  record.datetime = request.DateTime;
}

}  // namespace

int32_t TCMSRequests::Get(const char* logName, uint32_t MsgNumber,
                          TCMSLiveStreamingCommandRequestRecord* record) {
  auto request = TakeRequest<TNXPID002A_LiveStreamingCommandRequestMessage>(logName, MsgNumber);
  if (!request || record == nullptr) return HVNET_E_FAIL;
  FillVideo(*record, *request);
  return HVNET_S_OK;
}

int32_t TCMSRequests::Get(const char* logName, uint32_t MsgNumber,
                          TCMSVideoFilesCommandRequestRecord* record) {
  auto request = TakeRequest<TNXPID002A_VideoFilesCommandRequestMessage>(logName, MsgNumber);
  if (!request || record == nullptr) return HVNET_E_FAIL;
  FillVideo(*record, *request);
  return HVNET_S_OK;
}

int32_t TCMSRequests::Get(const char* logName, uint32_t MsgNumber,
                          TCMSReadPanelInfoCommandRequestRecord* record) {
  auto request = TakeRequest<TNXPID002A_ReadPanelInfoCommandRequestMessage>(logName, MsgNumber);
  if (!request || record == nullptr) return HVNET_E_FAIL;
  FillAccount(*record, *request);
  record->recordType = request->RecordType;
  return HVNET_S_OK;
}

int32_t TCMSRequests::Get(const char* logName, uint32_t MsgNumber,
                          TCMSWritePanelInfoCommandRequestRecord* record) {
  auto request = TakeRequest<TNXPID002A_WritePanelInfoCommandRequestMessage>(logName, MsgNumber);
  if (!request || record == nullptr) return HVNET_E_FAIL;
  ResetArrays(TCMSKind::WritePanelInfo);
  *record = {};
  FillAccount(*record, *request);
  record->recordType = request->RecordType;
  // A 32-bit length here, and the row in kKinds allows up to 0xFFFFFFFF, so the cast keeps the
  // full size.
  record->dataLength = static_cast<uint32_t>(DataOf(*request).size());
  record->data = KeepArray(TCMSKind::WritePanelInfo, DataOf(*request));
  return HVNET_S_OK;
}

int32_t TCMSRequests::Get(const char* logName, uint32_t MsgNumber,
                          TCMSPanelUserRequestRecord* record) {
  auto request = TakeRequest<TNXPID002A_PanelUserRequestMessage>(logName, MsgNumber);
  if (!request || record == nullptr) return HVNET_E_FAIL;
  ResetArrays(TCMSKind::PanelUser);
  *record = {};
  FillAccount(*record, *request);
  record->subCommand = request->SubCommand;
  record->dataLength = static_cast<uint32_t>(DataOf(*request).size());
  record->data = KeepArray(TCMSKind::PanelUser, DataOf(*request));
  return HVNET_S_OK;
}

namespace {

// The four receiver requests share their record's layout.
template <class Request, class Record, class KeepFn>
int32_t FillReceiver(std::unique_ptr<Request> request, Record* record, KeepFn keep) {
  if (!request || record == nullptr) return HVNET_E_FAIL;
  // The binding requires each of the four record types to be this type or to derive from it, and
  // the clearing below covers just this shared part.
  TCMSReceiverRequestRecord& r = *record;
  r = {};
  r.operatorID = request->OperatorID;
  r.subCommand = request->SubCommand;
  r.dataLength = static_cast<uint32_t>(DataOf(*request).size());
  // Comes in as a callable because this function is outside the class and does not know under
  // which kind the array is to be kept.
  r.data = keep(DataOf(*request));
  return HVNET_S_OK;
}

}  // namespace

// ResetArrays has to run before FillReceiver: run afterwards, it would free the array just put in
// the record. The request is tested before the move, since it is empty after it.
#define CMS_RECEIVER_GET(Kind, Name)                                                          \
  int32_t TCMSRequests::Get(const char* logName, uint32_t MsgNumber,                         \
                            TCMS##Name##RequestRecord* record) {                              \
    auto request = TakeRequest<TNXPID002A_##Name##RequestMessage>(logName, MsgNumber);        \
    if (request && record != nullptr) ResetArrays(TCMSKind::Kind);                            \
    return FillReceiver(std::move(request), record, [this](const std::vector<uint8_t>& b) {   \
      return KeepArray(TCMSKind::Kind, b);                                                    \
    });                                                                                       \
  }

CMS_RECEIVER_GET(ReceiverOperator, ReceiverOperator)
CMS_RECEIVER_GET(ReceiverSettings, ReceiverSettings)
CMS_RECEIVER_GET(ReceiverProfile, ReceiverProfile)
CMS_RECEIVER_GET(ReceiverAccount, ReceiverAccount)

#undef CMS_RECEIVER_GET

// ---------------------------------------------------------------------------------------
// Sending replies

int32_t TCMSRequests::Send(const char* logName, const TCMSLoginRequestReplyRecord* record) {
  if (record == nullptr) return HVNET_E_FAIL;
  {
    // The reply answers the login request the host took last; when the connection it came
    // on has gone, the reply would open a session for (and hand the password to) whoever
    // holds the connection now.
    std::lock_guard guard(fSessionLock);
    // An empty slot counts as a refusal, so a login reply without a login taken beforehand is not
    // sent.
    const bool sameConnection = fTakenLoginEpoch && *fTakenLoginEpoch == fConnectionEpoch.load();
    // Used up whatever the outcome, so one login request can be answered once.
    fTakenLoginEpoch.reset();
    if (!sameConnection) {
      DriverLog(kLogLevelError,
                std::string(logName) + " - no login request of the present connection");
      return HVNET_E_FAIL;
    }
  }
  TNXPID002A_LoginRequestReplyMessage reply;
  reply.ResultCode = record->resultCode;
  reply.SessionTimeout = record->sessionTimeout;
  reply.OperatorID = static_cast<uint32_t>(record->operatorID);
  // The password goes only with a successful login: the host fills it for any known name
  // before the proof is checked.
  if (record->resultCode >= 0) {
    const std::vector<uint8_t> bytes = ArrayBytes(record->operatorPassword);
    std::string password;
    // A password that is empty or cannot be read leaves OperatorPassword at its default, and the
    // reply still goes out.
    if (!bytes.empty() && SizedUTF8BytesToText(bytes.data(), bytes.size(), password) >= 0)
      reply.OperatorPassword = password;
  }
  {
    // The session is opened before the reply is pushed, so that a request the client sends right
    // after the reply already finds it.
    std::lock_guard guard(fSessionLock);
    if (record->resultCode < 0) {
      // A failed login also ends a session that was open before it, without queueing a logout for
      // the host.
      fOwner.FCMSOperatorID = -1;
      ArmSessionThread(std::nullopt);
    } else {
      // Time-out and operator are stored first because MarkLocked reads both: it arms no deadline
      // while the operator is negative, and it works the deadline out from the time-out.
      fOwner.FCMSSessionTimeout = record->sessionTimeout;
      fOwner.FCMSOperatorID = record->operatorID;
      fSessionEpoch = fConnectionEpoch.load();
      MarkLocked();
    }
  }
  return PushCMSCommand(&reply);
}

int32_t TCMSRequests::Send(const char* logName, const TCMSLogoutRequestReplyRecord* record) {
  if (record == nullptr) return HVNET_E_FAIL;
  {
    // The reply answers the logout request the host took last; when the connection of that
    // request (or of the session the driver ended) has gone, it is nobody's to read: the
    // channel may already serve another client.
    std::lock_guard guard(fSessionLock);
    // Unlike for a login, an empty slot does not stop the reply: only an epoch that is known and
    // differs from the present one does.
    const bool gone = fTakenLogoutEpoch && *fTakenLogoutEpoch != fConnectionEpoch.load();
    fTakenLogoutEpoch.reset();
    if (gone) {
      DriverLog(kLogLevelInfo,
                std::string(logName) + " - not sent: the logout's connection has closed");
      return HVNET_E_FAIL;
    }
  }
  TNXPID002A_LogoutRequestReplyMessage reply;
  reply.ResultCode = record->resultCode;
  reply.OperatorID = static_cast<uint32_t>(record->operatorID);
  return PushCMSCommand(&reply);
}

namespace {

// The fields shared by replies that name an account. The receiver replies have no account number
// and fill theirs in SendReceiver.
template <class Reply, class Record>
void ReplyAccount(Reply& reply, const Record& record) {
  reply.ResultCode = record.resultCode;
  reply.OperatorID = record.operatorID;
  reply.AccountNo = record.accountNo;
}

}  // namespace

// The log name has no use here, as only the login and logout replies write to the log.
int32_t TCMSRequests::Send(const char*, const TCMSConnectRequestReplyRecord* record) {
  if (record == nullptr) return HVNET_E_FAIL;
  TNXPID002A_ConnectRequestReplyMessage reply;
  ReplyAccount(reply, *record);
  SetReplyData(reply, record->data);
  return PushCMSCommand(&reply);
}

int32_t TCMSRequests::Send(const char*, const TCMSDisconnectRequestReplyRecord* record) {
  if (record == nullptr) return HVNET_E_FAIL;
  TNXPID002A_DisconnectRequestReplyMessage reply;
  ReplyAccount(reply, *record);
  return PushCMSCommand(&reply);
}

int32_t TCMSRequests::Send(const char*, const TCMSAreaCommandRequestReplyRecord* record) {
  if (record == nullptr) return HVNET_E_FAIL;
  TNXPID002A_AreaCommandRequestReplyMessage reply;
  ReplyAccount(reply, *record);
  reply.AreaCommand = record->areaCommand;
  // A null or empty array sends the reply without area data and is not treated as an error.
  SetReplyData(reply, record->areaArray);
  return PushCMSCommand(&reply);
}

int32_t TCMSRequests::Send(const char*, const TCMSZoneCommandRequestReplyRecord* record) {
  if (record == nullptr) return HVNET_E_FAIL;
  TNXPID002A_ZoneCommandRequestReplyMessage reply;
  ReplyAccount(reply, *record);
  reply.ZoneCommand = record->zoneCommand;
  SetReplyData(reply, record->zoneArray);
  return PushCMSCommand(&reply);
}

int32_t TCMSRequests::Send(const char*, const TCMSPGMCommandRequestReplyRecord* record) {
  if (record == nullptr) return HVNET_E_FAIL;
  TNXPID002A_PGMCommandRequestReplyMessage reply;
  ReplyAccount(reply, *record);
  reply.DeviceID = record->deviceID;
  reply.PGMCommand = record->PGMCommand;
  SetReplyData(reply, record->PGMArray);
  return PushCMSCommand(&reply);
}

int32_t TCMSRequests::Send(const char*, const TCMSDoorCommandRequestReplyRecord* record) {
  if (record == nullptr) return HVNET_E_FAIL;
  TNXPID002A_DoorCommandRequestReplyMessage reply;
  ReplyAccount(reply, *record);
  reply.DoorCommand = record->doorCommand;
  reply.DoorTimer = record->doorTimer;
  SetReplyData(reply, record->doorArray);
  return PushCMSCommand(&reply);
}

namespace {

// The kinds whose length field decides whether the data part goes (the array's own length
// gives its size).
template <class Reply, class Record>
void ReplyDataWhenAnnounced(Reply& reply, const Record& record) {
  // dataLength works only as a yes or no: with an array of 20 bytes, 0 sends no data while 5 sends
  // all 20.
  if (record.dataLength != 0) SetReplyData(reply, record.data);
}

// Reply is named by the caller and Record is deduced from the argument, so one body serves both
// video kinds.
template <class Reply, class Record>
int32_t SendVideo(TCMSRequests& self, const Record* record) {
  if (record == nullptr) return HVNET_E_FAIL;
  Reply reply;
  ReplyAccount(reply, *record);
  reply.ZoneNo = record->zoneNo;
  reply.DateTime = record->datetime;
  ReplyDataWhenAnnounced(reply, *record);
  return self.PushCMSCommand(&reply);
}

}  // namespace

int32_t TCMSRequests::Send(const char*, const TCMSLiveStreamingCommandRequestReplyRecord* record) {
  return SendVideo<TNXPID002A_LiveStreamingCommandRequestReplyMessage>(*this, record);
}

int32_t TCMSRequests::Send(const char*, const TCMSVideoFilesCommandRequestReplyRecord* record) {
  return SendVideo<TNXPID002A_VideoFilesCommandRequestReplyMessage>(*this, record);
}

int32_t TCMSRequests::Send(const char*, const TCMSReadPanelInfoCommandRequestReplyRecord* record) {
  if (record == nullptr) return HVNET_E_FAIL;
  TNXPID002A_ReadPanelInfoCommandRequestReplyMessage reply;
  ReplyAccount(reply, *record);
  reply.RecordType = record->recordType;
  // Goes by the array alone, whereas the reply to a write, below, sends data only when dataLength
  // is not 0.
  SetReplyData(reply, record->data);
  return PushCMSCommand(&reply);
}

int32_t TCMSRequests::Send(const char*, const TCMSWritePanelInfoCommandRequestReplyRecord* record) {
  if (record == nullptr) return HVNET_E_FAIL;
  TNXPID002A_WritePanelInfoCommandRequestReplyMessage reply;
  ReplyAccount(reply, *record);
  reply.RecordType = record->recordType;
  ReplyDataWhenAnnounced(reply, *record);
  return PushCMSCommand(&reply);
}

int32_t TCMSRequests::Send(const char*, const TCMSPanelUserRequestReplyRecord* record) {
  if (record == nullptr) return HVNET_E_FAIL;
  TNXPID002A_PanelUserRequestReplyMessage reply;
  ReplyAccount(reply, *record);
  reply.SubCommand = record->subCommand;
  ReplyDataWhenAnnounced(reply, *record);
  return PushCMSCommand(&reply);
}

namespace {

// Takes the record type that the four receiver replies share, so their pointers convert to it and
// the caller only has to name the reply class.
template <class Reply>
int32_t SendReceiver(TCMSRequests& self, const TCMSReceiverRequestReplyRecord* record) {
  if (record == nullptr) return HVNET_E_FAIL;
  Reply reply;
  reply.ResultCode = record->resultCode;
  reply.OperatorID = record->operatorID;
  reply.SubCommand = record->subCommand;
  ReplyDataWhenAnnounced(reply, *record);
  return self.PushCMSCommand(&reply);
}

}  // namespace

// In these four overloads the type of the record alone decides which reply class is sent, so a
// record passed as another kind would go out under the wrong message.
int32_t TCMSRequests::Send(const char*, const TCMSReceiverOperatorRequestReplyRecord* record) {
  return SendReceiver<TNXPID002A_ReceiverOperatorRequestReplyMessage>(*this, record);
}
int32_t TCMSRequests::Send(const char*, const TCMSReceiverSettingsRequestReplyRecord* record) {
  return SendReceiver<TNXPID002A_ReceiverSettingsRequestReplyMessage>(*this, record);
}
int32_t TCMSRequests::Send(const char*, const TCMSReceiverProfileRequestReplyRecord* record) {
  return SendReceiver<TNXPID002A_ReceiverProfileRequestReplyMessage>(*this, record);
}
int32_t TCMSRequests::Send(const char*, const TCMSReceiverAccountRequestReplyRecord* record) {
  return SendReceiver<TNXPID002A_ReceiverAccountRequestReplyMessage>(*this, record);
}

// ---------------------------------------------------------------------------------------
// The login proof

int32_t TCMSRequests::IsPasswordLoginRequestValid(int32_t PasswordLength, const uint8_t* Password,
                                                  const TCMSLoginRequestRecord* LoginRequest) {
  if (LoginRequest == nullptr || Password == nullptr || PasswordLength <= 0) return HVNET_E_FAIL;
  // Only the low 16 bits of the length are tested here, so 65536 is refused like 0 although it is
  // positive.
  if (LoginRequest->dataLength == 0 || (PasswordLength & 0xFFFF) == 0) return HVNET_E_FAIL;
  std::string password;
  // The password has to come in the sized form, with its length in front, as SizedUTF8BytesToText
  // reads it; plain characters are not what it expects.
  if (SizedUTF8BytesToText(Password, static_cast<size_t>(PasswordLength), password) < 0)
    return HVNET_E_FAIL;
  const std::vector<uint8_t> proof = ArrayBytes(LoginRequest->data);
  // The announced length was tested above, but the array has a length of its own, and either of
  // them being 0 means there is no proof.
  if (proof.empty()) return HVNET_E_FAIL;
  // The record's encrypted and encryptionType are not used: the proof is checked as the
  // login request's defaults say (enciphered, AES-128 ECB).
  TNXPID002A_LoginRequestMessage login;
  login.SetData(proof);
  const bool valid = login.IsValidPassword(password);
  std::fill(password.begin(), password.end(), '\0');
  return valid ? HVNET_S_OK : HVNET_E_FAIL;
}

// ---------------------------------------------------------------------------------------
// The driver object's CMS operations

int32_t TNRX840::HandleCMSMessage(std::unique_ptr<TNXCustomMessage>& msg, int32_t managerID) {
  // Ownership follows the inner call: msg is emptied only on success.
  return fCMS.HandleCMSMessage(msg, managerID);
}

void TNRX840::CheckCMSSession() { fCMS.CheckCMSSession(); }

// Only checks the proof. The session is opened later, by the login reply the host sends with a
// result code of 0 or more.
int32_t TNRX840::CMSIsPasswordLoginRequestValid(int32_t PasswordLength, const uint8_t* Password,
                                                const TCMSLoginRequestRecord* LoginRequest) {
  return fCMS.IsPasswordLoginRequestValid(PasswordLength, Password, LoginRequest);
}
