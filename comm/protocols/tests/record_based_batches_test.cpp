// The record-based protocols' batches and decisions without a link: the connection and
// disconnection batches per class, sequence and connection type (each read back through
// the message stream), the identification's checks, the site managers' counters from the
// store and the automatic event task of protocol version 1.
#include <gtest/gtest.h>

#include "comm/protocols/testing/record_based_support.h"
#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/service_messages.h"

namespace comm::record_based_test {

namespace {

using CT = TConnectionType;
using Seq = TSMConnectionSequence;
using D = TSMDisconnectionSequence;
using Names = std::vector<std::string>;

// Drives the protocols of products 173 and 45397 by direct calls, with no link opened, and checks
// what they write into streams, the site info and the panel's stored records. The connection and
// disconnection tests are tables: a site is made for each row, Prepare brings its protocol to the
// state named by this enum, and the batch read back is compared by message class names in order.
// The other tests call one protocol method or build one site. They share the fixture's fake_
// within a test, so callbacks and stored records set on it are cleared when a case is done.
enum class Kind { V1, V2, V2Logged, WQ, WQLogged };

// Keeps the list's order, so comparing the result checks the sequence of the messages as well as
// their kinds. An empty list gives an empty vector, which the incoming serial case expects.
Names ClassNames(const netmsg::TNXCustomMessageList& List) {
  Names names;
  for (int i = 0; i < List.Count(); ++i) names.push_back(List.GetItems(i)->ClassName());
  return names;
}

class RecordBasedBatches : public RecordBasedTest {
 protected:
  // The site's protocol in the state the case asks for (V2 after the switch; "logged": the
  // panel's protocol ids received).
  static TRecordBasedCOMProtocol& Prepare(RecordSite& s, Kind kind) {
    // The switch has to come before P() is asked for: the id update below and the returned
    // reference must both reach the protocol the site has after it. The WQ1550 kinds need no
    // switch.
    if (kind == Kind::V2 || kind == Kind::V2Logged) s.site->BaseSiteManager()->SwitchCOMProtocol();
    // This is what separates the logged kinds from the plain ones. With the ids marked as received
    // the next batch is the stack selection and the version-2 login; without them it starts with
    // identification and the request for the id list.
    if (kind == Kind::V2Logged || kind == Kind::WQLogged) s.P().NXUpdateSupportedPIDList(nullptr, true);
    return s.P();
  }
  static bool Wireless(Kind kind) { return kind == Kind::WQ || kind == Kind::WQLogged; }

