// The network library's panel link met through the program's bridge (THNPCOM) and an owner
// thread, against the simulated panel over TCP (both ways), UDP and a pseudo-terminal:
// connection with and without the IP module, identification and login, batches with their
// progress, silence and retries, cancelling, the far end closing, and who may connect.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "halvion_network/hn_manager.h"
#include "netmsg/bridge/hnp_api_connector.h"
#include "netmsg/channel_messages.h"
#include "netmsg/debug_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/service_messages.h"
#include "platform/testing/owner_thread.h"
#include "platform/thread_messages.h"
#include "tools/peers/panel_sim.h"

namespace panel_link_test {

using namespace netmsg;
using Bytes = std::vector<uint8_t>;
using OwnerThread = platform::test_support::OwnerThread;
using peers::PanelReply;
using peers::PanelSim;
using peers::PanelSimOptions;
using std::chrono::milliseconds;

constexpr auto kLong = std::chrono::seconds(60);  // a guard against a hang only
// The top bit is set in these codes, so the casts make them negative, and a check such as
// `c.result < 0` sorts them with the failures.
constexpr int32_t kInvalidSession = static_cast<int32_t>(0x82000101);
constexpr int32_t kInvalidPassword = static_cast<int32_t>(0x82000104);
constexpr int32_t kDeviceLocked = static_cast<int32_t>(0x82000106);
// Connect maps this number to the simulated panel's pseudo-terminal and opens it by the same
// number; PanelLink's TearDown takes the mapping away again.
constexpr int kSerialPort = 23;

// A manager driven as a site's link drives one: through THNPCOM, its notifications on an
// owner thread.
class Link {
 public:
  // Manager_Create needs the owner thread's id, so owner_ has to be a member constructed before
  // this body runs. The call leaves the manager's id in id_, which later calls and notification
  // checks use.
  Link() : com_(GetHNPCOM()) {
    EXPECT_NE(com_, nullptr);
    EXPECT_EQ(com_->Manager_Create(owner_.id(), id_), HN_OK);
  }
  // Members are destroyed after this body, so the owner thread still exists while the manager is
  // being deleted.
  ~Link() { com_->Manager_Delete(id_); }

  uint32_t id() const { return id_; }
  OwnerThread& owner() { return owner_; }

  // Serialises the message and hands it to the manager without waiting for the outcome. The
  // caller's object is not updated; keep its MsgNumber to collect the result with Answer.
  int32_t Push(TNXCustomMessage& message) {
    TNXMemoryStream stream;
    EXPECT_EQ(MessageToStream(&message, &stream), 0);
    return com_->Manager_Push(id_, &stream);
  }

  // Pushes the message and waits for the completion that carries its number. The result is a new
  // object, so tests read ResultCode from the return value and compare it with the request they
  // still hold.
  template <typename T>
  std::unique_ptr<T> Call(T& message) {
    EXPECT_EQ(Push(message), HN_OK) << message.ClassName();
    return Answer<T>(message.MsgNumber);
  }

  // Collects a completed message by number. The wait also looks at notifications already received,
  // so answers can be fetched late and in any order. Returns null if no completion is seen or if
  // the message is of another class.
  template <typename T>
  std::unique_ptr<T> Answer(uint32_t number) {
    if (!Wait(WM_HN_MANAGER_MSG_COMPLETED, number)) return nullptr;
    TNXMemoryStream stream;
    EXPECT_EQ(com_->Manager_Pop(static_cast<int32_t>(id_), static_cast<int32_t>(number), &stream), HN_OK);
    return As<T>(Read(stream));
  }

  // The next unsolicited message, taken as the link takes it.
  template <typename T>
  std::unique_ptr<T> NextArrival() {
    // The search starts at arrivals_ rather than at the beginning, so arrivals come out one by one
    // in the order they were posted.
    const long at = owner_.WaitForMatch(arrivals_, [&](const platform::ThreadMessage& m) {
      return m.message == WM_HN_MANAGER_EVENT && m.wParam == id_;
    });
    // Nothing matched. arrivals_ stays where it was, so a later call looks through the same
    // stretch again.
    if (at < 0) return nullptr;
    // Steps past the match: one found at index 4 leaves arrivals_ at 5, so the same notification
    // is not taken twice.
    arrivals_ = static_cast<size_t>(at) + 1;
    // The notification brings a number and not the message itself; Manager_Event exchanges that
    // number for the message.
    const auto number = static_cast<int32_t>(owner_.Received()[static_cast<size_t>(at)].lParam);
    TNXMemoryStream stream;
    EXPECT_EQ(com_->Manager_Event(static_cast<int32_t>(id_), number, &stream), HN_OK);
    return As<T>(Read(stream));
  }

  // Waits for a notification with that lParam.
  bool Wait(uint32_t message, intptr_t lParam) {
    // Searches from index 0, so a notification that came before this call counts as well. It does
    // not move arrivals_.
    return owner_.WaitForMatch(0, [&](const platform::ThreadMessage& m) {
             return m.message == message && m.wParam == id_ && m.lParam == lParam;
           }) >= 0;
  }
  // Counts what has been received up to now and does not wait. Call it after waiting for something
  // that is posted later than the notifications being counted, or the number may be too low.
  size_t Count(uint32_t message, intptr_t lParam) {
    size_t n = 0;
    for (const auto& m : owner_.Received()) n += m.message == message && m.wParam == id_ && m.lParam == lParam;
    return n;
  }

