// The Quillor protocols without a link: the connection batches per class, sequence and
// connection type (classes, fields, order), the products each class takes at
// identification, the rights of an end user's login, and the counter replies that must
// change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "comm/protocols/quillor/tests/quillor_support.h"
#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/service_messages.h"

namespace comm::quillor_test {

namespace {

using CT = TConnectionType;
using Seq = TSMConnectionSequence;
using namespace netmsg;

// Reads the names from the InMsgList in list order, so one comparison with a golden vector checks
// the number of messages, their classes and their sequence together.
std::vector<std::string> ClassesOf(const TNXBatchMessage& Batch) {
  std::vector<std::string> names;
  for (int i = 0; i < Batch.InMsgList.Count(); ++i) names.push_back(Batch.InMsgList.GetItems(i)->ClassName());
  return names;
}

// Gives null when the message at Index is of another class, because the cast is dynamic. Callers
// assert the result before using it, or have already pinned the class at that index through the
// golden table. Index counts from 0 and includes the configuration message that opens the batch.
template <typename T>
T* Nth(const TNXBatchMessage& Batch, int Index) {
  return dynamic_cast<T*>(Batch.InMsgList.GetItems(Index));
}

// One row of the golden table. variable picks the site (the OLA one or the WQ/RT one), type and
// keepAlive are written into its panel information before the build, and classes is the exact
// expected content of the main batch. The block-counter reads are not listed there, since they
// have a batch of their own.
struct BatchCase {
  const char* what;
  bool variable;
  Seq sequence;
  CT type;
  bool keepAlive;
  std::vector<std::string> classes;
};

// These must match ClassName() letter for letter. kStack and kLogin also steer the test: their
// presence in a row decides whether the stack fields are checked and whether counter reads are
// expected, so a misspelt one would change what is checked.
const std::string kConfig = "TNXConfigPanelMessage", kStack = "TNXConfigSelectStackMessage",
                  kSerial = "TNXChannel_ConnectSerialMessage", kSocket = "TNXChannel_ConnectSocketMessage",
                  kParams = "TNXPID0004_ConfigureConnectionParams", kIdentify = "TNXPID0004_PanelIdentifyMessage",
                  kInitiate = "TNXPID0004_InitiateConnectionMessage", kLogin = "TNXPID0004_InstallerLoginMessage",
                  kQP903 = "TNXQP903_ConnectMessage", kMDX = "TNXMDX_ConnectMessage",
                  kKeep = "TNXQP903_KeepAliveMessage", kAcquire = "TNXQP903_AcquireMessage",
                  kPanelKeep = "TNXQP903_PanelKeepAliveMessage", kDNS = "TNXQueryDNSMessage",
                  kModem = "TNXChannel_ModemConnectMessage", kConfigure = "TNXChannel_ModemConfigureMessage",
                  kDial = "TNXChannel_ModemDialMessage", kWait = "TNXChannel_ModemWaitForCallMessage",
                  kGPRS = "TNXChannel_ConnectGPRSSocketMessage";

class QuillorBatches : public QuillorTest {};

// The golden table of connection batches: the classes in sending order per class, sequence
// and connection type.
TEST_F(QuillorBatches, ConnectionBatchesHoldTheirMessagesInOrder) {
  // The three messages that close a batch which identifies the panel and logs in, in that order.
  // The rows that log in without identifying, such as login and monitoring over a modem, spell out
  // their list instead. The lambda takes head by value, so each row gets its own extended copy.
  const std::vector<std::string> tail = {kIdentify, kInitiate, kLogin};
  auto with = [&](std::vector<std::string> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // A row without kLogin also says that no counter reads are queued. For example, connect and
  // login over GPRS private holds only the configuration and the DNS query, so its
  // BlockCounterBatch must be empty.
  const std::vector<BatchCase> cases = {
      {"serial", true, Seq::csConnectAndLogin, CT::ctSerial, false, with({kConfig, kStack, kSerial, kParams})},
      {"serial, 37", false, Seq::csConnectAndLogin, CT::ctSerial, false, with({kConfig, kStack, kSerial, kParams})},
      {"IP", true, Seq::csConnectAndLogin, CT::ctIPSocket, true,
       with({kConfig, kStack, kSocket, kQP903, kKeep, kAcquire, kPanelKeep, kParams})},
      {"IP, monitoring too", false, Seq::csConnectLoginAndStartMonitoring, CT::ctIPSocket, false,
       with({kConfig, kStack, kSocket, kQP903, kKeep, kAcquire, kParams})},
      {"DNS, never the panel keep-alive", true, Seq::csConnectAndLogin, CT::ctDNS, true,
       with({kConfig, kStack, kDNS, kSocket, kQP903, kKeep, kAcquire, kParams})},
      {"modem: no identification, no login", false, Seq::csConnectAndLogin, CT::ctModem, false,
       {kConfig, kStack, kModem, kParams, kConfigure, kConfigure, kDial}},
      {"GPRS static", false, Seq::csConnectAndLogin, CT::ctGPRSStatic, false,
       with({kConfig, kStack, kGPRS, kMDX, kKeep, kAcquire, kParams})},
      {"GPRS private: the DNS query only", true, Seq::csConnectAndLogin, CT::ctGPRSPrivate, false, {kConfig, kDNS}},
      {"none", true, Seq::csConnectAndLogin, CT::ctNone, false, with({kConfig})},
      {"login and monitoring, serial", true, Seq::csLoginAndStartMonitoring, CT::ctSerial, false,
       with({kConfig, kStack, kParams})},
      {"login and monitoring, IP", false, Seq::csLoginAndStartMonitoring, CT::ctIPSocket, true,
       with({kConfig, kStack, kQP903, kKeep, kAcquire, kPanelKeep, kParams})},
      {"login and monitoring, modem", true, Seq::csLoginAndStartMonitoring, CT::ctModem, false,
       {kConfig, kStack, kParams, kLogin}},
      {"login and monitoring, GPRS private", true, Seq::csLoginAndStartMonitoring, CT::ctGPRSPrivate, false,
       with({kConfig, kStack, kQP903, kKeep, kAcquire, kParams})},
      {"connect only, serial", true, Seq::csConnectOnly, CT::ctSerial, false, {kConfig, kSerial}},
      {"connect only, GPRS static", false, Seq::csConnectOnly, CT::ctGPRSStatic, false, {kConfig, kSocket}},
      {"connect only, modem", true, Seq::csConnectOnly, CT::ctModem, false, {kConfig, kModem}},
      {"wait for call, modem", true, Seq::csWaitForCall, CT::ctModem, false,
       {kConfig, kStack, kModem, kParams, kConfigure, kConfigure, kWait}},
      {"wait for call, serial", false, Seq::csWaitForCall, CT::ctSerial, false, {kConfig}},
      {"incoming, modem", true, Seq::csIncomingConnection, CT::ctModem, false, {kConfig, kWait}},
      {"incoming, GPRS private", false, Seq::csIncomingConnection, CT::ctGPRSPrivate, false,
       with({kConfig, kStack, kQP903, kKeep, kAcquire, kParams})},
      {"caller address, GPRS private", true, Seq::csGetCallerIPAddress, CT::ctGPRSPrivate, false,
       {kConfig, kStack, kDNS}},
      {"caller address, modem", false, Seq::csGetCallerIPAddress, CT::ctModem, false, {kConfig, kWait}},
  };
  // Both sites live through the whole table, so what one row sets is still there for the next.
  // Each row therefore writes the connection type, the keep-alive and the minimum-programming flag
  // again before it builds; a new row that depends on another field must set that field too.
  QuillorSite ola(fake_, 41251, 0x02, 0x10, "ola");
  QuillorSite wq(fake_, 42014, 0x02, 0x30, "wq");
  for (const BatchCase& k : cases) {
    SCOPED_TRACE(k.what);
    QuillorSite& s = k.variable ? ola : wq;
    s.info.SelectedConnectionType = k.type;
    s.info.UsePanelKeepAlive = k.keepAlive;
    s.info.ReadMinimunPanelProgramming = false;
    // 9 is the job number, expected back in ChangedBlockCounterJobID when the batch logs in. The
    // two strings become the panel id and the PC password, and true asks for the installer's login
    // rather than an end user's.
    std::unique_ptr<progress::THNPConnection> c =
        s.P().BuildConnection(&s.info, 9, "1234", "5678", true, k.sequence);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ClassesOf(c->Batch), k.classes);
    auto* config = Nth<TNXConfigPanelMessage>(c->Batch, 0);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->QueueLowRatio, k.variable ? 6 : 10);
    // The longer heartbeat needs all three conditions: an IP socket, the panel keep-alive and a
    // sequence that logs in. The DNS row has keepAlive set and still expects 8000, because its
    // type is not ctIPSocket.
    const bool long45 = k.type == CT::ctIPSocket && k.keepAlive &&
                        (k.sequence == Seq::csConnectAndLogin || k.sequence == Seq::csLoginAndStartMonitoring);
    EXPECT_EQ(config->HeartBeatTimeout, long45 ? 45000 : 8000);
    // The size is tested first because some rows hold the configuration message alone, such as
    // waiting for a call over serial. In others the second message is the channel's, as in a
    // connect-only batch, and there are no stack fields to look at.
    if (k.classes.size() > 1 && k.classes[1] == kStack) {
      auto* stack = Nth<TNXConfigSelectStackMessage>(c->Batch, 1);
      EXPECT_EQ(stack->StackType, k.variable ? TNXConfigSelectStackTypes::csConfigSelectStack_Quillor_Variable
                                             : TNXConfigSelectStackTypes::csConfigSelectStack_Quillor_37);
      // Serial and modem lines carry the panel's protocol directly, while the socket types with a
      // stack message run it over QP903.
      EXPECT_EQ(stack->StackOverQP903, k.type != CT::ctSerial && k.type != CT::ctModem);
      EXPECT_EQ(stack->ChannelType, k.type == CT::ctModem ? 1u : 0u);
    }
    // The block counters ride their own batch after a login.
    const bool login = std::find(k.classes.begin(), k.classes.end(), kLogin) != k.classes.end();
    // The variable class needs four reads of 64 bytes for its counter area, the 37-byte class a
    // single read of 32 bytes. Without a login the batch must stay empty.
    EXPECT_EQ(c->BlockCounterBatch.InMsgList.Count(), login ? (k.variable ? 4 : 1) : 0);
    if (login) {
      EXPECT_EQ(s.info.ChangedBlockCounterJobID, 9u);
    }
    EXPECT_EQ(c->Batch.Tag, k.sequence == Seq::csWaitForCall ? 4097 : 0);
  }
  // No builder: nothing.
  foundation::TMemoryStream ms;
  // These two sequences have no connection batch in either class. The call must answer with a
  // negative result and leave the stream untouched, so that a caller cannot send a half-written
  // batch.
  EXPECT_LT(ola.P().NXConnectionParamsValidated(&ola.info, 9, &ms, "", "", true, Seq::csLoginOnly), 0);
  EXPECT_LT(wq.P().NXConnectionParamsValidated(&wq.info, 9, &ms, "", "", true, Seq::csGetSupportedPIDList), 0);
  EXPECT_EQ(ms.Size(), 0);
}

// The fields that differ by class over a serial line and a modem: the rate (57600 written
// back to the account for the variable class, 9600 in the 37-byte message only), the source
// of the login, the identification's retries, the modem's response, the dial.
TEST_F(QuillorBatches, SerialAndModemFieldsDifferByClass) {
  QuillorSite ola(fake_, 41251, 0x02, 0x10, "ola");
  QuillorSite wq(fake_, 42014, 0x02, 0x30, "wq");
  for (QuillorSite* s : {&ola, &wq}) {
    const bool v = s == &ola;
    SCOPED_TRACE(v ? "variable" : "37-byte");
    s->info.SelectedConnectionType = CT::ctSerial;
    s->info.ConnectQP903Params().Encrypted = false;
    s->info.ConnectSerialParams().BaudRate = 38400;
    s->info.ConnectSerialParams().SerialPort = 3;
    auto c = s->P().BuildConnection(&s->info, 1, "1234", "5678", true, Seq::csConnectAndLogin);
    ASSERT_NE(c, nullptr);
    // The indexes follow the golden table for a serial connect and login: configuration 0, stack
    // 1, serial 2, parameters 3, identification 4. A message added to that batch moves them all.
    auto* serial = Nth<TNXChannel_ConnectSerialMessage>(c->Batch, 2);
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->SerialPort, 3);
    // The stored rate is 38400, a value neither class may send. The variable class raises it to
    // 57600 and writes that back; the 37-byte class sends 9600 and leaves the account at 38400,
    // which the next check confirms.
    EXPECT_EQ(serial->BaudRate, v ? 57600 : 9600);
    EXPECT_EQ(s->info.ConnectSerialParams().BaudRate, v ? 57600 : 38400);
    auto* params = Nth<TNXPID0004_ConfigureConnectionParams>(c->Batch, 3);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->SourceID, 1);
    EXPECT_EQ(params->LoginMode, TNXLoginMode::lmInstaller);
    EXPECT_EQ(params->PanelId, "1234");
    EXPECT_EQ(params->PCPassword, "5678");
    auto* identify = Nth<TNXPID0004_PanelIdentifyMessage>(c->Batch, 4);
    ASSERT_NE(identify, nullptr);
    if (v) {
      EXPECT_EQ(identify->RetryCountMax, 2u);
      EXPECT_EQ(identify->RetryTimeout, 1000u);
      EXPECT_FALSE(identify->RetryIncremental);
    }
    // A connect-only batch keeps a stored rate.
    s->info.ConnectSerialParams().BaudRate = 19200;
    // The batch from before is released here, so the pointers taken from it above must not be used
    // any more. In a connect-only batch the serial message moves up to index 1, as no stack
    // message precedes it.
    c = s->P().BuildConnection(&s->info, 1, "", "", true, Seq::csConnectOnly);
    EXPECT_EQ(Nth<TNXChannel_ConnectSerialMessage>(c->Batch, 1)->BaudRate, v ? 19200 : 9600);
    EXPECT_EQ(s->info.RetryTimeout, v ? 2000u : 1000u);

