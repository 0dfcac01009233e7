// A panel link.
//
// What the panel link does on the wire
// ------------------------------------
// This wire is the library's own, not any real panel's: the messages travel as their
// message streams in the central station's frames (cms_link.h: a 4-byte little-endian
// length, 8 bytes to 1 MiB, checked before anything is read, then the "TPF0" stream; after
// corrupted bytes the reader finds the next frame). Over UDP each datagram holds exactly one
// frame, at most 65,507 bytes; a message whose frame is larger completes with
// E_HN_INVALID_MESSAGE there, and a datagram that is not one frame is dropped (counted).
// Frames are not enciphered: the IP module's and the panel's login passwords travel in
// clear. So a link reaches only loopback addresses unless the panel-remote setting
// (HN_PANEL_REMOTE=1, hn_set_panel_remote_allowed) allows others: a connect to another
// address completes with E_HN_CHNL_CONNECT_FAILED and writes an error line, a connection from
// one is refused (counted in the log). The log names the class, number and size of each
// frame, never its bytes.
//
// Transports:
//  - TNXChannel_ConnectSocketMessage (and TNXChannel_ConnectGPRSSocketMessage): Address a
//    numeric IPv4 address, Port 1 to 65535. UDP false: a TCP connection, each attempt bounded
//    by the message's TimeoutValue, tried again while CanRetry allows (0x8112), then
//    E_HN_CHNL_CONNECT_FAILED; UseKeepAlive turns on TCP keep-alive (KeepAliveTime and
//    KeepAliveInterval, in whole seconds, at least 1). UDP true: a connected UDP socket,
//    which takes datagrams from that address and port only.
//  - TNXChannel_ConnectSerialMessage: serial port SerialPort (settings.h), 8N1, raw, at
//    BaudRate (0 keeps the port's rate); TNXChannel_SerialBaudrateSelectMessage sets the
//    rate of the open port (E_HN_CHNL_NOT_CONNECTED without one).
//  - TNXChannel_ListenSocketMessage (TCP; UDP gives E_HN_CHNL_CONNECT_FAILED): a listener on
//    the bind address setting (a panel's configuration names no address of its own) and
//    Port (0: a free one, given back in Port). It serves one peer: a connection while one is
//    served is refused (counted in the log) and the served one stays. A peer that connects
//    gives TNXChannel_AcceptIncomingSocketConnectionMessage (Address, Port the listening
//    port, ResultCode 0) and 0x8142 with 0; requests pushed while no peer is there wait for
//    one.
//  - A dial-up modem's call in data mode (the engine's dial-up modem): frames go out through
//    the modem and its bytes come in; the call leaving data mode ends what waits
//    (E_HN_CHNL_NOT_CONNECTED when the carrier was lost, else E_HN_CHNL_DISCONNECTING).
// A connect or listen closes what was open before (what waited ends with
// E_HN_CHNL_DISCONNECTING); so does TNXChannel_DisconnectMessage (the engine's).
//
// Requests: every message the link takes that is no channel request goes out as a frame
// (TNXChannel_RawCommandMessage too: a panel's keep-alive, answered like any request),
// one at a time: the next is the waiting one of the lowest Priority value (0 first), then
// the first pushed. Its answer is the far end's frame of the same class and MsgNumber: the
// completion keeps the request's own base fields (number, GUID, Tag, retry settings and
// count, priority, flow options) and takes the answer's ResultCode and published fields.
// Any other frame arrives unsolicited (0x8122), numbered by the library. No answer within
// TimeoutValue: the frame is written again while CanRetry allows (0x8112 each time), then
// the request completes with E_HN_MSG_TOO_MANY_RETRIES. Pushed while nothing is connected,
// connecting or listening: E_HN_CHNL_NOT_CONNECTED at once. At most 1024 requests wait; one
// more completes with E_HN_CHNL_WRITE_FAILED.
//
// Batches (TNXCustomBatchMessage and descendants): the messages of InMsgList go out one at
// a time as above, each announced by 0x8111 with its own number (0x8112 and 0x8114 too);
// after each answer 0x8113 with that number, and with moPostWMProgress in the batch's
// FlowOptions an unsolicited TNXBatchProcessProgress (Tag the batch's, ItemMsgNumber the
// batch's number, Items the new answer). Each answered or failed message moves to
// OutMsgList with its result; a failed one does not stop the batch. It completes with 0, or
// the result of its first failed message; a message inside it that would not go out as a
// frame (a local message, a batch) fails with E_HN_INVALID_MESSAGE. Cancelled, it completes
// with E_HN_MSG_CANCELLED: the message on the wire moves to OutMsgList with that result,
// those not yet sent stay in InMsgList.
//
// The IP module's layer (TNXQP903_*) is the far end's: its requests travel as any others (a
// panel without an IP module answers them with E_HN_QP903_UNSUPPORTED_REQUEST). While a
// TNXQP903_DisconnectMessage waits, 0x8124 is posted once a second.
//
// The far end closing (a TCP peer's end of stream or reset, an ICMP refusal on UDP) gives
// TNXChannel_SocketClosedMessage with Reason 0 and ResultCode 0, and 0x8142 with 1; what
// waits ends with E_HN_CHNL_NOT_CONNECTED. A read or write failure, or a serial port that
// fails, gives 0x8118, TNXChannel_SocketClosedMessage with Reason 1 and
// E_HN_CHNL_READ_FAILED, and 0x8142 with 1; what waits ends with E_HN_CHNL_READ_FAILED.
// A listener stays open and takes the next peer.
//
// Activity: 0x8140 for writes and 0x8141 for reads, lParam the byte count. The first write
// (read) after a quiet period is announced at once; the bytes written (read) after it within
// kActivityPeriod are summed and announced when the period ends, and so on while the link is
// busy, so a running batch costs its owner a few notices a second instead of two for every
// exchange. The link closing announces what is still summed before its own notices; a read's
// bytes are announced after the messages they held.
#include "halvion_network/panel_channel.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <list>
#include <utility>  // before Boost.Asio, whose headers use std::exchange
#include <vector>

