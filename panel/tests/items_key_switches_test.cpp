// Key switches, their options, the Solvanta virtual inputs and the key-switch label stream.
#include "panel/items/key_switches.h"

#include "foundation/streams.h"
#include "netmsg/stream_errors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ds_test_support.h"
#include "dsm_test_support.h"

namespace panel {
namespace items_key_switches_test {

using testing::DataPath;
using testing::Hex;

// Each call writes through a new memory stream and copies the result into an owning string,
// because the stream ends with the function. The label tests therefore compare raw bytes and not
// parsed fields.
std::string SavedLabels(const TKeySwitchList& list) {
  foundation::TMemoryStream ms;
  list.SaveToStream(ms);
  return std::string(ms.View());
}

TEST(ItemKeySwitches, SerialNumberRule) {
  TPanelKeySwitch fresh;
  EXPECT_EQ(fresh.KeySwitchSerialNo(), "00000000");
  EXPECT_FALSE(fresh.Used());
  EXPECT_EQ(fresh.KeySwitchStatus(), TKeySwitchStatus::kssDisabled);

  struct Case {
    const char* serial;
    bool used;
  };
  TPanelModule module;
  // Every serial gets a new key, because Used stays set once a real serial has set it. Eight F
  // characters, eight blanks and an empty string leave Used false, yet each of them still marks
  // the key changed.
  for (const Case& c : {Case{"1A2B3C4D", true}, Case{"FFFFFFFF", false}, Case{"        ", false}, Case{"", false}}) {
    TPanelKeySwitch key;
    std::string asked;
    // The lookup has to be in place before the serial is set, since `asked` is checked before the
    // module is read. Serials that leave the key unused still end up with the module found here.
    key.OnGetKeySwitchModule = [&](const std::string& serial, TPanelModule*& found) {
      asked = serial;
      found = &module;
    };
    key.SetKeySwitchSerialNo(c.serial);
    EXPECT_EQ(key.Used(), c.used) << '"' << c.serial << '"';
    EXPECT_TRUE(key.Changed()) << c.serial;
    EXPECT_EQ(asked, c.serial);
    EXPECT_EQ(key.KeySwitchModule(), &module);
  }
  TPanelKeySwitch key;
  // Order matters: the real serial sets Used first, then the serial of a fresh key is tried on top
  // of it.
  key.SetKeySwitchSerialNo("0000BEEF");
  key.SetKeySwitchSerialNo("00000000");
  EXPECT_TRUE(key.Used());  // a serial number never clears Used
}

TEST(ItemKeySwitches, OptionsDifferAndOnlyDifferentOnesAreTaken) {
  TKeySwitchOptions stay;
  stay.SetArmingMethod(TKeySwitchArmingOptions::ksaStay);
  TKeySwitchOptions regular;
  EXPECT_TRUE(stay.IsDifferent(&regular));

  TPanelKeySwitch key;
  // Equal options come first and leave the flag down. In the other order the flag would already be
  // up and this check would show nothing.
  key.SetKeySwitchOption(&regular);
  EXPECT_FALSE(key.Changed());
  key.SetKeySwitchOption(&stay);
  EXPECT_TRUE(key.Changed());
  EXPECT_EQ(key.KeySwitchOption().ArmingMethod(), TKeySwitchArmingOptions::ksaStay);

  TSolvanta_VirtualInput input;
  // The accessor hands out the input's own option object, so this edits it in place. Neither that
  // object nor the input reports a change for it.
  input.VirtualInputOptionsB().SetUnknown(true);
  EXPECT_FALSE(input.Changed());
  EXPECT_FALSE(input.VirtualInputOptionsB().Changed());
}

TEST(ItemKeySwitches, VirtualInputAreasAndAssign) {
  TSolvanta_VirtualInput input;
  EXPECT_EQ(input.NbrPartitions(), 32);
  // The braces clear every entry, then the first and last of the 32 areas are set, so an area lost
  // at either end would show.
  TSolvantaPartitionOptions areas{};
  areas[0] = true;
  areas[31] = true;
  input.SetAreaAssignment(areas);
  EXPECT_TRUE(input.Changed());
  EXPECT_EQ(input.AreaAssignment(), areas);

  TPanelModule module;
  TSolvanta_VirtualInput copy;
  input.SetKeySwitchModule(&module);
  // The value 9 makes the omission visible: Assign carries areas, label and the module pointer,
  // but the copy's ModuleID stays 0.
  input.ModuleID = 9;
  input.SetKeySwitchLabel("Door");
  copy.Assign(input);
  EXPECT_EQ(copy.AreaAssignment(), areas);
  EXPECT_EQ(copy.KeySwitchLabel(), "Door");
  EXPECT_EQ(copy.KeySwitchModule(), &module);
  EXPECT_EQ(copy.ModuleID, 0u);
}

TEST(ItemKeySwitches, LabelStreamMatchesGoldenAndRoundTrips) {
  TKeySwitchList list;
  // The third item never gets a label, so the stream also covers an unlabelled one.
  list.CreateItems(&TPanelKeySwitch::StaticClassInfo(), 3);
  list.GetItem(0)->SetKeySwitchLabel("Gate");
  list.GetItem(1)->SetKeySwitchLabel("Caf\xC3\xA9");  // "Café": é is in the 8-bit code page
  list.GetItem(1)->SetKeySwitchSerialNo("12345678");
  const std::string golden = testing::ItemStreamFixture("key_switch_labels.bin");
  EXPECT_EQ(SavedLabels(list), golden) << Hex(SavedLabels(list));

  TKeySwitchList loaded;
  // Loading starts from the fixture and not from freshly saved bytes, so a mistake shared by
  // writer and reader cannot cancel out.
  foundation::TMemoryStream ms(golden);
  loaded.LoadFromStream(ms);
  ASSERT_EQ(loaded.Count(), 3);
  EXPECT_EQ(loaded.GetItem(1)->KeySwitchLabel(), "Caf\xC3\xA9");
  EXPECT_EQ(loaded.GetItem(1)->KeySwitchSerialNo(), "00000000");  // only labels travel
  EXPECT_EQ(loaded.GetItem(2)->KeyswitchNo(), 3u);
  EXPECT_EQ(SavedLabels(loaded), golden);
}

TEST(ItemKeySwitches, LoadingNumbersByPlaceAndKeepsWhatWasReadOnError) {
  TKeySwitchList source;
  source.CreateItems(&TPanelKeySwitch::StaticClassInfo(), 3);
  // Numbers 5, 6 and 7 differ from the places 1, 2 and 3, so the loaded numbers show which of the
  // two is used.
  for (int k = 0; k < 3; ++k) source.GetItem(k)->SetKeyswitchNo(static_cast<uint32_t>(5 + k));
  source.GetItem(0)->SetKeySwitchLabel("\xCE\xA9");  // Ω: outside the code page, lost
  TKeySwitchList loaded;
  foundation::TMemoryStream ms(SavedLabels(source));
  loaded.LoadFromStream(ms);
  ASSERT_EQ(loaded.Count(), 3);
  EXPECT_EQ(loaded.GetItem(0)->KeyswitchNo(), 1u);
  EXPECT_EQ(loaded.GetItem(2)->KeyswitchNo(), 3u);
  EXPECT_NE(loaded.GetItem(0)->KeySwitchLabel(), "\xCE\xA9");

  TKeySwitchList cut;
  foundation::TMemoryStream cutStream(testing::ItemStreamFixture("key_switch_labels_cut.bin"));
  EXPECT_THROW(cut.LoadFromStream(cutStream), netmsg::EReadError);
  // The item read before the error stays in the list, so a caller that catches the error holds a
  // partly loaded list and not an empty one.
  ASSERT_EQ(cut.Count(), 1);
  EXPECT_EQ(cut.GetItem(0)->KeySwitchLabel(), "Gate");

  TKeySwitchList wrongKind;  // a string where the number belongs
  std::string bad = testing::ItemStreamFixture("key_switch_labels.bin");
  // The byte after the four letters of the label starts the next value. Searching for the label
  // keeps this independent of how many bytes come before it.
  bad[bad.find("Gate") + 4] = 0x06;
  foundation::TMemoryStream badStream(bad);
  EXPECT_THROW(wrongKind.LoadFromStream(badStream), netmsg::EReadError);
}

}  // namespace items_key_switches_test
}  // namespace panel
