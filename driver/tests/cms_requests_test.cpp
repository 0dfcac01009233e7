// The central station's requests linked directly: the test plays the library (it hands
// requests to HandleCMSMessage and records the replies the driver sends) and the host (it
// takes the thread messages, the requests with their Get operations and answers with the
// Send operations). Also the record layouts and the sized UTF-8 texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/cms_requests.h"
#include "driver/driver_settings.h"
#include "driver/exports/cms_records.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_fixture.h"
#include "driver/testing/driver_support.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/pid002a_messages.h"
#include "platform/waitable.h"

namespace cms_requests_test {

using namespace netmsg;
using hvnet_test::HostMsg;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kOperator = 7;

// Encodes with the driver's own function, so callers get the count-prefixed form the host would
// pass. The text must not be empty: the encoder refuses that with HVNET_E_FAIL, and the
// expectation here would then fail the calling test without stopping it.
Bytes Sized(const std::string& text) {
  Bytes b;
  EXPECT_EQ(TextToSizedUTF8Bytes(text, b), 0);
  return b;
}

// Copies the array a record points at so that it can be compared as a value. A null pointer counts
// as no bytes, so a test cannot tell it from an array of length 0 this way.
Bytes ArrayOf(const TCMSByteArray* a) {
  if (a == nullptr) return {};
  return Bytes(a->Bytes, a->Bytes + a->Length);
}

TEST(CMSRecords, LayoutOnThisBuild) {
  // Offsets behind a pointer are given in terms of the pointer size, so the expectations fit
  // 32-bit and 64-bit builds alike. With 8-byte pointers, dataLength is expected at 12 and data at
  // 14, an unaligned place, so the records carry no padding. That is why the tests read record
  // fields as +record.field: the plus yields a copy, where the gtest macros would otherwise bind a
  // reference to an unaligned field.
  constexpr size_t ref = sizeof(void*);
  EXPECT_EQ(offsetof(TCMSLoginRequestRecord, operatorName), 4u);
  EXPECT_EQ(offsetof(TCMSLoginRequestRecord, dataLength), 4u + ref);
  EXPECT_EQ(offsetof(TCMSLoginRequestRecord, data), 6u + ref);
  EXPECT_EQ(offsetof(TCMSDoorCommandRequestRecord, doorArray), 15u);
  EXPECT_EQ(offsetof(TCMSLiveStreamingCommandRequestReplyRecord, datetime), 16u);
  // The 8-byte datetime starts at 16 and ends at 24, which leaves four bytes for the length field
  // before the pointer at 28. Adding, widening or realigning a field shifts these numbers and
  // breaks hosts built against the old layout.
  EXPECT_EQ(offsetof(TCMSLiveStreamingCommandRequestReplyRecord, data), 28u);
  EXPECT_EQ(offsetof(TCMSReceiverAccountRequestReplyRecord, data), 13u);
  EXPECT_EQ(offsetof(TCMSLoginRequestReplyRecord, operatorPassword), 16u);
}

TEST(CMSSizedText, Layouts) {
  // The count is four bytes, lowest byte first, and does not include itself: three letters give
  // seven bytes.
  EXPECT_EQ(Sized("abc"), (Bytes{3, 0, 0, 0, 'a', 'b', 'c'}));
  Bytes none;
  // An empty text has no sized form. The encoder reports failure and leaves the output empty,
  // rather than writing a count of zero.
  EXPECT_EQ(TextToSizedUTF8Bytes("", none), HVNET_E_FAIL);
  EXPECT_TRUE(none.empty());
  struct Case {
    Bytes bytes;
    int32_t result;
    std::string text;
  };
  // The count is in bytes and not characters: the first case is one accented letter that takes two
  // bytes in UTF-8, so its count is 2. A count of zero and input too short to hold a count both
  // fail.
  const Case cases[] = {
      {{2, 0, 0, 0, 0xC3, 0xA9}, 0, "\xC3\xA9"},
      {{3, 0, 0, 0, 'a'}, HVNET_E_FAIL, ""},  // count beyond the bytes
      {{0, 0, 0, 0}, HVNET_E_FAIL, ""},
      {{}, HVNET_E_FAIL, ""},
  };
  for (const Case& c : cases) {
    // Starts with a text that no case expects, so the failing cases also prove that the output is
    // cleared and does not keep its old value.
    std::string text = "x";
    EXPECT_EQ(SizedUTF8BytesToText(c.bytes.data(), c.bytes.size(), text), c.result);
    EXPECT_EQ(text, c.text);
  }
  TNXMemoryStream stream;
  // Unlike TextToSizedUTF8Bytes, the stream writer has no failure to report for an empty text: it
  // writes nothing, not even a zero count. The stream therefore holds just the six bytes of the
  // second text afterwards.
  WriteSizedUTF8Text(stream, "");
  EXPECT_EQ(stream.Size(), 0);
  WriteSizedUTF8Text(stream, "ab");
  EXPECT_EQ(stream.Bytes(), (Bytes{2, 0, 0, 0, 'a', 'b'}));
}

// Fixture for a driver with its CMS device configured. A test pushes a request in with Arrive,
// which also returns the thread messages it caused, takes and answers it through driver_->fCMS,
// and collects what the driver sent with Replies. Both Arrive and Replies use up what they return,
// so a test must clear what earlier steps left before it counts.
class CMSRequests : public hvnet_test::InProcessDriver {
 public:
  void SetUp() override {
    InProcessDriver::SetUp();
    TOutputDevice_Parameters p{};
    p.Enabled = 1;
    p.OutputType = totIP;
    p.IPParams.IPPort = 7001;
    // The manager number kept here is the one requests must arrive from and replies must go to;
    // the tests pass other numbers to show that those are ignored.
    cms_ = ConfiguredManager([&] { driver_->ConfigureCMSDevice(&p); });
  }
  // Waits for a host message (the session thread posts from its own thread).
  std::optional<HostMsg> WaitHost(uint32_t message) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      // Host() hands over a message once, so messages of other kinds found during the wait are
      // lost to the test. A test that needs them too must collect them before it calls WaitHost.
      for (const HostMsg& m : Host())
        if (m.message == message) return m;
      // The pause is bounded, so even if nothing wakes the thread the loop looks again and checks
      // its deadline.
      platform::MsgWaitForMultipleObjects({}, 1000, true);
    }
    return std::nullopt;
  }
  // The library hands the driver a request; the host messages it caused.
  std::vector<HostMsg> Arrive(std::unique_ptr<TNXCustomMessage> msg, int32_t manager = -1) {
    // HandleCMSMessage takes the owning pointer by reference and may keep the message, so the
    // argument is first moved into a named variable; anything the driver leaves in it is freed on
    // return. Callers must read MsgNumber before they move the message in here.
    std::unique_ptr<TNXCustomMessage> owned = std::move(msg);
    // A manager of -1 stands for the configured CMS device; another value, such as 12345, is
    // passed on as it is.
    driver_->HandleCMSMessage(owned, manager == -1 ? cms_ : manager);
    return Host();
  }
  // Replies sent to the CMS since the last call.
  std::vector<std::unique_ptr<TNXCustomMessage>> Replies() {
    std::vector<std::unique_ptr<TNXCustomMessage>> out;
    // Take empties the recorder, so calling Replies() and ignoring the result is how the tests
    // discard the reply to a login before they count later ones.
    for (auto& p : recorder_.Take()) {
      EXPECT_EQ(p.manager, cms_);
      out.push_back(std::move(p.msg));
    }
    return out;
  }
  // A login request arrives, the host takes it and answers it.
  void Login(int32_t result = 0x02002A00, uint32_t timeout = 60000, int32_t op = kOperator) {
    // Plays a whole login: the request arrives, the host takes it with Get, then Send gives the
    // reply. The Get cannot be left out, because a login reply is sent only for a login request
    // that was taken. The bytes 1, 2, 3 are no valid proof, which does not matter here: the host's
    // result code decides, and the proof is checked only when the host asks for it.
    auto login = std::make_unique<TNXPID002A_LoginRequestMessage>();
    login->OperatorLoginName = "abc";
    login->SetData({1, 2, 3});
    const uint32_t number = login->MsgNumber;
    // In a helper, ASSERT leaves the helper and not the test, so after a failure here the test
    // runs on without a session.
    ASSERT_EQ(Arrive(std::move(login)).size(), 1u);
    TCMSLoginRequestRecord request{};
    EXPECT_EQ(driver_->fCMS.Get("GetCMSLoginRequest", number, &request), 0);
    const Bytes password = Sized("secret");
    // The array only points at the password bytes, so password has to live until Send has
    // returned.
    TCMSByteArray array{static_cast<uint32_t>(password.size()), password.data()};
    TCMSLoginRequestReplyRecord reply{result, timeout, op, array.Length, &array};
    EXPECT_EQ(driver_->fCMS.Send("CMSSendLoginRequestReply", &reply), 0);
  }

  int32_t cms_ = 0;
};

