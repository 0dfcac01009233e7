// The settings dialog with a large station's accounts (offscreen): opening it on the
// Accounts page (the copies of every list and the fill of the account tree) and OK after
// one account's port changed, with the real data module and its SQLite file. Ceilings in
// the same run: the account list's CopyFrom alone, one prepared UPDATE of an account row,
// and a prepared UPDATE of every row in one transaction.
//   bench/settings_accounts_bench [accounts]   (default 100,000)
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "forms/settings/settings_list_pages.h"
#include "foundation/application_environment.h"
#include "platform/main_loop.h"
#include "receiver/database/account_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/records/receiver_settings.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Fractional milliseconds since from; steady_clock is monotonic, so a change of the system time
// can't skew a figure.
double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

// The ID is i + 1, so the loop in main hands out the IDs 1 to count, and the later steps pick
// accounts within that range.
std::unique_ptr<receiver::THVXReceiverAccount> MakeAccount(int i) {
  auto a = std::make_unique<receiver::THVXReceiverAccount>();
  a->SetAccountID(i + 1);
  std::string module("MDX854G");
  // Pads the 7 characters with 9 zero bytes to a field of 16.
  module.resize(16, '\0');
  foundation::TMemoryStream moduleInfo(module);
  a->SetAccountModuleInfo(&moduleInfo);
  // The bytes of i, highest first, with 0x10 added to the top one, so each account gets its own
  // number: i = 99999 (0x1869F) gives 10 01 86 9F.
  const std::string number = {char(0x10 + (i >> 24)), char(i >> 16), char(i >> 8), char(i)};
  foundation::TMemoryStream no(number);
  a->SetAccountNo(&no);
  const std::string mac = {char(0x00), char(0x1B), char(i >> 24), char(i >> 16), char(i >> 8), char(i)};
  foundation::TMemoryStream macStream(mac);
  a->SetAccountMACAddress(&macStream);
  foundation::TMemoryStream key(std::string(32, '\x5A'));
  a->SetAccountKey(&key);
  a->SetAccountRegistrationType(tartIP);
  a->AccountStatus = receiver::tasActive;
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed; a value
  // already set by the caller is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // atoi gives 0 for text that is no number, which max turns into 1 account.
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;

  // The process ID keeps runs at the same time in separate folders.
  const fs::path root = fs::temp_directory_path() / ("hrvs_settings_bench_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Ini");
  fs::create_directories(root / "DefData");
  setenv("HRVS_DATA_DIR", (root / "share").c_str(), 1);
  foundation::ApplicationEnvironment.FolderDocGUIDIni = (root / "Ini").string() + "/";
  foundation::ApplicationEnvironment.FolderDocuments = (root / "docs").string() + "/";
  {
    receiver::THVXReceiverSettings settings;
    settings.IniFileName = receiver::ReceiverSettingsFileName();
    settings.ReadFromIniFile("");
    settings.WriteToInifile("");
  }
  // Declared outside the block below, so the data module, the dialog and the prepared statement
  // that use the connection are gone before CloseAllTables.
  receiver::TReceiverDatabase db;
  db.OpenAllTables((root / "Data").string() + "/", (root / "DefData").string() + "/");
  {
    platform::MainLoop loop;
    receiver::TLoopMainThread main(loop);
    receiver::TDMHalvionReceiver dm(main, quiet_driver::QuietDriver());
    if (dm.DataModuleCreate() != 0) return 1;
    dm.SetReceiverDatabase(&db);
    dm.SetAdminDefaults("admin", "7731");
    dm.IsAdminDefaultPassword();
    dm.SetCurrentOperatorID(0);
    for (int id = 0; id <= 4; ++id) {
      auto p = std::make_unique<receiver::THVXReceiverProfile>();
      p->SetProfileID(static_cast<uint8_t>(id));
      p->ResetToDefault();
      dm.HVXReceiverProfileList()->Add(std::move(p));
    }
    dm.SaveProfilesToDB();

    receiver::THVXReceiverAccountList& accounts = *dm.HVXReceiverAccountList();
    receiver::TAccountTable table(db.Connection());
    auto t = Clock::now();
    {
      // Each save is its own transaction: the set-up runs without waiting for the disk.
      const std::string synchronous = db.Connection().QueryText("PRAGMA synchronous").value_or("2");
      // The level read just before is put back after the loop, so the timed steps commit under the
      // connection's usual setting; 2 is SQLite's FULL.
      db.Connection().Execute("PRAGMA synchronous = OFF");
      for (int i = 0; i < count; ++i) {
        accounts.Add(MakeAccount(i));
        // Add has taken over the pointer, so the row is saved from the list's own item.
        table.SaveAccount(*accounts.GetItem(i));
      }
      db.Connection().Execute("PRAGMA synchronous = " + synchronous);
    }
    std::printf("settings_accounts_bench: %d accounts (made and stored in %.0f ms)\n", count, Ms(t));

    // Ceiling: the copy alone.
    receiver::THVXReceiverAccountList copy;
    t = Clock::now();
    copy.CopyFrom(&accounts);
    const double copyMs = Ms(t);

    // Opening on the Accounts page: copies and fill.
    forms::SetSettingsListHooks(forms::SettingsListPagesHooks());
    // The time covers both the constructor and Init; the hooks are set before it starts.
    t = Clock::now();
    auto dialog = std::make_unique<forms::TfrmSettings>(nullptr, dm);
    dialog->Init(forms::spAccounts);
    const double openMs = Ms(t);
    forms::TSettingsLists& lists = forms::TSettingsListPages::Of(*dialog).Lists;
    // The apply step alone, one account changed each time (median of 9).
    bool applied = true;
    std::vector<double> applies;
    for (int k = 0; k < 9; ++k) {
      // The step 7919 spreads the changes over the list: with 100,000 accounts k = 0, 1 and 8 pick
      // 1, 7920 and 63353. Each round has a new port, and entering it is not timed.
      lists.CommitAccountPort(*lists.Accounts.GetAccount(1 + (k * 7919) % count), std::to_string(12000 + k));
      t = Clock::now();
      // ApplyLists stands first, so it still runs and is timed after an earlier round failed.
      applied = lists.ApplyLists() && applied;
      applies.push_back(Ms(t));
    }
    // Puts just the fifth smallest of the nine in its place, which is all the median needs.
    std::nth_element(applies.begin(), applies.begin() + 4, applies.end());
    const double applyMs = applies[4];
    // Account 50001 by default, with a port the rounds above did not use, so OK has a change to
    // store.
    lists.CommitAccountPort(*lists.Accounts.GetAccount(count / 2 + 1), "12346");
    t = Clock::now();
    const bool closed = dialog->OKClick();
    const double okMs = Ms(t);
    // lists was reached through the dialog and must not be used from here on.
    dialog.reset();

    // Ceilings: one prepared UPDATE, and one of every row in one transaction.
    receiver::TSQLiteStatement update =
        db.Connection().Prepare("UPDATE accounts SET account_panelipport = ?1 WHERE account_ID = ?2");
    std::vector<double> single;
    for (int k = 0; k < 51; ++k) {
      // Started before the transaction opens, so each sample includes its begin and commit.
      t = Clock::now();
      receiver::TSQLiteTransaction transaction(db.Connection());
      update.Bind(1, int64_t(20000 + k)).Bind(2, int64_t(1 + (k * 7919) % count));
      update.Run();
      // SQLite refuses new bindings on a statement that has run until it is reset.
      update.Reset();
      transaction.Commit();
      single.push_back(Ms(t));
    }
    std::nth_element(single.begin(), single.begin() + 25, single.end());
    t = Clock::now();
    {
      receiver::TSQLiteTransaction transaction(db.Connection());
      for (int i = 0; i < count; ++i) {
        // Port 30000 was not written by any step above, and the IDs run from 1 to count.
        update.Bind(1, int64_t(30000)).Bind(2, int64_t(i + 1));
        update.Run();
        update.Reset();
      }
      transaction.Commit();
    }
    // Taken after the block, so the commit and the end of the transaction object count too.
    const double allMs = Ms(t);

    std::printf("  open on the Accounts page (copies and fill)   %9.1f ms\n", openMs);
    // A failed apply is just marked here; the figures are still printed and the exit code stays 0.
    std::printf("  apply step alone, one account changed (median) %9.1f ms%s\n", applyMs, applied ? "" : " (failed)");
    std::printf("  OK after one account changed (whole apply)     %9.1f ms%s\n", okMs, closed ? "" : " (not closed)");
    std::printf("  ceiling: CopyFrom of the accounts alone        %9.1f ms\n", copyMs);
    std::printf("  ceiling: one prepared UPDATE (median of 51)    %9.3f ms\n", single[25]);
    std::printf("  ceiling: UPDATE of every row, one transaction  %9.1f ms\n", allMs);
  }
  // The database is closed before its folder is deleted.
  db.CloseAllTables();
  fs::remove_all(root);
  return 0;
}
