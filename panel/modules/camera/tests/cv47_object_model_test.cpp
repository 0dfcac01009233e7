// The camera module as an object: made by the module factory with its defaults, its PIR
// options through a hand-made image, the setters with their own rules, the snapshot reader,
// comparisons and the parameter files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "panel/ds_memory_stream.h"
#include "panel/module_factory.h"
#include "panel/modules/camera/cv47_module.h"
#include "panel/modules/camera/tests/camera_test_support.h"

namespace cv47_object_model_test {

using namespace panel;
using camera_test::TempDir;
using camera_test::UseDefaults;

constexpr uint32_t kMappingPanel = 173;  // a panel that maps its modules' images

class CameraModel : public ::testing::Test {
 protected:
  void SetUp() override { UseDefaults(dir.path()); }
  void TearDown() override { UseDefaults(dir.path()); }

  // The factory names the module by its family; the serial number is set afterwards, as
  // the panels do.
  std::unique_ptr<TCV47Module> Make(const std::string& serial = "00E01234") {
    TModulePtr made = CreateModule("00E0", nullptr, nullptr, 0, 0, kMappingPanel, nullptr, 0, 0);
    // The type is checked while made still owns the module, so a wrong type is freed on return.
    // Ownership is released and handed to the returned pointer after the cast has succeeded.
    auto* camera = dynamic_cast<TCV47Module*>(made.get());
    if (!camera) return nullptr;
    made.release();
    camera->SetSerialNo(serial);
    return std::unique_ptr<TCV47Module>(camera);
  }

  TempDir dir;
};

TEST_F(CameraModel, TheFactoryMakesACV47WithItsDefaults) {
  auto m = Make();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->ModuleType(), "CV47");
  EXPECT_EQ(m->Version(), 1);
  EXPECT_EQ(m->Revision(), 0);
  // The image has 48 bytes, of which 16 to 22 are mapped; the PIR options take the first four of
  // those.
  EXPECT_EQ(m->EepromManager().EEpromSize(), 48);
  ASSERT_EQ(m->AddressList().Count(), 1);
  EXPECT_EQ(m->AddressList().GetItem(0)->StartAddress, 16);
  EXPECT_EQ(m->AddressList().GetItem(0)->EndAddress, 22);
  // The codes come from the installation's defaults file.
  EXPECT_EQ(m->DeveloperKey(), "dev-key");
  EXPECT_EQ(m->UserCode(), "1234");
  EXPECT_EQ(m->ServerPassword(), "server-password");
  EXPECT_EQ(m->ReceiverPassword(), "rcv-secret");
  EXPECT_EQ(m->WLan0PassPhrase(), "wifi-secret");
  EXPECT_FALSE(m->Logged());
  EXPECT_FALSE(m->IsModuleOnline());
  EXPECT_FALSE(m->UseHTTPS());
  EXPECT_EQ(m->PartitionNo(), 1);
  EXPECT_EQ(m->ServerParametersVersion(), 0);
  EXPECT_TRUE(m->PIRLedON());
  EXPECT_EQ(m->PIRSensitivity(), 2);
  EXPECT_EQ(m->PIRSecurityLevel(), 0);
  EXPECT_EQ(m->PIRReset(), TCV47PIRReset::presNone);
  EXPECT_EQ(m->ReceiverIPAddress(), "0.0.0.0");
  EXPECT_EQ(m->ReceiverProfileID(), 255);
  EXPECT_EQ(m->WLan0SSID(), "Halvion");
  EXPECT_EQ(m->WLan0Netmask(), "255.255.255.255");
  EXPECT_EQ(m->WLan0PrimaryDNS(), "0.0.0.0");
  EXPECT_EQ(m->Eth0HTTPSPort(), 443);
  EXPECT_EQ(m->Eth0UPnPStatusCode(), -1);
  EXPECT_EQ(m->ModuleInfoParamsVersion(), -1);
  EXPECT_EQ(m->ServerThreadCount(), 0);
  // Read as "0.0.0.0", written as the empty text it is stored as.
  EXPECT_EQ(m->Eth0PrimaryDNS(), "0.0.0.0");
  m->ServerParamsToText();
  const auto params = nlohmann::json::parse(m->ServerParams0());
  // The count and the two positions pin the order of the parameters, which the snapshot keeps as a
  // list: index 29 is the 30th of 31.
  ASSERT_EQ(params["Params"].size(), 31u);
  EXPECT_EQ(params["Params"][0]["ParamName"], "PIRLedON");
  EXPECT_EQ(params["Params"][29]["ParamName"], "eth0_PrimaryDNS");
  EXPECT_EQ(params["Params"][29]["ParamValue"], "");
}

