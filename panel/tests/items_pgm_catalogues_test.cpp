// The PGM event catalogues: lines added by the tests, the three picker queries of the KRN
// and Solvanta catalogues, and the WQ catalogues with their descriptions and lookups.
#include "panel/items/pgm_event_catalogues.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace panel {
namespace items_pgm_catalogues_test {

// Taking one field per item, in order, lets a whole query result be compared at once, so a
// duplicate or a wrong order shows as well as a missing item.
std::vector<int32_t> Ranges(const TEventObjectList& list) {
  std::vector<int32_t> out;
  for (const TEventObject& e : list) out.push_back(e.Range);
  return out;
}

// The selected panel's zone count, registered as the site manager would, removed after.
class SelectedPanel {
 public:
  explicit SelectedPanel(int32_t zones) {
    // The count is captured by value, because the hook is called after the constructor's argument
    // is gone.
    SetSelectedPanelZoneCountHook([zones] { return std::optional<int32_t>(zones); });
  }
  // The hook is shared by the whole process. Clearing it in the destructor also covers a test that
  // a failed ASSERT leaves early, so the count cannot leak into later tests.
  ~SelectedPanel() { SetSelectedPanelZoneCountHook(nullptr); }
};

TEST(ItemPGMCatalogues, BaseCatalogueIsCreatableAndItsQueriesAreAbstract) {
  TPGMEventList base;
  // The base accepts the call but adds no line, so the count stays 0.
  base.AddEvent(1, "Arm", 0, "", 1, 1, 0, 0, -1, -1, -1);
  EXPECT_EQ(base.Count(), 0);
  TEventObjectList out;
  std::vector<std::string> areas;
  // This query does not throw like the others. It answers false even though the list holds the
  // value asked for; the KRN catalogue answers true for the same pair.
  EXPECT_FALSE(base.HasEventValue({TEventObject{5, "", 0, 0}}, 5));
  try {
    base.GetEventListGroup(out);
    FAIL() << "no error";
  } catch (const EAbstractError& e) {
    EXPECT_STREQ(e.what(), "Abstract Error");
  }
  EXPECT_THROW(base.GetEventListFeature(out, areas, 1), EAbstractError);
  EXPECT_THROW(base.GetEventListEnd(out, 1, 0, 0, true), EAbstractError);
}

TEST(ItemPGMCatalogues, KRNLinesDisplayBoundsAndRemoval) {
  TKRN_PGMEventList list;
  // The lower display bound is feature times 256 plus the start minimum: 2 * 256 + 5 = 517, and
  // likewise 2 * 256 + 9 = 521 for the upper. A last argument other than -1 replaces the upper
  // one, as 77 does in the next line.
  list.AddEvent(3, "Zones", 2, "Open", 5, 9, 5, 9, -1, -1, -1);
  list.AddEvent(3, "Zones", 0, "Open", 5, 9, 5, 9, -1, -1, 77);
  EXPECT_EQ(list.GetItem(0)->DisplayValueMin, 517);
  EXPECT_EQ(list.GetItem(0)->DisplayValueMax, 521);
  EXPECT_EQ(list.GetItem(1)->DisplayValueMin, 5);
  EXPECT_EQ(list.GetItem(1)->DisplayValueMax, 77);
  // Both lines share group and bounds, so the feature value alone decides which one goes.
  list.RemoveEvent(3, 0, 5, 9, 5, 9);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItem(0)->EventGroupFeatureVal(), 2);
  list.RemoveEvent(3, 2, 5, 9, 5, 8);  // end max differs
  EXPECT_EQ(list.Count(), 1);
  // A display bound that does not fit 32 bits is refused, and no line is added.
  EXPECT_THROW(list.AddEvent(3, "Zones", 0x01000000, "Open", 5, 9, 5, 9, -1, -1, -1), foundation::Exception);
  EXPECT_EQ(list.Count(), 1);
}