    // Modem: configuration lines, the dial, the response 10 sent as 25 by the 37-byte class.
    s->info.SelectedConnectionType = CT::ctModem;
    // A reference into the account's own parameters, not a copy: the later change of ModemResponse
    // to 11 reaches the next BuildConnection through it.
    TNXChannel_ModemConnectMessage& modem = s->info.ConnectModemParams();
    modem.ConfigurationStrings = "&F\r\nS0=0";
    modem.ModemSpeakerOptions = 1;
    modem.ModemSpeakerVolume = 2;
    modem.DialingCondition = 1;
    modem.ReverseMode = 1;
    modem.PanelPhoneNumber = "5551234";
    modem.ModemResponse = 10;
    c = s->P().BuildConnection(&s->info, 1, "", "", true, Seq::csConnectAndLogin);
    std::vector<std::string> lines;
    // Scans the whole batch instead of fixed indexes, because the number of configuration lines
    // depends on the settings. Messages of other classes give null from Nth and are passed over.
    for (int i = 0; i < c->Batch.InMsgList.Count(); ++i)
      if (auto* line = Nth<TNXChannel_ModemConfigureMessage>(c->Batch, i)) lines.push_back(line->ConfigurationString);
    // The text is split at the line break and each part gets the AT prefix, so "&F\r\nS0=0"
    // becomes AT&F and ATS0=0. Speaker option 1 then gives ATM1 and volume 2 gives ATL2, after the
    // user's own lines.
    EXPECT_EQ(lines, (std::vector<std::string>{"AT&F", "ATS0=0", "ATM1", "ATL2"}));
    auto* dial = dynamic_cast<TNXChannel_ModemDialMessage*>(c->Batch.InMsgList.Last());
    ASSERT_NE(dial, nullptr);
    // With dialing condition 1 and reverse mode 1 the number field carries the off-hook command
    // ATH1, and the stored 5551234 is not dialled.
    EXPECT_EQ(dial->PanelPhoneNumber, "ATH1");
    EXPECT_EQ(dial->ModemReverseCommand, 0);
    EXPECT_EQ(dial->RetryTimeout, 255000u);
    EXPECT_EQ(Nth<TNXChannel_ModemConnectMessage>(c->Batch, 2)->InterCommandDelay, v ? 1 : 0);
    // Login and monitoring over a modem holds configuration, stack, parameters and login only,
    // which puts the login at index 3.
    c = s->P().BuildConnection(&s->info, 1, "", "", true, Seq::csLoginAndStartMonitoring);
    auto* login = Nth<TNXPID0004_InstallerLoginMessage>(c->Batch, 3);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->ModemResponse, v ? 10 : 25);
    modem.ModemResponse = 11;
    // The neighbouring value 11 goes out unchanged in both classes, which shows that the 37-byte
    // class translates 10 and does not shift the whole range.
    c = s->P().BuildConnection(&s->info, 1, "", "", true, Seq::csLoginAndStartMonitoring);
    EXPECT_EQ(Nth<TNXPID0004_InstallerLoginMessage>(c->Batch, 3)->ModemResponse, 11);
  }
  // An end user logs in with the user code, not the installer's ids.
  ola.info.SelectedConnectionType = CT::ctSerial;
  // The false argument selects the end user. The same first string that was the panel id for an
  // installer now travels as the user code, both in the connection parameters and in the login
  // message that ends the batch, and PanelId has to stay empty.
  auto c = ola.P().BuildConnection(&ola.info, 1, "2468", "", false, Seq::csConnectAndLogin);
  auto* params = Nth<TNXPID0004_ConfigureConnectionParams>(c->Batch, 3);
  EXPECT_EQ(params->LoginMode, TNXLoginMode::lmEndUser);
  EXPECT_EQ(params->LoggedUserCode, "2468");
  EXPECT_TRUE(params->PanelId.empty());
  auto* endUser = dynamic_cast<TNXPID0004_EndUserLoginMessage*>(c->Batch.InMsgList.Last());
  ASSERT_NE(endUser, nullptr);
  EXPECT_EQ(endUser->PCUserCode, "2468");
}

