// Event messages (protocol 0003): streams with the two result streams, bank descriptors
// and their list, chunk flags and the family's result-code names.
#include "netmsg/channel_messages.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid0003_messages_test {

using namespace testing;  // NOLINT

// BankInfo and BankInfoList are left out because they are no messages; EveryClassRoundTrips looks
// them up by class name after its loop.
const std::vector<std::string> kClasses = {
    "TNXPID0003_Message",          "TNXPID0003_BufferEventMessage",
    "TNXPID0003_BufferEvent_V1_Message", "TNXPID0003_BufferEvent_V2_Message",
    "TNXPID0003_LiveEventMessage", "TNXPID0003_FirstSyncMessage",
    "TNXPID0003_FirstSyncExMessage", "TNXPID0003_RegisterLiveMessage"};

TEST(PID0003, EveryClassRoundTrips) {
  int seed = 0;
  for (const std::string& name : kClasses) {
    CheckRoundTrip(name, ++seed, [](TNXCustomMessage& msg) {
      // The static cast is unchecked, so each class in the list must derive from
      // TNXPID0003_Message.
      auto& m = static_cast<TNXPID0003_Message&>(msg);
      // The two result streams differ in length and content, so writing or reading them in the
      // wrong order changes the result.
      m.ResultSuccess.Assign({0x11, 0x12});
      m.ResultFailure.Assign({0x21});
      if (auto* ex = dynamic_cast<TNXPID0003_FirstSyncExMessage*>(&msg)) {
        // The arguments are BankID, LowerID and UpperID. One item has an open upper end and the
        // other a closed range, so both kinds travel.
        ex->BankList.Add(std::make_unique<TNXPID0003_BankInfo>(0, 100, 0xFFFFFFFF));
        ex->BankList.Add(std::make_unique<TNXPID0003_BankInfo>(7, 5, 9));
      }
    });
  }
  EXPECT_NE(FindClass("TNXPID0003_BankInfo"), nullptr);
  EXPECT_NE(FindClass("TNXPID0003_BankInfoList"), nullptr);
  TNXPID0003_LiveEventMessage live;
  EXPECT_NE(dynamic_cast<INXPID0003_Message*>(&live), nullptr);
  EXPECT_TRUE(live.ExpectACK());
}

// Builds the bytes of one descriptor: class name, the byte 0x01, five records and the closing
// 0x00. The numbers are signed because the records carry 0xFFFFFFFF as -1, so a caller passes -1
// for an open UpperID or Count.
Bytes BankInfoPart(uint8_t bank, int32_t lower, int32_t upper, int32_t count, int32_t error) {
  return Cat({Str("TNXPID0003_BankInfo"), B({0x01}), RecInt("BankID", bank), RecInt("LowerID", lower),
              RecInt("UpperID", upper), RecInt("Count", count), RecInt("Error", error), B({0x00})});
}

