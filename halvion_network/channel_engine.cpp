// One manager's channel.
//
// Wire choices of this library
// ----------------------------
// Every pushed message completes once (0x8115, then hn_manager_pop) with ResultCode set:
// 0 for success, else one of the codes named in the result-code table (E_HN_...). A
// failed message is announced by 0x8114 just before its 0x8115. Messages are handled in
// the order they are pushed; those that wait (a write behind others, a retry, a
// locating-service exchange) complete when they are done, so completions may overtake
// one another.
//
// Configuration messages complete at once with 0:
//  - TNXConfigPanelMessage: HeartBeatTimeout (ms, at least 10; 0 or less: none) starts
//    the periodic tick 0x8123 of this manager; it stops at a TNXChannel_DisconnectMessage.
//  - TNXConfigSelectStackMessage: the stack picks the kind of channel. HVNET: WAN
//    listener; AutSoft: output device; CSMControl: central station's channel; SMS: GSM
//    modem. TNXPID0011_ConfigureProtocol and TNXPID0011_ConfigureOutputProtocol also pick
//    WAN and output device.
//  - Debug messages: TNXDebugChannelMessage PostTransmit/PostReceive add one line per
//    transfer to the library's debug log (HN_DEBUG_LOG); the others are taken as they
//    are, the library keeping its one debug log.
//
// WAN listener (TNXChannel_ListenSocketMessage with UDP on a WAN): one UDP socket bound to
// the bind address setting (default all addresses) and Port (0: any free port). The
// answer carries the port actually bound in Port. One datagram in is one unsolicited
// TNXPID0011_Message: Data the whole datagram, SenderMAC its bytes 6 to 11 (empty when
// the datagram is shorter than 12 bytes), SenderIPAddress the 4 bytes of the sender's
// IPv4 address, SenderPort its port. Empty datagrams and datagrams over 2048 bytes are
// dropped. A pushed TNXPID0011_Message goes out as one datagram holding Data, to
// SenderIPAddress and SenderPort.
//
// Output device (stack AutSoft): a serial port (TNXChannel_ConnectSerialMessage), a TCP
// listener or a UDP socket (TNXChannel_ListenSocketMessage, UDP false or true). Bytes
// travel raw both ways: a pushed TNXPID0011_RawMessage (or TNXChannel_RawCommandMessage)
// is written as it is and completes when written; every byte read arrives as an
// unsolicited TNXPID0011_RawMessage of its own, so that two answer bytes read at once
// stay two answers. The TCP listener serves one peer at a time (a new connection takes
// over from the previous one, which is closed). A peer that connects gives
// TNXChannel_AcceptIncomingSocketConnectionMessage (Address: the peer's IPv4 address,
// Port: the listening port, ResultCode 0) and 0x8142 with 0. A peer that leaves, or a
// serial port that fails, gives TNXChannel_SocketClosedMessage (Reason 0 closed by the
// peer, 1 read error, 2 taken over by a new connection; ResultCode negative), for a TCP
// peer also the connection notice with a negative ResultCode, and 0x8142 with 1. Over UDP
// the last sender is the peer; a new sender gives the connection notice. Serial ports
// are numbered; the number maps to a device path (settings.h), opened 8N1 raw at
// BaudRate (0: as the port is).
//
// Activity: 0x8140 after every write and 0x8141 after every read (after the messages the
// read gave), lParam the byte count of that transfer.
//
// Retries and time-outs: a message that cannot go out (no peer, no socket, a failed
// write) is tried again while its CanRetry says so, after TimeoutValue milliseconds
// (RetryTimeout, doubled per retry when RetryIncremental), with 0x8112 per retry; then
// it completes with E_HN_CHNL_NOT_CONNECTED or E_HN_CHNL_WRITE_FAILED. TNXCancelAllMessage
// completes every message still waiting (queued writes, retries, locating-service
// exchanges) with E_HN_MSG_CANCELLED, then itself with 0; TNXCancelMsgMessage does so for
// the message of its TargetGUID (E_HN_MESSAGE_NOT_FOUND when none waits). A write already
// on the wire is not cut. TNXChannel_DisconnectMessage closes the transport; what still
// waits completes with E_HN_CHNL_DISCONNECTING.
//
// Locating service (TNXQueryDNSMessage, Task 1: register IPAddress and IPPort): no such
// service is reachable from here. When the setting names one ("a.b.c.d:port"), the library
// connects over TCP, writes "REGISTER <IPAddress> <IPPort>\r\n" and reads one line of at
// most 256 bytes within TaskTimeout ms (10000 when not positive); "OK" (alone or followed
// by a space) is success (ResultCode 0, TaskSucceeded true). Anything else, a failed
// connection, a time-out, or no service set gives E_HN_DNS_REGISTER_FAILED with
// TaskSucceeded false and ErrorText saying why. Other tasks give E_HN_TASK_NOTFOUND.
//
// Central station's channel (stack CSMControl): a serial port
// (TNXChannel_ConnectSerialMessage) or a TCP listener (TNXChannel_ListenSocketMessage, UDP
// false; UDP is refused) that serves one connection at a time, a new one taking over as on
// the output device, with the same connection notices. Protocol 002A messages travel both
// ways as length-prefixed message streams (cms_link.h); each message read arrives as an
// unsolicited message of its own, and a pushed one completes once written (none is retried).
//
// GSM modem (stack SMS): AT commands and SMS in text mode on a serial port; the connect
// message, configuration strings, requests, batches of those and SMS texts go to the
// modem channel, whose wire behaviour and result codes are described at the top of
// modem_channel.cpp. Under another stack they are not carried.
//
// Not carried yet (they complete with E_HN_CHNL_CONNECT_FAILED or E_HN_INVALID_MESSAGE):
// outgoing connections, and batches other than a modem's.
//
// Bounds: datagrams 2048 bytes, reads 512 bytes at a time, 1024 writes queued per
// channel, and the manager keeps at most 1024 unsolicited messages not yet taken.
#include "halvion_network/channel_engine.h"

