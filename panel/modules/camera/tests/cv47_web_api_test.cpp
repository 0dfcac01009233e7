// The camera module against the simulated camera on 127.0.0.1: the login over HTTPS with
// the installation's codes, plain HTTP refused, the one retry, failures mapped to their
// codes and texts, addresses that send nothing, abort and freeing while a worker runs, and
// the keep-alive. The test's thread is the module main thread: callbacks run while the
// test waits in RunUntil.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "panel/modules/camera/camera_http.h"
#include "panel/modules/camera/cv47_module.h"
#include "panel/modules/camera/tests/camera_test_support.h"
#include "panel/modules/module_main_thread.h"
#include "platform/main_loop.h"
#include "tools/peers/camera_sim.h"
#include "tools/peers/video_device_sim.h"

namespace cv47_web_api_test {

using namespace panel;
using camera_test::TempDir;
using camera_test::UseDefaults;
using peers::CameraAnswer;
using peers::CameraSim;

// The upper bound for each wait, in milliseconds. A wait ends as soon as its condition holds, so a
// passing test does not spend this minute.
constexpr uint32_t kGuardMs = 60000;
// Shared by the cases in which no usable HTTP answer arrives: a failed or dropped connection, a
// refused certificate, an error status, a stall, a redirect to another host and an oversized
// reply.
constexpr int32_t kLoginPostFailed = static_cast<int32_t>(0x800FF006u);
constexpr int32_t kLoginReplyNotJson = static_cast<int32_t>(0x800FF007u);

// Records which of the two login callbacks ran. Done() turns true with the first, and while it is
// false neither has run.
struct Outcome {
  bool completed = false;
  std::optional<std::pair<int32_t, std::string>> error;
  bool Done() const { return completed || error.has_value(); }
};

class CameraWebApi : public ::testing::Test {
 protected:
  CameraWebApi() : mainThread_(loop_), registration_(mainThread_) {}

  void SetUp() override {
    std::string error;
    // The certificate has to exist before the defaults are set, because the same file is then
    // named as the authority to trust.
    ASSERT_TRUE(peers::MakeTestCertificate(dir.path(), "camera", &certificate, &key, &error)) << error;
    UseDefaults(dir.path(), camera_test::TrustingAuthority(certificate));
    // A stalled answer ends after one second without bytes instead of five.
    TCameraHttpTimings timings;
    timings.ReadMs = 1000;
    SetCameraHttpTimings(timings);
  }
  void TearDown() override {
    // The module goes first: freeing it waits for its workers, which may still be using the
    // timings and defaults that are reset next.
    module.reset();
    SetCameraHttpTimings({});
    UseDefaults(dir.path());
  }

  std::unique_ptr<CameraSim> StartCamera(bool https = true, const std::string& address = "127.0.0.1") {
    peers::CameraSimOptions options;
    options.https = https;
    options.bind_address = address;
    options.certificate_file = certificate;
    options.key_file = key;
    auto sim = std::make_unique<CameraSim>(options);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(sim->Listening()) << sim->Error();
    return sim;
  }

  // Replaces the current module, which frees the one before it. References to the old module must
  // not be used after this call.
  TCV47Module& ModuleAt(const std::string& address, int32_t port, bool https = true) {
    module = CreatePanelModule<TCV47Module>();
    module->SetSerialNo("00E00001");
    // An empty address is not set at all, so the module keeps its initial state. Widening char by
    // char is enough because the addresses are plain ASCII.
    if (!address.empty()) module->SetIPAddress(std::u16string(address.begin(), address.end()));
    module->WebPort = port;
    module->SetUseHTTPS(https);
    // The handler reads connected each time it is called, so a test can change the answer after
    // the module has been created.
    module->OnGetModuleStatus = [this](TPanelModule*, bool& online) { online = connected; };
    return *module;
  }

