// The receiver's answers to the central station's login, logout and receiver requests, on a
// real database file and the data module, with stand-ins of the driver's CMS exports that
// hand over prepared requests and keep the replies: the session and the rights, the failed
// login count, secrets kept out of reads, the settings write (sections checked on a copy,
// folders confined, the file written once, the reply before the driver's reconfiguration),
// operator adds and modifies, one accounts backup per request, and the converters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/records/cms_data.h"
#include "driver/exports/host_messages.h"
#include "foundation/application_environment.h"
#include "foundation/file_replace.h"
#include "platform/main_loop.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/requests/cms_folder_rules.h"
#include "receiver/cms/requests/cms_receiver_words.h"
#include "receiver/cms/requests/cms_request_handlers.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/testing/test_installation.h"

namespace cms_receiver_requests_test {

using namespace receiver;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// What the stand-ins hand over and what they were given.
struct TWire {
  // The next request.
  std::string loginName;
  std::string provedPassword;  // the password the login proof was made with
  TCMSLogoutRequestRecord logout{};
  // Copied into the operatorID of the next receiver request. Ask fills it, by default with the
  // session's own operator.
  int32_t requestOperator = 0;
  uint8_t subCommand = 0;
  std::string text;
  // The last replies.
  TCMSLoginRequestReplyRecord login{};
  // Decoded inside SendLogin, while the caller's array is still at hand; the record copy above
  // keeps just the pointer to it.
  std::string loginPassword;
  // Shared by logout and receiver replies, so it holds the code of whichever came last.
  int32_t result = 0;
  std::string answer;
  // Calls in order: "reply", "ConfigureCMSDevice", "InsertInternalEvent <id>".
  std::vector<std::string> order;
  // Event ids are kept in a list of their own, so a test can compare the whole list after clearing
  // it.
  std::vector<int32_t> internalEvents;
};
TWire wire;

// Encodes text as the wire bytes a request carries; Text below does the reverse for replies.
Bytes Framed(const std::string& text) {
  Bytes bytes;
  StrToCMSData(text, bytes);
  return bytes;
}

// A reply without an array reads as an empty string, so tests can compare with "" and need no null
// check.
std::string Text(const TCMSByteArray* array) {
  if (array == nullptr) return {};
  std::string text;
  CMSDataToStr(array->Bytes, array->Length, text);
  return text;
}

// Arrays of the fetched requests (kept until the next fetch, as the driver keeps them).
Bytes gName, gProof, gData;
// Each descriptor points into the buffer of the same name above, so it holds until that buffer is
// filled again.
TCMSByteArray gNameArray{}, gProofArray{}, gDataArray{};

// The bytes are moved in first and the descriptor is taken afterwards, because the move changes
// the buffer's data pointer and size. Empty bytes give a null array instead of a descriptor of
// length 0.
const TCMSByteArray* Keep(Bytes& buffer, TCMSByteArray& array, Bytes bytes) {
  buffer = std::move(bytes);
  array = TCMSByteArray{static_cast<uint32_t>(buffer.size()), buffer.data()};
  return buffer.empty() ? nullptr : &array;
}

// Builds the proof as "proof:" plus the password the client claims to know, for ProofValid to
// compare. The lengths are read after Keep has filled the buffers; read earlier they would be
// those of the previous request.
int32_t GetLogin(uint32_t, TCMSLoginRequestRecord* r) {
  *r = TCMSLoginRequestRecord{};
  r->operatorName = Keep(gName, gNameArray, Framed(wire.loginName));
  r->OperatorNameLength = static_cast<uint16_t>(gName.size());
  r->data = Keep(gProof, gProofArray, Framed("proof:" + wire.provedPassword));
  r->dataLength = static_cast<uint16_t>(gProof.size());
  return 0;
}
// Returns 0 when the stored password matches the proof: with "b0ss" stored, a login made with
// "b0ss" carries "proof:b0ss" and passes, while "guess" gives "proof:guess" and fails. The length
// check refuses an empty stored password, which would otherwise match an empty claim. The failure
// value has its top bit set, so it comes out negative as int32_t.
int32_t ProofValid(int32_t length, const uint8_t* password, const TCMSLoginRequestRecord* r) {
  std::string plain;
  CMSDataToStr(password, static_cast<size_t>(length), plain);
  return length > 0 && Text(r->data) == "proof:" + plain ? 0 : static_cast<int32_t>(0x80004005u);
}
int32_t GetLogout(uint32_t, TCMSLogoutRequestRecord* r) {
  *r = wire.logout;
  return 0;
}
// One body serves the operator, settings, profile and account requests, since it sets just the
// four fields those records share; the rest stay zero from Record{}.
template <class Record>
int32_t GetReceiver(uint32_t, Record* r) {
  *r = Record{};
  r->operatorID = wire.requestOperator;
  r->subCommand = wire.subCommand;
  r->data = Keep(gData, gDataArray, Framed(wire.text));
  r->dataLength = static_cast<uint32_t>(gData.size());
  return 0;
}
int32_t SendLogin(const TCMSLoginRequestReplyRecord* r) {
  wire.login = *r;
  wire.loginPassword = Text(r->operatorPassword);
  wire.order.push_back("reply");
  return 0;
}
int32_t SendLogout(const TCMSLogoutRequestReplyRecord* r) {
  wire.result = r->resultCode;
  wire.order.push_back("reply");
  return 0;
}
// Keeps the code and the decoded text at once and notes "reply" in the call order, so a test can
// check that the reply went out before the driver was reconfigured.
template <class Record>
int32_t SendReceiver(const Record* r) {
  wire.result = r->resultCode;
  wire.answer = Text(r->data);
  wire.order.push_back("reply");
  return 0;
}

// Each slot takes the template instance for its own record type; a new receiver request needs a
// Get and a Send instance here.
TCMSRequestCalls StandInCalls() {
  TCMSRequestCalls c;
  c.GetLogin = GetLogin;
  c.GetLogout = GetLogout;
  c.GetOperator = GetReceiver<TCMSReceiverOperatorRequestRecord>;
  c.GetSettings = GetReceiver<TCMSReceiverSettingsRequestRecord>;
  c.GetProfile = GetReceiver<TCMSReceiverProfileRequestRecord>;
  c.GetAccount = GetReceiver<TCMSReceiverAccountRequestRecord>;
  c.SendLogin = SendLogin;
  c.SendLogout = SendLogout;
  c.SendOperator = SendReceiver<TCMSReceiverOperatorRequestReplyRecord>;
  c.SendSettings = SendReceiver<TCMSReceiverSettingsRequestReplyRecord>;
  c.SendProfile = SendReceiver<TCMSReceiverProfileRequestReplyRecord>;
  c.SendAccount = SendReceiver<TCMSReceiverAccountRequestReplyRecord>;
  c.IsPasswordLoginRequestValid = ProofValid;
  return c;
}

// Starts from the quiet driver and replaces two entries with recorders; the other entries stay as
// QuietDriver made them.
THVNETDriverApi RecordingDriver() {
  THVNETDriverApi d = quiet_driver::QuietDriver();
  d.InsertInternalEvent = [](int32_t id, int32_t, const uint8_t*) {
    wire.internalEvents.push_back(id);
  };
  d.ConfigureCMSDevice = [](const TOutputDevice_Parameters*) { wire.order.push_back("ConfigureCMSDevice"); };
  return d;
}

// Gives each test its own installation folder, database, data module and handlers. Tests send
// requests with LogIn, LogOut and Ask, which return or store the reply found in wire.
class CMSReceiverRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    wire = TWire{};
    root_ = test_installation::MakeTestInstallation("cms_requests");
    foundation::ApplicationEnvironment.FolderDocGUID = (root_ / "inst").string() + "/";
    foundation::ApplicationEnvironment.FolderUserHalvion = (root_ / "user").string() + "/";
    fs::create_directories(root_ / "inst" / "Logs");
    fs::create_directories(root_ / "user");
    // A sibling of "inst" and "user", used by the folder test as a place that exists but must be
    // refused.
    fs::create_directories(root_ / "outside");
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    dm_ = std::make_unique<TDMHalvionReceiver>(main_, RecordingDriver());
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    // With central-station input, as a receiver that hears the central station.
    dm_->HVXReceiverSettings()->CMSInputEnabled = true;
    // The database must be attached before AddOperator runs below, because that saves rows and
    // expects success.
    dm_->SetReceiverDatabase(&db_);
    // Makes "7731" the administrator's default password, which the login test expects to be
    // refused. The check on the next line makes sure the mark is really set.
    dm_->SetAdminDefaults("admin", "7731");
    ASSERT_TRUE(dm_->IsAdminDefaultPassword());
    db_.LoadProfilesFromDB(*dm_->HVXReceiverProfileList(), {});
    // "boss" is in the group that may send receiver requests; "lowly" can log in but serves as the
    // second, lesser operator.
    AddOperator("boss", "b0ss", ogAdmin);
    AddOperator("lowly", "l0w", ogLow);
    handlers_ = std::make_unique<TCMSRequestHandlers>(*dm_, StandInCalls());
    // Time comes from clock_, so the lock test can step over minutes without waiting. The lambda
    // captures the fixture, which is why the handlers are dropped in TearDown.
    handlers_->Clock = [this] { return clock_; };
    // Building the module and saving operators may already have left calls and events, so both
    // lists are emptied last.
    wire.order.clear();
    wire.internalEvents.clear();
  }
  void TearDown() override {
    // The writer is static and the settings test installs one that refers to a local map. Left in
    // place, it would be called by later tests with that map gone.
    THVXReceiverSettings::SetFileWriterForTesting({});
    // Torn down from user to used: the handlers refer to the data module, the module holds a
    // pointer to the database, and the files go once the tables are closed.
    handlers_.reset();
    dm_.reset();
    db_.CloseAllTables();
    fs::remove_all(root_);
  }

  // Adds an operator whose password counts as the operator's own, so it can log in over the link.
  // The answer "rex" is searched for later in the operator read.
  int32_t AddOperator(const std::string& name, const std::string& password, TOperatorGroup group) {
    THVXReceiverOperator* op = dm_->AddOperator();
    op->SetUserName(name);
    op->SetPassword(password);
    op->SetGroup(group);
    op->SetSecretQuestion(1);
    op->SetSecretAnswer("rex");
    EXPECT_EQ(dm_->SaveOperatorsToDB(), 0);
    // Saved again as the windows save a changed password: no longer a default one.
    EXPECT_EQ(dm_->SaveOperatorToDB(op), 0);
    return op->OperatorID;
  }
  // Dereferences the result directly, so the name must belong to an existing operator.
  int32_t IdOf(const std::string& name) { return dm_->GetOperator(name)->OperatorID; }

  int32_t LogIn(const std::string& name, const std::string& password) {
    wire.loginName = name;
    wire.provedPassword = password;
    handlers_->Handle(TDMMessage{WM_CMSLoginRequest, 1, 0});
    return wire.login.resultCode;
  }
  // The code stands for who ended the session: 0 for the client, kSessionTimeout for the driver.
  // The reply's code lands in wire.result.
  void LogOut(int32_t op, int32_t code = 0) {
    wire.logout = TCMSLogoutRequestRecord{code, op};
    handlers_->Handle(TDMMessage{WM_CMSLogoutRequest, 2, 0});
  }
  // A receiver request of the logged-in operator (or another); the reply's code.
  int32_t Ask(uint32_t message, uint8_t sub, const std::string& text, std::optional<int32_t> op = std::nullopt) {
    // An optional is needed because 0 is a real operator id; passing 0 names that operator, and
    // leaving it out means the session's operator.
    wire.requestOperator = op ? *op : dm_->CMSSessionOperatorID();
    wire.subCommand = sub;
    wire.text = text;
    wire.result = 1;  // no reply
    wire.answer.clear();
    handlers_->Handle(TDMMessage{message, 3, 0});
    return wire.result;
  }
  // Wraps the sections in the root element; one body may hold several sections, which are judged
  // one by one.
  int32_t AskSettings(uint8_t sub, const std::string& body) {
    return Ask(WM_CMSReceiverSettingsRequest, sub, "<ReceiverSettings>" + body + "</ReceiverSettings>");
  }
  // The reply document, read back.
  std::unique_ptr<TCMSxml> Answer() {
    // Parsed anew from wire.answer at each call, so the result belongs to the latest reply; keep
    // the document if another request follows.
    auto doc = std::make_unique<TCMSxml>("x");
    doc->SetText(wire.answer);
    return doc;
  }
  // Tells two kinds of missing apart: "<no item>" when the reply has fewer elements than the
  // index, "<absent>" when the element is there without that key. The index starts at 0.
  std::string ItemKey(const char* element, size_t index, const char* key) {
    const auto doc = Answer();
    const auto items = doc->Elements(element);
    return index < items.size() ? TCMSxml::ReadString(items[index], key, "<absent>") : "<no item>";
  }

  fs::path root_;
  platform::MainLoop loop_;
  // Built on loop_, so it must stay declared after it; the members are constructed in this order
  // and destroyed in reverse.
  TLoopMainThread main_{loop_};
  TReceiverDatabase db_;
  std::unique_ptr<TDMHalvionReceiver> dm_;
  std::unique_ptr<TCMSRequestHandlers> handlers_;
  // Milliseconds for the failed login window and the lock; tests just move it forward.
  uint64_t clock_ = 1000000;
};

