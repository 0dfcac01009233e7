// System control actions (protocol 0032) and identification (protocol 0072): default
// streams, assignment across the family, short texts and result-code names.
#include "netmsg/family_support.h"
#include "netmsg/pid0032_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid0032_messages_test {

using namespace testing;  // NOLINT

// Messages are created by class name through the registry or directly on the stack, streamed, and
// compared with hand-encoded property records. The name list feeds just the round trip; the
// command and result-code tests carry their own tables, so a class added here gains no command or
// code check by itself. Each test builds its own messages, so the tests share no changing state
// and can run in any order.
const std::vector<std::string> kClasses = {
    "TNXPID0032_Message",          "TNXPID0032_ArmingMessage",
    "TNXPID0032_PGMControlMessage", "TNXPID0032_ZoneControlMessage",
    "TNXPID0032_ZoneModuleAssignMessage", "TNXPID0032_SetTimeMessage",
    "TNXPID0032_ReceiverRegistrationMessage", "TNXPID0032_KeypadBeepMessage",
    "TNXPID0032_StatisticMessage", "TNXPID0032_DoorControlMessage",
    "TNXPID0032_WalkTestMessage",  "TNXPID0072_Message",
    "TNXPID0072_IdentificationMessage"};

TEST(PID0032, EveryClassRoundTrips) {
  int seed = 0;
  // The seed differs per class, 1 for the first name up to 13 for the last. A fatal assertion
  // inside CheckRoundTrip returns from that helper alone, so the remaining classes still run.
  for (const std::string& name : kClasses) CheckRoundTrip(name, ++seed);
}

TEST(PID0032, CommandValues) {
  struct Case {
    const char* className;
    int command;
  };
  // The 0032 base class has no row. Both 0072 classes expect 114, which is 0x72, the protocol
  // number itself.
  const Case cases[] = {
      {"TNXPID0032_ArmingMessage", 0},      {"TNXPID0032_PGMControlMessage", 1},
      {"TNXPID0032_ZoneControlMessage", 2}, {"TNXPID0032_ZoneModuleAssignMessage", 3},
      {"TNXPID0032_SetTimeMessage", 4},     {"TNXPID0032_ReceiverRegistrationMessage", 5},
      {"TNXPID0032_KeypadBeepMessage", 6},  {"TNXPID0032_StatisticMessage", 7},
      {"TNXPID0032_DoorControlMessage", 8}, {"TNXPID0032_WalkTestMessage", 14},
      {"TNXPID0072_Message", 114},          {"TNXPID0072_IdentificationMessage", 114},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    auto msg = CreateByName(c.className);
    ASSERT_TRUE(msg);
    // Joining the two records requires them to be adjacent and in this order; Command 114, for
    // example, must follow as the bytes 0x02 0x72.
    EXPECT_TRUE(Contains(ToStream(*msg), Cat({RecInt("DataSize", 0), RecInt("Command", c.command)})));
  }
}

TEST(PID0032, DefaultStreams) {
  TNXPID0032_ReceiverRegistrationMessage reg;
  // Comparing the tail leaves the root's records out of the expectation. RCV is 255, above the
  // one-byte limit of 127, so it takes the two-byte form 0x03 0xFF 0x00. The zero byte ends the
  // property list, and nothing may follow the class name.
  EXPECT_TRUE(EndsWith(ToStream(reg),
                       Cat({RecInt("Command", 5), RecInt("SourceID", 0),
                            RecInt("CommandResultCode", 0), RecInt("SUB", 2), RecInt("RCV", 255),
                            RecInt("MED", 0), RecInt("STAT", 0), B({0x00}),
                            Str("TNXPID0032_ReceiverRegistrationMessage")})));
  // Empty serial number and product name are left out of the property records.
  TNXPID0072_IdentificationMessage id;
  const Bytes idBytes = ToStream(id);
  EXPECT_FALSE(Contains(idBytes, Name("SerialNo")));
  EXPECT_FALSE(Contains(idBytes, Name("ProductName")));
  // Integers are written even at zero, unlike the empty texts above.
  EXPECT_TRUE(Contains(idBytes, Cat({RecInt("BootOrAppBuild", 0), RecInt("HardwareVersion", 0)})));
  EXPECT_EQ(id.AsString(), "");
  EXPECT_EQ(TNXPID0032_ArmingMessage().AsString(), "");
  EXPECT_EQ(TNXPID0032_PGMControlMessage().AsString(), "");
  // Just the presence of a text is required here, so its wording can change without breaking the
  // test.
  EXPECT_NE(TNXPID0032_WalkTestMessage().AsString(), "");
}

