// The driver's inner routines, linked directly: posting to the host, the log routine, the
// library-wide settings and the singleton's life.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "driver/driver_log.h"
#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/testing/log_capture.h"
#include "halvion_network/hn_manager.h"
#include "platform/folders.h"
#include "platform/thread_messages.h"

namespace driver_core_test {

using hvnet_test::LogCapture;
using hvnet_test::LogLine;

// Drains the calling thread's queue in arrival order. The true argument takes each message out as
// it is read; without it the loop would keep seeing the same message and never end. The queue is
// left empty, so successive calls within a test see only what was posted in between.
std::vector<platform::ThreadMessage> TakeAll() {
  std::vector<platform::ThreadMessage> out;
  platform::ThreadMessage msg;
  while (platform::PeekMessage(msg, true)) out.push_back(msg);
  return out;
}

// Messages are posted to a thread, so each test needs a queue on its own thread before the first
// post. Closing it afterwards keeps leftovers from reaching the next test, which may run on the
// same thread.
class HostQueue : public ::testing::Test {
 protected:
  void SetUp() override { platform::EnsureMessageQueue(); }
  void TearDown() override { platform::CloseMessageQueue(); }
};

TEST(HostMessages, NumbersAreTheDriversOwn) {
  const std::vector<uint32_t> all = {
      WM_AccountRegistration, WM_AccountRegistrationSMS, WM_AccountLink, WM_AccountLinkSMS,
      WM_AccountUpdate, WM_AccountUnregistered, WM_AccountProfileUpdate, WM_ImportAccountExists,
      WM_ImportProgress, WM_ImportDone, WM_AccountsLoaded, WM_NewEvent, WM_NewSMSEvent,
      WM_EventStatusChanged, WM_OutputDeviceConfigured, WM_CMSDeviceConfigured,
      WM_WANConfigured, WM_GPRSModemConfigured, WM_WANListening, WM_WANDisconnected,
      WM_GPRSModemConnected, WM_GPRSModemDisconnected, WM_GPRSModemConfigResult,
      WM_GPRSSignalStrength, WM_OutputConnected, WM_OutputListening, WM_OutputDisconnected,
      WM_OutputSocketClosed, WM_CMSConnected, WM_CMSDisconnected, WM_ChannelTransmit,
      WM_ChannelReceive, WM_VideoDownloadProgress, WM_VideoDownloadDone,
      WM_VideoDownloadFailed, WM_CMSLoginRequest, WM_CMSLogoutRequest, WM_CMSConnectRequest,
      WM_CMSDisconnectRequest, WM_CMSAreaCommandRequest, WM_CMSZoneCommandRequest,
      WM_CMSPGMCommandRequest, WM_CMSReadPanelInfoRequest, WM_CMSWritePanelInfoRequest,
      WM_CMSDoorCommandRequest, WM_CMSLiveStreamingCommandRequest,
      WM_CMSVideoFilesCommandRequest, WM_CMSPanelUserRequest, WM_CMSReceiverOperatorRequest,
      WM_CMSReceiverSettingsRequest, WM_CMSReceiverProfileRequest,
      WM_CMSReceiverAccountRequest};
  // A set drops duplicates, so two names sharing one number would make the size 51 or less. A
  // constant added to the list has to raise this count too.
  EXPECT_EQ(std::set<uint32_t>(all.begin(), all.end()).size(), 52u);
  for (uint32_t number : all) {
    // Both ranges are inclusive. The two checks below cut holes in them: 1149 to 1154 lies inside
    // the first range and 1333 inside the second, yet no message may use those numbers.
    const bool driverRange = (number >= 1124 && number <= 1183) || (number >= 1324 && number <= 1341);
    EXPECT_TRUE(driverRange) << number;
    EXPECT_FALSE(number >= 1149 && number <= 1154) << number;
    EXPECT_NE(number, 1333u);
  }
  // Pinned to exact values, because a renumbering that stays unique and inside the ranges would
  // pass the loop above and still change what the host receives.
  EXPECT_EQ(WM_AccountRegistration, 1126u);
  EXPECT_EQ(WM_NewEvent, 1129u);
  EXPECT_EQ(WM_EventStatusChanged, 1177u);
  EXPECT_EQ(WM_CMSDoorCommandRequest, 1334u);
}

TEST_F(HostQueue, PostHostMessageReachesTheHostThread) {
  TNRX840 receiver;
  receiver.fClientThreadID = platform::CurrentThreadId();
  receiver.PostHostMessage(WM_NewEvent, 17, tesQueued);
  receiver.PostHostMessage(WM_AccountRegistration, 0, E_HVNET_REGISTRATION_NO_ACCOUNT);
  const auto messages = TakeAll();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, WM_NewEvent);
  EXPECT_EQ(messages[0].wParam, 17u);
  EXPECT_EQ(messages[0].lParam, tesQueued);
  EXPECT_EQ(messages[1].message, WM_AccountRegistration);
  // lParam may be wider than 32 bits, so narrowing it compares the result code by its low 32 bits,
  // however it was extended on the way.
  EXPECT_EQ(static_cast<int32_t>(messages[1].lParam), E_HVNET_REGISTRATION_NO_ACCOUNT);
}

