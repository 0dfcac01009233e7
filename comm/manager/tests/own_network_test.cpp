// The manager's own network manager: the modem command batch against the simulated dial-up
// modem and, played by the test through the library's hold, its command lists and
// completion rules; replies kept under tickets; IP-module discovery and the locating
// service; and a site's link over a dial-up modem and over an address the locating service
// gives.
#include "comm/manager/tests/manager_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/helpers.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/service_messages.h"
#include "tools/peers/dialup_modem_sim.h"
#include "tools/peers/locating_service_sim.h"

namespace comm::own_network_test {

using namespace manager_test_support;
using foundation::E_FAIL;
using netmsg::TNXCustomMessage;
namespace sc = em::step;

constexpr auto kWait = std::chrono::seconds(60);

// The reply held under `ticket`, rebuilt.
std::unique_ptr<TNXCustomMessage> Fetch(TCommunicationManager& manager, intptr_t ticket) {
  // A ticket is the wParam of a completion notice. Fetching takes the reply out of the manager's
  // queue, so a second call with the same ticket gives null, as does a reply whose bytes cannot be
  // rebuilt. Keep the result instead of fetching twice.
  netmsg::TNXMemoryStream stream;
  if (manager.GetFromRxQueue(static_cast<int32_t>(ticket), &stream) != 0) return nullptr;
  std::unique_ptr<TNXCustomMessage> message;
  if (netmsg::StreamToMessage(message, &stream) != 0) return nullptr;
  return message;
}

// One command as the lists below name it: its class and the text it carries.
std::string Describe(const TNXCustomMessage& m) {
  using namespace netmsg;
  if (auto* c = dynamic_cast<const TNXChannel_ModemConfigureMessage*>(&m)) return "configure " + c->ConfigurationString;
  if (auto* d = dynamic_cast<const TNXChannel_ModemDialMessage*>(&m)) {
    // The text of a dial message need not be a number: the batch also uses it to carry ATH1 and
    // ATA, so answering shows up as "dial ATA". The reverse flag and the step are printed because
    // the number alone would not tell a delayed or reverse dial from a plain one.
    return "dial " + d->PanelPhoneNumber + " reverse " + std::to_string(d->ModemReverseCommand) + " step " +
           std::to_string(d->ModemDialingStep);
  }
  if (auto* e = dynamic_cast<const TNXChannel_ModemSetCommandModeMessage*>(&m)) return "command mode " + e->ConfigurationString;
  if (auto* h = dynamic_cast<const TNXChannel_ModemHangupMessage*>(&m)) return "hang up " + h->ConfigurationString;
  if (dynamic_cast<const TNXChannel_ModemConnectMessage*>(&m)) return "connect";
  if (dynamic_cast<const TNXChannel_DisconnectMessage*>(&m)) return "disconnect";
  if (dynamic_cast<const TNXCancelAllMessage*>(&m)) return "cancel all";
  return m.ClassName();
}

// The settings behind the commands that the tests expect. After the connect on `port`, the
// configuration text is cut at its line ends and each piece gets AT in front, so "E0\r\nS0=0\r\n"
// becomes ATE0 and ATS0=0; speaker volume 2 becomes ATM2 and ATL2.
std::unique_ptr<netmsg::TNXChannel_ModemConnectMessage> ModemParams(int32_t port) {
  auto params = std::make_unique<netmsg::TNXChannel_ModemConnectMessage>();
  params->SerialPort = port;
  params->BaudRate = 9600;
  params->ConfigurationStrings = "E0\r\nS0=0\r\n";
  params->ModemSpeakerVolume = 2;
  params->PanelPhoneNumber = "5551234";
  return params;
}

// Fixture with one started manager whose notices land on the thread of `owner_`. Tests make a
// request and then walk through the notices with Next, which keeps its place in `next_`.
class OwnNetwork : public ::testing::Test {
 protected:
  void SetUp() override { manager_ = StartedManager(owner_); }
  // The manager goes first, while its ports still have their paths. The paths and the locating
  // service are set in the library and not in the manager, so left alone they would reach into the
  // next test.
  void TearDown() override {
    manager_.reset();
    for (int32_t port : ports_) hn_set_serial_port_path(port, nullptr);
    hn_set_locating_service(nullptr);
  }

  void PointPort(int32_t port, const std::string& path) {
    ASSERT_EQ(hn_set_serial_port_path(port, path.c_str()), HN_OK);
    ports_.push_back(port);
  }

