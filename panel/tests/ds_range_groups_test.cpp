// Groups made together by a record (AddRangeGroups) against groups made one at a time: the
// same stored bytes, and afterwards owned, found, moved and freed like any other group.
#include "panel/data_stream.h"
#include "panel/ds_block_pool.h"
#include "panel/item_data.h"

#include "ds_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace panel {
namespace ds_range_groups_test {

// Values of every field different from a new range's and from each other's, ids out of
// order, a repeated id and a negative one; more groups than a run of blocks.
std::vector<TRangeGroupValues> Values(size_t Count) {
  std::vector<TRangeGroupValues> out;
  for (size_t k = 0; k < Count; ++k) {
    const auto n = static_cast<uint32_t>(k);
    TRangeGroupValues v;
    v.GroupID = static_cast<int32_t>((k * 7) % Count);
    v.RangeStart = 1000 + 3 * n;
    v.RangeEnd = 1002 + 3 * n;
    v.BitsUsed = static_cast<uint8_t>(k * 37 + 1);
    v.LoBlockCounterId = 5 + n;
    v.HiBlockCounterId = 6 + n;
    out.push_back(v);
  }
  out[3].GroupID = out[4].GroupID;
  out[5].GroupID = -1;
  return out;
}

// The same groups made one at a time, as a record was always given them.
void AddOneAtATime(TDataStreamList& Record, const std::vector<TRangeGroupValues>& Values) {
  for (const TRangeGroupValues& v : Values) {
    auto group = std::make_unique<TDataStream>();
    group->GroupID = v.GroupID;
    TDataStream* raw = group.get();
    Record.Add(std::move(group));
    auto range = std::make_unique<TAddressRange>();
    range->RangeStart = v.RangeStart;
    range->RangeEnd = v.RangeEnd;
    range->BitsUsed = v.BitsUsed;
    range->LoBlockCounterId = v.LoBlockCounterId;
    range->HiBlockCounterId = v.HiBlockCounterId;
    raw->Add(std::move(range));
  }
}

std::vector<TDataStream*> AddTogether(TDataStreamList& Record, const std::vector<TRangeGroupValues>& Values) {
  std::vector<TDataStream*> made(Values.size(), nullptr);
  Record.AddRangeGroups(Values, made.data());
  return made;
}

// Both stored forms of the record, ranges included (and the items of Also).
std::string Stored(TDataStreamList& Record, std::optional<TItemDataType> Also = std::nullopt) {
  Record.ItemTypeToSave = TItemDataTypes{TItemDataType::idtEeprom, TItemDataType::idtAddressRange};
  if (Also) Record.ItemTypeToSave.Include(*Also);
  TDSMemoryStream binary;
  Record.SaveToStream(binary);
  TRecordTypeList owner;
  owner.Version = 1;
  Record.SetOwner(&owner);
  TDSMemoryStream properties;
  Record.SaveToStream(properties);
  Record.SetOwner(nullptr);
  return std::string(reinterpret_cast<const char*>(binary.Memory()), static_cast<size_t>(binary.Size())) + "|" +
         std::string(reinterpret_cast<const char*>(properties.Memory()), static_cast<size_t>(properties.Size()));
}

// The same with the blocks of them all taken at once and handed over in two parts, as a maker
// of many records hands each record its own; a block not handed over goes back to its pool.
std::vector<TDataStream*> AddInBlocksGiven(TDataStreamList& Record, const std::vector<TRangeGroupValues>& Values) {
  const size_t count = Values.size();
  std::vector<void*> groupBlocks(count + 1), rangeBlocks(count + 1);
  TDataStreamList::TakeRangeGroupBlocks(groupBlocks.data(), rangeBlocks.data(), count + 1);
  std::vector<TDataStream*> made(count, nullptr);
  const size_t half = count / 2;
  const std::span<const TRangeGroupValues> all(Values);
  Record.AddRangeGroups(all.first(half), made.data(), groupBlocks.data(), rangeBlocks.data());
  Record.AddRangeGroups(all.subspan(half), made.data() + half, groupBlocks.data() + half, rangeBlocks.data() + half);
  TDataStreamList::ReleaseRangeGroupBlocks(groupBlocks.data() + count, rangeBlocks.data() + count, 1);
  for (size_t k = 0; k < count; ++k) EXPECT_EQ(static_cast<void*>(made[k]), groupBlocks[k]) << k;
  return made;
}

TEST(RangeGroups, StoreAndLookUpAsGroupsAddedOneAtATime) {
  for (const bool blocksGiven : {false, true}) {
    SCOPED_TRACE(blocksGiven);
    const std::vector<TRangeGroupValues> values = Values(70);
    TDataStreamList together, alone;
    together.RecordNo = alone.RecordNo = 9;
    // Groups there before are kept in front.
    AddOneAtATime(together, {values[0]});
    AddOneAtATime(alone, {values[0]});
    const std::vector<TDataStream*> made =
        blocksGiven ? AddInBlocksGiven(together, values) : AddTogether(together, values);
    AddOneAtATime(alone, values);
    ASSERT_EQ(together.Count(), 71);
    EXPECT_EQ(Stored(together), Stored(alone));
    std::set<TDataStream*> distinct(made.begin(), made.end());
    EXPECT_EQ(distinct.size(), made.size());
    for (size_t k = 0; k < made.size(); ++k) {
      SCOPED_TRACE(k);
      ASSERT_EQ(made[k], together.Items(static_cast<int>(k + 1)));
      EXPECT_EQ(made[k]->Count(), 1);
      EXPECT_EQ(made[k]->FindAddressRange(), made[k]->Items(0));
      EXPECT_EQ(made[k]->AddressRange(), made[k]->Items(0));
      EXPECT_EQ(made[k]->FindEepromData(), nullptr);
      EXPECT_EQ(made[k]->AddressRangeBitsUsed(), values[k].BitsUsed);
      // A group's EEPROM item is added after its range.
      if (k % 9 == 0) {
        made[k]->EepromData()->SetFileEeprom(TDynArray{1, 2, 3});
        EXPECT_EQ(made[k]->Items(1), made[k]->FindEepromData());
        alone.Items(static_cast<int>(k + 1))->EepromData()->SetFileEeprom(TDynArray{1, 2, 3});
      }
    }
    EXPECT_EQ(Stored(together), Stored(alone));
    for (const TRangeGroupValues& v : values)
      EXPECT_EQ(together.IndexOf(together.GetDataStream(v.GroupID)), alone.IndexOf(alone.GetDataStream(v.GroupID)))
          << v.GroupID;
  }
}

// After groups are made together, each change a caller can make leaves every group found by
// its id, each pointer taken before still pointing at a whole group, and the stored bytes
// those of a record changed the same way one group at a time.
TEST(RangeGroups, ChangesAfterwardsAsForGroupsAddedOneAtATime) {
  const std::vector<TRangeGroupValues> values = Values(40);
  struct TCase {
    const char* name;
    std::function<void(TDataStreamList&)> change;
    bool keepsGroups = true;  // the groups made before are still the record's
  };
  std::vector<std::unique_ptr<TDataStream>> kept;  // groups taken out, kept past their record
  const std::vector<TCase> cases = {
      {"a group removed", [](TDataStreamList& r) { r.Remove(r.Items(7)); }},
      {"a group deleted", [](TDataStreamList& r) { r.Delete(0); }},
      {"a group extracted and kept",
       [&kept](TDataStreamList& r) { kept.push_back(r.Extract(r.Items(12))); }},
      {"a group added",
       [](TDataStreamList& r) {
         auto g = std::make_unique<TDataStream>();
         g->GroupID = 500;
         r.Add(std::move(g));
       }},
      {"a group inserted",
       [](TDataStreamList& r) {
         auto g = std::make_unique<TDataStream>();
         g->GroupID = 501;
         r.Insert(2, std::move(g));
       }},
      {"a group renumbered in place", [](TDataStreamList& r) { r.Items(20)->GroupID = 777; }},
      {"more groups made together", [](TDataStreamList& r) { AddTogether(r, Values(5)); }},
      {"the record cleared", [](TDataStreamList& r) { r.Clear(); }, false},
      {"the record cleared and made again",
       [](TDataStreamList& r) {
         r.Clear();
         AddTogether(r, Values(33));
       },
       false},
      {"the record copied over itself from a copy",
       [](TDataStreamList& r) {
         TDataStreamList copy;
         copy.Assign(r);
         r.Assign(copy);
       },
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto together = std::make_unique<TDataStreamList>();
    TDataStreamList alone;
    const std::vector<TDataStream*> made = AddTogether(*together, values);
    AddOneAtATime(alone, values);
    // A group looked up before the change, and its range.
    TDataStream* held = made[30];
    const TAddressRange* heldRange = held->FindAddressRange();
    const size_t keptBefore = kept.size();
    c.change(*together);
    c.change(alone);
    if (kept.size() > keptBefore + 1) kept.pop_back();  // the group taken out of the other record
    EXPECT_EQ(Stored(*together), Stored(alone));
    ASSERT_EQ(together->Count(), alone.Count());
    for (int k = 0; k < alone.Count(); ++k) {
      const int32_t id = alone.Items(k)->GroupID;
      TDataStream* found = together->GetDataStream(id);
      ASSERT_EQ(found == nullptr, alone.GetDataStream(id) == nullptr) << id;
      if (found) {
        EXPECT_EQ(together->IndexOf(found), alone.IndexOf(alone.GetDataStream(id))) << id;
      }
    }
    if (c.keepsGroups) {
      ASSERT_GE(together->IndexOf(held), 0);
      EXPECT_EQ(held->GroupID, values[30].GroupID);
      EXPECT_EQ(held->FindAddressRange(), heldRange);
      EXPECT_EQ(heldRange->RangeStart, values[30].RangeStart);
    }
    together.reset();
    // A group taken out outlives its record and goes on into another.
    if (kept.size() > keptBefore) {
      TDataStream& group = *kept.back();
      EXPECT_EQ(group.GroupID, values[12].GroupID);
      ASSERT_NE(group.FindAddressRange(), nullptr);
      EXPECT_EQ(group.FindAddressRange()->RangeEnd, values[12].RangeEnd);
      TDataStreamList other;
      other.Add(std::move(kept.back()));
      kept.pop_back();
      EXPECT_EQ(other.GetDataStream(values[12].GroupID), other.Items(0));
    }
  }
}

// Blocks taken together from a pool are distinct, each whole, each freed on its own, and
// never given again while in use.
TEST(RangeGroups, BlocksTakenTogetherAreEachAPoolBlock) {
  using Pool = dspool::TBlockPool<48>;
  constexpr size_t kCount = 700;  // more than a batch
  std::vector<void*> together(kCount);
  Pool::AllocateMany(together.data(), 300);
  Pool::AllocateMany(together.data() + 300, kCount - 300);
  for (size_t k = 0; k < kCount; ++k) std::memset(together[k], static_cast<int>(k & 0xFF), 48);
  std::vector<void*> single;
  for (size_t k = 0; k < 50; ++k) single.push_back(Pool::Allocate());
  std::set<void*> distinct(together.begin(), together.end());
  distinct.insert(single.begin(), single.end());
  EXPECT_EQ(distinct.size(), kCount + single.size());
  for (size_t k = 0; k < kCount; ++k)
    for (size_t i = 0; i < 48; ++i) ASSERT_EQ(static_cast<unsigned char*>(together[k])[i], k & 0xFF);
  for (size_t k = 0; k < kCount; k += 2) Pool::Release(together[k]);
  std::vector<void*> again(kCount / 2);
  Pool::AllocateMany(again.data(), again.size());
  std::set<void*> inUse;
  for (size_t k = 1; k < kCount; k += 2) inUse.insert(together[k]);
  for (void* p : again) EXPECT_EQ(inUse.count(p), 0u);
  for (void* p : again) Pool::Release(p);
  for (size_t k = 1; k < kCount; k += 2) Pool::Release(together[k]);
  for (void* p : single) Pool::Release(p);
}

// A group made with its extra-data item in one step holds and stores what a group added, then
// asked for its extra data, holds: in a record with groups before it and in an empty one, the
// record growing past its room, found by its id afterwards.
TEST(ExtraGroups, StoreAndLookUpAsAGroupAskedForItsExtraData) {
  for (const int before : {0, 1, 4, 7}) {
    SCOPED_TRACE(before);
    TDataStreamList together, alone;
    together.RecordNo = alone.RecordNo = 3;
    const std::vector<TRangeGroupValues> values = Values(8);
    const std::vector<TRangeGroupValues> front(values.begin(), values.begin() + before);
    AddOneAtATime(together, front);
    AddOneAtATime(alone, front);
    const uint8_t bytes[] = {7, 0, 255, 42};
    for (const int32_t id : {11, 70, 12}) {
      TExtraData* made = together.AddExtraGroup(id);
      auto group = std::make_unique<TDataStream>();
      group->GroupID = id;
      TDataStream* raw = group.get();
      alone.Add(std::move(group));
      ASSERT_NE(made, nullptr);
      TDataStream* found = together.GetDataStream(id);
      ASSERT_EQ(found, together.Last());
      EXPECT_EQ(found->Count(), 1);
      EXPECT_EQ(found->ExtraData(), made);
      EXPECT_EQ(found->FindEepromData(), nullptr);
      made->Data().SetBytes(bytes, sizeof bytes);
      raw->ExtraData()->Data().SetBytes(bytes, sizeof bytes);
    }
    const std::string stored = Stored(together, TItemDataType::idtExtra);
    EXPECT_EQ(stored, Stored(alone, TItemDataType::idtExtra));
    // The bytes are stored: the forms differ from those without the extra items.
    EXPECT_NE(stored, Stored(alone));
    EXPECT_EQ(together.Count(), before + 3);
  }
}

}  // namespace ds_range_groups_test
}  // namespace panel
