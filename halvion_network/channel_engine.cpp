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
//    modem; every other stack (HalvionNetwork, Detect, Quillor, QMC8, Unified_RT ...) a
//    panel link. TNXPID0011_ConfigureProtocol and TNXPID0011_ConfigureOutputProtocol also
//    pick WAN and output device. Other configuration messages complete with 0 too.
//  - Debug messages: TNXDebugChannelMessage PostTransmit/PostReceive add one line per
//    transfer to the library's debug log (HN_DEBUG_LOG); the others are taken as they
//    are, the library keeping its one debug log.
//
// Listening addresses: a WAN listens on the IPAddress of its TNXPID0011_ConfigureProtocol
// (the receiver's own address); so does the central station's channel when it is sent one
// (there it only names the address: the stack stays CSMControl). The output device's
// TNXPID0011_ConfigureOutputProtocol names the automation software in SenderIPAddress; its
// listener binds to that address when it is one of this host's (the automation software runs
// here), else like a channel whose configuration names no address. Those (0.0.0.0, no
// address) bind to the bind address setting, which is all addresses unless HN_BIND_ADDRESS
// or hn_set_bind_address names one. An address that is not this host's fails the listen.
//
// WAN listener (TNXChannel_ListenSocketMessage with UDP on a WAN): one UDP socket bound to
// the WAN's address and Port (0: any free port), with a receive buffer of the receive
// buffer setting (HN_RECEIVE_BUFFER, 4 MiB unless set; a smaller one given by the system
// is logged). The answer carries the port actually bound in Port. One datagram in is one
// unsolicited TNXPID0011_Message: Data the whole datagram, SenderMAC its bytes 6 to 11 (empty when
// the datagram is shorter than 12 bytes), SenderIPAddress the 4 bytes of the sender's
// IPv4 address, SenderPort its port. Empty datagrams and datagrams over 2048 bytes are
// dropped, and so is a datagram that cannot be a reporting frame (netmsg/reporting_frame.h:
// start byte, outer header, stated length, CRC), before anything is built for it. A pushed
// TNXPID0011_Message goes out as one datagram holding Data, to SenderIPAddress and
// SenderPort.
//
// Output device (stack AutSoft): a serial port (TNXChannel_ConnectSerialMessage), a TCP
// listener or a UDP socket (TNXChannel_ListenSocketMessage, UDP false or true). When the
// automation software's address is configured, only that address is served: a connection
// or a datagram from any other is refused (counted in the log), and a connection from that
// address takes over from the present one (the automation software reconnecting after a
// link that died half-open). With none configured (0.0.0.0) every address is served, and
// the listen writes an error line saying so. Bytes
// travel raw both ways: a pushed TNXPID0011_RawMessage (or TNXChannel_RawCommandMessage)
// is written as it is and completes when written (to a TCP peer by the pushing thread
// itself when nothing pushed before it is still on its way: see WriteOrHandle); every byte read arrives as an
// unsolicited TNXPID0011_RawMessage of its own, so that two answer bytes read at once
// stay two answers. The TCP listener serves one peer at a time (a new connection that is
// served takes over from the previous one, which is closed). A peer that connects gives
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
// read gave), lParam the byte count of that transfer. A WAN's datagrams read by one call,
// and those sent by one, are one transfer: its count is the sum of the datagrams kept (read)
// or sent, announced once after the last of them.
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
// Locating service (TNXQueryDNSMessage, Task 1: register IPAddress and IPPort; Task 0: ask
// where site SiteID is): no such service is reachable from here. When the setting names one
// ("a.b.c.d:port"), the library connects over TCP, writes one line and reads one line of at
// most 256 bytes within TaskTimeout ms (10000 when not positive). Task 1 writes
// "REGISTER <IPAddress> <IPPort>\r\n"; "OK" (alone or followed by a space) is success
// (ResultCode 0, TaskSucceeded true). Task 0 writes "QUERY <SiteID>\r\n" (SiteID printable
// without blanks, 1 to 64 characters, else E_HN_INVALID_MESSAGE before anything is sent);
// "OK a.b.c.d port" fills IPAddress and IPPort, "NOSITE" gives E_HN_DNS_SITE_NOT_FOUND.
// Anything else (for task 0 also an address that is not dotted IPv4 or a port outside
// 1-65535), a failed connection, a time-out, or no service set gives
// E_HN_DNS_REGISTER_FAILED with TaskSucceeded false and ErrorText saying why. Other tasks
// give E_HN_TASK_NOTFOUND.
//
// IP-module discovery (TNXBroadcastMessage, on any channel): Command as one UDP datagram to
// Address:Port (the broadcast option only for a broadcast address, last byte 255), then the
// replies for TaskTimeout ms (10000 when not positive) or until 64 have come; a reply over
// 1472 bytes is dropped. ModuleList is the replies' first lines joined by "&".
// TNXIPConfigMessage and TNXLocaraRegisterMessage are not carried (their exchanges are the
// maker's): E_HN_INVALID_MESSAGE and an error line naming the class, never a password.
//
// Dial-up modem (a manager with no stack, or a panel's stack given a modem connect): the
// modem connect, configuration strings, dial, wait for a call, command mode and hang-up go
// to the dial-up modem (modem_channel.cpp); once a call is in data mode it is the panel
// link's transport.
//
// Login parameters over a telephone line: a panel's stack selected for a modem line
// (ChannelType 1, or the DetectModem and HalvionNetworkOverModem stacks) takes
// TNXPID0004_ConfigureConnectionParams (and its subclasses) before the call is up, as the
// other links take it before their login: the library keeps a copy (the last one given
// replaces the one before) and completes the message with 0 at once. When the call enters
// data mode (each call: a redial is a new call) the copy goes out as the call's first frame,
// answered by the panel like any request; that answer is the library's own and reaches no
// one (a refusal writes an error line). The copy goes with TNXChannel_DisconnectMessage and
// with the next stack selected.
// Once the call is up the message travels as any request. The copy's secrets never reach
// the log.
//
// Central station's channel (stack CSMControl): a serial port
// (TNXChannel_ConnectSerialMessage) or a TCP listener (TNXChannel_ListenSocketMessage, UDP
// false; UDP is refused) that serves one connection at a time, a new one taking over as on
// the output device, with the same connection notices. Once a
// TNXPID002A_LoginRequestReplyMessage with a ResultCode not negative has been written on
// the present connection, a session is logged in on it: a connection from another address
// is then refused (counted in the log) and the session's connection stays; one from the
// same address still takes over. The session ends with its connection, or when a failed
// login reply or a logout reply not negative is written on it. Protocol 002A messages travel both
// ways as length-prefixed message streams (cms_link.h); each message read arrives as an
// unsolicited message of its own, and a pushed one completes once written (none is retried).
//
// GSM modem (stack SMS): AT commands and SMS in text mode on a serial port; the connect
// message, configuration strings, requests, batches of those and SMS texts go to the
// modem channel, whose wire behaviour and result codes are described at the top of
// modem_channel.cpp. Under another stack they are not carried.
//
// Panel link (a panel's stack): outgoing TCP or UDP, a serial port or one incoming TCP peer;
// every message that is not the library's own goes out as a frame of the central station's
// kind and is answered by the far end's frame of its class and number; batches one message
// at a time. This wire is the library's own, not any real panel's: panels and IP modules
// speak their own protocols, which this stand-in does not carry. Its frames travel in
// clear, so it reaches loopback addresses only unless the panel-remote setting allows
// more. The details are at the top of panel_channel.cpp.
//
// Not carried (they complete with E_HN_CHNL_CONNECT_FAILED or E_HN_INVALID_MESSAGE): a
// panel's or a modem's messages without their stack, and batches on the other channels.
//
// Bounds: datagrams 2048 bytes, reads 512 bytes at a time, 1024 writes queued per
// channel, and the manager keeps at most 1024 unsolicited messages not yet taken, shared
// between the addresses they came from (held_arrivals.h).
//
// Log lines that a peer can cause at any rate are counted and written once a second: drops
// and refusals as "dropped N datagrams from A in the last second (why)" (at most 64
// addresses a second, the rest summed), and of the per-transfer lines that
// TNXDebugChannelMessage asks for, the first 10 a second in each direction, then one line
// with the count and bytes of the others.
#include "halvion_network/channel_engine.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>
#include <utility>  // before Boost.Asio, whose headers use std::exchange

#include <boost/asio.hpp>

#include "halvion_network/cms_link.h"
#include "halvion_network/debug_log.h"
#include "halvion_network/hn_manager.h"
#include "halvion_network/frame_fields.h"
#include "halvion_network/message_codec.h"
#include "halvion_network/modem_channel.h"
#include "halvion_network/panel_channel.h"
#include "halvion_network/settings.h"
#include "halvion_network/transport_support.h"
#include "netmsg/channel_messages.h"
#include "netmsg/debug_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid002a_messages.h"
#include "netmsg/reporting_frame.h"
#include "netmsg/reporting_messages.h"
#include "netmsg/service_messages.h"
#include "platform/thread_messages.h"

