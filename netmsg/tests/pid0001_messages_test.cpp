// Login and token messages (protocols 0001 and 000A): the appended profile and source
// address, the PC's MAC address through an injected adapter source, assignment and the
// families' result-code names.
#include "netmsg/local_adapters.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid0001_messages_test {

using namespace testing;  // NOLINT

// EveryClassRoundTrips works from this list by name, so a new message class of either family gets
// its round-trip check only once its name is added here.
const std::vector<std::string> kClasses = {
    "TNXPID0001_Message",        "TNXPID0001_LoginMessage",
    "TNXPID0001_LoginV2Message", "TNXPID0001_LogoutMessage",
    "TNXPID0001_RefreshSessionMessage", "TNXPID000A_Message",
    "TNXPID000A_AcquireMessage", "TNXPID000A_ReleaseMessage"};

// The adapters a test machine shows, so that the streams do not depend on the real one.
struct FixedAdapters : INXAdapterSource {
  std::vector<TNXAdapterRecord> adapters;
  // Copies the list as it stands at the time of the call, so an adapter added after SetUp is still
  // seen by the next message that asks.
  bool GetAdapters(std::vector<TNXAdapterRecord>& out) override {
    out = adapters;
    return true;
  }
  // Index counts from 1 and is taken before the push: the first record gets 1, the second 2. The
  // copy runs over the whole of mac, so mac must fit into Address; AddressLength then tells how
  // many of its bytes count.
  void Add(uint32_t type, std::vector<uint8_t> mac) {
    TNXAdapterRecord r;
    r.Index = static_cast<uint32_t>(adapters.size() + 1);
    r.Type = type;
    std::copy(mac.begin(), mac.end(), r.Address.begin());
    r.AddressLength = static_cast<uint32_t>(mac.size());
    adapters.push_back(r);
  }
};

class PID0001 : public ::testing::Test {
 protected:
  // SetLocalAdapterSource hands back the source it replaces. It is kept until TearDown, which must
  // put it back, or later tests in the same program would go on reading these made-up adapters.
  // Each test gets a new fixture and so starts with no adapters.
  void SetUp() override { previous_ = SetLocalAdapterSource(adapters_); }
  void TearDown() override { SetLocalAdapterSource(previous_); }
  std::shared_ptr<FixedAdapters> adapters_ = std::make_shared<FixedAdapters>();

 private:
  std::shared_ptr<INXAdapterSource> previous_;
};

// The records both login messages share, in stream order and with default values. The order
// matters, as the tests compare bytes.
const Bytes kLoginRecords = Cat({RecBool("RetryCustom", false), RecBool("Encrypted", true),
                                 RecInt("Timeout", 0), RecInt("ProfileID", 0),
                                 RecInt("SessionID", 0), RecInt("EncryptionType", 1)});

TEST_F(PID0001, EveryClassRoundTrips) {
  // With an Ethernet adapter present, LoginV2 makes its round trip with a six-byte source address
  // instead of an empty one.
  adapters_->Add(kAdapterTypeEthernet, {0x00, 0x1B, 0x21, 0x3A, 0x4C, 0x5D});
  int seed = 0;
  for (const std::string& name : kClasses) {
    // The seed goes up before each call, so the eight classes get 1 to 8. The cast gives null for
    // a message without a profile, which then stays as it is.
    CheckRoundTrip(name, ++seed, [](TNXCustomMessage& msg) {
      if (auto* login = dynamic_cast<TNXPID0001_LoginMessage*>(&msg))
        login->ProfileData.Assign({1, 2, 3, 4});
    });
  }
  TNXPID000A_AcquireMessage acquire;
  EXPECT_TRUE(acquire.Is<TNXActionMessage>());
}

