// Central-station messages (protocol 002A): default streams and round trips of every class,
// copying between requests and replies, the login proof, the panel-user authentication
// messages' appended streams and the result-code names.
#include "netmsg/crypto_adapters.h"
#include "netmsg/family_support.h"
#include "netmsg/pid002a_messages.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid002a_messages_test {

using namespace testing;  // NOLINT

// Creates the central-station messages by name or directly, fills them, and compares their packed
// bytes, their copies and their answers to password and error queries with fixed expectations. The
// kinds listed here are expanded into request and reply class names, which drive the round trip of
// the whole family. Copying is tested in both directions, because a reply takes more from its
// request than a request takes back. The login tests build the request's Data with LoginProof and
// let the message check a given password against it. The authentication messages carry two byte
// streams behind the object, and their lengths must match the records inside it.
const char* const kKinds[] = {"Login",
                              "Logout",
                              "Connect",
                              "Disconnect",
                              "AreaCommand",
                              "ZoneCommand",
                              "PGMCommand",
                              "DoorCommand",
                              "LiveStreamingCommand",
                              "VideoFilesCommand",
                              "ReadPanelInfoCommand",
                              "WritePanelInfoCommand",
                              "PanelUser",
                              "ReceiverOperator",
                              "ReceiverSettings",
                              "ReceiverProfile",
                              "ReceiverAccount",
                              "Generic"};

std::vector<std::string> Pid002AClasses() {
  std::vector<std::string> names = {"TNXPID002A_Message"};
  for (const char* kind : kKinds) {
    // Every kind yields two names, so Login gives TNXPID002A_LoginRequestMessage and
    // TNXPID002A_LoginRequestReplyMessage. With 18 kinds, the base message and the three
    // authentication classes, that makes 1 + 36 + 3 = 40. A new kind also changes the count the
    // next test expects.
    names.push_back(std::string("TNXPID002A_") + kind + "RequestMessage");
    names.push_back(std::string("TNXPID002A_") + kind + "RequestReplyMessage");
  }
  names.insert(names.end(), {"TNXPID002A_UserAuthenticationBaseMessage",
                             "TNXPID002A_UserAuthenticationLogin",
                             "TNXPID002A_UserAuthenticationLogout"});
  return names;
}

TEST(PID002A, EveryClassRoundTripsAndExpectsNoAnswer) {
  const std::vector<std::string> names = Pid002AClasses();
  ASSERT_EQ(names.size(), 40u);  // 37 of the family, 3 of the authentication group
  int seed = 0;
  for (const std::string& name : names) {
    CheckRoundTrip(name, ++seed, [](TNXCustomMessage& msg) {
      // Both streams get content of different lengths, 4 and 1, so that swapping them on the way
      // through would show.
      if (auto* auth = dynamic_cast<TNXPID002A_UserAuthenticationBaseMessage*>(&msg)) {
        auth->UserData.Assign({1, 2, 3, 4});
        auth->AreaAllowedMask.Assign({0xFF});
      }
    });
    auto msg = CreateByName(name);
    ASSERT_TRUE(msg);
    // The two checks apply only where the object counts as a TNXPID002A_Message. Any other class
    // in the list gets the round trip alone.
    if (msg->Is<TNXPID002A_Message>()) {
      EXPECT_FALSE(msg->ExpectAnswer()) << name;
      EXPECT_FALSE(msg->CanRetry()) << name;
    }
  }
  // The lookup must fail for this name, so a stream that gives it as its class cannot be matched
  // to a registered class.
  EXPECT_EQ(FindClass("TNXPID002A_BaseMessage"), nullptr);
}

