// Media channels (protocol 0028) and the file system (protocol 002D): default streams, the
// sub-block counters after the object part, the transfer batches (header size, packets,
// handing on the file handle, read ranges) and result-code names.
#include "netmsg/family_support.h"
#include "netmsg/pid0028_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid0028_messages_test {

using namespace testing;  // NOLINT

// Builds channel and file messages, packs them into byte streams and compares those bytes with
// expected records, or reads them back into new objects. The transfer batches take a longer path:
// a file stream or read range becomes an open message, data messages and a close message in
// InMsgList, and Update later takes the file handle from an answered open message in OutMsgList
// and puts it on the items still waiting. The tests set the batch's fields before its items are
// built, then look for those values on the items. A new message class gets its round trip only
// once its name is added to kClasses.
const std::vector<std::string> kClasses = {
    "TNXPID0028_Message", "TNXPID0028_GetChannelListMessage", "TNXPID0028_HTTPMessage",
    "TNXPID0028_SegmentUpload", "TNXPID0028_ChannelControlMessage",
    "TNXPID0028_StartChannelTransmission", "TNXPID0028_StopChannelTransmission",
    "TNXPID0028_StartRecording", "TNXPID0028_StopRecording", "TNXPID0028_Snapshot",
    "TNXPID0028_ExploreRepository", "TNXPID0028_StartUploadRepositoryItem",
    "TNXPID0028_StopUploadRepositoryItem", "TNXPID0028_DeleteRepositoryItem",
    "TNXPID002D_Message", "TNXPID002D_GetFileListMessage", "TNXPID002D_FileOpenMessage",
    "TNXPID002D_FileCloseMessage", "TNXPID002D_FileReadMessage", "TNXPID002D_FileWriteMessage",
    "TNXPID002D_FileDeleteMessage", "TNXPID002D_GetFileDetailsMessage",
    "TNXPID002D_CopyFileMessage", "TNXPID002D_FileReadStreamMessage",
    "TNXPID002D_FileWriteStreamMessage", "TNXPID002D_FileOpenReadCloseStreamMessage",
    "TNXPID002D_FileOpenReadCloseRangeMessage", "TNXPID002D_FileOpenWriteCloseStreamMessage",
    "TNXPID002D_FileOpenWriteCloseMessage", "TNXPID002D_FileReadDataMessage"};

// A file whose bytes 4 to 6 are `version` (little-endian) and `n`, `size` bytes long.
TNXMemoryStream FileBytes(uint16_t version, uint8_t n, size_t size) {
  std::vector<uint8_t> b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  // Below 7 bytes there is no byte 6 to write to, so the version and n arguments are ignored and
  // the plain pattern stays. With version 2 and n 3, bytes 4 to 6 become 2, 0 and 3.
  if (size >= 7) {
    b[4] = static_cast<uint8_t>(version);
    b[5] = static_cast<uint8_t>(version >> 8);
    b[6] = n;
  }
  TNXMemoryStream ms;
  ms.Assign(b);
  return ms;
}

TEST(PID0028, EveryClassRoundTrips) {
  int seed = 0;
  for (const std::string& name : kClasses) {
    // Each class gets its own seed, starting at 1. The callback adds content to two classes: three
    // counters for the file details, and one read range for the read batch, which gives it an
    // open, a read and a close item.
    CheckRoundTrip(name, ++seed, [](TNXCustomMessage& msg) {
      if (auto* details = dynamic_cast<TNXPID002D_GetFileDetailsMessage*>(&msg))
        details->SubBlockCounterData.Assign({5, 6, 7});
      if (auto* read = dynamic_cast<TNXPID002D_FileReadDataMessage*>(&msg)) read->AddData(0, 10, 1);
    });
  }
  // The two descriptor classes are not in kClasses. They are only looked up by name here, and the
  // next test covers how they are copied.
  EXPECT_NE(FindClass("TNXPID0028_Channel"), nullptr);
  EXPECT_NE(FindClass("TNXPID0028_ChannelItem"), nullptr);
}

