// The logger with its real thread, on real files in a temporary folder. The clock seam picks
// the period folder and the names of new files; short retry delays stand in for 1 s to 60 s.
#include "receiver/eventlog/event_logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/testing/driver_support.h"
#include "platform/clock.h"
#include "receiver/eventlog/event_log_format.h"
#include "receiver/records/receiver_settings.h"

namespace event_logger_test {

namespace fs = std::filesystem;
using namespace receiver;
using namespace std::chrono_literals;
using hvnet_test::WaitUntil;

const std::string kHeader(kEventLogHeader);

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of a file without their CR LF; the text must end with one.
std::vector<std::string> Lines(const fs::path& path) {
  const std::string text = ReadFile(path);
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(text.substr(from, at - from));
  EXPECT_EQ(from, text.size()) << path << " does not end with CR LF";
  return lines;
}

// Every path below a folder (files and folders) with the content of each file.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    tree[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path()) : "<folder>";
  return tree;
}

// The files this process holds open.
std::set<std::string> OpenFiles() {
  std::set<std::string> open;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(entry.path(), ec);
    if (!ec) open.insert(target.string());
  }
  return open;
}

class EventLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::weakly_canonical(fs::temp_directory_path()) /
           ("hrvs_eventlog_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    fs::create_directories(root);
    logDir = root / "Events";
    accounts[1] = {true, "1234"};
    accounts[2] = {true, "5678"};
    accounts[3] = {false, "4444"};
    logger = std::make_unique<TEventLogger>();
    THVXReceiverSettings settings;
    settings.EventToFileEnabled = true;
    settings.EventToFileFolder = logDir.string();
    settings.EventToFileFrequency = Daily;
    settings.EventToFileMaxSize = 1024000;
    logger->InitFromSettings(settings);
    logger->SetClockForTesting([this] { return now.load(); });
    logger->SetAccountLookup([this](int32_t id) -> std::optional<TEventLogAccount> {
      const auto it = accounts.find(id);
      if (it == accounts.end()) return std::nullopt;
      return it->second;
    });
  }

  void TearDown() override {
    logger.reset();
    fs::remove_all(root);
  }

  // An account event of the record's account number.
  std::unique_ptr<THVXReceiverEvent> Event(int32_t accountId, const std::string& accountNo) {
    auto event = std::make_unique<THVXReceiverEvent>();
    THVXReceiverEvent& e = *event;
    e.EventId = ++lastEventId;
    e.EventAccountId = accountId;
    e.EventFormatID = kContactIDFormat;
    e.EventDateTime = platform::EncodeDateTime(2024, 3, 15, 10, 0, 0) + lastEventId / 86400.0;
    e.EventType = etAccountEvent;
    e.EventStatus = tesACKed;
    e.ReceivedFrom = "IP 10.0.0." + std::to_string(accountId);
    e.EventRecord.EventAccountNo = accountNo;
    e.EventRecord.EventId = "1";
    e.EventRecord.EventCode = "130";
    e.EventRecord.GroupID = "01";
    e.EventRecord.ZoneUser = "015";
    return event;
  }

  // Queues an event and gives its row.
  std::string Save(int32_t accountId, const std::string& accountNo) {
    const auto e = Event(accountId, accountNo);
    logger->SaveEvent(*e);
    return EventLogRow(*e);
  }

  fs::path Day(const char* folder) const { return logDir / folder; }

  fs::path root, logDir;
  std::map<int32_t, TEventLogAccount> accounts;
  std::atomic<double> now{platform::EncodeDateTime(2024, 3, 15, 10, 0, 0)};
  int32_t lastEventId = 0;
  std::unique_ptr<TEventLogger> logger;
};

TEST_F(EventLoggerTest, TwoAccountsLandInTheirFilesAndTheNextDayInNewOnes) {
  const std::string a1 = Save(1, "1234"), b1 = Save(2, "5678"), a2 = Save(1, "1234");
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  const fs::path fileA = Day("20240315") / "Account-1234-20240315_100000.csv";
  const fs::path fileB = Day("20240315") / "Account-5678-20240315_100000.csv";
  // UTF-8 without a mark, CR LF after every line.
  EXPECT_EQ(ReadFile(fileA), kHeader + "\r\n" + a1 + "\r\n" + a2 + "\r\n");
  EXPECT_EQ(ReadFile(fileB), kHeader + "\r\n" + b1 + "\r\n");
  EXPECT_EQ(a1, "1,2024-03-15 10:00:01,1 130,01,015,\"Burglary\",IP 10.0.0.1,\"Reported acknowledged\"");

  now = platform::EncodeDateTime(2024, 3, 16, 0, 0, 5);
  const std::string a3 = Save(1, "1234"), b2 = Save(2, "5678");
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  EXPECT_EQ(Lines(Day("20240316") / "Account-1234-20240316_000005.csv"), (std::vector{kHeader, a3}));
  EXPECT_EQ(Lines(Day("20240316") / "Account-5678-20240316_000005.csv"), (std::vector{kHeader, b2}));
  EXPECT_EQ(Lines(fileA), (std::vector{kHeader, a1, a2})) << "the old day's file is left as it was";
}

