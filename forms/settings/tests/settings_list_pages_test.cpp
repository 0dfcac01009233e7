// The list pages of the settings dialog: their rules (report codes, editable cells, the
// supervision minimum, operator rights) and OK writing back onto the data module's own
// objects, with the real data module on a temporary database.
#include "forms/settings/settings_list_pages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "controls/tree/string_tree.h"
#include "controls/tree/tree_editors.h"
#include "forms/logic/tests/login_fixture.h"
#include "forms/settings/settings_lists.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "receiver/datamodule/receiver_lists_lock.h"

namespace settings_list_pages_test {

using receiver::THVXReceiverAccount;
using receiver::THVXReceiverOperator;
using receiver::THVXReceiverProfile;

// Answers every message box (Yes/OK) and keeps its text.
class Boxes {
 public:
  // Message texts in the order the boxes appeared: back() is the latest one, and an empty vector
  // means that nothing was asked.
  std::vector<std::string> Texts;
  Boxes() {
    timer_.setInterval(10);
    // A modal box runs its own event loop inside the call under test, so the test body cannot
    // answer it. The timer fires in that nested loop and does.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<foundation::THalvionMessageForm*>(QApplication::activeModalWidget());
      // A box already answered can still be the active modal widget at the next tick. Skipping it
      // keeps one box from being recorded twice.
      if (!box || !box->isVisible() || box == last_) return;
      last_ = box;
      Texts.push_back(box->Message->text().toStdString());
      box->done(foundation::mrYes);
    });
    timer_.start();
  }

 private:
  QTimer timer_;
  // A QPointer turns null when its box is destroyed, so a later box at the same address still
  // counts as new.
  QPointer<QWidget> last_;
};

TEST(SettingsListRules, ReportCodesAndNaturalOrder) {
  // Short codes are filled with zeros on the left and upper-cased, long ones are cut to their
  // first three characters, and a code with a non-hex character such as G becomes 000, as does an
  // empty one.
  const std::pair<const char*, const char*> codes[] = {
      {"3a", "03A"}, {"1302", "130"}, {"12G", "000"}, {"", "000"}, {"fff", "FFF"}};
  for (const auto& [typed, stored] : codes) EXPECT_EQ(forms::NormalizeReportCID(typed), stored) << typed;
  EXPECT_LT(forms::NaturalCompareText("Profile 9", "profile 10"), 0);
  // Runs of digits compare by value. Plain text order would put "10" before "5", since '1' sorts
  // below '5'. Leading zeros and letter case make no difference either, as the next check shows.
  EXPECT_LT(forms::NaturalCompareText("5", "10"), 0);
  EXPECT_EQ(forms::NaturalCompareText("ABC 7", "abc 0007"), 0);
}

TEST(SettingsListRules, EditableCellsByProfileAndByOperatorRights) {
  // Columns 0..8 of the profile tree, for ids 0, 3, 5 and 255.
  const std::pair<int32_t, const char*> profiles[] = {
      {0, "011000000"}, {3, "011111110"}, {5, "011111110"}, {255, "010000010"}};
  // Character c of the string answers for column c. Profile 0 therefore opens columns 1 and 2, and
  // profile 255 opens columns 1 and 7.
  for (const auto& [id, cells] : profiles)
    for (int c = 0; c < 9; ++c)
      EXPECT_EQ(forms::ProfileCellEditable(id, c), cells[c] == '1') << "profile " << id << " column " << c;

  struct Case {
    const char* What;
    int32_t Current;
    receiver::TOperatorGroup CurrentGroup;
    int32_t RowID;
    receiver::TOperatorGroup RowGroup;
    bool CanEdit;
  };
  // The outcome depends on both sides: operator 0 edits anyone here, another administrator edits
  // itself and lower levels, and a level below administrator edits nobody.
  const Case cases[] = {
      {"operator 0 edits another administrator", 0, receiver::ogAdmin, 4, receiver::ogAdmin, true},
      {"an administrator does not edit another administrator", 3, receiver::ogAdmin, 4, receiver::ogAdmin, false},
      {"an administrator does not edit operator 0", 3, receiver::ogAdmin, 0, receiver::ogAdmin, false},
      {"an administrator edits its own row", 3, receiver::ogAdmin, 3, receiver::ogAdmin, true},
      {"an administrator edits a guest", 3, receiver::ogAdmin, 5, receiver::ogGuest, true},
      {"a high-security operator edits nobody", 6, receiver::ogHigh, 5, receiver::ogGuest, false},
  };
  for (const Case& c : cases) {
    THVXReceiverOperator row;
    row.OperatorID = c.RowID;
    row.SetGroup(c.RowGroup);
    EXPECT_EQ(forms::CanEditOperator(c.Current, c.CurrentGroup, row), c.CanEdit) << c.What;
  }
  // Operator 0's enabled box and level never open; names do.
  EXPECT_FALSE(forms::OperatorCellEditable(true, 0, 0));
  EXPECT_FALSE(forms::OperatorCellEditable(true, 0, 4));
  EXPECT_TRUE(forms::OperatorCellEditable(true, 0, 2));
  // Without the right to edit the row, a cell stays closed even when the operator is not number 0.
  EXPECT_FALSE(forms::OperatorCellEditable(false, 5, 1));
}

