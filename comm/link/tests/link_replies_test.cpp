// The reply handlers of the connection and disconnection sequences as case tables: a link
// whose pushed messages the network library holds, each step completed by the test with a
// chosen reply. A case gives the step, its reply and the state before the reply; it checks
// the state after and the step codes posted (a code of the following step means the reply
// signalled the sequence on).
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "comm/link/tests/link_test_support.h"
#include "comm/window_target/window_target.h"
#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/service_messages.h"

namespace comm::link_replies_test {

using namespace netmsg;
using namespace link_test_support;
namespace sc = engine_messages::step;
using S = THNPConnectStatus;
using Codes = std::vector<int32_t>;
using Steps = std::vector<std::unique_ptr<TNXCustomMessage>>;

// The ordinary failing reply. The tables contrast it with the two special codes below, which some
// steps treat differently.
constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005);
// Only the IP module connect step is answered with this. The same step with kFail clears the state
// and stops; with this code it still posts 10, but the state gains cs_QP903Connected and the next
// step is sent.
constexpr HRESULT kUnsupportedByModule = static_cast<HRESULT>(0x81000044);
// Stands for a step that got no answer, as opposed to one that failed. The detect step then posts
// 3003 and stays connecting, where kFail posts 3002 and clears the state; the command mode step
// goes on instead of stopping.
constexpr HRESULT kTooManyRetries = static_cast<HRESULT>(0x81000021);

// One row of a table, filled by position, so the order of the fields must match the rows. RunCase
// builds everything else afresh, which keeps rows independent of each other.
struct ReplyCase {
  std::string name;
  // A factory rather than a message, because the rows are const and the step's ownership passes
  // into the sequence when the case runs.
  std::function<std::unique_ptr<TNXCustomMessage>()> step;
  HRESULT result = 0;
  // Applied to the reply after its result is set and before it is sent. An empty function leaves
  // the fields as the clone has them.
  std::function<void(TNXCustomMessage&)> answer;  // the reply's own fields
  bool emptyBefore = false;                       // the state was cleared while the step waited
  // Compared bit for bit, so a flag left over from before the reply fails the case just as a
  // missing one does.
  THNPConnectStatusSet after;
  // The exact codes in posting order, counted from just before the reply. An empty list asserts
  // that the reply posts nothing.
  Codes codes;
  // Negative means no extra wait. The installer login row sets 1111, since its code is posted on a
  // delay that a barrier does not cover.
  int32_t waitFor = -1;  // a code that comes later than the barrier
};

// T is named by the caller and F is deduced, so a generic lambda receives the concrete message
// type. The cast is to a reference: a row whose answer does not fit its step throws std::bad_cast
// instead of silently skipping the fields.
template <class T, class F>
std::function<void(TNXCustomMessage&)> With(F set) {
  return [set](TNXCustomMessage& m) { set(dynamic_cast<T&>(m)); };
}

// Runs one case: `first` loads the sequence [step, follower] and runs it to the step.
void RunCase(const ReplyCase& c, bool disconnection) {
  // Names the row in every failure below. A failed ASSERT leaves only this function, so the
  // caller's loop still runs the remaining rows.
  SCOPED_TRACE(c.name);
  LinkHarness h(true);
  std::unique_ptr<TNXCustomMessage> step = c.step();
  // Cloned before the step is moved away, because Complete addresses the held message by the
  // reply's MsgNumber.
  std::unique_ptr<TNXCustomMessage> reply = step->Clone();
  Steps steps;
  steps.push_back(std::move(step));
  if (disconnection) {
    // A connection under way, then the disconnection: [step, register live].
    Steps connecting;
    connecting.push_back(std::make_unique<TNXPID0000_IdentifyMessage>());
    ASSERT_EQ(h.Connect(std::move(connecting)), 0);
    h.Barrier();
    // The follower of a disconnection. Sending it posts 49, so a 49 at the end of a row's codes
    // shows that the sequence moved on.
    steps.push_back(std::make_unique<TNXPID0003_RegisterLiveMessage>());
    ASSERT_EQ(h.Disconnect(std::move(steps)), 0);
  } else {
    // The follower of a connection. Sending it posts 3004 and sets cs_DetectingPIDList, the two
    // marks of a sequence that moved on.
    steps.push_back(std::make_unique<TNXPID0000_PIDListMessage>());
    ASSERT_EQ(h.Connect(std::move(steps)), 0);
  }
  // The codes of sending the step itself must be in before the count is taken, or they would show
  // up among the reply's codes.
  h.Barrier();
  const size_t before = h.Steps().size();
  // Clears the state only after the step was sent, so the reply meets a link that no longer
  // connects or disconnects.
  if (c.emptyBefore) h.link().ResetConnectionStatus();
  reply->ResultCode = c.result;
  if (c.answer) c.answer(*reply);
  h.Complete(*reply);
  if (c.waitFor >= 0) {
    // Must come before the barrier: a barrier covers what is already queued, not a code the link
    // posts after a delay.
    ASSERT_TRUE(h.WaitForStep(c.waitFor));
  }
  // Lets the link finish with the reply and with the follower it may have sent. Without it an
  // unexpected extra code could arrive after the comparison and go unseen.
  h.Barrier();
  EXPECT_EQ(h.StepsFrom(before), c.codes);
  EXPECT_EQ(h.link().ConnectionStatus().Bits(), c.after.Bits());
}