  // The connection batch the protocol builds, read back from its stream.
  static bool Build(RecordSite& s, Kind kind, Seq sequence, progress::THNPConnection& out) {
    // Prepare runs on each Build, so a second Build with a V2 kind on the same site would call the
    // switch again. The details test may build twice on one site because Prepare changes nothing
    // for Kind::WQ.
    TRecordBasedCOMProtocol& p = Prepare(s, kind);
    foundation::TMemoryStream ms;
    // Job id 7 is the value the version-1 case later expects in ChangedBlockCounterJobID. A
    // refused connection returns false before out is touched.
    if (p.NXConnectionParamsValidated(&s.info, 7, &ms, "installer", "4321", false, sequence) != 0) return false;
    // Writing left the position behind the data, so loading without this rewind would start at the
    // end of the stream.
    ms.SetPosition(0);
    out.LoadFromStream(ms);
    return true;
  }
};

// One row of the connection table: what labels the trace and names the site, and steps lists the
// expected class names of the whole batch, so an extra or missing message fails the row.
struct ConnectionCase {
  const char* what;
  Kind kind;
  Seq sequence;
  CT type;
  Names steps;
};

// Despite its name this head also opens the version-2 batches that still have to identify the
// panel. The logged kinds start with the V2 stack message instead.
const Names kV1Head = {"TNXConfigPanelMessage", "TNXConfigSelectStackMessage"};

// Takes the first list by value and appends to that copy, so the shared lists stay unchanged and
// calls can be nested. Join(Join(kV1Head, ip), idLogin) gives six names, two from each list.
Names Join(Names a, const Names& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(RecordBasedBatches, ConnectionBatchesPerClassSequenceAndType) {
  // Version 1 logs in within its first batch, straight after the identification. Version 2 and the
  // WQ1550 first ask for the protocol ids, as idPids shows, and log in with a second batch,
  // v2Login.
  const Names idLogin = {"TNXPID0000_IdentifyMessage", "TNXPID0001_LoginMessage"};
  const Names idPids = {"TNXPID0000_IdentifyMessage", "TNXPID0000_PIDListMessage"};
  const Names ip = {"TNXChannel_ConnectSocketMessage", "TNXQP903_ConnectMessage"};
  const Names v2Login = {"TNXConfigSelectStack_V2_Message", "TNXPID0001_LoginV2Message"};
  const Names wqHead = {"TNXConfigPanelMessage", "TNXConfigSelectStack_V2_Message"};
  const Names modem = {"TNXChannel_ModemConnectMessage", "TNXChannel_ModemConfigureMessage",
                       "TNXChannel_ModemConfigureMessage", "TNXChannel_ModemConfigureMessage"};
  // The outgoing WQ1550 modem, GPRS and call-back rows end with the message that opens or awaits
  // the channel and hold no identification. The incoming serial row expects an empty batch, yet
  // Build must still succeed for it.
  const ConnectionCase cases[] = {
      {"V1 IP socket", Kind::V1, Seq::csConnectAndLogin, CT::ctIPSocket, Join(Join(kV1Head, ip), idLogin)},
      {"V1 DNS", Kind::V1, Seq::csConnectOnly, CT::ctDNS,
       Join(Join(Join(kV1Head, {"TNXQueryDNSMessage"}), ip), idLogin)},
      {"V1 serial", Kind::V1, Seq::csConnectLoginAndStartMonitoring, CT::ctSerial, Join(kV1Head, idLogin)},
      {"V1 login only", Kind::V1, Seq::csLoginAndStartMonitoring, CT::ctIPSocket, Join(kV1Head, idLogin)},
      {"V2 IP socket", Kind::V2, Seq::csConnectAndLogin, CT::ctIPSocket,
       Join(Join(kV1Head, {"TNXChannel_ConnectSocketMessage"}), idPids)},
      // Only csConnectAndLogin opens the socket.
      {"V2 monitoring", Kind::V2, Seq::csConnectLoginAndStartMonitoring, CT::ctIPSocket, Join(kV1Head, idPids)},
      {"V2 login", Kind::V2Logged, Seq::csConnectAndLogin, CT::ctIPSocket, v2Login},
      {"WQ1550 serial", Kind::WQ, Seq::csConnectAndLogin, CT::ctSerial,
       Join(Join(wqHead, {"TNXChannel_ConnectSerialMessage"}), idPids)},
      {"WQ1550 serial login only", Kind::WQ, Seq::csLoginAndStartMonitoring, CT::ctSerial, Join(wqHead, idPids)},
      {"WQ1550 modem", Kind::WQ, Seq::csConnectAndLogin, CT::ctModem,
       Join(Join(wqHead, modem), {"TNXChannel_ModemDialMessage"})},
      {"WQ1550 GPRS static", Kind::WQ, Seq::csConnectAndLogin, CT::ctGPRSStatic,
       Join(wqHead, {"TNXChannel_ConnectGPRSSocketMessage"})},
      {"WQ1550 GPRS private", Kind::WQ, Seq::csConnectAndLogin, CT::ctGPRSPrivate,
       Join(wqHead, {"TNXQueryDNSMessage"})},
      {"WQ1550 call-back", Kind::WQ, Seq::csConnectAndLogin, CT::ctAutomaticGPRSCallBack,
       Join(wqHead, {"TNXChannel_ListenSocketMessage"})},
      {"WQ1550 IP socket", Kind::WQ, Seq::csConnectAndLogin, CT::ctIPSocket, Join(wqHead, idPids)},
      {"WQ1550 wait for call", Kind::WQ, Seq::csWaitForCall, CT::ctModem,
       Join(Join(wqHead, modem), {"TNXChannel_ModemWaitForCallMessage"})},
      {"WQ1550 incoming modem", Kind::WQ, Seq::csIncomingConnection, CT::ctModem,
       {"TNXChannel_ModemWaitForCallMessage"}},
      {"WQ1550 incoming call-back", Kind::WQ, Seq::csIncomingConnection, CT::ctAutomaticGPRSCallBack,
       {"TNXChannel_SwitchServerMode", "TNXPID0000_PIDListMessage"}},
      {"WQ1550 incoming serial", Kind::WQ, Seq::csIncomingConnection, CT::ctSerial, {}},
      {"WQ1550 login", Kind::WQLogged, Seq::csConnectAndLogin, CT::ctSerial, v2Login},
  };
  for (const ConnectionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new site for each row keeps a protocol switch, received ids or a WaitForCall flag of one
    // row from reaching the next.
    RecordSite s(fake_, Wireless(c.kind) ? 45397 : 173, c.what);
    s.info.SelectedConnectionType = c.type;
    s.info.ConnectModemParams().ConfigurationStrings = "E0";
    progress::THNPConnection seq;
    // A failed assertion returns from the test body, so the remaining rows are not run; the
    // expectations below let the loop go on.
    ASSERT_TRUE(Build(s, c.kind, c.sequence, seq));
    EXPECT_EQ(ClassNames(seq.Batch.InMsgList), c.steps);
    if (c.kind == Kind::V1) {
      // The block-counter batch reads the master group, tagged as the connection's.
      ASSERT_EQ(seq.BlockCounterBatch.InMsgList.Count(), 1);
      auto* read = dynamic_cast<netmsg::TNXPID0007_ReadMessage*>(seq.BlockCounterBatch.InMsgList.GetItems(0));
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->RecordType, 23);
      EXPECT_EQ(read->Tag, 3);
      EXPECT_EQ(read->Data.Bytes(), (std::vector<uint8_t>{0, 0}));
      EXPECT_EQ(s.info.ChangedBlockCounterJobID, 7u);
    }
    if (c.sequence == Seq::csWaitForCall) {
      EXPECT_EQ(seq.Batch.Tag, 4097);
      EXPECT_TRUE(s.info.WaitForCall);
    }
    // Building the login batch leaves PIDListRetrieved() false. The stack message must carry the
    // same bytes as the protocol's own list, and the login's compatibility id depends on the panel
    // class: 1 for the WQ1550, 2 for version 2 of the Solvanta.
    if (c.kind == Kind::V2Logged || c.kind == Kind::WQLogged) {
      EXPECT_FALSE(s.P().PIDListRetrieved());
      auto* stack = dynamic_cast<netmsg::TNXConfigSelectStack_V2_Message*>(seq.Batch.InMsgList.GetItems(0));
      ASSERT_NE(stack, nullptr);
      EXPECT_EQ(stack->PIDList.Bytes(), s.P().SupportedPIDList().Bytes());
      auto* login = dynamic_cast<netmsg::TNXPID0001_LoginV2Message*>(seq.Batch.InMsgList.GetItems(1));
      ASSERT_NE(login, nullptr);
      EXPECT_EQ(login->PC_Compatibility_ID, c.kind == Kind::WQLogged ? 1 : 2);
      EXPECT_EQ(login->Timeout, 60);
    }
  }
}

// A serial WQ1550 connection sets the account's rate to 57600; the modem connection ends
// with the dial, with the answering-machine override when asked.
TEST_F(RecordBasedBatches, WQ1550SerialAndModemDetails) {
  RecordSite s(fake_, 45397, "details");
  s.info.SelectedConnectionType = CT::ctSerial;
  // Starts from a different rate, so that 57600 below can only come from building the batch, which
  // changes the account's parameters as well as the message.
  s.info.ConnectSerialParams().BaudRate = 9600;
  progress::THNPConnection serial;
  ASSERT_TRUE(Build(s, Kind::WQ, Seq::csConnectAndLogin, serial));
  EXPECT_EQ(s.info.ConnectSerialParams().BaudRate, 57600);
  // Indexes 0 and 1 hold the panel and stack configuration, so the serial message is the third.
  auto* line = dynamic_cast<netmsg::TNXChannel_ConnectSerialMessage*>(serial.Batch.InMsgList.GetItems(2));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->BaudRate, 57600);
  EXPECT_EQ(line->InterCommandDelay, 1);

