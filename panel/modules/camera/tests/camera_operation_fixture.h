// What the tests of the camera's operations share: the test's thread as the module main
// thread, a certificate for the simulated peers, a camera module at a simulated camera, and
// stand-in site services that record what the module asks of the site manager.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panel/modules/camera/camera_http.h"
#include "panel/modules/camera/cv47_module.h"
#include "panel/modules/camera/tests/camera_test_support.h"
#include "panel/modules/module_main_thread.h"
#include "panel/modules/module_site_services.h"
#include "platform/main_loop.h"
#include "tools/peers/camera_sim.h"
#include "tools/peers/video_device_sim.h"

namespace camera_test {

// Limit for RunUntil: a callback that does not come ends the wait after 60 s instead of hanging
// the test.
inline constexpr uint32_t kGuardMs = 60000;

// One call to the site manager: what, and with which panel, serial, group and item.
struct SiteCall {
  std::string what;
  int32_t panelItemNo = 0;
  void* panelInfo = nullptr;
  std::string serialNo;
  uint32_t group = 0;
  // Empty for a call on a whole group, which keeps it apart from a call on item 0.
  std::optional<uint32_t> item;
  bool operator==(const SiteCall&) const = default;
};

// Each read or write is appended to calls and answered with 0 at once; the uint32_t& argument
// stays as the caller set it. A test therefore sees what was asked for, not the outcome of a
// transfer.
class RecordingSiteServices : public panel::IModuleSiteServices {
 public:
  panel::THalvion_Panel* SelectedPanel() override { return nullptr; }
  int32_t SelectedPanelItemNo() override { return 41; }
  foundation::HRESULT NXModuleReadDataEx(int32_t PanelItemNo, const std::string& SerialNo, uint32_t&, bool) override {
    return Record({"module read", PanelItemNo, nullptr, SerialNo, 0, std::nullopt});
  }
  foundation::HRESULT NXModuleWriteDataEx(int32_t PanelItemNo, const std::string& SerialNo, uint32_t&) override {
    return Record({"module write", PanelItemNo, nullptr, SerialNo, 0, std::nullopt});
  }
  foundation::HRESULT NXPanelReadDataGroup(void* PanelInfo, uint32_t&, uint32_t Group) override {
    return Record({"group read", 0, PanelInfo, "", Group, std::nullopt});
  }
  foundation::HRESULT NXPanelReadDataGroup(void* PanelInfo, uint32_t&, uint32_t Group, uint32_t Item) override {
    return Record({"group read", 0, PanelInfo, "", Group, Item});
  }
  foundation::HRESULT NXPanelWriteDataGroup(void* PanelInfo, uint32_t&, uint32_t Group) override {
    return Record({"group write", 0, PanelInfo, "", Group, std::nullopt});
  }
  foundation::HRESULT NXPanelWriteDataGroup(void* PanelInfo, uint32_t&, uint32_t Group, uint32_t Item) override {
    return Record({"group write", 0, PanelInfo, "", Group, Item});
  }
  // Without locatingHost the read fails and Host is left alone, which sends InitCameraUnit to the
  // installation's host. A set but empty string succeeds with an empty host.
  foundation::HRESULT ReadLocatingServiceHost(std::string& Host) override {
    if (!locatingHost) return foundation::E_FAIL;
    Host = *locatingHost;
    return 0;
  }
  void ClearOnLocateIPModule() override { ++locateHandlerClears; }

  std::vector<SiteCall> calls;
  int locateHandlerClears = 0;
  std::optional<std::string> locatingHost;

