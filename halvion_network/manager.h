// One manager: its channel, the messages it holds for its owner and the owner thread it
// reports to.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "halvion_network/channel_engine.h"
#include "halvion_network/held_arrivals.h"
#include "halvion_network/hn_manager.h"
#include "halvion_network/message_codec.h"
#include "platform/thread_messages.h"

namespace halvion_network {

// Every method returns a status of hn_manager.h. After Close every method fails with
// E_HN_INVALID_SESSION, so a call that found the manager just before it was deleted
// still fails cleanly, and nothing is posted to the owner any more.
class Manager : public ChannelSink {
 public:
  // At most this many unsolicited messages wait to be taken, shared between the addresses
  // they came from (held_arrivals.h).
  static constexpr size_t kMaxHeldArrivals = 1024;
  // At most this many completed messages wait to be taken.
  static constexpr size_t kMaxHeldCompleted = 4096;
  // An arrival up to this size is copied into the taker's stream under the lock.
  static constexpr size_t kCopiedUnderLock = 4096;

  Manager(uint32_t id, platform::ThreadId owner) : id_(id), owner_(owner) {}
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  uint32_t id() const { return id_; }

  // Reads the stream, tells the owner the message started (lParam: its MsgNumber) and
  // hands it to the channel, or keeps it for TakePushed while pushes are held.
  int32_t Push(const uint8_t* data, uint32_t size);
  // The same for the message a usable frame's fields make (hn_manager_push_frame).
  int32_t PushFrame(const hn_frame& frame);
  int32_t SetHoldPushed(bool hold);
  int32_t TakePushed(hn_stream& stream);

  int32_t StoreCompleted(uint32_t msgNumber, const uint8_t* data, uint32_t size);
  int32_t TakeCompleted(uint32_t msgNumber, hn_stream& stream);

  // A test's unsolicited message, as if it came from no address.
  int32_t StoreEvent(uint32_t msgNumber, const uint8_t* data, uint32_t size);
  int32_t TakeEvent(uint32_t msgNumber, hn_stream& stream);
  // An arrival held as its fields (hn_manager_event_frame); from the first call on, frames
  // and bytes arriving are held so.
  int32_t TakeEventFrame(uint32_t msgNumber, hn_frame& frame, hn_stream& bytes);

  // hn_manager_set_answer_taker.
  int32_t SetAnswerTaker(hn_answer_taker taker, void* context);
  bool TakeAnswerByte(uint8_t byte) override;
  // hn_manager_set_activity_taker.
  int32_t SetActivityTaker(hn_activity_taker taker, void* context);
  bool OffersActivity() override;
  void OfferActivity(const hn_notice* notices, size_t count) override;
  int32_t Notify(uint32_t message, intptr_t lParam) override;
  int32_t LocalPort(uint16_t& port);

  // True while the manager is not closed.
  bool IsOpen() const;
  // True once Close has begun; read without the lock (a call that finds the manager open
  // here still fails cleanly under the lock when it closes meanwhile).
  bool Closing() const { return closing_.load(std::memory_order_acquire); }
  // Stops the channel and frees everything held; later calls fail.
  void Close();

  // ChannelSink (the channel's thread)
  uint32_t ManagerId() const override { return id_; }
  void Completed(std::unique_ptr<netmsg::TNXCustomMessage> message) override;
  ArrivalResult Arrived(std::unique_ptr<netmsg::TNXCustomMessage> message,
                        uint32_t sender) override;
  bool WouldKeep(uint32_t sender) override;
  bool TakesFramesAsFields() override;
  ArrivalResult ArrivedFrame(const hn_frame& frame, uint32_t sender) override;

  // Whether a full bound of unsolicited messages makes room by dropping from the address
  // holding most (the default) or refuses what comes (hn_test_set_arrival_sharing).
  static void SetArrivalSharing(bool on);

 private:
  // A completed message waiting to be taken: the stream a test stored, or the message the
  // channel completed, whose stream is written when it is first asked for, by the thread
  // that asks and outside the manager's lock. So the channel's thread goes on with the next
  // request at once instead of first writing a large batch's stream. A written frame or
  // bytes (StreamedAtOnce) are small and come one per write, a reply datagram for every
  // frame a panel sends: their stream is written by the channel's thread as they complete,
  // so the owner's thread, which takes them all, only copies it.
  struct HeldCompleted {
    std::mutex streaming;                             // one writer of the stream
    std::unique_ptr<netmsg::TNXCustomMessage> message;  // until its stream is written
    Bytes bytes;
    bool streamed = false;
  };
  // By number, those of one number in the order they completed (a multimap keeps equal keys
  // in insertion order): one node per message, nothing else to allocate or free.
  using HeldByNumber = std::multimap<uint32_t, std::shared_ptr<HeldCompleted>>;

