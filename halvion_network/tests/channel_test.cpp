// The library's channels met through real sockets on 127.0.0.1 and a pseudo-terminal, with
// the configuration chain the receiver driver sends.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "halvion_network/frame_fields.h"
#include "halvion_network/hn_manager.h"
#include "halvion_network/tests/test_support.h"
#include "netmsg/channel_messages.h"
#include "netmsg/debug_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/reporting_frame.h"
#include "netmsg/reporting_messages.h"
#include "netmsg/service_messages.h"
#include "platform/thread_messages.h"

namespace channel_test {

using hn_test::Bytes;
using hn_test::OwnerThread;
using hn_test::TestManager;
using namespace netmsg;

using hn_test::ReadExactly;
using hn_test::Readable;
using hn_test::ReportingFrame;

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

uint16_t LocalPortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// A panel's IP module: a UDP socket on 127.0.0.1.
class UdpPeer {
 public:
  // Sends from `host` (127.0.0.1 unless given: another loopback address is another sender).
  explicit UdpPeer(uint32_t host = INADDR_LOOPBACK) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = Loopback(0);
    address.sin_addr.s_addr = htonl(host);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }
  ~UdpPeer() { ::close(fd_); }
  uint16_t port() const { return LocalPortOf(fd_); }
  void SendTo(uint16_t port, const Bytes& bytes) {
    const sockaddr_in to = Loopback(port);
    ASSERT_EQ(::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                       sizeof to),
              static_cast<ssize_t>(bytes.size()));
  }
  Bytes Receive() {
    Bytes bytes(70000);
    if (!Readable(fd_)) return {};
    const ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), 0);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
  }

 private:
  int fd_ = -1;
};

// The automation software connected over TCP.
class TcpPeer {
 public:
  // `receiveBuffer` above 0: a small one, so that a peer that does not read soon makes the
  // library's writes go out in pieces.
  explicit TcpPeer(uint16_t port, int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0)
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const sockaddr_in to = Loopback(port);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  }
  ~TcpPeer() { Close(); }
  bool connected() const { return connected_; }
  void Write(const Bytes& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  Bytes Read(size_t count) { return ReadExactly(fd_, count); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

Bytes DataOf(const TNXStreamMessage& message) { return message.Data.Bytes(); }

// A datagram from the local panel at `port` as the frame it arrived as.
void ExpectFrameOf(const TNXPID0011_Message& frame, const Bytes& datagram, uint16_t port) {
  EXPECT_EQ(DataOf(frame), datagram);
  EXPECT_EQ(frame.SenderMAC.Bytes(), Bytes(datagram.begin() + 6, datagram.begin() + 12));
  EXPECT_EQ(frame.SenderIPAddress.Bytes(), Bytes({127, 0, 0, 1}));
  EXPECT_EQ(frame.SenderPort, port);
}

// The driver's chain for a channel, up to (not including) its connect or listen message.
void ConfigureChain(TestManager& manager, TNXConfigSelectStackTypes stack, bool qp903,
                    int32_t heartBeat, TNXCustomMessage& protocol) {
  TNXConfigPanelMessage panel;
  panel.QueueLowRatio = 10;
  panel.HeartBeatTimeout = heartBeat;
  TNXConfigSelectStackMessage select;
  select.StackOverQP903 = qp903;
  select.StackType = stack;
  TNXDebugChannelMessage channelDebug;
  channelDebug.PostTransmit = true;
  channelDebug.PostReceive = true;
  TNXDebugConfigMessage config;
  config.Enable = true;
  config.FlagsApp = 7;
  TNXDebugODSMessage ods;
  TNXDebugFileMessage file;
  file.Directory = "/nonexistent";
  TNXCustomMessage* chain[] = {&config, &ods, &file, &panel, &select, &channelDebug, &protocol};
  for (TNXCustomMessage* step : chain) {
    ASSERT_EQ(manager.Push(*step), HN_OK) << step->ClassName();
    auto answer = manager.Answer<TNXCustomMessage>(step->MsgNumber);
    ASSERT_NE(answer, nullptr) << step->ClassName();
    EXPECT_EQ(answer->ClassName(), step->ClassName());
    EXPECT_EQ(answer->ResultCode, 0) << step->ClassName();
    EXPECT_EQ(answer->GetGUIDStr(), step->GetGUIDStr());
  }
}

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK); }
  void TearDown() override {
    hn_set_bind_address(nullptr);
    hn_set_locating_service(nullptr);
  }

  // A WAN listening on a free port of 127.0.0.1; returns the port.
  uint16_t StartWan(TestManager& wan, int32_t heartBeat = 15000) {
    TNXPID0011_ConfigureProtocol protocol;
    protocol.IPAddress.Assign({127, 0, 0, 1});
    protocol.IPPort = 0;
    ConfigureChain(wan, TNXConfigSelectStackTypes::csConfigSelectStack_HVNET, true, heartBeat,
                   protocol);
    return ListenWan(wan);
  }

  // The WAN's listen on a free port of 127.0.0.1; returns the port.
  uint16_t ListenWan(TestManager& wan) {
    TNXChannel_ListenSocketMessage listen;
    listen.Port = 0;
    listen.UDP = true;
    auto answer = wan.Call(listen);
    EXPECT_EQ(answer->ResultCode, 0);
    EXPECT_NE(answer->Port, 0);
    uint16_t port = 0;
    EXPECT_EQ(hn_test_local_port(wan.id(), &port), HN_OK);
    EXPECT_EQ(answer->Port, port);
    return port;
  }

  // An output device listening on TCP; returns the port.
  uint16_t StartOutputTcp(TestManager& output) {
    TNXPID0011_ConfigureOutputProtocol protocol;
    ConfigureChain(output, TNXConfigSelectStackTypes::csConfigSelectStack_AutSoft, false, 20000,
                   protocol);
    TNXChannel_ListenSocketMessage listen;
    listen.Port = 0;
    listen.UDP = false;
    listen.Tag = 4102;
    auto answer = output.Call(listen);
    EXPECT_EQ(answer->ResultCode, 0);
    EXPECT_EQ(answer->Tag, 4102);
    return static_cast<uint16_t>(answer->Port);
  }
};

std::unique_ptr<TNXPID0011_RawMessage> RawMessage(const Bytes& bytes) {
  auto raw = std::make_unique<TNXPID0011_RawMessage>();
  raw->SetData(bytes);
  raw->RetryCountMax = 0;
  raw->FlowOptions = {};
  raw->Tag = 4099;
  return raw;
}

// Datagrams to a WAN: frames of several sizes, which arrive whole, and what cannot be a
// reporting frame, which is dropped before it costs the owner anything.
struct DatagramCase {
  const char* what;
  Bytes datagram;
  bool arrives;
};

std::vector<DatagramCase> DatagramCases() {
  const Bytes full = ReportingFrame(64);
  auto noStart = full;
  noStart[0] = 0xA4;
  auto badCrc = full;
  badCrc[20] ^= 0xFF;
  auto longer = full;
  longer[4] = 51;  // one byte more than the datagram holds
  auto trailing = full;
  trailing.push_back(0xEE);
  return {
      {"full frame", full, true},
      {"header only", ReportingFrame(14), true},
      {"largest", ReportingFrame(2048, 7), true},
      {"bytes after the stated length", trailing, true},
      {"shorter than a header", Bytes(full.begin(), full.begin() + 13), false},
      {"short", Bytes(5, 1), false},
      {"no start byte", noStart, false},
      {"CRC mismatch", badCrc, false},
      {"length beyond the datagram", longer, false},
      {"over the bound", Bytes(2049, 0xA5), false},
  };
}

TEST_F(ChannelTest, WanTakesFramesAndSendsReplies) {
  OwnerThread owner;
  TestManager wan(owner);
  const uint16_t port = StartWan(wan);
  UdpPeer panel;

  // Frames arrive with the MAC address of bytes 6 to 11; after a datagram that is dropped
  // the next frame is the next to arrive.
  for (const DatagramCase& c : DatagramCases()) {
    SCOPED_TRACE(c.what);
    panel.SendTo(port, c.datagram);
    const Bytes marker = ReportingFrame(20, 0x42);
    if (!c.arrives) panel.SendTo(port, marker);
    auto arrived = wan.NextArrivalAs<TNXPID0011_Message>();
    ASSERT_NE(arrived, nullptr);
    const Bytes& expected = c.arrives ? c.datagram : marker;
    ExpectFrameOf(*arrived, expected, panel.port());
    EXPECT_TRUE(wan.WaitNotification(WM_HN_MANAGER_RX, static_cast<intptr_t>(expected.size())));
  }

  // A reply goes out as one datagram to the address and port it names.
  TNXPID0011_Message reply;
  reply.SetData({'r', 'e', 'p', 'l', 'y'});
  reply.SenderIPAddress.Assign({127, 0, 0, 1});
  reply.SenderPort = panel.port();
  auto sent = wan.Call(reply);
  EXPECT_EQ(sent->ResultCode, 0);
  EXPECT_EQ(panel.Receive(), Bytes({'r', 'e', 'p', 'l', 'y'}));
  EXPECT_TRUE(wan.WaitNotification(WM_HN_MANAGER_TX, 5));
  // The same given by its fields, as the driver gives its replies.
  TNXPID0011_Message byFields;
  byFields.SetData({'f', 'i', 'e', 'l', 'd', 's'});
  byFields.SenderIPAddress.Assign({127, 0, 0, 1});
  byFields.SenderPort = panel.port();
  EXPECT_EQ(wan.Call(byFields, true)->ResultCode, 0);
  EXPECT_EQ(panel.Receive(), Bytes({'f', 'i', 'e', 'l', 'd', 's'}));
  EXPECT_TRUE(wan.WaitNotification(WM_HN_MANAGER_TX, 6));

  // A reply that names no address cannot go out, whichever way it is pushed.
  TNXPID0011_Message nowhere;
  nowhere.SetData({1});
  EXPECT_EQ(wan.Call(nowhere)->ResultCode, E_HN_INVALID_MESSAGE);
  TNXPID0011_Message nowhereByFields;
  nowhereByFields.SetData({1});
  EXPECT_EQ(wan.Call(nowhereByFields, true)->ResultCode, E_HN_INVALID_MESSAGE);

  // Stopping: cancel-all, then disconnect; the port is free again.
  TNXCancelAllMessage cancel;
  cancel.Priority = 3;
  EXPECT_EQ(wan.Call(cancel)->ResultCode, 0);
  TNXChannel_DisconnectMessage disconnect;
  disconnect.Priority = 3;
  EXPECT_EQ(wan.Call(disconnect)->ResultCode, 0);
  uint16_t none = 0;
  EXPECT_EQ(hn_test_local_port(wan.id(), &none), E_HN_FAIL);
  EXPECT_TRUE(wan.WaitNotification(WM_HN_MANAGER_STATE, 1));
}