TEST(PID0028, ChannelMessagesAndDescriptors) {
  TNXPID0028_StartUploadRepositoryItem upload;
  // The stream tail fixes the order: the class's own records come last, the 0x00 byte ends the
  // property list, and the object's name follows. Adding a property to this class changes these
  // bytes.
  EXPECT_TRUE(EndsWith(ToStream(upload), Cat({RecInt("DataSize", 0), RecInt("ChannelId", 0),
                                              RecInt("RepositoryItemId", 0), B({0x00}),
                                              Str("TNXPID0028_StartUploadRepositoryItem")})));
  // A copied segment upload names the same task, sequence, channel and item.
  TNXPID0028_SegmentUpload segment;
  segment.TaskID = 1;
  segment.SequenceID = 2;
  segment.ChannelId = 3;
  segment.ChannelItemId = 4;
  TNXPID0028_SegmentUpload copy;
  copy.Assign(segment);
  EXPECT_EQ(ToStream(copy), ToStream(segment));

  TNXPID0028_Channel channel;
  channel.ChannelID = 2;
  channel.ChannelType = TPID0028ChannelType::nxCht0028Repository;
  channel.ChannelDescriptorLength = 3;
  channel.ChannelDescriptor.Assign({1, 2, 3});
  TNXPID0028_Channel other;
  // The target starts with a byte of its own, so the copy has to replace the descriptor. Appending
  // would leave 9, 1, 2, 3.
  other.ChannelDescriptor.Assign({9});
  other.Assign(channel);
  EXPECT_EQ(other.ChannelType, TPID0028ChannelType::nxCht0028Repository);
  EXPECT_EQ(other.ChannelDescriptor.Bytes(), (Bytes{1, 2, 3}));
  TNXPID0028_ChannelItem item;
  // Assigning between unrelated classes has to throw instead of quietly copying nothing. This
  // holds between the two descriptor classes and also from a message to a descriptor.
  EXPECT_THROW(item.Assign(channel), foundation::EAssignError);
  EXPECT_THROW(channel.Assign(segment), foundation::EAssignError);
}

TEST(PID002D, SingleCommandStreams) {
  TNXPID002D_FileWriteStreamMessage write;
  const Bytes bytes = ToStream(write);
  // In the set value the first 0x0B marks a set and the second is the length of the name that
  // follows, as moExpectAck has 11 letters. The 0x00 ends the list of names.
  EXPECT_TRUE(Contains(bytes, Rec("FlowOptions", B({0x0B, 0x0B, "moExpectAck", 0x00}))));
  // Joining the four records into one search also checks that they stand next to each other in
  // this order, which four separate searches would not show.
  EXPECT_TRUE(Contains(bytes, Cat({RecInt("Command", 9), RecInt("TransactionId", 0),
                                   RecInt("CommandResultCode", 0),
                                   RecInt("WaitTimeBeforeSendingNextPacket", 65)})));
  EXPECT_EQ(write.AsString(), "");
  EXPECT_EQ(TNXPID002D_FileReadDataMessage().AsString(), "");

  struct Case {
    const char* className;
    int command;
  };
  // The command number does not identify a class. The read message, the range read and the read
  // batch all send 3, and both stream writes send 9, so a reader has to go by the class name in
  // the stream.
  const Case commands[] = {
      {"TNXPID002D_GetFileListMessage", 0}, {"TNXPID002D_FileOpenMessage", 1},
      {"TNXPID002D_FileCloseMessage", 2},   {"TNXPID002D_FileReadMessage", 3},
      {"TNXPID002D_FileWriteMessage", 4},   {"TNXPID002D_FileDeleteMessage", 5},
      {"TNXPID002D_GetFileDetailsMessage", 6}, {"TNXPID002D_CopyFileMessage", 7},
      {"TNXPID002D_FileReadStreamMessage", 8}, {"TNXPID002D_FileWriteStreamMessage", 9},
      {"TNXPID002D_FileOpenReadCloseStreamMessage", 10},
      {"TNXPID002D_FileOpenReadCloseRangeMessage", 3},
      {"TNXPID002D_FileOpenWriteCloseStreamMessage", 9},
      {"TNXPID002D_FileOpenWriteCloseMessage", 4}, {"TNXPID002D_FileReadDataMessage", 3},
  };
  for (const Case& c : commands) {
    SCOPED_TRACE(c.className);
    auto msg = CreateByName(c.className);
    ASSERT_TRUE(msg);
    EXPECT_TRUE(Contains(ToStream(*msg), RecInt("Command", c.command)));
  }

  // The write batch's five retry records carry the values for its items.
  TNXPID002D_FileOpenWriteCloseMessage batch;
  // Only RetryTimeout is changed, so the true, 3 and 0 expected beside it are the batch's
  // defaults.
  batch.RetryTimeout = 2500;
  const Bytes batchBytes = ToStream(batch);
  EXPECT_TRUE(Contains(batchBytes, Cat({RecInt("RetryTimeout", 2500), RecBool("RetryIncremental", true),
                                        RecInt("RetryCountMax", 3), RecInt("RetryCount", 0)})));
  // The fifth record, AllowFailedItems, stands directly before Command, so the batch's own records
  // lie between the retry values and the fields of the file message.
  EXPECT_TRUE(Contains(batchBytes, Cat({RecBool("AllowFailedItems", false), RecInt("Command", 4)})));
}

