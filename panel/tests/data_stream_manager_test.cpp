#include "panel/data_stream_manager.h"

#include "panel/default_file.h"
#include "platform/thread_messages.h"

#include "dsm_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace panel {
namespace data_stream_manager_test {

using testing::PutGroup;
using testing::SaveRecordType;
using testing::Store;
using testing::TempFolder;

constexpr int32_t kSolvanta = 173;

std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}



class DataStreamManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    dsm.ProductId = kSolvanta;
    store.Attach(dsm);
  }
  void TearDown() override { ResetYClassUserValues(); }

  // Defaults: user 1 and the user template (record 2), and the system options.
  void WriteDefaultFile() {
    TRecordTypeGroupList defaults;
    PutGroup(defaults, 3, 1, 0, {7, 7, 7}, {1, 2, 3});
    PutGroup(defaults, 3, 2, 0, {8, 8, 8}, {4, 5, 6});
    PutGroup(defaults, 14, 1, 2, {0}, {9});
    store.WriteDefaultFile(folder, defaults);
  }

  TempFolder folder;
  Store store;
  int owner = 0;
  TDataStreamManager dsm{&owner};
};

TEST_F(DataStreamManagerTest, StoredRecordTypesAndDefaultFileEndToEnd) {
  WriteDefaultFile();
  TRecordTypeList zones;
  zones.RecordType = 0;
  bool isNew = false;
  TEepromData* label = FindOrCreateGroup(*zones.GetDataStreamList(5, isNew), 12)->EepromData();
  label->SetFileEeprom({'F', 'R', 'O', 'N', 'T'});
  label->SetDeviceEeprom({'B', 'A', 'C', 'K'});
  store.recordTypes[0] = SaveRecordType(zones);

  TDynArray da;
  EXPECT_EQ(dsm.GetRecord(0, 5, 12, da, 5, 0, TDataType::dtFile), S_OK);
  EXPECT_EQ(da, (TDynArray{'F', 'R', 'O', 'N', 'T'}));
  EXPECT_EQ(dsm.GetRecord(0, 5, 12, da, 4, 0, TDataType::dtDevice), S_OK);
  EXPECT_EQ(da, (TDynArray{'B', 'A', 'C', 'K'}));
  EXPECT_EQ(store.recordTypeAsked, 1);

  // A user without programming of its own reads the user template, and is not stored.
  bool fromDefaults = false;
  ASSERT_TRUE(RetrieveRecordGroup(&dsm, 3, 7, 0, 3, da, fromDefaults, 0, false));
  EXPECT_TRUE(fromDefaults);
  EXPECT_EQ(da, (TDynArray{4, 5, 6}));
  // User 1 reads its own default and stores it in both images.
  ASSERT_TRUE(RetrieveRecordGroup(&dsm, 3, 1, 0, 3, da, fromDefaults, 0, false));
  EXPECT_TRUE(fromDefaults);
  TDynArray device;
  EXPECT_EQ(dsm.GetRecord(3, 1, 0, device, 3, 0, TDataType::dtDevice), S_OK);
  EXPECT_EQ(device, (TDynArray{1, 2, 3}));
  // The system options take the default into the file image only.
  ASSERT_TRUE(RetrieveRecordGroup(&dsm, 14, 1, 2, 1, da, fromDefaults, 0, false));
  EXPECT_EQ(da, TDynArray{9});
  TDynArray file;
  EXPECT_EQ(dsm.GetRecord(14, 1, 2, file, 1, 0, TDataType::dtFile), S_OK);
  EXPECT_EQ(file, TDynArray{9});
  EXPECT_EQ(dsm.GetRecord(14, 1, 2, device, 1, 0, TDataType::dtDevice), S_OK);
  EXPECT_EQ(device, TDynArray{0});  // the created group's fill byte
  EXPECT_EQ(store.defaultsAsked, 1);

  // A group that is present reads the current image; a length the table refuses gives false.
  ASSERT_TRUE(RetrieveRecordGroup(&dsm, 3, 1, 0, 3, da, fromDefaults, 0, false));
  EXPECT_FALSE(fromDefaults);
  EXPECT_FALSE(RetrieveRecordGroup(&dsm, 3, 1, 0, 4, da, fromDefaults, 0, false));
  // A seed byte is stored into the default image first and read back from it.
  ASSERT_TRUE(RetrieveRecordGroup(&dsm, 0, 9, 1, 1, da, fromDefaults, 5, true));
  EXPECT_TRUE(fromDefaults);
  EXPECT_EQ(da, TDynArray{5});
}

// A write that comes before any read of its record type must not hide what the owner stored
// for the other groups of that type: the next save would drop the panel's programming.
TEST_F(DataStreamManagerTest, AWriteBeforeAnyReadKeepsTheStoredRecordType) {
  TRecordTypeList zones;
  zones.RecordType = 0;
  bool isNew = false;
  TDataStreamList* zone5 = zones.GetDataStreamList(5, isNew);
  FindOrCreateGroup(*zone5, 12)->EepromData()->SetFileEeprom({'F', 'R', 'O', 'N', 'T'});
  FindOrCreateGroup(*zone5, 13)->EepromData()->SetFileEeprom({7});
  FindOrCreateGroup(*zones.GetDataStreamList(6, isNew), 12)->EepromData()->SetFileEeprom({'H', 'A', 'L', 'L'});
  store.recordTypes[0] = SaveRecordType(zones);

  struct Write {
    const char* name;
    std::function<void(TDataStreamManager&)> write;
  };
  const Write writes[] = {
      {"group bytes", [](TDataStreamManager& m) { m.SetRecord(0, 5, 12, TDynArray{'B', 'A', 'C', 'K'}, TDataType::dtFile); }},
      {"file and device", [](TDataStreamManager& m) { m.SetRecord(0, 5, 12, TDynArray{1}, TDynArray{2}); }},
      {"extra data", [](TDataStreamManager& m) {
         foundation::TMemoryStream extra;
         extra.Write("x", 1);
         extra.SetPosition(0);
         m.SetRecord(0, 5, 12, &extra);
       }},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.name);
    TDataStreamManager fresh{&owner};
    fresh.ProductId = kSolvanta;
    store.Attach(fresh);
    w.write(fresh);
    TDynArray da;
    EXPECT_EQ(fresh.GetRecord(0, 5, 13, da, 1, 0, TDataType::dtFile), S_OK);
    EXPECT_EQ(da, TDynArray{7});
    EXPECT_EQ(fresh.GetRecord(0, 6, 12, da, 4, 0, TDataType::dtFile), S_OK);
    EXPECT_EQ(da, (TDynArray{'H', 'A', 'L', 'L'}));
  }
}

