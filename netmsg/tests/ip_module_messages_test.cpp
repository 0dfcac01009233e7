// IP module messages: default streams, round trips, the raw command's and the panel
// keep-alive's data part, copies and the modules' result-code names.
#include "netmsg/ip_module_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace ip_module_messages_test {

using namespace testing;  // NOLINT

// The second loop of the first test takes its names from here, and a name's place gives its seed,
// so a name put in the middle shifts the seeds after it. A new class needs an entry here and one
// in tails.
const std::vector<std::string> kClasses = {
    "TNXQP903_Message", "TNXQP903_ConnectMessage", "TNXMDX_ConnectMessage",
    "TNXQP903_DisconnectMessage", "TNXQP903_UserLabelMessage", "TNXQP903_KeepAliveMessage",
    "TNXQP903_AcquireMessage", "TNXQP903_ReleaseMessage", "TNXQP903_PanelKeepAliveMessage",
    "TNXQP903_ResetMessage", "TNXQP903_BaudRateMessage", "TNXQP903_IPDumpMessage",
    "TNXQP903_IPDumpExMessage", "TNXQP903_WebPageConnectMessage",
    "TNXQP903_WebPageDisconnectMessage", "TNXQP903_RawCommandMessage"};

TEST(IPModule, EveryClassStreamsItsDefaultsAndRoundTrips) {
  // The tail both connect classes share, in stream order. The last 0x00 ends the property list, so
  // a property published after EncryptionType would break the match.
  const Bytes connect = Cat({RecBool("InstallerMode", false), RecBool("Encrypted", true),
                             RecInt("EncryptionType", 1), B({0x00})});
  // No closing 0x00 here: the extended dump writes IPPort after these two records, and each user
  // adds the end itself.
  const Bytes dump = Cat({RecBool("Enable", false), RecInt("DumpType", 0)});
  // What a message writes last when nothing was set. Where a data part exists it follows the end
  // of the properties: 0x02 marks a one-byte number and the 0x00 after it is a count of no bytes.
  const std::vector<std::pair<std::string, Bytes>> tails = {
      {"TNXQP903_Message", B({0x00})},
      {"TNXQP903_ConnectMessage", connect},  // empty user name and password are left out
      {"TNXMDX_ConnectMessage", connect},
      {"TNXQP903_DisconnectMessage", Cat({RecBool("SilentMode", false), B({0x00})})},
      {"TNXQP903_UserLabelMessage", B({0x00})},
      {"TNXQP903_KeepAliveMessage", Cat({RecInt("SessionTimeOut", 0), B({0x00})})},
      {"TNXQP903_AcquireMessage", B({0x00})},
      {"TNXQP903_ReleaseMessage", B({0x00})},
      {"TNXQP903_PanelKeepAliveMessage",
       Cat({RecBool("Enable", false), RecInt("Delay", 0), B({0x00, 0x02, 0x00})})},
      {"TNXQP903_ResetMessage", B({0x00})},
      {"TNXQP903_BaudRateMessage", Cat({RecInt("BaudRateType", 0), B({0x00})})},
      {"TNXQP903_IPDumpMessage", Cat({dump, B({0x00})})},
      {"TNXQP903_IPDumpExMessage", Cat({dump, RecInt("IPPort", 0), B({0x00})})},
      {"TNXQP903_WebPageConnectMessage", Cat({RecInt("ConnectionResponse", 255), B({0x00})})},
      {"TNXQP903_WebPageDisconnectMessage", B({0x00})},
      {"TNXQP903_RawCommandMessage", Cat({RecInt("Timeout", 5000), B({0x00, 0x02, 0x00})})},
  };
  // Only the lengths are compared. This catches a class added to one list and forgotten in the
  // other, but not a name that differs between them.
  ASSERT_EQ(tails.size(), kClasses.size());
  for (const auto& [name, tail] : tails) {
    SCOPED_TRACE(name);
    auto msg = CreateByName(name);
    ASSERT_TRUE(msg);
    const Bytes bytes = ToStream(*msg);
    EXPECT_TRUE(EndsWith(bytes, tail));
    // Checked apart from the tails, since the record stands before the part they cover. It also
    // shows that a false value is written, not left out.
    EXPECT_TRUE(Contains(bytes, RecBool("RetryCustom", false)));
    EXPECT_TRUE(msg->ExpectACK());
  }
  int seed = 0;
  for (const std::string& name : kClasses) {
    // The callback sets the data part, which travels behind the property list. For other classes
    // both casts give null and nothing is changed.
    CheckRoundTrip(name, ++seed, [](TNXCustomMessage& msg) {
      if (auto* m = dynamic_cast<TNXQP903_RawCommandMessage*>(&msg)) m->Data.Assign({0x7E, 0x01});
      if (auto* m = dynamic_cast<TNXQP903_PanelKeepAliveMessage*>(&msg)) m->Data.Assign({0x55});
    });
  }
}

