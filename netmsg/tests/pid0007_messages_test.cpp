// Record messages (protocol 0007): streams with result streams, masks and record lists,
// feature-group ids, assignment and the family's result-code names.
#include "netmsg/pid0007_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid0007_messages_test {

using namespace testing;  // NOLINT

// Names are passed as strings because CheckRoundTrip finds the class by name. A class missing from
// this list gets no round trip in this test, so a new PID 0007 message has to be added here.
const std::vector<std::string> kClasses = {
    "TNXPID0007_Message",           "TNXPID0007_ReadMessage",
    "TNXPID0007_ZoneStatusMessage", "TNXPID0007_DoorStatusMessage",
    "TNXPID0007_VirtualInputStatusMessage", "TNXPID0007_PGMStatusMessage",
    "TNXPID0007_AreaStatusMessage", "TNXPID0007_ModuleStatusMessage",
    "TNXPID0007_WriteMessage",      "TNXPID0007_WriteWithBlockCounterMessage",
    "TNXPID0007_CopyMessage",       "TNXPID0007_DefaultMessage",
    "TNXPID0007_RecordListMessage", "TNXPID0007_RegisteredModuleInfoMessage"};

TEST(PID0007, EveryClassRoundTrips) {
  // Each class gets its own seed, 1 for the first name up to 14 for the last one.
  int seed = 0;
  for (const std::string& name : kClasses) {
    CheckRoundTrip(name, ++seed, [](TNXCustomMessage& msg) {
      // The unchecked cast holds because the list above names TNXPID0007_Message and its
      // descendants. A name from another family would make it undefined behaviour.
      auto& m = static_cast<TNXPID0007_Message&>(msg);
      // The two result streams get different lengths and bytes, four against one, so that one
      // can't pass for the other.
      m.ResultSuccess.Assign({0x01, 0x00, 0x01, 0xAB});
      m.ResultFailure.Assign({0x02});
      // The mask belongs to the copy and default messages, so the callback probes for them at run
      // time. For the other classes the cast gives null and the step is skipped.
      if (auto* copy = dynamic_cast<TNXPID0007_CopyMessage*>(&msg)) copy->AffectedRecordMask.Assign({0x0F});
      if (auto* def = dynamic_cast<TNXPID0007_DefaultMessage*>(&msg)) def->AffectedRecordMask.Assign({0xF0, 1});
      if (auto* list = dynamic_cast<TNXPID0007_RecordListMessage*>(&msg)) {
        auto record = std::make_unique<TNXPID0007_ModuleStatusMessage>();
        record->RecordType = 0x40;
        record->SetData({5, 6});
        // The list takes ownership, so record is empty after this line and must be filled before
        // it.
        list->Records.Add(std::move(record));
        // The second record stays in its default state and is of another class, so the list holds
        // a filled and an unfilled record side by side.
        list->Records.Add(std::make_unique<TNXPID0007_WriteMessage>());
      }
    });
  }
  TNXPID0007_ReadMessage read;
  EXPECT_NE(dynamic_cast<INXPID0007_Message*>(&read), nullptr);
  EXPECT_TRUE(read.ExpectACK() && read.ExpectPUSH());
}

TEST(PID0007, DefaultStreams) {
  // These three records come just before the class's own ones in both checks below. EndsWith
  // leaves out of the comparison whatever is streamed ahead of DataSize.
  const Bytes base = Cat({RecInt("DataSize", 0), RecInt("RecordType", 0), RecInt("RecordNoStart", 0)});
  // The copy: DestRecordNoStart 0, then after the two result streams the mask count 0.
  TNXPID0007_CopyMessage copy;
  // The 0x00 closes the property block and the class name follows it again. Each byte stream is
  // then written as 0x02, a count and its bytes, so three empty streams give three pairs of 0x02,
  // 0x00.
  EXPECT_TRUE(EndsWith(ToStream(copy), Cat({base, RecInt("DestRecordNoStart", 0), B({0x00}),
                                            Str("TNXPID0007_CopyMessage"), B({0x02, 0x00, 0x02, 0x00, 0x02, 0x00})})));
  copy.AffectedRecordMask.Assign({0x81, 0x42});
  copy.ResultSuccess.Assign({0x10});
  // Read from the left: ResultSuccess has count 1 and byte 0x10, ResultFailure has count 0, and
  // the mask has count 2 and bytes 0x81, 0x42. The mask must stay last.
  EXPECT_TRUE(EndsWith(ToStream(copy), B({0x02, 0x01, 0x10, 0x02, 0x00, 0x02, 0x02, 0x81, 0x42})));

  TNXPID0007_WriteWithBlockCounterMessage write;
  // There is no mask in this message, so the tail ends after the two empty result streams.
  EXPECT_TRUE(EndsWith(ToStream(write), Cat({base, RecInt("BlockCounterLevel1", 0), RecInt("BlockCounterLevel2", 0),
                                             B({0x00}), Str("TNXPID0007_WriteWithBlockCounterMessage"),
                                             B({0x02, 0x00, 0x02, 0x00})})));
}

