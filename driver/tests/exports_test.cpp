// The C surface of libHVNET.so as a host meets it: the library is loaded with dlopen, a
// host thread with a message queue calls the exports before, during and after the
// driver's life, and the answers and the log lines are checked.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/exports/hvnet_exports.h"
#include "driver/testing/hvnet_library.h"
#include "driver/testing/log_capture.h"
#include "platform/clock.h"
#include "platform/thread_messages.h"

namespace exports_test {

using hvnet_test::kEnd;
using hvnet_test::kError;
using hvnet_test::kInfo;
using hvnet_test::LogCapture;
using hvnet_test::LogLine;


using Hvnet = hvnet_test::HvnetLibrary;
using hvnet_test::Exports;

// One call of an export: its result (nothing for exports without one) and its lines.
struct Case {
  // Label printed when an expectation fails; a variant of a call carries its condition here, as in
  // "InsertAccount null".
  const char* name;
  // Runs only when RunCases reaches the entry, not when the table is built, so the table's order
  // is the order of the calls on the library.
  std::function<std::optional<int32_t>()> call;
  // An empty optional equals only another empty optional, so an export with no result matches only
  // if its lambda returns std::nullopt.
  std::optional<int32_t> result;
  // The exact lines in order, levels included. An empty list is a check too: the export must write
  // nothing.
  std::vector<LogLine> lines;
};

// Expected lines of an export that needs the driver and finds none. There is no END line, because
// these exports leave right after the error; those that still write END spell out their lines in
// the table.
std::vector<LogLine> BeginAndError(const std::string& name) {
  return {{kInfo, name + ": BEGIN"}, {kError, name + " - Server not initialized"}};
}
// Expected lines of a call that runs to its end. The level of the END line is a parameter because
// a few exports, such as ImportNRX840AccountCancel, write it at kEnd instead of kInfo.
std::vector<LogLine> BeginAndEnd(const std::string& name, uint32_t endLevel = kInfo) {
  return {{kInfo, name + ": BEGIN"}, {endLevel, name + ": END"}};
}

// Fixture that gives each test a message queue, the memory log switched on and an empty capture,
// and afterwards undoes what the library would carry into the next test: the driver, the account
// file path and the log setting. Tests start without a driver and initialise one themselves if
// they need it.
class HvnetExports : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, which could do nothing without the loaded exports.
    ASSERT_TRUE(Exports().Loaded()) << Exports().Error();
    // The queue belongs to the calling thread, whose id is taken next and handed to the driver as
    // the place to post to; ConfigureWAN's message arrives this way.
    platform::EnsureMessageQueue();
    hostThread_ = platform::CurrentThreadId();
    SetMemoryLog(true);
    // Switching the log on writes lines of its own once logging is active, so they are dropped to
    // let the first check of a test start from nothing.
    log_.Take();
  }
  void TearDown() override {
    // Freeing also succeeds when there is no driver, so a test may leave its driver to this call
    // or free it itself.
    Exports().FreeHVNETDriver();
    // The path is held by the library and not by the driver: it can be set before initialisation
    // and still applies to the next driver after a free. It therefore has to be replaced here.
    Exports().ConfigureACCFile(u"");
    SetMemoryLog(false);
    // The driver posts nothing in these situations; a stray message would be a fault.
    EXPECT_EQ(platform::PendingMessageCount(), 0u);
    // Comes after the count above, which needs the queue still open.
    platform::CloseMessageQueue();
  }
  // Switches the memory log through the export itself, so it works with or without a driver. A
  // failed ASSERT inside this helper ends only the helper; the calling test goes on.
  void SetMemoryLog(bool on) {
    TMemoryLogParameters params{{static_cast<uint8_t>(on ? 1 : 0), 3}};
    ASSERT_EQ(Exports().ConfigureMemoryLog(&params), 0);
  }
  // Runs the entries one after another against the same library state, so an entry sees the
  // effects of those before it. Failures are not fatal, and every entry is tried.
  void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      // Drops whatever was written since the last check, so that the lines compared below belong
      // to this case alone.
      log_.Take();
      EXPECT_EQ(c.call(), c.result) << c.name;
      EXPECT_EQ(log_.Take(), c.lines) << c.name;
    }
  }

  const Hvnet& api_ = Exports();
  // Take returns the lines gathered since the previous Take and empties the capture. A check that
  // forgets to drain first also sees the lines of earlier calls.
  LogCapture log_;
  platform::ThreadId hostThread_ = 0;
};

