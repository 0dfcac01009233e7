// Live events (protocol 0021), event-driven packets (protocol 0011, codes under 0111) and
// event notification (protocol 002B): their streams, assignment and result-code names.
#include "netmsg/pid0021_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid0021_messages_test {

using namespace testing;  // NOLINT

// Checks three message families together: live events, event-driven packets and event
// notifications. Live events keep their items in a collection property, while the packets and
// notifications consist of plain numbers whose order and defaults are compared byte by byte.
// Messages are built, streamed, read back and compared, and the last test asks each family for the
// names of its result codes. The class names listed here take part in the round trips, where only
// the live events message gets extra content.
const std::vector<std::string> kClasses = {
    "TNXPID0021_Message", "TNXPID0021_Message_LiveEvents",
    "TNXPID0011_EventDrivenBaseMessage", "TNXPID0011_EventDrivenMessage",
    "TNXPID0011_EventDrivenAckMessage", "TNXPID0011_EventDrivenCancelTaskMessage",
    "TNXPID002B_Message", "TNXPID002B_EventQueryMessage", "TNXPID002B_EventStatusMessage"};

TEST(PID0021, EveryClassRoundTrips) {
  int seed = 0;
  for (const std::string& name : kClasses) {
    CheckRoundTrip(name, ++seed, [](TNXCustomMessage& msg) {
      if (auto* live = dynamic_cast<TNXPID0021_Message_LiveEvents*>(&msg)) {
        auto& a = live->Events.Add();
        a.BankID = 2;
        // Four different bytes, so a mix-up in byte order would change the number.
        a.EventID = 0x01020304;
        a.ItemData.Assign({0xA0, 0xA1, 0xA2});
        // A second item with default values, so that an item without data bytes travels next to a
        // filled one.
        live->Events.Add();
      }
    });
  }
  // Items and collections are registered under their own names too, apart from the messages that
  // hold them.
  EXPECT_NE(FindClass("TNXPID0021_Message_LiveEvents_Item"), nullptr);
  EXPECT_NE(FindClass("TNXPID0021_Message_LiveEvents_Items"), nullptr);
}

TEST(PID0021, LiveEventsStream) {
  TNXPID0021_Message_LiveEvents msg;
  const Bytes empty = ToStream(msg);
  // An empty collection is still written: its name, 0x0E and an immediate 0x00. The last 0x00
  // closes the message's properties.
  EXPECT_TRUE(EndsWith(empty, Cat({Rec("Events", B({0x0E, 0x00})), B({0x00})})));
  auto emptyBack = FromBytes(empty);
  ASSERT_TRUE(emptyBack);
  EXPECT_EQ(static_cast<TNXPID0021_Message_LiveEvents&>(*emptyBack).Events.Count(), 0);

  // A new item: BankID 1, EventID 0 and a "#01" value of 4 bytes holding the count 0.
  msg.Events.Add();
  auto& second = msg.Events.Add();
  second.EventID = 70000;
  second.ItemData.Assign({0x11, 0x22});
  const Bytes bytes = ToStream(msg);
  const Bytes item1 = Cat({B({0x01}), RecInt("BankID", 1), RecInt("EventID", 0),
                           Rec("#01", B({0x0A, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})), B({0x00})});
  // The value size 6 is the four bytes of the count plus two data bytes, and the count itself is
  // 2. The item above has size 4, since its count is 0 and no data follows.
  const Bytes item2 = Cat({B({0x01}), RecInt("BankID", 1), RecInt("EventID", 70000),
                           Rec("#01", B({0x0A, 0x06, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x11, 0x22})), B({0x00})});
  // The inner 0x00 ends the collection after its items, and the outer one ends the message's
  // properties.
  EXPECT_TRUE(EndsWith(bytes, Cat({Rec("Events", Cat({B({0x0E}), item1, item2, B({0x00})})),
                                   B({0x00})})));
  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  auto& events = static_cast<TNXPID0021_Message_LiveEvents&>(*back).Events;
  ASSERT_EQ(events.Count(), 2);
  EXPECT_EQ(events.Items(1)->EventID, 70000u);
  EXPECT_EQ(events.Items(1)->ItemData.Bytes(), (Bytes{0x11, 0x22}));

  // Assign rebuilds the collection item by item, each with its own bytes.
  TNXPID0021_Message_LiveEvents copy;
  // The target starts with three items and BankID 9 in the first, so a leftover item or an old
  // value would show in the checks after Assign.
  copy.Events.Add().BankID = 9;
  copy.Events.Add();
  copy.Events.Add();
  copy.Assign(msg);
  ASSERT_EQ(copy.Events.Count(), 2);
  EXPECT_EQ(copy.Events.Items(0)->BankID, 1);
  // Different addresses mean that changing or freeing one message's item leaves the other's alone.
  EXPECT_NE(copy.Events.Items(1), msg.Events.Items(1));
  EXPECT_EQ(copy.Events.Items(1)->ItemData.Bytes(), (Bytes{0x11, 0x22}));
}