  s.info.SelectedConnectionType = CT::ctModem;
  s.info.ConnectModemParams().PanelPhoneNumber = "5551234";
  s.info.ConnectModemParams().AnsweringMachineOverride = true;
  s.info.ConnectModemParams().AMODelay = 3;
  s.info.ConnectModemParams().ModemSpeakerVolume = 2;
  progress::THNPConnection modem;
  ASSERT_TRUE(Build(s, Kind::WQ, Seq::csConnectAndLogin, modem));
  EXPECT_TRUE(modem.AMOEnabled);
  // The dial has to be last, since the modem must be configured before it calls.
  auto* dial = dynamic_cast<netmsg::TNXChannel_ModemDialMessage*>(modem.Batch.InMsgList.Last());
  ASSERT_NE(dial, nullptr);
  EXPECT_EQ(dial->PanelPhoneNumber, "5551234");
  EXPECT_EQ(dial->ModemDialingStep, 1);
  EXPECT_EQ(dial->RetryTimeout, 255000u);
  // Counted from the end, because the volume command is the configure message right before the
  // dial, however many configure messages precede it. Volume 2 is appended to "ATL", giving
  // "ATL2".
  auto* volume = dynamic_cast<netmsg::TNXChannel_ModemConfigureMessage*>(
      modem.Batch.InMsgList.GetItems(modem.Batch.InMsgList.Count() - 2));
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->ConfigurationString, "ATL2");
}

