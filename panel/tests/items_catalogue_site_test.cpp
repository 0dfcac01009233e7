// The item catalogue, a site's output numbers and item identifiers, and access cards.
#include "panel/items/access_card.h"
#include "panel/items/item_catalogue.h"
#include "panel/items/site_numbers.h"

#include <gtest/gtest.h>

#include <vector>

namespace panel {
namespace items_catalogue_site_test {

// The selection is null until a version is given, and a later one is copied into the object
// already held. Groups are checked for a reset that goes through the outer list into the items of
// its inner lists.
TEST(ItemCatalogue, EntriesAndGroups) {
  TItemInfo entry;
  EXPECT_EQ(entry.MaxItemsSelection, 10u);
  EXPECT_EQ(entry.MinItemsSelection, 0u);
  EXPECT_TRUE(entry.ViewPictureEnabled);
  EXPECT_EQ(entry.VersionSelected(), nullptr);

  TItemVersion first, second;
  first.SetVersion("1.0");
  second.SetVersion("2.1");
  second.SetBuild("77");
  // A pointer taken after the first selection stays good through the next one: held keeps its
  // address but then reads 2.1 and build 77, while second remains a separate object.
  entry.SetVersionSelected(&first);
  TItemVersion* held = entry.VersionSelected();
  entry.SetVersionSelected(&second);
  EXPECT_EQ(entry.VersionSelected(), held);
  EXPECT_NE(held, &second);
  EXPECT_EQ(held->Version, "2.1");
  EXPECT_EQ(held->Build, "77");
  // Passing null leaves the values of the held object as they were, so held can still be read
  // here.
  entry.SetVersionSelected(nullptr);
  EXPECT_EQ(held->Version, "2.1");

  TGroupItemsInfoList groups;
  // The argument is a count, not a number for the group: 10 appends ten groups, reached as 0 to 9,
  // each with an empty item list.
  groups.AddGroupItemInfo(10);
  ASSERT_EQ(groups.Count(), 10);
  for (int k = 0; k < groups.Count(); ++k) EXPECT_EQ(groups.GetItem(k)->ItemInfoList().Count(), 0) << k;
  groups.GetItem(0)->ItemInfoList().AddItemInfo(2);
  groups.GetItem(9)->ItemInfoList().AddItemInfo(1);
  // Quantities are set in the first and the last group, so a reset that stops short at either end
  // shows up below.
  groups.GetItem(0)->ItemInfoList().GetItem(1)->Quantity = 3;
  groups.GetItem(9)->ItemInfoList().Last()->Quantity = 4;
  groups.ResetItemsQuantity();
  EXPECT_EQ(groups.GetItem(0)->ItemInfoList().GetItem(1)->Quantity, 0u);
  EXPECT_EQ(groups.GetItem(9)->ItemInfoList().Last()->Quantity, 0u);
}

// GetNextAvailable both finds and registers a number: the second call gives 2 because the first
// one took 1. It does this without raising OnOutputNoChanged, which SetOutputNo raises when it
// adds a number.
TEST(ItemSiteNumbers, NextAvailableOutputNumber) {
  TRiloOutputNoList list;
  int fired = 0;
  list.OnOutputNoChanged = [&](TRiloOutputNoList*, TRiloOutputNo*) { ++fired; };
  EXPECT_EQ(list.GetNextAvailable()->OutputNo(), 1);
  EXPECT_EQ(list.GetNextAvailable()->OutputNo(), 2);
  EXPECT_EQ(fired, 0);

  TRiloOutputNo* five = list.SetOutputNo(5);
  // Setting a number that is already registered returns the existing object and gives no second
  // notice, so fired stays at 1.
  EXPECT_EQ(list.SetOutputNo(5), five);
  EXPECT_EQ(fired, 1);
  // With 1, 2, 4 and 5 taken, the lowest gap is filled: the next number is 3, not 6.
  list.SetOutputNo(4);
  EXPECT_EQ(list.GetNextAvailable()->OutputNo(), 3);

  TRiloOutputNoList full;
  // The default range ends at 1024. Once it is used up, the search returns null and adds nothing,
  // so callers must check the result.
  for (int32_t n = 1; n <= 1024; ++n) full.SetOutputNo(n);
  EXPECT_EQ(full.GetNextAvailable(), nullptr);
  EXPECT_EQ(full.Count(), 1024);
  TRiloOutputNoList empty;
  // A minimum above the maximum is an empty range, which gives null even though no number is
  // taken.
  empty.MinOutputNo = 9;
  empty.MaxOutputNo = 8;
  EXPECT_EQ(empty.GetNextAvailable(), nullptr);
  EXPECT_EQ(empty.Count(), 0);
}

// The numbers are sorted by their texts of at least four digits, byte by byte: five-digit
// numbers fall among the others by their text. The numbers move, the objects stay.
TEST(ItemSiteNumbers, SortingMovesTheNumbersBetweenTheObjects) {
  TRiloOutputNoList list;
  std::vector<TRiloOutputNo*> objects;
  for (int32_t n : {12, 3, 7, 2000, 12345}) objects.push_back(list.SetOutputNo(n));
  // This narrows the search to 1 and 2, so the next call finds 1 free. Although 1 would sort ahead
  // of the others, it is not among the first five places read below.
  list.MaxOutputNo = 2;
  EXPECT_EQ(list.GetNextAvailable()->OutputNo(), 1);
  std::vector<int32_t> order;
  for (int k = 0; k < 5; ++k) {
    // A kept pointer does not follow its number: the object made for 12 stands first and now holds
    // 3.
    EXPECT_EQ(list.GetItems(k), objects[static_cast<size_t>(k)]);
    order.push_back(list.GetItems(k)->OutputNo());
  }
  EXPECT_EQ(order, (std::vector<int32_t>{3, 7, 12, 12345, 2000}));  // "12345" before "2000"
}

// Assign builds its own objects for the copy, so the two lists share no item. Lookup goes by
// ItemType and gives null for a type that is not registered.
TEST(ItemSiteNumbers, AssignCopiesRegisteredItemsAndIdentifiersAreLookedUpByType) {
  THalvionItemUIDList list;
  auto item = std::make_unique<THalvionItemUID>();
  item->ItemType = 3;
  item->SetItemUID(17);
  list.Add(std::move(item));
  THalvionItemUIDList copy;
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_NE(copy.GetItems(0), list.GetItems(0));
  EXPECT_EQ(copy.GetHalvionItemUID(3)->ItemUID(), 17);
  EXPECT_EQ(copy.GetHalvionItemUID(2), nullptr);
  // Assigning a list to itself must not empty it before it is read.
  copy.Assign(copy);
  EXPECT_EQ(copy.Count(), 1);
}

// Short numbers are filled with zeros on the left, the family to three digits and the serial to
// five, so 9 and 58 become 009 and 00058. Longer ones are kept whole, not cut. Neither setter
// marks the card as changed.
TEST(ItemAccessCard, FamilyAndSerialKeepTheirWidths) {
  struct Case {
    const char* family;
    const char* serial;
    const char* storedFamily;
    const char* storedSerial;
  };
  const Case cases[] = {{"9", "58", "009", "00058"}, {"1234", "8765432", "1234", "8765432"}, {"", "", "000", "00000"}};
  for (const Case& c : cases) {
    TAccessCardObj card;
    card.SetSerialNoFamily(c.family);
    card.SetSerialNo(c.serial);
    EXPECT_EQ(card.SerialNoFamily(), c.storedFamily);
    EXPECT_EQ(card.SerialNo(), c.storedSerial);
    EXPECT_FALSE(card.Changed());
  }
  TAccessCardObj card, copy;
  card.SetSerialNoFamily("12");
  card.SetAccessCardID(6);
  copy.Assign(card);
  EXPECT_EQ(copy.SerialNoFamily(), "012");
  EXPECT_EQ(copy.AccessCardID(), 6u);
}

}  // namespace items_catalogue_site_test
}  // namespace panel