TEST_F(CameraModel, NoSecretIsBuiltIn) {
  // The file is still written, with its panel section, so this tests a missing camera section and
  // not a missing file.
  UseDefaults(dir.path(), camera_test::WithoutSection());
  auto m = Make();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->DeveloperKey(), "");
  EXPECT_EQ(m->UserCode(), "");
  EXPECT_EQ(m->ServerPassword(), "");
  EXPECT_EQ(m->ReceiverPassword(), "");
  EXPECT_EQ(m->WLan0PassPhrase(), "");
  // Without settings the strict choice holds: no plain HTTP, certificates checked.
  EXPECT_FALSE(CameraDefaults().AllowPlainHTTP);
  EXPECT_TRUE(CameraDefaults().VerifyCertificates);
}

// The image: 48 bytes, the PIR options at 16 to 19, written here from the layout.
std::vector<uint8_t> Image(uint8_t led, uint8_t sensitivity, uint8_t level, uint8_t reset) {
  // The filler 0xA5 makes a write outside bytes 16 to 19 show up when whole images are compared.
  std::vector<uint8_t> image(48, 0xA5);
  image[16] = led;
  image[17] = sensitivity;
  image[18] = level;
  image[19] = reset;
  return image;
}

TEST_F(CameraModel, PIROptionsFillFromTheImage) {
  struct Case {
    std::vector<uint8_t> image;
    bool led;
    uint8_t sensitivity, level;
    TCV47PIRReset reset;
  };
  // Any non-zero LED byte is on, as 0x80 shows. A sensitivity above 4 becomes 4 (7 and 255), while
  // a security level above 2 falls to 0 (3 and 200) and a reset above 3 becomes presNone (4).
  const Case cases[] = {
      {Image(1, 0, 1, 1), true, 0, 1, TCV47PIRReset::presNetworkSettings},
      {Image(0, 4, 2, 3), false, 4, 2, TCV47PIRReset::presFactoryDefaults},
      {Image(0x80, 7, 3, 0), true, 4, 0, TCV47PIRReset::presNone},
      {Image(0, 255, 0, 4), false, 4, 0, TCV47PIRReset::presNone},
      {Image(1, 3, 200, 2), true, 3, 0, TCV47PIRReset::presDeleteAllFiles},
  };
  for (const Case& c : cases) {
    auto m = Make();
    ASSERT_TRUE(m);
    m->EepromManager().EEpromFile().SetBytes(c.image);
    m->FillModule();
    EXPECT_EQ(m->PIRLedON(), c.led);
    EXPECT_EQ(m->PIRSensitivity(), c.sensitivity);
    EXPECT_EQ(m->PIRSecurityLevel(), c.level);
    EXPECT_EQ(m->PIRReset(), c.reset);
  }
}

TEST_F(CameraModel, PIROptionsUpdateTheImage) {
  auto m = Make();
  ASSERT_TRUE(m);
  m->EepromManager().EEpromFile().SetBytes(Image(0, 0, 0, 0));
  m->SetPIRLedON(true);
  m->SetPIRSensitivity(3);
  m->SetPIRSecurityLevel(2);
  m->SetPIRReset(TCV47PIRReset::presDeleteAllFiles);
  m->UpdateModule();
  const auto bytes = m->EepromManager().EEpromFile().Bytes();
  // Compares all 48 bytes: 1, 3, 2 and 2 at 16 to 19, the filler everywhere else.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), Image(1, 3, 2, 2));
  // The snapshot follows the properties.
  EXPECT_EQ(nlohmann::json::parse(m->ServerParams0())["Params"][1]["ParamValue"], 3);
}

TEST_F(CameraModel, SettersWithTheirOwnRules) {
  auto m = Make();
  ASSERT_TRUE(m);
  int notices = 0;
  m->SetOnChanged([&](netmsg::TPersistent*) { ++notices; });
  m->SetEth0PrimaryDNS("0.0.0.0");  // stored empty already: still a notice
  EXPECT_EQ(notices, 1);
  m->SetEth0PrimaryDNS("8.8.8.8");
  m->SetEth0PrimaryDNS("0.0.0.0");
  // One notice from before and one for each of the two calls above: 1 + 2.
  EXPECT_EQ(notices, 3);
  EXPECT_EQ(m->Eth0PrimaryDNS(), "0.0.0.0");

  m->SetLAN_IPString("10.0.0.5");
  // An empty or blank text is ignored, so the address set first survives both calls.
  m->SetLAN_IPString("");
  m->SetLAN_IPString(" \t ");
  EXPECT_EQ(m->LAN_IPString(), "10.0.0.5");

  m->SetWLan0UPnPEnabled(true);
  EXPECT_TRUE(m->PollWLan0UPnPStatus());
  // Enabling UPnP on one interface turns on its status poll and must not turn off the other's.
  m->SetEth0UPnPEnabled(true);
  EXPECT_TRUE(m->PollEth0UPnPStatus());
  EXPECT_TRUE(m->PollWLan0UPnPStatus());
}

