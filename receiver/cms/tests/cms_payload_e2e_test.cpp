// A receiver-operator request on the whole road: the central station's client (tools/peers)
// logs in over TCP and sends a "ReceiverOperator" payload; libHVNET.so, loaded as the program
// loads it, queues it; a host thread takes it with the record readers, reads the payload
// with TCMSxml and answers with a framed reply through the export; the client decodes the
// reply and parses it with libxml2 on its own. Payloads that must not be parsed (an entity
// bomb, a deep nesting, a wrong count, bytes that are not UTF-8) get a failure reply.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/records/cms_data.h"
#include "driver/exports/host_messages.h"
#include "driver/exports/hvnet_exports.h"
#include "driver/testing/driver_support.h"
#include "driver/testing/hvnet_library.h"
#include "netmsg/pid002a_messages.h"
#include "receiver/cms/cms_host_records.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/cms_xml.h"
#include "tools/peers/cms_client.h"

namespace cms_payload_e2e_test {

using namespace std::chrono_literals;
using namespace receiver;
using hvnet_test::Exports;
using Bytes = std::vector<uint8_t>;

// One bound for the host thread and for each reply the client waits for, so that a lost message
// ends in a failed check and not in a hang.
constexpr auto kLimit = 20s;
// The ID the host hands out at login and the client repeats in its requests. It is not the
// operator 1 that the documents list.
constexpr int32_t kOperator = 7;
// Success is not zero here: the top bit is clear, so the value is positive, whereas the 0x8200....
// codes below turn negative as signed numbers.
constexpr int32_t kDone = 0x02002A00;
constexpr int32_t kFailure = static_cast<int32_t>(0x82002A00u);
constexpr int32_t kWrongPassword = static_cast<int32_t>(0x82002A05u);
constexpr int32_t kInvalidOperatorID = static_cast<int32_t>(0x82002A0Au);
constexpr int32_t kNotSupported = static_cast<int32_t>(0x82002A0Fu);
// The export's own failure result, expected when a request is fetched a second time; it is never
// put into a reply.
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);

// What the host saw at the exports, for the test to look at.
struct Seen {
  // Left unset until the export has been called, so a call with length 0 can be told from no call
  // at all.
  std::optional<uint16_t> loginNameLength;
  Bytes loginName;
  std::vector<int32_t> secondFetches;  // results of fetching a request a second time
  std::optional<uint32_t> replyDataLength;
  bool replyDataNull = false;
  int parseFailures = 0;
};
// The host thread writes the record below and the test thread reads it, so each side takes this
// lock.
std::mutex seenLock;
Seen seen;

// Stands in front of the export as the fetch function given to ReadCMSRequest. It copies the raw
// name while the driver's buffer is at hand, so the test can check the framed bytes before they
// are decoded.
int32_t GetLogin(uint32_t MsgNumber, TCMSLoginRequestRecord* record) {
  const int32_t result = Exports().CMSGetLoginRequest(MsgNumber, record);
  std::lock_guard lock(seenLock);
  seen.loginNameLength = +record->OperatorNameLength;  // packed fields go by value
  seen.loginName = record->operatorName == nullptr
                       ? Bytes{}
                       : Bytes(record->operatorName->Bytes,
                               record->operatorName->Bytes + record->operatorName->Length);
  return result;
}

// The values are noted before the reply leaves, so once the client holds the reply the test is
// sure to find them. The inner block releases the lock before the export runs.
int32_t SendOperatorReply(const TCMSReceiverOperatorRequestReplyRecord* reply) {
  {
    std::lock_guard lock(seenLock);
    seen.replyDataLength = +reply->dataLength;
    seen.replyDataNull = reply->data == nullptr;
  }
  return Exports().CMSSendReceiverOperatorRequestReply(reply);
}

