// The camera's locating-service requests against the simulated service on 127.0.0.1 over
// HTTPS: the bodies with the key and the installer, the site id among an installer's sites,
// the service's result codes and texts, replies it cannot use, the base address built at the
// unit's start, and what is sent when the service is not set up or not reachable safely.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "panel/modules/camera/locate_adapter.h"
#include "panel/modules/camera/locating_service.h"
#include "panel/modules/camera/tests/camera_operation_fixture.h"
#include "tools/peers/locating_service_sim.h"

namespace cv47_locating_test {

using namespace panel;
using camera_test::CameraOperations;
using camera_test::Reported;
using peers::LocatingWebAnswer;
using peers::LocatingWebServiceSim;

// Expected when the answer holds no usable "d" or no site. The cast keeps the bit pattern, which
// is -2147483648 as int32_t.
constexpr int32_t kNotUsable = static_cast<int32_t>(0x80000000u);
const std::string kKey = "5D1C0E3A-7B42-4F86-9A1D-2C3B4A5F6E70";

// Puts a simulated locating service beside the camera fixture. StartService writes the defaults
// file and sets the address, ModuleAt makes the module that Unregister and SiteID work on; a
// request to the service needs both first.
class LocatingRequests : public CameraOperations {
 protected:
  void TearDown() override {
    // The address is process-wide, so it is cleared lest the next test find a service that has
    // ended.
    SetLocatingServiceURL({});
    CameraOperations::TearDown();
  }

  // The service over HTTPS, set up as the installation would have it.
  std::unique_ptr<LocatingWebServiceSim> StartService(bool https = true) {
    peers::LocatingWebServiceOptions options;
    options.https = https;
    options.certificate_file = certificate;
    options.key_file = key;
    auto sim = std::make_unique<LocatingWebServiceSim>(options);
    EXPECT_TRUE(sim->Listening()) << sim->Error();
    sim->AddInstaller("installer", "s3cret!");
    UseService(kKey, sim->Host(), false);
    // The address is made from Host() alone, so a port other than the scheme's default has to be
    // part of that text.
    SetLocatingServiceURL(BuildLocatingServiceURL(sim->Host(), !https));
    return sim;
  }
  // Rewrites the whole defaults file but leaves the address alone; a test that wants another
  // address sets it itself.
  void UseService(const std::string& apiKey, const std::string& host, bool plain) {
    camera_test::DefaultsFile d = camera_test::TrustingAuthority(certificate);
    d.withService = true;
    d.serviceKey = apiKey;
    d.serviceHost = host;
    d.serviceAllowPlainHttp = plain;
    d.serviceCaFile = certificate;
    camera_test::UseDefaults(dir.path(), d);
  }