// One identification reply and its outcome. answer is 0 for a product taken, 1 for a reply whose
// serial number, family or firmware is no valid identity, and 11 for a product or firmware the
// class does not support. customZones matters only in 37-byte rows whose answer is not 1.
struct ProductCase {
  const char* what;
  bool variable;
  uint8_t family, product, version, revision;
  std::string serial;
  int32_t answer;
  uint32_t stored;  // the product id taken (0: none)
  bool customZones;
};

// The products each class takes at identification, with their firmware floors.
TEST_F(QuillorBatches, IdentificationTakesTheSupportedProducts) {
  // The product id is the family byte followed by the product byte: 0xA1 and 0x5A make 0xA15A,
  // which is 41306 and is stored as 41251. Revisions compare as hexadecimal bytes, so 2.2F lies
  // just below the 2.30 floor of 42014. The floor rows come in pairs on either side of a limit;
  // 44628 has an upper limit instead, taken at 4.54 and refused at 4.55.
  const std::vector<ProductCase> cases = {
      {"41306 as 41251", true, 0xA1, 0x5A, 2, 0x10, "0A1B2C3D", 0, 41251, false},
      {"41305 as 41250", true, 0xA1, 0x59, 2, 0x10, "0A1B2C3D", 0, 41250, false},
      {"0xA100", true, 0xA1, 0x00, 1, 0x00, "0A1B2C3D", 0, 0xA100, false},
      {"41325", true, 0xA1, 0x6D, 1, 0x30, "0A1B2C3D", 0, 41325, false},
      {"an unknown product", true, 0xA1, 0x77, 2, 0x10, "0A1B2C3D", 11, 0, false},
      {"a WQ/RT panel at an OLA site", true, 0xA4, 0x1E, 2, 0x30, "0A1B2C3D", 11, 0, false},
      {"eight zero digits", true, 0xA1, 0x23, 2, 0x10, "00000000AB", 1, 0, false},
      {"seven characters", true, 0xA1, 0x23, 2, 0x10, "1234567", 1, 0, false},
      {"family 0", true, 0x00, 0x23, 2, 0x10, "0A1B2C3D", 1, 0, false},
      {"firmware 0.0.0", false, 0xA4, 0x1E, 0, 0x00, "0A1B2C3D", 1, 0, false},
      {"42014 at 2.2F", false, 0xA4, 0x1E, 2, 0x2F, "0A1B2C3D", 11, 0, true},
      {"42014 at 2.30", false, 0xA4, 0x1E, 2, 0x30, "0A1B2C3D", 0, 42014, true},
      {"42064 as 42014", false, 0xA4, 0x50, 2, 0x30, "0A1B2C3D", 0, 42014, true},
      {"42371 as 42278", false, 0xA5, 0x83, 2, 0x40, "0A1B2C3D", 0, 42278, true},
      {"42276 at 2.3F", false, 0xA5, 0x24, 2, 0x3F, "0A1B2C3D", 11, 0, true},
      {"44627 at 4.6F", false, 0xAE, 0x53, 4, 0x6F, "0A1B2C3D", 11, 0, false},
      {"44627 at 4.70", false, 0xAE, 0x53, 4, 0x70, "0A1B2C3D", 0, 44627, false},
      {"44627 at 4.80", false, 0xAE, 0x53, 4, 0x80, "0A1B2C3D", 0, 44627, true},
      {"44628 at 4.54", false, 0xAE, 0x54, 4, 0x54, "0A1B2C3D", 0, 44628, false},
      {"44628 at 4.55", false, 0xAE, 0x54, 4, 0x55, "0A1B2C3D", 11, 0, false},
  };
  for (const ProductCase& k : cases) {
    SCOPED_TRACE(k.what);
    // A fresh site for each row, because an accepted identification rewrites the product id and
    // serial number and would spoil the starting point of the next row.
    QuillorSite s(fake_, k.variable ? 41251 : 42014, 0x02, k.variable ? 0x10 : 0x30, "site");
    TNXPID0004_PanelIdentifyMessage reply;
    TNXPID0004_PanelDescriptor& d = reply.PanelDescriptor;
    d.FamilyID = k.family;
    d.ProductID = k.product;
    d.SerialNo = k.serial;
    d.FirmVersion = k.version;
    d.FirmRevision = k.revision;
    d.FirmBuild = k.version == 0 ? 0 : 3;  // firmware 0.0.0 is no firmware
    // Starts at 2 so that both outcomes can be seen: a product taken leaves the caller's status
    // alone, and a refusal sets it to 0.
    int32_t status = 2;
    EXPECT_EQ(s.P().NXHandleSuccessfullPanelIdentification(&reply, 1, status), k.answer);
    EXPECT_EQ(status, k.answer == 0 ? 2 : 0);
    // After a refusal the site must still hold the product it was created with, not the one the
    // reply named.
    EXPECT_EQ(s.info.ProductID, k.stored ? k.stored : (k.variable ? 41251u : 42014u));
    if (k.stored) {
      EXPECT_EQ(s.Panel()->PanelSerialNo(), k.serial.substr(0, 8));
    }
    // Replies refused with 11 are checked as well: 42014 at 2.2F is below the floor for
    // connecting, yet the protocol already reports custom zones for it. For 44627 the answer
    // depends on the firmware, no at 4.70 and yes at 4.80.
    if (!k.variable && k.answer != 1) {
      EXPECT_EQ(s.P().PanelSupportsCustomZones(), k.customZones);
    }
  }
}