constexpr uint32_t kOperators = WM_CMSReceiverOperatorRequest;
constexpr uint32_t kSettings = WM_CMSReceiverSettingsRequest;
constexpr uint32_t kAccounts = WM_CMSReceiverAccountRequest;
// Over the link operators are numbered from 1, one above OperatorID, so "1,2" asks for operators 0
// (the administrator) and 1.
const std::string kReadOperators = "<ReceiverOperator><Operator ID=\"1,2\"/></ReceiverOperator>";

TEST_F(CMSReceiverRequests, OnlyTheSessionOperatorIsServedAndItsRowDecidesEachTime) {
  // No session yet; a request naming operator 0 (once counted as ADMIN without a check).
  EXPECT_EQ(Ask(kOperators, cmsItemRead, kReadOperators, 0), cms_result::kInvalidSession);
  // Kept for the requests after a logout: Ask's default would then no longer name this operator.
  const int32_t boss = IdOf("boss");
  ASSERT_EQ(LogIn("boss", "b0ss"), cms_result::kDone);
  // An accepted login returns the operator's password in the reply; a refused one must not, as
  // checked at the end.
  EXPECT_EQ(wire.loginPassword, "b0ss");
  EXPECT_EQ(dm_->CMSSessionOperatorID(), boss);
  EXPECT_EQ(wire.internalEvents, (std::vector<int32_t>{4119}));
  EXPECT_EQ(Ask(kOperators, cmsItemRead, kReadOperators), cms_result::kDone);
  // Another operator id than the session's: the request's id is no proof.
  EXPECT_EQ(Ask(kOperators, cmsItemRead, kReadOperators, 0), cms_result::kInvalidSession);

  // The row decides at each request: disabled, then outside group ADMIN.
  dm_->GetOperator(boss)->SetEnabled(false);
  // The code is about rights, not the session: a disabled operator is refused while the session
  // lives on, so enabling it again needs no new login.
  EXPECT_EQ(Ask(kOperators, cmsItemRead, kReadOperators), cms_result::kInvalidOperatorRights);
  dm_->GetOperator(boss)->SetEnabled(true);
  dm_->GetOperator(boss)->SetGroup(ogHigh);
  // Even the next lower group, ogHigh, is refused, and for a read as well as for a write.
  EXPECT_EQ(Ask(kSettings, cmsSettingsRead, ""), cms_result::kInvalidOperatorRights);
  EXPECT_EQ(wire.answer.find("<General"), std::string::npos) << "an empty document";
  dm_->GetOperator(boss)->SetGroup(ogAdmin);

  // Every logout ends it: the client's, the driver's own at a time-out, and a configuration
  // without central-station input.
  LogOut(boss);
  EXPECT_EQ(wire.result, cms_result::kDone);
  EXPECT_EQ(Ask(kOperators, cmsItemRead, kReadOperators, boss), cms_result::kInvalidSession);
  ASSERT_EQ(LogIn("boss", "b0ss"), cms_result::kDone);
  LogOut(boss, cms_result::kSessionTimeout);
  // The reply repeats the code of the logout request, here the time-out instead of kDone.
  EXPECT_EQ(wire.result, cms_result::kSessionTimeout);
  EXPECT_EQ(Ask(kOperators, cmsItemRead, kReadOperators, boss), cms_result::kInvalidSession);
  ASSERT_EQ(LogIn("boss", "b0ss"), cms_result::kDone);
  dm_->HVXReceiverSettings()->CMSInputEnabled = false;
  // The changed flag takes effect through this call, which has to drop the open session.
  dm_->ConfigureHVNET();
  EXPECT_EQ(Ask(kOperators, cmsItemRead, kReadOperators, boss), cms_result::kInvalidSession);
  // A refused login ends the session too (the driver clears it).
  ASSERT_EQ(LogIn("boss", "b0ss"), cms_result::kDone);
  // The failed attempt comes from another operator, yet it is the session of "boss" that ends.
  EXPECT_EQ(LogIn("lowly", "wrong"), cms_result::kInvalidOperatorPassword);
  EXPECT_EQ(wire.loginPassword, "") << "no password with a refused login";
  EXPECT_EQ(Ask(kOperators, cmsItemRead, kReadOperators, boss), cms_result::kInvalidSession);
}

