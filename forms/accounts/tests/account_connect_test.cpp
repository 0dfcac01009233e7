// Connecting an account through the data module's monitoring window, with a fake window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/accounts/account_connect.h"
#include "forms/logic/tests/login_fixture.h"
#include "receiver/datamodule/testing/fake_monitoring.h"
#include "receiver/records/receiver_accounts.h"

namespace account_connect_test {

using receiver::THVXReceiverAccount;
using receiver::TCMSxml;

using fake_monitoring::FakeMonitoring;

// Adds nothing to the login fixture; it only gives the suite its name.
class AccountConnect : public login_fixture::LoginDatabase {};

// The steps build on each other: one account is used throughout, and up to the successful connect
// each step removes what stopped the one before.
TEST_F(AccountConnect, InitAndConnectWithTheOperatorsIdOnlyWithAWindowAndRights) {
  AddOperators({"oper"});
  THVXReceiverAccount account;
  // The explicit length keeps the two zero bytes, which a plain C string would drop. The first two
  // bytes come back as 0x1234 in the connect call below.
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
  // With the last argument false the window is set up for the account but not told to connect.
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"Init"}));

  const int32_t oper = dm_->HVXReceiverOperatorList()->GetItem(dm_->HVXReceiverOperatorList()->Count() - 1)->OperatorID;
  dm_->SetCurrentOperatorID(oper);  // medium: low-security panels
  EXPECT_EQ(forms::ConnectMonitoringAccount(*dm_, &account, true), forms::TAccountConnectResult::Connected);
  // Calls accumulate over the whole test: the first Init belongs to the call above.
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"Init", "Init", "ConnectAccount"}));
  EXPECT_EQ(fake.Shown, &account);
  EXPECT_EQ(fake.ConnectOperator, oper);
  EXPECT_EQ(fake.ConnectNumber, 0x1234u);

  account.SetPanelSecurityLevel(receiver::pgHighSecurity);
  EXPECT_EQ(forms::ConnectMonitoringAccount(*dm_, &account, true), forms::TAccountConnectResult::NoRights);
  dm_->SetCurrentOperatorID(4711);  // a guest
  account.SetPanelSecurityLevel(receiver::pgLowSecurity);
  EXPECT_EQ(forms::ConnectMonitoringAccount(*dm_, &account, true), forms::TAccountConnectResult::NoRights);
  // Both refusals came before the window was touched, so the count is still the three calls from
  // above.
  EXPECT_EQ(fake.Calls.size(), 3u);
}

}  // namespace account_connect_test
