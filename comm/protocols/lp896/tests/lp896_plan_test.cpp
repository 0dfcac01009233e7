// The LP896 protocol without a link: the buffered-event read plan as a table of positions
// to requests, the connection batches as golden tables, the disconnection batches and the
// keep-alive frame.
#include <gtest/gtest.h>

#include "comm/jobs/com_progress.h"
#include "comm/protocols/lp896/tests/lp896_support.h"
#include "netmsg/channel_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/service_messages.h"

namespace comm::lp896_test {

namespace {

using R = TLP896EventRequest;

// One row of the table: the stored position (slot S of cycle SK), the panel's position (slot P of
// cycle K), the buffer size B, the events per request C, and a fixed count Total, where 0 leaves
// the count to the distance between the two positions.
struct PlanCase {
  const char* what;
  uint32_t S, SK, P, K, B, C, Total;
  // The plan.Total expected back. It differs from the field above only by case, and that one is
  // the count passed in.
  int64_t total;
  // Each request reads first slot, count, cycle. With S 2, P 12 and C 4 the plan walks back from
  // the panel's position: {8, 4, 0} covers slots 8 to 11, {4, 4, 0} covers 4 to 7 and {2, 2, 0}
  // takes the two left. The range thus includes slot S and stops before slot P.
  std::vector<R> requests;
};

// (S, SK, P, K, B, C, asked) -> the requests, newest first.
TEST(LP896Plan, PositionsGiveTheirRequests) {
  // Slot 4 of cycle 2 is 2 * 8 + 4 = 20 events ahead of slot 0 of cycle 0, and the total is capped
  // at the 8 the buffer holds. A fixed count of 5 at slot 6 takes slots 2 to 5 first, then slot 1
  // alone.
  const PlanCase cases[] = {
      {"equal positions ask nothing", 10, 2, 10, 2, 348, 4, 0, 0, {}},
      {"ten new in the cycle: 4, 4, 2", 2, 0, 12, 0, 348, 4, 0, 10, {{8, 4, 0}, {4, 4, 0}, {2, 2, 0}}},
      {"more than a buffer ahead: B events", 0, 0, 4, 2, 8, 4, 0, 8, {{0, 4, 2}, {3, 4, 1}}},
      {"same slot, another cycle: the whole buffer", 4, 1, 4, 2, 8, 4, 0, 8, {{0, 4, 2}, {3, 4, 1}}},
      // The second pass starts at B - 1: slot 7 of the cycle before is never asked for.
      {"wrapped since the last read", 3, 0, 2, 1, 8, 2, 0, 7, {{0, 2, 1}, {5, 2, 0}, {3, 2, 0}}},
      {"no stored event: from slot 0 of cycle 0", 0, 0, 3, 0, 348, 4, 0, 3, {{0, 3, 0}}},
      {"a fixed count", 0, 0, 6, 0, 348, 4, 5, 5, {{2, 4, 0}, {1, 1, 0}}},
  };
  for (const PlanCase& k : cases) {
    SCOPED_TRACE(k.what);
    const TLP896EventPlan plan = PlanLP896EventReads(k.S, k.SK, k.P, k.K, k.B, k.C, k.Total);
    EXPECT_EQ(plan.Total, k.total);
    EXPECT_EQ(plan.Requests, k.requests);
  }
}

// Count travels in one byte: more events a request are taken as 255, not sent as the low
// byte of the number (300 would go out as 44).
TEST(LP896Plan, EventsPerRequestAboveOneByteAreTakenAs255) {
  // The 600 events fit in the buffer of 1000, so the split shows nothing but the count limit: 255
  // + 255 + 90 = 600.
  const TLP896EventPlan plan = PlanLP896EventReads(0, 0, 600, 0, 1000, 300, 0);
  ASSERT_EQ(plan.Total, 600);
  std::vector<uint32_t> counts;
  for (const R& r : plan.Requests) counts.push_back(r.Count);
  EXPECT_EQ(counts, (std::vector<uint32_t>{255, 255, 90}));
}

TEST(LP896Plan, KeepAliveIs72ThirtyFiveZeros72) {
  // 37 bytes are the two 0x72 ends plus the 35 zeros between them.
  std::vector<uint8_t> expected(37, 0);
  expected.front() = expected.back() = 0x72;
  EXPECT_EQ(LP896KeepAliveFrame(), expected);
}

// Names come back in list order, so comparing the vectors checks which messages a batch holds and
// also the order they stand in.
std::vector<std::string> ClassesOf(const netmsg::TNXBatchMessage& Batch) {
  std::vector<std::string> names;
  for (int i = 0; i < Batch.InMsgList.Count(); ++i) names.push_back(Batch.InMsgList.GetItems(i)->ClassName());
  return names;
}

// Gives the batch tests a suite name of their own while keeping the panel registration and the
// fake_ site manager of LP896Test.
class LP896Batches : public LP896Test {};

// These must match what ClassName() returns letter for letter, since the tables are compared as
// text.
const std::string kConfig = "TNXConfigPanelMessage", kStack = "TNXConfigSelectStackMessage",
                  kSerial = "TNXChannel_ConnectSerialMessage", kSocket = "TNXChannel_ConnectSocketMessage",
                  kDNS = "TNXQueryDNSMessage", kGPRS = "TNXChannel_ConnectGPRSSocketMessage",
                  kConnect = "TNXQP903_ConnectMessage", kMDX = "TNXMDX_ConnectMessage",
                  kKeepAlive = "TNXQP903_KeepAliveMessage", kAcquire = "TNXQP903_AcquireMessage",
                  kParams = "TNXPID0004_ConfigureConnectionParams", kIdentify = "TNXPID0004_PanelIdentifyMessage",
                  kInitiate = "TNXPID0004_InitiateConnectionMessage", kLogin = "TNXPID0004_InstallerLoginMessage";

// The connection batches by sequence and connection type, message by message.
TEST_F(LP896Batches, ConnectionBatchesAreTheGoldenTables) {
  using Seq = TSMConnectionSequence;
  using CT = TConnectionType;
  struct Case {
    Seq sequence;
    CT type;
    std::vector<std::string> classes;
  };
  const std::vector<std::string> tail = {kIdentify, kInitiate, kLogin};
  // Takes the head by value because it appends the three login messages to it; tail itself stays
  // unchanged for the next row.
  auto with = [&](std::vector<std::string> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const Case cases[] = {
      {Seq::csConnectAndLogin, CT::ctSerial, with({kConfig, kStack, kSerial, kParams})},
      {Seq::csConnectAndLogin, CT::ctIPSocket, with({kConfig, kStack, kSocket, kConnect, kKeepAlive, kAcquire, kParams})},
      {Seq::csConnectAndLogin, CT::ctDNS,
       with({kConfig, kStack, kDNS, kSocket, kConnect, kKeepAlive, kAcquire, kParams})},
      {Seq::csConnectAndLogin, CT::ctGPRSStatic, with({kConfig, kStack, kGPRS, kMDX, kKeepAlive, kAcquire, kParams})},
      {Seq::csConnectAndLogin, CT::ctGPRSPrivate, {kConfig, kDNS}},
      {Seq::csConnectOnly, CT::ctSerial, {kConfig, kSerial}},
      {Seq::csConnectOnly, CT::ctGPRSPrivate, {kConfig}},
      {Seq::csLoginAndStartMonitoring, CT::ctSerial, with({kConfig, kStack, kParams})},
      {Seq::csLoginAndStartMonitoring, CT::ctGPRSPrivate, with({kConfig, kStack, kConnect, kKeepAlive, kAcquire, kParams})},
      {Seq::csIncomingConnection, CT::ctIPSocket, {kConfig}},
      {Seq::csIncomingConnection, CT::ctGPRSPrivate, with({kConfig, kStack, kConnect, kKeepAlive, kAcquire, kParams})},
      {Seq::csGetCallerIPAddress, CT::ctGPRSPrivate, {kConfig, kStack, kDNS}},
  };
  // One site serves all rows, so the loop sets the connection type before each build; a row must
  // not rely on what the row before it left in info.
  LP896Site s(fake_);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(k.sequence)) + "/" + std::to_string(static_cast<int>(k.type)));
    s.info.SelectedConnectionType = k.type;
    // The stored rate is deliberately not 57600, otherwise the check on the serial message below
    // could pass with the stored value simply copied through.
    s.info.ConnectSerialParams().BaudRate = 9600;
    std::unique_ptr<progress::THNPConnection> c = s.P().BuildConnection(&s.info, 7, "1234", "5678", true, k.sequence);
    ASSERT_TRUE(c);
    EXPECT_EQ(ClassesOf(c->Batch), k.classes);
    // Rows that end in the installer login must also fill the block counter batch and the module
    // batch with one message each. Rows without a login, such as {kConfig, kSerial}, must leave
    // both empty.
    const bool login = k.classes.size() > 3 && k.classes.back() == kLogin;
    EXPECT_EQ(c->BlockCounterBatch.InMsgList.Count(), login ? 1 : 0);
    EXPECT_EQ(c->ModuleBatch.InMsgList.Count(), login ? 1 : 0);
    for (int i = 0; i < c->Batch.InMsgList.Count(); ++i) {
      // The serial line runs at 57600 whatever the account stored.
      if (auto* serial = dynamic_cast<netmsg::TNXChannel_ConnectSerialMessage*>(c->Batch.InMsgList.GetItems(i))) {
        EXPECT_EQ(serial->BaudRate, 57600u);
      }
      auto* dns = dynamic_cast<netmsg::TNXQueryDNSMessage*>(c->Batch.InMsgList.GetItems(i));
      // Only the private GPRS rows pin the DNS message's Task; for ctDNS just its place in the
      // batch is checked.
      if (dns && k.type == CT::ctGPRSPrivate) {
        EXPECT_EQ(dns->Task, 1);
      }
    }
  }
  // A sequence for which no connection is built gives a null pointer, not a connection with empty
  // batches.
  EXPECT_FALSE(s.P().BuildConnection(&s.info, 7, "1", "2", true, Seq::csLoginOnly));
  // The last row left ctGPRSPrivate selected, so the type is set again before the counter read is
  // examined.
  s.info.SelectedConnectionType = CT::ctSerial;
  std::unique_ptr<progress::THNPConnection> c =
      s.P().BuildConnection(&s.info, 7, "1234", "5678", true, Seq::csConnectAndLogin);
  ASSERT_TRUE(c);
  auto* counter = dynamic_cast<netmsg::TNXPID0004_GetAllBlockCounters*>(c->BlockCounterBatch.InMsgList.GetItems(0));
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->BlockStart, 33u);
  EXPECT_EQ(counter->BlockSize, 1);
  EXPECT_EQ(counter->Tag, kLP896CounterTag);
}

