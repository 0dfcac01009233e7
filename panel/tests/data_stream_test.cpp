// The tree of the programming image: lookups, the order of records, ownership and copies.
#include "panel/data_stream.h"

#include "catalog_tree.h"
#include "ds_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace panel {
namespace data_stream_test {

std::vector<int32_t> Numbers(const TRecordTypeList& rt) {
  std::vector<int32_t> out;
  for (const auto& r : rt.List()) out.push_back(r->RecordNo);
  return out;
}

std::unique_ptr<TDataStreamList> Record(int32_t no, uint32_t tag = 0) {
  auto r = std::make_unique<TDataStreamList>();
  r->RecordNo = no;
  platform::Guid g;
  g.D1 = tag;
  r->SetGUID(g);
  return r;
}

TEST(RecordTypeList, RecordsAreHeldSortedBySignedNumber) {
  TRecordTypeList rt;
  for (int32_t no : {5, 1, 3, -2, 0x7FFFFFFF, -0x7FFFFFFF - 1}) rt.Add(Record(no));
  EXPECT_EQ(Numbers(rt), (std::vector<int32_t>{-0x7FFFFFFF - 1, -2, 1, 3, 5, 0x7FFFFFFF}));
  bool isNew = true;
  TDataStreamList* three = rt.GetDataStreamList(3, isNew);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(three, rt.Items(3));
  EXPECT_EQ(rt.Count(), 6);
  TDataStreamList* four = rt.GetDataStreamList(4, isNew);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(four->Owner(), &rt);
  EXPECT_EQ(Numbers(rt), (std::vector<int32_t>{-0x7FFFFFFF - 1, -2, 1, 3, 4, 5, 0x7FFFFFFF}));
}

TEST(RecordTypeList, RecordsWithEqualNumbersKeepTheirOrder) {
  TRecordTypeList rt;
  for (uint32_t tag = 1; tag <= 20; ++tag) rt.Add(Record(static_cast<int32_t>(tag % 3), tag));
  std::vector<uint32_t> tags;
  for (const auto& r : rt.List()) {
    const uint32_t tag = r->GUID().D1;  // a packed field: read by value
    tags.push_back(tag);
  }
  EXPECT_EQ(tags, (std::vector<uint32_t>{3, 6, 9, 12, 15, 18, 1, 4, 7, 10, 13, 16, 19, 2, 5, 8, 11, 14, 17, 20}));
}

// The search starts at index aRecordNo - 2 and wraps round to the start, so among records
// with the same number the first one at or after that index is found.
TEST(RecordTypeList, FindOrderStartsNearTheRecordNumber) {
  struct Case {
    std::vector<int32_t> numbers;
    int32_t wanted;
    int index;  // -1: created
  };
  const Case cases[] = {
      {{3, 3, 3, 3, 3}, 3, 1},
      {{5, 5, 5, 5, 5, 5}, 5, 3},
      {{5, 5, 5}, 5, 0},          // start beyond the list: the wrap finds index 0
      {{2, 2, 2, 2}, 2, 0},
      {{1, 1, 3, 3, 3, 3, 3}, 3, 2},
      {{-4, -4, 0}, -4, 0},       // a negative start counts as 0
      {{1, 2, 4}, 3, -1},
      {{}, 0, -1},
  };
  for (const Case& c : cases) {
    TRecordTypeList rt;
    uint32_t tag = 0;
    for (int32_t no : c.numbers) rt.Insert(rt.Count(), Record(no, tag++));
    bool isNew;
    TDataStreamList* found = rt.GetDataStreamList(c.wanted, isNew);
    if (c.index < 0) {
      EXPECT_TRUE(isNew);
      EXPECT_EQ(found->RecordNo, c.wanted);
      EXPECT_EQ(rt.Count(), static_cast<int>(c.numbers.size()) + 1);
    } else {
      EXPECT_FALSE(isNew);
      EXPECT_EQ(rt.IndexOf(found), c.index) << "wanted " << c.wanted;
    }
  }
}

// Records appended in rising numbers while the list's index is in use (as a fill makes them,
// each looked up before it is made), then more of them: duplicates, numbers below the last,
// gaps. Every number is then found where the first record holding it sits, and a number no
// record holds is made once.
TEST(RecordTypeList, RecordsAppendedWhileIndexedAreFoundFirstOfTheirNumber) {
  struct Case {
    const char* name;
    std::vector<int32_t> first;  // each looked up, then added
    std::vector<int32_t> later;  // added without a look-up between them
  };
  const Case cases[] = {
      {"rising without gaps", {1, 2, 3, 4, 5, 6, 7, 8}, {}},
      {"rising with gaps", {2, 3, 7, 8, 20, 21, 40}, {}},
      {"negative to positive", {-5, -3, 0, 1, 2}, {}},
      {"the last one again", {1, 2, 3, 4}, {4}},
      {"the last one again, then rising", {1, 2, 3, 4}, {4, 5, 6}},
      {"a number held again", {1, 2, 3, 4, 5}, {3}},
      {"below every number", {4, 5, 6}, {1, 7, 8}},
      {"rising, the last again, rising", {1, 2, 3}, {3, 4, 5, 5, 9, 10}},
      {"the largest numbers", {0x7FFFFFFD, 0x7FFFFFFE, 0x7FFFFFFF}, {0x7FFFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordTypeList rt;
    uint32_t tag = 0;
    bool isNew = false;
    // An earlier record, so that the index holds a number before the run starts.
    rt.Add(Record(-100, tag++));
    for (int32_t no : c.first) {
      ASSERT_EQ(rt.FindDataStreamList(no), nullptr);
      rt.Add(Record(no, tag++));
    }
    for (int32_t no : c.later) rt.Add(Record(no, tag++));
    std::map<int32_t, const TDataStreamList*> firstOf;
    for (const auto& r : rt.List()) firstOf.emplace(r->RecordNo, r.get());
    for (const auto& [no, record] : firstOf) {
      EXPECT_EQ(rt.FindDataStreamList(no), record) << "number " << no;
      const int start = static_cast<int>(std::max<int64_t>(int64_t{no} - 2, 0));
      if (firstOf.size() == rt.List().size() || start == 0) {
        EXPECT_EQ(rt.GetDataStreamList(no, isNew), record) << "number " << no;
        EXPECT_FALSE(isNew);
      }
    }
    for (int32_t no : {-101, -99, 9, 11, 15, 39, 41}) {
      if (firstOf.count(no)) continue;
      EXPECT_EQ(rt.FindDataStreamList(no), nullptr) << "number " << no;
    }
    const int count = rt.Count();
    TDataStreamList* made = rt.GetDataStreamList(1000, isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(rt.GetDataStreamList(1000, isNew), made);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(rt.Count(), count + 1);
  }
}

// A record renumbered in place while its list's index is kept (nobody told): the old number
// is no longer found there, and the index, built again, finds the record under its new one.
TEST(RecordTypeList, ARecordRenumberedInPlaceIsFoundUnderItsNewNumber) {
  for (const bool later : {false, true}) {
    TRecordTypeList rt;
    for (int32_t no = 1; no <= 6; ++no) {
      ASSERT_EQ(rt.FindDataStreamList(no), nullptr);
      rt.Add(Record(no));
    }
    if (later) rt.Add(Record(6, 99));  // a duplicate: the run's numbers go to the table
    TDataStreamList* fourth = rt.Items(3);
    fourth->RecordNo = 5;  // now two records hold 5, the renumbered one first
    EXPECT_EQ(rt.FindDataStreamList(4), nullptr);
    EXPECT_EQ(rt.FindDataStreamList(5), fourth);
    EXPECT_EQ(rt.FindDataStreamList(6), rt.Items(5));
    EXPECT_EQ(rt.FindDataStreamList(3), rt.Items(2));
  }
}

TEST(RecordTypeList, LookupsByGuidAndDeletion) {
  TRecordTypeList rt;
  const platform::Guid a = testing::GuidOf(testing::kGuidA);
  bool isNew;
  TDataStreamList* byGuid = rt.GetDataStreamList(a, isNew);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(byGuid->RecordNo, -1);
  EXPECT_EQ(byGuid->GuidStr(), testing::kGuidA);
  EXPECT_EQ(rt.GetDataStreamList(a, isNew), byGuid);
  EXPECT_FALSE(isNew);
  TDataStreamList* both = rt.GetDataStreamList(a, 4, isNew);
  EXPECT_TRUE(isNew);
  EXPECT_NE(both, byGuid);
  EXPECT_EQ(rt.GetDataStreamList(a, 4, isNew), both);
  EXPECT_FALSE(isNew);
  rt.DeleteDataStreamList(4);
  EXPECT_EQ(rt.Count(), 1);
  rt.DeleteDataStreamList(99);
  EXPECT_EQ(rt.Count(), 1);

  TRecordTypeGroupList image;
  TRecordTypeList* t = image.GetRecordTypeList(12, isNew);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(image.GetRecordTypeList(12, isNew), t);
  EXPECT_FALSE(isNew);
}

// An extracted record no longer has an owner: it is written standalone (2, 2 first) rather
// than in the encoding of a record type it has left.
TEST(RecordTypeList, ExtractedRecordHasNoOwner) {
  TRecordTypeList rt;
  bool isNew;
  TDataStreamList* record = rt.GetDataStreamList(1, isNew);
  rt.Version = 2;
  std::unique_ptr<TDataStreamList> taken = rt.Extract(record);
  ASSERT_EQ(taken.get(), record);
  EXPECT_EQ(taken->Owner(), nullptr);
  EXPECT_EQ(testing::Hex(testing::Saved(*taken).substr(0, 2)), "02 02 ");
  EXPECT_EQ(rt.Count(), 0);
}

TEST(DataStreamList, GroupsAreFoundByNonNegativeId) {
  TDataStreamList record;
  record.Add(std::make_unique<TDataStream>());  // id -1
  auto five = std::make_unique<TDataStream>();
  five->GroupID = 5;
  TDataStream* fiveRaw = five.get();
  record.Add(std::move(five));
  EXPECT_EQ(record.GetDataStream(-1), nullptr);
  EXPECT_EQ(record.GetDataStream(5), fiveRaw);
  EXPECT_EQ(record.GetDataStream(0), nullptr);
  record.Items(0)->GroupID = 0;
  EXPECT_EQ(record.GetDataStream(0), record.Items(0));
  try {
    record.Items(5);
    ADD_FAILURE();
  } catch (const foundation::EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
  }
}

// A record's groups found by id against a plain map of the first group of each id, after
// every step of adding, taking out, moving, renumbering, clearing and copying groups: ids
// held twice, ids out of order, small ids past the 255th group and large ids.
namespace lookups {

enum class Op { Add, AddRange, Insert, Delete, Remove, Extract, Move, SetId, Clear, Copy };

struct Step {
  Op op;
  int a = 0;                 // a place (Insert, Delete, Remove, Extract, Move from, SetId)
  int32_t id = 0;            // the id added, inserted or written; Move's place to
  int repeat = 1;            // AddRange: that many groups, ids id, id + 1 ...
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

// The list under test and, beside it, its groups and ids in order.
struct Model {
  std::unique_ptr<TDataStreamList> list = std::make_unique<TDataStreamList>();
  std::vector<TDataStream*> groups;

  std::unique_ptr<TDataStream> Group(int32_t id) {
    auto group = std::make_unique<TDataStream>();
    group->GroupID = id;
    return group;
  }

  void Apply(const Step& s) {
    switch (s.op) {
      case Op::Add: {
        auto group = Group(s.id);
        groups.push_back(group.get());
        list->Add(std::move(group));
        break;
      }
      case Op::AddRange: {
        std::vector<TRangeGroupValues> values(static_cast<size_t>(s.repeat));
        for (int k = 0; k < s.repeat; ++k) values[static_cast<size_t>(k)].GroupID = s.id + k;
        std::vector<TDataStream*> made(values.size());
        list->AddRangeGroups(values, made.data());
        groups.insert(groups.end(), made.begin(), made.end());
        break;
      }
      case Op::Insert: {
        auto group = Group(s.id);
        groups.insert(groups.begin() + s.a, group.get());
        list->Insert(s.a, std::move(group));
        break;
      }
      case Op::Delete:
        list->Delete(s.a);
        groups.erase(groups.begin() + s.a);
        break;
      case Op::Remove:
        EXPECT_EQ(list->Remove(groups[static_cast<size_t>(s.a)]), s.a);
        groups.erase(groups.begin() + s.a);
        break;
      case Op::Extract: {
        std::unique_ptr<TDataStream> taken = list->Extract(groups[static_cast<size_t>(s.a)]);
        ASSERT_EQ(taken.get(), groups[static_cast<size_t>(s.a)]);
        groups.erase(groups.begin() + s.a);
        // Out of the record, its id is its own business.
        taken->GroupID = 0;
        break;
      }
      case Op::Move: {
        std::unique_ptr<TDataStream> taken = list->Extract(groups[static_cast<size_t>(s.a)]);
        groups.erase(groups.begin() + s.a);
        groups.insert(groups.begin() + s.id, taken.get());
        list->Insert(s.id, std::move(taken));
        break;
      }
      case Op::SetId:
        groups[static_cast<size_t>(s.a)]->GroupID = s.id;
        break;
      case Op::Clear:
        list->Clear();
        groups.clear();
        break;
      case Op::Copy: {
        auto copy = std::make_unique<TDataStreamList>();
        copy->Assign(*list);
        list = std::move(copy);
        for (size_t i = 0; i < groups.size(); ++i) groups[i] = list->Items(static_cast<int>(i));
        break;
      }
    }
  }

  // Every id looked up against the first group holding it.
  void Check(const std::string& where) const {
    ASSERT_EQ(list->Count(), static_cast<int>(groups.size())) << where;
    std::map<int32_t, TDataStream*> first;
    for (size_t i = 0; i < groups.size(); ++i) {
      ASSERT_EQ(list->Items(static_cast<int>(i)), groups[i]) << where;
      if (groups[i]->GroupID >= 0) first.emplace(groups[i]->GroupID, groups[i]);
    }
    std::vector<int32_t> probes{-1, 254, 255, 1000, 1500};
    for (int32_t id = 0; id <= 70; ++id) probes.push_back(id);
    for (int32_t id : probes) {
      const auto at = first.find(id);
      EXPECT_EQ(list->GetDataStream(id), at == first.end() ? nullptr : at->second) << where << ", id " << id;
    }
  }
};

}  // namespace lookups

TEST(DataStreamList, GroupsAreFoundByIdThroughEveryChange) {
  using lookups::Op;
  const std::vector<lookups::Case> cases = {
      {"added out of order", {{Op::Add, 0, 5}, {Op::Add, 0, 3}, {Op::Add, 0, 0}, {Op::Add, 0, 63}, {Op::Add, 0, 64},
                              {Op::Add, 0, -1}, {Op::Add, 0, 1000}, {Op::Add, 0, 3}}},
      // A group before a repeated id taken out: the id's first group moves up, its second
      // into the place the first held.
      {"taken out before a repeat", {{Op::Add, 0, 9}, {Op::Add, 0, 5}, {Op::Add, 0, 5}, {Op::Add, 0, 5},
                                     {Op::Add, 0, 5}, {Op::Add, 0, 7}, {Op::Delete, 0}, {Op::Insert, 0, 8},
                                     {Op::Extract, 0}, {Op::Insert, 0, 8}, {Op::Remove, 0}, {Op::Delete, 1},
                                     {Op::Extract, 0}, {Op::Add, 0, 9}}},
      {"a repeat put in front", {{Op::Add, 0, 7}, {Op::Add, 0, 5}, {Op::Insert, 1, 5}, {Op::Insert, 0, 7},
                                 {Op::Insert, 4, 2}, {Op::Insert, 0, 2}}},
      {"moved about", {{Op::Add, 0, 1}, {Op::Add, 0, 2}, {Op::Add, 0, 3}, {Op::Add, 0, 1}, {Op::Move, 3, 0},
                       {Op::Move, 0, 3}, {Op::Move, 1, 2}, {Op::Move, 2, 0}}},
      {"renumbered in place", {{Op::Add, 0, 1}, {Op::Add, 0, 2}, {Op::Add, 0, 4}, {Op::SetId, 2, 1},
                               {Op::SetId, 0, 4}, {Op::SetId, 1, -1}, {Op::Add, 0, 2}, {Op::SetId, 0, 70}}},
      {"cleared and added again", {{Op::Add, 0, 6}, {Op::Add, 0, 4}, {Op::Clear}, {Op::Add, 0, 4}, {Op::Add, 0, 4}}},
      {"copied", {{Op::Add, 0, 6}, {Op::Add, 0, 1}, {Op::Add, 0, 6}, {Op::Copy}, {Op::Delete, 0}, {Op::Copy},
                  {Op::Insert, 0, 1}}},
      {"made together", {{Op::Add, 0, 3}, {Op::AddRange, 0, 2, 40}, {Op::AddRange, 0, 0, 5}, {Op::Delete, 0},
                         {Op::Insert, 2, 2}}},
      {"past the 255th group", {{Op::AddRange, 0, 100, 254}, {Op::Add, 0, 8}, {Op::Add, 0, 9}, {Op::Add, 0, 8},
                                {Op::Delete, 0}, {Op::Insert, 0, 300}, {Op::Insert, 0, 301}, {Op::Delete, 254},
                                {Op::Move, 255, 0}, {Op::SetId, 1, 9}}},
  };
  for (const lookups::Case& c : cases) {
    lookups::Model model;
    for (size_t k = 0; k < c.steps.size(); ++k) {
      model.Apply(c.steps[k]);
      model.Check(std::string(c.name) + ", step " + std::to_string(k));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(DataStreamList, NewRecordAndGuidText) {
  TDataStreamList record;
  EXPECT_EQ(record.RecordNo, -1);
  EXPECT_EQ(record.GuidStr(), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(record.ItemTypeToSave, TItemDataTypes{TItemDataType::idtEeprom});
  EXPECT_EQ(record.Owner(), nullptr);
  record.SetGuidStr("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
  EXPECT_EQ(record.GUID(), testing::GuidOf(testing::kGuidA));
  EXPECT_THROW(record.SetGuidStr("{0A1B2C3D}"), foundation::EConvertError);
  EXPECT_EQ(record.GuidStr(), "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
  EXPECT_EQ(record.GUID(), testing::GuidOf(testing::kGuidA));
  // Back to the null GUID, by either setter: its text again.
  record.SetGUID(platform::Guid{});
  EXPECT_EQ(record.GuidStr(), "{00000000-0000-0000-0000-000000000000}");
  record.SetGuidStr(testing::kGuidA);
  record.SetGuidStr("{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(record.GUID(), platform::Guid{});
  EXPECT_EQ(record.GuidStr(), "{00000000-0000-0000-0000-000000000000}");
}

TEST(DataStream, ItemLookupsCreateOnce) {
  TDataStream group;
  EXPECT_EQ(group.GroupID, -1);
  TEepromData* e = group.EepromData();
  EXPECT_EQ(group.EepromData(), e);
  TAddressRange* r = group.AddressRange();
  EXPECT_EQ(r->RangeStart, 0u);
  EXPECT_EQ(r->BitsUsed, 0);
  EXPECT_EQ(group.Count(), 2);
  EXPECT_EQ(group.TextData()->ItemType(), TItemDataType::idtText);
  EXPECT_EQ(group.PictureData()->ItemType(), TItemDataType::idtPicture);
  EXPECT_EQ(group.ExtraData()->ItemType(), TItemDataType::idtExtra);
  EXPECT_EQ(group.Count(), 5);
}

// A group asked only for its address range's mask owes the range: every look at the items
// and every change of them meets it where AddressRange would have put it, last, with mask 0.
TEST(DataStream, AnOwedAddressRangeIsThereForEveryLook) {
  auto isRange = [](const TItemData* item) {
    return item && item->ItemType() == TItemDataType::idtAddressRange &&
           static_cast<const TAddressRange*>(item)->BitsUsed == 0;
  };
  struct Case {
    const char* look;
    std::function<void(TDataStream&)> check;
  };
  const Case cases[] = {
      {"Count", [&](TDataStream& g) { EXPECT_EQ(g.Count(), 2); }},
      {"Items", [&](TDataStream& g) { EXPECT_TRUE(isRange(g.Items(1))); }},
      {"Last", [&](TDataStream& g) { EXPECT_TRUE(isRange(g.Last())); }},
      {"List", [&](TDataStream& g) {
         ASSERT_EQ(g.List().size(), 2u);
         EXPECT_TRUE(isRange(g.List()[1].get()));
       }},
      {"FindAddressRange", [&](TDataStream& g) { EXPECT_TRUE(isRange(g.FindAddressRange())); }},
      {"FindItem", [&](TDataStream& g) { EXPECT_TRUE(isRange(g.FindItem(TAddressRange::StaticClassInfo()))); }},
      {"AddressRange", [&](TDataStream& g) {
         TAddressRange* range = g.AddressRange();
         EXPECT_EQ(g.IndexOf(range), 1);
         EXPECT_EQ(g.Count(), 2);
       }},
      {"an item added after it", [&](TDataStream& g) {
         g.Add(std::make_unique<TExtraData>());
         ASSERT_EQ(g.Count(), 3);
         EXPECT_TRUE(isRange(g.Items(1)));
         EXPECT_EQ(g.Items(2)->ItemType(), TItemDataType::idtExtra);
       }},
      {"an item inserted after it", [&](TDataStream& g) {
         g.Insert(2, std::make_unique<TTextData>());
         ASSERT_EQ(g.Count(), 3);
         EXPECT_TRUE(isRange(g.Items(1)));
         EXPECT_EQ(g.Items(2)->ItemType(), TItemDataType::idtText);
       }},
      {"Delete", [&](TDataStream& g) {
         g.Delete(1);
         EXPECT_EQ(g.Count(), 1);
         EXPECT_EQ(g.FindAddressRange(), nullptr);
       }},
      {"Assign", [&](TDataStream& g) {
         TDataStream copy;
         copy.Assign(g);
         ASSERT_EQ(copy.Count(), 2);
         EXPECT_TRUE(isRange(copy.Items(1)));
       }},
      {"stored with the ranges", [&](TDataStream& g) {
         TDSMemoryStream ms;
         g.Write_BinaryData(ms, TItemDataTypes{TItemDataType::idtEeprom, TItemDataType::idtAddressRange});
         EXPECT_EQ(g.ObjectCount, 2);
       }},
      {"stored without them", [&](TDataStream& g) {
         TDSMemoryStream ms;
         g.Write_BinaryData(ms, TItemDataTypes{TItemDataType::idtEeprom});
         EXPECT_EQ(g.ObjectCount, 1);
         EXPECT_EQ(g.Count(), 2);
       }},
      {"Clear", [&](TDataStream& g) {
         g.Clear();
         EXPECT_EQ(g.Count(), 0);
         EXPECT_EQ(g.FindAddressRange(), nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    TDataStream group;
    group.EepromData();
    EXPECT_EQ(group.AddressRangeBitsUsed(), 0);
    EXPECT_EQ(group.AddressRangeBitsUsed(), 0);  // owed once, not twice
    c.check(group);
  }
  // A group that has its range answers with the range's own mask.
  TDataStream group;
  group.AddressRange()->BitsUsed = 0x0F;
  EXPECT_EQ(group.AddressRangeBitsUsed(), 0x0F);
  EXPECT_EQ(group.Count(), 1);
}

TEST(DataStreamTree, AssignMakesADeepCopy) {
  TRecordTypeGroupList image;
  testing::BuildCatalogImage(image);
  image.Items(0)->Version = 2;
  image.Items(0)->Items(0)->ResetToDefault = true;
  image.Items(0)->Items(0)->Items(1)->StreamType = 6;

  TRecordTypeGroupList copy;
  copy.Assign(image);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(testing::DumpStored(copy), testing::DumpStored(image));
  TRecordTypeList& rt = *copy.Items(0);
  EXPECT_EQ(rt.Version, 1);  // not copied
  EXPECT_NE(&rt, image.Items(0));
  TDataStreamList& a = *rt.Items(0);
  EXPECT_EQ(a.Owner(), &rt);
  EXPECT_TRUE(a.ResetToDefault);
  EXPECT_EQ(a.ItemTypeToSave.Bits, 31);
  EXPECT_EQ(a.Items(1)->StreamType, 6);
  EXPECT_EQ(a.Items(0)->Items(0)->Version, 3);
  EXPECT_EQ(dynamic_cast<TPictureData*>(a.Items(1)->Items(2))->PictureExt, u"png");

  // Changing the source leaves the copy alone.
  image.Items(0)->Items(0)->Items(0)->EepromData()->FileData().Memory()[0] = 0x77;
  image.Items(0)->Items(0)->Items(1)->TextData()->TextList.Add(u"more");
  EXPECT_EQ(testing::HexOf(a.Items(0)->EepromData()->FileData()), "01 02 03 04 ");
  EXPECT_EQ(a.Items(1)->TextData()->TextList.Count(), 2);

  // A record copied on its own has no owner.
  TDataStreamList single;
  single.Assign(a);
  EXPECT_EQ(single.Owner(), nullptr);
  EXPECT_EQ(testing::DumpStored(single), testing::DumpStored(a));
  EXPECT_EQ(single.GuidStr(), testing::kGuidA);
}

TEST(DataStreamTree, AssignFromAnotherClassFails) {
  TDataStream group;
  TRecordTypeList rt;
  EXPECT_THROW(group.Assign(rt), foundation::EAssignError);
}

}  // namespace data_stream_test
}  // namespace panel