TEST_F(CMSReceiverRequests, LoginsOnADefaultPasswordAndRepeatedGuessesAreRefused) {
  struct Case {
    const char* what;
    std::string name, password;
    int32_t expected;
  };
  // The name must match in letter case but blanks around it are dropped: "BOSS" is unknown, while
  // "  boss " logs in as "boss".
  const Case cases[] = {
      {"administrator on the installer's password", "admin", "7731", cms_result::kInvalidOperatorPassword},
      {"unknown name", "nobody", "x", cms_result::kInvalidOperatorName},
      {"other letter case", "BOSS", "b0ss", cms_result::kInvalidOperatorName},
      {"blanks around the name", "  boss ", "b0ss", cms_result::kDone},
      {"low group may log in", "lowly", "l0w", cms_result::kDone},
  };
  for (const Case& c : cases) EXPECT_EQ(LogIn(c.name, c.password), c.expected) << c.what;
  // An operator whose password was reset to a default.
  ASSERT_TRUE(dm_->SetUserDefaultPassword(IdOf("lowly")));
  // The old password is tried after the reset and gets the same code as a wrong one.
  EXPECT_EQ(LogIn("lowly", "l0w"), cms_result::kInvalidOperatorPassword);

  // Four failures in ten minutes and a success: the count starts again.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(LogIn("boss", "guess"), cms_result::kInvalidOperatorPassword);
  // Had the success not cleared the count, the first failure of the next loop would be the fifth
  // and the remaining ones would get the lock's code.
  EXPECT_EQ(LogIn("boss", "b0ss"), cms_result::kDone);
  // Failures spread wider than ten minutes do not lock.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(LogIn("boss", "guess"), cms_result::kInvalidOperatorPassword);
  // Steps by exactly the window, so the four failures before it no longer count; the next failure
  // is the first of a new window and not the fifth.
  clock_ += TCMSRequestHandlers::kFailedLoginWindowMs;
  EXPECT_EQ(LogIn("boss", "guess"), cms_result::kInvalidOperatorPassword);
  EXPECT_EQ(LogIn("boss", "b0ss"), cms_result::kDone);
  // Five within ten minutes: even the right password is refused for five minutes.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(LogIn("boss", "guess"), cms_result::kInvalidOperatorPassword);
  // A locked name is answered with kInvalidOperatorRights, whatever the password. The fifth
  // failure itself still got the wrong-password code, so the lock shows from the sixth attempt on.
  EXPECT_EQ(LogIn("boss", "b0ss"), cms_result::kInvalidOperatorRights);
  // This name still fails because its password was reset above; getting the password code and not
  // the lock's code shows that the lock belongs to one name.
  EXPECT_EQ(LogIn("lowly ", "l0w"), cms_result::kInvalidOperatorPassword) << "other names are not locked";
  // One millisecond before the end the lock still holds, and at exactly kLoginLockMs it is over.
  // The refused attempts in between do not prolong it, or the last login would fail.
  clock_ += TCMSRequestHandlers::kLoginLockMs - 1;
  EXPECT_EQ(LogIn("boss", "b0ss"), cms_result::kInvalidOperatorRights);
  clock_ += 1;
  EXPECT_EQ(LogIn("boss", "b0ss"), cms_result::kDone);
}

