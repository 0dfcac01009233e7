// Event control messages (protocol 0020): bank collections inside the property block,
// Find, the asynchronous buffered request and the result-code names.
#include "netmsg/pid0020_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid0020_messages_test {

using namespace testing;  // NOLINT

// Checks event control messages through their exact streams, their round trips and the lookups in
// their bank collections. Unlike a data part written after the properties, the collections here
// are properties themselves, so the closing 0x00 of the message comes after them. The default
// tails fix the format of an untouched message, and the golden streams below fix that of filled
// collections. Both collection lookups and result-code names are then tested on messages that are
// never streamed.
const std::vector<std::string> kClasses = {
    "TNXPID0020_Message", "TNXPID0020_Message_FirstSyncZero",
    "TNXPID0020_Message_RequestBuffered", "TNXPID0020_Message_BufferedEvents",
    "TNXPID0020_Message_RegisterLiveEvents"};

TEST(PID0020, EveryClassStreamsItsDefaultsAndRoundTrips) {
  const std::vector<std::pair<std::string, Bytes>> tails = {
      {"TNXPID0020_Message", {}},
      {"TNXPID0020_Message_FirstSyncZero", EmptyCollection("Banks")},
      {"TNXPID0020_Message_RequestBuffered", EmptyCollection("Banks")},
      {"TNXPID0020_Message_BufferedEvents",
       Cat({RecInt("ParentMsgNumber", 0), EmptyCollection("Events"), RecInt("PanelLowerID", 0),
            RecInt("PanelUpperID", 0)})},
      {"TNXPID0020_Message_RegisterLiveEvents", EmptyCollection("Banks")},
  };
  // RetryCustom is the last property before those of the class itself, so each entry lists just
  // what the class adds between it and the closing 0x00.
  for (const auto& [name, own] : tails) {
    SCOPED_TRACE(name);
    auto msg = CreateByName(name);
    ASSERT_TRUE(msg);
    EXPECT_TRUE(EndsWith(ToStream(*msg), Cat({RecBool("RetryCustom", false), own, B({0x00})})));
    EXPECT_NE(dynamic_cast<INXPID0020_Message*>(msg.get()), nullptr);
  }
  int seed = 0;
  for (const std::string& name : kClasses) {
    CheckRoundTrip(name, ++seed, [](TNXCustomMessage& msg) {
      // A cast that does not match gives null, so one filler serves the whole list and
      // TNXPID0020_Message goes through with its defaults. The two banks change different fields,
      // which leaves a default next to a changed value in each.
      if (auto* m = dynamic_cast<TNXPID0020_Message_FirstSyncZero*>(&msg)) {
        m->Banks.Add().BankLowerID = 12;
        m->Banks.Add().BankID = 2;
      }
      if (auto* m = dynamic_cast<TNXPID0020_Message_RequestBuffered*>(&msg))
        m->Banks.Add().BankResult = static_cast<HRESULT>(0x82002001u);
      if (auto* m = dynamic_cast<TNXPID0020_Message_BufferedEvents*>(&msg)) {
        auto& event = m->Events.Add();
        event.EventID = 77;
        event.ItemData.Assign({0xE0, 0xE1, 0xE2});
        // The second event keeps its defaults, so an item without data bytes makes the round trip
        // too.
        m->Events.Add();
      }
      if (auto* m = dynamic_cast<TNXPID0020_Message_RegisterLiveEvents*>(&msg)) m->AddBank(3, 1);
    });
  }
}

