// The central station's video-files request on the data module (stand-ins of the driver's
// two CMS exports): a stored video-verification event is found by account number, zone and
// nearest report time, gets an FTP session of its own on the receiver's listening address,
// and libcurl's FTP client downloads its files with the credentials of the reply. The
// finder's refusals: another operator than the session's, the FTP server off, an account
// number written with other digits, a folder outside the video download folder.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/records/cms_data.h"
#include "common/records/text_routines.h"
#include "driver/exports/host_messages.h"
#include "foundation/application_environment.h"
#include "platform/main_loop.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/cms_xml.h"
#include "receiver/cms/requests/cms_receiver_words.h"
#include "receiver/cms/requests/cms_video_files.h"
#include "receiver/cms/video/testing/curl_ftp.h"
#include "receiver/cms/video/video_event_finder.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/testing/ip_account.h"
#include "receiver/datamodule/testing/test_installation.h"

namespace cms_video_files_test {

using namespace receiver;
namespace fs = std::filesystem;

// Account numbers are the hex reading of their text, so 0x0123 is the number behind the "0123"
// stored in the events; decimal 123 would match none of them.
constexpr uint32_t kAccount = 0x0123;
// Both the receiver's account and the sender text of the stored events come from these bytes,
// which is what ties an event to its account.
constexpr uint8_t kMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
constexpr int32_t kOperator = 7;

// What the stand-ins hand over and keep.
TCMSVideoFilesCommandRequestRecord gRequest{};
// Holds a copy of the last reply without its data pointer; the reply's text is kept in gAnswer.
TCMSVideoFilesCommandRequestReplyRecord gReply{};
std::string gAnswer;
int gReplies = 0;

// Hands over whatever gRequest holds at that moment, so Ask fills gRequest before it triggers the
// slot.
int32_t GetVideoFiles(uint32_t, TCMSVideoFilesCommandRequestRecord* r) {
  *r = gRequest;
  return 0;
}
// Copies everything a test needs before returning. The text is cleared first, so a reply without
// data leaves gAnswer empty instead of showing the previous session's credentials to Client.
int32_t SendVideoFiles(const TCMSVideoFilesCommandRequestReplyRecord* r) {
  gReply = *r;
  gAnswer.clear();
  if (r->data != nullptr) CMSDataToStr(r->data->Bytes, r->data->Length, gAnswer);
  // The buffer belongs to the caller; dropping the pointer keeps a test from reading it after this
  // call.
  gReply.data = nullptr;
  ++gReplies;
  return 0;
}

// Binds to port 0, which the zeroed address leaves in place, so the system picks an unused port;
// getsockname then reports which one. The port comes back in network byte order, hence ntohs.
uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The login as read from a reply. Empty strings and port 0 mean that the reply named no such
// value.
struct TFTPClient {
  std::string host, user, password;
  int32_t port = 0;
};

class CMSVideoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    gRequest = {};
    gReply = {};
    gAnswer.clear();
    gReplies = 0;
    root_ = test_installation::MakeTestInstallation("cms_video");
    // Both folders point below this test's own root and are set before the data module is created.
    foundation::ApplicationEnvironment.FolderDocGUID = (root_ / "inst").string() + "/";
    foundation::ApplicationEnvironment.FolderUserHalvion = (root_ / "user").string() + "/";
    fs::create_directories(root_ / "inst" / "Logs");
    dm_ = std::make_unique<TDMHalvionReceiver>(main_, quiet_driver::QuietDriver());
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which can
    // use dm_ because it is already assigned.
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    THVXReceiverSettings& s = *dm_->HVXReceiverSettings();
    s.EnableFTPServer = true;
    // Each test gets a port of its own, so the tests do not depend on a fixed port number.
    s.FTPServerPort = FreePort();
    s.SrvListeningAddress = "127.0.0.1";
    s.VideoDownloadLocation = (root_ / "Video").string();
    ConnectCMSVideoFiles(*dm_, TCMSVideoFilesCalls{GetVideoFiles, SendVideoFiles});
    // Matches the default operator of Ask, so a request passes the operator check unless a test
    // names another one or changes the session.
    dm_->SetCMSSessionOperatorID(kOperator);
    AddAccount();
  }
  // The data module goes before the folder tree that its settings and events point into.
  void TearDown() override {
    dm_->DataModuleDestroy();
    dm_.reset();
    fs::remove_all(root_);
  }

  // The length 6 has to be given: the first byte of kMac is 0, and a string built from the pointer
  // alone would end there and be empty.
  std::string MacText() const {
    foundation::TMemoryStream mac(std::string(reinterpret_cast<const char*>(kMac), 6));
    return MACAddressStreamToStr(&mac);
  }
  void AddAccount() {
    dm_->HVXReceiverAccountList()->Add(ip_account::NewIPAccount(kMac, false));
  }
  // A stored video-verification event whose files lie in Folder (below Video unless given).
  fs::path AddEvent(int32_t id, const std::string& accountText, int zone, platform::DateTime reported,
                    const fs::path& folder) {
    auto event = std::make_unique<THVXReceiverEvent>();
    event->EventId = id;
    event->IsOQ50PEvent = true;
    event->ReceivedFrom = MacText();
    event->EventReportDateTime = reported;
    event->HVXOQ50P().SetAccountNo(accountText);
    event->HVXOQ50P().SetZoneNo(zone);
    // The path is stored as written, without resolving "..", so the finder itself has to deal with
    // a folder such as Video/../escape.
    event->HVXOQ50P().SetRootDir(folder.string());
    // The folder is created even when it lies outside Video, so a refusal in the tests cannot be
    // put down to a missing folder.
    fs::create_directories(folder);
    dm_->HVXReceiverEventList()->Add(std::move(event));
    return folder;
  }
  // The request through the data module's slot, as the host thread hands it over.
  int32_t Ask(uint32_t account, uint16_t zone, platform::DateTime when, int32_t op = kOperator) {
    gRequest = TCMSVideoFilesCommandRequestRecord{op, account, 0, zone, when};
    // The counter is compared right after the slot returns: each request must be answered exactly
    // once, and before the call comes back.
    const int before = gReplies;
    dm_->Slots.CMSRequest(*dm_, TDMMessage{WM_CMSVideoFilesCommandRequest, 9, 0});
    EXPECT_EQ(gReplies, before + 1);
    EXPECT_EQ(gReply.operatorID, op);
    EXPECT_EQ(gReply.accountNo, account);
    // The reply repeats the zone with all its 16 bits: a request for 0x0103 must come back as
    // 0x0103, although the event found has zone 3.
    EXPECT_EQ(gReply.zoneNo, zone);
    return gReply.resultCode;
  }
  // Parses the text of the last reply. The defaults stand in for missing entries, so a refused
  // request yields an empty user name, which the refusal test relies on.
  TFTPClient Client() const {
    TCMSxml doc(cms_root::kFTPSession);
    doc.SetText(gAnswer);
    TFTPClient c;
    c.host = doc.ReadString(cms_section::kFTPClient, cms_key::kHost, "");
    c.port = doc.ReadInteger(cms_section::kFTPClient, cms_key::kPort, 0);
    c.user = doc.ReadString(cms_section::kFTPClient, cms_key::kUsername, "");
    c.password = doc.ReadString(cms_section::kFTPClient, cms_key::kPassword, "");
    return c;
  }
  // Returns the body whatever the outcome; the caller has to look at code to tell a failed
  // transfer from an empty file.
  static std::string Download(const TFTPClient& c, const std::string& path, CURLcode& code) {
    curl_ftp::TResult r = curl_ftp::Get(curl_ftp::Url(c.host, c.port, path), c.user, c.password);
    code = r.code;
    return r.body;
  }

  fs::path root_;
  // The order of these members matters: main_ is built on loop_ and dm_ on main_, and destruction
  // runs the other way round.
  platform::MainLoop loop_;
  TLoopMainThread main_{loop_};
  std::unique_ptr<TDMHalvionReceiver> dm_;
};

