// Module programming messages (protocol 000D): default streams, round trips, the read-all
// list, the extended physical write's data map, read progress and result-code names.
#include "netmsg/pid000d_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid000d_messages_test {

using namespace testing;  // NOLINT

// The default serial number is 16 zeros. It is not empty, so its record is present in the default
// streams too.
const Bytes kSerial = Rec("SerialNo", Str("0000000000000000"));

// One row per class. The records in own are compared between SerialNo and the closing 0x00, so
// their order matters as much as their values.
struct DefaultCase {
  const char* name;
  Bytes own;  // records after SerialNo, in their default state
};

const std::vector<DefaultCase>& Cases() {
  // Built on the first call and shared from then on, so the reference returned stays valid until
  // the program ends.
  static const std::vector<DefaultCase> cases = {
      {"TNXPID000D_Message", {}},
      {"TNXPID000D_BeginMessage", RecInt("Timeout", 30)},
      {"TNXPID000D_EndMessage", {}},
      {"TNXPID000D_EndWithBlockCounterMessage",
       Cat({RecInt("BlockCounterLevel1", 0), RecInt("BlockCounterLevel2", 0)})},
      {"TNXPID000D_ReadMessage", {}},
      {"TNXPID000D_ReadFunctionMessage", RecInt("StatusNumber", 0)},
      {"TNXPID000D_ReadPhysicalMessage", Cat({RecInt("Address", 0), RecInt("Length", 0)})},
      {"TNXPID000D_ReadVirtualMessage", Cat({RecInt("DataType", 0), RecInt("Number", 0)})},
      {"TNXPID000D_WriteMessage", RecBool("WriteToModule", true)},
      {"TNXPID000D_WriteFunctionMessage",
       Cat({RecBool("WriteToModule", true), RecInt("StatusNumber", 0)})},
      {"TNXPID000D_WritePhysicalMessage",
       Cat({RecBool("WriteToModule", true), RecInt("Address", 0)})},
      {"TNXPID000D_WriteXPhysicalMessage",
       Cat({RecBool("WriteToModule", true), RecInt("Address", 0), RecInt("DataMapSize", 0)})},
      {"TNXPID000D_WriteVirtualMessage",
       Cat({RecBool("WriteToModule", true), RecInt("DataType", 0), RecInt("Number", 0)})},
      {"TNXPID000D_DeleteMessage", {}},
      {"TNXPID000D_DeleteWithBlockCounterMessage",
       Cat({RecInt("BlockCounterLevel1", 0), RecInt("BlockCounterLevel2", 0)})},
      {"TNXPID000D_CopyMessage", {}},  // an empty destination is left out
      {"TNXPID000D_GetListMessage", {}},
      {"TNXPID000D_ReadAllMessage", RecInt("Timeout", 0)},
      {"TNXPID000D_SyncModuleMessage", {}},
  };
  return cases;
}

// Kept out of the table because progress messages don't have its DataSize and SerialNo start.
const std::vector<std::string> kProgress = {
    "TNXPID000D_ReadProgress", "TNXPID000D_ReadFunctionProgress",
    "TNXPID000D_ReadPhysicalProgress", "TNXPID000D_ReadVirtualProgress"};

std::vector<std::string> Pid000DClasses() {
  std::vector<std::string> names;
  // Taking the names from the table means that a new row there is covered by the round trips as
  // well.
  for (const DefaultCase& c : Cases()) names.push_back(c.name);
  names.insert(names.end(), kProgress.begin(), kProgress.end());
  return names;
}