 private:
  // The class of the message is known only once the stream has been read, so the result is held by
  // its base class and As checks the type.
  static std::unique_ptr<TNXCustomMessage> Read(TNXMemoryStream& stream) {
    std::unique_ptr<TNXCustomMessage> message;
    EXPECT_EQ(StreamToMessage(message, &stream), 0);
    return message;
  }
  template <typename T>
  static std::unique_ptr<T> As(std::unique_ptr<TNXCustomMessage> message) {
    // A null message gives a null cast too, so a failed read and a wrong class share one path; the
    // failure text tells them apart.
    auto* typed = dynamic_cast<T*>(message.get());
    EXPECT_NE(typed, nullptr) << "a message of class " << (message ? message->ClassName() : "none");
    if (typed == nullptr) return nullptr;
    // Ownership is given up only after the cast has succeeded. On the early return above, the
    // parameter still owns the message and frees it.
    message.release();
    return std::unique_ptr<T>(typed);
  }

  // Declared first so that it is constructed before the manager that posts to it and destroyed
  // after that manager is gone.
  OwnerThread owner_;
  THNPCOM* com_;
  uint32_t id_ = 0;
  // Index into owner_.Received() of the first notification NextArrival has not yet looked at.
  size_t arrivals_ = 0;
};

// Out and In are seen from the program: with kTcpOut it connects to the panel, with kTcpIn it
// listens and the panel connects to it.
enum class Way { kTcpOut, kTcpIn, kUdp, kPty };

// GoogleTest appends this to the test's name, so the names must be unique and made of letters,
// digits or underscores. The "?" after the switch is reached only by a value outside the enum.
std::string WayName(const ::testing::TestParamInfo<Way>& info) {
  switch (info.param) {
    case Way::kTcpOut: return "TcpOut";
    case Way::kTcpIn: return "TcpIn";
    case Way::kUdp: return "Udp";
    case Way::kPty: return "Pty";
  }
  return "?";
}

// The configuration, stack and channel steps of a connection; then the IP module's connect.
void Connect(Link& link, PanelSim& sim, Way way, bool ipModule) {
  TNXConfigPanelMessage panel;
  panel.HeartBeatTimeout = 0;
  ASSERT_EQ(link.Call(panel)->ResultCode, 0);
  TNXConfigSelectStackMessage stack;
  stack.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetwork;
  // The same flag decides the result expected from the module's connect at the end, so it has to
  // agree with the ipModule option of the simulated panel.
  stack.StackOverQP903 = ipModule;
  ASSERT_EQ(link.Call(stack)->ResultCode, 0);
  std::string error;
  switch (way) {
    case Way::kTcpOut:
    case Way::kUdp: {
      uint16_t port = 0;
      // The simulated panel opens first and reports its port, because the connect message needs a
      // port where something already answers.
      ASSERT_TRUE(way == Way::kUdp ? sim.OpenUdp(&port, &error) : sim.ListenTcp(&port, "127.0.0.1", &error)) << error;
      TNXChannel_ConnectSocketMessage connect;
      connect.Address = "127.0.0.1";
      connect.Port = port;
      connect.UDP = way == Way::kUdp;
      connect.UseKeepAlive = true;
      ASSERT_EQ(link.Call(connect)->ResultCode, 0);
      break;
    }
    case Way::kTcpIn: {
      TNXChannel_ListenSocketMessage listen;
      // Port 0 lets the system pick a free port. The answer's Port tells which one it was, and the
      // panel connects to that.
      listen.Port = 0;
      auto listening = link.Call(listen);
      ASSERT_EQ(listening->ResultCode, 0);
      ASSERT_TRUE(sim.ConnectTcp("127.0.0.1", static_cast<uint16_t>(listening->Port), &error)) << error;
      // The accepted connection is not the answer to the listen request but comes as an arrival.
      // Taking it here also moves Link past it, so a test's next NextArrival starts with what
      // follows the connection.
      auto accepted = link.NextArrival<TNXChannel_AcceptIncomingSocketConnectionMessage>();
      ASSERT_NE(accepted, nullptr);
      EXPECT_EQ(accepted->ResultCode, 0);
      EXPECT_EQ(accepted->Address, "127.0.0.1");
      EXPECT_EQ(accepted->Port, listening->Port);
      break;
    }
    case Way::kPty: {
      ASSERT_TRUE(sim.OpenPty(&error)) << error;
      // The mapping has to be in place before the connect message below, which names the port by
      // number only.
      ASSERT_EQ(hn_set_serial_port_path(kSerialPort, sim.SlavePath().c_str()), HN_OK);
      TNXChannel_ConnectSerialMessage serial;
      serial.SerialPort = kSerialPort;
      serial.BaudRate = 115200;
      ASSERT_EQ(link.Call(serial)->ResultCode, 0);
      // Changes the rate of a line that is already open. A pseudo-terminal carries bytes whatever
      // rate is set, so this checks that the request is accepted, not the speed.
      TNXChannel_SerialBaudrateSelectMessage rate;
      rate.BaudRate = 57600;
      ASSERT_EQ(link.Call(rate)->ResultCode, 0);
      break;
    }
  }
  // State 0 follows the opening of the channel; ReportsTheFarEndClosing waits for state 1 after
  // the channel has gone.
  EXPECT_TRUE(link.Wait(WM_HN_MANAGER_STATE, 0));
  TNXQP903_ConnectMessage module;
  module.UserName = "admin";
  module.Password = "module-secret";
  // Without the module the request is still answered, with the unsupported result, and the
  // connection stays usable for the requests that follow.
  EXPECT_EQ(link.Call(module)->ResultCode, ipModule ? 0 : E_HN_QP903_UNSUPPORTED_REQUEST);
}

// The default options match a PanelSim built without any. A test that gives its simulator other
// credentials must pass the same options here.
void Login(Link& link, const PanelSimOptions& options = {}) {
  TNXPID0001_LoginMessage login;
  login.LoginName = options.loginName;
  login.Password = options.password;
  auto answer = link.Call(login);
  ASSERT_NE(answer, nullptr);
  ASSERT_EQ(answer->ResultCode, 0);
  EXPECT_EQ(answer->SessionID, options.sessionId);
}

void ConnectAndLogin(Link& link, PanelSim& sim, Way way) {
  ASSERT_NO_FATAL_FAILURE(Connect(link, sim, way, true));
  ASSERT_NO_FATAL_FAILURE(Login(link));
}

// A request that a logged-in panel grants.
std::unique_ptr<TNXCustomMessage> Request(int i) {
  // An even number gives an acquire whose time-out depends on it, an odd one a release: Request(0)
  // has TimeOut 60, Request(4) has 64. The acquires of one batch therefore differ in content as
  // well as in number.
  if (i % 2 == 0) {
    auto acquire = std::make_unique<TNXPID000A_AcquireMessage>();
    acquire->TimeOut = static_cast<uint16_t>(60 + i);
    return acquire;
  }
  return std::make_unique<TNXPID000A_ReleaseMessage>();
}

class PanelLink : public ::testing::TestWithParam<Way> {
 protected:
  // These settings belong to the library and not to one manager, so they outlive the Link of a
  // test. TearDown undoes them even when a test stops at a fatal assertion.
  void SetUp() override { ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK); }
  void TearDown() override {
    hn_set_bind_address(nullptr);
    hn_set_serial_port_path(kSerialPort, nullptr);
  }
};

