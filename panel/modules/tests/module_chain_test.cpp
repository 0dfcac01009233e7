// The module chain as the panel meets it: a product code, the module's version and
// revision and the panel's product id through CreateModule, to the class made (or none).
// One table, written from the family and firmware tables of the module descriptions, grown
// as the module families come.
#include "panel/module_factory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace panel::module_chain_test {

struct TChainRow {
  uint8_t Family;
  uint8_t Version;
  uint8_t Revision;
  uint32_t Panel;
  const char* ClassName;  // nullptr: no module
};

// Panels: 2 the VU46, 173 the Solvanta, 41250 an OLA panel, 42014 a WQ/RT panel.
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

}  // namespace panel::module_chain_test