TEST(PID0021, EventDrivenStreams) {
  const std::string className = "TNXPID0011_EventDrivenCancelTaskMessage";
  TNXPID0011_EventDrivenCancelTaskMessage cancel;
  cancel.SequenceNumber = 0x12;
  cancel.TaskNumber = 0x34;
  const Bytes bytes = ToStream(cancel);
  // Byte-wide sequence and task numbers stand in the base's places; SOF to FlagMask
  // follow DataSize, the module addresses follow them.
  EXPECT_TRUE(Contains(bytes, Cat({RecInt("SequenceNumber", 0x12), RecInt("TaskNumber", 0x34),
                                   Name("WaitTimeOnBusyBeforeSendingNextPacket")})));
  // ProtocolID 17 is 0x0011, the number in the class name. The name after the closing 0x00 ends
  // the stream. FlagMask is 2 without being set here, so it is a default of the cancel message.
  EXPECT_TRUE(EndsWith(bytes, Cat({RecInt("DataSize", 0), RecInt("SOF", 221),
                                   RecInt("ProtocolID", 17), RecInt("PacketLength", 0),
                                   RecInt("CheckSum", 0), RecInt("FlagMask", 2),
                                   RecInt("DestinationModuleAddress", 0),
                                   RecInt("SourceModuleAddress", 0), B({0x00}), Str(className)})));
  TNXPID0011_EventDrivenAckMessage ack;
  // The acknowledge message starts with FlagMask 0, where the cancel message above has 2.
  EXPECT_TRUE(Contains(ToStream(ack), RecInt("FlagMask", 0)));
  TNXPID0011_EventDrivenMessage packet;
  packet.EncapsulatedProtocolID = 0x0021;
  // The encapsulated protocol number comes after the module addresses and is the last property, as
  // the 0x00 behind it shows.
  EXPECT_TRUE(Contains(ToStream(packet), Cat({RecInt("SourceModuleAddress", 0),
                                              RecInt("EncapsulatedProtocolID", 0x21), B({0x00})})));

  // A byte-wide number above 127 reads back unchanged.
  cancel.SequenceNumber = 200;
  // Taken as a signed byte, 200 would come back as -56.
  auto back = FromBytes(ToStream(cancel));
  ASSERT_TRUE(back);
  EXPECT_EQ(static_cast<TNXPID0011_EventDrivenCancelTaskMessage&>(*back).SequenceNumber, 200);
}

TEST(PID0021, EventNotificationStreams) {
  TNXPID002B_EventQueryMessage query;
  // A fresh query has Command 0 and Bank 255; the other numbers start at 0. Any new property
  // changes this tail and so the format.
  EXPECT_TRUE(EndsWith(ToStream(query),
                       Cat({RecInt("Command", 0), RecInt("CommandResultCode", 0),
                            RecInt("Append", 0), RecInt("Bank", 255), RecInt("UniqueIDStart", 0),
                            RecInt("UniqueIDEnd", 0), RecInt("NumberOfEventReceived", 0),
                            B({0x00}), Str("TNXPID002B_EventQueryMessage")})));
  TNXPID002B_EventStatusMessage status;
  // The status message differs from the query in its default Command, 1 instead of 0, which keeps
  // the two apart in the stream.
  EXPECT_TRUE(Contains(ToStream(status), Cat({RecInt("Command", 1), RecInt("CommandResultCode", 0),
                                              RecInt("NumberOfEvent", 0), B({0x00})})));
  // The query and status messages give an empty text, while their base class gives some text, so
  // the derived classes do not simply inherit AsString.
  EXPECT_EQ(query.AsString(), "");
  EXPECT_EQ(status.AsString(), "");
  TNXPID002B_Message base;
  EXPECT_NE(base.AsString(), "");
}

TEST(PID0021, ErrorString) {
  struct Case {
    const char* className;
    uint32_t code;
    const char* name;
  };
  // Each family is asked through its own message, and derived classes must answer as their base
  // does. The codes carry the protocol number in their middle digits: 0x82002B01 belongs to 002B,
  // while event-driven packets use 0111 as in 0x82011101. Codes past the last name and codes
  // without the failure bit give an empty string.
  const Case cases[] = {
      {"TNXPID0021_Message", 0x82002100, "E_PID0021_RESULT_FAILURE"},
      {"TNXPID0021_Message", 0x82002101, ""},
      {"TNXPID0021_Message", 0x02002100, ""},
      {"TNXPID0011_EventDrivenBaseMessage", 0x82011100, "E_PID0011_EVENT_DRIVEN_RESULT_FAILURE"},
      {"TNXPID0011_EventDrivenMessage", 0x82011101, "E_PID0011_EVENT_DRIVEN_ERROR_CHECKSUM"},
      {"TNXPID0011_EventDrivenAckMessage", 0x82011101, "E_PID0011_EVENT_DRIVEN_ERROR_CHECKSUM"},
      {"TNXPID0011_EventDrivenCancelTaskMessage", 0x82011102, ""},
      {"TNXPID0011_EventDrivenMessage", 0x02011100, ""},
      {"TNXPID002B_Message", 0x82002B00, "E_PID002B_GENERAL_FAILURE"},
      {"TNXPID002B_EventQueryMessage", 0x82002B01, "E_PID002B_INVALID_COMMAND"},
      {"TNXPID002B_EventStatusMessage", 0x82002B02, "E_PID002B_INVALID_LENGTH"},
      {"TNXPID002B_Message", 0x82002B03, ""},
      {"TNXPID002B_Message", 0x02002B00, ""},
  };
  for (const Case& c : cases) {
    // The class name is part of the trace because the same code appears under more than one class.
    SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.code));
    auto msg = CreateByName(c.className);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->ErrorString(static_cast<HRESULT>(c.code)), c.name);
  }
  // The general naming knows protocol number 0111 through the event-driven packets, and
  // nothing of 0021 and 002B.
  EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(0x82011101)),
            "E_PID0011_EVENT_DRIVEN_ERROR_CHECKSUM");
  EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(0x82002100)), "");
  EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(0x82002B00)), "");
}

}  // namespace pid0021_messages_test
}  // namespace netmsg