TEST_F(EventLoggerTest, OnlyLoggingAccountsAreWrittenAndOnlyWhileEnabled) {
  const std::string a1 = Save(1, "1234");
  Save(3, "4444");  // LogToFile off
  Save(9, "9999");  // no such account
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  const fs::path fileA = Day("20240315") / "Account-1234-20240315_100000.csv";
  EXPECT_TRUE(OpenFiles().contains(fileA.string()));

  logger->SetEnabled(false);
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  EXPECT_FALSE(OpenFiles().contains(fileA.string())) << "disabling closes every file";
  Save(1, "1234");
  EXPECT_EQ(logger->QueuedRows(), 0u) << "nothing is queued while disabled";

  logger->SetEnabled(true);
  const std::string a3 = Save(1, "1234");
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  EXPECT_EQ(Lines(fileA), (std::vector{kHeader, a1, a3}));
  EXPECT_EQ(Tree(logDir).size(), 2u) << "the day folder and one file";
}

TEST_F(EventLoggerTest, AppendsToTheNewestFileAndRollsOverBySize) {
  // Files left by an earlier run: the greatest name is appended to, without a header.
  fs::create_directories(Day("20240315"));
  const fs::path older = Day("20240315") / "Account-1234-20240315_080000.csv";
  const fs::path newest = Day("20240315") / "Account-1234-20240315_090000.csv";
  std::ofstream(older, std::ios::binary) << kHeader << "\r\n";
  std::ofstream(newest, std::ios::binary) << kHeader << "\r\n";
  const std::string r1 = Save(1, "1234");
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  EXPECT_EQ(Lines(newest), (std::vector{kHeader, r1}));

  // The row that reaches the maximum stays in its file; the next one opens a new file. All
  // files of this test are made in the same second.
  logger->SetMaxSize(static_cast<int32_t>(fs::file_size(newest) + r1.size() + 2));
  std::vector<std::string> rows;
  for (int i = 0; i < 5; ++i) rows.push_back(Save(1, "1234"));
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  EXPECT_EQ(Lines(newest), (std::vector{kHeader, r1, rows[0]}));
  EXPECT_EQ(Lines(Day("20240315") / "Account-1234-20240315_100000.csv"),
            (std::vector{kHeader, rows[1], rows[2]}));
  EXPECT_EQ(Lines(Day("20240315") / "Account-1234-20240315_100000_1.csv"),
            (std::vector{kHeader, rows[3], rows[4]}));

  logger->SetMaxSize(0);  // no maximum: the open file goes on growing
  for (int i = 0; i < 3; ++i) rows.push_back(Save(1, "1234"));
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  EXPECT_EQ(Lines(Day("20240315") / "Account-1234-20240315_100000_1.csv"),
            (std::vector{kHeader, rows[3], rows[4], rows[5], rows[6], rows[7]}));
  EXPECT_EQ(Tree(Day("20240315")).size(), 4u);
}

// More logging accounts than files the logger keeps open: the file written longest ago is
// closed, and that account's next row is appended to it again, without a second header.
TEST_F(EventLoggerTest, MoreAccountsThanOpenFilesKeepOneFileEach) {
  logger->SetMaxOpenFilesForTesting(2);
  for (int32_t id = 10; id < 15; ++id) accounts[id] = {true, std::to_string(9000 + id)};
  std::map<int32_t, std::vector<std::string>> rows;
  for (int round = 0; round < 3; ++round)
    for (int32_t id = 10; id < 15; ++id) rows[id].push_back(Save(id, std::to_string(9000 + id)));
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  for (int32_t id = 10; id < 15; ++id) {
    const fs::path file = Day("20240315") / ("Account-" + std::to_string(9000 + id) + "-20240315_100000.csv");
    std::vector<std::string> expected{kHeader};
    expected.insert(expected.end(), rows[id].begin(), rows[id].end());
    EXPECT_EQ(Lines(file), expected) << file;
  }
  EXPECT_EQ(Tree(Day("20240315")).size(), 5u);
  size_t open = 0;
  for (const std::string& path : OpenFiles()) open += path.rfind(logDir.string(), 0) == 0;
  EXPECT_LE(open, 2u);
}

