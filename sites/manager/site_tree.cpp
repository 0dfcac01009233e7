// The site tree operations of the site manager: groups, accounts, locks, the selected and
// the default account, and the index that finds an account without walking the tree.
#include <algorithm>
#include <functional>
#include <iterator>

#include "foundation/ansi_text.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "sites/manager/site_manager.h"

namespace sites {

namespace {

constexpr int kTextNew = 25;
// Times here count in days, so one minute is 1/1440, about 0.000694. IsAccountLocked uses it as
// the tolerance around the server time.
constexpr double kOneMinute = 1.0 / (24 * 60);

// Text that does not parse gives a default Guid instead of an error.
platform::Guid GuidOf(std::string_view Text) { return platform::StringToGuid(Text).value_or(platform::Guid()); }

// Upper-casing makes account lookup by name ignore case: "Bank" and "BANK" share one key.
std::string NameKey(const std::string& Name) { return foundation::Utf8UpperCase(Name); }

// The step through uint32_t stops sign extension: -1 becomes 4294967295, and different numbers
// keep different hashes.
uint64_t NoHash(int32_t No) { return static_cast<uint32_t>(No); }
uint64_t NameHash(const std::string& Key) { return std::hash<std::string>{}(Key); }

// Whether two indexed accounts have the same key. Numbers hash to themselves: equal hashes are
// equal numbers.
bool SameNo(const comm::TAccount*, const comm::TAccount*) { return true; }
// Two different names can share a hash, so the recorded keys themselves are compared.
bool SameName(const comm::TAccount* A, const comm::TAccount* B) {
  return A->TreeIndexKeys.Name == B->TreeIndexKeys.Name;
}

}  // namespace

const platform::Guid& TSiteManager::NewAccountsGroupGUID() {
  // Parsed once, on the first call; the static keeps the returned reference valid afterwards.
  static const platform::Guid guid = GuidOf("{4E6501AF-7197-445B-AFC1-9E6BEC8B8880}");
  return guid;
}

const platform::Guid& TSiteManager::DeletedAccountsGroupGUID() {
  static const platform::Guid guid = GuidOf("{5F8B2985-1D05-4AB9-B095-F27E50E50232}");
  return guid;
}

// ---------------------------------------------------------------------------------------
// The index

void TSiteManager::IndexAccount(comm::TAccount* Account) {
  // The number and name are recorded as they are at insertion. ItemNo and Name can change later,
  // and the entries can then still be found under the old keys. Code that changes either on a
  // listed account must unindex it first and index it again afterwards, as RenameAccount and
  // UpdateAccount do.
  comm::TAccount::TTreeIndexKeys& keys = Account->TreeIndexKeys;
  keys.Tree = this;
  keys.No = Account->ItemNo;
  keys.Name = NameKey(Account->Name);
  FAccountsByNo.Insert(NoHash(keys.No), Account, SameNo);
  FAccountsByName.Insert(NameHash(keys.Name), Account, SameName);
}

bool TSiteManager::IsIndexed(const comm::TAccount* Account) const {
  // The account must name this tree in its keys and also be held under its recorded number, not
  // under its current ItemNo.
  return Account->TreeIndexKeys.Tree == this &&
         FAccountsByNo.Contains(NoHash(Account->TreeIndexKeys.No), const_cast<comm::TAccount*>(Account), SameNo);
}

void TSiteManager::UnindexAccount(comm::TAccount* Account) {
  // An unlisted account is left alone, so a caller need not know whether it was indexed, and a
  // second call does nothing.
  if (!IsIndexed(Account)) return;
  comm::TAccount::TTreeIndexKeys& keys = Account->TreeIndexKeys;
  FAccountsByNo.Erase(NoHash(keys.No), Account, SameNo);
  FAccountsByName.Erase(NameHash(keys.Name), Account, SameName);
  // Reset last: keys is a reference into the account, and both erasures above read it.
  keys = comm::TAccount::TTreeIndexKeys();
}

void TSiteManager::ReindexAccounts() {
  // Both indexes hold raw pointers, so they are emptied before the walk; otherwise entries for
  // accounts no longer in the groups would stay.
  FAccountsByNo.Clear();
  FAccountsByName.Clear();
  for (int g = 0; g < FGroups->Count(); ++g) {
    comm::TAccounts& accounts = FGroups->Items(g)->Accounts();
    for (int a = 0; a < accounts.Count(); ++a) IndexAccount(accounts.Items(a));
  }
}

comm::TAccount* TSiteManager::AddToGroup(comm::TGroup& Group, std::unique_ptr<comm::TAccount> Account) {
  // The group takes ownership; the raw pointer is kept for the index and the caller. Owner has to
  // be set because FirstInTreeOrder and UpdateAccount read the account's group from it.
  comm::TAccount* raw = Account.get();
  raw->Owner = &Group;
  Group.Accounts().Add(std::move(Account));
  IndexAccount(raw);
  return raw;
}

void TSiteManager::FreeFromGroup(comm::TAccount* Account) {
  // The index entry goes first, while the account and its recorded keys are still there to read.
  // The caller must not use the account after this call.
  UnindexAccount(Account);
  if (Account->Owner) Account->Owner->Accounts().Remove(Account);
}

comm::TAccount* TSiteManager::FirstInTreeOrder(const std::vector<comm::TAccount*>& Candidates) const {
  if (Candidates.empty()) return nullptr;
  // A single candidate is returned without looking up its position; only a tie needs the slower
  // IndexOf searches.
  if (Candidates.size() == 1) return Candidates.front();
  comm::TAccount* best = nullptr;
  std::pair<int, int> bestAt{0, 0};
  for (comm::TAccount* account : Candidates) {
    const int group = FGroups->IndexOf(account->Owner);
    const int at = account->Owner ? account->Owner->Accounts().IndexOf(account) : -1;
    // A candidate that has no listed group, or is not in its owner's list, has no tree position
    // and cannot win. If this holds for all of them, the result is nullptr.
    if (group < 0 || at < 0) continue;
    // Pairs compare by group first, then by place in the group: {0, 5} comes before {1, 0}, and
    // {1, 0} before {1, 2}.
    if (best == nullptr || std::pair{group, at} < bestAt) {
      best = account;
      bestAt = {group, at};
    }
  }
  return best;
}

// The first in tree order of the index's entries that match; the only one, as a rule.
template <class Index, class Match>
comm::TAccount* TSiteManager::FirstIndexed(const Index& Entries, uint64_t Hash, const Match& Matches) const {
  // The usual single match stays in this pointer, so the vector is filled only from the second
  // match on. No match returns nullptr.
  comm::TAccount* first = nullptr;
  std::vector<comm::TAccount*> more;
  Entries.ForEach(Hash, Matches, [&](comm::TAccount* Account) {
    if (first == nullptr)
      first = Account;
    else
      more.push_back(Account);
  });
  if (more.empty()) return first;
  // The first match joins at the end; the order in the vector does not matter because
  // FirstInTreeOrder goes by tree position.
  more.push_back(first);
  return FirstInTreeOrder(more);
}

comm::TAccount* TSiteManager::FindAccount(int32_t AccountNo) const {
  // The hash is the number itself.
  return FirstIndexed(FAccountsByNo, NoHash(AccountNo), [](const comm::TAccount*) { return true; });
}

comm::TAccount* TSiteManager::FindAccount(const std::string& AccountName) const {
  const std::string key = NameKey(AccountName);
  // The match compares the recorded key, not Account->Name, which keeps it consistent with the
  // hash the entry was stored under.
  return FirstIndexed(FAccountsByName, NameHash(key),
                      [&key](const comm::TAccount* Account) { return Account->TreeIndexKeys.Name == key; });
}

// ---------------------------------------------------------------------------------------
// Groups

bool TSiteManager::NewGroup(comm::TGroup*& Group, const std::string& GroupName) {
  bool answer = false;
  // A non-null Group means the group exists already: it is only announced to the handler,
  // GroupName is not used and nothing is added to the tree. A null Group asks for a new one.
  if (Group != nullptr) {
    receiver::TAccountGroup data{Group->GUID, Group->Name};
    RaiseEvent(DataModuleEvents.OnNewGroup, static_cast<receiver::ISiteManager*>(this), data, answer);
    return answer;
  }
  if (!DataModuleEvents.OnNewGroup) return false;
  auto group = std::make_unique<comm::TGroup>();
  group->Name = GroupName;
  receiver::TAccountGroup data{group->GUID, group->Name};
  RaiseEvent(DataModuleEvents.OnNewGroup, static_cast<receiver::ISiteManager*>(this), data, answer);
  // On refusal the unique_ptr drops the new group, and the caller's pointer and the tree stay as
  // they were.
  if (!answer) return false;
  // The identity comes back from the handler through data, so it is copied before the group enters
  // the tree, where GetGroup searches by it.
  group->GUID = data.Guid;
  Group = group.get();
  FGroups->Add(std::move(group));
  return true;
}

comm::TGroup* TSiteManager::GetGroup(const platform::Guid& GroupGuid) const {
  for (int i = 0; i < FGroups->Count(); ++i)
    if (FGroups->Items(i)->GUID == GroupGuid) return FGroups->Items(i);
  return nullptr;
}

platform::Guid TSiteManager::GetGroupGUID(const std::string& GroupName) const {
  // The comparison is exact, including case, unlike the account name index. Of several groups with
  // the same name the first one counts; an unknown name gives a default Guid.
  for (int i = 0; i < FGroups->Count(); ++i)
    if (FGroups->Items(i)->Name == GroupName) return FGroups->Items(i)->GUID;
  return {};
}

bool TSiteManager::EnsureGroupOfNewAccounts() {
  if (GetGroup(NewAccountsGroupGUID())) return true;
  auto group = std::make_unique<comm::TGroup>();
  group->GUID = NewAccountsGroupGUID();
  group->Name = foundation::TranslateConst(kTextNew, "New");
  // This pointer is not null, so NewGroup takes its announcing branch and does not add a second
  // group.
  comm::TGroup* raw = group.get();
  // Kept even when the store does not confirm it: the next call finds it.
  FGroups->Add(std::move(group));
  return NewGroup(raw, "New");
}

comm::TGroup* TSiteManager::GetGroupOfNewAccounts() {
  return EnsureGroupOfNewAccounts() ? GetGroup(NewAccountsGroupGUID()) : nullptr;
}

comm::TGroup* TSiteManager::GetGroupOfDeletedAccounts() {
  // The group of deleted accounts is looked up, not created. Callers must expect nullptr, and then
  // they delete without keeping a copy.
  return EnsureGroupOfNewAccounts() ? GetGroup(DeletedAccountsGroupGUID()) : nullptr;
}

bool TSiteManager::DeleteGroup(comm::TGroup* Group) {
  if (Group == nullptr || !OnDeleteGroup) return false;
  // A group is not deleted under a connected panel: its site holds the account.
  for (int i = 0; i < Group->Accounts().Count(); ++i)
    if (IsAccountConnected(Group->Accounts().Items(i))) return false;
  // The handler decides before anything in the tree changes, so a refusal leaves the group whole.
  bool answer = false;
  RaiseEvent(OnDeleteGroup, this, Group, answer);
  if (!answer) return false;
  comm::TGroup* deleted = GetGroupOfDeletedAccounts();
  comm::TAccounts& accounts = Group->Accounts();
  const int count = accounts.Count();
  for (int i = 0; i < count; ++i) {
    comm::TAccount* account = accounts.Items(i);
    // When the group of deleted accounts is itself being deleted, no copies are made: they would
    // land in the list that is about to go.
    if (deleted != nullptr && deleted != Group) {
      auto copy = std::make_unique<comm::TAccount>();
      copy->Assign(*account);
      AddToGroup(*deleted, std::move(copy));
    }
    ReleaseAccount(account);
    // The originals stay in the group until FGroups->Remove below, but the index must drop its raw
    // pointers to them before that.
    UnindexAccount(account);
  }
  FGroups->Remove(Group);
  return true;
}

bool TSiteManager::RenameGroup(comm::TGroup* Group, const std::string& NewGroupName) {
  if (Group == nullptr || !OnRenameGroup) return false;
  std::string old = Group->Name;
  // The handler receives only the group, so the new name is set before the event and the old one
  // is put back on refusal.
  Group->Name = NewGroupName;
  bool answer = false;
  RaiseEvent(OnRenameGroup, this, Group, answer);
  if (!answer) Group->Name = std::move(old);
  return answer;
}

void TSiteManager::LoadGroupsAndAccounts() {
  bool answer = false;
  RaiseEvent(OnGetPanelModuleData, this, *FPanelList, *FModuleList, answer);
  RaiseEvent(OnGetGroupsAndAccounts, this, *FGroups);
  // The handler gets the group list itself and can fill it without going through AddToGroup, so
  // the index is rebuilt from the result.
  ReindexAccounts();
}

// ---------------------------------------------------------------------------------------
// Accounts

bool TSiteManager::NewAccount(comm::TAccount*& Account, const std::string& AccountName, comm::TGroup* Group) {
  if (Group == nullptr) {
    // The result is ignored on purpose: it is false when the store does not confirm a newly made
    // group, yet that group is already in the tree and the next line finds it.
    EnsureGroupOfNewAccounts();
    Group = GetGroup(NewAccountsGroupGUID());
  }
  if (Group == nullptr || !OnNewAccount) return false;
  auto account = std::make_unique<comm::TAccount>();
  account->Name = AccountName;
  // The handler can read the target group from the account, although the account is neither in the
  // group nor indexed yet.
  account->Owner = Group;
  bool answer = false;
  RaiseEvent(OnNewAccount, this, Group, account.get(), answer);
  if (!answer) return false;
  // Indexing happens after the event, so it records the number and name the account has once the
  // handler is done.
  Account = AddToGroup(*Group, std::move(account));
  return true;
}

comm::TAccount* TSiteManager::GetAccount(int32_t AccountNo, bool AutoCreate) {
  // Without AutoCreate an unknown number gives nullptr and the tree is not touched.
  if (comm::TAccount* found = FindAccount(AccountNo); found || !AutoCreate) return found;
  auto account = std::make_unique<comm::TAccount>();
  account->ItemNo = AccountNo;
  bool answer = false;
  RaiseEvent(DataModuleEvents.OnGetAccount, static_cast<receiver::ISiteManager*>(this), AccountNo, account.get(),
             answer);
  // The tree owns every account it hands out: an account whose group is not listed goes to
  // the new accounts.
  comm::TGroup* group = answer ? GetGroup(account->GroupGUID) : nullptr;
  // This also covers a handler that did not answer: the account is still added, with its requested
  // number, to the new accounts.
  if (group == nullptr) {
    EnsureGroupOfNewAccounts();
    group = GetGroup(NewAccountsGroupGUID());
  }
  return AddToGroup(*group, std::move(account));
}

bool TSiteManager::UpdateAccount(comm::TAccount* Account, comm::TGroup* Group) {
  if (Account == nullptr) return false;
  if (Group == nullptr) {
    EnsureGroupOfNewAccounts();
    Group = GetGroup(NewAccountsGroupGUID());
  }
  std::vector<comm::TAccount*> same;
  FAccountsByNo.ForEach(
      NoHash(Account->ItemNo), [](const comm::TAccount*) { return true; },
      [&](comm::TAccount* Candidate) {
        // The same number may occur in several groups, for example while an original and its copy
        // both exist; only entries of the target group are to be updated.
        if (Candidate->Owner == Group) same.push_back(Candidate);
      });
  if (comm::TAccount* target = FirstInTreeOrder(same)) {
    // If Account is already the tree's own object there is nothing to copy.
    if (target != Account) {
      // Assign can change the name or number the entry is filed under, so the target leaves the
      // index before it and returns after it.
      UnindexAccount(target);
      target->Assign(*Account);
      IndexAccount(target);
    }
    return true;
  }
  // The caller keeps Account; the tree gets a copy of its own.
  auto copy = std::make_unique<comm::TAccount>();
  copy->Assign(*Account);
  AddToGroup(*Group, std::move(copy));
  return true;
}

bool TSiteManager::SaveAccount(comm::TAccount* Account) {
  UpdateAccount(Account, nullptr);
  bool answer = false;
  RaiseEvent(OnSaveAccount, this, Account, answer);
  return answer;
}

bool TSiteManager::RenameAccount(comm::TAccount* Account, const std::string& NewAccountName) {
  if (Account == nullptr || !OnRenameAccount) return false;
  // An account outside the tree can be renamed too. The flag keeps it from being put into the
  // index at the end.
  const bool listed = IsIndexed(Account);
  if (listed) UnindexAccount(Account);
  std::string old = Account->Name;
  Account->Name = NewAccountName;
  bool answer = false;
  RaiseEvent(OnRenameAccount, this, Account, answer);
  if (!answer) Account->Name = std::move(old);
  // Runs after a possible rollback, so the index records whichever name was kept. While the
  // handler runs, the account cannot be found by name or number.
  if (listed) IndexAccount(Account);
  return answer;
}

bool TSiteManager::IsAccountConnected(const comm::TAccount* Account) {
  if (Account == nullptr) return false;
  const comm::TPanelInfo* info = Account->PanelInfo();
  // Any non-zero status counts as connected. If the panel info shows none, the site is asked
  // instead, looked up first by the linked panel and then by the account.
  if (info && info->ConnectionStatus != 0) return true;
  comm::TSite* site = info ? FSites->FindPanel(info->LinkedPanel()) : nullptr;
  if (site == nullptr) site = FSites->FindAccount(Account);
  return site != nullptr && FCommunicationManager.GetConnectionStatus(site) != 0;
}

void TSiteManager::ReleaseAccount(comm::TAccount* Account) {
  // The selection never names a freed account.
  if (FSelectedAccount == Account) SetSelectedAccount(FDefaultAccount.get());
  // SetSelectedAccount can return without changing anything, for example when the default account
  // is null or its number is not in the tree. The pointer is then cleared here.
  if (FSelectedAccount == Account) FSelectedAccount = nullptr;
  DeletePanelFromSite(Account->ItemNo);
}

bool TSiteManager::DeleteAccount(comm::TAccount* Account) {
  if (Account == nullptr || !OnDeleteAccount) return false;
  // Account may be a separate object with the same number, so the tree's own account is looked up,
  // and both are checked for a connection.
  comm::TAccount* tree = FindAccount(Account->ItemNo);
  // A site holds the account while its panel is connected: the account is not deleted.
  if (IsAccountConnected(Account) || IsAccountConnected(tree)) return false;
  bool answer = false;
  RaiseEvent(OnDeleteAccount, this, Account, answer);
  if (!answer) return false;
  // The handler has accepted, and with no listed account there is nothing to remove: this counts
  // as success.
  if (tree == nullptr) return true;
  ReleaseAccount(tree);
  // Set before the copy is made, so that Assign sees the new group.
  tree->GroupGUID = DeletedAccountsGroupGUID();
  if (comm::TGroup* deleted = GetGroupOfDeletedAccounts()) {
    auto copy = std::make_unique<comm::TAccount>();
    copy->Assign(*tree);
    AddToGroup(*deleted, std::move(copy));
  }
  // Last, because the copy is made from tree. Account may be this same object, so a caller must
  // not use it after a true result.
  FreeFromGroup(tree);
  return true;
}

bool TSiteManager::RestoreAccount(comm::TAccount* Account) {
  bool answer = false;
  RaiseEvent(OnRestoreAccount, this, Account, answer);
  return answer;
}

bool TSiteManager::PurgeAccount(comm::TAccount* Account) {
  if (Account == nullptr || !OnPurgeAccount) return false;
  if (IsAccountConnected(Account)) return false;
  bool answer = false;
  RaiseEvent(OnPurgeAccount, this, Account, answer);
  if (!answer) return false;
  ReleaseAccount(Account);
  // An account that is not in the tree stays with its owner; a listed one is gone after this.
  if (IsIndexed(Account)) FreeFromGroup(Account);
  return true;
}

bool TSiteManager::ChangeAccountGroup(comm::TAccount* Account, comm::TGroup* NewGroup) {
  if (Account == nullptr || NewGroup == nullptr) return false;
  bool answer = false;
  // This only asks the handler; the tree is not changed here. MoveAccounts adds the copy to the
  // target group itself.
  RaiseEvent(OnChangeAccountGroup, this, Account, NewGroup, answer);
  return answer;
}

bool TSiteManager::MoveAccounts(comm::TGroup* FromGroup, comm::TGroup* ToGroup) {
  if (FromGroup == nullptr || ToGroup == nullptr) return false;
  bool moved = false;
  const int count = FromGroup->Accounts().Count();
  for (int i = 0; i < count; ++i) {
    comm::TAccount* account = FromGroup->Accounts().Items(i);
    // A refused account is skipped and the rest are still tried. With three accounts and one
    // refusal, two are copied and the result is true.
    if (!ChangeAccountGroup(account, ToGroup)) continue;
    auto copy = std::make_unique<comm::TAccount>();
    copy->Assign(*account);
    AddToGroup(*ToGroup, std::move(copy));
    moved = true;
  }
  return moved;
}

bool TSiteManager::UnloadAccount(comm::TAccount* Account) {
  if (Account == nullptr) return false;
  // An account without a site has nothing to unload and gives false; otherwise DBFreePanel reports
  // success as 0.
  if (FSites->FindSiteFromPanelItemNo(Account->PanelInfo()->ItemNo) == nullptr) return false;
  return DBFreePanel(Account) == 0;
}

void TSiteManager::GetOpenAccounts(std::vector<comm::TAccount*>* AccountList) const {
  FSites->GetAccounts(AccountList);
}

void TSiteManager::AccountChanged(comm::TAccount* Account) { RaiseEvent(OnAccountDataChanged, this, Account); }

void TSiteManager::DoAccountStatusChanged(void* Sender, comm::TAccount* Account, int32_t NewStatus,
                                          bool ForceRefresh) {
  if (Account == nullptr) return;
  (void)Sender;
  // Compared before Status is overwritten; the later steps depend on the result.
  const bool changed = NewStatus != Account->Status;
  if (changed) {
    Account->Status = NewStatus;
    if (NewStatus == 0) RaiseEvent(OnClearAllTroublesFromEventForm, this, Account);
  }
  comm::TPanelInfo* info = Account->PanelInfo();
  // ForceRefresh repeats the notifications for an unchanged status. Status 2 reported again as 2
  // raises nothing without it.
  if (changed || ForceRefresh) {
    RaiseEvent(OnAccountStatusChanged, this, Account, NewStatus);
    RaiseEvent(OnAccountsStatusChanged, this, Account, NewStatus);
    if (panel::THalvion_Panel* linked = info->LinkedPanel()) linked->SetConnectionStatus(NewStatus);
  }
  // Outside the check for a change: a repeated status 2 also continues a batch or scheduled
  // operation.
  if (NewStatus == 2 && info->FAutomaticMode == comm::amBatch) ContinueBatchOperation(Account);
  if (NewStatus == 2 && info->FAutomaticMode == comm::amSchedule) ContinueScheduledOperation(Account);
}

// ---------------------------------------------------------------------------------------
// Locks

bool TSiteManager::LockAccount(comm::TAccount* Account) {
  if (Account == nullptr) return true;
  Account->SetLockStatus(1);
  Account->Lockinfo = comm::WorkstationLockText();
  Account->LockUserInfo = comm::WorkstationLockUserText();
  bool answer = false;
  // The answer counts only when RaiseEvent returns true; otherwise the lock set in memory is taken
  // as success. SaveAccountLockInfo, by contrast, returns false when no answer arrives.
  return RaiseEvent(OnSaveAccountLockInfo, this, Account, answer) ? answer : true;
}

bool TSiteManager::UnlockAccount(comm::TAccount* Account) {
  if (Account == nullptr) return true;
  Account->SetLockStatus(0);
  Account->Lockinfo.clear();
  bool answer = false;
  return RaiseEvent(OnSaveAccountLockInfo, this, Account, answer) ? answer : true;
}

bool TSiteManager::SaveAccountLockInfo(comm::TAccount* Account) {
  bool answer = false;
  RaiseEvent(OnSaveAccountLockInfo, this, Account, answer);
  return answer;
}

bool TSiteManager::GetAccountLockInfo(comm::TAccount* Account) {
  bool answer = false;
  RaiseEvent(OnGetAccountLockInfo, this, Account, answer);
  return answer;
}

bool TSiteManager::IsAccountLocked(comm::TAccount* Account, bool LoadAccountInfo) {
  if (Account == nullptr) return false;
  // If the lock data cannot be read, the account is reported as not locked, without looking at the
  // values in memory.
  if (LoadAccountInfo && !GetAccountLockInfo(Account)) return false;
  if (Account->LockStatus() != 1) return false;
  // A lock is live while its polling time lies strictly within one minute of the server time, on
  // either side. With server time 45000.5, a polling time of 45000.4995 is about 43 seconds old
  // and holds; 45000.499 is about 86 seconds old and does not.
  if (Account->DBServerTime - kOneMinute < Account->LockPollingTime &&
      Account->LockPollingTime < Account->DBServerTime + kOneMinute)
    return true;
  // An expired lock is removed and the change passed to the save handler, so this query can modify
  // the account.
  UnlockAccount(Account);
  return false;
}

std::string TSiteManager::GetAccountLockedByUser(const comm::TAccount* Account) {
  if (Account == nullptr) return {};
  std::string text = Account->Lockinfo;
  const size_t bracket = text.find('[');
  if (bracket == std::string::npos) return text;
  text.erase(bracket);
  if (const size_t slash = text.find('\\'); slash != std::string::npos) text.erase(0, slash + 1);
  return text;
}

// ---------------------------------------------------------------------------------------
// Selection

void TSiteManager::SetSelectedAccount(comm::TAccount* Value) {
  if (Value == nullptr) return;
  comm::TAccount* current = SelectedAccount();
  // Number 0 means no real account: the current one is let go and nothing is locked or loaded.
  if (Value->ItemNo == 0) {
    if (current->ItemNo == 0) return;
    // The lock is given up only once the panel has been freed; if that fails, the account stays
    // locked.
    if (DBFreePanel(current) == 0) UnlockAccount(current);
    // A null selection stands for the default account, so its pointer is not stored.
    FSelectedAccount = Value == FDefaultAccount.get() ? nullptr : Value;
    RaiseEvent(DataModuleEvents.OnSelectAccount, static_cast<receiver::ISiteManager*>(this), 0, 0, false);
    return;
  }
  // Value may be a copy. The tree's own account gets selected, and a number the tree does not know
  // changes nothing.
  comm::TAccount* tree = FindAccount(Value->ItemNo);
  if (tree == nullptr) return;
  // Selecting the same account again is skipped unless the product differs, which calls for
  // loading the panel again.
  if (current->ItemNo == tree->ItemNo && current->PanelInfo()->ProductID == Value->PanelInfo()->ProductID) return;
  if (DBFreePanel(current) == 0) UnlockAccount(current);
  FSelectedAccount = tree;
  LockAccount(tree);
  DBLoadPanelInfo(tree, tree->PanelInfo());
  // Raised last, so that handlers get the panel number after DBLoadPanelInfo has run.
  RaiseEvent(DataModuleEvents.OnSelectAccount, static_cast<receiver::ISiteManager*>(this), tree->ItemNo,
             tree->PanelInfo()->ItemNo, false);
}

panel::THalvion_Panel* TSiteManager::DefaultAccount() {
  comm::TGroup* group = GetGroup(NewAccountsGroupGUID());
  if (group == nullptr) return nullptr;
  comm::TAccounts& accounts = group->Accounts();
  for (int i = 0; i < accounts.Count(); ++i) {
    comm::TAccount* account = accounts.Items(i);
    // Loaded before the test, which reads the panel's ItemNo.
    DBLoadPanelInfo(account, account->PanelInfo());
    if (i == 0 && account->ItemNo != 0 && account->PanelInfo()->ItemNo != 0) {
      // Sets the selection directly: unlike SetSelectedAccount, this neither frees the previous
      // panel, nor locks the account, nor raises OnSelectAccount.
      FSelectedAccount = account;
      return GetSelectedPanel();
    }
  }
  return nullptr;
}

void TSiteManager::RefreshAccountSelection(comm::TAccount* Account) {
  if (Account == nullptr) return;
  // The final true marks a refresh, where SetSelectedAccount passes false; the selection itself
  // does not change.
  RaiseEvent(DataModuleEvents.OnSelectAccount, static_cast<receiver::ISiteManager*>(this), Account->ItemNo,
             Account->PanelInfo()->ItemNo, true);
}

panel::THalvion_Panel* TSiteManager::GetSelectedPanel() {
  comm::TAccount* account = SelectedAccount();
  if (account == nullptr) return nullptr;
  panel::THalvion_Panel* linked = account->PanelInfo()->LinkedPanel();
  // With no panel linked yet, loading is left to LoadAccountPanel, and OnSelectedPanel is not
  // raised here.
  if (linked == nullptr) return LoadAccountPanel();
  RaiseEvent(OnSelectedPanel, this, account->PanelInfo());
  return linked;
}

}  // namespace sites
