// Registration and link end to end: the driver with a real WAN listener of the network
// library on 127.0.0.1, a host thread that starts the WAN and reads accounts as the
// receiver program does, and the simulated panel IP module registering and linking over
// UDP with each cipher selector.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "driver/account_file.h"
#include "driver/driver_keys.h"
#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/frame_handler.h"
#include "driver/nrx840.h"
#include "driver/registration.h"
#include "driver/reporting_frames.h"
#include "driver/testing/driver_support.h"
#include "driver/tests/reporting_fixture.h"
#include "netmsg/crypto_adapters.h"
#include "platform/thread_messages.h"
#include "tools/peers/ip_module_sim.h"

namespace registration_e2e_test {

using namespace std::chrono_literals;
constexpr auto kLimit = 20s;

// The host program's thread: starts a newly configured WAN and records every message.
void StartNewWAN(const platform::ThreadMessage& msg) {
  if (msg.message == WM_WANConfigured && msg.lParam == 1)
    if (TNRX840* receiver = ReceiverSingleton()) receiver->StartWAN();
}

class RegistrationEndToEnd : public ::testing::TestWithParam<uint8_t> {
 protected:
  void SetUp() override {
    receiver_ = hvnet_test::InitReceiver(host_, u"receiver-pass");
    ASSERT_NE(receiver_, nullptr);
    hvnet_test::AddDefaultProfile(*receiver_);
    wanPort_ = hvnet_test::StartLoopbackWAN(*receiver_, host_);
    ASSERT_NE(wanPort_, 0);
  }
  void TearDown() override { FreeHVNET(); }

  // The SMS form of a frame unwraps to the same bytes, on both sides.
  static void ExpectSMSRoundTrip(const std::vector<uint8_t>& frame) {
    const std::string text = ipr::WrapSMSFrame(frame);
    EXPECT_EQ(text, peers::IpModuleSim::WrapSMS(frame));
    EXPECT_EQ(ipr::UnwrapSMSFrame(text), frame);
    EXPECT_EQ(peers::IpModuleSim::UnwrapSMS(text), frame);
  }

