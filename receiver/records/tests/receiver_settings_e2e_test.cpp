// The settings configure the real libHVNET.so as the receiver program does: a settings file
// of a temporary installation is written and read back, its channel records and deciphered
// secrets go to the driver through its exports, a host thread starts each channel when its
// configuration is answered, a simulated panel IP module registers with the receiver
// password, and the simulated GSM modem is given the SIM PIN.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/testing/driver_support.h"
#include "driver/testing/hvnet_library.h"
#include "driver/testing/log_capture.h"
#include "foundation/application_environment.h"
#include "platform/text_utf16.h"
#include "receiver/records/receiver_settings.h"
#include "tools/peers/gsm_modem_sim.h"
#include "tools/peers/ip_module_sim.h"

namespace receiver_settings_e2e_test {

using namespace std::chrono_literals;
using hvnet_test::Exports;
namespace fs = std::filesystem;

constexpr auto kLimit = 30s;
constexpr int kSerialPort = 43;
const std::string kPin = "7391";

// The host program's thread: every newly configured channel is started.
void StartNewChannels(const platform::ThreadMessage& msg) {
  if (msg.lParam != 1) return;
  switch (msg.message) {
    case WM_WANConfigured: Exports().StartWAN(); break;
    case WM_OutputDeviceConfigured: Exports().StartOutput(); break;
    case WM_CMSDeviceConfigured: Exports().StartCMS(); break;
    case WM_GPRSModemConfigured: Exports().StartSMSModem(); break;
    default: break;
  }
}

// The PIN as a word of its own: four digits inside a longer run of hexadecimal digits (a
// frame's dump, a cipher text) are chance, not the PIN.
bool ShowsPin(const std::string& text) {
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  for (size_t at = text.find(kPin); at != std::string::npos; at = text.find(kPin, at + 1)) {
    const bool before = at > 0 && hex(text[at - 1]);
    const bool after = at + kPin.size() < text.size() && hex(text[at + kPin.size()]);
    if (!before && !after) return true;
  }
  return false;
}

std::string FolderText(const fs::path& folder) {
  std::string all;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return all;
}

class ReceiverSettingsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Exports().Loaded()) << Exports().Error();
    root_ = folder_.Path();
    ASSERT_FALSE(root_.empty());
    ::setenv("HRVS_DATA_DIR", (root_ / "share").c_str(), 1);
    ASSERT_TRUE(foundation::CreateDataCfgIfMissing((root_ / "share").string()));
    foundation::InitApplicationPaths((root_ / "bin" / "hrvs7").string(), (root_ / "share").string(),
                                     (root_ / "docs").string());
    ASSERT_TRUE(foundation::CreateApplicationStructure());
    fs::create_directories(root_ / "logs");

    peers::GsmModemSimOptions modem;
    modem.pin = kPin;
    sim_ = std::make_unique<peers::GsmModemSim>(modem);
    std::string error;
    ASSERT_TRUE(sim_->Open(&error)) << error;
    ::setenv(("HN_SERIAL_PORT_" + std::to_string(kSerialPort)).c_str(), sim_->SlavePath().c_str(), 1);
  }
  void TearDown() override {
    Exports().FreeHVNETDriver();
    TMemoryLogParameters off{{0, 0}};
    Exports().ConfigureMemoryLog(&off);
    sim_.reset();
    ::unsetenv(("HN_SERIAL_PORT_" + std::to_string(kSerialPort)).c_str());
    ::unsetenv("HRVS_DATA_DIR");
  }

  hvnet_test::TempFolder folder_;
  hvnet_test::AccountKeyFile accountKey_;
  hvnet_test::LogCapture log_;
  fs::path root_;
  std::unique_ptr<peers::GsmModemSim> sim_;
  hvnet_test::HostThread host_{kLimit, StartNewChannels};
};

