// The streams that cross threads (a site's discard list, a panel notification, a job's
// progress record, a connection sequence, a transfer-info list) against hand-assembled
// golden files (tests/data/comm_streams_fuzz, made by build_comm_fixtures.py), and the
// loaders' refusal of classes that do not belong where they stand.
#include "comm/events/discard_list.h"
#include "comm/events/notify_messages.h"
#include "comm/jobs/com_progress.h"

#include "foundation/errors.h"
#include "netmsg/stream_errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace comm::comm_streams_golden_test {

using namespace comm::progress;

// Reads a golden file from the folder named by HRVS_TEST_DATA. With the variable unset the path
// starts at "/comm_streams_fuzz/", and a file that can't be read fails the test through EXPECT
// without ending it, so a caller whose further steps need the bytes checks for an empty result
// itself.
std::string Golden(const std::string& name) {
  const char* folder = std::getenv("HRVS_TEST_DATA");
  foundation::TMemoryStream bytes;
  const std::string path = std::string(folder ? folder : "") + "/comm_streams_fuzz/" + name;
  EXPECT_TRUE(bytes.LoadFromFile(path)) << path;
  return bytes.Bytes();
}

// The object comes in by const reference, so this only compiles for a class whose SaveToStream is
// const. The connection case below spells out the same steps on its own object.
template <class T>
std::string SaveOf(const T& object) {
  foundation::TMemoryStream stream;
  object.SaveToStream(stream);
  return stream.Bytes();
}