namespace halvion_network {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using netmsg::HRESULT;

namespace {

// The library's results (hn_manager.h) under shorter names.
constexpr HRESULT kMessageNotFound = E_HN_MESSAGE_NOT_FOUND;
constexpr HRESULT kTaskNotFound = E_HN_TASK_NOTFOUND;
constexpr HRESULT kMsgCancelled = E_HN_MSG_CANCELLED;
constexpr HRESULT kInvalidMessage = E_HN_INVALID_MESSAGE;
constexpr HRESULT kDnsRegisterFailed = E_HN_DNS_REGISTER_FAILED;
constexpr HRESULT kNotConnected = E_HN_CHNL_NOT_CONNECTED;
constexpr HRESULT kConnectFailed = E_HN_CHNL_CONNECT_FAILED;
constexpr HRESULT kDisconnecting = E_HN_CHNL_DISCONNECTING;
constexpr HRESULT kWriteFailed = E_HN_CHNL_WRITE_FAILED;
constexpr HRESULT kReadFailed = E_HN_CHNL_READ_FAILED;

constexpr size_t kMaxDatagram = 2048;
constexpr size_t kMaxUdpPayload = 65507;
constexpr size_t kReadChunk = 512;
constexpr size_t kDatagramBatch = 64;     // datagrams read by one call after a wait
constexpr int kDatagramBatchRounds = 16;  // calls before the channel waits again
constexpr size_t kMaxQueuedWrites = 1024;
constexpr int32_t kMinHeartBeatMs = 10;
constexpr int32_t kDefaultTaskTimeoutMs = 10000;
constexpr size_t kMaxServiceLine = 256;
constexpr size_t kMaxDiscoveryReply = 1472;  // a reply that fits one Ethernet frame
constexpr size_t kMaxDiscoveryReplies = 64;
constexpr auto kLogWindow = std::chrono::seconds(1);
constexpr size_t kMaxTalliedAddresses = 64;  // per log window
constexpr uint32_t kLimitedLinesPerWindow = 10;
std::atomic<bool> gFrameCheck{true};
// The number of a pushed message whose handling is made to fail once (0: none), for tests
// of what a failing handler leaves behind.
std::atomic<uint32_t> gFailingNumber{0};
// For tests of the sends that wait for room: datagrams a call sends at most (0: no bound),
// and every how many calls the socket's buffer is taken as full (0: never).
std::atomic<uint32_t> gSendsPerCall{0};
std::atomic<uint32_t> gFullEvery{0};
std::atomic<uint32_t> gSendCalls{0};
const char* const kArrivalDropped =
    "Arrive: dropped %N messages from %A in the last second (the owner holds its share of them)";

enum class ChannelKind { kNone, kWan, kOutput, kCms, kModem, kPanel };

enum ClosedReason : int32_t { kClosedByPeer = 0, kReadError = 1, kTakenOver = 2 };

// A pushed message on its way out.
struct Outgoing {
  std::unique_ptr<netmsg::TNXCustomMessage> message;
  Bytes payload;
  udp::endpoint to;  // datagrams only
  std::unique_ptr<asio::steady_timer> retryTimer;
  bool done = false;
  // The head of the bytes that the pushing thread wrote itself; a retry sends them again.
  Bytes written;
  // A pushed frame sent without its message (ChannelEngine::Impl::SendKeptFrame): its fields
  // as kept (KeepFrame), the message built from them only when a retry needs it.
  Bytes kept;
};
using OutgoingPtr = std::shared_ptr<Outgoing>;

template <typename T>
T* As(netmsg::TNXCustomMessage* message) {
  return dynamic_cast<T*>(message);
}

Bytes StreamBytes(const netmsg::TNXMemoryStream& stream) { return stream.Bytes(); }

// The message a pushed frame's fields make, marked when its pusher wants no answer.
std::unique_ptr<netmsg::TNXCustomMessage> BuildPushedFrame(const hn_frame& frame) {
  std::unique_ptr<netmsg::TNXCustomMessage> message = BuildFrameMessage(frame);
  if (message) message->CompletionUnwanted = (frame.options & HN_PUSH_UNANSWERED) != 0;
  return message;
}

// An address of 4 bytes; empty for anything else.
std::optional<asio::ip::address_v4> AddressOf(const netmsg::TNXMemoryStream& stream) {
  if (stream.Size() != 4) return {};
  const uint8_t* a = stream.Memory();
  return asio::ip::address_v4({a[0], a[1], a[2], a[3]});
}

// The key of an address in the held messages and the log's counts; 0 for none.
uint32_t SenderKey(const asio::ip::address& address) {
  return address.is_v4() ? address.to_v4().to_uint() : 0;
}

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
  // The socket's descriptor; -1 for a serial port.
  virtual int SocketHandle() = 0;

 protected:
  explicit StreamLink(bool serial) : serial_(serial) {}
  std::deque<OutgoingPtr> queue_;
  bool closed_ = false;
  bool writing_ = false;
  const bool serial_;
};

// Everything below runs on the channel's thread only, so it needs no lock.
struct ChannelEngine::Impl {
  explicit Impl(ChannelSink& s) : sink(s), heartbeat(io), logWindow(io) {}

  // A message whose pusher wants no answer (HN_PUSH_UNANSWERED) ends here, freed.
  void Completed(std::unique_ptr<netmsg::TNXCustomMessage> m) {
    if (!m->CompletionUnwanted) sink.Completed(std::move(m));
  }
  // Hands an unsolicited message from `sender` to the manager; what the bound of held
  // messages drops is counted for the log. False when it was not kept.
  bool Arrived(std::unique_ptr<netmsg::TNXCustomMessage> m, uint32_t sender);
  // The same for what the manager did with an arrival (Arrived, ArrivedFrame).
  bool Counted(const ArrivalResult& result, uint32_t sender);
  void Notify(uint32_t message, intptr_t lParam) { (void)sink.Notify(message, lParam); }

  void Log(uint32_t level, const std::string& text) {
    DebugLog::Instance().Write(sink.ManagerId(), level, text.data(), text.size());
  }

  // ---- lines a peer can cause at any rate: counted, written once a second ----
  // `format` holds "%N" (the count) and "%A" (the address); `address` is a SenderKey.
  void Tally(const std::string& format, uint32_t address);
  // A line of a kind that comes once per transfer or connection: the first ones of each
  // kind in a second are written, the rest counted (with `bytes`) for one line at its end.
  enum LineKind : size_t { kTransmitLine, kReceiveLine, kConnectionLine, kLineKinds };
  void LimitedLine(LineKind kind, uint32_t level, const std::string& text, size_t bytes = 0);
  void OpenLogWindow();
  void CloseLogWindow();