TEST_F(DataStreamManagerTest, ReadingAMissingGroupCreatesItWithTheFillByte) {
  TDynArray da{9, 9};
  EXPECT_EQ(dsm.GetRecord(0, 1, 3, da, 3, 0xAA, TDataType::dtFile), E_FAIL);
  EXPECT_EQ(da, (TDynArray{9, 9, 0}));  // nothing from the group; resized with zeros
  TDynArray empty;
  EXPECT_EQ(dsm.GetRecord(0, 1, 4, empty, 2, 0xAA, TDataType::dtFile), E_FAIL);
  EXPECT_EQ(empty, (TDynArray{0, 0}));
  EXPECT_EQ(dsm.GetRecord(0, 1, 3, da, 3, 0, TDataType::dtDevice), S_OK);
  EXPECT_EQ(da, (TDynArray{0xAA, 0xAA, 0xAA}));
  TDynArray only{1, 2, 3, 4};
  EXPECT_EQ(dsm.GetRecord(0, 1, 3, only, 2, 0, TDataType::dtDeviceOnly), S_OK);
  EXPECT_EQ(only, (TDynArray{1, 2}));
  EXPECT_FALSE(dsm.Changed);
  EXPECT_EQ(store.different, 0);
}

TEST_F(DataStreamManagerTest, DifferentFlagsOfEveryFamily) {
  struct Case {
    const char* what;
    int32_t product;
    uint32_t type, record, group;
    bool differentAfterFileWrite;
  } cases[] = {
      {"YClass zone label", 173, 0, 1, 12, true},
      {"YClass zone RAM status", 173, 0, 1, 13, false},
      {"YClass zone past the range", 173, 0, 385, 12, false},
      {"YClass hardware settings (untracked type)", 173, 15, 1, 9, false},
      {"WQ/RT system block", 42014, 4096, 1, 0, true},
      {"OLA system block", 41251, 4352, 1, 0, true},
      {"OLA module group 1", 41251, 60, 1, 1, false},
      {"OLA module group 2 (untracked type)", 41251, 60, 1, 2, false},
      {"LP896 system block", 41845, 4608, 0, 0, true},
      {"LP896 past the range", 41845, 4608, 2, 0, false},
      {"WQ1550 zone", 45397, 1, 64, 6, true},
      {"WQ1550 template (untracked)", 45397, 16, 1, 0, false},
      {"no family", 999, 0, 1, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store s;
    int owner2 = 0;
    TDataStreamManager m(&owner2);
    s.Attach(m);
    m.ProductId = c.product;
    const TDynArray bytes{1, 2, 3};
    m.SetRecord(c.type, c.record, c.group, bytes, TDataType::dtFile);
    EXPECT_EQ(m.Changed, c.differentAfterFileWrite);
    EXPECT_EQ(s.different, c.differentAfterFileWrite ? 1 : 0);
    bool isNew = false;
    TRecordTypeList* rt = m.RTGList().GetRecordTypeList(static_cast<int32_t>(c.type), isNew);
    EXPECT_EQ(rt->Different, c.differentAfterFileWrite);
    // The panel's answer makes everything equal: flags and Changed clear, nothing fired.
    m.SetRecord(c.type, c.record, c.group, bytes, TDataType::dtDevice);
    EXPECT_FALSE(m.Changed);
    EXPECT_FALSE(rt->Different);
    EXPECT_EQ(s.different, c.differentAfterFileWrite ? 1 : 0);
  }
}

TEST_F(DataStreamManagerTest, RecordTypeFlagFollowsTheOtherRecords) {
  dsm.SetRecord(0, 1, 12, {1}, TDataType::dtFile);  // record 1 different
  EXPECT_TRUE(dsm.Changed);
  dsm.SetRecord(0, 385, 12, {1}, TDataType::dtFile);  // outside: never different itself
  bool isNew = false;
  TRecordTypeList* rt = dsm.RTGList().GetRecordTypeList(0, isNew);
  EXPECT_FALSE(rt->GetDataStreamList(385, isNew)->Different);
  EXPECT_TRUE(rt->Different);  // still, from record 1
  EXPECT_TRUE(dsm.Changed);
  EXPECT_EQ(store.different, 2);
  dsm.SetRecord(0, 1, 12, {1}, TDataType::dtFileAndDevice);
  EXPECT_FALSE(rt->Different);
  EXPECT_FALSE(dsm.Changed);
  // Equal images under the mask of the group's address range count as equal.
  dsm.SetRecord(0, 2, 3, {0x0F}, TDataType::dtDeviceOnly);
  bool created = false;
  rt->GetDataStreamList(2, created)->GetDataStream(3)->AddressRange()->BitsUsed = 0x0F;
  dsm.SetRecord(0, 2, 3, {0xFF}, TDataType::dtFile);
  EXPECT_FALSE(dsm.Changed);
  // An accepted read clears every flag on the way.
  dsm.SetRecord(0, 3, 12, {1}, TDataType::dtFile);
  EXPECT_TRUE(dsm.Changed);
  EXPECT_EQ(dsm.SetRecord(0, 3, 12, TDynArray{2}, TDynArray{3}), S_OK);
  EXPECT_FALSE(dsm.Changed);
  EXPECT_FALSE(rt->Different);
  EXPECT_EQ(dsm.SetRecord(0, 3, 99, TDynArray{2}, TDynArray{3}), E_FAIL);
}

TEST_F(DataStreamManagerTest, PseudoRecordSlices) {
  dsm.ProductId = 41251;
  TDataStream pseudo;
  pseudo.AddressRange()->RangeStart = 4;
  pseudo.AddressRange()->RangeEnd = 5;
  pseudo.AddressRange()->BitsUsed = 0xFF;
  TDynArray slice{1, 2};
  EXPECT_EQ(dsm.SetRecordDataBlockFromPseudoRecord(4352, 1, 0, &pseudo, slice, TDataType::dtFile), E_FAIL);
  dsm.SetRecord(4352, 1, 0, TDynArray(16, 0), TDataType::dtFileAndDevice);
  EXPECT_EQ(dsm.SetRecordDataBlockFromPseudoRecord(4352, 1, 0, &pseudo, slice, TDataType::dtFile), S_OK);
  TDynArray file;
  dsm.GetRecord(4352, 1, 0, file, 16, 0, TDataType::dtFile);
  EXPECT_EQ(file[4], 1);
  EXPECT_EQ(file[5], 2);
  EXPECT_TRUE(pseudo.EepromData()->EepromAreDifferent);
  EXPECT_TRUE(dsm.Changed);
  EXPECT_EQ(store.different, 1);
  dsm.SetRecord(4352, 1, 0, file, TDataType::dtDevice);
  EXPECT_TRUE(dsm.IsPseudoRecordDS_EepromAreDifferent(4352, 1, 0, &pseudo));
  EXPECT_FALSE(pseudo.EepromData()->EepromAreDifferent);
  EXPECT_FALSE(dsm.Changed);
  EXPECT_FALSE(dsm.IsPseudoRecordDS_EepromAreDifferent(4352, 1, 7, &pseudo));
}

TEST_F(DataStreamManagerTest, GuidWriteOfFileAndDeviceWritesBothAndNoFlag) {
  const platform::Guid guid = platform::CreateGuid();
  EXPECT_EQ(dsm.SetRecord(65539, guid, 4, 0, {1, 2}, TDataType::dtFileAndDevice), S_OK);
  TDynArray file, device;
  EXPECT_EQ(dsm.GetRecord(65539, guid, 4, 0, file, 2, 0, TDataType::dtFile), S_OK);
  EXPECT_EQ(dsm.GetRecord(65539, guid, 4, 0, device, 2, 0, TDataType::dtDevice), S_OK);
  EXPECT_EQ(file, (TDynArray{1, 2}));
  EXPECT_EQ(device, (TDynArray{1, 2}));
  EXPECT_EQ(dsm.SetRecord(0, guid, 4, 12, {1, 2}, TDataType::dtFile), S_OK);
  EXPECT_FALSE(dsm.Changed);
  EXPECT_EQ(store.different, 0);
}

TEST_F(DataStreamManagerTest, AStoredRecordTypeThatFailsToReadRaisesOnce) {
  TRecordTypeList users;
  users.RecordType = 3;
  bool isNew = false;
  FindOrCreateGroup(*users.GetDataStreamList(1, isNew), 0)->EepromData()->SetFileEeprom({1, 2, 3});
  std::string bytes = SaveRecordType(users);
  bytes.resize(bytes.size() - 6);  // cut inside the record list
  store.recordTypes[3] = bytes;
  TDynArray da;
  EXPECT_ANY_THROW(dsm.GetRecord(3, 1, 0, da, 3, 0, TDataType::dtFile));
  EXPECT_EQ(store.recordTypeAsked, 1);
  // The record type stays as far as it was read and is not asked for again.
  dsm.GetRecord(3, 1, 0, da, 3, 0, TDataType::dtFile);
  EXPECT_EQ(store.recordTypeAsked, 1);
  ASSERT_EQ(dsm.RTGList().Count(), 1);
  EXPECT_EQ(dsm.RTGList().Items(0)->RecordType, 3);

  // A stored form of another number is taken as the record type asked for, asked once.
  store.recordTypes[6] = SaveRecordType(users);
  dsm.GetRecord(6, 1, 0, da, 3, 0, TDataType::dtFile);
  EXPECT_EQ(da, (TDynArray{1, 2, 3}));
  dsm.GetRecord(6, 1, 0, da, 3, 0, TDataType::dtFile);
  EXPECT_EQ(store.recordTypeAsked, 2);
  EXPECT_EQ(dsm.RTGList().Count(), 2);

  store.recordTypes[4] = "RIFF, not a record type";
  EXPECT_ANY_THROW(dsm.GetRecordDSL(4, 1));
}

TEST_F(DataStreamManagerTest, DefaultsMissingAreAskedForOnce) {
  TDynArray da{5};
  EXPECT_EQ(dsm.GetRecordDefault(3, 9, 0, da, 3), E_FAIL);
  EXPECT_EQ(da, (TDynArray{0, 0, 0}));
  EXPECT_EQ(dsm.GetRecordDefault(3, 9, 1, da, 2), E_FAIL);
  EXPECT_EQ(store.defaultsAsked, 1);
  bool fromDefaults = true;
  EXPECT_TRUE(RetrieveRecordGroup(&dsm, 3, 9, 0, 3, da, fromDefaults, 0, false));
  EXPECT_FALSE(fromDefaults);
}

TEST_F(DataStreamManagerTest, LabelsAndSerials) {
  TDynArray da;
  dsm.SetNewLabelFormatWithBlancs(std::string(31, 'A'), 0, 1, 12, da, 32);
  TDynArray file;
  EXPECT_EQ(dsm.GetRecord(0, 1, 12, file, 32, 0, TDataType::dtFile), S_OK);
  ASSERT_EQ(file.size(), 32u);
  EXPECT_EQ(file.back(), ' ');
  TDynArray untouched;
  dsm.SetNewLabelFormatWithBlancs(std::string(32, 'B'), 0, 2, 12, untouched, 32);
  EXPECT_TRUE(untouched.empty());
  EXPECT_EQ(dsm.GetRecord(0, 2, 12, file, 32, 0, TDataType::dtFile), E_FAIL);

  struct Serial {
    const char* text;
    bool set;
  } serials[] = {{"00000A", true}, {"000000", false}, {"12000000", false}, {"12000100", true}, {"1234567", false}};
  for (const Serial& s : serials) EXPECT_EQ(IsSerialNoSet(s.text), s.set) << s.text;

  TDynArray a;
  TDataStreamManager::NullTerminatedStringToDynArray("ABCD", a, 4);
  EXPECT_EQ(a, (TDynArray{'A', 'B', 'C', 0}));
  TDataStreamManager::NullTerminatedStringToDynArray("", a, 0);
  EXPECT_EQ(a, TDynArray{0});
  const platform::Guid guid = platform::CreateGuid();
  TDataStreamManager::GuidToDynArray(guid, a);
  EXPECT_EQ(TDataStreamManager::DynArrayToGuid(a), guid);
  a.pop_back();
  EXPECT_EQ(TDataStreamManager::DynArrayToGuid(a), platform::Guid{});
}

// A 32-byte label group: the text, then zero bytes (bytes) or blanks (blanks).
TDynArray bytes(std::string text) {
  text.resize(32, '\0');
  return TDynArray(text.begin(), text.end());
}
TDynArray blanks(std::string text) {
  text.resize(32, ' ');
  return TDynArray(text.begin(), text.end());
}

// Label padding after a read works on each image's own bytes: an offline edit (file image
// unlike the device image) stays different, alike images stay alike and not different.
TEST_F(DataStreamManagerTest, LabelPaddingKeepsEachImageItsOwnLabel) {
  struct Case {
    const char* what;
    TDynArray file, device;
    const TDynArray* defaultLabel;
    TDynArray fileAfter, deviceAfter;
    bool different;
  };
  const TDynArray fromDefaults = bytes("Lobby");
  // A control character deep among the blanks, the first of a run of eight.
  TDynArray deep = blanks("Tab");
  deep[16] = 0x01;
  const Case cases[] = {
      {"offline edit", bytes("Edited"), bytes("Panel"), nullptr, blanks("Edited"), blanks("Panel"), true},
      {"alike, zero-padded", bytes("Hall"), bytes("Hall"), nullptr, blanks("Hall"), blanks("Hall"), false},
      {"alike, empty", bytes(""), bytes(""), nullptr, blanks(""), blanks(""), false},
      {"full length stays", TDynArray(32, 'F'), TDynArray(32, 'F'), nullptr, TDynArray(32, 'F'), TDynArray(32, 'F'),
       false},
      {"trailing control characters", bytes("Tab\t\x01"), blanks("Tab"), nullptr, blanks("Tab"), blanks("Tab"), false},
      {"a control character among the blanks", blanks("Tab\t"), blanks("Tab"), nullptr, blanks("Tab"), blanks("Tab"),
       false},
      {"a control character deep among the blanks", deep, blanks("Tab"), nullptr, blanks("Tab"), blanks("Tab"),
       false},
      {"taken from the defaults", bytes(""), bytes(""), &fromDefaults, blanks("Lobby"), blanks("Lobby"), false},
  };
  uint32_t record = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dsm.SetRecord(0, record, 12, c.device, TDataType::dtFileAndDevice);
    dsm.SetRecord(0, record, 12, c.file, TDataType::dtFile);
    int changes = 0;
    dsm.OnDataDifferent = [&](void*) { ++changes; };
    dsm.PadLabelWithBlancs(0, record, 12, 32, c.defaultLabel);
    dsm.OnDataDifferent = nullptr;
    TDynArray file, device;
    dsm.GetRecord(0, record, 12, file, 32, 0, TDataType::dtFile);
    dsm.GetRecord(0, record, 12, device, 32, 0, TDataType::dtDevice);
    EXPECT_EQ(file, c.fileAfter);
    EXPECT_EQ(device, c.deviceAfter);
    EXPECT_EQ(dsm.GetRecordDSL(0, record)->GetDataStream(12)->EepromData()->EepromAreDifferent, c.different);
    ++record;
  }
  // A group the store lacks stays missing.
  dsm.PadLabelWithBlancs(0, 99, 12, 32);
  EXPECT_EQ(dsm.GetRecordDSL(0, 99)->GetDataStream(12), nullptr);
}