TEST_F(CMSRequests, LoginTakesAndChecksTheProofAndOpensTheSession) {
  auto login = std::make_unique<TNXPID002A_LoginRequestMessage>();
  login->OperatorLoginName = "abc";
  TNXMemoryStream proof;
  // The proof is the sized password, a count of 6 and six letters, encrypted with the password
  // itself as the key. Encrypt works on the stream in place, so proof holds the encrypted bytes
  // from then on, and its size is read back from the stream rather than assumed.
  proof.Assign({6, 0, 0, 0, 's', 'e', 'c', 'r', 'e', 't'});
  auto adapter = CreateCryptoAdapter(5);
  adapter->SetKey(std::string("secret"));
  adapter->Encrypt(&proof);
  login->SetData(proof.Bytes());
  // Read before the message is moved away. The number is what ties the thread message, the Get
  // call and the queued request together.
  const uint32_t number = login->MsgNumber;
  EXPECT_THAT(Arrive(std::move(login)),
              ::testing::ElementsAre(HostMsg{WM_CMSLoginRequest, number, cms_}));

  TCMSLoginRequestRecord record{};
  // The name and proof arrays are read after Get has returned, and the password checks below use
  // the same record again, so what the record points at has to outlive the call.
  ASSERT_EQ(driver_->fCMS.Get("GetCMSLoginRequest", number, &record), 0);
  EXPECT_EQ(+record.encrypted, 1);
  EXPECT_EQ(+record.encryptionType, 5);
  // The length covers the sized form: four count bytes and the three letters of the name.
  EXPECT_EQ(+record.OperatorNameLength, 7);
  EXPECT_EQ(ArrayOf(record.operatorName), (Bytes{3, 0, 0, 0, 'a', 'b', 'c'}));
  EXPECT_EQ(+record.dataLength, proof.Size());
  EXPECT_EQ(ArrayOf(record.data), proof.Bytes());

  struct Check {
    Bytes password;
    int32_t length;
    int32_t result;
  };
  const Bytes right = Sized("secret");
  const Bytes wrong = Sized("Secret");
  // The length is passed apart from the bytes so that it can disagree with them. "Secret" differs
  // from the right password in one capital letter, so the comparison must respect case. 0x10000
  // would become 0 if it were cut to 16 bits, and it must fail like the plain 0. The last case is
  // a complete count of zero, an empty password.
  const Check checks[] = {{right, static_cast<int32_t>(right.size()), 0},
                          {wrong, static_cast<int32_t>(wrong.size()), HVNET_E_FAIL},
                          {right, 0, HVNET_E_FAIL},
                          {right, 0x10000, HVNET_E_FAIL},  // low 16 bits 0
                          {Bytes{0, 0, 0, 0}, 4, HVNET_E_FAIL}};
  for (const Check& c : checks)
    EXPECT_EQ(driver_->CMSIsPasswordLoginRequestValid(c.length, c.password.data(), &record), c.result);

  // A failed login: no password goes back, no session opens.
  TCMSByteArray array{static_cast<uint32_t>(right.size()), right.data()};
  // The code has its top bit set, so it is negative as an int32_t, and the cast is needed because
  // braces do not allow the narrowing. The record still carries operator 7 and the right password
  // on purpose: the checks below show that the driver drops the password and opens no session
  // because of the result code.
  TCMSLoginRequestReplyRecord failed{static_cast<int32_t>(0x82002A05u), 60000, 7, array.Length, &array};
  // The reply must answer a login request of the present connection: this one was taken.
  EXPECT_EQ(driver_->fCMS.Send("CMSSendLoginRequestReply", &failed), 0);
  auto replies = Replies();
  ASSERT_EQ(replies.size(), 1u);
  auto* reply = dynamic_cast<TNXPID002A_LoginRequestReplyMessage*>(replies[0].get());
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->ResultCode, static_cast<int32_t>(0x82002A05u));
  EXPECT_EQ(reply->OperatorPassword, "");
  // -1 is the value that means no session is open.
  EXPECT_EQ(driver_->FCMSOperatorID.load(), -1);

  // A second reply to the same request is not sent.
  EXPECT_EQ(driver_->fCMS.Send("CMSSendLoginRequestReply", &failed), HVNET_E_FAIL);
  EXPECT_TRUE(Replies().empty());

  // A successful one carries the password and opens the session.
  Login(0x02002A00, 30000, 9);
  replies = Replies();
  ASSERT_EQ(replies.size(), 1u);
  reply = dynamic_cast<TNXPID002A_LoginRequestReplyMessage*>(replies[0].get());
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->OperatorPassword, "secret");
  EXPECT_EQ(reply->OperatorID, 9u);
  EXPECT_EQ(reply->SessionTimeout, 30000u);
  EXPECT_EQ(driver_->FCMSOperatorID.load(), 9);
  EXPECT_EQ(driver_->FCMSSessionTimeout.load(), 30000u);

  // Neither the name, nor the proof, nor the password reaches a log line.
  for (const auto& line : log_.Take()) {
    EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("abc"), std::string::npos) << line.text;
  }
}

