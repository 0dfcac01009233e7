#include "halvion_network/manager.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "halvion_network/debug_log.h"
#include "halvion_network/frame_fields.h"
#include "netmsg/reporting_messages.h"

namespace halvion_network {

namespace {
std::atomic<bool> gArrivalSharing{true};
}  // namespace

void Manager::SetArrivalSharing(bool on) { gArrivalSharing = on; }

int32_t CopyToStream(const Bytes& bytes, hn_stream& stream) {
  // Held messages come from calls whose sizes are 32-bit, so the size always fits.
  const auto size = static_cast<uint32_t>(bytes.size());
  if (size > stream.capacity) {
    stream.size = size;
    return E_HN_BUFFER_OVERFLOW;
  }
  if (size > 0) std::memcpy(stream.data, bytes.data(), size);
  stream.size = size;
  return HN_OK;
}

Manager::~Manager() { Close(); }

bool Manager::StreamedAtOnce(const netmsg::TNXCustomMessage& message) {
  const netmsg::TClassInfo* info = &message.ClassInfo();
  return info == &netmsg::TNXPID0011_Message::StaticClassInfo() ||
         info == &netmsg::TNXPID0011_RawMessage::StaticClassInfo();
}

bool Manager::PostToOwner(uint32_t message, intptr_t lParam) {
  return platform::PostThreadMessage(owner_, message, static_cast<uintptr_t>(id_), lParam);
}

template <class Held, class HandOver, class Write>
int32_t Manager::PushWith(const netmsg::TClassInfo& messageClass, uint32_t number, bool announce,
                          Held&& held, HandOver&& handOver, Write&& write) {
  Bytes kept;
  std::shared_ptr<ChannelEngine> writer;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return E_HN_INVALID_SESSION;
    // Everything that can fail comes before the notification, so that a message is never
    // announced and then lost.
    if (holdPushed_) kept = held();
    if (!holdPushed_ && !engine_) engine_ = std::make_shared<ChannelEngine>(*this);
    if (announce && !PostToOwner(WM_HN_MANAGER_MSG_STARTED, static_cast<intptr_t>(number)))
      return E_HN_FAIL;
    if (holdPushed_) {
      pending_.push_back(std::move(kept));
      return HN_OK;
    }
    if (!engine_->MayWriteNow(messageClass)) {
      handOver(*engine_);
      return HN_OK;
    }
    writer = engine_;
  }
  // Bytes for the automation software go out from this thread when they can (its notices
  // take the lock); the engine stays alive meanwhile even if the manager closes.
  write(*writer);
  return HN_OK;
}

int32_t Manager::Push(const uint8_t* data, uint32_t size) {
  // A frame or bytes of the usual size in the form the driver writes them (nearly every
  // push) is only looked at here: well formed, of a known class, its number read. Its
  // stream is copied and read on the channel's thread, which builds the message. Anything
  // else is read here, before taking the lock (the stream may be large and comes from the
  // caller), and refused when it is not one message.
  netmsg::TNXScannedMessage scanned;
  std::unique_ptr<netmsg::TNXCustomMessage> message;
  if (size > kCopiedUnderLock || !netmsg::ScanWrittenReportingMessage(data, size, scanned)) {
    message = DecodeMessage(data, size);
    if (!message) return E_HN_UNPACK_FAIL;
    scanned.Class = &message->ClassInfo();
    scanned.MsgNumber = message->MsgNumber;
  }
  return PushWith(
      *scanned.Class, scanned.MsgNumber, true, [&] { return Bytes(data, data + size); },
      [&](ChannelEngine& engine) {
        if (message)
          engine.Handle(std::move(message));
        else
          engine.HandleStream(data, size, *scanned.Class, scanned.MsgNumber);
      },
      [&](ChannelEngine& engine) {
        if (message)
          engine.WriteOrHandle(std::move(message));
        else
          engine.WriteOrHandleStream(data, size, scanned);
      });
}

int32_t Manager::PushFrame(const hn_frame& frame) {
  // Nothing is built here (the channel's thread builds the message from the fields copied),
  // unless pushes are held, for a test to take the message's stream.
  return PushWith(
      FrameClass(frame), frame.msg_number, (frame.options & HN_PUSH_UNANNOUNCED) == 0,
      [&] {
        const std::unique_ptr<netmsg::TNXCustomMessage> message = BuildFrameMessage(frame);
        if (!message) throw std::bad_alloc();
        return EncodeMessage(*message);
      },
      [&](ChannelEngine& engine) { engine.HandleFrame(frame); },
      [&](ChannelEngine& engine) { engine.WriteOrHandleFrame(frame); });
}

