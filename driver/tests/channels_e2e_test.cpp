// The channels end to end: libHVNET.so loaded as a host loads it, a host thread that reacts
// to the driver's messages as the receiver program does, and the network library's real
// channels with real peers: panels' datagrams on the WAN port, the automation software
// connecting to the output device over TCP, and the same output device on a serial line
// (a pseudo-terminal).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/exports/hvnet_exports.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_support.h"
#include "driver/testing/hvnet_library.h"
#include "driver/testing/log_capture.h"
#include "halvion_network/hn_manager.h"
#include "platform/thread_messages.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_reports.h"
#include "tools/peers/ip_module_sim.h"

namespace channels_e2e_test {

using namespace std::chrono_literals;

constexpr auto kLimit = 20s;
constexpr uint8_t kTrailer = 0x14;

using hvnet_test::Exports;

void SendDatagram(uint16_t port, const std::vector<uint8_t>& bytes) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address),
           sizeof address);
  ::close(fd);
}

TOutputDevice_Parameters OutputParameters(uint8_t type, uint16_t port, uint8_t comPort) {
  TOutputDevice_Parameters p{};
  p.Enabled = 1;
  p.OutputType = type;
  p.SerialParams.COMPort = comPort;
  p.SerialParams.BaudRate = 9600;
  p.IPParams.UDP = 0;
  p.IPParams.IPPort = port;
  const uint8_t loopback[4] = {127, 0, 0, 1};
  std::memcpy(p.IPParams.IPAddress, loopback, 4);
  p.AutomationParams.ProtocolID = tdpADEMCO685;
  p.AutomationParams.ReceiverNo = 1;
  p.AutomationParams.LineNo = 1;
  p.AutomationParams.OutputHeaderID = 0x0A;
  p.AutomationParams.OutputTrailerID = kTrailer;
  std::memcpy(p.AutomationParams.MonitoringAccountNo, "1234", 4);
  return p;
}

// The host program's thread: it receives the driver's messages and answers them as the
// receiver program does: a new channel is started, a closed output socket is stopped and
// configured again, a disconnected output device is started again.
class HostThread : public hvnet_test::HostThread {
 public:
  HostThread() : hvnet_test::HostThread(kLimit) {}
  ~HostThread() override { Stop(); }

  void SetOutputParameters(const TOutputDevice_Parameters& params) {
    std::lock_guard lock(mutex_);
    output_ = params;
  }

 protected:
  void React(const platform::ThreadMessage& msg) override {
    switch (msg.message) {
      case WM_OutputDeviceConfigured:
        if (msg.lParam == 1) Exports().StartOutput();
        break;
      case WM_WANConfigured:
        if (msg.lParam == 1) Exports().StartWAN();
        break;
      case WM_CMSDeviceConfigured:
        if (msg.lParam == 1) Exports().StartCMS();
        break;
      case WM_OutputSocketClosed: {
        Exports().StopOutput();
        TOutputDevice_Parameters params;
        {
          std::lock_guard lock(mutex_);
          params = output_;
        }
        Exports().ConfigureOutputDevice(&params);
        break;
      }
      case WM_OutputDisconnected:
        Exports().StartOutput();
        break;
      default:
        break;
    }
  }

 private:
  TOutputDevice_Parameters output_{};
};

class ChannelsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Exports().Loaded()) << Exports().Error();
    Exports().InitHVNETDriverEx(host_.Id(), 0, 0);
    TMemoryLogParameters log{{1, 0}};
    ASSERT_EQ(Exports().ConfigureMemoryLog(&log), 0);
  }
  void TearDown() override {
    Exports().FreeHVNETDriver();
    TMemoryLogParameters off{{0, 0}};
    Exports().ConfigureMemoryLog(&off);
  }

  // Waits until the driver (or the library) wrote a line starting with `prefix` (and for
  // which `also` holds, when given).
  bool WaitForLine(const std::string& prefix,
                   const std::function<bool(const std::string&)>& also = nullptr) {
    const auto end = std::chrono::steady_clock::now() + kLimit;
    while (std::chrono::steady_clock::now() < end) {
      for (const auto& line : log_.Take()) {
        lines_.push_back(line.text);
      }
      for (const auto& line : lines_)
        if (line.rfind(prefix, 0) == 0 && (!also || also(line))) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // An event report as a module the receiver does not know sends it.
  static std::vector<uint8_t> UnknownModulesReport() {
    peers::IpModuleSim module;
    return module.BuildFrame(1, 0, peers::EventReportBody(0, 1, 0, {0x35, 0x79}), 2,
                             std::vector<uint8_t>(32, '0'));
  }

  hvnet_test::LogCapture log_;
  std::vector<std::string> lines_;
  HostThread host_;
};

TEST_F(ChannelsEndToEnd, WANReceivesDatagramsAndTheOutputDeviceServesTheAutomationSoftware) {
  // The WAN: configured, started by the host, listening on a port of the library's choice.
  TWAN_Parameters wan = hvnet_test::LoopbackWAN();
  Exports().ConfigureWAN(&wan);
  const auto configured = host_.WaitFor(WM_WANConfigured);
  ASSERT_TRUE(configured);
  EXPECT_EQ(configured->lParam, 1);
  const auto listening = host_.WaitFor(WM_WANListening);
  ASSERT_TRUE(listening);
  ASSERT_EQ(listening->lParam, 0);
  const auto wanPort = static_cast<uint16_t>(listening->wParam);
  ASSERT_NE(wanPort, 0);

  // A panel's datagram reaches the reporting handler: a report of a module the receiver
  // does not know (the handler logs why it drops it). Bytes that cannot be a frame never
  // reach it: the library drops them.
  SendDatagram(wanPort, std::vector<uint8_t>(40, 0x5A));
  SendDatagram(wanPort, UnknownModulesReport());
  EXPECT_TRUE(WaitForLine("HandlePID0011ReportMessage -Account not found"));
  for (const auto& line : lines_) EXPECT_NE(line.rfind("HandlePID0011Message", 0), 0u) << line;

  // The output device listens for the automation software.
  const uint16_t outputPort = hvnet_test::FreeTcpPort();
  const auto params = OutputParameters(totIP, outputPort, 0);
  host_.SetOutputParameters(params);
  Exports().ConfigureOutputDevice(&params);
  const auto outputConfigured = host_.WaitFor(WM_OutputDeviceConfigured);
  ASSERT_TRUE(outputConfigured);
  EXPECT_EQ(outputConfigured->lParam, 1);
  const auto outputListening = host_.WaitFor(WM_OutputListening);
  ASSERT_TRUE(outputListening);
  ASSERT_EQ(outputListening->lParam, 0);
  EXPECT_EQ(outputListening->wParam, outputPort);

  // The automation software connects and sends an answer byte.
  {
    peers::AutomationSim automation({kTrailer});
    std::string error;
    ASSERT_TRUE(automation.ConnectTcp("127.0.0.1", outputPort, &error)) << error;
    const auto connected = host_.WaitFor(WM_OutputConnected);
    ASSERT_TRUE(connected);
    EXPECT_EQ(connected->wParam, outputPort);
    EXPECT_EQ(connected->lParam, 0);
    EXPECT_TRUE(WaitForLine("InsertReceiverTrouble: receiver event 4"));
  }  // and drops the connection

  // The host stops and configures the output again, then starts it when it is down.
  const auto closed = host_.WaitFor(WM_OutputSocketClosed);
  ASSERT_TRUE(closed);
  EXPECT_LT(closed->lParam, 0);
  // The stop ends on the library's thread while the host is still configuring: the
  // configuration's answer and the disconnect notice come in either order.
  std::optional<platform::ThreadMessage> reconfigured;
  std::optional<platform::ThreadMessage> disconnected;
  ASSERT_TRUE(host_.WaitUntilReceived([&](const std::vector<platform::ThreadMessage>& received) {
    reconfigured.reset();
    disconnected.reset();
    bool afterClose = false;
    for (const auto& msg : received) {
      if (msg.message == WM_OutputSocketClosed) afterClose = true;
      if (!afterClose) continue;
      if (msg.message == WM_OutputDeviceConfigured && !reconfigured) reconfigured = msg;
      if (msg.message == WM_OutputDisconnected && !disconnected) disconnected = msg;
    }
    return reconfigured && disconnected;
  }));
  EXPECT_EQ(reconfigured->lParam, 2);
  EXPECT_EQ(reconfigured->wParam, outputConfigured->wParam);
  EXPECT_EQ(disconnected->wParam, outputPort);
  // The host starts the output again on the disconnect notice.
  const auto relistening = host_.WaitFor(WM_OutputListening);
  ASSERT_TRUE(relistening);
  ASSERT_EQ(relistening->lParam, 0);

  // The automation software comes back.
  peers::AutomationSim again({kTrailer});
  std::string error;
  ASSERT_TRUE(again.ConnectTcp("127.0.0.1", outputPort, &error)) << error;
  const auto reconnected = host_.WaitFor(WM_OutputConnected);
  ASSERT_TRUE(reconnected);
  EXPECT_EQ(reconnected->lParam, 0);

  // Frames still arrive on the WAN meanwhile.
  lines_.clear();
  log_.Take();
  SendDatagram(wanPort, UnknownModulesReport());
  EXPECT_TRUE(WaitForLine("HandlePID0011ReportMessage -Account not found"));
}

// Garbage from several hosts at once: the debug log gets one line a second per sender, not
// the driver's lines for each datagram.
TEST_F(ChannelsEndToEnd, AFloodOfGarbageWritesOneLineASecondPerSender) {
  TWAN_Parameters wan = hvnet_test::LoopbackWAN();
  Exports().ConfigureWAN(&wan);
  const auto listening = host_.WaitFor(WM_WANListening);
  ASSERT_TRUE(listening);
  ASSERT_EQ(listening->lParam, 0);
  const auto wanPort = static_cast<uint16_t>(listening->wParam);
  log_.Take();

  const char* const senders[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
  constexpr int kEach = 1000;
  std::vector<int> sockets;
  for (const char* sender : senders) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, sender, &local.sin_addr);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockets.push_back(fd);
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(wanPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<uint8_t> garbage(40);
  for (int i = 0; i < kEach; ++i) {
    for (int fd : sockets) {
      for (size_t b = 0; b < garbage.size(); ++b) garbage[b] = static_cast<uint8_t>(i * 7 + b);
      ::sendto(fd, garbage.data(), garbage.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
  }
  for (int fd : sockets) ::close(fd);
  // A frame after them: when the driver has handled it, it has seen whatever it was given.
  SendDatagram(wanPort, UnknownModulesReport());
  ASSERT_TRUE(WaitForLine("HandlePID0011ReportMessage -Account not found"));
  // Each sender's count comes when its second is over.
  for (const char* sender : senders) {
    SCOPED_TRACE(sender);
    const std::string summary = std::string(" datagrams from ") + sender + " in the last second (";
    ASSERT_TRUE(WaitForLine("Receive: dropped ", [&](const std::string& line) {
      return line.find(summary) != std::string::npos;
    }));
  }
  EXPECT_LT(lines_.size(), 60u);
}

TEST_F(ChannelsEndToEnd, OutputDeviceOnASerialLine) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  char name[128] = {};
  ASSERT_EQ(::ttyname_r(slave, name, sizeof name), 0);
  constexpr int32_t kComPort = 41;
  ASSERT_EQ(hn_set_serial_port_path(kComPort, name), HN_OK);

  peers::AutomationSim automation({kTrailer});
  std::string error;
  ASSERT_TRUE(automation.AttachPtyMaster(master, &error)) << error;

  const auto params = OutputParameters(totSerial, 0, kComPort);
  host_.SetOutputParameters(params);
  Exports().ConfigureOutputDevice(&params);
  const auto configured = host_.WaitFor(WM_OutputDeviceConfigured);
  ASSERT_TRUE(configured);
  EXPECT_EQ(configured->lParam, 1);
  const auto connected = host_.WaitFor(WM_OutputConnected);
  ASSERT_TRUE(connected);
  EXPECT_EQ(connected->wParam, static_cast<uintptr_t>(kComPort));
  EXPECT_EQ(connected->lParam, 0);

  // The link test goes out at once; the automation software acknowledges it.
  ASSERT_TRUE(automation.WaitForMessages(1, kLimit));
  const auto message = automation.Messages().front();
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(message.front(), 0x0A);
  EXPECT_EQ(message.back(), kTrailer);
  EXPECT_TRUE(automation.WaitForAnswers(1, kLimit));
  EXPECT_TRUE(WaitForLine("HandleOutputAnswerBytes: 1 bytes, ACK"));

  Exports().FreeHVNETDriver();
  automation.Close();
  hn_set_serial_port_path(kComPort, nullptr);
  ::close(slave);
  ::close(master);
}

// The driver linked directly, on the real TCP channel: the output test timer sends the
// link test to the connected automation software, which answers it.
TEST(OutputDeviceOverTcp, TheTestTimerSendsTheLinkTest) {
  platform::EnsureMessageQueue();
  hvnet::SetMemoryLogParameters({{1, 0}});
  {
    TNRX840 driver;
    driver.fClientThreadID = platform::CurrentThreadId();
    const uint16_t port = hvnet_test::FreeTcpPort();
    auto params = OutputParameters(totIP, port, 0);
    params.AutomationParams.OutputTestMessage = 1;
    params.AutomationParams.TestMsgDelay = 100;
    driver.ConfigureOutputDevice(&params);
    driver.StartOutput();
    platform::ThreadMessage msg;
    do {
      ASSERT_TRUE(hvnet_test::WaitForHostMessage(msg));
    } while (msg.message != WM_OutputListening);
    ASSERT_EQ(msg.lParam, 0);

    peers::AutomationSim automation({kTrailer});
    std::string error;
    ASSERT_TRUE(automation.ConnectTcp("127.0.0.1", port, &error)) << error;
    do {
      ASSERT_TRUE(hvnet_test::WaitForHostMessage(msg));
    } while (msg.message != WM_OutputConnected);

    // The timer's first expiry is 30 s after start; bring it forward.
    driver.fSMThread->OutputTestMessageEvent.Set(-10'000);
    ASSERT_TRUE(automation.WaitForMessages(1, kLimit));
    EXPECT_EQ(automation.Messages().front().back(), kTrailer);
    ASSERT_TRUE(automation.WaitForAnswers(1, kLimit));
    // The ACK reaches the driver and answers the link test.
    EXPECT_TRUE(hvnet_test::WaitUntil([&] {
      std::lock_guard guard(driver.CS);
      return driver.fLastSentToOutput == TNRX840::TOutputSent::kNothing;
    }));
    // The next test message follows after TestMsgDelay, capped at 214 s.
    EXPECT_EQ(driver.fSMThread->OutputTestDueTime.load(), -1'000'000'000);
  }
  hvnet::ResetLibrarySettings();
  platform::CloseMessageQueue();
}

}  // namespace channels_e2e_test
