// The newer camera module against the simulated camera on 127.0.0.1: the session and the
// bodies enciphered with its key, the configuration document read and written, reply
// faults, parallel logins, and the firmware upgrade followed over the websocket (wss with
// HTTPS, plain only where allowed). The test's thread is the module main thread.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panel/module_factory.h"
#include "panel/modules/camera/cv48_module.h"
#include "panel/modules/camera/tests/camera_operation_fixture.h"

#include <nlohmann/json.hpp>

namespace cv48_web_api_test {

using namespace panel;
using camera_test::kGuardMs;
using camera_test::Reported;
using peers::CameraAnswer;
using peers::CameraSim;
using peers::UpgradeChannelScript;
using S = TModule_Status;
using Json = nlohmann::json;

// Code expected when a reply cannot be deciphered. A reply that deciphers but lacks its result
// code gives -1 instead.
constexpr int32_t kUnreadable = static_cast<int32_t>(0x800FF003u);

class CameraCV48Api : public camera_test::CameraOperations {
 protected:
  void SetUp() override {
    CameraOperations::SetUp();
    // The current timings are copied and just two intervals shortened, so the channel is retried
    // after 20 ms and the registration polled every 10 ms; the other values stay as they are.
    TCameraHttpTimings timings = CameraHttpTimings();
    timings.UpgradeRetryMs = 20;
    timings.RegistrationPollMs = 10;
    SetCameraHttpTimings(timings);
  }

  // The options are taken by value, and the model and serial number are overwritten whatever the
  // caller set. The serial number is the one CV48At gives to the module, so the two must be
  // changed together.
  std::unique_ptr<CameraSim> StartCV48(peers::CameraSimOptions options = {}) {
    options.model = peers::CameraModel::CV48;
    options.serial_number = "00E10001";
    return StartCamera(options);
  }

  // A CV48 from the module factory at the simulated camera.
  TCV48Module& CV48At(uint16_t port, bool https = true) {
    // Ownership passes from the factory's pointer to the fixture's module: release comes before
    // reset, so there is never a second owner. A further call replaces the module, and references
    // returned earlier then dangle.
    TModulePtr made = CreateModule("00E1", nullptr, nullptr, 0, 0, 173, nullptr, 0, 0);
    auto* camera = dynamic_cast<TCV48Module*>(made.get());
    EXPECT_NE(camera, nullptr);
    made.release();
    module.reset(camera);
    camera->SetSerialNo("00E10001");
    camera->SetIPAddress(u"127.0.0.1");
    camera->WebPort = port;
    camera->SetUseHTTPS(https);
    return *camera;
  }