  // ---- completion ----
  void Complete(std::unique_ptr<netmsg::TNXCustomMessage> message, HRESULT result) {
    if (sentLoginParams != nullptr && message.get() == sentLoginParams && message->MsgNumber == sentLoginNumber) {
      sentLoginParams = nullptr;
      if (result < 0) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(result));
        Log(kLogError, std::string("Modem: the login parameters of the call were refused (") + code + ")");
      }
      return;
    }
    message->ResultCode = result;
    message->CompletedTime = platform::Now();
    message->SetCompleted();
    if (result < 0 && !message->CompletionUnwanted)
      Notify(WM_HN_MANAGER_MSG_FAILED, static_cast<intptr_t>(message->MsgNumber));
    Completed(std::move(message));
    CountFinished();
  }
  // Every pushed message completes once; the count never goes below 0, so a miscount can
  // only keep the pushing thread from writing, never let it overtake.
  void CountFinished() {
    uint64_t left = unfinished.load();
    while (left > 0 && !unfinished.compare_exchange_weak(left, left - 1)) {
    }
  }
  void Finish(const OutgoingPtr& op, HRESULT result) {
    if (op->done) return;
    op->done = true;
    if (op->retryTimer) op->retryTimer->cancel();
    // A frame sent without its message wants no answer: completing it would free it unseen.
    if (!op->message) return CountFinished();
    Complete(std::move(op->message), result);
  }

  // ---- the pushing thread's own write (see ChannelEngine::WriteOrHandle) ----
  // True when the message was written to the automation software's TCP peer and completed
  // here; false leaves it to the channel's thread. `written` counts what went out of a
  // message whose rest the channel's thread must write (the message is then handed over).
  // `data` and `size`: the message's raw bytes. `message` is the message, or empty while
  // only its stream is at hand: then `read` builds it once the write is due (the message
  // completes here); when it cannot be built, nothing is written. Whatever is not written
  // leaves `message` for the channel's thread (empty when it was not built). `unwanted`: its
  // pusher wants no completion (HN_PUSH_UNANSWERED), so a message written whole is never
  // built; only a rest left to the channel's thread needs it.
  template <class Read>
  bool WriteNow(const uint8_t* data, size_t size, std::unique_ptr<netmsg::TNXCustomMessage>& message,
                Read&& read, bool unwanted = false);
  // The output device's TCP peer that the pushing thread may write to, or none.
  void SetDirectPeer(int fd);

  // ---- dispatch ----
  void Handle(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void ConfigurePanel(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void Listen(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void ConnectSerial(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void Disconnect(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void CancelAll(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void CancelOne(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void SendFrame(std::unique_ptr<netmsg::TNXCustomMessage> message);
  // A pushed frame to a panel whose pusher wants no answer, sent by a WAN straight from its
  // kept fields (what SendFrame would send), its message built only if a retry needs it.
  // False, with nothing done, for any other frame or channel: it is then built and handled.
  bool SendKeptFrame(const Bytes& record);
  void SendRaw(std::unique_ptr<netmsg::TNXCustomMessage> message, Bytes payload);
  void QueryLocatingService(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void Broadcast(std::unique_ptr<netmsg::TNXCustomMessage> message);

  // ---- transport ----
  void Transmit(const OutgoingPtr& op);
  void RetryOrFail(const OutgoingPtr& op, HRESULT cause);
  // `via`: the link that wrote it (none for a datagram).
  void WriteDone(const OutgoingPtr& op, const boost::system::error_code& error, size_t bytes,
                 StreamLink* via = nullptr);
  // A write that went out whole (`bytes` of it in this transfer), once 0x8140 has counted it.
  void WrittenAndCounted(const OutgoingPtr& op, size_t bytes);
  void CloseTransport(HRESULT waitingResult);
  void ArmHeartBeat();
  void ReceiveDatagram();
  // `generation`: of the socket that was waited on.
  void ReadWaitingDatagrams(uint64_t generation);
  void OnDatagram(const uint8_t* data, size_t size);
  // Announces the bytes of the datagrams kept since the last announcement (0x8141), if any.
  void AnnounceRead();
  void Accept();
  void AttachLink(std::shared_ptr<StreamLink> newLink, const asio::ip::address& peer);
  void LinkBytes(StreamLink* from, const uint8_t* data, size_t size);
  void LinkFailed(StreamLink* from, const boost::system::error_code& error);
  void DropLink(int32_t reason, HRESULT code);
  void ArriveConnectNotice(const std::string& address, uint32_t sender, HRESULT result);
  // Opens the UDP socket or TCP acceptor; the port bound in `bound`.
  boost::system::error_code OpenListener(bool udp, const asio::ip::address_v4& address,
                                         uint16_t port, uint16_t& bound);
  void SetReceiveBuffer(udp::socket& socket);
  // Whether a peer at `address` is served; a refused one is counted for the log.
  bool Serves(const asio::ip::address& address, const char* what);
  void NoteCmsReply(const netmsg::TNXCustomMessage& message);

  ChannelSink& sink;
  asio::io_context io;  // first member but the sink: destroyed after everything below
  asio::steady_timer heartbeat;
  uint64_t heartbeatGeneration = 0;
  int32_t heartbeatMs = 0;
  ChannelKind kind = ChannelKind::kNone;
  bool modemLine = false;  // the panel's stack was selected for a telephone line
  // The login parameters kept for the next call (see the top comment), and the copy sent on
  // the call, whose completion is the library's own.
  std::unique_ptr<netmsg::TNXCustomMessage> callLoginParams;
  const netmsg::TNXCustomMessage* sentLoginParams = nullptr;
  uint32_t sentLoginNumber = 0;
  void KeepCallLoginParams(std::unique_ptr<netmsg::TNXCustomMessage> message);
  void SendCallLoginParams();
  CmsFrameReader cmsReader;  // the central station's channel: frames of the present link
  std::atomic<bool> postTransmit{false};
  bool postReceive = false;
  // Whether a transfer line of a kind switched on by `post` is made: not while the log
  // is off, where it would only be formatted and dropped.
  static bool TransferLine(bool post) { return post && DebugLog::Instance().IsOn(); }
  std::atomic<uint16_t> localPort{0};

  // From the configuration: the WAN's or the central station's own address
  // (TNXPID0011_ConfigureProtocol) and the automation software's address
  // (TNXPID0011_ConfigureOutputProtocol); none for 0.0.0.0.
  std::optional<asio::ip::address_v4> wanAddress;
  std::optional<asio::ip::address_v4> automationAddress;

  // The log window: counted lines (format, address) and transfer lines of this second.
  asio::steady_timer logWindow;
  bool logWindowOpen = false;
  std::map<std::pair<std::string, uint32_t>, uint64_t> tallies;
  std::map<std::string, uint64_t> tallyOthers;  // by format, past kMaxTalliedAddresses
  // The pushing thread counts its transfers into the window too: these four under the lock.
  std::mutex windowMutex;
  std::array<uint32_t, kLineKinds> limitedLines{};
  std::array<uint64_t, kLineKinds> moreLines{};
  std::array<uint64_t, kLineKinds> moreBytes{};

  // The output device's messages out, written by the pushing thread itself while nothing
  // pushed before them is still on its way (so they keep their order), and only to a TCP
  // peer: the descriptor is set and cleared on the channel's thread under the lock, which the
  // pushing thread holds for its write and the notices after it, and which the channel's
  // thread takes before handing on what the peer sent, so an answer never overtakes the
  // notices of the write it answers.
  std::mutex directMutex;
  int directFd = -1;
  // While every byte of an output device's read so far was taken where it was read, the
  // transmit notices of the writes the taker makes on this thread wait with the read's
  // receive notice, handed over together at its end (ChannelSink::OfferActivity): the
  // owner, which passes them on, need not be woken for them. This thread's own.
  bool holdingActivity = false;
  std::vector<hn_notice> heldActivity;
  void NotifyHeldActivity();
  std::atomic<bool> directOpen{false};  // directFd >= 0, for a look without the lock
  std::atomic<uint64_t> unfinished{0};  // pushed messages handed to this thread, not completed
  // A message is handed over built, as its stream (read here, on this thread, so that the
  // pushing thread only looks at it) or as a frame's fields (built here): then its class and
  // number are known from the look or the fields.
  struct Pushed {
    std::unique_ptr<netmsg::TNXCustomMessage> message;
    // The stream, or a frame's fields (KeepFrame).
    Bytes stream;
    const netmsg::TClassInfo* streamClass = nullptr;
    uint32_t number = 0;
    bool isFrame = false;
  };
  // Pushed messages not handled yet, in the order pushed; inboxDrainDue while a drain is
  // posted or held to be posted (guarded by inboxMutex, which other threads take).
  std::mutex inboxMutex;
  std::vector<Pushed> inbox;
  bool inboxDrainDue = false;
  // The rooms of streams read, kept for the next ones (guarded by inboxMutex): a stream of
  // the usual size is copied into one by the pushing thread, and none is allocated by one
  // thread and freed by the other. A pusher with a window of messages in flight hands over
  // that many before the channel's thread drains them, so as many rooms as the widest window
  // are kept (each no larger than what was pushed, so never more than its busiest moment took).
  static constexpr size_t kKeptStreams = 256;
  static constexpr size_t kKeptStreamCapacity = 4096;
  std::vector<Bytes> spareStreams;
  std::vector<Pushed> draining;  // this thread's, swapped with the inbox
  // The next entry of `draining` to handle: those from it on are still to be handled when a
  // handler threw (the drain posted again goes on with them before the inbox).
  size_t drainNext = 0;
  // Hands a pushed message over: `fill` puts it into the inbox's new entry, under the
  // inbox's lock.
  template <class Fill>
  static void HandOver(const std::shared_ptr<Impl>& impl, Fill&& fill);
  // The entry's stream in the room of one read before, if any (under the inbox's lock).
  void TakeSpareStream(Pushed& pushed);
  void PostInboxDrain();
  void DrainInbox();
  // The message of a stream handed over, read here; when it cannot be read (no memory left)
  // a bare message of its class and number, completed at once with E_HN_FAIL.
  std::unique_ptr<netmsg::TNXCustomMessage> ReadPushed(Pushed& pushed);

  // Datagram socket of a WAN or of an output device over UDP.
  std::unique_ptr<udp::socket> udpSocket;
  uint64_t udpGeneration = 0;
  std::array<uint8_t, kMaxDatagram + 1> datagram{};
  udp::endpoint datagramFrom;
  struct DatagramBatch {
    std::array<std::array<uint8_t, kMaxDatagram + 1>, kDatagramBatch> buffers{};
    std::array<iovec, kDatagramBatch> iov{};
    std::array<mmsghdr, kDatagramBatch> headers{};
    std::array<sockaddr_in, kDatagramBatch> from{};
  };
  std::unique_ptr<DatagramBatch> batch;  // made by the first burst
  // The bytes of the datagrams of a WAN's read kept so far, announced after the read's last
  // (AnnounceRead): one post for a read, not one for each datagram.
  size_t readUnannounced = 0;
  // Datagrams out. While the inbox is drained they are gathered and go out together at its
  // end, up to kDatagramBatch a call; outside a drain each goes at once. One that finds the
  // socket's buffer full waits for room in the reactor, and while any waits the ones after
  // it wait behind it, so every peer gets its replies in the order they were pushed.
  struct GatheredDatagram {
    OutgoingPtr op;
    udp::endpoint to;
  };
  std::vector<GatheredDatagram> gathered;
  bool gathering = false;
  size_t waitingSends = 0;  // sends of the present socket waiting in the reactor
  struct SendBatch {
    std::array<iovec, kDatagramBatch> iov{};
    std::array<mmsghdr, kDatagramBatch> headers{};
    std::array<sockaddr_storage, kDatagramBatch> to{};
  };
  std::unique_ptr<SendBatch> sendBatch;  // made by the first send
  // Kept frames sent and done, for the next ones: a reply a datagram would otherwise make
  // and free its record, its two buffers and their owner each time (at most a batch kept).
  std::vector<OutgoingPtr> spareKeptFrames;
  OutgoingPtr SpareKeptFrame();
  void KeepForNext(OutgoingPtr op);
  void SendGathered();
  void SendThroughReactor(const OutgoingPtr& op, const udp::endpoint& to);
  std::optional<udp::endpoint> udpPeer;  // output device over UDP: the last sender

  // Output device over TCP or a serial port.
  std::unique_ptr<tcp::acceptor> acceptor;
  uint64_t acceptGeneration = 0;
  std::unique_ptr<asio::steady_timer> acceptRetry;
  std::shared_ptr<StreamLink> link;
  std::string linkPeer;              // the TCP peer's address
  asio::ip::address_v4 linkAddress;  // the same; unspecified for a serial port
  bool cmsSession = false;           // a central station session is logged in on `link`

  std::list<OutgoingPtr> waiting;  // retries not yet due

  struct LocatingQuery;
  std::set<std::shared_ptr<LocatingQuery>> queries;
  struct Discovery;
  std::set<std::shared_ptr<Discovery>> discoveries;

  // The dial-up modem of a manager with no stack or of a panel's stack over a telephone
  // line; made by its first message. In data mode its call is the panel link.
  std::unique_ptr<DialupModem> dialup;
  DialupModem& Dialup() {
    if (!dialup) {
      DialupModem::Callbacks callbacks;
      callbacks.complete = [this](std::unique_ptr<netmsg::TNXCustomMessage> m, int32_t result) {
        Complete(std::move(m), result);
      };
      callbacks.arrive = [this](std::unique_ptr<netmsg::TNXCustomMessage> m) { Arrived(std::move(m), 0); };
      callbacks.notify = [this](uint32_t message, intptr_t lParam) { Notify(message, lParam); };
      callbacks.log = [this](uint32_t level, const std::string& text) { Log(level, text); };
      callbacks.dataMode = [this](bool on, bool carrierLost) {
        if (on) {
          if (kind != ChannelKind::kPanel) return;  // no panel link: the call carries nothing
          Panel().AttachModem([this](std::vector<uint8_t> bytes, std::function<void(bool, size_t)> done) {
            return dialup && dialup->WriteData(std::move(bytes), std::move(done));
          });
          SendCallLoginParams();
        } else if (panel) {
          panel->DetachModem(carrierLost ? kNotConnected : kDisconnecting);
        }
      };
      callbacks.data = [this](const uint8_t* data, size_t size) {
        if (panel) panel->ModemBytes(data, size);
      };
      dialup = std::make_unique<DialupModem>(io, std::move(callbacks));
    }
    return *dialup;
  }

  // The GSM modem of a manager whose stack is SMS; made by its first message.
  std::unique_ptr<ModemChannel> modem;
  ModemChannel& Modem() {
    if (!modem) {
      ModemChannel::Callbacks callbacks;
      callbacks.complete = [this](std::unique_ptr<netmsg::TNXCustomMessage> m, int32_t result) {
        Complete(std::move(m), result);
      };
      callbacks.arrive = [this](std::unique_ptr<netmsg::TNXCustomMessage> m) {
        Arrived(std::move(m), 0);
      };
      callbacks.notify = [this](uint32_t message, intptr_t lParam) { Notify(message, lParam); };
      callbacks.log = [this](uint32_t level, const std::string& text) { Log(level, text); };
      modem = std::make_unique<ModemChannel>(io, std::move(callbacks));
    }
    return *modem;
  }

  // The panel link of a manager whose stack is a panel's; made by its first message.
  std::unique_ptr<PanelChannel> panel;
  PanelChannel& Panel() {
    if (!panel) {
      PanelChannel::Callbacks callbacks;
      callbacks.complete = [this](std::unique_ptr<netmsg::TNXCustomMessage> m, int32_t result) {
        Complete(std::move(m), result);
      };
      callbacks.arrive = [this](std::unique_ptr<netmsg::TNXCustomMessage> m, uint32_t sender) {
        Arrived(std::move(m), sender);
      };
      callbacks.notify = [this](uint32_t message, intptr_t lParam) { Notify(message, lParam); };
      callbacks.log = [this](uint32_t level, const std::string& text) { Log(level, text); };
      callbacks.tally = [this](const std::string& format, uint32_t address) { Tally(format, address); };
      callbacks.transfer = [this](bool transmit, const std::string& text, size_t bytes) {
        if (TransferLine(transmit ? postTransmit.load() : postReceive))
          LimitedLine(transmit ? kTransmitLine : kReceiveLine, kLogInfo, text, bytes);
      };
      callbacks.transferLogged = [this](bool transmit) {
        return TransferLine(transmit ? postTransmit.load() : postReceive);
      };
      callbacks.listening = [this](uint16_t port) { localPort = port; };
      panel = std::make_unique<PanelChannel>(io, std::move(callbacks));
    }
    return *panel;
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

  int SocketHandle() override {
    if constexpr (std::is_same_v<Stream, tcp::socket>)
      return stream_.native_handle();
    else
      return -1;
  }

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
                        engine_.WriteDone(op, error, size, this);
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
    request = query->Task == 0 ? "QUERY " + query->SiteID + "\r\n"
                               : "REGISTER " + query->IPAddress + " " + std::to_string(query->IPPort) + "\r\n";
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
                              auto* query = static_cast<netmsg::TNXQueryDNSMessage*>(message.get());
                              if (query->Task == 0) return Located(line);
                              if (line == "OK" || line.rfind("OK ", 0) == 0) return Succeed();
                              Fail("locating service refused the registration");
                            });
                      });
  }

  // The answer to a query: "OK a.b.c.d port" or "NOSITE".
  void Located(const std::string& line) {
    if (line == "NOSITE") return Finish(E_HN_DNS_SITE_NOT_FOUND, false, "the locating service knows no such site");
    std::string address;
    std::string port;
    const bool shaped = line.rfind("OK ", 0) == 0 && [&] {
      const size_t space = line.find(' ', 3);
      if (space == std::string::npos) return false;
      address = line.substr(3, space - 3);
      port = line.substr(space + 1);
      return true;
    }();
    const std::optional<int64_t> number = shaped ? DecimalNumber(port) : std::nullopt;
    if (!shaped || !IsDottedIPv4(address) || !number || *number < 1 || *number > 65535)
      return Fail("the locating service's answer is no IPv4 address and port");
    auto* query = static_cast<netmsg::TNXQueryDNSMessage*>(message.get());
    query->IPAddress = address;
    query->IPPort = static_cast<int32_t>(*number);
    Succeed();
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

// ---- IP-module discovery ----

// One broadcast: the command as one datagram, then the replies until the task's time is up
// or the bound of replies is reached.
struct ChannelEngine::Impl::Discovery : std::enable_shared_from_this<Discovery> {
  Discovery(Impl& e, std::unique_ptr<netmsg::TNXCustomMessage> m)
      : engine(e), message(std::move(m)), socket(e.io), timer(e.io) {}

  bool Start(const udp::endpoint& to, int32_t timeoutMs, std::string& why) {
    auto* broadcast = static_cast<netmsg::TNXBroadcastMessage*>(message.get());
    boost::system::error_code error;
    socket.open(udp::v4(), error);
    // Only a broadcast address gets the broadcast option: a single module is asked alone.
    const auto bytes = to.address().to_v4().to_bytes();
    if (!error && bytes[3] == 255) socket.set_option(asio::socket_base::broadcast(true), error);
    if (!error) socket.send_to(asio::buffer(broadcast->Command), to, 0, error);
    if (error) {
      why = error.message();
      return false;
    }
    auto self = shared_from_this();
    timer.expires_after(std::chrono::milliseconds(timeoutMs));
    timer.async_wait([this, self](const boost::system::error_code& error) {
      if (!error) Finish(0);
    });
    Receive();
    return true;
  }

  void Receive() {
    auto self = shared_from_this();
    socket.async_receive_from(asio::buffer(buffer), from, [this, self](const boost::system::error_code& error,
                                                                      size_t size) {
      if (finished) return;
      if (error) {
        if (error == asio::error::operation_aborted) return;
        return Receive();  // an ICMP error of one address ends nothing
      }
      if (size > kMaxDiscoveryReply) {
        engine.Tally("Discovery: dropped %N replies from %A in the last second (over 1472 bytes)",
                     SenderKey(from.address()));
      } else {
        std::string line(reinterpret_cast<const char*>(buffer.data()), size);
        line = line.substr(0, line.find_first_of("\r\n"));
        if (!line.empty()) {
          if (!list.empty()) list += "&";
          list += line;
        }
        if (++replies >= kMaxDiscoveryReplies) return Finish(0);
      }
      Receive();
    });
  }

  void Finish(HRESULT result) {
    if (finished) return;
    finished = true;
    boost::system::error_code ignored;
    timer.cancel();
    socket.close(ignored);
    auto* broadcast = static_cast<netmsg::TNXBroadcastMessage*>(message.get());
    broadcast->ModuleList = list;
    broadcast->TaskSucceeded = result == 0;
    broadcast->ErrorCode = result;
    engine.Log(kLogInfo, "Discovery: " + std::to_string(replies) + " replies");
    auto self = shared_from_this();
    engine.discoveries.erase(self);
    engine.Complete(std::move(message), result);
  }

  Impl& engine;
  std::unique_ptr<netmsg::TNXCustomMessage> message;
  udp::socket socket;
  asio::steady_timer timer;
  std::array<uint8_t, kMaxDiscoveryReply + 1> buffer{};
  udp::endpoint from;
  std::string list;
  size_t replies = 0;
  bool finished = false;
};

void ChannelEngine::Impl::Broadcast(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  auto* broadcast = static_cast<netmsg::TNXBroadcastMessage*>(message.get());
  boost::system::error_code error;
  const asio::ip::address_v4 address = asio::ip::make_address_v4(broadcast->Address, error);
  if (error || !IsDottedIPv4(broadcast->Address) || broadcast->Port <= 0 || broadcast->Port > 65535 ||
      broadcast->Command.empty() || broadcast->Command.size() > kMaxDiscoveryReply) {
    Log(kLogError, "Discovery: needs a dotted IPv4 address, a port of 1 to 65535 and a command of 1 to 1472 bytes");
    broadcast->TaskSucceeded = false;
    return Complete(std::move(message), kInvalidMessage);
  }
  const int32_t timeout = broadcast->TaskTimeout > 0 ? broadcast->TaskTimeout : kDefaultTaskTimeoutMs;
  auto discovery = std::make_shared<Discovery>(*this, std::move(message));
  std::string why;
  if (!discovery->Start(udp::endpoint(address, static_cast<uint16_t>(broadcast->Port)), timeout, why)) {
    Log(kLogError, "Discovery: " + why);
    auto* failed = static_cast<netmsg::TNXBroadcastMessage*>(discovery->message.get());
    failed->TaskSucceeded = false;
    return Complete(std::move(discovery->message), kWriteFailed);
  }
  discoveries.insert(discovery);
}

// ---- dispatch ----

void ChannelEngine::Impl::Handle(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  using namespace netmsg;
  TNXCustomMessage* m = message.get();
  if (gFailingNumber.load(std::memory_order_relaxed) != 0) [[unlikely]] {
    uint32_t failing = m->MsgNumber;
    if (failing != 0 && gFailingNumber.compare_exchange_strong(failing, 0))
      throw std::runtime_error("handling of message " + std::to_string(failing) + " failed");
  }
  // A WAN's reply, nearly all that a busy WAN is handed: sent without the look-ups below
  // (each a walk of the class tree that compares type names across libraries). Only the
  // class itself: the protocol configurations derive from it.
  if (kind == ChannelKind::kWan && &m->ClassInfo() == &TNXPID0011_Message::StaticClassInfo())
    return SendFrame(std::move(message));
  // Most derived classes first.
  if (As<TNXQueryDNSMessage>(m)) return QueryLocatingService(std::move(message));
  if (As<TNXBroadcastMessage>(m)) return Broadcast(std::move(message));
  if (As<TNXIPConfigMessage>(m) || As<TNXLocaraRegisterMessage>(m)) {
    // Their exchanges are the maker's and are not known here; the passwords they carry
    // never reach the log.
    Log(kLogError, "Push: " + m->ClassName() + " is not carried (no exchange of it is known)");
    return Complete(std::move(message), kInvalidMessage);
  }
  if (As<TNXConfigPanelMessage>(m)) return ConfigurePanel(std::move(message));
  if (auto* stack = As<TNXConfigSelectStackMessage>(m)) {
    switch (stack->StackType) {
      case TNXConfigSelectStackTypes::csConfigSelectStack_HVNET: kind = ChannelKind::kWan; break;
      case TNXConfigSelectStackTypes::csConfigSelectStack_AutSoft: kind = ChannelKind::kOutput; break;
      case TNXConfigSelectStackTypes::csConfigSelectStack_CSMControl: kind = ChannelKind::kCms; break;
      case TNXConfigSelectStackTypes::csConfigSelectStack_SMS: kind = ChannelKind::kModem; break;
      default: kind = ChannelKind::kPanel; break;  // every panel's stack
    }
    modemLine = kind == ChannelKind::kPanel &&
                (stack->ChannelType == 1 ||
                 stack->StackType == TNXConfigSelectStackTypes::csConfigSelectStack_DetectModem ||
                 stack->StackType == TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetworkOverModem);
    callLoginParams.reset();
    // Only an output device's peer takes the pushing thread's writes.
    if (kind != ChannelKind::kOutput) SetDirectPeer(-1);
    return Complete(std::move(message), 0);
  }
  if (auto* debug = As<TNXDebugChannelMessage>(m)) {
    postTransmit = debug->PostTransmit;
    postReceive = debug->PostReceive;
    return Complete(std::move(message), 0);
  }
  if (As<TNXDebugMessage>(m)) return Complete(std::move(message), 0);
  if (auto* protocol = As<TNXPID0011_ConfigureProtocol>(m)) {
    // On the central station's channel it names the listening address alone.
    if (kind != ChannelKind::kCms) kind = ChannelKind::kWan;
    SetDirectPeer(-1);
    wanAddress = AddressOf(protocol->IPAddress);
    if (wanAddress && wanAddress->is_unspecified()) wanAddress.reset();
    return Complete(std::move(message), 0);
  }
  if (auto* protocol = As<TNXPID0011_ConfigureOutputProtocol>(m)) {
    kind = ChannelKind::kOutput;
    automationAddress = AddressOf(protocol->SenderIPAddress);
    if (automationAddress && automationAddress->is_unspecified()) automationAddress.reset();
    return Complete(std::move(message), 0);
  }
  if (As<TNXPID0011_ConfigureSMSProtocol>(m)) return Complete(std::move(message), 0);
  if (As<TNXConfigMessage>(m)) return Complete(std::move(message), 0);
  if (kind == ChannelKind::kModem && ModemChannel::Carries(*m)) return Modem().Handle(std::move(message));
  if ((kind == ChannelKind::kNone || kind == ChannelKind::kPanel) && DialupModem::Carries(*m))
    return Dialup().Handle(std::move(message));
  if (kind == ChannelKind::kPanel && modemLine && As<TNXPID0004_ConfigureConnectionParams>(m) &&
      !(panel && panel->OnModemCall()))
    return KeepCallLoginParams(std::move(message));
  if (kind == ChannelKind::kPanel && PanelChannel::Takes(*m)) return Panel().Handle(std::move(message));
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

  const auto port = static_cast<uint16_t>(listen->Port);
  const std::optional<asio::ip::address_v4> fallback = DefaultListenAddress();
  std::optional<asio::ip::address_v4> address = fallback;
  if ((kind == ChannelKind::kWan || kind == ChannelKind::kCms) && wanAddress) address = *wanAddress;
  // The automation software's own address, when it runs on this host.
  if (kind == ChannelKind::kOutput && automationAddress) address = *automationAddress;
  if (!address) {
    Log(kLogError, "Listen: the bind address setting is no IPv4 address");
    return Complete(std::move(message), kConnectFailed);
  }
  uint16_t bound = 0;
  boost::system::error_code error = OpenListener(listen->UDP, *address, port, bound);
  if (error == boost::system::errc::address_not_available && kind == ChannelKind::kOutput &&
      automationAddress && fallback) {
    address = *fallback;  // the automation software runs elsewhere
    error = OpenListener(listen->UDP, *address, port, bound);
  }
  if (error) {
    Log(kLogError, std::string("Listen: ") + (listen->UDP ? "UDP" : "TCP") + " " +
                       address->to_string() + " port " + std::to_string(port) + " - " +
                       error.message());
    return Complete(std::move(message), kConnectFailed);
  }
  localPort = bound;
  Log(kLogInfo, std::string("Listen: ") + (listen->UDP ? "UDP " : "TCP ") + address->to_string() +
                    " port " + std::to_string(bound));
  if (kind == ChannelKind::kOutput && !automationAddress)
    Log(kLogError,
        "Listen: no automation software address configured: the output device "
        "serves connections from any address");
  // A WAN is up once it listens; an output device once a peer connects.
  if (kind == ChannelKind::kWan) Notify(WM_HN_MANAGER_STATE, 0);
  listen->Port = bound;
  Complete(std::move(message), 0);
}

boost::system::error_code ChannelEngine::Impl::OpenListener(bool udp,
                                                            const asio::ip::address_v4& address,
                                                            uint16_t port, uint16_t& bound) {
  boost::system::error_code error;
  if (udp) {
    auto socket = std::make_unique<udp::socket>(io);
    socket->open(udp::v4(), error);
    if (!error) SetReceiveBuffer(*socket);
    if (!error) socket->bind(udp::endpoint(address, port), error);
    if (!error) bound = socket->local_endpoint(error).port();
    if (error) return error;
    udpSocket = std::move(socket);
    ++udpGeneration;
    ReceiveDatagram();
    return error;
  }
  auto newAcceptor = std::make_unique<tcp::acceptor>(io);
  newAcceptor->open(tcp::v4(), error);
  if (!error) newAcceptor->set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) newAcceptor->bind(tcp::endpoint(address, port), error);
  if (!error) newAcceptor->listen(asio::socket_base::max_listen_connections, error);
  if (!error) bound = newAcceptor->local_endpoint(error).port();
  if (error) return error;
  acceptor = std::move(newAcceptor);
  ++acceptGeneration;
  Accept();
  return error;
}

void ChannelEngine::Impl::SetReceiveBuffer(udp::socket& socket) {
  // A peer sending faster than the channel reads for a moment (a burst, a flood) would
  // otherwise overflow the kernel's default buffer and crowd out everyone else's datagrams.
  const int wanted = ChannelSettings::Instance().ReceiveBuffer();
  if (wanted <= 0) return;
  const int fd = socket.native_handle();
  // Beyond the system's limit (net.core.rmem_max) only with the right to override it.
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) != 0)
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
  int given = 0;
  socklen_t length = sizeof given;
  ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &given, &length);
  // The system reports twice what it counts against the buffer.
  if (given / 2 < wanted) {
    Log(kLogError, "Listen: receive buffer of " + std::to_string(wanted) + " bytes asked, " +
                       std::to_string(given / 2) + " given (net.core.rmem_max limits it)");
  }
}

bool ChannelEngine::Impl::Serves(const asio::ip::address& address, const char* what) {
  if (kind == ChannelKind::kOutput && automationAddress &&
      (!address.is_v4() || address.to_v4() != *automationAddress)) {
    Tally(std::string(what) +
              " from %A in the last second (not the automation software's address " +
              automationAddress->to_string() + ")",
          SenderKey(address));
    return false;
  }
  if (kind == ChannelKind::kCms && cmsSession && link &&
      (!address.is_v4() || address.to_v4() != linkAddress)) {
    Tally(std::string(what) +
              " from %A in the last second (a central station session is logged in from " +
              linkPeer + ")",
          SenderKey(address));
    return false;
  }
  return true;
}

void ChannelEngine::Impl::NoteCmsReply(const netmsg::TNXCustomMessage& message) {
  if (auto* login = dynamic_cast<const netmsg::TNXPID002A_LoginRequestReplyMessage*>(&message)) {
    cmsSession = login->ResultCode >= 0;
  } else if (dynamic_cast<const netmsg::TNXPID002A_LogoutRequestReplyMessage*>(&message) !=
                 nullptr &&
             message.ResultCode >= 0) {
    cmsSession = false;
  }
}

bool ChannelEngine::Impl::Arrived(std::unique_ptr<netmsg::TNXCustomMessage> m, uint32_t sender) {
  return Counted(sink.Arrived(std::move(m), sender), sender);
}

bool ChannelEngine::Impl::Counted(const ArrivalResult& result, uint32_t sender) {
  if (result.dropped) Tally(kArrivalDropped, sender);
  if (result.droppedOther) Tally(kArrivalDropped, result.droppedSender);
  return !result.dropped;
}

// ---- the log window ----

void ChannelEngine::Impl::Tally(const std::string& format, uint32_t address) {
  OpenLogWindow();
  const auto key = std::make_pair(format, address);
  auto it = tallies.find(key);
  if (it != tallies.end()) {
    ++it->second;
  } else if (tallies.size() < kMaxTalliedAddresses) {
    tallies.emplace(key, 1);
  } else {
    ++tallyOthers[format];
  }
}

void ChannelEngine::Impl::LimitedLine(LineKind lineKind, uint32_t level, const std::string& text,
                                      size_t bytes) {
  OpenLogWindow();
  {
    std::lock_guard lock(windowMutex);
    if (limitedLines[lineKind] >= kLimitedLinesPerWindow) {
      ++moreLines[lineKind];
      moreBytes[lineKind] += bytes;
      return;
    }
    ++limitedLines[lineKind];
  }
  Log(level, text);
}

void ChannelEngine::Impl::OpenLogWindow() {
  {
    std::lock_guard lock(windowMutex);
    if (logWindowOpen) return;
    logWindowOpen = true;
  }
  logWindow.expires_after(kLogWindow);
  logWindow.async_wait([this](const boost::system::error_code& error) {
    if (!error) CloseLogWindow();
  });
}

void ChannelEngine::Impl::CloseLogWindow() {
  std::array<uint64_t, kLineKinds> moreLines{};
  std::array<uint64_t, kLineKinds> moreBytes{};
  {
    std::lock_guard lock(windowMutex);
    if (!logWindowOpen) return;
    logWindowOpen = false;
    moreLines.swap(this->moreLines);
    moreBytes.swap(this->moreBytes);
    limitedLines = {};
  }
  auto fill = [](std::string text, uint64_t count, const std::string& address) {
    const size_t n = text.find("%N");
    if (n != std::string::npos) text.replace(n, 2, std::to_string(count));
    const size_t a = text.find("%A");
    if (a != std::string::npos) text.replace(a, 2, address);
    return text;
  };
  for (const auto& [key, count] : tallies)
    Log(kLogError, fill(key.first, count, asio::ip::address_v4(key.second).to_string()));
  for (const auto& [format, count] : tallyOthers)
    Log(kLogError, fill(format, count, "other addresses"));
  if (moreLines[kTransmitLine] > 0)
    Log(kLogInfo, "Transmit: " + std::to_string(moreLines[kTransmitLine]) + " more transfers, " +
                      std::to_string(moreBytes[kTransmitLine]) + " bytes, in the last second");
  if (moreLines[kReceiveLine] > 0)
    Log(kLogInfo, "Receive: " + std::to_string(moreLines[kReceiveLine]) + " more transfers, " +
                      std::to_string(moreBytes[kReceiveLine]) + " bytes, in the last second");
  if (moreLines[kConnectionLine] > 0)
    Log(kLogInfo, "Accept: " + std::to_string(moreLines[kConnectionLine]) +
                      " more connections and closings in the last second");
  tallies.clear();
  tallyOthers.clear();
}

void ChannelEngine::Impl::ConnectSerial(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  auto* connect = static_cast<netmsg::TNXChannel_ConnectSerialMessage*>(message.get());
  if (kind != ChannelKind::kOutput && kind != ChannelKind::kCms) {
    Log(kLogError, "Connect: no output device or central-station stack selected");
    return Complete(std::move(message), kConnectFailed);
  }
  CloseTransport(kDisconnecting);
  std::string path;
  asio::serial_port port(io);
  const boost::system::error_code error =
      OpenSerialLine(port, connect->SerialPort, connect->BaudRate, path);
  if (error) {
    Log(kLogError, "Connect: serial port " + std::to_string(connect->SerialPort) + " (" + path +
                       ") - " + error.message());
    return Complete(std::move(message), kConnectFailed);
  }
  Log(kLogInfo, "Connect: serial port " + std::to_string(connect->SerialPort) + " (" + path + ")");
  auto newLink = std::make_shared<StreamLinkT<asio::serial_port>>(*this, std::move(port), true);
  link = newLink;
  linkPeer.clear();
  linkAddress = asio::ip::address_v4();
  cmsReader.Reset();
  newLink->Start();
  Notify(WM_HN_MANAGER_STATE, 0);
  Complete(std::move(message), 0);
}

void ChannelEngine::Impl::KeepCallLoginParams(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  callLoginParams = message->Clone();
  if (!callLoginParams) {
    Log(kLogError, "Modem: " + message->ClassName() + " could not be kept for the call");
    return Complete(std::move(message), kInvalidMessage);
  }
  Log(kLogInfo, "Modem: " + message->ClassName() + " kept for the call");
  Complete(std::move(message), 0);
}

void ChannelEngine::Impl::SendCallLoginParams() {
  if (!callLoginParams || !panel) return;
  std::unique_ptr<netmsg::TNXCustomMessage> params = callLoginParams->Clone();
  if (!params) return;
  params->MsgNumber = NextArrivalNumber();
  params->Priority = 0;  // before whatever the owner pushes once the call is up
  sentLoginParams = params.get();
  sentLoginNumber = params->MsgNumber;
  Log(kLogInfo, "Modem: " + params->ClassName() + " sent on the call");
  panel->Handle(std::move(params));
}

void ChannelEngine::Impl::Disconnect(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  callLoginParams.reset();
  bool wasOpen = udpSocket || acceptor || link || (modem && modem->IsOpen()) || (dialup && dialup->IsOpen());
  CloseTransport(kDisconnecting);
  if (panel && panel->Close(kDisconnecting)) wasOpen = true;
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
  auto broadcasts = discoveries;
  for (const auto& discovery : broadcasts) discovery->Finish(kMsgCancelled);
  if (modem) modem->CancelAll(kMsgCancelled);
  if (dialup) dialup->CancelAll(kMsgCancelled);
  if (panel) panel->CancelAll(kMsgCancelled);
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
  for (const auto& discovery : discoveries) {
    if (discovery->message->GUID() == target) {
      auto keep = discovery;
      keep->Finish(kMsgCancelled);
      return Complete(std::move(message), 0);
    }
  }
  if (modem && modem->CancelOne(target, kMsgCancelled)) return Complete(std::move(message), 0);
  if (dialup && dialup->CancelOne(target, kMsgCancelled)) return Complete(std::move(message), 0);
  if (panel && panel->CancelOne(target, kMsgCancelled)) return Complete(std::move(message), 0);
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

bool ChannelEngine::Impl::SendKeptFrame(const Bytes& record) {
  // Not while a handler is to fail on purpose (it fails in Handle), nor over a stream link
  // (whose queue is searched by the messages' GUIDs).
  if (kind != ChannelKind::kWan || link || gFailingNumber.load(std::memory_order_relaxed) != 0)
    return false;
  const hn_frame frame = KeptFrame(record.data(), record.data() + sizeof(hn_frame));
  // What SendFrame refuses goes there to be refused as before.
  if (frame.kind != HN_FRAME_PANEL || (frame.options & HN_PUSH_UNANSWERED) == 0 ||
      frame.sender_ip_address_size != 4 || frame.sender_port == 0 || frame.data_size == 0 ||
      frame.data_size > kMaxUdpPayload)
    return false;
  OutgoingPtr op = SpareKeptFrame();
  const uint8_t* a = frame.sender_ip_address;
  op->to = udp::endpoint(asio::ip::address_v4({a[0], a[1], a[2], a[3]}), frame.sender_port);
  op->payload.assign(frame.data, frame.data + frame.data_size);
  op->kept.assign(record.begin(), record.end());
  Transmit(op);
  return true;
}

OutgoingPtr ChannelEngine::Impl::SpareKeptFrame() {
  if (spareKeptFrames.empty()) return std::make_shared<Outgoing>();
  OutgoingPtr op = std::move(spareKeptFrames.back());
  spareKeptFrames.pop_back();
  op->done = false;
  return op;
}

void ChannelEngine::Impl::KeepForNext(OutgoingPtr op) {
  // Only a kept frame that went out without a retry (no message, no timer) and that nothing
  // else holds any more.
  if (op.use_count() != 1 || !op->done || op->message || op->retryTimer || op->kept.empty() ||
      !op->written.empty() || spareKeptFrames.size() >= kDatagramBatch)
    return;
  spareKeptFrames.push_back(std::move(op));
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
    gathered.push_back({op, to});
    if (!gathering || gathered.size() >= kDatagramBatch) SendGathered();
    return;
  }
  RetryOrFail(op, kNotConnected);
}

void ChannelEngine::Impl::SendGathered() {
  while (!gathered.empty()) {
    if (!udpSocket || waitingSends > 0) {
      // No socket (none is closed with datagrams gathered: see CloseTransport), or sends
      // wait for room: the rest goes behind them, in order.
      std::vector<GatheredDatagram> rest;
      rest.swap(gathered);
      for (GatheredDatagram& g : rest) {
        if (udpSocket)
          SendThroughReactor(g.op, g.to);
        else
          RetryOrFail(g.op, kNotConnected);
      }
      continue;
    }
    if (!sendBatch) sendBatch = std::make_unique<SendBatch>();
    SendBatch& b = *sendBatch;
    size_t count = std::min(gathered.size(), kDatagramBatch);
    if (const uint32_t bound = gSendsPerCall.load(std::memory_order_relaxed); bound > 0)
      count = std::min<size_t>(count, bound);
    for (size_t i = 0; i < count; ++i) {
      GatheredDatagram& g = gathered[i];
      b.iov[i] = {g.op->payload.data(), g.op->payload.size()};
      b.headers[i] = {};
      b.headers[i].msg_hdr.msg_iov = &b.iov[i];
      b.headers[i].msg_hdr.msg_iovlen = 1;
      std::memcpy(&b.to[i], g.to.data(), g.to.size());
      b.headers[i].msg_hdr.msg_name = &b.to[i];
      b.headers[i].msg_hdr.msg_namelen = static_cast<socklen_t>(g.to.size());
    }
    int sent = 0;
    const uint32_t fullEvery = gFullEvery.load(std::memory_order_relaxed);
    if (fullEvery > 0 && gSendCalls.fetch_add(1, std::memory_order_relaxed) % fullEvery == fullEvery - 1) {
      sent = -1;
      errno = EAGAIN;
    } else {
      sent = ::sendmmsg(udpSocket->native_handle(), b.headers.data(), static_cast<unsigned>(count),
                        MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    if (sent < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        // The buffer is full: this one waits for room, and the rest behind it (above).
        GatheredDatagram first = std::move(gathered.front());
        gathered.erase(gathered.begin());
        SendThroughReactor(first.op, first.to);
        continue;
      }
      // The first one failed (the calls after a sent one report a failure of their own
      // first datagram): it alone is reported, as its own send would have.
      GatheredDatagram failed = std::move(gathered.front());
      gathered.erase(gathered.begin());
      WriteDone(failed.op, boost::system::error_code(error, boost::system::system_category()), 0);
      continue;
    }
    // What went out is taken off first: a completion may push more behind it.
    std::vector<std::pair<OutgoingPtr, size_t>> done;
    done.reserve(static_cast<size_t>(sent));
    size_t total = 0;
    for (size_t i = 0; i < static_cast<size_t>(sent); ++i) {
      const OutgoingPtr& op = done.emplace_back(std::move(gathered[i].op), b.headers[i].msg_len).first;
      if (!op->done) total += b.headers[i].msg_len + op->written.size();
    }
    gathered.erase(gathered.begin(), gathered.begin() + sent);
    // One transfer: counted once, before any of its messages completes.
    if (total > 0) Notify(WM_HN_MANAGER_TX, static_cast<intptr_t>(total));
    for (auto& [op, size] : done) {
      if (!op->done) WrittenAndCounted(op, size + op->written.size());
      KeepForNext(std::move(op));
    }
  }
}

void ChannelEngine::Impl::SendThroughReactor(const OutgoingPtr& op, const udp::endpoint& to) {
  ++waitingSends;
  udpSocket->async_send_to(asio::buffer(op->payload), to,
                           [this, op, generation = udpGeneration](const boost::system::error_code& error,
                                                                  size_t size) {
                             if (generation == udpGeneration && waitingSends > 0) --waitingSends;
                             WriteDone(op, error, size);
                           });
}

void ChannelEngine::Impl::WriteDone(const OutgoingPtr& op, const boost::system::error_code& error,
                                    size_t bytes, StreamLink* via) {
  if (op->done) return;
  if (error == asio::error::operation_aborted) return Finish(op, kDisconnecting);  // we closed it
  if (error) {
    Log(kLogError, "Send: " + error.message());
    return RetryOrFail(op, kWriteFailed);
  }
  if (kind == ChannelKind::kCms && via != nullptr && via == link.get()) NoteCmsReply(*op->message);
  bytes += op->written.size();
  Notify(WM_HN_MANAGER_TX, static_cast<intptr_t>(bytes));
  WrittenAndCounted(op, bytes);
}

void ChannelEngine::Impl::WrittenAndCounted(const OutgoingPtr& op, size_t bytes) {
  if (TransferLine(postTransmit))
    LimitedLine(kTransmitLine, kLogInfo, "Transmit " + std::to_string(bytes) + " bytes", bytes);
  Finish(op, 0);
}

void ChannelEngine::Impl::RetryOrFail(const OutgoingPtr& op, HRESULT cause) {
  if (op->done) return;
  if (!op->message) {
    // A frame sent without its message: built now to be retried (or failed) as one.
    op->message = BuildPushedFrame(KeptFrame(op->kept.data(), op->kept.data() + sizeof(hn_frame)));
    if (!op->message) return Finish(op, cause);
    op->kept = Bytes();
  }
  netmsg::TNXCustomMessage& message = *op->message;
  if (!message.CanRetry()) return Finish(op, cause);
  if (!op->written.empty()) {
    // A retry writes the whole message again, to whichever peer it finds.
    op->payload.insert(op->payload.begin(), op->written.begin(), op->written.end());
    op->written.clear();
  }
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
  // What was pushed before the close goes out first, as it would have one by one.
  SendGathered();
  waitingSends = 0;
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
  SetDirectPeer(-1);
  if (link) {
    link->Close();
    for (const OutgoingPtr& op : link->TakeQueued()) Finish(op, waitingResult);
    link.reset();
  }
  cmsSession = false;
  std::list<OutgoingPtr> retries;
  retries.swap(waiting);
  for (const OutgoingPtr& op : retries) Finish(op, waitingResult);
  if (modem) modem->Close(waitingResult);
  if (dialup) dialup->Close(waitingResult);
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
          Tally("Receive: %N failed reads in the last second (" + error.message() + ")", 0);
        } else {
          OnDatagram(datagram.data(), size);
          // Announced alone: a datagram that came by itself is counted before the next read.
          AnnounceRead();
          ReadWaitingDatagrams(generation);
        }
        if (generation == udpGeneration && udpSocket) ReceiveDatagram();
      });
}