// How arrivals of one manager are taken, as the driver takes them: each by the number of its
// notification, in the order they came.
class ArrivalTaker {
 public:
  explicit ArrivalTaker(TestManager& manager) : manager_(manager) {}

  // The number of the next arrival (0 when none came).
  uint32_t Next() {
    const long at = manager_.owner().WaitForMatch(cursor_, [&](const platform::ThreadMessage& m) {
      return m.message == WM_HN_MANAGER_EVENT && m.wParam == manager_.id();
    });
    if (at < 0) return 0;
    cursor_ = static_cast<size_t>(at) + 1;
    return static_cast<uint32_t>(manager_.owner().Received()[static_cast<size_t>(at)].lParam);
  }
  std::unique_ptr<TNXCustomMessage> AsStream(uint32_t number) {
    Bytes bytes;
    EXPECT_EQ(hn_test::TakeInto(bytes, [&](hn_stream* s) { return hn_manager_event(manager_.id(), number, s); }),
              HN_OK);
    return bytes.empty() ? nullptr : hn_test::Decode(bytes);
  }
  // The message built from the arrival's fields; `status` the call's, `frame` what it gave.
  std::unique_ptr<TNXCustomMessage> AsFields(uint32_t number, int32_t* status = nullptr,
                                             hn_frame* given = nullptr) {
    hn_frame frame{};
    frame.size = sizeof frame;
    const int32_t got = hn_test::TakeInto(
        room_, [&](hn_stream* s) { return hn_manager_event_frame(manager_.id(), number, &frame, s); });
    if (status != nullptr) *status = got;
    if (given != nullptr) *given = frame;
    if (got != HN_OK) return nullptr;
    return halvion_network::BuildFrameMessage(frame);
  }

 private:
  TestManager& manager_;
  size_t cursor_ = 0;
  Bytes room_;
};

// A message's stream with what each arrival draws for itself (GUID, start time) and its
// number set aside: two arrivals of the same bytes then give the same.
Bytes WithoutWhatIsDrawn(TNXCustomMessage& message) {
  EXPECT_GT(message.StartTime, 0);
  message.SetGUIDStr("{00000000-0000-0000-0000-000000000001}");
  message.SetStartTime(1);
  message.MsgNumber = 0;
  return hn_test::Encode(message);
}

// Arrivals taken by their fields (hn_manager_event_frame) are the messages their streams are:
// a manager holds them as streams until its first such call (which then finds the message not
// held as fields and leaves it), and afterwards as fields, which hn_manager_event still gives
// as the same stream; frames and bytes of the same datagram rebuild the same message whichever
// way they are taken, each is taken once and in the order it came, and a call the library
// cannot serve takes nothing.
TEST_F(ChannelTest, ArrivalsTakenByTheirFieldsAreTheMessagesOfTheirStreams) {
  OwnerThread owner;
  TestManager wan(owner);
  const uint16_t port = StartWan(wan);
  UdpPeer panel;
  ArrivalTaker take(wan);
  const Bytes frame = ReportingFrame(64);

  panel.SendTo(port, frame);
  const uint32_t first = take.Next();
  int32_t status = HN_OK;
  EXPECT_EQ(take.AsFields(first, &status), nullptr);
  EXPECT_EQ(status, E_HN_NOT_AS_FIELDS);
  auto asHeldBefore = take.AsStream(first);
  ASSERT_NE(asHeldBefore, nullptr);

  // The same datagram after the first call, taken both ways: the same message.
  panel.SendTo(port, frame);
  panel.SendTo(port, frame);
  hn_frame given{};
  auto byFields = take.AsFields(take.Next(), &status, &given);
  ASSERT_EQ(status, HN_OK);
  ASSERT_NE(byFields, nullptr);
  EXPECT_EQ(given.kind, static_cast<uint32_t>(HN_FRAME_PANEL));
  EXPECT_EQ(given.options, 0u);
  auto byStream = take.AsStream(take.Next());
  ASSERT_NE(byStream, nullptr);
  EXPECT_EQ(&byFields->ClassInfo(), &TNXPID0011_Message::StaticClassInfo());
  EXPECT_EQ(&byStream->ClassInfo(), &TNXPID0011_Message::StaticClassInfo());
  EXPECT_NE(byFields->GetGUIDStr(), byStream->GetGUIDStr());
  const Bytes expected = WithoutWhatIsDrawn(*asHeldBefore);
  EXPECT_EQ(WithoutWhatIsDrawn(*byFields), expected);
  EXPECT_EQ(WithoutWhatIsDrawn(*byStream), expected);
  // Checked as it arrived, and its digest worked out, over the frame's stated length only.
  EXPECT_EQ(given.checks, HN_FRAME_CHECKED);
  EXPECT_EQ(given.frame_digest, netmsg::ReportingFrameDigest(frame));
  auto& panelFrame = static_cast<TNXPID0011_Message&>(*byFields);
  EXPECT_EQ(DataOf(panelFrame), frame);
  EXPECT_EQ(panelFrame.SenderMAC.Bytes(), Bytes(frame.begin() + 6, frame.begin() + 12));
  EXPECT_EQ(panelFrame.SenderIPAddress.Bytes(), Bytes({127, 0, 0, 1}));
  EXPECT_EQ(panelFrame.SenderPort, panel.port());

  // Frames of several sizes taken in turns both ways: each once, in the order sent.
  std::vector<Bytes> sent;
  for (uint8_t i = 0; i < 8; ++i) {
    sent.push_back(ReportingFrame(14 + i * 290u, static_cast<uint8_t>(i * 31)));
    panel.SendTo(port, sent.back());
  }
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    const uint32_t number = take.Next();
    auto arrived = i % 2 == 0 ? take.AsFields(number, &status) : take.AsStream(number);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->MsgNumber, number);
    EXPECT_EQ(DataOf(static_cast<TNXStreamMessage&>(*arrived)), sent[i]);
    take.AsFields(number, &status);
    EXPECT_EQ(status, E_HN_MESSAGE_NOT_FOUND);
    Bytes none;
    EXPECT_EQ(hn_test::TakeInto(none, [&](hn_stream* s) { return hn_manager_event(wan.id(), number, s); }),
              E_HN_MESSAGE_NOT_FOUND);
  }

  // A call that cannot be served takes nothing: the message is there for the next.
  panel.SendTo(port, frame);
  const uint32_t number = take.Next();
  const size_t needed = frame.size() + 6 + 4 + asHeldBefore->GetGUIDStr().size();
  Bytes room(needed);
  hn_frame out{};
  out.size = sizeof out;
  hn_stream small{room.data(), static_cast<uint32_t>(needed - 1), 0};
  EXPECT_EQ(hn_manager_event_frame(wan.id(), number, &out, &small), E_HN_BUFFER_OVERFLOW);
  EXPECT_EQ(small.size, needed);
  hn_stream fits{room.data(), static_cast<uint32_t>(room.size()), 0};
  hn_frame otherLayout = out;
  otherLayout.size = sizeof out - 4;
  hn_stream noBuffer{nullptr, 16, 0};
  EXPECT_EQ(hn_manager_event_frame(wan.id(), number, nullptr, &fits), E_HN_INVALIDARG);
  EXPECT_EQ(hn_manager_event_frame(wan.id(), number, &otherLayout, &fits), E_HN_INVALIDARG);
  EXPECT_EQ(hn_manager_event_frame(wan.id(), number, &out, nullptr), E_HN_INVALIDARG);
  EXPECT_EQ(hn_manager_event_frame(wan.id(), number, &out, &noBuffer), E_HN_INVALIDARG);
  EXPECT_EQ(hn_manager_event_frame(0xFFFFFFF0u, number, &out, &fits), E_HN_INVALID_SESSION);
  ASSERT_EQ(hn_manager_event_frame(wan.id(), number, &out, &fits), HN_OK);
  EXPECT_EQ(fits.size, needed);
  EXPECT_EQ(Bytes(out.data, out.data + out.data_size), frame);
  EXPECT_EQ(out.msg_number, number);

  // Bytes from the automation software: each byte a message of its own, taken by its fields
  // (no MAC nor address), in the order written; a notice is no frame and stays for its stream.
  TestManager output(owner);
  const uint16_t outputPort = StartOutputTcp(output);
  ArrivalTaker fromOutput(output);
  TcpPeer automation(outputPort);
  ASSERT_TRUE(automation.connected());
  const uint32_t notice = fromOutput.Next();
  EXPECT_EQ(fromOutput.AsFields(notice, &status), nullptr);
  EXPECT_EQ(status, E_HN_NOT_AS_FIELDS);
  ASSERT_NE(dynamic_cast<TNXChannel_AcceptIncomingSocketConnectionMessage*>(fromOutput.AsStream(notice).get()),
            nullptr);
  automation.Write({0x06, 0x15, 'S'});
  for (uint8_t expectedByte : Bytes{0x06, 0x15, 'S'}) {
    hn_frame raw{};
    auto answer = fromOutput.AsFields(fromOutput.Next(), &status, &raw);
    ASSERT_EQ(status, HN_OK);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(raw.kind, static_cast<uint32_t>(HN_FRAME_RAW));
    EXPECT_EQ(raw.checks, 0u);
    EXPECT_EQ(raw.sender_mac, nullptr);
    EXPECT_EQ(raw.sender_ip_address, nullptr);
    EXPECT_EQ(&answer->ClassInfo(), &TNXPID0011_RawMessage::StaticClassInfo());
    EXPECT_EQ(DataOf(static_cast<TNXStreamMessage&>(*answer)), Bytes({expectedByte}));
  }
}