// One request kind: the request the CMS sends, the thread message, what the host finds in
// its record, the reply the host gives and what the CMS gets back.
struct KindCase {
  const char* name;
  // A factory and not a message, because Arrive gives the message away and the table is used by
  // more than one test.
  std::function<std::unique_ptr<TNXCustomMessage>()> request;
  uint32_t hostMessage;
  // Takes the request and checks its record; then sends the reply.
  std::function<void(TCMSRequests&, uint32_t number)> takeAndAnswer;
  std::function<void(const TNXCustomMessage&)> checkReply;
};

// Builds a request with the fields the command kinds share. A logout request is made by hand in
// its case, with nothing but the operator set. The two data bytes differ from kPayload, so a reply
// that echoed the request's data instead of the host's would be noticed.
template <class T>
std::unique_ptr<T> Request(int32_t op = kOperator) {
  auto r = std::make_unique<T>();
  r->OperatorID = op;
  r->AccountNo = 1234;
  r->SubCommand = 4;
  r->SetData({0xA1, 0xA2});
  return r;
}

template <class T>
const T& As(const TNXCustomMessage& m) {
  const auto* t = dynamic_cast<const T*>(&m);
  EXPECT_NE(t, nullptr) << m.ClassName();
  // After a failed cast the caller still needs something to refer to. The static default object
  // keeps the returned reference valid, so the test records the failure and carries on instead of
  // crashing.
  static T empty;
  return t ? *t : empty;
}

const Bytes kPayload = {0xB1, 0xB2, 0xB3};
// Points into kPayload, so it has to stay below it: objects at namespace scope in one source file
// are initialised in the order they are written.
const TCMSByteArray kPayloadArray{3, kPayload.data()};

