// Storing received events: the data module's path from the driver's event to its row in
// table events (a real database file in the temporary folder, write-ahead log, synchronous
// FULL), stored by the database writer's group commit and announced after the commit.
// Every figure stands beside its ceiling, measured in rounds taking turns in the same run
// (medians of the rounds), so the machine's other work falls on both alike.
//
// 1. Storage: 5,000 events queued at once, with BufferEventsMaxCount 50,000 and a full
//    table (each row takes out the oldest): the database writer alone (raw storage), and
//    StoreNewEvent with a stand-in of the driver's fetch and 10,000 accounts to match by
//    MAC address (the data module's storing path); beside them, on a second file with the
//    same pragmas, prepared INSERTs of the same rows in transactions of the same size as
//    the writer's groups.
// 2. End to end: the data module on the real driver (libHVNET.so); 100 simulated panel IP
//    modules (IpModuleFleet) report Contact ID events over UDP while the simulated
//    automation software ACKs them over TCP, at most 64 events in flight (an event leaves
//    the window once OnNewEvent announced it). Stored events per second and rows that
//    reached status ACKed per second, beside the same road with the writer's SQL switched
//    off; the main thread's longest stall (a 5 ms timer on it, longest gap) while 10,000
//    alarms are stored, beside the same with the SQL off; the latency from frame sent to
//    OnNewEvent after the commit.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "alarm_road_support.h"
#include "driver/exports/host_messages.h"
#include "foundation/application_environment.h"
#include "platform/guid.h"
#include "platform/main_loop.h"
#include "receiver/database/database_rows.h"
#include "receiver/database/database_writer.h"
#include "receiver/database/event_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_fleet.h"

