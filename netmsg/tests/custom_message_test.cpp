/*
 * Checks how messages are written to and read from streams, and the rules for their numbers,
 * times, GUIDs, retries and data blocks. Most stream tests build bytes by hand with B, Name and
 * Str, or write a message first, and then read them with StreamToMessage, which replaces the
 * message held by the caller's pointer. Reading fails in two ways: E_FAIL for an unknown class or
 * no content, an exception for damaged content. Message numbers come from one shared counter, and
 * start times from the innermost TNXMessageTimeScope alive or else from the clock.
 */
#include "netmsg/channel_messages.h"
#include "netmsg/custom_message.h"
#include "netmsg/message_lists.h"
#include "netmsg/message_time.h"
#include "netmsg/tests/stream_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace custom_message_test {

using testing::B;
using testing::Bytes;
using testing::Name;
using testing::Str;

TEST(CustomMessage, FreshMessageGolden) {
  TNXCustomMessage msg;
  // The number is fixed to make the bytes repeatable. The GUID and the start time differ from
  // message to message, so the first is put into the expected bytes and the second is skipped.
  msg.MsgNumber = 5;
  const std::string guid = msg.GetGUIDStr();
  // A GUID in registry form is 36 characters and two braces; the same 38 appears below as the
  // length byte 0x26.
  ASSERT_EQ(guid.size(), 38u);
  const Bytes bytes = testing::ToStream(msg);
  const Bytes head =
      B({"TPF0", Str("TNXCustomMessage"), Str("TNXCustomMessage"), 0x01, Name("Tag"), 0x02, 0x00,
         Name("MsgNumber"), 0x02, 0x05, Name("GUIDStr"), 0x06, 0x26, guid, Name("Priority"), 0x02,
         0x02, Name("ResultCode"), 0x02, 0x00, Name("StartTime"), 0x05});
  ASSERT_TRUE(testing::StartsWith(bytes, head)) << testing::Hex(bytes);
  // Numbers are written low byte first in the smallest form that holds them: 0xE8 0x03 is 1000 and
  // 0x10 0x27 is 10000, while 3 takes one byte. The properties have a fixed order, so moving one
  // changes this text.
  const Bytes rest =
      B({Name("RetryTimeout"), 0x03, 0xE8, 0x03, Name("RetryIncremental"), 0x09,
         Name("RetryCountMax"), 0x02, 0x03, Name("RetryCount"), 0x02, 0x00, Name("FlowOptions"),
         0x0B, Name("moExpectPush"), Name("moExpectAck"), 0x00, Name("WaitPushTimeout"), 0x03,
         0x10, 0x27, Name("WaitPushAttempts"), 0x02, 0x64, Name("ProcessOptions"), 0x02, 0x00,
         Name("DelayBetweenReadAndWrite"), 0x02, 0x00, Name("AddModuleDelayBeforeWrite"), 0x02,
         0x00, Name("SequenceNumber"), 0x02, 0x00, Name("TaskNumber"), 0x02, 0x00,
         Name("WaitTimeOnBusyBeforeSendingNextPacket"), 0x02, 0x00,
         Name("IPPacketDestination"), 0x02, 0x04, Name("RetryCustom"), 0x08, 0x00});
  // StartTime's 10 bytes, then CompletedTime is absent (0).
  EXPECT_EQ(Bytes(bytes.begin() + static_cast<long>(head.size()) + 10, bytes.end()), rest)
      << testing::Hex(bytes);
}