  // Logs in and waits until a callback has run and the worker has ended.
  Outcome LoginAndWait() {
    Outcome outcome;
    // Both callbacks refer to the local outcome, so this function must not return while the worker
    // can still call them.
    EXPECT_EQ(module->Login([&] { outcome.completed = true; },
                            [&](int32_t code, const std::string& text) { outcome.error.emplace(code, text); }),
              0);
    EXPECT_TRUE(RunUntil([&] { return outcome.Done() && module->ServerThreadCount() == 0; }));
    return outcome;
  }

  // A login whose answer stalls; `called` records any callback.
  std::unique_ptr<CameraSim> StalledLogin(bool& called) {
    auto sim = StartCamera();
    ModuleAt("127.0.0.1", sim->Port());
    sim->Script("/app/login", {CameraAnswer::Stall()});
    // The variable belongs to the caller and is captured by reference, so it has to outlive the
    // module's workers.
    EXPECT_EQ(module->Login([&called] { called = true; }, [&called](int32_t, const std::string&) { called = true; }),
              0);
    // Returns only once the camera is holding the request, so the caller acts on a worker that is
    // in the middle of its read.
    EXPECT_TRUE(sim->WaitForStalled(1, std::chrono::milliseconds(kGuardMs)));
    return sim;
  }

  bool RunUntil(const std::function<bool()>& done) { return mainThread_.RunUntil(done, kGuardMs); }

  TempDir dir;
  std::string certificate, key;
  // The order matters: the main thread is built on the loop and the registration on the main
  // thread. The module comes last, so it is destroyed ahead of all three.
  platform::MainLoop loop_;
  TLoopModuleMainThread mainThread_;
  TModuleMainThreadRegistration registration_;
  bool connected = false;
  std::unique_ptr<TCV47Module> module;
};

TEST_F(CameraWebApi, LoginOverHttpsReachesTheCameraWithTheConfiguredCodes) {
  auto sim = StartCamera();
  ModuleAt("127.0.0.1", sim->Port());
  const Outcome outcome = LoginAndWait();
  ASSERT_TRUE(outcome.completed) << (outcome.error ? outcome.error->second : "");
  const auto requests = sim->Requests();
  // The first login already asks whether a session exists, before it sends the codes.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/app/sessionexists");
  const auto& login = requests[1];
  EXPECT_EQ(login.path, "/app/login");
  ASSERT_EQ(login.members.size(), 5u);
  EXPECT_EQ(login.members[0].first, "ClientDateTime");
  EXPECT_EQ(login.Member("DeveloperKey"), "dev-key");
  EXPECT_EQ(login.Member("ServerPassword"), "server-password");
  EXPECT_EQ(login.Member("UserCode"), "1234");
  EXPECT_EQ(login.Member("CPUserId"), "0");
  EXPECT_EQ(login.headers.at("content-type"), "application/json");
  EXPECT_TRUE(module->Logged());
  EXPECT_EQ(module->SessionKey(), "CAM-SESSION-1");
  EXPECT_EQ(module->PartitionNo(), 2);
  EXPECT_EQ(module->ServerParametersVersion(), 7);

  // The session still exists: the next login only asks.
  EXPECT_TRUE(LoginAndWait().completed);
  // Two requests from the first login and one session check now make three. No second login is
  // sent.
  EXPECT_EQ(sim->Requests().size(), 3u);
  EXPECT_EQ(sim->Requests()[2].Member("SessionKey"), "CAM-SESSION-1");
}

TEST_F(CameraWebApi, PlainHttpMakesNoConnectionUnlessAllowed) {
  // The camera speaks plain HTTP as well, so the refusal below is the module's own decision and
  // not a failed handshake.
  auto sim = StartCamera(false);
  ModuleAt("127.0.0.1", sim->Port(), false);
  const Outcome refused = LoginAndWait();
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->first, -1);
  // The user code that a login sends must not turn up in the error text.
  EXPECT_EQ(refused.error->second.find("1234"), std::string::npos);
  EXPECT_EQ(sim->Connections(), 0u);

