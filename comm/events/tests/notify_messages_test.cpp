// Panel notifications: their ids from the message counter, their copies and stream, the
// fetch by id from a decoder's list, and the site manager's dispatch table.
#include "comm/events/notify_messages.h"

#include "netmsg/custom_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace comm::notify_messages_test {

// Starts the counter just below its top, so that three draws in a row cross the wrap. The first
// notification gets 0xFFFFFFFE, the message in the middle uses up a number too, and the second
// notification must then differ from both and from the value with all bits set. The exact numbers
// after the wrap are left open.
TEST(NotifyMessages, IdsComeFromTheMessageCounterAndNeverShareIt) {
  netmsg::detail::SetMessageNumberCounter(0xFFFFFFFDu);
  TNXInstallerTestNotifyMsg a;
  netmsg::TNXCustomMessage msg;  // messages and notifications draw from one counter
  TNXInstallerTestNotifyMsg b;
  EXPECT_EQ(a.UniqueId, 0xFFFFFFFEu);
  EXPECT_NE(b.UniqueId, 0xFFFFFFFFu);  // all bits set is never drawn
  EXPECT_NE(b.UniqueId, a.UniqueId);
  EXPECT_NE(b.UniqueId, msg.MsgNumber);
  // The counter is shared by the whole process, so it is put back to an ordinary value; otherwise
  // tests run later would draw their ids from around the wrap.
  netmsg::detail::SetMessageNumberCounter(1000);
}

// Follows a notification through Assign and through the stream. Assign carries the id over too, so
// a copy stands for the same notification and does not keep a number of its own.
TEST(NotifyMessages, CopiesAndStreamsKeepEveryFieldAndTheRawBytes) {
  TNXBlockCounterNotifyMsg source;
  source.EventID = 9;
  source.GID = 3;
  source.Released = true;
  const uint8_t bytes[] = {1, 2, 3};
  source.RawData().Write(bytes, 3);
  TNXBlockCounterNotifyMsg copy;
  copy.Assign(source);
  EXPECT_EQ(copy.UniqueId, source.UniqueId);
  EXPECT_EQ(copy.GID, 3);
  EXPECT_EQ(copy.RawData().Size(), 3);

  // UserNo is left alone so that its default, -1, has to survive the trip and not come back as 0.
  TNXRemoteControlNotifyMsg remote;  // UserNo never set
  remote.SerialNo = "1A2B";
  TNXZoneControlErrorNotifyMsg zone;
  zone.Assign(remote);  // the common part only
  EXPECT_EQ(zone.UniqueId, remote.UniqueId);
  foundation::TMemoryStream stream;
  ASSERT_EQ(netmsg::PersistentToStream(&remote, &stream), 0);
  std::unique_ptr<TNXCustomNotifyMSg> loaded = ReadNotification(stream);
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(loaded->Is<TNXRemoteControlNotifyMsg>());
  EXPECT_EQ(static_cast<TNXRemoteControlNotifyMsg&>(*loaded).UserNo, -1);
  EXPECT_EQ(static_cast<TNXRemoteControlNotifyMsg&>(*loaded).SerialNo, "1A2B");
  // No bytes means no notification: the result is a null pointer and not an exception, so callers
  // have to test it.
  foundation::TMemoryStream empty;
  EXPECT_EQ(ReadNotification(empty), nullptr);
}

// The wanted notification is added second, so a fetch that took the first entry without comparing
// ids would fail here.
TEST(NotifyMessages, AFetchedNotificationReachesItsHandlerAndASecondFetchGivesAnEmptyStream) {
  TNXNotifyEventList list;
  auto first = new TNXRemoteControlNotifyMsg;
  first->SerialNo = "00C0FFEE";
  first->UserNo = 4;
  auto second = new TNXInstallerTestNotifyMsg;
  const uint32_t id = first->UniqueId;
  list.Add(second);
  list.Add(first);

  std::vector<std::string> calls;
  TNotifyHandlers handlers;
  handlers.OnRemoteControlSignal = [&](void*, void*, const std::string& serial, int32_t user) {
    calls.push_back("remote " + serial + " " + std::to_string(user));
  };
  foundation::TMemoryStream stream;
  ASSERT_EQ(GetNotifyEvent(list, stream, id), 0);
  std::unique_ptr<TNXCustomNotifyMSg> fetched = ReadNotification(stream);
  ASSERT_TRUE(fetched);
  DispatchNotification(*fetched, {}, handlers);
  EXPECT_EQ(calls, (std::vector<std::string>{"remote 00C0FFEE 4"}));
  EXPECT_EQ(list.GetCount(), 1);

  // The entry is gone, yet the result is 0 again. The same stream is passed a second time, so size
  // 0 shows that nothing of the first fetch is left in it. A caller tells a miss by the size and
  // not by the result.
  ASSERT_EQ(GetNotifyEvent(list, stream, id), 0);
  EXPECT_EQ(stream.Size(), 0);
}

