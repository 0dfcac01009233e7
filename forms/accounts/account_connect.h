// Connecting an account: the program's monitoring window is set up for the account and, when
// asked, connects to its panel with the logged-in operator's id. The main window runs it for
// its connect commands and for the accounts window's OnConnectAccountClick.
#pragma once

namespace receiver {
class TDMHalvionReceiver;
class THVXReceiverAccount;
}  // namespace receiver

namespace forms {

enum class TAccountConnectResult {
  NotControllable,      // no account, or panel control off: nothing done
  NoRights,             // the caller shows text 1005
  NoMonitoringWindow,   // none registered: a log line, nothing else
  Shown,                // Init only
  Connected,            // Init and ConnectAccount succeeded
  ConnectFailed,        // ConnectAccount gave a negative code
};

TAccountConnectResult ConnectMonitoringAccount(receiver::TDMHalvionReceiver& DM, receiver::THVXReceiverAccount* Account,
                                               bool Connect);

}  // namespace forms
