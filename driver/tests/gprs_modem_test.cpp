// The GPRS modem channel linked directly: configuration by the host, the connect and AT
// set-up steps, the SIM PIN, the signal check with its trouble events and SMS texts. The
// test plays the network library: it answers the messages the driver sends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "driver/channels.h"
#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/gprs_modem.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_fixture.h"
#include "driver/testing/driver_support.h"
#include "netmsg/channel_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/reporting_messages.h"
#include "netmsg/service_messages.h"

namespace gprs_modem_test {

using namespace netmsg;
using hvnet_test::HostMsg;
using ::testing::ElementsAre;
using ::testing::IsEmpty;


TGPRSModem_Parameters ModemParams(int32_t id, bool enabled, int32_t frequency = 60) {
  TGPRSModem_Parameters p{};
  p.ModemID = id;
  p.Enabled = enabled ? 1 : 0;
  p.COMPort = 4;
  p.BaudRate = 115200;
  std::memcpy(p.Phone, "+4930123", 8);
  std::memcpy(p.SimcardPIN, "1357", 4);
  p.NetworkMonitoringFrequency = frequency;
  return p;
}

class GPRSModem : public hvnet_test::InProcessDriver {
 public:
  // A fresh driver whose modem receiver events (signal lost and back, modem on and off)
  // reach the host only; receiver events need an output device (here one that is off).
  void NewDriver() override {
    InProcessDriver::NewDriver();
    {
      std::lock_guard guard(driver_->CS);
      driver_->fOutputDevice = std::make_unique<TIPOutputDevice>();
    }
    ReceiverEventsForHostOnly({1, 2, 10, 11});
    log_.Take();
  }

  // The receiver events the host was told of since the last call (their ids); the
  // driver's log lines written meanwhile go to `lines`.
  std::vector<int> Events(std::vector<std::string>* lines = nullptr) {
    std::vector<int> events = ReceiverEvents();
    for (const auto& line : log_.Take())
      if (lines) lines->push_back(line.text);
    return events;
  }
  // A configured modem; its manager id.
  int32_t Configure(const TGPRSModem_Parameters& params) {
    return ConfiguredManager([&] { driver_->ConfigureGPRSModem(&params); });
  }
  TGPRSModem& Modem(int index = 0) { return *driver_->fGPRSModems.Items(index); }

  // The library's answer to a signal request.
  void AnswerSignal(int32_t manager, int32_t result, const std::string& answer) {
    TNXChannel_ModemRequestMessage reply;
    reply.ConfigurationString = "AT+CSQ";
    reply.ModemAnswer = answer;
    reply.ResultCode = result;
    driver_->HandleManagerAnswer(reply, manager);
  }
};

TEST_F(GPRSModem, ConfigurationCreatesThenUpdatesTheModem) {
  TGPRSModem_Parameters params = ModemParams(3, true);
  std::memset(params.Phone, '7', sizeof params.Phone);  // 32 bytes, no terminating 0
  driver_->ConfigureGPRSModem(&params);
  const auto host = Host();
  ASSERT_EQ(host.size(), 1u);
  EXPECT_EQ(host[0].message, WM_GPRSModemConfigured);
  EXPECT_EQ(host[0].lParam, 1);
  const auto manager = static_cast<int32_t>(host[0].wParam);
  EXPECT_NE(manager, 0);
  TGPRSModem& modem = Modem();
  EXPECT_EQ(modem.ManagerID, manager);
  EXPECT_EQ(modem.Id, 3);
  EXPECT_EQ(modem.PhoneNumber, std::string(32, '7'));
  EXPECT_EQ(modem.SimCardPIN, "1357");
  EXPECT_EQ(modem.COMPort, 4);
  EXPECT_EQ(modem.BaudRate, 115200);
  EXPECT_THAT(modem.ConfigurationStrings,
              ElementsAre("AT&F", "ATQ0V1E0", "AT+CMEE=1", "AT+CPIN?", "AT+CMGF=1", "AT+CNMI=1,2,0,0,0"));
  // An enabled channel gets its log configuration.
  EXPECT_EQ(recorder_.TakeNames().size(), 4u);

  // Switched off: event 11; on again: 10; no change: none. Each posts 1148 with 2.
  const std::pair<bool, std::vector<int>> steps[] = {{false, {11}}, {true, {10}}, {true, {}}};
  for (const auto& [enabled, events] : steps) {
    Events();
    driver_->ConfigureGPRSModem(&(params = ModemParams(3, enabled)));
    EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_GPRSModemConfigured, static_cast<uintptr_t>(manager), 2}));
    EXPECT_EQ(Events(), events);
    EXPECT_EQ(Modem().Enabled, enabled);
  }
  EXPECT_EQ(driver_->fGPRSModems.Count(), 1);
  EXPECT_EQ(Modem().PhoneNumber, "+4930123");

  // The host's init strings replace every modem's list, split at any line break; none of
  // them reaches the log.
  Events();
  driver_->ConfigureGPRSModemInitStrings(u"AT\r\nAT+CPIN=\"9753\"\nATE0\r", 0);
  EXPECT_THAT(Modem().ConfigurationStrings, ElementsAre("AT", "AT+CPIN=\"9753\"", "ATE0"));
  std::vector<std::string> lines;
  Events(&lines);
  for (const auto& line : lines) EXPECT_EQ(line.find("9753"), std::string::npos) << line;
}

