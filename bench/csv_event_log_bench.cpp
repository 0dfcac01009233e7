// The per-account CSV event log at station size: 1,000 logging accounts, 100,000 events
// handed to SaveEvent at full speed while the writer thread writes. Figures: rows written per
// second (first SaveEvent to the last row on disk), and how long SaveEvent holds its caller
// meanwhile (median, 99th percentile, maximum), beside what formatting a row alone costs.
// The ceiling, in the same run: the same rows written by one thread into one file, one
// write per row.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "receiver/eventlog/event_log_format.h"
#include "receiver/eventlog/event_logger.h"
#include "receiver/records/receiver_settings.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace receiver;

constexpr int kAccounts = 1000;
constexpr int kEvents = 100000;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Percentiles {
  double median, p99, max;  // microseconds
};

Percentiles Of(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[us.size() * 99 / 100], us.back()};
}

std::unique_ptr<THVXReceiverEvent> MakeEvent(int account) {
  auto e = std::make_unique<THVXReceiverEvent>();
  e->EventAccountId = account + 1;
  e->EventFormatID = kContactIDFormat;
  e->EventDateTime = platform::Now();
  e->EventType = etAccountEvent;
  e->EventStatus = tesACKed;
  e->ReceivedFrom = "IP 10.0." + std::to_string(account / 250) + "." + std::to_string(account % 250);
  char number[8];
  std::snprintf(number, sizeof number, "%.4d", 1000 + account);
  e->EventRecord.EventAccountNo = number;
  e->EventRecord.EventId = "1";
  e->EventRecord.EventCode = "130";
  e->EventRecord.GroupID = "01";
  e->EventRecord.ZoneUser = "015";
  return e;
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / ("hrvs_csv_event_log_bench_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);

  std::vector<std::unique_ptr<THVXReceiverEvent>> events;
  for (int a = 0; a < kAccounts; ++a) events.push_back(MakeEvent(a));

  std::printf("CSV event log: %d accounts, %d events queued at full speed\n", kAccounts, kEvents);

  // The logger.
  std::vector<double> holdUs;
  holdUs.reserve(kEvents);
  double loggerSeconds, queueSeconds;
  {
    TEventLogger logger;
    THVXReceiverSettings settings;
    settings.EventToFileEnabled = true;
    settings.EventToFileFolder = (root / "Events").string();
    logger.InitFromSettings(settings);
    logger.SetAccountLookup([](int32_t id) -> std::optional<TEventLogAccount> {
      if (id < 1 || id > kAccounts) return std::nullopt;
      return TEventLogAccount{true, std::to_string(999 + id)};
    });
    const auto start = Clock::now();
    for (int i = 0; i < kEvents; ++i) {
      THVXReceiverEvent& e = *events[static_cast<size_t>(i % kAccounts)];
      e.EventId = i + 1;
      const auto t0 = Clock::now();
      logger.SaveEvent(e);
      holdUs.push_back(Seconds(Clock::now() - t0) * 1e6);
    }
    queueSeconds = Seconds(Clock::now() - start);
    if (!logger.WaitUntilWritten(600000)) std::printf("  the log did not finish\n");
    loggerSeconds = Seconds(Clock::now() - start);
  }

  // Formatting a row alone (the caller's share of SaveEvent without the queue).
  std::vector<std::string> rows;
  std::vector<double> formatUs;
  rows.reserve(kEvents);
  formatUs.reserve(kEvents);
  for (int i = 0; i < kEvents; ++i) {
    THVXReceiverEvent& e = *events[static_cast<size_t>(i % kAccounts)];
    e.EventId = i + 1;
    const auto t0 = Clock::now();
    rows.push_back(EventLogRow(e) + "\r\n");
    formatUs.push_back(Seconds(Clock::now() - t0) * 1e6);
  }

  // The ceiling: one thread, one file, one write per row.
  const fs::path single = root / "single.csv";
  const int fd = ::open(single.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_TRUNC | O_CLOEXEC, 0644);
  const auto ceilingStart = Clock::now();
  for (const std::string& row : rows)
    if (::write(fd, row.data(), row.size()) != static_cast<ssize_t>(row.size())) break;
  const double ceilingSeconds = Seconds(Clock::now() - ceilingStart);
  ::close(fd);

  size_t files = 0;
  uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root / "Events"))
    if (entry.is_regular_file()) {
      ++files;
      bytes += entry.file_size();
    }

  const Percentiles hold = Of(holdUs), format = Of(formatUs);
  std::printf("  logger:  %.0f rows/s written (%.3f s in all; queueing took %.3f s), %zu files, %.1f MB\n",
              kEvents / loggerSeconds, loggerSeconds, queueSeconds, files, bytes / 1e6);
  std::printf("  SaveEvent holds its caller: median %.2f us, 99th percentile %.2f us, max %.1f us\n",
              hold.median, hold.p99, hold.max);
  std::printf("  formatting a row alone:     median %.2f us, 99th percentile %.2f us, max %.1f us\n",
              format.median, format.p99, format.max);
  std::printf("  ceiling: %.0f rows/s (one thread, one file, one write per row; %.3f s)\n",
              kEvents / ceilingSeconds, ceilingSeconds);

  fs::remove_all(root);
  return 0;
}