#include <boost/asio.hpp>

#include "halvion_network/cms_link.h"
#include "halvion_network/debug_log.h"
#include "halvion_network/hn_manager.h"
#include "halvion_network/message_codec.h"
#include "halvion_network/settings.h"
#include "halvion_network/transport_support.h"
#include "netmsg/channel_messages.h"
#include "netmsg/debug_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/service_messages.h"
#include "platform/thread_messages.h"

namespace halvion_network {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using netmsg::HRESULT;
using netmsg::TNXCustomMessage;

namespace {

// A whole answer frame is taken by one read, so an exchange costs one read and its wait.
constexpr size_t kPanelReadChunk = 16384;
constexpr size_t kMaxWaitingPanelRequests = 1024;
constexpr auto kDisconnectTickPeriod = std::chrono::seconds(1);
constexpr auto kActivityPeriod = std::chrono::milliseconds(50);

template <typename T>
const T* Is(const TNXCustomMessage& message) {
  return dynamic_cast<const T*>(&message);
}

bool IsChannelRequest(const TNXCustomMessage& m) {
  using namespace netmsg;
  if (Is<TNXChannel_AcceptIncomingSocketConnectionMessage>(m)) return false;
  if (Is<TNXChannel_ConnectGPRSModemMessage>(m) || Is<TNXChannel_ModemConnectMessage>(m)) return false;
  return Is<TNXChannel_ConnectSocketMessage>(m) || Is<TNXChannel_ConnectSerialMessage>(m) ||
         Is<TNXChannel_SerialBaudrateSelectMessage>(m) || Is<TNXChannel_ListenSocketMessage>(m);
}

// Messages the library answers itself: they never go to a panel.
bool IsLocal(const TNXCustomMessage& m) {
  using namespace netmsg;
  if (Is<TNXChannel_RawCommandMessage>(m)) return false;  // a panel's keep-alive travels as a frame
  return Is<TNXConfigMessage>(m) || dynamic_cast<const INXChannelMessage*>(&m) != nullptr ||
         Is<TNXCancelMessage>(m) || Is<TNXDebugMessage>(m) || Is<TNXLocaraMessage>(m);
}

// A message of the IP module's layer that asks it to end the session.
bool IsModuleDisconnect(const TNXCustomMessage* m) {
  return m != nullptr && m->ClassName() == "TNXQP903_DisconnectMessage";
}

std::string FrameLine(const char* what, const TNXCustomMessage& m, size_t bytes) {
  return std::string(what) + m.ClassName() + " #" + std::to_string(m.MsgNumber) + ", " +
         std::to_string(bytes) + " bytes";
}

// The answer's result and published fields on the request, which keeps its own base fields.
void TakeAnswer(TNXCustomMessage& request, const TNXCustomMessage& answer) {
  const int32_t tag = request.Tag;
  const uint32_t number = request.MsgNumber;
  const platform::Guid guid = request.GUID();
  const uint8_t priority = request.Priority;
  const platform::DateTime started = request.StartTime;
  const uint32_t retryTimeout = request.RetryTimeout;
  const bool retryIncremental = request.RetryIncremental;
  const uint32_t retryCountMax = request.RetryCountMax;
  const uint32_t retryCount = request.RetryCount;
  const netmsg::TNXMessageFlowOptions flow = request.FlowOptions;
  const uint32_t waitPushTimeout = request.WaitPushTimeout;
  const uint32_t waitPushAttempts = request.WaitPushAttempts;
  const int32_t processOptions = request.ProcessOptions;
  const uint32_t sequence = request.SequenceNumber;
  const uint32_t task = request.TaskNumber;
  const uint32_t busyWait = request.WaitTimeOnBusyBeforeSendingNextPacket;
  const uint8_t destination = request.IPPacketDestination;
  const bool retryCustom = request.RetryCustom;
  request.Assign(answer);
  request.Tag = tag;
  request.MsgNumber = number;
  request.SetGUID(guid);
  request.Priority = priority;
  request.StartTime = started;
  request.RetryTimeout = retryTimeout;
  request.RetryIncremental = retryIncremental;
  request.RetryCountMax = retryCountMax;
  request.RetryCount = retryCount;
  request.FlowOptions = flow;
  request.WaitPushTimeout = waitPushTimeout;
  request.WaitPushAttempts = waitPushAttempts;
  request.ProcessOptions = processOptions;
  request.SequenceNumber = sequence;
  request.TaskNumber = task;
  request.WaitTimeOnBusyBeforeSendingNextPacket = busyWait;
  request.IPPacketDestination = destination;
  request.RetryCustom = retryCustom;
  request.ResultCode = answer.ResultCode;
}

}  // namespace

struct PanelChannel::Impl {
  Impl(asio::io_context& i, Callbacks c)
      : io(i), cb(std::move(c)), answerTimer(i), disconnectTicks(i), activityTimer(i) {}

  enum class Transport { kNone, kTcp, kUdp, kSerial, kModem };

  // A request waiting to go out.
  struct Waiting {
    std::unique_ptr<TNXCustomMessage> message;
    uint64_t order = 0;
  };
  // The request being carried: a message, or a batch and the message of it on the wire.
  struct Current {
    std::unique_ptr<TNXCustomMessage> top;
    netmsg::TNXCustomBatchMessage* batch = nullptr;  // top, when it is a batch
    std::unique_ptr<TNXCustomMessage> inner;         // a batch's message on the wire
    HRESULT firstFailure = 0;
    uint32_t itemsDone = 0;
    uint32_t itemCount = 0;
    std::vector<uint8_t> frame;
    // A batch's next message, framed while the panel works on the present one; the frame
    // of `nextFramed` (not read again: the batch's messages do not change while it runs).
    const TNXCustomMessage* nextFramed = nullptr;
    std::vector<uint8_t> nextFrame;
    TNXCustomMessage* Wire() { return batch != nullptr ? inner.get() : top.get(); }
  };

