// The data module's accounts on a real database file with a stand-in of the driver's
// exports: registration results and types, ids handed out again by the driver, rows that
// could not be written, the recycle bin with its events after the row is stored, the purge,
// finding accounts by module kind, status and SMS.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "driver/exports/host_messages.h"
#include "foundation/application_environment.h"
#include "platform/guid.h"
#include "platform/main_loop.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/datamodule/testing/ip_module_peers.h"
#include "receiver/datamodule/testing/receiver_settings_file.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "tools/peers/gsm_modem_sim.h"
#include "tools/peers/ip_module_sim.h"

namespace data_module_accounts_test {

using receiver::TDMHalvionReceiver;
using receiver::THVXReceiverAccount;
using receiver::TDMMessage;
namespace fs = std::filesystem;

constexpr int32_t kEFail = static_cast<int32_t>(0x80004005u);

// What the driver knows (by account id) and what it was asked.
std::map<int32_t, TRegisteredAccountInfo> gKnown;
std::vector<std::string> gCalls;
std::vector<std::pair<int32_t, int32_t>> gEvents;  // (event id, operator id)
std::u16string gSmsPhone, gSmsText;

// Builds the driver's record of one account. The tests leave numberLast at its default, so these
// accounts all carry number 12345678 and differ by id and by the last MAC byte: macLast 0x06 gives
// 001B2C3D4E06. Two records with the same macLast stand for the same module.
TRegisteredAccountInfo Record(int32_t id, uint8_t macLast, const char* module = "QP903",
                              uint8_t type = tartIP, uint8_t numberLast = 0x78) {
  TRegisteredAccountInfo r{};
  r.AccountID = id;
  const uint8_t number[4] = {0x12, 0x34, 0x56, numberLast};
  std::memcpy(r.AccountNo, number, 4);
  const uint8_t mac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, macLast};
  std::memcpy(r.MACAddress, mac, 6);
  // One of the profiles 0 to 4 that SetUp lists, so ProfileCount(1) can follow the account.
  r.ProfileID = 1;
  // Copied without its terminator; the bytes after it are already zero because r was
  // value-initialized.
  std::memcpy(r.IPDevice, module, std::strlen(module));
  std::memset(r.AccountKey, 0x5A, sizeof r.AccountKey);
  r.RegistrationType = type;
  return r;
}

// Starts from the quiet driver and replaces just the exports whose calls or answers the tests
// check. Lookups are answered from gKnown, so a test decides what the driver knows by editing that
// map.
receiver::THVNETDriverApi AccountsDriver() {
  receiver::THVNETDriverApi d = quiet_driver::QuietDriver();
  d.GetRegisteredAccountFromID = [](TRegisteredAccountInfo* account, int32_t id) {
    const auto known = gKnown.find(id);
    // The caller's record stays untouched here; the module has to go by the result code.
    if (known == gKnown.end()) return kEFail;
    *account = known->second;
    return 0;
  };
  d.InsertInternalEvent = [](int32_t EventId, int32_t OperatorID, const uint8_t*) {
    gEvents.emplace_back(EventId, OperatorID);
  };
  d.DeleteAccount = [](const TRegisteredAccountEx* a) {
    gCalls.push_back("DeleteAccount");
    // Forgetting the account as well lets a test see that the driver lost it, and lets the same id
    // be handed out again. InsertAccount below does not add it back to gKnown, it just notes the
    // call.
    gKnown.erase(a->RegisteredAccount.AccountID);
    return 0;
  };
  d.InsertAccount = [](const TRegisteredAccountEx*) {
    gCalls.push_back("InsertAccount");
    return 0;
  };
  d.SendSMSString = [](const TSMSStringRecord* r) {
    // Lengths count UTF-16 units, and the text is taken by length, so leading and trailing spaces
    // survive for the comparison.
    gSmsPhone.assign(r->PhoneNo, static_cast<size_t>(r->PhoneNoLength));
    gSmsText.assign(r->SMSString, static_cast<size_t>(r->SMSStringLength));
    return 0;
  };
  return d;
}

class DataModuleAccounts : public ::testing::Test {
 protected:
  // The folders come first, since the database paths and the module's environment point into them.
  // The module is started before it gets the database, so nothing is loaded at the start and the
  // profiles are added by hand.
  void SetUp() override {
    MakeFolders();
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    dm_ = std::make_unique<TDMHalvionReceiver>(main_, AccountsDriver());
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->SetReceiverDatabase(&db_);
    for (uint8_t id = 0; id <= 4; ++id) {
      auto profile = std::make_unique<receiver::THVXReceiverProfile>();
      profile->SetProfileID(id);
      dm_->HVXReceiverProfileList()->Add(std::move(profile));
    }
    // Cleared a second time, after the start, so that calls made by DataModuleCreate do not count
    // as the test's own.
    gEvents.clear();
    gCalls.clear();
  }
  // The module goes first because it works on db_, and the tables are closed before their files
  // are deleted. The derived fixture needs the reset here too: its main2_ is destroyed before the
  // base's members, and dm_ must not outlive it.
  void TearDown() override {
    dm_.reset();
    db_.CloseAllTables();
    fs::remove_all(root_);
  }