TEST(CustomMessage, StreamMessageEndsWithClassNameAndData) {
  TNXStreamMessage msg;
  // A size set by hand does not last: SetData puts the real count, 3, in its place, and that is
  // what reaches the stream.
  msg.DataSize = 99;
  msg.SetData({0xDE, 0xAD, 0x01});
  const Bytes bytes = testing::ToStream(msg);
  EXPECT_TRUE(testing::Contains(bytes, B({Name("DataSize"), 0x02, 0x03})));
  // The data follows the zero byte that closes the properties and the class name, and runs to the
  // end of the stream. No length stands before it; DataSize has already told it.
  EXPECT_TRUE(testing::EndsWith(
      bytes, B({Name("RetryCustom"), 0x08, Name("DataSize"), 0x02, 0x03, 0x00,
                Str("TNXStreamMessage"), 0xDE, 0xAD, 0x01})));
  EXPECT_EQ(msg.DataSize, 3u);
}

TEST(CustomMessage, StreamToMessageOutcomes) {
  std::unique_ptr<TNXCustomMessage> msg = std::make_unique<TNXCustomMessage>();
  TNXMemoryStream stream;
  stream.Assign(B({"TPF0", Str("TNXNoSuchMessage"), Str("TNXNoSuchMessage"), 0x01, 0x00}));
  EXPECT_EQ(StreamToMessage(msg, &stream), E_FAIL);
  // The message held before the call is gone after a failure, so a caller cannot mistake the old
  // one for the one it tried to read.
  EXPECT_EQ(msg, nullptr);
  // Not registered as such: the stream message root, the list class.
  stream.Assign(B({"TPF0", Str("TNXStreamMessage")}));
  EXPECT_EQ(StreamToMessage(msg, &stream), E_FAIL);
  stream.Assign(B({"TPF0", Str("TNXCustomMessageList"), 0x02, 0x00}));
  EXPECT_EQ(StreamToMessage(msg, &stream), E_FAIL);
  TNXMemoryStream empty;
  EXPECT_EQ(StreamToMessage(msg, &empty), E_FAIL);
  EXPECT_EQ(StreamToMessage(msg, nullptr), E_FAIL);
  EXPECT_EQ(MessageToStream(nullptr, &stream), E_FAIL);

  // A stream cut anywhere fails with a read error and leaves no message behind.
  TNXChannel_RawCommandMessage raw;
  raw.Data.Assign({1, 2, 3});
  const Bytes whole = testing::ToStream(raw);
  // Starts at 1 because a stream of no bytes is the E_FAIL case above and not a read error.
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    stream.Assign(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
    // A new message before each try, so the null check below proves that this very call cleared
    // the pointer although it threw.
    msg = std::make_unique<TNXCustomMessage>();
    EXPECT_THROW(StreamToMessage(msg, &stream), EReadError) << cut;
    EXPECT_EQ(msg, nullptr);
  }
  stream.Assign(whole);
  ASSERT_EQ(StreamToMessage(msg, &stream), S_OK);
  EXPECT_EQ(static_cast<TNXChannel_RawCommandMessage&>(*msg).Data.Bytes(), (Bytes{1, 2, 3}));
}

TEST(CustomMessage, IdentityTravelsWithTheStream) {
  TNXCustomMessage sent;
  TNXMemoryStream stream;
  MessageToStream(&sent, &stream);
  // MessageToStream leaves the stream at its start, ready to be read or sent without a rewind.
  EXPECT_EQ(stream.Position(), 0);
  std::unique_ptr<TNXCustomMessage> got;
  ASSERT_EQ(StreamToMessage(got, &stream), S_OK);
  EXPECT_EQ(got->MsgNumber, sent.MsgNumber);
  EXPECT_EQ(got->GUID(), sent.GUID());
  EXPECT_EQ(got->StartTime, sent.StartTime);
  // Letter case of the header name is ignored in the look-up.
  Bytes lower = stream.Bytes();
  lower[6] = 't';
  stream.Assign(lower);
  ASSERT_EQ(StreamToMessage(got, &stream), S_OK);
  // The name comes from the class that was found and not from the text in the stream, so its usual
  // spelling is back.
  EXPECT_EQ(got->ClassName(), "TNXCustomMessage");
}