  // Waits for the next thread message of that kind (from `next_` on) and returns it.
  platform::ThreadMessage Next(uint32_t kind) {
    // Notices of other kinds that lie before the match are passed over for good: asking for a done
    // notice skips the sent notice in front of it, and a later Next will not find that one. Tests
    // must ask in the order of arrival.
    const long at = owner_.thread().WaitForMatch(next_, [&](const platform::ThreadMessage& m) { return m.message == kind; });
    // A timeout gives an empty message and leaves `next_` where it was.
    if (at < 0) return {};
    next_ = static_cast<size_t>(at) + 1;
    return owner_.thread().Received()[static_cast<size_t>(at)];
  }
  // Counts over everything received since the start, whatever Next has already passed.
  size_t Count(uint32_t kind) {
    size_t n = 0;
    for (const auto& m : owner_.thread().Received()) n += m.message == kind ? 1 : 0;
    return n;
  }

  FakeSiteManager owner_;
  std::unique_ptr<TCommunicationManager> manager_;
  std::vector<int32_t> ports_;
  size_t next_ = 0;
};

// ---- Against the simulated modem.

TEST_F(OwnNetwork, TheModemBatchReachesTheModemInOrderAndHangsUpAndReleasesThePort) {
  peers::DialupModemSim sim;
  std::string error;
  ASSERT_TRUE(sim.Open(&error)) << error;
  PointPort(41, sim.SlavePath());

  ASSERT_EQ(manager_->InitModemConnection(*ModemParams(41), false, false), 0);
  const std::vector<std::pair<intptr_t, std::string>> expected = {
      {msConnect, "connect"},
      {msConfigure, "configure ATE0"},
      {msConfigure, "configure ATS0=0"},
      {msConfigure, "configure ATM2"},
      {msConfigure, "configure ATL2"}};
  for (const auto& [step, what] : expected) {
    // A sent notice carries the message number in wParam. The done notice that follows carries the
    // ticket of the reply there and the step in lParam. The check of MsgNumber below ties the two
    // together.
    const platform::ThreadMessage sent = Next(kModemCommandSent);
    EXPECT_EQ(sent.lParam, msSent);
    // The outcome is not checked: by the time of the last command's notice the batch may already
    // be over and its commands forgotten.
    netmsg::TNXMemoryStream progress;
    // The command sent is kept until the batch ends.
    (void)manager_->GetMsgModemConnectionProgressFromQueue(static_cast<int32_t>(sent.wParam), &progress);
    const platform::ThreadMessage done = Next(kModemCommandDone);
    EXPECT_EQ(done.lParam, step) << what;
    std::unique_ptr<TNXCustomMessage> reply = Fetch(*manager_, static_cast<intptr_t>(done.wParam));
    ASSERT_TRUE(reply) << what;
    EXPECT_EQ(Describe(*reply), what);
    EXPECT_EQ(reply->MsgNumber, sent.wParam);
    EXPECT_EQ(reply->ResultCode, 0) << what;
  }
  EXPECT_EQ(sim.Lines(), (std::vector<std::string>{"AT", "ATE0", "ATS0=0", "ATM2", "ATL2"}));

  // While this manager's modem holds the port, another manager's is refused.
  FakeSiteManager otherOwner;
  auto other = StartedManager(otherOwner);
  ASSERT_EQ(other->InitModemConnection(*ModemParams(41), false, false), 0);
  // The connect is the first command of a batch, so the first done notice belongs to it. The index
  // is checked before it is used, since a timeout gives a negative one.
  const long refused = otherOwner.thread().WaitForMatch(
      0, [](const platform::ThreadMessage& m) { return m.message == kModemCommandDone; });
  ASSERT_GE(refused, 0);
  auto refusal = Fetch(*other, static_cast<intptr_t>(otherOwner.thread().Received()[refused].wParam));
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->ResultCode, E_HN_CHNL_CONNECT_FAILED);

  // This batch starts with a cancel-all, which has no done notice; the first one to arrive is
  // therefore the hang-up's.
  ASSERT_EQ(manager_->HangUpAfterGetAMODelay(), 0);
  EXPECT_EQ(Next(kModemCommandDone).lParam, msHangup);
  EXPECT_EQ(Next(kModemCommandDone).lParam, msChannelDisconnect);
  EXPECT_EQ(sim.Lines().back(), "ATH");

  // The port closed: the other manager's modem now opens it.
  const size_t before = otherOwner.thread().Received().size();
  ASSERT_EQ(other->InitModemConnection(*ModemParams(41), false, false), 0);
  // Searching from `before` passes over the earlier refusal, which is still in the list and would
  // otherwise be taken for the answer to the new connect.
  const long opened = otherOwner.thread().WaitForMatch(
      before, [](const platform::ThreadMessage& m) { return m.message == kModemCommandDone; });
  ASSERT_GE(opened, 0);
  auto connect = Fetch(*other, static_cast<intptr_t>(otherOwner.thread().Received()[opened].wParam));
  ASSERT_TRUE(connect);
  EXPECT_EQ(connect->ResultCode, 0);
}