  // A folder of the test's own for the settings, the database and the driver's files.
  void MakeFolders() {
    gKnown.clear();
    gCalls.clear();
    gEvents.clear();
    root_ = test_installation::MakeTestInstallation("dm_accounts");
  }

  // The driver registers (or links) an account.
  void Send(uint32_t message, int32_t id, int32_t result = 0x02001113) {
    // Dispatched directly rather than through the loop, so the message has been handled when Send
    // returns and the tests can check at once.
    dm_->DispatchDriverMessage(TDMMessage{message, static_cast<uintptr_t>(id), result});
  }
  // The record has to be in gKnown before the message, which carries just the id; the module asks
  // the driver for the rest. Gives back the listed account, owned by the list, or null if none was
  // made.
  THVXReceiverAccount* Register(int32_t id, uint8_t macLast, const char* module = "QP903") {
    gKnown[id] = Record(id, macLast, module);
    Send(WM_AccountRegistration, id);
    return dm_->GetAccount(id);
  }
  // First value of the query as an integer, or -1 when there is no text. stoll stops at a decimal
  // point, so 46010.5 would read as 46010; fractions and hex values are therefore compared inside
  // the SQL, which yields 1 or 0.
  int64_t Count(const std::string& sql) {
    const auto text = db_.Connection().QueryText(sql);
    return text && !text->empty() ? std::stoll(*text) : -1;
  }
  int Accounts() const { return dm_->HVXReceiverAccountList()->Count(); }
  // The accounts counted for a profile, or -1 if the profile is not listed, which keeps a missing
  // profile apart from one with no accounts.
  int32_t ProfileCount(uint8_t id) const {
    for (int i = 0; i < dm_->HVXReceiverProfileList()->Count(); ++i)
      if (dm_->HVXReceiverProfileList()->GetItem(i)->ProfileID() == id)
        return dm_->HVXReceiverProfileList()->GetItem(i)->AccountsCount;
    return -1;
  }
  // The account in the recycle bin, as the accounts window leaves it for the module.
  void MoveToBin(THVXReceiverAccount* a, int32_t left) {
    // Status and date are set on the listed account before the module stores it, so they stay set
    // in memory even when the store fails.
    a->AccountStatus = receiver::tasDeleted;
    a->AccountDeletionDate = 46010.5;
    dm_->MoveAccountToRecycleBin(a, left);
  }

  fs::path root_;
  platform::MainLoop loop_;
  receiver::TLoopMainThread main_{loop_};
  receiver::TReceiverDatabase db_;
  // Declared last and so destroyed first, ahead of the database and the loop it uses.
  std::unique_ptr<TDMHalvionReceiver> dm_;
};

TEST_F(DataModuleAccounts, RegistrationResultsAndTypes) {
  using E = std::vector<std::pair<int32_t, int32_t>>;
  // The three results 0x02001113 to 0x02001115 make an account and differ in the events they
  // raise. 0x82001111 is 0x02001111 with the top bit set, negative as an int32_t. Registration
  // events carry operator -1, unlike those of the recycle bin, which carry the current operator.
  const struct {
    int32_t result;
    bool made;
    E events;
  } cases[] = {
      {0x02001113, true, E{{4097, -1}, {4134, -1}}},
      {0x02001114, true, E{{4136, -1}}},
      {0x02001115, true, E{}},
      {0x02001111, false, E{}},
      {static_cast<int32_t>(0x82001111u), false, E{}},
      {0, false, E{}},
  };
  int32_t id = 1;
  for (const auto& k : cases) {
    gEvents.clear();
    // The id doubles as the last MAC byte, so each case is a new module and cannot be taken for an
    // earlier one.
    gKnown[id] = Record(id, static_cast<uint8_t>(id));
    Send(WM_AccountRegistration, id, k.result);
    THVXReceiverAccount* a = dm_->GetAccount(id);
    EXPECT_EQ(a != nullptr, k.made) << std::hex << k.result;
    EXPECT_EQ(gEvents, k.events) << std::hex << k.result;
    if (a) {
      EXPECT_EQ(a->AccountStatus, receiver::tasActive);
      EXPECT_EQ(Count("SELECT count(*) FROM accounts WHERE account_ID = " + std::to_string(id)), 1);
    }
    ++id;
  }
  // The same MAC over the other road (SMS): nothing.
  const int before = Accounts();
  // Id 50 has a record in gKnown, so a missing record is not what stops it: its MAC ends in 01,
  // like that of account 1 from the first case.
  gEvents.clear();
  gKnown[50] = Record(50, 1, "QP903", tartSMS);
  Send(WM_AccountRegistrationSMS, 50);
  EXPECT_EQ(Accounts(), before);
  EXPECT_EQ(dm_->GetAccount(50), nullptr);
  EXPECT_TRUE(gEvents.empty());
}

