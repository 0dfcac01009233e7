// The central station's panel requests against a fake monitoring window, with stand-ins of
// the driver's CMS exports that hand over prepared requests and keep the replies: the session
// and access checks, the command tables and bit maps, immediate and deferred answers (and
// the deferred ones that must not go out), the date-time of a panel-info write, and request
// texts that are not documents.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/records/cms_data.h"
#include "driver/exports/host_messages.h"
#include "foundation/application_environment.h"
#include "platform/main_loop.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/requests/cms_panel_requests.h"
#include "receiver/cms/requests/cms_receiver_words.h"
#include "receiver/cms/requests/tests/fake_monitoring_window.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/testing/test_installation.h"

namespace cms_panel_requests_test {

using namespace receiver;
using fake_monitoring_window::TFakeMonitoringWindow;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// What the stand-ins hand over and the replies they were given.
struct TWire {
  // The operator the request claims to come from; a test that expects the request to pass sets it
  // to the data module's session operator as well.
  int32_t op = 0;
  // Matches the account SetUp adds, whose number bytes are 12 34 00 00.
  uint32_t accountNo = 0x1234;
  uint8_t command = 0;
  uint32_t recordType = 0;
  uint16_t doorTimer = 0, deviceID = 0;
  // Bit map of an area, zone, PGM or door request: bit n of byte k stands for item 8k + n + 1, so
  // {0x05, 0x01} names items 1, 3 and 9.
  Bytes map;
  // Document text of a write or user request; GetWrite and GetUser frame it before handing it
  // over.
  std::string text;
  struct TReply {
    uint32_t message = 0;
    int32_t result = 0;
    std::string text;
    Bytes bytes;  // the bit map, or the data as sent
    uint32_t recordType = 0;
    uint8_t command = 0;
    uint16_t doorTimer = 0, deviceID = 0;
  };
  // In the order sent, so that back() is the latest reply, whether immediate or deferred.
  std::vector<TReply> replies;
};
TWire wire;

// Backing store of the array a request record points to. The record holds a bare pointer that must
// outlive the Get call, so the bytes live here until the next Keep replaces them; only one array
// is valid at a time.
Bytes gArray;
TCMSByteArray gArrayRef{};
// Stores the bytes and returns their descriptor, or null when there are none, so an empty map
// reaches the handler as a null array with length 0.
const TCMSByteArray* Keep(Bytes bytes) {
  gArray = std::move(bytes);
  gArrayRef = TCMSByteArray{static_cast<uint32_t>(gArray.size()), gArray.data()};
  return gArray.empty() ? nullptr : &gArrayRef;
}
// The text in the form it has on the link, as StrToCMSData makes it; its size may differ from the
// text's, so lengths are taken from the framed bytes.
Bytes Framed(const std::string& text) {
  Bytes bytes;
  StrToCMSData(text, bytes);
  return bytes;
}
// Copies the bytes while the send call runs, so that a test can look at them after the sender's
// buffer is gone; a null array becomes an empty vector.
Bytes BytesOf(const TCMSByteArray* a) { return a ? Bytes(a->Bytes, a->Bytes + a->Length) : Bytes{}; }
std::string TextOf(const TCMSByteArray* a) {
  std::string text;
  if (a) CMSDataToStr(a->Bytes, a->Length, text);
  return text;
}

// Serves the requests that carry no array: connect, disconnect and read-panel-info. The unnamed
// first parameter is ignored; what is handed over comes from `wire` alone.
template <class R>
int32_t GetPlain(uint32_t, R* r) {
  *r = R{};
  r->operatorID = wire.op;
  r->accountNo = wire.accountNo;
  // Only records that have a record type get one; for the others the requires-expression is false
  // and the assignment is not compiled.
  if constexpr (requires { r->recordType; }) r->recordType = wire.recordType;
  return 0;
}
int32_t GetArea(uint32_t, TCMSAreaCommandRequestRecord* r) {
  *r = TCMSAreaCommandRequestRecord{wire.op, wire.accountNo, wire.command, 0, nullptr};
  // The record is built with length 0 and a null array first; both are then filled from the same
  // map so that they agree.
  r->areaArray = Keep(wire.map);
  r->areaArrayLength = static_cast<uint16_t>(wire.map.size());
  return 0;
}
int32_t GetZone(uint32_t, TCMSZoneCommandRequestRecord* r) {
  *r = TCMSZoneCommandRequestRecord{wire.op, wire.accountNo, wire.command, 0, nullptr};
  r->zoneArray = Keep(wire.map);
  r->zoneArrayLength = static_cast<uint16_t>(wire.map.size());
  return 0;
}
int32_t GetPGM(uint32_t, TCMSPGMCommandRequestRecord* r) {
  *r = TCMSPGMCommandRequestRecord{wire.op, wire.accountNo, wire.deviceID, wire.command, 0, nullptr};
  r->PGMArray = Keep(wire.map);
  r->PGMArrayLength = static_cast<uint16_t>(wire.map.size());
  return 0;
}
int32_t GetDoor(uint32_t, TCMSDoorCommandRequestRecord* r) {
  *r = TCMSDoorCommandRequestRecord{wire.op, wire.accountNo, wire.deviceID, wire.command, wire.doorTimer, 0, nullptr};
  r->doorArray = Keep(wire.map);
  r->doorArrayLength = static_cast<uint16_t>(wire.map.size());
  return 0;
}
int32_t GetWrite(uint32_t, TCMSWritePanelInfoCommandRequestRecord* r) {
  *r = TCMSWritePanelInfoCommandRequestRecord{wire.op, wire.accountNo, wire.recordType, 0, nullptr};
  // Keep has to run before the next line, which reads the framed length from the buffer that Keep
  // fills.
  r->data = Keep(Framed(wire.text));
  r->dataLength = static_cast<uint32_t>(gArray.size());
  return 0;
}
int32_t GetUser(uint32_t, TCMSPanelUserRequestRecord* r) {
  *r = TCMSPanelUserRequestRecord{wire.op, wire.accountNo, wire.command, 0, nullptr};
  r->data = Keep(Framed(wire.text));
  r->dataLength = static_cast<uint32_t>(gArray.size());
  return 0;
}

// Message is a template argument because the reply record does not say which export it was passed
// to; each instance stamps its replies with the request they answer, and Ask's callers compare
// that.
template <uint32_t Message, class R>
int32_t Send(const R* r) {
  TWire::TReply reply;
  reply.message = Message;
  reply.result = r->resultCode;
  // The data is kept both decoded and raw. A reply without data leaves both empty.
  if constexpr (requires { r->data; }) {
    reply.text = TextOf(r->data);
    reply.bytes = BytesOf(r->data);
  }
  if constexpr (requires { r->recordType; }) reply.recordType = r->recordType;
  if constexpr (requires { r->subCommand; }) reply.command = r->subCommand;
  wire.replies.push_back(reply);
  return 0;
}
// The area, zone, PGM and door records name their map and command fields differently, so the
// caller picks those out and passes them; what has a common name is read here.
template <uint32_t Message, class R>
int32_t SendItems(const R* r, const TCMSByteArray* map, uint8_t command) {
  TWire::TReply reply;
  reply.message = Message;
  reply.result = r->resultCode;
  reply.bytes = BytesOf(map);
  reply.command = command;
  // A field the record lacks stays 0 in the kept reply, so the tests compare timer and device only
  // for the messages that carry them.
  if constexpr (requires { r->doorTimer; }) reply.doorTimer = r->doorTimer;
  if constexpr (requires { r->deviceID; }) reply.deviceID = r->deviceID;
  wire.replies.push_back(reply);
  return 0;
}

TCMSPanelRequestCalls StandIns() {
  TCMSPanelRequestCalls c;
  c.GetConnect = GetPlain<TCMSConnectRequestRecord>;
  c.GetDisconnect = GetPlain<TCMSDisconnectRequestRecord>;
  c.GetReadPanelInfo = GetPlain<TCMSReadPanelInfoCommandRequestRecord>;
  c.GetArea = GetArea;
  c.GetZone = GetZone;
  c.GetPGM = GetPGM;
  c.GetDoor = GetDoor;
  c.GetWritePanelInfo = GetWrite;
  c.GetPanelUser = GetUser;
  c.SendConnect = Send<WM_CMSConnectRequest, TCMSConnectRequestReplyRecord>;
  c.SendDisconnect = Send<WM_CMSDisconnectRequest, TCMSDisconnectRequestReplyRecord>;
  c.SendReadPanelInfo = Send<WM_CMSReadPanelInfoRequest, TCMSReadPanelInfoCommandRequestReplyRecord>;
  c.SendWritePanelInfo = Send<WM_CMSWritePanelInfoRequest, TCMSWritePanelInfoCommandRequestReplyRecord>;
  c.SendPanelUser = Send<WM_CMSPanelUserRequest, TCMSPanelUserRequestReplyRecord>;
  // The lambdas only select the differently named fields; SendItems does the recording.
  c.SendArea = [](const TCMSAreaCommandRequestReplyRecord* r) {
    return SendItems<WM_CMSAreaCommandRequest>(r, r->areaArray, r->areaCommand);
  };
  c.SendZone = [](const TCMSZoneCommandRequestReplyRecord* r) {
    return SendItems<WM_CMSZoneCommandRequest>(r, r->zoneArray, r->zoneCommand);
  };
  c.SendPGM = [](const TCMSPGMCommandRequestReplyRecord* r) {
    return SendItems<WM_CMSPGMCommandRequest>(r, r->PGMArray, r->PGMCommand);
  };
  c.SendDoor = [](const TCMSDoorCommandRequestReplyRecord* r) {
    return SendItems<WM_CMSDoorCommandRequest>(r, r->doorArray, r->doorCommand);
  };
  return c;
}

// The request's message number also serves as the tag of its reply, so one constant is used both
// to ask and to check the answer.
constexpr uint32_t kArea = WM_CMSAreaCommandRequest, kZone = WM_CMSZoneCommandRequest, kPGM = WM_CMSPGMCommandRequest,
                   kDoor = WM_CMSDoorCommandRequest, kRead = WM_CMSReadPanelInfoRequest,
                   kWrite = WM_CMSWritePanelInfoRequest, kUser = WM_CMSPanelUserRequest,
                   kConnect = WM_CMSConnectRequest, kDisconnect = WM_CMSDisconnectRequest;
// An accepted request is answered with a document that has only its root. Building the expected
// text with TCMSxml itself keeps the comparison independent of how such a root is written.
const std::string kEmptyInfo = TCMSxml(cms_root::kPanelInfo).GetText();
const std::string kEmptyUser = TCMSxml(cms_root::kPanelUser).GetText();
const std::string kReadUsers = "<PanelUser><User No=\"1\"/></PanelUser>";

// A data module on a quiet driver, with a database in a temporary installation, two operators and
// one account. Requests go straight into TCMSPanelRequests::Handle and nothing here runs the main
// loop: deferred answers come when a test calls the window's CompleteTasks.
class CMSPanelRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    wire = TWire{};
    root_ = test_installation::MakeTestInstallation("cms_panel");
    foundation::ApplicationEnvironment.FolderDocGUID = (root_ / "inst").string() + "/";
    foundation::ApplicationEnvironment.FolderUserHalvion = (root_ / "user").string() + "/";
    fs::create_directories(root_ / "inst" / "Logs");
    fs::create_directories(root_ / "user");
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    dm_ = std::make_unique<TDMHalvionReceiver>(main_, quiet_driver::QuietDriver());
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->SetReceiverDatabase(&db_);
    dm_->SetAdminDefaults("admin", "7731");
    ASSERT_TRUE(dm_->IsAdminDefaultPassword());
    // The two operators differ in group only: boss_ may control the account's panel, while lowly_
    // is below the high-security level set on it further down.
    boss_ = AddOperator("boss", ogAdmin);
    lowly_ = AddOperator("lowly", ogLow);
    auto account = std::make_unique<THVXReceiverAccount>();
    // The explicit length is needed because the number ends in zero bytes; without it the string
    // would stop after 12 34.
    foundation::TMemoryStream no(std::string("\x12\x34\x00\x00", 4));
    account->SetAccountNo(&no);
    account->SetPanelControlEnabled(true);
    account->SetPanelSecurityLevel(pgHighSecurity);
    // Taken before the list becomes the owner, since `account` is null after the move. The pointer
    // is good only while the account stays in the list.
    account_ = account.get();
    dm_->HVXReceiverAccountList()->Add(std::move(account));
    requests_ = std::make_unique<TCMSPanelRequests>(*dm_, StandIns());
    // Session and request name the same operator by default; a test that changes one must change
    // the other too, or the request is refused as an invalid session.
    dm_->SetCMSSessionOperatorID(boss_);
    wire.op = boss_;
  }
  void TearDown() override {
    // Window and request handler both refer to the data module and go first; the data module was
    // given the database and goes before the tables close; the folder is removed once nothing uses
    // its files.
    window_.reset();
    requests_.reset();
    dm_.reset();
    db_.CloseAllTables();
    fs::remove_all(root_);
  }

  // The password is derived from the name, for example "boss-pw". No test here logs in with it:
  // sessions are set directly on the data module.
  int32_t AddOperator(const std::string& name, TOperatorGroup group) {
    THVXReceiverOperator* op = dm_->AddOperator();
    op->SetUserName(name);
    op->SetPassword(name + "-pw");
    op->SetGroup(group);
    EXPECT_EQ(dm_->SaveOperatorsToDB(), 0);
    return op->OperatorID;
  }
  // A registered window showing the account, connected to its panel.
  TFakeMonitoringWindow& Window(bool connected = true) {
    // A second call replaces the window, so a reference from an earlier call dangles after it.
    // With connected = false the window is open on the account but has no panel connection.
    window_ = std::make_unique<TFakeMonitoringWindow>(*dm_);
    window_->Open = true;
    window_->FAccount = account_;
    window_->Connected = connected;
    return *window_;
  }
  // Sends one request; the reply it got (a reply with message 0 when none came).
  TWire::TReply Ask(uint32_t message, uint8_t command = 0, Bytes map = {}) {
    // Only command and map are set for each request. Operator, account, record type, text, timer
    // and device stay in `wire` from one call to the next until a test changes them.
    wire.command = command;
    wire.map = std::move(map);
    const size_t before = wire.replies.size();
    EXPECT_TRUE(requests_->Handle(message, 7));
    // More than one reply counts as none, too. The empty reply's result is 0 as well, so it is the
    // message number that tells it from a real reply with code 0.
    if (wire.replies.size() != before + 1) return {};
    return wire.replies.back();
  }
  TWire::TReply Read(uint32_t recordType) {
    wire.recordType = recordType;
    return Ask(kRead);
  }
  TWire::TReply Write(uint32_t recordType, const std::string& text) {
    wire.recordType = recordType;
    wire.text = text;
    return Ask(kWrite);
  }
  TWire::TReply User(uint8_t sub, const std::string& text) {
    wire.text = text;
    return Ask(kUser, sub);
  }
  // The default "<absent>" tells a missing key from one that is present but empty. The root name
  // given to the constructor does not matter, as SetText loads the whole document.
  static std::string Key(const std::string& text, const char* section, const char* key) {
    TCMSxml doc("x");
    doc.SetText(text);
    return doc.ReadString(section, key, "<absent>");
  }

  fs::path root_;
  platform::MainLoop loop_;
  TLoopMainThread main_{loop_};
  TReceiverDatabase db_;
  std::unique_ptr<TDMHalvionReceiver> dm_;
  std::unique_ptr<TCMSPanelRequests> requests_;
  std::unique_ptr<TFakeMonitoringWindow> window_;
  THVXReceiverAccount* account_ = nullptr;
  // -1 until SetUp has added the operators; the tests also use -1 as the session's operator when
  // nobody is logged in.
  int32_t boss_ = -1, lowly_ = -1;
};

