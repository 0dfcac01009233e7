// Where the driver's channels listen and whom the output device serves, on the network
// library's real channels: the WAN on its configured address, the output device on the
// automation software's address when that is one of this host's, and only the automation
// software's address taking the output link. 127.0.0.2 is this host's too (all of 127/8).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_support.h"
#include "platform/thread_messages.h"

namespace listen_address_test {


void AddressBytes(const char* text, uint8_t bytes[4]) {
  in_addr address{};
  ASSERT_EQ(::inet_pton(AF_INET, text, &address), 1);
  std::memcpy(bytes, &address, 4);
}

TOutputDevice_Parameters IPOutput(uint16_t port, const char* automation) {
  TOutputDevice_Parameters p{};
  p.Enabled = 1;
  p.OutputType = totIP;
  p.IPParams.IPPort = port;
  AddressBytes(automation, p.IPParams.IPAddress);
  p.AutomationParams.ProtocolID = tdpADEMCO685;
  p.AutomationParams.OutputTrailerID = 0x14;
  std::memcpy(p.AutomationParams.MonitoringAccountNo, "1234", 4);
  return p;
}

// Host messages posted to the test's thread, until one of `number` came; none after 20 s.
std::optional<platform::ThreadMessage> WaitFor(uint32_t number,
                                               std::vector<uint32_t>* seen = nullptr) {
  platform::ThreadMessage msg;
  while (hvnet_test::WaitForHostMessage(msg)) {
    if (seen != nullptr) seen->push_back(msg.message);
    if (msg.message == number) return msg;
  }
  return std::nullopt;
}

class ListenAddresses : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureMessageQueue();
    NewDriver();
  }
  void TearDown() override {
    driver_.reset();
    hvnet_test::TakeHostMessages();
  }
  // A driver of its own, posting to this thread, with no message of an earlier one waiting.
  void NewDriver() {
    driver_.reset();
    hvnet_test::TakeHostMessages();
    driver_ = std::make_unique<TNRX840>();
    driver_->fClientThreadID = platform::CurrentThreadId();
  }
  std::unique_ptr<TNRX840> driver_;
};

TEST_F(ListenAddresses, EachChannelListensWhereItsSettingsSay) {
  struct Case {
    const char* what;
    bool wan;
    const char* configured;  // the WAN's address, or the automation software's
    const char* listening;
  };
  const Case cases[] = {
      {"WAN on its address", true, "127.0.0.2", "127.0.0.2"},
      {"WAN on every address", true, "0.0.0.0", "0.0.0.0"},
      {"automation software on this host", false, "127.0.0.2", "127.0.0.2"},
      {"automation software elsewhere", false, "192.0.2.7", "0.0.0.0"},
      {"no automation software address", false, "0.0.0.0", "0.0.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewDriver();
    if (c.wan) {
      TWAN_Parameters wan = hvnet_test::LoopbackWAN();
      AddressBytes(c.configured, wan.WANAddress);
      driver_->ConfigureWAN(&wan);
      driver_->StartWAN();
      const auto listening = WaitFor(WM_WANListening);
      ASSERT_TRUE(listening);
      ASSERT_EQ(listening->lParam, 0);
      EXPECT_EQ(hvnet_test::ListeningAddress("udp", static_cast<uint16_t>(listening->wParam)), c.listening);
    } else {
      const uint16_t port = hvnet_test::FreeTcpPort(c.listening);
      const TOutputDevice_Parameters params = IPOutput(port, c.configured);
      driver_->ConfigureOutputDevice(&params);
      driver_->StartOutput();
      const auto listening = WaitFor(WM_OutputListening);
      ASSERT_TRUE(listening);
      ASSERT_EQ(listening->lParam, 0);
      EXPECT_EQ(hvnet_test::ListeningAddress("tcp", port), c.listening);
    }
  }
}

// A TCP connection from `from` to `to`:port.
int Connect(const char* from, const char* to, uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from, &local.sin_addr);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(port);
  ::inet_pton(AF_INET, to, &remote.sin_addr);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote), 0);
  return fd;
}

// True when the far side closes the connection (within 5 s).
bool ClosedByFarSide(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 5000) != 1) return false;
  uint8_t byte = 0;
  return ::read(fd, &byte, 1) <= 0;
}

TEST_F(ListenAddresses, OnlyTheAutomationSoftwareTakesTheOutputLink) {
  const uint16_t port = hvnet_test::FreeTcpPort();
  const TOutputDevice_Parameters params = IPOutput(port, "127.0.0.1");
  driver_->ConfigureOutputDevice(&params);
  driver_->StartOutput();
  ASSERT_TRUE(WaitFor(WM_OutputListening));

  // Another address of this host connects: it is turned away, and the driver hears nothing.
  const int intruder = Connect("127.0.0.2", "127.0.0.1", port);
  EXPECT_TRUE(ClosedByFarSide(intruder));
  ::close(intruder);
  // The automation software connects: the one connection the driver is told of.
  std::vector<uint32_t> seen;
  const int automation = Connect("127.0.0.1", "127.0.0.1", port);
  ASSERT_TRUE(WaitFor(WM_OutputConnected, &seen));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_OutputConnected), 1);
  EXPECT_TRUE(driver_->IsOutputDeviceReady());

  // Another try of the intruder leaves the link as it is.
  const int again = Connect("127.0.0.2", "127.0.0.1", port);
  EXPECT_TRUE(ClosedByFarSide(again));
  ::close(again);
  EXPECT_TRUE(driver_->IsOutputDeviceReady());
  for (const auto& msg : hvnet_test::TakeHostMessages()) {
    EXPECT_NE(msg.message, WM_OutputConnected);
    EXPECT_NE(msg.message, WM_OutputSocketClosed);
  }
  ::close(automation);
}

// The tests that ask where the channels listen run beside other test processes, which may
// listen on the same port number: only this process's own listener counts.
TEST(ListeningAddress, CountsOnlyThisProcesssOwnListener) {
  sockaddr_in address{};
  const int own = hvnet_test::BindLoopback(SOCK_STREAM, address);
  ASSERT_GE(own, 0);
  const uint16_t ownPort = ntohs(address.sin_port);
  ASSERT_EQ(::listen(own, 1), 0);
  EXPECT_EQ(hvnet_test::ListeningAddress("tcp", ownPort), "127.0.0.1");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another process's listener: its port goes to the parent, then it waits to be ended.
    ::close(own);
    sockaddr_in other{};
    const int fd = hvnet_test::BindLoopback(SOCK_STREAM, other);
    ::listen(fd, 1);
    const uint16_t port = ntohs(other.sin_port);
    if (::write(ready[1], &port, sizeof port) != sizeof port) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  uint16_t otherPort = 0;
  ASSERT_EQ(::read(ready[0], &otherPort, sizeof otherPort), static_cast<ssize_t>(sizeof otherPort));
  EXPECT_EQ(hvnet_test::ListeningAddress("tcp", otherPort), std::nullopt);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  ::close(own);
}

}  // namespace listen_address_test