TEST(PID000D, EveryClassStreamsItsDefaultsAndRoundTrips) {
  for (const DefaultCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    auto msg = CreateByName(c.name);
    ASSERT_TRUE(msg);
    // After the property block comes the class name again. The read-all message adds its list,
    // which is 0x02 and count 0 while empty; the others stop at the name because there is no data.
    const Bytes tail = std::string(c.name) == "TNXPID000D_ReadAllMessage"
                           ? B({0x00, Str(c.name), 0x02, 0x00})  // the empty list, no Data
                           : B({0x00, Str(c.name)});
    EXPECT_TRUE(EndsWith(ToStream(*msg),
                         Cat({RecInt("DataSize", 0), kSerial, c.own, tail})));
  }
  TNXPID000D_ReadPhysicalProgress progress;
  // For a progress message the stream stops at the 0x00, without a second class name. The base's
  // ItemCount and ReadLength come before the class's own Address.
  EXPECT_TRUE(EndsWith(ToStream(progress), Cat({RecInt("ItemCount", 0), RecInt("ReadLength", 0),
                                                RecInt("Address", 0), B({0x00})})));

  int seed = 0;
  for (const std::string& name : Pid000DClasses()) {
    CheckRoundTrip(name, ++seed, [](TNXCustomMessage& msg) {
      // Eight bytes with a single one set at the end, so a map that is cut short or shifted would
      // differ.
      if (auto* x = dynamic_cast<TNXPID000D_WriteXPhysicalMessage*>(&msg))
        x->DataMap.Assign({0, 0, 0, 0, 0, 0, 0, 1});
      if (auto* all = dynamic_cast<TNXPID000D_ReadAllMessage*>(&msg)) {
        // Two classes of read are put in the list, so each entry has to be rebuilt from its own
        // class name.
        all->MsgList.Add(std::make_unique<TNXPID000D_ReadFunctionMessage>());
        all->MsgList.Add(std::make_unique<TNXPID000D_ReadVirtualMessage>());
      }
    });
  }
  // The temporary object lives until the end of this statement, so get() can be used here. A null
  // result would also give null from the cast and fail the test without a crash.
  EXPECT_NE(dynamic_cast<INXPID000D_Message*>(CreateByName("TNXPID000D_CopyMessage").get()), nullptr);
}

TEST(PID000D, ReadAllCarriesItsReadsInTheList) {
  TNXPID000D_ReadAllMessage all;
  all.Timeout = 60;
  // Different addresses make it possible to check the order of the list after the trip.
  for (uint32_t address : {0x100u, 0x200u}) {
    auto read = std::make_unique<TNXPID000D_ReadPhysicalMessage>();
    read->Address = address;
    read->Length = 64;
    all.MsgList.Add(std::move(read));
  }
  const Bytes bytes = ToStream(all);
  // After the properties: the class name and the list (count 2, then each read's stream).
  EXPECT_TRUE(Contains(bytes, Cat({RecInt("Timeout", 60), B({0x00}), Str("TNXPID000D_ReadAllMessage"),
                                   B({0x02, 0x02}), Str("TNXPID000D_ReadPhysicalMessage")})));
  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  auto& list = static_cast<TNXPID000D_ReadAllMessage&>(*back).MsgList;
  // The loop below takes two entries, so a wrong count has to end the test first.
  ASSERT_EQ(list.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(list.GetItems(i)->Is<TNXPID000D_ReadPhysicalMessage>());
    const auto& read = static_cast<const TNXPID000D_ReadPhysicalMessage&>(*list.GetItems(i));
    EXPECT_EQ(read.Address, i == 0 ? 0x100u : 0x200u);
    EXPECT_EQ(read.Length, 64u);
  }
  // The reads travel in the list, and Data stays empty.
  EXPECT_TRUE(static_cast<TNXPID000D_ReadAllMessage&>(*back).Data.Empty());

  // A copy has copies of the reads.
  TNXPID000D_ReadAllMessage copy;
  copy.Assign(all);
  ASSERT_EQ(copy.MsgList.Count(), 2);
  // Different pointers show that the copy made its own reads, which both lists can then delete
  // independently.
  EXPECT_NE(copy.MsgList.GetItems(0), all.MsgList.GetItems(0));
}