  // The module call returns as soon as the work is started. Await gets that return value from the
  // lambda, and the handlers fill in the Reported with the outcome.
  Reported Login() {
    return Await([this](Reported& r) { return module->Login([&r] { r.completed = true; }, r.OnError()); });
  }
  Reported ReadConfig() {
    return Await([this](Reported& r) {
      return module->ReadServerParams([&r](TCV47Module*, const std::string&) { r.completed = true; },
                                      r.OnSenderError());
    });
  }
  Reported WriteConfig() {
    return Await([this](Reported& r) {
      return module->WriteServerParams([&r](TCV47Module*) { r.completed = true; }, r.OnSenderError(), nullptr);
    });
  }
};

// The session request is the one message sent before a session exists, so it is the one without a
// session-id header. Its answer supplies the id and the key under which the login and the
// configuration request must decipher at the camera.
TEST_F(CameraCV48Api, TheLoginOpensASessionAndEveryLaterBodyDeciphersWithItsKey) {
  auto sim = StartCV48();
  TCV48Module& camera = CV48At(sim->Port());
  const Reported login = Login();
  ASSERT_TRUE(login.completed) << login.Error();
  EXPECT_TRUE(camera.Logged());
  EXPECT_EQ(camera.PartitionNo(), 2);
  ASSERT_EQ(sim->Sessions(), 1u);
  EXPECT_EQ(camera.SessionKey(), "S1");
  // The module's key is compared with the one the camera holds for S1, which shows that the key
  // was taken over unchanged and belongs to the id stored beside it.
  EXPECT_EQ(camera.EncryptionKey(), sim->SessionKeyOf("S1"));
  ASSERT_TRUE(ReadConfig().completed);

  const auto requests = sim->Requests();
  // At least the session request, the login and the configuration request. The ASSERT also
  // protects the indexing that follows.
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/app/session/request");
  EXPECT_EQ(requests[0].body, "{}");
  for (const auto& r : requests) {
    EXPECT_TRUE(r.deciphered) << r.path;
    // Compares two truths, so it fails both when a later request lacks the header and when the
    // session request carries one.
    EXPECT_EQ(r.headers.count("session-id") == 1, r.path != "/app/session/request") << r.path;
    if (r.path != "/app/session/request") {
      EXPECT_EQ(r.session_id, "S1") << r.path;
    }
    EXPECT_EQ(r.headers.at("content-type"), "application/octet-stream");
  }
  EXPECT_EQ(sim->RequestsTo("/app/login").at(0).body, R"({"User":{"Code":"1234","Name":"installer"}})");
}

TEST_F(CameraCV48Api, TheConfigurationDocumentIsReadAndWrittenBack) {
  auto sim = StartCV48();
  TCV48Module& camera = CV48At(sim->Port());
  ASSERT_TRUE(ReadConfig().completed);
  // The document holds this as the number 43981. The check after the write expects that number
  // again, so the hexadecimal text must be converted back.
  EXPECT_EQ(camera.ReceiverAccountNo(), "ABCD");
  EXPECT_EQ(camera.ReceiverIPPort(), 7700);
  EXPECT_FALSE(camera.Eth0DHCPEnabled());
  EXPECT_EQ(camera.Eth0PrimaryDNS(), "10.0.0.53");
  EXPECT_EQ(camera.Eth0IPAddress(), "192.168.1.20");
  EXPECT_EQ(camera.Eth0HTTPPort(), 8080);
  EXPECT_EQ(camera.Eth0DataPort(), 8080);
  EXPECT_TRUE(camera.WLan0DHCPEnabled());
  EXPECT_EQ(camera.WLan0SSID(), "Halvion");
  EXPECT_EQ(camera.Eth0SiteName(), "Shop");
  EXPECT_TRUE(camera.PollHLC());
  // UPnP is on for the wired side (the camera reports code 2) and off for Wi-Fi.
  EXPECT_EQ(camera.Eth0UPnPStatus(), "UPNP PORT FORWARDING IS TURNED ON");
  EXPECT_EQ(camera.WLan0UPnPStatus(), "UPNP PORT FORWARDING IS DISABLED");
  EXPECT_TRUE(camera.UPnPStatusReceived());

  // Two fields are changed and the others left alone, so the checks on the written document cover
  // both the changes and what must survive a write untouched.
  camera.SetReceiverIPPort(7800);
  camera.SetEth0Gateway("192.168.1.254");
  const Reported write = WriteConfig();
  ASSERT_TRUE(write.completed) << write.Error();
  const Json written = Json::parse(sim->Config());
  const Json& receiver = written["Hvnet"]["Receiver"];
  EXPECT_EQ(receiver["AccountNo"], 43981);
  EXPECT_EQ(receiver["Port"], 7800);
  const Json& wired = written["Network"]["Wired"];
  // DHCP is off on the wired side, so its DNS and IPv4 groups are written, including the values
  // that were not edited.
  EXPECT_EQ(wired["DNS"]["Primary"], "10.0.0.53");
  EXPECT_EQ(wired["IPv4"]["Gateway"], "192.168.1.254");
  EXPECT_EQ(wired["WebService"]["Port"], 8080);
  // Wi-Fi takes its addresses by DHCP: the document as read, without them.
  const Json& wifi = written["Network"]["Wifi"][0];
  EXPECT_FALSE(wifi.contains("DNS"));
  EXPECT_FALSE(wifi.contains("IPv4"));
  EXPECT_EQ(wifi["SSID"], "Halvion");
  // The module holds the UPnP state as text but the document needs codes: "TURNED ON" goes back as
  // 2 and "DISABLED" as 5.
  EXPECT_EQ(written["UPnP"]["Status"]["Wired"], 2);
  EXPECT_EQ(written["UPnP"]["Status"]["Wifi"], 5);
  // The write stamps the document with a time. Its value differs from run to run, so the test asks
  // just for one above zero.
  EXPECT_GT(written["Cms"]["Timestamp"].get<int64_t>(), 0);
  // After a successful write the two stored texts of the document agree.
  EXPECT_EQ(camera.ServerParams1(), camera.ServerParams0());
}

TEST_F(CameraCV48Api, WithDHCPOffAMissingAddressGroupIsAdded) {
  peers::CameraSimOptions options;
  // A document with DHCP off but without the IPv4 and DNS groups that a fixed address needs. The
  // write must create them and not fail on the missing parts.
  options.config = R"({"Network":{"Wired":{"DHCP":{"Enabled":false},"UPnP":{"Enabled":false}}}})";
  auto sim = StartCV48(options);
  TCV48Module& camera = CV48At(sim->Port());
  ASSERT_TRUE(ReadConfig().completed);
  camera.SetEth0IPAddress("192.168.7.7");
  ASSERT_TRUE(WriteConfig().completed);
  const Json wired = Json::parse(sim->Config())["Network"]["Wired"];
  EXPECT_EQ(wired["IPv4"]["Address"], "192.168.7.7");
  // No DNS server was set in this test, yet both entries must be present once the group is added.
  EXPECT_TRUE(wired["DNS"].contains("Primary"));
  EXPECT_TRUE(wired["DNS"].contains("Secondary"));
}

TEST_F(CameraCV48Api, AFailedWriteIsRetriedAtOnceOnTheWiredAddress) {
  // Plain HTTP, so that the camera can be reached by name first and by address afterwards.
  camera_test::UseDefaults(dir.path(), camera_test::PlainHttpAllowed());
  peers::CameraSimOptions options;
  options.model = peers::CameraModel::CV48;
  auto sim = std::make_unique<CameraSim>(options);
  ASSERT_TRUE(sim->Listening()) << sim->Error();
  TCV48Module& camera = CV48At(sim->Port(), false);
  camera.SetIPAddress(u"localhost");
  ASSERT_TRUE(ReadConfig().completed);
  // The camera took its new wired address before the write's answer came.
  sim->FailAttempts("/app/config/set", 1);
  // The retry goes to the wired address and port as they are being written, so both must point at
  // the simulated camera.
  camera.SetEth0IPAddress("127.0.0.1");
  camera.SetEth0HTTPPort(sim->Port());
  const Reported write = WriteConfig();
  ASSERT_TRUE(write.completed) << write.Error();
  // The address that worked replaces the old one in the module, so later requests go there too.
  EXPECT_EQ(camera.IPAddress(), u"127.0.0.1");
  EXPECT_EQ(camera.WebPort, sim->Port());
  // The failed attempt and its retry, both counted by the one simulated camera.
  EXPECT_EQ(sim->RequestsTo("/app/config/set").size(), 2u);
}

TEST_F(CameraCV48Api, TheRegistrationWaitsForTheCameraToReportItself) {
  struct Case {
    int64_t status;
    bool registered;
  };
  // Status 0 means registered and ends the polling with success. Status 1 never changes here, so
  // the poll limit ends it with an error.
  for (const Case c : {Case{0, true}, Case{1, false}}) {
    peers::CameraSimOptions options;
    options.hvnet_status = c.status;
    auto sim = StartCV48(options);
    TCV48Module& camera = CV48At(sim->Port());
    TCameraHttpTimings timings = CameraHttpTimings();
    // With a poll every 10 ms, a limit of 50 ms allows a few questions and keeps the failing case
    // short.
    timings.RegistrationPollLimitMs = 50;
    SetCameraHttpTimings(timings);
    const Reported r = Await([&](Reported& out) {
      return camera.RegisterToReceiver([&out] { out.completed = true; }, out.OnError());
    });
    EXPECT_EQ(r.completed, c.registered) << c.status;
    EXPECT_EQ(camera.HVNETStatus(), c.status);
    // The registration is sent once, and waiting repeats the status question alone.
    EXPECT_EQ(sim->RequestsTo("/app/hvnet/register").size(), 1u);
    if (!c.registered) {
      ASSERT_TRUE(r.error);
      // Running out of time is reported with code 0, so a caller must go by the error handler
      // being called and not by a non-zero code. The empty brackets in the text go with that.
      EXPECT_EQ(r.error->first, 0);
      EXPECT_EQ(r.Error(), "Unable to register to IP receiver " + CameraURL(sim->Port()) + " ()");
      EXPECT_GE(sim->RequestsTo("/app/hvnet/status/get").size(), 1u);
    }
  }
}

TEST_F(CameraCV48Api, RepliesThatCannotBeReadFail) {
  struct Case {
    const char* what;
    CameraAnswer answer;
    int32_t code;
  };
  const std::vector<Case> cases = {
      {"bad padding", CameraAnswer::BadPadding(), kUnreadable},
      {"a body shorter than a vector", CameraAnswer::Short(), kUnreadable},
      {"no result-code", CameraAnswer::NoResultCode(), -1},
  };
  // A new camera and module for each case, so a session or scripted answer from one case cannot
  // affect the next.
  for (const Case& c : cases) {
    auto sim = StartCV48();
    CV48At(sim->Port());
    // Logging in first makes the session and login good, so the scripted answer meets the
    // configuration request and nothing before it.
    ASSERT_TRUE(Login().completed) << c.what;
    sim->Script("/app/config/get", {c.answer});
    const Reported read = ReadConfig();
    ASSERT_TRUE(read.error) << c.what;
    EXPECT_EQ(read.error->first, c.code) << c.what;
    if (c.code == kUnreadable) {
      EXPECT_EQ(read.Error(), "Unable to RequestServerParams to " + CameraURL(sim->Port()));
    }
  }
}

TEST_F(CameraCV48Api, ALoginReplyWithBadPaddingFails) {
  auto sim = StartCV48();
  TCV48Module& camera = CV48At(sim->Port());
  // The session request is still answered properly. The fault comes one step later, when a session
  // and key already exist, and the module must still not count as logged in.
  sim->Script("/app/login", {CameraAnswer::BadPadding()});
  const Reported login = Login();
  ASSERT_TRUE(login.error);
  EXPECT_EQ(login.error->first, kUnreadable);
  EXPECT_EQ(login.Error(), "Unable to login to " + CameraURL(sim->Port()));
  EXPECT_FALSE(camera.Logged());
}

TEST_F(CameraCV48Api, TwoParallelLoginsLeaveAMatchingSessionIdAndKey) {
  auto sim = StartCV48();
  TCV48Module& camera = CV48At(sim->Port());
  // The handlers write to these locals by reference, so the test waits for both outcomes and for
  // the server threads to end before it goes on.
  Reported first, second;
  ASSERT_EQ(camera.Login([&] { first.completed = true; }, first.OnError()), 0);
  ASSERT_EQ(camera.Login([&] { second.completed = true; }, second.OnError()), 0);
  ASSERT_TRUE(RunUntil([&] { return first.Done() && second.Done() && camera.ServerThreadCount() == 0; }));
  EXPECT_TRUE(first.completed) << first.Error();
  EXPECT_TRUE(second.completed) << second.Error();
  // Usually both ask for a session at once; a login that starts after the other has finished
  // finds its session alive and keeps it.
  ASSERT_GE(sim->Sessions(), 1u);
  ASSERT_LE(sim->Sessions(), 2u);
  ASSERT_FALSE(camera.SessionKey().empty());
  // The id and key must come from the same session. With the id of one login and the key of the
  // other, the camera could not decipher what follows, which the read below confirms.
  EXPECT_EQ(camera.EncryptionKey(), sim->SessionKeyOf(camera.SessionKey()));
  // What follows uses the pair that won.
  ASSERT_TRUE(ReadConfig().completed);
  EXPECT_TRUE(sim->RequestsTo("/app/config/get").at(0).deciphered);
}

// ---- the firmware upgrade ----

struct Progress {
  std::vector<std::pair<S, uint32_t>> events;
  bool succeeded = false;
  std::optional<std::pair<int32_t, std::string>> failed;
  // The handler keeps a pointer to this object, so a Progress must stay where it is and outlive
  // the upgrade it watches.
  TOnUpgradeProgressNotify Handler() {
    return [this](TCV48Module*, S status, uint32_t progress) { events.emplace_back(status, progress); };
  }
};

class CameraCV48Upgrade : public CameraCV48Api {
 protected:
  // Returns the code of the start alone. Success, failure and progress arrive later in the
  // Progress, while the main loop runs.
  int32_t Upgrade(TCV48Module& camera, const TLivenessToken& window, Progress& p) {
    return camera.UpgradeCamera(
        window, [&p](TCV48Module*) { p.succeeded = true; },
        [&p](TCV47Module*, int32_t code, const std::string& text) { p.failed.emplace(code, text); }, p.Handler(),
        "https://firmware.example.net/cv48-2.0.bin");
  }
};

TEST_F(CameraCV48Upgrade, ADroppedChannelIsReopenedAndTheUpgradeEndsAtOneHundred) {
  auto sim = StartCV48();
  // The first channel ends after "Downloading" without a final state, so the rest can arrive just
  // through a second one. The expected progress is 10, 25, 55 and 100.
  sim->ScriptUpgradeChannels({UpgradeChannelScript{{"Starting", "Downloading"}, true},
                              UpgradeChannelScript{{"Decrypting", "Upgrading rootfs Successful"}, false}});
  TCV48Module& camera = CV48At(sim->Port());
  TLivenessToken window;
  Progress p;
  ASSERT_EQ(Upgrade(camera, window, p), 0);
  // Waits for the last progress event, not for the success handler alone. On a timeout the
  // streamed values show how far the channels and workers had come.
  ASSERT_TRUE(RunUntil([&] { return !p.events.empty() && p.events.back().second == 100; }))
      << p.events.size() << " events, last " << (p.events.empty() ? 0 : p.events.back().second) << "; "
      << sim->UpgradeChannels() << " channels, " << sim->UpgradeChannelAnswers().size() << " answers, progress "
      << camera.UpgradeStatusProgress() << ", connected " << camera.UpgradeChannelConnected() << ", pending "
      << camera.PendingUpgradeStatusWorkers() << ", message " << camera.UpgradeStatusMsg();
  EXPECT_TRUE(p.succeeded);
  EXPECT_FALSE(p.failed);
  // Up to two status workers may reopen the channel while the timer ticks; each channel tells
  // the state again, so a step may come twice, never out of order.
  ASSERT_GE(p.events.size(), 4u);
  EXPECT_EQ(p.events[0], std::make_pair(S::msModuleUpgradeStarting, 10u));
  EXPECT_EQ(p.events[1], std::make_pair(S::msModuleUpgradeDownloading, 25u));
  EXPECT_EQ(p.events[2], std::make_pair(S::msModuleUpgradeDecrypting, 55u));
  // From the fourth event on, the second channel's two states may be repeated. Anything else, such
  // as a return to 25, would mean that the progress ran backwards.
  for (size_t i = 3; i < p.events.size(); ++i) {
    const bool known = p.events[i] == std::make_pair(S::msModuleUpgradeDecrypting, 55u) ||
                       p.events[i] == std::make_pair(S::msModuleUpgradeSuccessfull, 100u);
    EXPECT_TRUE(known) << i;
  }
  EXPECT_EQ(sim->UpgradeUrl(), "https://firmware.example.net/cv48-2.0.bin");
  // The later channels came from the timer; each answered the question with the session.
  EXPECT_GE(sim->UpgradeChannels(), 2u);
  for (const std::string& answer : sim->UpgradeChannelAnswers()) EXPECT_EQ(answer, "Session-Id: S1");
  // Once the loop is idle no worker may be pending, which shows that the timer stopped reopening
  // channels after the final state.
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(camera.PendingUpgradeStatusWorkers(), 0);
}

TEST_F(CameraCV48Upgrade, AnErrorTextEndsTheUpgradeAtZero) {
  auto sim = StartCV48();
  sim->ScriptUpgradeChannels({UpgradeChannelScript{{"Starting", "ERR: image corrupted"}, false}});
  TCV48Module& camera = CV48At(sim->Port());
  TLivenessToken window;
  Progress p;
  ASSERT_EQ(Upgrade(camera, window, p), 0);
  // Two events are expected: "Starting" at 10, then the error.
  ASSERT_TRUE(RunUntil([&] { return p.events.size() == 2; }));
  EXPECT_EQ(p.events.back(), std::make_pair(S::msModuleUpgradeError, 0u));
  EXPECT_EQ(camera.UpgradeErrorMsg(), "ERR: image corrupted");
  // The error puts the stored progress back from 10 to 0, as it does the event's.
  EXPECT_EQ(camera.UpgradeStatusProgress(), 0);
}

TEST_F(CameraCV48Upgrade, NoProgressReachesAWindowThatClosed) {
  auto sim = StartCV48();
  sim->ScriptUpgradeChannels({UpgradeChannelScript{{"Starting", "Successful"}, false}});
  TCV48Module& camera = CV48At(sim->Port());
  // Held by pointer so that the test can end the window's life while the upgrade goes on.
  auto window = std::make_unique<TLivenessToken>();
  Progress p;
  ASSERT_EQ(Upgrade(camera, *window, p), 0);
  // The window closes before the loop has run, so no progress can have been delivered yet and the
  // list must stay empty to the end.
  window.reset();
  // The upgrade itself does not depend on the window: the success handler is still called and the
  // stored progress reaches 100.
  ASSERT_TRUE(RunUntil([&] { return p.succeeded && camera.UpgradeStatusProgress() == 100; }));
  // Lets queued work run first, so that a late event would show up in the check that follows.
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(p.events.empty());
}

TEST_F(CameraCV48Upgrade, AFailedLoginFailsTheUpgrade) {
  auto sim = StartCV48();
  // Two failed attempts at the session request are enough to make the login give up.
  sim->FailAttempts("/app/session/request", 2);
  TCV48Module& camera = CV48At(sim->Port());
  TLivenessToken window;
  Progress p;
  ASSERT_EQ(Upgrade(camera, window, p), 0);
  ASSERT_TRUE(RunUntil([&] { return p.failed.has_value(); }));
  EXPECT_EQ(p.failed->first, static_cast<int32_t>(0x800FF006u));
  // Without a login the firmware address must not reach the camera and no channel may be opened.
  EXPECT_EQ(sim->UpgradeUrl(), "");
  EXPECT_EQ(sim->UpgradeChannels(), 0u);
}

// The channel carries the session id: TLS with HTTPS; plain only where plain HTTP is allowed.
class CameraCV48PlainChannel : public CameraCV48Api {
 protected:
  // Starts the camera without TLS. The module must be told the same through CV48At's https
  // argument, or the two cannot talk.
  std::unique_ptr<CameraSim> StartPlain() {
    peers::CameraSimOptions options;
    options.model = peers::CameraModel::CV48;
    options.https = false;
    auto sim = std::make_unique<CameraSim>(options);
    EXPECT_TRUE(sim->Listening()) << sim->Error();
    return sim;
  }
};

TEST_F(CameraCV48PlainChannel, WithoutHTTPSTheChannelIsOpenedOnlyWherePlainHTTPIsAllowed) {
  auto sim = StartPlain();
  TCV48Module& camera = CV48At(sim->Port(), false);
  // Plain HTTP is not allowed by default. The count of zero connections shows that the refusal
  // comes before the camera is contacted, so no session id can leave in the clear.
  EXPECT_EQ(camera.MonitorUpgradeStatus(true), static_cast<int32_t>(0x80004005u));
  EXPECT_EQ(sim->Connections(), 0u);

  camera_test::UseDefaults(dir.path(), camera_test::PlainHttpAllowed());
  // The camera drops a channel whose answer names no session of its own: log in first.
  ASSERT_TRUE(Login().completed);
  EXPECT_EQ(camera.MonitorUpgradeStatus(true), 0);
  // Two waits for two sides: this one for the channel to open at the camera, the next one, running
  // the main loop, for the module's answer to arrive there.
  EXPECT_TRUE(sim->WaitForUpgradeChannels(1, std::chrono::milliseconds(kGuardMs)));
  ASSERT_TRUE(RunUntil([&] { return sim->UpgradeChannelAnswers().size() == 1; }));
  EXPECT_EQ(sim->UpgradeChannelAnswers().at(0), "Session-Id: " + camera.SessionKey());
  EXPECT_TRUE(camera.UpgradeChannelConnected());
  // False closes the channel, and the connected flag is already down when the call returns.
  EXPECT_EQ(camera.MonitorUpgradeStatus(false), 0);
  EXPECT_FALSE(camera.UpgradeChannelConnected());
}

TEST_F(CameraCV48Upgrade, WithHTTPSTheChannelIsTLS) {
  auto sim = StartCV48();
  TCV48Module& camera = CV48At(sim->Port());
  EXPECT_EQ(camera.MonitorUpgradeStatus(true), 0);
  EXPECT_TRUE(sim->WaitForUpgradeChannels(1, std::chrono::milliseconds(kGuardMs)));
  // HTTPS is turned off and plain HTTP allowed, so the refusal below comes from the connection
  // failing and not from the module's own rule. The port is still the camera's TLS port.
  camera.SetUseHTTPS(false);
  camera_test::UseDefaults(dir.path(), camera_test::PlainHttpAllowed());
  // A plain websocket does not get through to the camera's TLS port.
  EXPECT_EQ(camera.MonitorUpgradeStatus(true), static_cast<int32_t>(0x80004005u));
  // Still the one channel opened over TLS; the plain attempt did not add another.
  EXPECT_EQ(sim->UpgradeChannels(), 1u);
}

}  // namespace cv48_web_api_test