// The minimum is the polling interval plus all retries: 60 + 3 * 20 = 120 s, so 100 is raised to
// 120 while 150 stays. With an interval of 65 it is 65 + 3 * 20 = 125 s.
TEST(SettingsListRules, SupervisionIsRaisedToItsMinimum) {
  THVXReceiverProfile p;
  p.SetProfileID(5);
  p.SetPollingInterval(60);
  p.SetPollingRetries(3);
  p.SetPollingRetryTimeOut(20);
  p.SetSupervisionTimeOut(100);
  // Cleared after the setup calls, so that the Changed() check below proves something about the
  // adjustment and not about the setters.
  p.SetChanged(false);
  EXPECT_TRUE(forms::AdjustSupervision(p));
  EXPECT_EQ(p.SupervisionTimeOut(), 120u);
  EXPECT_TRUE(p.Highlighted);
  EXPECT_TRUE(p.Changed());  // the raised time is saved and sent like an edit
  p.SetSupervisionTimeOut(150);
  EXPECT_FALSE(forms::AdjustSupervision(p));
  EXPECT_EQ(p.SupervisionTimeOut(), 150u);
  // A value that already satisfies the minimum also takes back the highlight left by the earlier
  // raise.
  EXPECT_FALSE(p.Highlighted);
  // In minutes: a minimum of 125 s makes 1 minute 2 minutes.
  p.SetPollingInterval(65);
  p.SetSupervisionTimeUnit(receiver::tuMinute);
  p.SetSupervisionTimeOut(1);
  EXPECT_TRUE(forms::AdjustSupervision(p));
  EXPECT_EQ(p.SupervisionTimeOut(), 2u);
  // "No supervision" keeps its 0.
  THVXReceiverProfile none;
  none.SetProfileID(0);
  none.ResetToDefault();
  EXPECT_FALSE(forms::AdjustSupervision(none));
  EXPECT_EQ(none.SupervisionTimeOut(), 0u);
}

