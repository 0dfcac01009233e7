// The GPRS modem end to end: the driver with the network library's real modem channel on a
// pseudo-terminal, the simulated GSM modem at the other end, a host thread that starts the
// modem as the receiver program does, and a panel reporting module whose frames travel as
// SMS (registration, link, an event report). The signal check and the host's SMS texts go
// the same road.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>

#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/frame_handler.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_support.h"
#include "driver/testing/log_capture.h"
#include "driver/tests/reporting_fixture.h"
#include "halvion_network/hn_manager.h"
#include "platform/thread_messages.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/gsm_modem_sim.h"
#include "tools/peers/ip_module_sim.h"

namespace gprs_modem_e2e_test {

using namespace std::chrono_literals;
constexpr auto kLimit = 30s;
constexpr int32_t kSerialPort = 41;
const std::string kPanelPhone = "+4917012345";

// The host program's thread: starts a newly configured modem and records every message.
void StartNewModem(const platform::ThreadMessage& msg) {
  if (msg.message == WM_GPRSModemConfigured && msg.lParam == 1)
    if (TNRX840* receiver = ReceiverSingleton()) receiver->StartSMSModem();
  if (msg.message == WM_OutputDeviceConfigured && msg.lParam == 1)
    if (TNRX840* receiver = ReceiverSingleton()) receiver->StartOutput();
}

class GPRSModemEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    hvnet::SetMemoryLogParameters({{1, 0}});
    peers::GsmModemSimOptions options;
    options.pin = "8520";
    sim_ = std::make_unique<peers::GsmModemSim>(options);
    std::string error;
    ASSERT_TRUE(sim_->Open(&error)) << error;
    ASSERT_EQ(hn_set_serial_port_path(kSerialPort, sim_->SlavePath().c_str()), HN_OK);

    InitHVNETEx(host_.Id(), false, 0);
    receiver_ = ReceiverSingleton();
    ASSERT_NE(receiver_, nullptr);
    receiver_->ConfigureHVNETPassword(u"sms-pass", 8);
    hvnet_test::AddDefaultProfile(*receiver_);
    TGPRSModem_Parameters modem{};
    modem.ModemID = 1;
    modem.Enabled = 1;
    modem.COMPort = kSerialPort;
    modem.BaudRate = 115200;
    std::memcpy(modem.Phone, "+4930123", 8);
    std::memcpy(modem.SimcardPIN, "8520", 4);
    modem.NetworkMonitoringFrequency = 60;
    receiver_->ConfigureGPRSModem(&modem);
    ASSERT_TRUE(host_.WaitFor(WM_GPRSModemConfigured));
    const auto connected = host_.WaitFor(WM_GPRSModemConnected);
    ASSERT_TRUE(connected);
    EXPECT_EQ(connected->wParam, static_cast<uintptr_t>(kSerialPort));
    ASSERT_EQ(connected->lParam, 0);
    // The set-up finds the SIM locked and gives it its PIN; then SMS are routed.
    ASSERT_TRUE(sim_->WaitForSmsRouted(kLimit));
    EXPECT_TRUE(sim_->PinEntered());
  }
  void TearDown() override {
    FreeHVNET();
    sim_.reset();
    hn_set_serial_port_path(kSerialPort, nullptr);
    hn_set_bind_address(nullptr);
    hvnet::ResetLibrarySettings();
  }

  // One exchange: the frame goes in as an SMS from the panel, the receiver's reply comes
  // back as an SMS to the panel's number, opened with `key`.
  std::optional<peers::IpModuleReply> Exchange(peers::IpModuleSim& panel,
                                               const std::vector<uint8_t>& frame,
                                               const std::vector<uint8_t>& key) {
    const size_t before = sim_->SentMessages().size();
    EXPECT_TRUE(sim_->DeliverSms(kPanelPhone, peers::IpModuleSim::WrapSMS(frame)));
    if (!sim_->WaitForSentMessages(before + 1, kLimit)) return std::nullopt;
    const peers::SentSms reply = sim_->SentMessages()[before];
    EXPECT_EQ(reply.number, kPanelPhone);
    std::string error;
    auto opened = panel.OpenFrame(peers::IpModuleSim::UnwrapSMS(reply.text), key, &error);
    EXPECT_TRUE(opened) << error;
    if (opened) panel.SetEcho(opened->timeStamp);
    return opened;
  }

  hvnet_test::AccountKeyFile keyFile_;
  hvnet_test::LogCapture log_;
  hvnet_test::HostThread host_{kLimit, StartNewModem};
  std::unique_ptr<peers::GsmModemSim> sim_;
  TNRX840* receiver_ = nullptr;
};