TEST_F(ReceiverSettingsEndToEnd, TheSettingsFileConfiguresTheDriverAndItsChannels) {
  // A new installation: the first read draws the receiver password; the operator sets up
  // the channels and the SIM PIN; the file is written and read back by a fresh object.
  const std::string iniFile = foundation::ApplicationEnvironment.FolderDocGUIDIni + receiver::kSettingsFileName;
  {
    receiver::THVXReceiverSettings setup;
    setup.IniFileName = iniFile;
    ASSERT_EQ(setup.ReadFromIniFile(""), 0);
    setup.SrvListeningAddress = "127.0.0.1";
    setup.IPPort = 0;  // a port of the library's choice
    setup.OutputType = totIP;
    setup.OutputIPAddress = "127.0.0.1";
    setup.OutputIPPort = hvnet_test::FreeTcpPort();
    setup.OutputFormat = tdpADEMCO685;
    setup.CMSInputEnabled = true;
    setup.CMSInputType = totIP;
    setup.CMSInputIPPort = hvnet_test::FreeTcpPort();
    setup.GPRSEnabled = true;
    setup.GPRSCOMPort = kSerialPort;
    setup.GPRSBaudRate = 115200;
    ASSERT_TRUE(setup.SetSIMCardPin(kPin));
    ASSERT_EQ(setup.WriteToInifile(""), 0);
  }
  struct stat st {};
  ASSERT_EQ(::stat(iniFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  receiver::THVXReceiverSettings settings;
  settings.IniFileName = iniFile;
  ASSERT_EQ(settings.ReadFromIniFile(""), 0);
  const std::string password = settings.IPRPassword();
  ASSERT_EQ(password.size(), 6u);

  // The driver configured as the host does.
  Exports().InitHVNETDriverEx(host_.Id(), 0, 0);
  TMemoryLogParameters memoryLog{{1, 0}};
  ASSERT_EQ(Exports().ConfigureMemoryLog(&memoryLog), 0);
  TFileLogParameters fileLog{{1, 0}, 10, 1, 1};
  const std::u16string logDir = platform::Utf8ToUtf16((root_ / "logs").string());
  Exports().ConfigureFileLog(&fileLog, logDir.c_str());
  const std::u16string widePassword = platform::Utf8ToUtf16(password);
  Exports().ConfigureHVNETPassword(widePassword.c_str(), static_cast<int32_t>(widePassword.size()));
  TSecurityProfileEx profile{1, 30, 3, 10, 90, 10, 3};
  Exports().ConfigureSecurityProfileEx(&profile);

  TWAN_Parameters wan{};
  ASSERT_EQ(settings.WANParamsToStruct(wan), 0);
  Exports().ConfigureWAN(&wan);
  const auto wanConfigured = host_.WaitFor(WM_WANConfigured);
  ASSERT_TRUE(wanConfigured);
  EXPECT_EQ(wanConfigured->lParam, 1);
  const auto listening = host_.WaitFor(WM_WANListening);
  ASSERT_TRUE(listening);
  const auto wanPort = static_cast<uint16_t>(listening->wParam);
  ASSERT_NE(wanPort, 0);

  TOutputDevice_Parameters output{};
  ASSERT_EQ(settings.OutputDeviceParamsToStruct(output), 0);
  Exports().ConfigureOutputDevice(&output);
  const auto outputConfigured = host_.WaitFor(WM_OutputDeviceConfigured);
  ASSERT_TRUE(outputConfigured);
  EXPECT_EQ(outputConfigured->lParam, 1);
  EXPECT_TRUE(host_.WaitFor(WM_OutputListening)) << "the output channel started";

  TOutputDevice_Parameters cms{};
  ASSERT_EQ(settings.CMSParamsToStruct(cms), 0);
  Exports().ConfigureCMSDevice(&cms);
  const auto cmsConfigured = host_.WaitFor(WM_CMSDeviceConfigured);
  ASSERT_TRUE(cmsConfigured);
  EXPECT_EQ(cmsConfigured->lParam, 1);

  // The modem is given the deciphered PIN.
  const std::u16string init = platform::Utf8ToUtf16(settings.GPRSModemConfigString);
  Exports().ConfigureGPRSModemInitStrings(init.c_str(), static_cast<int32_t>(init.size()));
  TGPRSModem_Parameters modem{};
  ASSERT_EQ(settings.GPRSModemParamsToStruct(modem), 0);
  Exports().ConfigureGPRSModem(&modem);
  ASSERT_TRUE(host_.WaitFor(WM_GPRSModemConfigured));
  ASSERT_TRUE(sim_->WaitForSmsRouted(kLimit));
  EXPECT_TRUE(sim_->PinEntered());
  bool pinCommand = false;
  for (const auto& command : sim_->Commands())
    if (command.rfind("AT+CPIN=", 0) == 0 && command.find(kPin) != std::string::npos) pinCommand = true;
  EXPECT_TRUE(pinCommand);

  // The panel IP module registers with the receiver password of this installation.
  peers::IpModuleSimOptions options;
  options.password = password;
  peers::IpModuleSim panel(options);
  std::string error;
  ASSERT_TRUE(panel.Open("127.0.0.1", wanPort, &error)) << error;
  ASSERT_TRUE(panel.Register(10s, &error)) << error;
  const auto registered = host_.WaitFor(WM_AccountRegistration);
  ASSERT_TRUE(registered);

  // The PIN is in no log: the network library's, the driver's file log, the settings' lines.
  const auto lines = log_.Take();
  EXPECT_FALSE(lines.empty()) << "the driver logged the modem's set-up";
  for (const auto& line : lines) EXPECT_FALSE(ShowsPin(line.text)) << line.text;
  EXPECT_FALSE(ShowsPin(FolderText(root_ / "logs")));
  for (const auto& line : settings.ErrorLines()) EXPECT_FALSE(ShowsPin(line)) << line;
}

}  // namespace receiver_settings_e2e_test