INSTANTIATE_TEST_SUITE_P(Transports, PanelLink,
                         ::testing::Values(Way::kTcpOut, Way::kTcpIn, Way::kUdp, Way::kPty), WayName);

TEST_P(PanelLink, ConnectsWithAndWithoutTheIpModuleIdentifiesAndLogsIn) {
  for (bool ipModule : {true, false}) {
    SCOPED_TRACE(ipModule ? "with the IP module" : "without the IP module");
    PanelSimOptions options;
    options.ipModule = ipModule;
    // The panel is declared before the link, so the link and its manager go first at the end of
    // the pass, while the panel still exists. Each pass starts with a new pair.
    PanelSim sim(options);
    Link link;
    ASSERT_NO_FATAL_FAILURE(Connect(link, sim, GetParam(), ipModule));

    TNXPID0000_IdentifyMessage identify;
    identify.Tag = 77;
    identify.RetryCountMax = 5;
    auto identified = link.Call(identify);
    ASSERT_NE(identified, nullptr);
    EXPECT_EQ(identified->ResultCode, 0);
    EXPECT_EQ(identified->Descriptor.FamilyID, options.familyId);
    EXPECT_EQ(identified->Descriptor.ProductID, options.productId);
    EXPECT_EQ(identified->Descriptor.SerialNo, options.serialNo);
    // The request's own base fields stay.
    EXPECT_EQ(identified->Tag, 77);
    EXPECT_EQ(identified->GUID(), identify.GUID());
    EXPECT_EQ(identified->RetryCountMax, 5u);

    TNXPID0000_PIDListMessage pids;
    EXPECT_EQ(link.Call(pids)->PIDList.Bytes(), (Bytes{0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x07, 0x00, 0x0D, 0x00}));

    // Outside a session the panel refuses; a wrong password is refused too.
    auto early = Request(0);
    // The request is held by its base class, so Call returns the base class too and accepts an
    // answer of whatever class comes back; here just the result matters.
    EXPECT_EQ(link.Call(*early)->ResultCode, kInvalidSession);
    TNXPID0001_LoginMessage wrong;
    wrong.LoginName = options.loginName;
    wrong.Password = "0000";
    EXPECT_EQ(link.Call(wrong)->ResultCode, kInvalidPassword);
    ASSERT_NO_FATAL_FAILURE(Login(link, options));
    EXPECT_TRUE(sim.LoggedIn());
    // The same kind of request that was refused before the login now passes, so the refusal was
    // about the session and not about the request.
    auto granted = Request(0);
    EXPECT_EQ(link.Call(*granted)->ResultCode, 0);

    TNXPID0001_LogoutMessage logout;
    EXPECT_EQ(link.Call(logout)->ResultCode, 0);
    EXPECT_FALSE(sim.LoggedIn());
  }
}