#include <termios.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>  // before Boost.Asio, whose headers use std::exchange

#include <boost/asio.hpp>

#include "halvion_network/cms_link.h"
#include "halvion_network/debug_log.h"
#include "halvion_network/hn_manager.h"
#include "halvion_network/message_codec.h"
#include "halvion_network/modem_channel.h"
#include "halvion_network/settings.h"
#include "netmsg/channel_messages.h"
#include "netmsg/debug_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/reporting_messages.h"
#include "netmsg/service_messages.h"

namespace halvion_network {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using netmsg::HRESULT;

namespace {

constexpr HRESULT kMessageNotFound = static_cast<HRESULT>(0x81000023);
constexpr HRESULT kTaskNotFound = static_cast<HRESULT>(0x8100000E);
constexpr HRESULT kMsgCancelled = static_cast<HRESULT>(0x81000020);
constexpr HRESULT kInvalidMessage = static_cast<HRESULT>(0x81000022);
constexpr HRESULT kDnsRegisterFailed = static_cast<HRESULT>(0x84FF0103);
constexpr HRESULT kNotConnected = static_cast<HRESULT>(0x85000000);
constexpr HRESULT kConnectFailed = static_cast<HRESULT>(0x85000001);
constexpr HRESULT kDisconnecting = static_cast<HRESULT>(0x85000002);
constexpr HRESULT kWriteFailed = static_cast<HRESULT>(0x85000004);
constexpr HRESULT kReadFailed = static_cast<HRESULT>(0x85000005);

constexpr size_t kMaxDatagram = 2048;
constexpr size_t kMaxUdpPayload = 65507;
constexpr size_t kReadChunk = 512;
constexpr size_t kMaxQueuedWrites = 1024;
constexpr int32_t kMinHeartBeatMs = 10;
constexpr int32_t kDefaultTaskTimeoutMs = 10000;
constexpr size_t kMaxServiceLine = 256;

constexpr uint32_t kLogInfo = 0x00000001;
constexpr uint32_t kLogError = 0x00000002;

enum class ChannelKind { kNone, kWan, kOutput, kCms, kModem };

enum ClosedReason : int32_t { kClosedByPeer = 0, kReadError = 1, kTakenOver = 2 };

// A pushed message on its way out.
struct Outgoing {
  std::unique_ptr<netmsg::TNXCustomMessage> message;
  Bytes payload;
  udp::endpoint to;  // datagrams only
  std::unique_ptr<asio::steady_timer> retryTimer;
  bool done = false;
};
using OutgoingPtr = std::shared_ptr<Outgoing>;

template <typename T>
T* As(netmsg::TNXCustomMessage* message) {
  return dynamic_cast<T*>(message);
}

Bytes StreamBytes(const netmsg::TNXMemoryStream& stream) { return stream.Bytes(); }

}  // namespace

// ---- Links: a byte stream (TCP connection or serial port) with a queue of writes ----

class StreamLink : public std::enable_shared_from_this<StreamLink> {
 public:
  virtual ~StreamLink() = default;
  virtual void Start() = 0;
  // False when the queue is full.
  virtual bool Enqueue(OutgoingPtr op) = 0;
  virtual void Close() = 0;
  // The writes not yet begun.
  std::deque<OutgoingPtr> TakeQueued() {
    std::deque<OutgoingPtr> queued;
    queued.swap(queue_);
    return queued;
  }
  bool closed() const { return closed_; }
  bool isSerial() const { return serial_; }

 protected:
  explicit StreamLink(bool serial) : serial_(serial) {}
  std::deque<OutgoingPtr> queue_;
  bool closed_ = false;
  bool writing_ = false;
  const bool serial_;
};

// Everything below runs on the channel's thread only, so it needs no lock.
struct ChannelEngine::Impl {
  explicit Impl(ChannelSink& s) : sink(s), heartbeat(io) {}

  void Completed(std::unique_ptr<netmsg::TNXCustomMessage> m) { sink.Completed(std::move(m)); }
  void Arrived(std::unique_ptr<netmsg::TNXCustomMessage> m) { sink.Arrived(std::move(m)); }
  void Notify(uint32_t message, intptr_t lParam) { (void)sink.Notify(message, lParam); }

  void Log(uint32_t level, const std::string& text) {
    DebugLog::Instance().Write(sink.ManagerId(), level, text.data(), text.size());
  }

  // ---- completion ----
  void Complete(std::unique_ptr<netmsg::TNXCustomMessage> message, HRESULT result) {
    message->ResultCode = result;
    message->CompletedTime = platform::Now();
    message->SetCompleted();
    if (result < 0) Notify(WM_HN_MANAGER_MSG_FAILED, static_cast<intptr_t>(message->MsgNumber));
    Completed(std::move(message));
  }
  void Finish(const OutgoingPtr& op, HRESULT result) {
    if (op->done) return;
    op->done = true;
    if (op->retryTimer) op->retryTimer->cancel();
    Complete(std::move(op->message), result);
  }