TEST(PID002A, DefaultStreams) {
  TNXPID002A_ConnectRequestMessage connect;
  const Bytes bytes = ToStream(connect);
  // The empty option set and the retry maximum of 0 are the streamed side of ExpectAnswer and
  // CanRetry being false in the test above.
  EXPECT_TRUE(Contains(bytes, RecEmptySet("FlowOptions")));
  EXPECT_TRUE(Contains(bytes, RecInt("RetryCountMax", 0)));
  // OperatorID starts at -1 while the other numbers start at 0, so an unset operator can be told
  // apart from operator 0.
  EXPECT_TRUE(EndsWith(bytes, Cat({RecInt("DataSize", 0), RecInt("SessionID", 0),
                                   RecInt("OperatorID", -1), RecInt("AccountNo", 0),
                                   RecInt("SubCommand", 0), B({0x00}),
                                   Str("TNXPID002A_ConnectRequestMessage")})));

  TNXPID002A_LoginRequestMessage login;
  // Encrypted follows DataSize directly. The login request therefore has no SessionID, OperatorID
  // or AccountNo record between them, unlike the connect request above.
  EXPECT_TRUE(EndsWith(ToStream(login), Cat({RecInt("DataSize", 0), RecBool("Encrypted", true),
                                             RecInt("EncryptionType", 5), B({0x00}),
                                             Str("TNXPID002A_LoginRequestMessage")})));

  // The byte-wide result code stands in the base ResultCode's place, as one byte.
  TNXPID002A_UserAuthenticationLogout logout;
  logout.ResultCode = 7;
  const Bytes auth = ToStream(logout);
  EXPECT_TRUE(Contains(auth, Cat({RecInt("Priority", 2), RecInt("ResultCode", 7)})));
  EXPECT_TRUE(Contains(auth, Cat({RecInt("DataSize", 0), RecInt("Command", 1),
                                  RecInt("CommandResultCode", 128)})));
  // Even when both streams are empty, their lengths are written after the object's name, as two
  // zeros. A reader can count on finding both.
  EXPECT_TRUE(EndsWith(auth, Cat({B({0x00}), Str("TNXPID002A_UserAuthenticationLogout"),
                                  Int(0), Int(0)})));
}

// The operator's login name and password are UTF-16 texts of the central station: every
// character survives the stream, not only those of the 8-bit code page, and the fields hold
// them as UTF-8.
TEST(PID002A, LoginNamesAndPasswordsKeepEveryCharacter) {
  // The text has 8 characters but 11 bytes: two for the first letter, three for the last and six
  // between. A hex escape in C++ takes in every hex digit that follows, so the letter after \x81
  // must not be one of a to f.
  const std::string name = "\xC5\x81ukasz \xE7\x8E\x8B";  // "Łukasz 王" in UTF-8
  // As a peer writes it: the name as a UTF-8 string value.
  const Bytes peer = Cat({B({"TPF0"}), Str("TNXPID002A_LoginRequestMessage"),
                          Str("TNXPID002A_LoginRequestMessage"), B({0x01}),
                          Rec("OperatorLoginName", B({0x14, static_cast<int>(name.size()), 0, 0, 0, name})),
                          B({0x00}), Str("TNXPID002A_LoginRequestMessage")});
  auto back = FromBytes(peer);
  ASSERT_TRUE(back);
  EXPECT_EQ(static_cast<TNXPID002A_LoginRequestMessage&>(*back).OperatorLoginName, name);

  TNXPID002A_LoginRequestReplyMessage reply;
  // Six characters take 9 bytes, 1 + 2 + 2 + 1 + 3, and 9 is the length expected in the record
  // below. The length counts bytes, not characters.
  reply.OperatorPassword = "p\xC3\xA4ss \xE2\x82\xAC";  // "päss €"
  const Bytes bytes = ToStream(reply);
  EXPECT_TRUE(Contains(bytes, Rec("OperatorPassword", B({0x14, 9, 0, 0, 0, reply.OperatorPassword}))));
  auto again = FromBytes(bytes);
  ASSERT_TRUE(again);
  EXPECT_EQ(static_cast<TNXPID002A_LoginRequestReplyMessage&>(*again).OperatorPassword, reply.OperatorPassword);
}