// Runs one message after another through the dispatcher and compares the handler calls, written
// down as text, with a table. The callback in the context writes to the same vector as the
// handlers, so the order between the two is checked as well.
TEST(NotifyMessages, EachClassReachesItsHandlerWithTheSitesValues) {
  std::vector<std::string> calls;
  auto note = [&](std::string text) { calls.push_back(std::move(text)); };
  int sender = 0, panelInfo = 0;
  TNotifyContext context;
  context.Sender = &sender;
  context.PanelInfo = &panelInfo;
  context.Account = 77;
  context.SessionID = 5;
  context.EnableRetrieveMissingEvents = true;
  // 0x0102 is 258, the number expected in the row with status 25. The row with status 3 expects 0
  // and no text from this callback, so the lookup must not run for it.
  context.GetIPRRegistrationErrors = [&](int32_t ipr) -> uint16_t {
    note("errors of " + std::to_string(ipr));
    return 0x0102;
  };
  TNotifyHandlers h;
  // The data type depends on the session: a message with SessionID 5, the context's own, arrives
  // as dtDevice, one with 6 as another value.
  h.NXProcess_BlockCounter = [&](TNXBlockCounterNotifyMsg& m, TNotifyDataType t) {
    note("block " + std::to_string(m.GID) + (t == TNotifyDataType::dtDevice ? " device" : " device only"));
  };
  h.OnLocateModule = [&](void* s, void* p, const std::string& serial, bool locate) {
    EXPECT_EQ(s, &sender);
    EXPECT_EQ(p, &panelInfo);
    note("locate " + serial + (locate ? " on" : " off"));
  };
  h.OnDeleteMissingEvents = [&](void*, uint32_t account, int32_t low, int32_t high, int32_t bank) {
    note("delete " + std::to_string(account) + " " + std::to_string(low) + "-" + std::to_string(high) + " bank " +
         std::to_string(bank));
  };
  h.OnRetrieveMissingEvents = [&](void*, uint32_t account, int32_t last, int32_t fromPanel, int32_t bank) {
    note("retrieve " + std::to_string(account) + " " + std::to_string(last) + " " + std::to_string(fromPanel) +
         " bank " + std::to_string(bank));
  };
  h.OnZoneControlError = [&](void*, void*, uint32_t no, int32_t action, int32_t error) {
    note("zone " + std::to_string(no) + " " + std::to_string(action) + " " + std::to_string(error));
  };
  h.OnDoorControlError = [&](void*, void*, uint32_t no, int32_t, int32_t) { note("door " + std::to_string(no)); };
  h.OnPartitionControlError = [&](void*, void*, uint32_t no, int32_t, int32_t) {
    note("area " + std::to_string(no));
  };
  h.OnUpdateIPReceiverStatus = [&](void*, void*, int32_t no, uint8_t status, uint16_t errors) {
    note("ipr " + std::to_string(no) + " status " + std::to_string(status) + " errors " + std::to_string(errors));
  };

  // Messages are built by a function, so they come into being one by one when their row is run. An
  // empty expected list means that no handler may be called.
  struct Case {
    std::function<std::unique_ptr<TNXCustomNotifyMSg>()> make;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {[] { auto m = std::make_unique<TNXBlockCounterNotifyMsg>(); m->GID = 3; m->SessionID = 5; return m; },
       {"block 3 device"}},
      {[] { auto m = std::make_unique<TNXBlockCounterNotifyMsg>(); m->GID = 4; m->SessionID = 6; return m; },
       {"block 4 device only"}},
      {[] { return std::make_unique<TNXInstallerTestNotifyMsg>(); }, {}},
      {[] { auto m = std::make_unique<TNXModuleSpecialModeNotifyMsg>(); m->SerialNo = "AB"; m->Locate = true; return m; },
       {"locate AB on"}},
      {[] { return std::make_unique<TNXRemoteControlNotifyMsg>(); }, {}},  // no handler assigned
      {[] { auto m = std::make_unique<TNXDeleteMissingEventsNotifyMsg>(); m->LowRange = 10; m->HighRange = 20; m->Bank = 1; return m; },
       {"delete 77 10-20 bank 1"}},
      {[] { auto m = std::make_unique<TNXRetrieveMissingEventsNotifyMsg>(); m->LastEventID = 5; m->LastEventIDFromPanel = 9; m->Bank = 2; return m; },
       {"retrieve 77 5 9 bank 2"}},
      {[] { auto m = std::make_unique<TNXZoneControlErrorNotifyMsg>(); m->ZoneNo = 12; m->CtrlAction = 1; m->CtrlError = -3; return m; },
       {"zone 12 1 -3"}},
      {[] { auto m = std::make_unique<TNXDoorControlErrorNotifyMsg>(); m->DoorNo = 2; return m; }, {"door 2"}},
      {[] { auto m = std::make_unique<TNXAreaControlErrorNotifyMsg>(); m->AreaNo = 4; return m; }, {"area 4"}},
      {[] { auto m = std::make_unique<TNXIPRRegistrationStatusNotifyMsg>(); m->IPRNo = 2; m->IPRStatus = 25; return m; },
       {"errors of 2", "ipr 2 status 25 errors 258"}},
      {[] { auto m = std::make_unique<TNXIPRRegistrationStatusNotifyMsg>(); m->IPRNo = 1; m->IPRStatus = 3; return m; },
       {"ipr 1 status 3 errors 0"}},
  };
  for (const Case& c : cases) {
    calls.clear();
    std::unique_ptr<TNXCustomNotifyMSg> msg = c.make();
    DispatchNotification(*msg, context, h);
    EXPECT_EQ(calls, c.expected) << msg->ClassName();
  }

  // Missing events are retrieved only when the site allows it.
  context.EnableRetrieveMissingEvents = false;
  // The last table row left its text here, and the check below needs an empty vector.
  calls.clear();
  TNXRetrieveMissingEventsNotifyMsg retrieve;
  DispatchNotification(retrieve, context, h);
  EXPECT_TRUE(calls.empty());
}

}  // namespace comm::notify_messages_test
