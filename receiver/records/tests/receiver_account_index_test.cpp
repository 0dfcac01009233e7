// The account list and the group list answer their searches from indexes. After every step of
// every case the indexed answers must equal those of a plain walk through the lists that stops
// at the first match, including after keys change on accounts already in the lists.
#include "receiver/records/receiver_accounts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/records/account_text.h"

namespace receiver_account_index_test {

using namespace receiver;

// Small key sets, so that duplicates are common.
const std::string kMACs[] = {std::string("\x00\x1B\x9D\x00\x00\x01", 6), std::string("\x00\x1B\x9D\x00\x00\x02", 6),
                             std::string("\x00\x1B\x9D\x00\x00\x03", 6)};
const std::string kShortMAC("\x00\x1B\x9D\x00\x00", 5);  // a damaged stream: one byte short
// The first two share their first four characters of text ("1234"), the next two read "1023"
// written either way (a zero digit as 0 or as A), the last is a stream cut to one byte.
const std::string kNumbers[] = {std::string("\x12\x34\x56\x78", 4), std::string("\x12\x34\x99\x99", 4),
                                std::string("\x55\x66\x77\x88", 4), std::string("\x10\x23", 2),
                                std::string("\x1A\x23", 2), std::string("\x10", 1),
                                std::string("\x1B\xC3", 2)};
constexpr int kNumberCount = static_cast<int>(std::size(kNumbers));
const TAccountRegistrationType kTypes[] = {tartUnknown, tartIP, tartSMS};
// The random tests draw ids from 0 to 4, while the checks look up 0 to kIDs + 2 = 7, so ids that
// no account holds are searched too.
constexpr int kIDs = 5;

// Packs six bytes into three 16-bit words, low byte first: 00 1B 9D 00 00 01 gives 0x1B00, 0x009D,
// 0x0100. The casts to uint8_t keep a byte such as 0x9D from being sign-extended where char is
// signed. Pass six-byte strings only; with kShortMAC the lacking byte would silently read as 00.
TMACAddress MACOf(const std::string& b) {
  auto word = [&](int i) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[2 * i]) | (static_cast<uint8_t>(b[2 * i + 1]) << 8));
  };
  return {word(0), word(1), word(2)};
}

// Changes the key through the account's own setter, without telling any list, which is the change
// the indexes have to notice. The length is not checked, so short and empty streams can be set on
// purpose.
void SetMAC(THVXReceiverAccount& a, const std::string& bytes) {
  foundation::TMemoryStream s(bytes);
  a.SetAccountMACAddress(&s);
}

void SetNumber(THVXReceiverAccount& a, const std::string& bytes) {
  foundation::TMemoryStream s(bytes);
  a.SetAccountNo(&s);
}

// All four keys are set before the caller lists the account, so a later call of a setter is a
// change of a key already indexed.
std::unique_ptr<THVXReceiverAccount> Account(int32_t id, const std::string& mac, TAccountRegistrationType type,
                                             const std::string& number) {
  auto a = std::make_unique<THVXReceiverAccount>();
  a->SetAccountID(id);
  SetMAC(*a, mac);
  a->SetAccountRegistrationType(type);
  SetNumber(*a, number);
  return a;
}

// SortItems is the list's own; a test reaches it through a descendant.
class TTestAccountList : public THVXReceiverAccountList {
 public:
  // Accounts with equal ids compare as equivalent. Their order among themselves does not matter to
  // the checks, because the walk reads whatever order the sort left.
  void SortByIDDescending() {
    SortItems([](const THVXReceiverAccount& a, const THVXReceiverAccount& b) { return a.AccountID() > b.AccountID(); });
  }
};

// ---- the plain searches -----------------------------------------------------------------------

THVXReceiverAccount* WalkByMAC(const THVXReceiverAccountList& list, const std::string& mac,
                               TAccountRegistrationType type) {
  for (int i = 0; i < list.Count(); ++i) {
    const auto& m = list.GetItem(i)->AccountMACAddress();
    // This test must stay ahead of memcmp, which would otherwise read past the end of a five-byte
    // or empty stream.
    if (m.Size() < 6) continue;
    // The registration type is part of the key: the same MAC under tartIP and tartSMS names two
    // different accounts, and a MAC match of another type lets the walk go on.
    if (std::memcmp(m.Memory(), mac.data(), 6) == 0 && list.GetItem(i)->AccountRegistrationType() == type)
      return list.GetItem(i);
  }
  return nullptr;
}