// Without a panel object only the temporary identity is kept, and the answer is 0.
TEST_F(QuillorBatches, IdentificationWithoutAPanelKeepsOnlyTheTemporaryIdentity) {
  QuillorSite s(fake_, 41251, 0x02, 0x10, "site");
  // Kept so that the link can be put back at the end of the test, before the site is destroyed.
  panel::THalvion_Panel* panel = s.Panel();
  s.info.LinkedObject = nullptr;
  TNXPID0004_PanelIdentifyMessage reply;
  reply.PanelDescriptor.FamilyID = 0xA1;
  reply.PanelDescriptor.ProductID = 0x5A;
  reply.PanelDescriptor.SerialNo = "0A1B2C3D";
  reply.PanelDescriptor.FirmVersion = 2;
  int32_t status = 2;
  EXPECT_EQ(s.P().NXHandleSuccessfullPanelIdentification(&reply, 1, status), 0);
  // 0xA15A as received. The change to 41251 belongs to the path that has a panel object, so the
  // temporary identity still shows the raw id.
  EXPECT_EQ(s.info.TemporaryInfo.ProductID, 41306u);  // not normalised yet
  EXPECT_EQ(s.info.TemporaryInfo.SerialNo, "0A1B2C3D");
  EXPECT_EQ(s.info.ProductID, 41251u);
  EXPECT_NE(s.info.SerialNo, "0A1B2C3D");
  s.info.LinkedObject = panel;
}

