// Storing received events: the data module's path from the driver's event to its row in
// table events (a real database file in the temporary folder, write-ahead log, synchronous
// FULL) and to OnNewEvent.
//
// 1. Storing: StoreNewEvent with a stand-in of the driver's fetch, BufferEventsMaxCount
//    50,000 and a full list (the oldest row deleted and the new one inserted in one
//    transaction each time), 10,000 accounts to match by MAC address; beside it the
//    transaction alone (TEventTable::InsertEvent) and, on a second file with the same
//    pragmas, prepared INSERTs of the same rows: one per transaction, and 1,000 per
//    transaction for reference.
// 2. End to end: the data module on the real driver (libHVNET.so); simulated panel IP
//    modules (IpModuleFleet: 1, 100, 10,000 accounts) report Contact ID events over UDP
//    while the simulated automation software ACKs them over TCP, at most 64 events in
//    flight (an event leaves the window once OnNewEvent announced it). Stored events per
//    second, and the latency from frame sent to OnNewEvent after the commit (median, 99th
//    percentile) beside the latency to the driver's message 1129 reaching the data
//    module's main thread; the main thread's time per event in the 1129 handling and in
//    the status changes (1177).
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
constexpr double kStoreSeconds = 16;  // the storing part in all
constexpr auto kLoadTime = 5s;        // sending time of each end-to-end scenario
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

// The calls of one measurement, gathered over the rounds (the rounds take turns, so that
// the disk's other work falls on every measurement alike).
struct TSamples {
  std::vector<double> us;  // per call, or per row of a batch
  size_t rows = 0;
  double seconds = 0;
};

// Runs `one` (which returns the rows it wrote) for `seconds` more.
template <class F>
void Measure(TSamples& samples, double seconds, F one) {
  const auto start = Clock::now();
  while (Seconds(Clock::now() - start) < seconds) {
    const auto t = Clock::now();
    const size_t rows = one(samples.rows);
    samples.us.push_back(Ms(Clock::now() - t) * 1000 / static_cast<double>(rows));
    samples.rows += rows;
  }
  samples.seconds += Seconds(Clock::now() - start);
}