THVXReceiverAccount* WalkByID(const THVXReceiverAccountList& list, int32_t id) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i)->AccountID() == id) return list.GetItem(i);
  return nullptr;
}

THVXReceiverAccount* WalkByNumber(const THVXReceiverAccountList& list, const std::string& text,
                                  const std::function<bool(const THVXReceiverAccount&)>& accept) {
  // The searched text must equal the first four characters whole, so "1234" finds both 12345678
  // and 12349999 but "12" finds neither. A match that accept refuses does not end the walk; a
  // later account with the same text may still answer. An empty accept takes the first match.
  for (int i = 0; i < list.Count(); ++i) {
    THVXReceiverAccount* a = list.GetItem(i);
    if (a->AccountNoText().substr(0, 4) == text && (!accept || accept(*a))) return a;
  }
  return nullptr;
}

// Compares pointers, not key values, so among duplicates the index has to answer with the very
// object the walk reaches first. Where no account matches, both sides must give null.
void ExpectListAgrees(const THVXReceiverAccountList& list, const std::string& where) {
  SCOPED_TRACE(where);
  for (const std::string& mac : kMACs)
    for (TAccountRegistrationType type : kTypes)
      EXPECT_EQ(list.GetAccount(MACOf(mac), type), WalkByMAC(list, mac, type)) << "type " << int(type);
  for (int32_t id = 0; id <= kIDs + 2; ++id) EXPECT_EQ(list.GetAccount(id), WalkByID(list, id)) << "id " << id;
  const auto smsOnly = [](const THVXReceiverAccount& a) { return a.AccountRegistrationType() == tartSMS; };
  for (const char* text : {"1234", "5566", "1023", "10", "", "1BC3", "1123"}) {
    EXPECT_EQ(list.GetAccountByNumber(text), WalkByNumber(list, text, {})) << "number " << text;
    // The filtered search shows whether the index goes on to later duplicates: if the first "1234"
    // account is tartIP and the second tartSMS, the second must answer.
    EXPECT_EQ(list.GetAccountByNumber(text, smsOnly), WalkByNumber(list, text, smsOnly)) << "number " << text;
  }
}

// ---- the account list -------------------------------------------------------------------------

using TListStep = std::function<void(TTestAccountList&)>;

void AddAccount(TTestAccountList& l, int32_t id, const std::string& mac, TAccountRegistrationType type,
                const std::string& number) {
  l.Add(Account(id, mac, type, number));
}