TEST(PID0007, RecordListStream) {
  const std::string name = "TNXPID0007_RegisteredModuleInfoMessage";
  TNXPID0007_RegisteredModuleInfoMessage list;
  // Taken before a record is added, because the offsets worked out below fit just the stream of an
  // empty list.
  const Bytes empty = ToStream(list);
  // Signature, class name, property block, class name, (no Data), both result streams, the
  // property block once more, the class name again and the empty list.
  const Bytes head = Cat({B({"TPF0"}), Str(name)});
  const Bytes blockTail = Cat({RecInt("DataSize", 0), RecInt("RecordType", 0), RecInt("RecordNoStart", 0), B({0x00})});
  // The block occurs twice in the stream and std::search returns the first match, which is the end
  // of the first block.
  const auto blockEnd = std::search(empty.begin(), empty.end(), blockTail.begin(), blockTail.end());
  // This has to stop the test, because the next line steps forward from blockEnd and would leave
  // the buffer if nothing had been found.
  ASSERT_NE(blockEnd, empty.end());
  // The block starts right after the signature and first class name and includes its closing 0x00,
  // so that it can be reused whole in the comparison below.
  const Bytes block(empty.begin() + static_cast<long>(head.size()), blockEnd + static_cast<long>(blockTail.size()));
  EXPECT_TRUE(StartsWith(block, Cat({Str(name), B({0x01})})));
  // The class name shows up five times in all: in the head, at the start of both blocks and once
  // after each block.
  EXPECT_EQ(empty, Cat({head, block, Str(name), B({0x02, 0x00, 0x02, 0x00}), block, Str(name), B({0x02, 0x00})}));

  // When the repeated class name differs, the list is not read.
  Bytes renamed = empty;
  const Bytes other = Str("TNXPID0007_RecordListMessageX");
  // Cuts off the two bytes of the empty list (0x02, 0x00) and the class name in front of them. The
  // changed name is then the last thing in the stream, so an attempt to read a list would find no
  // bytes.
  renamed.resize(renamed.size() - 2 - Str(name).size());
  renamed = Cat({renamed, other});
  auto quiet = FromBytes(renamed);
  ASSERT_TRUE(quiet);
  EXPECT_EQ(static_cast<TNXPID0007_RecordListMessage&>(*quiet).Records.Count(), 0);

  // Two different classes are used, and the copy message adds a mask to its own stream. The second
  // record is found correctly only if the first one is read to its exact end.
  list.Records.Add(std::make_unique<TNXPID0007_ZoneStatusMessage>());
  list.Records.Add(std::make_unique<TNXPID0007_CopyMessage>());
  auto back = FromBytes(ToStream(list));
  ASSERT_TRUE(back);
  auto& read = static_cast<TNXPID0007_RegisteredModuleInfoMessage&>(*back);
  ASSERT_EQ(read.Records.Count(), 2);
  EXPECT_EQ(read.Records.GetItems(0)->ClassName(), "TNXPID0007_ZoneStatusMessage");
  EXPECT_EQ(read.Records.GetItems(1)->ClassName(), "TNXPID0007_CopyMessage");

  // Assign copies the records.
  TNXPID0007_RegisteredModuleInfoMessage copy;
  copy.Assign(list);
  ASSERT_EQ(copy.Records.Count(), 2);
  // Compares pointers, not contents: both lists own their records, so a shared pointer would be
  // deleted twice.
  EXPECT_NE(copy.Records.GetItems(0), list.Records.GetItems(0));
}

