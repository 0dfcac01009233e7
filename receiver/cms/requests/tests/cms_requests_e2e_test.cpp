// The central station's receiver requests on the whole road: the client of tools/peers logs
// in over TCP as an operator stored in the receiver's database and sends every operator,
// settings, profile and account sub-command; libHVNET.so queues them, the host thread hands
// them to the main thread, the data module's handlers answer. A registered panel IP module
// reports on the same receiver. The panel requests go through a fake monitoring window.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/records/account_text.h"
#include "common/records/text_routines.h"
#include "driver/exports/host_messages.h"
#include "driver/testing/driver_support.h"
#include "foundation/application_environment.h"
#include "netmsg/pid002a_messages.h"
#include "platform/main_loop.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/cms_xml.h"
#include "receiver/cms/requests/cms_live_streaming.h"
#include "receiver/cms/requests/cms_receiver_words.h"
#include "receiver/cms/requests/cms_request_handlers.h"
#include "receiver/cms/video/testing/curl_ftp.h"
#include "receiver/cms/video/testing/curl_http_proxy.h"
#include "receiver/cms/requests/tests/fake_monitoring_window.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/datamodule/testing/ip_module_peers.h"
#include "receiver/datamodule/testing/receiver_settings_file.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "tools/peers/cms_client.h"
#include "tools/peers/ip_module_reports.h"
#include "tools/peers/ip_module_sim.h"
#include "tools/peers/video_device_sim.h"

namespace cms_requests_e2e_test {

using namespace std::chrono_literals;
using namespace receiver;
namespace fs = std::filesystem;

// Used on both sides: SetUp writes it into the receiver's settings file and RegisteredModule hands
// it to the simulated module, so the two must stay equal or registration fails. The settings test
// also searches the reply for this value, so it must not be a string that could turn up there by
// chance.
constexpr const char* kReceiverPassword = "r7x2q9";

// Binds a datagram socket to loopback, closes it again and returns the port it had, converted from
// network byte order. The port is free only at that moment, since nothing reserves it until the
// receiver binds it.
uint16_t FreeUdpPort() {
  sockaddr_in address{};
  const int fd = hvnet_test::BindLoopback(SOCK_DGRAM, address);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A reply as the central station reads it: its code and its document.
struct TAnswer {
  // Stays 1 when no reply came, the same "none" value that Connect returns.
  int32_t result = 1;
  std::string text;
  // Starts as an empty document rather than null, so Item can be called even when a reply had no
  // payload; Ask replaces the text only when there is some.
  std::unique_ptr<TCMSxml> doc = std::make_unique<TCMSxml>("none");
  // The two fallback texts tell failures apart: "<no item>" means the reply has too few elements,
  // "<absent>" means the element is there but lacks the attribute. Neither equals an expected
  // value, so a missing answer cannot pass a comparison.
  std::string Item(const char* element, size_t index, const char* key) const {
    const auto items = doc->Elements(element);
    return index < items.size() ? TCMSxml::ReadString(items[index], key, "<absent>") : "<no item>";
  }
};

class CMSRequestsEndToEnd : public ::testing::Test {
 protected:
  // Builds the receiver from the bottom up: folders, ports, settings file, database, data module
  // with its slots, and last the operator that logs in. The slots and the request handlers are
  // connected before DataModuleCreate, and the database is open before a slot can use it.
  void SetUp() override {
    root_ = test_installation::MakeTestInstallation("cms_e2e");
    foundation::ApplicationEnvironment.FolderDocGUID = (root_ / "inst").string() + "/";
    foundation::ApplicationEnvironment.FolderUserHalvion = (root_ / "user").string() + "/";
    fs::create_directories(root_ / "inst");
    fs::create_directories(root_ / "user");
    // Set before the data module and its driver start. The last argument replaces a value that the
    // environment may already have.
    setenv("HN_BIND_ADDRESS", "127.0.0.1", 1);
    wanPort_ = FreeUdpPort();
    cmsPort_ = hvnet_test::FreeTcpPort();
    // An ASSERT inside a helper only leaves that helper, so this wrapper is what stops SetUp when
    // writing the settings fails. The ports are chosen beforehand because the file stores them.
    ASSERT_NO_FATAL_FAILURE(receiver_settings_file::WriteLoopbackReceiver(
        wanPort_, kReceiverPassword, [&](receiver::THVXReceiverSettings& s) {
          s.CMSInputEnabled = true;
          s.CMSInputType = totIP;
          s.CMSInputIPPort = cmsPort_;
          s.VideoDownloadLocation = (root_ / "user" / "Video").string();
        }));
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");

    dm_ = std::make_unique<TDMHalvionReceiver>(main_, HVNETDriver());
    dm_->SetReceiverDatabase(&db_);
    // The slots capture this pointer by value. It stays valid for as long as they exist, because
    // TearDown destroys the data module before it closes the database.
    TReceiverDatabase* db = &db_;
    dm_->Slots.LoadOperatorsAndProfiles = [db](TDMHalvionReceiver& DM) {
      DM.SetAdminDefaults("admin", "7731");
      DM.FillOperatorList();
      // Runs only when the list filled from the database has no admin operator, so the order of
      // defaults, fill and check matters.
      if (!DM.GetAdminOperator()) DM.IsAdminDefaultPassword();
      // Taken after the operator part, so the lock covers only the loading of the profile list.
      std::lock_guard lock(ReceiverListsLock);
      db->LoadProfilesFromDB(*DM.HVXReceiverProfileList(),
                             [&DM](const THVXReceiverProfile& P) { DM.SendProfileToDriver(P); });
    };
    dm_->Slots.LoadAccountsAndEvents = [db](TDMHalvionReceiver& DM) {
      std::lock_guard lock(ReceiverListsLock);
      // Accounts are loaded against the profile list, so that list is passed in as well, and one
      // lock covers the use of both.
      db->LoadAccountsFromDB(*DM.HVXReceiverAccountList(), *DM.HVXReceiverProfileList(),
                             [&DM](const THVXReceiverAccount& A) {
                               RegisterAccountInDriver(A, DM.Driver().InsertAccount, DM.Driver().InsertSMSAccount);
                             });
    };
    // Counts only new-event messages; other messages are ignored. Tests compare the counter with
    // an earlier reading instead of expecting a fixed number.
    dm_->Slots.EventMessage = [this](TDMHalvionReceiver&, const TDMMessage& Msg) {
      if (Msg.message == WM_NewEvent) ++newEvents_;
    };
    dm_->Events.OnCMSLogout = [this](TDMHalvionReceiver&, int32_t) { ++logouts_; };
    ConnectCMSRequests(*dm_);
    ASSERT_EQ(dm_->DataModuleCreate(), 0);

    // The operator of the central station, on a password of its own.
    THVXReceiverOperator* ops = dm_->AddOperator();
    ops->SetUserName("ops");
    ops->SetPassword("s3cret");
    ops->SetGroup(ogAdmin);
    // Question 2 is the one that the operator read in the first test expects back as "Mother's
    // maiden name".
    ops->SetSecretQuestion(2);
    ops->SetSecretAnswer("smith");
    ASSERT_EQ(dm_->SaveOperatorsToDB(), 0);
    ASSERT_EQ(dm_->SaveOperatorToDB(ops), 0);
    // Read after both saves have succeeded. The requests carry this number as it is, while the XML
    // documents use it plus one.
    opsID_ = ops->OperatorID;
  }
  // The order matters: the peer disconnects first, then the data module goes while the database
  // its slots point to is still open, and the folder is removed only when the tables in it are
  // closed.
  void TearDown() override {
    client_.Close();
    dm_.reset();
    db_.CloseAllTables();
    fs::remove_all(root_);
  }

  std::string Query(const std::string& sql) { return db_.Connection().QueryText(sql).value_or("<none>"); }
  // The condition is never true, so this runs the main loop for the whole time given.
  void Pump(uint32_t ms) { main_.ProcessUntil([] { return false; }, ms); }
  // Gives up after 20 seconds, so a condition that never comes true fails the test instead of
  // hanging it.
  bool PumpUntil(const std::function<bool()>& done) { return main_.ProcessUntil(done, 20000); }
  // A blocking exchange of a peer while the main thread takes the driver's messages.
  template <class F>
  auto WhilePumping(F f) {
    // The handlers answer on the main thread, which is the test's own thread. A plain blocking
    // receive there would wait for a reply that nobody could produce. The functions passed in
    // capture locals by reference, so they must finish before this returns.
    return ip_module_peers::WhilePumping(main_, std::move(f));
  }

  // Connects and logs in; the login reply's code (1 for none). Again: a new connection, as
  // after the driver made its central-station channel again (a connection made while the
  // old channel goes is closed with it, so the client tries once more).
  int32_t Connect(const std::string& name = "ops", const std::string& password = "s3cret", bool again = false) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      // The first attempt keeps an open connection unless a new one is asked for, so a login after
      // a refused one can go over the same connection. Every further attempt starts with a new
      // connection.
      if (again || attempt > 0) client_.Close();
      bool connected = client_.Connected();
      // Waits for the port to listen: 200 tries with 50 ms of pumping between them give the
      // receiver about 10 seconds. Pumping instead of sleeping lets the main thread do the work
      // that opens the port.
      for (int i = 0; i < 200 && !connected; ++i) {
        connected = client_.ConnectTcp("127.0.0.1", cmsPort_);
        if (!connected) Pump(50);
      }
      EXPECT_TRUE(connected) << "the CMS port does not listen";
      netmsg::TNXPID002A_LoginRequestMessage login;
      login.OperatorLoginName = name;
      login.SetData(peers::CmsClient::LoginProof(password));
      auto reply = WhilePumping([&] {
        client_.Send(login);
        return client_.ReceiveNext<netmsg::TNXPID002A_LoginRequestReplyMessage>(5s);
      });
      // Only a missing reply leads to another attempt. A refusal is a reply, and its code is
      // returned at once, which the test with the wrong password relies on.
      if (!reply) continue;
      // Negative codes are refusals, which carry no session to check.
      if (reply->ResultCode >= 0) {
        EXPECT_EQ(reply->OperatorID, static_cast<uint32_t>(opsID_));
        EXPECT_EQ(reply->SessionTimeout, 60000u);
      }
      return reply->ResultCode;
    }
    return 1;
  }