TEST(ReceiverAccountIndex, TheListAnswersAsAWalkFromItsStart) {
  struct Case {
    const char* name;
    std::vector<TListStep> steps;
  };
  // The step lambdas capture these names by reference and run only in the loop below, so they must
  // stay in scope until the cases have run.
  const std::string& m0 = kMACs[0];
  const std::string& m1 = kMACs[1];
  const std::string& n0 = kNumbers[0];
  const std::string& n1 = kNumbers[1];
  const std::string& n2 = kNumbers[2];
  const std::vector<Case> cases = {
      {"duplicate MAC, id and number: the first added answers",
       {[&](auto& l) { AddAccount(l, 1, m0, tartIP, n0); }, [&](auto& l) { AddAccount(l, 2, m0, tartIP, n0); },
        [&](auto& l) { AddAccount(l, 1, m0, tartIP, n1); }, [&](auto& l) { AddAccount(l, 2, m0, tartSMS, n1); }}},
      {"a MAC changed after adding",
       {[&](auto& l) { AddAccount(l, 1, m0, tartIP, n0); }, [&](auto& l) { AddAccount(l, 2, m1, tartIP, n0); },
        [&](auto& l) { SetMAC(*l.GetItem(0), m1); }, [&](auto& l) { SetMAC(*l.GetItem(1), m0); }}},
      {"a registration type changed after adding",
       {[&](auto& l) { AddAccount(l, 1, m0, tartIP, n0); }, [&](auto& l) { AddAccount(l, 2, m0, tartSMS, n0); },
        [&](auto& l) { l.GetItem(1)->SetAccountRegistrationType(tartIP); },
        [&](auto& l) { l.GetItem(0)->SetAccountRegistrationType(tartSMS); }}},
      {"an id changed after adding",
       {[&](auto& l) { AddAccount(l, 1, m0, tartIP, n0); }, [&](auto& l) { AddAccount(l, 2, m1, tartIP, n0); },
        [&](auto& l) { AddAccount(l, 3, m1, tartIP, n0); }, [&](auto& l) { l.GetItem(2)->SetAccountID(1); },
        [&](auto& l) { l.GetItem(0)->SetAccountID(4); }}},
      {"a number changed after adding",
       {[&](auto& l) { AddAccount(l, 1, m0, tartSMS, n0); }, [&](auto& l) { AddAccount(l, 2, m1, tartSMS, n2); },
        [&](auto& l) { SetNumber(*l.GetItem(0), n2); }, [&](auto& l) { SetNumber(*l.GetItem(1), kNumbers[3]); },
        [&](auto& l) { SetNumber(*l.GetItem(0), kNumbers[4]); }}},
      {"a short MAC stream is skipped, and counts once mended",
       {[&](auto& l) { AddAccount(l, 1, kShortMAC, tartIP, n0); }, [&](auto& l) { AddAccount(l, 2, m0, tartIP, n0); },
        [&](auto& l) { SetMAC(*l.GetItem(0), m0); }, [&](auto& l) { SetMAC(*l.GetItem(0), kShortMAC); },
        [&](auto& l) { SetMAC(*l.GetItem(1), ""); }}},
      {"removal",
       {[&](auto& l) { AddAccount(l, 1, m0, tartIP, n0); }, [&](auto& l) { AddAccount(l, 2, m0, tartIP, n0); },
        [&](auto& l) { AddAccount(l, 3, m0, tartIP, n0); }, [&](auto& l) { l.Delete(0); },
        [&](auto& l) { l.Delete(1); }, [&](auto& l) { l.Delete(0); }}},
      {"reorder by SetItem and by sorting",
       {[&](auto& l) { AddAccount(l, 1, m0, tartIP, n0); }, [&](auto& l) { AddAccount(l, 2, m0, tartIP, n0); },
        [&](auto& l) { AddAccount(l, 3, m1, tartIP, n1); },
        [&](auto& l) { l.SetItem(0, Account(3, m1, tartIP, n1)); }, [&](auto& l) { l.SortByIDDescending(); },
        [&](auto& l) { SetMAC(*l.GetItem(2), m1); }, [&](auto& l) { l.GetItem(1)->SetAccountID(2); }}},
      {"whole-object changes: Assign, FillFromStructure, LoadFromStream, Update",
       {[&](auto& l) { AddAccount(l, 1, m0, tartIP, n0); }, [&](auto& l) { AddAccount(l, 2, m1, tartIP, n1); },
        [&](auto& l) { AddAccount(l, 3, m1, tartSMS, n2); },
        [&](auto& l) { l.GetItem(0)->Assign(*Account(2, m1, tartIP, n2)); },
        [&](auto& l) {
          // Fields not set here are zero. The copies take a fixed six and four bytes, so only a
          // full MAC and one of the four-byte numbers may be used; a two-byte number would be read
          // past its end.
          TRegisteredAccountInfo record{};
          record.AccountID = 5;
          std::memcpy(record.MACAddress, m0.data(), 6);
          std::memcpy(record.AccountNo, n1.data(), 4);
          record.RegistrationType = tartSMS;
          l.GetItem(1)->FillFromStructure(record);
        },
        [&](auto& l) {
          foundation::TMemoryStream stream;
          Account(1, m0, tartSMS, n0)->SaveToStream(stream);
          // Writing leaves the position at the end of the stream; without the rewind the load
          // would find nothing to read.
          stream.SetPosition(0);
          l.GetItem(2)->LoadFromStream(stream);
        },
        [&](auto& l) {
          // Id 5 repeats the id of the record filled in two steps earlier, so the source and the
          // list have an account id in common.
          THVXReceiverAccountList source;
          source.Add(Account(5, m1, tartIP, n0));
          EXPECT_EQ(l.Update(&source), netmsg::S_OK);
        }}},
      {"Clear, CopyFrom and Assign of the list",
       {[&](auto& l) { AddAccount(l, 1, m0, tartIP, n0); }, [&](auto& l) { l.Clear(); },
        [&](auto& l) { AddAccount(l, 2, m0, tartIP, n0); },
        [&](auto& l) {
          // The source is destroyed when the step ends, before the check runs, so an index entry
          // still pointing at one of its accounts would show up as a difference from the walk.
          THVXReceiverAccountList source;
          source.Add(Account(3, m1, tartIP, n0));
          source.Add(Account(4, m1, tartIP, n1));
          l.CopyFrom(&source);
        },
        [&](auto& l) { SetMAC(*l.GetItem(1), m0); },
        [&](auto& l) {
          THVXReceiverAccountList source;
          source.Add(Account(1, m0, tartSMS, n2));
          l.Assign(&source);
        }}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty list, but its steps build on one another. Checking after
    // every step also exercises an index already used for searching before the next change, not
    // just one built at the end.
    TTestAccountList list;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      c.steps[i](list);
      ExpectListAgrees(list, std::string(c.name) + ", after step " + std::to_string(i + 1));
    }
  }
}