TEST_F(CMSVideoFiles, TheNearestEventOfTheAccountAndZoneIsServedByFTP) {
  const platform::DateTime t = platform::EncodeDateTime(2026, 3, 1, 12, 0, 0);
  const fs::path video = root_ / "Video";
  // Times count in days, so 1.0 / 24 is one hour and 10.0 / 86400 is ten seconds. Event 1 lies
  // 3600 seconds before t and event 2 ten seconds after it, so event 2 is the nearest. Events 3
  // and 4 lie exactly at t and would win if zone or account were ignored.
  AddEvent(1, "0123", 3, t - 1.0 / 24, video / "early");
  const fs::path wanted = AddEvent(2, "0123", 3, t + 10.0 / 86400, video / "wanted");
  AddEvent(3, "0123", 4, t, video / "otherzone");
  AddEvent(4, "0124", 3, t, video / "otheraccount");
  // 70000 bytes are more than 64 KiB (65536), so a transfer that stopped after one block of that
  // size would fail the comparison.
  std::ofstream(wanted / "clip.ts", std::ios::binary) << std::string(70000, '\x47');
  std::ofstream(wanted / "snap.jpg", std::ios::binary) << "JPEG bytes";

  // The zone travels as 16 bits; its low byte names the zone.
  ASSERT_EQ(Ask(kAccount, 0x0103, t), cms_result::kDone);
  const TFTPClient c = Client();
  EXPECT_EQ(c.host, "127.0.0.1");
  EXPECT_EQ(c.port, dm_->HVXReceiverSettings()->FTPServerPort);
  EXPECT_EQ(c.user.size(), 36u);
  EXPECT_EQ(c.password.size(), 36u);
  EXPECT_NE(c.user, c.password);
  CURLcode code;
  EXPECT_EQ(Download(c, "clip.ts", code), std::string(70000, '\x47'));
  EXPECT_EQ(code, CURLE_OK);
  EXPECT_EQ(Download(c, "snap.jpg", code), "JPEG bytes");

  // A second request for the same event: another session, both valid.
  ASSERT_EQ(Ask(kAccount, 3, t), cms_result::kDone);
  const TFTPClient second = Client();
  EXPECT_NE(second.user, c.user);
  EXPECT_NE(second.password, c.password);
  EXPECT_EQ(Download(second, "snap.jpg", code), "JPEG bytes");
  // The first login is tried again after the second was issued, which shows that a new session
  // does not replace the older one.
  EXPECT_EQ(Download(c, "snap.jpg", code), "JPEG bytes");

  // The configuration closes the server and ends the sessions.
  dm_->Slots.ConfigureFTPServer(*dm_);
  // The body is of no interest here; the same login that worked a moment ago must now end in an
  // error.
  Download(c, "snap.jpg", code);
  EXPECT_NE(code, CURLE_OK);
}