// The private-GPRS look-up of the caller's address takes the socket parameters.
TEST_F(RecordBasedBatches, ThePrivateGPRSLookUpTakesTheSocketParameters) {
  RecordSite s(fake_, 45397, "gprs");
  s.info.SelectedConnectionType = CT::ctGPRSPrivate;
  // The two timeouts differ on purpose: 4321 in the message shows that the socket parameters were
  // used and not the DNS ones, which hold 1234.
  s.info.ConnectSocketParams().RetryTimeout = 4321;
  s.info.ConnectDNSParams().RetryTimeout = 1234;
  progress::THNPConnection seq;
  ASSERT_TRUE(Build(s, Kind::WQ, Seq::csConnectAndLogin, seq));
  auto* dns = dynamic_cast<netmsg::TNXQueryDNSMessage*>(seq.Batch.InMsgList.Last());
  ASSERT_NE(dns, nullptr);
  EXPECT_EQ(dns->Task, 1);
  EXPECT_EQ(dns->RetryTimeout, 4321u);
  EXPECT_TRUE(s.info.ConnectGPRSParams().UDP);
}

// A blank login name outside installer mode builds nothing for the Solvanta classes; other
// sequences than connect and login are refused by version 1.
TEST_F(RecordBasedBatches, RefusedConnections) {
  RecordSite s(fake_, 173, "refused");
  foundation::TMemoryStream ms;
  EXPECT_EQ(s.P().NXConnectionParamsValidated(&s.info, 1, &ms, "  ", "x", false, Seq::csConnectAndLogin),
            foundation::E_FAIL);
  // The refused call must leave the stream empty, not only return an error. The next call passes
  // the same blank name with the installer flag set and is accepted.
  EXPECT_EQ(ms.Size(), 0);
  EXPECT_EQ(s.P().NXConnectionParamsValidated(&s.info, 1, &ms, "  ", "x", true, Seq::csConnectAndLogin), 0);
  // Only the result is checked here, as the stream already holds the batch of the accepted call.
  EXPECT_EQ(s.P().NXConnectionParamsValidated(&s.info, 1, &ms, "a", "x", false, Seq::csIncomingConnection),
            foundation::E_FAIL);
}

