// The central station's channel met through a real TCP connection on 127.0.0.1 and a
// pseudo-terminal: length-prefixed message streams both ways, frames split and joined by
// the transport, and the reader finding the next frame after corrupted bytes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "halvion_network/hn_manager.h"
#include "halvion_network/tests/test_support.h"
#include "netmsg/channel_messages.h"
#include "netmsg/debug_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid002a_messages.h"
#include "netmsg/reporting_messages.h"

namespace cms_channel_test {

using hn_test::Bytes;
using hn_test::OwnerThread;
using hn_test::TestManager;
using namespace netmsg;

Bytes Le32(uint32_t n) {
  return {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
          static_cast<uint8_t>(n >> 24)};
}

using hn_test::Frame;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

using hn_test::ReadExactly;
using hn_test::Readable;

// One frame from the line: its length, then the message stream.
std::unique_ptr<TNXCustomMessage> ReadFrame(int fd) {
  const Bytes length = ReadExactly(fd, 4);
  if (length.size() != 4) return nullptr;
  const uint32_t n = length[0] | (length[1] << 8) | (length[2] << 16) | (uint32_t{length[3]} << 24);
  EXPECT_LE(n, 1u << 20);
  if (n > (1u << 20)) return nullptr;
  return hn_test::Decode(ReadExactly(fd, n));
}

void WriteAll(int fd, const Bytes& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// The driver's chain for the central station's channel, up to its listen or connect.
void ConfigureCms(TestManager& manager) {
  TNXConfigPanelMessage panel;
  panel.QueueLowRatio = 10;
  panel.HeartBeatTimeout = 20000;
  TNXConfigSelectStackMessage select;
  select.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_CSMControl;
  TNXDebugChannelMessage channelDebug;
  channelDebug.PostTransmit = true;
  channelDebug.PostReceive = true;
  for (TNXCustomMessage* step : {static_cast<TNXCustomMessage*>(&panel), static_cast<TNXCustomMessage*>(&select),
                                 static_cast<TNXCustomMessage*>(&channelDebug)}) {
    auto answer = manager.Call(*step);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->ResultCode, 0);
  }
}

class CmsChannel : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK); }
  void TearDown() override { hn_set_bind_address(nullptr); }
};

std::unique_ptr<TNXPID002A_AreaCommandRequestMessage> AreaRequest(int32_t operatorID) {
  auto area = std::make_unique<TNXPID002A_AreaCommandRequestMessage>();
  area->OperatorID = operatorID;
  area->AccountNo = 1234;
  area->AreaCommand = 3;
  area->SetData({0x05});
  return area;
}

TEST_F(CmsChannel, CarriesFramedMessagesOverTcp) {
  OwnerThread owner;
  TestManager cms(owner);
  ConfigureCms(cms);
  TNXChannel_ListenSocketMessage listen;
  listen.Port = 0;
  listen.Tag = 4102;
  auto listening = cms.Call(listen);
  ASSERT_EQ(listening->ResultCode, 0);
  const auto port = static_cast<uint16_t>(listening->Port);
  ASSERT_NE(port, 0);

  // Nothing connected: a reply cannot go, and is not retried.
  TNXPID002A_LogoutRequestReplyMessage early;
  EXPECT_EQ(cms.Call(early)->ResultCode, E_HN_CHNL_NOT_CONNECTED);

  const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  EXPECT_EQ(cms.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>()->ResultCode, 0);

  // Requests in: a login request written one byte at a time, then an area request and a
  // frame that holds another family's message (dropped) in one write.
  TNXPID002A_LoginRequestMessage login;
  login.OperatorLoginName = "op";
  login.SetData({1, 2, 3, 4});
  for (uint8_t b : Frame(login)) WriteAll(peer, {b});
  auto first = cms.NextArrivalAs<TNXPID002A_LoginRequestMessage>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->OperatorLoginName, "op");
  EXPECT_EQ(first->Data.Bytes(), (Bytes{1, 2, 3, 4}));
  EXPECT_GE(first->MsgNumber, 0x40000001u);  // numbered by the library

  TNXChannel_SocketClosedMessage foreign;
  auto area = AreaRequest(7);
  WriteAll(peer, Join({Frame(foreign), Frame(*area)}));
  auto second = cms.NextArrivalAs<TNXPID002A_AreaCommandRequestMessage>();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->OperatorID, 7);
  EXPECT_EQ(second->AreaCommand, 3);

  // Replies out, one frame each.
  TNXPID002A_AreaCommandRequestReplyMessage reply;
  reply.OperatorID = 7;
  reply.AreaCommand = 3;
  reply.SetData({9, 9});
  EXPECT_EQ(cms.Call(reply)->ResultCode, 0);
  auto got = ReadFrame(peer);
  auto* typed = dynamic_cast<TNXPID002A_AreaCommandRequestReplyMessage*>(got.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->Data.Bytes(), (Bytes{9, 9}));

  // Only the family's messages go out on this channel.
  TNXPID0011_RawMessage raw;
  raw.SetData({6});
  EXPECT_LT(cms.Call(raw)->ResultCode, 0);
  ::close(peer);
  EXPECT_LT(cms.NextArrivalAs<TNXChannel_SocketClosedMessage>()->ResultCode, 0);
}

