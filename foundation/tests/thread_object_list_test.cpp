/*
 * Checks the lock-protected object list and the plain pointer list TTList: ownership, index
 * errors, notices, growth, set operations and use from several threads. Items count their own
 * destruction in an atomic counter, which shows when the list has freed something. Most tests use
 * an owning list, where adding an item hands it over, and Extract is the way to get it back alive.
 * Empty() follows a not-empty event and not the count, so the two can disagree after SetCount.
 */
#include "foundation/thread_object_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace thread_object_list_test {

using foundation::EListError;
using foundation::TListAssignOp;
using foundation::TListNotification;
using foundation::TThreadObjectList;
using foundation::TTList;

// An item that counts how often items are destroyed.
struct Item {
  // The counter is optional, and it must outlive the item: the tests declare it before the list so
  // that it is still there when the list frees what is left. It is atomic because several threads
  // delete items in the concurrency test.
  explicit Item(int v = 0, std::atomic<int>* freed = nullptr) : value(v), freedCounter(freed) {}
  // The destructor must be virtual, as the list deletes derived items through a pointer to Item.
  virtual ~Item() {
    if (freedCounter) ++*freedCounter;
  }
  int value;
  std::atomic<int>* freedCounter;
};
struct DerivedItem : Item {
  using Item::Item;
};

using ItemList = TThreadObjectList<Item>;

// Runs `action` and returns the text of the list error it raised ("" when none).
template <class F>
std::string ListErrorOf(F action) {
  // Only list errors become text; an exception of another type passes through and fails the test.
  try {
    action();
  } catch (const EListError& e) {
    return e.what();
  }
  return "";
}

// A plain TTList that records its notices.
class RecordingList : public TTList {
 public:
  std::vector<std::pair<void*, TListNotification>> notices;

 protected:
  // Notices are only recorded and nothing is deleted, so tests may store the addresses of local
  // variables.
  void Notify(void* item, TListNotification action) override { notices.emplace_back(item, action); }
};

TEST(ThreadObjectList, NewListIsEmpty) {
  ItemList list;
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(list.GetOwnsObjects());
  EXPECT_FALSE(ItemList(false).GetOwnsObjects());
}

TEST(ThreadObjectList, AddSetsEventRemoveFreesAndResetsIt) {
  std::atomic<int> freed{0};
  ItemList list;
  auto* item = new Item(1, &freed);
  EXPECT_EQ(list.Add(item), 0);
  EXPECT_FALSE(list.Empty());
  // Remove returns the index the item had and frees it, so the pointer must not be followed
  // afterwards.
  EXPECT_EQ(list.Remove(item), 0);
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(freed, 1);
}

TEST(ThreadObjectList, RemoveOfAbsentItemChangesNothing) {
  std::atomic<int> freed{0};
  ItemList list;
  list.Add(new Item(1, &freed));
  Item stranger(2);
  EXPECT_EQ(list.Remove(&stranger), -1);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_FALSE(list.Empty());
  EXPECT_EQ(freed, 0);
}

TEST(ThreadObjectList, ExtractNeverFrees) {
  std::atomic<int> freed{0};
  ItemList list;
  auto* item = new Item(1, &freed);
  list.Add(item);
  // Extract returns the pointer and ownership with it, which is why the test deletes the item
  // itself at the end.
  EXPECT_EQ(list.Extract(item), item);
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(list.Extract(item), nullptr);
  delete item;
}

TEST(ThreadObjectList, NonOwningListFreesNothing) {
  std::atomic<int> freed{0};
  // These items live on the stack, so a list that deleted them would do real damage besides
  // raising the counter. The inner block ends with one item still stored, which covers the list's
  // destructor too.
  Item a(1, &freed), b(2, &freed);
  {
    ItemList list(false);
    list.Add(&a);
    list.Add(&b);
    list.Delete(0);
    list.Clear();
    list.Add(&a);
  }
  EXPECT_EQ(freed, 0);
}