TEST_F(OwnNetwork, ARefusedConfigurationStopsTheBatch) {
  peers::DialupModemSimOptions options;
  options.refused = {"ATS0=0"};
  peers::DialupModemSim sim(options);
  std::string error;
  ASSERT_TRUE(sim.Open(&error)) << error;
  PointPort(42, sim.SlavePath());

  // Dialling is asked for here, so after the refusal not only ATM2 and ATL2 but also the dial
  // commands have to stay away.
  ASSERT_EQ(manager_->InitModemConnection(*ModemParams(42), false, true), 0);
  EXPECT_EQ(Next(kModemCommandDone).lParam, msConnect);
  EXPECT_EQ(Next(kModemCommandDone).lParam, msConfigure);
  const platform::ThreadMessage refused = Next(kModemCommandDone);
  EXPECT_EQ(refused.lParam, msConfigure);
  auto reply = Fetch(*manager_, static_cast<intptr_t>(refused.wParam));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->ResultCode, E_HN_MODEM_CONFIG_REFUSED);

  // Nothing of the batch is left: a disconnect is the next command sent.
  ASSERT_EQ(manager_->SimpleModemDisconnect(), 0);
  EXPECT_EQ(Next(kModemCommandDone).lParam, msChannelDisconnect);
  // The four are the connect, ATE0, the refused ATS0=0 and the disconnect. A fifth would mean that
  // part of the stopped batch was still sent.
  EXPECT_EQ(Count(kModemCommandSent), 4u);
  EXPECT_EQ(sim.Lines(), (std::vector<std::string>{"AT", "ATE0", "ATS0=0"}));
}

// ---- Played through the library's hold: the command lists and the completion rules.

class HeldOwnNetwork : public OwnNetwork {
 protected:
  // Puts the library on hold for this manager, so that pushed messages wait to be taken by the
  // test instead of being carried out. The hold is set by manager id, and there is no id until the
  // own network manager exists; that is why a request has to come first.
  void SetUp() override {
    OwnNetwork::SetUp();
    // Any request makes the own network manager; an empty stream is refused by the push.
    netmsg::TNXMemoryStream empty;
    (void)manager_->QueryDNS(empty);
    id_ = manager_->OwnManagerID();
    ASSERT_NE(id_, 0u);
    ASSERT_EQ(hn_test_hold_pushed(id_, 1), HN_OK);
  }

  // Null means that nothing is waiting or that the bytes cannot be rebuilt. Run takes it as the
  // end of a batch.
  std::unique_ptr<TNXCustomMessage> TakePushed() {
    std::vector<uint8_t> buffer(1 << 16);
    // The last field starts at 0 and comes back as the number of bytes written; just that part of
    // the 64 KiB is turned into a message.
    hn_stream out{buffer.data(), static_cast<uint32_t>(buffer.size()), 0};
    if (hn_test_take_pushed(id_, &out) != HN_OK) return nullptr;
    netmsg::TNXMemoryStream stream;
    stream.Assign(std::vector<uint8_t>(buffer.begin(), buffer.begin() + out.size));
    std::unique_ptr<TNXCustomMessage> message;
    if (netmsg::StreamToMessage(message, &stream) != 0) return nullptr;
    return message;
  }

  // Completes a taken message with `result` and waits until the manager has handled it.
  void Complete(TNXCustomMessage& message, int32_t result) {
    // The reply is the taken message itself with the result filled in, matched to the request by
    // its MsgNumber. This must not return before the manager has reacted: the next command is
    // pushed during that reaction, and a TakePushed that came too early would find nothing and end
    // the run.
    message.ResultCode = result;
    netmsg::TNXMemoryStream stream = StreamOf(message);
    const size_t from = owner_.thread().Received().size();
    ASSERT_EQ(hn_test_complete(id_, message.MsgNumber, stream.Memory(), static_cast<uint32_t>(stream.Size())), HN_OK);
    // A cancel-all is announced by nothing but the next command sent (its own "sent" notice
    // may reach the owner thread only now, so the next one is told by its number).
    const bool cancelAll = dynamic_cast<netmsg::TNXCancelAllMessage*>(&message) != nullptr;
    owner_.thread().WaitForMatch(from, [&](const platform::ThreadMessage& m) {
      // For a cancel-all numbered 7, a late sent notice with wParam 7 is its own and is skipped;
      // one with another number shows that the next command has gone out.
      if (cancelAll) return m.message == kModemCommandSent && m.wParam != message.MsgNumber;
      return m.message == kModemCommandDone;
    });
    // The manager's lock is held while it handles a completion.
    (void)manager_->OwnManagerID();
  }

