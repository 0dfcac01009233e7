// Connecting panels, judged on what the site manager decides: the identification replies as
// byte fixtures, the connection-step table over a given batch state, the answering-machine
// override's waits on the test's clock, the detection batch of each channel, and the model
// conversion of a disconnected account.
#include <gtest/gtest.h>

#include <vector>

#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/service_messages.h"
#include "sites/manager/tests/connection/connection_support.h"

namespace sites::connection_steps_test {

using namespace connection_test;
using CT = comm::TConnectionType;

std::vector<uint8_t> Frame37(uint8_t Family, uint8_t Version, uint8_t Revision) {
  std::vector<uint8_t> f(37, 0);
  f[0] = 0x01;
  f[4] = Family;
  f[5] = Version;
  f[6] = Revision;
  f[17] = 0x0B;
  f[18] = 0x1C;
  f[19] = 0x2D;
  f[20] = 0x3E;
  return f;
}

std::vector<uint8_t> ShortForm(uint16_t Word) {
  std::vector<uint8_t> f(20, 0);
  f[6] = static_cast<uint8_t>(Word >> 8);
  f[7] = static_cast<uint8_t>(Word);
  f[9] = 3;
  f[10] = 0x12;
  f[11] = 7;
  f[12] = 0xDE;
  f[13] = 0xAD;
  f[14] = 0xBE;
  f[15] = 0xEF;
  return f;
}

struct ReplyCase {
  const char* what;
  std::vector<uint8_t> reply;
  bool modem;
  foundation::HRESULT result;
  uint32_t product;
  std::string serial;
  uint16_t version, revision;
};

// The reply forms of a detection and of a modem's initiation.
TEST(ConnectionReplies, EachFormNamesItsProductOrNone) {
  std::vector<uint8_t> modem21(21, 0);
  modem21[4] = 5;
  modem21[5] = 2;
  modem21[6] = 0x10;
  modem21[7] = 1;
  modem21[17] = 0xAA;
  modem21[20] = 0x55;
  std::vector<uint8_t> modemWQ = modem21;
  modemWQ[4] = 21;
  const std::vector<uint8_t> modem20(modem21.begin(), modem21.end() - 1);
  for (const ReplyCase& k : {
           ReplyCase{"37 bytes, family 7", Frame37(7, 1, 0x40), false, 0, 41325, "0B1C2D3E", 1, 0x40},
           ReplyCase{"37 bytes, family 64", Frame37(64, 2, 0x50), false, 0, 42276, "0B1C2D3E", 2, 0x50},
           ReplyCase{"37 bytes, unknown family", Frame37(99, 2, 0), false, kNoSupportedPanel, 0, "", 0, 0},
           ReplyCase{"empty", {}, false, kNoSupportedPanel, 0, "", 0, 0},
           ReplyCase{"10 bytes", std::vector<uint8_t>(10, 0x20), false, kNoSupportedPanel, 0, "", 0, 0},
           ReplyCase{"short form 44347", ShortForm(44347), false, 0, 173, "DEADBEEF", 3, 0x12},
           ReplyCase{"short form 41306", ShortForm(41306), false, 0, 41251, "DEADBEEF", 3, 0x12},
           ReplyCase{"short form 42318", ShortForm(42318), false, 0, 42276, "DEADBEEF", 3, 0x12},
           ReplyCase{"short form unknown", ShortForm(1234), false, kNoSupportedPanel, 0, "", 0, 0},
           ReplyCase{"modem, family 5", modem21, true, 0, 41251, "AA000055", 2, 0x10},
           ReplyCase{"modem, family 21", modemWQ, true, 0, 42014, "00000000", 2, 0x10},
           ReplyCase{"modem, 20 bytes", modem20, true, kNoSupportedPanel, 0, "", 0, 0},
           ReplyCase{"modem, empty", {}, true, kNoSupportedPanel, 0, "", 0, 0},
       }) {
    SCOPED_TRACE(k.what);
    const TDetectedPanel got = k.modem ? DecodeModemDetectReply(k.reply) : DecodeDetectReply(k.reply);
    EXPECT_EQ(got.Result, k.result);
    if (k.result < 0) continue;
    EXPECT_EQ(got.ProductID, k.product);
    EXPECT_EQ(got.SerialNo, k.serial);
    EXPECT_EQ(got.Version, k.version);
    EXPECT_EQ(got.Revision, k.revision);
  }
}

class ConnectionSteps : public Connection {};

struct StepCase {
  const char* what;
  int32_t step;
  uint32_t product;        // 0: the auto-detect panel; 41325 an OLA panel; else a WQ/RT panel
  int32_t baudRate;        // the serial parameters' rate (OLA over a serial line)
  const char* answered;    // the class of the answered message, or null
  foundation::HRESULT answeredResult;
  // Expected.
  std::vector<int32_t> operations;
  int32_t idStatus;
  int32_t link;
  foundation::HRESULT result;
  bool jobCleared;
  int32_t baudAfter;
};

std::unique_ptr<netmsg::TNXCustomMessage> MakeAnswered(const std::string& Class) {
  if (Class == "TNXChannel_ConnectSocketMessage") return std::make_unique<netmsg::TNXChannel_ConnectSocketMessage>();
  if (Class == "TNXQP903_ConnectMessage") return std::make_unique<netmsg::TNXQP903_ConnectMessage>();
  if (Class == "TNXPID0004_PanelIdentifyMessage") return std::make_unique<netmsg::TNXPID0004_PanelIdentifyMessage>();
  if (Class == "TNXChannel_ModemDialMessage") return std::make_unique<netmsg::TNXChannel_ModemDialMessage>();
  return nullptr;
}

// The step table: what each step reports, the link status it leaves and the job it clears.
TEST_F(ConnectionSteps, EachStepReportsItsOperationStatusAndLink) {
  constexpr foundation::HRESULT kRefused = static_cast<foundation::HRESULT>(0x82000001);
  const std::vector<StepCase> cases = {
      {"socket pushed", 5, 42014, 0, nullptr, 0, {258}, 3, 1, 0, false, 0},
      {"socket failed", 6, 42014, 0, "TNXChannel_ConnectSocketMessage", kRefused, {258}, 1, 0, kRefused, true, 0},
      {"stack done", 1104, 42014, 0, nullptr, 0, {285}, 0, 1, 0, false, 0},
      {"stack failed", 1105, 42014, 0, nullptr, 0, {285}, 1, 0, foundation::E_FAIL, true, 0},
      {"IP module refused", 10, 42014, 0, "TNXQP903_ConnectMessage", kRefused, {260}, 1, 0, kRefused, true, 0},
      {"connect-ex while detecting", 10, 0, 0, "TNXQP903_ConnectMessage", kUseConnectEx, {260}, 0, 1, kUseConnectEx,
       false, 0},
      {"identification failed at 0", 22, 41325, 0, "TNXPID0004_PanelIdentifyMessage", foundation::E_FAIL, {}, 3, 1, 0,
       false, 57600},
      {"identification failed at 57600", 22, 41325, 57600, "TNXPID0004_PanelIdentifyMessage", foundation::E_FAIL, {}, 3,
       1, 0, false, 38400},
      {"identification failed at 38400", 22, 41325, 38400, "TNXPID0004_PanelIdentifyMessage", foundation::E_FAIL,
       {269}, 1, 1, foundation::E_FAIL, true, 0},
      {"dial ringing", 2004, 42014, 0, "TNXChannel_ModemDialMessage", kDialRinging, {293}, 3, 1, kDialRinging, false, 0},
      {"push failed", 1000, 42014, 0, nullptr, 0, {279}, 1, 1, 0, true, 0},
      {"library silent", 1002, 42014, 0, nullptr, 0, {282}, 1, 0, foundation::E_FAIL, true, 0},
      {"detection failed", 3002, 0, 0, nullptr, 0, {295}, 1, 0, 0, false, 0},
      {"an unknown step", 4242, 42014, 0, nullptr, 0, {}, 0, 0, 0, false, 0},
  };
  for (const StepCase& k : cases) {
    SCOPED_TRACE(k.what);
    comm::TAccount* account =
        AddAccount(static_cast<int32_t>(100 + (&k - cases.data())), k.product, k.product == 41325 ? 1 : 2,
                   k.product == 41325 ? 0x40 : 0x30);
    comm::TSite* site = SiteOf(account);
    ASSERT_NE(site, nullptr);
    comm::TPanelInfo* info = account->PanelInfo();
    info->ConnectionStatus = 1;
    info->ConnectJobID = 77;
    if (k.product == 41325) {
      info->SelectedConnectionType = CT::ctSerial;
      info->ConnectSerialParams().BaudRate = k.baudRate;
    }
    comm::progress::THNPConnection state;
    state.JobID = 77;
    if (k.answered) {
      std::unique_ptr<netmsg::TNXCustomMessage> m = MakeAnswered(k.answered);
      ASSERT_NE(m, nullptr);
      m->ResultCode = k.answeredResult;
      state.Batch.OutMsgList.Add(std::move(m));
    }
    SM().State = &state;
    Reports.clear();
    SM().WndProc({0xA002, reinterpret_cast<uintptr_t>(site), k.step});
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0].Operations, k.operations);
    EXPECT_EQ(Reports[0].IDStatus, k.idStatus);
    EXPECT_EQ(Reports[0].ResultCode, k.result);
    EXPECT_EQ(Reports[0].JobID, 77u);
    EXPECT_EQ(info->ConnectionStatus, k.link);
    EXPECT_EQ(info->ConnectJobID, k.jobCleared ? 0u : 77u);
    if (k.product == 41325) {
      EXPECT_EQ(info->ConnectSerialParams().BaudRate, k.baudAfter);
    }
  }
}