// A reported event finds the account whose MAC address was corrected after it was listed.
TEST(ReceiverAccountIndex, AMACChangedAfterAddingIsFoundByItsNewValue) {
  THVXReceiverAccountList list;
  list.Add(Account(1, kMACs[0], tartIP, kNumbers[0]));
  SetMAC(*list.GetItem(0), kMACs[1]);
  // The expected answers are fixed here rather than taken from a walk: the new address must find
  // the account and the old one must find nothing.
  EXPECT_EQ(list.GetAccount(MACOf(kMACs[1]), tartIP), list.GetItem(0));
  EXPECT_EQ(list.GetAccount(MACOf(kMACs[0]), tartIP), nullptr);
}

TEST(ReceiverAccountIndex, RandomChangesKeepTheListAgreeing) {
  // The fixed seed repeats the same sequence on every run with the same standard library, so the
  // step number in a failure message is enough to reach it again.
  std::mt19937 random(21);
  // Gives 0 to n - 1, both included. n must be at least 1, because the distribution's range may
  // not be empty.
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // About one MAC in eight is the short one, so accounts keep moving in and out of the set that a
  // MAC search can find.
  auto anyMAC = [&]() -> const std::string& { return pick(8) == 0 ? kShortMAC : kMACs[pick(3)]; };
  TTestAccountList list;
  for (int step = 0; step < 3000; ++step) {
    // An empty list forces an addition: there is nothing to delete, change or pick. The null
    // account below is therefore not dereferenced, since operation 0 does not use it.
    const int op = list.Count() == 0 ? 0 : pick(8);
    THVXReceiverAccount* some = list.Count() == 0 ? nullptr : list.GetItem(pick(list.Count()));
    switch (op) {
      // Two of the eight operations add and one deletes, so the list grows by about one account in
      // eight steps, to some 375 after 3000. With only five ids, three types and a few MACs and
      // numbers, duplicates are plentiful.
      case 0:
      case 1: list.Add(Account(pick(kIDs), anyMAC(), kTypes[pick(3)], kNumbers[pick(kNumberCount)])); break;
      case 2: list.Delete(pick(list.Count())); break;
      case 3: SetMAC(*some, anyMAC()); break;
      case 4: some->SetAccountRegistrationType(kTypes[pick(3)]); break;
      case 5: some->SetAccountID(pick(kIDs)); break;
      case 6: SetNumber(*some, kNumbers[pick(kNumberCount)]); break;
      case 7:
        // One time in four the whole list is reordered; otherwise a single place gets a new
        // account and the old one leaves the list. Both change which duplicate comes first.
        if (pick(4) == 0)
          list.SortByIDDescending();
        else
          list.SetItem(pick(list.Count()), Account(pick(kIDs), anyMAC(), kTypes[pick(3)], kNumbers[pick(kNumberCount)]));
        break;
    }
    ExpectListAgrees(list, "step " + std::to_string(step) + ", operation " + std::to_string(op));
    // EXPECT failures do not stop a test, so without this return one disagreement could be
    // reported again at each later step.
    if (::testing::Test::HasFailure()) return;
  }
}

// ---- the group list ---------------------------------------------------------------------------

THVXReceiverAccountGroup* WalkGroup(const THVXReceiverAccountGroupList& groups, const foundation::TMemoryStream* n) {
  // Equality of numbers is left to the group's own CompareAccount, so this walk checks only which
  // group is found first, not what counts as the same number.
  for (int i = 0; i < groups.Count(); ++i)
    if (groups.GetItem(i)->CompareAccount(n)) return groups.GetItem(i);
  return nullptr;
}

// Group order decides first, then the order inside the group: an id held in two groups is answered
// from the earlier group.
THVXReceiverAccount* WalkGroupAccount(const THVXReceiverAccountGroupList& groups, int32_t id) {
  for (int i = 0; i < groups.Count(); ++i)
    if (THVXReceiverAccount* a = groups.GetItem(i)->GetAccount(id)) return a;
  return nullptr;
}