// A label's extent at every length and every place of its first zero byte, among bytes a
// word-wise search could take for zero (0x01 and 0x80 next to the zero, 0xFF, blanks), judged
// as a plain byte-by-byte walk judges it.
TEST(DataStreamManagerLabels, ExtentFindsTheFirstZeroByteWhereverItIs) {
  const uint8_t fillers[] = {0x01, 0x80, 0xFF, 0x20, 'A'};
  for (size_t count = 0; count <= 40; ++count)
    for (size_t zero = 0; zero <= count; ++zero)
      for (const uint8_t filler : fillers) {
        std::vector<uint8_t> bytes(count + 8, 0x01);  // beyond Count: never a zero to find
        for (size_t i = 0; i < count; ++i) bytes[i] = i % 3 == 0 ? filler : static_cast<uint8_t>('a' + i % 26);
        if (zero < count) {
          bytes[zero] = 0;
          if (zero + 1 < count) bytes[zero + 1] = 0x01;
          if (zero > 0) bytes[zero - 1] = 0x80;
        }
        SCOPED_TRACE(::testing::Message() << "count " << count << ", zero at " << zero << ", filler " << int(filler));
        EXPECT_EQ(TDataStreamManager::FirstZeroByte(bytes.data(), count), zero);
        size_t end = zero;
        bool blanks = count > 0 && zero == count;  // nothing at all is no padded label
        while (end > 0 && bytes[end - 1] <= 32) blanks = bytes[--end] == 32 && blanks;
        const TDataStreamManager::TLabelExtent x =
            TDataStreamManager::LabelExtent(std::span<const uint8_t>(bytes.data(), count));
        EXPECT_EQ(x.End, end);
        EXPECT_EQ(x.Padded, blanks);
      }
}