TEST_F(CMSReceiverRequests, TheAdministratorsFirstPasswordLogsInOnlyWhenDrawnForThisInstallation) {
  // An installation without a display keeps the password drawn (and printed) by its
  // installer: the central station is its only way in. A well-known password never is one.
  struct Case {
    const char* what;
    std::string password;
    bool drawn;
    int32_t expected;
  };
  // The first two rows use the same password and differ just in the drawn flag, so the flag alone
  // decides between them. The next row shows that the flag does not rescue the well-known
  // password.
  const Case cases[] = {
      {"drawn for this installation", "Qm7xK2pR9s", true, cms_result::kDone},
      {"written by hand, not drawn", "Qm7xK2pR9s", false, cms_result::kInvalidOperatorPassword},
      {"the well-known one, even marked as drawn", foundation::kWellKnownAdminPassword, true,
       cms_result::kInvalidOperatorPassword},
      {"the well-known one", foundation::kWellKnownAdminPassword, false, cms_result::kInvalidOperatorPassword},
  };
  for (const Case& c : cases) {
    // A first start of this installation: the administrator's row made from "Data.cfg".
    db_.Connection().Execute("DELETE FROM users WHERE operator_id = 0");
    // The row has just been deleted, so these defaults create it again; otherwise the
    // administrator of the previous case would remain.
    dm_->SetAdminDefaults("admin", c.password, c.drawn);
    // The password counts as a default in every case, the drawn one included, so the accepted
    // login is an exception to the rule and not a missing mark.
    ASSERT_TRUE(dm_->IsAdminDefaultPassword()) << c.what;
    // Three refusals follow the accepted first case, which stays below the five that would lock
    // "admin" for the logins further down.
    EXPECT_EQ(LogIn("admin", c.password), c.expected) << c.what;
  }
  // Once changed at a window the password is the operator's own, drawn or not.
  THVXReceiverOperator* admin = dm_->GetOperator(0);
  ASSERT_NE(admin, nullptr);
  admin->SetPassword("chosen1");
  // Saving a changed password this way removes the default mark, as AddOperator does with its
  // second save.
  ASSERT_EQ(dm_->SaveOperatorToDB(admin), 0);
  EXPECT_EQ(LogIn("admin", "chosen1"), cms_result::kDone);
  // An administrator whose password was reset to a default is refused too.
  ASSERT_TRUE(dm_->SetUserDefaultPassword(0));
  EXPECT_EQ(LogIn("admin", "chosen1"), cms_result::kInvalidOperatorPassword);
}

