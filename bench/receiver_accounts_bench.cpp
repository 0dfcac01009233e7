// The receiver's account list at station sizes: filling accounts from the driver's records,
// adding them to the owning list and to the groups by account number (total times), and
// finding an account by MAC address and by id (median and 99th percentile of single
// searches). The ceiling, in the same run: the same records in a vector with hash maps by
// MAC address and by account number.
//
// The lists answer from indexes that keep the first match in list order, so adding and
// grouping stay near linear in the number of accounts. Should grouping ever pass the time
// budget again, the run stops there and its total is extrapolated (as a quadratic) from the
// accounts done (marked "~").
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "receiver/records/receiver_accounts.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace receiver;

constexpr double kGroupingBudgetSeconds = 20;
constexpr int kLookups = 2000;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Account i: MAC 00:1B:xx:xx:xx:xx from i, number from i / 2 (two modules share a number).
TRegisteredAccountInfo Record(int i) {
  TRegisteredAccountInfo r;
  std::memset(&r, 0, sizeof r);
  r.AccountID = i + 1;
  const uint32_t n = static_cast<uint32_t>(i / 2);
  uint32_t rest = n;  // eight decimal digits, the last in the low nibble of byte 3
  for (int d = 3; d >= 0; --d) {
    const uint32_t lo = rest % 10, hi = (rest / 10) % 10;
    rest /= 100;
    r.AccountNo[d] = static_cast<uint8_t>(((hi == 0 ? 10 : hi) << 4) | (lo == 0 ? 10 : lo));
  }
  r.MACAddress[0] = 0x00;
  r.MACAddress[1] = 0x1B;
  std::memcpy(&r.MACAddress[2], &i, 4);
  r.ProfileID = 1;
  r.RegistrationType = tartIP;
  std::memcpy(r.IPDevice, "IP module", 9);
  return r;
}

TMACAddress MacOf(const TRegisteredAccountInfo& r) {
  TMACAddress m;
  m.MAC_ADDRESS_1 = static_cast<uint16_t>(r.MACAddress[0] | (r.MACAddress[1] << 8));
  m.MAC_ADDRESS_2 = static_cast<uint16_t>(r.MACAddress[2] | (r.MACAddress[3] << 8));
  m.MAC_ADDRESS_3 = static_cast<uint16_t>(r.MACAddress[4] | (r.MACAddress[5] << 8));
  return m;
}

uint64_t MacKey(const uint8_t* mac) {
  uint64_t k = 0;
  std::memcpy(&k, mac, 6);
  return k;
}

struct Percentiles {
  double median_us, p99_us;
};

template <class Search>
Percentiles Measure(int count, Search search) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, count - 1);
  std::vector<double> times;
  times.reserve(kLookups);
  for (int k = 0; k < kLookups; ++k) {
    const int i = pick(random);
    const auto start = Clock::now();
    const bool found = search(i);
    times.push_back(Seconds(start) * 1e6);
    if (!found) std::printf("  lookup %d failed\n", i);
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[times.size() * 99 / 100]};
}

void Run(int count) {
  std::vector<TRegisteredAccountInfo> records;
  records.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) records.push_back(Record(i));

  // ---- the receiver's objects
  std::vector<std::unique_ptr<THVXReceiverAccount>> made;
  made.reserve(records.size());
  auto start = Clock::now();
  for (const auto& r : records) {
    auto account = std::make_unique<THVXReceiverAccount>();
    account->FillFromStructure(r);
    made.push_back(std::move(account));
  }
  const double fill = Seconds(start);

  THVXReceiverAccountList list;
  start = Clock::now();
  for (auto& account : made) list.Add(std::move(account));
  const double add = Seconds(start);

  THVXReceiverAccountGroupList groups;
  start = Clock::now();
  int grouped = 0;
  for (; grouped < count; ++grouped) {
    groups.AddAccount(list.GetItem(grouped));
    if ((grouped & 255) == 0 && Seconds(start) > kGroupingBudgetSeconds) break;
  }
  double grouping = Seconds(start);
  const bool cut = grouped < count;
  if (cut) grouping *= (static_cast<double>(count) / grouped) * (static_cast<double>(count) / grouped);

  const Percentiles byMac = Measure(count, [&](int i) {
    return list.GetAccount(MacOf(records[static_cast<size_t>(i)]), tartIP) == list.GetItem(i);
  });
  const Percentiles byId = Measure(count, [&](int i) { return list.GetAccount(i + 1) == list.GetItem(i); });

  // ---- the ceiling
  start = Clock::now();
  std::vector<TRegisteredAccountInfo> plain(records.begin(), records.end());
  std::unordered_map<uint64_t, size_t> macIndex;
  std::unordered_map<uint32_t, std::vector<size_t>> numberIndex;
  std::unordered_map<int32_t, size_t> idIndex;
  macIndex.reserve(plain.size());
  idIndex.reserve(plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    macIndex.emplace(MacKey(plain[i].MACAddress), i);
    idIndex.emplace(plain[i].AccountID, i);
    uint32_t number;
    std::memcpy(&number, plain[i].AccountNo, 4);
    numberIndex[number].push_back(i);
  }
  const double ceilingBuild = Seconds(start);
  const Percentiles ceilMac = Measure(count, [&](int i) {
    auto it = macIndex.find(MacKey(records[static_cast<size_t>(i)].MACAddress));
    return it != macIndex.end() && it->second == static_cast<size_t>(i);
  });
  const Percentiles ceilId = Measure(count, [&](int i) {
    auto it = idIndex.find(i + 1);
    return it != idIndex.end() && it->second == static_cast<size_t>(i);
  });

  std::printf("%7d accounts: FillFromStructure %.3f ms, list Add %.3f ms, group AddAccount %s%.3f ms (%d groups)\n",
              count, fill * 1e3, add * 1e3, cut ? "~" : "", grouping * 1e3, groups.Count());
  std::printf("         GetAccount by MAC median %.2f us p99 %.2f us; by id median %.2f us p99 %.2f us\n",
              byMac.median_us, byMac.p99_us, byId.median_us, byId.p99_us);
  std::printf("         ceiling: vector + hash maps built in %.3f ms; by MAC median %.3f us p99 %.3f us; "
              "by id median %.3f us p99 %.3f us\n",
              ceilingBuild * 1e3, ceilMac.median_us, ceilMac.p99_us, ceilId.median_us, ceilId.p99_us);
}

}  // namespace

int main() {
  for (int count : {1000, 10000, 100000}) Run(count);
  return 0;
}
