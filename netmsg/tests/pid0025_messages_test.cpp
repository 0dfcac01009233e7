// Output and macro messages (protocol 0025): default streams, round trips, the output
// list's data part, status lists, the macro-status "AStatus" property, unique macro ids and
// the batch that groups requests per module and per macro.
#include "netmsg/pid0025_messages.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid0025_messages_test {

using namespace testing;  // NOLINT

// Tests output and macro messages from their default streams up to the batch that collects them.
// Some classes keep their content in collection properties; others write a list or raw bytes after
// the properties, with a count in front. Status and Populate build such content, and the
// round-trip test sends it through each class listed here. The later tests fix the exact bytes,
// the handling of unknown or cut input, deep copying and the rules by which a batch reuses or adds
// messages.
const std::vector<std::string> kClasses = {
    "TNXPID0025_Message", "TNXPID0025_AssyncMessage", "TNXPID0025_OutputControlMessage",
    "TNXPID0025_OutputStatusMessage", "TNXPID0025_OutputStatusRefreshAllMessage",
    "TNXPID0025_OutputStatusRefreshAllResults", "TNXPID0025_MacroStatusMessage",
    "TNXPID0025_MacroStatusRefreshAllMessage", "TNXPID0025_MacroStatusRefreshAllResults",
    "TNXPID0025_MacroControlMessage", "TNXPID0025_MacroSpecialModeMessage",
    "TNXPID0025_CreateUniqueMacroIDMessage", "TNXPID0025_BatchMessage"};

// Data may be empty, which gives a status with a stream of length 0. The caller gets ownership and
// moves it into a list.
std::unique_ptr<TNXPID0025_OutputStatus> Status(uint8_t no, Bytes data) {
  auto status = std::make_unique<TNXPID0025_OutputStatus>();
  status->OutputNo = no;
  status->OutputData.Assign(data);
  return status;
}

// Content outside the properties, so that every list and stream of the family travels.
void Populate(TNXCustomMessage& msg) {
  // Casts that do not match give null, so one function serves the whole family, and classes
  // without extra content are left as they are.
  if (auto* m = dynamic_cast<TNXPID0025_OutputControlMessage*>(&msg)) {
    // One item of each kind, since the list has to write the class of each entry to create the
    // right one on reading.
    m->OutputList.Add(std::make_unique<TNXPID0025_OutputControlOverride>(1, 50, 0, 1, 2, 3, 4));
    m->OutputList.Add(std::make_unique<TNXPID0025_OutputControlFollowingMacro>(0x1234, 2, 80));
  }
  if (auto* m = dynamic_cast<TNXPID0025_OutputStatusMessage*>(&msg)) {
    // One status with bytes and one without, so that the zero-length case is covered as well.
    m->List.push_back(Status(1, {0x10, 0x11}));
    m->List.push_back(Status(2, {}));
  }
  if (auto* m = dynamic_cast<TNXPID0025_OutputStatusRefreshAllResults*>(&msg)) {
    // This list holds whole messages that have lists of their own, so the round trip goes two
    // levels deep.
    auto status = std::make_unique<TNXPID0025_OutputStatusMessage>();
    status->SerialNo = "0000ABCD";
    status->List.push_back(Status(4, {0x44}));
    m->List.push_back(std::move(status));
  }
  if (auto* m = dynamic_cast<TNXPID0025_MacroStatusMessage*>(&msg)) {
    auto& item = m->MacroSerials.Add();
    item.SerialNo = "00001234";
    item.Data.Assign({0x5A});
    // The second serial has a result but no data. Such an item leaves out the "AStatus" property,
    // so both forms go through the round trip.
    m->MacroSerials.Add().ResultCode = 7;
  }
  if (auto* m = dynamic_cast<TNXPID0025_MacroStatusRefreshAllResults*>(&msg)) {
    auto macro = std::make_unique<TNXPID0025_MacroStatusMessage>();
    macro->MacroUID = 9;
    macro->MacroSerials.Add().Data.Assign({1, 2});
    m->List.push_back(std::move(macro));
  }
  if (auto* m = dynamic_cast<TNXPID0025_MacroControlMessage*>(&msg))
    m->Modules.Add().SerialNo = "00000001";
  if (auto* m = dynamic_cast<TNXPID0025_MacroSpecialModeMessage*>(&msg))
    m->Modules.Add().ResultCode = static_cast<HRESULT>(0x82002500u);
  // Two ids of two bytes each, low byte first: 1 and 0x0102.
  if (auto* m = dynamic_cast<TNXPID0025_CreateUniqueMacroIDMessage*>(&msg))
    m->Data.Assign({0x01, 0x00, 0x02, 0x01});
  // The batch makes the output control message for the module itself and puts the item into it, so
  // this also covers a message nested inside another.
  if (auto* m = dynamic_cast<TNXPID0025_BatchMessage*>(&msg))
    m->Add("77", std::make_unique<TNXPID0025_OutputControlOverride>());
}

