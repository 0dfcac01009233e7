// The accounts tab of the main window end to end: the data module with the real driver
// (libHVNET.so) on its settings file and database in a temporary installation, the data
// module's main thread on Qt's loop, and simulated panel IP modules over UDP on 127.0.0.1.
// What the modules do reaches the rows through the data module's account notifications;
// what the operator does in the tab reaches the driver, the database and the monitoring
// window.
#include <gtest/gtest.h>

#include <QAction>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "forms/accounts/accounts_form.h"
#include "forms/main/events_form.h"
#include "forms/main/qt_main_thread.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/testing/fake_monitoring.h"
#include "receiver/datamodule/testing/ip_module_peers.h"
#include "receiver/datamodule/testing/receiver_settings_file.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "receiver/records/receiver_accounts.h"
#include "tools/peers/ip_module_sim.h"

namespace accounts_tab_e2e_test {

using namespace std::chrono_literals;
using controls::TVirtualNode;
using receiver::THVXReceiverAccount;

constexpr char kPassword[] = "r7x2q9";
constexpr uint32_t kWaitMs = 20000;

class AccountsTabEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_installation::MakeTestInstallation("accounts_tab_e2e");
    setenv("HN_BIND_ADDRESS", "127.0.0.1", 1);
    wanPort_ = ip_module_peers::FreeUdpPort();
    ASSERT_NO_FATAL_FAILURE(receiver_settings_file::WriteLoopbackReceiver(
        wanPort_, kPassword, [&](receiver::THVXReceiverSettings& settings) {
          settings.AutoShowSettings = false;
        }));
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    Start();
  }
  void TearDown() override {
    Stop();
    db_.CloseAllTables();
    std::filesystem::remove_all(root_);
  }

  // The receiver's start as the program makes it: accounts from the database, then the main
  // window with its accounts tab shown.
  void Start() {
    main_ = std::make_unique<forms::TQtMainThread>();
    dm_ = std::make_unique<receiver::TDMHalvionReceiver>(*main_, receiver::HVNETDriver());
    dm_->SetReceiverDatabase(&db_);
    ip_module_peers::LoadFromDatabase(*dm_, db_);
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->SetAdminDefaults("admin", "7731");
    dm_->IsAdminDefaultPassword();  // the administrator's users row
    dm_->SetCurrentOperatorID(0);
    dm_->MonitoringWindows.SetMonitoringFactory([this](bool) { return &monitoring_; });
    window_ = std::make_unique<forms::TfrmEvents>(*dm_, std::vector<std::string>{});
    window_->show();
    window_->PageControl->setCurrentWidget(window_->TabSheetAccounts);
    accounts_ = window_->FfrmAccounts;
    accounts_->Confirm = [this](const std::string& Question) { return asked_.push_back(Question), true; };
  }
  void Stop() {
    window_.reset();
    dm_.reset();
    main_.reset();
  }

  peers::IpModuleSimOptions Module(uint8_t MacLast) const {
    peers::IpModuleSimOptions options;
    options.password = kPassword;
    options.profileId = 1;
    options.mac[5] = MacLast;
    return options;
  }
  bool PumpUntil(const std::function<bool()>& Done) { return main_->ProcessUntil(Done, kWaitMs); }
  bool Register(peers::IpModuleSim& M) { return ip_module_peers::RegisterModule(*main_, M, wanPort_); }
  // A link of the module while the main thread runs; whether the receiver ACKed it.
  bool Linked(peers::IpModuleSim& M) {
    auto acked = std::async(std::launch::async, [&M] {
      for (int i = 0; i < 5; ++i)
        if (const auto reply = M.Link(700ms); reply && reply->subCommand == 1) return true;
      return false;
    });
    main_->ProcessUntil([&] { return acked.wait_for(0s) == std::future_status::ready; }, 60000);
    const bool result = acked.get();
    main_->ProcessUntil([] { return false; }, 100);
    return result;
  }
  THVXReceiverAccount* AccountOfMac(uint8_t MacLast) const {
    receiver::THVXReceiverAccountList& list = *dm_->HVXReceiverAccountList();
    for (int i = 0; i < list.Count(); ++i) {
      const std::string_view mac = list.GetItem(i)->AccountMACAddress().View();
      if (mac.size() == 6 && static_cast<uint8_t>(mac[5]) == MacLast) return list.GetItem(i);
    }
    return nullptr;
  }
  std::string StatusText(THVXReceiverAccount* A) const {
    TVirtualNode* row = accounts_->GetVstAccount(A);
    return row ? accounts_->VstAccounts->Text(row, forms::acStatus).toStdString() : std::string("(no row)");
  }
  void SelectOnly(THVXReceiverAccount* A) {
    accounts_->VstAccounts->ClearSelection();
    accounts_->VstAccounts->SetSelected(accounts_->GetVstAccount(A), true);
  }
  // The group row holding the accounts of that number; null when there is none.
  TVirtualNode* GroupRowOf(THVXReceiverAccount* A) const {
    receiver::THVXReceiverAccountGroup* group = dm_->HVXReceiverAccountGroupList()->GetAccountGroup(&A->AccountNo());
    return group ? accounts_->GetVstAccount(group) : nullptr;
  }

  std::filesystem::path root_;
  uint16_t wanPort_ = 0;
  receiver::TReceiverDatabase db_;
  std::unique_ptr<forms::TQtMainThread> main_;
  std::unique_ptr<receiver::TDMHalvionReceiver> dm_;
  std::unique_ptr<forms::TfrmEvents> window_;
  forms::TfrmAccounts* accounts_ = nullptr;
  fake_monitoring::FakeMonitoring monitoring_;
  std::vector<std::string> asked_;
};

