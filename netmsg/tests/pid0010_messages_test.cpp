// Receiver registration messages (protocol 0010): the record table after the object part,
// its entries, assignment and the family's result-code names.
#include "netmsg/pid0010_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid0010_messages_test {

using namespace testing;  // NOLINT

// Builds receiver registration messages in memory, compares the bytes they stream to, then reads
// them back, copies them and looks up their result-code names. Entry makes a table entry and
// EntryBytes the bytes expected for it, so the same four numbers can serve both sides of a
// comparison. A message streams its properties first and its record table after them, so the
// stream tests compare the end of the bytes.
const std::vector<std::string> kClasses = {
    "TNXPID0010_Message", "TNXPID0010_RegisterMessage", "TNXPID0010_StatusMessage",
    "TNXPID0010_UnRegisterMessage", "TNXPID0010_StatusUpdateMessage"};

// Returned as a unique_ptr because the table takes over the entry on Add. The arguments stand in
// the same order as in EntryBytes.
std::unique_ptr<TNXPID0010_RegisterItem> Entry(uint16_t type, uint16_t number, uint8_t status,
                                               uint8_t result) {
  auto e = std::make_unique<TNXPID0010_RegisterItem>();
  e->RecordType = type;
  e->RecordNumber = number;
  e->RecordStatus = status;
  e->RecordResult = result;
  return e;
}

// An entry travels as its class name, then 0x01, its four properties in this order and a closing
// 0x00. RefusedEntries also uses the length of this result to cut an entry off a stream.
Bytes EntryBytes(int type, int number, int status, int result) {
  return Cat({Str("TNXPID0010_RegisterItem"), B({0x01}), RecInt("RecordType", type),
              RecInt("RecordNumber", number), RecInt("RecordStatus", status),
              RecInt("RecordResult", result), B({0x00})});
}

TEST(PID0010, EveryClassRoundTrips) {
  int seed = 0;
  for (const std::string& name : kClasses) {
    CheckRoundTrip(name, ++seed, [](TNXCustomMessage& msg) {
      // The cast is unchecked, so a name put into kClasses must be a class derived from
      // TNXPID0010_Message.
      auto& m = static_cast<TNXPID0010_Message&>(msg);
      m.RecordTable.Add(Entry(1, 2, 3, 4));
      // 0xFFFF and 0xFF are the largest values of their 16-bit and 8-bit fields; read back as
      // signed numbers they would turn into -1.
      m.RecordTable.Add(Entry(0x1234, 0xFFFF, 0xFF, 0));
    });
  }
  EXPECT_NE(FindClass("TNXPID0010_RegisterItem"), nullptr);
  EXPECT_NE(FindClass("TNXPID0010_RegisterItems"), nullptr);
}

TEST(PID0010, TableStream) {
  TNXPID0010_RegisterMessage msg;
  // The table's data follows the closing 0x00 of the properties and the class name, so this tail
  // pins down where the table starts.
  const Bytes tail = Cat({RecInt("DataSize", 0), B({0x00}), Str("TNXPID0010_RegisterMessage")});
  // An empty table: the count 0 and nothing more.
  EXPECT_TRUE(EndsWith(ToStream(msg), Cat({tail, B({0x02, 0x00})})));
  EXPECT_FALSE(Contains(ToStream(msg), Name("RecordTable")));

  msg.RecordTable.Add(Entry(3, 10, 1, 0));
  msg.RecordTable.Add(Entry(3, 300, 2, 5));
  msg.RecordTable.Add(Entry(7, 1, 0, 0));
  const Bytes bytes = ToStream(msg);
  EXPECT_TRUE(EndsWith(bytes, Cat({tail, B({0x02, 0x03}), EntryBytes(3, 10, 1, 0),
                                   EntryBytes(3, 300, 2, 5), EntryBytes(7, 1, 0, 0)})));

  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  const auto& table = static_cast<TNXPID0010_Message&>(*back).RecordTable;
  ASSERT_EQ(table.Count(), 3);
  EXPECT_EQ(table.GetItems(1)->RecordNumber, 300);
  EXPECT_EQ(table.GetItems(1)->RecordResult, 5);
  EXPECT_EQ(table.GetItems(2)->RecordType, 7);

  // Reading into a message that holds entries replaces them.
  TNXPID0010_RegisterMessage target;
  // Five old entries against three in the stream: appending would give 8, so the count of 3 below
  // shows that the old ones are gone.
  for (int i = 0; i < 5; ++i) target.RecordTable.Add(Entry(9, 9, 9, 9));
  TNXMemoryStream s;
  s.Assign(bytes);
  TNXReader reader(s);
  // Read_Data begins at the object part, so the signature and the class name have to be consumed
  // first, in this order.
  reader.ReadSignature();
  reader.ReadString();  // the class name in front of the object part
  target.Read_Data(reader);
  ASSERT_EQ(target.RecordTable.Count(), 3);
  EXPECT_EQ(target.RecordTable.GetItems(0)->RecordNumber, 10);
}