  // Runs the batch to its end, failing the command at `failAt` with `result`: the commands
  // that reached the library, in order.
  std::vector<std::string> Run(int failAt = -1, int32_t result = 0) {
    // `failAt` counts from 0 over the commands taken, and -1 matches none, so every command
    // succeeds. Commands are taken and completed one by one; the loop ends when a completion has
    // brought no further command.
    std::vector<std::string> pushed;
    for (int i = 0;; ++i) {
      std::unique_ptr<TNXCustomMessage> message = TakePushed();
      if (!message) return pushed;
      pushed.push_back(Describe(*message));
      Complete(*message, i == failAt ? result : 0);
    }
  }

  uint32_t id_ = 0;
};

struct ListCase {
  const char* name;
  uint8_t dialingCondition;
  uint8_t reverseMode;
  bool amoDelay;
  bool dial;
  std::vector<std::string> commands;
};

// GoogleTest finds this overload by its name and prints the case's name; without it a failing case
// would be shown as raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ModemCommandLists : public HeldOwnNetwork, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ModemCommandLists, AreSentOneAtATime) {
  const ListCase& c = GetParam();
  auto params = ModemParams(43);
  params->DialingCondition = c.dialingCondition;
  params->ReverseMode = c.reverseMode;
  ASSERT_EQ(manager_->InitModemConnection(*params, c.amoDelay, c.dial), 0);
  EXPECT_EQ(Run(), c.commands);
  // The last completion found nothing to send: the sent commands are forgotten.
  netmsg::TNXMemoryStream progress;
  const platform::ThreadMessage first = owner_.thread().WaitForMessage(kModemCommandSent);
  EXPECT_EQ(manager_->GetMsgModemConnectionProgressFromQueue(static_cast<int32_t>(first.wParam), &progress), E_FAIL);
}

// What the settings of ModemParams give before any dialling. There are five, so the first dial
// command has index 5 in a run.
const std::vector<std::string> kPrepared = {"connect", "configure ATE0", "configure ATS0=0", "configure ATM2",
                                            "configure ATL2"};