// user and options are the reply's raw fields and the rest is what the site must hold afterwards.
// Elements of areas left out of a row are false.
struct LoginCase {
  bool variable;
  uint16_t user;
  uint8_t options;
  bool systemMaster, master;
  uint32_t connectedUser;
  std::array<bool, 8> areas;
};

// An end user's rights from the login reply, per class.
TEST_F(QuillorBatches, AnEndUsersLoginGivesItsRights) {
  // In the variable class the options are an area bitmap: 0x81 has bits 0 and 7, so areas 1 and 8,
  // and user 1 is the system master under its own number. The 37-byte class stores the number less
  // one, so user 2 becomes 1 and is the system master, while user 4 becomes 3 and is a master
  // only.
  for (const LoginCase& k : {LoginCase{true, 1, 0x81, true, false, 1, {true, false, false, false, false, false, false, true}},
                             LoginCase{true, 3, 0x02, false, false, 3, {false, true}},
                             LoginCase{false, 1, 0x00, false, false, 0, {}},
                             LoginCase{false, 2, 0x03, true, true, 1, {true, true}},
                             LoginCase{false, 4, 0x80, false, true, 3, {}}}) {
    SCOPED_TRACE(std::to_string(k.user) + (k.variable ? " variable" : " 37-byte"));
    QuillorSite s(fake_, k.variable ? 41251 : 42014, 0x02, k.variable ? 0x10 : 0x30, "site");
    TNXPID0004_EndUserLoginMessage reply;
    reply.UserNumber = k.user;
    reply.UserOptions = k.options;
    EXPECT_EQ(s.P().NXHandleLoginSuccessfull(1, &reply), 1);
    const TConnectedUserOptions& o = s.info.ConnectedUserOptions;
    EXPECT_EQ(o.SystemMaster, k.systemMaster);
    EXPECT_EQ(o.Master, k.master);
    EXPECT_EQ(s.info.ConnectedUserNo, k.connectedUser);
    // Bit 7 has a different meaning in each class: access to area 8 in the variable class, duress
    // in the 37-byte class. The area list is compared for the variable class only.
    if (k.variable) {
      EXPECT_EQ(o.PartitionAccess, k.areas);
    } else {
      EXPECT_EQ(o.Duress, (k.options & 0x80) != 0);
    }
  }
}