// A step for a site that is no longer open is dropped, and so is one while exiting.
TEST_F(ConnectionSteps, AStepOfAClosedSiteIsDropped) {
  comm::TAccount* account = AddAccount(7, 42014, 2, 0x30);
  comm::TSite* site = SiteOf(account);
  comm::progress::THNPConnection state;
  SM().State = &state;
  SM().Sites().Remove(site);
  SM().WndProc({0xA002, reinterpret_cast<uintptr_t>(site), 5});
  EXPECT_TRUE(Reports.empty());
}

// A modem account whose dial an answering device took (0x05000103) with the override on:
// the handler returns at once; the hang-up goes out when the site's own AMO delay ends, the
// redial 10 s after the hang-up; a second site waits its own delay, and a wait whose site
// went does nothing.
TEST_F(ConnectionSteps, TheOverrideWaitsPerSiteThenHangsUpAndRedials) {
  UseTestClock();
  SM().ForwardBatches = false;
  auto modemAccount = [&](int32_t No, int32_t Delay) {
    comm::TAccount* account = AddAccount(No, 42014, 2, 0x30);
    comm::TPanelInfo* info = account->PanelInfo();
    info->SelectedConnectionType = CT::ctModem;
    info->ConnectModemParams().AnsweringMachineOverride = true;
    info->ConnectModemParams().AMODelay = Delay;
    info->ConnectModemParams().ReverseMode = 1;
    info->ConnectModemParams().PanelPhoneNumber = "5551234";
    info->ConnectionStatus = 1;
    info->ConnectJobID = static_cast<uint32_t>(500 + No);
    return account;
  };
  comm::TAccount* a = modemAccount(1, 3000);
  comm::TAccount* b = modemAccount(2, 7000);
  auto dialAnswered = [&](comm::TAccount* Account, int32_t Step, bool AMO) {
    comm::progress::THNPConnection state;
    state.JobID = Account->PanelInfo()->ConnectJobID;
    state.AMOEnabled = AMO;
    auto dial = std::make_unique<netmsg::TNXChannel_ModemDialMessage>();
    dial->ResultCode = kDialAnsweredByDevice;
    state.Batch.OutMsgList.Add(std::move(dial));
    SM().State = &state;
    SM().WndProc({0xA002, reinterpret_cast<uintptr_t>(SiteOf(Account)), Step});
    SM().State.reset();
  };
  dialAnswered(a, 2004, true);
  dialAnswered(b, 2004, true);
  ASSERT_EQ(Waits.size(), 2u);
  EXPECT_EQ(Waits[0].DelayMs, 3000u);
  EXPECT_EQ(Waits[1].DelayMs, 7000u);
  EXPECT_TRUE(SM().Started.empty());  // nothing until a wait ends
  EXPECT_EQ(Reports.back().Operations, std::vector<int32_t>{293});

  Waits[0].Fire();
  ASSERT_EQ(SM().Started.size(), 1u);
  EXPECT_EQ(SM().Started[0].Site, SiteOf(a));
  EXPECT_EQ(SM().Started[0].JobID, 501u);
  EXPECT_EQ(SM().Started[0].Classes, std::vector<std::string>{"TNXChannel_ModemHangupMessage"});
  auto* hangup = dynamic_cast<netmsg::TNXChannel_ModemHangupMessage*>(
      SM().Started[0].Connection->Batch.InMsgList.GetItems(0));
  ASSERT_NE(hangup, nullptr);
  EXPECT_EQ(hangup->ConfigurationString, "ATH");
  EXPECT_EQ(hangup->RetryTimeout, 8000u);

  // The hang-up done: the redial after 10 s, the override's operation reported.
  dialAnswered(a, 2008, true);
  EXPECT_EQ(Reports.back().Operations, std::vector<int32_t>{303});
  ASSERT_EQ(Waits.size(), 3u);
  EXPECT_EQ(Waits[2].DelayMs, 10000u);
  Waits[2].Fire();
  ASSERT_EQ(SM().Started.size(), 2u);
  EXPECT_EQ(SM().Started[1].Classes, std::vector<std::string>{"TNXChannel_ModemDialMessage"});
  auto* redial = dynamic_cast<netmsg::TNXChannel_ModemDialMessage*>(
      SM().Started[1].Connection->Batch.InMsgList.GetItems(0));
  ASSERT_NE(redial, nullptr);
  EXPECT_EQ(redial->PanelPhoneNumber, "5551234");
  EXPECT_FALSE(SM().Started[1].Connection->AMOEnabled);

  // The second site kept its own wait; once its site has gone, its end does nothing.
  EXPECT_FALSE(Waits[1].Cancelled);
  EXPECT_TRUE(SM().AMOWaiting(SiteOf(b)));
  comm::TSite* siteB = SiteOf(b);
  SM().StopAMOWait(siteB);
  SM().Sites().Remove(siteB);
  Waits[1].Fire();
  EXPECT_EQ(SM().Started.size(), 2u);
}

