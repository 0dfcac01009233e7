// Special report codes: the family maps, the fill operations and their row filters.
#include "panel/items/special_report_codes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace panel {
namespace items_special_report_codes_test {

// Exercises the special report code maps, the fills that turn map rows into list items, and the
// assigning and copying of codes and lists. A fill asks its list's MapSource for a map, picks rows
// by type and by the family's own rules, and appends an item for each row taken. The first tests
// run on the maps as built, which give the fills nothing to add. The later ones install their own
// MapSource before filling, so that the filters and the choice of map can be seen.
TEST(ItemSpecialReportCodes, NewCodeAndProcessMaps) {
  TSpecialReportCode code;
  EXPECT_EQ(code.RepDescription(), "Future Use");
  EXPECT_EQ(code.TL(), -9999);
  EXPECT_EQ(code.ReportCode(), 0);
  EXPECT_EQ(code.Position, -1);

  struct Case {
    TSpecialReportCodesMapKind kind;
    size_t rows;
  };
  for (const Case& c : {Case{TSpecialReportCodesMapKind::VU, 100}, Case{TSpecialReportCodesMapKind::OLA, 128},
                        Case{TSpecialReportCodesMapKind::OLAQD, 288}, Case{TSpecialReportCodesMapKind::WQ, 92},
                        Case{TSpecialReportCodesMapKind::WQ1550, 106},
                        Case{TSpecialReportCodesMapKind::Solvanta, 224}}) {
    const TSpecialReportCodesMap& map = SpecialReportCodesMap(c.kind);
    EXPECT_EQ(map.size(), c.rows);
    for (const TSpecialReportCodeRec& rec : map) {
      // Rows left at TL -9999 and type 0 are passed over by the fills, which is why the next test
      // can run them on these same maps and expect empty lists.
      EXPECT_EQ(rec.TL, -9999);
      EXPECT_EQ(rec.SpecialReportCodeType, 0u);
    }
  }
}

// With the maps as built at start every family's fills leave the lists empty; the fills a
// family does not have raise the abstract-method error.
TEST(ItemSpecialReportCodes, FillsOfEveryFamilyAddNothingOrRaise) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TSpecialReportCodesList>()> make;
    bool hasCommunication;
  };
  // Factories instead of ready lists give every case a fresh list, so the count at the end of a
  // round comes from that round's fills alone.
  const Case cases[] = {
      {"VU", [] { return std::make_unique<TVUSpecialReportCodesList>(); }, false},
      {"OLA", [] { return std::make_unique<TOLASpecialReportCodesList>(); }, true},
      {"WQ", [] { return std::make_unique<TWQSpecialReportCodesList>(); }, true},
      {"RT1590", [] { return std::make_unique<TRT1590SpecialReportCodesList>(); }, true},
      {"WQ1550", [] { return std::make_unique<TWQ1550SpecialReportCodesList>(); }, false},
      {"Solvanta", [] { return std::make_unique<TSolvanta_SpecialReportCodesList>(); }, false},
  };
  for (const Case& c : cases) {
    auto list = c.make();
    list->FillSpecialSystemReportCodeList();
    list->FillSpecialArmingReportCodeslist();
    list->FillSpecialDisarmingReportCodeslist();
    list->FillSpecialAlarmReportCodeslist();
    list->FillTroubleReportCodeslist();
    list->FillTroubleRestoreReportCodeslist();
    if (c.hasCommunication) {
      list->FillCommunicationReportCodeslist();
      list->FillCommunicationRestoreReportCodeslist();
    } else {
      EXPECT_THROW(list->FillCommunicationReportCodeslist(), EAbstractError) << c.name;
      EXPECT_THROW(list->FillCommunicationRestoreReportCodeslist(), EAbstractError) << c.name;
    }
    EXPECT_EQ(list->Count(), 0) << c.name;
  }
  // The base class can be constructed although its fills are abstract; the error comes at the
  // call, not at construction.
  TSpecialReportCodesList base;
  EXPECT_THROW(base.FillSpecialSystemReportCodeList(), EAbstractError);
}

