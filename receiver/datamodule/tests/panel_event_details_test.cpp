// The detail columns of the three panel families, each a table of (event, labels) -> what
// the panel-event window shows after the row went through the panel's table. Labels come
// from a fixed site manager: zone and user labels as keypad LCD bytes, area labels in code
// page 1253, door labels in 1252, names in UTF-8; the language code page is 1251.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comm/events/custom_event.h"
#include "foundation/helpers.h"
#include "receiver/datamodule/panel_event_details.h"
#include "receiver/datamodule/tests/panel_event_store.h"

namespace panel_event_details_test {

using namespace receiver;
using foundation::AnsiString;

// Just an address to hand around: TFixedLabels ignores the pointer it is given, so the value
// behind it is never read there.
int panelInfo = 0;  // what PanelInfoRef points at: a panel's description

// Builds numbered labels from the item number alone, with a different letter or word per kind. An
// expected text such as "Uü12" therefore proves both the kind of lookup and the number used. Each
// LCD method must set CodePage together with the bytes it returns, since the two are stored side
// by side and decoded later.
class TFixedLabels : public IPanelLabelSource {
 public:
  AnsiString GetLCDZoneLabel(void*, const std::string&, int32_t ItemNo, uint16_t& CodePage) override {
    CodePage = 0;
    // Byte 0x01 has to come out as "ü" on the window: item 5 is returned as Z, 0x01, 5 and
    // expected as "Zü5". A label stored under an ANSI code page instead of 0 would fail there.
    return AnsiString("Z\x01" + std::to_string(ItemNo));
  }
  AnsiString GetLCDAreaLabel(void*, const std::string&, int32_t ItemNo, uint16_t& CodePage) override {
    CodePage = 1253;
    // Greek letters do not exist in the language code page 1251, so the expected "Ζώνη 1" appears
    // only if 1253 travels with the label into the stored row.
    return foundation::UnicodeToAnsiCP("Ζώνη " + std::to_string(ItemNo), 1253);
  }
  AnsiString GetLCDUserLabel(void*, const std::string&, int32_t ItemNo, uint16_t& CodePage) override {
    CodePage = 0;
    return AnsiString("U\x01" + std::to_string(ItemNo));
  }
  AnsiString GetLCDDoorLabel(void*, const std::string&, int32_t ItemNo, uint16_t& CodePage) override {
    CodePage = 1252;
    // The byte of "é" in 1252 is a Cyrillic letter in 1251, so a door label decoded with the
    // language's code page would not match.
    return foundation::UnicodeToAnsiCP("Entrée " + std::to_string(ItemNo), 1252);
  }
  std::string GetUserFirstName(void*, const std::string&, int32_t) override { return "Иван"; }
  std::string GetUserLastName(void*, const std::string&, int32_t) override { return "Петров"; }
  std::string GetKeyswitchLabel(void*, const std::string&, int32_t Number) override {
    return "Ключ " + std::to_string(Number);
  }
  AnsiString GetPanelSerialNo(void*) override { return AnsiString("PANEL001"); }
  uint32_t GetPanelProductID(void*) override { return ProductID; }
  std::optional<TPanelModuleLabel> GetPanelModule(void*, const std::string& SerialNo) override {
    // The empty first field makes the cases expect "Zone expander" as the name; "Hall" is expected
    // in the third data column.
    if (SerialNo == "MOD0001") return TPanelModuleLabel{"", "Zone expander", "Hall", "MOD0001"};
    return std::nullopt;
  }
  std::optional<TPanelModuleLabel> GetSelectedAccountModule(const std::string& SerialNo) override {
    // Known here but not to GetPanelModule, so a case showing this name proves the selected
    // account was asked. The blanks around it are there to be trimmed: the expected text is
    // "Keypad A".
    if (SerialNo == "KEY00001") return TPanelModuleLabel{"  Keypad A ", "Keypad", "", "KEY00001"};
    return std::nullopt;
  }
  // Stays 0 except in the siren test, which sets it before filling the row.
  uint32_t ProductID = 0;
};

// Event parameters of a case (0 or empty: not present).
struct TParams {
  uint32_t zone = 0, user = 0, door = 0, keyswitch = 0, detail = 0;
  std::string card, serial12, serial26, serial90;
};

// What the window shows; EventData2 is read through Details3 of a row without group.
struct TShown {
  // Lets a case leave out the last two values, which then are expected as 0 and empty.
  TShown(std::string n, std::string t1, std::string d2, std::string user, std::string first, std::string last,
         std::string s, int32_t tn2 = 0, std::string d3 = "")
      : name(std::move(n)), type1(std::move(t1)), data2(std::move(d2)), userLabel(std::move(user)),
        firstName(std::move(first)), lastName(std::move(last)), serial(std::move(s)), typeNumber2(tn2),
        data3(std::move(d3)) {}
  std::string name, type1, data2, userLabel, firstName, lastName, serial;
  int32_t typeNumber2 = 0;
  std::string data3;
};

// Filled by position, so the order of the fields matters to each table below. Y43 and WQ1550 cases
// give their area in input and leave areaNo 0; OLA cases use areaNo and pass an empty input.
struct TCase {
  const char* what;
  uint16_t group, subGroup, areaNo;
  TParams params;
  TShown shown;
  TEventLabelInput input;  // Y43 and WQ1550 only
};

class PanelEventDetails : public panel_event_store::TPanelEventStoreTest {
 protected:
  // Turns a case into an event whose parameters are added in a fixed order. The event points at
  // the global panelInfo, which outlives it.
  std::unique_ptr<comm::TNXCustomEvent> Event(const TCase& c) {
    auto event = std::make_unique<comm::TNXCustomEvent>();
    event->GroupID = c.group;
    event->SubGroupID = c.subGroup;
    event->AreaNo = c.areaNo;
    event->PanelInfoRef = &panelInfo;
    // Zero adds no parameter, so a case cannot express one that is present with the value 0.
    const auto number = [&](uint16_t type, uint32_t value) {
      if (value == 0) return;
      auto p = std::make_unique<comm::TNXParamNumber>();
      p->ParamType = type;
      p->Number = value;
      event->ParamList().Add(std::move(p));
    };
    const auto serial = [&](uint16_t type, const std::string& value) {
      if (value.empty()) return;
      auto p = std::make_unique<comm::TNXParamSerialNo>();
      p->ParamType = type;
      p->SerialNo = value;
      event->ParamList().Add(std::move(p));
    };
    number(1, c.params.zone);
    number(3, c.params.user);
    number(5, c.params.door);
    number(20, c.params.keyswitch);
    number(95, c.params.detail);
    serial(12, c.params.serial12);
    serial(26, c.params.serial26);
    serial(90, c.params.serial90);
    if (!c.params.card.empty()) {
      // The card number has a parameter class of its own and so cannot go through the serial
      // helper.
      auto p = std::make_unique<comm::TNXParamCardSerialNo>();
      p->ParamType = 11;
      p->CardSerialNo = c.params.card;
      event->ParamList().Add(std::move(p));
    }
    return event;
  }

