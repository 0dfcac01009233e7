// The WQ1550 panel: made through the factory with its model objects and transfer pages,
// freed through the deleter; the group read against a data stream manager whose defaults
// come from a TKDF default file; sub-groups; the hardware inputs; the group fillers over
// the device image.
#include "panel/families/wq1550/wq1550_panel.h"

#include "panel/items/areas.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_users.h"
#include "panel/items/pgms.h"
#include "panel/items/remote_controls.h"
#include "panel/items/report_codes.h"
#include "panel/items/special_report_codes.h"
#include "panel/items/wq_pgms.h"
#include "panel/items/wq_zones.h"
#include "panel/items/zones.h"
#include "panel/modules/wq_modules.h"
#include "panel/options/panel_timings.h"
#include "panel/options/system_options_wq1550.h"
#include "panel/options/wq1550_reporting.h"
#include "panel/panel_factory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "wq1550_test_support.h"

namespace panel {
namespace wq1550_panel_test {

using wq1550_testing::AttachDefaults;
using wq1550_testing::PutDefault;
using wq1550_testing::StoredGroup;
using wq1550_testing::TempFolder;

TEST(WQ1550Panel, FactoryMakesThePanelWithItsModel) {
  // Declared outside the inner block because the handler sets it while the panel is being
  // destroyed at the end of that block.
  bool freed = false;
  {
    // The pointer carries the deleter that frees the panel, so leaving the block is what triggers
    // the destruction checked at the end.
    TPanelPtr<THalvion_Panel> made = CreatePanel(45412, nullptr, nullptr, 1, 0);
    ASSERT_NE(made, nullptr);
    // The factory returns the family's base type. The cast shows that the product number led to
    // the right class and gives access to its own members.
    auto* panel = dynamic_cast<TWQ1550Panel*>(made.get());
    ASSERT_NE(panel, nullptr);
    made->OnBeforeDestroyPanel = [&freed](THalvion_Panel*) { freed = true; };
    EXPECT_EQ(panel->ProductID(), 45412u);
    EXPECT_EQ(panel->ProductName(), "WQ1550");
    EXPECT_EQ(panel->PanelSerialNo(), "FFFFFFFF");
    EXPECT_EQ(panel->NbPanelInput(), 2u);
    EXPECT_TRUE(panel->IsReversed());
    EXPECT_EQ(panel->DSMDataType(), TDataType::dtFile);
    EXPECT_EQ(panel->LanguageCodePage(), 1252);
    EXPECT_EQ(panel->LanguageNameLabel(), "English");

    EXPECT_EQ(panel->GetZoneList()->Count(), 64);
    // Looks at the last zone instead of the first, so the item class is checked at the far end of
    // the list. Indexes start at 0, which makes this zone 64.
    EXPECT_NE(dynamic_cast<TWQ1550Zone*>(panel->GetZoneList()->GetItem(63)), nullptr);
    EXPECT_EQ(panel->DoorBellList()->Count(), 2);
    ASSERT_EQ(panel->GetPGMList()->Count(), 8);
    auto* pgm = dynamic_cast<TWQ1550_PGM*>(panel->GetPGMList()->GetItem(7));
    ASSERT_NE(pgm, nullptr);
    // Each PGM is told the sizes of the panel's zone, user and area lists, and these must match
    // what the panel really has.
    EXPECT_EQ(pgm->NbrZones(), 64u);
    EXPECT_EQ(pgm->NbrUsers(), 16u);
    EXPECT_EQ(pgm->NbrAreas(), 2u);
    EXPECT_EQ(panel->HoldQPath()->NbrHoldQ(), 4u);
    EXPECT_EQ(panel->RemoteControlList()->Count(), 17);
    EXPECT_EQ(panel->GetPartitionList()->Count(), 2);
    EXPECT_NE(dynamic_cast<TWQ1550Partition*>(panel->GetPartitionList()->GetItem(1)), nullptr);
    EXPECT_NE(panel->PanelTiming(), nullptr);
    EXPECT_NE(panel->SysOptions(), nullptr);

    // The users by kind; a user added afterwards is a regular WQ1550 user.
    TUserlist* users = panel->GetUserList();
    // The position decides the kind of user: 0 is the system master, 1 to 15 are regular users, 16
    // is the installer and 17 is maintenance. The count is taken before a further user is added
    // below.
    ASSERT_EQ(users->Count(), 18);
    EXPECT_NE(dynamic_cast<TWQ1550SystemMaster*>(users->GetItem(0)), nullptr);
    EXPECT_EQ(users->GetItem(0)->UserType(), TUserType::uSystemMaster);
    for (int i = 1; i <= 15; ++i) {
      EXPECT_NE(dynamic_cast<TWQ1550User*>(users->GetItem(i)), nullptr) << i;
      EXPECT_EQ(users->GetItem(i)->UserType(), TUserType::uRegularUser) << i;
    }
    EXPECT_NE(dynamic_cast<TMGInstaller*>(users->GetItem(16)), nullptr);
    EXPECT_EQ(users->GetItem(16)->UserType(), TUserType::uInstaller);
    // Compares the exact class name. A dynamic_cast would also accept a derived class and so could
    // not show that this user is of the plain kind.
    EXPECT_EQ(users->GetItem(17)->ClassName(), "TPanelUser");
    EXPECT_EQ(users->GetItem(17)->UserType(), TUserType::uMaintenance);
    // Although the list ends with an installer and a maintenance user, a new item takes the class
    // of the regular ones.
    EXPECT_NE(dynamic_cast<TWQ1550User*>(users->AddNewItem()), nullptr);

    // Report codes.
    ASSERT_EQ(panel->ZoneReportCodeslist()->Count(), 64);
    auto* zoneCode = dynamic_cast<TWQ1550ZoneReportCode*>(panel->ZoneReportCodeslist()->GetItem(0));
    ASSERT_NE(zoneCode, nullptr);
    // Searches for the section number inside the text, so the wording or other numbers around it
    // may change without failing the test.
    EXPECT_NE(zoneCode->AlarmSectionNo().find("1621"), std::string::npos);
    EXPECT_NE(zoneCode->TamperRestoreSectionNo().find("1681"), std::string::npos);
    EXPECT_EQ(panel->ZoneReportCodeslist()->ZonesGroupBy(), 4);
    ASSERT_EQ(panel->UserReportCodeslist()->Count(), 16);
    auto* userCode = dynamic_cast<TWQ1550UserReportCode*>(panel->UserReportCodeslist()->GetItem(0));
    ASSERT_NE(userCode, nullptr);
    EXPECT_NE(userCode->ArmingSectionNo().find("1601"), std::string::npos);
    EXPECT_NE(userCode->DisarmingSectionNo().find("1609"), std::string::npos);
    // Pairs each list with the type number it must report. The numbers jump from 6 to 11, and
    // UpdateSpecialReportingCodeList goes by the same numbers when it passes a list on.
    const std::pair<TSpecialReportCodesList*, uint32_t> specials[] = {
        {panel->GetSpecialSystemReportCodeslist(), 1},
        {panel->GetSpecialArmingReportCodeslist(), 2},
        {panel->GetSpecialDisarmingReportCodeslist(), 3},
        {panel->GetSpecialAlarmReportCodeslist(), 4},
        {panel->GetTroubleReportCodeslist(), 5},
        {panel->GetTroubleRestoreReportCodeslist(), 6},
        {panel->ZoneTroubleRestoreReportCodesList(), 11},
        {panel->WirelessOutputTroubleRestoreReportCodesList(), 12},
        {panel->WirelessKeypadTroubleRestoreReportCodesList(), 13},
        {panel->WirelessRepeaterTroubleRestoreReportCodesList(), 14},
        {panel->WirelessSirenTroubleRestoreReportCodesList(), 15},
    };
    for (const auto& [list, type] : specials) {
      // Stops at a missing list, as the calls below go through the pointer; the type number tells
      // which one it was.
      ASSERT_NE(list, nullptr) << type;
      EXPECT_NE(dynamic_cast<TWQ1550SpecialReportCodesList*>(list), nullptr) << type;
      EXPECT_EQ(list->SpecialReportCodeType(), type);
    }
    // The family has a place for remote control report codes, but this panel makes no such list.
    // Code that handles the family in general must expect null here.
    EXPECT_EQ(panel->RemoteReportCodeslist(), nullptr);

    // Wireless modules and reporting.
    ASSERT_EQ(panel->WirelessRepeaterList()->Count(), 4);
    auto* repeater = dynamic_cast<TWQ1550WirelessRepeater*>(panel->WirelessRepeaterList()->GetItem(0));
    ASSERT_NE(repeater, nullptr);
    // The repeater is told how many PGMs, keypads and zones there are, and these numbers have to
    // agree with the panel's own lists.
    EXPECT_EQ(repeater->NbrPGM(), 8u);
    EXPECT_EQ(repeater->NbrKeypad(), 4u);
    EXPECT_EQ(repeater->NbrZones(), 64u);
    ASSERT_EQ(panel->WirelessKeypadList()->Count(), 4);
    EXPECT_EQ(dynamic_cast<TWQWirelessKeypad*>(panel->WirelessKeypadList()->GetItem(3))->NbrHoldQ(), 4u);
    EXPECT_EQ(panel->WirelessSirenList()->Count(), 4);
    EXPECT_EQ(panel->SiteName()->SIMCardList()->Count(), 2);
    ASSERT_EQ(panel->PersonalReportingList()->Count(), 8);
    auto* personal = dynamic_cast<TWQ1550PersonalReporting*>(panel->PersonalReportingList()->GetItem(0));
    // The personal reporting entry holds one switch per zone and one per user, hence the same 64
    // and 16 as in the panel's lists.
    EXPECT_EQ(personal->PersonalReportingZoneAlarmCount(), 64);
    EXPECT_EQ(personal->PersonalReportingDisarmUserCount(), 16);
    TWQ1550CentralStationReceiversSetting* cs = panel->CentralStationReceiversSetting();
    EXPECT_EQ(cs->CentralStationReportingAccountTelephoneNumbers()->Count(), 2);
    EXPECT_EQ(cs->IpGPRSReceivers()->Count(), 2);
    EXPECT_EQ(cs->SMSReceivers()->Count(), 2);
    EXPECT_EQ(panel->ZoneDefinitionTemplateList()->Count(), 4);
    EXPECT_NE(panel->PGMEventList(), nullptr);
    EXPECT_NE(panel->PGMActivationGroupList(), nullptr);
    EXPECT_NE(panel->PGMDeactivationGroupList(), nullptr);

    // The used-record lists and the small overrides.
    EXPECT_EQ(panel->GetPanelUsedRecNoList(26), panel->GetPartitionList());
    EXPECT_EQ(panel->GetPanelUsedRecNoList(1), panel->GetZoneList());
    EXPECT_EQ(panel->GetPanelUsedRecNoList(3), panel->DoorBellList());
    EXPECT_EQ(panel->GetPanelUsedRecNoList(7), panel->GetUserList());
    EXPECT_EQ(panel->GetPanelUsedRecNoList(5), nullptr);
    // The first area has to stay, whereas the second may be removed.
    EXPECT_FALSE(panel->CanDeletePartition(panel->GetPartitionList()->GetItem(0)));
    EXPECT_TRUE(panel->CanDeletePartition(panel->GetPartitionList()->GetItem(1)));
    EXPECT_TRUE(panel->PanelSupportsDoorbells());
    EXPECT_EQ(panel->GetSerialNoFromGroupId(3, 5, 7), "");
    EXPECT_EQ(panel->GetLanguageNameLabel(0), "");
  }
  // The handler has run by now, because the pointer went out of scope at the closing brace.
  EXPECT_TRUE(freed);
}

TEST(WQ1550Panel, TransferPagesInTheirOrder) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  TSRecordTypeListGroup* pages = panel->TransferRTGList();
  // The order is part of what is checked and is not numerical: page 256 stands between 96 and 112.
  // The position in this list is also the index used below, so index 3 is page 64 and index 7 is
  // page 112.
  const std::vector<uint32_t> ids = {16, 32, 48, 64, 80, 96, 256, 112, 128, 144};
  ASSERT_EQ(pages->Count(), static_cast<int>(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(pages->GetItems(static_cast<int>(i))->PageID, ids[i]);

  // Collects the record types of a page in sequence, so that one comparison covers content, order
  // and count.
  auto typesOf = [](const TSRecordTypeList* page) {
    std::vector<int32_t> types;
    for (int i = 0; i < page->Count(); ++i) types.push_back(page->GetItems(i)->RecordType);
    return types;
  };
  EXPECT_EQ(typesOf(pages->GetItems(0)), (std::vector<int32_t>{17, 22, 21, 20, 15, 18, 19, 2, 6, 8, 10, 23}));
  EXPECT_EQ(typesOf(pages->GetItems(2)), (std::vector<int32_t>{23, 4, 1}));
  EXPECT_EQ(typesOf(pages->GetItems(7)), (std::vector<int32_t>{9, 24}));

  // An empty result is meaningful: a record without group numbers stands for all its groups.
  auto groupsOf = [](const TSRecordNo* record) {
    std::vector<int32_t> groups;
    for (int i = 0; i < record->GroupIDList().Count(); ++i) groups.push_back(record->GroupIDList()[i]);
    return groups;
  };
  // Page 16: record type 17 with records 1-8, every group.
  TSRecordType* personal = nullptr;
  // The lookup returns the entry through its second argument; the assertion keeps the code below
  // from using a null pointer.
  ASSERT_TRUE(pages->GetItems(0)->RecordTypeExists(17, personal));
  EXPECT_EQ(personal->Operation, TSOperation::opReadWrite);
  ASSERT_EQ(personal->RecordNoList().Count(), 8);
  for (int i = 0; i < 8; ++i) {
    // List positions start at 0 and record numbers at 1.
    EXPECT_EQ(personal->RecordNoList().GetItems(i)->RecordNo, i + 1);
    EXPECT_EQ(personal->RecordNoList().GetItems(i)->Operation, TSOperation::opReadWrite);
    EXPECT_TRUE(groupsOf(personal->RecordNoList().GetItems(i)).empty());
  }
  // Page 64: one installer record with groups 0-4, the sixteen users with 0, 1, 4, 5.
  TSRecordType* installer = nullptr;
  TSRecordType* remoteUsers = nullptr;
  ASSERT_TRUE(pages->GetItems(3)->RecordTypeExists(25, installer));
  ASSERT_TRUE(pages->GetItems(3)->RecordTypeExists(7, remoteUsers));
  ASSERT_EQ(installer->RecordNoList().Count(), 1);
  EXPECT_EQ(groupsOf(installer->RecordNoList().GetItems(0)), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  ASSERT_EQ(remoteUsers->RecordNoList().Count(), 16);
  // Takes the last of the sixteen users, so the groups are shown to be set up to the end of the
  // list. Groups 2 and 3 are left out for users, unlike the installer.
  EXPECT_EQ(groupsOf(remoteUsers->RecordNoList().GetItems(15)), (std::vector<int32_t>{0, 1, 4, 5}));
  // Page 32: the same record type twice keeps one entry.
  TSRecordType* status = nullptr;
  ASSERT_TRUE(pages->GetItems(1)->RecordTypeExists(23, status));
  // The groups of both additions end up together in the one entry that is kept.
  EXPECT_EQ(groupsOf(status->RecordNoList().GetItems(0)), (std::vector<int32_t>{1, 2}));
}

// A panel over a store whose default image holds a few groups.
class WQ1550Records : public ::testing::Test {
 protected:
  void SetUp() override {
    panel = CreatePanelObject<TWQ1550Panel>();
    // CreatePanelObject makes the panel without going through the factory, so the product number
    // is given by hand, before the defaults are attached.
    panel->SetProductID(45412);
    TRecordTypeGroupList defaults;
    // The five bytes all differ, so a sub-group cut from the wrong position gives a wrong value.
    PutDefault(defaults, 26, 1, 1, {1, 2, 3, 4, 5});     // area delays, 5 bytes
    PutDefault(defaults, 5, 2, 1, TDynArray(16, 0x41));  // a PGM label
    AttachDefaults(*panel, folder, defaults);
  }
  // Declared before the panel on purpose: members are destroyed in reverse order, so the panel
  // goes first and the folder object outlives it.
  TempFolder folder;
  TPanelPtr<TWQ1550Panel> panel;
};

TEST_F(WQ1550Records, GroupReadTable) {
  // Starts as true so that the refused read is seen to set it to false, even though it delivers no
  // data.
  bool fromDefault = true;
  // A length above the table's is refused and DA left as it was.
  TDynArray DA = {9, 9};
  // The table gives this group 6 bytes, so asking for 7 is one too many.
  EXPECT_FALSE(panel->RetrieveRecord(1, 1, 0, 7, DA, fromDefault, 0, false));
  EXPECT_EQ(DA, (TDynArray{9, 9}));
  EXPECT_FALSE(fromDefault);
  // Up to the table's length the whole group (6 bytes) is read.
  DA.clear();
  // The length asked for is a limit to check and not the amount to deliver: 4 is accepted, and all
  // 6 bytes come back.
  EXPECT_TRUE(panel->RetrieveRecord(1, 1, 0, 4, DA, fromDefault, 0, false));
  EXPECT_EQ(DA.size(), 6u);
  // A group the table does not list has length 0: refused.
  DA.clear();
  EXPECT_FALSE(panel->RetrieveRecord(1, 1, 9, 0, DA, fromDefault, 0, false));
  // A pseudo record keeps the caller's length.
  DA.clear();
  // This type is not in the table, so there is no length to compare with. One byte is asked for
  // and one zero byte comes back.
  EXPECT_TRUE(panel->RetrieveRecord(kWQ1550LanguageRecordType, 1, kWQ1550LanguageGroup, 1, DA, fromDefault, 0, false));
  EXPECT_EQ(DA, (TDynArray{0}));
  // Missing everywhere: the table's length of zeros, not from the defaults.
  DA.clear();
  // Set to true again, because the previous reads may have left it false already and the check
  // would then show nothing.
  fromDefault = true;
  // A group found nowhere is still a successful read. Callers cannot tell it from a stored group
  // of zeros by the result alone.
  EXPECT_TRUE(panel->RetrieveRecord(7, 3, 1, 16, DA, fromDefault, 0, false));
  EXPECT_EQ(DA, TDynArray(16, 0));
  EXPECT_FALSE(fromDefault);
  // Only in the defaults: their bytes, then stored in the file and device images.
  DA.clear();
  // Reading has a side effect here: a group found in the defaults is copied into the store, so
  // later reads find it there. The two checks that follow look at both images.
  EXPECT_TRUE(panel->RetrieveRecord(5, 2, 1, 16, DA, fromDefault, 0, false));
  EXPECT_EQ(DA, TDynArray(16, 0x41));
  EXPECT_TRUE(fromDefault);
  EXPECT_EQ(StoredGroup(*panel, 5, 2, 1, 16), TDynArray(16, 0x41));
  EXPECT_EQ(StoredGroup(*panel, 5, 2, 1, 16, TDataType::dtDevice), TDynArray(16, 0x41));
}

TEST_F(WQ1550Records, SubGroupReadAndWrite) {
  TDynArray DA, values;
  bool fromDefault = false;
  // The descriptor 0x0203 packs two numbers: the high byte is the count, 2, and the low byte the
  // offset, 3. From 1, 2, 3, 4, 5 it picks the fourth and fifth bytes. DA receives the whole
  // group, values the part.
  ASSERT_TRUE(panel->RetrieveRecord(26, 1, 1, 0x0203, 5, DA, values, fromDefault, 0, false));
  EXPECT_EQ(values, (TDynArray{4, 5}));
  values = {9, 30};
  // Lays the values over DA at the described place and stores the whole group. DA must therefore
  // hold the group as it was read, or the other bytes would be overwritten with something else.
  panel->SetRecordEx(26, 1, 1, 0x0203, DA, values);
  EXPECT_EQ(StoredGroup(*panel, 26, 1, 1, 5), (TDynArray{1, 2, 3, 9, 30}));
  // The readers' forms read the same.
  ASSERT_TRUE(panel->ReadSubGroup(26, 1, 1, 0x0102, DA, values));
  EXPECT_EQ(values, (TDynArray{3}));
}

TEST_F(WQ1550Records, SubGroupCopiesStayInsideBothArrays) {
  // A sub-group reaching past the group: the missing byte reads 0.
  TDynArray DA, values;
  bool fromDefault = false;
  // Count 2 at offset 2 asks for bytes 2 and 3 of a group of three, where byte 3 does not exist.
  // The read succeeds all the same, and values has the full count of two.
  ASSERT_TRUE(panel->RetrieveRecord(0x13000, 1, 0x13000, 0x0202, 3, DA, values, fromDefault, 0, false));
  EXPECT_EQ(DA.size(), 3u);
  EXPECT_EQ(values, (TDynArray{0, 0}));
  // A write with the same descriptor sets only the byte both hold; DA keeps its length.
  DA = {1, 2, 3};
  values = {7, 8};
  // The 7 goes to the last byte, at offset 2; the 8 would belong at offset 3 and is dropped
  // instead of making the group longer.
  panel->SetRecordEx(0x13000, 1, 0x13000, 0x0202, DA, values);
  EXPECT_EQ(DA, (TDynArray{1, 2, 7}));
  // Values shorter than the count: only what they hold.
  values = {6};
  // The descriptor announces two bytes from offset 1, but there is one value. Byte 1 becomes 6 and
  // byte 2 keeps the 7 from the previous write.
  panel->SetRecordEx(0x13000, 1, 0x13000, 0x0201, DA, values);
  EXPECT_EQ(DA, (TDynArray{1, 6, 7}));
  EXPECT_EQ(StoredGroup(*panel, 0x13000, 1, 0x13000, 3), (TDynArray{1, 6, 7}));
}

TEST(WQ1550Panel, CompatibilityCompare) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  struct Case {
    uint16_t radical, compatibility;
    bool expected;
  };
  // The first number must be equal, and only then does the second count as a minimum. With 2 as
  // the first number even 9 against 3 fails, so the pair is not compared like a version where a
  // higher first part wins.
  const Case cases[] = {{1, 3, true}, {1, 7, true}, {1, 2, false}, {2, 3, false}, {2, 9, false}};
  for (const Case& c : cases) {
    panel->PanelRadicalCompatibilityID = c.radical;
    panel->PanelCompatibilityID = c.compatibility;
    EXPECT_EQ(panel->IsPanelCompatibilityGreaterOrEqual(1, 3), c.expected) << c.radical << "/" << c.compatibility;
  }
}

TEST(WQ1550Panel, HardwareInputsCopyOnlyCommonIndexesOfAChangedList) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  THardwareInputList* own = panel->GetHardwareInputList();
  ASSERT_NE(own, nullptr);
  // Two inputs here against three in the source, so the test can tell whether the copy stops at
  // the shorter list.
  own->CreateItems(&THardwareInput::StaticClassInfo(), 2);
  THardwareInputList source;
  source.CreateItems(&THardwareInput::StaticClassInfo(), 3);
  for (int i = 0; i < 3; ++i) {
    source.GetItem(i)->SetInputName("Input " + std::to_string(i + 1));
    source.GetItem(i)->SetInputATZ(true);
  }
  // Not marked changed: nothing is copied.
  source.ResetChanged();
  panel->SetHardwareInputList(&source);
  EXPECT_EQ(own->GetItem(0)->InputName(), "");
  // Marked changed: the two inputs both lists have.
  source.SetChanged(true);
  panel->SetHardwareInputList(&source);
  // The third input of the source is left out; the copy does not extend the panel's list.
  ASSERT_EQ(own->Count(), 2);
  EXPECT_EQ(own->GetItem(0)->InputName(), "Input 1");
  EXPECT_EQ(own->GetItem(1)->InputName(), "Input 2");
  EXPECT_TRUE(own->GetItem(1)->InputATZ());
}

// A panel whose timing reading takes the entry delay from its record, and can be made to raise.
class TTimingPanel : public TWQ1550Panel {
 public:
  // Makes the next reading throw after it has already stored a value.
  bool raise = false;
  // Counts the readings, so a test can tell that none took place.
  int readings = 0;