TEST(CustomMessage, AStreamWithoutIdentityStillGivesOne) {
  // A stream that sets neither the GUID nor the start time: the message read draws both, as
  // one made and then read would have them; the time of a scope alive counts as ever.
  TNXMemoryStream stream;
  stream.Assign(B({"TPF0", Str("TNXCustomMessage"), Str("TNXCustomMessage"), 0x01, Name("MsgNumber"),
                   0x02, 0x07, 0x00}));
  const platform::DateTime before = platform::Now();
  std::unique_ptr<TNXCustomMessage> first, second;
  ASSERT_EQ(StreamToMessage(first, &stream), S_OK);
  // The same stream is read a second time without being rewound here, so a read does not use it
  // up.
  ASSERT_EQ(StreamToMessage(second, &stream), S_OK);
  EXPECT_EQ(first->MsgNumber, 7u);
  EXPECT_EQ(first->GetGUIDStr().size(), 38u);
  EXPECT_NE(first->GUID(), platform::Guid{});
  // Both came from the same bytes, so the GUID is drawn anew by each read.
  EXPECT_NE(first->GUID(), second->GUID());
  EXPECT_GE(first->StartTime, before);
  EXPECT_LE(first->StartTime, platform::Now());
  {
    TNXMessageTimeScope scope(1000.25);
    ASSERT_EQ(StreamToMessage(first, &stream), S_OK);
    EXPECT_EQ(first->StartTime, 1000.25);
  }
  // An empty GUID text is refused, as from any message.
  stream.Assign(B({"TPF0", Str("TNXCustomMessage"), Str("TNXCustomMessage"), 0x01, Name("GUIDStr"),
                   0x06, 0x00, 0x00}));
  EXPECT_ANY_THROW(StreamToMessage(first, &stream));
  // Messages made afterwards draw their own.
  const TNXCustomMessage fresh;
  EXPECT_EQ(fresh.GetGUIDStr().size(), 38u);
  EXPECT_GE(fresh.StartTime, before);
}

TEST(CustomMessage, MessageNumbers) {
  // This sets the number last given out and not the next one: after 0 comes 1.
  detail::SetMessageNumberCounter(0);
  EXPECT_EQ(NextMessageNumber(), 1u);
  detail::SetMessageNumberCounter(0xFFFFFFFD);
  EXPECT_EQ(NextMessageNumber(), 0xFFFFFFFEu);
  EXPECT_EQ(NextMessageNumber(), 1u);  // never 0xFFFFFFFF, nor 0 ("no message")
  EXPECT_EQ(NextMessageNumber(), 2u);
  // Starting right at the last valid number takes the same step to 1 as counting up to it.
  detail::SetMessageNumberCounter(0xFFFFFFFE);
  EXPECT_EQ(NextMessageNumber(), 1u);
}

TEST(CustomMessage, RetriesAndTimeouts) {
  TNXCustomMessage msg;
  std::vector<uint32_t> incremental;
  for (uint32_t n : {0u, 1u, 2u}) {
    msg.RetryCount = n;
    incremental.push_back(msg.TimeoutValue());
  }
  // The 1000 of RetryTimeout is shifted left by RetryCount, so it doubles with each retry.
  EXPECT_EQ(incremental, (std::vector<uint32_t>{1000, 2000, 4000}));
  msg.RetryCustom = true;
  msg.RetryTimeout = 5000;
  std::vector<uint32_t> custom;
  for (uint32_t n : {0u, 1u, 2u}) {
    msg.RetryCount = n;
    custom.push_back(msg.TimeoutValue());
  }
  // With RetryCustom the first two waits stay 1000 and 2000 whatever RetryTimeout says; its 5000
  // applies at a RetryCount of 2.
  EXPECT_EQ(custom, (std::vector<uint32_t>{1000, 2000, 5000}));
  msg.RetryCustom = false;
  msg.RetryCount = 33;  // shift count taken modulo 32
  // 33 modulo 32 is 1, so 5000 doubles once to 10000. C++ leaves a shift by 32 or more on a 32-bit
  // value undefined, so the count must be reduced first.
  EXPECT_EQ(msg.TimeoutValue(), 10000u);
  msg.RetryCountMax = 0;
  msg.RetryCount = 0;
  EXPECT_FALSE(msg.CanRetry());
  msg.RetryCountMax = 3;
  EXPECT_TRUE(msg.CanRetry());
}

