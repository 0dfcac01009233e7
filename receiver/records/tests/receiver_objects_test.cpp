/*
 * Checks how receiver objects are kept in memory, stored and read back. Setters, stream properties
 * and owning lists come first; then single objects are saved, compared with stored bytes and
 * loaded again, also from damaged input. After that, containers holding many streams in a row are
 * split into pieces or walked object by object, and the walk on several threads must give what the
 * plain one gives. Reading goes by the class name in a stream, so the fixture registers the
 * classes before a test body runs.
 */
#include "receiver/records/receiver_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "netmsg/stream_errors.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_event_objects.h"
#include "receiver/records/receiver_events.h"
#include "receiver/records/tests/test_objects.h"

namespace receiver_objects_test {

using receiver::TReceiverEvent;
using receiver::testing::DataDir;
using receiver::testing::FillTestObject;
using receiver::testing::ReadFile;
using receiver::testing::SameTestObject;
using receiver::testing::TTestBlockObject;

// Returns the whole stream, whatever its position is after saving, so the result can be compared,
// cut or joined with others as plain bytes.
template <class T>
std::string StreamOf(const T& object) {
  foundation::TMemoryStream stream;
  object.SaveToStream(stream);
  return stream.Bytes();
}

// The definition of "Module link lost" as the defaults make it.
std::unique_ptr<TReceiverEvent> ModuleLinkLost() {
  receiver::TReceiverEventList defaults;
  receiver::LoadDefaultReceiverEvents(defaults);
  auto event = std::make_unique<TReceiverEvent>();
  // The list and its items end with this function, so the definition is copied out; the copy
  // includes its ID.
  event->Assign(*defaults.GetReceiverEvent(17));
  return event;
}

// Leaves the changed mark out, since neither a stream nor an assignment carries it over.
bool SameDefinition(const TReceiverEvent& a, const TReceiverEvent& b) {
  return a.ID == b.ID && a.Reported() == b.Reported() && a.ReportCID() == b.ReportCID() &&
         a.Category == b.Category && a.Visible == b.Visible && a.Editable == b.Editable;
}

class ReceiverObjects : public ::testing::Test {
 protected:
  // Runs before every test of the fixture, so registering the same classes again in one process
  // has to work.
  void SetUp() override {
    receiver::RegisterReceiverObjectClasses();
    receiver::testing::RegisterTestObjectClasses();
  }
};

// ---- Change marking and memory-stream properties ----------------------------------------------

TEST_F(ReceiverObjects, SettersMarkChangedOnlyForAnotherValue) {
  TReceiverEvent event;
  // These are the values a fresh definition already has, so nothing counts as changed.
  event.SetReported(false);
  event.SetReportCID("000");
  EXPECT_FALSE(event.Changed());
  event.SetReportCID("350");
  EXPECT_TRUE(event.Changed());

  TReceiverEvent reported;
  reported.SetReported(true);
  EXPECT_TRUE(reported.Changed());

  TTestBlockObject object;
  object.SetNumber(0);
  EXPECT_FALSE(object.Changed());
  object.SetNumber(5);
  EXPECT_TRUE(object.Changed());
}

TEST_F(ReceiverObjects, StreamPropertiesCopyAndNeverMarkChanged) {
  TTestBlockObject object;
  // Placed at 4 of 6 bytes: a copy that started at the source's position would hold just "ef".
  foundation::TMemoryStream source(std::string("abcdef"));
  source.SetPosition(4);
  object.SetData(&source);
  EXPECT_EQ(object.Data().View(), "abcdef");  // the whole source, whatever its position
  EXPECT_EQ(object.Data().Position(), 0);
  // The source now reads "XYcdef"; an object that shared its buffer would show that.
  source.SetPosition(0);
  source.Write("XY", 2);
  EXPECT_EQ(object.Data().View(), "abcdef");  // a copy, not the source

  // Null is ignored and keeps the data, whereas an empty stream, further down, does empty it.
  object.SetData(nullptr);
  EXPECT_EQ(object.Data().View(), "abcdef");
  // Data() gives a const reference, hence the cast. A setter that cleared its target before
  // reading the source would lose the bytes here.
  object.SetData(const_cast<foundation::TMemoryStream*>(&object.Data()));  // itself
  EXPECT_EQ(object.Data().View(), "abcdef");
  foundation::TMemoryStream empty;
  object.SetData(&empty);
  EXPECT_EQ(object.Data().Size(), 0);
  EXPECT_FALSE(object.Changed());
}

// ---- Owning lists -----------------------------------------------------------------------------

using TTestList = receiver::THVXReceiverObjectList<TTestBlockObject>;

// The seed also becomes the ItemID, which is how the tests recognise items by number. The changed
// mark is cleared so that GetItemChanged starts out false.
void FillList(TTestList& list, std::initializer_list<int32_t> seeds) {
  for (const int32_t seed : seeds) {
    auto object = std::make_unique<TTestBlockObject>();
    FillTestObject(*object, seed);
    object->SetChanged(false);
    list.Add(std::move(object));
  }
}

std::vector<int32_t> IdsOf(const TTestList& list) {
  std::vector<int32_t> ids;
  for (int i = 0; i < list.Count(); ++i) ids.push_back(list.GetItem(i)->ItemID);
  return ids;
}

TEST_F(ReceiverObjects, ListsCopyAssignAndUpdate) {
  TTestList source;
  FillList(source, {1, 2, 3});
  TTestList list;
  FillList(list, {9});

  // CopyFrom reports a null source as E_FAIL, while Assign passes over it silently; both keep the
  // items the list had.
  EXPECT_EQ(list.CopyFrom(nullptr), netmsg::E_FAIL);
  EXPECT_EQ(IdsOf(list), std::vector<int32_t>{9});
  list.Assign(nullptr);
  EXPECT_EQ(IdsOf(list), std::vector<int32_t>{9});

  ASSERT_EQ(list.CopyFrom(&source), netmsg::S_OK);
  ASSERT_EQ(IdsOf(list), (std::vector<int32_t>{1, 2, 3}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(list.GetItem(i), source.GetItem(i));  // copies, each owned by its list
    EXPECT_TRUE(SameTestObject(*list.GetItem(i), *source.GetItem(i)));
  }
  EXPECT_EQ(list.CopyFrom(&list), netmsg::S_OK);  // a copy of itself keeps its items
  EXPECT_EQ(IdsOf(list), (std::vector<int32_t>{1, 2, 3}));

  TTestList empty;
  // An empty source is a valid one: the list is emptied and the result is S_OK, unlike with null.
  EXPECT_EQ(list.CopyFrom(&empty), netmsg::S_OK);
  EXPECT_EQ(list.Count(), 0);
  list.Assign(&source);
  EXPECT_EQ(IdsOf(list), (std::vector<int32_t>{1, 2, 3}));

  // Update: by key, only existing items, never adds.
  auto byId = [](const TTestBlockObject& o) { return o.ItemID; };
  TTestList updates;
  FillList(updates, {7, 8});
  // Keys 7 and 8 match nothing in 1, 2, 3. That is reported as a failure, and no item is touched
  // or added.
  EXPECT_EQ(list.UpdateMatching(&updates, byId), netmsg::E_FAIL);
  EXPECT_EQ(IdsOf(list), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(SameTestObject(*list.GetItem(0), *source.GetItem(0)));
  EXPECT_EQ(list.UpdateMatching(nullptr, byId), netmsg::E_FAIL);

  // Now the second update matches item 2 while the first, with key 7, still matches none. One
  // match is enough for S_OK, and the unmatched update is left out.
  updates.GetItem(1)->ItemID = 2;
  updates.GetItem(1)->Name = "renamed";
  EXPECT_EQ(list.UpdateMatching(&updates, byId), netmsg::S_OK);
  EXPECT_EQ(IdsOf(list), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(list.GetItem(1)->Name, "renamed");
  // The matched item takes over all the compared values of the update, which was filled from seed
  // 8, not just the new name.
  EXPECT_TRUE(SameTestObject(*list.GetItem(1), *updates.GetItem(1)));

  // Neither copying nor updating marks items as changed; a setter on a single item is enough to
  // make the list report it.
  EXPECT_FALSE(list.GetItemChanged());
  list.GetItem(2)->SetNumber(-5);
  EXPECT_TRUE(list.GetItemChanged());

  // With three items the last index is 2, so 3 is the first one past the end. Both a read and a
  // delete outside the range throw.
  EXPECT_THROW(list.GetItem(3), foundation::EListError);
  EXPECT_THROW(list.Delete(-1), foundation::EListError);
}

// A list that copies only some items, and one whose copying fails part-way.
class TOddList : public TTestList {
 protected:
  // Lets odd IDs through: of 1 to 5, the items 1, 3 and 5.
  bool CopiesItem(const TTestBlockObject& item) const override { return item.ItemID % 2 == 1; }
};
class TFailingList : public TTestList {
 protected:
  // Fails at the third item of the test's source, after two have been copied.
  bool CopiesItem(const TTestBlockObject& item) const override {
    if (item.ItemID == 3) throw foundation::EConvertError("cannot copy");
    return true;
  }
};

TEST_F(ReceiverObjects, CopyFromFiltersAndKeepsWhatWasCopiedOnFailure) {
  TTestList source;
  FillList(source, {1, 2, 3, 4, 5});
  TOddList odd;
  EXPECT_EQ(odd.CopyFrom(&source), netmsg::S_OK);
  EXPECT_EQ(IdsOf(odd), (std::vector<int32_t>{1, 3, 5}));
  odd.Assign(&source);  // Assign copies every item
  EXPECT_EQ(odd.Count(), 5);
  TFailingList failing;
  // The exception does not leave CopyFrom but becomes E_FAIL. Items 1 and 2 stay in the list, and
  // 4 and 5 are not reached, so a caller must not take a failed copy for an unchanged list.
  EXPECT_EQ(failing.CopyFrom(&source), netmsg::E_FAIL);
  EXPECT_EQ(IdsOf(failing), (std::vector<int32_t>{1, 2}));
}

// ---- Object streams ---------------------------------------------------------------------------

// The stored format: a changed byte here changes every backup file.
TEST_F(ReceiverObjects, ObjectStreamsKeepTheirGoldenBytes) {
  const std::unique_ptr<TReceiverEvent> event = ModuleLinkLost();
  TTestBlockObject object;
  FillTestObject(object, 1);
  const std::pair<std::string, std::string> golden[] = {
      {"receiver_event.bin", StreamOf(*event)},
      {"test_block_object.bin", StreamOf(object)},
  };
  // With this variable set the stored files are rewritten first, so the comparison below reads
  // back what was just written. Set it for an intended change of the format, not in ordinary runs.
  if (std::getenv("HRVS_WRITE_GOLDEN")) {
    for (const auto& [name, bytes] : golden) std::ofstream(DataDir() + "/" + name, std::ios::binary) << bytes;
  }
  for (const auto& [name, bytes] : golden) EXPECT_EQ(bytes, ReadFile(DataDir() + "/" + name)) << name;

  // The definition's stream: the class name once, the five published properties, no ID.
  const std::string expected = std::string("TPF0\x06\x0ETReceiverEvent\x01", 21) +
                               "\x08Reported\x09" "\x09ReportCID\x06\x03" "350" +
                               "\x08" "Category\x07\x09" "ecAccount" + "\x07Visible\x09" +
                               "\x08" "Editable\x08" + std::string(1, '\0');
  // Names and texts carry their length in front: 0E is 14, the length of "TReceiverEvent", and 03
  // stands before "350". The header thus has 4 + 2 + 14 + 1 = 21 bytes. Reported and Visible are
  // true and end in 09, Editable is false and ends in 08. Literals are split where the next
  // character is a hex digit, such as the "C" of Category. The closing zero is added as a string
  // of its own because a literal's conversion would stop at it.
  EXPECT_EQ(golden[0].second, expected);

  foundation::TMemoryStream stored(ReadFile(DataDir() + "/receiver_event.bin"));
  TReceiverEvent loaded;
  // Set by hand because the comparison includes the ID and loading does not supply it.
  loaded.ID = 17;
  loaded.LoadFromStream(stored);
  EXPECT_TRUE(SameDefinition(loaded, *event));
  foundation::TMemoryStream storedObject(ReadFile(DataDir() + "/test_block_object.bin"));
  TTestBlockObject loadedObject;
  loadedObject.LoadFromStream(storedObject);
  EXPECT_TRUE(SameTestObject(loadedObject, object));
  // Loading must stop exactly behind the object's last block, or the next object in a container
  // would be read from the wrong place.
  EXPECT_EQ(storedObject.Position(), storedObject.Size());
}

// Another class's stream, a cut or damaged one: the stream error, and neither the object nor
// the stream's position changes.
TEST_F(ReceiverObjects, RefusedStreamsLeaveTheObjectAsItWas) {
  TTestBlockObject filled;
  FillTestObject(filled, 4);
  const std::string objectBytes = StreamOf(filled);
  const std::string eventBytes = StreamOf(*ModuleLinkLost());
  const std::string baseBytes = StreamOf(receiver::THVXReceiverObject());
  // From the end: the second block (300 bytes and a 3-byte size), then the first (9 bytes
  // and a 2-byte size).
  const size_t dataBlock = objectBytes.size() - 303 - 4;  // inside the first block's bytes

  struct Case {
    const char* what;
    std::string bytes;
    bool intoEvent;  // load into a TReceiverEvent, else into a TTestBlockObject
  };
  // The cut at 301 bytes from the end keeps two of the second block's three size bytes. The
  // oversized block gets a four-byte size, lowest byte first, of 0x7FFFFFFF with no data behind
  // it. The first three cases are intact streams that merely belong to another class.
  const Case cases[] = {
      {"base class into a definition", baseBytes, true},
      {"definition into a test object", eventBytes, false},
      {"test object into a definition", objectBytes, true},
      {"cut inside a block", objectBytes.substr(0, dataBlock), false},
      {"cut before the last block", objectBytes.substr(0, objectBytes.size() - 301), false},
      {"cut in the properties", objectBytes.substr(0, 60), false},
      {"block larger than the stream", objectBytes.substr(0, objectBytes.size() - 303) + "\x04\xFF\xFF\xFF\x7F", false},
      {"no signature", "TPF1" + objectBytes.substr(4), false},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    // Five bytes in front make the starting position 5, so an error path that simply rewound to 0
    // would be noticed.
    foundation::TMemoryStream stream(std::string(5, 'x') + c.bytes);
    stream.SetPosition(5);
    if (c.intoEvent) {
      TReceiverEvent event;
      event.ID = 4101;
      event.SetReportCID("123");
      // Cleared so that a mark set by the failed load would show.
      event.SetChanged(false);
      EXPECT_THROW(event.LoadFromStream(stream), netmsg::EReadError) << c.what;
      EXPECT_EQ(event.ReportCID(), "123") << c.what;
      EXPECT_FALSE(event.Changed()) << c.what;
      EXPECT_EQ(event.ID, 4101) << c.what;
    } else {
      TTestBlockObject object;
      FillTestObject(object, 9);
      // A copy taken before the load; any property or block that was already replaced when the
      // error came would differ from it.
      TTestBlockObject before;
      before.Assign(object);
      EXPECT_THROW(object.LoadFromStream(stream), netmsg::EReadError) << c.what;
      EXPECT_TRUE(SameTestObject(object, before)) << c.what;
    }
    EXPECT_EQ(stream.Position(), 5) << c.what;
  }
}

// ---- The container --------------------------------------------------------------------------------

struct TWritten {
  std::vector<std::unique_ptr<TReceiverEvent>> events;
  std::vector<std::unique_ptr<TTestBlockObject>> objects;
};

// Definitions and test objects, written one after the other into a real file.
std::string WriteBackup(const std::filesystem::path& file, TWritten& written) {
  receiver::TReceiverEventList defaults;
  receiver::LoadDefaultReceiverEvents(defaults);
  defaults.GetReceiverEvent(4105)->SetReportCID("TPF0");  // signature bytes in a text too
  defaults.GetReceiverEvent(1)->SetReported(true);
  foundation::TMemoryStream out;
  for (int i = 0; i < defaults.Count(); ++i) {
    // The default list ends with this function, so copies are kept for the later comparison.
    auto event = std::make_unique<TReceiverEvent>();
    event->Assign(*defaults.GetItem(i));
    event->SaveToStream(out);
    written.events.push_back(std::move(event));
    // True for i = 0, 20, 40 and 60: with 66 definitions that makes 4 test objects and 70 streams
    // in all.
    if (i % 20 == 0) {  // test objects in between, each block holding "TPF0"
      auto object = std::make_unique<TTestBlockObject>();
      FillTestObject(*object, i);
      object->SaveToStream(out);
      written.objects.push_back(std::move(object));
    }
  }
  EXPECT_TRUE(out.SaveToFile(file.string()));
  return out.Bytes();
}

TEST_F(ReceiverObjects, BackupFileSplitsAndLoadsBackToTheOriginals) {
  // The process ID in the name keeps test runs going on at the same time from using one file.
  const auto file = std::filesystem::temp_directory_path() /
                    ("hrvs_records_" + std::to_string(::getpid()) + ".bak");
  TWritten written;
  WriteBackup(file, written);
  foundation::TMemoryStream container;
  ASSERT_TRUE(container.LoadFromFile(file.string()));
  std::filesystem::remove(file);

  receiver::TObjectStreamList streams;
  receiver::SplitObjectStreams(&container, streams);
  // Cutting at each signature would give more pieces than objects, because "TPF0" also occurs in a
  // report code and in the blocks. The count is right only if known objects are passed over whole.
  ASSERT_EQ(streams.size(), written.events.size() + written.objects.size());

  size_t nextEvent = 0, nextObject = 0;
  for (const auto& stream : streams) {
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_EQ(stream->View().substr(0, 4), "TPF0");
    std::string name;
    // Peeks at the name and goes back to 0, so that the load below finds the signature again.
    receiver::ReadStreamClassName(stream.get(), name);
    EXPECT_EQ(stream->Position(), 0);
    const netmsg::TClassInfo* info = netmsg::FindClass(name);
    ASSERT_NE(info, nullptr) << name;
    auto object = info->CreateInstance();
    // The cast relies on the two classes written here both being TPSPersistent; FindClass itself
    // promises no more than a class of that name.
    static_cast<netmsg::TPSPersistent&>(*object).LoadFromStream(*stream);
    EXPECT_EQ(stream->Position(), stream->Size());  // read to its end, nothing left over
    if (name == "TReceiverEvent") {
      ASSERT_LT(nextEvent, written.events.size());
      auto& event = static_cast<TReceiverEvent&>(*object);
      // Taken from the original, so the comparison really tests the other five values.
      event.ID = written.events[nextEvent]->ID;  // the stream does not carry it
      EXPECT_TRUE(SameDefinition(event, *written.events[nextEvent++]));
    } else {
      ASSERT_EQ(name, "TTestBlockObject");
      ASSERT_LT(nextObject, written.objects.size());
      EXPECT_TRUE(SameTestObject(static_cast<TTestBlockObject&>(*object), *written.objects[nextObject++]));
    }
  }
  // Both indexes must have reached the end; the loop alone would not notice an original that never
  // came back.
  EXPECT_EQ(nextEvent, written.events.size());
  EXPECT_EQ(nextObject, written.objects.size());
}

TEST_F(ReceiverObjects, SplitFallsBackToTheSignatureForUnknownAndDamagedObjects) {
  TTestBlockObject object;
  FillTestObject(object, 2);
  const std::string good = StreamOf(object);
  // An object of a class nobody registered: from its signature to the next one.
  const std::string unknown = std::string("TPF0\x06\x08TUnknown\x01\x00", 16) + "raw";
  // A damaged object (its first block's size has a tag no integer has): it ends at the next
  // signature, which here is the one inside its own block.
  std::string damaged = good;
  // The second block takes the last 303 bytes and the first one 2 + 9 = 11 before them, so this is
  // the tag of the first block's size.
  damaged[damaged.size() - 303 - 11] = '\x55';
  // Searching from 4 skips the object's own signature and finds the one in its data.
  const size_t innerSignature = good.find("TPF0", 4);

  struct Case {
    const char* what;
    std::string bytes;
    std::vector<size_t> sizes;  // of the pieces, in order
  };
  // The sizes show where cuts fall. Bytes before the first signature are dropped, so "junk"
  // appears in no piece, and an unknown object at the end runs to the end of the container. The
  // damaged object breaks into two pieces at its inner signature, and the good one behind it still
  // comes out whole.
  const Case cases[] = {
      {"three objects", good + good + good, {good.size(), good.size(), good.size()}},
      {"no signature", "no objects here", {}},
      {"empty", "", {}},
      {"unknown class between", good + unknown + good, {good.size(), unknown.size(), good.size()}},
      {"unknown class last", good + unknown, {good.size(), unknown.size()}},
      {"leading bytes", "junk" + good, {good.size()}},
      {"damaged", damaged + good,
       {innerSignature, damaged.size() - innerSignature, good.size()}},
  };
  for (const Case& c : cases) {
    foundation::TMemoryStream container(c.bytes);
    receiver::TObjectStreamList streams;
    streams.push_back(std::make_unique<foundation::TMemoryStream>());  // cleared first
    receiver::SplitObjectStreams(&container, streams);
    std::vector<size_t> sizes;
    for (const auto& s : streams) {
      sizes.push_back(static_cast<size_t>(s->Size()));
      EXPECT_EQ(s->View().substr(0, 4), "TPF0") << c.what;
    }
    EXPECT_EQ(sizes, c.sizes) << c.what;
  }
  receiver::TObjectStreamList streams;
  // A null container gives an empty list and no error.
  receiver::SplitObjectStreams(nullptr, streams);
  EXPECT_TRUE(streams.empty());
}

// What a walk over a container gives, piece by piece: each object read whole as its class
// and its stream, each other piece as its bytes, and a failure as its text.
std::vector<std::string> Walk(foundation::TStream& Container, int Threads, size_t* Prepared = nullptr) {
  std::vector<std::string> pieces;
  std::set<const netmsg::TPersistent*> prepared;  // and not yet taken
  size_t preparedCount = 0;
  std::mutex lock;
  // Writes to the list of pieces without the lock, so it depends on the walk handing over items
  // one at a time. Their order counts as well, since the results are compared as lists.
  const auto take = [&](receiver::TContainerObject& item) {
    if (item.Object != nullptr) {
      if (Threads >= 0) {
        // The prepare callback may run on reading threads, so the set needs the lock. Erasing the
        // pointer checks that the object was prepared and also lets a later object at the same
        // address count as new.
        std::lock_guard guard(lock);
        EXPECT_EQ(prepared.erase(item.Object.get()), 1u) << "an object taken before it was prepared";
      }
      // A description whose date the stream lacks is dated when its event was made: the
      // two walks make their events at other moments.
      if (auto* event = dynamic_cast<receiver::THVXReceiverEvent*>(item.Object.get());
          event != nullptr && std::abs(event->HVXOQ50P().ItemDateTime() - platform::Now()) < 1)
        event->HVXOQ50P().SetItemDateTime(0);
      // Objects are compared by saving them again, so a value read differently shows up in the
      // bytes.
      foundation::TMemoryStream stream;
      static_cast<netmsg::TPSPersistent&>(*item.Object).SaveToStream(stream);
      pieces.push_back("object " + std::string(item.Object->ClassInfo().Name()) + " " + stream.Bytes());
    } else {
      pieces.push_back("bytes " + item.Bytes->Bytes());
    }
  };
  try {
    if (Threads < 0) {
      receiver::ReadContainerObjects(&Container, take);
    } else {
      receiver::ReadContainerObjectsInParallel(
          &Container, static_cast<unsigned>(Threads),
          [&](netmsg::TPersistent& object) {
            std::lock_guard guard(lock);
            EXPECT_TRUE(prepared.insert(&object).second) << "an object prepared twice";
            ++preparedCount;
          },
          take);
    }
  } catch (const std::exception& e) {
    // The failure becomes the last piece, so both walks must fail after the same objects and with
    // the same text.
    pieces.push_back(std::string("failure ") + e.what());
  }
  if (Prepared != nullptr) *Prepared = preparedCount;
  return pieces;
}

// Read on other threads, a container gives what the plain walk gives, whole or while it
// arrives in pieces: objects that hold signatures in their data, unknown classes, damaged
// objects and bytes changed at random.
TEST_F(ReceiverObjects, ReadingOnOtherThreadsGivesWhatThePlainWalkGives) {
  receiver::RegisterReceiverRecordClasses();
  TTestBlockObject object;
  FillTestObject(object, 2);
  const std::string good = StreamOf(object);
  const std::string unknown = std::string("TPF0\x06\x08TUnknown\x01\x00", 16) + "raw";
  std::string damaged = good;
  damaged[damaged.size() - 303 - 11] = '\x55';
  const std::string event = ReadFile(DataDir() + "/received_event.bin");
  const std::string video = ReadFile(DataDir() + "/received_event_video.bin");
  std::vector<std::string> containers = {
      "", "no objects here", good + good + good, good + unknown + good, "junk" + good + unknown,
      damaged + good, event + video + event + video, ReadFile(DataDir() + "/receiver_accounts_three.bin"),
  };
  std::string many;
  // Numbers 3, 10, 17 and so on are of the unknown class; of the others, odd ones are events and
  // even ones video events.
  for (int i = 0; i < 200; ++i) many += i % 7 == 3 ? unknown : i % 2 ? event : video;
  containers.push_back(many);
  // A fixed seed gives the same damaged containers in every run, so a failure can be repeated. The
  // shift drops the low bits, which repeat after few steps in a generator of this kind.
  uint32_t seed = 12345;
  const auto random = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int i = 0; i < 60; ++i) {
    std::string changed = many.substr(0, 6000);
    // Between one and five writes, by i: one for i = 0, five for i = 4. A write may hit an earlier
    // place or put back the same value, so fewer bytes may differ.
    for (int k = 0; k < 1 + i % 5; ++k) changed[random() % changed.size()] = static_cast<char>(random());
    containers.push_back(changed);
  }

  for (size_t c = 0; c < containers.size(); ++c) {
    SCOPED_TRACE("container " + std::to_string(c));
    foundation::TMemoryStream plainStream(containers[c]);
    // The plain walk supplies the expected pieces, failures included, so no result has to be
    // written out for the damaged containers.
    const std::vector<std::string> plain = Walk(plainStream, -1);
    // Covers a walk given no reading threads, a single one and several, each on a fresh stream
    // that starts at 0.
    for (int threads : {0, 1, 3}) {
      foundation::TMemoryStream whole(containers[c]);
      size_t prepared = 0;
      EXPECT_EQ(Walk(whole, threads, &prepared), plain) << threads << " threads, whole";
      // Each object taken was prepared once (a reading thread may also have prepared one
      // that lay inside another's data).
      EXPECT_GE(prepared, static_cast<size_t>(std::count_if(plain.begin(), plain.end(), [](const std::string& p) {
                  return p.rfind("object ", 0) == 0;
                }))) << threads << " threads";
    }
    // Arriving in pieces of 1 to 700 bytes from a thread of its own.
    foundation::TIncomingStream arriving(static_cast<int64_t>(containers[c].size()));
    std::thread writer([&] {
      size_t at = 0;
      // Starting from the container's number cuts each container into a different row of pieces,
      // yet the same in every run.
      uint32_t pieceSeed = static_cast<uint32_t>(c) + 1;
      while (at < containers[c].size()) {
        pieceSeed = pieceSeed * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(containers[c].size() - at, 1 + (pieceSeed >> 8) % 700);
        // The bytes must be in place before Arrived announces them, because the reader may use
        // them at once. WriteArea is asked again for each piece, as it moves on with what has
        // arrived.
        std::memcpy(arriving.WriteArea(), containers[c].data() + at, n);
        arriving.Arrived(static_cast<int64_t>(n));
        at += n;
      }
      // Tells the reader that nothing more comes. For the empty container this is the writer's
      // single call.
      arriving.End();
    });
    EXPECT_EQ(Walk(arriving, 3), plain) << "arriving";
    // The writer uses the stream and the container by reference, so it has to finish before this
    // round's variables go.
    writer.join();
  }

  // Half of it there when the reading starts, the rest only once the first object has been
  // taken: the object cut at the half is read again as the rest arrives.
  foundation::TMemoryStream plainStream(many);
  const std::vector<std::string> plain = Walk(plainStream, -1);
  foundation::TIncomingStream arriving(static_cast<int64_t>(many.size()));
  const size_t half = many.size() / 2 + 17;
  std::memcpy(arriving.WriteArea(), many.data(), half);
  arriving.Arrived(static_cast<int64_t>(half));
  std::promise<void> firstTaken;
  std::thread writer([&] {
    // Waits for the first taken object. A walk that held back its objects until the whole
    // container was there would hang here, with both sides waiting for each other.
    firstTaken.get_future().wait();
    std::memcpy(arriving.WriteArea(), many.data() + half, many.size() - half);
    arriving.Arrived(static_cast<int64_t>(many.size() - half));
    arriving.End();
  });
  std::vector<std::string> pieces;
  receiver::ReadContainerObjectsInParallel(
      &arriving, 3, [](netmsg::TPersistent&) {},
      [&](receiver::TContainerObject& item) {
        // Checked before anything is added, so the promise is set once; setting it a second time
        // would throw.
        if (pieces.empty()) firstTaken.set_value();
        if (item.Object != nullptr) {
          foundation::TMemoryStream stream;
          static_cast<netmsg::TPSPersistent&>(*item.Object).SaveToStream(stream);
          pieces.push_back("object " + std::string(item.Object->ClassInfo().Name()) + " " + stream.Bytes());
        } else {
          pieces.push_back("bytes " + item.Bytes->Bytes());
        }
      });
  writer.join();
  EXPECT_EQ(pieces, plain);
}

TEST_F(ReceiverObjects, FindStreamSignatureTriesEveryOffset) {
  // The offsets around 4096 place the signature across that boundary (4093 covers bytes 4093 to
  // 4096), right at it and shortly after it, where a search working in blocks of that size could
  // miss it.
  for (const size_t offset : {size_t{0}, size_t{1}, size_t{3}, size_t{4093}, size_t{4096},
                              size_t{4097}, size_t{4098}, size_t{9001}}) {
    // The run of "T" before the signature makes false starts: after "TT" the second "T" must still
    // count as a beginning. The "PF0" behind it lacks its "T" and must not be found by the second
    // search.
    foundation::TMemoryStream stream(std::string(offset, 'T') + "TPF0" + "PF0");
    EXPECT_EQ(receiver::FindStreamSignature(&stream), static_cast<int64_t>(offset));
    // The result is where the signature begins, but the stream is left behind it, ready for the
    // next search.
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(offset + 4));
    EXPECT_EQ(receiver::FindStreamSignature(&stream), -1);  // from where it stands
  }
  // Starts like a signature but is not completed, and the long rest holds no "T" to begin another.
  foundation::TMemoryStream none(std::string("TPF") + std::string(5000, 'F'));
  EXPECT_EQ(receiver::FindStreamSignature(&none), -1);
  EXPECT_EQ(receiver::FindStreamSignature(nullptr), -1);
}

TEST_F(ReceiverObjects, ReadStreamClassNameLeavesTheStreamAtItsStart) {
  struct Case {
    std::string bytes;
    std::string name;
  };
  // The last two streams contain zero bytes, so their length of 12 (4 + 1 + 4 + 3) is given
  // explicitly. A value that is not a string gives an empty name, not an error.
  const Case cases[] = {
      {StreamOf(*ModuleLinkLost()), "TReceiverEvent"},
      {std::string("TPF0\x0C\x03\0\0\0Abc", 12), "Abc"},   // a long string value
      {std::string("TPF0\x14\x03\0\0\0Abc", 12), ""},      // another kind of value
  };
  for (const Case& c : cases) {
    foundation::TMemoryStream stream(c.bytes);
    // Starting at 3 shows that the name is read from the beginning of the stream, wherever it
    // stood.
    stream.SetPosition(3);
    // Filled beforehand, so the case with the empty name proves that the old content is replaced.
    std::string name = "left over";
    EXPECT_NO_THROW(receiver::ReadStreamClassName(&stream, name));
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(stream.Position(), 0);
  }
  // In order: a wrong signature, nothing behind the signature, a name of 5 characters with 2
  // present, and too few bytes for a signature. These throw, and the position still goes back to
  // 0.
  for (const std::string bytes : {"TPX0\x06\x01" "A", "TPF0", "TPF0\x06\x05" "Ab", "TP"}) {
    foundation::TMemoryStream wrong(bytes);
    wrong.SetPosition(2);
    std::string name;
    EXPECT_THROW(receiver::ReadStreamClassName(&wrong, name), netmsg::EReadError) << bytes;
    EXPECT_EQ(wrong.Position(), 0);
  }
  std::string name = "left over";
  // A null stream does not throw but clears the name, so the caller is not left with an old one.
  receiver::ReadStreamClassName(nullptr, name);
  EXPECT_EQ(name, "");
}

}  // namespace receiver_objects_test
