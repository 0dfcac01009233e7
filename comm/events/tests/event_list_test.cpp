// The event-list stream against hand-assembled golden files (tests/data/event_list_fuzz,
// made by build_event_list_fixtures.py), the loader's refusal of foreign classes and cut
// streams, ownership and copies, the shared list lock and the job-id counter.
#include "comm/events/event_list.h"
#include "comm/events/job_id.h"

#include "foundation/errors.h"
#include "netmsg/stream_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include <unistd.h>

namespace comm::event_list_test {

// Without HRVS_TEST_DATA the path begins at "/event_list_fuzz/". A file that cannot be loaded
// marks the test as failed with its path, but the caller still runs on with whatever bytes there
// are.
std::string Golden(const std::string& name) {
  const char* folder = std::getenv("HRVS_TEST_DATA");
  foundation::TMemoryStream bytes;
  const std::string path = std::string(folder ? folder : "") + "/event_list_fuzz/" + name;
  EXPECT_TRUE(bytes.LoadFromFile(path)) << path;
  return bytes.Bytes();
}

// Writing leaves the position behind the last byte; the rewind lets a reader that starts at the
// current position see the whole content.
void SetBytes(netmsg::TNXMemoryStream& stream, const std::string& bytes) {
  stream.Clear();
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
}

// Takes the length from Size, so zero bytes inside the content survive and the stream's position
// plays no part.
std::string BytesOf(const netmsg::TNXMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

std::string Save(const TNXEventList& list) {
  foundation::TMemoryStream stream;
  list.SaveToStream(stream);
  return stream.Bytes();
}

// Works on its own stream over the given bytes, so a reader error reaches the caller while the
// list keeps whatever was read before it.
void Load(TNXEventList& list, const std::string& bytes) {
  foundation::TMemoryStream stream(bytes);
  list.LoadFromStream(stream);
}

// The reference is taken before the pointer is moved into the event's list. It stays valid as long
// as that list keeps the parameter, which lets callers set fields in the same statement.
template <class T>
T& AddParam(TNXCustomEvent& event, uint16_t type) {
  auto param = std::make_unique<T>();
  param->ParamType = type;
  T& ref = *param;
  event.ParamList().Add(std::move(param));
  return ref;
}

// The same events as FULL_EVENT and PLAIN_EVENT of build_event_list_fixtures.py.
std::unique_ptr<TNXCustomEvent> FullEvent() {
  // The values must match the golden file byte for byte, so a change here needs the same change in
  // the fixture script. They also reach for edges: an EventID above the signed 32-bit range, a
  // negative TimeOffset and text outside ASCII.
  auto e = std::make_unique<TNXCustomEvent>();
  e->EventID = 0x80000123;
  e->GroupID = 1;
  e->SubGroupID = 7;
  e->DateTime = 46000.5;
  e->TimeOffset = -3600;
  e->AreaNo = 2;
  e->ReportTime = 300;
  e->Buffered = true;
  e->Bank = 3;
  e->SpecialOptions = 5;
  e->LocateAndEdit = true;
  e->CRC = 0xDEADBEEF;
  e->Duplicated = true;
  e->BufferedEventID = 70000;
  e->BufferedEventPointer = 1234;
  e->RecordType = 9;
  e->SequenceId = 4;
  e->ModuleBuffered = true;
  e->ReportedTo = {1, 2, 3, 4, 5, 6, 200};
  AddParam<TNXParamNumber>(*e, 1).Number = 12;
  AddParam<TNXParamNumber>(*e, 1).Number = 13;
  auto& label = AddParam<TNXParamString>(*e, 81);
  label.Text = "Küche Tür";
  label.LanguageID = 7;
  AddParam<TNXParamSerialNo>(*e, 12).SerialNo = "05A1B2C3";
  AddParam<TNXParamCardSerialNo>(*e, 11).CardSerialNo = "00FF10AA";
  AddParam<TNXParamDateTime>(*e, 90).DateTime = 45292.25;
  // The length is given because the content starts with a zero byte; a string built from the bare
  // literal would end there and be empty.
  SetBytes(AddParam<TNXParamRawData>(*e, 95).Data(), std::string("\x00\x01\xFE\xFF", 4));
  auto& counter = AddParam<TNXParamBlockCounter>(*e, 96);
  counter.GID = 22;
  SetBytes(counter.Data(), "\x10\x20");
  std::string raw;
  // Sixteen bytes, 0x20 to 0x2F.
  for (char c = 0x20; c < 0x30; ++c) raw += c;
  SetBytes(e->RawData(), raw);
  return e;
}

// Fields not set here keep their defaults, so this event also covers the default values in the
// middle of a filled list.
std::unique_ptr<TNXCustomEvent> PlainEvent() {
  auto e = std::make_unique<TNXCustomEvent>();
  e->EventID = 5;
  e->GroupID = 2;
  e->DateTime = 46000.75;
  AddParam<TNXParamNumber>(*e, 3).Number = 1;
  SetBytes(e->RawData(), "\x01\x02");
  return e;
}

// Everything the stream carries of one event, as one comparable text.
std::string Describe(const TNXCustomEvent& e) {
  // std::to_string prints a double with six decimals, so dates are compared to that precision.
  // Fields outside the text, such as PanelItemNo, AccountNo and Owner, need checks of their own.
  std::string s = std::to_string(e.EventID) + "/" + std::to_string(e.GroupID) + "/" +
                  std::to_string(e.SubGroupID) + "/" + std::to_string(e.DateTime) + "/" +
                  std::to_string(e.TimeOffset) + "/" + std::to_string(e.AreaNo) + "/" +
                  std::to_string(e.ReportTime) + "/" + std::to_string(e.Buffered) + "/" +
                  std::to_string(e.Bank) + "/" + std::to_string(e.SpecialOptions) + "/" +
                  std::to_string(e.LocateAndEdit) + "/" + std::to_string(e.CRC) + "/" +
                  std::to_string(e.Empty) + "/" + std::to_string(e.Duplicated) + "/" +
                  std::to_string(e.BufferedEventID) + "/" + std::to_string(e.BufferedEventPointer) + "/" +
                  std::to_string(e.RecordType) + "/" + std::to_string(e.SequenceId) + "/" +
                  std::to_string(e.ModuleBuffered) + " to";
  for (uint8_t b : e.ReportedTo) s += " " + std::to_string(b);
  s += " raw " + BytesOf(e.RawData()) + " params";
  const TNXParamList& params = e.ParamList();
  for (int k = 0; k < params.Count(); ++k) {
    const TNXCustomParam* p = params.GetItems(k);
    s += " " + p->ClassName() + ":" + std::to_string(p->ParamType);
    // The class tests are separate ifs, not a chain, because a block counter is raw data too: it
    // adds its bytes after "=" and then its GID after "#".
    if (p->Is<TNXParamNumber>()) s += "=" + std::to_string(static_cast<const TNXParamNumber*>(p)->Number);
    if (p->Is<TNXParamString>()) {
      const auto* t = static_cast<const TNXParamString*>(p);
      s += "=" + t->Text + "@" + std::to_string(t->LanguageID);
    }
    if (p->Is<TNXParamSerialNo>()) s += "=" + static_cast<const TNXParamSerialNo*>(p)->SerialNo;
    if (p->Is<TNXParamCardSerialNo>()) s += "=" + static_cast<const TNXParamCardSerialNo*>(p)->CardSerialNo;
    if (p->Is<TNXParamDateTime>()) s += "=" + std::to_string(static_cast<const TNXParamDateTime*>(p)->DateTime);
    if (p->Is<TNXParamRawData>()) s += "=" + BytesOf(static_cast<const TNXParamRawData*>(p)->Data());
    if (p->Is<TNXParamBlockCounter>()) s += "#" + std::to_string(static_cast<const TNXParamBlockCounter*>(p)->GID);
  }
  return s;
}

// Dereferences each slot, so a list with an empty slot has to be described event by event.
std::vector<std::string> Describe(const TNXEventList& list) {
  std::vector<std::string> out;
  for (int k = 0; k < list.Count(); ++k) out.push_back(Describe(*list.GetItems(k)));
  return out;
}

struct GoldenCase {
  const char* file;
  std::function<void(TNXEventList&)> fill;
};

// Both directions are needed: saving built events checks the writer against the file, loading the
// file checks the reader, and saving the loaded events again shows that nothing was lost between
// the two.
TEST(EventList, GoldenStreamsLoadIntoTheirEventsAndTheEventsSaveToTheSameBytes) {
  const GoldenCase cases[] = {
      {"empty_list.bin", [](TNXEventList&) {}},
      {"default_event.bin", [](TNXEventList& l) { l.Add(std::make_unique<TNXCustomEvent>()); }},
      {"two_events.bin",
       [](TNXEventList& l) {
         l.Add(FullEvent());
         l.Add(PlainEvent());
       }},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string golden = Golden(c.file);
    TNXEventList built;
    c.fill(built);
    EXPECT_EQ(Save(built), golden);

    TNXEventList loaded;
    loaded.Add(PlainEvent());  // a load starts from an empty list
    Load(loaded, golden);
    EXPECT_EQ(Describe(loaded), Describe(built));
    for (int k = 0; k < loaded.Count(); ++k) {
      EXPECT_EQ(loaded.GetItems(k)->Owner(), &loaded);
      // A loaded event's raw data must be rewound, ready to be read from its start.
      EXPECT_EQ(loaded.GetItems(k)->RawData().Position(), 0);
    }
    EXPECT_EQ(Save(loaded), golden);
  }
  TNXEventList defaults;
  Load(defaults, Golden("default_event.bin"));
  ASSERT_EQ(defaults.Count(), 1);
  // The comparison above would accept any default that both sides share; this pins the value
  // itself.
  EXPECT_EQ(defaults.First()->RecordType, 255);
}

// The list writes its events' bytes itself; they are the bytes of each event's own
// Write_Data behind its class name, whatever the values (each integer width, either sign,
// a date or none, empty and long streams, every parameter class).
TEST(EventList, TheListWritesEachEventAsItsClassNameAndWriteDataGiveIt) {
  TNXEventList list;
  list.Add(FullEvent());
  list.Add(PlainEvent());
  list.Add(std::make_unique<TNXCustomEvent>());
  // The values sit on both sides of the limits where an integer needs more bytes. The casts below
  // vary them further: 0x10000 becomes 0 in the 16-bit fields, and 0xFFFFFF80 becomes -128 in
  // TimeOffset.
  const uint32_t widths[] = {0, 127, 128, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFF80};
  for (uint32_t v : widths) {
    auto e = std::make_unique<TNXCustomEvent>();
    e->EventID = e->CRC = e->BufferedEventID = e->BufferedEventPointer = v;
    e->GroupID = e->SubGroupID = e->AreaNo = e->ReportTime = static_cast<uint16_t>(v);
    e->Bank = e->SpecialOptions = e->RecordType = e->SequenceId = static_cast<uint8_t>(v);
    e->TimeOffset = static_cast<int32_t>(v);
    // Zero gives the missing date, the odd values a negative one and the other even values mostly
    // a fraction.
    e->DateTime = v % 2 ? -1.5 : v / 3.0;
    e->Buffered = e->Empty = v % 2 != 0;
    e->LocateAndEdit = e->Duplicated = e->ModuleBuffered = v % 2 == 0;
    e->ReportedTo.fill(static_cast<uint8_t>(v));
    AddParam<TNXParamNumber>(*e, static_cast<uint16_t>(v)).Number = v;
    // The remainder bounds the length: 0 gives an empty stream, 128 gives 128 bytes and 0x7FFF,
    // which is 32767, gives 2767.
    SetBytes(AddParam<TNXParamRawData>(*e, 90).Data(), std::string(v % 5000, 'r'));
    AddParam<TNXParamRawData>(*e, 91);
    AddParam<TNXParamDateTime>(*e, 37).DateTime = v;
    SetBytes(e->RawData(), std::string(v % 7000, 'x'));
    list.Add(std::move(e));
  }
  // The reference is assembled by hand in stream order: signature, count, then the class name and
  // Write_Data of each event. A change to an event's Write_Data must therefore be matched in the
  // list's own writing, or the bytes part here.
  foundation::TMemoryStream expected;
  netmsg::TPSWriter writer(expected);
  writer.WriteSignature();
  writer.WriteInteger(list.Count());
  for (int k = 0; k < list.Count(); ++k) {
    writer.WriteString(list.GetItems(k)->ClassName());
    list.GetItems(k)->Write_Data(writer);
  }
  EXPECT_EQ(Save(list), expected.Bytes());
  // The same list saved into the other memory stream class must give the same bytes.
  netmsg::TNXMemoryStream memory;
  list.SaveToStream(memory);
  EXPECT_EQ(BytesOf(memory), expected.Bytes());
}

// A stream of no bytes has no signature either, yet it is not treated as a cut stream: the load
// raises nothing and the old event is gone.
TEST(EventList, AnEmptyStreamLoadsAsAnEmptyList) {
  TNXEventList list;
  list.Add(PlainEvent());
  Load(list, "");
  EXPECT_EQ(list.Count(), 0);
}

// A case that keeps no event leaves first null. It is a function rather than an event so that the
// expected event is built when it is compared.
struct BrokenCase {
  const char* what;
  std::string bytes;
  int kept;             // events read before the failure
  const char* message;  // part of the reader's error
  std::unique_ptr<TNXCustomEvent> (*first)() = nullptr;  // the event kept first
};

TEST(EventList, AForeignClassOrACutStreamEndsTheLoadWithTheReadersErrorKeepingWhatWasRead) {
  const std::string two = Golden("two_events.bin");
  // An event starts with its class name twice, once from the list and once from its own data. The
  // search begins at byte 20, inside the first event's opening names, so that it finds the second
  // event and not the first.
  const size_t secondStart = two.find("\x06\x0eTNXCustomEvent\x06\x0eTNXCustomEvent", 20);
  ASSERT_NE(secondStart, std::string::npos);
  std::string hugeCount = "TPF0";
  // The four bytes after the tag, low byte first, announce 2147483647 events, while a single class
  // name follows. The load must stop at the missing bytes with the reader's error. The explicit
  // length keeps the literal at five bytes.
  hugeCount += std::string("\x04\xFF\xFF\xFF\x7F", 5) + "\x06\x0eTNXCustomEvent";
  // An event counts as kept once it has been read completely: a cut three bytes before the second
  // event still lies in the first one's raw bytes and keeps 0, while a cut five bytes before the
  // end keeps 1.
  const BrokenCase cases[] = {
      {"a registered class that is no parameter", Golden("foreign_param.bin"), 1, "TNXCustomEvent", PlainEvent},
      {"an unknown event class", Golden("unknown_event.bin"), 1, "TNXAlienEvent", PlainEvent},
      {"cut inside the first event", two.substr(0, 200), 0, "Stream read error"},
      {"cut inside the first event's raw bytes", two.substr(0, secondStart - 3), 0, "Stream read error"},
      {"cut inside the second event", two.substr(0, two.size() - 5), 1, "Stream read error", FullEvent},
      {"a count beyond the bytes", hugeCount, 0, "Stream read error"},
      {"another format", "TPF1" + two.substr(4), 0, "Invalid stream format"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    TNXEventList list;
    // Caught by hand because the message is checked as well. An exception of another class is not
    // caught here and fails the test through gtest.
    try {
      Load(list, c.bytes);
      ADD_FAILURE() << "loaded without an error";
    } catch (const netmsg::EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(list.Count(), c.kept);
    // Without an expected event the list is empty, so First is not asked for one.
    if (c.first) {
      EXPECT_EQ(Describe(*list.First()), Describe(*c.first()));
    }
  }
}

TEST(EventList, AddOwnsAndMarksTheOwnerInsertDoesNotAndAssignCopies) {
  TNXEventList list;
  list.Add(PlainEvent());
  // The inserted event moves the added one to index 1, so the two owner checks below look at
  // different ways into the list.
  list.Insert(0, FullEvent());
  EXPECT_EQ(list.GetItems(1)->Owner(), &list);
  EXPECT_EQ(list.GetItems(0)->Owner(), nullptr);

  TNXEventList copy;
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 2);
  // Only the plain event is compared whole; the full one has SpecialOptions 5, which a copy does
  // not take over.
  EXPECT_EQ(Describe(copy)[1], Describe(list)[1]);
  // The source event had no owner, but its copy belongs to the new list.
  EXPECT_EQ(copy.GetItems(0)->Owner(), &copy);
  // Different addresses show that the parameters were copied too and are not shared with the
  // source.
  EXPECT_NE(copy.GetItems(0)->ParamList().GetItems(0), list.GetItems(0)->ParamList().GetItems(0));
  // The copy keeps its own SpecialOptions: it differs from the source here.
  EXPECT_EQ(copy.GetItems(0)->SpecialOptions, 0);

  // An empty slot is neither copied nor streamed.
  list.Insert(1, nullptr);
  TNXEventList reloaded;
  Load(reloaded, Save(list));
  ASSERT_EQ(reloaded.Count(), 2);
  EXPECT_EQ(Describe(*reloaded.GetItems(0)), Describe(*list.GetItems(0)));
  // The empty slot sits at index 1 of the source, so the source's index 2 comes back as index 1.
  EXPECT_EQ(Describe(*reloaded.GetItems(1)), Describe(*list.GetItems(2)));
  list.Delete(1);

  // Extract hands the ownership to the caller: the list shrinks to one event and the extracted one
  // lives on in taken.
  std::unique_ptr<TNXCustomEvent> taken = list.Extract(list.GetItems(0));
  ASSERT_TRUE(taken);
  EXPECT_EQ(list.Count(), 1);
  try {
    list.Delete(5);
    ADD_FAILURE() << "no error";
  } catch (const foundation::Exception& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
  }
}

// Both events get different values in the fields that belong to the target, so a field copied by
// mistake would show.
TEST(EventList, EventAssignLeavesTheTargetsOwnFieldsAlone) {
  TNXEventList list;
  list.Add(std::make_unique<TNXCustomEvent>());
  TNXCustomEvent& target = *list.First();
  int panelInfo = 0;
  target.SpecialOptions = 1;
  target.EventDiscarded = true;
  target.PanelItemNo = 10;
  target.AccountNo = 20;
  target.PanelInfoRef = &panelInfo;
  auto source = FullEvent();
  source->PanelItemNo = 99;
  source->AccountNo = 98;
  target.Assign(*source);
  EXPECT_EQ(target.SpecialOptions, 1);
  EXPECT_TRUE(target.EventDiscarded);
  EXPECT_EQ(target.PanelItemNo, 10u);
  EXPECT_EQ(target.AccountNo, 20u);
  EXPECT_EQ(target.PanelInfoRef, &panelInfo);
  EXPECT_EQ(target.Owner(), &list);
  // SpecialOptions is part of the described text and was 5 in the source; setting it to the
  // target's 1 leaves the copied fields to decide the comparison.
  source->SpecialOptions = 1;  // everything else is the source's
  EXPECT_EQ(Describe(target), Describe(*source));
}

TEST(EventList, FilesRoundTripAndAMissingFileIsAnError) {
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("comm_events_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "events.hvx").string();
  TNXEventList list;
  list.Add(FullEvent());
  list.SaveToFile(file);
  TNXEventList loaded;
  loaded.LoadFromFile(file);
  EXPECT_EQ(Describe(loaded), Describe(list));
  // A missing file raises an error, unlike a stream without bytes, which loads as an empty list.
  EXPECT_THROW(loaded.LoadFromFile((folder / "missing.hvx").string()), foundation::EStreamError);
  std::filesystem::remove_all(folder);
}

TEST(EventList, AllListsShareOneReentrantLock) {
  TNXEventList other;
  // Declared outside the block on purpose. The destructor of a future from std::async waits for
  // its task, so inside the block it would wait for a thread that itself waits for the lock still
  // held.
  std::future<void> adding;
  {
    std::lock_guard<platform::CriticalSection> held(EventListLock());
    TNXEventList mine;
    mine.Add(PlainEvent());  // re-entrant: the holder may use lists
    // std::launch::async forces a thread of its own; a deferred task would not run until get and
    // would never meet the lock.
    adding = std::async(std::launch::async, [&] { other.Add(PlainEvent()); });
    // A timeout is the expected result. A thread that starts late also times out, so a slow
    // machine can hide a fault but not cause a false failure.
    EXPECT_EQ(adding.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "another list was changed while the lock was held";
  }
  adding.get();
  EXPECT_EQ(other.Count(), 1);
}

TEST(EventList, CountAndClearWaitForTheSharedLock) {
  TNXEventList list;
  list.Add(PlainEvent());
  std::future<int> counting;
  std::future<void> clearing;
  {
    std::lock_guard<platform::CriticalSection> held(EventListLock());
    counting = std::async(std::launch::async, [&] { return list.Count(); });
    clearing = std::async(std::launch::async, [&] { list.Clear(); });
    EXPECT_EQ(clearing.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "a list was cleared while another thread held the lock";
    // No further wait is needed, since the 50 milliseconds above have also given the counting
    // thread its time.
    EXPECT_EQ(counting.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "a list was counted while another thread held the lock";
  }
  clearing.get();
  // Either thread may get the lock first, so the count can be 1 or 0 and is not checked; get just
  // ends the wait and passes on an exception.
  counting.get();
  EXPECT_EQ(list.Count(), 0);
}

TEST(EventList, JobIdsStepOverZeroWhenTheCounterWraps) {
  // Set two steps before the wrap: the next id is the highest 32-bit value, and the one after it
  // would be 0. The counter stays changed after the test, so later ids go on from 2.
  detail::SetJobIDCounter(0xFFFFFFFEu);
  EXPECT_EQ(NewJobID(), 0xFFFFFFFFu);
  EXPECT_EQ(NewJobID(), 1u);  // 0 is the forced disconnection's
  EXPECT_EQ(NewJobID(), 2u);
}

TEST(EventList, JobIdsAreUniqueAndConsecutiveAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;
  std::vector<std::vector<uint32_t>> taken(kThreads);
  std::vector<std::thread> threads;
  // Each thread appends to its own vector and the outer vector is not resized, so NewJobID is the
  // one thing the threads share. The index is captured by value because the loop goes on changing
  // it.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&taken, t] {
      for (int k = 0; k < kEach; ++k) taken[static_cast<size_t>(t)].push_back(NewJobID());
    });
  for (std::thread& th : threads) th.join();
  std::set<uint32_t> all;
  for (const auto& ids : taken) all.insert(ids.begin(), ids.end());
  // A repeated id would make the set smaller than 8000. This is an assertion because the next line
  // dereferences the set's ends.
  ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  // With 8000 distinct ids, a distance of 7999 between lowest and highest leaves no room for a
  // gap. It holds as long as nothing else takes ids meanwhile and the counter does not wrap.
  EXPECT_EQ(*all.rbegin() - *all.begin(), static_cast<uint32_t>(kThreads * kEach - 1));
}

}  // namespace comm::event_list_test
