// Recorded reports sent back: event reports (command 1) and video-verification reports
// (command 7) whose frames are byte for byte ones the driver took from the same account
// lately are answered as repetitions and never taken again, whatever their sequence
// numbers and however late; the memory of taken frames is bounded in number (a frame older
// than it is still known when its echo is older than the account's newest, which the
// end-to-end tests show); a report outside the time-stamp window is still taken (a late
// alarm is not lost) and writes an error line.
// Frames of the simulated panel IP module are handed to the frame handler directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "driver/account_registry.h"
#include "driver/driver_settings.h"
#include "driver/event_reporting.h"
#include "driver/testing/log_capture.h"
#include "driver/tests/reporting_fixture.h"
#include "driver/testing/video_support.h"
#include "driver/video_downloads.h"
#include "tools/peers/ip_module_reports.h"
#include "tools/peers/ip_module_video.h"

namespace report_replay_test {

using hvnet_test::ReportingFixture;

constexpr int32_t kAccountId = 7;
const std::string kAccountKey = "98765432109876543210987654321098";
// Contact ID events of account 3579: a burglary and a fire.
const std::vector<uint8_t> kBurglary = {0x35, 0x79, 0x18, 0x11, 0x3A, 0xA1, 0xA1, 0x6E};
const std::vector<uint8_t> kFire = {0x35, 0x79, 0x18, 0x11, 0x1A, 0xA1, 0xA2, 0x3E};

std::atomic<int> gDownloadsStarted{0};
void CountDownload(receiver::THVXOQ50P&, const std::string&, int32_t, bool, const std::string&) {
  ++gDownloadsStarted;
}

class ReportReplay : public ReportingFixture {
 protected:
  void SetUp() override {
    ReportingFixture::SetUp();
    auto* account = new TNXIPRAccount;
    account->fAccountId = kAccountId;
    account->fMACAddress.assign(sim_.Options().mac.begin(), sim_.Options().mac.end());
    account->fAccountKey.assign(kAccountKey.begin(), kAccountKey.end());
    account->fAccountNo = {0x12, 0x34, 0x56, 0x78};
    account->fRegistered = true;
    receiver_->fAccounts.Add(account);
    account_ = account;
    HostMessages();
  }
  void TearDown() override {
    SetVideoDownloadStartFunction(nullptr);
    hvnet::ResetLibrarySettings();
    ReportingFixture::TearDown();
  }

  std::vector<uint8_t> Key() const { return {kAccountKey.begin(), kAccountKey.end()}; }

  // An event report as the module sends it, echoing the receiver's current time stamp (or
  // `echo`).
  std::vector<uint8_t> Report(uint16_t sequence, const std::vector<uint8_t>& raw,
                              std::optional<int32_t> echo = std::nullopt) {
    const int32_t stamp = echo ? *echo : ipr::GetLatestTimeStamp(*receiver_);
    return sim_.BuildFrame(1, 0, peers::EventReportBody(stamp, sequence, 0, raw), 2, Key());
  }

  // Hands the frame over; expects an answer (ACK or NAK as `sub`) that echoes `sequence`.
  void Send(const std::vector<uint8_t>& frame, uint16_t sequence, uint8_t sub = ipr::kSubAck) {
    Deliver(frame);
    const auto pushed = TakeReply();
    ASSERT_TRUE(pushed) << "no answer";
    std::string error;
    const auto reply = sim_.OpenFrame(pushed->data, Key(), &error);
    ASSERT_TRUE(reply) << error;
    EXPECT_EQ(reply->subCommand, sub);
    ASSERT_GE(reply->body.size(), 6u);
    EXPECT_EQ(reply->body[4] | (reply->body[5] << 8), sequence);
  }

  // New events posted to the host since the last call.
  size_t NewEvents() {
    const auto posted = HostMessages();
    return static_cast<size_t>(std::count_if(posted.begin(), posted.end(), [](const auto& m) {
      return m.message == WM_NewEvent;
    }));
  }

