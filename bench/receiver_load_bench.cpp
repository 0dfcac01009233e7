// The receiver database at start: a generated file of 100,000 accounts (keys enciphered
// with a test installation key) and 50,000 events; seconds and peak memory of opening it,
// of LoadAccountsFromDB with InsertAccount into a real driver (the driver's share on its own)
// and of LoadEventsFromDB. Ceiling in the same run: a plain prepared SELECT of the same rows
// into structs.
//
//   receiver_load_bench [accounts] [events]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/driver_keys.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_support.h"
#include "netmsg/crypto_adapters.h"
#include "receiver/database/database_rows.h"
#include "receiver/database/receiver_database.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace receiver;

// Takes a duration and not a start time, so that a sum of intervals such as inDriver can be
// printed through it too.
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The process's peak resident memory (VmHWM), in MB; ResetPeak starts a new peak from now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
// The kernel gives the value in kB after the label: strtod starts past the six characters of
// "VmHWM:", skips the blanks and stops at the unit, so "VmHWM:  204800 kB" comes out as 200. A
// missing file or line gives 0.
double PeakMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return 0;
}
// What is resident at this moment. Each phase takes it as its base, so the "+" figure in Print is
// the phase's peak above what was already held.
double CurrentMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return 0;
}

// A phase that has no rows to count passes 0 and shows 0 rows/s; the test on seconds avoids a
// division by zero.
void Print(const char* what, double seconds, double peakMB, double baseMB, size_t rows) {
  std::printf("%-44s %8.3f s %9.0f rows/s  peak %7.1f MB (+%.1f)\n", what, seconds,
              seconds > 0 ? rows / seconds : 0.0, peakMB, peakMB - baseMB);
}