// The receiver program's part: known operator 1 ("ops", password "secret"); a read of the
// operators answers each listed id; any other sub-command is not supported and has no
// payload.
class Host : public hvnet_test::HostThread {
 public:
  Host() : hvnet_test::HostThread(kLimit) {}
  // The thread calls the virtual React, so it has to end here, before the Host part of the object
  // is gone; the base destructor would be too late.
  ~Host() override { Stop(); }

 protected:
  void React(const platform::ThreadMessage& msg) override {
    // wParam carries the number of the request, which the fetch functions need to find it.
    const auto n = static_cast<uint32_t>(msg.wParam);
    switch (msg.message) {
      case WM_CMSDeviceConfigured:
        // The CMS side is started from this message and not by the test, and only if lParam
        // reports 1. The wait for the listening message in StartCMSDevice depends on it.
        if (msg.lParam == 1) Exports().StartCMS();
        break;
      case WM_CMSLoginRequest:
        LogIn(n);
        break;
      case WM_CMSReceiverOperatorRequest:
        AnswerOperators(n);
        break;
      default:
        break;
    }
  }

 private:
  static void LogIn(uint32_t n) {
    TCMSLoginRequest request;
    // Without a fetched request there is nothing to answer, so no reply goes out and the client's
    // wait runs to its limit.
    if (ReadCMSRequest(GetLogin, n, request) != 0) return;
    Bytes password;
    // The check takes the password in framed form: "secret" becomes the count 6 in four bytes and
    // six letters, 10 bytes in all.
    StrToCMSData("secret", password);
    // The name is compared first, so for an unknown operator the password check is not called.
    // Record() presents the name and proof that the request copied, as the export wants a raw
    // record.
    const bool valid = request.OperatorName == "ops" &&
                       Exports().CMSIsPasswordLoginRequestValid(static_cast<int32_t>(password.size()),
                                                                password.data(), request.Record()) == 0;
    TCMSLoginRequestReplyRecord reply{};
    reply.resultCode = valid ? kDone : kWrongPassword;
    reply.sessionTimeout = 60000;
    reply.operatorID = valid ? kOperator : -1;
    SendCMSReply(Exports().CMSSendLoginRequestReply, reply, std::string("secret"));
  }

  // Fetches, parses and answers one request. The paths after a successful fetch all meet at the
  // single send at the end, so each such request gets exactly one reply.
  static void AnswerOperators(uint32_t n) {
    TCMSReceiverOperatorRequest request;
    if (ReadCMSRequest(Exports().CMSGetReceiverOperatorRequest, n, request) != 0) return;
    {
      TCMSReceiverOperatorRequest again;
      // A second fetch of the same number, made just to note its result: the first one has already
      // taken the request from the queue.
      const int32_t result = ReadCMSRequest(Exports().CMSGetReceiverOperatorRequest, n, again);
      std::lock_guard lock(seenLock);
      seen.secondFetches.push_back(result);
    }
    TCMSReceiverOperatorRequestReplyRecord reply{};
    // The reply repeats the operator and sub-command of the request, which the client compares
    // with what it sent.
    reply.operatorID = request.Fields.operatorID;
    reply.subCommand = request.Fields.subCommand;
    std::string answer;
    try {
      TCMSxml doc(cms_root::kReceiverOperator);
      // Parsing comes before the look at the sub-command, so a bad document is a failure whatever
      // was asked. A payload with a wrong count or bad UTF-8 decodes to an empty text, and that is
      // refused here as well.
      doc.SetText(request.Text);
      if (request.Fields.subCommand == cmsItemRead) {
        TCMSxml out(cms_root::kReceiverOperator);
        TCMSIntegerList ids;
        // The attribute holds a list: "1, 2" gives the IDs 1 and 2, and each yields one element in
        // the same order.
        ids.StrIntToList(doc.ReadString(cms_element::kOperator, cms_key::kID, ""));
        for (int i = 0; i < ids.Count(); ++i) {
          const TCMSElement item = out.AddElement(cms_element::kOperator);
          TCMSxml::WriteInteger(item, cms_key::kID, ids[i]);
          if (ids[i] == 1) {
            TCMSxml::WriteString(item, cms_key::kFullname, "Olga P. \"Ops\" Smith");
            TCMSxml::WriteString(item, cms_key::kUsername, "ops");
            TCMSxml::WriteString(item, cms_key::kRights, cms_word::kADMIN);
            TCMSxml::WriteInteger(item, cms_key::kResultCode, 0);
          } else {
            // An unknown ID fails only its own element; the reply as a whole still reports kDone.
            TCMSxml::WriteInteger(item, cms_key::kResultCode, kInvalidOperatorID);
            TCMSxml::WriteString(item, cms_key::kError, "invalid operator ID");
          }
        }
        reply.resultCode = kDone;
        answer = out.GetText();
      } else {
        // The answer stays empty on this path, so the reply goes out with length 0 and no array.
        reply.resultCode = kNotSupported;
      }
    } catch (const ECMSXmlParseError&) {
      reply.resultCode = kFailure;
      // A failure reply must not carry part of a document.
      answer.clear();
      // Counted before the reply is sent below, so the test can read the number as soon as it has
      // the last reply.
      std::lock_guard lock(seenLock);
      ++seen.parseFailures;
    }
    SendCMSReply(SendOperatorReply, reply, answer);
  }
};