namespace {

using bench::Clock;
using bench::Ms;
using bench::Of;
using bench::Percentiles;
using bench::Seconds;
using receiver::TDMHalvionReceiver;
using receiver::THVXReceiverEvent;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int32_t kBufferedEvents = 50'000;
constexpr size_t kStoreAccounts = 10'000;
constexpr std::chrono::duration<double> kLoadTime = 3s;  // sending time of each end-to-end round
constexpr size_t kMaxEvents = 20'000;  // or fewer, whichever comes first
constexpr char kPassword[] = "bench-pass";

// A folder of the run's own, where the receiver keeps its settings and database.
struct TInstallation {
  fs::path root;
  explicit TInstallation(const std::string& tag) {
    root = fs::temp_directory_path() / ("hrvs_event_storage_" + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Ini");
    fs::create_directories(root / "DefData");
    setenv("HRVS_DATA_DIR", (root / "share").c_str(), 1);
    setenv("HVNET_ACCOUNT_KEY_FILE", (root / "account.key").c_str(), 1);
    foundation::ApplicationEnvironment.FolderDocGUIDIni = (root / "Ini").string() + "/";
    foundation::ApplicationEnvironment.FolderDocuments = (root / "docs").string() + "/";
  }
  ~TInstallation() { fs::remove_all(root); }
  std::string Data() const { return (root / "Data").string() + "/"; }
  std::string DefData() const { return (root / "DefData").string() + "/"; }
};

std::array<uint8_t, 6> PanelMac(size_t panel) {
  return {0x02, 0xFE, static_cast<uint8_t>(panel >> 24), static_cast<uint8_t>(panel >> 16),
          static_cast<uint8_t>(panel >> 8), static_cast<uint8_t>(panel)};
}

// ---------------------------------------------------------------------------------------
// 1. The storing path

// What the stand-in driver hands over for the next fetch.
TReportingEventWithStatus gNext{};

TReportingEventWithStatus PanelRecord(size_t panel, uint16_t sequence) {
  TReportingEventWithStatus r{};
  r.ReportingEvent.EventID = static_cast<int32_t>(sequence) + 1;
  const auto mac = PanelMac(panel);
  std::memcpy(r.ReportingEvent.MACAddress, mac.data(), 6);
  const std::vector<uint8_t> raw = bench::RawEvent(panel, sequence);
  std::memcpy(r.ReportingEvent.RawEvent, raw.data(), raw.size());
  r.ReportingEvent.EventSequence = sequence;
  r.ReportingStatus = tesWaitingForACK;
  const platform::Guid guid = platform::CreateGuid();
  std::memcpy(&r.InternalEvent.EventGUID, &guid, sizeof guid);
  return r;
}

receiver::THVNETDriverApi StandInDriver() {
  receiver::THVNETDriverApi d = quiet_driver::QuietDriver();
  d.GetEventWaitForStatus = [](TReportingEventWithStatus* e) {
    *e = gNext;
    return 0;
  };
  return d;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// "figure beside ceiling: ratio (target)".
void PrintBeside(const char* what, double figure, double ceiling, const char* unit, const char* target) {
  std::printf("  %-58s %9.0f %s   ceiling %9.0f %s   %5.1f%%  (target %s)\n", what, figure, unit, ceiling, unit,
              ceiling > 0 ? 100.0 * figure / ceiling : 0.0, target);
}

// The full table: kBufferedEvents rows written in one transaction, ids as the storing path
// gives them (event_id = ItemId).
void FillEvents(receiver::TSQLiteConnection& db) {
  receiver::TSQLiteTransaction transaction(db);
  for (int32_t i = 0; i < kBufferedEvents; ++i) {
    THVXReceiverEvent e;
    e.FillFromStructureWithStatus(PanelRecord(static_cast<size_t>(i) % kStoreAccounts, static_cast<uint16_t>(i)));
    receiver::InsertEventRow(db, e);
  }
  db.Execute("UPDATE events SET event_id = ItemId");
  transaction.Commit();
}

constexpr const char* kInsertSql =
    "INSERT INTO events (event_id, event_account_id, event_format_id, event_datetime, event_raw_data, "
    "event_status, event_receivedfrom, event_eventtype, event_trouble_id, event_GUID, event_eventsequence, "
    "event_isoq50pevent, event_eventaccountno, event_reported_datetime) "
    "VALUES (?1, ?2, 0, ?3, ?4, ?5, ?6, 1, 0, ?7, ?8, 0, ?9, 0)";

// The ceiling: one prepared INSERT of the same rows, reused.
class TPreparedInserts {
 public:
  explicit TPreparedInserts(receiver::TSQLiteConnection& Db) : FDb(Db), FInsert(Db.Prepare(kInsertSql)) {}

  // `count` rows in one transaction.
  size_t Transaction(size_t count) {
    receiver::TSQLiteTransaction transaction(FDb);
    for (size_t i = 0; i < count; ++i, ++FRows) {
      THVXReceiverEvent e;
      e.FillFromStructureWithStatus(PanelRecord(FRows % kStoreAccounts, static_cast<uint16_t>(FRows)));
      std::string raw(32, '\0');
      std::memcpy(raw.data(), e.EventRawData().View().data(), std::min<size_t>(32, e.EventRawData().Size()));
      FInsert.Bind(1, static_cast<int64_t>(FRows + 1))
          .Bind(2, static_cast<int64_t>(FRows % kStoreAccounts + 1))
          .Bind(3, e.EventDateTime)
          .BindBlob(4, raw)
          .Bind(5, static_cast<int64_t>(e.EventStatus))
          .BindText(6, "02:FE:00:00:00:01")
          .BindText(7, platform::GuidToString(e.EventGUID))
          .Bind(8, static_cast<int64_t>(e.EventSequence))
          .BindText(9, e.EventRecord.EventAccountNo);
      FInsert.Run();
      FInsert.Reset();
    }
    transaction.Commit();
    return count;
  }

 private:
  receiver::TSQLiteConnection& FDb;
  receiver::TSQLiteStatement FInsert;
  size_t FRows = 0;
};

constexpr size_t kQueued = 5'000;  // events queued at once in each storage round
constexpr int kRounds = 3;

// A file of the run's own, full: kBufferedEvents rows.
struct TFullDatabase {
  TInstallation installation;
  receiver::TReceiverDatabase db;
  explicit TFullDatabase(const std::string& tag) : installation(tag) {
    db.OpenAllTables(installation.Data(), installation.DefData());
    FillEvents(db.Connection());
  }
  ~TFullDatabase() { db.CloseAllTables(); }
};

void StoringPath() {
  std::printf("1. storage (database in %s, WAL, synchronous FULL; %zu events queued at once, full table; %d rounds "
              "taking turns, medians)\n",
              fs::temp_directory_path().c_str(), kQueued, kRounds);
  platform::MainLoop loop;
  receiver::TLoopMainThread mainThread(loop);

  // The writer alone on a file of its own, taking out the oldest row with each new one.
  TFullDatabase raw("raw");
  receiver::TDatabaseWriter writer([&loop](std::function<void()> Task) { loop.Post(std::move(Task)); });
  writer.Open(raw.db.FileName(), raw.db.Connection().SecretsKeyFile());
  int32_t oldestRow = 1;
  size_t rawRows = 0;

  // The data module's storing path on another.
  TFullDatabase path("path");
  TDMHalvionReceiver dm(mainThread, StandInDriver());
  if (dm.DataModuleCreate() != 0) {
    std::printf("  the data module does not start\n");
    return;
  }
  dm.SetReceiverDatabase(&path.db);
  dm.HVXReceiverSettings()->BufferEventsMaxCount = kBufferedEvents;
  for (size_t i = 0; i < kStoreAccounts; ++i) {
    auto account = std::make_unique<receiver::THVXReceiverAccount>();
    account->SetAccountID(static_cast<int32_t>(i + 1));
    const auto mac = PanelMac(i);
    foundation::TMemoryStream macStream(std::string(mac.begin(), mac.end()));
    account->SetAccountMACAddress(&macStream);
    account->SetAccountRegistrationType(tartIP);
    dm.HVXReceiverAccountList()->Add(std::move(account));
  }
  path.db.LoadEventsFromDB(*dm.HVXReceiverEventList(), kBufferedEvents);
  size_t dropped = 0, pathRows = 0;
  dm.Events.OnMaxEventCount = [&](TDMHalvionReceiver&, int32_t) { ++dropped; };

  // The ceiling on a third.
  TInstallation ceilingInstallation("ceiling");
  receiver::TReceiverDatabase ceiling;
  ceiling.OpenAllTables(ceilingInstallation.Data(), ceilingInstallation.DefData());
  TPreparedInserts prepared(ceiling.Connection());
  const auto ceilingRate = [&](size_t groupSize) {
    const auto t = Clock::now();
    for (size_t rows = 0; rows < kQueued;) rows += prepared.Transaction(std::min(groupSize, kQueued - rows));
    return static_cast<double>(kQueued) / Seconds(Clock::now() - t);
  };

  std::vector<double> rawRate, rawCeiling, rawGroups, pathRate, pathCeiling, pathGroups, pathMainUs;
  for (int round = 0; round < kRounds; ++round) {
    {
      std::vector<THVXReceiverEvent> events(kQueued);
      for (size_t i = 0; i < kQueued; ++i, ++rawRows)
        events[i].FillFromStructureWithStatus(PanelRecord(rawRows % kStoreAccounts, static_cast<uint16_t>(rawRows)));
      const uint64_t groups = writer.Groups(), writes = writer.Writes();
      const auto t = Clock::now();
      for (THVXReceiverEvent& e : events) {
        receiver::TDatabaseWrite write;
        write.Write = [&e, oldest = oldestRow++](receiver::TSQLiteConnection& Db) {
          receiver::TEventTable(Db).InsertEventRows(e, oldest);
        };
        writer.Add(std::move(write));
      }
      loop.RunUntil([&] { return writer.Outstanding() == 0; }, 600'000);
      rawRate.push_back(static_cast<double>(kQueued) / Seconds(Clock::now() - t));
      rawGroups.push_back(static_cast<double>(writer.Writes() - writes) / static_cast<double>(writer.Groups() - groups));
    }
    rawCeiling.push_back(ceilingRate(static_cast<size_t>(rawGroups.back())));
    {
      receiver::TDatabaseWriter* pathWriter = dm.EventWriter();
      const uint64_t groups = pathWriter->Groups(), writes = pathWriter->Writes();
      const auto t = Clock::now();
      Clock::duration inMain{};
      for (size_t i = 0; i < kQueued; ++i, ++pathRows) {
        gNext = PanelRecord(pathRows % kStoreAccounts, static_cast<uint16_t>(pathRows));
        const auto m = Clock::now();
        std::lock_guard lock(receiver::ReceiverListsLock);
        dm.StoreNewEvent(gNext.ReportingEvent.EventID, tartIP);
        inMain += Clock::now() - m;
      }
      dm.WaitForStoredEvents(600'000);
      pathRate.push_back(static_cast<double>(kQueued) / Seconds(Clock::now() - t));
      pathGroups.push_back(static_cast<double>(pathWriter->Writes() - writes) /
                           static_cast<double>(pathWriter->Groups() - groups));
      pathMainUs.push_back(Ms(inMain) * 1000 / static_cast<double>(kQueued));
    }
    pathCeiling.push_back(ceilingRate(static_cast<size_t>(pathGroups.back())));
  }
  char what[120];
  std::snprintf(what, sizeof what, "raw storage: the writer, trim + insert (groups of %.0f)", Median(rawGroups));
  PrintBeside(what, Median(rawRate), Median(rawCeiling), "rows/s", ">= 50%");
  std::snprintf(what, sizeof what, "StoreNewEvent to OnNewEvent after the commit (groups of %.0f)", Median(pathGroups));
  PrintBeside(what, Median(pathRate), Median(pathCeiling), "rows/s", "-");
  std::printf("  %-58s %9.1f us per event in StoreNewEvent (fetch, account, queue); %d listed, %zu dropped\n",
              "main thread:", Median(pathMainUs), dm.HVXReceiverEventList()->Count(), dropped);
  writer.Close();
  dm.DataModuleDestroy();
  ceiling.CloseAllTables();
}

// ---------------------------------------------------------------------------------------
// 2. End to end

uint16_t FreeUdpPort() {
  sockaddr_in address{};
  const int fd = hvnet_test::BindLoopback(SOCK_DGRAM, address);
  ::close(fd);
  return ntohs(address.sin_port);
}

// The panel of a fleet's event from its MAC text "02:FE:aa:bb:cc:dd"; -1 when not one.
int64_t PanelOf(const std::string& mac) {
  if (mac.size() != 17 || mac.compare(0, 6, "02:FE:") != 0) return -1;
  int64_t panel = 0;
  for (size_t at = 6; at < 17; at += 3) panel = panel << 8 | std::stol(mac.substr(at, 2), nullptr, 16);
  return panel;
}

struct TTiming {
  Clock::time_point sent{}, stored{};
};

// What one round of the road gives.
struct TRoundFigures {
  size_t sent = 0, stored = 0;
  double storedPerSecond = 0, ackedPerSecond = 0, longestStallMs = 0;
  Percentiles latency;  // frame sent to OnNewEvent, ms
};

// The receiver with `panels` registered accounts, the fleet and the automation software;
// rounds of load follow one another on it.
class TRoad {
 public:
  explicit TRoad(size_t panels) : FPanels(panels), FInstallation("road"), FMainThread(FLoop) {}
  ~TRoad() {
    if (FDM) FDM->DataModuleDestroy();
    FDM.reset();
    FDb.CloseAllTables();
  }

  bool Start() {
    setenv("HN_BIND_ADDRESS", "127.0.0.1", 1);
    const uint16_t wanPort = FreeUdpPort();
    const uint16_t outputPort = hvnet_test::FreeTcpPort();
    FDb.OpenAllTables(FInstallation.Data(), FInstallation.DefData());
    // The load is not about supervision: the fleet does not poll.
    FDb.Connection().Execute("UPDATE profiles SET SupervisionTime = 0");
    {
      receiver::THVXReceiverSettings s;
      s.IniFileName = receiver::ReceiverSettingsFileName();
      s.ReadFromIniFile("");
      s.WANEnabled = true;
      s.SrvListeningAddress = "127.0.0.1";
      s.IPPort = wanPort;
      s.SetIPRPassword(kPassword);
      s.OutputType = totIP;
      s.OutputIPAddress = "127.0.0.1";
      s.OutputIPPort = outputPort;
      s.OutputFormat = tdpADEMCO685;
      s.OutputTrailerID = bench::kTrailer;
      s.OutputAckNack = true;
      s.WaitForACK = 5;
      s.OutputTestMessage = false;
      s.BufferEventsMaxCount = kBufferedEvents;
      s.WriteToInifile("");
    }
    FDM = std::make_unique<TDMHalvionReceiver>(FMainThread, receiver::HVNETDriver());
    FDM->SetReceiverDatabase(&FDb);
    FDM->Slots.LoadOperatorsAndProfiles = [this](TDMHalvionReceiver& DM) {
      std::lock_guard lock(receiver::ReceiverListsLock);
      FDb.LoadProfilesFromDB(*DM.HVXReceiverProfileList(),
                             [&DM](const receiver::THVXReceiverProfile& P) { DM.SendProfileToDriver(P); });
    };
    FDM->Events.OnNewEvent = [this](TDMHalvionReceiver&, THVXReceiverEvent* e) {
      const auto now = Clock::now();
      if (e->EventType != receiver::etAccountEvent) return;
      const int64_t panel = PanelOf(e->ReceivedFrom);
      std::lock_guard lock(FMutex);
      auto it = FTimings.find({panel, e->EventSequence});
      if (it == FTimings.end() || it->second.stored != Clock::time_point{}) return;
      it->second.stored = now;
      --FInFlight;
      ++FCompleted;
      FFreed.notify_all();
    };
    // An event ACKed while its row was queued is announced as changed right after it is listed.
    FDM->Events.OnEventStatusChanged = [this](TDMHalvionReceiver&, THVXReceiverEvent* e) {
      if (e->EventType == receiver::etAccountEvent && e->EventStatus == tesACKed) ++FAcked;
    };
    if (FDM->DataModuleCreate() != 0) {
      std::printf("  the data module does not start\n");
      return false;
    }
    FStallTimer = FLoop.AddTimer([this] {
      const auto now = Clock::now();
      FLongestStall = std::max(FLongestStall, now - FLastTick);
      FLastTick = now;
    });
    FAutomation = std::make_unique<peers::AutomationSim>(peers::AutomationSimOptions{bench::kTrailer});
    bool connected = false;
    for (int i = 0; i < 200 && !connected; ++i) {
      connected = FAutomation->ConnectTcp("127.0.0.1", outputPort);
      if (!connected) Pump([] { return false; }, 50);
    }
    if (!connected) {
      std::printf("  the automation software cannot connect\n");
      return false;
    }
    // Registration: the driver answers the fleet; the data module stores each account and
    // its receiver events. The load starts once it has caught up.
    FFleet = std::make_unique<peers::IpModuleFleet>(peers::IpModuleFleetOptions{FPanels, kPassword});
    std::string error;
    FFleet->Open("127.0.0.1", wanPort, &error);
    std::atomic<size_t> registered{0};
    std::atomic<bool> registering{true};
    std::thread registration([&] {
      registered = FFleet->RegisterAll(300s, 64);
      registering = false;
      FMainThread.Wake();
    });
    Pump([&] { return !registering && FDM->HVXReceiverAccountList()->Count() >= static_cast<int>(registered); },
         600'000);
    registration.join();
    for (size_t last = SIZE_MAX, now = 0; last != now;) {
      last = now;
      Pump([] { return false; }, 500);
      now = FAutomation->AnswersWritten() + static_cast<size_t>(FDM->HVXReceiverEventList()->Count());
    }
    FDM->WaitForStoredEvents();
    FSequences.assign(FPanels, 0);
    std::printf("  %zu accounts registered\n", static_cast<size_t>(registered));
    return registered == FPanels;
  }

  // Sends for `seconds` or `maxEvents`, whichever comes first, with at most 64 in flight;
  // the writer's SQL on or off.
  TRoundFigures Round(bool sql, double seconds, size_t maxEvents) {
    FDM->EventWriter()->SetWritesOff(!sql);
    {
      std::lock_guard lock(FMutex);
      FTimings.clear();
      FInFlight = FCompleted = 0;
    }
    FAcked = 0;
    const size_t window = std::min<size_t>(FPanels, 64);
    std::atomic<bool> sending{true};
    size_t sent = 0;
    FLongestStall = {};
    FLastTick = Clock::now();
    FLoop.SetTimer(FStallTimer, 5, true);
    const auto start = Clock::now();
    std::thread sender([&] {
      size_t next = 0;
      std::unique_lock lock(FMutex);
      while (Seconds(Clock::now() - start) < seconds && sent < maxEvents) {
        if (!FFreed.wait_for(lock, 5s, [&] { return FInFlight < window; })) break;  // stalled
        const size_t panel = next++ % FPanels;
        const uint16_t sequence = ++FSequences[panel];
        FTimings[{static_cast<int64_t>(panel), sequence}].sent = Clock::now();
        ++FInFlight;
        ++sent;
        lock.unlock();
        FFleet->SendEventReport(panel, sequence, bench::RawEvent(panel, sequence));
        lock.lock();
      }
      FFreed.wait_for(lock, 10s, [&] { return FInFlight == 0; });
      sending = false;
      FMainThread.Wake();
    });
    Pump([&] { return !sending; }, 120'000);
    sender.join();
    const auto stored = Clock::now();
    TRoundFigures f;
    f.longestStallMs = Ms(FLongestStall);
    // Until every stored row has reached status ACKed (its UPDATE committed).
    Pump([&] { return FAcked >= FCompleted; }, 30'000);
    FDM->WaitForStoredEvents();
    FLoop.SetTimer(FStallTimer, 0, false);
    const auto acked = Clock::now();
    std::vector<double> latency;
    {
      std::lock_guard lock(FMutex);
      for (const auto& [key, t] : FTimings)
        if (t.stored != Clock::time_point{}) latency.push_back(Ms(t.stored - t.sent));
      f.sent = sent;
      f.stored = FCompleted;
    }
    f.storedPerSecond = static_cast<double>(f.stored) / Seconds(stored - start);
    f.ackedPerSecond = static_cast<double>(std::min(FAcked, f.stored)) / Seconds(acked - start);
    f.latency = Of(latency);
    return f;
  }

 private:
  bool Pump(const std::function<bool()>& done, uint32_t ms) { return FMainThread.ProcessUntil(done, ms); }

  size_t FPanels;
  TInstallation FInstallation;
  receiver::TReceiverDatabase FDb;
  platform::MainLoop FLoop;
  receiver::TLoopMainThread FMainThread;
  std::unique_ptr<TDMHalvionReceiver> FDM;
  std::unique_ptr<peers::AutomationSim> FAutomation;
  std::unique_ptr<peers::IpModuleFleet> FFleet;
  std::vector<uint16_t> FSequences;
  // Shared by the sending thread and the main thread.
  std::mutex FMutex;
  std::condition_variable FFreed;
  std::map<std::pair<int64_t, uint16_t>, TTiming> FTimings;
  size_t FInFlight = 0, FCompleted = 0;
  size_t FAcked = 0;  // main thread
  int FStallTimer = -1;
  Clock::time_point FLastTick{};
  Clock::duration FLongestStall{};
};

void EndToEnd(size_t panels) {
  std::printf("2. end to end: panels -> UDP -> driver -> data module -> SQLite; automation software ACKs over TCP; "
              "%zu accounts, 64 in flight; %d rounds taking turns with the SQL off, medians\n",
              panels, kRounds);
  TRoad road(panels);
  if (!road.Start()) return;
  std::vector<double> stored[2], acked[2], stall[2], median, p99;
  size_t storedEvents[2] = {0, 0};
  for (int round = 0; round < kRounds; ++round)
    for (const bool sql : {true, false}) {
      const TRoundFigures f = road.Round(sql, kLoadTime.count(), kMaxEvents);
      stored[sql].push_back(f.storedPerSecond);
      acked[sql].push_back(f.ackedPerSecond);
      storedEvents[sql] += f.stored;
      if (sql) {
        median.push_back(f.latency.median);
        p99.push_back(f.latency.p99);
      }
    }
  // The window thread while 10,000 alarms are stored.
  for (int round = 0; round < kRounds; ++round)
    for (const bool sql : {true, false}) stall[sql].push_back(road.Round(sql, 120, 10'000).longestStallMs);
  PrintBeside("stored events/s (ceiling: the same road, SQL off)", Median(stored[1]), Median(stored[0]), "ev/s",
              ">= 80%");
  PrintBeside("rows at status ACKed/s (ceiling: the same road, SQL off)", Median(acked[1]), Median(acked[0]), "ev/s",
              ">= 80%");
  std::printf("  %-58s %9.1f ms   with the SQL off %9.1f ms   (target <= 50 ms)\n",
              "main thread's longest stall while 10,000 alarms are stored", Median(stall[1]), Median(stall[0]));
  std::printf("  %-58s %9.2f / %.2f ms  (%zu events stored with SQL, %zu without)\n",
              "latency frame sent -> OnNewEvent after the commit (median / p99)", Median(median), Median(p99),
              storedEvents[1], storedEvents[0]);
}

}  // namespace

int main(int argc, char** argv) {
  // --road N: the end-to-end part with N accounts alone; --store: the storage part alone.
  if (argc == 3 && std::strcmp(argv[1], "--road") == 0) {
    EndToEnd(std::strtoul(argv[2], nullptr, 10));
    return 0;
  }
  StoringPath();
  if (argc == 2 && std::strcmp(argv[1], "--store") == 0) return 0;
  EndToEnd(100);
  return 0;
}