TEST(PID002D, SubBlockCounters) {
  TNXPID002D_GetFileDetailsMessage details;
  details.SubBlockCounterData.Assign({0x10, 0x20, 0x30});
  const Bytes bytes = ToStream(details);
  // The test does not set this count. Packing the message derives it from the size of
  // SubBlockCounterData, so the object itself has changed after ToStream.
  EXPECT_EQ(details.NumberOfSubBlockCounter, 3);
  // The counters follow the object's name as raw bytes with no length in front of them. A reader
  // can tell how many there are only from the NumberOfSubBlockCounter record, so the two must
  // agree.
  EXPECT_TRUE(EndsWith(bytes, Cat({RecInt("NumberOfSubBlockCounter", 3), B({0x00}),
                                   Str("TNXPID002D_GetFileDetailsMessage"), B({0x10, 0x20, 0x30})})));
  auto back = FromBytes(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(static_cast<TNXPID002D_GetFileDetailsMessage&>(*back).SubBlockCounterData.Bytes(),
            (Bytes{0x10, 0x20, 0x30}));

  // 255 counters fit their count byte; 256 would be announced as 0 with 256 bytes behind.
  details.SubBlockCounterData.Assign(Bytes(255, 0x01));
  TNXMemoryStream s;
  EXPECT_EQ(MessageToStream(&details, &s), S_OK);
  details.SubBlockCounterData.Assign(Bytes(256, 0x01));
  EXPECT_EQ(MessageToStream(&details, &s), E_HN_PACK_FAIL);
  // The stream still held the 255-counter message from the call before. A size of 0 shows that a
  // failed pack also clears old content, so a caller cannot send the previous message by mistake.
  EXPECT_EQ(s.Size(), 0);

  // A file name longer than its length byte holds is not packed either, and a stream that
  // carries one is refused.
  TNXPID002D_FileOpenMessage open;
  open.FileName = std::string(256, 'f');
  EXPECT_EQ(MessageToStream(&open, &s), E_HN_PACK_FAIL);
  open.FileName = std::string(255, 'f');
  ASSERT_EQ(MessageToStream(&open, &s), S_OK);
  // No message object can produce the oversized name, so the stream is forged from a good one:
  // find the record with the 255-byte name, cut it out and put a 256-byte one in its place.
  Bytes longName = s.Bytes();
  const Bytes shortRec = Rec("FileName", Str(open.FileName));
  auto at = std::search(longName.begin(), longName.end(), shortRec.begin(), shortRec.end());
  ASSERT_NE(at, longName.end());
  // Erasing makes the iterator invalid, so the place is kept as a distance from the beginning and
  // applied again to the shortened vector.
  const long offset = at - longName.begin();
  longName.erase(at, at + static_cast<long>(shortRec.size()));
  // The value tag 0x0C comes with a four-byte length, lowest byte first: 00 01 00 00 is 256. The
  // record is well formed, so the refusal comes from the name's length and not from a broken
  // stream.
  const Bytes longRec = Rec("FileName", B({0x0C, 0x00, 0x01, 0x00, 0x00, std::string(256, 'f')}));
  longName.insert(longName.begin() + offset, longRec.begin(), longRec.end());
  TNXMemoryStream in;
  in.Assign(longName);
  std::unique_ptr<TNXCustomMessage> msg;
  EXPECT_THROW(StreamToMessage(msg, &in), EReadError);
}

TEST(PID002D, FileHeaderSize) {
  struct Case {
    uint16_t version;
    uint8_t n;
    size_t size;
    uint32_t header;
  };
  // Each case is version, n, file size and expected header size. For version 2, n of 1 gives 26
  // and n of 3 gives 54, so each step of n adds 14 bytes. Version 1 needs at least 7 bytes and
  // version 2 at least 19. The 7-byte file still yields 49, so the result may exceed the file's
  // own size. A result of 0 means that no header was recognised, as with n of 0 or version 3.
  const Case cases[] = {
      {1, 3, 7, 49}, {1, 3, 100, 49}, {2, 3, 19, 54}, {2, 3, 18, 0},
      {1, 0, 100, 0}, {3, 3, 100, 0}, {1, 3, 6, 0},  {2, 1, 40, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + "/" + std::to_string(c.n) + "/" + std::to_string(c.size));
    EXPECT_EQ(FileHeaderSizeOf(FileBytes(c.version, c.n, c.size)), c.header);
  }
}

TEST(PID002D, WriteStreamBatchPackets) {
  TNXPID002D_FileOpenWriteCloseStreamMessage batch;
  batch.FileName = "config.bin";
  batch.FileMaxSize = 4096;
  batch.PacketMaxWritableLength = 256;
  batch.TransactionId = 5;
  batch.Tag = 77;
  batch.IPPacketDestination = 2;
  const TNXMemoryStream file = FileBytes(1, 3, 1000);
  // The three numbers are waits in milliseconds. The checks below find 20 and 30 on every write
  // packet, as the normal and the busy wait, and 1500 on the close message.
  ASSERT_EQ(batch.CreatePacketsFromStream(&file, 20, 30, 1500), S_PID002D_PACKETS_CREATED);
  EXPECT_EQ(batch.FileHeaderSize, 49u);
  // One open message, four write packets and one close message.
  ASSERT_EQ(batch.InMsgList.Count(), 6);

  auto* open = dynamic_cast<TNXPID002D_FileOpenMessage*>(batch.InMsgList.First());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->FileName, "config.bin");
  // The test sets no FileModeMask, so 3 is what the batch uses by default. RefusedTransfers shows
  // that a mask of 1 is turned down for writing.
  EXPECT_EQ(open->FileModeMask, 3);
  EXPECT_EQ(open->Tag, 77);
  EXPECT_EQ(open->IPPacketDestination, 2);
  // 1000 bytes in pieces of at most 256 give three full packets and a rest: 1000 - 3 * 256 = 232.
  // Each offset is the sum of the lengths before it.
  const uint32_t offsets[] = {0, 256, 512, 768};
  const uint16_t lengths[] = {256, 256, 256, 232};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    auto* p = dynamic_cast<TNXPID002D_FileWriteStreamMessage*>(batch.InMsgList.GetItems(i + 1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FileWriteStartAddress, offsets[i]);
    EXPECT_EQ(p->FileWriteLength, lengths[i]);
    EXPECT_EQ(p->Data.Size(), lengths[i]);
    EXPECT_EQ(p->Data.Bytes()[0], file.Bytes()[offsets[i]]);
    // The running total includes the packet that carries it, so it reads 256, 512, 768 and 1000.
    // On the last packet it equals FileWriteStreamTotalLength.
    EXPECT_EQ(p->FileWriteStreamTotalLengthSent, offsets[i] + lengths[i]);
    EXPECT_EQ(p->FileWriteStreamTotalLength, 1000u);
    EXPECT_EQ(p->FileTotalSize, 1000u);
    EXPECT_EQ(p->FileHeaderSize, 49u);
    EXPECT_EQ(p->TransactionId, 5);
    EXPECT_EQ(p->WaitTimeBeforeSendingNextPacket, 20);
    EXPECT_EQ(p->WaitTimeOnBusyBeforeSendingNextPacket, 30u);
    EXPECT_EQ(p->IPPacketDestination, 2);
  }
  auto* close = dynamic_cast<TNXPID002D_FileCloseMessage*>(batch.InMsgList.Last());
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->WaitTimeBeforeSendingNextPacket, 1500);
  // With a wait of 1500 the retry time becomes 3000, twice the wait, so the close message is not
  // repeated while its wait is still running.
  EXPECT_EQ(close->RetryTimeout, 3000u);

  // A close wait of 1000 ms keeps the close message's own retry time.
  ASSERT_EQ(batch.CreatePacketsFromStream(&file, 20, 30, 1000), S_PID002D_PACKETS_CREATED);
  EXPECT_EQ(batch.InMsgList.Last()->RetryTimeout, 1000u);
  EXPECT_EQ(batch.InMsgList.Count(), 6);  // built anew, not added to
}