// Fills the tables through the same row functions and account setters that the receiver's own
// objects use, so the loaders measured later read rows in their real form. The events refer to the
// accounts by id, so accounts must be above zero whenever events is.
void Generate(const std::string& data, const std::string& defData, size_t accounts, size_t events) {
  std::string installationKey;
  hvnet::LoadAccountKey(hvnet::TAccountKeyUse::kEncipher, installationKey);
  auto cipher = netmsg::CreateCryptoAdapter(1);
  cipher->SetKey(installationKey);
  TReceiverDatabase db;
  db.OpenAllTables(data, defData);
  // One transaction around all the inserts: SQLite would otherwise commit every INSERT by itself,
  // which costs far more than the insert. Nothing stays in the file without the Commit at the end.
  TSQLiteTransaction transaction(db.Connection());
  for (size_t i = 0; i < accounts; ++i) {
    THVXReceiverAccount account;
    account.SetAccountID(static_cast<int32_t>(i + 1));
    // The index fills the last four bytes, high byte first, so no two accounts share an address: i
    // = 258 gives 02 FE 00 00 01 02.
    const uint8_t mac[6] = {0x02, 0xFE, static_cast<uint8_t>(i >> 24), static_cast<uint8_t>(i >> 16),
                            static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
    foundation::TMemoryStream macStream(std::string_view(reinterpret_cast<const char*>(mac), 6));
    account.SetAccountMACAddress(&macStream);
    // The account number is the last four bytes of the MAC address, so it is unique as well: 00 00
    // 01 02 for i = 258.
    foundation::TMemoryStream number(std::string_view(reinterpret_cast<const char*>(mac + 2), 4));
    account.SetAccountNo(&number);
    netmsg::TNXMemoryStream key;
    std::vector<uint8_t> plain(32);
    // 32 digits that start at i % 10 and count round: i = 3 gives "3456789012...". Accounts i and
    // i + 10 therefore share a plain key.
    for (size_t b = 0; b < plain.size(); ++b) plain[b] = static_cast<uint8_t>('0' + (i + b) % 10);
    key.Assign(plain);
    cipher->Encrypt(&key);
    // Encrypt works in place, so the stream now holds the enciphered key and that is what the row
    // stores. The view takes 32 bytes without asking the stream's size, so the cipher must leave
    // at least that many.
    foundation::TMemoryStream keyStream(std::string_view(reinterpret_cast<const char*>(key.Memory()), 32));
    account.SetAccountKey(&keyStream);
    account.AccountProfile = 1;
    account.SetAccountRegistrationType(tartIP);
    // Every hundredth account (i = 99, 199, ...) is marked deleted, 1,000 of 100,000, so the load
    // meets both states.
    account.AccountStatus = i % 100 == 99 ? tasDeleted : tasActive;
    account.AccountGUID = platform::CreateGuid();
    account.SetAccountLabel("Account " + std::to_string(i + 1));
    InsertAccountRow(db.Connection(), account);
  }
  for (size_t i = 0; i < events; ++i) {
    THVXReceiverEvent event;
    event.EventId = static_cast<int32_t>(i + 1);
    // Events go round the accounts in turn, with ids from 1: with 100 accounts, event i = 100
    // belongs to account 1 again.
    event.EventAccountId = static_cast<int32_t>(i % accounts + 1);
    event.EventDateTime = 45000 + i / 1000.0;
    event.EventStatus = tesACKed;
    event.EventType = etAccountEvent;
    event.ReceivedFrom = "WAN 1";
    const uint8_t raw[8] = {0x12, 0x34, 0x18, 0x11, 0x31, 0x01, 0x01, 0x50};
    foundation::TMemoryStream rawStream(std::string_view(reinterpret_cast<const char*>(raw), 8));
    event.SetEventRawData(&rawStream);
    InsertEventRow(db.Connection(), event);
  }
  transaction.Commit();
}

// What a plain reader of the same rows keeps.
struct PlainAccount {
  // The byte fields lie inside the struct, so beyond the vector itself a row needs the heap only
  // for its strings.
  int64_t itemId, id;
  uint8_t number[4], mac[6], key[32];
  int64_t profile, status, regType;
  std::string label, guid;
};
struct PlainEvent {
  int64_t itemId, id, accountId, status;
  double dateTime;
  uint8_t raw[32];
  std::string guid;
};

// The target is cleared first, so a short blob ends in zeros, and a longer one is cut at size.
// Size must not exceed the target array.
void Copy(uint8_t* target, std::string_view bytes, size_t size) {
  std::memset(target, 0, size);
  std::memcpy(target, bytes.data(), std::min(size, bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // Only a missing argument takes the default; text that is not a number gives 0.
  const size_t accounts = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const size_t events = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50000;
  hvnet_test::AccountKeyFile keyFile;
  hvnet_test::TempFolder folder;
  const std::string data = folder.Path() + "/Data/";
  const std::string defData = folder.Path() + "/DefData/";
  std::filesystem::create_directories(defData);

  auto start = Clock::now();
  Generate(data, defData, accounts, events);
  std::printf("receiver_load_bench: %zu accounts, %zu events; generated in %.2f s, file %.1f MB\n", accounts, events,
              Seconds(Clock::now() - start),
              std::filesystem::file_size(data + kDatabaseFileName) / (1024.0 * 1024.0));

  hvnet_test::HostThread host(std::chrono::seconds(60));
  TNRX840* driver = hvnet_test::InitReceiver(host, u"bench-pass");
  if (driver == nullptr) {
    std::printf("no driver\n");
    return 1;
  }

  double base = CurrentMB();
  // Without this the peak would still be the one reached while generating the file or starting the
  // driver.
  ResetPeak();
  start = Clock::now();
  TReceiverDatabase db;
  db.OpenAllTables(data, defData);
  Print("OpenAllTables (quick check, WAL)", Seconds(Clock::now() - start), PeakMB(), base, 0);

  THVXReceiverProfileList profiles;
  // The profiles come before the accounts because LoadAccountsFromDB takes the list, and the
  // driver gets each one before any account is inserted. This stays outside the timed spans.
  db.LoadProfilesFromDB(profiles, [&](const THVXReceiverProfile& p) {
    TSecurityProfileEx record{};
    p.SaveAsStructure(record);
    driver->ConfigureSecurityProfileEx(&record);
  });

  base = CurrentMB();
  ResetPeak();
  THVXReceiverAccountList list;
  Clock::duration inDriver{};
  size_t inserted = 0;
  start = Clock::now();
  // As the program's start does: the records gathered, then one InsertAccounts.
  std::vector<TRegisteredAccountEx> records;
  // The inner callback stands where a driver call would: it copies the record, since the pointer
  // is given only for the call, and returns 0, the value InsertAccounts is tested for below. The
  // driver is not entered until all records are gathered.
  const TDatabaseLoadResult loaded = db.LoadAccountsFromDB(list, profiles, [&](const THVXReceiverAccount& a) {
    RegisterAccountInDriver(
        a,
        [&](const TRegisteredAccountEx* r) {
          records.push_back(*r);
          return 0;
        },
        {});
  });
  {
    const auto t = Clock::now();
    // On a failure inserted stays 0 and the run goes on, so the printed count shows it.
    if (driver->InsertAccounts(records.data(), static_cast<int32_t>(records.size()), tartIP) == 0)
      inserted = records.size();
    inDriver += Clock::now() - t;
  }
  // Spans both the load and the driver's call, so taking inDriver away leaves the database, the
  // list and the gathering of records.
  const double accountSeconds = Seconds(Clock::now() - start);
  Print("LoadAccountsFromDB + InsertAccounts", accountSeconds, PeakMB(), base, loaded.Loaded);
  std::printf("  of which InsertAccounts in the driver         %8.3f s (%zu accounts inserted)\n", Seconds(inDriver),
              inserted);
  std::printf("  of which the database and the list            %8.3f s\n", accountSeconds - Seconds(inDriver));

  base = CurrentMB();
  ResetPeak();
  THVXReceiverEventList eventList;
  start = Clock::now();
  const TDatabaseLoadResult eventsLoaded = db.LoadEventsFromDB(eventList, 50000);
  Print("LoadEventsFromDB (50,000 newest)", Seconds(Clock::now() - start), PeakMB(), base, eventsLoaded.Loaded);

  // Ceiling: the same rows through a plain prepared SELECT into structs.
  base = CurrentMB();
  // The lists and records loaded above are still alive, so they count in the base and not in the
  // ceiling's own growth.
  ResetPeak();
  start = Clock::now();
  std::vector<PlainAccount> plainAccounts;
  {
    // The column order must match the indexes read below. There is no filter on status, so deleted
    // accounts are read too.
    TSQLiteStatement row = db.Connection().Prepare(
        "SELECT ItemId, account_ID, account_no, account_macaddress, account_key, account_profile, account_status, "
        "account_regtype, account_label, account_panelGUID FROM accounts ORDER BY ItemId");
    while (row.Step()) {
      // The vector is not reserved, so its growth is part of the measured time and peak. The
      // reference holds only until the next emplace_back.
      PlainAccount& a = plainAccounts.emplace_back();
      a.itemId = row.Int(0);
      a.id = row.Int(1);
      Copy(a.number, row.Blob(2), 4);
      Copy(a.mac, row.Blob(3), 6);
      Copy(a.key, row.Blob(4), 32);
      a.profile = row.Int(5);
      a.status = row.Int(6);
      a.regType = row.Int(7);
      a.label = row.Text(8);
      a.guid = row.Text(9);
    }
  }
  Print("ceiling: plain SELECT of the accounts", Seconds(Clock::now() - start), PeakMB(), base, plainAccounts.size());
  base = CurrentMB();
  ResetPeak();
  start = Clock::now();
  std::vector<PlainEvent> plainEvents;
  {
    // The inner query picks the 50,000 highest ItemIds and the outer one puts them back in
    // ascending order: of rows 1 to 80,000 it returns 30,001 to 80,000. The limit matches the one
    // given to LoadEventsFromDB.
    TSQLiteStatement row = db.Connection().Prepare(
        "SELECT * FROM (SELECT ItemId, event_id, event_account_id, event_status, event_datetime, event_raw_data, "
        "event_GUID FROM events ORDER BY ItemId DESC LIMIT 50000) ORDER BY ItemId");
    while (row.Step()) {
      PlainEvent& e = plainEvents.emplace_back();
      e.itemId = row.Int(0);
      e.id = row.Int(1);
      e.accountId = row.Int(2);
      e.status = row.Int(3);
      e.dateTime = row.Real(4);
      Copy(e.raw, row.Blob(5), 32);
      e.guid = row.Text(6);
    }
  }
  Print("ceiling: plain SELECT of the events", Seconds(Clock::now() - start), PeakMB(), base, plainEvents.size());

  // The start's account load beside its ceiling, in rounds taking turns (medians), so the
  // machine's other work falls on both alike.
  std::vector<double> loads, selects;
  for (int round = 0; round < 3; ++round) {
    // Empties the driver's list before the clock starts, so each round inserts into the same state
    // as the first load did.
    driver->ClearAccountList();
    {
      THVXReceiverAccountList again;
      std::vector<TRegisteredAccountEx> gathered;
      const auto t = Clock::now();
      db.LoadAccountsFromDB(again, profiles, [&](const THVXReceiverAccount& a) {
        RegisterAccountInDriver(
            a,
            [&](const TRegisteredAccountEx* r) {
              gathered.push_back(*r);
              return 0;
            },
            {});
      });
      driver->InsertAccounts(gathered.data(), static_cast<int32_t>(gathered.size()), tartIP);
      // Taken before the block ends, so freeing the list and the records is not timed, and both
      // are gone before the SELECT's turn.
      loads.push_back(Seconds(Clock::now() - t));
    }
    const auto t = Clock::now();
    std::vector<PlainAccount> plain;
    TSQLiteStatement row = db.Connection().Prepare(
        "SELECT ItemId, account_ID, account_no, account_macaddress, account_key, account_profile, account_status, "
        "account_regtype, account_label, account_panelGUID FROM accounts ORDER BY ItemId");
    while (row.Step()) {
      PlainAccount& a = plain.emplace_back();
      a.itemId = row.Int(0);
      a.id = row.Int(1);
      Copy(a.number, row.Blob(2), 4);
      Copy(a.mac, row.Blob(3), 6);
      Copy(a.key, row.Blob(4), 32);
      a.label = row.Text(8);
      a.guid = row.Text(9);
    }
    selects.push_back(Seconds(Clock::now() - t));
  }
  // After sorting, index 1 is the median of three: 0.9, 1.4 and 1.0 give 1.0. Another number of
  // rounds needs another index.
  std::sort(loads.begin(), loads.end());
  std::sort(selects.begin(), selects.end());
  std::printf("%zu accounts at start (LoadAccountsFromDB + InsertAccounts), 3 rounds taking turns, medians:\n"
              "  %.3f s   ceiling (plain SELECT) %.3f s   %.1f times the ceiling   (target < 2 s)\n",
              accounts, loads[1], selects[1], loads[1] / selects[1]);

  FreeHVNET();
  return 0;
}