// The detection batch of each channel type; the IP module's connect is enciphered on both
// IP channels, its password never in clear.
TEST_F(ConnectionSteps, TheDetectionBatchOfEachChannel) {
  SM().ForwardBatches = false;
  struct Case {
    const char* what;
    CT type;
    std::vector<std::string> classes;
  };
  for (const Case& k :
       {Case{"serial", CT::ctSerial,
             {"TNXConfigSelectStackMessage", "TNXChannel_ConnectSerialMessage", "TNXDetectHalvionDevice"}},
        Case{"socket", CT::ctIPSocket,
             {"TNXConfigSelectStackMessage", "TNXChannel_ConnectSocketMessage", "TNXQP903_ConnectMessage"}},
        Case{"DNS", CT::ctDNS,
             {"TNXConfigSelectStackMessage", "TNXQueryDNSMessage", "TNXChannel_ConnectSocketMessage",
              "TNXQP903_ConnectMessage"}}}) {
    SCOPED_TRACE(k.what);
    SM().Started.clear();
    comm::TAccount* account = AddAccount(static_cast<int32_t>(k.type) + 40, 0);
    comm::TPanelInfo* info = account->PanelInfo();
    info->SelectedConnectionType = k.type;
    info->ConnectQP903Params().Password = "module-secret";
    uint32_t job = 0;
    ASSERT_GE(SM().NXConnect(info, job, "1234", "5678", true, comm::TSMConnectionSequence::csConnectAndLogin), 0);
    EXPECT_NE(job, 0u);
    EXPECT_EQ(info->ConnectJobID, job);
    ASSERT_EQ(SM().Started.size(), 1u);
    EXPECT_EQ(SM().Started[0].Classes, k.classes);
    netmsg::TNXCustomMessageList& sent = SM().Started[0].Connection->Batch.InMsgList;
    if (k.type == CT::ctSerial) {
      EXPECT_EQ(info->ConnectSerialParams().BaudRate, 921600);  // 0 advanced to the first rate
      continue;
    }
    auto* module = dynamic_cast<netmsg::TNXQP903_ConnectMessage*>(sent.GetItems(sent.Count() - 1));
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(module->Encrypted);
    EXPECT_EQ(module->EncryptionType, 1);
    EXPECT_TRUE(module->UserName.empty());
    comm::GetCommunicationManager()->DestroyComLink(SiteOf(account));
  }
}

