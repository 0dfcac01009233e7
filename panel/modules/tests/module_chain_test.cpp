// The module chain as the panel meets it: a product code, the module's version and
// revision and the panel's product id through CreateModule, to the class made (or none).
// One table, written from the family and firmware tables of the module descriptions, grown
// as the module families come.
#include "panel/module_factory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace panel::module_chain_test {

struct TChainRow {
  uint8_t Family;
  uint8_t Version;
  uint8_t Revision;
  uint32_t Panel;
  const char* ClassName;  // nullptr: no module
};

// Panels: 2 the VU46, 173 the Solvanta, 41250 and 41251 OLA panels, 42014 a WQ/RT panel.
constexpr TChainRow kChain[] = {
    // KRN-875 (family 18): every panel but the Solvanta's access module and the WQ/RT keypad.
    {18, 1, 0, 2, "TKRN875"},
    {18, 1, 0, 41250, "TKRN875"},
    {18, 1, 0, 42014, "TJ50"},
    // KRN-882 (family 19): the Solvanta panel only; the WQ/RT keypad.
    {19, 1, 0, 2, nullptr},
    {19, 1, 0, 173, "TKRN882"},
    {19, 1, 0, 41250, nullptr},
    {19, 1, 0, 42014, "TJ51"},
    // KRN-833 (family 23): every panel; version words 0x100 to 0x129 are firmware 1.00.
    {23, 1, 0x00, 2, "TKRN833_V1_00"},
    {23, 1, 0x29, 2, "TKRN833_V1_00"},
    {23, 1, 0x2A, 2, "TKRN833_V1_30"},
    {23, 1, 0x30, 2, "TKRN833_V1_30"},
    {23, 0, 0x00, 2, "TKRN833_V1_30"},
    {23, 2, 0x00, 2, "TKRN833_V1_30"},
    {23, 1, 0x29, 173, "TKRN833_V1_00"},
    {23, 1, 0x10, 41250, "TKRN833_V1_00"},
    {23, 1, 0x29, 42014, "TKRN833_V1_00"},
    {23, 1, 0x31, 42014, "TKRN833_V1_30"},
    // KRN6-826 (family 28): the Solvanta and OLA panels; the WQ/RT keypad.
    {28, 1, 0, 2, nullptr},
    {28, 1, 0, 173, "TKRN1310"},
    {28, 1, 0, 41250, "TKRN1310"},
    {28, 1, 0, 42014, "TJ52"},
    // KRN6-840 (family 29): every panel but the WQ/RT ones, which make their keypad.
    {29, 1, 0, 2, "TKRN1390"},
    {29, 1, 0, 173, "TKRN1390"},
    {29, 1, 0, 41250, "TKRN1390"},
    {29, 1, 0, 42014, "TJ51LPlus"},
    // KRN6-833AC (family 26): every panel; the version word picks the firmware.
    {26, 1, 0x00, 2, "TKRN1350AC_V1_00"},
    {26, 1, 0x19, 173, "TKRN1350AC_V1_00"},
    {26, 1, 0x30, 41251, "TKRN1350AC_V1_20"},
    {26, 1, 0x1A, 2, "TKRN1350AC_V2_06"},
    {26, 2, 0x01, 173, "TKRN1350AC_V2_00"},
    {26, 2, 0x02, 41251, "TKRN1350AC_V2_02"},
    {26, 2, 0x05, 2, "TKRN1350AC_V2_03"},
    {26, 2, 0x06, 173, "TKRN1350AC_V2_06"},
    // KRN6-FRC (family 176): every panel, whatever the version.
    {176, 1, 0, 2, "TKRN6FRC"},
    {176, 0, 0, 173, "TKRN6FRC"},
    {176, 9, 0x99, 41251, "TKRN6FRC"},
    // OLA-833 (family 30) and J833 Plus (214): the Solvanta and OLA panels; the version word
    // picks the firmware (0x100 to 0x107, 0x108 to 0x152, 0x153 to 0x229, any other).
    {30, 0, 0xFF, 173, "TJ833_V2_30"},
    {30, 1, 0x07, 41250, "TOLA833"},
    {30, 1, 0x08, 173, "TOLA833_V1_08"},
    {30, 1, 0x52, 41250, "TOLA833_V1_08"},
    {30, 1, 0x53, 173, "TJ833_V2_10"},
    {30, 2, 0x29, 41250, "TJ833_V2_10"},
    {30, 2, 0x2A, 173, "TJ833_V2_30"},
    {30, 3, 0x00, 41250, "TJ833_V2_30"},
    {30, 1, 0x07, 2, nullptr},
    {214, 1, 0x00, 173, "TJ833Pus_V1_00"},
    {214, 3, 0x00, 41250, "TJ833Pus_V1_00"},
    {214, 1, 0x00, 2, nullptr},
    // OLA-833R (family 31): the Solvanta and OLA panels.
    {31, 1, 0x07, 173, "TOLA833R"},
    {31, 1, 0x08, 41250, "TOLA833R_V1_08"},
    {31, 1, 0x52, 173, "TOLA833R_V1_08"},
    {31, 1, 0x53, 41250, "TJ833R_V1_60"},
    {31, 0, 0xFF, 173, "TJ833R_V1_60"},
    {31, 1, 0x07, 2, nullptr},
    // J924 (family 208) and J931 (family 210): every panel.
    {208, 1, 0x00, 2, "TJ924"},
    {208, 3, 0x00, 173, "TJ924"},
    {208, 0, 0xFF, 41250, "TJ924"},
    {210, 1, 0x59, 2, "TJ931"},
    {210, 1, 0x60, 173, "TJ931_V1_60"},
    {210, 0, 0xFF, 41250, "TJ931_V1_60"},
    {210, 1, 0x00, 41250, "TJ931"},
    {210, 2, 0x29, 2, "TJ931_V1_60"},
    // KRN6-833 (family 27): never through the chain; the WQ/RT panels make their own keypad.
    {27, 1, 0x20, 2, nullptr},
    {27, 1, 0x20, 173, nullptr},
    {27, 1, 0x20, 41251, nullptr},
    // W952 (family 1): the Solvanta panel only. W959 (family 18) on the Solvanta panel.
    {1, 1, 0, 173, "TW952"},
    {1, 1, 0, 41250, nullptr},
    {18, 1, 0, 173, "TW959"},
    // KRN6 door controllers (family 24): the version word (the revision's decimal digits read
    // as hexadecimal, plus version x 256) picks the firmware; panels 41251 and 41325 take a
    // version of 4 or below as 4.
    {24, 0, 99, 41250, nullptr},
    {24, 1, 99, 41250, "TKRN6_BXN2P"},
    {24, 1, 100, 41250, "TKRN6_BXN2P_V2_00"},
    {24, 2, 0, 41250, "TKRN6_BXN2P_V2_00"},
    {24, 2, 5, 41250, "TKRN6_BXN2P_V2_00"},
    {24, 2, 150, 41250, "TKRN6_BXN31"},
    {24, 2, 221, 41250, "TKRN6_BXN32_V4_21"},
    {24, 4, 0, 41250, "TKRN6_BXN32"},
    {24, 4, 20, 41250, "TKRN6_BXN32"},
    {24, 4, 21, 41250, "TKRN6_BXN32_V4_21"},
    {24, 4, 29, 41250, "TKRN6_BXN32_V4_21"},
    {24, 4, 30, 41250, "TKRN6_BXN32_V4_30"},
    {24, 4, 39, 41250, "TKRN6_BXN32_V4_30"},
    {24, 4, 40, 41250, "TKRN6_BXN32_V4_50"},
    {24, 4, 99, 41250, "TKRN6_BXN32_V4_50"},
    {24, 4, 100, 41250, nullptr},
    {24, 5, 0, 41250, nullptr},
    {24, 255, 255, 41250, "TKRN6_BXN2P"},
    {24, 0, 99, 41251, "TKRN6_BXN32_V4_50"},
    {24, 1, 99, 41251, "TKRN6_BXN32_V4_50"},
    {24, 1, 100, 41251, nullptr},
    {24, 2, 0, 41251, "TKRN6_BXN32"},
    {24, 2, 5, 41251, "TKRN6_BXN32"},
    {24, 2, 150, 41251, nullptr},
    {24, 2, 221, 41251, nullptr},
    {24, 4, 0, 41251, "TKRN6_BXN32"},
    {24, 4, 20, 41251, "TKRN6_BXN32"},
    {24, 4, 21, 41251, "TKRN6_BXN32_V4_21"},
    {24, 4, 29, 41251, "TKRN6_BXN32_V4_21"},
    {24, 4, 30, 41251, "TKRN6_BXN32_V4_30"},
    {24, 4, 39, 41251, "TKRN6_BXN32_V4_30"},
    {24, 4, 40, 41251, "TKRN6_BXN32_V4_50"},
    {24, 4, 99, 41251, "TKRN6_BXN32_V4_50"},
    {24, 4, 100, 41251, nullptr},
    {24, 5, 0, 41251, nullptr},
    {24, 255, 255, 41251, "TKRN6_BXN2P"},
};