  asio::io_context& io;
  Callbacks cb;

  // ---- the transport ----
  Transport transport = Transport::kNone;
  std::unique_ptr<tcp::socket> tcpSocket;
  std::unique_ptr<udp::socket> udpSocket;
  std::unique_ptr<asio::serial_port> serialPort;
  ModemWriter modemWrite;  // a dial-up modem's call
  uint64_t linkGeneration = 0;  // handlers of an older link do nothing
  uint32_t peerKey = 0;         // the peer's address as a number; 0 for a serial line
  std::string peerText;
  bool writing = false;
  CmsFrameReader reader{&AnyMessage};
  std::array<uint8_t, kPanelReadChunk> readBuffer{};
  std::vector<uint8_t> datagram = std::vector<uint8_t>(kMaxDatagramFrame + 1);

  std::unique_ptr<tcp::acceptor> acceptor;
  std::unique_ptr<asio::steady_timer> acceptPause;
  uint64_t acceptGeneration = 0;
  uint16_t listenPort = 0;

  // A TCP connect under way.
  std::unique_ptr<TNXCustomMessage> connecting;
  std::unique_ptr<asio::steady_timer> connectTimer;
  uint64_t connectGeneration = 0;

  // ---- requests ----
  std::list<Waiting> queue;
  uint64_t nextOrder = 0;
  std::unique_ptr<Current> current;
  // The answer's time-out: the deadline of the message on the wire, and one timer that
  // waits for a deadline and looks again when it fires. An answer does not touch the timer,
  // so an exchange costs no cancelled wait: the timer only moves when a deadline comes
  // before the one it waits for.
  asio::steady_timer answerTimer;
  bool answerDue = false;  // a message on the wire waits for its answer until answerDeadline
  std::chrono::steady_clock::time_point answerDeadline;
  bool answerTimerWaiting = false;
  uint64_t answerArming = 0;  // a wait of an older arming does nothing
  asio::steady_timer disconnectTicks;
  bool ticking = false;

  // ---- activity notices: [0] bytes written, [1] bytes read ----
  struct ActivitySum {
    bool open = false;   // announced within the present period: more is summed
    size_t summed = 0;   // not yet announced
  };
  std::array<ActivitySum, 2> activity{};
  asio::steady_timer activityTimer;
  bool activityArmed = false;
  uint64_t activityGeneration = 0;  // a wait of an older arming does nothing

  void Log(uint32_t level, const std::string& text) { cb.log(level, text); }
  // ---- what the owner is told ----
  // An answer that ends a message on the wire lets the next frame go out before the owner is
  // told about the one that ended (its progress notices, its batch's progress report, a
  // batch's completion with all its answers): the panel works on that frame meanwhile. What
  // would be told is held in order and told right after, so the owner sees the same
  // notifications in the same order.
  struct Held {
    enum class Kind { kNotify, kArrive, kComplete, kProgress } kind = Kind::kNotify;
    uint32_t notice = 0;
    intptr_t lParam = 0;
    std::unique_ptr<TNXCustomMessage> message;
    uint32_t sender = 0;
    HRESULT result = 0;
    // kProgress: a batch's progress report of one answer.
    const TNXCustomMessage* answer = nullptr;
    int32_t tag = 0;
    uint32_t batchNumber = 0;
    uint32_t itemNumber = 0;
    uint32_t itemCount = 0;
  };

  static std::unique_ptr<TNXCustomMessage> ProgressReport(const Held& h) {
    auto progress = std::make_unique<netmsg::TNXBatchProcessProgress>();
    progress->MsgNumber = NextArrivalNumber();
    progress->Tag = h.tag;
    progress->ItemMsgNumber = h.batchNumber;
    progress->ItemNumber = h.itemNumber;
    progress->ItemCount = h.itemCount;
    progress->Items.Add(h.answer->Clone());
    progress->Finalize();
    return progress;
  }
  bool holding = false;
  std::vector<Held> held;

  void Notify(uint32_t notice, intptr_t lParam) {
    if (!holding) return cb.notify(notice, lParam);
    held.push_back(Held{Held::Kind::kNotify, notice, lParam, nullptr, 0, 0});
  }
  void Arrive(std::unique_ptr<TNXCustomMessage> m, uint32_t sender) {
    if (!holding) return cb.arrive(std::move(m), sender);
    held.push_back(Held{Held::Kind::kArrive, 0, 0, std::move(m), sender, 0});
  }
  void Complete(std::unique_ptr<TNXCustomMessage> m, HRESULT result) {
    if (!holding) return cb.complete(std::move(m), result);
    held.push_back(Held{Held::Kind::kComplete, 0, 0, std::move(m), 0, result});
  }

  // Holds what is told while `work` runs, then tells it in order.
  template <typename Work>
  void TellAfter(Work&& work) {
    if (holding) return work();
    holding = true;
    struct Release {
      Impl& self;
      ~Release() {
        self.holding = false;
        std::vector<Held> told;
        told.swap(self.held);
        // The owner is woken once for what is told here, not once for each notice.
        platform::HeldWakes oneWake;
        for (Held& h : told) {
          try {
            switch (h.kind) {
              case Held::Kind::kNotify: self.cb.notify(h.notice, h.lParam); break;
              case Held::Kind::kArrive: self.cb.arrive(std::move(h.message), h.sender); break;
              case Held::Kind::kComplete: self.cb.complete(std::move(h.message), h.result); break;
              case Held::Kind::kProgress: self.cb.arrive(ProgressReport(h), h.sender); break;
            }
          } catch (...) {
            self.Log(kLogError, "a notification to the owner failed");
          }
        }
      }
    } release{*this};
    work();
  }

  // Whether a peer at `address` may be reached: loopback, or the setting allows more.
  static bool MayReach(const asio::ip::address& address) {
    return address.is_loopback() || ChannelSettings::Instance().PanelRemoteAllowed();
  }

  // ---- dispatch ----