std::vector<KindCase> Kinds() {
  return {
      {"logout", [] {
         auto r = std::make_unique<TNXPID002A_LogoutRequestMessage>();
         r->OperatorID = kOperator;
         return r;
       },
       WM_CMSLogoutRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSLogoutRequestRecord r{};
         EXPECT_EQ(c.Get("CMSGetLogoutRequest", n, &r), 0);
         EXPECT_EQ(+r.operatorID, kOperator);
         // A logout the operator asked for carries result 0. One that the driver makes for an idle
         // or lost session carries E_PID002A_SESSION_TIMEOUT, which is how the host tells them
         // apart.
         EXPECT_EQ(+r.resultCode, 0);
         TCMSLogoutRequestReplyRecord reply{0, kOperator};
         // The empty name is accepted because the type of the record selects the kind of reply.
         // The name given to Get turns up in its log lines, as the test for taking requests shows.
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) {
         EXPECT_EQ(As<TNXPID002A_LogoutRequestReplyMessage>(m).OperatorID, 7u);
       }},
      {"connect", [] { return Request<TNXPID002A_ConnectRequestMessage>(); }, WM_CMSConnectRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSConnectRequestRecord r{};
         EXPECT_EQ(c.Get("CMSGetConnectRequest", n, &r), 0);
         EXPECT_EQ(+r.accountNo, 1234u);
         // The length field says 99 while the array holds 3 bytes. The reply must carry the 3, so
         // for this kind the array's own length is used and nothing is read past its end.
         TCMSConnectRequestReplyRecord reply{0, kOperator, 1234, 99, &kPayloadArray};
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) {
         const auto& r = As<TNXPID002A_ConnectRequestReplyMessage>(m);
         EXPECT_EQ(+r.AccountNo, 1234u);
         EXPECT_EQ(r.Data.Bytes(), kPayload);  // the array's own length counts
       }},
      {"disconnect", [] { return Request<TNXPID002A_DisconnectRequestMessage>(); },
       WM_CMSDisconnectRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSDisconnectRequestRecord r{};
         EXPECT_EQ(c.Get("CMSGetDisconnectRequest", n, &r), 0);
         EXPECT_EQ(+r.operatorID, kOperator);
         TCMSDisconnectRequestReplyRecord reply{0, kOperator, 1234};
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) { EXPECT_EQ(As<TNXPID002A_DisconnectRequestReplyMessage>(m).AccountNo, 1234u); }},
      {"area", [] {
         auto r = Request<TNXPID002A_AreaCommandRequestMessage>();
         r->AreaCommand = 2;
         return r;
       },
       WM_CMSAreaCommandRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSAreaCommandRequestRecord r{};
         EXPECT_EQ(c.Get("CMSGetAreaCommandRequest", n, &r), 0);
         EXPECT_EQ(+r.areaCommand, 2);
         EXPECT_EQ(+r.areaArrayLength, 2);
         EXPECT_EQ(ArrayOf(r.areaArray), (Bytes{0xA1, 0xA2}));
         TCMSAreaCommandRequestReplyRecord reply{0, kOperator, 1234, 2, 3, &kPayloadArray};
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) {
         EXPECT_EQ(As<TNXPID002A_AreaCommandRequestReplyMessage>(m).AreaCommand, 2);
         EXPECT_EQ(As<TNXPID002A_AreaCommandRequestReplyMessage>(m).Data.Bytes(), kPayload);
       }},
      {"zone", [] {
         auto r = Request<TNXPID002A_ZoneCommandRequestMessage>();
         r->ZoneCommand = 5;
         return r;
       },
       WM_CMSZoneCommandRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSZoneCommandRequestRecord r{};
         EXPECT_EQ(c.Get("CMSGetZoneCommandRequest", n, &r), 0);
         EXPECT_EQ(+r.zoneCommand, 5);
         EXPECT_EQ(ArrayOf(r.zoneArray), (Bytes{0xA1, 0xA2}));
         // Length 0 with a null array is a valid reply without data, and the message must still go
         // out.
         TCMSZoneCommandRequestReplyRecord reply{0, kOperator, 1234, 5, 0, nullptr};
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) {
         EXPECT_EQ(As<TNXPID002A_ZoneCommandRequestReplyMessage>(m).ZoneCommand, 5);
         EXPECT_TRUE(As<TNXPID002A_ZoneCommandRequestReplyMessage>(m).Data.Empty());
       }},
      {"PGM", [] {
         auto r = Request<TNXPID002A_PGMCommandRequestMessage>();
         r->DeviceID = 300;
         r->PGMCommand = 1;
         return r;
       },
       WM_CMSPGMCommandRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSPGMCommandRequestRecord r{};
         EXPECT_EQ(c.Get("CMSGetPGMCommandRequest", n, &r), 0);
         EXPECT_EQ(+r.deviceID, 300);
         EXPECT_EQ(+r.PGMCommand, 1);
         // The request named device 300 and the reply names 301. Getting 301 back shows that the
         // field is taken from the host's record and not copied from the request; both numbers are
         // also too large for a single byte.
         TCMSPGMCommandRequestReplyRecord reply{0, kOperator, 1234, 301, 1, 0, nullptr};
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) { EXPECT_EQ(As<TNXPID002A_PGMCommandRequestReplyMessage>(m).DeviceID, 301); }},
      {"door", [] {
         auto r = Request<TNXPID002A_DoorCommandRequestMessage>();
         r->DoorCommand = 3;
         r->DoorTimer = 600;
         return r;
       },
       WM_CMSDoorCommandRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSDoorCommandRequestRecord r{};
         EXPECT_EQ(c.Get("CMSGetDoorCommandRequest", n, &r), 0);
         // The request never set a device, so the record must show 0 and not something left over
         // from another field.
         EXPECT_EQ(+r.deviceID, 0);
         EXPECT_EQ(+r.doorTimer, 600);
         TCMSDoorCommandRequestReplyRecord reply{0, kOperator, 1234, 5, 3, 600, 0, nullptr};
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) { EXPECT_EQ(As<TNXPID002A_DoorCommandRequestReplyMessage>(m).DoorTimer, 600); }},
      {"live streaming", [] {
         auto r = Request<TNXPID002A_LiveStreamingCommandRequestMessage>();
         r->ZoneNo = 12;
         // A half is exact in binary floating point, so the value can be compared with plain
         // equality after its trip through the message and the record.
         r->DateTime = 45000.5;
         return r;
       },
       WM_CMSLiveStreamingCommandRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSLiveStreamingCommandRequestRecord r{};
         EXPECT_EQ(c.Get("CMSGetLiveStreamingCommandRequest", n, &r), 0);
         EXPECT_EQ(+r.zoneNo, 12);
         EXPECT_EQ(+r.datetime, 45000.5);
         // The length field decides whether the data goes.
         TCMSLiveStreamingCommandRequestReplyRecord reply{0, kOperator, 1234, 0, 12, 45000.5, 0, &kPayloadArray};
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) {
         EXPECT_EQ(As<TNXPID002A_LiveStreamingCommandRequestReplyMessage>(m).ZoneNo, 12);
         EXPECT_TRUE(As<TNXPID002A_LiveStreamingCommandRequestReplyMessage>(m).Data.Empty());
       }},
      {"video files", [] {
         auto r = Request<TNXPID002A_VideoFilesCommandRequestMessage>();
         r->ZoneNo = 13;
         return r;
       },
       WM_CMSVideoFilesCommandRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSVideoFilesCommandRequestRecord r{};
         EXPECT_EQ(c.Get("CMSGetVideoFilesCommandRequest", n, &r), 0);
         EXPECT_EQ(+r.zoneNo, 13);
         TCMSVideoFilesCommandRequestReplyRecord reply{0, kOperator, 1234, 0, 13, 1.0, 3, &kPayloadArray};
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) { EXPECT_EQ(As<TNXPID002A_VideoFilesCommandRequestReplyMessage>(m).Data.Bytes(), kPayload); }},
      {"read panel info", [] {
         auto r = Request<TNXPID002A_ReadPanelInfoCommandRequestMessage>();
         r->RecordType = 77;
         return r;
       },
       WM_CMSReadPanelInfoRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSReadPanelInfoCommandRequestRecord r{};
         EXPECT_EQ(c.Get("CMSGetReadPanelInfoRequest", n, &r), 0);
         EXPECT_EQ(+r.recordType, 77u);
         // Here the length field is 0 and the data must go all the same, the opposite of the live
         // streaming reply. The kinds do not share one rule for this field, so a common helper
         // would have to keep the difference.
         TCMSReadPanelInfoCommandRequestReplyRecord reply{0, kOperator, 1234, 77, 0, &kPayloadArray};
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) { EXPECT_EQ(As<TNXPID002A_ReadPanelInfoCommandRequestReplyMessage>(m).Data.Bytes(), kPayload); }},
      {"write panel info", [] {
         auto r = Request<TNXPID002A_WritePanelInfoCommandRequestMessage>();
         r->RecordType = 78;
         return r;
       },
       WM_CMSWritePanelInfoRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSWritePanelInfoCommandRequestRecord r{};
         EXPECT_EQ(c.Get("CMSGetWritePanelInfoRequest", n, &r), 0);
         EXPECT_EQ(+r.dataLength, 2u);
         EXPECT_EQ(ArrayOf(r.data), (Bytes{0xA1, 0xA2}));
         TCMSWritePanelInfoCommandRequestReplyRecord reply{0, kOperator, 1234, 78, 0, nullptr};
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) { EXPECT_EQ(As<TNXPID002A_WritePanelInfoCommandRequestReplyMessage>(m).RecordType, 78u); }},
      {"panel user", [] { return Request<TNXPID002A_PanelUserRequestMessage>(); }, WM_CMSPanelUserRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSPanelUserRequestRecord r{};
         EXPECT_EQ(c.Get("CMSGetPanelUserCommandRequest", n, &r), 0);
         EXPECT_EQ(+r.subCommand, 4);
         EXPECT_EQ(ArrayOf(r.data), (Bytes{0xA1, 0xA2}));
         TCMSPanelUserRequestReplyRecord reply{0, kOperator, 1234, 4, 3, &kPayloadArray};
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) { EXPECT_EQ(As<TNXPID002A_PanelUserRequestReplyMessage>(m).SubCommand, 4); }},
      {"receiver operator", [] { return Request<TNXPID002A_ReceiverOperatorRequestMessage>(); },
       WM_CMSReceiverOperatorRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSReceiverOperatorRequestRecord r{};
         EXPECT_EQ(c.Get("CMSGetReceiverOperatorCommandRequest", n, &r), 0);
         EXPECT_EQ(+r.dataLength, 2u);
         // The record starts zeroed, so length and array stay empty and the reply goes out with
         // just the operator and the subcommand.
         TCMSReceiverOperatorRequestReplyRecord reply{};
         reply.operatorID = kOperator;
         reply.subCommand = 4;
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) { EXPECT_EQ(As<TNXPID002A_ReceiverOperatorRequestReplyMessage>(m).SubCommand, 4); }},
      {"receiver settings", [] { return Request<TNXPID002A_ReceiverSettingsRequestMessage>(); },
       WM_CMSReceiverSettingsRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSReceiverSettingsRequestRecord r{};
         EXPECT_EQ(c.Get("", n, &r), 0);
         // The operator stays 0 and the reply is still sent, so Send does not compare the reply's
         // operator with that of the session.
         TCMSReceiverSettingsRequestReplyRecord reply{};
         reply.dataLength = 3;
         reply.data = &kPayloadArray;
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) { EXPECT_EQ(As<TNXPID002A_ReceiverSettingsRequestReplyMessage>(m).Data.Bytes(), kPayload); }},
      {"receiver profile", [] { return Request<TNXPID002A_ReceiverProfileRequestMessage>(); },
       WM_CMSReceiverProfileRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSReceiverProfileRequestRecord r{};
         EXPECT_EQ(c.Get("", n, &r), 0);
         TCMSReceiverProfileRequestReplyRecord reply{};
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) { EXPECT_EQ(m.ClassName(), "TNXPID002A_ReceiverProfileRequestReplyMessage"); }},
      {"receiver account", [] { return Request<TNXPID002A_ReceiverAccountRequestMessage>(); },
       WM_CMSReceiverAccountRequest,
       [](TCMSRequests& c, uint32_t n) {
         TCMSReceiverAccountRequestRecord r{};
         EXPECT_EQ(c.Get("", n, &r), 0);
         TCMSReceiverAccountRequestReplyRecord reply{};
         EXPECT_EQ(c.Send("", &reply), 0);
       },
       [](const TNXCustomMessage& m) { EXPECT_EQ(m.ClassName(), "TNXPID002A_ReceiverAccountRequestReplyMessage"); }},
  };
}