// The heartbeat's RAM blocks by product and firmware (the variable class reads none for a
// product it has no map of), and its counter reads.
TEST_F(QuillorBatches, HeartbeatReadsTheRAMBlocksOfTheFirmware) {
  QuillorSite ola(fake_, 41251, 0x02, 0x10, "ola");
  struct Case {
    uint32_t product;
    uint8_t version, revision;
    bool has51, has56;
    size_t count;
  };
  // For 41251, firmware 3.10 adds blocks 51 and 56 to the 23 of 2.79, making 25. 41325 has 51
  // without 56 even at 1.00, so the product counts as well as the version.
  for (const Case& k : {Case{41251, 2, 0x79, false, false, 23}, Case{41251, 3, 0x10, true, true, 25},
                        Case{41325, 1, 0x00, true, false, 28}, Case{0xA100, 3, 0x10, false, false, 0}}) {
    SCOPED_TRACE(k.product);
    ola.info.ProductID = k.product;
    ola.info.Version = k.version;
    ola.info.Revision = k.revision;
    ola.info.Build = 0;
    const std::vector<uint16_t> blocks = ola.P().RAMBlocks(&ola.info, true);
    EXPECT_EQ(blocks.size(), k.count);
    // Counting instead of searching also catches a block that is listed twice.
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), 51), k.has51 ? 1 : 0);
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), 56), k.has56 ? 1 : 0);
    TNXBatchMessage batch;
    ola.P().BuildHeartBeatBatch(&ola.info, batch);
    // One message for each RAM block plus the four counter reads: 23 blocks give 27 messages.
    // Product 0xA100 has no blocks and still gets its four counter reads.
    EXPECT_EQ(batch.InMsgList.Count(), static_cast<int>(k.count) + 4);
  }
  QuillorSite wq(fake_, 42014, 0x02, 0x30, "wq");
  TNXBatchMessage batch;
  wq.P().BuildHeartBeatBatch(&wq.info, batch);
  ASSERT_EQ(batch.InMsgList.Count(), 8);
  auto* counters = dynamic_cast<TNXPID0004_GetAllBlockCounters*>(batch.InMsgList.Last());
  ASSERT_NE(counters, nullptr);
  // 8160 plus 32 is 8192, so the read covers the last 32 bytes of the panel's image.
  EXPECT_EQ(counters->BlockStart, 8160u);
  EXPECT_EQ(counters->BlockSize, 32);
  EXPECT_EQ(counters->Tag, 3);
  EXPECT_EQ(counters->Priority, 1);
}