  void Handle(std::unique_ptr<TNXCustomMessage> message) {
    using namespace netmsg;
    const TNXCustomMessage& m = *message;
    if (Is<TNXChannel_ListenSocketMessage>(m)) return Listen(std::move(message));
    if (Is<TNXChannel_ConnectSocketMessage>(m)) return Connect(std::move(message));
    if (Is<TNXChannel_ConnectSerialMessage>(m)) return ConnectSerial(std::move(message));
    if (Is<TNXChannel_SerialBaudrateSelectMessage>(m)) return SelectBaudRate(std::move(message));
    Request(std::move(message));
  }

  // ---- channel requests ----

  void Listen(std::unique_ptr<TNXCustomMessage> message) {
    auto* listen = static_cast<netmsg::TNXChannel_ListenSocketMessage*>(message.get());
    if (listen->UDP) {
      Log(kLogError, "Listen: a panel link listens on TCP only");
      return Complete(std::move(message), E_HN_CHNL_CONNECT_FAILED);
    }
    if (listen->Port < 0 || listen->Port > 65535) return Complete(std::move(message), E_HN_CHNL_CONNECT_FAILED);
    CloseAll(E_HN_CHNL_DISCONNECTING);
    const std::optional<asio::ip::address_v4> address = DefaultListenAddress();
    if (!address) {
      Log(kLogError, "Listen: the bind address setting is no IPv4 address");
      return Complete(std::move(message), E_HN_CHNL_CONNECT_FAILED);
    }
    boost::system::error_code error;
    auto newAcceptor = std::make_unique<tcp::acceptor>(io);
    newAcceptor->open(tcp::v4(), error);
    if (!error) newAcceptor->set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) newAcceptor->bind(tcp::endpoint(*address, static_cast<uint16_t>(listen->Port)), error);
    if (!error) newAcceptor->listen(asio::socket_base::max_listen_connections, error);
    uint16_t bound = 0;
    if (!error) bound = newAcceptor->local_endpoint(error).port();
    if (error) {
      Log(kLogError, "Listen: TCP " + address->to_string() + " port " + std::to_string(listen->Port) +
                         " - " + error.message());
      return Complete(std::move(message), E_HN_CHNL_CONNECT_FAILED);
    }
    acceptor = std::move(newAcceptor);
    ++acceptGeneration;
    listenPort = bound;
    cb.listening(bound);
    Log(kLogInfo, "Listen: TCP " + address->to_string() + " port " + std::to_string(bound) + " for a panel");
    Accept();
    listen->Port = bound;
    Complete(std::move(message), 0);
  }

  void Accept() {
    AcceptNext(
        *acceptor, acceptPause,
        [this, generation = acceptGeneration] { return generation == acceptGeneration && acceptor; },
        [this](const std::string& why) { Log(kLogError, "Accept: " + why); },
        [this](tcp::socket socket) {
          boost::system::error_code ignored;
          const tcp::endpoint remote = socket.remote_endpoint(ignored);
          const uint32_t key = remote.address().is_v4() ? remote.address().to_v4().to_uint() : 0;
          if (!MayReach(remote.address())) {
            cb.tally("Accept: refused %N connections from %A in the last second (not a loopback "
                     "address: panel frames travel in clear; HN_PANEL_REMOTE=1 allows it)",
                     key);
            socket.close(ignored);
          } else if (transport != Transport::kNone) {
            cb.tally("Accept: refused %N connections from %A in the last second (a panel is "
                     "connected from " + peerText + ")",
                     key);
            socket.close(ignored);
          } else {
            tcpSocket = std::make_unique<tcp::socket>(std::move(socket));
            AttachLink(Transport::kTcp, remote.address());
            auto notice = std::make_unique<netmsg::TNXChannel_AcceptIncomingSocketConnectionMessage>();
            notice->MsgNumber = NextArrivalNumber();
            notice->Address = peerText;
            notice->Port = listenPort;
            notice->ResultCode = 0;
            Arrive(std::move(notice), peerKey);
            Pump();
          }
          Accept();
        });
  }

  void Connect(std::unique_ptr<TNXCustomMessage> message) {
    auto* connect = static_cast<netmsg::TNXChannel_ConnectSocketMessage*>(message.get());
    boost::system::error_code error;
    const asio::ip::address_v4 address = asio::ip::make_address_v4(connect->Address, error);
    if (error || connect->Port <= 0 || connect->Port > 65535) {
      Log(kLogError, "Connect: a panel link needs a numeric IPv4 address and a port of 1 to 65535");
      return Complete(std::move(message), E_HN_CHNL_CONNECT_FAILED);
    }
    if (!MayReach(address)) {
      Log(kLogError, "Connect: " + address.to_string() +
                         " is not a loopback address: panel frames travel in clear "
                         "(HN_PANEL_REMOTE=1 or hn_set_panel_remote_allowed allows it)");
      return Complete(std::move(message), E_HN_CHNL_CONNECT_FAILED);
    }
    CloseAll(E_HN_CHNL_DISCONNECTING);
    const udp::endpoint udpTo(address, static_cast<uint16_t>(connect->Port));
    if (connect->UDP) {
      auto socket = std::make_unique<udp::socket>(io);
      socket->open(udp::v4(), error);
      if (!error) socket->connect(udpTo, error);
      if (error) {
        Log(kLogError, "Connect: UDP " + address.to_string() + " port " + std::to_string(connect->Port) +
                           " - " + error.message());
        return Complete(std::move(message), E_HN_CHNL_CONNECT_FAILED);
      }
      udpSocket = std::move(socket);
      AttachLink(Transport::kUdp, address);
      Complete(std::move(message), 0);
      return Pump();
    }
    connecting = std::move(message);
    ConnectAttempt();
  }