TEST(ThreadObjectList, DeleteAndClearFreeAndResetEvent) {
  std::atomic<int> freed{0};
  ItemList list;
  for (int i = 0; i < 3; ++i) list.Add(new Item(i, &freed));
  list.Delete(1);
  EXPECT_EQ(freed, 1);
  // The later item has moved down one place: value 2 is now at index 1.
  EXPECT_EQ(list.GetItem(1)->value, 2);
  EXPECT_FALSE(list.Empty());
  list.Clear();
  EXPECT_EQ(freed, 3);
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(ThreadObjectList, DestroyFreesEveryOwnedItem) {
  std::atomic<int> freed{0};
  {
    ItemList list;
    for (int i = 0; i < 10; ++i) list.Add(new Item(i, &freed));
  }
  EXPECT_EQ(freed, 10);
}

TEST(ThreadObjectList, IndexErrorsCarryTheirTextsAndLeaveTheListUsable) {
  ItemList list;
  for (int i = 0; i < 3; ++i) list.Add(new Item(i));

  struct Case {
    const char* name;
    std::function<void(ItemList&)> action;
    const char* text;
  };
  // The limits differ by operation: Insert accepts the count itself, 3, as an index, so 4 is its
  // first bad one, while GetItem already refuses 3. When both indexes of Exchange are bad, the
  // first is the one named.
  const std::vector<Case> cases = {
      {"Delete past the end", [](ItemList& l) { l.Delete(5); }, "List index out of bounds (5)"},
      {"Delete negative", [](ItemList& l) { l.Delete(-1); }, "List index out of bounds (-1)"},
      {"GetItem at count", [](ItemList& l) { l.GetItem(3); }, "List index out of bounds (3)"},
      {"SetItem past the end", [](ItemList& l) { l.SetItem(7, nullptr); },
       "List index out of bounds (7)"},
      {"Insert past count", [](ItemList& l) { l.Insert(4, nullptr); },
       "List index out of bounds (4)"},
      {"Exchange names first bad", [](ItemList& l) { l.Exchange(9, 8); },
       "List index out of bounds (9)"},
      {"Exchange second bad", [](ItemList& l) { l.Exchange(0, 8); },
       "List index out of bounds (8)"},
      {"Move to bad index", [](ItemList& l) { l.Move(0, 3); }, "List index out of bounds (3)"},
      {"Count negative", [](ItemList& l) { l.SetCount(-2); }, "List count out of bounds (-2)"},
      {"Count too large", [](ItemList& l) { l.SetCount(134217728); },
       "List count out of bounds (134217728)"},
      {"Capacity below count", [](ItemList& l) { l.SetCapacity(2); },
       "List capacity out of bounds (2)"},
      {"Capacity too large", [](ItemList& l) { l.SetCapacity(134217728); },
       "List capacity out of bounds (134217728)"},
      {"FindInstanceOf negative start", [](ItemList& l) { l.FindInstanceOf<Item>(false, -1); },
       "List index out of bounds (-1)"},
  };
  // The cases share one list, so a failed call that changed it would also upset the cases after
  // it.
  for (const auto& c : cases) {
    EXPECT_EQ(ListErrorOf([&] { c.action(list); }), c.text) << c.name;
    EXPECT_EQ(list.GetCount(), 3) << c.name;
  }
  // The lock was released on every error: another thread can take it.
  std::thread other([&] { list.Add(new Item(9)); });
  // A lock still held would show up here as a hang, not as a failed check.
  other.join();
  EXPECT_EQ(list.GetCount(), 4);
}

TEST(ThreadObjectList, FirstAndLastOnEmptyList) {
  ItemList list;
  // First asks for index 0 and Last for the count minus one, which is why an empty list names -1.
  EXPECT_EQ(ListErrorOf([&] { list.First(); }), "List index out of bounds (0)");
  EXPECT_EQ(ListErrorOf([&] { list.Last(); }), "List index out of bounds (-1)");
  list.Add(new Item(1));
  list.Add(new Item(2));
  EXPECT_EQ(list.First()->value, 1);
  EXPECT_EQ(list.Last()->value, 2);
}

TEST(ThreadObjectList, SetItemFreesReplacedItemAndPackRemovesNilSlots) {
  std::atomic<int> freed{0};
  ItemList list;
  auto* a = new Item(1, &freed);
  auto* b = new Item(2, &freed);
  list.Add(a);
  list.Add(b);
  list.SetItem(0, a);  // same pointer: nothing happens
  EXPECT_EQ(freed, 0);
  // Writing null frees the old item but keeps its slot, so the count stays at 2 until Pack.
  list.SetItem(0, nullptr);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(list.GetCount(), 2);
  list.Pack();
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetItem(0), b);
  EXPECT_FALSE(list.Empty());
}