// A panel's frame taken by its fields says whether the library checked it as it arrived and
// gives its digest, over the frame's stated length (bytes after it in the datagram are not
// the frame's); with the check turned off nothing is said, and the owner checks for itself.
TEST_F(ChannelTest, AFrameTakenByItsFieldsSaysWhetherItWasChecked) {
  OwnerThread owner;
  TestManager wan(owner);
  const uint16_t port = StartWan(wan);
  UdpPeer panel;
  ArrivalTaker take(wan);
  panel.SendTo(port, ReportingFrame(20));
  const uint32_t first = take.Next();
  take.AsFields(first);  // not held as fields yet; from now on they are
  take.AsStream(first);

  const Bytes frame = ReportingFrame(64, 7);
  Bytes longer = frame;
  longer.insert(longer.end(), {0x00, 0x5A, 0xFF});
  const Bytes garbage(40, 0x11);
  struct Case {
    const char* what;
    bool check;
    const Bytes& sent;
    uint32_t checks;
    uint64_t digest;
  };
  const Case cases[] = {
      {"a frame", true, frame, HN_FRAME_CHECKED, netmsg::ReportingFrameDigest(frame)},
      {"bytes after the frame", true, longer, HN_FRAME_CHECKED, netmsg::ReportingFrameDigest(frame)},
      {"the check off", false, frame, 0u, 0u},
      {"garbage with the check off", false, garbage, 0u, 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hn_test_set_frame_check(c.check ? 1 : 0);
    panel.SendTo(port, c.sent);
    hn_frame given{};
    int32_t status = HN_OK;
    auto arrived = take.AsFields(take.Next(), &status, &given);
    ASSERT_EQ(status, HN_OK);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(DataOf(static_cast<TNXStreamMessage&>(*arrived)), c.sent);
    EXPECT_EQ(given.checks, c.checks);
    EXPECT_EQ(given.frame_digest, c.digest);
  }
  hn_test_set_frame_check(1);
}

// Datagrams held as their fields (once the owner takes arrivals so) go through the same
// checks as those made into messages: what cannot be a reporting frame is dropped, a frame
// sent again arrives again as a message of its own (refusing a replay is the owner's
// concern), and the bound of held messages and its shares hold as before.
TEST_F(ChannelTest, DatagramsHeldAsTheirFieldsPassTheSameChecks) {
  OwnerThread owner;
  TestManager wan(owner);
  const uint16_t port = StartWan(wan);
  UdpPeer panel;
  ArrivalTaker take(wan);
  int32_t status = HN_OK;
  // Nothing is held yet: the call finds nothing, and from now on arrivals are held as fields.
  EXPECT_EQ(take.AsFields(0x40000000u, &status), nullptr);
  EXPECT_EQ(status, E_HN_MESSAGE_NOT_FOUND);

  for (const DatagramCase& c : DatagramCases()) {
    SCOPED_TRACE(c.what);
    panel.SendTo(port, c.datagram);
    const Bytes marker = ReportingFrame(20, 0x42);
    if (!c.arrives) panel.SendTo(port, marker);
    const uint32_t number = take.Next();
    auto arrived = take.AsFields(number, &status);
    ASSERT_EQ(status, HN_OK);
    auto* frame = dynamic_cast<TNXPID0011_Message*>(arrived.get());
    ASSERT_NE(frame, nullptr);
    const Bytes& expected = c.arrives ? c.datagram : marker;
    ExpectFrameOf(*frame, expected, panel.port());
    EXPECT_TRUE(wan.WaitNotification(WM_HN_MANAGER_RX, static_cast<intptr_t>(expected.size())));
  }

  // The same frame twice: two messages, each with its own number and GUID.
  const Bytes again = ReportingFrame(40, 9);
  panel.SendTo(port, again);
  panel.SendTo(port, again);
  const uint32_t firstNumber = take.Next();
  const uint32_t secondNumber = take.Next();
  EXPECT_NE(firstNumber, secondNumber);
  auto first = take.AsFields(firstNumber);
  auto second = take.AsFields(secondNumber);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->GetGUIDStr(), second->GetGUIDStr());
  EXPECT_EQ(DataOf(static_cast<TNXStreamMessage&>(*first)), again);
  EXPECT_EQ(DataOf(static_cast<TNXStreamMessage&>(*second)), again);

  // Nobody takes: one panel fills the bound (in steps, so that no datagram waits long in the
  // socket), and what it sends beyond is not kept; a panel at another address still gets in,
  // in place of the newest message of the first.
  constexpr size_t kBound = 1024;  // unsolicited messages a manager holds
  std::vector<uint32_t> held;
  for (size_t i = 0; i < kBound; ++i) {
    panel.SendTo(port, ReportingFrame(20, static_cast<uint8_t>(i)));
    if (i % 64 == 63 || i + 1 == kBound)
      while (held.size() <= i) held.push_back(take.Next());
  }
  ASSERT_EQ(held.size(), kBound);
  for (int i = 0; i < 3; ++i) panel.SendTo(port, ReportingFrame(20, 0x77));
  UdpPeer other(INADDR_LOOPBACK + 1);
  const Bytes fromOther = ReportingFrame(30, 0x55);
  other.SendTo(port, fromOther);
  auto inPlace = take.AsFields(take.Next(), &status);
  ASSERT_EQ(status, HN_OK);
  auto* otherFrame = dynamic_cast<TNXPID0011_Message*>(inPlace.get());
  ASSERT_NE(otherFrame, nullptr);
  EXPECT_EQ(DataOf(*otherFrame), fromOther);
  EXPECT_EQ(otherFrame->SenderIPAddress.Bytes(), Bytes({127, 0, 0, 2}));
  EXPECT_EQ(take.AsFields(held.back(), &status), nullptr);
  EXPECT_EQ(status, E_HN_MESSAGE_NOT_FOUND);
  auto oldest = take.AsFields(held.front(), &status);
  ASSERT_EQ(status, HN_OK);
  EXPECT_EQ(DataOf(static_cast<TNXStreamMessage&>(*oldest)), ReportingFrame(20, 0));
}

// Messages handed over while the pushing thread holds its wake-ups (as the driver's
// state-machine thread does for a run of notifications) reach the channel's thread when they
// are released, in the order pushed: replies go out in order, a reply pushed behind a
// disconnect finds no socket, and after a new listen replies go out again. A manager deleted
// before the release leaves nothing to wake.
TEST_F(ChannelTest, HandOversHeldByThePusherKeepTheirOrder) {
  OwnerThread owner;
  TestManager wan(owner);
  StartWan(wan);
  UdpPeer panel;
  const auto replyTo = [&](const Bytes& data) {
    auto reply = std::make_unique<TNXPID0011_Message>();
    reply->SetData(data);
    reply->SenderIPAddress.Assign({127, 0, 0, 1});
    reply->SenderPort = panel.port();
    reply->RetryCountMax = 0;
    return reply;
  };

  std::vector<std::unique_ptr<TNXPID0011_Message>> replies;
  {
    platform::HeldWakes held;
    for (uint8_t i = 0; i < 5; ++i) {
      replies.push_back(replyTo({'r', i}));
      ASSERT_EQ(wan.Push(*replies.back()), HN_OK);
    }
  }
  for (uint8_t i = 0; i < 5; ++i) {
    EXPECT_EQ(wan.Answer<TNXPID0011_Message>(replies[i]->MsgNumber)->ResultCode, 0);
    EXPECT_EQ(panel.Receive(), Bytes({'r', i}));
  }

  // Link down: the reply pushed behind the disconnect finds no socket.
  TNXChannel_DisconnectMessage disconnect;
  disconnect.Priority = 3;
  auto late = replyTo({'l', 'a', 't', 'e'});
  {
    platform::HeldWakes held;
    ASSERT_EQ(wan.Push(disconnect), HN_OK);
    ASSERT_EQ(wan.Push(*late), HN_OK);
    held.Release();
    EXPECT_EQ(wan.Answer<TNXChannel_DisconnectMessage>(disconnect.MsgNumber)->ResultCode, 0);
    EXPECT_EQ(wan.Answer<TNXPID0011_Message>(late->MsgNumber)->ResultCode, E_HN_CHNL_NOT_CONNECTED);
  }

  // Listening again: replies go out again, and the late one never went.
  ListenWan(wan);
  auto again = replyTo({'a', 'g', 'a', 'i', 'n'});
  {
    platform::HeldWakes held;
    ASSERT_EQ(wan.Push(*again), HN_OK);
  }
  EXPECT_EQ(wan.Answer<TNXPID0011_Message>(again->MsgNumber)->ResultCode, 0);
  EXPECT_EQ(panel.Receive(), Bytes({'a', 'g', 'a', 'i', 'n'}));

  // Deleted while its wake-up is held: the release finds nothing to wake.
  TestManager gone(owner);
  StartWan(gone);
  auto orphan = replyTo({'o'});
  {
    platform::HeldWakes held;
    ASSERT_EQ(gone.Push(*orphan), HN_OK);
    gone.Delete();
  }
  hn_stream none{nullptr, 0, 0};
  EXPECT_EQ(hn_manager_pop(gone.id(), orphan->MsgNumber, &none), E_HN_INVALID_SESSION);
}