// Runs each table entry through the full round: the request arrives, the host is told its number,
// takes it and answers, and one reply goes out. A single login serves the whole loop. Logout comes
// first in the table, so the entries after it depend on the session still being open once the host
// has answered that logout.
TEST_F(CMSRequests, EveryKindReachesTheHostAndItsReplyTheCMS) {
  Login();
  // Drops the login's own reply; otherwise the first round would count two.
  Replies();
  for (const KindCase& k : Kinds()) {
    SCOPED_TRACE(k.name);
    auto request = k.request();
    const uint32_t number = request->MsgNumber;
    EXPECT_THAT(Arrive(std::move(request)), ::testing::ElementsAre(HostMsg{k.hostMessage, number, cms_}));
    k.takeAndAnswer(driver_->fCMS, number);
    auto replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]->ResultCode, 0);
    k.checkReply(*replies[0]);
  }
  // Taking a request removes it from the queue, so nothing may remain after the loop.
  EXPECT_EQ(driver_->fCMSMsgQueue.Count(), 0);
}

TEST_F(CMSRequests, RequestsWithoutTheirSessionAreAnsweredAtOnce) {
  // No session: every kind is refused with the invalid-session code, the data-only ones too.
  for (const KindCase& k : Kinds()) {
    SCOPED_TRACE(k.name);
    // An empty list means that the host was not told: the driver answers these requests itself.
    EXPECT_TRUE(Arrive(k.request()).empty());
    auto replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]->ResultCode, E_PID002A_INVALID_SESSION);
    // The cast is unchecked and relies on the replies in the table being stream messages; a new
    // kind whose reply is not one would need a different check.
    EXPECT_TRUE(static_cast<TNXStreamMessage&>(*replies[0]).Data.Empty());
  }
  Login();
  Replies();
  // Another operator than the session's.
  EXPECT_TRUE(Arrive(Request<TNXPID002A_AreaCommandRequestMessage>(8)).empty());
  auto replies = Replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]->ClassName(), "TNXPID002A_AreaCommandRequestReplyMessage");
  EXPECT_EQ(replies[0]->ResultCode, E_PID002A_INVALID_SESSION);

  struct Case {
    const char* what;
    std::function<std::unique_ptr<TNXCustomMessage>()> make;
    int32_t manager;  // -1: the CMS device
    const char* replyClass;  // nullptr: no reply
    int32_t result;
  };
  // Operator 7's session is open during these cases, and the requests use that operator by
  // default. A refusal here therefore has another cause than a missing session.
  const Case cases[] = {
      {"a reply is never answered", [] { return std::make_unique<TNXPID002A_ConnectRequestReplyMessage>(); }, -1, nullptr, 0},
      {"the family's base message", [] { return std::make_unique<TNXPID002A_Message>(); }, -1, nullptr, 0},
      {"a request the driver does not take", [] { return Request<TNXPID002A_GenericRequestMessage>(); }, -1,
       "TNXPID002A_GenericRequestReplyMessage", E_PID002A_INVALID_COMMAND},
      {"a failed arrival is answered with its code",
       [] {
         auto r = Request<TNXPID002A_WritePanelInfoCommandRequestMessage>();
         // The code is already on the request when it arrives, and the same code must come back in
         // the reply instead of the request reaching the host.
         r->ResultCode = static_cast<int32_t>(0x82002A0Cu);
         return r;
       },
       -1, "TNXPID002A_WritePanelInfoCommandRequestReplyMessage", static_cast<int32_t>(0x82002A0Cu)},
      {"a failed data-only request gets nothing",
       [] {
         auto r = Request<TNXPID002A_PanelUserRequestMessage>();
         // The same failure as in the case before, but for this kind the driver stays silent and
         // tells neither the host nor the central station.
         r->ResultCode = static_cast<int32_t>(0x82002A0Cu);
         return r;
       },
       -1, nullptr, 0},
      {"an area map longer than its record's length field",
       [] {
         auto r = Request<TNXPID002A_AreaCommandRequestMessage>();
         // 0x10000 bytes is one more than a 16-bit length can express, as that ends at 65535. The
         // request is refused rather than handed to the host with a length cut to 0.
         r->SetData(Bytes(0x10000, 1));
         return r;
       },
       -1, "TNXPID002A_AreaCommandRequestReplyMessage", E_PID002A_RESULT_FAILURE},
      {"from another channel", [] { return Request<TNXPID002A_ConnectRequestMessage>(); }, 12345, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Arrive(c.make(), c.manager).empty());
    auto got = Replies();
    if (c.replyClass == nullptr) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->ClassName(), c.replyClass);
    EXPECT_EQ(got[0]->ResultCode, c.result);
  }
  // Refused and ignored requests must not stay queued, where they would take up places that no
  // host would ever free.
  EXPECT_EQ(driver_->fCMSMsgQueue.Count(), 0);
}

