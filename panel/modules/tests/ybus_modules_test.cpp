// The bus communication holders: the factory by family and panel, the dialer and GSM
// holders' start values, setters, copies and range-tested indexes.
#include "foundation/streams.h"
#include "panel/modules/ybus_modules.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace panel::ybus_modules_test {

// Covers the bus communication modules: how the factory picks a class, and how dialers and GSM
// modules hold lists of child items. Changes to a child travel up to the module that owns the
// list, and Assign and the list copies bring the children along. Number, destination and feature
// arrays have fixed lengths that differ by class, so many checks sit at their first, last and
// first outside index. The last test follows the data into the stream and looks for what must not
// be there.
TEST(YBusModules, FactoryPicksTheClassByFamilyAndPanel) {
  // Family 120 is the one that needs the panel: 44627 and 42014 each get a class of their own, and
  // the other three panels listed get the OLA one. 0x116 is 256 + 22 and gives the same class as
  // 22, which needs a Family field wider than a byte.
  struct Case {
    uint32_t Family;
    uint32_t PanelID;
    const char* ClassName;  // nullptr: no module
  };
  const Case cases[] = {
      {22, 42276, "TWQ_RT_BDMQ4"},    {0x116, 42276, "TWQ_RT_BDMQ4"}, {75, 0, "TWQ_RT_MDX_896"},
      {110, 0, "TWQ_RT_MDX_938"},     {124, 0, "TWQ_RT_MDX_938"},     {112, 0, "TWQ_RT_QP_903"},
      {113, 0, "TWQ_RT_QP_903"},      {148, 0, "TWQ_RT_PGM4"},        {120, 44627, "TWQ_RT_GSM_903"},
      {120, 42014, "TGSM_903_WQ"},    {120, 41216, "TGSM_903_OLA"},   {120, 41251, "TGSM_903_OLA"},
      {120, 173, "TGSM_903_OLA"},     {21, 42276, nullptr},           {0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Family) + " on " + std::to_string(c.PanelID));
    TModulePtr module = TYBusModule::CreateYBusModule(c.Family, 3, 1, 2, c.PanelID);
    if (!c.ClassName) {
      EXPECT_EQ(module, nullptr);
      continue;
    }
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ClassName(), c.ClassName);
    // The cast is unchecked, so it relies on the class name having been compared just before. The
    // bus index is the second factory argument, and setting it while making the module leaves no
    // change mark.
    EXPECT_EQ(static_cast<TYBusModule&>(*module).BusIndex(), 3u);
    EXPECT_FALSE(module->Changed());
  }
  EXPECT_FALSE(CreatePanelModule<TWQ_RT_GSM_903>()->UseInternalMapping);
  EXPECT_FALSE(CreatePanelModule<TWQ_RT_MDX_896>()->UseInternalMapping);
  EXPECT_FALSE(CreatePanelModule<TWQ_RT_BDMQ4>()->UseInternalMapping);
}

TEST(YBusModules, FillAndUpdateOnlyRaiseTheirEvents) {
  auto module = CreatePanelModule<TGSM_903_WQ>();
  int filled = 0, updated = 0, moduleFilled = 0;
  module->OnFillModule = [&](TPanelModule*) { ++filled; };
  module->OnUpdateModule = [&](TPanelModule*) { ++updated; };
  module->OnModuleFilled = [&](TPanelModule*) { ++moduleFilled; };
  // FillModule raises OnFillModule alone here, so code that waits for OnModuleFilled gets no call
  // from this module.
  module->FillModule();
  module->UpdateModule();
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(updated, 1);
  EXPECT_EQ(moduleFilled, 0);
}