// Each row sends one command with its bit map and compares the single window call that results, or
// the absence of one, and then the echoed reply.
TEST_F(CMSPanelRequests, CommandTablesTurnBitMapsIntoWindowOperations) {
  TFakeMonitoringWindow& w = Window();
  const int32_t notSupported = cms_result::kNotSupported;
  const struct {
    uint32_t message;
    uint8_t command;
    Bytes map;
    std::string call;  // empty: the window is not asked
    // Areas reach the window as a 32-bit mask with the first byte lowest: {0x00, 0x01} becomes
    // 0x100, which is area 9. A fifth byte would begin at area 33 and is dropped.
    uint32_t areas;
    // Zones, PGMs and doors reach the window as a list of numbers counted from 1, in ascending
    // order.
    std::vector<int32_t> items;
    // Set for PGM commands 1 and 2 and not for 3 and 4, although both pairs call the same two
    // window operations.
    bool override;
    int32_t result;
  } cases[] = {
      {kArea, 1, {0x05}, "ArmAreas", 0x5, {}, false, cms_result::kDone},
      {kArea, 2, {0x01}, "ForceArmArea", 0x1, {}, false, cms_result::kDone},
      {kArea, 3, {0x02}, "InstantArmArea", 0x2, {}, false, cms_result::kDone},
      {kArea, 4, {0x00, 0x01}, "StayArmArea", 0x100, {}, false, cms_result::kDone},
      {kArea, 5, {0x80}, "SleepArmArea", 0x80, {}, false, cms_result::kDone},
      // Areas above 32 do not count.
      {kArea, 6, {0x01, 0, 0, 0x80, 0x01}, "DisarmArea", 0x80000001u, {}, false, cms_result::kDone},
      {kArea, 7, {0x01}, "", 0, {}, false, notSupported},
      {kArea, 0, {0x01}, "", 0, {}, false, notSupported},
      {kZone, 1, {0x05, 0x01}, "BypassZones", 0, {1, 3, 9}, false, cms_result::kDone},
      {kZone, 2, {0x02}, "ClearBypassZones", 0, {2}, false, cms_result::kDone},
      {kZone, 3, {0x02}, "", 0, {}, false, notSupported},
      {kPGM, 1, {0x01}, "TurnOnPGM", 0, {1}, true, cms_result::kDone},
      {kPGM, 2, {0x01}, "TurnOffPGM", 0, {1}, true, cms_result::kDone},
      {kPGM, 3, {0x03}, "TurnOnPGM", 0, {1, 2}, false, cms_result::kDone},
      {kPGM, 4, {0x03}, "TurnOffPGM", 0, {1, 2}, false, cms_result::kDone},
      {kPGM, 5, {0x03}, "", 0, {}, false, notSupported},
      {kDoor, 1, {0x01}, "LockDoor", 0, {1}, false, cms_result::kDone},
      {kDoor, 2, {0x01}, "UnlockDoorSteady", 0, {1}, false, cms_result::kDone},
      {kDoor, 3, {0x01}, "UnlockDoorTimed", 0, {1}, false, cms_result::kDone},
      {kDoor, 4, {0x01}, "", 0, {}, false, notSupported},
      {kDoor, 5, {0x01}, "DisableDoor", 0, {1}, false, cms_result::kDone},
      {kDoor, 6, {0x01}, "EnableDoor", 0, {1}, false, cms_result::kDone},
      {kDoor, 7, {0x01}, "", 0, {}, false, notSupported},
  };
  // Set once for the whole table, as Ask leaves them alone; every PGM reply must bring the device
  // back, and every door reply both values.
  wire.doorTimer = 30;
  wire.deviceID = 9;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.message) + " command " + std::to_string(c.command));
    w.Calls.clear();
    const TWire::TReply reply = Ask(c.message, c.command, c.map);
    ASSERT_EQ(reply.message, c.message);
    EXPECT_EQ(reply.result, c.result);
    EXPECT_EQ(reply.command, c.command);
    // The map comes back unchanged even when the command is refused, and including area bits above
    // 32 that the window never saw.
    EXPECT_EQ(reply.bytes, c.map) << "the bit map is echoed";
    if (c.message == kDoor) {
      EXPECT_EQ(reply.doorTimer, 30);
    }
    if (c.message == kDoor || c.message == kPGM) {
      EXPECT_EQ(reply.deviceID, 9);
    }
    if (c.call.empty()) {
      EXPECT_TRUE(w.Calls.empty());
      continue;
    }
    // Fatal, because the checks below index the first call.
    ASSERT_EQ(w.Calls.size(), 1u);
    EXPECT_EQ(w.Calls[0].Name, c.call);
    EXPECT_EQ(w.Calls[0].OperatorID, boss_);
    EXPECT_EQ(w.Calls[0].Areas, c.areas);
    EXPECT_EQ(w.Calls[0].Items, c.items);
    EXPECT_EQ(w.Calls[0].Override, c.override);
  }
  // The window's own failure is the reply's; a panel family without doors answers so.
  w.Results["LockDoor"] = notSupported;
  // Two different codes are used, so that a handler answering every window failure with one fixed
  // code would be noticed.
  w.Results["ArmAreas"] = cms_result::kFail;
  EXPECT_EQ(Ask(kDoor, 1, {0x01}).result, notSupported);
  EXPECT_EQ(Ask(kArea, 1, {0x01}).result, cms_result::kFail);
}