  peers::IpModuleSim sim_{peers::IpModuleSimOptions{}};
  TNXIPRAccount* account_ = nullptr;
};

TEST_F(ReportReplay, RecordedReportsSentBackAlternatelyRaiseNothingNew) {
  const auto burglary = Report(1, kBurglary);
  const auto fire = Report(2, kFire);
  Send(burglary, 1);
  Send(fire, 2);
  EXPECT_EQ(NewEvents(), 2u);

  // Each replay is answered as a repetition and raises no event.
  for (int i = 0; i < 10; ++i) Send(i % 2 == 0 ? burglary : fire, i % 2 == 0 ? 1 : 2);
  EXPECT_EQ(NewEvents(), 0u);
  EXPECT_EQ(account_->fLastSequenceNo, 2);

  // The panel's next report is taken.
  Send(Report(3, kBurglary), 3);
  EXPECT_EQ(NewEvents(), 1u);

  // However late a recorded frame comes back (eleven minutes on, its echo far outside the
  // time-stamp window), it stays a repetition: answered as late, never taken.
  receiver_->fTimeStampShift += 11 * 60;
  Send(burglary, 1, ipr::kSubNak);
  Send(fire, 2, ipr::kSubNak);
  EXPECT_EQ(NewEvents(), 0u);
}

TEST_F(ReportReplay, TheMemoryKeepsTheLatestFramesOnly) {
  // Reports of a panel that got none of the answers: all echo the same time stamp.
  const int32_t echo = ipr::GetLatestTimeStamp(*receiver_);
  std::vector<std::vector<uint8_t>> frames;
  for (uint16_t sequence = 1; sequence <= ipr::kReportMemorySize + 1; ++sequence) {
    frames.push_back(Report(sequence, kBurglary, echo));
    Send(frames.back(), sequence);
  }
  EXPECT_EQ(NewEvents(), ipr::kReportMemorySize + 1);
  EXPECT_EQ(account_->fTakenReports.size(), ipr::kReportMemorySize);
  Send(frames[1], 2);  // still remembered
  EXPECT_EQ(NewEvents(), 0u);
  Send(frames[0], 1);  // pushed out by the newer ones
  EXPECT_EQ(NewEvents(), 1u);
  EXPECT_EQ(account_->fTakenReports.size(), ipr::kReportMemorySize);
}

TEST_F(ReportReplay, AReportOutsideTheWindowIsTakenAndWritesAnErrorLine) {
  hvnet::SetMemoryLogParameters({{1, 0}});
  hvnet_test::LogCapture log;
  auto errorLines = [&] {
    std::vector<std::string> errors;
    for (const auto& line : log.Take())
      if (line.level == hvnet_test::kError) errors.push_back(line.text);
    return errors;
  };

  // A report the panel kept while the receiver restarted (its echo from the receiver's
  // earlier run, the first the account gives): NAKed, taken, and the error line names the
  // account.
  const auto late = sim_.BuildFrame(1, 0, peers::EventReportBody(-5000, 2, 0, kFire), 2, Key());
  Send(late, 2, ipr::kSubNak);
  EXPECT_EQ(NewEvents(), 1u);
  auto errors = errorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("12345678"), std::string::npos) << errors[0];

  // The same frame again: the line again, and nothing taken.
  Send(late, 2, ipr::kSubNak);
  EXPECT_EQ(NewEvents(), 0u);
  EXPECT_EQ(errorLines().size(), 1u);

  // The panel's next report echoes the time stamp it was given: taken, no error line.
  Send(Report(3, kBurglary), 3);
  EXPECT_EQ(NewEvents(), 1u);
  EXPECT_TRUE(errorLines().empty());
}

TEST_F(ReportReplay, RecordedVideoReportsSentBackStartNoDownload) {
  hvnet_test::TempFolder videos;
  const std::u16string root(videos.Path().begin(), videos.Path().end());
  receiver_->ConfigureHVNETVideoDownloadSettings(root.c_str());
  SetVideoDownloadStartFunction(&CountDownload);
  gDownloadsStarted = 0;

  auto video = [&](uint16_t sequence, int32_t zone) {
    const std::string description = video_test::Description(
        8080, "/recording/download", zone, 1709820290, {{"MP4", "clip.mp4", 1000, "x"}});
    return sim_.BuildFrame(7, 0,
                           peers::VideoReportBody(ipr::GetLatestTimeStamp(*receiver_), sequence,
                                                  description),
                           2, Key());
  };
  // The answer to a video report carries no event when it concerns none.
  auto send = [&](const std::vector<uint8_t>& frame) {
    Deliver(frame);
    ASSERT_TRUE(TakeReply()) << "no answer";
  };
  const auto first = video(1, 3);
  const auto second = video(2, 4);
  send(first);
  send(second);
  EXPECT_EQ(NewEvents(), 2u);
  EXPECT_EQ(gDownloadsStarted.load(), 2);

  for (int i = 0; i < 6; ++i) send(i % 2 == 0 ? first : second);
  EXPECT_EQ(NewEvents(), 0u);
  EXPECT_EQ(gDownloadsStarted.load(), 2);

  send(video(3, 5));
  EXPECT_EQ(NewEvents(), 1u);
  EXPECT_EQ(gDownloadsStarted.load(), 3);
  receiver_->FreeFileManagers();
}

}  // namespace report_replay_test