  static constexpr size_t kLine = 64;  // a cache line of the x86-64 cores it runs on
  static bool StreamedAtOnce(const netmsg::TNXCustomMessage& message);
  // The push of a message of class `messageClass` numbered `number`: `held()` gives its
  // stream kept while pushes are held; `handOver(engine)` hands it to the channel's thread,
  // `write(engine)` writes it from this thread when it may (ChannelEngine::WriteOrHandle).
  // `announce`: WM_HN_MANAGER_MSG_STARTED is posted.
  template <class Held, class HandOver, class Write>
  int32_t PushWith(const netmsg::TClassInfo& messageClass, uint32_t number, bool announce,
                   Held&& held, HandOver&& handOver, Write&& write);
  int32_t StoreAndNotify(std::shared_ptr<HeldCompleted> held, uint32_t msgNumber);
  // A completed message's stream, copied into a node kept from before when there is one.
  int32_t StoreStreamed(uint32_t msgNumber, const uint8_t* data, uint32_t size);
  // Hands the completed message over to the takers and tells the owner (with
  // completedMutex_ held); drops it again when the owner cannot be told.
  int32_t HandOverAndNotify(HeldByNumber::node_type node, uint32_t msgNumber);
  // Moves what was handed over since into completed_, and gives the nodes of the messages
  // taken meanwhile back for the next completions (with completedTakeMutex_ held; takes
  // completedMutex_).
  void TakeHandedOver();
  // The first completed message of that number still held, or end (with
  // completedTakeMutex_ held).
  HeldByNumber::iterator FirstCompleted(uint32_t msgNumber);
  HeldArrivals::Result StoreArrival(uint32_t msgNumber, uint32_t sender, const uint8_t* data,
                                    uint32_t size);
  // The same for what `fill(bytes)` writes into an empty buffer (with eventsMutex_ held);
  // `asFields`: a frame's fields kept by KeepFrame.
  template <class Fill>
  HeldArrivals::Result StoreArrivalWith(uint32_t msgNumber, uint32_t sender, bool asFields,
                                        Fill&& fill);
  // A frame's fields kept by KeepFrame, as an owner taking them so takes them.
  HeldArrivals::Result StoreFrameArrival(const hn_frame& frame, uint32_t sender);
  bool PostToOwner(uint32_t message, intptr_t lParam);

  // The answer taker; an offer runs under takerMutex_, so that a change waits for it.
  std::mutex takerMutex_;
  hn_answer_taker taker_ = nullptr;
  void* takerContext_ = nullptr;
  std::atomic<bool> hasTaker_{false};  // taker_ != nullptr, for a look without the lock
  // The activity taker, under takerMutex_ as well (an offer runs outside the answer's).
  hn_activity_taker activityTaker_ = nullptr;
  void* activityContext_ = nullptr;
  std::atomic<bool> hasActivityTaker_{false};
  const uint32_t id_;
  const platform::ThreadId owner_;
  std::atomic<bool> closing_{false};

  // A lock for each of the things held below: the pushes (mutex_), the completed messages
  // as the takers hold them (completedTakeMutex_) and as they are handed over to them
  // (completedMutex_), the arrivals (eventsMutex_) and the notices' count (noticeMutex_).
  // The owner's thread pushes and takes; the channel's thread stores completions and
  // arrivals and posts its notices: with one lock for all of it, every push and every
  // notice met the other thread's takes and stores, where now the two meet only on what one
  // hands the other, and for completions only once for those handed over together. A post
  // to the owner happens under the lock of what it names (a post never waits on the
  // receiver), so that a notification and its message are kept or dropped together. Close
  // takes them all; completedTakeMutex_ comes before completedMutex_. Each lock has a cache
  // line of its own, so that the threads taking one do not take another's line from the
  // other thread's core.
  alignas(kLine) mutable std::mutex mutex_;
  alignas(kLine) std::mutex completedTakeMutex_;
  alignas(kLine) std::mutex completedMutex_;
  alignas(kLine) std::mutex eventsMutex_;
  alignas(kLine) std::mutex noticeMutex_;
  // Changed under all the locks (Close); read under any one, or without one by WouldKeep.
  std::atomic<bool> open_{true};
  // Under mutex_.
  bool holdPushed_ = false;
  // Started by the first push it is to carry; shared with a push writing outside the lock.
  std::shared_ptr<ChannelEngine> engine_;
  std::deque<Bytes> pending_;
  // Under completedTakeMutex_: the completed messages the takers hold, and the nodes of
  // those taken, to be given back to keptCompleted_.
  HeldByNumber completed_;
  std::vector<HeldByNumber::node_type> takenNodes_;
  // Under completedMutex_: the completed messages handed over since the takers last looked,
  // in the order they completed (a taker moves them all into completed_ when it does not
  // find the number it is told of there), and the nodes of streamed completions taken, each
  // with its held message and the room of its stream, kept for the next ones: the channel's
  // thread stores them and the owner's thread takes them, and a block allocated by one and
  // freed by the other costs both.
  static constexpr size_t kKeptCompleted = 16;
  std::vector<HeldByNumber::node_type> handedOver_;
  std::vector<HeldByNumber::node_type> keptCompleted_;
  // Held in both (changed under either lock; the bound is checked under completedMutex_).
  std::atomic<size_t> completedCount_{0};
  // Under eventsMutex_.
  HeldArrivals events_{kMaxHeldArrivals};
  // Under noticeMutex_: transmit and receive notices posted to the owner so far
  // (hn_activity_taker's `posted`), and the room of an offer's one post.
  uint64_t activityPosted_ = 0;
  std::vector<platform::ThreadMessage> activityPost_;
  // Set by the owner's first hn_manager_event_frame: the channel's thread then holds the
  // frames and bytes that arrive as their fields (a copy of them, no stream written), which
  // the owner takes without reading a stream.
  std::atomic<bool> arrivalsAsFields_{false};
};

// Copies a held message into a caller's stream: E_HN_BUFFER_OVERFLOW with stream.size set
// to the length needed when it does not fit.
int32_t CopyToStream(const Bytes& bytes, hn_stream& stream);

}  // namespace halvion_network