 protected:
  // The group filler runs this while PanelTiming() stands for the caller's object and the data
  // type for the requested image. The same plain code thus serves either image and any target
  // object.
  void FillTimings() override {
    ++readings;
    TDynArray DA;
    if (ReadGroup(23, 1, 2, DA)) PanelTiming()->SetEntryDelay1(DA[0]);
    // Comes after the delay has been set, so a failed fill leaves a value behind that shows which
    // object was being filled.
    if (raise) throw std::runtime_error("reading failed");
  }
};

TEST(WQ1550Panel, GroupFillerReadsTheDeviceImageIntoTheCallersObject) {
  auto panel = CreatePanelObject<TTimingPanel>();
  TDynArray file(10, 0), device(10, 0);
  // Different values in the two images, 10 in the file and 45 in the device, so the delay read
  // tells which one was used.
  file[0] = 10;
  device[0] = 45;
  panel->DSMan()->SetRecord(23, 1, 2, file, TDataType::dtFile);
  // Writes the device image and leaves the file image at 10.
  panel->DSMan()->SetRecord(23, 1, 2, device, TDataType::dtDeviceOnly);
  // Neither of the two types passed to the filler below, so finding it again afterwards shows that
  // the earlier setting was restored.
  panel->EEpromManager()->SetEEpromFileType(TEEpromFileType::eeKeepFile);
  TWQ1550PanelTiming* own = panel->PanelTiming();
  // The reading in this class does not touch the rate, so the 7 works as a marker: a copy can have
  // it only by taking over the panel's own values.
  own->SetLowestRate(7);

  TWQ1550PanelTiming copy;
  panel->FillWQ1550PanelTiming(&copy, TEEpromFileType::eeDevice, true);
  EXPECT_EQ(copy.EntryDelay1(), 45);
  EXPECT_EQ(copy.LowestRate(), 7);  // taken from the panel's own object first
  // The delay went to the caller's object alone. The checks that follow make sure that the panel
  // has its own timing object, data type and image type back.
  EXPECT_EQ(own->EntryDelay1(), 0);
  EXPECT_EQ(panel->PanelTiming(), own);
  EXPECT_EQ(panel->DSMDataType(), TDataType::dtFile);
  EXPECT_EQ(panel->EEpromManager()->EEpromFileType(), TEEpromFileType::eeKeepFile);

  // From the file image, without the panel's values first.
  TWQ1550PanelTiming fromFile;
  panel->FillWQ1550PanelTiming(&fromFile, TEEpromFileType::eeFile, false);
  EXPECT_EQ(fromFile.EntryDelay1(), 10);
  // The default of a fresh object: with false as the last argument the panel's 7 is not taken
  // over.
  EXPECT_EQ(fromFile.LowestRate(), 1);

  // A reading that raises: the error reaches the caller, everything is put back.
  panel->raise = true;
  TWQ1550PanelTiming failed;
  EXPECT_THROW(panel->FillWQ1550PanelTiming(&failed, TEEpromFileType::eeDevice, false), std::runtime_error);
  // The value read before the exception stays in the caller's object; what is put back is the
  // state of the panel, not the object being filled.
  EXPECT_EQ(failed.EntryDelay1(), 45);
  EXPECT_EQ(panel->PanelTiming(), own);
  EXPECT_EQ(own->EntryDelay1(), 0);
  EXPECT_EQ(panel->DSMDataType(), TDataType::dtFile);
  EXPECT_EQ(panel->EEpromManager()->EEpromFileType(), TEEpromFileType::eeKeepFile);

  // No object: nothing runs.
  const int before = panel->readings;
  // Even with true as the last argument a null object is accepted, and the count shows that no
  // reading was started.
  panel->FillWQ1550PanelTiming(nullptr, TEEpromFileType::eeDevice, true);
  EXPECT_EQ(panel->readings, before);
}

// Records which of the family's list setters a routed list reaches.
class TRoutingPanel : public TWQ1550Panel {
 public:
  // The type numbers in the order in which the setters were reached.
  std::vector<uint32_t> routed;

