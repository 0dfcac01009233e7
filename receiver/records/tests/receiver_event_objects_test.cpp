// Received events: the driver's event record both ways, the Contact ID and SIA decoders,
// the object stream with and without the video-verification block, and the event list.
#include "receiver/records/receiver_event_objects.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <thread>
#include <chrono>

#include "receiver/records/receiver_accounts.h"
#include "receiver/records/tests/test_objects.h"

namespace receiver_event_objects_test {

using namespace receiver;
using receiver::testing::DataDir;
using receiver::testing::ReadFile;

// Account, partition and zone differ from those in the raw report 11 11 11 11 11 11 16 1A used
// with it below, so a test can tell which source a decoded field came from.
const char kDescription[] =
    R"({"ACCOUNT_NO":"2468","PARTITION":3,"ZONE":15,"ITEMNAME":"Entrance","ITEMDATETIME":1700000000})";

// Joins the decoded fields into one line, so that a single comparison covers them all. An empty
// field leaves two bars next to each other.
std::string Decoded(const TEventRecord& r) {
  return r.EventAccountNo + "|" + r.EventFormat + "|" + r.EventId + "|" + r.EventCode + "|" +
         r.GroupID + "|" + r.ZoneUser + "|" + (r.ValidEvent ? "valid" : "invalid");
}

std::string Parse(uint8_t format, const std::string& raw) {
  THVXReceiverEvent event;
  event.EventFormatID = format;
  // A marker: when the decoder refuses the data before it writes anything, the word is still
  // there, which an empty string could not show.
  event.EventRecord.EventAccountNo = "untouched";
  foundation::TMemoryStream stream(raw);
  event.SetEventRawData(&stream);
  // The decoder is handed the event's own copy of the raw data, the one SetEventRawData has just
  // stored, and not the local stream.
  event.ParseEvent(&event.EventRawData());
  return Decoded(event.EventRecord);
}

TEST(ReceiverEventRecords, FieldsSitAtTheirByteOffsets) {
  struct Field {
    const char* name;
    size_t offset, expected;
  };
  const Field fields[] = {
      {"EventID", offsetof(TReportingEventWithStatus, ReportingEvent.EventID), 0},
      {"EventSequence", offsetof(TReportingEventWithStatus, ReportingEvent.EventSequence), 10},
      {"FormatID", offsetof(TReportingEventWithStatus, ReportingEvent.FormatID), 12},
      {"RawEvent", offsetof(TReportingEventWithStatus, ReportingEvent.RawEvent), 14},
      {"IsOQ50PMessage", offsetof(TReportingEventWithStatus, ReportingEvent.IsOQ50PMessage), 46},
      {"OQ50P_SizeURLData", offsetof(TReportingEventWithStatus, ReportingEvent.OQ50P_SizeURLData), 47},
      {"OQ50PURLData", offsetof(TReportingEventWithStatus, ReportingEvent.OQ50PURLData), 51},
      {"ReportDateTime", offsetof(TReportingEventWithStatus, ReportingEvent.ReportDateTime), 5052},
      {"ReportingStatus", offsetof(TReportingEventWithStatus, ReportingStatus), 5060},
      {"ReceiverInternalEvent", offsetof(TReportingEventWithStatus, InternalEvent.ReceiverInternalEvent), 5061},
      {"AccountID", offsetof(TReportingEventWithStatus, InternalEvent.AccountID), 5062},
      {"OperatorID", offsetof(TReportingEventWithStatus, InternalEvent.OperatorID), 5066},
      {"TroubleID", offsetof(TReportingEventWithStatus, InternalEvent.TroubleID), 5070},
      {"EventReinserted", offsetof(TReportingEventWithStatus, InternalEvent.EventReinserted), 5074},
      {"EventGUID", offsetof(TReportingEventWithStatus, InternalEvent.EventGUID), 5075},
  };
  // The offsets show a packed record: the description's size is a 4-byte number at 47, and the
  // report time is a double at 5052. With the compiler's usual alignment, neither would match what
  // the driver writes.
  for (const Field& f : fields) EXPECT_EQ(f.offset, f.expected) << f.name;
  // The GUID starts at 5075 and takes 16 bytes, so the record ends with it and has no padding
  // behind.
  EXPECT_EQ(sizeof(TReportingEventWithStatus), 5091u);
}

TEST(ReceiverEventDecoding, ContactIDCases) {
  struct Case {
    const char* name;
    std::string raw;
    const char* decoded;
  };
  // Each nibble is one digit, and A is written as 0. All 16, with A counted as 10, must sum to a
  // multiple of 15. For the valid report 2468 18 1 131 A1 A15 D that is 20 + 9 + 1 + 5 + 11 + 16 +
  // 13 = 75. Changing 131 to 132 makes it 76, and the report is invalid, though its fields are
  // still filled in. A report that is too short is decoded as far as it goes.
  const Case cases[] = {
      {"valid", std::string("\x24\x68\x18\x11\x31\xA1\xA1\x5D", 8), "2468|18|1|131|01|015|valid"},
      {"one digit changed", std::string("\x24\x68\x18\x11\x32\xA1\xA1\x5D", 8), "2468|18|1|132|01|015|invalid"},
      // Check digit 0 (nibble 10): valid when the others sum to 5 modulo 15.
      {"check digit zero", std::string("\x11\x11\x11\x11\x11\x11\x16\x1A", 8), "1111|11|1|111|11|161|valid"},
      // Digits that happen to sum to a multiple of 15 do not make a short report valid.
      {"short report", std::string("\x5A", 1), "50||||||invalid"},
      {"seven bytes", std::string("\x24\x68\x18\x11\x31\xA1\xA1", 7), "2468|18|1|131|01|01|invalid"},
      // The bytes after the 16 digits are not part of the report.
      {"driver's 32 bytes", std::string("\x24\x68\x18\x11\x31\xA1\xA1\x5D", 8) + std::string(24, '\0'),
       "2468|18|1|131|01|015|valid"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(kContactIDFormat, c.raw), c.decoded) << c.name;
}

// Builds a report of 14 + L bytes for an account of L digits: the length byte, '#', the account,
// five filler characters, the partition, a two-letter code, three zone digits and '|'. The length
// byte is passed separately from the account, so a test can choose the two independently.
std::string SIA(uint8_t length, const std::string& account, char partition, size_t size) {
  std::string raw;
  raw.push_back(static_cast<char>(length));
  raw.push_back('#');
  raw += account;
  raw += "xyz12";
  raw.push_back(partition);
  raw += "BA";
  raw += "017";
  raw.push_back('|');
  // Pads with zeros or cuts to the requested size. Four digits make 18 bytes, so a size of 17
  // loses just the closing '|'; six digits make 20, so 18 loses the last zone digit too.
  raw.resize(size, '\0');
  return raw;
}

TEST(ReceiverEventDecoding, SIACases) {
  struct Case {
    const char* name;
    std::string raw;
    const char* decoded;
  };
  // A partition digit becomes two digits, '2' giving "02", while a letter gives "00" and the
  // report stays valid. A report that is refused leaves the account number as it was, so nothing
  // is written before the length has been checked.
  const Case cases[] = {
      {"four digits", SIA(4, "1234", '2', 18), "1234|||BA|02|017|valid"},
      {"partition letter", SIA(4, "1234", 'Q', 18), "1234|||BA|00|017|valid"},
      {"eight digits", SIA(8, "12345678", '9', 22), "12345678|||BA|09|017|valid"},
      {"17 bytes", SIA(4, "1234", '2', 17), "untouched||||||invalid"},
      // Lengths 5 to 8 need 14 + L bytes: 18 would read past the end.
      {"six digits in 18 bytes", SIA(6, "123456", '2', 18), "untouched||||||invalid"},
      {"nine digits", SIA(9, "123456789", '2', 32), "untouched||||||invalid"},
  };
  for (const Case& c : cases) {
    THVXReceiverEvent event;
    event.EventFormatID = kSIAFormat;
    event.EventRecord.EventAccountNo = "untouched";
    event.EventRecord.EventId = "";
    foundation::TMemoryStream stream(c.raw);
    event.SetEventRawData(&stream);
    event.ParseEvent(&event.EventRawData());
    std::string decoded = Decoded(event.EventRecord);
    EXPECT_EQ(decoded, c.decoded) << c.name;
  }
  // Another format changes nothing.
  EXPECT_EQ(Parse(2, SIA(4, "1234", '2', 18)), "untouched||||||invalid");
}

// The caller owns the record. It is zeroed because a plain new leaves the fields undefined, and a
// stray description size or internal-event flag would change how the record is read.
TReportingEventWithStatus* NewRecord() {
  auto* record = new TReportingEventWithStatus;
  std::memset(record, 0, sizeof *record);
  return record;
}

TEST(ReceiverEventRecords, FillFromStructureWithStatusTakesTheDriversRecord) {
  std::unique_ptr<TReportingEventWithStatus> record(NewRecord());
  auto& e = record->ReportingEvent;
  e.EventID = 77;
  e.EventSequence = 513;
  // The low byte is 0, the number of the Contact ID format, so the raw bytes below are decoded as
  // such. Taking all 16 bits would give 256 and no decoder.
  e.FormatID = 0x0100;  // the low byte counts
  std::memcpy(e.RawEvent, "\x24\x68\x18\x11\x31\xA1\xA1\x5D", 8);
  e.ReportDateTime = 46000.75;
  record->ReportingStatus = tesACKed;
  record->InternalEvent.ReceiverInternalEvent = 1;
  record->InternalEvent.AccountID = 12;
  record->InternalEvent.OperatorID = 4;
  // Just the lower 16 bits are kept, so 0x12345 arrives as 0x2345.
  record->InternalEvent.TroubleID = 0x12345;
  // The bytes 0 to 15 in order show how the GUID is laid out: its first part is read from 00 01 02
  // 03, low byte first, and gives 0x03020100.
  for (int i = 0; i < 16; ++i) reinterpret_cast<uint8_t*>(&record->InternalEvent.EventGUID)[i] = static_cast<uint8_t>(i);

  THVXReceiverEvent event;
  const double before = platform::Now();
  ASSERT_EQ(event.FillFromStructureWithStatus(*record), 0);
  EXPECT_EQ(event.EventId, 77);
  EXPECT_EQ(event.EventFormatID, 0);
  // The event is dated when it is filled. The record's own time, 46000.75, goes to
  // EventReportDateTime, and the two must not be mixed up.
  EXPECT_GE(event.EventDateTime, before);
  // The whole 32-byte field is kept as raw data, although the report itself takes up only the
  // first 8.
  EXPECT_EQ(event.EventRawData().Size(), 32);
  EXPECT_EQ(event.EventRawData().Position(), 0);
  EXPECT_EQ(Decoded(event.EventRecord), "2468|18|1|131|01|015|valid");
  EXPECT_EQ(event.EventStatus, tesACKed);
  EXPECT_EQ(event.EventType, etInternalEvent);
  EXPECT_EQ(event.EventAccountId, 12);
  EXPECT_EQ(event.TroubleID, 0x2345);
  EXPECT_EQ(event.OperatorID, 4);
  EXPECT_EQ(event.EventGUID.D1, 0x03020100u);
  EXPECT_EQ(event.EventSequence, 513);
  EXPECT_EQ(event.EventReportDateTime, 46000.75);
  EXPECT_FALSE(event.IsOQ50PEvent);

  // A negative number becomes 0. Cutting it to 16 bits like the one above would have given 65535,
  // so the sign has to be looked at first.
  record->InternalEvent.TroubleID = -1;
  record->InternalEvent.ReceiverInternalEvent = 0;
  // The same event is filled a second time, so each fill has to set the type anew: an internal
  // event must turn back into an account event.
  event.FillFromStructureWithStatus(*record);
  EXPECT_EQ(event.TroubleID, 0);
  EXPECT_EQ(event.EventType, etAccountEvent);
}

TEST(ReceiverEventRecords, AVideoEventTakesItsDescription) {
  std::unique_ptr<TReportingEventWithStatus> record(NewRecord());
  auto& e = record->ReportingEvent;
  // On its own this report reads account 1111, group 11 and zone 161. With the description the
  // result is 2468, 03 and 015, while the event code 111 still comes from the report.
  std::memcpy(e.RawEvent, "\x11\x11\x11\x11\x11\x11\x16\x1A", 8);
  e.IsOQ50PMessage = 1;
  e.OQ50P_SizeURLData = static_cast<int32_t>(std::strlen(kDescription));
  std::memcpy(e.OQ50PURLData, kDescription, std::strlen(kDescription));
  THVXReceiverEvent event;
  ASSERT_EQ(event.FillFromStructureWithStatus(*record), 0);
  EXPECT_TRUE(event.IsOQ50PEvent);
  EXPECT_EQ(event.HVXOQ50P().ItemName(), "Entrance");
  EXPECT_EQ(Decoded(event.EventRecord), "2468|11|1|111|03|015|valid");

  // Without the status: the description's account number decides.
  THVXReceiverEvent plain;
  // Only the flag is cleared; the size and the text stay in the record. FillFromStructure still
  // takes the partition from the description, but the event is not marked as a video event.
  e.IsOQ50PMessage = 0;
  ASSERT_EQ(plain.FillFromStructure(e), 0);
  EXPECT_EQ(plain.EventRecord.GroupID, "03");
  EXPECT_FALSE(plain.IsOQ50PEvent);
  EXPECT_EQ(plain.EventStatus, tesUnknown);
}

// A count above the field would have the description read past the record's end.
TEST(ReceiverEventRecords, ADescriptionCountAboveTheFieldIsLeftOut) {
  auto* raw = new TReportingEvent;  // exactly the record: reading past it is caught by ASan
  std::unique_ptr<TReportingEvent> record(raw);
  // Filled with blanks and not with zeros: no zero byte ends the text early, and blanks after the
  // JSON are legal. The description would therefore parse if it were read, so an empty item name
  // below means that it was left out.
  std::memset(raw, ' ', sizeof *raw);
  std::memcpy(raw->OQ50PURLData, kDescription, std::strlen(kDescription));
  // Set by hand, because the blanks would otherwise leave 0x2020 as the format.
  raw->FormatID = 0;
  raw->IsOQ50PMessage = 1;
  raw->OQ50P_SizeURLData = kOQ50PURLDataSize + 4000;
  THVXReceiverEvent event;
  ASSERT_EQ(event.FillFromStructure(*raw), 0);
  EXPECT_EQ(event.HVXOQ50P().ItemName(), "");
  // The flag is taken even though the description is not. One bad count costs the text, not the
  // event.
  EXPECT_TRUE(event.IsOQ50PEvent);
}

TEST(ReceiverEventRecords, SaveAsStructureWritesTheDriversRecord) {
  THVXReceiverEvent event;
  event.EventId = 9;
  event.EventFormatID = kSIAFormat;
  event.EventType = etInternalEvent;
  event.EventAccountId = 3;
  event.OperatorID = 2;
  event.TroubleID = 4132;
  event.EventSequence = 5;
  event.EventStatus = tesACKed;
  event.IsOQ50PEvent = true;
  event.HVXOQ50P().LoadFromString(kDescription);
  // Longer than the 32-byte field on purpose: the first 32 bytes are written and the other 8 are
  // dropped, without running into the fields behind.
  foundation::TMemoryStream raw(std::string(40, '\x07'));
  event.SetEventRawData(&raw);
  std::unique_ptr<TReportingEventWithStatus> record(NewRecord());
  // With 0xEE everywhere, a zero found below must have been written by SaveAsStructure and cannot
  // be left over from NewRecord().
  std::memset(record.get(), 0xEE, sizeof *record);
  ASSERT_EQ(event.SaveAsStructure(*record, true), 0);
  // The unary plus makes a value of the field. EXPECT_EQ takes its arguments by reference, and a
  // reference cannot be bound to a field of a packed record. The report time is copied to a local
  // variable for the same reason.
  EXPECT_EQ(+record->ReportingEvent.EventID, 9);
  EXPECT_EQ(+record->ReportingEvent.FormatID, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record->ReportingEvent.RawEvent), 32), std::string(32, '\x07'));
  // The event has sequence 5 and status tesACKed, but the record gets 0 for both, and 0 as the
  // report time too. These values are not handed to the driver.
  EXPECT_EQ(+record->ReportingEvent.EventSequence, 0);
  const double reportTime = record->ReportingEvent.ReportDateTime;
  EXPECT_EQ(reportTime, 0.0);
  EXPECT_EQ(+record->ReportingStatus, 0);
  EXPECT_EQ(+record->InternalEvent.ReceiverInternalEvent, 1);
  EXPECT_EQ(+record->InternalEvent.AccountID, 3);
  EXPECT_EQ(+record->InternalEvent.OperatorID, 2);
  EXPECT_EQ(+record->InternalEvent.TroubleID, 4132);
  // This is the second argument of SaveAsStructure, not a property of the event.
  EXPECT_EQ(+record->InternalEvent.EventReinserted, 1);
  EXPECT_EQ(std::memcmp(&record->InternalEvent.EventGUID, &event.EventGUID, 16), 0);
  EXPECT_EQ(+record->ReportingEvent.IsOQ50PMessage, 1);
  const std::string json = event.HVXOQ50P().toJsonString();
  ASSERT_EQ(+record->ReportingEvent.OQ50P_SizeURLData, static_cast<int32_t>(json.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record->ReportingEvent.OQ50PURLData), json.size()), json);

  // And back.
  THVXReceiverEvent back;
  back.FillFromStructureWithStatus(*record);
  EXPECT_EQ(back.EventGUID, event.EventGUID);
  EXPECT_EQ(back.HVXOQ50P().toJsonString(), json);
}

