// Job ids are never given twice by one list: the completion message of a removed job (an
// automatic accounts backup, which the thread removes itself) must not name a newer job.
#include <gtest/gtest.h>

#include <memory>

#include "receiver/backup/backup_jobs.h"

namespace backup_job_ids_test {

using namespace receiver;

TEST(BackupJobIds, AnIdIsNotGivenAgainAfterItsJobWasRemoved) {
  TBackupRestoreJobList list;
  auto first = std::make_shared<TBackupRestoreJob>();
  EXPECT_EQ(list.Add(first), 1);
  EXPECT_TRUE(list.Remove(1));
  EXPECT_EQ(list.GetNextJobId(), 2);
  auto second = std::make_shared<TBackupRestoreJob>();
  EXPECT_EQ(list.Add(second), 2);
  // A job that comes with its own id counts too.
  auto own = std::make_shared<TBackupRestoreJob>();
  own->JobId = 9;
  EXPECT_EQ(list.Add(own), 9);
  EXPECT_TRUE(list.Remove(9));
  EXPECT_TRUE(list.Remove(2));
  EXPECT_EQ(list.GetNextJobId(), 10);
  EXPECT_EQ(list.Add(std::make_shared<TBackupRestoreJob>()), 10);
}

}  // namespace backup_job_ids_test