TEST(YBusModules, GsmModulesStartWithTheirDestinationsAndLanguages) {
  auto ola = CreatePanelModule<TGSM_903_OLA>();
  auto wq = CreatePanelModule<TGSM_903_WQ>();
  // Module is the common base of both GSM classes and is borrowed from the two objects above.
  struct Expect {
    TGSM_903* Module;
    uint32_t Destinations;
    uint32_t Partitions;
    const char* ItemClass;
  };
  for (const Expect& e : {Expect{ola.get(), 16, 8, "TSMSProgrammingItem_OLA"},
                          Expect{wq.get(), 8, 2, "TSMSProgrammingItem_WQ"}}) {
    SCOPED_TRACE(e.Module->ClassName());
    EXPECT_EQ(e.Module->NbrSMSPRogramming(), e.Destinations);
    // The list is filled while the module is made, one item per destination. A wrong count stops
    // the test before the items are read.
    ASSERT_EQ(e.Module->SMSProgrammingList().Count(), static_cast<int>(e.Destinations));
    for (int k = 0; k < e.Module->SMSProgrammingList().Count(); ++k) {
      const TSMSProgrammingItem* item = e.Module->SMSProgrammingList().GetItem(k);
      EXPECT_EQ(item->ClassName(), e.ItemClass);
      EXPECT_EQ(item->NbrPartitions(), e.Partitions);
      // Partitions count from 1 up to and including the item's own number, 8 for OLA and 2 for WQ.
      for (uint32_t p = 1; p <= e.Partitions; ++p) EXPECT_FALSE(item->GetPartitions_Enabled(p));
      // A new destination reports troubles and their restoring but no alarms or arming, and no
      // partition is enabled for it.
      EXPECT_TRUE(item->Troubles());
      EXPECT_TRUE(item->TroublesRestore());
      EXPECT_FALSE(item->Alarms());
      EXPECT_FALSE(item->ArmDisarm());
    }
    const auto& languages = e.Module->LanguageList();
    // Stops on a wrong size, since index 30 is read below. The two digits in front of each name
    // equal its index.
    ASSERT_EQ(languages.size(), 31u);
    EXPECT_EQ(languages[0], "00 - English");
    EXPECT_EQ(languages[21], "21 - Malay");
    EXPECT_EQ(languages[26], "26 - French Canadian");
    EXPECT_EQ(languages[30], "30 - Macedonian");
  }
  // The two classes use different enum types for this setting, so it can't be a column of the
  // table above.
  EXPECT_EQ(wq->MonitoringFailure(), TGSM_FailureOptions_WQ::mfm_Disabled);
  EXPECT_EQ(ola->MonitoringFailure(), TGSM_FailureOptions_OLA::mfe_Disabled);
}

TEST(YBusModules, TextSettingsCompareTrimmedAndStoreUntrimmed) {
  using Setter = void (TGSM_903_WQ::*)(const std::string&);
  using Getter = const std::string& (TGSM_903_WQ::*)() const;
  // Pairs each setter with its getter as member pointers, so the six texts are held to one rule; a
  // text setting added later needs only a row here.
  const std::pair<Setter, Getter> texts[] = {
      {&TGSM_903_WQ::SetSiteName, &TGSM_903_WQ::SiteName},
      {&TGSM_903_WQ::SetAccessPointName, &TGSM_903_WQ::AccessPointName},
      {&TGSM_903_WQ::SetUserName, &TGSM_903_WQ::UserName},
      {&TGSM_903_WQ::SetPassword, &TGSM_903_WQ::Password},
      {&TGSM_903_WQ::SetInstallerPassword, &TGSM_903_WQ::InstallerPassword},
      {&TGSM_903_WQ::SetEndUserPassword, &TGSM_903_WQ::EndUserPassword},
  };
  for (const auto& [set, get] : texts) {
    // A fresh module per row, so that the mark seen belongs to this setter alone.
    auto module = CreatePanelModule<TGSM_903_WQ>();
    ((*module).*set)("internet");
    EXPECT_TRUE(module->Changed());
    module->SetChanged(false);
    ((*module).*set)("internet \t");
    // Without its trailing blank and tab the new text equals the stored one, so the call does
    // nothing: no mark, and the stored text stays as it was.
    EXPECT_FALSE(module->Changed());
    EXPECT_EQ(((*module).*get)(), "internet");
    ((*module).*set)(" web ");
    // Trimmed, this is "web" and differs from "internet", so it is stored just as given, with both
    // spaces.
    EXPECT_TRUE(module->Changed());
    EXPECT_EQ(((*module).*get)(), " web ");
  }
}