  template <class Request, class Reply>
  TAnswer Ask(uint8_t sub, const std::string& text) {
    Request request;
    request.OperatorID = opsID_;
    request.SubCommand = sub;
    std::vector<uint8_t> data(4 + text.size());
    const auto count = static_cast<uint32_t>(text.size());
    for (size_t i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(count >> (8 * i));
    std::copy(text.begin(), text.end(), data.begin() + 4);
    request.SetData(data);
    auto reply = WhilePumping([&] {
      client_.Send(request);
      return client_.ReceiveNext<Reply>(20s);
    });
    TAnswer answer;
    if (!reply) {
      // Records the failure but lets the test go on, with result 1 and an empty document, because
      // ASSERT cannot be used in a function that returns a value.
      ADD_FAILURE() << "no reply";
      return answer;
    }
    EXPECT_EQ(reply->SubCommand, sub);
    answer.result = reply->ResultCode;
    answer.text = peers::CmsClient::PayloadText(reply->Data.Bytes());
    if (!answer.text.empty()) answer.doc->SetText(answer.text);
    return answer;
  }
  // Ties the request type to its reply type and to the root element of its documents; the three
  // functions below do the same for their kinds. The body is inserted without escaping or
  // checking, which lets a test send a broken document on purpose.
  TAnswer Operators(uint8_t sub, const std::string& body) {
    return Ask<netmsg::TNXPID002A_ReceiverOperatorRequestMessage, netmsg::TNXPID002A_ReceiverOperatorRequestReplyMessage>(
        sub, "<ReceiverOperator>" + body + "</ReceiverOperator>");
  }
  TAnswer Settings(uint8_t sub, const std::string& body) {
    return Ask<netmsg::TNXPID002A_ReceiverSettingsRequestMessage, netmsg::TNXPID002A_ReceiverSettingsRequestReplyMessage>(
        sub, "<ReceiverSettings>" + body + "</ReceiverSettings>");
  }
  TAnswer Profiles(uint8_t sub, const std::string& body) {
    return Ask<netmsg::TNXPID002A_ReceiverProfileRequestMessage, netmsg::TNXPID002A_ReceiverProfileRequestReplyMessage>(
        sub, "<ReceiverProfile>" + body + "</ReceiverProfile>");
  }
  TAnswer Accounts(uint8_t sub, const std::string& body) {
    return Ask<netmsg::TNXPID002A_ReceiverAccountRequestMessage, netmsg::TNXPID002A_ReceiverAccountRequestReplyMessage>(
        sub, "<ReceiverAccount>" + body + "</ReceiverAccount>");
  }

  // A module that registered and linked.
  std::unique_ptr<peers::IpModuleSim> RegisteredModule() {
    peers::IpModuleSimOptions options;
    options.password = kReceiverPassword;
    options.profileId = 1;
    options.mac[5] = 0x30;
    auto module = std::make_unique<peers::IpModuleSim>(options);
    std::string error;
    EXPECT_TRUE(module->Open("127.0.0.1", wanPort_, &error)) << error;
    bool registered = false;
    // The receiver may not be ready for the first attempts. With 200 ms of pumping and up to 500
    // ms of waiting in each of 40 rounds, this gives up after roughly 28 seconds.
    for (int i = 0; i < 40 && !registered; ++i) {
      Pump(200);
      registered = WhilePumping([&] { return module->Register(500ms, &error); });
    }
    EXPECT_TRUE(registered) << error;
    // The module can have its answer before the account is in the receiver's list, so the main
    // loop runs until the account can be found. Every test looks up this account or names it in
    // its requests.
    EXPECT_TRUE(PumpUntil([&] { return dm_->GetPanelAccount(0x1234) != nullptr; }));
    bool linked = false;
    for (int i = 0; i < 5 && !linked; ++i) {
      const auto reply = WhilePumping([&] { return module->Link(700ms, &error); });
      // A reply alone is not enough: only sub-command 1 counts as linked, and anything else leads
      // to another attempt.
      linked = reply && reply->subCommand == 1;
    }
    EXPECT_TRUE(linked) << error;
    return module;
  }

  fs::path root_;
  uint16_t wanPort_ = 0, cmsPort_ = 0;
  // The declaration order matters: main_ refers to loop_ and must be built after it. Destruction
  // runs the other way, so the data module would go before the database, the main thread and the
  // loop even without TearDown.
  platform::MainLoop loop_;
  TLoopMainThread main_{loop_};
  TReceiverDatabase db_;
  std::unique_ptr<TDMHalvionReceiver> dm_;
  peers::CmsClient client_;
  // Negative until SetUp has stored the operator.
  int32_t opsID_ = -1;
  int newEvents_ = 0;
  int logouts_ = 0;
};

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Goes through the request kinds in one session, because later steps build on earlier ones: the
// operator and profile added first are read, changed and deleted by the IDs from their replies.
// Steps that end the session come last, each followed by a new login, and the final step disables
// the operator itself.
TEST_F(CMSRequestsEndToEnd, EveryReceiverRequestOverTheLinkWithSessionRightsAndSecretsKept) {
  auto module = RegisteredModule();
  ASSERT_EQ(Connect("ops", "wrong"), cms_result::kInvalidOperatorPassword);
  ASSERT_EQ(Connect(), cms_result::kDone);
  EXPECT_EQ(dm_->CMSSessionOperatorID(), opsID_);
  // IDs in the documents are one higher than the receiver's own: an operator with OperatorID 1 is
  // "2" here. Document ID 1 is therefore the system admin, and 0 is no operator at all.
  const std::string opsID = std::to_string(opsID_ + 1);

  // Operators: add, read, modify, enable, delete.
  TAnswer a = Operators(cmsItemAdd, "<Operator Fullname=\"New Bie\" Username=\"newbie\" Password=\"n3w\" Rights=\"LOW\"/>"
                                    "<Operator Username=\"ops\" Password=\"x\"/>");
  // The request as a whole succeeds even when one item fails; each item carries its own code. Here
  // the second one is refused because the name "ops" is already taken.
  ASSERT_EQ(a.result, cms_result::kDone);
  EXPECT_EQ(a.Item("Operator", 0, "ResultCode"), "0") << a.text;
  EXPECT_EQ(a.Item("Operator", 1, "ResultCode"), std::to_string(cms_result::kInvalidOperatorName));
  const std::string newbie = a.Item("Operator", 0, "ID");
  // One element may list several IDs separated by commas, and the reply has one element for each
  // in the same order. The 0 at the end gives the third element, which holds only an error.
  a = Operators(cmsItemRead, "<Operator ID=\"" + opsID + "," + newbie + ",0\"/>");
  ASSERT_EQ(a.result, cms_result::kDone);
  EXPECT_EQ(a.Item("Operator", 0, "Username"), "ops");
  EXPECT_EQ(a.Item("Operator", 0, "Rights"), "ADMIN");
  EXPECT_EQ(a.Item("Operator", 0, "SecretQuestion"), "Mother's maiden name");
  EXPECT_EQ(a.Item("Operator", 1, "Fullname"), "New Bie");
  EXPECT_EQ(a.Item("Operator", 2, "Error"), "invalid operator ID");
  // Looks for attribute names as well as for the stored password itself, so the check also fails
  // if the value were sent under another name.
  EXPECT_FALSE(Holds(a.text, "Password") || Holds(a.text, "SecretAnswer") || Holds(a.text, "s3cret")) << a.text;
  a = Operators(cmsItemModify, "<Operator ID=\"" + newbie + "\" Email=\"n@example.com\"/>");
  EXPECT_EQ(a.Item("Operator", 0, "ResultCode"), "0");
  a = Operators(cmsItemEnable, "<Operator ID=\"" + newbie + "\" Enable=\"false\"/><Operator ID=\"1\" Enable=\"false\"/>");
  EXPECT_EQ(a.Item("Operator", 0, "ResultCode"), "0");
  EXPECT_EQ(a.Item("Operator", 1, "Error"), "operator ID is the system admin");
  a = Operators(cmsItemDelete, "<Operator ID=\"" + newbie + "\"/>");
  EXPECT_EQ(a.Item("Operator", 0, "ResultCode"), "0");
  EXPECT_EQ(Query("SELECT count(*) FROM users WHERE user_name = 'newbie'"), "0");

  // Profiles: add, read, modify, delete.
  a = Profiles(cmsItemAdd, "<Profile Label=\"Fast\" PollingTime=\"60\" PollingRetries=\"3\" SupervisionTime=\"900\"/>");
  // An ASSERT, because the number read next goes straight into the SQL texts and requests below.
  ASSERT_EQ(a.Item("Profile", 0, "ResultCode"), "0") << a.text;
  const std::string no = a.Item("Profile", 0, "No");
  EXPECT_EQ(Query("SELECT ProfileName FROM profiles WHERE ProfileId = " + no), "Fast");
  // The added profile has its data in the first element; 31 is not a stored profile, so the second
  // holds an error.
  a = Profiles(cmsItemRead, "<Profile No=\"" + no + ",31\"/>");
  EXPECT_EQ(a.Item("Profile", 0, "PollingTime"), "60");
  EXPECT_EQ(a.Item("Profile", 1, "Error"), "invalid profile ID");
  a = Profiles(cmsItemModify, "<Profile No=\"" + no + "\" Label=\"Faster\"/>");
  EXPECT_EQ(a.Item("Profile", 0, "ResultCode"), "0");
  // Checked in the database and not through another read request, so a change made only in memory
  // would be noticed.
  EXPECT_EQ(Query("SELECT ProfileName FROM profiles WHERE ProfileId = " + no), "Faster");
  a = Profiles(cmsItemDelete, "<Profile No=\"" + no + "\"/>");
  EXPECT_EQ(a.Item("Profile", 0, "ResultCode"), "0");
  EXPECT_EQ(Query("SELECT count(*) FROM profiles WHERE ProfileId = " + no), "0");

  // Accounts: read, modify, update, delete and purge (no window handles them), restore, back up.
  a = Accounts(cmsAccountRead, "<Account No=\"1234,99\"/>");
  ASSERT_EQ(a.Item("Account", 0, "ResultCode"), "0") << a.text;
  EXPECT_EQ(a.Item("Account", 0, "RegistrationType"), "IP");
  EXPECT_EQ(a.Item("Account", 1, "Error"), "invalid account #");
  EXPECT_FALSE(Holds(a.text, "IPPassword") || Holds(a.text, "UserCode")) << a.text;
  a = Accounts(cmsAccountModify, "<Account No=\"1234\" Label=\"Shop\" ConnectToPanel=\"true\"/>");
  EXPECT_EQ(a.Item("Account", 0, "ResultCode"), "0");
  EXPECT_EQ(dm_->GetPanelAccount(0x1234)->AccountLabel(), "Shop");
  const std::string fail = std::to_string(cms_result::kFail);
  // All five requests are answered as done; the difference is in the item's code. Delete and purge
  // depend on a window, and as this test has none, they report a failure for the account. The
  // account therefore survives for the requests that follow in the loop.
  for (uint8_t sub : {cmsAccountUpdate, cmsAccountDelete, cmsAccountPurge, cmsAccountRestore, cmsAccountBackup}) {
    a = Accounts(sub, "<Account No=\"1234\"/>");
    // The conversion to int prints the sub-command as a number; a uint8_t would be printed as a
    // character.
    ASSERT_EQ(a.result, cms_result::kDone) << int(sub);
    const bool noHandler = sub == cmsAccountDelete || sub == cmsAccountPurge;
    EXPECT_EQ(a.Item("Account", 0, "ResultCode"), noHandler ? fail : "0") << int(sub);
  }

  // Settings: read without secrets; "/" as the video folder is refused and changes nothing.
  a = Settings(cmsSettingsRead, "");
  ASSERT_EQ(a.result, cms_result::kDone);
  EXPECT_EQ(a.doc->ReadString("WAN", "Port", ""), std::to_string(wanPort_));
  for (const char* secret : {"ReceiverPassword", "SimCardPin", "BackupFilePassword", kReceiverPassword})
    EXPECT_FALSE(Holds(a.text, secret)) << secret;
  // The leading space limits the search to an attribute named exactly Password; without it, a
  // longer name ending in Password would match too.
  EXPECT_FALSE(Holds(a.doc->GetText(), " Password=")) << "SMTP's";
  // A copy, so that the comparison after the write is made with the old value and not with the
  // setting itself.
  const std::string video = dm_->HVXReceiverSettings()->VideoDownloadLocation;
  a = Settings(cmsSettingsWrite, "<VIDEO DownloadLocation=\"/\"/>");
  ASSERT_EQ(a.result, cms_result::kDone);
  // The default 0 differs from the expected code, so a reply without the attribute fails. The
  // later check of a good write uses 1 as its default for the same reason.
  EXPECT_EQ(a.doc->ReadInteger("VIDEO", "ResultCode", 0), cms_result::kFailure);
  EXPECT_EQ(dm_->HVXReceiverSettings()->VideoDownloadLocation, video);
  // Reads the settings file into a separate object, which shows that the refused folder was not
  // written to disk either.
  THVXReceiverSettings fromFile;
  fromFile.IniFileName = ReceiverSettingsFileName();
  ASSERT_EQ(fromFile.ReadFromIniFile(""), 0);
  EXPECT_EQ(fromFile.VideoDownloadLocation, video);

  // A request that is not XML is answered with a failure; the module's next event arrives.
  a = Operators(cmsItemRead, "<Operator ID=\"1\"");
  EXPECT_EQ(a.result, cms_result::kFailure);
  // The module may have caused events before, so only an increase from here on counts.
  const int before = newEvents_;
  std::string error;
  const auto ack = WhilePumping(
      [&] { return peers::ReportEvent(*module, 1, 0, peers::ContactIdRawEvent("123418113001016"), 5s, &error); });
  EXPECT_TRUE(ack && ack->subCommand == 1) << error;
  // The module's acknowledgement can arrive before the main thread has taken the event, hence the
  // wait.
  EXPECT_TRUE(PumpUntil([&] { return newEvents_ > before; }));

  // A good write is answered, then the driver is made again: the session ends with it.
  a = Settings(cmsSettingsWrite, "<EVENT BufferEventsMaxCount=\"40000\"/>");
  ASSERT_EQ(a.result, cms_result::kDone);
  EXPECT_EQ(a.doc->ReadInteger("EVENT", "ResultCode", 1), 0);
  EXPECT_EQ(dm_->HVXReceiverSettings()->BufferEventsMaxCount, 40000);
  // The write made the driver's channel again and the old connection is lost with it, so a new one
  // is forced here. The reset below needs the same.
  ASSERT_EQ(Connect("ops", "s3cret", true), cms_result::kDone);
  a = Settings(cmsSettingsReset, "<Reset Section=\"event\"/>");
  ASSERT_EQ(a.result, cms_result::kDone);
  // The section name is matched regardless of case and answered in capitals: "event" comes back as
  // "EVENT".
  EXPECT_EQ(a.Item("Reset", 0, "Section"), "EVENT");
  EXPECT_EQ(dm_->HVXReceiverSettings()->BufferEventsMaxCount, 50000);

  // Disabled in the windows while logged in: the next request is refused.
  ASSERT_EQ(Connect("ops", "s3cret", true), cms_result::kDone);
  // Goes directly to the data module while the client stays connected and logged in, so the
  // refusal shows that rights are checked at each request and not only at login.
  ASSERT_TRUE(dm_->DisableOperator(opsID_, false));
  a = Operators(cmsItemRead, "<Operator ID=\"" + opsID + "\"/>");
  EXPECT_EQ(a.result, cms_result::kInvalidOperatorRights);
  EXPECT_FALSE(Holds(a.text, "<Operator ")) << a.text;
}

// Sends the same request objects first without a window and then with one. A panel request can be
// answered in one reply, or in two when the window needs time: accepted first, the outcome later.
// The last part checks that a logout cancels the second reply.
TEST_F(CMSRequestsEndToEnd, PanelRequestsThroughTheMonitoringWindowWithLateAnswers) {
  using namespace netmsg;
  auto module = RegisteredModule();
  {
    std::lock_guard lock(ReceiverListsLock);
    dm_->GetPanelAccount(0x1234)->SetPanelControlEnabled(true);
  }
  ASSERT_EQ(Connect(), cms_result::kDone);
  // One request and its reply (of the request's kind), the reply's payload text beside it.
  std::string text;
  // The pointer argument is always null and serves only to deduce the reply type. Operator and
  // account are filled in on every call, so the request objects can be reused. The shared text is
  // overwritten by each exchange and must be read before the next one.
  const auto exchange = [&]<class Reply>(TNXPID002A_BaseMessage& request, Reply*) -> std::unique_ptr<Reply> {
    request.OperatorID = opsID_;
    request.AccountNo = 0x1234;
    auto reply = WhilePumping([&] {
      client_.Send(request);
      return client_.ReceiveNext<Reply>(20s);
    });
    text = reply ? peers::CmsClient::PayloadText(reply->Data.Bytes()) : "<no reply>";
    return reply;
  };
  // Receives without sending anything: for the second reply to an earlier request, or, with a
  // short wait, to show that none comes.
  const auto later = [&]<class Reply>(Reply*, std::chrono::milliseconds wait) -> std::unique_ptr<Reply> {
    auto reply = WhilePumping([&] { return client_.ReceiveNext<Reply>(wait); });
    text = reply ? peers::CmsClient::PayloadText(reply->Data.Bytes()) : "<no reply>";
    return reply;
  };
  const auto code = [](const auto& reply) { return reply ? reply->ResultCode : 1; };
  // The same length prefix that Ask builds. The panel-user document below has 37 bytes, so its
  // prefix is 25 00 00 00.
  const auto framed = [](const std::string& t) {
    std::vector<uint8_t> data(4 + t.size());
    for (size_t i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(t.size() >> (8 * i));
    std::copy(t.begin(), t.end(), data.begin() + 4);
    return data;
  };
  TNXPID002A_ConnectRequestMessage connect;
  TNXPID002A_DisconnectRequestMessage disconnect;
  TNXPID002A_AreaCommandRequestMessage area;
  area.AreaCommand = 1;
  // This byte reaches the window as the area mask 0x5, whereas the zone byte 0x02 below reaches it
  // as a list holding the single item 2.
  area.SetData({0x05});
  TNXPID002A_ZoneCommandRequestMessage zone;
  zone.ZoneCommand = 1;
  zone.SetData({0x02});
  TNXPID002A_PGMCommandRequestMessage pgm;
  pgm.PGMCommand = 3;
  pgm.SetData({0x01});
  TNXPID002A_DoorCommandRequestMessage door;
  door.DoorCommand = 3;
  door.DoorTimer = 15;
  door.SetData({0x01});
  TNXPID002A_ReadPanelInfoCommandRequestMessage read;
  TNXPID002A_WritePanelInfoCommandRequestMessage write;
  write.RecordType = cmsPanelStatus;
  write.SetData(framed("<PanelInfo><PanelStatus DateTime=\"2014-03-07, 16:05\"/></PanelInfo>"));
  TNXPID002A_PanelUserRequestMessage user;
  user.SubCommand = cmsItemRead;
  user.SetData(framed("<PanelUser><User No=\"1\"/></PanelUser>"));
  // Elements of a braced list are evaluated from left to right, so the nine requests go out one
  // after another in the order written, each waiting for its reply before the next is sent.
  const auto askAll = [&] {
    return std::vector<int32_t>{
        code(exchange(disconnect, (TNXPID002A_DisconnectRequestReplyMessage*)nullptr)),
        code(exchange(area, (TNXPID002A_AreaCommandRequestReplyMessage*)nullptr)),
        code(exchange(zone, (TNXPID002A_ZoneCommandRequestReplyMessage*)nullptr)),
        code(exchange(pgm, (TNXPID002A_PGMCommandRequestReplyMessage*)nullptr)),
        code(exchange(door, (TNXPID002A_DoorCommandRequestReplyMessage*)nullptr)),
        code(exchange(read, (TNXPID002A_ReadPanelInfoCommandRequestReplyMessage*)nullptr)),
        code(exchange(write, (TNXPID002A_WritePanelInfoCommandRequestReplyMessage*)nullptr)),
        code(exchange(user, (TNXPID002A_PanelUserRequestReplyMessage*)nullptr)),
        code(exchange(connect, (TNXPID002A_ConnectRequestReplyMessage*)nullptr))};
  };

  // No window registered: every panel request is "not connected".
  EXPECT_EQ(askAll(), std::vector<int32_t>(9, cms_result::kNotConnected));

  // The window: connect, then the panel's definition follows.
  fake_monitoring_window::TFakeMonitoringWindow window(*dm_);
  EXPECT_EQ(code(exchange(connect, (TNXPID002A_ConnectRequestReplyMessage*)nullptr)), cms_result::kAccepted);
  // The first reply carries an empty document of the right kind; the definition comes only with
  // the reply sent after the pending task completes.
  EXPECT_EQ(text, TCMSxml(cms_root::kPanelInfo).GetText());
  window.CompleteTasks();
  auto defined = later((TNXPID002A_ConnectRequestReplyMessage*)nullptr, 20s);
  ASSERT_EQ(code(defined), cms_result::kDone);
  TCMSxml doc("x");
  doc.SetText(text);
  EXPECT_EQ(doc.ReadString("PanelDefinition", "Identification", ""), "HX-64");
  EXPECT_EQ(doc.ReadString("PanelDefinition", "SerialNo", ""), "00A1B2C3");
  EXPECT_EQ(doc.ReadString("PanelDefinition", "Version", ""), "V2.0A");

  // Each command kind.
  window.Calls.clear();
  auto armed = exchange(area, (TNXPID002A_AreaCommandRequestReplyMessage*)nullptr);
  EXPECT_EQ(code(armed), cms_result::kDone);
  EXPECT_EQ(armed->Data.Bytes(), std::vector<uint8_t>{0x05});
  EXPECT_EQ(code(exchange(zone, (TNXPID002A_ZoneCommandRequestReplyMessage*)nullptr)), cms_result::kDone);
  EXPECT_EQ(code(exchange(pgm, (TNXPID002A_PGMCommandRequestReplyMessage*)nullptr)), cms_result::kDone);
  auto unlocked = exchange(door, (TNXPID002A_DoorCommandRequestReplyMessage*)nullptr);
  EXPECT_EQ(code(unlocked), cms_result::kDone);
  EXPECT_EQ(unlocked->DoorTimer, 15);
  EXPECT_EQ(code(exchange(write, (TNXPID002A_WritePanelInfoCommandRequestReplyMessage*)nullptr)), cms_result::kDone);
  ASSERT_EQ(window.CallNames(), (std::vector<std::string>{"ArmAreas", "BypassZones", "TurnOnPGM", "UnlockDoorTimed",
                                                          "SetPanelDateTime"}));
  EXPECT_EQ(window.Calls[0].Areas, 0x5u);
  EXPECT_EQ(window.Calls[1].Items, std::vector<int32_t>{2});
  EXPECT_FALSE(window.Calls[2].Override);

  // Record type 1 at hand, record type 8 later.
  window.AtHand = {"GetPanelDefinition"};
  read.RecordType = cmsPanelDefinition;
  EXPECT_EQ(code(exchange(read, (TNXPID002A_ReadPanelInfoCommandRequestReplyMessage*)nullptr)), cms_result::kDone);
  EXPECT_TRUE(Holds(text, "00A1B2C3")) << text;
  read.RecordType = cmsAreaStatus;
  EXPECT_EQ(code(exchange(read, (TNXPID002A_ReadPanelInfoCommandRequestReplyMessage*)nullptr)), cms_result::kAccepted);
  window.CompleteTasks();
  auto status = later((TNXPID002A_ReadPanelInfoCommandRequestReplyMessage*)nullptr, 20s);
  ASSERT_EQ(code(status), cms_result::kDone);
  // The late reply repeats the record type, which lets a client match it to its request.
  EXPECT_EQ(status->RecordType, static_cast<uint32_t>(cmsAreaStatus));
  EXPECT_TRUE(Holds(text, "AreaStatus")) << text;

  // A panel-user read that waits for the panel; the operator logs out before it completes.
  EXPECT_EQ(code(exchange(user, (TNXPID002A_PanelUserRequestReplyMessage*)nullptr)), cms_result::kAccepted);
  // Makes sure that the request is really waiting in the window; otherwise the missing reply at
  // the end would prove nothing.
  ASSERT_EQ(window.Tasks.size(), 1u);
  TNXPID002A_LogoutRequestMessage logout;
  logout.OperatorID = static_cast<uint32_t>(opsID_);
  auto out = WhilePumping([&] {
    client_.Send(logout);
    return client_.ReceiveNext<TNXPID002A_LogoutRequestReplyMessage>(20s);
  });
  ASSERT_NE(out, nullptr);
  // The logout reply may arrive before the data module has ended the session. Completing the task
  // earlier could still find the operator logged in.
  ASSERT_TRUE(PumpUntil([&] { return dm_->CMSSessionOperatorID() < 0; }));
  window.CompleteTasks();
  EXPECT_EQ(later((TNXPID002A_PanelUserRequestReplyMessage*)nullptr, 1500ms), nullptr) << text;
}

// The video-files request on the whole road: a registered module's account, a stored
// video-verification event of it, the client's request over TCP; the reply's "FTPClient"
// credentials let libcurl's FTP client fetch the event's files.
TEST_F(CMSRequestsEndToEnd, VideoFilesRequestGetsAnFTPSessionOfTheStoredEvent) {
  auto module = RegisteredModule();
  // A reference to the receiver's live settings, so the changes below take effect without writing
  // the file.
  THVXReceiverSettings& settings = *dm_->HVXReceiverSettings();
  settings.EnableFTPServer = true;
  settings.FTPServerPort = hvnet_test::FreeTcpPort();
  const fs::path folder = fs::path(settings.VideoDownloadLocation) / "1234_2";
  fs::create_directories(folder);
  const std::string clip(150000, '\x47');
  // The temporary stream closes at the end of the statement, so the whole clip is on disk before
  // it is requested.
  std::ofstream(folder / "clip.ts", std::ios::binary) << clip;
  const platform::DateTime reported = platform::EncodeDateTime(2026, 5, 4, 10, 0, 0);
  {
    std::lock_guard lock(ReceiverListsLock);
    foundation::TMemoryStream mac(dm_->GetPanelAccount(0x1234)->AccountMACAddress().View());
    auto event = std::make_unique<THVXReceiverEvent>();
    event->EventId = 9001;
    event->IsOQ50PEvent = true;
    // The event is tied to the account through the module's MAC address in text form, so it is
    // taken from the registered account and not written out here.
    event->ReceivedFrom = MACAddressStreamToStr(&mac);
    event->EventReportDateTime = reported;
    event->HVXOQ50P().SetAccountNo("1234");
    event->HVXOQ50P().SetZoneNo(2);
    event->HVXOQ50P().SetRootDir(folder.string());
    dm_->HVXReceiverEventList()->Add(std::move(event));
  }
  ASSERT_EQ(Connect(), cms_result::kDone);
  netmsg::TNXPID002A_VideoFilesCommandRequestMessage request;
  request.OperatorID = opsID_;
  request.AccountNo = 0x1234;
  request.ZoneNo = 2;
  // Times count in days, so 30.0 / 86400 is half a minute: the request names 10:00:30 and must
  // still find the event stored for 10:00:00.
  request.DateTime = reported + 30.0 / 86400;
  auto reply = WhilePumping([&] {
    client_.Send(request);
    return client_.ReceiveNext<netmsg::TNXPID002A_VideoFilesCommandRequestReplyMessage>(20s);
  });
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->ResultCode, cms_result::kDone);
  TCMSxml doc(cms_root::kFTPSession);
  doc.SetText(peers::CmsClient::PayloadText(reply->Data.Bytes()));
  const std::string host = doc.ReadString(cms_section::kFTPClient, cms_key::kHost, "");
  const int32_t port = doc.ReadInteger(cms_section::kFTPClient, cms_key::kPort, 0);
  EXPECT_EQ(host, "127.0.0.1");
  EXPECT_EQ(port, settings.FTPServerPort);
  const curl_ftp::TResult file =
      curl_ftp::Get(curl_ftp::Url(host, port, "clip.ts"), doc.ReadString(cms_section::kFTPClient, cms_key::kUsername, ""),
                    doc.ReadString(cms_section::kFTPClient, cms_key::kPassword, ""));
  EXPECT_EQ(file.code, CURLE_OK);
  // Compared inside EXPECT_TRUE, so a mismatch does not print 150000 bytes.
  EXPECT_TRUE(file.body == clip);
}

// Live streaming on the whole road: the client asks for the live stream of a stored video
// event of a registered module; the receiver fetches the device's playlist and answers twice
// (accepted, then the filtered playlist and the proxy's URL). libcurl, with that URL as its
// proxy, plays the stream from the device and nothing else.
TEST_F(CMSRequestsEndToEnd, LiveStreamingGivesThePlaylistAndAProxyToTheEventsDeviceOnly) {
  using curl_http_proxy::Fetch;
  using curl_http_proxy::TFetch;
  using curl_http_proxy::Url;
  using TReply = netmsg::TNXPID002A_LiveStreamingCommandRequestReplyMessage;
  // The simulated device runs on these same defaults, so they supply the expected paths, session
  // key and playlist.
  const peers::VideoDeviceOptions defaults;
  peers::VideoDeviceSim device;
  // A second device on another loopback address. It works like the first but belongs to no
  // account, so the proxy must never reach it.
  peers::VideoDeviceSim other([] {
    peers::VideoDeviceOptions o;
    o.bind_address = "127.0.0.2";
    return o;
  }());
  ASSERT_TRUE(device.Listening()) << device.Error();
  ASSERT_TRUE(other.Listening()) << other.Error();
  auto module = RegisteredModule();
  THVXReceiverSettings& settings = *dm_->HVXReceiverSettings();
  settings.EnableProxyServer = true;
  settings.ProxyServerPort = hvnet_test::FreeTcpPort();
  // Changing the settings is not enough for the proxy: this slot applies them, and it is called
  // again below when the proxy is switched off.
  dm_->Slots.ConfigureProxyServer(*dm_);
  const platform::DateTime reported = platform::EncodeDateTime(2026, 5, 4, 10, 0, 0);
  const platform::DateTime later = reported + 1.0 / 24;
  {
    std::lock_guard lock(ReceiverListsLock);
    THVXReceiverAccount* account = dm_->GetPanelAccount(0x1234);
    // The device is looked for at the account's last address, so this must be the address on which
    // the simulated device listens.
    ASSERT_EQ(IPBytesToStr(account->AccountLastIPAddress().Memory(), 3), "127.0.0.1");
    foundation::TMemoryStream mac(account->AccountMACAddress().View());
    // Two events of one module, zone 2 at 10:00 and zone 3 an hour later, so the overlapping
    // requests at the end differ in both zone and time.
    for (int zone : {2, 3}) {
      auto event = std::make_unique<THVXReceiverEvent>();
      event->EventId = 9100 + zone;
      event->IsOQ50PEvent = true;
      event->ReceivedFrom = MACAddressStreamToStr(&mac);
      event->EventReportDateTime = zone == 2 ? reported : later;
      event->HVXOQ50P().SetAccountNo("1234");
      event->HVXOQ50P().SetZoneNo(zone);
      event->HVXOQ50P().SetWebPort(device.Port());
      event->HVXOQ50P().SetLivestreamSessionKey(defaults.session_key);
      dm_->HVXReceiverEventList()->Add(std::move(event));
    }
  }
  ASSERT_EQ(Connect(), cms_result::kDone);
  // A request and its first reply; a later reply.
  const auto ask = [&](uint16_t zone, platform::DateTime when) {
    netmsg::TNXPID002A_LiveStreamingCommandRequestMessage request;
    request.OperatorID = opsID_;
    request.AccountNo = 0x1234;
    request.ZoneNo = zone;
    request.DateTime = when;
    auto first = WhilePumping([&] {
      client_.Send(request);
      return client_.ReceiveNext<TReply>(20s);
    });
    EXPECT_TRUE(first && first->ResultCode == cms_live_result::kAccepted && first->Data.Bytes().empty());
  };
  const auto second = [&] {
    auto reply = WhilePumping([&] { return client_.ReceiveNext<TReply>(20s); });
    EXPECT_TRUE(reply) << "no second reply";
    return reply;
  };
  const auto document = [](const TReply& reply) {
    auto doc = std::make_unique<TCMSxml>(cms_root::kLiveStreaming);
    doc->SetText(peers::CmsClient::PayloadText(reply.Data.Bytes()));
    return doc;
  };

  // The playlist of the device's 256 kbit/s variant and the proxy's URL.
  ask(2, reported + 30.0 / 86400);
  auto reply = second();
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->ResultCode, cms_live_result::kDone);
  EXPECT_EQ(reply->ZoneNo, 2);
  const std::string variant = Url("127.0.0.1", device.Port(), defaults.variant_path);
  auto doc = document(*reply);
  EXPECT_EQ(doc->ReadString(cms_section::kFile, cms_key::kM3u8, ""),
            "#EXTM3U\r\n#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=256000\r\n" + variant + "\r\n");
  const std::string proxy = doc->ReadString(cms_section::kProxy, cms_key::kURL, "");
  EXPECT_EQ(proxy, "HTTP://127.0.0.1:" + std::to_string(settings.ProxyServerPort));