// The cases rest on the order of the checks: session, then account and rights, then the panel
// connection. Each row starts from a valid state and breaks one thing.
TEST_F(CMSPanelRequests, TheSessionAndTheAccessCheckComeBeforeTheWindow) {
  // No window at all: every panel request but connect is "not connected".
  for (uint32_t message : {kDisconnect, kArea, kZone, kPGM, kDoor, kRead, kWrite, kUser}) {
    // A known record type and a well-formed document, so that the missing window is the only
    // reason left for refusing the read and write requests.
    wire.recordType = cmsPanelStatus;
    wire.text = "<PanelInfo/>";
    EXPECT_EQ(Ask(message, 1, {0x01}).result, cms_result::kNotConnected) << message;
  }
  EXPECT_EQ(Ask(kConnect).result, cms_result::kNotConnected) << "no window can be made";

  TFakeMonitoringWindow& w = Window(false);
  const struct {
    const char* what;
    // Runs after the loop has restored the valid state, so it needs to make only its own change.
    std::function<void()> arrange;
    int32_t result;
  } cases[] = {
      {"not connected to the panel", [] {}, cms_result::kNotConnected},
      {"connected", [&] { w.Connected = true; }, cms_result::kDone},
      {"another account", [] { wire.accountNo = 0x5678; }, cms_result::kInvalidAccountNo},
      {"operator of a lower group", [&] { wire.op = lowly_; dm_->SetCMSSessionOperatorID(lowly_); },
       cms_result::kInvalidOperatorRights},
      {"panel control disabled", [&] { account_->SetPanelControlEnabled(false); }, cms_result::kInvalidOperatorRights},
      {"operator disabled since login", [&] { dm_->GetOperator(boss_)->SetEnabled(false); },
       cms_result::kInvalidOperatorRights},
      {"operator deleted since login", [&] { ASSERT_EQ(dm_->DeleteOperator(boss_), 0); },
       cms_result::kInvalidOperatorRights},
      {"no session", [] { }, cms_result::kInvalidSession},
      {"another operator than the session's", [&] { wire.op = 0; }, cms_result::kInvalidSession},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wire.op = boss_;
    wire.accountNo = 0x1234;
    // This case is picked by its label. If the label were changed, the session would stay open and
    // the row would no longer test a missing one.
    dm_->SetCMSSessionOperatorID(std::string(c.what) == "no session" ? -1 : boss_);
    // The window starts unconnected in every row. A refusal other than kNotConnected therefore
    // also shows that its check came before the one for the connection.
    w.Connected = false;
    account_->SetPanelControlEnabled(true);
    // The row that deletes the operator cannot be undone, hence the test for null and that row's
    // place after those that need the operator. The session rows behind it still get
    // kInvalidSession, so the session is checked before the operator's rights.
    if (THVXReceiverOperator* op = dm_->GetOperator(boss_)) op->SetEnabled(true);
    c.arrange();
    w.Calls.clear();
    EXPECT_EQ(Ask(kZone, 1, {0x01}).result, c.result);
    // A refused request must not reach the window at all; only the connected row leads to a call.
    EXPECT_EQ(w.Calls.size(), c.result == cms_result::kDone ? 1u : 0u);
  }
}