TEST_F(EventLoggerTest, HostileSiaAccountTextsWriteNothingAnywhere) {
  const std::string a1 = Save(1, "1234");
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  // A folder that a path through the account text could climb out of.
  fs::create_directories(Day("20240315") / "Account-x");
  const auto before = Tree(root);

  const std::string texts[] = {"x/../../", "../../x", "*", "12 34", "a\r\n9", "\xC4", "1234?", ""};
  for (const std::string& text : texts) {
    const auto event = Event(2, "");
    THVXReceiverEvent& e = *event;
    e.EventFormatID = kSIAFormat;
    // Length, a byte, the account characters, five bytes, partition, code, zone.
    std::string raw = std::string(1, static_cast<char>(text.size())) + '\0' + text + "00000" + "1BA001";
    raw.resize(std::max<size_t>({raw.size(), 18, 14 + text.size()}), '\0');
    foundation::TMemoryStream stream;
    stream.WriteBuffer(raw.data(), static_cast<int64_t>(raw.size()));
    e.SetEventRawData(&stream);
    e.ParseEvent();
    ASSERT_TRUE(e.EventRecord.ValidEvent) << text;
    EXPECT_EQ(e.EventRecord.EventCode, "BA");
    logger->SaveEvent(e);
  }
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  EXPECT_EQ(Tree(root), before);
  EXPECT_EQ(logger->QueuedRows(), 0u);
}

TEST_F(EventLoggerTest, AnAccountWhoseFileCannotBeMadeWaitsAndIsDroppedWhileOthersAreWritten) {
  logger->SetRetryDelaysForTesting(20, 40);
  // The name of the account's new file is taken by a folder.
  const fs::path blocker = Day("20240315") / "Account-5678-20240315_100000.csv";
  fs::create_directories(blocker);
  const std::string b1 = Save(2, "5678"), a1 = Save(1, "1234");
  const std::string b2 = Save(2, "5678"), a2 = Save(1, "1234");
  const fs::path fileA = Day("20240315") / "Account-1234-20240315_100000.csv";
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(fileA) && Lines(fileA).size() == 3; }));
  EXPECT_EQ(Lines(fileA), (std::vector{kHeader, a1, a2}));
  // Freed before its tries ran out, the name lets the waiting rows through, in order.
  fs::remove(blocker);
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  EXPECT_EQ(Lines(blocker), (std::vector{kHeader, b1, b2}));

  // The next day the name stays taken: after its tries the row is dropped, the others go on.
  now = platform::EncodeDateTime(2024, 3, 16, 9, 0, 0);
  const fs::path blocker2 = Day("20240316") / "Account-5678-20240316_090000.csv";
  fs::create_directories(blocker2);
  Save(2, "5678");
  const std::string a3 = Save(1, "1234");
  Save(2, "5678");
  const std::string a4 = Save(1, "1234");
  ASSERT_TRUE(logger->WaitUntilWritten(20000)) << "the rows of the account wait for ever";
  EXPECT_EQ(Lines(Day("20240316") / "Account-1234-20240316_090000.csv"), (std::vector{kHeader, a3, a4}));
  EXPECT_TRUE(fs::is_directory(blocker2));
  EXPECT_EQ(Tree(Day("20240316")).size(), 2u);
}