void ChannelEngine::Impl::ReadWaitingDatagrams(uint64_t generation) {
  // What else waits is read at once, a batch per call: under a burst this keeps up where a
  // wait through the reactor and a call for each datagram would not.
  if (!batch) batch = std::make_unique<DatagramBatch>();
  DatagramBatch& b = *batch;
  for (int round = 0; round < kDatagramBatchRounds; ++round) {
    for (size_t i = 0; i < kDatagramBatch; ++i) {
      b.iov[i] = {b.buffers[i].data(), b.buffers[i].size()};
      b.headers[i] = {};
      b.headers[i].msg_hdr.msg_iov = &b.iov[i];
      b.headers[i].msg_hdr.msg_iovlen = 1;
      b.headers[i].msg_hdr.msg_name = &b.from[i];
      b.headers[i].msg_hdr.msg_namelen = sizeof b.from[i];
    }
    const int count = ::recvmmsg(udpSocket->native_handle(), b.headers.data(),
                                 static_cast<unsigned>(kDatagramBatch), MSG_DONTWAIT, nullptr);
    if (count <= 0) return;  // nothing waits, or a failure that the next wait reports
    for (int i = 0; i < count; ++i) {
      if (generation != udpGeneration || !udpSocket) return AnnounceRead();
      const sockaddr_in& from = b.from[static_cast<size_t>(i)];
      if (b.headers[static_cast<size_t>(i)].msg_hdr.msg_namelen != sizeof from ||
          from.sin_family != AF_INET)
        continue;
      datagramFrom =
          udp::endpoint(asio::ip::address_v4(ntohl(from.sin_addr.s_addr)), ntohs(from.sin_port));
      // A datagram cut to the buffer was longer than the bound: its size says so.
      const size_t size = (b.headers[static_cast<size_t>(i)].msg_hdr.msg_flags & MSG_TRUNC) != 0
                              ? kMaxDatagram + 1
                              : b.headers[static_cast<size_t>(i)].msg_len;
      OnDatagram(b.buffers[static_cast<size_t>(i)].data(), size);
    }
    // After the messages of the call: when the owner sees the count, they were handed over.
    // (Should a datagram's handling throw, what was kept before it goes with the next read.)
    AnnounceRead();
    if (count < static_cast<int>(kDatagramBatch)) return;
  }
}

