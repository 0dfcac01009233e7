// HTTPS to the simulated device with a certificate made by the openssl tool: checked
// against a CA file, refused without one or against another, accepted unchecked when an
// installation turns the check off.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "common/video_client/client_settings.h"
#include "common/video_client/oq50p_client.h"
#include "common/video_client/tests/test_support.h"
#include "tools/peers/video_device_sim.h"

namespace https_test {

using namespace video_test;
using peers::VideoDeviceSim;
using receiver::THVXOQ50P;

// A device that speaks HTTPS and two unrelated certificates: its own, which also serves as the CA
// file that accepts it, and a stranger's, which must not.
class Https : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(peers::MakeTestCertificate(dir.path(), "device", &certificate, &key, &error)) << error;
    // No key is asked for, since no server uses this certificate; it serves only as the wrong CA
    // file.
    ASSERT_TRUE(peers::MakeTestCertificate(dir.path(), "stranger", &stranger, nullptr, &error)) << error;
    peers::VideoDeviceOptions options;
    options.https = true;
    options.certificate_file = certificate;
    options.key_file = key;
    // Built here and not with the fixture, because its options need the certificate files made
    // above.
    sim = std::make_unique<VideoDeviceSim>(options);
    ASSERT_TRUE(sim->Listening()) << sim->Error();
    sim->AddFile("a.jpg", Content("a", 3000));
    root = dir.path() + "/ev/";
    std::filesystem::create_directories(root);
  }
  // The settings belong to the process, not to a client, so they are put back to the defaults for
  // the tests that follow.
  void TearDown() override { receiver::SetOQ50PTlsSettings({}); }

  // Downloads one snapshot over HTTPS; the recorded events.
  std::vector<std::string> Download() {
    // Removes the file of the previous case, so that its presence afterwards speaks for this
    // download alone.
    std::filesystem::remove(root + "a.JPG");
    THVXOQ50P client;
    client.SetDownloadSessionKey("SK-0001");
    client.SetRootDir(root);
    client.SetHVNETVersion(1);
    receiver::THVXOQ50P_ItemFileList list;
    auto* file = list.Add();
    file->FileType = "JPG";
    file->Downloadable = true;
    file->LocalCameraFileName = "a.jpg";
    file->FileName = root + "a.JPG";
    Recorder events;
    // The third argument, true, selects HTTPS. The error text is left out of the events because it
    // comes from the TLS library and may vary.
    client.DownloadHTTPFiles(
        "127.0.0.1", sim->Port(), true, "/recording/download", &list,
        [&](int32_t index) { events.Add("ok " + std::to_string(index)); }, [](int32_t, int64_t) {},
        [&](int32_t index, int32_t code, const std::string&) {
          events.Add("error " + std::to_string(index) + " " + std::to_string(code));
        },
        [&] { events.Add("completed"); });
    EXPECT_TRUE(events.WaitFor("completed"));
    return events.Events();
  }

  TempDir dir;
  std::string certificate, key, stranger, root;
  std::unique_ptr<VideoDeviceSim> sim;
};

TEST_F(Https, CertificatesAreCheckedUnlessTurnedOff) {
  const std::vector<std::string> ok = {"ok 0", "completed"};
  // A rejected certificate counts as a failed transfer, so it is tried twice and reported with
  // code -1 both times.
  const std::vector<std::string> refused = {"error 0 -1", "error 0 -1", "completed"};
  struct Case {
    const char* what;
    // Holds whether to check and then the CA file. The last row turns the check off, so the same
    // device is accepted without a CA file.
    receiver::TOQ50PTlsSettings settings;
    std::vector<std::string> expected;
  } cases[] = {
      {"checked against the device's CA file", {true, certificate}, ok},
      {"checked against the system's authorities", {true, ""}, refused},
      {"checked against another CA file", {true, stranger}, refused},
      {"not checked", {false, ""}, ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before Download makes its client, so that the whole transfer runs under this case's
    // settings.
    receiver::SetOQ50PTlsSettings(c.settings);
    EXPECT_EQ(Download(), c.expected);
    EXPECT_EQ(Exists(root + "a.JPG"), c.expected == ok);
  }
  EXPECT_TRUE(receiver::TOQ50PTlsSettings{}.VerifyCertificates);  // the default checks
}

TEST_F(Https, SessionRequestsFollowTheirConnectionKind) {
  // The device's certificate would be accepted with these settings, so the failing login below
  // cannot be blamed on the certificate check.
  receiver::SetOQ50PTlsSettings({true, certificate});
  THVXOQ50P client;
  client.SetURL(sim->BaseUrl());
  client.SetDeveloperKey("dev-key");
  client.SetServerPassword("server-password");
  client.SetUserCode("1234");
  // Login's connection is plain: it speaks http only.
  EXPECT_THROW(client.Login(), receiver::EOQ50PLoginException);
  // The login failed before the device could read any request from it.
  EXPECT_TRUE(sim->Requests().empty());
  // Logout's connection can speak TLS.
  client.SetLivestreamSessionKey("SK-0001");
  // Works without a login before it: the session key set by hand is enough, and a refusal would
  // throw.
  client.Logout();
  EXPECT_EQ(sim->RequestsTo("/app/logout").size(), 1u);
}

}  // namespace https_test
