// Registrations around one that stalled: a module that asked for its transaction id and
// never went on leaves an account without an account number, which must not make later
// registrations duplicates; real duplicates are still found. And the error line that tells
// the operator that a receiver without a password lets anyone register.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "driver/account_registry.h"
#include "driver/driver_settings.h"
#include "driver/registration.h"
#include "driver/testing/driver_support.h"
#include "driver/testing/log_capture.h"
#include "driver/tests/reporting_fixture.h"

namespace registration_stalled_test {

using hvnet_test::Int32;
using hvnet_test::ReportingFixture;

class RegistrationAfterStall : public ReportingFixture {
 protected:
  void SetUp() override {
    ReportingFixture::SetUp();
    hvnet_test::AddDefaultProfile(*receiver_);
  }

  static peers::IpModuleSimOptions Module(uint8_t macLast, uint8_t version,
                                          std::array<uint8_t, 4> accountNo,
                                          std::array<uint8_t, 4> panelSerialNo = {1, 2, 3, 4}) {
    peers::IpModuleSimOptions options;
    options.password = "secret";
    options.mac[5] = macLast;
    options.version = version;
    options.accountNo = accountNo;
    options.panelSerialNo = panelSerialNo;
    return options;
  }

  // The transaction id request alone: the module stops there.
  void Stall(peers::IpModuleSim& sim) {
    ASSERT_TRUE(Exchange(sim, 4, 0x20, Int32(0), 2, sim.PasswordKey(2)));
  }

  // The three registration steps; the status of the registration information reply.
  uint16_t Register(peers::IpModuleSim& sim) {
    const auto key = sim.PasswordKey(2);
    auto r21 = Exchange(sim, 4, 0x20, Int32(sim.Echo()), 2, key);
    EXPECT_TRUE(r21);
    if (!r21) return 0xFFFF;
    auto body = sim.RegistrationInfoBody();
    body[4] = r21->body.at(4);
    auto r23 = Exchange(sim, 4, 0x22, body, 2, key);
    EXPECT_TRUE(r23);
    if (!r23 || r23->body.size() < 39) return 0xFFFF;
    EXPECT_TRUE(Exchange(sim, 4, 0x24, Int32(sim.Echo()), 2, key));
    return static_cast<uint16_t>(r23->body[37] | (r23->body[38] << 8));
  }
};

TEST_F(RegistrationAfterStall, LaterPanelsOfEitherVersionRegister) {
  peers::IpModuleSim stalled(Module(0x01, 1, {0x11, 0x11, 0x11, 0x11}));
  Stall(stalled);
  const TNXIPRAccount* half =
      receiver_->fAccounts.GetTNXIPRAccount(stalled.Options().mac, tartIP);
  ASSERT_NE(half, nullptr);
  ASSERT_TRUE(half->fAccountNo.empty());

  struct Case {
    const char* name;
    peers::IpModuleSimOptions options;
    uint16_t status;
  } cases[] = {
      {"version 1, new number", Module(0x10, 1, {0x12, 0x34, 0x56, 0x78}), ipr::kRegistrationAccepted},
      {"version 2, new number", Module(0x20, 2, {0x23, 0x45, 0x67, 0x89}, {9, 8, 7, 6}),
       ipr::kRegistrationAccepted},
      // Real duplicates are still found: the numbers just registered, from other modules.
      {"version 1, number taken by another MAC", Module(0x11, 1, {0x12, 0x34, 0x56, 0x78}),
       ipr::kRegistrationDuplicate},
      {"version 2, number taken with another serial",
       Module(0x21, 2, {0x23, 0x45, 0x67, 0x89}, {5, 5, 5, 5}), ipr::kRegistrationDuplicate},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    peers::IpModuleSim sim(c.options);
    EXPECT_EQ(Register(sim), c.status);
  }
  // The stalled module can still finish its own registration later.
  EXPECT_EQ(Register(stalled), ipr::kRegistrationAccepted);
}

TEST_F(RegistrationAfterStall, ImportDuplicateRemovalLeavesAStalledAccountAlone) {
  peers::IpModuleSim stalled(Module(0x01, 1, {0x11, 0x11, 0x11, 0x11}));
  Stall(stalled);
  TNXIPRAccount* found = nullptr;
  const std::vector<uint8_t> number = {0x12, 0x34, 0x56, 0x78};
  const std::vector<uint8_t> mac = {0, 0x1B, 0x9D, 0x10, 0x20, 0x99};
  EXPECT_EQ(receiver_->fAccounts.GetDuplicateAccountByMAC(number, mac, found), HVNET_E_FAIL);
  EXPECT_EQ(found, nullptr);
  const std::vector<uint8_t> serial = {9, 9, 9, 9};
  EXPECT_EQ(receiver_->fAccounts.GetDuplicateAccountBySerial(number, serial, found), HVNET_E_FAIL);
  EXPECT_EQ(found, nullptr);
}

// ---------------------------------------------------------------------------------------

class OpenRegistration : public ReportingFixture {
 protected:
  void SetUp() override {
    ReportingFixture::SetUp();
    hvnet::SetMemoryLogParameters({{1, 0}});
  }
  void TearDown() override {
    hvnet::ResetLibrarySettings();
    ReportingFixture::TearDown();
  }

  size_t ErrorLines() {
    const auto lines = log_.Take();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const auto& line) {
      return line.level == hvnet_test::kError;
    }));
  }

  hvnet_test::LogCapture log_;
};

TEST_F(OpenRegistration, AStartWithoutPasswordSaysSo) {
  struct Case {
    const char* name;
    std::u16string password;
    bool open;
  } cases[] = {
      {"no password", u"", true},
      {"a password", u"secret", false},
      {"a password removed again", u"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    receiver_->ConfigureHVNETPassword(c.password.c_str(), static_cast<int32_t>(c.password.size()));
    log_.Take();
    EXPECT_EQ(ipr::WarnWhenRegistrationIsOpen(*receiver_), c.open);
    EXPECT_EQ(ErrorLines(), c.open ? 1u : 0u);
  }
}

}  // namespace registration_stalled_test