void ChannelEngine::Impl::AnnounceRead() {
  if (readUnannounced == 0) return;
  const size_t bytes = readUnannounced;
  readUnannounced = 0;
  Notify(WM_HN_MANAGER_RX, static_cast<intptr_t>(bytes));
}

void ChannelEngine::Impl::OnDatagram(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint32_t sender = SenderKey(datagramFrom.address());
  if (size > kMaxDatagram) {
    Tally("Receive: dropped %N datagrams from %A in the last second (over " +
              std::to_string(kMaxDatagram) + " bytes)",
          sender);
    return;
  }
  if (!datagramFrom.address().is_v4()) return;
  if (!Serves(datagramFrom.address(), "Receive: dropped %N datagrams")) return;
  if (kind == ChannelKind::kOutput) {
    if (TransferLine(postReceive))
      LimitedLine(kReceiveLine, kLogInfo, "Receive " + std::to_string(size) + " bytes", size);
    // The count follows the messages: when the owner sees it, the datagram was handed over.
    struct CountAfter {
      Impl& self;
      size_t size;
      ~CountAfter() { self.Notify(WM_HN_MANAGER_RX, static_cast<intptr_t>(size)); }
    } countAfter{*this, size};
    if (!udpPeer || *udpPeer != datagramFrom) {
      udpPeer = datagramFrom;
      Notify(WM_HN_MANAGER_STATE, 0);
      ArriveConnectNotice(datagramFrom.address().to_string(), sender, 0);
    }
    for (size_t i = 0; i < size; ++i) {
      auto raw = std::make_unique<netmsg::TNXPID0011_RawMessage>();
      raw->MsgNumber = NextArrivalNumber();
      raw->SetData({data[i]});
      Arrived(std::move(raw), sender);
    }
    return;
  }
  // A WAN. What cannot be a reporting frame costs the owner nothing: dropped here, counted
  // once a second per sender.
  const bool checked = gFrameCheck;
  if (checked) {
    const netmsg::TReportingFrameCheck check = netmsg::CheckReportingFrame({data, size});
    if (check != netmsg::TReportingFrameCheck::kFrame) {
      Tally(std::string("Receive: dropped %N datagrams from %A in the last second (") +
                netmsg::ReportingFrameCheckText(check) + ")",
            sender);
      return;
    }
  }
  // Under a flood most datagrams find the manager holding its share of the sender's
  // messages: they are dropped before anything is built for them, and not counted as read.
  if (!sink.WouldKeep(sender)) {
    Tally(kArrivalDropped, sender);
    return;
  }
  if (TransferLine(postReceive))
    LimitedLine(kReceiveLine, kLogInfo, "Receive " + std::to_string(size) + " bytes", size);
  const auto address = datagramFrom.address().to_v4().to_bytes();
  bool kept = false;
  if (sink.TakesFramesAsFields()) {
    // The owner takes frames as their fields: those of the message below (a message made
    // now, the datagram's bytes in it) are given straight from the datagram, and the
    // message is never made.
    hn_frame frame = NewFrame(HN_FRAME_PANEL);
    frame.msg_number = NextArrivalNumber();
    frame.data = data;
    frame.data_size = static_cast<uint32_t>(size);
    if (size >= 12) {
      frame.sender_mac = data + 6;
      frame.sender_mac_size = 6;
    }
    frame.sender_ip_address = address.data();
    frame.sender_ip_address_size = static_cast<uint32_t>(address.size());
    frame.sender_port = datagramFrom.port();
    if (checked) {
      // The frame was checked here: its owner need not check it again, and its digest is
      // worked out on this thread rather than on the owner's (whose thread is the one
      // every frame waits for).
      frame.checks = HN_FRAME_CHECKED;
      const size_t length = netmsg::kReportingOuterHeaderSize + (data[4] | (data[5] << 8));
      frame.frame_digest = netmsg::ReportingFrameDigest({data, length});
    }
    kept = Counted(sink.ArrivedFrame(frame, sender), sender);
  } else {
    auto frame = std::make_unique<netmsg::TNXPID0011_Message>();
    frame->MsgNumber = NextArrivalNumber();
    frame->SetData(Bytes(data, data + size));
    if (size >= 12) frame->SenderMAC.Assign(Bytes(data + 6, data + 12));
    frame->SenderIPAddress.Assign(Bytes(address.begin(), address.end()));
    frame->SenderPort = datagramFrom.port();
    kept = Arrived(std::move(frame), sender);
  }
  // Counted with the others of its read, announced after them (AnnounceRead).
  if (kept) readUnannounced += size;
}