  // Needs a module from ModuleAt. Both callbacks write to the record that Await waits on.
  Reported Unregister(const std::string& user, const std::string& password) {
    return Await([&](Reported& r) {
      return module->UnregisterFromHLC(user, password, [&r](TCV47Module*) { r.completed = true; }, r.OnSenderError());
    });
  }
  Reported SiteID(const std::string& user, const std::string& password) {
    return Await([&](Reported& r) {
      return module->GetSiteIDFromHLC(
          user, password,
          [this, &r](TCV47Module*, const std::string& id) {
            // Stored on success alone: after an error siteID still holds the previous call's id.
            siteID = id;
            r.completed = true;
          },
          r.OnSenderError());
    });
  }
  std::string siteID;
};

TEST_F(LocatingRequests, UnregisterSendsTheKeyTheInstallerAndTheMAC) {
  auto sim = StartService();
  sim->AddRegisteredMac("00-1A-2B-3C-4D-5E");
  // Port 1 has no camera behind it; unregistering talks to the service alone.
  ModuleAt(1).SetMACAddress("00-1A-2B-3C-4D-5E");
  const Reported reported = Unregister("installer", "s3cret!");
  ASSERT_TRUE(reported.completed) << reported.Error();
  EXPECT_TRUE(sim->RegisteredMacs().empty());
  const auto requests = sim->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/UnregisterModule");
  ASSERT_EQ(requests[0].members.size(), 3u);
  EXPECT_EQ(requests[0].members[0], (std::pair<std::string, std::string>{"key", kKey}));
  EXPECT_EQ(requests[0].members[1].first, "user");
  // The "user" member is a JSON text inside the body; parsing it makes the check independent of
  // spacing and member order.
  EXPECT_EQ(nlohmann::json::parse(requests[0].members[1].second),
            nlohmann::json::parse(R"({"username":"installer","password":"s3cret!"})"));
  EXPECT_EQ(requests[0].members[2], (std::pair<std::string, std::string>{"macAddress", "00-1A-2B-3C-4D-5E"}));
}

TEST_F(LocatingRequests, UnusableAnswersAndServiceCodesReachTheErrorCallback) {
  auto sim = StartService();
  ModuleAt(1).SetMACAddress("00-1A-2B-3C-4D-5E");
  const std::string url = LocatingServiceURL();
  // An empty answers list leaves the simulated service to its own rules, so the first two cases
  // get -4 for the password and -21 for the unregistered MAC. "no answer twice" needs two failures
  // because PostToLocatingService tries again once: after a single one the second attempt would
  // get the service's own answer.
  struct Case {
    const char* what;
    std::vector<LocatingWebAnswer> answers;
    std::string password;
    int32_t code;
    std::string text;  // a prefix when it ends in "("
  } cases[] = {
      {"wrong password", {}, "wrong", -4, "Unable to UnregisterModule from " + url + " (Invalid installer name or password)"},
      {"unknown module", {}, "s3cret!", -21, "Unable to UnregisterModule from " + url + " (Module not found)"},
      {"no d", {LocatingWebAnswer::NoD()}, "s3cret!", kNotUsable, "Unable to UnregisterModule from " + url},
      {"not JSON", {LocatingWebAnswer::NotJson()}, "s3cret!", static_cast<int32_t>(0x800FF011u),
       "Unable to UnregisterModule from " + url + " ("},
      {"no answer twice",
       {LocatingWebAnswer::Fail(), LocatingWebAnswer::Fail()},
       "s3cret!",
       static_cast<int32_t>(0x800FF010u),
       "Unable to UnregisterModule from " + url + " ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim->Script("/UnregisterModule", c.answers);
    const Reported reported = Unregister("installer", c.password);
    ASSERT_TRUE(reported.error);
    EXPECT_EQ(reported.error->first, c.code);
    // A text ending in "(" goes on with the failure's own wording, so just its start is compared.
    if (c.text.back() == '(') {
      EXPECT_EQ(reported.error->second.rfind(c.text, 0), 0u) << reported.error->second;
    } else {
      EXPECT_EQ(reported.error->second, c.text);
    }
    // The installer's password never reaches an error text.
    EXPECT_EQ(reported.error->second.find("s3cret!"), std::string::npos);
  }
}

TEST_F(LocatingRequests, TheSiteIDIsThatOfTheSiteListingTheModule) {
  auto sim = StartService();
  // The first site does not list the module, so taking the first entry would fail. The second
  // lists it as " e0010000 ", which shows that case and surrounding spaces do not count.
  sim->AddSite("installer", "SITE-1", {"E0020000"});
  sim->AddSite("installer", "SITE-2", {"E0030000", " e0010000 "});
  ModuleAt(1, "E0010000");
  Reported reported = SiteID("installer", "s3cret!");
  ASSERT_TRUE(reported.completed) << reported.Error();
  EXPECT_EQ(siteID, "SITE-2");
  const auto requests = sim->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/GetInfoInstaller");
  ASSERT_EQ(requests[0].members.size(), 2u);
  EXPECT_EQ(requests[0].members[0].second, kKey);

  // Sites that do not list it: an empty id, and success.
  ModuleAt(1, "E0099999");
  reported = SiteID("installer", "s3cret!");
  ASSERT_TRUE(reported.completed);
  // siteID was "SITE-2" before, so the empty text proves that the callback ran with an empty id.
  EXPECT_EQ(siteID, "");
}

TEST_F(LocatingRequests, SiteIDFailures) {
  auto sim = StartService();
  ModuleAt(1);
  const std::string url = LocatingServiceURL();
  // A wrong password: the first site carries -4.
  Reported reported = SiteID("installer", "wrong");
  ASSERT_TRUE(reported.error);
  EXPECT_EQ(reported.error->first, -4);
  // A service result code gives this wording with its text in parentheses; an answer without a
  // usable site gives "get SiteID" and no reason, as below.
  EXPECT_EQ(reported.error->second, "Unable to GetSiteID from " + url + " (Invalid installer name or password)");
  std::string text;
  EXPECT_EQ(module->GetHLCErrorDescription(reported.error->first, text), 0);
  EXPECT_EQ(text, "Invalid installer name or password");
  // An installer without sites: an empty list.
  reported = SiteID("installer", "s3cret!");
  // AddSite was not called, so the correct password still leads to an empty list.
  ASSERT_TRUE(reported.error);
  EXPECT_EQ(reported.error->first, kNotUsable);
  EXPECT_EQ(reported.error->second, "Unable to get SiteID from " + url);
  // No "d" at all.
  sim->Script("/GetInfoInstaller", {LocatingWebAnswer::NoD()});
  reported = SiteID("installer", "s3cret!");
  ASSERT_TRUE(reported.error);
  EXPECT_EQ(reported.error->first, kNotUsable);
  EXPECT_EQ(reported.error->second, "Unable to get SiteID from " + url);
}

TEST_F(LocatingRequests, TheServiceResultCodesHaveTheirTexts) {
  ModuleAt(1);
  // Compared with the simulated service's own table, so the module's texts and the service's must
  // agree. No service is started: the lookup needs no request.
  for (const int64_t code : {-3, -4, -5, -10, -11, -20, -21, -22, -30, -31, -32}) {
    std::string text;
    EXPECT_EQ(module->GetHLCErrorDescription(static_cast<int32_t>(code), text), 0) << code;
    EXPECT_EQ(text, peers::LocatingServiceText(code));
  }
  // Codes outside the list above. The initial "old" shows that the text is cleared and not left as
  // it was.
  for (const int32_t code : {-6, 0, -1, -33}) {
    std::string text = "old";
    EXPECT_EQ(module->GetHLCErrorDescription(code, text), kCameraE_FAIL) << code;
    EXPECT_EQ(text, "");
  }
}

TEST_F(LocatingRequests, PlainHttpToTheServiceMakesNoConnectionUnlessAllowed) {
  auto sim = StartService(false);  // a plain HTTP service
  sim->AddRegisteredMac("00-1A-2B-3C-4D-5E");
  ModuleAt(1).SetMACAddress("00-1A-2B-3C-4D-5E");
  UseService(kKey, sim->Host(), false);
  // Makes sure that the refusal below concerns an address that really is plain HTTP.
  ASSERT_EQ(LocatingServiceURL().rfind("HTTP://", 0), 0u);
  Reported reported = Unregister("installer", "s3cret!");
  ASSERT_TRUE(reported.error);
  // An ELocatingServiceUnavailable arrives as -1; it is thrown before CameraPost, hence no
  // connection.
  EXPECT_EQ(reported.error->first, -1);
  EXPECT_EQ(sim->Connections(), 0u);

  // The setting changes, not the address: PostToLocatingService asks for the defaults on each
  // call, so the same module now gets through.
  UseService(kKey, sim->Host(), true);
  reported = Unregister("installer", "s3cret!");
  EXPECT_TRUE(reported.completed) << reported.Error();
  EXPECT_EQ(sim->Connections(), 1u);
}

TEST_F(LocatingRequests, WithoutKeyOrHostNothingIsSent) {
  auto sim = StartService();
  ModuleAt(1);
  // The address from StartService still stands, so the missing key alone stops this request.
  UseService("", sim->Host(), false);
  Reported reported = Unregister("installer", "s3cret!");
  ASSERT_TRUE(reported.error);
  EXPECT_EQ(reported.error->first, -1);
  EXPECT_NE(reported.error->second.find("no API key"), std::string::npos);

  UseService(kKey, "", false);
  // UseService does not touch the address, so it has to be emptied here for the "no host" refusal.
  SetLocatingServiceURL({});
  reported = SiteID("installer", "s3cret!");
  ASSERT_TRUE(reported.error);
  EXPECT_EQ(reported.error->first, -1);
  EXPECT_NE(reported.error->second.find("no host"), std::string::npos);
  EXPECT_EQ(sim->Connections(), 0u);
}

TEST_F(LocatingRequests, TheUnitsStartBuildsTheServiceAddressAndTheAdapter) {
  struct Case {
    // When unset, the recording site services fail the read and host is used; the third case sets
    // both, and the site manager's value wins.
    std::optional<std::string> siteHost;  // from the site manager's setting file
    std::string host;                     // of the installation's section
    bool plain;
    std::string url;
  } cases[] = {
      {std::nullopt, "203.0.113.7", false, "HTTPS://203.0.113.7/ws/v1_0/site.asmx"},
      {std::nullopt, "locate.example:8443", false, "HTTPS://locate.example:8443/ws/v1_0/site.asmx"},
      {std::string("198.51.100.2"), "203.0.113.7", false, "HTTPS://198.51.100.2/ws/v1_0/site.asmx"},
      {std::nullopt, "203.0.113.7", true, "HTTP://203.0.113.7/ws/v1_0/site.asmx"},
      {std::nullopt, "", false, ""},
  };
  for (const Case& c : cases) {
    site.locatingHost = c.siteHost;
    UseService(kKey, c.host, c.plain);
    InitCameraUnit();
    EXPECT_EQ(LocatingServiceURL(), c.url);
    EXPECT_NE(GlobalLocateIPModuleAdapter(), nullptr);
    // Ends each round with no adapter and no address, so the next one proves that InitCameraUnit
    // made them.
    FinishCameraUnit();
    EXPECT_EQ(LocatingServiceURL(), "");
    EXPECT_EQ(GlobalLocateIPModuleAdapter(), nullptr);
  }
}

}  // namespace cv47_locating_test