TEST(PID002A, RequestsAndRepliesCopyEachOther) {
  TNXPID002A_AreaCommandRequestMessage area;
  area.SessionID = 4;
  area.OperatorID = 7;
  area.AccountNo = 1234;
  area.SubCommand = 2;
  area.AreaCommand = 9;
  area.MsgNumber = 55;
  area.ResultCode = static_cast<HRESULT>(0x82002A0Cu);
  area.SetData({1, 2});
  TNXPID002A_AreaCommandRequestReplyMessage areaReply;
  // A reply built from its request takes over the command's own field as well as the session,
  // account, message number, result code and Data, so it can be sent back without setting these
  // again.
  areaReply.Assign(area);
  EXPECT_EQ(areaReply.SessionID, 4u);
  EXPECT_EQ(areaReply.OperatorID, 7);
  EXPECT_EQ(areaReply.AccountNo, 1234u);
  EXPECT_EQ(areaReply.SubCommand, 2);
  EXPECT_EQ(areaReply.AreaCommand, 9);
  EXPECT_EQ(areaReply.MsgNumber, 55u);
  EXPECT_EQ(areaReply.ResultCode, area.ResultCode);
  EXPECT_EQ(areaReply.Data.Bytes(), (Bytes{1, 2}));

  // A request takes only the base properties from a reply ...
  TNXPID002A_ZoneCommandRequestReplyMessage zoneReply;
  zoneReply.OperatorID = 3;
  zoneReply.ZoneCommand = 8;
  TNXPID002A_ZoneCommandRequestMessage zone;
  zone.Assign(zoneReply);
  EXPECT_EQ(zone.OperatorID, 3);
  // OperatorID arrives because both classes share it through their base, but ZoneCommand keeps its
  // initial 0 although the reply held 8.
  EXPECT_EQ(zone.ZoneCommand, 0);
  // ... except the write-panel-info request.
  TNXPID002A_WritePanelInfoCommandRequestReplyMessage writeReply;
  writeReply.RecordType = 17;
  TNXPID002A_WritePanelInfoCommandRequestMessage write;
  write.Assign(writeReply);
  EXPECT_EQ(write.RecordType, 17u);

  struct Case {
    const char* request;
    const char* reply;
    const char* property;
  };
  const Case cases[] = {
      {"TNXPID002A_LogoutRequestMessage", "TNXPID002A_LogoutRequestReplyMessage", "OperatorID"},
      {"TNXPID002A_PGMCommandRequestMessage", "TNXPID002A_PGMCommandRequestReplyMessage", "DeviceID"},
      {"TNXPID002A_DoorCommandRequestMessage", "TNXPID002A_DoorCommandRequestReplyMessage", "DoorTimer"},
      {"TNXPID002A_LiveStreamingCommandRequestMessage",
       "TNXPID002A_LiveStreamingCommandRequestReplyMessage", "ZoneNo"},
      {"TNXPID002A_VideoFilesCommandRequestMessage",
       "TNXPID002A_VideoFilesCommandRequestReplyMessage", "ZoneNo"},
      {"TNXPID002A_ReadPanelInfoCommandRequestMessage",
       "TNXPID002A_ReadPanelInfoCommandRequestReplyMessage", "RecordType"},
      {"TNXPID002A_GenericRequestMessage", "TNXPID002A_GenericRequestReplyMessage", "Data4"},
  };
  // The same three steps run for each pair through property lookup by name: set a value on the
  // request, copy it to the reply, then copy the reply into a fresh request.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    auto request = CreateByName(c.request);
    auto reply = CreateByName(c.reply);
    const TPropInfo* p = request->ClassInfo().FindProp(c.property);
    ASSERT_NE(p, nullptr);
    // 321 does not fit in one byte, where it would become 65, so a copy that passes through a
    // byte-wide field would fail the comparison.
    p->SetOrd(*request, 321);
    reply->Assign(*request);
    // The property is looked up again in the reply's own class. The entry in p belongs to the
    // request class and must not be used on an object of another class.
    EXPECT_EQ(reply->ClassInfo().FindProp(c.property)->GetOrd(*reply), 321);
    auto back = CreateByName(c.request);
    back->Assign(*reply);
    EXPECT_EQ(p->GetOrd(*back), 0) << "a request copies its own properties from its class only";
  }

  // A copied login reply keeps every property, the operator id included.
  TNXPID002A_LoginRequestReplyMessage loginReply;
  loginReply.OperatorPassword = "pw";
  loginReply.SessionTimeout = 30000;
  loginReply.OperatorID = 12;
  TNXPID002A_LoginRequestReplyMessage copy;
  copy.Assign(loginReply);
  EXPECT_EQ(copy.OperatorPassword, "pw");
  EXPECT_EQ(copy.SessionTimeout, 30000u);
  EXPECT_EQ(copy.OperatorID, 12u);
}