// ---- TCP peers and serial ports ----

void ChannelEngine::Impl::Accept() {
  AcceptNext(
      *acceptor, acceptRetry,
      [this, generation = acceptGeneration] { return generation == acceptGeneration && acceptor; },
      [this](const std::string& why) { Log(kLogError, "Accept: " + why); },
      [this](tcp::socket socket) {
        boost::system::error_code ignored;
        const auto remote = socket.remote_endpoint(ignored);
        if (!Serves(remote.address(), "Accept: refused %N connections")) {
          socket.close(ignored);
          return Accept();
        }
        socket.set_option(asio::socket_base::keep_alive(true), ignored);
        if (link) DropLink(kTakenOver, kDisconnecting);
        auto newLink = std::make_shared<StreamLinkT<tcp::socket>>(*this, std::move(socket), false);
        AttachLink(newLink, remote.address());
        Accept();
      });
}

void ChannelEngine::Impl::AttachLink(std::shared_ptr<StreamLink> newLink,
                                     const asio::ip::address& peer) {
  link = newLink;
  cmsReader.Reset();
  cmsSession = false;
  linkPeer = peer.to_string();
  linkAddress = peer.is_v4() ? peer.to_v4() : asio::ip::address_v4();
  SetDirectPeer(kind == ChannelKind::kOutput ? newLink->SocketHandle() : -1);
  newLink->Start();
  LimitedLine(kConnectionLine, kLogInfo, "Accept: " + linkPeer);
  Notify(WM_HN_MANAGER_STATE, 0);
  ArriveConnectNotice(linkPeer, linkAddress.to_uint(), 0);
}