  // Through the proxy: the variant playlist and a segment, byte-identical.
  const TFetch playlist = Fetch(proxy, variant);
  EXPECT_EQ(playlist.code, CURLE_OK);
  EXPECT_EQ(playlist.body, defaults.variant_playlist);
  const std::string segment = Url("127.0.0.1", device.Port(), "/hls/360p_256/segment0.ts");
  const TFetch viaProxy = Fetch(proxy, segment);
  // An empty proxy means a direct fetch, which gives the bytes to compare with. The check that
  // they are not empty keeps two failed fetches from passing as equal.
  const TFetch direct = Fetch("", segment);
  EXPECT_EQ(viaProxy.code, CURLE_OK);
  ASSERT_FALSE(direct.body.empty());
  EXPECT_TRUE(viaProxy.body == direct.body);

  // Every other target is refused and sees no request.
  struct TCase {
    const char* what;
    std::string url;
    std::string method;
    bool tunnel;
    long status;
  };
  // The host name leads to the same machine and is refused all the same, because the name is not
  // the device's address. The wrong port is one the receiver itself listens on, so the 403 is the
  // proxy's decision and not a failed connection. The POST has the right target and fails only for
  // its method, hence 405.
  const TCase refused[] = {
      {"the device on 127.0.0.2", Url("127.0.0.2", other.Port(), defaults.variant_path), "GET", false, 403},
      {"a host name", Url("localhost", device.Port(), defaults.variant_path), "GET", false, 403},
      {"a port that is not the device's", Url("127.0.0.1", cmsPort_, "/"), "GET", false, 403},
      {"CONNECT to the device on 127.0.0.2", Url("127.0.0.2", other.Port(), defaults.variant_path), "GET", true, 403},
      {"a POST", Url("127.0.0.1", device.Port(), defaults.variant_path), "POST", false, 405},
  };
  // Counted after the permitted fetches, so any increase would come from a refused one.
  const size_t seen = device.Requests().size();
  for (const TCase& c : refused) EXPECT_EQ(Fetch(proxy, c.url, c.method, c.tunnel).status, c.status) << c.what;
  EXPECT_EQ(device.Requests().size(), seen);
  EXPECT_TRUE(other.Requests().empty());