TEST(YBusModules, SettersMarkOnlyADifferentValue) {
  auto ola = CreatePanelModule<TGSM_903_OLA>();
  // Disabled is the value a new module starts with, so this write changes nothing and leaves no
  // mark.
  ola->SetMonitoringFailure(TGSM_FailureOptions_OLA::mfe_Disabled);
  EXPECT_FALSE(ola->Changed());
  ola->SetMonitoringFailure(TGSM_FailureOptions_OLA::mfe_Trouble);
  EXPECT_TRUE(ola->Changed());

  auto y43 = CreatePanelModule<TY43_BDMQ4>();
  y43->SetMax_Dialing_Attempts(0);
  EXPECT_FALSE(y43->Changed());
  y43->SetMax_Dialing_Attempts(4);
  EXPECT_TRUE(y43->Changed());

  // A changed telephone number marks its dialer.
  auto dialer = CreatePanelModule<TBDMQ4>();
  // The setter is called on the number and not on the dialer, so the mark has to pass from the
  // item to its owner. Without that, an edited number would leave the dialer looking unchanged.
  dialer->PhoneNumberList().GetItem(2)->SetPhoneNumber("5551234");
  EXPECT_TRUE(dialer->Changed());
  // And a changed destination its GSM module.
  auto wq = CreatePanelModule<TGSM_903_WQ>();
  wq->SMSProgrammingList().GetItem(7)->SetAlarms(true);
  EXPECT_TRUE(wq->Changed());
}

TEST(YBusModules, DialersHoldTheirNumbersAndFeatures) {
  auto dialer = CreatePanelModule<TBDMQ4>();
  EXPECT_EQ(dialer->PhoneNumberMax(), 8u);
  EXPECT_EQ(dialer->NbrFeatures(), 8u);
  EXPECT_EQ(dialer->PhoneNumberList().Count(), 8);
  auto y43 = CreatePanelModule<TY43_BDMQ4>();
  EXPECT_EQ(y43->PhoneNumberMax(), 5u);
  // This dialer has no feature flags, so even index 0 is outside its array.
  EXPECT_EQ(y43->NbrFeatures(), 0u);
  EXPECT_EQ(y43->PhoneNumberList().Count(), 5);
  for (int k = 0; k < y43->PhoneNumberList().Count(); ++k) {
    EXPECT_EQ(y43->PhoneNumberList().GetItem(k)->NbrPartitions, 8);
    EXPECT_EQ(y43->PhoneNumberList().GetItem(k)->PhoneNumber(), "");
  }
}

TEST(YBusModules, AssignCopiesDialersAndGsmModules) {
  auto source = CreatePanelModule<TBDMQ4>();
  source->PhoneNumberList().GetItem(0)->SetPhoneNumber("0123");
  // Partition 8 is the last one, since partitions count from 1, while list items and feature flags
  // count from 0. The values below use the first and last entry of each array.
  source->PhoneNumberList().GetItem(0)->SetPartitions_Enabled(8, true);
  source->PhoneNumberList().GetItem(7)->SetPhoneNumber("0789");
  source->SetFeaturePGM(0, true);
  source->SetFeaturePGM(7, true);
  source->SetMessage_Repeat(3);
  auto target = CreatePanelModule<TBDMQ4>();
  target->Assign(*source);
  ASSERT_EQ(target->PhoneNumberList().Count(), 8);
  EXPECT_EQ(target->PhoneNumberList().GetItem(0)->PhoneNumber(), "0123");
  EXPECT_TRUE(target->PhoneNumberList().GetItem(0)->GetPartitions_Enabled(8));
  EXPECT_EQ(target->PhoneNumberList().GetItem(7)->PhoneNumber(), "0789");
  EXPECT_TRUE(target->GetFeaturePGM(0));
  // A flag left off between set ones shows that the flags are copied one by one as they stand.
  EXPECT_FALSE(target->GetFeaturePGM(1));
  EXPECT_TRUE(target->GetFeaturePGM(7));
  EXPECT_EQ(target->Message_Repeat(), 3);

  auto gsm = CreatePanelModule<TGSM_903_WQ>();
  for (int k = 0; k < 8; ++k) {
    TSMSProgrammingItem* item = gsm->SMSProgrammingList().GetItem(k);
    item->SetPhoneNumber("+3580" + std::to_string(k));
    // Even items enable partition 1 and odd ones partition 2, so item 0 gives on/off and item 1
    // off/on. Items copied in the wrong order would fail.
    item->SetPartitions_Enabled(1 + k % 2, true);
    // The opposite of the start value, so the target can't pass with an untouched new item.
    item->SetTroubles(false);
  }
  gsm->SetMonitoringFailure(TGSM_FailureOptions_WQ::mfm_SilentAlarm);
  gsm->SetInstallerPassword("1234");
  auto copy = CreatePanelModule<TGSM_903_WQ>();
  copy->Assign(*gsm);
  ASSERT_EQ(copy->SMSProgrammingList().Count(), 8);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const TSMSProgrammingItem* item = copy->SMSProgrammingList().GetItem(k);
    // The copied items keep their own class, which fixes how many partitions each one has.
    EXPECT_EQ(item->ClassName(), "TSMSProgrammingItem_WQ");
    EXPECT_EQ(item->PhoneNumber(), "+3580" + std::to_string(k));
    EXPECT_EQ(item->GetPartitions_Enabled(1), k % 2 == 0);
    EXPECT_EQ(item->GetPartitions_Enabled(2), k % 2 == 1);
    EXPECT_FALSE(item->Troubles());
  }
  EXPECT_EQ(copy->MonitoringFailure(), TGSM_FailureOptions_WQ::mfm_SilentAlarm);
  EXPECT_EQ(copy->InstallerPassword(), "1234");
}

