// The job queue: the emptiness events, removals and the end-of-job report, look-ups of
// own and inner message numbers, and deep copies of jobs.
#include "comm/jobs/job_queue.h"

#include "foundation/errors.h"
#include "netmsg/message_lists.h"

#include <gtest/gtest.h>

#include <vector>

namespace comm::job_queue_test {

// The tests use the number the message already carries after construction, so none is set here. A
// tag of 0 counts as not set when a look-up chooses the data type.
std::unique_ptr<netmsg::TNXCustomMessage> Message(int32_t tag = 0) {
  auto msg = std::make_unique<netmsg::TNXCustomMessage>();
  msg->Tag = tag;
  return msg;
}

// The item takes the message over, so a test that needs its number or address must read it before
// this call.
std::unique_ptr<TComJobItem> Item(std::unique_ptr<netmsg::TNXCustomMessage> msg, uint32_t dataType = 0) {
  auto item = std::make_unique<TComJobItem>();
  item->Msg = std::move(msg);
  item->DataType = dataType;
  return item;
}

TEST(JobQueue, TheEventTellsWhetherAJobOrAListHoldsItems) {
  TComJob job;
  EXPECT_TRUE(job.Empty());
  std::vector<TComJobItem*> items;
  for (int k = 0; k < 3; ++k) {
    auto item = Item(Message());
    // The job owns the item after Add; the bare pointer is kept because Remove finds the item by
    // its address.
    items.push_back(item.get());
    job.Add(std::move(item));
  }
  EXPECT_FALSE(job.Empty());
  for (TComJobItem* item : items) job.Remove(item);
  EXPECT_TRUE(job.Empty());
  job.Add(Item(Message()));
  EXPECT_FALSE(job.Empty());
  // One item is held here, so index 5 is past the end: reading gives null, while deleting raises.
  EXPECT_EQ(job.GetItems(5), nullptr);
  EXPECT_THROW(job.Delete(5), foundation::EListError);
  job.Clear();
  EXPECT_TRUE(job.Empty());

  TComJobList list;
  EXPECT_TRUE(list.Empty());
  // The list counts jobs, not their items: a job that holds nothing already makes it non-empty.
  list.Add(std::make_unique<TComJob>());
  EXPECT_FALSE(list.Empty());
  list.Delete(0);
  EXPECT_TRUE(list.Empty());
}

TEST(JobQueue, RemovingTheLastMessageDeletesTheJobAndReportsItsEndWhenAsked) {
  struct Case {
    bool notify;
    HRESULT expected;
  };
  // Both cases take the same steps; only the result of the last removal may differ, kEndOfJob
  // against 0.
  for (const Case c : {Case{true, kEndOfJob}, Case{false, 0}}) {
    TComJobList list;
    auto job = std::make_unique<TComJob>();
    job->NotifyOnEndOfJob = c.notify;
    auto first = Message();
    auto second = Message();
    // Read before the moves below, which leave first and second empty.
    const uint32_t a = first->MsgNumber, b = second->MsgNumber;
    job->Add(Item(std::move(first)));
    job->Add(Item(std::move(second)));
    list.Add(std::move(job));
    EXPECT_FALSE(list.IsEndOfJob(a));  // the job holds two
    EXPECT_EQ(list.RemoveMsg(a), 0);
    EXPECT_TRUE(list.IsEndOfJob(b));
    // This removal empties the job, so the list drops the job as well, whether or not the end is
    // reported. The number is then unknown, and a further removal fails.
    EXPECT_EQ(list.RemoveMsg(b), c.expected);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.RemoveMsg(b), foundation::E_FAIL);
  }
}

