/*
 * Takes one account to the monitoring window through a fixed chain of checks: account and its
 * panel control, the operator's rights, the window itself. The first check that fails decides the
 * result, so the window is not touched until all have passed.
 */
#include "forms/accounts/account_connect.h"

#include <cstdint>
#include <string>

#include "foundation/helpers.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/records/receiver_accounts.h"

namespace forms {

namespace {

// The account number as the monitoring window takes it: its first four hex digits.
uint32_t MonitoringAccountNo(const receiver::THVXReceiverAccount& Account) {
  uint32_t value = 0;
  // Read from the left, "12AF" gives 0x12AF, which is 4783. A text shorter than four digits gives
  // the value of the digits it has, and one character that is not a hex digit makes the whole
  // number 0.
  for (char c : Account.AccountNoText().substr(0, 4)) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return 0;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

}  // namespace

TAccountConnectResult ConnectMonitoringAccount(receiver::TDMHalvionReceiver& DM, receiver::THVXReceiverAccount* Account,
                                               bool Connect) {
  if (!Account || !Account->PanelControlEnabled()) return TAccountConnectResult::NotControllable;
  bool connected = false;
  if (!DM.CurrentOperatorCanConnectAccount(Account, connected)) return TAccountConnectResult::NoRights;
  receiver::IMonitoringWindow* window = DM.MonitoringWindows.MonitoringInterface(true);
  if (!window) {
    foundation::DebugOutput("Accounts: no monitoring window to connect account " + Account->AccountNoText().substr(0, 4));
    return TAccountConnectResult::NoMonitoringWindow;
  }
  window->Init(Account);
  if (!Connect) return TAccountConnectResult::Shown;
  const int32_t result = window->ConnectAccount(DM.CurrentOperatorID(), MonitoringAccountNo(*Account), std::string());
  return result < 0 ? TAccountConnectResult::ConnectFailed : TAccountConnectResult::Connected;
}

}  // namespace forms