  // ---- dispatch ----
  void Handle(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void ConfigurePanel(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void Listen(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void ConnectSerial(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void Disconnect(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void CancelAll(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void CancelOne(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void SendFrame(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void SendRaw(std::unique_ptr<netmsg::TNXCustomMessage> message, Bytes payload);
  void QueryLocatingService(std::unique_ptr<netmsg::TNXCustomMessage> message);

  // ---- transport ----
  void Transmit(const OutgoingPtr& op);
  void RetryOrFail(const OutgoingPtr& op, HRESULT cause);
  void WriteDone(const OutgoingPtr& op, const boost::system::error_code& error, size_t bytes);
  void CloseTransport(HRESULT waitingResult);
  void ArmHeartBeat();
  void ReceiveDatagram();
  void OnDatagram(size_t size);
  void Accept();
  void AttachLink(std::shared_ptr<StreamLink> newLink, const std::string& peer);
  void LinkBytes(StreamLink* from, const uint8_t* data, size_t size);
  void LinkFailed(StreamLink* from, const boost::system::error_code& error);
  void DropLink(int32_t reason, HRESULT code);
  void ArriveConnectNotice(const std::string& address, HRESULT result);

  ChannelSink& sink;
  asio::io_context io;  // first member but the sink: destroyed after everything below
  asio::steady_timer heartbeat;
  uint64_t heartbeatGeneration = 0;
  int32_t heartbeatMs = 0;
  ChannelKind kind = ChannelKind::kNone;
  CmsFrameReader cmsReader;  // the central station's channel: frames of the present link
  bool postTransmit = false;
  bool postReceive = false;
  std::atomic<uint16_t> localPort{0};

  // Datagram socket of a WAN or of an output device over UDP.
  std::unique_ptr<udp::socket> udpSocket;
  uint64_t udpGeneration = 0;
  std::array<uint8_t, kMaxDatagram + 1> datagram{};
  udp::endpoint datagramFrom;
  std::optional<udp::endpoint> udpPeer;  // output device over UDP: the last sender

  // Output device over TCP or a serial port.
  std::unique_ptr<tcp::acceptor> acceptor;
  uint64_t acceptGeneration = 0;
  std::unique_ptr<asio::steady_timer> acceptRetry;
  std::shared_ptr<StreamLink> link;
  std::string linkPeer;  // the TCP peer's address

  std::list<OutgoingPtr> waiting;  // retries not yet due

  struct LocatingQuery;
  std::set<std::shared_ptr<LocatingQuery>> queries;

  // The GSM modem of a manager whose stack is SMS; made by its first message.
  std::unique_ptr<ModemChannel> modem;
  ModemChannel& Modem() {
    if (!modem) {
      ModemChannel::Callbacks callbacks;
      callbacks.complete = [this](std::unique_ptr<netmsg::TNXCustomMessage> m, int32_t result) {
        Complete(std::move(m), result);
      };
      callbacks.arrive = [this](std::unique_ptr<netmsg::TNXCustomMessage> m) { Arrived(std::move(m)); };
      callbacks.notify = [this](uint32_t message, intptr_t lParam) { Notify(message, lParam); };
      callbacks.log = [this](uint32_t level, const std::string& text) { Log(level, text); };
      modem = std::make_unique<ModemChannel>(io, std::move(callbacks));
    }
    return *modem;
  }

  std::thread thread;
};

namespace {

template <typename Stream>
class StreamLinkT final : public StreamLink {
 public:
  StreamLinkT(ChannelEngine::Impl& engine, Stream stream, bool serial)
      : StreamLink(serial), engine_(engine), stream_(std::move(stream)) {}
  ~StreamLinkT() override { DiscardUnsentOutput(); }

  void Start() override { Read(); }

  bool Enqueue(OutgoingPtr op) override {
    if (queue_.size() >= kMaxQueuedWrites) return false;
    queue_.push_back(std::move(op));
    if (!writing_) WriteNext();
    return true;
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    DiscardUnsentOutput();
    boost::system::error_code ignored;
    stream_.close(ignored);
  }

 private:
  // Closing a serial port waits for its unsent output to drain, which a stalled line
  // never does; a channel that closes drops that output instead.
  void DiscardUnsentOutput() {
    if constexpr (std::is_same_v<Stream, asio::serial_port>) {
      if (stream_.is_open()) ::tcflush(stream_.native_handle(), TCOFLUSH);
    }
  }

  void Read() {
    auto self = shared_from_this();
    stream_.async_read_some(asio::buffer(buffer_),
                            [this, self](const boost::system::error_code& error, size_t size) {
                              if (closed_) return;
                              if (error) {
                                engine_.LinkFailed(this, error);
                                return;
                              }
                              engine_.LinkBytes(this, buffer_.data(), size);
                              if (!closed_) Read();
                            });
  }

  void WriteNext() {
    if (queue_.empty() || closed_) {
      writing_ = false;
      return;
    }
    writing_ = true;
    OutgoingPtr op = std::move(queue_.front());
    queue_.pop_front();
    auto self = shared_from_this();
    asio::async_write(stream_, asio::buffer(op->payload),
                      [this, self, op](const boost::system::error_code& error, size_t size) {
                        writing_ = false;
                        engine_.WriteDone(op, error, size);
                        if (!closed_ && !writing_) WriteNext();
                      });
  }

  ChannelEngine::Impl& engine_;
  Stream stream_;
  std::array<uint8_t, kReadChunk> buffer_{};
};

}  // namespace

// ---- the locating-service exchange ----

struct ChannelEngine::Impl::LocatingQuery : std::enable_shared_from_this<LocatingQuery> {
  LocatingQuery(Impl& e, std::unique_ptr<netmsg::TNXCustomMessage> m)
      : engine(e), message(std::move(m)), socket(e.io), timer(e.io) {}

  void Start(const tcp::endpoint& service, int32_t timeoutMs) {
    auto self = shared_from_this();
    timer.expires_after(std::chrono::milliseconds(timeoutMs));
    timer.async_wait([this, self](const boost::system::error_code& error) {
      if (!error) Fail("no answer from the locating service in time");
    });
    socket.async_connect(service, [this, self](const boost::system::error_code& error) {
      if (finished) return;
      if (error) return Fail("locating service not reached: " + error.message());
      Exchange();
    });
  }

  void Exchange() {
    auto* query = static_cast<netmsg::TNXQueryDNSMessage*>(message.get());
    request = "REGISTER " + query->IPAddress + " " + std::to_string(query->IPPort) + "\r\n";
    auto self = shared_from_this();
    asio::async_write(socket, asio::buffer(request),
                      [this, self](const boost::system::error_code& error, size_t) {
                        if (finished) return;
                        if (error) return Fail("locating service write failed: " + error.message());
                        asio::async_read_until(
                            socket, asio::dynamic_buffer(answer, kMaxServiceLine), '\n',
                            [this, self](const boost::system::error_code& error, size_t size) {
                              if (finished) return;
                              if (error) return Fail("no answer from the locating service");
                              std::string line = answer.substr(0, size);
                              while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                                line.pop_back();
                              if (line == "OK" || line.rfind("OK ", 0) == 0) return Succeed();
                              Fail("locating service refused the registration");
                            });
                      });
  }

  void Succeed() { Finish(0, true, ""); }
  void Fail(const std::string& why) { Finish(kDnsRegisterFailed, false, why); }

  void Finish(HRESULT result, bool succeeded, const std::string& why) {
    if (finished) return;
    finished = true;
    boost::system::error_code ignored;
    timer.cancel();
    socket.close(ignored);
    auto* query = static_cast<netmsg::TNXQueryDNSMessage*>(message.get());
    query->TaskSucceeded = succeeded;
    query->ErrorCode = result;
    query->ErrorText = why;
    if (!succeeded) engine.Log(kLogError, "Locating service: " + why);
    auto self = shared_from_this();  // keeps this alive while it leaves the set
    engine.queries.erase(self);
    engine.Complete(std::move(message), result);
  }

  Impl& engine;
  std::unique_ptr<netmsg::TNXCustomMessage> message;
  tcp::socket socket;
  asio::steady_timer timer;
  std::string request;
  std::string answer;
  bool finished = false;
};

// ---- dispatch ----

void ChannelEngine::Impl::Handle(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  using namespace netmsg;
  TNXCustomMessage* m = message.get();
  // Most derived classes first.
  if (As<TNXQueryDNSMessage>(m)) return QueryLocatingService(std::move(message));
  if (As<TNXConfigPanelMessage>(m)) return ConfigurePanel(std::move(message));
  if (auto* stack = As<TNXConfigSelectStackMessage>(m)) {
    switch (stack->StackType) {
      case TNXConfigSelectStackTypes::csConfigSelectStack_HVNET: kind = ChannelKind::kWan; break;
      case TNXConfigSelectStackTypes::csConfigSelectStack_AutSoft: kind = ChannelKind::kOutput; break;
      case TNXConfigSelectStackTypes::csConfigSelectStack_CSMControl: kind = ChannelKind::kCms; break;
      case TNXConfigSelectStackTypes::csConfigSelectStack_SMS: kind = ChannelKind::kModem; break;
      default: kind = ChannelKind::kNone; break;
    }
    return Complete(std::move(message), 0);
  }
  if (auto* debug = As<TNXDebugChannelMessage>(m)) {
    postTransmit = debug->PostTransmit;
    postReceive = debug->PostReceive;
    return Complete(std::move(message), 0);
  }
  if (As<TNXDebugMessage>(m)) return Complete(std::move(message), 0);
  if (As<TNXPID0011_ConfigureProtocol>(m)) {
    kind = ChannelKind::kWan;
    return Complete(std::move(message), 0);
  }
  if (As<TNXPID0011_ConfigureOutputProtocol>(m)) {
    kind = ChannelKind::kOutput;
    return Complete(std::move(message), 0);
  }
  if (As<TNXPID0011_ConfigureSMSProtocol>(m)) return Complete(std::move(message), 0);
  if (kind == ChannelKind::kModem && ModemChannel::Carries(*m)) return Modem().Handle(std::move(message));
  if (As<TNXCancelAllMessage>(m)) return CancelAll(std::move(message));
  if (As<TNXCancelMsgMessage>(m)) return CancelOne(std::move(message));
  if (As<TNXChannel_DisconnectMessage>(m)) return Disconnect(std::move(message));
  if (As<TNXChannel_ListenSocketMessage>(m)) return Listen(std::move(message));
  if (As<TNXChannel_ConnectGPRSModemMessage>(m) || As<TNXChannel_ModemConnectMessage>(m)) {
    Log(kLogError, "Connect: no SMS stack selected for a modem");
    return Complete(std::move(message), kConnectFailed);
  }
  if (As<TNXChannel_ConnectSerialMessage>(m)) return ConnectSerial(std::move(message));
  if (As<TNXPID0011_Message>(m)) return SendFrame(std::move(message));
  if (auto* raw = As<TNXPID0011_RawMessage>(m)) {
    Bytes payload = StreamBytes(raw->Data);
    return SendRaw(std::move(message), std::move(payload));
  }
  if (auto* command = As<TNXChannel_RawCommandMessage>(m)) {
    Bytes payload = StreamBytes(command->Data);
    return SendRaw(std::move(message), std::move(payload));
  }
  if (kind == ChannelKind::kCms && IsCmsMessage(*m)) {
    auto op = std::make_shared<Outgoing>();
    op->payload = EncodeCmsFrame(*m);
    if (op->payload.empty()) {
      Log(kLogError, "Send: " + m->ClassName() + " does not fit a central-station frame");
      return Complete(std::move(message), kInvalidMessage);
    }
    op->message = std::move(message);
    return Transmit(op);
  }
  Log(kLogError, "Push: " + m->ClassName() + " is not carried by this channel");
  Complete(std::move(message), kInvalidMessage);
}

void ChannelEngine::Impl::ConfigurePanel(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  auto* panel = static_cast<netmsg::TNXConfigPanelMessage*>(message.get());
  ++heartbeatGeneration;
  heartbeat.cancel();
  heartbeatMs = panel->HeartBeatTimeout <= 0 ? 0 : std::max(panel->HeartBeatTimeout, kMinHeartBeatMs);
  ArmHeartBeat();
  Complete(std::move(message), 0);
}

void ChannelEngine::Impl::ArmHeartBeat() {
  if (heartbeatMs <= 0) return;
  heartbeat.expires_after(std::chrono::milliseconds(heartbeatMs));
  heartbeat.async_wait([this, generation = heartbeatGeneration](const boost::system::error_code& error) {
    if (error || generation != heartbeatGeneration) return;
    Notify(WM_HN_MANAGER_TICK, 0);
    ArmHeartBeat();
  });
}

void ChannelEngine::Impl::Listen(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  auto* listen = static_cast<netmsg::TNXChannel_ListenSocketMessage*>(message.get());
  if (kind == ChannelKind::kCms && listen->UDP) {
    Log(kLogError, "Listen: the central station's channel listens on TCP only");
    return Complete(std::move(message), kConnectFailed);
  }
  if (kind != ChannelKind::kWan && kind != ChannelKind::kOutput && kind != ChannelKind::kCms) {
    Log(kLogError, "Listen: no WAN, output device or central-station stack selected");
    return Complete(std::move(message), kConnectFailed);
  }
  if (kind == ChannelKind::kWan && !listen->UDP) {
    Log(kLogError, "Listen: a WAN listens on UDP only");
    return Complete(std::move(message), kConnectFailed);
  }
  if (listen->Port < 0 || listen->Port > 65535) return Complete(std::move(message), kConnectFailed);
  CloseTransport(kDisconnecting);

  boost::system::error_code error;
  const std::string bindText = ChannelSettings::Instance().BindAddress();
  const asio::ip::address_v4 bindAddress =
      bindText.empty() ? asio::ip::address_v4::any() : asio::ip::make_address_v4(bindText, error);
  if (error) return Complete(std::move(message), kConnectFailed);
  const auto port = static_cast<uint16_t>(listen->Port);

  uint16_t bound = 0;
  if (listen->UDP) {
    auto socket = std::make_unique<udp::socket>(io);
    socket->open(udp::v4(), error);
    if (!error) socket->bind(udp::endpoint(bindAddress, port), error);
    if (!error) bound = socket->local_endpoint(error).port();
    if (error) {
      Log(kLogError, "Listen: UDP port " + std::to_string(port) + " - " + error.message());
      return Complete(std::move(message), kConnectFailed);
    }
    udpSocket = std::move(socket);
    ++udpGeneration;
    ReceiveDatagram();
  } else {
    auto newAcceptor = std::make_unique<tcp::acceptor>(io);
    newAcceptor->open(tcp::v4(), error);
    if (!error) newAcceptor->set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) newAcceptor->bind(tcp::endpoint(bindAddress, port), error);
    if (!error) newAcceptor->listen(asio::socket_base::max_listen_connections, error);
    if (!error) bound = newAcceptor->local_endpoint(error).port();
    if (error) {
      Log(kLogError, "Listen: TCP port " + std::to_string(port) + " - " + error.message());
      return Complete(std::move(message), kConnectFailed);
    }
    acceptor = std::move(newAcceptor);
    ++acceptGeneration;
    Accept();
  }
  localPort = bound;
  Log(kLogInfo, std::string("Listen: ") + (listen->UDP ? "UDP" : "TCP") + " port " +
                    std::to_string(bound));
  // A WAN is up once it listens; an output device once a peer connects.
  if (kind == ChannelKind::kWan) Notify(WM_HN_MANAGER_STATE, 0);
  listen->Port = bound;
  Complete(std::move(message), 0);
}

void ChannelEngine::Impl::ConnectSerial(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  auto* connect = static_cast<netmsg::TNXChannel_ConnectSerialMessage*>(message.get());
  if (kind != ChannelKind::kOutput && kind != ChannelKind::kCms) {
    Log(kLogError, "Connect: no output device or central-station stack selected");
    return Complete(std::move(message), kConnectFailed);
  }
  CloseTransport(kDisconnecting);
  const std::string path = ChannelSettings::Instance().SerialPortPath(connect->SerialPort);
  boost::system::error_code error;
  asio::serial_port port(io);
  if (path.empty()) error = asio::error::invalid_argument;
  if (!error) port.open(path, error);
  if (!error && connect->BaudRate > 0)
    port.set_option(asio::serial_port::baud_rate(static_cast<unsigned>(connect->BaudRate)), error);
  if (!error) port.set_option(asio::serial_port::character_size(8), error);
  if (!error) port.set_option(asio::serial_port::parity(asio::serial_port::parity::none), error);
  if (!error) port.set_option(asio::serial_port::stop_bits(asio::serial_port::stop_bits::one), error);
  if (!error)
    port.set_option(asio::serial_port::flow_control(asio::serial_port::flow_control::none), error);
  if (error) {
    Log(kLogError, "Connect: serial port " + std::to_string(connect->SerialPort) + " (" + path +
                       ") - " + error.message());
    return Complete(std::move(message), kConnectFailed);
  }
  Log(kLogInfo, "Connect: serial port " + std::to_string(connect->SerialPort) + " (" + path + ")");
  auto newLink = std::make_shared<StreamLinkT<asio::serial_port>>(*this, std::move(port), true);
  link = newLink;
  cmsReader.Reset();
  newLink->Start();
  Notify(WM_HN_MANAGER_STATE, 0);
  Complete(std::move(message), 0);
}

void ChannelEngine::Impl::Disconnect(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  const bool wasOpen = udpSocket || acceptor || link || (modem && modem->IsOpen());
  CloseTransport(kDisconnecting);
  ++heartbeatGeneration;
  heartbeat.cancel();
  heartbeatMs = 0;
  if (wasOpen) Notify(WM_HN_MANAGER_STATE, 1);
  Log(kLogInfo, "Disconnect");
  Complete(std::move(message), 0);
}

void ChannelEngine::Impl::CancelAll(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  std::list<OutgoingPtr> retries;
  retries.swap(waiting);
  for (const OutgoingPtr& op : retries) Finish(op, kMsgCancelled);
  if (link) {
    for (const OutgoingPtr& op : link->TakeQueued()) Finish(op, kMsgCancelled);
  }
  auto pending = queries;
  for (const auto& query : pending) query->Finish(kMsgCancelled, false, "cancelled");
  if (modem) modem->CancelAll(kMsgCancelled);
  Complete(std::move(message), 0);
}

void ChannelEngine::Impl::CancelOne(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  const platform::Guid target = static_cast<netmsg::TNXCancelMsgMessage*>(message.get())->TargetGUID;
  for (auto it = waiting.begin(); it != waiting.end(); ++it) {
    if ((*it)->message->GUID() == target) {
      OutgoingPtr op = *it;
      waiting.erase(it);
      Finish(op, kMsgCancelled);
      return Complete(std::move(message), 0);
    }
  }
  if (link) {
    std::deque<OutgoingPtr> queued = link->TakeQueued();
    bool found = false;
    for (const OutgoingPtr& op : queued) {
      if (!found && op->message->GUID() == target) {
        found = true;
        Finish(op, kMsgCancelled);
      } else {
        link->Enqueue(op);
      }
    }
    if (found) return Complete(std::move(message), 0);
  }
  for (const auto& query : queries) {
    if (query->message->GUID() == target) {
      auto keep = query;
      keep->Finish(kMsgCancelled, false, "cancelled");
      return Complete(std::move(message), 0);
    }
  }
  if (modem && modem->CancelOne(target, kMsgCancelled)) return Complete(std::move(message), 0);
  Complete(std::move(message), kMessageNotFound);
}

void ChannelEngine::Impl::SendFrame(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  auto* frame = static_cast<netmsg::TNXPID0011_Message*>(message.get());
  if (kind != ChannelKind::kWan || frame->SenderIPAddress.Size() != 4 || frame->SenderPort == 0 ||
      frame->Data.Size() == 0 || static_cast<size_t>(frame->Data.Size()) > kMaxUdpPayload) {
    Log(kLogError, "Send: a frame needs a WAN, a 4-byte address, a port and 1 to 65507 bytes");
    return Complete(std::move(message), kInvalidMessage);
  }
  const uint8_t* a = frame->SenderIPAddress.Memory();
  auto op = std::make_shared<Outgoing>();
  op->to = udp::endpoint(asio::ip::address_v4({a[0], a[1], a[2], a[3]}), frame->SenderPort);
  op->payload = StreamBytes(frame->Data);
  op->message = std::move(message);
  Transmit(op);
}

void ChannelEngine::Impl::SendRaw(std::unique_ptr<netmsg::TNXCustomMessage> message, Bytes payload) {
  if (kind != ChannelKind::kOutput || payload.empty() || payload.size() > kMaxUdpPayload) {
    Log(kLogError, "Send: raw bytes need an output device and 1 to 65507 bytes");
    return Complete(std::move(message), kInvalidMessage);
  }
  auto op = std::make_shared<Outgoing>();
  op->payload = std::move(payload);
  op->message = std::move(message);
  Transmit(op);
}

void ChannelEngine::Impl::Transmit(const OutgoingPtr& op) {
  if (op->done) return;
  if (link && !link->closed()) {
    if (!link->Enqueue(op)) {
      Log(kLogError, "Send: write queue full");
      Finish(op, kWriteFailed);
    }
    return;
  }
  if (udpSocket) {
    udp::endpoint to = op->to;
    if (kind == ChannelKind::kOutput) {
      if (!udpPeer) return RetryOrFail(op, kNotConnected);
      to = *udpPeer;
    }
    udpSocket->async_send_to(asio::buffer(op->payload), to,
                             [this, op](const boost::system::error_code& error, size_t size) {
                               WriteDone(op, error, size);
                             });
    return;
  }
  RetryOrFail(op, kNotConnected);
}

void ChannelEngine::Impl::WriteDone(const OutgoingPtr& op, const boost::system::error_code& error,
                                    size_t bytes) {
  if (op->done) return;
  if (error == asio::error::operation_aborted) return Finish(op, kDisconnecting);  // we closed it
  if (error) {
    Log(kLogError, "Send: " + error.message());
    return RetryOrFail(op, kWriteFailed);
  }
  Notify(WM_HN_MANAGER_TX, static_cast<intptr_t>(bytes));
  if (postTransmit) Log(kLogInfo, "Transmit " + std::to_string(bytes) + " bytes");
  Finish(op, 0);
}

void ChannelEngine::Impl::RetryOrFail(const OutgoingPtr& op, HRESULT cause) {
  if (op->done) return;
  netmsg::TNXCustomMessage& message = *op->message;
  if (!message.CanRetry()) return Finish(op, cause);
  const uint32_t wait = message.TimeoutValue();
  ++message.RetryCount;
  Notify(WM_HN_MANAGER_MSG_RETRIED, static_cast<intptr_t>(message.MsgNumber));
  op->retryTimer = std::make_unique<asio::steady_timer>(io, std::chrono::milliseconds(wait));
  waiting.push_back(op);
  op->retryTimer->async_wait([this, op](const boost::system::error_code& error) {
    if (error || op->done) return;
    waiting.remove(op);
    Transmit(op);
  });
}

void ChannelEngine::Impl::CloseTransport(HRESULT waitingResult) {
  if (udpSocket) {
    boost::system::error_code ignored;
    udpSocket->close(ignored);
    udpSocket.reset();
    ++udpGeneration;
  }
  udpPeer.reset();
  if (acceptor) {
    boost::system::error_code ignored;
    acceptor->close(ignored);
    acceptor.reset();
    ++acceptGeneration;
  }
  acceptRetry.reset();
  if (link) {
    link->Close();
    for (const OutgoingPtr& op : link->TakeQueued()) Finish(op, waitingResult);
    link.reset();
  }
  std::list<OutgoingPtr> retries;
  retries.swap(waiting);
  for (const OutgoingPtr& op : retries) Finish(op, waitingResult);
  if (modem) modem->Close(waitingResult);
  localPort = 0;
}

// ---- datagrams ----

void ChannelEngine::Impl::ReceiveDatagram() {
  udpSocket->async_receive_from(
      asio::buffer(datagram), datagramFrom,
      [this, generation = udpGeneration](const boost::system::error_code& error, size_t size) {
        if (generation != udpGeneration || !udpSocket) return;
        if (error) {
          if (error == asio::error::operation_aborted) return;
          // A UDP socket has no lasting failure worth stopping for (e.g. an ICMP error
          // of an earlier send); keep listening.
          Log(kLogError, "Receive: " + error.message());
        } else {
          OnDatagram(size);
        }
        if (generation == udpGeneration && udpSocket) ReceiveDatagram();
      });
}

void ChannelEngine::Impl::OnDatagram(size_t size) {
  if (size == 0) return;
  if (size > kMaxDatagram) {
    Log(kLogError, "Receive: datagram over " + std::to_string(kMaxDatagram) + " bytes dropped");
    return;
  }
  if (!datagramFrom.address().is_v4()) return;
  if (postReceive) Log(kLogInfo, "Receive " + std::to_string(size) + " bytes");
  // The count follows the messages: when the owner sees it, the datagram was handed over.
  struct CountAfter {
    Impl& self;
    size_t size;
    ~CountAfter() { self.Notify(WM_HN_MANAGER_RX, static_cast<intptr_t>(size)); }
  } countAfter{*this, size};
  if (kind == ChannelKind::kOutput) {
    if (!udpPeer || *udpPeer != datagramFrom) {
      udpPeer = datagramFrom;
      Notify(WM_HN_MANAGER_STATE, 0);
      ArriveConnectNotice(datagramFrom.address().to_string(), 0);
    }
    for (size_t i = 0; i < size; ++i) {
      auto raw = std::make_unique<netmsg::TNXPID0011_RawMessage>();
      raw->MsgNumber = NextArrivalNumber();
      raw->SetData({datagram[i]});
      Arrived(std::move(raw));
    }
    return;
  }
  auto frame = std::make_unique<netmsg::TNXPID0011_Message>();
  frame->MsgNumber = NextArrivalNumber();
  frame->SetData(Bytes(datagram.begin(), datagram.begin() + static_cast<std::ptrdiff_t>(size)));
  if (size >= 12) frame->SenderMAC.Assign(Bytes(datagram.begin() + 6, datagram.begin() + 12));
  const auto address = datagramFrom.address().to_v4().to_bytes();
  frame->SenderIPAddress.Assign(Bytes(address.begin(), address.end()));
  frame->SenderPort = datagramFrom.port();
  Arrived(std::move(frame));
}

// ---- TCP peers and serial ports ----

void ChannelEngine::Impl::Accept() {
  acceptor->async_accept([this, generation = acceptGeneration](const boost::system::error_code& error,
                                                               tcp::socket socket) {
    if (generation != acceptGeneration || !acceptor) return;
    if (error) {
      if (error == asio::error::operation_aborted) return;
      // Out of descriptors and the like: try again a little later rather than spin.
      Log(kLogError, "Accept: " + error.message());
      acceptRetry = std::make_unique<asio::steady_timer>(io, std::chrono::milliseconds(100));
      acceptRetry->async_wait([this, generation](const boost::system::error_code& e) {
        if (!e && generation == acceptGeneration && acceptor) Accept();
      });
      return;
    }
    boost::system::error_code ignored;
    socket.set_option(asio::socket_base::keep_alive(true), ignored);
    const auto remote = socket.remote_endpoint(ignored);
    const std::string peer = remote.address().to_string();
    if (link) DropLink(kTakenOver, kDisconnecting);
    auto newLink = std::make_shared<StreamLinkT<tcp::socket>>(*this, std::move(socket), false);
    AttachLink(newLink, peer);
    Accept();
  });
}

void ChannelEngine::Impl::AttachLink(std::shared_ptr<StreamLink> newLink, const std::string& peer) {
  link = newLink;
  cmsReader.Reset();
  linkPeer = peer;
  newLink->Start();
  Log(kLogInfo, "Accept: " + peer);
  Notify(WM_HN_MANAGER_STATE, 0);
  ArriveConnectNotice(peer, 0);
}

void ChannelEngine::Impl::ArriveConnectNotice(const std::string& address, HRESULT result) {
  auto notice = std::make_unique<netmsg::TNXChannel_AcceptIncomingSocketConnectionMessage>();
  notice->MsgNumber = NextArrivalNumber();
  notice->Address = address;
  notice->Port = localPort;
  notice->UDP = kind == ChannelKind::kOutput && udpSocket != nullptr;
  notice->ResultCode = result;
  Arrived(std::move(notice));
}

void ChannelEngine::Impl::LinkBytes(StreamLink* from, const uint8_t* data, size_t size) {
  if (from != link.get() || size == 0) return;
  if (postReceive) Log(kLogInfo, "Receive " + std::to_string(size) + " bytes");
  if (kind == ChannelKind::kCms) {
    cmsReader.Feed(
        data, size,
        [this](std::unique_ptr<netmsg::TNXCustomMessage> message) {
          message->MsgNumber = NextArrivalNumber();
          Arrived(std::move(message));
        },
        [this](const std::string& text) { Log(kLogError, text); });
    Notify(WM_HN_MANAGER_RX, static_cast<intptr_t>(size));
    return;
  }
  for (size_t i = 0; i < size; ++i) {
    auto raw = std::make_unique<netmsg::TNXPID0011_RawMessage>();
    raw->MsgNumber = NextArrivalNumber();
    raw->SetData({data[i]});
    Arrived(std::move(raw));
  }
  // After the messages: when the owner sees the count, every byte of it was handed over.
  Notify(WM_HN_MANAGER_RX, static_cast<intptr_t>(size));
}

void ChannelEngine::Impl::LinkFailed(StreamLink* from, const boost::system::error_code& error) {
  if (from != link.get()) return;
  const bool byPeer = error == asio::error::eof || error == asio::error::connection_reset;
  Log(kLogInfo, "Closed: " + error.message());
  DropLink(byPeer ? kClosedByPeer : kReadError, byPeer ? kNotConnected : kReadFailed);
}

void ChannelEngine::Impl::DropLink(int32_t reason, HRESULT code) {
  std::shared_ptr<StreamLink> old = std::move(link);
  link.reset();
  old->Close();
  auto closed = std::make_unique<netmsg::TNXChannel_SocketClosedMessage>();
  closed->MsgNumber = NextArrivalNumber();
  closed->Reason = reason;
  closed->ResultCode = code;
  Arrived(std::move(closed));
  if (!old->isSerial()) ArriveConnectNotice(linkPeer, code);
  Notify(WM_HN_MANAGER_STATE, 1);
  // Writes that had not begun wait for the next peer as their retries allow.
  for (const OutgoingPtr& op : old->TakeQueued()) RetryOrFail(op, kNotConnected);
}

// ---- locating service ----

void ChannelEngine::Impl::QueryLocatingService(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  auto* query = static_cast<netmsg::TNXQueryDNSMessage*>(message.get());
  auto fail = [&](HRESULT result, const std::string& why) {
    query->TaskSucceeded = false;
    query->ErrorCode = result;
    query->ErrorText = why;
    Log(kLogError, "Locating service: " + why);
    Complete(std::move(message), result);
  };
  if (query->Task != 1) return fail(kTaskNotFound, "task not available");
  const auto service = SplitHostPort(ChannelSettings::Instance().LocatingService());
  if (!service) return fail(kDnsRegisterFailed, "no locating service configured");
  bool printable = !query->IPAddress.empty() && query->IPAddress.size() <= 64;
  for (char c : query->IPAddress) printable = printable && static_cast<unsigned char>(c) > ' ';
  if (!printable || query->IPPort <= 0 || query->IPPort > 65535)
    return fail(kDnsRegisterFailed, "invalid address to register");
  const int32_t timeout = query->TaskTimeout > 0 ? query->TaskTimeout : kDefaultTaskTimeoutMs;
  // The setting holds a numeric address (no name look-up, which could hold up a delete).
  boost::system::error_code error;
  const auto address = asio::ip::make_address_v4(service->first, error);
  if (error) return fail(kDnsRegisterFailed, "invalid locating service address");
  auto exchange = std::make_shared<LocatingQuery>(*this, std::move(message));
  queries.insert(exchange);
  exchange->Start(tcp::endpoint(address, service->second), timeout);
}

// ---- the engine ----

ChannelEngine::ChannelEngine(ChannelSink& sink) : impl_(std::make_unique<Impl>(sink)) {
  Impl* impl = impl_.get();
  impl_->thread = std::thread([impl] {
    auto work = asio::make_work_guard(impl->io);
    for (;;) {
      try {
        impl->io.run();
        return;
      } catch (const std::exception& e) {
        impl->Log(kLogError, std::string("Channel: ") + e.what());
      } catch (...) {
        impl->Log(kLogError, "Channel: unknown failure");
      }
    }
  });
}

ChannelEngine::~ChannelEngine() { Stop(); }

void ChannelEngine::Handle(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  // The handler owns the message; when the engine stops first it is freed unhandled.
  auto shared = std::make_shared<std::unique_ptr<netmsg::TNXCustomMessage>>(std::move(message));
  Impl* impl = impl_.get();
  asio::post(impl->io, [impl, shared] { impl->Handle(std::move(*shared)); });
}

void ChannelEngine::Stop() {
  if (!impl_->thread.joinable()) return;
  impl_->io.stop();
  impl_->thread.join();
  // Sockets, ports and timers close when the engine is freed; no handler runs any more.
}

uint16_t ChannelEngine::LocalPort() const { return impl_->localPort; }

}  // namespace halvion_network