TEST(PID0032, AssignAcrossTheFamily) {
  TNXPID0032_ArmingMessage arming;
  arming.SourceID = 4;
  arming.CommandResultCode = 9;
  // SUB exists in both classes; the different values 7 and 1 show which one survives the
  // assignment.
  arming.SUB = 7;
  TNXPID0032_ZoneControlMessage zone;
  zone.SUB = 1;
  zone.ZONES = 300;
  zone.Assign(arming);
  // Command counts as a shared field in this family: the zone message starts with 2 and takes the
  // arming message's 0, although its class stays the same.
  EXPECT_EQ(zone.Command, 0);
  EXPECT_EQ(zone.SourceID, 4);
  EXPECT_EQ(zone.CommandResultCode, 9);
  EXPECT_EQ(zone.SUB, 1);  // its own fields come only from a zone control message
  EXPECT_EQ(zone.ZONES, 300);
}

TEST(PID0032, ShortTexts) {
  TNXPID0072_IdentificationMessage id;
  // 255 is the largest length a single byte can hold.
  id.SerialNo = std::string(255, 'S');
  id.ProductName = "Panel";
  TNXMemoryStream s;
  ASSERT_EQ(MessageToStream(&id, &s), S_OK);
  auto back = FromBytes(s.Bytes());
  ASSERT_TRUE(back);
  EXPECT_EQ(static_cast<TNXPID0072_IdentificationMessage&>(*back).SerialNo, id.SerialNo);

  // One character more does not fit the peer's length byte: nothing is written.
  id.SerialNo += 'S';
  // The stream still holds the bytes of the successful write above, so a size of 0 shows that a
  // failed write also discards earlier content.
  EXPECT_EQ(MessageToStream(&id, &s), E_HN_PACK_FAIL);
  EXPECT_EQ(s.Size(), 0);
}

TEST(PID0032, ErrorString) {
  struct Case {
    const char* className;
    uint32_t code;
    const char* name;
  };
  // The low word holds the protocol number and then the error number: 0x82007204 is protocol 72,
  // error 4. Error numbers differ between protocols, since 2 means a bad length in 0032 but a bad
  // destination in 0072. The rows with an empty name cover the first number past each list and a
  // 0032 code given to a 0072 message.
  const Case cases[] = {
      {"TNXPID0032_Message", 0x82003200, "E_PID0032_GENERAL_FAILURE"},
      {"TNXPID0032_WalkTestMessage", 0x82003201, "E_PID0032_INVALID_COMMAND"},
      {"TNXPID0032_Message", 0x82003202, "E_PID0032_INVALID_LENGTH"},
      {"TNXPID0032_Message", 0x82003203, ""},
      {"TNXPID0072_Message", 0x82007200, "E_PID0072_GENERAL_FAILURE"},
      {"TNXPID0072_IdentificationMessage", 0x82007201, "E_PID0072_INVALID_COMMAND"},
      {"TNXPID0072_Message", 0x82007202, "E_PID0072_INVALID_DESTINATION"},
      {"TNXPID0072_Message", 0x82007203, "E_PID0072_INVALID_LENGTH"},
      {"TNXPID0072_Message", 0x82007204, "E_PID0072_ERROR_CHECKSUM"},
      {"TNXPID0072_Message", 0x82007205, ""},
      {"TNXPID0072_Message", 0x82003200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.code));
    auto msg = CreateByName(c.className);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->ErrorString(static_cast<HRESULT>(c.code)), c.name);
  }
  // The free function finds the same name from the code alone, without a message to ask.
  EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(0x82007204)), "E_PID0072_ERROR_CHECKSUM");
}

}  // namespace pid0032_messages_test
}  // namespace netmsg