// 37-byte class: a counter reply is taken only as the whole 32-byte frame over images of
// 8192 bytes; anything else changes nothing, not even the forced copy of the device image.
TEST_F(QuillorBatches, A37ByteCounterReplyOfAnotherSizeChangesNothing) {
  QuillorSite s(fake_, 42014, 0x02, 0x30, "wq");
  panel::TDataStreamManager* dsm = s.Panel()->DSMan();
  // The two images are filled with different bytes, and the replies with a third, so a copy in
  // either direction or a partial write shows in the comparisons below.
  panel::TDynArray file(8192, 0x11), device(8192, 0x22), scratch;
  dsm->GetRecord(4096, 0, 0, scratch, 8192, 0, panel::TDataType::dtFile);  // made when missing
  ASSERT_NE(dsm->GetRecordDSL(4096, 0), nullptr);
  ASSERT_NE(dsm->GetRecordDSL(4096, 0)->GetDataStream(0), nullptr);
  panel::TEepromData* images = dsm->GetRecordDSL(4096, 0)->GetDataStream(0)->EepromData();
  images->SetFileEeprom(file);
  images->SetDeviceEeprom(device);
  // Empty, one byte short, one byte over and exactly double. BlockSize stays 32 in every round, so
  // the refusal has to come from the length of the data itself.
  for (size_t size : {size_t{0}, size_t{31}, size_t{33}, size_t{64}}) {
    SCOPED_TRACE(size);
    s.P().SetPanelForcetoUpdateFileBlockCounter(true);
    TNXPID0004_GetAllBlockCounters reply;
    reply.BlockStart = 8160;
    reply.BlockSize = 32;
    reply.SetData(std::vector<uint8_t>(size, 0x33));
    EXPECT_LT(s.P().NXProcess_BlockCounter(1, &reply, 3), 0);
    // A refused reply must not use up the request to force the copy; it has to remain for the next
    // valid reply.
    EXPECT_TRUE(s.P().PanelForcetoUpdateFileBlockCounter());
    panel::TDynArray nowFile, nowDevice;
    dsm->GetRecordDSL(4096, 0)->GetDataStream(0)->EepromData()->GetFileEeprom(nowFile);
    dsm->GetRecordDSL(4096, 0)->GetDataStream(0)->EepromData()->GetDeviceEeprom(nowDevice);
    EXPECT_EQ(nowFile, file);
    EXPECT_EQ(nowDevice, device);
    EXPECT_FALSE(s.info.BlockCounterChanged);
  }
  // A reply of another class is refused too.
  TNXPID0004_ReadCPProgrammingMessage other;
  // The length is the right one here, so the class of the message is the only ground for refusing
  // it.
  other.SetData(std::vector<uint8_t>(32, 0x33));
  EXPECT_LT(s.P().NXProcess_BlockCounter(1, &other, 3), 0);
  // The whole frame is taken.
  TNXPID0004_GetAllBlockCounters whole;
  whole.SetData(std::vector<uint8_t>(32, 0x33));
  EXPECT_EQ(s.P().NXProcess_BlockCounter(1, &whole, 3), 0);
  EXPECT_TRUE(s.info.BlockCounterChanged);
}