int32_t Manager::SetHoldPushed(bool hold) {
  std::lock_guard lock(mutex_);
  if (!open_) return E_HN_INVALID_SESSION;
  holdPushed_ = hold;
  return HN_OK;
}

int32_t Manager::TakePushed(hn_stream& stream) {
  std::lock_guard lock(mutex_);
  if (!open_) return E_HN_INVALID_SESSION;
  if (pending_.empty()) {
    stream.size = 0;
    return E_HN_QUEUE_EMPTY;
  }
  const int32_t status = CopyToStream(pending_.front(), stream);
  if (status == HN_OK) pending_.pop_front();
  return status;
}

int32_t Manager::StoreAndNotify(std::shared_ptr<HeldCompleted> held, uint32_t msgNumber) {
  std::lock_guard lock(completedMutex_);
  if (!open_) return E_HN_INVALID_SESSION;
  if (completedCount_.load(std::memory_order_relaxed) >= kMaxHeldCompleted)
    return E_HN_BUFFER_OVERFLOW;
  HeldByNumber one;
  return HandOverAndNotify(one.extract(one.emplace(msgNumber, std::move(held))), msgNumber);
}

int32_t Manager::StoreStreamed(uint32_t msgNumber, const uint8_t* data, uint32_t size) {
  std::lock_guard lock(completedMutex_);
  if (!open_) return E_HN_INVALID_SESSION;
  if (completedCount_.load(std::memory_order_relaxed) >= kMaxHeldCompleted)
    return E_HN_BUFFER_OVERFLOW;
  if (keptCompleted_.empty()) {
    auto held = std::make_shared<HeldCompleted>();
    held->bytes.assign(data, data + size);
    held->streamed = true;
    HeldByNumber one;
    return HandOverAndNotify(one.extract(one.emplace(msgNumber, std::move(held))), msgNumber);
  }
  // A node with its held message kept from one taken before: the stream is copied into its
  // room, and nothing is allocated here or freed by the owner's thread.
  HeldByNumber::node_type node = std::move(keptCompleted_.back());
  keptCompleted_.pop_back();
  node.key() = msgNumber;
  node.mapped()->bytes.assign(data, data + size);
  return HandOverAndNotify(std::move(node), msgNumber);
}

int32_t Manager::HandOverAndNotify(HeldByNumber::node_type node, uint32_t msgNumber) {
  handedOver_.push_back(std::move(node));
  if (!PostToOwner(WM_HN_MANAGER_MSG_COMPLETED, static_cast<intptr_t>(msgNumber))) {
    handedOver_.pop_back();
    return E_HN_FAIL;
  }
  completedCount_.fetch_add(1, std::memory_order_relaxed);
  return HN_OK;
}

void Manager::TakeHandedOver() {
  std::lock_guard lock(completedMutex_);
  // In the order they completed, after every one moved before: of one number, the first
  // completed stays the first found.
  for (HeldByNumber::node_type& node : handedOver_) completed_.insert(std::move(node));
  handedOver_.clear();
  while (!takenNodes_.empty() && keptCompleted_.size() < kKeptCompleted) {
    keptCompleted_.push_back(std::move(takenNodes_.back()));
    takenNodes_.pop_back();
  }
}

int32_t Manager::StoreCompleted(uint32_t msgNumber, const uint8_t* data, uint32_t size) {
  return StoreStreamed(msgNumber, data, size);
}

Manager::HeldByNumber::iterator Manager::FirstCompleted(uint32_t msgNumber) {
  // find may give any of equal keys; the first completed is the lower bound.
  auto it = completed_.lower_bound(msgNumber);
  if (it != completed_.end() && it->first == msgNumber) return it;
  // Not among those the takers hold: among those handed over since, if anywhere. (Those
  // held are older than any handed over, so a number found among them is its first.)
  TakeHandedOver();
  it = completed_.lower_bound(msgNumber);
  return it != completed_.end() && it->first == msgNumber ? it : completed_.end();
}