// One row of the disconnection table, with messages holding the full expected order.
struct DisconnectCase {
  const char* what;
  Kind kind;
  CT type;
  D sequence;
  Names messages;
};

TEST_F(RecordBasedBatches, DisconnectionBatchesPerClassSequenceAndType) {
  const std::string cancel = "TNXCancelAllMessage", logout = "TNXPID0001_LogoutMessage",
                    channel = "TNXChannel_DisconnectMessage", module = "TNXQP903_DisconnectMessage",
                    escape = "TNXChannel_ModemSetCommandModeMessage", hangup = "TNXChannel_ModemHangupMessage";
  // The cancel opens each row, and a logout follows it directly, because it must go out while the
  // channel is still open. On a modem the escape to command mode precedes the hang-up, since a
  // modem in data mode would pass "ATH" on as data. A call-back keeps the channel message out of
  // the batch in all its rows, though the WQ1550 modem still hangs up.
  const DisconnectCase cases[] = {
      {"V1 logout only", Kind::V1, CT::ctIPSocket, D::csLogoutOnly, {cancel, logout}},
      {"V1 disconnect only", Kind::V1, CT::ctIPSocket, D::csDisconnectOnly, {cancel, module, channel}},
      {"V1 both", Kind::V1, CT::ctIPSocket, D::csLogoutAndDisconnect, {cancel, logout, module, channel}},
      {"V1 call-back", Kind::V1, CT::ctIPSocket, D::csLogoutForCallBack, {cancel}},
      {"V2 both", Kind::V2, CT::ctIPSocket, D::csLogoutAndDisconnect, {cancel, logout, channel}},
      {"V2 call-back", Kind::V2, CT::ctIPSocket, D::csLogoutForCallBack, {cancel}},
      {"WQ1550 serial both", Kind::WQ, CT::ctSerial, D::csLogoutAndDisconnect, {cancel, logout, channel}},
      {"WQ1550 GPRS call-back", Kind::WQ, CT::ctGPRSStatic, D::csLogoutForCallBack, {cancel, logout}},
      {"WQ1550 modem both", Kind::WQ, CT::ctModem, D::csLogoutAndDisconnect, {cancel, logout, escape, hangup, channel}},
      {"WQ1550 modem call-back", Kind::WQ, CT::ctModem, D::csLogoutForCallBack, {cancel, escape, hangup}},
      {"WQ1550 IP socket both", Kind::WQ, CT::ctIPSocket, D::csLogoutAndDisconnect, {cancel, channel}},
      {"WQ1550 disconnect only", Kind::WQ, CT::ctSerial, D::csDisconnectOnly, {cancel, channel}},
  };
  for (const DisconnectCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordSite s(fake_, Wireless(c.kind) ? 45397 : 173, c.what);
    s.info.SelectedConnectionType = c.type;
    TRecordBasedCOMProtocol& p = Prepare(s, c.kind);
    netmsg::TNXBatchMessage batch;
    p.BuildDisconnectionBatch(&s.info, c.sequence, batch);
    // Read back through the message stream, as the link takes it.
    netmsg::TNXMemoryStream stream;
    ASSERT_EQ(netmsg::MessageToStream(&batch, &stream), 0);
    stream.SetPosition(0);
    // The stream decides which class is made, hence the base pointer and the cast. The pointer
    // read only borrows from back, which must stay alive through the checks.
    std::unique_ptr<netmsg::TNXCustomMessage> back;
    ASSERT_EQ(netmsg::StreamToMessage(back, &stream), 0);
    auto* read = dynamic_cast<netmsg::TNXBatchMessage*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(ClassNames(read->InMsgList), c.messages);
    for (int i = 0; i < read->InMsgList.Count(); ++i) {
      netmsg::TNXCustomMessage* m = read->InMsgList.GetItems(i);
      // A logout is limited to one try in each row that has one.
      if (m->ClassName() == logout) {
        EXPECT_EQ(m->RetryCountMax, 1u);
      }
      if (m->ClassName() == hangup) {
        EXPECT_EQ(dynamic_cast<netmsg::TNXChannel_ModemHangupMessage*>(m)->ConfigurationString, "ATH");
      }
    }
  }
}