// A burst of replies to several panels, handed over at once as the driver's state-machine
// thread hands over a run of them, goes out in batches: every reply reaches its panel whole
// and in the order pushed, also when a call sends only some of its batch and when the
// socket's buffer is full (the replies then wait for room, and those behind them too).
TEST_F(ChannelTest, BurstsOfRepliesReachEveryPanelWholeAndInOrder) {
  OwnerThread owner;
  TestManager wan(owner);
  StartWan(wan);
  std::vector<std::unique_ptr<UdpPeer>> panels;
  for (int i = 0; i < 4; ++i) panels.push_back(std::make_unique<UdpPeer>());
  struct Case {
    const char* what;
    uint32_t perCall;
    uint32_t fullEvery;
  };
  const Case cases[] = {
      {"whole batches", 0, 0},
      {"some of a batch a call", 3, 0},
      {"some a call, the buffer full every other call", 5, 2},
      {"the buffer full at every call", 0, 1},
  };
  constexpr uint8_t kReplies = 40;  // to each panel
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(hn_test_limit_datagram_sends(c.perCall, c.fullEvery), HN_OK);
    const size_t from = owner.Received().size();
    std::vector<std::unique_ptr<TNXPID0011_Message>> replies;
    {
      platform::HeldWakes held;
      for (uint8_t n = 0; n < kReplies; ++n) {
        for (uint8_t p = 0; p < panels.size(); ++p) {
          auto reply = std::make_unique<TNXPID0011_Message>();
          reply->SetData(Bytes(1 + (n % 7) * 50, static_cast<uint8_t>(p * kReplies + n)));
          reply->SenderIPAddress.Assign({127, 0, 0, 1});
          reply->SenderPort = panels[p]->port();
          reply->RetryCountMax = 0;
          replies.push_back(std::move(reply));
          ASSERT_EQ(wan.Push(*replies.back()), HN_OK);
        }
      }
    }
    for (const auto& reply : replies) {
      auto answer = wan.Answer<TNXPID0011_Message>(reply->MsgNumber);
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(answer->ResultCode, 0);
    }
    // The transfer notices count every byte sent, each reply before its completion.
    std::map<uint32_t, size_t> sizes;
    size_t sentBytes = 0;
    for (const auto& reply : replies) {
      sizes[reply->MsgNumber] = static_cast<size_t>(reply->Data.Size());
      sentBytes += static_cast<size_t>(reply->Data.Size());
    }
    size_t counted = 0;
    size_t completed = 0;
    const std::vector<platform::ThreadMessage> received = owner.Received();
    for (size_t at = from; at < received.size(); ++at) {
      const platform::ThreadMessage& m = received[at];
      if (m.wParam != wan.id()) continue;
      if (m.message == WM_HN_MANAGER_TX) counted += static_cast<size_t>(m.lParam);
      if (m.message != WM_HN_MANAGER_MSG_COMPLETED) continue;
      const auto it = sizes.find(static_cast<uint32_t>(m.lParam));
      if (it == sizes.end()) continue;
      completed += it->second;
      ASSERT_LE(completed, counted) << "a reply completed before its bytes were counted";
    }
    EXPECT_EQ(counted, sentBytes);
    for (uint8_t p = 0; p < panels.size(); ++p) {
      for (uint8_t n = 0; n < kReplies; ++n)
        ASSERT_EQ(panels[p]->Receive(), Bytes(1 + (n % 7) * 50, static_cast<uint8_t>(p * kReplies + n)))
            << "panel " << int{p} << ", reply " << int{n};
    }
  }
  ASSERT_EQ(hn_test_limit_datagram_sends(0, 0), HN_OK);
}

// A burst of frames from several panels, read by the channel many a call: the read notices
// count every byte kept, each frame's only after its arrival was announced, and the last of
// them reaches the owner asleep between bursts.
TEST_F(ChannelTest, BurstsOfFramesAreCountedExactlyAfterTheirArrivals) {
  OwnerThread owner;
  TestManager wan(owner);
  const uint16_t port = StartWan(wan);
  ArrivalTaker take(wan);
  std::vector<std::unique_ptr<UdpPeer>> panels;
  for (int i = 0; i < 3; ++i) panels.push_back(std::make_unique<UdpPeer>());
  constexpr int kFrames = 150;  // a burst, far under the bound of held arrivals
  for (int burst = 0; burst < 3; ++burst) {
    SCOPED_TRACE(burst);
    const size_t from = owner.Received().size();
    size_t sentBytes = 0;
    for (int i = 0; i < kFrames; ++i) {
      const Bytes frame = ReportingFrame(14 + static_cast<size_t>((i * 7 + burst) % 60) * 5,
                                         static_cast<uint8_t>(i));
      panels[static_cast<size_t>(i) % panels.size()]->SendTo(port, frame);
      sentBytes += frame.size();
      // Now and then one that is not a frame: dropped, never counted.
      if (i % 40 == 0) panels[0]->SendTo(port, Bytes(9, 0x5A));
    }
    std::map<uint32_t, size_t> sizes;
    for (int i = 0; i < kFrames; ++i) {
      const uint32_t number = take.Next();
      ASSERT_NE(number, 0u);
      auto arrived = take.AsStream(number);
      auto* frame = dynamic_cast<TNXPID0011_Message*>(arrived.get());
      ASSERT_NE(frame, nullptr);
      sizes[number] = static_cast<size_t>(frame->Data.Size());
    }
    // Every byte counted, at last by a notice that comes to an owner with nothing else to do.
    size_t counted = 0;
    for (size_t at = from; counted < sentBytes; ++at) {
      const long found = owner.WaitForMatch(at, [&](const platform::ThreadMessage& m) {
        return m.message == WM_HN_MANAGER_RX && m.wParam == wan.id();
      });
      ASSERT_GE(found, 0) << counted << " of " << sentBytes << " bytes counted";
      at = static_cast<size_t>(found);
      counted += static_cast<size_t>(owner.Received()[at].lParam);
    }
    EXPECT_EQ(counted, sentBytes);
    // Each frame counted only after its arrival was announced.
    const std::vector<platform::ThreadMessage> received = owner.Received();
    counted = 0;
    size_t announced = 0;
    for (size_t at = from; at < received.size(); ++at) {
      const platform::ThreadMessage& m = received[at];
      if (m.wParam != wan.id()) continue;
      if (m.message == WM_HN_MANAGER_EVENT && sizes.count(static_cast<uint32_t>(m.lParam)) != 0)
        announced += sizes[static_cast<uint32_t>(m.lParam)];
      if (m.message != WM_HN_MANAGER_RX) continue;
      counted += static_cast<size_t>(m.lParam);
      ASSERT_LE(counted, announced) << "bytes counted before their arrival";
    }
  }
}

TEST_F(ChannelTest, HeartBeatTicksAtTheConfiguredTimeOut) {
  OwnerThread owner;
  TestManager wan(owner);
  StartWan(wan, 20);
  size_t from = 0;
  for (int tick = 0; tick < 3; ++tick) {
    const long at = owner.WaitForMatch(from, [&](const platform::ThreadMessage& m) {
      return m.message == WM_HN_MANAGER_TICK && m.wParam == wan.id() && m.lParam == 0;
    });
    ASSERT_GE(at, 0);
    from = static_cast<size_t>(at) + 1;
  }
}

// A locating service that takes one registration and answers as told.
class LocatingService {
 public:
  explicit LocatingService(std::string answer) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(0);
    ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    thread_ = std::thread([this, answer] {
      const int peer = ::accept(listener_, nullptr, nullptr);
      if (peer < 0) return;
      std::string line;
      char c = 0;
      while (line.size() < 200 && Readable(peer) && ::read(peer, &c, 1) == 1) {
        line += c;
        if (c == '\n') break;
      }
      request_ = line;
      if (!answer.empty()) (void)::write(peer, answer.data(), answer.size());
      ::close(peer);
    });
  }
  ~LocatingService() {
    thread_.join();
    ::close(listener_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(LocalPortOf(listener_)); }
  // The request line, once the exchange is over.
  std::string Request() {
    thread_.join();
    thread_ = std::thread([] {});
    return request_;
  }

 private:
  int listener_ = -1;
  std::thread thread_;
  std::string request_;
};

TEST_F(ChannelTest, LocatingServiceQueryNeverReportsASuccessItDidNotGet) {
  OwnerThread owner;
  TestManager wan(owner);
  StartWan(wan);
  auto query = [&](int32_t task) {
    TNXQueryDNSMessage message;
    message.Task = task;
    message.IPAddress = "10.0.0.5";
    message.IPPort = 10000;
    return wan.Call(message);
  };

  // No service configured: a negative result, as the driver's trouble needs.
  auto none = query(1);
  EXPECT_EQ(none->ResultCode, E_HN_DNS_REGISTER_FAILED);
  EXPECT_FALSE(none->TaskSucceeded);
  EXPECT_EQ(none->ErrorCode, E_HN_DNS_REGISTER_FAILED);
  EXPECT_FALSE(none->ErrorText.empty());
  // Tasks other than the query (0) and the registration (1) are not known.
  EXPECT_EQ(query(2)->ResultCode, E_HN_TASK_NOTFOUND);

  struct Case {
    const char* answer;
    int32_t result;
  };
  const Case cases[] = {{"OK\r\n", 0},
                        {"OK registered\n", 0},
                        {"NO\r\n", E_HN_DNS_REGISTER_FAILED},
                        {"OKAY\n", E_HN_DNS_REGISTER_FAILED},
                        {"", E_HN_DNS_REGISTER_FAILED}};  // closes without a word
  for (const Case& c : cases) {
    LocatingService service(c.answer);
    ASSERT_EQ(hn_set_locating_service(service.address().c_str()), HN_OK);
    auto answer = query(1);
    EXPECT_EQ(answer->ResultCode, c.result) << c.answer;
    EXPECT_EQ(answer->TaskSucceeded, c.result == 0) << c.answer;
    EXPECT_EQ(service.Request(), "REGISTER 10.0.0.5 10000\r\n");
  }
  EXPECT_EQ(hn_set_locating_service("no port"), E_HN_INVALIDARG);
}

