// The fills' read-ahead hints: the record a hint is asked for by number is that record or
// none, never another, over stores numbered in different ways, and is found again when the
// store's record types change; the hints leave the store's bytes as they were.
#include "panel/families/solvanta/list_prefetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace panel::list_prefetch_test {

using list_prefetch::TStoredRecords;

constexpr uint32_t kType = 5;

// Records of Type with the numbers Numbers, in that order (a number twice: two records), each
// with groups 0 and 1 holding a byte of its own in both images.
void AddRecords(TDataStreamManager& Store, uint32_t Type, const std::vector<int32_t>& Numbers) {
  bool isNew = false;
  TRecordTypeList* type = Store.RTGList().GetRecordTypeList(static_cast<int32_t>(Type), isNew);
  for (const int32_t no : Numbers) {
    auto record = std::make_unique<TDataStreamList>();
    record->RecordNo = no;
    TDataStreamList* added = record.get();
    type->Insert(type->Count(), std::move(record));
    for (const int32_t group : {0, 1}) {
      auto stream = std::make_unique<TDataStream>();
      stream->GroupID = group;
      TDataStream* made = stream.get();
      added->Add(std::move(stream));
      made->EepromData()->SetFileEeprom({static_cast<uint8_t>(no + group)});
      made->EepromData()->SetDeviceEeprom({static_cast<uint8_t>(no + group + 100)});
    }
  }
}

struct Row {
  const char* what;
  std::vector<int32_t> numbers;
  bool withoutGap;  // numbered on from the first without a gap or a repeat: every one found
};

const Row kRows[] = {
    {"1 to 6", {1, 2, 3, 4, 5, 6}, true},
    {"0 to 3", {0, 1, 2, 3}, true},
    {"5 to 7", {5, 6, 7}, true},
    {"a gap", {1, 2, 4, 5}, false},
    {"a number twice", {1, 2, 2, 3}, false},
    {"none", {}, true},
};

TEST(ListPrefetch, RecordAskedByNumberIsThatRecordOrNone) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    int owner = 0;
    TDataStreamManager store{&owner};
    // Another type before it, with numbers of its own.
    AddRecords(store, 9, {1, 2, 3, 4, 5, 6, 7, 8});
    AddRecords(store, kType, row.numbers);
    TStoredRecords records(kType);
    for (int64_t no = -2; no <= 12; ++no) {
      const TDataStreamList* found = records.Presumed(&store, no);
      if (found) {
        EXPECT_EQ(found->RecordNo, no);
        ASSERT_NE(found->Owner(), nullptr);
        EXPECT_EQ(found->Owner()->RecordType, static_cast<int32_t>(kType));
      }
      const bool stored = std::find(row.numbers.begin(), row.numbers.end(), no) != row.numbers.end();
      if (row.withoutGap) {
        EXPECT_EQ(found != nullptr, stored) << "record " << no;
      }
      if (!stored) {
        EXPECT_EQ(found, nullptr) << "record " << no;
      }
    }
    EXPECT_EQ(records.Presumed(nullptr, 1), nullptr);
  }
}

TEST(ListPrefetch, RecordTypeFoundAgainWhenTheStoreChanges) {
  int owner = 0;
  TDataStreamManager store{&owner};
  TDataStreamManager other{&owner};
  TStoredRecords records(kType);
  // Asked for before the store holds the type, then after it was added.
  EXPECT_EQ(records.Presumed(&store, 1), nullptr);
  AddRecords(store, kType, {1, 2, 3});
  ASSERT_NE(records.Presumed(&store, 2), nullptr);
  EXPECT_EQ(records.Presumed(&store, 2)->RecordNo, 2);
  // Another store.
  AddRecords(other, kType, {7, 8});
  ASSERT_NE(records.Presumed(&other, 8), nullptr);
  EXPECT_EQ(records.Presumed(&other, 8)->Owner(), other.RTGList().Items(0));
  EXPECT_EQ(records.Presumed(&other, 2), nullptr);
  // The type taken out of the store and another put in its place.
  ASSERT_NE(records.Presumed(&store, 1), nullptr);
  store.RTGList().Clear();
  EXPECT_EQ(records.Presumed(&store, 1), nullptr);
  AddRecords(store, kType, {4, 5});
  ASSERT_NE(records.Presumed(&store, 5), nullptr);
  EXPECT_EQ(records.Presumed(&store, 5)->Owner(), store.RTGList().Items(0));
}

TEST(ListPrefetch, HintsLeaveTheStoreAsItWas) {
  int owner = 0;
  TDataStreamManager store{&owner};
  AddRecords(store, kType, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  TStoredRecords records(kType);
  for (const TDataType image : {TDataType::dtFile, TDataType::dtDevice}) {
    store.InternalDataType = image;
    for (int64_t no = -20; no <= 30; ++no) list_prefetch::RecordStages(records, &store, no);
  }
  list_prefetch::RecordStages(records, nullptr, 1);
  const TRecordTypeList& type = *store.RTGList().Items(0);
  ASSERT_EQ(type.Count(), 10);
  for (int r = 0; r < type.Count(); ++r) {
    const TDataStreamList& record = *type.Items(r);
    EXPECT_EQ(record.RecordNo, r + 1);
    ASSERT_EQ(record.Count(), 2);
    for (int g = 0; g < 2; ++g) {
      TEepromData* eeprom = record.Items(g)->FindEepromData();
      ASSERT_NE(eeprom, nullptr);
      EXPECT_EQ(eeprom->FileData().Size(), 1);
      EXPECT_EQ(eeprom->FileData().Memory()[0], static_cast<uint8_t>(r + 1 + g));
      EXPECT_EQ(eeprom->DeviceData().Memory()[0], static_cast<uint8_t>(r + 1 + g + 100));
    }
  }
}

}  // namespace panel::list_prefetch_test