// The identification is refused for family 0, eight zero digits, no serial characters
// from the ninth on, and firmware 0.0.0: the step fails with status 0 and the connection
// job id is cleared before the site manager hears of the panel.
TEST_F(RecordBasedBatches, InvalidIdentificationsAreRefused) {
  struct Case {
    const char* what;
    uint16_t family;
    std::string serial;
    uint8_t firmware;
  };
  // Each row spoils one field and keeps the others valid, so the refusal can be traced to that
  // field. In "00AD000000000000" the characters from the ninth on are eight zeros; "00AD0000" has
  // only eight characters, so nothing is left from the ninth on.
  for (const Case& c : {Case{"family 0", 0, "00AD000012345678", 1}, Case{"eight zeros", 173, "00AD000000000000", 1},
                        Case{"nothing from the ninth character", 173, "00AD0000", 1},
                        Case{"firmware 0.0.0", 173, "00AD000012345678", 0}}) {
    SCOPED_TRACE(c.what);
    RecordSite s(fake_, 173, c.what);
    // The job id and the status below start with values other than the expected 0, so the checks
    // prove that the call wrote them.
    s.info.ConnectJobID = 5;
    int detected = 0;
    fake_.OnPanelDetected = [&](const std::string&, bool&) { ++detected; };
    netmsg::TNXPID0000_IdentifyMessage identify;
    identify.Descriptor.FamilyID = c.family;
    identify.Descriptor.SerialNo = c.serial;
    identify.Descriptor.FirmVersion = c.firmware;
    int32_t status = 2;
    EXPECT_EQ(s.P().NXHandleSuccessfullPanelIdentification(&identify, 1, status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(s.info.ConnectJobID, 0u);
    EXPECT_EQ(detected, 0);
    // The callback holds a reference to this round's detected, while fake_ lives on, so it must be
    // removed before the variable goes out of scope.
    fake_.OnPanelDetected = nullptr;
  }
}

// The recover-programming simulation shows the stored panel with serial "06000001" once.
TEST_F(RecordBasedBatches, TheRecoverSimulationShowsAFixedSerialOnce) {
  RecordSite s(fake_, 173, "recover");
  fake_.simulateRecover = true;
  std::vector<std::string> fileSerials;
  fake_.OnPanelDetected = [&](const std::string& FileSerialNo, bool& CanConnect) {
    fileSerials.push_back(FileSerialNo);
    CanConnect = false;  // no link to go on with
  };
  netmsg::TNXPID0000_IdentifyMessage identify;
  identify.Descriptor.FamilyID = 173;
  identify.Descriptor.SerialNo = "00AD000012345678";
  identify.Descriptor.FirmVersion = 1;
  int32_t status = 2;
  s.P().NXHandleSuccessfullPanelIdentification(&identify, 1, status);
  // The same identification is sent again: the first call has switched the simulation off through
  // the site manager, so this one must show another serial.
  s.P().NXHandleSuccessfullPanelIdentification(&identify, 1, status);
  // Stops the test before the two elements are indexed if a call did not raise the event.
  ASSERT_EQ(fileSerials.size(), 2u);
  EXPECT_EQ(fileSerials[0], "06000001");
  EXPECT_NE(fileSerials[1], "06000001");
  EXPECT_FALSE(fake_.simulateRecover);
  fake_.OnPanelDetected = nullptr;
}

// Stored counters that cannot be read start fresh (logged), and the site manager still
// creates every counter group.
TEST_F(RecordBasedBatches, UnreadableStoredCountersStartFresh) {
  for (int32_t product : {173, 45397}) {
    SCOPED_TRACE(product);
    const uint32_t type = product == 173 ? 23 : 28, no = product == 173 ? 0 : 1;
    // Has to be stored before the site is made, because the counters are read while RecordSite is
    // constructed. The capture of the error output starts before that for the same reason.
    fake_.store[type] = {'N', 'O', 'P', 'E', 0x01};
    testing::internal::CaptureStderr();
    std::unique_ptr<RecordSite> s;
    EXPECT_NO_THROW(s = std::make_unique<RecordSite>(fake_, product, "garbled"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("could not be read and start fresh"), std::string::npos) << log;
    panel::TDataStreamList* record = s->Panel()->DSMan()->GetRecordDSL(type, no);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->GetDataStream(0), nullptr);
    // Removes the unreadable record so that the next product's site finds only its own.
    fake_.store.clear();
  }
}

// A version-1 event task reads the first sync by event id: the store's highest for new
// events, the start otherwise, under the automatic operation's job id.
class SpyV1 : public TSolvantaCOMProtocolV1 {
 public:
  using TSolvantaCOMProtocolV1::TSolvantaCOMProtocolV1;
  // Records the call instead of sending a read and leaves JobID untouched, so the entry shows the
  // id the caller passed in.
  HRESULT NXGetFirstSyncEvent(TPanelInfo*, uint32_t& JobID, int32_t EventID, int32_t EventCount,
                              int32_t) override {
    calls.push_back({JobID, EventID, EventCount});
    return 0;
  }
  // The defaulted comparison lets the test compare the whole list of calls, order included, in one
  // expectation.
  struct Call {
    uint32_t job;
    int32_t id;
    int32_t count;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
};

TEST_F(RecordBasedBatches, TheVersion1EventTaskReadsByEventID) {
  using E = TScheduleEventType;
  RecordSite s(fake_, 173, "events");
  auto spy = std::make_unique<SpyV1>(s.site.get());
  // The reference is taken before the move: SetCOMProtocol takes over the object and leaves spy
  // null, while p still reaches it for as long as the site manager keeps it.
  SpyV1& p = *spy;
  s.site->BaseSiteManager()->SetCOMProtocol(std::move(spy));
  s.info.FAutomaticOpJobID = 77;
  for (E type : {E::et_NewEventsOnly, E::et_AllEvents, E::et_Last100Events, E::et_Last256Events})
    EXPECT_EQ(p.NXPrepareAutomaticOperations(&s.info, type, TScheduleProgrammingType::pt_None), foundation::E_FAIL);
  // One entry per type in the loop's order. New events start from -1 with this store, and the
  // others from 0; only the last-100 type lowers the count, from 256 to 100. The calls returned
  // E_FAIL although the spy answered 0, so this list, not the result, shows that the reads were
  // asked for.
  EXPECT_EQ(p.calls, (std::vector<SpyV1::Call>{{77, -1, 256}, {77, 0, 256}, {77, 0, 100}, {77, 0, 256}}));
  EXPECT_EQ(s.info.CurrentAutomaticTask, TCurrentAutomaticTask::caoEvent);
}

// A site manager for a Solvanta or a WQ1550 panel, none for another family.
TEST_F(RecordBasedBatches, SiteManagersByPanelClass) {
  RecordSite solvanta(fake_, 173, "solvanta");
  EXPECT_NE(dynamic_cast<TSolvantaSiteManager*>(solvanta.site->BaseSiteManager()), nullptr);
  RecordSite wireless(fake_, 45397, "wireless");
  EXPECT_NE(dynamic_cast<TWQ1550SiteManager*>(wireless.site->BaseSiteManager()), nullptr);
  // The same id 1 goes into the WQ1550's version-2 login.
  EXPECT_EQ(wireless.info.CompatibilityInfo().PCCompatibilityID, 1);
  EXPECT_EQ(wireless.P().SupportedPIDList().Size(), 36);
  // Restoring block counters is refused for the WQ1550 but succeeds for the Solvanta panel.
  EXPECT_EQ(wireless.P().NXRestoreBlockCounters(&wireless.info), foundation::E_FAIL);
  EXPECT_EQ(solvanta.P().NXRestoreBlockCounters(&solvanta.info), 0);
  panel::TPanelPtr<panel::THalvion_Panel> other = panel::CreatePanelOfClass("TOtherPanel");
  ASSERT_TRUE(other);
  TSite site;
  // For a panel of neither class the function returns a null pointer, so a caller has to check the
  // result before using it.
  EXPECT_EQ(CreateRecordBasedSiteManager(&site, other.get()), nullptr);
}

// Reply items are taken only while whole: a counter item cut short changes nothing.
TEST_F(RecordBasedBatches, CounterRepliesCutShortChangeNothing) {
  struct Case {
    const char* what;
    int32_t product;
    uint16_t type, no, group;
    HRESULT result;
  };
  // The expected result differs by group: a cut programming or master item fails the call, while a
  // cut status item of group 1 still returns 0. The stored bytes must stay the same in all three.
  for (const Case& c : {Case{"Solvanta master", 173, 23, 0, 0, foundation::E_FAIL},
                        Case{"WQ1550 programming", 45397, 28, 1, 0, foundation::E_FAIL},
                        Case{"WQ1550 status", 45397, 28, 1, 1, 0}}) {
    SCOPED_TRACE(c.what);
    RecordSite s(fake_, c.product, c.what);
    panel::TDataStreamManager& dsm = *s.Panel()->DSMan();
    // A copy taken before the reply, compared at the end with the same read, so the test needs no
    // knowledge of the initial counter values.
    panel::TDynArray before;
    dsm.GetRecord(c.type, c.no, c.group, before, 8, 0, panel::TDataType::dtDevice);
    netmsg::TNXPID0007_ReadMessage reply;
    reply.RecordType = c.type;
    reply.RecordNoStart = c.no;
    reply.Tag = 1;
    // The item says 64 bytes; ten follow.
    std::vector<uint8_t> body = {static_cast<uint8_t>(c.group), 0, 64, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    reply.ResultSuccess.Write(body.data(), static_cast<int64_t>(body.size()));
    EXPECT_EQ(s.P().NXProcess_BlockCounter(1, &reply, 3), c.result);
    panel::TDynArray after;
    dsm.GetRecord(c.type, c.no, c.group, after, 8, 0, panel::TDataType::dtDevice);
    EXPECT_EQ(after, before);
  }
}

// The WQ1550 programming counters' bytes 15, 26 and 28 are stored as 0, whatever the panel sends.
TEST_F(RecordBasedBatches, WQ1550CounterBytes15_26_28AreStoredAsZero) {
  RecordSite s(fake_, 45397, "bytes");
  const uint32_t length = panel::GetWQ1550GroupIDLength(28, 0, false);
  // Index 28 must lie inside the group, or the last of the three special bytes would not be
  // covered.
  ASSERT_GT(length, 28u);
  netmsg::TNXPID0007_ReadMessage reply;
  reply.RecordType = 28;
  reply.RecordNoStart = 1;
  reply.Tag = 1;
  std::vector<uint8_t> body = {0, 0, static_cast<uint8_t>(length)};
  // Only the added elements get the value 9; the three header bytes, which hold the group and the
  // length, stay as they are. The item is therefore whole, unlike those in the test above.
  body.resize(3 + length, 9);
  reply.ResultSuccess.Write(body.data(), static_cast<int64_t>(body.size()));
  ASSERT_EQ(s.P().NXProcess_BlockCounter(1, &reply, 3), 0);
  panel::TDynArray device;
  s.Panel()->DSMan()->GetRecord(28, 1, 0, device, length, 0, panel::TDataType::dtDevice);
  // The 9s everywhere else prove that the reply was stored, so the three zeros are not just bytes
  // that were never written.
  for (size_t i = 0; i < device.size(); ++i) EXPECT_EQ(device[i], (i == 15 || i == 26 || i == 28) ? 0 : 9) << i;
}

}  // namespace

}  // namespace comm::record_based_test