TEST(LinkReplies, ConnectionRepliesMoveTheStateAndTheSequence) {
  // The state while a connection step waits. Rows that expect it unchanged describe replies that
  // neither advance nor abandon the connection.
  const THNPConnectStatusSet C{S::cs_Connecting};
  const S next = S::cs_DetectingPIDList;  // the following step was pushed
  // Three outcomes recur. With the socket step, success gives codes 4 and 3004 and adds
  // cs_SocketConnected and `next`; failure gives 6 and an empty state. A paused row, such as the
  // identification, succeeds with 20 alone: the follower is loaded but stays unsent until the
  // owner continues the sequence.
  const ReplyCase cases[] = {
      {"config panel done", Make<TNXConfigPanelMessage>, 0, {}, false, {S::cs_Connecting, next}, {1101, 3004}},
      {"config panel failed", Make<TNXConfigPanelMessage>, kFail, {}, false, {}, {1102}},
      {"config panel, nothing connecting", Make<TNXConfigPanelMessage>, 0, {}, true, {}, {}},
      {"select stack failed", Make<TNXConfigSelectStackMessage>, kFail, {}, false, {}, {1105}},
      {"locating service listens", Make<TNXQueryDNSMessage>, 0, With<TNXQueryDNSMessage>([](auto& m) {
         // A zero result is not enough for this step. With these two fields set the link counts as
         // listening and goes on; the next row sends the same zero result without them and gets
         // the failure code 2.
         m.Task = 1;
         m.TaskSucceeded = true;
       }),
       false, {S::cs_Connecting, S::cs_SocketListening, next}, {0, 3004}},
      {"locating service failed", Make<TNXQueryDNSMessage>, 0, {}, false, {}, {2}},
      {"socket connected", Make<TNXChannel_ConnectSocketMessage>, 0, {}, false,
       {S::cs_Connecting, S::cs_SocketConnected, next}, {4, 3004}},
      {"socket failed", Make<TNXChannel_ConnectSocketMessage>, kFail, {}, false, {}, {6}},
      {"listening", Make<TNXChannel_ListenSocketMessage>, 0, {}, false,
       {S::cs_Connecting, S::cs_SocketListening, next}, {60, 3004}},
      {"listen failed", Make<TNXChannel_ListenSocketMessage>, kFail, {}, false, {}, {63}},
      {"IP module connected", Make<TNXQP903_ConnectMessage>, 0, {}, false,
       {S::cs_Connecting, S::cs_QP903Connected, next}, {8, 3004}},
      {"no IP module: bypassed", Make<TNXQP903_ConnectMessage>, kUnsupportedByModule, {}, false,
       {S::cs_Connecting, S::cs_QP903Connected, next}, {10, 3004}},
      {"IP module refused", Make<TNXQP903_ConnectMessage>, kFail, {}, false, {}, {10}},
      {"modem connected", Make<TNXChannel_ModemConnectMessage>, 0, {}, false,
       {S::cs_Connecting, S::cs_ModemConnected, next}, {12, 3004}},
      {"modem connect failed: forced disconnection", Make<TNXChannel_ModemConnectMessage>, kFail, {}, false,
       {S::cs_Disconnecting}, {14, 29}},
      {"modem configure failed: all cancelled", Make<TNXChannel_ModemConfigureMessage>, kFail, {}, false, {},
       {2002, 36}},
      {"reverse dial refused at its first step counts as done", Make<TNXChannel_ModemDialMessage>, kFail,
       With<TNXChannel_ModemDialMessage>([](auto& m) {
         // These two fields turn a failing result into progress: the link posts 2004, waits for
         // the panel to answer and sends the follower. The dial row after it, with a phone number
         // instead, posts 2006 and 36 and clears the state.
         m.ModemReverseCommand = 1;
         m.ModemDialingStep = 1;
       }),
       false, {S::cs_Connecting, S::cs_WaitingForPanelToAnswer, next}, {2004, 3004}},
      {"dial failed", Make<TNXChannel_ModemDialMessage>, kFail,
       With<TNXChannel_ModemDialMessage>([](auto& m) { m.PanelPhoneNumber = "5551234"; }), false, {}, {2006, 36}},
      {"wait for call failed", Make<TNXChannel_ModemWaitForCallMessage>, kFail, {}, false, {}, {36}},
      {"serial connected", Make<TNXChannel_ConnectSerialMessage>, 0, {}, false,
       {S::cs_Connecting, S::cs_SerialConnected, next}, {16, 3004}},
      {"serial failed", Make<TNXChannel_ConnectSerialMessage>, kFail, {}, false, {}, {18}},
      {"identified: paused", Make<TNXPID0000_IdentifyMessage>, 0, {}, false,
       {S::cs_Connecting, S::cs_IdentifyModulePassed}, {20}},
      {"identify failed", Make<TNXPID0000_IdentifyMessage>, kFail, {}, false, {}, {22}},
      {"logged in: paused", Make<TNXPID0001_LoginMessage>, 0, {}, false, {S::cs_Login}, {24}},
      {"login refused: still connecting, nothing signalled", Make<TNXPID0001_LoginMessage>, kFail, {}, false, C,
       {26}},
      {"installer logged in: 1111 half a second later", Make<TNXPID0004_InstallerLoginMessage>, 0, {}, false,
       {S::cs_Login, S::cs_NoTokenRequired}, {1111}, 1111},
      {"installer login failed", Make<TNXPID0004_InstallerLoginMessage>, kFail, {}, false, {}, {1112}},
      {"device detected: paused", Make<TNXDetectHalvionDevice>, 0, {}, false,
       {S::cs_Connecting, S::cs_IdentifyModulePassed}, {3000}},
      {"detect unanswered", Make<TNXDetectHalvionDevice>, kTooManyRetries, {}, false, C, {3003}},
      {"detect failed", Make<TNXDetectHalvionDevice>, kFail, {}, false, {}, {3002}},
      {"baud rate set", Make<TNXChannel_SerialBaudrateSelectMessage>, 0, {}, false, {S::cs_Connecting, next},
       {3004}},
      {"server mode failed", Make<TNXChannel_SwitchServerMode>, kFail, {}, false, {}, {66}},
      {"connection initiated: paused", Make<TNXPID0004_InitiateConnectionMessage>, 0, {}, false, C, {1107}},
      {"panel identify failed", Make<TNXPID0004_PanelIdentifyMessage>, kFail, {}, false, {}, {22}},
  };
  for (const ReplyCase& c : cases) RunCase(c, false);
}