TEST(PID002D, RefusedTransfers) {
  struct Case {
    const char* what;
    std::function<void(TNXPID002D_FileOpenWriteCloseStreamMessage&)> change;
    TNXMemoryStream file;
  };
  std::vector<Case> cases;
  // Every case spoils one thing in a batch that is otherwise complete. Here the file is one byte
  // over the limit, 1000 against 999.
  cases.push_back({"longer than FileMaxSize", [](auto& b) { b.FileMaxSize = 999; }, FileBytes(1, 3, 1000)});
  cases.push_back({"empty FileName", [](auto& b) { b.FileName.clear(); }, FileBytes(1, 3, 1000)});
  cases.push_back({"FileModeMask 1", [](auto& b) { b.FileModeMask = 1; }, FileBytes(1, 3, 1000)});
  cases.push_back({"no header", [](auto&) {}, FileBytes(1, 0, 1000)});
  cases.push_back({"empty file", [](auto&) {}, TNXMemoryStream()});
  cases.push_back({"PacketMaxWritableLength 0", [](auto& b) { b.PacketMaxWritableLength = 0; }, FileBytes(1, 3, 1000)});
  // A FileMaxSize of 0 does not mean unlimited: even a 10-byte file with a valid header is
  // refused.
  cases.push_back({"FileMaxSize 0", [](auto& b) { b.FileMaxSize = 0; }, FileBytes(1, 3, 10)});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNXPID002D_FileOpenWriteCloseStreamMessage batch;
    batch.FileName = "f";
    batch.FileMaxSize = 4096;
    batch.PacketMaxWritableLength = 256;
    // A message that no transfer would build serves as a marker. If it is still the only item
    // after the refusal, the batch was checked before its list was touched.
    batch.InMsgList.Add(std::make_unique<TNXPID002D_FileDeleteMessage>());
    c.change(batch);
    EXPECT_EQ(batch.CreatePacketsFromStream(&c.file, 0, 0, 0), E_HN_PACK_FAIL);
    ASSERT_EQ(batch.InMsgList.Count(), 1);
    EXPECT_TRUE(batch.InMsgList.First()->Is<TNXPID002D_FileDeleteMessage>());
  }
  TNXPID002D_FileOpenWriteCloseMessage other;
  EXPECT_EQ(other.CreatePacketsFromStream(nullptr, 0), E_HN_PACK_FAIL);
}