TEST_P(PanelLink, RunsAFiveMessageBatchWithProgress) {
  PanelSim sim;
  Link link;
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogin(link, sim, GetParam()));
  // The fourth message fails at the panel: the batch goes on and reports it.
  PanelReply locked;
  locked.result = kDeviceLocked;
  // Replies are scripted by class name. The batch below holds one message of this class, at index
  // 3, so the scripted failure meets that item alone.
  sim.Script("TNXPID0000_PIDListMessage", locked);

  TNXBatchMessage batch;
  batch.Tag = 23;
  batch.FlowOptions.Include(TNXMessageFlowOption::moPostWMProgress);
  std::vector<uint32_t> numbers;
  std::vector<std::string> classes;
  for (int i = 0; i < 5; ++i) {
    std::unique_ptr<TNXCustomMessage> item = i == 3 ? std::make_unique<TNXPID0000_PIDListMessage>() : Request(i);
    // Number and class are noted before the move, since item is null once the batch owns the
    // message.
    numbers.push_back(item->MsgNumber);
    classes.push_back(item->ClassName());
    batch.InMsgList.Add(std::move(item));
  }
  auto done = link.Call(batch);
  ASSERT_NE(done, nullptr);
  // The batch takes on the failed item's result even though the fifth message succeeds after it.
  EXPECT_EQ(done->ResultCode, kDeviceLocked);
  ASSERT_EQ(done->OutMsgList.Count(), 5);
  // Finished items move from InMsgList to OutMsgList, so a batch that ran to its end leaves the
  // first list empty.
  EXPECT_EQ(done->InMsgList.Count(), 0);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    TNXCustomMessage* answer = done->OutMsgList.GetItems(i);
    EXPECT_EQ(answer->MsgNumber, numbers[static_cast<size_t>(i)]);
    EXPECT_EQ(answer->ResultCode, i == 3 ? kDeviceLocked : 0);
    // The batch's own completion has already been waited for, so the notifications of its items
    // are in and can be counted without another wait.
    EXPECT_EQ(link.Count(WM_HN_MANAGER_MSG_STARTED, numbers[static_cast<size_t>(i)]), 1u);
    EXPECT_EQ(link.Count(WM_HN_MANAGER_MSG_PROGRESS, numbers[static_cast<size_t>(i)]), 1u);
    EXPECT_EQ(link.Count(WM_HN_MANAGER_MSG_FAILED, numbers[static_cast<size_t>(i)]), i == 3 ? 1u : 0u);
    // Each answer is followed by the batch's progress holding it.
    auto progress = link.NextArrival<TNXBatchProcessProgress>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->Tag, 23);
    EXPECT_EQ(progress->ItemMsgNumber, batch.MsgNumber);
    // A progress message holds the one item just finished, not all those finished so far, so five
    // items give five arrivals in batch order.
    ASSERT_EQ(progress->Items.Count(), 1);
    EXPECT_EQ(progress->Items.First()->ClassName(), classes[static_cast<size_t>(i)]);
    EXPECT_EQ(progress->Items.First()->MsgNumber, numbers[static_cast<size_t>(i)]);
  }
  // The failure is notified twice under different numbers: once for the item, checked above, and
  // once for the batch.
  EXPECT_EQ(link.Count(WM_HN_MANAGER_MSG_FAILED, batch.MsgNumber), 1u);
}

TEST_P(PanelLink, ResendsToASilentPanelUntilItsRetriesAreUsed) {
  PanelSim sim;
  Link link;
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogin(link, sim, GetParam()));
  // A panel that stays silent is tried exactly as often whatever the time-out; those that
  // answer get time enough to do so before the next try.
  struct Case {
    int silences;
    uint32_t retryTimeout;
    HRESULT result;
    // In the first row a send and two retries all meet silence, since 3 is less than 100. In the
    // second row the first try is lost and the retry is answered. In the third row the first try
    // is answered.
    uint32_t retries;
  } const cases[] = {{100, 20, E_HN_MSG_TOO_MANY_RETRIES, 2}, {1, 500, 0, 1}, {0, 10000, 0, 0}};
  // The simulator counts frames over the whole test, so this total runs across the cases: 3 after
  // the first, 5 after the second and 6 after the third.
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.silences);
    PanelReply silent;
    silent.silences = c.silences;
    // The first case uses 3 of its 100 silences. The second expects an answer at its second try,
    // so a new script has to displace what is left of the old one.
    sim.Script("TNXPID000A_AcquireMessage", silent);
    TNXPID000A_AcquireMessage acquire;
    acquire.RetryTimeout = c.retryTimeout;
    acquire.RetryIncremental = false;
    acquire.RetryCountMax = 2;
    auto answer = link.Call(acquire);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->ResultCode, c.result);
    EXPECT_EQ(answer->RetryCount, c.retries);
    EXPECT_EQ(link.Count(WM_HN_MANAGER_MSG_RETRIED, acquire.MsgNumber), c.retries);
    EXPECT_EQ(link.Count(WM_HN_MANAGER_MSG_FAILED, acquire.MsgNumber), c.result < 0 ? 1u : 0u);
    sent += 1 + c.retries;
    EXPECT_EQ(sim.Count("TNXPID000A_AcquireMessage"), sent);
  }
}

