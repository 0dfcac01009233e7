// Serial ports over pseudo-terminals, the local-address seam and the numeric reading.
#include "forms/settings/settings_rules.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace settings_rules_test {

// Undoes what a test leaves in the process and on disk. Environment variables would otherwise
// redirect ports 5 to 7 for later tests too.
class Ports : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int n : {5, 6, 7}) unsetenv(("HN_SERIAL_PORT_" + std::to_string(n)).c_str());
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    std::filesystem::remove(plain_);
  }
  int master_ = -1, slave_ = -1;
  // The process id in the name keeps parallel test runs from sharing the file.
  std::filesystem::path plain_ = std::filesystem::temp_directory_path() / ("hrvs_settings_plain_" + std::to_string(::getpid()));
};

TEST_F(Ports, APortIsListedByItsDeviceOnlyWhenItIsATerminal) {
  char name[256] = {};
  // A pseudo-terminal passes as a real terminal without hardware. Both ends stay open until
  // TearDown, so the device exists during the checks.
  ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
  std::ofstream(plain_) << "not a terminal";
  setenv("HN_SERIAL_PORT_5", name, 1);
  setenv("HN_SERIAL_PORT_6", "/nonexistent/tty", 1);
  setenv("HN_SERIAL_PORT_7", plain_.c_str(), 1);
  EXPECT_EQ(forms::SerialPortDevice(5), name);
  // Without a variable, port n maps to ttyS(n-1): port 8 gives ttyS7.
  EXPECT_EQ(forms::SerialPortDevice(8), "/dev/ttyS7");

  const std::vector<forms::TSerialPort> present = forms::EnumerateSerialPorts();
  bool found = false;
  for (const forms::TSerialPort& port : present) {
    EXPECT_NE(port.Number, 6);
    EXPECT_NE(port.Number, 7);
    if (port.Number == 5) {
      found = true;
      EXPECT_EQ(port.DisplayName, std::string(name) + " (COM5)");
    }
  }
  EXPECT_TRUE(found);
  const std::vector<std::string> items = forms::SerialPortItems(present);
  // There is one item for each port from 1 to 32, at index number - 1. Ports that are not present
  // keep the plain COM name.
  ASSERT_EQ(items.size(), 32u);
  EXPECT_EQ(items[4], std::string(name) + " (COM5)");
  EXPECT_EQ(items[5], "COM6");
  EXPECT_EQ(items[6], "COM7");
  EXPECT_EQ(forms::SerialPortItems({})[31], "COM32");
}

TEST(LocalAddresses, LoopbackIsLeftOutAndTheSeamReplacesTheSource) {
  // rfind with position 0 matches only at the start, so a result of 0 would mean a loopback
  // address.
  for (const std::string& address : forms::GetLocalIPAddresses()) EXPECT_NE(address.rfind("127.", 0), 0u) << address;
  // The replacement's result is returned unfiltered, even for a loopback address.
  forms::SetLocalIPAddressesForTesting([] { return std::vector<std::string>{"127.0.0.1"}; });
  EXPECT_EQ(forms::GetLocalIPAddresses(), std::vector<std::string>{"127.0.0.1"});
  // Clears the global replacement for the tests that follow.
  forms::SetLocalIPAddressesForTesting({});
}

TEST(WholeNumbers, OnlyDigitsWithinTheRangeAreRead) {
  // An empty value means refused. Blanks around the digits are accepted, blanks between them are
  // not, and the 20-digit case does not fit in 64 bits.
  struct Case {
    const char* text;
    int64_t min, max;
    std::optional<int64_t> value;
  } cases[] = {
      {"10001", 1, 65535, 10001}, {" 25 ", 1, 65535, 25}, {"65535", 1, 65535, 65535},
      {"70000", 1, 65535, {}},    {"0", 1, 65535, {}},    {"", 1, 65535, {}},
      {"1 2", 0, 99, {}},         {"-5", 0, 99, {}},      {"1e3", 0, 9999, {}},
      {"99999999999999999999", 0, 99, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(forms::ReadWholeNumber(c.text, c.min, c.max), c.value) << c.text;
}

}  // namespace settings_rules_test