TEST(PID002D, WriteBatchHandsOnItsRetrySettings) {
  TNXPID002D_FileOpenWriteCloseMessage batch;
  batch.FileName = "fw.bin";
  batch.FileModeMask = 2;
  batch.FileMaxSize = 1000;
  batch.PacketMaxWritableLength = 100;
  batch.RetryTimeout = 2500;
  batch.RetryCountMax = 7;
  batch.WaitPushTimeout = 1234;
  const TNXMemoryStream file = FileBytes(2, 1, 150);
  // 150 bytes in pieces of 100 give two writes, of 100 and 50 bytes, so with the open and close
  // messages the list has four items.
  ASSERT_EQ(batch.CreatePacketsFromStream(&file, 1500), S_PID002D_PACKETS_CREATED);
  EXPECT_EQ(batch.FileHeaderSize, 26u);
  ASSERT_EQ(batch.InMsgList.Count(), 4);
  EXPECT_NE(dynamic_cast<TNXPID002D_FileWriteMessage*>(batch.InMsgList.GetItems(1)), nullptr);
  EXPECT_EQ(static_cast<TNXPID002D_FileWriteMessage*>(batch.InMsgList.GetItems(2))->FileWriteLength, 50);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TNXCustomMessage* item = batch.InMsgList.GetItems(i);
    // In the stream batch a close wait of 1500 raised the retry time to 3000. This batch puts its
    // own 2500 on the close message instead.
    EXPECT_EQ(item->RetryTimeout, 2500u);  // the close message too
    EXPECT_EQ(item->RetryCountMax, 7u);
    EXPECT_EQ(item->WaitPushTimeout, 1234u);
  }
  EXPECT_EQ(static_cast<TNXPID002D_FileCloseMessage*>(batch.InMsgList.Last())->WaitTimeBeforeSendingNextPacket, 1500);
}

