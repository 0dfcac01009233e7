// Any bytes as a reporting frame from a WAN, or as an SMS text from a modem, through the
// driver's frame handler: no crash, no hang, and no account changes when the frame fails
// its checks (header, CRC, marker, cipher, plain length, sum, body length).
//
// Input: byte 0 picks the road (bit 0 clear: a WAN datagram; set: an SMS text from a
// modem); the rest is the frame or the text. The driver knows two accounts of one MAC
// address (IP and SMS) with a known key, and the receiver password "secret"; replies are
// swallowed by a push function that keeps nothing, and the downloads of video reports by
// a start function that requests nothing: the run touches no network.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "driver/account_registry.h"
#include "driver/frame_handler.h"
#include "driver/nrx840.h"
#include "driver/reporting_frames.h"
#include "driver/video_downloads.h"
#include "netmsg/reporting_messages.h"

namespace {

constexpr int32_t kWanManager = 101;
constexpr int32_t kModemManager = 102;
const std::vector<uint8_t> kMAC = {0x00, 0x1B, 0x9D, 0x10, 0x20, 0x30};
const std::string kKey = "01234567890123456789012345678901";

int32_t SwallowPush(uint32_t, const uint8_t*, uint32_t) { return 0; }
void NoDownload(receiver::THVXOQ50P&, const std::string&, int32_t, bool, const std::string&) {}

void AddBaseline(TNRX840& r) {
  for (TAccountRegistrationType type : {tartIP, tartSMS}) {
    auto* account = new TNXIPRAccount;
    account->fAccountId = type == tartIP ? 1 : 2;
    account->fMACAddress = kMAC;
    account->fAccountKey.assign(kKey.begin(), kKey.end());
    account->fRegistrationType = type;
    account->fAccountNo = {0x12, 0x34, 0x56, 0x78};
    account->fLastIPAddress = {127, 0, 0, 1};  // nothing a frame starts may leave this machine
    account->fLastIPPort = 4000;
    account->fLastPhoneNumber = "+100";
    r.fAccounts.Add(account);
  }
  r.fMaxAccountID = 2;
}

TNRX840& Receiver() {
  static TNRX840* receiver = [] {
    TNRX840::SetManagerPushFunction(&SwallowPush);
    SetVideoDownloadStartFunction(&NoDownload);
    auto* r = new TNRX840;  // lives for the whole run
    auto wan = std::make_unique<TWAN>();
    wan->ManagerID = kWanManager;
    r->fWANs.Add(std::move(wan));
    auto modem = std::make_unique<TGPRSModem>();
    modem->ManagerID = kModemManager;
    r->fGPRSModems.Add(std::move(modem));
    r->ConfigureHVNETPassword(u"secret", 6);
    // Video reports create event folders: keep them in a folder of the run's own, removed
    // when the run ends.
    static char folder[] = "/tmp/hvnet_frame_fuzz_XXXXXX";
    if (::mkdtemp(folder) != nullptr) {
      const std::string path(folder);
      r->ConfigureHVNETVideoDownloadSettings(std::u16string(path.begin(), path.end()).c_str());
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
      });
    }
    return r;
  }();
  return *receiver;
}

// Every field a frame could touch, as bytes.
std::vector<uint8_t> Snapshot(TNRX840& r) {
  std::vector<uint8_t> out;
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  auto putBytes = [&](std::span<const uint8_t> v) {
    const size_t n = v.size();
    put(&n, sizeof n);
    put(v.data(), n);
  };
  for (int32_t i = 0; i < r.fAccounts.GetCount(); ++i) {
    const TNXIPRAccount& a = *r.fAccounts.GetItem(i);
    put(&a.fAccountId, sizeof a.fAccountId);
    const std::span<const uint8_t> streams[] = {a.fMACAddress, a.fLastIPAddress, a.fAccountNo, a.fModuleInfo,
                                                a.fPanelInfo, a.fAccountKey, a.fPanelSerialNo, a.fModuleSerialNo};
    for (const std::span<const uint8_t> v : streams) putBytes(v);
    putBytes(std::vector<uint8_t>(a.fLastPhoneNumber.begin(), a.fLastPhoneNumber.end()));
    const uint8_t small[] = {a.fAccountProfile, a.fReportingFormat, a.fClientVersion,
                             a.fClientRevision, a.fPanelVersion, a.fPanelRevision,
                             a.fUpdateProfile, a.fLinkRetry, a.fEventRetry, a.fEventDelay,
                             a.fRegistered, a.fDestination, a.fRegistrationType,
                             a.fModuleProperty, a.fHVNETVersion};
    put(small, sizeof small);
    put(&a.fLastTimeStamp, sizeof a.fLastTimeStamp);
    put(&a.fLastIPPort, sizeof a.fLastIPPort);
    put(&a.fLinkDelay, sizeof a.fLinkDelay);
    put(&a.fLinkTime, sizeof a.fLinkTime);
    put(&a.fSupervisionTime, sizeof a.fSupervisionTime);
    put(&a.fMonitoringStatus, sizeof a.fMonitoringStatus);
    put(&a.fLastPoolingTime, sizeof a.fLastPoolingTime);
  }
  put(&r.fMaxAccountID, sizeof r.fMaxAccountID);
  return out;
}

bool FailedItsChecks(int32_t result) {
  switch (result) {
    case ipr::kFrameTooShort:  // header, data, body; no account for a link or report
    case ipr::kFrameMalformed:  // start byte, marker, selector, sub-command, command
    case ipr::kFrameCheckFailed:  // CRC, lengths, sum, decipher
    case ipr::kInnerHeaderTooShort:
    case E_HVNET_UPDATE_NO_ACCOUNT:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TNRX840& r = Receiver();
  r.FreeFileManagers();
  r.fAccounts.Clear();
  AddBaseline(r);
  const std::vector<uint8_t> before = Snapshot(r);

  int32_t result;
  if ((data[0] & 1) == 0) {
    netmsg::TNXPID0011_Message msg;
    msg.Data.Assign(std::vector<uint8_t>(data + 1, data + size));
    msg.SenderIPAddress.Assign({127, 0, 0, 1});
    msg.SenderPort = 5000;
    result = ipr::HandlePID0011Message(r, msg, kWanManager, "");
  } else {
    netmsg::TNXPID0011_SMSMessage sms;
    sms.Data.Assign(std::vector<uint8_t>(data + 1, data + size));
    sms.RemotePhoneNumber = "+200";
    result = ipr::HandleSMSFrame(r, sms, kModemManager);
  }

  if (FailedItsChecks(result) && Snapshot(r) != before) {
    std::fprintf(stderr, "a frame that failed its checks (%08x) changed an account\n",
                 static_cast<uint32_t>(result));
    std::abort();
  }
  return 0;
}