// Variable class: only the four reads of the counter area carry counters; a reply of
// another address changes no counter.
TEST_F(QuillorBatches, AVariableCounterReplyOfAnotherAddressChangesNothing) {
  QuillorSite s(fake_, 41251, 0x02, 0x10, "ola");
  // In order: 0xA000, just past the area; 0x9F10, inside it but not at the start of a 64-byte
  // read; 0x9E00, before it; and 0. The accepted starts are 0x9F00, 0x9F40, 0x9F80 and 0x9FC0.
  for (uint32_t start : {0x9F00u + 256, 0x9F10u, 0x9E00u, 0u}) {
    SCOPED_TRACE(start);
    TNXPID0004_GetAllBlockCounters reply;
    reply.BlockStart = start;
    reply.BlockSize = 64;
    reply.SetData(std::vector<uint8_t>(64, 5));
    EXPECT_LT(s.P().NXProcess_BlockCounter(1, &reply, 3), 0);
    EXPECT_FALSE(s.info.BlockCounterChanged);
    panel::TDataStreamList* counters = s.Panel()->DSMan()->GetRecordDSL(29, 1);
    ASSERT_NE(counters, nullptr);
    // Counters are the data streams 1 to 208 of this record, one byte each. An image that was
    // never filled is empty, which counts as unchanged just as a zero does; the replies carry 5.
    for (int g = 1; g <= 208; ++g) {
      panel::TDynArray device;
      counters->GetDataStream(g)->EepromData()->GetDeviceEeprom(device);
      EXPECT_TRUE(device.empty() || device[0] == 0) << g;
    }
  }
  // The last read of the area stops after counter 208.
  TNXPID0004_GetAllBlockCounters last;
  // 0x9FC0 is 192 bytes into the area, so the first byte belongs to counter 193. Only 16 of the 64
  // bytes are counters, 193 to 208; the other 48 have no stream and must be ignored without
  // failing the reply.
  last.BlockStart = 0x9FC0;
  last.SetData(std::vector<uint8_t>(64, 4));
  EXPECT_EQ(s.P().NXProcess_BlockCounter(1, &last, 3), 0);
  panel::TDynArray device;
  s.Panel()->DSMan()->GetRecordDSL(29, 1)->GetDataStream(193)->EepromData()->GetDeviceEeprom(device);
  EXPECT_EQ(device, panel::TDynArray{4});
  EXPECT_TRUE(s.info.BlockCounterChanged);
}

}  // namespace

}  // namespace comm::quillor_test