// libxml2 is set up before the host thread and the test use it.
struct XmlReady {
  // Done in a constructor so that the order of the fixture's members decides when it happens.
  XmlReady() { InitCMSXml(); }
};

// The client's side of the framing, written out separately from the receiver's own function so
// that an error there cannot cancel itself out. The count goes lowest byte first: 300 bytes give
// 2C 01 00 00.
Bytes Framed(const std::string& text) {
  const auto count = static_cast<uint32_t>(text.size());
  Bytes bytes(4 + text.size());
  for (size_t i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(count >> (8 * i));
  std::copy(text.begin(), text.end(), bytes.begin() + 4);
  return bytes;
}

// The client's own reading of a reply document: every "Operator" element's attributes.
std::vector<std::map<std::string, std::string>> ClientReadsOperators(const std::string& text,
                                                                     std::string& root) {
  std::vector<std::map<std::string, std::string>> items;
  // The flags forbid network access and keep libxml2 from printing. Text that does not parse gives
  // a null document, and the caller gets an empty list and an untouched root name.
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return items;
  xmlNodePtr top = xmlDocGetRootElement(doc);
  root = reinterpret_cast<const char*>(top->name);
  for (xmlNodePtr node = top->children; node != nullptr; node = node->next) {
    // Text nodes, such as line breaks between elements, are children too and have to be passed
    // over.
    if (node->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(node->name), "Operator") != 0)
      continue;
    std::map<std::string, std::string> attributes;
    for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
      // The returned string is a new allocation with entities resolved and must be freed after the
      // copy. It is null for an empty attribute, which is stored as "".
      xmlChar* value = xmlNodeListGetString(doc, a->children, 1);
      attributes[reinterpret_cast<const char*>(a->name)] = value ? reinterpret_cast<const char*>(value) : "";
      xmlFree(value);
    }
    items.push_back(attributes);
  }
  xmlFreeDoc(doc);
  return items;
}

class CMSPayloadRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Exports().Loaded()) << Exports().Error();
    {
      std::lock_guard lock(seenLock);
      // The record is global and outlives a fixture, so it is cleared before the driver can send
      // this test's first message.
      seen = Seen{};
    }
    Exports().InitHVNETDriverEx(host_.Id(), 0, 0);
  }
  // Runs before the fixture's members are destroyed, so the driver is freed while the host thread
  // it posts to still exists.
  void TearDown() override { Exports().FreeHVNETDriver(); }

  uint16_t StartCMSDevice() {
    TOutputDevice_Parameters p{};
    p.Enabled = 1;
    p.OutputType = totIP;
    // Port 0 lets the system choose a free one. The real number arrives in wParam of the listening
    // message and is what this method returns, or 0 if that message never came.
    p.IPParams.IPPort = 0;
    const uint8_t loopback[4] = {127, 0, 0, 1};
    std::memcpy(p.IPParams.IPAddress, loopback, 4);
    Exports().ConfigureCMSDevice(&p);
    const auto configured = host_.WaitFor(WM_CMSDeviceConfigured);
    EXPECT_TRUE(configured && configured->lParam == 1);
    const auto listening = host_.WaitFor(WM_OutputListening);
    EXPECT_TRUE(listening && listening->lParam == 0);
    return listening ? static_cast<uint16_t>(listening->wParam) : 0;
  }

  // Sends one request and waits for its reply. Callers check the pointer before use, as it is null
  // when no such reply was received.
  std::unique_ptr<netmsg::TNXPID002A_ReceiverOperatorRequestReplyMessage> Ask(uint8_t subCommand,
                                                                              const Bytes& data) {
    netmsg::TNXPID002A_ReceiverOperatorRequestMessage request;
    request.OperatorID = kOperator;
    request.SubCommand = subCommand;
    request.SetData(data);
    EXPECT_TRUE(client_.Send(request));
    return client_.ReceiveAs<netmsg::TNXPID002A_ReceiverOperatorRequestReplyMessage>(kLimit);
  }

  // Members are built in this order and destroyed in reverse: libxml2 is ready before the host
  // thread exists, and the client goes before the host.
  XmlReady xml_;
  Host host_;
  peers::CmsClient client_;
};

TEST_F(CMSPayloadRoad, AReceiverOperatorRequestIsReadAndAnsweredWithAFramedDocument) {
  const uint16_t port = StartCMSDevice();
  ASSERT_NE(port, 0);
  std::string error;
  ASSERT_TRUE(client_.ConnectTcp("127.0.0.1", port, &error)) << error;

  netmsg::TNXPID002A_LoginRequestMessage login;
  login.OperatorLoginName = "ops";
  // The password itself is not sent as text; the proof made from it is what the host hands to the
  // password check.
  login.SetData(peers::CmsClient::LoginProof("secret"));
  ASSERT_TRUE(client_.Send(login));
  auto welcome = client_.ReceiveAs<netmsg::TNXPID002A_LoginRequestReplyMessage>(kLimit);
  ASSERT_NE(welcome, nullptr);
  ASSERT_EQ(welcome->ResultCode, kDone);
  {
    // Three ASCII letters arrive framed: the count 3 and the letters, length 7.
    std::lock_guard lock(seenLock);
    EXPECT_EQ(seen.loginNameLength, 7);
    EXPECT_EQ(seen.loginName, (Bytes{3, 0, 0, 0, 'o', 'p', 's'}));
  }

  auto reply = Ask(cmsItemRead, Framed("<ReceiverOperator><Operator ID=\"1, 2\"/></ReceiverOperator>"));
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->ResultCode, kDone);
  EXPECT_EQ(reply->OperatorID, static_cast<uint32_t>(kOperator));
  EXPECT_EQ(reply->SubCommand, cmsItemRead);
  const std::string text = peers::CmsClient::PayloadText(reply->Data.Bytes());
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << text;
  std::string root;
  const auto operators = ClientReadsOperators(text, root);
  EXPECT_EQ(root, "ReceiverOperator");
  ASSERT_EQ(operators.size(), 2u) << text;
  EXPECT_EQ(operators[0].at("ID"), "1");
  EXPECT_EQ(operators[0].at("Username"), "ops");
  EXPECT_EQ(operators[0].at("Fullname"), "Olga P. \"Ops\" Smith");
  EXPECT_EQ(operators[0].at("Rights"), "ADMIN");
  EXPECT_EQ(operators[0].at("ResultCode"), "0");
  EXPECT_EQ(operators[1].at("ID"), "2");
  // This is 0x82002A0A read as a signed number, the form in which the host wrote it.
  EXPECT_EQ(operators[1].at("ResultCode"), "-2113918454");
  EXPECT_EQ(operators[1].at("Error"), "invalid operator ID");

  // No payload in the reply: length 0 and no array at the export, no data on the link.
  auto bare = Ask(9, Framed("<ReceiverOperator/>"));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->ResultCode, kNotSupported);
  EXPECT_TRUE(bare->Data.Bytes().empty());
  {
    std::lock_guard lock(seenLock);
    EXPECT_EQ(seen.replyDataLength, 0u);
    EXPECT_TRUE(seen.replyDataNull);
    // Each request could be fetched once only.
    EXPECT_EQ(seen.secondFetches, (std::vector<int32_t>{kFail, kFail}));
  }
}