TEST(PID000D, ExtendedPhysicalWriteAppendsItsMap) {
  TNXPID000D_WriteXPhysicalMessage write;
  write.Address = 0x40;
  write.SetData({0xD1, 0xD2});
  // The test sets no DataMapSize. The 8 expected below follows from the length of this map.
  write.DataMap.Assign(Bytes(8, 0));
  const Bytes bytes = ToStream(write);
  // The map comes last, after the two data bytes, and has no count in front. Its length is known
  // from DataMapSize in the property block.
  EXPECT_TRUE(EndsWith(bytes, Cat({RecInt("Address", 0x40), RecInt("DataMapSize", 8), B({0x00}),
                                   Str("TNXPID000D_WriteXPhysicalMessage"), B({0xD1, 0xD2}),
                                   Bytes(8, 0)})));
  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(static_cast<TNXPID000D_WriteXPhysicalMessage&>(*back).DataMap.Bytes(), Bytes(8, 0));

  // A map cut short is refused.
  TNXMemoryStream s;
  // Takes three of the eight map bytes away. DataMapSize still says 8 with five left, so reading
  // must throw and not return a short map.
  s.Assign(Bytes(bytes.begin(), bytes.end() - 3));
  std::unique_ptr<TNXCustomMessage> msg;
  EXPECT_THROW(StreamToMessage(msg, &s), EReadError);

  // A copy sends the same map, however often it is copied.
  TNXPID000D_WriteXPhysicalMessage copy;
  // Ten old bytes, more than the source has, would make the stream longer if Assign kept or
  // extended them.
  copy.DataMap.Assign({5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
  copy.Assign(write);
  copy.Assign(write);
  // Compares the whole stream, so the address, the data and DataMapSize must match as well as the
  // map.
  EXPECT_EQ(ToStream(copy), bytes);
}

TEST(PID000D, ProgressTakesOnlyItsKindOfRead) {
  TNXPID000D_ReadFunctionMessage function;
  function.SerialNo = "0000000000000042";
  function.StatusNumber = 17;
  // Four bytes of data, which the base progress reports as ReadLength 4.
  function.SetData({1, 2, 3, 4});
  TNXPID000D_ReadPhysicalMessage physical;
  physical.Address = 0x1234;
  TNXPID000D_ReadVirtualMessage virt;
  // Both numbers have a bit set above the low 16, to show below what the progress message keeps of
  // them.
  virt.DataType = 0x10005;
  virt.Number = 0x20006;

  TNXPID000D_ReadProgress base;
  base.SetMessage(&function);
  EXPECT_EQ(base.ReadSerialNo, "0000000000000042");
  EXPECT_EQ(base.ReadLength, 4);

  TNXPID000D_ReadPhysicalProgress physicalProgress;
  // Taken as a reference, so that the check after the wrong kind of read covers all streamed
  // fields at once.
  const Bytes before = ToStream(physicalProgress);
  physicalProgress.SetMessage(&function);  // another kind: unchanged
  EXPECT_EQ(ToStream(physicalProgress), before);
  physicalProgress.SetMessage(&physical);
  EXPECT_EQ(physicalProgress.Address, 0x1234u);
  EXPECT_EQ(physicalProgress.ReadLength, 0);  // the base step is not run

  TNXPID000D_ReadFunctionProgress functionProgress;
  functionProgress.SetMessage(&function);
  EXPECT_EQ(functionProgress.Status, 17u);
  // The function progress takes the status number but not the serial number, although the read has
  // one. That comes from the base step, which is not run here.
  EXPECT_EQ(functionProgress.ReadSerialNo, "");
  // A null message is accepted and leaves the earlier status of 17 in place.
  functionProgress.SetMessage(nullptr);
  EXPECT_EQ(functionProgress.Status, 17u);

  TNXPID000D_ReadVirtualProgress virtualProgress;
  virtualProgress.SetMessage(&virt);
  // Just the low 16 bits arrive: 0x10005 becomes 5 and, in the next line, 0x20006 becomes 6.
  EXPECT_EQ(virtualProgress.DataType, 5);
  EXPECT_EQ(virtualProgress.DataNumber, 6);
}

TEST(PID000D, ErrorStrings) {
  struct Case {
    uint32_t code;
    const char* name;
  };
  // The success names end at 0x02000D05 and the error names at 0x82000D0A, and the code after each
  // is unnamed. The number 06 has a name as an error but none as a success.
  const Case cases[] = {
      {0x02000D00, "S_PID000D_SUCCESS"},         {0x02000D05, "S_PID000D_ALREADY_OPEN"},
      {0x02000D06, ""},                          {0x82000D00, "E_PID000D_RESULT_FAILURE"},
      {0x82000D06, "E_PID000D_TOKEN_OWNED"},     {0x82000D0A, "E_PID000D_FILE_ERROR"},
      {0x82000D0B, ""},                          {0x82000DFF, ""},
  };
  TNXPID000D_Message msg;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(msg.ErrorString(static_cast<HRESULT>(c.code)), c.name);
    // The lookup without a message must give the same name as the message itself, including the
    // empty string for unnamed codes.
    EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(c.code)), c.name);
  }
}

}  // namespace pid000d_messages_test
}  // namespace netmsg