// Follows one window from closed to connected and back: refusals first, then the accepted reply,
// the definition that arrives later, and the codes of failing calls.
TEST_F(CMSPanelRequests, ConnectOpensTheWindowAndTheDefinitionFollows) {
  // Unknown account; an operator who may not monitor it.
  Window(false).Open = false;
  wire.accountNo = 0x9999;
  EXPECT_EQ(Ask(kConnect).result, cms_result::kInvalidAccountNo);
  wire.accountNo = 0x1234;
  // Request and session change together; otherwise the session check would refuse the request
  // before the rights are looked at.
  wire.op = lowly_;
  dm_->SetCMSSessionOperatorID(lowly_);
  EXPECT_EQ(Ask(kConnect).result, cms_result::kInvalidOperatorRights);
  EXPECT_FALSE(window_->Open);

  wire.op = boss_;
  dm_->SetCMSSessionOperatorID(boss_);
  TWire::TReply reply = Ask(kConnect);
  EXPECT_EQ(reply.result, cms_result::kAccepted);
  EXPECT_EQ(reply.text, kEmptyInfo);
  EXPECT_TRUE(window_->Open) << "made for the request";
  EXPECT_EQ(window_->CallNames(), (std::vector<std::string>{"Init", "ConnectAccount"}));
  EXPECT_EQ(window_->FAccount, account_);
  // Runs what the fake window has queued, which connects the account and sends the second reply to
  // the same request.
  window_->CompleteTasks();
  reply = wire.replies.back();
  EXPECT_EQ(reply.message, kConnect);
  EXPECT_EQ(reply.result, cms_result::kDone);
  EXPECT_EQ(Key(reply.text, "PanelDefinition", "Identification"), "HX-64");
  EXPECT_EQ(Key(reply.text, "PanelDefinition", "SerialNo"), "00A1B2C3");
  EXPECT_EQ(Key(reply.text, "PanelDefinition", "Version"), "V2.0A");

  EXPECT_EQ(Ask(kConnect).result, cms_result::kAlreadyConnected);
  EXPECT_EQ(Ask(kDisconnect).result, cms_result::kDone);
  // A connect that fails at once is answered with the window's own code, instead of being accepted
  // with an answer to follow.
  window_->Results["ConnectAccount"] = cms_result::kFail;
  EXPECT_EQ(Ask(kConnect).result, cms_result::kFail);
  // Set by hand because the connect above failed; without it the disconnect would be refused as
  // not connected before the window is asked.
  window_->Connected = true;
  window_->Results["DisconnectAccount"] = cms_result::kFail;
  // The window's kFail is reported as kFailure for a disconnect, whereas the connect above passes
  // kFail on unchanged.
  EXPECT_EQ(Ask(kDisconnect).result, cms_result::kFailure);
}

