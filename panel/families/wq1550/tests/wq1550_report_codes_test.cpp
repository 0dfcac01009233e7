// The WQ1550 special, trouble and restore report codes against record types 19, 2, 6, 10, 12,
// 14 and 8: the lists take their items from rows given to their fills, and item n is byte n
// of the list's record space (goldens from that layout).
#include "panel/families/wq1550/wq1550_panel.h"

#include "panel/items/special_report_codes.h"
#include "panel/items/panel_users.h"
#include "panel/items/report_codes.h"
#include "panel/items/zones.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "wq1550_test_support.h"

namespace panel {
namespace wq1550_report_codes_test {

using wq1550_testing::FillSpecialLists;
using wq1550_testing::Seed;
using wq1550_testing::SpecialRows;
using wq1550_testing::StoredGroup;
using wq1550_testing::TGroupKey;
using wq1550_testing::WrittenGroups;

// Rows of the family table: one more system code than the record space holds.
const TSpecialReportCodesMap& Rows() {
  static const TSpecialReportCodesMap rows = SpecialRows({{1, 9}, {5, 16}, {6, 16}, {11, 8}, {13, 8}});
  return rows;
}

class WQ1550SpecialCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    panel = CreatePanelObject<TWQ1550Panel>();
    FillSpecialLists(*panel, Rows());
    Seed(*panel, 19, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    Seed(*panel, 19, 1, 1, {9, 10, 11, 12, 13, 14, 15, 16});
    Seed(*panel, 19, 1, 7, {0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78});
    Seed(*panel, 10, 1, 0, {0x0F});  // the keypad supervision bits
    Seed(*panel, 10, 1, 1, {0xA1, 0xA2, 0xA3, 0xA4});
    Seed(*panel, 10, 1, 2, {0xB1, 0xB2, 0xB3, 0xB4});
    Seed(*panel, 2, 1, 1, {0xC5, 0xC6, 0xC7, 0xC8});
    panel->FillThePanel();
  }
  static uint8_t Code(TSpecialReportCodesList* List, int No) {
    return dynamic_cast<TSpecialReportCode*>(List->GetItem(No - 1))->ReportCode();
  }
  TPanelPtr<TWQ1550Panel> panel;
};

TEST_F(WQ1550SpecialCodes, ReadersTakeEachItemFromItsByte) {
  TSpecialReportCodesList* trouble = panel->GetTroubleReportCodeslist();
  ASSERT_EQ(trouble->Count(), 16);
  for (int no = 1; no <= 16; ++no) EXPECT_EQ(Code(trouble, no), no) << no;
  TSpecialReportCodesList* system = panel->GetSpecialSystemReportCodeslist();
  ASSERT_EQ(system->Count(), 9);
  EXPECT_EQ(Code(system, 1), 0x71);
  EXPECT_EQ(Code(system, 8), 0x78);
  EXPECT_EQ(Code(system, 9), 0);  // beyond the record space
  EXPECT_EQ(Code(panel->WirelessKeypadTroubleRestoreReportCodesList(), 1), 0xA1);
  EXPECT_EQ(Code(panel->WirelessKeypadTroubleRestoreReportCodesList(), 5), 0xB1);
  EXPECT_EQ(Code(panel->ZoneTroubleRestoreReportCodesList(), 8), 0xC8);
  // Without rows a list has no items.
  EXPECT_EQ(panel->GetSpecialAlarmReportCodeslist()->Count(), 0);
  EXPECT_EQ(panel->RemoteReportCodeslist(), nullptr);
}

TEST_F(WQ1550SpecialCodes, ItemWritersPatchOneByteOfTheirGroup) {
  panel->SetTroubleReportCode(10, "3A");
  EXPECT_EQ(WrittenGroups(*panel, {19}), (std::set<TGroupKey>{{19, 1, 1}}));
  EXPECT_EQ(StoredGroup(*panel, 19, 1, 1, 8), (TDynArray{9, 0x3A, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(StoredGroup(*panel, 19, 1, 0, 8), (TDynArray{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Code(panel->GetTroubleReportCodeslist(), 10), 0x3A);

  panel->SetWirelessKeypadTroubleRestoreReportCode(5, "F");
  EXPECT_EQ(WrittenGroups(*panel, {10}), (std::set<TGroupKey>{{10, 1, 2}}));
  EXPECT_EQ(StoredGroup(*panel, 10, 1, 2, 4), (TDynArray{0x0F, 0xB2, 0xB3, 0xB4}));
  EXPECT_EQ(StoredGroup(*panel, 10, 1, 0, 1), (TDynArray{0x0F}));

  // Item 0, an item beyond the list or the record space, an unchanged code, the remote codes
  // and a list that is never filled write nothing.
  panel->SetTroubleReportCode(0, "11");
  panel->SetTroubleReportCode(17, "11");
  panel->SetSpecialSystemReportCode(9, "11");
  panel->SetTroubleReportCode(3, "03");
  panel->SetRemoteReportCode(1, "55");
  panel->SetSpecialAlarmReportCode(1, "55");
  panel->SetZoneTroubleRestoreReportCode(9, "55");
  EXPECT_EQ(WrittenGroups(*panel, {2, 6, 8, 10, 12, 14, 19}), (std::set<TGroupKey>{{19, 1, 1}, {10, 1, 2}}));
  EXPECT_EQ(Code(panel->GetSpecialSystemReportCodeslist(), 9), 0);
}

TEST_F(WQ1550SpecialCodes, EditedListsHandedBack) {
  TSpecialReportCodesList restore;
  restore.Assign(*panel->GetTroubleRestoreReportCodeslist());
  restore.SetSpecialReportCodeType(6);
  // Nothing marked: nothing written.
  panel->UpdateSpecialReportingCodeList(&restore);
  EXPECT_TRUE(WrittenGroups(*panel, {19}).empty());
  dynamic_cast<TSpecialReportCode*>(restore.GetItem(0))->SetReportCode(0xE1);
  dynamic_cast<TSpecialReportCode*>(restore.GetItem(15))->SetReportCode(0xEF);
  panel->UpdateSpecialReportingCodeList(&restore);
  EXPECT_EQ(StoredGroup(*panel, 19, 1, 2, 8), (TDynArray{0xE1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(StoredGroup(*panel, 19, 1, 3, 8), (TDynArray{0, 0, 0, 0, 0, 0, 0, 0xEF}));

  TSpecialReportCodesList zone;
  zone.Assign(*panel->ZoneTroubleRestoreReportCodesList());
  dynamic_cast<TSpecialReportCode*>(zone.GetItem(1))->SetReportCode(0x2B);
  panel->SetZoneTroubleRestoreReportCodesList(&zone);
  EXPECT_EQ(StoredGroup(*panel, 2, 1, 0, 4), (TDynArray{0, 0x2B, 0, 0}));

  // A remote list handed back writes nothing while the panel has none.
  TSpecialReportCodesList remote;
  remote.SetSpecialReportCodeType(16);
  remote.AddNewItem();
  dynamic_cast<TSpecialReportCode*>(remote.GetItem(0))->SetReportCode(0x44);
  panel->UpdateSpecialReportingCodeList(&remote);
  EXPECT_EQ(WrittenGroups(*panel, {8}), (std::set<TGroupKey>{}));
  EXPECT_EQ(WrittenGroups(*panel, {2, 19}), (std::set<TGroupKey>{{19, 1, 2}, {19, 1, 3}, {2, 1, 0}}));
}

TEST(WQ1550ReportCodeNames, ZoneAndUserLabels) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  panel->GetZoneList()->GetItem(4)->SetZoneLabel(u"Kitchen");
  panel->GetUserList()->GetItem(2)->SetUserLabel(u"Anna");
  std::string name = "kept";
  panel->GetZoneNameForReportCode(5, name);
  EXPECT_EQ(name, "Kitchen");
  panel->GetUserNameForReportCode(3, name);
  EXPECT_EQ(name, "Anna");
  panel->GetZoneNameForReportCode(99, name);
  EXPECT_EQ(name, "Anna");
  // The zone report codes ask through the handler the panel gave them.
  std::string viaCode;
  panel->ZoneReportCodeslist()->GetItem(4)->OnGetZoneName(5, viaCode);
  EXPECT_EQ(viaCode, "Kitchen");
}

}  // namespace wq1550_report_codes_test
}  // namespace panel
