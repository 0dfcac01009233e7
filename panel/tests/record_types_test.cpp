/*
 * Checks what the record type tables answer for each panel family: default record, tracking,
 * record range, names, lengths and sub-fields. The dispatching functions take a product number and
 * find the family from it; the tests ask them as well as the functions of a single family, and
 * where both exist the answers have to agree. Larger sets of cases sit in tables, with a trace
 * that names the failing row. The tests share the user values of the process, which some of them
 * change and the fixture restores.
 */
#include "panel/record_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace panel {
namespace record_types_test {

constexpr int32_t kSolvanta = 173;
constexpr int32_t kRT = 42014;
constexpr int32_t kOLA = 41251;
// The OLA product with the long lists: its type 57 runs to record 120, that of kOLA to record 30.
constexpr int32_t kOLA120 = 41325;
constexpr int32_t kLP896 = 41845;
constexpr int32_t kWQ1550 = 45397;
// Belongs to no family. The dispatch does not fail on it but answers 0, false or "Unknown RT".
constexpr int32_t kNoFamily = 12345;

class RecordTypes : public ::testing::Test {
 protected:
  // Also runs after a failed ASSERT, so the 1000 users set in one test do not reach another that
  // expects 4000.
  void TearDown() override { ResetYClassUserValues(); }
};

TEST_F(RecordTypes, DispatchAnswersOfEachFamily) {
  struct Case {
    const char* what;
    int32_t product;
    uint32_t type;
    uint32_t record;
    uint32_t group;
    uint32_t defaultRecord;
    // Tracking can depend on the record as well as on the group: in type 3, group 10 is untracked
    // for user 1 and tracked for user 2, so the answer cannot be kept per type and group.
    bool groupTracked;
  } cases[] = {
      {"YClass user 7 stands for user 2", kSolvanta, 3, 7, 0, 2, true},
      {"YClass user 1 keeps its number", kSolvanta, 3, 1, 0, 1, true},
      {"YClass user 0 keeps its number", kSolvanta, 3, 0, 0, 0, true},
      {"YClass zone keeps its number", kSolvanta, 0, 7, 0, 7, true},
      {"user 1's flags are its own", kSolvanta, 3, 1, 10, 1, false},
      {"user 2's flags are tracked", kSolvanta, 3, 2, 10, 2, true},
      {"software group never tracked", kSolvanta, 0, 1, 65536, 1, false},
      {"OLA module group 1 untracked", kOLA, 60, 3, 1, 3, false},
      {"OLA module group 2 tracked", kOLA, 60, 3, 2, 3, true},
      {"LP896 keeps the number", kLP896, 4608, 1, 5, 1, true},
      {"WQ1550 untracked type", kWQ1550, 16, 1, 0, 1, false},
      {"WQ1550 tracked type", kWQ1550, 1, 1, 99, 1, true},
      {"no family", kNoFamily, 3, 7, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GetDefaultRecordNo(c.product, c.type, c.record), c.defaultRecord);
    // The answer for a group does not follow from the one for its type: OLA type 60 counts as
    // untracked in the next test, yet its group 2 is tracked here.
    EXPECT_EQ(IsGroupIDTracked(c.product, c.type, c.record, c.group), c.groupTracked);
    // The overload that takes the family has to agree with the one that takes the product, so a
    // caller can look the family up once.
    EXPECT_EQ(IsGroupIDTracked(RecordFamilyOf(c.product), c.type, c.record, c.group), c.groupTracked);
  }
}

// A write asks for a record type's tracking, lowest and highest record in one look-up: the
// answers are the ones asked one by one, the users' count as it is at the time of asking.
TEST_F(RecordTypes, OneLookUpOfARecordTypeAnswersAsTheSeparateOnes) {
  struct Case {
    const char* what;
    int32_t product;
    uint32_t type;
    // A lowest number above the highest marks an empty range, as 1 to 0 for LP896 type 30. The
    // range 0 to 0 is not empty, since record 0 lies in it.
    int32_t lowest;
    int32_t highest;
    bool tracked;
  } cases[] = {
      {"YClass users", kSolvanta, 3, 0, 4000, true},
      {"YClass system", kSolvanta, 4096, 0, 1, true},
      {"YClass block counters", kSolvanta, 23, 0, 0, false},
      {"OLA troubles, short lists", kOLA, 57, 1, 30, true},
      {"OLA troubles, long lists", kOLA120, 57, 1, 120, true},
      {"OLA modules", kOLA, 60, 1, 254, false},
      {"OLA system", kOLA, 4352, 0, 1, true},
      {"LP896 system", kLP896, 4608, 0, 1, true},
      {"LP896 other type", kLP896, 30, 1, 0, false},
      {"WQ1550 tracked type", kWQ1550, 1, 1, GetWQ1550HighestRecordNo(1), true},
      {"WQ1550 untracked type", kWQ1550, 16, 1, GetWQ1550HighestRecordNo(16), false},
      {"no family", kNoFamily, 3, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TRecordTypeTracking t = GetRecordTypeTracking(c.product, c.type);
    EXPECT_EQ(t.family, RecordFamilyOf(c.product));
    EXPECT_EQ(t.tracked, c.tracked);
    EXPECT_EQ(t.lowest, c.lowest);
    EXPECT_EQ(t.highest, c.highest);
    // The answers were compared with the table first; comparing them with the separate functions
    // as well shows when the two ways drift apart.
    EXPECT_EQ(t.tracked, IsRecordTypeTracked(c.product, c.type));
    EXPECT_EQ(t.lowest, GetLowestRecordNo(c.product, c.type));
    EXPECT_EQ(t.highest, GetHighestRecordNo(c.product, c.type));
  }
  // Comes after the loop, whose first row expects 4000 users. The highest record has to change at
  // once, so the look-up must not keep an earlier count.
  SetYClassUserValues(1000, 27, 20);
  EXPECT_EQ(GetRecordTypeTracking(kRT, 3).highest, 1000);
}

// A type number has a meaning only within its family: ZONE is type 0 on one panel and type 30 on
// another. The text for an unknown type differs too: "Unknown RT" without a family, "N/A" for OLA,
// "RECORD TYPE UNKNOWN" for the others asked here.
TEST_F(RecordTypes, NamesThroughTheDispatch) {
  EXPECT_EQ(GetRecordTypeName(kRT, 0), "ZONE");
  EXPECT_EQ(GetRecordTypeName(kOLA, 30), "ZONE");
  EXPECT_EQ(GetRecordTypeName(kNoFamily, 0), "Unknown RT");
  EXPECT_EQ(GetRecordTypeName(kSolvanta, 34), "MACRO");
  // Types 35 and 4095 are the two ends of the gap between the last ordinary type and the system
  // type 4096.
  EXPECT_EQ(GetRecordTypeName(kSolvanta, 35), "RECORD TYPE UNKNOWN");
  EXPECT_EQ(GetRecordTypeName(kSolvanta, 4095), "RECORD TYPE UNKNOWN");
  EXPECT_EQ(GetRecordTypeName(kSolvanta, 4096), "WQ/RT SYSTEM PROGRAMMING");
  EXPECT_EQ(GetHighestRecordNo(kSolvanta, 4096), 1);
  EXPECT_EQ(GetRecordTypeName(kOLA, 70), "N/A");
  EXPECT_EQ(GetRecordTypeName(kWQ1550, 27), "RECORD TYPE UNKNOWN");
  // Shown as the panels' tools show them, blanks included.
  EXPECT_EQ(GetYClassGroupName(5, 15), "ACTIVATION VOLTAGE  ");
  EXPECT_EQ(GetYClassGroupName(6, 16), "ACCESS RIGHTS SCHEDULE 241 to 256");
  EXPECT_EQ(GetYClassGroupName(29, 7), "ACCOUNT NUM 07");
  EXPECT_EQ(GetYClassGroupName(30, 64), "REPORTING OPTION AREA64");
  EXPECT_EQ(GetYClassGroupName(4096, 3), "RT/WQ Panel");
  EXPECT_EQ(GetYClassGroupName(0, 14), "GROUP ID UNKNOWN");
  EXPECT_EQ(GetSoftwareGroupName(65539, 31), "READER 4  PIEZO");
  EXPECT_EQ(GetSoftwareGroupName(65539, 65536), "Software Virtual Door List");
  EXPECT_EQ(GetSoftwareGroupName(65539, 35), "Software Group ID Unknown");
  EXPECT_EQ(GetSoftwareRecordTypeName(65542), "Software Record Type Unknown");
}

TEST_F(RecordTypes, YClassLengths) {
  EXPECT_EQ(GetYClassGroupIDLength(0, 12), 32u);
  // Length 0 is the answer for an unknown group; group 14 of type 0 is also the one without a name
  // in the test above.
  EXPECT_EQ(GetYClassGroupIDLength(0, 14), 0u);
  EXPECT_EQ(GetYClassGroupIDLength(4096, 9999), 8192u);
  EXPECT_EQ(GetYClassGroupIDLength(23, 5), 0u);
  // Groups 16 and 17 lie on both sides of a boundary: 16 bytes up to here, one byte after it. A
  // range that is off by one fails one of the two lines.
  EXPECT_EQ(GetYClassGroupIDLength(6, 16), 16u);
  EXPECT_EQ(GetYClassGroupIDLength(6, 17), 1u);
  EXPECT_EQ(GetYClassGroupIDLength(29, 65), 1u);
}

TEST_F(RecordTypes, UserValuesFollowTheSolvantaFirmware) {
  EXPECT_EQ(GetHighestRecordNo(kSolvanta, 3), 4000);
  EXPECT_EQ(GetYClassGroupName(23, 74), "USER");
  SetYClassUserValues(1000, 27, 20);
  EXPECT_EQ(GetHighestRecordNo(kSolvanta, 3), 1000);
  EXPECT_EQ(GetHighestRecordNo(kRT, 3), 1000);  // one value for the whole process
  // The second value is the last group of type 23 that is named USER: with 27, group 27 is still a
  // user group and 28 is unknown, while the default reaches to 74.
  EXPECT_EQ(GetYClassGroupName(23, 27), "USER");
  EXPECT_EQ(GetYClassGroupName(23, 28), "GROUP ID UNKNOWN");
  ResetYClassUserValues();
  EXPECT_EQ(YClassUserCount(), 4000u);
  EXPECT_EQ(YClassLastUserGroup(), 74u);
  EXPECT_EQ(YClassLastUserGroupLength(), 16u);
}

TEST_F(RecordTypes, WQ1550EdgeCases) {
  // The last argument takes one byte off this group: 26 without it, 25 with it.
  EXPECT_EQ(GetWQ1550GroupIDLength(5, 0, false), 26u);
  EXPECT_EQ(GetWQ1550GroupIDLength(5, 0, true), 25u);
  EXPECT_EQ(GetWQ1550GroupIDLength(20, 3, true), 0u);
  EXPECT_EQ(GetWQ1550GroupIDLength(1, 7, false), 0u);
  EXPECT_EQ(GetWQ1550HighestGroupID(4), 0u);
  EXPECT_EQ(GetWQ1550HighestRecordNo(4), 4);

  // Starts with three leftover entries. The call must replace them and not append to them, so the
  // size afterwards is 4 and not 7.
  TSubGIDInfoArray info{1, 2, 3};
  ASSERT_TRUE(GetWQ1550SubGroupInfo(7, 0, info));
  ASSERT_EQ(info.size(), 4u);
  uint32_t total = 0;
  for (uint16_t d : info) {
    uint32_t offset = 0, length = 0;
    ASSERT_TRUE(SplitWQ1550SubGroupInfo(d, offset, length));
    total += length;
  }
  // The four fields together make up the whole length of the group.
  EXPECT_EQ(total, GetWQ1550GroupIDLength(7, 0, false));
  EXPECT_FALSE(GetWQ1550SubGroupInfo(7, 1, info));
  // A refused call empties the list, so a caller cannot go on with the fields of the group asked
  // before.
  EXPECT_TRUE(info.empty());
  ASSERT_TRUE(GetWQ1550SubGroupInfo(23, 9, info));
  ASSERT_EQ(info.size(), 2u);
  // The closing zero entry counts towards the size: one field and one closing entry make 2.
  EXPECT_EQ(info[1], 0);
}

// Catches copying slips in the sub-field lists: every field lies within its group's read
// length, fields do not run backwards, and only the two lists that carry a closing zero
// entry end with one (a miscounted list shows up as a stray zero entry).
TEST_F(RecordTypes, WQ1550SubFieldsFitTheirGroups) {
  for (const auto& [type, group] : WQ1550SubGroupPairs()) {
    SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(group));
    TSubGIDInfoArray info;
    ASSERT_TRUE(GetWQ1550SubGroupInfo(type, group, info));
    ASSERT_FALSE(info.empty());
    const uint32_t groupLength = GetWQ1550GroupIDLength(type, group, false);
    const bool closedByZero = type == 23 && (group == 4 || group == 9);
    uint32_t previousEnd = 0;
    for (size_t i = 0; i < info.size(); ++i) {
      // Both start at 0, so an entry that the split leaves unfilled fails the length check below.
      uint32_t offset = 0, length = 0;
      SplitWQ1550SubGroupInfo(info[i], offset, length);
      if (closedByZero && i + 1 == info.size()) {
        EXPECT_EQ(info[i], 0) << "the closing entry";
        continue;
      }
      EXPECT_GT(length, 0u) << "entry " << i;
      // Gaps between fields are allowed, overlaps are not: after a field at offset 2 with length 3
      // the next may start at 5 or later.
      EXPECT_GE(offset, previousEnd) << "entry " << i;
      EXPECT_LE(offset + length, groupLength) << "entry " << i;
      previousEnd = offset + length;
    }
  }
}

TEST_F(RecordTypes, OLAAndLP896Ranges) {
  // The family's own function takes the type first and the product second, the reverse of the
  // dispatching one. Both are integers, so the compiler does not notice a swap.
  EXPECT_EQ(GetOLAHighestRecordNo(57, kOLA120), 120);
  EXPECT_EQ(GetOLAHighestRecordNo(57, kOLA), 30);
  EXPECT_EQ(GetHighestRecordNo(kOLA120, 58), 120);
  EXPECT_EQ(GetOLALowestRecordNo(4352), 0);
  EXPECT_EQ(GetOLAGroupIDLength(4352), 131072u);
  EXPECT_EQ(GetLP896LowestRecordNo(4608), 0);
  EXPECT_EQ(GetLP896HighestRecordNo(4608), 1);
  // Any other type has an empty range: no record lies in it.
  EXPECT_EQ(GetLP896LowestRecordNo(30), 1);
  EXPECT_EQ(GetLP896HighestRecordNo(30), 0);
  EXPECT_EQ(GetLowestRecordNo(kOLA, 70), 1);
  EXPECT_EQ(GetHighestRecordNo(kOLA, 70), 0);
}

TEST_F(RecordTypes, DefaultDataTypes) {
  struct Case {
    uint32_t type, record;
    bool stored;
    TDataType dataType;
  } yclass[] = {
      {3, 1, true, TDataType::dtFileAndDevice}, {3, 2, false, TDataType::dtFile},
      {14, 1, true, TDataType::dtFile},         {4096, 0, true, TDataType::dtFileAndDevice},
      {0, 1, false, TDataType::dtFile},
  };
  for (const Case& c : yclass) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.record));
    // No row expects this value, so a call that returns true without setting the data type fails.
    TDataType dataType = TDataType::dtDeviceOnly;
    EXPECT_EQ(GetYClassDefaultDataType(c.type, c.record, dataType), c.stored);
    // The data type has a meaning only when the call returns true; in the other rows the table's
    // value is a filler and is not compared.
    if (c.stored) {
      EXPECT_EQ(dataType, c.dataType);
    }
  }
}

}  // namespace record_types_test
}  // namespace panel
