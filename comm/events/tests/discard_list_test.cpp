// A site's discard list: find-or-create entries, look-ups by event type and item number,
// removals, copies, the default content and a save-and-load round trip. (Its golden bytes
// are checked with the other communication streams in comm/jobs.)
#include "comm/events/discard_list.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace comm::discard_list_test {

using Entries = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

Entries Describe(const TSEventDiscardedList& list) {
  Entries out;
  for (int k = 0; k < list.Count(); ++k) {
    const auto* entry = static_cast<const TSEventType*>(list.GetItems(k));
    std::vector<int32_t> items;
    for (int n = 0; n < entry->ItemNoList().Count(); ++n) items.push_back(entry->ItemNoList().GetItems(n)->No);
    out.emplace_back(entry->EventType, items);
  }
  return out;
}

TEST(DiscardList, AddFindsOrCreatesEntriesAndItemNumbers) {
  TSEventDiscardedList list;
  TSEventType* first = list.Add(1, 5);
  EXPECT_EQ(list.Add(1, 5), first);
  EXPECT_EQ(Describe(list), (Entries{{1, {5}}}));
  list.Add(0, 5);
  list.Add(2);
  EXPECT_EQ(Describe(list), (Entries{{1, {5}}, {0, {5}}, {2, {}}}));
  EXPECT_TRUE(list.Exist(2));
  EXPECT_FALSE(list.Exist(2, 5));  // a type without item numbers
  EXPECT_TRUE(list.Exist(0, 5));
  EXPECT_FALSE(list.Exist(0, 6));
  EXPECT_FALSE(list.Exist(3));
}

TEST(DiscardList, ExistSearchesEveryEntryOfATypeWhileRemoveTouchesTheFirst) {
  TSEventDiscardedList list;
  list.Add(1, 5);
  auto second = std::make_unique<TSEventType>();
  second->EventType = 1;
  second->ItemNoList().Add(8);
  list.Add(std::unique_ptr<TSCustomEventType>(std::move(second)));
  auto bare = std::make_unique<TSCustomEventType>();  // never matches
  bare->EventType = 4;
  list.Add(std::move(bare));
  EXPECT_TRUE(list.Exist(1, 8));
  EXPECT_FALSE(list.Exist(4));
  list.Remove(1, 8);  // not in the first entry of type 1: nothing changes
  EXPECT_TRUE(list.Exist(1, 8));
  list.Remove(1, 5);  // the first entry held only 5: it goes
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.Exist(1, 8));
  list.Remove(1);
  EXPECT_FALSE(list.Exist(1));

  TSEventDiscardedList copy;
  copy.Add(9);
  copy.Assign(list);  // the bare entry is not copied
  EXPECT_EQ(copy.Count(), 0);
}

TEST(DiscardList, TheDefaultContentNamesEveryZoneUnderTypesZeroAndOne) {
  TSEventDiscardedList list;
  const int32_t zones[] = {3, 1, 12};
  FillDefaultDiscardedList(list, zones);
  EXPECT_EQ(Describe(list), (Entries{{0, {3, 1, 12}}, {1, {3, 1, 12}}}));
}

TEST(DiscardList, ASavedListLoadsBackWithTheSameTypesAndItemsInOrderAndCopiesAreDeep) {
  TSEventDiscardedList list;
  list.Add(7, 30);
  list.Add(0, -1);
  list.Add(7, 2);
  foundation::TMemoryStream stream;
  list.SaveToStream(stream);
  TSEventDiscardedList loaded;
  loaded.Add(99, 1);  // replaced by the load
  loaded.LoadFromStream(stream);
  EXPECT_EQ(Describe(loaded), Describe(list));
  TSEventDiscardedList copy;
  copy.Assign(list);
  list.Remove(7, 30);
  EXPECT_EQ(Describe(copy), (Entries{{7, {30, 2}}, {0, {-1}}}));
}

}  // namespace comm::discard_list_test