TEST(ReceiverEventRecords, TheDescriptionTravelsOnlyWhenItFitsTheField) {
  for (const size_t length : {size_t{5000}, size_t{5001}}) {
    THVXReceiverEvent event;
    // The length of the JSON with an empty item name. An 'x' needs no escaping, so each one adds
    // exactly one byte, and the name can bring the text to precisely 5000 or 5001.
    const size_t bare = event.HVXOQ50P().toJsonString().size();
    event.HVXOQ50P().SetItemName(std::string(length - bare, 'x'));
    ASSERT_EQ(event.HVXOQ50P().toJsonString().size(), length);
    std::unique_ptr<TReportingEventWithStatus> record(NewRecord());
    event.SaveAsStructure(*record, false);
    // At 5001 bytes the count is 0 and not 5000: half a JSON text would be of no use to the
    // reader, so the description is left out as a whole.
    EXPECT_EQ(+record->ReportingEvent.OQ50P_SizeURLData, length == 5000 ? 5000 : 0) << length;
  }
}

TEST(ReceiverEvents, AssignCopiesAllButTheDecodedRecord) {
  THVXReceiverEvent event;
  event.EventId = 5;
  event.ReceivedFrom = "00:1B:9D:10:20:30";
  event.HVXOQ50P().LoadFromString(kDescription);
  foundation::TMemoryStream raw(std::string("\x24\x68\x18\x11\x31\xA1\xA1\x5D", 8));
  event.SetEventRawData(&raw);
  event.ParseEvent(&event.EventRawData());
  THVXReceiverEvent copy;
  copy.Assign(event);
  EXPECT_EQ(copy.EventId, 5);
  EXPECT_EQ(copy.ReceivedFrom, event.ReceivedFrom);
  EXPECT_EQ(copy.EventGUID, event.EventGUID);
  EXPECT_EQ(copy.EventRawData().Bytes(), raw.Bytes());
  EXPECT_EQ(copy.HVXOQ50P().ItemName(), "Entrance");
  // The copy holds the same raw data, so it can be decoded again there. Until then its decoded
  // record is that of a new event.
  EXPECT_EQ(Decoded(copy.EventRecord), "||||||invalid");
}