TEST_F(GPRSModem, ChainConnectsAndSetsTheModemUp) {
  const int32_t manager = Configure(ModemParams(1, true));
  driver_->StartSMSModem();
  auto sent = RunChain();
  std::vector<std::string> names;
  for (const auto& p : sent) names.push_back(p.msg->ClassName());
  EXPECT_THAT(names, ElementsAre("TNXConfigPanelMessage", "TNXConfigSelectStackMessage",
                                 "TNXDebugChannelMessage", "TNXPID0011_ConfigureSMSProtocol",
                                 "TNXChannel_ConnectGPRSModemMessage", "TNXBatchMessage",
                                 "TNXChannel_ModemConfigureMessage"));
  auto* panel = dynamic_cast<TNXConfigPanelMessage*>(sent[0].msg.get());
  EXPECT_EQ(panel->QueueLowRatio, 10);
  EXPECT_EQ(panel->HeartBeatTimeout, 15000);
  EXPECT_EQ(Modem().CalculatedCheckFactor, 3);  // 60 / 15 - 1
  auto* stack = dynamic_cast<TNXConfigSelectStackMessage*>(sent[1].msg.get());
  EXPECT_FALSE(stack->StackOverQP903);
  EXPECT_EQ(stack->StackType, TNXConfigSelectStackTypes::csConfigSelectStack_SMS);
  EXPECT_EQ(dynamic_cast<TNXPID0011_ConfigureSMSProtocol*>(sent[3].msg.get())->PhoneNumber, "+4930123");
  auto* connect = dynamic_cast<TNXChannel_ConnectGPRSModemMessage*>(sent[4].msg.get());
  EXPECT_EQ(connect->SerialPort, 4);
  EXPECT_EQ(connect->BaudRate, 115200);
  EXPECT_EQ(connect->PhoneNumber, "+4930123");
  EXPECT_EQ(connect->SimCardPIN, "1357");
  auto* batch = dynamic_cast<TNXBatchMessage*>(sent[5].msg.get());
  EXPECT_EQ(batch->Tag, kTagModemConfiguration);
  ASSERT_EQ(batch->InMsgList.Count(), 6);
  auto* first = dynamic_cast<TNXChannel_ModemConfigureMessage*>(batch->InMsgList.First());
  EXPECT_EQ(first->ConfigurationString, "AT&F");
  EXPECT_EQ(first->RetryTimeout, 8000u);
  EXPECT_EQ(first->RetryCountMax, 1u);
  EXPECT_FALSE(first->RetryIncremental);
  EXPECT_EQ(first->WaitPushTimeout, 10000u);
  auto* dummy = dynamic_cast<TNXChannel_ModemConfigureMessage*>(sent[6].msg.get());
  EXPECT_EQ(dummy->Tag, kTagModemDummy);
  EXPECT_EQ(dummy->ConfigurationString, "DUMMY");
  EXPECT_TRUE(Modem().Connected);
  // The connect answer and the batch answer reach the host; the dummy's answer does not.
  EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_GPRSModemConnected, 4, 0},
                                  HostMsg{WM_GPRSModemConfigResult, 0, 0}));

  // A failed connect: not connected, no set-up.
  Modem().Connected = false;
  TNXChannel_ConnectGPRSModemMessage failed;
  failed.SerialPort = 4;
  failed.ResultCode = E_HN_CHNL_CONNECT_FAILED;
  driver_->HandleManagerAnswer(failed, manager);
  EXPECT_FALSE(Modem().Connected);
  EXPECT_THAT(recorder_.TakeNames(), IsEmpty());
  EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_GPRSModemConnected, 4, E_HN_CHNL_CONNECT_FAILED}));
}