TEST_F(HvnetExports, EveryExportIsThereByItsPlainName) {
  // Pins the size of the name list. Without it, a name dropped from the list would go unnoticed,
  // since the check for missing exports covers only the names listed.
  EXPECT_EQ(Hvnet::ExportNames().size(), 90u);
  EXPECT_THAT(Exports().Missing(), ::testing::IsEmpty());
}

// Calls the exports with no driver in place. Most report HVNET_E_FAIL, but the account count
// answers 0, and the account-changing exports fail without writing a line. The expected texts are
// compared verbatim, including those where the name in the log differs from the export's name, as
// with GetCMSLoginRequest.
TEST_F(HvnetExports, AnswersBeforeInitialisation) {
  TRegisteredAccountEx account{};
  TReportingEvent event{};
  TReportingEventWithStatus eventWithStatus{};
  TWAN_Parameters wan{};
  TGUID guid{};
  // An arbitrary value other than 0, so that any write to it by UpdateEventStatusEx would show
  // after the run.
  uint8_t status = 7;
  double reportTime = 0;
  // The lambdas hold references to the records above, which must therefore outlive RunCases.
  // Exports without a result return std::nullopt, and the bool of FreeHVNETDriver is mapped to 1
  // or 0 to fit the common result type.
  const std::vector<Case> cases = {
      {"GetRegisteredAccountEx", [&] { return api_.GetRegisteredAccountEx(&account, 1); }, HVNET_E_FAIL,
       BeginAndError("GetRegisteredAccountEx")},
      {"GetRegisteredAccountCount", [&] { return api_.GetRegisteredAccountCount(); }, 0,
       BeginAndError("GetRegisteredAccountCount")},
      {"GetRegisteredAccountFromID",
       [&] {
         TRegisteredAccountInfo info{};
         return api_.GetRegisteredAccountFromID(&info, 1);
       },
       HVNET_E_FAIL, BeginAndError("GetRegisteredAccountFromID")},
      {"StartWAN", [&] { api_.StartWAN(); return std::nullopt; }, std::nullopt,
       BeginAndEnd("StartWAN")},
      {"StartHVNET", [&] { api_.StartHVNET(); return std::nullopt; }, std::nullopt,
       BeginAndEnd("StartHVNET")},
      {"StopHVNET", [&] { api_.StopHVNET(); return std::nullopt; }, std::nullopt,
       BeginAndEnd("StopHVNET")},
      {"InsertAccount", [&] { return api_.InsertAccount(&account); }, HVNET_E_FAIL, {}},
      {"InsertAccount null", [&] { return api_.InsertAccount(nullptr); }, HVNET_E_FAIL, {}},
      {"InsertSMSAccount", [&] { return api_.InsertSMSAccount(&account); }, HVNET_E_FAIL, {}},
      {"DeleteAccount", [&] { return api_.DeleteAccount(&account); }, HVNET_E_FAIL, {}},
      {"DeleteSMSAccount", [&] { return api_.DeleteSMSAccount(&account); }, HVNET_E_FAIL, {}},
      {"ClearAccountList", [&] { return api_.ClearAccountList(); }, HVNET_E_FAIL, {}},
      {"ConfigureWAN", [&] { api_.ConfigureWAN(&wan); return std::nullopt; }, std::nullopt,
       BeginAndError("ConfigureWAN")},
      {"ConfigureHVNETPassword",
       [&] { api_.ConfigureHVNETPassword(u"secret", 6); return std::nullopt; }, std::nullopt,
       BeginAndError("ConfigureHVNETPassword")},
      {"GetGPRSSignalStrength", [&] { return api_.GetGPRSSignalStrength(); }, HVNET_E_FAIL,
       BeginAndError("GetGPRSSignalStrength")},
      {"BackupAccounts", [&] { return api_.BackupAccounts(); }, HVNET_E_FAIL,
       BeginAndError("BackupAccounts")},
      {"ImportNRX840AccountOverwrite", [&] { return api_.ImportNRX840AccountOverwrite(1, 1); },
       HVNET_E_FAIL, BeginAndError("ImportNRX840AccountOverwrite")},
      {"GetEvent", [&] { api_.GetEvent(&event); return std::nullopt; }, std::nullopt,
       {{kInfo, "GetEvent: BEGIN"},
        {kError, "GetEvent - Server not initialized"},
        {kInfo, "GetEvent: END"}}},
      {"GetEventEx", [&] { return api_.GetEventEx(&event); }, HVNET_E_FAIL,
       {{kInfo, "GetEventEx: BEGIN"},
        {kError, "GetEventEx - Server not initialized"},
        {kInfo, "GetEventEx: END Result = 80004005"}}},
      {"GetEventWaitForStatus", [&] { return api_.GetEventWaitForStatus(&eventWithStatus); },
       HVNET_E_FAIL,
       {{kInfo, "GetEventWaitForStatus: BEGIN"},
        {kError, "GetEventWaitForStatus - Server not initialized"},
        {kInfo, "GetEventWaitForStatus: END Result = 80004005"}}},
      {"UpdateEventStatusEx",
       [&] { return api_.UpdateEventStatusEx(1, &guid, &status, &reportTime); }, HVNET_E_FAIL,
       BeginAndError("UpdateEventStatusEx")},
      {"InsertInternalEvent",
       [&] { api_.InsertInternalEvent(1, 2, nullptr); return std::nullopt; }, std::nullopt,
       BeginAndError("InsertInternalEvent")},
      {"GetFileManagerEventGUID", [&] { return api_.GetFileManagerEventGUID(1, &guid); }, HVNET_E_FAIL,
       BeginAndError("GetFileManagerEventGUID")},
      {"CMSGetLoginRequest", [&] { return api_.CMSGetLoginRequest(1, nullptr); }, HVNET_E_FAIL,
       {{kError, "GetCMSLoginRequest - Server not initialized"}}},
      {"CMSSendVideoFilesCommandRequestReply",
       [&] { return api_.CMSSendVideoFilesCommandRequestReply(nullptr); }, HVNET_E_FAIL,
       {{kError, "CMSSendVideoFilesrCommandRequestReply - Server not initialized"}}},
      {"CMSIsPasswordLoginRequestValid",
       [&] { return api_.CMSIsPasswordLoginRequestValid(0, nullptr, nullptr); }, HVNET_E_FAIL,
       {{kError, "CMSIsPasswordLoginRequestValid - Server not initialized"}}},
      {"FreeHVNETDriver", [&] { return api_.FreeHVNETDriver() ? 1 : 0; }, 1,
       BeginAndEnd("FreeHVNETDriver")},
  };
  RunCases(cases);
  // Without the driver the caller's records are left alone.
  EXPECT_EQ(status, 7);
  EXPECT_EQ(reportTime, 0);
}

