// Every registered message class, and the byte forms the families fix.
#include "netmsg/channel_messages.h"
#include "netmsg/collections.h"
#include "netmsg/debug_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/reporting_messages.h"
#include "netmsg/service_messages.h"
#include "netmsg/tests/fill_properties.h"
#include "netmsg/tests/stream_test_util.h"

#include <gtest/gtest.h>

#include <fstream>

namespace netmsg {
namespace message_classes_test {

using testing::B;
using testing::Bytes;
using testing::Name;
using testing::Str;

// Gives every published property a value other than its default, by kind.
std::vector<const TClassInfo*> MessageClasses() {
  // The registry also holds classes that are not messages, such as TNXCustomMessageList, so it is
  // filtered by ancestry.
  std::vector<const TClassInfo*> out;
  for (const TClassInfo* c : RegisteredClasses())
    if (c->InheritsFrom(TNXCustomMessage::StaticClassInfo())) out.push_back(c);
  return out;
}

// The cast is not checked at run time: c must descend from TNXCustomMessage, as the classes from
// MessageClasses do. Ownership passes from the base pointer to the typed one.
std::unique_ptr<TNXCustomMessage> Create(const TClassInfo& c) {
  return std::unique_ptr<TNXCustomMessage>(static_cast<TNXCustomMessage*>(c.CreateInstance().release()));
}

// The sum is a lower bound of 63 classes, so a new family does not break the test while a unit
// that fails to register does.
TEST(MessageClasses, RegistryHoldsEveryUnit) {
  // The families add their own classes; the base units' classes are always there.
  EXPECT_GE(MessageClasses().size(), 26u + 7 + 24 + 6);
  for (const char* name : {"TNXCustomMessage", "TNXBatchMessage", "TNXQueryDNSMessage",
                           "TNXDebugChannelMessage", "TNXChannel_ListenSocketMessage",
                           "TNXChannel_SocketClosedMessage", "TNXPID0011_Message",
                           "TNXPID0011_RawMessage"})
    EXPECT_NE(FindClass(name), nullptr) << name;
  EXPECT_NE(FindClass("TNXCustomMessageList"), nullptr);
  // These two serve as common bases and are not registered, so a stream cannot name them as the
  // class to build.
  EXPECT_EQ(FindClass("TNXStreamMessage"), nullptr);
  EXPECT_EQ(FindClass("TNXCustomBatchMessage"), nullptr);
}

// The widest net of this suite: a registered message class is covered without being listed. The
// first stream is the reference, and both the message read back and its clone must produce it
// again.
TEST(MessageClasses, EveryClassRoundTrips) {
  int seed = 0;
  for (const TClassInfo* cls : MessageClasses()) {
    SCOPED_TRACE(std::string(cls->Name()));
    auto msg = Create(*cls);
    // The seed differs per class. FillAll skips read-only properties, GUIDStr and DataSize, so
    // those keep what the constructor gave them.
    testing::FillAll(*msg, ++seed);
    // Data bytes are no published property that FillAll sets, so they are given here.
    if (msg->Is<TNXStreamMessage>()) static_cast<TNXStreamMessage&>(*msg).SetData({1, 2, 3});
    if (msg->Is<TNXCustomBatchMessage>()) {
      auto& batch = static_cast<TNXCustomBatchMessage&>(*msg);
      // The lists get a message each, so that nested messages with parts of their own behind the
      // properties take the trip too.
      batch.InMsgList.Add(std::make_unique<TNXChannel_RawCommandMessage>());
      batch.OutMsgList.Add(std::make_unique<TNXPID0011_Message>());
    }
    const Bytes first = testing::ToStream(*msg);
    TNXMemoryStream stream;
    stream.Assign(first);
    std::unique_ptr<TNXCustomMessage> back;
    ASSERT_EQ(StreamToMessage(back, &stream), S_OK);
    // Compares addresses of class records: the very same class must come back, not a base or a
    // relative.
    ASSERT_EQ(&back->ClassInfo(), cls);
    // Comparing whole streams also covers fields that this test does not know by name.
    EXPECT_EQ(testing::ToStream(*back), first);
    // Assign and Clone carry the same state.
    auto clone = back->Clone();
    ASSERT_TRUE(clone);
    // The two delays are the only published fields that Assign leaves alone.
    EXPECT_EQ(clone->DelayBetweenReadAndWrite, 0);
    clone->DelayBetweenReadAndWrite = back->DelayBetweenReadAndWrite;
    clone->AddModuleDelayBeforeWrite = back->AddModuleDelayBeforeWrite;
    // A routing value that the target of an Assign keeps as it was.
    if (const TPropInfo* center = cls->FindProp("MessageCenter"))
      center->SetOrd(*clone, center->GetOrd(*back));
    // What still differs after these adjustments is a field that Assign forgot.
    EXPECT_EQ(testing::ToStream(*clone), first);
  }
}

TEST(MessageLists, ListStreamAndBatch) {
  TNXMemoryStream s;
  // The writer works straight on s, so the list's bytes can be compared without a message around
  // them.
  TNXWriter w(s);
  TNXCustomMessageList empty;
  empty.Write_Data(w);
  EXPECT_EQ(s.Bytes(), B({0x02, 0x00}));

  TNXBatchMessage batch;
  EXPECT_TRUE(batch.FlowOptions.Contains(TNXMessageFlowOption::moPostWMProgress));
  // The lists own the messages; the plain pointers are kept to follow them through the packet and
  // into the other list.
  auto* a = new TNXCustomMessage;
  auto* b = new TNXCustomMessage;
  batch.InMsgList.Add(std::unique_ptr<TNXCustomMessage>(a));
  batch.InMsgList.Add(std::unique_ptr<TNXCustomMessage>(b));
  // An incoming message learns its batch. One added to OutMsgList, below, keeps a null Parent.
  EXPECT_EQ(a->Parent, &batch);
  auto* out = new TNXCustomMessage;
  batch.OutMsgList.Add(std::unique_ptr<TNXCustomMessage>(out));
  EXPECT_EQ(out->Parent, nullptr);

  // Asking for the next item does not take it: ItemPrepare does, by marking it started and putting
  // it into the packet. Until then the same item would come again.
  EXPECT_EQ(batch.ItemGetNext(), a);
  batch.ItemPrepare(a);
  EXPECT_TRUE(a->Started());
  EXPECT_EQ(batch.ItemGetNext(), b);
  // b is still waiting. Once it is prepared too, nothing is left to hand out, and the batch marks
  // its last packet and counts the transfer as completed.
  EXPECT_FALSE(batch.LastPacket());
  batch.ItemPrepare(b);
  EXPECT_EQ(batch.ItemGetNext(), nullptr);
  EXPECT_TRUE(batch.LastPacket());
  EXPECT_TRUE(batch.HasState(TNXMessageInternalState::moMsgLastPacket));
  EXPECT_TRUE(batch.TransferCompleted());
  // The closing text is 24 characters long and shows the three list sizes.
  EXPECT_EQ(batch.AsString().substr(batch.AsString().size() - 24), ", IN: 2, PACK: 2, OUT: 1");

  // The copy's packet refers to its own copies, which it can process to the end.
  TNXBatchMessage copy;
  copy.Assign(batch);
  ASSERT_EQ(copy.PackMsgList.Count(), 2);
  // Compares pointers: the packet of the copy must point into the copy's own InMsgList. Pointers
  // to the source's messages would dangle once the source is gone.
  EXPECT_EQ(copy.PackMsgList.GetItems(0), copy.InMsgList.GetItems(0));
  EXPECT_EQ(copy.OutMsgList.Count(), 1);
  // The same call twice handles both messages, because a processed one leaves InMsgList and the
  // next becomes First.
  copy.ItemProcess(copy.InMsgList.First());
  copy.ItemProcess(copy.InMsgList.First());
  EXPECT_TRUE(copy.Completed());

  TNXCustomMessage stranger;
  // A message that is not in the batch is accepted without effect; null is an invalid argument.
  EXPECT_EQ(batch.ItemProcess(&stranger), S_OK);
  EXPECT_EQ(batch.ItemProcess(nullptr), E_INVALIDARG);
  // b is processed before a, so the order of preparing need not be kept. It moves to the end of
  // OutMsgList, leaves the packet, and turns from started to completed.
  EXPECT_EQ(batch.ItemProcess(b), S_OK);
  EXPECT_TRUE(b->Completed());
  EXPECT_FALSE(b->Started());
  EXPECT_TRUE(b->FlowOptions.Contains(TNXMessageFlowOption::moPostWMProgress));
  EXPECT_EQ(batch.OutMsgList.Last(), b);
  EXPECT_EQ(batch.PackMsgList.Count(), 1);
  EXPECT_EQ(batch.ItemGetNext(), nullptr);  // a is the last of InMsgList and packed
  batch.ItemProcess(a);
  EXPECT_TRUE(batch.Completed());
  // The base class matches whatever message is there, and OutMsgList still holds some, so the
  // search does not look in OutMsgList.
  EXPECT_EQ(batch.ItemFind(TNXCustomMessage::StaticClassInfo()), nullptr);
}

TEST(MessageLists, UnregisteredEntryIsSkipped) {
  // The count says 1, the entry names no class: nothing is added and its object part
  // stays for the next read (here: the end of the list of OutMsgList).
  TNXBatchMessage batch;
  // A default batch ends with its class name and two empty lists, two bytes each.
  Bytes bytes = testing::ToStream(batch);
  const Bytes tail = B({Str("TNXBatchMessage"), 0x02, 0x00, 0x02, 0x00});
  ASSERT_TRUE(testing::EndsWith(bytes, tail));
  // Drops both list counts, 4 bytes. The replacement says one entry, names an unknown class and
  // ends in 02 00, which is then taken as the count of OutMsgList.
  bytes.resize(bytes.size() - 4);
  bytes = B({bytes, 0x02, 0x01, Str("TNXUnknown"), 0x02, 0x00});
  TNXMemoryStream s;
  s.Assign(bytes);
  std::unique_ptr<TNXCustomMessage> msg;
  // An unknown class inside a list is no failure of the whole message.
  ASSERT_EQ(StreamToMessage(msg, &s), S_OK);
  EXPECT_EQ(static_cast<TNXBatchMessage&>(*msg).InMsgList.Count(), 0);
}

TEST(MessageLists, NestingIsBounded) {
  auto outer = std::make_unique<TNXBatchMessage>();
  TNXBatchMessage* inner = outer.get();
  // 40 batches below the outer one, each the only entry of the one above. The plain pointer is
  // taken before the move, which leaves next empty.
  for (int i = 0; i < 40; ++i) {
    auto next = std::make_unique<TNXBatchMessage>();
    TNXBatchMessage* raw = next.get();
    inner->InMsgList.Add(std::move(next));
    inner = raw;
  }
  TNXMemoryStream s;
  MessageToStream(outer.get(), &s);
  std::unique_ptr<TNXCustomMessage> msg;
  EXPECT_THROW(StreamToMessage(msg, &s), EReadError);
  // The failed read must not hand out a half-built tree.
  EXPECT_EQ(msg, nullptr);
}

TEST(MessageLists, ObjectPartsWithStreams) {
  TNXConfigSelectStack_V2_Message v2;
  // The 0x00 ends the properties; 02 00 is the count of an empty data part.
  EXPECT_TRUE(testing::EndsWith(testing::ToStream(v2), B({0x00, 0x02, 0x00})));
  TNXConfigSelectStackMessage stack;
  // An enumeration is written as 0x07 and the name of its value, not its number. Renaming a value
  // therefore changes the stream.
  EXPECT_TRUE(testing::Contains(testing::ToStream(stack),
                                B({Name("StackType"), 0x07, Name("csConfigSelectStack_HalvionNetwork"),
                                   Name("ChannelType")})));
  TNXChannel_RawCommandMessage raw;
  raw.Data.Assign({7, 8, 9});
  EXPECT_TRUE(testing::EndsWith(testing::ToStream(raw), B({0x00, 0x02, 0x03, 7, 8, 9})));
  TNXNotifyTasksPendingMessage tasks;
  EXPECT_TRUE(testing::EndsWith(testing::ToStream(tasks), B({0x00, 0x02, 0x00})));
  TNXPID0011_Message frame;
  // Behind the properties come the class name again and then the sender's MAC and IP address, both
  // empty here.
  EXPECT_TRUE(testing::EndsWith(testing::ToStream(frame),
                                B({0x00, Str("TNXPID0011_Message"), 0x02, 0x00, 0x02, 0x00})));
  frame.SetData({0xF0, 0xF1});
  frame.SenderMAC.Assign({1, 2, 3, 4, 5, 6});
  frame.SenderIPAddress.Assign({192, 168, 0, 9});
  // 0x12 is the length of the class name, 18. The data bytes follow it with no count in front,
  // unlike the two addresses, which have 02 06 and 02 04.
  EXPECT_TRUE(testing::EndsWith(testing::ToStream(frame),
                                B({0x00, 0x06, 0x12, "TNXPID0011_Message", 0xF0, 0xF1, 0x02, 0x06,
                                   1, 2, 3, 4, 5, 6, 0x02, 0x04, 192, 168, 0, 9})));
  TNXPID0011_Message target;
  // Two bytes longer than the source, so leftovers of the old address would show after Assign.
  target.SenderMAC.Assign({9, 9, 9, 9, 9, 9, 9, 9});
  target.Assign(frame);
  EXPECT_EQ(target.SenderMAC.Bytes(), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(FamilyMessages, GoldenRecords) {
  TNXChannel_ConnectSocketMessage socket;
  // Marks before the values: 0x02 a one-byte number, 0x03 a two-byte one with the low byte first,
  // 0x06 a text with its length, 0x08 false. So 30 75 is 0x7530, a timeout of 30000, and F8 2A is
  // port 11000.
  EXPECT_TRUE(testing::Contains(
      testing::ToStream(socket),
      B({Name("InnactivityTimeout"), 0x03, 0x30, 0x75, Name("Address"), 0x06, 0x0B, "192.168.0.1",
         Name("Port"), 0x03, 0xF8, 0x2A, Name("UDP"), 0x08, Name("UseKeepAlive"), 0x08,
         Name("KeepAliveTime"), 0x03, 0x10, 0x27, Name("KeepAliveInterval"), 0x03, 0xE8, 0x03, 0x00})));
  EXPECT_TRUE(testing::Contains(testing::ToStream(socket), B({Name("Priority"), 0x02, 0x00})));

  TNXDebugFileMessage file;
  const Bytes fileBytes = testing::ToStream(file);
  // 00 08 is 2048 and 1E is 30. Of the last two zeros one is the value of FileIntervalHourMinutes
  // and the other ends the properties.
  EXPECT_TRUE(testing::EndsWith(
      fileBytes, B({Name("RetryCustom"), 0x08, Name("Enable"), 0x08, Name("Encrypted"), 0x08,
                    Name("FileExtension"), 0x06, 0x05, "hnlog", Name("MaxDiskSizeInMB"), 0x03,
                    0x00, 0x08, Name("FileLifeTimeInDays"), 0x02, 0x1E,
                    Name("FileIntervalHourMinutes"), 0x02, 0x00, 0x00})));

  TNXPID0011_ConfigureSMSProtocol sms;
  sms.RemotePhoneNumber = "+100";
  sms.PhoneNumber = "+200";
  // The class name closes this stream: here no sender addresses follow it as they do for
  // TNXPID0011_Message.
  EXPECT_TRUE(testing::EndsWith(
      testing::ToStream(sms), B({Name("DataSize"), 0x02, 0x00, Name("RemotePhoneNumber"), Str("+100"),
                                 Name("PhoneNumber"), Str("+200"), 0x00,
                                 Str("TNXPID0011_ConfigureSMSProtocol")})));
  EXPECT_TRUE(sms.FlowOptions.Empty());
  EXPECT_EQ(sms.RetryCountMax, 0u);

  TNXBroadcastMessage broadcast;
  const Bytes bc = testing::ToStream(broadcast);
  EXPECT_TRUE(testing::Contains(bc, B({Name("Address"), Str("255.255.255.255"), Name("Port"), 0x03,
                                       0x10, 0x27, Name("Command"), Str("halvionip?"), 0x00})));
  // The module list is not part of what goes into the stream.
  EXPECT_FALSE(testing::Contains(bc, Name("ModuleList")));
}

TEST(FamilyMessages, CancelMessageGuidTail) {
  TNXCancelMsgMessage cancel;
  EXPECT_EQ(cancel.Priority, 0);
  const Bytes bytes = testing::ToStream(cancel);
  // Behind the properties the GUID stands as text: the mark 0x06, the length 38 and 38 characters.
  // These are the 40 bytes cut off below.
  EXPECT_TRUE(testing::EndsWith(
      bytes, B({0x00, 0x06, 38, "{00000000-0000-0000-0000-000000000000}"})));
  // Without the tail the GUID stays as it is and nothing fails.
  Bytes cut(bytes.begin(), bytes.end() - 40);
  TNXMemoryStream s;
  s.Assign(cut);
  std::unique_ptr<TNXCustomMessage> msg;
  ASSERT_EQ(StreamToMessage(msg, &s), S_OK);
  EXPECT_TRUE(platform::IsNullGuid(static_cast<TNXCancelMsgMessage&>(*msg).TargetGUID));
  const auto target = platform::StringToGuid("{00112233-4455-6677-8899-AABBCCDDEEFF}");
  cancel.TargetGUID = *target;
  s.Assign(testing::ToStream(cancel));
  // msg still holds the message of the first read; the new one takes its place.
  ASSERT_EQ(StreamToMessage(msg, &s), S_OK);
  EXPECT_EQ(static_cast<TNXCancelMsgMessage&>(*msg).TargetGUID, *target);
}

TEST(FamilyMessages, BaudRateDetection) {
  TNXChannel_ConnectSerialMessage serial;
  std::vector<HRESULT> results;
  // Six calls succeed and the seventh reports that the rates are used up, with BaudRate back at 0.
  // A loop over the rates ends on that result, not on the rate.
  for (int i = 0; i < 7; ++i) results.push_back(serial.GetNextBaudRate());
  EXPECT_EQ(results, (std::vector<HRESULT>{0, 0, 0, 0, 0, 0, E_FAIL}));
  EXPECT_EQ(serial.BaudRate, 0);
  serial.BaudRate = 4800;
  // A rate set after the full round is kept by the next call.
  EXPECT_EQ(serial.GetNextBaudRate(), S_OK);
  EXPECT_EQ(serial.BaudRate, 4800);
  TNXChannel_ConnectSerialMessage fromList;
  fromList.BaudRate = 9600;
  // Here 0 comes with S_OK, so a BaudRate of 0 alone does not mean failure.
  EXPECT_EQ(fromList.GetNextBaudRate(), S_OK);  // wraps to 0 once
  EXPECT_EQ(fromList.BaudRate, 0);
  TNXChannel_ConnectGPRSSocketMessage gprs;
  EXPECT_EQ(gprs.Port, 10000);
}

TEST(FamilyMessages, DebugFilePathAndHook) {
  TNXDebugFileMessage file;
  file.FileName = "a.hnlog";
  file.Directory = "/var/log";
  // The separator is added when the directory lacks one and not doubled when it has it.
  EXPECT_EQ(file.GetFilePath(), "/var/log/a.hnlog");
  file.Directory = "/var/log/";
  EXPECT_EQ(file.GetFilePath(), "/var/log/a.hnlog");

  // Logging without a sink is allowed and does nothing.
  DebugLog(1, "nobody listens");
  struct Sink : INXDebugSink {
    std::vector<std::string> lines;
    void Log(int32_t code, const std::string& text) override {
      lines.push_back(std::to_string(code) + ":" + text);
    }
  };
  // The test keeps its own share of the sink, so the lines can be read after it is taken out.
  auto sink = std::make_shared<Sink>();
  SetDebugSink(sink);
  DebugLog(7, "line");
  // The sink is process-wide: left in place, it would collect the lines of later tests. The line
  // logged afterwards must not arrive.
  SetDebugSink(nullptr);
  DebugLog(8, "gone");
  EXPECT_EQ(sink->lines, (std::vector<std::string>{"7:line"}));
}

TEST(FamilyMessages, BatchSavesToAFile) {
  TNXBatchMessage batch;
  batch.InMsgList.Add(std::make_unique<TNXDebugODSMessage>());
  // The process id keeps parallel runs from writing to one file.
  const std::string path = ::testing::TempDir() + "/netmsg_batch_" + std::to_string(::getpid()) + ".bin";
  batch.SaveToFile(path);
  TNXBatchMessage loaded;
  loaded.LoadFromFile(path);
  // Deleted before the first check that can end the test, so a failure leaves no file behind. The
  // last line needs it gone as well: loading a missing file throws.
  std::remove(path.c_str());
  ASSERT_EQ(loaded.InMsgList.Count(), 1);
  // The entry came back as its own class, rebuilt from the name in the file.
  EXPECT_EQ(loaded.InMsgList.First()->ClassName(), "TNXDebugODSMessage");
  EXPECT_THROW(loaded.LoadFromFile(path), foundation::EStreamError);
}

}  // namespace message_classes_test
}  // namespace netmsg