TEST_F(GPRSModem, AStepTheLibraryDoesNotTakeEndsTheChainAndTellsTheHost) {
  struct Case {
    const char* refused;
    std::vector<HostMsg> told;
  };
  const std::vector<Case> cases = {
      {"TNXConfigPanelMessage", {{WM_GPRSModemConnected, 4, HVNET_E_FAIL}}},
      {"TNXPID0011_ConfigureSMSProtocol", {{WM_GPRSModemConnected, 4, HVNET_E_FAIL}}},
      {"TNXChannel_ConnectGPRSModemMessage", {{WM_GPRSModemConnected, 4, HVNET_E_FAIL}}},
      // Connected; the set-up batch is refused.
      {"TNXBatchMessage", {{WM_GPRSModemConnected, 4, 0}, {WM_GPRSModemConfigResult, 0, HVNET_E_FAIL}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    NewDriver();
    Configure(ModemParams(1, true));
    recorder_.FailClass(c.refused);
    driver_->StartSMSModem();
    RunChain();
    recorder_.FailClass("");
    EXPECT_EQ(Host(), c.told);
  }
}

TEST_F(GPRSModem, AnswersOfTheSetUpReachTheHostAndTheSimGetsItsPin) {
  const int32_t manager = Configure(ModemParams(1, true));

  // The configuration batch: a result other than "cancelled" goes to the host as it is;
  // a cancelled one carries its first failed message's result, or posts nothing.
  struct BatchCase {
    int32_t tag;
    int32_t result;
    std::vector<int32_t> outResults, inResults;
    std::vector<HostMsg> posted;
  };
  const BatchCase batches[] = {
      {4096, 0, {0, 0}, {}, {{WM_GPRSModemConfigResult, 0, 0}}},
      {4096, E_HN_MODEM_CONFIG_REFUSED, {0, E_HN_MODEM_CONFIG_REFUSED}, {0},
       {{WM_GPRSModemConfigResult, 0, E_HN_MODEM_CONFIG_REFUSED}}},
      {4096, E_HN_MSG_CANCELLED, {0, 0}, {0}, {}},
      {4096, E_HN_MSG_CANCELLED, {0, E_HN_MSG_CANCELLED}, {0},
       {{WM_GPRSModemConfigResult, 0, E_HN_MSG_CANCELLED}}},
      {4097, E_HN_MODEM_CONFIG_REFUSED, {E_HN_MODEM_CONFIG_REFUSED}, {}, {}},
  };
  for (const BatchCase& c : batches) {
    TNXBatchMessage batch;
    batch.Tag = c.tag;
    batch.ResultCode = c.result;
    for (int32_t r : c.outResults) {
      auto item = std::make_unique<TNXChannel_ModemConfigureMessage>();
      item->ResultCode = r;
      batch.OutMsgList.Add(std::move(item));
    }
    for (int32_t r : c.inResults) {
      auto item = std::make_unique<TNXChannel_ModemConfigureMessage>();
      item->ResultCode = r;
      batch.InMsgList.Add(std::move(item));
    }
    driver_->HandleManagerAnswer(batch, manager);
    EXPECT_EQ(Host(), c.posted) << c.tag << " " << c.result;
  }

  // A configuration step that finds the SIM waiting for its PIN: the PIN goes out.
  TNXChannel_ModemConfigureMessage pinWanted;
  pinWanted.ConfigurationString = "AT+CPIN?";
  pinWanted.ResultCode = S_HN_MODEM_SIM_PIN_WANTED;
  driver_->HandleManagerAnswer(pinWanted, manager);
  EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_GPRSModemConfigResult, 0, S_HN_MODEM_SIM_PIN_WANTED}));
  auto sent = recorder_.Take();
  ASSERT_EQ(sent.size(), 1u);
  auto* pinBatch = dynamic_cast<TNXBatchMessage*>(sent[0].msg.get());
  ASSERT_NE(pinBatch, nullptr);
  EXPECT_EQ(pinBatch->Tag, kTagModemSimCardPIN);
  ASSERT_EQ(pinBatch->InMsgList.Count(), 1);
  auto* pin = dynamic_cast<TNXChannel_ModemConfigureMessage*>(pinBatch->InMsgList.First());
  EXPECT_EQ(pin->ConfigurationString, "AT+CPIN=\"1357\"");
  EXPECT_EQ(pin->RetryTimeout, 8000u);
  EXPECT_EQ(pin->RetryCountMax, 2u);
  EXPECT_TRUE(pin->RetryIncremental);

  // The dummy's answer changes nothing; no log line shows the PIN.
  TNXChannel_ModemConfigureMessage dummy;
  dummy.Tag = kTagModemDummy;
  dummy.ResultCode = S_HN_MODEM_SIM_PIN_WANTED;
  driver_->HandleManagerAnswer(dummy, manager);
  EXPECT_THAT(Host(), IsEmpty());
  EXPECT_THAT(recorder_.TakeNames(), IsEmpty());
  std::vector<std::string> lines;
  Events(&lines);
  for (const auto& line : lines) EXPECT_EQ(line.find("1357"), std::string::npos) << line;
}

