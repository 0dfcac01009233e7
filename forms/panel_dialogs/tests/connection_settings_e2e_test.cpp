// The connection settings dialog end to end: opened for the monitored account as the
// monitoring window opens it, on a data module whose accounts live in a real SQLite file.
// What OK writes reaches the account, the database (read back into a fresh list) and the
// panel description the host copies it into.
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "forms/panel_dialogs/connection_settings_form.h"
#include "foundation/app_message.h"
#include "foundation/streams.h"
#include "platform/main_loop.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/site_manager_services.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_profiles.h"

namespace connection_settings_e2e_test {

namespace fs = std::filesystem;

// The monitoring window's part: the dialog for its account, the values copied into the
// panel description on OK, the dialog freed in every case.
int OpenConnectionSettings(receiver::TDMHalvionReceiver& DM, int32_t AccountID, receiver::TPanelInfo& Panel,
                           const std::function<void(forms::TfrmConnectionSettings&)>& Operator) {
  auto dialog = std::make_unique<forms::TfrmConnectionSettings>(nullptr, DM);
  receiver::THVXReceiverAccount* account = DM.HVXReceiverAccountList()->GetAccount(AccountID);
  if (account) dialog->Init(account);
  QTimer::singleShot(0, dialog.get(), [&] { Operator(*dialog); });
  const int result = dialog->exec();
  if (result == foundation::mrOk && account) {
    Panel.SetLanguageID(account->LanguageID());
    Panel.ConnectSocketParams().Port = account->PanelIPPort();
    Panel.ConnectQP903Params().Password = account->PanelIPPassword();
    Panel.SelectedConnectionType = receiver::TConnectionType::ctIPSocket;
  }
  return result;
}

}  // namespace connection_settings_e2e_test

using namespace connection_settings_e2e_test;

TEST(ConnectionSettingsEndToEnd, ValuesReachTheAccountAndTheDatabase) {
  const fs::path root = test_installation::MakeTestInstallation("connection_settings_e2e");
  receiver::TReceiverDatabase db;
  db.OpenAllTables((root / "Data").string() + "/", (root / "DefData").string() + "/");
  platform::MainLoop loop;
  receiver::TLoopMainThread main(loop);
  {
    receiver::TDMHalvionReceiver dm(main, quiet_driver::QuietDriver());
    ASSERT_EQ(dm.DataModuleCreate(), 0);
    dm.SetReceiverDatabase(&db);
    auto account = std::make_unique<receiver::THVXReceiverAccount>();
    account->SetAccountID(41);
    foundation::TMemoryStream number(std::string("\x04\x21\x00\x00", 4));
    account->SetAccountNo(&number);
    account->SetPanelIPPort(10000);
    account->SetPanelUserCode("1234");
    account->SetLanguageID(0);
    dm.HVXReceiverAccountList()->Add(std::move(account));
    ASSERT_EQ(dm.SaveAccountsToDB(), 0);

    receiver::TPanelInfo panel;
    const int result = OpenConnectionSettings(dm, 41, panel, [](forms::TfrmConnectionSettings& dialog) {
      dialog.txtPort->setText("10555");
      dialog.txtIPPassword->setText("k8s2m1");
      dialog.edtUserCode->setText("5678");
      dialog.SetLanguageID(7);
      dialog.btnOK->click();
    });
    ASSERT_EQ(result, foundation::mrOk);
    const receiver::THVXReceiverAccount* held = dm.HVXReceiverAccountList()->GetAccount(41);
    EXPECT_EQ(held->PanelIPPort(), 10555);
    EXPECT_EQ(held->PanelIPPassword(), "k8s2m1");
    EXPECT_EQ(held->PanelUserCode(), "5678");
    EXPECT_EQ(held->LanguageID(), 7);
    EXPECT_EQ(panel.ConnectSocketParams().Port, 10555);
    EXPECT_EQ(panel.ConnectQP903Params().Password, "k8s2m1");
    EXPECT_EQ(panel.LanguageID(), 7);

    // A refused port writes nothing anywhere.
    std::vector<std::string> messages;
    foundation::SetAppMessageHook([&](const std::string& Msg, const std::string&, foundation::TMsgDlgType,
                                      const std::vector<foundation::TMsgDlgBtn>&, const std::vector<std::string>&) {
      messages.push_back(Msg);
      return foundation::mrOk;
    });
    receiver::TPanelInfo untouched;
    const int refused = OpenConnectionSettings(dm, 41, untouched, [](forms::TfrmConnectionSettings& dialog) {
      dialog.txtPort->setText("70000");
      dialog.edtUserCode->setText("0000");
      dialog.btnOK->click();
      dialog.btnCancel->click();
    });
    foundation::SetAppMessageHook({});
    EXPECT_NE(refused, foundation::mrOk);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(held->PanelUserCode(), "5678");
    EXPECT_EQ(untouched.ConnectSocketParams().Port, 10000);  // the default
    dm.DataModuleDestroy();
  }

  // What the database holds, read back as the next start reads it.
  receiver::THVXReceiverAccountList accounts;
  receiver::THVXReceiverProfileList profiles;
  db.LoadAccountsFromDB(accounts, profiles, {});
  const receiver::THVXReceiverAccount* stored = accounts.GetAccount(41);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->PanelIPPort(), 10555);
  EXPECT_EQ(stored->PanelIPPassword(), "k8s2m1");
  EXPECT_EQ(stored->PanelUserCode(), "5678");
  EXPECT_EQ(stored->LanguageID(), 7);
  db.CloseAllTables();
  fs::remove_all(root);
}