TEST_F(CMSPanelRequests, PanelInformationAtOnceOrLater) {
  TFakeMonitoringWindow& w = Window();
  // Operations named in AtHand are answered within the call; the others are queued in Tasks and
  // answered by CompleteTasks.
  w.AtHand = {"GetPanelDefinition"};
  TWire::TReply reply = Read(cmsPanelDefinition);
  EXPECT_EQ(reply.result, cms_result::kDone);
  EXPECT_EQ(Key(reply.text, "PanelDefinition", "SerialNo"), "00A1B2C3");

  // The status was never read: accepted with an empty root, the status follows.
  reply = Read(cmsAreaStatus);
  EXPECT_EQ(reply.result, cms_result::kAccepted);
  EXPECT_EQ(reply.text, kEmptyInfo);
  EXPECT_EQ(reply.recordType, cmsAreaStatus);
  // One task for two reads: the definition was at hand and queued nothing.
  ASSERT_EQ(w.Tasks.size(), 1u);
  w.CompleteTasks();
  reply = wire.replies.back();
  EXPECT_EQ(reply.message, kRead);
  EXPECT_EQ(reply.result, cms_result::kDone);
  EXPECT_EQ(reply.recordType, cmsAreaStatus);
  EXPECT_EQ(Key(reply.text, "AreaStatus", "Area1"), "Armed");

  // The window is connected and the operator entitled, so these refusals come from the record type
  // alone.
  EXPECT_EQ(Read(3).result, cms_result::kNotSupported);
  EXPECT_EQ(Read(512).result, cms_result::kNotSupported);
  // A null document sends nothing.
  const size_t before = wire.replies.size();
  // Calls the reply function directly, as a window's late answer would.
  dm_->MonitoringWindows.Replies.CMSReadPanelRecordTypeReply(boss_, 0x1234, cmsAreaStatus, nullptr);
  EXPECT_EQ(wire.replies.size(), before);
}

