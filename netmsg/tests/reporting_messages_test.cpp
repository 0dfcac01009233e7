#include "netmsg/reporting_messages.h"
#include "netmsg/tests/stream_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace netmsg {
namespace reporting_messages_test {

using testing::B;
using testing::Bytes;
using testing::Name;
using testing::Str;

const std::string kGuid = "{0123ABCD-4567-489A-8BCD-EF0123456789}";

// 2.0 as a 10-byte extended float: significand 0x8000000000000000, exponent 0x4000.
const Bytes kTwo = B({0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x40});

// The records of the root's properties as the stream format lays them out, for a message
// with no retries and no flow options (the frames and raw bytes the driver sends); the
// values that differ between the cases are given.
Bytes RootRecords(const Bytes& tag, const Bytes& msgNumber, const Bytes& retryCountMax) {
  return B({Name("Tag"), tag, Name("MsgNumber"), msgNumber, Name("GUIDStr"), 0x06, 38, kGuid,
            Name("Priority"), 0x02, 0x02, Name("ResultCode"), 0x02, 0x00, Name("StartTime"), 0x05,
            kTwo, Name("RetryTimeout"), 0x03, 0xE8, 0x03, Name("RetryIncremental"), 0x09,
            Name("RetryCountMax"), retryCountMax, Name("RetryCount"), 0x02, 0x00,
            Name("FlowOptions"), 0x0B, 0x00, Name("WaitPushTimeout"), 0x03, 0x10, 0x27,
            Name("WaitPushAttempts"), 0x02, 0x64, Name("ProcessOptions"), 0x02, 0x00,
            Name("DelayBetweenReadAndWrite"), 0x02, 0x00, Name("AddModuleDelayBeforeWrite"), 0x02,
            0x00, Name("SequenceNumber"), 0x02, 0x00, Name("TaskNumber"), 0x02, 0x00,
            Name("WaitTimeOnBusyBeforeSendingNextPacket"), 0x02, 0x00,
            Name("IPPacketDestination"), 0x02, 0x04, Name("RetryCustom"), 0x08});
}

// A panel's reply frame: five data bytes to 10.1.2.3:1234, message number 7.
Bytes FrameStream(const Bytes& records) {
  return B({"TPF0", Str("TNXPID0011_Message"), Str("TNXPID0011_Message"), 0x01, records, 0x00,
            Str("TNXPID0011_Message"), 0xF1, 0x02, 0x03, 0x04, 0xF5,
            0x02, 0x06, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55,  // SenderMAC: count, bytes
            0x02, 0x04, 10, 1, 2, 3});                      // SenderIPAddress
}

Bytes FrameRecords() {
  return B({RootRecords(B({0x02, 0x00}), B({0x02, 0x07}), B({0x02, 0x00})), Name("DataSize"), 0x02,
            0x05, Name("SenderPort"), 0x03, 0xD2, 0x04, Name("SenderVersion"), 0x02, 0x01});
}

// The automation software's bytes "ABC": tag 9, one try, message number 300.
Bytes RawStream() {
  return B({"TPF0", Str("TNXPID0011_RawMessage"), Str("TNXPID0011_RawMessage"), 0x01,
            RootRecords(B({0x02, 0x09}), B({0x03, 0x2C, 0x01}), B({0x02, 0x01})), Name("DataSize"),
            0x02, 0x03, 0x00, Str("TNXPID0011_RawMessage"), "ABC"});
}

void SetIdentity(TNXCustomMessage& msg, uint32_t number) {
  msg.MsgNumber = number;
  msg.SetGUIDStr(kGuid);
  msg.SetStartTime(2.0);
}

TEST(ReportingMessages, FrameGolden) {
  TNXPID0011_Message frame;
  SetIdentity(frame, 7);
  frame.Data.Assign({0xF1, 0x02, 0x03, 0x04, 0xF5});
  frame.SenderMAC.Assign({0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  frame.SenderIPAddress.Assign({10, 1, 2, 3});
  frame.SenderPort = 1234;
  const Bytes expected = FrameStream(FrameRecords());
  EXPECT_EQ(testing::ToStream(frame), expected) << testing::Hex(testing::ToStream(frame));
}

TEST(ReportingMessages, RawBytesGolden) {
  TNXPID0011_RawMessage raw;
  SetIdentity(raw, 300);
  raw.Tag = 9;
  raw.RetryCountMax = 1;
  raw.FlowOptions = {};
  raw.Data.Assign({'A', 'B', 'C'});
  EXPECT_EQ(testing::ToStream(raw), RawStream()) << testing::Hex(testing::ToStream(raw));
}

std::unique_ptr<TNXCustomMessage> Read(const Bytes& bytes) {
  TNXMemoryStream stream;
  stream.Assign(bytes);
  std::unique_ptr<TNXCustomMessage> msg;
  EXPECT_EQ(StreamToMessage(msg, &stream), S_OK) << testing::Hex(bytes);
  return msg;
}

void ExpectTheFrame(const TNXCustomMessage* msg, const Bytes& bytes) {
  ASSERT_NE(msg, nullptr);
  const auto* frame = dynamic_cast<const TNXPID0011_Message*>(msg);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->MsgNumber, 7u);
  EXPECT_EQ(frame->GetGUIDStr(), kGuid);
  EXPECT_EQ(frame->StartTime, 2.0);
  EXPECT_EQ(frame->Priority, 2);
  EXPECT_TRUE(frame->RetryIncremental);
  EXPECT_EQ(frame->RetryCountMax, 0u);
  EXPECT_TRUE(frame->FlowOptions.Empty());
  EXPECT_EQ(frame->WaitPushTimeout, 10000u);
  EXPECT_EQ(frame->SenderPort, 1234);
  EXPECT_EQ(frame->SenderVersion, 1);
  EXPECT_EQ(frame->Data.Bytes(), Bytes({0xF1, 0x02, 0x03, 0x04, 0xF5}));
  EXPECT_EQ(frame->SenderMAC.Bytes(), Bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(frame->SenderIPAddress.Bytes(), Bytes({10, 1, 2, 3}));
  // Read and written again, the same bytes.
  auto copy = Read(bytes);
  EXPECT_EQ(testing::ToStream(*copy), FrameStream(FrameRecords()));
}

TEST(ReportingMessages, GoldenStreamsReadBack) {
  const Bytes frame = FrameStream(FrameRecords());
  ExpectTheFrame(Read(frame).get(), frame);
  auto raw = Read(RawStream());
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->ClassName(), "TNXPID0011_RawMessage");
  EXPECT_EQ(raw->Tag, 9);
  EXPECT_EQ(raw->MsgNumber, 300u);
  EXPECT_EQ(raw->RetryCountMax, 1u);
  EXPECT_EQ(static_cast<TNXPID0011_RawMessage&>(*raw).Data.Bytes(), Bytes({'A', 'B', 'C'}));
  EXPECT_EQ(testing::ToStream(*raw), RawStream());
}

// Records in forms other than the writer's, or in another order, read as the same values.
TEST(ReportingMessages, OtherFormsOfTheRecordsReadTheSame) {
  auto replace = [](const Bytes& from, const Bytes& to) {
    Bytes records = FrameRecords();
    const auto at = std::search(records.begin(), records.end(), from.begin(), from.end());
    EXPECT_NE(at, records.end());
    records.erase(at, at + static_cast<long>(from.size()));
    records.insert(records.begin() + (at - records.begin()), to.begin(), to.end());
    return records;
  };
  const Bytes port = B({Name("SenderPort"), 0x03, 0xD2, 0x04});
  const Bytes number = B({Name("MsgNumber"), 0x02, 0x07});
  struct Case {
    const char* what;
    Bytes records;
  };
  const Case cases[] = {
      {"a wider integer", replace(port, B({Name("SenderPort"), 0x04, 0xD2, 0x04, 0x00, 0x00}))},
      {"a name in other letters", replace(number, B({Name("MSGNUMBER"), 0x02, 0x07}))},
      {"a record out of its place", B({port, replace(port, {})})},
      {"a Boolean as an identifier",
       replace(B({Name("RetryIncremental"), 0x09}), B({Name("RetryIncremental"), 0x07, Name("true")}))},
      {"a float as a double",
       replace(B({Name("StartTime"), 0x05, kTwo}),
               B({Name("StartTime"), 0x15, 0, 0, 0, 0, 0, 0, 0, 0x40}))},
      {"a missing record (its default stays)", replace(B({Name("RetryCount"), 0x02, 0x00}), {})},
      {"a set with a member",
       replace(B({Name("FlowOptions"), 0x0B, 0x00}),
               B({Name("FlowOptions"), 0x0B, Name("MOEXPECTACK"), 0x00,
                  Name("FlowOptions"), 0x0B, 0x00}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = FrameStream(c.records);
    ExpectTheFrame(Read(bytes).get(), bytes);
  }
}

// A record cut short or of the wrong form raises the reader's error, wherever it stops.
TEST(ReportingMessages, CutAndWrongRecordsAreRefused) {
  const Bytes full = FrameStream(FrameRecords());
  const std::string portName = "SenderPort";
  const auto portAt = static_cast<size_t>(
      std::search(full.begin(), full.end(), portName.begin(), portName.end()) - full.begin());
  for (size_t cut = portAt - 1; cut < portAt + portName.size() + 3; ++cut) {
    TNXMemoryStream stream;
    stream.Assign(Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
    std::unique_ptr<TNXCustomMessage> msg;
    EXPECT_THROW(StreamToMessage(msg, &stream), EReadError) << cut;
    EXPECT_EQ(msg, nullptr);
  }
  Bytes wrong = FrameRecords();
  const Bytes port = B({Name("SenderPort"), 0x03, 0xD2, 0x04});
  const auto at = std::search(wrong.begin(), wrong.end(), port.begin(), port.end());
  ASSERT_NE(at, wrong.end());
  *(at + static_cast<long>(port.size()) - 3) = 0x06;  // a string tag where the integer is
  TNXMemoryStream stream;
  stream.Assign(FrameStream(wrong));
  std::unique_ptr<TNXCustomMessage> msg;
  try {
    StreamToMessage(msg, &stream);
    ADD_FAILURE() << "read";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Error reading TNXPID0011_Message.SenderPort: Invalid property value");
  }
}

// What a look at a stream says, against what reading it does: a stream the look accepts is
// one the reader rebuilds, of the class and with the number the look gave. Counts the
// streams it accepted.
size_t ExpectTheLookHolds(const Bytes& bytes, const std::string& what) {
  TNXScannedMessage scanned;
  const bool accepted = ScanWrittenReportingMessage(bytes.data(), bytes.size(), scanned);
  TNXMemoryStream stream;
  stream.Assign(bytes);
  std::unique_ptr<TNXCustomMessage> msg;
  try {
    if (StreamToMessage(msg, &stream) != S_OK) msg.reset();
  } catch (const foundation::Exception&) {
    msg.reset();
  }
  if (!accepted) return 0;
  EXPECT_NE(msg, nullptr) << what << ": " << testing::Hex(bytes);
  if (msg == nullptr) return 1;
  EXPECT_EQ(&msg->ClassInfo(), scanned.Class) << what;
  EXPECT_EQ(msg->MsgNumber, scanned.MsgNumber) << what;
  return 1;
}

// Every stream cut short, and every byte of it changed to a few other values.
size_t ExpectTheLookHoldsForChanges(const Bytes& bytes, const std::string& what) {
  size_t accepted = 0;
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    accepted += ExpectTheLookHolds(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)),
                                   what + " cut at " + std::to_string(cut));
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (const int change : {0x00, 0xFF, 0x80, 0x7F, bytes[at] + 1, bytes[at] - 1, bytes[at] ^ 0x20}) {
      Bytes changed = bytes;
      changed[at] = static_cast<uint8_t>(change);
      if (changed == bytes) continue;
      accepted += ExpectTheLookHolds(
          changed, what + " byte " + std::to_string(at) + " = " + std::to_string(change & 0xFF));
    }
  }
  return accepted;
}

TEST(ReportingMessages, TheWriterFormIsAcceptedByTheLook) {
  struct Case {
    Bytes bytes;
    const TClassInfo* cls;
    uint32_t number;
  };
  TNXPID0011_Message built;  // every property at a value of its own
  built.MsgNumber = 0x89ABCDEF;
  built.Tag = -5;
  built.ResultCode = -2;
  built.CompletedTime = 3.5;
  built.FlowOptions = {TNXMessageFlowOption::moExpectAck, TNXMessageFlowOption::moPreemptiveRead};
  built.Data.Assign(Bytes(300, 0xA5));
  built.SenderMAC.Assign({1, 2, 3, 4, 5, 6});
  built.SenderPort = 65535;
  const Case cases[] = {
      {FrameStream(FrameRecords()), &TNXPID0011_Message::StaticClassInfo(), 7},
      {RawStream(), &TNXPID0011_RawMessage::StaticClassInfo(), 300},
      {testing::ToStream(built), &TNXPID0011_Message::StaticClassInfo(), 0x89ABCDEF},
  };
  for (const Case& c : cases) {
    TNXScannedMessage scanned;
    ASSERT_TRUE(ScanWrittenReportingMessage(c.bytes.data(), c.bytes.size(), scanned))
        << testing::Hex(c.bytes);
    EXPECT_EQ(scanned.Class, c.cls);
    EXPECT_EQ(scanned.MsgNumber, c.number);
    EXPECT_EQ(ExpectTheLookHolds(c.bytes, "as written"), 1u);
  }
}

// Streams the reader reads but the look cannot vouch for are left to the reader: another
// class, records in other forms or order, no message number, a class name in other letters.
TEST(ReportingMessages, TheLookLeavesOtherFormsToTheReader) {
  auto without = [](Bytes bytes, const Bytes& part) {
    const auto at = std::search(bytes.begin(), bytes.end(), part.begin(), part.end());
    EXPECT_NE(at, bytes.end());
    bytes.erase(at, at + static_cast<long>(part.size()));
    return bytes;
  };
  auto replaced = [&](const Bytes& bytes, const Bytes& part, const Bytes& by) {
    Bytes out = without(bytes, part);
    const auto at = std::search(bytes.begin(), bytes.end(), part.begin(), part.end());
    out.insert(out.begin() + (at - bytes.begin()), by.begin(), by.end());
    return out;
  };
  const Bytes number = B({Name("MsgNumber"), 0x02, 0x07});
  const Bytes port = B({Name("SenderPort"), 0x03, 0xD2, 0x04});
  const Bytes retrying = B({Name("RetryIncremental"), 0x09});
  Bytes lowerName = FrameStream(FrameRecords());
  lowerName[6] = 't';  // "tNXPID0011_Message" names the same class
  const Bytes readButNotVouched[] = {
      FrameStream(without(FrameRecords(), number)),                        // a drawn number
      FrameStream(B({port, without(FrameRecords(), port)})),               // out of order
      FrameStream(replaced(FrameRecords(), retrying, B({Name("RetryIncremental"), 0x07, Name("True")}))),
      lowerName,
  };
  for (const Bytes& bytes : readButNotVouched) {
    TNXScannedMessage scanned;
    EXPECT_FALSE(ScanWrittenReportingMessage(bytes.data(), bytes.size(), scanned)) << testing::Hex(bytes);
    EXPECT_NE(Read(bytes), nullptr);
  }
}

// The look never accepts a stream the reader refuses, nor gives another class or number:
// the seed streams of every registered class, the golden streams, each cut short and
// changed byte by byte.
TEST(ReportingMessages, TheLookAcceptsOnlyWhatTheReaderReads) {
  std::vector<std::pair<std::string, Bytes>> streams = {{"frame", FrameStream(FrameRecords())},
                                                        {"raw", RawStream()}};
  const char* data = std::getenv("HRVS_TEST_DATA");
  ASSERT_NE(data, nullptr);
  const std::filesystem::path seeds = std::filesystem::path(data) / "stream_to_message_fuzz";
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    std::ifstream in(entry.path(), std::ios::binary);
    streams.emplace_back(entry.path().filename().string(),
                         Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  ASSERT_GT(streams.size(), 100u);
  size_t seedsAccepted = 0, changedAccepted = 0;
  for (const auto& [name, bytes] : streams) {
    seedsAccepted += ExpectTheLookHolds(bytes, name);
    // The changes of the two classes the look knows (the others it refuses at their name).
    if (name.rfind("TNXPID0011_Message", 0) == 0 || name.rfind("TNXPID0011_RawMessage", 0) == 0 ||
        name == "frame" || name == "raw")
      changedAccepted += ExpectTheLookHoldsForChanges(bytes, name);
  }
  EXPECT_GE(seedsAccepted, 6u);  // the golden streams and the four seeds of the two classes
  EXPECT_GT(changedAccepted, 1000u);  // changed values the look still vouches for
}

}  // namespace reporting_messages_test
}  // namespace netmsg