TEST_F(CmsChannel, FindsTheNextFrameAfterCorruptionOnASerialLine) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  ASSERT_EQ(::tcgetattr(master, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(master, TCSANOW, &raw), 0);
  const std::string path = ::ttyname(slave);
  ASSERT_EQ(hn_set_serial_port_path(11, path.c_str()), HN_OK);

  OwnerThread owner;
  TestManager cms(owner);
  ConfigureCms(cms);
  TNXChannel_ConnectSerialMessage connect;
  connect.SerialPort = 11;
  connect.BaudRate = 9600;
  EXPECT_EQ(cms.Call(connect)->ResultCode, 0);
  ::close(slave);

  auto one = AreaRequest(1);
  auto two = AreaRequest(2);
  auto three = AreaRequest(3);
  auto four = AreaRequest(4);
  const Bytes frameOne = Frame(*one);
  const Bytes oversized = Join({Le32((1u << 20) + 1), {'T', 'P', 'F', '0'}});
  // Noise, a frame cut after its signature (its rest lost), a length beyond the bound, and a
  // stream that is no message: each frame after them still arrives.
  const Bytes line = Join({{0x00, 0xFF, 'T', 'P'},
                           Frame(*one),
                           {0x13, 0x37},
                           Bytes(frameOne.begin(), frameOne.begin() + 8),
                           Frame(*two),
                           oversized,
                           Frame(*three),
                           Join({Le32(12), {'T', 'P', 'F', '0'}, Bytes(8, 0xEE)}),
                           Frame(*four)});
  // Written in pieces that cut frames anywhere.
  for (size_t at = 0; at < line.size(); at += 37)
    WriteAll(master, Bytes(line.begin() + static_cast<long>(at),
                           line.begin() + static_cast<long>(std::min(line.size(), at + 37))));
  for (int32_t expected : {1, 2, 3, 4}) {
    auto arrived = cms.NextArrivalAs<TNXPID002A_AreaCommandRequestMessage>();
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->OperatorID, expected);
  }

  TNXPID002A_ConnectRequestReplyMessage reply;
  reply.AccountNo = 55;
  EXPECT_EQ(cms.Call(reply)->ResultCode, 0);
  auto got = ReadFrame(master);
  auto* typed = dynamic_cast<TNXPID002A_ConnectRequestReplyMessage*>(got.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->AccountNo, 55u);
  ::close(master);
  hn_set_serial_port_path(11, nullptr);
}

TEST_F(CmsChannel, ListensOnTcpOnly) {
  OwnerThread owner;
  TestManager cms(owner);
  ConfigureCms(cms);
  TNXChannel_ListenSocketMessage udp;
  udp.Port = 0;
  udp.UDP = true;
  EXPECT_EQ(cms.Call(udp)->ResultCode, E_HN_CHNL_CONNECT_FAILED);
}

}  // namespace cms_channel_test