  // The proxy off: "File" only.
  settings.EnableProxyServer = false;
  dm_->Slots.ConfigureProxyServer(*dm_);
  ask(2, reported);
  reply = second();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->ResultCode, cms_live_result::kDone);
  doc = document(*reply);
  EXPECT_FALSE(doc->ReadString(cms_section::kFile, cms_key::kM3u8, "").empty());
  // The default shows that the attribute is missing, not merely empty.
  EXPECT_EQ(doc->ReadString(cms_section::kProxy, cms_key::kURL, "<none>"), "<none>");

  // The device refuses (video on demand disabled, 0x80040003): 0x82002A20 without data.
  device.Script(defaults.vod_paths[0], {peers::VideoDeviceAnswer::Body("{\"ResultCode\":-2147221501}")});
  ask(2, reported);
  reply = second();
  ASSERT_TRUE(reply);
  EXPECT_EQ(static_cast<uint32_t>(reply->ResultCode), 0x82002A20u);
  EXPECT_TRUE(reply->Data.Bytes().empty());

  // Two overlapping requests, the earlier one answered by the device later: each reply carries
  // its own request's zone and time, whichever comes first (a slow machine may still order
  // them as asked).
  device.Script(defaults.vod_paths[0], {peers::VideoDeviceAnswer::Delayed(3000ms)});
  ask(2, reported);
  ask(3, later);
  auto first = second();
  auto last = second();
  ASSERT_TRUE(first && last);
  // The order of arrival is not fixed. After the swap, first is the reply for zone 3 and last the
  // one for zone 2, so the checks below hold either way.
  if (first->ZoneNo == 2) std::swap(first, last);
  EXPECT_EQ(first->ResultCode, cms_live_result::kDone);
  EXPECT_EQ(last->ResultCode, cms_live_result::kDone);
  EXPECT_EQ(std::make_pair(first->ZoneNo, first->DateTime), std::make_pair(uint16_t{3}, later));
  EXPECT_EQ(std::make_pair(last->ZoneNo, last->DateTime), std::make_pair(uint16_t{2}, reported));
  EXPECT_EQ(last->OperatorID, opsID_);
  EXPECT_EQ(last->AccountNo, 0x1234u);
}

}  // namespace cms_requests_e2e_test