  // Writes the row as the save routine does: code pages reset to the language's, the
  // family's details, then the code pages into EventExtra.
  template <class Fill>
  void Check(const TCase& c, Fill fill) {
    // All cases share the expectations below; the trace tells which one failed.
    SCOPED_TRACE(c.what);
    auto event = Event(c);
    TPanelEventRow row;
    row.EventType2 = kKind;
    TEventCodePages pages;
    // Must come before fill, which may replace the code page of a column it writes; columns it
    // leaves alone keep the language's.
    pages.Reset(LanguageCodePage());
    fill(row, pages, *event);
    TPanelEventRow stored;
    // The row goes through the database and comes back twice: as the window's record and as the
    // raw stored row, needed for columns checked directly.
    const TEventRec rec = StoreAndRead(row, pages, &stored);
    EXPECT_EQ(rec.Name, c.shown.name);
    EXPECT_EQ(rec.Type1, c.shown.type1);
    // The window puts the text of the event kind in front of the data, hence the prefix built from
    // the same kKind the row was given.
    EXPECT_EQ(rec.Details3, EventKindToText(kKind, true) + c.shown.data2);
    EXPECT_EQ(rec.UserLabel, c.shown.userLabel);
    EXPECT_EQ(rec.FirstName, c.shown.firstName);
    EXPECT_EQ(rec.LastName, c.shown.lastName);
    EXPECT_EQ(rec.Details2, c.shown.serial);
    EXPECT_EQ(stored.EventTypeNumber2, c.shown.typeNumber2);
    EXPECT_EQ(foundation::AnsiToUnicodeCP(stored.EventData[2], 1251), c.shown.data3);
  }