// The GUID index answers as the walk from the end of the list does, through trims from the
// front, deletes in the middle, replaced items and a GUID changed after listing.
TEST(ReceiverEventList, TheGUIDIndexAnswersAsTheWalk) {
  THVXReceiverEventList list;
  const platform::Guid guids[3] = {platform::CreateGuid(), platform::CreateGuid(), platform::CreateGuid()};
  // The plain search the index is measured against. It starts at the end, so of several events
  // with the same GUID the one listed last is the answer.
  const auto walk = [&list](const platform::Guid& g) -> THVXReceiverEvent* {
    for (int i = list.Count() - 1; i >= 0; --i)
      if (list.Item(i)->EventGUID == g) return list.Item(i);
    return nullptr;
  };
  const auto check = [&] {
    for (const platform::Guid& g : guids) EXPECT_EQ(list.GetItemByGUID(g), walk(g));
  };
  for (int id = 1; id <= 9; ++id) {
    auto event = std::make_unique<THVXReceiverEvent>();
    event->EventId = id;
    // Spreads nine events over three GUIDs: IDs 3, 6 and 9 get the first, 1, 4 and 7 the second,
    // 2, 5 and 8 the third. Each GUID thus has earlier matches to fall back on when its last event
    // goes.
    event->EventGUID = guids[id % 3];
    list.Add(std::move(event));
  }
  check();
  list.Delete(0);  // trimmed
  // Removes ID 9, so the answer for the first GUID has to fall back to ID 6.
  list.Delete(list.Count() - 1);  // the last of its GUID
  check();
  // The list now holds IDs 2 to 8, so this removes ID 5 and moves 6, 7 and 8 down by one.
  // Positions remembered from before the delete no longer fit.
  list.Delete(3);
  check();
  auto replacement = std::make_unique<THVXReceiverEvent>();
  replacement->EventGUID = guids[0];
  list.SetItem(0, std::move(replacement));
  check();
  list.Item(1)->EventGUID = guids[2];  // changed after listing
  check();
  list.Clear();
  // After Clear the walk finds nothing, so the index must answer null for all three GUIDs and not
  // return a deleted event.
  check();
}