TEST_F(CMSReceiverRequests, ReadsCarryNoSecretAndAWriteBackChangesNone) {
  ASSERT_EQ(LogIn("boss", "b0ss"), cms_result::kDone);
  THVXReceiverSettings& s = *dm_->HVXReceiverSettings();
  ASSERT_TRUE(s.SetIPRPassword("r7x2q9"));
  ASSERT_TRUE(s.SetSIMCardPin("4711"));
  ASSERT_TRUE(s.SetSMTPPassword("smtp-pw"));
  ASSERT_TRUE(s.SetBackupFilePassword("zip-pw"));
  auto account = std::make_unique<THVXReceiverAccount>();
  // Account numbers are packed two digits to a byte: 0x12 0x34 is the "1234" asked for below. The
  // explicit length keeps the two zero bytes, at which a plain C string would end.
  foundation::TMemoryStream no(std::string("\x12\x34\x00\x00", 4));
  account->SetAccountNo(&no);
  account->SetPanelIPPassword("panelpw");
  // Has the same digits as the account number, which the reply may show, so the read is searched
  // for the attribute name UserCode= and not for this value.
  account->SetPanelUserCode("1234");
  dm_->HVXReceiverAccountList()->Add(std::move(account));

  const struct {
    uint32_t message;
    uint8_t sub;
    std::string text;
    // Texts that must not occur in the reply, attribute names as well as values, so an empty or
    // masked attribute would be found too. The blank in " Password=" limits the match to an
    // attribute of exactly that name.
    std::vector<std::string> secrets;
  } reads[] = {
      {kOperators, cmsItemRead, kReadOperators, {"Password=", "SecretAnswer=", "b0ss", "rex", "7731"}},
      {kSettings, cmsSettingsRead, "<ReceiverSettings/>",
       {"ReceiverPassword=", "SimCardPin=", " Password=", "BackupFilePassword=", "r7x2q9", "4711", "smtp-pw", "zip-pw"}},
      {kAccounts, cmsAccountRead, "<ReceiverAccount><Account No=\"1234\"/></ReceiverAccount>",
       {"IPPassword=", "UserCode=", "panelpw"}},
  };
  for (const auto& r : reads) {
    ASSERT_EQ(Ask(r.message, r.sub, r.text), cms_result::kDone);
    // Checks first that the reply holds real content, since an empty document would pass the
    // search for secrets without proving anything.
    EXPECT_NE(wire.answer.find(r.message == kSettings ? "<General SiteName=" : "ResultCode=\"0\""), std::string::npos)
        << wire.answer;
    for (const std::string& secret : r.secrets) EXPECT_EQ(wire.answer.find(secret), std::string::npos) << secret;
  }
  // The settings read written back as it came changes no secret.
  ASSERT_EQ(Ask(kSettings, cmsSettingsRead, "<ReceiverSettings/>"), cms_result::kDone);
  // Copied because the next Ask clears wire.answer and fills it with the write's own reply.
  const std::string read = wire.answer;
  ASSERT_EQ(Ask(kSettings, cmsSettingsWrite, read), cms_result::kDone);
  // The write as a whole answers kDone even when a section is refused, so the reply text has to be
  // searched for a section's failure code.
  EXPECT_EQ(wire.answer.find("-2113918464"), std::string::npos) << "every section taken: " << wire.answer;
  // The read left the secrets out, so a missing attribute must mean "keep" and not "clear".
  EXPECT_EQ(s.IPRPassword(), "r7x2q9");
  EXPECT_EQ(s.SIMCardPin(), "4711");
  EXPECT_EQ(s.SMTPPassword(), "smtp-pw");
  EXPECT_EQ(s.BackupFilePassword(), "zip-pw");
  // A write that names a secret still sets it.
  ASSERT_EQ(AskSettings(cmsSettingsWrite, "<General ReceiverPassword=\"n3wpw\"/>"), cms_result::kDone);
  EXPECT_EQ(s.IPRPassword(), "n3wpw");
}

TEST_F(CMSReceiverRequests, FoldersAndPrefixesOverTheLinkStayInsideTheInstallation) {
  const std::string inst = (root_ / "inst").string();
  // Lies inside "inst" by name but leads outside, so comparing path texts alone would accept
  // "escape/video".
  fs::create_symlink(root_ / "outside", root_ / "inst" / "escape");
  // Two rows climb out with "..", once through the existing "Logs" and once through "new", which
  // does not exist, so the check cannot depend on the folders being there. A folder not made yet
  // is taken as long as its place is inside.
  const struct {
    std::string path;
    bool taken;
  } folders[] = {
      {"/", false},
      {"", false},
      {"relative/video", false},
      {inst, false},  // the root itself
      {(root_ / "outside" / "video").string(), false},
      {inst + "/Logs/../../outside", false},
      {inst + "/new/../../outside", false},
      {inst + "/escape/video", false},  // through a symbolic link
      {inst + "/Logs", true},
      {inst + "/Video/New", true},  // not there yet
      {(root_ / "user" / "Video").string(), true},
  };
  for (const auto& f : folders) EXPECT_EQ(IsConfinedFolder(f.path, CMSFolderRoots()), f.taken) << f.path;
  // An empty prefix is fine. Both kinds of slash, ".." and control characters such as a tab are
  // refused, since the prefix becomes part of a file name.
  const struct {
    std::string prefix;
    bool taken;
  } prefixes[] = {{"Nightly_", true}, {"", true}, {"a/b", false}, {"..", false}, {"x\ty", false}, {"a\\b", false}};
  for (const auto& p : prefixes) EXPECT_EQ(IsPlainPrefix(p.prefix), p.taken) << p.prefix;

  // Over the link: "/" as the video folder is refused and changes nothing.
  ASSERT_EQ(LogIn("boss", "b0ss"), cms_result::kDone);
  THVXReceiverSettings& s = *dm_->HVXReceiverSettings();
  const std::string video = s.VideoDownloadLocation;
  ASSERT_EQ(AskSettings(cmsSettingsWrite, "<VIDEO DownloadLocation=\"/\" FileLifetimeinDays=\"5\"/>"), cms_result::kDone);
  // The value for a missing key is 0 here and -1 in the LOG check below, different from the
  // expected code each time, so a reply without a result cannot pass.
  EXPECT_EQ(Answer()->ReadInteger("VIDEO", "ResultCode", 0), cms_result::kFailure);
  EXPECT_EQ(s.VideoDownloadLocation, video);
  // The lifetime of 5 is valid in itself, but it came in the same section as the refused folder
  // and is dropped with it.
  EXPECT_NE(s.VideoFileLifetimeinDays, 5);
  ASSERT_EQ(AskSettings(cmsSettingsWrite, "<BACKUP AccountBackupPrefix=\"../x\"/>"), cms_result::kDone);
  EXPECT_EQ(Answer()->ReadInteger("BACKUP", "ResultCode", 0), cms_result::kFailure);
  ASSERT_EQ(AskSettings(cmsSettingsWrite, "<LOG LogFileDir=\"" + inst + "/Logs\"/>"), cms_result::kDone);
  EXPECT_EQ(Answer()->ReadInteger("LOG", "ResultCode", -1), 0);
  EXPECT_EQ(s.LogFileDir, inst + "/Logs");
}