// Indexes outside an array read false and write nothing; copies between arrays of other
// lengths take the common part.
TEST(YBusModules, IndexesOutsideTheirArraysReadFalseAndWriteNothing) {
  auto dialer = CreatePanelModule<TBDMQ4>();
  auto y43 = CreatePanelModule<TY43_BDMQ4>();
  // These two items stand alone, without an owning module, so their own marks are checked.
  auto number = std::make_unique<TVD_TelephoneNumber>();
  auto wqItem = std::make_unique<TSMSProgrammingItem_WQ>();
  struct Case {
    const char* What;
    std::function<void()> Write;
    std::function<bool()> Read;
    // Modules and items have this base in common, which lets one table check the change mark of
    // both.
    foundation::THalvionObject* Object;
  };
  const Case cases[] = {
      {"feature 8", [&] { dialer->SetFeaturePGM(8, true); }, [&] { return dialer->GetFeaturePGM(8); }, dialer.get()},
      {"feature -1", [&] { dialer->SetFeaturePGM(-1, true); }, [&] { return dialer->GetFeaturePGM(-1); },
       dialer.get()},
      {"Y43 feature 0", [&] { y43->SetFeaturePGM(0, true); }, [&] { return y43->GetFeaturePGM(0); }, y43.get()},
      {"number partition 9", [&] { number->SetPartitions_Enabled(9, true); },
       [&] { return number->GetPartitions_Enabled(9); }, number.get()},
      {"number partition 0", [&] { number->SetPartitions_Enabled(0, true); },
       [&] { return number->GetPartitions_Enabled(0); }, number.get()},
      {"WQ destination partition 3", [&] { wqItem->SetPartitions_Enabled(3, true); },
       [&] { return wqItem->GetPartitions_Enabled(3); }, wqItem.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The writes offer true, so a false read back shows that the value was dropped; the index
    // check also has to come before the change mark is set.
    c.Write();
    EXPECT_FALSE(c.Read());
    EXPECT_FALSE(c.Object->Changed());
  }

  // An OLA destination (8 partitions) into a WQ one (2): the two the WQ one has.
  TSMSProgrammingItem_OLA ola;
  // Partition 2 lies in the range both items have, while 3 and 8 exist only in the OLA one. After
  // the copy the WQ item has 2 enabled, and the others read false as outside its range.
  ola.SetPartitions_Enabled(2, true);
  ola.SetPartitions_Enabled(3, true);
  ola.SetPartitions_Enabled(8, true);
  TSMSProgrammingItem_WQ wq;
  wq.Assign(ola);
  EXPECT_FALSE(wq.GetPartitions_Enabled(1));
  EXPECT_TRUE(wq.GetPartitions_Enabled(2));
  EXPECT_FALSE(wq.GetPartitions_Enabled(3));
  EXPECT_FALSE(wq.GetPartitions_Enabled(8));

  // A dialer with 8 feature flags into a Y43 dialer without any.
  dialer->SetFeaturePGM(7, true);
  // The target has no flags to receive, and the copy does not make its array longer.
  y43->Assign(*dialer);
  EXPECT_FALSE(y43->GetFeaturePGM(7));

  // A shorter destination list synchronises the part both lists have.
  TSMSProgrammingList shorter;
  shorter.Add(std::make_unique<TSMSProgrammingItem_WQ>());
  shorter.GetItem(0)->SetPhoneNumber("112");
  auto gsm = CreatePanelModule<TGSM_903_WQ>();
  // Only the first destination has a partner in the shorter list. The other seven stay, so the
  // module keeps the eight it was made with.
  gsm->SMSProgrammingList().SyncList(&shorter);
  EXPECT_EQ(gsm->SMSProgrammingList().GetItem(0)->PhoneNumber(), "112");
  EXPECT_EQ(gsm->SMSProgrammingList().Count(), 8);
}

// A list copy makes only items of the list's item class.
TEST(YBusModules, ListCopiesMakeOnlyTheirItemClass) {
  // Holds items of two unrelated kinds, so that each copy below has something to leave out.
  foundation::THalvionObjectList mixed;
  mixed.Add(std::make_unique<TSMSProgrammingItem_WQ>());
  mixed.Add(std::make_unique<TVD_TelephoneNumber>());
  mixed.Add(std::make_unique<TSMSProgrammingItem_OLA>());
  TSMSProgrammingList destinations;
  // The telephone number in the middle is skipped and leaves no gap, so the OLA item moves from
  // index 2 to 1. Both destination classes are accepted, not just one.
  destinations.CopyList(&mixed);
  ASSERT_EQ(destinations.Count(), 2);
  EXPECT_EQ(destinations.GetItem(0)->ClassName(), "TSMSProgrammingItem_WQ");
  EXPECT_EQ(destinations.GetItem(1)->ClassName(), "TSMSProgrammingItem_OLA");
  TPhoneNumberList numbers;
  numbers.CopyList(&mixed);
  ASSERT_EQ(numbers.Count(), 1);
  EXPECT_EQ(numbers.GetItem(0)->ClassName(), "TVD_TelephoneNumber");
}

// The GSM passwords do not travel in the module's stream.
TEST(YBusModules, PasswordsStayOutOfTheStream) {
  // The five passwords share the word "secret", so one search of the bytes covers them; a password
  // added here should contain it too.
  auto wq = CreatePanelModule<TGSM_903_WQ>();
  wq->SetPassword("gprs-secret");
  wq->SetInstallerPassword("inst-secret");
  wq->SetEndUserPassword("user-secret");
  wq->SetAccessPointName("apn.example");
  auto ola = CreatePanelModule<TGSM_903_OLA>();
  ola->SetIPInstallerPassword("ipinst-secret");
  ola->SetIPEndUserPassword("ipuser-secret");
  // The casts give both pointers the same base type, which a braced list in a range loop needs.
  for (const TGSM_903* module : {static_cast<TGSM_903*>(wq.get()), static_cast<TGSM_903*>(ola.get())}) {
    foundation::TMemoryStream ms;
    {
      // The writer lives in its own block so that it is finished before the stream is read.
      netmsg::TPSWriter writer(ms);
      module->Write_Data(writer);
    }
    const std::string bytes(ms.View());
    EXPECT_EQ(bytes.find("secret"), std::string::npos) << module->ClassName();
  }
  foundation::TMemoryStream ms;
  {
    netmsg::TPSWriter writer(ms);
    wq->Write_Data(writer);
  }
  // Shows that the search works: a text that does belong in the stream is found in it, so the
  // missing passwords are not due to an empty stream or another text encoding.
  EXPECT_NE(std::string(ms.View()).find("apn.example"), std::string::npos);
}

}  // namespace panel::ybus_modules_test