TEST_F(DataModuleAccounts, ARegistrationWithoutTheDriversRecordMakesNoAccount) {
  // The result is the default 0x02001113, which makes an account elsewhere; here the lookup
  // answers kEFail, and neither a list entry, a row nor an event may follow.
  Send(WM_AccountRegistration, 9);  // the driver does not know id 9
  EXPECT_EQ(Accounts(), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM accounts"), 0);
  EXPECT_TRUE(gEvents.empty());
}

TEST_F(DataModuleAccounts, ANewAccountTakesThePanelIPPasswordOfItsModuleKind) {
  // These defaults are not part of the module, so they outlive the fixture; the test sets them
  // back to empty at its end to keep them out of later tests.
  receiver::SetDefaultPanelIPPasswords("first-pw", "second-pw");
  EXPECT_EQ(Register(1, 1, "QP903")->PanelIPPassword(), "first-pw");
  EXPECT_EQ(Register(2, 2, "MDX938")->PanelIPPassword(), "second-pw");  // 121
  EXPECT_EQ(Register(3, 3, "WQ1550")->PanelIPPassword(), "second-pw");  // 45397
  receiver::SetDefaultPanelIPPasswords("", "");
}

// A changed default reaches the accounts that still use it (by their module's kind), in the
// list and in their rows, without a restart; an account's own password stays.
TEST_F(DataModuleAccounts, AChangedDefaultPanelIPPasswordReachesTheAccountsThatUseIt) {
  receiver::THVXReceiverSettings& s = *dm_->HVXReceiverSettings();
  ASSERT_TRUE(s.SetPanelIPPassword("first-pw"));
  ASSERT_TRUE(s.SetPanelIPPassword2("second-pw"));
  // Settings and defaults start out equal, so accounts 1 and 2 register with a default password
  // and the later change is one from first-pw to new-first.
  receiver::SetDefaultPanelIPPasswords("first-pw", "second-pw");
  THVXReceiverAccount* first = Register(1, 1, "QP903");
  THVXReceiverAccount* second = Register(2, 2, "MDX938");
  THVXReceiverAccount* own = Register(3, 3, "QP903");
  own->SetPanelIPPassword("own-pw");
  // Puts the own password into the row, so that the check of the stored accounts below can tell
  // whether the update left it alone.
  ASSERT_EQ(dm_->SaveAccountToDB(own), 0);
  ASSERT_TRUE(s.SetPanelIPPassword("new-first"));
  dm_->UpdateHVNETDriver();  // as every settings change does
  EXPECT_EQ(first->PanelIPPassword(), "new-first");
  EXPECT_EQ(second->PanelIPPassword(), "second-pw");
  EXPECT_EQ(own->PanelIPPassword(), "own-pw");
  // An account that registers after the change gets the new default, so the update has to renew
  // the defaults as well as the existing accounts.
  EXPECT_EQ(Register(4, 4, "QP903")->PanelIPPassword(), "new-first");
  receiver::THVXReceiverAccountList stored;
  receiver::THVXReceiverProfileList profiles;
  // Read into a fresh list, so the checks see what the rows hold and not the module's accounts in
  // memory.
  db_.LoadAccountsFromDB(stored, profiles, {});
  ASSERT_NE(stored.GetAccount(1), nullptr);
  EXPECT_EQ(stored.GetAccount(1)->PanelIPPassword(), "new-first");
  EXPECT_EQ(stored.GetAccount(3)->PanelIPPassword(), "own-pw");
  receiver::SetDefaultPanelIPPasswords("", "");
}

// The settings dialog's account changes are saved all or none: a row that cannot be written
// leaves every row and every listed account as it was.
TEST_F(DataModuleAccounts, TheSettingsDialogsAccountChangesAreSavedAllOrNone) {
  Register(1, 1);
  Register(2, 2);
  receiver::THVXReceiverAccountList copies;
  // The copies are objects of their own: editing their labels leaves the listed accounts as they
  // are until ApplyAccountPanelSettings succeeds.
  copies.CopyFrom(dm_->HVXReceiverAccountList());
  for (int i = 0; i < copies.Count(); ++i) copies.GetItem(i)->SetAccountLabel("edited");
  const std::vector<const THVXReceiverAccount*> edited = {copies.GetAccount(1), copies.GetAccount(2)};
  // Refuses account 2 alone. Account 1 stands first in edited, so its row may already be changed
  // when the refusal comes, and the count of 0 below shows that this change was undone too.
  db_.Connection().Execute(
      "CREATE TRIGGER refuse BEFORE UPDATE ON accounts WHEN NEW.account_ID = 2 BEGIN SELECT RAISE(ABORT, 'refused'); "
      "END");
  EXPECT_NE(dm_->ApplyAccountPanelSettings(edited), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM accounts WHERE account_label = 'edited'"), 0);
  EXPECT_NE(dm_->GetAccount(1)->AccountLabel(), "edited");
  EXPECT_NE(dm_->GetAccount(2)->AccountLabel(), "edited");
  db_.Connection().Execute("DROP TRIGGER refuse");
  EXPECT_EQ(dm_->ApplyAccountPanelSettings(edited), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM accounts WHERE account_label = 'edited'"), 2);
  EXPECT_EQ(dm_->GetAccount(2)->AccountLabel(), "edited");
}

TEST_F(DataModuleAccounts, AnIdHandedOutAgainLeavesTheRecycledAccountsRowIntact) {
  THVXReceiverAccount* recycled = Register(6, 0x06);
  ASSERT_NE(recycled, nullptr);
  MoveToBin(recycled, 0);
  EXPECT_EQ(gKnown.count(6), 0u);  // the driver forgot it
  // The driver hands id 6 to another module.
  THVXReceiverAccount* fresh = Register(6, 0x07);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, recycled);
  EXPECT_EQ(recycled->AccountID(), 7);
  EXPECT_EQ(recycled->AccountStatus, receiver::tasDeleted);
  EXPECT_EQ(Count("SELECT count(*) FROM accounts"), 2);
  EXPECT_EQ(Count("SELECT account_status FROM accounts WHERE ItemId = " + std::to_string(recycled->ItemID)),
            receiver::tasDeleted);
  EXPECT_EQ(Count("SELECT account_ID FROM accounts WHERE ItemId = " + std::to_string(recycled->ItemID)), 7);
  // The MAC proves that the row still belongs to the old module and was not overwritten with the
  // new one's data.
  EXPECT_EQ(Count("SELECT hex(account_macaddress) = '001B2C3D4E06' FROM accounts WHERE ItemId = " +
                  std::to_string(recycled->ItemID)),
            1);
  EXPECT_EQ(Count("SELECT account_ID FROM accounts WHERE ItemId = " + std::to_string(fresh->ItemID)), 6);
}

TEST_F(DataModuleAccounts, AnAccountWhoseRowWasNotWrittenGetsItAtItsNextPoll) {
  db_.Connection().Execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON accounts BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The refused insert must not escape as an exception or cost the account its place in the list,
  // as the driver has already registered it.
  THVXReceiverAccount* a = Register(3, 3);
  ASSERT_NE(a, nullptr);  // listed all the same
  EXPECT_EQ(Count("SELECT count(*) FROM accounts"), 0);
  db_.Connection().Execute("DROP TRIGGER refuse");
  // With the trigger gone, an ordinary poll is enough to write the missing row, and ItemID then
  // takes its number from it.
  Send(WM_AccountLink, 3, 0);
  EXPECT_EQ(Count("SELECT count(*) FROM accounts WHERE account_ID = 3"), 1);
  EXPECT_GT(a->ItemID, 0);
}

TEST_F(DataModuleAccounts, APollWritesStatusAndTime) {
  THVXReceiverAccount* a = Register(4, 4);
  a->AccountStatus = receiver::tasNotResponding;
  // Stores the not-responding status first, so that the active status found in the row at the end
  // can only come from the poll.
  dm_->UpdateAccountStatusToDB(a);
  int32_t told = -1;
  dm_->Events.OnAccountStatusChanged = [&](TDMHalvionReceiver&, int32_t, int32_t id) { told = id; };
  Send(WM_AccountLink, 4, 0);
  EXPECT_EQ(a->AccountStatus, receiver::tasActive);
  EXPECT_EQ(told, 4);
  EXPECT_EQ(Count("SELECT account_status FROM accounts"), receiver::tasActive);
}

TEST_F(DataModuleAccounts, TheRecycleBinTellsOfADeletionOnlyAfterItsRowIsStored) {
  THVXReceiverAccount* a = Register(5, 5);
  EXPECT_EQ(ProfileCount(1), 1);
  gEvents.clear();
  // The row cannot be written: the driver keeps the account and no event tells of it.
  db_.Connection().Execute(
      "CREATE TRIGGER refuse BEFORE UPDATE ON accounts BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The failure reaches the caller as an exception. The driver's DeleteAccount and the events come
  // after the store, so none of them has happened; the profile's count is lowered before it and
  // stays at 0.
  EXPECT_ANY_THROW(MoveToBin(a, 0));
  EXPECT_TRUE(gCalls.empty());
  EXPECT_TRUE(gEvents.empty());
  EXPECT_EQ(gKnown.count(5), 1u);
  EXPECT_EQ(ProfileCount(1), 0);
  db_.Connection().Execute("DROP TRIGGER refuse");
  // The failed attempt left profile 1 at 0 although the account is still listed, so the count is
  // adjusted before the second attempt; after bin and restore the test expects 1.
  dm_->HVXReceiverProfileList()->UpdateProfileAccountsCount(1, 0);

  bool told = false;
  dm_->Events.OnDeleteAccount = [&](TDMHalvionReceiver&) { told = true; };
  MoveToBin(a, 0);
  EXPECT_EQ(gCalls, std::vector<std::string>{"DeleteAccount"});
  const int32_t op = dm_->CurrentOperatorID();
  // The vectors are compared in order: 4132 has to come before 4099, both under the current
  // operator.
  EXPECT_EQ(gEvents, (std::vector<std::pair<int32_t, int32_t>>{{4132, op}, {4099, op}}));
  EXPECT_TRUE(told);
  EXPECT_EQ(Count("SELECT account_status FROM accounts"), receiver::tasDeleted);
  EXPECT_EQ(Count("SELECT account_deletiondate = 46010.5 FROM accounts"), 1);

  // Back from the bin: the driver learns it again; it is the first of its number.
  gEvents.clear();
  gCalls.clear();
  // The caller sets the status before restoring, just as MoveToBin sets it before deleting; the
  // restore itself clears the deletion date in the row.
  a->AccountStatus = receiver::tasActive;
  dm_->RestoreAccountFromRecycleBin(a);
  EXPECT_EQ(gCalls, std::vector<std::string>{"InsertAccount"});
  EXPECT_EQ(gEvents, (std::vector<std::pair<int32_t, int32_t>>{{4100, op}, {4133, op}}));
  EXPECT_EQ(Count("SELECT account_deletiondate FROM accounts"), 0);
  EXPECT_EQ(ProfileCount(1), 1);
}

// The site tree: the sites it was asked to remove.
class TFakeSiteManager : public receiver::ISiteManager {
 public:
  // Item numbers in the order of the calls, so the test sees a removal that came too early as well
  // as one made twice.
  std::vector<int32_t> Removed;
  void DeletePanelFromSite(int32_t ItemNo) override { Removed.push_back(ItemNo); }
};

// A purge touches the account's row, its PanelRecord rows, its event table, the site tree and the
// list. The test first makes one of these steps fail and expects all of them unchanged, then lets
// the same purge through.
TEST_F(DataModuleAccounts, APurgeTakesRowPanelRecordsAndPanelTableOrLeavesAllInTheBin) {
  TFakeSiteManager sites;
  dm_->SiteManager = &sites;
  THVXReceiverAccount* a = Register(8, 8);
  a->AccountGUID = platform::CreateGuid();  // the site manager gave it a panel
  MoveToBin(a, 0);
  dm_->SaveAccountToDB(a);
  // The event table is named after the account's GUID, so the GUID has to be set before this call.
  receiver::CreatePanelEventTable(db_.Connection(), a->AccountGUID);
  db_.Connection().Execute("INSERT INTO PanelRecord (FK_PanelItemNo, RecordType, RecordNo) VALUES (" +
                           std::to_string(a->ItemID) + ", 1, 1)");
  const std::string table = receiver::PanelEventTableName(a->AccountGUID);
  foundation::TMemoryStream mac(a->AccountMACAddress().View());

  // SQLite fires this trigger per deleted row, so it takes the PanelRecord inserted above to make
  // the purge fail.
  db_.Connection().Execute(
      "CREATE TRIGGER refuse BEFORE DELETE ON PanelRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // Unlike the move to the bin, a failed purge does not throw; the unchanged data is the sign of
  // it.
  dm_->PurgeAccountFromRecycleBin(&mac, tartIP);
  EXPECT_EQ(Accounts(), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM accounts"), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM PanelRecord"), 1);
  EXPECT_TRUE(db_.Connection().TableExists(table));
  EXPECT_TRUE(sites.Removed.empty());

  db_.Connection().Execute("DROP TRIGGER refuse");
  // Kept aside because the purge removes the account from the list that owns it, and a must not be
  // used after that.
  const int32_t itemId = a->ItemID;
  const fs::path oldFile = root_ / "Data" / (table + ".nx1");  // the panel's events of an older version
  std::ofstream(oldFile) << "events";
  dm_->PurgeAccountFromRecycleBin(&mac, tartIP);
  EXPECT_EQ(sites.Removed, std::vector<int32_t>{itemId});
  EXPECT_FALSE(fs::exists(oldFile));
  EXPECT_EQ(Accounts(), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM accounts"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM PanelRecord"), 0);
  EXPECT_FALSE(db_.Connection().TableExists(table));
}

TEST_F(DataModuleAccounts, GetPanelAccountPrefersIPModulesThenCommunicatorsThenAny) {
  const struct {
    std::vector<const char*> modules;  // in list order, all of number 1234
    int expected;                      // index of the account found
  } cases[] = {
      {{"MDX854", "QP903"}, 1},          // communicator 123, then IP module 112
      {{"QP910", "WQ1550"}, 0},          // both IP modules: the first
      {{"GSM903", "MDX861"}, 1},         // 120 is neither; 124 a communicator
      {{"GSM903", "MDX896"}, 0},         // neither kind: the first of the number
  };
  int32_t id = 100;
  for (const auto& k : cases) {
    // Each case starts from an empty list, while id runs on, so ids and MACs do not repeat between
    // the cases.
    dm_->HVXReceiverAccountList()->Clear();
    std::vector<THVXReceiverAccount*> made;
    for (const char* module : k.modules) {
      auto a = std::make_unique<THVXReceiverAccount>();
      // Filled and added directly, without a registration, so the list order is exactly that of
      // modules, on which the choice depends.
      a->FillFromStructure(Record(id, static_cast<uint8_t>(id), module));
      ++id;
      // The raw pointer stays valid after the move below, since the list takes over the same
      // object.
      made.push_back(a.get());
      dm_->HVXReceiverAccountList()->Add(std::move(a));
    }
    EXPECT_EQ(dm_->GetPanelAccount(0x9999), nullptr) << "another number";
    // The records hold the number bytes 12 34 56 78, and the first two are the 0x1234 asked for.
    // In the first case the communicator stands at index 0, yet the IP module at index 1 wins.
    EXPECT_EQ(dm_->GetPanelAccount(0x1234), made[static_cast<size_t>(k.expected)]) << k.modules[0];
  }
}

TEST_F(DataModuleAccounts, StatusForAllLeavesTheBinAndTellsOnce) {
  THVXReceiverAccount* a = Register(1, 1);
  THVXReceiverAccount* b = Register(2, 2);
  THVXReceiverAccount* c = Register(3, 3);
  MoveToBin(b, 1);
  int told = 0, lastId = 0;
  dm_->Events.OnAccountStatusChanged = [&](TDMHalvionReceiver&, int32_t, int32_t id) {
    ++told;
    lastId = id;
  };
  // A null account stands for all. Accounts 1 and 3 change, 2 stays in the bin, and the handler is
  // called once with the id of the last one changed, 3.
  dm_->SetAccountStatus(receiver::tasNotResponding, nullptr);
  EXPECT_EQ(a->AccountStatus, receiver::tasNotResponding);
  EXPECT_EQ(b->AccountStatus, receiver::tasDeleted);
  EXPECT_EQ(c->AccountStatus, receiver::tasNotResponding);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(lastId, 3);
}

TEST_F(DataModuleAccounts, SMSTextsGoOutUntrimmedAndBlankOnesNot) {
  // Blank means nothing but spaces, in the number or in the text. The empty gSmsPhone afterwards
  // shows that neither message reached the driver.
  EXPECT_EQ(dm_->SendSMSMessage("  ", "text"), kEFail);
  EXPECT_EQ(dm_->SendSMSMessage("+331", " "), kEFail);
  EXPECT_TRUE(gSmsPhone.empty());
  // The module takes UTF-8 and gives the driver UTF-16: this text is 11 bytes but 10 units, as é
  // takes two bytes and one unit, so the length passed on must be that of the converted text.
  EXPECT_EQ(dm_->SendSMSMessage(" +33123 ", " Zone 5 é "), 0);
  EXPECT_EQ(gSmsPhone, u" +33123 ");
  EXPECT_EQ(gSmsText, u" Zone 5 é ");
}

// ---- With the real driver and the simulated IP module over UDP ---------------------------

class DataModuleAccountsWithDriver : public DataModuleAccounts {
 protected:
  void SetUp() override {
    MakeFolders();
    setenv("HN_BIND_ADDRESS", "127.0.0.1", 1);
    wanPort_ = ip_module_peers::FreeUdpPort();
    ASSERT_NO_FATAL_FAILURE(receiver_settings_file::WriteLoopbackReceiver(wanPort_, "r7x2q9"));
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    StartReceiver();
  }

  // The receiver's start with the real driver: profiles and accounts from the database.
  void StartReceiver() {
    if (dm_) {
      // A stopped module's loop takes no more hand-overs: the next start gets its own.
      dm_.reset();
      // Order matters: the module is gone already, then the main thread goes, and then the loop it
      // refers to is replaced.
      main2_.reset();
      loop2_ = std::make_unique<platform::MainLoop>();
      main2_ = std::make_unique<receiver::TLoopMainThread>(*loop2_);
      mt_ = main2_.get();
    }
    dm_ = std::make_unique<TDMHalvionReceiver>(*mt_, receiver::HVNETDriver());
    dm_->SetReceiverDatabase(&db_);
    // The loaders and the message slot are set before DataModuleCreate, whose start runs them.
    // This is how a restarted module gets back the accounts of the one before.
    ip_module_peers::LoadFromDatabase(*dm_, db_);
    dm_->Slots.EventMessage = [this](TDMHalvionReceiver&, const TDMMessage& Msg) {
      if (Msg.message == WM_NewEvent) ++newEvents_;
    };
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
  }

  // The password has to be the one SetUp writes to the settings file. The last MAC byte alone
  // varies: macLast 0x30 gives 001B9D102030, as the queries below expect.
  peers::IpModuleSimOptions Module(uint8_t macLast) const {
    peers::IpModuleSimOptions options;
    options.password = "r7x2q9";
    options.profileId = 1;
    options.mac[5] = macLast;
    return options;
  }
  void Pump(uint32_t ms) { ip_module_peers::Pump(*mt_, ms); }
  // Driver messages are handled while the main thread processes them, so a test waits by pumping
  // and not by sleeping; it gives up after 20 s.
  bool PumpUntil(const std::function<bool()>& done) { return mt_->ProcessUntil(done, 20000); }
  bool RegisterModule(peers::IpModuleSim& module) { return ip_module_peers::RegisterModule(*mt_, module, wanPort_); }
  bool LinkAcked(peers::IpModuleSim& module) { return ip_module_peers::LinkAcked(*mt_, module); }

  uint16_t wanPort_ = 0;
  int newEvents_ = 0;  // new events (1129) the driver announced
  // Declared before main2_, so that main2_, which refers to it, is destroyed first.
  std::unique_ptr<platform::MainLoop> loop2_;
  std::unique_ptr<receiver::TLoopMainThread> main2_;
  // Points to main_ until the first restart and to main2_ from then on, so helpers go through it
  // and not through main_.
  receiver::TLoopMainThread* mt_ = &main_;
};

TEST_F(DataModuleAccountsWithDriver, RegistrationRecycleBinAndAnIdHandedOutAgain) {
  peers::IpModuleSim first(Module(0x30));
  ASSERT_TRUE(RegisterModule(first));
  // The module has its answer before the main thread has necessarily handled the driver's message,
  // so the list is waited for.
  ASSERT_TRUE(PumpUntil([&] { return Accounts() == 1; }));
  THVXReceiverAccount* a = dm_->HVXReceiverAccountList()->GetItem(0);
  const int32_t firstId = a->AccountID();
  EXPECT_EQ(Count("SELECT count(*) FROM accounts WHERE hex(account_macaddress) = '001B9D102030' AND "
                  "hex(account_no) = '12345678' AND length(account_key) = 32"),
            1);
  // The first account of its number: internal events 4097 and 4134 come back as new events.
  EXPECT_TRUE(PumpUntil([&] { return newEvents_ >= 2; })) << newEvents_;
  EXPECT_TRUE(LinkAcked(first));
  ASSERT_TRUE(PumpUntil([&] { return Count("SELECT account_status FROM accounts") == receiver::tasActive; }));

  // In the recycle bin the driver no longer knows it; restored it links again.
  MoveToBin(a, 0);
  // A refusal shows as the absence of an ACK, so this runs through all five tries of up to 700 ms
  // each.
  EXPECT_FALSE(LinkAcked(first));
  a->AccountStatus = receiver::tasActive;
  dm_->RestoreAccountFromRecycleBin(a);
  EXPECT_TRUE(LinkAcked(first));

  // A second module; in the bin with the highest id, which a driver started again does not
  // know: it hands that id to the next module.
  peers::IpModuleSim second(Module(0x31));
  ASSERT_TRUE(RegisterModule(second));
  ASSERT_TRUE(PumpUntil([&] { return Accounts() == 2; }));
  THVXReceiverAccount* b = dm_->GetAccount(firstId + 1);
  ASSERT_NE(b, nullptr);
  MoveToBin(b, 1);
  // The old module's accounts go with it, so a and b must not be used from here on; b is fetched
  // again from the new list below.
  StartReceiver();
  ASSERT_EQ(Accounts(), 2);
  peers::IpModuleSim third(Module(0x32));
  ASSERT_TRUE(RegisterModule(third));
  ASSERT_TRUE(PumpUntil([&] { return Accounts() == 3; }));
  // The two accounts loaded from the database stand first, in the bin or not, and the newly
  // registered one is added at index 2.
  THVXReceiverAccount* c = dm_->HVXReceiverAccountList()->GetItem(2);
  b = dm_->HVXReceiverAccountList()->GetItem(1);
  // With ids 1 and 2 before the restart, the third module would be given 2 and the second, in the
  // bin, would move to 3; its row must follow under the same MAC.
  EXPECT_EQ(c->AccountID(), firstId + 1);
  EXPECT_EQ(b->AccountID(), firstId + 2);
  EXPECT_EQ(Count("SELECT count(*) FROM accounts"), 3);
  EXPECT_EQ(Count("SELECT account_status FROM accounts WHERE hex(account_macaddress) = '001B9D102031'"),
            receiver::tasDeleted);
  EXPECT_EQ(Count("SELECT account_ID FROM accounts WHERE hex(account_macaddress) = '001B9D102031'"), firstId + 2);
  EXPECT_EQ(Count("SELECT account_ID FROM accounts WHERE hex(account_macaddress) = '001B9D102032'"), firstId + 1);
  EXPECT_TRUE(LinkAcked(first));
  EXPECT_TRUE(LinkAcked(third));

  // Purged, its row goes; the others stay.
  foundation::TMemoryStream mac(b->AccountMACAddress().View());
  // The account is named by MAC and registration type, not by its id, which has just changed
  // hands.
  dm_->PurgeAccountFromRecycleBin(&mac, tartIP);
  EXPECT_EQ(Accounts(), 2);
  EXPECT_EQ(Count("SELECT count(*) FROM accounts"), 2);
  EXPECT_EQ(Count("SELECT count(*) FROM accounts WHERE hex(account_macaddress) = '001B9D102031'"), 0);
}

TEST_F(DataModuleAccountsWithDriver, AnSMSGoesOutThroughTheModem) {
  peers::GsmModemSim modem;
  std::string error;
  ASSERT_TRUE(modem.Open(&error)) << error;
  constexpr int kModemPort = 47;
  // The driver finds the serial port through this variable, so COM port 47 leads to the simulated
  // modem's end; the number must match GPRSCOMPort below.
  const std::string portVariable = "HN_SERIAL_PORT_" + std::to_string(kModemPort);
  ::setenv(portVariable.c_str(), modem.SlavePath().c_str(), 1);
  receiver::THVXReceiverSettings settings;
  settings.IniFileName = receiver::ReceiverSettingsFileName();
  // Reading the file first keeps the WAN values that SetUp wrote; just the modem's settings are
  // changed on top.
  ASSERT_EQ(settings.ReadFromIniFile(""), 0);
  settings.GPRSEnabled = true;
  settings.GPRSCOMPort = kModemPort;
  settings.GPRSBaudRate = 115200;
  ASSERT_EQ(settings.WriteToInifile(""), 0);
  // The running module started without the modem, so a new start is needed to take up the file and
  // the variable.
  StartReceiver();
  EXPECT_TRUE(PumpUntil([&] { return modem.SmsRouted(); }));
  // A result of 0 means that the message was accepted; the modem receives it later, hence the wait
  // that follows.
  EXPECT_EQ(dm_->SendSMSMessage("+33612345678", "Zone 5 alarm"), 0);
  EXPECT_TRUE(PumpUntil([&] { return modem.SentMessages().size() == 1; }));
  const std::vector<peers::SentSms> sent = modem.SentMessages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, "+33612345678");
  EXPECT_EQ(sent[0].text, "Zone 5 alarm");
  // Stops the driver while the modem, a local of this test, still exists; TearDown would come
  // after its end.
  dm_.reset();
  ::unsetenv(portVariable.c_str());
}

}  // namespace data_module_accounts_test