int32_t Manager::TakeCompleted(uint32_t msgNumber, hn_stream& stream) {
  for (;;) {
    std::shared_ptr<HeldCompleted> first;
    {
      std::lock_guard lock(completedTakeMutex_);
      if (!open_) return E_HN_INVALID_SESSION;
      auto it = FirstCompleted(msgNumber);
      if (it == completed_.end()) {
        stream.size = 0;
        return E_HN_MESSAGE_NOT_FOUND;
      }
      // A stream of the usual size, written when it completed, is copied here and its node
      // kept for the next completion (nobody else holds the message then).
      HeldCompleted& held = *it->second;
      if (held.streamed && held.bytes.size() <= kCopiedUnderLock && it->second.use_count() == 1) {
        // A stream too small leaves the message held for a call with a larger one.
        const int32_t status = CopyToStream(held.bytes, stream);
        if (status != HN_OK) return status;
        HeldByNumber::node_type node = completed_.extract(it);
        completedCount_.fetch_sub(1, std::memory_order_relaxed);
        if (takenNodes_.size() < kKeptCompleted) takenNodes_.push_back(std::move(node));
        return status;
      }
      first = it->second;
    }
    // The stream is written here, outside the lock (the channel's thread may be reporting
    // meanwhile); a completed message is not changed any more.
    {
      std::lock_guard streaming(first->streaming);
      if (!first->streamed) {
        first->bytes = EncodeMessage(*first->message);
        first->message.reset();
        first->streamed = true;
      }
    }
    {
      std::lock_guard lock(completedTakeMutex_);
      if (!open_) return E_HN_INVALID_SESSION;
      auto it = FirstCompleted(msgNumber);
      // Another caller took it meanwhile: the next one of that number, if any, is asked for.
      if (it == completed_.end() || it->second != first) continue;
      // A stream too small leaves the message held for a call with a larger one.
      if (first->bytes.size() > stream.capacity) return CopyToStream(first->bytes, stream);
      completed_.erase(it);
      completedCount_.fetch_sub(1, std::memory_order_relaxed);
    }
    // Taken by this caller alone: copied outside the lock, like an arrival.
    return CopyToStream(first->bytes, stream);
  }
}

template <class Fill>
HeldArrivals::Result Manager::StoreArrivalWith(uint32_t msgNumber, uint32_t sender, bool asFields,
                                               Fill&& fill) {
  std::lock_guard lock(eventsMutex_);
  if (!open_) return {HeldArrivals::Stored::kNotAnnounced, 0, 0};
  events_.SetSharing(gArrivalSharing);
  // Written into the room of a message taken before: a message of the usual size is a
  // short copy, and the buffer is neither allocated here nor freed by the owner's thread.
  Bytes bytes = events_.SpareBytes();
  fill(bytes);
  return events_.Store(
      msgNumber, sender, std::move(bytes),
      [&] { return PostToOwner(WM_HN_MANAGER_EVENT, static_cast<intptr_t>(msgNumber)); }, asFields);
}

HeldArrivals::Result Manager::StoreArrival(uint32_t msgNumber, uint32_t sender,
                                           const uint8_t* data, uint32_t size) {
  return StoreArrivalWith(msgNumber, sender, false,
                          [&](Bytes& bytes) { bytes.assign(data, data + size); });
}

HeldArrivals::Result Manager::StoreFrameArrival(const hn_frame& frame, uint32_t sender) {
  return StoreArrivalWith(frame.msg_number, sender, true,
                          [&](Bytes& bytes) { KeepFrame(frame, bytes); });
}

bool Manager::WouldKeep(uint32_t sender) {
  // While the bound has room every message is kept, whoever sent it: seen without the lock,
  // which the owner's takes share. (The store decides again under the lock: a message
  // let through here by a bound filled meanwhile is refused or shared there.)
  if (open_ && events_.HasRoom()) return true;
  std::lock_guard lock(eventsMutex_);
  events_.SetSharing(gArrivalSharing);
  return open_ && events_.WouldKeep(sender);
}

int32_t Manager::StoreEvent(uint32_t msgNumber, const uint8_t* data, uint32_t size) {
  switch (StoreArrival(msgNumber, 0, data, size).stored) {
    case HeldArrivals::Stored::kKept:
    case HeldArrivals::Stored::kKeptDroppingOther:
      return HN_OK;
    case HeldArrivals::Stored::kNotKept:
      return E_HN_BUFFER_OVERFLOW;
    case HeldArrivals::Stored::kNotAnnounced:
      break;
  }
  return IsOpen() ? E_HN_FAIL : E_HN_INVALID_SESSION;
}

