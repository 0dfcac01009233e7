// System control (protocol 0008) and raw data (protocol 0009) messages: default streams,
// round trips, the result streams of raw data, copies and the result-code names.
#include "netmsg/pid0008_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid0008_messages_test {

using namespace testing;  // NOLINT

// The order matters: the 23 PID 0008 classes come first and the five PID 0009 classes last,
// because the defaults test below takes the part after its own table to be raw data messages.
const std::vector<std::string> kClasses = {
    "TNXPID0008_Message", "TNXPID0008_TimedMessage", "TNXPID0008_AreaMessage",
    "TNXPID0008_ZoneMessage", "TNXPID0008_DoorMessage", "TNXPID0008_PGMMessage",
    "TNXPID0008_AuxMessage", "TNXPID0008_ScenarioMessage", "TNXPID0008_LCDMessage",
    "TNXPID0008_LocateMessage", "TNXPID0008_BeepMessage", "TNXPID0008_ModuleMessage",
    "TNXPID0008_TestReportCodeMessage", "TNXPID0008_InstallerTestMessage",
    "TNXPID0008_TestDTMFHiLoMessage", "TNXPID0008_TestDTMFUniqueMessage",
    "TNXPID0008_ForceHangupMessage", "TNXPID0008_ForceAnswerMessage",
    "TNXPID0008_RebootPanelMessage", "TNXPID0008_ScanModulesMessage",
    "TNXPID0008_SyncMemoryMessage", "TNXPID0008_BroadcastLabelsMessage",
    "TNXPID0008_ForceReceiverRegisterMessage", "TNXPID0009_Message", "TNXPID0009_ReadMessage",
    "TNXPID0009_ReadDebugMessage", "TNXPID0009_WriteMessage", "TNXPID0009_BroadcastMessage"};

// The records every PID 0008 message starts its own part with, in their default state.
Bytes Base0008() {
  // SerialNo is not among these records because it is left out while empty. Once set, it stands
  // between MaskChar and StartIndex, as the arm command test shows.
  return Cat({RecBool("RetryCustom", false), RecInt("SubCommand", 0), Rec("MaskChar", Str("#")),
              RecInt("StartIndex", 0), RecInt("AffectedItem", 0)});
}
Bytes Timed() {
  // Kept apart because the same four records, in this order, occur in the timed, door and aux
  // messages and also open the part of the PGM and scenario messages.
  return Cat({RecInt("Day", 0), RecInt("Hour", 0), RecInt("Min", 0), RecInt("Sec", 0)});
}
Bytes Base0009(const std::string& name) {
  // After the 0x00 that closes the properties comes the class name, then the data, which is empty
  // here, and then the two result streams with count 0.
  return Cat({RecInt("DataSize", 0), RecInt("BusAdd", 0), RecInt("StartAdd", 0),
              RecInt("DataLength", 0), RecInt("FileSize", 0), B({0x00}), Str(name),
              B({0x02, 0x00, 0x02, 0x00})});
}

TEST(PID0008, EveryClassStreamsItsDefaultsAndRoundTrips) {
  // Shared by the PGM and scenario messages, which have the same records after the timed ones.
  const Bytes output = Cat({Timed(), RecInt("DimValue", 0), RecInt("LinkCode", 0)});
  // Each row holds just what the class adds after AffectedItem. The closing 0x00 is appended in
  // the loop, so an empty row means that the class adds no record in its default state.
  const std::vector<std::pair<std::string, Bytes>> tails = {
      {"TNXPID0008_Message", {}},
      {"TNXPID0008_TimedMessage", Timed()},
      {"TNXPID0008_AreaMessage", {}},
      {"TNXPID0008_ZoneMessage", {}},
      {"TNXPID0008_DoorMessage", Timed()},
      {"TNXPID0008_PGMMessage", output},
      {"TNXPID0008_AuxMessage", Timed()},
      {"TNXPID0008_ScenarioMessage", output},
      {"TNXPID0008_LCDMessage", {}},  // an empty text is left out
      {"TNXPID0008_LocateMessage", {}},
      {"TNXPID0008_BeepMessage", {}},
      {"TNXPID0008_ModuleMessage", {}},
      {"TNXPID0008_TestReportCodeMessage", {}},
      {"TNXPID0008_InstallerTestMessage", {}},
      {"TNXPID0008_TestDTMFHiLoMessage", Cat({RecInt("LoFreqID", 0), RecInt("HiFreqID", 0)})},
      {"TNXPID0008_TestDTMFUniqueMessage", RecInt("FrequencyID", 0)},
      {"TNXPID0008_ForceHangupMessage", {}},
      {"TNXPID0008_ForceAnswerMessage", {}},
      {"TNXPID0008_RebootPanelMessage", RecInt("RestartDelay", 0)},
      {"TNXPID0008_ScanModulesMessage", {}},
      {"TNXPID0008_SyncMemoryMessage", {}},
      {"TNXPID0008_BroadcastLabelsMessage", RecInt("LabelType", 255)},
      {"TNXPID0008_ForceReceiverRegisterMessage", RecInt("ReceiverID", 0)},
  };
  // Ties the table to the class list: 23 rows plus five raw data classes make 28. A class added to
  // just one of them fails here, but a wrong order is not noticed by this line.
  ASSERT_EQ(tails.size() + 5, kClasses.size());
  for (const auto& [name, own] : tails) {
    SCOPED_TRACE(name);
    auto msg = CreateByName(name);
    ASSERT_TRUE(msg);
    // PID 0008 messages have nothing behind the property block, so the stream must end with its
    // 0x00.
    EXPECT_TRUE(EndsWith(ToStream(*msg), Cat({Base0008(), own, B({0x00})})));
  }
  // Starts at index 23, the first PID 0009 name.
  for (size_t i = tails.size(); i < kClasses.size(); ++i) {
    SCOPED_TRACE(kClasses[i]);
    auto msg = CreateByName(kClasses[i]);
    ASSERT_TRUE(msg);
    EXPECT_TRUE(EndsWith(ToStream(*msg), Base0009(kClasses[i])));
  }

  int seed = 0;
  for (const std::string& name : kClasses) {
    CheckRoundTrip(name, ++seed, [](TNXCustomMessage& msg) {
      // For a PID 0008 class the cast gives null and the callback changes nothing. The raw data
      // classes get result streams of different lengths, two bytes and one.
      if (auto* raw = dynamic_cast<TNXPID0009_Message*>(&msg)) {
        raw->ResultSuccess.Assign({0x11, 0x12});
        raw->ResultFailure.Assign({0x21});
      }
    });
  }
}