// Differing images whose labels are both padded write nothing, however often padded; a
// change of either image afterwards (whichever way it is made) has the next padding pad the
// changed label, as a first one would (so any answer kept about the images must go with it).
TEST_F(DataStreamManagerTest, LabelPaddingJudgesAgainAfterAnImageChanges) {
  const TDynArray edit = bytes("Edit2");
  TDSMemoryStream unpadded;
  unpadded.SetBytes(edit);
  struct Change {
    const char* what;
    std::function<void(TEepromData&)> change;
    bool fileChanged;  // else the device image
  };
  const Change changes[] = {
      {"SetRecord, file", [&](TEepromData&) { dsm.SetRecord(0, 1, 12, edit, TDataType::dtFile); }, true},
      {"SetRecord, device", [&](TEepromData&) { dsm.SetRecord(0, 1, 12, edit, TDataType::dtDeviceOnly); }, false},
      {"file image in place", [&](TEepromData& e) { std::memcpy(e.FileData().Memory(), edit.data(), 32); }, true},
      {"device image in place", [&](TEepromData& e) { std::memcpy(e.DeviceData().Memory(), edit.data(), 32); },
       false},
      {"file bytes replaced", [&](TEepromData& e) { e.ReplaceFileEepromBytes(0, &unpadded); }, true},
      {"device bytes replaced", [&](TEepromData& e) { e.ReplaceDeviceEepromBytes(0, &unpadded); }, false},
      {"file block", [&](TEepromData& e) { e.SetFileEepromBlock(0, std::span<const uint8_t>(edit), 0xFF); }, true},
      {"device image set", [&](TEepromData& e) { e.SetDeviceEeprom(edit); }, false},
  };
  for (const bool view : {false, true}) {
    for (const Change& c : changes) {
      SCOPED_TRACE(std::string(c.what) + (view ? ", read in place" : ", padded"));
      dsm.SetRecord(0, 1, 12, blanks("Panel"), TDataType::dtFileAndDevice);
      dsm.SetRecord(0, 1, 12, blanks("Edited"), TDataType::dtFile);
      auto pad = [&] {
        if (view) {
          bool fromDefaults = false;
          ASSERT_TRUE(RetrieveLabelGroupView(&dsm, 0, 1, 12, 32, fromDefaults, false, [](std::span<const uint8_t>) {}));
        } else {
          dsm.PadLabelWithBlancs(0, 1, 12, 32);
        }
      };
      int writes = 0;
      dsm.OnDataDifferent = [&](void*) { ++writes; };
      pad();
      pad();  // judged already: nothing written
      EXPECT_EQ(writes, 0);
      c.change(*dsm.GetRecordDSL(0, 1)->GetDataStream(12)->EepromData());
      pad();
      dsm.OnDataDifferent = nullptr;
      TDynArray file, device;
      dsm.GetRecord(0, 1, 12, file, 32, 0, TDataType::dtFile);
      dsm.GetRecord(0, 1, 12, device, 32, 0, TDataType::dtDevice);
      EXPECT_EQ(file, c.fileChanged ? blanks("Edit2") : blanks("Edited"));
      EXPECT_EQ(device, c.fileChanged ? blanks("Panel") : blanks("Edit2"));
    }
  }
}