TEST(PID0025, EveryClassStreamsItsDefaultsAndRoundTrips) {
  const Bytes retry = RecBool("RetryCustom", false);
  // A 0x00 closes the properties. Where 0x02, 0x00 follows, the class writes a data part, here
  // with the count 0. The batch is the longest case: its class name stands between the properties
  // and two such counts.
  const std::vector<std::pair<std::string, Bytes>> tails = {
      {"TNXPID0025_Message", B({retry, 0x00})},
      {"TNXPID0025_AssyncMessage", B({RecInt("ItemMsgNumber", 0), 0x00})},
      {"TNXPID0025_OutputControlMessage",
       B({retry, Rec("SerialNo", Str("00000000")), 0x00, 0x02, 0x00})},
      {"TNXPID0025_OutputStatusMessage", B({retry, 0x00, 0x02, 0x00})},
      {"TNXPID0025_OutputStatusRefreshAllMessage", B({retry, 0x00})},
      {"TNXPID0025_OutputStatusRefreshAllResults", B({RecInt("ItemMsgNumber", 0), 0x00, 0x02, 0x00})},
      {"TNXPID0025_MacroStatusMessage",
       B({retry, RecInt("MacroUID", 0), EmptyCollection("MacroSerials"), 0x00})},
      {"TNXPID0025_MacroStatusRefreshAllMessage", B({retry, 0x00})},
      {"TNXPID0025_MacroStatusRefreshAllResults", B({RecInt("ItemMsgNumber", 0), 0x00, 0x02, 0x00})},
      {"TNXPID0025_MacroControlMessage",
       B({retry, RecInt("MacroUID", 0), RecInt("DimmingLevel", 0), RecInt("Action", 0),
          EmptyCollection("Modules"), 0x00})},
      {"TNXPID0025_MacroSpecialModeMessage",
       B({retry, RecInt("MacroUID", 0), RecInt("Action", 0), EmptyCollection("Modules"), 0x00})},
      {"TNXPID0025_CreateUniqueMacroIDMessage", B({retry, RecInt("CreateCount", 0), 0x00, 0x02, 0x00})},
      {"TNXPID0025_BatchMessage",
       B({RecBool("AllowFailedItems", false), 0x00, Str("TNXPID0025_BatchMessage"), 0x02, 0x00, 0x02, 0x00})},
  };
  // Catches a class added to one list and forgotten in the other; only the sizes are compared, not
  // the names.
  ASSERT_EQ(tails.size(), kClasses.size());
  for (const auto& [name, tail] : tails) {
    SCOPED_TRACE(name);
    auto msg = CreateByName(name);
    ASSERT_TRUE(msg);
    EXPECT_TRUE(EndsWith(ToStream(*msg), tail));
    EXPECT_NE(dynamic_cast<INXPID0025_Message*>(msg.get()), nullptr);
  }
  // Entries and items are looked up by class name on reading, so the helper classes must be
  // registered as well as the messages.
  for (const char* name : {"TNXPID0025_OutputControl", "TNXPID0025_OutputControlOverride",
                           "TNXPID0025_OutputControlFollowingMacro", "TNXPID0025_OutputControlList",
                           "TNXPID0025_OutputStatus", "TNXPID0025_MacroStatusSerialItems",
                           "TNXPID0025_MacroControlSerialItem"})
    EXPECT_NE(FindClass(name), nullptr) << name;

  int seed = 0;
  // The seed goes up by one per class, so each class gets a different one.
  for (const std::string& name : kClasses) CheckRoundTrip(name, ++seed, Populate);
}