// A modem account without a number and without a dialling condition is refused first.
TEST_F(ConnectionSteps, AModemAccountWithoutANumberIsRefused) {
  SM().ForwardBatches = false;
  comm::TAccount* account = AddAccount(60, 0);
  comm::TPanelInfo* info = account->PanelInfo();
  info->SelectedConnectionType = CT::ctModem;
  info->ConnectModemParams().PanelPhoneNumber = " \t ";
  info->EmptyPanelDetected = true;
  uint32_t job = 0;
  EXPECT_EQ(SM().NXConnect(info, job, "1", "2", true, comm::TSMConnectionSequence::csConnectAndLogin),
            foundation::E_FAIL);
  EXPECT_TRUE(info->EmptyPanelDetected);  // nothing was reset
  EXPECT_TRUE(SM().Started.empty());
}

// Converting the model of a disconnected account takes its panel away with its site: no
// site is left on a freed panel. A connected account gets the new model on its site.
TEST_F(ConnectionSteps, ConvertingAPanelLeavesNoSiteOnAFreedPanel) {
  comm::TAccount* idle = AddAccount(70, 42014, 2, 0x30);
  ASSERT_NE(SiteOf(idle), nullptr);
  comm::TAccount* out = nullptr;
  EXPECT_EQ(SM().ConvertPanel(70, out, 42276, 2), 0);
  EXPECT_EQ(out, idle);
  EXPECT_EQ(SiteOf(idle), nullptr);
  EXPECT_EQ(idle->PanelInfo()->LinkedObject, nullptr);

  comm::TAccount* connected = AddAccount(71, 42014, 2, 0x30);
  connected->PanelInfo()->ConnectionStatus = 2;
  panel::THalvion_Panel* before = SiteOf(connected)->Panel();
  EXPECT_EQ(SM().ConvertPanel(71, out, 42276, 2), 0);
  // The new panel took the site over while the old one was still there.
  EXPECT_EQ(gPanelBeforeNewSiteManager, 42014u);
  comm::TSite* site = SiteOf(connected);
  ASSERT_NE(site, nullptr);
  ASSERT_NE(site->Panel(), nullptr);
  EXPECT_NE(site->Panel(), before);
  EXPECT_EQ(site->BaseSiteManager()->Panel(), site->Panel());
  EXPECT_EQ(connected->PanelInfo()->ProductID, 42276u);
  EXPECT_EQ(connected->PanelInfo()->SerialNo, "A5240000");
  connected->PanelInfo()->ConnectionStatus = 0;
}

