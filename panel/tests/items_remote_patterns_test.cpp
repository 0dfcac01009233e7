// Remote-control button patterns of the OLA panels: default labels, numbering, assignment.
#include "panel/items/remote_patterns.h"

#include <gtest/gtest.h>

#include <string>

namespace panel {
namespace items_remote_patterns_test {

TEST(ItemRemotePatterns, DefaultLabelsAndNumbering) {
  TRemoteControlPatternList list;
  list.CreateItems(&TOLA45_889_V210_RemoteControlPattern::StaticClassInfo(), 16);
  struct Case {
    int index;
    const char* stored;
    const char* label;
  };
  // A blank stored label is replaced on reading, and spaces alone count as blank. Index 0 has its
  // own text, the others show their index in two digits. A label with other characters comes back
  // untouched, leading space included.
  const Case cases[] = {
      {0, "", "Default Remote Profile"},
      {1, "", "Remote Profile 01"},
      {15, "   ", "Remote Profile 15"},
      {2, " Garage", " Garage"},
  };
  for (const Case& c : cases) {
    TBaseRemoteControlPattern* pattern = list.GetItem(c.index);
    pattern->SetRemoteControlPatternLabel(c.stored);
    EXPECT_EQ(pattern->RemoteControlPatternLabel(), c.label) << c.index;
    // The ID runs one ahead of the number in the default label: the item at index 15 reads "Remote
    // Profile 15" but has ID 16.
    EXPECT_EQ(pattern->RemoteControlPatternID(), static_cast<uint32_t>(c.index + 1));
  }
  EXPECT_EQ(list.GetRemoteControlPattern(list.GetItem(4)->Guid()), list.GetItem(4));
}

TEST(ItemRemotePatterns, AssignCopiesButtonsAndIdNotLabel) {
  TOLA45_889_V210_RemoteControlPattern source;
  source.SetRemoteControlPatternID(7);
  source.SetRemoteControlPatternLabel("Front");
  source.SetButtonA(TButtonOption::boPanic1);
  source.SetButtonEF(TButtonOption::boUtilityKey3);
  source.SetButtonBC(TButtonOption::boStayArm);
  TOLA45_889_V210_RemoteControlPattern target;
  target.Assign(source);
  EXPECT_EQ(target.RemoteControlPatternID(), 7u);
  EXPECT_EQ(target.ButtonA(), TButtonOption::boPanic1);
  EXPECT_EQ(target.ButtonEF(), TButtonOption::boUtilityKey3);
  EXPECT_EQ(target.ButtonBC(), TButtonOption::boStayArm);
  // The stored label is read here because the plain getter would fill in default text for a blank
  // one and hide that "Front" was not copied.
  EXPECT_EQ(target.StoredRemoteControlPatternLabel(), "");
  EXPECT_NE(target.RemoteControlPatternGUID(), source.RemoteControlPatternGUID());

  // ButtonBC differs from ButtonD in this: code that relies on Changed() to decide on saving won't
  // notice an edit to BC alone.
  TOLA45_889_V210_RemoteControlPattern quiet;  // ButtonBC is stored without a change mark
  quiet.SetButtonBC(TButtonOption::boPanic2);
  EXPECT_FALSE(quiet.Changed());
  quiet.SetButtonD(TButtonOption::boPanic2);
  EXPECT_TRUE(quiet.Changed());
}

}  // namespace items_remote_patterns_test
}  // namespace panel
