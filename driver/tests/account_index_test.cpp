// The account list's indexes against plain searches of the list: a long random sequence
// (fixed seed) of additions, insertions in the middle, replacements, removals, extractions, changes of
// MAC address, account number and id (through the setters, through Assign and written
// directly with the list told), with every search asked with random arguments after each
// step. The plain searches below follow the byte rules of the registry word for word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <unordered_map>
#include <vector>

#include "driver/account_index.h"
#include "driver/account_registry.h"
#include "driver/exports/nrx840_defs.h"

namespace account_index_test {

using Bytes = std::vector<uint8_t>;

bool FirstBytesEqual(std::span<const uint8_t> stored, std::span<const uint8_t> given, size_t n) {
  return stored.size() >= n && given.size() >= n && std::equal(stored.begin(), stored.begin() + n, given.begin());
}
// An account number or panel serial number matches when fewer than 4 bytes are stored.
bool Matches(const Bytes& stored, std::span<const uint8_t> given) {
  return stored.size() < 4 || FirstBytesEqual(stored, given, 4);
}
// The duplicate rule's number: an account without a stored number matches none.
bool DuplicateNumber(const Bytes& stored, std::span<const uint8_t> given) {
  return stored.size() >= 4 && Matches(stored, given);
}
bool MACDiffers(std::span<const uint8_t> stored, std::span<const uint8_t> given) {
  return stored.size() >= 6 && !FirstBytesEqual(stored, given, 6);
}

std::vector<TNXIPRAccount*> InOrder(TNXIPRAccountList& list) {
  std::vector<TNXIPRAccount*> out;
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (TNXIPRAccount* a = list.GetItem(i)) out.push_back(a);
  return out;
}

template <class Predicate>
TNXIPRAccount* PlainFirst(TNXIPRAccountList& list, Predicate p) {
  for (TNXIPRAccount* a : InOrder(list))
    if (p(*a)) return a;
  return nullptr;
}

template <class Predicate>
int32_t PlainCount(TNXIPRAccountList& list, Predicate p) {
  int32_t n = 0;
  for (TNXIPRAccount* a : InOrder(list))
    if (p(*a)) ++n;
  return n;
}

// Values from small pools, so that keys are shared by several accounts and chains grow;
// some shorter than a key, some longer.
class Values {
 public:
  explicit Values(uint32_t seed) : rng_(seed) {}

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  Bytes MAC() {
    switch (Pick(10)) {
      case 0: return {};
      case 1: return {1, 2, 3, 4, 5};  // too short to be found
      case 2: return {0x0A, 0, 0, 0, 0, static_cast<uint8_t>(Pick(6)), 0x77};  // 7 bytes
      default: return {0x0A, 0, 0, 0, 0, static_cast<uint8_t>(Pick(6))};
    }
  }
  Bytes Number() {
    switch (Pick(8)) {
      case 0: return {};
      case 1: return {0x12, 0x34};
      case 2: return {0x12, 0x34, 0, static_cast<uint8_t>(Pick(5)), 0x99};
      default: return {0x12, 0x34, 0, static_cast<uint8_t>(Pick(5))};
    }
  }
  Bytes Serial() {
    switch (Pick(5)) {
      case 0: return {};
      case 1: return {0, 0, 0, 0};
      default: return {0, 0, 0, static_cast<uint8_t>(Pick(3))};
    }
  }
  int32_t Id() { return Pick(12); }
  TAccountRegistrationType RegType() { return Pick(3) == 0 ? tartSMS : tartIP; }
  uint32_t Status() {
    const uint32_t statuses[] = {kMonitoringAlive, kMonitoringLost, kMonitoringNotPolled};
    return statuses[Pick(3)];
  }

  TNXIPRAccount* NewAccount() {
    auto* a = new TNXIPRAccount;
    a->fMACAddress = MAC();
    a->fAccountNo = Number();
    a->fAccountId = Id();
    a->fPanelSerialNo = Serial();
    a->fRegistrationType = RegType();
    a->fMonitoringStatus = Status();
    return a;
  }