TEST(LinkReplies, DisconnectionRepliesMoveTheStateAndTheSequence) {
  // The state while a disconnection step waits. Most successful replies leave it as it is; the
  // channel's own disconnection replaces it with cs_Disconnected.
  const THNPConnectStatusSet D{S::cs_Disconnecting};
  // Failure has three outcomes here. Some steps clear the state and stop, such as cancel all with
  // 30. Terminate, hang-up and an unanswered command mode go on to 49 regardless. A failed logout
  // posts 34 and then 29 for a forced disconnection. The hang-up failure posts its code 2010
  // twice, and the released IP module posts none of its own.
  const ReplyCase cases[] = {
      {"cancel all done", Make<TNXCancelAllMessage>, 0, {}, false, D, {28, 49}},
      {"cancel all failed", Make<TNXCancelAllMessage>, kFail, {}, false, {}, {30}},
      {"cancel all, nothing connected", Make<TNXCancelAllMessage>, 0, {}, true, {}, {}},
      {"live events unregistered", Make<TNXPID0003_RegisterLiveMessage>, 0, {}, false, D, {48, 49}},
      {"unregistering failed", Make<TNXPID0003_RegisterLiveMessage>, kFail, {}, false, {}, {50}},
      {"logged out", Make<TNXPID0001_LogoutMessage>, 0, {}, false, D, {32, 49}},
      {"logout failed: forced disconnection", Make<TNXPID0001_LogoutMessage>, kFail, {}, false, D, {34, 29}},
      {"terminated", Make<TNXPID0004_TerminateConnectionMessage>, 0, {}, false, D, {1122, 49}},
      {"terminate failed goes on", Make<TNXPID0004_TerminateConnectionMessage>, kFail, {}, false, D, {1123, 49}},
      {"IP module released", Make<TNXQP903_ReleaseMessage>, 0, {}, false, D, {49}},
      {"IP module release failed", Make<TNXQP903_ReleaseMessage>, kFail, {}, false, {}, {}},
      {"IP module disconnected", Make<TNXQP903_DisconnectMessage>, 0, {}, false, D, {40, 49}},
      {"IP module disconnect failed", Make<TNXQP903_DisconnectMessage>, kFail, {}, false, {}, {42}},
      {"channel disconnected", Make<TNXChannel_DisconnectMessage>, 0, {}, false, {S::cs_Disconnected}, {36, 49}},
      {"channel disconnect failed", Make<TNXChannel_DisconnectMessage>, kFail, {}, false, {}, {38}},
      {"command mode", Make<TNXChannel_ModemSetCommandModeMessage>, 0, {}, false, D, {2012, 49}},
      {"command mode unanswered goes on", Make<TNXChannel_ModemSetCommandModeMessage>, kTooManyRetries, {}, false,
       D, {2014, 49}},
      {"command mode failed", Make<TNXChannel_ModemSetCommandModeMessage>, kFail, {}, false, {}, {2014}},
      {"hung up", Make<TNXChannel_ModemHangupMessage>, 0, {}, false, D, {2008, 49}},
      {"hang-up failed goes on", Make<TNXChannel_ModemHangupMessage>, kFail, {}, false, D, {2010, 2010, 49}},
  };
  for (const ReplyCase& c : cases) RunCase(c, true);
}