TEST(ModuleChain, ProductCodeVersionAndPanelPickTheClass) {
  for (const TChainRow& row : kChain) {
    char code[8];
    std::snprintf(code, sizeof code, "00%02X", row.Family);
    SCOPED_TRACE(std::string(code) + " v" + std::to_string(row.Version) + " r" + std::to_string(row.Revision) +
                 " panel " + std::to_string(row.Panel));
    TModulePtr module = CreateModule(code, nullptr, nullptr, row.Version, row.Revision, row.Panel, nullptr, 0, 0);
    if (!row.ClassName) {
      EXPECT_EQ(module, nullptr);
      continue;
    }
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ClassName(), row.ClassName);
    EXPECT_EQ(module->PanelID(), row.Panel);
  }
}

// The KRN6-833's firmware classes come only from the keypad factory itself: version word
// (Version x 256 + Revision, raw bytes) to class.
TEST(ModuleChain, KRN1350KeypadsComeFromTheKeypadFactoryByVersionWord) {
  const std::pair<uint16_t, const char*> rows[] = {
      {0x0FF, "TKRN1350_V2_06"}, {0x119, "TKRN1350_V1_00"}, {0x11A, "TKRN1350_V2_06"}, {0x120, "TKRN1350_V1_20"},
      {0x1FF, "TKRN1350_V2_06"}, {0x200, "TKRN1350_V2_00"}, {0x202, "TKRN1350_V2_02"}, {0x205, "TKRN1350_V2_03"},
      {0x206, "TKRN1350_V2_06"}, {0x300, "TKRN1350_V2_06"},
  };
  ASSERT_NE(ModuleFactories().CreateKeypad, nullptr);
  for (const auto& [word, className] : rows) {
    SCOPED_TRACE(word);
    TModulePtr keypad = ModuleFactories().CreateKeypad(27, static_cast<uint8_t>(word >> 8),
                                                       static_cast<uint8_t>(word & 0xFF), 2);
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(keypad->ClassName(), className);
  }
}

}  // namespace panel::module_chain_test