TEST_F(AccountsTabEndToEnd, ModulesGroupUpdateConnectSurviveARestartAndGoToTheRecycleBin) {
  // A registration appears as a new account at the top level.
  peers::IpModuleSim first(Module(0x30));
  ASSERT_TRUE(Register(first));
  ASSERT_TRUE(PumpUntil([&] { return AccountOfMac(0x30) && accounts_->GetVstAccount(AccountOfMac(0x30)); }));
  THVXReceiverAccount* a = AccountOfMac(0x30);
  TVirtualNode* rowA = accounts_->GetVstAccount(a);
  EXPECT_EQ(rowA->Parent, accounts_->VstAccounts->RootNode());
  EXPECT_EQ(accounts_->VstAccounts->Text(rowA, forms::acAccountNo).toStdString(), "1234");
  EXPECT_EQ(forms::AccountStatusLook(*a, accounts_->LastItemID).HintID, 58);  // "New account"

  // A second module with the same number: one group row holding both.
  peers::IpModuleSim second(Module(0x31));
  ASSERT_TRUE(Register(second));
  ASSERT_TRUE(PumpUntil([&] { return AccountOfMac(0x31) && accounts_->GetVstAccount(AccountOfMac(0x31)); }));
  THVXReceiverAccount* b = AccountOfMac(0x31);
  TVirtualNode* group = GroupRowOf(a);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(accounts_->VstAccounts->RootNodeCount(), 1);
  EXPECT_EQ(group->ChildCount, 2u);
  EXPECT_EQ(accounts_->GetVstAccount(a)->Parent, group);
  EXPECT_EQ(accounts_->GetVstAccount(b)->Parent, group);

  // The tab's Group button lists them apart and together again.
  window_->btnGroupAccountFilter->click();
  EXPECT_FALSE(accounts_->GroupAccount());
  EXPECT_EQ(accounts_->VstAccounts->RootNodeCount(), 2);
  window_->btnGroupAccountFilter->click();
  EXPECT_TRUE(accounts_->GroupAccount());
  EXPECT_EQ(accounts_->VstAccounts->RootNodeCount(), 1);

  // Each visit of the tab records the newest account as seen: on the next one they are no
  // longer new.
  for (int visit = 0; visit < 2; ++visit) {
    window_->PageControl->setCurrentWidget(window_->TabSheetEvents);
    window_->PageControl->setCurrentWidget(window_->TabSheetAccounts);
  }
  EXPECT_EQ(accounts_->LastItemID, std::max(a->ItemID, b->ItemID));

  // A changed profile's Update reaches the driver; the row shows updating, then active once
  // the module has polled.
  ASSERT_TRUE(Linked(first));
  ASSERT_TRUE(PumpUntil([&] { return a->AccountStatus == receiver::tasActive; }));
  rowA = accounts_->GetVstAccount(a);
  accounts_->ProfileChosen(rowA, 2);
  ASSERT_EQ(accounts_->UpdateButtonState(rowA), 0);
  ASSERT_EQ(accounts_->ShowUpdatePart(rowA), forms::TAccountUpdateButton::Enabled);
  accounts_->UpdatePressed(rowA);
  EXPECT_EQ(accounts_->UpdateButtonState(rowA), -1);
  EXPECT_EQ(StatusText(a), "Updating");
  TRegisteredAccountInfo record{};
  ASSERT_GE(dm_->Driver().GetRegisteredAccountFromID(&record, a->AccountID()), 0);
  EXPECT_EQ(record.ProfileID, 2);
  EXPECT_TRUE(Linked(first));
  EXPECT_TRUE(PumpUntil([&] { return StatusText(a) == "Active"; })) << StatusText(a);

  // A label and log-to-file, saved at once.
  TVirtualNode* rowB = accounts_->GetVstAccount(b);
  const bool logged = b->LogToFile();
  accounts_->LabelEdited(rowB, "Warehouse");
  accounts_->LogToFileChanged(rowB, !logged);

  // A guest's Delete key deletes nothing.
  dm_->SetCurrentOperatorID(4711);  // no such operator: a guest
  accounts_->VstAccounts->setFocus();
  SelectOnly(b);
  QTest::keyClick(accounts_->VstAccounts, Qt::Key_Delete);
  EXPECT_NE(b->AccountStatus, receiver::tasDeleted);
  EXPECT_NE(accounts_->GetVstAccount(b), nullptr);
  EXPECT_TRUE(asked_.empty());

  // Connect: the monitoring window is set up for the account and connects it with the
  // operator's id.
  receiver::THVXReceiverOperator* op = dm_->AddOperator();
  op->SetUserName("oper");
  op->SetPassword("oper1");
  op->SetGroup(receiver::ogHigh);
  ASSERT_EQ(dm_->SaveOperatorsToDB(), 0);
  op = dm_->GetOperator("oper");
  ASSERT_NE(op, nullptr);
  ASSERT_GT(op->OperatorID, 0);
  dm_->SetCurrentOperatorID(op->OperatorID);
  a->SetPanelControlEnabled(true);
  SelectOnly(a);
  accounts_->VstAccounts->SetFocusedNode(accounts_->GetVstAccount(a));
  ASSERT_TRUE(window_->btnConnectPanel->isEnabled());
  window_->btnConnectPanel->click();
  EXPECT_EQ(monitoring_.Calls, (std::vector<std::string>{"Init", "ConnectAccount"}));
  EXPECT_EQ(monitoring_.Shown, a);
  EXPECT_EQ(monitoring_.ConnectOperator, op->OperatorID);
  EXPECT_EQ(monitoring_.ConnectNumber, 0x1234u);
  // Auto-scroll is up while a row has the focus; pressed down, the tree lets the row go.
  EXPECT_FALSE(window_->btnAutoScrollAccounts->isChecked());
  window_->btnAutoScrollAccounts->click();
  EXPECT_EQ(accounts_->VstAccounts->FocusedNode(), nullptr);
  EXPECT_EQ(accounts_->VstAccounts->SelectedCount(), 0);
  EXPECT_FALSE(window_->btnConnectPanel->isEnabled());

  // The label and the log flag survive a restart from the database.
  const int32_t idA = a->AccountID(), idB = b->AccountID();
  Stop();
  Start();
  a = dm_->GetAccount(idA);
  b = dm_->GetAccount(idB);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->AccountLabel(), "Warehouse");
  EXPECT_EQ(b->LogToFile(), !logged);
  ASSERT_NE(accounts_->GetVstAccount(b), nullptr);
  EXPECT_EQ(accounts_->VstAccounts->Text(accounts_->GetVstAccount(b), forms::acLabel).toStdString(), "Warehouse");
  ASSERT_NE(GroupRowOf(a), nullptr);
  EXPECT_TRUE(Linked(first));
  EXPECT_TRUE(Linked(second));

  // The administrator's Delete sends the account to the recycle bin: its row goes (the group
  // row stays while an account is under it), the driver no longer ACKs its module.
  dm_->SetCurrentOperatorID(0);
  accounts_->VstAccounts->setFocus();
  SelectOnly(a);
  QTest::keyClick(accounts_->VstAccounts, Qt::Key_Delete);
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_EQ(a->AccountStatus, receiver::tasDeleted);
  EXPECT_EQ(accounts_->GetVstAccount(a), nullptr);
  ASSERT_NE(GroupRowOf(b), nullptr);
  EXPECT_EQ(GroupRowOf(b)->ChildCount, 1u);
  ASSERT_NE(accounts_->GetVstAccount(b), nullptr);
  EXPECT_EQ(accounts_->GetVstAccount(b)->Parent, GroupRowOf(b));
  EXPECT_FALSE(Linked(first));
  EXPECT_TRUE(Linked(second));
  // In the recycle bin, not purged: the driver's word that it forgot the module finds no row.
  EXPECT_EQ(dm_->GetAccount(idA), a);
}

}  // namespace accounts_tab_e2e_test