TEST_F(GPRSModemEndToEnd, APanelRegistersLinksAndReportsBySms) {
  peers::IpModuleSimOptions options;
  options.password = "sms-pass";
  options.selector = 2;
  peers::IpModuleSim panel(options);  // builds and opens frames; its UDP socket stays shut
  const auto passwordKey = panel.PasswordKey(2);

  auto r21 = Exchange(panel, panel.BuildFrame(4, 0x20, {0, 0, 0, 0}, 2, passwordKey), passwordKey);
  ASSERT_TRUE(r21);
  EXPECT_EQ(r21->subCommand, 0x21);
  ASSERT_GE(r21->body.size(), 5u);
  std::vector<uint8_t> info = panel.RegistrationInfoBody();
  info[4] = r21->body[4];  // the account id byte handed out
  auto r23 = Exchange(panel, panel.BuildFrame(4, 0x22, info, 2, passwordKey), passwordKey);
  ASSERT_TRUE(r23);
  ASSERT_GE(r23->body.size(), 39u);
  EXPECT_EQ(r23->body[37] | (r23->body[38] << 8), 0);  // accepted
  const std::vector<uint8_t> accountKey(r23->body.begin() + 5, r23->body.begin() + 37);
  std::vector<uint8_t> complete = {0, 0, 0, 0, 0};
  const int32_t echo = panel.Echo();
  std::memcpy(complete.data(), &echo, 4);
  auto r25 = Exchange(panel, panel.BuildFrame(4, 0x24, complete, 2, passwordKey), passwordKey);
  ASSERT_TRUE(r25);
  EXPECT_EQ(r25->subCommand, 0x25);

  // The host hears of an SMS registration and reads an SMS account with the panel's number.
  const auto registered = host_.WaitFor(WM_AccountRegistrationSMS);
  ASSERT_TRUE(registered);
  EXPECT_EQ(static_cast<int32_t>(registered->lParam), ipr::S_REGISTRATION_COMPLETE);
  const auto id = static_cast<int32_t>(registered->wParam);
  TRegisteredAccountInfo account{};
  ASSERT_EQ(receiver_->GetRegisteredAccountFromID(&account, id), HVNET_S_OK);
  EXPECT_EQ(account.RegistrationType, tartSMS);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(account.LastPhoneNumber), kPanelPhone.size()),
            kPanelPhone);

  // A link (poll) by SMS.
  auto link = Exchange(panel, panel.BuildFrame(0, 0, panel.LinkBody(), 2, accountKey), accountKey);
  ASSERT_TRUE(link);
  const auto linked = host_.WaitFor(WM_AccountLinkSMS);
  ASSERT_TRUE(linked);
  EXPECT_EQ(static_cast<int32_t>(linked->wParam), id);

  // The automation software on the output device (Ademco 685 over TCP).
  TOutputDevice_Parameters output{};
  output.Enabled = 1;
  output.OutputType = totIP;
  output.IPParams.IPPort = 0;
  const uint8_t loopback[4] = {127, 0, 0, 1};
  std::memcpy(output.IPParams.IPAddress, loopback, 4);
  output.AutomationParams.ProtocolID = tdpADEMCO685;
  output.AutomationParams.ReceiverNo = 1;
  output.AutomationParams.LineNo = 1;
  output.AutomationParams.OutputHeaderID = 0x0A;
  output.AutomationParams.OutputTrailerID = 0x14;
  std::memcpy(output.AutomationParams.MonitoringAccountNo, "1234", 4);
  ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK);
  receiver_->ConfigureOutputDevice(&output);
  const auto listening = host_.WaitFor(WM_OutputListening);
  ASSERT_TRUE(listening);
  ASSERT_EQ(listening->lParam, 0);
  peers::AutomationSimOptions automationOptions;
  automationOptions.trailer = 0x14;
  peers::AutomationSim automation(automationOptions);
  std::string error;
  ASSERT_TRUE(automation.ConnectTcp("127.0.0.1", static_cast<uint16_t>(listening->wParam), &error))
      << error;
  ASSERT_TRUE(host_.WaitFor(WM_OutputConnected));

  // An event report by SMS (a Contact ID event): answered by SMS, the host told of a new
  // SMS event, which it fetches, and the event at the automation software in its format.
  std::vector<uint8_t> report(8, 0);
  const int32_t reportEcho = panel.Echo();
  std::memcpy(report.data(), &reportEcho, 4);
  report[4] = 1;  // sequence number 1
  report[6] = 0;  // Contact ID
  const std::vector<uint8_t> contactId = {0x35, 0x79, 0x18, 0x11, 0x3A, 0xA1, 0xA1, 0x6E};
  report.insert(report.end(), contactId.begin(), contactId.end());
  auto ack = Exchange(panel, panel.BuildFrame(1, 0, report, 2, accountKey), accountKey);
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->command, 1);
  const auto event = host_.WaitFor(WM_NewSMSEvent);
  ASSERT_TRUE(event) << "no new SMS event for the host";
  TReportingEventWithStatus fetched{};
  fetched.ReportingEvent.EventID = static_cast<int32_t>(event->wParam);
  EXPECT_EQ(receiver_->GetEventWithStatus(&fetched), HVNET_S_OK);
  EXPECT_EQ(std::memcmp(fetched.ReportingEvent.MACAddress, options.mac.data(), 6), 0);
  ASSERT_TRUE(automation.WaitForMessages(1, kLimit));
  const std::vector<uint8_t> ademco = {0x0A, 0x31, 0x31, 0x20, 0x33, 0x35, 0x37, 0x39, 0x20,
                                       0x31, 0x38, 0x20, 0x45, 0x31, 0x33, 0x30, 0x20, 0x30,
                                       0x31, 0x20, 0x43, 0x30, 0x31, 0x36, 0x20, 0x14};
  EXPECT_EQ(automation.Messages()[0], ademco);
}