TEST(ReceiverEventList, SearchesByIdAndByGUID) {
  THVXReceiverEventList list;
  platform::Guid shared = platform::CreateGuid();
  for (int id : {1, 2, 3}) {
    auto event = std::make_unique<THVXReceiverEvent>();
    event->EventId = id;
    // Event 1 keeps the GUID it was made with. Events 2 and 3 share one, and the search below must
    // return event 3, the later of the two.
    if (id != 1) event->EventGUID = shared;
    list.Add(std::move(event));
  }
  EXPECT_EQ(list.GetItemByGUID(shared), list.Item(2));
  EXPECT_EQ(list.GetItemByGUID(platform::Guid{}), nullptr);
  // GetItem searches by event ID while Item takes a position: ID 2 stands at position 1. The
  // explicit int32_t picks the overload for IDs.
  EXPECT_EQ(list.GetItem(int32_t{2}), list.Item(1));
  // Returns the position the event had, or -1 when no event has that ID, as the second call shows.
  EXPECT_EQ(list.DeleteItem(2), 1);
  EXPECT_EQ(list.DeleteItem(2), -1);
  EXPECT_EQ(list.GetItem(int32_t{2}), nullptr);

  list.Item(0)->ParseEvent();
  // Written directly into the decoded record, the part that Assign leaves out. The copied list
  // must come back without it, so copying a list follows the same rule as copying one event.
  list.Item(0)->EventRecord.EventCode = "130";
  THVXReceiverEventList copy;
  copy.Assign(&list);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Item(0)->EventRecord.EventCode, "");
}