TEST_P(PanelLink, CancelAllEndsABatchMidway) {
  PanelSim sim;
  Link link;
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogin(link, sim, GetParam()));
  // The third message gets no answer while the test cancels.
  PanelReply silent;
  silent.silences = 100;
  sim.Script("TNXPID0000_PIDListMessage", silent);
  TNXBatchMessage batch;
  for (int i = 0; i < 5; ++i) {
    std::unique_ptr<TNXCustomMessage> item = i == 2 ? std::make_unique<TNXPID0000_PIDListMessage>() : Request(i);
    // Long enough that the unanswered item is still waiting for its first answer when the cancel
    // arrives, and no retry adds a second frame.
    item->RetryTimeout = 60000;
    batch.InMsgList.Add(std::move(item));
  }
  ASSERT_EQ(link.Push(batch), HN_OK);
  TNXPID000A_ReleaseMessage behind;  // waits behind the batch
  ASSERT_EQ(link.Push(behind), HN_OK);
  // Cancel only once the third item is known to have reached the panel. An earlier cancel could
  // catch the batch at another item, and the counts of 3 and 2 below would not hold.
  ASSERT_TRUE(sim.WaitForFrames("TNXPID0000_PIDListMessage", 1, kLong));

  TNXCancelAllMessage cancel;
  // The cancel is answered although the batch occupies the link and another message waits, so it
  // does not queue behind them.
  EXPECT_EQ(link.Call(cancel)->ResultCode, 0);
  auto cancelled = link.Answer<TNXBatchMessage>(batch.MsgNumber);
  ASSERT_NE(cancelled, nullptr);
  EXPECT_EQ(cancelled->ResultCode, E_HN_MSG_CANCELLED);
  // Two items were answered and the third was cancelled in flight, so all three count as
  // processed. The fourth and fifth were not started and stay in InMsgList.
  ASSERT_EQ(cancelled->OutMsgList.Count(), 3);
  EXPECT_EQ(cancelled->OutMsgList.GetItems(0)->ResultCode, 0);
  EXPECT_EQ(cancelled->OutMsgList.GetItems(2)->ResultCode, E_HN_MSG_CANCELLED);
  EXPECT_EQ(cancelled->InMsgList.Count(), 2);
  EXPECT_EQ(link.Answer<TNXPID000A_ReleaseMessage>(behind.MsgNumber)->ResultCode, E_HN_MSG_CANCELLED);
  // The link goes on.
  auto after = Request(0);
  // No new connection or login is made before this request, so its success shows that cancelling
  // left both the channel and the session in place.
  EXPECT_EQ(link.Call(*after)->ResultCode, 0);
}

TEST_P(PanelLink, ReportsTheFarEndClosing) {
  PanelSim sim;
  Link link;
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogin(link, sim, GetParam()));
  PanelReply close;
  close.close = true;
  sim.Script("TNXPID000A_AcquireMessage", close);
  TNXPID000A_AcquireMessage acquire;
  acquire.RetryTimeout = 50;  // over UDP the refusal comes back to the next try
  acquire.RetryIncremental = false;
  // Fifty tries of 50 ms leave roughly two and a half seconds for the closing to show itself
  // before the request would give up for another reason.
  acquire.RetryCountMax = 50;
  ASSERT_EQ(link.Push(acquire), HN_OK);
  // A socket closed by its peer says so with a result the link acts on; a serial line that
  // fails is a lost connection.
  const bool serial = GetParam() == Way::kPty;
  auto closed = link.NextArrival<TNXChannel_SocketClosedMessage>();
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(closed->ResultCode, serial ? E_HN_CHNL_READ_FAILED : 0);
  EXPECT_EQ(closed->Reason, serial ? 1 : 0);
  // The request in flight ends with the channel's failure and does not go on through its remaining
  // retries.
  EXPECT_EQ(link.Answer<TNXPID000A_AcquireMessage>(acquire.MsgNumber)->ResultCode,
            serial ? E_HN_CHNL_READ_FAILED : E_HN_CHNL_NOT_CONNECTED);
  EXPECT_TRUE(link.Wait(WM_HN_MANAGER_STATE, 1));
  // Count does not wait, so this relies on the lost connection having been posted by the time
  // state 1 is seen.
  EXPECT_EQ(link.Count(WM_HN_MANAGER_CONNECTION_LOST, 0), serial ? 1u : 0u);
}

// ---- one transport ----

class PanelLinkTcp : public ::testing::Test {
 protected:
  // Unlike PanelLink, the tests of this fixture choose their transport themselves. Some also
  // change who may connect or where the debug log goes, so TearDown resets those library settings
  // too.
  void SetUp() override { ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK); }
  void TearDown() override {
    hn_set_bind_address(nullptr);
    hn_set_panel_remote_allowed(0);
    hn_test_set_debug_log(nullptr);
  }
};

TEST_F(PanelLinkTcp, TicksAtTheConfiguredPeriod) {
  Link link;
  TNXConfigPanelMessage panel;
  panel.HeartBeatTimeout = 25;
  // The clock is read before the period is configured, so the first period is measured in full and
  // four of 25 ms cannot come out below 100 ms.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(link.Call(panel)->ResultCode, 0);
  TNXConfigSelectStackMessage stack;
  ASSERT_EQ(link.Call(stack)->ResultCode, 0);
  size_t from = 0;
  for (int tick = 0; tick < 4; ++tick) {
    const long at = link.owner().WaitForMatch(from, [&](const platform::ThreadMessage& m) {
      return m.message == WM_HN_MANAGER_TICK && m.wParam == link.id();
    });
    ASSERT_GE(at, 0);
    // Moves past the tick just found; otherwise one notification would be counted four times.
    from = static_cast<size_t>(at) + 1;
  }
  // Four ticks take at least four periods.
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100));
}