TEST_F(HostQueue, HostReservedNumbersAreNeverPosted) {
  TNRX840 receiver;
  receiver.fClientThreadID = platform::CurrentThreadId();
  // Runs from one below the reserved block to one above it, both included. Only those two
  // neighbours may arrive, which catches an off-by-one at either edge as well as a reserved number
  // getting through.
  for (uint32_t number = HVNET_HOST_RESERVED_FIRST - 1; number <= HVNET_HOST_RESERVED_LAST + 1; ++number)
    receiver.PostHostMessage(number, 1, 2);
  std::vector<uint32_t> numbers;
  for (const auto& msg : TakeAll()) numbers.push_back(msg.message);
  EXPECT_THAT(numbers, ::testing::ElementsAre(WM_GPRSModemConfigured, WM_ImportAccountExists));
}

TEST_F(HostQueue, PostingToAThreadWithoutQueueIsLost) {
  TNRX840 receiver;
  // Zero and HVNET_NO_ACTIVITY_THREAD both stand for no host queue. Neither may fall back to the
  // queue of the thread that posts, which is the one read below.
  receiver.fClientThreadID = 0;
  receiver.PostHostMessage(WM_NewEvent, 1, 1);
  receiver.fClientThreadID = HVNET_NO_ACTIVITY_THREAD;
  receiver.PostHostMessage(WM_NewEvent, 1, 1);
  EXPECT_THAT(TakeAll(), ::testing::IsEmpty());
}

TEST_F(HostQueue, ActivityNotificationsAreForwarded) {
  struct Case {
    uint32_t hostThread;  // 0: this thread
    uint32_t notification;
    std::vector<uint32_t> posted;
  };
  // Only the transmit and receive notices have a host message. The state notice is dropped even
  // when a host thread is set, and without an activity thread the other two are dropped as well.
  const std::vector<Case> cases = {
      {0, WM_HN_MANAGER_TX, {WM_ChannelTransmit}},
      {0, WM_HN_MANAGER_RX, {WM_ChannelReceive}},
      {0, WM_HN_MANAGER_STATE, {}},
      {HVNET_NO_ACTIVITY_THREAD, WM_HN_MANAGER_TX, {}},
      {HVNET_NO_ACTIVITY_THREAD, WM_HN_MANAGER_RX, {}},
  };
  for (const Case& c : cases) {
    TNRX840 receiver;
    // The thread's id is known only at run time, so the table holds 0 in its place.
    receiver.fClientThreadID = c.hostThread ? c.hostThread : platform::CurrentThreadId();
    // The second member, 7, must come out as wParam and the third, 1234, as lParam.
    receiver.ForwardActivityNotification({c.notification, 7, 1234});
    const auto messages = TakeAll();
    std::vector<uint32_t> numbers;
    for (const auto& msg : messages) {
      numbers.push_back(msg.message);
      EXPECT_EQ(msg.wParam, 7u);
      EXPECT_EQ(msg.lParam, 1234);
    }
    // Comparing whole lists fails on an extra message as well as on a missing one.
    EXPECT_EQ(numbers, c.posted) << std::hex << c.notification << " " << c.hostThread;
  }
}

