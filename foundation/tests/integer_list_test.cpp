/*
 * Describes a list of 32-bit integers with optional bounds and optional sorting, through the
 * values it holds after each call and the exceptions it throws. The bounds apply both to values
 * being added and to values already held when a bound changes; equal bounds mean no limit.
 * Searches depend on the sorted flag, which Add does not keep true.
 */
#include "foundation/integer_list.h"

#include <gtest/gtest.h>

namespace foundation {
namespace integer_list_test {

void Fill(TIntegerList& list, std::initializer_list<int32_t> values) {
  for (int32_t v : values) list.Add(v);
}

TEST(IntegerList, AddReturnsCountAndIndexOfFindsTheLast) {
  TIntegerList list;
  EXPECT_EQ(list.IndexOf(5), -1);
  EXPECT_EQ(list.Add(7), 1);
  EXPECT_EQ(list.Add(8), 2);
  TIntegerList dup;
  Fill(dup, {4, 7, 4});
  EXPECT_EQ(dup.IndexOf(4), 2);
  EXPECT_THROW(dup.GetItem(3), EListError);
  EXPECT_THROW(dup.Insert(5, 1), EListError);
  // The target is the index after removal: taking the first 4 out leaves 7, 4, and it goes in
  // behind them.
  dup.Move(0, 2);
  EXPECT_EQ(dup.Values(), (std::vector<int32_t>{7, 4, 4}));
  dup.Exchange(0, 1);
  EXPECT_EQ(dup.Values(), (std::vector<int32_t>{4, 7, 4}));
}

TEST(IntegerList, Bounds) {
  TIntegerList list;
  list.SetMax(10);
  list.SetMin(1);
  try {
    list.Add(11);
    FAIL();
  } catch (const EOutOfRange& e) {
    EXPECT_STREQ(e.what(), "Value must be within 1..10");
  }
  EXPECT_EQ(list.Count(), 0);
  list.Add(10);
  TIntegerList held;
  Fill(held, {5, 9});
  try {
    held.SetMax(8);
    FAIL();
  } catch (const EOutOfRange& e) {
    EXPECT_STREQ(e.what(), "Unable to set new maximum value.\rList contains values above 8");
  }
  EXPECT_THROW(held.SetMin(20), EOutOfRange);
  held.SetMin(3);
  EXPECT_EQ(held.Max(), 3);  // raised because it was below
  TIntegerList wide;
  wide.SetMax(100);
  wide.SetMin(3);
  EXPECT_EQ(wide.Max(), 100);
  wide.SetMin(100);
  EXPECT_EQ(wide.Max(), 100);
  wide.Add(-1000);  // equal bounds: unbounded again
}

TEST(IntegerList, SortedSearchAndAssign) {
  TIntegerList list;
  Fill(list, {9, 3, 5});
  list.SetSorted(true);
  EXPECT_EQ(list.Values(), (std::vector<int32_t>{3, 5, 9}));
  EXPECT_EQ(list.IndexOf(5), 1);
  list.Add(1);
  EXPECT_EQ(list.Values().back(), 1);
  EXPECT_EQ(list.IndexOf(1), -1);  // appended out of order, so bisection misses it
  TIntegerList runs;
  Fill(runs, {1, 2, 2, 2, 3});
  runs.SetDuplicates(TDuplicates::dupAccept);
  int index = -1;
  EXPECT_TRUE(runs.FindValue(2, index));
  EXPECT_EQ(index, 1);
  // For a value not found, the index is where it would be inserted, here the end of five items.
  EXPECT_FALSE(runs.FindValue(4, index));
  EXPECT_EQ(index, 5);

  TIntegerList source;
  Fill(source, {50});
  TIntegerList bounded;
  Fill(bounded, {1});
  bounded.SetMax(10);
  // The target's own bounds apply to copied values: 50 is above 10.
  EXPECT_THROW(bounded.Assign(source), EOutOfRange);
  EXPECT_EQ(bounded.Count(), 0);  // cleared before the failing value
  TIntegerList copy;
  copy.Assign(source);
  EXPECT_TRUE(copy.Equals(source));
  // Assigning a list to itself must not clear it first, or its one value would be lost.
  copy.Assign(copy);
  EXPECT_EQ(copy.Count(), 1);
}

}  // namespace integer_list_test
}  // namespace foundation