TEST(PID0008, EveryMessageHasTheBaseState) {
  // The unique-frequency test is built like every other message of the family.
  TNXPID0008_TestDTMFUniqueMessage a;
  // A second object is needed to show that message numbers differ between two messages of the same
  // class.
  TNXPID0008_TestDTMFUniqueMessage b;
  // Zero is ruled out separately, since two differing numbers could still include it.
  EXPECT_NE(a.MsgNumber, 0u);
  EXPECT_NE(a.MsgNumber, b.MsgNumber);
  EXPECT_EQ(a.Priority, 2);
  EXPECT_TRUE(a.ExpectACK());
  EXPECT_TRUE(a.ExpectPUSH());
  EXPECT_EQ(a.MaskChar, '#');
  EXPECT_TRUE(a.Errors.Empty());
  EXPECT_NE(dynamic_cast<INXPID0008_Message*>(&a), nullptr);
  EXPECT_TRUE(a.Is<TNXActionMessage>());
  TNXPID0009_WriteMessage w;
  EXPECT_NE(dynamic_cast<INXPID0009_Message*>(&w), nullptr);
}

TEST(PID0008, ArmCommandGolden) {
  TNXPID0008_AreaMessage area;
  area.SubCommand = 3;
  // A serial number that is not empty makes its record appear in the stream, in contrast to the
  // default streams above.
  area.SerialNo = "##########123456";
  area.StartIndex = 1;
  area.AffectedItem = 0x05;  // items 1 and 3
  // The compared tail begins at SubCommand, so RetryCustom and whatever comes before it are not
  // part of this check.
  EXPECT_TRUE(EndsWith(ToStream(area),
                       Cat({RecInt("SubCommand", 3), Rec("MaskChar", Str("#")),
                            Rec("SerialNo", Str("##########123456")), RecInt("StartIndex", 1),
                            RecInt("AffectedItem", 5), B({0x00})})));
  // Errors does not travel.
  area.Errors.Assign({1, 2, 3});
  auto back = FromBytes(ToStream(area));
  ASSERT_TRUE(back);
  // An empty stream here means that the three bytes set before sending were dropped on the way and
  // that the receiver starts without errors.
  EXPECT_TRUE(static_cast<TNXPID0008_AreaMessage&>(*back).Errors.Empty());
}