  void ConnectAttempt() {
    auto* connect = static_cast<netmsg::TNXChannel_ConnectSocketMessage*>(connecting.get());
    const tcp::endpoint to(asio::ip::make_address_v4(connect->Address), static_cast<uint16_t>(connect->Port));
    ++connectGeneration;
    tcpSocket = std::make_unique<tcp::socket>(io);
    connectTimer = std::make_unique<asio::steady_timer>(io, std::chrono::milliseconds(connect->TimeoutValue()));
    connectTimer->async_wait([this, generation = connectGeneration](const boost::system::error_code& error) {
      if (error || generation != connectGeneration || !connecting) return;
      ConnectAttemptOver();
    });
    tcpSocket->async_connect(to, [this, to, generation = connectGeneration](const boost::system::error_code& error) {
      if (generation != connectGeneration || !connecting) return;
      if (error) {
        if (error == asio::error::operation_aborted) return;
        Log(kLogError, "Connect: TCP " + to.address().to_string() + " - " + error.message());
        // Without a retry left there is nothing to wait for.
        if (!connecting->CanRetry()) ConnectAttemptOver();
        return;
      }
      Connected();
    });
  }

  void ConnectAttemptOver() {
    boost::system::error_code ignored;
    if (tcpSocket) tcpSocket->close(ignored);
    tcpSocket.reset();
    if (connecting->CanRetry()) {
      ++connecting->RetryCount;
      Notify(WM_HN_MANAGER_MSG_RETRIED, static_cast<intptr_t>(connecting->MsgNumber));
      return ConnectAttempt();
    }
    EndConnecting(E_HN_CHNL_CONNECT_FAILED);
    // Requests that waited for the connection have no link to go out on.
    EndWaiting(E_HN_CHNL_NOT_CONNECTED);
  }

  void EndConnecting(HRESULT result) {
    if (!connecting) return;
    ++connectGeneration;
    connectTimer.reset();
    if (transport == Transport::kNone && tcpSocket) {
      boost::system::error_code ignored;
      tcpSocket->close(ignored);
      tcpSocket.reset();
    }
    Complete(std::move(connecting), result);
  }