std::string BytesOf(const netmsg::TNXMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// One row of the table: the reload function hides the object's type, so classes that share no base
// can run through the same loop.
struct Golden_ {
  const char* file;
  std::function<std::string(const std::string&)> reload;  // load the bytes, save them again
};

// Loading and saving again catches a field that is dropped, added or written in another order. It
// can't catch two fields swapped in both directions; LoadedRecordsHoldTheGoldenValues checks
// values by name for that.
TEST(CommStreams, GoldenStreamsLoadAndSaveByteForByte) {
  const Golden_ cases[] = {
      {"discard_two_types.bin",
       [](const std::string& bytes) {
         TSEventDiscardedList list;
         foundation::TMemoryStream in(bytes);
         list.LoadFromStream(in);
         return SaveOf(list);
       }},
      {"progress_two_types.bin",
       [](const std::string& bytes) {
         TComProgress progress;
         foundation::TMemoryStream in(bytes);
         progress.LoadFromStream(in);
         return SaveOf(progress);
       }},
      {"transfer_info_list.bin",
       [](const std::string& bytes) {
         TComTransferInfoList list;
         foundation::TMemoryStream in(bytes);
         list.LoadFromStream(in);
         return SaveOf(list);
       }},
      {"connection_block_counter.bin",
       [](const std::string& bytes) {
         THNPConnection connection;
         foundation::TMemoryStream in(bytes);
         connection.LoadFromStream(in);
         foundation::TMemoryStream out;
         connection.SaveToStream(out);
         return out.Bytes();
       }},
  };
  for (const Golden_& c : cases) {
    const std::string golden = Golden(c.file);
    // An empty string would mean the file was missing or blank, so the run stops here with the
    // file's name and not with a read error from the loader.
    ASSERT_FALSE(golden.empty()) << c.file;
    EXPECT_EQ(c.reload(golden), golden) << c.file;
  }
  // Notifications stand outside the table because ReadNotification makes the object itself and
  // hands over ownership, where the table's cases load into an object they already have.
  for (const char* file : {"block_counter_raw.bin", "block_counter_empty.bin"}) {
    const std::string golden = Golden(file);
    foundation::TMemoryStream in(golden);
    std::unique_ptr<TNXCustomNotifyMSg> msg = ReadNotification(in);
    ASSERT_TRUE(msg) << file;
    foundation::TMemoryStream out;
    ASSERT_EQ(netmsg::PersistentToStream(msg.get(), &out), 0);
    EXPECT_EQ(out.Bytes(), golden) << file;
  }
}

// The opposite direction to the reload test: nothing is loaded, so a mistake that the loader and
// the saver share can't cancel itself out.
TEST(CommStreams, ObjectsBuiltInCodeSaveToTheGoldenBytes) {
  TSEventDiscardedList list;
  list.Add(0, 5);
  list.Add(0, 7);
  list.Add(1, 5);
  // The repeated pair must leave the list as it was: the saved bytes hold 5 and 7 under 0, and 5
  // under 1.
  list.Add(0, 5);  // already there
  EXPECT_EQ(SaveOf(list), Golden("discard_two_types.bin"));

  TNXBlockCounterNotifyMsg raw;
  raw.UniqueId = 0x1234;
  // Above 2^31, so a signed reading anywhere on the way would show.
  raw.EventID = 0x80000010;
  raw.GroupID = 4;
  raw.SubGroupID = 2;
  // A quarter has an exact binary form, so the byte comparison doesn't depend on rounding.
  raw.DateTime = 46000.25;
  raw.GID = 22;
  raw.SessionID = 7;
  raw.Released = true;
  // 0xFE and 0xFF never occur in UTF-8, so raw data treated as text would not come through
  // unchanged.
  const uint8_t bytes[] = {0x01, 0x02, 0xFE, 0xFF};
  raw.RawData().Write(bytes, sizeof bytes);
  // Only UniqueId is set; the rest keeps the constructor's values, and a changed default that
  // reaches the stream breaks the comparison.
  TNXBlockCounterNotifyMsg empty;
  empty.UniqueId = 0x1235;
  // Each pair holds a pointer and a const char*. The two file names have different lengths, but
  // the deduced pair type is the same, which the braced list needs.
  for (auto [msg, file] : {std::pair{&raw, "block_counter_raw.bin"}, std::pair{&empty, "block_counter_empty.bin"}}) {
    foundation::TMemoryStream out;
    ASSERT_EQ(netmsg::PersistentToStream(msg, &out), 0);
    EXPECT_EQ(out.Bytes(), Golden(file)) << file;
  }
}

TEST(CommStreams, LoadedRecordsHoldTheGoldenValues) {
  TComProgress progress;
  foundation::TMemoryStream in(Golden("progress_two_types.bin"));
  progress.LoadFromStream(in);
  EXPECT_EQ(progress.JobID, 77u);
  EXPECT_EQ(progress.CurrentMsgNumber, 0x80000002u);
  EXPECT_EQ(progress.CurrentMsgStatus, TComMsgStatus::rmsDone);
  // Needs more than 32 bits: cut to 32 it would read 1.
  EXPECT_EQ(progress.WindowHandle, 0x100000001u);
  EXPECT_TRUE(progress.DoAcquireToken);
  ASSERT_EQ(progress.JobList.Count(), 2);
  EXPECT_EQ(progress.JobList.GetItems(0)->RecordNoList.Count(), 3);
  // The ü lies outside ASCII, so this checks the text's encoding as well as the field.
  EXPECT_EQ(progress.JobList.GetItems(1)->TransferInfoList.GetItems(0)->LabelName, "Küche");
  ASSERT_EQ(progress.RawDataBatchList.Count(), 1);
  const TComRawDataBatch* batch = progress.RawDataBatchList.GetItems(0);
  EXPECT_EQ(batch->SerialNo, "05A1B2C3");
  ASSERT_EQ(batch->ItemList.Count(), 2);
  EXPECT_EQ(batch->ItemList.GetItems(0)->Status, TComMsgStatus::rmsFailed);

  // The block-counter batch is the eleventh of the stream but the third field.
  THNPConnection connection;
  foundation::TMemoryStream stream(Golden("connection_block_counter.bin"));
  connection.LoadFromStream(stream);
  EXPECT_EQ(connection.JobID, 42u);
  EXPECT_TRUE(connection.AMOEnabled);
  EXPECT_EQ(connection.MsgNumber, 0u);
  ASSERT_EQ(connection.BlockCounterBatch.InMsgList.Count(), 2);
  EXPECT_EQ(connection.BlockCounterBatch.InMsgList.GetItems(1)->MsgNumber, 201u);
  // The other eleven batches must be empty both ways. If the loader took the batches in the wrong
  // order, the two messages would turn up in one of these.
  for (const netmsg::TNXBatchMessage* other :
       {&connection.Batch, &connection.ModuleBatch, &connection.AreaBatch, &connection.ZoneBatch,
        &connection.VirtualInputBatch, &connection.PGMBatch, &connection.DoorBatch, &connection.SystemOptionsBatch,
        &connection.FastRefreshBatch, &connection.HardwareSettingsBatch, &connection.AutoDetectBatch})
    EXPECT_EQ(other->InMsgList.Count() + other->OutMsgList.Count(), 0);
  // Reset must drop the loaded messages as well as the plain fields, so that one sequence's
  // contents don't carry over into the next use of the object.
  connection.Reset();
  EXPECT_EQ(connection.JobID, 0u);
  EXPECT_EQ(connection.BlockCounterBatch.InMsgList.Count(), 0);
}

TEST(CommStreams, AClassThatDoesNotBelongWhereItStandsEndsTheLoadKeepingWhatWasRead) {
  // A discard list with an item-number entry where an event type belongs.
  TSEventDiscardedList discarded;
  foundation::TMemoryStream foreign(Golden("discard_foreign_entry.bin"));
  // The throw comes at the second entry; the pair read before it stays, so a caller that catches
  // the error holds a partly filled list.
  EXPECT_THROW(discarded.LoadFromStream(foreign), netmsg::EReadError);
  ASSERT_EQ(discarded.Count(), 1);
  EXPECT_TRUE(discarded.Exist(0, 5));

  // Transfer-info lists with a record of another class, and with a class nobody made: the
  // rest would otherwise be read out of step.
  for (const char* file : {"transfer_info_foreign.bin", "transfer_info_unknown.bin"}) {
    // A new list for each file, so the count of 1 below can only come from this load.
    TComTransferInfoList list;
    foundation::TMemoryStream in(Golden(file));
    EXPECT_THROW(list.LoadFromStream(in), netmsg::EReadError) << file;
    ASSERT_EQ(list.Count(), 1) << file;
    EXPECT_EQ(list.GetItems(0)->SerialNo, "05A1B2C3");
  }

  // An empty stream holds no signature.
  foundation::TMemoryStream empty;
  EXPECT_THROW(discarded.LoadFromStream(empty), netmsg::EReadError);
}

TEST(CommStreams, AListCountBeyondTheBytesLeftIsRefusedBeforeAnythingIsMade) {
  foundation::TMemoryStream bytes;
  netmsg::TPSWriter writer(bytes);
  writer.WriteSignature();
  writer.WriteString("TComTransferInfoList");
  // The count claims 2147483647 records while a single one follows. A loader that reserved or
  // looped by the count before comparing it with the bytes left would exhaust memory or run on.
  writer.WriteInteger(0x7FFFFFFF);
  TComTransferInfo info;
  // A record in the list is its class name followed by its data, so the one written here is
  // complete and would load under a truthful count.
  writer.WriteString(info.ClassName());
  info.Write_Data(writer);
  TComTransferInfoList list;
  EXPECT_THROW(list.LoadFromStream(bytes), netmsg::EReadError);
  // Unlike a foreign class in mid-list, where the records before it are kept, a false count leaves
  // nothing: even the complete record behind it is not taken.
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace comm::comm_streams_golden_test