TEST_F(CMSReceiverRequests, ASettingsWriteTakesGoodSectionsWritesOnceAndAnswersBeforeTheDriver) {
  ASSERT_EQ(LogIn("boss", "b0ss"), cms_result::kDone);
  THVXReceiverSettings& s = *dm_->HVXReceiverSettings();
  // Taken before the write, to show that values the request does not mention, or that stand in a
  // refused section, stay as they were.
  const bool wanEnabled = s.WANEnabled;
  const int32_t ftpPort = s.FTPServerPort;
  std::map<std::string, int> writes;
  // Counts the writes by file name and still writes the file, because the test reads it back
  // afterwards.
  THVXReceiverSettings::SetFileWriterForTesting([&](const std::string& name, std::string_view bytes) {
    ++writes[fs::path(name).filename().string()];
    return foundation::ReplaceFileContents(name, bytes, 0600);
  });
  // Removes the login's reply and event, so the lists below hold just what the settings write
  // causes.
  wire.order.clear();
  wire.internalEvents.clear();
  // WAN: only its port (the rest kept); FTP: a port out of range; LOG: a non-integer;
  // VIDEO: a lifetime of 0; CMS: a byte field over 255; SMTP: a fine port.
  ASSERT_EQ(AskSettings(cmsSettingsWrite,
                        "<WAN Port=\"12001\"/><FTP Port=\"70000\" Active=\"true\"/><LOG LogMaxDiskSize=\"12x\"/>"
                        "<VIDEO FileLifetimeinDays=\"0\"/><CMS HeaderID=\"256\"/><SMTP Port=\"2525\"/>"),
            cms_result::kDone);
  const auto reply = Answer();
  const struct {
    const char* section;
    int32_t code;
  } expected[] = {{"WAN", 0}, {"FTP", cms_result::kFailure}, {"LOG", cms_result::kFailure},
                  {"VIDEO", cms_result::kFailure}, {"CMS", cms_result::kFailure}, {"SMTP", 0}};
  // Uses 1 for a missing code, which matches neither 0 nor kFailure.
  for (const auto& e : expected) EXPECT_EQ(reply->ReadInteger(e.section, "ResultCode", 1), e.code) << e.section;
  EXPECT_EQ(s.IPPort, 12001);
  EXPECT_EQ(s.WANEnabled, wanEnabled);
  EXPECT_EQ(s.FTPServerPort, ftpPort);
  EXPECT_FALSE(s.EnableFTPServer) << "a refused section stays whole";
  EXPECT_EQ(s.SMTPPort, 2525);
  // Two sections were taken, WAN and SMTP, yet the file is written once for the whole request.
  EXPECT_EQ(writes["HVXReceiverSettings.ini"], 1);
  // The reply, then the driver's configuration (the CMS channel made again), then 4115.
  ASSERT_GE(wire.order.size(), 2u);
  EXPECT_EQ(wire.order[0], "reply");
  EXPECT_EQ(wire.order[1], "ConfigureCMSDevice");
  EXPECT_EQ(wire.internalEvents, (std::vector<int32_t>{4115}));
  // A fresh object filled from the file shows that the values were stored and not just changed in
  // memory.
  THVXReceiverSettings fromFile;
  fromFile.IniFileName = ReceiverSettingsFileName();
  ASSERT_EQ(fromFile.ReadFromIniFile(""), 0);
  EXPECT_EQ(fromFile.IPPort, 12001);
  EXPECT_EQ(fromFile.SMTPPort, 2525);

  // Nothing taken: no file, no driver; a reset in any case with blanks.
  writes.clear();
  wire.order.clear();
  // Port 0 is the low end of the range, after 70000 at the high end; with its one section refused
  // the request changes nothing.
  ASSERT_EQ(AskSettings(cmsSettingsWrite, "<FTP Port=\"0\"/>"), cms_result::kDone);
  // Looking up a name that was never counted gives 0, so no write reads as 0 here.
  EXPECT_EQ(writes["HVXReceiverSettings.ini"], 0);
  EXPECT_EQ(wire.order, (std::vector<std::string>{"reply"}));
  // Section names are trimmed and matched in any letter case, then returned in capitals. The
  // unknown one still gets its own Reset item, but without a Section key, hence "<absent>" and not
  // "<no item>".
  ASSERT_EQ(AskSettings(cmsSettingsReset, "<Reset Section=\" wan ,smtp,nothing\"/>"), cms_result::kDone);
  EXPECT_EQ(ItemKey("Reset", 0, "Section"), "WAN");
  EXPECT_EQ(ItemKey("Reset", 1, "Section"), "SMTP");
  EXPECT_EQ(ItemKey("Reset", 2, "Section"), "<absent>");
  // Compared with a newly made settings object, so the test follows the default port if that
  // changes; before the reset it was 12001.
  EXPECT_EQ(s.IPPort, THVXReceiverSettings().IPPort);
  EXPECT_EQ(writes["HVXReceiverSettings.ini"], 1);
}