// The output channel's notices of an answer its thread took go to the host from there only
// when every notice of the channel posted to the state-machine thread before them has been
// passed on: never ahead of one still waiting there.
TEST_F(HostQueue, AnAnswersNoticesNeverOvertakeThoseWaitingToBePassedOn) {
  static constexpr uint32_t kOutput = 7;
  const hn_notice answer[] = {{WM_HN_MANAGER_TX, 30}, {WM_HN_MANAGER_RX, 1}};
  TNRX840 receiver;
  receiver.fClientThreadID = platform::CurrentThreadId();
  // Selects the channel whose notices are counted and may be taken.
  receiver.fActivityManager = kOutput;
  // Here posted is how many of the channel's notices have gone to the state-machine thread so far.
  // The result is 1 when the answer's notices were dealt with and 0 when they were refused, so
  // that they must follow the waiting ones.
  const auto take = [&](uint32_t manager, uint64_t posted) {
    return TNRX840::TakeOutputActivity(&receiver, manager, posted, answer, 2);
  };
  // Empties the queue as it reads, so each expectation below covers only the step just before it.
  const auto seen = [] {
    std::vector<std::pair<uint32_t, intptr_t>> got;
    for (const auto& msg : TakeAll()) {
      EXPECT_EQ(msg.wParam, kOutput);
      got.emplace_back(msg.message, msg.lParam);
    }
    return got;
  };
  using Seen = std::vector<std::pair<uint32_t, intptr_t>>;
  // Nothing posted before: passed on at once, in their order.
  EXPECT_EQ(take(kOutput, 0), 1);
  EXPECT_EQ(seen(), Seen({{WM_ChannelTransmit, 30}, {WM_ChannelReceive, 1}}));
  // Two posted to the state-machine thread, one passed on: left to it.
  receiver.ForwardActivityNotification({WM_HN_MANAGER_TX, kOutput, 12});
  // Two posted against one forwarded gives a refusal. The two notices passed on directly by the
  // first take must not count as forwarded; otherwise the total would be three and this call would
  // be accepted.
  EXPECT_EQ(take(kOutput, 2), 0);
  EXPECT_EQ(seen(), Seen({{WM_ChannelTransmit, 12}}));
  // Both passed on: these go behind them.
  receiver.ForwardActivityNotification({WM_HN_MANAGER_RX, kOutput, 1});
  // The second forward brings the count to two, equal to posted, so the answer is accepted and
  // lands after the forwarded receive notice.
  EXPECT_EQ(take(kOutput, 2), 1);
  EXPECT_EQ(seen(), Seen({{WM_ChannelReceive, 1}, {WM_ChannelTransmit, 30}, {WM_ChannelReceive, 1}}));
  // Another channel's notices are not counted, nor taken.
  receiver.ForwardActivityNotification({WM_HN_MANAGER_TX, kOutput + 1, 5});
  TakeAll();
  // With nothing posted the count cannot be what refuses this, so the 0 comes from the channel
  // differing from fActivityManager.
  EXPECT_EQ(take(kOutput + 1, 0), 0);
  EXPECT_EQ(take(kOutput, 2), 1);
  EXPECT_EQ(seen(), Seen({{WM_ChannelTransmit, 30}, {WM_ChannelReceive, 1}}));
  // Without an activity thread they are dropped, as the state-machine thread drops them.
  receiver.fClientThreadID = HVNET_NO_ACTIVITY_THREAD;
  // The result is still 1: it says the notices need no further handling, not that the host got
  // them.
  EXPECT_EQ(take(kOutput, 2), 1);
  receiver.fClientThreadID = platform::CurrentThreadId();
  EXPECT_THAT(TakeAll(), ::testing::IsEmpty());
}

TEST_F(HostQueue, PostingFromAnotherThread) {
  TNRX840 receiver;
  receiver.fClientThreadID = platform::CurrentThreadId();
  std::thread worker([&] { receiver.PostHostMessage(WM_EventStatusChanged, 5, 0); });
  // Joining first means the post is complete before the read, and the receiver captured by
  // reference outlives the worker.
  worker.join();
  platform::ThreadMessage msg;
  ASSERT_TRUE(platform::GetMessage(msg));
  EXPECT_EQ(msg.message, WM_EventStatusChanged);
  EXPECT_EQ(msg.wParam, 5u);
}