TEST_F(CMSVideoFiles, RequestsThatFindNoServableEventAreRefused) {
  const platform::DateTime t = platform::EncodeDateTime(2026, 3, 1, 12, 0, 0);
  // A servable event. It makes the operator and zone cases below fail for their own reason and not
  // for want of an event.
  AddEvent(1, "0123", 3, t, root_ / "Video" / "ev");
  AddEvent(2, "0C0D", 5, t, root_ / "elsewhere");                 // restored with another folder
  AddEvent(3, "0E0F", 6, t, root_ / "Video" / ".." / "escape");  // climbs out
  AddEvent(4, "0999", 1, t, root_ / "Video" / "noaccount");
  struct TCase {
    const char* what;
    uint32_t account;
    uint16_t zone;
    int32_t op;
    int32_t result;
  };
  const TCase cases[] = {
      {"another operator than the session's", kAccount, 3, kOperator + 1, cms_result::kInvalidSession},
      {"no event of that zone", kAccount, 4, kOperator, cms_video_result::kVideoEventNotFound},
      {"no event of that account", 0x0124, 3, kOperator, cms_video_result::kVideoEventNotFound},
      {"a folder outside the video folder", 0x0C0D, 5, kOperator, cms_video_result::kVideoEventNotFound},
      {"a folder that climbs out", 0x0E0F, 6, kOperator, cms_video_result::kVideoEventNotFound},
      {"no account of the sender", 0x0999, 1, kOperator, cms_video_result::kFail},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Ask(c.account, c.zone, t, c.op), c.result) << c.what;
    // A refusal must not carry credentials, whatever its result code.
    EXPECT_TRUE(Client().user.empty()) << c.what;
  }
  // With -1 as the session's operator, even the request that fits event 1 is refused.
  dm_->SetCMSSessionOperatorID(-1);
  EXPECT_EQ(Ask(kAccount, 3, t), cms_result::kInvalidSession);
  // The operator is restored first; otherwise the next request would be refused for its session
  // and never show the effect of the disabled server.
  dm_->SetCMSSessionOperatorID(kOperator);
  dm_->HVXReceiverSettings()->EnableFTPServer = false;
  EXPECT_EQ(Ask(kAccount, 3, t), cms_video_result::kFTPServerUnavailable);
}

TEST_F(CMSVideoFiles, AServerThatCannotListenAnswersUnavailable) {
  const platform::DateTime t = platform::EncodeDateTime(2026, 3, 1, 12, 0, 0);
  AddEvent(1, "0123", 3, t, root_ / "Video" / "ev");
  // Taken by somebody else.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Occupies the very port the settings name, so the server cannot open it on the first request.
  a.sin_port = htons(static_cast<uint16_t>(dm_->HVXReceiverSettings()->FTPServerPort));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  EXPECT_EQ(Ask(kAccount, 3, t), cms_video_result::kFTPServerUnavailable);
  ::close(fd);
  // Nothing but the port has changed since the refusal, so this proves that a failed start is not
  // remembered and the next request tries again.
  EXPECT_EQ(Ask(kAccount, 3, t), cms_result::kDone);
}

TEST(VideoEventFinder, TheAccountNumberIsReadAsANumberWhateverItsDigits) {
  struct TCase {
    const char* text;
    bool ok;
    uint32_t number;
  };
  // The text is read as hex: "01B2" and "1B2" both give 0x1B2, and case and surrounding blanks do
  // not matter. Refused are an empty text, a character that is no hex digit as in "12G4", and nine
  // digits, one more than 32 bits can hold.
  const TCase cases[] = {{"01B2", true, 0x1B2}, {"1B2", true, 0x1B2}, {"00a1", true, 0xA1},
                         {" 0C0D ", true, 0xC0D}, {"", false, 0},     {"12G4", false, 0},
                         {"123456789", false, 0}};
  for (const TCase& c : cases) {
    uint32_t n = 0;
    EXPECT_EQ(VideoAccountNumber(c.text, n), c.ok) << c.text;
    // The number is compared only on success; the test sets no rule for its value after a refusal.
    if (c.ok) {
      EXPECT_EQ(n, c.number) << c.text;
    }
  }
}

}  // namespace cms_video_files_test