TEST(PID0025, OutputControlGolden) {
  TNXPID0025_OutputControlMessage msg;
  msg.SetSerialNo("ABCDE");
  msg.OutputList.Add(std::make_unique<TNXPID0025_OutputControlOverride>(3, 100, 0, 0, 1, 30, 2));
  const Bytes bytes = ToStream(msg);
  // The class name stands twice, then the properties follow. The first name belongs to the list,
  // which decides by it whether it can make the entry, as the skipped cases below show. The
  // constructor arguments 3, 100, 0, 0, 1, 30, 2 appear in the same order as the properties.
  const Bytes item = Cat({Str("TNXPID0025_OutputControlOverride"), Str("TNXPID0025_OutputControlOverride"),
                          B({0x01}), RecInt("OutputNo", 3), RecInt("DimmingLevel", 100),
                          RecInt("Day", 0), RecInt("Hour", 0), RecInt("Min", 1), RecInt("Sec", 30),
                          RecInt("Action", 2), B({0x00})});
  // The serial number is padded from ABCDE to 000ABCDE before it is written. After the closing
  // 0x00 come the count 1 and the item.
  EXPECT_TRUE(EndsWith(bytes, Cat({Rec("SerialNo", Str("000ABCDE")), B({0x00, 0x02, 0x01}), item})));

  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  auto& list = static_cast<TNXPID0025_OutputControlMessage&>(*back).OutputList;
  ASSERT_EQ(list.Count(), 1);
  // The static_cast below is unchecked, so the kind of the item is confirmed first.
  ASSERT_TRUE(list.Items(0)->Is<TNXPID0025_OutputControlOverride>());
  EXPECT_EQ(static_cast<TNXPID0025_OutputControlOverride*>(list.Items(0))->Action, 2);

  // An entry naming a class that is not registered is skipped.
  Bytes unknown(bytes.begin(), bytes.end() - static_cast<long>(item.size()) - 2);
  // The item and its two count bytes are cut off and replaced by the count 1 and a single name.
  // Nothing follows that name, so the reader must pass over the entry without asking for more
  // bytes.
  unknown = Cat({unknown, B({0x02, 0x01}), Str("TNXUnknownOutput")});
  auto skipped = FromBytes(unknown);
  ASSERT_TRUE(skipped);
  EXPECT_EQ(static_cast<TNXPID0025_OutputControlMessage&>(*skipped).OutputList.Count(), 0);
  // So is a registered class that is no output-control item.
  Bytes stranger(bytes.begin(), bytes.end() - static_cast<long>(item.size()) - 2);
  stranger = Cat({stranger, B({0x02, 0x01}), Str("TNXPID0025_OutputStatus")});
  auto notAnItem = FromBytes(stranger);
  ASSERT_TRUE(notAnItem);
  // The message itself is still accepted. The record table of protocol 0010 behaves differently
  // and throws for an entry class it cannot use.
  EXPECT_EQ(static_cast<TNXPID0025_OutputControlMessage&>(*notAnItem).OutputList.Count(), 0);
}

TEST(PID0025, SerialNumbersAreEightCharacters) {
  struct Case {
    const char* value;
    const char* expected;
  };
  // Short values are filled with zeros on the left. Long ones keep their last eight characters:
  // A1B2C3D4E has nine and loses the leading A.
  const Case cases[] = {{"ABCDE", "000ABCDE"}, {"A1B2C3D4E", "1B2C3D4E"}, {"", "00000000"},
                        {"12345678", "12345678"}};
  for (const Case& c : cases) {
    TNXPID0025_OutputControlMessage msg;
    msg.SetSerialNo(c.value);
    EXPECT_EQ(msg.SerialNo, c.expected) << c.value;
  }
  // A new message has eight zeros as its serial number even when SetSerialNo is not called.
  EXPECT_EQ(TNXPID0025_OutputControlMessage().SerialNo, "00000000");
}

