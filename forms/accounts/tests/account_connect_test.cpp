// Connecting an account through the data module's monitoring window, with a fake window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/accounts/account_connect.h"
#include "forms/logic/tests/login_fixture.h"
#include "receiver/records/receiver_accounts.h"

namespace account_connect_test {

using receiver::THVXReceiverAccount;
using receiver::TCMSxml;

class FakeMonitoring : public receiver::IMonitoringWindow {
 public:
  std::vector<std::string> Calls;
  int32_t ConnectOperator = -1;
  uint32_t ConnectNumber = 0;
  THVXReceiverAccount* Shown = nullptr;

  THVXReceiverAccount* Account() const override { return Shown; }
  THVXReceiverAccount* GetPanelAccount(uint32_t) const override { return nullptr; }
  bool GetAccountConnectedStatus() const override { return false; }
  void Init(THVXReceiverAccount* A) override { Calls.push_back("Init"), Shown = A; }
  int32_t ConnectAccount(int32_t OperatorID, uint32_t AccountNo, const std::string&) override {
    Calls.push_back("ConnectAccount");
    ConnectOperator = OperatorID;
    ConnectNumber = AccountNo;
    return 0;
  }
  int32_t DisconnectAccount(int32_t) override { return 0; }
  int32_t ArmAreas(int32_t, uint32_t) override { return 0; }
  int32_t ForceArmArea(int32_t, uint32_t) override { return 0; }
  int32_t InstantArmArea(int32_t, uint32_t) override { return 0; }
  int32_t StayArmArea(int32_t, uint32_t) override { return 0; }
  int32_t SleepArmArea(int32_t, uint32_t) override { return 0; }
  int32_t DisarmArea(int32_t, uint32_t) override { return 0; }
  int32_t BypassZones(int32_t, const std::vector<int32_t>&) override { return 0; }
  int32_t ClearBypassZones(int32_t, const std::vector<int32_t>&) override { return 0; }
  int32_t TurnOnPGM(int32_t, const std::vector<int32_t>&, bool) override { return 0; }
  int32_t TurnOffPGM(int32_t, const std::vector<int32_t>&, bool) override { return 0; }
  int32_t LockDoor(int32_t, const std::vector<int32_t>&) override { return 0; }
  int32_t UnlockDoorSteady(int32_t, const std::vector<int32_t>&) override { return 0; }
  int32_t UnlockDoorTimed(int32_t, const std::vector<int32_t>&) override { return 0; }
  int32_t DisableDoor(int32_t, const std::vector<int32_t>&) override { return 0; }
  int32_t EnableDoor(int32_t, const std::vector<int32_t>&) override { return 0; }
  int32_t GetPanelDefinition(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetPanelLabel(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetPanelUserLabel(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetPanelDateTime(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetAreaStatus(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetZoneStatus(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetPanelTroubles(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetDoorStatus(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetPGMStatus(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t SetPanelDateTime(int32_t, uint32_t, platform::DateTime) override { return 0; }
  int32_t AddPanelUser(int32_t, uint32_t, bool&, TCMSxml&, const TCMSxml&) override { return 0; }
  int32_t GetPanelUser(int32_t, uint32_t, bool&, TCMSxml&, const TCMSxml&) override { return 0; }
  int32_t ModifyPanelUser(int32_t, uint32_t, bool&, TCMSxml&, const TCMSxml&) override { return 0; }
  int32_t DeletePanelUser(int32_t, uint32_t, bool&, TCMSxml&, const TCMSxml&) override { return 0; }
};

class AccountConnect : public login_fixture::LoginDatabase {};

TEST_F(AccountConnect, InitAndConnectWithTheOperatorsIdOnlyWithAWindowAndRights) {
  AddOperators({"oper"});
  THVXReceiverAccount account;
  foundation::TMemoryStream number(std::string("\x12\x34\x00\x00", 4));
  account.SetAccountNo(&number);
  dm_->SetCurrentOperatorID(0);
  EXPECT_EQ(forms::ConnectMonitoringAccount(*dm_, &account, true), forms::TAccountConnectResult::NotControllable);
  account.SetPanelControlEnabled(true);
  // No monitoring window registered: nothing beyond a log line.
  EXPECT_EQ(forms::ConnectMonitoringAccount(*dm_, &account, true), forms::TAccountConnectResult::NoMonitoringWindow);

  FakeMonitoring fake;
  dm_->MonitoringWindows.SetMonitoringFactory([&](bool) { return &fake; });
  EXPECT_EQ(forms::ConnectMonitoringAccount(*dm_, &account, false), forms::TAccountConnectResult::Shown);
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"Init"}));

  const int32_t oper = dm_->HVXReceiverOperatorList()->GetItem(dm_->HVXReceiverOperatorList()->Count() - 1)->OperatorID;
  dm_->SetCurrentOperatorID(oper);  // medium: low-security panels
  EXPECT_EQ(forms::ConnectMonitoringAccount(*dm_, &account, true), forms::TAccountConnectResult::Connected);
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"Init", "Init", "ConnectAccount"}));
  EXPECT_EQ(fake.Shown, &account);
  EXPECT_EQ(fake.ConnectOperator, oper);
  EXPECT_EQ(fake.ConnectNumber, 0x1234u);

  account.SetPanelSecurityLevel(receiver::pgHighSecurity);
  EXPECT_EQ(forms::ConnectMonitoringAccount(*dm_, &account, true), forms::TAccountConnectResult::NoRights);
  dm_->SetCurrentOperatorID(4711);  // a guest
  account.SetPanelSecurityLevel(receiver::pgLowSecurity);
  EXPECT_EQ(forms::ConnectMonitoringAccount(*dm_, &account, true), forms::TAccountConnectResult::NoRights);
  EXPECT_EQ(fake.Calls.size(), 3u);
}

}  // namespace account_connect_test