TEST_F(ChannelTest, OutputDeviceOverTcpCarriesRawBytesBothWays) {
  OwnerThread owner;
  TestManager output(owner);
  const uint16_t port = StartOutputTcp(output);

  // Nothing connected yet: the bytes cannot go, at once or after their retries.
  auto early = RawMessage({0x0A});
  EXPECT_EQ(output.Call(*early)->ResultCode, E_HN_CHNL_NOT_CONNECTED);
  auto earlyByFields = RawMessage({0x0A});
  EXPECT_EQ(output.Call(*earlyByFields, true)->ResultCode, E_HN_CHNL_NOT_CONNECTED);
  auto retried = RawMessage({0x0A});
  retried->RetryCountMax = 2;
  retried->RetryTimeout = 1;
  auto retriedAnswer = output.Call(*retried);
  EXPECT_EQ(retriedAnswer->ResultCode, E_HN_CHNL_NOT_CONNECTED);
  EXPECT_EQ(retriedAnswer->RetryCount, 2u);
  EXPECT_TRUE(output.WaitNotification(WM_HN_MANAGER_MSG_RETRIED, retried->MsgNumber));

  auto automation = std::make_unique<TcpPeer>(port);
  ASSERT_TRUE(automation->connected());
  auto connected = output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>();
  ASSERT_NE(connected, nullptr);
  EXPECT_EQ(connected->ResultCode, 0);
  EXPECT_EQ(connected->Address, "127.0.0.1");
  EXPECT_EQ(connected->Port, port);
  EXPECT_TRUE(output.WaitNotification(WM_HN_MANAGER_STATE, 0));

  // An event out, written as it is.
  const Bytes event = {0x0A, '5', '0', '1', '2', ' ', '1', '8', '1', '1', '3', '1', 0x14};
  auto raw = RawMessage(event);
  EXPECT_EQ(output.Call(*raw)->ResultCode, 0);
  EXPECT_EQ(automation->Read(event.size()), event);
  EXPECT_TRUE(output.WaitNotification(WM_HN_MANAGER_TX, static_cast<intptr_t>(event.size())));
  // And given by its fields, as the driver gives its events.
  const Bytes next = {0x0A, '5', '0', '1', '3', 0x14};
  auto byFields = RawMessage(next);
  EXPECT_EQ(output.Call(*byFields, true)->ResultCode, 0);
  EXPECT_EQ(automation->Read(next.size()), next);
  EXPECT_TRUE(output.WaitNotification(WM_HN_MANAGER_TX, static_cast<intptr_t>(next.size())));

  // Answers in: every byte a message of its own, also when several come in one write.
  automation->Write({0x06, 0x06});
  automation->Write({0x15, 'S'});
  for (uint8_t expected : Bytes{0x06, 0x06, 0x15, 'S'}) {
    auto answer = output.NextArrivalAs<TNXPID0011_RawMessage>();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(DataOf(*answer), Bytes({expected}));
  }

  // The automation software leaves: a closed notice and a failed connection notice.
  automation->Close();
  auto closed = output.NextArrivalAs<TNXChannel_SocketClosedMessage>();
  ASSERT_NE(closed, nullptr);
  EXPECT_LT(closed->ResultCode, 0);
  EXPECT_EQ(closed->Reason, 0);
  auto left = output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>();
  ASSERT_NE(left, nullptr);
  EXPECT_LT(left->ResultCode, 0);
  EXPECT_TRUE(output.WaitNotification(WM_HN_MANAGER_STATE, 1));

  // It comes back, and a second connection takes over from the first.
  TcpPeer again(port);
  ASSERT_TRUE(again.connected());
  EXPECT_EQ(output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>()->ResultCode, 0);
  TcpPeer takeover(port);
  ASSERT_TRUE(takeover.connected());
  auto replaced = output.NextArrivalAs<TNXChannel_SocketClosedMessage>();
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->Reason, 2);
  EXPECT_LT(output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>()->ResultCode, 0);
  EXPECT_EQ(output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>()->ResultCode, 0);
  auto toNew = RawMessage({'S'});
  EXPECT_EQ(output.Call(*toNew)->ResultCode, 0);
  EXPECT_EQ(takeover.Read(1), Bytes({'S'}));
}