  hvnet_test::AccountKeyFile keyFile_;
  hvnet_test::HostThread host_{kLimit, StartNewWAN};
  TNRX840* receiver_ = nullptr;
  uint16_t wanPort_ = 0;
};

TEST_P(RegistrationEndToEnd, RegistersReadsTheAccountAndLinks) {
  const uint8_t selector = GetParam();
  peers::IpModuleSimOptions options;
  options.password = "receiver-pass";
  options.selector = selector;
  peers::IpModuleSim sim(options);
  std::string error;
  ASSERT_TRUE(sim.Open("127.0.0.1", wanPort_, &error)) << error;

  // Registration: the three exchanges, each frame checked in its SMS form as well.
  auto r21 = sim.RequestTransactionId(5s, &error);
  ASSERT_TRUE(r21) << error;
  ExpectSMSRoundTrip(r21->frame);
  ExpectSMSRoundTrip(sim.BuildFrame(4, 0x20, {0, 0, 0, 0}, selector, sim.PasswordKey(selector)));
  auto r23 = sim.SendRegistrationInfo(5s, &error);
  ASSERT_TRUE(r23) << error;
  ExpectSMSRoundTrip(r23->frame);
  ExpectSMSRoundTrip(sim.BuildFrame(4, 0x22, sim.RegistrationInfoBody(), selector,
                                    sim.PasswordKey(selector)));
  EXPECT_EQ(sim.RegistrationStatus(), 0);
  auto r25 = sim.CompleteRegistration(5s, &error);
  ASSERT_TRUE(r25) << error;
  ExpectSMSRoundTrip(r25->frame);
  EXPECT_EQ(r25->subCommand, 0x25);

  // The host hears of it and reads the account with its key.
  const auto registered = host_.WaitFor(WM_AccountRegistration);
  ASSERT_TRUE(registered);
  EXPECT_EQ(static_cast<int32_t>(registered->lParam), ipr::S_REGISTRATION_COMPLETE);
  const auto id = static_cast<int32_t>(registered->wParam);
  EXPECT_EQ(static_cast<uint8_t>(id), sim.AccountIdByte());
  TRegisteredAccountInfo info{};
  ASSERT_EQ(receiver_->GetRegisteredAccountFromID(&info, id), HVNET_S_OK);
  EXPECT_EQ(std::memcmp(info.MACAddress, options.mac.data(), 6), 0);
  EXPECT_EQ(std::memcmp(info.AccountNo, options.accountNo.data(), 4), 0);
  EXPECT_EQ(info.RegistrationType, tartIP);
  std::string installationKey;
  ASSERT_TRUE(hvnet::LoadAccountKey(hvnet::TAccountKeyUse::kDecipher, installationKey));
  auto adapter = netmsg::CreateCryptoAdapter(1);
  adapter->SetKey(installationKey);
  netmsg::TNXMemoryStream key;
  key.Assign(std::vector<uint8_t>(info.AccountKey, info.AccountKey + 32));
  adapter->Decrypt(&key);
  EXPECT_EQ(std::string(key.Bytes().begin(), key.Bytes().begin() + 32), sim.AccountKey());

  // The first link carries the profile update; later ones are ACKed inside the window.
  auto link = sim.Link(5s, &error);
  ASSERT_TRUE(link) << error;
  ExpectSMSRoundTrip(link->frame);
  const std::string accountKey = sim.AccountKey();
  ExpectSMSRoundTrip(sim.BuildFrame(0, 0, sim.LinkBody(), selector,
                                    std::vector<uint8_t>(accountKey.begin(), accountKey.end())));
  EXPECT_EQ(link->subCommand, ipr::kSubProfileUpdate);
  link = sim.Link(5s, &error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(link->subCommand, ipr::kSubAck);
  const auto linked = host_.WaitFor(WM_AccountLink);
  ASSERT_TRUE(linked);
  EXPECT_EQ(static_cast<int32_t>(linked->wParam), id);

  // The receiver's clock moves 200 s on: the echo is outside the window and NAKed; the
  // module takes the new time stamp from the NAK and is ACKed again.
  receiver_->fTimeStampShift += 200;
  link = sim.Link(5s, &error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(link->subCommand, ipr::kSubNak);
  link = sim.Link(5s, &error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(link->subCommand, ipr::kSubAck);

  // A module behind a NAT whose mapping changed: the reply follows the new port.
  ASSERT_TRUE(sim.Reopen(&error)) << error;
  link = sim.Link(5s, &error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(link->subCommand, ipr::kSubAck);
}

// The MAC addresses of the accounts in an account file, in file order. Read here rather than
// by a driver's load, which would take the temporary file of a save held before its rename
// for the leftover of a crash.
std::vector<std::array<uint8_t, 6>> AccountsInFile(const std::string& path) {
  std::vector<std::array<uint8_t, 6>> macs;
  std::string text, error, key;
  if (!accfile::ReadWholeFile(path, text, error) ||
      !hvnet::LoadAccountKey(hvnet::TAccountKeyUse::kDecipher, key))
    return macs;
  const auto cipher = accfile::CreateAccountFileCipher(key);
  if (!cipher || !accfile::DecipherAccountText(*cipher, text)) return macs;
  for (std::string_view line : accfile::SplitAccountText(text)) {
    accfile::TAccountFileLine read;
    std::string reason;
    if (accfile::ParseAccountLine(line, false, read, reason) != accfile::TLineKind::kAccount) continue;
    std::array<uint8_t, 6> mac{};
    std::copy_n(read.MACAddress.begin(), mac.size(), mac.begin());
    macs.push_back(mac);
  }
  return macs;
}

// A driver with the account file on, in a folder of its own, and its WAN listening; the
// library's settings are reset when it goes.
struct AccountFileStation {
  AccountFileStation() {
    hvnet::SetAccountFilePath(path);
    receiver = hvnet_test::InitReceiver(host, u"receiver-pass");
    if (receiver == nullptr) return;
    receiver->fUseACCStorage = true;
    hvnet_test::AddDefaultProfile(*receiver);
    port = hvnet_test::StartLoopbackWAN(*receiver, host);
  }
  ~AccountFileStation() { hvnet::ResetLibrarySettings(); }
  bool Ready() const { return !folder.Path().empty() && receiver != nullptr && port != 0; }

  hvnet_test::TempFolder folder;
  const std::string path = folder.Path() + "/HVNET.acc";
  hvnet_test::AccountKeyFile keyFile;
  hvnet_test::HostThread host{kLimit, StartNewWAN};
  TNRX840* receiver = nullptr;
  uint16_t port = 0;
};

// With the account file on: the file that a completed registration asks for is written
// off the exchange, and a registration whose save is still to come when the driver goes is
// not lost: the next start finds the account. Each case registers `panels` modules, then
// waits for the deferred save or frees the driver at once.
TEST(RegistrationAccountFile, CompletedRegistrationsReachTheAccountFile) {
  struct Case {
    const char* name;
    size_t panels;
    bool freeAtOnce;
  };
  const Case cases[] = {
      {"one registration, its save written", 1, false},
      {"a burst of registrations, their saves written", 8, false},
      {"the driver freed right after the registration", 1, true},
      {"the driver freed right after a burst", 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountFileStation station;
    ASSERT_TRUE(station.Ready());
    const std::string& path = station.path;
    hvnet_test::HostThread& host = station.host;
    const uint16_t port = station.port;

    std::vector<std::array<uint8_t, 6>> macs;
    for (size_t i = 0; i < c.panels; ++i) {
      peers::IpModuleSimOptions options;
      options.password = "receiver-pass";
      options.mac[5] = static_cast<uint8_t>(0x40 + i);
      options.accountNo = {0x12, 0x34, 0x56, static_cast<uint8_t>(i)};
      macs.push_back(options.mac);
      peers::IpModuleSim sim(options);
      std::string error;
      ASSERT_TRUE(sim.Open("127.0.0.1", port, &error)) << error;
      ASSERT_TRUE(sim.RequestTransactionId(5s, &error)) << error;
      ASSERT_TRUE(sim.SendRegistrationInfo(5s, &error)) << error;
      ASSERT_TRUE(sim.CompleteRegistration(5s, &error)) << error;
      ASSERT_TRUE(host.WaitFor(WM_AccountRegistration));
    }

    if (c.freeAtOnce) {
      FreeHVNET();
    } else {
      // The deferred save: the first save after the last completion holds them all (it may
      // have been written already).
      const auto deadline = std::chrono::steady_clock::now() + kLimit;
      bool all = false;
      while (!(all = AccountsInFile(path) == macs) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
      EXPECT_TRUE(all);
      FreeHVNET();
    }

    // The next start reads every account from the file.
    TNRX840 next;
    ASSERT_EQ(next.LoadFromFile(path, true), HVNET_S_OK);
    ASSERT_EQ(next.fAccounts.GetCount(), static_cast<int32_t>(c.panels));
    for (const auto& mac : macs) {
      const TNXIPRAccount* account = next.fAccounts.GetTNXIPRAccount(mac, tartIP);
      ASSERT_NE(account, nullptr);
      EXPECT_EQ(account->fAccountKey.size(), 32u);
    }
  }
}

// Holds each account-file save after its temporary file is flushed and before the rename,
// in the order they arrive, until the test lets it go on.
class SaveGate {
 public:
  SaveGate() {
    accfile::SetBeforeRename([this] { Hold(); });
  }
  ~SaveGate() {
    ReleaseAll();
    accfile::SetBeforeRename(nullptr);
  }
  // Until `count` saves have reached the gate (kLimit at most).
  bool WaitArrived(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kLimit, [&] { return arrived_ >= count; });
  }
  // Lets the first `count` saves on.
  void Release(int count) {
    const std::lock_guard lock(mutex_);
    released_ = std::max(released_, count);
    changed_.notify_all();
  }
  void ReleaseAll() { Release(INT_MAX); }

 private:
  void Hold() {
    std::unique_lock lock(mutex_);
    const int own = ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_ >= own; });
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  int released_ = 0;
};

// The account file is written while registrations go on: the save holds the driver lock
// only for its copy of the accounts, so a registration whose three exchanges all happen
// while a save is being written completes, and the next save holds it. The first save is
// held before its rename while the second panel registers. Then either the saves go on,
// with a save of the host's asked for at once, which waits for its turn (the file after the
// first holds its copy, the first panel only, and the last one both panels), or the driver
// is freed while the first is still held (its last save holds both).
TEST(RegistrationAccountFile, RegistrationsGoOnWhileTheFileIsWritten) {
  struct Case {
    const char* name;
    bool freeWhileWriting;
  };
  const Case cases[] = {
      {"the saves go on", false},
      {"the driver freed while the save is written", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountFileStation station;
    ASSERT_TRUE(station.Ready());
    SaveGate gate;

    std::vector<std::array<uint8_t, 6>> macs;
    auto registerPanel = [&](uint8_t index) {
      peers::IpModuleSimOptions options;
      options.password = "receiver-pass";
      options.mac[5] = static_cast<uint8_t>(0x60 + index);
      options.accountNo = {0x12, 0x34, 0x57, index};
      macs.push_back(options.mac);
      peers::IpModuleSim sim(options);
      std::string error;
      const bool done = sim.Open("127.0.0.1", station.port, &error) &&
                        sim.RequestTransactionId(5s, &error) &&
                        sim.SendRegistrationInfo(5s, &error) && sim.CompleteRegistration(5s, &error);
      EXPECT_TRUE(done) << error;
      return done && station.host.WaitFor(WM_AccountRegistration).has_value();
    };

    ASSERT_TRUE(registerPanel(0));
    // The save that registration asked for has copied the accounts and is being written.
    ASSERT_TRUE(gate.WaitArrived(1));
    ASSERT_TRUE(registerPanel(1));

    if (c.freeWhileWriting) {
      std::atomic<bool> freed{false};
      std::thread freeing([&] {
        FreeHVNET();
        freed = true;
      });
      EXPECT_FALSE(freed.load());  // it waits for the save under way
      gate.ReleaseAll();
      freeing.join();
    } else {
      int32_t hostSave = HVNET_E_FAIL;
      std::thread hostSaving([&] { hostSave = station.receiver->SaveAccountsToFile(station.path); });
      gate.Release(1);
      // The next save to reach its rename (the host's or the one the second registration
      // asked for) finds the file of the first: its copy, taken before the second panel came.
      ASSERT_TRUE(gate.WaitArrived(2));
      const std::vector<std::array<uint8_t, 6>> first{macs[0]};
      EXPECT_EQ(AccountsInFile(station.path), first);
      gate.ReleaseAll();
      hostSaving.join();
      EXPECT_EQ(hostSave, HVNET_S_OK);
      // The deferred save the second registration asked for is written as well.
      const auto deadline = std::chrono::steady_clock::now() + kLimit;
      while (station.receiver->fAccountSave->SavesWritten() < 2 &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
      EXPECT_GE(station.receiver->fAccountSave->SavesWritten(), 2u);
      EXPECT_EQ(AccountsInFile(station.path), macs);
      FreeHVNET();
    }
    EXPECT_EQ(AccountsInFile(station.path), macs);
  }
}

INSTANTIATE_TEST_SUITE_P(Selectors, RegistrationEndToEnd, ::testing::Values(2, 4),
                         [](const auto& info) { return "Selector" + std::to_string(info.param); });

}  // namespace registration_e2e_test