// A FIFO with the name of an account's newest file: the writer thread opens it and stays
// there until the test opens the other end, as it would on a disk that does not answer.
class StalledDiskTest : public EventLoggerTest {
 protected:
  void StallOn(const std::string& accountNo, bool waitForTheTake = true) {
    fs::create_directories(Day("20240315"));
    fifo = Day("20240315") / ("Account-" + accountNo + "-20240315_090000.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Save(9, accountNo);
    // The thread has taken the row when the queue is empty.
    if (waitForTheTake) {
      ASSERT_TRUE(WaitUntil([&] { return logger->QueuedRows() == 0; }));
    }
  }
  // Opens the reading end (the writer's open goes on) and reads the header and one row.
  std::string Release() {
    reader = ::open(fifo.c_str(), O_RDONLY);
    std::string text;
    char buffer[4096];
    while (std::count(text.begin(), text.end(), '\n') < 2) {
      const ssize_t n = ::read(reader, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }
  void TearDown() override {
    logger.reset();
    if (reader >= 0) ::close(reader);
    EventLoggerTest::TearDown();
  }

  fs::path fifo;
  int reader = -1;
};

TEST_F(StalledDiskTest, SaveEventDoesNotWaitForTheDiskAndFreeAccountDropsQueuedRows) {
  accounts[9] = {true, "7777"};
  const std::string a1 = Save(1, "1234");
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  const fs::path fileA = Day("20240315") / "Account-1234-20240315_100000.csv";
  ASSERT_TRUE(OpenFiles().contains(fileA.string()));

  StallOn("7777", /*waitForTheTake=*/false);
  // The caller's side: once the writer thread has taken the stalled row, two more events.
  std::promise<void> saved;
  std::thread caller([&] {
    WaitUntil([&] { return logger->QueuedRows() == 0; });
    Save(1, "1234");
    Save(1, "1234");
    saved.set_value();
  });
  if (saved.get_future().wait_for(5s) != std::future_status::ready) {
    ADD_FAILURE() << "SaveEvent waited while the writer thread was writing";
    Release();
    caller.join();
    return;
  }
  caller.join();
  EXPECT_EQ(logger->QueuedRows(), 2u);

  logger->FreeAccountFileEvents("1234");
  EXPECT_EQ(logger->QueuedRows(), 0u);
  const std::string stalled = Release();
  EXPECT_TRUE(stalled.starts_with(kHeader + "\r\n"));
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  EXPECT_FALSE(OpenFiles().contains(fileA.string())) << "the account's file is closed";
  EXPECT_EQ(Lines(fileA), (std::vector{kHeader, a1}));

  // Its next event opens the file again and appends to it.
  const std::string a4 = Save(1, "1234");
  ASSERT_TRUE(logger->WaitUntilWritten(20000));
  EXPECT_EQ(Lines(fileA), (std::vector{kHeader, a1, a4}));
}

TEST_F(StalledDiskTest, AFullQueueDropsItsOldestRow) {
  accounts[9] = {true, "7777"};
  logger->SetMaxSize(0);
  StallOn("7777");
  Save(1, "1234");  // the oldest: dropped
  const std::string second = Save(1, "1234");
  for (size_t i = 2; i < kEventLogMaxQueuedRows; ++i) Save(1, "1234");
  EXPECT_EQ(logger->QueuedRows(), kEventLogMaxQueuedRows);
  const std::string last = Save(1, "1234");
  EXPECT_EQ(logger->QueuedRows(), kEventLogMaxQueuedRows);
  Release();
  ASSERT_TRUE(logger->WaitUntilWritten(60000));
  const std::vector<std::string> lines = Lines(Day("20240315") / "Account-1234-20240315_100000.csv");
  ASSERT_EQ(lines.size(), kEventLogMaxQueuedRows + 1);
  EXPECT_EQ(lines[1], second);
  EXPECT_EQ(lines.back(), last);
}

TEST_F(EventLoggerTest, StopJoinsPromptlyWithRowsWaitingForATry) {
  // Real retry delays: the account's row waits a second and more for its next try.
  fs::create_directories(Day("20240315") / "Account-5678-20240315_100000.csv");
  Save(2, "5678");
  Save(1, "1234");
  // Once the other account's row is written, the first try has failed and the row is back
  // in the queue.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(Day("20240315") / "Account-1234-20240315_100000.csv"); }));
  ASSERT_TRUE(WaitUntil([&] { return logger->QueuedRows() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  logger->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_EQ(logger->QueuedRows(), 0u);
  Save(1, "1234");
  EXPECT_EQ(logger->QueuedRows(), 0u) << "a stopped logger queues nothing";
}

TEST(ProcessWideEventLogger, LivesUntilFreed) {
  TEventLogger& first = GetEventLogger();
  EXPECT_EQ(&GetEventLogger(), &first);
  const auto start = std::chrono::steady_clock::now();
  FreeEventLogger();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  TEventLogger& second = GetEventLogger();
  EXPECT_TRUE(second.Enabled());
  FreeEventLogger();
  FreeEventLogger();  // nothing left to free
}

}  // namespace event_logger_test