TEST(PID0007, AddGroups) {
  // The groups run from start to end with both ends included, and appended is what AddGroups
  // should add to Data for them.
  struct Case {
    uint16_t start, end;
    Bytes appended;
  };
  // Ids are two bytes with the low byte first, so 0x0102 becomes 0x02, 0x01. A start above the end
  // adds nothing. The rows ending at 0xFFFF matter because a 16-bit counter tested with <= would
  // wrap to 0 and loop forever.
  const Case cases[] = {
      {5, 7, {0x05, 0x00, 0x06, 0x00, 0x07, 0x00}},
      {7, 5, {}},
      {0xFFFF, 0xFFFF, {0xFF, 0xFF}},
      {0xFFFE, 0xFFFF, {0xFE, 0xFF, 0xFF, 0xFF}},
      {0x0102, 0x0102, {0x02, 0x01}},
  };
  for (const Case& c : cases) {
    TNXPID0007_ReadMessage read;
    // Puts 0x34, 0x12 in front, which shows that AddGroups keeps what is already in Data.
    read.AddGroup(0x1234);
    read.Data.SetPosition(0);  // appending does not depend on the position
    read.AddGroups(c.start, c.end);
    EXPECT_EQ(read.Data.Bytes(), Cat({B({0x34, 0x12}), c.appended})) << c.start << "-" << c.end;
  }
}

TEST(PID0007, Assign) {
  TNXPID0007_ReadMessage read;
  read.RecordType = 3;
  read.RecordNoStart = 4;
  read.CurrentFGIDIndex = 5;
  read.TotalFGIDItems = 6;
  read.ResultSuccess.Assign({1, 2});
  TNXPID0007_ReadMessage target;
  // The target starts with more bytes than the source has. A copy that just overwrote the front
  // would leave 1, 2, 9 instead of 1, 2.
  target.ResultSuccess.Assign({9, 9, 9});
  target.Assign(read);
  EXPECT_EQ(target.RecordType, 3);
  EXPECT_EQ(target.RecordNoStart, 4);
  EXPECT_EQ(target.CurrentFGIDIndex, 5);
  EXPECT_EQ(target.TotalFGIDItems, 6);
  EXPECT_EQ(target.ResultSuccess.Bytes(), (Bytes{1, 2}));

  TNXPID0007_DefaultMessage def;
  def.AffectedRecordMask.Assign({0xAA});
  TNXPID0007_DefaultMessage defCopy;
  // Same check for the mask: three old bytes must shrink to the single 0xAA.
  defCopy.AffectedRecordMask.Assign({1, 2, 3});
  defCopy.Assign(def);
  EXPECT_EQ(defCopy.AffectedRecordMask.Bytes(), (Bytes{0xAA}));
}

TEST(PID0007, ErrorStrings) {
  // Named codes are paired with unnamed neighbours to pin down where the names stop. The top bit
  // counts too: 0x8200070C has a name and 0x0200070C has none. A code without a name gives an
  // empty string, not an error.
  const std::pair<uint32_t, const char*> cases[] = {
      {0x0200070D, "S_PID0007_NO_MORE_DATA"},
      {0x0200070E, "S_PID0007_PROGRAMMING_IN_PROGRESS"},
      {0x0200070C, ""},
      {0x82000700, "E_PID0007_RESULT_FAILURE"},
      {0x8200070C, "E_PID0007_FGID_READ_DENIED"},
      {0x8200070D, ""},
      {0x82000740, ""},
      {0x82000741, "E_PID0007_UNEXPECTED_COMMAND"},
      {0x82000745, "E_PID0007_UNEXPECTED_RECORD_COUNT"},
      {0x82000746, ""},
  };
  TNXPID0007_Message msg;
  for (const auto& [code, name] : cases) {
    EXPECT_EQ(msg.ErrorString(static_cast<HRESULT>(code)), name) << std::hex << code;
    // The lookup through a message and the one without a message must agree, also on the empty
    // results.
    EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(code)), name) << std::hex << code;
  }
  EXPECT_EQ(ResultCodeName(static_cast<HRESULT>(0x0200070D)), "S_PID0007_NO_MORE_DATA");
}

}  // namespace pid0007_messages_test
}  // namespace netmsg