// This host's first IPv4 address that is not a loopback address; none on a host without one.
std::optional<std::string> OutsideAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::optional<std::string> found;
  for (ifaddrs* a = list; a != nullptr && !found; a = a->ifa_next) {
    // An interface can have no address at all, so the pointer is tested before the family is read
    // through it.
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_UP) == 0 ||
        (a->ifa_flags & IFF_LOOPBACK) != 0)
      continue;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
    // Copied into a string, so the result outlives both this buffer and the interface list, which
    // is freed before the return.
    found = text;
  }
  ::freeifaddrs(list);
  return found;
}

TEST_F(PanelLinkTcp, ARemotePeerIsRefusedUnlessAllowed) {
  const std::optional<std::string> outside = OutsideAddress();
  if (!outside) GTEST_SKIP() << "this host has no address but loopback";
  ASSERT_EQ(hn_set_bind_address(nullptr), HN_OK);  // listen on every address
  for (bool allowed : {false, true}) {
    for (bool incoming : {false, true}) {
      SCOPED_TRACE(std::string(allowed ? "allowed " : "by default ") + (incoming ? "incoming" : "outgoing"));
      // Set anew in each of the four combinations and before the connection is tried, so no pass
      // depends on what the one before it left.
      ASSERT_EQ(hn_set_panel_remote_allowed(allowed ? 1 : 0), HN_OK);
      PanelSim sim;
      Link link;
      TNXConfigSelectStackMessage stack;
      ASSERT_EQ(link.Call(stack)->ResultCode, 0);
      std::string error;
      if (incoming) {
        TNXChannel_ListenSocketMessage listen;
        listen.Port = 0;
        auto listening = link.Call(listen);
        ASSERT_EQ(listening->ResultCode, 0);
        // The panel's connect succeeds even when the peer will be refused, because the system
        // completes the TCP handshake before the program looks at who called. The refusal shows as
        // the connection closing.
        ASSERT_TRUE(sim.ConnectTcp(*outside, static_cast<uint16_t>(listening->Port), &error)) << error;
        if (allowed) {
          EXPECT_NE(link.NextArrival<TNXChannel_AcceptIncomingSocketConnectionMessage>(), nullptr);
        } else {
          EXPECT_TRUE(sim.WaitForPeerGone(kLong));  // refused: closed at once
        }
      } else {
        uint16_t port = 0;
        // The panel listens on all its addresses, so it can be reached at the outside one. A
        // failed connect is then the library's refusal and not an absent listener.
        ASSERT_TRUE(sim.ListenTcp(&port, "0.0.0.0", &error)) << error;
        TNXChannel_ConnectSocketMessage connect;
        connect.Address = *outside;
        connect.Port = port;
        connect.RetryCountMax = 0;
        EXPECT_EQ(link.Call(connect)->ResultCode, allowed ? 0 : E_HN_CHNL_CONNECT_FAILED);
      }
      if (allowed) {
        // An answered request shows that the permitted connection really carries frames, not just
        // that it was opened.
        TNXPID0000_IdentifyMessage identify;
        EXPECT_EQ(link.Call(identify)->ResultCode, 0);
      }
    }
  }
  EXPECT_EQ(hn_set_panel_remote_allowed(2), E_HN_INVALIDARG);
}

TEST_F(PanelLinkTcp, ARefusedConnectionFailsOnceItsRetriesAreUsed) {
  uint16_t closedPort = 0;
  {
    // Listening yields a port number that is free on this host, and leaving the block closes it
    // again. A connection to that port is then refused by the system.
    PanelSim gone;
    ASSERT_TRUE(gone.ListenTcp(&closedPort));
  }  // nothing listens there any more
  Link link;
  TNXConfigSelectStackMessage stack;
  ASSERT_EQ(link.Call(stack)->ResultCode, 0);
  TNXChannel_ConnectSocketMessage connect;
  connect.Address = "127.0.0.1";
  connect.Port = closedPort;
  connect.RetryTimeout = 20;
  connect.RetryCountMax = 2;
  auto failed = link.Call(connect);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->ResultCode, E_HN_CHNL_CONNECT_FAILED);
  // The first try is not a retry: with RetryCountMax 2 there are three tries and two of these
  // notifications.
  EXPECT_EQ(link.Count(WM_HN_MANAGER_MSG_RETRIED, connect.MsgNumber), 2u);
  // Nothing to carry a request now.
  TNXPID0000_IdentifyMessage identify;
  EXPECT_EQ(link.Call(identify)->ResultCode, E_HN_CHNL_NOT_CONNECTED);
  TNXChannel_ConnectSocketMessage named;
  named.Address = "localhost";
  named.Port = closedPort;
  EXPECT_EQ(link.Call(named)->ResultCode, E_HN_CHNL_CONNECT_FAILED);  // numeric addresses only
}