// ---- object streams -----------------------------------------------------------------------

void GoldenEvent(THVXReceiverEvent& event, bool video) {
  event.EventId = 41;
  event.EventAccountId = 7;
  event.EventDateTime = 46000.5;
  event.EventStatus = tesReported;
  event.EventType = etAccountEvent;
  event.ReceivedFrom = "00:1B:9D:10:20:30";
  event.OperatorName = "J\xC3\xBCrgen";
  // A fixed GUID and fixed dates, since generated ones would make the stream differ from the
  // stored file on every run.
  event.EventGUID = platform::Guid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  event.EventSequence = 3;
  event.IsOQ50PEvent = video;
  if (video) event.HVXOQ50P().LoadFromString(kDescription);
  // Eight bytes of report, followed by the four characters that open an object stream. Code that
  // cuts a container by searching for this signature would split the event in the middle of its
  // raw data.
  foundation::TMemoryStream raw(std::string("\x24\x68\x18\x11\x31\xA1\xA1\x5D", 8) + "TPF0");
  event.SetEventRawData(&raw);
  // Decoded before it is saved, because the stream carries the decoded record too, and the test
  // below expects code 131 right after loading, without parsing again.
  event.ParseEvent(&event.EventRawData());
}

TEST(ReceiverEventStreams, GoldenStreamsWithAndWithoutTheVideoBlock) {
  RegisterReceiverRecordClasses();
  std::vector<std::pair<std::string, std::string>> golden;
  // The order matters: the stream without the video block becomes golden[0] and the one with it
  // golden[1], as the container at the end of the test joins them.
  for (bool video : {false, true}) {
    THVXReceiverEvent event;
    GoldenEvent(event, video);
    foundation::TMemoryStream stream;
    event.SaveToStream(stream);
    golden.push_back({video ? "received_event_video.bin" : "received_event.bin", stream.Bytes()});
  }
  if (std::getenv("HRVS_WRITE_GOLDEN")) {
    for (const auto& [name, bytes] : golden) {
      std::ofstream(DataDir() + "/" + name, std::ios::binary) << bytes;
      std::ofstream(DataDir() + "/object_streams_fuzz/" + name, std::ios::binary) << bytes;
    }
  }
  for (const auto& [name, bytes] : golden) EXPECT_EQ(bytes, ReadFile(DataDir() + "/" + name)) << name;

  for (bool video : {false, true}) {
    foundation::TMemoryStream stored(ReadFile(DataDir() + (video ? "/received_event_video.bin" : "/received_event.bin")));
    THVXReceiverEvent loaded;
    loaded.LoadFromStream(stored);
    EXPECT_EQ(loaded.EventId, 41);
    EXPECT_EQ(loaded.OperatorName, "J\xC3\xBCrgen");
    EXPECT_EQ(loaded.EventRecord.EventCode, "131");  // carried as nested properties
    EXPECT_EQ(loaded.EventRawData().Size(), 12);
    EXPECT_EQ(loaded.HVXOQ50P().ItemName(), video ? "Entrance" : "");
    // Both forms are read to their very end. A missing video block is no error, and one that is
    // there leaves no bytes behind for the next object.
    EXPECT_EQ(stored.Position(), stored.Size());
  }

  // A description that was never in the stream is dated when its event was made.
  {
    const platform::DateTime before = platform::Now();
    THVXReceiverEvent bare;
    const platform::DateTime made = platform::Now();
    // If the description took its date only when first asked for, that date would now be at least
    // 2 ms later than the event, and the upper limit below would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a later first use
    EXPECT_GE(bare.HVXOQ50P().ItemDateTime(), before);
    EXPECT_LE(bare.HVXOQ50P().ItemDateTime(), made);
  }

  // Both back to back: cut whole, though the raw data holds the signature.
  foundation::TMemoryStream container(golden[0].second + golden[1].second);
  TObjectStreamList parts;
  SplitObjectStreams(&container, parts);
  // Each event has the signature in its raw data once, so a split at every signature would have
  // produced four parts.
  EXPECT_EQ(parts.size(), 2u);
}

}  // namespace receiver_event_objects_test