// An answer taker is offered every byte the automation software writes, in its order, also
// after it left one; what it takes does not arrive, what it leaves arrives in order, every
// byte is counted, and once the taker is gone the bytes arrive as ever.
TEST_F(ChannelTest, AnAnswerTakerIsOfferedEveryByteInItsOrder) {
  OwnerThread owner;
  TestManager output(owner);
  const uint16_t port = StartOutputTcp(output);
  struct Taker {
    std::mutex mutex;
    Bytes offered;
    static int32_t Offer(void* context, uint32_t, uint8_t byte) {
      auto& self = *static_cast<Taker*>(context);
      std::lock_guard lock(self.mutex);
      self.offered.push_back(byte);
      return byte == 0x06 ? 1 : 0;  // takes the ACKs, leaves the rest
    }
    Bytes Offered() {
      std::lock_guard lock(mutex);
      return offered;
    }
  } taker;
  ASSERT_EQ(hn_manager_set_answer_taker(output.id(), &Taker::Offer, &taker), HN_OK);

  TcpPeer automation(port);
  ASSERT_TRUE(automation.connected());
  ASSERT_NE(output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>(), nullptr);
  const Bytes written = {0x06, 'S', 0x06, 0x15, 0x06};
  automation.Write(written);
  for (uint8_t expected : Bytes{'S', 0x15}) {
    auto answer = output.NextArrivalAs<TNXPID0011_RawMessage>();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(DataOf(*answer), Bytes({expected}));
  }
  size_t received = 0;
  for (int wait = 0; wait < 500 && received < written.size(); ++wait) {
    received = 0;
    for (const auto& m : owner.Received())
      if (m.message == WM_HN_MANAGER_RX && m.wParam == output.id()) received += static_cast<size_t>(m.lParam);
    if (received < written.size()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(received, written.size());
  EXPECT_EQ(taker.Offered(), written);

  ASSERT_EQ(hn_manager_set_answer_taker(output.id(), nullptr, nullptr), HN_OK);
  automation.Write({0x06});
  auto answer = output.NextArrivalAs<TNXPID0011_RawMessage>();
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(DataOf(*answer), Bytes({0x06}));
  EXPECT_EQ(taker.Offered(), written);
}

// The transmit and receive notices of a read the answer taker took whole, with those of the
// writes its pushes made on the channel's thread meanwhile, are offered to an activity taker
// together and in their order, with the count of those posted to the owner before; declined,
// they reach the owner in that order; a read with a byte left posts them as ever, the write's
// notice before the byte left.
TEST_F(ChannelTest, AnActivityTakerIsOfferedTheNoticesOfAReadTakenWhole) {
  OwnerThread owner;
  TestManager output(owner);
  const uint16_t port = StartOutputTcp(output);
  struct Takers {
    std::mutex mutex;
    bool take = true;
    struct Offer {
      uint64_t posted;
      std::vector<std::pair<uint32_t, intptr_t>> notices;
    };
    std::vector<Offer> offers;
    // Each ACK is taken and answered with the next message, as the driver's taker does.
    static int32_t Answer(void*, uint32_t id, uint8_t byte) {
      if (byte != 0x06) return 0;
      auto raw = RawMessage({'M', 'M'});
      hn_frame frame{};
      if (!halvion_network::FrameOfMessage(*raw, frame)) return 0;
      frame.options = HN_PUSH_UNANNOUNCED | HN_PUSH_UNANSWERED;
      return hn_manager_push_frame(id, &frame) == HN_OK ? 1 : 0;
    }
    static int32_t Activity(void* context, uint32_t, uint64_t posted, const hn_notice* notices,
                            uint32_t count) {
      auto& self = *static_cast<Takers*>(context);
      std::lock_guard lock(self.mutex);
      Offer& offer = self.offers.emplace_back(Offer{posted, {}});
      for (uint32_t i = 0; i < count; ++i) offer.notices.emplace_back(notices[i].message, notices[i].count);
      return self.take ? 1 : 0;
    }
    std::vector<Offer> Offers() {
      std::lock_guard lock(mutex);
      return offers;
    }
    void Take(bool on) {
      std::lock_guard lock(mutex);
      take = on;
    }
  } takers;
  ASSERT_EQ(hn_manager_set_answer_taker(output.id(), &Takers::Answer, &takers), HN_OK);
  ASSERT_EQ(hn_manager_set_activity_taker(output.id(), &Takers::Activity, &takers), HN_OK);
  TcpPeer automation(port);
  ASSERT_TRUE(automation.connected());
  ASSERT_NE(output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>(), nullptr);
  // The output channel's transmit and receive notices the owner got, in their order.
  const auto activity = [&] {
    std::vector<std::pair<uint32_t, intptr_t>> got;
    for (const auto& m : owner.Received())
      if ((m.message == WM_HN_MANAGER_TX || m.message == WM_HN_MANAGER_RX) && m.wParam == output.id())
        got.emplace_back(m.message, m.lParam);
    return got;
  };
  const auto waitFor = [](auto&& done) {
    for (int wait = 0; wait < 1000 && !done(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
  };
  using Notices = std::vector<std::pair<uint32_t, intptr_t>>;
  const Notices oneAnswer = {{WM_HN_MANAGER_TX, 2}, {WM_HN_MANAGER_RX, 1}};

  // Taken: the owner hears nothing of them.
  automation.Write({0x06});
  EXPECT_EQ(automation.Read(2), Bytes({'M', 'M'}));
  ASSERT_TRUE(waitFor([&] { return takers.Offers().size() == 1; }));
  EXPECT_EQ(takers.Offers()[0].posted, 0u);
  EXPECT_EQ(takers.Offers()[0].notices, oneAnswer);
  // Declined: posted to the owner, in their order, and counted.
  takers.Take(false);
  automation.Write({0x06});
  EXPECT_EQ(automation.Read(2), Bytes({'M', 'M'}));
  ASSERT_TRUE(waitFor([&] { return activity().size() == 2; }));
  EXPECT_EQ(activity(), oneAnswer);
  ASSERT_EQ(takers.Offers().size(), 2u);
  EXPECT_EQ(takers.Offers()[1].posted, 0u);
  EXPECT_EQ(takers.Offers()[1].notices, oneAnswer);
  takers.Take(true);
  automation.Write({0x06});
  EXPECT_EQ(automation.Read(2), Bytes({'M', 'M'}));
  ASSERT_TRUE(waitFor([&] { return takers.Offers().size() == 3; }));
  EXPECT_EQ(takers.Offers()[2].posted, 2u);
  // A byte left: nothing offered, the write's notice before the byte, the read's after it.
  automation.Write({0x06, 'S'});
  EXPECT_EQ(automation.Read(2), Bytes({'M', 'M'}));
  auto left = output.NextArrivalAs<TNXPID0011_RawMessage>();
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(DataOf(*left), Bytes({'S'}));
  ASSERT_TRUE(waitFor([&] { return activity().size() == 4; }));
  EXPECT_EQ(activity(), Notices({{WM_HN_MANAGER_TX, 2}, {WM_HN_MANAGER_RX, 1}, {WM_HN_MANAGER_TX, 2},
                                 {WM_HN_MANAGER_RX, 2}}));
  size_t txAt = 0, byteAt = 0, rxAt = 0, at = 0;
  for (const auto& m : owner.Received()) {
    ++at;
    if (m.wParam != output.id()) continue;
    if (m.message == WM_HN_MANAGER_TX) txAt = at;
    if (m.message == WM_HN_MANAGER_EVENT) byteAt = at;
    if (m.message == WM_HN_MANAGER_RX) rxAt = at;
  }
  EXPECT_LT(txAt, byteAt);
  EXPECT_LT(byteAt, rxAt);
  EXPECT_EQ(takers.Offers().size(), 3u);

  // Once the taker is gone the notices go to the owner one by one.
  ASSERT_EQ(hn_manager_set_activity_taker(output.id(), nullptr, nullptr), HN_OK);
  automation.Write({0x06});
  EXPECT_EQ(automation.Read(2), Bytes({'M', 'M'}));
  ASSERT_TRUE(waitFor([&] { return activity().size() == 6; }));
  EXPECT_EQ(takers.Offers().size(), 3u);
  ASSERT_EQ(hn_manager_set_answer_taker(output.id(), nullptr, nullptr), HN_OK);
}

// The payload of message `index` of the stream tests below.
Bytes Chunk(size_t index, size_t size) {
  Bytes bytes(size);
  for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<uint8_t>(index * 7 + k / 251 + k);
  return bytes;
}

// How often the owner heard `message` of this manager with that lParam.
size_t CountNotices(OwnerThread& owner, uint32_t manager, uint32_t message, intptr_t lParam) {
  size_t count = 0;
  for (const auto& m : owner.Received())
    if (m.message == message && m.wParam == manager && m.lParam == lParam) ++count;
  return count;
}

// Replies pushed by their fields with no answer wanted, as the driver pushes them, go out
// without being made into messages: each reaches its panel whole and in order, also when the
// socket's buffer is full at every call, and one whose send fails is retried as its fields
// say (a notice a retry) and then dropped without a notice of failure or an answer.
TEST_F(ChannelTest, UnansweredFramesGoOutInOrderAndAreRetriedOnAFailedSend) {
  OwnerThread owner;
  TestManager wan(owner);
  StartWan(wan);
  UdpPeer first;
  UdpPeer second;
  const auto push = [&](const Bytes& data, const Bytes& to, uint16_t port,
                        uint32_t retries) {
    TNXPID0011_Message reply;
    reply.SetData(data);
    reply.SenderIPAddress.Assign(to);
    reply.SenderPort = port;
    reply.RetryCountMax = retries;
    reply.RetryTimeout = 1;
    hn_frame frame{};
    EXPECT_TRUE(halvion_network::FrameOfMessage(reply, frame));
    frame.options = HN_PUSH_UNANSWERED;
    EXPECT_EQ(hn_manager_push_frame(wan.id(), &frame), HN_OK);
    return reply.MsgNumber;
  };
  const Bytes loopback = {127, 0, 0, 1};
  for (const uint32_t fullEvery : {0u, 1u}) {
    SCOPED_TRACE(fullEvery);
    ASSERT_EQ(hn_test_limit_datagram_sends(0, fullEvery), HN_OK);
    {
      platform::HeldWakes held;
      for (uint8_t n = 0; n < 30; ++n) {
        push(Bytes(1 + n * 9, n), loopback, first.port(), 0);
        push(Bytes(2 + n * 5, static_cast<uint8_t>(100 + n)), loopback, second.port(), 0);
      }
    }
    for (uint8_t n = 0; n < 30; ++n) {
      ASSERT_EQ(first.Receive(), Bytes(1 + n * 9, n)) << int{n};
      ASSERT_EQ(second.Receive(), Bytes(2 + n * 5, static_cast<uint8_t>(100 + n))) << int{n};
    }
  }
  ASSERT_EQ(hn_test_limit_datagram_sends(0, 0), HN_OK);

  // A broadcast address without the broadcast option: every send of it is refused.
  const uint32_t refused = push({'x'}, Bytes({255, 255, 255, 255}), 9, 2);
  ASSERT_TRUE(wan.WaitNotification(WM_HN_MANAGER_MSG_RETRIED, refused));
  push({'a', 'f', 't', 'e', 'r'}, loopback, first.port(), 0);
  EXPECT_EQ(first.Receive(), Bytes({'a', 'f', 't', 'e', 'r'}));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // for the second retry
  EXPECT_EQ(CountNotices(owner, wan.id(), WM_HN_MANAGER_MSG_RETRIED, refused), 2u);
  EXPECT_EQ(CountNotices(owner, wan.id(), WM_HN_MANAGER_MSG_FAILED, refused), 0u);
  hn_stream none{nullptr, 0, 0};
  EXPECT_EQ(hn_manager_pop(wan.id(), refused, &none), E_HN_MESSAGE_NOT_FOUND);
}

TEST_F(ChannelTest, OutputDeviceKeepsTheOrderOfItsBytesThroughAFullSendBuffer) {
  OwnerThread owner;
  TestManager output(owner);
  const uint16_t port = StartOutputTcp(output);
  // Without transfer lines, any pushing thread writes itself.
  TNXDebugChannelMessage quiet;
  quiet.PostTransmit = false;
  quiet.PostReceive = false;
  ASSERT_EQ(output.Call(quiet)->ResultCode, 0);
  TcpPeer automation(port, 4096);
  ASSERT_TRUE(automation.connected());
  ASSERT_NE(output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>(), nullptr);

  // Pushed one after another while the peer reads nothing: far more than the socket takes;
  // every other one given by its fields.
  constexpr size_t kMessages = 96;
  constexpr size_t kSize = 32768;
  std::vector<uint32_t> numbers;
  Bytes expected;
  for (size_t i = 0; i < kMessages; ++i) {
    auto raw = RawMessage(Chunk(i, kSize));
    ASSERT_EQ(i % 2 == 0 ? output.Push(*raw) : output.PushFields(*raw), HN_OK);
    numbers.push_back(raw->MsgNumber);
    const Bytes chunk = Chunk(i, kSize);
    expected.insert(expected.end(), chunk.begin(), chunk.end());
  }
  // Everything arrives whole and in the order pushed.
  EXPECT_EQ(automation.Read(expected.size()) == expected, true);
  for (uint32_t number : numbers) {
    auto answer = output.Answer<TNXPID0011_RawMessage>(number);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->ResultCode, 0);
  }
  // One transfer notice each, of the whole message however it went out.
  EXPECT_EQ(CountNotices(owner, output.id(), WM_HN_MANAGER_TX, kSize), kMessages);
  for (uint32_t number : numbers)
    EXPECT_EQ(CountNotices(owner, output.id(), WM_HN_MANAGER_MSG_COMPLETED, number), 1u);

  // Once the buffer has drained, a short message goes straight out, and the answer to it
  // comes after its notices.
  auto event = RawMessage({0x0A, '1', 0x14});
  ASSERT_EQ(output.Push(*event), HN_OK);
  EXPECT_EQ(automation.Read(3), Bytes({0x0A, '1', 0x14}));
  EXPECT_EQ(output.Answer<TNXPID0011_RawMessage>(event->MsgNumber)->ResultCode, 0);

  // Short messages one after another, as the driver's events go, both ways: whole and in
  // order. With the debug log on, those past the first lines of the log's second are written
  // by the pushing thread itself.
  const std::string log = ::testing::TempDir() + "channel_test_direct.log";
  ASSERT_EQ(hn_test_set_debug_log(log.c_str()), HN_OK);
  Bytes shortOnes;
  for (uint8_t i = 0; i < 40; ++i) {
    const Bytes bytes = {0x0A, i, static_cast<uint8_t>(i + 1), 0x14};
    auto raw = RawMessage(bytes);
    ASSERT_EQ(i % 2 == 0 ? output.Push(*raw) : output.PushFields(*raw), HN_OK);
    EXPECT_EQ(output.Answer<TNXPID0011_RawMessage>(raw->MsgNumber)->ResultCode, 0);
    // Until the channel's thread no longer counts it on its way (just after its notice).
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    shortOnes.insert(shortOnes.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(automation.Read(shortOnes.size()), shortOnes);
  EXPECT_EQ(hn_test_set_debug_log(nullptr), HN_OK);
  std::remove(log.c_str());
}

TEST_F(ChannelTest, OutputDeviceSendsWholeMessagesToTheNextPeerAfterALinkDiesMidWrite) {
  OwnerThread owner;
  TestManager output(owner);
  const uint16_t port = StartOutputTcp(output);
  auto first = std::make_unique<TcpPeer>(port, 4096);
  ASSERT_TRUE(first->connected());
  ASSERT_NE(output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>(), nullptr);

  constexpr size_t kMessages = 96;
  constexpr size_t kSize = 32768;
  std::vector<uint32_t> numbers;
  for (size_t i = 0; i < kMessages; ++i) {
    auto raw = RawMessage(Chunk(i, kSize));
    raw->RetryCountMax = 20;
    raw->RetryTimeout = 50;
    ASSERT_EQ(output.Push(*raw), HN_OK);
    numbers.push_back(raw->MsgNumber);
  }
  // The peer takes a little, then dies with the rest unread; another one comes and takes
  // everything.
  EXPECT_EQ(first->Read(1000).size(), 1000u);
  first->Close();
  ASSERT_NE(output.NextArrivalAs<TNXChannel_SocketClosedMessage>(), nullptr);
  const int second = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in to = Loopback(port);
  ASSERT_EQ(::connect(second, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
  std::atomic<bool> done{false};
  Bytes got;
  std::thread reader([&] {
    for (;;) {
      pollfd p{second, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) {
        if (done) return;
        continue;
      }
      uint8_t buffer[65536];
      const ssize_t n = ::read(second, buffer, sizeof buffer);
      if (n <= 0) return;
      got.insert(got.end(), buffer, buffer + n);
    }
  });

  // Every message completes once.
  for (uint32_t number : numbers) {
    EXPECT_NE(output.Answer<TNXPID0011_RawMessage>(number), nullptr);
    EXPECT_EQ(CountNotices(owner, output.id(), WM_HN_MANAGER_MSG_COMPLETED, number), 1u);
  }
  done = true;
  reader.join();
  ::close(second);
  // What the second peer got is whole messages, each at most once: never the rest of one
  // that the first peer had begun to take.
  ASSERT_GT(got.size(), 0u);
  ASSERT_EQ(got.size() % kSize, 0u);
  std::vector<bool> seen(kMessages, false);
  for (size_t at = 0; at < got.size(); at += kSize) {
    const Bytes piece(got.begin() + static_cast<std::ptrdiff_t>(at),
                      got.begin() + static_cast<std::ptrdiff_t>(at + kSize));
    size_t index = kMessages;
    for (size_t i = 0; i < kMessages && index == kMessages; ++i)
      if (!seen[i] && piece == Chunk(i, kSize)) index = i;
    ASSERT_LT(index, kMessages) << "not a whole message at byte " << at;
    seen[index] = true;
  }
}

// Bytes for the automation software pushed by their fields with no answer wanted, as the
// driver pushes its events in ACK mode: the pushing thread writes what the socket takes and
// leaves the rest to the channel's thread; the peer gets every message whole and in order,
// and nothing is reported back for them.
TEST_F(ChannelTest, UnansweredFramesWrittenInPartByThePusherGoOutWhole) {
  OwnerThread owner;
  TestManager output(owner);
  const uint16_t port = StartOutputTcp(output);
  TcpPeer automation(port, 4096);
  ASSERT_TRUE(automation.connected());
  ASSERT_NE(output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>(), nullptr);

  // More than the socket's buffers take while the peer does not read: one write goes out in
  // part. Each message near the most one may carry.
  constexpr size_t kMessages = 160;
  constexpr size_t kSize = 65000;
  Bytes expected;
  std::vector<uint32_t> numbers;
  for (size_t i = 0; i < kMessages; ++i) {
    const Bytes data = Chunk(i, kSize);
    auto raw = RawMessage(data);
    hn_frame frame{};
    ASSERT_TRUE(halvion_network::FrameOfMessage(*raw, frame));
    frame.options = HN_PUSH_UNANNOUNCED | HN_PUSH_UNANSWERED;
    ASSERT_EQ(hn_manager_push_frame(output.id(), &frame), HN_OK);
    expected.insert(expected.end(), data.begin(), data.end());
    numbers.push_back(raw->MsgNumber);
  }
  EXPECT_EQ(automation.Read(expected.size()), expected);
  auto after = RawMessage({'E'});
  EXPECT_EQ(output.Call(*after)->ResultCode, 0);
  EXPECT_EQ(automation.Read(1), Bytes({'E'}));
  for (uint32_t number : numbers) {
    const auto n = static_cast<intptr_t>(number);
    EXPECT_EQ(CountNotices(owner, output.id(), WM_HN_MANAGER_MSG_COMPLETED, n), 0u);
    EXPECT_EQ(CountNotices(owner, output.id(), WM_HN_MANAGER_MSG_FAILED, n), 0u);
  }
}

TEST_F(ChannelTest, OutputDeviceOverAPseudoTerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string path = ::ttyname(slave);
  ASSERT_EQ(hn_set_serial_port_path(7, path.c_str()), HN_OK);
  ASSERT_EQ(hn_set_serial_port_path(9, "/nonexistent/tty"), HN_OK);

  OwnerThread owner;
  TestManager output(owner);
  TNXPID0011_ConfigureOutputProtocol protocol;
  ConfigureChain(output, TNXConfigSelectStackTypes::csConfigSelectStack_AutSoft, false, 20000,
                 protocol);
  TNXChannel_ConnectSerialMessage missing;
  missing.SerialPort = 9;
  missing.BaudRate = 9600;
  EXPECT_EQ(output.Call(missing)->ResultCode, E_HN_CHNL_CONNECT_FAILED);

  TNXChannel_ConnectSerialMessage connect;
  connect.SerialPort = 7;
  connect.BaudRate = 9600;
  connect.ShareMode = 3;
  auto connected = output.Call(connect);
  EXPECT_EQ(connected->ResultCode, 0);
  EXPECT_EQ(connected->SerialPort, 7);
  EXPECT_TRUE(output.WaitNotification(WM_HN_MANAGER_STATE, 0));
  ::close(slave);  // the library holds its own descriptor of the line

  // Bytes out, exactly as pushed (no line-end translation on the way).
  const Bytes event = {0x0A, '1', '\n', '\r', 0x14};
  auto raw = RawMessage(event);
  EXPECT_EQ(output.Call(*raw)->ResultCode, 0);
  EXPECT_EQ(ReadExactly(master, event.size()), event);

  // Answer bytes in, one message each.
  const uint8_t answers[] = {0x06, 0x06, 0x0D};
  ASSERT_EQ(::write(master, answers, sizeof answers), 3);
  for (uint8_t expected : answers) {
    auto answer = output.NextArrivalAs<TNXPID0011_RawMessage>();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(DataOf(*answer), Bytes({expected}));
  }

  // The line goes away: the library reports it closed.
  ::close(master);
  auto closed = output.NextArrivalAs<TNXChannel_SocketClosedMessage>();
  ASSERT_NE(closed, nullptr);
  EXPECT_LT(closed->ResultCode, 0);
  EXPECT_TRUE(output.WaitNotification(WM_HN_MANAGER_STATE, 1));
  hn_set_serial_port_path(7, nullptr);
  hn_set_serial_port_path(9, nullptr);
}

TEST_F(ChannelTest, CancelEndsWaitingMessages) {
  OwnerThread owner;
  TestManager output(owner);
  StartOutputTcp(output);

  // Two messages waiting for their next try, far away.
  auto first = RawMessage({1});
  auto second = RawMessage({2});
  for (auto* raw : {first.get(), second.get()}) {
    raw->RetryCountMax = 5;
    raw->RetryTimeout = 600000;
    ASSERT_EQ(output.Push(*raw), HN_OK);
    ASSERT_TRUE(output.WaitNotification(WM_HN_MANAGER_MSG_RETRIED, raw->MsgNumber));
  }

  TNXCancelMsgMessage one;
  one.TargetGUID = second->GUID();
  EXPECT_EQ(output.Call(one)->ResultCode, 0);
  EXPECT_EQ(output.Answer<TNXPID0011_RawMessage>(second->MsgNumber)->ResultCode,
            E_HN_MSG_CANCELLED);
  TNXCancelMsgMessage unknown;
  EXPECT_EQ(output.Call(unknown)->ResultCode, E_HN_MESSAGE_NOT_FOUND);

  TNXCancelAllMessage all;
  EXPECT_EQ(output.Call(all)->ResultCode, 0);
  EXPECT_EQ(output.Answer<TNXPID0011_RawMessage>(first->MsgNumber)->ResultCode, E_HN_MSG_CANCELLED);
}

TEST_F(ChannelTest, MessagesThatNoChannelHereCarriesFail) {
  OwnerThread owner;
  TestManager manager(owner);
  // No stack chosen: nothing to listen or connect with.
  TNXChannel_ListenSocketMessage listen;
  listen.Port = 0;
  EXPECT_EQ(manager.Call(listen)->ResultCode, E_HN_CHNL_CONNECT_FAILED);
  auto raw = RawMessage({6});
  EXPECT_EQ(manager.Call(*raw)->ResultCode, E_HN_INVALID_MESSAGE);
  TNXDetectHalvionDevice probe;
  probe.SetData({1, 2});
  EXPECT_EQ(manager.Call(probe)->ResultCode, E_HN_INVALID_MESSAGE);
  TNXBatchMessage batch;
  EXPECT_EQ(manager.Call(batch)->ResultCode, E_HN_INVALID_MESSAGE);
  TNXChannel_ConnectSocketMessage outgoing;
  EXPECT_EQ(manager.Call(outgoing)->ResultCode, E_HN_INVALID_MESSAGE);

  // The central station's channel does not listen on UDP, nor does it take a GSM modem (a
  // modem goes under the SMS stack).
  TNXConfigSelectStackMessage cms;
  cms.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_CSMControl;
  EXPECT_EQ(manager.Call(cms)->ResultCode, 0);
  TNXChannel_ListenSocketMessage cmsListen;
  cmsListen.Port = 0;
  cmsListen.Tag = 4102;
  cmsListen.UDP = true;
  EXPECT_EQ(manager.Call(cmsListen)->ResultCode, E_HN_CHNL_CONNECT_FAILED);
  TNXChannel_ConnectGPRSModemMessage modem;
  EXPECT_EQ(manager.Call(modem)->ResultCode, E_HN_CHNL_CONNECT_FAILED);

  // A WAN listens on UDP only.
  TNXConfigSelectStackMessage wanStack;
  wanStack.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_HVNET;
  EXPECT_EQ(manager.Call(wanStack)->ResultCode, 0);
  TNXChannel_ListenSocketMessage tcpWan;
  tcpWan.Port = 0;
  tcpWan.UDP = false;
  EXPECT_EQ(manager.Call(tcpWan)->ResultCode, E_HN_CHNL_CONNECT_FAILED);
  EXPECT_TRUE(manager.WaitNotification(WM_HN_MANAGER_MSG_FAILED, raw->MsgNumber));
}

TEST_F(ChannelTest, UnsolicitedMessagesAreBoundedAndShared) {
  OwnerThread owner;
  TestManager output(owner);
  const uint16_t port = StartOutputTcp(output);
  TcpPeer automation(port);
  ASSERT_TRUE(automation.connected());
  ASSERT_TRUE(output.WaitNotification(WM_HN_MANAGER_EVENT, 0, true));  // the notice
  // Nobody takes what arrives: the connection notice and 1023 more (from no address) fill
  // the manager; the address holding most gets nothing more in.
  const Bytes one = {1};
  for (int i = 0; i < 1023; ++i) ASSERT_EQ(hn_test_inject_event(output.id(), 1, one.data(), 1), HN_OK);
  EXPECT_EQ(hn_test_inject_event(output.id(), 1, one.data(), 1), E_HN_BUFFER_OVERFLOW);

  // The automation software holds one: its bytes still get in, each in place of the newest
  // message of the address holding most. Their read is counted as always.
  automation.Write({0x06, 0x15, 0x06});
  intptr_t counted = 0;
  size_t from = 0;
  while (counted < 3) {
    const long at = owner.WaitForMatch(from, [&](const platform::ThreadMessage& m) {
      return m.message == WM_HN_MANAGER_RX && m.wParam == output.id();
    });
    ASSERT_GE(at, 0);
    counted += owner.Received()[static_cast<size_t>(at)].lParam;
    from = static_cast<size_t>(at) + 1;
  }
  std::vector<uint32_t> announced;
  for (const auto& m : owner.Received())
    if (m.message == WM_HN_MANAGER_EVENT && m.wParam == output.id() && m.lParam != 1)
      announced.push_back(static_cast<uint32_t>(m.lParam));
  ASSERT_EQ(announced.size(), 4u);  // the notice and the three bytes
  Bytes taken;
  for (uint32_t number : announced) {
    EXPECT_EQ(hn_test::TakeInto(
                  taken, [&](hn_stream* s) { return hn_manager_event(output.id(), number, s); }),
              HN_OK);
  }
  int injectedLeft = 0;
  while (hn_test::TakeInto(
             taken, [&](hn_stream* s) { return hn_manager_event(output.id(), 1, s); }) == HN_OK)
    ++injectedLeft;
  EXPECT_EQ(injectedLeft, 1020);

  // Taking makes room.
  EXPECT_EQ(hn_test_inject_event(output.id(), 1, one.data(), 1), HN_OK);
}

TEST_F(ChannelTest, DeleteClosesTheChannelAndStopsItsNotifications) {
  OwnerThread owner;
  auto wan = std::make_unique<TestManager>(owner);
  const uint16_t wanPort = StartWan(*wan, 10);
  auto output = std::make_unique<TestManager>(owner);
  const uint16_t outputPort = StartOutputTcp(*output);
  TcpPeer automation(outputPort);
  ASSERT_TRUE(automation.connected());
  ASSERT_NE(output->NextArrival(), nullptr);

  // Frames keep coming while the WAN is deleted.
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    UdpPeer panel;
    while (!stop) panel.SendTo(wanPort, ReportingFrame(20, 7));
  });
  const uint32_t wanId = wan->id(), outputId = output->id();
  wan->Delete();
  output->Delete();
  stop = true;
  flood.join();

  // After a marker the owner posts to itself, nothing more comes from either manager,
  // however the far side knocks.
  const auto marker = [&](uintptr_t tag) {
    platform::PostThreadMessage(owner.id(), platform::WM_USER, tag, 0);
    return owner.WaitForMatch(0, [&](const platform::ThreadMessage& m) {
      return m.message == platform::WM_USER && m.wParam == tag;
    });
  };
  const long first = marker(0xFFFF0001u);
  UdpPeer panel;
  panel.SendTo(wanPort, ReportingFrame(20, 7));
  automation.Write({0x06});
  TcpPeer refused(outputPort);  // the listener is closed
  EXPECT_FALSE(refused.connected());
  const long second = marker(0xFFFF0002u);
  const auto received = owner.Received();
  for (long i = first + 1; i < second; ++i) {
    EXPECT_NE(received[i].wParam, wanId);
    EXPECT_NE(received[i].wParam, outputId);
  }
  EXPECT_TRUE(automation.Read(1).empty());  // the library closed its end
}

TEST(ChannelSettings, RefuseMalformedValues) {
  struct Case {
    const char* what;
    int32_t status;
    int32_t expected;
  };
  const Case cases[] = {
      {"bind name", hn_set_bind_address("localhost"), E_HN_INVALIDARG},
      {"bind 5 parts", hn_set_bind_address("1.2.3.4.5"), E_HN_INVALIDARG},
      {"bind 256", hn_set_bind_address("1.2.3.256"), E_HN_INVALIDARG},
      {"bind all", hn_set_bind_address(""), HN_OK},
      {"serial 0", hn_set_serial_port_path(0, "/dev/null"), E_HN_INVALIDARG},
      {"service port 0", hn_set_locating_service("10.0.0.1:0"), E_HN_INVALIDARG},
      {"service port big", hn_set_locating_service("10.0.0.1:65536"), E_HN_INVALIDARG},
      {"service name", hn_set_locating_service("locara.example:80"), E_HN_INVALIDARG},
      {"service none", hn_set_locating_service(nullptr), HN_OK},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, c.expected) << c.what;
}

// Bytes pushed with options that leave their notices out go out as ever, also when the
// pushing thread writes them itself: only the notices asked to be left out are missing.
TEST_F(ChannelTest, PushOptionsLeaveOutOnlyTheirNotices) {
  OwnerThread owner;
  TestManager output(owner);
  const uint16_t port = StartOutputTcp(output);
  TcpPeer automation(port);
  ASSERT_TRUE(automation.connected());
  ASSERT_NE(output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>(), nullptr);
  struct Case {
    uint32_t options;
    bool started;
    bool completed;
  };
  const Case cases[] = {{0, true, true},
                        {HN_PUSH_UNANNOUNCED, false, true},
                        {HN_PUSH_UNANSWERED, true, false},
                        {HN_PUSH_UNANNOUNCED | HN_PUSH_UNANSWERED, false, false}};
  std::vector<uint32_t> numbers;
  for (const Case& c : cases) {
    const Bytes event = {0x0A, static_cast<uint8_t>('0' + c.options), 0x14};
    auto raw = RawMessage(event);
    hn_frame frame{};
    ASSERT_TRUE(halvion_network::FrameOfMessage(*raw, frame));
    frame.options = c.options;
    ASSERT_EQ(hn_manager_push_frame(output.id(), &frame), HN_OK);
    EXPECT_EQ(automation.Read(event.size()), event);
    numbers.push_back(raw->MsgNumber);
  }
  auto after = RawMessage({'E'});
  EXPECT_EQ(output.Call(*after)->ResultCode, 0);
  EXPECT_EQ(automation.Read(1), Bytes({'E'}));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // for anything posted late
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].options);
    const auto number = static_cast<intptr_t>(numbers[i]);
    EXPECT_EQ(CountNotices(owner, output.id(), WM_HN_MANAGER_MSG_STARTED, number), cases[i].started ? 1u : 0u);
    EXPECT_EQ(CountNotices(owner, output.id(), WM_HN_MANAGER_MSG_COMPLETED, number), cases[i].completed ? 1u : 0u);
    Bytes answer;
    EXPECT_EQ(hn_test::TakeInto(answer, [&](hn_stream* s) { return hn_manager_pop(output.id(), numbers[i], s); }),
              cases[i].completed ? HN_OK : E_HN_MESSAGE_NOT_FOUND);
  }
}

}  // namespace channel_test