TEST_F(PanelLinkTcp, ASecondIncomingPeerIsRefused) {
  Link link;
  TNXConfigSelectStackMessage stack;
  ASSERT_EQ(link.Call(stack)->ResultCode, 0);
  TNXChannel_ListenSocketMessage listen;
  listen.Port = 0;
  auto listening = link.Call(listen);
  ASSERT_EQ(listening->ResultCode, 0);
  const auto port = static_cast<uint16_t>(listening->Port);
  PanelSim first;
  PanelSim second;
  ASSERT_TRUE(first.ConnectTcp("127.0.0.1", port));
  // Waiting for the first accept settles which peer holds the link before the second one calls.
  ASSERT_NE(link.NextArrival<TNXChannel_AcceptIncomingSocketConnectionMessage>(), nullptr);
  ASSERT_TRUE(second.ConnectTcp("127.0.0.1", port));
  EXPECT_TRUE(second.WaitForPeerGone(kLong));
  // The first panel still answers, and only it.
  TNXPID0000_IdentifyMessage identify;
  EXPECT_EQ(link.Call(identify)->ResultCode, 0);
  EXPECT_EQ(first.Count("TNXPID0000_IdentifyMessage"), 1u);
  EXPECT_EQ(second.Count("TNXPID0000_IdentifyMessage"), 0u);
  // Once the first leaves, the next one is taken.
  first.Close();
  // The third peer may call only after the closing has been noticed; before that it could be
  // refused like the second.
  ASSERT_NE(link.NextArrival<TNXChannel_SocketClosedMessage>(), nullptr);
  PanelSim third;
  ASSERT_TRUE(third.ConnectTcp("127.0.0.1", port));
  ASSERT_NE(link.NextArrival<TNXChannel_AcceptIncomingSocketConnectionMessage>(), nullptr);
  TNXPID0000_IdentifyMessage again;
  EXPECT_EQ(link.Call(again)->ResultCode, 0);
  EXPECT_EQ(third.Count("TNXPID0000_IdentifyMessage"), 1u);
}

TEST_F(PanelLinkTcp, OnlyTheFrameOfTheSameClassAndNumberAnswers) {
  PanelSim sim;
  Link link;
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogin(link, sim, Way::kTcpOut));
  auto event = std::make_shared<TNXPID0000_ErrorMessage>();
  event->ErrorCode = 9;
  struct Case {
    const char* name;
    PanelReply reply;
    HRESULT result;             // of the request
    const char* arrivalClass;   // what arrives on its own, if anything
  };
  PanelReply garbage, oversized, wrongNumber, wrongClass, twice, unsolicited, delayed;
  garbage.garbage = true;
  oversized.oversized = true;
  wrongNumber.wrongNumber = true;
  wrongClass.wrongClass = true;
  twice.twice = true;
  unsolicited.unsolicited = {event};
  delayed.delay = milliseconds(30);
  // A frame with the wrong number or class leaves the request unanswered and is delivered as an
  // arrival. Of two equal answers the first completes the request, and the second, with nothing
  // left waiting for it, arrives on its own. Garbage and an oversized length are skipped, so the
  // real answer behind them still counts.
  const Case cases[] = {
      {"garbage first", garbage, 0, nullptr},
      {"an oversized length first", oversized, 0, nullptr},
      {"a wrong number", wrongNumber, E_HN_MSG_TOO_MANY_RETRIES, "TNXPID000A_AcquireMessage"},
      {"a wrong class", wrongClass, E_HN_MSG_TOO_MANY_RETRIES, "TNXPID0000_ErrorMessage"},
      {"twice", twice, 0, "TNXPID000A_AcquireMessage"},
      {"an unsolicited frame first", unsolicited, 0, "TNXPID0000_ErrorMessage"},
      {"late", delayed, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim.Script("TNXPID000A_AcquireMessage", c.reply);
    TNXPID000A_AcquireMessage acquire;
    // Requests meant to fail wait just 30 ms, while the others get ten seconds, far above the
    // scripted delay of 30 ms. With no retries allowed, one unanswered try is enough to fail.
    acquire.RetryTimeout = c.result < 0 ? 30 : 10000;
    acquire.RetryCountMax = 0;
    auto answer = link.Call(acquire);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->ResultCode, c.result);
    if (c.arrivalClass != nullptr) {
      // Asked for by the base class because the expected class differs from row to row; the name
      // is compared instead.
      auto arrived = link.NextArrival<TNXCustomMessage>();
      ASSERT_NE(arrived, nullptr);
      EXPECT_EQ(arrived->ClassName(), c.arrivalClass);
      EXPECT_GE(arrived->MsgNumber, 0x40000001u);  // numbered by the library
    }
  }
}