TEST(JobQueue, OwnNumbersAndBatchInnerNumbersAreFoundByTheirOwnLookUps) {
  TComJobList list;
  auto job = std::make_unique<TComJob>();
  job->JobID = 9;
  auto tagged = Message(7);
  auto plain = Message(0);
  auto batch = std::make_unique<netmsg::TNXBatchMessage>();
  auto inner = Message();
  const uint32_t taggedNo = tagged->MsgNumber, plainNo = plain->MsgNumber, batchNo = batch->MsgNumber,
                 innerNo = inner->MsgNumber;
  // The inner message must go in now: once the batch is moved into its item, this pointer is
  // empty.
  batch->InMsgList.Add(std::move(inner));
  // Tag 7 and data type 3 differ on purpose, so that the look-up below shows which of them it
  // returned.
  job->Add(Item(std::move(tagged), 3));
  job->Add(Item(std::move(plain), 4));
  job->Add(Item(std::move(batch), 5));
  list.Add(std::move(job));

  netmsg::TNXCustomMessage* msg = nullptr;
  uint32_t dataType = 0;
  ASSERT_TRUE(list.GetItemFromMsgNumber(taggedNo, msg, dataType));
  EXPECT_EQ(dataType, 7u);  // the tag when it is set
  ASSERT_TRUE(list.GetItemFromMsgNumber(plainNo, msg, dataType));
  EXPECT_EQ(dataType, 4u);  // else the item's data type

  // An inner message of a batch: found by the sub-item look-ups only.
  EXPECT_FALSE(list.GetItemFromMsgNumber(innerNo, msg, dataType));
  // The failed removal must leave the batch whole, as the look-ups that follow still find the
  // inner message in it.
  EXPECT_EQ(list.RemoveMsg(innerNo), foundation::E_FAIL);
  ASSERT_TRUE(list.GetSubItemFromMsgNumber(innerNo, msg));
  EXPECT_EQ(msg->MsgNumber, innerNo);
  // An inner message has no item of its own, so the answer is the data type of the item that holds
  // its batch, 5.
  EXPECT_EQ(list.GetSubItemDataType(innerNo), 5u);
  EXPECT_EQ(list.GetBatchNumberFromMsgNumber(innerNo), batchNo);
  // A message that stands directly in a job belongs to no batch, which is told by -1.
  EXPECT_EQ(list.GetBatchNumberFromMsgNumber(plainNo), -1);
  netmsg::TNXMemoryStream stream;
  uint32_t jobId = 0;
  // The stream receives the inner message alone, not its batch: the message rebuilt from it below
  // has the inner number. The job number is that of the job around the batch.
  ASSERT_EQ(list.GetStreamFromMsgNumber(stream, innerNo, jobId, dataType), 0);
  EXPECT_EQ(jobId, 9u);
  std::unique_ptr<netmsg::TNXCustomMessage> rebuilt;
  ASSERT_EQ(netmsg::StreamToMessage(rebuilt, &stream), 0);
  EXPECT_EQ(rebuilt->MsgNumber, innerNo);
  EXPECT_EQ(list.GetStreamFromMsgNumber(stream, 0xFFFFFFF0u, jobId, dataType), foundation::E_FAIL);
  // The failed look-up resets the job number; it does not leave the 9 of the call before.
  EXPECT_EQ(jobId, 0u);

  platform::Guid guid{};
  // Given an inner number, this takes out the whole batch item, so the job goes from three items
  // to two.
  ASSERT_EQ(list.RemoveBatch(innerNo, guid), 0);
  EXPECT_EQ(list.GetItems(0)->Count(), 2);
  // Matches the untagged message, whose item has data type 4. It was the only one, so the same
  // call then fails.
  EXPECT_EQ(list.RemoveDataTypeMsg(4), 0);
  EXPECT_EQ(list.RemoveDataTypeMsg(4), foundation::E_FAIL);
}

// Inner messages are asked for mostly in order, but any order, and a job changed between two
// look-ups, must find the same message the walk finds.
TEST(JobQueue, InnerMessagesAreFoundInAnyOrderAndAfterTheJobChanges) {
  TComJob job;
  std::vector<std::vector<uint32_t>> numbers(2);
  std::vector<netmsg::TNXBatchMessage*> batches;
  for (auto& inner : numbers) {
    auto batch = std::make_unique<netmsg::TNXBatchMessage>();
    for (int k = 0; k < 5; ++k) {
      auto msg = Message();
      inner.push_back(msg->MsgNumber);
      batch->InMsgList.Add(std::move(msg));
    }
    // Borrowed pointers: the job owns the batches, and these serve only to change an inner list
    // behind the job's back.
    batches.push_back(batch.get());
    job.Add(Item(std::move(batch)));
  }
  // The index expected is that of the batch within the job, not of the message within its batch,
  // and the count is the job's items: 2 here, not 10. A failed ASSERT leaves only this lambda, and
  // the test goes on.
  const auto expectFound = [&](uint32_t number, int index) {
    netmsg::TNXCustomMessage* msg = nullptr;
    int msgIndex = -1, count = 0;
    ASSERT_NE(job.GetMsgFromNumber(msg, number, msgIndex, count), nullptr) << number;
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->MsgNumber, number);
    EXPECT_EQ(msgIndex, index);
    EXPECT_EQ(count, job.Count());
  };
  for (int b = 0; b < 2; ++b)
    for (uint32_t number : numbers[b]) expectFound(number, b);  // in order
  // Covers a jump from the last place back to the first, a step forward, the same number twice and
  // a single step back.
  for (int k : {4, 0, 2, 2, 1}) expectFound(numbers[0][k], 0);  // back and forth
  // Leaves the last find at inner index 3 of the second batch, a place the deletions below remove.
  expectFound(numbers[1][3], 1);
  // The inner list shrinks under the remembered place, then the first batch goes.
  batches[1]->InMsgList.Delete(4);
  // Three messages remain, numbers[1][0] to numbers[1][2], so a place remembered at index 3 now
  // lies past the end.
  batches[1]->InMsgList.Delete(3);
  netmsg::TNXCustomMessage* msg = nullptr;
  int msgIndex = 0, count = 0;
  EXPECT_EQ(job.GetMsgFromNumber(msg, numbers[1][4], msgIndex, count), nullptr);
  EXPECT_EQ(msg, nullptr);
  expectFound(numbers[1][2], 1);
  // The second batch moves from index 1 to 0, so its messages must now be reported at 0 and those
  // of the deleted batch not at all.
  job.Delete(0);
  expectFound(numbers[1][1], 0);
  EXPECT_EQ(job.GetMsgFromNumber(msg, numbers[0][1], msgIndex, count), nullptr);
}