// The record-based panel (173) whose protocol version is not known yet finds it first: a
// new job, the socket over UDP and the IP module's connect with the two passwords given.
// Once the version is known, the connection goes on through the site's protocol.
TEST_F(ConnectionSteps, AProduct173PanelFindsItsProtocolVersionFirst) {
  SM().ForwardBatches = false;
  comm::TAccount* account = AddAccount(80, 173, 1, 0);
  comm::TSite* site = SiteOf(account);
  ASSERT_NE(site, nullptr);
  comm::TPanelInfo* info = account->PanelInfo();
  info->SelectedConnectionType = CT::ctIPSocket;
  info->ConnectSocketParams().Address = "127.0.0.1";
  info->ConnectSocketParams().Port = 9;
  uint32_t job = 5;
  ASSERT_GE(SM().NXConnect(info, job, "panel-id", "pc-password", true,
                           comm::TSMConnectionSequence::csLoginAndStartMonitoring),
            0);
  EXPECT_NE(job, 5u);
  EXPECT_EQ(info->ConnectJobID, job);
  ASSERT_EQ(SM().Started.size(), 1u);
  EXPECT_EQ(SM().Started[0].Classes,
            (std::vector<std::string>{"TNXChannel_ConnectSocketMessage", "TNXQP903_ConnectMessage"}));
  netmsg::TNXCustomMessageList& sent = SM().Started[0].Connection->Batch.InMsgList;
  auto* socket = dynamic_cast<netmsg::TNXChannel_ConnectSocketMessage*>(sent.GetItems(0));
  auto* module = dynamic_cast<netmsg::TNXQP903_ConnectMessage*>(sent.GetItems(1));
  ASSERT_TRUE(socket && module);
  EXPECT_TRUE(socket->UDP);
  EXPECT_EQ(module->UserName, "panel-id");
  EXPECT_EQ(module->Password, "pc-password");
  comm::GetCommunicationManager()->DestroyComLink(site);
}

}  // namespace sites::connection_steps_test