TEST(PID002D, UpdateHandsOnTheFileHandle) {
  TNXPID002D_FileOpenWriteCloseStreamMessage batch;
  batch.FileName = "a";
  batch.FileMaxSize = 4096;
  batch.PacketMaxWritableLength = 512;
  const TNXMemoryStream file = FileBytes(1, 1, 1000);
  ASSERT_EQ(batch.CreatePacketsFromStream(&file, 0, 0, 0), S_PID002D_PACKETS_CREATED);
  // The device's answer to the open message is among the processed messages.
  EXPECT_EQ(batch.Update(), S_OK);  // no answer yet: nothing changes
  EXPECT_FALSE(batch.Updated);
  // Moving the open message from InMsgList to OutMsgList plays the part of a processed message.
  // Extract hands over ownership, so the message stays alive until OutMsgList takes it. Two
  // writes, of 512 and 488 bytes, and the close message remain.
  std::unique_ptr<TNXCustomMessage> open = batch.InMsgList.Extract(batch.InMsgList.First());
  static_cast<TNXPID002D_FileOpenMessage&>(*open).FileHandle = 7;
  batch.OutMsgList.Add(std::move(open));
  EXPECT_EQ(batch.Update(), S_OK);
  EXPECT_TRUE(batch.Updated);
  for (int i = 0; i < batch.InMsgList.Count(); ++i) {
    TNXCustomMessage* item = batch.InMsgList.GetItems(i);
    if (auto* p = dynamic_cast<TNXPID002D_FileWriteStreamMessage*>(item)) {
      EXPECT_EQ(p->FileHandle, 7);
    }
    if (auto* c = dynamic_cast<TNXPID002D_FileCloseMessage*>(item)) {
      EXPECT_EQ(c->FileHandle, 7);
    }
  }
  // A second Update changes nothing.
  static_cast<TNXPID002D_FileOpenMessage*>(batch.OutMsgList.First())->FileHandle = 9;
  EXPECT_EQ(batch.Update(), S_OK);
  EXPECT_EQ(static_cast<TNXPID002D_FileCloseMessage*>(batch.InMsgList.Last())->FileHandle, 7);

  // A failed open answer fails the update.
  TNXPID002D_FileReadDataMessage read;
  read.AddData(0, 100, 1);
  auto failed = std::make_unique<TNXPID002D_FileOpenMessage>();
  failed->FileHandle = 3;
  // The top bit of the code marks a failure. The handle 3 is set as well, which shows that a
  // result code of this kind outweighs a handle that looks usable.
  failed->ResultCode = static_cast<HRESULT>(0x82002D04);
  read.OutMsgList.Add(std::move(failed));
  EXPECT_EQ(read.Update(), E_FAIL);
  EXPECT_FALSE(read.Updated);
}