TEST_F(CMSPanelRequests, WritePanelInfoSetsTheClockAndEchoesTheRequest) {
  TFakeMonitoringWindow& w = Window();
  const std::string given = "<PanelInfo><PanelStatus DateTime=\"2014-03-07, 16:05\"/></PanelInfo>";
  TWire::TReply reply = Write(cmsPanelStatus, given);
  EXPECT_EQ(reply.result, cms_result::kDone);
  EXPECT_EQ(reply.text, given) << "echoed";
  EXPECT_EQ(reply.recordType, cmsPanelStatus);
  ASSERT_EQ(w.CallNames(), (std::vector<std::string>{"SetPanelDateTime"}));
  platform::DateTime expected = 0;
  // The text gives no seconds, so the expected time is 16:05:00.000 on 7 March 2014.
  ASSERT_TRUE(platform::TryEncodeDateTime(2014, 3, 7, 16, 5, 0, 0, expected));
  EXPECT_DOUBLE_EQ(w.Calls[0].When, expected);

  // No date-time: now, whatever the system's own date format.
  w.Calls.clear();
  const platform::DateTime before = platform::Now();
  EXPECT_EQ(Write(cmsPanelStatus, "<PanelInfo/>").result, cms_result::kDone);
  ASSERT_EQ(w.Calls.size(), 1u);
  // A DateTime counts days, so 2.0 / 86400 is two seconds: the time allowed between taking
  // `before` and the handler reading the clock.
  EXPECT_NEAR(w.Calls[0].When, before, 2.0 / 86400);

  // In turn: a date in another notation, a date in the right notation that does not exist (30
  // February), a valid text under a record type that cannot be written, and a document cut off in
  // the middle.
  const struct {
    uint32_t type;
    std::string text;
    int32_t result;
  } cases[] = {
      {cmsPanelStatus, "<PanelInfo><PanelStatus DateTime=\"07.03.2014 16:05\"/></PanelInfo>",
       cms_result::kInvalidDateTimeFormat},
      {cmsPanelStatus, "<PanelInfo><PanelStatus DateTime=\"2014-02-30, 16:05\"/></PanelInfo>",
       cms_result::kInvalidDateTimeFormat},
      {cmsAreaStatus, given, cms_result::kNotSupported},
      {cmsPanelStatus, "<PanelInfo><PanelStatus", cms_result::kFailure},
  };
  for (const auto& c : cases) {
    w.Calls.clear();
    reply = Write(c.type, c.text);
    EXPECT_EQ(reply.result, c.result) << c.text;
    // The write echoes the request's text even when it could not be parsed; a user request in that
    // state gets an empty root instead.
    EXPECT_EQ(reply.text, c.text) << "echoed";
    EXPECT_TRUE(w.Calls.empty());
  }
}