TEST_F(CMSRequests, TakingRequests) {
  Login();
  Replies();
  auto first = Request<TNXPID002A_AreaCommandRequestMessage>();
  auto second = Request<TNXPID002A_AreaCommandRequestMessage>();
  // Marks the second request, so the record shows which of the two was taken.
  second->AreaCommand = 9;
  const uint32_t a = first->MsgNumber, b = second->MsgNumber;
  Arrive(std::move(first));
  Arrive(std::move(second));
  // Clears the lines logged so far, so that the list of errors at the end can be compared exactly.
  log_.Take();

  TCMSZoneCommandRequestRecord zone{};
  // The number is right but the kind is wrong. The call fails and the request stays queued, as the
  // count of 2 shows, so the host can still take it with the matching operation.
  EXPECT_EQ(driver_->fCMS.Get("CMSGetZoneCommandRequest", a, &zone), HVNET_E_FAIL);
  EXPECT_EQ(driver_->fCMSMsgQueue.Count(), 2);
  TCMSAreaCommandRequestRecord area{};
  // The later request is taken first: requests are found by number, not by their place in the
  // queue. Repeating the call then fails because the request has gone.
  EXPECT_EQ(driver_->fCMS.Get("CMSGetAreaCommandRequest", b, &area), 0);
  EXPECT_EQ(+area.areaCommand, 9);
  EXPECT_EQ(driver_->fCMS.Get("CMSGetAreaCommandRequest", b, &area), HVNET_E_FAIL);
  // Without a record the request is still taken out.
  EXPECT_EQ(driver_->fCMS.Get("CMSGetAreaCommandRequest", a,
                              static_cast<TCMSAreaCommandRequestRecord*>(nullptr)),
            HVNET_E_FAIL);
  EXPECT_EQ(driver_->fCMSMsgQueue.Count(), 0);
  std::vector<std::string> errors;
  for (const auto& line : log_.Take())
    if (line.level == 0x05020002) errors.push_back(line.text);
  EXPECT_THAT(errors, ::testing::ElementsAre("CMSGetZoneCommandRequest - Message not found",
                                             "CMSGetAreaCommandRequest - Message not found"));

  // A login request without a proof is taken out, with E_FAIL.
  auto login = std::make_unique<TNXPID002A_LoginRequestMessage>();
  login->OperatorLoginName = "abc";
  const uint32_t n = login->MsgNumber;
  Arrive(std::move(login));
  TCMSLoginRequestRecord record{};
  // Failure does not mean that the record was left untouched: the name is filled in and the proof
  // pointer is null. The request has also left the queue, so the host cannot try again.
  EXPECT_EQ(driver_->fCMS.Get("GetCMSLoginRequest", n, &record), HVNET_E_FAIL);
  EXPECT_EQ(+record.OperatorNameLength, 7);
  EXPECT_EQ(+record.data, nullptr);
  EXPECT_EQ(driver_->fCMSMsgQueue.Count(), 0);
}

