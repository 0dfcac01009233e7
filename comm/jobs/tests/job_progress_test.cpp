// Progress bookkeeping: what messages added to a job register, and how the library's
// reports, played in as the link plays them, move the job's progress record.
#include "comm/jobs/job_queue.h"

#include "halvion_network/hn_manager.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid0008_messages.h"
#include "netmsg/pid000d_messages.h"

#include <gtest/gtest.h>

#include <thread>

namespace comm::job_progress_test {

using progress::TComMsgDataType;
using progress::TComMsgOperation;
using progress::TComMsgStatus;
using progress::TComProgress;
using progress::TComRawDataBatch;
using progress::TComRecordType;
using netmsg::TNXBatchMessage;
using netmsg::TNXCustomMessage;

// The message already has its number when it is constructed, so callers can note it before they
// hand the message over.
std::unique_ptr<netmsg::TNXPID0007_WriteMessage> RecordWrite(uint16_t type, uint16_t no) {
  auto msg = std::make_unique<netmsg::TNXPID0007_WriteMessage>();
  msg->RecordType = type;
  msg->RecordNoStart = no;
  return msg;
}

// A job of the list holding the message, added as a protocol adds it (through its stream).
TComJob* AddJob(TComJobList& list, uint32_t jobId, TNXCustomMessage& msg, bool& isBatch, bool update = false,
                TComJob* into = nullptr) {
  // With into given, the message goes to that job and jobId is not used.
  TComJob* job = into;
  if (!job) {
    auto created = std::make_unique<TComJob>();
    created->JobID = jobId;
    // The raw pointer is taken before the move; it stays good afterwards because the list owns the
    // job.
    job = created.get();
    list.Add(std::move(created));
  }
  // The job rebuilds the message from this stream, so it holds a copy with the same numbers.
  // Changing msg later has no effect on the job: tests that set a result or a retry count must
  // first fetch the job's own message by number.
  netmsg::TNXMemoryStream stream;
  EXPECT_EQ(netmsg::MessageToStream(&msg, &stream), 0);
  EXPECT_NE(job->AddMsg(stream, nullptr, 1, false, isBatch, update), nullptr);
  return job;
}

// A batch of writes to records 0, 1 and 2 of type 5, with the message numbers kept for reporting
// on them later.
struct ThreeWrites {
  TNXBatchMessage batch;
  uint32_t numbers[3] = {};
  ThreeWrites() {
    for (uint16_t k = 0; k < 3; ++k) {
      auto msg = RecordWrite(5, k);
      // Read before the move below, which leaves msg empty.
      numbers[k] = msg->MsgNumber;
      batch.InMsgList.Add(std::move(msg));
    }
  }
};

// The record entries are asked for mostly in message order; any order, and entries cleared
// between two look-ups, must give what the walk gives.
TEST(JobProgress, RecordEntriesAreFoundInAnyOrderAndAfterTheListChanges) {
  // Each entry's message number is 100 + type * 10 + record number, so type 3 has 130 to 133 and
  // type 5 has 150 to 153.
  progress::TComJobList list;
  for (int32_t type : {3, 5})
    for (int32_t no = 0; no < 4; ++no)
      list.GetRecordType(type)->RecordNoList.AddRecordNo(TComMsgOperation::rmoRead, TComMsgStatus::rmsPending, type,
                                                         no, static_cast<uint32_t>(100 + type * 10 + no));
  // ASSERT_NE returns from the lambda only: a missing entry is reported and the test goes on with
  // the next look-up.
  const auto expectEntry = [&](int32_t type, int32_t no) {
    const progress::TComRecordNo* entry = list.GetRecordNo(static_cast<uint32_t>(100 + type * 10 + no));
    ASSERT_NE(entry, nullptr) << type << "/" << no;
    EXPECT_EQ(entry->RecordType, type);
    EXPECT_EQ(entry->RecordNo, no);
  };
  for (int32_t type : {3, 5})
    for (int32_t no = 0; no < 4; ++no) expectEntry(type, no);
  // A jump back from type 5, a step backwards and the same entry twice: a search that only
  // continued from its last hit would miss these.
  for (int32_t no : {3, 0, 2, 2}) expectEntry(3, no);
  expectEntry(5, 1);
  list.GetRecordType(5)->RecordNoList.Clear();
  // 152 is record 2 of type 5. The look-up before the clearing found 151, so 152 is just where a
  // remembered position would look next, and it must not be used now that the entries are gone.
  EXPECT_EQ(list.GetRecordNo(152), nullptr);
  expectEntry(3, 1);
  EXPECT_EQ(list.GetRecordNo(0), nullptr);
}

TEST(JobProgress, ABatchOfThreeRecordWritesRegistersOneRecordTypeAndTheToken) {
  TComJobList list;
  ThreeWrites writes;
  bool isBatch = false;
  TComJob* job = AddJob(list, 3, writes.batch, isBatch);
  EXPECT_TRUE(isBatch);
  const TComProgress& p = job->Progress;
  // One step for each write; the batch message itself adds none.
  EXPECT_EQ(p.GlobalTotalStep, 3);
  EXPECT_EQ(p.JobID, 3u);
  EXPECT_TRUE(job->DoAcquireToken());
  EXPECT_TRUE(p.DoAcquireToken);
  // The three writes share type and operation, so they fall under one record type with three
  // entries and not three record types.
  ASSERT_EQ(p.JobList.Count(), 1);
  const TComRecordType* rt = p.JobList.GetItems(0);
  EXPECT_EQ(rt->RecordType, 5);
  EXPECT_EQ(rt->Operation, TComMsgOperation::rmoWrite);
  ASSERT_EQ(rt->RecordNoList.Count(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(rt->RecordNoList.GetItems(k)->Status, TComMsgStatus::rmsPending);
    EXPECT_EQ(rt->RecordNoList.GetItems(k)->RecordNo, k);
  }

  // The same batch again, in place of its item: each record type's entries are replaced
  // once, not emptied again by every message of the batch.
  AddJob(list, 3, writes.batch, isBatch, /*update=*/true, job);
  EXPECT_EQ(job->Count(), 1);
  // Still 3, not 6: the replaced item's steps are not added to the old ones.
  EXPECT_EQ(p.GlobalTotalStep, 3);
  // The first add set the token need; after the update it is off.
  EXPECT_FALSE(job->DoAcquireToken());
  // rt was taken before the update and is still used here, so the record type object has to
  // survive it while its entries are exchanged.
  EXPECT_EQ(rt->RecordNoList.Count(), 3);
}

TEST(JobProgress, ReportsPlayedFromAnotherThreadGiveThePartsValuesAlsoForNumbersAbove2To31) {
  // Must come before ThreeWrites is built, since messages take their numbers from this counter on
  // construction. The ASSERT_GT below makes sure that it worked.
  netmsg::detail::SetMessageNumberCounter(0x80000000u);  // a busy program's numbers
  TComJobList list;
  ThreeWrites writes;
  ASSERT_GT(writes.numbers[0], 0x80000000u);
  bool isBatch = false;
  AddJob(list, 21, writes.batch, isBatch);
  const uint32_t* n = writes.numbers;

  // Stands in for the network library, which reports from a thread of its own. It is joined before
  // the results are read, so the expected values don't depend on timing.
  std::thread library([&] {
    bool batchFlag = false, flush = false;
    EXPECT_NE(list.UpdateProgress(n[0], TComMsgStatus::rmsStarted, batchFlag, flush, nullptr, 0), nullptr);
    EXPECT_TRUE(batchFlag);  // the record type's first start
    list.UpdateProgress(n[0], TComMsgStatus::rmsProgress, batchFlag, flush, nullptr, 0);
    // The second write used all its retries.
    TNXCustomMessage* failing = nullptr;
    // This is the job's copy, not the message in writes. Its retry count and result code are set
    // before the report, because UpdateProgress is given only the number and the status and finds
    // the rest in the message.
    ASSERT_TRUE(list.GetSubItemFromMsgNumber(n[1], failing));
    failing->RetryCount = failing->RetryCountMax;
    failing->ResultCode = E_HN_MSG_TOO_MANY_RETRIES;
    list.UpdateProgress(n[1], TComMsgStatus::rmsFailed, batchFlag, flush, nullptr, 0);
    list.UpdateProgress(n[2], TComMsgStatus::rmsDone, batchFlag, flush, nullptr, 0);
  });
  library.join();

  netmsg::TNXMemoryStream stream;
  // A value that GetProgress doesn't return, so the check below shows that it was written.
  int stepNo = 99;
  ASSERT_EQ(list.GetProgress(21, stream, 0x77, stepNo), 0);
  EXPECT_EQ(stepNo, -1);  // the job has moved
  TComProgress p;
  p.LoadFromStream(stream);
  EXPECT_EQ(p.JobID, 21u);
  // The handle passed to GetProgress is part of the record it streams out.
  EXPECT_EQ(p.WindowHandle, 0x77u);
  EXPECT_EQ(p.GlobalTotalStep, 3);
  // Four reports were played, but the count ends at the batch's three messages.
  EXPECT_EQ(p.GlobalStepNo, 3);
  // The job counts as done although the entry of n[0] still stands at rmsProgress, as checked
  // further down.
  EXPECT_TRUE(p.JobDone);
  EXPECT_TRUE(p.DoAcquireToken);
  // The Current fields describe the last message reported, here n[2], which writes record 2 of
  // type 5.
  EXPECT_EQ(p.CurrentMsgNumber, n[2]);
  EXPECT_EQ(p.CurrentMsgStatus, TComMsgStatus::rmsDone);
  EXPECT_EQ(p.CurrentMsgClassName, "TNXPID0007_WriteMessage");
  EXPECT_EQ(p.CurrentDataType, TComMsgDataType::rmdRecordType);
  EXPECT_EQ(p.CurrentMSgOperation, TComMsgOperation::rmoWrite);
  EXPECT_EQ(p.CurrentRecordType, 5);
  EXPECT_EQ(p.CurrentRecordNo, 2);
  // The last message succeeded, but the failure of n[1] stays with the record type: its end is
  // rmsDoneWithError, not rmsDone.
  EXPECT_EQ(p.CurrentRecordTypeStatus, TComMsgStatus::rmsDoneWithError);
  EXPECT_EQ(p.CurrentRecordTypeStepNo, 3);
  EXPECT_EQ(p.CurrentRecordTypeTotalStep, 3);
  ASSERT_EQ(p.JobList.Count(), 1);
  const TComRecordType* rt = p.JobList.GetItems(0);
  EXPECT_EQ(rt->Status, TComMsgStatus::rmsDoneWithError);
  EXPECT_EQ(rt->StepNo, 3);
  // One failure followed by one success leaves no failed packets counted.
  EXPECT_EQ(rt->PacketFailed, 0u);
  ASSERT_EQ(rt->RecordNoList.Count(), 3);
  EXPECT_EQ(rt->RecordNoList.GetItems(0)->Status, TComMsgStatus::rmsProgress);
  EXPECT_EQ(rt->RecordNoList.GetItems(1)->Status, TComMsgStatus::rmsFailed);
  EXPECT_EQ(rt->RecordNoList.GetItems(1)->MsgResult, E_HN_MSG_TOO_MANY_RETRIES);
  EXPECT_EQ(rt->RecordNoList.GetItems(2)->Status, TComMsgStatus::rmsDone);

  bool batchFlag = false, flush = false;
  // Number 0 and a number below the counter's start, which no message here can have, both give
  // nullptr.
  EXPECT_EQ(list.UpdateProgress(0, TComMsgStatus::rmsDone, batchFlag, flush, nullptr, 0), nullptr);
  EXPECT_EQ(list.UpdateProgress(0x7FFFFFF0u, TComMsgStatus::rmsDone, batchFlag, flush, nullptr, 0), nullptr);
}

TEST(JobProgress, ABatchDoneWithOneFailedMessageEndsItsRecordTypeWithErrorAndFinishesTheJob) {
  TComJobList list;
  ThreeWrites writes;
  bool isBatch = false;
  TComJob* job = AddJob(list, 4, writes.batch, isBatch);
  netmsg::TNXCustomBatchMessage* batch = job->GetBatchMsgFromNumber(writes.batch.MsgNumber);
  ASSERT_NE(batch, nullptr);
  // Set before the loop below empties InMsgList: index 1 is the second write only while all three
  // are still in it.
  batch->InMsgList.GetItems(1)->ResultCode = -1;
  while (batch->InMsgList.Count() > 0) batch->ItemProcess(batch->InMsgList.First());
  bool batchFlag = false, flush = false;
  // Only the batch's own number is reported. The single writes get no reports, so their entries
  // and the step counts must be brought to their end from the messages' result codes.
  EXPECT_EQ(list.UpdateProgress(writes.batch.MsgNumber, TComMsgStatus::rmsDone, batchFlag, flush, nullptr, 0), job);
  EXPECT_TRUE(batchFlag);
  const TComRecordType* rt = job->Progress.JobList.GetItems(0);
  EXPECT_EQ(rt->Status, TComMsgStatus::rmsDoneWithError);
  // One report for the batch moves the count over all three writes at once.
  EXPECT_EQ(rt->StepNo, rt->TotalStep);
  EXPECT_EQ(rt->RecordNoList.GetItems(1)->Status, TComMsgStatus::rmsFailed);
  EXPECT_TRUE(job->Progress.JobDone);
  EXPECT_EQ(job->Progress.GlobalStepNo, 3);
}

TEST(JobProgress, AFailedBatchHoldingALegacyMessageFlushesTheBatch) {
  TComJobList list;
  TNXBatchMessage batch;
  batch.InMsgList.Add(std::make_unique<netmsg::TNXPID0004_ReadMessage>());
  bool isBatch = false;
  AddJob(list, 5, batch, isBatch);
  bool batchFlag = false, flush = false;
  // The report names the batch, not the message in it, and flush is false before the call, so the
  // true value comes from this report alone.
  list.UpdateProgress(batch.MsgNumber, TComMsgStatus::rmsFailed, batchFlag, flush, nullptr, 0);
  EXPECT_TRUE(flush);
}

TEST(JobProgress, ConsecutiveFailuresOfAModulesRawDataGiveUpItsBatchAndASuccessResetsTheCount) {
  using S = TComMsgStatus;
  // The failed list may be shorter than the four messages; those beyond its end get no closing
  // report.
  struct Case {
    const char* name;
    std::vector<bool> failed;  // per item, in order
    bool flushedAtEnd;
    int32_t globalStepNo;
  };
  // The first case stops after its third failure with message four unreported, which gives 3
  // steps. The second also has three failures, but the success after the first leaves only two in
  // a row, so the batch goes on and all 4 steps count.
  const Case cases[] = {
      {"three failures in a row", {true, true, true}, true, 3},
      {"a success in between", {true, false, true, true}, false, 4},
  };
  for (const Case& c : cases) {
    TComJobList list;
    TNXBatchMessage batch;
    std::vector<uint32_t> numbers;
    for (int k = 0; k < 4; ++k) {
      auto msg = std::make_unique<netmsg::TNXPID0009_WriteMessage>();
      // The same bus address for all four messages puts them in one raw-data batch with four
      // items.
      msg->BusAdd = 3;
      numbers.push_back(msg->MsgNumber);
      batch.InMsgList.Add(std::move(msg));
    }
    bool isBatch = false;
    TComJob* job = AddJob(list, 6, batch, isBatch);
    const TComRawDataBatch* b = job->Progress.RawDataBatchList.GetItems(0);
    ASSERT_EQ(b->ItemList.Count(), 4) << c.name;
    EXPECT_EQ(b->Operation, TComMsgOperation::rmoWrite);

    bool batchFlag = false, flush = false;
    list.UpdateProgress(numbers[0], S::rmsStarted, batchFlag, flush, nullptr, 0);
    EXPECT_TRUE(batchFlag) << c.name;  // the module's first start
    EXPECT_EQ(b->Status, S::rmsStarted);
    list.UpdateProgress(numbers[1], S::rmsStarted, batchFlag, flush, nullptr, 0);
    // batchFlag was still true from the call before, so the second start in the same module has to
    // clear it, not just leave it alone.
    EXPECT_FALSE(batchFlag) << c.name;
    for (size_t k = 0; k < c.failed.size(); ++k) {
      TNXCustomMessage* msg = nullptr;
      ASSERT_TRUE(list.GetSubItemFromMsgNumber(numbers[k], msg));
      // The result code goes into the job's own message before the report, so that message and
      // reported status agree.
      msg->ResultCode = c.failed[k] ? -1 : 0;
      list.UpdateProgress(numbers[k], c.failed[k] ? S::rmsFailed : S::rmsDone, batchFlag, flush, nullptr, 0);
    }
    // flush holds what the last report left in it: the third failure in the first case, the fourth
    // message in the second.
    EXPECT_EQ(flush, c.flushedAtEnd) << c.name;
    EXPECT_EQ(job->Progress.GlobalStepNo, c.globalStepNo) << c.name;
    if (c.flushedAtEnd) {
      EXPECT_EQ(b->Status, S::rmsDoneWithError) << c.name;
    }
  }
}

TEST(JobProgress, AModuleProgrammingMessageThatUsedAllItsRetriesGivesUpItsModule) {
  TComJobList list;
  TNXBatchMessage batch;
  std::vector<uint32_t> numbers;
  for (int k = 0; k < 2; ++k) {
    auto msg = std::make_unique<netmsg::TNXPID000D_WritePhysicalMessage>();
    // The same serial number on both messages puts them under one module.
    msg->SerialNo = "05A1B2C3";
    numbers.push_back(msg->MsgNumber);
    batch.InMsgList.Add(std::move(msg));
  }
  bool isBatch = false;
  TComJob* job = AddJob(list, 7, batch, isBatch);
  // The message kind lowers the limit to one failed packet, so a single failure is enough here,
  // where the raw-data writes above took three in a row.
  EXPECT_EQ(job->Progress.MaxPacketFailedPerBatch, 1u);
  EXPECT_TRUE(job->DoAcquireToken());
  TNXCustomMessage* msg = nullptr;
  ASSERT_TRUE(list.GetSubItemFromMsgNumber(numbers[0], msg));
  msg->RetryCount = msg->RetryCountMax;
  msg->ResultCode = E_HN_MSG_TOO_MANY_RETRIES;
  bool batchFlag = false, flush = false;
  list.UpdateProgress(numbers[0], TComMsgStatus::rmsFailed, batchFlag, flush, nullptr, 0);
  EXPECT_TRUE(flush);
  // The job is done although numbers[1] was never reported: giving up the module ends the work
  // still open in it.
  EXPECT_TRUE(job->Progress.JobDone);
  // Looked up by serial number, because these messages name their module that way and set no bus
  // address.
  const TComRawDataBatch* b = job->Progress.RawDataBatchList.GetSerialNo("05A1B2C3");
  EXPECT_EQ(b->Status, TComMsgStatus::rmsDoneWithError);
  EXPECT_EQ(b->StepNo, 1);
  EXPECT_EQ(job->Progress.GlobalStepNo, 1);  // the failed item's step is not counted
}

TEST(JobProgress, GetProgressAnswersStepZeroForAFreshJobAndNothingForAnUnknownOne) {
  TComJobList list;
  TNXBatchMessage batch;
  batch.InMsgList.Add(RecordWrite(1, 0));
  bool isBatch = false;
  AddJob(list, 8, batch, isBatch);
  netmsg::TNXMemoryStream stream;
  int stepNo = 99;
  EXPECT_EQ(list.GetProgress(8, stream, 0, stepNo), 0);
  // 0 marks a job that has not moved yet; once reports have come in, the answer is -1, as in the
  // threaded test above.
  EXPECT_EQ(stepNo, 0);
  EXPECT_GT(stream.Size(), 0);
  netmsg::TNXMemoryStream none;
  // stepNo is -1 for an unknown job as well as for one that has moved, so a caller must look at
  // the return value to tell them apart. The stream stays empty.
  EXPECT_EQ(list.GetProgress(9, none, 0, stepNo), -1);
  EXPECT_EQ(stepNo, -1);
  EXPECT_EQ(none.Size(), 0);
  EXPECT_EQ(list.SetProgressWindowHandle(8, 5), 0);
  EXPECT_EQ(list.SetProgressWindowHandle(9, 5), -1);
}

}  // namespace comm::job_progress_test