 protected:
  // The overrides note their number and do not call the base class, so the test sees the routing
  // without any list being copied.
  void SetSpecialSystemReportCodeslist(TSpecialReportCodesList*) override { routed.push_back(1); }
  void SetZoneTroubleRestoreReportCodesList(TSpecialReportCodesList*) override { routed.push_back(11); }
  void SetWirelessSirenTroubleRestoreReportCodesList(TSpecialReportCodesList*) override { routed.push_back(15); }
  void SetRemoteReportCodesList(TSpecialReportCodesList*) override { routed.push_back(16); }
};

TEST(WQ1550Panel, SpecialListsRoutedByType) {
  auto panel = CreatePanelObject<TRoutingPanel>();
  // Type 7 is the odd one out: it must reach none of the four setters and must not raise an error.
  // The others are the first and last numbers of the known ranges and the remote list at 16.
  for (uint32_t type : {1u, 7u, 11u, 15u, 16u}) {
    TSpecialReportCodesList list;
    list.SetSpecialReportCodeType(type);
    panel->UpdateSpecialReportingCodeList(&list);
  }
  EXPECT_EQ(panel->routed, (std::vector<uint32_t>{1, 11, 15, 16}));
}

TEST(WQ1550Panel, FillThePanelRaisesTheWirelessSignalEvent) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  int raised = 0;
  panel->OnWirelessModuleSignalStrengthChange = [&raised](THalvion_Panel*) { ++raised; };
  // Marked beforehand, so that the unmarked state after the fill is the work of FillThePanel.
  panel->CentralStationReceiversSetting()->SetChanged(true);
  panel->FillThePanel();
  // Exactly one event for the whole fill, not one per wireless module.
  EXPECT_EQ(raised, 1);
  EXPECT_FALSE(panel->CentralStationReceiversSetting()->Changed());
  // The hooks answer by their sign; no hook is false.
  EXPECT_FALSE(panel->ReadAllPGMStatus());
  panel->OnReadAllPGMStatus = [](THalvion_Panel*) { return 0; };
  // With its highest bit set the number becomes negative as a signed 32-bit value, which counts as
  // failure; the 0 from the other hook is not negative and counts as success.
  panel->OnReadIPRegistrationStatus = [](THalvion_Panel*) { return static_cast<int32_t>(0x80004005u); };
  EXPECT_TRUE(panel->ReadAllPGMStatus());
  EXPECT_FALSE(panel->ReadIPRegistrationStatus());
}

}  // namespace wq1550_panel_test
}  // namespace panel