std::vector<std::string> Then(std::vector<std::string> more) {
  std::vector<std::string> all = kPrepared;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// Dialling takes two messages, the number and then ATA; a dialling condition of 1 puts ATH1 in
// place of the number. Asking for the delay leaves a single dial with step 1, and reverse mode a
// single one with the reverse flag set. Without dialling the batch is just the five preparing
// commands.
INSTANTIATE_TEST_SUITE_P(
    Table, ModemCommandLists,
    ::testing::Values(
        ListCase{"DialThenAnswer", 0, 0, false, true,
                 Then({"dial 5551234 reverse 0 step 0", "dial ATA reverse 0 step 0"})},
        ListCase{"WaitingForThePanelTakesTheLine", 1, 0, false, true,
                 Then({"dial ATH1 reverse 0 step 0", "dial ATA reverse 0 step 0"})},
        ListCase{"AnsweringMachineDelayDialsOnce", 0, 0, true, true, Then({"dial 5551234 reverse 0 step 1"})},
        ListCase{"ReverseModeDialsOnce", 0, 1, false, true, Then({"dial 5551234 reverse 1 step 0"})},
        ListCase{"WithoutDialling", 0, 0, false, false, kPrepared}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

struct RuleCase {
  const char* name;
  uint8_t reverseMode;
  // Index, counted from 0, of the command that is answered with the failure. That command is still
  // part of the expected list, because Run records it before completing it.
  int failAt;
  std::vector<std::string> commands;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class ModemCompletionRules : public HeldOwnNetwork, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(ModemCompletionRules, DecideWhetherTheBatchGoesOn) {
  const RuleCase& c = GetParam();
  auto params = ModemParams(44);
  params->ReverseMode = c.reverseMode;
  ASSERT_EQ(manager_->InitModemConnection(*params, false, true), 0);
  EXPECT_EQ(Run(c.failAt, E_HN_MODEM_NO_CARRIER), c.commands);
}

// Index 2 is ATS0=0, after the connect and ATE0: its failure keeps ATM2 from being pushed. Index 5
// is the dial that follows the five preparing commands; when a plain dial fails there, the ATA
// that would come next is missing.
INSTANTIATE_TEST_SUITE_P(
    Table, ModemCompletionRules,
    ::testing::Values(RuleCase{"FailedConnectStops", 0, 0, {"connect"}},
                      RuleCase{"FailedConfigureStops", 0, 2, {"connect", "configure ATE0", "configure ATS0=0"}},
                      RuleCase{"FailedDialStops", 0, 5, Then({"dial 5551234 reverse 0 step 0"})},
                      RuleCase{"FailedReverseDialGoesOn", 1, 5, Then({"dial 5551234 reverse 1 step 0"})}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST_F(HeldOwnNetwork, HangUpAndDisconnectGoOnWhateverTheirResults) {
  ASSERT_EQ(manager_->SetModemInCommandMode(), 0);
  EXPECT_EQ(Run(0, E_HN_MSG_TOO_MANY_RETRIES), (std::vector<std::string>{"command mode +++"}));
  // Run has waited for this notice itself, but without moving `next_`, so Next still finds it.
  EXPECT_EQ(Next(kModemCommandDone).lParam, msCommandMode);

  ASSERT_EQ(manager_->HangUpAfterGetAMODelay(), 0);
  std::vector<std::string> pushed;
  // Run can fail one index at most. Here every command has to fail, so the loop is written out.
  while (std::unique_ptr<TNXCustomMessage> message = TakePushed()) {
    pushed.push_back(Describe(*message));
    Complete(*message, E_HN_CHNL_NOT_CONNECTED);
  }
  EXPECT_EQ(pushed, (std::vector<std::string>{"cancel all", "hang up ATH", "disconnect"}));
}

// ---- Replies under tickets.

TEST_F(HeldOwnNetwork, RepliesAreFetchedByTicketWithoutMovingOthers) {
  // The timeouts 100, 101 and 102 serve as marks: they come back in the replies and show which
  // request each ticket belongs to.
  std::vector<intptr_t> tickets;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(manager_->LocateIPModule(100 + i, "127.0.0.1", 10000), 0);
    std::unique_ptr<TNXCustomMessage> broadcast = TakePushed();
    ASSERT_TRUE(broadcast);
    netmsg::TNXMemoryStream stream = StreamOf(*broadcast);
    // Completed directly and not through Complete, which would wait for a modem notice; a
    // broadcast is announced by kOwnBroadcastDone.
    ASSERT_EQ(hn_test_complete(id_, broadcast->MsgNumber, stream.Memory(), static_cast<uint32_t>(stream.Size())),
              HN_OK);
    tickets.push_back(static_cast<intptr_t>(Next(kOwnBroadcastDone).wParam));
  }
  // The last first, then the first: each is found where its notification said.
  for (int i : {2, 0, 1}) {
    auto reply = Fetch(*manager_, tickets[static_cast<size_t>(i)]);
    ASSERT_TRUE(reply) << i;
    EXPECT_EQ(static_cast<netmsg::TNXBroadcastMessage&>(*reply).TaskTimeout, 100 + i);
  }
  // Fetched replies are gone; -1 (a reply that could not be kept) names none.
  EXPECT_FALSE(Fetch(*manager_, tickets[0]));
  netmsg::TNXMemoryStream stream;
  EXPECT_EQ(manager_->GetFromRxQueue(-1, &stream), E_FAIL);
  EXPECT_EQ(manager_->GetFromRxQueue(static_cast<int32_t>(tickets[1]), nullptr), E_FAIL);
}

TEST_F(HeldOwnNetwork, RepliesNeverFetchedAreDroppedOldestFirstPastTheBound) {
  netmsg::TNXBroadcastMessage reply;
  netmsg::TNXMemoryStream stream = StreamOf(reply);
  // One reply more than the manager holds, so exactly the oldest has to go and the second ticket
  // is the oldest one that still works.
  const size_t total = TCommunicationManager::kMaxHeldReplies + 1;
  for (size_t i = 0; i < total; ++i) {
    ASSERT_EQ(hn_test_complete(id_, reply.MsgNumber, stream.Memory(), static_cast<uint32_t>(stream.Size())), HN_OK);
  }
  std::vector<intptr_t> tickets;
  for (size_t i = 0; i < total; ++i) tickets.push_back(static_cast<intptr_t>(Next(kOwnBroadcastDone).wParam));
  EXPECT_FALSE(Fetch(*manager_, tickets.front()));
  EXPECT_TRUE(Fetch(*manager_, tickets[1]));
  EXPECT_TRUE(Fetch(*manager_, tickets.back()));
}

TEST_F(OwnNetwork, IPModuleConfigurationAndLocatingRegistrationAreNotCarried) {
  const std::string log = ::testing::TempDir() + "own_network_debug.log";
  // The log's name is fixed, so text left by an earlier run could satisfy the searches below; it
  // is removed first.
  std::remove(log.c_str());
  ASSERT_EQ(hn_test_set_debug_log(log.c_str()), HN_OK);
  netmsg::TNXIPConfigMessage config;
  config.Password = "module-secret";
  // The request itself is accepted with 0. That it is not carried shows in the reply, whose
  // ResultCode is E_HN_INVALID_MESSAGE, so a caller has to look there.
  ASSERT_EQ(manager_->ConfigureIPModule(config), 0);
  auto configured = Fetch(*manager_, static_cast<intptr_t>(Next(kOwnIPConfigDone).wParam));
  ASSERT_TRUE(configured);
  EXPECT_EQ(configured->ResultCode, E_HN_INVALID_MESSAGE);

  netmsg::TNXLocaraRegisterMessage registration;
  registration.Password = "service-secret";
  ASSERT_EQ(manager_->LocaraRegister(registration), 0);
  auto registered = Fetch(*manager_, static_cast<intptr_t>(Next(kOwnLocaraDone).wParam));
  ASSERT_TRUE(registered);
  EXPECT_EQ(registered->ResultCode, E_HN_INVALID_MESSAGE);

  // Each is named in the log; neither password is.
  hn_test_set_debug_log(nullptr);
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("TNXIPConfigMessage is not carried"), std::string::npos);
  EXPECT_NE(text.find("TNXLocaraRegisterMessage is not carried"), std::string::npos);
  // Both passwords contain this word, so one search covers the two.
  EXPECT_EQ(text.find("secret"), std::string::npos);
  std::remove(log.c_str());
}

// ---- Discovery and the locating service.

TEST_F(OwnNetwork, LocateIPModuleGivesTheModulesLineOfThePanelOnTheLan) {
  peers::PanelSim panel;
  uint16_t discoveryPort = 0;
  std::string error;
  ASSERT_TRUE(panel.AnswerDiscovery(&discoveryPort, 12345, &error)) << error;

  ASSERT_EQ(manager_->LocateIPModule(1500, "127.0.0.1", discoveryPort), 0);
  auto reply = Fetch(*manager_, static_cast<intptr_t>(Next(kOwnBroadcastDone).wParam));
  ASSERT_TRUE(reply);
  auto& broadcast = static_cast<netmsg::TNXBroadcastMessage&>(*reply);
  EXPECT_EQ(broadcast.ResultCode, 0);
  // The expected line is built by the simulator from the same 12345 that was given to
  // AnswerDiscovery.
  EXPECT_EQ(broadcast.ModuleList, panel.DiscoveryLine(12345));
}

TEST_F(OwnNetwork, QueryDNSAsksTheLocatingServiceForTheSite) {
  peers::LocatingServiceSim service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  service.AddSite("SITE-7", "127.0.0.1", 15001);
  ASSERT_EQ(hn_set_locating_service(service.Address().c_str()), HN_OK);

  netmsg::TNXQueryDNSMessage query;
  query.Task = 0;
  query.SiteID = "SITE-7";
  netmsg::TNXMemoryStream stream = StreamOf(query);
  ASSERT_EQ(manager_->QueryDNS(stream), 0);
  auto reply = Fetch(*manager_, static_cast<intptr_t>(Next(kOwnQueryDNSDone).wParam));
  ASSERT_TRUE(reply);
  auto& located = static_cast<netmsg::TNXQueryDNSMessage&>(*reply);
  EXPECT_EQ(located.ResultCode, 0);
  EXPECT_EQ(located.IPAddress, "127.0.0.1");
  EXPECT_EQ(located.IPPort, 15001);
  EXPECT_EQ(service.Lines(), (std::vector<std::string>{"QUERY SITE-7"}));
}

// ---- A site's link over the modem and over a located address.

class SiteOverModem : public OwnNetwork {
 protected:
  // The site's id is part of the match, so a step of another link cannot end the wait.
  static bool WaitStep(FakeSiteManager& owner, SiteUnderTest& s, int32_t code) {
    return owner.WaitWindow([&](const platform::ThreadMessage& m) {
      return m.message == em::kLinkStep && m.wParam == s.Id() && m.lParam == code;
    });
  }

  static netmsg::TNXMemoryStream Sequence(std::vector<std::unique_ptr<TNXCustomMessage>> steps, int32_t tag = 0) {
    progress::THNPConnection sequence;
    sequence.Batch.Tag = tag;
    for (auto& step : steps) sequence.Batch.InMsgList.Add(std::move(step));
    netmsg::TNXMemoryStream stream;
    sequence.SaveToStream(stream);
    return stream;
  }

  // Configuration, the stack over a modem and the modem's connect on serial port `port`.
  static std::vector<std::unique_ptr<TNXCustomMessage>> ModemSteps(int32_t port) {
    std::vector<std::unique_ptr<TNXCustomMessage>> steps;
    auto config = std::make_unique<netmsg::TNXConfigPanelMessage>();
    config->HeartBeatTimeout = 0;
    steps.push_back(std::move(config));
    auto stack = std::make_unique<netmsg::TNXConfigSelectStackMessage>();
    stack->StackType = netmsg::TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetworkOverModem;
    stack->StackOverQP903 = false;
    steps.push_back(std::move(stack));
    // No configuration strings are set on this connect, so before dialling the modem sees a bare
    // AT, unlike in the batches made from ModemParams.
    auto connect = std::make_unique<netmsg::TNXChannel_ModemConnectMessage>();
    connect->SerialPort = port;
    steps.push_back(std::move(connect));
    return steps;
  }

  static void AddLogin(std::vector<std::unique_ptr<TNXCustomMessage>>& steps) {
    // Default options give the name and password that the default-built `panel_` expects, so the
    // two must stay alike.
    const peers::PanelSimOptions panel;
    steps.push_back(std::make_unique<netmsg::TNXPID0000_IdentifyMessage>());
    auto login = std::make_unique<netmsg::TNXPID0001_LoginMessage>();
    login->LoginName = panel.loginName;
    login->Password = panel.password;
    steps.push_back(std::move(login));
  }

  // The simulated panel at the far end of the simulated modem on serial port `port`.
  void PanelBehindModem(int32_t port) {
    // The panel has to listen first: the port it gets is written into the modem's options, and the
    // modem needs it to put a call through to the panel.
    uint16_t panelPort = 0;
    std::string error;
    ASSERT_TRUE(panel_.ListenTcp(&panelPort, "127.0.0.1", &error)) << error;
    peers::DialupModemSimOptions options;
    options.panel_port = panelPort;
    modem_ = std::make_unique<peers::DialupModemSim>(options);
    ASSERT_TRUE(modem_->Open(&error)) << error;
    PointPort(port, modem_->SlavePath());
  }

  void LogIn(SiteUnderTest& s) {
    // Logging in is a handshake with the caller: the identify step is reported,
    // ContinueConnectionLogin gives the go-ahead, and after that the login step is waited for.
    ASSERT_TRUE(WaitStep(owner_, s, sc::kIdentifyDone));
    ASSERT_EQ(manager_->ContinueConnectionLogin(s.site.get()), 0);
    ASSERT_TRUE(WaitStep(owner_, s, sc::kLoginDone));
  }

  peers::PanelSim panel_;
  std::unique_ptr<peers::DialupModemSim> modem_;
};

TEST_F(SiteOverModem, DialsLogsInInDataModeAndHangsUpWithTheEscape) {
  // A failed ASSERT inside the helper leaves just the helper. The wrapper ends the test as well;
  // without it the next line could use a `modem_` that was never made.
  ASSERT_NO_FATAL_FAILURE(PanelBehindModem(45));
  peers::DialupModemSim& modem = *modem_;
  SiteUnderTest s("TWQ1550Panel", 2, 0, "modem");
  ASSERT_EQ(manager_->CreateComLink(s.site.get()), 0);
  auto steps = ModemSteps(45);
  auto dial = std::make_unique<netmsg::TNXChannel_ModemDialMessage>();
  dial->PanelPhoneNumber = "5551234";
  steps.push_back(std::move(dial));
  AddLogin(steps);
  netmsg::TNXMemoryStream sequence = Sequence(std::move(steps));
  ASSERT_EQ(manager_->Connect(s.site.get(), sequence, 1), 0);
  ASSERT_TRUE(WaitStep(owner_, s, sc::kModemDialDone));
  LogIn(s);
  EXPECT_TRUE(modem.DataMode());

  netmsg::TNXBatchMessage batch;
  batch.InMsgList.Add(std::make_unique<netmsg::TNXCancelAllMessage>());
  auto escape = std::make_unique<netmsg::TNXChannel_ModemSetCommandModeMessage>();
  // The modem is in data mode, where an ATH would pass to the panel as data. The escape brings it
  // back to command mode and so has to come before the hang-up.
  escape->ConfigurationString = "+++";
  batch.InMsgList.Add(std::move(escape));
  auto hangup = std::make_unique<netmsg::TNXChannel_ModemHangupMessage>();
  hangup->ConfigurationString = "ATH";
  batch.InMsgList.Add(std::move(hangup));
  batch.InMsgList.Add(std::make_unique<netmsg::TNXChannel_DisconnectMessage>());
  netmsg::TNXMemoryStream stream = StreamOf(batch);
  ASSERT_EQ(manager_->Disconnect(s.site.get(), stream, 2, 0), 0);
  // The disconnect is the batch's last message, so its step is waited for first; the escape and
  // the hang-up must then be done as well.
  ASSERT_TRUE(WaitStep(owner_, s, sc::kChannelDisconnectDone));
  EXPECT_TRUE(WaitStep(owner_, s, sc::kModemCommandModeDone));
  EXPECT_TRUE(WaitStep(owner_, s, sc::kModemHangupDone));
  EXPECT_EQ(modem.Lines(), (std::vector<std::string>{"AT", "ATDT5551234", "+++", "ATH"}));
  EXPECT_FALSE(modem.InCall());
}

TEST_F(SiteOverModem, WaitingForACallRingsAndConnectsOnceAnswered) {
  ASSERT_NO_FATAL_FAILURE(PanelBehindModem(46));
  peers::DialupModemSim& modem = *modem_;
  SiteUnderTest s("TWQ1550Panel", 2, 0, "called");
  ASSERT_EQ(manager_->CreateComLink(s.site.get()), 0);
  auto steps = ModemSteps(46);
  auto wait = std::make_unique<netmsg::TNXChannel_ModemWaitForCallMessage>();
  wait->RetryTimeout = 600000;
  steps.push_back(std::move(wait));
  auto answer = std::make_unique<netmsg::TNXChannel_ModemDialMessage>();
  // A text that is already an AT command goes out unchanged: the modem's list shows ATA, with no
  // ATDT in front.
  answer->PanelPhoneNumber = "ATA";
  steps.push_back(std::move(answer));
  AddLogin(steps);
  netmsg::TNXMemoryStream sequence = Sequence(std::move(steps), 4097);
  ASSERT_EQ(manager_->Connect(s.site.get(), sequence, 1), 0);
  ASSERT_TRUE(WaitStep(owner_, s, sc::kModemConnectDone));
  // Ringing starts after the modem has had its AT, which shows that the port is open and the link
  // is talking to it.
  ASSERT_TRUE(modem.WaitForLine("AT", 1, kWait));

  // The line rings as a real one does, again and again: a ring that comes before the link has
  // begun to wait for the call only announces itself.
  const auto answered = [&](const platform::ThreadMessage& m) {
    return m.message == em::kLinkStep && m.wParam == s.Id() && m.lParam == sc::kModemWaitForCallDone;
  };
  bool rang = false;
  // Up to 30 rings with 5 seconds after each, so about two and a half minutes at most for the
  // answer. Each ring must at least be reported, whether or not it ends the wait.
  for (int ring = 0; ring < 30 && !rang; ++ring) {
    modem.Ring();
    ASSERT_TRUE(WaitStep(owner_, s, sc::kModemRing));
    rang = owner_.WaitWindowWithin(answered, std::chrono::seconds(5));
  }
  ASSERT_TRUE(rang);
  LogIn(s);
  // However many rings it took, the call is answered with a single ATA.
  EXPECT_EQ(modem.Lines(), (std::vector<std::string>{"AT", "ATA"}));

  // The panel's line dropping ends the call and the connection.
  modem.DropCarrier();
  EXPECT_TRUE(WaitStep(owner_, s, sc::kConnectionLost));
}

TEST_F(SiteOverModem, ADnsConnectionTakesItsAddressFromTheLocatingService) {
  peers::PanelSim panel;
  uint16_t panelPort = 0;
  std::string error;
  ASSERT_TRUE(panel.ListenTcp(&panelPort, "127.0.0.1", &error)) << error;
  peers::LocatingServiceSim service;
  ASSERT_TRUE(service.Start(&error)) << error;
  service.AddSite("SITE-9", "127.0.0.1", panelPort);
  ASSERT_EQ(hn_set_locating_service(service.Address().c_str()), HN_OK);
  // Also set for the whole library, but not undone by TearDown; the test takes it back in its last
  // line.
  ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK);

  SiteUnderTest s("TWQ1550Panel", 2, 0, "located");
  ASSERT_EQ(manager_->CreateComLink(s.site.get()), 0);
  std::vector<std::unique_ptr<TNXCustomMessage>> steps = peers::TcpLoginSteps(1);
  auto query = std::make_unique<netmsg::TNXQueryDNSMessage>();
  query->Task = 0;
  query->SiteID = "SITE-9";
  // Before the socket connect, whose address (port 1 here) the answer replaces.
  steps.insert(steps.begin() + 2, std::move(query));
  netmsg::TNXMemoryStream sequence = Sequence(std::move(steps));
  ASSERT_EQ(manager_->Connect(s.site.get(), sequence, 1), 0);
  ASSERT_TRUE(WaitStep(owner_, s, sc::kDNSDone));
  ASSERT_TRUE(WaitStep(owner_, s, sc::kSocketDone));
  LogIn(s);
  EXPECT_EQ(service.Lines(), (std::vector<std::string>{"QUERY SITE-9"}));
  hn_set_bind_address(nullptr);
}

}  // namespace comm::own_network_test