TEST_F(CMSRequests, QueueIsBounded) {
  // Logins are used because they need no session, and none is taken, so the queue grows by one
  // with each arrival until it reaches the limit.
  for (int i = 0; i < TCMSRequests::kMaxQueuedRequests; ++i) {
    auto login = std::make_unique<TNXPID002A_LoginRequestMessage>();
    login->SetData({1});
    ASSERT_EQ(Arrive(std::move(login)).size(), 1u);
  }
  // This login has no proof, which alone does not keep a login out of the queue. It is the full
  // queue that has it refused, with an answer to the central station and no message to the host.
  auto login = std::make_unique<TNXPID002A_LoginRequestMessage>();
  EXPECT_TRUE(Arrive(std::move(login)).empty());
  auto replies = Replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]->ResultCode, E_PID002A_RESULT_FAILURE);
  EXPECT_EQ(driver_->fCMSMsgQueue.Count(), TCMSRequests::kMaxQueuedRequests);
}

TEST_F(CMSRequests, AnIdleSessionIsLoggedOutByTheDriver) {
  // A time-out of 50 ms lets the session run out without a long wait. The logout comes from the
  // session thread, so the test has to wait for it instead of reading Host() at once.
  Login(0x02002A00, 50);
  Replies();
  const auto logout = WaitHost(WM_CMSLogoutRequest);
  ASSERT_TRUE(logout);
  EXPECT_EQ(logout->lParam, cms_);
  // By the time the host hears of the logout, the session must already be closed; a host that
  // reacts at once must not find the operator still logged in.
  EXPECT_EQ(driver_->FCMSOperatorID.load(), -1);
  TCMSLogoutRequestRecord record{};
  // No message from the central station lies behind this request. The driver made it, so its
  // number is known only from the thread message.
  ASSERT_EQ(driver_->fCMS.Get("CMSGetLogoutRequest", static_cast<uint32_t>(logout->wParam), &record), 0);
  EXPECT_EQ(+record.resultCode, E_PID002A_SESSION_TIMEOUT);
  EXPECT_EQ(+record.operatorID, kOperator);
  // The connection is still there: the host's logout reply reaches the central station.
  const TCMSLogoutRequestReplyRecord reply{record.resultCode, record.operatorID};
  EXPECT_EQ(driver_->fCMS.Send("CMSSendLogoutRequestReply", &reply), 0);
  const auto sent = Replies();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->ClassName(), "TNXPID002A_LogoutRequestReplyMessage");
  EXPECT_EQ(sent[0]->ResultCode, E_PID002A_SESSION_TIMEOUT);
  // The session is over: the operator's next request is refused.
  EXPECT_TRUE(Arrive(Request<TNXPID002A_ConnectRequestMessage>()).empty());
  // at(0) throws when there is no reply, which fails the test cleanly where an index would read
  // past the end.
  EXPECT_EQ(Replies().at(0)->ResultCode, E_PID002A_INVALID_SESSION);
}