// The login request's Data for a password: 4-byte length and UTF-8 text, enciphered with
// the password as key when asked.
Bytes LoginProof(const std::string& password, bool encrypted, uint8_t type = 5) {
  TNXMemoryStream proof;
  const auto n = static_cast<uint32_t>(password.size());
  // The length is written lowest byte first. For "Secret" the data starts with 6, 0, 0, 0,
  // followed by the six letters.
  proof.Assign({static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                static_cast<uint8_t>(n >> 24)});
  // The text has to start behind the four length bytes. Written from position 0 it would overwrite
  // them.
  proof.SetPosition(4);
  proof.Write(password.data(), static_cast<int64_t>(password.size()));
  if (encrypted) {
    // The adapter is used without a check, so the type must be one that CreateCryptoAdapter knows
    // whenever encrypted is true.
    auto adapter = CreateCryptoAdapter(type);
    adapter->SetKey(password);
    // The helper returns a value, and the ASSERT macros work only in functions returning void, so
    // a failed encryption is reported here and the helper carries on.
    EXPECT_GE(adapter->Encrypt(&proof), 0);
  }
  return proof.Bytes();
}

TEST(PID002A, LoginProof) {
  struct Case {
    const char* what;
    Bytes data;
    // This is what the request claims about its Data, separate from how the bytes were made. The
    // unknown-cipher case uses this: its proof is plain, but the request says it is enciphered
    // with type 200.
    bool encrypted;
    uint8_t type;
    std::string given;
    bool valid;
  };
  // Blanks around a password are ignored in plain data, but in enciphered data they are part of
  // the key, so " Secret " fails there. Blanks alone are refused even though both sides match. In
  // the case with 10 announced bytes, the two present equal the given "ab", and the proof still
  // fails because of its length. Four 0xFF bytes read as -1 when signed.
  const Case cases[] = {
      {"enciphered, right password", LoginProof("Secret 1", true), true, 5, "Secret 1", true},
      {"enciphered, blanks around the given one change the key", LoginProof("Secret", true),
       true, 5, " Secret ", false},
      {"plain, blanks ignored", LoginProof(" Secret ", false), false, 5, "Secret", true},
      {"plain, letter case counts", LoginProof("Secret", false), false, 5, "secret", false},
      {"enciphered, wrong password", LoginProof("Secret", true), true, 5, "Other", false},
      {"only blanks given", LoginProof("   ", false), false, 5, "   ", false},
      {"empty data", {}, false, 5, "Secret", false},
      {"length beyond the bytes", {10, 0, 0, 0, 'a', 'b'}, false, 5, "ab", false},
      {"zero length", {0, 0, 0, 0}, false, 5, "x", false},
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, false, 5, "a", false},
      {"unknown cipher type", LoginProof("Secret", false), true, 200, "Secret", false},
      {"enciphered data not whole blocks", {1, 2, 3}, true, 5, "Secret", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNXPID002A_LoginRequestMessage login;
    login.Encrypted = c.encrypted;
    login.EncryptionType = c.type;
    login.SetData(c.data);
    EXPECT_EQ(login.IsValidPassword(c.given), c.valid);
  }
}