  static constexpr int32_t kKind = 2;
  TFixedLabels labels_;
};

// Carries the text twice, as bytes in codePage and as UTF-8, so both forms agree by construction.
TEventLabelInput Label(const std::string& display, uint16_t codePage, const std::string& serial, int32_t area) {
  return {foundation::UnicodeToAnsiCP(display, codePage), display, codePage, serial, area};
}
TEventLabelInput NoLabel(const std::string& serial, int32_t area) { return {{}, "", 0, serial, area}; }

// The area value is a bit mask: 1 is area 1, 2 is area 2 and 3 is "1+2". An empty serial and
// "00000000" both fall back to the panel's. In group 40 the user comes from the leading hex digits
// of the serial: 0C is 12, hence "Uü12".
TEST_F(PanelEventDetails, Y43) {
  const TCase cases[] = {
      {"zone alarm, no label: the zone's LCD label; area 3 is 1+2", 36, 5, 0, {},
       {"Zü5", "5", "Area: 1+2", "", "", "", "PANEL001"}, NoLabel("", 3)},
      {"subgroup 0: only the area", 36, 0, 0, {}, {"", "", "Area: 2", "", "", "", "1234ABCD"}, NoLabel("1234ABCD", 2)},
      {"the event's own label in its code page", 36, 7, 0, {},
       {"Дверь", "7", "", "", "", "", "PANEL001"}, Label("Дверь", 1251, "00000000", 0)},
      {"area group: the area's label", 2, 3, 0, {}, {"Ζώνη 1", "", "Area: 1", "", "", "", "PANEL001"},
       NoLabel("", 1)},
      {"area group, subgroup 8: nothing", 2, 8, 0, {}, {"", "", "", "", "", "", "PANEL001"}, NoLabel("", 1)},
      {"user group: LCD user label and names", 14, 12, 0, {},
       {"Uü12", "12", "Area: 1", "Uü12", "Иван", "Петров", "PANEL001"}, NoLabel("", 1)},
      {"group 40: user from the serial, then the panel's serial", 40, 1, 0, {},
       {"Ζώνη 1", "", "Area: 1+2", "Uü12", "Иван", "Петров", "PANEL001"}, NoLabel("0C0000AB", 3)},
      {"group 44: item 1", 44, 3, 0, {}, {"", "1", "", "", "", "", "PANEL001"}, NoLabel("", 0)},
  };
  for (const TCase& c : cases)
    Check(c, [&](TPanelEventRow& row, TEventCodePages& pages, comm::TNXCustomEvent& event) {
      FillY43EventDetails(row, pages, event, labels_, c.input);
    });
}

TEST_F(PanelEventDetails, WQ1550) {
  const TCase cases[] = {
      {"level 100 is no level: subgroup 0", 22, 100, 0, {}, {"", "", "Area: 1; Level:0.00 V", "", "", "", "PANEL001"},
       NoLabel("", 1)},
      {"level 76", 22, 76, 0, {}, {"", "", "; Level:6.01 V", "", "", "", "PANEL001"}, NoLabel("", 0)},
      {"zone group", 0, 4, 0, {}, {"Zü4", "4", "", "", "", "", "PANEL001"}, NoLabel("", 0)},
      {"user group with the event's label", 7, 3, 0, {},
       {"Мария", "3", "", "Мария", "Иван", "Петров", "PANEL001"}, Label("Мария", 1251, "", 0)},
      {"numbered group", 15, 9, 0, {}, {"", "9", "", "", "", "", "PANEL001"}, NoLabel("", 0)},
  };
  for (const TCase& c : cases) {
    // Check owns the event and destroys it before returning, so the subgroup is copied out inside
    // the callback.
    uint16_t subGroupAfter = 0;
    Check(c, [&](TPanelEventRow& row, TEventCodePages& pages, comm::TNXCustomEvent& event) {
      FillWQ1550EventDetails(row, pages, event, labels_, c.input);
      subGroupAfter = event.SubGroupID;
    });
    if (c.group == 22) {
      // Filling may write back into the event: a group 22 subgroup of 77 or more becomes 0. The
      // cases stand on both sides of that limit, with 76 kept and 100 cleared.
      EXPECT_EQ(subGroupAfter, c.subGroup >= 77 ? 0 : c.subGroup) << c.what;
    }
  }
}

TEST_F(PanelEventDetails, OLA) {
  TParams zone;
  zone.zone = 17;
  zone.serial90 = "ABCD1234";
  TParams door;
  door.door = 3;
  door.user = 5;
  door.card = "C0FFEE";
  // Differs from the door case in the number alone, so the lost name, label and EventTypeNumber2
  // can be put down to door 33.
  TParams noDoor = door;
  noDoor.door = 33;
  TParams keys;
  // Neither module lookup knows this serial, which leaves the middle column empty while the serial
  // itself is still shown.
  keys.serial90 = "99999999";
  TParams keypad;
  keypad.serial90 = "KEY00001";
  TParams access;
  access.detail = 2;
  TParams module;
  // Expected back as "Receiver 3" in the supervision text, while the module's name and location
  // come from the lookup of serial26.
  module.detail = 3;
  module.serial26 = "MOD0001";
  TParams keyswitch;
  keyswitch.keyswitch = 4;
  const TCase cases[] = {
      {"zone", 0, 0, 2, zone, {"Zü17", "17", "Area: 2", "", "", "", "ABCD1234"}, {}},
      {"door: its label in 1252, user and card", 6, 0, 0, door,
       {"Door: 3", "", "Door: Entrée 3 C0FFEE", "Uü5", "Иван", "Петров", "PANEL001", 3}, {}},
      {"door 33: no door, still user and card", 6, 0, 0, noDoor,
       {"", "", " C0FFEE", "Uü5", "Иван", "Петров", "PANEL001"}, {}},
      {"key pair, no module of that serial", 48, 2, 0, keys, {"[4] and [5]", "2", "", "", "", "", "99999999"}, {}},
      {"key pair, the selected account's module", 48, 1, 0, keypad,
       {"[1] and [2]", "1", "Keypad A", "", "", "", "KEY00001"}, {}},
      {"access path", 4, 20, 1, access,
       {"Ζώνη 1", "", "Area: 1 Software access through IP Module", "", "", "", "PANEL001"}, {}},
      {"module supervision", 38, 513, 0, module,
       {"Zone expander", "", " IP Supervision Lost on Receiver 3", "", "", "", "PANEL001", 0, "Hall"}, {}},
      {"keyswitch", 11, 0, 0, keyswitch, {"Ключ 4", "4", "", "", "", "", "PANEL001"}, {}},
  };
  for (const TCase& c : cases)
    Check(c, [&](TPanelEventRow& row, TEventCodePages& pages, comm::TNXCustomEvent& event) {
      FillOLAEventDetails(row, pages, event, labels_);
    });
}

TEST_F(PanelEventDetails, OLAWirelessSirenOfItsPanels) {
  // Set before Check, because the fill reads the product through labels_. Each test gets a new
  // fixture object, so the value does not reach other tests.
  labels_.ProductID = 41251;
  TParams siren;
  siren.serial26 = "123456";
  const TCase c = {"siren", 39, 0, 0, siren, {"", "", "Wireless Siren ", "", "", "", "PANEL001"}, {}};
  Check(c, [&](TPanelEventRow& row, TEventCodePages& pages, comm::TNXCustomEvent& event) {
    FillOLAEventDetails(row, pages, event, labels_);
  });
}

}  // namespace panel_event_details_test
