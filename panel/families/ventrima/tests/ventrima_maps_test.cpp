// The VU and OLA map tables against golden images assembled from the layouts by
// tests/data/build_ventrima_fixtures.py: items 1 and 3 of every field, in table order, each
// write with its own values.
#include "panel/families/ventrima/ventrima_maps.h"

#include <gtest/gtest.h>

#include <string>

#include "ventrima_test_support.h"

namespace panel::ventrima {
namespace ventrima_maps_test {

using ventrima_test_support::ReadFixture;

// The same sequence the fixture script writes.
TDynArray WriteItems13(const TMapTable& table, int32_t imageSize) {
  TEEpromManager manager(imageSize);
  int k = 0;
  for (const TMapEntry& row : table.Rows()) {
    for (int32_t item : {1, 3}) {
      const int32_t count = MapByteCount(table.Lookup(row.Name));
      TValuesArray values(static_cast<size_t>(count));
      for (int32_t j = 0; j < count; ++j) values[static_cast<size_t>(j)] = static_cast<uint8_t>((k * 37 + j * 11 + 5) % 256);
      WriteMapItem(manager, table, row.Name, values, item);
      ++k;
    }
  }
  return manager.EEpromFile().Bytes();
}

TEST(VentrimaMaps, WritingItemsOneAndThreeOfEveryFieldGivesTheGoldenImage) {
  struct Case {
    const TMapTable* table;
    int32_t size;
    const char* fixture;
    size_t rows;
  };
  const Case cases[] = {{&VUMapTable(), kVUImageSize, "vu_items13.bin", 129},
                        {&OLAMapTable(), kOLAImageSize, "ola_items13.bin", 328}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.table->Count(), c.rows);
    const TDynArray golden = ReadFixture(c.fixture);
    ASSERT_EQ(golden.size(), static_cast<size_t>(c.size)) << c.fixture;
    EXPECT_TRUE(WriteItems13(*c.table, c.size) == golden) << c.fixture;
  }
}

TEST(VentrimaMaps, NamesFoldCaseAndMatchWhole) {
  EXPECT_EQ(VUMapTable().Lookup("map_ventrima_panelid"), VUMapTable().Lookup("Map_Ventrima_PanelID"));
  EXPECT_FALSE(VUMapTable().Lookup("map_ventrima_panelid").empty());
  EXPECT_EQ(VUMapTable().Lookup("Map_Ventrima_PanelID "), "");
  // Names the OLA readers spell in another case.
  for (const char* name : {"Map_KRN_OLA_DisArm_Keys_Report", "Map_KRN_OLA_DisArm_ReportDelay",
                           "Map_KRN_OLA_Partition_AutoDisArmSchedule", "Map_KRn_OLA_Access_Options"})
    EXPECT_NE(OLAMapTable().Find(name), nullptr) << name;
  // Map access reads only what stands before the record tail.
  EXPECT_EQ(OLAMapTable().Lookup("Map_KRN_OLA_Zone_Definitions"), "001 002 000496 240");
}

TEST(VentrimaMaps, OlaRecordTailsStandInFixedColumns) {
  size_t tails = 0;
  for (const TMapEntry& row : OLAMapTable().Rows()) {
    const std::string text(row.Text);
    if (text.size() > 18) {
      ++tails;
      EXPECT_EQ(text.size(), 39u) << row.Name;
      EXPECT_EQ(text.substr(18, 2), " :") << row.Name;
    } else {
      EXPECT_EQ(text.size(), 18u) << row.Name;
    }
  }
  EXPECT_EQ(tails, 217u);
}

}  // namespace ventrima_maps_test
}  // namespace panel::ventrima
