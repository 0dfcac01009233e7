// The WQ1550 wireless keypads, repeaters and sirens against record types 9 to 14 and 24: the
// goldens are put together by hand from the device groups (serial bytes last three digits
// first, the strength byte, the relay flag bytes) and the one-byte supervision records.
#include "panel/families/wq1550/wq1550_panel.h"

#include "panel/module_info.h"
#include "panel/modules/wq_modules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "wq1550_test_support.h"

namespace panel {
namespace wq1550_wireless_test {

using wq1550_testing::Seed;
using wq1550_testing::StoredGroup;

class TWirelessPanel : public TWQ1550Panel {
 public:
  using TWQ1550Panel::FillWirelessKeypads;
  using TWQ1550Panel::FillWirelessRepeaters;
  using TWQ1550Panel::FillWirelessSirens;
};

TDynArray Padded(TDynArray Bytes, size_t Length = 16) {
  Bytes.resize(Length, 0x20);
  return Bytes;
}

template <class T>
T* DeviceOf(TWQWirelessModuleList* List, int No) {
  return dynamic_cast<T*>(List->GetItem(No - 1));
}

class WQ1550Wireless : public ::testing::Test {
 protected:
  void SetUp() override {
    panel = CreatePanelObject<TWirelessPanel>();
    panel->SetProductID(45412);  // labels are code-page bytes, plain for ASCII
    Seed(*panel, 9, 1, 0, {0, 0, 55, 1, 2, 3});
    Seed(*panel, 10, 1, 0, {0x08});
    Seed(*panel, 11, 2, 0, {0, 0, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A, 77});
    Seed(*panel, 13, 1, 0, {0, 0, 9, 66});
    Seed(*panel, 14, 1, 0, {0x03});
    panel->FillThePanel();
  }
  TPanelPtr<TWirelessPanel> panel;
};

TEST_F(WQ1550Wireless, FillReadsEveryAttribute) {
  auto* four = DeviceOf<TWQWirelessKeypad>(panel->GetWirelessKeypadList(), 4);
  EXPECT_TRUE(four->Supervision());
  EXPECT_FALSE(DeviceOf<TWQWirelessKeypad>(panel->GetWirelessKeypadList(), 3)->Supervision());
  EXPECT_EQ(DeviceOf<TWQWirelessKeypad>(panel->GetWirelessKeypadList(), 1)->WirelessSignalStrength(), 55u);
  auto* repeater = DeviceOf<TWQ1550WirelessRepeater>(panel->GetWirelessRepeaterList(), 2);
  EXPECT_EQ(repeater->WirelessSignalStrength(), 77u);
  EXPECT_EQ(repeater->GetWirelessZoneMessage(0), 1);
  EXPECT_EQ(repeater->GetWirelessZoneMessage(5), 1);
  EXPECT_EQ(repeater->GetWirelessZoneMessage(9), 0);
  EXPECT_FALSE(repeater->RepeaterSupervision());
  auto* siren = DeviceOf<TWQWirelessSiren>(panel->GetWirelessSirenList(), 1);
  EXPECT_EQ(siren->WirelessSignalStrength(), 66u);
  EXPECT_TRUE(siren->SirenSupervision());
  EXPECT_EQ(siren->SerialNo(), kWQ1550FreeSerial);
  EXPECT_FALSE(siren->Used());
  EXPECT_FALSE(panel->GetWirelessKeypadList()->Changed());
}

// The three lists edited in the caller's lists filled from the image and handed back: every
// group equals its golden, and the bytes the devices do not own stay.
TEST_F(WQ1550Wireless, EditedListsWritten) {
  TWQWirelessModuleList keypads;
  keypads.CreateItems(&TWQWirelessKeypad::StaticClassInfo(), 4);
  panel->FillWirelessKeypadList(&keypads, TEEpromFileType::eeFile, false);
  auto* one = DeviceOf<TWQWirelessKeypad>(&keypads, 1);
  one->SetSerialNo("012200");
  one->SetModuleLabel(u"Hall");
  one->SetHoldQZones(1, 3);
  one->SetHoldQZones(2, 7);
  one->SetHoldQZones(4, 64);
  DeviceOf<TWQWirelessKeypad>(&keypads, 3)->SetSupervision(true);
  panel->SetWirelessKeypadList(&keypads);

  TWQWirelessModuleList repeaters;
  repeaters.CreateItems(&TWQ1550WirelessRepeater::StaticClassInfo(), 4);
  panel->FillWirelessRepeaterList(&repeaters, TEEpromFileType::eeFile, false);
  auto* two = DeviceOf<TWQ1550WirelessRepeater>(&repeaters, 2);
  two->SetSerialNo("123045");
  two->SetModuleLabel(u"Relay");
  two->SetRepeaterSupervision(true);
  two->SetWirelessZoneMessage(9, 1);
  two->SetWirelessKeypadMessage(3, 1);
  two->SetWirelessPGMMessage(7, 1);
  panel->SetWirelessRepeaterList(&repeaters);

  // A list of two sirens writes those two.
  TWQWirelessModuleList sirens;
  sirens.CreateItems(&TWQWirelessSiren::StaticClassInfo(), 2);
  auto* bell = DeviceOf<TWQWirelessSiren>(&sirens, 1);
  bell->SetModuleLabel(u"Bell");
  bell->SetSerialNo("000300");  // a half above 255 is stored modulo 256
  auto* yard = DeviceOf<TWQWirelessSiren>(&sirens, 2);
  yard->SetModuleLabel(u"Yard");
  yard->SetSerialNo(kWQ1550FreeSerial);
  yard->SetSirenSupervision(false);
  panel->SetWirelessSirenList(&sirens);

  EXPECT_EQ(StoredGroup(*panel, 9, 1, 0, 6), (TDynArray{200, 12, 55, 1, 2, 3}));
  EXPECT_EQ(StoredGroup(*panel, 9, 1, 1, 16), Padded({'H', 'a', 'l', 'l'}));
  EXPECT_EQ(StoredGroup(*panel, 24, 2, 0, 4), (TDynArray{3, 7, 0, 64}));
  // Keypad 3 supervised sets bit 2 only.
  EXPECT_EQ(StoredGroup(*panel, 10, 1, 0, 1), (TDynArray{0x0C}));
  EXPECT_EQ(StoredGroup(*panel, 11, 2, 0, 14),
            (TDynArray{45, 123, 0x21, 0x02, 0, 0, 0, 0, 0, 0, 0x08, 0x80, 0x5A, 77}));
  EXPECT_EQ(StoredGroup(*panel, 11, 2, 1, 16), Padded({'R', 'e', 'l', 'a', 'y'}));
  EXPECT_EQ(StoredGroup(*panel, 12, 1, 0, 1), (TDynArray{0x02}));
  EXPECT_EQ(StoredGroup(*panel, 13, 1, 0, 4), (TDynArray{44, 0, 9, 66}));
  EXPECT_EQ(StoredGroup(*panel, 13, 1, 1, 16), Padded({'B', 'e', 'l', 'l'}));
  EXPECT_EQ(StoredGroup(*panel, 13, 2, 1, 16), Padded({'Y', 'a', 'r', 'd'}));
  EXPECT_EQ(StoredGroup(*panel, 14, 1, 0, 1), (TDynArray{0x01}));
  EXPECT_EQ(DeviceOf<TWQWirelessSiren>(panel->GetWirelessSirenList(), 1)->SerialNo(), "000300");

  // Filled again, the devices read what was written.
  panel->FillThePanel();
  auto* readOne = DeviceOf<TWQWirelessKeypad>(panel->GetWirelessKeypadList(), 1);
  EXPECT_EQ(readOne->SerialNo(), "012200");
  EXPECT_EQ(readOne->ModuleLabel(), u"Hall");
  EXPECT_EQ(readOne->GetHoldQZones(4), 64);
  EXPECT_TRUE(DeviceOf<TWQWirelessKeypad>(panel->GetWirelessKeypadList(), 3)->Supervision());
  auto* readTwo = DeviceOf<TWQ1550WirelessRepeater>(panel->GetWirelessRepeaterList(), 2);
  EXPECT_EQ(readTwo->SerialNo(), "123045");
  EXPECT_EQ(readTwo->GetWirelessZoneMessage(9), 1);
  EXPECT_EQ(readTwo->GetWirelessKeypadMessage(3), 1);
  EXPECT_EQ(readTwo->GetWirelessPGMMessage(7), 1);
  EXPECT_EQ(DeviceOf<TWQWirelessSiren>(panel->GetWirelessSirenList(), 1)->SerialNo(), "000044");
  EXPECT_FALSE(DeviceOf<TWQWirelessSiren>(panel->GetWirelessSirenList(), 2)->SirenSupervision());
}

TEST_F(WQ1550Wireless, RepeaterFlagBytes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> flags;
    TDynArray stored;  // bytes 2 to 11
  };
  const Case cases[] = {
      {"zones 0, 5 and 9", {0x21, 0x02}, {0x21, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"zone 63", {0, 0, 0, 0, 0, 0, 0, 0x80}, {0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0}},
      // Bytes past the eight zone bytes are not the zones': the keypad and PGM flags stay.
      {"ten bytes", std::vector<uint8_t>(10, 0xFF), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seed(*panel, 11, 2, 0, {0, 0, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A, 77});
    panel->FillWirelessRepeaters();
    panel->SetRepeaterZoneMessages(2, c.flags);
    const TDynArray group = StoredGroup(*panel, 11, 2, 0, 14);
    EXPECT_EQ(TDynArray(group.begin() + 2, group.begin() + 12), c.stored);
  }
  // Keypad flags: only the repeater's four keypads.
  panel->SetRepeaterKeypadMessages(2, std::vector<uint8_t>{0xFF});
  EXPECT_EQ(StoredGroup(*panel, 11, 2, 0, 14)[10], 0x0F);
}

TEST_F(WQ1550Wireless, HoldQSlotsOfTheGivenZonesOnly) {
  Seed(*panel, 24, 3, 0, {1, 2, 3, 4});
  panel->FillWirelessKeypads();
  panel->SetWirelessKeypadHoldQZones(2, std::vector<uint8_t>{9});
  EXPECT_EQ(StoredGroup(*panel, 24, 3, 0, 4), (TDynArray{9, 2, 3, 4}));
  panel->SetWirelessKeypadHoldQZones(2, std::vector<uint8_t>{9, 8, 7, 6, 5, 4});
  EXPECT_EQ(StoredGroup(*panel, 24, 3, 0, 4), (TDynArray{9, 8, 7, 6}));
  // Record numbers outside the four keypads change nothing.
  panel->SetWirelessKeypadHoldQZones(5, std::vector<uint8_t>{1});
  panel->SetWirelessKeypadSupervision(0, true);
  EXPECT_EQ(StoredGroup(*panel, 10, 1, 0, 1), (TDynArray{0x08}));
}

// The serial readers ask the owner for the GUID of an enrolled serial, give the module
// information the device's position (0 for a free slot) and raise OnUpdateModuleInfo; a label
// change reaches the module information.
TEST_F(WQ1550Wireless, SerialReadersReachTheModuleInformation) {
  const platform::Guid enrolled{0x1234, 0x5678, 0x9ABC, {1, 2, 3, 4, 5, 6, 7, 8}};
  std::vector<std::string> asked;
  panel->OnGetGUIDFromSN = [&](THalvion_Panel*, const std::string& Serial, platform::Guid& GUID) {
    asked.push_back(Serial);
    GUID = enrolled;
  };
  std::map<std::string, TModuleInfo> infos;
  infos[kWQ1550FreeSerial].WirelessIndex = 9;
  infos["012200"];
  panel->OnGetModuleInfo = [&](THalvion_Panel*, const std::string& Serial, const platform::Guid&,
                               TModuleInfo*& Info) {
    auto it = infos.find(Serial);
    Info = it == infos.end() ? nullptr : &it->second;
  };
  int updates = 0;
  panel->OnUpdateModuleInfo = [&](THalvion_Panel*) { ++updates; };
  Seed(*panel, 9, 3, 0, {200, 12, 0, 0, 0, 0});
  panel->FillWirelessKeypads();
  EXPECT_EQ(asked, std::vector<std::string>{"012200"});
  auto* three = DeviceOf<TWQWirelessKeypad>(panel->GetWirelessKeypadList(), 3);
  EXPECT_TRUE(three->Used());
  EXPECT_EQ(three->ModuleGUID(), enrolled);
  EXPECT_FALSE(DeviceOf<TWQWirelessKeypad>(panel->GetWirelessKeypadList(), 1)->Used());
  EXPECT_EQ(DeviceOf<TWQWirelessKeypad>(panel->GetWirelessKeypadList(), 1)->ModuleGUID(), platform::Guid{});
  EXPECT_EQ(infos["012200"].WirelessIndex, 3);
  EXPECT_EQ(infos[kWQ1550FreeSerial].WirelessIndex, 0);
  EXPECT_EQ(updates, 4);

  updates = 0;
  panel->SetRFKeypadLabel(3, u"Porch");
  panel->FillWirelessKeypads();
  EXPECT_EQ(infos["012200"].LabelName, "Porch");
  EXPECT_GE(updates, 1);
}

TEST_F(WQ1550Wireless, SignalStrengthEventOnlyOnAMarkedPanel) {
  std::vector<TRFType> events;
  panel->OnUpdateSignalStrength = [&](THalvion_Panel*, TRFType Type) { events.push_back(Type); };
  // New strengths mark the devices and with them the panel.
  Seed(*panel, 9, 1, 0, {0, 0, 21, 0, 0, 0});
  Seed(*panel, 13, 1, 0, {0, 0, 9, 22});
  panel->SetChanged(false);
  panel->FillRFSignalStrength();
  EXPECT_EQ(DeviceOf<TWQWirelessKeypad>(panel->GetWirelessKeypadList(), 1)->WirelessSignalStrength(), 21u);
  EXPECT_EQ(DeviceOf<TWQWirelessSiren>(panel->GetWirelessSirenList(), 1)->WirelessSignalStrength(), 22u);
  EXPECT_EQ(events, std::vector<TRFType>{rf_Keypad});
  // The same strengths on an unmarked panel raise nothing.
  panel->SetChanged(false);
  panel->FillRFSignalStrength();
  EXPECT_EQ(events.size(), 1u);
}

// Where the codec converts nothing a keypad's label text is emptied, a repeater's and a
// siren's stay; all three take their LCD label.
TEST(WQ1550WirelessLabels, PlainProductLabels) {
  auto panel = CreatePanelObject<TWirelessPanel>();
  panel->SetProductID(45413);
  Seed(*panel, 9, 1, 1, Padded({'K', 'p'}));
  Seed(*panel, 11, 1, 1, Padded({'R', 'p'}));
  Seed(*panel, 13, 1, 1, Padded({'S', 'r'}));
  for (auto* list : {panel->GetWirelessKeypadList(), panel->GetWirelessRepeaterList(), panel->GetWirelessSirenList()})
    list->GetItem(0)->SetModuleLabel(u"old");
  panel->FillThePanel();
  EXPECT_EQ(panel->GetWirelessKeypadList()->GetItem(0)->ModuleLabel(), u"");
  EXPECT_EQ(panel->GetWirelessRepeaterList()->GetItem(0)->ModuleLabel(), u"old");
  EXPECT_EQ(panel->GetWirelessSirenList()->GetItem(0)->ModuleLabel(), u"old");
  EXPECT_EQ(panel->GetWirelessKeypadList()->GetItem(0)->LCDModuleLabel().str(), "Kp");
  EXPECT_EQ(panel->GetWirelessRepeaterList()->GetItem(0)->LCDModuleLabel().str(), "Rp");
  EXPECT_EQ(panel->GetWirelessSirenList()->GetItem(0)->LCDModuleLabel().str(), "Sr");
}

}  // namespace wq1550_wireless_test
}  // namespace panel