TEST(PID0025, StatusListsStreamTheirItems) {
  TNXPID0025_OutputStatusMessage msg;
  // Assigned directly, without the padding of SetSerialNo, so the value is given in its full eight
  // characters.
  msg.SerialNo = "00000005";
  msg.List.push_back(Status(7, {0xAA, 0xBB}));
  const Bytes bytes = ToStream(msg);
  // The list has the count 1, then the class name and properties of the status. Its bytes follow
  // the status's own closing 0x00, with the length 2 in front.
  EXPECT_TRUE(EndsWith(bytes, Cat({B({0x00, 0x02, 0x01}), Str("TNXPID0025_OutputStatus"), B({0x01}),
                                   RecInt("OutputNo", 7), B({0x00, 0x02, 0x02, 0xAA, 0xBB})})));
  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  auto& list = static_cast<TNXPID0025_OutputStatusMessage&>(*back).List;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->OutputData.Bytes(), (Bytes{0xAA, 0xBB}));
  // Reading leaves the stream at its start, so a later reader gets the first byte and not the end.
  EXPECT_EQ(list[0]->OutputData.Position(), 0);

  // Status bytes cut short are refused.
  TNXMemoryStream s;
  // One byte is dropped, so the length still says 2 while a single byte is left.
  s.Assign(Bytes(bytes.begin(), bytes.end() - 1));
  std::unique_ptr<TNXCustomMessage> m;
  EXPECT_THROW(StreamToMessage(m, &s), EReadError);

  // Copies are deep.
  TNXPID0025_OutputStatusRefreshAllResults results;
  results.List.push_back(std::make_unique<TNXPID0025_OutputStatusMessage>());
  results.List[0]->List.push_back(Status(1, {1}));
  TNXPID0025_OutputStatusRefreshAllResults copy;
  copy.Assign(results);
  ASSERT_EQ(copy.List.size(), 1u);
  ASSERT_EQ(copy.List[0]->List.size(), 1u);
  // The inner messages must be separate objects: both lists own their entries, and sharing one
  // would free it twice.
  EXPECT_NE(copy.List[0].get(), results.List[0].get());
  EXPECT_EQ(copy.List[0]->List[0]->OutputData.Bytes(), (Bytes{1}));
}

TEST(PID0025, MacroStatusItemWritesAStatusOnlyWithData) {
  TNXPID0025_MacroStatusMessage msg;
  msg.MacroSerials.Add().SerialNo = "00000001";
  EXPECT_FALSE(Contains(ToStream(msg), Name("AStatus")));
  msg.MacroSerials.Items(0)->Data.Assign({0x31, 0x32, 0x33});
  const Bytes bytes = ToStream(msg);
  // The value size 7 is the four bytes of the count plus three data bytes. The property comes
  // after SerialNo and ResultCode.
  EXPECT_TRUE(Contains(bytes, Cat({Rec("SerialNo", Str("00000001")), RecInt("ResultCode", 0),
                                   Name("AStatus"), B({0x0A, 0x07, 0, 0, 0, 0x03, 0, 0, 0, 0x31, 0x32, 0x33})})));
  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(static_cast<TNXPID0025_MacroStatusMessage&>(*back).MacroSerials.Items(0)->Data.Bytes(),
            (Bytes{0x31, 0x32, 0x33}));
}

TEST(PID0025, UniqueMacroIds) {
  TNXPID0025_CreateUniqueMacroIDMessage msg;
  // Two bytes make one id, low byte first: 0x34, 0x12 is 0x1234. The fifth byte is half an id, so
  // it is kept in the data but not counted.
  msg.Data.Assign({0x34, 0x12, 0x78, 0x56, 0x9A});
  ASSERT_EQ(msg.Count(), 2);
  EXPECT_EQ(msg.Items(0), 0x1234);
  EXPECT_EQ(msg.Items(1), 0x5678);
  // An index outside the range reads as 0, so a caller cannot tell it from a stored 0 without
  // checking Count.
  EXPECT_EQ(msg.Items(-1), 0);
  EXPECT_EQ(msg.Items(2), 0);
  // Writes outside the range are dropped. Index 2 would start at the odd fifth byte and need a
  // sixth, and the data does not grow for it.
  msg.SetItems(2, 0xFFFF);
  msg.SetItems(-1, 0xFFFF);
  EXPECT_EQ(msg.Data.Bytes(), (Bytes{0x34, 0x12, 0x78, 0x56, 0x9A}));
  msg.SetItems(1, 0xBEEF);
  EXPECT_EQ(msg.Items(1), 0xBEEF);
  // 0xBEEF is stored as EF BE in the third and fourth bytes. The length stays 5 and the odd last
  // byte is written along with the rest.
  EXPECT_TRUE(EndsWith(ToStream(msg), B({0x00, 0x02, 0x05, 0x34, 0x12, 0xEF, 0xBE, 0x9A})));
}