TEST(LinkReplies, TheSerialNumberIsCharactersNineToTwentyFourThatExist) {
  // The first eight characters are skipped and at most sixteen are taken. Ten characters leave
  // "4E", eight or none leave an empty string, and of thirty-two the last eight, "44556677", are
  // dropped.
  const std::pair<std::string, std::string> cases[] = {
      {"0A1B2C3D4E5F6789", "4E5F6789"},
      {"0A1B2C3D4E", "4E"},
      {"0A1B2C3D", ""},
      {"", ""},
      {"0A1B2C3D4E5F67890011223344556677", "4E5F678900112233"},
  };
  for (const auto& [serial, expected] : cases) {
    SCOPED_TRACE(serial);
    LinkHarness h(true);
    auto identify = std::make_unique<TNXPID0000_IdentifyMessage>();
    auto reply = identify->Clone();
    Steps steps;
    steps.push_back(std::move(identify));
    ASSERT_EQ(h.Connect(std::move(steps)), 0);
    h.Barrier();
    // The serial is put into the reply only; the request that was sent does not carry it.
    dynamic_cast<TNXPID0000_IdentifyMessage&>(*reply).Descriptor.SerialNo = serial;
    h.Complete(*reply);
    // The link handles the reply on its own thread, so the serial may be read only after the done
    // code was posted.
    ASSERT_TRUE(h.WaitForStep(sc::kIdentifyDone));
    EXPECT_EQ(h.link().PanelSerialNo(), expected);
  }
}

TEST(LinkReplies, ArrivalsBeforeLoginAnswerNoStep) {
  LinkHarness h(true);
  Steps steps;
  steps.push_back(std::make_unique<TNXChannel_ListenSocketMessage>());
  steps.push_back(std::make_unique<TNXPID0000_IdentifyMessage>());
  steps.push_back(std::make_unique<TNXPID0001_LoginMessage>());
  // Both replies are cloned while the test still owns the steps, since Connect takes the whole
  // list. The login needs no reply because the test ends once it is sent.
  auto listen = steps[0]->Clone();
  auto identify = steps[1]->Clone();
  ASSERT_EQ(h.Connect(std::move(steps)), 0);
  h.Barrier();
  h.Complete(*listen);
  // The identification must be the step waiting for an answer when the arrivals come; otherwise
  // the test would not show that they leave it unanswered.
  ASSERT_TRUE(h.WaitForStep(sc::kIdentifyPushed));
  // The panel calls in, a ring and an event report come too: none is a step's reply.
  TNXChannel_AcceptIncomingSocketConnectionMessage accepted;
  h.Inject(accepted);
  TNXChannel_ModemRingDetected ring;
  h.Inject(ring);
  TNXPID0004_LiveEventsMessage report;
  h.Inject(report);
  // All three arrivals are handled before the real answer is sent, which fixes the order of the
  // codes checked below.
  h.Barrier();
  h.Complete(*identify);
  ASSERT_TRUE(h.WaitForStep(sc::kIdentifyDone));
  h.Barrier();
  // Sending the listen step gives 61 and its reply 60, then 21 is the identification sent. The
  // three arrivals add only 65 and 2016, and 20 follows from the real answer.
  EXPECT_EQ(h.Steps(), (Codes{61, 60, 21, 65, 2016, 20}));
  // The incoming connection has taken the place of cs_SocketListening, which the listen reply had
  // set.
  EXPECT_EQ(h.link().ConnectionStatus().Bits(),
            (THNPConnectStatusSet{S::cs_Connecting, S::cs_IncomingConnection, S::cs_IdentifyModulePassed}).Bits());
  // The login is the next step.
  EXPECT_EQ(h.link().ContinueConnectionLogin(), 0);
  // Had an arrival been counted as a step's reply, the sequence would have moved past this step.
  ASSERT_TRUE(h.WaitForStep(sc::kLoginPushed));
}