TEST_F(CMSPanelRequests, PanelUsersAtOnceOrLater) {
  TFakeMonitoringWindow& w = Window();
  // Indexed by sub-command minus one: 1 adds, 2 reads, 3 modifies and 4 deletes.
  const char* operations[] = {"AddPanelUser", "GetPanelUser", "ModifyPanelUser", "DeletePanelUser"};
  for (uint8_t sub = 1; sub <= 4; ++sub) {
    SCOPED_TRACE(operations[sub - 1]);
    // The users are read: the answer comes at once.
    w.AtHand = {operations[sub - 1]};
    w.Calls.clear();
    TWire::TReply reply = User(sub, kReadUsers);
    EXPECT_EQ(reply.result, cms_result::kDone);
    EXPECT_EQ(reply.command, sub);
    EXPECT_NE(reply.text.find("Owner"), std::string::npos) << reply.text;
    EXPECT_EQ(w.CallNames(), std::vector<std::string>{operations[sub - 1]});
    // The request's document is handed on to the window, so the user number asked for is still in
    // it.
    EXPECT_NE(w.LastUserRequest.find("No=\"1\""), std::string::npos);
    // Not yet read: accepted with an empty root; the window's task answers with its own code.
    w.AtHand.clear();
    reply = User(sub, kReadUsers);
    EXPECT_EQ(reply.result, cms_result::kAccepted);
    EXPECT_EQ(reply.text, kEmptyUser);
    w.CompleteTasks();
    reply = wire.replies.back();
    EXPECT_EQ(reply.message, kUser);
    EXPECT_EQ(reply.command, sub);
    EXPECT_EQ(reply.result, 0);
    EXPECT_NE(reply.text.find("4711"), std::string::npos);
  }
  EXPECT_EQ(User(5, kReadUsers).result, cms_result::kNotSupported);
  // Stays set for the rest of the test, so the last request's kFailure, unlike this kFail, shows
  // that an unreadable document is refused before the window is asked.
  w.Results["GetPanelUser"] = cms_result::kFail;
  EXPECT_EQ(User(2, kReadUsers).result, cms_result::kFail);
  // A request that is not a document is answered, with an empty root.
  const TWire::TReply reply = User(2, "<PanelUser><User");
  EXPECT_EQ(reply.result, cms_result::kFailure);
  EXPECT_EQ(reply.text, kEmptyUser);
}