TEST(PID0010, RefusedEntries) {
  TNXPID0010_StatusMessage msg;
  msg.RecordTable.Add(Entry(1, 1, 1, 1));
  const Bytes good = ToStream(msg);
  struct Case {
    const char* what;
    std::string replacement;
  };
  // An entry class that is not registered, and one that is registered but no entry.
  for (const Case& c : {Case{"unknown", "TNXPID0010_RegisterItemX"},
                        Case{"no entry", "TNXPID0010_RegisterItems"}}) {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    // The whole encoded name is exchanged, not just its letters, because the replacement has a
    // different length.
    const Bytes from = Str("TNXPID0010_RegisterItem");
    auto at = std::search(bad.begin(), bad.end(), from.begin(), from.end());
    ASSERT_NE(at, bad.end());
    // Kept as a number because the erase invalidates the iterator before the insert needs the
    // position.
    const long offset = at - bad.begin();
    bad.erase(at, at + static_cast<long>(from.size()));
    const Bytes to = Str(c.replacement);
    bad.insert(bad.begin() + offset, to.begin(), to.end());
    TNXMemoryStream s;
    s.Assign(bad);
    std::unique_ptr<TNXCustomMessage> back;
    EXPECT_THROW(StreamToMessage(back, &s), EReadError);
    EXPECT_EQ(back, nullptr);
  }
  // A count beyond the bytes left is refused before anything is made.
  Bytes cut(good.begin(), good.end() - static_cast<long>(EntryBytes(1, 1, 1, 1).size()) - 2);
  // The cut has removed the only entry and the two bytes of its count. The new count is 0x7FFFFFFF
  // in four bytes, low byte first, with no entry behind it.
  cut = Cat({cut, B({0x04, 0xFF, 0xFF, 0xFF, 0x7F})});
  TNXMemoryStream s;
  s.Assign(cut);
  std::unique_ptr<TNXCustomMessage> back;
  EXPECT_THROW(StreamToMessage(back, &s), EReadError);
}

TEST(PID0010, AssignAndOwnership) {
  TNXPID0010_UnRegisterMessage source;
  source.RecordTable.Add(Entry(1, 2, 3, 4));
  source.RecordTable.Add(Entry(5, 6, 7, 8));
  TNXPID0010_UnRegisterMessage copy;
  copy.RecordTable.Add(Entry(9, 9, 9, 9));
  copy.Assign(source);
  ASSERT_EQ(copy.RecordTable.Count(), 2);
  EXPECT_NE(copy.RecordTable.GetItems(0), source.RecordTable.GetItems(0));  // own entries
  EXPECT_EQ(copy.RecordTable.GetItems(1)->RecordStatus, 7);

  // Another kind of source: the platform's cannot-assign error.
  TNXPID0010_RegisterItem entry;
  EXPECT_THROW(entry.Assign(source), foundation::EAssignError);
  EXPECT_THROW(copy.RecordTable.Assign(entry), foundation::EAssignError);

  // Extract hands the entry out without freeing it.
  TNXPID0010_RegisterItem* second = copy.RecordTable.GetItems(1);
  // The raw pointer can still be used for the checks below because out now owns the entry.
  std::unique_ptr<TNXPID0010_RegisterItem> out = copy.RecordTable.Extract(second);
  EXPECT_EQ(out.get(), second);
  EXPECT_EQ(copy.RecordTable.Count(), 1);
  EXPECT_EQ(copy.RecordTable.IndexOf(second), -1);
}

TEST(PID0010, ErrorString) {
  struct Case {
    uint32_t code;
    const char* name;
  };
  // The last two codes are the first two without the top bit, which marks an HRESULT as a failure,
  // so they get no name.
  const Case cases[] = {{0x82001000, "E_PID0010_GENERAL_FAIL"},
                        {0x82001001, "E_PID0010_INVALID_COUNT"},
                        {0x82001002, "E_PID0010_REG_IN_PROGRESS"},
                        {0x82001003, "E_PID0010_UNKNOWN_COMMAND"},
                        {0x82001004, ""},
                        {0x02001000, ""},
                        {0x02001001, ""}};
  TNXPID0010_Message msg;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(msg.ErrorString(static_cast<HRESULT>(c.code)), c.name);
    if (*c.name) {
      EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(c.code)), c.name);
    }
  }
}

}  // namespace pid0010_messages_test
}  // namespace netmsg