TEST(PID0025, BatchGroupsPerModuleAndKind) {
  TNXPID0025_BatchMessage batch;
  auto* a = batch.Add("123", std::make_unique<TNXPID0025_OutputControlOverride>(1, 0, 0, 0, 0, 5, 1));
  auto* b = batch.Add("00000123", std::make_unique<TNXPID0025_OutputControlOverride>(2, 0, 0, 0, 0, 5, 0));
  // Serial numbers are compared in their padded form, so "123" and "00000123" lead to the same
  // message, which now holds both overrides.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->OutputList.Count(), 2);
  EXPECT_EQ(a->SerialNo, "00000123");
  // The kind of item is part of the grouping: the same module gets a second message for
  // following-macro items.
  auto* c = batch.Add("123", std::make_unique<TNXPID0025_OutputControlFollowingMacro>(9, 3, 0));
  EXPECT_NE(c, a);
  auto* d = batch.Add("456", std::make_unique<TNXPID0025_OutputControlOverride>());
  EXPECT_NE(d, a);
  // Three messages from four calls: overrides for 123, following-macro items for 123 and overrides
  // for 456.
  EXPECT_EQ(batch.InMsgList.Count(), 3);
  // The search has to go past the first message for module 123, since that one holds overrides.
  EXPECT_EQ(batch.Add("123", std::make_unique<TNXPID0025_OutputControlFollowingMacro>()), c);

  // The uint16_t argument picks the overload for macros, which returns the message for that id and
  // creates it only on the first call.
  auto* macro = batch.Add(uint16_t{42});
  EXPECT_EQ(macro->MacroUID, 42);
  EXPECT_EQ(batch.Add(uint16_t{42}), macro);
  EXPECT_NE(batch.Add(uint16_t{43}), macro);
  auto plain = std::make_unique<TNXPID0025_OutputStatusRefreshAllMessage>();
  // The address is taken before the move, because plain is null afterwards.
  TNXCustomMessage* raw = plain.get();
  EXPECT_EQ(batch.Add(std::move(plain)), raw);
  // The three output messages, the macros 42 and 43 and the ready-made message make 6. The second
  // call with 42 added nothing.
  EXPECT_EQ(batch.InMsgList.Count(), 6);
  // A message handed over complete is linked to the batch as well, not only stored in its list.
  EXPECT_EQ(raw->Parent, &batch);
}

TEST(PID0025, CopiesOfMessagesAndItems) {
  TNXPID0025_OutputControlMessage source;
  source.SetSerialNo("42");
  source.Tag = 5;
  source.OutputList.Add(std::make_unique<TNXPID0025_OutputControlOverride>(1, 2, 3, 4, 5, 6, 7));
  TNXPID0025_OutputControlMessage copy;
  // The copy starts with one item of the other kind. Its count is 1 before and after Assign, so
  // the class name checked below is what proves the replacement.
  copy.OutputList.Add(std::make_unique<TNXPID0025_OutputControlFollowingMacro>());
  copy.Assign(source);
  EXPECT_EQ(copy.SerialNo, "00000042");
  EXPECT_EQ(copy.Tag, 5);  // the copy is the same request in every field
  ASSERT_EQ(copy.OutputList.Count(), 1);
  EXPECT_NE(copy.OutputList.Items(0), source.OutputList.Items(0));
  EXPECT_EQ(copy.OutputList.Items(0)->ClassName(), "TNXPID0025_OutputControlOverride");

  // An override assigned from a following-macro item takes the common fields.
  TNXPID0025_OutputControlOverride over(0, 0, 0, 0, 0, 0, 9);
  over.Assign(TNXPID0025_OutputControlFollowingMacro(5, 6, 7));
  // The source gives output number 6 and level 7. Action stays 9, because a following-macro item
  // has no such field to copy.
  EXPECT_EQ(over.OutputNo, 6);
  EXPECT_EQ(over.DimmingLevel, 7);
  EXPECT_EQ(over.Action, 9);
  // Cloning null gives null instead of failing.
  EXPECT_EQ(TNXPID0025_OutputControlList::Clone(nullptr), nullptr);

  TNXPID0025_CreateUniqueMacroIDMessage ids;
  ids.Data.Assign({1, 2});
  TNXPID0025_CreateUniqueMacroIDMessage idsCopy;
  // The old data is longer than the new, so bytes left over from it would show as extra length.
  idsCopy.Data.Assign({9, 9, 9, 9});
  idsCopy.Assign(ids);
  EXPECT_EQ(idsCopy.Data.Bytes(), (Bytes{1, 2}));
}

}  // namespace pid0025_messages_test
}  // namespace netmsg