// Follows one driver from initialisation to release and then a second one, reading the log after
// each step. The log matters because several results are the same with and without a driver.
TEST_F(HvnetExports, LifeOfTheDriver) {
  // The account file lives in a folder of the test's own.
  char folder[] = "/tmp/hvnet_life_XXXXXX";
  // mkdtemp writes the generated name over the X characters, so the template has to be a writable
  // array; afterwards it holds the folder's path.
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string accountFile = std::string(folder) + "/HVNET.acc";
  // Widens each char to one char16_t, which is correct only because the path is plain ASCII.
  ASSERT_EQ(api_.ConfigureACCFile(std::u16string(accountFile.begin(), accountFile.end()).c_str()), 0);
  log_.Take();

  // With these arguments no account file is read, hence no LoadFromFile line between BEGIN and
  // END. The entry point's own name comes last, after the shared InitHVNET part has finished.
  api_.InitHVNETDriverEx(hostThread_, 0, 0);
  EXPECT_EQ(log_.Take(), (std::vector<LogLine>{{kInfo, "InitHVNET: BEGIN"},
                                               {kInfo, "InitHVNET: END"},
                                               {kInfo, "InitHVNETDriverEx"}}));
  // The same 0 as without a driver; only the END line in place of the error line shows that a
  // driver answered.
  EXPECT_EQ(api_.GetRegisteredAccountCount(), 0);
  EXPECT_EQ(log_.Take(), BeginAndEnd("GetRegisteredAccountCount"));

  EXPECT_TRUE(api_.FreeHVNETDriver());
  // Freeing stops the channels first (there are none), then releases the driver.
  EXPECT_EQ(log_.Take(), (std::vector<LogLine>{{kInfo, "FreeHVNETDriver: BEGIN"},
                                               {kInfo, "CancelPendingMessagesCMSDevice: BEGIN"},
                                               {kInfo, "CancelPendingMessagesCMSDevice: END"},
                                               {kInfo, "CancelPendingMessagesWANs: BEGIN"},
                                               {kInfo, "CancelPendingMessagesWANs: END"},
                                               {kInfo, "CancelPendingMessagesGPRSModems: BEGIN"},
                                               {kInfo, "CancelPendingMessagesGPRSModems: END"},
                                               {kInfo, "CancelPendingMessagesOutputDevice: BEGIN"},
                                               {kInfo, "CancelPendingMessagesOutputDevice: END"},
                                               {kInfo, "FreeHVNET: BEGIN"},
                                               // account storage is off: nothing written
                                               {kInfo, "SaveToFile: BEGIN"},
                                               {kInfo, "FreeHVNET: END"},
                                               {kInfo, "FreeHVNETDriver: END"}}));
  // Released: as before initialisation.
  EXPECT_EQ(api_.GetRegisteredAccountCount(), 0);
  EXPECT_EQ(log_.Take(), BeginAndError("GetRegisteredAccountCount"));

  // A new initialisation makes a new driver; the older entry point works the same way,
  // with the account file on (none exists yet).
  api_.InitHVNETDriver(hostThread_);
  // A missing account file is logged as an error but does not stop the initialisation: InitHVNET
  // still reaches its END line.
  EXPECT_EQ(log_.Take(),
            (std::vector<LogLine>{{kInfo, "InitHVNET: BEGIN"},
                                  {kInfo, "LoadFromFile: BEGIN"},
                                  {kError, "LoadFromFile: File does not exists " + accountFile},
                                  {kInfo, "InitHVNET: END"},
                                  {kInfo, "InitHVNETDriver"}}));
  api_.InitHVNETDriverEx(hostThread_, 0, 10);  // a second initialisation keeps the driver
  log_.Take();
  // A null event gives the general failure even with a driver present, not
  // E_HVNET_EVENT_NOT_FOUND.
  EXPECT_EQ(api_.GetEventEx(nullptr), HVNET_E_FAIL);
  // Freeing includes the SaveToFile step, and this driver was made with the account file on, so
  // the folder may be removed only afterwards.
  EXPECT_TRUE(api_.FreeHVNETDriver());
  std::filesystem::remove_all(folder);
}