class SettingsListPages : public login_fixture::LoginDatabase {
 protected:
  void SetUp() override {
    // The base fixture comes first because it provides dm_, which all the steps below use.
    LoginDatabase::SetUp();
    forms::SetSettingsListHooks(forms::SettingsListPagesHooks());
    AddOperators({"bob", "carol", "abby"});  // ids 1, 2, 3
    // As the program loads them: by user name, so abby comes before the administrator.
    dm_->FillOperatorList();
    // Position and id differ on purpose: abby has id 3 but stands at position 0. Code that takes
    // the first item for operator 0 would fail the tests below.
    ASSERT_EQ(dm_->HVXReceiverOperatorList()->GetItem(0)->UserName(), "abby");
    dm_->SetCurrentOperatorID(0);
    receiver::THVXReceiverProfileList& profiles = *dm_->HVXReceiverProfileList();
    for (int id = 0; id <= 5; ++id) {
      // Profiles the database already holds are kept. The gaps up to 5 are filled with defaults,
      // so the next free id is 6.
      if (dm_->GetSecurityProfile(id)) continue;
      auto p = std::make_unique<THVXReceiverProfile>();
      p->SetProfileID(static_cast<uint8_t>(id));
      p->ResetToDefault();
      profiles.Add(std::move(p));
    }
    ASSERT_EQ(dm_->SaveProfilesToDB(), 0);
    for (int id = 1; id <= 3; ++id) {
      auto a = std::make_unique<THVXReceiverAccount>();
      a->SetAccountID(id);
      // Accounts 1 and 2 share a module name and account 3 has another, which lets a test check
      // that the list leaves it out.
      foundation::TMemoryStream module(id == 3 ? std::string_view("OTHER") : std::string_view("MDX854G"));
      a->SetAccountModuleInfo(&module);
      // The length is given because the number contains zero bytes. Built from the bare literal,
      // the string would end after two bytes.
      foundation::TMemoryStream number(std::string("\x12\x34\x00\x00", 4));
      a->SetAccountNo(&number);
      // Differs from the tasActive a test sets later, so a stale status written back from the
      // dialog would show.
      a->AccountStatus = receiver::tasNotResponding;
      a->SetPanelIPPort(10000);
      dm_->HVXReceiverAccountList()->Add(std::move(a));
    }
  }
  void TearDown() override {
    // The hooks are global to the process. They are reset here so that the next test does not
    // inherit them.
    forms::SetSettingsListHooks({});
    LoginDatabase::TearDown();
  }
  std::unique_ptr<forms::TfrmSettings> Open(int page) {
    auto dialog = std::make_unique<forms::TfrmSettings>(nullptr, *dm_);
    dialog->Init(page);
    return dialog;
  }
  // The dialog's working copies. Edits made through them stay in the dialog until ApplyLists or OK
  // carries them to the data module.
  static forms::TSettingsLists& Lists(forms::TfrmSettings& d) { return forms::TSettingsListPages::Of(d).Lists; }
};

// Edits different fields on both sides while the dialog is open, then checks that the write-back
// merges them instead of replacing whole objects.
TEST_F(SettingsListPages, OkWritesBackOnlyWhatTheDialogChanged) {
  Boxes boxes;
  // Pointers to the data module's own objects, taken before the dialog opens, so their identity
  // can be compared after the write-back.
  THVXReceiverAccount* own = dm_->HVXReceiverAccountList()->GetAccount(1);
  THVXReceiverOperator* carol = dm_->HVXReceiverOperatorList()->GetOperator(2);
  auto dialog = Open(forms::spAccounts);
  forms::TSettingsLists& lists = Lists(*dialog);
  // Accounts of other modules are not listed.
  EXPECT_EQ(forms::TSettingsListPages::Of(*dialog).VstAccounts->RootNodeCount(), 2);
  lists.CommitAccountPort(*lists.Accounts.GetAccount(1), "12345");
  // Column 10 is the account label, as the AccountLabel check below shows.
  lists.CommitAccountText(*lists.Accounts.GetAccount(1), 10, "Shop");
  lists.CommitOperatorFullName(*lists.Operators.GetOperator(1), "Bob B");
  // Meanwhile the driver reports the account and the central station edits carol.
  {
    // Outside changes to the shared lists are made under this lock. The block releases it before
    // ApplyLists runs.
    std::lock_guard lock(receiver::ReceiverListsLock);
    own->AccountStatus = receiver::tasActive;
    own->AccountLastPollingTime = 45000.5;
    // The dialog did not touch carol, so its copy still has her old name. Writing every copy back
    // would undo this edit.
    carol->SetFullName("Carol from the station");
  }
  // Step 12 of OK (the driver's restart that follows makes every status unknown anyway).
  ASSERT_TRUE(lists.ApplyLists());
  EXPECT_EQ(dm_->HVXReceiverAccountList()->GetAccount(1), own);  // the same object, no copy put in
  // Port and label come from the dialog, status and polling time from the driver: both sets of
  // changes must survive in one object.
  EXPECT_EQ(own->PanelIPPort(), 12345);
  EXPECT_EQ(own->AccountLabel(), "Shop");
  EXPECT_EQ(own->AccountStatus, receiver::tasActive);
  EXPECT_EQ(own->AccountLastPollingTime, 45000.5);
  EXPECT_EQ(dm_->HVXReceiverOperatorList()->GetOperator(1)->FullName(), "Bob B");
  EXPECT_EQ(dm_->HVXReceiverOperatorList()->GetOperator(2), carol);
  EXPECT_EQ(carol->FullName(), "Carol from the station");
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
  EXPECT_TRUE(dialog->OKClick());
}