TEST_F(CMSPanelRequests, ALateAnswerGoesOnlyToTheOperatorWhoAskedWhileTheReceiverRuns) {
  TFakeMonitoringWindow& w = Window();
  // Queues two late answers, one for a user request and one for a status read. The size check also
  // shows that the previous case left no task behind.
  const auto queue = [&] {
    ASSERT_EQ(User(cmsItemRead, kReadUsers).result, cms_result::kAccepted);
    ASSERT_EQ(Read(cmsAreaStatus).result, cms_result::kAccepted);
    ASSERT_EQ(w.Tasks.size(), 2u);
  };
  const struct {
    const char* what;
    // What happens between the request and its late answer. Stopping the receiver comes last
    // because the loop does not start it again.
    std::function<void()> after;
  } cases[] = {
      {"logged out", [&] { dm_->SetCMSSessionOperatorID(-1); }},
      {"another operator logged in", [&] { dm_->SetCMSSessionOperatorID(lowly_); }},
      {"the receiver stopped", [&] { dm_->DataModuleDestroy(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dm_->SetCMSSessionOperatorID(boss_);
    queue();
    c.after();
    // Counted after the immediate "accepted" replies, so only late answers could raise the number.
    const size_t before = wire.replies.size();
    w.CompleteTasks();
    // No connect request was queued, so its late answer is tried by calling the reply function
    // directly.
    dm_->MonitoringWindows.Replies.CMSPanelConnectReply(boss_, 0x1234, nullptr, cms_result::kDone);
    EXPECT_EQ(wire.replies.size(), before) << "nothing sent";
  }
}

}  // namespace cms_panel_requests_test