TEST(PID0020, NewBankItemGolden) {
  TNXPID0020_Message_FirstSyncZero sync;
  sync.Banks.Add();
  // BankID 1, both ids 4294967295 (written as the 32-bit value -1), count and result 0.
  const Bytes bytes = ToStream(sync);
  // 0x0E opens the collection and 0x01 the item. The three zeros at the end close the item, the
  // collection and the message's properties, in that order.
  EXPECT_TRUE(EndsWith(bytes, Cat({Name("Banks"), B({0x0E, 0x01}), RecInt("BankID", 1),
                                   RecInt("BankLowerID", -1), RecInt("BankUpperID", -1),
                                   RecInt("BankEventCount", 0), RecInt("BankResult", 0),
                                   B({0x00, 0x00, 0x00})})));
  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  auto& banks = static_cast<TNXPID0020_Message_FirstSyncZero&>(*back).Banks;
  ASSERT_EQ(banks.Count(), 1);
  // The ids are unsigned: the -1 in the stream has to come back as 4294967295 and not as a
  // negative or widened number.
  EXPECT_EQ(banks.Items(0)->BankLowerID, 4294967295u);
  EXPECT_EQ(banks.Items(0)->BankUpperID, 4294967295u);
}

TEST(PID0020, BufferedEventsCarryTheirBytes) {
  TNXPID0020_Message_BufferedEvents events;
  events.ParentMsgNumber = 5;
  auto& item = events.Events.Add();
  item.EventID = 300;
  item.ItemData.Assign({0xAB, 0xCD});
  const Bytes bytes = ToStream(events);
  // The "#01" value is 6 bytes long: four for the count 2, low byte first, and then the two data
  // bytes AB CD. The last two zeros close the item and the collection.
  EXPECT_TRUE(Contains(bytes, Cat({Name("Events"), B({0x0E, 0x01}), RecInt("BankID", 1),
                                   RecInt("EventID", 300), Name("#01"),
                                   B({0x0A, 0x06, 0, 0, 0, 0x02, 0, 0, 0, 0xAB, 0xCD, 0x00, 0x00})})));
  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  auto& copy = static_cast<TNXPID0020_Message_BufferedEvents&>(*back);
  ASSERT_EQ(copy.Events.Count(), 1);
  EXPECT_EQ(copy.Events.Items(0)->ItemData.Bytes(), (Bytes{0xAB, 0xCD}));
  EXPECT_EQ(copy.ParentMsgNumber, 5u);
}

TEST(PID0020, FindAddBankAndAsynchronousRequest) {
  TNXPID0020_Message_RegisterLiveEvents live;
  EXPECT_EQ(live.Banks.Find(3), nullptr);
  auto& first = live.AddBank(3, 1);
  live.AddBank(4, 0);
  auto& second = live.AddBank(3, 2);
  // Find gives the first bank with the id, here the one with action 1, although a later one has
  // the same id. The reference taken before two more banks were added must still be good, so items
  // may not move when the collection grows.
  EXPECT_EQ(live.Banks.Find(3), &first);
  EXPECT_NE(live.Banks.Find(3), &second);
  EXPECT_EQ(second.BankAction, 2);
  EXPECT_EQ(second.BankResult, 0);
  EXPECT_EQ(live.Banks.Find(9), nullptr);

  TNXPID0020_Message_FirstSyncZero sync;
  EXPECT_EQ(sync.Banks.Find(1), nullptr);
  sync.Banks.Add().BankID = 3;
  sync.Banks.Add().BankID = 3;
  // Duplicate ids are allowed in this collection as well, and the lowest index wins.
  EXPECT_EQ(sync.Banks.Find(3), sync.Banks.Items(0));

  EXPECT_TRUE(TNXPID0020_Message_RequestBuffered().Assynchronous());
  EXPECT_FALSE(sync.Assynchronous());
}

TEST(PID0020, ErrorStrings) {
  struct Case {
    uint32_t code;
    const char* name;
  };
  // 0x82002003 is the first code after the named ones, and 0x02002000 is the first code without
  // its failure bit; neither has a name.
  const Case cases[] = {
      {0x82002000, "E_PID0020_RESULT_FAILURE"}, {0x82002001, "E_PID0020_NO_EVENTS"},
      {0x82002002, "E_PID0020_INVALID_COMMAND"}, {0x82002003, ""}, {0x02002000, ""},
  };
  TNXPID0020_Message msg;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(msg.ErrorString(static_cast<HRESULT>(c.code)), c.name);
    // The general lookup does not ask this family.
    EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(c.code)), "");
  }
}

}  // namespace pid0020_messages_test
}  // namespace netmsg