TEST_F(CMSReceiverRequests, ARequestThatCannotBeReadOrAnsweredGetsAFailureReply) {
  ASSERT_EQ(LogIn("boss", "b0ss"), cms_result::kDone);
  // Builds nested entities: "a" is 10 characters and each later one repeats the one before it ten
  // times, so "b" gives 100 and "j" 10^10 characters. A parser that expanded them would run out of
  // memory.
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE ReceiverOperator [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'j'; ++c) {
    bomb += std::string("<!ENTITY ") + c + " \"";
    // The subtraction gives an int, so the cast is needed to append the previous letter as a
    // character.
    for (int i = 0; i < 10; ++i) bomb += std::string("&") + static_cast<char>(c - 1) + ";";
    bomb += "\">";
  }
  bomb += "]><ReceiverOperator><Operator ID=\"&j;\"/></ReceiverOperator>";
  const struct {
    const char* what;
    uint32_t message;
    uint8_t sub;
    std::string text;
  } cases[] = {
      {"not XML", kOperators, cmsItemRead, "<ReceiverOperator><Operator"},
      {"billion laughs", kOperators, cmsItemRead, bomb},
      {"empty", kOperators, cmsItemRead, ""},
      {"unknown sub-command", kOperators, 9, kReadOperators},
  };
  for (const auto& c : cases) {
    const int32_t code = Ask(c.message, c.sub, c.text);
    // Ask presets the result to 1, so an equal code also proves that a reply was sent. A readable
    // request with an unknown sub-command gets kNotSupported; the unreadable ones get kFailure.
    EXPECT_EQ(code, c.sub == 9 ? cms_result::kNotSupported : cms_result::kFailure) << c.what;
    EXPECT_EQ(wire.answer.find("<Operator"), std::string::npos) << c.what;
  }
  // The database gone while a profile add is stored: answered, not raised to the host thread.
  db_.CloseAllTables();
  // TearDown closes the tables once more, so CloseAllTables has to bear a second call.
  EXPECT_EQ(Ask(WM_CMSReceiverProfileRequest, cmsItemAdd, "<ReceiverProfile><Profile Label=\"P\"/></ReceiverProfile>"),
            cms_result::kFailure);
}

TEST_F(CMSReceiverRequests, OperatorAddsAndModifiesRefuseBadNamesAndStoreTheirRows) {
  ASSERT_EQ(LogIn("boss", "b0ss"), cms_result::kDone);
  const struct {
    const char* what;
    std::string attributes;
    int32_t expected;
  } adds[] = {
      {"empty name", "Username=\"  \" Password=\"p\"", cms_result::kInvalidOperatorName},
      {"no name", "Password=\"p\"", cms_result::kInvalidOperatorName},
      {"name of another, other case", "Username=\"LOWLY\" Password=\"p\"", cms_result::kInvalidOperatorName},
      {"name over 16", "Username=\"abcdefghijklmnopq\" Password=\"p\"", cms_result::kInvalidOperatorName},
      {"password over 10", "Username=\"newbie\" Password=\"12345678901\"", cms_result::kInvalidOperatorPassword},
      {"fine", "Username=\"newbie\" Password=\"n3w\" Rights=\"medium\" Fullname=\"N. Ew\"", 0},
  };
  const int count = dm_->HVXReceiverOperatorList()->Count();
  for (const auto& a : adds) {
    // The request as a whole is kDone even for a refused operator; the outcome stands in the
    // ResultCode of the item.
    ASSERT_EQ(Ask(kOperators, cmsItemAdd, "<ReceiverOperator><Operator " + a.attributes + "/></ReceiverOperator>"),
              cms_result::kDone);
    EXPECT_EQ(ItemKey("Operator", 0, "ResultCode"), std::to_string(a.expected)) << a.what;
  }
  // One of the six adds was valid, so a refused one must leave no entry in the list.
  EXPECT_EQ(dm_->HVXReceiverOperatorList()->Count(), count + 1);
  const THVXReceiverOperator* added = dm_->GetOperator("newbie");
  ASSERT_NE(added, nullptr);
  // The reply gives the new operator's number as the link counts them, one above OperatorID.
  EXPECT_EQ(ItemKey("Operator", 0, "ID"), std::to_string(added->OperatorID + 1));
  EXPECT_EQ(added->Group(), ogMedium);
  // Its row exists: a fresh load finds it. Its password is one the administrator chose, so
  // it logs in over the link only after choosing its own in the windows.
  dm_->FillOperatorList();
  // Looked up again by name, since the list was just filled anew and the earlier pointer may
  // belong to the old entries.
  ASSERT_NE(dm_->GetOperator("newbie"), nullptr);
  EXPECT_EQ(dm_->GetOperator("newbie")->FullName(), "N. Ew");
  // The password is right; it is refused because it still counts as a default one.
  EXPECT_EQ(LogIn("newbie", "n3w"), cms_result::kInvalidOperatorPassword);
  ASSERT_EQ(dm_->SaveOperatorToDB(dm_->GetOperator("newbie")), 0);
  EXPECT_EQ(LogIn("newbie", "n3w"), cms_result::kDone);
  // The login of "newbie" took over the session, and its group ogMedium may not send operator
  // requests, so "boss" has to log in again.
  ASSERT_EQ(LogIn("boss", "b0ss"), cms_result::kDone);

  // Modify: a name another has, or too long, is refused and nothing changes; the built-in
  // operator keeps its group.
  const std::string lowlyID = std::to_string(IdOf("lowly") + 1);
  ASSERT_EQ(Ask(kOperators, cmsItemModify,
                "<ReceiverOperator><Operator ID=\"" + lowlyID + "\" Username=\"Boss\" Fullname=\"X\"/>"
                "<Operator ID=\"1\" Rights=\"LOW\" Fullname=\"Root\"/></ReceiverOperator>"),
            cms_result::kDone);
  // "Boss" differs from "boss" just in letter case and still counts as taken. The full name sent
  // in the same item is not stored either, as the next check shows.
  EXPECT_EQ(ItemKey("Operator", 0, "ResultCode"), std::to_string(cms_result::kInvalidOperatorName));
  EXPECT_EQ(dm_->GetOperator(IdOf("lowly"))->FullName(), "");
  // ID 1 is the built-in operator 0. Its Rights="LOW" is passed over without an error, while the
  // full name is taken.
  EXPECT_EQ(ItemKey("Operator", 1, "ResultCode"), "0");
  EXPECT_EQ(dm_->GetAdminOperator()->Group(), ogAdmin);
  EXPECT_EQ(dm_->GetAdminOperator()->FullName(), "Root");

  // A store that fails leaves no operator behind.
  db_.CloseAllTables();
  ASSERT_EQ(Ask(kOperators, cmsItemAdd, "<ReceiverOperator><Operator Username=\"ghost\" Password=\"g\"/></ReceiverOperator>"),
            cms_result::kDone);
  // The add fails at the store, and the operator made for it must be taken out of the list again,
  // so that memory and database agree.
  EXPECT_EQ(ItemKey("Operator", 0, "ResultCode"), std::to_string(cms_result::kFailure));
  EXPECT_EQ(dm_->GetOperator("ghost"), nullptr);
}