TEST(PID002A, UserAuthenticationStreams) {
  TNXPID002A_UserAuthenticationLogin login;
  login.UserData.Assign({0xA1, 0xA2, 0xA3});
  login.AreaAllowedMask.Assign({0x0F, 0xF0});
  login.UserDataLength = 9;  // a stale length: the records announce the real one
  const Bytes bytes = ToStream(login);
  EXPECT_TRUE(Contains(bytes, Cat({RecInt("UserDataType", 0), RecInt("UserDataLength", 3)})));
  EXPECT_TRUE(Contains(bytes, RecInt("AreaAllowedMaskLength", 2)));
  // Behind the object's name come the length and bytes of UserData, then the length and bytes of
  // AreaAllowedMask. The same lengths also stand in the records, so each is announced twice.
  EXPECT_TRUE(EndsWith(bytes, Cat({Str("TNXPID002A_UserAuthenticationLogin"), Int(3),
                                   B({0xA1, 0xA2, 0xA3}), Int(2), B({0x0F, 0xF0})})));
  // Packing corrects the message itself and not only the stream: the stale 9 has become 3.
  EXPECT_EQ(login.UserDataLength, 3);
  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  auto& read = static_cast<TNXPID002A_UserAuthenticationLogin&>(*back);
  EXPECT_EQ(read.UserDataLength, 3);
  EXPECT_EQ(read.AreaAllowedMaskLength, 2);
  EXPECT_EQ(read.UserData.Bytes(), (Bytes{0xA1, 0xA2, 0xA3}));

  // A copy holds the source's streams exactly, whatever it held before.
  TNXPID002A_UserAuthenticationLogin copy;
  // Five old bytes against three new ones: a copy that overwrote without shortening would leave
  // two nines at the end.
  copy.UserData.Assign({9, 9, 9, 9, 9});
  copy.Assign(login);
  EXPECT_EQ(copy.UserData.Bytes(), (Bytes{0xA1, 0xA2, 0xA3}));
  EXPECT_EQ(copy.AreaAllowedMask.Bytes(), (Bytes{0x0F, 0xF0}));

  // A length that does not fit its byte: 255 is packed, 256 and 300 are refused rather than
  // announced as 0 or 44; a stream announcing 300 bytes is refused too.
  struct Case {
    size_t userData;
    size_t mask;
    bool packed;
  };
  const Case cases[] = {{255, 255, true}, {256, 0, false}, {300, 0, false}, {0, 300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.userData) + "/" + std::to_string(c.mask));
    TNXPID002A_UserAuthenticationLogin msg;
    msg.UserData.Assign(Bytes(c.userData, 0x11));
    msg.AreaAllowedMask.Assign(Bytes(c.mask, 0x22));
    TNXMemoryStream s;
    // The mask is tested with an empty UserData, so the refusal of 300 bytes there can only come
    // from the mask's own length.
    EXPECT_EQ(MessageToStream(&msg, &s), c.packed ? S_OK : E_HN_PACK_FAIL);
    if (!c.packed) {
      EXPECT_EQ(s.Size(), 0);
    }
  }
  TNXPID002A_UserAuthenticationLogin small;
  small.UserData.Assign(Bytes(1, 0x11));
  Bytes forged = ToStream(small);
  const Bytes tail = Cat({Int(1), B({0x11}), Int(0)});
  // The cut below removes a fixed number of bytes from the end. If the stream did not end in this
  // tail, it would remove something else and the test would pass or fail for the wrong reason.
  ASSERT_TRUE(EndsWith(forged, tail));
  forged.resize(forged.size() - tail.size());
  // All 300 announced bytes are really there, so the read fails because of the length itself and
  // not because the stream ends early.
  const Bytes longTail = Cat({Int(300), Bytes(300, 0x11), Int(0)});
  forged.insert(forged.end(), longTail.begin(), longTail.end());
  TNXMemoryStream in;
  in.Assign(forged);
  std::unique_ptr<TNXCustomMessage> msg;
  EXPECT_THROW(StreamToMessage(msg, &in), EReadError);
}

TEST(PID002A, ErrorStrings) {
  struct Case {
    uint32_t code;
    // Each code is put to both kinds of message, and an empty string means that this kind has no
    // name for it. No code in the table is named by both.
    const char* family;
    const char* authentication;
  };
  const Case cases[] = {
      {0x82002A00, "E_PID002A_RESULT_FAILURE", ""},
      {0x82002A02, "E_PID0001_INVALID_SESSION", ""},
      {0x82002A10, "E_PID002A_SESSION_TIMEOUT", ""},
      {0x82002A11, "E_PID002A_INVALID_DATETIME_FORMAT", ""},
      {0x82002A12, "", ""},
      {0x02002A00, "", ""},
      {0x82022B00, "", "E_PID002A_USER_AUTHENTICATION_GENERAL_FAILURE"},
      {0x82022B02, "", "E_PID002A_USER_AUTHENTICATION_INVALID_LENGTH"},
      {0x82022B03, "", ""},
  };
  // One object of each kind serves all the cases, since ErrorString is given the code as an
  // argument and the objects' own ResultCode is not set.
  TNXPID002A_ConnectRequestMessage family;
  TNXPID002A_UserAuthenticationLogin authentication;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(family.ErrorString(static_cast<HRESULT>(c.code)), c.family);
    EXPECT_EQ(authentication.ErrorString(static_cast<HRESULT>(c.code)), c.authentication);
  }
}

}  // namespace pid002a_messages_test
}  // namespace netmsg