 private:
  foundation::HRESULT Record(SiteCall call) {
    calls.push_back(std::move(call));
    return 0;
  }
};

// What an operation reported: its completion or its error.
struct Reported {
  bool completed = false;
  std::optional<std::pair<int32_t, std::string>> error;
  bool Done() const { return completed || error.has_value(); }
  std::string Error() const { return error ? error->second : std::string(); }
  panel::TCameraErrorCallback OnError() {
    // Captures this: the record must stay at its address until the operation can no longer call
    // back.
    return [this](int32_t code, const std::string& text) { error.emplace(code, text); };
  }
  panel::TCameraSenderErrorCallback OnSenderError() {
    return [this](panel::TCV47Module*, int32_t code, const std::string& text) { error.emplace(code, text); };
  }
};

class CameraOperations : public ::testing::Test {
 protected:
  CameraOperations() : mainThread_(loop_), registration_(mainThread_) { panel::SetModuleSiteServices(&site); }
  // Runs before the members are destroyed, so the global pointer is cleared while site still
  // exists.
  ~CameraOperations() override { panel::SetModuleSiteServices(nullptr); }

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(peers::MakeTestCertificate(dir.path(), "peer", &certificate, &key, &error)) << error;
    // The peers' certificate serves as the CA file too, so the module can verify the simulated
    // camera over HTTPS.
    UseDefaults(dir.path(), TrustingAuthority(certificate));
    panel::TCameraHttpTimings timings;
    // Short pauses keep tests with retries or polling fast; the other timings keep their defaults.
    timings.RetryDelayMs = 10;
    timings.UPnPPollMs = 10;
    panel::SetCameraHttpTimings(timings);
  }
  // The module goes first, while the timings and the defaults file it worked with still stand.
  void TearDown() override {
    module.reset();
    panel::SetCameraHttpTimings({});
    UseDefaults(dir.path());
  }

  // HTTPS, certificate and key overwrite what the caller set. A listener that failed is reported
  // by EXPECT, since ASSERT cannot be used in a function that returns a value, and is still
  // returned.
  std::unique_ptr<peers::CameraSim> StartCamera(peers::CameraSimOptions options = {}) {
    options.https = true;
    options.certificate_file = certificate;
    options.key_file = key;
    auto sim = std::make_unique<peers::CameraSim>(options);
    EXPECT_TRUE(sim->Listening()) << sim->Error();
    return sim;
  }

  // Replaces the fixture's module, so a reference from an earlier call is dangling afterwards.
  // Port 1 will do for tests that do not talk to the camera.
  panel::TCV47Module& ModuleAt(uint16_t port, const std::string& serial = "E0010000") {
    module = panel::CreatePanelModule<panel::TCV47Module>();
    module->SetSerialNo(serial);
    module->SetIPAddress(u"127.0.0.1");
    module->WebPort = port;
    module->SetUseHTTPS(true);
    return *module;
  }

  std::string CameraURL(uint16_t port) const { return "HTTPS://127.0.0.1:" + std::to_string(port); }

  bool RunUntil(const std::function<bool()>& done) { return mainThread_.RunUntil(done, kGuardMs); }
  // Starts an operation whose callbacks fill the given record; runs the main thread until one
  // of them ran and the module's workers have ended.
  Reported Await(const std::function<int32_t(Reported&)>& start) {
    Reported reported;
    EXPECT_EQ(start(reported), 0);
    // Waiting for the workers as well as the callback keeps a late callback from writing to
    // reported after it has gone out of scope.
    EXPECT_TRUE(RunUntil([&] { return reported.Done() && module->ServerThreadCount() == 0; }));
    return reported;
  }
  // Until the module's workers have all ended.
  bool RunUntilIdle() {
    return RunUntil([this] { return module->ServerThreadCount() == 0; });
  }

  // Members are destroyed in reverse order: module first, then site, the registration, the main
  // thread and its loop, and the temporary folder last.
  TempDir dir;
  std::string certificate, key;
  platform::MainLoop loop_;
  panel::TLoopModuleMainThread mainThread_;
  panel::TModuleMainThreadRegistration registration_;
  RecordingSiteServices site;
  std::unique_ptr<panel::TCV47Module> module;
};

}  // namespace camera_test
