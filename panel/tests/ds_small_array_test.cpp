// A group's item list, which holds its first items in the group itself: the same entries, in
// the same order, destroyed in the same order as a std::vector of owners given the same calls;
// and a group's items after every change a caller can make, in the order and with the stored
// bytes of a group given the same items by appending alone.
#include "panel/data_stream.h"
#include "panel/ds_small_array.h"
#include "panel/item_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace panel {
namespace ds_small_array_test {

// An entry that notes its own destruction.
struct Probe {
  // Log is held by reference and written to by the destructor, so the vector has to outlive the
  // entry.
  Probe(int Id, std::vector<int>& Log) : id(Id), log(Log) {}
  ~Probe() { log.push_back(id); }
  int id;
  std::vector<int>& log;
};

// One call on an array, held as data so that the same list can be replayed on two containers.
// Insert and erase take their place from at; arg is the id for push and insert, the room for
// reserve, and stays 0 for erase and clear.
struct Op {
  enum Kind { kPush, kInsert, kErase, kClear, kReserve } kind;
  int arg = 0;  // the new entry's id (push, insert), the place (insert: arg2), or the room
  size_t at = 0;
};

Op Push(int id) { return {Op::kPush, id, 0}; }
Op Insert(size_t at, int id) { return {Op::kInsert, id, at}; }
Op Erase(size_t at) { return {Op::kErase, 0, at}; }
Op Clear() { return {Op::kClear, 0, 0}; }
Op Reserve(int n) { return {Op::kReserve, n, 0}; }

template <class Array>
std::vector<int> Ids(const Array& a) {
  // Owners are dereferenced without a check, so none in the array may be null.
  std::vector<int> out;
  for (const auto& p : a) out.push_back(p->id);
  return out;
}

// Each push or insert makes a Probe of its own, so two containers given the same op hold separate
// entries with equal ids, each noting its end in the log passed with it. As a std::vector demands,
// an insert place may be at most the size, and an erase place must be below it.
template <class Array>
void Apply(Array& a, const Op& op, std::vector<int>& log) {
  switch (op.kind) {
    case Op::kPush:
      a.push_back(std::make_unique<Probe>(op.arg, log));
      break;
    case Op::kInsert:
      // The place is counted from begin() on each call, since growth may move the entries and
      // leave an older iterator dangling.
      a.insert(a.begin() + static_cast<std::ptrdiff_t>(op.at), std::make_unique<Probe>(op.arg, log));
      break;
    case Op::kErase:
      a.erase(a.begin() + static_cast<std::ptrdiff_t>(op.at));
      break;
    case Op::kClear:
      a.clear();
      break;
    case Op::kReserve:
      // Making room moves the owners, not the Probes, so this must add nothing to the log.
      a.reserve(static_cast<size_t>(op.arg));
      break;
  }
}

// Replays each list of calls on both containers and takes the std::vector's state as the expected
// one, so a new case needs only its calls and no written result.
TEST(SmallOwnedArray, SameEntriesOrderAndDestructionsAsAVector) {
  struct TCase {
    const char* name;
    std::vector<Op> ops;
  };
  // Places refer to the array as it stands at that call. "left full" goes 1,2,3,4, then 1,3,4
  // after Erase(1), 1,5,3,4 after Insert(1, 5) and 6,1,5,3,4 after Insert(0, 6); only id 2 is in
  // the log until the array itself is destroyed.
  const std::vector<TCase> cases = {
      {"one entry", {Push(1)}},
      {"its own room full", {Push(1), Push(2)}},
      {"grown past its own room", {Push(1), Push(2), Push(3)}},
      {"many", {Push(1), Push(2), Push(3), Push(4), Push(5), Push(6), Push(7), Push(8), Push(9)}},
      {"inserted in front of one", {Push(1), Insert(0, 2)}},
      {"inserted between two, growing", {Push(1), Push(2), Insert(1, 3)}},
      {"inserted at the end", {Push(1), Push(2), Push(3), Insert(3, 4)}},
      {"inserted into an empty one", {Insert(0, 1), Insert(0, 2), Insert(1, 3)}},
      {"the first erased", {Push(1), Push(2), Push(3), Push(4), Erase(0)}},
      {"a middle one erased", {Push(1), Push(2), Push(3), Push(4), Push(5), Erase(2)}},
      {"the last erased", {Push(1), Push(2), Erase(1)}},
      {"emptied one by one from the front", {Push(1), Push(2), Push(3), Erase(0), Erase(0), Erase(0), Push(4)}},
      {"emptied one by one from the back", {Push(1), Push(2), Push(3), Push(4), Push(5), Erase(4), Erase(3),
                                            Erase(2), Erase(1), Erase(0), Push(6), Push(7), Push(8)}},
      {"cleared and used again", {Push(1), Push(2), Push(3), Clear(), Push(4), Insert(0, 5), Push(6)}},
      {"cleared while in its own room", {Push(1), Clear(), Push(2)}},
      {"room made first", {Reserve(7), Push(1), Push(2), Push(3), Insert(1, 4)}},
      {"room made after", {Push(1), Push(2), Push(3), Reserve(40), Erase(1), Push(4)}},
      {"room asked for less than held", {Push(1), Push(2), Push(3), Reserve(1), Push(4)}},
      {"left full", {Push(1), Push(2), Push(3), Push(4), Erase(1), Insert(1, 5), Insert(0, 6)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the block below, so the destructors of both containers can still write here
    // before the last comparison.
    std::vector<int> smallLog, vectorLog;
    {
      // With room for two in the array itself, the third entry is the first that makes it grow.
      dspool::TSmallOwnedArray<Probe, 2> small;
      std::vector<std::unique_ptr<Probe>> vec;
      EXPECT_TRUE(small.empty());
      for (size_t k = 0; k < c.ops.size(); ++k) {
        SCOPED_TRACE(k);
        Apply(small, c.ops[k], smallLog);
        Apply(vec, c.ops[k], vectorLog);
        // Checked after each call, not just at the end. A failed ASSERT leaves the whole test, so
        // later calls don't run with places that may no longer exist in the array.
        ASSERT_EQ(Ids(small), Ids(vec));
        ASSERT_EQ(smallLog, vectorLog);
        ASSERT_EQ(small.size(), vec.size());
        ASSERT_EQ(small.empty(), vec.empty());
        // Capacity is held only to this bound and not to the vector's, as the two may grow by
        // different steps.
        ASSERT_GE(small.capacity(), small.size());
        // front() and back() of an empty vector are undefined, so they are compared only when
        // there is an entry.
        if (!vec.empty()) {
          EXPECT_EQ(small.front()->id, vec.front()->id);
          EXPECT_EQ(small.back()->id, vec.back()->id);
          EXPECT_EQ(small.end() - small.begin(), static_cast<std::ptrdiff_t>(vec.size()));
        }
      }
    }
    // What was left is destroyed in the same order.
    EXPECT_EQ(smallLog, vectorLog);
  }
}

// ---- A group's items -------------------------------------------------------------------

enum class Kind { kEeprom, kExtra, kPicture, kText, kRange };

// An item of Kind, every field told apart by Tag: the same item each time it is asked for.
std::unique_ptr<TItemData> MakeItem(Kind K, int Tag) {
  // Only the low eight bits of Tag are kept; the tags used here, 0 to 9, stay distinct.
  const auto b = static_cast<uint8_t>(Tag);
  switch (K) {
    case Kind::kEeprom: {
      auto item = std::make_unique<TEepromData>();
      item->SetFileEeprom(TDynArray{b, static_cast<uint8_t>(b + 1), 7});
      return item;
    }
    case Kind::kExtra: {
      auto item = std::make_unique<TExtraData>();
      item->SetData(TDynArray{b, 9});
      return item;
    }
    case Kind::kPicture: {
      auto item = std::make_unique<TPictureData>();
      item->Name = u"picture " + std::u16string(1, static_cast<char16_t>(u'a' + Tag % 26));
      return item;
    }
    case Kind::kText: {
      auto item = std::make_unique<TTextData>();
      item->TextList.Add(u"line " + std::u16string(1, static_cast<char16_t>(u'a' + Tag % 26)));
      return item;
    }
    case Kind::kRange: {
      auto item = std::make_unique<TAddressRange>();
      item->RangeStart = 100u + static_cast<uint32_t>(Tag);
      item->RangeEnd = 103u + static_cast<uint32_t>(Tag);
      // Both hex digits are equal and never zero: Tag 0 gives 0x11, Tag 8 gives 0x99, and the
      // largest factor, 15, gives 0xFF, which still fits the byte.
      item->BitsUsed = static_cast<uint8_t>(0x11 * (Tag % 15 + 1));
      item->LoBlockCounterId = 3;
      item->HiBlockCounterId = 4;
      return item;
    }
  }
  return nullptr;
}

// What the group should hold at one place. Kind and tag are enough to make an equal item again
// with MakeItem, while the pointer, which does not own, shows that the group still holds the very
// same object.
struct Entry {
  Kind kind;
  int tag;
  TItemData* item;  // the group's object that stands for it
};

// A group as the record view makes it (its range given at once), and the entries it holds.
struct Made {
  // Owns the group, so the pointer below is good only while the group stays in this record.
  TDataStreamList record;
  TDataStream* group = nullptr;
  std::vector<Entry> entries;
  std::vector<std::unique_ptr<TItemData>> taken;  // items extracted, kept past the group
};

// Starts a case with a group holding one range, noted as tag 0. The values must stay equal to what
// MakeItem gives for that tag, because StoredByAppending rebuilds the range from there and the
// bytes are compared.
void MakeViewGroup(Made& M) {
  // The fields of MakeItem(Kind::kRange, 0).
  const TRangeGroupValues values{
      .GroupID = 12, .RangeStart = 100, .RangeEnd = 103, .BitsUsed = 0x11, .LoBlockCounterId = 3, .HiBlockCounterId = 4};
  M.record.AddRangeGroups({&values, 1}, &M.group);
  M.entries.push_back({Kind::kRange, 0, M.group->Items(0)});
}

// Like the helpers after it, makes the same change to the group and to entries, which must stay in
// step. The pointer is noted before the move, which leaves item null.
void Add(Made& M, Kind K, int Tag) {
  std::unique_ptr<TItemData> item = MakeItem(K, Tag);
  M.entries.push_back({K, Tag, item.get()});
  M.group->Add(std::move(item));
}

void InsertAt(Made& M, size_t At, Kind K, int Tag) {
  std::unique_ptr<TItemData> item = MakeItem(K, Tag);
  M.entries.insert(M.entries.begin() + static_cast<std::ptrdiff_t>(At), Entry{K, Tag, item.get()});
  M.group->Insert(static_cast<int>(At), std::move(item));
}

void RemoveAt(Made& M, size_t At) {
  // Remove is given the item and must answer with the place it had. The entry is erased
  // afterwards, since its pointer is needed for the call.
  EXPECT_EQ(M.group->Remove(M.entries[At].item), static_cast<int>(At));
  M.entries.erase(M.entries.begin() + static_cast<std::ptrdiff_t>(At));
}

void DeleteAt(Made& M, size_t At) {
  M.group->Delete(static_cast<int>(At));
  M.entries.erase(M.entries.begin() + static_cast<std::ptrdiff_t>(At));
}

void ExtractAt(Made& M, size_t At) {
  // Extract hands over ownership; keeping the result in taken lets the item be looked at after it
  // has left the group.
  M.taken.push_back(M.group->Extract(M.entries[At].item));
  EXPECT_EQ(M.taken.back().get(), M.entries[At].item);
  M.entries.erase(M.entries.begin() + static_cast<std::ptrdiff_t>(At));
}

void ClearGroup(Made& M) {
  M.group->Clear();
  M.entries.clear();
}

// Every kind, stored.
const TItemDataTypes kAllTypes{TItemDataType::idtEeprom, TItemDataType::idtExtra, TItemDataType::idtPicture,
                               TItemDataType::idtText, TItemDataType::idtAddressRange};

// The group's items in binary form, without a record around them. The length is passed on because
// the bytes may include zeros.
std::string Stored(TDataStream& Group) {
  TDSMemoryStream binary;
  Group.Write_BinaryData(binary, kAllTypes);
  return std::string(reinterpret_cast<const char*>(binary.Memory()), static_cast<size_t>(binary.Size()));
}

// A group given the same items (made afresh) by appending alone.
std::string StoredByAppending(const std::vector<Entry>& Entries) {
  // Fresh items, so nothing is shared with the group under test and only order and content can
  // make the bytes differ.
  TDataStream group;
  for (const Entry& e : Entries) group.Add(MakeItem(e.kind, e.tag));
  return Stored(group);
}

// Each case changes a new group through the helpers, then checks the group against entries: by
// pointer for identity and order, by stored bytes for content.
TEST(GroupItems, SameItemsOrderAndBytesAsAGroupGivenThemByAppending) {
  struct TCase {
    const char* name;
    std::function<void(Made&)> change;
  };
  const std::vector<TCase> cases = {
      {"its range alone", [](Made&) {}},
      {"an EEPROM item after its range", [](Made& m) { Add(m, Kind::kEeprom, 1); }},
      {"many items",
       [](Made& m) {
         // Two EEPROM items, tags 1 and 5: the search by kind must give the earlier one.
         Add(m, Kind::kEeprom, 1);
         Add(m, Kind::kExtra, 2);
         Add(m, Kind::kText, 3);
         Add(m, Kind::kPicture, 4);
         Add(m, Kind::kEeprom, 5);
       }},
      {"an item inserted in front of its range", [](Made& m) { InsertAt(m, 0, Kind::kEeprom, 1); }},
      {"items inserted in front and between, growing",
       [](Made& m) {
         // Goes from range 0, EEPROM 1 to range 0, text 2, EEPROM 1, then extra 3 in front of
         // them. Place 4 then equals the count, so range 4 goes last and range 0, now at place 1,
         // is still the first range.
         Add(m, Kind::kEeprom, 1);
         InsertAt(m, 1, Kind::kText, 2);
         InsertAt(m, 0, Kind::kExtra, 3);
         InsertAt(m, 4, Kind::kRange, 4);
       }},
      {"its range removed", [](Made& m) { RemoveAt(m, 0); }},
      {"its range removed, an EEPROM item kept",
       [](Made& m) {
         Add(m, Kind::kEeprom, 1);
         RemoveAt(m, 0);
       }},
      {"a middle item deleted from many",
       [](Made& m) {
         Add(m, Kind::kEeprom, 1);
         Add(m, Kind::kExtra, 2);
         Add(m, Kind::kText, 3);
         DeleteAt(m, 2);
       }},
      {"items extracted and kept",
       [](Made& m) {
         Add(m, Kind::kEeprom, 1);
         Add(m, Kind::kText, 2);
         ExtractAt(m, 1);
         ExtractAt(m, 0);
       }},
      {"emptied",
       [](Made& m) {
         Add(m, Kind::kEeprom, 1);
         ClearGroup(m);
       }},
      {"emptied from many and given items again",
       [](Made& m) {
         for (int k = 1; k <= 6; ++k) Add(m, k % 2 ? Kind::kEeprom : Kind::kExtra, k);
         ClearGroup(m);
         Add(m, Kind::kText, 7);
         Add(m, Kind::kRange, 8);
         Add(m, Kind::kEeprom, 9);
       }},
      {"emptied one by one",
       [](Made& m) {
         Add(m, Kind::kEeprom, 1);
         Add(m, Kind::kExtra, 2);
         // Places shift as items go: deleting 0 takes the range, removing 1 then takes the extra
         // item, and the last 0 is the EEPROM item.
         DeleteAt(m, 0);
         RemoveAt(m, 1);
         DeleteAt(m, 0);
       }},
      {"emptied one by one, then given one", [](Made& m) {
         Add(m, Kind::kEeprom, 1);
         DeleteAt(m, 1);
         DeleteAt(m, 0);
         Add(m, Kind::kEeprom, 2);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Made m;
    MakeViewGroup(m);
    c.change(m);
    TDataStream& group = *m.group;
    // These two stop the test on a mismatch, since the loop below indexes the group by the size of
    // entries.
    ASSERT_EQ(group.Count(), static_cast<int>(m.entries.size()));
    ASSERT_EQ(group.List().size(), m.entries.size());
    TEepromData* firstEeprom = nullptr;
    TAddressRange* firstRange = nullptr;
    for (size_t k = 0; k < m.entries.size(); ++k) {
      EXPECT_EQ(group.Items(static_cast<int>(k)), m.entries[k].item) << k;
      EXPECT_EQ(group.List()[k].get(), m.entries[k].item) << k;
      EXPECT_EQ(group.IndexOf(m.entries[k].item), static_cast<int>(k));
      // Only the first of a kind is noted. The cast holds because kind was recorded when the item
      // was made.
      if (m.entries[k].kind == Kind::kEeprom && !firstEeprom)
        firstEeprom = static_cast<TEepromData*>(m.entries[k].item);
      if (m.entries[k].kind == Kind::kRange && !firstRange)
        firstRange = static_cast<TAddressRange*>(m.entries[k].item);
    }
    EXPECT_EQ(group.First(), m.entries.empty() ? nullptr : m.entries.front().item);
    EXPECT_EQ(group.Last(), m.entries.empty() ? nullptr : m.entries.back().item);
    // With no such item left, the expected pointer is null, so a search result kept from before a
    // removal would show here.
    EXPECT_EQ(group.FindEepromData(), firstEeprom);
    EXPECT_EQ(group.FindAddressRange(), firstRange);
    EXPECT_EQ(Stored(group), StoredByAppending(m.entries));
    // Items taken out live on whole, past their group.
    for (const auto& item : m.taken) EXPECT_NE(item->ClassName(), "");
    // A copy holds the same.
    TDataStream copy;
    copy.Assign(group);
    EXPECT_EQ(Stored(copy), Stored(group));
  }
}

}  // namespace ds_small_array_test
}  // namespace panel