TEST(ItemPGMCatalogues, KRNQueries) {
  TKRN_PGMEventList list;
  list.AddEvent(1, "Arming", 0, "Area", 1, 1, 0, 0, 1, -1, -1);
  list.AddEvent(1, "Arming", 0, "Area", 2, 2, 0, 0, 2, -1, -1);
  // This repeats the line before it on purpose: the queries below must offer area 2 and item 2
  // once.
  list.AddEvent(1, "Arming", 0, "Area", 2, 2, 0, 0, 2, -1, -1);
  list.AddEvent(2, "Zone open", 1, "Zone", 1, 8, 1, 8, -1, -1, -1);
  list.AddEvent(4, "Trouble", 255, "AC", 0, 0, 0, 0, -1, -1, -1);
  list.AddEvent(4, "Trouble", 3, "Battery", 7, 7, 0, 0, -1, -1, -1);

  TEventObjectList out;
  // Six lines give three groups, since lines of one group are merged. The same `out` is used
  // throughout, and each query replaces what the last one left in it.
  list.GetEventListGroup(out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].Value, 2);
  EXPECT_EQ(out[1].Description, "Zone open");
  EXPECT_EQ(out[1].IndexRepeater, -1);

  std::vector<std::string> areas;
  list.GetEventListFeature(out, areas, 1);
  EXPECT_EQ(areas, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Ranges(out), (std::vector<int32_t>{1, 2}));

  // Without a selected panel a "Zone" line keeps its own maximum.
  list.GetEventListFeature(out, areas, 2);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0].Value, 1);
  EXPECT_EQ(out[7].Range, 8);
  // The index joins item and feature: item 8 with feature 1 gives 1 * 256 + 8 = 264.
  EXPECT_EQ(out[7].IndexRepeater, 8 + 256);
  {
    // With 12 zones selected, the query raises the stored maximum of the "Zone" line from 8 to 12
    // and offers 12 items. It thus changes the catalogue as well as reading it. An end query from
    // 10 then runs to the new maximum. The inner block ends the selection before the queries that
    // follow.
    SelectedPanel panel(12);
    list.GetEventListFeature(out, areas, 2);
    EXPECT_EQ(out.size(), 12u);
    EXPECT_EQ(list.GetItem(3)->EventRangeStartMax(), 12);
    list.GetEventListEnd(out, 2, 10, 1, true);
    EXPECT_EQ(Ranges(out), (std::vector<int32_t>{10, 11, 12}));
  }
  // The false flag alone empties the result: item 3 lies within the line's range.
  list.GetEventListEnd(out, 2, 3, 255, false);
  EXPECT_TRUE(out.empty());
  // The 255 line never offers end items; the single-item line does from its start on.
  list.GetEventListEnd(out, 4, 7, 3, true);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Description, "Battery");
  list.GetEventListEnd(out, 4, 8, 3, true);
  EXPECT_TRUE(out.empty());
  list.GetEventListEnd(out, 1, 2, 0, true);
  EXPECT_EQ(Ranges(out), (std::vector<int32_t>{2}));

  // A byte value: item 261 is asked for as its low byte.
  const TEventObjectList picked{TEventObject{5, "", 0, 0}};
  // 261 - 256 = 5, which is the value in the list.
  EXPECT_TRUE(list.HasEventValue(picked, static_cast<uint8_t>(261)));
  EXPECT_FALSE(list.HasEventValue(picked, 6));
}

TEST(ItemPGMCatalogues, SolvantaQueries) {
  TSolvanta_PGMEventList list;
  // The lines are built by hand, without a feature value or an end range. The end queries below
  // therefore draw their items from the start range.
  auto add = [&](uint8_t group, const std::string& desc, int32_t min, int32_t max, int32_t area) {
    auto line = std::make_unique<TSolvanta_PGMEventGroup>();
    line->SetEventVal(group);
    line->SetEventFeatureDesc(desc);
    line->SetEventRangeStartMin(min);
    line->SetEventRangeStartMax(max);
    line->SetEventPartition(area);
    list.Add(std::move(line));
  };
  add(1, "Zone", 1, 3, -1);
  add(2, "Area", 4, 4, 2);
  add(3, "Siren", 9, 9, -1);

  TEventObjectList out;
  std::vector<std::string> areas;
  SelectedPanel panel(40);  // no effect on Solvanta lines
  list.GetEventListFeature(out, areas, 1);
  ASSERT_EQ(out.size(), 3u);
  // In a feature query Value is not the item number: the third item has 0 here and its 3 is in the
  // index. In an end query Value does carry the item, as the 4 at the end shows.
  EXPECT_EQ(out[2].Value, 0);
  EXPECT_EQ(out[2].IndexRepeater, 3);

  list.GetEventListEnd(out, 1, 2, 0, true);
  EXPECT_EQ(Ranges(out), (std::vector<int32_t>{2, 3}));
  // With 65535 the group and the start value are both disregarded: group 1 from 2 on would give 2
  // and 3, but the items of all three lines come back. The flag still rules, and false gives
  // nothing.
  list.GetEventListEnd(out, 1, 2, 65535, true);  // every group, every item
  EXPECT_EQ(Ranges(out), (std::vector<int32_t>{1, 2, 3, 4, 9}));
  list.GetEventListEnd(out, 1, 2, 65535, false);
  EXPECT_TRUE(out.empty());
  // A start below the line's range begins at the range itself, so 0 gives item 4.
  list.GetEventListEnd(out, 2, 0, 0, true);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Value, 4);
}

TEST(ItemPGMCatalogues, CatalogueCopyAndSync) {
  TKRN_PGMEventList source, copy;
  source.AddEvent(2, "Zone open", 1, "Zone", 1, 8, 1, 8, -1, -1, -1);
  source.AddEvent(4, "Trouble", 3, "Battery", 7, 7, 0, 0, -1, -1, -1);
  copy.Assign(source);
  EXPECT_FALSE(copy.IsDifferent(&source));
  EXPECT_EQ(copy.GetItem(1)->EventFeatureDesc(), "Battery");
  source.GetItem(1)->SetEventRangeEndMax(9);
  // The sync carries an edited bound from line to line, and the source line reads as unchanged
  // afterwards.
  copy.SyncList(&source);
  EXPECT_EQ(copy.GetItem(1)->EventRangeEndMax(), 9);
  EXPECT_FALSE(source.GetItem(1)->Changed());
}