TEST(DriverLog, WindowsCodePageText) {
  struct Case {
    const char* utf8;
    std::string cp1252;
  };
  // One question mark replaces a whole character, not each byte: the four-byte sequence before the
  // exclamation mark gives a single one. The literal with \xFF is split in two because a hex
  // escape would otherwise swallow the b that follows.
  const std::vector<Case> cases = {
      {"InitHVNET: BEGIN", "InitHVNET: BEGIN"},
      {"caf\xC3\xA9", "caf\xE9"},             // é
      {"\xE2\x82\xAC 5", "\x80 5"},           // €
      {"\xC5\xA0", "\x8A"},                   // Š
      {"\xE4\xB8\xAD", "?"},                  // a character outside the code page
      {"\xF0\x9F\x98\x80!", "?!"},            // outside the basic plane
      {"a\xFF" "b", "a?b"},                   // not UTF-8
      {"\xC3", "?"},                          // cut short
  };
  for (const Case& c : cases) EXPECT_EQ(hvnet::ToWindows1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(DriverLog, WritesOnlyWhileTheMemoryLogIsOn) {
  LogCapture log;
  // The first value switches the log and the second is the level. With the switch at 0, a level of
  // 5 does not help and the call reports HVNET_E_FAIL.
  hvnet::SetMemoryLogParameters({{0, 5}});
  EXPECT_EQ(DriverLog(kLogLevelInfo, "hidden"), HVNET_E_FAIL);
  hvnet::SetMemoryLogParameters({{1, 0}});  // the level byte is not consulted
  EXPECT_EQ(DriverLog(kLogLevelError, "shown \xE2\x82\xAC"), 0);
  EXPECT_EQ(DriverLogFormat(kLogLevelEnd, "GetEventEx: END Result = %08X", E_HVNET_EVENT_NOT_FOUND), 0);
  // Starts at 99 so that the 0 expected below proves Take wrote it.
  uint32_t manager = 99;
  // The refused line must be absent here, and the euro sign arrives as the single byte 80, so the
  // text is converted before it is captured.
  EXPECT_EQ(log.Take(&manager),
            (std::vector<LogLine>{{kLogLevelError, "shown \x80"},
                                  {kLogLevelEnd, "GetEventEx: END Result = 82001142"}}));
  EXPECT_EQ(manager, 0u);
  // These settings are shared by the whole process, so the log is switched off again for the tests
  // that follow.
  hvnet::ResetLibrarySettings();
  EXPECT_FALSE(hvnet::MemoryLogEnabled());
}

TEST(LibrarySettings, AccountFilePath) {
  hvnet::ResetLibrarySettings();
  // Joined without a separator, so the folder text has to bring its own.
  const std::string defaultPath = platform::ExecutableFolder() + "HVNET.acc";
  EXPECT_EQ(GetAccountFilePath(), defaultPath);
  struct Case {
    std::string stored;
    std::string expected;
  };
  // Blank covers control characters too: the last row holds byte 01 among its white space and
  // still gives the default path. Otherwise nothing is trimmed.
  const std::vector<Case> cases = {
      {"/data/accounts.acc", "/data/accounts.acc"},
      {"  /data/x.acc\t", "  /data/x.acc\t"},  // used as stored once it is not blank
      {"", defaultPath},
      {"   ", defaultPath},
      {"\t\r\n \x01", defaultPath},
  };
  for (const Case& c : cases) {
    hvnet::SetAccountFilePath(c.stored);
    EXPECT_EQ(GetAccountFilePath(), c.expected) << '"' << c.stored << '"';
  }
  hvnet::ResetLibrarySettings();
}

TEST(LibrarySettings, FileLogStartsEmpty) {
  hvnet::ResetLibrarySettings();
  const TFileLogParameters params = hvnet::FileLogParameters();
  // The unary plus promotes a small integer to int, so a failure prints a number rather than a
  // character.
  EXPECT_EQ(+params.CommonLogParams.Enable, 0);
  EXPECT_EQ(+params.MaxDiskSize, 0);
  EXPECT_EQ(hvnet::FileLogFolder(), "");
  // In this positional list the 7 is the value that must come back as FileLifeTime.
  hvnet::SetFileLogSettings({{1, 2}, 100, 7, 1}, "/var/log/x/");
  EXPECT_EQ(+hvnet::FileLogParameters().FileLifeTime, 7);
  EXPECT_EQ(hvnet::FileLogFolder(), "/var/log/x/");
  hvnet::ResetLibrarySettings();
}

TEST(DriverLife, SecondInitialisationKeepsTheDriverAndReplacesItsSettings) {
  // The test follows a driver from creation to release, so none may be left over from an earlier
  // test.
  ASSERT_EQ(ReceiverSingleton(), nullptr);
  // With the account file on, it is read and written in a folder of the test's own.
  char folder[] = "/tmp/hvnet_life_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  // Set before the first initialisation, so that no call below works with the default path beside
  // the executable.
  hvnet::SetAccountFilePath(std::string(folder) + "/HVNET.acc");
  InitHVNETEx(11, false, 0);
  TNRX840* first = ReceiverSingleton();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->fClientThreadID, 11u);
  EXPECT_FALSE(first->fUseACCStorage);
  EXPECT_EQ(first->fNextEventId, 0);

  // All three values differ from the first call, so each setting shows whether it was replaced,
  // while the unchanged pointer shows that no second driver was created.
  InitHVNETEx(12, true, 500);
  EXPECT_EQ(ReceiverSingleton(), first);
  EXPECT_EQ(first->fClientThreadID, 12u);
  EXPECT_TRUE(first->fUseACCStorage);
  EXPECT_EQ(first->fNextEventId, 500);

  // This form takes only the thread id, and account storage must still be on afterwards.
  InitHVNET(13);
  EXPECT_EQ(ReceiverSingleton(), first);
  EXPECT_EQ(first->fClientThreadID, 13u);
  EXPECT_TRUE(first->fUseACCStorage);

  // From here on first must not be dereferenced, so the checks ask ReceiverSingleton instead.
  FreeHVNET();
  EXPECT_EQ(ReceiverSingleton(), nullptr);
  FreeHVNET();  // nothing to free
  EXPECT_EQ(ReceiverSingleton(), nullptr);
  hvnet::ResetLibrarySettings();
  // Removed only after the driver is gone, since its account file lives in this folder.
  std::filesystem::remove_all(folder);
}

}  // namespace driver_core_test