TEST_F(SettingsListPages, RulesThatGuardTheCopies) {
  // Refused input opens modal boxes below. Without this object the calls would wait for an answer.
  Boxes boxes;
  // Operator 1 is an administrator; operator 2 another one.
  dm_->HVXReceiverOperatorList()->GetOperator(1)->SetGroup(receiver::ogAdmin);
  dm_->HVXReceiverOperatorList()->GetOperator(2)->SetGroup(receiver::ogAdmin);
  dm_->SetCurrentOperatorID(1);
  auto dialog = Open(forms::spOperators);
  forms::TSettingsLists& lists = Lists(*dialog);
  THVXReceiverOperator* self = lists.Operators.GetOperator(1);
  THVXReceiverOperator* other = lists.Operators.GetOperator(2);
  THVXReceiverOperator* admin = lists.Operators.GetOperator(0);
  THVXReceiverOperator* abby = lists.Operators.GetOperator(3);
  // A level set on several selected operators changes only those this one may edit.
  lists.CommitOperatorLevel(*abby, receiver::ogHigh, {admin, other, abby, self});
  EXPECT_EQ(abby->Group(), receiver::ogHigh);
  EXPECT_EQ(self->Group(), receiver::ogHigh);
  EXPECT_EQ(other->Group(), receiver::ogAdmin);
  EXPECT_EQ(admin->Group(), receiver::ogAdmin);

  // The operator check skips operator 0 by id, whatever the order: abby (first by name)
  // without login name fails.
  lists.CommitOperatorLoginName(*abby, "BOB");
  EXPECT_EQ(boxes.Texts.back(), "Operator already exists");
  EXPECT_EQ(abby->UserName(), "");
  // The message counts operators from one: id 3 is reported as #4, although abby is first in the
  // list.
  EXPECT_EQ(lists.ValidateOperators(), "Please enter a valid login name [Operator #4]");
  EXPECT_FALSE(dialog->OKClick());
  lists.CommitOperatorLoginName(*abby, "abby-with-a-very-long-name");
  // Login names are cut to 16 characters, the length of "abby-with-a-very".
  EXPECT_EQ(abby->UserName(), "abby-with-a-very");
  EXPECT_EQ(lists.ValidateOperators(), "");

  // A port outside 1-65535 changes nothing.
  THVXReceiverAccount* account = lists.Accounts.GetAccount(1);
  lists.CommitAccountPort(*account, "70000");
  EXPECT_EQ(account->PanelIPPort(), 10000);
  // The dialog's own IP input port is a valid number but already taken, so an account cannot use
  // it.
  lists.CommitAccountPort(*account, dialog->edtInputIPPort->text().toStdString());
  EXPECT_EQ(account->PanelIPPort(), 10000);
  EXPECT_NE(boxes.Texts.back().find("is already used for IP reporting."), std::string::npos);

  // An event retry delay above one byte is refused; an invalid polling time blocks OK.
  THVXReceiverProfile* custom = nullptr;
  // GetItem takes a position, not an id, so the profile is looked up by its ProfileID.
  for (int i = 0; i < lists.Profiles.Count(); ++i)
    if (lists.Profiles.GetItem(i)->ProfileID() == 5) custom = lists.Profiles.GetItem(i);
  ASSERT_NE(custom, nullptr);
  lists.CommitProfileText(*custom, 6, "300");
  // 300 exceeds 255, the largest value of one byte, so the default of 20 stays.
  EXPECT_EQ(custom->EventTimeOut(), 20);
  EXPECT_EQ(boxes.Texts.back(), "Event retry delay must be at least 5s and at max 24h.");
  lists.CommitProfileText(*custom, 2, "10");
  // Unlike the retry delay, a polling time that is too short is stored in the copy after the
  // message. That is why OK has to check it again.
  EXPECT_EQ(custom->PollingInterval(), 10u);
  EXPECT_EQ(boxes.Texts.back(), "Module polling time must be at least 20s and at max 24h.");
  const size_t before = boxes.Texts.size();
  EXPECT_FALSE(dialog->OKClick());
  // OK stops with exactly one message and turns from the operators page to the profiles page,
  // where the bad value is.
  EXPECT_EQ(boxes.Texts.size(), before + 1);
  EXPECT_EQ(dialog->ActivePage(), forms::spProfiles);
  // The refused OK wrote nothing: the data module keeps 25 while the copy holds 10.
  EXPECT_EQ(dm_->GetSecurityProfile(5)->PollingInterval(), 25u);
}