void PrintRate(const char* what, const TSamples& samples) {
  const Percentiles p = Of(samples.us);
  std::printf("  %-60s %8.0f rows/s   median %7.1f us   p99 %7.1f us\n", what,
              static_cast<double>(samples.rows) / samples.seconds, p.median, p.p99);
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

void StoringPath() {
  std::printf("1. storing path (database in %s, WAL, synchronous FULL; 4 rounds taking turns)\n",
              fs::temp_directory_path().c_str());
  TInstallation installation("store");
  receiver::TReceiverDatabase db;
  db.OpenAllTables(installation.Data(), installation.DefData());
  FillEvents(db.Connection());

  platform::MainLoop loop;
  receiver::TLoopMainThread mainThread(loop);
  TDMHalvionReceiver dm(mainThread, StandInDriver());
  if (dm.DataModuleCreate() != 0) {
    std::printf("  the data module does not start\n");
    return;
  }
  dm.SetReceiverDatabase(&db);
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
  db.LoadEventsFromDB(*dm.HVXReceiverEventList(), kBufferedEvents);
  size_t dropped = 0;
  dm.Events.OnMaxEventCount = [&](TDMHalvionReceiver&, int32_t) { ++dropped; };

  TInstallation ceilingInstallation("ceiling");
  receiver::TReceiverDatabase ceiling;
  ceiling.OpenAllTables(ceilingInstallation.Data(), ceilingInstallation.DefData());
  TPreparedInserts prepared(ceiling.Connection());

  TSamples store, transaction, one, thousand, prepare;
  THVXReceiverEvent previous;  // the transaction alone takes out the row it wrote before
  for (int round = 0; round < 4; ++round) {
    Measure(store, kStoreSeconds / 8, [&](size_t i) {
      gNext = PanelRecord(i % kStoreAccounts, static_cast<uint16_t>(i));
      std::lock_guard lock(receiver::ReceiverListsLock);
      dm.StoreNewEvent(gNext.ReportingEvent.EventID, tartIP);
      return size_t{1};
    });
    Measure(transaction, kStoreSeconds / 16, [&](size_t i) {
      THVXReceiverEvent e;
      e.FillFromStructureWithStatus(PanelRecord(i % kStoreAccounts, static_cast<uint16_t>(i)));
      receiver::TEventTable(db.Connection()).InsertEvent(e, previous.EventId > 0 ? &previous : nullptr);
      previous.EventId = e.EventId;
      return size_t{1};
    });
    Measure(one, kStoreSeconds / 16, [&](size_t) { return prepared.Transaction(1); });
    Measure(thousand, kStoreSeconds / 32, [&](size_t) { return prepared.Transaction(1000); });
    // What the storing transaction spends on preparing its statements, each time.
    Measure(prepare, kStoreSeconds / 64, [&](size_t) {
      for (const char* sql : {"SELECT 1 FROM events LIMIT 1", "DELETE FROM events WHERE event_id = ?1", kInsertSql,
                              "UPDATE events SET event_id = ?1 WHERE ItemId = ?1"})
        db.Connection().Prepare(sql);
      return size_t{1};
    });
  }
  PrintRate("StoreNewEvent (fetch, account by MAC, trim + insert, list)", store);
  std::printf("  %-60s %8d listed, %zu oldest dropped\n", "", dm.HVXReceiverEventList()->Count(), dropped);
  PrintRate("TEventTable::InsertEvent alone (trim + insert)", transaction);
  PrintRate("ceiling: prepared INSERT, one per transaction", one);
  PrintRate("ceiling: prepared INSERT, 1,000 per transaction (per row)", thousand);
  PrintRate("of the storing transaction: preparing its four statements", prepare);
  dm.DataModuleDestroy();
  db.CloseAllTables();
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
  Clock::time_point sent{}, host{}, stored{};
};

void RunScenario(size_t panels) {
  TInstallation installation("road");
  setenv("HN_BIND_ADDRESS", "127.0.0.1", 1);
  const uint16_t wanPort = FreeUdpPort();
  const uint16_t outputPort = hvnet_test::FreeTcpPort();
  receiver::TReceiverDatabase db;
  db.OpenAllTables(installation.Data(), installation.DefData());
  // The load is not about supervision: the fleet does not poll.
  db.Connection().Execute("UPDATE profiles SET SupervisionTime = 0");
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

  // Shared by the sending thread and the main thread.
  std::mutex mutex;
  std::condition_variable freed;
  std::map<std::pair<int64_t, uint16_t>, TTiming> timings;
  size_t inFlight = 0, completed = 0;
  bool loading = false;

  platform::MainLoop loop;
  receiver::TLoopMainThread mainThread(loop);
  auto dm = std::make_unique<TDMHalvionReceiver>(mainThread, receiver::HVNETDriver());
  dm->SetReceiverDatabase(&db);
  dm->Slots.LoadOperatorsAndProfiles = [&db](TDMHalvionReceiver& DM) {
    std::lock_guard lock(receiver::ReceiverListsLock);
    db.LoadProfilesFromDB(*DM.HVXReceiverProfileList(),
                          [&DM](const receiver::THVXReceiverProfile& P) { DM.SendProfileToDriver(P); });
  };
  // The main thread's time in the event messages, and when the last 1129 reached it.
  Clock::time_point arrived{};
  Clock::duration inNewEvent{}, inStatusChange{};
  size_t newEvents = 0, statusChanges = 0;
  dm->Slots.EventMessage = [&](TDMHalvionReceiver& DM, const receiver::TDMMessage& Msg) {
    const auto t = Clock::now();
    if (Msg.message == WM_NewEvent) arrived = t;
    DM.HandleEventMessage(Msg);
    if (!loading) return;
    if (Msg.message == WM_NewEvent) {
      inNewEvent += Clock::now() - t;
      ++newEvents;
    } else if (Msg.message == WM_EventStatusChanged) {
      inStatusChange += Clock::now() - t;
      ++statusChanges;
    }
  };
  dm->Events.OnNewEvent = [&](TDMHalvionReceiver&, THVXReceiverEvent* e) {
    const auto now = Clock::now();
    if (e->EventType != receiver::etAccountEvent) return;
    const int64_t panel = PanelOf(e->ReceivedFrom);
    std::lock_guard lock(mutex);
    auto it = timings.find({panel, e->EventSequence});
    if (it == timings.end() || it->second.stored != Clock::time_point{}) return;
    it->second.host = arrived;
    it->second.stored = now;
    --inFlight;
    ++completed;
    freed.notify_all();
  };
  if (dm->DataModuleCreate() != 0) {
    std::printf("  the data module does not start\n");
    return;
  }
  const auto pumpUntil = [&](const std::function<bool()>& done, uint32_t ms) {
    return mainThread.ProcessUntil(done, ms);
  };

  peers::AutomationSim automation(peers::AutomationSimOptions{bench::kTrailer});
  bool connected = false;
  for (int i = 0; i < 200 && !connected; ++i) {
    connected = automation.ConnectTcp("127.0.0.1", outputPort);
    if (!connected) pumpUntil([] { return false; }, 50);
  }
  if (!connected) {
    std::printf("  the automation software cannot connect\n");
    return;
  }

  // Registration: the driver answers the fleet; the data module stores each account and
  // its receiver events. The load starts once it has caught up.
  peers::IpModuleFleet fleet({panels, kPassword});
  std::string error;
  fleet.Open("127.0.0.1", wanPort, &error);
  const auto registrationStart = Clock::now();
  std::atomic<size_t> registered{0};
  std::atomic<bool> registering{true};
  std::thread registration([&] {
    registered = fleet.RegisterAll(300s, 64);
    registering = false;
    mainThread.Wake();
  });
  pumpUntil([&] { return !registering && dm->HVXReceiverAccountList()->Count() >= static_cast<int>(registered); },
            600'000);
  registration.join();
  // Until the receiver events of the registrations are stored and reported.
  for (size_t last = SIZE_MAX, now = 0; last != now;) {
    last = now;
    pumpUntil([] { return false; }, 500);
    now = automation.AnswersWritten() + static_cast<size_t>(dm->HVXReceiverEventList()->Count());
  }
  const double registrationSeconds = Seconds(Clock::now() - registrationStart);

  const size_t window = std::min<size_t>(panels, 64);
  loading = true;
  std::atomic<bool> sending{true};
  size_t sent = 0;
  std::thread sender([&] {
    std::vector<uint16_t> sequences(panels, 0);
    size_t next = 0;
    const auto start = Clock::now();
    std::unique_lock lock(mutex);
    while (Clock::now() - start < kLoadTime && sent < kMaxEvents) {
      if (!freed.wait_for(lock, 5s, [&] { return inFlight < window; })) break;  // stalled
      const size_t panel = next++ % panels;
      const uint16_t sequence = ++sequences[panel];
      timings[{static_cast<int64_t>(panel), sequence}].sent = Clock::now();
      ++inFlight;
      ++sent;
      lock.unlock();
      fleet.SendEventReport(panel, sequence, bench::RawEvent(panel, sequence));
      lock.lock();
    }
    freed.wait_for(lock, 10s, [&] { return inFlight == 0; });
    sending = false;
    mainThread.Wake();
  });
  const auto start = Clock::now();
  pumpUntil([&] { return !sending; }, 120'000);
  sender.join();
  const double seconds = Seconds(Clock::now() - start);
  loading = false;

  std::vector<double> toHost, toStored;
  {
    std::lock_guard lock(mutex);
    for (const auto& [key, t] : timings) {
      if (t.stored == Clock::time_point{}) continue;
      toHost.push_back(Ms(t.host - t.sent));
      toStored.push_back(Ms(t.stored - t.sent));
    }
  }
  const Percentiles h = Of(toHost), s = Of(toStored);
  std::printf("%6zu accounts (%zu registered and stored in %.1f s), window %zu: %zu of %zu events stored in "
              "%.2f s = %.0f stored events/s\n",
              panels, static_cast<size_t>(registered), registrationSeconds, window, completed, sent, seconds,
              static_cast<double>(completed) / seconds);
  std::printf("        latency ms (median / p99): 1129 at the main thread %.3f / %.3f   OnNewEvent after commit "
              "%.3f / %.3f\n",
              h.median, h.p99, s.median, s.p99);
  std::printf("        main thread per event: 1129 handling %.3f ms (%zu), status changes %.3f ms (%zu, %.1f per "
              "event)\n",
              newEvents ? Ms(inNewEvent) / static_cast<double>(newEvents) : 0.0, newEvents,
              newEvents ? Ms(inStatusChange) / static_cast<double>(newEvents) : 0.0, statusChanges,
              newEvents ? static_cast<double>(statusChanges) / static_cast<double>(newEvents) : 0.0);
  dm.reset();
  db.CloseAllTables();
}

}  // namespace

int main(int argc, char** argv) {
  // --road N: the end-to-end scenario with N accounts alone; --store: the storing path alone.
  if (argc == 3 && std::strcmp(argv[1], "--road") == 0) {
    RunScenario(std::strtoul(argv[2], nullptr, 10));
    return 0;
  }
  StoringPath();
  if (argc == 2 && std::strcmp(argv[1], "--store") == 0) return 0;
  std::printf("2. end to end: panels -> UDP -> driver -> data module -> SQLite; automation software ACKs over TCP\n");
  for (size_t panels : {size_t{1}, size_t{100}, size_t{10'000}}) RunScenario(panels);
  return 0;
}