// A label read pads the store's label group on the group the read found: each image in its
// own bytes, a label the store lacked (read from the defaults) into both, none from the
// default image itself. The read that hands the bytes to a decoder (in place where it can,
// before the padding rewrites them) gives it the bytes the copying read gives and pads alike.
TEST_F(DataStreamManagerTest, LabelReadPadsTheGroupItRead) {
  TRecordTypeGroupList defaults;
  PutGroup(defaults, 0, 3, 12, bytes("Lobby"), bytes("Lobby"));
  PutGroup(defaults, 0, 13, 12, bytes("Lobby"), bytes("Lobby"));
  store.WriteDefaultFile(folder, defaults);
  struct Case {
    const char* what;
    uint32_t record;
    bool stored, isDefault;
    TDynArray file, device;  // the store's images before, when stored
    TDynArray read, fileAfter, deviceAfter;
    bool fromDefaults;
  };
  const Case cases[] = {
      {"offline edit", 1, true, false, bytes("Edited"), bytes("Panel"), bytes("Edited"), blanks("Edited"),
       blanks("Panel"), false},
      {"alike", 2, true, false, bytes("Hall"), bytes("Hall"), bytes("Hall"), blanks("Hall"), blanks("Hall"), false},
      {"taken from the defaults", 3, false, false, {}, {}, bytes("Lobby"), blanks("Lobby"), blanks("Lobby"), true},
      {"the default image read", 4, true, true, bytes("Edited"), bytes("Panel"), TDynArray(32, 0), bytes("Edited"),
       bytes("Panel"), false},
      {"padded, the device image not", 5, true, false, blanks("Edited"), bytes("Panel"), blanks("Edited"),
       blanks("Edited"), blanks("Panel"), false},
      {"alike and padded", 6, true, false, blanks("Hall"), blanks("Hall"), blanks("Hall"), blanks("Hall"),
       blanks("Hall"), false},
  };
  for (const bool decoded : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (decoded ? ", decoded" : ", copied"));
      const uint32_t record = decoded ? c.record + 10 : c.record;
      if (c.stored) {
        dsm.SetRecord(0, record, 12, c.device, TDataType::dtFileAndDevice);
        dsm.SetRecord(0, record, 12, c.file, TDataType::dtFile);
      }
      TDynArray da;
      bool fromDefaults = false;
      if (decoded) {
        int decodes = 0;
        ASSERT_TRUE(RetrieveLabelGroupView(&dsm, 0, record, 12, 32, fromDefaults, c.isDefault,
                                           [&](std::span<const uint8_t> Bytes) {
                                             da.assign(Bytes.begin(), Bytes.end());
                                             ++decodes;
                                           }));
        EXPECT_EQ(decodes, 1);
      } else {
        ASSERT_TRUE(RetrieveLabelGroup(&dsm, 0, record, 12, 32, da, fromDefaults, c.isDefault));
      }
      EXPECT_EQ(da, c.read);
      EXPECT_EQ(fromDefaults, c.fromDefaults);
      TDynArray file, device;
      dsm.GetRecord(0, record, 12, file, 32, 0, TDataType::dtFile);
      dsm.GetRecord(0, record, 12, device, 32, 0, TDataType::dtDevice);
      EXPECT_EQ(file, c.fileAfter);
      EXPECT_EQ(device, c.deviceAfter);
    }
  }
}

// Record 2 of record type 3 read (groups 0 to Groups - 1) and written (group Groups) on a
// manager holding it and on one without holds, after the same changes: the answers, the bytes
// and the whole store agree.
void ExpectHeldRecordAnswersAsUnheld(TDataStreamManager& With, TDataStreamManager& Without, uint32_t Groups) {
  for (uint32_t group = 0; group < Groups; ++group) {
    TDynArray heldRead, plainRead;
    EXPECT_EQ(With.GetRecord(3, 2, group, heldRead, 1, 5, TDataType::dtFile),
              Without.GetRecord(3, 2, group, plainRead, 1, 5, TDataType::dtFile));
    EXPECT_EQ(heldRead, plainRead);
  }
  EXPECT_EQ(With.SetRecord(3, 2, Groups, {42}, TDataType::dtFile), S_OK);
  Without.SetRecord(3, 2, Groups, {42}, TDataType::dtFile);
  TDSMemoryStream withBytes, withoutBytes;
  With.RTGList().SaveToStream(withBytes);
  Without.RTGList().SaveToStream(withoutBytes);
  EXPECT_EQ(withBytes.Bytes(), withoutBytes.Bytes());
}