TEST(JobQueue, AssignCopiesTheJobDeeplyButNotItsMacroIdNeedOrDoneFlag) {
  TComJob source;
  source.JobID = 12;
  source.NotifyOnEndOfJob = true;
  source.Ready = true;
  source.JobDone = true;
  source.SetDoAcquireToken(true);
  // Set here so that the false expected in the copy shows the flag was left behind; JobDone is set
  // for the same reason.
  source.SetDoGetMacroUID(true);
  source.Progress.GlobalTotalStep = 4;
  // Asking for type 7 adds a record for it, which is the one entry counted in the copy.
  source.Progress.JobList.GetRecordType(7);
  source.Add(Item(Message(2), 6));
  TComJob copy;
  copy.Assign(source);
  EXPECT_EQ(copy.JobID, 12u);
  EXPECT_TRUE(copy.NotifyOnEndOfJob);
  EXPECT_TRUE(copy.Ready);
  EXPECT_TRUE(copy.DoAcquireToken());
  EXPECT_FALSE(copy.DoGetMacroUID());
  EXPECT_FALSE(copy.JobDone);
  EXPECT_EQ(copy.Progress.GlobalTotalStep, 4);
  EXPECT_EQ(copy.Progress.JobList.Count(), 1);
  ASSERT_EQ(copy.Count(), 1);
  ASSERT_TRUE(copy.First()->Msg);
  EXPECT_NE(copy.First()->Msg.get(), source.First()->Msg.get());
  // The copy is another object but keeps the number of its source; it is not numbered anew.
  EXPECT_EQ(copy.First()->Msg->MsgNumber, source.First()->Msg->MsgNumber);
  EXPECT_EQ(copy.First()->DataType, 6u);
}

TEST(JobQueue, InternalProcessListFindsAndFreesByMessageNumber) {
  TInternalProcessList list;
  auto msg = Message();
  const uint32_t number = msg->MsgNumber;
  list.Add(std::move(msg));
  EXPECT_NE(list.GetItemFromMsgNumber(number), nullptr);
  EXPECT_EQ(list.RemoveItemBaseOnMsgNumber(number), 0);
  // The first call took the message out, so the same number is now unknown.
  EXPECT_EQ(list.RemoveItemBaseOnMsgNumber(number), foundation::E_FAIL);
  EXPECT_EQ(list.Count(), 0);
}

TEST(JobQueue, AConnectionSequenceKeepsOneProcessedMessagePerNumber) {
  progress::THNPConnection connection;
  EXPECT_EQ(connection.MsgNumber, 0u);  // a container, not a message on the wire
  auto first = Message();
  const uint32_t number = first->MsgNumber;
  EXPECT_EQ(connection.AddToOutList(std::move(first)), 0);
  // The result is the message's place in the out list: 0 for the first, 1 for this one.
  EXPECT_EQ(connection.AddToOutList(Message()), 1);
  auto again = Message();
  // Forces a duplicate number. Adding it must return the place of the first, 0, and leave the
  // count at 2.
  again->MsgNumber = number;
  EXPECT_EQ(connection.AddToOutList(std::move(again)), 0);
  EXPECT_EQ(connection.Batch.OutMsgList.Count(), 2);
}

}  // namespace comm::job_queue_test