TEST_F(GPRSModemEndToEnd, SignalLostAndBackRaiseOneEventEach) {
  // The modem has no network (CSQ 99), twice, then finds it again, twice.
  sim_->SetDefaultSignal(peers::SignalAnswer::Value(99, 99));
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(receiver_->GetGPRSSignalStrength(), 0);
    const auto strength = host_.WaitFor(WM_GPRSSignalStrength);
    ASSERT_TRUE(strength);
    EXPECT_EQ(strength->wParam, 0u);
    EXPECT_EQ(strength->lParam, 0);
  }
  sim_->SetDefaultSignal(peers::SignalAnswer::Value(20, 99));
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(receiver_->GetGPRSSignalStrength(), 0);
    const auto strength = host_.WaitFor(WM_GPRSSignalStrength);
    ASSERT_TRUE(strength);
    EXPECT_EQ(strength->lParam, 73);  // 113 - 2 * 20
  }
  int lost = 0, back = 0;
  for (const auto& line : log_.Take()) {
    if (line.text == "GPRSModem: internal event 1") ++lost;
    if (line.text == "GPRSModem: internal event 2") ++back;
    // No SIM PIN in any line of the driver or the library.
    EXPECT_EQ(line.text.find("8520"), std::string::npos) << line.text;
  }
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(back, 1);
}

TEST_F(GPRSModemEndToEnd, TheHostsSmsTextReachesTheModem) {
  TSMSStringRecord sms{u"+4915199", 8, u"Receiver test message", 21};
  ASSERT_EQ(receiver_->SendSMSString(&sms), 0);
  ASSERT_TRUE(sim_->WaitForSentMessages(1, kLimit));
  EXPECT_EQ(sim_->SentMessages()[0].number, "+4915199");
  EXPECT_EQ(sim_->SentMessages()[0].text, "Receiver test message");
}

}  // namespace gprs_modem_e2e_test