void ExpectGroupsAgree(const THVXReceiverAccountGroupList& groups, const std::string& where) {
  SCOPED_TRACE(where);
  for (const std::string& number : kNumbers) {
    foundation::TMemoryStream n(number);
    EXPECT_EQ(groups.GetAccountGroup(&n), WalkGroup(groups, &n));
    const THVXReceiverAccountGroup* walked = WalkGroup(groups, &n);
    // A number without a group must count as 0 accounts.
    EXPECT_EQ(groups.GetAccountCount(&n), walked == nullptr ? 0 : static_cast<int>(walked->AccountList().size()));
  }
  EXPECT_EQ(groups.GetAccountGroup(nullptr), nullptr);
  for (int32_t id = 0; id <= kIDs + 2; ++id)
    EXPECT_EQ(groups.GetAccount(id), WalkGroupAccount(groups, id)) << "id " << id;
}

// The grouping rule written as a walk: what AddAccount and RemoveAccount must give.
struct TGroupModel {
  // The number is the text taken when the group is made, so it does not follow later changes of
  // its accounts, and 10 23 and 1A 23, both read as "1023", share a group. The account pointers
  // are not owned.
  struct Group {
    std::string number;
    std::vector<THVXReceiverAccount*> accounts;
  };
  std::vector<Group> groups;

  // Goes by the accounts' present ids and takes out the first match only. The result is the number
  // left in that group, and an emptied group is erased. In a group with ids 1 and 2, removing 1
  // gives 1, removing 2 gives 0 and drops the group, and removing 2 again gives 0 because nothing
  // matches.
  int Remove(int32_t id) {
    for (size_t g = 0; g < groups.size(); ++g)
      for (size_t i = 0; i < groups[g].accounts.size(); ++i)
        if (groups[g].accounts[i]->AccountID() == id) {
          groups[g].accounts.erase(groups[g].accounts.begin() + static_cast<std::ptrdiff_t>(i));
          const int left = static_cast<int>(groups[g].accounts.size());
          if (left == 0) groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(g));
          return left;
        }
    return 0;
  }
  // Removal comes first because it can erase a group and shift the indexes. With id 1 alone in
  // group 0 and id 2 in group 1, adding id 1 with group 1's number erases group 0 and returns 0,
  // not 1. Removal is by id, so it may take out another account that has the same id.
  size_t Add(THVXReceiverAccount* a) {
    Remove(a->AccountID());
    for (size_t g = 0; g < groups.size(); ++g)
      if (groups[g].number == a->AccountNoText()) {
        groups[g].accounts.push_back(a);
        return g;
      }
    groups.push_back({a->AccountNoText(), {a}});
    return groups.size() - 1;
  }
};

void ExpectSameGroups(const THVXReceiverAccountGroupList& groups, const TGroupModel& model) {
  // ASSERT leaves this function when the counts differ, which keeps the loop from indexing past
  // the end of the model.
  ASSERT_EQ(groups.Count(), static_cast<int>(model.groups.size()));
  for (int g = 0; g < groups.Count(); ++g) {
    foundation::TMemoryStream n(groups.GetItem(g)->AccountNo().Bytes());
    EXPECT_EQ(AccountNoStreamToStr(&n), model.groups[static_cast<size_t>(g)].number);
    // Compares the pointers in order, so the sequence inside a group must agree as well as its
    // membership.
    EXPECT_EQ(groups.GetItem(g)->AccountList(), model.groups[static_cast<size_t>(g)].accounts);
  }
}