// A record held keeps a read's answers those of a manager without the hold, whatever
// reshapes the store between two reads of the held record: each change is made on both, and
// the held record read again.
TEST(DataStreamManagerHold, AHeldRecordIsFoundAgainAfterTheStoreChanges) {
  using TChange = std::function<void(TDataStreamManager&)>;
  auto type = [](TDataStreamManager& M) { return M.RTGList().Items(0); };
  auto held = [type](TDataStreamManager& M) { return type(M)->FindDataStreamList(2); };
  auto record = [](int32_t No, uint8_t Byte) {
    auto added = std::make_unique<TDataStreamList>();
    added->RecordNo = No;
    FindOrCreateGroup(*added, 0)->EepromData()->SetFileEeprom({Byte});
    return added;
  };
  const std::pair<const char*, TChange> changes[] = {
      {"deleted by the manager", [](TDataStreamManager& M) { M.DeleteRecordNo(3, 2); }},
      {"removed from its record type", [held, type](TDataStreamManager& M) { type(M)->Remove(held(M)); }},
      {"taken out of its record type", [held, type](TDataStreamManager& M) { type(M)->Extract(held(M)); }},
      {"renumbered in place", [held](TDataStreamManager& M) { held(M)->RecordNo = 7; }},
      {"its record type renumbered", [type](TDataStreamManager& M) { type(M)->RecordType = 9; }},
      {"its record type cleared", [type](TDataStreamManager& M) { type(M)->Clear(); }},
      {"its record type deleted", [](TDataStreamManager& M) { M.RTGList().Delete(0); }},
      {"the image cleared", [](TDataStreamManager& M) { M.RTGList().Clear(); }},
      {"another record of its number put first",
       [type, record](TDataStreamManager& M) { type(M)->Insert(0, record(2, 99)); }},
      {"a record appended", [type, record](TDataStreamManager& M) { type(M)->Add(record(8, 8)); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    TDataStreamManager with(nullptr), without(nullptr);
    for (TDataStreamManager* m : {&with, &without})
      for (uint8_t no = 1; no <= 3; ++no) PutGroup(m->RTGList(), 3, no, 0, {no}, {no});
    const TDataStreamManager::TRecordHold hold(&with, 3, 2);
    TDynArray da;
    ASSERT_EQ(with.GetRecord(3, 2, 0, da, 1, 0, TDataType::dtFile), S_OK);
    ASSERT_EQ(da, TDynArray{2});
    change(with);
    change(without);
    ExpectHeldRecordAnswersAsUnheld(with, without, 2);
  }
}

// Holds nest: an inner hold on the same record, on another record of its record type or on
// another record type, whose work reshapes the store, leaves the outer hold's reads and
// writes answering as a manager without holds.
TEST(DataStreamManagerHold, AnOuterHoldAnswersAsNoneAfterAnInnerOne) {
  using TChange = std::function<void(TDataStreamManager&)>;
  auto type = [](TDataStreamManager& M) { return M.RTGList().Items(0); };
  auto held = [type](TDataStreamManager& M) { return type(M)->FindDataStreamList(2); };
  const std::pair<const char*, TChange> changes[] = {
      {"nothing", [](TDataStreamManager&) {}},
      {"the outer record deleted", [](TDataStreamManager& M) { M.DeleteRecordNo(3, 2); }},
      {"the outer record renumbered", [held](TDataStreamManager& M) { held(M)->RecordNo = 7; }},
      {"its record type cleared", [type](TDataStreamManager& M) { type(M)->Clear(); }},
      {"its record type deleted", [](TDataStreamManager& M) { M.RTGList().Delete(0); }},
      {"a group written", [](TDataStreamManager& M) { M.SetRecord(3, 2, 0, {77}, TDataType::dtFile); }},
  };
  const std::pair<uint32_t, uint32_t> inners[] = {{3, 2}, {3, 1}, {4, 1}};
  for (const auto& [innerType, innerNo] : inners) {
    for (const auto& [what, change] : changes) {
      SCOPED_TRACE(std::string(what) + ", inner hold " + std::to_string(innerType) + "/" + std::to_string(innerNo));
      TDataStreamManager with(nullptr), without(nullptr);
      for (TDataStreamManager* m : {&with, &without}) {
        for (uint8_t no = 1; no <= 3; ++no) PutGroup(m->RTGList(), 3, no, 0, {no}, {no});
        PutGroup(m->RTGList(), 4, 1, 0, {41}, {41});
      }
      const TDataStreamManager::TRecordHold outer(&with, 3, 2);
      TDynArray da;
      ASSERT_EQ(with.GetRecord(3, 2, 0, da, 1, 0, TDataType::dtFile), S_OK);
      {
        const TDataStreamManager::TRecordHold inner(&with, innerType, innerNo);
        TDynArray innerRead, plainRead;
        EXPECT_EQ(with.GetRecord(innerType, innerNo, 0, innerRead, 1, 0, TDataType::dtFile),
                  without.GetRecord(innerType, innerNo, 0, plainRead, 1, 0, TDataType::dtFile));
        EXPECT_EQ(innerRead, plainRead);
        change(with);
        change(without);
        with.SetRecord(innerType, innerNo, 1, {5}, TDataType::dtFile);
        without.SetRecord(innerType, innerNo, 1, {5}, TDataType::dtFile);
      }
      ExpectHeldRecordAnswersAsUnheld(with, without, 3);
    }
  }
}

// The writes of a held record leave the flags, Changed, the owner's calls and the bytes that
// the same writes leave without a hold, in every family and when the product or the YClass
// user count (the users' highest record) changes while the record is held or between the
// holds of records written one after another (the family's tracking noted by one hold's
// writes serves the next hold's).
TEST(DataStreamManagerHold, AHeldRecordsWritesKeepTheFlagsOfUnheldOnes) {
  struct TStep {
    uint32_t group = 0;
    TDynArray bytes;
    TDataType type = TDataType::dtFile;
    int32_t product = 0;     // not 0: the product becomes this before the write
    uint32_t userCount = 0;  // not 0: the YClass user count becomes this before the write
    // Set: from this step on the writes go to this record type and record, in a hold of its
    // own (the hold before ends first).
    std::optional<std::pair<uint32_t, uint32_t>> next = std::nullopt;
  };
  struct Case {
    const char* what;
    int32_t product;
    uint32_t type, record;
    std::vector<TStep> steps;
  } cases[] = {
      {"YClass zone: tracked label, untracked status, the answer",
       173, 0, 1, {{12, {1}}, {13, {2}}, {12, {3}, TDataType::dtDevice}, {12, {4}, TDataType::dtDeviceOnly}}},
      {"YClass zone past the range", 173, 0, 385, {{12, {1}}, {12, {1}, TDataType::dtFileAndDevice}}},
      {"YClass untracked record type", 173, 15, 1, {{9, {1}}, {9, {2}}}},
      {"OLA system block", 41251, 4352, 1, {{0, {1}}, {0, {1}, TDataType::dtFileAndDevice}, {0, {2}}}},
      {"LP896 past the range", 41845, 4608, 2, {{0, {1}}, {1, {2}}}},
      {"WQ1550 zone", 45397, 1, 64, {{6, {1}}, {6, {1}, TDataType::dtDevice}, {7, {3}}}},
      {"no family", 999, 0, 1, {{12, {1}}, {12, {2}}}},
      {"the product changed while held", 173, 0, 1, {{12, {1}}, {12, {2}, TDataType::dtFile, 999}, {13, {3}}}},
      {"a user past the user count set while held",
       173, 3, 3000, {{9, {1}}, {9, {2}, TDataType::dtFile, 0, 1000}, {10, {3}}, {9, {4}, TDataType::dtFile, 0, 4000}}},
      {"users held one after another, the user count set between them",
       173, 3, 2999,
       {{9, {1}}, {9, {2}, TDataType::dtFile, 0, 1000, std::pair{3u, 3000u}}, {10, {3}},
        {9, {4}, TDataType::dtFile, 0, 4000, std::pair{3u, 3001u}}}},
      {"records of other record types held one after another",
       173, 0, 1,
       {{12, {1}}, {1, {2}, TDataType::dtFile, 0, 0, std::pair{3u, 1u}}, {9, {3}, TDataType::dtFile, 0, 0, std::pair{15u, 1u}},
        {12, {4}, TDataType::dtFile, 0, 0, std::pair{0u, 2u}}, {0, {5}, TDataType::dtFile, 0, 0, std::pair{6u, 0u}},
        {0, {6}, TDataType::dtFile, 0, 0, std::pair{6u, 1u}}}},
      {"the product changed between the holds",
       173, 0, 1, {{12, {1}}, {12, {2}, TDataType::dtFile, 999, 0, std::pair{0u, 2u}}, {12, {3}, TDataType::dtFile, 173, 0, std::pair{0u, 3u}}}},
  };
  // The flags of every record type, record and group of the store.
  auto marks = [](TDataStreamManager& M, const Case&) {
    std::string text = "changed " + std::to_string(M.Changed);
    for (int t = 0; t < M.RTGList().Count(); ++t) {
      TRecordTypeList* type = M.RTGList().Items(t);
      text += " type " + std::to_string(type->RecordType) + ":" + std::to_string(type->Different);
      for (int r = 0; r < type->Count(); ++r) {
        TDataStreamList* record = type->Items(r);
        text += " record " + std::to_string(record->RecordNo) + ":" + std::to_string(record->Different);
        for (int g = 0; g < record->Count(); ++g)
          text += " group " + std::to_string(record->Items(g)->GroupID) + ":" +
                  std::to_string(record->Items(g)->EepromData()->EepromAreDifferent);
      }
    }
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int withCalls = 0, withoutCalls = 0;
    TDataStreamManager with(nullptr), without(nullptr);
    with.OnDataDifferent = [&withCalls](void*) { ++withCalls; };
    without.OnDataDifferent = [&withoutCalls](void*) { ++withoutCalls; };
    for (TDataStreamManager* m : {&with, &without}) {
      m->ProductId = c.product;
      // Another record of the type, different, so the record type's flag has a neighbour.
      PutGroup(m->RTGList(), static_cast<int32_t>(c.type), static_cast<int32_t>(c.record) + 1, 0, {1}, {2});
    }
    {
      uint32_t type = c.type, record = c.record;
      std::optional<TDataStreamManager::TRecordHold> hold;
      hold.emplace(&with, type, record);
      for (size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const TStep& step = c.steps[i];
        if (step.next) {
          hold.reset();
          std::tie(type, record) = *step.next;
          hold.emplace(&with, type, record);
        }
        if (step.product) with.ProductId = without.ProductId = step.product;
        if (step.userCount) SetYClassUserValues(step.userCount, 74, 16);
        EXPECT_EQ(with.SetRecord(type, record, step.group, step.bytes, step.type),
                  without.SetRecord(type, record, step.group, step.bytes, step.type));
        EXPECT_EQ(marks(with, c), marks(without, c));
        EXPECT_EQ(withCalls, withoutCalls);
      }
    }
    ResetYClassUserValues();
    TDSMemoryStream withBytes, withoutBytes;
    with.RTGList().SaveToStream(withBytes);
    without.RTGList().SaveToStream(withoutBytes);
    EXPECT_EQ(withBytes.Bytes(), withoutBytes.Bytes());
  }
}

// A read that hands out the group's bytes in place answers as the read into an array, on
// twin stores: the bytes, the answer, the defaults flag and the store it leaves.
TEST(DataStreamManagerView, AReadInPlaceAnswersAsTheCopy) {
  struct Case {
    const char* what;
    TDynArray file;  // the group's file image before; empty: the group is missing
    uint32_t length;
    bool isDefault, useFileEeprom;
    TDataType internal;
  };
  const Case cases[] = {
      {"the image as long as asked", {1, 2, 3}, 3, false, true, TDataType::dtFile},
      {"a longer image", {1, 2, 3, 4}, 3, false, true, TDataType::dtFile},
      {"a shorter image", {1}, 3, false, true, TDataType::dtFile},
      {"a missing group", {}, 3, false, true, TDataType::dtFile},
      {"the default image", {1, 2, 3}, 3, true, true, TDataType::dtFile},
      {"the device image", {1, 2, 3}, 3, false, true, TDataType::dtDevice},
      {"the temp-file image", {1, 2, 3}, 3, false, false, TDataType::dtFile},
      {"no length", {1, 2, 3}, 0, false, true, TDataType::dtFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDataStreamManager viewed(nullptr), copied(nullptr);
    for (TDataStreamManager* m : {&viewed, &copied}) {
      m->UseFileEeprom = c.useFileEeprom;
      m->InternalDataType = c.internal;
      // A record type and group no panel table knows: the length asked for stands.
      if (!c.file.empty()) {
        // A longer image first: a shorter one may keep its room and the bytes beyond it.
        PutGroup(m->RTGList(), 70000, 1, 0, TDynArray(8, 0xEE), {9, 8, 7});
        PutGroup(m->RTGList(), 70000, 1, 0, c.file, {9, 8, 7});
        FindOrCreateGroup(*m->GetRecordDSL(70000, 1), 0)->EepromData()->SetTempFileEeprom({6, 5, 4});
      }
      m->SetRecordDefault(70000, 1, 0, {4, 4, 4});
    }
    std::span<const uint8_t> view;
    TDynArray spare, copy;
    bool viewDefaults = true, copyDefaults = true;
    const bool viewOk =
        RetrieveRecordGroupView(&viewed, 70000, 1, 0, c.length, view, spare, viewDefaults, c.isDefault);
    const bool copyOk = RetrieveRecordGroup(&copied, 70000, 1, 0, c.length, copy, copyDefaults, 0, c.isDefault);
    EXPECT_EQ(viewOk, copyOk);
    if (viewOk) {
      EXPECT_EQ(TDynArray(view.begin(), view.end()), copy);
    }
    EXPECT_EQ(viewDefaults, copyDefaults);
    TDSMemoryStream viewedBytes, copiedBytes;
    viewed.RTGList().SaveToStream(viewedBytes);
    copied.RTGList().SaveToStream(copiedBytes);
    EXPECT_EQ(viewedBytes.Bytes(), copiedBytes.Bytes());
  }
}

TEST_F(DataStreamManagerTest, DumpMatchesItsGoldenTextAndIsPrivate) {
  dsm.SetRecord(0, 1, 1, {1}, TDataType::dtFile);
  dsm.SetRecord(0, 1, 12, {0xAB, 0x0C}, TDataType::dtDeviceOnly);
  dsm.SetRecord(3, 1000, 8, {0x31, 0x32}, TDataType::dtFile);
  dsm.SetRecord(70000, 2, 65536, {0xFF}, TDataType::dtFile);
  const std::string name = folder.File("dump.txt");
  dsm.DumpRecordsToFile(dsm.RTGList(), TDataType::dtFile, name);
  EXPECT_EQ(ReadAll(name),
            "RECORD TYPE UNKNOWN:  RecType = 70000, RecNo = 002, GroupID = 65536, Data = FF \r\n"
            "USER:  RecType = 003, RecNo = 1000, GroupID = 008, Data = 31 32 \r\n"
            "ZONE:  RecType = 000, RecNo = 001, GroupID = 001, Data = 01 \r\n");
  struct stat st {};
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  dsm.DumpRecordsToFile(dsm.RTGList(), TDataType::dtDevice, name);
  EXPECT_EQ(ReadAll(name), "ZONE:  RecType = 000, RecNo = 001, GroupID = 012, Data = AB 0C \r\n");

  const std::string none = folder.File("none.txt");
  dsm.DumpRecordsToFile(dsm.RTGList(), TDataType::dtFileAndDevice, none);
  TRecordTypeGroupList empty;
  dsm.DumpRecordsToFile(empty, TDataType::dtFile, none);
  EXPECT_FALSE(std::filesystem::exists(none));
  EXPECT_ANY_THROW(dsm.DumpRecordsToFile(dsm.RTGList(), TDataType::dtFile, folder.File("no/such/dump.txt")));
}

// A platform message loop standing in for the main thread: tasks arrive as thread messages.
class MainLoop {
 public:
  static constexpr uint32_t kRun = platform::WM_USER + 49;
  MainLoop() {
    std::promise<platform::ThreadId> started;
    auto id = started.get_future();
    thread_ = std::thread([&started] {
      platform::EnsureMessageQueue();
      started.set_value(platform::CurrentThreadId());
      platform::ThreadMessage message;
      while (platform::GetMessage(message)) {
        if (message.message != kRun) continue;
        std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(message.lParam));
        (*task)();
      }
    });
    id_ = id.get();
  }
  ~MainLoop() {
    platform::PostThreadMessage(id_, platform::WM_QUIT, 0, 0);
    thread_.join();
  }
  platform::ThreadId id() const { return id_; }
  void Post(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    if (!platform::PostThreadMessage(id_, kRun, 0, reinterpret_cast<intptr_t>(heap))) delete heap;
  }
  TDSMSaveThread::TMainThreadExecutor Executor() {
    return [this](std::function<void()> task) { Post(std::move(task)); };
  }

 private:
  std::thread thread_;
  platform::ThreadId id_ = 0;
};

TEST(DSMSaveThread, SavesEveryRecordTypeOnTheMainThread) {
  MainLoop loop;
  int owner = 0;
  std::vector<int32_t> saved;  // touched on the main thread only
  bool offMain = false;
  std::promise<void> ended;
  {
    TDSMSaveThread worker(5, &owner, loop.Executor());
    worker.OnSaveRecordType = [&](void* sender, int32_t index, bool& ok) {
      offMain |= platform::CurrentThreadId() != loop.id() || sender != &owner;
      saved.push_back(index);
      ok = true;
    };
    worker.OnTerminate = [&](void*) { ended.set_value(); };
    worker.Start();
    ASSERT_EQ(ended.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  }
  std::promise<void> drained;
  loop.Post([&] { drained.set_value(); });
  drained.get_future().wait();
  EXPECT_EQ(saved, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(offMain);
}

TEST(DSMSaveThread, AFailedSaveEndsTheWalk) {
  MainLoop loop;
  std::vector<int32_t> saved;
  TDSMSaveThread worker(5, nullptr, loop.Executor());
  worker.OnSaveRecordType = [&](void*, int32_t index, bool& ok) {
    saved.push_back(index);
    ok = index < 1;
  };
  std::promise<void> ended;
  worker.OnTerminate = [&](void*) { ended.set_value(); };
  worker.Start();
  ASSERT_EQ(ended.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(saved, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(worker.Terminated());
}

// Stop and join from the main thread while the worker waits for its next call there.
TEST(DSMSaveThread, StopFromTheMainThreadMidRunDoesNotHang) {
  MainLoop loop;
  std::vector<int32_t> saved;
  auto worker = std::make_unique<TDSMSaveThread>(1000, nullptr, loop.Executor());
  std::promise<void> stopped;
  worker->OnSaveRecordType = [&](void*, int32_t index, bool& ok) {
    saved.push_back(index);
    ok = true;
    if (index == 1) {
      // Queued before the worker's next call: the main thread is busy stopping when the
      // worker's call for index 2 waits behind it.
      loop.Post([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        worker->Stop();
        stopped.set_value();
      });
    }
  };
  worker->Start();
  if (stopped.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "stopping from the main thread hangs";
    std::_Exit(1);
  }
  EXPECT_EQ(saved, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(worker->Terminated());
  worker.reset();
}

}  // namespace data_stream_manager_test
}  // namespace panel
