// Bus addressing (0006), task results (0002), boot commands (0005) and the encryption
// envelope (0016): default streams, identifier streams, descriptions and result-code names.
#include "netmsg/result_codes.h"
#include "netmsg/small_families.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace small_families_test {

using namespace testing;  // NOLINT

// A class's position here decides its seed in the round trip: the first name gets 1, the ninth
// gets 9. Inserting a name in the middle shifts the seeds of those after it, so a new class is
// best appended.
const std::vector<std::string> kClasses = {
    "TNXPID0006_Message", "TNXPID0006_BroadcastAddressAssignmentMessage",
    "TNXPID0006_RequestAddressAssignmentMessage", "TNXPID0006_AssignAddressMessage",
    "TNXPID0006_AssignAddressConfirmationMessage", "TNXPID0002_Message",
    "TNXPID0005_Message", "TNXPID0005_CommandMessage", "TNXPID0016_Message"};

TEST(SmallFamilies, EveryClassRoundTrips) {
  int seed = 0;
  for (const std::string& name : kClasses) CheckRoundTrip(name, ++seed);
}

// The stream checks here compare only the tail of the stream, so whatever is written ahead of the
// first expected record is left unpinned.
TEST(SmallFamilies, AddressingStreams) {
  TNXPID0006_RequestAddressAssignmentMessage request;
  EXPECT_EQ(request.Command, 128);
  // Record order matters, since the tail is compared byte for byte. 0x80008100 does not fit a
  // positive int32_t and is expected as -2147450624. The zero byte ends the property list, and the
  // class name follows as 0x06, its length 42 and the text.
  EXPECT_TRUE(EndsWith(
      ToStream(request),
      Cat({RecInt("DataSize", 0), RecInt("ModuleType", static_cast<int32_t>(0x80008100)),
           RecInt("ModuleIdentifierType", 2), RecInt("ModuleIdentifierDataLength", 0),
           RecInt("MaxPacketSize", 65535), RecInt("ModuleAddressAssignedByHost", 0),
           RecInt("HostModuleIdentifierType", 0), RecInt("HostModuleIdentifierDataLength", 0),
           RecInt("ModuleSupervisionTimeout", 0), RecInt("MaxPacketSizeSupportedByPanel", 65535),
           RecInt("ModuleHostAddress", 0), RecBool("KickOutAddress", false),
           RecInt("MaximumPacketSizeSupportedByModule", 65535), RecBool("TerminateSession", false),
           B({0x00}), Str("TNXPID0006_RequestAddressAssignmentMessage")})));
  // The default commands pair up by the high bit: 0 with 128 for broadcast and request, 1 with 129
  // for assign and confirmation.
  EXPECT_EQ(TNXPID0006_AssignAddressMessage().Command, 1);
  EXPECT_EQ(TNXPID0006_AssignAddressConfirmationMessage().Command, 129);
  EXPECT_EQ(TNXPID0006_BroadcastAddressAssignmentMessage().Command, 0);

  // The identifier bytes do not travel, only their length bytes.
  TNXPID0006_AssignAddressMessage assign;
  assign.ModuleIdentifierData.Assign({1, 2, 3, 4});
  // The length is set by hand and differs from the default, so reading back 4 beside an empty
  // buffer shows that the two fields travel independently.
  assign.ModuleIdentifierDataLength = 4;
  auto back = FromBytes(ToStream(assign));
  ASSERT_TRUE(back);
  // The cast is unchecked; it relies on the stream having been written from this same class.
  auto& read = static_cast<TNXPID0006_AssignAddressMessage&>(*back);
  EXPECT_TRUE(read.ModuleIdentifierData.Empty());
  EXPECT_EQ(read.ModuleIdentifierDataLength, 4);
  EXPECT_EQ(read.Command, 1);

  // A copy carries the same identifiers, in place of what it held.
  TNXPID0006_AssignAddressMessage copy;
  // The old content makes a wrong copy visible: appending would give 9, 9, 1, 2, 3, 4, and
  // skipping the field would leave 9, 9.
  copy.ModuleIdentifierData.Assign({9, 9});
  // Set only after the streaming above, so this byte plays a part in the copy check alone.
  assign.HostIdentifierData.Assign({7});
  copy.Assign(assign);
  EXPECT_EQ(copy.ModuleIdentifierData.Bytes(), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(copy.HostIdentifierData.Bytes(), (Bytes{7}));
  EXPECT_EQ(copy.AsString(), "");
}

TEST(SmallFamilies, BootCommandDescription) {
  TNXPID0005_CommandMessage cmd;
  // The description's suffix shows the byte at index 3. Three bytes end at index 2, so no suffix
  // may appear.
  cmd.SetData({0x01, 0x02, 0x03});
  const std::string base = cmd.AsString();
  EXPECT_EQ(base.find(", CMD-A5: "), std::string::npos);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(base.rfind("Class: TNXPID0005_CommandMessage", 0), 0u);
  cmd.SetData({0x01, 0x02, 0x03, 0xA5});
  const std::string text = cmd.AsString();
  // With a shorter text, size() - 12 would wrap around and substr would throw; the assertion ends
  // the test first. The suffix is exactly 12 characters long.
  ASSERT_GE(text.size(), 12u);
  EXPECT_EQ(text.substr(text.size() - 12), ", CMD-A5: A5");
  cmd.SetData({0x01, 0x02, 0x03, 0x0B, 0x44});
  // The label stays CMD-A5 whatever the byte is; 0x0B prints as two digits with its leading zero,
  // and the 0x44 after it is not shown.
  EXPECT_EQ(cmd.AsString().substr(cmd.AsString().size() - 12), ", CMD-A5: 0B");
  // The payload comes after the class name with no length of its own in front; its size, 5, stands
  // in the DataSize record.
  EXPECT_TRUE(EndsWith(ToStream(cmd), Cat({RecInt("DataSize", 5), RecInt("Destination", 0),
                                           B({0x00}), Str("TNXPID0005_CommandMessage"),
                                           B({0x01, 0x02, 0x03, 0x0B, 0x44})})));
  TNXPID0016_Message envelope;
  EXPECT_TRUE(EndsWith(ToStream(envelope), Cat({RecInt("EncryptionType", 0),
                                                RecInt("PaddingLength", 0), B({0x00}),
                                                Str("TNXPID0016_Message")})));
}

// The middle of a code holds the protocol number and the low byte the entry: 0x82000603 is entry
// 03 of protocol 0006. The top byte counts too, since 0x82000201 has a name and 0x02000201 has
// none. A code just past a family's last name must give an empty string, and derived classes must
// answer with their family's names.
TEST(SmallFamilies, ErrorString) {
  struct Case {
    const char* className;
    uint32_t code;
    const char* name;
  };
  const Case cases[] = {
      {"TNXPID0006_Message", 0x82000600, "E_PID0006_GENERAL_FAILURE"},
      {"TNXPID0006_AssignAddressMessage", 0x82000601, "E_PID0006_INVALID_COMMAND"},
      {"TNXPID0006_Message", 0x82000602, "E_PID0006_INVALID_DESTINATION"},
      {"TNXPID0006_Message", 0x82000603, "E_PID0006_INVALID_LENGTH"},
      {"TNXPID0006_Message", 0x82000604, ""},
      {"TNXPID0002_Message", 0x02000200, "S_PID0002_UNATTENDED_COMMAND"},
      {"TNXPID0002_Message", 0x02000205, "S_PID0002_TASK_IN_PROGRESS"},
      {"TNXPID0002_Message", 0x82000200, "E_PID0002_RESULT_FAILURE"},
      {"TNXPID0002_Message", 0x82000201, "E_PID0002_INVALID_SESSION"},
      {"TNXPID0002_Message", 0x82000202, "E_PID0002_INVALID_TASK_ID"},
      {"TNXPID0002_Message", 0x82000203, "E_PID0002_INVALID_SEQUENCE"},
      {"TNXPID0002_Message", 0x82000204, "E_PID0002_INVALID_PID"},
      {"TNXPID0002_Message", 0x82000205, ""},
      {"TNXPID0002_Message", 0x02000201, ""},
      {"TNXPID0005_Message", 0x82000500, "E_PID0005_GENERAL_FAILURE"},
      {"TNXPID0005_CommandMessage", 0x82000501, "E_PID0005_INVALID_COMMAND"},
      {"TNXPID0005_Message", 0x82000502, "E_PID0005_INVALID_DESTINATION"},
      {"TNXPID0005_Message", 0x82000503, "E_PID0005_INVALID_LENGTH"},
      {"TNXPID0005_Message", 0x82000504, ""},
      {"TNXPID0016_Message", 0x82001600, "E_PID0016_GENERAL_FAILURE"},
      {"TNXPID0016_Message", 0x82001601, "E_PID0016_USUPPORTED_ENCRYPTION"},
      {"TNXPID0016_Message", 0x82001602, "E_PID0016_INVALID_LENGTH"},
      {"TNXPID0016_Message", 0x82001603, "E_PID0016_ENCRYPTION_KEY_FAILURE"},
      {"TNXPID0016_Message", 0x82001604, "E_PID0016_CYPHER_INTEGRITY_FAILURE"},
      {"TNXPID0016_Message", 0x82001605, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.code));
    auto msg = CreateByName(c.className);
    // A failed assertion leaves the whole test, so the remaining cases do not run.
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->ErrorString(static_cast<HRESULT>(c.code)), c.name);
  }
  // No message object is involved here: the family has to be found from the protocol number inside
  // the code.
  EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(0x02000205)), "S_PID0002_TASK_IN_PROGRESS");
  EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(0x82000603)), "E_PID0006_INVALID_LENGTH");
  EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(0x82000503)), "E_PID0005_INVALID_LENGTH");
}

}  // namespace small_families_test
}  // namespace netmsg