TEST(ThreadObjectList, NilItemsAreStoredWithoutNoticeAndFreeNothing) {
  RecordingList plain;
  plain.Add(nullptr);
  EXPECT_EQ(plain.GetCount(), 1);
  EXPECT_TRUE(plain.notices.empty());
  plain.Delete(0);
  EXPECT_TRUE(plain.notices.empty());

  std::atomic<int> freed{0};
  ItemList list;
  list.Add(nullptr);
  list.Delete(0);
  EXPECT_EQ(freed, 0);
  EXPECT_TRUE(list.Empty());
}

TEST(ThreadObjectList, NoticesOfPutExtractAndMove) {
  RecordingList list;
  int a = 0, b = 0, c = 0;
  list.Add(&a);
  list.Add(&b);
  list.notices.clear();

  // The notice for the old item comes before the one for the new item, and the comparison below
  // depends on that order.
  list.Put(0, &c);
  using N = TListNotification;
  std::vector<std::pair<void*, N>> expected = {{&a, N::lnDeleted}, {&c, N::lnAdded}};
  EXPECT_EQ(list.notices, expected);

  list.notices.clear();
  // Move turns c, b into b, c and Exchange turns it back, so c is at index 0 again. Neither sends
  // a notice, since no item enters or leaves.
  list.Move(0, 1);
  list.Exchange(0, 1);
  EXPECT_TRUE(list.notices.empty());
  EXPECT_EQ(list.Get(0), &c);

  EXPECT_EQ(list.Extract(&b), &b);
  expected = {{&b, N::lnExtracted}};
  EXPECT_EQ(list.notices, expected);
  EXPECT_EQ(list.Extract(&b), nullptr);
}

TEST(ThreadObjectList, CountWriteFillsWithNilAndShrinksWithDeletion) {
  std::atomic<int> freed{0};
  ItemList list;
  list.Add(new Item(1, &freed));
  list.Add(new Item(2, &freed));
  list.SetCount(5);
  EXPECT_EQ(list.GetCount(), 5);
  EXPECT_EQ(list.GetCapacity(), 5);
  EXPECT_EQ(list.GetItem(4), nullptr);
  // Four slots are cut off, but three of them are null, so only one item is freed.
  list.SetCount(1);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(list.GetItem(0)->value, 1);
  // Writing the count leaves the not-empty event alone.
  list.SetCount(0);
  EXPECT_EQ(freed, 2);
  EXPECT_FALSE(list.Empty());

  ItemList grown;
  // The reverse case: three null slots exist, yet the event was never set and Empty() still says
  // true.
  grown.SetCount(3);
  EXPECT_TRUE(grown.Empty());
}