TEST(IPModule, RawCommandCarriesItsBytes) {
  TNXQP903_RawCommandMessage raw;
  raw.Data.Assign({0x10, 0x20, 0x30});
  // The position stands at the end before writing. The three bytes are still expected in the
  // stream, so writing must not start from the current position.
  raw.Data.SetPosition(3);
  const Bytes bytes = ToStream(raw);
  EXPECT_TRUE(EndsWith(bytes, Cat({RecInt("Timeout", 5000), B({0x00, 0x02, 0x03, 0x10, 0x20, 0x30})})));
  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  auto& copy = static_cast<TNXQP903_RawCommandMessage&>(*back);
  EXPECT_EQ(copy.Data.Bytes(), (Bytes{0x10, 0x20, 0x30}));
  // After reading back, the data is at its start, ready for a reader that does not seek first.
  EXPECT_EQ(copy.Data.Position(), 0);
  // The count says more than the stream holds.
  TNXMemoryStream s;
  // Count 3 stays while the last byte goes, so two bytes are left where three are announced: a
  // read error, not a shorter message.
  s.Assign(Bytes(bytes.begin(), bytes.end() - 1));
  std::unique_ptr<TNXCustomMessage> msg;
  EXPECT_THROW(StreamToMessage(msg, &s), EReadError);
}

TEST(IPModule, Copies) {
  // A plain dump into an extended one: the common fields only.
  TNXQP903_IPDumpMessage plain;
  plain.Enable = true;
  plain.DumpType = 3;
  TNXQP903_IPDumpExMessage extended;
  // Both values differ from what a new message holds, so an Assign that reset the extended fields
  // would show below.
  extended.IPAddress = "10.0.0.2";
  extended.IPPort = 9000;
  extended.Assign(plain);
  EXPECT_TRUE(extended.Enable);
  EXPECT_EQ(extended.DumpType, 3);
  EXPECT_EQ(extended.IPAddress, "10.0.0.2");
  EXPECT_EQ(extended.IPPort, 9000);

  TNXQP903_ConnectMessage connect;
  connect.UserName = "installer";
  connect.Password = "1234";
  connect.EncryptionType = 4;
  TNXMDX_ConnectMessage mdx;
  // The two connect classes also copy across, field by field, although the target is of another
  // class.
  mdx.Assign(connect);
  EXPECT_EQ(mdx.UserName, "installer");
  EXPECT_EQ(mdx.Password, "1234");
  EXPECT_EQ(mdx.EncryptionType, 4);
  // What a message says of itself for logs holds no password.
  EXPECT_EQ(connect.AsString().find("1234"), std::string::npos);

  // The keep-alive bytes of a copy are the source's, however often it is copied.
  TNXQP903_PanelKeepAliveMessage keep;
  keep.Data.Assign({1, 2});
  keep.Delay = 30;
  TNXQP903_PanelKeepAliveMessage keepCopy;
  // Longer than the source and with other bytes: a copy that kept the old length would leave a 9
  // behind, and one that appended would give 1, 2, 1, 2 after the second Assign.
  keepCopy.Data.Assign({9, 9, 9});
  keepCopy.Assign(keep);
  keepCopy.Assign(keep);
  EXPECT_EQ(keepCopy.Data.Bytes(), (Bytes{1, 2}));
  EXPECT_EQ(keepCopy.Delay, 30);
}

TEST(IPModule, ErrorStrings) {
  struct Case {
    uint32_t code;
    const char* name;
  };
  // The empty names mark the edges: 0x83000000 before the first code, 0x8300000F in a gap and
  // 0x83000016 after the last. 0x82000001 has the low part of a known code but another high part,
  // so the whole code must match.
  const Case cases[] = {
      {0x83000000, ""},
      {0x83000001, "E_QP903_BAD_RESULT"},
      {0x83000005, "E_QP903_KELVIX_IN_USE"},
      {0x8300000E, "E_QP903_ACQUIRE_REFUSED"},
      {0x8300000F, ""},
      {0x83000010, "E_QP903_IPDUMP_ALREADY"},
      {0x83000014, "E_QP903_IPDUMP_CANNOT_SOCK"},
      {0x83000015, "E_QP903_USUPPORTED_ENCRYPTION"},
      {0x83000016, ""},
      {0x82000001, ""},
  };
  TNXQP903_KeepAliveMessage msg;
  // The codes have the top bit set and are kept unsigned until the cast to HRESULT. A failure
  // prints them in decimal: 0x83000001 appears as 2197815297.
  for (const Case& c : cases) EXPECT_EQ(msg.ErrorString(static_cast<HRESULT>(c.code)), c.name) << c.code;
}

}  // namespace ip_module_messages_test
}  // namespace netmsg