TEST(PID0003, DefaultStreams) {
  const std::string v1 = "TNXPID0003_BufferEvent_V1_Message";
  TNXPID0003_BufferEvent_V1_Message read1;
  // UpperID and Count start at 0xFFFFFFFF here and show as -1. Behind the class name there are no
  // Data bytes, just the counts 0 of the two result streams.
  EXPECT_TRUE(EndsWith(
      ToStream(read1),
      Cat({RecInt("DataSize", 0), RecBool("ChunkEnabled", false), RecInt("ChunkParentMsgNumber", 0),
           RecEmptySet("Banks"), RecEmptySet("Options"), RecInt("LowerID", 0), RecInt("UpperID", -1),
           RecInt("Count", -1), B({0x00}), Str(v1), B({0x02, 0x00, 0x02, 0x00})})));
  TNXPID0003_BufferEvent_V2_Message read2;
  // V2 differs from V1 in its defaults too: it has one Bank number in place of the Banks set, and
  // UpperID and Count start at 0 instead of -1.
  EXPECT_TRUE(Contains(ToStream(read2), Cat({RecInt("ChunkParentMsgNumber", 0), RecInt("Bank", 0),
                                             RecInt("LowerID", 0), RecInt("UpperID", 0), RecInt("Count", 0),
                                             B({0x00})})));

  // A new bank descriptor: UpperID and Count 0xFFFFFFFF, Error 0.
  TNXPID0003_FirstSyncMessage sync;
  const Bytes syncBytes = ToStream(sync);
  // The descriptor's fields are records of the message itself, with the prefix "BankParams.".
  // There is no nested class name as there is for the items of a bank list.
  EXPECT_TRUE(Contains(syncBytes, Cat({RecInt("BankParams.BankID", 0), RecInt("BankParams.LowerID", 0),
                                       RecInt("BankParams.UpperID", -1), RecInt("BankParams.Count", -1),
                                       RecInt("BankParams.Error", 0), B({0x00})})));
  auto back = FromBytes(syncBytes);
  ASSERT_TRUE(back);
  // The -1 on the stream must come back as the unsigned 0xFFFFFFFF and not fail a range check.
  EXPECT_EQ(static_cast<TNXPID0003_FirstSyncMessage&>(*back).BankParams.UpperID, 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<TNXPID0003_FirstSyncMessage&>(*back).BankParams.Count, 0xFFFFFFFFu);

  TNXPID0003_RegisterLiveMessage live;
  live.EventGroup = {TNXEventType::eg_Security, TNXEventType::eg_Diagnostic};
  // After 0x0B come the names of the members. The first 0x00 closes the set, the second closes the
  // message's records.
  EXPECT_TRUE(Contains(ToStream(live), B({Name("EventGroup"), 0x0B, Name("eg_Security"),
                                          Name("eg_Diagnostic"), 0x00, 0x00})));

  // The result streams follow the Data bytes, each as count and bytes.
  TNXPID0003_LiveEventMessage event;
  event.SetData({0xD0});
  event.ResultSuccess.Assign({0x51, 0x52});
  event.ResultFailure.Assign({0x61});
  // 0xD0 is the Data byte; 0x02 0x02 counts the two success bytes 0x51 0x52, and 0x02 0x01 counts
  // the failure byte 0x61.
  EXPECT_TRUE(EndsWith(ToStream(event), Cat({Str("TNXPID0003_LiveEventMessage"),
                                              B({0xD0, 0x02, 0x02, 0x51, 0x52, 0x02, 0x01, 0x61})})));
}

TEST(PID0003, BankList) {
  const std::string ex = "TNXPID0003_FirstSyncExMessage";
  TNXPID0003_FirstSyncExMessage msg;
  // No items: just the count 0 after the result streams.
  EXPECT_TRUE(EndsWith(ToStream(msg), Cat({Str(ex), B({0x02, 0x00, 0x02, 0x00, 0x02, 0x00})})));

  msg.BankList.Add(std::make_unique<TNXPID0003_BankInfo>(3, 41, 0xFFFFFFFF));
  const Bytes two = ToStream(msg);
  // Each item's class name stands twice, once as the list's entry and once at the start of the
  // descriptor. Count was not passed to the constructor and keeps its default, shown as -1.
  EXPECT_TRUE(EndsWith(two, Cat({B({0x02, 0x01}), Str("TNXPID0003_BankInfo"), BankInfoPart(3, 41, -1, -1, 0)})));
  auto back = FromBytes(two);
  ASSERT_TRUE(back);
  // This refers into the message that back owns. It is used again below with its one item, so back
  // must stay alive until then.
  auto& list = static_cast<TNXPID0003_FirstSyncExMessage&>(*back).BankList;
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->BankID, 3);
  EXPECT_EQ(list.Items(0)->LowerID, 41u);

  // Reading an empty list empties a list that held items.
  TNXMemoryStream s;
  {
    TNXWriter w(s);
    TNXPID0003_BankInfoList empty;
    empty.Write_Data(w);
  }
  EXPECT_EQ(s.Bytes(), B({0x02, 0x00}));
  // The reader starts at the stream's current position, which has to be the first byte of the
  // count.
  s.SetPosition(0);
  TNXReader r(s);
  list.Read_Data(r);
  EXPECT_EQ(list.Count(), 0);

  // Entries that name no bank-descriptor class are skipped, registered or not; the
  // descriptor after them is still found where its class name stands.
  for (const char* stranger : {"TNXUnknownThing", "TNXChannel_ConnectSocketMessage"}) {
    SCOPED_TRACE(stranger);
    TNXMemoryStream bytes;
    // The count says 2, but the stranger's entry is a bare name with no body. The reader drops
    // that name and goes on with the next one, so one item is left in the list although two were
    // announced.
    bytes.Assign(Cat({B({0x02, 0x02}), Str(stranger), Str("TNXPID0003_BankInfo"), BankInfoPart(5, 1, 2, 3, 4)}));
    TNXReader reader(bytes);
    TNXPID0003_BankInfoList read;
    read.Read_Data(reader);
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Items(0)->BankID, 5);
    EXPECT_EQ(read.Items(0)->Error, 4);
  }

  // A count beyond the bytes left is refused before anything is read.
  TNXMemoryStream huge;
  // 0x04 announces a four-byte number, low byte first: 0x7FFFFFFF, or 2147483647 items with no
  // byte behind it. The read must throw before it makes room for them.
  huge.Assign({0x04, 0xFF, 0xFF, 0xFF, 0x7F});
  TNXReader hugeReader(huge);
  TNXPID0003_BankInfoList refused;
  EXPECT_THROW(refused.Read_Data(hugeReader), EReadError);

  // Assign: one new descriptor per item; another kind of source is refused.
  TNXPID0003_FirstSyncExMessage copy;
  // The copy starts with two items and the source has one, so a count of 1 afterwards shows that
  // Assign empties the list first.
  copy.BankList.Add(std::make_unique<TNXPID0003_BankInfo>());
  copy.BankList.Add(std::make_unique<TNXPID0003_BankInfo>());
  copy.Assign(msg);
  ASSERT_EQ(copy.BankList.Count(), 1);
  // Add takes a unique_ptr, so each list owns its descriptors. Two lists holding the same pointer
  // would both delete it.
  EXPECT_NE(copy.BankList.Items(0), msg.BankList.Items(0));
  EXPECT_EQ(copy.BankList.Items(0)->LowerID, 41u);
  TNXPID0003_BankInfo info;
  EXPECT_THROW(copy.BankList.Assign(info), foundation::Exception);
  EXPECT_THROW(info.Assign(copy.BankList), foundation::Exception);
}