TEST_F(GPRSModem, SignalStrengthFromTheModemsAnswer) {
  struct Case {
    int32_t result;
    std::string answer;
    int32_t rssi;
  };
  const Case cases[] = {
      {S_HN_MODEM_REQUEST_ANSWERED, "\r\n+CSQ: 31,99", 51},
      {S_HN_MODEM_REQUEST_ANSWERED, "\r\n+CSQ: 99,99", 0},
      {S_HN_MODEM_REQUEST_ANSWERED, "\r\n+CSQ: 0,0", 113},
      {S_HN_MODEM_REQUEST_ANSWERED, "\r\n+CSQ: 15", 113},        // no comma: n = 0
      {S_HN_MODEM_REQUEST_ANSWERED, "20,99", 73},                // no prefix: a bare number is n
      {S_HN_MODEM_REQUEST_ANSWERED, "AT+CSQ\r\n+CSQ: 20,99", 113},  // leading text: n = 0
      {S_HN_MODEM_REQUEST_ANSWERED, "\r\n+CSQ: x,1", 113},
      {E_HN_MODEM_REQUEST_REFUSED, "\r\n+CSQ: 31,99", 0},
      {E_HN_MODEM_NO_INFORMATION, "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ModemAnswerToRSSI(c.result, c.answer), c.rssi) << c.answer;
}

TEST_F(GPRSModem, SignalLostAndBackAreEachReportedOnce) {
  const int32_t first = Configure(ModemParams(1, true));
  const int32_t second = Configure(ModemParams(2, true));
  Events();

  // The second modem's answers: 99 (lost), 99, good, good, lost.
  struct Step {
    int32_t result;
    std::string answer;
    int32_t rssi;
    std::vector<int> events;
  };
  const Step steps[] = {
      {S_HN_MODEM_REQUEST_ANSWERED, "\r\n+CSQ: 99,99", 0, {1}},
      {S_HN_MODEM_REQUEST_ANSWERED, "\r\n+CSQ: 99,99", 0, {}},
      {S_HN_MODEM_REQUEST_ANSWERED, "\r\n+CSQ: 20,99", 73, {2}},
      {S_HN_MODEM_REQUEST_ANSWERED, "\r\n+CSQ: 25,99", 63, {}},
      {E_HN_MODEM_REQUEST_REFUSED, "", 0, {1}},
  };
  for (const Step& s : steps) {
    AnswerSignal(second, s.result, s.answer);
    EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_GPRSModemConfigResult, 0, s.result},
                                    HostMsg{WM_GPRSSignalStrength, 1, s.rssi}))
        << s.answer;
    EXPECT_EQ(Events(), s.events) << s.answer;
    EXPECT_EQ(Modem(1).RSSI, s.rssi);
  }
  EXPECT_TRUE(Modem(1).HasTrouble(ctGPRSSignalLost));
  EXPECT_FALSE(Modem(1).HasTrouble(ctGPRSSignalBack));

  // No answer at all from the second modem: the first modem is marked, event 1 comes each
  // time, and every modem's pending messages are cancelled.
  Modem(1).Troubles = 0;
  for (int round = 0; round < 2; ++round) {
    AnswerSignal(second, E_HN_MSG_TOO_MANY_RETRIES, "");
    EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_GPRSModemConfigResult, 0, E_HN_MSG_TOO_MANY_RETRIES}));
    EXPECT_EQ(Events(), std::vector<int>{1});
    EXPECT_TRUE(Modem(0).HasTrouble(ctGPRSSignalLost));
    EXPECT_EQ(Modem(1).Troubles, 0);
    std::vector<int32_t> cancelled;
    for (const auto& p : recorder_.Take()) {
      EXPECT_EQ(p.msg->ClassName(), "TNXCancelAllMessage");
      cancelled.push_back(p.manager);
      // The cancel answers disconnect them; the disconnects reach the host (which starts
      // the modems again).
      driver_->HandleManagerAnswer(*p.msg, p.manager);
    }
    EXPECT_THAT(cancelled, ElementsAre(first, second));
    RunChain();
    EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_GPRSModemDisconnected, 4, 0},
                                    HostMsg{WM_GPRSModemDisconnected, 4, 0}));
  }
}