TEST(ItemPGMCatalogues, WQAddToListDescriptions) {
  struct Case {
    int32_t min, max;
    bool reverse;
    size_t count;
    const char* last;
    int32_t maxVal;
  };
  // Numbers are padded to the width of the maximum: none for 8, "01" for 16, "001" for 192.
  // Reverse puts the number first. Equal bounds give one line with the bare text, and a minimum
  // above the maximum gives no line. Of these rows, the 192 one alone stores its maximum; the
  // others keep -1.
  const Case cases[] = {
      {1, 8, false, 8, "Zone 8", -1},       {1, 16, false, 16, "Zone 16", -1}, {1, 192, false, 192, "Zone 192", 192},
      {1, 16, true, 16, "16 Zone", -1},     {4, 4, false, 1, "Zone", -1},      {5, 4, false, 0, "", -1},
  };
  for (const Case& c : cases) {
    TWQ_PGMEventList list;
    list.AddToList(7, "Zone", c.min, c.max, 2, 1, c.reverse);
    EXPECT_EQ(list.GlobalPGMEvent, 7);
    ASSERT_EQ(static_cast<size_t>(list.Count()), c.count) << c.max;
    // An empty range has no last line, and the index below would be -1.
    if (!c.count) continue;
    const TWQ_PGMEvent* last = list.GetItem(list.Count() - 1);
    EXPECT_EQ(last->SubEventDesc(), c.last);
    EXPECT_EQ(last->SubEventMaxVal(), c.maxVal);
    EXPECT_EQ(last->EventPartition(), 1);
    if (c.max == 16 && !c.reverse) {
      EXPECT_EQ(list.GetItem(0)->SubEventDesc(), "Zone 01");
    }
    if (c.max == 192) {
      EXPECT_EQ(list.GetItem(0)->SubEventDesc(), "Zone 001");
    }
  }
  TWQ_PGMEventList list;
  EXPECT_THROW(list.AddToList(7, "Zone", 250, 260, 2, 1, false), foundation::Exception);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ItemPGMCatalogues, WQGroupLookupRewritesTheDescription) {
  TWQ_PGMGroupList groups;
  // The class passed in decides which kind of list the group creates, and the casts below depend
  // on it.
  TWQ_PGMGroup* alarms = groups.AddGroup(&TWQ_GroupPGMEventList::StaticClassInfo(), "Alarms");
  auto* grouped = dynamic_cast<TWQ_GroupPGMEventList*>(alarms->PGMObjectList());
  ASSERT_NE(grouped, nullptr);
  // This adds zones 1 to 8 plus one extra line, "Any zone", with the value 99.
  grouped->AddToList(3, "Zone alarm", "Zone", 1, 8, "Any zone", 99, 0, false);
  TWQ_PGMGroup* arming = groups.AddGroup(&TWQ_PGMEventList::StaticClassInfo(), "Arming");
  dynamic_cast<TWQ_PGMEventList*>(arming->PGMObjectList())->AddToList(5, "Area", 1, 2, 2, 0, false);
  // This class is not an event list, so the group has none. It stays in the list, and the failed
  // lookup below shows that a search copes with such a group.
  EXPECT_EQ(groups.AddGroup(&TWQ_PGMGroup::StaticClassInfo(), "None")->PGMObjectList(), nullptr);

  TWQ_PGMEvent* any = groups.GetPGMEvent(3, 99);
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->SubEventDesc(), "Any zone");
  EXPECT_EQ(any->EventDescription, "Alarms - Zone alarm");
  // Each lookup writes the description again, so text stored there by a caller does not last. A
  // grouped list gives group name and event name, a plain list the group name alone.
  any->EventDescription = "edited";
  EXPECT_EQ(groups.GetPGMEvent(3, 99)->EventDescription, "Alarms - Zone alarm");
  EXPECT_EQ(groups.GetPGMEvent(5, 2)->EventDescription, "Arming");
  EXPECT_EQ(groups.GetPGMEvent(5, 3), nullptr);

  TWQ1550_PGMGroupList copy;
  // The copy is independent of its source: renaming a group there afterwards makes the two differ.
  copy.CopyList(&groups);
  EXPECT_FALSE(copy.IsDifferent(&groups));
  EXPECT_EQ(copy.GetPGMEvent(3, 4)->SubEventDesc(), "Zone 4");
  groups.GetItem(1)->name = "Arm";
  EXPECT_TRUE(copy.IsDifferent(&groups));
}

}  // namespace items_pgm_catalogues_test
}  // namespace panel