  // The defaults are consulted at each login: the same module that was refused above now succeeds.
  UseDefaults(dir.path(), camera_test::PlainHttpAllowed());
  EXPECT_TRUE(LoginAndWait().completed);
  EXPECT_EQ(sim->RequestsTo("/app/login").size(), 1u);
}

TEST_F(CameraWebApi, CertificatesAreChecked) {
  auto sim = StartCamera();
  ModuleAt("127.0.0.1", sim->Port());
  UseDefaults(dir.path(), {});  // no authority for the camera's own certificate
  const Outcome refused = LoginAndWait();
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->first, kLoginPostFailed);
  // The connection fails during the TLS handshake, so not even the session check reaches the
  // camera as a request.
  EXPECT_TRUE(sim->Requests().empty());

  UseDefaults(dir.path(), camera_test::CertificatesUnchecked());
  EXPECT_TRUE(LoginAndWait().completed);
}

TEST_F(CameraWebApi, OneFailedAttemptIsRetried) {
  auto sim = StartCamera();
  ModuleAt("127.0.0.1", sim->Port());
  sim->FailAttempts("/app/login", 1);
  EXPECT_TRUE(LoginAndWait().completed);
  // The failed attempt counts as a request too, so one failure and its retry give two.
  EXPECT_EQ(sim->RequestsTo("/app/login").size(), 2u);
  EXPECT_TRUE(module->Logged());
}