  void Connected() {
    auto* connect = static_cast<netmsg::TNXChannel_ConnectSocketMessage*>(connecting.get());
    ++connectGeneration;
    connectTimer.reset();
    boost::system::error_code ignored;
    if (connect->UseKeepAlive) {
      tcpSocket->set_option(asio::socket_base::keep_alive(true), ignored);
      const int idle = std::max<int>(1, static_cast<int>(connect->KeepAliveTime / 1000));
      const int interval = std::max<int>(1, static_cast<int>(connect->KeepAliveInterval / 1000));
      ::setsockopt(tcpSocket->native_handle(), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
      ::setsockopt(tcpSocket->native_handle(), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    }
    const tcp::endpoint remote = tcpSocket->remote_endpoint(ignored);
    AttachLink(Transport::kTcp, remote.address());
    Complete(std::move(connecting), 0);
    Pump();
  }

  void ConnectSerial(std::unique_ptr<TNXCustomMessage> message) {
    auto* connect = static_cast<netmsg::TNXChannel_ConnectSerialMessage*>(message.get());
    CloseAll(E_HN_CHNL_DISCONNECTING);
    std::string path;
    auto port = std::make_unique<asio::serial_port>(io);
    const boost::system::error_code error = OpenSerialLine(*port, connect->SerialPort, connect->BaudRate, path);
    if (error) {
      Log(kLogError, "Connect: serial port " + std::to_string(connect->SerialPort) + " (" + path +
                         ") - " + error.message());
      return Complete(std::move(message), E_HN_CHNL_CONNECT_FAILED);
    }
    serialPort = std::move(port);
    AttachLink(Transport::kSerial, asio::ip::address());
    Log(kLogInfo, "Connect: serial port " + std::to_string(connect->SerialPort) + " (" + path + ")");
    Complete(std::move(message), 0);
    Pump();
  }

  void SelectBaudRate(std::unique_ptr<TNXCustomMessage> message) {
    auto* select = static_cast<netmsg::TNXChannel_SerialBaudrateSelectMessage*>(message.get());
    if (transport != Transport::kSerial) return Complete(std::move(message), E_HN_CHNL_NOT_CONNECTED);
    boost::system::error_code error;
    if (select->BaudRate > 0)
      serialPort->set_option(asio::serial_port::baud_rate(static_cast<unsigned>(select->BaudRate)), error);
    else
      error = asio::error::invalid_argument;
    if (error) {
      Log(kLogError, "Baud rate " + std::to_string(select->BaudRate) + " - " + error.message());
      return Complete(std::move(message), E_HN_CHNL_CONNECT_FAILED);
    }
    Complete(std::move(message), 0);
  }

  // ---- the link ----

  void AttachLink(Transport kind, const asio::ip::address& peer) {
    transport = kind;
    ++linkGeneration;
    writing = false;
    reader.Reset();
    peerKey = peer.is_v4() ? peer.to_v4().to_uint() : 0;
    peerText = kind == Transport::kSerial ? std::string("serial line") : peer.to_string();
    if (kind != Transport::kSerial)
      Log(kLogInfo, std::string(kind == Transport::kUdp ? "Connect: UDP " : "Connect: TCP ") + peerText);
    Notify(WM_HN_MANAGER_STATE, 0);
    Read();
  }

  void Read() {
    const uint64_t generation = linkGeneration;
    auto done = [this, generation](const boost::system::error_code& error, size_t size) {
      if (generation != linkGeneration) return;
      if (error) return LinkFailed(error);
      OnBytes(transport == Transport::kUdp ? datagram.data() : readBuffer.data(), size);
      if (generation == linkGeneration) Read();
    };
    switch (transport) {
      case Transport::kTcp: tcpSocket->async_read_some(asio::buffer(readBuffer), done); break;
      case Transport::kSerial: serialPort->async_read_some(asio::buffer(readBuffer), done); break;
      case Transport::kUdp: udpSocket->async_receive(asio::buffer(datagram), done); break;
      case Transport::kModem:  // the modem hands its bytes over
      case Transport::kNone: break;
    }
  }

  void OnBytes(const uint8_t* data, size_t size) {
    if (size == 0) return;
    if (transport == Transport::kUdp) {
      std::unique_ptr<TNXCustomMessage> message = DecodeDatagramFrame(data, size);
      if (!message) {
        cb.tally("Receive: dropped %N datagrams from %A in the last second (no panel frame)", peerKey);
      } else {
        OnFrame(std::move(message), size);
      }
    } else {
      reader.Feed(
          data, size,
          [this](std::unique_ptr<TNXCustomMessage> message) { OnFrame(std::move(message), reader.LastFrameSize()); },
          [this](const std::string&) {
            cb.tally("Receive: %N stretches of bytes from %A dropped in the last second (no panel frame)",
                     peerKey);
          });
    }
    // After the messages: when the owner sees the count, all of it was handed over.
    NoteActivity(false, size);
  }

  // ---- activity ----

  static uint32_t ActivityNotice(size_t direction) { return direction == 0 ? WM_HN_MANAGER_TX : WM_HN_MANAGER_RX; }

  void NoteActivity(bool written, size_t bytes) {
    const size_t direction = written ? 0 : 1;
    ActivitySum& a = activity[direction];
    if (a.open) {
      a.summed += bytes;
      return;
    }
    a.open = true;
    Notify(ActivityNotice(direction), static_cast<intptr_t>(bytes));
    ArmActivity();
  }

  void ArmActivity() {
    if (activityArmed) return;
    activityArmed = true;
    const uint64_t generation = ++activityGeneration;
    activityTimer.expires_after(kActivityPeriod);
    activityTimer.async_wait([this, generation](const boost::system::error_code& error) {
      if (error || generation != activityGeneration) return;
      activityArmed = false;
      // A direction with bytes summed announces them and stays open one more period; one
      // without closes, so its next bytes are announced at once.
      bool busy = false;
      for (size_t direction = 0; direction < activity.size(); ++direction) {
        ActivitySum& a = activity[direction];
        if (a.summed == 0) {
          a.open = false;
          continue;
        }
        Notify(ActivityNotice(direction), static_cast<intptr_t>(a.summed));
        a.summed = 0;
        busy = true;
      }
      if (busy) ArmActivity();
    });
  }

  // Announces what is summed and closes both directions (the link is closing).
  void FlushActivity() {
    activityArmed = false;
    ++activityGeneration;
    activityTimer.cancel();
    for (size_t direction = 0; direction < activity.size(); ++direction) {
      ActivitySum& a = activity[direction];
      if (a.summed > 0) Notify(ActivityNotice(direction), static_cast<intptr_t>(a.summed));
      a = {};
    }
  }

  void OnFrame(std::unique_ptr<TNXCustomMessage> message, size_t bytes) {
    if (cb.transferLogged(false)) cb.transfer(false, FrameLine("Receive: ", *message, bytes), bytes);
    TNXCustomMessage* wire = current ? current->Wire() : nullptr;
    if (wire != nullptr && !current->frame.empty() && message->ClassName() == wire->ClassName() &&
        message->MsgNumber == wire->MsgNumber) {
      try {
        TakeAnswer(*wire, *message);
      } catch (...) {
        Log(kLogError, "Receive: the answer to " + wire->ClassName() + " #" +
                           std::to_string(wire->MsgNumber) + " could not be taken");
        wire->ResultCode = E_HN_INVALID_MESSAGE;
      }
      return TellAfter([&] { EndWire(wire->ResultCode, true); });
    }
    message->MsgNumber = NextArrivalNumber();
    Arrive(std::move(message), peerKey);
  }

  void Write(const std::vector<uint8_t>& frame) {
    if (writing) return;  // the frame still on its way is the same one
    writing = true;
    const uint64_t generation = linkGeneration;
    auto bytes = std::make_shared<std::vector<uint8_t>>(frame);
    const TNXCustomMessage& wire = *current->Wire();
    // The transfer line is made only when it is logged: most links write none.
    std::string line = cb.transferLogged(true) ? FrameLine("Send: ", wire, frame.size()) : std::string();
    auto done = [this, generation, bytes, line = std::move(line)](const boost::system::error_code& error,
                                                                  size_t size) {
      if (generation != linkGeneration) return;
      writing = false;
      if (error) return LinkFailed(error);
      if (!line.empty()) cb.transfer(true, line, size);
      NoteActivity(true, size);
    };
    switch (transport) {
      case Transport::kTcp: asio::async_write(*tcpSocket, asio::buffer(*bytes), done); break;
      case Transport::kSerial: asio::async_write(*serialPort, asio::buffer(*bytes), done); break;
      case Transport::kUdp: udpSocket->async_send(asio::buffer(*bytes), done); break;
      case Transport::kModem:
        if (!modemWrite(*bytes, [done](bool written, size_t size) {
              done(written ? boost::system::error_code() : asio::error::broken_pipe, size);
            }))
          writing = false;
        break;
      case Transport::kNone: writing = false; break;
    }
  }

  void LinkFailed(const boost::system::error_code& error) {
    const bool byPeer = transport != Transport::kSerial &&
                        (error == asio::error::eof || error == asio::error::connection_reset ||
                         error == asio::error::connection_refused || error == asio::error::broken_pipe);
    Log(byPeer ? kLogInfo : kLogError, "Closed: " + peerText + " - " + error.message());
    const uint32_t sender = peerKey;
    CloseLink();
    if (!byPeer) Notify(WM_HN_MANAGER_CONNECTION_LOST, 0);
    auto closed = std::make_unique<netmsg::TNXChannel_SocketClosedMessage>();
    closed->MsgNumber = NextArrivalNumber();
    closed->Reason = byPeer ? 0 : 1;
    closed->ResultCode = byPeer ? 0 : E_HN_CHNL_READ_FAILED;
    Arrive(std::move(closed), sender);
    Notify(WM_HN_MANAGER_STATE, 1);
    EndWaiting(byPeer ? E_HN_CHNL_NOT_CONNECTED : E_HN_CHNL_READ_FAILED);
  }

  // Closes the link to the peer (not the listener).
  bool CloseLink() {
    const bool wasOpen = transport != Transport::kNone;
    FlushActivity();
    boost::system::error_code ignored;
    if (tcpSocket) tcpSocket->close(ignored);
    if (udpSocket) udpSocket->close(ignored);
    if (serialPort) serialPort->close(ignored);
    modemWrite = nullptr;
    tcpSocket.reset();
    udpSocket.reset();
    serialPort.reset();
    transport = Transport::kNone;
    ++linkGeneration;
    writing = false;
    reader.Reset();
    return wasOpen;
  }

  // Closes everything; what waits ends with `result`.
  bool CloseAll(HRESULT result) {
    bool wasOpen = CloseLink();
    if (acceptor) {
      boost::system::error_code ignored;
      acceptor->close(ignored);
      acceptor.reset();
      acceptPause.reset();
      ++acceptGeneration;
      listenPort = 0;
      cb.listening(0);
      wasOpen = true;
    }
    EndConnecting(result);
    EndWaiting(result);
    return wasOpen;
  }

  // ---- requests ----

  void Request(std::unique_ptr<TNXCustomMessage> message) {
    if (transport == Transport::kNone && !acceptor && !connecting)
      return Complete(std::move(message), E_HN_CHNL_NOT_CONNECTED);
    if (queue.size() >= kMaxWaitingPanelRequests) {
      Log(kLogError, "Send: " + std::to_string(kMaxWaitingPanelRequests) + " requests wait already");
      return Complete(std::move(message), E_HN_CHNL_WRITE_FAILED);
    }
    queue.push_back({std::move(message), nextOrder++});
    UpdateDisconnectTicks();
    Pump();
  }

  // Starts the next request when none is on the wire and a peer is there.
  void Pump() {
    if (current || transport == Transport::kNone || queue.empty()) return;
    auto next = std::min_element(queue.begin(), queue.end(), [](const Waiting& a, const Waiting& b) {
      if (a.message->Priority != b.message->Priority) return a.message->Priority < b.message->Priority;
      return a.order < b.order;
    });
    current = std::make_unique<Current>();
    current->top = std::move(next->message);
    queue.erase(next);
    current->batch = dynamic_cast<netmsg::TNXCustomBatchMessage*>(current->top.get());
    if (current->batch != nullptr) {
      current->itemCount = static_cast<uint32_t>(current->batch->InMsgList.Count());
      return NextInner();
    }
    if (IsLocal(*current->top)) return EndWire(E_HN_INVALID_MESSAGE, false);
    SendWire();
  }

  void NextInner() {
    netmsg::TNXCustomBatchMessage& batch = *current->batch;
    while (batch.InMsgList.Count() > 0) {
      current->inner = batch.InMsgList.Extract(batch.InMsgList.First());
      current->frame.clear();
      Notify(WM_HN_MANAGER_MSG_STARTED, static_cast<intptr_t>(current->inner->MsgNumber));
      if (IsLocal(*current->inner) || netmsg::IsBatchMessage(current->inner.get())) {
        Log(kLogError, "Send: " + current->inner->ClassName() + " does not go to a panel");
        EndWire(E_HN_INVALID_MESSAGE, false);
        return;  // EndWire went on with the next one
      }
      return SendWire();
    }
    // Every message is done.
    std::unique_ptr<Current> done = std::move(current);
    Complete(std::move(done->top), done->firstFailure);
    UpdateDisconnectTicks();
    Pump();
  }

  void SendWire() {
    TNXCustomMessage& wire = *current->Wire();
    if (current->nextFramed == &wire)
      current->frame = std::move(current->nextFrame);
    else
      current->frame = EncodeCmsFrame(wire);
    current->nextFramed = nullptr;
    current->nextFrame.clear();
    if (current->frame.empty() ||
        (transport == Transport::kUdp && current->frame.size() > kMaxDatagramFrame)) {
      Log(kLogError, "Send: " + wire.ClassName() + " #" + std::to_string(wire.MsgNumber) +
                         " does not fit a panel frame" +
                         (transport == Transport::kUdp ? " in one datagram" : ""));
      current->frame.clear();
      return EndWire(E_HN_INVALID_MESSAGE, false);
    }
    Write(current->frame);
    ArmAnswerTimer();
    FrameNext();
  }

  // Frames a batch's next message now, so that it goes out as soon as the present one is
  // answered.
  void FrameNext() {
    if (current->batch == nullptr || current->batch->InMsgList.Count() == 0) return;
    TNXCustomMessage* next = current->batch->InMsgList.First();
    if (next == nullptr || IsLocal(*next) || netmsg::IsBatchMessage(next)) return;
    try {
      current->nextFrame = EncodeCmsFrame(*next);
    } catch (...) {
      // Framed again when it is sent, where a failure is handled as ever.
      current->nextFrame.clear();
      return;
    }
    current->nextFramed = next;
  }

  void ArmAnswerTimer() {
    answerDue = true;
    answerDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(current->Wire()->TimeoutValue());
    // A wait that ends before the deadline looks again then.
    if (answerTimerWaiting && answerTimer.expiry() <= answerDeadline) return;
    WaitForAnswerDeadline();
  }

  void WaitForAnswerDeadline() {
    answerTimerWaiting = true;
    const uint64_t arming = ++answerArming;
    answerTimer.expires_at(answerDeadline);  // a wait for a later deadline ends here
    answerTimer.async_wait([this, arming](const boost::system::error_code& error) {
      if (error || arming != answerArming) return;
      answerTimerWaiting = false;
      if (!answerDue || !current) return;
      if (std::chrono::steady_clock::now() < answerDeadline) return WaitForAnswerDeadline();
      answerDue = false;
      TNXCustomMessage& wire = *current->Wire();
      if (!wire.CanRetry()) return EndWire(E_HN_MSG_TOO_MANY_RETRIES, false);
      ++wire.RetryCount;
      Notify(WM_HN_MANAGER_MSG_RETRIED, static_cast<intptr_t>(wire.MsgNumber));
      Write(current->frame);
      ArmAnswerTimer();
    });
  }

  // The message on the wire is done: answered (its result the answer's) or not.
  void EndWire(HRESULT result, bool answered) {
    answerDue = false;
    if (current->batch == nullptr) {
      std::unique_ptr<Current> done = std::move(current);
      Complete(std::move(done->top), result);
      UpdateDisconnectTicks();
      return Pump();
    }
    std::unique_ptr<TNXCustomMessage> inner = std::move(current->inner);
    inner->ResultCode = result;
    const auto number = static_cast<intptr_t>(inner->MsgNumber);
    if (result < 0) {
      if (current->firstFailure == 0) current->firstFailure = result;
      Notify(WM_HN_MANAGER_MSG_FAILED, number);
    }
    ++current->itemsDone;
    if (answered) Notify(WM_HN_MANAGER_MSG_PROGRESS, number);
    const TNXCustomMessage* answer = inner.get();
    current->batch->OutMsgList.Add(std::move(inner));
    if (answered && current->batch->FlowOptions.Contains(netmsg::TNXMessageFlowOption::moPostWMProgress)) {
      // The report copies the answer when it is told: the answer stays in the batch, which
      // is handed on only after it (what is held is told in order).
      Held report{Held::Kind::kProgress, 0, 0, nullptr, peerKey, 0};
      report.answer = answer;
      report.tag = current->batch->Tag;
      report.batchNumber = current->batch->MsgNumber;
      report.itemNumber = current->itemsDone;
      report.itemCount = current->itemCount;
      if (holding) {
        held.push_back(std::move(report));
      } else {
        cb.arrive(ProgressReport(report), peerKey);
      }
    }
    NextInner();
  }

  // Ends the request on the wire, if any, with `result`; a batch's message on the wire moves
  // to its OutMsgList with it.
  void EndCurrent(HRESULT result) {
    answerDue = false;
    if (!current) return;
    std::unique_ptr<Current> done = std::move(current);
    if (done->batch != nullptr && done->inner) {
      done->inner->ResultCode = result;
      done->batch->OutMsgList.Add(std::move(done->inner));
    }
    Complete(std::move(done->top), result);
  }

  // Ends every request waiting or on the wire with `result`.
  void EndWaiting(HRESULT result) {
    EndCurrent(result);
    std::list<Waiting> waiting;
    waiting.swap(queue);
    for (Waiting& w : waiting) Complete(std::move(w.message), result);
    UpdateDisconnectTicks();
  }

  // ---- the IP module's disconnect ----

  bool ModuleDisconnectWaits() const {
    if (current && (IsModuleDisconnect(current->top.get()) || IsModuleDisconnect(current->inner.get())))
      return true;
    return std::any_of(queue.begin(), queue.end(),
                       [](const Waiting& w) { return IsModuleDisconnect(w.message.get()); });
  }

  void UpdateDisconnectTicks() {
    if (ticking || !ModuleDisconnectWaits()) return;
    ticking = true;
    disconnectTicks.expires_after(kDisconnectTickPeriod);
    disconnectTicks.async_wait([this](const boost::system::error_code& error) {
      ticking = false;
      if (error || !ModuleDisconnectWaits()) return;
      Notify(WM_HN_MANAGER_DISCONNECTING, 0);
      UpdateDisconnectTicks();
    });
  }

  // ---- cancel ----

  void CancelAll(HRESULT result) {
    EndConnecting(result);
    EndWaiting(result);
  }

  bool CancelOne(const platform::Guid& guid, HRESULT result) {
    if (connecting && connecting->GUID() == guid) {
      EndConnecting(result);
      return true;
    }
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      if (it->message->GUID() == guid) {
        std::unique_ptr<TNXCustomMessage> message = std::move(it->message);
        queue.erase(it);
        Complete(std::move(message), result);
        UpdateDisconnectTicks();
        return true;
      }
    }
    if (current && current->top->GUID() == guid) {
      EndCurrent(result);
      UpdateDisconnectTicks();
      Pump();
      return true;
    }
    return false;
  }
};

PanelChannel::PanelChannel(asio::io_context& io, Callbacks callbacks)
    : impl_(std::make_unique<Impl>(io, std::move(callbacks))) {}

PanelChannel::~PanelChannel() = default;

bool PanelChannel::Takes(const TNXCustomMessage& message) {
  return IsChannelRequest(message) || !IsLocal(message);
}

void PanelChannel::Handle(std::unique_ptr<TNXCustomMessage> message) { impl_->Handle(std::move(message)); }

void PanelChannel::AttachModem(ModemWriter write) {
  Impl& p = *impl_;
  p.CloseAll(E_HN_CHNL_DISCONNECTING);
  p.modemWrite = std::move(write);
  p.transport = Impl::Transport::kModem;
  ++p.linkGeneration;
  p.writing = false;
  p.reader.Reset();
  p.peerKey = 0;
  p.peerText = "modem line";
  p.Log(kLogInfo, "Connect: modem line");
  p.Pump();
}

void PanelChannel::ModemBytes(const uint8_t* data, size_t size) {
  if (impl_->transport == Impl::Transport::kModem) impl_->OnBytes(data, size);
}

bool PanelChannel::OnModemCall() const { return impl_->transport == Impl::Transport::kModem; }

void PanelChannel::DetachModem(int32_t result) {
  Impl& p = *impl_;
  if (p.transport != Impl::Transport::kModem) return;
  p.CloseLink();
  p.EndWaiting(result);
}

void PanelChannel::CancelAll(int32_t result) { impl_->CancelAll(result); }

bool PanelChannel::CancelOne(const platform::Guid& guid, int32_t result) {
  return impl_->CancelOne(guid, result);
}

bool PanelChannel::Close(int32_t waitingResult) { return impl_->CloseAll(waitingResult); }

}  // namespace halvion_network
