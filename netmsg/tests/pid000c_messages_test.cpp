// Diagnostics (protocol 000C) and multi-command batches (protocol 0012): appended streams,
// assignment, the batch operations and result-code names.
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid000c_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid000c_messages_test {

using namespace testing;  // NOLINT

// Both protocols share one list, six PID 000C classes and then three of PID 0012. Their order
// carries no meaning, since the callback below finds out the kind of each message itself.
const std::vector<std::string> kClasses = {
    "TNXPID000C_Message",          "TNXPID000C_RegistrationMessage",
    "TNXPID000C_RegisterMessage",  "TNXPID000C_UnRegisterMessage",
    "TNXPID000C_DumpMessage",      "TNXPID000C_EnableSourcesMessage",
    "TNXPID0012_Message",          "TNXPID0012_ExecuteMessage",
    "TNXPID0012_ReadBatchMessage"};

TEST(PID000C, EveryClassRoundTrips) {
  int seed = 0;
  for (const std::string& name : kClasses) {
    CheckRoundTrip(name, ++seed, [](TNXCustomMessage& msg) {
      // The three casts are independent, and a message that fits none of them goes through with no
      // change from this callback.
      if (auto* reg = dynamic_cast<TNXPID000C_RegistrationMessage*>(&msg)) {
        reg->Sources.Assign({1, 2, 3});
        reg->ResultFailed.Assign({2});
      }
      if (auto* dump = dynamic_cast<TNXPID000C_DumpMessage*>(&msg)) dump->Data.Assign({0xD0, 0xD1});
      // Adds two reads of record type 3, for records 1 and 2, each asking for groups 5 and 6. The
      // batch therefore has a list to carry in its round trip.
      if (auto* batch = dynamic_cast<TNXPID0012_Message*>(&msg)) batch->Append(3, 1, 2, 5, 6);
    });
  }
  // The source list is not registered as a class, so it can't be created by name from a stream.
  EXPECT_EQ(FindClass("TNXPID000C_SourceInfoList"), nullptr);
}

TEST(PID000C, DiagnosticStreams) {
  TNXPID000C_RegisterMessage reg;
  // The default password is 16 spaces, which is not empty and is therefore written. The two byte
  // streams follow the closing 0x00 directly, without the class name that the record messages
  // repeat there.
  EXPECT_TRUE(EndsWith(ToStream(reg), Cat({RecInt("SessionID", 0), RecInt("Category", 0),
                                           RecInt("DetailLevel", 0),
                                           Rec("Password", Str(std::string(16, ' '))), B({0x00}),
                                           B({0x02, 0x00, 0x02, 0x00})})));
  reg.Sources.Assign({4, 5});
  reg.ResultFailed.Assign({5});
  auto back = FromBytes(ToStream(reg));
  ASSERT_TRUE(back);
  auto& r = static_cast<TNXPID000C_RegisterMessage&>(*back);
  EXPECT_EQ(r.Sources.Bytes(), (Bytes{4, 5}));
  EXPECT_EQ(r.ResultFailed.Bytes(), (Bytes{5}));

  TNXPID000C_DumpMessage dump;
  dump.Data.Assign({0xAA, 0xBB, 0xCC});
  // The dump has a single byte stream: 0x02, the count 3 and the bytes.
  EXPECT_TRUE(EndsWith(ToStream(dump), Cat({RecInt("Category", 0), RecInt("Source", 0), B({0x00}),
                                            B({0x02, 0x03, 0xAA, 0xBB, 0xCC})})));
  // The enable-sources message carries its password but never its source list.
  TNXPID000C_EnableSourcesMessage enable;
  enable.Sources.Add(std::make_unique<TNXPID0007_ReadMessage>());
  // One source is in the list, yet the stream ends with the 0x00 after SessionID. A receiver gets
  // no sources from this message.
  EXPECT_TRUE(EndsWith(ToStream(enable), Cat({RecInt("SessionID", 0), B({0x00})})));
}

TEST(PID000C, Assign) {
  TNXPID000C_UnRegisterMessage source;
  source.SessionID = 12;
  source.Category = 3;
  source.Sources.Assign({1, 2});
  source.ResultFailed.Assign({2});
  TNXPID000C_UnRegisterMessage copy;
  // Longer than the source's two bytes, so leftovers of the old content would show up in the
  // comparison.
  copy.Sources.Assign({9, 9, 9});
  copy.Assign(source);
  EXPECT_EQ(copy.SessionID, 12);
  EXPECT_EQ(copy.Category, 3);
  EXPECT_EQ(copy.Sources.Bytes(), (Bytes{1, 2}));
  EXPECT_EQ(copy.ResultFailed.Bytes(), (Bytes{2}));

  // A register message takes the registration fields from any registration message.
  TNXPID000C_RegisterMessage reg;
  reg.DetailLevel = 4;
  // The source is an unregister message and the target a register message. The shared fields are
  // taken over, and the DetailLevel of 4 set before the copy survives.
  reg.Assign(source);
  EXPECT_EQ(reg.SessionID, 12);
  EXPECT_EQ(reg.DetailLevel, 4);

  // The enable-sources list is copied entry by entry: each list owns its own entries.
  TNXPID000C_EnableSourcesMessage enable;
  auto entry = std::make_unique<TNXPID0007_ReadMessage>();
  entry->RecordType = 0x21;
  enable.Sources.Add(std::move(entry));
  enable.Password = "pw";
  TNXPID000C_EnableSourcesMessage enableCopy;
  // The target already holds an entry of another class. It has to go, or the count below would be
  // 2.
  enableCopy.Sources.Add(std::make_unique<TNXPID0007_WriteMessage>());
  enableCopy.Assign(enable);
  ASSERT_EQ(enableCopy.Sources.Count(), 1);
  // Both lists own their entries, so the copy needs an object of its own and not the source's
  // pointer.
  EXPECT_NE(enableCopy.Sources.GetItem(0), enable.Sources.GetItem(0));
  // RecordType shows that the new entry carries the contents of the old one and is not just a
  // fresh object of the same class.
  EXPECT_EQ(static_cast<TNXPID0007_ReadMessage*>(enableCopy.Sources.GetItem(0))->RecordType, 0x21);
  EXPECT_EQ(enableCopy.Password, "pw");
}

TEST(PID0012, BatchOperations) {
  TNXPID0012_Message batch;
  EXPECT_FALSE(batch.FlowOptions.Contains(TNXMessageFlowOption::moPostWMProgress));
  EXPECT_EQ(batch.ProgressGranularity, 50);
  // Set before the reads are added, because Add and Append treat the tag differently, as the
  // checks below show.
  batch.Tag = 42;

  // The arguments are the record type, the first and last record and the first and last group.
  // Records 10 to 12 give three reads, and groups 1 to 2 give each of them the data 0x01, 0x00,
  // 0x02, 0x00.
  EXPECT_EQ(batch.Append(3, 10, 12, 1, 2), S_OK);
  ASSERT_EQ(batch.InMsgList.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* read = dynamic_cast<TNXPID0007_ReadMessage*>(batch.InMsgList.GetItems(i));
    // Stops here on an entry of another class, since the lines after it use the pointer.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->RecordType, 3);
    EXPECT_EQ(read->RecordNoStart, 10 + i);
    EXPECT_EQ(read->Data.Bytes(), (Bytes{0x01, 0x00, 0x02, 0x00}));
    EXPECT_EQ(read->Tag, 0);  // these reads are not tagged
    // Each read points back to the batch that holds it.
    EXPECT_EQ(read->Parent, &batch);
  }
  // Still returns S_OK: an empty range counts as nothing to do, not as a failure.
  EXPECT_EQ(batch.Append(3, 12, 10, 1, 2), S_OK);  // end below start: nothing
  EXPECT_EQ(batch.InMsgList.Count(), 3);

  // Takes a single record and a list of group ids, which keep the order given: 0x1234 comes before
  // 0x0001. Unlike the reads above, this one receives the batch's tag.
  EXPECT_EQ(batch.Add(7, 5, {0x1234, 0x0001}), S_OK);
  auto* added = static_cast<TNXPID0007_ReadMessage*>(batch.InMsgList.Last());
  EXPECT_EQ(added->Tag, 42);
  EXPECT_EQ(added->RecordNoStart, 5);
  EXPECT_EQ(added->Data.Bytes(), (Bytes{0x34, 0x12, 0x01, 0x00}));
  // Adds two reads, which brings the list from 4 to 6. The range ends at the highest 16-bit
  // number, where a 16-bit counter would wrap to 0 instead of passing the end.
  EXPECT_EQ(batch.Append(7, 65534, 65535, {0x0002}), S_OK);  // the last record number too
  EXPECT_EQ(batch.InMsgList.Count(), 6);
  EXPECT_EQ(batch.Append(7, 9, 8, {0x0002}), S_OK);
  EXPECT_EQ(batch.InMsgList.Count(), 6);

  // The batch travels with its reads.
  auto back = FromBytes(ToStream(batch));
  ASSERT_TRUE(back);
  // All six reads come back, those from Append as well as the one from Add.
  EXPECT_EQ(static_cast<TNXPID0012_Message&>(*back).InMsgList.Count(), 6);
}

TEST(PID0012, ExecuteAndReadBatch) {
  TNXPID0012_ExecuteMessage exec;
  EXPECT_TRUE(exec.ReadOnlyCommand);
  EXPECT_TRUE(exec.FlowOptions.Contains(TNXMessageFlowOption::moAssyncTransfer));
  EXPECT_TRUE(exec.Assynchronous());
  EXPECT_FALSE(exec.LastPacket());  // nothing to transfer, but the state is not set
  // The last-packet state is a flag that has to be set by this call. An empty message does not
  // count as finished on its own.
  exec.SetLastPacket();
  EXPECT_TRUE(exec.LastPacket());

  TNXPID0012_ReadBatchMessage read;
  EXPECT_TRUE(read.FlowOptions.Contains(TNXMessageFlowOption::moNotifyOnPUSH));
  EXPECT_TRUE(read.FlowOptions.Contains(TNXMessageFlowOption::moResetHeartBeat));
  EXPECT_TRUE(read.FlowOptions.Contains(TNXMessageFlowOption::moAssyncTransfer));
  EXPECT_FALSE(read.FlowOptions.Contains(TNXMessageFlowOption::moPostWMProgress));

  // A copied execute message runs the same command: ReadOnlyCommand comes from the source.
  TNXPID0012_ExecuteMessage writeExec;
  writeExec.ReadOnlyCommand = false;
  TNXPID0012_ExecuteMessage copy;
  // This copy alone would prove little, because true is also the default. The next one, from a
  // source set to false, shows that the value really is copied.
  copy.Assign(exec);
  EXPECT_TRUE(copy.ReadOnlyCommand);
  copy.Assign(writeExec);
  EXPECT_FALSE(copy.ReadOnlyCommand);
}

TEST(PID000C, ErrorString) {
  struct Case {
    const char* className;
    uint32_t code;
    const char* name;
  };
  // Some rows use derived classes to show that they answer with the names of their family.
  // 0x82000C00 and 0x02000C00 differ in the top bit alone and have an error and a success name,
  // while PID 0012 has no name for 0x02001200.
  const Case cases[] = {
      {"TNXPID000C_Message", 0x82000C00, "E_PID000C_ERROR"},
      {"TNXPID000C_DumpMessage", 0x82000C01, "E_PID000C_UNKNOWN_CMD"},
      {"TNXPID000C_Message", 0x02000C00, "S_PID000C_RESULT"},
      {"TNXPID000C_Message", 0x82000C02, ""},
      {"TNXPID0012_Message", 0x82001200, "E_PID0012_RESULT_FAILURE"},
      {"TNXPID0012_ReadBatchMessage", 0x82001201, "E_PID0012_INVALID_COMMAND"},
      {"TNXPID0012_Message", 0x82001202, ""},
      {"TNXPID0012_Message", 0x02001200, ""},
  };
  for (const Case& c : cases) {
    // The trace shows the class and the code, the latter in decimal.
    SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.code));
    auto msg = CreateByName(c.className);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->ErrorString(static_cast<HRESULT>(c.code)), c.name);
  }
  EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(0x82000C01)), "E_PID000C_UNKNOWN_CMD");
}

}  // namespace pid000c_messages_test
}  // namespace netmsg