void ChannelEngine::Impl::ArriveConnectNotice(const std::string& address, uint32_t sender,
                                              HRESULT result) {
  auto notice = std::make_unique<netmsg::TNXChannel_AcceptIncomingSocketConnectionMessage>();
  notice->MsgNumber = NextArrivalNumber();
  notice->Address = address;
  notice->Port = localPort;
  notice->UDP = kind == ChannelKind::kOutput && udpSocket != nullptr;
  notice->ResultCode = result;
  Arrived(std::move(notice), sender);
}

void ChannelEngine::Impl::LinkBytes(StreamLink* from, const uint8_t* data, size_t size) {
  if (from != link.get() || size == 0) return;
  if (TransferLine(postReceive))
    LimitedLine(kReceiveLine, kLogInfo, "Receive " + std::to_string(size) + " bytes", size);
  const uint32_t sender = linkAddress.to_uint();
  if (kind == ChannelKind::kCms) {
    cmsReader.Feed(
        data, size,
        [this, sender](std::unique_ptr<netmsg::TNXCustomMessage> message) {
          message->MsgNumber = NextArrivalNumber();
          Arrived(std::move(message), sender);
        },
        [this, sender](const std::string&) {
          Tally(
              "Receive: %N stretches of bytes from %A dropped in the last second (no "
              "central-station frame)",
              sender);
        });
    Notify(WM_HN_MANAGER_RX, static_cast<intptr_t>(size));
    return;
  }
  // The owner may take each byte here, in its order; a byte it leaves arrives as ever, before
  // the next is offered, so that an owner keeping the order sees every byte it left.
  // Its posts (the host's notices, the next message's) wake each receiver once, after the
  // next message went out.
  platform::HeldWakes oneWake;
  const bool offered = kind == ChannelKind::kOutput;
  // Whatever ends the read, nothing stays held past it.
  struct HeldActivityEnd {
    Impl& self;
    ~HeldActivityEnd() {
      try {
        self.NotifyHeldActivity();
      } catch (...) {
        // Only a post that found no memory: the notices go, as a throw in the read's
        // handling loses its receive notice.
        self.holdingActivity = false;
        self.heldActivity.clear();
      }
    }
  } heldActivityEnd{*this};
  holdingActivity = offered && sink.OffersActivity();
  for (size_t i = 0; i < size; ++i) {
    if (offered && sink.TakeAnswerByte(data[i])) continue;
    // The notices held so far go before the byte left, and the rest as ever.
    NotifyHeldActivity();
    // A write of the pushing thread announces itself before the answers to it.
    std::lock_guard order(directMutex);
    auto raw = std::make_unique<netmsg::TNXPID0011_RawMessage>();
    raw->MsgNumber = NextArrivalNumber();
    raw->SetData({data[i]});
    Arrived(std::move(raw), sender);
  }
  if (holdingActivity) {
    holdingActivity = false;
    heldActivity.push_back({WM_HN_MANAGER_RX, static_cast<intptr_t>(size)});
    sink.OfferActivity(heldActivity.data(), heldActivity.size());
    heldActivity.clear();
    return;
  }
  // After the messages: when the owner sees the count, every byte of it was handed over.
  Notify(WM_HN_MANAGER_RX, static_cast<intptr_t>(size));
}

void ChannelEngine::Impl::NotifyHeldActivity() {
  if (!holdingActivity) return;
  holdingActivity = false;
  for (const hn_notice& notice : heldActivity) Notify(notice.message, notice.count);
  heldActivity.clear();
}

void ChannelEngine::Impl::LinkFailed(StreamLink* from, const boost::system::error_code& error) {
  if (from != link.get()) return;
  const bool byPeer = error == asio::error::eof || error == asio::error::connection_reset;
  LimitedLine(kConnectionLine, kLogInfo, "Closed: " + error.message());
  DropLink(byPeer ? kClosedByPeer : kReadError, byPeer ? kNotConnected : kReadFailed);
}

void ChannelEngine::Impl::DropLink(int32_t reason, HRESULT code) {
  SetDirectPeer(-1);
  std::shared_ptr<StreamLink> old = std::move(link);
  link.reset();
  old->Close();
  auto closed = std::make_unique<netmsg::TNXChannel_SocketClosedMessage>();
  closed->MsgNumber = NextArrivalNumber();
  closed->Reason = reason;
  closed->ResultCode = code;
  const uint32_t sender = linkAddress.to_uint();
  cmsSession = false;
  Arrived(std::move(closed), sender);
  if (!old->isSerial()) ArriveConnectNotice(linkPeer, sender, code);
  Notify(WM_HN_MANAGER_STATE, 1);
  // Writes that had not begun wait for the next peer as their retries allow.
  for (const OutgoingPtr& op : old->TakeQueued()) RetryOrFail(op, kNotConnected);
}

// ---- the pushing thread's own write ----

void ChannelEngine::Impl::SetDirectPeer(int fd) {
  std::lock_guard lock(directMutex);
  directFd = fd;
  directOpen = fd >= 0;
}