TEST_F(CMSRequests, AConnectionChangeEndsTheSession) {
  Login();
  Replies();
  // A login request of the old connection, answered after the connection changed, opens
  // nothing and is not sent.
  auto stale = std::make_unique<TNXPID002A_LoginRequestMessage>();
  stale->SetData({1});
  const uint32_t staleNumber = stale->MsgNumber;
  // The login is queued but not taken yet. Its thread message is used up here, so the logout is
  // the one message left to find after the connection closes.
  Arrive(std::move(stale));

  TNXChannel_SocketClosedMessage closed;
  closed.ResultCode = E_HN_CHNL_NOT_CONNECTED;
  driver_->fCMS.HandleConnectionNotice(closed, 999);  // another channel's: nothing
  EXPECT_EQ(driver_->FCMSOperatorID.load(), kOperator);
  driver_->fCMS.HandleConnectionNotice(closed, cms_);
  EXPECT_EQ(driver_->FCMSOperatorID.load(), -1);
  const auto host = Host();
  ASSERT_EQ(host.size(), 1u);
  EXPECT_EQ(host[0].message, WM_CMSLogoutRequest);
  TCMSLogoutRequestRecord record{};
  ASSERT_EQ(driver_->fCMS.Get("CMSGetLogoutRequest", static_cast<uint32_t>(host[0].wParam), &record), 0);
  EXPECT_EQ(+record.resultCode, E_PID002A_SESSION_TIMEOUT);
  // The host's logout reply belongs to the connection that went: it is not sent.
  const TCMSLogoutRequestReplyRecord logoutReply{record.resultCode, record.operatorID};
  // The same call succeeds after an idle time-out, where the connection still stands. Here the
  // connection that the logout belonged to is gone, and a reply would reach whoever connects next.
  EXPECT_EQ(driver_->fCMS.Send("CMSSendLogoutRequestReply", &logoutReply), HVNET_E_FAIL);
  EXPECT_TRUE(Replies().empty());

  TCMSLoginRequestRecord login{};
  // The result is not checked: whether or not the old request could still be taken, the reply that
  // follows must be refused.
  driver_->fCMS.Get("GetCMSLoginRequest", staleNumber, &login);
  // The result code is 0, a success, so the refusal comes from the changed connection and not from
  // a failed login.
  TCMSLoginRequestReplyRecord reply{0, 60000, kOperator, 0, nullptr};
  EXPECT_EQ(driver_->fCMS.Send("CMSSendLoginRequestReply", &reply), HVNET_E_FAIL);
  EXPECT_EQ(driver_->FCMSOperatorID.load(), -1);
  EXPECT_TRUE(Replies().empty());
}

TEST_F(CMSRequests, NothingWithoutACMSDevice) {
  // A second driver whose CMS device was never configured, so there is no channel that a request
  // could belong to or a reply could use.
  TNRX840 bare;
  // Declared with the base type because HandleCMSMessage takes a reference to exactly this pointer
  // type; a pointer to the derived message would not bind to it.
  std::unique_ptr<TNXCustomMessage> request = Request<TNXPID002A_ConnectRequestMessage>();
  EXPECT_EQ(bare.HandleCMSMessage(request, 1), HVNET_E_FAIL);
  TCMSDisconnectRequestReplyRecord reply{};
  EXPECT_EQ(bare.fCMS.Send("CMSSendDisconnectRequestReply", &reply), HVNET_E_FAIL);
  // The cast gives the null pointer a record type, which the call needs to know which kind of
  // reply is meant.
  EXPECT_EQ(bare.fCMS.Send("CMSSendDisconnectRequestReply", static_cast<TCMSDisconnectRequestReplyRecord*>(nullptr)), HVNET_E_FAIL);
  EXPECT_TRUE(Replies().empty());
}

}  // namespace cms_requests_test