// Deletions reach the data module immediately, while additions wait in the dialog's copies for OK.
TEST_F(SettingsListPages, NextIdsAndDeletionsAreFinalAtOnce) {
  Boxes boxes;
  auto dialog = Open(forms::spProfiles);
  forms::TSettingsLists& lists = Lists(*dialog);
  for (int i = 0; i < 3; ++i) ASSERT_NE(lists.AddProfile(), nullptr);  // 6, 7, 8
  // OK moves the three new profiles into the data module, so the next dialog starts with them.
  ASSERT_TRUE(dialog->OKClick());
  dialog = Open(forms::spProfiles);
  // Assigning the new dialog destroyed the first one, and the reference lists went with it.
  forms::TSettingsLists& again = Lists(*dialog);
  EXPECT_TRUE(again.DeleteProfile(6));
  EXPECT_EQ(dm_->GetSecurityProfile(6), nullptr);
  // The lowest free id is reused: with 7 and 8 still present the new profile gets 6, not 9. The
  // same holds for operator 1 below.
  EXPECT_EQ(again.AddProfile()->ProfileID(), 6);
  EXPECT_TRUE(again.DeleteOperator(1));
  EXPECT_EQ(dm_->HVXReceiverOperatorList()->GetOperator(1), nullptr);
  EXPECT_EQ(again.AddOperator()->OperatorID, 1);
  EXPECT_FALSE(again.DeleteOperator(0));
  EXPECT_EQ(boxes.Texts.back(), "Cannot delete a default operator");
  // The re-added profile 6 and operator 1 exist only in this dialog's copies, so Cancel drops
  // them.
  dialog->reject();
  dialog.reset();
  // Cancel leaves them deleted.
  EXPECT_EQ(dm_->GetSecurityProfile(6), nullptr);
  EXPECT_EQ(dm_->HVXReceiverOperatorList()->GetOperator(1), nullptr);
}

TEST_F(SettingsListPages, CellEditorsCommitThroughTheRules) {
  auto dialog = Open(forms::spEvents);
  dialog->show();
  forms::TSettingsListPages& pages = forms::TSettingsListPages::Of(*dialog);
  controls::TVirtualStringTree* tree = pages.VSTEvents;
  controls::TVirtualNode* node = nullptr;
  for (controls::TVirtualNode* n = tree->GetFirst(); n; n = tree->GetNext(n))
    if (static_cast<receiver::TReceiverEvent*>(n->ObjectData)->ID == 4105) node = n;
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(tree->EditNode(node, 2));
  auto* edit = qobject_cast<QLineEdit*>(tree->ExEditors()->Link(0)->EditControl());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->maxLength(), 3);
  edit->setText("3a");
  // Ending the edit commits the text through the report code rule, which turns "3a" into "03A",
  // and marks the dialog as changed.
  ASSERT_TRUE(tree->EndEditNode());
  EXPECT_EQ(static_cast<receiver::TReceiverEvent*>(node->ObjectData)->ReportCID(), "03A");
  EXPECT_TRUE(dialog->SettingsChanged());
  // Event 17 is listed whatever its stored flag; profile 0's retries cell opens no editor.
  bool listed17 = false;
  for (controls::TVirtualNode* n = pages.VSTAccountEvents->GetFirst(); n; n = pages.VSTAccountEvents->GetNext(n))
    listed17 = listed17 || static_cast<receiver::TReceiverEvent*>(n->ObjectData)->ID == 17;
  EXPECT_TRUE(listed17);
  dialog->ShowPage(forms::spProfiles);
  // Lets the events queued by the page switch run before the tree is read.
  QApplication::processEvents();
  controls::TVirtualNode* first = pages.VSTSecurityProfiles->GetFirst();
  ASSERT_NE(first, nullptr);
  // Same rule as the profile table above: "011000000" has 0 at column 3 and 1 at column 1.
  EXPECT_FALSE(pages.VSTSecurityProfiles->CanEdit(first, 3));
  EXPECT_TRUE(pages.VSTSecurityProfiles->CanEdit(first, 1));
}

}  // namespace settings_list_pages_test