TEST(PID0008, RawWriteCarriesDataAndResultStreams) {
  TNXPID0009_WriteMessage write;
  write.BusAdd = 2;
  write.StartAdd = 0x1000;
  write.DataLength = 3;
  // The test sets DataLength itself but not DataSize. The DataSize of 3 expected below comes from
  // these three bytes.
  write.SetData({0xA1, 0xA2, 0xA3});
  write.ResultSuccess.Assign({0x51, 0x52});
  // Moves the position to the end of the two bytes. Both must still be sent, so writing may not
  // start from the current position.
  write.ResultSuccess.SetPosition(2);
  const Bytes bytes = ToStream(write);
  // The three data bytes follow the class name without a count of their own, as DataSize already
  // gives it. The result streams come after them, each with 0x02 and a count.
  EXPECT_TRUE(EndsWith(bytes, Cat({RecInt("DataSize", 3), RecInt("BusAdd", 2),
                                   RecInt("StartAdd", 0x1000), RecInt("DataLength", 3),
                                   RecInt("FileSize", 0), B({0x00}), Str("TNXPID0009_WriteMessage"),
                                   B({0xA1, 0xA2, 0xA3, 0x02, 0x02, 0x51, 0x52, 0x02, 0x00})})));
  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  auto& raw = static_cast<TNXPID0009_WriteMessage&>(*back);
  EXPECT_EQ(raw.ResultSuccess.Bytes(), (Bytes{0x51, 0x52}));
  // After reading, the stream is back at its start, so a caller can read it without rewinding.
  EXPECT_EQ(raw.ResultSuccess.Position(), 0);
  EXPECT_TRUE(raw.ResultFailure.Empty());

  // A result stream that claims more bytes than the stream holds is refused.
  Bytes cut = bytes;
  // The stream ends with 0x02, 0x02, 0x51, 0x52, 0x02, 0x00, so the fifth byte from the end is the
  // count. It now claims 64 bytes where four are left.
  cut[cut.size() - 5] = 0x40;  // the count of ResultSuccess
  TNXMemoryStream s;
  s.Assign(cut);
  std::unique_ptr<TNXCustomMessage> msg;
  EXPECT_THROW(StreamToMessage(msg, &s), EReadError);
  // The failed read must not leave a half-filled message with the caller.
  EXPECT_EQ(msg, nullptr);
}

TEST(PID0008, CopiesHoldExactlyTheSourceStreams) {
  TNXPID0008_PGMMessage source;
  source.SubCommand = 7;
  source.DimValue = 40;
  source.LinkCode = 0x1234;
  source.Hour = 2;
  source.Errors.Assign({1, 2});
  TNXPID0008_PGMMessage copy;
  copy.Assign(source);
  copy.Assign(source);  // a second copy does not pile the errors up
  EXPECT_EQ(copy.Errors.Bytes(), (Bytes{1, 2}));
  EXPECT_EQ(copy.SubCommand, 7);
  EXPECT_EQ(copy.DimValue, 40);
  EXPECT_EQ(copy.LinkCode, 0x1234);
  // Hour comes from the timed records, DimValue and LinkCode from the output part and SubCommand
  // from the base, so the copy has to cover each of these levels.
  EXPECT_EQ(copy.Hour, 2);

  TNXPID0009_ReadMessage read;
  read.ResultFailure.Assign({9});
  TNXPID0009_ReadMessage readCopy;
  // Three old bytes against one in the source show that the old content is replaced and not just
  // overwritten at the front.
  readCopy.ResultFailure.Assign({7, 7, 7});
  readCopy.Assign(read);
  EXPECT_EQ(readCopy.ResultFailure.Bytes(), (Bytes{9}));
}

TEST(PID0008, ErrorStrings) {
  struct Case {
    uint32_t code;
    const char* name;
  };
  // The top bit picks between two names for the same number: 0x02000801 and 0x82000801 differ. The
  // rows with an empty name lie next to named codes and mark the ends of the ranges.
  const Case cases[] = {
      {0x02000801, "S_PID_0008_SUCCESS_INDEX_OVERFLOW"},
      {0x02000802, "S_PID_0008_NO_PROCESS_DONE"},
      {0x82000800, "E_PID0008_RESULT_FAILURE"},
      {0x82000801, "E_PID_0008_CONNECTION_TIMED_OUT"},
      {0x82000806, "E_PID_0008_INVALID_INDEXL"},
      {0x82000809, "E_PID_0008_MODULE_COMM_ERROR"},
      {0x02000800, ""},
      {0x02000803, ""},
      {0x8200080A, ""},
      {0x82000900, "E_PID0009_RESULT_FAILURE"},
      {0x82000905, "E_PID0009_INVALID_END_ADR"},
      {0x8200090A, "E_PID0009_UNKNOWN_CMD"},
      {0x8200090B, ""},
      {0x02000900, ""},
  };
  TNXPID0008_Message control;
  TNXPID0009_Message raw;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto code = static_cast<HRESULT>(c.code);
    // The second lowest byte tells the protocol: 0x82000806 & 0xFF00 is 0x0800 and goes to
    // control, while 0x82000905 gives 0x0900 and goes to raw. Both branches are cast to the common
    // base so that the conditional has one type.
    const TNXCustomMessage& family = (c.code & 0xFF00) == 0x0800 ? static_cast<TNXCustomMessage&>(control)
                                                                 : static_cast<TNXCustomMessage&>(raw);
    EXPECT_EQ(family.ErrorString(code), c.name);
    EXPECT_EQ(ResultCodeErrorString(code), c.name);
  }
  // A message answers for its own protocol, so a PID 0008 message gives an empty string for a code
  // in the 0900 range.
  EXPECT_EQ(control.ErrorString(static_cast<HRESULT>(0x82000901u)), "");
}

}  // namespace pid0008_messages_test
}  // namespace netmsg