int32_t Manager::TakeEvent(uint32_t msgNumber, hn_stream& stream) {
  Bytes taken;
  {
    std::lock_guard lock(eventsMutex_);
    if (!open_) return E_HN_INVALID_SESSION;
    bool asFields = false;
    const Bytes* held = events_.Peek(msgNumber, &asFields);
    if (held == nullptr) {
      stream.size = 0;
      return E_HN_MESSAGE_NOT_FOUND;
    }
    if (asFields) {
      // Its stream, written here: an owner taking frames as fields takes them so, and this is
      // only for one that asks otherwise.
      const std::unique_ptr<netmsg::TNXCustomMessage> message =
          BuildFrameMessage(KeptFrame(held->data(), held->data() + sizeof(hn_frame)));
      if (!message) return E_HN_FAIL;
      const EncodedMessage encoded(*message);
      if (encoded.size() > stream.capacity || encoded.data() == nullptr) {
        stream.size = encoded.size();
        return encoded.data() == nullptr ? E_HN_FAIL : E_HN_BUFFER_OVERFLOW;
      }
      std::memcpy(stream.data, encoded.data(), encoded.size());
      stream.size = encoded.size();
      events_.Drop(msgNumber);
      return HN_OK;
    }
    // A stream too small leaves the message held for a call with a larger one.
    if (held->size() > stream.capacity) return CopyToStream(*held, stream);
    // A message of the usual size is copied here, and its buffer kept for the next arrival;
    // a large one is copied and freed outside the lock, which the channel's thread takes for
    // every arrival.
    if (held->size() <= kCopiedUnderLock) {
      const int32_t status = CopyToStream(*held, stream);
      events_.Drop(msgNumber);
      return status;
    }
    taken = events_.Take(msgNumber);
  }
  return CopyToStream(taken, stream);
}

int32_t Manager::TakeEventFrame(uint32_t msgNumber, hn_frame& frame, hn_stream& bytes) {
  arrivalsAsFields_.store(true, std::memory_order_relaxed);
  std::lock_guard lock(eventsMutex_);
  if (!open_) return E_HN_INVALID_SESSION;
  bool asFields = false;
  const Bytes* held = events_.Peek(msgNumber, &asFields);
  if (held == nullptr) {
    bytes.size = 0;
    return E_HN_MESSAGE_NOT_FOUND;
  }
  if (!asFields) {
    bytes.size = 0;
    return E_HN_NOT_AS_FIELDS;
  }
  // Fields are small (a frame is at most a datagram): copied under the lock, and the buffer
  // kept for the next arrival.
  const auto size = static_cast<uint32_t>(held->size() - sizeof(hn_frame));
  bytes.size = size;
  if (size > bytes.capacity) return E_HN_BUFFER_OVERFLOW;
  if (size > 0) std::memcpy(bytes.data, held->data() + sizeof(hn_frame), size);
  frame = KeptFrame(held->data(), bytes.data);
  events_.Drop(msgNumber);
  return HN_OK;
}

void Manager::Completed(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  const uint32_t number = message->MsgNumber;
  int32_t status = HN_OK;
  if (StreamedAtOnce(*message)) {
    const EncodedMessage encoded(*message);
    status = StoreStreamed(number, encoded.data(), encoded.size());
  } else {
    auto held = std::make_shared<HeldCompleted>();
    held->message = std::move(message);
    status = StoreAndNotify(std::move(held), number);
  }
  if (status == E_HN_BUFFER_OVERFLOW) {
    const std::string line = "Completed message " + std::to_string(number) +
                             " dropped: too many completed messages not taken";
    DebugLog::Instance().Write(id_, 2, line.data(), line.size());
  }
}

namespace {

ArrivalResult ResultOfArrival(const HeldArrivals::Result& result) {
  ArrivalResult arrival;
  arrival.dropped = result.stored == HeldArrivals::Stored::kNotKept;
  arrival.droppedOther = result.stored == HeldArrivals::Stored::kKeptDroppingOther;
  arrival.droppedSender = result.droppedSender;
  return arrival;
}

}  // namespace

ArrivalResult Manager::Arrived(std::unique_ptr<netmsg::TNXCustomMessage> message, uint32_t sender) {
  // Dropped messages are counted and logged by the channel, once a second.
  hn_frame frame;
  if (TakesFramesAsFields() && FrameOfMessage(*message, frame)) {
    // The owner takes frames as their fields: they are copied, no stream written.
    return ResultOfArrival(StoreFrameArrival(frame, sender));
  }
  const EncodedMessage encoded(*message);
  return ResultOfArrival(StoreArrival(message->MsgNumber, sender, encoded.data(), encoded.size()));
}