template <class Read>
bool ChannelEngine::Impl::WriteNow(const uint8_t* data, size_t size,
                                   std::unique_ptr<netmsg::TNXCustomMessage>& message, Read&& read,
                                   bool unwanted) {
  // What the channel's thread refuses, it refuses with its line.
  if (size == 0 || size > kMaxUdpPayload) return false;
  std::lock_guard lock(directMutex);
  // Something pushed before it is still on its way, or no peer to write to.
  if (directFd < 0 || unfinished.load() > 0) return false;
  std::unique_lock window(windowMutex);
  // The transfer line of the log window: while the window still writes lines, the channel's
  // thread writes it; once the window only counts, it is counted here.
  const bool counted = postTransmit.load() && logWindowOpen &&
                       limitedLines[kTransmitLine] >= kLimitedLinesPerWindow;
  // The channel's own thread (an answer taken where it was read pushes the next message)
  // writes what it would hand itself, as long as it writes no transfer line for it.
  const bool ownThread = io.get_executor().running_in_this_thread() && !TransferLine(postTransmit.load());
  if (postTransmit.load() && !counted && !ownThread) return false;
  if (!message && !unwanted) {
    message = read();
    if (!message) return false;
  }
  const ssize_t sent = ::send(directFd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  // Nothing written (a full send buffer, a peer gone): the channel's thread writes it, waits
  // or retries, and reports it as ever.
  if (sent <= 0) return false;
  if (static_cast<size_t>(sent) < size) {
    // The rest goes from the channel's thread, which reports the whole transfer (and finds
    // the message in its link's queue by its GUID): the message is built now. Only memory
    // can fail it, as the write's own record below.
    window.unlock();
    if (!message) message = read();
    if (!message) throw std::bad_alloc();
    auto op = std::make_shared<Outgoing>();
    op->written.assign(data, data + sent);
    op->payload.assign(data + sent, data + size);
    op->message = std::move(message);
    unfinished.fetch_add(1);
    asio::post(io, [this, op] { Transmit(op); });
    return true;
  }
  if (counted) {
    ++moreLines[kTransmitLine];
    moreBytes[kTransmitLine] += size;
  }
  window.unlock();
  // Written by the channel's thread for an answer it read: held with that read's notices.
  if (io.get_executor().running_in_this_thread() && holdingActivity)
    heldActivity.push_back({WM_HN_MANAGER_TX, static_cast<intptr_t>(size)});
  else
    Notify(WM_HN_MANAGER_TX, static_cast<intptr_t>(size));
  // Nobody would see its completion: it was not built (nor counted as on its way).
  if (!message) return true;
  message->ResultCode = 0;
  message->CompletedTime = platform::Now();
  message->SetCompleted();
  Completed(std::move(message));
  return true;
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
  if (query->Task != 0 && query->Task != 1) return fail(kTaskNotFound, "task not available");
  if (query->Task == 0) {
    // The site id goes out on one line: printable, no blank, at most 64 characters.
    bool printable = !query->SiteID.empty() && query->SiteID.size() <= 64;
    for (char c : query->SiteID) printable = printable && c > ' ' && c < 0x7F;
    if (!printable) return fail(kInvalidMessage, "a site id must be 1 to 64 printable characters");
  }
  const auto service = SplitHostPort(ChannelSettings::Instance().LocatingService());
  if (!service) return fail(kDnsRegisterFailed, "no locating service configured");
  if (query->Task == 1) {
    bool printable = !query->IPAddress.empty() && query->IPAddress.size() <= 64;
    for (char c : query->IPAddress) printable = printable && static_cast<unsigned char>(c) > ' ';
    if (!printable || query->IPPort <= 0 || query->IPPort > 65535)
      return fail(kDnsRegisterFailed, "invalid address to register");
  }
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

ChannelEngine::ChannelEngine(ChannelSink& sink) : impl_(std::make_shared<Impl>(sink)) {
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
  Impl::HandOver(impl_, [&](Impl::Pushed& pushed) { pushed.message = std::move(message); });
}

void ChannelEngine::HandleStream(const uint8_t* data, uint32_t size,
                                 const netmsg::TClassInfo& messageClass, uint32_t number) {
  Impl::HandOver(impl_, [&](Impl::Pushed& pushed) {
    pushed.streamClass = &messageClass;
    pushed.number = number;
    impl_->TakeSpareStream(pushed);
    pushed.stream.assign(data, data + size);
  });
}

void ChannelEngine::HandleFrame(const hn_frame& frame) {
  Impl::HandOver(impl_, [&](Impl::Pushed& pushed) {
    pushed.streamClass = &FrameClass(frame);
    pushed.number = frame.msg_number;
    pushed.isFrame = true;
    impl_->TakeSpareStream(pushed);
    KeepFrame(frame, pushed.stream);
  });
}

void ChannelEngine::Impl::TakeSpareStream(Pushed& pushed) {
  // A short copy then goes into the room (under the inbox's lock, which the channel's thread
  // takes only to swap the inbox and to give rooms back), and nothing is allocated.
  if (spareStreams.empty()) return;
  pushed.stream = std::move(spareStreams.back());
  spareStreams.pop_back();
}

template <class Fill>
void ChannelEngine::Impl::HandOver(const std::shared_ptr<Impl>& impl, Fill&& fill) {
  impl->unfinished.fetch_add(1);
  // The inbox owns the message; when the engine stops first it is freed unhandled.
  {
    std::lock_guard lock(impl->inboxMutex);
    // Without memory for the entry or the stream's copy nothing is handed over.
    try {
      Pushed& entry = impl->inbox.emplace_back();
      try {
        fill(entry);
      } catch (...) {
        impl->inbox.pop_back();
        throw;
      }
    } catch (...) {
      impl->unfinished.fetch_sub(1);
      throw;
    }
    if (impl->inboxDrainDue) return;  // the thread is woken for the inbox already
    impl->inboxDrainDue = true;
  }
  std::weak_ptr<Impl> weak = impl;
  platform::WakeWhenReleased([weak] {
    if (std::shared_ptr<Impl> impl = weak.lock()) impl->PostInboxDrain();
  });
}

void ChannelEngine::Impl::PostInboxDrain() {
  try {
    asio::post(io, [this] { DrainInbox(); });
  } catch (...) {
    // No room for the wake-up: the next hand-over tries again.
    std::lock_guard lock(inboxMutex);
    inboxDrainDue = false;
  }
}

void ChannelEngine::Impl::DrainInbox() {
  // The owner is woken once for the notices of the drain (its sends and completions), not
  // once for each.
  platform::HeldWakes oneWake;
  // The datagrams of the drain go out together at its end, also when a handler threw.
  struct SendAtEnd {
    Impl& self;
    explicit SendAtEnd(Impl& s) : self(s) { self.gathering = true; }
    ~SendAtEnd() {
      self.gathering = false;
      try {
        self.SendGathered();
      } catch (...) {
        // Out of memory: what is left goes with the next send.
      }
    }
  } sendAtEnd{*this};
  // A drain cut short by a failing handler left the messages after it in `draining`: they
  // were pushed before anything in the inbox, so they are handled first.
  if (drainNext == draining.size()) {
    draining.clear();
    drainNext = 0;
    std::lock_guard lock(inboxMutex);
    draining.swap(inbox);
  }
  try {
    while (drainNext < draining.size()) {
      // Counted as taken before it is handled: a message whose handler threw is the
      // handler's (it may be partly sent) and is never handled twice.
      Pushed& pushed = draining[drainNext++];
      if (pushed.isFrame && SendKeptFrame(pushed.stream)) continue;
      std::unique_ptr<netmsg::TNXCustomMessage> message =
          pushed.message ? std::move(pushed.message) : ReadPushed(pushed);
      if (message) Handle(std::move(message));
    }
  } catch (...) {
    // The failure is logged by the thread's loop; the drain is due still (the inbox's
    // hand-overs do not post one), so it is posted again for the rest and what came since.
    PostInboxDrain();
    throw;
  }
  drainNext = 0;
  {
    std::lock_guard lock(inboxMutex);
    for (Pushed& pushed : draining)
      if (pushed.stream.capacity() > 0 && pushed.stream.capacity() <= kKeptStreamCapacity &&
          spareStreams.size() < kKeptStreams)
        spareStreams.push_back(std::move(pushed.stream));
    draining.clear();
    if (inbox.empty()) {
      inboxDrainDue = false;
      return;
    }
  }
  // More came meanwhile: after what else waits on this thread (reads, timers).
  PostInboxDrain();
}

std::unique_ptr<netmsg::TNXCustomMessage> ChannelEngine::Impl::ReadPushed(Pushed& pushed) {
  std::unique_ptr<netmsg::TNXCustomMessage> message =
      pushed.isFrame
          ? BuildPushedFrame(KeptFrame(pushed.stream.data(), pushed.stream.data() + sizeof(hn_frame)))
          : DecodeMessage(pushed.stream.data(), static_cast<uint32_t>(pushed.stream.size()));
  if (message) return message;
  Log(kLogError, "Push: message " + std::to_string(pushed.number) + " could not be read");
  try {
    std::unique_ptr<netmsg::TPersistent> bare = pushed.streamClass->CreateInstance();
    message.reset(static_cast<netmsg::TNXCustomMessage*>(bare.release()));
  } catch (...) {
    message.reset();
  }
  if (!message) {
    // Nothing left to complete it with: it no longer counts as on its way.
    CountFinished();
    return nullptr;
  }
  message->MsgNumber = pushed.number;
  message->CompletionUnwanted =
      pushed.isFrame &&
      (KeptFrame(pushed.stream.data(), pushed.stream.data() + sizeof(hn_frame)).options & HN_PUSH_UNANSWERED) != 0;
  Complete(std::move(message), E_HN_FAIL);
  return nullptr;
}

bool ChannelEngine::MayWriteNow(const netmsg::TClassInfo& messageClass) const {
  if (!impl_->directOpen.load()) return false;
  return messageClass.InheritsFrom(netmsg::TNXPID0011_RawMessage::StaticClassInfo());
}

void ChannelEngine::WriteOrHandle(std::unique_ptr<netmsg::TNXCustomMessage> message) {
  if (auto* raw = dynamic_cast<netmsg::TNXPID0011_RawMessage*>(message.get())) {
    const auto size = static_cast<size_t>(raw->Data.Size());
    if (impl_->WriteNow(raw->Data.Memory(), size, message, [] { return nullptr; })) return;
  }
  if (message) Handle(std::move(message));
}

namespace {

// Writes the raw bytes `data` of a message not built yet from the pushing thread when it may
// (ChannelEngine::Impl::WriteNow), building it with `build` only then; otherwise the message
// goes to the channel's thread, as built when it was, else by `handOver` to be built there.
template <class Build, class HandOver>
void WriteOrHandOver(ChannelEngine& engine, ChannelEngine::Impl& impl,
                     const netmsg::TClassInfo& messageClass, const uint8_t* data, uint32_t size,
                     Build&& build, HandOver&& handOver, bool unwanted = false) {
  std::unique_ptr<netmsg::TNXCustomMessage> message;
  if (messageClass.InheritsFrom(netmsg::TNXPID0011_RawMessage::StaticClassInfo()) &&
      impl.WriteNow(data, size, message, build, unwanted))
    return;
  if (message)
    engine.Handle(std::move(message));
  else
    handOver();
}

}  // namespace

void ChannelEngine::WriteOrHandleStream(const uint8_t* data, uint32_t size,
                                        const netmsg::TNXScannedMessage& scanned) {
  WriteOrHandOver(*this, *impl_, *scanned.Class, scanned.Data, scanned.DataSize,
                  [&] { return DecodeMessage(data, size); },
                  [&] { HandleStream(data, size, *scanned.Class, scanned.MsgNumber); });
}

void ChannelEngine::WriteOrHandleFrame(const hn_frame& frame) {
  WriteOrHandOver(*this, *impl_, FrameClass(frame), frame.data, frame.data_size,
                  [&] { return BuildPushedFrame(frame); }, [&] { HandleFrame(frame); },
                  (frame.options & HN_PUSH_UNANSWERED) != 0);
}

void ChannelEngine::Stop() {
  impl_->SetDirectPeer(-1);
  if (!impl_->thread.joinable()) return;
  impl_->io.stop();
  impl_->thread.join();
  impl_->CloseLogWindow();  // the counts of the last second
  // Sockets, ports and timers close when the engine is freed; no handler runs any more.
}

uint16_t ChannelEngine::LocalPort() const { return impl_->localPort; }

void ChannelEngine::SetFrameCheck(bool on) { gFrameCheck = on; }

void ChannelEngine::FailHandlingOnce(uint32_t number) { gFailingNumber = number; }

void ChannelEngine::LimitDatagramSends(uint32_t perCall, uint32_t fullEvery) {
  gSendsPerCall = perCall;
  gFullEvery = fullEvery;
  gSendCalls = 0;
}

}  // namespace halvion_network