TEST_F(PanelLinkTcp, SendsByPriorityThenInOrder) {
  PanelSim sim;
  Link link;
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogin(link, sim, Way::kTcpOut));
  // The first holds the link while the others queue; cancelling it lets them go.
  PanelReply silent;
  silent.silences = 1;
  sim.Script("TNXPID0000_PIDListMessage", silent);
  TNXPID0000_PIDListMessage first;
  first.RetryTimeout = 60000;
  ASSERT_EQ(link.Push(first), HN_OK);
  // The holding request must be on its way before the others are pushed, or one of them could be
  // sent ahead of it.
  ASSERT_TRUE(sim.WaitForFrames("TNXPID0000_PIDListMessage", 1, kLong));
  const uint8_t priorities[] = {2, 3, 0, 2, 0};
  std::vector<std::unique_ptr<TNXCustomMessage>> queued;
  for (uint8_t priority : priorities) {
    queued.push_back(Request(0));
    queued.back()->Priority = priority;
    ASSERT_EQ(link.Push(*queued.back()), HN_OK);
  }
  TNXCancelMsgMessage cancel;
  cancel.TargetGUID = first.GUID();
  EXPECT_EQ(link.Call(cancel)->ResultCode, 0);
  EXPECT_EQ(link.Answer<TNXPID0000_PIDListMessage>(first.MsgNumber)->ResultCode, E_HN_MSG_CANCELLED);
  // The simulator's record is complete only once all five have been answered, so it is read after
  // this loop.
  for (const auto& m : queued) ASSERT_NE(link.Answer<TNXPID000A_AcquireMessage>(m->MsgNumber), nullptr);
  std::vector<uint32_t> order;
  for (const auto& frame : sim.Frames())
    if (frame.className == "TNXPID000A_AcquireMessage") order.push_back(frame.msgNumber);
  // A lower number goes first and equal ones keep the order of pushing: priorities 2, 3, 0, 2, 0
  // leave as indexes 2, 4, 0, 3, 1.
  EXPECT_EQ(order, (std::vector<uint32_t>{queued[2]->MsgNumber, queued[4]->MsgNumber, queued[0]->MsgNumber,
                                          queued[3]->MsgNumber, queued[1]->MsgNumber}));
}

TEST_F(PanelLinkTcp, TicksForTheIpModulesDisconnectWhileItWaits) {
  PanelSim sim;
  Link link;
  ASSERT_NO_FATAL_FAILURE(Connect(link, sim, Way::kTcpOut, true));
  PanelReply silent;
  silent.silences = 100;
  sim.Script("TNXQP903_DisconnectMessage", silent);
  TNXQP903_DisconnectMessage disconnect;
  disconnect.RetryTimeout = 60000;
  ASSERT_EQ(link.Push(disconnect), HN_OK);
  // The disconnect has no answer yet and would wait 60 seconds for one, so this notification comes
  // while the request is pending. The cancel below then ends it early.
  EXPECT_TRUE(link.Wait(WM_HN_MANAGER_DISCONNECTING, 0));
  TNXCancelAllMessage cancel;
  EXPECT_EQ(link.Call(cancel)->ResultCode, 0);
  EXPECT_EQ(link.Answer<TNXQP903_DisconnectMessage>(disconnect.MsgNumber)->ResultCode, E_HN_MSG_CANCELLED);
}

TEST_F(PanelLinkTcp, ADatagramHoldsOneFrameAtMost) {
  PanelSim sim;
  Link link;
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogin(link, sim, Way::kUdp));
  TNXDetectHalvionDevice big;
  // An IPv4 UDP datagram carries at most 65507 bytes, so 70000 cannot fit, while the 60000 further
  // down leaves room for the rest of the frame.
  big.SetData(Bytes(70000, 0x55));
  EXPECT_EQ(link.Call(big)->ResultCode, E_HN_INVALID_MESSAGE);
  TNXDetectHalvionDevice fits;
  fits.SetData(Bytes(60000, 0x55));
  EXPECT_EQ(link.Call(fits)->ResultCode, 0);
  // One frame in all: the message that was too big was turned down before any part of it reached
  // the panel.
  EXPECT_EQ(sim.Count("TNXDetectHalvionDevice"), 1u);
}

TEST_F(PanelLinkTcp, TheDebugLogNamesFramesButNeverTheirBytes) {
  const std::string path = ::testing::TempDir() + "panel_link_debug.log";
  // Removes a log left by an earlier run, so the text searched below comes from this one.
  std::remove(path.c_str());
  ASSERT_EQ(hn_test_set_debug_log(path.c_str()), HN_OK);
  PanelSimOptions options;
  options.password = "quartz-lantern";
  PanelSim sim(options);
  Link link;
  // Sent before the connection is made, so the frames that carry the module's password and the
  // login are covered by the logging.
  TNXDebugChannelMessage debug;
  debug.PostTransmit = true;
  debug.PostReceive = true;
  ASSERT_EQ(link.Call(debug)->ResultCode, 0);
  ASSERT_NO_FATAL_FAILURE(Connect(link, sim, Way::kTcpOut, true));
  ASSERT_NO_FATAL_FAILURE(Login(link, options));
  ASSERT_EQ(hn_test_set_debug_log(nullptr), HN_OK);
  std::ifstream file(path);
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // These two checks give the ones after them their meaning: an empty log would also contain no
  // password.
  EXPECT_NE(log.find("Send: TNXPID0001_LoginMessage #"), std::string::npos) << log;
  EXPECT_NE(log.find("Receive: TNXPID0001_LoginMessage #"), std::string::npos) << log;
  EXPECT_EQ(log.find("module-secret"), std::string::npos);
  EXPECT_EQ(log.find(options.password), std::string::npos);
  EXPECT_EQ(log.find("TPF0"), std::string::npos);
}

}  // namespace panel_link_test