bool Manager::TakesFramesAsFields() { return arrivalsAsFields_.load(std::memory_order_relaxed); }

ArrivalResult Manager::ArrivedFrame(const hn_frame& frame, uint32_t sender) {
  return ResultOfArrival(StoreFrameArrival(frame, sender));
}

int32_t Manager::Notify(uint32_t message, intptr_t lParam) {
  std::lock_guard lock(noticeMutex_);
  if (!open_) return E_HN_INVALID_SESSION;
  if (!PostToOwner(message, lParam)) return E_HN_FAIL;
  if (message == WM_HN_MANAGER_TX || message == WM_HN_MANAGER_RX) ++activityPosted_;
  return HN_OK;
}

int32_t Manager::SetActivityTaker(hn_activity_taker taker, void* context) {
  if (Closing()) return E_HN_INVALID_SESSION;
  std::lock_guard lock(takerMutex_);
  activityTaker_ = taker;
  activityContext_ = taker != nullptr ? context : nullptr;
  hasActivityTaker_.store(taker != nullptr, std::memory_order_release);
  return HN_OK;
}

bool Manager::OffersActivity() {
  return hasActivityTaker_.load(std::memory_order_acquire) && !Closing();
}

void Manager::OfferActivity(const hn_notice* notices, size_t count) {
  if (count == 0) return;
  std::lock_guard taker(takerMutex_);
  // Under the notices' lock, as every transmit and receive notice's post: none goes to the
  // owner between the count the taker is given and its decision.
  std::lock_guard lock(noticeMutex_);
  if (!open_) return;
  if (activityTaker_ != nullptr &&
      activityTaker_(activityContext_, id_, activityPosted_, notices,
                     static_cast<uint32_t>(count)) != 0)
    return;
  activityPost_.clear();
  for (size_t i = 0; i < count; ++i)
    activityPost_.push_back({notices[i].message, static_cast<uintptr_t>(id_), notices[i].count});
  if (platform::PostThreadMessages(owner_, activityPost_.data(), activityPost_.size()))
    activityPosted_ += count;
}

int32_t Manager::SetAnswerTaker(hn_answer_taker taker, void* context) {
  if (Closing()) return E_HN_INVALID_SESSION;
  std::lock_guard lock(takerMutex_);
  taker_ = taker;
  takerContext_ = taker != nullptr ? context : nullptr;
  hasTaker_.store(taker != nullptr, std::memory_order_release);
  return HN_OK;
}

bool Manager::TakeAnswerByte(uint8_t byte) {
  if (!hasTaker_.load(std::memory_order_acquire) || Closing()) return false;
  std::lock_guard lock(takerMutex_);
  return taker_ != nullptr && taker_(takerContext_, id_, byte) != 0;
}

int32_t Manager::LocalPort(uint16_t& port) {
  std::lock_guard lock(mutex_);
  if (!open_) return E_HN_INVALID_SESSION;
  port = engine_ ? engine_->LocalPort() : 0;
  return port != 0 ? HN_OK : E_HN_FAIL;
}

bool Manager::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void Manager::Close() {
  std::shared_ptr<ChannelEngine> engine;
  std::deque<Bytes> pending;
  HeldByNumber completed;
  std::vector<HeldByNumber::node_type> handedOver, kept, taken;
  closing_.store(true, std::memory_order_release);
  {
    std::scoped_lock lock(mutex_, completedTakeMutex_, completedMutex_, eventsMutex_, noticeMutex_);
    open_ = false;
    engine.swap(engine_);
    pending.swap(pending_);
    completed.swap(completed_);
    handedOver.swap(handedOver_);
    kept.swap(keptCompleted_);
    taken.swap(takenNodes_);
    events_.Clear();
    completedCount_ = 0;
  }
  // Outside the locks: the channel's thread may be waiting for one to report a message,
  // which then finds the manager closed.
  if (engine) engine->Stop();
  // The channel's thread has ended: no offer runs any more, nor will.
  {
    std::lock_guard lock(takerMutex_);
    taker_ = nullptr;
    takerContext_ = nullptr;
    hasTaker_.store(false, std::memory_order_release);
    activityTaker_ = nullptr;
    activityContext_ = nullptr;
    hasActivityTaker_.store(false, std::memory_order_release);
  }
  // The engine (its sockets and ports) and the held messages are freed here.
}

}  // namespace halvion_network