TEST(PID0003, ChunkFlags) {
  struct Case {
    bool enabled;
    uint32_t parent;
    bool async, chunk, chunkParent;
  };
  // Assynchronous follows ChunkEnabled alone. With it on, the parent number decides: 0 makes the
  // message the chunk parent, 17 makes it a chunk. With it off, the parent number has no effect
  // and all three are false.
  const Case cases[] = {
      {true, 0, true, false, true},
      {true, 17, true, true, false},
      {false, 0, false, false, false},
      {false, 17, false, false, false},
  };
  for (const Case& c : cases) {
    TNXPID0003_BufferEvent_V2_Message msg;
    msg.ChunkEnabled = c.enabled;
    msg.ChunkParentMsgNumber = c.parent;
    EXPECT_EQ(msg.Assynchronous(), c.async) << c.enabled << " " << c.parent;
    EXPECT_EQ(msg.IsEventChunk(), c.chunk) << c.enabled << " " << c.parent;
    EXPECT_EQ(msg.IsEventChunkParent(), c.chunkParent) << c.enabled << " " << c.parent;
  }
}

TEST(PID0003, AssignReplacesResultStreams) {
  TNXPID0003_BufferEvent_V1_Message source;
  source.ResultSuccess.Assign({1, 2});
  source.ResultFailure.Assign({3});
  source.Banks = {TNXEventType::eg_Access};
  source.LowerID = 12;
  TNXPID0003_BufferEvent_V1_Message target;
  // The target's streams are longer than the source's, 4 bytes against 2 and 2 against 1, so an
  // old tail left behind would show.
  target.ResultSuccess.Assign({9, 9, 9, 9});
  target.ResultFailure.Assign({9, 9});
  target.Assign(source);
  EXPECT_EQ(target.ResultSuccess.Bytes(), (Bytes{1, 2}));
  EXPECT_EQ(target.ResultFailure.Bytes(), (Bytes{3}));
  EXPECT_EQ(target.Banks, source.Banks);
  EXPECT_EQ(target.LowerID, 12u);
}

TEST(PID0003, ErrorStrings) {
  // The empty names cover the code after the last one, a higher code in the same family, and the
  // first code without its failure bit.
  const std::pair<uint32_t, const char*> cases[] = {
      {0x82000300, "E_PID0003_RESULT_FAILURE"},
      {0x82000301, "E_PID0003_NO_EVENTS"},
      {0x82000302, "E_PID0003_INVALID_COMMAND"},
      {0x82000303, ""},
      {0x820003FF, ""},
      {0x02000300, ""},
  };
  TNXPID0003_Message msg;
  for (const auto& [code, name] : cases) {
    EXPECT_EQ(msg.ErrorString(static_cast<HRESULT>(code)), name) << std::hex << code;
    // The free function must agree with the message's own lookup, for codes without a name as
    // well.
    EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(code)), name) << std::hex << code;
  }
}

}  // namespace pid0003_messages_test
}  // namespace netmsg