TEST(PID002D, ReadRanges) {
  TNXPID002D_FileReadDataMessage batch;
  batch.FileName = "log.txt";
  batch.TransactionId = 4;
  batch.RetryTimeout = 3000;
  batch.RetryCount = 2;
  // The first range creates the open, read and close messages. The second only adds a read, placed
  // before the close, so two ranges make four items and the close stays last.
  EXPECT_EQ(batch.AddData(0, 100, 11), S_OK);
  EXPECT_EQ(batch.AddData(100, 50, 12), S_OK);
  ASSERT_EQ(batch.InMsgList.Count(), 4);
  auto* open = dynamic_cast<TNXPID002D_FileOpenMessage*>(batch.InMsgList.GetItems(0));
  auto* first = dynamic_cast<TNXPID002D_FileReadStreamMessage*>(batch.InMsgList.GetItems(1));
  auto* second = dynamic_cast<TNXPID002D_FileReadStreamMessage*>(batch.InMsgList.GetItems(2));
  auto* close = dynamic_cast<TNXPID002D_FileCloseMessage*>(batch.InMsgList.GetItems(3));
  ASSERT_TRUE(open && first && second && close);
  EXPECT_EQ(open->FileModeMask, 1);
  EXPECT_EQ(open->FileName, "log.txt");
  // Open and close exist once for the whole batch and keep the tag of the first range, 11. Only
  // the second read carries 12.
  EXPECT_EQ(open->Tag, 11);
  EXPECT_EQ(close->Tag, 11);
  EXPECT_EQ(first->FileReadStartAddress, 0u);
  EXPECT_EQ(first->FileReadStreamTotalLength, 100u);
  EXPECT_EQ(second->FileReadStartAddress, 100u);
  EXPECT_EQ(second->Tag, 12);
  EXPECT_EQ(second->RetryTimeout, 3000u);
  EXPECT_EQ(second->RetryCount, 2u);
  EXPECT_EQ(second->TransactionId, 4);

  // A copy replaces its header bytes with the source's.
  batch.HeaderData.Assign({1, 2});
  TNXPID002D_FileReadDataMessage copy;
  // The copy starts with more bytes than the source has, so a byte left over from the old content
  // would show up in the comparison.
  copy.HeaderData.Assign({3, 3, 3});
  copy.Assign(batch);
  EXPECT_EQ(copy.HeaderData.Bytes(), (Bytes{1, 2}));
  EXPECT_EQ(copy.InMsgList.Count(), 4);
}

TEST(PID0028, ErrorString) {
  struct Case {
    const char* className;
    // Held unsigned because values such as 0x82002800 do not fit a signed 32-bit HRESULT. Each use
    // casts them explicitly.
    uint32_t code;
    const char* name;
  };
  // The Snapshot and FileOpen rows show that a derived message uses its family's names. The codes
  // just past each list, 0x82002808 and 0x82002D05, give an empty string. The success code has a
  // name in the 0028 family but none in 002D.
  const Case cases[] = {
      {"TNXPID0028_Message", 0x02002800, "S_PID0028_RESULT_SUCCESS"},
      {"TNXPID0028_Message", 0x82002800, "E_PID0028_RESULT_FAILURE"},
      {"TNXPID0028_Snapshot", 0x82002801, "E_PID0028_REQUEST_IN_PROGRESS"},
      {"TNXPID0028_Message", 0x82002802, "E_PID0028_INVALID_COMMAND"},
      {"TNXPID0028_Message", 0x82002803, "E_PID0028_INVALID_CHANNEL_ID"},
      {"TNXPID0028_Message", 0x82002804, "E_PID0028_INVALID_ACTION_ID"},
      {"TNXPID0028_Message", 0x82002805, "E_PID0028_CHANNEL_FAILED"},
      {"TNXPID0028_Message", 0x82002806, "E_PID0028_CHANNEL_ITEM_FAILED"},
      {"TNXPID0028_Message", 0x82002807, "E_PID0028_REPOSITORY_FULL"},
      {"TNXPID0028_Message", 0x82002808, ""},
      {"TNXPID002D_Message", 0x82002D00, "E_PID002D_GENERAL_FAILURE"},
      {"TNXPID002D_FileOpenMessage", 0x82002D01, "E_PID002D_INVALID_COMMAND"},
      {"TNXPID002D_Message", 0x82002D02, "E_PID002D_INVALID_DESTINATION"},
      {"TNXPID002D_Message", 0x82002D03, "E_PID002D_INVALID_LENGTH"},
      {"TNXPID002D_Message", 0x82002D04, "E_PID002D_INVALID_FILENAME"},
      {"TNXPID002D_Message", 0x82002D05, ""},
      {"TNXPID002D_Message", 0x02002D00, ""},
      // The transfer batches name nothing of their own.
      {"TNXPID002D_FileReadDataMessage", 0x82002D00, ""},
  };
  for (const Case& c : cases) {
    // The trace prints the code in decimal, so a failure for 0x82002801 is reported as 2181048321.
    SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.code));
    auto msg = CreateByName(c.className);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->ErrorString(static_cast<HRESULT>(c.code)), c.name);
  }
  // The free function takes no message and knows the 002D names but not the 0028 ones. A caller
  // holding a 0028 code has to ask the message for its name.
  EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(0x82002D04)), "E_PID002D_INVALID_FILENAME");
  EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(0x82002807)), "");
}

}  // namespace pid0028_messages_test
}  // namespace netmsg
