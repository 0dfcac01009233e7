// The channel behind one manager: its own I/O thread, the transport that the pushed
// configuration and channel messages set up (WAN listener, output device), and the
// handling of every pushed message until it completes. The wire format is described at
// the top of channel_engine.cpp.
#pragma once

#include <cstdint>
#include <memory>

#include "halvion_network/hn_manager.h"
#include "netmsg/custom_message.h"
#include "netmsg/reporting_messages.h"

namespace halvion_network {

// What became of an unsolicited message handed to the manager.
struct ArrivalResult {
  bool dropped = false;       // not kept: the bound of held messages is reached
  bool droppedOther = false;  // kept in place of a message held for `droppedSender`
  uint32_t droppedSender = 0;
};

// What a channel hands back to its manager. Called on the channel's thread only.
class ChannelSink {
 public:
  virtual ~ChannelSink() = default;
  virtual uint32_t ManagerId() const = 0;
  // A pushed message is done; ResultCode and the answer fields are filled.
  virtual void Completed(std::unique_ptr<netmsg::TNXCustomMessage> message) = 0;
  // A message that arrived unasked (a frame, a byte, a connection notice) from `sender`
  // (an IPv4 address as a number, first octet highest; 0 for none: a serial line, the
  // library itself).
  virtual ArrivalResult Arrived(std::unique_ptr<netmsg::TNXCustomMessage> message,
                                uint32_t sender) = 0;
  // Whether a message from `sender` would be kept now (a cheap look before one is built).
  virtual bool WouldKeep(uint32_t sender) = 0;
  // Whether the owner takes arrived frames as their fields: once it does, it always does,
  // and a frame from a panel may then arrive through ArrivedFrame instead of Arrived.
  virtual bool TakesFramesAsFields() = 0;
  // As Arrived, for a frame from a panel given by the fields of the TNXPID0011_Message it
  // would be (pointers valid for the call only), without that message being made.
  virtual ArrivalResult ArrivedFrame(const hn_frame& frame, uint32_t sender) = 0;
  // A byte read from an output device's stream peer, offered before it arrives: true when
  // the owner took it where it was read (then it does not arrive).
  virtual bool TakeAnswerByte(uint8_t) { return false; }
  // Whether the transmit and receive notices of a read whose every byte was taken are
  // handed over together at the read's end (OfferActivity) instead of one by one.
  virtual bool OffersActivity() { return false; }
  // Those notices, in their order.
  virtual void OfferActivity(const hn_notice* notices, size_t count) {
    for (size_t i = 0; i < count; ++i) (void)Notify(notices[i].message, notices[i].count);
  }
  // Any other notification of hn_manager.h; the status of hn_manager.h.
  virtual int32_t Notify(uint32_t message, intptr_t lParam) = 0;
};

class ChannelEngine {
 public:
  // Starts the channel's thread; `sink` must outlive the engine.
  explicit ChannelEngine(ChannelSink& sink);
  ~ChannelEngine();  // Stop
  ChannelEngine(const ChannelEngine&) = delete;
  ChannelEngine& operator=(const ChannelEngine&) = delete;

  // Hands a pushed message to the channel's thread; it completes from there. Messages are
  // handled in the order handed over; the channel's thread is woken once for those handed
  // over together (while the calling thread holds its wake-ups, until it releases them:
  // platform::HeldWakes).
  void Handle(std::unique_ptr<netmsg::TNXCustomMessage> message);
  // As Handle, for a message still in its stream (the bytes are copied before the call
  // returns): the channel's thread reads it before it handles it. The stream must be one the
  // channel's thread surely reads, of class `messageClass` with MsgNumber `number`
  // (netmsg::ScanWrittenReportingMessage said so); should its reading fail nonetheless (no
  // memory left), the message still completes, with E_HN_FAIL.
  void HandleStream(const uint8_t* data, uint32_t size, const netmsg::TClassInfo& messageClass,
                    uint32_t number);
  // As Handle, for the message a frame's fields make (hn_manager_push_frame; the frame must
  // be usable): its fields and bytes are copied before the call returns, and the channel's
  // thread builds the message before it handles it (when it cannot, for want of memory, the
  // message still completes, with E_HN_FAIL).
  void HandleFrame(const hn_frame& frame);
  // Whether WriteOrHandle may write a message of this class from the pushing thread: a
  // TNXPID0011_RawMessage while the output device's automation software is connected over
  // TCP (a cheap look).
  bool MayWriteNow(const netmsg::TClassInfo& messageClass) const;
  // Writes the raw bytes of an output device to its TCP peer at once from the calling thread
  // and completes the message there, with the same notices as the channel's thread (0x8140,
  // then 0x8115), when nothing pushed before it is still on its way; otherwise, or when the
  // socket takes nothing now, does what Handle does. Not to be called under the manager's
  // lock: the notices take it.
  void WriteOrHandle(std::unique_ptr<netmsg::TNXCustomMessage> message);
  // The same for a message still in its stream (as HandleStream; `scanned` is what
  // netmsg::ScanWrittenReportingMessage found in it): it is read on this thread only when
  // it is written from here.
  void WriteOrHandleStream(const uint8_t* data, uint32_t size, const netmsg::TNXScannedMessage& scanned);
  // The same for a frame's fields (as HandleFrame): the message is built on this thread only
  // when it is written from here.
  void WriteOrHandleFrame(const hn_frame& frame);
  // Stops and joins the thread; nothing reaches the sink after it returns, and sockets and
  // ports close when the engine is freed. Never waits on the network. Safe to call twice.
  void Stop();
  // The local port of the open listener, 0 when none.
  uint16_t LocalPort() const;
  // On (the default): a WAN drops a datagram that cannot be a reporting frame (start byte,
  // outer header, stated length, CRC) before anything is built for it. Off: every datagram
  // is handed on (for tests of the channel's plumbing and measurements of the difference).
  static void SetFrameCheck(bool on);
  // For tests: the handling of the next pushed message numbered `number` (not 0) throws,
  // as a failing handler would, on the channel's thread.
  static void FailHandlingOnce(uint32_t number);
  // For tests: datagrams go out at most `perCall` a call (0: no bound), and every
  // `fullEvery`-th call (0: none) finds the socket's buffer full.
  static void LimitDatagramSends(uint32_t perCall, uint32_t fullEvery);

  struct Impl;  // defined in channel_engine.cpp

 private:
  // Shared only with a held wake-up of the channel's thread, which must not keep a
  // stopped engine's state alive nor reach a freed one.
  std::shared_ptr<Impl> impl_;
};

}  // namespace halvion_network
