// The simulated panel IP module against a plain UDP socket playing the receiver: what goes
// on the wire, replies it accepts and refuses, time-outs, and a changed source port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tools/peers/ip_module_sim.h"

namespace ip_module_sim_test {

using namespace std::chrono_literals;

// A UDP socket on 127.0.0.1 with an ephemeral port.
class UdpPeer {
 public:
  UdpPeer() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    timeval tv{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~UdpPeer() { close(fd_); }
  uint16_t Port() const { return port_; }

  std::vector<uint8_t> Receive() {
    std::vector<uint8_t> buffer(65536);
    socklen_t len = sizeof from_;
    const ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), 0,
                               reinterpret_cast<sockaddr*>(&from_), &len);
    buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buffer;
  }
  uint16_t LastSenderPort() const { return ntohs(from_.sin_port); }
  void Reply(const std::vector<uint8_t>& bytes) {
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&from_),
           sizeof from_);
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  sockaddr_in from_{};
};

TEST(IpModuleSim, SpeaksFramesOverUdp) {
  UdpPeer receiver;
  peers::IpModuleSimOptions options;
  options.password = "pw";
  options.selector = 2;
  peers::IpModuleSim sim(options);
  std::string error;
  ASSERT_TRUE(sim.Open("127.0.0.1", receiver.Port(), &error)) << error;

  std::optional<peers::IpModuleReply> reply;
  std::thread exchange([&] { reply = sim.RequestTransactionId(5s, &error); });
  const auto request = receiver.Receive();
  ASSERT_GE(request.size(), 26u + 16u);
  EXPECT_EQ(request[0], 0xA5);
  EXPECT_EQ(request[1], options.version);
  EXPECT_EQ(request[2], 4);  // registration
  EXPECT_EQ(std::vector<uint8_t>(request.begin() + 6, request.begin() + 12),
            std::vector<uint8_t>(options.mac.begin(), options.mac.end()));
  EXPECT_EQ(request.size(), 14u + (request[4] | (request[5] << 8)));
  EXPECT_EQ(request[14], 0xA8);  // marker
  EXPECT_EQ(request[14 + 4], 2);  // selector
  EXPECT_EQ(request[14 + 6], 0x20);
  EXPECT_EQ(request[14 + 8], 4);  // plain length: the time stamp echo
  EXPECT_EQ(receiver.LastSenderPort(), sim.LocalPort());
  // The request opens with the password key; the receiver answers with its time stamp.
  const auto opened = sim.OpenFrame(request, sim.PasswordKey(2), &error);
  ASSERT_TRUE(opened) << error;
  EXPECT_EQ(opened->body, (std::vector<uint8_t>{0, 0, 0, 0}));
  receiver.Reply(sim.BuildFrame(4, 0x21, {0x2A, 0, 0, 0, 7, 0}, 2, sim.PasswordKey(2)));
  exchange.join();
  ASSERT_TRUE(reply) << error;
  EXPECT_EQ(reply->timeStamp, 42);
  EXPECT_EQ(sim.AccountIdByte(), 7);
  EXPECT_EQ(sim.Echo(), 42);

  // A reply with a broken CRC is refused; no reply is a time-out.
  exchange = std::thread([&] { reply = sim.Link(5s, &error); });
  receiver.Receive();
  auto broken = sim.BuildFrame(0, 1, std::vector<uint8_t>(12, 0), 2, sim.PasswordKey(2));
  broken[12] ^= 0xFF;
  receiver.Reply(broken);
  exchange.join();
  EXPECT_FALSE(reply);
  EXPECT_EQ(error, "CRC mismatch");
  EXPECT_FALSE(sim.Link(50ms, &error));
  EXPECT_EQ(error, "no reply");
  receiver.Receive();

  // After Reopen the module sends from another port.
  const uint16_t before = sim.LocalPort();
  ASSERT_TRUE(sim.Reopen(&error)) << error;
  EXPECT_NE(sim.LocalPort(), before);
  ASSERT_TRUE(sim.SendDatagram({1, 2, 3}));
  EXPECT_EQ(receiver.Receive(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(receiver.LastSenderPort(), sim.LocalPort());
}

}  // namespace ip_module_sim_test