TEST_F(LP896Batches, DisconnectionBatchesBySequence) {
  using DS = TSMDisconnectionSequence;
  LP896Site s(fake_);
  s.info.SelectedConnectionType = TConnectionType::ctIPSocket;
  struct Case {
    DS sequence;
    std::vector<std::string> classes;
  };
  // The call-back logout is the full logout without its last message, the channel disconnect.
  // Disconnect-only keeps the cancel and the channel disconnect and skips the two messages that
  // end the session.
  for (const Case& k :
       {Case{DS::csDisconnectOnly, {"TNXCancelAllMessage", "TNXChannel_DisconnectMessage"}},
        Case{DS::csLogoutForCallBack,
             {"TNXCancelAllMessage", "TNXPID0004_TerminateConnectionMessage", "TNXQP903_ReleaseMessage"}},
        Case{DS::csLogoutAndDisconnect, {"TNXCancelAllMessage", "TNXPID0004_TerminateConnectionMessage",
                                         "TNXQP903_ReleaseMessage", "TNXChannel_DisconnectMessage"}}}) {
    // A new batch for each row keeps the messages of one sequence out of the next comparison.
    netmsg::TNXBatchMessage batch;
    s.P().BuildDisconnectionBatch(&s.info, k.sequence, batch);
    EXPECT_EQ(ClassesOf(batch), k.classes);
  }
}

}  // namespace

}  // namespace comm::lp896_test