// The four payloads go over one session, one after another, so a refusal that damaged the host or
// the link would show in the next case.
TEST_F(CMSPayloadRoad, PayloadsThatMustNotBeParsedGetAFailureReply) {
  const uint16_t port = StartCMSDevice();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(client_.ConnectTcp("127.0.0.1", port));
  netmsg::TNXPID002A_LoginRequestMessage login;
  login.OperatorLoginName = "ops";
  login.SetData(peers::CmsClient::LoginProof("secret"));
  ASSERT_TRUE(client_.Send(login));
  auto welcome = client_.ReceiveAs<netmsg::TNXPID002A_LoginRequestReplyMessage>(kLimit);
  ASSERT_NE(welcome, nullptr);
  ASSERT_EQ(welcome->ResultCode, kDone);

  // Entity "a" is ten characters and each later one is ten references to the one before: "b"
  // expands to 100, and "j", the tenth, to 10 to the power of 10 characters, from a text of well
  // under a kilobyte.
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE ReceiverOperator [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'j'; ++c) {
    bomb += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) bomb += std::string("&") + static_cast<char>(c - 1) + ";";
    bomb += "\">";
  }
  bomb += "]><ReceiverOperator><Operator ID=\"&j;\"/></ReceiverOperator>";
  std::string deep = "<ReceiverOperator>";
  // Every tag is closed again, so the document is well formed and only its depth of 5000 can get
  // it refused.
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  for (int i = 0; i < 5000; ++i) deep += "</a>";
  deep += "</ReceiverOperator>";
  Bytes wrongCount = Framed("<ReceiverOperator><Operator ID=\"1\"/></ReceiverOperator>");
  // The text has 55 bytes, so the lowest count byte goes from 55 to 56 and promises one byte that
  // is not there. The document itself would parse.
  wrongCount[0] = static_cast<uint8_t>(wrongCount[0] + 1);
  // 0xE9 opens a three-byte UTF-8 sequence, but a quote follows it, so the text is not valid UTF-8
  // although the count is right.
  const Bytes notUTF8 = Framed("<ReceiverOperator><Operator ID=\"1\" Fullname=\"caf\xE9\"/></ReceiverOperator>");
  struct Case {
    const char* what;
    Bytes data;
  };
  const Case cases[] = {
      {"entity bomb", Framed(bomb)},
      {"deep nesting", Framed(deep)},
      {"wrong count", wrongCount},
      {"not UTF-8", notUTF8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reply = Ask(cmsItemRead, c.data);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->ResultCode, kFailure);
    EXPECT_TRUE(reply->Data.Bytes().empty());
  }
  {
    std::lock_guard lock(seenLock);
    // One for each case, which shows that the failures came from the parser's exception and not
    // from another path.
    EXPECT_EQ(seen.parseFailures, 4);
  }
  // The host is still there.
  auto reply = Ask(cmsItemRead, Framed("<ReceiverOperator><Operator ID=\"1\"/></ReceiverOperator>"));
  ASSERT_NE(reply, nullptr);
  // A good request on the same connection is still answered, without a new login.
  EXPECT_EQ(reply->ResultCode, kDone);
}

}  // namespace cms_payload_e2e_test
