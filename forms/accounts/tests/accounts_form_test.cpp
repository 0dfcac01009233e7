// The accounts window over the data module on a temporary database: what a row shows, the
// grouping by account number as accounts come and go, the popup rules per operator group,
// the Delete key and the profile combo.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <memory>
#include <string>

#include "forms/accounts/accounts_form.h"
#include "forms/logic/tests/login_fixture.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_profiles.h"
#include "common/records/text_routines.h"

namespace accounts_form_test {

using forms::TAccountUpdateButton;
using forms::TfrmAccounts;
using receiver::THVXReceiverAccount;

// Reads exactly four bytes from Number, so the literals must spell out their zero bytes. The sixth
// MAC byte is the low byte of ID, so ids that are equal modulo 256 would share a MAC address: 9
// gives 0x09, 99999 gives 0x9F and 123456 gives 0x40. The account belongs to the caller until a
// list takes it.
std::unique_ptr<THVXReceiverAccount> NewAccount(int32_t ID, const char* Number, int32_t ItemID = 0) {
  auto a = std::make_unique<THVXReceiverAccount>();
  a->SetAccountID(ID);
  a->ItemID = ItemID;
  foundation::TMemoryStream number(std::string(Number, 4));
  a->SetAccountNo(&number);
  foundation::TMemoryStream mac(std::string("\x00\x11\x22\x33\x44", 5) + char(ID));
  a->SetAccountMACAddress(&mac);
  a->SetAccountRegistrationType(tartIP);
  return a;
}

// Goes through the status looks as a table, then the protocol and profile texts, which need only
// an account and no window.
TEST(AccountRow, StatusIconHintAndProtocolText) {
  struct Case {
    const char* what;
    int32_t itemID;
    TAccountRegistrationType type;
    uint8_t moduleProperty;
    receiver::TAccountStatus status;
    int icon;
    int32_t hint;
  };
  // The first rows stack the conditions to prove their order: the first is new, SMS and
  // non-reporting at once, the second drops "new", the third drops SMS as well. From the fourth on
  // the status alone decides.
  const Case cases[] = {
      {"new beats everything", 8, tartSMS, 1, receiver::tasActive, 2, 58},
      {"SMS", 5, tartSMS, 1, receiver::tasActive, 4, 59},
      {"non-reporting", 5, tartIP, 1, receiver::tasActive, 3, 1815},
      {"unknown", 5, tartIP, 0, receiver::tasUnknown, 3, 60},
      {"active", 5, tartIP, 0, receiver::tasActive, 0, 61},
      {"not responding", 5, tartIP, 0, receiver::tasNotResponding, 1, 62},
      {"SMS registration status", 5, tartIP, 0, receiver::tasSMSRegistration, -1, 0},
      {"deleted", 5, tartIP, 0, receiver::tasDeleted, -1, 0},
      {"updating", 5, tartIP, 0, receiver::tasUpdating, 3, 2176},
      {"profile error", 5, tartIP, 0, receiver::tasProfileError, 3, 2183},
  };
  for (const Case& c : cases) {
    auto a = NewAccount(1, "\x12\x34\x00\x00", c.itemID);
    a->SetAccountRegistrationType(c.type);
    a->AccountModuleProperty = c.moduleProperty;
    a->AccountStatus = c.status;
    // 5 is the last seen item, so an account with ItemID 5 is not new and one with 8 is.
    const forms::TAccountStatusLook look = forms::AccountStatusLook(*a, 5);
    EXPECT_EQ(look.Icon, c.icon) << c.what;
    EXPECT_EQ(look.HintID, c.hint) << c.what;
    // A hint text must be there exactly when there is a hint id, so a missing text fails even
    // though the id is right.
    EXPECT_EQ(look.Hint.empty(), c.hint == 0) << c.what;
  }
  // Id 12 tells decimal from hexadecimal, which would give "0C"; id 3 checks the leading zero.
  const std::pair<uint8_t, const char*> protocols[] = {
      {0, "ADEMCO CID"}, {1, "SIA"}, {7, "CV47/CV48"}, {3, "Not supported (03)"}, {12, "Not supported (12)"}};
  for (const auto& [id, text] : protocols) {
    auto a = NewAccount(1, "\x12\x34\x00\x00");
    a->AccountProtocol = id;
    EXPECT_EQ(forms::AccountCellText(*a, forms::acProtocolID), text);
  }
  auto a = NewAccount(1, "\x12\x34\x00\x00");
  a->AccountProfile = 0x1A;
  EXPECT_EQ(forms::AccountCellText(*a, forms::acProfileID), "1A");
  // The profile is still 0x1A here: the module property wins over a stored id.
  a->AccountModuleProperty = 1;
  EXPECT_EQ(forms::AccountCellText(*a, forms::acProfileID), "No Polling");
  // No label was ever set on this account, so the blank text is replaced.
  EXPECT_EQ(forms::AccountCellText(*a, forms::acLabel), "N/A");
}

// Each row gives the inputs of the popup rules first and then the five expected item states in the
// order of the checks below.
TEST(AccountRow, PopupRulesPerGroupAndUpdateButtonByStatus) {
  struct Case {
    receiver::TOperatorGroup group;
    int selected, topLevel;
    bool oneAccount, canConnect;
    bool del, selectAll, connectVisible, connectEnabled, advanced;
  };
  // The guest row has everything else in its favour, so the group alone must refuse. The admin
  // rows with 0 of 3, 3 of 3 and 0 of 0 cover the edges of Delete and Select all. The ogHigh row
  // lacks only canConnect and the ogLow row only the single account row: Connect stays visible but
  // disabled in both.
  const Case cases[] = {
      {receiver::ogGuest, 1, 3, true, true, false, false, false, false, false},
      {receiver::ogAdmin, 1, 3, true, true, true, true, true, true, true},
      {receiver::ogAdmin, 0, 3, false, false, false, true, true, false, true},
      {receiver::ogAdmin, 3, 3, false, false, true, false, true, false, true},
      {receiver::ogAdmin, 0, 0, false, false, false, false, true, false, true},
      {receiver::ogHigh, 1, 3, true, false, true, true, true, false, false},
      {receiver::ogMedium, 1, 3, true, true, true, true, true, true, false},
      {receiver::ogLow, 2, 3, false, true, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    const forms::TAccountsPopupState s =
        forms::AccountsPopupRules(c.group, c.selected, c.topLevel, c.oneAccount, c.canConnect);
    // Names the row in a failure message, since the loop gives every row the same source line.
    const std::string what = "group " + std::to_string(c.group) + " selected " + std::to_string(c.selected);
    EXPECT_EQ(s.DeleteEnabled, c.del) << what;
    EXPECT_EQ(s.SelectAllEnabled, c.selectAll) << what;
    EXPECT_EQ(s.ConnectVisible, c.connectVisible) << what;
    EXPECT_EQ(s.ConnectEnabled, c.connectEnabled) << what;
    EXPECT_EQ(s.AdvancedVisible, c.advanced) << what;
  }
  const std::pair<receiver::TAccountStatus, TAccountUpdateButton> buttons[] = {
      {receiver::tasUnknown, TAccountUpdateButton::Dropped},     {receiver::tasUpdating, TAccountUpdateButton::Dropped},
      {receiver::tasActive, TAccountUpdateButton::Enabled},      {receiver::tasSMSRegistration, TAccountUpdateButton::Enabled},
      {receiver::tasNotResponding, TAccountUpdateButton::Disabled}, {receiver::tasProfileError, TAccountUpdateButton::Disabled},
  };
  for (const auto& [status, button] : buttons) EXPECT_EQ(forms::AccountUpdateButton(status), button) << int(status);
}

// The first row allows all that can be allowed; the next two each change one condition of the
// profile cell, and the last two change only the group.
TEST(AccountRow, OnlyAdministratorsEditAndTheProfileOnlyOfReportingIPAccounts) {
  struct Case {
    receiver::TOperatorGroup group;
    TAccountRegistrationType type;
    uint8_t moduleProperty;
    bool profile, label, log, id;
  };
  const Case cases[] = {
      {receiver::ogAdmin, tartIP, 0, true, true, true, false},
      {receiver::ogAdmin, tartIP, 1, false, true, true, false},
      {receiver::ogAdmin, tartSMS, 0, false, true, true, false},
      {receiver::ogHigh, tartIP, 0, false, false, false, false},
      {receiver::ogGuest, tartIP, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    auto a = NewAccount(1, "\x12\x34\x00\x00");
    a->SetAccountRegistrationType(c.type);
    a->AccountModuleProperty = c.moduleProperty;
    const std::string what = "group " + std::to_string(c.group) + " type " + std::to_string(c.type);
    EXPECT_EQ(forms::AccountCellEditable(c.group, *a, forms::acProfileID), c.profile) << what;
    EXPECT_EQ(forms::AccountCellEditable(c.group, *a, forms::acLabel), c.label) << what;
    EXPECT_EQ(forms::AccountCellEditable(c.group, *a, forms::acLogToFile), c.log) << what;
    // The id column stands for the cells without an editor: it is refused even to an
    // administrator.
    EXPECT_EQ(forms::AccountCellEditable(c.group, *a, forms::acID), c.id) << what;
  }
}

// The profile combo carries ids: with custom profile 5 deleted, account profile 6 is the
// item "06 - ..." (by position it would be the seventh item, which does not exist).
TEST(AccountRow, ProfileComboSelectsByIdAcrossAGap) {
  receiver::THVXReceiverProfileList profiles;
  // Six profiles with id 5 left out, so id 6 sits at index 5 and position and id no longer agree.
  for (int id : {0, 1, 2, 3, 4, 6}) {
    auto p = std::make_unique<receiver::THVXReceiverProfile>();
    p->SetProfileID(static_cast<uint8_t>(id));
    p->SetProfileName("P" + std::to_string(id));
    profiles.Add(std::move(p));
  }
  QComboBox combo;
  // The same combo is filled again for each check below, so a refill must also move the selection.
  forms::FillProfileCombo(combo, profiles, 6);
  ASSERT_EQ(combo.count(), 6);
  EXPECT_EQ(combo.currentText().toStdString(), "06 - P6");
  EXPECT_EQ(combo.currentData().toInt(), 6);
  forms::FillProfileCombo(combo, profiles, 4);
  EXPECT_EQ(combo.currentText().toStdString(), "04 - P4");
  // Id 5 has no item: nothing is selected, rather than the neighbour at index 5.
  forms::FillProfileCombo(combo, profiles, 5);
  EXPECT_EQ(combo.currentIndex(), -1);
}

// Puts accounts into the data module and the database, but not into a window. A window built
// afterwards finds them in the list; for one already open the test must add the row or have the
// tree rebuilt.
class AccountsWindow : public login_fixture::LoginDatabase {
 protected:
  // The id also serves as ItemID, so a higher id means a newer account. The list takes ownership,
  // and the returned pointer is borrowed from it; fetching the last item relies on the list
  // appending.
  THVXReceiverAccount* Add(int32_t ID, const char* Number) {
    THVXReceiverAccountList& list = *dm_->HVXReceiverAccountList();
    list.Add(NewAccount(ID, Number, ID));
    THVXReceiverAccount* a = list.GetItem(list.Count() - 1);
    EXPECT_EQ(dm_->SaveAccountToDB(a), 0);
    return a;
  }
  using THVXReceiverAccountList = receiver::THVXReceiverAccountList;
};

TEST_F(AccountsWindow, GroupRowFormsWithTheSecondAccountAndGoesWithTheLast) {
  THVXReceiverAccount* first = Add(1, "\x12\x34\x00\x00");
  Add(9, "\x56\x78\x00\x00");
  TfrmAccounts w(*dm_);
  auto* tree = w.VstAccounts;
  // Two different numbers with one account each: both rows stand at the top level without a group
  // row.
  ASSERT_EQ(tree->RootNodeCount(), 2);
  controls::TVirtualNode* row = w.GetVstAccount(first);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Parent, tree->RootNode());

  // A second module with the same number: the group row takes both.
  THVXReceiverAccount* second = Add(2, "\x12\x34\x00\x00");
  // Add changed only the data module, so the open window has to be told about the new account.
  w.AddVstAccount(second);
  receiver::THVXReceiverAccountGroup* group = dm_->HVXReceiverAccountGroupList()->GetAccountGroup(&first->AccountNo());
  ASSERT_NE(group, nullptr);
  controls::TVirtualNode* groupRow = w.GetVstAccount(group);
  ASSERT_NE(groupRow, nullptr);
  // Still two: the group row for 1234 replaced the first account's own row, and 5678 stands beside
  // it.
  EXPECT_EQ(tree->RootNodeCount(), 2);
  EXPECT_EQ(groupRow->ChildCount, 2u);
  EXPECT_EQ(w.GetVstAccount(first)->Parent, groupRow);
  EXPECT_EQ(w.GetVstAccount(second)->Parent, groupRow);
  EXPECT_EQ(tree->Text(groupRow, 0).toStdString(), "Account # [1234]");

  // Updating an account keeps one row for it.
  w.UpdateVstAccount(first);
  EXPECT_EQ(groupRow->ChildCount, 2u);

  // To the recycle bin one by one: the group row stays while an account is under it.
  w.DeleteVstAccount(second);
  // The account object outlives its row: deleting marks it, and the pointer stays usable for the
  // checks that follow.
  EXPECT_EQ(second->AccountStatus, receiver::tasDeleted);
  EXPECT_EQ(w.GetVstAccount(second), nullptr);
  // Comparing with the earlier pointer shows that the group row was kept and not built anew.
  ASSERT_EQ(w.GetVstAccount(group), groupRow);
  EXPECT_EQ(groupRow->ChildCount, 1u);
  w.DeleteVstAccount(first);
  EXPECT_EQ(w.GetVstAccount(first), nullptr);
  // Only the row for 5678 is left; the empty group row went with its last account.
  EXPECT_EQ(tree->RootNodeCount(), 1);
  EXPECT_EQ(dm_->HVXReceiverAccountGroupList()->Count(), 1);

  // Grouping off: each account at the top level.
  Add(3, "\x56\x78\x00\x00");
  // Account 3 was never added to the window, so its row shows that the switch rebuilds the tree
  // from the list. Accounts 1 and 2 are marked deleted and must not come back, which leaves 9 and
  // 3.
  w.SetGroupAccount(false);
  EXPECT_EQ(tree->RootNodeCount(), 2);
  w.SetGroupAccount(true);
  // Accounts 9 and 3 share the number 5678 and fold into one group row.
  EXPECT_EQ(tree->RootNodeCount(), 1);
}

// The Delete key checks the delete rule when pressed: the menu item, enabled at creation and
// evaluated only when the popup opens, would let a guest delete.
TEST_F(AccountsWindow, GuestDeleteKeyDeletesNothingAdminDeletes) {
  THVXReceiverAccount* a = Add(1, "\x12\x34\x00\x00");
  TfrmAccounts w(*dm_);
  int confirmations = 0;
  // The comma expression counts the question and then answers yes, so a deletion that gets as far
  // as asking goes through.
  w.Confirm = [&](const std::string&) { return ++confirmations, true; };
  w.ShowError = [](const std::string&) { ADD_FAILURE() << "no error box expected"; };
  w.show();
  w.VstAccounts->SetSelected(w.GetVstAccount(a), true);
  // The popup has not been opened yet, so the item still has its state from creation. This is the
  // condition that makes the key press below a real test.
  ASSERT_TRUE(w.mnuDeleteAccounts->isEnabled());

  dm_->SetCurrentOperatorID(4711);  // no such operator: a guest
  QTest::keyClick(w.VstAccounts, Qt::Key_Delete);
  EXPECT_NE(a->AccountStatus, receiver::tasDeleted);
  EXPECT_NE(w.GetVstAccount(a), nullptr);
  // The rule refused before the question was put, not after it.
  EXPECT_EQ(confirmations, 0);
  // Evaluates the rules by hand, as no popup is opened in this test.
  w.UpdatePopupMenu();
  EXPECT_FALSE(w.mnuDeleteAccounts->isEnabled());
  EXPECT_FALSE(w.mnuConnectToPanel->isVisible());

  // The change of operator counts from the next key press, with the same window and the same
  // selection.
  dm_->SetCurrentOperatorID(0);  // the administrator
  QTest::keyClick(w.VstAccounts, Qt::Key_Delete);
  EXPECT_EQ(confirmations, 1);
  EXPECT_EQ(a->AccountStatus, receiver::tasDeleted);
  EXPECT_EQ(w.GetVstAccount(a), nullptr);
}

// Follows the Update part of one row through its states: -1 means there is none, 0 that one is
// waiting to be shown.
TEST_F(AccountsWindow, ProfileChoiceShowsUpdateUnlessUpdatingAndPurgeLeavesTheTreeFirst) {
  THVXReceiverAccount* a = Add(1, "\x12\x34\x00\x00");
  a->AccountProfile = 2;
  TfrmAccounts w(*dm_);
  controls::TVirtualNode* row = w.GetVstAccount(a);
  w.ProfileChosen(row, 2);  // the profile it has: no Update
  EXPECT_EQ(w.UpdateButtonState(row), -1);
  a->AccountStatus = receiver::tasUpdating;
  // Choosing another profile is accepted even while the account is updating: the id is stored and
  // an Update part waits.
  w.ProfileChosen(row, 6);
  EXPECT_EQ(a->AccountProfile, 6);
  EXPECT_EQ(w.UpdateButtonState(row), 0);
  // While updating, the part is dropped instead of shown, which puts the state back to -1.
  EXPECT_EQ(w.ShowUpdatePart(row), TAccountUpdateButton::Dropped);
  EXPECT_EQ(w.UpdateButtonState(row), -1);
  a->AccountStatus = receiver::tasActive;
  w.ProfileChosen(row, 3);
  EXPECT_EQ(w.ShowUpdatePart(row), TAccountUpdateButton::Enabled);
  // A status change arriving from outside takes away an Update part that was already on show.
  w.UpdateVstAccountStatus(a, receiver::tasProfileError);
  EXPECT_EQ(w.UpdateButtonState(row), -1);

  // Purge: the row goes, then the data module frees the account.
  const int before = dm_->HVXReceiverAccountList()->Count();
  // The account is freed in this call, so neither a nor row may be used after it.
  w.PurgeAccount(a);
  EXPECT_EQ(w.VstAccounts->RootNodeCount(), 0);
  EXPECT_EQ(dm_->HVXReceiverAccountList()->Count(), before - 1);
  // Forces a paint after the account is gone: a row still pointing to it would read freed memory
  // here.
  w.VstAccounts->viewport()->repaint();
}

// Uses three accounts with three different statuses, two of them under one number, so that
// sorting, group hints and account hints can be checked on the same window.
TEST_F(AccountsWindow, StatusSortHintsAndDoubleClickConnect) {
  THVXReceiverAccount* a = Add(1, "\x12\x34\x00\x00");
  THVXReceiverAccount* b = Add(2, "\x56\x78\x00\x00");
  THVXReceiverAccount* c = Add(3, "\x56\x78\x00\x00");
  a->AccountStatus = receiver::tasNotResponding;
  b->AccountStatus = receiver::tasUnknown;
  c->AccountStatus = receiver::tasActive;
  TfrmAccounts w(*dm_);
  // Group rows would put b and c under one parent; ungrouped, the three accounts sort against each
  // other.
  w.SetGroupAccount(false);
  // Lists the statuses from top to bottom, one digit per row. The cast holds only while grouping
  // is off, because a group row's ObjectData is not an account.
  auto order = [&] {
    std::string statuses;
    for (controls::TVirtualNode* n = w.VstAccounts->GetFirst(); n; n = w.VstAccounts->GetNext(n))
      statuses += std::to_string(static_cast<THVXReceiverAccount*>(n->ObjectData)->AccountStatus);
    return statuses;
  };
  // The first click sorts ascending, the second reverses it.
  w.StatusHeaderClicked();
  EXPECT_EQ(order(), "012");
  w.StatusHeaderClicked();
  EXPECT_EQ(order(), "210");

  // Hints: a group row's three lines anywhere, an account's status hint in column 0 only.
  w.SetGroupAccount(true);
  receiver::THVXReceiverAccountGroup* group = dm_->HVXReceiverAccountGroupList()->GetAccountGroup(&b->AccountNo());
  controls::TVirtualNode* groupRow = w.GetVstAccount(group);
  ASSERT_NE(groupRow, nullptr);
  // Column 5 has no meaning for a group row; it shows that the hint does not depend on the column.
  // The device count 2 stands for accounts b and c.
  EXPECT_EQ(w.HintText(groupRow, 5).toStdString(), "Account #: 5678\rPanel Serial #: " +
                                                     receiver::SerialNoStreamToStr(&group->PanelSerialNo()) +
                                                     "\r2 device(s) registered");
  // Above every ItemID in use (1 to 3), so no account counts as new and the hint comes from the
  // status.
  w.LastItemID = 100;
  EXPECT_EQ(w.HintText(w.GetVstAccount(c), forms::acStatus).toStdString(), "Online");
  EXPECT_TRUE(w.HintText(w.GetVstAccount(c), forms::acLabel).isEmpty());

  // Double click asks, and Yes fires the connect event with the account.
  std::vector<std::string> asked;
  THVXReceiverAccount* connected = nullptr;
  // Records each question and answers yes, so the number of questions can be checked afterwards.
  w.Confirm = [&](const std::string& q) { return asked.push_back(q), true; };
  w.OnConnectAccountClick = [&](QObject*, THVXReceiverAccount* Account) { connected = Account; };
  dm_->SetCurrentOperatorID(0);
  w.VstAccounts->SetSelected(w.GetVstAccount(a), true);
  w.AccountDoubleClicked();  // panel control off: nothing
  EXPECT_EQ(connected, nullptr);
  a->SetPanelControlEnabled(true);
  w.AccountDoubleClicked();
  EXPECT_EQ(connected, a);
  // Two double clicks but one question: the first ended before asking.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Do you want to connnect to the account [1234]?");
}

// The profile cell's combo, opened by focusing the cell as an administrator, lists profiles
// by id; the choice stores the id and brings the Update part.
TEST_F(AccountsWindow, ProfileCellEditorStoresTheChosenId) {
  receiver::THVXReceiverProfileList& profiles = *dm_->HVXReceiverProfileList();
  while (profiles.Count() < 3) ASSERT_NE(dm_->AddSecurityProfile(), nullptr);
  // With at least three profiles the last id differs from the first one, which the account starts
  // with. Choosing the profile it already has would bring no Update part.
  const int lastID = profiles.GetItem(profiles.Count() - 1)->ProfileID();
  THVXReceiverAccount* a = Add(1, "\x12\x34\x00\x00");
  a->AccountProfile = static_cast<uint8_t>(profiles.GetItem(0)->ProfileID());
  a->AccountStatus = receiver::tasActive;
  // Needed before the cell is focused: the profile cell opens an editor only for an administrator.
  dm_->SetCurrentOperatorID(0);
  TfrmAccounts w(*dm_);
  w.resize(1200, 400);
  w.show();
  w.VstAccounts->setFocus();
  controls::TVirtualNode* row = w.GetVstAccount(a);
  // The column is set before the row, so that focusing the row lands in the profile cell.
  w.VstAccounts->SetFocusedColumn(forms::acProfileID);
  w.VstAccounts->SetFocusedNode(row);
  QComboBox* combo = nullptr;
  // The editor appears through the event loop and not within the call, so the loop pumps events
  // until a visible combo turns up. It gives up after 100 rounds of at most 20 ms each, about two
  // seconds; hidden combos are passed over.
  for (int i = 0; i < 100 && !combo; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (QComboBox* c : w.VstAccounts->findChildren<QComboBox*>())
      if (c->isVisible()) combo = c;
  }
  // Stops the test here, since the lines below dereference the combo.
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), profiles.Count());
  EXPECT_EQ(combo->currentData().toInt(), a->AccountProfile);
  // Looks the item up by its id, so the test does not depend on the position either.
  combo->setCurrentIndex(combo->findData(lastID));
  // Ends the edit, after which the account must hold the chosen id.
  w.VstAccounts->EndEditNode();
  EXPECT_EQ(a->AccountProfile, lastID);
  EXPECT_EQ(w.UpdateButtonState(row), 0);
  // Focusing the newer account made it seen: no "New account" icon any more.
  EXPECT_EQ(w.LastItemID, a->ItemID);
  // Hint 61 is the one for an active account: its ItemID equals LastItemID and is therefore not
  // newer.
  EXPECT_EQ(forms::AccountStatusLook(*a, w.LastItemID).HintID, 61);
}

