// The camera's requests and operations against the simulated camera on 127.0.0.1 over
// HTTPS: the bodies each request sends, what the replies leave in the module, the failures
// with their codes and texts, the panel-side transfers through the site services, the UPnP
// poll and the ICMP ping.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "panel/modules/camera/tests/camera_operation_fixture.h"

namespace cv47_requests_test {

using namespace panel;
using camera_test::CameraOperations;
using camera_test::Reported;
using camera_test::SiteCall;
using peers::CameraAnswer;

// Expected in every row of the failure table that is answered with NotObject. The unsigned literal
// is too large for int32_t, so the cast turns it into -2147483648.
constexpr int32_t kNotAnObject = static_cast<int32_t>(0x80000000u);

// Drops the values and keeps the order of request.members, so comparing the result with a vector
// fails on reordered members as well as on missing or extra ones.
std::vector<std::string> MemberNames(const peers::CameraRequest& request) {
  std::vector<std::string> names;
  for (const auto& member : request.members) names.push_back(member.first);
  return names;
}

// Adds to the base fixture the operations that several tests start in the same way. Each helper
// works on the fixture's current module and returns only after Await, so a test can look at the
// module and the simulator right afterwards.
class CameraRequests : public CameraOperations {
 protected:
  // Must return void because ASSERT_TRUE does. A failed assertion leaves only this helper: the
  // calling test is marked failed but goes on with a module that is not logged in.
  void LogIn() {
    const Reported login =
        Await([this](Reported& r) { return module->Login([&r] { r.completed = true; }, r.OnError()); });
    ASSERT_TRUE(login.completed) << login.Error();
  }
  // Check completed before using readParams: only the success callback sets it, so after a failed
  // read it still holds the text of an earlier one.
  Reported ReadParams() {
    return Await([this](Reported& r) {
      return module->ReadServerParams(
          [this, &r](TCV47Module* sender, const std::string& params) {
            EXPECT_EQ(sender, module.get());
            readParams = params;
            r.completed = true;
          },
          r.OnSenderError());
    });
  }
  // With a null compare all parameters are sent; with another module only those that differ from
  // it are. The pointer is used while the worker runs, so the other module must live until Await
  // returns.
  Reported WriteParams(const TCV47Module* compare) {
    return Await([this, compare](Reported& r) {
      return module->WriteServerParams([&r](TCV47Module*) { r.completed = true; }, r.OnSenderError(), compare);
    });
  }
  std::string readParams;
};

TEST_F(CameraRequests, ReadServerParamsQueuesThePanelReadLogsInAndStoresTheParameters) {
  auto sim = StartCamera();
  // The simulator takes each value as JSON text. A string therefore brings its own quotes, as in
  // "Ann Installer", while the port 8080 is bare.
  sim->SetParameter("InstallerName", R"("Ann Installer")");
  sim->SetParameter("eth0_HTTPPort", "8080");
  sim->SetParameter("eth0_PrimaryDNS", R"("9.9.9.9")");
  ModuleAt(sim->Port());
  // Only the address of this variable matters: it must come back unchanged in the recorded site
  // call.
  int panelInfo = 0;
  module->PanelInfo = &panelInfo;
  // Without internal mapping the panel-side read goes by panel pointer and bus address, and the
  // bus address text "5" is recorded as the number 5.
  module->UseInternalMapping = false;
  module->SetBusAddr("5");

  ASSERT_TRUE(ReadParams().completed);
  EXPECT_EQ(site.calls, (std::vector<SiteCall>{{"group read", 0, &panelInfo, "", 0x300, 5u}}));
  const auto requests = sim->Requests();
  // The session check and the login come ahead of the parameter request, although the test itself
  // never logs in.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].path, "/app/login");
  EXPECT_EQ(requests[2].path, "/app/getserverparams");
  EXPECT_EQ(MemberNames(requests[2]), (std::vector<std::string>{"ClientDateTime", "SessionKey"}));
  EXPECT_EQ(requests[2].Member("SessionKey"), "CAM-SESSION-1");

  EXPECT_EQ(module->InstallerName(), "Ann Installer");
  EXPECT_EQ(module->Eth0HTTPPort(), 8080);
  EXPECT_EQ(module->Eth0PrimaryDNS(), "9.9.9.9");
  // Values taken over from the camera do not count as edits, so the module is not marked as
  // changed by its own read.
  EXPECT_FALSE(module->Changed());
  // Both snapshots hold the reply as the camera gave it.
  EXPECT_EQ(readParams, module->ServerParams1());
  EXPECT_EQ(module->ServerParams0(), module->ServerParams1());
  const auto snapshot = nlohmann::json::parse(readParams);
  EXPECT_EQ(snapshot["Server"]["ConfigurationParams"].size(), 31u);
}

// Only two values are set here, yet all 31 go out: without a module to compare with, nothing is
// left out as unchanged.
TEST_F(CameraRequests, WriteServerParamsSendsAll31ParametersWithTheNextVersion) {
  auto sim = StartCamera();
  ModuleAt(sim->Port());
  module->SetInstallerName("Bo");
  module->SetReceiverIPPort(7001);

  ASSERT_TRUE(WriteParams(nullptr).completed) << "";
  const auto config = sim->RequestsTo("/app/serverconfig");
  ASSERT_EQ(config.size(), 1u);
  EXPECT_EQ(MemberNames(config[0]),
            (std::vector<std::string>{"ClientDateTime", "SessionKey", "ServerParametersVersion", "Params"}));
  EXPECT_EQ(config[0].Member("ServerParametersVersion"), "8");  // the login's 7, plus one
  const auto params = nlohmann::json::parse(config[0].Member("Params"));
  // The order is part of the check: indexes 0 and 30 are the two ends of the list, and the wired
  // DNS servers take the last two places.
  ASSERT_EQ(params.size(), 31u);
  EXPECT_EQ(params[0]["ParamName"], "PIRLedON");
  EXPECT_EQ(params[30]["ParamName"], "eth0_SecondaryDNS");
  EXPECT_EQ(params[29]["ParamValue"], "");  // the wired DNS servers stored empty
  EXPECT_EQ(params[30]["ParamValue"], "");
  // The simulator gives its values back as JSON text, so this also shows the types that were sent:
  // the name as a quoted string, the port as a bare number.
  EXPECT_EQ(sim->Parameters()["InstallerName"], R"("Bo")");
  EXPECT_EQ(sim->Parameters()["ReceiverIPPort"], "7001");
  EXPECT_EQ(module->ServerParametersVersion(), 8);
  EXPECT_EQ(module->ServerParams1(), module->ServerParams0());
  // After a write the snapshot has Params at its top level, as the request has. After a read the
  // same list is found under Server and ConfigurationParams.
  EXPECT_EQ(nlohmann::json::parse(module->ServerParams0())["Params"].size(), 31u);
  EXPECT_EQ(site.calls.size(), 1u);  // the panel-side write, through the selected panel
  EXPECT_EQ(site.calls[0], (SiteCall{"module write", 41, nullptr, "E0010000", 0, std::nullopt}));
}

TEST_F(CameraRequests, WriteServerParamsAgainstAnEqualModuleSendsNothingButTheVersionGrows) {
  auto sim = StartCamera();
  ModuleAt(sim->Port());
  auto same = CreatePanelModule<TCV47Module>();
  ASSERT_TRUE(WriteParams(same.get()).completed);
  // The filter is by path, so this says nothing against the login, which did take place: the
  // version 8 below is the 7 from its reply plus one.
  EXPECT_TRUE(sim->RequestsTo("/app/serverconfig").empty());
  EXPECT_EQ(module->ServerParametersVersion(), 8);

  // Within the same session the next write that sends carries the version two above the login's.
  module->SetCMSName("Central");
  module->SetEth0PrimaryDNS("1.1.1.1");
  ASSERT_TRUE(WriteParams(same.get()).completed);
  const auto config = sim->RequestsTo("/app/serverconfig");
  ASSERT_EQ(config.size(), 1u);
  EXPECT_EQ(config[0].Member("ServerParametersVersion"), "9");
  const auto params = nlohmann::json::parse(config[0].Member("Params"));
  // Comparing parsed JSON ignores spacing and the order of members within an object, but the order
  // of the two array entries still counts.
  EXPECT_EQ(params, nlohmann::json::parse(R"([{"ParamName":"CMSName","ParamValue":"Central"},
                                              {"ParamName":"eth0_PrimaryDNS","ParamValue":"1.1.1.1"}])"));
}

TEST_F(CameraRequests, ChangedParametersFollowTheDNSRule) {
  // Own stored DNS text against the other module's getter: empty and "0.0.0.0" mean no server.
  struct Case {
    std::string own, theirs;
    // When a parameter is added, its value is the own text. In the third row that is an empty
    // string, sent because the other module has 8.8.8.8.
    bool added;
  } cases[] = {{"", "", false}, {"", "0.0.0.0", false}, {"", "8.8.8.8", true}, {"8.8.8.8", "8.8.8.8", false},
               {"8.8.8.8", "", true}};
  for (const Case& c : cases) {
    // A fresh pair for each row leaves the secondary DNS server as the only possible difference,
    // so the count is either 0 or 1.
    auto own = CreatePanelModule<TCV47Module>();
    auto other = CreatePanelModule<TCV47Module>();
    own->SetEth0SecondaryDNS(c.own);
    other->SetEth0SecondaryDNS(c.theirs);
    nlohmann::ordered_json request;
    EXPECT_EQ(own->AddChangedServerParams(&request, other.get()), c.added ? 1 : 0) << c.own << " / " << c.theirs;
    // Params is created even when no parameter was added, so its presence does not tell whether
    // there is anything to send; the returned count does.
    EXPECT_TRUE(request.contains("Params"));
    if (c.added) {
      EXPECT_EQ(request["Params"][0]["ParamValue"], c.own);
    }
  }
  // Without a module to compare with, the call adds nothing and does not even create Params,
  // unlike the rows above with a count of 0.
  nlohmann::ordered_json request;
  EXPECT_EQ(CreatePanelModule<TCV47Module>()->AddChangedServerParams(&request, nullptr), 0);
  EXPECT_FALSE(request.contains("Params"));
}

TEST_F(CameraRequests, RegisterToReceiverSendsTheReceiverAndStoresTheStatus) {
  auto sim = StartCamera();
  ModuleAt(sim->Port());
  module->SetReceiverIPAddress("192.0.2.10");
  module->SetReceiverIPPort(5100);
  module->SetReceiverAccountNo("1234");
  module->SetReceiverProfileID(7);
  const Reported reported = Await(
      [this](Reported& r) { return module->RegisterToReceiver([&r] { r.completed = true; }, r.OnError()); });
  ASSERT_TRUE(reported.completed) << reported.Error();
  const auto registration = sim->RequestsTo("/app/initreceiverregistration");
  ASSERT_EQ(registration.size(), 1u);
  EXPECT_EQ(MemberNames(registration[0]),
            (std::vector<std::string>{"ClientDateTime", "SessionKey", "ReceiverIPAddress", "ReceiverIPPort",
                                      "ReceiverPassword", "ReportingAccount", "ReportingProfile"}));
  EXPECT_EQ(registration[0].Member("ReceiverIPAddress"), "192.0.2.10");
  EXPECT_EQ(registration[0].Member("ReceiverIPPort"), "5100");
  EXPECT_EQ(registration[0].Member("ReceiverPassword"), "rcv-secret");
  EXPECT_EQ(registration[0].Member("ReportingAccount"), "1234");
  EXPECT_EQ(registration[0].Member("ReportingProfile"), "254");  // never the profile id
  EXPECT_EQ(module->RegistrationStatusCode(), 0);
  EXPECT_EQ(module->RegistrationStatusDescription(), "Registration started");
}

// Result 0 is a success. A pending registration is one too, unless the answer names a serial other
// than the module's own. Any other result is an error that carries the camera's code and takes the
// module offline.
TEST_F(CameraRequests, PingStatusAnswers) {
  struct Case {
    const char* name;
    int64_t result;
    // Compared without regard to surrounding blanks or letter case: " e0010000 " passes for
    // E0010000. An empty serial is accepted as well.
    std::string serial;  // in the 0x80180002 answer
    bool online;
    std::optional<int32_t> errorCode;
    std::string errorText;
  } cases[] = {
      {"plain success", 0, "", true, std::nullopt, ""},
      {"waiting, own serial", peers::kCameraRegistrationPending, " e0010000 ", true, std::nullopt, ""},
      {"waiting, no serial", peers::kCameraRegistrationPending, "", true, std::nullopt, ""},
      {"waiting, another serial", peers::kCameraRegistrationPending, "E0019999", false,
       static_cast<int32_t>(0x800FF001u), "The IP address of the selected serial # (E0010000) is invalid"},
      {"refused", -7, "", false, -7, "Unable to ping %URL% (OK)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peers::CameraSimOptions options;
    options.ping_result = c.result;
    options.ping_serial_number = c.serial;
    auto sim = StartCamera(options);
    ModuleAt(sim->Port());
    // Starts from the opposite of the expected state, so the check below passes only if the ping
    // itself has set the flag.
    module->SetModuleOnline(!c.online);
    std::optional<int32_t> result;
    Reported reported;
    // The 0 means only that the ping was started. Its outcome arrives later through one of the two
    // callbacks.
    ASSERT_EQ(module->Ping([&](int32_t r) { result = r; }, reported.OnError()), 0);
    ASSERT_TRUE(RunUntil([&] { return (result || reported.error) && module->ServerThreadCount() == 0; }));
    EXPECT_EQ(module->IsModuleOnline(), c.online);
    const auto ping = sim->RequestsTo("/app/pingstatus");
    ASSERT_EQ(ping.size(), 1u);
    // Unlike the read, write and registration bodies, this one has no SessionKey. The password
    // member is present but empty.
    EXPECT_EQ(MemberNames(ping[0]), (std::vector<std::string>{"ClientDateTime", "DeveloperKey", "ServerPassword"}));
    EXPECT_EQ(ping[0].Member("ServerPassword"), "");
    if (c.errorCode) {
      ASSERT_TRUE(reported.error);
      EXPECT_EQ(reported.error->first, *c.errorCode);
      std::string text = c.errorText;
      // The text about another serial has no placeholder, and replace would throw
      // std::out_of_range if it were given npos.
      if (const size_t at = text.find("%URL%"); at != std::string::npos) text.replace(at, 5, CameraURL(sim->Port()));
      EXPECT_EQ(reported.error->second, text);
    } else {
      ASSERT_TRUE(result) << reported.Error();
      EXPECT_EQ(*result, 0);
    }
    // The registration status is looked at only for the two pending answers that count as a
    // success.
    if (c.result == peers::kCameraRegistrationPending && c.online) {
      EXPECT_EQ(module->RegistrationStatusCode(), 3);
      EXPECT_EQ(module->RegistrationStatusDescription(), "Waiting for the receiver");
    }
  }
}

TEST_F(CameraRequests, FailuresCarryTheRequestsCodesAndTexts) {
  struct Case {
    const char* path;
    CameraAnswer answer;
    int32_t code;
    std::string text;  // %URL% for the camera's address; a prefix when it ends in "("
  } cases[] = {
      {"/app/getserverparams", CameraAnswer::NotJson(), static_cast<int32_t>(0x800FF00Bu),
       "Unable to request server parameters from %URL% ("},
      {"/app/getserverparams", CameraAnswer::NotObject(), kNotAnObject, "Unable to RequestServerParams to %URL%"},
      {"/app/getserverparams", CameraAnswer::Body(R"({"ResultCode":-9,"ResultStr":"Busy"})"), -9,
       "Unable to request server parameters from %URL% (Busy)"},
      {"/app/serverconfig", CameraAnswer::Body(R"({"ResultCode":-4,"ResultStr":"Locked"})"), -4,
       "Unable to configure server parameters to %URL% (Locked)"},
      {"/app/serverconfig", CameraAnswer::NotObject(), kNotAnObject, "Unable to ConfigureServerParams to %URL%"},
      {"/app/initreceiverregistration", CameraAnswer::Body(R"({"ResultCode":-5,"ResultStr":"No receiver"})"), -5,
       "Unable to register to IP receiver %URL% (No receiver)"},
      {"/app/initreceiverregistration", CameraAnswer::NotJson(), static_cast<int32_t>(0x800FF00Fu),
       "Unable to register to IP receiver %URL% ("},
      {"/app/pingstatus", CameraAnswer::NotObject(), kNotAnObject, "Unable to Ping to %URL%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.text);
    auto sim = StartCamera();
    ModuleAt(sim->Port());
    // Only the path under test is scripted. A login made on the way gets its normal answer, so the
    // failure belongs to the request itself.
    sim->Script(c.path, {c.answer});
    const std::string path = c.path;
    // The path selects the operation. Reading and writing parameters report errors together with
    // the sender, the other two without it. No row may succeed, so the success callbacks can be
    // null.
    const Reported reported = Await([this, &path](Reported& r) {
      if (path == "/app/getserverparams") return module->ReadServerParams(nullptr, r.OnSenderError());
      if (path == "/app/serverconfig") return module->WriteServerParams(nullptr, r.OnSenderError(), nullptr);
      if (path == "/app/initreceiverregistration") return module->RegisterToReceiver(nullptr, r.OnError());
      return module->Ping(nullptr, r.OnError());
    });
    ASSERT_TRUE(reported.error);
    EXPECT_EQ(reported.error->first, c.code);
    std::string text = c.text;
    // Each text in this table has the placeholder, which replace relies on: a row without it would
    // throw.
    text.replace(text.find("%URL%"), 5, CameraURL(sim->Port()));
    if (text.back() == '(') {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // What follows the bracket is left open.
      EXPECT_EQ(reported.error->second.rfind(text, 0), 0u) << reported.error->second;
    } else {
      EXPECT_EQ(reported.error->second, text);
    }
    // The code handed to the callback also stays in the module, where it can be read after the
    // operation has ended.
    EXPECT_EQ(module->LastErrorCode(), c.code);
  }
}

TEST_F(CameraRequests, GetStatusAndCloseServerSession) {
  auto sim = StartCamera();
  ModuleAt(sim->Port());
  LogIn();

  // The optional keeps "no answer yet" apart from an answer of false, which the wait below depends
  // on.
  std::optional<bool> status;
  module->GetStatus([&](TCV47Module* sender, bool value) {
    EXPECT_EQ(sender, module.get());
    status = value;
  }, nullptr);
  ASSERT_TRUE(RunUntil([&] { return status.has_value() && module->ServerThreadCount() == 0; }));
  EXPECT_TRUE(*status);

  module->CloseServerSession();
  // Closing the session takes no callback, so the test waits for the work to run out before it
  // looks at the results.
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_FALSE(module->Logged());
  EXPECT_EQ(module->SessionKey(), "CAM-SESSION-1");  // the key stays
  // The camera has dropped the session, so the key that the module keeps no longer names an open
  // one.
  EXPECT_EQ(sim->OpenSession(), "");
  const auto logout = sim->RequestsTo("/app/logout");
  ASSERT_EQ(logout.size(), 1u);
  EXPECT_EQ(MemberNames(logout[0]), (std::vector<std::string>{"ClientDateTime", "SessionKey"}));
}

TEST_F(CameraRequests, ThePanelSideTransferAddressesWhatTheModuleHas) {
  int panelInfo = 0;
  struct Case {
    // Internal mapping takes precedence: in the second row a panel and the bus address "3" are
    // set, yet the call carries the serial number and neither of them.
    bool internal;
    bool withPanel;
    // A text that is not a number does not stop the transfer: "x" is still sent as a group write,
    // only without a bus address.
    std::string busAddr;
    bool write;
    // With neither internal mapping nor a panel there is nothing to address, so the last row fails
    // at once and makes no site call.
    int32_t result;
    std::vector<SiteCall> calls;
  } cases[] = {
      {true, false, "", false, 0, {{"module read", 41, nullptr, "E0010000", 0, std::nullopt}}},
      {true, true, "3", true, 0, {{"module write", 41, nullptr, "E0010000", 0, std::nullopt}}},
      {false, true, "12", false, 0, {{"group read", 0, &panelInfo, "", 0x300, 12u}}},
      {false, true, "x", true, 0, {{"group write", 0, &panelInfo, "", 0x300, std::nullopt}}},
      {false, false, "12", false, kCameraE_FAIL, {}},
  };
  for (const Case& c : cases) {
    site.calls.clear();
    // No camera is started in this test, as the transfers go through the site services; the port
    // is only there to fill the argument.
    ModuleAt(1);
    module->UseInternalMapping = c.internal;
    module->PanelInfo = c.withPanel ? &panelInfo : nullptr;
    module->SetBusAddr(c.busAddr);
    EXPECT_EQ(c.write ? module->WriteModuleDataToPanel() : module->ReadModuleDataFromPanel(), c.result);
    EXPECT_EQ(site.calls, c.calls);
  }
  // Freeing a camera module drops the site manager's handler of located modules.
  const int clears = site.locateHandlerClears;
  module.reset();
  EXPECT_EQ(site.locateHandlerClears, clears + 1);
}

TEST_F(CameraRequests, TheUPnPPollReportsTheWiredInterfaceOnceItIsOnline) {
  auto sim = StartCamera();
  // Each parameter read sees the next status. Two reads find "Checking" and the third finds the
  // final text, which gives the three requests counted below.
  sim->SetUPnPStatuses({"Checking", "Checking", "UPnP port forwarding is turned on"});
  sim->SetParameter("eth0_UPnPEnabled", "true");
  ModuleAt(sim->Port());
  LogIn();
  module->SetModuleOnline(true);
  module->SetEth0UPnPEnabled(true);  // also flags the wired interface for polling
  ASSERT_TRUE(module->PollEth0UPnPStatus());
  std::vector<int32_t> started;
  std::vector<std::pair<int32_t, bool>> reports;
  // ValidateUPNPStatus reports through these handlers of the module, whereas PollUPnPStatus takes
  // its callbacks as arguments. Interface id 0 is the wired one.
  module->OnPollUPnPStart = [&](TCV47Module*, int32_t id) { started.push_back(id); };
  module->OnPollUPnPSuccess = [&](TCV47Module*, int32_t id, bool online) { reports.emplace_back(id, online); };
  ASSERT_EQ(module->ValidateUPNPStatus(), 0);
  EXPECT_EQ(started, std::vector<int32_t>{0});
  ASSERT_TRUE(RunUntilIdle());
  // One report for three rounds: a status that is still being checked is not reported.
  EXPECT_EQ(reports, (std::vector<std::pair<int32_t, bool>>{{0, true}}));
  EXPECT_FALSE(module->PollEth0UPnPStatus());
  EXPECT_EQ(sim->RequestsTo("/app/getserverparams").size(), 3u);
  EXPECT_EQ(module->Eth0UPnPStatus(), "UPnP port forwarding is turned on");
  // Nothing to poll any more.
  EXPECT_EQ(module->ValidateUPNPStatus(), 1);
}

TEST_F(CameraRequests, TheUPnPPollEndsWithoutReportsWhenNothingIsPolledOrTheModuleIsOffline) {
  auto sim = StartCamera();
  ModuleAt(sim->Port());
  EXPECT_EQ(module->PollUPnPStatus(nullptr, nullptr), kCameraE_FAIL);  // UPnP off on both interfaces

  module->SetEth0UPnPEnabled(true);
  int reports = 0;
  auto count = [&](int32_t, bool) { ++reports; };
  // Offline: the worker ends at once.
  module->SetModuleOnline(false);
  // The poll starts and returns 0 although the module is offline. It is the worker that finds this
  // out, so the test has to wait before it counts requests.
  ASSERT_EQ(module->PollUPnPStatus(count, nullptr), 0);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(sim->RequestsTo("/app/getserverparams").empty());

  // Online but no interface flagged: one request, then the camera's answer ends the poll.
  LogIn();
  module->SetModuleOnline(true);
  module->AbortServerOperation();  // clears both poll flags; UPnP stays enabled
  ASSERT_FALSE(module->PollEth0UPnPStatus());
  ASSERT_EQ(module->PollUPnPStatus(count, nullptr), 0);
  ASSERT_TRUE(RunUntilIdle());
  // The offline poll sent nothing, so this single request belongs to the second poll.
  EXPECT_EQ(sim->RequestsTo("/app/getserverparams").size(), 1u);
  EXPECT_EQ(reports, 0);
}

TEST_F(CameraRequests, TheUPnPPollGoesOnThroughFailedRequestsAndStopsAtItsLimit) {
  auto sim = StartCamera();
  ModuleAt(sim->Port());
  // Starts from the timings in force, so that only the poll limit differs from what the fixture
  // has set.
  TCameraHttpTimings timings = CameraHttpTimings();
  timings.UPnPPollLimitMs = 0;  // the limit is reached after the first round
  SetCameraHttpTimings(timings);
  // An unreadable reply does not end the poll with an error. The interface is reported once as not
  // online, as (0, false), and its polling flag is cleared.
  sim->Script("/app/getserverparams", {CameraAnswer::NotJson(), CameraAnswer::NotJson()});
  LogIn();
  module->SetModuleOnline(true);
  module->SetEth0UPnPEnabled(true);
  int discover = 0;
  module->OnDiscoverOnLan = [&](TCV47Module*) { ++discover; };
  std::vector<std::pair<int32_t, bool>> reports;
  ASSERT_EQ(module->PollUPnPStatus([&](int32_t id, bool online) { reports.emplace_back(id, online); }, nullptr), 0);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(discover, 1);
  EXPECT_EQ(reports, (std::vector<std::pair<int32_t, bool>>{{0, false}}));
  EXPECT_FALSE(module->PollEth0UPnPStatus());
}

TEST_F(CameraRequests, PingIPAddressSendsOneEchoOrNamesTheSystemSetting) {
  // The port plays no part here, since an ICMP echo has none.
  ModuleAt(1);
  std::optional<bool> replied;
  Reported reported;
  ASSERT_EQ(module->PingIPAddress("127.0.0.1", [&](TCV47Module*, bool r) { replied = r; }, reported.OnSenderError()),
            0);
  ASSERT_TRUE(RunUntil([&] { return (replied || reported.error) && module->ServerThreadCount() == 0; }));
  // Unprivileged ICMP sockets are allowed only to the groups of net.ipv4.ping_group_range.
  std::ifstream range("/proc/sys/net/ipv4/ping_group_range");
  // These start values form an empty range. If the file cannot be opened they stay as they are, no
  // group fits between 1 and 0, and the test expects the error that names the setting.
  gid_t low = 1, high = 0;
  range >> low >> high;
  const gid_t group = getgid();
  if (low <= group && group <= high) {
    ASSERT_TRUE(replied) << reported.Error();
    EXPECT_TRUE(*replied);
  } else {
    ASSERT_TRUE(reported.error);
    EXPECT_EQ(reported.error->first, -1);
    EXPECT_NE(reported.error->second.find("net.ipv4.ping_group_range"), std::string::npos);
  }
}

}  // namespace cv47_requests_test