TEST_F(PID0001, DefaultStreams) {
  TNXPID0001_LoginMessage login;
  // The first 0x00 closes the records; 0x02 0x00 is the profile's count, a one-byte number with
  // value 0, and no bytes follow it.
  EXPECT_TRUE(EndsWith(ToStream(login), Cat({kLoginRecords, B({0x00, 0x02, 0x00})})));

  // A PC without an Ethernet adapter (a wireless one only): an empty source address.
  adapters_->Add(kAdapterTypeWireless, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
  // The message takes its source address while it is constructed, so adapters must be added before
  // this point to have an effect on it.
  TNXPID0001_LoginV2Message none;
  EXPECT_TRUE(none.SourceAddress.Empty());
  const Bytes v2Records = Cat({kLoginRecords, RecInt("PC_Compatibility_ID", 1),
                               RecInt("PC_Radical_Compatibility_ID", 1), B({0x00})});
  // Two counts of 0 follow the records, first the profile's and then the source address's.
  EXPECT_TRUE(EndsWith(ToStream(none), Cat({v2Records, B({0x02, 0x00, 0x02, 0x00})})));

  // The first Ethernet adapter's address, after the wireless one.
  adapters_->Add(kAdapterTypeEthernet, {0x00, 0x1B, 0x21, 0x3A, 0x4C, 0x5D});
  // A second Ethernet adapter shows that the order of the list decides and that the first match is
  // kept.
  adapters_->Add(kAdapterTypeEthernet, {0x02, 0x00, 0x00, 0x00, 0x00, 0x01});
  TNXPID0001_LoginV2Message v2;
  EXPECT_EQ(v2.SourceAddress.Bytes(), (Bytes{0x00, 0x1B, 0x21, 0x3A, 0x4C, 0x5D}));
  // 0x02 0x00 is the empty profile, 0x02 0x06 the count of the six address bytes that end the
  // stream.
  EXPECT_TRUE(EndsWith(ToStream(v2), Cat({v2Records, B({0x02, 0x00, 0x02, 0x06, 0x00, 0x1B, 0x21,
                                                        0x3A, 0x4C, 0x5D})})));

  TNXPID0001_LogoutMessage logout;
  EXPECT_TRUE(EndsWith(ToStream(logout), Cat({RecBool("SilentMode", false), B({0x00})})));
  TNXPID000A_AcquireMessage acquire;
  EXPECT_TRUE(EndsWith(ToStream(acquire), Cat({RecInt("TimeOut", 0), B({0x00})})));
}

TEST_F(PID0001, ProfileDataReadsBack) {
  TNXPID0001_LoginMessage login;
  login.LoginName = "installer";
  login.Password = "1234";
  const Bytes profile = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  login.ProfileData.Assign(profile);
  const Bytes bytes = ToStream(login);
  // Ten profile bytes give the count 0x0A, right after the 0x00 that closes the records.
  EXPECT_TRUE(EndsWith(bytes, Cat({B({0x00, 0x02, 0x0A}), profile})));
  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  auto& read = static_cast<TNXPID0001_LoginMessage&>(*back);
  EXPECT_EQ(read.ProfileData.Bytes(), profile);
  // Reading leaves the profile at its start, so a consumer gets the first byte without seeking.
  EXPECT_EQ(read.ProfileData.Position(), 0);
  EXPECT_EQ(read.LoginName, "installer");

  // A count beyond the bytes left is refused.
  Bytes cut(bytes.begin(), bytes.end() - 1);
  // The profile ends the stream, so the cut takes its last byte: the count still says 10 while 9
  // bytes are left. The read must throw and not deliver a shorter profile.
  TNXMemoryStream s;
  s.Assign(cut);
  std::unique_ptr<TNXCustomMessage> bad;
  EXPECT_THROW(StreamToMessage(bad, &s), EReadError);
}

TEST_F(PID0001, AssignCopiesEveryStreamedField) {
  adapters_->Add(kAdapterTypeEthernet, {1, 2, 3, 4, 5, 6});
  TNXPID0001_LoginV2Message source;
  source.LoginName = "user";
  source.Password = "secret";
  // Encrypted is true in a new message, so only false can show that the copy took it over.
  source.Encrypted = false;
  source.Timeout = 60;
  source.ProfileID = 1;
  source.SessionID = 77;
  source.EncryptionType = 5;
  source.PC_Compatibility_ID = 3;
  source.ProfileData.Assign({9, 8, 7});

  TNXPID0001_LoginV2Message copy;
  copy.ProfileData.Assign({0xEE, 0xEE});  // replaced, not added to
  // The constructor has already given the copy the same adapter address as the source. Overwriting
  // it makes sure that the address checked below comes from Assign.
  copy.SourceAddress.Assign({0xEE});
  copy.Assign(source);
  EXPECT_FALSE(copy.Encrypted);  // a copied login enciphers as its source does
  EXPECT_EQ(copy.Password, "secret");
  EXPECT_EQ(copy.ProfileData.Bytes(), (Bytes{9, 8, 7}));
  EXPECT_EQ(copy.SourceAddress.Bytes(), (Bytes{1, 2, 3, 4, 5, 6}));
  // Comparing whole streams also covers the streamed fields without a check of their own, such as
  // Timeout, SessionID and EncryptionType.
  EXPECT_EQ(ToStream(copy), ToStream(source));

  // The description for logs carries neither the name nor the password.
  EXPECT_EQ(source.AsString().find("secret"), std::string::npos);
  EXPECT_EQ(source.AsString().find("user"), std::string::npos);
}

TEST(PID0001Names, ErrorString) {
  struct Case {
    uint32_t code;
    const char* name;
  };
  // The whole code decides, not just its low part: 0x02000105 and 0x82000105 differ only in the
  // failure bit and have different names. The empty names stand for the code after the last one, a
  // success code without a name and a code of the other family.
  const Case k0001[] = {{0x02000105, "S_PID0001_ALREADY_CONNECTED"},
                        {0x82000100, "E_PID0001_RESULT_FAILURE"},
                        {0x82000101, "E_PID0001_INVALID_SESSION"},
                        {0x82000102, "E_PID0001_INVALID_COMMAND"},
                        {0x82000103, "E_PID0001_INVALID_LOGIN"},
                        {0x82000104, "E_PID0001_INVALID_PASSWORD"},
                        {0x82000105, "E_PID0001_ALREADY_CONNECTED"},
                        {0x82000106, "E_PID0001_DEVICE_LOCKED"},
                        {0x82000107, "E_PID0001_SESSION_OVERLOAD"},
                        {0x82000108, "E_PID0001_PC_ACCESS_DISABLED"},
                        {0x82000109, "E_PID0001_CONNECTED_ON_SAME_PC"},
                        {0x8200010A, ""},
                        {0x02000100, ""},
                        {0x82000A00, ""}};
  // 0x82000A04 lies just past the last name, and 0x82000100 has a name only in family 0001.
  const Case k000A[] = {{0x02000A01, "S_PID_000ATOKEN_ALREADY_RELEASED"},
                        {0x82000A00, "E_PID000A_RESULT_FAILURE"},
                        {0x82000A01, "E_PID_000ATOKEN_UNKNOWN_CMD"},
                        {0x82000A02, "E_PID_000ATOKEN_UNKNOWN_TYPE"},
                        {0x82000A03, "E_PID_000ATOKEN_ALREADY_USED"},
                        {0x82000A04, ""},
                        {0x82000100, ""}};
  TNXPID0001_RefreshSessionMessage m0001;
  TNXPID000A_ReleaseMessage m000A;
  for (const Case& c : k0001) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(m0001.ErrorString(static_cast<HRESULT>(c.code)), c.name);
  }
  for (const Case& c : k000A) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(m000A.ErrorString(static_cast<HRESULT>(c.code)), c.name);
  }
  // ResultCodeName needs no message and finds names of both families, where a message's
  // ErrorString knows only its own.
  EXPECT_EQ(ResultCodeName(static_cast<HRESULT>(0x82000104)), "E_PID0001_INVALID_PASSWORD");
  EXPECT_EQ(ResultCodeName(static_cast<HRESULT>(0x82000A03)), "E_PID_000ATOKEN_ALREADY_USED");
}

}  // namespace pid0001_messages_test
}  // namespace netmsg