TEST(CustomMessage, FlowOptionTextAndAsString) {
  TNXCustomMessage msg;
  EXPECT_EQ(FlowOptionsToText(&msg), "[moExpectPush+moExpectAck]");
  msg.FlowOptions = {TNXMessageFlowOption::moExpectAck, TNXMessageFlowOption::moNotifyOnACK,
                     TNXMessageFlowOption::moNotifyOnPUSH, TNXMessageFlowOption::moEncryptedPID};
  // moEncryptedPID is set but has no text here, and moNotifyOnPUSH is written as moNotifyOnPush.
  // Code that searches the text has to use these spellings.
  EXPECT_EQ(FlowOptionsToText(&msg), "[moExpectAck+moNotifyOnACK+moNotifyOnPush]");
  EXPECT_EQ(FlowOptionsToText(nullptr), "");
  msg.MsgNumber = 0xFFFFFFFF;
  msg.ResultCode = static_cast<HRESULT>(0x82002A05);
  msg.FlowOptions = {};
  // The number is printed as a signed value, which turns 0xFFFFFFFF into -1, and the result code
  // as hex digits.
  EXPECT_EQ(msg.AsString(), "Class: TNXCustomMessage, Msg: -1, Result: 82002a05, FlowOpt: []");
}

TEST(CustomMessage, DataBlock) {
  TNXStreamMessage msg;
  EXPECT_TRUE(msg.DataIsEmpty());
  msg.SetData({1, 2, 3, 4});
  // Setting an empty block does not clear the data: the four bytes are still there in the next
  // check.
  msg.SetData({});
  std::vector<uint8_t> out;
  EXPECT_EQ(msg.GetData(out), 4);
  EXPECT_EQ(out, (Bytes{1, 2, 3, 4}));
  TNXMemoryStream part;
  // The arguments are the offset and the count, and the result is 1 or 0 for success, not a number
  // of bytes.
  EXPECT_EQ(msg.GetDataBytes(3, 1, &part), 1);
  EXPECT_EQ(part.Bytes(), (Bytes{4}));
  EXPECT_EQ(msg.GetDataBytes(3, 2, &part), 0);
  // The offset has to lie inside the block even when no bytes are asked for; an offset of 0 with a
  // count of 0 succeeds and empties the target.
  EXPECT_EQ(msg.GetDataBytes(4, 0, &part), 0);
  EXPECT_EQ(msg.GetDataBytes(0, 0, &part), 1);
  EXPECT_TRUE(part.Empty());
  part.Assign({9, 9});
  // A replacement must fit into the block as it is: 3 + 2 goes past 4 and is refused whole, while
  // 2 + 2 just fits. The block does not grow.
  EXPECT_EQ(msg.ReplaceDataBytes(3, &part), 0);
  EXPECT_EQ(msg.ReplaceDataBytes(2, &part), 1);
  msg.GetData(out);
  EXPECT_EQ(out, (Bytes{1, 2, 9, 9}));
  // This fills the whole block with the given byte, so the old content is lost even though the
  // size shrinks from 4 to 3.
  msg.SetDataSize(3, 0x55);
  msg.GetData(out);
  EXPECT_EQ(out, (Bytes{0x55, 0x55, 0x55}));
}

