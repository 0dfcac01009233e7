// The database writer on a real file: writes queued while a transaction is running share
// the next one, in order; the outcomes come only after the commit, through the owner's
// thread; a write that raises loses only itself (its AfterFailure runs instead); a group
// whose transaction ends under it fails as a whole; the stop commits everything queued.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "receiver/database/database_writer.h"
#include "receiver/database/tests/database_test_folder.h"

namespace database_writer_test {

using namespace receiver;

int64_t Count(TSQLiteConnection& db, const std::string& sql) {
  const auto text = db.QueryText(sql);
  return text && !text->empty() ? std::stoll(*text) : -1;
}

// The owner's thread: the test's, running what the writer posts when asked.
class TOwner {
 public:
  void Post(std::function<void()> task) {
    std::lock_guard lock(lock_);
    tasks_.push_back(std::move(task));
    ready_.notify_all();
  }
  // Runs posted tasks until done() holds (or 10 s pass); true when it holds.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(lock_);
        if (!ready_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return done();
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }
  size_t Waiting() {
    std::lock_guard lock(lock_);
    return tasks_.size();
  }

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

class DatabaseWriter : public database_test::TOpenDatabaseTest {
 protected:
  DatabaseWriter() : TOpenDatabaseTest("database_writer") {}
  void SetUp() override {
    TOpenDatabaseTest::SetUp();
    c().Execute("CREATE TABLE marks (mark INTEGER NOT NULL CHECK (mark < 100))");
    writer_.Open(db_.FileName(), c().SecretsKeyFile());
  }
  void TearDown() override {
    writer_.Close();
    TOpenDatabaseTest::TearDown();
  }
  // A write of one mark; its outcome goes to outcomes_ as "mark:ok" or "mark:failed".
  TDatabaseWrite Mark(int mark, std::function<void(TSQLiteConnection&)> afterFailure = {}) {
    TDatabaseWrite write;
    write.Write = [mark](TSQLiteConnection& Db) {
      Db.PrepareCached("INSERT INTO marks (mark) VALUES (?1)").Bind(1, static_cast<int64_t>(mark)).Run();
    };
    write.AfterFailure = std::move(afterFailure);
    write.Done = [this, mark](bool Committed, const std::string&) {
      // The outcome comes after the commit: the row is there for another connection.
      const int64_t rows = Count(c(), "SELECT count(*) FROM marks WHERE mark = " + std::to_string(mark));
      outcomes_.push_back(std::to_string(mark) + (Committed ? ":ok" : ":failed") + (rows > 0 ? "+row" : ""));
    };
    return write;
  }
  bool Idle() {
    return owner_.RunUntil([this] { return writer_.Outstanding() == 0; });
  }
  std::string Marks() {
    return c().QueryText("SELECT group_concat(mark, ',') FROM (SELECT mark FROM marks ORDER BY rowid)").value_or("");
  }

  TOwner owner_;
  TDatabaseWriter writer_{[this](std::function<void()> task) { owner_.Post(std::move(task)); }};
  std::vector<std::string> outcomes_;
};

TEST_F(DatabaseWriter, WritesQueuedMeanwhileShareTheNextTransactionInOrderAndTheOutcomesFollowTheCommit) {
  const uint64_t groups = writer_.Groups();
  {
    // The main connection holds the write lock while the writes queue.
    TSQLiteTransaction hold(c());
    for (int mark = 1; mark <= 20; ++mark) ASSERT_TRUE(writer_.Add(Mark(mark)));
    hold.Commit();
  }
  ASSERT_TRUE(Idle());
  EXPECT_LE(writer_.Groups() - groups, 2u);
  EXPECT_EQ(writer_.Writes(), 20u);
  std::vector<std::string> expected;
  for (int mark = 1; mark <= 20; ++mark) expected.push_back(std::to_string(mark) + ":ok+row");
  EXPECT_EQ(outcomes_, expected);
  EXPECT_EQ(Marks(), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
}

TEST_F(DatabaseWriter, AWriteThatRaisesLosesOnlyItselfAndItsAfterFailureRunsInItsPlace) {
  {
    TSQLiteTransaction hold(c());
    writer_.Add(Mark(1));
    writer_.Add(Mark(500, [](TSQLiteConnection& Db) { Db.Execute("INSERT INTO marks (mark) VALUES (99)"); }));
    writer_.Add(Mark(2));
    hold.Commit();
  }
  ASSERT_TRUE(Idle());
  EXPECT_EQ(outcomes_, (std::vector<std::string>{"1:ok+row", "500:failed", "2:ok+row"}));
  EXPECT_EQ(Marks(), "1,99,2");
}

TEST_F(DatabaseWriter, AGroupWhoseTransactionEndsUnderItFailsAsAWholeAndTheAfterFailuresRunOnTheirOwn) {
  {
    TSQLiteTransaction hold(c());
    writer_.Add(Mark(1));
    writer_.Add(Mark(2, [](TSQLiteConnection& Db) { Db.Execute("INSERT INTO marks (mark) VALUES (98)"); }));
    // As a commit that fails: the transaction is gone when the group would commit.
    TDatabaseWrite gone;
    gone.Write = [](TSQLiteConnection& Db) { Db.Execute("ROLLBACK"); };
    gone.Done = [this](bool Committed, const std::string& Error) {
      outcomes_.push_back(std::string("gone:") + (Committed ? "ok" : "failed") + (Error.empty() ? "" : "+error"));
    };
    writer_.Add(std::move(gone));
    hold.Commit();
  }
  ASSERT_TRUE(Idle());
  // The first write may have gone alone into a group of its own before the others came.
  if (!outcomes_.empty() && outcomes_[0] == "1:ok+row") {
    EXPECT_EQ(outcomes_, (std::vector<std::string>{"1:ok+row", "2:failed", "gone:failed+error"}));
    EXPECT_EQ(Marks(), "1,98");
  } else {
    EXPECT_EQ(outcomes_, (std::vector<std::string>{"1:failed", "2:failed", "gone:failed+error"}));
    EXPECT_EQ(Marks(), "98");
  }
  // The writer goes on.
  writer_.Add(Mark(3));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(outcomes_.back(), "3:ok+row");
}

TEST_F(DatabaseWriter, TheStopCommitsEverythingQueuedAndThenRefusesWrites) {
  {
    TSQLiteTransaction hold(c());
    for (int mark = 1; mark <= 50; ++mark) writer_.Add(Mark(mark));
    writer_.Stop();
    EXPECT_FALSE(writer_.Add(Mark(60)));
    hold.Commit();
  }
  ASSERT_TRUE(owner_.RunUntil([this] { return writer_.Stopped() && writer_.Outstanding() == 0; }));
  EXPECT_EQ(outcomes_.size(), 50u);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM marks"), 50);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM marks WHERE mark = 60"), 0);
}

}  // namespace database_writer_test