// A label and the log flag are saved at once: the start-up load reads them back.
TEST_F(AccountsWindow, LabelAndLogToFileAreSaved) {
  // Add has already saved the account once, so the edits below must change an existing record.
  THVXReceiverAccount* a = Add(1, "\x12\x34\x00\x00");
  TfrmAccounts w(*dm_);
  controls::TVirtualNode* row = w.GetVstAccount(a);
  w.LabelEdited(row, "Warehouse");
  w.LogToFileChanged(row, false);
  EXPECT_EQ(w.VstAccounts->Text(row, forms::acLabel).toStdString(), "Warehouse");

  // A fresh list filled from the database: the values checked below cannot come from the account
  // object the window has just edited.
  receiver::THVXReceiverAccountList loaded;
  receiver::THVXReceiverProfileList profiles;
  db_.LoadAccountsFromDB(loaded, profiles, [](const THVXReceiverAccount&) {});
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded.GetItem(0)->AccountLabel(), "Warehouse");
  EXPECT_FALSE(loaded.GetItem(0)->LogToFile());
}

// With grouping, column 0's header image collapses and expands every group row and does not
// sort; its hint names the next step. Without grouping there is no image. Numbers in the
// sorted texts compare by value, also past five digits (99,999 before 123,456).
TEST_F(AccountsWindow, HeaderImageTogglesEveryGroupRowAndNumbersSortByValue) {
  // Two numbers with two accounts each give two group rows and no account at the top level. The
  // ids are added out of order and differ in length, which the sort at the end needs.
  Add(10, "\x12\x34\x00\x00");
  Add(9, "\x12\x34\x00\x00");
  Add(123456, "\x56\x78\x00\x00");
  Add(99999, "\x56\x78\x00\x00");
  TfrmAccounts w(*dm_);
  w.resize(900, 300);
  w.show();
  auto* tree = w.VstAccounts;
  ASSERT_EQ(tree->RootNodeCount(), 2);
  // Walks the top level only; with grouping on and these accounts, each node there is a group row.
  const auto expandedGroups = [&] {
    int n = 0;
    for (controls::TVirtualNode* g = tree->RootNode()->FirstChild; g; g = g->NextSibling) n += tree->Expanded(g) ? 1 : 0;
    return n;
  };
  // The clicks below are real mouse events on a child widget, so the window has to be on screen
  // first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_TRUE(w.imgHeaderExpand->isVisible());
  // Image 1 offers collapsing while the groups are open, 0 offers expanding, and -1 means no
  // image.
  EXPECT_EQ(w.HeaderImageIndex(), 1);
  EXPECT_EQ(w.HeaderImageHint().toStdString(), "Collapse all accounts");
  EXPECT_EQ(w.imgHeaderExpand->toolTip(), w.HeaderImageHint());
  EXPECT_EQ(expandedGroups(), 2);
  // Kept to show that a click on the image does not reach the header as a click to sort.
  const int sortColumn = tree->Header()->SortColumn();
  QTest::mouseClick(w.imgHeaderExpand, Qt::LeftButton);
  EXPECT_EQ(w.HeaderImageIndex(), 0);
  EXPECT_EQ(expandedGroups(), 0);
  EXPECT_EQ(w.imgHeaderExpand->toolTip().toStdString(), "Expand all accounts");
  EXPECT_EQ(tree->Header()->SortColumn(), sortColumn);
  QTest::mouseClick(w.imgHeaderExpand, Qt::LeftButton);
  EXPECT_EQ(w.HeaderImageIndex(), 1);
  EXPECT_EQ(expandedGroups(), 2);

  w.SetGroupAccount(false);
  EXPECT_EQ(w.HeaderImageIndex(), -1);
  EXPECT_FALSE(w.imgHeaderExpand->isVisible());
  // Ungrouped again, so the four accounts are sorted as one flat list.
  tree->SortTree(forms::acID, controls::TSortDirection::sdAscending);
  std::string ids;
  for (controls::TVirtualNode* n = tree->GetFirst(); n; n = tree->GetNext(n))
    ids += tree->Text(n, forms::acID).toStdString() + " ";
  // Compared as text, the order would be 10, 123456, 99999, 9; by value it starts with 9 and ends
  // with 123456.
  EXPECT_EQ(ids, "9 10 99999 123456 ");
}

}  // namespace accounts_form_test