TEST(LinkReplies, ALostManagerIsIgnoredWhileTheLinkWaitsForThePanel) {
  struct Case {
    std::string name;
    std::function<std::unique_ptr<TNXCustomMessage>()> step;
    std::function<void(TNXCustomMessage&)> answer;
    int32_t tag;
    bool dialAgain;  // a second sequence after an "ATA" dial: dialling
    Codes lost;      // the codes the lost manager adds
  };
  // The first four rows are waiting states, where losing the manager must add no code. The last is
  // an established socket, where it posts 36 and then 1001.
  const Case cases[] = {
      {"waiting for a call", Make<TNXPID0000_PIDListMessage>, {}, 4097, false, {}},
      {"a socket listens", Make<TNXChannel_ListenSocketMessage>, {}, 0, false, {}},
      {"the modem waits for the panel to answer", Make<TNXChannel_ModemDialMessage>,
       With<TNXChannel_ModemDialMessage>([](auto& m) { m.ModemReverseCommand = 1; }), 0, false, {}},
      {"dialling", Make<TNXChannel_ModemDialMessage>,
       With<TNXChannel_ModemDialMessage>([](auto& m) { m.PanelPhoneNumber = "ATA"; }), 0, true, {}},
      {"connected", Make<TNXChannel_ConnectSocketMessage>, {}, 0, false, {36, 1001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkHarness h(true);
    Steps steps;
    steps.push_back(c.step());
    auto reply = steps[0]->Clone();
    steps.push_back(std::make_unique<TNXPID0000_IdentifyMessage>());
    // The tag is stored in the batch of the sequence. Only the row that waits for a call passes
    // one other than 0.
    ASSERT_EQ(h.Connect(std::move(steps), c.tag), 0);
    h.Barrier();
    if (c.answer) c.answer(*reply);
    h.Complete(*reply);
    h.Barrier();
    // For this row the first sequence only answers the "ATA" dial; it is the second Connect that
    // brings the link into cs_Dialing.
    if (c.dialAgain) {
      Steps again;
      again.push_back(std::make_unique<TNXPID0000_PIDListMessage>());
      ASSERT_EQ(h.Connect(std::move(again)), 0);
      h.Barrier();
      // Checks the precondition. If the link were not dialling, an empty list of codes would prove
      // nothing about this state.
      ASSERT_TRUE(h.link().ConnectionStatus().Contains(S::cs_Dialing));
    }
    const size_t before = h.Steps().size();
    ASSERT_EQ(hn_test_post(h.manager(), engine_messages::kLibConnectionLost2, 0), HN_OK);
    // The notice and the barrier's mark go through the same queue, so an empty list afterwards
    // means the notice was handled and ignored, not that it is still on its way.
    h.Barrier();
    EXPECT_EQ(h.StepsFrom(before), c.lost);
  }
}

TEST(LinkStatus, SummaryCodesOfTheConnectionState) {
  struct Case {
    THNPConnectStatusSet status;
    int code, detail;
  };
  // The rows fix which flag wins when several are set. For the code, cs_Disconnected beats
  // cs_Login, and cs_Login beats both cs_Connecting and cs_Disconnecting. For the detail,
  // cs_LoadingModules gives 10 beside either cs_Connecting or cs_Login, while cs_Login gives 9
  // alone but 3 together with cs_Connecting.
  const Case cases[] = {
      {{}, 0, 0},
      {{S::cs_Disconnected, S::cs_Login}, 0, 0},
      {{S::cs_Login, S::cs_Disconnecting}, 2, 2},
      {{S::cs_Disconnecting}, 3, 2},
      {{S::cs_Connecting, S::cs_LoadingModules}, 1, 10},
      {{S::cs_Login, S::cs_LoadingModules}, 2, 10},
      {{S::cs_Connecting, S::cs_Login}, 2, 3},
      {{S::cs_Login}, 2, 9},
      {{S::cs_SocketConnected}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.Bits());
    EXPECT_EQ(ConnectionStatusCode(c.status), c.code);
    EXPECT_EQ(ConnectionStatusDetailCode(c.status), c.detail);
  }
}

TEST(LinkStatus, DecoderGettersFailWithoutADecoderAndOutsideItsLists) {
  LinkHarness h(true);
  TNXMemoryStream stream;
  foundation::TIntegerList strengths;
  panel::TIPRRegErrorsSet errors;
  platform::DateTime when = 0;
  // No decoder exists until CreateMonitoring, so these getters have to report failure rather than
  // reach for one.
  EXPECT_EQ(h.link().GetZoneStatus(stream, 1), foundation::E_FAIL);
  EXPECT_EQ(h.link().GetPanelDateTime(when), foundation::E_FAIL);
  EXPECT_EQ(h.link().ShowRamEventData(), foundation::E_FAIL);

  ASSERT_EQ(h.link().CreateMonitoring("TMonitoring", 41251, 4, 1, 2, 3, nullptr), 0);
  ASSERT_NE(h.link().Monitoring(), nullptr);
  // The counts set the limits of the lists: with two zones, zone 1 is answered and zone 99
  // refused.
  h.link().Monitoring()->SetZoneCount(2);
  h.link().Monitoring()->SetIPRCount(1);
  EXPECT_EQ(h.link().GetZoneStatus(stream, 1), 0);
  EXPECT_GT(stream.Size(), 0);
  EXPECT_EQ(h.link().GetZoneStatus(stream, 99), foundation::E_FAIL);
  EXPECT_EQ(h.link().GetPanelDateTime(when), 0);
  EXPECT_EQ(h.link().GetRFDeviceSignalStrength(strengths, 5), foundation::E_FAIL);
  // Numbers start at 1. With a count of one, 1 succeeds while 2 and 0 are both outside the list.
  EXPECT_EQ(h.link().GetIPRRegistrationErrors(1, errors), 0);
  EXPECT_EQ(h.link().GetIPRRegistrationErrors(2, errors), foundation::E_FAIL);
  EXPECT_EQ(h.link().GetIPRRegistrationErrors(0, errors), foundation::E_FAIL);
}

TEST(LinkStatus, IndicationsReachTheOwnerAndTheRegisteredWindowAndFullDebugNeverWaits) {
  LinkHarness h(true);
  std::vector<std::tuple<uint32_t, uintptr_t, intptr_t>> posted;
  // The window's callback may run on another thread than the test, so `posted` is touched only
  // under this lock.
  std::mutex lock;
  const TWindowHandle window = RegisterWindowTarget([&](uint32_t m, uintptr_t w, intptr_t l) {
    std::lock_guard guard(lock);
    posted.emplace_back(m, w, l);
    return true;
  });
  ASSERT_EQ(h.link().RegisterWindow(window, 1), foundation::E_FAIL);  // no such job: the window is kept
  ASSERT_EQ(hn_test_post(h.manager(), engine_messages::kLibBytesReceived, 300), HN_OK);
  ASSERT_EQ(hn_test_post(h.manager(), engine_messages::kLibBytesSent, 0), HN_OK);  // nothing to tell
  h.Barrier();
  {
    std::lock_guard guard(lock);
    // At least one, not exactly one: the barrier posts a sent notice of its own, which may reach
    // the window as well. The received notice was queued first, so it must be entry 0.
    ASSERT_GE(posted.size(), 1u);
    EXPECT_EQ(std::get<0>(posted[0]), engine_messages::kLinkBytesReceived);
    EXPECT_EQ(std::get<1>(posted[0]), h.manager());  // the library's wParam
    EXPECT_EQ(std::get<2>(posted[0]), 300);
  }
  size_t zeroCounts = 0;
  // The barrier's mark is also a kLinkBytesSent but is above 100000, so testing for lParam 0
  // singles out the empty notice.
  for (const auto& m : h.owner().Received()) zeroCounts += m.message == engine_messages::kLinkBytesSent && m.lParam == 0;
  EXPECT_EQ(zeroCounts, 0u);
  // The harness was declared first and is destroyed last, so the link outlives `posted` and
  // `lock`. Both registrations must end here, before the callback's references dangle.
  h.link().UnregisterWindow(0, 1);
  UnregisterWindowTarget(window);

  // The box goes to the main thread; the link does not wait for it.
  std::vector<std::function<void()>> mainThread;
  // The tasks are stored and never run. A link that waited for its box would therefore hang in the
  // calls below.
  SetMainThreadPoster([&](std::function<void()> task) { mainThread.push_back(std::move(task)); });
  h.link().VerifyAndLogAllReceivedMsg(true);
  EXPECT_TRUE(h.link().FullDebug());
  // The argument is the same as before, yet full debug goes off: the call flips the setting. Each
  // of the two calls hands one task to the main thread.
  h.link().VerifyAndLogAllReceivedMsg(true);
  EXPECT_FALSE(h.link().FullDebug());
  EXPECT_EQ(mainThread.size(), 2u);
  // The poster refers to the local vector, so it is removed before that vector goes out of scope.
  SetMainThreadPoster({});
}

}  // namespace comm::link_replies_test

namespace comm::link_replies_test {

TEST(LinkClose, ACloseDuringADisconnectionThatFailsStillEndsTheThread) {
  LinkHarness h(true);
  Steps connecting;
  connecting.push_back(std::make_unique<TNXPID0000_IdentifyMessage>());
  ASSERT_EQ(h.Connect(std::move(connecting)), 0);
  Steps steps;
  steps.push_back(std::make_unique<TNXQP903_DisconnectMessage>());
  steps.push_back(std::make_unique<TNXChannel_DisconnectMessage>());
  auto module = steps[0]->Clone();
  ASSERT_EQ(h.Disconnect(std::move(steps)), 0);
  h.Barrier();
  // The close is requested while the first disconnection step is still unanswered.
  h.link().CloseEvent.Set();
  // The link looks at its events before it takes the next message, so once the barrier returns it
  // has seen the close. The check that it is not yet closed is then meaningful.
  h.Barrier();
  ASSERT_FALSE(h.link().ClosedEvent.IsSet());
  // The module refuses: the state is cleared and the channel step never comes.
  module->ResultCode = static_cast<HRESULT>(0x80004005);
  h.Complete(*module);
  // The refusal must release the pending close by itself, as no further step will be answered. The
  // wait is long only to tolerate a slow machine.
  EXPECT_TRUE(h.link().ClosedEvent.Wait(60000));
  EXPECT_TRUE(h.link().ConnectionStatus().Empty());
}

}  // namespace comm::link_replies_test

namespace comm::link_replies_test {

TEST(LinkContinue, SwitchingTheBaudRateKeepsOnlyTheDetectStepAfterTheNewRate) {
  LinkHarness h(true);
  Steps steps;
  steps.push_back(std::make_unique<TNXChannel_ConnectSerialMessage>());
  steps.push_back(std::make_unique<TNXDetectHalvionDevice>());
  steps.push_back(std::make_unique<TNXPID0001_LoginMessage>());
  auto serial = steps[0]->Clone();
  auto detect = steps[1]->Clone();
  ASSERT_EQ(h.Connect(std::move(steps)), 0);
  h.Barrier();
  h.Complete(*serial);
  ASSERT_TRUE(h.WaitForStep(sc::kDetectPushed));
  // This result keeps the link connecting, which leaves room to try another rate; an ordinary
  // failure would have cleared the state.
  detect->ResultCode = kTooManyRetries;
  h.Complete(*detect);
  ASSERT_TRUE(h.WaitForStep(sc::kDetectNoAnswer));
  // Takes out the messages held so far, so that the next one taken is what the switch itself
  // pushes.
  while (h.TakePushed()) {
  }

  ASSERT_EQ(h.link().ContinueConnectionSwitchBaudRate(9600), 0);
  auto rate = h.TakePushed();
  ASSERT_NE(rate, nullptr);
  ASSERT_EQ(rate->ClassName(), std::string("TNXChannel_SerialBaudrateSelectMessage"));
  EXPECT_EQ(dynamic_cast<TNXChannel_SerialBaudrateSelectMessage&>(*rate).BaudRate, 9600u);
  // The taken message serves as its own reply, with its result untouched, which the link accepts
  // as success.
  h.Complete(*rate);
  ASSERT_TRUE(h.WaitForStep(sc::kDetectPushed, 2));  // the detect step is sent again
  h.Barrier();
  TNXMemoryStream saved;
  int32_t in = 0, out = 0;
  ASSERT_EQ(h.link().GetConnectionMessages(saved, in, out), 0);
  // The list now holds the rate step and the detect step; the one answered message is the rate.
  // The serial and login steps of the first sequence are gone.
  EXPECT_EQ(in, 2);
  EXPECT_EQ(out, 1);
  // In order: serial step sent, connected, detect sent, unanswered, detect sent again. The rate
  // step posts no code of its own.
  EXPECT_EQ(h.Steps(), (Codes{17, 16, 3001, 3003, 3001}));

  // Without a detect step the list is emptied and the switch refused.
  LinkHarness other(true);
  Steps plain;
  plain.push_back(std::make_unique<TNXPID0000_IdentifyMessage>());
  plain.push_back(std::make_unique<TNXPID0001_LoginMessage>());
  ASSERT_EQ(other.Connect(std::move(plain)), 0);
  other.Barrier();
  EXPECT_EQ(other.link().ContinueConnectionSwitchBaudRate(9600), foundation::E_FAIL);
  ASSERT_EQ(other.link().GetConnectionMessages(saved, in, out), 0);
  // The refusal is not without effect: both loaded steps are dropped, so the sequence cannot
  // simply be continued afterwards.
  EXPECT_EQ(in, 0);
}

TEST(LinkContinue, NewConnectionParamsGoToTheFirstSocketStepAndModulesNeedALogin) {
  LinkHarness h(true);
  Steps steps;
  steps.push_back(std::make_unique<TNXConfigPanelMessage>());
  auto socket = std::make_unique<TNXChannel_ConnectSocketMessage>();
  // The old address and port differ from the new ones, so the checks below can tell which pair was
  // sent.
  socket->Address = "127.0.0.9";
  socket->Port = 1;
  steps.push_back(std::move(socket));
  auto config = steps[0]->Clone();
  ASSERT_EQ(h.Connect(std::move(steps)), 0);
  h.Barrier();
  // Set while the configuration step waits and the socket step is still unsent; the change must
  // reach a step already loaded in the sequence.
  h.link().SetConnectionParams("127.0.0.1", 4321);
  while (h.TakePushed()) {
  }
  h.Complete(*config);
  ASSERT_TRUE(h.WaitForStep(sc::kSocketPushed));
  auto pushed = h.TakePushed();
  ASSERT_NE(pushed, nullptr);
  auto& connect = dynamic_cast<TNXChannel_ConnectSocketMessage&>(*pushed);
  EXPECT_EQ(connect.Address, "127.0.0.1");
  EXPECT_EQ(connect.Port, 4321);

  // None of these three loads may start before a login. The atomic login below is accepted in the
  // very same state.
  EXPECT_EQ(h.link().ContinueConnectionLoadModules(true), foundation::E_FAIL);
  EXPECT_EQ(h.link().ContinueConnectionLoadBlockCounter(), foundation::E_FAIL);
  EXPECT_EQ(h.link().ContinueConnectionLoadRAM(), foundation::E_FAIL);
  EXPECT_EQ(h.link().ContinueConnectionAtomicLogin(), 0);
}

}  // namespace comm::link_replies_test

namespace comm::link_replies_test {

// The owner replaces the sequence while a step of the first one is on the wire (a site
// switches to its login sequence once the IP module answered, the identification already
// sent). That step's late answer is no answer of the new sequence: the new identification's
// own answer is, and the login follows it.
TEST(LinkContinue, ALateAnswerToAReplacedSequenceIsNotTakenForTheNextOne) {
  LinkHarness h(true);
  Steps first;
  first.push_back(std::make_unique<TNXPID0000_IdentifyMessage>());
  first.push_back(std::make_unique<TNXPID0001_LoginMessage>());
  // The replies to both sequences are of the same class, so the class alone cannot tell the late
  // one from the right one.
  auto stale = first[0]->Clone();
  ASSERT_EQ(h.Connect(std::move(first)), 0);
  ASSERT_TRUE(h.WaitForStep(sc::kIdentifyPushed));

  Steps second;
  second.push_back(std::make_unique<TNXPID0000_IdentifyMessage>());
  second.push_back(std::make_unique<TNXPID0001_LoginMessage>());
  auto identify = second[0]->Clone();
  ASSERT_EQ(h.Connect(std::move(second)), 0);
  // The count covers all codes posted so far, so 2 means the second identification has been sent
  // too.
  ASSERT_TRUE(h.WaitForStep(sc::kIdentifyPushed, 2));
  while (h.TakePushed()) {
  }
  const size_t before = h.Steps().size();

  // Both answers come before the owner continues: the late one first.
  h.Complete(*stale);
  // The late answer is fully handled before the right one is sent, so the two cannot be mixed up
  // by timing.
  h.Barrier();
  h.Complete(*identify);
  ASSERT_TRUE(h.WaitForStep(sc::kIdentifyDone));
  h.Barrier();
  ASSERT_EQ(h.link().ContinueConnectionLogin(), 0);
  h.Barrier();
  // The wait for kIdentifyDone would also be met by a wrongly accepted late answer. This exact
  // list rules that out, since such an answer would add a code.
  EXPECT_EQ(h.StepsFrom(before), (Codes{sc::kIdentifyDone, sc::kLoginPushed}));
  auto login = h.TakePushed();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->ClassName(), std::string("TNXPID0001_LoginMessage"));
  TNXMemoryStream saved;
  int32_t in = 0, out = 0;
  ASSERT_EQ(h.link().GetConnectionMessages(saved, in, out), 0);
  // Only the new sequence's identification is recorded as answered; the late reply must not be
  // stored beside it.
  EXPECT_EQ(out, 1);
}

}  // namespace comm::link_replies_test