TEST_F(CameraModel, TheSnapshotReaderPrefersTheServerList) {
  auto m = Make();
  ASSERT_TRUE(m);
  // CMSName is in both lists and the one under "Server" wins. Its name " cmsname " matches despite
  // case and spaces, and the unknown parameter is passed over without failing the rest.
  m->SetServerParams0(
      R"({"Params":[{"ParamName":"CMSName","ParamValue":"from params"}],)"
      R"("Server":{"ConfigurationParams":[{"ParamName":" cmsname ","ParamValue":"from server"},)"
      R"({"ParamName":"PIRSensitivity","ParamValue":3},{"ParamName":"Unknown","ParamValue":1}]}})");
  m->ServerParamsFromText();
  EXPECT_EQ(m->CMSName(), "from server");
  EXPECT_EQ(m->PIRSensitivity(), 3);
  // A text that does not parse leaves the defaults.
  m->SetServerParams0("{not json");
  m->ServerParamsFromText();
  // The reader does not keep earlier values: "from server" and 3 go back to the defaults, an empty
  // name and 2.
  EXPECT_EQ(m->CMSName(), "");
  EXPECT_EQ(m->PIRSensitivity(), 2);
}

TEST_F(CameraModel, DNSFeaturesAndComparisons) {
  struct Case {
    uint8_t version, revision;
    bool dns;
  };
  // The version counts before the revision: 1.36 lacks DNS support and 1.37 has it, and so has 2.0
  // although its revision is lower.
  for (const Case c : {Case{1, 36, false}, Case{1, 37, true}, Case{2, 0, true}}) {
    auto a = Make();
    auto b = Make();
    // Just a gets the version; b stays at 1.0, so the comparison follows the features of the
    // module it is called on. The differing versions do not count as a difference.
    a->SetVersion(c.version);
    a->SetRevision(c.revision);
    EXPECT_EQ(a->SupportDNSFeatures(), c.dns) << int(c.version) << "." << int(c.revision);
    // Another text than b's but the same address: the part "08" counts as 8.
    a->SetEth0PrimaryDNS("8.8.08.8");
    b->SetEth0PrimaryDNS("8.8.8.8");
    EXPECT_FALSE(a->ModuleIsDifferent(b.get()));
    b->SetEth0PrimaryDNS("1.1.1.1");
    EXPECT_EQ(a->ModuleIsDifferent(b.get()), c.dns);
    EXPECT_FALSE(a->ModuleIsDifferent(nullptr));
  }
  EXPECT_EQ(NormalizeIPAddress(""), "0.0.0.0");
  EXPECT_EQ(NormalizeIPAddress("010.000.1.x"), "10.0.1.0");
  EXPECT_EQ(NormalizeIPAddress("1.2.3"), "0.0.0.0");
}

TEST_F(CameraModel, ASavedParameterFileLoadsIntoAModuleOfThatSerial) {
  // The lower-case serial appears in upper case in the file name below, and b, given the serial in
  // upper case, may load the file.
  auto a = Make("00e0abcd");
  a->SetCMSName("Central");
  a->SetReceiverIPPort(5001);
  a->SetEth0PrimaryDNS("9.9.9.9");
  a->UpdateModule();
  const std::string folder = dir.path() + "/made/below";
  // Neither "made" nor "below" exists yet; saving creates both folders.
  ASSERT_EQ(a->SaveServerParamsToFile(folder), 0);
  const std::string file = folder + "/CVCAM_00E0ABCD.cfgdata";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Only the file itself: the temporary one was renamed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

  auto b = Make("00E0ABCD");
  ASSERT_EQ(b->LoadServerParamsFromFile(file), 0);
  EXPECT_EQ(b->CMSName(), "Central");
  EXPECT_EQ(b->ReceiverIPPort(), 5001);
  EXPECT_EQ(b->Eth0PrimaryDNS(), "9.9.9.9");
  EXPECT_FALSE(b->ModuleIsDifferent(a.get()));

  // Another serial, another extension's case, a missing file.
  auto other = Make("00E09999");
  EXPECT_LT(other->LoadServerParamsFromFile(file), 0);
  const std::string upper = folder + "/CVCAM_00E0ABCD.CFGDATA";
  // Same bytes and same serial, so the refusal comes from the extension's case alone.
  std::filesystem::copy_file(file, upper);
  EXPECT_LT(b->LoadServerParamsFromFile(upper), 0);
  EXPECT_LT(b->LoadServerParamsFromFile(folder + "/CVCAM_00E0ABCD_missing.cfgdata"), 0);
}