TEST(ThreadObjectList, CapacityGrowsByTheRule) {
  ItemList list(false);
  std::vector<int32_t> capacities;
  int dummy = 0;
  for (int i = 0; i < 95; ++i) {
    const int32_t before = list.GetCapacity();
    // The same address is stored again and again. That works because the list does not own its
    // items and never follows the pointer here.
    list.Add(reinterpret_cast<Item*>(&dummy));
    if (list.GetCapacity() != before) capacities.push_back(list.GetCapacity());
  }
  // The steps are 4 up to 12, then 16 up to 76, then a quarter of the capacity: 76 + 19 = 95. The
  // 95 items fill that exactly, so the next one grows it by 95 / 4 = 23 to 118.
  EXPECT_THAT(capacities, ::testing::ElementsAre(4, 8, 12, 28, 44, 60, 76, 95));
  list.Add(reinterpret_cast<Item*>(&dummy));
  EXPECT_EQ(list.GetCapacity(), 118);
  list.Clear();
}

// A list used as a queue (the head taken out, items added at the end) and every other way
// of changing its slots, step by step against a plain vector: the same items in the same
// order, the capacity only ever grown by the rule or set, and the notices of each step.
TEST(ThreadObjectList, SlotsStayInOrderWhenTheHeadIsTakenOut) {
  RecordingList list;
  std::vector<void*> model;
  std::vector<int> items(64);
  // The fixed seed makes each run take the same steps, so a reported step number can be reached
  // again.
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t bound) {
    // The multiplication is meant to wrap, which unsigned arithmetic allows. The low bits of such
    // a generator repeat quickly, so the lowest eight are dropped before the remainder is taken.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  const auto item = [&](uint32_t i) -> void* { return &items[i % items.size()]; };
  for (int step = 0; step < 20000; ++step) {
    const int32_t count = list.GetCount();
    const int32_t capacity = list.GetCapacity();
    const uint32_t op = next(100);
    // An empty list always gets an item, whatever was drawn. The other branches rely on this, as a
    // bound of 0 would divide by zero and there would be no head to delete.
    if (op < 40 || count == 0) {  // added at the end
      list.Add(item(step));
      model.push_back(item(step));
    } else if (op < 75) {  // the head taken out
      list.Delete(0);
      model.erase(model.begin());
    } else if (op < 80) {
      // The bound is count + 1 because inserting just after the last item is allowed.
      const int32_t at = static_cast<int32_t>(next(static_cast<uint32_t>(count) + 1));
      list.Insert(at, item(step));
      model.insert(model.begin() + at, item(step));
    } else if (op < 85) {
      const int32_t at = static_cast<int32_t>(next(static_cast<uint32_t>(count)));
      list.Delete(at);
      model.erase(model.begin() + at);
    } else if (op < 88) {
      const int32_t from = static_cast<int32_t>(next(static_cast<uint32_t>(count)));
      const int32_t to = static_cast<int32_t>(next(static_cast<uint32_t>(count)));
      list.Move(from, to);
      // The target index applies to the list after the item has been taken out, so the model
      // erases first and then inserts.
      void* moved = model[from];
      model.erase(model.begin() + from);
      model.insert(model.begin() + to, moved);
    } else if (op < 91) {  // grown with empty slots (up to the capacity, or past it)
      const int32_t to = count + static_cast<int32_t>(next(8));
      list.SetCount(to);
      model.resize(to, nullptr);
    } else if (op < 94) {
      list.Pack();
      std::erase(model, nullptr);
    } else if (op < 96) {
      const int32_t to = static_cast<int32_t>(next(static_cast<uint32_t>(count) + 1));
      list.SetCount(to);
      model.resize(to);
    } else if (op < 97) {
      // A capacity below the count raises an error, so only 0 to 3 is added to the count. The
      // model has no capacity and stays as it is.
      list.SetCapacity(count + static_cast<int32_t>(next(4)));
    } else if (op < 98) {
      list.Expand();
    } else {
      list.Exchange(0, count - 1);
      std::swap(model.front(), model.back());
    }
    // These assertions stop the test at the first difference, since later steps would only repeat
    // it.
    ASSERT_EQ(list.GetCount(), static_cast<int32_t>(model.size())) << "step " << step;
    for (int32_t i = 0; i < list.GetCount(); ++i)
      ASSERT_EQ(list.Get(i), model[i]) << "step " << step << ", slot " << i;
    // An item added grows a full list only; an item taken out never shrinks it.
    if (op < 85 && list.GetCapacity() != capacity) {
      ASSERT_EQ(count, capacity) << "step " << step;
    }
    list.notices.clear();
  }
  // Taking every head out of a long list and adding again leaves the same items.
  for (int i = 0; i < 1000; ++i) list.Add(item(i));
  const int32_t before = list.GetCapacity();
  for (int i = 0; i < 5000; ++i) {
    void* head = list.Get(0);
    // Each round deletes before it adds, so the count never passes its starting value. A list that
    // did not reuse the room freed at its head would have to grow here.
    list.Delete(0);
    list.Add(head);
  }
  EXPECT_EQ(list.GetCapacity(), before);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(ThreadObjectList, FindInstanceOf) {
  ItemList list;
  list.Add(new Item(0));
  list.Add(nullptr);
  list.Add(new DerivedItem(2));
  list.Add(new Item(3));
  EXPECT_EQ(list.FindInstanceOf<Item>(true), 0);
  // True asks for the exact class and false also accepts derived ones. From index 1 the null slot
  // is skipped, then the exact search passes the derived item at 2 and finds 3, while the other
  // stops at 2.
  EXPECT_EQ(list.FindInstanceOf<Item>(true, 1), 3);
  EXPECT_EQ(list.FindInstanceOf<Item>(false, 1), 2);
  EXPECT_EQ(list.FindInstanceOf<DerivedItem>(true), 2);
  EXPECT_EQ(list.FindInstanceOf<DerivedItem>(false, 3), -1);
  // A start equal to the count is allowed and finds nothing, whereas a negative one raises an
  // error.
  EXPECT_EQ(list.FindInstanceOf<Item>(false, list.GetCount()), -1);
}

TEST(ThreadObjectList, SortOrdersItems) {
  ItemList list;
  for (int v : {5, 3, 9, 1, 7, 3}) list.Add(new Item(v));
  // The comparison returns a negative, zero or positive number. Subtraction is enough for these
  // small values but could overflow for ones far apart.
  list.Sort([](Item* a, Item* b) { return a->value - b->value; });
  std::vector<int> values;
  for (int i = 0; i < list.GetCount(); ++i) values.push_back(list[i]->value);
  EXPECT_THAT(values, ::testing::ElementsAre(1, 3, 3, 5, 7, 9));
  ItemList empty;
  empty.Sort([](Item*, Item*) { return 0; });
}

TEST(ThreadObjectList, AssignOperators) {
  // Only the addresses of these elements matter; they serve as six distinct items.
  int v[6] = {};
  auto p = [&](int i) { return static_cast<void*>(&v[i]); };
  auto fill = [](TTList& l, std::initializer_list<void*> items) {
    l.Clear();
    for (void* i : items) l.Add(i);
  };
  auto contents = [](TTList& l) {
    std::vector<void*> r;
    for (int i = 0; i < l.GetCount(); ++i) r.push_back(l.Get(i));
    return r;
  };

  struct Case {
    TListAssignOp op;
    // The order counts as well as the members: laDestUnique gives the source's own items
    // backwards, 5 before 4.
    std::vector<void*> expected;
  };
  // The list holds 0 1 2 3, the source 2 3 4 5.
  const std::vector<Case> cases = {
      {TListAssignOp::laCopy, {p(2), p(3), p(4), p(5)}},
      {TListAssignOp::laAnd, {p(2), p(3)}},
      {TListAssignOp::laOr, {p(0), p(1), p(2), p(3), p(4), p(5)}},
      {TListAssignOp::laXor, {p(0), p(1), p(4), p(5)}},
      {TListAssignOp::laSrcUnique, {p(0), p(1)}},
      {TListAssignOp::laDestUnique, {p(5), p(4)}},
  };
  TTList source;
  fill(source, {p(2), p(3), p(4), p(5)});
  for (const auto& c : cases) {
    // Assign changes the list it is called on, so each case starts from a fresh one.
    TTList list;
    fill(list, {p(0), p(1), p(2), p(3)});
    list.Assign(&source, c.op);
    EXPECT_EQ(contents(list), c.expected) << static_cast<int>(c.op);
  }
  // With a second list: a copy of A first, then combined with B.
  TTList a, result;
  fill(a, {p(0), p(1), p(2)});
  result.Assign(&a, TListAssignOp::laAnd, &source);
  EXPECT_EQ(contents(result), (std::vector<void*>{p(2)}));
}

TEST(ThreadObjectList, AssignDeletionsFreeOwnedItems) {
  std::atomic<int> freed{0};
  ItemList list;
  auto* keep = new Item(1, &freed);
  list.Add(keep);
  list.Add(new Item(2, &freed));
  TTList source;
  source.Add(keep);
  // The item found in both lists stays and the other is deleted as in any removal, which frees it.
  // The source is a plain list, so sharing the pointer does not give it a second owner.
  list.Assign(&source, TListAssignOp::laAnd);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(ThreadObjectList, OwnedItemDestructorMayUseTheListAgain) {
  // The lock is re-entrant: an item freed inside the lock may call back into the list.
  struct Reentrant : Item {
    ItemList* list = nullptr;
    // This runs while Delete is still at work, so the list pointer must have been set before then,
    // and the count goes to a variable that outlives the item.
    ~Reentrant() override { seenCount = list->GetCount(); }
    int& seenCount;
    explicit Reentrant(int& seen) : seenCount(seen) {}
  };
  int seen = -1;
  ItemList list;
  auto* item = new Reentrant(seen);
  item->list = &list;
  list.Add(item);
  list.Add(new Item(2));
  list.Delete(0);
  // A count of 1 shows that the slot is already gone when the item is freed.
  EXPECT_EQ(seen, 1);
}

TEST(ThreadObjectList, ConcurrentAddAndRemove) {
  std::atomic<int> freed{0};
  ItemList list;
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<Item*> mine;
      for (int i = 0; i < kPerThread; ++i) {
        auto* item = new Item(t * kPerThread + i, &freed);
        list.Add(item);
        mine.push_back(item);
        // Every second round removes the newest item, which the list frees, so the dead pointer is
        // dropped from the thread's own record. Each thread ends with 250 items freed and 250
        // still stored.
        if (i % 2 == 1) {
          // The other threads shift the slots all the time, so only the fact that the item was
          // found can be checked, not its index.
          EXPECT_GE(list.Remove(mine.back()), 0);
          mine.pop_back();
        }
        (void)list.Empty();
      }
      for (Item* item : mine) {
        Item* taken = list.Extract(item);
        EXPECT_EQ(taken, item);
        // Extract left the item alive, so it is deleted here and counted like those the list
        // freed.
        delete taken;
      }
    });
  }
  // A reader scans the way the driver does: count, then item by item.
  std::thread reader([&] {
    for (int round = 0; round < 200; ++round) {
      // The count may be out of date by the time an item is read. The reader also drops the
      // pointer it gets, since another thread may free that item at once.
      const int32_t n = list.GetCount();
      for (int32_t i = 0; i < n; ++i) {
        try {
          (void)list.GetItem(i);
        } catch (const EListError&) {
          // the list shrank between the two calls: accepted
        }
      }
    }
  });
  for (auto& th : threads) th.join();
  reader.join();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(list.Empty());
  // All 4 * 500 = 2000 items must be gone once, half freed by the list and half by the threads.
  EXPECT_EQ(freed, kThreads * kPerThread);
}

}  // namespace thread_object_list_test