// Three threads call exports in a loop while the test thread makes and frees the driver 60 times.
// Each expectation in the loop has to hold both with and without a driver, since either may be the
// case at any call.
TEST_F(HvnetExports, FreeingWaitsForTheExportsInFlight) {
  // A host thread calls exports without pause while the driver is made and freed again
  // and again: an export either finds the driver for its whole run or finds none.
  SetMemoryLog(false);
  std::atomic<bool> stop{false};
  // Counts whole passes of the loop, summed over the three threads; the test thread uses it to see
  // that the hosts are making progress.
  std::atomic<uint64_t> calls{0};
  std::vector<std::thread> hosts;
  for (int i = 0; i < 3; ++i)
    hosts.emplace_back([&] {
      TReportingEvent event{};
      // A long text keeps the export busy with the driver for a while before it locks.
      const std::u16string text(200'000, u'x');
      // The record only points at the text, so the string must outlive the calls. Lengths count
      // char16_t units without the terminator: "+4917055" has 8.
      const TSMSStringRecord sms{u"+4917055", 8, text.c_str(), static_cast<int32_t>(text.size())};
      while (!stop.load()) {
        EXPECT_EQ(api_.SendSMSString(&sms), HVNET_E_FAIL);  // no modem, or no driver
        EXPECT_EQ(api_.GetRegisteredAccountCount(), 0);
        api_.InsertInternalEvent(3, 1, nullptr);
        event.EventID = 1;
        const int32_t fetched = api_.GetEventEx(&event);
        // HVNET_E_FAIL means there was no driver, E_HVNET_EVENT_NOT_FOUND that there was one with
        // no event queued under id 1. Anything else is wrong.
        EXPECT_TRUE(fetched == HVNET_E_FAIL || fetched == E_HVNET_EVENT_NOT_FOUND) << fetched;
        // This result is left unchecked because it depends on the moment: 0 with a driver,
        // HVNET_E_FAIL without.
        api_.ClearAccountList();
        api_.StopHVNET();
        ++calls;
      }
    });
  for (int round = 0; round < 60; ++round) {
    api_.InitHVNETDriverEx(0, 0, 0);
    // Read after the initialisation, so at least three passes finish while the driver exists: if
    // it reads 10, the loop below yields until 13. The free then arrives while the hosts are still
    // calling.
    const uint64_t before = calls.load();
    while (calls.load() < before + 3) std::this_thread::yield();
    EXPECT_TRUE(api_.FreeHVNETDriver());
  }
  // Has to be set before the joins, which would otherwise never return. The joins in turn must
  // come before the locals go, since the threads use them by reference.
  stop = true;
  for (auto& host : hosts) host.join();
  EXPECT_EQ(api_.GetEventEx(nullptr), HVNET_E_FAIL);
}

// The counterpart of AnswersBeforeInitialisation: with a driver in place, errors become specific
// and the log shows the inner steps. The WAN configured at the start stays in place for the
// StartHVNET entry of the table.
TEST_F(HvnetExports, AnswersOnceInitialised) {
  api_.InitHVNETDriverEx(hostThread_, 0, 0);
  TRegisteredAccountEx account{};
  TWAN_Parameters wan{};
  TGUID guid{};
  // A disabled WAN: configured and announced, but given no log messages and not started.
  log_.Take();
  // The zeroed record is what makes this WAN a disabled one.
  api_.ConfigureWAN(&wan);
  platform::ThreadMessage configured;
  // Passing true takes the message off the queue, which TearDown requires to be empty. The message
  // must already be there when ConfigureWAN returns, as nothing here waits for it.
  ASSERT_TRUE(platform::PeekMessage(configured, true));
  EXPECT_EQ(configured.message, WM_WANConfigured);
  EXPECT_EQ(configured.lParam, 1);
  // The channel number is taken from the message rather than written into the test, so the log
  // lines are checked against the same number the host was told.
  const std::string channel = std::to_string(configured.wParam);
  EXPECT_EQ(log_.Take(),
            (std::vector<LogLine>{{kInfo, "ConfigureWAN: BEGIN"},
                                  {kInfo, "ConfigureMemoryLog: BEGIN. Channel:  " + channel},
                                  {kInfo, "ConfigureMemoryLog: END. Channel:  " + channel},
                                  {kInfo, "ConfigureFileLog: BEGIN. Channel:  " + channel},
                                  {kInfo, "ConfigureFileLog: END"},
                                  {kInfo, "ConfigureWAN: END"}}));
  // Null records now give E_HVNET_NULL_ACCOUNT_RECORD, printed in the log as 82001154, where the
  // uninitialised library answered HVNET_E_FAIL and logged nothing. Deleting an unknown account
  // counts as success. StartHVNET goes through output, WANs and modems in that fixed order.
  const std::vector<Case> cases = {
      {"GetRegisteredAccountCount", [&] { return api_.GetRegisteredAccountCount(); }, 0,
       BeginAndEnd("GetRegisteredAccountCount")},
      // An empty account list writes only the lookup's BEGIN line.
      {"GetRegisteredAccountEx index 0", [&] { return api_.GetRegisteredAccountEx(&account, 0); },
       HVNET_E_FAIL,
       {{kInfo, "GetRegisteredAccountEx: BEGIN"},
        {kInfo, "GetTNXIPRAccount using ItemIndex: BEGIN"},
        {kInfo, "GetRegisteredAccountEx: END"}}},
      {"InsertAccount null", [&] { return api_.InsertAccount(nullptr); },
       E_HVNET_NULL_ACCOUNT_RECORD, {{kError, "InsertAccount 82001154"}}},
      {"DeleteSMSAccount null", [&] { return api_.DeleteSMSAccount(nullptr); },
       E_HVNET_NULL_ACCOUNT_RECORD, {{kError, "DeleteAccount 82001154"}}},
      {"DeleteAccount of an unknown account", [&] { return api_.DeleteAccount(&account); }, 0,
       {{kInfo, "GetTNXIPRAccount using MACADDR: BEGIN"}}},
      {"ClearAccountList", [&] { return api_.ClearAccountList(); }, 0, {}},
      {"StartHVNET with a disabled WAN",
       [&] { api_.StartHVNET(); return std::nullopt; }, std::nullopt,
       {{kInfo, "StartHVNET: BEGIN"},
        {kInfo, "StartOutput: BEGIN"},
        {kInfo, "ConfigureOutputDeviceHeartBeat: BEGIN"},
        {kInfo, "ConfigureOutputDeviceHeartBeat: END"},
        {kInfo, "StartOutput: END"},
        {kInfo, "StartWAN: BEGIN"},
        {kInfo, "ConfigureWANHeartBeat: BEGIN"},
        {kInfo, "ConfigureWANHeartBeat: END"},
        {kInfo, "StartWAN: END"},
        {kInfo, "StartSMSModem: BEGIN"},
        {kInfo, "ConfigureGPRSChannelHeartBeat: BEGIN"},
        {kInfo, "ConfigureGPRSChannelHeartBeat: END"},
        {kInfo, "StartSMSModem: END"},
        {kInfo, "StartHVNET: END"}}},
      {"SendSMSString without a modem",
       [&] {
         TSMSStringRecord sms{u"123", 3, u"text", 4};
         return api_.SendSMSString(&sms);
       },
       HVNET_E_FAIL, BeginAndEnd("SendSMSString")},
      {"RestoreAccounts of a missing file",
       [&] { return api_.RestoreAccounts(u"/nonexistent/HVNET.acc"); },
       E_HVNET_FILE_NOT_FOUND,
       {{kInfo, "RestoreAccounts: BEGIN"},
        {kInfo, "TNRX840.RestoreAccounts: BEGIN"},
        {kError, "BackupAccounts - Invalid file name /nonexistent/HVNET.acc"},
        {kEnd, "RestoreAccounts: END"}}},
      {"ImportNRX840AccountCancel", [&] { return api_.ImportNRX840AccountCancel(); }, 0,
       BeginAndEnd("ImportNRX840AccountCancel", kEnd)},
      {"GetFileManagerEventGUID unknown event",
       [&] { return api_.GetFileManagerEventGUID(3, &guid); }, HVNET_E_FAIL,
       BeginAndEnd("GetFileManagerEventGUID")},
      {"CMSGetZoneCommandRequest not queued",
       [&] { return api_.CMSGetZoneCommandRequest(5, nullptr); }, HVNET_E_FAIL,
       {{kError, "CMSGetZoneCommandRequest - Message not found"}}},
      {"CMSSendLoginRequestReply without a CMS device",
       [&] { return api_.CMSSendLoginRequestReply(nullptr); }, HVNET_E_FAIL, {}},
  };
  RunCases(cases);
}

// Checks which parts of the caller's record a failed fetch touches.
TEST_F(HvnetExports, EventFetchOfAnIdNotQueued) {
  api_.InitHVNETDriverEx(hostThread_, 0, 0);
  log_.Take();

  TReportingEvent event;
  // The fill makes the two outcomes tell apart: a cleared field reads 0, an untouched byte reads
  // 0x5A and an untouched two-byte field 0x5A5A.
  std::memset(&event, 0x5A, sizeof event);
  // Set after the fill, which would overwrite it; the id is the input that says which event to
  // fetch.
  event.EventID = 42;
  EXPECT_EQ(api_.GetEventEx(&event), E_HVNET_EVENT_NOT_FOUND);
  EXPECT_EQ(log_.Take(), (std::vector<LogLine>{{kInfo, "GetEventEx: BEGIN"},
                                               {kInfo, "GetEventEx: END Result = 82001142"}}));
  // The fetched fields are cleared first; the others stay as the caller set them.
  EXPECT_EQ(+event.EventID, 42);
  EXPECT_EQ(+event.FormatID, 0);
  EXPECT_THAT(event.MACAddress, ::testing::Each(0));
  EXPECT_THAT(event.RawEvent, ::testing::Each(0));
  EXPECT_THAT(event.OQ50PURLData, ::testing::Each(0));
  EXPECT_EQ(+event.EventSequence, 0x5A5A);
  EXPECT_EQ(+event.IsOQ50PMessage, 0x5A);

  TReportingEventWithStatus withStatus;
  std::memset(&withStatus, 0x5A, sizeof withStatus);
  // The id to look for sits in the nested event record here, not in the outer one.
  withStatus.ReportingEvent.EventID = 43;
  EXPECT_EQ(api_.GetEventWaitForStatus(&withStatus), E_HVNET_EVENT_NOT_FOUND);
  EXPECT_EQ(log_.Take(),
            (std::vector<LogLine>{{kInfo, "GetEventWaitForStatus: BEGIN"},
                                  {kInfo, "GetEventWaitForStatus: END Result = 82001142"}}));
  // The clearing reaches only the nested ReportingEvent; the InternalEvent part keeps its fill.
  EXPECT_EQ(+withStatus.InternalEvent.EventReinserted, 0x5A);
  EXPECT_THAT(withStatus.ReportingEvent.RawEvent, ::testing::Each(0));
}

// With a driver, a query for an unknown event fails and still writes the output values. Without
// one they stay untouched, as AnswersBeforeInitialisation checks.
TEST_F(HvnetExports, EventStatusQueryResetsTheCallersStatusAndTime) {
  api_.InitHVNETDriverEx(hostThread_, 0, 0);
  TGUID guid{};
  // Starts from a status other than tesUnknown, so that the reset can be seen.
  uint8_t status = tesACKed;
  double reportTime = 0;
  const double before = platform::Now();
  EXPECT_EQ(api_.UpdateEventStatusEx(9, &guid, &status, &reportTime), HVNET_E_FAIL);
  EXPECT_EQ(status, tesUnknown);
  // The time is set to about now, far from the 0 it started with. Times are in days, so 1.0 /
  // 86400 allows one second of slack.
  EXPECT_GE(reportTime, before - 1.0 / 86400);

  // Set again because the first query has already reset it. This export takes no time argument but
  // treats the status the same way.
  status = tesNACKed;
  EXPECT_EQ(api_.UpdateEventStatus(9, &guid, &status), HVNET_E_FAIL);
  EXPECT_EQ(status, tesUnknown);
}

// Goes through calls that would otherwise log, first without and then with a driver, and checks
// that their results do not depend on the log being on.
TEST_F(HvnetExports, MemoryLogOffWritesNothingAndResultsStay) {
  SetMemoryLog(false);
  // Drops anything written by the switch itself; from here on nothing is taken until the end, so
  // the last check covers all the calls between.
  log_.Take();
  TRegisteredAccountEx account{};
  EXPECT_EQ(api_.GetEventEx(nullptr), HVNET_E_FAIL);
  EXPECT_EQ(api_.GetRegisteredAccountCount(), 0);
  api_.InitHVNETDriverEx(hostThread_, 0, 0);
  EXPECT_EQ(api_.InsertAccount(nullptr), E_HVNET_NULL_ACCOUNT_RECORD);
  EXPECT_EQ(api_.DeleteAccount(&account), 0);
  TFileLogParameters fileLog{};
  EXPECT_EQ(api_.ConfigureFileLog(&fileLog, u"/nonexistent/logs"),
            E_HVNET_LOG_DIR_NOT_FOUND);
  EXPECT_TRUE(api_.FreeHVNETDriver());
  EXPECT_THAT(log_.Take(), ::testing::IsEmpty());
}

TEST_F(HvnetExports, ConfigureFileLogChecksTheFolder) {
  TFileLogParameters params{{1, 2}, 1000, 7, 1};
  // Unlike the exports that miss their driver, this one writes its END line after the error as
  // well.
  EXPECT_EQ(api_.ConfigureFileLog(&params, u"/nonexistent/logs"),
            E_HVNET_LOG_DIR_NOT_FOUND);
  EXPECT_EQ(log_.Take(),
            (std::vector<LogLine>{{kInfo, "ConfigureFileLog: BEGIN"},
                                  {kError, "ConfigureFileLog - Invalid directory /nonexistent/logs"},
                                  {kInfo, "ConfigureFileLog: END"}}));

  // The system's temporary folder stands for a directory that exists, the other side of the check.
  const std::u16string folder = std::filesystem::temp_directory_path().u16string();
  EXPECT_EQ(api_.ConfigureFileLog(&params, folder.c_str()), 0);
  EXPECT_EQ(log_.Take(), BeginAndEnd("ConfigureFileLog"));
  // Works without the driver and writes no error line for its absence; so does the
  // account-file setting.
  EXPECT_EQ(api_.ConfigureACCFile(u"  "), 0);
  EXPECT_EQ(log_.Take(), BeginAndEnd("ConfigureACCFile"));
}

TEST_F(HvnetExports, ConfigureMemoryLogIsAcceptedWithoutTheDriver) {
  // The first value keeps the log on, as the fixture had set it; with 0 there the lines of this
  // call could not be relied on below.
  TMemoryLogParameters params{{1, 0}};
  EXPECT_EQ(api_.ConfigureMemoryLog(&params), 0);
  EXPECT_EQ(log_.Take(), BeginAndEnd("ConfigureMemoryLog"));
  // A null record is refused with a result; only the result is checked, not the lines.
  EXPECT_EQ(api_.ConfigureMemoryLog(nullptr), HVNET_E_FAIL);
}

}  // namespace exports_test
