// An alarm profile's GUID text: the text a caller gave, or else its GUID's spelling, made
// only when it is read, so it must follow every GUID the profile takes, whenever it is read.
#include "panel/items/alarm_permissions.h"

#include <gtest/gtest.h>

#include <string>

namespace panel {
namespace items_alarm_permission_text_test {

const platform::Guid kGuidA{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
const platform::Guid kGuidB{0xFEDCBA98, 0x7654, 0x3210, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
const char* const kTextA = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
const char* const kLowerTextA = "{01234567-89ab-cdef-0123-456789abcdef}";
const char* const kTextB = "{FEDCBA98-7654-3210-FEDC-BA9876543210}";
const char* const kNullText = "{00000000-0000-0000-0000-000000000000}";

TEST(ItemsAlarmPermissionText, FollowsEveryGuidWhetherReadBeforeOrNot) {
  // readFirst: the text read while the profile still had its null GUID.
  for (const bool readFirst : {false, true}) {
    TKRNAlarmPermission profile;
    if (readFirst) {
      EXPECT_EQ(profile.AlarmPermissionStrGUID(), kNullText);
    }
    profile.SetAlarmPermissionGUID(kGuidA);
    EXPECT_EQ(profile.AlarmPermissionStrGUID(), kTextA) << readFirst;
    profile.SetAlarmPermissionGUID(kGuidB);
    EXPECT_EQ(profile.AlarmPermissionStrGUID(), kTextB) << readFirst;
    // A given text is kept as given until another GUID comes.
    profile.SetAlarmPermissionStrGUID(kLowerTextA);
    EXPECT_EQ(profile.AlarmPermissionStrGUID(), kLowerTextA);
    profile.SetAlarmPermissionGUID(kGuidB);
    EXPECT_EQ(profile.AlarmPermissionStrGUID(), kTextB) << readFirst;
  }
}

TEST(ItemsAlarmPermissionText, CopiesTakeTheTextOfTheGuidTheyTake) {
  // Source texts given or to be spelt, over target texts given, spelt or to be spelt.
  struct Case {
    bool sourceGiven;
    int targetText;  // 0 never read, 1 read (spelt), 2 given
    const char* expected;
  };
  for (const Case c : {Case{false, 0, kTextB}, Case{false, 1, kTextB}, Case{false, 2, kTextB},
                       Case{true, 0, kLowerTextA}, Case{true, 1, kLowerTextA}, Case{true, 2, kLowerTextA}}) {
    TKRNAlarmPermission source;
    if (c.sourceGiven) source.SetAlarmPermissionStrGUID(kLowerTextA);
    else source.SetAlarmPermissionGUID(kGuidB);
    TKRNAlarmPermission target;
    if (c.targetText == 1) {
      target.SetAlarmPermissionGUID(kGuidA);
      EXPECT_EQ(target.AlarmPermissionStrGUID(), kTextA);
    } else if (c.targetText == 2) {
      target.SetAlarmPermissionStrGUID(kTextA);
    }
    target.Assign(source);
    // The source moving on afterwards leaves the copy's text alone.
    source.SetAlarmPermissionGUID(c.sourceGiven ? kGuidB : kGuidA);
    EXPECT_EQ(target.AlarmPermissionStrGUID(), c.expected) << c.sourceGiven << c.targetText;
    EXPECT_EQ(source.AlarmPermissionStrGUID(), c.sourceGiven ? kTextB : kTextA);
  }
}

TEST(ItemsAlarmPermissionText, TheTextItAlreadyShowsChangesNothing) {
  TKRNAlarmPermission profile;
  profile.SetAlarmPermissionStrGUID(kNullText);
  EXPECT_FALSE(profile.Changed());
  profile.SetAlarmPermissionGUID(kGuidA);
  profile.SetChanged(false);
  profile.SetAlarmPermissionStrGUID(kTextA);
  EXPECT_FALSE(profile.Changed());
}

}  // namespace items_alarm_permission_text_test
}  // namespace panel