TEST_F(CameraWebApi, FailuresReachTheErrorCallbackAsMapped) {
  struct Case {
    const char* name;
    // Failures of the exchange itself need two answers, since the login is tried once more. A
    // reply that has arrived is judged at once, however unusable, so a single answer is enough
    // there.
    std::vector<CameraAnswer> answers;  // to the login
    int32_t code;
    std::string textStart;  // after the module's URL
  };
  // The retries need not wait a whole second here.
  TCameraHttpTimings timings = CameraHttpTimings();
  timings.RetryDelayMs = 100;
  SetCameraHttpTimings(timings);
  auto sim = StartCamera();
  // A second camera on another loopback address, which serves as the target of the foreign
  // redirect.
  auto stranger = StartCamera(true, "127.0.0.2");
  // The module's texts write the scheme in capitals, unlike the redirect address below.
  const std::string url = "HTTPS://127.0.0.1:" + std::to_string(sim->Port());
  const std::string foreign = "https://127.0.0.2:" + std::to_string(stranger->Port()) + "/app/login";
  const Case cases[] = {
      {"two failed attempts", {CameraAnswer::Fail(), CameraAnswer::Fail()}, kLoginPostFailed, "Unable to login to "},
      {"HTTP status", {CameraAnswer::Status(500), CameraAnswer::Status(503)}, kLoginPostFailed, "Unable to login to "},
      {"stall", {CameraAnswer::Stall(), CameraAnswer::Stall()}, kLoginPostFailed, "Unable to login to "},
      {"dropped", {CameraAnswer::Drop(), CameraAnswer::Drop()}, kLoginPostFailed, "Unable to login to "},
      {"foreign redirect", {CameraAnswer::Redirect(foreign), CameraAnswer::Redirect(foreign)}, kLoginPostFailed,
       "Unable to login to "},
      {"2 MiB", {CameraAnswer::Huge(), CameraAnswer::Huge()}, kLoginPostFailed, "Unable to login to "},
      {"no JSON", {CameraAnswer::NotJson()}, kLoginReplyNotJson, "Unable to login to "},
      {"no object", {CameraAnswer::NotObject()}, kCameraUnusableReply, "Unable to login to "},
      {"refused codes", {CameraAnswer::Body(R"({"ResultCode":-2,"ResultStr":"Invalid credentials"})")}, -2,
       "Unable to login to "},
      {"no session key", {CameraAnswer::Body(R"({"ResultCode":0,"ResultStr":"Busy"})")}, 0, "Unable to login to "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new module for each row, so that no error code or login state is carried over from the row
    // before.
    ModuleAt("127.0.0.1", sim->Port());
    sim->Script("/app/login", c.answers);
    const Outcome outcome = LoginAndWait();
    ASSERT_TRUE(outcome.error);
    // The last row expects code 0: a reply without a session key fails even though its ResultCode
    // is 0. The error callback marks a failure, not a nonzero code.
    EXPECT_EQ(outcome.error->first, c.code);
    EXPECT_EQ(outcome.error->second.rfind(c.textStart + url, 0), 0u) << outcome.error->second;
    EXPECT_EQ(module->LastErrorCode(), c.code);
    EXPECT_FALSE(module->Logged());
  }
  // The redirect was not followed even as far as a connection, so the codes in the login body
  // never went to the other host.
  EXPECT_EQ(stranger->Connections(), 0u);
  // A refused login's text carries the camera's own.
  ModuleAt("127.0.0.1", sim->Port());
  sim->Script("/app/login", {CameraAnswer::Body(R"({"ResultCode":-2,"ResultStr":"Invalid credentials"})")});
  EXPECT_EQ(LoginAndWait().error->second, "Unable to login to " + url + " (Invalid credentials)");
}

TEST_F(CameraWebApi, ARedirectWithinTheCameraIsFollowed) {
  auto sim = StartCamera();
  ModuleAt("127.0.0.1", sim->Port());
  sim->Script("/app/login",
              {CameraAnswer::Redirect("https://127.0.0.1:" + std::to_string(sim->Port()) + "/app/login")});
  EXPECT_TRUE(LoginAndWait().completed);
  const auto logins = sim->RequestsTo("/app/login");
  ASSERT_EQ(logins.size(), 2u);
  // The redirected request repeats the whole body, codes included, and not just the path.
  EXPECT_EQ(logins[1].Member("UserCode"), "1234");
}

TEST_F(CameraWebApi, AnAddressThatCannotBeUsedSendsNothing) {
  struct Case {
    std::string address;
    int32_t port;
    std::string text;
  };
  auto sim = StartCamera();
  const int32_t port = sim->Port();
  // Put into a URL unchecked, "/x" would become a path, and the part before "@" would be read as
  // user information with "evil" as the host. 999 exceeds the 255 an address part can hold, and
  // 70000 the highest port, 65535.
  const Case cases[] = {
      {"1.2.3.4/x", port, "The IP address or Web port is invalid"},
      {"127.0.0.1@evil", port, "The IP address or Web port is invalid"},
      {"1.2.3.999", port, "The IP address or Web port is invalid"},
      {"127.0.0.1", 70000, "The IP address or Web port is invalid"},
      {"127.0.0.1", 0, "The Web port is invalid"},
      {"", port, "The IP address is invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address + ":" + std::to_string(c.port));
    ModuleAt(c.address, c.port);
    const Outcome outcome = LoginAndWait();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->first, -1);
    EXPECT_EQ(outcome.error->second, c.text);
  }
  EXPECT_EQ(sim->Connections(), 0u);
}

TEST_F(CameraWebApi, AbortDuringAStalledReadCallsNothing) {
  bool called = false;
  auto sim = StalledLogin(called);
  EXPECT_EQ(module->ServerThreadCount(), 1);
  // The abort returns without waiting for the worker, which is why the thread count is awaited
  // next.
  EXPECT_EQ(module->AbortServerOperation(), 0);
  EXPECT_TRUE(RunUntil([&] { return module->ServerThreadCount() == 0; }));
  EXPECT_FALSE(called);
  // An abort is not recorded as an error, so the last error code keeps its 0.
  EXPECT_EQ(module->LastErrorCode(), 0);
  EXPECT_EQ(sim->RequestsTo("/app/login").size(), 1u);  // no retry after the abort
}

TEST_F(CameraWebApi, WaitForAsyncStopsTheWorkersAndWaits) {
  bool called = false;
  auto sim = StalledLogin(called);
  // Stops and waits in one call: the count is 0 right afterwards, without running the main loop.
  module->ThreadList().WaitForAsync();
  EXPECT_EQ(module->ServerThreadCount(), 0);
  EXPECT_FALSE(called);
  EXPECT_EQ(module->LastErrorCode(), 0);
}

TEST_F(CameraWebApi, FreeingAModuleWaitsForItsWorkers) {
  bool called = false;
  auto sim = StalledLogin(called);
  module.reset();
  // The worker has ended: its connection is closed, and nothing was called.
  EXPECT_TRUE(sim->WaitForStalledClosed(1, std::chrono::milliseconds(kGuardMs)));
  EXPECT_FALSE(called);
  // Callbacks run while the test waits here, so one still queued for the freed module would only
  // show up now.
  EXPECT_TRUE(RunUntil([] { return true; }));
  EXPECT_FALSE(called);
}

TEST_F(CameraWebApi, TheKeepAliveRunsAfterALoginAndLogsInAgainWhenRefused) {
  auto sim = StartCamera();
  ModuleAt("127.0.0.1", sim->Port());
  // Set before the login, since the keep-alive that follows it is meant for a module that reports
  // itself online.
  connected = true;
  std::vector<bool> keepAlives;
  module->OnKeepAliveSuccess = [&](TCV47Module* sender, bool value) {
    EXPECT_EQ(sender, module.get());
    keepAlives.push_back(value);
  };
  ASSERT_TRUE(LoginAndWait().completed);
  ASSERT_TRUE(RunUntil([&] { return keepAlives.size() == 1 && module->ServerThreadCount() == 0; }));
  EXPECT_TRUE(keepAlives[0]);
  EXPECT_TRUE(module->PollingTimerEnabled());
  const auto status = sim->RequestsTo("/app/getstatus");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].Member("SessionKey"), "CAM-SESSION-1");
  EXPECT_EQ(status[0].Member("StatusType"), "1");
  EXPECT_EQ(status[0].Member("KeepAlive"), "true");

  // Another text than the success text (a trailing blank) counts as refused: a new login.
  const size_t sessionChecks = sim->RequestsTo("/app/sessionexists").size();
  sim->Script("/app/getstatus", {CameraAnswer::Body(R"({"ResultCode":0,"ResultStr":"Get status request successful "})")});
  // Calls the timer's handler directly instead of waiting for the timer to fire.
  module->OnPollingTimer();
  // The refusal can be reported before the new login has sent anything, so the wait covers the
  // report, the new session check and the end of the workers.
  ASSERT_TRUE(RunUntil([&] {
    return keepAlives.size() == 2 && sim->RequestsTo("/app/sessionexists").size() > sessionChecks &&
           module->ServerThreadCount() == 0;
  }));
  EXPECT_FALSE(keepAlives[1]);

  // Offline: the timer stops.
  module->SetModuleOnline(false);
  EXPECT_FALSE(module->PollingTimerEnabled());
}

TEST_F(CameraWebApi, WorkersSharingTheModuleReadWhatTheOthersWrite) {
  // A login and keep-alives at once: each reads the session key and flags the others write.
  auto sim = StartCamera();
  ModuleAt("127.0.0.1", sim->Port());
  connected = true;
  // Only the four GetStatus calls count, whether they succeed or fail, because the logins have no
  // callbacks. Callbacks run on the test's thread, so a plain int is enough.
  int results = 0;
  for (int n = 0; n < 4; ++n) {
    module->Login(nullptr, nullptr);
    module->GetStatus([&](TCV47Module*, bool) { ++results; }, [&](TCV47Module*, int32_t, const std::string&) { ++results; });
  }
  EXPECT_TRUE(RunUntil([&] { return results == 4 && module->ServerThreadCount() == 0; }));
  EXPECT_TRUE(module->Logged());
  module->AbortServerOperation();
}

}  // namespace cv47_web_api_test