TEST(ReceiverAccountIndex, GroupingFollowsTheWalkingRuleUnderRandomChanges) {
  std::mt19937 random(42);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // Declared before the groups so that it is destroyed after them; the groups and the model hold
  // plain pointers to these accounts. Ten accounts share five ids, so some ids are duplicates from
  // the start.
  std::vector<std::unique_ptr<THVXReceiverAccount>> accounts;
  for (int i = 0; i < 10; ++i) accounts.push_back(Account(pick(kIDs), kMACs[0], tartIP, kNumbers[pick(kNumberCount)]));
  THVXReceiverAccountGroupList groups;
  TGroupModel model;
  for (int step = 0; step < 3000; ++step) {
    THVXReceiverAccount* a = accounts[static_cast<size_t>(pick(10))].get();
    const int op = pick(5);
    switch (op) {
      case 0:
      case 1: {
        const size_t expected = model.Add(a);
        THVXReceiverAccountGroup* group = groups.AddAccount(a);
        // The index is looked up only after AddAccount, since a newly made group does not exist in
        // the list before that call.
        EXPECT_EQ(group, groups.GetItem(static_cast<int>(expected)));
        break;
      }
      case 2: {
        // Ids here run from 0 to 4, so a draw of 5 asks for an account that is not there, and both
        // sides must return 0.
        const int32_t id = pick(kIDs + 1);
        EXPECT_EQ(groups.RemoveAccount(id), model.Remove(id));
        break;
      }
      case 3: a->SetAccountID(pick(kIDs)); break;  // grouped or not, the group stays
      // A new number does not move a grouped account either; it counts only when the account is
      // added again.
      case 4: SetNumber(*a, kNumbers[pick(kNumberCount)]); break;
    }
    // The groups are compared with the model as well, because the walks read the groups themselves
    // and would agree with a search even if the accounts were grouped differently from the rule.
    ExpectSameGroups(groups, model);
    ExpectGroupsAgree(groups, "step " + std::to_string(step) + ", operation " + std::to_string(op));
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(ReceiverAccountIndex, GroupChangesOutsideTheGroupListKeepItsSearchesRight) {
  std::vector<std::unique_ptr<THVXReceiverAccount>> accounts;
  // Odd ids get kNumbers[1] and even ids kNumbers[0], so adding in id order makes group 0 with ids
  // 1 and 3, and group 1 with ids 2 and 4.
  for (int32_t id = 1; id <= 4; ++id) accounts.push_back(Account(id, kMACs[0], tartIP, kNumbers[id % 2]));
  THVXReceiverAccountGroupList groups;
  for (auto& a : accounts) groups.AddAccount(a.get());
  ExpectGroupsAgree(groups, "grouped");

  struct Case {
    const char* name;
    std::function<void()> change;
  };
  foundation::TMemoryStream n2(kNumbers[2]);
  const THVXReceiverAccount* freed = nullptr;
  // These changes run in order on the same groups, each starting from what the one before left.
  // The group added by the third is the item 2 used by later ones, so an entry cannot be moved or
  // dropped on its own.
  const std::vector<Case> cases = {
      {"an id changed while grouped", [&] { accounts[3]->SetAccountID(1); }},
      {"a group's number changed", [&] { groups.GetItem(0)->SetAccountNo(&n2); }},
      {"a second group of an existing number", [&] { groups.AddAccountGroup(&n2)->SetAccountList(&groups.GetItem(1)->AccountList()); }},
      {"a group's list replaced",
       [&] {
         // The same account is listed twice here and is also in group 0, so one id is reachable
         // through several entries.
         const std::vector<THVXReceiverAccount*> some = {accounts[0].get(), accounts[0].get(), accounts[2].get()};
         groups.GetItem(2)->SetAccountList(&some);
       }},
      {"an account taken out by its group", [&] { groups.GetItem(2)->RemoveAccount(accounts[0].get()); }},
      {"groups put in another order", [&] {
         auto copy = std::make_unique<THVXReceiverAccountGroup>();
         copy->Assign(*groups.GetItem(2));
         groups.SetItem(0, std::move(copy));
       }},
      {"an account freed while grouped",
       [&] {
         // The address is saved before the reset, as get() returns null afterwards. No later
         // change may use accounts[2].
         freed = accounts[2].get();
         accounts[2].reset();
       }},
      {"a group deleted", [&] { groups.Delete(0); }},
      {"a group assigned another's number and list", [&] { groups.GetItem(0)->Assign(*groups.GetItem(1)); }},
      {"the list assigned a copy", [&] {
         THVXReceiverAccountGroupList source;
         source.AddAccount(accounts[0].get());
         source.AddAccount(accounts[1].get());
         groups.Assign(&source);
         // The id changes while the source list still holds the same account, so the assigned list
         // has to notice the change for itself.
         accounts[1]->SetAccountID(3);
       }},
      {"the list emptied", [&] { groups.Clear(); }},
  };
  for (const Case& c : cases) {
    c.change();
    // A freed account leaves its groups (compared as a pointer, never read).
    for (int i = 0; i < groups.Count(); ++i)
      for (const THVXReceiverAccount* a : groups.GetItem(i)->AccountList()) ASSERT_NE(a, freed) << c.name;
    // This must follow the pointer check: the walk reads the accounts, and the ASSERT above ends
    // the test before a freed one could be read.
    ExpectGroupsAgree(groups, c.name);
  }
}

}  // namespace receiver_account_index_test