// Supplied rows: the type filter, the RT1590 rows, the TL filter and Position.
TEST(ItemSpecialReportCodes, SuppliedRowsAndFilters) {
  // The rows not set below keep their defaults and must be filtered out. SectionNo is 300 plus the
  // index, so an expected section leads back to its row: "333" is row 33.
  TSpecialReportCodesMap map(100);
  auto row = [&](size_t index, uint32_t type, int32_t tl, int32_t position) {
    map[index].SpecialReportCodeType = type;
    map[index].SectionNo = std::to_string(300 + index);
    map[index].TL = tl;
    map[index].RepDescription = "Row " + std::to_string(index);
    map[index].Position = position;
  };
  // Rows 33 and 34 agree in type and TL, yet RT1590 takes only 34, so its filter goes by the row's
  // place. Of the type 6 rows, WQ takes 40 and 53, RT1590 only 40, and Solvanta only 53 because it
  // drops the row whose TL is -9999.
  row(33, 5, 1, 7);
  row(34, 5, 1, 8);
  row(40, 6, -9999, 9);
  row(53, 6, 1, 10);
  row(60, 2, 1, 11);
  // The explicit reference return type keeps the lambda from returning a copy of the map. The map
  // is captured by reference and has to outlive the lists that use this source.
  auto source = [&](TSpecialReportCodesMapKind) -> const TSpecialReportCodesMap& { return map; };

  struct Case {
    const char* name;
    std::function<std::unique_ptr<TSpecialReportCodesList>()> make;
    uint32_t type;
    std::vector<std::string> sections;
    bool copiesPosition;
  };
  const Case cases[] = {
      {"WQ troubles", [] { return std::make_unique<TWQSpecialReportCodesList>(); }, 5, {"333", "334"}, true},
      {"RT1590 troubles", [] { return std::make_unique<TRT1590SpecialReportCodesList>(); }, 5, {"334"}, true},
      {"WQ restores", [] { return std::make_unique<TWQSpecialReportCodesList>(); }, 6, {"340", "353"}, true},
      {"RT1590 restores", [] { return std::make_unique<TRT1590SpecialReportCodesList>(); }, 6, {"340"}, true},
      {"Solvanta restores", [] { return std::make_unique<TSolvanta_SpecialReportCodesList>(); }, 6, {"353"}, false},
      {"VU arming", [] { return std::make_unique<TVUSpecialReportCodesList>(); }, 2, {"360"}, false},
  };
  for (const Case& c : cases) {
    auto list = c.make();
    list->MapSource = source;
    if (c.type == 5) list->FillTroubleReportCodeslist();
    if (c.type == 6) list->FillTroubleRestoreReportCodeslist();
    if (c.type == 2) list->FillSpecialArmingReportCodeslist();
    // A wrong count must stop the test here, because the loop below asks for an item at every
    // expected index.
    ASSERT_EQ(list->Count(), static_cast<int>(c.sections.size())) << c.name;
    for (size_t k = 0; k < c.sections.size(); ++k) {
      TSpecialReportCode* item = list->GetItem(static_cast<int>(k));
      const size_t index = static_cast<size_t>(std::stoi(c.sections[k]) - 300);
      EXPECT_EQ(item->SectionNo(), c.sections[k]) << c.name;
      EXPECT_EQ(item->RepDescription(), map[index].RepDescription) << c.name;
      EXPECT_EQ(item->TL(), map[index].TL) << c.name;
      // WQ and RT1590 items take the row's Position; Solvanta and VU items keep the -1 of a new
      // code.
      EXPECT_EQ(item->Position, c.copiesPosition ? map[index].Position : -1) << c.name;
      EXPECT_EQ(item->No, k + 1) << c.name;
    }
  }

  // A fill does not clear the list first.
  TWQSpecialReportCodesList twice;
  twice.MapSource = source;
  twice.FillTroubleReportCodeslist();
  twice.FillTroubleReportCodeslist();
  // Rows 33 and 34 match on both fills, and items already present are not looked for: 2 + 2 = 4.
  EXPECT_EQ(twice.Count(), 4);
}

TEST(ItemSpecialReportCodes, OLAQDListReadsOnlyItsMap) {
  std::vector<TSpecialReportCodesMapKind> asked;
  TSpecialReportCodesMap empty;
  TOLASpecialReportCodesList list;
  // The kinds are recorded in the order asked. Comparing the whole vector also shows that a fill
  // asks for its map once, and that setting the family redirects the later fill from OLA to OLAQD.
  list.MapSource = [&](TSpecialReportCodesMapKind kind) -> const TSpecialReportCodesMap& {
    asked.push_back(kind);
    return empty;
  };
  list.FillIPTroubleReportCodeslist();
  list.SetPanelFamilly(TPanelFamilly::pfOLAQD);
  list.FillKeyswitchArmReportCodeslist();
  EXPECT_EQ(asked, (std::vector<TSpecialReportCodesMapKind>{TSpecialReportCodesMapKind::OLA,
                                                            TSpecialReportCodesMapKind::OLAQD}));
}

TEST(ItemSpecialReportCodes, SettersAssignAndCopyList) {
  TSpecialReportCode code;
  code.SetRepDescription("AC loss");
  code.SetTL(5);
  // The description and TL setters store their values without marking the code; the report code
  // setter is the one that marks it.
  EXPECT_FALSE(code.Changed());
  code.SetReportCode(0x3A);
  EXPECT_TRUE(code.Changed());

  TSpecialReportCodesList source;
  source.SetSpecialReportCodeType(5);
  source.SetPanelFamilly(TPanelFamilly::pfOLA);
  source.CreateItems(&TSpecialReportCode::StaticClassInfo(), 1);
  source.GetItem(0)->Assign(code);
  source.GetItem(0)->Position = 4;
  TSpecialReportCodesList copy;
  copy.CopyList(&source);
  EXPECT_EQ(copy.SpecialReportCodeType(), 5u);
  // CopyList carries the list's type and its items, Position included, but leaves the family of
  // the receiving list as it was.
  EXPECT_EQ(copy.PanelFamilly(), TPanelFamilly::pfNone);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.GetItem(0)->RepDescription(), "AC loss");
  EXPECT_EQ(copy.GetItem(0)->ReportCode(), 0x3A);
  EXPECT_EQ(copy.GetItem(0)->TL(), 5);
  EXPECT_EQ(copy.GetItem(0)->Position, 4);
}

}  // namespace items_special_report_codes_test
}  // namespace panel