 private:
  std::mt19937 rng_;
};

void CheckSearches(TNXIPRAccountList& list, Values& v) {
  for (int q = 0; q < 12; ++q) {
    const int32_t id = v.Id();
    const Bytes mac = v.MAC(), number = v.Number(), serial = v.Serial();
    const TAccountRegistrationType type = v.RegType();
    const uint32_t status = v.Status();

    EXPECT_EQ(list.GetTNXIPRAccount(id), PlainFirst(list, [&](auto& a) { return a.fAccountId == id; }));
    EXPECT_EQ(list.GetTNXIPRAccount(mac), PlainFirst(list, [&](auto& a) { return FirstBytesEqual(a.fMACAddress, mac, 6); }));
    EXPECT_EQ(list.GetTNXIPRAccount(mac, type), PlainFirst(list, [&](auto& a) {
                return a.fRegistrationType == type && FirstBytesEqual(a.fMACAddress, mac, 6);
              }));
    EXPECT_EQ(list.GetTNXIPRAccount(number, serial, type), PlainFirst(list, [&](auto& a) {
                return a.fRegistrationType == type && Matches(a.fAccountNo, number) &&
                       Matches(a.fPanelSerialNo, serial);
              }));
    auto bySerial = [&](auto& a) { return DuplicateNumber(a.fAccountNo, number) && !Matches(a.fPanelSerialNo, serial); };
    auto byMAC = [&](auto& a) { return DuplicateNumber(a.fAccountNo, number) && MACDiffers(a.fMACAddress, mac); };
    EXPECT_EQ(list.CompareAccountBySerial(number, serial), PlainCount(list, bySerial));
    EXPECT_EQ(list.CompareAccountByMAC(number, mac), PlainCount(list, byMAC));
    TNXIPRAccount* duplicate = nullptr;
    EXPECT_EQ(list.GetDuplicateAccountBySerial(number, serial, duplicate) == HVNET_S_OK,
              PlainFirst(list, bySerial) != nullptr);
    EXPECT_EQ(duplicate, PlainFirst(list, bySerial));
    EXPECT_EQ(list.GetDuplicateAccountByMAC(number, mac, duplicate) == HVNET_S_OK,
              PlainFirst(list, byMAC) != nullptr);
    EXPECT_EQ(duplicate, PlainFirst(list, byMAC));

    const std::vector<TNXIPRAccount*> all = InOrder(list);
    TNXIPRAccount probe;
    probe.fAccountNo = number;
    const TNXIPRAccount* of = all.empty() || v.Pick(4) == 0 ? &probe : all[v.Pick(static_cast<int>(all.size()))];
    const bool allOfNumber =
        all.empty() || std::all_of(all.begin(), all.end(), [&](TNXIPRAccount* a) {
          return !FirstBytesEqual(a->fAccountNo, of->fAccountNo, 4) || a->fMonitoringStatus == status;
        });
    EXPECT_EQ(list.CompareAllAccountStatus(of, status), allOfNumber);
  }
  int32_t highest = 0;
  for (TNXIPRAccount* a : InOrder(list)) highest = std::max(highest, a->fAccountId);
  EXPECT_EQ(list.GetMaxAccountID(), highest);

  // The supervision cursor: after each account comes the next one in list order.
  const std::vector<TNXIPRAccount*> all = InOrder(list);
  EXPECT_EQ(list.PositionAfter(0), 0);
  for (size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(list.PositionAfter(all[i]->fIndexEntry.Sequence), static_cast<int32_t>(i + 1));
}

TEST(AccountIndex, EverySearchAnswersAsThePlainSearchThroughChangesOfTheList) {
  Values v(20240611);
  TNXIPRAccountList list;
  for (int step = 0; step < 2500; ++step) {
    SCOPED_TRACE(step);
    const std::vector<TNXIPRAccount*> all = InOrder(list);
    TNXIPRAccount* some = all.empty() ? nullptr : all[v.Pick(static_cast<int>(all.size()))];
    switch (v.Pick(some == nullptr ? 2 : 12)) {
      case 0:
      case 1:
        list.Add(v.NewAccount());
        break;
      case 2:
        // In the middle of the list, or in place of an account.
        if (some == nullptr || v.Pick(2) == 0)
          list.Insert(v.Pick(list.GetCount() + 1), v.NewAccount());
        else
          list.SetItem(list.IndexOf(some), v.NewAccount());
        break;
      case 3:
        list.Remove(some);
        break;
      case 4:
        delete list.Extract(some);
        break;
      case 5:
        some->SetMACAddress(v.MAC());
        break;
      case 6:
        some->SetAccountNo(v.Number());
        break;
      case 7:
        some->SetAccountId(v.Id());
        break;
      case 8: {
        TNXIPRAccount source;
        source.fMACAddress = v.MAC();
        source.fAccountNo = v.Number();
        source.fAccountId = v.Id();
        some->Assign(source);
        break;
      }
      case 9:
        some->fAccountNo = v.Number();
        some->fMACAddress = v.MAC();
        list.AccountKeysChanged(*some);
        break;
      case 10:
        some->fPanelSerialNo = v.Serial();
        some->fRegistrationType = v.RegType();
        some->fMonitoringStatus = v.Status();
        break;
      case 11:
        if (v.Pick(20) == 0) list.Clear();
        else list.Delete(v.Pick(list.GetCount()));
        break;
    }
    CheckSearches(list, v);
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(AccountIndex, AnAccountLeavingTheListIsForgottenByItsIndexes) {
  TNXIPRAccountList list;
  auto* a = new TNXIPRAccount;
  a->fMACAddress = {1, 2, 3, 4, 5, 6};
  a->fAccountNo = {1, 2, 3, 4};
  a->fAccountId = 8;
  list.Add(a);
  ASSERT_EQ(list.Extract(a), a);
  // Changed outside the list, it tells no list; a second list files it anew.
  a->SetAccountNo({9, 9, 9, 9});
  EXPECT_EQ(list.GetTNXIPRAccount(8), nullptr);
  TNXIPRAccountList other;
  other.Add(a);
  EXPECT_EQ(other.GetTNXIPRAccount(std::vector<uint8_t>{9, 9, 9, 9}, {}, tartIP), a);
  list.AccountKeysChanged(*a);  // not its list: nothing
  EXPECT_EQ(list.GetTNXIPRAccount(8), nullptr);
}

// The table of chain heads against a map through random additions and removals of keys in a
// narrow range (long probe runs, removals from their middle) and wide ones, growth included.
TEST(AccountIndex, TheKeyTableAnswersAsAMapThroughAdditionsAndRemovals) {
  std::mt19937_64 random(20261216);
  std::vector<TNXIPRAccount> heads(8);
  TAccountKeyTable table;
  std::unordered_map<uint64_t, TNXIPRAccount*> map;
  for (int step = 0; step < 60000; ++step) {
    const uint64_t range = step < 30000 ? 300 : (uint64_t{1} << 48);
    const uint64_t key = random() % range;
    switch (random() % 3) {
      case 0:
      case 1: {
        TNXIPRAccount* head = &heads[random() % heads.size()];
        table.FindOrAdd(key) = head;
        map[key] = head;
        break;
      }
      case 2:
        table.Erase(key);
        map.erase(key);
        break;
    }
    const uint64_t asked = random() % 4 == 0 ? key : random() % range;
    const auto it = map.find(asked);
    ASSERT_EQ(table.Find(asked), it == map.end() ? nullptr : it->second) << "step " << step;
    if (step % 1000 == 999) {
      for (const auto& [k, head] : map) ASSERT_EQ(table.Find(k), head) << "step " << step;
    }
  }
  table.Clear();
  EXPECT_EQ(table.Find(map.begin()->first), nullptr);
}

}  // namespace account_index_test