TEST(CustomMessage, AssignAndClone) {
  TNXChannel_ConnectSocketMessage src;
  src.Tag = 7;
  src.Address = "10.0.0.1";
  src.DelayBetweenReadAndWrite = 50;  // not copied
  src.IPWaitingTimeForResponse = 9;   // copied, although not published
  src.SetStarted();
  auto clone = src.Clone();
  ASSERT_TRUE(clone);
  auto& c = static_cast<TNXChannel_ConnectSocketMessage&>(*clone);
  EXPECT_EQ(c.Tag, 7);
  EXPECT_EQ(c.Address, "10.0.0.1");
  // A clone has the identity of its source, same GUID and same number, so neither tells the two
  // apart. The started state does not come along.
  EXPECT_EQ(c.GUID(), src.GUID());
  EXPECT_EQ(c.MsgNumber, src.MsgNumber);
  EXPECT_EQ(c.DelayBetweenReadAndWrite, 0);
  EXPECT_EQ(c.IPWaitingTimeForResponse, 9);
  EXPECT_FALSE(c.Started());
  // From a message of another branch only the base fields come over.
  TNXChannel_ListenSocketMessage other;
  other.Port = 1;
  other.Assign(src);
  EXPECT_EQ(other.Tag, 7);
  // Port belongs to the listening class alone, so Assign from a connect message leaves it as it
  // was.
  EXPECT_EQ(other.Port, 1);
  TNXCustomMessageList notAMessage;
  EXPECT_THROW(other.Assign(notAMessage), foundation::EConvertError);
  const std::string before = other.GetGUIDStr();
  EXPECT_THROW(other.SetGUIDStr("not a guid"), foundation::EConvertError);
  // A refused text is not kept: the message still saves a GUID it can read back.
  EXPECT_EQ(other.GetGUIDStr(), before);
}

// The text a message keeps of its GUID is the registry form of the platform, digit for
// digit, for every field at its edges and for random GUIDs.
TEST(CustomMessage, GuidTextIsThePlatformsRegistryForm) {
  std::vector<platform::Guid> guids;
  platform::Guid edge;
  guids.push_back(edge);
  edge.D1 = 0xFFFFFFFFu;
  edge.D2 = 0xFFFF;
  edge.D3 = 0xFFFF;
  for (uint8_t& b : edge.D4) b = 0xFF;
  guids.push_back(edge);
  // The fields have zeros at the front and inside, as in 0x0A0B and 0x01, so a formatter that
  // drops leading zeros would be caught.
  guids.push_back(platform::Guid{0x0123ABCDu, 0x0A0B, 0xF00F, {0x01, 0x10, 0x9A, 0xA9, 0x0F, 0xF0, 0x7E, 0xE7}});
  for (int i = 0; i < 200; ++i) guids.push_back(platform::CreateGuid());
  TNXCustomMessage msg;
  for (const platform::Guid& guid : guids) {
    // One message takes the GUIDs in turn, so a text kept from the previous GUID would fail the
    // comparison.
    msg.SetGUID(guid);
    EXPECT_EQ(msg.GetGUIDStr(), platform::GuidToString(guid));
    EXPECT_EQ(msg.GUID(), guid);
  }
}


TEST(CustomMessage, MessagesMadeInATimeScopeTakeItsTimeAndScopesNest) {
  const platform::DateTime before = platform::Now();
  {
    TNXMessageTimeScope outer(1000.25);
    EXPECT_EQ(TNXCustomMessage().StartTime, 1000.25);
    {
      TNXMessageTimeScope inner(2000.5);
      TNXChannel_ConnectSocketMessage socket;
      EXPECT_EQ(socket.StartTime, 2000.5);
      EXPECT_NE(socket.GUID(), TNXChannel_ConnectSocketMessage().GUID());  // each its own GUID still
    }
    // The end of the inner scope brings back the outer time and not the clock; scopes therefore
    // have to end in the reverse order of their start.
    EXPECT_EQ(MessageStartTime(), 1000.25);
  }
  const TNXCustomMessage later;
  EXPECT_GE(later.StartTime, before);
  EXPECT_LE(later.StartTime, platform::Now());
}

}  // namespace custom_message_test
}  // namespace netmsg
