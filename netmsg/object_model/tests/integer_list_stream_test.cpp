/*
 * Checks the records of a TIntegerList byte by byte, first alone and then inside an owner object.
 * Write and ReadAll handle bare records without a stream signature, which lets the tests state
 * input and output as short literals. TListOwner passes the same records through its
 * defined-property hooks, where an out-of-range value surfaces as a different exception than in a
 * direct read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netmsg/object_model/integer_list_stream.h"
#include "foundation/streams.h"
#include "netmsg/published_properties.h"

namespace foundation {
namespace integer_list_stream_test {

using namespace std::string_literals;

std::string Write(const TIntegerList& list, const std::string& prefix = {}) {
  TMemoryStream stream;
  netmsg::TPSWriter writer(stream);
  WriteIntegerListProperties(writer, list, prefix);
  return stream.Bytes();
}

// Reads property records (name, value) until the stream ends.
void ReadAll(const std::string& bytes, TIntegerList& list) {
  TMemoryStream stream(bytes);
  netmsg::TPSReader reader(stream);
  while (reader.BytesLeft() > 0) {
    const std::string name = reader.ReadStr();
    // The loop has to stop at an unknown name: its value is still unread and would be taken for
    // the next name.
    ASSERT_TRUE(ReadIntegerListProperty(reader, list, name)) << name;
  }
}

struct StreamCase {
  const char* what;
  int32_t min, max;
  std::vector<int32_t> values;
  std::string bytes;
};

TEST(IntegerListStream, WritesGoldenBytesAndReadsThemBack) {
  // Integers take the shortest form with the low byte first: -5 is 02 FB, 300 (0x012C) is 03 2C 01
  // and 70000 (0x11170) is 04 70 11 01 00. The s suffix keeps zero bytes that would end a plain
  // literal.
  const StreamCase cases[] = {
      {"empty and unbounded streams nothing", 0, 0, {}, ""},
      {"values only stream only Integers", 0, 0, {1, 2},
       "\x08Integers\x01\x02\x01\x02\x02\x00"s},
      {"bounds without values", 1, 10, {}, "\x03Min\x02\x01\x03Max\x02\x0A"s},
      {"negative bound, wider integers", -5, 300, {-5, 300, 0},
       "\x03Min\x02\xFB\x03Max\x03\x2C\x01\x08Integers\x01\x02\xFB\x03\x2C\x01\x02\x00\x00"s},
      {"only Max set", 0, 70000, {70000},
       "\x03Max\x04\x70\x11\x01\x00\x08Integers\x01\x04\x70\x11\x01\x00\x00"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TIntegerList list;
    // The bounds are set before the values so that Add checks each value against them.
    list.LoadBounds(c.min, c.max);
    for (int32_t v : c.values) list.Add(v);
    EXPECT_EQ(Write(list), c.bytes);

    TIntegerList back;
    ReadAll(c.bytes, back);
    EXPECT_EQ(back.Min(), c.min);
    EXPECT_EQ(back.Max(), c.max);
    EXPECT_EQ(back.Values(), c.values);
  }
}

TEST(IntegerListStream, PrefixesNamesAndMatchesNamesIgnoringCase) {
  TIntegerList list;
  list.SetMax(3);
  list.Add(3);
  // The prefix counts towards the length byte: "Tags.Max" has 8 characters, "Tags.Integers" 13
  // (0x0D).
  EXPECT_EQ(Write(list, "Tags."),
            "\x08Tags.Max\x02\x03\x0DTags.Integers\x01\x02\x03\x00"s);

  TIntegerList back;
  // The names have no prefix here because the reader compares the whole name; a caller that writes
  // a prefix must strip it before reading.
  ReadAll("\x03MAX\x02\x03\x08integers\x01\x02\x03\x00"s, back);
  EXPECT_EQ(back.Max(), 3);
  EXPECT_EQ(back.Values(), std::vector<int32_t>{3});
}

TEST(IntegerListStream, BoundsAreStoredAsReadWithoutTheBoundRules) {
  TIntegerList list;
  list.Add(5);
  // SetMin(20) would refuse (a value below 20) and would also raise Max to 20.
  ReadAll("\x03Min\x02\x14"s, list);
  // 0x14 is 20. Min now lies above Max and above the stored 5, and neither is adjusted or refused.
  EXPECT_EQ(list.Min(), 20);
  EXPECT_EQ(list.Max(), 0);
  EXPECT_EQ(list.Values(), std::vector<int32_t>{5});
}

TEST(IntegerListStream, IntegersReplaceTheValuesAndObeyBoundsReadBefore) {
  TIntegerList list;
  list.Add(42);
  ReadAll("\x08Integers\x01\x02\x07\x00"s, list);
  EXPECT_EQ(list.Values(), std::vector<int32_t>{7});

  // Min 1, Max 10, then values 5 and 11: the second value breaks the bounds just read.
  TIntegerList bounded;
  bounded.Add(99);
  EXPECT_THROW(
      ReadAll("\x03Min\x02\x01\x03Max\x02\x0A\x08Integers\x01\x02\x05\x02\x0B\x00"s, bounded),
      EOutOfRange);
  // The old 99 is gone and the 5 read before the failure stays, so a failed read leaves a partly
  // filled list.
  EXPECT_EQ(bounded.Values(), std::vector<int32_t>{5});
}

TEST(IntegerListStream, IntegersWithoutAWellFormedListRaiseTheReadError) {
  const std::string bad[] = {
      "\x08Integers\x02\x07"s,          // an integer where the list should begin
      "\x08Integers\x01\x02\x07"s,      // the list never ends
      "\x08Integers\x01\x06\x01x\x00"s,  // a string inside the list
      "\x03Min\x01"s,                   // a list where an integer should be
  };
  for (const auto& bytes : bad) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    TIntegerList list;
    // Wrong kinds and a missing end both surface as EReadError, unlike a value outside the bounds.
    EXPECT_THROW(ReadAll(bytes, list), netmsg::EReadError);
  }
}

TEST(IntegerListStream, OtherNamesAreNotTaken) {
  TMemoryStream stream("\x02\x07"s);
  netmsg::TPSReader reader(stream);
  TIntegerList list;
  EXPECT_FALSE(ReadIntegerListProperty(reader, list, "Sorted"));
  // The value is still untouched, so the caller can offer the record to another reader.
  EXPECT_EQ(reader.Position(), 0);
}

// An owner that publishes a list through the defined-property hooks of the stream.
class TListOwner : public netmsg::TPSPersistent {
  NX_CLASS(TListOwner, netmsg::TPSPersistent)
 public:
  int32_t ID = 0;
  TIntegerList Tags;

  void WriteBinaryProperties(netmsg::TPSWriter& writer) const override {
    WriteIntegerListProperties(writer, Tags);
  }
  bool ReadBinaryProperty(std::string_view name, netmsg::TPSReader& reader) override {
    return ReadIntegerListProperty(reader, Tags, name);
  }
};

// Only ID is published; Tags reaches the stream solely through the two hooks above.
NX_DEFINE_CLASS(TListOwner, NX_PROP(ID))

TEST(IntegerListStream, OwnerWithAnEmptyListWritesOnlyItsPublishedProperties) {
  TListOwner owner;
  TMemoryStream stream;
  owner.SaveToStream(stream);
  // ... the ID record, then the end of the property list right away.
  EXPECT_TRUE(stream.View().ends_with("\x02ID\x02\x00\x00"s)) << testing::PrintToString(stream.Bytes());
}

TEST(IntegerListStream, OwnerSavesAndRestoresItsList) {
  TListOwner owner;
  owner.ID = 9;
  // The bounds come first so that both edge values, 100 and -1, are added under them and prove to
  // be inclusive.
  owner.Tags.SetMin(-1);
  owner.Tags.SetMax(100);
  owner.Tags.Add(100);
  owner.Tags.Add(-1);
  TMemoryStream stream;
  owner.SaveToStream(stream);

  TListOwner back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back.ID, 9);
  EXPECT_EQ(back.Tags.Min(), -1);
  EXPECT_EQ(back.Tags.Max(), 100);
  EXPECT_TRUE(back.Tags.Equals(owner.Tags));

  // Out-of-range values in the stream fail the read of the owner.
  TListOwner wide;
  wide.Tags.Add(500);
  TMemoryStream bad;
  wide.SaveToStream(bad);
  TListOwner narrow;
  // The stream holds no Max because the other list has none, so this bound of 10 survives the load
  // and refuses 500.
  narrow.Tags.SetMax(10);
  // Read directly, the same violation is EOutOfRange; loading through the owner turns it into
  // EReadError.
  EXPECT_THROW(narrow.LoadFromStream(bad), netmsg::EReadError);
}

}  // namespace integer_list_stream_test
}  // namespace foundation