TEST_F(CameraModel, ParameterFilesOutsideTheLimitsAreRefused) {
  auto m = Make("00E01234");
  // Over 1 MiB, though it is a JSON object.
  const std::string big = dir.path() + "/CVCAM_00E01234.cfgdata";
  {
    // The name fits the serial and the content is valid JSON, so size is the one reason left:
    // 1048576 letters plus the surrounding text exceed 1 MiB.
    std::ofstream out(big);
    out << R"({"Params":[{"ParamName":"CMSName","ParamValue":")" << std::string(1u << 20, 'x') << R"("}]})";
  }
  EXPECT_LT(m->LoadServerParamsFromFile(big), 0);
  EXPECT_EQ(m->CMSName(), "");
  // No JSON object.
  {
    // Rewritten under the same name, so name and size now fit; an array parses but is not an
    // object.
    std::ofstream out(big, std::ios::trunc);
    out << "[1,2]";
  }
  EXPECT_LT(m->LoadServerParamsFromFile(big), 0);
  // A serial number that would lead the file out of its folder names no file.
  auto stray = Make("00E0/../../x");
  EXPECT_LT(stray->SaveServerParamsToFile(dir.path() + "/files"), 0);
}

TEST_F(CameraModel, JsonImagesCarryTheSnapshots) {
  auto m = Make();
  m->SetServerParams0(R"({"Params":[]})");
  m->SetServerParams1(R"({"ResultCode":0})");
  // ServerParams0 becomes the manager's file image and ServerParams1 its device image, each with
  // CR LF added at the end.
  TEEpromManager& json = m->GetJsonManager();
  const auto text = [](const TDSMemoryStream& s) {
    const auto bytes = s.Bytes();
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(text(json.EEpromFile()), "{\"Params\":[]}\r\n");
  EXPECT_EQ(text(json.EEpromDevice()), "{\"ResultCode\":0}\r\n");
  auto copy = Make();
  // Refused because the second stream is null; the call below gives both.
  EXPECT_FALSE(copy->CopyJsonData(&json.EEpromFile(), nullptr));
  EXPECT_TRUE(copy->CopyJsonData(&json.EEpromFile(), &json.EEpromDevice()));
  // The added line end is copied too, so the text is two characters longer than the one set in m.
  EXPECT_EQ(copy->ServerParams0(), "{\"Params\":[]}\r\n");
  EXPECT_EQ(copy->ServerParams1(), "{\"ResultCode\":0}\r\n");
}

TEST_F(CameraModel, AssignAndPasteCopyTheirFields) {
  auto a = Make();
  a->SetCMSName("A");
  a->SetWLan0SSID("net");
  a->SetEth0Gateway("10.0.0.1");
  a->SetMACAddress("00:11");
  auto b = Make();
  // Assign takes the gateway along, which PasteModuleProgramming below leaves out.
  b->Assign(*a);
  EXPECT_EQ(b->CMSName(), "A");
  EXPECT_EQ(b->Eth0Gateway(), "10.0.0.1");
  EXPECT_EQ(b->MACAddress(), "00:11");
  EXPECT_EQ(b->Eth0PrimaryDNS(), "0.0.0.0");
  auto c = Make();
  EXPECT_TRUE(c->PasteModuleProgramming(a.get()));
  EXPECT_EQ(c->CMSName(), "A");
  EXPECT_EQ(c->WLan0SSID(), "net");
  EXPECT_EQ(c->Eth0Gateway(), "");  // not pasted
  // Pasting also brings the snapshot up to date, so it holds the pasted name without a call to
  // UpdateModule here.
  EXPECT_NE(c->ServerParams0().find("\"CMSName\",\"ParamValue\":\"A\""), std::string::npos);
}

}  // namespace cv47_object_model_test