TEST_F(GPRSModem, HeartBeatChecksTheSignalEveryFewTicks) {
  struct Case {
    int32_t frequency;
    std::vector<bool> checks;  // per tick
  };
  const Case cases[] = {
      {60, {true, false, false, false, true, false}},
      {15, {true, true, true}},
      {0, {true, true, true}},
  };
  for (const Case& c : cases) {
    NewDriver();
    const int32_t manager = Configure(ModemParams(1, true, c.frequency));
    driver_->StartSMSModem();
    RunChain();
    Host();
    for (size_t tick = 0; tick < c.checks.size(); ++tick) {
      driver_->HandleHeartBeat(manager);
      auto sent = recorder_.Take();
      EXPECT_EQ(sent.size(), c.checks[tick] ? 1u : 0u) << c.frequency << " tick " << tick;
      if (!sent.empty()) {
        auto* request = dynamic_cast<TNXChannel_ModemRequestMessage*>(sent[0].msg.get());
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->ConfigurationString, "AT+CSQ");
        EXPECT_EQ(request->RetryTimeout, 8000u);
        EXPECT_EQ(request->RetryCountMax, 2u);
        EXPECT_FALSE(request->RetryIncremental);
      }
    }
  }
  // A modem that is not connected is not asked.
  Modem().Connected = false;
  driver_->HandleHeartBeat(Modem().ManagerID);
  EXPECT_THAT(recorder_.TakeNames(), IsEmpty());
}

TEST_F(GPRSModem, HostSmsTextsGoToEveryConnectedModem) {
  TSMSStringRecord sms{u"+4917055", 0, u"Test \u00e9", 0};
  EXPECT_EQ(driver_->SendSMSString(nullptr), HVNET_E_FAIL);
  EXPECT_EQ(driver_->SendSMSString(&sms), HVNET_E_FAIL);  // no modem

  const int32_t first = Configure(ModemParams(1, true));
  const int32_t second = Configure(ModemParams(2, true));
  EXPECT_EQ(driver_->SendSMSString(&sms), HVNET_E_FAIL);  // none connected
  EXPECT_EQ(driver_->GetGPRSSignalStrength(), HVNET_E_FAIL);
  EXPECT_THAT(recorder_.TakeNames(), IsEmpty());

  Modem(1).Connected = true;
  EXPECT_EQ(driver_->SendSMSString(&sms), 0);
  auto sent = recorder_.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].manager, second);
  auto* message = dynamic_cast<TNXPID0011_SMSMessage*>(sent[0].msg.get());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->RemotePhoneNumber, "+4917055");
  // The text in the 8-bit code page (é is one byte, 0xE9).
  EXPECT_EQ(message->Data.Bytes(), std::vector<uint8_t>({'T', 'e', 's', 't', ' ', 0xE9}));

  // A text the library does not take is not reported as sent.
  recorder_.FailClass("TNXPID0011_SMSMessage");
  EXPECT_EQ(driver_->SendSMSString(&sms), HVNET_E_FAIL);
  recorder_.FailClass("");

  Modem(0).Connected = true;
  EXPECT_EQ(driver_->GetGPRSSignalStrength(), 0);
  std::vector<int32_t> asked;
  for (const auto& p : recorder_.Take()) asked.push_back(p.manager);
  EXPECT_THAT(asked, ElementsAre(first, second));
}

}  // namespace gprs_modem_test