TEST_F(CMSReceiverRequests, AnAccountsBackupRequestStartsOneBackupAndAnswersEachItem) {
  ASSERT_EQ(LogIn("boss", "b0ss"), cms_result::kDone);
  // Packed as in the secrets test, giving the accounts "1234" and "5678". The length of 4 is
  // passed on below because the numbers contain zero bytes.
  for (const char* number : {"\x12\x34\x00\x00", "\x56\x78\x00\x00"}) {
    auto account = std::make_unique<THVXReceiverAccount>();
    foundation::TMemoryStream no(std::string(number, 4));
    account->SetAccountNo(&no);
    dm_->HVXReceiverAccountList()->Add(std::move(account));
  }
  // Drops the event of the login, so the comparison below sees the backup's event alone.
  wire.internalEvents.clear();
  ASSERT_EQ(Ask(kAccounts, cmsAccountBackup, "<ReceiverAccount><Account No=\"1234,5678,9999,12\"/></ReceiverAccount>"),
            cms_result::kDone);
  // Two of the four numbers exist, yet a single event is expected: the backup runs once for the
  // request, not once per account.
  EXPECT_EQ(wire.internalEvents, (std::vector<int32_t>{4166}));
  const std::vector<std::string> codes = {ItemKey("Account", 0, "ResultCode"), ItemKey("Account", 1, "ResultCode"),
                                          ItemKey("Account", 2, "ResultCode"), ItemKey("Account", 3, "ResultCode")};
  const std::string invalid = std::to_string(cms_result::kInvalidAccountNo);
  // The replies keep the order of the request: 1234 and 5678 are done, 9999 has no account, and
  // "12" is refused although 1234 begins with it.
  EXPECT_EQ(codes, (std::vector<std::string>{"0", "0", invalid, invalid}));
  EXPECT_EQ(ItemKey("Account", 3, "No"), "12") << "echoed as sent";
}

TEST(CMSReceiverWords, ConvertersBothWays) {
  struct Pair {
    const char* what;
    std::string text;
    int32_t value;
    // A null function means this direction is not checked for the row, as when " medium " reads as
    // ogMedium but would not be written back in that form.
    int32_t (*toValue)(const std::string&);
    std::string (*toText)(int32_t);
  };
  // These lambdas turn the enum results into int32_t so that one table fits all converters. They
  // capture nothing, which lets them become plain function pointers.
  auto group = [](const std::string& t) { return static_cast<int32_t>(StrToOperatorGroup(t)); };
  auto output = [](const std::string& t) { return static_cast<int32_t>(StrToOutputType(t)); };
  auto format = [](const std::string& t) { return static_cast<int32_t>(StrToReportingProtocol(t)); };
  auto level = [](const std::string& t) { return static_cast<int32_t>(StrToPanelSecurityGroup(t)); };
  auto unit = [](const std::string& t) { return static_cast<int32_t>(StrToTimeUnit(t)); };
  // Pins the fallbacks as well as the words: an unknown group word becomes ogGuest, an unknown
  // question 255, and any unit other than hours becomes days. Unknown values give "GUEST" for a
  // group, an empty question, and "UNKNOWN" for the other kinds tried here.
  const Pair pairs[] = {
      {"group", "ADMIN", ogAdmin, group, OperatorGroupToStr},
      {"group, case and blanks", " medium ", ogMedium, group, nullptr},
      {"group unknown", "boss", ogGuest, group, nullptr},
      {"group value unknown", "GUEST", 9, nullptr, OperatorGroupToStr},
      {"question", "Favorite movie", 1, StrToSecretQuestion, SecretQuestionToStr},
      {"question, case and blanks", "  favorite MOVIE ", 1, StrToSecretQuestion, nullptr},
      {"question unknown", "", 255, StrToSecretQuestion, SecretQuestionToStr},
      {"output type", "IP", totIP, output, OutputTypeToStr},
      {"output unknown", "serial port", totUnknown, output, nullptr},
      {"output value unknown", "UNKNOWN", 7, nullptr, OutputTypeToStr},
      {"format", "SURGARDMLR2DG", tdpSurGardMLR2DG, format, ReportingProtocolToStr},
      {"security level", "HIGH", pgHighSecurity, level, PanelSecurityGroupToStr},
      {"security level unknown", "UNKNOWN", 3, nullptr, PanelSecurityGroupToStr},
      {"registration", "SMS", 2, nullptr, RegistrationTypeToStr},
      {"status", "NOTRESPONDING", tasNotResponding, nullptr, AccountStatusToStr},
      {"status unknown", "UNKNOWN", 9, nullptr, AccountStatusToStr},
      {"hours", "hours", tuHour, unit, nullptr},
      {"any other unit is days", "MINUTES", tuDay, unit, nullptr},
      {"unit value unknown", "UNKNOWN", tuSecond, nullptr, TimeUnitToStr},
  };
  for (const Pair& p : pairs) {
    if (p.toValue) {
      EXPECT_EQ(p.toValue(p.text), p.value) << p.what;
    }
    if (p.toText) {
      EXPECT_EQ(p.toText(p.value), p.text) << p.what;
    }
  }
  EXPECT_EQ(CMSIErrorCodeDesc(cms_result::kOperatorIsSystemAdmin), "operator ID is the system admin");
  // A code without a description still gives a text, not an empty string.
  EXPECT_EQ(CMSIErrorCodeDesc(0x1234), "unknown error");
  // Goes from text to time and back, so it checks that the two functions agree on the format, down
  // to the minute.
  EXPECT_EQ(CMSDateTimeToStr(CMSStrToDateTime("2014-03-07, 16:05")), "2014-03-07, 16:05");
}

}  // namespace cms_receiver_requests_test
